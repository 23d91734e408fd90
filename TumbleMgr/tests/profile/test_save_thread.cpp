// Saved games and the save thread: the file's records in order, the numbered names, replacing a
// target only with complete content, the result command in every case, cancelling, and the
// picture drawn on the main thread before the thread starts.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include "TumbleMgr.h"
#include "TxDomino.h"
#include "TxDominoSet.h"
#include "TxGameCmdPayload.h"
#include "TxPlayerProfile.h"
#include "TxResources.h"
#include "TxSaveEngine.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "tx_test_support.h"
#include "zelCRC32.h"
#include "zelConfig.h"
#include "zelConsole.h"
#include "zelGameEngine.h"
#include "zelGameModule.h"
#include "zelPlayer.h"
#include "zelReallocMemMgr.h"
#include "zelRegistry.h"
#include "zelVMaterial.h"
#include "zelVTestContext.h"
#include "zelVTestDriver.h"
#include "zelVTexture.h"
#include "zelVideo.h"

namespace fs = std::filesystem;

namespace
{

// The seconds any wait for the save thread may take before the test fails.
constexpr auto kPatience = std::chrono::seconds(30);

// A game engine that is never run, with the headless video engine when one is given.
class IdleGameEngine : public CZelGameEngine
{
public:
    void Run() override {}
    // Takes no reference, so a test has to set this back to null before it releases its video
    // engine; the fixture's game engine outlives the test body.
    void SetVideo(CZelVideoEngine* video) { m_pVideoEngine = video; }
};

// Records the game commands posted to it (from the save thread).
class ResultScreen : public CZelGameModule
{
public:
    ResultScreen() : CZelGameModule(CZelString("SaveScreen")) {}

    // Runs on the posting thread while the test may be waiting in Next. The payload is copied
    // under the lock, so the test can read it after the poster has gone on.
    void PostGameCmd(ZELLONG cmd, const void* data, ZELDWORD size, float /*value*/) override
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        m_Commands.push_back({cmd, Bytes(bytes, bytes + size)});
        m_Posted.notify_all();
    }

    // Waits for the next command and answers its id and the payload's number field 0 (-1 absent).
    std::pair<long, float> Next()
    {
        std::unique_lock<std::mutex> hold(m_Lock);
        // The condition looks at the count, so a command posted before the wait began is found at
        // once. On a timeout the answer is command 0, which fails the caller's check instead of
        // hanging the test.
        if (!m_Posted.wait_for(hold, kPatience, [this] { return m_nRead < m_Commands.size(); }))
            return {0, -1.0f};
        // These names refer into the vector, which a new post could reallocate. The lock is
        // therefore held until the function returns.
        const auto& [cmd, bytes] = m_Commands[m_nRead++];
        CZelReallocMemMgr memory;
        CTxoGameCmdPayload payload(&memory);
        payload.LoadFormatted(nullptr, bytes.data(), static_cast<ZELDWORD>(bytes.size()));
        // The start value of -1 keeps a missing number apart from 0, which is the result of a
        // failed save.
        float number = -1.0f;
        payload.GetNumberField(0, number);
        return {cmd, number};
    }

    // Counts every command received so far, including those Next has already handed out.
    std::size_t Count()
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        return m_Commands.size();
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Posted;
    std::vector<std::pair<long, Bytes>> m_Commands;
    // Index of the next unread command. Commands are never removed, so it only moves forward.
    std::size_t m_nRead = 0;
};

// A file that cannot be opened reads as empty, so comparing it with expected content fails in the
// ordinary way.
Bytes ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& text)
{
    // The temporary stream closes at the end of the statement, so the content is in the file
    // before the caller goes on. Existing content is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting makes the lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// The records at one level of a byte run: tag, name and data.
struct Rec
{
    std::uint32_t tag;
    std::string name;
    Bytes data;
};

// Splits one level without descending; callers pass a record's data back in to get its children. A
// bad size ends the list early, which the callers' count checks then notice.
std::vector<Rec> Records(const Bytes& bytes)
{
    std::vector<Rec> out;
    std::size_t at = 0;
    // Ten bytes make the smallest record: size, tag, the name's NUL and the type. A size below
    // that would also keep the loop from moving past the header.
    while (at + 10 <= bytes.size())
    {
        std::uint32_t size = 0;
        std::uint32_t tag = 0;
        std::memcpy(&size, &bytes[at], 4);
        std::memcpy(&tag, &bytes[at + 4], 4);
        if (size < 10 || at + size > bytes.size())
            break;
        std::size_t nameEnd = at + 8;
        while (nameEnd < at + size && bytes[nameEnd] != 0)
            ++nameEnd;
        const std::string name(bytes.begin() + static_cast<std::ptrdiff_t>(at + 8),
                               bytes.begin() + static_cast<std::ptrdiff_t>(nameEnd));
        // The data begins two bytes after the name's end, past the NUL and the type byte. In a
        // nameless 14-byte record the name ends at offset 8 and the data covers 10 to 13. The type
        // is not kept.
        out.push_back({tag, name,
                       Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(nameEnd + 2),
                             bytes.begin() + static_cast<std::ptrdiff_t>(at + size))});
        at += size;
    }
    return out;
}

