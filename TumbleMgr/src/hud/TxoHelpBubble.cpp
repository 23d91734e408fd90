// One help bubble: its data, the level script's two handlers and the Lua class "CTxoHelpBubble".
#include "TxoHelpBubble.h"

#include "TxBasicDominoSet.h"
#include "TxScriptBridge.h"
#include "TxZelScriptingModule.h"
#include "zelLua.h"

namespace
{
constexpr const char* kDisplayHandler = "OnDisplayTextBubble";
constexpr const char* kDiscardHandler = "OnDiscardTextBubble";
} // namespace

const char CTxoHelpBubble::luaclassName[] = "CTxoHelpBubble";

const CZelLuaBinder<CTxoHelpBubble>::LuaRegType CTxoHelpBubble::luamethods[] = {
    {"GetID", &CTxoHelpBubble::LuaGetID},
    {nullptr, nullptr},
};

CTxoHelpBubble::CTxoHelpBubble(long id, EHelpBubbleStyle style, int clickToDismiss, const CZelString& text,
                               const TxRect& rect, std::uint32_t duration, CTxBasicDominoSet* level)
    : m_nID(id), m_eStyle(style), m_bClickToDismiss(clickToDismiss), m_strText(text), m_Rect(rect),
      m_nDuration(duration), m_pLevel(level)
{
    const CZelString prefix = TxGetScriptProcPrefix(level);
    m_strDisplayHandler = prefix + kDisplayHandler;
    m_strDiscardHandler = prefix + kDiscardHandler;
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    if (L == nullptr || level == nullptr)
        return;
    m_bDisplayHandler = ZelLuaIsFunc(L, m_strDisplayHandler.GetString()) ? 1 : 0;
    m_bDiscardHandler = ZelLuaIsFunc(L, m_strDiscardHandler.GetString()) ? 1 : 0;
}

// A bubble made by a script has no level and no handlers.
CTxoHelpBubble::CTxoHelpBubble(lua_State*) {}

CTxoHelpBubble::~CTxoHelpBubble()
{
    ZelLuaDetachObject(this);
}

void CTxoHelpBubble::OnDisplay()
{
    CallHandler(m_bDisplayHandler, m_strDisplayHandler);
}

void CTxoHelpBubble::Discard()
{
    m_bDiscarded = 1;
    CallHandler(m_bDiscardHandler, m_strDiscardHandler);
}

void CTxoHelpBubble::CallHandler(int present, const CZelString& name)
{
    if (!present || m_pLevel == nullptr)
        return;
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    if (L == nullptr)
        return;
    // The handler may dismiss this bubble and so let go of it: hold it for the call.
    AddRef();
    const int top = lua_gettop(L);
    lua_getglobal(L, name.GetString());
    // The level state may have been built anew since the bubble looked its handlers up.
    if (!lua_isfunction(L, -1))
    {
        lua_settop(L, top);
        Release();
        return;
    }
    CTxBasicDominoSet::PushLua(L, m_pLevel);
    CZelLuaBinder<CTxoHelpBubble>::push(L, this, false);
    TxLuaCall(L, 2, 0); // an error is logged there and otherwise ignored
    m_pLevel->ReleaseScriptTemporaries();
    lua_settop(L, top);
    Release();
}

int CTxoHelpBubble::LuaGetID(lua_State* L)
{
    lua_pushnumber(L, static_cast<lua_Number>(m_nID));
    return 1;
}
