/*
 * Lets the user hover, select, paint, transform and delete the colliders and joints of a physics
 * dialog model, and draws them in a pane. UpdateHover stores the pick under the cursor in m_Hover
 * and m_pHoverFace; clicks, face painting, the context menu and the status text act on that stored
 * pick instead of picking again. Selection goes through SelectCollider and SelectJoint, which keep
 * the model and the cameras' pivots in step. A handle drag lives in the camera's drag matrix until
 * EndHandleDrag writes it into the collider. SetDialog supplies the model and the host, and either
 * may be null.
 */
#include "CEditorPhysicsViewport.h"

#include <algorithm>
#include <cstdio>

#include "EditorSettings.h"
#include "TxMatrix.h"
#include "TxPJoint.h"
#include "TxVolume.h"
#include "TxWorldObject.h"
#include "zelVContext.h"
#include "zelVModel.h"

namespace editor
{
namespace
{
constexpr unsigned long kClearDepth = 2;
constexpr float kDimmed = 0.6f;
constexpr float kFull = 1.0f;
constexpr float kColorScale = 255.0f;
constexpr std::uint32_t kByteMask = 0xFF;
constexpr int kGreenShift = 8;
constexpr int kBlueShift = 16;
constexpr float kFieldOfView = 45.0f;
constexpr float kNearPlane = 0.01f;
constexpr float kFarPlane = 10000.0f;
constexpr float kOverlayShade = 0.4f;
constexpr int kViewPlatform = 2;
constexpr int kPrimaryCommand = 0;
// RenderPrompt divides this by the pane's height: at a height of 400 the band's lower edge is 1 -
// 36 / 400 = 0.91.
constexpr float kPromptBandPixels = 36.0f;
constexpr float kPromptLeft = -0.99f;
constexpr float kPromptGap = 0.005f;
constexpr int kPromptPrintFlags = 5;
constexpr Color4 kPromptLeftColour{0, 0, 0.8f, 0.5f};
constexpr Color4 kPromptRightColour{0.8f, 0.8f, 0.8f, 0.5f};
constexpr Color4 kPromptLineColour{1, 1, 1, 0.5f};
constexpr const char* kHoverFormat = "X=%.02f Y=%.02f Z=%.02f";

CTxPolyVolume* AsPoly(CTxVolume* volume)
{
    return dynamic_cast<CTxPolyVolume*>(volume);
}

void SetColor(CZelVContext* context, const PhysicsColor& c)
{
    context->SetMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, c.r, c.g, c.b, c.a);
    context->SetMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, c.r, c.g, c.b, c.a);
    context->SetMaterialColor(zelVideoNamespace::ZEL_MATCLR_SPECULAR, c.r, c.g, c.b, c.a);
}
} // namespace

// Red is in the lowest byte, then green, then blue. For 0x0000FF80 at brightness 0.6, red is 128 /
// 255 * 0.6, about 0.30, green is 0.6 and blue is 0. Alpha stays 1 whatever the brightness.
PhysicsColor ColorFromRef(std::uint32_t ref, float brightness)
{
    const auto part = [&](int shift) {
        return static_cast<float>((ref >> shift) & kByteMask) / kColorScale * brightness;
    };
    return PhysicsColor{part(0), part(kGreenShift), part(kBlueShift), 1.0f};
}

// Returns false for a scenic body and leaves out untouched, which RenderColliders takes as "do not
// draw". The first volume of an immobile body has its own colour setting and the later ones share
// another. Body types not named here come out white when selected and 0.6 grey otherwise.
bool ColliderColor(const CPhysicsDialogModel& model, const PhysicsRecord& record, std::size_t index, PhysicsColor& out)
{
    if (record.bodyType == kBodyScenic)
        return false;
    // Selection is compared by object name, so all volumes of the selected object are drawn at
    // full brightness, not just the selected collider. A record without an object counts as
    // unselected.
    const bool selected = record.object != nullptr && model.GetSelectedObjectName() == record.object->GetName();
    const float brightness = selected ? kFull : kDimmed;
    if (record.bodyType == kBodyInteractive)
        out = ColorFromRef(GetInteractiveVolumeColor(), brightness);
    else if (record.bodyType == kBodyImmobile)
        out = ColorFromRef(index == 0 ? GetImmobileVolumeColor() : GetImmobileSolidColor(), brightness);
    else
        out = PhysicsColor{brightness, brightness, brightness, 1.0f};
    return true;
}

