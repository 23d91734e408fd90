// Configuration: the system and user folders, their INI files and the registry store, each
// test in a private home and registry file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "test_support.h"
#include "zelConfig.h"
#include "zelInit.h"
#include "zelModule.h"
#include "zelRegistry.h"

namespace fs = std::filesystem;

namespace
{

// Puts each test's home, configuration folder and registry file under one temporary folder and
// runs the library between zelInit and zelDestroy. SetUp only names these paths and passes them on
// through environment variables. The tests then set values through the library and often read the
// files back directly, so both the returned values and the stored text are checked. The variables
// stay set after a test; the next SetUp replaces them.
class Config : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_configHome = m_root / "config"; // not created: the library makes it
        m_registry = m_root / "registry" / "registry.ini";
        // The final 1 makes setenv replace an existing value, so the user's own settings or those
        // of an earlier test are not picked up. All three are set before zelInit, so they hold
        // from the library's first step.
        setenv("HOME", (m_root / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", m_configHome.c_str(), 1);
        setenv("OSTRANE_REGISTRY", m_registry.c_str(), 1);
        zelInit();
    }

    void TearDown() override { zelDestroy(); }

    // Installs the program's "InstallPath" value in the registry store.
    void SetInstallPath(const std::string& key, const std::string& folder)
    {
        zelWriteRegString(ZEL_HKEY_LOCAL_MACHINE, key.c_str(), "InstallPath", folder.c_str());
    }

    // Outlives TearDown, so the library has let go of its files before they are removed.
    const ScopedTempFolder m_temp{"ostrane-config"};
    // Members are initialised in the order of declaration, so this must stay below m_temp, whose
    // path it copies.
    const fs::path m_root = m_temp.Path();
    fs::path m_configHome;
    fs::path m_registry;
};

} // namespace

TEST_F(Config, UserFolderIsCreatedUnderTheConfigHome)
{
    EXPECT_STREQ(zelGetUserPath().GetString(), "");
    zelSetDefaultUserPath("Tumblix Demo", "tumblix.ini");
    // The library's path ends in a slash, which lets the other tests append a file name directly.
    const std::string expected = (m_configHome / "Ostrane" / "Tumblix Demo").string() + "/";
    EXPECT_EQ(std::string(zelGetUserPath().GetString()), expected);
    EXPECT_TRUE(fs::is_directory(expected));
}

TEST_F(Config, UserNumbersAndTextsRoundTrip)
{
    zelSetDefaultUserPath("Game", "game.ini");
    EXPECT_EQ(zelReadUserConfigDWord("Game", "Missing", 17u), 17u);
    EXPECT_STREQ(zelReadUserConfigString("Game", "Missing", "fallback").GetString(), "fallback");

    zelWriteUserConfigDWord("Game", "AllBits", 0xFFFFFFFFu);
    // Read as an unsigned 32-bit number, -1 wraps to 4294967295, the same value that AllBits
    // gives.
    zelWriteUserConfigString("Game", "Minus", "-1");
    zelWriteUserConfigString("Game", "Player", "Ann Lee");
    EXPECT_EQ(zelReadUserConfigDWord("Game", "AllBits", 0), 4294967295u);
    EXPECT_EQ(zelReadUserConfigDWord("Game", "Minus", 0), 4294967295u);
    EXPECT_EQ(zelReadUserConfigDWord("game", "MINUS", 0), 4294967295u); // names ignore case
    EXPECT_STREQ(zelReadUserConfigString("Game", "Player", "").GetString(), "Ann Lee");

    // Numbers are plain decimal text; reading never writes a default back.
    const std::string text = ReadFile(std::string(zelGetUserPath().GetString()) + "game.ini");
    EXPECT_NE(text.find("AllBits=4294967295"), std::string::npos);
    EXPECT_EQ(text.find("Missing"), std::string::npos);
}

