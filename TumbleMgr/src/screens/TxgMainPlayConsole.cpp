// The main play screen's console words (what the play menus send, and what a tester types) and
// the test mode: the saved test state, the manual and stress tests and their pass count.
#include "TxgMainPlayScreen.h"

#include <cstdlib>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxParrot.h"
#include "TxPhysicsModule.h"
#include "TxResources.h"
#include "TxWorldObjectIterator.h"
#include "TxgLoader.h"
#include "zelFile.h"
#include "zelGameEngine.h"
#include "zelVContext.h"

namespace
{

// Hint bit that "forcewin" passes to the set's object walk to find the parrots; the loop still
// checks the type of what it gets.
constexpr std::uint32_t kHintParrot = 0x400000u;
const char* const kNoSaveTrainer = "You may not save from the trainer set.";
const char* const kNoSaveAfterTopple = "You may not save after dominoes fall.";
const char* const kNoWinTrainer = "You may not win the trainer set.";
const char* const kNoTestState = "You must use Save State first.";

// The tutorial pages of the "showtut" words.
struct TutorialWord
{
    const char* word;
    int page;
};
// The page can't be worked out from the digits in the word: "showtut_4" opens page 4, "showtut4"
// opens page 7 and "showtut8" goes back to page 6. Page 0 belongs to "hidetut". A new word needs
// its own row here.
constexpr TutorialWord kTutorialWords[] = {
    {"showtut1", 1},  {"showtut2", 2},   {"showtut3", 3},   {"showtut_4", 4},  {"showtut_5", 5},
    {"showtut4", 7},  {"showtut5", 8},   {"showtut6", 9},   {"showtut7", 10},  {"showtut8", 6},
    {"showtut9", 11}, {"showtut10", 12}, {"showtut11", 13}, {"showtut12", 14}, {"hidetut", 0},
};

// Saving and loading both build the path here, so they can't end up naming different files.
CZelString TestStatePath()
{
    CZelString path = GetUserTempFolderPath();
    path += TXG_TEST_STATE_FILE;
    return path;
}

} // namespace

