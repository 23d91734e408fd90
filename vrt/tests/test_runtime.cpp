// Runtime: last error per thread, allocation, CRC-32, file helpers, dates and teardown.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>

#include "vrt.h"

namespace
{

// Turns each char into one 16-bit unit without decoding UTF-8, so it suits ASCII text only.
std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Owns a fresh folder under /tmp and removes it with its contents on destruction, so files made
// through Write need no cleanup of their own.
class TempFolder
{
public:
    TempFolder()
    {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/vrt-runtime-XXXXXX";
        m_path = mkdtemp(pattern);
    }
    ~TempFolder() { std::system(("rm -rf '" + m_path + "'").c_str()); }
    const std::string& Path() const { return m_path; }
    std::string Write(const std::string& name, const std::string& contents) const
    {
        std::string path = m_path + "/" + name;
        // The temporary stream closes at the end of this statement, so the contents are in the
        // file before the path is returned.
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }

private:
    std::string m_path;
};

// A test that calls vrtDestroy itself must call vrtInit again, since TearDown destroys once more.
class Runtime : public ::testing::Test
{
protected:
    void SetUp() override { vrtInit(); }
    void TearDown() override { vrtDestroy(); }
};

} // namespace

TEST_F(Runtime, LastErrorBelongsToTheCallingThread)
{
    EXPECT_EQ(vrtGetLastError(), 0);
    vrtSetLastError(VRT_ERR_ZONE_NOT_FOUND);
    int seenByOther = -1;
    std::thread other([&] {
        int before = vrtGetLastError();
        vrtSetLastError(VRT_ERR_SEND);
        // Equals VRT_ERR_SEND only if the thread started with 0: any earlier code would add a
        // hundred times its value.
        seenByOther = before * 100 + vrtGetLastError();
    });
    other.join();
    EXPECT_EQ(seenByOther, VRT_ERR_SEND) << "a new thread starts with 0 and keeps its own code";
    EXPECT_EQ(vrtGetLastError(), VRT_ERR_ZONE_NOT_FOUND);
    vrtResetLastError();
    EXPECT_EQ(vrtGetLastError(), 0);
}

TEST_F(Runtime, TeardownClearsEveryThreadsLastError)
{
    vrtSetLastError(VRT_ERR_CONNECT);
    vrtDestroy();
    vrtInit();
    EXPECT_EQ(vrtGetLastError(), 0);
}

TEST_F(Runtime, FailuresSetTheLastErrorInsteadOfThrowing)
{
    // Unlike the C library's free, freeing null is reported as an error.
    vrtFree(nullptr);
    EXPECT_EQ(vrtGetLastError(), VRT_ERR_NULL_ARGUMENT);

    // Both calls fail with the same code, so without this reset the second check could pass on the
    // first call's error.
    vrtResetLastError();
    EXPECT_EQ(vrtPacketGetData(nullptr), nullptr);
    EXPECT_EQ(vrtGetLastError(), VRT_ERR_NULL_ARGUMENT);

    // A request too large for one packet: null and the code, no exception.
    vrtResetLastError();
    uint32_t any = 0;
    CVRTAddress address(VRT_ADDRESS_IPV4, &any);
    char16_t tooLong[40000];
    std::fill(tooLong, tooLong + 39999, u'x');
    tooLong[39999] = 0;
    EXPECT_EQ(vrtBuildJoinChannelRequest(CVRTString(u"home"), CVRTString(tooLong)), nullptr);
    EXPECT_EQ(vrtGetLastError(), VRT_ERR_BAD_VALUE);

    // A request for zero bytes still yields a block that has to be freed.
    void* block = vrtAllocate(0);
    EXPECT_NE(block, nullptr);
    vrtFree(block);
}

TEST(Checksum, MatchesTheReferenceValues)
{
    const char* abc = "abc";
    // The seed is used as given and the result is not inverted at the end: the usual CRC-32 of
    // "abc", 0x352441C2, is the complement of this value.
    EXPECT_EQ(vrtGetBlockChecksum(abc, 3, 0xFFFFFFFFu), 0xCADBBE3Du);
    EXPECT_EQ(vrtGetBlockChecksum(abc, 3, 0), 0xCA6598D0u);
    uint32_t stepwise = 0xFFFFFFFFu;
    // Each result is the seed of the next byte, so data taken in pieces gives the same checksum as
    // one block.
    for (int i = 0; i < 3; ++i)
        stepwise = vrtGetByteChecksum(static_cast<uint8_t>(abc[i]), stepwise);
    EXPECT_EQ(stepwise, 0xCADBBE3Du);
}

