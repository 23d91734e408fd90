// The clue view ("ClueView"): a clue the player bought. Main play parks itself with a clue record
// (Retire "ClueView", mode 1); the parrot flies to the hint's point (or talks at once when it is
// already within 40 units of it) and, once it talks, the hint's text is shown in a speech box at
// the top of the screen. The parked main play keeps running and drawing underneath and takes
// every mouse event but the left click that closes the clue; any key closes it too. Closing puts
// main play's camera back exactly as it was and sends the parrot home. Main thread only.
#pragma once

#include <cstdint>

#include "TxgBase.h"

class CTxHint;
class CTxParrot;
class CTxgMainPlay;
class CTxgMainPlayScreen; // its header holds the clue record, TXGCLUERECORD

// Where and how large the speech box's text is drawn at the engine's time t (milliseconds): the
// origin wobbles by at most 0.003 around the box's lower left corner, the font scales by at most
// half a percent around 0.7 of the saved scales.
struct TXGCLUETEXTLAYOUT
{
    float x, y;
    float xScale, yScale;
};

class TX_API CTxgClueView : public CTxgBase
{
public:
    // The speech box: left, bottom, right, top.
    static constexpr float kBoxLeft = -0.82f;
    static constexpr float kBoxBottom = 0.65f;
    static constexpr float kBoxRight = 1.0f;
    static constexpr float kBoxTop = 0.85f;
    // A parrot farther than this from the hint's point flies there first.
    static constexpr float kTalkDistance = 40.0f;

    CTxgClueView();

    void Init(CZelGameInitParam* param) override;
    void Destroy() override {}
    void Activate(CZelGameActivateParam* param) override;
    void Deactivate() override;
    void Action(CZelGameFrameParam* frame) override;
    void Render() override;
    void OnCharDown(unsigned char c, EZelKeyboardState state) override;
    void OnSpecialKeyDown(ZELLONG key) override;
    void OnMouseBtnDown(EZelMouseButton button, int x, int y) override;
    void OnMouseBtnUp(EZelMouseButton button, int x, int y) override;
    void OnMouseMove(int x, int y) override;
    void OnMouseWheel(int value, int x, int y) override;

    static TXGCLUETEXTLAYOUT GetTextLayout(std::int64_t totalTime, float xScale, float yScale);

    CTxgMainPlayScreen* GetMainPlay() const { return m_pMainPlay; }
    CTxParrot* GetParrot() const { return m_pParrot; }
    CTxHint* GetHint() const { return m_pHint; }
    int HasFlown() const { return m_bFlew; }
    int HasTalked() const { return m_bTalked; }
    const CZelString& GetClueText() const { return m_strClue; }

private:
    // Closes the clue toward the named screen (empty: the parked one).
    void Close(const char* next);
    void RenderSpeechBox();

    CTxgMainPlayScreen* m_pMainPlay = nullptr;
    CTxParrot* m_pParrot = nullptr;
    CTxHint* m_pHint = nullptr;
    // Main play's camera as the clue found it.
    VTriple m_SavedUp{0, 1, 0};
    VTriple m_SavedDirection{0, 0, 1};
    VTriple m_SavedAttitude{0, 0, 0};
    VTriple m_SavedCenter{0, 0, 0};
    float m_SavedZoom[16] = {};
    VTriple m_StartPosition{0, 0, 0};
    VTriple m_StartDirection{0, 0, 1};
    int m_bFlew = 0;
    int m_bTalked = 0;
    CZelString m_strClue;
};
