// The core's small services: the program's version from its version note, the newest player
// profile, the module lookup without a game engine, the level grid and the placement rule.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "TumbleMgr.h"
#include "TxObject.h"
#include "main_play_host.h"
#include "tx_test_support.h"
#include "zelGameEngine.h"
#include "zelMathTypes.h"

namespace fs = std::filesystem;

namespace
{

// A game engine that is never run.
class IdleGameEngine : public CZelGameEngine
{
public:
    void Run() override {}
};

} // namespace

TEST(TumbleMgrVersion, CommaSpacesBecomeDotsAndAFileWithoutANoteHasNone)
{
    EXPECT_STREQ("2.1.0.5", TxFileVersionOf(TX_VERSION_FIXTURE));
    // The process id in the name keeps test runs that go on side by side from sharing the file.
    const fs::path plain = fs::temp_directory_path() / ("tumblemgr_version_" + std::to_string(getpid()) + ".txt");
    {
        std::FILE* file = std::fopen(plain.c_str(), "wb");
        ASSERT_NE(nullptr, file);
        std::fputs("no version here", file);
        std::fclose(file);
    }
    // A file without a note, a missing file and a null path give the same printable text, not a
    // null pointer.
    EXPECT_STREQ("<n/a>", TxFileVersionOf(plain.c_str()));
    EXPECT_STREQ("<n/a>", TxFileVersionOf("/nonexistent/tumblemgr/program"));
    EXPECT_STREQ("<n/a>", TxFileVersionOf(nullptr));
    fs::remove(plain);

    // The running program carries the build's note; the answer is kept.
    const CZelString version = GetFileVersionString();
    // This check comes first because the comparison below would also hold if both sides were
    // "<n/a>".
    EXPECT_STRNE("<n/a>", version);
    EXPECT_STREQ(TxFileVersionOf("/proc/self/exe"), version);
    EXPECT_STREQ(version, GetFileVersionString());
}

class ProfileSearch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder is emptied before use: a file left by an earlier run with the same process id
        // would join the search and could win.
        folder = fs::temp_directory_path() / ("tumblemgr_profiles_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        // Starting an hour back keeps even the largest offset used here, 60 minutes, from lying in
        // the future.
        base = fs::file_time_type::clock::now() - std::chrono::hours(1);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Writes a small record file with the given tag and dates it: minutes = 10 gives base plus ten
    // minutes, so the tests set the age order themselves, whatever order they write in.
    void Write(const std::string& name, std::uint32_t tag, int minutes)
    {
        const Bytes bytes = Record(tag, "Profile", 7, Record(0x80000101u, "Name", 9, {'P', 0}));
        const fs::path path = folder / name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, file);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        // The time is set after the file is closed, since writing would replace it with the
        // current time.
        fs::last_write_time(path, base + std::chrono::minutes(minutes));
    }
    // The folder goes in with its trailing slash, and PathOf joins its parts the same way, so the
    // paths can be compared as plain strings.
    std::string Newest() { return FindNewestProfile((folder.string() + "/").c_str()).GetString(); }
    std::string PathOf(const std::string& name) { return folder.string() + "/" + name; }

    fs::path folder;
    fs::file_time_type base;
};

TEST_F(ProfileSearch, TheLatestProfileWinsAndOfEqualTimesTheFirstByName)
{
    EXPECT_EQ("", Newest()) << "an empty folder";
    // "b" is written before "a" with the same time, so a search that took the first file written
    // would give the wrong answer.
    Write("b.txs", TX_CHUNK_PLAYER_PROFILE, 10);
    Write("a.txs", TX_CHUNK_PLAYER_PROFILE, 10);
    // Both decoys are newer than the profiles: this one has the wrong tag, the next one the right
    // tag but another extension.
    Write("saved.txs", 0x80001200u, 50); // a saved game, not a profile
    Write("later.txt", TX_CHUNK_PLAYER_PROFILE, 60);
    EXPECT_EQ(PathOf("a.txs"), Newest());
    Write("c.txs", TX_CHUNK_PLAYER_PROFILE, 11);
    EXPECT_EQ(PathOf("c.txs"), Newest());
    // Truncated and empty files are no candidates.
    {
        std::FILE* file = std::fopen(PathOf("d.txs").c_str(), "wb");
        // Six bytes hold the size field and half a tag. This file and the empty one keep their
        // time of writing, about an hour newer than "c.txs", so they would win if they counted.
        std::fwrite("\x20\x00\x00\x00\x00\x11", 1, 6, file);
        std::fclose(file);
        std::fclose(std::fopen(PathOf("e.txs").c_str(), "wb"));
    }
    EXPECT_EQ(PathOf("c.txs"), Newest());
    EXPECT_EQ("", std::string(FindNewestProfile("/nonexistent/tumblemgr/").GetString()));
    EXPECT_EQ("", std::string(FindNewestProfile(nullptr).GetString()));
}

