// The framebuffer-object entry points the off-screen buffers use, looked up once per process by
// the names the current GL context offers (GL 3.0 or the ARB extension, else the EXT extension).
#pragma once

#include <GL/gl.h>

struct ZelOGLFramebufferProcs
{
    void (*GenFramebuffers)(GLsizei, GLuint*) = nullptr;
    void (*DeleteFramebuffers)(GLsizei, const GLuint*) = nullptr;
    void (*BindFramebuffer)(GLenum, GLuint) = nullptr;
    GLenum (*CheckFramebufferStatus)(GLenum) = nullptr;
    void (*FramebufferTexture2D)(GLenum, GLenum, GLenum, GLuint, GLint) = nullptr;
    void (*GenRenderbuffers)(GLsizei, GLuint*) = nullptr;
    void (*DeleteRenderbuffers)(GLsizei, const GLuint*) = nullptr;
    void (*BindRenderbuffer)(GLenum, GLuint) = nullptr;
    void (*RenderbufferStorage)(GLenum, GLenum, GLsizei, GLsizei) = nullptr;
    void (*FramebufferRenderbuffer)(GLenum, GLenum, GLenum, GLuint) = nullptr;
    // Separate draw and read bindings (GL 3.0 and the ARB extension); the EXT extension has one.
    int bSeparateReadDraw = 0;
    int bComplete = 0;
};

// The entry points (bComplete = 0 when any is missing). Needs a current GL context on first use.
const ZelOGLFramebufferProcs& zelOGLFramebufferProcs();
