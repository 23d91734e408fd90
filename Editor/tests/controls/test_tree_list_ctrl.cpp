// The tree list's widget on a real X display: presses, double clicks and keys reach the row model
// (the parent first), the widget's row count follows the model's, and the expand glyphs are the
// editor's pictures.
#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/dcmemory.h>
#include <wx/frame.h>

#include "CTxTreeListCtrl.h"
#include "TxResourcePicture.h"
#include "wx_display_session.h"

using namespace editor;

namespace
{
class TreeListCtrl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_wx.Start("editor_tree_list_ctrl"));
        m_model.SetTreeColumn(1);
        m_dominoes = m_model.InsertItem("Dominoes", nullptr, nullptr);
        m_model.InsertItem("Domino 1", nullptr, m_dominoes);
        m_model.InsertItem("Domino 2", nullptr, m_dominoes);
        m_lights = m_model.InsertItem("Lights", nullptr, nullptr);
        m_frame = new wxFrame(nullptr, wxID_ANY, "tree list", wxDefaultPosition, wxSize(320, 240));
        m_list = new CTxTreeListCtrl(m_frame, wxID_ANY, m_model);
        m_list->AddColumn("Name", 200);
        m_frame->Show();
    }

    void TearDown() override
    {
        if (m_frame != nullptr)
            m_frame->Destroy();
        m_wx.Stop();
    }

    // A mouse event at the middle of a row, x pixels from the left.
    void Mouse(wxEventType type, int row, int x)
    {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(x, row * m_list->GetRowPixels() + 2));
        event.SetEventObject(m_list);
        m_list->GetEventHandler()->ProcessEvent(event);
    }

    void Key(int code)
    {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.SetEventObject(m_list);
        m_list->GetEventHandler()->ProcessEvent(event);
    }

    editortest::WxDisplaySession m_wx;
    CTxTreeModel m_model{2};
    CTxTreeItem* m_dominoes = nullptr;
    CTxTreeItem* m_lights = nullptr;
    wxFrame* m_frame = nullptr;
    CTxTreeListCtrl* m_list = nullptr;
};
} // namespace

TEST_F(TreeListCtrl, PressesAndKeysReachTheModel)
{
    EXPECT_EQ(2u, m_list->GetRowCount());
    EXPECT_EQ(0, m_list->ColumnAt(5));
    EXPECT_EQ(1, m_list->ColumnAt(CTxTreeListCtrl::kGlyphColumnWidth));
    EXPECT_EQ(-1, m_list->ColumnAt(500));

    Mouse(wxEVT_LEFT_DOWN, 0, 5); // the glyph of an item with children
    EXPECT_TRUE(m_model.IsExpanded(m_dominoes));
    EXPECT_EQ(4u, m_list->GetRowCount());

    Mouse(wxEVT_LEFT_DOWN, 3, 60);
    EXPECT_EQ(m_lights, m_model.GetSelectedItem());

    // The parent sees a press first; a handled one goes no further.
    int offered = 0;
    m_list->SetPressHandler([&](const wxPoint&) { return ++offered > 0; });
    Mouse(wxEVT_LEFT_DOWN, 0, 5);
    EXPECT_EQ(1, offered);
    EXPECT_TRUE(m_model.IsExpanded(m_dominoes));
    m_list->SetPressHandler(nullptr);

    // A double click the parent handles changes nothing; one it leaves acts as a glyph click.
    m_list->SetDoubleClickHandler([](int, int) { return true; });
    Mouse(wxEVT_LEFT_DCLICK, 0, 60);
    EXPECT_TRUE(m_model.IsExpanded(m_dominoes));
    m_list->SetDoubleClickHandler([](int, int) { return false; });
    Mouse(wxEVT_LEFT_DCLICK, 0, 60);
    EXPECT_FALSE(m_model.IsExpanded(m_dominoes));
    EXPECT_EQ(2u, m_list->GetRowCount());

    Mouse(wxEVT_LEFT_DOWN, 0, 60);
    Key(WXK_RIGHT);
    EXPECT_TRUE(m_model.IsExpanded(m_dominoes));
    Key(WXK_LEFT);
    EXPECT_FALSE(m_model.IsExpanded(m_dominoes));

    // Changes made through the model reach the widget.
    m_model.InsertItem("Cameras", nullptr, nullptr);
    EXPECT_EQ(3u, m_list->GetRowCount());
    m_frame->Update();
}

// The expand glyphs are the editor's bitmap 343 cut in two: drawn at the row's top left, the
// picture's magenta lets the row's fill through and every other pixel shows as it is.
TEST_F(TreeListCtrl, ExpandGlyphsAreTheEditorsPicturesDrawnTransparently)
{
    const TxPicture strip = LoadResourcePicture(CTxTreeListCtrl::kExpandGlyphBitmap);
    ASSERT_EQ(28, strip.width);
    ASSERT_EQ(14, strip.height);
    ASSERT_EQ(2u, m_list->GetExpandGlyphs().size());
    for (bool expanded : {false, true})
    {
        SCOPED_TRACE(expanded ? "expanded" : "collapsed");
        if (expanded)
            m_model.Expand(m_dominoes);
        const int height = m_list->GetRowPixels();
        ASSERT_GE(height, 14);
        wxBitmap canvas(100, height);
        {
            wxMemoryDC dc(canvas);
            m_list->DrawRow(dc, 0, wxRect(0, 0, 100, height));
        }
        const wxImage drawn = canvas.ConvertToImage();
        int shown = 0, clear = 0;
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 14; ++x)
            {
                const std::size_t at =
                    (static_cast<std::size_t>(y) * 28 + static_cast<std::size_t>(x + (expanded ? 14 : 0))) * 3;
                const unsigned char r = strip.rgb[at], g = strip.rgb[at + 1], b = strip.rgb[at + 2];
                const bool magenta = r == 255 && g == 0 && b == 255;
                if (magenta)
                {
                    EXPECT_FALSE(drawn.GetRed(x, y) == 255 && drawn.GetGreen(x, y) == 0 && drawn.GetBlue(x, y) == 255);
                    ++clear;
                }
                else
                {
                    EXPECT_EQ(r, drawn.GetRed(x, y));
                    EXPECT_EQ(g, drawn.GetGreen(x, y));
                    EXPECT_EQ(b, drawn.GetBlue(x, y));
                    ++shown;
                }
            }
        EXPECT_GT(shown, 0);
        EXPECT_GT(clear, 0);
    }
}
