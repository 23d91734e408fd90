// The perfect mirror of a render context: the whole scene reflected about the horizontal mirror
// plane, drawn once per frame (when a perfect-mirror material was queued) into the context's
// 512 x 512 off-screen buffer, whose texture mirror materials then sample.
//
// The mirror's texture is the buffer's colour texture; the render context hands it to the draw
// path (SetPerfectMirrorTexture). While the mirror itself renders the context offers no texture,
// so a mirror material drawn into its own reflection never samples the texture being written.
#pragma once

#include <GL/gl.h>

#include "zelOGLAttribs.h"

class CZelVContext;
class CZelVOpenGLContext;

class CZelVOpenGLPerfectMirror
{
public:
    CZelVOpenGLPerfectMirror() = default;
    CZelVOpenGLPerfectMirror(const CZelVOpenGLPerfectMirror&) = delete;
    CZelVOpenGLPerfectMirror& operator=(const CZelVOpenGLPerfectMirror&) = delete;

    // Takes the context's perfect-mirror buffer's texture; 1 when the buffer is valid.
    int Initialize(CZelVOpenGLContext* context);
    // Forgets the texture (the buffer owns it); not initialised afterwards.
    void Destroy();

    // Initialised, with a texture, and that texture is the target.
    int IsActiveRenderTarget(int target) const
    {
        return m_bInitialized && m_nTexture != 0 && int(m_nTexture) == target;
    }
    int IsInitialized() const { return m_bInitialized; }
    GLuint GetTextureHandle() const { return m_nTexture; }

    // The colour the mirror clears to (adds the colour bit to the clear flags); nothing when the
    // context has no perfect-mirror buffer.
    void SetClearColor(CZelVContext* context, float r, float g, float b, float a);
    // Adds the flags (1 colour, 2 depth, 4 stencil).
    void SetClearFlags(int flags) { m_nClearFlags |= flags; }
    int GetClearFlags() const { return m_nClearFlags; }

    // Renders the reflected passes into the buffer; 0 when not initialised or the buffer cannot
    // be entered.
    int Update(CZelVContext* context);

private:
    void Clear();

    GLuint m_nTexture = 0;
    int m_bInitialized = 0;
    CZelVOpenGLAttribs m_Attribs;
    int m_nClearFlags = 7;
    float m_ClearColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};