CEditorPhysicsViewport::CEditorPhysicsViewport() : CEditorViewport("Physics") {}

// The pointers are stored as they are and nothing here deletes them, so both objects must live for
// as long as the viewport may use them.
void CEditorPhysicsViewport::SetDialog(CPhysicsDialogModel* model, IPhysicsViewportHost* host)
{
    m_pModel = model;
    m_pHost = host;
}

bool CEditorPhysicsViewport::GetPickRay(int x, int y, VTriple& origin, VTriple& direction)
{
    CCamera* camera = GetActiveCamera();
    // Without an active camera origin and direction are left as the caller set them, so the result
    // must be checked before they are used.
    if (camera == nullptr)
        return false;
    origin = camera->GetEyeByViewportPos(x, y);
    direction = camera->GetDirectionByViewportPos(x, y);
    return true;
}

// ---- selection ----

void CEditorPhysicsViewport::SetPivots(const VTriple* centre, bool fullHandles)
{
    // The pivot is set on the cameras of all slots, not just the active one, so it is in the same
    // place whichever camera is used. Empty slots are skipped.
    for (int slot = 0; slot < kPaneCameraCount; ++slot)
    {
        CCamera* camera = GetCamera(slot);
        if (camera == nullptr)
            continue;
        // A null centre means that nothing is selected: the pivot is switched off and its old
        // position stays unused.
        if (centre == nullptr)
        {
            camera->SetPivotEnabled(0);
            continue;
        }
        camera->SetPivot(*centre);
        camera->SetPivotEnabled(1);
        camera->SetHandlesShown(fullHandles ? 1 : 0);
    }
}

void CEditorPhysicsViewport::SelectCollider(CTxVolume* collider)
{
    if (m_pModel == nullptr)
        return;
    // A joint and a collider are not selected together, so the joint is cleared first. Passing
    // null clears both and hides the pivots.
    m_pModel->SelectJoint(nullptr);
    m_pModel->SelectCollider(collider);
    // A collider without a world object is still selected in the model, but it gets no pivot.
    if (collider != nullptr && collider->GetWorldObject() != nullptr)
    {
        // The bounds are recalculated before the centre is read, because EndHandleDrag calls this
        // straight after transforming the collider and the pivot has to land on the new centre.
        collider->CalculateBounds();
        const VTriple centre = collider->GetCenter();
        // A face volume gets the pivot without the full handles, in line with OnMouseMove, which
        // cancels handle drags on immobile face volumes.
        SetPivots(&centre, !m_pModel->IsSelectedFaceVolume(collider));
    }
    else
        SetPivots(nullptr, false);
}

void CEditorPhysicsViewport::SelectJoint(CTxPJoint* joint)
{
    if (m_pModel == nullptr)
        return;
    // This clears the collider in the model directly. The viewport's own SelectCollider would also
    // touch the joint and the pivots, which are set below.
    m_pModel->SelectCollider(nullptr);
    m_pModel->SelectJoint(joint);
    if (joint != nullptr)
    {
        joint->CalculateBounds();
        const VTriple centre = joint->GetCenter();
        SetPivots(&centre, false); // a joint is not moved with the handles
    }
    else
        SetPivots(nullptr, false);
}

// ---- hover and status ----

void CEditorPhysicsViewport::UpdateHover()
{
    if (m_pModel == nullptr || GetActiveCamera() == nullptr)
        return;
    VTriple origin{}, direction{};
    if (!GetPickRay(m_Current.x, m_Current.y, origin, direction))
        return;
    // The former collider and face are kept for the comparison at the end, so moving the cursor
    // within one face does not cause a repaint.
    CTxVolume* previousCollider = m_Hover.collider;
    TxFace* previousFace = m_pHoverFace;
    m_Hover = m_pModel->PickVolume(origin, direction);
    m_pHoverObject = m_Hover.collider;
    m_bHoverHit = m_Hover.hit ? 1 : 0;
    // The face is cleared before the lookup, so a face of the former collider cannot stay behind
    // when the new pick is no immobile face volume.
    m_pHoverFace = nullptr;
    if (m_Hover.collider != nullptr && m_pModel->IsImmobileFaceVolume(m_Hover.collider))
        if (CTxPolyVolume* poly = AsPoly(m_Hover.collider))
            m_pHoverFace = poly->FindClosestFace(origin, direction);
    if (m_Hover.collider != previousCollider || m_pHoverFace != previousFace)
        Invalidate();
}

