// What the game core, the tool buttons and the toolbar plug-ins ask of the level editor: one
// object with 115 operations, which callers reach by their place in the table of virtual
// operations. The order below is that table; plug-ins built against an older copy of this header
// keep working only while it holds, so new operations never go in between and none moves.
//
// The editor installs its module with TumbleMgr_SetEditorHandle; every world object made
// afterwards keeps it (GetEditorModule), and the game, which installs none, leaves objects
// without one. Tool buttons get it through CTxButton::SetEditorModule while they are the current
// tool; toolbar plug-ins get it through their LoadToolbars and UnloadToolbars exports.
//
// Every operation runs on the editor's interface thread and may be called before the editor's
// frame, view or document exists: it then does nothing and answers its "missing" value (null, 0,
// -1, a zero vector, a null matrix pointer). Matrices are 16 floats in the video engine's column
// order (translation in elements 12, 13 and 14); returned matrix pointers stay valid until the
// next call into the module. The class has no fields and no destructor in its table: its owner
// deletes the object through its own type.
#pragma once

#include <cstdint>

#include "TxWorldTypes.h"
#include "zelArray.h"
#include "zelMathTypes.h"
#include "zelString.h"
#include "zelVideoTypes.h"

class CTxBasicDominoSet;
class CTxButton;
class CTxCamera;
class CTxCheckpoint;
class CTxCordCtrlPoint;
class CTxCordSegment;
class CTxDomino;
class CTxFlyByPoint;
class CTxGearSocket;
class CTxHint;
class CTxLaser;
class CTxLight;
class CTxMachineTemplate;
class CTxMachineTemplateSet;
class CTxParticleEmitter;
class CTxToolbar;
class CTxTriggerBox;
class CTxWorldObject;
class CTxWorldObjectIterator;
class CZelVMaterial;
class CZelVModel;
// A small render window the editor makes inside a plug-in's dialog; opaque outside the editor.
class CTxRenderWindow;

// The input types shared with the tool buttons (TxButton.h declares the same).
typedef int ETXEditorCursorType;
// A picture the editor made (CreateMaterialBitmap); opaque outside the editor.
typedef void* TXHBITMAP;

// Button sets of ShowMessageBox; any other value shows OK alone.
constexpr int TXMB_ABORTRETRYIGNORE = 0;
constexpr int TXMB_OK = 1;
constexpr int TXMB_OKCANCEL = 2;
constexpr int TXMB_RETRYCANCEL = 3;
constexpr int TXMB_YESNO = 4;
constexpr int TXMB_YESNOCANCEL = 5;
// The button ShowMessageBox answers with.
constexpr int TXID_ABORT = 0;
constexpr int TXID_CANCEL = 1;
constexpr int TXID_IGNORE = 2;
constexpr int TXID_NO = 3;
constexpr int TXID_OK = 4;
constexpr int TXID_RETRY = 5;
constexpr int TXID_YES = 6;
// The floats of FindClosestObject's hit record: the hit face's three corners, then the distance.
constexpr int TX_HIT_RECORD_FLOATS = 10;

class CTxEditorModule
{
public:
    // --- 0: tools, undo, timers, picking, reserved slots
    // Drops the axis constraint and the current tool, and unchecks every editor toolbar button.
    virtual void ResetToolState() = 0;
    // Repaints the views (the cursor entered a view).
    virtual void RefreshViews() = 0;
    virtual void SetModified() = 0;
    // Starts (again) a timer on the active view whose ticks go to the current tool's
    // Editor_OnTimer; answers the id set, 0 without a view.
    virtual std::uint32_t SetViewTimer(std::uint32_t id, std::uint32_t milliseconds) = 0;
    virtual int KillViewTimer(std::uint32_t id) = 0;
    // Called by every test-toolbar command before it acts.
    virtual void BeginTestCommand() = 0;
    // hit, when not null, receives TX_HIT_RECORD_FLOATS floats on a hit and is left alone otherwise.
    virtual CTxWorldObject* FindClosestObject(float x, float y, float* hit, std::uint32_t flags) = 0;
    // Four slots kept for their places; nobody calls them.
    virtual void Reserved7() = 0;
    virtual int Reserved8(int a, int b, int c, int d) = 0; // -1
    virtual int Reserved9(int a, int b) = 0;               // 0
    virtual int Reserved10(int a, int b) = 0;              // 0
    virtual std::uint32_t GetAllDominoCount() = 0;

    // --- 12: the active camera
    virtual int GetHelperPlane(float* a, float* b, float* c, float* d) = 0; // 0, or -1
    virtual int SetHelperPlane(float a, float b, float c, float d) = 0;     // 0, or -1
    virtual int IsCursorInView() = 0;
    virtual VTriple GetEyeByViewportPos(const VDouble& position) = 0;
    virtual VTriple GetDirectionByViewportPos(const VDouble& position) = 0;
    virtual VTriple GetCameraUp() = 0;
    virtual VDouble GetCursorViewportPos() = 0;
    virtual int SetCursorViewportPos(const VDouble& position) = 0;
    virtual const float* GetCameraMatrix() = 0;

