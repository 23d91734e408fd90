// How the level raises one of its script events (TxLevelSimulation.cpp, TxLevelLua.cpp): the
// handler bound when the run began, then the level, then the event's arguments; a failed call is
// logged by the guarded call, the level's script temporaries go and the stack is put back.
#pragma once

#include "TxBasicDominoSet.h"
#include "TxScriptBridge.h"
#include "zelLua.h"

template <class Push, class Read>
void CTxBasicDominoSet::CallLevelEvent(ELevelEvent event, Push push, int results, Read read)
{
    if (!m_LevelEventBound[event])
        return;
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    if (L == nullptr)
        return;
    const int top = lua_gettop(L);
    lua_getglobal(L, m_LevelEventNames[event].GetString());
    PushLua(L, this);
    const int nargs = 1 + push(L);
    if (TxLuaCall(L, nargs, results) == 0 && results > 0)
        read(L, lua_gettop(L));
    ReleaseScriptTemporaries();
    lua_settop(L, top);
}