// Gives each test an empty save folder of its own, a player whose profile has 3 tokens, and an
// engine that reports to a recording screen. Tests drive the engine by hand: RequestSave queues,
// Action plays the part of a frame, and Next waits for the result.
class SaveEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        docs = fs::temp_directory_path() / ("tumblemgr_saves_" + std::to_string(getpid()));
        fs::remove_all(docs);
        fs::create_directories(docs);
        // The save folder's path is asked for after this, so both the tests and the engine work
        // inside the temporary folder.
        setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
        folder = GetSaveGameFolderPath().GetString();
        profile = new CTxoPlayerProfile();
        profile->SetHintTokens(3);
        game.GetSelfPlayer()->SetPlayerData(profile);
        engine.SetGameEngine(&game);
    }
    void TearDown() override
    {
        // The stop comes first so that no save is still writing, or calling the hook, while the
        // hook and the folder are taken away.
        engine.Stop();
        CTxoSaveEngine::SetWriteHook(nullptr);
        fs::remove_all(docs);
    }

    // Asks for a save, runs the frame that starts it, and answers the result command's number.
    float Save(const CZelString& target, CTxBasicDominoSet* level = nullptr, int withLevel = 0)
    {
        engine.RequestSave(target, "Auto-Save", &screen, nullptr, level, withLevel, nullptr);
        engine.Action();
        // The result may arrive before the profile knows about the save. Its path and held-level
        // flag are updated by a later Action, so tests that check them run one more frame.
        const auto [cmd, number] = screen.Next();
        EXPECT_EQ(TX_GAMECMD_SAVE_FINISHED, cmd);
        return number;
    }

    // Produces the bytes the engine should have written for the profile. Passing the profile's own
    // path leaves that unchanged, but the held-level flag is set to 0, so a test must not check
    // that flag for a level save after calling this.
    Bytes ProfileBytes()
    {
        CTxMemoryStream stream(64);
        profile->Save(profile->GetSavePath(), 0, &stream);
        const auto* base = static_cast<const std::uint8_t*>(stream.GetBasePointer());
        return Bytes(base, base + stream.GetTotalBytesProcessed());
    }

    fs::path docs;
    std::string folder;
    IdleGameEngine game;
    CTxoPlayerProfile* profile = nullptr; // the player's
    ResultScreen screen;
    // Declared last so that it is destroyed first, while the screen and game it points to still
    // exist.
    CTxoSaveEngine engine;
};

} // namespace

// The lowest unused number is chosen, not the one after the highest: with 0 and 2 present the gap
// at 1 is filled. Files that do not follow the naming pattern have no influence.
TEST(SaveNames, TheFirstFreeNumberIsTaken)
{
    const fs::path dir = fs::temp_directory_path() / ("tumblemgr_names_" + std::to_string(getpid()));
    struct Case
    {
        std::vector<std::string> present;
        std::string chosen;
    };
    const Case cases[] = {
        {{}, "save0000.txs"},
        {{"save0000.txs", "save0002.txs"}, "save0001.txs"},
        {{"save0000.txs", "save0001.txs", "other.txs"}, "save0002.txs"},
    };
    for (const Case& c : cases)
    {
        fs::remove_all(dir);
        fs::create_directories(dir / "[x]");
        const std::string at = (dir / "[x]").string() + "/"; // a folder name that is a wildcard
        for (const std::string& name : c.present)
            WriteFile(at + name, "old");
        EXPECT_EQ(at + c.chosen, std::string(TxNextFreeSaveName(at.c_str()).GetString()));
    }
    fs::remove_all(dir);
}

