// The game core's generated pictures as its call sites read them: decoded by the image library in
// the format each load passes, power-of-two sides, colour keys that hide only what should not
// show, and the atlases' regions where the domino geometry and the heads-up display look for them.
// A contact sheet of every picture is written next to the test for review (not asserted).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <set>

#include "CxImage.h"
#include "content_test_support.h"

namespace
{

struct Rgba
{
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool Black() const { return r == 0 && g == 0 && b == 0; }
    // Transparent under texture flag 4: red, green and blue all 2 or less.
    bool Keyed() const { return r <= 2 && g <= 2 && b <= 2; }
};

// A decoded picture, top row first.
struct Picture
{
    int width = 0, height = 0;
    bool alpha = false;
    int hotX = 0, hotY = 0; // cursors
    std::vector<Rgba> pixels;

    const Rgba& At(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    // The pixel under texture coordinates (u right, v down from the top row).
    const Rgba& AtUV(double u, double v) const
    {
        const int x = std::clamp(int(u * width), 0, width - 1);
        const int y = std::clamp(int(v * height), 0, height - 1);
        return At(x, y);
    }
};

int FormatOf(const std::string& kind)
{
    if (kind == "JPEG")
        return ZEL_IMAGE_FORMAT_JPEG;
    if (kind == "PNG")
        return ZEL_IMAGE_FORMAT_PNG;
    return ZEL_IMAGE_FORMAT_BMP; // BMP, and DIB once given its file header
}

// A bitmap resource is a DIB without its 14-byte file header; the loaders read it as a BMP file.
std::vector<unsigned char> AsFile(const CatalogueEntry& e)
{
    const auto packed = Packed(e);
    std::vector<unsigned char> bytes(packed.begin(), packed.end());
    if (e.kind != "DIB" || bytes.size() < 40)
        return bytes;
    const std::uint32_t total = std::uint32_t(bytes.size() + 14);
    const std::uint32_t offset = 14 + LE32(packed, 0);
    std::vector<unsigned char> file = {'B', 'M'};
    for (std::uint32_t v : {total, 0u, offset})
        for (int i = 0; i < 4; ++i)
            file.push_back(std::uint8_t(v >> (8 * i)));
    file.insert(file.end(), bytes.begin(), bytes.end());
    return file;
}

bool Decode(const CatalogueEntry& e, int format, Picture& out)
{
    const auto bytes = AsFile(e);
    CxImage image;
    if (!image.Decode(bytes.data(), bytes.size(), format))
        return false;
    out.width = int(image.GetWidth());
    out.height = int(image.GetHeight());
    out.alpha = image.AlphaIsValid();
    out.pixels.resize(std::size_t(out.width) * std::size_t(out.height));
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
        {
            Rgba& p = out.pixels[std::size_t(y) * std::size_t(out.width) + std::size_t(x)];
            image.GetPixelColor(std::uint32_t(x), std::uint32_t(out.height - 1 - y), p.r, p.g, p.b, p.a);
        }
    return true;
}

// A Windows cursor or icon file of one 32-bit picture, as the generator writes it: the
// directory, its entry (hot spot of a cursor) and a double-height bitmap, colour rows bottom up.
bool DecodeIconFile(const CatalogueEntry& e, Picture& out)
{
    const auto b = Packed(e);
    if (b.size() < 22 + 40 || LE16(b, 2) != (e.kind == "CUR" ? 2 : 1) || LE16(b, 4) != 1)
        return false;
    const std::uint32_t at = LE32(b, 18);
    if (at + 40 > b.size() || LE32(b, at) != 40 || LE16(b, at + 14) != 32)
        return false;
    out.width = int(LE32(b, at + 4));
    out.height = int(LE32(b, at + 8)) / 2;
    out.hotX = LE16(b, 10);
    out.hotY = LE16(b, 12);
    if (out.width <= 0 || out.height <= 0 || at + 40 + std::size_t(out.width * out.height) * 4 > b.size())
        return false;
    out.alpha = true;
    out.pixels.resize(std::size_t(out.width) * std::size_t(out.height));
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
        {
            const std::size_t p =
                at + 40 + (std::size_t(out.height - 1 - y) * std::size_t(out.width) + std::size_t(x)) * 4;
            out.pixels[std::size_t(y) * std::size_t(out.width) + std::size_t(x)] = {b[p + 2], b[p + 1], b[p], b[p + 3]};
        }
    return true;
}

// The stock cursors of slots 2 and 3 are loaded with flags 0: their alpha says what shows.
bool WithAlpha(const std::string& key)
{
    return key == "SURFACE 280" || key == "SURFACE 281";
}

bool PowerOfTwo(int side)
{
    return side > 0 && side <= 2048 && (side & (side - 1)) == 0;
}

class PictureTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        for (const CatalogueEntry& e : ReadCatalogueRows())
        {
            if (e.status != "final")
                continue;
            if (e.module == "editor" || e.module == "stockbars" || e.module == "txchronobar")
            {
                if (e.kind != "DIB" && e.kind != "CUR" && e.kind != "ICO")
                    continue;
                Picture p;
                if (e.kind == "DIB" ? Decode(e, ZEL_IMAGE_FORMAT_BMP, p) : DecodeIconFile(e, p))
                    decoded->emplace(Key(e), p);
                interfaceRows->push_back(e);
                continue;
            }
            if (e.module != "tumblemgr" && e.module != "stdpack")
                continue;
            if (e.kind != "BMP" && e.kind != "JPEG" && e.kind != "PNG" && e.kind != "DIB")
                continue;
            Picture p;
            if (Decode(e, FormatOf(e.kind), p))
                decoded->emplace(Key(e), p);
            rows->push_back(e);
        }
    }

