/*
 * Places single dominoes, straight rows and curved rows, with a translucent preview and a
 * right-drag turn common to all three. Cursor moves update the position, the snap or the shape;
 * button events advance m_nPhase or add the dominoes; Render draws from the same state. The facing
 * is m_DragRotation times m_Orientation, and RotateByDrag folds the first into the second when a
 * drag ends. The row tools fix their direction from that facing at the left press, so a right
 * press cancels the shape in progress. Placement matrices carry no translation until
 * SetTranslation fills it in.
 */
#include "DominoTools.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "StockMaths.h"
#include "TxBasicDominoSet.h"
#include "TxDominoGeometry.h"
#include "TxEditorModule.h"

namespace stockbars
{
namespace
{

// Five columns of 0.2 and two rows of 0.5 divide the unit texture square into ten cells.
constexpr std::uint32_t kDominoColumns = 5;
constexpr float kColumnWidth = 0.2f;
constexpr float kRowHeight = 0.5f;
// The display flag the domino tools hide while they are selected.
constexpr std::uint32_t kHiddenWhilePlacing = 1;
constexpr float kLabelHeight = 5.01f;
constexpr float kCentreMarkHalf = 2.0f;
// 15 degrees in radians, so the guide circle is drawn with about 24 chords.
constexpr float kCircleStep = 0.2617994f;

VTriple Offset(const VTriple& p, float dx, float dy, float dz)
{
    return VTriple{p.x + dx, p.y + dy, p.z + dz};
}

VTriple Scaled(const VTriple& v, float s)
{
    return VTriple{v.x * s, v.y * s, v.z * s};
}

VTriple Added(const VTriple& a, const VTriple& b)
{
    return VTriple{a.x + b.x, a.y + b.y, a.z + b.z};
}

// Overwrites the translation instead of adding to it, so a matrix can be reused for another
// position.
void SetTranslation(float m[16], const VTriple& p)
{
    m[12] = p.x;
    m[13] = p.y;
    m[14] = p.z;
}

// The angle brought into [-2π, 2π].
float WithinOneTurn(float angle)
{
    // Whole turns are removed but the sign stays: 7.0 becomes about 0.717 and -7.0 about -0.717.
    while (angle > kTwoPi)
        angle -= kTwoPi;
    while (angle < -kTwoPi)
        angle += kTwoPi;
    return angle;
}

void WriteStatus(char* buffer, std::int32_t size, const std::string& text)
{
    // The text is cut to fit and stays terminated; a null buffer or a size of zero or less writes
    // nothing.
    if (buffer != nullptr && size > 0)
        std::snprintf(buffer, static_cast<std::size_t>(size), "%s", text.c_str());
}

// "Rotate %s degrees", or with the drag in progress "Rotate %s (%s%s) degrees".
std::string RotationStatus(float accumulated, float drag)
{
    // The total is shown without a sign and the drag with one. Nothing accumulated and a drag of
    // -π/2 give "Rotate 90.00 (-90.00) degrees".
    const std::string total = FormatAngleDegrees(WithinOneTurn(accumulated + drag));
    if (drag == 0.0f)
        return "Rotate " + total + " degrees";
    const float c = WithinOneTurn(drag);
    char degrees[32];
    std::snprintf(degrees, sizeof degrees, "%.02f", c * 180.0f / kPi);
    // The number already brings its own minus, so only the plus has to be added.
    return "Rotate " + total + " (" + (c >= 0.0f ? "+" : "") + degrees + ") degrees";
}

} // namespace

// Column and row advance together, so the cells repeat after ten dominoes. Count 7 gives column 2
// and row 1, which is u 0.4 and v 0.5.
ColourCell DominoColourCell(std::uint32_t dominoCount)
{
    return ColourCell{static_cast<float>(dominoCount % kDominoColumns) * kColumnWidth,
                      static_cast<float>(dominoCount & 1u) * kRowHeight};
}

// --- single domino

CSingleDomino::CSingleDomino()
{
    SetToolTip("Add a single domino to the domino set");
    m_HelpLocation = CZelString("Dominoes_Toolbar.htm#Single Domino");
    m_eDefaultCursor = kDominoCursor;
    MatrixIdentity(m_DragRotation);
    MatrixIdentity(m_Orientation);
}

// The position is frozen while the right button is held, so the domino turns on the spot instead
// of following the drag.
void CSingleDomino::Editor_SetWorldPosition(float x, float y, float z)
{
    if (!m_bRightDown)
        CTxButton::Editor_SetWorldPosition(x, y, z);
}

void CSingleDomino::Editor_SetWorldPosition(const VTriple& position)
{
    if (!m_bRightDown)
        CTxButton::Editor_SetWorldPosition(position);
}

// The result has no translation. MatrixMultiply applies the left matrix first, so the current drag
// acts before the orientation already kept.
void CSingleDomino::GetPlacementMatrix(float out[16]) const
{
    MatrixMultiply(m_DragRotation, m_Orientation, out);
}

ETXEditorToolbarResult CSingleDomino::Editor_OnSelectedFromToolbar()
{
    // A snap from an earlier selection no longer fits the cursor. The orientation is not reset, so
    // the last turn carries over to the next use.
    m_bSnapped = false;
    if (m_pEditor != nullptr)
        m_pEditor->SetHiddenDisplayFlags(kHiddenWhilePlacing);
    EnsurePreviewModel();
    return 1;
}

void CSingleDomino::EnsurePreviewModel()
{
    // Built once and then reused; without a video module it is left for a later selection.
    if (m_pPreviewModel != nullptr || m_pVideo == nullptr)
        return;
    TXVtx3 vertices[kTxDominoVertexCount];
    ZELWORD indices[kTxDominoIndexCount];
    TumbleMgr_FillDominoVertices(vertices, indices, 0);
    AddPolygon(kTxDominoVertexCount, vertices, kTxDominoIndexCount, indices, nullptr);
}

// Starts a drag with a zero angle. RotateByDrag ends it and restores the default cursor if the
// tool is still current.
void CSingleDomino::BeginRotate()
{
    if (m_pEditor != nullptr)
        m_pEditor->SetCursor(0);
    m_fDragAngle = 0.0f;
}

void CSingleDomino::UpdateDragRotation(const VDouble& position)
{
    // The turn is computed from the press point on every move rather than added up, so moving back
    // to the press point gives zero again.
    const float theta = DragTurnRadians(m_RightDownAt, position);
    MatrixRotationY(theta, m_DragRotation);
    // Folds the turn into half a turn either way, with the sign opposite to theta. A theta of 90
    // degrees gives -90; a theta of 270 gives +90, the shorter way round.
    m_fDragAngle = std::acos(std::cos(theta));
    if (std::sin(theta) > 0.0f)
        m_fDragAngle = -m_fDragAngle;
}

void CSingleDomino::RotateByDrag(const VDouble& upAt)
{
    const bool dragged = MovedBeyondClick(m_RightDownAt, upAt);
    if (!dragged || m_pEditor == nullptr || m_pEditor->GetCurrentTool() != this)
    {
        // A click, or a tool no longer current: the drag's turn is dropped, not kept for the
        // next placement.
        if (m_pEditor != nullptr && m_pEditor->GetCurrentTool() == this)
            m_pEditor->SetCursor(m_eDefaultCursor);
        MatrixIdentity(m_DragRotation);
        m_fDragAngle = 0.0f;
        return;
    }
    m_pEditor->SetCursor(m_eDefaultCursor);
    // Writing into the right-hand operand is allowed by MatrixMultiply. The drag matrix must then
    // return to identity, or GetPlacementMatrix would apply the same turn twice.
    MatrixMultiply(m_DragRotation, m_Orientation, m_Orientation);
    MatrixIdentity(m_DragRotation);
    m_fAccumulatedAngle += m_fDragAngle;
    m_fDragAngle = 0.0f;
    while (m_fAccumulatedAngle > kTwoPi)
        m_fAccumulatedAngle -= kTwoPi;
    // The cursor returns to where the drag began, matching the world position frozen during the
    // turn, so the preview does not jump on the next move.
    m_pEditor->SetCursorViewportPos(m_RightDownAt);
    m_pEditor->SetModified();
    m_pEditor->RefreshViews();
}

void CSingleDomino::SmartSnapPreview()
{
    CTxBasicDominoSet* set = m_pEditor != nullptr ? m_pEditor->GetActiveDominoSet() : nullptr;
    // Without an active set there is nothing to snap to, and an earlier snap must not linger.
    if (set == nullptr)
    {
        m_bSnapped = false;
        return;
    }
    // The search starts kSnapProbeHeight above the cursor position, and the same height is taken
    // off the result, which brings the snapped position back to the domino's base level.
    const VTriple origin = Offset(m_WorldPosition, 0.0f, kSnapProbeHeight, 0.0f);
    float placement[16];
    GetPlacementMatrix(placement);
    const VTriple forward{0.0f, 0.0f, 1.0f};
    VTriple direction;
    // The placement has no translation here, so transforming the point (0,0,1) yields a pure
    // direction.
    TransformPoints(&forward, &direction, placement, 1);
    SMARTSNAP_RESULT result{};
    int found = set->SmartSnap(nullptr, origin, direction, 0, 1, &result);
    // The way the domino faces has priority; the opposite way is tried only when the first search
    // finds nothing.
    if (!found)
        found = set->SmartSnap(nullptr, origin, Scaled(direction, -1.0f), 0, 1, &result);
    m_bSnapped = found != 0;
    if (m_bSnapped)
        m_SnappedPosition = VTriple{result.x, result.y - kSnapProbeHeight, result.z};
}

void CSingleDomino::SnapIfEnabled()
{
    if (m_pEditor != nullptr && m_pEditor->IsSmartSnappingEnabled())
        SmartSnapPreview();
}

ETxCmdResult CSingleDomino::OnCursorOn(const VDouble& position, VTriple* worldPoint)
{
    const ETxCmdResult result = CTxButton::OnCursorOn(position, worldPoint);
    // Turning and snapping exclude each other: during a right drag the position is frozen, so no
    // new snap is looked for.
    if (m_bRightDown)
        UpdateDragRotation(position);
    else
        SnapIfEnabled();
    return result;
}

void CSingleDomino::Editor_OnUpdateStatusBar(char* buffer, std::int32_t size, int* handled)
{
    WriteStatus(buffer, size, RotationStatus(m_fAccumulatedAngle, m_fDragAngle));
    if (handled != nullptr)
        *handled = 1;
}

void CSingleDomino::OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnBtnDown(button, position, worldPoint);
    if (m_pEditor == nullptr || !m_pEditor->IsCursorInView())
        return;
    if (button == TXCMD_RIGHT)
    {
        BeginRotate();
        return;
    }
    // A left press during a right drag is ignored, so a domino is not placed with a half-finished
    // turn.
    if (button != TXCMD_LEFT || m_bRightDown)
        return;
    float matrix[16];
    GetPlacementMatrix(matrix);
    // The snapped position replaces the cursor's, so the domino lands where the yellow preview
    // stood.
    if (m_bSnapped)
        m_WorldPosition = m_SnappedPosition;
    SetTranslation(matrix, m_WorldPosition);
    // The transaction gives the addition its name, "Create Domino".
    m_pEditor->BeginTransaction(CZelString("Create Domino"));
    m_pEditor->AddDominoes(1, matrix, nullptr, 1);
    m_pEditor->EndTransaction();
    m_pEditor->SetModified();
    m_pEditor->RefreshViews();
}

