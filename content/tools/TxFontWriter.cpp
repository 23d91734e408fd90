// The font chunk writer and the fixed FreeType glyph renderer (see TxFontWriter.h).
#include "TxFontWriter.h"

#include <algorithm>
#include <cstring>

#include FT_DRIVER_H
#include FT_MODULE_H

namespace txasset
{
namespace
{

constexpr std::uint32_t kTagFont = 0xC0000170u;
constexpr std::uint32_t kTagSheet = 0xC0000171u;
constexpr std::uint32_t kTagGlyphs = 0xC0000172u;
constexpr std::uint8_t kTypeBinary = 6;
constexpr std::uint8_t kTypeNested = 7;
constexpr int kCellWidth = 32;
constexpr int kColumns = kFontSheetSide / kCellWidth;

// Low byte first whatever the host's byte order: 0xC0000170 goes out as 70 01 00 C0.
void PutLE32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

// A chunk record's header: total size, tag, name with its NUL, type.
void PutHeader(std::vector<std::uint8_t>& out, std::size_t dataBytes, std::uint32_t tag, const char* name,
               std::uint8_t type)
{
    // The size counts the whole record, itself included: 4 bytes of size, 4 of tag, the name's NUL
    // and the type make the 10. "Font" with no data would give 14.
    PutLE32(out, std::uint32_t(10 + std::strlen(name) + dataBytes));
    PutLE32(out, tag);
    out.insert(out.end(), name, name + std::strlen(name) + 1);
    out.push_back(type);
}

// Whether the layout draws the character code.
bool Drawn(int code, int glyphs)
{
    if (glyphs == 128)
        return code >= 32 && code < 127;
    // Codes 127 to 159 are DEL and the Latin-1 control characters; they get no picture, and their
    // records stay zero.
    return (code >= 32 && code < 127) || code >= 160;
}

} // namespace

// Failure throws nothing: it leaves m_face null, which IsOpen() reports and the other methods
// check.
GlyphFace::GlyphFace(const std::string& path, int pixelSize)
{
    if (FT_Init_FreeType(&m_library) != 0)
    {
        m_library = nullptr;
        return;
    }
    FT_UInt interpreter = TT_INTERPRETER_VERSION_40;
    // Set before the face is opened, so that its hinting runs under this interpreter and not one
    // chosen by the environment.
    FT_Property_Set(m_library, "truetype", "interpreter-version", &interpreter);
    if (FT_New_Face(m_library, path.c_str(), 0, &m_face) != 0)
    {
        m_face = nullptr;
        return;
    }
    // The sign is checked first because the cast would turn a negative size into a huge one. A
    // width of 0 means the same as the height.
    if (pixelSize <= 0 || FT_Set_Pixel_Sizes(m_face, 0, FT_UInt(pixelSize)) != 0)
    {
        FT_Done_Face(m_face);
        m_face = nullptr;
    }
}

GlyphFace::~GlyphFace()
{
    // The face goes first: FT_Done_FreeType destroys the faces its library still holds, so the
    // other order would release this one twice.
    if (m_face != nullptr)
        FT_Done_Face(m_face);
    if (m_library != nullptr)
        FT_Done_FreeType(m_library);
}

// The slot belongs to the face and the next call overwrites it, so a caller must use its bitmap
// and advance before rendering again.
const FT_GlyphSlotRec* GlyphFace::Render(unsigned long code)
{
    if (m_face == nullptr || FT_Load_Char(m_face, FT_ULong(code), FT_LOAD_RENDER) != 0)
        return nullptr;
    return m_face->glyph;
}

int GlyphFace::Ascender() const
{
    return m_face == nullptr ? 0 : int(m_face->size->metrics.ascender >> 6);
}

// FreeType's metrics are in 64ths of a pixel, with the descender negative below the baseline. The
// shift rounds down before the sign is turned, so part of a pixel counts as a whole one: -330
// gives -6, hence 6.
int GlyphFace::Descent() const
{
    return m_face == nullptr ? 0 : int(-(m_face->size->metrics.descender >> 6));
}

int GlyphFace::LineHeight() const
{
    return m_face == nullptr ? 0 : int(m_face->size->metrics.height >> 6);
}

std::vector<std::uint8_t> WriteFont(const std::string& facePath, const FontSettings& settings, std::string& error)
{
    if (settings.glyphs != 128 && settings.glyphs != 256)
    {
        error = "a font holds 128 or 256 glyph records";
        return {};
    }
    GlyphFace face(facePath, settings.pixelSize);
    if (!face.IsOpen())
    {
        error = "cannot open font face " + facePath;
        return {};
    }
    // Sixteen cells a row make 8 rows of 48 (384 pixels) or 16 rows of 32 (512), so both layouts
    // fit the sheet.
    const int cellHeight = settings.glyphs == 128 ? 48 : 32;
    const int ascender = face.Ascender();
    const int lineHeight = face.LineHeight();
    // The part of a cell a glyph's quad shows: the line, or in the grid everything from the top
    // of the line to the lowest descent.
    int boxHeight = std::min(lineHeight, cellHeight);
    if (settings.glyphs == 256)
    {
        // With an ascender of 22, a descent of 6 and a line height of 26 the box is 28 high, so
        // descents below the line still show. The 128 layout only cuts its box to the cell.
        boxHeight = std::max(lineHeight, ascender + face.Descent());
        if (boxHeight > cellHeight)
        {
            error = "the face's lines do not fit cells of 32 pixels";
            return {};
        }
    }
    // Rows top first while drawing; the stored sheet is bottom row first.
    std::vector<std::uint8_t> grey(std::size_t(kFontSheetSide) * kFontSheetSide, 0);
    // Eight floats a code, zero from the start: a code that is not drawn or fails to render keeps
    // an all-zero record, and the later records stay in place.
    std::vector<float> table(std::size_t(settings.glyphs) * 8, 0.0f);
    for (int code = 0; code < settings.glyphs; ++code)
    {
        if (!Drawn(code, settings.glyphs))
            continue;
        const FT_GlyphSlotRec* slot = face.Render(unsigned(code));
        if (slot == nullptr)
            continue;
        // For 'A' (65) this is column 1, row 4: x 32, and y 128 in the 256 layout or 192 in the
        // 128 one.
        const int cellX = (code % kColumns) * kCellWidth, cellY = (code / kColumns) * cellHeight;
        // An advance wider than the cell would stretch the texture box into the next glyph's cell.
        const int advance = std::min(int(slot->advance.x >> 6), kCellWidth);
        const ClipBox cell{cellX, cellY, cellX + kCellWidth, cellY + cellHeight};
        // The baseline lies ascender pixels below the cell's top, so the line's top meets the
        // cell's. Overhanging pixels are clipped at the cell and cannot mark a neighbour.
        BlitGlyph(*slot, cellX, cellY + ascender, cell, [&](int x, int y, std::uint8_t coverage) {
            grey[std::size_t(y) * kFontSheetSide + std::size_t(x)] =
                std::uint8_t(std::max<int>(coverage, settings.inkFloor));
        });
        // v counts from the bottom while cellY counts from the top, hence the 1 minus: 'A' in the
        // 256 layout has u left 0.0625 and v top 0.75.
        const float values[8] = {float(advance),
                                 float(lineHeight),
                                 float(advance),
                                 float(boxHeight),
                                 float(cellX) / kFontSheetSide,
                                 1.0f - float(cellY) / kFontSheetSide,
                                 float(cellX + advance) / kFontSheetSide,
                                 1.0f - float(cellY + boxHeight) / kFontSheetSide};
        std::memcpy(&table[std::size_t(code) * 8], values, sizeof values);
    }

    const std::size_t glyphBytes = table.size() * 4;
    std::vector<std::uint8_t> out;
    out.reserve(10 + 4 + 10 + kFontSheetBytes + 10 + glyphBytes);
    // The root's data is its two child records with their headers, so these sums must match what
    // is written below. With 256 glyphs the whole font is 14 + 786442 + 8202 = 794658 bytes.
    PutHeader(out, (10 + kFontSheetBytes) + (10 + glyphBytes), kTagFont, "Font", kTypeNested);
    PutHeader(out, kFontSheetBytes, kTagSheet, "", kTypeBinary);
    for (int row = kFontSheetSide - 1; row >= 0; --row)
        for (int x = 0; x < kFontSheetSide; ++x)
        {
            const std::uint8_t value = grey[std::size_t(row) * kFontSheetSide + std::size_t(x)];
            out.insert(out.end(), {value, value, value});
        }
    PutHeader(out, glyphBytes, kTagGlyphs, "", kTypeBinary);
    for (float value : table)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        PutLE32(out, bits);
    }
    return out;
}

// Gives "0.0.0" when FreeType cannot start.
std::string FreeTypeVersion()
{
    FT_Library library = nullptr;
    FT_Int major = 0, minor = 0, patch = 0;
    if (FT_Init_FreeType(&library) == 0)
    {
        FT_Library_Version(library, &major, &minor, &patch);
        FT_Done_FreeType(library);
    }
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

} // namespace txasset
