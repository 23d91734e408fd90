// The player's hand: picking objects up, moving and turning them, the commands posted when the
// player confirms, and the ghost drawn while an action runs.
#include "TxoUserAction.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxDomino.h"
#include "TxGameCmdPayload.h"
#include "TxMatrix.h"
#include "TxPhysicsModule.h"
#include "TxResources.h"
#include "TxSoundClipMgr.h"
#include "TxVariant.h"
#include "TxWorldObject.h"
#include "TxWorldObjectIterator.h"
#include "TxgMainPlay.h"
#include "zelGameEngine.h"
#include "zelVContext.h"
#include "zelVModel.h"
#include "zelVStateNode.h"

namespace
{

constexpr std::uint32_t kSpinGaugeResource = 194;
constexpr std::uint32_t kNamedObjectMask = 0x7BA22AEu;
constexpr float kPi = 3.1415927f;

// The offset sits in elements 12 to 14, so vertices act as rows and in MatMultiply(a, b) the
// matrix a applies first.
void Translation(float x, float y, float z, float out[16])
{
    MatIdentity(out);
    out[12] = x;
    out[13] = y;
    out[14] = z;
}

// out = T(-x, 0, -z) · rotation · T(x, 0, z): the rotation about the vertical line through (x, z).
void AboutVertical(float x, float z, const float rotation[16], float out[16])
{
    // With the pivot at x = 2 and a half turn, the point (3, 0, 0) goes to (1, 0, 0), then (-1, 0,
    // 0), and ends at (1, 0, 0). Heights are left to the rotation alone.
    float to[16], back[16], tmp[16];
    Translation(-x, 0.0f, -z, to);
    Translation(x, 0.0f, z, back);
    MatMultiply(to, rotation, tmp);
    MatMultiply(tmp, back, out);
}

// Answers 1 only on an exact match of the factory name. An object without the property is not a
// gear.
int IsGear(CTxWorldObject* object)
{
    // The factory name: 12 bytes without an end as the gear and the level reader store it, or a
    // text set by a script.
    static constexpr char kGear[] = "CreateTxGear";
    constexpr std::size_t kGearLength = sizeof(kGear) - 1;
    CTxVariant* param = object->GetProperty("ScriptConstructorParam");
    if (param == nullptr)
        return 0;
    // Binary data has no terminator, so the length is compared first and then the bytes. Reading
    // it as a string could run past its end.
    if (param->GetType() == TXVAR_BINARY)
    {
        const void* bytes = param->GetRecord().value.pVal;
        return param->GetLength() == kGearLength && bytes != nullptr && std::memcmp(bytes, kGear, kGearLength) == 0 ? 1
                                                                                                                    : 0;
    }
    const CZelString text = param->GetString();
    return std::strcmp(text.GetString(), kGear) == 0 ? 1 : 0;
}

} // namespace

CTxoUserAction::CTxoUserAction()
{
    // Identity until SetOverrideMatrix supplies another, so the matrix is defined from the start.
    MatIdentity(m_Override);
}

CTxoUserAction::~CTxoUserAction()
{
    Destroy();
}

// The engine and the screen are only kept as pointers and are not released here. The gauge is
// loaded once: a second Init keeps the one already held, and without a video engine there is none.
int CTxoUserAction::Init(CZelGameEngine* engine, ITxoUserActionScreen* screen)
{
    m_pGameEngine = engine;
    m_pScreen = screen;
    SetVideoEngine(engine != nullptr ? engine->GetVideoEngine() : nullptr);
    if (m_pGauge == nullptr && GetVideoEngine() != nullptr)
        m_pGauge = static_cast<CZelVModel*>(LoadResourceModel(kSpinGaugeResource));
    return 0;
}

// Clearing the pointer makes a second call harmless, which the destructor relies on after an
// explicit Destroy.
int CTxoUserAction::Destroy()
{
    if (m_pGauge != nullptr)
    {
        m_pGauge->Release();
        m_pGauge = nullptr;
    }
    return 0;
}

