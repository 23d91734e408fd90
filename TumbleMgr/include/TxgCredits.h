// The credits ("Credits"): a camera tour of the main menu's room, where the credits stand at the
// checkpoints 'D' to 'I'. Each stop shows for 8 s unless a click or key moves on; the stop after
// 'I', or Escape, returns to the parked main menu.
#pragma once

#include "TxgBase.h"

class CTxgMainMenu;

class TX_API CTxgCredits : public CTxgBase
{
public:
    static constexpr std::int64_t kStopMs = 8000;
    static constexpr float kFlightSeconds = 1.5f;

    CTxgCredits();

    void Activate(CZelGameActivateParam* param) override;
    void Deactivate() override;
    void Action(CZelGameFrameParam* frame) override;
    void Render() override;
    void OnCharDown(unsigned char c, EZelKeyboardState state) override;
    void OnSpecialKeyDown(ZELLONG key) override;
    void OnMouseBtnDown(EZelMouseButton button, int x, int y) override;

    // After 'I': back to the main menu, 0. Otherwise the next stop, the camera flies there over
    // the seconds, the next step is due 8 s from now, 1.
    int NextStop(float seconds);
    int GetCurrentStop() const { return m_nCurrentStop; }
    std::int64_t GetNextStepTime() const { return m_nNextStepTime; }

private:
    std::int64_t TotalTime() const;

    CTxgMainMenu* m_pMainMenu = nullptr;
    std::int64_t m_nNextStepTime = 0;
    int m_nCurrentStop = 0;
};