void CEditorPhysicsViewport::UpdateStatusBar()
{
    if (m_pHost == nullptr)
        return;
    // While a drag is running the cursor text is emptied and the hover text stays as it was.
    if (m_nDragState != kDragNone)
    {
        m_pHost->SetCursorText("");
        return;
    }
    std::string cursor;
    if (m_bHoverHit)
    {
        // snprintf cuts the text at the buffer's size and still terminates it, so very large
        // coordinates are shortened. A typical result is "X=1.50 Y=0.00 Z=-2.25".
        char text[96];
        std::snprintf(text, sizeof text, kHoverFormat, m_Hover.point.x, m_Hover.point.y, m_Hover.point.z);
        cursor = text;
    }
    m_pHost->SetCursorText(cursor);
    // A hovered collider is named in preference to a joint. With neither, the empty string clears
    // the former text.
    std::string hover;
    if (m_Hover.collider != nullptr)
        hover = std::string(m_Hover.collider->GetName()) + " (Collider)";
    else if (m_Hover.joint != nullptr)
        hover = std::string(m_Hover.joint->GetName()) + " (Joint)";
    m_pHost->SetHoverText(hover);
}

void CEditorPhysicsViewport::UpdateCursor(CCamera* camera)
{
    // The joint creation steps override the handle cursors: 1 and 3 ask for a pivot, 2 and 4 for
    // an object. Without a model the step counts as 0. At other steps the zone being dragged takes
    // precedence over the one hovered, so the cursor does not change when a drag leaves its
    // handle.
    const int step = m_pModel != nullptr ? m_pModel->GetJointCreationStep() : 0;
    if (step == 1 || step == 3)
        SetCursor(kCursorJointPivot);
    else if (step == 2 || step == 4)
        SetCursor(kCursorJointChild);
    else if (camera != nullptr)
        SetCursor(ZoneCursorResource(m_nDragZone != kZoneNone ? m_nDragZone : m_nHoverZone));
}

int CEditorPhysicsViewport::HitTestHandles(int x, int y)
{
    // The real handles are tested first. In scale mode a hovered collider then serves as a handle
    // itself, so its whole body can be grabbed for uniform scaling.
    const int zone = CEditorViewport::HitTestHandles(x, y);
    if (zone == kZoneNone && GetTransformMode() == kTransformScale && m_Hover.collider != nullptr)
        return kZoneScaleUniform;
    return zone;
}

// ---- face painting ----

bool CEditorPhysicsViewport::CanPaint() const
{
    // The hovered collider must already be the selected one, so a first click on a face volume
    // selects it and later presses paint. Painting is off while a joint is being created, because
    // those clicks choose the joint's parts.
    return m_pModel != nullptr && m_Hover.collider != nullptr && m_Hover.collider == m_pModel->GetSelectedCollider() &&
           m_pModel->IsImmobileFaceVolume(m_Hover.collider) && m_pHoverFace != nullptr &&
           m_pModel->GetJointCreationStep() == 0;
}

void CEditorPhysicsViewport::PaintHoverFace(bool add)
{
    // CanPaint does not test whether the collider is a polygon volume, so the cast is checked
    // here.
    CTxPolyVolume* poly = AsPoly(m_Hover.collider);
    if (poly == nullptr || m_pHoverFace == nullptr)
        return;
    if (add)
        poly->AddCollisionFace(m_pHoverFace);
    else
        poly->RemoveCollisionFace(m_pHoverFace);
    Invalidate();
}

