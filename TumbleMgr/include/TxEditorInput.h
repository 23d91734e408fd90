// The input values that cross the editor's views and tools: the mouse button of a hook, the answer
// of a command or cursor hook, the input source, the editor's cursors and what choosing a tool
// does. Plain int typedefs with named constants, declared here once for the camera and the tool
// buttons; a header that declares one of them again as int still agrees with this one.
#pragma once

// The button of a mouse hook: 0 left, 1 right, 2 middle.
typedef int ETXCmd;
// The answer of the command and cursor hooks (views and tools); the base hooks answer TXCMD_OK.
typedef int ETxCmdResult;
// The input source of a cursor hook.
typedef int ETXPlatform;
// The editor's cursors: 0 none, 1 the arrow, 2 to 14 the editor's own cursors.
typedef int ETXEditorCursorType;
// What choosing a tool on its toolbar does: 0 it ran once and is not kept, 1 it stays selected.
typedef int ETXEditorToolbarResult;

constexpr ETXCmd TXCMD_LEFT = 0;
constexpr ETXCmd TXCMD_RIGHT = 1;
constexpr ETXCmd TXCMD_MIDDLE = 2;
constexpr ETxCmdResult TXCMD_OK = 0;
constexpr ETXEditorCursorType TXCURSOR_ARROW = 1;
