// The camera's per-frame motion (speeds and eased animations), its mouse navigation and the
// reader of its record.
#include <algorithm>
#include <cmath>

#include "TxCamera.h"
#include "TxMatrix.h"
#include "TxStream.h"
#include "TxWorldObjectRecords.h"

namespace
{

constexpr float kButtonTurn = 0.034906585f; // 2 degrees per frame
// Distance moved per Action call. Like kButtonTurn it is not multiplied by dt, whereas kButtonZoom
// is a rate that Action scales by dt.
constexpr float kButtonPan = 1.4f;
constexpr float kButtonZoom = 0.7f;
// Floor that OnZoom applies to the scale entries of the zoom matrix.
constexpr float kClosestZoom = 0.205f;

VTriple Normalised(VTriple v)
{
    VecNormalize(v);
    return v;
}

// Multiplies v as a row vector by the upper 3x3 part of m. The translation in m[12] to m[14] is
// left out because a direction has no position.
VTriple TransformDirection(const VTriple& v, const float m[16])
{
    return VTriple{v.x * m[0] + v.y * m[4] + v.z * m[8], v.x * m[1] + v.y * m[5] + v.z * m[9],
                   v.x * m[2] + v.y * m[6] + v.z * m[10]};
}

// The weight s belongs to the start value: s = 1 gives start, s = 0 gives target. Callers pass a
// share of remaining time that falls to 0.
VTriple Blend(const VTriple& target, const VTriple& start, float s)
{
    return VecAdd(VecScale(target, 1.0f - s), VecScale(start, s));
}

// Limits f so that offset + f stays within [-t, t]; no limit for t <= 0.
float LimitDrag(float f, float offset, float t)
{
    // With t = 0.5 and offset = 0.4, a drag f of 0.3 would reach 0.7, so f is cut to 0.1.
    if (t > 0.0f)
    {
        if (offset + f > t)
            f = t - offset;
        else if (offset + f < -t)
            f = -t - offset;
    }
    return f;
}

} // namespace

// Takes the snapshot that both the eased animations in Action and the mouse drags measure from.
// They all share this one set of saved values.
void CTxCamera::PreserveOldValues()
{
    m_SavedCenter = m_Center;
    m_SavedDirection = m_Direction;
    m_SavedEye = m_Eye;
    m_SavedUp = m_Up;
    m_SavedAttitude = m_Attitude;
    MatCopy(m_SavedLookMatrix, m_LookMatrix);
    MatCopy(m_SavedZoomMatrix, m_ZoomMatrix);
}

// Starts an eased zoom that Action carries out. The time needs no guard against zero here, because
// Action divides by the total only while time is still left.
void CTxCamera::SetDesiredZoom(float zoom, float time)
{
    m_fDesiredZoom = zoom;
    m_fZoomTimeLeft = time;
    m_fZoomTotalTime = time;
    m_DesiredZoomCenter = m_Center;
    // With the flag at 0, Action changes the zoom but leaves the centre alone.
    m_bDesiredZoomCenterValid = 0;
    PreserveOldValues();
}

void CTxCamera::SetDesiredZoom(float zoom, const VTriple& centre, float time)
{
    m_fDesiredZoom = zoom;
    m_fZoomTimeLeft = time;
    m_fZoomTotalTime = time;
    m_DesiredZoomCenter = centre;
    m_bDesiredZoomCenterValid = 1;
    PreserveOldValues();
}

// Eases eye, centre and up to a new view. It also starts a zoom back to 1.0 around the same centre
// with the same duration, so both animations end together.
void CTxCamera::SetDesiredOrientation(const VTriple& eye, const VTriple& centre, const VTriple& up, float time)
{
    m_DesiredEye = eye;
    m_DesiredCenter = centre;
    m_DesiredUp = up;
    // The total is a divisor in Action, so times up to 0.0001 are replaced by 1.0 to keep it away
    // from zero.
    m_fOrientationTotalTime = time <= 0.0001f ? 1.0f : time;
    m_fOrientationTimeLeft = time;
    SetDesiredZoom(1.0f, centre, time);
    PreserveOldValues();
}

void CTxCamera::SetDesiredAttitude(const VTriple& attitude, float time)
{
    m_DesiredAttitude = attitude;
    m_fAttitudeTotalTime = time <= 0.0001f ? 1.0f : time;
    m_fAttitudeTimeLeft = time;
    PreserveOldValues();
}

