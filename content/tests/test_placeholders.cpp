// Every packed resource is of its catalogued kind, whatever made it: pictures carry their
// format's signature and the sizes their users need, texts parse as Lua, models and fonts are
// chunk trees. (Loading them through the video engine is tested beside this where it is built.)
#include <algorithm>
#include <cstring>

#include <lua.hpp>

#include "content_test_support.h"

namespace
{

bool PowerOfTwo(std::uint32_t n)
{
    // Subtracting one flips the lowest set bit and everything below it, so only a single-bit
    // number masks to zero: 64 & 63 is 0, but 96 & 95 is 64. Zero would pass the mask test too and
    // is excluded first.
    return n != 0 && (n & (n - 1)) == 0;
}

// Width and height from the picture's own header; false when it has none of the kind.
bool PictureSize(const CatalogueEntry& e, std::span<const unsigned char> b, std::uint32_t& w, std::uint32_t& h)
{
    // The 14-byte file header and 40-byte info header make 54 bytes. The comma expression stores
    // the sizes first and then returns the last check, so w and h are set even when the result is
    // false.
    if (e.kind == "BMP" && b.size() > 54 && b[0] == 'B' && b[1] == 'M')
        return w = LE32(b, 18), h = LE32(b, 22), LE32(b, 14) == 40 && LE32(b, 2) == b.size();
    // A DIB lacks the file header, so each field sits 14 bytes lower than in a BMP. The signed
    // cast turns away negative heights, which mark rows stored top-down.
    if (e.kind == "DIB" && b.size() > 40 && LE32(b, 0) == 40)
        return w = LE32(b, 4), h = LE32(b, 8), std::int32_t(h) > 0;
    if (e.kind == "PNG" && b.size() > 24 && std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) == 0)
    {
        // PNG numbers are big-endian, unlike the other headers read with LE32. The first byte is
        // widened before its shift so that a value of 0x80 or more cannot land in the sign bit of
        // an int.
        auto be32 = [&](std::size_t at) {
            return std::uint32_t(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
        };
        return w = be32(16), h = be32(20), true;
    }
    if (e.kind == "GIF" && b.size() > 13 && std::memcmp(b.data(), "GIF89a", 6) == 0)
        return w = LE16(b, 6), h = LE16(b, 8), b.back() == ';';
    // Comparing five bytes includes the zero that ends "JFIF". A segment's length counts its own
    // two bytes but not the two marker bytes: an APP0 of length 16 at offset 2 puts the next
    // marker at 20. Height comes before width in the frame header.
    if (e.kind == "JPEG" && b.size() > 20 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF && b[3] == 0xE0 &&
        std::memcmp(&b[6], "JFIF", 5) == 0)
    {
        // The frame header gives the size: walk the markers to SOF0.
        for (std::size_t at = 2; at + 9 < b.size(); at += 2 + (std::size_t(b[at + 2]) << 8 | b[at + 3]))
            if (b[at] == 0xFF && b[at + 1] == 0xC0)
                return h = std::uint32_t(b[at + 5]) << 8 | b[at + 6], w = std::uint32_t(b[at + 7]) << 8 | b[at + 8],
                       true;
        return false;
    }
    // A stored size of 0 means 256. The image must start at 22, straight after the 6-byte header
    // and one 16-byte directory entry, and open with a 40-byte info header.
    if ((e.kind == "CUR" || e.kind == "ICO") && b.size() > 62 && LE16(b, 2) == (e.kind == "CUR" ? 2 : 1))
        return w = b[6] ? b[6] : 256, h = b[7] ? b[7] : 256, LE32(b, 18) == 22 && LE32(b, 22) == 40;
    return false;
}

bool ParsesAsLua(std::span<const unsigned char> text, std::string& error)
{
    lua_State* L = luaL_newstate();
    // Loading compiles the text without running it. The message on failure belongs to the Lua
    // state, so it is copied into the string before lua_close frees it.
    const int status = luaL_loadbuffer(L, reinterpret_cast<const char*>(text.data()), text.size(), "=resource");
    if (status != 0)
        error = lua_tostring(L, -1);
    lua_close(L);
    return status == 0;
}

TEST(PackedResources, EachIsOfItsCataloguedKind)
{
    for (const CatalogueEntry& e : ReadCatalogueRows())
    {
        SCOPED_TRACE(e.Name() + " (" + e.kind + ")");
        const auto b = Packed(e);
        ASSERT_FALSE(b.empty());
        // An empty rule means the catalogue sets no limit. Rules are compared as decimal text, so
        // they must be written without padding.
        if (!e.Rule("bytes").empty())
        {
            EXPECT_EQ(std::to_string(b.size()), e.Rule("bytes"));
        }
        if (e.kind == "TEXT")
        {
            std::string error;
            EXPECT_TRUE(ParsesAsLua(b, error)) << error;
        }
        else if (e.kind == "model" || e.kind == "font")
        {
            ASSERT_GT(b.size(), 10u);
            EXPECT_EQ(LE32(b, 0), b.size()) << "one root record spans the whole resource";
            EXPECT_EQ(LE32(b, 4), e.kind == "model" ? 0xC0000100u : 0xC0000170u);
        }
        else if (e.kind == "FBX")
        {
            // Eighteen characters is the exact length of the binary signature, while the text form
            // needs only its first six to match.
            const std::string head(b.begin(), b.begin() + std::min<std::size_t>(b.size(), 18));
            EXPECT_TRUE(head.rfind("; FBX ", 0) == 0 || head == "Kaydara FBX Binary") << head;
        }
        else if (e.kind == "3DS")
        {
            ASSERT_GT(b.size(), 6u);
            EXPECT_EQ(LE16(b, 0), 0x4D4Du);
            EXPECT_EQ(LE32(b, 2), b.size()) << "the main chunk spans the whole resource";
        }
        else if (e.kind == "HTML")
        {
            EXPECT_NE(std::string(b.begin(), b.end()).find("<!-- Editor_Name -->"), std::string::npos);
        }
        else
        {
            // Every kind not named above lands here, so an unknown kind fails as a picture without
            // a valid header.
            std::uint32_t w = 0, h = 0;
            ASSERT_TRUE(PictureSize(e, b, w, h)) << "no valid header of its kind";
            if (e.Rule("pow2") == "1")
            {
                EXPECT_TRUE(PowerOfTwo(w) && PowerOfTwo(h)) << w << " x " << h;
            }
            if (!e.Rule("width").empty())
            {
                EXPECT_EQ(std::to_string(w), e.Rule("width"));
            }
            if (!e.Rule("height").empty())
            {
                EXPECT_EQ(std::to_string(h), e.Rule("height"));
            }
        }
    }
}

TEST(PackedResources, ToolbarPicturesAreThirtyTwoSquareTwentyFourBitDibs)
{
    for (const CatalogueEntry& e : ReadCatalogueRows())
    {
        if (e.module != "stockbars" || e.type != "2")
            continue;
        const auto b = Packed(e);
        // 40 header bytes plus 32 x 32 x 3 = 3072 pixel bytes. A row of 96 bytes is already a
        // multiple of four and needs no padding.
        ASSERT_EQ(b.size(), 3112u) << e.Name();
        EXPECT_EQ(LE32(b, 0), 40u);
        EXPECT_EQ(LE32(b, 4), 32u);
        EXPECT_EQ(LE32(b, 8), 32u);
        EXPECT_EQ(LE16(b, 14), 24u) << "bits per pixel";
        EXPECT_EQ(LE32(b, 16), 0u) << "uncompressed";
    }
}

} // namespace
