// The methods scripts call on a world object (the Lua class "CTxWorldObject"). Required
// arguments use the Lua auxiliary checks, so a missing one raises a Lua error that the running
// event logs; optional ones fall back to their defaults. Matrices are tables of exactly 16
// numbers, row vectors as everywhere in the core.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxMatrix.h"
#include "TxPhysicsModule.h"
#include "TxProperty.h"
#include "TxVariant.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectLuaRows.h"
#include "zelLua.h"
#include "zelMath.h"

namespace
{

double Opt(lua_State* L, int index, double defaultValue)
{
    return ZelLuaGetSafeNumber(L, index, defaultValue);
}

int Integer(double value)
{
    // Cuts toward zero: 2.9 gives 2 and -0.5 gives 0, so a flag of 0.5 counts as off.
    return static_cast<int>(std::trunc(value));
}

constexpr int kMatrixEntries = 16;

// A table of exactly 16 entries; entries that are not numbers read 0. The entries are pushed
// together and read in place, with one pop for all of them where the stack has the room.
bool ReadMatrix(lua_State* L, int index, float out[16])
{
    // The length must match exactly; a table of 15 or 17 entries is refused and out stays
    // untouched.
    if (lua_type(L, index) != LUA_TTABLE || lua_objlen(L, index) != kMatrixEntries)
        return false;
    const int top = lua_gettop(L);
    // A relative index would name another slot once values are pushed, so it is made absolute:
    // with a top of 3, -1 becomes 3. Pseudo-indices such as the registry do not shift and are left
    // alone.
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = top + 1 + index;
    // Without room for sixteen values the entries are read one at a time, which takes a single
    // slot.
    if (!lua_checkstack(L, kMatrixEntries))
    {
        for (int i = 0; i < kMatrixEntries; ++i)
        {
            lua_rawgeti(L, index, i + 1);
            out[i] = static_cast<float>(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
        return true;
    }
    for (int i = 0; i < kMatrixEntries; ++i)
        lua_rawgeti(L, index, i + 1);
    // Entry i lies at top + 1 + i: with a top of 2 the matrix fills slots 3 to 18.
    for (int i = 0; i < kMatrixEntries; ++i)
        out[i] = static_cast<float>(lua_tonumber(L, top + 1 + i));
    lua_settop(L, top);
    return true;
}

CTxWorldObject* ToWorldObject(lua_State* L, int index)
{
    // The type test comes first, so nil, a number or a missing argument gives null and never
    // reaches the binder's check.
    return lua_type(L, index) == LUA_TUSERDATA ? CZelLuaBinder<CTxWorldObject>::check(L, index) : nullptr;
}

// T(-c) · m · T(c): m applied about the point c.
void AboutPoint(const float m[16], const VTriple& c, float out[16])
{
    float to[16];
    float back[16];
    float partial[16];
    MatIdentity(to);
    to[12] = -c.x;
    to[13] = -c.y;
    to[14] = -c.z;
    MatIdentity(back);
    back[12] = c.x;
    back[13] = c.y;
    back[14] = c.z;
    // With row vectors the leftmost matrix acts first. For a scale of 2 about c.x = 3, a point at
    // x = 5 goes to 2, then 4, then 7, while the point at 3 stays put.
    MatMultiply(to, m, partial);
    MatMultiply(partial, back, out);
}

int PushTriple(lua_State* L, const VTriple& v)
{
    lua_pushnumber(L, v.x);
    lua_pushnumber(L, v.y);
    lua_pushnumber(L, v.z);
    return 3;
}

float Magnitude(const VTriple& v)
{
    const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    // The threshold applies to the square, so lengths below about 0.0032 read as exactly 0 and
    // slight jitter reports no motion.
    return squared < 0.00001f ? 0.0f : std::sqrt(squared);
}

} // namespace

// The row macro ends in a comma, so the closing null row follows it directly. That null row marks
// the end of the table and must stay last.
const CZelLuaBinder<CTxWorldObject>::LuaRegType CTxWorldObject::luamethods[] = {
    TX_WORLD_OBJECT_LUA_ROWS{nullptr, nullptr},
};

int CTxWorldObject::LuaLog(lua_State* L)
{
    // The text goes through "%s" so that percent signs in a script's message are not taken as
    // format codes.
    LogToConsoles(TX_MSG_INFO, "%s", luaL_checkstring(L, 1));
    return 0;
}

int CTxWorldObject::LuaGetID(lua_State* L)
{
    lua_pushnumber(L, GetID());
    return 1;
}

int CTxWorldObject::LuaGetName(lua_State* L)
{
    lua_pushstring(L, GetName());
    return 1;
}

int CTxWorldObject::LuaGetDominoSet(lua_State* L)
{
    CTxBasicDominoSet::PushLua(L, m_pSet);
    return 1;
}

int CTxWorldObject::LuaGetToppleState(lua_State* L)
{
    lua_pushnumber(L, GetToppleState());
    return 1;
}

int CTxWorldObject::LuaIsDomino(lua_State* L)
{
    lua_pushnumber(L, IsDomino() ? 1 : 0);
    return 1;
}

int CTxWorldObject::LuaGetAllowStacking(lua_State* L)
{
    lua_pushnumber(L, GetAllowStacking());
    return 1;
}

int CTxWorldObject::LuaSetAllowStacking(lua_State* L)
{
    SetAllowStacking(Integer(luaL_checknumber(L, 1)));
    return 0;
}

int CTxWorldObject::LuaGetViewOnly(lua_State* L)
{
    lua_pushnumber(L, GetViewOnly());
    return 1;
}

int CTxWorldObject::LuaSetViewOnly(lua_State* L)
{
    SetViewOnly(Integer(luaL_checknumber(L, 1)));
    return 0;
}

int CTxWorldObject::LuaFreeze(lua_State*)
{
    Freeze();
    return 0;
}

int CTxWorldObject::LuaUnfreeze(lua_State*)
{
    Unfreeze();
    return 0;
}

// The script's matrix acts about the centre of the object's bounds, not about the world origin. A
// malformed table leaves the object where it is and raises no error.
int CTxWorldObject::LuaTransform(lua_State* L)
{
    float m[16];
    if (!ReadMatrix(L, 1, m))
        return 0;
    float about[16];
    AboutPoint(m, GetCenter(), about);
    // The physics flag defaults to 1 here and in TransformAboutObject and SetMatrix, but to 0 in
    // Translate, Rotate and Scale.
    Transform(about, Integer(Opt(L, 2, 1)));
    return 0;
}

int CTxWorldObject::LuaTransformAboutObject(lua_State* L)
{
    float m[16];
    if (!ReadMatrix(L, 1, m))
        return 0;
    // The object comes third, after the matrix and the flag. Without one the call acts like
    // Transform, about this object's own centre.
    CTxWorldObject* other = ToWorldObject(L, 3);
    float about[16];
    AboutPoint(m, other != nullptr ? other->GetCenter() : GetCenter(), about);
    Transform(about, Integer(Opt(L, 2, 1)));
    return 0;
}

int CTxWorldObject::LuaTextureTransform(lua_State* L)
{
    float m[16];
    const int layer = Integer(Opt(L, 2, 0));
    // The range is tested while layer is still signed; after the cast, -1 would be a huge layer
    // number.
    if (ReadMatrix(L, 1, m) && layer >= 0 && layer <= 3)
        TextureTransform(m, static_cast<unsigned long>(layer));
    return 0;
}

int CTxWorldObject::LuaTranslate(lua_State* L)
{
    float t[16];
    // A pure shift is the same about every point, so no centre is needed here.
    MatIdentity(t);
    t[12] = static_cast<float>(Opt(L, 1, 0));
    t[13] = static_cast<float>(Opt(L, 2, 0));
    t[14] = static_cast<float>(Opt(L, 3, 0));
    Transform(t, Integer(Opt(L, 4, 0)));
    return 0;
}

int CTxWorldObject::LuaRotate(lua_State* L)
{
    const float angle = static_cast<float>(Opt(L, 1, 0));
    const float x = static_cast<float>(Opt(L, 2, 0));
    const float y = static_cast<float>(Opt(L, 3, 0));
    const float z = static_cast<float>(Opt(L, 4, 0));
    // Without an axis there is no rotation (the formula would flatten the object).
    if (x == 0.0f && y == 0.0f && z == 0.0f)
        return 0;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // This is the axis-angle formula for row vectors; it expects an axis of unit length and an
    // angle in radians. A quarter turn about (0, 0, 1) has c = 0 and s = 1, so the first row
    // becomes (0, -1, 0): the x axis turns to -y.
    const float r[16] = {c + x * x * (1 - c),
                         x * y * (1 - c) - z * s,
                         x * z * (1 - c) + y * s,
                         0,
                         x * y * (1 - c) + z * s,
                         c + y * y * (1 - c),
                         y * z * (1 - c) - x * s,
                         0,
                         x * z * (1 - c) - y * s,
                         y * z * (1 - c) + x * s,
                         c + z * z * (1 - c),
                         0,
                         0,
                         0,
                         0,
                         1};
    float about[16];
    AboutPoint(r, GetCenter(), about);
    Transform(about, Integer(Opt(L, 5, 0)));
    return 0;
}

int CTxWorldObject::LuaScale(lua_State* L)
{
    // Missing factors leave their axis as it is.
    float scale[16];
    MatIdentity(scale);
    // Transform multiplies on the right of m_Matrix, so the factors stretch along the outer axes
    // and not along the object's own, turned ones.
    scale[0] = static_cast<float>(Opt(L, 1, 1));
    scale[5] = static_cast<float>(Opt(L, 2, 1));
    scale[10] = static_cast<float>(Opt(L, 3, 1));
    float about[16];
    AboutPoint(scale, GetCenter(), about);
    Transform(about, Integer(Opt(L, 4, 0)));
    return 0;
}

int CTxWorldObject::LuaGetMatrix(lua_State* L)
{
    lua_createtable(L, 16, 0);
    for (int i = 0; i < 16; ++i)
    {
        lua_pushnumber(L, m_Matrix[i]);
        // lua_rawseti pops the value, which leaves the table on top for the next round. Lua counts
        // from 1, so the x position in m_Matrix[12] is entry 13.
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

int CTxWorldObject::LuaSetMatrix(lua_State* L)
{
    float m[16];
    // The matrix replaces the placement as it stands, with no shift about the centre, so the table
    // from GetMatrix can be handed straight back.
    if (ReadMatrix(L, 1, m))
        SetMatrix(m, Integer(Opt(L, 2, 1)));
    return 0;
}

int CTxWorldObject::LuaGetCenter(lua_State* L)
{
    return PushTriple(L, GetCenter());
}

int CTxWorldObject::LuaGetForwardDirection(lua_State* L)
{
    return PushTriple(L, GetForwardDirection());
}

int CTxWorldObject::LuaGetUpDirection(lua_State* L)
{
    return PushTriple(L, GetUpDirection());
}

int CTxWorldObject::LuaGetBounds(lua_State* L)
{
    PushTriple(L, m_BoundsMin);
    // Six results in all: the lower corner's x, y and z, then the upper corner's.
    return 3 + PushTriple(L, m_BoundsMax);
}

int CTxWorldObject::LuaApplyImpulse(lua_State* L)
{
    // All six numbers are required and are read before anything changes, so a missing one raises
    // its error with the object untouched. Braced lists are evaluated from left to right, so the
    // first missing argument is the one reported.
    const VTriple point{static_cast<float>(luaL_checknumber(L, 1)), static_cast<float>(luaL_checknumber(L, 2)),
                        static_cast<float>(luaL_checknumber(L, 3))};
    VTriple impulse{static_cast<float>(luaL_checknumber(L, 4)), static_cast<float>(luaL_checknumber(L, 5)),
                    static_cast<float>(luaL_checknumber(L, 6))};
    const CTxVariant* picture = CTxObject::GetProperty("IsPicture");
    if (picture != nullptr && picture->GetBool(static_cast<int>(picture->GetLong())) != 0)
    {
        // A picture swings about its hinge: the push goes along its own x axis.
        const float length = std::sqrt(VecDot(impulse, impulse));
        float linear[16];
        MatCopy(linear, m_Matrix);
        // Clearing the position and the last column leaves rotation and scale alone, as a
        // direction must not depend on where the picture hangs.
        linear[3] = linear[7] = linear[11] = 0.0f;
        linear[12] = linear[13] = linear[14] = 0.0f;
        linear[15] = 1.0f;
        float inverse[16];
        float inverseTranspose[16];
        MatInvert(linear, inverse);
        MatTranspose(inverse, inverseTranspose);
        const float* m = inverseTranspose;
        // This maps the local x axis through the inverse transpose. With the last column cleared
        // above, w comes to 1 for an invertible matrix, and the test guards the division.
        const float w = m[3] + m[15];
        VTriple axis{m[0], m[1], m[2]};
        if (w != 0.0f)
            axis = VecScale(axis, 1.0f / w);
        impulse = VecScale(axis, length);
    }
    if (m_pBody != nullptr)
    {
        // The body is released before the push, so the impulse meets one that is no longer frozen.
        m_pBody->Unfreeze();
        m_pBody->ApplyImpulse(point, impulse);
    }
    // A standing domino is marked as toppling at once, even if it has no body. Other topple states
    // are left alone.
    if (IsDomino() && GetToppleState() == TOPPLE_STANDING)
        SetToppleState(TOPPLE_TOPPLING, nullptr);
    return 0;
}

int CTxWorldObject::LuaGetProperty(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    CTxVariant* value = CTxObject::GetProperty(name);
    if (value == nullptr)
    {
        // A missing property is created from the same Lua stack, so the second argument serves as
        // its starting value: GetProperty("Speed", 5) sets 5 and then reads it back. With no
        // second argument the value set is 0.
        LuaSetProperty(L);
        value = CTxObject::GetProperty(name);
    }
    if (value == nullptr)
    {
        lua_pushnumber(L, 0);
        return 1;
    }
    const _TXVARIANT& record = value->GetRecord();
    switch (record.type)
    {
    case TXVAR_CHAR:
        // Characters and shorts are read as unsigned, so a char with all bits set gives 255 and
        // such a short 65535. Longs keep their sign.
        lua_pushnumber(L, static_cast<unsigned char>(record.value.raw[0]));
        break;
    case TXVAR_SHORT:
    {
        // The value lies in raw bytes, and memcpy reads it without relying on their alignment or
        // type.
        std::uint16_t word = 0;
        std::memcpy(&word, record.value.raw, sizeof(word));
        lua_pushnumber(L, word);
        break;
    }
    case TXVAR_LONG:
    {
        std::int32_t number = 0;
        std::memcpy(&number, record.value.raw, sizeof(number));
        lua_pushnumber(L, number);
        break;
    }
    case TXVAR_FLOAT:
        lua_pushnumber(L, value->GetFloat());
        break;
    case TXVAR_DOUBLE:
    {
        double number = 0;
        std::memcpy(&number, record.value.raw, sizeof(number));
        lua_pushnumber(L, number);
        break;
    }
    case TXVAR_BOOL:
        lua_pushnumber(L, value->GetBool() != 0 ? 1 : 0);
        break;
    case TXVAR_STRING:
        lua_pushstring(L, value->GetString().GetString());
        break;
    // A type with no case of its own still gives the script a number, 0.
    default:
        lua_pushnumber(L, 0);
        break;
    }
    return 1;
}

int CTxWorldObject::LuaSetProperty(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    // The exact type is tested because lua_isstring would accept numbers too. The string "5" is
    // stored as text, the number 5 as a number.
    if (lua_type(L, 2) == LUA_TSTRING)
    {
        SetProperty(name, CTxVariant(lua_tostring(L, 2)));
        return 0;
    }
    const double number = Opt(L, 2, 0);
    const CTxVariant* existing = CTxObject::GetProperty(name);
    // A property that is already a bool stays one, and any number but 0 sets it, so 0.5 means true
    // here. In every other case a number is stored as a double, whatever type the property had.
    if (existing != nullptr && existing->GetType() == TXVAR_BOOL)
    {
        _TXVARIANT record{};
        record.type = TXVAR_BOOL;
        const std::uint32_t flag = number != 0 ? 1 : 0;
        std::memcpy(record.value.raw, &flag, sizeof(flag));
        SetProperty(name, CTxVariant(record));
        return 0;
    }
    _TXVARIANT record{};
    record.type = TXVAR_DOUBLE;
    std::memcpy(record.value.raw, &number, sizeof(number));
    SetProperty(name, CTxVariant(record));
    return 0;
}

int CTxWorldObject::LuaPhysicsEnable(lua_State*)
{
    PhysicsEnable();
    return 0;
}

int CTxWorldObject::LuaPhysicsDisable(lua_State*)
{
    PhysicsDisable(0);
    return 0;
}

int CTxWorldObject::LuaGetFrozen(lua_State* L)
{
    lua_pushnumber(L, m_pBody != nullptr && m_pBody->IsFrozen() ? 1 : 0);
    return 1;
}

int CTxWorldObject::LuaSetFrozen(lua_State* L)
{
    // The argument is read before the body test, so leaving it out raises an error even on an
    // object without a body.
    const double flag = luaL_checknumber(L, 1);
    if (m_pBody == nullptr)
        return 0;
    if (Integer(flag) != 0)
        m_pBody->Freeze();
    else
        m_pBody->Unfreeze();
    return 0;
}

int CTxWorldObject::LuaDefCmdBtnDown(lua_State* L)
{
    // All six must be real numbers; a numeric string such as "3" fails this test. The call then
    // does nothing and raises no error.
    for (int i = 1; i <= 6; ++i)
        if (lua_type(L, i) != LUA_TNUMBER)
            return 0;
    const VDouble position{static_cast<float>(lua_tonumber(L, 2)), static_cast<float>(lua_tonumber(L, 3))};
    const VTriple hit{static_cast<float>(lua_tonumber(L, 4)), static_cast<float>(lua_tonumber(L, 5)),
                      static_cast<float>(lua_tonumber(L, 6))};
    DoCmdBtnDown(0, Integer(lua_tonumber(L, 1)), position, &hit);
    return 0;
}

int CTxWorldObject::LuaGetVelocity(lua_State* L)
{
    return PushTriple(L, GetVelocity());
}

int CTxWorldObject::LuaGetVelocityMagnitude(lua_State* L)
{
    lua_pushnumber(L, Magnitude(GetVelocity()));
    return 1;
}

int CTxWorldObject::LuaGetOmega(lua_State* L)
{
    return PushTriple(L, GetOmega());
}

int CTxWorldObject::LuaGetOmegaMagnitude(lua_State* L)
{
    lua_pushnumber(L, Magnitude(GetOmega()));
    return 1;
}

int CTxWorldObject::LuaGetExecuteActionLoopFlag(lua_State* L)
{
    lua_pushnumber(L, m_bActionLoop);
    return 1;
}

int CTxWorldObject::LuaSetExecuteActionLoopFlag(lua_State* L)
{
    // A number counts by its value; true counts as 1.
    const double flag = lua_type(L, 1) == LUA_TBOOLEAN ? lua_toboolean(L, 1) : Opt(L, 1, 0);
    SetExecuteActionLoopFlag(Integer(flag) != 0);
    return 0;
}

int CTxWorldObject::LuaSetVelocity(lua_State* L)
{
    if (m_pBody == nullptr)
        return 0;
    if (m_pBody->IsFrozen())
        m_pBody->Unfreeze();
    // A component left out is set to 0 rather than kept, so a script that changes one axis must
    // pass the other two as well.
    m_pBody->SetVelocity(
        VTriple{static_cast<float>(Opt(L, 1, 0)), static_cast<float>(Opt(L, 2, 0)), static_cast<float>(Opt(L, 3, 0))});
    return 0;
}

int CTxWorldObject::LuaSetOmega(lua_State* L)
{
    if (m_pBody == nullptr)
        return 0;
    if (m_pBody->IsFrozen())
        m_pBody->Unfreeze();
    // As with the velocity, missing components become 0.
    m_pBody->SetOmega(
        VTriple{static_cast<float>(Opt(L, 1, 0)), static_cast<float>(Opt(L, 2, 0)), static_cast<float>(Opt(L, 3, 0))});
    return 0;
}

int CTxWorldObject::LuaRndNum(lua_State* L)
{
    const float low = static_cast<float>(Opt(L, 1, 0));
    const float high = static_cast<float>(Opt(L, 2, 0));
    // The step runs from 0 to 0.9999 in steps of 0.0001, so the upper end is not reached:
    // RndNum(0, 10) gives at most about 9.999.
    const float step = static_cast<float>(std::rand() % 10000) * 0.0001f;
    lua_pushnumber(L, low + step * (high - low));
    return 1;
}

int CTxWorldObject::LuaSetTimer(lua_State* L)
{
    const std::int32_t id = Integer(Opt(L, 1, 0));
    // The script's time is scaled by 0.001, so 1500 reaches SetTimer as 1.5.
    SetTimer(id, static_cast<float>(Opt(L, 2, 0) * 0.001));
    return 0;
}

int CTxWorldObject::LuaGetToyBoxItemSourceID(lua_State*)
{
    // Nothing is pushed, so a script that assigns the result gets nil.
    return 0;
}

int CTxWorldObject::LuaGetGroup(lua_State* L)
{
    CZelLuaBinder<CTxWorldObjectGroup>::push(L, GetGroup(), false);
    return 1;
}

int CTxWorldObject::LuaSetGroup(lua_State* L)
{
    // Anything but a group value (nil, a number, another class) takes the object out of its group.
    CTxWorldObjectGroup* group =
        lua_type(L, 1) == LUA_TUSERDATA ? CZelLuaBinder<CTxWorldObjectGroup>::check(L, 1) : nullptr;
    SetGroup(group, 1);
    return 0;
}

int CTxWorldObject::LuaPlaySound(lua_State* L)
{
    // A missing name becomes the empty string instead of raising an error, and the sound call is
    // still made.
    const char* name = ZelLuaGetSafeString(L, 1, "");
    const int loop = Integer(Opt(L, 2, 0));
    const float gain = static_cast<float>(Opt(L, 3, 0));
    void* source = PlaySoundClipForObject(this, name, loop);
    // Through the effects volume, so the player's setting holds.
    if (source != nullptr && gain != 0.0f)
        SetSoundClipGain(source, gain);
    return 0;
}

int CTxWorldObject::LuaGetIsLaserEndContact(lua_State* L)
{
    lua_pushnumber(L, m_bLaserEndContact);
    return 1;
}

int CTxWorldObject::LuaSetWindVector(lua_State* L)
{
    // The last two values are held at 0 or above, so -4 is stored as 0; the three direction values
    // may be negative.
    const float values[5] = {static_cast<float>(Opt(L, 1, 0)), static_cast<float>(Opt(L, 2, 0)),
                             static_cast<float>(Opt(L, 3, 0)), std::max(0.0f, static_cast<float>(Opt(L, 4, 0))),
                             std::max(0.0f, static_cast<float>(Opt(L, 5, 0)))};
    const char* const names[5] = {"Wind_X", "Wind_Y", "Wind_Z", "Wind_R", "Wind_LinAtten"};
    for (int i = 0; i < 5; ++i)
        SetProperty(names[i], CTxVariant(values[i]));
    return 0;
}

int CTxWorldObject::LuaSetLaserBehavior(lua_State* L)
{
    const int behaviour = Integer(Opt(L, 1, 0));
    // The range is checked before the cast, so a number outside 0 to 3 selects behaviour 0 and
    // never becomes an enum value without a name.
    SetLaserBehavior(static_cast<ETXLaserBehaviorType>(behaviour >= 0 && behaviour <= 3 ? behaviour : 0), 1);
    return 0;
}

int CTxWorldObject::LuaGetDistanceFromObject(lua_State* L)
{
    CTxWorldObject* other = ToWorldObject(L, 1);
    // Without another object the distance is 0, which a script cannot tell from two objects
    // sharing a centre.
    lua_pushnumber(L, other != nullptr ? Magnitude(VecSubtract(other->GetCenter(), GetCenter())) : 0.0f);
    return 1;
}

int CTxWorldObject::LuaGetDirectionTowardObject(lua_State* L)
{
    CTxWorldObject* other = ToWorldObject(L, 1);
    // Three zeros are pushed so that the script receives three numbers on every path.
    if (other == nullptr)
        return PushTriple(L, VTriple{});
    const VTriple d = VecSubtract(other->GetCenter(), GetCenter());
    const float squared = VecDot(d, d);
    // Two objects at one centre: no direction.
    return PushTriple(L, squared > 0.0f ? VecScale(d, InvSqrt(squared)) : VTriple{});
}

int CTxWorldObject::LuaIsInPoweredCircuit(lua_State* L)
{
    lua_pushnumber(L, HasPower());
    return 1;
}

int CTxWorldObject::LuaGetTimeInMotion(lua_State* L)
{
    lua_pushnumber(L, m_fTimeInMotion);
    return 1;
}

int CTxWorldObject::LuaAddToAutoToppleCam(lua_State*)
{
    if (m_pSet != nullptr)
        m_pSet->AddObjectInMotion(this, -99999.0f);
    return 0;
}

int CTxWorldObject::LuaRemoveFromAutoToppleCam(lua_State*)
{
    if (m_pSet != nullptr)
        m_pSet->RemoveObjectInMotion(this);
    return 0;
}