void CSingleDomino::OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnBtnUp(button, position, worldPoint);
    if (button == TXCMD_RIGHT)
        RotateByDrag(position);
}

void CSingleDomino::SetPreviewColors()
{
    if (m_pVideo == nullptr)
        return;
    // Bluish while the domino is being turned, neutral otherwise; the alpha of 0.6 works with the
    // blending set in RenderPreviewWith.
    if (m_bRightDown)
    {
        m_pVideo->gfxMaterialColor(TXMATCLR_AMBIENT, 0.2f, 0.2f, 0.8f, 0.6f);
        m_pVideo->gfxMaterialColor(TXMATCLR_DIFFUSE, 0.6f, 0.6f, 1.0f, 0.6f);
    }
    else
    {
        m_pVideo->gfxMaterialColor(TXMATCLR_AMBIENT, 0.5f, 0.5f, 0.5f, 0.6f);
        m_pVideo->gfxMaterialColor(TXMATCLR_DIFFUSE, 1.0f, 1.0f, 1.0f, 0.6f);
    }
}

// Draws at the current facing. The curve uses RenderPreviewWith directly, because each of its
// dominoes has a matrix of its own.
void CSingleDomino::RenderPreviewAt(const VTriple& position, std::uint32_t colourOffset)
{
    float placement[16];
    GetPlacementMatrix(placement);
    SetTranslation(placement, position);
    RenderPreviewWith(placement, colourOffset);
}