TEST_F(SaveEngineTest, AProfileOnlySaveWritesTheProfileThenAnEmptySavedGameRecord)
{
    // An empty target leaves the choice of a numbered name to the engine.
    EXPECT_EQ(1.0f, Save(""));
    // The saved-game record is present even without a level. It then has its name and no children.
    const Bytes expected = Join({ProfileBytes(), Record(0x80000600u, "Auto-Save", 7)});
    EXPECT_EQ(expected, ReadFile(folder + "save0000.txs"));
    EXPECT_EQ(std::vector<std::string>{"save0000.txs"}, FolderNames(folder)) << "no temporary file is left";
    engine.Action(); // takes note of the finished save
    EXPECT_STREQ((folder + "save0000.txs").c_str(), profile->GetSavePath());
    EXPECT_EQ(0u, profile->GetSaveHeldLevel());

    // The next save takes the next number and the whole file still loads as a profile.
    EXPECT_EQ(1.0f, Save(""));
    CTxoPlayerProfile read;
    CTxFileStream file(CZelString((folder + "save0001.txs").c_str()), TX_FILESTREAM_READ);
    // The profile reader must step over the saved-game record that follows, so one file serves
    // both purposes.
    read.Load("", &file);
    EXPECT_EQ(3u, read.GetHintTokens());
}

TEST_F(SaveEngineTest, ATargetIsReplacedOnlyByCompleteContentAndFailuresKeepIt)
{
    const std::string target = folder + "txtestsave.txs";
    WriteFile(target, "the old save");
    // A named target is written under exactly that name, even though the file exists already.
    EXPECT_EQ(1.0f, Save(target.c_str()));
    EXPECT_EQ(Join({ProfileBytes(), Record(0x80000600u, "Auto-Save", 7)}), ReadFile(target));

    // A level whose file cannot be found: result 0, the old file intact, nothing left behind.
    WriteFile(target, "the old save");
    CDominoSet* level = static_cast<CDominoSet*>(TumbleMgr_CreateDominoSet());
    level->SetFilePath("Data/no such level.set");
    // The level's state is asked for, so its file is needed for the checksum. That failure must
    // come before the target is touched.
    EXPECT_EQ(0.0f, Save(target.c_str(), level, 1));
    EXPECT_EQ(Bytes({'t', 'h', 'e', ' ', 'o', 'l', 'd', ' ', 's', 'a', 'v', 'e'}), ReadFile(target));
    EXPECT_EQ(std::vector<std::string>{"txtestsave.txs"}, FolderNames(folder));
    // A folder that does not exist: result 0 and no file.
    EXPECT_EQ(0.0f, Save((folder + "missing/save.txs").c_str()));
    EXPECT_FALSE(fs::exists(folder + "missing"));
    TumbleMgr_DestroyObject(level);
}

// The level's name and checksum come first among the children, so a reader can identify the level
// file before it meets any state.
TEST_F(SaveEngineTest, ALevelSaveNamesItsFileAndChecksumBeforeTheLevelState)
{
    // A custom puzzle in the user's folder keeps its absolute path.
    const std::string levelFile = std::string(GetUserFolderPath().GetString()) + "mine.set";
    WriteFile(levelFile, "level bytes");
    ZELDWORD checksum = 0;
    // The checksum is worked out from the same file for comparison, which needs the file to stay
    // unchanged until the save is done.
    ASSERT_EQ(1, zelCalcFileChecksum32(levelFile.c_str(), checksum));
    CDominoSet* level = static_cast<CDominoSet*>(TumbleMgr_CreateDominoSet());
    level->SetFilePath(levelFile.c_str());

    EXPECT_EQ(1.0f, Save("", level, 1));
    const std::vector<Rec> top = Records(ReadFile(folder + "save0000.txs"));
    ASSERT_EQ(2u, top.size());
    EXPECT_EQ(0x80001100u, top[0].tag);
    EXPECT_EQ(0x80000600u, top[1].tag);
    const std::vector<Rec> children = Records(top[1].data);
    // More state may follow, so three is a lower bound.
    ASSERT_GE(children.size(), 3u);
    EXPECT_EQ(0x80000601u, children[0].tag);
    EXPECT_EQ(levelFile, children[0].name);
    EXPECT_TRUE(children[0].data.empty());
    EXPECT_EQ(0x80000602u, children[1].tag);
    // The checksum record repeats the level's path as its name, and its data is the bare 32-bit
    // value.
    EXPECT_EQ(levelFile, children[1].name);
    EXPECT_EQ(LE32(checksum), children[1].data);
    EXPECT_EQ(0x80000603u, children[2].tag);
    EXPECT_EQ(4u, children[2].data.size());
    engine.Action();
    // The flag follows from the level state in the file, and it is set once the Action above has
    // taken note of the save.
    EXPECT_EQ(1u, profile->GetSaveHeldLevel());

    // Without level state only the profile goes in, though a level was given.
    EXPECT_EQ(1.0f, Save("", level, 0));
    const std::vector<Rec> plain = Records(ReadFile(folder + "save0001.txs"));
    ASSERT_EQ(2u, plain.size());
    EXPECT_TRUE(plain[1].data.empty());
    TumbleMgr_DestroyObject(level);
}

