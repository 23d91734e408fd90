// What the editor module reads of the main frame beyond its windows: the document and view the
// edit operations work on, the snapping and texture controls, the new-object physics choice and
// the play controller. The frame implements it; tests give a fake. Interface thread.
#pragma once

#include <string>

#include "edit/EditOperations.h"

class CTxMachineTemplateSet;

namespace editor
{

// The frame's controls as the module reads them.
struct FrameControls
{
    bool snapping = false;            // the snapping toggle (command 32937)
    std::string snapText;             // the snapping toolbar's edit box (control 168)
    bool textureSizeRelative = false; // the texture-mapping toggle (command 32993) checked
    std::string textureScaleText;     // the texture-scale edit box (control 200)
    float keptFixedScale = 1.0f;
    float keptSizeScale = 1.0f;
    bool scenic = false; // the new-object physics radio buttons
    bool immobile = false;
    bool interactive = false;
};

// In-editor play as the frame's play controller runs it.
class IEditorPlayController
{
public:
    virtual ~IEditorPlayController() = default;
    virtual bool IsRunning() = 0;
    virtual bool IsPaused() = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual int Stop() = 0;
    virtual void StepBackward() = 0;
    virtual void StepForward() = 0;
    virtual int FastForward() = 0;
    virtual void TestPlayInGame() = 0;
    virtual void StartFlyByTest() = 0;
    virtual void StartChaseTest() = 0;
};

class IEditorModuleEditHost
{
public:
    virtual ~IEditorModuleEditHost() = default;
    // The active document (null without one), its active set, state, view and dialogs.
    virtual EditContext GetEditContext() = 0;
    virtual FrameControls ReadControls() = 0;
    virtual IEditorPlayController& GetPlayController() = 0;
    // The machine template selected in the machine-templates sheet (null without that sheet), and
    // the standard machine-template set the frame loaded with the first document.
    virtual CTxMachineTemplate* GetSelectedMachineTemplate() = 0;
    virtual CTxMachineTemplateSet* GetStandardContentPack() = 0;
    // A template was added to the document's set: the frame hears of it (its template-added
    // message), selects it in the sidebar and gives the active view the keyboard focus.
    virtual void OnMachineTemplateAdded(CTxMachineTemplate* machineTemplate) = 0;
};

// The snapping arithmetic. A step that is not a positive finite number leaves the value; the
// value becomes trunc(value x r) / r with r = 1 / step rounded to a float, truncated in floating
// point, so a step finer than the float resolution or a product past the integer range leaves
// the value as it is.
float SnapToStep(float value, float step);
// Radians cut to whole degrees toward zero, snapped as SnapToStep when step > 0, back in radians.
float SnapAngleToStep(float radians, float step);
// A decimal number typed in a control; 0 for text that is none.
float ReadDecimal(const std::string& text);

} // namespace editor
