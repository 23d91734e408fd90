/*
 * Draws off screen into a texture through a framebuffer object whose entry points sit in one table
 * shared by the whole process. Construction builds in a fixed order: the table, the framebuffer
 * with its depth-stencil storage, then the texture, whose step also judges completeness. After
 * that a caller enters with MakeContextCurrent, draws, leaves with RestoreContext and binds the
 * result. The saved state has a single slot, so one buffer cannot be entered twice at once, and
 * the destructor leaves before it deletes anything.
 */
#include "zelOGLBuffer.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "zelOGLBufferProcs.h"
#include "zelOGLContext.h"

namespace
{

// Reads the leading numbers of the version text, so "3.1" followed by driver details gives 31. No
// text, or text without a leading number, gives 0, which compares as older than any version asked
// for.
int CurrentGLVersion()
{
    const char* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0;
    int minor = 0;
    if (text == nullptr || std::sscanf(text, "%d.%d", &major, &minor) < 1)
        return 0;
    return major * 10 + minor;
}

int HasExtension(const char* name)
{
    // Whole entries only: "GL_EXT_framebuffer_object" is a prefix of other names.
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const std::size_t length = std::strlen(name);
    // A hit counts when it starts the list or follows a space, and ends at a space or the end of
    // the text; otherwise the search goes on behind it. A null list gives 0.
    for (const char* at = list; at != nullptr && (at = std::strstr(at, name)) != nullptr; at += length)
        if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
            return 1;
    return 0;
}

// The buffer leaves ample room: the longest name asked for, glFramebufferRenderbufferEXT, has 28
// characters.
template <class F>
void LookUp(F& out, const char* name, const char* suffix)
{
    char full[64];
    std::snprintf(full, sizeof(full), "%s%s", name, suffix);
    out = reinterpret_cast<F>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(full)));
}

ZelOGLFramebufferProcs LoadProcs()
{
    ZelOGLFramebufferProcs procs;
    const char* suffix = nullptr;
    // glXGetProcAddressARB may answer even for functions GL lacks, so the version or extension
    // list decides which names to ask for. The core names come first because they bring separate
    // draw and read bindings.
    if (CurrentGLVersion() >= 30 || HasExtension("GL_ARB_framebuffer_object"))
    {
        suffix = "";
        procs.bSeparateReadDraw = 1;
    }
    else if (HasExtension("GL_EXT_framebuffer_object"))
        suffix = "EXT";
    if (suffix == nullptr)
        return procs;
    LookUp(procs.GenFramebuffers, "glGenFramebuffers", suffix);
    LookUp(procs.DeleteFramebuffers, "glDeleteFramebuffers", suffix);
    LookUp(procs.BindFramebuffer, "glBindFramebuffer", suffix);
    LookUp(procs.CheckFramebufferStatus, "glCheckFramebufferStatus", suffix);
    LookUp(procs.FramebufferTexture2D, "glFramebufferTexture2D", suffix);
    LookUp(procs.GenRenderbuffers, "glGenRenderbuffers", suffix);
    LookUp(procs.DeleteRenderbuffers, "glDeleteRenderbuffers", suffix);
    LookUp(procs.BindRenderbuffer, "glBindRenderbuffer", suffix);
    LookUp(procs.RenderbufferStorage, "glRenderbufferStorage", suffix);
    LookUp(procs.FramebufferRenderbuffer, "glFramebufferRenderbuffer", suffix);
    procs.bComplete = procs.GenFramebuffers != nullptr && procs.DeleteFramebuffers != nullptr &&
                      procs.BindFramebuffer != nullptr && procs.CheckFramebufferStatus != nullptr &&
                      procs.FramebufferTexture2D != nullptr && procs.GenRenderbuffers != nullptr &&
                      procs.DeleteRenderbuffers != nullptr && procs.BindRenderbuffer != nullptr &&
                      procs.RenderbufferStorage != nullptr && procs.FramebufferRenderbuffer != nullptr;
    return procs;
}

} // namespace

const ZelOGLFramebufferProcs& zelOGLFramebufferProcs()
{
    // The first look-up with a current GL context is kept for good, including a result that says
    // framebuffers are not supported.
    static ZelOGLFramebufferProcs procs;
    static bool loaded = false;
    // Without a current GL context nothing can be asked; the next caller with one tries again.
    if (!loaded && glXGetCurrentContext() != nullptr)
    {
        procs = LoadProcs();
        loaded = true;
    }
    return procs;
}

