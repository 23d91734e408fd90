// The hyperlink control on a real X display: one command with a zero int per press, hover state,
// and the text cut with an ellipsis, with less room beside an icon.
#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/frame.h>

#include "CTxHyperlinkCtrl.h"
#include "wx_display_session.h"

using namespace editor;

namespace
{
// Drives the hyperlink control with made-up mouse events inside a real frame. Mouse hands an event
// straight to the link's handlers, the link posts a button command, and the frame's binding
// records its id and int in m_commands. The posted command arrives when the pending events are
// run, so a test has to run them before it looks at the record.
constexpr int kLinkId = 1234;

class HyperlinkCtrl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_wx.Start("editor_hyperlink_ctrl"));
        m_frame = new wxFrame(nullptr, wxID_ANY, "links", wxDefaultPosition, wxSize(400, 200));
        m_frame->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { m_commands.push_back({e.GetId(), e.GetInt()}); });
        m_frame->Show();
    }

    void TearDown() override
    {
        // TearDown runs even when Start failed in SetUp, and then there is no frame yet. The
        // frame, with the links it owns, goes before the session stops.
        if (m_frame != nullptr)
            m_frame->Destroy();
        m_wx.Stop();
    }

    void Mouse(wxWindow* target, wxEventType type)
    {
        wxMouseEvent event(type);
        event.SetEventObject(target);
        target->GetEventHandler()->ProcessEvent(event);
    }

    editortest::WxDisplaySession m_wx;
    wxFrame* m_frame = nullptr;
    std::vector<std::pair<int, int>> m_commands;
};
} // namespace

TEST_F(HyperlinkCtrl, APressPostsOneCommandWithAZeroInt)
{
    auto* link = new CTxHyperlinkCtrl(m_frame, kLinkId, "Open a level", wxPoint(0, 0), wxSize(200, 20));
    Mouse(link, wxEVT_ENTER_WINDOW);
    EXPECT_TRUE(link->IsHovered());
    Mouse(link, wxEVT_LEFT_DOWN);
    // Without this the command would still be queued and m_commands empty.
    wxTheApp->ProcessPendingEvents();
    ASSERT_EQ(1u, m_commands.size());
    EXPECT_EQ(kLinkId, m_commands[0].first);
    EXPECT_EQ(0, m_commands[0].second);
    Mouse(link, wxEVT_LEAVE_WINDOW);
    EXPECT_FALSE(link->IsHovered());
}

TEST_F(HyperlinkCtrl, ATooWideTextEndsInAnEllipsisAndAnIconTakesRoom)
{
    const wxString text = "A recent level with a rather long name.txl";
    auto* link = new CTxHyperlinkCtrl(m_frame, kLinkId, text, wxPoint(0, 0), wxSize(1000, 20));
    EXPECT_EQ(text, link->GetDrawnText());
    const int full = link->GetTextExtent(text).GetWidth();

    // The text has 10 pixels to spare here; the icon's 36 leave it 26 short, which forces the
    // ellipsis.
    link->SetSize(full + 10, 20);
    EXPECT_EQ(text, link->GetDrawnText());
    const wxBitmap icon(32, 32);
    link->SetIcon(&icon); // 36 pixels fewer for the text
    EXPECT_TRUE(link->GetDrawnText().EndsWith("...")) << link->GetDrawnText();
    // The bitmap ends with this test body but the link lives until TearDown, so the icon is taken
    // away first.
    link->SetIcon(nullptr);
}
