// The soft shadow map's off-screen buffer: the framebuffer draws depth only, into a depth texture
// that compares (GL_LEQUAL) against the r coordinate when sampled, so a bound map answers 1 where
// a point is lit and 0 where it lies behind the depth stored.
#pragma once

#include "zelOGLBuffer.h"

class CZelVOpenGLPDepthBuffer : public CZelVOpenGLPBuffer
{
public:
    // An ordinary buffer whose colour texture InitTextures then replaces.
    CZelVOpenGLPDepthBuffer(int width, int height);

    // A new texture name replaces the colour texture: GL_DEPTH_COMPONENT16, nearest filtering,
    // clamped, compare mode on with GL_LEQUAL, depth read as intensity; it becomes the depth
    // attachment, and the framebuffer has no colour attachment. 1 when the framebuffer is
    // complete (the buffer is invalid otherwise).
    int InitTextures() override;
};