void CEditorPhysicsViewport::OnPrimaryButtonDown(std::uint32_t flags, int x, int y)
{
    // ClickSelect takes no arguments and reads the Shift key of the press from this field.
    m_nPressFlags = flags;
    // kDragPaintFaces is accepted as well, so pressing one button while the other is already
    // painting keeps the paint drag going.
    if ((m_nDragState == kDragNone || m_nDragState == kDragPaintFaces) && CanPaint())
    {
        m_nDragState = kDragPaintFaces;
        // A press on the selected face volume paints, so its Shift-click is taken here: every
        // face becomes a collision face.
        CTxPolyVolume* poly = AsPoly(m_Hover.collider);
        if ((flags & kKeyShift) != 0 && poly != nullptr)
        {
            poly->FillAllCollisionFaces();
            Invalidate();
        }
        else
            PaintHoverFace(true);
        m_LeftPress = ViewPoint{x, y};
    }
    else
        CEditorViewport::OnPrimaryButtonDown(flags, x, y);
    // Set on both paths, since OnMouseMove uses the button fields to choose between adding and
    // removing faces.
    m_bLeftDown = 1;
}

void CEditorPhysicsViewport::OnPrimaryButtonUp(std::uint32_t flags, int x, int y)
{
    // The paint press was not passed to the base class, so its release is not passed on either.
    if (m_nDragState == kDragPaintFaces)
        m_nDragState = kDragNone;
    else
        CEditorViewport::OnPrimaryButtonUp(flags, x, y);
    m_bLeftDown = 0;
}

void CEditorPhysicsViewport::OnSecondaryButtonDown(std::uint32_t flags, int x, int y)
{
    // The mirror of the primary button: the same conditions, but the hovered face is removed.
    // Shift has no effect here.
    if ((m_nDragState == kDragNone || m_nDragState == kDragPaintFaces) && CanPaint())
    {
        m_nDragState = kDragPaintFaces;
        PaintHoverFace(false);
        m_RightPress = ViewPoint{x, y};
    }
    else
        CEditorViewport::OnSecondaryButtonDown(flags, x, y);
    m_bRightDown = 1;
}

void CEditorPhysicsViewport::OnSecondaryButtonUp(std::uint32_t flags, int x, int y)
{
    if (m_nDragState != kDragPaintFaces)
        CEditorViewport::OnSecondaryButtonUp(flags, x, y);
    // The state is read again because the base class may have changed it while handling the
    // release. A ground pan is ended here, after the base class has seen the button go up.
    if (m_nDragState == kDragPanGround || m_nDragState == kDragPaintFaces)
        m_nDragState = kDragNone;
    m_bRightDown = 0;
}

void CEditorPhysicsViewport::OnMouseMove(std::uint32_t flags, int x, int y)
{
    // The base class handles the move first, and the code below then corrects or extends the drag
    // state it leaves.
    CEditorViewport::OnMouseMove(flags, x, y);
    if (m_pModel == nullptr)
        return;
    CTxVolume* selected = m_pModel->GetSelectedCollider();
    if ((selected == nullptr || m_pModel->IsImmobileFaceVolume(selected)) && m_nDragZone != kZoneNone)
    {
        // Face volumes are never moved.
        m_nDragState = kDragNone;
        m_nDragZone = kZoneNone;
        // This is the camera's EndHandleDrag, which ends the drag there. The viewport's own method
        // of that name would apply the drag to the selected collider.
        if (CCamera* camera = GetActiveCamera())
            camera->EndHandleDrag();
    }
    if (m_nDragState == kDragPaintFaces && CanPaint())
    {
        // With both buttons down the left one wins and faces are added.
        if (m_bLeftDown)
            PaintHoverFace(true);
        else if (m_bRightDown)
            PaintHoverFace(false);
    }
}

// ---- clicks ----