TEST_F(Config, WritingAValueKeepsEveryOtherLine)
{
    zelSetDefaultUserPath("Game", "game.ini");
    // The user path is empty until zelSetDefaultUserPath has run, so the file name can only be
    // built after it.
    const fs::path file = std::string(zelGetUserPath().GetString()) + "game.ini";
    // Each line tries one parsing rule: blanks around the equals sign and at the end, quotes that
    // are removed on reading, and a second equals sign that belongs to the value. The CR LF ends
    // show whether a rewrite keeps them.
    WriteFile(file,
              "; settings\r\n"
              "[Video]\r\n"
              "Width = 1024 \r\n"
              "Title=\"Quoted Name\"\r\n"
              "Formula=a=b\r\n"
              "\r\n"
              "[Audio]\r\n"
              "Volume=3\r\n",
              ParentFolders::Create);
    EXPECT_EQ(zelReadUserConfigDWord("video", "WIDTH", 0), 1024u);
    EXPECT_STREQ(zelReadUserConfigString("Video", "Title", "").GetString(), "Quoted Name");
    EXPECT_STREQ(zelReadUserConfigString("Video", "Formula", "").GetString(), "a=b");

    // The whole line is rebuilt, so "Width = 1024 " becomes "Width=800" without its blanks, while
    // the other lines stay as they are.
    zelWriteUserConfigDWord("VIDEO", "width", 800);       // existing key, stored spelling kept
    // The new line goes after Formula but before the blank line that separates the next section.
    zelWriteUserConfigString("Video", "Depth", "32");     // new key at the section's end
    zelWriteUserConfigString("Network", "Host", "local"); // new section at the end
    EXPECT_EQ(ReadFile(file), "; settings\r\n"
                              "[Video]\r\n"
                              "Width=800\r\n"
                              "Title=\"Quoted Name\"\r\n"
                              "Formula=a=b\r\n"
                              "Depth=32\r\n"
                              "\r\n"
                              "[Audio]\r\n"
                              "Volume=3\r\n"
                              "\r\n"
                              "[Network]\r\n"
                              "Host=local\r\n");

    // A value that would break the file into other lines is not written.
    zelWriteUserConfigString("Audio", "Volume", "5\n[Evil]");
    // Had the text been cut at the line break instead of refused, this would read 5.
    EXPECT_EQ(zelReadUserConfigDWord("Audio", "Volume", 0), 3u);
}

TEST_F(Config, RegistryNumbersRoundTripAndMissingValuesAreStored)
{
    zelWriteRegDWord(ZEL_HKEY_CURRENT_USER, "Tumblix", "AllBits", 0xFFFFFFFFu);
    EXPECT_EQ(zelReadRegDWord(ZEL_HKEY_CURRENT_USER, "Tumblix", "AllBits", 0), 4294967295u);
    // The same name under the other hive is another value.
    EXPECT_EQ(zelReadRegDWord(ZEL_HKEY_LOCAL_MACHINE, "Tumblix", "AllBits", 5), 5u);

    EXPECT_EQ(zelReadRegDWord(ZEL_HKEY_CURRENT_USER, "Tumblix", "Missing", 12), 12u);
    // The trailing backslash and the lower-case name still lead to the same value. The previous
    // read stored its default 12, so the 99 given here is ignored.
    EXPECT_EQ(zelReadRegDWord(ZEL_HKEY_CURRENT_USER, "Tumblix\\", "missing", 99), 12u); // stored
    EXPECT_STREQ(zelReadRegString(ZEL_HKEY_CURRENT_USER, "Tumblix", "Name", "first").GetString(), "first");
    EXPECT_STREQ(zelReadRegString(ZEL_HKEY_CURRENT_USER, "Tumblix", "Name", "second").GetString(), "first");

    // In the file, a section is the short hive name, a fixed prefix and the key. Each value
    // carries its type: a number has eight hexadecimal digits after "dword:", a text follows
    // "sz:".
    const std::string store = ReadFile(m_registry);
    EXPECT_NE(store.find("[HKCU\\SOFTWARE\\Ostrane\\Tumblix]"), std::string::npos);
    EXPECT_NE(store.find("AllBits=dword:ffffffff"), std::string::npos);
    EXPECT_NE(store.find("Name=sz:first"), std::string::npos);
    EXPECT_STREQ(zelGetRegistryFile().GetString(), m_registry.c_str());
}