// The action ends first, because that makes the hand visible again and gives the blocked objects
// their ray collisions back. Both need the objects still to exist.
void CTxoUserAction::Deactivate()
{
    EndAction();
    // The level's objects go with it: nothing under the cursor is remembered.
    m_pHitObject = nullptr;
    m_bTargetValid = 0;
    m_pDominoSet = nullptr;
}

void CTxoUserAction::SetOverrideMatrix(const float m[16])
{
    MatCopy(m_Override, m);
}

// Turns ray collisions back on for the objects that a move had made invisible to the pointer. Each
// one leaves the list before it is touched, and an empty list is fine.
void CTxoUserAction::ReleaseBlocked()
{
    while (m_Blocked.GetSize() != 0)
    {
        auto* object = static_cast<CTxWorldObject*>(m_Blocked.GetElement(ZELDWORD(0)));
        m_Blocked.RemoveElement(ZELDWORD(0), 0);
        if (object != nullptr)
            object->SetAllowRayCollisions(1);
    }
}

// Starts an action, or ends the running one when called with action 0. With replace 0 the present
// hand is kept and the group's objects are not taken up. Returns 1 only when a move or turn starts
// with a surface under the pointer. The two early returns come before any change, so a running
// action carries on.
int CTxoUserAction::BeginAction(int action, CTxWorldObjectGroup* group, int replace)
{
    if (m_pScreen == nullptr)
        return 0;
    // Gears do not turn.
    if (action == TXO_CMD_TURN_OBJECTS && group != nullptr && group->GetSize() == 1)
    {
        auto* only = static_cast<CTxWorldObject*>(group->GetElement(ZELDWORD(0)));
        if (only != nullptr && IsGear(only) != 0)
            return 0;
    }
    // The old hand must be shown before it is swapped out, since afterwards nothing here would
    // remember which objects were hidden.
    if (m_Hand.GetSize() != 0)
        SetHandVisible(1);
    // Released even after an empty hand's move, which blocked them too.
    ReleaseBlocked();
    // A null group leaves the hand empty and without a name, which is how EndAction clears it.
    if (replace != 0)
    {
        m_Hand.SetName(group != nullptr ? group->GetName() : "");
        while (m_Hand.GetSize() != 0)
            m_Hand.RemoveElement(ZELDWORD(0), 0);
        for (ZELDWORD i = 0; group != nullptr && i < group->GetSize(); ++i)
        {
            auto* object = static_cast<CTxWorldObject*>(group->GetElement(i));
            if (object == nullptr)
                continue;
            CTxPBody* body = object->GetPhysicsBody();
            // An interactive body that is still free to move is stopped and frozen, so that
            // physics does not carry it off while it is in hand.
            if (object->GetPhysicsBodyType() == TX_BODY_INTERACTIVE && body != nullptr && body->IsFrozen() == 0)
            {
                body->SetVelocity(VTriple{0, 0, 0});
                body->SetOmega(VTriple{0, 0, 0});
                object->Freeze();
            }
            m_Hand.AddElement(object, 0);
        }
    }
    // Tests the action that is ending, so it has to come before m_nAction is overwritten.
    if (m_nAction == TXO_CMD_TURN_OBJECTS && m_pGameEngine != nullptr)
        m_pGameEngine->SetWrapMouseCursor(0);
    m_nAction = action;
    // Every new action starts without the override, so a caller that wants it must switch it on
    // after this call.
    m_bUseOverride = 0;

    if (action == TXO_CMD_TURN_OBJECTS)
    {
        // Defaults for a hand in which no object names its own values.
        m_fSpinSpeed = 3.0f;
        m_nDegreeSnap = 5;
        m_nLastSnappedDegrees = 0;
        int haveSpeed = 0, haveSnap = 0;
        float speed = 0.0f;
        int snap = 0;
        // The smallest value in the hand wins, and objects without the property do not count.
        // Snaps of 15 and 45 give 15, not the default 5, which is why a flag marks the first value
        // found instead of a comparison with the default.
        for (ZELDWORD i = 0; i < m_Hand.GetSize(); ++i)
        {
            auto* object = static_cast<CTxWorldObject*>(m_Hand.GetElement(i));
            if (object == nullptr)
                continue;
            if (CTxVariant* v = object->GetProperty("DefaultSpinSpeedMultiplier"))
            {
                const float value = v->GetFloat();
                if (haveSpeed == 0 || value < speed)
                    speed = value;
                haveSpeed = 1;
            }
            if (CTxVariant* v = object->GetProperty("DefaultSpinDegreeSnap"))
            {
                const int value = static_cast<std::int32_t>(v->GetDWord());
                if (haveSnap == 0 || value < snap)
                    snap = value;
                haveSnap = 1;
            }
        }
        if (haveSpeed != 0)
            m_fSpinSpeed = speed;
        if (haveSnap != 0)
            m_nDegreeSnap = snap;
    }

    if (m_Hand.GetSize() != 0)
    {
        // The origin is the point of the hand that is carried to the target and the pivot of a
        // turn. For several objects it is the middle of the footprint, 0.01 below the lowest
        // point: bounds (0, 0, 0) to (4, 2, 2) give (2, -0.01, 1).
        m_Hand.CalculateBounds();
        m_Hand.GetBounds(m_BoundsMin, m_BoundsMax);
        // One object is held where it chooses (its foot, a gear its centre), so a move stands
        // it on the surface under the pointer rather than sinking its middle into it.
        if (m_Hand.GetSize() == 1)
            m_Origin = static_cast<CTxWorldObject*>(m_Hand.GetElement(ZELDWORD(0)))->GetMoveCmdActionStart();
        else
            m_Origin = VTriple{(m_BoundsMin.x + m_BoundsMax.x) * 0.5f, m_BoundsMin.y - 0.01f,
                               (m_BoundsMin.z + m_BoundsMax.z) * 0.5f};
        // The cursor's place now is the zero from which GetSnappedDegrees measures the turn.
        m_pScreen->GetCursorViewport(m_StartCursor[0], m_StartCursor[1]);
    }

    if (m_nAction == TXO_CMD_MOVE_OBJECTS || m_nAction == TXO_CMD_TURN_OBJECTS)
    {
        // Runs after the origin is fixed, so gathered dominoes do not shift the pivot, and before
        // the hand is hidden, so they are hidden with it.
        GatherRestingDominoes();
        // The real objects vanish and stop catching the pointer's ray. Otherwise the hand could be
        // its own target, and it would show beside its ghost.
        SetHandVisible(0);
        if (m_nAction == TXO_CMD_MOVE_OBJECTS)
        {
            // Objects that nothing may be stacked on are made invisible to the ray, so a move aims
            // past them. m_Blocked remembers them for ReleaseBlocked.
            for (ZELDWORD i = 0; m_pDominoSet != nullptr && i < m_pDominoSet->GetNonAllowStackingArraySize(); ++i)
            {
                CTxWorldObject* object = m_pDominoSet->GetNonAllowStackingArrayElement(i);
                if (object == nullptr)
                    continue;
                m_Blocked.AddElement(object, 0);
                object->SetAllowRayCollisions(0);
            }
        }
        else if (m_pGameEngine != nullptr)
        {
            // Paired with the switch-off above, which runs when the next BeginAction finds a turn
            // in progress.
            m_pGameEngine->SetWrapMouseCursor(1);
        }
        PlayAtTarget("pickup");
        m_bTargetValid = UpdateTarget();
        return m_bTargetValid;
    }
    return 0;
}