void CEditorPhysicsViewport::ClickSelect()
{
    if (m_pModel == nullptr || GetActiveCamera() == nullptr)
        return;
    // The dialog gets the focus before anything changes, also for clicks that belong to joint
    // creation.
    if (m_pHost != nullptr)
        m_pHost->FocusDialog();
    const int step = m_pModel->GetJointCreationStep();
    // During joint creation a click outside the handles goes to the model as the next step and
    // selects nothing. A press on a handle zone carries on to the normal selection below.
    if (m_nPressZone == kZoneNone && step != 0)
    {
        m_pModel->OnJointClick(m_Hover);
        if (m_pHost != nullptr)
            m_pHost->RefreshFromModel();
        Invalidate();
        return;
    }
    CTxVolume* collider = m_Hover.collider;
    // This reacts to a joint that was selected before this click. The click that first selects a
    // joint gets past this test and reaches SelectJoint below.
    if (m_Hover.joint != nullptr && m_Hover.joint == m_pModel->GetSelectedJoint())
    {
        // The joint's script hears the click at the hovered point.
        m_Hover.joint->OnCmdBtnDown(kViewPlatform, kPrimaryCommand, ClientToViewport(m_LeftPress.x, m_LeftPress.y),
                                    &m_Hover.point);
    }
    if (collider != nullptr)
    {
        CTxWorldObject* object = collider->GetWorldObject();
        // A collider without a world object gives an empty name, which is then compared and looked
        // up like any other.
        const std::string name = object != nullptr ? object->GetName() : std::string();
        if (name != m_pModel->GetSelectedObjectName())
        {
            // The object name is changed before the old collider is dropped, so the selection made
            // below already belongs to the new object.
            m_pModel->SetSelectedObjectName(name);
            SelectCollider(nullptr);
        }
        // Interactive and immobile bodies can have their colliders selected. For other body types,
        // or without a record, the click changes the selected object at most.
        const PhysicsRecord* record = m_pModel->FindSubdivision(name);
        if (record != nullptr && record->bodyType == kBodyInteractive)
            SelectCollider(collider);
        else if (record != nullptr && record->bodyType == kBodyImmobile)
        {
            // The first click on an immobile face volume selects it. A further click adds the
            // hovered face to its collision faces, or all faces if Shift was held at the press. An
            // immobile collider of another kind is simply selected again.
            if (collider != m_pModel->GetSelectedCollider() || !m_pModel->IsImmobileFaceVolume(collider))
                SelectCollider(collider);
            else if (m_pHoverFace != nullptr)
            {
                CTxPolyVolume* poly = AsPoly(collider);
                if (poly != nullptr && (m_nPressFlags & kKeyShift) != 0)
                    poly->FillAllCollisionFaces();
                else if (poly != nullptr)
                    poly->AddCollisionFace(m_pHoverFace);
            }
        }
    }
    else if (m_Hover.joint != nullptr)
        SelectJoint(m_Hover.joint);
    else
    {
        m_pModel->SelectJoint(nullptr);
        SelectCollider(nullptr);
    }
    // Runs after the selection is settled and before the host refreshes, so the dialog shows the
    // body type of the new selection.
    m_pModel->UpdateBodyTypeRadio();
    if (m_pHost != nullptr)
        m_pHost->RefreshFromModel();
    Invalidate();
}

// ---- handle drags ----

void CEditorPhysicsViewport::UpdateHandleDrag()
{
    // The collider itself is not changed during the drag. RenderColliders multiplies this matrix
    // in when it draws the selected collider, which shows the move before it is applied.
    if (CCamera* camera = GetActiveCamera())
    {
        const Matrix16 drag = GetDragMatrix();
        camera->SetDragMatrix(drag.data());
    }
    Invalidate();
}

void CEditorPhysicsViewport::EndHandleDrag()
{
    CCamera* camera = GetActiveCamera();
    CTxVolume* collider = m_pModel != nullptr ? m_pModel->GetSelectedCollider() : nullptr;
    if (camera == nullptr || collider == nullptr)
        return;
    CTxWorldObject* object = collider->GetWorldObject();
    float world[16];
    float inverse[16];
    // Without an object the identity stands in, and the world-space drag then applies unchanged.
    if (object != nullptr)
        MatCopy(world, object->GetMatrix());
    else
        MatIdentity(world);
    MatInvert(world, inverse);
    // The drag is made in world space; the collider's matrix lives in its object's space.
    float worldDrag[16];
    float local[16];
    // The product goes from object space to world space, applies the drag and returns to object
    // space. For an object turned so that its x axis points along world y, a drag of 2 along world
    // y becomes a move of 2 along the object's own x. Swapping world and inverse would move a
    // collider of a rotated object the wrong way.
    MatMultiply(world, camera->GetDragMatrix(), worldDrag);
    MatMultiply(worldDrag, inverse, local);
    collider->Transform(local, 1);
    // The drag now sits in the collider's own matrix. Left in the camera, it would be applied a
    // second time when RenderColliders draws.
    float identity[16];
    MatIdentity(identity);
    camera->SetDragMatrix(identity);
    // Selecting the same collider again recalculates its bounds and moves the pivots to its new
    // centre.
    SelectCollider(collider);
    if (m_pHost != nullptr)
        m_pHost->RefreshFromModel();
    Invalidate();
}

