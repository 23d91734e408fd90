/*
 * Turns a finished colour buffer into a depth-only one. The base constructor builds the
 * framebuffer, its depth-stencil storage and a colour texture; if that worked, the override here
 * swaps the texture and attachments and drops the storage that is no longer used. Entering,
 * leaving and binding are inherited.
 */
#include "zelOGLBufferDepth.h"

#include "zelOGLBufferProcs.h"

CZelVOpenGLPDepthBuffer::CZelVOpenGLPDepthBuffer(int width, int height) : CZelVOpenGLPBuffer(width, height)
{
    // The base construction ran the base's InitTextures.
    if (m_bValid)
        InitTextures();
}

int CZelVOpenGLPDepthBuffer::InitTextures()
{
    if (m_nFramebuffer == 0 || !OwnerIsCurrent())
        return m_bValid = 0;
    const ZelOGLFramebufferProcs& gl = zelOGLFramebufferProcs();
    // Deleted before the binding is saved: GL resets the binding of a deleted texture to 0, so the
    // name restored below cannot be the old one.
    DeleteTexture();
    GLint previousTexture = 0;
    GLint previousFramebuffer = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glGenTextures(1, &m_nTexture);
    glBindTexture(GL_TEXTURE_2D, m_nTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, m_nWidth, m_nHeight, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, GL_INTENSITY);

    gl.BindFramebuffer(GL_FRAMEBUFFER, m_nFramebuffer);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    // An attachment point holds one image, so the texture takes the place of the depth
    // renderbuffer.
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_nTexture, 0);
    // Draw and read buffers are state of the framebuffer: depth only.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    const int complete = IsComplete();
    gl.BindFramebuffer(GL_FRAMEBUFFER, GLuint(previousFramebuffer));
    glBindTexture(GL_TEXTURE_2D, GLuint(previousTexture));
    // Nothing of this framebuffer refers to the storage now; at 512 x 512 and 4 bytes a pixel that
    // is 1 MiB given back.
    if (m_nDepthStencil != 0)
    {
        gl.DeleteRenderbuffers(1, &m_nDepthStencil);
        m_nDepthStencil = 0;
    }
    // Validity can be kept or lost here, but an invalid buffer does not become valid.
    m_bValid = complete && m_bValid ? 1 : 0;
    return m_bValid;
}
