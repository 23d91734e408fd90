// A bitmap font: one 512 × 512 glyph sheet held as layer 0 of a material, and per character code
// the glyph's spacing, its cell size on the sheet and its texture box.
//
// Fonts are read from the font chunk format: root 0xC0000170 "Font" with the sheet (0xC0000171,
// 512 rows of 1536 bytes, blue, green, red, bottom row first), the glyph table (0xC0000172, one
// record of eight floats per code) and optional size and flag records (0xC0000173 to 0xC0000175).
// A font without a sheet has no material and draws nothing.
#pragma once

#include "zelMathTypes.h"
#include "zelObject.h"
#include "zelTypes.h"
#include "zelVideoTypes.h"

class CZelStream;
class CZelVMaterial;
class CZelVideoEngine;

constexpr ZELDWORD ZEL_CHUNK_FONT = 0xC0000170u;
constexpr ZELDWORD ZEL_CHUNK_FONT_SHEET = 0xC0000171u;
constexpr ZELDWORD ZEL_CHUNK_FONT_GLYPHS = 0xC0000172u;
constexpr ZELDWORD ZEL_CHUNK_FONT_WIDTH = 0xC0000173u;
constexpr ZELDWORD ZEL_CHUNK_FONT_HEIGHT = 0xC0000174u;
constexpr ZELDWORD ZEL_CHUNK_FONT_FLAGS = 0xC0000175u;

class ZEL_API CZelVFont : public CZelObject
{
public:
    static constexpr ZELDWORD kSheetSide = 512;
    static constexpr ZELDWORD kSheetBytes = kSheetSide * kSheetSide * 3;
    static constexpr ZELDWORD kGlyphRecordBytes = 32;

    explicit CZelVFont(CZelVideoEngine* engine);
    // Releases the material.
    ~CZelVFont() override;

    // The sheet material (no reference added); null when no sheet was loaded.
    CZelVMaterial* GetMaterial() const { return m_pMaterial; }
    const VDouble* GetFontDims(unsigned char code) const { return &m_CellSizes[code]; }
    const VDouble* GetScreenDims(unsigned char code) const { return &m_Spacing[code]; }
    const VBox* GetTexBounds(unsigned char code) const { return &m_TexBoxes[code]; }
    ZELDWORD GetGlyphCount() const { return m_nGlyphs; }
    // The largest cell height of the 256 codes.
    float GetHeight() const { return m_fHeight; }

    // Reads a font from size bytes of the stream; the type is not consulted.
    void Load(zelVideoNamespace::EFontType type, CZelStream* stream, long size, int textureFlags);

protected:
    // Handles the data of one record by its tag; unknown tags and records too short for their
    // field are passed over.
    void ProcessChunk(ZELDWORD tag, const unsigned char* data, ZELDWORD size);

private:
    CZelVideoEngine* m_pEngine;
    CZelVMaterial* m_pMaterial = nullptr;
    VDouble m_CellSizes[256] = {};
    VDouble m_Spacing[256] = {};
    VBox m_TexBoxes[256] = {};
    ZELDWORD m_nGlyphs = 0;
    float m_fHeight = 0.0f;

    friend class CZelVFontReader;
};