// ---- context menu ----

void CEditorPhysicsViewport::RunCommand(int command, CTxVolume* collider)
{
    // ShowContextMenu has already checked m_pModel, and this method depends on that. A command
    // other than these three returns at once, so dismissing the menu keeps the hover and the
    // selection.
    switch (command)
    {
    case kCmdCloneCollider: m_pModel->CloneCollider(collider); break;
    case kCmdDeleteCollider:
        m_pModel->DeleteCollider(collider);
        // The model is asked what is still selected after the deletion, so the pivots follow the
        // remaining selection or disappear.
        SelectCollider(m_pModel->GetSelectedCollider());
        break;
    case kCmdDeleteJoint:
        // The joint comes from the selection and not from an argument, which is why
        // ShowContextMenu selects the hovered joint before it opens the menu.
        m_pModel->DeleteJoint(m_pModel->GetSelectedJoint());
        SelectJoint(nullptr);
        break;
    default: return;
    }
    // The hover may name a deleted collider or joint: pick again where the cursor is.
    m_Hover = PhysicsPick{};
    // UpdateHover returns early without a camera or a pick ray, so the old pointers are cleared
    // first and cannot outlive what they pointed to.
    m_pHoverObject = nullptr;
    m_pHoverFace = nullptr;
    UpdateHover();
    if (m_pHost != nullptr)
        m_pHost->RefreshFromModel();
}

void CEditorPhysicsViewport::ShowContextMenu()
{
    if (m_pModel == nullptr)
        return;
    // While a joint is being created, asking for the menu cancels the creation and opens no menu.
    if (m_pModel->GetJointCreationStep() != 0)
    {
        m_pModel->SetJointCreationStep(0);
        Invalidate();
        return;
    }
    CTxVolume* collider = m_Hover.collider;
    // Face volumes have no menu, because the secondary button removes faces on them. An unselected
    // one is selected; a selected one is deselected when no face is under the cursor, and
    // otherwise stays as it is.
    if (collider != nullptr && m_pModel->IsImmobileFaceVolume(collider))
    {
        if (collider != m_pModel->GetSelectedCollider())
            SelectCollider(collider);
        else if (m_pHoverFace == nullptr)
            SelectCollider(nullptr);
    }
    else if (collider != nullptr)
    {
        const std::string name = collider->GetName();
        const std::vector<PhysicsMenuItem> menu = {{kCmdCloneCollider, "Clone '" + name + "'"},
                                                   {kCmdSeparator, ""},
                                                   {kCmdDeleteCollider, "Delete '" + name + "'"}};
        // The collider is held in a local variable, so the command acts on the one named in the
        // menu even if the hover changes while the menu is open.
        const int command = m_pHost != nullptr ? m_pHost->TrackContextMenu(menu, m_Current.x, m_Current.y) : 0;
        RunCommand(command, collider);
    }
    else if (m_Hover.joint != nullptr)
    {
        if (m_Hover.joint != m_pModel->GetSelectedJoint())
            SelectJoint(m_Hover.joint);
        const std::vector<PhysicsMenuItem> menu = {{kCmdDeleteJoint, "Delete Joint"}};
        const int command = m_pHost != nullptr ? m_pHost->TrackContextMenu(menu, m_Current.x, m_Current.y) : 0;
        RunCommand(command, nullptr);
    }
    Invalidate();
}

// ---- drawing ----

void CEditorPhysicsViewport::RenderWireOverlay(CZelVContext* context, CTxWorldObject* object)
{
    // Each object's mesh is the subdivision named after it in its own model.
    CZelVModel* model = object != nullptr ? object->GetModel() : nullptr;
    // An object without a model has nothing to draw and is skipped.
    if (model != nullptr)
        context->CallMeshSubdivision(model, object->GetName());
}

