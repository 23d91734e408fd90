// The parrot's Lua class "CTxParrot": its twenty methods, and none of the world object's.
#include <cmath>

#include "TxMatrix.h"
#include "TxParrot.h"
#include "TxRandom.h"
#include "zelLua.h"

namespace
{

// Exposes the parrot to Lua scripts. The table luamethods ties each script name to a member that
// reads its arguments from stack index 1 upwards, calls the parrot's own methods and returns how
// many results it pushed. A missing or non-numeric argument reads as 0, so a script may leave
// trailing ones off. PushLuaSelf makes sure that the class is registered in the state before it
// pushes the object.
float Number(lua_State* L, int index)
{
    return lua_isnumber(L, index) ? static_cast<float>(lua_tonumber(L, index)) : 0.0f;
}

// Cuts towards zero, so 1.9 gives 1 and both 0.5 and -0.5 give 0. The enable switches read their
// argument this way, which makes a fraction below one count as off.
int Integer(lua_State* L, int index)
{
    return static_cast<int>(std::trunc(Number(L, index)));
}

int PushTriple(lua_State* L, const VTriple& v)
{
    lua_pushnumber(L, v.x);
    lua_pushnumber(L, v.y);
    lua_pushnumber(L, v.z);
    return 3;
}

} // namespace

const char CTxParrot::luaclassName[] = "CTxParrot";

// Scripts depend on the quoted names, which need not match the members, as with "Transform" and
// LuaTransformParrot. The null row ends the table and has to stay last.
const CZelLuaBinder<CTxParrot>::LuaRegType CTxParrot::luamethods[] = {
    {"Talk", &CTxParrot::LuaTalk},
    {"FlyToPoint", &CTxParrot::LuaFlyToPoint},
    {"FlyToPerch", &CTxParrot::LuaFlyToPerch},
    {"GetNeedsRescuing", &CTxParrot::LuaGetNeedsRescuing},
    {"SetRescued", &CTxParrot::LuaSetRescued},
    {"GetFacingDirection", &CTxParrot::LuaGetFacingDirection},
    {"GetParrotCenter", &CTxParrot::LuaGetParrotCenter},
    {"Squawk", &CTxParrot::LuaSquawk},
    {"SetKeyframe", &CTxParrot::LuaSetKeyframe},
    {"Transform", &CTxParrot::LuaTransformParrot},
    {"GetName", &CTxParrot::LuaGetParrotName},
    {"FallAsleep", &CTxParrot::LuaFallAsleep},
    {"ThinkRandom", &CTxParrot::LuaThinkRandom},
    {"FlyToHopRandom", &CTxParrot::LuaFlyToHopRandom},
    {"Rage", &CTxParrot::LuaRage},
    {"EnableThinking", &CTxParrot::LuaEnableThinking},
    {"EnableSleeping", &CTxParrot::LuaEnableSleeping},
    {"EnableFlyingToHops", &CTxParrot::LuaEnableFlyingToHops},
    {"EnableRage", &CTxParrot::LuaEnableRage},
    {"StopTalking", &CTxParrot::LuaStopTalking},
    {nullptr, nullptr},
};

// The global with the class name serves as the mark that registration was done, so repeated calls
// are cheap and do not register twice. The pop leaves the stack as it was found.
void CTxParrot::EnsureLuaClass(lua_State* L)
{
    if (L == nullptr)
        return;
    lua_getglobal(L, luaclassName);
    const bool bound = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!bound)
        CZelLuaBinder<CTxParrot>::Register(L);
}

void CTxParrot::PushLuaSelf(lua_State* L)
{
    EnsureLuaClass(L);
    CZelLuaBinder<CTxParrot>::push(L, this, false);
}

int CTxParrot::LuaTalk(lua_State* L)
{
    Talk(Number(L, 1), 1.0f);
    return 0;
}

// Arguments 1 to 3 and 4 to 6 form the two triples. A nonzero seventh argument replaces the
// current behaviour; leaving it out flies only if the parrot is idle.
int CTxParrot::LuaFlyToPoint(lua_State* L)
{
    CalculateBounds();
    FlyToPoint(VTriple{Number(L, 1), Number(L, 2), Number(L, 3)}, VTriple{Number(L, 4), Number(L, 5), Number(L, 6)}, 1,
               Number(L, 7) != 0.0f ? TX_PARROT_REPLACE : TX_PARROT_IF_IDLE, 1.0f);
    return 0;
}

