/*
 * Draws the reflected scene into an off-screen buffer whose texture Initialize has taken
 * beforehand. Update enters the buffer's GL context, clears it, runs the queued passes with the
 * mirror texture as render target, then undoes the target, clip plane and texture changes before
 * leaving the buffer. Clear colour and flags are kept in members, so they may be set at any time
 * before Update uses them.
 */
#include "zelOGLMirrorPerfect.h"

#include "zelOGLBuffer.h"
#include "zelOGLContext.h"

namespace
{

CZelVOpenGLPBuffer* BufferOf(CZelVContext* context)
{
    auto* own = dynamic_cast<CZelVOpenGLContext*>(context);
    return own != nullptr ? own->GetPerfectMirrorBuffer() : nullptr;
}

} // namespace

int CZelVOpenGLPerfectMirror::Initialize(CZelVOpenGLContext* context)
{
    CZelVOpenGLPBuffer* buffer = context != nullptr ? context->GetPerfectMirrorBuffer() : nullptr;
    if (buffer == nullptr || !buffer->IsValid())
        return 0;
    m_nTexture = buffer->GetTextureHandle();
    m_bInitialized = m_nTexture != 0 ? 1 : 0;
    return m_bInitialized;
}

void CZelVOpenGLPerfectMirror::Destroy()
{
    m_nTexture = 0;
    m_bInitialized = 0;
}

void CZelVOpenGLPerfectMirror::SetClearColor(CZelVContext* context, float r, float g, float b, float a)
{
    CZelVOpenGLPBuffer* buffer = BufferOf(context);
    if (buffer == nullptr || !buffer->IsValid())
        return;
    // Every mirror render starts from the default GL state: the colour is applied when it clears.
    m_ClearColor[0] = r;
    m_ClearColor[1] = g;
    m_ClearColor[2] = b;
    m_ClearColor[3] = a;
    m_nClearFlags |= 1;
}

void CZelVOpenGLPerfectMirror::Clear()
{
    zelOGLClearMirrorTarget(m_nClearFlags, m_ClearColor);
}

int CZelVOpenGLPerfectMirror::Update(CZelVContext* context)
{
    auto* own = dynamic_cast<CZelVOpenGLContext*>(context);
    CZelVOpenGLPBuffer* buffer = BufferOf(context);
    // Both casts act on the same context, so a non-null buffer also proves own non-null for the
    // code below.
    if (!m_bInitialized || buffer == nullptr || !buffer->MakeContextCurrent(own, &m_Attribs))
        return 0;
    Clear();
    const GLuint offered = own->GetPerfectMirrorTexture();
    own->SetPerfectMirrorTexture(0);
    own->SetRenderTarget(int(m_nTexture));
    own->InvalidateFrustumPlanes();
    // Only the switch is here; Rasterize supplies the plane's equation for each draw.
    glEnable(GL_CLIP_PLANE0);
    own->RenderQueuedPasses(1);
    own->SetRenderTarget(0);
    own->InvalidateFrustumPlanes();
    glDisable(GL_CLIP_PLANE0);
    own->SetPerfectMirrorTexture(offered);
    buffer->RestoreContext();
    return 1;
}
