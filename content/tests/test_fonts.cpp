// The generated bitmap fonts as the video engine reads them: the chunk layout byte for byte,
// the sheet's orientation and colours, the glyph records' metrics and texture boxes, and the
// fonts loaded through the engine (headless driver). One table over the five fonts: the four of
// the game and the editor (256 Latin-1 records in a 16 x 16 grid of 32 x 32 cells) and the
// OpenGL driver's default font (128 records in cells of 32 x 48).
#include <algorithm>
#include <cmath>

#include "content_test_support.h"
#include "zelMemoryStream.h"
#include "zelVFont.h"
#include "zelVMaterial.h"
#include "zelVTestDriver.h"
#include "zelVTexture.h"
#include "zelVideoInit.h"

namespace
{

constexpr int kSheet = 512;
constexpr std::size_t kSheetBytes = std::size_t(kSheet) * kSheet * 3;

struct Layout
{
    int records = 0;
    int cellHeight = 0;
};

Layout LayoutOf(const CatalogueEntry& e)
{
    return e.module == "zelogl" ? Layout{128, 48} : Layout{256, 32};
}

// Codes the layout draws: printable ASCII, and in the Latin-1 fonts 160-255.
bool Drawn(int code, const Layout& layout)
{
    return (code >= 32 && code < 127) || (layout.records == 256 && code >= 160);
}

// The sheet's grey values, rows top first (the stored first row is the bottom of the sheet).
struct Sheet
{
    std::vector<std::uint8_t> grey;
    std::uint8_t At(int x, int y) const { return grey[std::size_t(y) * kSheet + std::size_t(x)]; }
};

struct Ink
{
    int count = 0, left = kSheet, top = kSheet, right = -1, bottom = -1;
};

// The inked pixels inside a rectangle of the sheet (right and bottom excluded).
Ink InkIn(const Sheet& sheet, int x0, int y0, int x1, int y1)
{
    Ink ink;
    for (int y = std::max(y0, 0); y < std::min(y1, kSheet); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, kSheet); ++x)
            if (sheet.At(x, y) != 0)
            {
                ++ink.count;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

class FontTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        for (const CatalogueEntry& e : ReadCatalogueRows())
            if (e.kind == "font")
                fonts->push_back(e);
    }

    void SetUp() override
    {
        zelVideoInit();
        engine = new CZelVTestEngine();
    }

    void TearDown() override
    {
        engine->Destroy();
        engine->Release();
        zelVideoDestroy();
    }

    CZelVFont* Load(std::span<const unsigned char> bytes)
    {
        auto* stream = new CZelMemoryStream(bytes.data(), ZELDWORD(bytes.size()), 0);
        CZelVFont* font = engine->LoadFont(stream, long(bytes.size()), 0);
        stream->Release();
        return font;
    }

    static Sheet SheetOf(std::span<const unsigned char> bytes)
    {
        Sheet sheet;
        sheet.grey.resize(std::size_t(kSheet) * kSheet);
        const std::size_t data = 14 + 10;
        for (int stored = 0; stored < kSheet; ++stored)
            for (int x = 0; x < kSheet; ++x)
                sheet.grey[std::size_t(kSheet - 1 - stored) * kSheet + std::size_t(x)] =
                    bytes[data + (std::size_t(stored) * kSheet + std::size_t(x)) * 3];
        return sheet;
    }

    static inline std::vector<CatalogueEntry>* fonts = new std::vector<CatalogueEntry>();
    CZelVTestEngine* engine = nullptr;
};

TEST_F(FontTest, ChunkLayoutIsTheRootTheSheetAndTheGlyphTable)
{
    ASSERT_EQ(fonts->size(), 5u) << "the menu, button-caption, help-bubble and overlay fonts and the driver's";
    for (const CatalogueEntry& e : *fonts)
    {
        SCOPED_TRACE(e.Name());
        const Layout layout = LayoutOf(e);
        const auto b = Packed(e);
        const std::size_t glyphBytes = std::size_t(layout.records) * 32;
        ASSERT_EQ(b.size(), 14 + (10 + kSheetBytes) + (10 + glyphBytes));
        // Root: size, tag, "Font" and its NUL, type 7.
        EXPECT_EQ(LE32(b, 0), b.size());
        EXPECT_EQ(LE32(b, 4), 0xC0000170u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[8]), 5), std::string("Font", 5));
        EXPECT_EQ(b[13], 7);
        // The sheet: unnamed, binary, exactly 786,432 bytes.
        EXPECT_EQ(LE32(b, 14), 10 + kSheetBytes);
        EXPECT_EQ(LE32(b, 18), 0xC0000171u);
        EXPECT_EQ(b[22], 0);
        EXPECT_EQ(b[23], 6);
        // The glyph table: unnamed, binary, 32 bytes a record, nothing after it.
        const std::size_t table = 14 + 10 + kSheetBytes;
        EXPECT_EQ(LE32(b, table), 10 + glyphBytes);
        EXPECT_EQ(LE32(b, table + 4), 0xC0000172u);
        EXPECT_EQ(b[table + 8], 0);
        EXPECT_EQ(b[table + 9], 6);
        // White glyphs on black: blue, green and red alike; in the Latin-1 fonts every inked pixel
        // stays above the colour key of texture flag 4.
        std::size_t keyedInk = 0, coloured = 0, ink = 0;
        for (std::size_t p = 24; p < 24 + kSheetBytes; p += 3)
        {
            coloured += b[p] != b[p + 1] || b[p] != b[p + 2];
            ink += b[p] != 0;
            keyedInk += b[p] != 0 && b[p] <= 2;
        }
        EXPECT_EQ(coloured, 0u);
        EXPECT_GT(ink, 2000u);
        if (layout.records == 256)
        {
            EXPECT_EQ(keyedInk, 0u) << "anti-aliased edges above the key";
        }
    }
}

