// The editor's settings over the base library's INI files: which file and section each function
// reaches, the defaults, numbers, and the test-play arguments.
#include "editor_test_fixture.h"

using namespace editor;
using editortest::EditorTest;
using editortest::ReadText;
namespace fs = std::filesystem;

namespace
{
// Checks the settings functions against real INI files and, through ReadText, against the raw text
// they leave there. Values go in through the Write functions and come back through the matching
// readers, so a wrong file, section or number format shows up on one side or the other. The later
// tests cover what is built on those readers: colours, the use count, the test-play arguments and
// the install folder. EditorTest supplies the files and folders the tests work in.
class Settings : public EditorTest
{};

// A section of an INI text: the lines after "[name]" up to the next section.
std::string Section(const std::string& text, const std::string& name)
{
    // The brackets belong to the search text, so asking for "Editor" does not stop at "[Editor
    // Video]".
    const std::string head = "[" + name + "]";
    const std::size_t start = text.find(head);
    if (start == std::string::npos)
        return std::string();
    // The search for the next section starts behind this header. With no further section the
    // result runs to the end of the text.
    const std::size_t end = text.find("\n[", start + head.size());
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}
} // namespace

// Each of the twenty functions writes to its own file and section and reads back from there only.
TEST_F(Settings, EachFunctionReachesItsFileAndSection)
{
    // One row holds the four functions of a family together with the file and section they are
    // expected to use.
    struct Family
    {
        void (*writeText)(const char*, const char*);
        void (*writeNumber)(const char*, std::uint32_t);
        CZelString (*readText)(const char*, const char*);
        std::uint32_t (*readNumber)(const char*, std::uint32_t);
        bool system;
        const char* section;
    };
    const Family families[] = {
        {WriteEditorSysString, WriteEditorSysDWord, ReadEditorSysString, ReadEditorSysDWord, true, "Editor"},
        {WriteEditorString, WriteEditorDWord, ReadEditorString, ReadEditorDWord, false, "Editor"},
        {WriteEditorVideoString, WriteEditorVideoDWord, ReadEditorVideoString, ReadEditorVideoDWord, false,
         "Editor Video"},
        {WriteEditorInputsString, WriteEditorInputsDWord, ReadEditorInputsString, ReadEditorInputsDWord, false,
         "Editor Inputs"},
        {WriteEditorTestString, WriteEditorTestDWord, ReadEditorTestString, ReadEditorTestDWord, false,
         "Editor Test Settings"},
    };
    for (std::size_t i = 0; i < std::size(families); ++i)
    {
        const Family& f = families[i];
        // The row number makes the keys unique, so a key found through another family's reader
        // could not have been written by that family.
        const std::string textKey = "Text" + std::to_string(i);
        const std::string numberKey = "Number" + std::to_string(i);
        f.writeText(textKey.c_str(), "value");
        // 4000000000 is above the signed 32-bit maximum of 2147483647, so a signed conversion on
        // the way out or back would show.
        f.writeNumber(numberKey.c_str(), 4000000000u);
        const std::string file = ReadText(f.system ? SystemFile() : UserFile());
        const std::string section = Section(file, f.section);
        EXPECT_NE(std::string::npos, section.find(textKey + "=value")) << f.section;
        EXPECT_NE(std::string::npos, section.find(numberKey + "=4000000000")) << f.section;
        EXPECT_STREQ("value", f.readText(textKey.c_str(), "none").GetString());
        // The fallback 1 differs from the stored number, so a failed lookup cannot pass for a good
        // one. The loop below uses 7 the other way round: getting it back shows that the key was
        // not found.
        EXPECT_EQ(4000000000u, f.readNumber(numberKey.c_str(), 1));
        // No other family sees the keys.
        for (std::size_t j = 0; j < std::size(families); ++j)
            if (j != i)
                EXPECT_EQ(7u, families[j].readNumber(numberKey.c_str(), 7)) << f.section << " seen by " << j;
    }
}

TEST_F(Settings, MissingFilesGiveTheTableDefaults)
{
    // Without this the loop could read stored values instead of defaults.
    ASSERT_FALSE(fs::exists(UserFile()));
    std::size_t count = 0;
    const SettingDefault* table = GetSettingDefaults(&count);
    for (std::size_t i = 0; i < count; ++i)
    {
        const SettingDefault& entry = table[i];
        // Text entries carry no number to compare.
        if (!entry.number)
            continue;
        // System entries go through the system reader, which takes no section; the others pass the
        // section from their own table row.
        const std::uint32_t value = entry.system
                                        ? ReadEditorSysDWord(entry.key, entry.numberDefault)
                                        : zelReadUserConfigDWord(entry.section, entry.key, entry.numberDefault);
        EXPECT_EQ(entry.numberDefault, value) << entry.key;
    }
    EXPECT_FALSE(fs::exists(UserFile())) << "reading writes nothing";
    // The keys that differ by reader, and the ones both sections keep.
    EXPECT_EQ(kShowAlignmentViewDefault, FindSettingDefault("Editor", "ShowAlignmentWhenTranslating")->numberDefault);
    // The same setting has two defaults, 1 for the view and 0 for the page, so the two constants
    // cannot be merged.
    EXPECT_EQ(1u, kShowAlignmentViewDefault);
    EXPECT_EQ(0u, kShowAlignmentPageDefault);
    EXPECT_NE(nullptr, FindSettingDefault("Editor", "VisibleViewports"));
    EXPECT_NE(nullptr, FindSettingDefault("Editor Inputs", "VisibleViewports"));
    EXPECT_STREQ("0.0,0.85,0.11,0.99", FindSettingDefault("Editor", "ViewportTrackballPos%d")->textDefault);
    EXPECT_EQ(0x0000C0u, GetImmobileVolumeColor());
    EXPECT_EQ(0xC030FFu, GetImmobileSolidColor());
    EXPECT_EQ(0x00C0C0u, GetInteractiveVolumeColor());
    EXPECT_EQ(0u, ReadEditorDWord("MaximizeOnStartup", 0));
}

