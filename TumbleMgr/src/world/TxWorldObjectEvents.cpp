// A world object's script events: which handlers its scripts define in the running level's
// "DominoSet" state (cached per event at preparation, so an object without scripts never touches
// Lua), the calling convention every event uses, and the Lua class the object is handed to
// scripts as.
//
// Every handler runs through the engine's guarded call: a script error or a cap stop is logged as
// a "TXLUA : " line and otherwise ignored, and the state's stack is always put back.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxGameCmdPayload.h"
#include "TxScriptBridge.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxoUserAction.h"
#include "zelLua.h"

namespace
{

const char* const kEventNames[CTxWorldObject::LUA_EVENT_COUNT] = {
    "OnCmdBtnDown",
    "OnCmdBtnUp",
    "OnSimulationBegin",
    "OnCollide",
    "OnAction",
    "OnTimer",
    "OnCursorOn",
    "OnCursorOff",
    "OnLaserContactChange",
    "OnPropertyChanged",
    "OnConnectedToPoweredCircuit",
    "OnDisconnectedFromPoweredCircuit",
    "OnInitialCollision",
};

// A handler's result refuses when it is a number, or a text Lua reads as one, whose integer part
// (toward zero) is 1.
bool RefusesContact(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TNUMBER && !(lua_type(L, index) == LUA_TSTRING && lua_isnumber(L, index)))
        return false;
    return std::trunc(lua_tonumber(L, index)) == 1.0;
}

} // namespace

const char CTxWorldObject::luaclassName[] = "CTxWorldObject";

CTxWorldObject::CTxWorldObject(lua_State*) : CTxWorldObject() {}

void CTxWorldObject::PrepareLuaEvents()
{
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    const CZelString prefix = TxGetScriptProcPrefix(this);
    m_nPreparedEvents = 0;
    for (int event = 0; event < LUA_EVENT_COUNT; ++event)
    {
        // Only a handler that exists is ever called, so only its name is kept.
        if (TxScriptProcExists(L, prefix, kEventNames[event]))
        {
            m_nPreparedEvents |= 1u << event;
            TxKeepScriptProcName(m_LuaEventNames[event], prefix, kEventNames[event]);
        }
    }
}

void CTxWorldObject::ReleaseAfterScript(CTxObject* object)
{
    if (object != nullptr)
        m_ReleaseAfterScript.Add(object);
}

void CTxWorldObject::ReleaseScriptTemporaries()
{
    // The objects kept alive for the call go now, first to last; a release may add more.
    for (ZELDWORD i = 0; i < m_ReleaseAfterScript.GetSize(); ++i)
        m_ReleaseAfterScript[i]->Release();
    m_ReleaseAfterScript.Clear();
}

template <class Push> int CTxWorldObject::CallLuaEvent(ETxLuaEvent event, Push pushArgs, bool wantResult)
{
    if (!IsLuaEventPrepared(event))
        return 0;
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    if (L == nullptr)
        return 0;
    const int top = lua_gettop(L);
    lua_getglobal(L, m_LuaEventNames[event].GetString());
    PushLuaSelf(L);
    const int nargs = 1 + pushArgs(L);
    int refused = 0;
    if (TxLuaCall(L, nargs, wantResult ? 1 : 0) == 0 && wantResult)
        refused = RefusesContact(L, -1) ? 1 : 0;
    ReleaseScriptTemporaries();
    lua_settop(L, top);
    return refused;
}

namespace
{

// Pushes another object as the script class of its kind (the level's rule, by hint word); a
// missing object as nil.
void PushOther(lua_State* L, CTxWorldObject* other)
{
    CTxBasicDominoSet::PushWorldObjectByKind(L, other);
}

} // namespace

void CTxWorldObject::PushLuaSelf(lua_State* L)
{
    CZelLuaBinder<CTxWorldObject>::push(L, this, false);
}

void CTxWorldObject::InvokeSimulationBeginEvent()
{
    CallLuaEvent(
        LUA_EVENT_SIMULATION_BEGIN, [](lua_State*) { return 0; }, false);
}

