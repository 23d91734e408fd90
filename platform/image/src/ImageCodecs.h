// The format codecs behind CxImage. Each decoder fills a raw image (24-bit rows bottom first,
// optional alpha) and answers false on any fault; each encoder appends a whole file to out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "CxImage.h"

struct ZelRawImage
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> bits;  // width × height × 3, B G R, bottom row first
    std::vector<std::uint8_t> alpha; // empty, or width × height
};

// Checks a size against the caps and sizes the buffers (alpha only when asked). false when
// the size is refused or memory runs out.
bool zelImageAllocate(ZelRawImage& image, std::uint32_t width, std::uint32_t height, bool alpha);
// True when width and height are within the caps.
bool zelImageSizeAllowed(std::uint64_t width, std::uint64_t height);

bool zelDecodeBmp(const std::uint8_t* data, std::size_t size, ZelRawImage& out);
bool zelDecodeJpeg(const std::uint8_t* data, std::size_t size, ZelRawImage& out);
bool zelDecodePng(const std::uint8_t* data, std::size_t size, ZelRawImage& out);
bool zelDecodeTiff(const std::uint8_t* data, std::size_t size, ZelRawImage& out);
bool zelDecodeTga(const std::uint8_t* data, std::size_t size, ZelRawImage& out);
bool zelDecodePcx(const std::uint8_t* data, std::size_t size, ZelRawImage& out);
// True when the bytes start with a plausible TGA header (TGA files carry no signature).
bool zelLooksLikeTga(const std::uint8_t* data, std::size_t size);
bool zelLooksLikePcx(const std::uint8_t* data, std::size_t size);

// Encoders read width, height, bits and alpha of the image.
bool zelEncodeBmp(const ZelRawImage& image, std::vector<std::uint8_t>& out);
bool zelEncodeJpeg(const ZelRawImage& image, std::vector<std::uint8_t>& out);
bool zelEncodePng(const ZelRawImage& image, std::vector<std::uint8_t>& out);
bool zelEncodeTiff(const ZelRawImage& image, std::vector<std::uint8_t>& out);
bool zelEncodeTga(const ZelRawImage& image, std::vector<std::uint8_t>& out);
bool zelEncodePcx(const ZelRawImage& image, std::vector<std::uint8_t>& out);

// Little-endian readers over bytes whose bounds the caller checked.
inline std::uint16_t zelImageLE16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t zelImageLE32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
inline void zelImagePut16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void zelImagePut32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    zelImagePut16(out, v & 0xFFFF);
    zelImagePut16(out, v >> 16);
}
