// The lose screen.
#include "TxgLose.h"

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxDominoSet.h"
#include "TxPlayerProfile.h"
#include "TxgMainPlayScreen.h"
#include "zelASource.h"
#include "zelFile.h"
#include "zelGameEngine.h"
#include "zelGameParams.h"
#include "zelPlayer.h"

namespace
{

// Shows a lost level behind the LoseGameMenu menu, keeps its dominoes moving and turns the
// player's choice into the next screen. Activate receives the address of the main play screen;
// Render borrows its camera and drawing, and the restart and load paths hand it on. Menu words
// arrive in OnConsoleRecv, which closes the menu and retires this screen. Leaving for MainMenu or
// LevelSelect goes through EndLevelAndGo, which also ends and releases the level.
constexpr const char* kLoseMenu = "LoseGameMenu";

// The main play screen whose address the value passed to Retire carries.
CTxgMainPlayScreen* CarriedMainPlay(const CZelVariant* value)
{
    if (value == nullptr || value->GetType() != ZELVAR_BINARY)
        return nullptr;
    // This cast back from void is unchecked, so the sender must have stored a CTxgMainPlayScreen
    // pointer, as TryAgain does. The screen is borrowed and not deleted here.
    return static_cast<CTxgMainPlayScreen*>(const_cast<void*>(value->GetPointer()));
}

} // namespace

CTxgLose::CTxgLose() : CTxgBase(CZelString("LoseGame")) {}

void CTxgLose::Activate(CZelGameActivateParam* param)
{
    CTxgBase::Activate(param);
    m_pMainPlay = CarriedMainPlay(GetActivateText(param));
    PushMenuModule(CZelString(kLoseMenu));
    m_pLoseSound = static_cast<CZelASource*>(PlayGlobalSoundClip("lose", 0));
}

void CTxgLose::Deactivate()
{
    if (m_pLoseSound != nullptr)
        m_pLoseSound->Stop();
    m_pLoseSound = nullptr;
    CTxgBase::Deactivate();
}

void CTxgLose::Action(CZelGameFrameParam* frame)
{
    CZelGameEngine* engine = GetGameEngine();
    if (engine != nullptr && engine->GetActiveModule() == this)
    {
        CTxgBase::Action(frame);
        if (GetActiveMenu() == nullptr)
            PushMenuModule(CZelString(kLoseMenu));
    }
    // Runs even while another module is active, so the dominoes go on moving. Milliseconds become
    // seconds, so 20 gives 0.02; a null frame advances by zero.
    if (CTxBasicDominoSet* set = GetDominoSet())
        set->Action(frame != nullptr ? float(frame->GetFrameTime()) / 1000.0f : 0.0f);
}

void CTxgLose::Render()
{
    CZelGameEngine* engine = GetGameEngine();
    // The level is left out while the engine retires its active module, without a carried play
    // screen or without a graphics context. The base still renders in those cases.
    if (!(engine != nullptr && engine->RetiringActiveModule()) && m_pMainPlay != nullptr &&
        GetVideoEngine() != nullptr && gfxGetContext() != nullptr)
    {
        m_pMainPlay->GetCamera()->Look();
        m_pMainPlay->RenderDominoSet(GetDominoSet());
        gfxFlush("LoseGame");
    }
    CTxgBase::Render();
}

void CTxgLose::OnCharDown(unsigned char c, EZelKeyboardState state)
{
    // With the menu open and the console hidden, Escape ends here, so the base cannot act on it
    // and the player has to pick an entry.
    if (c == ZEL_CHAR_ESCAPE && GetActiveMenu() != nullptr && !IsConsoleVisible())
        return;
    CTxgBase::OnCharDown(c, state);
}

// The simulation ends while the set is still held, then the reference is released and the pointer
// cleared, so Action and Render no longer reach the set.
void CTxgLose::EndLevelAndGo(const char* name)
{
    ExitMenuModule();
    if (CTxBasicDominoSet* set = GetDominoSet())
    {
        if (auto* level = dynamic_cast<CDominoSet*>(set))
            level->EndSimulation(0);
        set->Release();
        SetDominoSet(nullptr);
    }
    Retire(CZelString(name), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
}

void CTxgLose::TryAgain()
{
    CZelGameEngine* engine = GetGameEngine();
    CTxoPlayerProfile* profile = TxGetPlayerProfile(engine != nullptr ? engine->GetSelfPlayer() : nullptr);
    const CZelString last = profile != nullptr ? profile->GetSavePath() : CZelString();
    // A non-empty path implies a profile, which makes the last test valid. Without a path, an
    // existing file or a non-zero held level, the level restarts instead of reloading.
    if (!last.IsEmpty() && zelDoesFileExist(last.GetString()) && profile->GetSaveHeldLevel() != 0)
        Retire(CZelString("Loader"), CZelVariant(last.GetString()), ZEL_RETIRE_CLEAR_ALL);
    else
        Retire(CZelString("Restart"), CZelVariant(static_cast<void*>(m_pMainPlay), 0, 0), ZEL_RETIRE_DEACTIVATE);
}

int CTxgLose::OnConsoleRecv(CZelEngine* engine, CZelConsole* console, const void* data, EZelConMsgFormat format,
                            EZelConMsgType type, EZelConMsgPriority priority, void* userData)
{
    const int handled = CTxgBase::OnConsoleRecv(engine, console, data, format, type, priority, userData);
    if (handled != 0)
        return handled;
    // Only a command may ask the engine about its console: log lines come on the logging thread
    // (see the main menu's note).
    if (type != ZEL_MSG_COMMAND || format != ZEL_MSGFMT_TEXT)
        return handled;
    const bool menuOpen = GetActiveMenu() != nullptr;
    const bool consoleHidden = !IsConsoleVisible();
    const CZelVariant self(static_cast<void*>(m_pMainPlay), 0, 0);
    // This word and levelselect act whatever the state of menu and console; the others need a
    // hidden console, and tryagain and startover an open menu too.
    if (IsMenuCommand(data, format, type, "retire"))
        EndLevelAndGo("MainMenu");
    else if (IsMenuCommand(data, format, type, "levelselect"))
        EndLevelAndGo("LevelSelect");
    else if (IsMenuCommand(data, format, type, "tryagain") && menuOpen && consoleHidden)
    {
        ExitMenuModule();
        TryAgain();
    }
    else if (IsMenuCommand(data, format, type, "startover") && menuOpen && consoleHidden)
    {
        ExitMenuModule();
        Retire(CZelString("Restart"), self, ZEL_RETIRE_DEACTIVATE);
    }
    else if (IsMenuCommand(data, format, type, "loadgame") && consoleHidden)
    {
        ExitMenuModule();
        Retire(CZelString("LoadGame"), self, ZEL_RETIRE_PARK);
    }
    else if (IsMenuCommand(data, format, type, "submit") && consoleHidden)
    {
        ExitMenuModule();
        Retire(CZelString("BugReport"), CZelVariant(0), ZEL_RETIRE_PARK);
    }
    return handled;
}
