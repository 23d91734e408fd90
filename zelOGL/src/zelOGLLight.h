// A light of the OpenGL driver: the video engine's light plus what GL needs of it in a frame: the
// GL light number it got (-1 for none), the projected texture that shapes a spot light's cone,
// and its soft shadow map.
//
// Spot texture: 128 x 128 RGBA texels, built on the first draw that projects it (and again after
// Clear). Red, green and blue fall off from the light's full diffuse colour at the centre to
// black at radius 1; alpha is 255 everywhere, so a projected spot never changes how translucent
// a surface is. Outside the texture the border is black.
//
// Soft shadow map: the soft-shadow code supplies it through the maker installed with
// SetSoftShadowMapMaker; without a maker a light has none and its soft-shadow operations do
// nothing.
#pragma once

#include <GL/gl.h>

#include "zelOGLDrawSources.h"
#include "zelVLight.h"

class CZelVOpenGLContext;
class CZelVOpenGLLight;
class CZelVShader;
class CZelVTexture;

// Makes the soft shadow map of a new light (null: the light has none).
typedef CZelVOpenGLSoftShadowSource* (*ZelSoftShadowMapMaker)(CZelVOpenGLLight* light);

class CZelVOpenGLLight : public CZelVLight
{
public:
    // A copy of the source when it is given (else the defaults), GL index -1, a new soft shadow map.
    CZelVOpenGLLight(CZelVideoEngine* engine, CZelVContext* context, const CZelVLight* source);
    // Deletes the soft shadow map and the spot texture.
    ~CZelVOpenGLLight() override;

    CZelVOpenGLLight(const CZelVOpenGLLight&) = delete;
    CZelVOpenGLLight& operator=(const CZelVOpenGLLight&) = delete;

    // The base Clear, then the spot texture goes (the next projection builds a new one).
    void Clear() override;
    // The soft shadow map's Update on the light's context.
    void UpdateSoftShadows() override;
    // The base's; on also tells the light's context that its lighting changed.
    void SetModifiedFlag(int modified) override;

    int GetGLIndex() const { return m_nGLIndex; }
    void SetGLIndex(int index) { m_nGLIndex = index; }

    // Builds the spot texture when there is none (a GL context must be current).
    void EnsureSpotlightTexture();
    // Null until built.
    CZelVTexture* GetSpotTexture() const { return m_pSpotTexture; }
    int IsSpotTextureBuilt() const { return m_bSpotTextureBuilt; }
    // Deletes the spot texture's GL texture, releases the texture and forgets it.
    void FreeSpotlightTexture();
    // The 128 x 128 RGBA texels of a spot light with this diffuse colour, rows from i = 0.
    static void ComputeSpotTexels(const Color4& diffuse, unsigned char* out);
    static constexpr int kSpotTextureSide = 128;

    // Bind (or release) the depth map or the scene buffer as the current 2D texture of the
    // active unit; nothing without a soft shadow map.
    void BindSoftShadowMap();
    void UnbindSoftShadowMap();
    void BindSoftShadowBuffer();
    void UnbindSoftShadowBuffer();
    CZelVOpenGLSoftShadowSource* GetSoftShadowMap() const { return m_pSoftShadowMap; }
    // The soft-shadow passes of a light draw with the fixed-function pipeline.
    CZelVShader* GetRenderToSoftShadowMapShader() const { return nullptr; }
    CZelVShader* GetRenderToSoftShadowBufferShader() const { return nullptr; }

    // Installed once by the soft-shadow code; lights made before keep having none.
    static void SetSoftShadowMapMaker(ZelSoftShadowMapMaker maker);

private:
    void LoadSpotlightTexture();

    int m_nGLIndex = -1;
    CZelVTexture* m_pSpotTexture = nullptr;
    int m_bSpotTextureBuilt = 0;
    CZelVOpenGLSoftShadowSource* m_pSoftShadowMap = nullptr;
};
