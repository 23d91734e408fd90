// Item and file drops on the main view.
#include "ViewportDrops.h"

#include <cstdio>

#include "ThumbMessages.h"

namespace editor
{
namespace
{
// Routes a drop to the host: items by the tag in their text, files by what the host detects in
// them. A dropped material file is imported first and then follows the same path as a dragged
// material item. Without a document both entry points return before touching anything, and all
// effects go through the host interface.
constexpr int kLevelFileKind = 2;
constexpr int kTemplateSetFileKind = 5;

EDropResult DropMaterial(IViewportDropHost& host, const std::string& name, int x, int y)
{
    CTxWorldObject* object = nullptr;
    int partition = 0;
    // A miss changes nothing and also skips the pane refresh.
    if (!host.PickObject(x, y, object, partition) || object == nullptr)
        return EDropResult::Ignored;
    // Shift widens the drop from the partition that was hit to the whole object.
    if (host.IsShiftDown())
        host.SetObjectMaterial(object, name);
    else
        host.SetPartitionMaterial(object, partition, name);
    host.RefreshPanes();
    return EDropResult::MaterialSet;
}

EDropResult DropMachine(IViewportDropHost& host, const std::string& name, int x, int y)
{
    const VTriple point = host.PointUnder(x, y);
    CTxMachineTemplate* found = nullptr;
    VTriple minimum{};
    EDropResult result = EDropResult::Ignored;
    // An unknown template name places nothing and leaves the placement mode alone, but the panes
    // are still refreshed.
    if (host.FindMachineTemplate(name, found, minimum) && found != nullptr)
    {
        const std::array<float, 16> matrix = MachinePlacementMatrix(point, minimum);
        host.AddMachine(found, matrix.data());
        host.EndMachinePlacement();
        result = EDropResult::MachinePlaced;
    }
    host.RefreshPanes();
    return result;
}

std::string UnknownFileText(const std::string& path)
{
    return "The file type for '" + path + "' could not be determined. This file will not be imported.";
}
} // namespace

std::array<float, 16> MachinePlacementMatrix(const VTriple& point, const VTriple& templateMinimum)
{
    // Just the height is corrected. For a point at y = 10 and a template whose lowest corner is at
    // y = -2, the translation is 12, which puts that corner at 10.
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, point.x, point.y - templateMinimum.y, point.z, 1};
}

EDropResult HandleItemDrop(IViewportDropHost& host, const std::string& text, int x, int y)
{
    if (!host.HasDocument())
        return EDropResult::Ignored;
    std::string name;
    const EItemDropKind kind = ParseItemDrop(text, name);
    // A tag with no name after it names nothing.
    if (kind == EItemDropKind::Material && !name.empty())
        return DropMaterial(host, name, x, y);
    if (kind == EItemDropKind::Machine && !name.empty())
        return DropMachine(host, name, x, y);
    host.RefreshPanes();
    return EDropResult::Ignored;
}

EDropResult HandleFileDrop(IViewportDropHost& host, const std::string& path, int x, int y)
{
    if (!host.HasDocument() || path.empty())
        return EDropResult::Ignored;
    // Stands only when no branch below recognises the file; each of the others overwrites it.
    EDropResult result = EDropResult::Refused;
    // The first test that matches wins, so the order decides for a file that more than one would
    // accept.
    if (host.IsModelFile(path))
    {
        host.ImportModel(path);
        result = EDropResult::ModelImported;
    }
    else if (host.IsSoundClipFile(path))
    {
        host.ImportSoundClip(path);
        result = EDropResult::SoundClipImported;
    }
    else if (host.IsMaterialFile(path))
    {
        const std::string material = host.ImportMaterial(path);
        // An empty name means the import failed. After a good import the result can still be
        // Ignored, when no object lies under the point; the material stays imported.
        result = material.empty() ? EDropResult::Ignored : DropMaterial(host, material, x, y);
    }
    else if (const int kind = host.GetFileKind(path); kind == kLevelFileKind || kind == kTemplateSetFileKind)
    {
        host.OpenDocument(path);
        result = EDropResult::DocumentOpened;
    }
    else
        host.ShowError(UnknownFileText(path));
    host.RefreshPanes();
    return result;
}

} // namespace editor
