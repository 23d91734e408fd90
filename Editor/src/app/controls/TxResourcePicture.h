// Pictures of the editor's resource table for the controls: a 24-bit bitmap by number as plain
// pixels, and pixels as a toolkit image, optionally split into equal squares with a mask colour;
// an icon by number as a bitmap with its alpha, a cursor by number with its hot spot.
// Interface thread only.
#pragma once

#include <vector>

#include <wx/bitmap.h>
#include <wx/cursor.h>
#include <wx/image.h>

#include "CTxListModel.h"

namespace editor
{
// The bitmap of that number in the editor's resource table; empty when it is missing or not a
// 24-bit bitmap (or when the build has no resource table).
TxPicture LoadResourcePicture(int id);
wxImage ToImage(const TxPicture& picture);
// The icon of that number in the editor's resource table; an invalid bitmap when it is missing or
// not a 32-bit icon.
wxBitmap LoadResourceIcon(int id);
// The cursor of that number in the editor's resource table; an invalid cursor when it is missing
// or not a 32-bit cursor.
wxCursor LoadResourceCursor(int id);
// The picture cut into squares of its height, left to right, each masked by the colour.
std::vector<wxBitmap> SplitStrip(const TxPicture& picture, unsigned char maskRed, unsigned char maskGreen,
                                 unsigned char maskBlue);
} // namespace editor
