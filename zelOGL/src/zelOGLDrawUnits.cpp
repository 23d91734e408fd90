// Texture units, lighting and lights for each draw.
//
// Units: the material's layers from unit 0 (one layer while a program runs), the normal map on
// unit 1 for programs and mirrors, mirror images or the soft-shadow scene buffer on unit 2, the
// light map on the unit after the material's, and one projected spot texture per spot light
// after the material and normal-map units. The units are rebound only when the material changed
// (mirrors always, their images change every frame); the lights' colours are sent only when
// lighting was modified, their positions before every lit draw (under the draw's model-view).
//
// Several spot lights: the k-th spot light with a GL light projects its texture on the k-th
// unit after the material and normal-map units, as far as units last. The first one modulates
// what is drawn (its cone shapes the lit colour); every further one adds its own cone's colour
// (the spot texture's own environment), so that several spots light the union of their cones
// instead of only where all of them overlap. Spot lights past the last unit light without a
// cone.
#include "zelOGLContext.h"

#include <GL/glu.h>

#include <cmath>

#include "zelOGLDrawSources.h"
#include "zelOGLEngine.h"
#include "zelOGLLight.h"
#include "zelVEnvMirror.h"
#include "zelVMaterial.h"
#include "zelVSubdivisionInfo.h"
#include "zelVTexture.h"
#include "zelVVtx3List_Partition.h"

#ifndef GL_TEXTURE0_ARB
#define GL_TEXTURE0_ARB 0x84C0
#endif
#ifndef GL_TEXTURE_CUBE_MAP
#define GL_TEXTURE_CUBE_MAP 0x8513
#endif

using namespace zelVideoNamespace;

namespace
{

bool IsMirrorMode(const CZelVMaterial* material)
{
    if (material == nullptr)
        return false;
    const EMaterialMode mode = material->GetMaterialMode();
    return mode == ZEL_MATERIAL_MODE_ENV_MIRROR || mode == ZEL_MATERIAL_MODE_PERFECT_MIRROR;
}

GLuint NameOf(const CZelVTexture* texture)
{
    return texture != nullptr && texture->GetDeviceHandle() > 0 ? GLuint(texture->GetDeviceHandle()) : 0;
}

// Whether a light takes part in real-time lighting this frame.
bool LightsDynamic(CZelVLight* light)
{
    return light != nullptr && light->GetEnabled() && light->GetIlluminateDynamic();
}

} // namespace

// ---- Unit counts ---------------------------------------------------------------------------------

int CZelVOpenGLContext::CalculateMaterialTextureCount() const
{
    if (m_nSoftShadowMapTarget != 0)
        return 0;
    if (m_nSoftShadowBufferTarget != 0 || m_pActiveShader != nullptr)
        return 1;
    if (m_pSelectedMaterial == nullptr)
        return 0;
    const ZELDWORD layers = m_pSelectedMaterial->GetTextureCount();
    return layers < ZELDWORD(m_nTextureUnits) ? int(layers) : m_nTextureUnits;
}

int CZelVOpenGLContext::CalculateNormalOrBumpTextureCount() const
{
    if (m_nSoftShadowMapTarget != 0 || m_nSoftShadowBufferTarget != 0)
        return 0;
    return (IsMirrorMode(m_pSelectedMaterial) || m_pActiveShader != nullptr) ? 1 : 0;
}

int CZelVOpenGLContext::CalculateLightMapTextureCount() const
{
    return (GetLightMappingEnabled() && m_pPartition != nullptr && m_pPartition->GetLightMap() != nullptr) ? 1 : 0;
}

int CZelVOpenGLContext::CalculateSpotlightTextureCount() const
{
    if (m_nSoftShadowMapTarget != 0 || m_nSoftShadowBufferTarget != 0)
        return 0;
    const CZelVStateNode* state = GetActiveRenderState();
    if (state != nullptr && state->GetLighting() == 1)
        return 0;
    int count = 0;
    for (ZELDWORD i = 0; i < m_aLights.GetSize(); ++i)
    {
        CZelVLight* light = m_aLights[i];
        if (LightsDynamic(light) && light->GetType() == ZEL_LIGHT_SPOT)
            ++count;
    }
    return count;
}

int CZelVOpenGLContext::CalculateFirstUnusedTextureIndex() const
{
    return CalculateMaterialTextureCount() + CalculateNormalOrBumpTextureCount() + CalculateLightMapTextureCount() +
           CalculateSpotlightTextureCount();
}