void CSingleDomino::RenderPreviewWith(const float matrix[16], std::uint32_t colourOffset)
{
    if (m_pVideo == nullptr || m_pEditor == nullptr || m_pPreviewModel == nullptr)
        return;
    // The cell follows from the number of dominoes plus the offset, so the previews of a row run
    // through successive cells. With 12 dominoes present, offsets 0, 1 and 2 take the cells of 12,
    // 13 and 14.
    const ColourCell cell = DominoColourCell(m_pEditor->GetAllDominoCount() + colourOffset);
    float placement[16];
    for (int i = 0; i < 16; ++i)
        placement[i] = matrix[i];
    m_pVideo->gfxPushState();
    m_pVideo->gfxMaterial(nullptr);
    SetPreviewColors();
    m_pVideo->gfxPushMatrix();
    m_pVideo->gfxSrcBlendFunc(TXBLEND_SRC_ALPHA);
    m_pVideo->gfxDstBlendFunc(TXBLEND_INV_SRC_ALPHA);
    m_pVideo->gfxLockRenderState(-1);
    // The cell is chosen by shifting the texture matrix. The mode must return to model-view before
    // gfxMatMul, or the placement would be multiplied into the texture matrix.
    m_pVideo->gfxSetMatrixMode(TXMATRIX_TEXTURE);
    m_pVideo->gfxTranslate(VTriple{cell.u, cell.v, 0.0f});
    m_pVideo->gfxSetMatrixMode(TXMATRIX_MODELVIEW);
    m_pVideo->gfxMatMul(placement);
    m_pVideo->gfxRenderModel(m_pPreviewModel);
    m_pVideo->gfxUnlockRenderState();
    m_pVideo->gfxPopState();
    m_pVideo->gfxPopMatrix();
    // The matrix push was not made in texture mode, so the shift is undone by the opposite
    // translation; left in place, it would add up from one preview to the next.
    m_pVideo->gfxSetMatrixMode(TXMATRIX_TEXTURE);
    m_pVideo->gfxTranslate(VTriple{-cell.u, -cell.v, 0.0f});
    m_pVideo->gfxSetMatrixMode(TXMATRIX_MODELVIEW);
}

