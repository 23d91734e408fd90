// The content of the main viewport's context menu, decided from what the frame knows about the
// focus object, its group and the selection; the wx side turns it into pop-up menus whose
// commands go to the view. Plain data, any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace editor
{

struct ContextMenuItem
{
    std::string text;                   // empty for a separator
    int command = 0;                    // 0 for a separator or a pop-up
    std::vector<ContextMenuItem> items; // a pop-up's items
    bool popup = false;

    bool IsSeparator() const { return !popup && command == 0; }
};

struct ContextMenuInputs
{
    bool hasFocus = false;
    bool focusIsDomino = false;
    std::uint32_t focusKinds = 0;
    std::string objectLabel;        // "Domino 7" or the cut name
    std::string objectDisplayLabel; // empty without a display name
    bool objectHasSummary = false;
    bool hasGroup = false;
    std::string groupLabel;
    std::string groupDisplayLabel;
    bool groupHasSummary = false;
    int editorMode = 1;       // 1 a domino set, 2 a content pack
    std::string templateName; // the sidebar's selected machine template, empty for none
    bool singleObjectSelected = false;
    bool anySelected = false;
    bool clipboardHasObjects = false;
};

// The main menu's items, pop-ups included.
std::vector<ContextMenuItem> BuildContextMenu(const ContextMenuInputs& inputs);

} // namespace editor
