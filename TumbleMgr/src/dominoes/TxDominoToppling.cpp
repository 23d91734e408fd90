// How a domino topples: its state changes and their script event, the push, the contact rules
// (topple neighbours, away from the hitter), the rest test, the player's click and a script's
// push, and the domino's Lua class.
#include <cmath>
#include <cstring>
#include <strings.h>

#include "TxBasicDominoSet.h"
#include "TxDomino.h"
#include "TxMatrix.h"
#include "TxPhysicsModule.h"
#include "TxScriptBridge.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectLuaRows.h"
#include "zelLua.h"

namespace
{

// Carries one domino from standing through toppling to rest. PrepareLuaEvents looks up the
// script's handler once, and SetToppleState calls it on later state changes. A collision or a
// scripted push starts the fall: a collision goes straight to ApplyToppleImpulse, while a scripted
// push goes to the game screen during active play and otherwise through the set to the physics
// module. Action then watches the moving body and ends the fall once it is slow enough or has
// dropped below the level.
constexpr float kToppleImpulse = 70.0f;
constexpr float kToppleLift = 1.67f;
constexpr float kRestSpeed = 4.5f;
const char kToppleEventName[] = "OnDominoToppleStateChange";

// Squared lengths under 0.00001, that is speeds below about 0.003, count as exactly zero.
float Length(const VTriple& v)
{
    const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    return squared < 0.00001f ? 0.0f : std::sqrt(squared);
}

// Pushes an event argument: a domino as a domino, any other object as a world object, nil for none.
void PushObject(lua_State* L, CTxWorldObject* object)
{
    // The cast also yields null for a null object, so no cause takes the world object branch.
    if (auto* domino = dynamic_cast<CTxDomino*>(object))
    {
        CTxDomino::EnsureLuaClass(L);
        CZelLuaBinder<CTxDomino>::push(L, domino, false);
    }
    else
        CZelLuaBinder<CTxWorldObject>::push(L, object, false);
}

} // namespace

void CTxDomino::SetToppleState(EToppleState state, CTxWorldObject* cause)
{
    // The base call runs before the script, so a handler is called after the object's own state
    // handling.
    CTxWorldObject::SetToppleState(state, cause);
    if (m_bToppleEvent == 0)
        return;
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    if (L == nullptr)
        return;
    // The saved top is restored after the call, so the stack is balanced whatever the call leaves
    // behind.
    const int top = lua_gettop(L);
    lua_getglobal(L, m_strToppleEvent.GetString());
    PushObject(L, this);
    lua_pushnumber(L, static_cast<lua_Number>(state));
    PushObject(L, cause);
    TxLuaCall(L, 3, 0);
    lua_settop(L, top);
}

void CTxDomino::PrepareLuaEvents()
{
    CTxWorldObject::PrepareLuaEvents();
    // The full name and the flag are cached here. A handler defined later goes unnoticed until
    // this runs again.
    m_strToppleEvent = TxGetScriptProcPrefix(this) + kToppleEventName;
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    m_bToppleEvent = L != nullptr && ZelLuaIsFunc(L, m_strToppleEvent.GetString()) ? 1 : 0;
}

void CTxDomino::InvokeSimulationBeginEvent()
{
    CTxWorldObject::InvokeSimulationBeginEvent();
}

// Works only on a standing domino with a body, so a second hit during the fall adds no push. The
// direction is not normalized here: a unit vector gives an impulse of 70, one of length 2 would
// give 140.
void CTxDomino::ApplyToppleImpulse(const VTriple& direction, CTxWorldObject* cause)
{
    CTxPBody* body = GetPhysicsBody();
    if (GetToppleState() != TOPPLE_STANDING || body == nullptr)
        return;
    // Pushing above the centre gives the impulse a lever arm, so the domino tips instead of only
    // sliding.
    VTriple point = GetCenter();
    point.y += kToppleLift;
    body->ApplyImpulse(point, VecScale(direction, kToppleImpulse));
    SetToppleState(TOPPLE_TOPPLING, cause);
}

