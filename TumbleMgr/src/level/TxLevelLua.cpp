// The level as level scripts see it: the methods of the script class "CTxBasicDominoSet" that do
// not need a screen, the pushes by kind, the editor's catalogue of the level's events and
// functions, the two script questions the level asks itself, and the wind at a point.
//
// Required arguments raise a Lua error when missing (the running event logs it); the others read
// 0 or an empty text. Methods 27, 28, 32, 33 and 34 are virtual: a concrete level may answer them
// its own way through the same table.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxCheckpoint.h"
#include "TxDomino.h"
#include "TxDominoSet.h"
#include "TxLevelEvents.h"
#include "TxLevelLuaRows.h"
#include "TxParrot.h"
#include "TxParticle.h"
#include "TxScriptBridge.h"
#include "TxVariant.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "zelLua.h"

namespace
{

// Cuts toward zero, so 2.9 gives 2 and -0.5 gives 0. That matters where the result is then
// compared with 0, as in the group-move answer and EndSimulation.
int Integer(double value)
{
    return static_cast<int>(std::trunc(value));
}

// A number argument: 0 when it is not one.
double Number(lua_State* L, int index)
{
    return ZelLuaGetSafeNumber(L, index, 0.0);
}

// A property of the object read as a number; 0 when missing.
float PropertyOrZero(CTxWorldObject* object, const char* name)
{
    const CTxVariant* value = object->GetProperty(name);
    return value != nullptr ? value->GetFloat(0.0f) : 0.0f;
}

// Lengths whose square is below 0.00001 count as 0.
float Length(const VTriple& v)
{
    const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    // The threshold is on the square, so lengths under about 0.0032 vanish: a wind of (0.003, 0,
    // 0) has the square 0.000009 and reads as no wind at all.
    return squared < 0.00001f ? 0.0f : std::sqrt(squared);
}

float Dot(const VTriple& a, const VTriple& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Pairs of event name and prototype, scanned by GetLuaEventPrototype. The table covers more events
// than GetSupportedLuaEvents adds for the level, so an event can have a prototype without being
// listed there.
const char* const kLevelEventPrototypes[][2] = {
    {"OnAction", "function OnAction(domino_set, dt)"},
    {"OnBeginMusic", "function OnBeginMusic(domino_set)"},
    {"OnDisplayTextBubble", "function OnDisplayTextBubble(domino_set, bubble)"},
    {"OnDiscardTextBubble", "function OnDiscardTextBubble(domino_set, bubble)"},
    {"OnDominoesAtRest", "function OnDominoesAtRest(domino_set)"},
    {"OnIntroBegin", "function OnIntroBegin(domino_set)"},
    {"OnIntroEnd", "function OnIntroEnd(domino_set)"},
    {"OnParrotFlightComplete", "function OnParrotFlightComplete(domino_set, parrot)"},
    {"OnSimulationBegin", "function OnSimulationBegin(domino_set)"},
    {"OnTimer", "function OnTimer(domino_set, timer_id, excess_time)"},
    {"OnToppleStateChanged", "function OnToppleStateChanged(domino_set, oldstate, newstate, domino, colliding_object)"},
    {"OnWorldObjectAdded", "function OnWorldObjectAdded(domino_set, new_object)"},
    {"OnPreChaseTest", "function OnPreChaseTest(domino_set)"},
    {"OnCanUserMoveWorldObjectGroup", "function OnCanUserMoveWorldObjectGroup(domino_set, world_object_group, x,y,z)"},
};

} // namespace

// The null pair ends the table. It follows the macros without a comma because the last row of
// TX_LEVEL_LUA_ROWS already brings its own.
const CZelLuaBinder<CTxBasicDominoSet>::LuaRegType CTxBasicDominoSet::luamethods[] = {
    // The world object's rows first; the level's own follow and take over the names they share.
    TX_WORLD_OBJECT_LUA_ROWS TX_LEVEL_LUA_ROWS{nullptr, nullptr},
};

const char CDominoSet::luaclassName[] = "CDominoSet";

// The same rows in the same order, with the member pointers converted to this class. A virtual row
// therefore reaches this class's own answer: GetParrot searches the parrots here, while the
// container's version returns nothing.
const CZelLuaBinder<CDominoSet>::LuaRegType CDominoSet::luamethods[] = {
    TX_WORLD_OBJECT_LUA_ROWS TX_LEVEL_LUA_ROWS{nullptr, nullptr},
};

// A level made by a script is an empty level Lua holds one reference to.
CDominoSet::CDominoSet(lua_State*) : CDominoSet() {}

// Registers the class only when its global name is still nil, so repeated calls on one state do no
// further work. The looked-up value is popped again, which leaves the Lua stack as it was.
void CDominoSet::EnsureLuaClass(lua_State* L)
{
    if (L == nullptr)
        return;
    lua_getglobal(L, luaclassName);
    const bool bound = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!bound)
        CZelLuaBinder<CDominoSet>::Register(L);
}

