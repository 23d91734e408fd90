// An off-screen buffer: a framebuffer object on the frame's own GL context that renders into a
// texture. Mirrors and soft shadows draw the frame's passes a second time into one of these.
//
// Layout: a colour texture of width x height (RGB, linear filtering, clamped) with a 24-bit
// depth, 8-bit stencil attachment, so stencil shadows show in mirror views too. The depth buffer
// (CZelVOpenGLPDepthBuffer) replaces the colour texture with a depth texture.
//
// Entering a buffer (MakeContextCurrent) saves what the frame had (all attribute groups, client
// attributes, viewport, framebuffer bindings), binds the framebuffer, applies the default GL state
// and hands the context's switch cache a record that matches it. Leaving (RestoreContext) puts all
// of it back and marks the context's matrices, material and lighting changed. Nothing switches GL
// contexts and nothing is copied: Bind binds the texture the framebuffer drew into.
//
// GL objects belong to the GL context current at construction; they are deleted only while that
// context is current (otherwise they go with it).
#pragma once

#include <GL/gl.h>
#include <GL/glx.h>

#include "zelOGLAttribs.h"
#include "zelOGLContext.h"
#include "zelObject.h"

class CZelVOpenGLPBuffer : public CZelObject
{
public:
    // Valid when the framebuffer entry points exist, the framebuffer and its attachments are made
    // and the framebuffer is complete. Needs a current GL context.
    CZelVOpenGLPBuffer(int width, int height);
    ~CZelVOpenGLPBuffer() override;

    CZelVOpenGLPBuffer(const CZelVOpenGLPBuffer&) = delete;
    CZelVOpenGLPBuffer& operator=(const CZelVOpenGLPBuffer&) = delete;

    // The framebuffer entry points; 0 when GL offers no framebuffer objects.
    virtual int InitGLProcedures();
    // The framebuffer with its depth-stencil attachment.
    virtual int InitRenderContext();
    // The colour texture, attached; 1 when the framebuffer is complete.
    virtual int InitTextures();
    // Binds the texture on the active unit as GL_TEXTURE_2D when valid; answers bound.
    virtual int Bind();
    virtual void Unbind();
    // Enters the buffer for the context: its switch cache works on record (null: the buffer's
    // own) reset to the defaults. 0 (nothing changed) when the buffer is invalid or already
    // entered.
    virtual int MakeContextCurrent(CZelVOpenGLContext* context, CZelVOpenGLAttribs* record);
    // Leaves it: everything saved on entry comes back. Nothing when not entered.
    void RestoreContext();

    GLuint GetTextureHandle() const { return m_nTexture; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int IsValid() const { return m_bValid; }
    int IsBound() const { return m_bBound; }
    int IsCurrent() const { return m_pEnteredContext != nullptr; }
    GLuint GetFramebuffer() const { return m_nFramebuffer; }

    // 1 when the current GL context offers framebuffer objects (GL 3.0, the ARB or the EXT
    // extension).
    static int FramebuffersSupported();

protected:
    // Deletes the texture name when this buffer's GL context is current.
    void DeleteTexture();
    // 1 when the bound framebuffer is complete.
    int IsComplete() const;
    int OwnerIsCurrent() const { return m_hOwner != nullptr && glXGetCurrentContext() == m_hOwner; }

    int m_nWidth;
    int m_nHeight;
    GLXContext m_hOwner = nullptr;
    GLuint m_nFramebuffer = 0;
    GLuint m_nDepthStencil = 0;
    GLuint m_nTexture = 0;
    int m_bValid = 0;
    int m_bBound = 0;
    CZelVOpenGLAttribs m_Attribs;

private:
    CZelVOpenGLContext* m_pEnteredContext = nullptr;
    // The frame's array-binding cache: it matches the client arrays popped on leaving.
    ZelOGLArrayCache m_ArrayCache;
    CZelVOpenGLAttribs* m_pPreviousAttribs = nullptr;
    GLint m_nSavedDraw = 0;
    GLint m_nSavedRead = 0;
    GLint m_SavedViewport[4] = {};
};

// Clears what a mirror asks of the buffer it draws into: bit 1 the colour (to the mirror's own
// clear colour, since every off-screen render starts from the default GL state), 2 the depth
// (with depth writes on for the clear only), 4 the stencil.
void zelOGLClearMirrorTarget(int flags, const float colour[4]);
