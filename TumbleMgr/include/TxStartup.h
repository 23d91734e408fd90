// The game's hand-over to the core: the two exports the game engine looks up in tumblemgr.so, and
// the process-wide state they establish for the screens.
//
// ZelGameStartup (once, on the engine thread, after the first rendered frame) wraps the consoles
// named "Tumblix", installs the four bridges, names the menu sounds, starts the registry, loads the
// stock materials, the menu logo and font, the sound clip manager and the standard machine-template
// set, reads the start-up properties, registers the 21 screens and the Lua menus, attaches the
// start-up player profile and names the first screen. ZelGameShutdown undoes it in a fixed order;
// afterwards every reference below is null again. The editor calls neither: it installs its own
// bridges and calls TumbleMgr_Init and TumbleMgr_Destroy itself.
#pragma once

#include "TxTypes.h"
#include "zelString.h"

class CTxObject;
class CZelGameEngine;
class CZelGameInitParam;

// A null parameter does nothing.
TX_EXPORT_C void ZelGameStartup(CZelGameInitParam* param);
// Nothing when start-up never ran (no game engine recorded).
TX_EXPORT_C void ZelGameShutdown();

// The standard machine-template set loaded at start-up from "std.ats" or "stddemo.ats" in the
// data folder (a CTxMachineTemplateSet), or null. Not referenced for the caller.
TX_API CTxObject* TxGetStandardTemplateSet();
// Whether the camera may animate after the dominoes have fallen (the property
// "allowposttopplecamanimation"; on by default).
TX_API int TxAllowPostToppleCamAnimation();

// The properties start-up reads: test mode ("startupmode" is "test" in any case) and whether it
// stays on once the first screen is chosen, the post-topple camera flag, and the first screen.
struct TxStartupChoice
{
    int testMode = 0;
    int testModeStays = 1;
    int allowPostToppleCamAnimation = 1;
    int namesFirstScreen = 0;
    CZelString firstScreen;
    // The level path handed to the loader in a hand-over record; empty for the plain variant 0.
    CZelString loaderPath;
};
TX_API TxStartupChoice TxReadStartupProperties(CZelGameEngine* engine);

// The screens start-up registers, in their order, and the menus (name and TEXT resource) for test
// mode or normal play; the confirmation menu is last in both.
constexpr int TX_STARTUP_SCREEN_COUNT = 21;
TX_API const char* TxGetStartupScreenName(int index);
struct TxStartupMenu
{
    const char* name;
    unsigned textId;
};
// The number of menus; out (when given) receives the rows.
TX_API int TxGetStartupMenus(int testMode, const TxStartupMenu** out);