int CTxWorldObject::OnSimulationCollide(CTxWorldObject* other)
{
    auto pushOther = [other](lua_State* L)
    {
        PushOther(L, other);
        return 1;
    };
    // Every contact of a step comes here: an object without the handlers asks no more than that.
    if (!m_bInitialCollisionReported)
    {
        // Armed until a contact gets past it.
        if (IsLuaEventPrepared(LUA_EVENT_INITIAL_COLLISION) &&
            CallLuaEvent(LUA_EVENT_INITIAL_COLLISION, pushOther, true))
            return 0;
        m_bInitialCollisionReported = 1;
    }
    if (IsLuaEventPrepared(LUA_EVENT_COLLIDE) && CallLuaEvent(LUA_EVENT_COLLIDE, pushOther, true))
        return 0;
    m_fLastCollisionTime = m_pSet != nullptr ? m_pSet->GetElapsedTime() : 0.0f;
    return 1;
}

int CTxWorldObject::SetTimer(std::int32_t id, float delay)
{
    if (!(delay >= 0.0f))
        return 0;
    m_TimerIds.Add(id);
    m_TimerDue.Add(GetElapsedTime() + delay);
    return 1;
}

// Steps 1 to 5 of a simulation step are the object's own (TxWorldObjectSimulation.cpp); the
// script steps follow.
int CTxWorldObject::Action(float dt)
{
    ActionMotion(dt);
    // A step walks every object of the level, and most have neither the action loop nor timers:
    // their walk stays a few instructions each.
    if (!m_bActionLoop && m_TimerIds.GetSize() == 0)
        return 0;
    return ActionScripts(dt);
}

int CTxWorldObject::ActionScripts(float dt)
{
    if (m_bActionLoop)
        CallLuaEvent(
            LUA_EVENT_ACTION,
            [dt](lua_State* L)
            {
                lua_pushnumber(L, dt);
                return 1;
            },
            false);
    if (m_TimerIds.GetSize() == 0)
        return 0;
    const float now = GetElapsedTime();
    for (ZELDWORD i = 0; i < m_TimerIds.GetSize();)
    {
        if (!(m_TimerDue[i] < now))
        {
            ++i;
            continue;
        }
        const std::int32_t id = m_TimerIds[i];
        const float late = now - m_TimerDue[i];
        m_TimerIds.RemoveAt(i);
        m_TimerDue.RemoveAt(i);
        // Timers set by the handler are due at now or later: this walk passes them by.
        CallLuaEvent(
            LUA_EVENT_TIMER,
            [id, late](lua_State* L)
            {
                lua_pushnumber(L, id);
                lua_pushnumber(L, late);
                return 2;
            },
            false);
    }
    return 0;
}

// --- the events of input, lasers and circuits ---

namespace
{

int PushCommand(lua_State* L, int command, const VDouble& position, const VTriple& hit)
{
    lua_pushnumber(L, command);
    lua_pushnumber(L, position.x);
    lua_pushnumber(L, position.y);
    lua_pushnumber(L, hit.x);
    lua_pushnumber(L, hit.y);
    lua_pushnumber(L, hit.z);
    return 6;
}

} // namespace

void CTxWorldObject::OnCmdBtnDown(int platform, int command, const VDouble& position, const VTriple* hit)
{
    if (hit == nullptr)
        return;
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    const CZelString name = TxGetScriptProcPrefix(this) + "OnCmdBtnDown";
    // A defined handler replaces the default press, even one defined after the preparation.
    if (L != nullptr && ZelLuaIsFunc(L, name.GetString()))
    {
        const VTriple point = *hit;
        CallLuaEvent(
            LUA_EVENT_CMD_BTN_DOWN, [&](lua_State* state) { return PushCommand(state, command, position, point); },
            false);
        return;
    }
    DoCmdBtnDown(platform, command, position, hit);
}

