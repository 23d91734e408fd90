// The generated fonts drawn by the OpenGL driver under an X server: the driver's glyph quads
// sample each character's own cell, and a printed text leaves ink in every character's place and
// none outside the text. The driver's embedded default font is the catalogue's SET 103, made by
// the same writer.
#include "test_draw_support.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

#include "content_test_support.h"
#include "zelMemoryStream.h"
#include "zelOGLDefaultFont.h"
#include "zelOGLTextLayout.h"
#include "zelVFont.h"

namespace
{

using zelVideoNamespace::_RASTER_TEXT_PARAMS;

// The limits start inverted, minimum high and maximum low, so the first vertex folded in replaces
// them all.
struct Quad
{
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    float uMin = 1e9f, vMin = 1e9f, uMax = -1e9f, vMax = -1e9f;
};

class FontDrawTest : public DrawTest
{
protected:
    static std::vector<CatalogueEntry> Fonts()
    {
        std::vector<CatalogueEntry> out;
        for (const CatalogueEntry& e : ReadCatalogueRows())
            if (e.kind == "font")
                out.push_back(e);
        return out;
    }

    // The caller owns the returned font and must release it. The stream is finished with once the
    // font has loaded.
    CZelVFont* Load(const CatalogueEntry& e)
    {
        const auto bytes = Packed(e);
        auto* stream = new CZelMemoryStream(bytes.data(), ZELDWORD(bytes.size()), 0);
        CZelVFont* font = engine->LoadFont(stream, long(bytes.size()), 0);
        stream->Release();
        return font;
    }