// Posts no command, so on its own it cancels. The sound is chosen before BeginAction clears the
// action. That call then shows the hand, frees the blocked objects, stops the cursor wrap and
// empties the hand.
int CTxoUserAction::EndAction()
{
    if (m_nAction == TXO_CMD_MOVE_OBJECTS || m_nAction == TXO_CMD_TURN_OBJECTS)
        PlayAtTarget("putdown");
    BeginAction(0, nullptr, 1);
    m_bSnapped = 0;
    return 0;
}

// Silent when there is no sound manager.
void CTxoUserAction::PlayAtTarget(const char* clip)
{
    if (CTxoSoundClipMgr* sound = GetSoundClipManager())
        SetSoundClipGain(sound->PlaySoundClipAt(m_Target, clip, 0), 0.5f);
}

// Adds the dominoes that stand on the objects in hand, so that they travel with them. For each
// object that is not a domino it walks all the dominoes of that object's world.
void CTxoUserAction::GatherRestingDominoes()
{
    if (m_Hand.GetSize() == 0)
        return;
    // Only the objects in hand before the walk gather: a gathered domino brings none of its own.
    const ZELDWORD count = m_Hand.GetSize();
    for (ZELDWORD i = 0; i < count; ++i)
    {
        auto* object = static_cast<CTxWorldObject*>(m_Hand.GetElement(i));
        if (object == nullptr || object->IsDomino() != 0 || object->GetWorld() == nullptr)
            continue;
        CTxWorldObjectIterator it;
        for (CTxWorldObject* d = object->GetWorld()->GetFirstObject(TX_HINT_DOMINO, it); d != nullptr;
             d = object->GetWorld()->GetNextObject(it))
        {
            if (d->IsDomino() == 0 || static_cast<CTxDomino*>(d)->GetRestingObject() != object)
                continue;
            // The check covers dominoes added during this walk too, so none is in the hand twice
            // and none is drawn or posted twice.
            bool inHand = false;
            for (ZELDWORD j = 0; j < m_Hand.GetSize() && !inHand; ++j)
                inHand = m_Hand.GetElement(j) == d;
            if (!inHand)
                m_Hand.AddElement(d, 0);
        }
    }
    m_Hand.CalculateBounds();
}