// The base class sees each message first, and a nonzero result from it ends the handling. A word
// matched below doesn't change the return value: the caller still gets the base's 0.
int CTxgMainPlayScreen::OnConsoleRecv(CZelEngine* engine, CZelConsole* console, const void* data,
                                      EZelConMsgFormat format, EZelConMsgType type, EZelConMsgPriority priority,
                                      void* userData)
{
    const int result = CTxgBase::OnConsoleRecv(engine, console, data, format, type, priority, userData);
    if (result != 0 || type != ZEL_MSG_COMMAND || format != ZEL_MSGFMT_TEXT || data == nullptr)
        return result;

    // Holds the raw message pointer, so it may be used during this call but not kept for later.
    auto is = [data](const char* word) { return CTxgBase::IsCommandWord(data, 1, word) != 0; };
    // Menu words count only from the menus, not from a visible console.
    const bool noConsole = CTxgBase::IsConsoleVisible() == 0;
    // The stricter of two gates: "restart", "upmenu" and "options" need an open menu as well as a
    // hidden console, while words such as "savegame" and "mainmenu" need just the hidden console.
    // "retire", "post" and the test words use neither.
    const bool menu = noConsole && CTxgBase::GetActiveMenu() != nullptr;
    CTxBasicDominoSet* set = CTxgBase::GetDominoSet();
    // With no domino set loaded this is false, so the trainer refusals below don't apply.
    const bool trainer = set != nullptr && set->IsTrainerSet() != 0;
    const CZelVariant self(static_cast<const void*>(this), 0, 0);

    if (is("retire"))
    {
        // Set before the retirement starts, so that code running inside it already sees the flag.
        m_bReloading = 1;
        CTxgBase::ExitMenuModule();
        RetireWithoutSet("", CZelVariant(), ZEL_RETIRE_DEACTIVATE);
    }
    else if (is("restart"))
    {
        if (menu)
        {
            CTxgBase::ExitMenuModule();
            // Cleared ahead of Retire because deactivation may run inside that call; clearing it
            // afterwards could be too late.
            m_bEndSimulationOnDeactivate = 0;
            Retire(CZelString("Restart"), self, ZEL_RETIRE_DEACTIVATE);
        }
    }
    else if (is("upmenu"))
    {
        if (menu)
            CTxgBase::PopMenuModule();
    }
    else if (is("savegame"))
    {
        // The trainer test comes first, so a trainer set with fallen dominoes gives the trainer
        // message alone. The menu stays open on either refusal, and closes just when the save goes
        // ahead.
        if (noConsole && trainer)
            CTxgBase::ShowMessageBox(CZelString(kNoSaveTrainer), TXG_MSGBOX_OK);
        else if (noConsole && m_bToppled)
            CTxgBase::ShowMessageBox(CZelString(kNoSaveAfterTopple), TXG_MSGBOX_OK);
        else if (noConsole)
        {
            CTxgBase::ExitMenuModule();
            Retire(CZelString("SaveGame"), self, ZEL_RETIRE_PARK);
        }
    }
    else if (is("loadgame"))
    {
        if (noConsole)
        {
            CTxgBase::ExitMenuModule();
            m_bEndSimulationOnDeactivate = 0;
            Retire(CZelString("LoadGame"), self, ZEL_RETIRE_PARK);
        }
    }
    else if (is("levelselect"))
    {
        if (noConsole)
        {
            CTxgBase::ExitMenuModule();
            RetireWithoutSet("LevelSelect", CZelVariant(), ZEL_RETIRE_DEACTIVATE);
        }
    }
    else if (is("options"))
    {
        if (menu)
            Retire(CZelString("Options"), CZelVariant(), ZEL_RETIRE_PARK);
    }
    else if (is("forcewin"))
    {
        if (noConsole && trainer)
            CTxgBase::ShowMessageBox(CZelString(kNoWinTrainer), TXG_MSGBOX_OK);
        else if (noConsole && set != nullptr)
        {
            // Every caged parrot goes free before the win is shown.
            CTxWorldObjectIterator it;
            // The iterator carries the position of the walk from the first call to the next ones,
            // so both calls must share it.
            for (CTxWorldObject* o = set->GetFirstObject(kHintParrot, it); o != nullptr; o = set->GetNextObject(it))
                if (auto* parrot = dynamic_cast<CTxParrot*>(o); parrot != nullptr && parrot->NeedsRescuing())
                    parrot->SetRescued();
            CTxgBase::ExitMenuModule();
            // Makes the finished state agree with a win before the end is announced: with 40
            // visible dominoes the at-rest count becomes 40. It has to come before OnGameEnded.
            set->SetDominoAtRestCount(set->GetVisibleDominoCount());
            OnGameEnded(1);
        }
    }
    else if (is("submit"))
    {
        if (noConsole)
        {
            CTxgBase::ExitMenuModule();
            Retire(CZelString("BugReport"), CZelVariant(), ZEL_RETIRE_PARK);
        }
    }
    else if (is("mainmenu"))
    {
        if (noConsole)
        {
            CTxgBase::ExitMenuModule();
            RetireWithoutSet("MainMenu", CZelVariant(), ZEL_RETIRE_DEACTIVATE);
        }
    }
    else if (is("post"))
    {
        if (CTxPhysicsModule* physics = TumbleMgr_GetPhysicsModule())
            physics->RenderScopewellWorld();
    }
    else if (m_bTestMode && is("reload"))
    {
        CZelGameEngine* game = CTxgBase::GetGameEngine();
        // Without an engine or a "startupset" property the word does nothing, and the menu stays
        // open.
        const CZelVariant* level = game != nullptr ? game->GetProperty(CZelString("startupset")) : nullptr;
        if (level != nullptr)
        {
            // A copy of the text, taken before the menu closes, so the restart doesn't depend on
            // the property pointer still being good.
            const CZelString file = level->Format();
            // A saved game hands the loader the kept level as "loadstate" does: it takes one
            // reference of its own (rewound or let go), the next activation lets the kept one go.
            if (TxIsSavedGameFile(file))
                if (CTxBasicDominoSet* set = CTxgBase::GetDominoSet())
                    set->AddRef();
            CTxgBase::ExitMenuModule();
            RestartFromLoader(file);
        }
    }
    else if (m_bTestMode && is("loadstate"))
        LoadTestState();
    else if (m_bTestMode && is("savestate"))
    {
        if (m_bToppled)
            CTxgBase::ShowMessageBox(CZelString(kNoSaveAfterTopple), TXG_MSGBOX_OK);
        else
            SaveTestState();
    }
    else if (m_bTestMode && (is("testmode_manual") || is("testmode_stress")))
    {
        // 1 is the stress test and 0 the manual one; RenderStressTestStatus draws its counter for
        // 1 alone.
        m_nTestKind = is("testmode_stress") ? 1 : 0;
        CTxgBase::ExitMenuModule();
    }
    else
    {
        // Reached when no branch above took the word, which includes the test words while test
        // mode is off. The first matching row ends the search.
        for (const TutorialWord& tutorial : kTutorialWords)
            if (is(tutorial.word))
            {
                m_UI.SetTutorialStep(tutorial.page);
                break;
            }
    }
    // Runs after any text command that passed the first check, whichever branch took it, so the
    // flag follows the engine's property.
    ReadShowDominoes();
    return result;
}

