// A light's soft shadow map: once per frame (shadow mode 2) the frame's opaque and blended passes
// are drawn twice more through two off-screen buffers of the light's render context: depth only
// into a 512 x 512 depth texture, then into a 1024 x 1024 colour scene buffer with that depth
// texture on unit 0. Materials drawn with a shader receive the scene buffer on unit 2.
//
// Both passes draw with the fixed-function pipeline (the light offers no programs for them), with
// the frame's own matrices; the shadow-map pass forces depth test and depth writes on.
#pragma once

#include "zelOGLDrawSources.h"

class CZelVLight;
class CZelVOpenGLLight;
class CZelVOpenGLPBuffer;
class CZelVOpenGLPDepthBuffer;

class CZelVOpenGLSoftShadowMap : public CZelVOpenGLSoftShadowSource
{
public:
    static constexpr int kMapSize = 512;
    static constexpr int kSceneSize = 1024;

    explicit CZelVOpenGLSoftShadowMap(CZelVLight* light) : m_pLight(light) {}
    // Destroy.
    ~CZelVOpenGLSoftShadowMap() override;
    CZelVOpenGLSoftShadowMap(const CZelVOpenGLSoftShadowMap&) = delete;
    CZelVOpenGLSoftShadowMap& operator=(const CZelVOpenGLSoftShadowMap&) = delete;

    // The two buffers on the current GL context; 1 (a buffer that could not be made stays
    // invalid and its pass is skipped).
    int Initialize();
    // Releases both buffers; not initialised afterwards.
    void Destroy();
    // 0 when disabled; initialises on first use, then renders the shadow map and the scene
    // buffer; 1.
    int Update(CZelVOpenGLContext* context) override;

    // 0 while the buffer does not exist or is invalid.
    GLuint GetSoftShadowMapTextureHandle() const override;
    GLuint GetSoftShadowSceneBufferTextureHandle() const override;
    // Bind (or release) the map or the scene buffer as the 2D texture of the active unit;
    // nothing without the buffer.
    void BindShadowMap();
    void UnbindShadowMap();
    void BindSceneBuffer();
    void UnbindSceneBuffer();

    int IsInitialized() const { return m_bInitialized; }
    CZelVOpenGLPDepthBuffer* GetShadowMapBuffer() const { return m_pShadowMap; }
    CZelVOpenGLPBuffer* GetSceneBuffer() const { return m_pSceneBuffer; }

    // Makes every light created afterwards get a soft shadow map of this class.
    static void InstallMaker();

private:
    void RenderShadowMap(CZelVOpenGLContext* context);
    void RenderSceneBuffer(CZelVOpenGLContext* context);

    CZelVLight* m_pLight;
    int m_bInitialized = 0;
    CZelVOpenGLPDepthBuffer* m_pShadowMap = nullptr;
    CZelVOpenGLPBuffer* m_pSceneBuffer = nullptr;
    // Nothing sets it; a disabled map never renders.
    int m_bDisabled = 0;
};
