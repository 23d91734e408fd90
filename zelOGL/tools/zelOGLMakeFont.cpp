// Build-time generator of the driver's default font: renders the first 128 character codes of a
// TrueType face with FreeType onto a 512 × 512 glyph sheet and writes the font chunk stream
// (root "Font", sheet, 128 glyph records) as a C++ source holding it as a byte array, with the
// face's licence notice beside it (the licence asks for the notice to go with every copy).
//
//   zelOGLMakeFont <font.ttf> <licence.txt> <out.cpp>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

constexpr int kSheet = 512;
constexpr int kCellWidth = 32;
constexpr int kCellHeight = 48;
constexpr int kColumns = kSheet / kCellWidth;
constexpr int kPixelSize = 28;
constexpr int kGlyphs = 128;

constexpr std::uint32_t kTagFont = 0xC0000170u;
constexpr std::uint32_t kTagSheet = 0xC0000171u;
constexpr std::uint32_t kTagGlyphs = 0xC0000172u;
constexpr std::uint8_t kTypeBinary = 6;
constexpr std::uint8_t kTypeNested = 7;

void PutLE32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

// Record header: total size, tag, name with its NUL, type.
void PutHeader(std::vector<std::uint8_t>& out, std::uint32_t total, std::uint32_t tag, const char* name,
               std::uint8_t type)
{
    PutLE32(out, total);
    PutLE32(out, tag);
    out.insert(out.end(), name, name + std::strlen(name) + 1);
    out.push_back(type);
}

std::uint32_t HeaderSize(const char* name)
{
    return 10 + std::uint32_t(std::strlen(name));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: %s <font.ttf> <licence.txt> <out.cpp>\n", argv[0]);
        return 2;
    }
    std::vector<char> notice;
    if (std::FILE* in = std::fopen(argv[2], "rb"))
    {
        for (int c = std::fgetc(in); c != EOF; c = std::fgetc(in))
            notice.push_back(char(c));
        std::fclose(in);
    }
    else
    {
        std::fprintf(stderr, "cannot read licence %s\n", argv[2]);
        return 1;
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0 ||
        FT_Set_Pixel_Sizes(face, 0, kPixelSize) != 0)
    {
        std::fprintf(stderr, "cannot open font %s\n", argv[1]);
        return 1;
    }
    const int ascender = int(face->size->metrics.ascender >> 6);
    const int lineHeight = int(face->size->metrics.height >> 6);

    // Rows top first while drawing; the stored sheet is bottom row first.
    std::vector<std::uint8_t> grey(std::size_t(kSheet) * kSheet, 0);
    std::vector<float> table(std::size_t(kGlyphs) * 8, 0.0f);
    for (int code = 32; code < kGlyphs - 1; ++code)
    {
        if (FT_Load_Char(face, FT_ULong(code), FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot slot = face->glyph;
        const int cellX = (code % kColumns) * kCellWidth;
        const int cellY = (code / kColumns) * kCellHeight;
        int advance = int(slot->advance.x >> 6);
        if (advance > kCellWidth)
            advance = kCellWidth;
        const FT_Bitmap& bitmap = slot->bitmap;
        for (unsigned row = 0; row < bitmap.rows; ++row)
            for (unsigned column = 0; column < bitmap.width; ++column)
            {
                const int x = cellX + slot->bitmap_left + int(column);
                const int y = cellY + ascender - slot->bitmap_top + int(row);
                if (x < cellX || x >= cellX + kCellWidth || y < cellY || y >= cellY + kCellHeight)
                    continue;
                grey[std::size_t(y) * kSheet + std::size_t(x)] =
                    bitmap.buffer[std::size_t(row) * std::size_t(bitmap.pitch) + column];
            }
        const int cellHeight = lineHeight < kCellHeight ? lineHeight : kCellHeight;
        float* record = &table[std::size_t(code) * 8];
        record[0] = float(advance);
        record[1] = float(lineHeight);
        record[2] = float(advance);
        record[3] = float(cellHeight);
        record[4] = float(cellX) / kSheet;
        record[5] = 1.0f - float(cellY) / kSheet;
        record[6] = float(cellX + advance) / kSheet;
        record[7] = 1.0f - float(cellY + cellHeight) / kSheet;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    const std::uint32_t sheetBytes = kSheet * kSheet * 3;
    const std::uint32_t glyphBytes = kGlyphs * 32;
    const std::uint32_t sheetRecord = HeaderSize("") + sheetBytes;
    const std::uint32_t glyphRecord = HeaderSize("") + glyphBytes;
    const std::uint32_t total = HeaderSize("Font") + sheetRecord + glyphRecord;
    std::vector<std::uint8_t> stream;
    stream.reserve(total);
    PutHeader(stream, total, kTagFont, "Font", kTypeNested);
    PutHeader(stream, sheetRecord, kTagSheet, "", kTypeBinary);
    for (int row = kSheet - 1; row >= 0; --row)
        for (int x = 0; x < kSheet; ++x)
        {
            const std::uint8_t value = grey[std::size_t(row) * kSheet + std::size_t(x)];
            stream.insert(stream.end(), {value, value, value});
        }
    PutHeader(stream, glyphRecord, kTagGlyphs, "", kTypeBinary);
    for (float value : table)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        PutLE32(stream, bits);
    }

    std::FILE* out = std::fopen(argv[3], "w");
    if (out == nullptr)
        return 1;
    std::fprintf(out, "// Generated at build time from %s; do not edit.\n", argv[1]);
    std::fprintf(out, "#include \"zelOGLDefaultFont.h\"\n\nconst unsigned char g_zelOGLDefaultFont[] = {\n");
    for (std::size_t i = 0; i < stream.size(); ++i)
        std::fprintf(out, "%u,%s", unsigned(stream[i]), (i % 32 == 31) ? "\n" : "");
    std::fprintf(out, "};\nconst unsigned long g_zelOGLDefaultFontSize = %zuul;\n", stream.size());
    std::fprintf(out, "const char g_zelOGLDefaultFontNotice[] = {\n");
    for (std::size_t i = 0; i < notice.size(); ++i)
        std::fprintf(out, "%d,%s", int(notice[i]), (i % 32 == 31) ? "\n" : "");
    std::fprintf(out, "0};\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