void CTxWorldObject::DoCmdBtnDown(int, int command, const VDouble&, const VTriple*)
{
    if (command != 0 && command != 1)
        return;
    if (FindGameModule("MainPlay") == nullptr || m_pGroup != nullptr)
        return;
    // A one-object group the play screen's hand takes the object from for its move (21) or spin
    // (22); the hand keeps the object, not the group.
    auto* group = new CTxWorldObjectGroup(0, nullptr);
    group->AddWorldObject(this, 0);
    TxBeginPressAction(command, group);
    group->RemoveWorldObject(this, 0);
    group->Release();
}

int CTxWorldObject::OnExecuteGameCmd(long command, CTxoGameCmdPayload* payload)
{
    float matrix[16];
    if ((command == 21 || command == 22) && payload != nullptr && payload->GetMatrixField(0, matrix))
        Transform(matrix, 1);
    return 0;
}

int CTxWorldObject::OnCmdBtnUp(int, int command, const VDouble& position, const VTriple* hit)
{
    if (hit == nullptr)
        return 0;
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    if (L == nullptr || !ZelLuaIsFunc(L, (TxGetScriptProcPrefix(this) + "OnCmdBtnUp").GetString()))
        return 0;
    const VTriple point = *hit;
    CallLuaEvent(
        LUA_EVENT_CMD_BTN_UP, [&](lua_State* state) { return PushCommand(state, command, position, point); }, false);
    return 0;
}

int CTxWorldObject::OnCursorOn(int platform, const VDouble&, const VTriple*)
{
    if (platform == 0)
        CallLuaEvent(
            LUA_EVENT_CURSOR_ON, [](lua_State*) { return 0; }, false);
    return 0;
}

int CTxWorldObject::OnCursorOff(int platform)
{
    if (platform == 0)
        CallLuaEvent(
            LUA_EVENT_CURSOR_OFF, [](lua_State*) { return 0; }, false);
    return 0;
}

void CTxWorldObject::SetIsLaserEndContact(int contact)
{
    if (contact == m_bLaserEndContact)
        return;
    m_bLaserEndContact = contact;
    if (m_pSet != nullptr && m_pSet->IsSimulationRunning())
        CallLuaEvent(
            LUA_EVENT_LASER_CONTACT_CHANGE,
            [contact](lua_State* L)
            {
                lua_pushnumber(L, contact);
                return 1;
            },
            false);
}

namespace
{

void PlayCircuitSnap()
{
    if (void* source = PlayGlobalSoundClip("circuit_snap", 0))
        SetSoundClipGain(source, 0.3f);
}

} // namespace

void CTxWorldObject::OnConnectedToPoweredCircuit()
{
    if (m_pSet == nullptr || !m_pSet->IsSimulationRunning())
        return;
    CallLuaEvent(
        LUA_EVENT_CONNECTED_TO_POWERED_CIRCUIT, [](lua_State*) { return 0; }, false);
    PlayCircuitSnap();
}

void CTxWorldObject::OnDisconnectedFromPoweredCircuit()
{
    if (m_pSet == nullptr || !m_pSet->IsSimulationRunning())
        return;
    CallLuaEvent(
        LUA_EVENT_DISCONNECTED_FROM_POWERED_CIRCUIT, [](lua_State*) { return 0; }, false);
    PlayCircuitSnap();
}

// --- catalogues ---

void CTxWorldObject::GetSupportedLuaEvents(T_ZELArray<CZelString*>& out)
{
    for (const char* name : {"OnAction", "OnCollide", "OnInitialCollision", "OnSimulationBegin", "OnTimer"})
        out.Add(new CZelString(name));
}