TEST_F(SaveEngineTest, StoppingDuringTheWriteReportsZeroAndLeavesNoFile)
{
    // Static because the hook is a lambda without captures and could not reach a local variable.
    // The value outlives one run of the test, so it is set back before use.
    static std::atomic<int> writing{0};
    writing = 0;
    // The thread holds at its first block until the engine is cancelled.
    CTxoSaveEngine::SetWriteHook(
        [](CTxoSaveEngine* saving)
        {
            writing = 1;
            // The deadline lets the thread go on if the cancel never comes, so a broken stop shows
            // up as a failed check and not as a hang.
            const auto until = std::chrono::steady_clock::now() + kPatience;
            while (!saving->IsCancelled() && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
        });
    engine.RequestSave("", "Auto-Save", &screen, nullptr, nullptr, 0, nullptr);
    engine.Action();
    const auto until = std::chrono::steady_clock::now() + kPatience;
    // The stop has to fall inside the write. Without this wait it could come before the thread has
    // reached the hook, and the test would cover a different case.
    while (!writing && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    ASSERT_EQ(1, writing.load());
    engine.Stop();
    const auto [cmd, number] = screen.Next();
    EXPECT_EQ(TX_GAMECMD_SAVE_FINISHED, cmd);
    EXPECT_EQ(0.0f, number);
    EXPECT_TRUE(FolderNames(folder).empty());
    // A cancelled save must not be noted in the profile, or the path would name a file that is not
    // there.
    EXPECT_TRUE(profile->GetSavePath().IsEmpty());

    // Stopped before its picture was drawn, a save never runs and still reports 0.
    CTxBasicDominoSet* level = TumbleMgr_CreateDominoSet();
    engine.RequestSave("", "Auto-Save", &screen, nullptr, level, 1, nullptr);
    // No Action has run since the request, so there is no thread to cancel. The pending request
    // itself has to be answered, or the screen would wait forever.
    engine.Stop();
    EXPECT_EQ(0.0f, screen.Next().second);
    engine.Action();
    // One result for each of the two requests; a third would mean the stopped request had been
    // started after all.
    EXPECT_EQ(2u, screen.Count()) << "nothing starts after the stop";
    TumbleMgr_DestroyObject(level);
}

TEST_F(SaveEngineTest, ASecondRequestWaitsForTheRunningSave)
{
    engine.RequestSave("", "First", &screen, nullptr, nullptr, 0, nullptr);
    engine.Action();
    // This call returns only after the first save is over, so the count below can be checked
    // without waiting.
    engine.RequestSave("", "Second", &screen, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(1u, screen.Count()) << "the first save has reported before the second is queued";
    engine.Action();
    EXPECT_EQ(1.0f, screen.Next().second);
    EXPECT_EQ(1.0f, screen.Next().second);
    // The requests ran in order, so the second one has the next number. Its record name tells the
    // two files apart.
    const std::vector<Rec> second = Records(ReadFile(folder + "save0001.txs"));
    ASSERT_EQ(2u, second.size());
    EXPECT_EQ("Second", second[1].name);
}

namespace
{

std::vector<std::string>* g_pEvents = nullptr;

// Records the frame read and fills what it reads.
class PictureContext : public CZelVTestContext
{
public:
    explicit PictureContext(CZelVideoEngine* engine) : CZelVTestContext(engine, nullptr) {}
    // Fills three bytes per pixel, so the buffer passed in must have room for width times height
    // times 3. The grey value differs from black, which would mean that no pixels arrived.
    void ReadFrameBuffer(long, long, long width, long height, void* out, zelVideoNamespace::EPixelFormatType) override
    {
        g_pEvents->push_back("read");
        std::memset(out, 0x7F, std::size_t(width) * height * 3);
    }
    // As the OpenGL driver: the last argument counts bits per pixel, and any other count scales
    // nothing (the picture would stay black).
    void ScalePixels(long, long, long width, long height, const void*, void* target, long bits) override
    {
        // The count is given in bits, so 24 becomes three bytes per pixel. Passing 3 would fail
        // here and also leave the target unfilled.
        EXPECT_TRUE(bits == 24 || bits == 32) << "bits per pixel: " << bits;
        if (bits == 24 || bits == 32)
            std::memset(target, 0x7F, std::size_t(width) * height * std::size_t(bits / 8));
    }
};

class PictureView : public ITxoSaveView
{
public:
    explicit PictureView(CZelVContext* context) : m_pContext(context) {}
    // The view's 320 by 200 differs from the picture's 128 pixels of width, so the frame has to be
    // scaled on its way into the texture.
    int GetRenderWidth() override { return 320; }
    int GetRenderHeight() override { return 200; }
    CZelVContext* GetVideoContext() override { return m_pContext; }
    void RenderSaveView(CTxBasicDominoSet*) override { g_pEvents->push_back("draw"); }

private:
    CZelVContext* m_pContext;
};

// Keeps commands and drops all other console messages, so ordinary log output cannot disturb the
// expected sequence.
int RecordPresent(CZelConsole*, const void* data, EZelConMsgFormat, EZelConMsgType type, EZelConMsgPriority, void*)
{
    if (type == ZEL_MSG_COMMAND)
        g_pEvents->push_back(CZelString(static_cast<const zelwchar*>(data)).GetString());
    return 0;
}

} // namespace

// Follows the order of drawing, reading and presenting through one shared event list, first with
// the engine making the picture and then with a picture handed in.
TEST_F(SaveEngineTest, APictureIsDrawnAndReadBeforeThePresentOnlyWhenNoneIsGiven)
{
    std::vector<std::string> events;
    g_pEvents = &events;
    zelVideoInit();
    auto* video = new CZelVTestEngine();
    auto* context = new PictureContext(video);
    video->SetContext(context);
    game.SetVideo(video);
    CZelConsole console("Tumblix", &RecordPresent, nullptr);
    game.AddConsole(&console);
    // Commands have to reach this console for the present to show up among the events.
    game.SetActiveConsole(&console);
    PictureView view(context);
    CTxBasicDominoSet* level = TumbleMgr_CreateDominoSet();

    // A level without a picture: drawn in the next frame, the thread waits for the frame after.
    engine.RequestSave("", "Auto-Save", &screen, &view, level, 0, nullptr);
    engine.Action();
    // The level is drawn and presented once, then drawn again and read before the second present.
    // After a present the content of the back buffer can no longer be relied on, so the read must
    // not come later.
    const std::vector<std::string> frames = {"draw", "finishvideorender", "draw", "read", "finishvideorender"};
    EXPECT_EQ(frames, events);
    ASSERT_NE(nullptr, engine.GetPicture());
    ASSERT_NE(nullptr, engine.GetPicture()->GetTexture(0));
    EXPECT_EQ(128u, engine.GetPicture()->GetTexture(0)->GetWidth());
    EXPECT_EQ(24u, engine.GetPicture()->GetTexture(0)->GetBpp());
    // The buffer is sized for 128 by 128 pixels of three bytes, 49152 in all. The byte in the
    // middle is enough to tell a filled picture from a black one.
    std::vector<std::uint8_t> pixels(128u * 128u * 3u);
    engine.GetPicture()->GetTexture(0)->GetBits(pixels.data());
    EXPECT_EQ(0x7F, pixels[pixels.size() / 2]) << "the picture holds the scaled frame";
    EXPECT_EQ(1.0f, screen.Next().second);

    // A picture given: copied at once, nothing drawn, the thread starts in the next frame.
    events.clear();
    CZelVMaterial* given = engine.GetPicture();
    // The engine's current picture is reused as the one handed in. The extra reference keeps it
    // alive when the engine replaces its own picture, and it is given back below.
    given->AddRef();
    engine.RequestSave("", "Auto-Save", &screen, &view, level, 0, given);
    // A different pointer shows that the engine works on its own copy, so the caller may change or
    // release the original while the save runs.
    EXPECT_NE(given, engine.GetPicture());
    engine.Action();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(1.0f, screen.Next().second);
    given->Release();

    // Stopping ends the save and drops the engine's picture while the video engine behind its
    // texture still exists.
    engine.Stop();
    EXPECT_EQ(nullptr, engine.GetPicture());
    // The console is a local of this test while the game belongs to the fixture, so it has to be
    // taken out before it is destroyed.
    game.RemoveConsole(&console);
    game.SetVideo(nullptr);
    TumbleMgr_DestroyObject(level);
    // The context is detached and destroyed through the engine before the engine itself goes.
    video->SetContext(nullptr);
    video->DestroyContext(context);
    video->Destroy();
    video->Release();
    zelVideoDestroy();
    g_pEvents = nullptr;
}

TEST_F(SaveEngineTest, TheLevelStateListsPlacedGroupsOnceAndRemovedObjectsByIdOrName)
{
    const std::string levelFile = std::string(GetUserFolderPath().GetString()) + "state.set";
    WriteFile(levelFile, "level");
    CDominoSet* level = static_cast<CDominoSet*>(TumbleMgr_CreateDominoSet());
    level->SetFilePath(levelFile.c_str());

    // Two objects placed from the toy box in one group.
    CTxWorldObjectGroup* placed = level->GetGroup(5);
    placed->SetName("Catapult 1");
    // The bytes differ from one another, so a wrong byte order would show in the comparison of all
    // 16.
    const zelGUID guid = {0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
    placed->SetToyBoxItemSourceGUID(guid);
    placed->SetSimulationStartTime(1.5f);
    placed->SetReturnedToToyBox(1);
    auto* arm = new CTxWorldObject();
    auto* base = new CTxWorldObject();
    // Both objects share the group, which must still give a single group record.
    arm->SetGroup(placed, 0);
    base->SetGroup(placed, 0);
    level->GetObjectsAddedDuringSimulation().Add(arm);
    level->GetObjectsAddedDuringSimulation().Add(base);
    // A domino and a lever removed during the run.
    auto* domino = new CTxDomino();
    domino->SetSimulationEndTime(2.5f);
    auto* lever = new CTxWorldObject();
    lever->SetName("Lever");
    level->GetObjectsRemovedDuringSimulation().Add(domino);
    level->GetObjectsRemovedDuringSimulation().Add(lever);

    TxSaveSnapshot snapshot;
    // The snapshot is checked directly, with no thread or saved file involved.
    ASSERT_TRUE(TxBuildSaveSnapshot(snapshot, profile, level, 1, nullptr));
    EXPECT_STREQ(levelFile.c_str(), snapshot.levelName);
    const std::vector<Rec> state = Records(snapshot.levelState);
    // One leading record, one for the group and one for each of the two removed objects.
    ASSERT_EQ(4u, state.size());
    EXPECT_EQ(0x80000603u, state[0].tag);
    EXPECT_EQ(0x80000606u, state[1].tag);
    EXPECT_EQ("Catapult 1", state[1].name);
    const std::vector<Rec> group = Records(state[1].data);
    ASSERT_EQ(5u, group.size());
    const std::uint32_t groupTags[] = {0x80000607u, 0x8000060Eu, 0x80000609u, 0x8000060Au, 0x8000060Fu};
    const std::size_t groupSizes[] = {4, 16, 64, 4, 4};
    for (std::size_t i = 0; i < group.size(); ++i)
    {
        EXPECT_EQ(groupTags[i], group[i].tag) << i;
        EXPECT_EQ(groupSizes[i], group[i].data.size()) << i;
    }
    EXPECT_EQ(levelFile, group[0].name);
    EXPECT_EQ(LE32(1), group[0].data);
    EXPECT_EQ(0, std::memcmp(&guid, group[1].data.data(), 16));
    EXPECT_EQ(LE32(1), group[4].data);

    EXPECT_EQ(0x8000060Bu, state[2].tag);
    EXPECT_EQ("", state[2].name);
    const std::vector<Rec> removedDomino = Records(state[2].data);
    // The id child comes first and is present just for the nameless object; the lever's record
    // below has the other child alone.
    ASSERT_EQ(2u, removedDomino.size());
    EXPECT_EQ(0x80000121u, removedDomino[0].tag);
    EXPECT_EQ(LE32(static_cast<std::uint32_t>(domino->GetID())), removedDomino[0].data);
    EXPECT_EQ(0x8000060Cu, removedDomino[1].tag);
    EXPECT_EQ("Lever", state[3].name);
    const std::vector<Rec> removedLever = Records(state[3].data);
    ASSERT_EQ(1u, removedLever.size());
    EXPECT_EQ(0x8000060Cu, removedLever[0].tag);

    // The test still holds these objects, so they are taken out of the level's lists and their
    // group before they are released. Otherwise the level would keep pointers to freed objects
    // when it is destroyed.
    level->GetObjectsAddedDuringSimulation().Clear();
    level->GetObjectsRemovedDuringSimulation().Clear();
    arm->SetGroup(nullptr, 0);
    base->SetGroup(nullptr, 0);
    // The cast gives all four entries the same type, which the braced list needs.
    for (CTxWorldObject* object : {arm, base, static_cast<CTxWorldObject*>(domino), lever})
        object->Release();
    TumbleMgr_DestroyObject(level);
}

TEST_F(SaveEngineTest, ALevelIsNamedRelativeToTheInstallationUnlessItIsACustomPuzzle)
{
    // Lies inside the fixture's folder, so TearDown removes it too.
    const fs::path install = docs / "install";
    fs::create_directories(install / "Data");
    setenv("OSTRANE_REGISTRY", (docs / "registry.ini").c_str(), 1);
    zelWriteRegString(ZEL_HKEY_LOCAL_MACHINE, "TumblixSaveTest", "InstallPath", (install.string() + "/").c_str());
    // The install path has to be in the registry before this call, which makes that entry the base
    // for relative paths.
    zelSetDefaultSysPath("TumblixSaveTest", "tumblix.ini");
    WriteFile((install / "Data" / "l1d.set").string(), "level one");
    ZELDWORD checksum = 0;
    ASSERT_EQ(1, zelCalcFileChecksum32((install / "Data" / "l1d.set").c_str(), checksum));

    struct Case
    {
        std::string path;
        std::string stored; // empty: the save fails
    };
    // An absolute path inside the installation loses the folder in front, and a relative one stays
    // as it is. Both name the same file, so one checksum serves both.
    const Case cases[] = {
        {install.string() + "/Data/l1d.set", "Data/l1d.set"},
        {"Data/l1d.set", "Data/l1d.set"},
        {"/elsewhere/l1d.set", ""}, // taken as relative to the installation, where it is not
    };
    for (const Case& c : cases)
    {
        CDominoSet* level = static_cast<CDominoSet*>(TumbleMgr_CreateDominoSet());
        level->SetFilePath(c.path.c_str());
        TxSaveSnapshot snapshot;
        // The snapshot succeeds even for the level whose file is not there. The file is first
        // needed when the head is assembled, and that is where this case fails.
        ASSERT_TRUE(TxBuildSaveSnapshot(snapshot, profile, level, 1, nullptr)) << c.path;
        std::vector<std::uint8_t> head;
        EXPECT_EQ(!c.stored.empty(), TxAssembleSavedGameHead(snapshot, head)) << c.path;
        if (!c.stored.empty())
        {
            // The head ends inside the saved-game record, whose size already counts the level
            // state. Joined, the two parse as exactly two records; a size that left out the state
            // would break that.
            const std::vector<Rec> top = Records(Join({head, snapshot.levelState}));
            ASSERT_EQ(2u, top.size()) << c.path;
            const std::vector<Rec> children = Records(top[1].data);
            ASSERT_GE(children.size(), 2u);
            EXPECT_EQ(c.stored, children[0].name) << c.path;
            EXPECT_EQ(LE32(checksum), children[1].data) << c.path;
        }
        TumbleMgr_DestroyObject(level);
    }
    // The path setting holds for the whole process, so it is moved to a name without an entry
    // here, to keep later tests from using the folder that is about to be deleted.
    zelSetDefaultSysPath("TumblixSaveTestNone", "tumblix.ini");
    unsetenv("OSTRANE_REGISTRY");
}
