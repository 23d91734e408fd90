// An editor module whose every operation does nothing and answers zero or null: the core's
// tests derive their doubles from it and override only what they watch.
#pragma once

#include "TxEditorModule.h"

// Gives the core an editor to call when no editor is running. The class has no fields, so nothing
// set through one method can be read back through another, and a double that needs such a pair has
// to override both halves. Methods with a result return an empty initialiser, which gives 0, null
// or a default-built value to suit the return type. Output parameters are left unwritten, so a
// caller must initialise them or check the answer first. The override on each method makes the
// build fail when a signature in CTxEditorModule changes.
class NullEditor : public CTxEditorModule
{
public:
    void ResetToolState() override {}
    void RefreshViews() override {}
    void SetModified() override {}
    // No timer starts, whatever id is asked for, so a test that needs a tick has to call the
    // handler itself.
    std::uint32_t SetViewTimer(std::uint32_t id, std::uint32_t milliseconds) override { return {}; }
    int KillViewTimer(std::uint32_t id) override { return {}; }
    void BeginTestCommand() override {}
    // Null means no hit, and hit keeps its old contents; read it only after a non-null answer.
    CTxWorldObject* FindClosestObject(float x, float y, float* hit, std::uint32_t flags) override { return {}; }
    void Reserved7() override {}
    int Reserved8(int a, int b, int c, int d) override { return {}; }
    int Reserved9(int a, int b) override { return {}; }
    int Reserved10(int a, int b) override { return {}; }
    std::uint32_t GetAllDominoCount() override { return {}; }
    // Answers 0 without writing the four floats, also after a SetHelperPlane.
    int GetHelperPlane(float* a, float* b, float* c, float* d) override { return {}; }
    int SetHelperPlane(float a, float b, float c, float d) override { return {}; }
    int IsCursorInView() override { return {}; }
    VTriple GetEyeByViewportPos(const VDouble& position) override { return {}; }
    // A zero vector has no length, so code that normalises it or casts a ray along it needs an
    // override.
    VTriple GetDirectionByViewportPos(const VDouble& position) override { return {}; }
    VTriple GetCameraUp() override { return {}; }
    VDouble GetCursorViewportPos() override { return {}; }
    int SetCursorViewportPos(const VDouble& position) override { return {}; }
    // Null, not an identity matrix: code that reads elements through it needs an override.
    const float* GetCameraMatrix() override { return {}; }
    // Begin and end are not paired or counted here; a test of their balance must log both in its
    // double.
    void BeginTransaction(const CZelString& actionName) override {}
    void EndTransaction() override {}
    void ClearUndoRedo() override {}
    // Nothing is appended to added, so a caller that wants the new dominoes must check the array's
    // size before taking an element.
    void AddDominoes(std::uint32_t count, const float* matrices, T_ZELArray<CTxDomino*>* added,
                     std::uint32_t flags) override
    {
    }
    void ConnectDominoes(CTxDomino* first, CTxDomino* second, int connect) override {}
    void AddDominoPicture(std::uint32_t rows, std::uint32_t perRow, CZelVMaterial* picture,
                          const float* matrix) override
    {
    }
    // Takes no reference to the object, so whoever created it still has to release it.
    void AddWorldObject(CTxWorldObject* object, ETXPhysicsBodyType bodyType, const char* name) override {}
    CTxTriggerBox* AddTrigger() override { return {}; }
    CTxTriggerBox* AddParrotHop() override { return {}; }
    CTxMachineTemplate* GetSelectedMachineTemplate() override { return {}; }
    CTxMachineTemplate* GetMachineTemplate(const char* name) override { return {}; }
    void RenameMachineTemplate(const char* oldName, const char* newName) override {}
    CTxMachineTemplateSet* GetActiveContentPack() override { return {}; }
    CTxBasicDominoSet* GetActiveDominoSet() override { return {}; }
    int GetEditorMode() override { return {}; }
    // The empty initialiser gives the enum's value 0.
    ETXPhysicsBodyType GetNewObjectPhysicsType() override { return {}; }
    int IsKeyDown(int key) override { return {}; }
    CZelString GetCurrentMaterialName() override { return {}; }
    CZelVMaterial* GetCurrentMaterial() override { return {}; }
    CZelVMaterial* GetDominoMaterial() override { return {}; }
    // The coordinate is changed in place by a snapping editor; here it stays exact, so a test sees
    // the very value its code worked out.
    void SnapPosition(float* coordinate) override {}
    void SnapAngle(float* radians) override {}
    // A step of 0 must not be divided by; override it, together with SnapPosition, to test
    // snapping.
    float GetSnapValue() override { return {}; }
    void LockCameraInputs() override {}
    void UnlockCameraInputs() override {}
    int GetTextureMappingMode() override { return {}; }
    float GetTextureFixedScale() override { return {}; }
    float GetTextureSizeScale() override { return {}; }
    // The toolbar is not kept and GetToolbarCount still answers 0 afterwards.
    int AddToolbar(CTxToolbar* toolbar, int position) override { return {}; }
    CTxToolbar* RemoveToolbar(int index) override { return {}; }
    int GetToolbarCount() override { return {}; }
    int SetCursor(ETXEditorCursorType type) override { return {}; }
    void AddMachine(CTxMachineTemplate* machine, const float* matrix, T_ZELArray<CTxWorldObject*>* added) override {}
    CTxMachineTemplate* AddMachineTemplate(const char* name, CZelVModel* model) override { return {}; }
    // Not even defaultText is copied: the buffer keeps what it held, so a caller must fill or
    // terminate it beforehand.
    int ReadSetting(const char* key, char* buffer, std::uint32_t size, const char* defaultText) override { return {}; }
    int IsSmartSnappingEnabled() override { return {}; }
    int ShowMessageBox(int buttons, const char* text) override { return {}; }
    // Answers 0 with path and name unwritten, so neither may be read as a string unless the caller
    // set it first.
    int BrowseForFile(const char* filter, char* path, std::uint32_t pathSize, char* name, std::uint32_t nameSize,
                      int open) override
    {
        return {};
    }
    int ImportModel(const char* path, int unused, const float* matrix) override { return {}; }
    CZelVMaterial* ImportMaterial(const char* path) override { return {}; }
    CTxLight* AddLight(const VTriple& position) override { return {}; }
    CTxCheckpoint* AddCheckpoint(const float* matrix) override { return {}; }
    void SetOverheadCamera(const float* matrix) override {}
    CTxHint* AddHint(const char* text, const float* matrix) override { return {}; }
    CTxFlyByPoint* AddFlyByPoint(const float* matrix) override { return {}; }
    CTxFlyByPoint* AddChasePoint(const float* matrix) override { return {}; }
    // Stays 0 even after SetHasThumbnailCamera(1).
    int HasThumbnailCamera() override { return {}; }
    void SetHasThumbnailCamera(int has) override {}
    void SetThumbnailCamera(const float* matrix) override {}
    CTxLaser* AddLaser(const float* matrix) override { return {}; }
    CTxGearSocket* AddGearSocket(const float* matrix) override { return {}; }
    CTxParticleEmitter* AddParticleEmitter(const float* matrix, float defaultSize) override { return {}; }
    CTxCordCtrlPoint* AddPulleyCtrlPoint() override { return {}; }
    CTxCordSegment* AddPulleyRopeSegment(CTxCordCtrlPoint* from, CTxCordCtrlPoint* to) override { return {}; }
    void AlignPulleyCtrlPoint(CTxCordCtrlPoint* point, CTxWorldObject* object) override {}
    CTxCordCtrlPoint* AddWireCtrlPoint(int terminal, CTxWorldObject* parent, const float* matrix) override
    {
        return {};
    }
    CTxCordSegment* AddWireSegment(CTxCordCtrlPoint* from, CTxCordCtrlPoint* to) override { return {}; }
    // The selection is empty and the iterator is not touched, so a loop that tests this answer
    // before asking for the next object never runs its body.
    CTxWorldObject* GetFirstSelectedObject(CTxWorldObjectIterator& iterator, std::uint32_t flags) override
    {
        return {};
    }
    CTxWorldObject* GetNextSelectedObject(CTxWorldObjectIterator& iterator) override { return {}; }
    const float* GetModelViewMatrix() override { return {}; }
    const float* GetProjectionViewMatrix() override { return {}; }
    float GetNearPlane() override { return {}; }
    // Near and far are both 0, so their difference is 0 too, and a projection that divides by it
    // needs both overridden.
    float GetFarPlane() override { return {}; }
    ZELHWND GetMainWindow() override { return {}; }
    CZelVMaterial* PickMaterial(CZelVMaterial* initial) override { return {}; }
    int StopSimulation() override { return {}; }
    void StepBackward() override {}
    void PauseSimulation() override {}
    void PlaySimulation() override {}
    void TestPlayInGame() override {}
    void StepForward() override {}
    int FastForward() override { return {}; }
    void TestFlyBy() override {}
    void TestChase() override {}
    // Answers 0 and leaves text as it was, without putting defaultText in it.
    int PromptForText(const char* prompt, CZelString* text, const char* defaultText, int multiLine) override
    {
        return {};
    }
    CZelString GetInstallPath() override { return {}; }
    void DrawRotationIndicator(float radians) override {}
    void SetCurrentTool(CTxButton* tool) override {}
    // Null even straight after SetCurrentTool; RecordingEditor logs the tool there but does not
    // change this answer.
    CTxButton* GetCurrentTool() override { return {}; }
    void DeselectCurrentTool() override {}
    // No flag is set, and the two setters below do not alter that: after SetForcedDisplayFlags(4)
    // the answer is still 0.
    std::uint32_t GetDisplayFlags() override { return {}; }
    void SetHiddenDisplayFlags(std::uint32_t mask) override {}
    void SetForcedDisplayFlags(std::uint32_t mask) override {}
    int GetCursorWrapX() override { return {}; }
    int GetCursorWrapY() override { return {}; }
    // Code that passes this null on to the window methods below does no harm here, since none of
    // them touches the pointer.
    CTxRenderWindow* CreateRenderWindow(ZELHWND parent, int left, int top, int right, int bottom) override
    {
        return {};
    }
    void DestroyRenderWindow(CTxRenderWindow* window) override {}
    void SelectRenderWindow(CTxRenderWindow* window) override {}
    void RestoreRenderContext() override {}
    void MoveRenderWindow(CTxRenderWindow* window, int left, int top, int right, int bottom) override {}
    CTxCamera* GetRenderWindowCamera(CTxRenderWindow* window) override { return {}; }
    void BeginRenderWindowFrame(CTxRenderWindow* window) override {}
    void EndRenderWindowFrame(CTxRenderWindow* window) override {}
    TXHBITMAP CreateMaterialBitmap(CZelVMaterial* material, int width, int height) override { return {}; }
};
