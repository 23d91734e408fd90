// The editor's one editor module: what the core, the tool buttons and the toolbar plug-ins call
// (TxEditorModule.h gives the slots). It forwards to the main frame it was made for, the frame's
// active view and the main view; each operation finds what it works on first and, when that is
// missing, does nothing and answers its "missing" value. It takes no lock: everything it forwards
// to belongs to the interface thread.
//
// The frame makes the module in its constructor, registers it (SetEditorModule and
// TumbleMgr_SetEditorHandle) when its window is created, hands it to the toolbar plug-ins, and
// deletes it last, after the plug-ins' UnloadToolbars. The document, view and play operations
// answer their missing values until the document and the view reach the module.
#pragma once

#include <cstdint>

#include "IEditorFrameHost.h"
#include "edit/EditModuleHost.h"
#include "TxEditorModule.h"
#include "zelVideoInterface.h"

namespace editor
{

// The view's own timers; every other id goes to the current tool.
constexpr std::uint32_t kFirstViewTimer = 33769;
constexpr std::uint32_t kLastViewTimer = 33771;
// The cursor types SetCursor takes.
constexpr int kCursorNone = 0;
constexpr int kCursorArrow = 1;
constexpr int kLastCursor = 14;

class CTxMainEditorModule : public CTxEditorModule, public CZelVideoInterface
{
public:
    // frame: not owned, may be null (every operation then answers missing); it owns the module.
    CTxMainEditorModule(IEditorFrameHost* frame, CZelVideoEngine* video);
    ~CTxMainEditorModule() override;

    // The view stores itself here when its window is created, and null when it goes.
    void SetMainView(IEditorViewHost* view) { m_pMainView = view; }
    IEditorViewHost* GetMainView() const { return m_pMainView; }
    // The frame hands over its document, view, controls and play controller once they exist
    // (not owned; null again before they go).
    void SetEditHost(IEditorModuleEditHost* host) { m_pEdit = host; }
    // A timer tick of the view: ids outside the view's own go to the current tool's Editor_OnTimer.
    void DispatchViewTimer(std::uint32_t id);