void CSingleDomino::Render()
{
    // A right drag keeps the preview visible even when the cursor leaves the view.
    if (m_pEditor == nullptr || (!m_pEditor->IsCursorInView() && !m_bRightDown))
        return;
    if (m_bSnapped)
        RenderSnapped();
    else
        RenderPreviewAt(m_WorldPosition, 0);
}

void CSingleDomino::RenderSnapped()
{
    if (m_pVideo == nullptr || m_pPreviewModel == nullptr)
        return;
    float placement[16];
    GetPlacementMatrix(placement);
    m_pVideo->gfxPushMatrix();
    // The placement holds only the rotation, so the position has to come from this separate
    // translation.
    m_pVideo->gfxTranslate(m_SnappedPosition);
    m_pVideo->gfxMatMul(placement);
    m_pVideo->gfxPushState();
    m_pVideo->gfxMaterialColor(TXMATCLR_AMBIENT, 1.0f, 1.0f, 0.0f, 0.5f);
    m_pVideo->gfxMaterialColor(TXMATCLR_DIFFUSE, 1.0f, 1.0f, 0.0f, 0.5f);
    m_pVideo->gfxMaterial(nullptr);
    m_pVideo->gfxSrcBlendFunc(TXBLEND_SRC_ALPHA);
    m_pVideo->gfxDstBlendFunc(TXBLEND_INV_SRC_ALPHA);
    m_pVideo->gfxLockRenderState(-1);
    m_pVideo->gfxRenderModel(m_pPreviewModel);
    m_pVideo->gfxUnlockRenderState();
    m_pVideo->gfxPopState();
    m_pVideo->gfxPopMatrix();
}

void CSingleDomino::RenderOverlay()
{
    // Shows the finished turns and the running drag together, as an absolute angle, and only while
    // the right button is held.
    if (m_bRightDown && m_pEditor != nullptr)
        m_pEditor->DrawRotationIndicator(std::fabs(m_fAccumulatedAngle + m_fDragAngle));
}

// --- straight row

