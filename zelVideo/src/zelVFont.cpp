/*
 * Builds a bitmap font from a chunk stream and hangs its glyph sheet on a material that the font
 * keeps. Load creates the material and an empty sheet texture first; a reader then walks the
 * records and passes their bytes back to ProcessChunk, which fills the sheet image and the
 * per-character tables. m_pMaterial doubles as the sign of success: it ends up null when the
 * engine, the material, the texture or the sheet image is lacking. The line height comes last,
 * because it needs the finished glyph table.
 */
#include "zelVFont.h"

#include <cstring>
#include <vector>

#include "CxImage.h"
#include "zelChunkReader.h"
#include "zelVMaterial.h"
#include "zelVTexture.h"
#include "zelVideoEngine.h"

// Enters the font root, skips other nested records whole and hands every other record's data to
// the font.
class CZelVFontReader : public CZelChunkReader
{
public:
    CZelVFontReader(CZelStream* stream, CZelVFont* font) : CZelChunkReader(stream), m_pFont(font) {}

protected:
    EZelChunkStatus OnChunk(CZelStream& stream) override
    {
        if (stream.GetInputChunkType() == ZEL_CHUNK_TYPE_NESTED)
            return stream.GetInputChunkTag() == ZEL_CHUNK_FONT ? ReadChildren() : ZEL_CHUNK_OK;
        const ZELDWORD size = stream.GetInputChunkDataSize();
        // The buffer is reused from record to record, so the pointer given to ProcessChunk holds
        // only for that call.
        m_Data.resize(size);
        if (size != 0 && stream.ReadChunkData(m_Data.data(), size) != size)
            return ZEL_CHUNK_READ_FAILED;
        m_pFont->ProcessChunk(stream.GetInputChunkTag(), m_Data.data(), size);
        return ZEL_CHUNK_OK;
    }

private:
    CZelVFont* m_pFont;
    std::vector<unsigned char> m_Data;
};

CZelVFont::CZelVFont(CZelVideoEngine* engine) : m_pEngine(engine) {}

CZelVFont::~CZelVFont()
{
    if (m_pMaterial != nullptr)
        m_pMaterial->Release();
}

void CZelVFont::Load(zelVideoNamespace::EFontType, CZelStream* stream, long size, int textureFlags)
{
    if (m_pMaterial != nullptr)
    {
        m_pMaterial->Release();
        m_pMaterial = nullptr;
    }
    if (m_pEngine == nullptr)
        return;
    m_pMaterial = m_pEngine->CreateMaterial(nullptr, nullptr, nullptr);
    if (m_pMaterial == nullptr)
        return;
    CZelVTexture* sheet = m_pEngine->Internal_CreateTexture();
    if (sheet == nullptr)
    {
        m_pMaterial->Release();
        m_pMaterial = nullptr;
        return;
    }
    sheet->SetWidth(kSheetSide);
    sheet->SetHeight(kSheetSide);
    sheet->SetBpp(32);
    sheet->SetFlags(textureFlags | CZelVTexture::kFlagColorKey);
    // The sheet must hang on the material before any record is read, since ProcessChunk finds it
    // through GetTexture(0).
    m_pMaterial->SetTexture(0, sheet);
    m_pMaterial->SetFont(this);
    m_pEngine->SetUnboundMaterial(m_pMaterial);
    sheet->Release();

    if (stream != nullptr)
    {
        CZelVFontReader reader(stream, this);
        if (size > 0)
            reader.ReadRecords(ZELDWORD(size));
        else
            reader.ReadAll();
    }

    // A null stream ends here too: with no image, the font is left without a material.
    if (sheet->GetImage() == nullptr)
    {
        m_pMaterial->Release();
        m_pMaterial = nullptr;
    }
    m_fHeight = 0.0f;
    for (const VDouble& cell : m_CellSizes)
        if (cell.y > m_fHeight)
            m_fHeight = cell.y;
}

void CZelVFont::ProcessChunk(ZELDWORD tag, const unsigned char* data, ZELDWORD size)
{
    CZelVTexture* sheet = m_pMaterial != nullptr ? m_pMaterial->GetTexture(0) : nullptr;
    switch (tag)
    {
    case ZEL_CHUNK_FONT_SHEET:
        // A short block is refused, since the image is built from the full square of 3-byte
        // pixels.
        if (size >= kSheetBytes && sheet != nullptr)
        {
            CxImage* image = new CxImage();
            if (image->CreateFromArray(data, kSheetSide, kSheetSide, 24, kSheetSide * 3, false))
                sheet->SetImage(image);
            else
                delete image;
        }
        break;
    case ZEL_CHUNK_FONT_GLYPHS:
        // Only whole records are taken, 256 at most: a block with 100 of them and a few spare
        // bytes fills codes 0 to 99 and leaves the other entries as they were.
        for (ZELDWORD code = 0; code < 256 && (code + 1) * kGlyphRecordBytes <= size; ++code)
        {
            float f[8];
            std::memcpy(f, data + code * kGlyphRecordBytes, sizeof f);
            m_Spacing[code] = VDouble{f[0], f[1]};
            m_CellSizes[code] = VDouble{f[2], f[3]};
            m_TexBoxes[code] = VBox{VTriple{f[4], f[5], 0.0f}, VTriple{f[6], f[7], 0.0f}};
            ++m_nGlyphs;
        }
        break;
    case ZEL_CHUNK_FONT_WIDTH:
        if (size >= 4 && sheet != nullptr)
            sheet->SetWidth(zelLoadLE32(data));
        break;
    case ZEL_CHUNK_FONT_HEIGHT:
        if (size >= 4 && sheet != nullptr)
            sheet->SetHeight(zelLoadLE32(data));
        break;
    case ZEL_CHUNK_FONT_FLAGS:
        if (size >= 4 && sheet != nullptr)
            sheet->SetFlags(zelLoadLE32(data) == 0 ? CZelVTexture::kFlagNormalMap : 0);
        break;
    default: break;
    }
}
