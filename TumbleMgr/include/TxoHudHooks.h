// What the heads-up display asks of the play screen that owns it: the screen's tool-tip window,
// its checkpoint manager, whether it offers a journal, and the toy box's pane. The play screen
// implements ITxoHudScreen; the heads-up display finds it on the screen it is given at Init and
// does without what is missing (no tool tips, no checkpoint keys, no toy box). Main thread only.
#pragma once

#include "TxTypes.h"
#include "zelString.h"

class CTxCheckpoint;
class ITxoToolTipToy;
class CTxWorldObject;
class CTxWorldObjectGroup;

// The play screen's tool-tip window: its rectangle (viewport coordinates x1, y1, x2, y2), one
// subject at a time, a text, and the fade advanced once a frame.
class TX_API ITxoHudToolTip
{
public:
    virtual ~ITxoHudToolTip() = default;
    virtual void SetRect(float x1, float y1, float x2, float y2) = 0;
    virtual void SetWorldObject(CTxWorldObject* object) = 0;
    virtual void SetGroup(CTxWorldObjectGroup* group) = 0;
    virtual void SetToyBoxNode(ITxoToolTipToy* node) = 0;
    virtual void SetCheckpoint(CTxCheckpoint* checkpoint) = 0;
    virtual void SetText(const CZelString& text) = 0;
    virtual void SetVisible(int visible) = 0;
    virtual int GetVisible() const = 0;
    virtual void Update(float seconds) = 0;
};

// The play screen's checkpoint manager: the first checkpoint of a key (case ignored), the key
// button under the cursor as of the last drawing, and the drawing of the key buttons.
class TX_API ITxoHudCheckpoints
{
public:
    virtual ~ITxoHudCheckpoints() = default;
    virtual CTxCheckpoint* FindCheckpoint(int key) = 0;
    virtual CTxCheckpoint* GetHoveredCheckpoint() const = 0;
    virtual void RenderKeyButtons(float alpha) = 0;
};

class TX_API ITxoHudScreen
{
public:
    virtual ~ITxoHudScreen() = default;
    // Null when the screen has none.
    virtual ITxoHudToolTip* GetHudToolTip() = 0;
    virtual ITxoHudCheckpoints* GetHudCheckpoints() = 0;
    // 1 when the screen offers a journal (the main-play screen never does).
    virtual int HasJournal() { return 0; }
    // Draws the toy box's pane (only while the toy box is enabled).
    virtual void RenderToyBoxPane() {}
};
