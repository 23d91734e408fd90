/*
 * Builds a cube map of six solid colours, then redraws its faces from the frame's queued passes
 * through the render context's off-screen buffer. Initialize must succeed first; it marks the six
 * faces as due, and Update draws those plus the one the engine scheduled. A face is cleared, drawn
 * into the buffer and copied to the cube map before the buffer is left. The GL context that made
 * the cube map is remembered, because Destroy deletes the texture only while that context is
 * current.
 */
#include "zelOGLEnvMirror.h"

#include <vector>

#include "zelOGLBuffer.h"
#include "zelOGLContext.h"

#ifndef GL_TEXTURE2_ARB
#define GL_TEXTURE2_ARB 0x84C2
#endif

namespace
{

// Red, green, blue of each face in +X, -X, +Y, -Y, +Z, -Z order.
const unsigned char kFaceColours[6][3] = {
    {255, 0, 0}, {255, 0, 255}, {0, 255, 0}, {255, 255, 0}, {0, 0, 255}, {0, 255, 255},
};

} // namespace

CZelVOpenGLEnvMirror::~CZelVOpenGLEnvMirror()
{
    Destroy();
}

// Texture names belong to a GL context, so with another one current the name is just forgotten:
// deleting it there could hit an unrelated texture. A second call, such as the destructor's after
// an explicit Destroy, finds name 0 and deletes nothing.
void CZelVOpenGLEnvMirror::Destroy()
{
    if (m_nCubeTexture != 0 && m_hOwner != nullptr && glXGetCurrentContext() == m_hOwner)
        glDeleteTextures(1, &m_nCubeTexture);
    m_nCubeTexture = 0;
    m_hOwner = nullptr;
    m_bInitialized = 0;
}

int CZelVOpenGLEnvMirror::Initialize()
{
    if (m_bInitialized)
        return 1;
    // The order matters: InitTextures calls through the pointer that InitGLProcedures fetches, and
    // && skips it when that fails. A failure leaves 0, so a later call tries again.
    m_bInitialized = InitGLProcedures() && InitTextures() ? 1 : 0;
    return m_bInitialized;
}

int CZelVOpenGLEnvMirror::InitGLProcedures()
{
    if (glXGetCurrentContext() == nullptr)
        return 0;
    m_pfnActiveTexture = reinterpret_cast<void (*)(GLenum)>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glActiveTextureARB")));
    return m_pfnActiveTexture != nullptr ? 1 : 0;
}

int CZelVOpenGLEnvMirror::InitTextures()
{
    std::vector<unsigned char> staging(std::size_t(kFaceSize) * kFaceSize * 4 * kFaces);
    for (int face = 0; face < kFaces; ++face)
    {
        // A face takes 256 * 256 * 4 = 262144 bytes, so face 2 starts at byte 524288.
        unsigned char* texel = staging.data() + std::size_t(face) * kFaceSize * kFaceSize * 4;
        for (int i = 0; i < kFaceSize * kFaceSize; ++i, texel += 4)
        {
            texel[0] = kFaceColours[face][0];
            texel[1] = kFaceColours[face][1];
            texel[2] = kFaceColours[face][2];
            texel[3] = 255;
        }
    }
    // The unit, its switches and bindings are the frame's: they come back as they were.
    glPushAttrib(GL_TEXTURE_BIT | GL_ENABLE_BIT);
    m_pfnActiveTexture(GL_TEXTURE2_ARB);
    glEnable(GL_TEXTURE_CUBE_MAP);
    glGenTextures(1, &m_nCubeTexture);
    glBindTexture(GL_TEXTURE_CUBE_MAP, m_nCubeTexture);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Only level 0 is loaded; GL's default minifying filter wants mipmaps and would leave the
    // texture incomplete.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    for (int face = 0; face < kFaces; ++face)
    {
        glTexImage2D(FaceTarget(face), 0, GL_RGB, kFaceSize, kFaceSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     staging.data() + std::size_t(face) * kFaceSize * kFaceSize * 4);
        m_bFaceNeedsUpdate[face] = 1;
    }
    glDisable(GL_TEXTURE_CUBE_MAP);
    glPopAttrib();
    if (m_nCubeTexture == 0)
        return 0;
    m_hOwner = glXGetCurrentContext();
    return 1;
}

int CZelVOpenGLEnvMirror::Bind(CZelVContext*)
{
    if (!m_bInitialized)
        return 0;
    glBindTexture(GL_TEXTURE_CUBE_MAP, m_nCubeTexture);
    return 1;
}

void CZelVOpenGLEnvMirror::SetClearColor(CZelVContext* context, float r, float g, float b, float a)
{
    auto* own = dynamic_cast<CZelVOpenGLContext*>(context);
    if (own == nullptr || own->GetEnvMirrorBuffer() == nullptr || !own->GetEnvMirrorBuffer()->IsValid())
        return;
    // Every face render starts from the default GL state, so the colour is applied when a face
    // clears.
    m_ClearColor[0] = r;
    m_ClearColor[1] = g;
    m_ClearColor[2] = b;
    m_ClearColor[3] = a;
    m_nClearFlags |= kClearColor;
}

void CZelVOpenGLEnvMirror::ClearCubeFace()
{
    zelOGLClearMirrorTarget(m_nClearFlags, m_ClearColor);
}

int CZelVOpenGLEnvMirror::Update(CZelVContext* context)
{
    auto* own = dynamic_cast<CZelVOpenGLContext*>(context);
    if (!m_bInitialized || own == nullptr || own->GetEnvMirrorBuffer() == nullptr)
        return 0;
    int due = 0;
    for (int face = 0; face < kFaces; ++face)
        due |= m_bFaceNeedsUpdate[face];
    if (!due && (m_nScheduledTarget < 0 || m_nScheduledTarget >= kFaces))
        return 0;
    CZelVOpenGLPBuffer* buffer = own->GetEnvMirrorBuffer();
    // On failure the due flags and the schedule stay as they are, so the next Update tries again.
    if (!buffer->MakeContextCurrent(own, &m_Attribs))
        return 0;
    // With six faces due and face 3 scheduled, this loop draws face 3 and drops the schedule, so
    // the call after it does not draw that face twice.
    for (int face = 0; face < kFaces; ++face)
        if (m_bFaceNeedsUpdate[face])
        {
            UpdateCubeFace(own, face);
            if (face == m_nScheduledTarget)
                m_nScheduledTarget = -1;
        }
    if (m_nScheduledTarget >= 0 && m_nScheduledTarget < kFaces)
        UpdateCubeFace(own, m_nScheduledTarget);
    buffer->RestoreContext();
    m_nScheduledTarget = -1;
    return 1;
}

void CZelVOpenGLEnvMirror::UpdateCubeFace(CZelVOpenGLContext* context, int face)
{
    const GLenum target = FaceTarget(face);
    ClearCubeFace();
    context->SetRenderTarget(int(target));
    context->InvalidateFrustumPlanes();
    context->RenderQueuedPasses(1);
    context->SetRenderTarget(0);
    context->InvalidateFrustumPlanes();
    // The buffer's texture unit state is the mirror's own until the buffer is left.
    glBindTexture(GL_TEXTURE_CUBE_MAP, m_nCubeTexture);
    // Reads from the off-screen buffer, which must still be current here; the passes may have
    // bound other textures, hence the bind just before.
    glCopyTexSubImage2D(target, 0, 0, 0, 0, 0, kFaceSize, kFaceSize);
    m_bFaceNeedsUpdate[face] = 0;
}
