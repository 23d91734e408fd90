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

// A drag of "two " from "one two three" dropped at the end: the drop handler hears of it, then
// the text changes as the control's drop does it (the dragged text deleted, then inserted at the
// drop). A move is one change of kind 7 keeping the dragged range; a copy or a drop inside the
// dragged text is no move.
TEST_F(CodeEditCtrl, ADragMoveIsOneCutThenPasteChange)
{
    struct Case
    {
        const char* what;
        wxDragResult result;
        int dropAt;
        int kind; // of the change the insertion makes
    };
    const Case cases[] = {
        {"move", wxDragMove, 13, kEditMove},
        {"copy", wxDragCopy, 13, kEditTyped},
        {"move inside the dragged text", wxDragMove, 6, kEditTyped},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_edit->SetText("one two three");
        // As the control's drag names the selection (a selection made here would stay on the X
        // server's primary selection past the toolkit's end).
        wxStyledTextEvent start(wxEVT_STC_START_DRAG, m_edit->GetId());
        start.SetPosition(4);
        start.SetDragText("two ");
        m_edit->OnStartDrag(start);
        wxStyledTextEvent drop(wxEVT_STC_DO_DROP, m_edit->GetId());
        drop.SetPosition(c.dropAt);
        drop.SetDragResult(c.result);
        m_edit->OnDoDrop(drop);

        const bool moved = c.kind == kEditMove;
        int insertAt = c.dropAt;
        if (moved)
        {
            const int before = m_edit->GetLastChangeKind();
            m_edit->DeleteRange(4, 4);
            EXPECT_EQ(before, m_edit->GetLastChangeKind()) << "the deletion is not a change of its own";
            insertAt -= 4;
        }
        m_edit->InsertText(insertAt, "two ");
        EXPECT_EQ(c.kind, m_edit->GetLastChangeKind());
        if (moved)
        {
            EXPECT_EQ("one threetwo ", m_edit->GetText());
            EXPECT_EQ(4u, m_edit->GetModel().GetRememberedRange().start) << "the dragged range is kept";
            EXPECT_EQ(8u, m_edit->GetModel().GetRememberedRange().end);
        }
        EXPECT_EQ(kEditNone, m_edit->GetModel().GetLastEditKind());
    }
}