// Codes 0-15 have no glyph, and they take the sheet's top cells: the stored rows' last 32 are
// black, while the first stored rows (the bottom of the sheet) hold the last codes' ink. Within a
// cell, an apostrophe's ink lies in the upper half of its box and a full stop's in the lower.
TEST_F(FontTest, SheetIsStoredBottomRowFirstAndGlyphsStandUpright)
{
    for (const CatalogueEntry& e : *fonts)
    {
        SCOPED_TRACE(e.Name());
        const Layout layout = LayoutOf(e);
        const auto b = Packed(e);
        ASSERT_GE(b.size(), 24 + kSheetBytes);
        const Sheet sheet = SheetOf(b);
        EXPECT_EQ(InkIn(sheet, 0, 0, kSheet, layout.cellHeight).count, 0) << "codes 0-15 are empty";
        const int lastRow = (layout.records / 16 - 1) * layout.cellHeight;
        EXPECT_GT(InkIn(sheet, 0, lastRow, kSheet, lastRow + layout.cellHeight).count, 50);

        CZelVFont* font = Load(b);
        ASSERT_NE(font, nullptr);
        for (const auto& [code, upper] :
             {std::pair{'\'', true}, std::pair{'.', false}, std::pair{'`', true}, std::pair{'_', false}})
        {
            const VBox* box = font->GetTexBounds(std::uint8_t(code));
            const int top = int(std::lround((1 - box->min.y) * kSheet));
            const int bottom = int(std::lround((1 - box->max.y) * kSheet));
            const int left = int(std::lround(box->min.x * kSheet));
            const int right = int(std::lround(box->max.x * kSheet));
            const Ink ink = InkIn(sheet, left, top, right, bottom);
            ASSERT_GT(ink.count, 0) << code;
            const int middle = (top + bottom) / 2;
            EXPECT_EQ(ink.bottom < middle, upper)
                << code << " ink rows " << ink.top << "-" << ink.bottom << " box " << top << "-" << bottom;
        }
        font->Release();
    }
}

TEST_F(FontTest, LoadedFontsHaveTheirMetricsAndBoxesInsideTheirCells)
{
    for (const CatalogueEntry& e : *fonts)
    {
        SCOPED_TRACE(e.Name());
        const Layout layout = LayoutOf(e);
        const auto b = Packed(e);
        const Sheet sheet = SheetOf(b);
        CZelVFont* font = Load(b);
        ASSERT_NE(font, nullptr);
        ASSERT_NE(font->GetMaterial(), nullptr);
        const CZelVTexture* texture = font->GetMaterial()->GetTexture(0);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetWidth(), 512u);
        EXPECT_EQ(texture->GetHeight(), 512u);
        EXPECT_EQ(font->GetGlyphCount(), ZELDWORD(layout.records));
        float tallest = 0;
        for (int code = 0; code < 256; ++code)
        {
            SCOPED_TRACE("code " + std::to_string(code));
            const VDouble* cell = font->GetFontDims(std::uint8_t(code));
            const VDouble* spacing = font->GetScreenDims(std::uint8_t(code));
            const VBox* box = font->GetTexBounds(std::uint8_t(code));
            tallest = std::max(tallest, cell->y);
            if (!Drawn(code, layout))
            {
                EXPECT_EQ(cell->x, 0.0f);
                EXPECT_EQ(cell->y, 0.0f);
                EXPECT_EQ(spacing->x, 0.0f);
                EXPECT_EQ(box->max.x, 0.0f);
                continue;
            }
            EXPECT_GT(cell->x, 0.0f);
            EXPECT_GT(cell->y, 0.0f);
            EXPECT_GT(spacing->x, 0.0f);
            EXPECT_EQ(spacing->x, cell->x) << "the advance is the quad's width";
            // The box: left edge and top at the cell's, in 0..1, v counted from the bottom.
            const int column = code % 16, row = code / 16;
            const float cellLeft = float(column * 32) / kSheet,
                        cellTop = 1.0f - float(row * layout.cellHeight) / kSheet;
            EXPECT_FLOAT_EQ(box->min.x, cellLeft);
            EXPECT_FLOAT_EQ(box->min.y, cellTop);
            EXPECT_GT(box->max.x, box->min.x);
            EXPECT_LE(box->max.x, cellLeft + 32.0f / kSheet);
            EXPECT_LT(box->max.y, box->min.y) << "the larger v at the top";
            EXPECT_GE(box->max.y, cellTop - float(layout.cellHeight) / kSheet - 1e-6f);
            EXPECT_GE(box->max.y, 0.0f);
            EXPECT_FLOAT_EQ((box->max.x - box->min.x) * kSheet, cell->x);
            EXPECT_FLOAT_EQ((box->min.y - box->max.y) * kSheet, cell->y);
            // Blanks (space and no-break space) have an advance and no ink; every other drawn
            // code shows ink inside its box.
            const int left = column * 32, top = row * layout.cellHeight;
            const Ink ink = InkIn(sheet, left, top, left + int(cell->x), top + int(cell->y));
            if (code == 32 || code == 160)
            {
                EXPECT_EQ(InkIn(sheet, left, top, left + 32, top + layout.cellHeight).count, 0);
            }
            else if (code != 173) // the soft hyphen may draw nothing
            {
                EXPECT_GT(ink.count, 0);
            }
        }
        EXPECT_EQ(font->GetHeight(), tallest);
        EXPECT_LE(tallest, float(layout.cellHeight));
        font->Release();
    }
}

} // namespace