// Sets visibility and ray collisions together. The worlds of the dominoes touched are collected,
// and each is repartitioned once at the end rather than once per domino.
void CTxoUserAction::SetHandVisible(int visible)
{
    CTxBasicDominoSet* worlds[8] = {};
    int worldCount = 0;
    for (ZELDWORD i = 0; i < m_Hand.GetSize(); ++i)
    {
        auto* object = static_cast<CTxWorldObject*>(m_Hand.GetElement(i));
        if (object == nullptr)
            continue;
        object->SetVisible(visible, 1);
        object->SetAllowRayCollisions(visible);
        CTxBasicDominoSet* world = object->GetWorld();
        if (object->IsDomino() == 0 || world == nullptr)
            continue;
        bool seen = false;
        // Up to eight distinct worlds are collected, in the order they are met.
        for (int w = 0; w < worldCount && !seen; ++w)
            seen = worlds[w] == world;
        if (!seen && worldCount < 8)
            worlds[worldCount++] = world;
    }
    for (int w = 0; w < worldCount; ++w)
        worlds[w]->RepartitionDominoModel();
}

// Reads the surface under the pointer into m_Target and m_HitPlane. A miss clears the hit object
// and returns 0. A surface without a name counts as a hit, but with no object.
int CTxoUserAction::UpdateTarget()
{
    CZelString name;
    if (m_pScreen == nullptr || m_pScreen->GetHoveredSurface(m_Target, m_HitPlane, name) == 0)
    {
        m_bHasHitPlane = 0;
        m_pHitObject = nullptr;
        return 0;
    }
    m_bHasHitPlane = 1;
    m_pHitObject = nullptr;
    if (m_pDominoSet != nullptr && name.GetString()[0] != '\0')
        m_pHitObject = m_pDominoSet->GetObject(name.GetString(), nullptr, kNamedObjectMask);
    return 1;
}

// The target is refreshed before snapping, because SnapHand works from m_Target. A turn or a move
// without a target cannot stay snapped.
void CTxoUserAction::OnMouseMove()
{
    if (m_nAction == 0)
        return;
    m_bTargetValid = UpdateTarget();
    if (m_nAction == TXO_CMD_MOVE_OBJECTS && m_bTargetValid != 0)
        SnapHand();
    else
        m_bSnapped = 0;
}