int CZelVOpenGLPBuffer::FramebuffersSupported()
{
    return zelOGLFramebufferProcs().bComplete;
}

CZelVOpenGLPBuffer::CZelVOpenGLPBuffer(int width, int height) : m_nWidth(width), m_nHeight(height)
{
    // Leaves the buffer invalid and without an owner, so Bind and MakeContextCurrent answer 0 and
    // the destructor makes no GL deletions.
    if (width <= 0 || height <= 0 || glXGetCurrentContext() == nullptr)
        return;
    m_hOwner = glXGetCurrentContext();
    // Stops at the first step that fails. Virtual calls made during construction reach this
    // class's versions, so a derived InitTextures has to be run by the derived constructor.
    m_bValid = InitGLProcedures() && InitRenderContext() && InitTextures() ? 1 : 0;
}

CZelVOpenGLPBuffer::~CZelVOpenGLPBuffer()
{
    // Leaving comes first: the context may still be using this buffer's m_Attribs as its switch
    // record, and its pointer would outlive the buffer.
    RestoreContext();
    // Another GL context may use the same numbers for its own objects, so deleting them there
    // would destroy the wrong ones.
    if (OwnerIsCurrent())
    {
        const ZelOGLFramebufferProcs& gl = zelOGLFramebufferProcs();
        if (m_nFramebuffer != 0)
            gl.DeleteFramebuffers(1, &m_nFramebuffer);
        if (m_nDepthStencil != 0)
            gl.DeleteRenderbuffers(1, &m_nDepthStencil);
    }
    m_nFramebuffer = 0;
    m_nDepthStencil = 0;
    DeleteTexture();
}

void CZelVOpenGLPBuffer::DeleteTexture()
{
    if (m_nTexture != 0 && OwnerIsCurrent())
        glDeleteTextures(1, &m_nTexture);
    m_nTexture = 0;
}

int CZelVOpenGLPBuffer::InitGLProcedures()
{
    return FramebuffersSupported();
}

int CZelVOpenGLPBuffer::InitRenderContext()
{
    const ZelOGLFramebufferProcs& gl = zelOGLFramebufferProcs();
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    gl.GenFramebuffers(1, &m_nFramebuffer);
    gl.GenRenderbuffers(1, &m_nDepthStencil);
    // A name already made stays in its member, and the destructor deletes it.
    if (m_nFramebuffer == 0 || m_nDepthStencil == 0)
        return 0;
    gl.BindRenderbuffer(GL_RENDERBUFFER, m_nDepthStencil);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, m_nWidth, m_nHeight);
    gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.BindFramebuffer(GL_FRAMEBUFFER, m_nFramebuffer);
    // One packed 24 + 8 bit storage is attached at both points separately, because the EXT
    // extension has no combined depth-stencil attachment point.
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_nDepthStencil);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_nDepthStencil);
    gl.BindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    return 1;
}

int CZelVOpenGLPBuffer::InitTextures()
{
    const ZelOGLFramebufferProcs& gl = zelOGLFramebufferProcs();
    GLint previousTexture = 0;
    GLint previousFramebuffer = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glGenTextures(1, &m_nTexture);
    glBindTexture(GL_TEXTURE_2D, m_nTexture);
    // The default minifying filter wants mipmaps; this texture has one level and could not be
    // sampled with it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    gl.BindFramebuffer(GL_FRAMEBUFFER, m_nFramebuffer);
    // RGB is what the mirrors need; a GL that cannot draw into RGB gets RGBA.
    int complete = 0;
    // A null pixel pointer just allocates storage. When GL_RGB8 is not complete, the second pass
    // redefines the same texture name as GL_RGBA8 and tests again.
    for (GLint format : {GLint(GL_RGB8), GLint(GL_RGBA8)})
    {
        glTexImage2D(GL_TEXTURE_2D, 0, format, m_nWidth, m_nHeight, 0, GL_RGB, GL_FLOAT, nullptr);
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_nTexture, 0);
        if ((complete = IsComplete()) != 0)
            break;
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, GLuint(previousFramebuffer));
    glBindTexture(GL_TEXTURE_2D, GLuint(previousTexture));
    return complete;
}

