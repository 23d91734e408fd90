// A file's kind by its first record (files, streams, previews that consume nothing) and the
// user's folders under the documents folder, made level by level.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "TumbleMgr.h"
#include "TxResources.h"
#include "TxStream.h"
#include "tx_test_support.h"
#include "zelConfig.h"

namespace
{

// Compares three ways of naming a file's kind, and the user-folder getters, on real temporary
// files and directories. The kind tests build record bytes in memory, preview and read them
// through a CTxMemoryStream, then write the same bytes to disk for the path variant, so the
// answers must agree on one input. The folder tests steer the getters with environment variables
// and check both the returned string and the directory on disk. TempFolder and ScopedEnv undo
// their work in destructors, so an ASSERT that leaves a test early still cleans up.
bool IsFolder(const std::string& path)
{
    // The struct keyword is needed because the function stat hides the type of the same name.
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A temporary folder removed with everything in it.
class TempFolder
{
public:
    TempFolder()
    {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/txkindsXXXXXX";
        // A failed mkdtemp leaves the path empty; the tests assert on that before they build file
        // names from it.
        path = mkdtemp(pattern) != nullptr ? pattern : "";
    }
    // The quotes keep the path one shell word, and an empty path becomes '' and names nothing to
    // remove.
    ~TempFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string path;
};

// Sets an environment variable for one scope (null unsets it).
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        // The old value has to be copied before setenv or unsetenv runs, since either may
        // invalidate the pointer getenv returned.
        const char* old = std::getenv(name);
        // Kept apart from the text so that a variable set to an empty string is restored as empty,
        // not unset.
        m_had = old != nullptr;
        if (m_had)
            m_old = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_had)
            setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::string m_old;
    bool m_had = false;
};

} // namespace

TEST(FileKinds, TheFirstRecordsTagNamesTheKind)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        EDominosetType kind;
    };
    // Cut to 7 bytes below: the size fills bytes 0 to 3 and the tag bytes 4 to 7, so the tag
    // misses its last byte.
    const Bytes level = Record(0x80000100u, "Level", 7);
    // Read as a record, the 3DS bytes hold 0, 0, 2, 0 where the tag belongs, which is 0x00020000
    // and matches none of the known kinds.
    const Case cases[] = {
        {"level", Record(0x80000100u, "Level", 7, Record(0x80000107u, "", 0)), TX_DOMINOSET_LEVEL},
        {"machine templates", Record(0x80000500u, "", 7), TX_DOMINOSET_MACHINE_TEMPLATE},
        {"toy-box item", Record(0x80000320u, "Toy", 7), TX_DOMINOSET_TOY_BOX_ITEM},
        {"other record", Record(0x80000101u, "", 7), TX_DOMINOSET_UNKNOWN},
        {"3DS file", {0x4D, 0x4D, 0x20, 0, 0, 0, 2, 0, 10, 0, 0, 0, 3, 0, 0, 0}, TX_DOMINOSET_UNKNOWN},
        {"empty", {}, TX_DOMINOSET_UNKNOWN},
        {"cut header", Bytes(level.begin(), level.begin() + 7), TX_DOMINOSET_UNKNOWN},
    };
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CTxMemoryStream stream(c.bytes.data(), ZELDWORD(c.bytes.size()), 0);
        // The preview has to come before the read below, which moves the stream past the header.
        EXPECT_EQ(TumbleMgr_GetStreamChunkType(&stream), c.kind);
        // The preview consumed nothing.
        EXPECT_EQ(stream.GetTotalBytesProcessed(), 0u);
        EXPECT_EQ(ReadStreamChunkType(&stream), c.kind);
        if (c.kind != TX_DOMINOSET_UNKNOWN)
        {
            // Only the header is consumed, 10 bytes plus the name: 15 for "Level", 13 for "Toy",
            // 10 for the nameless templates. The child record inside the level case stays unread.
            EXPECT_EQ(stream.GetTotalBytesProcessed(), ZELDWORD(10 + std::strlen(stream.GetInputChunkName())));
        }

        const std::string path = folder.path + "/file.bin";
        {
            // The inner scope closes and so flushes the file before it is opened by path; trunc
            // drops the bytes of the case before.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        }
        EXPECT_EQ(TumbleMgr_GetFileType(path.c_str()), c.kind);
    }
    EXPECT_EQ(TumbleMgr_GetStreamChunkType(nullptr), TX_DOMINOSET_UNKNOWN);
    EXPECT_EQ(ReadStreamChunkType(nullptr), TX_DOMINOSET_UNKNOWN);
    EXPECT_EQ(TumbleMgr_GetFileType(nullptr), TX_DOMINOSET_UNKNOWN);
    EXPECT_EQ(TumbleMgr_GetFileType((folder.path + "/missing.tds").c_str()), TX_DOMINOSET_UNKNOWN);
    // A directory is a path that exists but holds no record, so it gets the same answer as a
    // missing file.
    EXPECT_EQ(TumbleMgr_GetFileType(folder.path.c_str()), TX_DOMINOSET_UNKNOWN);
}

