// TumbleMgr_Load of streams it cannot read, in the foreground and on the background load's worker:
// the two log lines, one load-result record per console, the worker's end, and wait and cancel.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include "TumbleMgr.h"
#include "TxStream.h"
#include "registry_console.h"
#include "wait_support.h"
#include "zelConfig.h"
#include "zelRegistry.h"

namespace
{

// Generous: the worker is waited for as an event, never timed.
constexpr float kWaitSeconds = 30.0f;

// Two consoles are attached so that the tests can see a message reach both, not just the first.
// Attaching them comes after TumbleMgr_Init, and the tests start with no load running.
class LoadFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TumbleMgr_Init();
        TumbleMgr_AddConsole(first.Get());
        TumbleMgr_AddConsole(second.Get());
    }
    // The core ends here, before the fixture's members are destroyed: a worker still running logs
    // into both consoles, so it must be joined while they exist.
    void TearDown() override { TumbleMgr_Destroy(); }

    // Holds for foreground and background loads alike, but after a background load it may be
    // called just when the wait has returned 0; before that the record may not have arrived.
    void ExpectOneFailedLoad(const std::string& name)
    {
        for (RecordingConsole* console : {&first, &second})
        {
            EXPECT_TRUE(console->Logged(TX_MSG_NOTICE, "Loading stream '" + name + "'"));
            EXPECT_TRUE(console->Logged(TX_MSG_ERROR, "Load failed: Stream is not valid or access is denied"));
            // The assertion guards the index below, and a second record for the same load would
            // fail it as well.
            ASSERT_EQ(1u, console->Records().size());
            EXPECT_EQ(EmptyLoadResult(), console->Records()[0]);
        }
    }

    RecordingConsole first;
    RecordingConsole second;
};

// The size field agrees with the array, 4 + 4 + 1 + 1 + 4 = 14 bytes, so the load fails because of
// the tag and not because the record is cut short.
const std::uint8_t kUnknownRecord[] = {14, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 0, 3, 1, 2, 3, 4};

// A stream whose name is only given once the test opens its gate: the worker that asks for it
// is held there, still running, for as long as the test needs.
class GatedStream : public CTxMemoryStream
{
public:
    GatedStream() : CTxMemoryStream(kUnknownRecord, sizeof(kUnknownRecord), 0) {}
    // Runs on the worker in the background load. It reports that it was asked, then sleeps until
    // Open; the wait gives up the lock, so WaitUntilAsked and Open can take it meanwhile. A load
    // that asked for the name on the test's own thread would block there, with nobody left to open
    // the gate.
    const char* GetName() const override
    {
        std::unique_lock<std::mutex> hold(m_Lock);
        m_bAsked = true;
        m_Changed.notify_all();
        m_Changed.wait(hold, [this] { return m_bOpen; });
        // Read after the gate opens, so a cancel made while the worker was held is seen. A later
        // call passes straight through and stores the answer afresh.
        m_bCancelSeen = TxIsLoadCancelled() != 0;
        return "gated.bin";
    }
    void WaitUntilAsked()
    {
        std::unique_lock<std::mutex> hold(m_Lock);
        // The flag stays set, so this returns at once if the worker asked before the test got
        // here.
        m_Changed.wait(hold, [this] { return m_bAsked; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        m_bOpen = true;
        m_Changed.notify_all();
    }
    bool CancelSeen()
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        return m_bCancelSeen;
    }

private:
    mutable std::mutex m_Lock;
    mutable std::condition_variable m_Changed;
    mutable bool m_bAsked = false;
    bool m_bOpen = false;
    mutable bool m_bCancelSeen = false;
};

} // namespace

TEST_F(LoadFixture, AnUnknownStreamFailsOnceWithAnEmptyLoadResult)
{
    auto* stream = new CTxMemoryStream(kUnknownRecord, sizeof(kUnknownRecord), 0);
    stream->SetName("unknown.bin");
    // With no flags the load runs on the calling thread, so the lines and the record can be
    // checked straight away. The test still owns its stream and releases it afterwards.
    EXPECT_EQ(nullptr, TumbleMgr_Load(stream, sizeof(kUnknownRecord), nullptr, 0));
    ExpectOneFailedLoad("unknown.bin");
    stream->Release();
}

