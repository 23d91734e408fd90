// The preferences sheet, the new property dialog and the sky picker on a real X display: the
// preferences write only the keys of the pages that were shown; the new property dialog refuses a
// heading and builds a typed custom property; the sky picker's buttons give their choices.
#include <gtest/gtest.h>

#include <map>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include "CChildDlg.h"
#include "CGeneralPropertiesDlg.h"
#include "CNewPropertyDlg.h"
#include "CPreferencesDlg.h"
#include "CFrameSheets.h"
#include "CSkyPickerDlg.h"
#include "EditorSettings.h"
#include "EditorWxShared.h"
#include "edit/EditContent.h"
#include "sheets_display_fixture.h"

using namespace editor;

namespace
{
// Drives the real dialogs through their controls and compares three outcomes: the settings read
// back from the store, the messages recorded by the scripted user interface, and the switches this
// fake video collects instead of touching a renderer. A test stores its settings first, then opens
// the sheet, changes controls and presses a button by id. Read-backs pass a fallback that differs
// from the expected value, so a key that was never written cannot pass for a stored one. The last
// tests use small page and sheet classes of their own for the cases the real sheets do not reach.
class FakeVideo : public IVideoSwitches
{
public:
    bool GetShadersEnabled() override { return true; }
    bool GetUpdateMirrorsEnabled() override { return true; }
    void SetSwitch(const char* property, long value) override { set[property] = value; }
    std::map<std::string, long> set;
};

class DialogsWnd : public editortest::SheetsDisplayTest
{
protected:
    void TearDown() override
    {
        // The sheet is a child of the frame, so it goes before the base class destroys the frame
        // and stops the toolkit. Tests that open no sheet leave the pointer null, and delete then
        // does nothing.
        delete preferences;
        SheetsDisplayTest::TearDown();
    }

    // Holds one sheet at a time: a test that opens another must delete the first, or TearDown
    // loses track of it.
    void OpenPreferences()
    {
        preferences = new CPreferencesDlg(&video);
        ASSERT_TRUE(preferences->CreateSheet(m_frame));
        preferences->Show();
    }

    // Reads the file on disk, so it shows what OK really wrote and not what a page holds in
    // memory.
    std::string UserIni() const { return editortest::ReadText(UserFile()); }

    FakeVideo video;
    CPreferencesDlg* preferences = nullptr;
};
} // namespace

TEST_F(DialogsWnd, PreferencesOkAtOnceWritesOnlyTheGeneralKeys)
{
    OpenPreferences();
    EXPECT_EQ("Tumblix Editor User Interface Configuration", preferences->GetTitle());
    EXPECT_EQ("General Settings", preferences->GetCurrentTitle());
    Press(preferences, wxID_OK);

    const std::string ini = UserIni();
    // The "=" ties the match to the whole end of the key: "HideDistance=" is not found inside
    // "HideDistantDominoes=".
    for (const GeneralSetting& setting : kGeneralSettings)
        EXPECT_NE(std::string::npos, ini.find(std::string(setting.key) + "=")) << setting.key;
    // One key from each of the other pages, searched without "=", so even a bare mention of it
    // fails the test.
    for (const char* other : {"GroupSelectHoldDown", "InvertMouseY", "ImmobileVolumeClr", "DesiredAntiAliasingLevel"})
        EXPECT_EQ(std::string::npos, ini.find(other)) << other;
    EXPECT_TRUE(video.set.empty()) << "the video page was never shown";
}

