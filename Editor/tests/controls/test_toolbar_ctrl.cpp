// The editor toolbar's widget on a real X display: a core toolbar's tools become buttons, a click
// on a tool makes it the only checked one, and each button carries its tool's tooltip text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <wx/frame.h>

#include "CEditorToolTipWnd.h"
#include "wx_display_session.h"
#include "CTxEditorToolBarCtrl.h"
#include "TxButton.h"
#include "TxMaterial.h"
#include "editor_test_fixture.h"

using namespace editor;

namespace
{
// SetUp fills a core toolbar with three tools and has the widget build its buttons from it, taking
// command ids from a counter. The tests name a button by its command, which GetWxId turns into the
// id the widget uses, and send clicks and hovers straight to the bar. Checked states are read from
// the widget and, for one tool, from the model behind it as well. The picture decoder is tested
// apart from all this, on a bitmap put together in memory.
constexpr std::uint32_t kFirstToolCommand = 41000;

class ToolbarCtrl : public editortest::EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        ASSERT_TRUE(m_wx.Start("editor_toolbar_ctrl"));
        m_core = new CTxToolbar("Test tools", TXUI_LEVEL_EDITING);
        for (const char* tip : {"Place a domino", "Place a gear", "Place a lamp"})
        {
            auto* tool = new CTxButton();
            auto* image = new CTxMaterial();
            tool->LoadImageA(image);
            // Gives up the reference held here, once the tool has been given the image.
            image->Release();
            tool->SetToolTip(tip);
            m_core->AddButton(tool, -1);
        }
        m_frame = new wxFrame(nullptr, wxID_ANY, "toolbar");
        m_bar = new CTxEditorToolBarCtrl(m_frame, wxID_ANY);
        std::uint32_t next = kFirstToolCommand;
        // The tools get 41000, 41001 and 41002 in toolbar order. The lambda refers to a local
        // variable, so it may only be called before SetUp returns.
        ASSERT_TRUE(m_bar->CreateFromToolbar(
            m_core, [&next] { return next++; }, nullptr));
        m_frame->Show();
    }

    void TearDown() override
    {
        // The widget was built from the core toolbar, so the frame is told to go before the tools
        // are released.
        if (m_frame != nullptr)
            m_frame->Destroy();
        m_wx.Stop();
        if (m_core != nullptr)
        {
            // RemoveButton hands the button back and the caller releases it; taking index 0 until
            // the count is zero avoids stepping over buttons that move up.
            while (m_core->GetButtonCount() > 0)
                m_core->RemoveButton(0)->Release();
            m_core->Release();
        }
        EditorTest::TearDown();
    }

    void Click(std::uint32_t command)
    {
        // The event must carry the widget's id, not the command, or the bar would not match it to
        // a tool.
        wxCommandEvent event(wxEVT_TOOL, m_bar->GetWxId(command));
        event.SetEventObject(m_bar);
        m_bar->GetEventHandler()->ProcessEvent(event);
    }

    editortest::WxDisplaySession m_wx;
    CTxToolbar* m_core = nullptr;
    wxFrame* m_frame = nullptr;
    CTxEditorToolBarCtrl* m_bar = nullptr;
};
} // namespace

TEST_F(ToolbarCtrl, ToolsAreButtonsAndAClickChecksOnlyThatTool)
{
    // Eight fixed entries, a separator among them, plus the three tools.
    ASSERT_EQ(11u, m_bar->GetToolsCount());
    const std::uint32_t first = kFirstToolCommand, second = kFirstToolCommand + 1, third = kFirstToolCommand + 2;
    for (std::uint32_t command : {first, second, third})
        EXPECT_NE(nullptr, m_bar->FindById(m_bar->GetWxId(command))) << command;

    Click(first);
    EXPECT_TRUE(m_bar->GetToolState(m_bar->GetWxId(first)));
    Click(second);
    EXPECT_TRUE(m_bar->GetToolState(m_bar->GetWxId(second)));
    // The first tool was checked a moment ago, so this shows that the second click cleared it.
    EXPECT_FALSE(m_bar->GetToolState(m_bar->GetWxId(first)));
    EXPECT_FALSE(m_bar->GetToolState(m_bar->GetWxId(third)));
    EXPECT_TRUE(m_bar->GetModel().IsChecked(second));
    // Smart Snapping is a toggle of its own.
    Click(kCmdSmartSnapping);
    EXPECT_TRUE(m_bar->GetToolState(m_bar->GetWxId(kCmdSmartSnapping)));
    EXPECT_TRUE(m_bar->GetToolState(m_bar->GetWxId(second)));
}

