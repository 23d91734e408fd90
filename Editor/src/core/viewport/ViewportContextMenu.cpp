// The main viewport's context menu content.
#include "ViewportContextMenu.h"

namespace editor
{
namespace
{
// Command ids the view carries out.
constexpr int kEditObjectScript = 195;
constexpr int kEditMachineScript = 208;
constexpr int kEditGroupScript = 209;
constexpr int kRenameObject = 224;
constexpr int kRenameGroup = 230;
constexpr int kObjectDisplayName = 233;
constexpr int kGroupDisplayName = 234;
constexpr int kObjectSummary = 231;
constexpr int kGroupSummary = 232;
constexpr int kObjectPrimaryInfo = 280;
constexpr int kGroupPrimaryInfo = 281;
constexpr int kObjectSecondaryInfo = 282;
constexpr int kGroupSecondaryInfo = 283;
constexpr int kEditSelectedScripts = 201;
constexpr int kCameraPreview = 221;
constexpr int kFindOptimalCenter = 284;
constexpr int kEditPhysics = 182;
constexpr int kCut = 57635;
constexpr int kCopy = 57634;
constexpr int kDelete = 205;
constexpr int kPaste = 300;
constexpr int kAddToToyBox = 263;
constexpr int kRemoveToppleNeighbors = 276;
// Kinds: the camera-like objects, and those plus dominoes and the centred kinds.
constexpr std::uint32_t kCameraKinds = 0x6880100u;
constexpr std::uint32_t kNoPhysicsKinds = 0x6890101u;
constexpr int kModeDominoSet = 1;
constexpr int kModeContentPack = 2;

ContextMenuItem Command(std::string text, int command)
{
    ContextMenuItem item;
    item.text = std::move(text);
    item.command = command;
    return item;
}

ContextMenuItem Popup(std::string text, std::vector<ContextMenuItem> items)
{
    ContextMenuItem item;
    item.text = std::move(text);
    item.items = std::move(items);
    item.popup = true;
    return item;
}

void SeparateIfAny(std::vector<ContextMenuItem>& menu)
{
    if (!menu.empty())
        menu.push_back(ContextMenuItem{});
}

std::string DisplayNameText(const std::string& label)
{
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
    if (in.editorMode != kModeDominoSet && in.templateName.empty())
        return menu;
    menu.push_back(
        Command(in.focusIsDomino ? "Edit " + in.objectLabel + " Script..." : "Edit '" + in.objectLabel + "' Script...",
                kEditObjectScript));
    if (in.editorMode == kModeContentPack && !in.templateName.empty())
        menu.push_back(Command(MachineScriptText(in.templateName), kEditMachineScript));
    menu.push_back(ContextMenuItem{});
    menu.push_back(Command("&Rename Object", kRenameObject));
    menu.push_back(Command(DisplayNameText(in.objectDisplayLabel), kObjectDisplayName));
    menu.push_back(Command(SummaryText(in.objectHasSummary), kObjectSummary));
    menu.push_back(Command("Set Primary Command Info", kObjectPrimaryInfo));
    menu.push_back(Command("Set Secondary Command Info", kObjectSecondaryInfo));
    return menu;
}

std::vector<ContextMenuItem> GroupMenu(const ContextMenuInputs& in)
{
    return {Command("Edit '" + in.groupLabel + "' Group Script...", kEditGroupScript),
            ContextMenuItem{},
            Command("&Rename Group", kRenameGroup),
            Command(DisplayNameText(in.groupDisplayLabel), kGroupDisplayName),
            Command(SummaryText(in.groupHasSummary), kGroupSummary),
            Command("Set Primary Command Info", kGroupPrimaryInfo),
            Command("Set Secondary Command Info", kGroupSecondaryInfo)};
}

// The blocks of the main menu for the focus object; true when the edit block was added.
bool AddFocusBlocks(const ContextMenuInputs& in, std::vector<ContextMenuItem>& menu)
{
    menu.push_back(Popup(in.objectLabel + " (object)", ObjectMenu(in)));
    if (in.hasGroup)
        menu.push_back(Popup(in.groupLabel + " (group)", GroupMenu(in)));
    if (!in.singleObjectSelected)
    {
        SeparateIfAny(menu);
        menu.push_back(Command("Edit Scripts For Selected Objects", kEditSelectedScripts));
    }
    else if ((in.focusKinds & kCameraKinds) != 0)
    {
        SeparateIfAny(menu);
        menu.push_back(Command("Show Camera Preview", kCameraPreview));
        menu.push_back(Command("Find Optimal Center", kFindOptimalCenter));
    }
    if ((in.focusKinds & kNoPhysicsKinds) == 0)
    {
        SeparateIfAny(menu);
        menu.push_back(Command("Edit Physics Configurations...", kEditPhysics));
    }
    if (!in.anySelected)
        return false;
    SeparateIfAny(menu);
    menu.push_back(Command("Cu&t", kCut));
    menu.push_back(Command("&Copy", kCopy));
    menu.push_back(Command("&Delete", kDelete));
    return true;
}
} // namespace

std::vector<ContextMenuItem> BuildContextMenu(const ContextMenuInputs& in)
{
    std::vector<ContextMenuItem> menu;
    bool editBlock = false;
    if (in.hasFocus)
        editBlock = AddFocusBlocks(in, menu);
    else if (in.editorMode == kModeContentPack && !in.templateName.empty())
        menu.push_back(Command(MachineScriptText(in.templateName), kEditMachineScript));
    if (in.clipboardHasObjects)
    {
        if (!editBlock)
            SeparateIfAny(menu);
        menu.push_back(Command("&Paste", kPaste));
    }
    if (in.hasFocus && in.editorMode == kModeDominoSet)
    {
        std::vector<ContextMenuItem> advanced{Command("Add Selected Objects to Toy Box", kAddToToyBox)};
        if (in.focusIsDomino)
        {
            advanced.push_back(ContextMenuItem{});
            advanced.push_back(Command("Remove All Selected Topple Neighbors", kRemoveToppleNeighbors));
        }
        SeparateIfAny(menu);
        menu.push_back(Popup("Advanced", std::move(advanced)));
    }
    return menu;
}

} // namespace editor