TEST_F(Runtime, FileChecksumSizeAndSearch)
{
    TempFolder folder;
    // Larger than one read block, so the checksum spans blocks.
    std::string contents(20000, '\0');
    // The cast keeps the low byte, so 37 * 7 = 259 is stored as 3. Zero bytes recur every 256
    // positions, which would stop a reader that took the file for text.
    for (size_t i = 0; i < contents.size(); ++i)
        contents[i] = static_cast<char>(i * 7);
    std::string path = folder.Write("data.bin", contents);
    // Written in reverse, as the search below must return a.txt first whatever the order of
    // creation.
    folder.Write("b.txt", "b");
    folder.Write("a.txt", "a");

    std::u16string widePath = Wide(path);
    EXPECT_EQ(vrtGetFileChecksum(widePath.c_str(), 0xFFFFFFFFu),
              vrtGetBlockChecksum(contents.data(), static_cast<uint32_t>(contents.size()), 0xFFFFFFFFu));
    EXPECT_EQ(vrtGetFileSize32(widePath.c_str()), 20000u);
    // A missing file gives 0 for both calls; for the size, that is also what an empty file gives.
    EXPECT_EQ(vrtGetFileChecksum(Wide(folder.Path() + "/missing").c_str(), 0xFFFFFFFFu), 0u);
    EXPECT_EQ(vrtGetFileSize32(Wide(folder.Path() + "/missing").c_str()), 0u);

    EXPECT_TRUE(vrtFileExists(widePath.c_str()));
    EXPECT_FALSE(vrtFileExists(Wide(folder.Path() + "/missing").c_str()));

    // Backslashes from stored Windows-style paths count as separators.
    std::string backslashed = folder.Path() + "\\a.txt";
    EXPECT_TRUE(vrtFileExists(Wide(backslashed).c_str()));

    char16_t name[VRT_FIND_NAME_CAPACITY];
    VRTFINDHANDLE find = vrtFindFirstFile(Wide(folder.Path() + "/*.txt").c_str(), name);
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(std::u16string(name), u"a.txt");
    // The same handle comes back while names match, and null after the last one. That null does
    // not close the search, so the handle from the first call is still closed below.
    EXPECT_EQ(vrtFindNextFile(find, name), find);
    EXPECT_EQ(std::u16string(name), u"b.txt");
    EXPECT_EQ(vrtFindNextFile(find, name), nullptr);
    vrtFindClose(find);

    EXPECT_EQ(vrtFindFirstFile(Wide(folder.Path() + "/*.txt").c_str(), nullptr), nullptr);
    EXPECT_EQ(vrtFindFirstFile(Wide(folder.Path() + "/*.none").c_str(), name), nullptr);
}

TEST_F(Runtime, TheLongestFileNameFitsTheNameBuffer)
{
    TempFolder folder;
    // File names stop at 255 bytes here, below the buffer's 260 units.
    std::string longName(255, 'n');
    folder.Write(longName, "x");
    char16_t name[VRT_FIND_NAME_CAPACITY];
    // Filled with a visible character so that the zero checked at name[255] must have been written
    // by the search.
    std::fill(name, name + VRT_FIND_NAME_CAPACITY, u'?');
    VRTFINDHANDLE find = vrtFindFirstFile(Wide(folder.Path() + "/n*").c_str(), name);
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(std::u16string(name), Wide(longName));
    EXPECT_EQ(name[255], 0);
    vrtFindClose(find);
}

TEST(DateTime, ParsesLocalTimeInAFixedZone)
{
    const char* saved = getenv("TZ");
    // Copied because setenv may invalidate the pointer from getenv; afterwards saved only tells
    // whether TZ was set at all.
    std::string savedValue = saved ? saved : "";
    setenv("TZ", "UTC0", 1);
    tzset();
    // Midnight UTC on that day is 1204243200; 13 hours and 5 minutes add 47100.
    EXPECT_EQ(vrtParseDateTime(u"2008-02-29 13:05:00"), 1204290300);
    EXPECT_EQ(vrtParseDateTime(u"2008-02-29"), 0);
    EXPECT_EQ(vrtParseDateTime(u"garbage"), 0);
    EXPECT_EQ(vrtParseDateTime(nullptr), 0);

    // Central European time without daylight saving: one hour ahead of UTC.
    setenv("TZ", "CET-1", 1);
    tzset();
    EXPECT_EQ(vrtParseDateTime(u"2008-02-29 13:05:00"), 1204290300 - 3600);
    // Year and month are the smallest 32-bit int, where subtracting 1900 or 1 for struct tm would
    // overflow. The text is in form, so the answer is -1 and not the 0 of unreadable text.
    EXPECT_EQ(vrtParseDateTime(u"-2147483648--2147483648-1 0:0:0"), -1);

    if (saved)
        setenv("TZ", savedValue.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// Uses no fixture, because the test needs its own vrtInit and vrtDestroy pairs with settings
// changed in between.
TEST(Teardown, StartsTheUpdateProgramOnlyWhenAsked)
{
    TempFolder folder;
    std::string marker = folder.Path() + "/updated";
    // The marker's path is absolute, so the script leaves its mark in the same place from whatever
    // folder it is started.
    std::string script = folder.Write("update.sh", "#!/bin/sh\ntouch \"" + marker + "\"\n");
    chmod(script.c_str(), 0700);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);

    // Flag set but no program configured: nothing starts.
    vrtInit();
    vrtSetCheckForUpdatesOnDestroy(true);
    vrtDestroy();

    vrtSetErrRepUpdateApp(Wide("./update.sh").c_str());
    vrtSetErrorRepAppPath(Wide(folder.Path()).c_str());
    // The flag from the first round must not carry over: this teardown has a program configured
    // but was not asked to start it.
    vrtInit();
    vrtDestroy();
    usleep(200000); // time for a wrongly started program to leave its mark; none is right either way
    EXPECT_NE(access(marker.c_str(), F_OK), 0) << "the flag was not set this time";

    vrtInit();
    EXPECT_TRUE(vrtSetCheckForUpdatesOnDestroy(true));
    vrtDestroy();
    // The program runs on its own: wait generously for its mark.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Ends as soon as the mark appears, so the 30 seconds are spent only on failure.
    while (access(marker.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < until)
        usleep(5000);
    EXPECT_EQ(access(marker.c_str(), F_OK), 0);

    // Both settings outlast vrtDestroy, as the rounds above rely on, so they are cleared by hand
    // for later tests.
    vrtSetErrRepUpdateApp(nullptr);
    vrtSetErrorRepAppPath(nullptr);
    ASSERT_EQ(chdir(cwd), 0);
}
