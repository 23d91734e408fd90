// The text record of a queued print: the driver lays the glyphs out from it when it rasterises
// the print's one-vertex list (mesh type text).
#pragma once

#include "zelTypes.h"

namespace zelVideoNamespace
{
// Placement flags: 0x1 or 0x2 horizontal, 0x4, 0x8 or 0x20 vertical (Print adds 0x2 and 0x8
// when no bit of a group is given); 0x40 wraps lines at blanks to the box width; 0x80 keeps the
// box in model space (else it holds window coordinates).
enum ERasterTextFlags : ZELDWORD
{
    ZEL_TEXT_HORIZONTAL_MASK = 0x03,
    ZEL_TEXT_DEFAULT_HORIZONTAL = 0x02,
    ZEL_TEXT_VERTICAL_MASK = 0x2C,
    ZEL_TEXT_DEFAULT_VERTICAL = 0x08,
    ZEL_TEXT_WRAP = 0x40,
    ZEL_TEXT_MODEL_SPACE = 0x80,
};

struct _RASTER_TEXT_PARAMS
{
    ZELDWORD dwFlags;
    float x1, y1, z1;
    float x2, y2, z2;
    float xScale; // the context's font scales at queue time
    float yScale;
    // NUL-terminated, stored inline: a record takes offsetof(text) + length + 1 bytes.
    char szText[4];
};
} // namespace zelVideoNamespace
