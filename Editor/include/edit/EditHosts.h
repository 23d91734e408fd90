// What the edit operations ask of the 3D view and of the editor's dialogs, behind two interfaces
// so that the operations (toolkit-free) run with the editor's view and dialogs in the program and
// with a fake view and scripted dialogs in the tests. Everything here runs on the interface thread.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "zelMathTypes.h"

class CTxBasicDominoSet;
class CTxWorldObject;
class CZelVModel;

namespace editor
{

// A pick's face: the vertex positions (three floats each), the face's 16-bit index list (empty
// when the positions run face by face) and the face's first index.
struct PickFace
{
    std::vector<float> positions;
    std::vector<std::uint16_t> indices;
    std::uint32_t first = 0;
};

// The main view's active camera and picking. Every query answers its missing value (the zero
// vector, null, 0, false) while there is no active camera.
class IEditorEditView
{
public:
    virtual ~IEditorEditView() = default;
    virtual bool HasActiveCamera() = 0;
    virtual VTriple GetEyeByViewportPos(const VDouble& position) = 0;
    virtual VTriple GetDirectionByViewportPos(const VDouble& position) = 0;
    virtual VTriple GetCameraUp() = 0;
    // The camera's centre (what new imports are placed on).
    virtual VTriple GetCameraCenter() = 0;
    virtual VDouble GetCursorViewportPos() = 0;
    // The system's answer; 0 without a camera.
    virtual int SetCursorViewportPos(const VDouble& position) = 0;
    // 16 floats owned by the camera, null without one.
    virtual const float* GetModelViewMatrix() = 0;
    virtual const float* GetProjectionViewMatrix() = 0;
    virtual float GetNearPlane() = 0;
    virtual float GetFarPlane() = 0;
    virtual bool IsCursorInView() = 0;
    // The reference plane's four coefficients; false without one.
    virtual bool GetHelperPlane(float plane[4]) = 0;
    virtual bool SetHelperPlane(const float plane[4]) = 0;
    virtual void LockCameraInputs() = 0;
    virtual void UnlockCameraInputs() = 0;
    virtual int GetCursorWrapX() = 0;
    virtual int GetCursorWrapY() = 0;
    // The closest object of the flags' kinds under the viewport position in the set, with its face;
    // null when nothing is hit.
    virtual CTxWorldObject* PickClosest(CTxBasicDominoSet* set, float x, float y, std::uint32_t flags, PickFace& face,
                                        float& distance) = 0;
    virtual void DrawRotationIndicator(float radians) = 0;
    // The level's environment is rebuilt before the view next draws (a light was added).
    virtual void RebuildEnvironmentBeforeDraw() = 0;
    // The pane cameras turn about the focus object (null: no focus).
    virtual void FocusCameras(CTxWorldObject* object) = 0;
};

// The view while the 3D view is not there: every query answers its missing value; the calls that
// change something are counted.
class CMissingEditView : public IEditorEditView
{
public:
    bool HasActiveCamera() override { return false; }
    VTriple GetEyeByViewportPos(const VDouble&) override { return {}; }
    VTriple GetDirectionByViewportPos(const VDouble&) override { return {}; }
    VTriple GetCameraUp() override { return {}; }
    VTriple GetCameraCenter() override { return {}; }
    VDouble GetCursorViewportPos() override { return {}; }
    int SetCursorViewportPos(const VDouble&) override { return 0; }
    const float* GetModelViewMatrix() override { return nullptr; }
    const float* GetProjectionViewMatrix() override { return nullptr; }
    float GetNearPlane() override { return 0.0f; }
    float GetFarPlane() override { return 0.0f; }
    bool IsCursorInView() override { return false; }
    bool GetHelperPlane(float[4]) override { return false; }
    bool SetHelperPlane(const float[4]) override { return false; }
    void LockCameraInputs() override {}
    void UnlockCameraInputs() override {}
    int GetCursorWrapX() override { return 0; }
    int GetCursorWrapY() override { return 0; }
    CTxWorldObject* PickClosest(CTxBasicDominoSet*, float, float, std::uint32_t, PickFace&, float&) override
    {
        return nullptr;
    }
    void DrawRotationIndicator(float) override {}
    void RebuildEnvironmentBeforeDraw() override { ++environmentRebuilds; }
    void FocusCameras(CTxWorldObject*) override { ++cameraFocusMoves; }

    int environmentRebuilds = 0;
    int cameraFocusMoves = 0;
};

// The hit record FindClosestObject fills: the hit face's three corners, then the distance.
constexpr std::size_t kHitRecordFloats = 10;
// Fills the record from the face; false (record untouched) when the face's indices or positions
// fall outside what the pick result holds.
bool FillHitRecord(const PickFace& face, float distance, float record[kHitRecordFloats]);

// The editor's dialogs that edit operations open.
class IEditorDialogOpener
{
public:
    virtual ~IEditorDialogOpener() = default;
    // The sky picker: the chosen layout on OK, nothing on Cancel.
    virtual std::optional<int> RunSkyPicker() = 0;
    // The model import preview over the model's named parts: on OK the world objects made for
    // the checked parts (in the set); nothing on Cancel.
    virtual std::optional<std::vector<CTxWorldObject*>> RunModelImportPreview(CTxBasicDominoSet* set,
                                                                              CZelVModel* model) = 0;
    // The import progress dialog reading the file at path as import type 1 (a model), 2 (a
    // material) or 4 (a sound clip) with the kind's option: what it read (one reference, the
    // caller's), null on failure or Cancel.
    virtual void* RunImport(const std::string& path, int importType, int option) = 0;
    // The light-map settings (true on OK), then the bake itself.
    virtual bool RunBakeSettings() = 0;
    virtual void RunBakeLightMap() = 0;
    // The physics configuration over the objects, the named one selected first: true when its
    // changes were applied (OK).
    virtual bool RunPhysicsConfiguration(CTxBasicDominoSet* set, const std::vector<CTxWorldObject*>& objects,
                                         const std::string& selectName) = 0;
};

// The tests' dialogs: each answers from its own queue (an empty queue answers Cancel; an import
// always fails) and notes the call by name.
class CScriptedDialogOpener : public IEditorDialogOpener
{
public:
    std::optional<int> RunSkyPicker() override;
    std::optional<std::vector<CTxWorldObject*>> RunModelImportPreview(CTxBasicDominoSet* set,
                                                                      CZelVModel* model) override;
    void* RunImport(const std::string& path, int importType, int option) override;
    bool RunBakeSettings() override;
    void RunBakeLightMap() override;
    bool RunPhysicsConfiguration(CTxBasicDominoSet* set, const std::vector<CTxWorldObject*>& objects,
                                 const std::string& selectName) override;

    std::deque<std::optional<int>> skyAnswers;
    std::deque<bool> okAnswers; // bake settings and physics configuration
    std::vector<std::string> calls;
};

} // namespace editor