// Gives the centre the camera is heading for while a zoom with its own centre is running,
// otherwise the present centre.
VTriple CTxCamera::GetDesiredZoomCenter() const
{
    if (m_fZoomTimeLeft > 0.0f && m_bDesiredZoomCenterValid != 0)
        return m_DesiredZoomCenter;
    return m_Center;
}

// Shifts the eye by the same amount as the centre on each axis, so the viewing offset is kept.
// With a minimum of 0, a centre at -3 and an eye at 5 become 0 and 8.
void CTxCamera::ClampCameraToWorldBounds()
{
    if (m_bWorldBoundsValid == 0)
        return;
    float* centre[3] = {&m_Center.x, &m_Center.y, &m_Center.z};
    float* eye[3] = {&m_Eye.x, &m_Eye.y, &m_Eye.z};
    const float minimum[3] = {m_WorldMin.x, m_WorldMin.y, m_WorldMin.z};
    const float maximum[3] = {m_WorldMax.x, m_WorldMax.y, m_WorldMax.z};
    for (int i = 0; i < 3; ++i)
        if (minimum[i] > *centre[i])
        {
            *eye[i] += minimum[i] - *centre[i];
            *centre[i] = minimum[i];
        }
    for (int i = 0; i < 3; ++i)
        if (maximum[i] < *centre[i])
        {
            *eye[i] += maximum[i] - *centre[i];
            *centre[i] = maximum[i];
        }
}

