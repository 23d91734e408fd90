/*
 * Turns a viewport's pointer events into edits of the level and into feedback such as the cursor,
 * the status bar and the context menu. PickAt stores what lies under the pointer in m_Input, and
 * the selecting clicks, the status bar and the menu read it from there, so the pick for an event's
 * point has to come first. Rectangle and handle drags run as begin, update and end, with
 * m_RectStart and m_Drag carrying their state from one call to the next. The level itself is
 * changed by free functions working on the host's EditContext, which is fetched when needed and
 * never kept here.
 */
#include "CMainViewportEditing.h"

#include <wx/menu.h>

#include "CCamera.h"
#include "CEditorDoc.h"
#include "CEditorView.h"
#include "CPlaySimulator.h"
#include "EditorShared.h"
#include "IEditorUi.h"
#include "EditorUtil.h"
#include "TxBasicDominoSet.h"
#include "TxDomino.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "ViewRules.h"
#include "ViewportCommands.h"

namespace editor
{
namespace
{
// Building a std::string from a null pointer is undefined, so a missing name becomes the empty
// string.
std::string NameOf(const char* name)
{
    return name != nullptr ? name : "";
}

// The items as a wx menu; commands[id - 1] is the command of menu id.
void AddItems(wxMenu& menu, const std::vector<ContextMenuItem>& items, std::vector<int>& commands)
{
    // The same vector goes down into the submenus, so ids run on across the whole menu. An item, a
    // popup with two items and a last item get the ids 1, 2, 3 and 4; the popup entry and
    // separators use up none.
    for (const ContextMenuItem& item : items)
    {
        if (item.popup)
        {
            auto* sub = new wxMenu();
            // The parent menu owns the submenu once it is appended, so nothing here deletes it.
            AddItems(*sub, item.items, commands);
            menu.AppendSubMenu(sub, wxString::FromUTF8(item.text));
        }
        else if (item.IsSeparator())
            menu.AppendSeparator();
        else
        {
            // The push comes before the Append because the new size is the item's id: the first
            // command is stored at index 0 and gets id 1.
            commands.push_back(item.command);
            menu.Append(static_cast<int>(commands.size()), wxString::FromUTF8(item.text));
        }
    }
}
} // namespace

std::string ObjectLabel(CTxWorldObject& object)
{
    // The downcast below is unchecked, so it is made only once IsDomino has answered yes. Any
    // other object passes 0 as its id.
    const bool domino = object.IsDomino() != 0;
    const long id = domino ? static_cast<long>(static_cast<CTxDomino&>(object).GetID()) : 0;
    return GetObjectLabel(domino, id, NameOf(object.GetName()));
}

CMainViewportEditing::CMainViewportEditing(CEditorView& view, IMainViewportEditHost& host) : m_View(view), m_Host(host)
{
}

VDouble CMainViewportEditing::PaneViewportPoint(CEditorViewport& viewport, ViewPoint point) const
{
    // Stays zero when the viewport has no active camera, so callers get 0, 0 and need no check of
    // their own.
    VDouble out{};
    if (CCamera* camera = viewport.GetActiveCamera())
        camera->ScreenToViewport(point.x, point.y, out);
    return out;
}

// ---- hover ----

void CMainViewportEditing::PickAt(CEditorViewport& viewport, int x, int y)
{
    // Remembered even when the pick misses, so that UpdateHover does not repeat a pick for the
    // same point.
    m_LastPick = ViewPoint{x, y};
    WorldPick found;
    // PickWorldPoint answers 0 for a hit.
    const bool hit = m_View.PickWorldPoint(x, y, found) == 0;
    // On a miss the defaults stay and are still applied below, so the hover state hears of misses
    // too.
    HoverPick pick;
    if (hit)
    {
        // A distance below zero is raised to zero: -0.25 becomes 0.
        pick.distance = found.distance < 0.0f ? 0.0f : found.distance;
        pick.point = found.point;
        if (found.hasPlane)
            pick.plane = Plane4{found.plane[0], found.plane[1], found.plane[2], found.plane[3]};
        pick.object = found.object;
    }
    // Handed over with every pick, since the window may have been resized since the last one.
    m_Input.SetWindowSize(m_View.GetClientSize().GetWidth(), m_View.GetClientSize().GetHeight());
    m_Input.ApplyHoverPick(pick);
    // Read back from the hover state, so this has to follow ApplyHoverPick.
    viewport.SetHoverObject(m_Input.GetHover().object);
    // A hit that carries no object counts as no hover hit for the viewport.
    viewport.SetHoverHit(hit && found.object != nullptr ? 1 : 0);
}

void CMainViewportEditing::UpdateHover(CEditorViewport& viewport)
{
    // The view picked this event's point already.
    const ViewPoint at = viewport.GetCurrentPoint();
    // m_LastPick starts at -1, -1, outside the client area, so the first point inside it is
    // picked.
    if (at.x != m_LastPick.x || at.y != m_LastPick.y)
        PickAt(viewport, at.x, at.y);
}

// Only gathers the facts; which of them wins when several hold is decided in ChooseCursor. Without
// a camera the zone cursor is 0.
void CMainViewportEditing::UpdateCursor(CEditorViewport& viewport, CCamera* camera)
{
    const ViewPoint at = viewport.GetCurrentPoint();
    CursorInputs inputs;
    inputs.overStrip = IsOverHelpStrip(at.x, at.y) || IsOverMessageStrip(at.x, at.y);
    inputs.zoneCursor = camera != nullptr ? viewport.GetCursor() : 0;
    inputs.pickUpMode = m_Host.IsPickUpMode();
    inputs.documentDragging = IsDocumentDragging();
    // The null test matters: with nothing hovered and nothing focused, the two null pointers would
    // compare equal.
    inputs.hoverIsPickableFocus = m_Input.GetHover().object != nullptr && m_Input.GetHover().object == GetFocusObject();
    inputs.pickMaterialMode = m_Host.IsPickMaterialMode();
    viewport.SetCursor(ChooseCursor(inputs));
}

void CMainViewportEditing::UpdateStatusBar(CEditorViewport& viewport)
{
    const ViewPoint at = viewport.GetCurrentPoint();
    const HoverState& hover = m_Input.GetHover();
    // A null point tells the view that nothing was hit, so a stale position is not passed on.
    m_View.UpdateStatusBar(at.x, at.y, hover.hit ? &hover.point : nullptr, hover.object);
}

std::string CMainViewportEditing::GetDragStatusText(const CEditorViewport& viewport) const
{
    // Any drag state other than the handle drag gives an empty text.
    if (viewport.GetDragState() != kDragHandle)
        return {};
    return DragStatusText(viewport.GetDragZone(), viewport.GetDragTranslation(), viewport.GetDragRotationAngle(),
                          viewport.GetDragScale());
}

// ---- clicks ----

ClickInput CMainViewportEditing::MakeClickInput()
{
    // The keys are those of the last SetKeys call, so it has to run before the event reaches a
    // click. One of the three conditions is enough to block: paused play without a tool still
    // blocks the click.
    ClickInput input;
    input.hover = m_Input.GetHover().object;
    input.point = m_Input.GetHover().point;
    input.keys = m_Keys;
    input.pickUpMode = m_Host.IsPickUpMode();
    input.blocked = m_Host.GetCurrentTool() != nullptr || m_Host.IsPlaying() || m_Host.IsPlayPaused();
    return input;
}

void CMainViewportEditing::Finish(EClickOutcome outcome)
{
    if (outcome != EClickOutcome::Ignored)
        m_View.RefreshPanes(nullptr);
}

// A pending material pick uses up the click, so the selection stays as it was. While the click is
// blocked or the document is dragging, the pick stays pending and the click takes the ordinary
// way.
void CMainViewportEditing::ClickSelect(CEditorViewport& viewport)
{
    const ClickInput input = MakeClickInput();
    if (!input.blocked && !IsDocumentDragging() && m_Host.IsPickMaterialMode())
    {
        // The material of the face's partition under the click; the pick ends with or without one.
        const ViewPoint at = viewport.GetCurrentPoint();
        m_Host.EndMaterialPick(m_View.PickMaterialAt(at.x, at.y));
        // Comes after EndMaterialPick because the cursor depends on the pick mode, which the
        // frame's host switches off in that call.
        UpdateCursor(viewport, viewport.GetActiveCamera());
        return;
    }
    // The qualifier is needed: the member of the same name would otherwise hide the free function.
    Finish(editor::ClickSelect(m_Host.GetEditContext(), input));
}

void CMainViewportEditing::ClickEmpty(CEditorViewport&)
{
    Finish(editor::ClickEmpty(m_Host.GetEditContext(), MakeClickInput()));
}

// ---- the selection rectangle ----

void CMainViewportEditing::BeginRectSelect(CEditorViewport& viewport)
{
    // The fixed corner is where the button went down, not where the pointer is now, so movement
    // before this call still counts.
    m_RectStart = PaneViewportPoint(viewport, viewport.GetPrimaryPress());
    m_View.SetSelectionRectangle(m_RectStart.x, m_RectStart.y, m_RectStart.x, m_RectStart.y);
}

void CMainViewportEditing::UpdateRectSelect(CEditorViewport& viewport)
{
    // The pointer can leave the pane during the drag, so the moving corner is clamped; the fixed
    // corner is used as it was stored.
    const VDouble at = PaneViewportPoint(viewport, viewport.GetCurrentPoint());
    m_View.SetSelectionRectangle(m_RectStart.x, m_RectStart.y, ClampViewportCoordinate(at.x),
                                 ClampViewportCoordinate(at.y));
    m_View.RefreshPanes(nullptr);
}

void CMainViewportEditing::EndRectSelect(CEditorViewport& viewport)
{
    // Reset before the camera test, so the rectangle is dropped even when there is no camera to
    // select with.
    m_View.ResetSelectionRectangle();
    CCamera* camera = viewport.GetActiveCamera();
    if (camera == nullptr)
        return;
    const VDouble at = PaneViewportPoint(viewport, viewport.GetCurrentPoint());
    // Built and clamped as in UpdateRectSelect, so the selection covers the rectangle that was
    // drawn.
    const ViewportRect rect{m_RectStart.x, m_RectStart.y, ClampViewportCoordinate(at.x), ClampViewportCoordinate(at.y)};
    // Turns the rectangle into planes by way of rays. The eye is asked for at each position, so
    // the code does not assume that all rays start from one point.
    const RectPlanes planes = RayRectPlanes(
        [camera](float x, float y) {
            const VDouble position{x, y};
            return ViewportRay{camera->GetEyeByViewportPos(position), camera->GetDirectionByViewportPos(position)};
        },
        rect);
    const std::uint32_t kinds = ComputePickMask(GetDisplayFlags(), GetVisibleObjectKinds(), m_Host.IsPlaying());
    Finish(editor::EndRectSelect(m_Host.GetEditContext(), rect, planes, kinds, MakeClickInput()));
    // Finish skips the redraw for an ignored outcome, but the rectangle has to vanish from the
    // panes in that case too.
    m_View.RefreshPanes(nullptr);
}

// ---- the handle drag ----

void CMainViewportEditing::BeginHandleDrag(CEditorViewport&)
{
    // Update and end both return at once unless the drag is active after this call.
    m_Drag.Begin(m_Host.GetEditContext());
}

void CMainViewportEditing::UpdateHandleDrag(CEditorViewport& viewport)
{
    if (!m_Drag.IsActive())
        return;
    // One copy of the matrix serves both the drag and the camera, so they work from the same
    // movement. Without a camera the drag still advances.
    const Matrix16 drag = viewport.GetDragMatrix();
    m_Drag.Update(drag.data(), viewport.GetDragZone());
    if (CCamera* camera = viewport.GetActiveCamera())
        camera->SetDragMatrix(drag.data());
    m_View.RefreshPanes(nullptr);
}

void CMainViewportEditing::EndHandleDrag(CEditorViewport& viewport)
{
    if (!m_Drag.IsActive())
        return;
    const Matrix16 drag = viewport.GetDragMatrix();
    m_Drag.End(m_Host.GetEditContext(), drag.data(), viewport.GetDragZone());
    // The handles follow the focus object to its new place.
    m_View.GetEditView().FocusCameras(GetFocusObject());
    m_View.RefreshPanes(nullptr);
}

// ---- the context menu ----

std::vector<ContextMenuItem> CMainViewportEditing::BuildMenu()
{
    // An empty list stands for "no menu", and ShowContextMenu then opens nothing.
    const EditContext context = m_Host.GetEditContext();
    if (context.doc == nullptr ||
        !ContextMenuAllowed(m_Host.GetCurrentTool() != nullptr, m_Host.IsPlaying(), m_Host.IsPlayPaused()))
        return {};
    const ContextMenuInputs inputs = ContextMenuInputsFor(context, m_Host.GetSelectedTemplateName());
    return BuildContextMenu(inputs);
}

void CMainViewportEditing::ShowContextMenu(CEditorViewport&)
{
    const std::vector<ContextMenuItem> items = BuildMenu();
    if (items.empty())
        return;
    // Saved before the menu opens, because the pointer moves on to reach an item while a paste
    // still needs the point that was clicked.
    m_ContextMenuPoint = m_Input.GetHover().point;
    wxMenu menu;
    std::vector<int> commands;
    AddItems(menu, items, commands);
    // Waits until the user has chosen or dismissed the menu; a dismissal gives a negative id,
    // which the range test drops. Id 3 runs commands[2].
    const int chosen = m_View.GetPopupMenuSelectionFromUser(menu);
    if (chosen >= 1 && chosen <= static_cast<int>(commands.size()))
        m_Host.RunCommand(static_cast<std::uint32_t>(commands[static_cast<std::size_t>(chosen - 1)]));
}

// ---- what the dispatch asks ----

bool CMainViewportEditing::IsOverHelpStrip(int, int y)
{
    // The strip covers y from 0 up to but not including kStripHeight, at any x. A showing message
    // strip takes the place of the help strip, so the two tests are never both true.
    return y >= 0 && y < kStripHeight && !m_View.GetMessageStrip().IsShowing() && m_Host.GetCurrentTool() != nullptr;
}

bool CMainViewportEditing::IsOverMessageStrip(int, int y)
{
    return y >= 0 && y < kStripHeight && m_View.GetMessageStrip().IsShowing();
}

void CMainViewportEditing::ShowInformation(const std::string& text)
{
    GetEditorUi().MessageBox(text, kEditorTitle, {EMsgButtons::Ok, EMsgIcon::Information});
}

void CMainViewportEditing::ClearMessageStrip()
{
    m_View.ClearViewMessage();
}

void CMainViewportEditing::OnPlayMouseMove(int x, int y)
{
    if (CPlaySimulator* play = m_Host.GetPlay())
        play->OnPlayMouseMove(x, y);
}

bool CMainViewportEditing::IsDocumentDragging()
{
    // This asks the document's own drag state, which is separate from the viewport's; without a
    // state there is no drag.
    const EditContext context = m_Host.GetEditContext();
    return context.state != nullptr && context.state->IsDragging();
}

void CMainViewportEditing::Invalidate()
{
    // False leaves the background unerased before the repaint.
    m_View.Refresh(false);
}

// The partition, the unnamed last argument, is not kept.
void CMainViewportEditing::SetContext(const VTriple& point, const Plane4& plane, CTxWorldObject* object, void*)
{
    m_ContextPoint = point;
    m_ContextPlane = plane;
    m_pContextObject = object;
}

} // namespace editor
