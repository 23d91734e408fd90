// The headless video driver: engine, material, texture, shader and mirror classes that need no
// graphics device, for testing the video library and the programs built on it.
//
// It records every driver operation it is asked for in a call log. A texture "bound" by
// BindPending keeps a simulated device copy of its pixels in place of its image, as a real
// driver's upload does, so the read-back paths of GetBits and of the material writer run too.
// Contexts are CZelVTestContext objects (zelVTestContext.h); CreateLight answers a plain
// CZelVLight of the current context (null without one).
#pragma once

#include <string>
#include <vector>

#include "zelVEnvMirror.h"
#include "zelVMaterial.h"
#include "zelVShader.h"
#include "zelVTexture.h"
#include "zelVideoEngine.h"

class CZelVTestEngine;

class CZelVTestTexture : public CZelVTexture
{
public:
    explicit CZelVTestTexture(CZelVideoEngine* engine) : CZelVTexture(engine) {}
    ~CZelVTestTexture() override;

    void GetBits(void* destination) override;
    void Unload() override;
    void Copy(const CZelVTexture* source) override;
    void EnsureBitsInMainMemory() override;
    void EnsureNotBitsInMainMemory() override;
    void EnsureAlphaChannel() override;

    // Moves the image to the simulated device (a new handle); 1 when the texture has a device
    // copy afterwards.
    int Bind();
    const std::vector<unsigned char>& GetDeviceBits() const { return m_DeviceBits; }

private:
    std::vector<unsigned char> m_DeviceBits;
};

class CZelVTestMaterial : public CZelVMaterial
{
public:
    CZelVTestMaterial(CZelVideoEngine* engine, const CZelVMaterial* source, const zelGUID* guid)
        : CZelVMaterial(engine, source, guid)
    {
    }
    CZelChunkSet* Save(int withAlpha) override;
};

class CZelVTestShader : public CZelVShader
{
public:
    using CZelVShader::CZelVShader;
};

class CZelVTestEnvMirror : public CZelVEnvMirror
{
public:
    int Update(CZelVContext* context) override;
    int Initialize() override;
    int IsInitialized() const { return m_bInitialized; }

private:
    int m_bInitialized = 0;
};

class CZelVTestEngine : public CZelVideoEngine
{
public:
    CZelVTestEngine();
    // Releases the cached shaders and the mirrors, as a driver does before the base goes.
    ~CZelVTestEngine() override;

    CZelVContext* CreateContext(CZelVContext* share, ZELHDC deviceContext, ZELHWND window) override;
    CZelVContext* CreateContext(CZelVContext* share) override;
    void DestroyContext(CZelVContext* context) override;
    void BindUnboundMaterials(CZelVContext* context) override;
    int SupportsShaders() const override { return 1; }
    CZelVLight* CreateLight(CZelVLight* source) override;
    CZelVFont* CreateFontA() override;
    CZelVMaterial* CreateMaterial(const char* name, zelVideoNamespace::EMaterialType type, CZelStream* stream,
                                  long size, int loadFlags, const zelGUID* guid) override;
    CZelVMaterial* CreateMaterial(const char* name, const CZelVMaterial* source, const zelGUID* guid) override;
    CZelVShader* CreateShader(const CZelString& name, const CZelString& vertexSource,
                              const CZelString& pixelSource) override;
    CZelVEnvMirror* CreateEnvMirror() override;
    CxImage* Internal_LoadRawBits(ZELDWORD width, ZELDWORD height, ZELDWORD bpp, const void* bits) override;
    void Internal_GetThumbnail(CZelVMaterial* material, void* out, long width, long height) override;
    CZelVTexture* Internal_CreateTexture() override;
    // The image library's PNG with alpha, BMP without.
    int GetInternalImageFormat(int withAlpha) override;
    void Init() override;
    void Destroy() override;

    // What a context's BindUnboundMaterial does for each queued material: every layer and the
    // normal map go to the simulated device, then shaders are compiled when the material
    // enables them; the queue empties.
    void BindPending();

    const std::vector<std::string>& GetCallLog() const { return m_Calls; }
    void ClearCallLog() { m_Calls.clear(); }
    void LogCall(const std::string& call) { m_Calls.push_back(call); }

private:
    std::vector<std::string> m_Calls;
};
