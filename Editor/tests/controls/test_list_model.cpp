// The plain and picture lists apart from their widgets: row colours kept by position, the one
// selected row, what the parent is told on a click, a selection change and an ended edit, the
// pictures stretched from 24-bit pixels or refused, and the 24-bit bitmap reader over any bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CTxListModel.h"

using namespace editor;

namespace
{
// Checks the list models and the 24-bit bitmap reader without widgets. A model reports to one
// callback; Record makes that callback append message and row to a vector, which is then compared
// as a whole, so the order of the messages counts as well as their content. The picture model
// shares the row and selection calls of the plain one and adds pictures stretched to a fixed size.
// Dib builds bitmaps in memory for DecodeDib24, which the last test feeds with whole, shortened
// and altered bytes.
struct Told
{
    ETxListNotify message;
    int row;
};

// The callback keeps a reference to the vector, so the vector has to outlive every later call that
// notifies.
std::vector<Told>* Record(CTxListModel& list, std::vector<Told>& told)
{
    list.SetNotify([&told](const TxListNotification& n) { told.push_back({n.message, n.row}); });
    return &told;
}

// Comparing two vectors of Told needs this.
bool operator==(const Told& a, const Told& b)
{
    return a.message == b.message && a.row == b.row;
}

// A 24-bit bitmap of the pixels (rows top down, red, green, blue), stored bottom up or top down.
std::vector<unsigned char> Dib(int width, int height, const std::vector<std::uint8_t>& rgb, bool topDown)
{
    // Rows are padded to a multiple of 4 bytes: a width of 3 takes 9 bytes and is stored in 12.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    std::vector<unsigned char> bytes(40 + stride * static_cast<std::size_t>(height), 0);
    // A negative height marks rows stored top down.
    const std::int32_t header[3] = {40, width, topDown ? -height : height};
    std::memcpy(bytes.data(), header, sizeof header);
    const std::uint16_t depth = 24;
    // The depth is a 16-bit field at offset 14; header fields not written here stay zero.
    std::memcpy(bytes.data() + 14, &depth, 2);
    for (int y = 0; y < height; ++y)
    {
        // Bottom up with height 2, picture row 0 goes to stored row 1.
        const int stored = topDown ? y : height - 1 - y;
        // The index runs backwards over the channels: red (c = 0) lands at byte 2 of the pixel and
        // blue at byte 0.
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                bytes[40 + static_cast<std::size_t>(stored) * stride + static_cast<std::size_t>(x) * 3 + 2 -
                      static_cast<std::size_t>(c)] = rgb[(static_cast<std::size_t>(y * width + x)) * 3 + c];
    }
    return bytes;
}
} // namespace

TEST(ListModel, RowColoursStayWithTheirPositionsAndTextColoursClearAlone)
{
    CTxListModel list(2);
    for (const char* text : {"a", "b", "c"})
        list.AddRow(text);
    list.SetItemText(1, 1, "b2");
    EXPECT_EQ("b2", list.GetItemText(1, 1));
    EXPECT_EQ("", list.GetItemText(1, 2)) << "a column the list does not have";
    list.SetRowTextColor(1, TxRgb(255, 0, 0));
    list.SetRowBackColor(1, TxRgb(0, 0, 255));
    EXPECT_FALSE(list.GetRowTextColor(0).has_value());

    // Text and back colours are kept apart, so clearing one leaves the other.
    list.ClearRowTextColors();
    EXPECT_FALSE(list.GetRowTextColor(1).has_value());
    // A missing colour would turn into 0, which is not the blue expected, so value_or cannot hide
    // it.
    EXPECT_EQ(TxRgb(0, 0, 255), list.GetRowBackColor(1).value_or(0));

    // New rows after the old ones are gone take the colours of their positions.
    list.DeleteAllItems();
    EXPECT_EQ(0, list.GetRowCount());
    list.AddRow("x");
    list.AddRow("y");
    // DeleteAllItems removes the rows but not their colours, so the new row 1 is blue without
    // being given a colour.
    EXPECT_EQ(TxRgb(0, 0, 255), list.GetRowBackColor(1).value_or(0));
}