int CTxParrot::LuaFlyToPerch(lua_State* L)
{
    // Lua also counts a number as a string here; any other type gives an empty name.
    const char* name = lua_isstring(L, 1) ? lua_tostring(L, 1) : "";
    VTriple direction{Number(L, 3), Number(L, 4), Number(L, 5)};
    // Scripts may pass a direction of any length: (0, 0, 5) becomes (0, 0, 1).
    VecNormalize(direction);
    FlyToPerch(name, Number(L, 2), direction);
    return 0;
}

int CTxParrot::LuaGetNeedsRescuing(lua_State* L)
{
    lua_pushnumber(L, NeedsRescuing() != 0 ? 1 : 0);
    return 1;
}

int CTxParrot::LuaSetRescued(lua_State*)
{
    SetRescued();
    return 0;
}

// The facing direction that scripts see is the object's up direction.
int CTxParrot::LuaGetFacingDirection(lua_State* L)
{
    return PushTriple(L, GetUpDirection());
}

// Returns the translation part of the matrix, not GetCenter(), which LuaTransformParrot uses as
// its pivot.
int CTxParrot::LuaGetParrotCenter(lua_State* L)
{
    const float* m = GetMatrix();
    return PushTriple(L, VTriple{m[12], m[13], m[14]});
}

int CTxParrot::LuaSquawk(lua_State*)
{
    PlaySquawk();
    return 0;
}

int CTxParrot::LuaSetKeyframe(lua_State* L)
{
    const float frame = Number(L, 1);
    // The range start and the current keyframe are set to the same frame, and the model is posed
    // at once. The holding behaviour then replaces whatever the parrot was doing.
    m_fRangeStart = frame;
    m_fKeyframe = frame;
    SetModelKeyframe(frame);
    ParrotBehaviorDetails hold{};
    hold.type = TX_PARROT_HOLDING;
    hold.style = TX_PARROT_REPLACE;
    hold.duration = 1.0f;
    hold.speed = 1.0f;
    SetBehavior(hold);
    return 0;
}

int CTxParrot::LuaTransformParrot(lua_State* L)
{
    // Anything but a table of exactly 16 entries is ignored without an error.
    if (lua_type(L, 1) != LUA_TTABLE || lua_objlen(L, 1) != 16)
        return 0;
    float m[16];
    for (int i = 0; i < 16; ++i)
    {
        // Lua tables count from 1, so m[0] comes from entry 1 and m[12] from entry 13. The pop in
        // each round keeps the stack from growing.
        lua_rawgeti(L, 1, i + 1);
        m[i] = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    const VTriple c = GetCenter();
    float to[16];
    float back[16];
    float partial[16];
    float about[16];
    MatIdentity(to);
    to[12] = -c.x;
    to[13] = -c.y;
    to[14] = -c.z;
    MatIdentity(back);
    back[12] = c.x;
    back[13] = c.y;
    back[14] = c.z;
    // Moves the centre to the origin, applies the script's matrix and moves back, so a rotation or
    // scale works about the parrot's centre. With the centre at (10, 0, 0) and a scale of 2, the
    // centre goes to the origin, stays there and returns to (10, 0, 0).
    MatMultiply(to, m, partial);
    MatMultiply(partial, back, about);
    CTxWorldObject::Transform(about, 0);
    return 0;
}

int CTxParrot::LuaGetParrotName(lua_State* L)
{
    lua_pushstring(L, GetName());
    return 1;
}

int CTxParrot::LuaFallAsleep(lua_State*)
{
    FallAsleep();
    return 0;
}

int CTxParrot::LuaThinkRandom(lua_State*)
{
    // The remainder plus one picks a thought from 1 to 7: a random value of 13 gives 7 and 14
    // gives 1.
    Think(static_cast<EParrotThought>(TxRandom::Next() % 7 + 1));
    return 0;
}

int CTxParrot::LuaFlyToHopRandom(lua_State*)
{
    FlyToHop();
    return 0;
}

int CTxParrot::LuaRage(lua_State*)
{
    Rage();
    return 0;
}

int CTxParrot::LuaEnableThinking(lua_State* L)
{
    EnableThinking(Integer(L, 1));
    return 0;
}

int CTxParrot::LuaEnableSleeping(lua_State* L)
{
    EnableSleeping(Integer(L, 1));
    return 0;
}

int CTxParrot::LuaEnableFlyingToHops(lua_State* L)
{
    EnableFlyingToHops(Integer(L, 1));
    return 0;
}

int CTxParrot::LuaEnableRage(lua_State* L)
{
    EnableRage(Integer(L, 1));
    return 0;
}

int CTxParrot::LuaStopTalking(lua_State*)
{
    // Only talking is cut short; a flight or another behaviour carries on.
    if (m_Behavior.type == TX_PARROT_TALKING)
        ResetToIdle();
    return 0;
}