    void ResetToolState() override;
    void RefreshViews() override;
    void SetModified() override;
    std::uint32_t SetViewTimer(std::uint32_t id, std::uint32_t milliseconds) override;
    int KillViewTimer(std::uint32_t id) override;
    void BeginTestCommand() override;
    CTxWorldObject* FindClosestObject(float x, float y, float* hit, std::uint32_t flags) override;
    void Reserved7() override;
    int Reserved8(int a, int b, int c, int d) override;
    int Reserved9(int a, int b) override;
    int Reserved10(int a, int b) override;
    std::uint32_t GetAllDominoCount() override;
    int GetHelperPlane(float* a, float* b, float* c, float* d) override;
    int SetHelperPlane(float a, float b, float c, float d) override;
    int IsCursorInView() override;
    VTriple GetEyeByViewportPos(const VDouble& position) override;
    VTriple GetDirectionByViewportPos(const VDouble& position) override;
    VTriple GetCameraUp() override;
    VDouble GetCursorViewportPos() override;
    int SetCursorViewportPos(const VDouble& position) override;
    const float* GetCameraMatrix() override;
    void BeginTransaction(const CZelString& actionName) override;
    void EndTransaction() override;
    void ClearUndoRedo() override;
    void AddDominoes(std::uint32_t count, const float* matrices, T_ZELArray<CTxDomino*>* added,
                     std::uint32_t flags) override;
    void ConnectDominoes(CTxDomino* first, CTxDomino* second, int connect) override;
    void AddDominoPicture(std::uint32_t rows, std::uint32_t perRow, CZelVMaterial* picture,
                          const float* matrix) override;
    void AddWorldObject(CTxWorldObject* object, ETXPhysicsBodyType bodyType, const char* name) override;
    CTxTriggerBox* AddTrigger() override;
    CTxTriggerBox* AddParrotHop() override;
    CTxMachineTemplate* GetSelectedMachineTemplate() override;
    CTxMachineTemplate* GetMachineTemplate(const char* name) override;
    void RenameMachineTemplate(const char* oldName, const char* newName) override;
    CTxMachineTemplateSet* GetActiveContentPack() override;
    CTxBasicDominoSet* GetActiveDominoSet() override;
    int GetEditorMode() override;
    ETXPhysicsBodyType GetNewObjectPhysicsType() override;
    int IsKeyDown(int key) override;
    CZelString GetCurrentMaterialName() override;
    CZelVMaterial* GetCurrentMaterial() override;
    CZelVMaterial* GetDominoMaterial() override;
    void SnapPosition(float* coordinate) override;
    void SnapAngle(float* radians) override;
    float GetSnapValue() override;
    void LockCameraInputs() override;
    void UnlockCameraInputs() override;
    int GetTextureMappingMode() override;
    float GetTextureFixedScale() override;
    float GetTextureSizeScale() override;
    int AddToolbar(CTxToolbar* toolbar, int position) override;
    CTxToolbar* RemoveToolbar(int index) override;
    int GetToolbarCount() override;
    int SetCursor(ETXEditorCursorType type) override;
    void AddMachine(CTxMachineTemplate* machine, const float* matrix, T_ZELArray<CTxWorldObject*>* added) override;
    CTxMachineTemplate* AddMachineTemplate(const char* name, CZelVModel* model) override;
    int ReadSetting(const char* key, char* buffer, std::uint32_t size, const char* defaultText) override;
    int IsSmartSnappingEnabled() override;
    int ShowMessageBox(int buttons, const char* text) override;
    int BrowseForFile(const char* filter, char* path, std::uint32_t pathSize, char* name, std::uint32_t nameSize,
                      int open) override;
    int ImportModel(const char* path, int unused, const float* matrix) override;
    CZelVMaterial* ImportMaterial(const char* path) override;
    CTxLight* AddLight(const VTriple& position) override;
    CTxCheckpoint* AddCheckpoint(const float* matrix) override;
    void SetOverheadCamera(const float* matrix) override;
    CTxHint* AddHint(const char* text, const float* matrix) override;
    CTxFlyByPoint* AddFlyByPoint(const float* matrix) override;
    CTxFlyByPoint* AddChasePoint(const float* matrix) override;
    int HasThumbnailCamera() override;
    void SetHasThumbnailCamera(int has) override;
    void SetThumbnailCamera(const float* matrix) override;
    CTxLaser* AddLaser(const float* matrix) override;
    CTxGearSocket* AddGearSocket(const float* matrix) override;
    CTxParticleEmitter* AddParticleEmitter(const float* matrix, float defaultSize) override;
    CTxCordCtrlPoint* AddPulleyCtrlPoint() override;
    CTxCordSegment* AddPulleyRopeSegment(CTxCordCtrlPoint* from, CTxCordCtrlPoint* to) override;
    void AlignPulleyCtrlPoint(CTxCordCtrlPoint* point, CTxWorldObject* object) override;
    CTxCordCtrlPoint* AddWireCtrlPoint(int terminal, CTxWorldObject* parent, const float* matrix) override;
    CTxCordSegment* AddWireSegment(CTxCordCtrlPoint* from, CTxCordCtrlPoint* to) override;
    CTxWorldObject* GetFirstSelectedObject(CTxWorldObjectIterator& iterator, std::uint32_t flags) override;
    CTxWorldObject* GetNextSelectedObject(CTxWorldObjectIterator& iterator) override;
    const float* GetModelViewMatrix() override;
    const float* GetProjectionViewMatrix() override;
    float GetNearPlane() override;
    float GetFarPlane() override;
    ZELHWND GetMainWindow() override;
    CZelVMaterial* PickMaterial(CZelVMaterial* initial) override;
    int StopSimulation() override;
    void StepBackward() override;
    void PauseSimulation() override;
    void PlaySimulation() override;
    void TestPlayInGame() override;
    void StepForward() override;
    int FastForward() override;
    void TestFlyBy() override;
    void TestChase() override;
    int PromptForText(const char* prompt, CZelString* text, const char* defaultText, int multiLine) override;
    CZelString GetInstallPath() override;
    void DrawRotationIndicator(float radians) override;
    void SetCurrentTool(CTxButton* tool) override;
    CTxButton* GetCurrentTool() override;
    void DeselectCurrentTool() override;
    std::uint32_t GetDisplayFlags() override;
    void SetHiddenDisplayFlags(std::uint32_t mask) override;
    void SetForcedDisplayFlags(std::uint32_t mask) override;
    int GetCursorWrapX() override;
    int GetCursorWrapY() override;
    CTxRenderWindow* CreateRenderWindow(ZELHWND parent, int left, int top, int right, int bottom) override;
    void DestroyRenderWindow(CTxRenderWindow* window) override;
    void SelectRenderWindow(CTxRenderWindow* window) override;
    void RestoreRenderContext() override;
    void MoveRenderWindow(CTxRenderWindow* window, int left, int top, int right, int bottom) override;
    CTxCamera* GetRenderWindowCamera(CTxRenderWindow* window) override;
    void BeginRenderWindowFrame(CTxRenderWindow* window) override;
    void EndRenderWindowFrame(CTxRenderWindow* window) override;
    TXHBITMAP CreateMaterialBitmap(CZelVMaterial* material, int width, int height) override;

private:
    // The edit context; doc and set null without a frame or edit host.
    EditContext Edit();
    IEditorEditView* View();
    bool IsPlayActive();
    void TestCameraPoints(std::uint32_t kind, const char* refusal, bool flyBy);

    IEditorModuleEditHost* m_pEdit = nullptr;
    IEditorViewHost* m_pMainView = nullptr;
    CTxRenderWindow* m_pSelectedRenderWindow = nullptr;
    IEditorFrameHost* const m_pFrame;
    std::int32_t m_nToolbarCount = 0;
};

} // namespace editor
