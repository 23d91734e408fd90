// What the per-draw set-up takes from the off-screen effects: GL texture names ready to bind.
// The effects (soft shadows, environment mirrors) implement these; the draw path never renders
// them itself.
#pragma once

#include <GL/gl.h>

class CZelVOpenGLContext;

// A light's soft shadow map: the depth map and the scene buffer as GL texture names (0 while
// they do not exist) and their per-frame rendering.
class CZelVOpenGLSoftShadowSource
{
public:
    virtual ~CZelVOpenGLSoftShadowSource() = default;
    // Renders the shadow map and the scene buffer for the light; 1 when rendered.
    virtual int Update(CZelVOpenGLContext* context) = 0;
    virtual GLuint GetSoftShadowMapTextureHandle() const = 0;
    virtual GLuint GetSoftShadowSceneBufferTextureHandle() const = 0;
};

// An environment mirror's cube map (0 while it has none). An environment mirror of the driver
// derives from this as well as from CZelVEnvMirror, so that the draw path can bind it.
class CZelVOpenGLCubeMapSource
{
public:
    virtual ~CZelVOpenGLCubeMapSource() = default;
    virtual GLuint GetCubeMapTextureHandle() const = 0;
};
