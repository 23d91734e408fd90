// The ruler, the machine placement and the face hiding as tool buttons.
#include "ViewportToolButtons.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "TxBasicDominoSet.h"
#include "TxDomino.h"
#include "TxEditorModule.h"
#include "TxMachine.h"
#include "TxVideoModule.h"
#include "TxWorldObject.h"
#include "TxWorldObjectIterator.h"
#include "ViewportHideFaces.h"
#include "zelVFace.h"
#include "zelVFindPoly.h"

namespace editor
{
namespace
{
// Implements three viewport tools on top of CTxButton: measuring from an anchor to the cursor,
// placing and turning a machine template, and hiding single faces of the selected objects. The
// editor drives each one through the same events: selection from the toolbar resets its state,
// cursor moves and buttons update it, and Render draws from that state. The placement tool keeps a
// point, an optional snapped point and a turn, which GetPlacement joins for both the ghost and the
// final machine. The face tool works only on the objects gathered when it was selected. Editor and
// video pointers may be null, so they are tested before use.
constexpr int kSelectionAccepted = 1;
constexpr int kHiddenCursor = 0;
// The kinds a template is drawn with: dominoes, world objects, levels and machines, lights,
// checkpoints.
constexpr int kTemplateDrawKinds = 0x133;
constexpr int kPrintAtPoint = 1;
// Every render state held while a ghost draws.
constexpr int kLockAllStates = -1;
// The kinds whose selection the face hiding takes, and the kind its pick looks at (world objects).
constexpr std::uint32_t kHideFacesKinds = 0x7F923AFu;
constexpr std::uint32_t kFacePickKinds = 2u;

// Clears the remaining vertex fields and sets a fixed upward normal, which has no effect on the
// ruler's lines because they are drawn with lighting off.
TXVtx3 LineVertex(const VTriple& at, float r, float g, float b)
{
    TXVtx3 v{};
    v.pos = at;
    v.normal = VTriple{0, 1, 0};
    v.color = Color4{r, g, b, 1};
    return v;
}

// Gives an empty string for a missing object or a null name, since building a std::string from a
// null pointer is undefined.
std::string NameOf(CTxWorldObject* object)
{
    return object != nullptr && object->GetName() != nullptr ? object->GetName() : "";
}

// How far from its centre the template asks past a domino for a partner: its farthest corner
// along its forward direction (either way) and a little more. A ray from the centre itself
// would meet the domino's own faces, so every template domino would be its own partner and
// nothing would ever snap.
float FaceReach(CTxDomino& domino)
{
    constexpr float kPastFace = 0.01f;
    const VTriple* corners = domino.GetVertices();
    // Without corners only the small margin remains, so the search then starts almost at the
    // centre.
    if (corners == nullptr)
        return kPastFace;
    const VTriple c = domino.GetCenter();
    const VTriple f = domino.GetForwardDirection();
    float reach = 0.0f;
    for (ZELDWORD k = 0; k < CTxDomino::GetVertexCount(); ++k)
    {
        const VTriple& v = corners[k];
        // Projects the corner's offset onto the forward direction; the absolute value covers both
        // faces. Corners 0.1 in front of and behind the centre give 0.1, and 0.11 is returned with
        // the margin.
        reach = std::max(reach, std::fabs((v.x - c.x) * f.x + (v.y - c.y) * f.y + (v.z - c.z) * f.z));
    }
    return reach + kPastFace;
}
} // namespace

// ---- the ruler ----

CRulerTool::CRulerTool()
{
    m_eDefaultCursor = kOwnToolCursor;
}

ETXEditorToolbarResult CRulerTool::Editor_OnSelectedFromToolbar()
{
    m_State.Reset();
    return kSelectionAccepted;
}

void CRulerTool::OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnBtnDown(button, position, worldPoint);
    if (button != TXCMD_LEFT)
        return;
    // The state decides whether the press counts, from the cursor being in the view and the world
    // point. The views are redrawn only when it reports a change.
    const bool inView = m_pEditor != nullptr && m_pEditor->IsCursorInView() != 0;
    if (m_State.OnPrimaryPress(inView, worldPoint) && m_pEditor != nullptr)
        m_pEditor->RefreshViews();
}

