// The four-pane view inside the "Physics Configuration" dialog. It draws its ground grid (y = 0),
// the objects as wire overlays, their colliders in the body type's colour (other objects' dimmed, scenic objects'
// not at all) and the dialog's joints; it picks through the dialog model, paints the collision
// faces of the selected immobile object's face volume with the mouse (left adds, right removes,
// Shift-click marks every face), runs the two-click joint creation, moves the selected collider
// with the transform handles in the object's own space and offers "Clone", "Delete" and
// "Delete Joint" in its context menu.
//
// Toolkit-free: the dialog's windows answer through IPhysicsViewportHost. The model and the host
// are borrowed and must outlive the viewport. Interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CEditorViewport.h"
#include "CPhysicsDialogModel.h"

class CZelVFont;
class CZelVLight;
struct TxFace;

namespace editor
{

// Face painting: a drag state beside the base's five.
constexpr int kDragPaintFaces = 6;
// The context menu's commands, carried out by the viewport on the dialog model.
constexpr int kCmdCloneCollider = 258;
constexpr int kCmdDeleteCollider = 216;
constexpr int kCmdDeleteJoint = 260;
constexpr int kCmdSeparator = 0;
// Cursors of the joint steps (the editor's resource table).
constexpr int kCursorJointPivot = 428;
constexpr int kCursorJointChild = 429;

struct PhysicsMenuItem
{
    int command; // kCmdSeparator for a separator
    std::string text;
};

struct PhysicsColor
{
    float r, g, b, a;
};

// A Windows colour reference (red in the low byte) as components 0..1, times the brightness.
PhysicsColor ColorFromRef(std::uint32_t ref, float brightness);
// The colour a record's volume at index is drawn in; false for a scenic record (drawn not at all).
bool ColliderColor(const CPhysicsDialogModel& model, const PhysicsRecord& record, std::size_t index, PhysicsColor& out);

class IPhysicsViewportHost
{
public:
    virtual ~IPhysicsViewportHost() = default;
    virtual void SetCursorText(const std::string&) {}
    virtual void SetHoverText(const std::string&) {}
    // The radios, the joint properties and the object list follow the model again.
    virtual void RefreshFromModel() {}
    virtual void FocusDialog() {}
    // Shows the menu at the window point; the chosen command, or 0 when none was chosen.
    virtual int TrackContextMenu(const std::vector<PhysicsMenuItem>&, int, int) { return 0; }
    // The label font the prompt is printed with (the context's own without one) and the scene's
    // only light.
    virtual CZelVFont* GetLabelFont() { return nullptr; }
    virtual CZelVLight* GetLight() { return nullptr; }
};

class CEditorPhysicsViewport : public CEditorViewport
{
public:
    CEditorPhysicsViewport();

    void SetDialog(CPhysicsDialogModel* model, IPhysicsViewportHost* host);

    // The dialog's selection, with the pane cameras' pivots following it.
    void SelectCollider(CTxVolume* collider);
    void SelectJoint(CTxPJoint* joint);

    // The ground grid drawn under every pane's scene; the dialog sets its colours.
    CViewReferencePlane& GetReferencePlane() { return m_Ground; }

    // Chooses the cursor again for the dialog's joint step (the dialog calls it after commands).
    void RefreshCursor() { UpdateCursor(GetActiveCamera()); }

    const PhysicsPick& GetHover() const { return m_Hover; }
    TxFace* GetHoverFace() const { return m_pHoverFace; }

    // The world ray under a window point; the active camera's by default.
    virtual bool GetPickRay(int x, int y, VTriple& origin, VTriple& direction);

    void SetTransformMode(int mode) override { m_nTransformMode = mode; }
    int GetTransformMode() const override { return m_nTransformMode; }
    int HitTestHandles(int x, int y) override;
    void OnPrimaryButtonDown(std::uint32_t flags, int x, int y) override;
    void OnPrimaryButtonUp(std::uint32_t flags, int x, int y) override;
    void OnSecondaryButtonDown(std::uint32_t flags, int x, int y) override;
    void OnSecondaryButtonUp(std::uint32_t flags, int x, int y) override;
    void OnMouseMove(std::uint32_t flags, int x, int y) override;
    void RenderScene(CZelVContext* context, CCamera* camera) override;
    // The prompt band across the top of the whole window while a joint is being made: drawn once
    // after the panes (a pane's own drawing would stack the blended band once per pane).
    void RenderPrompt(CZelVContext* context);

protected:
    void UpdateHandleDrag() override;
    void EndHandleDrag() override;
    void ClickSelect() override;
    void ClickEmpty() override { ClickSelect(); }
    void ShowContextMenu() override;
    void UpdateHover() override;
    void UpdateCursor(CCamera* camera) override;
    void UpdateStatusBar() override;

private:
    bool CanPaint() const;
    void PaintHoverFace(bool add);
    void RunCommand(int command, CTxVolume* collider);
    void SetPivots(const VTriple* centre, bool fullHandles);
    void RenderWireOverlay(CZelVContext* context, CTxWorldObject* object);
    void RenderColliders(CZelVContext* context, CCamera* camera);
    void RenderJoints(CZelVContext* context);

    CPhysicsDialogModel* m_pModel = nullptr; // borrowed
    IPhysicsViewportHost* m_pHost = nullptr; // borrowed
    CViewReferencePlane m_Ground;
    PhysicsPick m_Hover;
    TxFace* m_pHoverFace = nullptr; // the hovered face volume's, borrowed
    std::uint32_t m_nPressFlags = 0;
    int m_nTransformMode = 0;
};

} // namespace editor