// A first record cut short still names its kind by its tag, whether the cut falls in its
// children or its header, through the preview, the read (which consumes nothing then) and the
// file; a header too small or too short to hold the tag names none.
TEST(FileKinds, ACutFirstRecordNamesItsKindByItsTag)
{
    // The header takes 15 bytes and the nameless child 10, so dropping the last of the 25 bytes
    // cuts inside the child.
    const Bytes level = Record(0x80000100u, "Level", 7, Record(0x80000107u, "", 0));
    const Bytes item = Record(0x80000320u, "Toy", 7, Record(0x80000107u, "", 0));
    Bytes tooSmall = level;
    // The low byte of the size becomes 9, one less than the 10 bytes of a record without name or
    // data; the tag itself stays intact.
    tooSmall[0] = 9;
    const struct
    {
        const char* what;
        Bytes bytes;
        EDominosetType kind;
    } cases[] = {
        {"level cut by one byte", Bytes(level.begin(), level.end() - 1), TX_DOMINOSET_LEVEL},
        {"level cut in its name", Bytes(level.begin(), level.begin() + 10), TX_DOMINOSET_LEVEL},
        {"level cut after its tag", Bytes(level.begin(), level.begin() + 8), TX_DOMINOSET_LEVEL},
        {"toy-box item cut in its child", Bytes(item.begin(), item.end() - 3), TX_DOMINOSET_TOY_BOX_ITEM},
        {"level cut inside its tag", Bytes(level.begin(), level.begin() + 7), TX_DOMINOSET_UNKNOWN},
        {"a size too small for any record", tooSmall, TX_DOMINOSET_UNKNOWN},
    };
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CTxMemoryStream stream(c.bytes.data(), ZELDWORD(c.bytes.size()), 0);
        EXPECT_EQ(TumbleMgr_GetStreamChunkType(&stream), c.kind);
        EXPECT_EQ(ReadStreamChunkType(&stream), c.kind);
        // One check after both calls covers the preview and the read, as either of them moving the
        // stream would show here.
        EXPECT_EQ(stream.GetTotalBytesProcessed(), 0u);
        const std::string path = folder.path + "/cut.set";
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        }
        EXPECT_EQ(TumbleMgr_GetFileType(path.c_str()), c.kind);
    }
}

TEST(FileKinds, PreviewLeavesAStreamMidwayWhereItWas)
{
    const Bytes bytes = Join({Record(0x80000107u, "First", 0), Record(0x80000500u, "Second", 7)});
    CTxMemoryStream stream(bytes.data(), ZELDWORD(bytes.size()), 0);
    // Reading the first header moves 15 bytes on, to the start of the second record, because the
    // first one has no data.
    ASSERT_NE(stream.ReadChunkHeader(), 0u);
    const ZELDWORD after = stream.GetTotalBytesProcessed();
    // The first record's tag names no kind, so this answer can only come from looking at the
    // current position, not at the start.
    EXPECT_EQ(TumbleMgr_GetStreamChunkType(&stream), TX_DOMINOSET_MACHINE_TEMPLATE);
    EXPECT_EQ(stream.GetTotalBytesProcessed(), after);
}