// Advances all motion by one frame. The steps collect their results in the locals centre and z,
// and later steps replace earlier ones: a timed zoom overrides the zoom buttons, and an
// orientation change overrides the centre from panning or zooming. Matrices are refreshed once at
// the end. dt must use the same unit as the times given to the SetDesired methods.
void CTxCamera::Action(float dt)
{
    VTriple centre = m_Center;
    bool changed = false;
    bool centreMoved = false;
    bool zoomSet = false;
    bool panned = false;
    float z = m_ZoomMatrix[0];

    if (m_PanVelocity.x != 0.0f || m_PanVelocity.y != 0.0f || m_PanVelocity.z != 0.0f)
    {
        // The base axes are turned by the current attitude, so panning follows the view as the
        // user sees it.
        const VTriple f = Normalised(TransformDirection(m_Direction, m_AttitudeMatrix));
        const VTriple u = Normalised(TransformDirection(m_Up, m_AttitudeMatrix));
        const VTriple r = VecCross(u, f);
        VTriple delta = VecAdd(VecScale(r, -m_PanVelocity.x), VecScale(f, -m_PanVelocity.z));
        // Dropping the vertical part keeps the camera from rising or sinking when it looks up or
        // down.
        delta.y = 0.0f;
        centre = VecAdd(m_Center, delta);
        centreMoved = panned = changed = true;
    }
    if (m_eUIFunc == 0 &&
        (m_AttitudeVelocity.x != 0.0f || m_AttitudeVelocity.y != 0.0f || m_AttitudeVelocity.z != 0.0f))
    {
        m_Attitude = VecAdd(m_Attitude, m_AttitudeVelocity);
        changed = true;
    }
    if (m_fZoomInSpeed != 0.0f || m_fZoomOutSpeed != 0.0f)
    {
        z = (m_fZoomInSpeed - m_fZoomOutSpeed) * dt + m_ZoomMatrix[0];
        // The target moves along with the button speed, so a timed zoom still running takes in the
        // change although it overwrites z below.
        m_fDesiredZoom += (m_fZoomInSpeed - m_fZoomOutSpeed) * dt;
        zoomSet = changed = true;
    }
    if (m_fZoomTimeLeft > 0.0f)
    {
        z = m_ZoomMatrix[0];
        m_fZoomTimeLeft -= dt;
        if (m_fZoomTimeLeft <= 0.0f)
        {
            // The last step takes the target itself, so no rounding or overshoot from dt remains.
            z = m_fDesiredZoom;
            m_fZoomTimeLeft = 0.0f;
            if (m_bDesiredZoomCenterValid != 0)
            {
                centre = m_DesiredZoomCenter;
                centreMoved = true;
            }
        }
        else
        {
            const float f = m_fZoomTimeLeft / m_fZoomTotalTime;
            // Squaring the remaining share makes the motion start fast and end slowly. Halfway
            // through, f = 0.5 and s = 0.25, so a zoom from 1 to 3 already stands at 1 * 0.25 + 3
            // * 0.75 = 2.5.
            const float s = f * f;
            z = m_SavedZoomMatrix[0] * s + m_fDesiredZoom * (1.0f - s);
            if (m_bDesiredZoomCenterValid != 0)
            {
                centre = Blend(m_DesiredZoomCenter, m_SavedCenter, s);
                centreMoved = true;
            }
        }
        zoomSet = changed = true;
    }
    if (m_fOrientationTimeLeft > 0.0f)
    {
        m_fOrientationTimeLeft -= dt;
        // Stopping at 0 makes s exactly 0 on the last step, so the blends land on their targets.
        if (m_fOrientationTimeLeft < 0.0f)
            m_fOrientationTimeLeft = 0.0f;
        const float f = m_fOrientationTimeLeft / m_fOrientationTotalTime;
        const float s = f * f;
        m_Up = Blend(m_DesiredUp, m_SavedUp, s);
        centre = Blend(m_DesiredCenter, m_SavedCenter, s);
        m_Direction = Blend(VecSubtract(m_DesiredCenter, m_DesiredEye), m_SavedDirection, s);
        // Scales the current attitude in place rather than the saved one, so the reductions
        // multiply from call to call and end at exactly zero.
        m_Attitude = VecScale(m_Attitude, s);
        // The drag limits are counted from this offset, so it restarts at zero along with the
        // attitude.
        VDoubleClear(m_AttitudeDragOffset);
        centreMoved = changed = true;
    }
    // Runs after the orientation step, so when both are active this blend decides the attitude.
    if (m_fAttitudeTimeLeft > 0.0f)
    {
        m_fAttitudeTimeLeft -= dt;
        if (m_fAttitudeTimeLeft < 0.0f)
            m_fAttitudeTimeLeft = 0.0f;
        const float f = m_fAttitudeTimeLeft / m_fAttitudeTotalTime;
        m_Attitude = Blend(m_DesiredAttitude, m_SavedAttitude, f * f);
        changed = true;
    }
    // Rebuilds the matrix as a uniform scale by z. Without a zoom step it stays untouched, which
    // keeps what OnZoom or a loaded record put there.
    if (zoomSet)
    {
        for (int i = 0; i < 16; ++i)
            m_ZoomMatrix[i] = 0.0f;
        m_ZoomMatrix[0] = m_ZoomMatrix[5] = m_ZoomMatrix[10] = z;
        m_ZoomMatrix[15] = 1.0f;
    }
    if (centreMoved)
        SetCenter(centre, 0);
    // Only button panning is held to the world bounds here; centres reached by animation are taken
    // as given. The clamp corrects m_Center in place, so it has to come after SetCenter.
    if (panned)
        ClampCameraToWorldBounds();
    // Comes last so that it works from the final values, and is skipped on frames without motion.
    if (changed)
        UpdateFormulae(nullptr);
}

// --- mouse navigation ---

ECameraMode CTxCamera::GetModeByPoint(int, int) const
{
    return CAMERA_MODE_NONE;
}

// Turns a press on a camera button into a speed. Nothing moves here: Action applies the speed on
// each call until OnViewPrimaryBtnUp clears it.
ETxCmdResult CTxCamera::OnViewPrimaryBtnDown(int x, int y)
{
    if (m_nInputLockCount > 0)
        return TXCMD_OK;
    m_eMode = GetModeByPoint(x, y);
    switch (m_eMode)
    {
    case CAMERA_MODE_ROTATE_CW:
        m_AttitudeVelocity = VTriple{-kButtonTurn, 0, 0};
        break;
    case CAMERA_MODE_ROTATE_CCW:
        m_AttitudeVelocity = VTriple{kButtonTurn, 0, 0};
        break;
    case CAMERA_MODE_ROTATE_OVER:
        m_AttitudeVelocity = VTriple{0, kButtonTurn, 0};
        break;
    case CAMERA_MODE_ROTATE_UNDER:
        m_AttitudeVelocity = VTriple{0, -kButtonTurn, 0};
        break;
    case CAMERA_MODE_FORWARD:
        m_PanVelocity.z = -kButtonPan;
        break;
    case CAMERA_MODE_BACK:
        m_PanVelocity.z = kButtonPan;
        break;
    case CAMERA_MODE_LEFT:
        m_PanVelocity.x = -kButtonPan;
        break;
    case CAMERA_MODE_RIGHT:
        m_PanVelocity.x = kButtonPan;
        break;
    case CAMERA_MODE_UP:
        m_PanVelocity.y = kButtonPan;
        break;
    case CAMERA_MODE_DOWN:
        m_PanVelocity.y = -kButtonPan;
        break;
    case CAMERA_MODE_ZOOM_IN:
        m_fZoomInSpeed = kButtonZoom;
        break;
    case CAMERA_MODE_ZOOM_OUT:
        m_fZoomOutSpeed = kButtonZoom;
        break;
    case CAMERA_MODE_CENTER:
        // Acts once at the press and sets no speed.
        Reset();
        break;
    default:
        break;
    }
    return TXCMD_OK;
}