// ---- Unit helpers --------------------------------------------------------------------------------

void CZelVOpenGLContext::DisableCubeMap(int unit)
{
    if (unit < 0 || unit >= kTextureUnits || !m_bCubeMapOn[unit])
        return;
    glActiveTextureARB_Safe(GLenum(GL_TEXTURE0_ARB + unit));
    glDisable(GL_TEXTURE_CUBE_MAP);
    m_bCubeMapOn[unit] = 0;
}

void CZelVOpenGLContext::BindTexture2D(int unit, GLuint texture, GLint environment)
{
    if (unit < 0 || unit >= m_nTextureUnits)
        return;
    DisableCubeMap(unit);
    glActiveTextureARB_Safe(GLenum(GL_TEXTURE0_ARB + unit));
    if (texture == 0)
    {
        glDisable(GL_TEXTURE_2D);
        return;
    }
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, environment);
}

void CZelVOpenGLContext::BindLayer(int unit, CZelVMaterial* material, ZELDWORD layer)
{
    if (unit < 0 || unit >= m_nTextureUnits)
        return;
    DisableCubeMap(unit);
    glActiveTextureARB_Safe(GLenum(GL_TEXTURE0_ARB + unit));
    CZelVTexture* texture = material != nullptr ? material->GetTexture(layer) : nullptr;
    if (NameOf(texture) == 0)
    {
        // A layer without a GL texture draws untextured rather than with another one's image.
        glDisable(GL_TEXTURE_2D);
        return;
    }
    glEnable(GL_TEXTURE_2D);
    BindTexture(texture, int(material->GetTexEnv(layer)));
}

void CZelVOpenGLContext::UnbindPerfectMirror()
{
    if (!m_bPerfectMirrorBound)
        return;
    if (m_nTextureUnits > 2)
    {
        glActiveTextureARB_Safe(GLenum(GL_TEXTURE0_ARB + 2));
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
        glActiveTextureARB_Safe(GL_TEXTURE0_ARB);
    }
    m_bPerfectMirrorBound = 0;
}

void CZelVOpenGLContext::BindCubeMap(int unit, CZelVEnvMirror* mirror)
{
    if (unit < 0 || unit >= m_nTextureUnits)
        return;
    auto* source = dynamic_cast<CZelVOpenGLCubeMapSource*>(mirror);
    const GLuint name = source != nullptr ? source->GetCubeMapTextureHandle() : 0;
    glActiveTextureARB_Safe(GLenum(GL_TEXTURE0_ARB + unit));
    if (name == 0)
    {
        DisableCubeMap(unit);
        return;
    }
    glEnable(GL_TEXTURE_CUBE_MAP);
    glBindTexture(GL_TEXTURE_CUBE_MAP, name);
    m_bCubeMapOn[unit] = 1;
}

// ---- Lights --------------------------------------------------------------------------------------

void CZelVOpenGLContext::SendLightParameters()
{
    for (ZELDWORD i = 0; i < m_aLights.GetSize(); ++i)
        static_cast<CZelVOpenGLLight*>(m_aLights[i])->SetGLIndex(-1);
    for (int i = 0; i < m_nMaxLights; ++i)
        Internal_GLEnableLight(i, 0);
    const Color4& ambientFactor = GetGlobalAmbientFactor();
    const Color4& diffuseFactor = GetGlobalDiffuseFactor();
    const Color4& specularFactor = GetGlobalSpecularFactor();
    int next = 0;
    for (ZELDWORD i = 0; i < m_aLights.GetSize(); ++i)
    {
        auto* light = static_cast<CZelVOpenGLLight*>(m_aLights[i]);
        if (!LightsDynamic(light))
            continue;
        if (next >= m_nMaxLights)
            break;
        light->SetGLIndex(next);
        const GLenum id = GLenum(GL_LIGHT0 + next);
        ++next;
        const Color4 a = light->GetAmbientColor();
        const Color4 d = light->GetDiffuseColor();
        const Color4 s = light->GetSpecularColor();
        const GLfloat ambient[4] = {a.r * ambientFactor.r, a.g * ambientFactor.g, a.b * ambientFactor.b,
                                    a.a * ambientFactor.a};
        const GLfloat diffuse[4] = {d.r * diffuseFactor.r, d.g * diffuseFactor.g, d.b * diffuseFactor.b,
                                    d.a * diffuseFactor.a};
        const GLfloat specular[4] = {s.r * specularFactor.r, s.g * specularFactor.g, s.b * specularFactor.b,
                                     s.a * specularFactor.a};
        glLightfv(id, GL_AMBIENT, ambient);
        glLightfv(id, GL_DIFFUSE, diffuse);
        glLightfv(id, GL_SPECULAR, specular);
    }
    for (ZELDWORD i = 0; i < m_aLights.GetSize(); ++i)
        m_aLights[i]->SetModifiedFlag(0);
}

