// The dock container on a real X display: sheets become tabs, only "Help" shows the picture, a
// sheet made before keeps its id, and Enter or Escape inside a sheet leaves it shown.
#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/frame.h>

#include "CTxDockDlg.h"
#include "wx_display_session.h"

using namespace editor;

namespace
{
class DockDlg : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_wx.Start("editor_dock_dlg"));
        m_frame = new wxFrame(nullptr, wxID_ANY, "sidebar", wxDefaultPosition, wxSize(240, 400));
        m_dock = new CTxDockDlg(m_frame, wxID_ANY);
        m_frame->Show();
    }

    void TearDown() override
    {
        if (m_frame != nullptr)
            m_frame->Destroy();
        m_wx.Stop();
    }

    editortest::WxDisplaySession m_wx;
    wxFrame* m_frame = nullptr;
    CTxDockDlg* m_dock = nullptr;
};
} // namespace

TEST_F(DockDlg, SheetsBecomeTabsAndKeysNeverCloseThem)
{
    CTxDockSheet outline, help;
    outline.SetTitle("World");
    help.SetTitle("Help");
    CTxDockSheetPanel* outlineWindow = nullptr;
    CTxDockSheetPanel* helpWindow = nullptr;
    ASSERT_EQ(0, m_dock->AddSheet(&outline, outlineWindow, 301));
    ASSERT_EQ(0, m_dock->AddSheet(&help, helpWindow, 302));
    EXPECT_EQ(-1, m_dock->AddSheet(nullptr, helpWindow, 303));
    ASSERT_EQ(2u, m_dock->GetNotebook()->GetPageCount());
    EXPECT_EQ(301, outlineWindow->GetId());
    EXPECT_EQ(wxNOT_FOUND, m_dock->GetNotebook()->GetPageImage(0));
    EXPECT_EQ(0, m_dock->GetNotebook()->GetPageImage(1));
    EXPECT_EQ("World", m_dock->GetNotebook()->GetPageText(0));

    m_dock->SetActiveSheet(1);
    EXPECT_EQ(1, m_dock->GetNotebook()->GetSelection());
    for (int key : {WXK_RETURN, WXK_ESCAPE})
    {
        wxKeyEvent event(wxEVT_CHAR_HOOK);
        event.m_keyCode = key;
        event.SetEventObject(helpWindow);
        helpWindow->OnKey(event);
        EXPECT_FALSE(event.GetSkipped()) << key;
    }
    EXPECT_TRUE(helpWindow->IsShown());
    EXPECT_EQ(1, m_dock->GetNotebook()->GetSelection());

    // Removed and added again (a change of editing mode): the sheets keep their windows and ids.
    m_dock->RemoveAllSheets();
    EXPECT_EQ(0u, m_dock->GetNotebook()->GetPageCount());
    ASSERT_EQ(0, m_dock->AddSheet(&outline, outlineWindow, 999));
    EXPECT_EQ(301, outlineWindow->GetId());
    EXPECT_EQ(301, outline.GetControlId());
}