TEST_F(LoadFixture, AnUnnamedUnreadableFileIsNamedUnnamed)
{
    // A length of 0 leaves no record to read although the pointer is valid, and without SetName
    // the log falls back to "<unnamed>".
    auto* stream = new CTxMemoryStream(kUnknownRecord, 0, 0);
    EXPECT_EQ(nullptr, TumbleMgr_Load(stream, 0, nullptr, 0));
    ExpectOneFailedLoad("<unnamed>");
    stream->Release();
}

TEST_F(LoadFixture, ABackgroundLoadReturnsAtOnceAndItsWorkerSendsTheOneRecord)
{
    auto* stream = new CTxMemoryStream(kUnknownRecord, sizeof(kUnknownRecord), 0);
    stream->SetName("later.bin");
    // A null result is no sign of failure here: a background load returns null in any case and
    // reports through the consoles.
    EXPECT_EQ(nullptr, TumbleMgr_Load(stream, sizeof(kUnknownRecord), nullptr, TX_LOAD_IN_BACKGROUND));
    // The worker holds its own reference: the caller may let go of the stream at once.
    stream->Release();
    EXPECT_EQ(0, TumbleMgr_WaitForAsyncOp(kWaitSeconds));
    EXPECT_FALSE(TumbleMgr_AsyncOpInProgress());
    ExpectOneFailedLoad("later.bin");
    // Nothing runs any more: wait and cancel answer -1.
    EXPECT_EQ(-1, TumbleMgr_WaitForAsyncOp(kWaitSeconds));
    EXPECT_EQ(-1, TumbleMgr_CancelAsyncOp(kWaitSeconds));
}

TEST_F(LoadFixture, CancelJoinsTheWorkerAndANewLoadMayFollow)
{
    // A cancel may come before or after the worker's end, and both must answer 0. Repeating it
    // shows that a finished round leaves nothing behind that would refuse the next load.
    for (int round = 0; round < 3; ++round)
    {
        auto* stream = new CTxMemoryStream(kUnknownRecord, sizeof(kUnknownRecord), 0);
        TumbleMgr_Load(stream, sizeof(kUnknownRecord), nullptr, TX_LOAD_IN_BACKGROUND);
        stream->Release();
        EXPECT_EQ(0, TumbleMgr_CancelAsyncOp(kWaitSeconds));
        EXPECT_FALSE(TumbleMgr_AsyncOpInProgress());
    }
    // One record per round: a cancelled load still reports its end.
    EXPECT_EQ(3u, first.Records().size());
}

TEST_F(LoadFixture, TheEndOfTheCoreJoinsARunningWorker)
{
    auto* stream = new CTxMemoryStream(kUnknownRecord, sizeof(kUnknownRecord), 0);
    TumbleMgr_Load(stream, sizeof(kUnknownRecord), nullptr, TX_LOAD_IN_BACKGROUND);
    stream->Release();
    TumbleMgr_Destroy();
    EXPECT_FALSE(TumbleMgr_AsyncOpInProgress());
    EXPECT_EQ(-1, TumbleMgr_WaitForAsyncOp(kWaitSeconds));
    // The core is started again so that TearDown has one to end. The consoles are not attached
    // again, as nothing is logged after this.
    TumbleMgr_Init();
}