    // --- 21: the document: undo, objects, templates, materials, snapping
    virtual void BeginTransaction(const CZelString& actionName) = 0;
    virtual void EndTransaction() = 0;
    virtual void ClearUndoRedo() = 0;
    // matrices: count × 16 floats; added, when not null, receives the new dominoes.
    virtual void AddDominoes(std::uint32_t count, const float* matrices, T_ZELArray<CTxDomino*>* added,
                             std::uint32_t flags) = 0;
    virtual void ConnectDominoes(CTxDomino* first, CTxDomino* second, int connect) = 0;
    virtual void AddDominoPicture(std::uint32_t rows, std::uint32_t perRow, CZelVMaterial* picture,
                                  const float* matrix) = 0;
    virtual void AddWorldObject(CTxWorldObject* object, ETXPhysicsBodyType bodyType, const char* name) = 0;
    virtual CTxTriggerBox* AddTrigger() = 0;
    virtual CTxTriggerBox* AddParrotHop() = 0;
    virtual CTxMachineTemplate* GetSelectedMachineTemplate() = 0;
    virtual CTxMachineTemplate* GetMachineTemplate(const char* name) = 0;
    virtual void RenameMachineTemplate(const char* oldName, const char* newName) = 0;
    virtual CTxMachineTemplateSet* GetActiveContentPack() = 0;
    virtual CTxBasicDominoSet* GetActiveDominoSet() = 0;
    // 1 a level (domino set), 2 a content pack, -1 without a frame.
    virtual int GetEditorMode() = 0;
    virtual ETXPhysicsBodyType GetNewObjectPhysicsType() = 0;
    // key 0 Shift, 1 Ctrl.
    virtual int IsKeyDown(int key) = 0;
    virtual CZelString GetCurrentMaterialName() = 0;
    virtual CZelVMaterial* GetCurrentMaterial() = 0;
    virtual CZelVMaterial* GetDominoMaterial() = 0;
    virtual void SnapPosition(float* coordinate) = 0;
    virtual void SnapAngle(float* radians) = 0;
    virtual float GetSnapValue() = 0;
    // A counted lock of the active camera's mouse input (a button is held over a view).
    virtual void LockCameraInputs() = 0;
    virtual void UnlockCameraInputs() = 0;
    // How a rebuilt shape's layer-0 texture matrix is chosen: 1 a fixed scale, 0 a scale
    // following the shape's size; any other answer leaves the texture matrix alone.
    virtual int GetTextureMappingMode() = 0;
    // The scale of mode 1.
    virtual float GetTextureFixedScale() = 0;
    // The scale per unit of size of mode 0.
    virtual float GetTextureSizeScale() = 0;

    // --- 49: toolbars, cursor, machines, settings, messages, files
    // 0 added, -1 refused (null toolbar, no frame, or the frame's 64 toolbars reached, which
    // removals do not lower). The position is not used.
    virtual int AddToolbar(CTxToolbar* toolbar, int position) = 0;
    // The core toolbar the editor toolbar at index was made from, null outside the list.
    virtual CTxToolbar* RemoveToolbar(int index) = 0;
    virtual int GetToolbarCount() = 0;
    // 0 none, 1 the arrow, 2 to 14 the editor's cursors; 0 after a change, -1 refused.
    virtual int SetCursor(ETXEditorCursorType type) = 0;
    virtual void AddMachine(CTxMachineTemplate* machine, const float* matrix, T_ZELArray<CTxWorldObject*>* added) = 0;
    virtual CTxMachineTemplate* AddMachineTemplate(const char* name, CZelVModel* model) = 0;
    // The text of key in the user settings' "Editor" section (defaultText when missing), cut to
    // size - 1 characters and terminated. Answers 0.
    virtual int ReadSetting(const char* key, char* buffer, std::uint32_t size, const char* defaultText) = 0;
    virtual int IsSmartSnappingEnabled() = 0;
    // buttons: TXMB_*; answers TXID_*.
    virtual int ShowMessageBox(int buttons, const char* text) = 0;
    // filter: display text and pattern pairs separated by "|". 1 confirmed (each given buffer
    // filled, cut to its size - 1 and terminated), 0 cancelled (buffers untouched).
    virtual int BrowseForFile(const char* filter, char* path, std::uint32_t pathSize, char* name,
                              std::uint32_t nameSize, int open) = 0;
    virtual int ImportModel(const char* path, int unused, const float* matrix) = 0;
    virtual CZelVMaterial* ImportMaterial(const char* path) = 0;

