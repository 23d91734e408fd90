// The silent play screen ("SilentPlay"): main play without a game engine, drawing or heads-up
// display, for the editor's in-editor play. The core makes the one instance at TumbleMgr_Init and
// answers it for "SilentPlay" and "MainPlay" while there is no game engine; the editor drives it
// from its play thread under its play lock: Init and Activate when play starts, Action for every
// simulation step, the viewport's mouse calls and OnSize, game command 34 with the object under
// the cursor on every move, Deactivate when play stops. The level is the core's active domino set;
// the editor owns it and begins and ends its simulation. A click on a domino pushes it at once:
// no screen-level Lua hooks, no auto-save, no topple view.
#pragma once

#include "TxgMainPlayScreen.h"

class CTxDominoCommandTarget;

// The game command the editor sends on every mouse move: the object under the cursor (a group
// with its member) and the picked point as vertex 0.
constexpr ZELLONG TXG_CMD_EDITOR_HOVER = 34;

class TX_API CTxgSilentPlay : public CTxgMainPlayScreen
{
public:
    // Named "SilentPlay" with main play's input map installed at once.
    CTxgSilentPlay();
    ~CTxgSilentPlay() override;

    // ---- the editor's stand-ins for the engine's values ----
    int GetRenderWidth() override { return m_nWidth; }
    int GetRenderHeight() override { return m_nHeight; }
    void SetRenderWidth(int width) override { m_nWidth = width; }
    void SetRenderHeight(int height) override { m_nHeight = height; }
    int GetCursorX() override { return m_nCursorX; }
    int GetCursorY() override { return m_nCursorY; }
    CZelMenuModule* GetActiveMenu() override { return nullptr; }
    int IsConsoleVisible() override { return 0; }

    // ---- the game module as the editor drives it ----
    // Keeps the scripting bridge only.
    void Init(CZelGameInitParam* param) override;
    void Destroy() override {}
    // The core's active set becomes the screen's; the dominoes' clicks come here while active.
    void Activate(CZelGameActivateParam* param) override;
    void Deactivate() override;
    // The queued commands, then one step of the active set (frame milliseconds x 0.001).
    void Action(CZelGameFrameParam* frame) override;
    void Render() override {}
    void OnMouseBtnDown(EZelMouseButton button, int x, int y) override;
    void OnMouseBtnUp(EZelMouseButton button, int x, int y) override;
    void OnMouseMove(int x, int y) override;
    void OnSize(int width, int height) override;
    void OnGameCmd(ZELLONG player, ZELLONG cmd, void* data, ZELDWORD size) override;
    // The editor's pointer commands carry the editor's own pick: nothing of the pointer's place is
    // kept for them.
    void PostGameCmd(ZELLONG cmd, const void* data, ZELDWORD size, float value) override
    {
        CTxgBase::PostGameCmd(cmd, data, size, value);
    }

    // ---- the buttons on the hovered object (device coordinates of the stored cursor) ----
    void OnPrimaryBtnDown(CTxWorldObject* object, const VTriple& hit) override;
    void OnPrimaryBtnUp(CTxWorldObject* object, const VTriple& hit) override;
    void OnSecondaryBtnDown(CTxWorldObject* object, const VTriple& hit) override;
    void OnSecondaryBtnUp(CTxWorldObject* object, const VTriple& hit) override;
    void OnMiddleBtnDown(CTxWorldObject*, const VTriple&) override {}
    void OnMiddleBtnUp(CTxWorldObject*, const VTriple&) override {}

private:
    class DominoClicks;

    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nCursorX = 0;
    int m_nCursorY = 0;
    DominoClicks* m_pClicks = nullptr;
    CTxDominoCommandTarget* m_pPreviousTarget = nullptr;
};

// The core's instance (made by TumbleMgr_Init), or null before it.
TX_API CTxgSilentPlay* TxGetSilentPlay();
