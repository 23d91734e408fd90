// The screens of the game by registered name.
#include "TxStartupScreens.h"

#include "TxgAchievements.h"
#include "TxgBase.h"
#include "TxgBugReport.h"
#include "TxgClueView.h"
#include "TxgCredits.h"
#include "TxgDemoEnding.h"
#include "TxgLevelIntro.h"
#include "TxgLevelSelect.h"
#include "TxgLoadFailed.h"
#include "TxgLoadGame.h"
#include "TxgLoader.h"
#include "TxgLose.h"
#include "TxgMainMenu.h"
#include "TxgMainPlayScreen.h"
#include "TxgNavHelp.h"
#include "TxgOptions.h"
#include "TxgRestart.h"
#include "TxgSaveGame.h"
#include "TxgToppleViewScreen.h"
#include "TxgWin.h"

#include <cstring>

namespace
{

// A screen whose own class the core does not carry: the screen base alone under the registered
// name, bound to the engine's video and audio engines like every screen.
class CTxgStandInScreen final : public CTxgBase
{
public:
    // The name goes to the base unchanged, so the module carries the name that was asked for even
    // though no class exists for it.
    explicit CTxgStandInScreen(const char* name) : CTxgBase(CZelString(name)) {}
    // BindVideo runs the engine module's own Init first, so nothing is skipped here; this screen
    // just adds no windows.
    void Init(CZelGameInitParam* param) override { BindVideo(param); }
};

// Each screen with its own class, by the name it registers under.
struct TxScreenFactory
{
    // Compared with strcmp, so case counts.
    const char* name;
    CZelGameModule* (*make)();
};

// The lambdas capture nothing, which is what lets them convert to the plain function pointer in
// make. The two entries that call AsModule() ask the object for its module pointer, while the
// others cast the new object directly.
const TxScreenFactory kScreens[] = {
    {"Options", [] { return static_cast<CZelGameModule*>(new CTxgOptions()); }},
    {"Loader", [] { return static_cast<CZelGameModule*>(new CTxgLoader()); }},
    {"LoadFailed", [] { return static_cast<CZelGameModule*>(new CTxgLoadFailed()); }},
    {"LevelIntro", [] { return static_cast<CZelGameModule*>(new CTxgLevelIntro()); }},
    {"MainPlay", [] { return static_cast<CZelGameModule*>((new CTxgMainPlayScreen())->AsModule()); }},
    {"WinGame", [] { return static_cast<CZelGameModule*>(new CTxgWin()); }},
    {"LoseGame", [] { return static_cast<CZelGameModule*>(new CTxgLose()); }},
    {"Restart", [] { return static_cast<CZelGameModule*>(new CTxgRestart()); }},
    {"SaveGame", [] { return static_cast<CZelGameModule*>(new CTxgSaveGame()); }},
    {"BugReport", [] { return static_cast<CZelGameModule*>(new CTxgBugReport()); }},
    {"BugReportSend", [] { return static_cast<CZelGameModule*>(new CTxgBugReportSend()); }},
    {"ClueView", [] { return static_cast<CZelGameModule*>(new CTxgClueView()); }},
    {"DemoEnding", [] { return static_cast<CZelGameModule*>(new CTxgDemoEnding()); }},
    {"NavHelp", [] { return static_cast<CZelGameModule*>(new CTxgNavHelp()); }},
    {"MainMenu", [] { return static_cast<CZelGameModule*>(new CTxgMainMenu()); }},
    {"Achievements", [] { return static_cast<CZelGameModule*>(new CTxgAchievements()); }},
    {"Credits", [] { return static_cast<CZelGameModule*>(new CTxgCredits()); }},
    {"LevelSelect", [] { return static_cast<CZelGameModule*>(new CTxgLevelSelect()); }},
    {"LoadGame", [] { return static_cast<CZelGameModule*>(new CTxgLoadGame()); }},
    {"LoadCustomPuzzle", [] { return static_cast<CZelGameModule*>(new CTxgLoadCustomPuzzle()); }},
    {"ToppleView", [] { return static_cast<CZelGameModule*>((new CTxgToppleViewScreen())->AsModule()); }},
};

} // namespace

CZelGameModule* TxCreateStartupScreen(const char* name)
{
    for (const TxScreenFactory& screen : kScreens)
        if (std::strcmp(name, screen.name) == 0)
            return screen.make();
    // An unlisted name is no error: it still gives a module, so the caller needs no null check for
    // that case.
    return new CTxgStandInScreen(name);
}

CZelVariant TxMakeHandOverVariant(const CZelString& levelPath)
{
    CZelVariant out;
    // Both sets are null, so a screen activated with this record has its own two set pointers
    // cleared. The path travels behind the record with its terminator: "ab" adds three bytes.
    CTxgBase::BuildHandOver(nullptr, nullptr, CZelVariant(levelPath.GetString()), out);
    return out;
}