// Nothing is stored as an end point: the text is built from the current world position at each
// call, so it follows the cursor. Without an anchor it is empty.
std::string CRulerTool::GetMeasureText() const
{
    if (!m_State.HasAnchor())
        return {};
    return RulerText(NameOf(m_pWorldObject), m_State.GetAnchor(), m_WorldPosition);
}

void CRulerTool::Render()
{
    if (!m_State.HasAnchor() || m_pVideo == nullptr)
        return;
    const VTriple& a = m_State.GetAnchor();
    const VTriple& c = m_WorldPosition;
    // The corner lies under or over the cursor at the anchor's height, which splits the distance
    // into a level and an upright leg. Anchor (0,0,0) and cursor (3,4,0) give corner (3,0,0), legs
    // of 3 and 4 and a direct line of 5.
    const VTriple corner{c.x, a.y, c.z};
    // Each pair of vertices is one line: the direct line in bright yellow, then the two legs in a
    // darker tone.
    const TXVtx3 lines[6] = {LineVertex(a, 1, 1, 0),
                             LineVertex(c, 1, 1, 0),
                             LineVertex(a, 0.5f, 0.5f, 0),
                             LineVertex(corner, 0.5f, 0.5f, 0),
                             LineVertex(corner, 0.5f, 0.5f, 0),
                             LineVertex(c, 0.5f, 0.5f, 0)};
    // The pushed state keeps the lighting switch and the yellow text material from leaking into
    // whatever is drawn next.
    m_pVideo->gfxPushState();
    m_pVideo->gfxEnableLighting(0);
    m_pVideo->gfxDrawPolygon(TXPOLY_LINES, 6, lines);
    m_pVideo->gfxMaterialColor(TXMATCLR_AMBIENT, 1, 1, 0, 1);
    m_pVideo->gfxMaterialColor(TXMATCLR_DIFFUSE, 1, 1, 0, 1);
    m_pVideo->gfxPrint(c.x, c.y, c.z, GetMeasureText().c_str(), kPrintAtPoint);
    m_pVideo->gfxPopState();
}

// ---- the machine placement ----

CAddMachineTool::CAddMachineTool(std::function<void()> deselectTemplate)
    : m_DeselectTemplate(std::move(deselectTemplate))
{
    m_eDefaultCursor = kOwnToolCursor;
    SetToolTip("Add a machine to the domino set");
}

ETXEditorToolbarResult CAddMachineTool::Editor_OnSelectedFromToolbar()
{
    // Drops the snapped point of an earlier use, which GetPlacement would otherwise prefer over
    // the new cursor position.
    m_Placement.OnSelected();
    m_Snap.reset();
    return kSelectionAccepted;
}

void CAddMachineTool::Editor_SetWorldPosition(const VTriple& position)
{
    CTxButton::Editor_SetWorldPosition(position);
    // While turning, the point stays frozen so that the machine turns in place instead of
    // following the cursor. The base class still gets the position.
    if (m_Placement.IsTurning())
        return;
    m_Point = position;
    if (m_pEditor != nullptr)
        m_pEditor->RefreshViews();
}

void CAddMachineTool::OnChar(std::uint32_t character)
{
    if (m_Placement.OnChar(static_cast<int>(character)) && m_pEditor != nullptr)
        m_pEditor->RefreshViews();
}

void CAddMachineTool::OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnBtnDown(button, position, worldPoint);
    // Only a right press inside the view starts a turn. The press position is kept because OnBtnUp
    // puts the cursor back there after the drag.
    if (button != TXCMD_RIGHT || m_pEditor == nullptr || m_pEditor->IsCursorInView() == 0)
        return;
    m_TurnPress = position;
    m_Placement.BeginTurn(position);
    m_pEditor->SetCursor(kHiddenCursor);
}

ETxCmdResult CAddMachineTool::OnCursorOn(const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnCursorOn(position, worldPoint);
    // The snap is searched only while not turning. During a turn the last result stays in force,
    // so the machine keeps its place.
    if (!m_Placement.IsTurning())
    {
        SearchSmartSnap();
        return 1;
    }
    CTxEditorModule* editor = m_pEditor;
    // The callback lets the editor's angle snapping adjust the raw angle; without an editor the
    // angle passes through unchanged.
    m_Placement.UpdateTurn(position, [editor](float angle) {
        if (editor != nullptr)
            editor->SnapAngle(&angle);
        return angle;
    });
    if (m_pEditor != nullptr)
        m_pEditor->RefreshViews();
    return 1;
}

