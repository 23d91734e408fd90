// The restart screen ("Restart"): fades the level out over 400 ms, then rolls it back to its state
// before the push and returns to "MainPlay". The lose screen, the topple view and the main play
// menu send the player here. Main thread only.
#pragma once

#include <cstdint>

#include "TxgBase.h"

class CTxgMainPlayScreen;

class TX_API CTxgRestart : public CTxgBase
{
public:
    static constexpr std::int64_t kFadeTime = 400;

    CTxgRestart();

    void Init(CZelGameInitParam* param) override { BindVideo(param); }
    void Destroy() override { CTxgBase::Destroy(); }
    void Activate(CZelGameActivateParam* param) override;
    void Deactivate() override { CTxgBase::Deactivate(); }
    void Action(CZelGameFrameParam* frame) override;
    void Render() override;

    std::int64_t GetCountdown() const { return m_nCountdown; }
    CTxgMainPlayScreen* GetMainPlay() const { return m_pMainPlay; }

private:
    CTxgMainPlayScreen* m_pMainPlay = nullptr;
    std::int64_t m_nCountdown = kFadeTime;
};
