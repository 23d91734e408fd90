// The topple-view screen ("ToppleView"): the player watches the pushed domino's chain here when
// the level asks for it. The level's parrot flies to the pushed domino and knocks it over, the
// screen runs the level's simulation every frame (at the player's fall speed once the first
// domino has fallen), steers the main play camera after the falling objects (follow mode) or
// leaves it to the player with main play's controls and heads-up display (manual mode), and
// fades the level geometry that hides the falling objects. It does not decide the end of the
// level: the level reports it to main play, which retires this screen to "WinGame" or
// "LoseGame". Main thread only.
#pragma once

#include <cstdint>

#include "TxgBase.h"
#include "TxgToppleView.h"
#include "zelMap.h"

class CTxDomino;
class CTxgMainPlayScreen;
class CTxoButtonWnd;
class CTxParrot;
class CZelVSubdivisionInfo;

class TX_API CTxgToppleViewScreen : public CTxgBase, public CTxgToppleView
{
public:
    // Camera velocity of the arrow keys, the aim's distance above the target, the double click.
    static constexpr float kCameraVelocity = 1.4f;
    static constexpr float kAimDistance = 48.0f;
    static constexpr std::int64_t kDoubleClickTime = 400;
    // The parrot knocks the domino over from this close.
    static constexpr float kParrotReach = 10.0f;
    // An object's motion time that never runs out.
    static constexpr float kNoTimeLimit = -99999.0f;

    CTxgToppleViewScreen();
    ~CTxgToppleViewScreen() override;

    // The screen as the game engine holds it.
    CZelGameModule* AsModule() { return static_cast<CTxgBase*>(this); }

    // ---- counted and named through the screen base ----
    int AddRef() override { return CTxgBase::AddRef(); }
    int Release() override { return CTxgBase::Release(); }
    int GetRefCount() const override { return CTxgBase::GetRefCount(); }
    using CTxgBase::operator new;
    using CTxgBase::operator delete;

    // ---- what the options pages ask ----
    void SetFallSpeed(float speed) override { m_fFallSpeed = speed; }

    // ---- the game module ----
    void LoadDefaultInputMap() override;
    void Init(CZelGameInitParam* param) override;
    void Destroy() override;
    void Activate(CZelGameActivateParam* param) override;
    void Deactivate() override;
    void Action(CZelGameFrameParam* frame) override;
    void Render() override;
    void OnCharDown(unsigned char c, EZelKeyboardState state) override;
    void OnMouseMove(int x, int y) override;
    void OnMouseWheel(int value, int x, int y) override;
    void OnGameCmd(ZELLONG player, ZELLONG cmd, void* data, ZELDWORD size) override;
    int OnConsoleRecv(CZelEngine* engine, CZelConsole* console, const void* data, EZelConMsgFormat format,
                      EZelConMsgType type, EZelConMsgPriority priority, void* userData) override;

    // ---- the screen's own operations ----
    virtual void StartParrotHandOff(CTxDomino* domino, const VTriple& direction);
    virtual void CheckParrotArrival();
    virtual void ToppleDomino(CTxDomino* domino, const VTriple& direction);
    // The fall speed once the first domino has fallen, else 1.
    virtual float GetTimeScale();
    // Every frame: the fall centre, the follow aim, the camera's step, the audio listener.
    virtual void UpdateFollowCamera(CZelGameFrameParam* frame);
    // The objects still in motion, their average centre and the fading of what hides it over
    // seconds of scaled time.
    virtual void UpdateFallCentre(float seconds);
    // Moves the camera over seconds to look at target from distance above it.
    virtual void AimCamera(const VTriple& target, float distance, float seconds);
    virtual void SetMenuButtonAlpha();
    // "tryagain": the profile's last save when it held a puzzle, else "Restart".
    virtual void TryAgain();
    // "loadstate": main play reloads the saved test state, or the message box says there is none.
    virtual void LoadTestState();

    // ---- state other screens and the tests read ----
    CTxgMainPlayScreen* GetMainPlay() const { return m_pMainPlay; }
    CTxDomino* GetDomino() const { return m_pDomino; }
    float GetFallSpeed() const { return m_fFallSpeed; }
    int IsFollowing() const { return m_bFollow; }
    int GetEndLevelOnLeave() const { return m_bEndLevelOnLeave; }
    int GetMovingCount() const { return m_nMovingCount; }
    const VTriple& GetFallCentre() const { return m_FallCentre; }
    const T_ZELMap<CZelVSubdivisionInfo*, float>& GetFadeMap() const { return m_FadeMap; }
    CTxoButtonWnd* GetMenuButton() const { return m_pMenuButton; }
    const VTriple& GetParrotHome() const { return m_ParrotHome; }
    int IsSecondaryHeld() const { return m_bSecondaryHeld; }
    int IsMiddleHeld() const { return m_bMiddleHeld; }

protected:
    // The engine's total time in milliseconds (0 without an engine); tests step their own.
    virtual std::int64_t TotalTime();
    // The level's first parrot, or null.
    CTxParrot* FindParrot();
    CTxoCamera* Camera() const { return m_pCamera; }
    void OnPrimaryDown();
    void ZoomIn();
    void ZoomOut();
    // Retire with the set detached, so the next screen receives none; the set stays for the end
    // of the level at deactivation.
    void RetireDetached(const char* name);

    CTxgMainPlayScreen* m_pMainPlay = nullptr;
    CTxBasicDominoSet* m_pSavedHudSet = nullptr;
    CTxDomino* m_pDomino = nullptr;
    VTriple m_Direction{0, 0, 0};
    VTriple m_ParrotHome{0, 0, 0};
    VTriple m_ParrotHomeDirection{0, 0, 0};
    CTxoCamera* m_pCamera = nullptr;
    std::int32_t m_eSavedObstruction = 0;
    CTxoButtonWnd* m_pMenuButton = nullptr;
    int m_bEndLevelOnLeave = 0;
    int m_bFollow = 1;
    int m_nMovingCount = 0;
    VTriple m_FallCentre{0, 0, 0};
    T_ZELMap<CZelVSubdivisionInfo*, float> m_FadeMap;
    std::int64_t m_nLastClickTime = 0;
    float m_fFallSpeed = 1.0f;
    int m_bSecondaryHeld = 0;
    int m_bMiddleHeld = 0;
};