// The first snappable domino that finds a match decides for the whole hand, which keeps its
// arrangement. Without a level or a match, m_bSnapped stays 0 and the plain target is used.
void CTxoUserAction::SnapHand()
{
    m_SnapPosition = VTriple{0, 0, 0};
    m_bSnapped = 0;
    if (m_pDominoSet == nullptr)
        return;
    // How far the hand travels if it follows the pointer exactly. Added to a domino's centre, it
    // gives the place where that domino would land.
    const VTriple shift = VecSubtract(m_Target, m_Origin);
    for (ZELDWORD i = 0; i < m_Hand.GetSize() && m_bSnapped == 0; ++i)
    {
        auto* object = static_cast<CTxWorldObject*>(m_Hand.GetElement(i));
        if (object == nullptr || object->IsDomino() == 0 || static_cast<CTxDomino*>(object)->GetSmartSnappable() == 0)
            continue;
        const VTriple centre = object->GetCenter();
        const VTriple q = VecAdd(centre, shift);
        const VTriple d = object->GetForwardDirection();
        SMARTSNAP_RESULT result{};
        int found = m_pDominoSet->SmartSnap(nullptr, q, d, 0, 0, &result);
        // A domino may fit either way round, so the opposite direction is tried when the first
        // finds nothing.
        if (found == 0)
            found = m_pDominoSet->SmartSnap(nullptr, q, VecScale(d, -1.0f), 0, 0, &result);
        if (found != 0)
        {
            // Moves the origin so that this domino lands on the result. With origin (0, 0, 0),
            // centre (1, 1, 0) and target (5, 0, 0), the search starts at (6, 1, 0). A result of
            // (6.2, 1, 0) makes the snap position (5.2, 0, 0).
            m_SnapPosition = VecAdd(m_Origin, VecSubtract(VTriple{result.x, result.y, result.z}, centre));
            m_bSnapped = 1;
        }
    }
}

// The surface is tested first, and only then is the level's script asked, with the position the
// hand would really take. Without a level the surface alone decides.
int CTxoUserAction::CanPlaceHand()
{
    const VTriple normal{m_HitPlane.a, m_HitPlane.b, m_HitPlane.c};
    if (CanPlaceOnHit(m_bHasHitPlane != 0 ? &normal : nullptr, m_pHitObject) == 0)
        return 0;
    if (m_pDominoSet == nullptr)
        return 1;
    return m_pDominoSet->RunCanUserMoveWorldObjectGroupScript(&m_Hand, m_bSnapped != 0 ? m_SnapPosition : m_Target);
}

// Carries the origin to zero and then applies the placement. The override replaces only the second
// part, so it too is relative to the hand's origin.
void CTxoUserAction::GetMoveMatrix(float out[16])
{
    float d[16];
    if (m_bUseOverride != 0)
    {
        MatCopy(d, m_Override);
    }
    else
    {
        const VTriple s = m_bSnapped != 0 ? m_SnapPosition : m_Target;
        // A single object builds its own placement from the hit object and plane, while several
        // are only shifted.
        if (m_Hand.GetSize() == 1)
            static_cast<CTxWorldObject*>(m_Hand.GetElement(ZELDWORD(0)))
                ->GetMoveCmdTransform(s, m_pHitObject, m_HitPlane, d);
        else
            Translation(s.x, s.y, s.z, d);
    }
    float to[16];
    Translation(-m_Origin.x, -m_Origin.y, -m_Origin.z, to);
    MatMultiply(to, d, out);
}

// Both the conversion and the division drop fractions, so values go towards zero. One radian is 57
// degrees and with a step of 5 gives 55, and minus one gives -55. A step below 1 counts as 1,
// which also avoids dividing by zero.
int CTxoUserAction::SnapDegrees(float radians, int snap)
{
    const int degrees = static_cast<int>(radians * 180.0f / kPi);
    const int step = snap < 1 ? 1 : snap;
    return degrees / step * step;
}