ETxCmdResult CDominoRow::OnCursorOn(const VDouble& position, VTriple* worldPoint)
{
    // In phase 0 the start follows the cursor; in phase 1 the start is fixed and the cursor sets
    // the length.
    const ETxCmdResult result = CTxButton::OnCursorOn(position, worldPoint);
    if (m_bRightDown)
    {
        UpdateDragRotation(position);
        return result;
    }
    // Dragging away from the press begins the row at once. A click without movement begins it in
    // OnBtnUp instead.
    if (m_nPhase == 0 && m_bPressed && MovedBeyondClick(m_PressAt, position))
        m_nPhase = 1;
    if (m_nPhase == 1)
    {
        // The offset is minus the start's own projection, so this is the signed distance from the
        // start along the row; sideways movement has no effect.
        const float along = Dot(m_Direction, m_WorldPosition) + m_fPlaneOffset;
        // The start domino is included: a distance of 2.5 spacings truncates to 2 and gives 3. A
        // negative count means a row running backwards, and zero is raised to 1 so that a domino
        // always remains.
        int count = static_cast<int>(std::trunc(along / kDominoSpacing)) + 1;
        if (count == 0)
            count = 1;
        // A row is bounded both ways, also when dragged backwards.
        if (count > kMaxRowDominoes)
            count = kMaxRowDominoes;
        if (count < -kMaxRowDominoes)
            count = -kMaxRowDominoes;
        m_nCount = count;
        return result;
    }
    SnapIfEnabled();
    m_Start = m_bSnapped ? m_SnappedPosition : m_WorldPosition;
    return result;
}

void CDominoRow::OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnBtnDown(button, position, worldPoint);
    if (m_pEditor == nullptr)
        return;
    if (button == TXCMD_RIGHT)
    {
        // Turning cancels a row in progress, since its direction was taken from the old facing.
        BeginRotate();
        m_nPhase = 0;
        m_nCount = 1;
        m_bPressed = false;
        return;
    }
    // In phase 1 the press does nothing, because the row is laid on the release.
    if (button != TXCMD_LEFT || m_bRightDown || m_nPhase != 0)
        return;
    if (m_bSnapped)
        m_WorldPosition = m_SnappedPosition;
    m_Start = m_WorldPosition;
    float placement[16];
    GetPlacementMatrix(placement);
    // The row runs along the domino's local -Z axis, turned by the current facing. Direction and
    // offset are fixed here for as long as the row lasts.
    const VTriple back{0.0f, 0.0f, -1.0f};
    TransformPoints(&back, &m_Direction, placement, 1);
    m_fPlaneOffset = -Dot(m_Direction, m_WorldPosition);
    m_PressAt = position;
    m_bPressed = true;
}

void CDominoRow::OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnBtnUp(button, position, worldPoint);
    if (m_pEditor == nullptr)
        return;
    if (button == TXCMD_RIGHT)
    {
        RotateByDrag(position);
        return;
    }
    if (button != TXCMD_LEFT)
        return;
    // Read and cleared before the phase is looked at, so one press can start only one row.
    const bool pressed = m_bPressed;
    m_bPressed = false;
    if (m_nPhase == 0)
    {
        // A click without a drag: the row follows the mouse until the next left click.
        if (pressed)
        {
            m_nPhase = 1;
            m_pEditor->RefreshViews();
        }
        return;
    }
    // The row has a start and a length now, so this release lays it, whether it ends a drag or a
    // second click. With the right button held it is left alone.
    if (m_bRightDown)
        return;
    if (m_nCount != 0)
        LayRow();
    m_nCount = 1;
    m_nPhase = 0;
    m_pEditor->SetModified();
    m_pEditor->RefreshViews();
    // The tool lets go after one row, with phase and count already reset for the next selection.
    m_pEditor->SetCurrentTool(nullptr);
}

void CDominoRow::LayRow()
{
    const int count = std::abs(m_nCount);
    const float sign = m_nCount < 0 ? -1.0f : 1.0f;
    float placement[16];
    GetPlacementMatrix(placement);
    // Holds 16 floats per domino in one block, so the whole row goes to the editor in a single
    // call. A count of 3 gives offsets of 0, 1 and 2 spacings from the start.
    std::vector<float> matrices(static_cast<std::size_t>(count) * 16);
    for (int i = 0; i < count; ++i)
    {
        float* m = &matrices[static_cast<std::size_t>(i) * 16];
        for (int k = 0; k < 16; ++k)
            m[k] = placement[k];
        SetTranslation(m, Added(m_Start, Scaled(m_Direction, sign * kDominoSpacing * static_cast<float>(i))));
    }
    m_pEditor->AddDominoes(static_cast<std::uint32_t>(count), matrices.data(), nullptr, 1);
}

