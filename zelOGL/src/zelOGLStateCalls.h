// The GL calls behind the state cache and the lazy matrices. Every call made through here is
// counted, so a test can see that a repeated state or matrix reached GL no second time.
#pragma once

#include <GL/gl.h>

namespace zelOGLStateCalls
{
void Enable(GLenum capability, bool on);
void BlendFunc(GLenum source, GLenum destination);
void CullFace(GLenum face);
void DepthFunc(GLenum function);
void DepthMask(bool on);
void LoadMatrix(const float* matrix);
void LoadIdentity();

// Calls made through this layer since the process started (or the last reset).
unsigned long GetCallCount();
void ResetCallCount();
} // namespace zelOGLStateCalls
