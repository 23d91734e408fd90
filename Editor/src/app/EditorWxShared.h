// The editor's shared functions that need the toolkit: input state, the colour chooser, gradient
// rectangles and the syntax colouring of the script and shader editors. Interface thread.
#pragma once

#include <cstdint>

class wxDC;
class wxRect;
class wxStyledTextCtrl;
class wxWindow;

namespace editor
{

// The state of the mouse buttons and keys now (the primary button follows the system's swap).
int IsPrimaryMouseButtonDown();
int IsSecondaryMouseButtonDown();
int IsMiddleMouseButtonDown();
int IsShiftDown();
int IsCtrlDown();
int IsAltDown();
// The toolkit's key for a key number as "editor.ini" stores it (the Windows numbering: 16 Shift,
// 17 Ctrl, 18 Alt; digits and capital letters are their own characters); 0 for one it does not
// know. The group-select hold-down key is read this way.
int ToolkitKeyOf(std::uint32_t storedKey);
// Whether that stored key is held down now (false for one the toolkit does not know).
bool IsStoredKeyDown(std::uint32_t storedKey);

// The colour dialog, opened in full at the initial colour with the shared custom colours; the
// chosen colour, or the initial one when cancelled (colours 0x00BBGGRR).
std::uint32_t PickColor(wxWindow* owner, std::uint32_t initial);

// GetGradientBands painted with solid brushes.
void DrawGradientRect(wxDC& dc, const wxRect& rect, int direction, std::uint32_t from, std::uint32_t to);

// The comment marker and keywords of Lua or shader text, with their colours.
void AddLuaKeywords(wxStyledTextCtrl& control);
void AddShaderKeywords(wxStyledTextCtrl& control);

} // namespace editor