TEST_F(ToolbarCtrl, ButtonsCarryTheirTooltipTexts)
{
    EXPECT_EQ("Place a gear", m_bar->GetToolShortHelp(m_bar->GetWxId(kFirstToolCommand + 1)));
    EXPECT_EQ("Move objects", m_bar->GetToolShortHelp(m_bar->GetWxId(kCmdMoveObjects)));
    EXPECT_EQ("", m_bar->GetToolShortHelp(m_bar->GetWxId(kCmdSelectModeToggle)));
}

TEST(ToolPicture, StoredBitmapsDecodeOnlyAt32By32And24Bits)
{
    // A 32 x 32 24-bit DIB, bottom up: the first stored row is the picture's last.
    std::vector<unsigned char> dib(40 + 32 * 96, 0);
    // Copies a 32-bit header field to a byte offset without needing that address to be aligned for
    // an integer.
    const auto put32 = [&](std::size_t at, std::int32_t v) { std::memcpy(&dib[at], &v, 4); };
    put32(0, 40);
    put32(4, 32);
    put32(8, 32);
    // The bit count is a 16-bit field at offset 14; 24 fits its low byte, and the other is already
    // zero.
    dib[14] = 24;
    dib[40] = 10;     // blue of the bottom-left pixel
    dib[40 + 2] = 30; // red
    const wxImage image = DecodeToolPicture(dib.data(), dib.size());
    ASSERT_TRUE(image.IsOk());
    // The first stored row appears at y = 31, and the bytes of a pixel run blue, green, red, so
    // the 30 at offset 2 is read as red.
    EXPECT_EQ(30, image.GetRed(0, 31));
    EXPECT_EQ(10, image.GetBlue(0, 31));

    // One byte short of the full pixel data is enough to be refused.
    EXPECT_FALSE(DecodeToolPicture(dib.data(), dib.size() - 1).IsOk());
    dib[14] = 32;
    EXPECT_FALSE(DecodeToolPicture(dib.data(), dib.size()).IsOk());
    // Puts the depth back so that the width of 64 is the only thing wrong in the next check.
    dib[14] = 24;
    put32(4, 64);
    EXPECT_FALSE(DecodeToolPicture(dib.data(), dib.size()).IsOk());
    EXPECT_FALSE(DecodeToolPicture(nullptr, 0).IsOk());
}

TEST_F(ToolbarCtrl, HoveringAToolShowsItsTooltipAndLeavingHidesIt)
{
    // The frame is the parent and destroys this window along with itself, so the test does not
    // delete it.
    auto* tip = new CEditorToolTipWnd(m_frame);
    m_bar->SetToolTipWindow(tip);
    m_bar->OnMouseEnter(m_bar->GetWxId(kFirstToolCommand + 1));
    EXPECT_TRUE(tip->IsShown());
    EXPECT_EQ("Place a gear", tip->GetState().GetText());
    m_bar->OnMouseEnter(m_bar->GetWxId(kFirstToolCommand + 2));
    EXPECT_EQ("Place a lamp", tip->GetState().GetText());
    // A button without a text, then no button at all.
    m_bar->OnMouseEnter(m_bar->GetWxId(kCmdSelectModeToggle));
    EXPECT_FALSE(tip->IsShown());
    m_bar->OnMouseEnter(m_bar->GetWxId(kCmdMoveObjects));
    EXPECT_TRUE(tip->IsShown());
    // No tool has the id -1; it tells the bar that the pointer has left its buttons.
    m_bar->OnMouseEnter(-1);
    EXPECT_FALSE(tip->IsShown());
    // Detaches the window so that the bar holds no pointer to it while the frame is torn down.
    m_bar->SetToolTipWindow(nullptr);
}
