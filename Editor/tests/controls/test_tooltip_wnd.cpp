// The editor's tooltip window on a real X display: long texts wrap at 400 pixels and the window
// grows in height; it stays over its control, hides over the next, and a press on it hides it.
#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/button.h>
#include <wx/frame.h>

#include "CEditorToolTipWnd.h"
#include "wx_display_session.h"

using namespace editor;

namespace
{
// Drives the tooltip window directly, with a frame and two buttons as the controls it can belong
// to. ShowFor puts a text up for one button, TrackControlUnderCursor stands in for the cursor
// moving to a control, and a hand-made press goes through the window's event handler, so no event
// loop has to run. The display session must start before the first window is made.
class ToolTipWnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_wx.Start("editor_tooltip_wnd"));
        m_frame = new wxFrame(nullptr, wxID_ANY, "tooltip");
        m_first = new wxButton(m_frame, wxID_ANY, "first", wxPoint(0, 0));
        m_second = new wxButton(m_frame, wxID_ANY, "second", wxPoint(100, 0));
        m_tip = new CEditorToolTipWnd(m_frame);
        m_frame->Show();
    }

    void TearDown() override
    {
        // TearDown also runs after a failed start, when SetUp returned at its first assertion and
        // no frame exists. The buttons go with the frame as its children.
        if (m_frame != nullptr)
            m_frame->Destroy();
        m_wx.Stop();
    }

    editortest::WxDisplaySession m_wx;
    wxFrame* m_frame = nullptr;
    wxButton* m_first = nullptr;
    wxButton* m_second = nullptr;
    CEditorToolTipWnd* m_tip = nullptr;
};
} // namespace

TEST_F(ToolTipWnd, LongTextsWrapAndTheWindowGrows)
{
    m_tip->ShowFor(m_first, "Place a domino", wxPoint(10, 10));
    const wxSize shortSize = m_tip->GetSize();
    EXPECT_EQ(1u, m_tip->GetLines().size());

    std::string text;
    // 60 times 7 characters gives 420, more than one character per pixel of the 400 allowed, so
    // the text has to wrap.
    for (int i = 0; i < 60; ++i)
        text += "domino ";
    m_tip->ShowFor(m_first, text, wxPoint(10, 10));
    EXPECT_GT(m_tip->GetLines().size(), 1u);
    EXPECT_LE(m_tip->GetSize().GetWidth(), 400 + 16);
    EXPECT_GT(m_tip->GetSize().GetHeight(), shortSize.GetHeight());
    EXPECT_TRUE(m_tip->IsShown());
}

TEST_F(ToolTipWnd, StaysOverItsControlAndHidesOverTheNextOrOnAPress)
{
    m_tip->ShowFor(m_first, "Move objects", wxPoint(10, 10));
    m_tip->TrackControlUnderCursor(m_first);
    EXPECT_TRUE(m_tip->IsShown());
    EXPECT_EQ("Move objects", m_tip->GetState().GetText());
    m_tip->TrackControlUnderCursor(m_second);
    EXPECT_FALSE(m_tip->IsShown());

    m_tip->ShowFor(m_second, "Rotate objects", wxPoint(10, 10));
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetEventObject(m_tip);
    m_tip->GetEventHandler()->ProcessEvent(press);
    EXPECT_FALSE(m_tip->IsShown());
}