void CZelVOpenGLContext::EnableTexturedSpotlight(int on, CZelVOpenGLLight* light)
{
    if (!on || light == nullptr)
    {
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_R);
        glDisable(GL_TEXTURE_GEN_Q);
        return;
    }
    // Eye-linear planes given under the draw's model-view: the generated coordinates are the
    // vertex's own coordinates, which the texture matrix carries into the light's view.
    static const GLfloat kPlanes[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    static const GLenum kCoords[4] = {GL_S, GL_T, GL_R, GL_Q};
    static const GLenum kGens[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
    for (int i = 0; i < 4; ++i)
    {
        glTexGeni(kCoords[i], GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
        glTexGenfv(kCoords[i], GL_EYE_PLANE, kPlanes[i]);
    }
    glEnable(GL_TEXTURE_2D);
    for (GLenum gen : kGens)
        glEnable(gen);

    light->EnsureSpotlightTexture();
    BindTexture(light->GetSpotTexture(), int(CZelVTexture::TEXENV_MODULATE));

    // The cone axis is the negated direction (the direction points toward the light).
    const VTriple direction = light->GetDirection();
    double f[3] = {-direction.x, -direction.y, -direction.z};
    const double length = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    if (length > 0.0)
        for (double& value : f)
            value /= length;
    else
    {
        f[0] = 0.0;
        f[1] = -1.0;
        f[2] = 0.0;
    }
    // Up: the y axis without its part along the axis, else the z axis likewise.
    double up[3] = {-f[0] * f[1], 1.0 - f[1] * f[1], -f[1] * f[2]};
    if (up[0] * up[0] + up[1] * up[1] + up[2] * up[2] < 0.000001)
    {
        up[0] = -f[0] * f[2];
        up[1] = -f[1] * f[2];
        up[2] = 1.0 - f[2] * f[2];
    }
    // A perspective needs an angle strictly between 0 and 180 degrees.
    double fov = 2.0 * double(light->GetSpotCutoff());
    fov = fov < 1.0 ? 1.0 : (fov > 179.0 ? 179.0 : fov);
    const VTriple position = light->GetPosition();

    glMatrixMode(GL_TEXTURE);
    m_bTextureMatricesDirty = 1;
    m_nIdentityTextureMatrices = 0;
    glLoadIdentity();
    glTranslatef(0.5f, 0.5f, 0.0f);
    glScalef(0.5f, 0.5f, 1.0f);
    gluPerspective(fov, 1.0, 1.0, 10000.0);
    gluLookAt(0.0, 0.0, 0.0, f[0], f[1], f[2], up[0], up[1], up[2]);
    glTranslatef(-position.x, -position.y, -position.z);
    glMatrixMode(GL_MODELVIEW);
}

// ---- The per-draw set-up -------------------------------------------------------------------------

void CZelVOpenGLContext::PreRasterize_EnsureMaterialAndLights(int* spotUnits, int& spotCount)
{
    spotCount = 0;
    if (m_bRasterizingShadows)
        return;
    CZelVMaterial* material = m_pSelectedMaterial;
    CZelVTexture* lightMap = m_pPartition != nullptr ? m_pPartition->GetLightMap() : nullptr;
    const bool selfLit = m_pPartition != nullptr && m_pPartition->GetSelfIlluminate() != 0;
    const bool softPass = m_nSoftShadowMapTarget != 0 || m_nSoftShadowBufferTarget != 0;
    const EMaterialMode mode = material != nullptr ? material->GetMaterialMode() : ZEL_MATERIAL_MODE_NORMAL;
    const bool mirror = GetEngine()->SupportsShaders() && IsMirrorMode(material);
    const bool shaderMaterial = !mirror && m_pActiveShader != nullptr;
    const bool special = mirror || shaderMaterial;
    const bool lightMapped = GetLightMappingEnabled() && lightMap != nullptr && !selfLit;
    bool touched = false;

    // 1. Textures.
    bool lightMapStep = true;
    if (!softPass && (m_bMaterialChanged || mirror))
    {
        touched = true;
        if (!mirror)
        {
            UnbindPerfectMirror();
            DisableCubeMap(2);
            if (material != nullptr)
            {
                const int layers = shaderMaterial ? 1 : CalculateMaterialTextureCount();
                for (int unit = 0; unit < layers; ++unit)
                    BindLayer(unit, material, ZELDWORD(unit));
            }
        }
        else if (mode == ZEL_MATERIAL_MODE_ENV_MIRROR)
        {
            UnbindPerfectMirror();
            CZelVEnvMirror* cube = m_pDefaultEnvMirror;
            bool withLayer = false;
            CZelVSubdivisionInfo* subdivision = m_pPartition != nullptr ? m_pPartition->GetSubInfo() : nullptr;
            if (subdivision != nullptr && subdivision->GetName() != nullptr && subdivision->GetName()[0] != '\0')
            {
                if (!subdivision->GetEnvironmentMappingEnabled())
                    subdivision->SetEnvironmentMappingEnabled(1);
                if (subdivision->GetEnvMirror() != nullptr)
                {
                    cube = subdivision->GetEnvMirror();
                    withLayer = true;
                }
            }
            BindCubeMap(2, cube);
            if (withLayer)
                BindLayer(0, material, 0);
        }
        else
        {
            BindTexture2D(2, m_nPerfectMirrorTexture, GL_REPLACE);
            m_bPerfectMirrorBound = m_nPerfectMirrorTexture != 0 && m_nTextureUnits > 2 ? 1 : 0;
            BindLayer(0, material, 0);
        }

        if (special && !lightMapped)
        {
            CZelVTexture* normalMap = material->GetNormalMap();
            if (normalMap != nullptr && NameOf(normalMap) == 0)
                BindTextureToDevice(normalMap, material);
            if (NameOf(normalMap) == 0 && m_pDefaultNormalMap != nullptr)
            {
                normalMap = m_pDefaultNormalMap->GetTexture(0);
                if (normalMap != nullptr && NameOf(normalMap) == 0)
                    BindTextureToDevice(normalMap, m_pDefaultNormalMap);
            }
            BindTexture2D(1, NameOf(normalMap), GL_REPLACE);
        }
        if (shaderMaterial && !lightMapped)
        {
            GLuint buffer = 0;
            if (GetShadowMode() == ZEL_SHADOW_SOFT && m_aLights.GetSize() > 0)
                if (CZelVOpenGLSoftShadowSource* map = static_cast<CZelVOpenGLLight*>(m_aLights[0])->GetSoftShadowMap())
                    buffer = map->GetSoftShadowSceneBufferTextureHandle();
            if (buffer == 0 && m_pDefaultSoftShadowBuffer != nullptr)
            {
                CZelVTexture* fallback = m_pDefaultSoftShadowBuffer->GetTexture(0);
                if (fallback != nullptr && NameOf(fallback) == 0)
                    BindTextureToDevice(fallback, m_pDefaultSoftShadowBuffer);
                buffer = NameOf(fallback);
            }
            BindTexture2D(2, buffer, GL_REPLACE);
            glActiveTextureARB_Safe(GL_TEXTURE0_ARB);
            m_pLightMapTexture = nullptr;
            lightMapStep = false;
        }
    }

    // 1e. The light map.
    if (lightMapStep)
    {
        m_pLightMapTexture = nullptr;
        if (lightMapped)
        {
            const int unit = CalculateMaterialTextureCount();
            // A light map without a device copy is uploaded now, unless a render target is set;
            // then the partition draws without it this time.
            if (NameOf(lightMap) == 0 && m_nRenderTarget == 0)
                BindTextureToDevice(lightMap, nullptr);
            if (NameOf(lightMap) != 0)
            {
                BindTexture2D(unit, NameOf(lightMap), GL_MODULATE);
                m_pLightMapTexture = lightMap;
            }
            else
                BindTexture2D(unit, 0, GL_MODULATE);
            glActiveTextureARB_Safe(GL_TEXTURE0_ARB);
            touched = true;
        }
    }

    // 2. Light parameters.
    if (m_bLightingModified)
    {
        SendLightParameters();
        if (!softPass && m_nRenderTarget == 0)
            m_bLightingModified = 0;
    }

    // 4 and 5. Lighting.
    const CZelVStateNode* state = GetActiveRenderState();
    const bool unlit = state != nullptr && state->GetLighting() == 1;
    // Units reserved for spot lights that project nothing (no GL light, no unit) are off too.
    int firstIdle = -1;
    if (shaderMaterial || mirror || softPass || lightMapped || selfLit || unlit)
    {
        Internal_GLEnableLighting(0);
        if (mirror || lightMapped || selfLit)
        {
            const Color4& factor = GetGlobalAmbientFactor();
            const float alpha = state != nullptr ? state->GetAmbient().a : 1.0f;
            glColor4f(factor.r, factor.g, factor.b, factor.a * alpha);
        }
    }
    else
    {
        Internal_GLEnableLighting(1);
        for (ZELDWORD i = 0; i < m_aLights.GetSize(); ++i)
        {
            auto* light = static_cast<CZelVOpenGLLight*>(m_aLights[i]);
            const int index = light->GetGLIndex();
            if (index < 0)
                continue;
            Internal_GLEnableLight(index, 1);
            const GLenum id = GLenum(GL_LIGHT0 + index);
            GLfloat position[4];
            if (light->GetType() == ZEL_LIGHT_POINT)
            {
                const VTriple p = light->GetPosition();
                position[0] = p.x;
                position[1] = p.y;
                position[2] = p.z;
                position[3] = 1.0f;
            }
            else
            {
                // Directional and spot lights (and kinds without a rule of their own) shine from
                // their direction; a spot's cone comes from its projected texture.
                const VTriple d = light->GetDirection();
                position[0] = d.x;
                position[1] = d.y;
                position[2] = d.z;
                position[3] = 0.0f;
            }
            glLightfv(id, GL_POSITION, position);
            glLightf(id, GL_CONSTANT_ATTENUATION, light->GetConstantAttenuation());
            glLightf(id, GL_LINEAR_ATTENUATION, light->GetLinearAttenuation());
            glLightf(id, GL_QUADRATIC_ATTENUATION, light->GetQuadraticAttenuation());
            light->CZelVLight::SetModifiedFlag(0);
        }
        const int base = CalculateMaterialTextureCount() + CalculateNormalOrBumpTextureCount();
        for (ZELDWORD i = 0; i < m_aLights.GetSize(); ++i)
        {
            auto* light = static_cast<CZelVOpenGLLight*>(m_aLights[i]);
            if (light->GetGLIndex() < 0 || light->GetType() != ZEL_LIGHT_SPOT)
                continue;
            const int unit = base + spotCount;
            if (unit >= m_nTextureUnits)
                break;
            spotUnits[spotCount] = unit;
            glActiveTextureARB_Safe(GLenum(GL_TEXTURE0_ARB + unit));
            glClientActiveTextureARB_Safe(GLenum(GL_TEXTURE0_ARB + unit));
            DisableCubeMap(unit);
            glActiveTextureARB_Safe(GLenum(GL_TEXTURE0_ARB + unit));
            EnableTexturedSpotlight(1, light);
            if (spotCount > 0)
                glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
            ++spotCount;
        }
        if (spotCount > 0)
        {
            glActiveTextureARB_Safe(GL_TEXTURE0_ARB);
            glClientActiveTextureARB_Safe(GL_TEXTURE0_ARB);
        }
        firstIdle = base + spotCount;
    }

    // 6. Units past the last one used are off; they stay so while nothing changes.
    int firstUnused = CalculateFirstUnusedTextureIndex();
    if (firstIdle >= 0 && firstIdle < firstUnused)
        firstUnused = firstIdle;
    if (touched || firstUnused != m_nLastFirstUnused)
    {
        for (int unit = firstUnused; unit < m_nTextureUnits; ++unit)
        {
            glActiveTextureARB_Safe(GLenum(GL_TEXTURE0_ARB + unit));
            glDisable(GL_TEXTURE_2D);
        }
        glActiveTextureARB_Safe(GL_TEXTURE0_ARB);
        m_nLastFirstUnused = firstUnused;
    }
    m_bMaterialChanged = 0;
}