TEST_F(DialogsWnd, UncheckingDisplayNumbersDisablesTheFieldsAndKeepsTheirValues)
{
    WriteEditorDWord("DisplayNumbers", 1);
    WriteEditorDWord("SkipDominoNumberDisplay", 1);
    WriteEditorDWord("HideDistantDominoes", 1);
    WriteEditorDWord("HideDistance", 300);
    OpenPreferences();
    CUserInterfaceDlg& page = preferences->GetGeneralPage();
    auto* display = static_cast<wxCheckBox*>(page.GetControl(kIdDisplayNumbers));
    auto* distance = static_cast<wxTextCtrl*>(page.GetControl(kIdHideDistance));
    EXPECT_TRUE(distance->IsEnabled());
    EXPECT_EQ("300", distance->GetValue());

    // SetValue on a wxCheckBox sends no event, so the page's handler is called by hand to bring
    // the fields up to date.
    display->SetValue(false);
    page.OnRuleBoxClicked();
    EXPECT_FALSE(distance->IsEnabled());
    EXPECT_FALSE(page.GetControl(kIdSkipInterval)->IsEnabled());
    EXPECT_EQ("300", distance->GetValue());
    Press(preferences, wxID_OK);
    // Unchecking wrote 0 for the box itself, while the disabled fields were still saved with their
    // old contents, 300 and 1.
    EXPECT_EQ(0u, ReadEditorDWord("DisplayNumbers", 9));
    EXPECT_EQ(300u, ReadEditorDWord("HideDistance", 9));
    EXPECT_EQ(1u, ReadEditorDWord("HideDistantDominoes", 9));
}

TEST_F(DialogsWnd, ABadNumberIsToldAndTheFieldKeepsItsValue)
{
    OpenPreferences();
    CUserInterfaceDlg& page = preferences->GetGeneralPage();
    static_cast<wxTextCtrl*>(page.GetControl(kIdSkipInterval))->SetValue("lots");
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    Press(preferences, wxID_OK);
    ASSERT_EQ(1u, m_ui->GetCalls().size());
    EXPECT_EQ(kNotUnsignedText, m_ui->GetCalls()[0].text);
    // The fallback is 9, so the 5 comes from the store: the text "lots" neither replaced the
    // number nor turned it into 0.
    EXPECT_EQ(5u, ReadEditorDWord("SkipDominoNumberInterval", 9));
}

TEST_F(DialogsWnd, TheVideoPageShowsTheStoredLevelAndTellsAChangeOnce)
{
    // The list row is not the stored number: 4 selects row 3 and 0 selects row 0, while 3 has no
    // row and leaves the list without a selection.
    const struct
    {
        std::uint32_t stored;
        int shown;
    } cases[] = {{4, 3}, {0, 0}, {3, wxNOT_FOUND}};
    for (const auto& c : cases)
    {
        WriteEditorVideoDWord("DesiredAntiAliasingLevel", c.stored);
        OpenPreferences();
        preferences->ShowPage(&preferences->GetVideoPage());
        ASSERT_NE(nullptr, preferences->GetVideoPage().GetLevelBox());
        EXPECT_EQ(c.shown, preferences->GetVideoPage().GetLevelBox()->GetSelection()) << c.stored;
        // Each round needs a new sheet to read the newly stored level. Clearing the pointer keeps
        // TearDown from deleting the sheet a second time if a later step fails.
        delete preferences;
        preferences = nullptr;
    }

    // Going from a stored 2 to row 0 is a real change of level, which is what brings up the
    // restart message.
    WriteEditorVideoDWord("DesiredAntiAliasingLevel", 2);
    OpenPreferences();
    preferences->ShowPage(&preferences->GetVideoPage());
    preferences->GetVideoPage().GetLevelBox()->SetSelection(0); // "Off"
    preferences->GetVideoPage().GetMirrorsBox()->SetValue(false);
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    Press(preferences, wxID_OK);
    ASSERT_EQ(1u, m_ui->GetCalls().size());
    EXPECT_EQ(kRestartText, m_ui->GetCalls()[0].text);
    EXPECT_EQ(0u, ReadEditorVideoDWord("DesiredAntiAliasingLevel", 9));
    // OK hands over both switches, changed or not: the shaders keep the 1 the fake reported, and
    // the mirrors go from 1 to 0.
    EXPECT_EQ((std::map<std::string, long>{{"EnableVertexShaders", 1}, {"UpdateMirrors", 0}}), video.set);
}

