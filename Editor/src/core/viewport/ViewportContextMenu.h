// The content of the main viewport's context menu, decided from what the frame knows about the
// focus object, its group and the selection; the wx side turns it into pop-up menus whose
// commands go to the view. Plain data, any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace editor
{

// The menu's command ids, which the view carries out.
constexpr std::uint32_t kMenuEditObjectScript = 195;
constexpr std::uint32_t kMenuEditMachineScript = 208;
constexpr std::uint32_t kMenuEditGroupScript = 209;
constexpr std::uint32_t kMenuRenameObject = 224;
constexpr std::uint32_t kMenuRenameGroup = 230;
constexpr std::uint32_t kMenuObjectDisplayName = 233;
constexpr std::uint32_t kMenuGroupDisplayName = 234;
constexpr std::uint32_t kMenuObjectSummary = 231;
constexpr std::uint32_t kMenuGroupSummary = 232;
constexpr std::uint32_t kMenuObjectPrimaryInfo = 280;
constexpr std::uint32_t kMenuGroupPrimaryInfo = 281;
constexpr std::uint32_t kMenuObjectSecondaryInfo = 282;
constexpr std::uint32_t kMenuGroupSecondaryInfo = 283;
constexpr std::uint32_t kMenuEditSelectedScripts = 201;
constexpr std::uint32_t kMenuCameraPreview = 221;
constexpr std::uint32_t kMenuFindOptimalCenter = 284;
constexpr std::uint32_t kMenuEditPhysics = 182;
constexpr std::uint32_t kMenuCut = 57635;
constexpr std::uint32_t kMenuCopy = 57634;
constexpr std::uint32_t kMenuDelete = 205;
constexpr std::uint32_t kMenuPaste = 300;
constexpr std::uint32_t kMenuAddToToyBox = 263;
constexpr std::uint32_t kMenuRemoveToppleNeighbors = 276;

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
