// An environment mirror of the OpenGL driver: a cube map whose faces are drawn one at a time
// from the frame's passes, through the render context's 256 x 256 off-screen buffer.
//
// A new mirror's six faces hold solid colours (+X red, -X magenta, +Y green, -Y yellow, +Z blue,
// -Z cyan) and are all due: the first update draws all six, later updates only the face the
// engine scheduled. The render context keeps one mirror that is never updated, for mirror
// materials without a mirror of their own, so those show the six colours.
#pragma once

#include <GL/gl.h>
#include <GL/glx.h>

#include "zelOGLAttribs.h"
#include "zelOGLDrawSources.h"
#include "zelVEnvMirror.h"

class CZelVOpenGLContext;

class CZelVOpenGLEnvMirror : public CZelVEnvMirror, public CZelVOpenGLCubeMapSource
{
public:
    static constexpr int kFaceSize = 256;
    static constexpr int kFaces = 6;
    // Clear flags: what a face clears before it is drawn.
    static constexpr int kClearColor = 1;
    static constexpr int kClearDepth = 2;
    static constexpr int kClearStencil = 4;

    CZelVOpenGLEnvMirror() = default;
    // Destroy.
    ~CZelVOpenGLEnvMirror() override;

    // Draws every due face and the scheduled one into the cube map; the schedule is cleared.
    // 0 (nothing bound, nothing drawn) when not initialised, when the context has no mirror
    // buffer or cannot enter it, or when no face is due and none is scheduled.
    int Update(CZelVContext* context) override;
    // The cube map with its six colours (a GL context must be current); 1 when made.
    int Initialize() override;
    // Deletes the cube map (while the GL context that made it is current); not initialised
    // afterwards.
    void Destroy();

    // Binds the cube map as GL_TEXTURE_CUBE_MAP on the active unit; 0 when not initialised.
    int Bind(CZelVContext* context);
    // The colour a face clears to (adds the colour bit to the clear flags). Nothing when the
    // context has no mirror buffer.
    void SetClearColor(CZelVContext* context, float r, float g, float b, float a);
    // Adds the flags.
    void SetClearFlags(int flags) { m_nClearFlags |= flags; }
    int GetClearFlags() const { return m_nClearFlags; }

    GLuint GetCubeMapTextureHandle() const override { return m_nCubeTexture; }
    int IsInitialized() const { return m_bInitialized; }
    // 1 while face (0-5) waits for its first drawing.
    int FaceNeedsUpdate(int face) const { return face >= 0 && face < kFaces ? m_bFaceNeedsUpdate[face] : 0; }

    // The cube-face enumerator of face 0-5 (+X, -X, +Y, -Y, +Z, -Z).
    static GLenum FaceTarget(int face) { return GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face); }

private:
    int InitGLProcedures();
    int InitTextures();
    void ClearCubeFace();
    void UpdateCubeFace(CZelVOpenGLContext* context, int face);

    void (*m_pfnActiveTexture)(GLenum) = nullptr;
    GLuint m_nCubeTexture = 0;
    GLXContext m_hOwner = nullptr;
    int m_bInitialized = 0;
    int m_nClearFlags = kClearColor | kClearDepth | kClearStencil;
    float m_ClearColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int m_bFaceNeedsUpdate[kFaces] = {};
    // The switch cache's record while this mirror draws into the off-screen buffer.
    CZelVOpenGLAttribs m_Attribs;
};
