// The camera every game screen carries: the view the screen draws its level through. The screen
// base embeds one and hands it out with GetCamera. Over the level camera it places the view on
// the checkpoint manager's current checkpoint when the screen activates, pans the view while the
// cursor pushes against a screen edge in full-screen mode, lets the cursor wrap at the screen
// edges while the player drags the view, ignores those drags while a help bubble is shown (except
// in the trainer set), and builds the fixed 45-degree projection the screens pick with.
//
// The links (game engine, screen, checkpoint manager, help-bubble manager) are plain pointers the
// owning screen keeps valid while the camera is bound. Main thread only.
#pragma once

#include "TxCamera.h"
#include "TxTypes.h"

class CTxoCheckpointMgr;
class CTxoHelpBubbleMgr;
class CZelGameActivateParam;
class CZelGameEngine;
class CZelGameFrameParam;
class CZelGameInitParam;
class CZelGameModule;

// How the camera learns whether a help-bubble manager shows a bubble: the bubble code installs
// its answer once; until then (or with null) no manager counts as showing one.
typedef int (*TxoBubbleShownQuery)(CTxoHelpBubbleMgr* manager);
TX_API void TxoSetBubbleShownQuery(TxoBubbleShownQuery query);

class TX_API CTxoCamera : public CTxCamera
{
public:
    // The cursor's distance in pixels from a screen edge at which the view pans.
    static constexpr int kEdgePanMargin = 2;

    CTxoCamera();
    ~CTxoCamera() override;
    CTxoCamera(const CTxoCamera&) = delete;
    CTxoCamera& operator=(const CTxoCamera&) = delete;

    // Stores the screen, the parameter's game engine and the two managers (either may be null). 0.
    int Init(CZelGameInitParam* param, CZelGameModule* screen, CTxoCheckpointMgr* checkpoints,
             CTxoHelpBubbleMgr* bubbles);
    // Unbinds the checkpoint manager. 0.
    int Destroy();
    // Resets, takes the domino set's bounds (or clears them without a set), takes the render size
    // as the window and places the view on the checkpoint manager's current checkpoint at once.
    void Activate(CZelGameActivateParam* param);
    // One frame: the level camera's motion, then edge panning when allowEdgePan is non-zero.
    void Action(CZelGameFrameParam* frame, int allowEdgePan);
    void RenderInterface() { CTxCamera::RenderInterface(); }
    void OnSize(int width, int height);
    // The picking projection: 45 degrees vertically over the screen's render aspect, column-major.
    void GetProjectionMatrix(float out[16]);
    // The direction of the ray through a viewport point (not normalised).
    VTriple GetRayDirection(float x, float y, const float projection[16]);

    // The level camera's reset, then a one-second glide back to the current checkpoint.
    void Reset() override;
    void OnAttitudeBtnDown(int x, int y) override;
    void OnAttitudeBtnUp(int x, int y) override;
    void OnPanBtnDown(int x, int y) override;
    void OnPanBtnUp() override;
    // The level camera's primary press and release; a drag they end stops the cursor wrapping.
    ETxCmdResult OnViewPrimaryBtnDown(int x, int y) override;
    ETxCmdResult OnViewPrimaryBtnUp(int x, int y) override;
    // A double click acts as a primary button press.
    void OnViewDblClick(int x, int y) override;

    // 1 while a bound help-bubble manager shows a bubble outside the trainer set: mouse
    // navigation and edge panning are blocked then.
    int IsBlockedByBubble();

    CZelGameEngine* GetGameEngine() const { return m_pGameEngine; }
    CZelGameModule* GetScreen() const { return m_pScreen; }
    CTxoCheckpointMgr* GetCheckpointMgr() const { return m_pCheckpointMgr; }
    CTxoHelpBubbleMgr* GetHelpBubbleMgr() const { return m_pHelpBubbleMgr; }
    int AreWorldBoundsValid() const { return m_bWorldBoundsValid; }
    void GetWorldBounds(VTriple& minimum, VTriple& maximum) const
    {
        minimum = m_WorldMin;
        maximum = m_WorldMax;
    }

private:
    // Slides the view horizontally while the cursor touches a screen edge.
    void EdgePan(float dt);
    void SetCursorWrap(int wrap);
    void EndCursorWrapIfIdle();

    CZelGameEngine* m_pGameEngine = nullptr;       // not owned
    CZelGameModule* m_pScreen = nullptr;           // not owned
    CTxoCheckpointMgr* m_pCheckpointMgr = nullptr; // not owned
    CTxoHelpBubbleMgr* m_pHelpBubbleMgr = nullptr; // not owned
    int m_bWrapping = 0;                           // this camera turned the engine's cursor wrapping on
};
