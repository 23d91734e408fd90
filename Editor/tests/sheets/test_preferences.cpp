// The preferences pages against a private "editor.ini": each page reads its keys with their
// defaults and writes only its own; the number fields refuse what is no unsigned number; the
// anti-aliasing level maps to and from its list; the video switches reach the engine only.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "EditorSettings.h"
#include "EditorShared.h"
#include "Preferences.h"
#include "editor_test_fixture.h"

using namespace editor;

namespace
{
// Records what is set and leaves the two getters alone, so a test sees exactly which switches were
// sent and with what values.
class FakeVideo : public IVideoSwitches
{
public:
    bool GetShadersEnabled() override { return shaders; }
    bool GetUpdateMirrorsEnabled() override { return mirrors; }
    void SetSwitch(const char* property, long value) override { set[property] = value; }

    bool shaders = true;
    bool mirrors = false;
    std::map<std::string, long> set;
};

class PreferencesTest : public editortest::EditorTest
{
protected:
    // Reads the raw file. The read functions fall back to a default, so they cannot show whether a
    // key was written at all.
    std::string UserIni() const { return editortest::ReadText(UserFile()); }
    std::size_t MessageCount() const { return m_ui->GetCalls().size(); }

    // The General page's controls as the model wrote them, with some texts replaced.
    std::function<std::string(std::uint32_t)> Controls(const CGeneralPrefsModel& page,
                                                       std::map<std::uint32_t, std::string> typed = {})
    {
        // The page is captured by reference and must outlive the returned function; the replaced
        // texts are copied, so a temporary map is fine. A control that is not replaced gives the
        // page's current value as decimal text.
        return [&page, typed](std::uint32_t id) {
            const auto found = typed.find(id);
            return found != typed.end() ? found->second : std::to_string(page.Get(id));
        };
    }
};
} // namespace

// Nothing is edited and the file has no keys yet, so this also shows that the defaults are written
// out in full.
TEST_F(PreferencesTest, TheGeneralPageWritesItsTenKeysAndNoOther)
{
    CGeneralPrefsModel page;
    page.Refresh();
    EXPECT_EQ(5u, page.Get(kIdSkipInterval));
    EXPECT_EQ(200u, page.Get(kIdHideDistance));
    EXPECT_EQ(0u, page.Get(1140)) << "the page's own default for the alignment guides";
    ASSERT_TRUE(page.TransferFromControls(Controls(page)));
    page.Write();

    const std::string ini = UserIni();
    for (const GeneralSetting& setting : kGeneralSettings)
        EXPECT_NE(std::string::npos, ini.find(std::string(setting.key) + "=")) << setting.key;
    // These keys belong to the other pages. Writing them here could overwrite what those pages
    // store.
    for (const char* other : {"GroupSelectHoldDown", "InvertMouseY", "ImmobileVolumeClr", "InteractiveVolumeClr",
                              "DesiredAntiAliasingLevel"})
        EXPECT_EQ(std::string::npos, ini.find(other)) << other;
    // The fallback of 0 differs from the page's defaults, so 5 and 200 can only come from the
    // file.
    EXPECT_EQ(5u, ReadEditorDWord("SkipDominoNumberInterval", 0));
    EXPECT_EQ(200u, ReadEditorDWord("HideDistance", 0));
}

