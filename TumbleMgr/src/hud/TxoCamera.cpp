// The game screens' camera: placement on checkpoints, edge panning, cursor wrapping during drags,
// the help-bubble block and the picking projection.
#include "TxoCamera.h"

#include <cmath>

#include "TxBasicDominoSet.h"
#include "TxCheckpoint.h"
#include "TxMatrix.h"
#include "TxoCheckpointMgr.h"
#include "zelGameEngine.h"
#include "zelGameModule.h"
#include "zelGameParams.h"
#include "zelVideoEngine.h"

namespace
{

// Shared by all cameras and null until TxoSetBubbleShownQuery runs; while it is null,
// IsBlockedByBubble reports that nothing blocks.
TxoBubbleShownQuery g_BubbleShownQuery = nullptr;

// Applies only the rotation and scale part of the matrix. Elements 12 to 14, the translation, are
// left out, because a direction must not shift with the position.
VTriple TransformDirection(const VTriple& v, const float m[16])
{
    return VTriple{v.x * m[0] + v.y * m[4] + v.z * m[8], v.x * m[1] + v.y * m[5] + v.z * m[9],
                   v.x * m[2] + v.y * m[6] + v.z * m[10]};
}

} // namespace

void TxoSetBubbleShownQuery(TxoBubbleShownQuery query)
{
    g_BubbleShownQuery = query;
}

CTxoCamera::CTxoCamera() : CTxCamera(CZelString("")) {}

CTxoCamera::~CTxoCamera() = default;

int CTxoCamera::Init(CZelGameInitParam* param, CZelGameModule* screen, CTxoCheckpointMgr* checkpoints,
                     CTxoHelpBubbleMgr* bubbles)
{
    m_pScreen = screen;
    m_pGameEngine = param != nullptr ? param->GetGameEngine() : nullptr;
    m_pCheckpointMgr = checkpoints;
    m_pHelpBubbleMgr = bubbles;
    return 0;
}

// Once the manager is forgotten, Reset and Activate skip their checkpoint steps instead of
// reaching for it.
int CTxoCamera::Destroy()
{
    m_pCheckpointMgr = nullptr;
    return 0;
}

// After the base reset the camera glides back to the current checkpoint over one second. With no
// current checkpoint the manager receives null and clears its jump state.
void CTxoCamera::Reset()
{
    CTxCamera::Reset();
    if (m_pCheckpointMgr != nullptr)
        m_pCheckpointMgr->JumpToCheckpoint(m_pCheckpointMgr->GetCurrentCheckpoint(), 1.0f);
}

void CTxoCamera::Activate(CZelGameActivateParam* /*param*/)
{
    Reset();
    if (m_pDominoSet != nullptr)
    {
        // The bounds are worked out anew before they are read, since EdgePan later clamps the
        // camera to them.
        m_pDominoSet->CalculateBounds();
        VTriple minimum{}, maximum{};
        m_pDominoSet->GetBounds(minimum, maximum);
        SetWorldBounds(minimum, maximum);
    }
    else
        ClearWorldBounds();
    if (m_pGameEngine != nullptr)
        SetWindowRect(0, 0, m_pGameEngine->GetRenderWidth(), m_pGameEngine->GetRenderHeight(),
                      m_pGameEngine->GetRenderHeight());

    CTxCheckpoint* current = m_pCheckpointMgr != nullptr ? m_pCheckpointMgr->GetCurrentCheckpoint() : nullptr;
    if (current == nullptr)
        return;
    // The orientation's translation is the eye, the marker's the centre; the inverse's second and
    // third columns are the up vector and the look axis.
    const float* m = current->GetMatrix();
    const VTriple eye{m[12], m[13], m[14]};
    const VTriple centre = current->GetCheckpointCenterVertex();
    float inverse[16];
    MatInvert(m, inverse);
    const VTriple up{inverse[1], inverse[5], inverse[9]};
    const VTriple axis{inverse[2], inverse[6], inverse[10]};
    const VTriple toCentre = VecSubtract(centre, eye);
    // The inverse gives the look axis and this length the distance to look along it: an eye at (0,
    // 3, 4) and a centre at the origin give 5. The product is the true offset only while the axis
    // has unit length, so the orientation must carry no scale.
    const float length = std::sqrt(VecDot(toCentre, toCentre));
    SetCenter(centre, 0);
    SetDirection(VecScale(axis, length), 0);
    SetUp(up, 0);
    UpdateFormulae(nullptr);
}