    // The quads the driver lays out for a text at the window's top left, scale 1, in window
    // pixels (rows from the top), with the extremes of their texture coordinates.
    std::vector<Quad> Layout(CZelVFont* font, const std::string& text)
    {
        // The record ends in its text, so the buffer is sized from the offset of szText plus the
        // text, its NUL and 8 spare bytes. Zero filling gives the fields not set below a defined
        // value.
        std::vector<unsigned char> storage(offsetof(_RASTER_TEXT_PARAMS, szText) + text.size() + 1 + 8, 0);
        auto* record = reinterpret_cast<_RASTER_TEXT_PARAMS*>(storage.data());
        // The same flags as the Print call in the test; they must stay equal, or the computed
        // quads would no longer describe the printed text.
        record->dwFlags = 0x01 | 0x20;
        record->x1 = 0;
        record->y1 = 0;
        record->x2 = float(kWidth);
        record->y2 = float(kHeight);
        record->xScale = 1;
        record->yScale = 1;
        std::memcpy(record->szText, text.c_str(), text.size() + 1);
        T_ZELArray<long> lines;
        VDouble size{0, 0};
        // Has to run before Build, which takes the line array filled in here.
        context->CalculateTextSize(font, record, size, &lines);
        const long glyphs = CZelVOpenGLTextLayout::CountGlyphs(record->szText);
        // Each glyph is two triangles, 6 vertices, with 3 position floats and 2 texture floats
        // apiece: 18 and 12. Three characters need 54 and 36.
        std::vector<float> positions(std::size_t(glyphs) * 18), texCoords(std::size_t(glyphs) * 12);
        const long quads =
            CZelVOpenGLTextLayout::Build(font, record, 0, lines, 0.5f, positions.data(), texCoords.data());
        std::vector<Quad> out(static_cast<std::size_t>(quads));
        for (std::size_t q = 0; q < out.size(); ++q)
            for (int i = 0; i < 6; ++i)
            {
                // Quad q starts at float 18q in the positions and 12q in the texture coordinates;
                // for q = 1 and i = 2 that is 24 and 16.
                const float* p = &positions[q * 18 + std::size_t(i) * 3];
                const float* t = &texCoords[q * 12 + std::size_t(i) * 2];
                out[q].left = std::min(out[q].left, p[0]);
                out[q].right = std::max(out[q].right, p[0]);
                out[q].top = std::min(out[q].top, p[1]);
                out[q].bottom = std::max(out[q].bottom, p[1]);
                out[q].uMin = std::min(out[q].uMin, t[0]);
                out[q].uMax = std::max(out[q].uMax, t[0]);
                out[q].vMin = std::min(out[q].vMin, t[1]);
                out[q].vMax = std::max(out[q].vMax, t[1]);
            }
        return out;
    }
};

// First compares the computed quads with the glyph cells, then prints the same text and uses those
// quads to decide where lit pixels may and must appear.
TEST_F(FontDrawTest, QuadsSampleTheirOwnCellsAndPrintedTextInksEachCharactersPlace)
{
    context->SetViewport(0, 0, kWidth, kHeight);
    const auto fonts = Fonts();
    ASSERT_EQ(fonts.size(), 5u);
    for (const CatalogueEntry& e : fonts)
    {
        SCOPED_TRACE(e.Name());
        const bool latin1 = e.module != "zelogl";
        const int cellHeight = latin1 ? 32 : 48;
        // A capital, a Latin-1 letter (e acute) where the font has one, and a figure.
        const std::string text = latin1 ? "H\xE9"
                                          "4"
                                        : "Hx4";
        CZelVFont* font = Load(e);
        ASSERT_NE(font, nullptr);
        ASSERT_NE(font->GetMaterial(), nullptr);

        const std::vector<Quad> quads = Layout(font, text);
        // The loops below pair quad i with character i, which needs exactly one quad per
        // character.
        ASSERT_EQ(quads.size(), text.size());
        for (std::size_t i = 0; i < quads.size(); ++i)
        {
            // Goes through unsigned char because 0xE9 would be negative where char is signed; here
            // it must be 233.
            const int code = static_cast<unsigned char>(text[i]);
            // Sixteen cells a row, with v counted from the bottom. H is 72, column 8 and row 4:
            // left is 256 / 512 = 0.5, and top is 1 - 128 / 512 = 0.75 with 32-pixel cells or
            // 0.625 with 48-pixel ones.
            const float cellLeft = float(code % 16 * 32) / 512, cellTop = 1 - float(code / 16 * cellHeight) / 512;
            EXPECT_GE(quads[i].uMin, cellLeft - 1e-6f) << i;
            EXPECT_LE(quads[i].uMax, cellLeft + 32.0f / 512 + 1e-6f) << i;
            EXPECT_LE(quads[i].vMax, cellTop + 1e-6f) << i;
            EXPECT_GE(quads[i].vMin, cellTop - float(cellHeight) / 512 - 1e-6f) << i;
        }
        // Text running past the window edge would be cut off, and the pixel counts below would
        // then say nothing about its last character.
        ASSERT_LE(quads.back().right, float(kWidth)) << "the text fits the window";

        CZelVFont* previous = context->SetFont(font);
        // Removes the previous font's text, which would otherwise be counted as ink of this one.
        glClear(GL_COLOR_BUFFER_BIT);
        context->BeginRender();
        context->SetMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1, 1, 1, 1);
        context->EnableLighting(0);
        context->Print(VBox{VTriple{-1, 1, 0}, VTriple{1, -1, 0}}, text.c_str(), 0x01 | 0x20);
        context->EndRender();
        // Puts the earlier font back before this one is released at the end of the round.
        context->SetFont(previous);

        // Window rows from the top: pixel (x, y) is read at row kHeight - 1 - y.
        const auto lit = [&](int x, int y) { return Lit(Pixel(x, kHeight - 1 - y)); };
        const Quad& last = quads.back();
        int outside = 0;
        // Allows one pixel of margin at the left, right and bottom. There is no limit above
        // because the text starts at the window's top row.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (x < int(quads.front().left) - 1 || x > int(last.right) + 1 || y > int(last.bottom) + 1)
                    outside += lit(x, y);
        EXPECT_EQ(outside, 0) << "no ink outside the text";
        for (std::size_t i = 0; i < quads.size(); ++i)
        {
            int inside = 0;
            for (int y = int(quads[i].top); y < int(quads[i].bottom); ++y)
                for (int x = int(quads[i].left); x < int(quads[i].right); ++x)
                    inside += lit(x, y);
            // Asks for more than 6 lit pixels, so a few stray ones from a neighbouring glyph do
            // not pass for a character.
            EXPECT_GT(inside, 6) << "ink in the place of character " << i;
        }
        font->Release();
    }
}

TEST_F(FontDrawTest, DriversDefaultFontIsTheCataloguesSet103)
{
    // Built by hand instead of being read from the catalogue, so the values must follow the field
    // order of CatalogueEntry.
    const CatalogueEntry set103{"zelogl", "SET", "font", "-", "-", "", "final", 103};
    const auto packed = Packed(set103);
    // Sizes must agree first, since memcmp reads that many bytes from both arrays.
    ASSERT_EQ(packed.size(), std::size_t(g_zelOGLDefaultFontSize));
    EXPECT_EQ(std::memcmp(packed.data(), g_zelOGLDefaultFont, packed.size()), 0);
}

} // namespace
