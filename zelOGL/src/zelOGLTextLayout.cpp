#include "zelOGLTextLayout.h"

#include <algorithm>
#include <cstring>

#include "zelVFont.h"

using namespace zelVideoNamespace;

namespace
{

// One quad: (left, top) to (right, bottom) in the drawn space, the glyph's texture box with its
// top edge at the quad's top.
void PutQuad(float left, float top, float right, float bottom, float z, const VBox& box, float*& positions,
             float*& texCoords)
{
    const float corners[6][4] = {
        {left, top, box.min.x, box.min.y}, {left, bottom, box.min.x, box.max.y},  {right, bottom, box.max.x, box.max.y},
        {left, top, box.min.x, box.min.y}, {right, bottom, box.max.x, box.max.y}, {right, top, box.max.x, box.min.y},
    };
    for (const auto& corner : corners)
    {
        *positions++ = corner[0];
        *positions++ = corner[1];
        *positions++ = z;
        *texCoords++ = corner[2];
        *texCoords++ = corner[3];
    }
}

float Truncate(float value)
{
    return float(long(value));
}

} // namespace

long CZelVOpenGLTextLayout::CountGlyphs(const char* text)
{
    long count = 0;
    for (const char* p = text; p != nullptr && *p != '\0'; ++p)
        if (*p != '\n')
            ++count;
    return count;
}

long CZelVOpenGLTextLayout::Build(const CZelVFont* font, const _RASTER_TEXT_PARAMS* params, float textHeight,
                                  const T_ZELArray<long>& lineStarts, float depth, float* positions, float* texCoords)
{
    if (font == nullptr || params == nullptr || positions == nullptr || texCoords == nullptr)
        return 0;
    const auto* text = reinterpret_cast<const unsigned char*>(params->szText);
    const long length = long(std::strlen(params->szText));
    const float xScale = params->xScale;
    const float yScale = params->yScale;
    long quads = 0;

    if ((params->dwFlags & ZEL_TEXT_MODEL_SPACE) != 0)
    {
        float x = params->x1;
        float y = params->y1;
        for (long i = 0; i < length; ++i)
        {
            const unsigned char c = text[i];
            if (c == '\n')
            {
                x = params->x1;
                y -= font->GetFontDims(c)->y * yScale * 0.5f;
                continue;
            }
            const VDouble* size = font->GetFontDims(c);
            const float width = size->x * xScale;
            const float height = size->y * yScale;
            // Model space has y up: the glyph's top is at y + height.
            PutQuad(x, y + height, x + width, y, params->z1, *font->GetTexBounds(c), positions, texCoords);
            ++quads;
            x += width;
        }
        return quads;
    }

    // Window rows grow downward: a box given bottom corner first (as a print of a box in window
    // coordinates arrives, its first corner projected lower on the screen) still has its top at
    // the smaller row, so text placed from the top starts inside the box.
    const float top = std::min(params->y1, params->y2);
    const float bottom = std::max(params->y1, params->y2);
    float y = 0.0f;
    if ((params->dwFlags & 0x04) != 0)
        y = bottom - textHeight;
    else if ((params->dwFlags & 0x20) != 0)
        y = top;
    else
        y = (bottom - top - textHeight) / 2.0f + top;

    const float lineStep = font->GetHeight() * yScale * 0.5f;
    for (ZELDWORD line = 0; line < lineStarts.GetSize(); ++line)
    {
        const long start = lineStarts[line];
        long end = line + 1 < lineStarts.GetSize() ? lineStarts[line + 1] : length;
        if (start < 0 || start > length)
            break;
        if (end > length)
            end = length;
        float width = 0.0f;
        for (long i = start; i < end; ++i)
            if (text[i] != '\n')
                width += font->GetFontDims(text[i])->x * xScale;
        float x = 0.0f;
        if ((params->dwFlags & 0x01) != 0)
            x = params->x1;
        else if ((params->dwFlags & 0x02) != 0)
            x = (params->x1 + params->x2) / 2.0f - width / 2.0f;
        else
            x = params->x2 - width;
        for (long i = start; i < end; ++i)
        {
            const unsigned char c = text[i];
            if (c == '\n')
                continue;
            const VDouble* size = font->GetFontDims(c);
            const float left = Truncate(x);
            const float top = Truncate(y);
            const float right = Truncate(left + size->x * xScale);
            const float bottom = Truncate(top + size->y * yScale);
            PutQuad(left, top, right, bottom, depth, *font->GetTexBounds(c), positions, texCoords);
            ++quads;
            x += size->x * xScale;
        }
        y += lineStep;
    }
    return quads;
}