    // The game core's pictures by type and id; the editor's and its plug-ins' by module too.
    static std::string Key(const CatalogueEntry& e)
    {
        const std::string key = (e.type == "2" ? std::string("bitmap") : e.type) + " " + std::to_string(e.id);
        return e.module == "tumblemgr" || e.module == "stdpack" ? key : e.module + " " + key;
    }

    static const Picture& Get(const std::string& key)
    {
        static const Picture none;
        const auto found = decoded->find(key);
        return found == decoded->end() ? none : found->second;
    }

    static inline std::vector<CatalogueEntry>* rows = new std::vector<CatalogueEntry>();
    // The editor's, the stock toolbars' and the time bar's pictures, cursors and icon.
    static inline std::vector<CatalogueEntry>* interfaceRows = new std::vector<CatalogueEntry>();
    static inline std::map<std::string, Picture>* decoded = new std::map<std::string, Picture>();
};

TEST_F(PictureTest, EveryPictureDecodesInItsFormatAndByDetectionWithPowerOfTwoSides)
{
    const auto core =
        std::count_if(rows->begin(), rows->end(), [](const CatalogueEntry& e) { return e.module == "tumblemgr"; });
    EXPECT_EQ(core, 77) << "49 SURFACE images, 3 PNG resources and 25 bitmaps";
    for (const CatalogueEntry& e : *rows)
    {
        SCOPED_TRACE(Key(e));
        const Picture& p = Get(Key(e));
        ASSERT_GT(p.width, 0) << "decodes as " << e.kind;
        EXPECT_TRUE(PowerOfTwo(p.width)) << p.width;
        EXPECT_TRUE(PowerOfTwo(p.height)) << p.height;
        Picture detected;
        EXPECT_TRUE(Decode(e, ZEL_IMAGE_FORMAT_UNKNOWN, detected));
    }
}