void CEditorPhysicsViewport::RenderColliders(CZelVContext* context, CCamera* camera)
{
    for (int i = 0; i < m_pModel->GetSubdivisionCount(); ++i)
    {
        const PhysicsRecord* record = m_pModel->GetSubdivision(i);
        // The position in the list matters: ColliderColor gives volume 0 of an immobile body a
        // different colour from the rest.
        for (std::size_t v = 0; v < record->volumes.size(); ++v)
        {
            CTxVolume* volume = record->volumes[v];
            PhysicsColor colour{};
            // Volumes that cannot be picked are not drawn either, so the user does not see
            // colliders that ignore the mouse.
            if (!ColliderColor(*m_pModel, *record, v, colour) || !m_pModel->IsPickable(volume))
                continue;
            SetColor(context, colour);
            if (volume == m_pModel->GetSelectedCollider())
            {
                // The push and pop confine the unfinished drag to the selected collider. Outside a
                // drag the matrix is the identity that EndHandleDrag left.
                context->PushMatrix();
                context->MatMul(camera->GetDragMatrix());
                volume->Render();
                context->PopMatrix();
            }
            else
                volume->Render();
        }
    }
}

void CEditorPhysicsViewport::RenderJoints(CZelVContext* context)
{
    SetColor(context, PhysicsColor{1, 1, 1, 1});
    // Two joints may share an object, and this list keeps its wire mesh from being drawn twice.
    std::vector<CTxWorldObject*> drawn;
    for (int i = 0; i < m_pModel->GetNewJointCount(); ++i)
    {
        CTxPJoint* joint = m_pModel->GetNewJoint(i);
        joint->Render();
        for (CTxWorldObject* object : {joint->GetParentObject(), joint->GetChildObject()})
        {
            // Objects with a subdivision are left to the loop in RenderScene, which decides by
            // body type whether they get a wire mesh.
            if (object == nullptr || m_pModel->FindSubdivision(object->GetName()) != nullptr)
                continue;
            if (std::find(drawn.begin(), drawn.end(), object) != drawn.end())
                continue;
            drawn.push_back(object);
            RenderWireOverlay(context, object);
        }
    }
    const int step = m_pModel->GetJointCreationStep();
    // At the steps that choose an object, a line previews the link from the pending pivot to the
    // centre of the hovered collider.
    if ((step == 2 || step == 4) && m_Hover.collider != nullptr)
    {
        PolyVert line[2] = {};
        line[0].pos = m_pModel->GetPendingPivot();
        line[1].pos = m_Hover.collider->GetCenter();
        for (PolyVert& vertex : line)
            vertex.color = Color4{1, 1, 1, 1};
        context->DrawPolygon(ZEL_MESH_LINE_STRIP, 2, line, 0, nullptr);
    }
}

