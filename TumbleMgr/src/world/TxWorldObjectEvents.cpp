// A world object's script events: which handlers its scripts define in the running level's
// "DominoSet" state (cached per event at preparation, so an object without scripts never touches
// Lua), the calling convention every event uses, and the Lua class the object is handed to
// scripts as.
//
// Every handler runs through the engine's guarded call: a script error or a cap stop is logged as
// a "TXLUA : " line and otherwise ignored, and the state's stack is always put back.
#include <cmath>

#include "TxBasicDominoSet.h"
#include "TxScriptBridge.h"
#include "TxWorldObject.h"
#include "zelLua.h"

namespace
{

const char* const kEventNames[CTxWorldObject::LUA_EVENT_COUNT] = {
    "OnCmdBtnDown", "OnCmdBtnUp", "OnSimulationBegin", "OnCollide", "OnAction", "OnTimer", "OnCursorOn",
    "OnCursorOff", "OnLaserContactChange", "OnPropertyChanged", "OnConnectedToPoweredCircuit",
    "OnDisconnectedFromPoweredCircuit", "OnInitialCollision",
};

// A handler's result refuses when it is a number, or a text Lua reads as one, whose integer part
// (toward zero) is 1.
bool RefusesContact(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TNUMBER && !(lua_type(L, index) == LUA_TSTRING && lua_isnumber(L, index)))
        return false;
    return std::trunc(lua_tonumber(L, index)) == 1.0;
}

}  // namespace

const char CTxWorldObject::luaclassName[] = "CTxWorldObject";

const CZelLuaBinder<CTxWorldObject>::LuaRegType CTxWorldObject::luamethods[] = {
    {"GetExecuteActionLoopFlag", &CTxWorldObject::LuaGetExecuteActionLoopFlag},
    {"GetName", &CTxWorldObject::LuaGetName},
    {"SetExecuteActionLoopFlag", &CTxWorldObject::LuaSetExecuteActionLoopFlag},
    {"SetTimer", &CTxWorldObject::LuaSetTimer},
    {nullptr, nullptr},
};

CTxWorldObject::CTxWorldObject(lua_State*) : CTxWorldObject() {}

void CTxWorldObject::PrepareLuaEvents()
{
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    const CZelString prefix = TxGetScriptProcPrefix(this);
    for (int event = 0; event < LUA_EVENT_COUNT; ++event)
    {
        LuaEventEntry& entry = m_LuaEvents[event];
        entry.functionName = prefix + kEventNames[event];
        entry.prepared = L != nullptr && ZelLuaIsFunc(L, entry.functionName.GetString()) ? 1 : 0;
    }
}

void CTxWorldObject::ReleaseAfterScript(CTxObject* object)
{
    if (object != nullptr)
        m_ReleaseAfterScript.Add(object);
}

template <class Push> int CTxWorldObject::CallLuaEvent(ETxLuaEvent event, Push pushArgs, bool wantResult)
{
    if (!m_LuaEvents[event].prepared)
        return 0;
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    if (L == nullptr)
        return 0;
    const int top = lua_gettop(L);
    lua_getglobal(L, m_LuaEvents[event].functionName.GetString());
    CZelLuaBinder<CTxWorldObject>::push(L, this, false);
    const int nargs = 1 + pushArgs(L);
    int refused = 0;
    if (TxLuaCall(L, nargs, wantResult ? 1 : 0) == 0 && wantResult)
        refused = RefusesContact(L, -1) ? 1 : 0;
    // The objects kept alive for the call go now, first to last; a release may add more.
    for (ZELDWORD i = 0; i < m_ReleaseAfterScript.GetSize(); ++i)
        m_ReleaseAfterScript[i]->Release();
    m_ReleaseAfterScript.Clear();
    lua_settop(L, top);
    return refused;
}

namespace
{

// Pushes another object as the script class of its kind; the kinds' classes join as they are
// built, until then every object goes as a world object.
void PushOther(lua_State* L, CTxWorldObject* other)
{
    CZelLuaBinder<CTxWorldObject>::push(L, other, false);
}

}  // namespace

void CTxWorldObject::InvokeSimulationBeginEvent()
{
    CallLuaEvent(LUA_EVENT_SIMULATION_BEGIN, [](lua_State*) { return 0; }, false);
}

int CTxWorldObject::OnSimulationCollide(CTxWorldObject* other)
{
    auto pushOther = [other](lua_State* L) {
        PushOther(L, other);
        return 1;
    };
    if (!m_bInitialCollisionReported)
    {
        // Armed until a contact gets past it.
        if (CallLuaEvent(LUA_EVENT_INITIAL_COLLISION, pushOther, true))
            return 0;
        m_bInitialCollisionReported = 1;
    }
    if (CallLuaEvent(LUA_EVENT_COLLIDE, pushOther, true))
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
    if (m_bActionLoop)
        CallLuaEvent(LUA_EVENT_ACTION, [dt](lua_State* L) {
            lua_pushnumber(L, dt);
            return 1;
        }, false);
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
        CallLuaEvent(LUA_EVENT_TIMER, [id, late](lua_State* L) {
            lua_pushnumber(L, id);
            lua_pushnumber(L, late);
            return 2;
        }, false);
    }
    return 0;
}

// --- Lua methods ---

int CTxWorldObject::LuaGetName(lua_State* L)
{
    lua_pushstring(L, GetName());
    return 1;
}

int CTxWorldObject::LuaSetTimer(lua_State* L)
{
    const std::int32_t id = static_cast<std::int32_t>(luaL_checknumber(L, 1));
    const float delay = static_cast<float>(luaL_checknumber(L, 2));
    SetTimer(id, delay);
    return 0;
}

int CTxWorldObject::LuaSetExecuteActionLoopFlag(lua_State* L)
{
    // A number counts by its value (0 clears); any other value by Lua's truth.
    const int flag = lua_type(L, 1) == LUA_TNUMBER ? lua_tonumber(L, 1) != 0 : lua_toboolean(L, 1);
    SetExecuteActionLoopFlag(flag);
    return 0;
}

int CTxWorldObject::LuaGetExecuteActionLoopFlag(lua_State* L)
{
    lua_pushboolean(L, m_bActionLoop);
    return 1;
}