TEST(UserFolders, FoldersAreMadeLevelByLevelUnderTheDocumentsFolder)
{
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    // Not created here, so the getter has to make this level as well as the two below it.
    const std::string documents = folder.path + "/docs";
    // Declared after the folder, so the variable is restored before the folder is removed.
    ScopedEnv env("XDG_DOCUMENTS_DIR", documents.c_str());

    const std::string user = documents + "/Ostrane/Tumblix Demo/";
    EXPECT_EQ(std::string(GetUserDocumentsFolderPath()), user);
    EXPECT_TRUE(IsFolder(user));
    EXPECT_EQ(std::string(GetSaveGameFolderPath()), user + "SaveGame/");
    EXPECT_TRUE(IsFolder(user + "SaveGame"));
    EXPECT_EQ(std::string(GetUserTempFolderPath()), user + "Temp/");
    EXPECT_EQ(std::string(GetUserFolderPath()), user + "User/");
    EXPECT_TRUE(IsFolder(user + "Temp") && IsFolder(user + "User"));

    // An existing folder is reused as it is; a removed subfolder is made again on request.
    {
        std::ofstream keep(user + "SaveGame/keep.txt");
        keep << "kept";
    }
    EXPECT_EQ(std::string(GetSaveGameFolderPath()), user + "SaveGame/");
    EXPECT_TRUE(std::ifstream(user + "SaveGame/keep.txt").good());
    // rmdir succeeds only on an empty directory, so the result also shows that nothing was put
    // into Temp.
    ASSERT_EQ(rmdir((user + "Temp").c_str()), 0);
    EXPECT_EQ(std::string(GetUserTempFolderPath()), user + "Temp/");
    EXPECT_TRUE(IsFolder(user + "Temp"));
}

TEST(UserFolders, WithoutADocumentsFolderTheInstallFolderServes)
{
    // The install folder: the running program's (no "InstallPath" value is stored for this key).
    zelSetDefaultSysPath("OstraneCoreFolderTest", "test.ini");
    // Both variables have to be unset, since HOME alone would still lead to a Documents folder.
    ScopedEnv documents("XDG_DOCUMENTS_DIR", nullptr);
    ScopedEnv home("HOME", nullptr);
    const std::string install = std::string(GetInstallPath());
    ASSERT_FALSE(install.empty());
    // The paths expected below are joined without a separator and rely on this slash; back() needs
    // the non-empty check before it.
    ASSERT_EQ(install.back(), '/');
    EXPECT_EQ(std::string(GetUserDocumentsFolderPath()), install);
    EXPECT_EQ(std::string(GetDataPath()), install + "Data/");
    // The save-game folder becomes "SaveGame/" under the install folder (made if it can be).
    EXPECT_EQ(std::string(GetSaveGameFolderPath()), install + "SaveGame/");
    // The result is ignored because the folder may not have been made, and one that holds files is
    // left in place.
    rmdir((install + "SaveGame").c_str());
}

TEST(UserFolders, TheHomeDocumentsFolderIsUsedAndMadeWhenNoneIsNamed)
{
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    // Unset, because a documents folder named here would be used instead of the one under HOME.
    ScopedEnv documents("XDG_DOCUMENTS_DIR", nullptr);
    ScopedEnv home("HOME", folder.path.c_str());
    EXPECT_EQ(std::string(GetUserDocumentsFolderPath()), folder.path + "/Documents/Ostrane/Tumblix Demo/");
    EXPECT_TRUE(IsFolder(folder.path + "/Documents/Ostrane/Tumblix Demo"));
}
