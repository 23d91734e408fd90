// Moves a screen's camera between the level's checkpoints: picks the start checkpoint when the
// screen activates (the overhead camera, else 'A', else the first), glides the camera to a
// checkpoint over a time, answers letter keys and clicks on the key buttons, keeps the checkpoint
// the camera rests at (current) and the one it travels to (target), and draws the row of key
// buttons at the bottom of the play screen. Links are plain pointers the owning screen keeps
// valid. Main thread only.
#pragma once

#include "TxTypes.h"
#include "TxoHudHooks.h"
#include "zelGameInput.h"
#include "zelMathTypes.h"
#include "zelVideoInterface.h"

class CTxBasicDominoSet;
class CTxCheckpoint;
class CTxgBase;
class CTxoCamera;
class CTxoUI;
class CZelGameActivateParam;
class CZelGameEngine;
class CZelGameFrameParam;
class CZelGameInitParam;
class CZelVMaterial;

// The difference of two 2D points, and the length of a 2D vector (0 below a squared length of
// 0.00001).
TX_API VDouble Vec2Subtract(const VDouble& a, const VDouble& b);
TX_API float Vec2Magnitude(const VDouble& v);

// How the key buttons find the heads-up display's button material: the display installs its
// answer once; until then (or with null) the buttons draw without a material.
typedef CZelVMaterial* (*TxoButtonMaterialQuery)(CTxoUI* hud);
TX_API void TxoSetButtonMaterialQuery(TxoButtonMaterialQuery query);

// The play screen hands it to the heads-up display as the display's checkpoints (ITxoHudCheckpoints).
class TX_API CTxoCheckpointMgr : public CZelVideoInterface, public ITxoHudCheckpoints
{
public:
    // Key-button geometry in device units.
    static constexpr float kButtonSize = 0.063f;
    static constexpr float kCurrentButtonSize = 0.08f;
    static constexpr float kFirstButtonX = -0.3f;
    static constexpr float kButtonY = -0.94f;
    static constexpr float kButtonSpacing = 0.09f;

    CTxoCheckpointMgr();
    ~CTxoCheckpointMgr() override = default;
    CTxoCheckpointMgr(const CTxoCheckpointMgr&) = delete;
    CTxoCheckpointMgr& operator=(const CTxoCheckpointMgr&) = delete;

    // Stores the screen, its game engine, the camera and the heads-up display (null outside main
    // play) and binds the drawing to the engine's video engine. 0.
    int Init(CZelGameInitParam* param, CTxgBase* screen, CTxoCamera* camera, CTxoUI* hud);
    // Unbinds the camera. 0.
    int Destroy();
    // Stores the set and picks the start checkpoint; the target is left as it was.
    void Activate(CZelGameActivateParam* param, CTxBasicDominoSet* set);
    // No current and no target checkpoint.
    void Reset();
    // Counts a running jump down by the frame's time; at its end the target becomes current.
    void Action(CZelGameFrameParam* frame);

    // The first checkpoint of the set whose key matches, without regard to case; null when none.
    CTxCheckpoint* FindCheckpoint(int key) override;
    CTxCheckpoint* GetCurrentCheckpoint() const { return m_pCurrent; }
    void SetCurrentCheckpoint(CTxCheckpoint* checkpoint) { m_pCurrent = checkpoint; }
    CTxCheckpoint* GetTargetCheckpoint() const { return m_pTarget; }
    void SetTargetCheckpoint(CTxCheckpoint* checkpoint) { m_pTarget = checkpoint; }
    // The key button under the cursor when the row was last drawn or pressed.
    CTxCheckpoint* GetHoveredCheckpoint() const override { return m_pHovered; }

    // Starts a glide to the checkpoint over seconds (0: there at once). 0 when the glide already
    // runs, or when the camera already is exactly there (the checkpoint then becomes current);
    // 1 otherwise. A null checkpoint, or no camera, clears current and target and answers 1.
    int JumpToCheckpoint(CTxCheckpoint* checkpoint, float seconds);
    // Jumps with "SLIDE" to the checkpoint whose button is under the cursor now (found again, not
    // taken from the last drawing); 1 when it did.
    int OnMouseBtnDown();
    // A letter jumps to its checkpoint ('o' to the overhead camera) with "SLIDE".
    void OnCharDown(unsigned char c, EZelKeyboardState state);
    // Draws the key-button row at the given opacity and finds the hovered button.
    void RenderKeyButtons(float alpha) override;

    CTxBasicDominoSet* GetDominoSet() const { return m_pDominoSet; }
    CTxoCamera* GetCamera() const { return m_pCamera; }
    float GetJumpDistance() const { return m_fJumpDistance; }
    float GetTimeLeft() const { return m_fTimeLeft; }

private:
    void JumpWithSound(CTxCheckpoint* checkpoint);
    // The level has checkpoints, so the row of key buttons shows.
    int HasKeyButtons();
    // The half height of the checkpoint's button: the current one's larger, and while a jump runs
    // the target's growing as the camera closes in and the current's shrinking.
    float KeyButtonSize(CTxCheckpoint* checkpoint);
    // Finds the button under the cursor by the row's measures (nothing drawn).
    void UpdateHoveredButton();

    CZelGameEngine* m_pGameEngine = nullptr;   // not owned
    CTxgBase* m_pScreen = nullptr;             // not owned
    CTxoCamera* m_pCamera = nullptr;           // not owned
    CTxoUI* m_pHud = nullptr;                  // not owned
    CTxBasicDominoSet* m_pDominoSet = nullptr; // not owned
    CTxCheckpoint* m_pHovered = nullptr;
    CTxCheckpoint* m_pCurrent = nullptr;
    CTxCheckpoint* m_pTarget = nullptr;
    float m_fJumpDistance = 0.0f;
    float m_fTimeLeft = 0.0f;
};
