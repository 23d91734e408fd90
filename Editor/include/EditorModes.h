// The editor modes (what the document holds), shared by the frame and the windows it serves.
#pragma once

namespace editor
{

constexpr int kEditorModeNone = 0;
constexpr int kEditorModeDominoSet = 1;
constexpr int kEditorModeContentPack = 2;

} // namespace editor
