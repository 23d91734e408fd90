// What the thumbnail windows use of the editor around them: the editor mode and the packs a
// layout walks, the active level, in-editor play, the main frame's open-category maps, the
// resources the window draws with, and the document and frame operations the kinds' commands
// and drops call. The editor's frame implements it; tests give a fake. Messages and prompts go
// through IEditorUi, not through the host. Interface thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "EditorModes.h"
#include "zelGUID.h"

class CTxBasicDominoSet;
class CTxContentPack;
class CTxMachineTemplate;
class CZelASoundClip;
class CZelVFont;
class CZelVMaterial;

namespace editor
{

enum class EThumbKind : std::uint32_t;

// The editor modes a layout tells apart are EditorModes.h's.

// Bitmap resources of the editor's table the thumbnail windows draw with.
constexpr int kMarkerBitmapId = 468;         // the own-content marker, a small domino
constexpr int kCategoryButtonBitmapId = 485; // the category header's open/close button
constexpr int kSoundClipIconBitmapId = 435;  // the sound clip kind's music notes

// Open flag per category name.
using OpenCategoryMap = std::map<std::string, int>;

class IThumbHost
{
public:
    virtual ~IThumbHost() = default;

    // --- what a layout walks ---
    virtual int GetEditorMode() = 0;
    // The content pack of the active content-pack document, or null.
    virtual CTxContentPack* GetDocumentContentPack() = 0;
    // The loaded machine-template sets' packs, in list order.
    virtual std::vector<CTxContentPack*> GetTemplateSetPacks() = 0;
    // The core's active level (its own content pack is the set itself), or null.
    virtual CTxBasicDominoSet* GetActiveDominoSet() = 0;
    // The level whose content a command changes: the document's set in content-pack mode the
    // selected template; null when there is none.
    virtual CTxBasicDominoSet* GetEditedDominoSet() = 0;
    virtual bool IsPlaying() = 0;
    // The frame's open-category map of a kind, shared by its sidebar tab and its manager.
    virtual OpenCategoryMap& OpenCategories(EThumbKind kind) = 0;

    // --- the engines' items by name ---
    // The video engine's material of that name, or null.
    virtual CZelVMaterial* FindMaterial(const std::string& name) = 0;
    // The audio engine's sound clip of that name, or null.
    virtual CZelASoundClip* FindSoundClip(const std::string& name) = 0;
    // The file dialogs' filters of the formats the engines read ("text|pattern|...").
    virtual std::string GetMaterialFileFilters() = 0;
    virtual std::string GetAudioFileFilters() = 0;
    // Loads the file again under the item's name (the item keeps its identity); false when the
    // file cannot be opened or read.
    virtual bool ReloadMaterialFromFile(const std::string& name, const std::string& path) = 0;
    virtual bool ReloadSoundClipFromFile(const std::string& name, const std::string& path) = 0;

    // --- resources ---
    // A material of the editor's bitmap resource (one reference, the caller's), or null.
    virtual CZelVMaterial* LoadBitmapMaterial(int bitmapId) = 0;
    // The label font, or null (labels then use the context's font).
    virtual CZelVFont* LoadLabelFont() = 0;

    // --- document and frame operations ---
    // Imports a file into the active document (undo cleared, document modified); the new item or null.
    virtual CZelVMaterial* ImportMaterialFile(const std::string& path) = 0;
    virtual CZelASoundClip* ImportSoundClipFile(const std::string& path) = 0;
    // In content-pack mode marks the document's material modified; otherwise nothing.
    virtual void SetTemplateMaterialModified(const zelGUID& guid, int modified) = 0;
    virtual void RefreshViews() = 0;
    // The add-machine tool is the frame's current tool; DeselectTool makes no tool current.
    virtual bool IsAddMachineToolCurrent() = 0;
    virtual void DeselectTool() = 0;
    // The world point under the last context-menu click.
    virtual void GetContextPoint(float point[3]) = 0;
    // Places a copy of the template in the active level with the matrix; clears undo and redo.
    virtual void AddMachine(CTxMachineTemplate* machineTemplate, const float matrix[16]) = 0;
    // Runs the material editor on the material (read-only when asked); true when closed with OK.
    virtual bool EditMaterial(CZelVMaterial* material, bool readOnly) = 0;
    // Makes a copy of the source material named name in the main view's context and adds it to
    // the level's content pack; false when the main view has no context.
    virtual bool CopyMaterial(CZelVMaterial* source, const std::string& name) = 0;
};

} // namespace editor