ETxCmdResult CTxCamera::OnViewPrimaryBtnUp(int, int)
{
    if (m_nInputLockCount > 0 || m_eMode == CAMERA_MODE_NONE)
        return TXCMD_OK;
    m_eMode = CAMERA_MODE_NONE;
    // Clears every speed rather than only the one the press had set, so the release need not know
    // which button was held.
    m_AttitudeVelocity = VTriple{0, 0, 0};
    m_PanVelocity = VTriple{0, 0, 0};
    m_fZoomInSpeed = 0.0f;
    m_fZoomOutSpeed = 0.0f;
    return TXCMD_OK;
}

void CTxCamera::OnViewDblClick(int x, int y)
{
    if (m_nInputLockCount > 0)
        return;
    // In this state the second press of a quick pair counts as an ordinary press, so rapid clicks
    // on a button each take effect. In other states a double click on a button sets the zoom back
    // to 1.
    if (m_eUIFunc == 0)
    {
        OnViewPrimaryBtnDown(x, y);
        return;
    }
    m_eMode = GetModeByPoint(x, y);
    if (m_eMode != CAMERA_MODE_NONE)
    {
        MatIdentity(m_ZoomMatrix);
        m_eMode = CAMERA_MODE_NONE;
        UpdateFormulae(nullptr);
    }
}

// Starts a rotation drag unless another mode is active. The snapshot is needed because OnMouseMove
// adds the whole distance since the press to the saved attitude.
void CTxCamera::OnAttitudeBtnDown(int x, int y)
{
    if (m_nInputLockCount > 0 || m_eMode != CAMERA_MODE_NONE)
        return;
    m_AttitudeDragStart[0] = x;
    m_AttitudeDragStart[1] = y;
    PreserveOldValues();
    m_eMode = CAMERA_MODE_ATTITUDE;
}

void CTxCamera::OnPanBtnDown(int x, int y)
{
    if (m_nInputLockCount > 0 || m_eMode != CAMERA_MODE_NONE)
        return;
    m_PanDragStart[0] = x;
    m_PanDragStart[1] = y;
    PreserveOldValues();
    m_eMode = CAMERA_MODE_PAN;
}

void CTxCamera::OnPanBtnUp()
{
    if (m_nInputLockCount > 0)
        return;
    // The pan has already been applied during the moves, so ending the mode is enough.
    m_eMode = CAMERA_MODE_NONE;
}

void CTxCamera::OnAttitudeBtnUp(int x, int y)
{
    if (m_nInputLockCount > 0)
        return;
    // The divisions use the window's right and bottom edges; an edge of 0 moves nothing.
    float fx = m_WindowRect[2] != 0 ? static_cast<float>(x - m_AttitudeDragStart[0]) / m_WindowRect[2] : 0.0f;
    float fy = m_WindowRect[3] != 0 ? static_cast<float>(y - m_AttitudeDragStart[1]) / m_WindowRect[3] : 0.0f;
    // The offset adds up over successive drags, so the threshold limits their sum. With a
    // threshold of 0.5 and an offset of 0.3, a drag of 0.3 counts as 0.2, and the next one in the
    // same direction as 0.
    fx = LimitDrag(fx, m_AttitudeDragOffset.x, m_AttitudeThreshold.x);
    fy = LimitDrag(fy, m_AttitudeDragOffset.y, m_AttitudeThreshold.y);
    m_AttitudeDragOffset.x += fx;
    m_AttitudeDragOffset.y += fy;
    m_eMode = CAMERA_MODE_NONE;
}