// The hint chooses the class and the dynamic_cast confirms it. If the two disagree, control falls
// through to the plain world object push at the end, so a script still gets a usable object. Each
// special class is registered before its push, and the false flag leaves ownership with the level.
void CTxBasicDominoSet::PushWorldObjectByKind(lua_State* L, CTxWorldObject* object)
{
    if (object == nullptr)
    {
        // Exactly one value is pushed on every path, so callers can return 1 without looking at
        // the object first.
        lua_pushnil(L);
        return;
    }
    const std::uint32_t hint = object->GetHint();
    if (hint == TX_HINT_DOMINO)
        if (auto* domino = dynamic_cast<CTxDomino*>(object))
        {
            CTxDomino::EnsureLuaClass(L);
            CZelLuaBinder<CTxDomino>::push(L, domino, false);
            return;
        }
    if (hint == TX_HINT_PARTICLE_EMITTER)
        if (auto* emitter = dynamic_cast<CTxParticleEmitter*>(object))
        {
            CTxParticleEmitter::EnsureLuaClass(L);
            CZelLuaBinder<CTxParticleEmitter>::push(L, emitter, false);
            return;
        }
    // Checkpoints and chase points have different hints but share one class, so one branch serves
    // both.
    if (hint == TX_HINT_CHECKPOINT || hint == TX_HINT_CHASE_POINT)
        if (auto* checkpoint = dynamic_cast<CTxCheckpoint*>(object))
        {
            CTxCheckpoint::EnsureLuaClass(L);
            CZelLuaBinder<CTxCheckpoint>::push(L, checkpoint, false);
            return;
        }
    if (hint == TX_HINT_PARROT)
        if (auto* parrot = dynamic_cast<CTxParrot*>(object))
        {
            CTxParrot::EnsureLuaClass(L);
            CZelLuaBinder<CTxParrot>::push(L, parrot, false);
            return;
        }
    if (hint == TX_HINT_FLYBY_POINT)
        if (auto* point = dynamic_cast<CTxFlyByPoint*>(object))
        {
            CTxFlyByPoint::EnsureLuaClass(L);
            CZelLuaBinder<CTxFlyByPoint>::push(L, point, false);
            return;
        }
    CZelLuaBinder<CTxWorldObject>::push(L, object, false);
}

// --- the editor's catalogue ---

void CTxBasicDominoSet::GetSupportedLuaEvents(T_ZELArray<CZelString*>& out)
{
    // The base class adds its names first, then the level adds its own. The strings are allocated
    // here and handed over through the array; nothing in this method frees them.
    CTxWorldObject::GetSupportedLuaEvents(out);
    for (const char* name :
         {"OnAction", "OnDominoesAtRest", "OnIntroBegin", "OnIntroEnd", "OnSimulationBegin", "OnTimer"})
        out.Add(new CZelString(name));
}

CZelString CTxBasicDominoSet::GetLuaEventPrototype(const char* name)
{
    if (name == nullptr)
        return CZelString();
    // The comparison ignores case, so "ontimer" finds the OnTimer prototype. A null or unknown
    // name gives an empty string.
    const CZelString wanted(name);
    for (const auto& entry : kLevelEventPrototypes)
        if (wanted.CompareNoCase(entry[0]) == 0)
            return CZelString(entry[1]);
    return CZelString();
}

void CTxBasicDominoSet::GetSupportedLuaFunctions(T_ZELArray<CZelString*>& out)
{
    CTxWorldObject::GetSupportedLuaFunctions(out);
    for (const char* name : {"EndGame", "GetDomino", "GetDominoAtRestCount", "GetDominoCount", "GetDominoInMotionCount",
                             "GetElapsedTime", "GetExecuteActionLoopFlag", "GetProperty", "GetSpeedMultiplier",
                             "GetWorldObject", "GetWorldObjectGroup", "JumpToCheckpoint", "JumpToOverheadView", "Log",
                             "SetExecuteActionLoopFlag", "SetProperty", "SetSpeedMultiplier", "SetTimer"})
        out.Add(new CZelString(name));
}