    // --- 61: special objects
    virtual CTxLight* AddLight(const VTriple& position) = 0;
    virtual CTxCheckpoint* AddCheckpoint(const float* matrix) = 0;
    virtual void SetOverheadCamera(const float* matrix) = 0;
    virtual CTxHint* AddHint(const char* text, const float* matrix) = 0;
    virtual CTxFlyByPoint* AddFlyByPoint(const float* matrix) = 0;
    virtual CTxFlyByPoint* AddChasePoint(const float* matrix) = 0;
    virtual int HasThumbnailCamera() = 0;
    virtual void SetHasThumbnailCamera(int has) = 0;
    virtual void SetThumbnailCamera(const float* matrix) = 0;
    virtual CTxLaser* AddLaser(const float* matrix) = 0;
    virtual CTxGearSocket* AddGearSocket(const float* matrix) = 0;
    virtual CTxParticleEmitter* AddParticleEmitter(const float* matrix, float defaultSize) = 0;
    virtual CTxCordCtrlPoint* AddPulleyCtrlPoint() = 0;
    virtual CTxCordSegment* AddPulleyRopeSegment(CTxCordCtrlPoint* from, CTxCordCtrlPoint* to) = 0;
    virtual void AlignPulleyCtrlPoint(CTxCordCtrlPoint* point, CTxWorldObject* object) = 0;
    virtual CTxCordCtrlPoint* AddWireCtrlPoint(int terminal, CTxWorldObject* parent, const float* matrix) = 0;
    virtual CTxCordSegment* AddWireSegment(CTxCordCtrlPoint* from, CTxCordCtrlPoint* to) = 0;
    virtual CTxWorldObject* GetFirstSelectedObject(CTxWorldObjectIterator& iterator, std::uint32_t flags) = 0;
    virtual CTxWorldObject* GetNextSelectedObject(CTxWorldObjectIterator& iterator) = 0;

    // --- 80: view matrices, window, material chooser, play
    virtual const float* GetModelViewMatrix() = 0;
    virtual const float* GetProjectionViewMatrix() = 0;
    virtual float GetNearPlane() = 0;
    virtual float GetFarPlane() = 0;
    // The parent plug-ins give their dialogs; null without a frame.
    virtual ZELHWND GetMainWindow() = 0;
    virtual CZelVMaterial* PickMaterial(CZelVMaterial* initial) = 0;
    virtual int StopSimulation() = 0;
    virtual void StepBackward() = 0;
    virtual void PauseSimulation() = 0;
    virtual void PlaySimulation() = 0;
    virtual void TestPlayInGame() = 0;
    virtual void StepForward() = 0;
    virtual int FastForward() = 0;
    virtual void TestFlyBy() = 0;
    virtual void TestChase() = 0;

    // --- 95: prompts, tools, display flags
    // 1 confirmed (text holds the entry), 0 cancelled (text unchanged).
    virtual int PromptForText(const char* prompt, CZelString* text, const char* defaultText, int multiLine) = 0;
    virtual CZelString GetInstallPath() = 0;
    virtual void DrawRotationIndicator(float radians) = 0;
    // Makes the button the current tool (the current one again deselects it); null drops the
    // tool and brings back the arrow.
    virtual void SetCurrentTool(CTxButton* tool) = 0;
    virtual CTxButton* GetCurrentTool() = 0;
    virtual void DeselectCurrentTool() = 0;
    // (view flags AND NOT hidden mask) OR forced mask.
    virtual std::uint32_t GetDisplayFlags() = 0;
    virtual void SetHiddenDisplayFlags(std::uint32_t mask) = 0;
    virtual void SetForcedDisplayFlags(std::uint32_t mask) = 0;
    virtual int GetCursorWrapX() = 0;
    virtual int GetCursorWrapY() = 0;

    // --- 106: render windows in plug-in dialogs
    virtual CTxRenderWindow* CreateRenderWindow(ZELHWND parent, int left, int top, int right, int bottom) = 0;
    virtual void DestroyRenderWindow(CTxRenderWindow* window) = 0;
    virtual void SelectRenderWindow(CTxRenderWindow* window) = 0;
    virtual void RestoreRenderContext() = 0;
    virtual void MoveRenderWindow(CTxRenderWindow* window, int left, int top, int right, int bottom) = 0;
    virtual CTxCamera* GetRenderWindowCamera(CTxRenderWindow* window) = 0;
    virtual void BeginRenderWindowFrame(CTxRenderWindow* window) = 0;
    virtual void EndRenderWindowFrame(CTxRenderWindow* window) = 0;
    virtual TXHBITMAP CreateMaterialBitmap(CZelVMaterial* material, int width, int height) = 0;

protected:
    CTxEditorModule() = default;
    // Not in the table: the module is deleted through the editor's own type.
    ~CTxEditorModule() = default;
};
