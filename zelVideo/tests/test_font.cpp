// Fonts read from the font chunk format: the glyph table, records around it, a missing or short
// sheet, the flag record.
#include <cstring>

#include "video_test_support.h"
#include "zelVFont.h"

namespace
{

using FontTest = VideoTest;

// A font stream: root, optional sheet, optional record between, a glyph table of count records
// (record k: cell height k, the other fields from k), optional flag record.
std::vector<std::uint8_t> FontBytes(bool sheet, ZELDWORD sheetBytes, bool unknownBetween, ZELDWORD glyphs,
                                    const ZELDWORD* flags)
{
    CZelChunkSet root("Font", ZEL_CHUNK_FONT);
    std::vector<std::uint8_t> pixels(sheetBytes, 0);
    // The repeating pattern from 0 to 6 lets a test tell from one byte whether the sheet's data
    // kept its place.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(i % 7);
    if (sheet)
        root.Append(sheetBytes, ZEL_CHUNK_FONT_SHEET, "", ZELVAR_BINARY, pixels.data());
    // Neither a plain value nor a nested set is known to the font loader here. It has to step over
    // both by their size to reach the glyph table.
    if (unknownBetween)
    {
        const ZELDWORD value = 5;
        root.Append(4, 0xC000017Fu, "", ZELVAR_LONG, &value);
        CZelChunkSet nested("other", 0xC000017Eu);
        root.Append(&nested);
    }
    std::vector<float> table(std::size_t(glyphs) * 8);
    for (ZELDWORD k = 0; k < glyphs; ++k)
    {
        const float f = float(k);
        // Screen size, font size and texture bounds, two floats for each corner or size. The
        // divisors are powers of two, so the fractions are exact and can be compared with
        // EXPECT_EQ.
        const float record[8] = {f + 1, f + 2, f + 3, f, f / 256, f / 128, f / 64, f / 32};
        std::memcpy(&table[k * 8], record, sizeof record);
    }
    // The five extra bytes make the size no multiple of the 32 bytes of a record: 128 glyphs take
    // 4101 bytes, and the remainder must not count as a glyph.
    root.Append(ZELDWORD(table.size() * 4 + 5), ZEL_CHUNK_FONT_GLYPHS, "", ZELVAR_BINARY,
                std::vector<std::uint8_t>(table.size() * 4 + 5, 0).data());
    // Rewrite the glyph record's data with the table (5 stray bytes stay at its end).
    std::vector<std::uint8_t> bytes = VideoTest::Bytes(&root);
    // This works only while the glyph record is the last one in the stream, so the flag record is
    // added afterwards.
    const std::size_t glyphData = bytes.size() - (table.size() * 4 + 5);
    std::memcpy(&bytes[glyphData], table.data(), table.size() * 4);
    if (flags != nullptr)
    {
        std::vector<std::uint8_t> record(10 + 4);
        zelWriteChunkHeader(record.data(), 14, ZEL_CHUNK_FONT_FLAGS, "", 0, ZELVAR_LONG);
        zelStoreLE32(&record[10], *flags);
        bytes.insert(bytes.end(), record.begin(), record.end());
        // The first four bytes hold the size of the whole root chunk. It was written before the
        // flag record was added and would leave that record outside the root.
        zelStoreLE32(bytes.data(), ZELDWORD(bytes.size()));
    }
    return bytes;
}

CZelVFont* LoadFont(CZelVideoEngine* engine, const std::vector<std::uint8_t>& bytes)
{
    CZelVFont* font = engine->CreateFontA();
    CZelMemoryStream* stream = VideoTest::Stream(bytes);
    font->Load(zelVideoNamespace::ZEL_FONT_DEFAULT, stream, long(bytes.size()), 0);
    // The font keeps nothing it needs from the stream after Load, so the stream goes at once. The
    // caller has to release the font.
    stream->Release();
    return font;
}

TEST_F(FontTest, GlyphTableOfOneHundredTwentyEightWithARecordBetween)
{
    for (bool between : {false, true})
    {
        CZelVFont* font = LoadFont(engine, FontBytes(true, CZelVFont::kSheetBytes, between, 128, nullptr));
        ASSERT_NE(font->GetMaterial(), nullptr) << between;
        EXPECT_EQ(font->GetMaterial()->GetFont(), font);
        EXPECT_EQ(font->GetGlyphCount(), 128u);
        // Cell heights run from 0 to 127, so this is the height of the last record, which is also
        // the largest.
        EXPECT_EQ(font->GetHeight(), 127.0f);
        EXPECT_EQ(font->GetFontDims('A')->x, float('A') + 3);
        EXPECT_EQ(font->GetScreenDims('A')->y, float('A') + 2);
        EXPECT_EQ(font->GetTexBounds('A')->max.y, float('A') / 32);
        EXPECT_EQ(font->GetFontDims(255)->x, 0.0f); // code 255 indexes the last entry
        EXPECT_EQ(font->GetFontDims(128)->y, 0.0f);
        CZelVTexture* sheet = font->GetMaterial()->GetTexture(0);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->GetWidth(), 512u);
        EXPECT_EQ(sheet->GetBpp(), 32u);
        // Without a flag record the sheet gets the colour key flag.
        EXPECT_EQ(sheet->GetFlags(), CZelVTexture::kFlagColorKey);
        ASSERT_NE(sheet->GetImage(), nullptr);
        // A row is 512 pixels of 3 bytes, 1536 in all, so this is the third byte of a row's first
        // pixel. Its value is 1538 % 7 = 5; swapped colour bytes would give 3.
        EXPECT_EQ(sheet->GetImage()->GetBits()[1536 + 2], (1536 + 2) % 7); // second row from the bottom
        font->Release();
    }
}