// --- the level's own script questions ---

void CTxBasicDominoSet::RunPreChaseTestScript()
{
    BindLevelEvents();
    // The first function adds no arguments of its own and no results are asked for, so the reader
    // has nothing to do.
    CallLevelEvent(
        LEVEL_EVENT_PRE_CHASE_TEST, [](lua_State*) { return 0; }, 0, [](lua_State*, int) {});
}

int CTxBasicDominoSet::RunCanUserMoveWorldObjectGroupScript(CTxWorldObjectGroup* group, const VTriple& position)
{
    BindLevelEvents();
    // A level without this handler lets every group move. The test must follow BindLevelEvents,
    // which is what attaches the handlers.
    if (!IsLevelEventBound(LEVEL_EVENT_CAN_USER_MOVE_GROUP))
        return 1;
    // A failed call leaves the answer at 1; a result that is not a number forbids.
    int answer = 1;
    // The first function returns how many values it pushed, here the group and three coordinates.
    // The references to position and answer are good only while this method runs, so the event has
    // to be called at once and not queued.
    CallLevelEvent(
        LEVEL_EVENT_CAN_USER_MOVE_GROUP,
        [group, &position](lua_State* L)
        {
            CZelLuaBinder<CTxWorldObjectGroup>::push(L, group, false);
            lua_pushnumber(L, position.x);
            lua_pushnumber(L, position.y);
            lua_pushnumber(L, position.z);
            return 4;
        },
        1,
        [&answer](lua_State* L, int index)
        {
            // The type is tested, not convertibility: true or the text "1" forbids the move just
            // as nil does. A number is truncated first, so 0.5 forbids while -1 allows.
            if (lua_type(L, index) == LUA_TNUMBER)
                answer = Integer(lua_tonumber(L, index)) != 0 ? 1 : 0;
            else
                answer = 0;
        });
    return answer;
}

// Adds up the active wind objects, each blowing along a cylinder that starts at its centre.
// Example: wind (10, 0, 0) at the origin with Wind_R 4 and Wind_LinAtten 0.2, and the point (5, 3,
// 0). The distance along the wind is 5 and the distance aside is 3, which is within 4. The scale
// is 1 / (5 * 0.2 + 1) = 0.5, so the object adds (5, 0, 0).
VTriple CTxBasicDominoSet::CalculateWindVelocity(const VTriple& point)
{
    VTriple sum{0.0f, 0.0f, 0.0f};
    for (ZELDWORD i = 0; i < m_ActiveWindObjects.GetSize(); ++i)
    {
        CTxWorldObject* object = m_ActiveWindObjects[i];
        const VTriple wind{PropertyOrZero(object, "Wind_X"), PropertyOrZero(object, "Wind_Y"),
                           PropertyOrZero(object, "Wind_Z")};
        const float length = Length(wind);
        // Skips objects without wind before the division by the length below.
        if (length <= 0.00001f)
            continue;
        const VTriple d{wind.x / length, wind.y / length, wind.z / length};
        const VTriple c = object->GetCenter();
        // The signed distance from the centre to the point, measured along the wind. A negative
        // value means the point lies upwind, where the object has no effect.
        const float along = Dot(d, point) - Dot(d, c);
        if (along < 0.0f)
            continue;
        // The point's foot on the plane through the centre across the wind, and its distance
        // from the centre.
        const VTriple foot{point.x - d.x * along, point.y - d.y * along, point.z - d.z * along};
        const VTriple aside{foot.x - c.x, foot.y - c.y, foot.z - c.z};
        const float radius = std::sqrt(Dot(aside, aside));
        // A missing Wind_R reads as 0, which leaves only points exactly on the axis inside the
        // cylinder.
        if (PropertyOrZero(object, "Wind_R") < radius)
            continue;
        float attenuation = 0.0f;
        // Without the property the wind keeps its full strength at any distance. Negative values
        // are raised to 0, and along is not negative here, so the divisor below is at least 1.
        if (const CTxVariant* value = object->GetProperty("Wind_LinAtten"))
            attenuation = std::max(0.0f, value->GetFloat(0.0f));
        const float scale = 1.0f / (along * attenuation + 1.0f);
        sum.x += wind.x * scale;
        sum.y += wind.y * scale;
        sum.z += wind.z * scale;
    }
    return sum;
}

// --- methods that need no screen ---

