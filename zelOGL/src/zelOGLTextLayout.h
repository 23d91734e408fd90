// Glyph quads of one text record, as the driver draws them: two triangles (six vertices) per
// character other than a line feed, positions of 3 floats and unit-0 texture coordinates of 2.
//
// Screen text (window coordinates, rows from the top): lines start at the line starts the base's
// CalculateTextSize found; the first line's top is the box bottom minus the text height
// (bottom-aligned), the box top (top-aligned) or the middle; each line starts at the box left,
// the centre minus half its width, or the box right minus its width. Quad corners are truncated
// to whole pixels; the pen advances by the untruncated glyph width. Every further line starts
// half the font's height lower.
//
// 3D text (flag 0x80): the pen starts at the box's left, top and depth in model space, quads are
// not truncated, and a line feed returns to the box left half the line feed's height lower.
#pragma once

#include "zelArray.h"
#include "zelVRasterTextParams.h"

class CZelVFont;

class CZelVOpenGLTextLayout
{
public:
    // Characters that get a quad (every one but line feeds).
    static long CountGlyphs(const char* text);
    // Fills CountGlyphs(text) quads; depth is the z of screen text. Answers the quad count.
    static long Build(const CZelVFont* font, const zelVideoNamespace::_RASTER_TEXT_PARAMS* params, float textHeight,
                      const T_ZELArray<long>& lineStarts, float depth, float* positions, float* texCoords);
};