int CTxoCamera::IsBlockedByBubble()
{
    if (m_pHelpBubbleMgr == nullptr || g_BubbleShownQuery == nullptr || g_BubbleShownQuery(m_pHelpBubbleMgr) == 0)
        return 0;
    // A trainer set stays steerable while a bubble is up; any other level is blocked.
    return m_pDominoSet != nullptr && m_pDominoSet->IsTrainerSet() != 0 ? 0 : 1;
}

void CTxoCamera::Action(CZelGameFrameParam* frame, int allowEdgePan)
{
    // Frame time arrives in milliseconds and is used in seconds, so 16 becomes 0.016. Without a
    // frame the step is zero.
    const float dt = frame != nullptr ? float(frame->GetFrameTime()) * 0.001f : 0.0f;
    // The base camera advances before the tests below, so it keeps moving even when edge panning
    // is ruled out.
    CTxCamera::Action(dt);
    if (allowEdgePan == 0 || GetMode() != CAMERA_MODE_NONE || IsBlockedByBubble() != 0)
        return;
    // EdgePan uses m_pScreen unchecked and relies on this test.
    if (m_pGameEngine == nullptr || m_pGameEngine->GetFullScreenMode() == 0 || m_pScreen == nullptr)
        return;
    EdgePan(dt);
}

void CTxoCamera::EdgePan(float dt)
{
    // The step grows with the zoom factor and the elapsed time: at zoom 1 and 0.016 seconds it is
    // 2.88 units.
    const float speed = m_ZoomMatrix[0] * 180.0f * dt;
    const int x = m_pScreen->GetCursorX();
    const int y = m_pScreen->GetCursorY();
    const int width = m_pScreen->GetRenderWidth();
    const int height = m_pScreen->GetRenderHeight();
    float sideways = 0.0f;
    float forwards = 0.0f;
    if (x <= kEdgePanMargin)
        sideways = -speed;
    else if (x >= width - kEdgePanMargin)
        sideways = speed;
    if (y <= kEdgePanMargin)
        forwards = -speed;
    else if (y >= height - kEdgePanMargin)
        forwards = speed;
    if (sideways == 0.0f && forwards == 0.0f)
        return;

    // The stored vectors are turned by the attitude matrix first, so panning follows the view as
    // the player has rotated it.
    VTriple forward = TransformDirection(m_Direction, m_AttitudeMatrix);
    VecNormalize(forward);
    VTriple upward = TransformDirection(m_Up, m_AttitudeMatrix);
    VecNormalize(upward);
    const VTriple side = VecCross(upward, forward);
    // Both signs are flipped here. A cursor at small y gives forwards = -speed and so moves along
    // the look direction. With up (0, 1, 0) and forward (0, 0, -1), side is (-1, 0, 0), so the
    // left edge moves the view left.
    VTriple move = VecAdd(VecScale(forward, -forwards), VecScale(side, -sideways));
    move.y = 0.0f; // the view slides over the ground, its height kept
    SetCenter(VecAdd(m_Center, move), 1);
    ClampCameraToWorldBounds();
}

void CTxoCamera::OnSize(int width, int height)
{
    SetWindowRect(0, 0, width, height, height);
}

