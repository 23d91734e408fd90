// The one writer of the video engine's font chunk format, and the FreeType glyph drawing that
// every text the build renders goes through (font sheets, and labels over pictures). Shared by
// txassetgen and the OpenGL driver's build-time font generator; it needs only FreeType.
//
// A font is a root record 0xC0000170 "Font" (type 7) holding the sheet 0xC0000171 (type 6,
// 512 x 512 pixels of 3 bytes in blue, green, red order, the first row being the bottom of the
// sheet: white glyphs on black) and the glyph table 0xC0000172 (type 6, one record of eight
// 32-bit floats per character code k: advance, line height, cell width, cell height, then the
// texture box u left, v top, u right, v bottom with v counted from the bottom of the sheet).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace txasset
{

// A TrueType face opened at a pixel size with the renderer's settings fixed (TrueType
// interpreter version 40 whatever FREETYPE_PROPERTIES says, default hinting, 8-bit anti-aliased
// coverage), so that one FreeType version always draws the same pixels.
class GlyphFace
{
public:
    GlyphFace(const std::string& path, int pixelSize);
    ~GlyphFace();
    GlyphFace(const GlyphFace&) = delete;
    GlyphFace& operator=(const GlyphFace&) = delete;

    bool IsOpen() const { return m_face != nullptr; }
    // Renders a character (a Unicode code point); null when FreeType cannot.
    const FT_GlyphSlotRec* Render(unsigned long code);
    // Pixels from the baseline up to the top of the line, down to the lowest descent, and from
    // one baseline to the next.
    int Ascender() const;
    int Descent() const;
    int LineHeight() const;

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

// Rows top first; right and bottom excluded.
struct ClipBox
{
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Calls put(x, y, coverage) for every pixel of a rendered glyph that its coverage touches
// (coverage 1..255), the pen at (penX, baselineY) in pixels with rows growing downwards, kept
// inside the clip box.
template <typename Put>
void BlitGlyph(const FT_GlyphSlotRec& slot, int penX, int baselineY, const ClipBox& clip, Put&& put)
{
    const FT_Bitmap& bitmap = slot.bitmap;
    for (unsigned row = 0; row < bitmap.rows; ++row)
        for (unsigned column = 0; column < bitmap.width; ++column)
        {
            const int x = penX + slot.bitmap_left + int(column);
            const int y = baselineY - slot.bitmap_top + int(row);
            if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom)
                continue;
            const std::uint8_t coverage = bitmap.buffer[long(row) * bitmap.pitch + long(column)];
            if (coverage != 0)
                put(x, y, coverage);
        }
}

// What a font holds and where its glyphs go on the sheet.
struct FontSettings
{
    int pixelSize = 24;
    // Glyph records written: 128 (the OpenGL driver's default font: codes 32-126 in cells of
    // 32 x 48, 16 a row) or 256 (codes 32-126 and the Latin-1 characters 160-255 in a 16 x 16
    // grid of 32 x 32 cells, code k in column k % 16 and row k / 16 from the top).
    int glyphs = 256;
    // Smallest value of a pixel the glyph covers at all: 3 keeps faint anti-aliased edges above
    // the colour key of texture flag 4 (all channels at or below 2 are transparent); 0 writes
    // FreeType's coverage as it is.
    int inkFloor = 3;

    // The OpenGL driver's default font.
    static FontSettings Driver(int pixelSize) { return {pixelSize, 128, 0}; }
    // A font of the game and the editor: Latin-1, edges kept above the key.
    static FontSettings Latin1(int pixelSize) { return {pixelSize, 256, 3}; }
};

// The sheet's side, and the font's records' sizes.
constexpr int kFontSheetSide = 512;
constexpr std::size_t kFontSheetBytes = std::size_t(kFontSheetSide) * kFontSheetSide * 3;
constexpr std::size_t kFontGlyphRecordBytes = 32;

// Renders the face into a font chunk tree; empty with a message in error when the face cannot be
// read or the settings are not one of the layouts above, or the lines do not fit their cells.
std::vector<std::uint8_t> WriteFont(const std::string& facePath, const FontSettings& settings, std::string& error);

// The FreeType version the glyphs are drawn with ("major.minor.patch").
std::string FreeTypeVersion();

} // namespace txasset