// The main switch overrides the rest: with it off, both fields are disabled even if their own
// boxes are checked. With it on, both boxes are available and each field follows its own box.
TEST_F(PreferencesTest, DisplayNumbersGovernsTheSkipAndDistanceControls)
{
    const struct
    {
        bool display, skip, hide;
        GeneralEnables enables;
    } cases[] = {
        {false, true, true, {false, false, false, false, false}},
        {true, false, false, {true, true, true, false, false}},
        {true, true, false, {true, true, true, true, false}},
        {true, false, true, {true, true, true, false, true}},
    };
    for (const auto& c : cases)
    {
        const GeneralEnables e = ComputeGeneralEnables(c.display, c.skip, c.hide);
        // The five flags are packed into vectors so that one comparison covers them and a failure
        // prints them together.
        EXPECT_EQ((std::vector<bool>{c.enables.skipCheck, c.enables.hideCheck, c.enables.cmAwayLabel,
                                     c.enables.skipField, c.enables.distanceField}),
                  (std::vector<bool>{e.skipCheck, e.hideCheck, e.cmAwayLabel, e.skipField, e.distanceField}))
            << c.display << c.skip << c.hide;
    }

    // Unchecking keeps the disabled fields' values, and OK stores them as they are (unchecked).
    WriteEditorDWord("DisplayNumbers", 1);
    WriteEditorDWord("SkipDominoNumberDisplay", 1);
    WriteEditorDWord("SkipDominoNumberInterval", 7);
    CGeneralPrefsModel page;
    page.Refresh();
    // Only the main box is replaced, with "0"; the other controls return what the page read from
    // the file.
    ASSERT_TRUE(page.TransferFromControls(Controls(page, {{kIdDisplayNumbers, "0"}})));
    EXPECT_FALSE(page.GetEnables().skipField);
    page.Write();
    // The fallback of 9 matches none of the expected values, so a missing key would fail the test
    // instead of passing by chance.
    EXPECT_EQ(0u, ReadEditorDWord("DisplayNumbers", 9));
    EXPECT_EQ(1u, ReadEditorDWord("SkipDominoNumberDisplay", 9));
    EXPECT_EQ(7u, ReadEditorDWord("SkipDominoNumberInterval", 9));
}

TEST_F(PreferencesTest, ANumberFieldThatIsNoUnsignedNumberIsToldAndStopsTheReading)
{
    // Letters, a sign, an empty field, a value one above the 32-bit maximum of 4294967295, and
    // digits followed by a letter.
    for (const char* text : {"abc", "-5", "", "4294967296", "12x"})
    {
        // A new page for each text, so that nothing read in an earlier round affects the values
        // checked below.
        CGeneralPrefsModel page;
        page.Refresh();
        const std::size_t before = MessageCount();
        m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
        // The skip interval is read before the distance field and the three boxes after it.
        EXPECT_FALSE(page.TransferFromControls(
            Controls(page, {{kIdSkipInterval, text}, {kIdHideDistance, "90"}, {1005, "1"}, {kIdDisplayNumbers, "1"}})))
            << text;
        ASSERT_EQ(before + 1, MessageCount()) << text;
        EXPECT_EQ(kNotUnsignedText, m_ui->GetCalls().back().text);
        // The reading is not rolled back: fields read before the failure keep their new values,
        // the failed one and those after it keep their old ones. The caller must therefore not
        // write the page when the transfer returns false.
        EXPECT_EQ(1u, page.Get(kIdDisplayNumbers)) << "read before the failed field";
        EXPECT_EQ(5u, page.Get(kIdSkipInterval)) << "the failed field keeps its value";
        EXPECT_EQ(200u, page.Get(kIdHideDistance));
        EXPECT_EQ(0u, page.Get(1005));
    }

    // No range check: any unsigned number is stored as typed.
    CGeneralPrefsModel page;
    page.Refresh();
    // Spaces around the number are accepted, and the largest 32-bit value passes unchanged.
    ASSERT_TRUE(page.TransferFromControls(Controls(page, {{kIdSkipInterval, " 0 "}, {kIdHideDistance, "4294967295"}})));
    page.Write();
    EXPECT_EQ(0u, ReadEditorDWord("SkipDominoNumberInterval", 9));
    EXPECT_EQ(4294967295u, ReadEditorDWord("HideDistance", 9));
}

TEST_F(PreferencesTest, TheInputPageKeepsTheKeyNumberAndSetsTheInvertFlagAtOnce)
{
    WriteEditorInputsDWord("InvertMouseY", 1);
    CInputPrefsModel page;
    EXPECT_TRUE(page.Refresh());
    // Only the invert flag was written above, so 16 is the default key number.
    EXPECT_EQ(16u, page.GetGroupSelectKey());
    // Refresh itself puts the stored flag into the shared input settings, before any Apply.
    EXPECT_EQ(1u, GetInputSettings().invertMouseY);

    // The argument is the new invert flag. Apply updates both the shared settings and the file,
    // and passes the key number through unchanged.
    page.Apply(false);
    EXPECT_EQ(0u, GetInputSettings().invertMouseY);
    EXPECT_EQ(16u, GetInputSettings().groupSelectKey);
    EXPECT_EQ(0u, ReadEditorInputsDWord("InvertMouseY", 9));
    EXPECT_EQ(16u, ReadEditorInputsDWord("GroupSelectHoldDown", 9));
}