// What each picture loaded with flag 4 must show: everything (no pixel keyed), or shapes on a
// keyed background (some exact black, some visible, nothing near black that is not exact black).
TEST_F(PictureTest, ColourKeysHideOnlyTheBackground)
{
    const std::set<std::string> opaque = {"SURFACE 103", "SURFACE 114", "SURFACE 131", "SURFACE 132", "SURFACE 224",
                                          "SURFACE 242", "SURFACE 259", "SURFACE 299", "bitmap 133", "bitmap 172",
                                          "bitmap 185", "bitmap 205",
                                          // the parrots' feathers wrap their models whole
                                          "SURFACE 248", "SURFACE 261", "SURFACE 262", "SURFACE 263", "SURFACE 264",
                                          "SURFACE 266", "SURFACE 267", "SURFACE 268", "SURFACE 269", "SURFACE 270"};
    for (const CatalogueEntry& e : *rows)
    {
        const std::string key = Key(e);
        SCOPED_TRACE(key);
        const Picture& p = Get(key);
        ASSERT_GT(p.width, 0);
        std::size_t black = 0, visible = 0, nearBlack = 0, clear = 0;
        for (const Rgba& c : p.pixels)
        {
            black += c.Black();
            visible += !c.Keyed();
            nearBlack += c.Keyed() && !c.Black();
            clear += c.a == 0;
        }
        if (WithAlpha(key))
        {
            EXPECT_TRUE(p.alpha) << "loaded with flags 0: the alpha channel says what shows";
            EXPECT_GT(clear, 0u);
            EXPECT_GT(p.pixels.size() - clear, 0u);
            continue;
        }
        EXPECT_GT(visible, 0u);
        if (opaque.count(key) != 0 || e.module == "stdpack")
        {
            EXPECT_EQ(black + nearBlack, 0u) << "a fully shown picture has no keyed pixel";
        }
        else
        {
            EXPECT_GT(black, 0u) << "a keyed background";
        }
        if (key != "bitmap 220" && e.kind != "JPEG") // the radial gradient fades through the key
        {
            EXPECT_EQ(nearBlack, 0u) << "dark colours meant to show stay above the key";
        }
    }
}

// The dice positions of 1 to 4 pips in a half face, as fractions of the half.
const std::array<std::vector<std::pair<double, double>>, 5> kPips = {{
    {},
    {{0.5, 0.5}},
    {{0.25, 0.25}, {0.75, 0.75}},
    {{0.25, 0.25}, {0.5, 0.5}, {0.75, 0.75}},
    {{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}},
}};

TEST_F(PictureTest, DominoAtlasCellsShowEachLayoutsPips)
{
    const Picture& p = Get("SURFACE 103");
    ASSERT_EQ(p.width, 256);
    ASSERT_EQ(p.height, 256);
    const auto dark = [](const Rgba& c) { return c.r < 100 && c.g < 100 && c.b < 100; };
    for (int layout = 0; layout < 8; ++layout)
    {
        SCOPED_TRACE("layout " + std::to_string(layout));
        // The geometry's cell: u from column * 0.23 - 0.01, 0.23 wide; v from row * 0.5 down by
        // 0.5 (wrapping), so row 0 is the lower half of the picture and row 1 the upper.
        const int column = layout % 4, row = (layout / 4) % 2;
        const double u0 = column * 0.23 - 0.01;
        const double top = row == 1 ? 0.0 : 0.5;
        const int counts[2] = {layout % 4 + 1, layout / 4 + 1};
        for (int half = 0; half < 2; ++half)
        {
            const std::set<std::pair<double, double>> lit(kPips[counts[half]].begin(), kPips[counts[half]].end());
            for (const auto& spot : kPips[4])
                for (const auto& s : {spot, std::make_pair(0.5, 0.5)})
                {
                    const double u = std::fmod(u0 + s.first * 0.23 + 1.0, 1.0);
                    const double v = top + half * 0.25 + s.second * 0.25;
                    EXPECT_EQ(dark(p.AtUV(u, v)), lit.count(s) != 0)
                        << "half " << half << " spot " << s.first << "," << s.second;
                }
        }
    }
    // The side strip, u 0.88-0.97 and v 0-0.75, is plain face colour.
    for (double v : {0.05, 0.4, 0.7})
        EXPECT_FALSE(dark(p.AtUV(0.925, v))) << v;
}

