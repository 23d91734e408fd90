// The play screen's operations that the core's levels forward to (help bubbles, interface
// animations, camera jumps). The game's play screen, registered under "MainPlay", implements
// this class beside its screen base; a level finds it with FindGameModule ("MainPlay") and does
// nothing when there is none (in the editor, or before the game runs).
#pragma once

#include <cstdint>

#include "TxTypes.h"

class CTxWorldObject;
class CTxWorldObjectGroup;

// Completed with the in-game interface; the core only passes the values through.
enum EHelpBubbleStyle : int;
enum EUIAnimationType : int;

// A screen rectangle: left, top, right, bottom.
struct TxRect
{
    float left;
    float top;
    float right;
    float bottom;
};

class TX_API CTxgMainPlay
{
public:
    virtual ~CTxgMainPlay() = default;

    virtual void PopUpTextBubble(long id, EHelpBubbleStyle style, int value, const char* text, const TxRect& rect,
                                 unsigned duration) = 0;
    virtual void DismissVisibleTextBubble() = 0;
    // The matrix (16 floats) may be null.
    virtual void AddObjectUIAnimation(long id, EUIAnimationType type, CTxWorldObject* object, const float* matrix) = 0;
    virtual void AddGroupUIAnimation(long id, EUIAnimationType type, CTxWorldObjectGroup* group,
                                     const float* matrix) = 0;
    virtual void DismissUIAnimation(long id) = 0;
    // The camera flies to the checkpoint or fly-by point over the duration (seconds).
    virtual void JumpToCheckpoint(CTxWorldObject* target, float duration) = 0;
};

// The running play screen, or null.
TX_API CTxgMainPlay* FindMainPlay();
