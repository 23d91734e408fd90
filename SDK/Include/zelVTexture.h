// One image of a material layer, a normal map, a light map or a font sheet.
//
// The library gives a texture its size, flags and main-memory pixels (an image of the image
// library: 24-bit colour plus an optional alpha plane) and loads it from image files or raw
// arrays; a driver derives its texture class and adds the device copy through the six pure
// operations. The device-free halves of those operations are written here once, for every
// driver: GetImageBits, MakeAlphaChannel and CopyPixelsFrom.
//
// Flags: 1 normal map; 2 alpha fully opaque; 4 alpha keyed from colour (a pixel whose blue, green
// and red are all 2 or less is transparent, every other opaque). Flags 2 and 4 make a texture 32
// bits per pixel even when its image has no alpha plane.
#pragma once

#include <cstdint>

#include "zelObject.h"
#include "zelString.h"
#include "zelTypes.h"
#include "zelVideoTypes.h"

class CxImage;
class CZelStream;
class CZelVideoEngine;

class ZEL_API CZelVTexture : public CZelObject
{
public:
    // How a layer combines with what lies below.
    enum ETexEnv : int
    {
        TEXENV_NONE = 0, // leave the device's setting
        TEXENV_REPLACE = 1,
        TEXENV_ADD = 2,
        TEXENV_MODULATE = 3,
        TEXENV_DECAL = 4,
        TEXENV_BLEND = 5,
    };

    static constexpr int kFlagNormalMap = 1;
    static constexpr int kFlagOpaque = 2;
    static constexpr int kFlagColorKey = 4;
    // No side of a loaded texture exceeds this; larger images are resampled down.
    static constexpr ZELDWORD kMaxTargetSide = 2048;

    // Empty, modulate, last modified now.
    explicit CZelVTexture(CZelVideoEngine* engine);
    // Deletes the main-memory image; the driver's class frees the device copy.
    ~CZelVTexture() override;

    virtual std::int64_t GetLastModifiedDate() const { return m_nLastModified; }
    virtual void SetLastModifiedDate(std::int64_t time) { m_nLastModified = time; }
    // 1 when width, height, bits per pixel, flags, environment and device handle are all equal.
    virtual int Compare(const CZelVTexture* other) const;
    // Raw pixels (24 or 32 bits): nothing for a zero side or null bits; otherwise Unload, then the
    // texture holds an image of them, or stays empty when the image library refuses them.
    virtual void Load(ZELDWORD width, ZELDWORD height, ZELDWORD bpp, const void* bits);
    // Decodes an image from the stream (size 0 or less: the whole stream), raises it to 24 bits,
    // falls back to a 4 × 4 red, green and blue placeholder when it cannot be decoded, and
    // resamples it to powers of two of at most 2048 (with a warning above 32). A bitmap id that
    // is unknown (type 9) or a 3DF file leaves the texture empty.
    virtual void Load(zelVideoNamespace::EMaterialType type, CZelStream* stream, long size);

    // Fills the buffer with width × height pixels of the texture's bits per pixel (B, G, R and
    // for 32 bits A), from the image or read back from the device; nothing for null.
    virtual void GetBits(void* destination) = 0;
    // Deletes the device copy and the image.
    virtual void Unload() = 0;
    // Becomes a copy of the other texture: size, bits per pixel, environment and pixels.
    virtual void Copy(const CZelVTexture* source) = 0;
    virtual void EnsureBitsInMainMemory() = 0;
    virtual void EnsureNotBitsInMainMemory() = 0;
    // Turns a 24-bit texture into 32 bits, alpha by the flags' rule.
    virtual void EnsureAlphaChannel() = 0;

    CZelVideoEngine* GetEngine() const { return m_pEngine; }
    ZELDWORD GetWidth() const { return m_nWidth; }
    ZELDWORD GetHeight() const { return m_nHeight; }
    ZELDWORD GetBpp() const { return m_nBpp; }
    void SetWidth(ZELDWORD width) { m_nWidth = width; }
    void SetHeight(ZELDWORD height) { m_nHeight = height; }
    void SetBpp(ZELDWORD bpp) { m_nBpp = bpp; }
    // The driver's texture object; 0 or less means none.
    int GetDeviceHandle() const { return m_nDeviceHandle; }
    void SetDeviceHandle(int handle) { m_nDeviceHandle = handle; }
    int GetFlags() const { return m_nFlags; }
    void SetFlags(int flags) { m_nFlags = flags; }
    ETexEnv GetTexEnv() const { return m_eTexEnv; }
    void SetTexEnv(ETexEnv env) { m_eTexEnv = env; }
    // The main-memory image, owned; null when the pixels live only on the device.
    CxImage* GetImage() const { return m_pImage; }
    // Takes ownership of the image, deleting the previous one.
    void SetImage(CxImage* image);
    // Bytes of one pixel row in GetBits' layout: width × bits per pixel / 8, no padding.
    ZELDWORD GetRowBytes() const { return m_nWidth * (m_nBpp / 8); }

    // The alpha of a pixel under the colour key: 0 when blue, green and red are all 2 or less.
    static std::uint8_t ColorKeyAlpha(std::uint8_t b, std::uint8_t g, std::uint8_t r)
    {
        return (b > 2 || g > 2 || r > 2) ? 255 : 0;
    }

protected:
    // GetBits from the main-memory image: a 24-bit texture copies the rows; a 32-bit one writes
    // the colour and an alpha of 255 under flag 2, the colour key under flag 4 or without an
    // alpha plane, else the image's alpha. 1 when there was an image to copy from (other
    // depths copy nothing), 0 without an image.
    int GetImageBits(void* destination) const;
    // EnsureAlphaChannel's rule: a 24-bit texture fetches its pixels (GetBits), unloads, and
    // becomes 32 bits over a new image whose alpha is 255 under flag 2, else the colour key.
    void MakeAlphaChannel();
    // Copy's rule: unload, take the source's size, depth and environment, and its pixels through
    // its GetBits as a new main-memory image.
    void CopyPixelsFrom(const CZelVTexture* source);
    // Deletes the main-memory image.
    void DeleteImage();
    // Decoding and placeholder of Load; the image that results, or null (type 9 or 3DF).
    CxImage* DecodeStream(zelVideoNamespace::EMaterialType type, CZelStream* stream, long size, const CZelString& name);

    CZelVideoEngine* m_pEngine;
    ZELDWORD m_nWidth = 0;
    ZELDWORD m_nHeight = 0;
    ZELDWORD m_nBpp = 0;
    int m_nDeviceHandle = 0;
    int m_nFlags = 0;
    ETexEnv m_eTexEnv = TEXENV_MODULATE;
    CxImage* m_pImage = nullptr;
    std::int64_t m_nLastModified;
};