// A profile file that does not read to its end is passed over, so the start-up takes the next
// whole one (and an auto-save, which only replaces the newest profile, never writes over it).
TEST_F(ProfileSearch, ADamagedProfileFileIsPassedOverForTheNextWholeOne)
{
    const Bytes children = Join({Record(0x80000101u, "Name", 9, {'P', 0}), Record(0x80001101u, "Tokens", 3, LE32(4))});
    const Bytes profile = Record(TX_CHUNK_PLAYER_PROFILE, "Profile", 7, children);
    const Bytes savedGame = Record(0x80000600u, "Autosave", 7, Record(0x80000603u, "", 5, LE32(0)));
    const Bytes whole = Join({profile, savedGame});
    Bytes overrun = profile; // a child record claims more bytes than its profile holds
    // The profile's header takes 17 bytes: size 4, tag 4, "Profile" with its NUL 8, type 1. Index
    // 18 is thus the second byte of the first child's size, which grows to more than 0x7F00 bytes.
    overrun[4 + 4 + 8 + 2] = 0x7F;
    Bytes nestedOverrun = profile; // the profile claims more bytes than the file holds
    // The profile is 53 bytes long (header 17, children 16 and 20), so it now claims 93. The sum
    // still fits the low byte, and no carry into the next one is needed.
    nestedOverrun[0] = static_cast<std::uint8_t>(nestedOverrun[0] + 40);
    const struct
    {
        const char* what;
        Bytes bytes;
        bool whole;
    } cases[] = {
        {"profile and saved game", whole, true},
        {"profile alone", profile, true},
        {"cut inside the profile", Bytes(profile.begin(), profile.end() - 3), false},
        {"cut inside the saved game", Bytes(whole.begin(), whole.end() - 2), false},
        {"a child runs past the profile", overrun, false},
        {"the profile runs past the file", nestedOverrun, false},
        {"garbage after the saved game", Join({whole, {0x01, 0x02, 0x03}}), false},
    };
    for (const auto& c : cases)
    {
        // Each case starts with an empty folder, so its answer can come just from the two files
        // written below.
        fs::remove_all(folder);
        fs::create_directories(folder);
        Write("older.txs", TX_CHUNK_PLAYER_PROFILE, 5);
        const fs::path path = folder / "newer.txs";
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, file);
        std::fwrite(c.bytes.data(), 1, c.bytes.size(), file);
        std::fclose(file);
        fs::last_write_time(path, base + std::chrono::minutes(30));
        // The newer file has minute 30 against minute 5: it wins if it is whole, and otherwise the
        // older one must be found, not an empty path.
        EXPECT_EQ(PathOf(c.whole ? "newer.txs" : "older.txs"), Newest()) << c.what;
        EXPECT_EQ(c.bytes.size(), fs::file_size(path)) << c.what << ": the file stays as it was";
    }
}

TEST(TumbleMgrProfileHeader, OnlyAWholeProfileHeaderCounts)
{
    const Bytes profile = Record(TX_CHUNK_PLAYER_PROFILE, "", 7);
    EXPECT_EQ(1, TxIsProfileHeader(profile.data(), static_cast<ZELDWORD>(profile.size())));
    const Bytes other = Record(0x80001200u, "", 7);
    EXPECT_EQ(0, TxIsProfileHeader(other.data(), static_cast<ZELDWORD>(other.size())));
    // With an empty name the record has 10 bytes: size 4, tag 4, the NUL and the type. Cuts of 0
    // to 8 bytes all end before the NUL.
    for (std::size_t cut = 0; cut < 9; ++cut)
        EXPECT_EQ(0, TxIsProfileHeader(profile.data(), static_cast<ZELDWORD>(cut))) << cut;
    EXPECT_EQ(0, TxIsProfileHeader(nullptr, 20));
}

