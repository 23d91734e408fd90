// The OpenGL video engine: the engine object the module's CreateVideoEngine export hands out.
// It makes render contexts over GLX, the driver's materials, textures and shaders, and owns the
// one-time shader set-up that the first render context runs and the last one undoes.
//
// Cg set-up count: only contexts whose set-up created (or found) the shader runtime count; the
// built-in shaders and the Cg context are released when the last such context goes.
#pragma once

#include "zelString.h"
#include "zelVideoEngine.h"

class CZelVOpenGLShader;

class CZelVOpenGLEngine : public CZelVideoEngine
{
public:
    // Reads "EnableShaders" of section "Graphics" (default 1) once.
    CZelVOpenGLEngine();
    ~CZelVOpenGLEngine() override;

    // deviceContext is the X display, window the GLX drawable; the context makes its own GL
    // context. Null only when memory runs out.
    CZelVContext* CreateContext(CZelVContext* share, ZELHDC deviceContext, ZELHWND window) override;
    // Over the GL context current on this thread.
    CZelVContext* CreateContext(CZelVContext* share) override;
    void DestroyContext(CZelVContext* context) override;
    CZelVContext* SetContext(CZelVContext* context, ZELHDC deviceContext) override;
    CZelVContext* SetContext(CZelVContext* context) override;
    void BindUnboundMaterials(CZelVContext* context) override;
    int SupportsShaders() const override { return m_bShadersSupported; }
    // A light of the driver for the current context, a copy of the source when it is given.
    CZelVLight* CreateLight(CZelVLight* source) override;
    CZelVFont* CreateFontA() override;
    CZelVMaterial* CreateMaterial(const char* name, zelVideoNamespace::EMaterialType type, CZelStream* stream,
                                  long size, int loadFlags, const zelGUID* guid) override;
    CZelVMaterial* CreateMaterial(const char* name, const CZelVMaterial* source, const zelGUID* guid) override;
    CZelVShader* CreateShader(const CZelString& name, const CZelString& vertexSource,
                              const CZelString& pixelSource) override;
    // A new environment mirror (zelOGLEnvMirror.h), also appended to the engine's mirror list.
    CZelVEnvMirror* CreateEnvMirror() override;
    CxImage* Internal_LoadRawBits(ZELDWORD width, ZELDWORD height, ZELDWORD bpp, const void* bits) override;
    void Internal_GetThumbnail(CZelVMaterial* material, void* out, long width, long height) override;
    CZelVTexture* Internal_CreateTexture() override;
    int GetInternalImageFormat(int withAlpha) override;
    // Base Init, then the GL information lines; keeps GL_EXTENSIONS for IsGLExtensionSupported.
    void Init() override;
    void Destroy() override;

    // 1 when the name is one whole entry of the extension list stored by Init.
    int IsGLExtensionSupported(const char* name) const;
    CZelVOpenGLShader* GetDefaultShader() const { return m_pDefaultShader; }
    void* GetCGContext() const { return m_hCgContext; }
    int GetVertexProfile() const { return m_nVertexProfile; }
    int GetFragmentProfile() const { return m_nFragmentProfile; }
    // Run by each render context while it sets up GL; answers 1 when this context counts (it
    // must call DestroyCg when it goes), else 0.
    int InitCg();
    void DestroyCg();
    int GetCgSetupCount() const { return m_nCgSetupCount; }
    int GetShadersAllowed() const { return m_bShadersAllowed; }
    CxImage* Internal_Create_CxImage_24(ZELDWORD width, ZELDWORD height, const void* bits);

private:
    int m_nCgSetupCount = 0;
    int m_bShadersSupported = 0;
    void* m_hCgContext = nullptr;
    int m_nVertexProfile = 0;
    int m_nFragmentProfile = 0;
    CZelVOpenGLShader* m_pDefaultShader = nullptr;
    int m_bShadersAllowed = 1;
    CZelString m_strExtensions;
};