void CDominoRow::Render()
{
    if (m_pEditor == nullptr || m_pVideo == nullptr || (!m_pEditor->IsCursorInView() && !m_bRightDown))
        return;
    if (m_bSnapped)
    {
        RenderSnapped();
        return;
    }
    const int count = std::abs(m_nCount);
    const float sign = m_nCount < 0 ? -1.0f : 1.0f;
    VTriple last = m_Start;
    for (int i = 0; i < count; ++i)
    {
        // Uses the same offsets as LayRow; change both together, or the preview will not match the
        // row that is laid.
        last = Added(m_Start, Scaled(m_Direction, sign * kDominoSpacing * static_cast<float>(i)));
        RenderPreviewAt(last, static_cast<std::uint32_t>(i));
    }
    // The count is shown only while the length follows the cursor, above the last domino drawn.
    if (m_nPhase != 1)
        return;
    char label[32];
    if (count == 1)
        std::snprintf(label, sizeof label, "1 domino");
    else
        std::snprintf(label, sizeof label, "%d dominoes", count);
    m_pVideo->gfxPushState();
    m_pVideo->gfxSrcBlendFunc(TXBLEND_OFF);
    m_pVideo->gfxMaterialColor(TXMATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f);
    m_pVideo->gfxPrint(Offset(last, 0.0f, kLabelHeight, 0.0f), label);
    m_pVideo->gfxPopState();
}

// --- curved row

int CCurvedDominoRow::CountArcDominoes(float sweep, float step)
{
    // The sweep is limited to one full turn in either direction, so the arc does not run over
    // itself a second time.
    const float limit = std::fmin(std::fabs(sweep), kTwoPi);
    // Written as a negated test so that a NaN step is caught too. Such a step, or a zero sweep,
    // counts as the start domino alone.
    if (!(step > 0.0f) || !std::isfinite(step) || limit == 0.0f)
        return 1;
    const float steps = std::floor(limit / step);
    // Limiting the value while it is still a float keeps a huge quotient out of the conversion to
    // int.
    if (!(steps < static_cast<float>(kMaxRowDominoes - 1)))
        return kMaxRowDominoes;
    // The start domino adds one: a sweep of 1.57 with a step of 0.2 holds 7 whole steps and gives
    // 8 dominoes.
    int count = static_cast<int>(steps) + 1;
    // floor may land one short of a value that equals the limit exactly.
    while (count < kMaxRowDominoes && static_cast<float>(count) * step <= limit)
        ++count;
    return count;
}

void CCurvedDominoRow::ArcMatrix(float a, float phi0, float out[16]) const
{
    float turn[16];
    // The domino turns by the same angle as it moves round the centre, so it keeps its facing
    // relative to the curve.
    MatrixRotationY(a, turn);
    float placement[16];
    GetPlacementMatrix(placement);
    MatrixMultiply(turn, placement, out);
    // The minus on z matches AngleXZ, which mirrors the angle for positive dz: with a at 0 this
    // gives the start point again. The height is the start's, so the curve stays level.
    SetTranslation(out, VTriple{m_Centre.x + m_fRadius * std::cos(phi0 + a), m_Start.y,
                                m_Centre.z - m_fRadius * std::sin(phi0 + a)});
}

void CCurvedDominoRow::BuildCurve()
{
    if (m_pEditor == nullptr)
        return;
    const float sign = m_fSweep < 0.0f ? -1.0f : 1.0f;
    const float phi0 = AngleXZ(m_Centre, m_Start);
    // Bounded by the straight row's limit, whatever the radius.
    const int count = CountArcDominoes(m_fSweep, m_fStep);
    // The dominoes are added one call at a time, and the transaction groups them under one name.
    m_pEditor->BeginTransaction(CZelString("Create Dominoes"));
    for (int i = 0; i < count; ++i)
    {
        float matrix[16];
        ArcMatrix(sign * static_cast<float>(i) * m_fStep, phi0, matrix);
        m_pEditor->AddDominoes(1, matrix, nullptr, 1);
    }
    m_pEditor->EndTransaction();
}

// Returns to phase 0 as well; both a finished curve and a right press end here.
void CCurvedDominoRow::ResetArc()
{
    m_fSweep = 0.0f;
    m_fStep = 0.0f;
    m_fRadius = 0.0f;
    m_nPhase = 0;
}

