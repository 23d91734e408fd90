/*
 * Gives a light its GL side: a generated texture that projects a spot light's cone, and an
 * optional soft shadow map from an installed maker. The maker is one pointer shared by the module
 * and read when a light is constructed, so it has to be installed before the lights that need it.
 * EnsureSpotlightTexture builds the spot texture on demand with the current diffuse colour baked
 * into the texels, and it stays until FreeSpotlightTexture, which Clear and the destructor call.
 * Lighting changes are passed on to the light's render context.
 */
#include "zelOGLLight.h"

#include <cmath>
#include <vector>

#include "zelOGLContext.h"
#include "zelVTexture.h"
#include "zelVideoEngine.h"

#ifndef GL_CLAMP
#define GL_CLAMP 0x2900
#endif

namespace
{
ZelSoftShadowMapMaker g_pfnSoftShadowMapMaker = nullptr;
} // namespace

void CZelVOpenGLLight::SetSoftShadowMapMaker(ZelSoftShadowMapMaker maker)
{
    g_pfnSoftShadowMapMaker = maker;
}

CZelVOpenGLLight::CZelVOpenGLLight(CZelVideoEngine* engine, CZelVContext* context, const CZelVLight* source)
    : CZelVLight(engine, context, source)
{
    // Copy leaves the illuminate switches; a light that lights no dynamic objects must keep
    // saying so.
    if (source != nullptr)
    {
        m_bIlluminateDynamic = source->GetIlluminateDynamic();
        m_bIlluminateLightMap = source->GetIlluminateLightMap();
    }
    m_nGLIndex = -1;
    // Runs last, so the maker receives a light whose base and own members are already set.
    if (g_pfnSoftShadowMapMaker != nullptr)
        m_pSoftShadowMap = g_pfnSoftShadowMapMaker(this);
}

CZelVOpenGLLight::~CZelVOpenGLLight()
{
    delete m_pSoftShadowMap;
    m_pSoftShadowMap = nullptr;
    FreeSpotlightTexture();
}

void CZelVOpenGLLight::Clear()
{
    CZelVLight::Clear();
    FreeSpotlightTexture();
}

void CZelVOpenGLLight::UpdateSoftShadows()
{
    if (m_pSoftShadowMap == nullptr)
        return;
    if (auto* context = dynamic_cast<CZelVOpenGLContext*>(GetContext()))
        m_pSoftShadowMap->Update(context);
}

void CZelVOpenGLLight::SetModifiedFlag(int modified)
{
    CZelVLight::SetModifiedFlag(modified);
    // Only switching on reaches the context; clearing one light's flag must not cancel a change
    // that another light reported.
    if (modified)
        if (auto* context = dynamic_cast<CZelVOpenGLContext*>(GetContext()))
            context->SetLightingModified(1);
}

// Turns texel indexes into a distance from the centre, squares a cosine for the falloff, then
// steepens it into a nearly solid disc. The colour is not limited here: channels must already lie
// in 0..1, or the conversion to a byte goes out of range.
void CZelVOpenGLLight::ComputeSpotTexels(const Color4& diffuse, unsigned char* out)
{
    const int side = kSpotTextureSide;
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j)
        {
            // The centre lies between texels 64 and 65: i = 0 gives 1.0078, i = 64 gives 0.0078
            // and i = 127 gives -0.977.
            const double u = (64.0 - i + 0.5) / 64.0;
            const double v = (64.0 - j + 0.5) / 64.0;
            const double r = std::sqrt(u * u + v * v);
            const double c = std::cos(r * 3.14159 * 0.5);
            // Past radius 1 the cosine is negative and its square would grow again, lighting the
            // corners; the clamp keeps them black.
            const double s = c < 0.0 ? 0.0 : c * c;
            // An l of 127.5 becomes 255, 10 becomes 127.5 and 1 stays 1. The disc is thus full out
            // to about radius 0.82 and drops to at most 2 beyond about 0.94.
            double l = 255.0 * s;
            // A steep edge: everything above a faint level is full strength.
            if (l > 20.0)
                l = 255.0;
            else if (l > 2.0)
                l = l * 255.0 / 20.0;
            if (l > 255.0)
                l = 255.0;
            unsigned char* texel = out + (std::size_t(i) * side + std::size_t(j)) * 4;
            texel[0] = static_cast<unsigned char>(int(l * diffuse.r));
            texel[1] = static_cast<unsigned char>(int(l * diffuse.g));
            texel[2] = static_cast<unsigned char>(int(l * diffuse.b));
            texel[3] = 255;
        }
}