TEST_F(Settings, NumbersAreUnsignedDecimalAndTextThatIsNoNumberReadsZero)
{
    struct Case
    {
        const char* stored;
        std::uint32_t read;
    };
    // Reading stops at the first character that is not a decimal digit: "12abc" gives 12, and
    // "0x10" gives 0 because it stops at the x. "-1" wraps round to 4294967295.
    const Case cases[] = {{"17", 17}, {"abc", 0}, {"", 0}, {"-1", 4294967295u}, {"12abc", 12}, {"0x10", 0}};
    for (const Case& c : cases)
    {
        WriteEditorInputsString("GroupSelectHoldDown", c.stored);
        // The fallback 16 is not used for "abc" or the empty text. A key that is present but holds
        // no number reads as 0, and the fallback is left for a missing key.
        EXPECT_EQ(c.read, ReadEditorInputsDWord("GroupSelectHoldDown", 16)) << "'" << c.stored << "'";
    }
}

TEST_F(Settings, ColoursUseCountAndPaneKeys)
{
    SetImmobileSolidColor(0x123456);
    EXPECT_EQ(0x123456u, GetImmobileSolidColor());
    // Colours are stored in decimal: 0x123456 is 1193046.
    EXPECT_NE(std::string::npos, ReadText(UserFile()).find("ImmobileSolidClr=1193046"));

    // No count has been stored yet, which is what marks a first use.
    EXPECT_EQ(1, IsFirstEditorUse());
    IncrementEditorUseCount(); // read with default 1, so the first count written is 2
    EXPECT_EQ(2u, ReadEditorDWord("EditorUseCount", 0));
    EXPECT_EQ(0, IsFirstEditorUse());

    // A pane's key is a key of its own.
    WriteEditorString("ViewportTrackballPos2", "0.1,0.2,0.3,0.4");
    EXPECT_STREQ("0.1,0.2,0.3,0.4", ReadEditorString("ViewportTrackballPos2", "").GetString());
    // Pane 2's value does not leak to pane 1, which still gets the caller's fallback.
    EXPECT_STREQ("none", ReadEditorString("ViewportTrackballPos1", "none").GetString());
}

TEST_F(Settings, TestPlayArguments)
{
    struct Case
    {
        std::uint32_t playMusic, skipFlyBy, allowCam;
        const char* arguments;
    };
    // An argument appears when its setting departs from what the game does unasked: music off,
    // fly-by skipped, camera animation off. That is why 1, 0, 1 gives an empty text. Any nonzero
    // skip value counts as on, so 5 still gives skipintro=1.
    const Case cases[] = {
        {0, 1, 1, " playmusic=0 skipintro=1"},
        {1, 0, 1, ""},
        {0, 0, 0, " playmusic=0 allowposttopplecamanimation=0"},
        {1, 5, 0, " skipintro=1 allowposttopplecamanimation=0"},
    };
    // Nothing is stored yet, so this shows the fallbacks: music off, fly-by kept, camera animation
    // allowed. The loop below must come later, as it stores all three keys.
    EXPECT_EQ(" playmusic=0", GetTestPlayArguments()) << "defaults";
    for (const Case& c : cases)
    {
        WriteEditorTestDWord("PlayMusic", c.playMusic);
        WriteEditorTestDWord("SkipFlyBy", c.skipFlyBy);
        WriteEditorTestDWord("AllowPostToppleCamAnimation", c.allowCam);
        EXPECT_EQ(c.arguments, GetTestPlayArguments());
    }
}

TEST_F(Settings, InstallPathAndDriverNames)
{
    EXPECT_STREQ(m_install.c_str(), GetInstallPath().GetString());
    EXPECT_TRUE(IsInstallFolderPresent());
    // This folder is not created, so the path is set but the check fails.
    SetInstallPath((m_root / "gone").string());
    EXPECT_FALSE(IsInstallFolderPresent());
    // An empty path counts as not installed; it is not taken as the current folder.
    SetInstallPath("");
    EXPECT_TRUE(GetInstallPath().IsEmpty());
    EXPECT_FALSE(IsInstallFolderPresent());
    EXPECT_STREQ("zelscript", GetScriptingModuleName());
    EXPECT_STREQ("zelogl", GetVideoModuleName());
    EXPECT_STREQ("zeloal", GetAudioModuleName());
    EXPECT_STREQ("zelnewton", GetPhysicsModuleName());
    EXPECT_EQ(u"txeditor", GetReportAppId());
    EXPECT_EQ(u"reports.tumblix.example/bugrep.php", GetBugReportServer());
    EXPECT_EQ(80, GetBugReportPort());
    EXPECT_TRUE(GetBugReportUser().empty());
    EXPECT_TRUE(GetBugReportPassword().empty());
}
