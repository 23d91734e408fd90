// The sidebar bars ("General", "Machines") as panes of the frame's AUI manager: docked at the
// right (or left), never dragged, floated, re-docked elsewhere or resized by the user, and not
// closable. The frame adds each bar's dock container with these settings.
#pragma once

#include <string>

#include <wx/aui/framemanager.h>

namespace editor
{
inline wxAuiPaneInfo MakeSidebarPaneInfo(const std::string& name, bool left)
{
    wxAuiPaneInfo pane;
    pane.Name(wxString::FromUTF8(name))
        .Caption(wxString::FromUTF8(name))
        .CaptionVisible(true)
        .Movable(false)
        .Floatable(false)
        .Resizable(false)
        .CloseButton(false)
        .TopDockable(false)
        .BottomDockable(false)
        .LeftDockable(left)
        .RightDockable(!left);
    return left ? pane.Left() : pane.Right();
}

} // namespace editor