ETxCmdResult CCurvedDominoRow::OnCursorOn(const VDouble& position, VTriple* worldPoint)
{
    const ETxCmdResult result = CTxButton::OnCursorOn(position, worldPoint);
    if (m_bRightDown)
    {
        UpdateDragRotation(position);
        return result;
    }
    // Phase 0 moves the start, phase 1 the centre, and phase 2 sets the sweep; each left press
    // moves on to the next.
    if (m_nPhase == 0)
    {
        SnapIfEnabled();
        m_Start = m_WorldPosition;
    }
    else if (m_nPhase == 1)
    {
        const float along = Dot(m_Direction, m_WorldPosition) + m_fPlaneOffset;
        // Removes the part along the facing, which keeps the centre on the plane through the start
        // at right angles to it. With start (0,0,0), direction (0,0,-1) and cursor (3,0,2), along
        // is -2 and the centre becomes (3,0,0).
        m_Centre = VTriple{m_WorldPosition.x - along * m_Direction.x, m_WorldPosition.y - along * m_Direction.y,
                           m_WorldPosition.z - along * m_Direction.z};
    }
    else if (m_pEditor != nullptr)
    {
        // The sweep comes from the cursor's height in the viewport, not from the world position: y
        // = 0.25 gives 180 degrees, and a negative y bends the other way. It is in degrees here
        // because SnapPosition works on that value in place.
        float degrees = position.y * kTwoPi * 2.0f * 180.0f / kPi;
        m_pEditor->SnapPosition(&degrees);
        m_fSweep = degrees * kPi / 180.0f;
    }
    return result;
}

void CCurvedDominoRow::OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnBtnDown(button, position, worldPoint);
    if (m_pEditor == nullptr)
        return;
    if (button == TXCMD_RIGHT)
    {
        // A right press drops the arc before turning, as its centre was chosen for the old facing.
        ResetArc();
        BeginRotate();
        return;
    }
    if (button != TXCMD_LEFT || m_bRightDown)
        return;
    if (m_nPhase == 0)
    {
        if (m_bSnapped)
            m_WorldPosition = m_SnappedPosition;
        m_Start = m_WorldPosition;
        float placement[16];
        GetPlacementMatrix(placement);
        const VTriple back{0.0f, 0.0f, -1.0f};
        TransformPoints(&back, &m_Direction, placement, 1);
        // The centre starts on the start point and is moved away by OnCursorOn.
        m_Centre = m_WorldPosition;
        m_fPlaneOffset = -Dot(m_Direction, m_WorldPosition);
        m_nPhase = 1;
    }
    else if (m_nPhase == 1)
    {
        // The radius and step are frozen here, so later cursor moves change only the sweep.
        m_fRadius = PointDistance(m_Centre, m_Start);
        // Apart from rounding this is spacing divided by radius, the angle whose arc is one
        // spacing long. A radius of ten spacings gives about 0.1 radian.
        m_fStep = kDominoSpacing / (m_fRadius * 6.28318f) * 3.14159f * 2.0f;
        m_nPhase = 2;
    }
    else
    {
        BuildCurve();
        // Must follow BuildCurve, which still needs the sweep and step. It also leaves phase 0 for
        // OnBtnUp to recognise.
        ResetArc();
        m_pEditor->SetModified();
        m_pEditor->RefreshViews();
    }
}

void CCurvedDominoRow::OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    CSingleDomino::OnBtnUp(button, position, worldPoint);
    // After the third press has built the curve and reset the phase, its release lets go of the
    // tool. The releases of the first two presses find phase 1 or 2 and keep it.
    if (button == TXCMD_LEFT && m_nPhase == 0 && m_pEditor != nullptr)
        m_pEditor->SetCurrentTool(nullptr);
}

void CCurvedDominoRow::Editor_OnUpdateStatusBar(char* buffer, std::int32_t size, int* handled)
{
    // Until the sweep is being chosen, the rotation text of the single domino applies.
    if (m_nPhase != 2)
    {
        CSingleDomino::Editor_OnUpdateStatusBar(buffer, size, handled);
        return;
    }
    char text[96];
    std::snprintf(text, sizeof text, "%d dominoes (%s degrees)", CountArcDominoes(m_fSweep, m_fStep),
                  FormatAngleDegrees(m_fSweep).c_str());
    WriteStatus(buffer, size, text);
    if (handled != nullptr)
        *handled = 1;
}