TEST_F(FontTest, NoOrShortSheetLeavesTheFontWithoutMaterial)
{
    // No sheet at all, then one that is a single byte short: both are refused, while the glyph
    // table after it is still read.
    for (ZELDWORD bytes : {0u, CZelVFont::kSheetBytes - 1})
    {
        CZelVFont* font = LoadFont(engine, FontBytes(bytes != 0, bytes, false, 128, nullptr));
        EXPECT_EQ(font->GetMaterial(), nullptr) << bytes;
        EXPECT_EQ(font->GetGlyphCount(), 128u);
        font->Release();
    }
    EXPECT_EQ(engine->GetUnboundMaterials().GetSize(), 0u); // the dropped material left the queue
}

TEST_F(FontTest, FlagRecordChoosesBetweenNormalMapAndNoFlags)
{
    for (ZELDWORD value : {0u, 1u})
    {
        CZelVFont* font = LoadFont(engine, FontBytes(true, CZelVFont::kSheetBytes, false, 3, &value));
        ASSERT_NE(font->GetMaterial(), nullptr);
        // A present record with value 0 marks the sheet as a normal map and 1 clears all flags, so
        // a missing record is a third case and not the same as 0.
        EXPECT_EQ(font->GetMaterial()->GetTexture(0)->GetFlags(), value == 0 ? CZelVTexture::kFlagNormalMap : 0);
        EXPECT_EQ(font->GetGlyphCount(), 3u);
        font->Release();
    }
}

TEST_F(FontTest, DamagedStreamsEndCleanly)
{
    const std::vector<std::uint8_t> whole = FontBytes(true, CZelVFont::kSheetBytes, true, 16, nullptr);
    // The last cut leaves the sheet complete and takes three bytes off the glyph record only. The
    // font must still end up without a material.
    for (std::size_t n : {std::size_t(0), std::size_t(5), std::size_t(40), whole.size() / 2, whole.size() - 3})
    {
        std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(n));
        if (cut.empty())
            cut.push_back(0);
        CZelVFont* font = engine->CreateFontA();
        CZelMemoryStream* stream = Stream(cut);
        // The length passed is that of the uncut data, so the loader has to notice the end of the
        // stream by itself.
        font->Load(zelVideoNamespace::ZEL_FONT_DEFAULT, stream, long(whole.size()), 0);
        stream->Release();
        EXPECT_EQ(font->GetMaterial(), nullptr) << n;
        font->Release();
    }
}

} // namespace
