// Chunk files built in memory for the thumbnailer's tests and fuzz corpus: single records,
// containers, and a level laid out as the core saves it (root 0x80000100, the header 0x80000251
// first with the preview record 0x8000011D holding one material 0xC0000120 whose encoded-image
// record 0xC0000127 carries the picture), followed by as many domino records as asked.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CxImage.h"
#include "zelChunk.h"

namespace txfixture
{

using Bytes = std::vector<std::uint8_t>;

constexpr ZELDWORD kLevelRoot = 0x80000100u;
constexpr ZELDWORD kLevelHeader = 0x80000251u;
constexpr ZELDWORD kPreview = 0x8000011Du;
constexpr ZELDWORD kMaterial = 0xC0000120u;
constexpr ZELDWORD kMaterialGuid = 0x8000010Bu;
constexpr ZELDWORD kEncodedImage = 0xC0000127u;
constexpr ZELDWORD kTexMatrix = 0xC0000128u;
constexpr ZELDWORD kDominoCount = 0x80000252u;
constexpr ZELDWORD kGroupCounter = 0x8000010Eu;
constexpr ZELDWORD kDomino = 0x80000120u;
constexpr ZELDWORD kDominoId = 0x80000121u;
constexpr ZELDWORD kTypeU32 = 3;
constexpr ZELDWORD kTypeFloats = 4;
constexpr ZELDWORD kTypeBinary = 6;
constexpr ZELDWORD kTypeNested = 7;
constexpr ZELDWORD kTypeGuid = 13;

inline void Append(Bytes& to, const Bytes& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

// One record: size, tag, name with its NUL, type, data.
inline Bytes Record(ZELDWORD tag, const std::string& name, ZELDWORD type, const Bytes& data)
{
    Bytes out(ZEL_CHUNK_MIN_SIZE + name.size());
    zelStoreLE32(out.data(), ZELDWORD(out.size() + data.size()));
    zelStoreLE32(out.data() + 4, tag);
    std::memcpy(out.data() + 8, name.data(), name.size());
    out[8 + name.size()] = 0;
    out[9 + name.size()] = std::uint8_t(type);
    Append(out, data);
    return out;
}

inline Bytes Container(ZELDWORD tag, const std::string& name, const std::vector<Bytes>& children)
{
    Bytes data;
    for (const Bytes& child : children)
        Append(data, child);
    return Record(tag, name, kTypeNested, data);
}

inline Bytes U32(ZELDWORD tag, ZELDWORD value)
{
    Bytes data(4);
    zelStoreLE32(data.data(), value);
    return Record(tag, "", kTypeU32, data);
}

inline Bytes ImageRecord(const Bytes& encoded, const std::string& name = "Preview")
{
    return Record(kEncodedImage, name, kTypeBinary, encoded);
}

// A video-engine material as the driver saves it: GUID, image, texture matrix.
inline Bytes Material(const std::string& name, const Bytes& encoded)
{
    const Bytes guid(16, 0x5A);
    Bytes matrix(64, 0);
    return Container(kMaterial, name,
                     {Record(kMaterialGuid, "", kTypeGuid, guid), ImageRecord(encoded, name),
                      Record(kTexMatrix, "", kTypeFloats, matrix)});
}

inline Bytes PreviewRecord(const Bytes& encoded)
{
    return Container(kPreview, "", {Material("Preview", encoded)});
}

inline Bytes DominoRecord(ZELDWORD id, std::size_t payload)
{
    return Container(kDomino, "", {U32(kDominoId, id), Record(0x80000122u, "", kTypeBinary, Bytes(payload, 0x33))});
}

// A level as the core saves it; a preview of no bytes leaves the preview record out.
inline Bytes Level(const Bytes& preview, ZELDWORD dominoes = 3, std::size_t dominoPayload = 40)
{
    std::vector<Bytes> header;
    if (!preview.empty())
        header.push_back(PreviewRecord(preview));
    header.push_back(U32(kDominoCount, dominoes));
    header.push_back(U32(0x80000253u, 0));
    std::vector<Bytes> children{Container(kLevelHeader, "", header), U32(kGroupCounter, 7)};
    for (ZELDWORD i = 0; i < dominoes; ++i)
        children.push_back(DominoRecord(i + 1, dominoPayload));
    return Container(kLevelRoot, "Level", children);
}

// A picture with a pattern that shows flips, swaps and resampling faults.
inline CxImage Pattern(std::uint32_t width, std::uint32_t height)
{
    CxImage image(width, height, 24);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            image.SetPixelColor(x, y, std::uint8_t(x * 255 / (width > 1 ? width - 1 : 1)),
                                std::uint8_t(y * 255 / (height > 1 ? height - 1 : 1)), std::uint8_t((x + y) * 7));
    return image;
}

inline Bytes Encode(const CxImage& image, int format)
{
    std::uint8_t* buffer = nullptr;
    std::size_t size = 0;
    if (!image.Encode(buffer, size, format))
        return Bytes();
    Bytes bytes(buffer, buffer + size);
    CxImage::FreeMemory(buffer);
    return bytes;
}

} // namespace txfixture
