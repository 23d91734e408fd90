// What the core asks of the play screen ("MainPlay", found with FindGameModule): its help
// bubbles, interface animations, camera jumps and the end of the game. The play screen of the
// game derives from this class; in the editor the silent-play screen answers in its place.
// Called on the main thread.
#pragma once

#include "TxTypes.h"
#include "zelGameModule.h"
#include "zelMathTypes.h"

class CTxBasicDominoSet;
class CTxWorldObject;
class CTxWorldObjectGroup;

class TX_API CTxgMainPlay : public CZelGameModule
{
public:
    explicit CTxgMainPlay(const CZelString& name) : CZelGameModule(name) {}

    // Removes and releases every interface animation tied to the object, to a group holding it,
    // or to an empty group.
    virtual void DismissObjectUIAnimations(CTxWorldObject* object) = 0;
    // The heads-up display (the interface's own type).
    virtual void* GetUI() = 0;
    // The toy box and the user-action object handed to level scripts (the interface's own types);
    // none unless the screen has them.
    virtual void* GetToyBox() { return nullptr; }
    virtual void* GetUserAction() { return nullptr; }
    // Hides the heads-up display's tool-tip window (the first domino has fallen).
    virtual void HideToolTip() {}
    // 1 while the test-mode stress test runs, 0 for the manual test.
    virtual int IsStressTest() = 0;
    // result 0 lost, 1 won: retires the screen to "LoseGame" or "WinGame" (in test mode a win is
    // only flagged).
    virtual void OnGameEnded(int result) = 0;
    virtual void PopUpTextBubble(ZELDWORD id, int style, float value, const char* text, const VRectangle& area,
                                 float duration) = 0;
    virtual void DismissVisibleTextBubble() = 0;
    virtual void AddObjectUIAnimation(ZELDWORD id, int type, CTxWorldObject* object, const float matrix[16]) = 0;
    virtual void AddGroupUIAnimation(ZELDWORD id, int type, CTxWorldObjectGroup* group, const float matrix[16]) = 0;
    virtual void DismissUIAnimation(ZELDWORD id) = 0;
    // Queues a script's game command with its payload (the interface's own type); the screen
    // copies what it needs. Nothing on a screen without script commands.
    virtual void PostPayloadGameCmd(long /*command*/, void* /*payload*/) {}
    // Moves the camera to the checkpoint or fly-by point over duration seconds.
    virtual void JumpToCheckpoint(CTxWorldObject* point, float duration) = 0;
    // Drops the zoom steps taken since the last checkpoint jump (the checkpoint manager calls it
    // on every jump of this screen's camera).
    virtual void ResetZoomSteps() {}
    // Drop every interface animation and every queued help bubble (the loader, before it restores
    // a saved game).
    virtual void DismissAllUIAnimations() {}
    virtual void DismissAllTextBubbles() {}
    // The level a restart through the loader keeps until the next activation (the loader hands it
    // back in test mode when the saved state names the same level), or null.
    virtual CTxBasicDominoSet* GetKeptDominoSet() const { return nullptr; }
};

// The running play screen ("MainPlay"), or null.
TX_API CTxgMainPlay* FindMainPlay();