void CEditorPhysicsViewport::RenderPrompt(CZelVContext* context)
{
    if (m_pModel == nullptr || context == nullptr)
        return;
    const std::string& prompt = m_pModel->GetPromptText();
    if (prompt.empty())
        return;
    const ViewRect& rect = GetClientRect();
    const long width = rect.right - rect.left;
    const long height = rect.bottom - rect.top;
    // An empty pane is left out, which also keeps the division by height below valid.
    if (width <= 0 || height <= 0)
        return;
    if (CZelVFont* font = m_pHost != nullptr ? m_pHost->GetLabelFont() : nullptr)
        context->SetFont(font);
    context->SetViewport(0, 0, width, height);
    // The state and both matrices are saved here and restored in reverse order at the end, so a
    // new early return must not be placed in between.
    context->PushState();
    context->EnableLighting(0);
    // Without the depth test the band and its text cover whatever the scene has drawn.
    context->DepthFunc(ZEL_DEPTH_OFF);
    context->SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
    context->PushMatrix();
    context->IdentityTransform();
    context->SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    context->PushMatrix();
    context->IdentityTransform();
    // A blended band across the top, blue at the left to grey at the right; a white line under it.
    const float lower = 1.0f - kPromptBandPixels / static_cast<float>(height);
    const auto vertex = [](float x, float y, const Color4& colour) {
        PolyVert v{};
        v.pos = VTriple{x, y, 0};
        v.color = colour;
        return v;
    };
    // The strip takes the corners as top left, lower left, top right, lower right. This zigzag
    // fills the rectangle with two triangles, and the colours blend across its width.
    const PolyVert band[4] = {vertex(-1, 1, kPromptLeftColour), vertex(-1, lower, kPromptLeftColour),
                              vertex(1, 1, kPromptRightColour), vertex(1, lower, kPromptRightColour)};
    const PolyVert line[4] = {vertex(-1, lower, kPromptLineColour), vertex(-1, lower - kPromptGap, kPromptLineColour),
                              vertex(1, lower, kPromptLineColour), vertex(1, lower - kPromptGap, kPromptLineColour)};
    context->SrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    context->DstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    context->DrawPolygon(ZEL_MESH_TRIANGLE_STRIP, 4, band, 0, nullptr);
    // Blending is switched off between the two strips, so the line is drawn solid in spite of its
    // alpha of 0.5.
    context->SrcBlendFunc(ZEL_BLEND_OFF);
    context->DstBlendFunc(ZEL_BLEND_OFF);
    context->DrawPolygon(ZEL_MESH_TRIANGLE_STRIP, 4, line, 0, nullptr);
    SetColor(context, PhysicsColor{1, 1, 1, 1});
    // The text is placed 0.005 above the band's lower edge and 0.01 in from the left edge of the
    // view.
    context->Print(kPromptLeft, lower + kPromptGap, 0.0f, prompt.c_str(), kPromptPrintFlags);
    context->PopMatrix();
    context->SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
    context->PopMatrix();
    context->SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    context->PopState();
}

void CEditorPhysicsViewport::RenderScene(CZelVContext* context, CCamera* camera)
{
    if (m_pModel == nullptr || context == nullptr || camera == nullptr)
        return;
    if (CZelVFont* font = m_pHost != nullptr ? m_pHost->GetLabelFont() : nullptr)
        context->SetFont(font);
    // The window was cleared to (0, 0, 0, 0) once for all panes (a pane's colour clear would wipe
    // its neighbours); each pane clears its depth.
    context->Clear(kClearDepth);
    context->EnableLighting(1);
    const ViewRect& rect = GetClientRect();
    const float height = static_cast<float>(rect.bottom - rect.top);
    // A pane of 800 x 600 gives 1.33. A height of 0 gives 1 and avoids dividing by zero.
    const float aspect = height > 0.0f ? static_cast<float>(rect.right - rect.left) / height : 1.0f;
    context->Perspective(kFieldOfView, aspect, kNearPlane, kFarPlane);
    // The host's light is added again on each frame, so the lights of the former frame have to go
    // first or they would pile up.
    context->ResetAllLights();
    if (CZelVLight* light = m_pHost != nullptr ? m_pHost->GetLight() : nullptr)
        context->AddLight(light);
    camera->Look();
    // The ground grid lies under everything drawn after it.
    context->PushState();
    context->DepthFunc(ZEL_DEPTH_OFF);
    m_Ground.Render(*camera);
    context->PopState();

    // The wire mode covers the object meshes up to the unlock. It must end before the colliders
    // and joints are drawn, which would otherwise be forced into wires too.
    context->LockRenderMesh(ZEL_MESH_WIRE_TRIANGLES);
    context->SetMaterial(nullptr);
    context->SetMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, kOverlayShade, kOverlayShade, kOverlayShade, 1);
    context->SetMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 1, 1, 1, 1);
    const int step = m_pModel->GetJointCreationStep();
    CTxVolume* pending = m_pModel->GetPendingCollider();
    for (int i = 0; i < m_pModel->GetSubdivisionCount(); ++i)
    {
        const PhysicsRecord* record = m_pModel->GetSubdivision(i);
        // Immobile objects normally get no wire mesh. The one that owns the pending collider is an
        // exception at steps 2 and 4, so the user can see which object the new joint starts from.
        const bool pendingObject =
            (step == 2 || step == 4) && pending != nullptr && pending->GetWorldObject() == record->object;
        if (record->bodyType != kBodyImmobile || pendingObject)
            RenderWireOverlay(context, record->object);
    }
    context->UnlockRenderMesh();

    RenderColliders(context, camera);
    RenderJoints(context);
}

} // namespace editor
