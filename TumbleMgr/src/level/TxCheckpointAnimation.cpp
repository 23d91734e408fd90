// The checkpoint's camera moves: the queue of path nodes, timed jumps, orbits and the per-frame
// step that plays them on the checkpoint clock.
#include <cmath>
#include <limits>

#include "TxCheckpoint.h"
#include "TxMatrix.h"

namespace
{

// Moves the checkpoint camera by blending eye, centre and up from start to target values held in
// members. A path node, a jump or a direct setter fills those vectors, KeepStartMatrices follows,
// and Animate then adds the scaled differences to the kept matrices. Action turns the clock into a
// fraction for timed moves and, when one ends, lets ProcessTopPathNode start the next queued node.
// The setters skip the clock and apply the whole step at once.
VTriple Normalised(VTriple v)
{
    VecNormalize(v);
    return v;
}

void Translation(const VTriple& p, float out[16])
{
    MatIdentity(out);
    out[12] = p.x;
    out[13] = p.y;
    out[14] = p.z;
}

// Script numbers become integers by saturation: out-of-range and NaN never reach an undefined
// conversion.
std::int64_t SaturatedInteger(double value)
{
    // NaN must go first: it fails both range comparisons below and would otherwise reach the cast.
    if (std::isnan(value))
        return 0;
    // The limit lies a little under 2^63, so values close to the edge saturate early instead of
    // overflowing.
    if (value >= 9.2e18)
        return std::numeric_limits<std::int64_t>::max();
    if (value <= -9.2e18)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

// now + seconds in milliseconds, never before now and never wrapping.
std::uint64_t EndTime(std::uint64_t now, double seconds)
{
    // Fractions of a millisecond are cut off: 1.5 gives 1500, while 0.0004 gives 0 and therefore
    // now.
    const std::int64_t ms = SaturatedInteger(seconds * 1000.0);
    if (ms <= 0)
        return now;
    const std::uint64_t add = static_cast<std::uint64_t>(ms);
    // Comparing with the room left above now avoids forming a sum that could wrap.
    return add > std::numeric_limits<std::uint64_t>::max() - now ? std::numeric_limits<std::uint64_t>::max()
                                                                 : now + add;
}

} // namespace

// The queue keeps its hold on the returned node, which is released once it is played or cleared.
CTxCheckpointPathNode* CTxCheckpoint::GetPathNode(std::int32_t index) const
{
    if (index < 0 || static_cast<ZELDWORD>(index) >= m_PathNodes.GetSize())
        return nullptr;
    return m_PathNodes[static_cast<ZELDWORD>(index)];
}

// A move already running goes on, because its vectors were copied out of the node when it started.
void CTxCheckpoint::ClearPathNodes()
{
    for (ZELDWORD i = 0; i < m_PathNodes.GetSize(); ++i)
        m_PathNodes[i]->Release();
    m_PathNodes.Clear();
}

// Takes h as the finished fraction, 0 for start and 1 for target, and does not clamp it; callers
// keep it in range.
void CTxCheckpoint::Animate(float h)
{
    // The quarter sine starts fast and slows towards the end: 0.5 becomes about 0.71, while 0 and
    // 1 keep their places.
    if (m_nEasing == 1)
        h = std::sin(h * 1.5707964f);
    float step[16];
    float moved[16];
    // With start x 10, target x 30 and h 0.25 the step is 5 and the eye lands at 15. This holds
    // only if m_StartMatrix has the position that m_StartEye names.
    Translation(VecScale(VecSubtract(m_TargetEye, m_StartEye), h), step);
    MatMultiply(m_StartMatrix, step, moved);
    const VTriple eye{moved[12], moved[13], moved[14]};
    float centreStep[16];
    float centreMoved[16];
    Translation(VecScale(VecSubtract(m_TargetCenter, m_StartCenter), h), centreStep);
    MatMultiply(m_StartCenterMatrix, centreStep, centreMoved);
    const VTriple centre{centreMoved[12], centreMoved[13], centreMoved[14]};
    const VTriple up = Normalised(VecAdd(m_StartUp, VecScale(VecSubtract(m_TargetUp, m_StartUp), h)));
    const VTriple f = Normalised(VecSubtract(centre, eye));
    const VTriple s = VecCross(f, up);
    float m[16];
    // Starting from the current matrix preserves elements 3, 7, 11 and 15, which the lines below
    // don't write.
    MatCopy(m, GetMatrix());
    m[0] = s.x, m[1] = s.y, m[2] = s.z;
    m[4] = up.x, m[5] = up.y, m[6] = up.z;
    m[8] = f.x, m[9] = f.y, m[10] = f.z;
    m[12] = eye.x, m[13] = eye.y, m[14] = eye.z;
    // The flag is down just for this SetMatrix and is 1 afterwards, whatever it was before. The
    // centre object gets its own blended matrix below.
    m_bPercolate = 0;
    SetMatrix(m, 1);
    m_bPercolate = 1;
    if (m_pCenter != nullptr)
    {
        m_pCenter->SetPercolateTransforms(0);
        m_pCenter->SetMatrix(centreMoved, 1);
        m_pCenter->SetPercolateTransforms(1);
    }
}

// Starts the oldest queued node, but only when idle, so callers may invoke it after any change to
// the queue.
void CTxCheckpoint::ProcessTopPathNode()
{
    if (m_bAnimating != 0 || m_PathNodes.GetSize() == 0)
        return;
    CTxCheckpointPathNode* node = m_PathNodes[0];
    // Off the queue, the node is this function's to release, which happens after its last value is
    // read.
    m_PathNodes.RemoveAt(0);
    // First snaps the camera from where it is to the node's start, as a full step with h = 1.
    m_StartEye = GetCheckpointVertex();
    m_StartCenter = GetCheckpointCenterVertex();
    m_StartUp = GetUp();
    m_TargetEye = node->GetStartEye();
    m_TargetCenter = node->GetStartCenter();
    m_TargetUp = node->GetStartUp();
    KeepStartMatrices();
    Animate(1.0f);
    m_dCurrentPathNodeID = node->GetID();
    m_StartEye = node->GetStartEye();
    m_StartCenter = node->GetStartCenter();
    m_StartUp = node->GetStartUp();
    m_TargetEye = node->GetEndEye();
    m_TargetCenter = node->GetEndCenter();
    m_TargetUp = node->GetEndUp();
    const std::uint64_t now = TxGetCheckpointClock();
    m_nStartTime = now;
    m_nEndTime = EndTime(now, node->GetTotalTime());
    // The matrices are kept a second time because the snap moved the camera; the timed move has to
    // build on the new position.
    KeepStartMatrices();
    m_bAnimating = 1;
    node->Release();
}

int CTxCheckpoint::Action(float dt)
{
    if (m_bAnimating != 0)
    {
        const std::uint64_t now = TxGetCheckpointClock();
        // If the clock reads earlier than the start, the camera holds still, since the unsigned
        // subtraction below would wrap.
        if (now >= m_nStartTime)
        {
            // Capping at the end time makes the last step land on the target even when a frame
            // comes late.
            const std::uint64_t t = now < m_nEndTime ? now : m_nEndTime;
            // A move without duration goes straight to its end and avoids 0/0. Otherwise start
            // 1000, end 3000 and now 1500 give 0.25.
            const float h = m_nEndTime == m_nStartTime
                                ? 1.0f
                                : static_cast<float>(static_cast<double>(t - m_nStartTime) /
                                                     static_cast<double>(m_nEndTime - m_nStartTime));
            Animate(h);
            // A non-zero answer keeps the move alive, so the next frame applies h = 1 and asks
            // again.
            if (t >= m_nEndTime && OnAnimationDone(m_dCurrentPathNodeID) == 0)
            {
                m_bAnimating = 0;
                m_nEasing = 0;
                ProcessTopPathNode();
            }
        }
    }
    // The animator, "OnAction" and the due timers run as for every world object.
    return CTxWorldObject::Action(dt);
}

void CTxCheckpoint::AddAnimationPath(double id, const VTriple& startEye, const VTriple& startCenter,
                                     const VTriple& startUp, const VTriple& endEye, const VTriple& endCenter,
                                     const VTriple& endUp, float time)
{
    // The id loses its fraction, so 7.9 is reported as 7 when the move ends.
    m_PathNodes.Add(new CTxCheckpointPathNode(static_cast<double>(SaturatedInteger(id)), startEye, startCenter, startUp,
                                              endEye, endCenter, endUp, time));
    ProcessTopPathNode();
}

// Equal start and target for centre and up leave them in place, yet Animate still turns the camera
// to face the centre from the new eye. Without a centre object the origin stands in.
void CTxCheckpoint::SetCameraEye(const VTriple& eye)
{
    m_TargetEye = eye;
    m_StartEye = GetCenter();
    m_TargetCenter = m_StartCenter = m_pCenter != nullptr ? m_pCenter->GetCenter() : VTriple{};
    m_TargetUp = m_StartUp = GetUp();
    KeepStartMatrices();
    Animate(1.0f);
}

void CTxCheckpoint::SetCameraCenter(const VTriple& centre)
{
    m_TargetCenter = centre;
    m_StartCenter = m_pCenter != nullptr ? m_pCenter->GetCenter() : VTriple{};
    m_TargetEye = m_StartEye = GetCenter();
    m_TargetUp = m_StartUp = GetUp();
    KeepStartMatrices();
    Animate(1.0f);
}

void CTxCheckpoint::SetCameraUp(const VTriple& up)
{
    // Any usable length will do, as Animate normalises the blended up.
    m_TargetUp = up;
    m_StartUp = GetUp();
    m_TargetEye = m_StartEye = GetCenter();
    m_TargetCenter = m_StartCenter = m_pCenter != nullptr ? m_pCenter->GetCenter() : VTriple{};
    KeepStartMatrices();
    Animate(1.0f);
}

// Only sets up the move; the camera first changes in the next Action, even for zero seconds.
void CTxCheckpoint::JumpToPoint(const VTriple& eye, const VTriple& centre, const VTriple& up, double seconds, double id,
                                int easing)
{
    ClearPathNodes();
    m_dCurrentPathNodeID = static_cast<double>(SaturatedInteger(id));
    m_StartCenter = m_pCenter != nullptr ? m_pCenter->GetCenter() : VTriple{};
    m_StartEye = GetCenter();
    m_StartUp = GetUp();
    m_TargetEye = eye;
    m_TargetCenter = centre;
    const float length = std::sqrt(VecDot(up, up));
    // An up too short to give a direction, or NaN, falls back to the Y axis.
    m_TargetUp = length < 0.0001f || std::isnan(length) ? VTriple{0, 1, 0} : Normalised(up);
    const std::uint64_t now = TxGetCheckpointClock();
    m_nStartTime = now;
    m_nEndTime = EndTime(now, seconds);
    KeepStartMatrices();
    m_nEasing = easing != 0 ? 1 : 0;
    m_bAnimating = 1;
}

void CTxCheckpoint::SpinAboutPoint(double steps, float angle, float seconds, const VTriple& point)
{
    ClearPathNodes();
    m_StartCenter = m_pCenter != nullptr ? m_pCenter->GetCenter() : VTriple{};
    m_StartEye = GetCenter();
    m_StartUp = GetUp();
    KeepStartMatrices();
    std::int64_t n = SaturatedInteger(steps);
    // At least three stops keep the divisor n - 1 above zero; the upper limit bounds the queue.
    if (n <= 2)
        n = 3;
    if (n >= 101)
        n = 100;
    // Every stop reuses this offset, so the camera travels round the point without changing its
    // viewing direction.
    const VTriple offset = VecSubtract(m_StartCenter, m_StartEye);
    const VTriple radial = VecSubtract(m_StartEye, point);
    // The radius includes the height difference, while the stops lie at point.y: an eye 3 across
    // and 4 up circles at 5.
    const float r = std::sqrt(VecDot(radial, radial));
    const float a0 = GetXZAngleFromVector(Normalised(radial));
    const float a1 = a0 + angle;
    VTriple previousEye = m_StartEye;
    VTriple previousCentre = m_StartCenter;
    for (std::int64_t i = 0; i < n; ++i)
    {
        // Both ends of the arc are stops: n = 3 and angle 1 give a0, a0 + 0.5 and a0 + 1.
        const float a = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(n - 1);
        const VTriple e{point.x + r * std::cos(a), point.y, point.z + r * std::sin(a)};
        const VTriple c = VecAdd(e, offset);
        // Each node starts where the previous one ended, and time is shared evenly: 6 seconds over
        // 3 nodes is 2 each.
        m_PathNodes.Add(new CTxCheckpointPathNode(static_cast<double>(i + 1), previousEye, previousCentre, m_StartUp, e,
                                                  c, m_StartUp, seconds / static_cast<float>(n)));
        previousEye = e;
        previousCentre = c;
    }
    m_nEasing = 0;
    // Any running move must be dropped here, or ProcessTopPathNode would return without starting
    // the orbit.
    m_bAnimating = 0;
    ProcessTopPathNode();
}