int CTxBasicDominoSet::LuaLevelGetDominoCount(lua_State* L)
{
    // Counts the visible dominoes, whereas GetDominoGroup limits its range by the count of all
    // dominoes. The two numbers need not agree.
    lua_pushnumber(L, GetVisibleDominoCount());
    return 1;
}

int CTxBasicDominoSet::LuaLevelGetDomino(lua_State* L)
{
    // Not finding a domino gives the number 0, not nil. In Lua 0 counts as true, so a script has
    // to compare the result with 0 instead of testing it directly.
    CTxWorldObject* domino = GetDomino(static_cast<long>(Number(L, 1)));
    if (domino == nullptr)
        lua_pushnumber(L, 0);
    else
        PushWorldObjectByKind(L, domino);
    return 1;
}

int CTxBasicDominoSet::LuaLevelGetDominoGroup(lua_State* L)
{
    // Each call makes a new group that lives until the level releases it. This limit keeps a
    // script that calls in a loop from piling them up; past it the answer is nil.
    if (GetScriptTemporaryCount() > kMaxScriptTemporaries)
    {
        lua_pushnil(L);
        return 1;
    }
    const double count = static_cast<double>(GetAllDominoCount());
    // The range is inclusive and counts from 1. With 120 dominoes, a request for 0 to 500 becomes
    // 1 to 120. A missing second argument reads 0, so the loop does not run and the script gets an
    // empty group.
    const double first = std::max(std::trunc(Number(L, 1)), 1.0);
    const double last = std::min(std::trunc(Number(L, 2)), count);
    // Elements only: the dominoes keep the group they belong to.
    auto* group = new CTxWorldObjectGroup();
    for (double number = first; number <= last; number += 1.0)
        if (CTxWorldObject* domino = GetDomino(static_cast<long>(number)))
            group->AddWorldObject(domino, 0);
    // Lua is told not to own the group, so it has to be handed to the level here or nothing would
    // delete it.
    ReleaseAfterScript(group);
    CZelLuaBinder<CTxWorldObjectGroup>::push(L, group, false);
    return 1;
}

int CTxBasicDominoSet::LuaLevelGetWorldObject(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    // An unknown name gives nil here, unlike GetDomino and GetWorldObjectGroup, which answer 0.
    PushWorldObjectByKind(L, GetObject(name, nullptr, TX_HINT_NAMED_PART_KINDS));
    return 1;
}

int CTxBasicDominoSet::LuaLevelGetWorldObjectGroup(lua_State* L)
{
    const CZelString name(luaL_checkstring(L, 1));
    if (T_ZELArray<CTxWorldObjectGroup*>* groups = GetGroupList())
        for (ZELDWORD i = 0; i < groups->GetSize(); ++i)
        {
            CTxWorldObjectGroup* group = (*groups)[i];
            // Unnamed groups are passed over, case is ignored and the first match wins.
            if (group != nullptr && group->GetName() != nullptr && name.CompareNoCase(group->GetName()) == 0)
            {
                CZelLuaBinder<CTxWorldObjectGroup>::push(L, group, false);
                return 1;
            }
        }
    lua_pushnumber(L, 0);
    return 1;
}

int CTxBasicDominoSet::LuaLevelGetCamera(lua_State* L)
{
    // Only the first character of the text counts, and its case matters here: "a" does not find
    // the checkpoint with the key "A", though SetCameraFocus would.
    const unsigned char key = static_cast<unsigned char>(luaL_checkstring(L, 1)[0]);
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = GetFirstObject(TX_HINT_CHECKPOINT, iterator); object != nullptr;
         object = GetNextObject(iterator))
        if (auto* checkpoint = dynamic_cast<CTxCheckpoint*>(object);
            checkpoint != nullptr && checkpoint->GetKey() == key)
        {
            PushWorldObjectByKind(L, checkpoint);
            return 1;
        }
    lua_pushnumber(L, 0);
    return 1;
}

int CTxBasicDominoSet::LuaLevelGetElapsedTime(lua_State* L)
{
    lua_pushnumber(L, GetElapsedTime());
    return 1;
}

int CTxBasicDominoSet::LuaLevelLog(lua_State* L)
{
    // The text is written as it is, never read as a format.
    LogToConsoles(TX_MSG_INFO, "%s", luaL_checkstring(L, 1));
    return 0;
}

int CTxBasicDominoSet::LuaLevelGetSpeedMultiplier(lua_State* L)
{
    lua_pushnumber(L, GetSpeedMultiplier());
    return 1;
}

int CTxBasicDominoSet::LuaLevelSetSpeedMultiplier(lua_State* L)
{
    SetSpeedMultiplier(static_cast<float>(luaL_checknumber(L, 1)));
    return 0;
}

