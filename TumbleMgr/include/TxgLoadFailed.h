// The load-failure screen ("LoadFailed"): "Load Failed. Reason Given:" over the reason the loader
// passed as its activation text, on the core's background picture, until the player presses a key,
// a special key or a mouse button (while the console is hidden); then back to "MainMenu".
#pragma once

#include "TxgBase.h"

class CZelVMaterial;

class TX_API CTxgLoadFailed : public CTxgBase
{
public:
    CTxgLoadFailed();

    void Init(CZelGameInitParam* param) override { BindVideo(param); }
    void Destroy() override {}
    void Activate(CZelGameActivateParam* param) override;
    void Deactivate() override;
    // Nothing each frame, not even the base's command queue.
    void Action(CZelGameFrameParam* /*frame*/) override {}
    void Render() override;
    void OnMouseBtnDown(EZelMouseButton button, int x, int y) override;
    void OnCharDown(unsigned char c, EZelKeyboardState state) override;
    void OnSpecialKeyDown(ZELLONG key) override;

    const CZelString& GetReason() const { return m_strReason; }
    CZelVMaterial* GetBackground() const { return m_pBackground; }

private:
    void ReturnToMenu();

    CZelString m_strReason;
    CZelVMaterial* m_pBackground = nullptr;
};
