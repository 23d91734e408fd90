// File functions and the resolver of stored paths.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>

#include "test_support.h"
#include "zelFile.h"

namespace fs = std::filesystem;

namespace
{

// Each test gets its own folder through a new fixture object. m_temp must stay declared before
// m_root, because members are initialised in declaration order and m_root reads its path.
class Files : public ::testing::Test
{
protected:
    std::string At(const std::string& relative) const { return (m_root / relative).string(); }

    const ScopedTempFolder m_temp{"ostrane-files"};
    const fs::path m_root = m_temp.Path();
};

} // namespace

TEST_F(Files, ResolverMapsStoredNamesOntoTheDisk)
{
    fs::create_directories(m_root / "Data" / "Levels");
    WriteFile(m_root / "Data" / "Levels" / "Intro.set", "x");
    const std::string root = m_root.string();
    // Each stored name is resolved one component at a time. For \data\Missing\Intro.set, data
    // becomes Data, Missing matches nothing, and the rest is kept with its backslashes turned into
    // slashes. New.set shows that a file yet to be created still lands in the existing folder
    // Data/Levels.
    const struct
    {
        std::string stored;
        std::string expected;
    } cases[] = {
        {root + "/Data/Levels/Intro.set", root + "/Data/Levels/Intro.set"}, // exact
        {root + "\\Data\\Levels\\Intro.set", root + "/Data/Levels/Intro.set"},
        {root + "/DATA/levels/INTRO.SET", root + "/Data/Levels/Intro.set"},
        {root + "\\data\\LEVELS\\intro.set", root + "/Data/Levels/Intro.set"},
        // From the first component that matches nothing on, the rest stays as given.
        {root + "\\data\\Missing\\Intro.set", root + "/Data/Missing/Intro.set"},
        {root + "/data/levels/New.set", root + "/Data/Levels/New.set"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(zelResolvePath(c.stored.c_str()).GetString()), c.expected) << c.stored;
    // A null name gives an empty string, so the result can be used without a null test.
    EXPECT_STREQ(zelResolvePath(nullptr).GetString(), "");
}

TEST_F(Files, ResolverPrefersTheExactSpelling)
{
    WriteFile(m_root / "name.txt", "lower");
    WriteFile(m_root / "NAME.txt", "upper");
    WriteFile(m_root / "Name.txt", "mixed");
    // All three files match when case is ignored; the exact spelling wins although NAME.txt sorts
    // before it.
    EXPECT_EQ(std::string(zelResolvePath(At("Name.txt").c_str()).GetString()), At("Name.txt"));
    // No exact match: the first in name order.
    EXPECT_EQ(std::string(zelResolvePath(At("nAME.txt").c_str()).GetString()), At("NAME.txt"));
}

TEST_F(Files, EnsureDirectoryCreatesTheLastLevelOnly)
{
    EXPECT_EQ(zelEnsureDirectory(At("one").c_str()), 1);
    EXPECT_TRUE(fs::is_directory(m_root / "one"));
    EXPECT_EQ(zelEnsureDirectory(At("one").c_str()), 1); // already there
    // The parent "two" does not exist and is not created on the way, so the call fails.
    EXPECT_EQ(zelEnsureDirectory(At("two/three").c_str()), 0);
    WriteFile(m_root / "file", "x");
    EXPECT_EQ(zelEnsureDirectory(At("file").c_str()), 1); // something exists there
    EXPECT_EQ(zelEnsureDirectory(""), 0);
}

TEST_F(Files, ExistenceAllowsWildcardsAndStoredNames)
{
    WriteFile(m_root / "Save1.sav", "x");
    fs::create_directories(m_root / "Folder");
    EXPECT_EQ(zelDoesFileExist(At("Save1.sav").c_str()), 1);
    EXPECT_EQ(zelDoesFileExist(At("save1.SAV").c_str()), 1);
    // A folder counts as existing too, so a result of 1 does not prove that the name can be opened
    // as a file.
    EXPECT_EQ(zelDoesFileExist(At("Folder").c_str()), 1);
    EXPECT_EQ(zelDoesFileExist(At("*.sav").c_str()), 1);
    EXPECT_EQ(zelDoesFileExist(At("Save?.sav").c_str()), 1);
    EXPECT_EQ(zelDoesFileExist(At("*.txt").c_str()), 0);
    EXPECT_EQ(zelDoesFileExist(At("Save2.sav").c_str()), 0);
    EXPECT_EQ(zelDoesFileExist(nullptr), 0);
}

TEST_F(Files, ModifiedDateIsTheLocalDateAndTime)
{
    // The formatted text depends on the time zone and the locale, so both are fixed first; tzset
    // makes the C library take up the changed TZ.
    setenv("TZ", "UTC", 1);
    tzset();
    setlocale(LC_TIME, "C");
    WriteFile(m_root / "dated", "x");
    // The first entry is the access time and the second the modification time. Reading the wrong
    // one would give a date in 1970.
    struct timespec times[2] = {{0, 0}, {1000000000, 0}}; // 2001-09-09 01:46:40 UTC
    ASSERT_EQ(utimensat(AT_FDCWD, At("dated").c_str(), times, 0), 0);
    CZelString text;
    EXPECT_EQ(zelGetFormattedFileModifiedDate(At("dated").c_str(), text), 1);
    // The newline at the end is part of the result.
    EXPECT_STREQ(text.GetString(), "09/09/01 01:46:40\n");
    EXPECT_EQ(zelGetFormattedFileModifiedDate(At("missing").c_str(), text), 0);
}

TEST_F(Files, DeleteAndRename)
{
    WriteFile(m_root / "gone", "x");
    EXPECT_EQ(zelDeleteFile(At("gone").c_str()), 1);
    EXPECT_EQ(zelDeleteFile(At("gone").c_str()), 0);

    WriteFile(m_root / "from", "new");
    WriteFile(m_root / "to", "old");
    EXPECT_EQ(zelRenameFile(At("from").c_str(), At("to").c_str()), 1); // replaces the target
    EXPECT_EQ(ReadFile(m_root / "to"), "new");
    EXPECT_FALSE(fs::exists(m_root / "from"));
    // The source is gone after the first rename, so this one fails, and a failed rename must leave
    // the existing target untouched.
    EXPECT_EQ(zelRenameFile(At("from").c_str(), At("to").c_str()), 0);
    EXPECT_EQ(ReadFile(m_root / "to"), "new");
}

TEST_F(Files, RenameAcrossFileSystemsCopiesOverTheTarget)
{
    struct stat tmpInfo;
    struct stat shmInfo;
    // A plain rename cannot cross file systems, so two different device numbers are needed to
    // reach the copying path. The stat calls come first because st_dev is filled in only when they
    // succeed.
    if (stat("/dev/shm", &shmInfo) != 0 || stat(m_root.c_str(), &tmpInfo) != 0 || shmInfo.st_dev == tmpInfo.st_dev)
        GTEST_SKIP() << "needs /dev/shm on another file system";
    const ScopedTempFolder otherTemp("ostrane-files", "/dev/shm");
    const fs::path& other = otherTemp.Path();
    WriteFile(other / "from", "moved");
    WriteFile(m_root / "to", "old");
    EXPECT_EQ(zelRenameFile((other / "from").c_str(), At("to").c_str()), 1);
    EXPECT_EQ(ReadFile(m_root / "to"), "moved");
    EXPECT_FALSE(fs::exists(other / "from"));
    EXPECT_EQ(std::distance(fs::directory_iterator(m_root), fs::directory_iterator()), 1); // no temp left
}