void CAddMachineTool::OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnBtnUp(button, position, worldPoint);
    if (button == TXCMD_LEFT)
        Place();
    else if (button == TXCMD_RIGHT && m_Placement.IsTurning())
    {
        // A false result from EndTurn means that the release cancels the placement. Returning
        // early leaves the cursor where it is, and Cancel restores its shape.
        if (!m_Placement.EndTurn(position))
        {
            Cancel();
            return;
        }
        if (m_pEditor != nullptr)
        {
            m_pEditor->SetCursorViewportPos(m_TurnPress);
            m_pEditor->SetCursor(kOwnToolCursor);
        }
    }
}

void CAddMachineTool::SearchSmartSnap()
{
    // Cleared before the checks, so switching snapping off or losing the template also removes an
    // old snapped point.
    m_Snap.reset();
    if (m_pEditor == nullptr || m_pEditor->IsSmartSnappingEnabled() == 0)
        return;
    CTxBasicDominoSet* level = m_pEditor->GetActiveDominoSet();
    CTxMachineTemplate* machine = m_pEditor->GetSelectedMachineTemplate();
    if (level == nullptr || machine == nullptr)
        return;
    std::vector<SnapDomino> dominoes;
    // Elements that are not dominoes are skipped. Each kept one carries its own reach, since its
    // thickness decides where the search ray must start.
    for (ZELDWORD i = 0; i < machine->GetSmartSnappableArraySize(); ++i)
        if (auto* domino = dynamic_cast<CTxDomino*>(machine->GetSmartSnappableArrayElement(i)))
            dominoes.push_back(SnapDomino{domino->GetCenter(), domino->GetForwardDirection(), FaceReach(*domino)});
    // Makes one search function per set, so the same code can ask the template about its own
    // dominoes and the level about its partners. The inner function captures the set pointer by
    // value and can outlive the outer call. When nothing is found it leaves the point untouched.
    const auto query = [](CTxBasicDominoSet* set) {
        return [set](const VTriple& origin, const VTriple& direction, VTriple& point) {
            SMARTSNAP_RESULT found{};
            if (set->SmartSnap(nullptr, origin, direction, 0, 1, &found) == 0)
                return false;
            point = VTriple{found.x, found.y, found.z};
            return true;
        };
    };
    m_Snap = FindSmartSnapOffset(dominoes, m_Point, query(machine), query(level));
}

// Render and Place both take their matrix from here, so the machine lands exactly where the ghost
// was drawn. A snapped point replaces the cursor point as a whole; it is not added to it.
ToolMatrix CAddMachineTool::GetPlacement() const
{
    const VTriple& at = m_Snap ? *m_Snap : m_Point;
    CTxMachineTemplate* machine = m_pEditor != nullptr ? m_pEditor->GetSelectedMachineTemplate() : nullptr;
    if (machine == nullptr)
        return m_Placement.PlacementMatrix(at, nullptr);
    VTriple minimum{}, maximum{};
    // Only the minimum corner goes into the matrix; the maximum is there because GetBounds fills
    // both.
    machine->GetBounds(minimum, maximum);
    return m_Placement.PlacementMatrix(at, &minimum);
}

void CAddMachineTool::Place()
{
    if (m_pEditor == nullptr)
        return;
    if (CTxMachineTemplate* machine = m_pEditor->GetSelectedMachineTemplate())
    {
        // Computed before the template is deselected below, because GetPlacement reads the
        // selected template's bounds.
        const ToolMatrix matrix = GetPlacement();
        T_ZELArray<CTxWorldObject*> added;
        m_pEditor->AddMachine(machine, matrix.data(), &added);
        // What the placement made can be picked up at once.
        for (ZELDWORD i = 0; i < added.GetSize(); ++i)
            if (added[i] != nullptr)
                added[i]->SetEditorCanPickUp(1);
        m_pEditor->SetCurrentTool(nullptr);
        m_pEditor->SetModified();
        m_pEditor->RefreshViews();
    }
    // Runs even when no template was selected, but not without an editor. The callback may be
    // empty, hence the test.
    if (m_DeselectTemplate)
        m_DeselectTemplate();
}