TEST_F(DialogsWnd, ResetThenCancelKeepsTheStoredColours)
{
    WriteEditorDWord("ImmobileVolumeClr", 0x102030);
    OpenPreferences();
    preferences->ShowPage(&preferences->GetColorPage());
    // The button belongs to the page's own window, so it is looked up there. Reset alters only the
    // page's model, to 192, and the store keeps 0x102030 because Cancel never applies it.
    Press(preferences->GetColorPage().GetWindow(), CColorCfgDlg::kImmobileResetId);
    EXPECT_EQ(192u, preferences->GetColorPage().GetModel().GetImmobile());
    Press(preferences, wxID_CANCEL);
    EXPECT_EQ(0x102030u, ReadEditorDWord("ImmobileVolumeClr", 0));
}

TEST_F(DialogsWnd, TheNewPropertyDialogRefusesAHeadingAndTypesACustomValue)
{
    CNewPropertyDlg dialog;
    // Kinds and target are given before the dialog is created, since the list is already filled
    // when its first rows are checked below.
    dialog.SetKindBits(kKindDomino | kKindWorldObject);
    dialog.SetTarget(kNewPropertyForObjects);
    ASSERT_TRUE(dialog.CreateDialog(m_frame));
    EXPECT_EQ("Audio", dialog.GetListModel().GetItemText(0, 0));
    // A row without a colour of its own gives 0 here, which differs from the grey expected of a
    // heading.
    EXPECT_EQ(TxRgb(127, 127, 127), dialog.GetListModel().GetRowBackColor(0).value_or(0));
    EXPECT_FALSE(dialog.GetNameField()->IsEnabled());

    // Row 0 is the "Audio" heading and cannot be chosen, while row 1 below it is a real property,
    // so the same call then succeeds.
    dialog.GetListModel().SelectRow(0);
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    EXPECT_FALSE(dialog.TryAccept());
    EXPECT_EQ(kSelectBuiltInText, m_ui->GetCalls().back().text);

    dialog.GetListModel().SelectRow(1);
    ASSERT_TRUE(dialog.TryAccept());
    EXPECT_STREQ("MotionSound", dialog.GetProperty()->GetName());

    dialog.UseBuiltIn(false);
    EXPECT_TRUE(dialog.GetNameField()->IsEnabled());
    // The trailing spaces are dropped from the name, and the text "42" is recognised as a number
    // and stored as a double.
    dialog.GetNameField()->SetValue("Score  ");
    dialog.GetValueField()->SetValue("42");
    ASSERT_TRUE(dialog.TryAccept());
    EXPECT_STREQ("Score", dialog.GetProperty()->GetName());
    EXPECT_EQ(TXVAR_DOUBLE, dialog.GetProperty()->GetValue().GetType());
}

TEST_F(DialogsWnd, TheSkyButtonsGiveTheirChoicesAndMaterials)
{
    // Both arrays follow the order of the buttons, not of the choices. Choices count from 1, so
    // the last button gives 2 and its material is kSkyMaterials[1], "MOON.JPG".
    const char* materials[] = {"CLOUDY_N.JPG", "OVERCAST.JPG", "morning", "urban_sky", "MOON.JPG"};
    const int choices[] = {1, 3, 4, 5, 2};
    for (std::size_t i = 0; i < kSkyButtonCount; ++i)
    {
        // A new picker for each button, so that every round starts from -1 and no earlier choice
        // can show through.
        CSkyPickerDlg picker(m_frame);
        EXPECT_EQ(-1, picker.GetChoice());
        Press(&picker, static_cast<int>(kSkyButtons[i].controlId));
        EXPECT_EQ(choices[i], picker.GetChoice()) << i;
        EXPECT_STREQ(materials[i], kSkyMaterials[picker.GetChoice() - 1]) << i;
    }
    CSkyPickerDlg picker(m_frame);
    EXPECT_NE(nullptr, picker.FindWindow(wxID_CANCEL));
    EXPECT_EQ(-1, picker.GetChoice()) << "no picture clicked: no sky";
}