TEST_F(PictureTest, FixedRegionsOfTheSheetsAndBanners)
{
    const Picture& hud = Get("bitmap 174");
    ASSERT_EQ(hud.width, 256);
    ASSERT_EQ(hud.height, 256);
    // Key button at u 0.68-1, v 0-0.31, hint token at u 0.68-1, v 0.31-0.62: both shown around
    // their centres, keyed at the sheet's edges between them, nothing below them.
    for (double v : {0.08, 0.155, 0.23, 0.4, 0.465, 0.54})
        EXPECT_FALSE(hud.AtUV(0.84, v).Keyed()) << v;
    EXPECT_TRUE(hud.AtUV(0.681, 0.31).Keyed());
    EXPECT_TRUE(hud.AtUV(0.84, 0.8).Keyed());

    const Picture& gradient = Get("bitmap 220");
    const Rgba& centre = gradient.AtUV(0.5, 0.5);
    EXPECT_GE(std::min({centre.r, centre.g, centre.b}), 245);
    for (const auto& [u, v] : {std::pair{0.0, 0.0}, {0.999, 0.5}, {0.5, 0.999}, {0.0, 0.999}})
        EXPECT_TRUE(gradient.AtUV(u, v).Black()) << u << "," << v;
    const Rgba& half = gradient.AtUV(0.5, 0.25);
    EXPECT_NEAR(int(half.r), 128, 12) << "grey halfway to the rim";

    const Picture& banner = Get("bitmap 222");
    EXPECT_EQ(banner.width, banner.height * 4);
    // Its words stand between the stars: gold letters on the red ribbon along its middle row,
    // gold nowhere on the ribbon above and below them.
    const auto gold = [](const Rgba& p) { return p.r > 200 && p.g > 150 && p.b < 120; };
    const auto goldShare = [&](double v) {
        int count = 0, all = 0;
        for (double u = 0.25; u <= 0.75; u += 1.0 / banner.width, ++all)
            count += gold(banner.AtUV(u, v)) ? 1 : 0;
        return double(count) / double(all);
    };
    EXPECT_GT(goldShare(0.5), 0.2) << "no words on the banner";
    EXPECT_EQ(goldShare(0.2), 0.0);
    EXPECT_EQ(goldShare(0.8), 0.0);

    // The locked-lid sheet: the same lid in each of 3 x 3 cells, keyed between them.
    const Picture& lids = Get("SURFACE 239");
    ASSERT_GT(lids.width, 0);
    for (int cy = 0; cy < 3; ++cy)
        for (int cx = 0; cx < 3; ++cx)
        {
            const double u = (cx + 0.5) / 3.0, v = (cy + 0.5) / 3.0;
            EXPECT_FALSE(lids.AtUV(u, v + 0.1 / 3.0).Keyed()) << cx << "," << cy;
            EXPECT_TRUE(lids.AtUV(cx / 3.0 + 0.004, cy / 3.0 + 0.004).Keyed()) << cx << "," << cy;
        }
}

TEST_F(PictureTest, StandardPackSkiesAndPanelsAreTwoToOneStillsSquare)
{
    int skies = 0, stills = 0, textures = 0, panels = 0;
    for (const CatalogueEntry& e : *rows)
    {
        if (e.module != "stdpack")
            continue;
        const Picture& p = Get(Key(e));
        SCOPED_TRACE(Key(e));
        if (e.id < 10)
        {
            ++skies;
            EXPECT_EQ(p.width, 2 * p.height);
        }
        else if (e.id < 20)
        {
            ++stills;
            EXPECT_EQ(p.width, p.height);
        }
        else if (e.id < 40)
        {
            ++textures;
            EXPECT_GE(p.width, 128);
        }
        else
        {
            ++panels;
            EXPECT_EQ(p.width, 2 * p.height);
            // The lines of text are drawn: bright glyph pixels on the dark board.
            const auto lit =
                std::count_if(p.pixels.begin(), p.pixels.end(), [](const Rgba& c) { return c.r > 200 && c.b > 80; });
            EXPECT_GT(lit, 500) << "text over the board";
        }
    }
    EXPECT_EQ(skies, 5);
    EXPECT_EQ(stills, 2);
    EXPECT_EQ(textures, 16);
    EXPECT_EQ(panels, 5) << "the credit panels";
}

