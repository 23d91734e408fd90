// The level's script methods that reach the screens: the play screen's interface objects, help
// bubbles, interface animations and camera jumps, the end of the puzzle, console commands and game
// commands. Without the screen a method does nothing, or pushes nil where it answers.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxCheckpoint.h"
#include "TxDomino.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "TxgLevelIntro.h"
#include "TxgMainPlay.h"
#include "zelConsole.h"
#include "zelGameModule.h"
#include "zelLua.h"
#include "zelLuaBinder.h"

namespace
{

// The binder's untyped push and check, for the interface classes the core does not define.
struct UntypedBinder : CZelLuaBinderBase
{
    using CZelLuaBinderBase::CheckObject;
    using CZelLuaBinderBase::PushObject;
};

// A world object or domino userdata at the index, else null.
CTxWorldObject* ToWorldObject(lua_State* L, int index)
{
    // Objects pushed as dominoes carry their own class, hence the second check. A group passes
    // neither, which is how AddUIAnimation learns to try its argument as a group.
    if (lua_type(L, index) != LUA_TUSERDATA)
        return nullptr;
    if (CTxWorldObject* object = CZelLuaBinder<CTxWorldObject>::check(L, index))
        return object;
    return CZelLuaBinder<CTxDomino>::check(L, index);
}

int Integer(double value)
{
    return static_cast<int>(std::trunc(value));
}

double Number(lua_State* L, int index)
{
    return ZelLuaGetSafeNumber(L, index, 0.0);
}

// The object of an interface class the play screen hands over (never Lua's); nil for none.
int PushScreenObject(lua_State* L, void* object, const char* className)
{
    if (object == nullptr)
        lua_pushnil(L);
    else
        UntypedBinder::PushObject(L, object, className, false);
    return 1;
}

int IsActiveScreen(const char* name)
{
    // A screen can be registered without being the one shown, so finding it is not enough: it must
    // also be the active module.
    void* screen = FindGameModule(name);
    return screen != nullptr && GetActiveGameModule() == static_cast<CZelGameModule*>(screen) ? 1 : 0;
}

// A table of exactly 16 entries as a matrix.
bool ReadMatrix(lua_State* L, int index, float out[16])
{
    // A table of any other size is refused whole and out stays untouched. The caller then goes on
    // without a matrix.
    if (lua_type(L, index) != LUA_TTABLE || lua_objlen(L, index) != 16)
        return false;
    for (int i = 0; i < 16; ++i)
    {
        // Lua counts from 1, so entry i + 1 fills out[i]. Each value is popped at once to keep the
        // stack level, and an entry that is not a number reads as 0.
        lua_rawgeti(L, index, i + 1);
        out[i] = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    return true;
}

// Jumps the play screen's camera to the point; "SLIDE" sounds when asked.
void JumpTo(CTxWorldObject* point, float duration, int slide)
{
    if (point == nullptr)
        return;
    if (CTxgMainPlay* play = FindMainPlay())
        play->JumpToCheckpoint(point, duration);
    // The sound depends only on the flag and on having a point. It plays even when there is no
    // play screen to move the camera.
    if (slide != 0)
        PlayGlobalSoundClip("SLIDE", 0);
}

} // namespace

int CTxBasicDominoSet::LuaLevelGetToyBox(lua_State* L)
{
    CTxgMainPlay* play = FindMainPlay();
    // The other two getters follow the same pattern: a missing screen and a screen without the
    // object both end as nil.
    return PushScreenObject(L, play != nullptr ? play->GetToyBox() : nullptr, "CTxoToyBox");
}

int CTxBasicDominoSet::LuaLevelGetUI(lua_State* L)
{
    CTxgMainPlay* play = FindMainPlay();
    return PushScreenObject(L, play != nullptr ? play->GetUI() : nullptr, "CTxoUI");
}

int CTxBasicDominoSet::LuaLevelGetUserAction(lua_State* L)
{
    CTxgMainPlay* play = FindMainPlay();
    return PushScreenObject(L, play != nullptr ? play->GetUserAction() : nullptr, "CTxoUserAction");
}

int CTxBasicDominoSet::LuaLevelConsoleExecute(lua_State* L)
{
    const CZelString command(luaL_checkstring(L, 1));
    // The demo's ending screen receives the command only while it is active. Otherwise the command
    // goes to the play screen, active or not. With neither screen present, it is only reported to
    // the tools observer.
    void* screen = IsActiveScreen("DemoEnding") ? FindGameModule("DemoEnding") : FindGameModule("MainPlay");
    if (screen == nullptr)
    {
        TxTellToolsObserver(TxToolsEvent{TX_TOOLS_CONSOLE_WORDS, this, 0, command.GetString()});
        return 0;
    }
    static_cast<CZelGameModule*>(screen)->OnConsoleRecv(nullptr, nullptr, command.GetWString(), ZEL_MSGFMT_TEXT,
                                                        ZEL_MSG_COMMAND, ZEL_PRI_NORMAL, nullptr);
    return 0;
}

int CTxBasicDominoSet::LuaLevelEndGame(lua_State* L)
{
    const int result = Integer(luaL_checknumber(L, 1));
    // The tools are told before the screen is tested, so they learn of the end even when the play
    // screen is not active.
    TellToolsOfEnd(result);
    if (!IsActiveScreen("MainPlay"))
        return 0;
    if (CTxgMainPlay* play = FindMainPlay())
        play->OnGameEnded(result);
    return 0;
}

int CTxBasicDominoSet::LuaLevelEndIntro(lua_State*)
{
    if (!IsActiveScreen("LevelIntro"))
        return 0;
    // The lookup returns an untyped pointer, and dynamic_cast cannot start from void. It is
    // therefore first turned back into a game module, and then checked to be the intro screen.
    if (auto* intro = dynamic_cast<CTxgLevelIntro*>(static_cast<CZelGameModule*>(FindGameModule("LevelIntro"))))
        intro->MarkIntroEnded();
    return 0;
}

int CTxBasicDominoSet::LuaLevelPopUpTextBubble(lua_State* L)
{
    const ZELDWORD id = static_cast<ZELDWORD>(Integer(Number(L, 1)));
    const int style = Integer(Number(L, 2));
    const float value = static_cast<float>(Number(L, 3));
    // A negative duration becomes 0.
    const float duration = std::max(0.0f, static_cast<float>(Number(L, 4)));
    const VRectangle area{static_cast<float>(Number(L, 5)), static_cast<float>(Number(L, 6)),
                          static_cast<float>(Number(L, 7)), static_cast<float>(Number(L, 8))};
    // The text is the ninth argument and the only required one. It is read before the screen is
    // looked up, so a call without it raises an error even when no bubble could be shown.
    const char* text = luaL_checkstring(L, 9);
    if (CTxgMainPlay* play = FindMainPlay())
        play->PopUpTextBubble(id, style, value, text, area, duration);
    return 0;
}

int CTxBasicDominoSet::LuaLevelDismissVisibleTextBubble(lua_State*)
{
    if (CTxgMainPlay* play = FindMainPlay())
        play->DismissVisibleTextBubble();
    return 0;
}

int CTxBasicDominoSet::LuaLevelAddUIAnimation(lua_State* L)
{
    const ZELDWORD id = static_cast<ZELDWORD>(Integer(Number(L, 1)));
    const int type = Integer(Number(L, 2));
    // Types outside 1 to 4 are ignored without an error.
    if (type < 1 || type > 4)
        return 0;
    float matrix[16];
    // Type 4 has no target, so its matrix is the third argument; types 1 to 3 have the target
    // third and the matrix fourth. A missing or wrongly sized matrix is passed as null. Otherwise
    // the pointer leads to the local array, which is gone when this method returns.
    const float* given = ReadMatrix(L, type == 4 ? 3 : 4, matrix) ? matrix : nullptr;
    CTxgMainPlay* play = FindMainPlay();
    if (play == nullptr)
        return 0;
    if (type == 4)
    {
        play->AddGroupUIAnimation(id, type, nullptr, given);
        return 0;
    }
    // The target may be a world object or a group. The object is tried first, and whatever is not
    // one goes through the group check.
    CTxWorldObject* object = ToWorldObject(L, 3);
    if (object != nullptr)
        play->AddObjectUIAnimation(id, type, object, given);
    else
        play->AddGroupUIAnimation(id, type, CZelLuaBinder<CTxWorldObjectGroup>::check(L, 3), given);
    return 0;
}

int CTxBasicDominoSet::LuaLevelDismissUIAnimation(lua_State* L)
{
    if (CTxgMainPlay* play = FindMainPlay())
        play->DismissUIAnimation(static_cast<ZELDWORD>(Integer(Number(L, 1))));
    return 0;
}

int CTxBasicDominoSet::LuaLevelJumpToCheckpoint(lua_State* L)
{
    // Only the first character is used, compared without regard to case. The search stops at the
    // first match, and an unknown key neither moves the camera nor plays the sound.
    const int key = std::toupper(static_cast<unsigned char>(ZelLuaGetSafeString(L, 1, "")[0]));
    const float duration = static_cast<float>(Number(L, 2));
    const int slide = Integer(Number(L, 3));
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = GetFirstObject(TX_HINT_CHECKPOINT, iterator); object != nullptr;
         object = GetNextObject(iterator))
        if (auto* checkpoint = dynamic_cast<CTxCheckpoint*>(object);
            checkpoint != nullptr && std::toupper(checkpoint->GetKey()) == key)
        {
            JumpTo(checkpoint, duration, slide);
            break;
        }
    return 0;
}