void CZelVOpenGLLight::EnsureSpotlightTexture()
{
    if (m_pSpotTexture == nullptr || !m_bSpotTextureBuilt)
        LoadSpotlightTexture();
}

void CZelVOpenGLLight::LoadSpotlightTexture()
{
    if (m_pSpotTexture != nullptr)
    {
        if (m_bSpotTextureBuilt)
            return;
        if (m_pSpotTexture->GetDeviceHandle() > 0)
        {
            const GLuint name = GLuint(m_pSpotTexture->GetDeviceHandle());
            glDeleteTextures(1, &name);
            m_pSpotTexture->SetDeviceHandle(0);
        }
    }
    // Colours clamped to 0..1 so that a bright light cannot wrap a byte.
    Color4 diffuse = GetDiffuseColor();
    for (float* channel : {&diffuse.r, &diffuse.g, &diffuse.b})
        *channel = *channel < 0.0f ? 0.0f : (*channel > 1.0f ? 1.0f : *channel);
    std::vector<unsigned char> texels(std::size_t(kSpotTextureSide) * kSpotTextureSide * 4);
    ComputeSpotTexels(diffuse, texels.data());

    if (m_pSpotTexture == nullptr)
    {
        CZelVideoEngine* engine = GetVideoEngine();
        // Nothing is marked as built on these early returns, so the next EnsureSpotlightTexture
        // starts over.
        if (engine == nullptr)
            return;
        m_pSpotTexture = engine->Internal_CreateTexture();
        if (m_pSpotTexture == nullptr)
            return;
        m_pSpotTexture->SetTexEnv(CZelVTexture::TEXENV_ADD);
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    // The new texture stays bound on the active unit and the unpack alignment stays at 1
    // afterwards; later code that relies on either must set it itself.
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // GL_CLAMP with linear filtering blends the edge with the border colour, so the black border
    // keeps light from smearing outwards.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    const GLfloat border[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSpotTextureSide, kSpotTextureSide, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texels.data());
    m_pSpotTexture->SetWidth(kSpotTextureSide);
    m_pSpotTexture->SetHeight(kSpotTextureSide);
    m_pSpotTexture->SetBpp(32);
    m_pSpotTexture->SetDeviceHandle(int(name));
    m_bSpotTextureBuilt = 1;
}

void CZelVOpenGLLight::FreeSpotlightTexture()
{
    m_bSpotTextureBuilt = 0;
    if (m_pSpotTexture == nullptr)
        return;
    // The texture's own Unload deletes its GL name when a GL context is current.
    m_pSpotTexture->Unload();
    m_pSpotTexture->Release();
    m_pSpotTexture = nullptr;
}

// A zero handle leaves the present binding alone. The matching unbind makes the same test, but
// binds 0 rather than what was there before.
void CZelVOpenGLLight::BindSoftShadowMap()
{
    if (m_pSoftShadowMap != nullptr && m_pSoftShadowMap->GetSoftShadowMapTextureHandle() != 0)
        glBindTexture(GL_TEXTURE_2D, m_pSoftShadowMap->GetSoftShadowMapTextureHandle());
}

void CZelVOpenGLLight::UnbindSoftShadowMap()
{
    if (m_pSoftShadowMap != nullptr && m_pSoftShadowMap->GetSoftShadowMapTextureHandle() != 0)
        glBindTexture(GL_TEXTURE_2D, 0);
}

void CZelVOpenGLLight::BindSoftShadowBuffer()
{
    if (m_pSoftShadowMap != nullptr && m_pSoftShadowMap->GetSoftShadowSceneBufferTextureHandle() != 0)
        glBindTexture(GL_TEXTURE_2D, m_pSoftShadowMap->GetSoftShadowSceneBufferTextureHandle());
}

void CZelVOpenGLLight::UnbindSoftShadowBuffer()
{
    if (m_pSoftShadowMap != nullptr && m_pSoftShadowMap->GetSoftShadowSceneBufferTextureHandle() != 0)
        glBindTexture(GL_TEXTURE_2D, 0);
}
