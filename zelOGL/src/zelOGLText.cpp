// Text records of the pass trees: one glDrawArrays per string, its glyph quads streamed through
// the context's vertex buffer.
#include "zelOGLContext.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "zelOGLTextLayout.h"
#include "zelString.h"
#include "zelVFont.h"
#include "zelVMaterial.h"

#ifndef GL_TEXTURE0_ARB
#define GL_TEXTURE0_ARB 0x84C0
#endif

using namespace zelVideoNamespace;

namespace
{

// Six vertices a glyph (two triangles): 3 position floats and 2 coordinate floats each.
constexpr std::size_t kPositionFloatsPerGlyph = 6 * 3;
constexpr std::size_t kTexCoordFloatsPerGlyph = 6 * 2;

} // namespace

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
    CalculateTextSize(font, params, size, &m_aTextLineStarts);
    const long glyphs = CZelVOpenGLTextLayout::CountGlyphs(params->szText);
    if (glyphs <= 0)
        return;
    // Positions, then unit-0 coordinates, in the staging block the context keeps between draws.
    const std::size_t positionFloats = std::size_t(glyphs) * kPositionFloatsPerGlyph;
    const std::size_t total = positionFloats + std::size_t(glyphs) * kTexCoordFloatsPerGlyph;
    if (m_StreamStaging.size() < total)
        m_StreamStaging.resize(total);
    float* positions = m_StreamStaging.data();
    float* texCoords = positions + positionFloats;
    const float depth = anchor != nullptr ? anchor->z : 0.0f;
    const long quads =
        CZelVOpenGLTextLayout::Build(font, params, size.y, m_aTextLineStarts, depth, positions, texCoords);

    SetNormalArray(nullptr);
    SetColorArray(nullptr);
    for (int unit = 1; unit < m_nTextureUnits; ++unit)
        SetTexCoordArray(unit, nullptr, 2);
    // The quads go through the stream buffer; without one, GL reads them from the staging block.
    const long base = m_StreamBuffer.Append(positions, total * sizeof(float));
    if (base >= 0)
    {
        SetStreamedTexCoordArray(0, base + long(positionFloats * sizeof(float)), 2);
        SetStreamedVertexArray(base);
        m_StreamBuffer.Unbind();
    }
    else
    {
        SetTexCoordArray(0, texCoords, 2);
        SetVertexArray(positions);
    }
    glClientActiveTextureARB_Safe(GL_TEXTURE0_ARB);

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
    // The staging block is rewritten by the next draw: no array may keep pointing into it.
    SetVertexArray(nullptr);
    SetTexCoordArray(0, nullptr, 2);
    glClientActiveTextureARB_Safe(GL_TEXTURE0_ARB);
}