// The editor's and its plug-ins' pictures by the transparency their users apply: toolbar pictures
// on silver grey (the image list's mask colour), tab and tree pictures on magenta, the thumbnail
// window's materials keyed by texture flag 4, cursors and the icon by alpha, the rest opaque.
// Each must show something besides its background, at the size its row gives.
TEST_F(PictureTest, EditorPicturesShowOverTheBackgroundTheirUsersMakeTransparent)
{
    EXPECT_EQ(interfaceRows->size(), 128u) << "41 stock toolbar pictures, 85 of the editor, 2 of the time bar";
    const auto isColour = [](const Rgba& c, int r, int g, int b) { return c.r == r && c.g == g && c.b == b; };
    std::set<std::vector<std::uint8_t>> toolbarLooks;
    for (const CatalogueEntry& e : *interfaceRows)
    {
        const std::string key = Key(e);
        SCOPED_TRACE(key);
        const Picture& p = Get(key);
        ASSERT_GT(p.width, 0) << "decodes as " << e.kind;
        if (!e.Rule("width").empty())
        {
            EXPECT_EQ(p.width, std::stoi(e.Rule("width")));
        }
        if (!e.Rule("height").empty())
        {
            EXPECT_EQ(p.height, std::stoi(e.Rule("height")));
        }
        if (e.Rule("pow2") == "1")
        {
            EXPECT_TRUE(PowerOfTwo(p.width) && PowerOfTwo(p.height));
        }
        const std::size_t total = p.pixels.size();
        const auto count = [&](auto pred) {
            return std::size_t(std::count_if(p.pixels.begin(), p.pixels.end(), pred));
        };
        const bool toolbar = (e.kind == "DIB" && e.Rule("bytes") == "3112") || key == "editor bitmap 321" ||
                             key == "txchronobar bitmap 1";
        if (e.kind == "CUR" || e.kind == "ICO")
        {
            const std::size_t clear = count([](const Rgba& c) { return c.a == 0; });
            EXPECT_GT(clear, total / 4) << "the shape is cut out by its alpha";
            EXPECT_GT(total - clear, total / 20);
            if (e.kind == "CUR")
            {
                ASSERT_LT(p.hotX, p.width);
                ASSERT_LT(p.hotY, p.height);
                // The hot spot lies on the shape or right beside it.
                int nearest = 99;
                for (int y = 0; y < p.height; ++y)
                    for (int x = 0; x < p.width; ++x)
                        if (p.At(x, y).a != 0)
                            nearest = std::min(nearest, std::max(std::abs(x - p.hotX), std::abs(y - p.hotY)));
                EXPECT_LE(nearest, 2);
            }
        }
        else if (toolbar)
        {
            const std::size_t silver = count([&](const Rgba& c) { return isColour(c, 192, 192, 192); });
            EXPECT_GT(silver, 0u) << "transparent background";
            EXPECT_GT(total - silver, total / 12) << "a picture over it";
            if (e.module == "stockbars")
            {
                std::vector<std::uint8_t> look;
                for (const Rgba& c : p.pixels)
                    look.insert(look.end(), {c.r, c.g, c.b});
                EXPECT_TRUE(toolbarLooks.insert(look).second) << "each tool has its own picture";
            }
        }
        else if (key == "editor bitmap 400" || key == "editor bitmap 405" || key == "editor bitmap 164" ||
                 key == "editor bitmap 343")
        {
            const std::size_t magenta = count([&](const Rgba& c) { return isColour(c, 255, 0, 255); });
            EXPECT_GT(magenta, 0u);
            EXPECT_GT(total - magenta, total / 8);
        }
        else if (key == "editor bitmap 468" || key == "editor bitmap 485")
        {
            EXPECT_GT(count([](const Rgba& c) { return c.Black(); }), total / 8) << "keyed around the shape";
            EXPECT_GT(count([](const Rgba& c) { return !c.Keyed(); }), total / 8);
            EXPECT_EQ(count([](const Rgba& c) { return c.Keyed() && !c.Black(); }), 0u);
        }
        else if (key == "editor bitmap 435")
        {
            const std::size_t black = count([](const Rgba& c) { return c.Black(); });
            const std::size_t white = count([&](const Rgba& c) { return isColour(c, 255, 255, 255); });
            EXPECT_GT(black, total / 20) << "black notes";
            EXPECT_EQ(black + white, total) << "on white";
        }
        else
        {
            // Opaque pictures: not one flat colour.
            const Rgba& first = p.pixels.front();
            EXPECT_GT(count([&](const Rgba& c) { return !isColour(c, first.r, first.g, first.b); }), total / 10);
        }
    }
    // The skies of the sky choice differ from each other.
    EXPECT_NE(Get("editor bitmap 511").pixels.front().b, Get("editor bitmap 512").pixels.front().b);
}