int CTxDomino::OnSimulationCollide(CTxWorldObject* other)
{
    CTxDomino* otherDomino = other != nullptr ? other->AsDomino() : nullptr;
    // With two neighbours or more, only they may touch this domino.
    if (otherDomino != nullptr && m_Neighbors.GetSize() >= 2 && !IsToppleNeighbor(otherDomino->GetID()))
        return 0;
    // The script events ("OnInitialCollision", "OnCollide") as every object runs them.
    if (CTxWorldObject::OnSimulationCollide(other) == 0)
        return 0;
    // Past this point only a standing domino hit by another domino topples. Contact with the
    // object it rests on is ignored, or standing on a domino would knock it over.
    CTxPBody* body = GetPhysicsBody();
    if (GetWorld() == nullptr || GetToppleState() != TOPPLE_STANDING || otherDomino == nullptr ||
        other == m_pRestingObject || body == nullptr)
        return 1;
    // The pose and bounds are refreshed first because the forward direction and centre are read
    // next.
    body->SyncWorldObject();
    CalculateBounds();
    // The fall follows the domino's own forward axis, not the line between centres. With forward
    // (0, 0, 1) and the hitter 3 units ahead, the dot product is 3 and the direction flips to (0,
    // 0, -1).
    VTriple direction = GetForwardDirection();
    // Away from the hitter.
    if (VecDot(direction, VecSubtract(other->GetCenter(), GetCenter())) > 0.0f)
        direction = VecScale(direction, -1.0f);
    ApplyToppleImpulse(direction, other);
    return 1;
}

int CTxDomino::Action(float dt)
{
    CTxPBody* body = GetPhysicsBody();
    if (GetToppleState() == TOPPLE_TOPPLING && body != nullptr)
    {
        VTriple velocity{};
        VTriple omega{};
        body->GetVelocity(velocity);
        body->GetOmega(omega);
        // Linear and angular speed are added, so both must be low: 3 + 1 passes the limit of 4.5,
        // 3 + 2 does not.
        const float speed = Length(velocity) + Length(omega);
        // A domino below the set's lower bound may still be falling fast, so it counts as finished
        // regardless of speed.
        bool fellOff = false;
        if (CTxBasicDominoSet* set = GetWorld())
        {
            VTriple minimum{};
            VTriple maximum{};
            set->GetBounds(minimum, maximum);
            fellOff = GetCenter().y < minimum.y;
        }
        // A rest time of zero or less turns the rest test off. With 2, a domino cannot come to
        // rest until its time in motion reaches 2.
        const float restTime = GetMinimumRestTime();
        if ((speed < kRestSpeed || fellOff) && restTime > 0.0f && !(restTime > GetTimeInMotion()))
        {
            // The body is disabled before the state change, so the handler runs after that. It
            // gets nil as the colliding object.
            body->Disable(1);
            SetToppleState(TOPPLE_AT_REST, nullptr);
        }
    }
    return CTxWorldObject::Action(dt);
}

// --- the player's click and a script's push ---

void CTxDomino::OnCmdBtnDown(int platform, int command, const VDouble& position, const VTriple* hit)
{
    // The world object's press: a script's "OnCmdBtnDown" takes it, else DoCmdBtnDown runs.
    CTxWorldObject::OnCmdBtnDown(platform, command, position, hit);
}

void CTxDomino::DoCmdBtnDown(int, int command, const VDouble&, const VTriple* hit)
{
    CTxDominoCommandTarget* target = TxGetDominoCommandTarget();
    if (command != 0 || hit == nullptr || target == nullptr || target->IsMainPlayPresent() == 0)
        return;
    // The screen takes the domino as a group of its own with the hit point.
    auto* group = new CTxWorldObjectGroup(0, nullptr);
    // Joining the temporary group can change the domino's own group, so the old one is remembered
    // and put back after posting.
    CTxWorldObjectGroup* before = GetGroup();
    group->AddWorldObject(this, 0);
    target->PostGameCmd(TxDominoGameCmd{TX_GAMECMD_DOMINO_CLICK, group, this, *hit});
    group->RemoveWorldObject(this, 0);
    if (GetGroup() != before)
        SetGroup(before, 0);
    group->Release();
}

int CTxDomino::OnCmdBtnUp(int platform, int command, const VDouble& position, const VTriple* hit)
{
    CTxWorldObject::OnCmdBtnUp(platform, command, position, hit);
    return 0;
}

