// The frame's settings commands with the staged default toolbars: "&Domino Set Properties" makes
// the level sheet once and shows it, "Edit &Domino Set Script..." shows it on its script page even
// when it was hidden on another, OK on the level's new name renames the frame's level, and the toy
// box page lays the frame's level out through the frame's thumbnail host.
#include <gtest/gtest.h>

#include <filesystem>

#include <wx/textctrl.h>

#include "CDominoSetPropertiesDlg.h"
#include "CEditorBrowsers.h"
#include "CWxThumbWindow.h"
#include "CFrameSheets.h"
#include "EditorMainFrame.h"
#include "TxBasicDominoSet.h"
#include "TxWorldObjectGroup.h"
#include "controls/wx_display_session.h"
#include "document_fixture.h"
#include "zelConsole.h"
#include "zelPlugInMgr.h"

using namespace editor;

namespace
{
// Runs the settings commands by number through a real main frame, with its plug-ins loaded and a
// new level open, where the other sheet tests supply a host of their own. The frame makes the
// sheet on the first command and keeps it, so a pointer taken once stays good while the sheet is
// hidden and shown again. OK and Cancel are called directly on the sheet, and their effect is read
// from the frame's document.
constexpr std::uint32_t kSetProperties = 32857;
constexpr std::uint32_t kSetScript = 33077;

class FrameSheets : public editortest::DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        ASSERT_TRUE(m_wx.Start("editor_frame_sheets"));
        m_console = new CZelConsole("Tumblix");
        // The plug-ins are loaded from the folder that holds the built module, and before the
        // frame is created, so that CreateFrame finds them present. At least one must load.
        const std::string folder = std::filesystem::path(STOCKBARS_MODULE).parent_path().string();
        ASSERT_GE(zelLoadPlugIns(CZelString(folder.c_str())), 1u);
        m_frame = new CEditorMainFrame(nullptr, {m_console});
        std::string cause;
        ASSERT_TRUE(m_frame->CreateFrame(cause)) << cause;
        ASSERT_TRUE(m_frame->GetDocManager().OnFileNew());
    }

    void TearDown() override
    {
        if (m_frame != nullptr)
        {
            // The frame was given the console, so it is shut down and destroyed first. The
            // plug-ins are unloaded after that, and the console is released last.
            m_frame->ShutDown();
            m_frame->Destroy();
        }
        m_wx.Stop();
        zelUnloadAllPlugIns();
        m_console->Release();
        DocumentTest::TearDown();
    }

    // Null until a settings command has run, and asking does not make the sheet.
    CDominoSetPropertiesDlg* Sheet() { return m_frame->GetSheets()->GetLevelSheet(); }

    editortest::WxDisplaySession m_wx;
    CEditorMainFrame* m_frame = nullptr;
    CZelConsole* m_console = nullptr;
};
} // namespace

TEST_F(FrameSheets, TheLevelSheetIsMadeOnceAndOkRenamesTheFramesLevel)
{
    EXPECT_EQ(nullptr, Sheet());
    m_frame->RunCommand(kSetProperties);
    CDominoSetPropertiesDlg* sheet = Sheet();
    ASSERT_NE(nullptr, sheet);
    EXPECT_TRUE(sheet->IsShown());
    EXPECT_EQ("Properties", sheet->GetCurrentTitle());

    sheet->GetPropListPage().GetNameField()->SetValue("Frame level");
    sheet->OnOK();
    EXPECT_FALSE(sheet->IsShown());
    EXPECT_STREQ("Frame level", m_frame->GetDocument().GetLevel()->GetName());
    EXPECT_TRUE(m_frame->GetDocument().IsModified());

    m_frame->RunCommand(kSetProperties);
    EXPECT_EQ(sheet, Sheet()) << "the frame keeps one sheet";
    EXPECT_TRUE(sheet->IsShown());
    sheet->OnCancel();
}

TEST_F(FrameSheets, TheScriptCommandShowsTheScriptPage)
{
    m_frame->RunCommand(kSetProperties);
    CDominoSetPropertiesDlg* sheet = Sheet();
    ASSERT_NE(nullptr, sheet);
    ASSERT_NE(nullptr, sheet->GetScriptPage());
    // Leaves the sheet hidden on another page, so the script command has to switch pages and
    // cannot pass by showing the last one.
    sheet->ShowPage(&sheet->GetHintTokensPage());
    sheet->OnCancel();

    m_frame->RunCommand(kSetScript);
    EXPECT_TRUE(sheet->IsShown());
    EXPECT_EQ(sheet->GetScriptPage(), sheet->GetCurrentPage());
    EXPECT_EQ("Script", sheet->GetCurrentTitle());
    sheet->OnCancel();
}

TEST_F(FrameSheets, TheToyBoxPageDrawsTheLevelsToysThroughTheFramesThumbnailHost)
{
    auto* group = new CTxWorldObjectGroup();
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    CTxToyBoxItem* toy = m_frame->GetDocument().GetLevel()->AddToyBoxItem(group, identity);
    // Gives up the test's own reference to the group. The item made from it is still used below.
    group->Release();
    toy->SetName("Ramp");

    m_frame->RunCommand(kSetProperties);
    CDominoSetPropertiesDlg* sheet = Sheet();
    ASSERT_NE(nullptr, sheet);
    CToyBoxDlg& toys = sheet->GetToyBoxPage();
    sheet->ShowPage(&toys);
    ASSERT_NE(nullptr, toys.GetThumbWindow());
    ASSERT_NE(nullptr, m_frame->GetBrowsers());
    // Compares addresses: the page must use the very host the frame's browsers use, not another
    // that answers alike.
    EXPECT_EQ(&m_frame->GetBrowsers()->GetHost(), &toys.GetThumbWindow()->GetThumbs().GetHost());
    // No click was sent, so the level's single toy is already selected when the page is shown, and
    // its name is in the boxes.
    EXPECT_EQ(toy, toys.GetList().GetSelectedToyBoxItem()) << "the grid lays out the frame's level";
    EXPECT_EQ("Ramp", toys.ReadBoxes().name);
    sheet->OnCancel();
}