int CTxoUserAction::GetSnappedDegrees()
{
    float x = 0.0f, y = 0.0f;
    if (m_pScreen != nullptr)
        m_pScreen->GetCursorViewport(x, y);
    return SnapDegrees((m_StartCursor[0] - x) * m_fSpinSpeed, m_nDegreeSnap);
}

// Built from the snapped degrees, so the ghost, the gauge's text and the posted command agree on
// the angle.
void CTxoUserAction::GetTurnRotation(float out[16])
{
    const float radians = static_cast<float>(GetSnappedDegrees()) * kPi / 180.0f;
    MatBuildAxisRotation(VTriple{0.0f, 1.0f, 0.0f}, radians, out);
}

void CTxoUserAction::GetTurnMatrix(float out[16])
{
    float r[16];
    GetTurnRotation(r);
    AboutVertical(m_Origin.x, m_Origin.z, r, out);
}

// Returns 1 when the action is over and the caller should end it, even if nothing was posted. It
// returns 0 only for a refused placement, which leaves the objects in hand for another try.
int CTxoUserAction::Commit()
{
    if (m_pScreen == nullptr)
        return 1;
    if (m_nAction == TXO_CMD_MOVE_OBJECTS)
    {
        // Tested before the target, because over the toy box there need not be any surface of the
        // level under the pointer.
        if (m_pScreen->IsToyBoxReturnTarget() != 0)
        {
            CTxoGameCmdPayload payload;
            payload.AddGroup(&m_Hand, 1, 0);
            m_pScreen->PostPayloadGameCmd(TXO_CMD_RETURN_TO_TOY_BOX, payload);
            return 1;
        }
        // Without a surface nothing is posted, and the caller's EndAction shows the objects where
        // they were.
        if (m_bTargetValid == 0)
            return 1;
        // Several objects must always pass CanPlaceHand. A single one says for itself whether it
        // needs a surface and otherwise skips the test.
        int requireSurface = m_Hand.GetSize() > 1 ? 1 : 0;
        if (m_Hand.GetSize() == 1)
            requireSurface =
                static_cast<CTxWorldObject*>(m_Hand.GetElement(ZELDWORD(0)))->GetMoveCmdRequireLevelSurface();
        if (requireSurface != 0 && CanPlaceHand() == 0)
            return 0;
        float m[16];
        GetMoveMatrix(m);
        PostTransform(TXO_CMD_MOVE_OBJECTS, m, m);
        return 1;
    }
    if (m_nAction == TXO_CMD_TURN_OBJECTS)
    {
        float m[16], r[16];
        GetTurnRotation(r);
        // Worked out here rather than by GetTurnMatrix, because PostTransform needs the bare
        // rotation as well as the finished matrix.
        AboutVertical(m_Origin.x, m_Origin.z, r, m);
        PostTransform(TXO_CMD_TURN_OBJECTS, m, r);
    }
    return 1;
}

// Posts one command for each group with an object in hand and one for all loose objects together.
// A hand of A (group 1), B (loose), C (group 1) and D (loose) gives two commands: group 1, then B
// with D.
void CTxoUserAction::PostTransform(long command, const float move[16], const float rotation[16])
{
    // The distinct groups in hand order; the loose objects form one further entry where the first
    // of them stands.
    T_ZELArray<CTxWorldObjectGroup*> groups;
    int looseAt = -1;
    for (ZELDWORD i = 0; i < m_Hand.GetSize(); ++i)
    {
        auto* object = static_cast<CTxWorldObject*>(m_Hand.GetElement(i));
        if (object == nullptr)
            continue;
        CTxWorldObjectGroup* group = object->GetGroup();
        if (group == nullptr)
        {
            // A null entry stands for the loose objects. Setting looseAt ensures that only one is
            // added, however many there are.
            if (looseAt < 0)
            {
                looseAt = static_cast<int>(groups.GetSize());
                groups.Add(nullptr);
            }
            continue;
        }
        bool seen = false;
        for (ZELDWORD g = 0; g < groups.GetSize() && !seen; ++g)
            seen = groups[g] == group;
        if (!seen)
            groups.Add(group);
    }
    for (ZELDWORD g = 0; g < groups.GetSize(); ++g)
    {
        CTxoGameCmdPayload payload;
        CTxWorldObjectGroup* group = groups[g];
        if (group != nullptr)
        {
            // The group's matrix is applied to a copy of the origin, and the rotation is rebuilt
            // about that point. m_Origin itself must stay as it is for the next group.
            VTriple origin = m_Origin;
            MatTransformVertices(&origin, &origin, group->GetMatrix(), 1);
            float m[16];
            AboutVertical(origin.x, origin.z, rotation, m);
            payload.AddGroup(group, 0, 0);
            payload.AddMatrixField(m);
        }
        else
        {
            for (ZELDWORD i = 0; i < m_Hand.GetSize(); ++i)
            {
                auto* object = static_cast<CTxWorldObject*>(m_Hand.GetElement(i));
                if (object != nullptr && object->GetGroup() == nullptr)
                    payload.AddWorldObject(object, 0);
            }
            // Loose objects take the finished matrix unchanged, added after the objects as in the
            // group's payload.
            payload.AddMatrixField(move);
        }
        m_pScreen->PostPayloadGameCmd(command, payload);
    }
}