int CTxBasicDominoSet::LuaLevelJumpToFlyByCamera(lua_State* L)
{
    const CZelString name(ZelLuaGetSafeString(L, 1, ""));
    const float duration = static_cast<float>(Number(L, 2));
    const int slide = Integer(Number(L, 3));
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = GetFirstObject(TX_HINT_FLYBY_POINT, iterator); object != nullptr;
         object = GetNextObject(iterator))
        if (object->GetName() != nullptr && name.CompareNoCase(object->GetName()) == 0)
        {
            JumpTo(object, duration, slide);
            break;
        }
    return 0;
}

// The overhead view is the checkpoint whose key is 255. Since no name is needed, the duration is
// the first argument here and the sound flag the second, one place earlier than in the other
// jumps.
int CTxBasicDominoSet::LuaLevelJumpToOverheadView(lua_State* L)
{
    const float duration = static_cast<float>(Number(L, 1));
    const int slide = Integer(Number(L, 2));
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = GetFirstObject(TX_HINT_CHECKPOINT, iterator); object != nullptr;
         object = GetNextObject(iterator))
        if (auto* checkpoint = dynamic_cast<CTxCheckpoint*>(object);
            checkpoint != nullptr && checkpoint->GetKey() == 255)
        {
            JumpTo(checkpoint, duration, slide);
            break;
        }
    return 0;
}