// A missing engine or property leaves the flag as it was. Otherwise the text is read as a decimal
// number and any nonzero value turns it on: "2" gives 1, while "0" and "yes" give 0.
void CTxgMainPlayScreen::ReadShowDominoes()
{
    CZelGameEngine* engine = CTxgBase::GetGameEngine();
    const CZelVariant* value = engine != nullptr ? engine->GetProperty(CZelString("showdominoes")) : nullptr;
    if (value != nullptr)
        m_bShowAllDominoes = std::strtol(value->Format().GetString(), nullptr, 10) != 0 ? 1 : 0;
}

// Takes the domino set away from the base for the length of the Retire call, so code that asks for
// the set meanwhile gets null, then puts the same pointer back. The three steps must stay in this
// order.
void CTxgMainPlayScreen::RetireWithoutSet(const char* name, const CZelVariant& data, ERetireMode mode)
{
    CTxBasicDominoSet* set = CTxgBase::GetDominoSet();
    CTxgBase::SetDominoSet(nullptr);
    Retire(CZelString(name), data, mode);
    CTxgBase::SetDominoSet(set);
}

// ---- test mode ----

void CTxgMainPlayScreen::SaveTestState()
{
    // Test mode is the one condition checked here. The toppled check sits with the "savestate"
    // word, so another caller has to make it for itself.
    if (!m_bTestMode)
        return;
    m_SaveEngine.RequestSave(TestStatePath(), CZelString("Test Mode Save"), AsModule(), this, CTxgBase::GetDominoSet(),
                             1, nullptr);
    m_bAutoSaved = 1;
}

// The result tells whether test mode took the request, not whether a level was loaded: a missing
// state file shows the message and still returns 1. Just the case outside test mode returns 0.
int CTxgMainPlayScreen::LoadTestState()
{
    if (!m_bTestMode)
        return 0;
    const CZelString path = TestStatePath();
    if (!zelDoesFileExist(path.GetString()))
    {
        CTxgBase::ShowMessageBox(CZelString(kNoTestState), TXG_MSGBOX_OK);
        return 1;
    }
    // One more reference for the loader: it hands the kept level back when the state names the
    // same level, and lets it go otherwise; the next activation lets the kept one go.
    if (CTxBasicDominoSet* set = CTxgBase::GetDominoSet())
        set->AddRef();
    CTxgBase::ExitMenuModule();
    RestartFromLoader(path);
    return 1;
}

// Turns one won pass into one count and starts the next pass. The flag is cleared before loading,
// so a second call without a new win does nothing: a count of 3 becomes 4 and stays there until
// m_bPassWon is set again.
void CTxgMainPlayScreen::CheckStressTestPass()
{
    if (!m_bPassWon)
        return;
    m_bPassWon = 0;
    ++m_nPassCount;
    LoadTestState();
}

void CTxgMainPlayScreen::RenderStressTestStatus()
{
    if (!m_bTestMode || m_nTestKind != 1)
        return;
    CZelVContext* context = GetVideoContext();
    CZelGameEngine* engine = CTxgBase::GetGameEngine();
    if (context == nullptr || engine == nullptr)
        return;
    // The current font is shared drawing state, so it is remembered here and set back at the end.
    // The menu font replaces it just when the engine has one.
    CZelVFont* previous = gfxGetFont();
    if (CZelVFont* menuFont = engine->GetDefaultMenuFont())
        gfxSetFont(menuFont);
    context->SetDepthRange(0.15f, 0.2f);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 1.0f, 1.0f, 1.0f, 1.0f);
    gfxEnableLighting(0);
    gfxDepthFunc(EDepthState(3));
    // With identity transforms the print position is taken straight in -1..1 coordinates, which
    // puts 0.76, 0.72 near the top right corner. The later call with 0 closes this bracket.
    gfxAllIdentityTransforms(1);
    CZelString text;
    text.Format("%d pass(es)", m_nPassCount);
    gfxPrint(0.76f, 0.72f, -1.0f, text.GetString(), 4);
    gfxAllIdentityTransforms(0);
    // Flushed while the menu font is still current; the old one is set back afterwards.
    gfxFlush("MainPlay");
    gfxSetFont(previous);
}