void CAddMachineTool::Cancel()
{
    // The button's own release already dropped the tool (a secondary click in place does).
    if (m_DeselectTemplate)
        m_DeselectTemplate();
    if (m_pEditor != nullptr)
        m_pEditor->SetCursor(kOwnToolCursor);
}

void CAddMachineTool::Editor_OnUpdateStatusBar(char* buffer, std::int32_t size, int* handled)
{
    if (buffer != nullptr && size > 0)
    {
        const std::string text = m_Placement.StatusText();
        // Leaves room for the terminator: a buffer of 8 takes at most 7 characters. The size test
        // above keeps size - 1 from going negative and turning into a huge unsigned count.
        const std::size_t count = std::min(text.size(), static_cast<std::size_t>(size - 1));
        std::memcpy(buffer, text.data(), count);
        buffer[count] = '\0';
    }
    // Reported as handled even when there was no buffer to write to.
    if (handled != nullptr)
        *handled = 1;
}

void CAddMachineTool::Render()
{
    CTxMachineTemplate* machine = m_pEditor != nullptr ? m_pEditor->GetSelectedMachineTemplate() : nullptr;
    // Outside the view the ghost is hidden, except during a turn, when the drag may leave the
    // view. A non-null machine implies a non-null editor, so the last test can use it directly.
    if (machine == nullptr || m_pVideo == nullptr || (!m_Placement.IsTurning() && m_pEditor->IsCursorInView() == 0))
        return;
    ToolMatrix matrix = GetPlacement();
    m_pVideo->gfxPushMatrix();
    m_pVideo->gfxMatMul(matrix.data());
    if (m_Snap)
    {
        // The snapped place shows as a half-transparent yellow ghost.
        m_pVideo->gfxPushState();
        m_pVideo->gfxMaterialColor(TXMATCLR_AMBIENT, 1, 1, 0, 0.5f);
        m_pVideo->gfxMaterialColor(TXMATCLR_DIFFUSE, 1, 1, 0, 0.5f);
        m_pVideo->gfxMaterial(nullptr);
        m_pVideo->gfxSrcBlendFunc(TXBLEND_SRC_ALPHA);
        m_pVideo->gfxDstBlendFunc(TXBLEND_INV_SRC_ALPHA);
        // Locked after the ghost's material and blending are set, so that the template's own
        // drawing cannot replace them.
        m_pVideo->gfxLockRenderState(kLockAllStates);
    }
    machine->Render(kTemplateDrawKinds);
    machine->RenderDominoes();
    if (m_Snap)
    {
        // Undone in reverse order: the lock was taken last and is released first, then the state
        // and finally the matrix are popped.
        m_pVideo->gfxUnlockRenderState();
        m_pVideo->gfxPopState();
    }
    m_pVideo->gfxPopMatrix();
}

} // namespace editor

namespace editor
{

// ---- the face hiding ----

CHideFacesTool::CHideFacesTool()
{
    m_eDefaultCursor = kOwnToolCursor;
}

ETXEditorToolbarResult CHideFacesTool::Editor_OnSelectedFromToolbar()
{
    // Cleared before the set is tested, so that without a set no objects of an earlier selection
    // remain pickable.
    m_bHovering = false;
    m_Objects.clear();
    CTxBasicDominoSet* set = m_pEditor != nullptr ? m_pEditor->GetActiveDominoSet() : nullptr;
    if (set == nullptr)
        return kSelectionAccepted;
    std::vector<CTxWorldObject*> selected;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = m_pEditor->GetFirstSelectedObject(iterator, kHideFacesKinds); object != nullptr;
         object = m_pEditor->GetNextSelectedObject(iterator))
        selected.push_back(object);
    // The preparation runs before any face can be picked, because PickFace accepts only objects
    // listed in m_Objects, which is filled afterwards.
    PrepareFaceHiding(*set, selected);
    m_Objects.assign(selected.begin(), selected.end());
    // The undo history goes as soon as the tool is selected on a set, even if no face is hidden
    // afterwards.
    m_pEditor->ClearUndoRedo();
    m_pEditor->SetModified();
    return kSelectionAccepted;
}

void CHideFacesTool::Editor_OnUnselectedFromToolbar()
{
    CTxButton::Editor_OnUnselectedFromToolbar();
    m_bHovering = false;
    // Object pointers are held only while the tool is in use, so none can go stale between two
    // uses.
    m_Objects.clear();
}

