// The render context's off-screen side: the mirror buffers and mirrors of the GL set-up, their
// release, the two mirror hooks of the frame flush and the queued passes drawn again.
#include "zelOGLContext.h"

#include "zelOGLBuffer.h"
#include "zelOGLEngine.h"
#include "zelOGLEnvMirror.h"
#include "zelOGLMirrorPerfect.h"
#include "zelOGLShadowMap.h"
#include "zelVPassAVL.h"

void CZelVOpenGLContext::CreateMirrorResources()
{
    if (m_pDefaultEnvMirror == nullptr)
        m_pDefaultEnvMirror = new CZelVOpenGLEnvMirror();
    if (m_pPerfectMirror == nullptr)
        m_pPerfectMirror = new CZelVOpenGLPerfectMirror();
    // Lights made from now on get their soft shadow maps from here.
    CZelVOpenGLSoftShadowMap::InstallMaker();
    // Without shader support the mirror objects exist but their buffers stay null, and the two
    // mirror hooks below return at their buffer tests.
    if (!m_pGLEngine->SupportsShaders())
        return;
    m_pPerfectMirrorBuffer = new CZelVOpenGLPBuffer(512, 512);
    // The size has to match a cube face: UpdateCubeFace copies a kFaceSize square from this
    // buffer's corner.
    m_pEnvMirrorBuffer = new CZelVOpenGLPBuffer(CZelVOpenGLEnvMirror::kFaceSize, CZelVOpenGLEnvMirror::kFaceSize);
    m_pDefaultEnvMirror->Initialize();
    if (m_pPerfectMirror->Initialize(this))
        SetPerfectMirrorTexture(m_pPerfectMirror->GetTextureHandle());
}

// Call this while the GL context of the set-up is still current, otherwise the cube map's name is
// forgotten without being deleted. The null tests let it run after a set-up that stopped early, or
// twice.
void CZelVOpenGLContext::DestroyMirrorResources()
{
    if (m_pPerfectMirror != nullptr)
    {
        m_pPerfectMirror->Destroy();
        delete m_pPerfectMirror;
        m_pPerfectMirror = nullptr;
    }
    if (auto* mirror = dynamic_cast<CZelVOpenGLEnvMirror*>(m_pDefaultEnvMirror))
    {
        // Explicit, so that the texture goes now even if another reference keeps the mirror alive.
        mirror->Destroy();
        mirror->Release();
    }
    m_pDefaultEnvMirror = nullptr;
    m_nPerfectMirrorTexture = 0;
    m_bPerfectMirrorBound = 0;
    if (m_pPerfectMirrorBuffer != nullptr)
    {
        m_pPerfectMirrorBuffer->Release();
        m_pPerfectMirrorBuffer = nullptr;
    }
    if (m_pEnvMirrorBuffer != nullptr)
    {
        m_pEnvMirrorBuffer->Release();
        m_pEnvMirrorBuffer = nullptr;
    }
}

// Pairs with RestoreDrawState: a field added to one must be added to the other, or a mirror render
// leaks its value into the frame's drawing.
void CZelVOpenGLContext::SaveDrawState(ZelOGLSavedDrawState& out) const
{
    out.material = m_pSelectedMaterial;
    out.state = GetActiveRenderState();
    out.modelView = m_pModelView;
    out.projection = m_pProjection;
    out.partitionTextures = m_pPartitionTextureMatrices;
    out.auxTextures = m_pAuxTextureMatrices;
}

void CZelVOpenGLContext::RestoreDrawState(const ZelOGLSavedDrawState& saved)
{
    m_pSelectedMaterial = saved.material;
    SetActiveRenderState(saved.state);
    m_pModelView = saved.modelView;
    m_pProjection = saved.projection;
    m_pPartitionTextureMatrices = saved.partitionTextures;
    m_pAuxTextureMatrices = saved.auxTextures;
    // The off-screen render went behind the caches' back.
    MarkDeviceStateChanged();
}

// Sets the dirty marks so that the next draw sends matrices, material and lighting again instead
// of relying on what was sent before.
void CZelVOpenGLContext::MarkDeviceStateChanged()
{
    m_bModelViewChanged = 1;
    m_bProjectionChanged = 1;
    m_bMaterialChanged = 1;
    m_bLightingModified = 1;
    // The draw path's unit caches describe what the off-screen passes left, not what came back:
    // every cube map may be on and every unused unit must be switched off again.
    m_nLastFirstUnused = -1;
    for (int& on : m_bCubeMapOn)
        on = 1;
    // No texture matrix is taken to be identity any more.
    m_nIdentityTextureMatrices = 0;
}

void CZelVOpenGLContext::SaveArrayCache(ZelOGLArrayCache& out) const
{
    out.vertices = m_pBoundVertices;
    out.normals = m_pBoundNormals;
    out.colours = m_pBoundColors;
    for (int unit = 0; unit < kTextureUnits; ++unit)
        out.texCoords[unit] = m_pBoundTexCoords[unit];
}

// Changes the record and makes no GL call, so it is right only once the GL context the record was
// saved from is current again.
void CZelVOpenGLContext::RestoreArrayCache(const ZelOGLArrayCache& saved)
{
    m_pBoundVertices = saved.vertices;
    m_pBoundNormals = saved.normals;
    m_pBoundColors = saved.colours;
    for (int unit = 0; unit < kTextureUnits; ++unit)
        m_pBoundTexCoords[unit] = saved.texCoords[unit];
}

// Draws the frame's queues again for a mirror: opaque passes, the first shadow node, blended
// passes, which need the colours behind them, then the second shadow node. A cube map update calls
// this once for each face it draws, so six times for a new mirror.
void CZelVOpenGLContext::RenderQueuedPasses(int withShadows)
{
    if (PassTree1* opaque = GetPass1Tree())
    {
        opaque->Render();
        PostPassCleanup();
    }
    if (withShadows)
    {
        RenderShadows(GetActivePass2Node());
        PostPassCleanup();
    }
    if (PassTree3* blended = GetPass3Tree())
    {
        blended->Render();
        PostPassCleanup();
    }
    if (withShadows)
    {
        RenderShadows(GetActivePass4Node());
        PostPassCleanup();
    }
}

void CZelVOpenGLContext::RenderEnvMirrorTextureCube()
{
    if (m_pEnvMirrorBuffer == nullptr)
        return;
    ZelOGLSavedDrawState saved;
    SaveDrawState(saved);
    SetRenderingEnvMirror(1);
    // Must come before the maps are updated: once a mirror's first six faces are drawn, its Update
    // does nothing without a scheduled face.
    GetEngine()->ScheduleNextEnvMirrorFaceUpdate();
    if (PassTree1* opaque = GetPass1Tree())
        opaque->UpdateEnvironmentMaps();
    RestoreDrawState(saved);
    SetRenderingEnvMirror(0);
}

// Unlike the cube map hook, this schedules nothing and updates the context's one perfect mirror
// directly, without going through the pass tree.
void CZelVOpenGLContext::RenderPerfectMirror()
{
    if (m_pPerfectMirrorBuffer == nullptr || m_pPerfectMirror == nullptr)
        return;
    ZelOGLSavedDrawState saved;
    SaveDrawState(saved);
    SetRenderingPerfectMirror(1);
    m_pPerfectMirror->Update(this);
    RestoreDrawState(saved);
    SetRenderingPerfectMirror(0);
}
