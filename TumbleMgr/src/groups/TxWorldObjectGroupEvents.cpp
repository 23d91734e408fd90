// A group's script events and its script class "CTxWorldObjectGroup": handlers found by the
// group's procedure prefix in the level state, called like a world object's (the group pushed
// first, the guarded call, the stack put back), the group's timers and action loop, its default
// press, the editor's catalogue and the 27 methods scripts call on a group.
#include <strings.h>

#include <cmath>
#include <cstring>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxDomino.h"
#include "TxGameCmdPayload.h"
#include "TxProperty.h"
#include "TxScriptBridge.h"
#include "TxSoundClipMgr.h"
#include "TxVariant.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxoUserAction.h"
#include "zelLua.h"

namespace
{

// Joins a group to the level's Lua state in both directions. PrepareLuaEvents finds which handlers
// exist under the group's prefix and keeps their names; the event methods go through CallLuaEvent,
// which skips an event that was not prepared, so preparation must come first. In the other
// direction, the methods in luamethods read script arguments from stack index 1 and change the
// group, pass the call to its members or push results. Timers and the action loop flag that
// scripts set are used by Action and cleared by OnSimulationEnd. The names below are indexed by
// event number, so their order must follow ETxGroupLuaEvent.
const char* const kGroupEventNames[CTxWorldObjectGroup::GROUP_EVENT_COUNT] = {
    "OnSimulationBegin",
    "OnAction",
    "OnCmdBtnDown",
    "OnCmdBtnUp",
    "OnTimer",
    "OnPropertyChanged",
    "OnConnectedToPoweredCircuit",
    "OnDisconnectedFromPoweredCircuit",
};

struct Prototype
{
    const char* event;
    const char* text;
};

// Signature texts handed out by GetLuaEventPrototype. A parameter list has to agree with what is
// pushed for the event: for OnTimer, CallLuaEvent supplies the group and Action adds the timer id
// and the lateness in seconds.
const Prototype kPrototypes[] = {
    {"OnCmdBtnDown", "function OnCmdBtnDown(world_object_group, command, vx, vy, x,y,z, world_object)"},
    {"OnCmdBtnUp", "function OnCmdBtnUp(world_object_group, command, vx, vy, x,y,z, world_object)"},
    {"OnSimulationBegin", "function OnSimulationBegin(world_object_group)"},
    {"OnAction", "function OnAction(world_object_group, dt)"},
    {"OnTimer", "function OnTimer(world_object_group, timer_id, excess_time)"},
    {"OnPropertyChanged", "function OnPropertyChanged(world_object_group, propname, value)"},
    {"OnPostExecuteGameCmd", "function OnPostExecuteGameCmd(world_object_group, cmd)"},
    {"OnConnectedToPoweredCircuit", "function OnConnectedToPoweredCircuit(world_object)"},
    {"OnDisconnectedFromPoweredCircuit", "function OnDisconnectedFromPoweredCircuit(world_object)"},
};

// Reads an optional numeric argument. lua_isnumber also accepts a string that reads as a number,
// so "5" gives 5, while an absent argument, nil or a table gives the fallback.
double Opt(lua_State* L, int index, double fallback)
{
    return lua_isnumber(L, index) ? lua_tonumber(L, index) : fallback;
}

// A table of exactly 16 numbers (entries that are not numbers read 0).
bool ReadMatrix(lua_State* L, int index, float out[16])
{
    if (lua_type(L, index) != LUA_TTABLE || lua_objlen(L, index) != 16)
        return false;
    for (int i = 0; i < 16; ++i)
    {
        // Lua tables count from 1, so entry i + 1 fills out[i]. The pop in each round keeps the
        // stack level, which also keeps a relative index valid.
        lua_rawgeti(L, index, i + 1);
        out[i] = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    return true;
}

// A member as the script class of its kind (the level's rule: domino, emitter, checkpoint,
// parrot, fly-by point, else world object).
void PushMember(lua_State* L, CTxWorldObject* object)
{
    CTxBasicDominoSet::PushWorldObjectByKind(L, object);
}

// Tests the type first, so a number, string, nil or missing argument gives null and just userdata
// reaches the binder's own check.
CTxWorldObject* ToWorldObject(lua_State* L, int index)
{
    return lua_type(L, index) == LUA_TUSERDATA ? CZelLuaBinder<CTxWorldObject>::check(L, index) : nullptr;
}

// Pushes the arguments shared by the press and release handlers, in the order of their prototypes
// after the group. The returned 7 must equal the number of pushes, because CallLuaEvent builds the
// call's argument count from it.
int PushCommand(lua_State* L, int command, const VDouble& position, const VTriple& hit, CTxWorldObject* member)
{
    lua_pushnumber(L, command);
    lua_pushnumber(L, position.x);
    lua_pushnumber(L, position.y);
    lua_pushnumber(L, hit.x);
    lua_pushnumber(L, hit.y);
    lua_pushnumber(L, hit.z);
    PushMember(L, member);
    return 7;
}

// Turns a property value into one Lua value; exactly one is pushed on every path, and an unlisted
// type becomes 0. The integer types are read as unsigned, so a 16-bit -1 arrives in the script as
// 65535 and a 32-bit -1 as 4294967295.
void PushVariant(lua_State* L, const CTxVariant& value)
{
    const _TXVARIANT& record = value.GetRecord();
    switch (record.type)
    {
    case TXVAR_CHAR:
        lua_pushnumber(L, static_cast<unsigned char>(record.value.raw[0]));
        return;
    case TXVAR_SHORT:
    {
        std::uint16_t word = 0;
        // The raw bytes are copied out instead of being read through a cast pointer, which avoids
        // alignment and aliasing trouble.
        std::memcpy(&word, record.value.raw, sizeof(word));
        lua_pushnumber(L, word);
        return;
    }
    case TXVAR_LONG:
    {
        std::uint32_t number = 0;
        std::memcpy(&number, record.value.raw, sizeof(number));
        lua_pushnumber(L, number);
        return;
    }
    case TXVAR_FLOAT:
        lua_pushnumber(L, value.GetFloat());
        return;
    case TXVAR_DOUBLE:
        lua_pushnumber(L, value.GetDouble());
        return;
    case TXVAR_BOOL:
        lua_pushnumber(L, value.GetBool() != 0 ? 1 : 0);
        return;
    case TXVAR_STRING:
        lua_pushstring(L, value.GetString().GetString());
        return;
    default:
        lua_pushnumber(L, 0);
        return;
    }
}

} // namespace

// --- events ---

void CTxWorldObjectGroup::PrepareLuaEvents()
{
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    const CZelString prefix = TxGetScriptProcPrefix(this);
    // Starts from an empty mask, so preparing again also drops handlers that have gone since the
    // last time.
    m_nPreparedEvents = 0;
    for (int event = 0; event < GROUP_EVENT_COUNT; ++event)
    {
        // Only a handler that exists is ever called, so only its name is kept.
        if (TxScriptProcExists(L, prefix, kGroupEventNames[event]))
        {
            // One bit per event: OnTimer is entry 4 of the name table, so its handler sets bit
            // value 16.
            m_nPreparedEvents |= 1u << event;
            TxKeepScriptProcName(m_LuaEventNames[event], prefix, kGroupEventNames[event]);
        }
    }
}

// Calls the handler of one event. The push callable puts the event's own arguments on the stack
// and returns how many there are; the function and the group are already below them at that
// moment, as lua_call order demands.
template <class Push> void CTxWorldObjectGroup::CallLuaEvent(ETxGroupLuaEvent event, Push push)
{
    if (!IsLuaEventPrepared(event))
        return;
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    if (L == nullptr)
        return;
    const int top = lua_gettop(L);
    lua_getglobal(L, m_LuaEventNames[event].GetString());
    CZelLuaBinder<CTxWorldObjectGroup>::push(L, this, false);
    // The extra 1 is the group pushed above. push(L) runs while the arguments of TxLuaCall are
    // being evaluated, so its values are on the stack before the call starts. No results are
    // requested.
    TxLuaCall(L, 1 + push(L), 0);
    // Whatever the call left behind is dropped, so the stack has the same height as before.
    lua_settop(L, top);
}

// The change flag and the start time are reset before the handler runs, so anything the handler
// marks as changed is kept for SaveReplayData. Without a level the start time is 0 and no handler
// is called.
void CTxWorldObjectGroup::OnSimulationBegin()
{
    m_bChangedDuringSim = 0;
    m_fSimStartTime = m_pSet != nullptr ? m_pSet->GetElapsedTime() : 0.0f;
    if (m_pSet != nullptr)
        CallLuaEvent(GROUP_EVENT_SIMULATION_BEGIN, [](lua_State*) { return 0; });
}

// The two timer arrays are parallel and must be emptied together. The action loop is switched off
// as well, so a script has to ask for it again in the next run.
void CTxWorldObjectGroup::OnSimulationEnd()
{
    m_TimerIds.Clear();
    m_TimerDue.Clear();
    m_bActionLoop = 0;
}

// Runs the OnAction handler first, if the loop flag is on, then the timers that are due. A timer
// set inside OnAction is therefore already in the list when the timers are looked at.
void CTxWorldObjectGroup::Action(float dt)
{
    if (m_bActionLoop)
        CallLuaEvent(GROUP_EVENT_ACTION,
                     [dt](lua_State* L)
                     {
                         lua_pushnumber(L, dt);
                         return 1;
                     });
    if (m_TimerIds.GetSize() == 0)
        return;
    // Taken once for the whole pass, so every timer is measured against the same time. Without a
    // level it is 0, and as delays are not negative no timer is then due.
    const float now = m_pSet != nullptr ? m_pSet->GetElapsedTime() : 0.0f;
    for (ZELDWORD i = 0; i < m_TimerIds.GetSize();)
    {
        // A timer must be strictly overdue. One set with delay 0 by a handler in this pass is due
        // exactly at now and waits for a later pass; otherwise a handler that sets itself again
        // would keep this loop running.
        if (!(m_TimerDue[i] < now))
        {
            ++i;
            continue;
        }
        const std::int32_t id = m_TimerIds[i];
        // With a due time of 2.50 and now at 2.75 the handler is told 0.25, which lets a repeating
        // timer shorten its next delay.
        const float late = now - m_TimerDue[i];
        // The entry is removed before the handler is called, so timers are one-shot and the
        // handler may add new ones to the arrays. The index stays put because the next timer moves
        // into this slot.
        m_TimerIds.RemoveAt(i);
        m_TimerDue.RemoveAt(i);
        CallLuaEvent(GROUP_EVENT_TIMER,
                     [id, late](lua_State* L)
                     {
                         lua_pushnumber(L, id);
                         lua_pushnumber(L, late);
                         return 2;
                     });
    }
}

int CTxWorldObjectGroup::SetTimer(std::int32_t id, float delay)
{
    // Written as a negated test so that NaN is refused along with negative delays.
    if (!(delay >= 0.0f))
        return 0;
    // Both arrays get their entry together to keep them parallel. The id is not looked up first,
    // so setting the same id twice gives two timers that each fire.
    m_TimerIds.Add(id);
    m_TimerDue.Add((m_pSet != nullptr ? m_pSet->GetElapsedTime() : 0.0f) + delay);
    return 1;
}

// Reports a change to the script just while the simulation runs, so edits made outside a run do
// not call the handler.
void CTxWorldObjectGroup::OnPropertyChanged(const char* name, const CTxVariant& value)
{
    if (name == nullptr || m_pSet == nullptr || !m_pSet->IsSimulationRunning())
        return;
    CallLuaEvent(GROUP_EVENT_PROPERTY_CHANGED,
                 [&](lua_State* L)
                 {
                     lua_pushstring(L, name);
                     PushVariant(L, value);
                     return 2;
                 });
}

void CTxWorldObjectGroup::OnConnectedToPoweredCircuit()
{
    if (m_pSet != nullptr && m_pSet->IsSimulationRunning())
        CallLuaEvent(GROUP_EVENT_CONNECTED_TO_POWERED_CIRCUIT, [](lua_State*) { return 0; });
}

void CTxWorldObjectGroup::OnDisconnectedFromPoweredCircuit()
{
    if (m_pSet != nullptr && m_pSet->IsSimulationRunning())
        CallLuaEvent(GROUP_EVENT_DISCONNECTED_FROM_POWERED_CIRCUIT, [](lua_State*) { return 0; });
}

// Stops at the first member that has power. An empty group, or one whose elements are not world
// objects, reports 0.
int CTxWorldObjectGroup::HasPower()
{
    for (ZELDWORD i = 0; i < GetSize(); ++i)
    {
        auto* member = dynamic_cast<CTxWorldObject*>(GetElement(i));
        if (member != nullptr && member->HasPower() != 0)
            return 1;
    }
    return 0;
}

void CTxWorldObjectGroup::OnCmdBtnDown(int platform, int command, const VDouble& position, const VTriple* hit,
                                       CTxWorldObject* member)
{
    if (hit == nullptr || platform != 0 || TumbleMgr_GetScriptingModule() == nullptr)
        return;
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    const CZelString name = TxGetScriptProcPrefix(this) + "OnCmdBtnDown";
    // A defined handler replaces the default press.
    if (L != nullptr && ZelLuaIsFunc(L, name.GetString()))
    {
        // The hit point is copied to a local, which stays alive during the call because the
        // handler runs before this method returns.
        const VTriple point = *hit;
        CallLuaEvent(GROUP_EVENT_CMD_BTN_DOWN,
                     [&](lua_State* state) { return PushCommand(state, command, position, point, member); });
        return;
    }
    DoCmdBtnDown(platform, command, position, hit, member);
}

// The default press, reached from OnCmdBtnDown when no handler is defined and from scripts through
// LuaDefCmdBtnDown. The unnamed parameters have no influence on the outcome.
void CTxWorldObjectGroup::DoCmdBtnDown(int, int command, const VDouble&, const VTriple*, CTxWorldObject* member)
{
    // A press on a domino member does not take the group; a null member does not stop it.
    if (member != nullptr && member->IsDomino())
        return;
    if (FindGameModule("MainPlay") == nullptr || (command != 0 && command != 1))
        return;
    // The play screen's hand takes the whole group for its move (21) or spin (22).
    TxBeginPressAction(command, this);
}

// Applies a move or spin whose matrix is in field 0 of the payload. The local matrix is not
// initialised, so Transform may run just when GetMatrixField reports that it filled it.
int CTxWorldObjectGroup::OnExecuteGameCmd(long command, CTxoGameCmdPayload* payload)
{
    float matrix[16];
    if ((command == 21 || command == 22) && payload != nullptr && payload->GetMatrixField(0, matrix))
        Transform(matrix, 1);
    return 0;
}

// Unlike the press there is no default action: without a handler nothing happens. The result is 0
// on every path, whether or not a handler ran.
int CTxWorldObjectGroup::OnCmdBtnUp(int platform, int command, const VDouble& position, const VTriple* hit,
                                    CTxWorldObject* member)
{
    if (hit == nullptr || platform != 0)
        return 0;
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    if (L == nullptr || !ZelLuaIsFunc(L, (TxGetScriptProcPrefix(this) + "OnCmdBtnUp").GetString()))
        return 0;
    const VTriple point = *hit;
    CallLuaEvent(GROUP_EVENT_CMD_BTN_UP,
                 [&](lua_State* state) { return PushCommand(state, command, position, point, member); });
    return 0;
}

// --- the editor's catalogue ---

void CTxWorldObjectGroup::GetSupportedLuaEvents(T_ZELArray<CZelString*>& out)
{
    // The strings are newly allocated and this class keeps no pointer to them, so releasing them
    // falls to whoever receives the array.
    for (const char* name : {"OnAction", "OnSimulationBegin", "OnTimer"})
        out.Add(new CZelString(name));
}

// The name is compared without regard to case, so "ontimer" finds the OnTimer text. A null or
// unknown name gives a default-constructed string.
CZelString CTxWorldObjectGroup::GetLuaEventPrototype(const char* name)
{
    if (name != nullptr)
        for (const Prototype& prototype : kPrototypes)
            if (strcasecmp(name, prototype.event) == 0)
                return CZelString(prototype.text);
    return CZelString();
}

void CTxWorldObjectGroup::GetSupportedLuaFunctions(T_ZELArray<CZelString*>& out)
{
    for (const char* name :
         {"ContainsObject", "Freeze", "GetBounds", "GetCenter", "GetDominoSet", "GetExecuteActionLoopFlag", "GetName",
          "GetProperty", "Log", "PlaySound", "SetExecuteActionLoopFlag", "SetMatrix", "SetProperty", "SetViewOnly",
          "Transform", "Unfreeze"})
        out.Add(new CZelString(name));
}

// --- the script class ---

const char CTxWorldObjectGroup::luaclassName[] = "CTxWorldObjectGroup";

// Script names and the methods they run; the null pair ends the table and must stay last. GetName
// and GetGroupName share one method.
const CZelLuaBinder<CTxWorldObjectGroup>::LuaRegType CTxWorldObjectGroup::luamethods[] = {
    {"Log", &CTxWorldObjectGroup::LuaLog},
    {"GetName", &CTxWorldObjectGroup::LuaGetName},
    {"GetGroupName", &CTxWorldObjectGroup::LuaGetName},
    {"GetGroupObjectCount", &CTxWorldObjectGroup::LuaGetGroupObjectCount},
    {"GetGroupObject", &CTxWorldObjectGroup::LuaGetGroupObject},
    {"ContainsObject", &CTxWorldObjectGroup::LuaContainsObject},
    {"GetExecuteActionLoopFlag", &CTxWorldObjectGroup::LuaGetExecuteActionLoopFlag},
    {"SetExecuteActionLoopFlag", &CTxWorldObjectGroup::LuaSetExecuteActionLoopFlag},
    {"Transform", &CTxWorldObjectGroup::LuaTransform},
    {"TransformAboutObject", &CTxWorldObjectGroup::LuaTransformAboutObject},
    {"GetMatrix", &CTxWorldObjectGroup::LuaGetMatrix},
    {"SetMatrix", &CTxWorldObjectGroup::LuaSetMatrix},
    {"GetCenter", &CTxWorldObjectGroup::LuaGetCenter},
    {"GetBounds", &CTxWorldObjectGroup::LuaGetBounds},
    {"GetProperty", &CTxWorldObjectGroup::LuaGetProperty},
    {"SetProperty", &CTxWorldObjectGroup::LuaSetProperty},
    {"GetDominoSet", &CTxWorldObjectGroup::LuaGetDominoSet},
    {"SetViewOnly", &CTxWorldObjectGroup::LuaSetViewOnly},
    {"GetGroupObjectByProperty", &CTxWorldObjectGroup::LuaGetGroupObjectByProperty},
    {"LuaDefCmdBtnDown", &CTxWorldObjectGroup::LuaDefCmdBtnDown},
    {"Freeze", &CTxWorldObjectGroup::LuaFreeze},
    {"SetTimer", &CTxWorldObjectGroup::LuaSetTimer},
    {"PlaySound", &CTxWorldObjectGroup::LuaPlaySound},
    {"IsAnyObjectInPoweredCircuit", &CTxWorldObjectGroup::LuaIsAnyObjectInPoweredCircuit},
    {"SetVelocity", &CTxWorldObjectGroup::LuaSetVelocity},
    {"Unfreeze", &CTxWorldObjectGroup::LuaUnfreeze},
    {"ApplyImpulse", &CTxWorldObjectGroup::LuaApplyImpulse},
    {nullptr, nullptr},
};

CTxWorldObjectGroup::CTxWorldObjectGroup(lua_State*) : CTxWorldObjectGroup(0, nullptr) {}

// Runs one of the world object's script methods on the members in group order, with the arguments
// the script gave to the group. Elements that are not world objects are passed over, and the
// script gets no result back.
int CTxWorldObjectGroup::ForEachMember(lua_State* L, int (CTxWorldObject::*method)(lua_State*))
{
    const int top = lua_gettop(L);
    for (ZELDWORD i = 0; i < GetSize(); ++i)
        if (auto* member = dynamic_cast<CTxWorldObject*>(GetElement(i)))
        {
            (member->*method)(L);
            // Removes what this member's method pushed, so the next one finds the arguments at the
            // same indices and the stack does not grow with the size of the group.
            lua_settop(L, top);
        }
    return 0;
}

int CTxWorldObjectGroup::LuaLog(lua_State* L)
{
    // The script's text is passed as an argument, not as the format, so a percent sign in it is
    // printed as it stands.
    LogToConsoles(TX_MSG_INFO, "%s", luaL_checkstring(L, 1));
    return 0;
}

int CTxWorldObjectGroup::LuaGetName(lua_State* L)
{
    lua_pushstring(L, GetName());
    return 1;
}

int CTxWorldObjectGroup::LuaGetGroupObjectCount(lua_State* L)
{
    lua_pushnumber(L, GetSize());
    return 1;
}

int CTxWorldObjectGroup::LuaGetGroupObject(lua_State* L)
{
    // The index counts from 0, unlike Lua tables, and a missing one means the first object.
    // Fractions are cut, so 2.9 asks for object 2.
    const double index = std::trunc(Opt(L, 1, 0));
    // The negated form also sends NaN to nil. It comes before the cast, because converting a
    // negative or too large double to ZELDWORD is undefined.
    if (!(index >= 0.0 && index < static_cast<double>(GetSize())))
    {
        lua_pushnil(L);
        return 1;
    }
    CZelLuaBinder<CTxWorldObject>::push(L, dynamic_cast<CTxWorldObject*>(GetElement(static_cast<ZELDWORD>(index))),
                                        false);
    return 1;
}

int CTxWorldObjectGroup::LuaContainsObject(lua_State* L)
{
    lua_pushnumber(L, ContainsObject(luaL_checkstring(L, 1)));
    return 1;
}

int CTxWorldObjectGroup::LuaGetExecuteActionLoopFlag(lua_State* L)
{
    lua_pushnumber(L, m_bActionLoop);
    return 1;
}

int CTxWorldObjectGroup::LuaSetExecuteActionLoopFlag(lua_State* L)
{
    // The fraction is cut first, so 0.5 switches the loop off while 1 or -1 switches it on.
    m_bActionLoop = std::trunc(luaL_checknumber(L, 1)) != 0.0 ? 1 : 0;
    return 0;
}

int CTxWorldObjectGroup::LuaTransform(lua_State* L)
{
    float m[16];
    // luaL_argerror does not return to its caller, so Transform never sees a partly filled matrix.
    if (!ReadMatrix(L, 1, m))
        return luaL_argerror(L, 1, "a table of 16 numbers expected");
    Transform(m, static_cast<int>(Opt(L, 2, 1)));
    return 0;
}

int CTxWorldObjectGroup::LuaTransformAboutObject(lua_State*)
{
    // Registered for scripts written against it; a group has no object to turn about.
    return 0;
}

// Gives a new table whose entries 1 to 16 are m_Matrix[0] to m_Matrix[15]. This is the shape
// ReadMatrix accepts, so a script can keep the result and hand it back to SetMatrix later.
int CTxWorldObjectGroup::LuaGetMatrix(lua_State* L)
{
    lua_createtable(L, 16, 0);
    for (int i = 0; i < 16; ++i)
    {
        lua_pushnumber(L, m_Matrix[i]);
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

int CTxWorldObjectGroup::LuaSetMatrix(lua_State* L)
{
    float m[16];
    if (!ReadMatrix(L, 1, m))
        return luaL_argerror(L, 1, "a table of 16 numbers expected");
    SetMatrix(m, static_cast<int>(Opt(L, 2, 1)));
    return 0;
}

int CTxWorldObjectGroup::LuaGetCenter(lua_State* L)
{
    const VTriple c = GetCenter();
    lua_pushnumber(L, c.x);
    lua_pushnumber(L, c.y);
    lua_pushnumber(L, c.z);
    return 3;
}

// Returns six separate numbers, the minimum x, y, z followed by the maximum x, y, z, and a script
// has to receive them in that order.
int CTxWorldObjectGroup::LuaGetBounds(lua_State* L)
{
    for (const float value : {m_BoundsMin.x, m_BoundsMin.y, m_BoundsMin.z, m_BoundsMax.x, m_BoundsMax.y, m_BoundsMax.z})
        lua_pushnumber(L, value);
    return 6;
}

int CTxWorldObjectGroup::LuaGetProperty(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    CTxVariant* value = CTxObject::GetProperty(name);
    if (value == nullptr)
    {
        // A missing property is created from argument 2, which acts as the default, and then read
        // back. GetProperty("speed", 3) thus stores 3 on first use; once the property exists,
        // argument 2 is ignored.
        LuaSetProperty(L);
        value = CTxObject::GetProperty(name);
    }
    if (value == nullptr)
        lua_pushnumber(L, 0);
    else
        PushVariant(L, *value);
    return 1;
}

int CTxWorldObjectGroup::LuaSetProperty(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    // The actual Lua type decides, so the string "5" is stored as text and the number 5 as a
    // double.
    if (lua_type(L, 2) == LUA_TSTRING)
    {
        SetProperty(name, CTxVariant(lua_tostring(L, 2)));
        return 0;
    }
    // Anything that is neither a string nor a number, including a missing argument, is stored as
    // 0.
    const double number = Opt(L, 2, 0);
    _TXVARIANT record{};
    record.type = TXVAR_DOUBLE;
    std::memcpy(record.value.raw, &number, sizeof(number));
    SetProperty(name, CTxVariant(record));
    return 0;
}

int CTxWorldObjectGroup::LuaGetDominoSet(lua_State* L)
{
    CTxBasicDominoSet::PushLua(L, m_pSet);
    return 1;
}

int CTxWorldObjectGroup::LuaSetViewOnly(lua_State* L)
{
    SetViewOnly(std::trunc(luaL_checknumber(L, 1)) != 0.0 ? 1 : 0);
    return 0;
}

// Returns the first member in group order whose named property equals the given string or number,
// or nil. The searched value is converted to the type of the stored one, which may differ from
// member to member.
int CTxWorldObjectGroup::LuaGetGroupObjectByProperty(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    if (lua_type(L, 2) != LUA_TSTRING && lua_type(L, 2) != LUA_TNUMBER)
        return luaL_argerror(L, 2, "a string or a number expected");
    // For a number, lua_tostring turns the stack value itself into a string, which is why the type
    // test comes before it. The value still passes lua_isnumber below, and 5 can match a text
    // property "5".
    const char* text = lua_tostring(L, 2);
    // A text that does not read as a number counts as 0 for the numeric types.
    const double number = lua_isnumber(L, 2) ? lua_tonumber(L, 2) : 0.0;
    // Infinity and NaN have no integer value, so they count as 0 for the integer types.
    const long long whole = std::isfinite(number) ? static_cast<long long>(std::trunc(number)) : 0;
    for (ZELDWORD i = 0; i < GetSize(); ++i)
    {
        auto* member = dynamic_cast<CTxWorldObject*>(GetElement(i));
        const CTxVariant* value = member != nullptr ? member->CTxObject::GetProperty(name) : nullptr;
        if (value == nullptr)
            continue;
        const _TXVARIANT& record = value->GetRecord();
        bool match = false;
        switch (record.type)
        {
        case TXVAR_CHAR:
        case TXVAR_BOOL:
            match = static_cast<std::uint8_t>(whole) == static_cast<std::uint8_t>(record.value.raw[0]);
            break;
        case TXVAR_SHORT:
        {
            std::uint16_t stored = 0;
            std::memcpy(&stored, record.value.raw, sizeof(stored));
            match = static_cast<std::uint16_t>(whole) == stored;
            break;
        }
        case TXVAR_LONG:
        {
            std::int32_t stored = 0;
            std::memcpy(&stored, record.value.raw, sizeof(stored));
            // Narrowing keeps the low 32 bits, so the 4294967295 that PushVariant gives for a
            // stored -1 finds that property again.
            match = static_cast<std::int32_t>(whole) == stored;
            break;
        }
        case TXVAR_FLOAT:
            // The searched number is narrowed to float first; otherwise 0.1 from a script, a
            // double, would not equal a stored 0.1f.
            match = static_cast<float>(number) == value->GetFloat();
            break;
        case TXVAR_DOUBLE:
            match = number == value->GetDouble();
            break;
        case TXVAR_STRING:
            match = text != nullptr && std::strcmp(value->GetString().GetString(), text) == 0;
            break;
        default:
            break;
        }
        if (match)
        {
            CZelLuaBinder<CTxWorldObject>::push(L, member, false);
            return 1;
        }
    }
    lua_pushnil(L);
    return 1;
}

// Lets a script's own press handler fall back on the default. It takes the arguments that handler
// received after the group: command, two position values, three hit values and the member. Wrong
// arguments end the call quietly instead of raising an error.
int CTxWorldObjectGroup::LuaDefCmdBtnDown(lua_State* L)
{
    // Tests the real type, so a string that reads as a number is refused here, unlike in Opt.
    for (int i = 1; i <= 6; ++i)
        if (lua_type(L, i) != LUA_TNUMBER)
            return 0;
    CTxWorldObject* member = ToWorldObject(L, 7);
    if (member == nullptr)
        return 0;
    const VDouble position{static_cast<float>(lua_tonumber(L, 2)), static_cast<float>(lua_tonumber(L, 3))};
    const VTriple hit{static_cast<float>(lua_tonumber(L, 4)), static_cast<float>(lua_tonumber(L, 5)),
                      static_cast<float>(lua_tonumber(L, 6))};
    DoCmdBtnDown(0, static_cast<int>(std::trunc(lua_tonumber(L, 1))), position, &hit, member);
    return 0;
}

int CTxWorldObjectGroup::LuaFreeze(lua_State* L)
{
    return ForEachMember(L, &CTxWorldObject::LuaFreeze);
}

int CTxWorldObjectGroup::LuaUnfreeze(lua_State* L)
{
    return ForEachMember(L, &CTxWorldObject::LuaUnfreeze);
}

int CTxWorldObjectGroup::LuaSetVelocity(lua_State* L)
{
    return ForEachMember(L, &CTxWorldObject::LuaSetVelocity);
}

int CTxWorldObjectGroup::LuaApplyImpulse(lua_State* L)
{
    // All six numbers are checked before the first member is touched, so a bad argument raises its
    // error without leaving just part of the group pushed.
    for (int i = 1; i <= 6; ++i)
        luaL_checknumber(L, i);
    return ForEachMember(L, &CTxWorldObject::LuaApplyImpulse);
}

int CTxWorldObjectGroup::LuaSetTimer(lua_State* L)
{
    const double id = std::trunc(Opt(L, 1, 0));
    // The range is tested while the id is still a double, because casting a value outside int32 is
    // undefined. Such an id, or NaN, becomes 0.
    const std::int32_t timer = id >= -2147483648.0 && id <= 2147483647.0 ? static_cast<std::int32_t>(id) : 0;
    // Scripts give milliseconds and SetTimer takes seconds: 1500 becomes 1.5. A negative delay
    // sets no timer, and the script is not told.
    SetTimer(timer, static_cast<float>(Opt(L, 2, 0) * 0.001));
    return 0;
}

int CTxWorldObjectGroup::LuaPlaySound(lua_State* L)
{
    PlaySoundClipAtGroup(this, ZelLuaGetSafeString(L, 1, ""), static_cast<int>(std::trunc(Opt(L, 2, 0))));
    return 0;
}

int CTxWorldObjectGroup::LuaIsAnyObjectInPoweredCircuit(lua_State* L)
{
    lua_pushnumber(L, HasPower());
    return 1;
}
