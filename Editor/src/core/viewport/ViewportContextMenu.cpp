// The main viewport's context menu content.
#include "ViewportContextMenu.h"

namespace editor
{
namespace
{
// Kinds: the camera-like objects, and those plus dominoes and the centred kinds.
constexpr std::uint32_t kCameraKinds = 0x6880100u;
// These bits include every camera kind, so a camera-like focus object never gets the physics
// entry.
constexpr std::uint32_t kNoPhysicsKinds = 0x6890101u;
constexpr int kModeDominoSet = 1;
constexpr int kModeContentPack = 2;

ContextMenuItem Command(std::string text, std::uint32_t command)
{
    ContextMenuItem item;
    item.text = std::move(text);
    item.command = static_cast<int>(command);
    return item;
}

ContextMenuItem Popup(std::string text, std::vector<ContextMenuItem> items)
{
    ContextMenuItem item;
    item.text = std::move(text);
    item.items = std::move(items);
    // The flag marks a popup even when its item list is empty, as ObjectMenu may return.
    item.popup = true;
    return item;
}

void SeparateIfAny(std::vector<ContextMenuItem>& menu)
{
    // A default-constructed item is the separator. Skipping it on an empty menu keeps a line from
    // standing first.
    if (!menu.empty())
        menu.push_back(ContextMenuItem{});
}

std::string DisplayNameText(const std::string& label)
{
    // An empty label means no display name is set yet. The label "Gate" gives "Change Display
    // &Name (Gate)".
    return label.empty() ? "Set Display &Name" : "Change Display &Name (" + label + ")";
}

std::string SummaryText(bool hasSummary)
{
    return hasSummary ? "Change &Summary Info" : "Set &Summary Info";
}

std::string MachineScriptText(const std::string& name)
{
    return "Edit '" + name + "' Machine Script...";
}

std::vector<ContextMenuItem> ObjectMenu(const ContextMenuInputs& in)
{
    std::vector<ContextMenuItem> menu;
    // Outside domino-set mode the object entries need a template name. Without one the list is
    // empty, though the caller still adds the popup that holds it.
    if (in.editorMode != kModeDominoSet && in.templateName.empty())
        return menu;
    // A domino's label stands unquoted, as in "Edit Domino 12 Script...", while a name is quoted,
    // as in "Edit 'Ramp' Script...".
    menu.push_back(
        Command(in.focusIsDomino ? "Edit " + in.objectLabel + " Script..." : "Edit '" + in.objectLabel + "' Script...",
                kMenuEditObjectScript));
    if (in.editorMode == kModeContentPack && !in.templateName.empty())
        menu.push_back(Command(MachineScriptText(in.templateName), kMenuEditMachineScript));
    menu.push_back(ContextMenuItem{});
    menu.push_back(Command("&Rename Object", kMenuRenameObject));
    menu.push_back(Command(DisplayNameText(in.objectDisplayLabel), kMenuObjectDisplayName));
    menu.push_back(Command(SummaryText(in.objectHasSummary), kMenuObjectSummary));
    menu.push_back(Command("Set Primary Command Info", kMenuObjectPrimaryInfo));
    menu.push_back(Command("Set Secondary Command Info", kMenuObjectSecondaryInfo));
    return menu;
}

std::vector<ContextMenuItem> GroupMenu(const ContextMenuInputs& in)
{
    return {Command("Edit '" + in.groupLabel + "' Group Script...", kMenuEditGroupScript),
            ContextMenuItem{},
            Command("&Rename Group", kMenuRenameGroup),
            Command(DisplayNameText(in.groupDisplayLabel), kMenuGroupDisplayName),
            Command(SummaryText(in.groupHasSummary), kMenuGroupSummary),
            Command("Set Primary Command Info", kMenuGroupPrimaryInfo),
            Command("Set Secondary Command Info", kMenuGroupSecondaryInfo)};
}

// The blocks of the main menu for the focus object; true when the edit block was added.
bool AddFocusBlocks(const ContextMenuInputs& in, std::vector<ContextMenuItem>& menu)
{
    // This entry goes in unconditionally, so the menu is not empty for the blocks below and each
    // of them gets its separator.
    menu.push_back(Popup(in.objectLabel + " (object)", ObjectMenu(in)));
    if (in.hasGroup)
        menu.push_back(Popup(in.groupLabel + " (group)", GroupMenu(in)));
    // The two branches exclude each other: the camera commands appear only when the single-object
    // flag is set, and otherwise the entry for all selected scripts takes their place.
    if (!in.singleObjectSelected)
    {
        SeparateIfAny(menu);
        menu.push_back(Command("Edit Scripts For Selected Objects", kMenuEditSelectedScripts));
    }
    else if ((in.focusKinds & kCameraKinds) != 0)
    {
        SeparateIfAny(menu);
        menu.push_back(Command("Show Camera Preview", kMenuCameraPreview));
        menu.push_back(Command("Find Optimal Center", kMenuFindOptimalCenter));
    }
    // The test uses the focus object's kinds alone, so the entry does not depend on the selection.
    if ((in.focusKinds & kNoPhysicsKinds) == 0)
    {
        SeparateIfAny(menu);
        menu.push_back(Command("Edit Physics Configurations...", kMenuEditPhysics));
    }
    // The result tells BuildContextMenu whether Cut, Copy and Delete end the menu, which decides
    // how Paste is attached.
    if (!in.anySelected)
        return false;
    SeparateIfAny(menu);
    menu.push_back(Command("Cu&t", kMenuCut));
    menu.push_back(Command("&Copy", kMenuCopy));
    menu.push_back(Command("&Delete", kMenuDelete));
    return true;
}
} // namespace

std::vector<ContextMenuItem> BuildContextMenu(const ContextMenuInputs& in)
{
    std::vector<ContextMenuItem> menu;
    bool editBlock = false;
    // Without a focus object the menu starts with the machine script entry, or empty when there is
    // no template name or the mode is not content-pack editing.
    if (in.hasFocus)
        editBlock = AddFocusBlocks(in, menu);
    else if (in.editorMode == kModeContentPack && !in.templateName.empty())
        menu.push_back(Command(MachineScriptText(in.templateName), kMenuEditMachineScript));
    if (in.clipboardHasObjects)
    {
        // After the edit block Paste follows Delete directly; otherwise it opens a block of its
        // own. With nothing above it, Paste stands first without a separator.
        if (!editBlock)
            SeparateIfAny(menu);
        menu.push_back(Command("&Paste", kMenuPaste));
    }
    // The popup depends on a focus object and the mode, not on the selection, so it can appear
    // with nothing selected; AddSelectionToToyBox then adds no item.
    if (in.hasFocus && in.editorMode == kModeDominoSet)
    {
        std::vector<ContextMenuItem> advanced{Command("Add Selected Objects to Toy Box", kMenuAddToToyBox)};
        // The topple entry is offered by the focus object's type, although the command works on
        // the selection.
        if (in.focusIsDomino)
        {
            advanced.push_back(ContextMenuItem{});
            advanced.push_back(Command("Remove All Selected Topple Neighbors", kMenuRemoveToppleNeighbors));
        }
        SeparateIfAny(menu);
        menu.push_back(Popup("Advanced", std::move(advanced)));
    }
    return menu;
}

} // namespace editor