// Returns the face under the viewport position, or null. The object is set only together with a
// face, so callers may use it whenever the result is not null.
CZelVFace* CHideFacesTool::PickFace(const VDouble& position, CTxWorldObject*& object)
{
    object = nullptr;
    if (m_pEditor == nullptr || m_Objects.empty())
        return nullptr;
    CTxWorldObject* front = m_pEditor->FindClosestObject(static_cast<float>(position.x), static_cast<float>(position.y),
                                                         nullptr, kFacePickKinds);
    // Only the frontmost object counts: one that is not listed blocks the listed ones behind it.
    if (front == nullptr || std::find(m_Objects.begin(), m_Objects.end(), front) == m_Objects.end())
        return nullptr;
    VTriple start = m_pEditor->GetEyeByViewportPos(position);
    const VTriple direction = m_pEditor->GetDirectionByViewportPos(position);
    // The polygon search takes two points, so the second is the eye moved by the direction: eye
    // (0,2,0) and direction (0,-1,0) give (0,1,0).
    VTriple end{start.x + direction.x, start.y + direction.y, start.z + direction.z};
    ZelFindPolyResult hit;
    if (front->FindClosestPolygon(start, end, hit) == 0 || hit.face == nullptr)
        return nullptr;
    object = front;
    return hit.face;
}

ETxCmdResult CHideFacesTool::OnCursorOn(const VDouble& position, VTriple* worldPoint)
{
    // Stored for OnBtnDown and Render, which pick again at this position. Only the hover flag is
    // kept, not the face, so no face pointer outlives the call.
    m_Cursor = position;
    CTxWorldObject* object = nullptr;
    m_bHovering = PickFace(position, object) != nullptr;
    CTxButton::OnCursorOn(position, worldPoint);
    return 1;
}

void CHideFacesTool::OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnBtnDown(button, position, worldPoint);
    CTxBasicDominoSet* set = m_pEditor != nullptr ? m_pEditor->GetActiveDominoSet() : nullptr;
    if (button != TXCMD_LEFT || set == nullptr)
        return;
    CTxWorldObject* object = nullptr;
    // Picks at the last cursor position rather than at the press position, which makes it the same
    // spot that Render highlights.
    CZelVFace* face = PickFace(m_Cursor, object);
    if (face == nullptr)
        return;
    // Removes the highlight until the next cursor move finds a face again.
    m_bHovering = false;
    // The last argument is true for hiding and false while m_bDeleting is set. A false result
    // skips the redraw, the clearing of the undo history and the modified mark.
    if (!HideFace(*set, *object, face, !m_bDeleting))
        return;
    m_pEditor->RefreshViews();
    m_pEditor->ClearUndoRedo();
    m_pEditor->SetModified();
}

void CHideFacesTool::Render()
{
    if (!m_bHovering || m_pVideo == nullptr)
        return;
    CTxWorldObject* object = nullptr;
    const CZelVFace* face = PickFace(m_Cursor, object);
    if (face == nullptr)
        return;
    std::vector<TXVtx3> corners;
    // The corners keep the face's own order, as the fan needs: 4 corners make 2 triangles that
    // share the first one.
    for (ZELDWORD k = 0; k < face->GetIndexCount(); ++k)
    {
        TXVtx3 v{};
        v.pos = face->GetVertex(k);
        v.normal = VTriple{0, 1, 0};
        v.color = Color4{1, 1, 1, 0.5f};
        corners.push_back(v);
    }
    m_pVideo->gfxPushState();
    m_pVideo->gfxEnableLighting(0);
    m_pVideo->gfxSrcBlendFunc(TXBLEND_SRC_ALPHA);
    m_pVideo->gfxDstBlendFunc(TXBLEND_INV_SRC_ALPHA);
    // The overlay lies exactly in the face's plane, so a depth test could let the face show
    // through it in patches.
    m_pVideo->gfxDepthFunc(TXDEPTH_OFF);
    m_pVideo->gfxDrawPolygon(TXPOLY_TRIANGLE_FAN, static_cast<std::int32_t>(corners.size()), corners.data());
    m_pVideo->gfxPopState();
    m_pVideo->gfxFlush();
}

} // namespace editor
