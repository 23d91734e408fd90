// What the main view does with a drop: an item from the sidebar's thumbnails (a material onto
// the object under the point, a machine template standing on the point) or a file from the
// desktop (a model, a material, a sound clip, a level or template set, else a message). Foreign
// or malformed drops change nothing. Interface thread; the host is not owned.
#pragma once

#include <array>
#include <string>

#include "zelMathTypes.h"

class CTxMachineTemplate;
class CTxWorldObject;

namespace editor
{

class IViewportDropHost
{
public:
    virtual ~IViewportDropHost() = default;
    virtual bool HasDocument() = 0;
    virtual bool IsShiftDown() = 0;
    // The object under the client point and the hit partition; false when none.
    virtual bool PickObject(int x, int y, CTxWorldObject*& object, int& partition) = 0;
    virtual void SetObjectMaterial(CTxWorldObject* object, const std::string& material) = 0;
    virtual void SetPartitionMaterial(CTxWorldObject* object, int partition, const std::string& material) = 0;
    // The point under the client point (snapped as the frame snaps), else the frame's context point.
    virtual VTriple PointUnder(int x, int y) = 0;
    // The standard content pack's template of that name with its lowest bounds corner; false when
    // there is none.
    virtual bool FindMachineTemplate(const std::string& name, CTxMachineTemplate*& found, VTriple& minimum) = 0;
    virtual void AddMachine(CTxMachineTemplate* machineTemplate, const float matrix[16]) = 0;
    // The sidebar's template deselected and the frame's current tool dropped.
    virtual void EndMachinePlacement() = 0;
    virtual void RefreshPanes() = 0;

    // ---- files ----
    // Detection by content: each answers whether the file is of its kind.
    virtual bool IsModelFile(const std::string& path) = 0;
    virtual bool IsSoundClipFile(const std::string& path) = 0;
    virtual bool IsMaterialFile(const std::string& path) = 0;
    // The core's file kind (2 a level, 5 a machine-template set).
    virtual int GetFileKind(const std::string& path) = 0;
    // Imports placed at the drop point; the material import answers the material's name, empty
    // on failure.
    virtual void ImportModel(const std::string& path) = 0;
    virtual std::string ImportMaterial(const std::string& path) = 0;
    virtual void ImportSoundClip(const std::string& path) = 0;
    // Hands a level or template set to the frame to open as a document.
    virtual void OpenDocument(const std::string& path) = 0;
    virtual void ShowError(const std::string& text) = 0;
};

// Identity with the template's lowest point lifted onto the point.
std::array<float, 16> MachinePlacementMatrix(const VTriple& point, const VTriple& templateMinimum);

enum class EDropResult
{
    Ignored, // no document, or nothing the drop names
    MaterialSet,
    MachinePlaced,
    ModelImported,
    SoundClipImported,
    DocumentOpened,
    Refused, // a file of no known kind: the message shown
};

// The item drop text ("ZELVMATERIAL <name>" or "TXMACHINETEMPLATE <name>", tags without regard
// to case) at the client point.
EDropResult HandleItemDrop(IViewportDropHost& host, const std::string& text, int x, int y);
// One dropped file at the client point.
EDropResult HandleFileDrop(IViewportDropHost& host, const std::string& path, int x, int y);

} // namespace editor
