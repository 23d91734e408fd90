// The Lua class "CTxoUI": level scripts read and switch the heads-up display's parts. Setters
// marked safe read their number with the engine's safe reader (a non-number is 0); the others
// require a number.
#include <cmath>

#include "TxoUI.h"
#include "zelLua.h"

namespace
{

// Drops the fraction towards zero, so 0.5 becomes 0 and switches a part off, while -1.7 becomes -1
// and switches it on. A wrong argument raises a Lua error, which leaves the setter before its flag
// is assigned.
int Checked(lua_State* L)
{
    return static_cast<int>(std::trunc(luaL_checknumber(L, 1)));
}

// A missing argument therefore switches the part off without stopping the script.
int Safe(lua_State* L)
{
    return static_cast<int>(std::trunc(ZelLuaGetSafeNumber(L, 1, 0.0)));
}

// Reduces a flag to 1 or 0, so a part set with 5 reads back as 1. Lua treats the number 0 as true,
// so scripts must compare the result with 0. The returned 1 is the number of Lua results.
int Push(lua_State* L, int value)
{
    lua_pushnumber(L, value != 0 ? 1 : 0);
    return 1;
}

} // namespace

const char CTxoUI::luaclassName[] = "CTxoUI";

// The strings are the names scripts call, so renaming one breaks the levels that use it. The null
// pair marks the end and has to stay last.
const CZelLuaBinder<CTxoUI>::LuaRegType CTxoUI::luamethods[] = {
    {"GetButtonsVisible", &CTxoUI::LuaGetButtonsVisible},
    {"SetButtonsVisible", &CTxoUI::LuaSetButtonsVisible},
    {"GetParrotButtonVisible", &CTxoUI::LuaGetParrotButtonVisible},
    {"SetParrotButtonVisible", &CTxoUI::LuaSetParrotButtonVisible},
    {"GetBackgroundVisible", &CTxoUI::LuaGetBackgroundVisible},
    {"SetBackgroundVisible", &CTxoUI::LuaSetBackgroundVisible},
    {"GetDominoCountVisible", &CTxoUI::LuaGetDominoCountVisible},
    {"SetDominoCountVisible", &CTxoUI::LuaSetDominoCountVisible},
    {"GetTokenCountVisible", &CTxoUI::LuaGetTokenCountVisible},
    {"SetTokenCountVisible", &CTxoUI::LuaSetTokenCountVisible},
    {"GetCheckpointsVisible", &CTxoUI::LuaGetCheckpointsVisible},
    {"SetCheckpointsVisible", &CTxoUI::LuaSetCheckpointsVisible},
    {"SetSparklesVisible", &CTxoUI::LuaSetSparklesVisible},
    {"SetMagnifyBtnVisible", &CTxoUI::LuaSetMagnifyBtnVisible},
    {"SetHelpBtnVisible", &CTxoUI::LuaSetHelpBtnVisible},
    {"SetMenuBtnVisible", &CTxoUI::LuaSetMenuBtnVisible},
    {"SetNavCtrlsVisible", &CTxoUI::LuaSetNavCtrlsVisible},
    {"SetCursorVisible", &CTxoUI::LuaSetCursorVisible},
    {"SetToysVisible", &CTxoUI::LuaSetToysVisible},
    {nullptr, nullptr},
};

// Takes nothing from the Lua stack; an object made by a script starts with the same defaults as
// one made in C++.
CTxoUI::CTxoUI(lua_State* /*L*/) : CTxoUI() {}

int CTxoUI::LuaGetButtonsVisible(lua_State* L)
{
    return Push(L, m_bButtonsVisible);
}
int CTxoUI::LuaSetButtonsVisible(lua_State* L)
{
    m_bButtonsVisible = Checked(L);
    return 0;
}
int CTxoUI::LuaGetParrotButtonVisible(lua_State* L)
{
    return Push(L, m_bParrotButtonVisible);
}
int CTxoUI::LuaSetParrotButtonVisible(lua_State* L)
{
    m_bParrotButtonVisible = Checked(L);
    return 0;
}
int CTxoUI::LuaGetBackgroundVisible(lua_State* L)
{
    return Push(L, m_bBackgroundVisible);
}
int CTxoUI::LuaSetBackgroundVisible(lua_State* L)
{
    m_bBackgroundVisible = Checked(L);
    return 0;
}
int CTxoUI::LuaGetDominoCountVisible(lua_State* L)
{
    return Push(L, m_bDominoCountVisible);
}
int CTxoUI::LuaSetDominoCountVisible(lua_State* L)
{
    m_bDominoCountVisible = Checked(L);
    return 0;
}
int CTxoUI::LuaGetTokenCountVisible(lua_State* L)
{
    return Push(L, m_bTokenCountVisible);
}
int CTxoUI::LuaSetTokenCountVisible(lua_State* L)
{
    m_bTokenCountVisible = Checked(L);
    return 0;
}
int CTxoUI::LuaGetCheckpointsVisible(lua_State* L)
{
    return Push(L, m_bCheckpointsVisible);
}
int CTxoUI::LuaSetCheckpointsVisible(lua_State* L)
{
    // A 0 set here lasts until the next Activate or until SetTutorialStep(7), both of which turn
    // the flag on again.
    m_bCheckpointsVisible = Safe(L);
    return 0;
}
int CTxoUI::LuaSetSparklesVisible(lua_State* L)
{
    // Turning this off takes effect at the next StepSparkle, which drops the current sparkle and
    // its timer.
    m_bSparklesVisible = Safe(L);
    return 0;
}
int CTxoUI::LuaSetMagnifyBtnVisible(lua_State* L)
{
    m_bMagnifyEnabled = Safe(L);
    return 0;
}
int CTxoUI::LuaSetHelpBtnVisible(lua_State* L)
{
    m_bHelpEnabled = Safe(L);
    return 0;
}
int CTxoUI::LuaSetMenuBtnVisible(lua_State* L)
{
    m_bMenuEnabled = Safe(L);
    return 0;
}
int CTxoUI::LuaSetNavCtrlsVisible(lua_State* L)
{
    // One flag covers the drawn controls and clicks on all six navigation buttons.
    m_bNavCtrlsVisible = Safe(L);
    return 0;
}
int CTxoUI::LuaSetToysVisible(lua_State* L)
{
    m_bToysVisible = Safe(L);
    return 0;
}

int CTxoUI::LuaSetCursorVisible(lua_State* L)
{
    // The argument is read even without a screen. No flag of the HUD changes, since the value goes
    // straight to the screen.
    const int on = Safe(L);
    if (m_pScreen != nullptr)
        SetCursorVisible(on);
    return 0;
}
