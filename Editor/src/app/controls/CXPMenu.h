// The frame's pop-up menu styling. Menus on this platform are drawn by GTK in the desktop's theme
// and offer no hook into their windows, nor owner-drawn items (the toolkit draws those on Windows
// only), so the styling (a fading strip and background under the system's own items) is not
// drawn and the editor's menus are plain wxMenus: the class does nothing. The frame still holds one for as
// long as it lives, so a styling added later starts and ends with the frame.
#pragma once

namespace editor
{
class CXPMenu
{
public:
    CXPMenu() = default;
    ~CXPMenu() = default;
    CXPMenu(const CXPMenu&) = delete;
    CXPMenu& operator=(const CXPMenu&) = delete;
};

} // namespace editor