void CCurvedDominoRow::RenderCentreMarks()
{
    const float markColour[3] = {0.4f, 0.7f, 0.9f};
    // The marker is a small pyramid: four base edges and four edges up to the apex, eight lines in
    // all.
    const VTriple apex = Offset(m_Centre, 0.0f, kSnapProbeHeight, 0.0f);
    const VTriple corners[4] = {Offset(m_Centre, -kCentreMarkHalf, 1.0f, -kCentreMarkHalf),
                                Offset(m_Centre, kCentreMarkHalf, 1.0f, -kCentreMarkHalf),
                                Offset(m_Centre, kCentreMarkHalf, 1.0f, kCentreMarkHalf),
                                Offset(m_Centre, -kCentreMarkHalf, 1.0f, kCentreMarkHalf)};
    std::vector<TXVtx3> lines;
    auto line = [&lines](const VTriple& a, const VTriple& b) {
        TXVtx3 va{};
        va.pos = a;
        TXVtx3 vb{};
        vb.pos = b;
        lines.push_back(va);
        lines.push_back(vb);
    };
    for (int i = 0; i < 4; ++i)
    {
        line(corners[i], corners[(i + 1) % 4]);
        line(corners[i], apex);
    }
    m_pVideo->gfxPushState();
    m_pVideo->gfxMaterial(nullptr);
    m_pVideo->gfxMaterialColor(TXMATCLR_AMBIENT, markColour[0], markColour[1], markColour[2], 1.0f);
    m_pVideo->gfxDrawPolygon(TXPOLY_LINES, static_cast<std::int32_t>(lines.size()), lines.data());
    // The same vector is reused for the second colour, so the pyramid must be drawn before it is
    // cleared.
    lines.clear();
    line(apex, Offset(m_Start, 0.0f, kSnapProbeHeight, 0.0f));
    // The circle shows where the curve can run while the radius is still open, at the height of
    // the apex.
    if (m_nPhase == 1)
    {
        const float radius = PointDistance(m_Centre, m_Start);
        for (float a = 0.0f; a < kTwoPi; a += kCircleStep)
            line(Offset(apex, radius * std::cos(a), 0.0f, radius * std::sin(a)),
                 Offset(apex, radius * std::cos(a + kCircleStep), 0.0f, radius * std::sin(a + kCircleStep)));
    }
    m_pVideo->gfxMaterialColor(TXMATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f);
    m_pVideo->gfxDrawPolygon(TXPOLY_LINES, static_cast<std::int32_t>(lines.size()), lines.data());
    m_pVideo->gfxPopState();
}

void CCurvedDominoRow::Render()
{
    if (m_pEditor == nullptr || m_pVideo == nullptr)
        return;
    // Once the start is set, the curve stays visible even when the cursor leaves the view.
    if (!m_pEditor->IsCursorInView() && !m_bRightDown && m_nPhase == 0)
        return;
    if (m_nPhase < 2 && m_bSnapped)
    {
        RenderSnapped();
        return;
    }
    if (m_nPhase < 2)
        RenderPreviewAt(m_nPhase == 0 ? m_WorldPosition : m_Start, 0);
    else
    {
        const float sign = m_fSweep < 0.0f ? -1.0f : 1.0f;
        const float phi0 = AngleXZ(m_Centre, m_Start);
        // Count, sign and matrices come from the same functions as in BuildCurve, so the preview
        // shows the dominoes that the third press adds.
        const int count = CountArcDominoes(m_fSweep, m_fStep);
        for (int i = 0; i < count; ++i)
        {
            float matrix[16];
            ArcMatrix(sign * static_cast<float>(i) * m_fStep, phi0, matrix);
            RenderPreviewWith(matrix, static_cast<std::uint32_t>(i));
        }
    }
    if (m_nPhase >= 1)
        RenderCentreMarks();
}

// The shared constructor has already set the cursor and the identity matrices; only the tooltip
// and help location are replaced.
CDominoRow::CDominoRow()
{
    SetToolTip("Add a straight line of dominoes to the domino set");
    m_HelpLocation = CZelString("Dominoes_Toolbar.htm#Domino Row");
}

CCurvedDominoRow::CCurvedDominoRow()
{
    SetToolTip("Add a curved row of dominoes to the domino set");
    m_HelpLocation = CZelString("Dominoes_Toolbar.htm#Curved Domino Row");
}

} // namespace stockbars
