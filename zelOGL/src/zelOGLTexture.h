// A texture of the OpenGL driver: the library's texture with its device copy as a GL texture
// name (the device handle).
#pragma once

#include "zelVTexture.h"

class CZelVMaterial;
class CZelVOpenGLContext;

class CZelVOpenGLTexture : public CZelVTexture
{
public:
    explicit CZelVOpenGLTexture(CZelVideoEngine* engine);
    ~CZelVOpenGLTexture() override;

    void GetBits(void* destination) override;
    void Unload() override;
    void Copy(const CZelVTexture* source) override;
    void EnsureBitsInMainMemory() override;
    void EnsureNotBitsInMainMemory() override;
    void EnsureAlphaChannel() override;

    // Gives the texture a GL texture name holding its pixels when it has none yet; the
    // main-memory image is dropped afterwards. 1 when the texture has a device copy.
    int Upload(CZelVOpenGLContext* context, const CZelVMaterial* material);
};
