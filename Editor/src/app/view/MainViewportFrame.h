// The main frame's side of the view's editing: the host the view's editing asks (the frame's
// edit context, tool, play and commands) and the view's own commands in the frame's table: an
// object's script (195), the selected objects' scripts (201), the focus object's group script
// (209) through the frame's script windows, the physics configuration of the selection (182), the
// context menu's document commands (ViewportCommands: renames, texts, toy box, topple neighbours,
// camera preview and centre, machine script, the paste at the menu's point), the
// ruler (33080, in domino-set editing: the frame's one ruler becomes the current tool), "Pick
// Material" (33069: the view's next primary click takes the material under it), "Hide Faces in
// Selected Objects" (294) and "Delete Faces in Selected Objects" (295), in domino-set editing:
// the frame's one face hiding, keeping or dropping the faces, becomes the current tool;
// and the host of the view's item drops.
// Interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "CMainViewportEditing.h"
#include "ViewportDrops.h"

namespace editor
{
class CEditorMainFrame;

constexpr std::uint32_t kCmdEditFocusScript = 195;
constexpr std::uint32_t kCmdEditSelectedScripts = 201;
constexpr std::uint32_t kCmdEditFocusGroupScript = 209;
constexpr std::uint32_t kCmdRuler = 33080;
constexpr std::uint32_t kCmdPickMaterial = 33069;
constexpr std::uint32_t kCmdHideFaces = 294;
constexpr std::uint32_t kCmdDeleteFaces = 295;

// The host over the frame; the frame outlives it (the view it is given to goes first).
std::unique_ptr<IMainViewportEditHost> MakeMainViewportHost(CEditorMainFrame& frame);
// What the view's item drops do to the frame's document (materials onto objects, machine
// templates of the standard content pack into the level); files go through the frame's opener.
std::unique_ptr<IViewportDropHost> MakeMainViewDropHost(CEditorMainFrame& frame);
// Adds the view's commands to the frame's table.
void AddMainViewportCommands(CEditorMainFrame& frame, std::map<std::uint32_t, std::function<void()>>& handlers);

} // namespace editor