// Converts the distance since the press into a fraction of the window, applies sensitivity,
// inversion and limits, and passes it to the overload below. Returns 1 while a mode is active.
int CTxCamera::OnMouseMove(CTxBasicDominoSet* set, int x, int y)
{
    VDouble position;
    ScreenToViewport(x, y, position);
    float dx = 0.0f;
    float dy = 0.0f;
    const float right = static_cast<float>(m_WindowRect[2]);
    const float bottom = static_cast<float>(m_WindowRect[3]);
    // Zero edges would divide by zero, so the drag distance then stays 0.
    if ((m_eMode == CAMERA_MODE_ATTITUDE || m_eMode == CAMERA_MODE_PAN) && right != 0.0f && bottom != 0.0f)
    {
        const bool attitude = m_eMode == CAMERA_MODE_ATTITUDE;
        const std::int32_t* start = attitude ? m_AttitudeDragStart : m_PanDragStart;
        const float sensitivity = attitude ? m_fAttitudeSensitivity : m_fPanSensitivity;
        // With a right edge of 800 and a sensitivity of 1, moving 80 pixels gives 0.1, which the
        // overload doubles to 0.2.
        dx = static_cast<float>(x - start[0]) / right * sensitivity;
        dy = static_cast<float>(y - start[1]) / bottom * sensitivity;
        if (m_bInvertX != 0)
            dx = -dx;
        if (m_bInvertY != 0)
            dy = -dy;
        if (attitude)
        {
            dx = LimitDrag(dx, m_AttitudeDragOffset.x, m_AttitudeThreshold.x);
            dy = LimitDrag(dy, m_AttitudeDragOffset.y, m_AttitudeThreshold.y);
        }
    }
    OnMouseMove(set, position, dx, dy);
    return m_eMode != CAMERA_MODE_NONE ? 1 : 0;
}

void CTxCamera::OnMouseMove(CTxBasicDominoSet*, const VDouble& position, float dx, float dy)
{
    dx *= 2.0f;
    dy *= 2.0f;
    // Checked before the input lock, so the world point under the cursor is still tracked while
    // input is locked.
    if (m_eMode == CAMERA_MODE_NONE)
    {
        m_bCursorVertexValid = GetWorldVertex(position, m_CursorVertex);
        return;
    }
    if (m_nInputLockCount > 0)
        return;
    if (m_eType == CAMERA_PERSPECTIVE && m_eMode == CAMERA_MODE_ATTITUDE)
    {
        // Bit 1 freezes the x angle and bit 2 the y angle. Starting from the saved value keeps
        // repeated move events from adding up.
        if ((m_nAttitudeLockFlags & 1) == 0)
            m_Attitude.x = m_SavedAttitude.x + dx;
        if ((m_nAttitudeLockFlags & 2) == 0)
            m_Attitude.y = m_SavedAttitude.y + dy;
        m_Attitude.z = 0.0f;
    }
    else if (m_eType == CAMERA_PERSPECTIVE && m_eMode == CAMERA_MODE_PAN)
    {
        // Ties pan distance to the zoom: at zoom 1 a dx of 0.1 moves the centre 12 units, at zoom
        // 0.5 only 6.
        const float k = m_ZoomMatrix[0] * 120.0f;
        const VTriple f = Normalised(TransformDirection(m_SavedDirection, m_AttitudeMatrix));
        const VTriple u = Normalised(TransformDirection(m_SavedUp, m_AttitudeMatrix));
        const VTriple r = Normalised(VecCross(u, f));
        VTriple move;
        if (m_ePanMode == PAN_VIEW_PLANE)
            move = VecScale(VecAdd(VecScale(r, -dx), VecScale(u, -dy)), k);
        else
        {
            // In the other pan mode a vertical drag moves along the viewing direction, flattened
            // so the centre keeps its height.
            move = VecScale(VecAdd(VecScale(r, -dx), VecScale(f, -dy)), k);
            move.y = 0.0f;
        }
        SetCenter(VecAdd(m_SavedCenter, move), 0);
        ClampCameraToWorldBounds();
    }
    else if (m_eType == CAMERA_ORTHOGRAPHIC && m_eMode == CAMERA_MODE_PAN)
    {
        // The cross product already carries the length of the direction, so dy is multiplied by it
        // to match. With a unit up vector at right angles to a direction of length 50, 0.1 moves 5
        // units on either axis.
        const float length = std::sqrt(VecDot(m_SavedDirection, m_SavedDirection));
        SetCenter(VecAdd(VecAdd(m_SavedCenter, VecScale(VecCross(m_SavedUp, m_SavedDirection), dx)),
                         VecScale(m_SavedUp, dy * length)),
                  0);
    }
    UpdateFormulae(nullptr);
}

