// The win screen ("WinGame"): follows a solved puzzle. It writes the result into the player's
// profile (dominoes fallen, completion, best time, hint tokens for beaten target times, the rescued
// parrot), lets the level run on for two more seconds, then shows up to three captions, each
// advanced by a click or a key (the results board, the hint tokens earned, the parrot rescued with
// a camera move), auto-saves the profile as "Puzzle Select" and goes on to the level select, or
// to the closing level when the game has just been completed. Main thread only.
#pragma once

#include <cstdint>

#include "TxSaveEngine.h"
#include "TxgBase.h"

class CTxParrot;
class CTxgMainPlayScreen;
class CTxoPlayerProfile;
class CZelASource;
class CZelVLight;
class CZelVMaterial;
class CZelVModel;

// The game command of the win screen's auto-save result.
constexpr ZELLONG TXG_CMD_SAVE_RESULT = TX_GAMECMD_SAVE_FINISHED;

// What a win wrote into the profile.
struct TxWinResult
{
    int changed = 0;       // the level's record improved (fallen count, completion or best time)
    ZELDWORD tokens = 0;   // hint tokens awarded by this win
    int playTheEnding = 0; // the game has just been completed: the closing level follows
};

class TX_API CTxgWin : public CTxgBase
{
public:
    // The stages: the level running on, the results board, the hint tokens, the rescue, the save.
    enum EStage : int
    {
        kRunOn = 0,
        kBoard = 1,
        kTokens = 2,
        kRescue = 3,
        kSaving = 4,
    };
    // Seconds of simulation (speed-corrected) before the board comes up by itself.
    static constexpr float kRunOnSeconds = 2.0f;
    // The title of the win's auto-save; a newest save of this title is the one overwritten.
    static constexpr const char* kAutoSaveTitle = "Puzzle Select";

    CTxgWin();

    void Init(CZelGameInitParam* param) override;
    void Destroy() override;
    void Activate(CZelGameActivateParam* param) override;
    void Deactivate() override;
    void Action(CZelGameFrameParam* frame) override;
    void Render() override;
    void Retire(const CZelString& name, const CZelVariant& data, ERetireMode mode) override;
    void OnMouseBtnDown(EZelMouseButton button, int x, int y) override;
    void OnCharDown(unsigned char c, EZelKeyboardState state) override;
    void OnSpecialKeyDown(ZELLONG key) override;
    void OnGameCmd(ZELLONG player, ZELLONG cmd, void* data, ZELDWORD size) override;
    int OnConsoleRecv(CZelEngine* engine, CZelConsole* console, const void* data, EZelConMsgFormat format,
                      EZelConMsgType type, EZelConMsgPriority priority, void* userData) override;

    // One step through the captions (a click, a key, or the end of the run-on).
    void AdvanceStage();

    // Writes the win into the profile: the level's record (visible and unlock item counts, the
    // most fallen, completion, the best time of playTime milliseconds, the target times beaten),
    // the token balance, the rescued parrot; and whether the closing level is due (an improved
    // record, every level complete, the ending not yet shown: then marked shown).
    static TxWinResult RecordResults(CTxoPlayerProfile* profile, CTxBasicDominoSet* set, std::uint32_t playTime,
                                     CTxParrot* rescued);
    // "Total Time: MM:SS.hh", or "Total Time: H:MM:SS.hh" from an hour on.
    static CZelString FormatTotalTime(float seconds);
    // "You earned a hint token!" or "You've earned N hint tokens!".
    static CZelString FormatTokens(ZELDWORD tokens);
    // The closing level's file in the installation's data folder.
    static CZelString GetEndCutPath();
    // The file the auto-save overwrites: the newest saved game when it is a "Puzzle Select" save
    // this profile wrote itself (its last save), else empty (a new file).
    static CZelString ChooseAutoSaveTarget(CTxoPlayerProfile* profile, const CZelString& newestSave);

    // State the tests read.
    int GetStage() const { return m_nStage; }
    int IsAutoSaving() const { return m_bAutoSaving; }
    int HasSaveFailed() const { return m_bSaveFailed; }
    int GetPlayTheEnding() const { return m_bPlayTheEnding; }
    ZELDWORD GetTokensEarned() const { return m_nTokensEarned; }
    float GetWinTime() const { return m_fWinTime; }
    CTxParrot* GetRescuedParrot() const { return m_pRescued; }
    CTxoWnd* GetSavingWnd() const { return m_pSavingWnd; }
    CTxoSaveEngine* GetSaveEngine() { return &m_SaveEngine; }
    CTxgMainPlayScreen* GetMainPlay() const { return m_pMainPlay; }

protected:
    // The newest saved game of the player (the startup profile's file); tests name their own.
    virtual CZelString FindNewestSave();
    void BeginAutoSave();
    void Leave();
    void StopCheer();
    void RenderBoard();
    void RenderTokens();
    void RenderRescue();

private:
    int m_nStage = kRunOn;
    int m_bAutoSaving = 0;
    int m_bSaveFailed = 0;
    CTxoSaveEngine m_SaveEngine;
    CTxoWnd* m_pSavingWnd = nullptr;
    CTxgMainPlayScreen* m_pMainPlay = nullptr;
    CTxoCamera* m_pCamera = nullptr;
    CZelVMaterial* m_pBoard = nullptr;
    CZelVModel* m_pBarModel = nullptr;
    CZelVMaterial* m_pTimeIcon = nullptr;
    CZelVMaterial* m_pDominoIcon = nullptr;
    CZelVMaterial* m_pMaterial205 = nullptr;
    CZelVLight* m_pLight = nullptr;
    float m_fWinTime = 0.0f;
    CTxParrot* m_pRescued = nullptr;
    ZELDWORD m_nTokensEarned = 0;
    int m_bPlayTheEnding = 0;
    CZelASource* m_pCheer = nullptr;
};
