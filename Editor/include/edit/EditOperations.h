// The document's edit operations: creating objects, selecting, moving and linking them, and
// changing their properties, names, groups and scripts. Each records one named transaction in the
// document's history, or empties the history, or does neither, as stated for it; every one works
// on the active set of the EditContext and does nothing (answering null) without one.
//
// The names of the recorded transactions are the editor's own and shown in the Edit menu:
// "Create Dominoes", "Create Domino Picture", "Create '<name>'", "Selection", "Transform",
// "Texture Transform", "Connect Dominoes <a> and <b>", "Property Change".
//
// Everything here runs on the interface thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "TxTypes.h"
#include "TxWorldTypes.h"
#include "zelMathTypes.h"

class CTxBasicDominoSet;
class CTxDomino;
class CTxMachineTemplate;
class CTxProperty;
class CTxVariant;
class CTxWorldObject;
class CTxWorldObjectGroup;
class CZelASoundClip;
class CZelVMaterial;
class CZelVModel;

namespace editor
{

class CEditorDoc;
class IEditorDialogOpener;
class IEditorEditView;

// The document's edit state beside its history: the drag in progress and the ignore-grouping flag.
class CEditorEditState
{
public:
    bool IsDragging() const { return m_bDragging; }
    void GetDragBounds(VTriple& minimum, VTriple& maximum) const
    {
        minimum = m_DragMin;
        maximum = m_DragMax;
    }
    VTriple GetDragAnchor() const { return m_DragAnchor; }
    const std::vector<CTxWorldObject*>& GetDragged() const { return m_Dragged; }
    bool IsIgnoreGrouping() const { return m_bIgnoreGrouping; }

private:
    friend struct EditStateAccess;
    bool m_bDragging = false;
    VTriple m_DragAnchor{};
    VTriple m_DragMin{};
    VTriple m_DragMax{};
    std::vector<CTxWorldObject*> m_Dragged; // objects of the set, hidden while dragged
    bool m_bIgnoreGrouping = false;
};

// What an operation works on. doc may be null (then only the unrecorded additions work); the
// view and dialogs are not owned and may be null (then they answer as cancelled or missing).
struct EditContext
{
    CEditorDoc* doc = nullptr;
    CTxBasicDominoSet* set = nullptr; // the active set
    CEditorEditState* state = nullptr;
    IEditorEditView* view = nullptr;
    IEditorDialogOpener* dialogs = nullptr;
    int editorMode = 1;               // 1 level, 2 machine templates
    std::uint32_t displayFlags = ~0u; // the kinds the views show
    bool moveDominoesWithPlatforms = true;
    bool moveWirePointsWithPlatforms = true;
};

// ---- creation ----
// The name a creation transaction records: "Create '<name>'", a name past 30 characters cut to
// its first 27 and "...".
std::string CreationTransactionName(const char* objectName);
// Records the object's creation as one transaction and tells the frame (flag 8).
void RecordObjectCreation(const EditContext& context, CTxWorldObject* object);
// "Create Dominoes" over the dominoes made; out, when given, is emptied and receives them.
std::vector<CTxDomino*> AddDominoes(const EditContext& context, std::uint32_t count, const float* matrices,
                                    std::uint32_t flags);
// Body type set, added with kind 2, named uniquely from name, recorded.
void AddWorldObject(const EditContext& context, CTxWorldObject* object, ETXPhysicsBodyType bodyType, const char* name);
// The level's ready-made objects, recorded as creations (the emitter's size its "DefaultSize").
CTxWorldObject* AddTrigger(const EditContext& context);
CTxWorldObject* AddParrotHop(const EditContext& context);
CTxWorldObject* AddGearSocket(const EditContext& context, const float* matrix);
CTxWorldObject* AddParticleEmitter(const EditContext& context, const float* matrix, float defaultSize);
// A laser, unrecorded: the history emptied, the frame told (flag 8).
CTxWorldObject* AddLaser(const EditContext& context, const float* matrix);
// The level's cameras and lights: unrecorded, the history emptied, the frame told (flag 8).
CTxWorldObject* AddCheckpoint(const EditContext& context, const float* matrix);
CTxWorldObject* AddHint(const EditContext& context, const char* text, const float* matrix);
CTxWorldObject* AddFlyByPoint(const EditContext& context, const float* matrix);
CTxWorldObject* AddChasePoint(const EditContext& context, const float* matrix);
CTxWorldObject* AddLight(const EditContext& context, const VTriple& position);
// Unrecorded, the history emptied; the objects made.
std::vector<CTxWorldObject*> AddMachine(const EditContext& context, CTxMachineTemplate* machineTemplate,
                                        const float* matrix);
// The model import preview; the objects made are moved by the matrix; the history emptied.
std::vector<CTxWorldObject*> ImportModelObjects(const EditContext& context, CZelVModel* model, const float* matrix);
// The import dialog's model of the file (the caller's reference, null on failure); the history
// emptied and the frame told (flag 8) either way.
CZelVModel* ImportModelFile(const EditContext& context, const std::string& path);
// The import dialog's material of the file; the history emptied, the document marked modified.
CZelVMaterial* ImportMaterialFile(const EditContext& context, const std::string& path, int option);
// The import dialog's sound clip of the file; the history emptied, the document marked modified.
CZelASoundClip* ImportSoundClipFile(const EditContext& context, const std::string& path, int option);
// A level file's contents merged into the active set; the history emptied whatever happened.
void ImportDominoSet(const EditContext& context, const std::string& path, void* templateSet);

// ---- selection: each one "Selection" step, never marking the document modified ----
struct SelectionRequest
{
    std::map<CTxWorldObject*, int> objects;
    std::map<CTxWorldObjectGroup*, int> groups;
    bool clearFirst = false;
    CTxWorldObject* focus = nullptr;
};
void UnselectAll(const EditContext& context);
void SelectAll(const EditContext& context);
void SelectKind(const EditContext& context, std::uint32_t hintMask);
void SelectObject(const EditContext& context, CTxWorldObject* object, bool select);
void SelectGroup(const EditContext& context, CTxWorldObjectGroup* group, bool select);
void InvertSelection(const EditContext& context);
void ApplySelection(const EditContext& context, const SelectionRequest& request);
// Stores the flag, then unselects everything.
void SetIgnoreGrouping(const EditContext& context, bool ignore);

// ---- transforms, dragging and topple links ----
// Records "Transform" by the delta; with apply the objects move now (a drag has moved them already).
void TransformObjects(const EditContext& context, const std::vector<CTxWorldObject*>& objects, const float delta[16],
                      int transformType, int space, bool apply);
void TransformObject(const EditContext& context, CTxWorldObject* object, const float delta[16], int transformType,
                     int space, bool apply);
void SetObjectMatrix(const EditContext& context, CTxWorldObject* object, const float matrix[16], int flag, bool apply);
void SetObjectTextureMatrix(const EditContext& context, CTxWorldObject* object, const float matrix[16],
                            unsigned long layer, bool apply);
// The drag preview: SetMatrix when the object supports the transform type (else 0), unrecorded.
int SetMatrixIfSupported(CTxWorldObject* object, const float matrix[16], int transformType, int flag);
// Ends any drag (showing the dragged objects again); with enable starts one over the selection.
void SetDragMode(const EditContext& context, bool enable, const VTriple* anchor);
// "Connect Dominoes <a> and <b>" or "Disconnect ...", the smaller id first, applied at once.
std::string ToppleTransactionName(bool connect, std::int32_t first, std::int32_t second);
void ConnectDominoes(const EditContext& context, CTxDomino* first, CTxDomino* second, bool connect);
void ClearSelectedToppleLinks(const EditContext& context);
void SetOverheadCameraMatrix(const EditContext& context, const float matrix[16]);

// ---- properties, names, groups, scripts ----
// "Property Change": the property (no value: removed) on every object.
void ChangeObjectProperty(const EditContext& context, const CTxProperty& property,
                          const std::vector<CTxWorldObject*>& objects);
void ChangeGroupProperty(const EditContext& context, const CTxProperty& property,
                         const std::vector<CTxWorldObjectGroup*>& groups);
void DeleteObjectProperty(const EditContext& context, const char* name, const std::vector<CTxWorldObject*>& objects);
void DeleteGroupProperty(const EditContext& context, const char* name, const std::vector<CTxWorldObjectGroup*>& groups);
// The level's own property: no history change, no notification.
void SetDominoSetProperty(const EditContext& context, const char* name, const CTxVariant& value, const char* category,
                          const char* displayName, bool builtIn);
void RenameContextObject(const EditContext& context);
void RenameContextGroup(const EditContext& context);

// The texts the player sees, asked for the focus object or its group; the history emptied, the
// document not marked modified.
enum class EEditText
{
    DisplayName,
    Summary,
    PrimaryBtnInfo,
    SecondaryBtnInfo,
};
void EditObjectText(const EditContext& context, EEditText which);
void EditGroupText(const EditContext& context, EEditText which);

void AssignSelectionToGroup(const EditContext& context, CTxWorldObjectGroup* group);
// A new group of the active set (a template group in machine-template editing) made of the
// selection, its bounds calculated and it selected; null without a set (or in another mode).
CTxWorldObjectGroup* GroupSelectedObjects(const EditContext& context);

// ---- deleting whole kinds (through the document's DeleteGroup, recorded as it decides) ----
// Every object of the active set with any of the mask's kind bits, as one group.
void DeleteAllOfKind(const EditContext& context, std::uint32_t hintMask);
// Every trigger box without a "RelatedCamera" property; every one with it (the parrot hops).
void DeleteAllTriggers(const EditContext& context);
void DeleteAllParrotHops(const EditContext& context);
// Every domino whose "SmartSnappable" is a true boolean gets it false, as one "Property Change"
// (over no domino when none has it); dominoes whose value is of another type keep it.
void DeleteAllSmartSnappingPoints(const EditContext& context);
// The Lua editor's text for an empty script; storing it stores an empty script.
const char* GetEmptyScriptText();
void SetObjectLuaScript(const EditContext& context, CTxWorldObject* object, const char* name, const char* text);
void ClearObjectLuaScripts(const EditContext& context, CTxWorldObject* object);
void SetGroupLuaScript(const EditContext& context, CTxWorldObjectGroup* group, const char* name, const char* text);
void ClearGroupLuaScripts(const EditContext& context, CTxWorldObjectGroup* group);
// A toy-box item made from the group at the matrix; the history emptied, the document modified.
void AddToyBoxItem(const EditContext& context, CTxWorldObjectGroup* group, const float matrix[16]);
// The checkpoint's centre moved to the best centre the set finds for it; the history emptied.
void CenterCheckpoint(const EditContext& context, CTxWorldObject* checkpoint);
void EditPhysics(const EditContext& context, const std::vector<CTxWorldObject*>& objects, CTxWorldObject* select);

} // namespace editor
