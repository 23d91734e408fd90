// The demo ending ("DemoEnding"): the loader hands the demo-end cut-scene level to it instead of
// main play. It shows the level through the main play screen, which it drives itself, until the
// level's script sends the command word "rollpreview"; then the picture fades to black and two
// stills follow, each faded in, held for 10 s (or until the player does something) and faded out;
// then the main menu (in test mode the game ends). Main thread only.
#pragma once

#include <cstdint>

#include "TxgBase.h"

class CTxgMainPlayScreen;
class CZelVMaterial;

// The steps of the ending's script.
enum EScriptAction : std::int32_t
{
    TXG_DEMO_SHOW_LEVEL = 0, // the level through main play, left only by "rollpreview"
    TXG_DEMO_FADE_LEVEL = 1, // main play's own fade to black, 1 s
    TXG_DEMO_FADE_OUT = 2,   // the still fades to black, 1 s
    TXG_DEMO_FADE_IN = 3,    // the still fades in, 1 s
    TXG_DEMO_STILL_1 = 4,    // "demostill1" becomes the still; on at once
    TXG_DEMO_STILL_2 = 5,    // "demostill2" becomes the still; on at once
    TXG_DEMO_HOLD = 6,       // 10 s, or until any game command
    TXG_DEMO_END = 7,        // the main menu (test mode: the game ends)
};

class TX_API CTxgDemoEnding : public CTxgBase
{
public:
    static constexpr int kStepCount = 11;
    static constexpr std::int64_t kFadeTime = 1000;
    static constexpr float kHoldTime = 10.0f;

    CTxgDemoEnding();

    void LoadDefaultInputMap() override;
    void Init(CZelGameInitParam* param) override { BindVideo(param); }
    void Activate(CZelGameActivateParam* param) override;
    void Deactivate() override;
    void Action(CZelGameFrameParam* frame) override;
    void Render() override;
    void OnGameCmd(ZELLONG player, ZELLONG cmd, void* data, ZELDWORD size) override;
    int OnConsoleRecv(CZelEngine* engine, CZelConsole* console, const void* data, EZelConMsgFormat format,
                      EZelConMsgType type, EZelConMsgPriority priority, void* userData) override;

    // The next step of the script and its action; nothing past the end.
    virtual void NextStep();

    // The brightness of the still for the current fade (1 without a fade); a finished fade stops.
    float UpdateStillBrightness();

    int GetStep() const { return m_nStep; }
    EScriptAction GetStepAction() const;
    float GetStepTimer() const { return m_fStepTimer; }
    CZelVMaterial* GetStillImage() const { return m_pStillImage; }
    int IsFading() const { return m_bFading; }
    std::int64_t GetFadeRemaining() const { return m_nFadeRemaining; }
    int GetFadeDirection() const { return m_nFadeDirection; }
    CTxgMainPlayScreen* GetPlayScreen() const { return m_pPlay; }

private:
    void StartStillFade(int direction);
    void SetStill(const char* name);

    CTxgMainPlayScreen* m_pPlay = nullptr;
    int m_nStep = 0;
    float m_fStepTimer = 0.0f;
    CZelVMaterial* m_pStillImage = nullptr; // the template set's; not referenced
    std::int64_t m_nFadeRemaining = 0;
    int m_bFading = 0;
    int m_nFadeDirection = 1;
};