// A host that ends without TumbleMgr_Destroy after a background load (the editor, a tool, a
// test) ends normally: the worker, ended or still loading, is joined at the registry's end.
TEST_F(LoadFixture, AHostEndingWithoutTheCoresEndStillEndsNormally)
{
    // In this style the child process runs the test program afresh instead of going on from a bare
    // fork, which would copy just the calling thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct
    {
        const char* what;
        bool waitForTheEnd;
    } cases[] = {{"after the worker ended", true}, {"while the worker may still run", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The child leaves through std::exit, which runs the static destructors, so a crash or
        // abort there gives something other than code 0. If the worker does not end in time,
        // std::_Exit(2) skips those destructors and marks that case with its own code.
        EXPECT_EXIT(
            {
                auto* stream = new CTxMemoryStream(kUnknownRecord, sizeof(kUnknownRecord), 0);
                TumbleMgr_Load(stream, sizeof(kUnknownRecord), nullptr, TX_LOAD_IN_BACKGROUND);
                stream->Release();
                if (c.waitForTheEnd && !Eventually([] { return TumbleMgr_AsyncOpInProgress() == 0; }))
                    std::_Exit(2);
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST_F(LoadFixture, WithoutAStreamANewLevelIsMadeAndABackgroundLoadReportsItsAddress)
{
    CTxObject* made = TumbleMgr_Load(nullptr, 0, nullptr, 0);
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(1u, TxGetDominoSetCount());
    EXPECT_TRUE(first.Logged(TX_MSG_NOTICE, "Creating new domino set"));
    EXPECT_TRUE(first.Records().empty());
    // The first level is destroyed so that the count of 1 and index 0 below can mean just the
    // level made in the background.
    TumbleMgr_DestroyObject(made);
    EXPECT_EQ(0u, TxGetDominoSetCount());

    EXPECT_EQ(nullptr, TumbleMgr_Load(nullptr, 0, nullptr, TX_LOAD_IN_BACKGROUND));
    ASSERT_EQ(0, TumbleMgr_WaitForAsyncOp(kWaitSeconds));
    ASSERT_EQ(1u, TxGetDominoSetCount());
    // The address goes through an unsigned integer to 64 bits, because the record holds eight
    // bytes for it.
    const std::uint64_t address = reinterpret_cast<std::uintptr_t>(TxGetDominoSet(0));
    // The level's load names its record.
    const std::string name = "Loading domino set...";
    // The 18 fixed bytes are size 4, tag 4, the name's NUL, the type and the address 8. The name
    // has 21 characters, so the size is 39 and fits the first byte.
    std::vector<std::uint8_t> expected = {std::uint8_t(18 + name.size()), 0, 0, 0, 0x00, 0x15, 0x00, 0x80};
    expected.insert(expected.end(), name.begin(), name.end());
    expected.insert(expected.end(), {0, 6});
    // The address is laid out with its lowest byte first, like the size and the tag.
    for (int i = 0; i < 8; ++i)
        expected.push_back(static_cast<std::uint8_t>(address >> (8 * i)));
    for (RecordingConsole* console : {&first, &second})
    {
        ASSERT_EQ(1u, console->Records().size());
        EXPECT_EQ(expected, console->Records()[0]);
    }
    // The level is the receiver's; the core's end destroys it if nobody does.
}

TEST_F(LoadFixture, WaitAndCancelAnswerMinusOneWhileTheWorkerStillRuns)
{
    auto* stream = new GatedStream();
    EXPECT_EQ(nullptr, TumbleMgr_Load(stream, sizeof(kUnknownRecord), nullptr, TX_LOAD_IN_BACKGROUND));
    // Without this the worker might not have reached the gate yet, and the checks below would
    // depend on timing.
    stream->WaitUntilAsked();
    // The worker is held: any time-out passes with it running.
    EXPECT_TRUE(TumbleMgr_AsyncOpInProgress());
    EXPECT_EQ(-1, TumbleMgr_WaitForAsyncOp(0.0f));
    // The time runs out, but the request to cancel stays in force; CancelSeen checks that at the
    // end.
    EXPECT_EQ(-1, TumbleMgr_CancelAsyncOp(0.01f));
    EXPECT_TRUE(TumbleMgr_AsyncOpInProgress());
    // A second load is refused while one runs.
    EXPECT_EQ(nullptr, TumbleMgr_Load(nullptr, 0, nullptr, TX_LOAD_IN_BACKGROUND));
    // The gate must open before the long wait: until then the worker sits in GetName and cannot be
    // joined, neither here nor in TearDown.
    stream->Open();
    EXPECT_EQ(0, TumbleMgr_WaitForAsyncOp(kWaitSeconds));
    EXPECT_TRUE(stream->CancelSeen()) << "the worker sees the cancel that came before";
    EXPECT_FALSE(TumbleMgr_AsyncOpInProgress());
    ExpectOneFailedLoad("gated.bin");
    EXPECT_EQ(0u, TxGetDominoSetCount()) << "the refused load made nothing";
    // The test keeps its reference until here, since it still asks the stream for CancelSeen after
    // the worker has ended.
    stream->Release();
}

TEST_F(LoadFixture, WithoutALoadWaitAndCancelAnswerMinusOne)
{
    EXPECT_FALSE(TumbleMgr_AsyncOpInProgress());
    EXPECT_EQ(-1, TumbleMgr_WaitForAsyncOp(0.0f));
    EXPECT_EQ(-1, TumbleMgr_CancelAsyncOp(0.0f));
    // A cancel with no load to stop must not leave the flag set, or the next load would look
    // cancelled from its start.
    EXPECT_EQ(0, TxIsLoadCancelled());
}

TEST_F(LoadFixture, ALinkedFileIsSkippedWithoutAThread)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tumblemgr_load_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "Data");
    const std::string registry = (folder / "registry.ini").string();
    setenv("OSTRANE_REGISTRY", registry.c_str(), 1);
    zelWriteRegString(ZEL_HKEY_LOCAL_MACHINE, "TumblixTest", "InstallPath", (folder.string() + "/").c_str());
    zelSetDefaultSysPath("TumblixTest", "tumblix.ini");
    const std::string path = (folder / "Data" / "linked.set").string();
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, file);
        std::fwrite(kUnknownRecord, 1, sizeof(kUnknownRecord), file);
        std::fclose(file);
    }
    // This reference is what marks the path as linked; the load below skips it because of
    // TX_LOAD_SKIP_LINKED.
    TumbleMgr_LinkedFileAddRef(path.c_str());
    auto* stream = new CTxFileStream(CZelString(path.c_str()), TX_FILESTREAM_READ);
    EXPECT_EQ(nullptr, TumbleMgr_Load(stream, stream->GetTotalStreamSize(), nullptr,
                                      TX_LOAD_SKIP_LINKED | TX_LOAD_IN_BACKGROUND));
    // Null alone would also fit a load that had started. No operation, no line and no record
    // together show that the load stopped before any work.
    EXPECT_FALSE(TumbleMgr_AsyncOpInProgress());
    EXPECT_EQ(-1, TumbleMgr_WaitForAsyncOp(0.0f));
    EXPECT_TRUE(first.Lines().empty());
    EXPECT_TRUE(first.Records().empty());
    stream->Release();
    // Gives back the reference taken above, so the path does not stay linked for later tests.
    TumbleMgr_LinkedFileRelease(path.c_str());
    std::filesystem::remove_all(folder);
}

namespace
{

// A toy-box item stream: record 0x80000320 "Toy" (size, tag, name with its NUL, type) holding its
// quantity record 0x80000321 (2).
std::vector<std::uint8_t> ToyBoxItemStream()
{
    const std::uint8_t quantity[] = {14, 0, 0, 0, 0x21, 0x03, 0x00, 0x80, 0, 3, 2, 0, 0, 0};
    std::vector<std::uint8_t> bytes = {0, 0, 0, 0, 0x20, 0x03, 0x00, 0x80, 'T', 'o', 'y', 0, 7};
    bytes.insert(bytes.end(), std::begin(quantity), std::end(quantity));
    const auto size = static_cast<std::uint32_t>(bytes.size());
    // The size is filled in last, once the child is in place: 13 bytes of header and 14 of
    // quantity record make 27.
    std::memcpy(bytes.data(), &size, sizeof(size));
    return bytes;
}

} // namespace

TEST_F(LoadFixture, AToyBoxItemStreamLoadsTheItemAndInTheBackgroundOnlyItsRecord)
{
    const std::vector<std::uint8_t> bytes = ToyBoxItemStream();
    auto* stream = new CTxMemoryStream(bytes.data(), static_cast<ZELDWORD>(bytes.size()), 0);
    CTxObject* item = TumbleMgr_Load(stream, static_cast<ZELDWORD>(bytes.size()), nullptr, 0);
    ASSERT_NE(nullptr, item);
    EXPECT_STREQ("Toy", item->GetName());
    EXPECT_TRUE(first.Records().empty()) << "a foreground item load sends no load result";
    // The caller owns the item from a foreground load and has to release it.
    item->Release();

    // The first load has read the stream onward, so the second needs it back at the start.
    stream->Rewind();
    EXPECT_EQ(nullptr, TumbleMgr_Load(stream, static_cast<ZELDWORD>(bytes.size()), nullptr, TX_LOAD_IN_BACKGROUND));
    stream->Release();
    EXPECT_EQ(0, TumbleMgr_WaitForAsyncOp(kWaitSeconds));
    for (RecordingConsole* console : {&first, &second})
    {
        ASSERT_EQ(1u, console->Records().size());
        // The record carries no address although the item can be loaded, so it equals that of a
        // failed load; the record alone does not tell the two apart.
        EXPECT_EQ(EmptyLoadResult(), console->Records()[0]);
    }
}