TEST(TumbleMgrModuleLookup, WithoutAGameEngineThePlayNamesFindTheSilentPlayScreen)
{
    EXPECT_EQ(nullptr, FindGameModule("MainPlay")) << "no silent-play screen yet";
    auto* screen = new RecordingMainPlay();
    TxSetSilentPlayScreen(screen);
    EXPECT_EQ(screen, FindGameModule("MainPlay"));
    EXPECT_EQ(screen, FindGameModule("MainPlayEditor"));
    EXPECT_EQ(screen, FindGameModule("SilentPlay"));
    EXPECT_EQ(screen, TumbleMgr_GetGameModule("SilentPlay"));
    EXPECT_EQ(nullptr, FindGameModule("MainMenu"));
    EXPECT_EQ(nullptr, FindGameModule("Main"));
    EXPECT_EQ(nullptr, FindGameModule(nullptr));
    EXPECT_EQ(nullptr, GetActiveGameModule());
    // The screen is global state: it is taken back before the release, and the next test that
    // expects no screen depends on that too.
    TxSetSilentPlayScreen(nullptr);
    screen->Release();
}

TEST(TumbleMgrModuleLookup, WithAGameEngineTheEngineAnswersEveryName)
{
    // The silent screen stays set beside the engine, so a lookup that fell back to it would return
    // this pointer and show up below.
    auto* silent = new RecordingMainPlay();
    TxSetSilentPlayScreen(silent);
    auto* engine = new IdleGameEngine();
    auto* play = new RecordingMainPlay();
    engine->AddGameModule(play, nullptr, 1);
    TxSetGameEngine(engine);
    EXPECT_EQ(play, FindGameModule("MainPlay"));
    EXPECT_EQ(nullptr, FindGameModule("SilentPlay")) << "the editor's screen only answers without an engine";
    EXPECT_EQ(nullptr, FindGameModule("MainMenu"));
    // Both globals are cleared before the objects behind them go, so no lookup can reach a deleted
    // engine or a released screen.
    TxSetGameEngine(nullptr);
    TxSetSilentPlayScreen(nullptr);
    delete engine;
    play->Release();
    play->Release();
    silent->Release();
}

TEST(TumbleMgrInterfaceHelpers, GridDistanceAndPlacement)
{
    // The cells run along the diagonals: row plus column goes 0, 1, 1, 2, 2, 2, 3, 3, 4, and
    // within a diagonal the row rises. Index 4 is thus the middle cell, row 1 and column 1.
    const int expected[9][2] = {{0, 0}, {0, 1}, {1, 0}, {0, 2}, {1, 1}, {2, 0}, {1, 2}, {2, 1}, {2, 2}};
    for (int i = 0; i < 9; ++i)
    {
        int row = -1;
        int column = -1;
        ASSERT_EQ(1, GetLevelGridCell(i, &row, &column));
        EXPECT_EQ(expected[i][0], row) << i;
        EXPECT_EQ(expected[i][1], column) << i;
    }
    // Seven lies outside the grid, so the check after the two refused indices shows that the row
    // was left alone.
    int row = 7;
    int column = 7;
    EXPECT_EQ(0, GetLevelGridCell(9, &row, &column));
    EXPECT_EQ(0, GetLevelGridCell(-1, &row, &column));
    EXPECT_EQ(7, row);

    // The points differ by 3, 4 and 0, a plain distance of 5; the expected 6.5 is 1.3 times that.
    EXPECT_FLOAT_EQ(6.5f, GetScaledDistance(VTriple{1, 2, 3}, VTriple{4, 6, 3}));

    CTxObject box;
    box.SetHint(0x10);
    CTxObject trigger;
    trigger.SetHint(0x200);
    // The normals differ in their y part, 0.4 against 1.0. The box accepts just the second, while
    // the other hint accepts the steep one as well.
    const VTriple steep{0.0f, 0.4f, 0.9f};
    const VTriple flat{0.0f, 1.0f, 0.0f};
    EXPECT_EQ(0, CanPlaceOnHit(&steep, &box));
    EXPECT_EQ(1, CanPlaceOnHit(&steep, &trigger));
    EXPECT_EQ(1, CanPlaceOnHit(&flat, &box));
    EXPECT_EQ(1, CanPlaceOnHit(nullptr, &box));
    EXPECT_EQ(1, CanPlaceOnHit(&steep, nullptr));
    // The sky dome is seen from inside: no place, however flat its face under the pointer.
    CTxObject sky;
    sky.SetHint(0x2);
    sky.SetProperty("FlipNormals", CTxVariant(1));
    EXPECT_EQ(0, CanPlaceOnHit(&flat, &sky));
    // A null normal lets the box through but not the sky, so the refusal does not depend on the
    // normal.
    EXPECT_EQ(0, CanPlaceOnHit(nullptr, &sky));
    sky.SetProperty("FlipNormals", CTxVariant(0));
    // The hint is still 0x2 here; the property alone turns the answer round.
    EXPECT_EQ(1, CanPlaceOnHit(&flat, &sky)) << "a shape seen from outside is a surface";
}
