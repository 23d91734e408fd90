// The parrot's behaviour machine: records, the per-type steps, flights, clicks and rages.
#include <cmath>
#include <cstring>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxCheckpoint.h"
#include "TxMatrix.h"
#include "TxParrot.h"
#include "TxRandom.h"
#include "TxSoundClipMgr.h"
#include "TxStockAssets.h"
#include "TxTriggerBox.h"
#include "TxVariant.h"
#include "TxWorldObjectIterator.h"
#include "zelASource.h"
#include "zelGameModule.h"

namespace
{

// The angles in this code are radians, and the times are the units of dt that Action receives.
constexpr float kHalfPi = 1.570795f;
constexpr float kFullTurn = 6.2831855f;
constexpr float kRadius = 15.0f;
// This is 105.5, the middle frame of motion 3 (91 to 120).
constexpr float kPose = (91.0f + 120.0f) * 0.5f; // the sleeping and thinking pose
constexpr float kRageRadius = 20.0f;
// Added to the circle angle as dt times this rate, so a rage circle takes about 0.72 time units
// per lap (6.283 / 8.727).
constexpr float kRageTurnRate = 8.726646f;

struct MotionRange
{
    float start;
    float end;
};

// Talking spans entries 0 to 2 as one range, and random idle motions use entries 0 to 5. The
// flight code repeats the bounds of entries 6, 7 and 8 as literals, and Action_Idle does the same
// with entry 9, so a change here must be made there too.
constexpr MotionRange kMotions[10] = {{1, 30},    {31, 60},   {61, 90},   {91, 120},  {121, 150},
                                      {151, 180}, {181, 200}, {201, 364}, {365, 380}, {381, 400}};

// The result runs from 0 to n - 1, and n must not be zero because it is the divisor.
std::uint32_t Rand(std::uint32_t n)
{
    return TxRandom::Next() % n;
}

// Gives 1.000 to 15.999 in steps of a thousandth.
float RandomIdleTime()
{
    return static_cast<float>(Rand(15000) + 1000) / 1000.0f;
}

// The span is 89, so the result runs from 1/60 to 89/60, about 0.017 to 1.483. Targets above the
// talk cycle of 1.2 wrap round in UpdateKeyframeDefault: a time of 1.35 gives Frac(1.125) = 0.125,
// which is frame 12.1.
float RandomTalkTarget()
{
    const int span = static_cast<int>(kMotions[2].end - kMotions[0].start);
    return (kMotions[0].start + static_cast<float>(Rand(static_cast<std::uint32_t>(span)))) / 60.0f;
}

// Truncation is towards zero, so a negative input keeps its sign: -0.25 stays -0.25.
float Frac(float x)
{
    return x - std::trunc(x);
}

float Length(const VTriple& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

VTriple Normalised(VTriple v)
{
    VecNormalize(v);
    return v;
}

// A(v): the heading of v as the flights measure it.
float Heading(const VTriple& v)
{
    return CTxParrot::GetXZAngleFromVector(v) - kHalfPi;
}

// R_y(a) · T(p).
void Placement(float angle, const VTriple& p, float out[16])
{
    float rotation[16];
    float move[16];
    MatBuildAxisRotation(VTriple{0, 1, 0}, angle, rotation);
    MatIdentity(move);
    move[12] = p.x;
    move[13] = p.y;
    move[14] = p.z;
    MatMultiply(rotation, move, out);
}

bool MainPlayIsActive()
{
    CZelGameModule* active = GetActiveGameModule();
    void* mainPlay = FindGameModule("MainPlay");
    return active != nullptr && mainPlay != nullptr && static_cast<void*>(active) == mainPlay;
}

// Fields not set here are value-initialised, so callers fill in just those their behaviour reads.
ParrotBehaviorDetails Record(std::int32_t type, EParrotTransitionStyle style)
{
    ParrotBehaviorDetails record{};
    record.type = type;
    record.style = style;
    return record;
}

} // namespace

// Returns 0 and leaves start and end untouched when the motion is outside 0 to 9.
int CTxParrot::GetAnimationRange(std::int32_t motion, float& start, float& end)
{
    if (motion < 0 || motion > 9)
        return 0;
    start = kMotions[motion].start;
    end = kMotions[motion].end;
    return 1;
}

// Each change of behaviour goes through here. A record with an unknown type is dropped silently,
// and so is a TX_PARROT_IF_IDLE record when the parrot is not idle. Callers get no result, so they
// must check m_Behavior if it matters.
void CTxParrot::SetBehavior(const ParrotBehaviorDetails& record)
{
    if (record.type < TX_PARROT_IDLE || record.type > TX_PARROT_RAGE)
        return;
    if (!(record.style == TX_PARROT_REPLACE ||
          (record.style == TX_PARROT_IF_IDLE && m_Behavior.type == TX_PARROT_IDLE)))
        return;
    m_Behavior = record;
    // Action_FastWakeup blends from this frame, so it has to be taken before the new behaviour
    // moves the pose.
    m_Behavior.startKeyframe = m_fKeyframe;
    // The old sound must stop before the Begin calls, because BeginFlying and BeginTalking start
    // sounds of their own.
    if (m_pSource != nullptr)
        StopSoundClipSource(m_pSource);
    m_fElapsed = 0.0f;
    if (m_Behavior.type == TX_PARROT_IDLE)
        BeginIdle();
    else if (m_Behavior.type == TX_PARROT_TALKING)
        BeginTalking();
    else if (m_Behavior.type == TX_PARROT_FLYING)
        BeginFlying(m_Behavior);
    SetModelKeyframe(m_fRangeStart);
}

// The common end of the behaviours: it hides the thought cloud and installs an idle record. It
// overwrites m_Behavior and zeroes m_fElapsed, so a caller must copy whatever it still needs from
// them first.
void CTxParrot::ResetToIdle()
{
    m_fCloudShown = 0.0f;
    m_fCloudProgress = 0.0f;
    m_fBalloonSize = 5.0f;
    m_pBalloonMaterial = nullptr;
    float m[16];
    MatCopy(m, GetMatrix());
    SetMatrix(m, 1);
    SetBehavior(Record(TX_PARROT_IDLE, TX_PARROT_REPLACE));
}

// m_fKeyframe is left alone here. If it is not zero, the zero cycle makes Action_Idle treat the
// motion as finished on its next step with a positive dt, and that sets the frame to 0.
void CTxParrot::BeginIdle()
{
    m_fRangeStart = 0.0f;
    m_fRangeEnd = 0.0f;
    m_fCycle = 0.0f;
    m_fAnimTime = 0.0f;
    m_fIdleCountdown = RandomIdleTime();
}

// Maps the animation time to a frame in the current range. With range 1 to 30 and cycle 0.8, a
// time of 0.4 gives 1 + 0.5 * 29 = 15.5. A zero cycle means no motion is set, and returning early
// avoids dividing by it.
void CTxParrot::UpdateKeyframeDefault()
{
    if (m_fCycle == 0.0f)
        return;
    m_fKeyframe = m_fRangeStart + Frac(m_fAnimTime / m_fCycle) * (m_fRangeEnd - m_fRangeStart);
}

void CTxParrot::ShowKeyframe(float frame)
{
    m_fKeyframe = frame;
    SetModelKeyframe(frame);
}

// Runs one step: it advances the shared clocks, lets the current behaviour move the parrot or
// choose a frame, then updates the model and the cloud. m_fElapsed counts from the last
// SetBehavior, and most steps derive their pose from it instead of adding up dt.
int CTxParrot::Action(float dt)
{
    TryEnsureModel();
    const float k0 = m_fKeyframe;
    m_fElapsed += dt;
    m_fClickTimer += dt;
    // Clicks are counted in windows of 8 that start regardless of when a click arrives, since a
    // click does not restart the timer. A click at 7.9 is forgotten 0.1 later.
    if (m_fClickTimer > 8.0f)
    {
        m_fClickTimer = 0.0f;
        m_nClicks = 0;
    }
    switch (m_Behavior.type)
    {
    case TX_PARROT_IDLE:
        Action_Idle(dt);
        break;
    case TX_PARROT_TALKING:
        Action_Talk(dt);
        break;
    case TX_PARROT_FLYING:
        Action_FlyTo(dt);
        break;
    case TX_PARROT_SLEEPING:
        Action_Sleeping(dt);
        break;
    case TX_PARROT_THINKING:
        Action_Thinking(dt);
        break;
    case TX_PARROT_WAKING:
        Action_FastWakeup(dt);
        break;
    case TX_PARROT_RAGE:
        Action_Rage(dt);
        break;
    default:
        break;
    }
    // Covers steps that only write m_fKeyframe; those using ShowKeyframe have already updated the
    // model.
    if (m_fKeyframe != k0)
        SetModelKeyframe(m_fKeyframe);
    if (m_fCloudShown != 0.0f)
        AnimateThoughtCloud(dt);
    return 0;
}

// Sleeping, hopping and thinking are held back only while MainPlay is active, a help bubble is
// showing and the owner is not a trainer set. A parrot with no owner set counts as non-trainer.
bool CTxParrot::SpecialActionsAllowed()
{
    if (!MainPlayIsActive())
        return true;
    CTxParrotPlayHooks* hooks = TxGetParrotPlayHooks();
    const bool bubble = hooks != nullptr && hooks->IsHelpBubbleShown();
    const bool trainer = m_pOwnerSet != nullptr && m_pOwnerSet->IsTrainerSet() != 0;
    return !(bubble && !trainer);
}

void CTxParrot::Action_Idle(float dt)
{
    // Frame 0 means the parrot is at rest, and any other value means a motion is playing.
    if (m_fKeyframe == 0.0f)
    {
        m_fIdleCountdown -= dt;
        if (m_fIdleCountdown <= 0.0f)
        {
            const CTxVariant* active = GetProperty("Active");
            // A parrot without an Active property counts as active.
            if (active == nullptr || active->GetBool(0) != 0)
            {
                const bool special = SpecialActionsAllowed();
                if (Rand(100) < 75)
                {
                    const std::uint32_t motion = Rand(6);
                    m_fRangeStart = kMotions[motion].start;
                    m_fRangeEnd = kMotions[motion].end;
                    m_fCycle = 0.8f;
                    // A tiny non-zero frame marks the motion as started, so the next step takes
                    // the playing branch instead of the countdown.
                    m_fKeyframe = 0.001f;
                    if (Rand(25) == 0)
                        PlaySquawk();
                }
                else if (special)
                {
                    // The tests fall through: a roll of 10 with sleeping not allowed tries a hop,
                    // and with hops not allowed too it becomes a thought. With everything allowed,
                    // the overall odds per countdown are 75% motion, 5% sleep, 9.5% hop and 10.5%
                    // thought.
                    const std::uint32_t r = Rand(100);
                    if (r < 20 && m_bSleepingAllowed != 0)
                        FallAsleep();
                    else if (r < 58 && m_bHopsAllowed != 0)
                        FlyToHop();
                    else if (m_bThinkingAllowed != 0)
                        Think(static_cast<EParrotThought>(Rand(7) + 2));
                }
            }
            m_fIdleCountdown = RandomIdleTime();
        }
        return;
    }
    m_fAnimTime += dt;
    if (m_fAnimTime <= m_fCycle)
    {
        UpdateKeyframeDefault();
        return;
    }
    // The click motion plays once forwards and then once backwards. Swapping the bounds makes this
    // test fail the second time, so the motion ends after two cycles of 0.8. The exact comparison
    // works because the bounds are copied from whole-number constants.
    if (m_fRangeStart == 381.0f && m_fRangeEnd == 400.0f)
    {
        m_fAnimTime = 0.0f;
        m_fKeyframe = 400.0f;
        m_fRangeStart = 400.0f;
        m_fRangeEnd = 381.0f;
        return;
    }
    m_fAnimTime = 0.0f;
    m_fKeyframe = 0.0f;
    m_fRangeStart = 0.0f;
    m_fRangeEnd = 0.0f;
}

void CTxParrot::BeginTalking()
{
    m_fRangeStart = kMotions[0].start;
    m_fRangeEnd = kMotions[2].end;
    m_fCycle = 1.2f;
    m_fAnimTime = 0.0f;
    ContinueTalking();
}

// Chooses the next point for the talk to sweep to, and is called at the start and each time a
// target is reached. The duration is tested only here, so a talk runs on until its current sweep
// ends. A duration of zero or less never ends it.
void CTxParrot::ContinueTalking()
{
    if (m_Behavior.duration > 0.0f && m_fElapsed > m_Behavior.duration)
    {
        m_fTalkTarget = 0.0f;
        m_fKeyframe = m_fRangeStart;
        ResetToIdle();
        return;
    }
    m_fTalkTarget = RandomTalkTarget();
    m_nTalkDirection = m_fTalkTarget > m_fAnimTime ? 1 : -1;
    PlayTalk();
}

// The animation time swings back and forth between random targets instead of looping, with speed
// scaling the swing.
void CTxParrot::Action_Talk(float dt)
{
    if (m_nTalkDirection < 0)
    {
        m_fAnimTime -= dt * m_Behavior.speed;
        if (m_fAnimTime <= m_fTalkTarget)
            ContinueTalking();
    }
    else
    {
        m_fAnimTime += dt * m_Behavior.speed;
        if (m_fAnimTime >= m_fTalkTarget)
            ContinueTalking();
    }
    // ContinueTalking may have just returned the parrot to idle.
    if (m_Behavior.type == TX_PARROT_TALKING)
        UpdateKeyframeDefault();
}

// Plans a path of three parts: a takeoff arc, a straight run and a landing arc. The order matters,
// because the takeoff exit depends on a1, the landing start angle b0 on that exit, and the landing
// entry on b0. Each arc keeps the height of its own end, so height changes along the straight run.
void CTxParrot::BeginFlying(ParrotBehaviorDetails& record)
{
    const VTriple up{0, 1, 0};
    const VTriple d0 = GetDirectionVector();
    const VTriple p0 = GetCenter();
    const VTriple p1 = record.targetPoint;
    const VTriple d1 = record.targetDirection;
    // Puts the circle centre 15 units to the side. For a direction of (0,0,1) the cross product is
    // (-1,0,0), so the bird starts at angle 0 on the circle.
    const VTriple c0 = VecAdd(p0, VecScale(VecCross(d0, up), kRadius));
    const float a0 = Heading(d0);
    float a1 = Heading(Normalised(VecSubtract(p1, p0)));
    // Keeps the sweep running towards larger angles: from 3.0 to 1.0 becomes 3.0 to 7.283. The
    // landing arc does the same below.
    if (a1 < a0)
        a1 += kFullTurn;
    const VTriple e0{c0.x + kRadius * std::cos(a1), c0.y, c0.z + kRadius * std::sin(a1)};
    const VTriple c1 = VecAdd(p1, VecScale(VecCross(d1, up), kRadius));
    const float b0 = Heading(Normalised(VecSubtract(p1, e0)));
    float b1 = Heading(d1);
    if (b1 < b0)
        b1 += kFullTurn;
    const VTriple e1{c1.x + kRadius * std::cos(b0), c1.y, c1.z + kRadius * std::sin(b0)};
    record.takeoffCentre = c0;
    record.takeoffRadius = kRadius;
    record.takeoffStartAngle = a0;
    record.takeoffEndAngle = a1;
    record.takeoffExit = e0;
    record.landingEntry = e1;
    record.landingCentre = c1;
    record.landingRadius = kRadius;
    record.landingStartAngle = b0;
    record.landingEndAngle = b1;
    // Speed zero means an immediate move, which also keeps Action_FlyTo from dividing by zero. The
    // owner set gets no OnParrotFlightComplete call in this case.
    if (record.speed == 0.0f)
    {
        // The record may be m_Behavior itself, which this call overwrites, so the lines below use
        // the local copies b1 and p1.
        ResetToIdle();
        float m[16];
        Placement(b1, p1, m);
        SetMatrix(m, 0);
        MoveSource(p1);
        return;
    }
    EnsureSource();
    if (m_pSource != nullptr)
    {
        SetSoundClipGain(m_pSource, 2.0f);
        // The pitch varies from 0.85 to 1.049, so flights do not all sound alike.
        m_pSource->SetPitch(static_cast<float>(850 + Rand(200)) / 1000.0f);
        PlayObjectSoundClip(m_pSource, "WINGFLAP", 1);
    }
}

// Places the bird from m_fElapsed alone. Speed sets time, not distance per time: at speed 1 the
// parts take 0.5, 1 and 0.5 however far the target is, and at speed 2 the whole flight takes 1.
void CTxParrot::Action_FlyTo(float dt)
{
    const ParrotBehaviorDetails& f = m_Behavior;
    const float speed = f.speed;
    const float t = m_fElapsed;
    const float tt = 0.5f / speed;
    const float tv = 1.0f / speed;
    const float tl = 0.5f / speed;
    // The flapping range 201 to 364 is split over the three parts at about 254.8 and 308.6, so the
    // wing motion carries on across each join.
    const float q1 = 201.0f + (364.0f - 201.0f) * 0.33f;
    const float q2 = 201.0f + (364.0f - 201.0f) * 0.66f;
    (void)dt;
    VTriple position{};
    float angle = 0.0f;
    bool complete = false;
    if (t < tt)
    {
        angle = f.takeoffStartAngle + (f.takeoffEndAngle - f.takeoffStartAngle) * t / tt;
        // The first quarter of the takeoff plays frames 181 to 200, and the rest begins the
        // flapping. The landing mirrors this, with frames 365 to 380 in its last quarter.
        m_fKeyframe = t < 0.25f * tt ? 181.0f + (200.0f - 181.0f) * t / (0.25f * tt)
                                     : 201.0f + (q1 - 201.0f) * (t - 0.25f * tt) / (0.75f * tt);
        position = VTriple{f.takeoffCentre.x + f.takeoffRadius * std::cos(angle), f.takeoffCentre.y,
                           f.takeoffCentre.z + f.takeoffRadius * std::sin(angle)};
    }
    else if (t < tt + tv)
    {
        const float u = t - tt;
        m_fKeyframe = q1 + (q2 - q1) * u / tv;
        position = VecAdd(f.takeoffExit, VecScale(VecSubtract(f.landingEntry, f.takeoffExit), u / tv));
        if (m_fKeyframe >= 254.0f && m_fKeyframe <= 354.0f)
            position.y += 2.0f * std::sin(((m_fKeyframe - 254.0f) * 6.0f / (354.0f - 254.0f)) * kFullTurn);
        angle = Heading(Normalised(VecSubtract(f.landingEntry, f.takeoffExit)));
    }
    else if (t < tt + tv + tl)
    {
        const float v = t - tt - tv;
        angle = f.landingStartAngle + (f.landingEndAngle - f.landingStartAngle) * v / tl;
        m_fKeyframe = v < 0.75f * tl ? q2 + (364.0f - q2) * v / (0.75f * tl)
                                     : 365.0f + (380.0f - 365.0f) * (v - 0.75f * tl) / (0.25f * tl);
        position = VTriple{f.landingCentre.x + f.landingRadius * std::cos(angle), f.landingCentre.y,
                           f.landingCentre.z + f.landingRadius * std::sin(angle)};
    }
    else
    {
        // The target and angle are copied before ResetToIdle, because f refers to m_Behavior and
        // would then show the idle record.
        position = f.targetPoint;
        angle = f.landingEndAngle;
        ResetToIdle();
        complete = true;
    }
    float m[16];
    Placement(angle, position, m);
    SetMatrix(m, 0);
    MoveSource(position);
    // The owner is told last, when the parrot is idle and in place, so a behaviour it starts from
    // this call is not undone by the placement above.
    if (complete && m_pOwnerSet != nullptr)
        m_pOwnerSet->OnParrotFlightComplete(this);
}

void CTxParrot::FlyToPoint(const VTriple& point, const VTriple& direction, int hop, EParrotTransitionStyle style,
                           float speed)
{
    ParrotBehaviorDetails record = Record(TX_PARROT_FLYING, style);
    record.targetPoint = point;
    record.targetDirection = direction;
    record.speed = speed;
    // A hop aims above and behind the given point: (0,10,0) with direction (0,0,1) becomes
    // (0,13.15,-1.5).
    if (hop != 0)
    {
        record.targetPoint.y += 3.15f;
        record.targetPoint = VecSubtract(record.targetPoint, VecScale(direction, 1.5f));
    }
    SetBehavior(record);
}

// Does nothing unless the owner set, or the world when there is none, holds both the named perch
// and an object called Pimento.
void CTxParrot::FlyToPerch(const char* perchName, float speed, const VTriple& direction)
{
    CTxBasicDominoSet* set = m_pOwnerSet != nullptr ? m_pOwnerSet : GetWorld();
    if (set == nullptr)
        return;
    CTxWorldObject* perch = set->GetObject(perchName != nullptr ? perchName : "", nullptr, TX_HINT_NAMED_PART_KINDS);
    if (perch == nullptr || set->GetObject("Pimento", nullptr, TX_HINT_PARROT | TX_HINT_WORLD_OBJECT) == nullptr)
        return;
    VTriple d{0, 0, 1};
    // A direction of almost zero length selects the default of (0,0,1).
    if (Length(direction) > 0.001f)
        d = direction;
    const VTriple seat = GetDirectionVector(perch, m_PerchPos);
    FlyToPoint(VecAdd(perch->GetCenter(), seat), GetDirectionVector(perch, d), 0, TX_PARROT_REPLACE, speed);
}

void CTxParrot::FlyToHop()
{
    CTxParrotPlayHooks* hooks = TxGetParrotPlayHooks();
    if (!MainPlayIsActive() || hooks == nullptr)
        return;
    CTxBasicDominoSet* set = nullptr;
    VTriple cameraCentre{};
    CTxCheckpoint* checkpoint = nullptr;
    if (!hooks->GetHopView(set, cameraCentre, checkpoint) || set == nullptr || checkpoint == nullptr)
        return;
    // With key 255, every trigger box that has a RelatedCamera property qualifies; otherwise its
    // text must equal the one-character key.
    const bool overhead = checkpoint->GetKey() == 255;
    char key[2] = {static_cast<char>(checkpoint->GetKey()), 0};
    T_ZELArray<CTxTriggerBox*> candidates;
    CTxWorldObjectIterator boxes;
    for (CTxWorldObject* object = set->GetFirstObject(TX_HINT_TRIGGER_BOX, boxes); object != nullptr;
         object = set->GetNextObject(boxes))
    {
        auto* box = dynamic_cast<CTxTriggerBox*>(object);
        const CTxVariant* related = object->GetProperty("RelatedCamera");
        if (box == nullptr || related == nullptr)
            continue;
        if (!overhead)
        {
            const CZelString text = related->GetType() == TXVAR_STRING ? related->GetString() : CZelString();
            if (!(text == key))
                continue;
        }
        // A box that is the current hop of any parrot in the set is left out, including this
        // parrot's own.
        bool taken = false;
        CTxWorldObjectIterator parrots;
        for (CTxWorldObject* other = set->GetFirstObject(TX_HINT_PARROT | TX_HINT_WORLD_OBJECT, parrots);
             other != nullptr && !taken; other = set->GetNextObject(parrots))
            if (auto* parrot = dynamic_cast<CTxParrot*>(other))
                taken = parrot->GetCurrentHop() == box;
        if (!taken)
            candidates.Add(box);
    }
    // The extra slot stands for going home. With three free boxes each choice has a chance of one
    // in four, and with none home is certain. The added one also keeps Rand from getting zero.
    const std::uint32_t pick = Rand(candidates.GetSize() + 1);
    const VTriple centre = GetCenter();
    if (pick == candidates.GetSize())
    {
        // Home is the place where the parrot stands the first time this slot is picked.
        if (m_bHomeRecorded == 0)
        {
            m_HomeDirection = GetDirectionVector();
            m_HomePosition = Position();
            m_bHomeRecorded = 1;
        }
        // Moves of less than 20 units are skipped, here and for boxes below.
        if (Length(VecSubtract(centre, m_HomePosition)) >= 20.0f)
        {
            FlyToPoint(m_HomePosition, m_HomeDirection, 0, TX_PARROT_REPLACE, 1.0f);
            // Frees the box for other parrots.
            m_pCurrentHop = nullptr;
        }
        return;
    }
    CTxTriggerBox* box = candidates[pick];
    const VTriple c = box->GetCenter();
    if (Length(VecSubtract(centre, c)) < 20.0f)
        return;
    VTriple d = VecSubtract(cameraCentre, c);
    // Height is dropped before normalising, so the parrot faces the camera level.
    d.y = 0.0f;
    FlyToPoint(c, Normalised(d), 1, TX_PARROT_REPLACE, 1.0f);
    m_pCurrentHop = box;
}

void CTxParrot::FallAsleep()
{
    ParrotBehaviorDetails record = Record(TX_PARROT_SLEEPING, TX_PARROT_REPLACE);
    // Lasts 12 to 26, which leaves room for the 8 of dozing off and the 2 of waking.
    record.duration = static_cast<float>(12 + Rand(15));
    record.speed = 1.0f;
    SetBehavior(record);
}

void CTxParrot::Action_Sleeping(float)
{
    float t = m_fElapsed;
    const float d = m_Behavior.duration;
    if (t < 8.0f)
    {
        // The head nods with a shrinking rise: frame 91 at 0, the full pose 105.5 at 1.33, then
        // back only to about 95.8 at 2.67. The factor (8 - t) / 8 brings it to rest in the pose at
        // 8.
        const float w = std::fabs(std::cos((t / 8.0f) * kHalfPi * 6.0f)) * (8.0f - t) / 8.0f;
        ShowKeyframe(91.0f + (1.0f - w) * (kPose - 91.0f));
    }
    else if (t <= d)
    {
        if (t > d - 2.0f)
        {
            const float x = (t - (d - 2.0f)) / 2.0f;
            ShowKeyframe(91.0f + (kPose - 91.0f) * std::fabs(std::cos(x * 3.14159f / 2.0f)));
            m_fCloudProgress = 1.0f - x;
        }
    }
    else
        ResetToIdle();
    // Read again because ResetToIdle sets the elapsed time to zero.
    t = m_fElapsed;
    if (t >= 4.0f && t < 6.0f)
    {
        m_fCloudShown = 1.0f;
        m_fCloudProgress = (t - 4.0f) / 2.0f;
        m_pBalloonMaterial = TumbleMgr_GetThoughtBalloonMaterial(9);
    }
    m_fBalloonSize = std::cos(2.0f * t) * 0.5f + 5.0f;
}

void CTxParrot::Think(EParrotThought thought)
{
    ParrotBehaviorDetails record = Record(TX_PARROT_THINKING, TX_PARROT_REPLACE);
    record.thought = thought;
    // Lasts 6 to 10, so the opening 2 and closing 2 never overlap.
    record.duration = static_cast<float>(6 + Rand(5));
    record.speed = 1.0f;
    SetBehavior(record);
}

void CTxParrot::Action_Thinking(float)
{
    const float t = m_fElapsed;
    const float d = m_Behavior.duration;
    if (t < 2.0f)
    {
        ShowKeyframe(91.0f + (t / 2.0f) * (kPose - 91.0f));
        m_fCloudShown = 1.0f;
        m_fCloudProgress = t / 2.0f;
        m_pBalloonMaterial = TumbleMgr_GetThoughtBalloonMaterial(m_Behavior.thought);
    }
    else if (t <= d)
    {
        if (t > d - 2.0f)
        {
            const float x = (t - (d - 2.0f)) / 2.0f;
            ShowKeyframe(91.0f + (1.0f - x) * (kPose - 91.0f));
            m_fCloudProgress = 1.0f - x;
        }
    }
    else
        ResetToIdle();
    m_fBalloonSize = 5.0f;
}

void CTxParrot::FastWakeup()
{
    ParrotBehaviorDetails record = Record(TX_PARROT_WAKING, TX_PARROT_REPLACE);
    record.duration = 0.5f;
    record.speed = 1.0f;
    SetBehavior(record);
    PlaySquawk();
}

void CTxParrot::Action_FastWakeup(float)
{
    const float t = m_fElapsed;
    const float d = m_Behavior.duration;
    if (t >= d)
    {
        ResetToIdle();
        return;
    }
    // Blends from the frame held when woken to frame 1: from 105.5, halfway through gives 53.25.
    ShowKeyframe(1.0f + (m_Behavior.startKeyframe - 1.0f) * (1.0f - t / d));
    m_fCloudShown = 0.0f;
}

void CTxParrot::Rage()
{
    if (m_bRageAllowed == 0)
        return;
    ParrotBehaviorDetails record = Record(TX_PARROT_RAGE, TX_PARROT_REPLACE);
    record.duration = 6.0f;
    record.speed = 1.0f;
    SetBehavior(record);
    PlaySquawk();
    // The return place is stored before Action_Rage first moves the bird.
    m_RageReturnPoint = Position();
    m_RageReturnDirection = GetDirectionVector();
    m_nClicks = 0;
    m_fClickTimer = 0.0f;
    m_bCircling = 0;
    m_fCircleAngle = 0.0f;
    m_fCloudShown = 1.0f;
    m_fBalloonSize = 5.0f;
    m_pBalloonMaterial = TumbleMgr_GetThoughtBalloonMaterial(1);
}

// Runs in stages: a short launch of 0.2, then chasing the cursor or circling until the duration
// ends, then an ordinary flight back to the stored place.
void CTxParrot::Action_Rage(float dt)
{
    const float t = m_fElapsed;
    const float d = m_Behavior.duration;
    if (t < 0.2f)
    {
        ShowKeyframe(181.0f + (200.0f - 181.0f) * t / 0.2f);
        float step[16];
        float moved[16];
        const VTriple forward = VecScale(GetDirectionVector(), dt * 15.0f);
        MatIdentity(step);
        step[12] = forward.x;
        step[13] = forward.y;
        step[14] = forward.z;
        MatMultiply(GetMatrix(), step, moved);
        SetMatrix(moved, 1);
        m_fCloudProgress = t / 0.2f;
        return;
    }
    if (t >= d)
    {
        float m[16];
        MatCopy(m, GetMatrix());
        SetMatrix(m, 1);
        // The cloud stays visible during this flight, since only ResetToIdle at its end clears it.
        FlyToPoint(m_RageReturnPoint, m_RageReturnDirection, 0, TX_PARROT_REPLACE, 1.0f);
        return;
    }
    ShowKeyframe(201.0f + (364.0f - 201.0f) * Frac((t - 0.2f) * 0.7f));
    const VTriple p = Position();
    VTriple target{};
    CTxParrotPlayHooks* hooks = TxGetParrotPlayHooks();
    bool hasTarget = MainPlayIsActive() && hooks != nullptr && hooks->GetCursorHit(target);
    if (hasTarget)
        target.y += 5.0f;
    // The limit of 30 is wider than the circle radius of 20, so a circling parrot does not start
    // chasing again while the cursor stays still.
    if (hasTarget && Length(VecSubtract(target, p)) > 30.0f)
    {
        const VTriple toward = VecSubtract(target, p);
        const VTriple v = Normalised(toward);
        // Moves at 200 per time unit but never past the target.
        const float step = std::fmin(Length(toward), 200.0f * dt);
        const float h = Heading(v);
        float m[16];
        Placement(h, VecAdd(p, VecScale(v, step)), m);
        SetMatrix(m, 0);
        // Each chase step saves the target as the circle centre, so circling continues around the
        // last one, even if the cursor then hits nothing.
        m_CircleCentre = target;
        m_fCircleAngle = h;
        m_bCircling = 1;
        return;
    }
    // With no earlier chase, a centre is chosen 20 units to the side. The half turn points from
    // that centre back to the parrot, so the circle starts where it is.
    if (m_bCircling == 0)
    {
        const VTriple side = VecCross(GetDirectionVector(), VTriple{0, 1, 0});
        m_CircleCentre = VecAdd(p, VecScale(side, kRageRadius));
        m_fCircleAngle = GetXZAngleFromVector(side) + 3.14159f;
        m_bCircling = 1;
    }
    float m[16];
    Placement(m_fCircleAngle,
              VTriple{m_CircleCentre.x + kRageRadius * std::cos(m_fCircleAngle), m_CircleCentre.y,
                      m_CircleCentre.z + kRageRadius * std::sin(m_fCircleAngle)},
              m);
    SetMatrix(m, 0);
    m_fCircleAngle += dt * kRageTurnRate;
}

// Interrupts talking, sleeping, thinking and waking. During a flight or a rage the record is sent
// as TX_PARROT_IF_IDLE, so SetBehavior drops it. The duration is at least 1, so a talk started
// here always has an end.
void CTxParrot::Talk(float duration, float speed)
{
    const std::int32_t type = m_Behavior.type;
    const bool replaces = type == TX_PARROT_TALKING || type == TX_PARROT_SLEEPING || type == TX_PARROT_THINKING ||
                          type == TX_PARROT_WAKING;
    ParrotBehaviorDetails record = Record(TX_PARROT_TALKING, replaces ? TX_PARROT_REPLACE : TX_PARROT_IF_IDLE);
    record.duration = std::fmax(duration, 1.0f);
    record.speed = speed;
    SetBehavior(record);
}

// Restarts the flight held in m_Behavior, replanned from the parrot's present position to the same
// target, and shows the parrot.
void CTxParrot::ClueAcknowledged()
{
    m_fElapsed = 0.0f;
    BeginFlying(m_Behavior);
    SetVisible(1, 0);
}

void CTxParrot::OnCmdBtnDown(int platform, int command, const VDouble&, const VTriple*)
{
    if (platform != 0 || command != 0)
        return;
    const std::int32_t type = m_Behavior.type;
    if (type == TX_PARROT_SLEEPING || type == TX_PARROT_THINKING)
    {
        FastWakeup();
        ++m_nClicks;
        return;
    }
    // Clicks count only when the parrot is fully at rest, so those made during a motion are
    // ignored.
    if (type != TX_PARROT_IDLE || m_fKeyframe != 0.0f)
        return;
    // Three counted clicks within a window make the next one a rage. Rage does nothing when it is
    // not allowed.
    if (m_nClicks >= 3)
    {
        Rage();
        return;
    }
    if (Rand(100) < 75)
        m_fIdleCountdown = 0.0f;
    else
    {
        m_fRangeStart = kMotions[9].start;
        m_fRangeEnd = kMotions[9].end;
        m_fCycle = 0.8f;
        m_fKeyframe = 0.001f;
        if (Rand(4) == 0)
            PlaySquawk();
    }
    ++m_nClicks;
}