// Digits of 3 x 5 cells for the contact sheet's labels.
const char* const kDigits[10] = {"111101101101111", "010110010010111", "111001111100111", "111001011001111",
                                 "101101111001001", "111100111001111", "111100111101111", "111001010010010",
                                 "111101111101111", "111101111001111"};

TEST_F(PictureTest, WritesAContactSheet)
{
    // Cells of 136 x 150: the picture scaled to fit 128 x 128, its number below it; beside the
    // number, bitmaps carry one bar, PNG two, the standard pack's MATERIAL three, SURFACE none.
    constexpr int kCellW = 136, kCellH = 150, kColumns = 10;
    std::vector<CatalogueEntry> all = *rows;
    all.insert(all.end(), interfaceRows->begin(), interfaceRows->end());
    const int rowsCount = int((all.size() + kColumns - 1) / kColumns);
    CxImage sheet;
    ASSERT_TRUE(sheet.Create(kCellW * kColumns, std::uint32_t(kCellH * rowsCount), 24));
    const int sheetH = kCellH * rowsCount;
    auto put = [&](int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        sheet.SetPixelColor(std::uint32_t(x), std::uint32_t(sheetH - 1 - y), r, g, b);
    };
    for (int y = 0; y < sheetH; ++y)
        for (int x = 0; x < kCellW * kColumns; ++x)
            put(x, y, 96, 0, 96); // magenta shows where a picture is keyed
    for (std::size_t i = 0; i < all.size(); ++i)
    {
        const CatalogueEntry& e = all[i];
        const Picture& p = Get(Key(e));
        const int ox = int(i % kColumns) * kCellW + 4, oy = int(i / kColumns) * kCellH + 4;
        if (p.width > 0)
        {
            const double s = 128.0 / std::max(p.width, p.height);
            for (int y = 0; y < int(p.height * s); ++y)
                for (int x = 0; x < int(p.width * s); ++x)
                {
                    const Rgba& c = p.At(int(x / s), int(y / s));
                    const bool core = e.module == "tumblemgr" || e.module == "stdpack";
                    const bool hidden = WithAlpha(Key(e)) || p.alpha ? c.a == 0 : core && c.Keyed();
                    if (!hidden)
                        put(ox + x, oy + y, c.r, c.g, c.b);
                }
        }
        const std::string digits = std::to_string(e.id);
        for (std::size_t d = 0; d < digits.size(); ++d)
            for (int cell = 0; cell < 15; ++cell)
                if (kDigits[digits[d] - '0'][cell] == '1')
                    for (int yy = 0; yy < 2; ++yy)
                        for (int xx = 0; xx < 2; ++xx)
                            put(ox + int(d) * 8 + (cell % 3) * 2 + xx, oy + 134 + (cell / 3) * 2 + yy, 255, 255, 255);
        const int bars = e.type == "2" ? 1 : e.type == "PNG" ? 2 : e.type == "MATERIAL" ? 3 : 0;
        for (int bar = 0; bar < bars; ++bar)
            for (int x = 0; x < 24; ++x)
                put(ox + 40 + x + bar * 28, oy + 138, 255, 255, 0);
    }
    EXPECT_TRUE(sheet.Save("content_pictures_sheet.png", ZEL_IMAGE_FORMAT_PNG));
}

} // namespace
