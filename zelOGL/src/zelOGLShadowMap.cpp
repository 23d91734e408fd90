/*
 * Draws the context's opaque and blended passes twice for one light, first into a depth buffer and
 * then into a colour buffer that samples that depth. InstallMaker registers the factory that makes
 * these objects for lights, and Update drives the rest, creating the buffers on first use and
 * rendering the map before the scene. Each render sets a target and the light on the context,
 * draws, then clears both, so later drawing finds neither set.
 */
#include "zelOGLShadowMap.h"

#include "zelOGLBuffer.h"
#include "zelOGLBufferDepth.h"
#include "zelOGLContext.h"
#include "zelVShader.h"
#include "zelOGLLight.h"
#include "zelVPassAVL.h"

#ifndef GL_TEXTURE0_ARB
#define GL_TEXTURE0_ARB 0x84C0
#endif

namespace
{

CZelVOpenGLSoftShadowSource* MakeSoftShadowMap(CZelVOpenGLLight* light)
{
    return new CZelVOpenGLSoftShadowMap(light);
}

// The opaque and then the blended pass, each followed by the pass cleanup.
void RenderOpaqueAndBlended(CZelVOpenGLContext* context)
{
    if (CZelVContext::PassTree1* opaque = context->GetPass1Tree())
        opaque->Render();
    // Runs even when the tree is null, and before the next tree is fetched.
    context->PostPassCleanup();
    if (CZelVContext::PassTree3* blended = context->GetPass3Tree())
        blended->Render();
    context->PostPassCleanup();
}

} // namespace

void CZelVOpenGLSoftShadowMap::InstallMaker()
{
    CZelVOpenGLLight::SetSoftShadowMapMaker(MakeSoftShadowMap);
}

CZelVOpenGLSoftShadowMap::~CZelVOpenGLSoftShadowMap()
{
    Destroy();
}

int CZelVOpenGLSoftShadowMap::Initialize()
{
    if (m_bInitialized)
        return 1;
    m_pShadowMap = new CZelVOpenGLPDepthBuffer(kMapSize, kMapSize);
    // The scene buffer keeps its colour texture: unit 2 samples colours from it.
    m_pSceneBuffer = new CZelVOpenGLPBuffer(kSceneSize, kSceneSize);
    // Set whether or not the buffers are valid, so a failed one is not retried every frame; only
    // Destroy clears it.
    m_bInitialized = 1;
    return 1;
}

void CZelVOpenGLSoftShadowMap::Destroy()
{
    if (m_pShadowMap != nullptr)
        m_pShadowMap->Release();
    if (m_pSceneBuffer != nullptr)
        m_pSceneBuffer->Release();
    // Nulling the pointers lets the destructor follow an explicit Destroy without a second
    // Release.
    m_pShadowMap = nullptr;
    m_pSceneBuffer = nullptr;
    m_bInitialized = 0;
}

int CZelVOpenGLSoftShadowMap::Update(CZelVOpenGLContext* context)
{
    if (m_bDisabled || context == nullptr)
        return 0;
    if (!m_bInitialized)
        Initialize();
    // The map comes first because the scene pass samples its depth texture. A skipped pass does
    // not change the result of 1.
    RenderShadowMap(context);
    RenderSceneBuffer(context);
    return 1;
}

void CZelVOpenGLSoftShadowMap::RenderShadowMap(CZelVOpenGLContext* context)
{
    if (m_pShadowMap == nullptr || !m_pShadowMap->MakeContextCurrent(context, nullptr))
        return;
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    // glClear leaves depth untouched while depth writes are off, so the mask must be on before it.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    context->SetSoftShadowMapTarget(int(m_pShadowMap->GetTextureHandle()));
    context->SetSoftShadowLight(m_pLight);
    // Planes cached for the previous target must not cull this pass; the second call below does
    // the same for the drawing that follows.
    context->InvalidateFrustumPlanes();
    RenderOpaqueAndBlended(context);
    context->SetSoftShadowMapTarget(0);
    context->SetSoftShadowLight(nullptr);
    context->InvalidateFrustumPlanes();
    m_pShadowMap->RestoreContext();
}

void CZelVOpenGLSoftShadowMap::RenderSceneBuffer(CZelVOpenGLContext* context)
{
    if (m_pSceneBuffer == nullptr || !m_pSceneBuffer->MakeContextCurrent(context, nullptr))
        return;
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    // Only the clear needs depth writes forced on; popping straight after it gives the passes back
    // the depth state they had.
    glPushAttrib(GL_DEPTH_BUFFER_BIT);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPopAttrib();
    context->SetSoftShadowBufferTarget(int(m_pSceneBuffer->GetTextureHandle()));
    context->SetSoftShadowLight(m_pLight);
    context->InvalidateFrustumPlanes();
    // The bind acts on the active unit, so unit 0 is selected first. It is selected again before
    // unbinding, since the passes may have left another unit active.
    context->glActiveTextureARB_Safe(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
    BindShadowMap();
    RenderOpaqueAndBlended(context);
    context->SetSoftShadowBufferTarget(0);
    context->SetSoftShadowLight(nullptr);
    context->InvalidateFrustumPlanes();
    context->glActiveTextureARB_Safe(GL_TEXTURE0_ARB);
    UnbindShadowMap();
    m_pSceneBuffer->RestoreContext();
}

GLuint CZelVOpenGLSoftShadowMap::GetSoftShadowMapTextureHandle() const
{
    return m_pShadowMap != nullptr && m_pShadowMap->IsValid() ? m_pShadowMap->GetTextureHandle() : 0;
}

GLuint CZelVOpenGLSoftShadowMap::GetSoftShadowSceneBufferTextureHandle() const
{
    return m_pSceneBuffer != nullptr && m_pSceneBuffer->IsValid() ? m_pSceneBuffer->GetTextureHandle() : 0;
}

void CZelVOpenGLSoftShadowMap::BindShadowMap()
{
    if (m_pShadowMap != nullptr)
        m_pShadowMap->Bind();
}

void CZelVOpenGLSoftShadowMap::UnbindShadowMap()
{
    if (m_pShadowMap != nullptr)
        m_pShadowMap->Unbind();
}

void CZelVOpenGLSoftShadowMap::BindSceneBuffer()
{
    if (m_pSceneBuffer != nullptr)
        m_pSceneBuffer->Bind();
}

void CZelVOpenGLSoftShadowMap::UnbindSceneBuffer()
{
    if (m_pSceneBuffer != nullptr)
        m_pSceneBuffer->Unbind();
}