TEST_F(Config, RegistryValuesOfAnotherTypeOrSizeAreLeftAlone)
{
    const std::string longText(1024, 'x');
    // A number must have exactly eight digits: Short has two and Long has ten, so both are
    // refused. Untyped has no type mark, and the text of 1024 characters is too long to be read.
    const std::string store = "[HKLM\\SOFTWARE\\Ostrane\\Tumblix]\n"
                              "Text=sz:abc\n"
                              "Short=dword:12\n"
                              "Long=dword:0000000012\n"
                              "Number=dword:00000001\n"
                              "Untyped=7\n"
                              "TooLong=sz:" +
                              longText + "\n";
    // SetUp does not create the registry's folder, so the parent has to be made here.
    WriteFile(m_registry, store, ParentFolders::Create);

    const struct
    {
        const char* name;
    } dwordCases[] = {{"Text"}, {"Short"}, {"Long"}, {"Untyped"}, {"TooLong"}};
    for (const auto& c : dwordCases)
        EXPECT_EQ(zelReadRegDWord(ZEL_HKEY_LOCAL_MACHINE, "Tumblix", c.name, 77), 77u) << c.name;
    EXPECT_STREQ(zelReadRegString(ZEL_HKEY_LOCAL_MACHINE, "Tumblix", "Number", "d").GetString(), "d");
    EXPECT_STREQ(zelReadRegString(ZEL_HKEY_LOCAL_MACHINE, "Tumblix", "TooLong", "d").GetString(), "d");
    EXPECT_STREQ(zelReadRegString(ZEL_HKEY_LOCAL_MACHINE, "Tumblix", "Untyped", "d").GetString(), "d");
    // A missing value would have had its default stored. Comparing the whole file shows that a
    // value of the wrong kind is not treated as missing.
    EXPECT_EQ(ReadFile(m_registry), store); // nothing was overwritten

    // Well-formed entries in the same store still read, so the defaults above come from the
    // entries themselves and not from a store that failed to load.
    EXPECT_EQ(zelReadRegDWord(ZEL_HKEY_LOCAL_MACHINE, "Tumblix", "Number", 0), 1u);
    EXPECT_STREQ(zelReadRegString(ZEL_HKEY_LOCAL_MACHINE, "Tumblix", "Text", "").GetString(), "abc");
}

TEST_F(Config, RegistryTextsKeepTheirBlanksAndRefuseLineBreaks)
{
    zelWriteRegString(ZEL_HKEY_LOCAL_MACHINE, "Tumblix", "Padded", "  two sides  ");
    EXPECT_STREQ(zelReadRegString(ZEL_HKEY_LOCAL_MACHINE, "Tumblix", "Padded", "").GetString(), "  two sides  ");
    zelWriteRegString(ZEL_HKEY_LOCAL_MACHINE, "Tumblix", "Padded", "line\nbreak");
    EXPECT_STREQ(zelReadRegString(ZEL_HKEY_LOCAL_MACHINE, "Tumblix", "Padded", "").GetString(), "  two sides  ");
}