// Changes the scale directly, without easing. A delta of 120 lowers a zoom of 1.0 to 0.88.
void CTxCamera::OnZoom(short delta, const VTriple& point)
{
    if (m_nInputLockCount > 0)
        return;
    const float k = static_cast<float>(delta) * 0.001f;
    for (int i : {0, 5, 10})
    {
        m_ZoomMatrix[i] -= k;
        if (m_ZoomMatrix[i] < kClosestZoom)
            m_ZoomMatrix[i] = kClosestZoom;
    }
    // A positive delta also brings the centre three quarters of the way to the point: from 0
    // towards 8 it lands on 6. This happens even when the zoom is already at its floor.
    if (delta > 0)
        m_Center = VecAdd(m_Center, VecScale(VecSubtract(point, m_Center), 0.75f));
    UpdateFormulae(nullptr);
}

// --- record ---

int TxReadCameraRecord(CTxCamera* camera, CTxStream* stream, ZELDWORD end)
{
    if (camera == nullptr || stream == nullptr)
        return 0;
    // The smaller of record end and stream size bounds the loop, so a record end beyond the data
    // is not followed.
    const std::uint64_t limit = std::min<std::uint64_t>(end, stream->GetTotalStreamSize());
    // Held back until all children are read. Starting from the present up vector keeps it when the
    // record has none.
    VTriple up = camera->GetUp();
    while (TxReadChildHeader(stream, limit))
    {
        // Taken before the payload is read, so the skip after the switch reaches the next child
        // even if this one is unknown or only partly read.
        const std::uint64_t childEnd = TxChildEnd(stream);
        stream->SetProcessedChunkFlag(0);
        std::int32_t value = 0;
        float single = 0.0f;
        VTriple triple{};
        float matrix[16];
        switch (stream->GetInputChunkTag())
        {
        case TX_CHUNK_CAMERA_TYPE:
            // As with the other children, the setter runs only if the read succeeds; otherwise the
            // camera keeps its value.
            if (TxReadFixedChild(stream, 4, &value))
                camera->SetType(static_cast<ECameraType>(value));
            break;
        case TX_CHUNK_CAMERA_SOLIDS_STYLE:
            if (TxReadFixedChild(stream, 4, &value))
                camera->SetViewSolidsStyle(value);
            break;
        case TX_CHUNK_CAMERA_CENTER:
            if (TxReadFixedChild(stream, 12, &triple))
                camera->SetCenter(triple, 0);
            break;
        case TX_CHUNK_CAMERA_ATTITUDE:
            if (TxReadFixedChild(stream, 12, &triple))
                camera->SetAttitude(triple, 0);
            break;
        case TX_CHUNK_CAMERA_ZOOM:
            if (TxReadFixedChild(stream, 64, matrix))
                camera->SetZoomMatrix(matrix);
            break;
        case TX_CHUNK_CAMERA_DIRECTION:
            if (TxReadFixedChild(stream, 12, &triple))
                camera->SetDirection(triple, 0);
            break;
        case TX_CHUNK_CAMERA_UP:
            if (TxReadFixedChild(stream, 12, &triple))
                up = triple;
            break;
        case TX_CHUNK_CAMERA_FOV:
            if (TxReadFixedChild(stream, 4, &single))
                camera->SetPerspective(single);
            break;
        default:
            break;
        }
        TxSkipTo(stream, childEnd);
        stream->SetProcessedChunkFlag(1);
    }
    // Leaves the stream at the end of the record wherever the loop stopped.
    TxSkipTo(stream, limit);
    camera->SetUp(up, 1);
    return 1;
}
