// Text records of the pass trees: one glDrawArrays per string from the engine's scratch pool.
#include "zelOGLContext.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "zelOGLTextLayout.h"
#include "zelString.h"
#include "zelVFont.h"
#include "zelVMaterial.h"
#include "zelVideoEngine.h"

#ifndef GL_TEXTURE0_ARB
#define GL_TEXTURE0_ARB 0x84C0
#endif

using namespace zelVideoNamespace;

void CZelVOpenGLContext::RasterizeText(CZelVStateNode* state, const _RASTER_TEXT_PARAMS* params, const VTriple* anchor)
{
    if (m_nSoftShadowMapTarget != 0 || m_nSoftShadowBufferTarget != 0 || state == nullptr || params == nullptr)
        return;
    CZelVMaterial* material = state->GetMaterial();
    CZelVFont* font = material != nullptr ? material->GetFont() : nullptr;
    if (font == nullptr || params->szText[0] == '\0')
        return;
    if (GetDebugState() == ZEL_VDEBUG_FRAMEINFO)
    {
        std::vector<char> line(std::strlen(params->szText) + 64);
        std::snprintf(line.data(), line.size(), "[R] Printing raster text '%s' (flags: %08x)", params->szText,
                      unsigned(params->dwFlags));
        LogFrameInfoString(CZelString(line.data()));
    }

    VDouble size{0, 0};
    T_ZELArray<long> lineStarts;
    CalculateTextSize(font, params, size, &lineStarts);
    const long glyphs = CZelVOpenGLTextLayout::CountGlyphs(params->szText);
    if (glyphs <= 0)
        return;
    CZelVideoEngine* engine = GetEngine();
    auto* positions = static_cast<float*>(engine->AllocateTempData(static_cast<unsigned long>(glyphs) * 72));
    auto* texCoords = static_cast<float*>(engine->AllocateTempData(static_cast<unsigned long>(glyphs) * 48));
    if (positions == nullptr || texCoords == nullptr)
    {
        engine->FreeTempData();
        return;
    }
    const float depth = anchor != nullptr ? anchor->z : 0.0f;
    const long quads = CZelVOpenGLTextLayout::Build(font, params, size.y, lineStarts, depth, positions, texCoords);

    SetNormalArray(nullptr);
    SetColorArray(nullptr);
    for (int unit = 1; unit < m_nTextureUnits; ++unit)
        SetTexCoordArray(unit, nullptr, 2);
    SetTexCoordArray(0, texCoords, 2);
    glClientActiveTextureARB_Safe(GL_TEXTURE0_ARB);
    SetVertexArray(positions);

    const bool screen = (params->dwFlags & ZEL_TEXT_MODEL_SPACE) == 0;
    if (screen)
    {
        long x = 0;
        long y = 0;
        long width = 0;
        long height = 0;
        GetViewport(x, y, width, height);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0.0, double(width), double(height), 0.0, -1.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
    }
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(quads * 6));
    if (screen)
    {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
    // The scratch pool goes; the cache forgets the pointers into it.
    engine->FreeTempData();
    SetVertexArray(nullptr);
    SetTexCoordArray(0, nullptr, 2);
    glClientActiveTextureARB_Safe(GL_TEXTURE0_ARB);
}