TEST_F(PreferencesTest, ResetChangesOnlyThePageUntilOk)
{
    WriteEditorDWord("ImmobileVolumeClr", 0x112233);
    WriteEditorDWord("InteractiveVolumeClr", 0x445566);
    CColorPrefsModel page;
    page.Refresh();
    EXPECT_EQ(0x112233u, page.GetImmobile());
    page.ResetImmobile();
    page.ResetInteractive();
    EXPECT_EQ(192u, page.GetImmobile());
    EXPECT_EQ(49344u, page.GetInteractive());
    // Cancel: nothing written.
    EXPECT_EQ(0x112233u, ReadEditorDWord("ImmobileVolumeClr", 0));
    EXPECT_EQ(0x445566u, ReadEditorDWord("InteractiveVolumeClr", 0));
    page.Write();
    EXPECT_EQ(192u, ReadEditorDWord("ImmobileVolumeClr", 0));
    EXPECT_EQ(49344u, ReadEditorDWord("InteractiveVolumeClr", 0));
}

// Entry 0 is level 0, and entry n from 1 to 5 is 2 to the power n - 1, so level 8 is entry 4. A
// level that is not in the list gives -1 and is not rounded to a neighbour.
TEST_F(PreferencesTest, TheAntiAliasingLevelMapsToItsEntry)
{
    const struct
    {
        std::uint32_t level;
        int entry;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {4, 3}, {8, 4}, {16, 5}, {3, -1}, {6, -1}, {32, -1}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.entry, FindAntiAliasEntry(c.level)) << c.level;
        if (c.entry >= 0)
        {
            EXPECT_EQ(c.level, AntiAliasLevelOfEntry(c.entry));
        }
    }
    // No selection maps to level 0, which is why an unmatched level is stored as 0 when the page
    // is applied.
    EXPECT_EQ(0u, AntiAliasLevelOfEntry(-1));
}

TEST_F(PreferencesTest, ChangingTheLevelToldOnceAndAnUnmatchedLevelStoresZero)
{
    FakeVideo video;
    WriteEditorVideoDWord("DesiredAntiAliasingLevel", 2);
    VideoPageState state = RefreshVideoPage(&video);
    EXPECT_EQ(2, state.entry);
    EXPECT_TRUE(state.shaders);
    EXPECT_FALSE(state.mirrors);
    state.entry = 0; // "Off"
    // The answer is queued first, because applying a changed level shows a message at once.
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    ApplyVideoPage(state, &video);
    ASSERT_EQ(1u, MessageCount());
    EXPECT_EQ(kRestartText, m_ui->GetCalls()[0].text);
    EXPECT_EQ(EMsgIcon::Information, m_ui->GetCalls()[0].style.icon);
    EXPECT_EQ(0u, ReadEditorVideoDWord("DesiredAntiAliasingLevel", 9));

    // Level 3 has no entry, so the page opens without a selection.
    WriteEditorVideoDWord("DesiredAntiAliasingLevel", 3);
    state = RefreshVideoPage(&video);
    EXPECT_EQ(-1, state.entry);
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok); // 3 becomes 0: a change
    ApplyVideoPage(state, &video);
    EXPECT_EQ(0u, ReadEditorVideoDWord("DesiredAntiAliasingLevel", 9));
}

TEST_F(PreferencesTest, TheVideoSwitchesChangeTheEngineAndStoreNothing)
{
    FakeVideo video;
    // Level 4 is read as entry 3 and turned back into 4 on apply, so it counts as unchanged and no
    // message answer is needed.
    WriteEditorVideoDWord("DesiredAntiAliasingLevel", 4);
    VideoPageState state = RefreshVideoPage(&video);
    state.shaders = false;
    state.mirrors = true;
    ApplyVideoPage(state, &video);
    EXPECT_EQ(0u, MessageCount()) << "the level did not change";
    EXPECT_EQ(4u, ReadEditorVideoDWord("DesiredAntiAliasingLevel", 9));
    // Both switches were flipped from what the engine reported, and each reaches it as a number, 0
    // for off and 1 for on.
    EXPECT_EQ((std::map<std::string, long>{{"EnableVertexShaders", 0}, {"UpdateMirrors", 1}}), video.set);
    // The file is searched for the names themselves, as these two settings last only in the
    // engine.
    const std::string ini = UserIni();
    EXPECT_EQ(std::string::npos, ini.find("EnableVertexShaders"));
    EXPECT_EQ(std::string::npos, ini.find("UpdateMirrors"));
}