int CTxBasicDominoSet::LuaLevelGetDominoInMotionCount(lua_State* L)
{
    lua_pushnumber(L, GetDominoInMotionCount());
    return 1;
}

int CTxBasicDominoSet::LuaLevelGetDominoAtRestCount(lua_State* L)
{
    lua_pushnumber(L, GetDominoAtRestCount());
    return 1;
}

int CTxBasicDominoSet::LuaLevelSetViewOnly(lua_State* L)
{
    SetViewOnly(Integer(Number(L, 1)));
    return 0;
}

int CTxBasicDominoSet::LuaLevelSetCameraFocus(lua_State* L)
{
    // Both sides of the comparison are raised to upper case. The inner cast is needed because
    // toupper is undefined for negative values, which a plain char above 127 can have.
    const unsigned char key =
        static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(luaL_checkstring(L, 1)[0])));
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = GetFirstObject(TX_HINT_CHECKPOINT, iterator); object != nullptr;
         object = GetNextObject(iterator))
        if (auto* checkpoint = dynamic_cast<CTxCheckpoint*>(object);
            checkpoint != nullptr && std::toupper(checkpoint->GetKey()) == key)
        {
            SetCameraFocus(checkpoint);
            return 0;
        }
    // Without a matching checkpoint the current focus stays as it is, and the script is not told.
    return 0;
}

int CTxBasicDominoSet::LuaLevelReleaseCameraFocus(lua_State*)
{
    ReleaseCameraFocus();
    return 0;
}

int CTxBasicDominoSet::LuaLevelSetTimer(lua_State* L)
{
    const double id = Number(L, 1);
    const double delay = Number(L, 2);
    // A negative (or NaN) delay schedules nothing.
    if (!(delay >= 0.0))
        return 0;
    // The delay is in milliseconds and the level's clock in seconds: a delay of 1500 at the time
    // 20.0 is due at 21.5. A missing delay reads 0, which makes the timer due at the current time.
    AddTimer(static_cast<std::int32_t>(id), GetElapsedTime() + static_cast<float>(delay * 0.001));
    return 0;
}

// Accepts the call and changes nothing, so scripts that use the name run on without an error.
int CTxBasicDominoSet::LuaLevelAddObjective(lua_State*)
{
    return 0;
}

// Returns no value at all, which a script reads as nil on assignment. CDominoSet answers with a
// real search.
int CTxBasicDominoSet::LuaLevelGetParrot(lua_State*)
{
    return 0;
}

int CTxBasicDominoSet::LuaLevelEndSimulation(lua_State* L)
{
    // Codes other than 0 and 1 are ignored. A missing argument reads 0 and so ends the game with
    // code 0, whereas the EndGame method raises an error without its argument.
    const int code = Integer(Number(L, 1));
    if (code == 0 || code == 1)
        EndGame(code);
    return 0;
}

int CTxBasicDominoSet::LuaLevelCalculateWindVelocity(lua_State* L)
{
    // Missing coordinates read 0. The script receives three separate numbers, not a table.
    const VTriple wind = CalculateWindVelocity(
        VTriple{static_cast<float>(Number(L, 1)), static_cast<float>(Number(L, 2)), static_cast<float>(Number(L, 3))});
    lua_pushnumber(L, wind.x);
    lua_pushnumber(L, wind.y);
    lua_pushnumber(L, wind.z);
    return 3;
}

int CTxBasicDominoSet::LuaLevelPlaySound(lua_State* L)
{
    const char* name = ZelLuaGetSafeString(L, 1, "");
    const int loop = Integer(Number(L, 2));
    const float gain = static_cast<float>(Number(L, 3));
    void* source = PlayGlobalSoundClip(name, loop);
    // Through the effects volume, so the player's setting holds.
    if (source != nullptr && gain != 0.0f)
        SetSoundClipGain(source, gain);
    return 0;
}

int CDominoSet::LuaLevelGetParrot(lua_State* L)
{
    // Only a real string is taken; a number is not converted to text. The comparison below is
    // exact, case included, unlike the search for groups.
    const char* name = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : "";
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = GetFirstObject(TX_HINT_PARROT, iterator); object != nullptr;
         object = GetNextObject(iterator))
        if (object->GetName() != nullptr && std::strcmp(object->GetName(), name) == 0)
        {
            PushWorldObjectByKind(L, object);
            return 1;
        }
    lua_pushnumber(L, 0);
    return 1;
}