// Normalizes a copy, so callers may pass a direction of another length. During active play the
// screen receives the push as a command; otherwise the set starts it directly.
void CTxDomino::FallForward(const VTriple& direction)
{
    VTriple unit = direction;
    VecNormalize(unit);
    CTxDominoCommandTarget* target = TxGetDominoCommandTarget();
    if (target != nullptr && target->IsMainPlayPresent() != 0 && target->IsMainPlayActive() != 0)
    {
        target->PostGameCmd(TxDominoGameCmd{TX_GAMECMD_DOMINO_PUSH, nullptr, this, unit});
        return;
    }
    if (CTxBasicDominoSet* set = GetWorld())
        set->BeginDominoToppling(this, unit);
}

void CTxDomino::FallForwardTowardDomino(std::int32_t id)
{
    CTxBasicDominoSet* set = GetWorld();
    if (id <= 0 || set == nullptr)
        return;
    CTxWorldObject* other = set->GetDomino(id);
    if (other == nullptr)
        return;
    // Dropping the height difference keeps the push level: an offset of (3, 5, 4) becomes (3, 0,
    // 4), then (0.6, 0, 0.8) in FallForward.
    VTriple direction = VecSubtract(other->GetCenter(), GetCenter());
    direction.y = 0.0f;
    FallForward(direction);
}

void CTxBasicDominoSet::BeginDominoToppling(CTxDomino* domino, const VTriple& direction)
{
    if (domino == nullptr)
        return;
    // The set's simulator is preferred over the general physics module; with neither, nothing
    // happens.
    if (CTxPhysicsModule* physics = GetSimulator() != nullptr ? GetSimulator() : GetPhysicsModule())
        physics->ToppleDomino(domino, direction);
}

// --- the script side ---

void CTxDomino::GetSupportedLuaFunctions(T_ZELArray<CZelString*>& out)
{
    CTxWorldObject::GetSupportedLuaFunctions(out);
    for (const char* name : {"FallForward", "FallForwardTowardDomino", "GetID"})
        out.Add(new CZelString(name));
}

CZelString CTxDomino::GetLuaEventPrototype(const char* name)
{
    // The parameter order here must match the order in which SetToppleState pushes its arguments.
    if (name != nullptr && strcasecmp(name, kToppleEventName) == 0)
        return CZelString("function OnDominoToppleStateChange(domino, state, colliding_object)");
    return CTxWorldObject::GetLuaEventPrototype(name);
}

const char CTxDomino::luaclassName[] = "CTxDomino";

const CZelLuaBinder<CTxDomino>::LuaRegType CTxDomino::luamethods[] = {
    TX_WORLD_OBJECT_LUA_ROWS{"FallForward", &CTxDomino::LuaFallForward},
    {"FallForwardTowardDomino", &CTxDomino::LuaFallForwardTowardDomino},
    {nullptr, nullptr},
};

// A non-nil global under the class name counts as already bound, so repeated calls for one Lua
// state do not register again.
void CTxDomino::EnsureLuaClass(lua_State* L)
{
    if (L == nullptr)
        return;
    lua_getglobal(L, luaclassName);
    const bool bound = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!bound)
        CZelLuaBinder<CTxDomino>::Register(L);
}

int CTxDomino::LuaFallForward(lua_State* L)
{
    // Missing or non-numeric arguments become 0, so a script passing only 1 gets (1, 0, 0).
    auto number = [L](int index) { return lua_isnumber(L, index) ? static_cast<float>(lua_tonumber(L, index)) : 0.0f; };
    FallForward(VTriple{number(1), number(2), number(3)});
    return 0;
}

int CTxDomino::LuaFallForwardTowardDomino(lua_State* L)
{
    const lua_Number id = lua_isnumber(L, 1) ? lua_tonumber(L, 1) : 0.0;
    // The range is checked before the cast, since converting a double outside the 32-bit range is
    // undefined. NaN fails too, and 3.7 becomes 3.
    if (id >= 1.0 && id < 2147483648.0)
        FallForwardTowardDomino(static_cast<std::int32_t>(id));
    return 0;
}