// Confirms. When Commit refuses, the action goes on and the hand stays full.
int CTxoUserAction::OnPrimaryBtnDown()
{
    if (m_nAction != 0 && Commit() == 1)
        EndAction();
    return 0;
}

// Confirms a turn but cancels a move: that branch skips Commit, so no command is posted.
int CTxoUserAction::OnSecondaryBtnDown()
{
    if (m_nAction == TXO_CMD_TURN_OBJECTS)
    {
        if (Commit() == 1)
            EndAction();
    }
    else if (m_nAction == TXO_CMD_MOVE_OBJECTS)
    {
        EndAction();
    }
    return 0;
}

// Letting go also confirms a turn. If pressing the button already ended it, the action is 0 here
// and nothing is posted twice. Otherwise the running action is returned, 0 when idle.
int CTxoUserAction::OnSecondaryBtnUp()
{
    if (m_nAction == TXO_CMD_TURN_OBJECTS)
    {
        if (Commit() == 1)
            EndAction();
        return 0;
    }
    return m_nAction;
}

// The order of the tests matters. A single object that needs no surface stays white, even when
// snapped. After that red goes before yellow. Red can appear only in a move, since a turn does not
// ask CanPlaceHand.
void CTxoUserAction::GetGhostColour(float out[4])
{
    static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 0.5f};
    static const float kRed[4] = {1.0f, 0.0f, 0.0f, 0.4f};
    static const float kYellow[4] = {1.0f, 1.0f, 0.0f, 0.4f};
    const float* colour = kWhite;
    int requireSurface = 1;
    if (m_Hand.GetSize() == 1)
        requireSurface = static_cast<CTxWorldObject*>(m_Hand.GetElement(ZELDWORD(0)))->GetMoveCmdRequireLevelSurface();
    if (m_Hand.GetSize() < 2 && requireSurface == 0)
        colour = kWhite;
    else if (m_nAction == TXO_CMD_MOVE_OBJECTS && CanPlaceHand() == 0)
        colour = kRed;
    else if (m_bUseOverride != 0 || m_bSnapped != 0)
        colour = kYellow;
    std::memcpy(out, colour, sizeof(float) * 4);
}

// The objects in hand are hidden, so each is made visible just for its own drawing and then set
// back. Trigger boxes are left out of the ghost.
void CTxoUserAction::DrawHand()
{
    for (ZELDWORD i = 0; i < m_Hand.GetSize(); ++i)
    {
        auto* object = static_cast<CTxWorldObject*>(m_Hand.GetElement(i));
        if (object == nullptr)
            continue;
        const int was = object->GetVisible();
        object->SetVisible(1, 0);
        if (object->GetHint() != TX_HINT_TRIGGER_BOX)
            object->Render();
        object->SetVisible(was, 0);
    }
}

