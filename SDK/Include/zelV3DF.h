// The 3DF texture reader: recognises the text header of a 3DF texture and derives the texture's
// size and number of detail levels from it. It reads no pixels and stores nothing in the
// texture, which stays without an image.
#pragma once

#include "zelObjectLoader.h"
#include "zelTypes.h"

class CZelStream;

// What the header describes.
struct Zel3DFHeader
{
    int width = 0;
    int height = 0;
    int levelCount = 0;
    // The second aspect value / 256 and the first aspect value / 256.
    float aspect[2] = {0.0f, 0.0f};
};

class ZEL_API CZel3DF : public CZelObjectLoader
{
public:
    CZel3DF() = default;
    ~CZel3DF() override = default;

    CZel3DF(const CZel3DF&) = delete;
    CZel3DF& operator=(const CZel3DF&) = delete;

    // Reads the header from the stream's position (ReadHeader) and discards it; the target
    // texture is left as it is.
    void Load(CZelEngine* engine, CZelStream* stream, ZELDWORD length, CZelObject* target) override;
    // 3DF files are not written.
    void Save(CZelEngine* engine, CZelStream* stream, CZelObject* object) override;

    // The four header lines: "3df v1.1" somewhere in the first, "rgb565" in the second, then
    // "lod range: %d %d" (smallest and largest level size) and "aspect ratio: %d %d". 1 with the
    // description filled when every line passes; 0 (nothing logged) at the first that does not,
    // or when the smallest level is below 1 or an aspect value below 1.
    static int ReadHeader(CZelStream* stream, Zel3DFHeader& header);
};