CZelString CTxWorldObject::GetLuaEventPrototype(const char* name)
{
    static const char* const kPrototypes[][2] = {
        {"OnCmdBtnDown", "function OnCmdBtnDown(world_object, command, vx, vy, x,y,z)"},
        {"OnCmdBtnUp", "function OnCmdBtnUp(world_object, command, vx, vy, x,y,z)"},
        {"OnSimulationBegin", "function OnSimulationBegin(world_object)"},
        {"OnCollide", "function OnCollide(world_object, other_object)"},
        {"OnAction", "function OnAction(world_object, dt)"},
        {"OnTimer", "function OnTimer(world_object, timer_id, excess_time)"},
        {"OnCursorOn", "function OnCursorOn(world_object)"},
        {"OnCursorOff", "function OnCursorOff(world_object)"},
        {"OnLaserContactChange", "function OnLaserContactChange(world_object, in_contact)"},
        {"OnPropertyChanged", "function OnPropertyChanged(world_object, propname, value)"},
        {"OnPostExecuteGameCmd", "function OnPostExecuteGameCmd(world_object, cmd)"},
        {"OnConnectedToPoweredCircuit", "function OnConnectedToPoweredCircuit(world_object)"},
        {"OnDisconnectedFromPoweredCircuit", "function OnDisconnectedFromPoweredCircuit(world_object)"},
        {"OnInitialCollision", "function OnInitialCollision(world_object, other_object)"},
    };
    if (name == nullptr)
        return CZelString();
    const CZelString wanted(name);
    for (const auto& entry : kPrototypes)
        if (wanted.CompareNoCase(entry[0]) == 0)
            return CZelString(entry[1]);
    return CZelString();
}

void CTxWorldObject::GetSupportedLuaFunctions(T_ZELArray<CZelString*>& out)
{
    for (const char* name : {"ApplyImpulse",
                             "Freeze",
                             "GetAllowStacking",
                             "GetBounds",
                             "GetCenter",
                             "GetDirectionTowardObject",
                             "GetDistanceFromObject",
                             "GetDominoSet",
                             "GetExecuteActionLoopFlag",
                             "GetForwardDirection",
                             "GetName",
                             "GetProperty",
                             "GetViewOnly",
                             "IsDomino",
                             "Log",
                             "PlaySound",
                             "SetAllowStacking",
                             "SetExecuteActionLoopFlag",
                             "SetMatrix",
                             "SetProperty",
                             "SetTimer",
                             "SetViewOnly",
                             "Transform",
                             "Unfreeze"})
        out.Add(new CZelString(name));
}

void CTxWorldObject::InvokePropertyChangedEvent(const char* name, const CTxVariant& value)
{
    if (name == nullptr || !IsLuaEventPrepared(LUA_EVENT_PROPERTY_CHANGED) || !IsSimulationRunning())
        return;
    const _TXVARIANT& record = value.GetRecord();
    switch (record.type)
    {
    case TXVAR_CHAR:
    case TXVAR_SHORT:
    case TXVAR_LONG:
    case TXVAR_FLOAT:
    case TXVAR_DOUBLE:
    case TXVAR_BOOL:
    case TXVAR_STRING:
        break;
    default:
        return;
    }
    CallLuaEvent(
        LUA_EVENT_PROPERTY_CHANGED,
        [&](lua_State* L)
        {
            lua_pushstring(L, name);
            switch (record.type)
            {
            case TXVAR_CHAR:
                lua_pushnumber(L, static_cast<unsigned char>(record.value.raw[0]));
                break;
            case TXVAR_SHORT:
            {
                std::uint16_t word = 0;
                std::memcpy(&word, record.value.raw, sizeof(word));
                lua_pushnumber(L, word);
                break;
            }
            case TXVAR_LONG:
            case TXVAR_BOOL:
            {
                std::uint32_t number = 0;
                std::memcpy(&number, record.value.raw, sizeof(number));
                lua_pushnumber(L, number);
                break;
            }
            case TXVAR_FLOAT:
                lua_pushnumber(L, value.GetFloat());
                break;
            case TXVAR_DOUBLE:
            {
                double number = 0;
                std::memcpy(&number, record.value.raw, sizeof(number));
                lua_pushnumber(L, number);
                break;
            }
            default:
                lua_pushstring(L, value.GetString().GetString());
                break;
            }
            return 2;
        },
        false);
}