int CZelVOpenGLPBuffer::IsComplete() const
{
    return zelOGLFramebufferProcs().CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE ? 1 : 0;
}

int CZelVOpenGLPBuffer::Bind()
{
    if (!m_bValid)
        return 0;
    glBindTexture(GL_TEXTURE_2D, m_nTexture);
    m_bBound = 1;
    return m_bBound;
}

// Drops the flag alone; the texture stays bound in GL until something else is bound.
void CZelVOpenGLPBuffer::Unbind()
{
    if (m_bValid && m_bBound)
        m_bBound = 0;
}

int CZelVOpenGLPBuffer::MakeContextCurrent(CZelVOpenGLContext* context, CZelVOpenGLAttribs* record)
{
    // A second entry would overwrite the saved bindings and push the attributes again, so it is
    // refused until RestoreContext has run.
    if (!m_bValid || context == nullptr || m_pEnteredContext != nullptr || !OwnerIsCurrent())
        return 0;
    const ZelOGLFramebufferProcs& gl = zelOGLFramebufferProcs();
    // Draw and read may be bound to different framebuffers, and glPushAttrib covers neither, so
    // both are kept by hand.
    if (gl.bSeparateReadDraw)
    {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_nSavedDraw);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &m_nSavedRead);
    }
    else
    {
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_nSavedDraw);
        m_nSavedRead = m_nSavedDraw;
    }
    glGetIntegerv(GL_VIEWPORT, m_SavedViewport);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    context->SaveArrayCache(m_ArrayCache);
    gl.BindFramebuffer(GL_FRAMEBUFFER, m_nFramebuffer);
    glViewport(0, 0, m_nWidth, m_nHeight);
    // This also clears colour, depth and stencil, so the framebuffer must be bound first; called
    // earlier it would wipe the frame being drawn.
    CZelVOpenGLContext::SetDefaultGLState();
    CZelVOpenGLAttribs* own = record != nullptr ? record : &m_Attribs;
    // The record must match the GL state just applied, or the context would skip switches that GL
    // still needs. A record passed in has to live until RestoreContext.
    own->Reset();
    m_pPreviousAttribs = context->SetActiveGLAttribs(own);
    m_pEnteredContext = context;
    return 1;
}

void CZelVOpenGLPBuffer::RestoreContext()
{
    if (m_pEnteredContext == nullptr)
        return;
    CZelVOpenGLContext* context = m_pEnteredContext;
    m_pEnteredContext = nullptr;
    context->SetActiveGLAttribs(m_pPreviousAttribs);
    m_pPreviousAttribs = nullptr;
    const ZelOGLFramebufferProcs& gl = zelOGLFramebufferProcs();
    // The frame's framebuffer has to be bound again before glPopAttrib, because the draw buffer
    // that call restores belongs to whichever framebuffer is bound.
    if (gl.bSeparateReadDraw)
    {
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(m_nSavedDraw));
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(m_nSavedRead));
    }
    else
        gl.BindFramebuffer(GL_FRAMEBUFFER, GLuint(m_nSavedDraw));
    glPopClientAttrib();
    glPopAttrib();
    glViewport(m_SavedViewport[0], m_SavedViewport[1], m_SavedViewport[2], m_SavedViewport[3]);
    context->RestoreArrayCache(m_ArrayCache);
    context->MarkDeviceStateChanged();
}

void zelOGLClearMirrorTarget(int flags, const float colour[4])
{
    if (flags == 0)
        return;
    GLbitfield mask = 0;
    if (flags & 1)
    {
        glClearColor(colour[0], colour[1], colour[2], colour[3]);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & 4)
        mask |= GL_STENCIL_BUFFER_BIT;
    // With flags 7, colour and stencil are already in the mask and depth joins them in one clear.
    // The push and pop bring the depth mask back, so the context's switch record stays true.
    if (flags & 2)
    {
        glPushAttrib(GL_DEPTH_BUFFER_BIT);
        glDepthMask(GL_TRUE);
        glClear(mask | GL_DEPTH_BUFFER_BIT);
        glPopAttrib();
    }
    else
        glClear(mask);
}
