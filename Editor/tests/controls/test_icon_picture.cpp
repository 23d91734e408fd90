// Icon and cursor resources as pixels: a 3 x 2 icon file as the content generator writes it comes
// out top row first with its alpha, a cursor file with its hot spot, and damaged files are refused
// without reading past their bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "TxIconPicture.h"

using namespace editor;

namespace
{
// Builds small icon and cursor files byte by byte and checks what DecodeIcon32 makes of them.
// Put16 and Put32 append little-endian fields, and IconFile lays them out as a file header, one
// directory entry, a bitmap header, colour rows and a mask. The test decodes whole files first,
// then shortened ones, then copies with one field overwritten. Those overwrites use fixed byte
// offsets, so a change to IconFile's layout has to be carried over to them.
void Put16(std::vector<unsigned char>& out, std::uint32_t value)
{
    out.push_back(static_cast<unsigned char>(value));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

void Put32(std::vector<unsigned char>& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFFu);
    Put16(out, value >> 16);
}

// An icon file (or with a hot spot a cursor file) of one 32-bit picture; rgba rows top down.
std::vector<unsigned char> IconFile(int width, int height, const std::vector<std::uint8_t>& rgba, bool cursor = false,
                                    int hotX = 0, int hotY = 0)
{
    std::vector<unsigned char> out;
    Put16(out, 0);
    Put16(out, cursor ? 2 : 1);
    Put16(out, 1);
    out.insert(out.end(), {static_cast<unsigned char>(width), static_cast<unsigned char>(height), 0, 0});
    // A cursor's directory entry holds the hot spot where an icon's holds the planes and the bits
    // a pixel.
    Put16(out, cursor ? static_cast<std::uint32_t>(hotX) : 1);
    Put16(out, cursor ? static_cast<std::uint32_t>(hotY) : 32);
    // The mask has one bit a pixel with rows padded to 32 bits: 3 x 2 needs 4 bytes a row, 8 in
    // all.
    const std::uint32_t maskBytes = static_cast<std::uint32_t>(((width + 31) / 32) * 4 * height);
    Put32(out, 40 + static_cast<std::uint32_t>(rgba.size()) + maskBytes);
    // The picture starts after the 6-byte file header and the 16-byte directory entry.
    Put32(out, 22);
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(width));
    // The bitmap height counts the colour rows and the mask rows together, so it is twice the
    // picture's.
    Put32(out, static_cast<std::uint32_t>(height * 2));
    Put16(out, 1);
    Put16(out, 32);
    // Six zero fields after the first 16 bytes fill the header up to its 40.
    for (int i = 0; i < 6; ++i)
        Put32(out, 0);
    // Rows are stored bottom up and pixels as blue, green, red, alpha, so the decoder has to undo
    // both.
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x)
        {
            const std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
            out.insert(out.end(), {p[2], p[1], p[0], p[3]});
        }
    out.insert(out.end(), maskBytes, 0);
    return out;
}

TEST(IconPicture, ATwoRowIconComesOutTopRowFirstWithItsAlphaAndDamagedFilesAreRefused)
{
    std::vector<std::uint8_t> rgba;
    // Every pixel differs, so a swapped row or channel shows. The first has alpha 0 and must still
    // keep its colour.
    for (int i = 0; i < 6; ++i)
        rgba.insert(rgba.end(), {static_cast<std::uint8_t>(10 * i), static_cast<std::uint8_t>(100 + i),
                                 static_cast<std::uint8_t>(200 + i), static_cast<std::uint8_t>(i == 0 ? 0 : 255)});
    const std::vector<unsigned char> bytes = IconFile(3, 2, rgba);
    const TxIconPicture picture = DecodeIcon32(bytes.data(), bytes.size());
    EXPECT_EQ(3, picture.width);
    EXPECT_EQ(2, picture.height);
    EXPECT_EQ(rgba, picture.rgba);
    EXPECT_FALSE(picture.cursor);

    const std::vector<unsigned char> cursorBytes = IconFile(3, 2, rgba, true, 2, 1);
    const TxIconPicture cursor = DecodeIcon32(cursorBytes.data(), cursorBytes.size());
    EXPECT_TRUE(cursor.cursor);
    EXPECT_EQ(2, cursor.hotX);
    EXPECT_EQ(1, cursor.hotY);
    EXPECT_EQ(rgba, cursor.rgba);

    // The colour rows must be there; the mask after them is not read.
    const std::size_t colourEnd = 22 + 40 + rgba.size();
    // The file has 94 bytes and the colour rows end at 86: every length below 86 is refused, and
    // 86 itself is enough.
    for (std::size_t cut = 0; cut < colourEnd; ++cut)
        EXPECT_TRUE(DecodeIcon32(bytes.data(), cut).IsEmpty()) << cut;
    EXPECT_FALSE(DecodeIcon32(bytes.data(), colourEnd).IsEmpty());
    EXPECT_TRUE(DecodeIcon32(nullptr, bytes.size()).IsEmpty());

    struct Bad
    {
        const char* what;
        std::size_t at;
        int bytes;
        std::uint32_t value;
        bool cursor = false;
    };
    // Offsets from 6 lie in the directory entry, from 22 in the bitmap header. Hot spot 3 or 2 is
    // the first position outside 3 x 2. The offset 0xFFFFFFF0 plus 40 would wrap to 24 in 32 bits,
    // so a wrapped sum would look valid. 0xFFFFFFFC is -4, which is even, so the odd-height rule
    // alone would not catch it.
    const Bad bad[] = {
        {"another file type", 2, 2, 3},
        {"a hot spot right of the picture", 6 + 4, 2, 3, true},
        {"a hot spot under the picture", 6 + 6, 2, 2, true},
        {"two pictures", 4, 2, 2},
        {"a header inside the directory", 18, 4, 6},
        {"a header past the end", 18, 4, 0xFFFFFFF0u},
        {"another header size", 22, 4, 12},
        {"24 bits a pixel", 22 + 14, 2, 24},
        {"no width", 22 + 4, 4, 0},
        {"too wide", 22 + 4, 4, kMaxIconSide + 1},
        {"a negative height", 22 + 8, 4, 0xFFFFFFFCu},
        {"an odd bitmap height", 22 + 8, 4, 3},
        {"too high", 22 + 8, 4, 2 * (kMaxIconSide + 1)},
    };
    for (const Bad& b : bad)
    {
        SCOPED_TRACE(b.what);
        // Each case starts from an intact copy, so the one overwritten field is the reason for the
        // refusal.
        std::vector<unsigned char> damaged = b.cursor ? cursorBytes : bytes;
        std::vector<unsigned char> value;
        if (b.bytes == 2)
            Put16(value, b.value);
        else
            Put32(value, b.value);
        std::memcpy(damaged.data() + b.at, value.data(), value.size());
        EXPECT_TRUE(DecodeIcon32(damaged.data(), damaged.size()).IsEmpty());
    }
}
} // namespace