TEST(ListModel, OneRowIsSelectedAndTheParentHearsOfEachChange)
{
    struct Case
    {
        const char* what;
        bool pictures;
        std::vector<Told> expected;
    };
    // One click on row 2 while row 0 is selected tells three things: row 0 changed, row 2 changed,
    // then the click on row 2. The picture list has its own message for the two changes, where the
    // plain list uses the click's message for them too. The last entry comes from EndEdit.
    const Case cases[] = {
        {"plain list",
         false,
         {{WM_TXLIST_NOTIFY, 0}, {WM_TXLIST_NOTIFY, 2}, {WM_TXLIST_NOTIFY, 2}, {WM_TXLIST_ENDEDIT, 1}}},
        {"picture list",
         true,
         {{WM_TXLIST_ITEMCHANGED, 0}, {WM_TXLIST_ITEMCHANGED, 2}, {WM_TXLIST_NOTIFY, 2}, {WM_TXLIST_ENDEDIT, 1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CTxListModel plain(1);
        CTxBitmapListModel pictures(16, 16);
        CTxListModel& list = c.pictures ? static_cast<CTxListModel&>(pictures) : plain;
        for (const char* text : {"a", "b", "c"})
            list.AddRow(text);
        // SelectRow returns the number of rows, here 3, not the row chosen. No callback is set
        // yet, so this first selection is not in the record.
        EXPECT_EQ(3, list.SelectRow(0)) << "the row count";
        EXPECT_EQ(0, list.GetSelectedRow());

        std::vector<Told> told;
        Record(list, told);
        list.SelectRow(0); // no change, nothing told
        list.OnClick(2, 0);
        EXPECT_EQ(2, list.GetSelectedRow());
        list.EndEdit(1, 3, "new name");
        EXPECT_EQ(c.expected, told);

        // Minus one clears the selection, and a row past the end does the same instead of keeping
        // the old row.
        list.SelectRow(-1);
        EXPECT_EQ(-1, list.GetSelectedRow());
        list.SelectRow(7);
        EXPECT_EQ(-1, list.GetSelectedRow()) << "a row outside the list selects none";
    }
}

TEST(ListModel, AnEndedEditCarriesItsTextAndNoColumn)
{
    CTxListModel list(2);
    list.AddRow("a");
    TxListNotification last{WM_TXLIST_NOTIFY, -1, -1, ""};
    list.SetNotify([&last](const TxListNotification& n) { last = n; });
    // The edit is in column 1, yet the notification carries -1 for it.
    list.EndEdit(0, 1, "renamed");
    EXPECT_EQ(WM_TXLIST_ENDEDIT, last.message);
    EXPECT_EQ(0, last.row);
    EXPECT_EQ(-1, last.column);
    EXPECT_EQ("renamed", last.text);
    // An empty callback is allowed and has to be tested for before each notification.
    list.SetNotify(nullptr);
    list.OnClick(0, 0); // no parent: nothing told, nothing breaks
}

TEST(BitmapListModel, PicturesAreStretchedFrom24BitPixelsOrLeftEmpty)
{
    // 2 x 2 source: red, green / blue, white.
    const std::vector<std::uint8_t> quad = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    // The size given here is the one each picture is stretched to, whatever its source size.
    CTxBitmapListModel list(4, 4);

    ASSERT_TRUE(list.AddPixelsItem(2, 2, 24, quad.data(), quad.size(), "Quad"));
    const TxPicture& grown = list.GetItemPicture(0);
    ASSERT_EQ(4, grown.width);
    ASSERT_EQ(4 * 4 * 3u, grown.rgb.size());
    // Each source pixel covers a 2 x 2 corner.
    EXPECT_EQ((std::vector<std::uint8_t>{255, 0, 0}),
              std::vector<std::uint8_t>(grown.rgb.begin(), grown.rgb.begin() + 3));
    // Pixel (3, 3) starts at (3 * 4 + 3) * 3 = 45, so + 2 reads byte 47, the last of 48: the blue
    // of the white corner.
    const std::size_t lowerRight = (3 * 4 + 3) * 3;
    EXPECT_EQ(255, grown.rgb[lowerRight + 2]);

    CTxBitmapListModel one(1, 1);
    ASSERT_TRUE(one.AddPixelsItem(2, 2, 24, quad.data(), quad.size(), "Mean"));
    // (255 + 0 + 0 + 255) / 4 = 127.5 for red and blue, green likewise.
    EXPECT_EQ((std::vector<std::uint8_t>{128, 128, 128}), one.GetItemPicture(0).rgb);

    struct Refused
    {
        const char* what;
        int width;
        int height;
        int bits;
        std::size_t size;
    };
    // These pixels have no row padding, so 2 x 2 needs exactly 12 bytes and 11 is one too few.
    const Refused refused[] = {
        {"32 bits a pixel", 2, 2, 32, quad.size()},
        {"fewer bytes than the size needs", 2, 2, 24, quad.size() - 1},
        {"no width", 0, 2, 24, quad.size()},
        {"a negative height", 2, -2, 24, quad.size()},
    };
    for (const Refused& r : refused)
    {
        SCOPED_TRACE(r.what);
        EXPECT_FALSE(list.AddPixelsItem(r.width, r.height, r.bits, quad.data(), r.size, r.what));
        // A refused picture still appends its row, so the row count grows by one each time and the
        // newest row is the one to look at.
        EXPECT_TRUE(list.GetItemPicture(list.GetRowCount() - 1).IsEmpty());
        EXPECT_EQ(r.what, list.GetItemText(list.GetRowCount() - 1, 0)) << "the row is there without its picture";
    }
    // Setting pixels on a row that does not exist fails and adds none, unlike AddPixelsItem.
    EXPECT_FALSE(list.SetItemPixels(99, 2, 2, 24, quad.data(), quad.size()));
}

TEST(BitmapListModel, BitmapsAreReadBottomUpOrTopDownWithinTheirBytes)
{
    // 3 x 2 so that each row is padded by three bytes.
    std::vector<std::uint8_t> rgb(3 * 2 * 3);
    // The values run from 0 to 170 and all differ, so a swapped row, pixel or channel cannot pass.
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<std::uint8_t>(i * 10);
    for (bool topDown : {false, true})
    {
        SCOPED_TRACE(topDown ? "top down" : "bottom up");
        // The bitmap has 40 + 2 * 12 = 64 bytes. Lengths 61 to 63 hold every pixel and lack just
        // the last row's padding, and they are refused too.
        const std::vector<unsigned char> bytes = Dib(3, 2, rgb, topDown);
        const TxPicture picture = DecodeDib24(bytes.data(), bytes.size());
        EXPECT_EQ(3, picture.width);
        EXPECT_EQ(2, picture.height);
        EXPECT_EQ(rgb, picture.rgb);
        // Every cut of the bytes is refused, never read past.
        for (std::size_t cut = 0; cut < bytes.size(); ++cut)
            EXPECT_TRUE(DecodeDib24(bytes.data(), cut).IsEmpty()) << cut;
    }
    struct Bad
    {
        const char* what;
        std::size_t at;
        std::int32_t value;
    };
    // Offset 0 is the header size, which says where the pixels start: 12 would put them inside the
    // 40-byte header and 1 << 30 far past the end. INT32_MIN has no positive counterpart in 32
    // bits, so a top-down height cannot simply be negated.
    const Bad bad[] = {
        {"8 bits a pixel", 14, 8}, {"a header offset inside the header", 0, 12}, {"an offset past the end", 0, 1 << 30},
        {"too wide", 4, 1 << 20},  {"the lowest height", 8, INT32_MIN},
    };
    for (const Bad& b : bad)
    {
        SCOPED_TRACE(b.what);
        std::vector<unsigned char> bytes = Dib(3, 2, rgb, false);
        // The depth takes two bytes, the other fields four; a four-byte write at 14 would run into
        // the field after it.
        if (b.at == 14)
        {
            const auto depth = static_cast<std::uint16_t>(b.value);
            std::memcpy(bytes.data() + 14, &depth, 2);
        }
        else
            std::memcpy(bytes.data() + b.at, &b.value, 4);
        EXPECT_TRUE(DecodeDib24(bytes.data(), bytes.size()).IsEmpty());
    }
}