int CTxBasicDominoSet::LuaLevelBeginGameCmd(lua_State* L)
{
    // The level's own payload, emptied; it stays the level's (scripts never free it).
    m_GameCmdPayload.Clear();
    // The class is registered on first use: a nil metatable means this state does not know it yet,
    // and the push below needs it.
    luaL_getmetatable(L, CTxoGameCmdPayload::luaclassName);
    const bool bound = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!bound)
        CZelLuaBinder<CTxoGameCmdPayload>::Register(L);
    // Each level has a single payload, so a script must commit one command before beginning the
    // next. A second BeginGameCmd empties what the first one filled, even through a variable kept
    // from the earlier call.
    CZelLuaBinder<CTxoGameCmdPayload>::push(L, &m_GameCmdPayload, false);
    return 1;
}

int CTxBasicDominoSet::LuaLevelCommitGameCmd(lua_State* L)
{
    // A script's command 5 is posted as 0x8005, and a missing number as 0x8000.
    const long command = Integer(Number(L, 1));
    // A second argument that is not a payload gives null, and then nothing is posted.
    void* payload = UntypedBinder::CheckObject(L, 2, "TxoGameCmdPayload");
    CTxgMainPlay* play = FindMainPlay();
    if (play == nullptr || payload == nullptr)
        return 0;
    // Script commands sit above the built-in ones; the payload's layout is the play screen's.
    play->PostPayloadGameCmd(command + 0x8000, payload);
    return 0;
}
