/*
 * Resets the switch record without any GL call; the caller must bring GL to the same defaults.
 */
#include "zelOGLAttribs.h"

void CZelVOpenGLAttribs::Reset()
{
    m_bLighting = 0;
    m_aLights.Clear();
    m_bCullFace = 1;
    m_eCullFace = GL_BACK;
    m_bBlend = 0;
    m_eBlendSource = GL_ONE;
    m_eBlendDestination = GL_ONE;
    m_bDepthTest = 1;
    m_eDepthFunc = GL_LESS;
    m_bDepthMask = 1;
}
