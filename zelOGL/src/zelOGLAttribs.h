// The GL switches one GL rendering context was last told, so that a state already in force is
// never sent again. The defaults are what SetDefaultGLState leaves. A render context owns one
// record; each off-screen buffer has its own, because it is a different GL context.
#pragma once

#include <GL/gl.h>

#include "zelArray.h"

class CZelVOpenGLAttribs
{
public:
    int m_bLighting = 0;
    // Entry i: GL_LIGHT0 + i switched on.
    T_ZELArray<int> m_aLights;
    int m_bCullFace = 1;
    GLenum m_eCullFace = GL_BACK;
    int m_bBlend = 0;
    GLenum m_eBlendSource = GL_ONE;
    GLenum m_eBlendDestination = GL_ONE;
    int m_bDepthTest = 1;
    GLenum m_eDepthFunc = GL_LESS;
    int m_bDepthMask = 1;

    // Back to the values after construction (the light array empties).
    void Reset();
};