TEST_F(Config, InstallPathGivesTheSystemFolderWithATrailingSlash)
{
    const fs::path install = m_root / "install";
    fs::create_directories(install);
    // The value must be stored before zelSetDefaultSysPath, which looks it up.
    SetInstallPath("Tumblix", install.string());
    zelSetDefaultSysPath("Tumblix", "tumblix.ini");
    EXPECT_EQ(std::string(zelGetSysPath().GetString()), install.string() + "/");

    // A folder stored with its slash must not get a second one.
    SetInstallPath("Tumblix", install.string() + "/");
    zelSetDefaultSysPath("Tumblix", "tumblix.ini");
    EXPECT_EQ(std::string(zelGetSysPath().GetString()), install.string() + "/");

    zelWriteSysConfigDWord("Editor", "MaxUndoRedoStackSize", 80);
    EXPECT_EQ(zelReadSysConfigDWord("Editor", "MaxUndoRedoStackSize", 50), 80u);
    EXPECT_NE(ReadFile(install / "tumblix.ini").find("MaxUndoRedoStackSize=80"), std::string::npos);

    // A file of the name in another case is the same file.
    fs::rename(install / "tumblix.ini", install / "Tumblix.INI");
    EXPECT_EQ(zelReadSysConfigDWord("Editor", "MaxUndoRedoStackSize", 50), 80u);
}

TEST_F(Config, EmptyInstallPathUsesTheProgramFolderAndIsStored)
{
    // The registry is still empty here, so the lookup finds no InstallPath and falls back to the
    // program's folder.
    zelSetDefaultSysPath("Tumblix Demo", "editor.ini");
    EXPECT_STREQ(zelGetSysPath().GetString(), zelGetProgramFolder());
    EXPECT_NE(ReadFile(m_registry).find("InstallPath=sz:"), std::string::npos);
}

TEST_F(Config, WithoutASystemFolderReadsGiveDefaultsAndWritesDoNothing)
{
    // This test needs the system path unset; with a path in place the checks below would mean
    // something else.
    ASSERT_STREQ(zelGetSysPath().GetString(), "");
    zelWriteSysConfigString("Editor", "Key", "value");
    zelWriteSysConfigDWord("Editor", "Number", 3);
    EXPECT_STREQ(zelReadSysConfigString("Editor", "Key", "default").GetString(), "default");
    EXPECT_EQ(zelReadSysConfigDWord("Editor", "Number", 9), 9u);
    // SetUp creates nothing below m_root, so an empty folder proves that neither zelInit nor the
    // calls above left a file.
    EXPECT_TRUE(fs::is_empty(m_root)); // not even the registry store was touched
}

TEST_F(Config, SystemWritesGoToTheUserFolderWhenTheInstallationIsNotWritable)
{
    // An installation folder that cannot be written to (here: one that is not there).
    const fs::path install = m_root / "missing-install";
    SetInstallPath("Tumblix", install.string());
    zelSetDefaultSysPath("Tumblix", "tumblix.ini");
    zelSetDefaultUserPath("Tumblix", "tumblix.ini");
    // The user file gets 4 under the same section and key first, so a system write landing in it
    // would show up as 9.
    zelWriteUserConfigDWord("Game", "Level", 4);

    zelWriteSysConfigDWord("Game", "Level", 9);
    EXPECT_EQ(zelReadSysConfigDWord("Game", "Level", 0), 9u);
    EXPECT_EQ(zelReadUserConfigDWord("Game", "Level", 0), 4u); // the user file is another file
    // The replacement goes into a "system" subfolder, which keeps two files of the same name
    // apart.
    EXPECT_TRUE(fs::exists(std::string(zelGetUserPath().GetString()) + "system/tumblix.ini"));
}

TEST_F(Config, DestroyEmptiesThePaths)
{
    SetInstallPath("Tumblix", m_root.string());
    zelSetDefaultSysPath("Tumblix", "tumblix.ini");
    zelSetDefaultUserPath("Tumblix", "tumblix.ini");
    zelDestroy();
    EXPECT_STREQ(zelGetSysPath().GetString(), "");
    EXPECT_STREQ(zelGetUserPath().GetString(), "");
    // TearDown calls zelDestroy again, so the library is started once more to keep the calls in
    // pairs.
    zelInit();
}
