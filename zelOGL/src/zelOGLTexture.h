// A texture of the OpenGL driver: the library's texture with its device copy as a GL texture
// name (the device handle). Pixel buffers are tight rows, bottom row first, blue-green-red
// (and alpha for 32 bits); GL reads and writes them with pack and unpack alignment 1.
#pragma once

#include "zelVTexture.h"

class CZelVMaterial;
class CZelVOpenGLContext;

class CZelVOpenGLTexture : public CZelVTexture
{
public:
    explicit CZelVOpenGLTexture(CZelVideoEngine* engine);
    // Unload, then the base.
    ~CZelVOpenGLTexture() override;

    // From the main-memory image, else read back from the GL texture (level 0) when a GL context
    // is current; nothing for null or other depths.
    void GetBits(void* destination) override;
    // Deletes the GL texture (when a GL context is current to delete it in) and the image.
    void Unload() override;
    void Copy(const CZelVTexture* source) override;
    // Reads the device pixels back into a new image when there is none.
    void EnsureBitsInMainMemory() override;
    // Drops the image when the device holds the pixels.
    void EnsureNotBitsInMainMemory() override;
    // 24 bits only: becomes 32 bits over an image with alpha (255 under the opaque flag, else the
    // colour key); the GL copy goes until the next upload. Nothing when the pixels cannot be had.
    void EnsureAlphaChannel() override;

    // GetBits that tells whether the buffer was filled: 1 from the image or the device, 0 when
    // the pixels cannot be had (no image, and no readable GL texture or no current GL context).
    int ReadBits(void* destination);
    // 1 when ReadBits would fill a buffer.
    int CanReadBits() const;

    // Gives the texture a GL texture name holding its pixels when it has none yet: wrap repeat;
    // mipmapped (trilinear, anisotropic when allowed) when it is no normal map, the material
    // allows mipmaps and the context's "EnableMipmapping" is on, else nearest filtering. The
    // main-memory image is dropped afterwards. 1 when the texture has a device copy. context
    // may be null (settings on, anisotropic filtering off).
    int Upload(CZelVOpenGLContext* context, const CZelVMaterial* material);

private:
    int ReadDeviceBits(void* destination) const;
};