void CTxoUserAction::Render()
{
    if (m_nAction == 0 || GetVideoEngine() == nullptr)
        return;
    CZelVContext* context = gfxGetContext();
    if (m_nAction == TXO_CMD_TURN_OBJECTS && m_pGauge != nullptr)
    {
        const int n = GetSnappedDegrees();
        // Clicks once per snapped step rather than per frame. BeginAction resets the remembered
        // value to 0, so a new turn starts silent.
        if (n != m_nLastSnappedDegrees)
        {
            PlayGlobalSoundClip("controlledspin", 0);
            m_nLastSnappedDegrees = n;
        }
        const VTriple c = m_Hand.GetCenter();
        const VTriple eye = m_pScreen != nullptr ? m_pScreen->GetCameraEye() : c;
        const VTriple toEye = VecSubtract(eye, c);
        // The gauge grows with its distance from the camera, so that it stays readable: 100 units
        // away it is drawn at 1.9 times its size. Without a screen the distance is 0 and the scale
        // 1.
        const float scale = 1.0f + 0.009f * std::sqrt(VecDot(toEye, toEye));
        gfxPushState();
        gfxPushMatrix();
        gfxTranslate(c.x, c.y, c.z);
        gfxScale(scale, scale, scale);
        gfxRotate(static_cast<float>(n), 0.0f, -1.0f, 0.0f);
        gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 0.51f, 0.51f, 0.72f, 0.45f);
        gfxEnableLighting(0);
        // The lock holds the tint over the model's own material. It is lifted before the colour
        // changes to white for the text.
        gfxLockRenderState(0xFFFFFFFFu);
        gfxRenderModelSubdivision(m_pGauge, "Text01");
        gfxUnlockRenderState();
        gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f);
        gfxSrcBlendFunc(ZEL_BLEND_OFF);
        char text[32];
        std::snprintf(text, sizeof text, "%d Degrees", n < 0 ? -n : n);
        gfxPrint(0.0f, 10.0f, 0.0f, text, 4);
        gfxRenderModelSubdivision(m_pGauge, "Cylinder01");
        gfxPopMatrix();
        gfxPopState();
    }
    float colour[4];
    GetGhostColour(colour);
    gfxPushState();
    gfxEnableLighting(0);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, colour[0], colour[1], colour[2], colour[3]);
    gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    gfxLockRenderState(0xFFFFFFFFu);
    // Switched on for the ghost only and off again after it, because the setting belongs to the
    // shared context.
    if (context != nullptr)
        context->RenderHiddenMeshes(1);
    gfxPushMatrix();
    if (m_nAction == TXO_CMD_MOVE_OBJECTS)
    {
        // With no surface under the pointer no matrix is applied, and the ghost appears where the
        // objects stand.
        if (m_bTargetValid != 0)
        {
            float m[16];
            GetMoveMatrix(m);
            gfxMatMul(m);
        }
    }
    else
    {
        float r[16];
        GetTurnRotation(r);
        // The same turn as AboutVertical, written in reverse, because the transform given last
        // acts first on the vertices. The ghost therefore matches the matrix that Commit posts.
        gfxTranslate(m_Origin.x, 0.0f, m_Origin.z);
        gfxMatMul(r);
        gfxTranslate(-m_Origin.x, 0.0f, -m_Origin.z);
    }
    DrawHand();
    gfxPopMatrix();
    if (context != nullptr)
        context->RenderHiddenMeshes(0);
    gfxUnlockRenderState();
    gfxPopState();
}

// Command 0 starts a move and 1 a turn, and other values are ignored. The group replaces the
// present hand. The cast is unchecked, so the main play's user action must be a CTxoUserAction.
void TxBeginPressAction(int command, CTxWorldObjectGroup* group)
{
    if (command != 0 && command != 1)
        return;
    CTxgMainPlay* play = FindMainPlay();
    auto* hand = play != nullptr ? static_cast<CTxoUserAction*>(play->GetUserAction()) : nullptr;
    if (hand != nullptr)
        hand->BeginAction(command == 0 ? TXO_CMD_MOVE_OBJECTS : TXO_CMD_TURN_OBJECTS, group, 1);
}
