// The code edit control on a real X display: Tab inserts a tab and keeps the focus, Ctrl+Tab is
// left to the dialog, and changes report the lines they touched.
#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/frame.h>

#include "CTxCodeEditCtrl.h"
#include "wx_display_session.h"

using namespace editor;

namespace
{
class CodeEditCtrl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_wx.Start("editor_code_edit_ctrl"));
        m_frame = new wxFrame(nullptr, wxID_ANY, "code", wxDefaultPosition, wxSize(400, 300));
        m_edit = new CTxCodeEditCtrl(m_frame, wxID_ANY);
        m_frame->Show();
    }

    void TearDown() override
    {
        if (m_frame != nullptr)
            m_frame->Destroy();
        m_wx.Stop();
    }

    // Whether the key went on to the default handling.
    bool KeyDown(int code, bool control)
    {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.SetControlDown(control);
        event.SetEventObject(m_edit);
        m_edit->OnKeyDown(event);
        return event.GetSkipped();
    }

    editortest::WxDisplaySession m_wx;
    wxFrame* m_frame = nullptr;
    CTxCodeEditCtrl* m_edit = nullptr;
};
} // namespace

TEST_F(CodeEditCtrl, TabInsertsATabAndCtrlTabIsLeftToTheDialog)
{
    m_edit->SetText("ab");
    m_edit->SetSelection(1, 1);
    EXPECT_FALSE(KeyDown(WXK_TAB, false));
    EXPECT_EQ("a\tb", m_edit->GetText());
    EXPECT_TRUE(KeyDown(WXK_TAB, true));
    EXPECT_EQ("a\tb", m_edit->GetText());
}

TEST_F(CodeEditCtrl, ChangesReportTheirWholeLines)
{
    m_edit->SetText("one\ntwo\nthree");
    m_edit->SetSelection(5, 5);
    EXPECT_EQ(1, m_edit->GetCaretLine());
    m_edit->AddText("X");
    EXPECT_EQ(4u, m_edit->GetLastChangedLines().start);
    EXPECT_EQ(9u, m_edit->GetLastChangedLines().end);
    EXPECT_EQ(kEditNone, m_edit->GetModel().GetLastEditKind());
}