void CTxoCamera::GetProjectionMatrix(float out[16])
{
    const int width = m_pScreen != nullptr ? m_pScreen->GetRenderWidth() : 0;
    const int height = m_pScreen != nullptr ? m_pScreen->GetRenderHeight() : 0;
    // An empty screen counts as square rather than dividing by zero.
    const float aspect = width > 0 && height > 0 ? float(width) / float(height) : 1.0f;
    const float n = GetNearPlane();
    const float f = GetFarPlane();
    const double half = 22.5 * 3.14159265358979323846 / 180.0;
    // Cotangent of half a 45 degree vertical field of view, about 2.414. Dividing it by the aspect
    // in out[0] keeps shapes undistorted: 1024 by 768 gives about 1.81.
    const float c = float(std::cos(half) / std::sin(half));
    for (int i = 0; i < 16; ++i)
        out[i] = 0.0f;
    out[0] = c / aspect;
    out[5] = c;
    // With out[14] this maps the near plane to depth -1 and the far plane to 1, so the two planes
    // must differ.
    out[10] = (f + n) / (n - f);
    out[11] = -1.0f;
    out[14] = 2.0f * f * n / (n - f);
}

VTriple CTxoCamera::GetRayDirection(float x, float y, const float projection[16])
{
    VTriple out{0, 0, 0};
    // Without a video engine and context there is nothing to cast through: a zero ray picks nothing.
    if (GetVideoEngine() != nullptr && gfxGetContext() != nullptr)
        gfxGetRayFromViewport(x, y, &out, GetLookMatrix(), projection, 1.0f, 10000.0f);
    return out;
}

void CTxoCamera::SetCursorWrap(int wrap)
{
    // Noted even without an engine, because EndCursorWrapIfIdle goes by this flag.
    m_bWrapping = wrap;
    if (m_pGameEngine != nullptr)
        m_pGameEngine->SetWrapMouseCursor(wrap);
}

// Call it after the base handler, since it judges by the mode that handler leaves behind.
void CTxoCamera::EndCursorWrapIfIdle()
{
    // Releasing the other button also ends a drag in the level camera; the cursor must not go on
    // wrapping after it.
    if (m_bWrapping != 0 && GetMode() != CAMERA_MODE_ATTITUDE && GetMode() != CAMERA_MODE_PAN)
        SetCursorWrap(0);
}

void CTxoCamera::OnAttitudeBtnDown(int x, int y)
{
    if (IsBlockedByBubble() != 0)
        return;
    CTxCamera::OnAttitudeBtnDown(x, y);
    // The base class decides whether a drag starts; the cursor wraps only if it did.
    if (GetMode() == CAMERA_MODE_ATTITUDE)
        SetCursorWrap(1);
}

// Unlike the press, the release is not held back by a bubble, so a drag begun before the bubble
// appeared can still end.
void CTxoCamera::OnAttitudeBtnUp(int x, int y)
{
    if (GetMode() == CAMERA_MODE_ATTITUDE)
        SetCursorWrap(0);
    CTxCamera::OnAttitudeBtnUp(x, y);
    EndCursorWrapIfIdle();
}

void CTxoCamera::OnPanBtnDown(int x, int y)
{
    if (IsBlockedByBubble() != 0)
        return;
    CTxCamera::OnPanBtnDown(x, y);
    if (GetMode() == CAMERA_MODE_PAN)
        SetCursorWrap(1);
}

void CTxoCamera::OnPanBtnUp()
{
    // Tested before the base call, which may change the mode.
    if (GetMode() == CAMERA_MODE_PAN)
        SetCursorWrap(0);
    CTxCamera::OnPanBtnUp();
    EndCursorWrapIfIdle();
}

ETxCmdResult CTxoCamera::OnViewPrimaryBtnDown(int x, int y)
{
    // The press puts the level camera in the mode of the point, which ends a drag under way.
    const ETxCmdResult result = CTxCamera::OnViewPrimaryBtnDown(x, y);
    EndCursorWrapIfIdle();
    return result;
}

ETxCmdResult CTxoCamera::OnViewPrimaryBtnUp(int x, int y)
{
    const ETxCmdResult result = CTxCamera::OnViewPrimaryBtnUp(x, y);
    EndCursorWrapIfIdle();
    return result;
}

void CTxoCamera::OnViewDblClick(int x, int y)
{
    // The second press of a double click counts as an ordinary press; its result is dropped.
    OnViewPrimaryBtnDown(x, y);
}
