// The plain and picture lists' widgets on a real X display: a press selects its row and the
// parent hears of it, a selected row is drawn in the highlight colours and other rows in their
// own, a picture row shows its picture at its left, and the picture list's one column follows
// the client's width.
#include <gtest/gtest.h>

#include <vector>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/settings.h>

#include "CTxListCtrl.h"
#include "wx_display_session.h"

using namespace editor;

namespace
{
class ListCtrl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_wx.Start("editor_list_ctrl"));
        m_frame = new wxFrame(nullptr, wxID_ANY, "lists", wxDefaultPosition, wxSize(320, 240));
    }
    void TearDown() override
    {
        if (m_frame != nullptr)
            m_frame->Destroy();
        m_wx.Stop();
    }

    // The row drawn alone into a picture of its size.
    static wxImage Drawn(CTxListCtrl& list, int row, int width)
    {
        wxBitmap canvas(width, list.GetRowPixels());
        {
            wxMemoryDC dc(canvas);
            list.DrawRow(dc, row, wxRect(0, 0, width, list.GetRowPixels()));
        }
        return canvas.ConvertToImage();
    }

    static wxMouseEvent Press(CTxListCtrl& list, int row)
    {
        wxMouseEvent event(wxEVT_LEFT_DOWN);
        event.m_x = 5;
        event.m_y = row * list.GetRowPixels() + list.GetRowPixels() / 2;
        event.SetEventObject(&list);
        return event;
    }

    // The models outlive the widgets, which go with the frame at the end.
    CTxListModel m_plain{2};
    CTxBitmapListModel m_pictures{16, 24};
    editortest::WxDisplaySession m_wx;
    wxFrame* m_frame = nullptr;
};

bool IsColour(const wxImage& image, int x, int y, const wxColour& colour)
{
    return image.GetRed(x, y) == colour.Red() && image.GetGreen(x, y) == colour.Green() &&
           image.GetBlue(x, y) == colour.Blue();
}
} // namespace

TEST_F(ListCtrl, APressSelectsItsRowWhichIsDrawnHighlightedAndOthersInTheirColours)
{
    CTxListModel& model = m_plain;
    for (const char* text : {"one", "two", "three"})
        model.AddRow(text);
    std::vector<TxListNotification> told;
    model.SetNotify([&told](const TxListNotification& n) { told.push_back(n); });
    auto* list = new CTxListCtrl(m_frame, wxID_ANY, model);
    list->AddColumn("Name", 100);
    list->AddColumn("Kind", 100);
    EXPECT_EQ(3u, list->GetRowCount());
    model.SetRowBackColor(2, TxRgb(0, 128, 0));

    wxMouseEvent press = Press(*list, 1);
    list->OnLeftDown(press);
    EXPECT_EQ(1, model.GetSelectedRow());
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(WM_TXLIST_NOTIFY, told.back().message);
    EXPECT_EQ(1, told.back().row);

    // The right end of a row is past every text: only the fill shows there.
    const wxImage selected = Drawn(*list, 1, 300);
    EXPECT_TRUE(IsColour(selected, 299, 1, wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
    EXPECT_TRUE(IsColour(Drawn(*list, 2, 300), 299, 1, wxColour(0, 128, 0)));
    EXPECT_TRUE(IsColour(Drawn(*list, 0, 300), 299, 1, wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));

    model.AddRow("four");
    EXPECT_EQ(4u, list->GetRowCount()) << "the widget follows the model";
}

TEST_F(ListCtrl, APictureRowShowsItsPictureAtItsLeftOnePictureHigh)
{
    CTxBitmapListModel& model = m_pictures;
    const std::vector<std::uint8_t> red(2 * 2 * 3, 0);
    std::vector<std::uint8_t> pixels = red;
    for (std::size_t i = 0; i < pixels.size(); i += 3)
        pixels[i] = 200;
    ASSERT_TRUE(model.AddPixelsItem(2, 2, 24, pixels.data(), pixels.size(), "Brick"));
    auto* list = new CTxBitmapListCtrl(m_frame, wxID_ANY, model);
    EXPECT_EQ(24, list->GetRowPixels());
    ASSERT_EQ(1, list->GetColumnCount());

    const wxImage row = Drawn(*list, 0, 200);
    EXPECT_TRUE(IsColour(row, 0, 0, wxColour(200, 0, 0)));
    EXPECT_TRUE(IsColour(row, 15, 23, wxColour(200, 0, 0)));
    EXPECT_FALSE(IsColour(row, 16, 0, wxColour(200, 0, 0))) << "the picture ends at its width";

    // A resource picture is kept as it is stored; a missing one leaves the row without.
    EXPECT_TRUE(list->AddResourceImageItem(343, "Glyphs"));
    EXPECT_EQ(28, model.GetItemPicture(1).width);
    EXPECT_FALSE(list->AddResourceImageItem(9999, "None"));
    EXPECT_EQ(3, model.GetRowCount());

    // The one column reaches the client's right edge whatever its width.
    list->SetSize(250, 100);
    wxSizeEvent resized(list->GetSize());
    list->OnSize(resized);
    const int client = list->GetClientSize().GetWidth();
    EXPECT_EQ(0, list->ColumnAt(client - 1));
    EXPECT_EQ(-1, list->ColumnAt(client));

    std::vector<ETxListNotify> told;
    model.SetNotify([&told](const TxListNotification& n) { told.push_back(n.message); });
    wxMouseEvent press = Press(*list, 0);
    list->OnLeftDown(press);
    wxMouseEvent twice(wxEVT_LEFT_DCLICK);
    twice.m_y = 5;
    list->OnDoubleClick(twice);
    EXPECT_EQ((std::vector<ETxListNotify>{WM_TXLIST_ITEMCHANGED, WM_TXLIST_NOTIFY, WM_TXLIST_ITEMDBLCLK}), told);
}