TEST_F(DialogsWnd, EscapeOrTheCloseBoxEndTheModalPickerWithoutASky)
{
    // RunSkyPicker blocks in its modal loop, so the input has to be queued before the call. A
    // button id other than 0 wins, then the close box, and with neither the Escape key is sent.
    const auto pressLater = [](bool closeBox, int button) {
        // Captured by value, because the queued function runs after pressLater has returned.
        wxTheApp->CallAfter([closeBox, button] {
            for (wxWindow* window : wxTopLevelWindows)
            {
                auto* picker = dynamic_cast<CSkyPickerDlg*>(window);
                // The frame is a top-level window too, and only a picker in its modal loop can be
                // ended this way.
                if (picker == nullptr || !picker->IsModal())
                    continue;
                if (button != 0)
                    Press(picker, button);
                else if (closeBox)
                    picker->Close();
                else
                    HookKey(picker, WXK_ESCAPE);
            }
        });
    };
    CScriptedDialogOpener others;
    CSkyPickerOpener opener(m_frame, others);
    pressLater(false, 0);
    EXPECT_EQ(std::nullopt, opener.RunSkyPicker()) << "Escape";
    pressLater(true, 0);
    EXPECT_EQ(std::nullopt, opener.RunSkyPicker()) << "the close box";
    pressLater(false, wxID_CANCEL);
    EXPECT_EQ(std::nullopt, opener.RunSkyPicker()) << "Cancel";
    pressLater(false, 1101);
    // The result is the choice, not the button's position: the fourth entry of the choices in the
    // test above is 5 as well.
    EXPECT_EQ(5, opener.RunSkyPicker().value_or(-1)) << "the fourth picture";
    EXPECT_TRUE(others.calls.empty()) << "the editor's picker answered, not the scripted one";
}

namespace
{
// A page whose controls cannot be made.
class BrokenPage : public CChildDlg
{
public:
    BrokenPage() : CChildDlg(307) {}
    // Counted so the test can show that a page without a window is never refreshed.
    void RefreshPage() override { ++refreshes; }
    int refreshes = 0;

protected:
    // Failing here leaves the page without a window, though the sheet still lists it and makes it
    // current.
    bool InitPage() override { return false; }
};

// A sheet with the pages a test gives it.
class PlainSheet : public CGeneralPropertiesDlg
{
public:
    // Filled between construction and CreateSheet. The pages stay the test's own, and one of them
    // lives on the stack, so they must outlive the sheet.
    std::vector<CChildDlg*> pages;

protected:
    void InitSheet() override
    {
        for (CChildDlg* page : pages)
            AddPage(page, page->GetTemplateId(), 313, "Broken");
    }
};
} // namespace

TEST_F(DialogsWnd, ASheetWithoutPagesClosesOnOkAndABrokenPageIsCurrentWithoutATitle)
{
    auto* empty = new PlainSheet();
    ASSERT_TRUE(empty->CreateSheet(m_frame));
    empty->Show();
    EXPECT_EQ(nullptr, empty->GetCurrentPage());
    Press(empty, wxID_OK);
    // OK hides the sheet and does not destroy it, which is why the test deletes it afterwards.
    EXPECT_FALSE(empty->IsShown());
    delete empty;

    BrokenPage broken;
    auto* sheet = new PlainSheet();
    sheet->pages = {&broken};
    ASSERT_TRUE(sheet->CreateSheet(m_frame));
    EXPECT_EQ(&broken, sheet->GetCurrentPage());
    EXPECT_FALSE(broken.HasPageWindow());
    EXPECT_EQ("", sheet->GetCurrentTitle());
    EXPECT_EQ(0, sheet->GetPageListModel().GetSelectedRow()) << "its row is selected";
    EXPECT_EQ(0, broken.refreshes);
    sheet->Show();
    Press(sheet, wxID_OK);
    EXPECT_FALSE(sheet->IsShown()) << "a page that was never made is never validated";
    delete sheet;
}

TEST(StoredKeys, TheWindowsKeyNumbersMapToTheToolkitsKeys)
{
    // Letters and digits have the same number on both sides, the three modifiers need translating,
    // and a number without a counterpart, such as 200, gives 0, the same as no key.
    const struct
    {
        std::uint32_t stored;
        int key;
    } cases[] = {{16, WXK_SHIFT}, {17, WXK_CONTROL}, {18, WXK_ALT}, {'G', 'G'}, {'7', '7'}, {0, 0}, {200, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.key, ToolkitKeyOf(c.stored)) << c.stored;
}
