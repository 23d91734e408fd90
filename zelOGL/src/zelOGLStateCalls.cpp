/*
 * Issues every GL call it is given and adds one to a shared counter, without comparing against
 * earlier state: enabling the same capability twice counts two. Skipping repeats is therefore the
 * caller's job, and the difference between two GetCallCount readings shows what reached GL.
 */
#include "zelOGLStateCalls.h"

namespace
{
// Only the thread owning the GL context calls these.
unsigned long g_nCalls = 0;
} // namespace

namespace zelOGLStateCalls
{

void Enable(GLenum capability, bool on)
{
    ++g_nCalls;
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

void BlendFunc(GLenum source, GLenum destination)
{
    ++g_nCalls;
    glBlendFunc(source, destination);
}

void CullFace(GLenum face)
{
    ++g_nCalls;
    glCullFace(face);
}

void DepthFunc(GLenum function)
{
    ++g_nCalls;
    glDepthFunc(function);
}

void DepthMask(bool on)
{
    ++g_nCalls;
    glDepthMask(on ? GL_TRUE : GL_FALSE);
}

void LoadMatrix(const float* matrix)
{
    ++g_nCalls;
    glLoadMatrixf(matrix);
}

void LoadIdentity()
{
    ++g_nCalls;
    glLoadIdentity();
}

unsigned long GetCallCount()
{
    return g_nCalls;
}

void ResetCallCount()
{
    g_nCalls = 0;
}

} // namespace zelOGLStateCalls
