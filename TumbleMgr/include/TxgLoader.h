// The loader screen ("Loader"): the one door through which a puzzle reaches play.
//
// Every screen that starts a puzzle retires to "Loader" with one text: the path of a level file or
// of a saved game. The loader reads the file on the core's worker thread (TumbleMgr_Load, flag
// 0x4) behind a backdrop level, a "Loading" caption and a progress bar; checks the result; restores
// a saved game's state; and hands the level to "LevelIntro" (a new puzzle), "MainPlay" (a saved
// game) or "DemoEnding" (the demo-end cut-scene level). A failure retires to "LoadFailed" with its
// reason.
//
// Threads: progress and result records arrive on the worker thread (OnConsoleRecv). Progress is
// kept under the load lock, from which Render takes its copy; the result travels to the main thread as game
// command 54 and everything that touches the level (the checks, the hand-over, destroying a
// refused level) runs there. Deactivate cancels a running load and waits until its worker has
// ended (no time-out), then releases the streams and destroys a loaded level nobody took.
#pragma once

#include <mutex>

#include "TxgBase.h"

class CDominoSet;
class CTxFileStream;
class CTxMachineTemplate;
class CTxObject;
class CTxStream;
class CTxoPlayerProfile;

// The game command that carries a loaded level to the main thread (one pointer field).
constexpr ZELLONG TXG_CMD_LOADER_HAND_OVER = 54;

// The failure texts of the load-failure screen.
extern TX_API const char* const kTxLoadFailedCorrupt;        // unreadable or not a level
extern TX_API const char* const kTxLoadFailedNoCameras;      // no checkpoint
extern TX_API const char* const kTxLoadFailedNoDominoes;     // no domino
extern TX_API const char* const kTxLoadFailedNoLongerExists; // a saved game's level is gone
// The message box of a saved game whose level has changed since it was saved.
extern TX_API const char* const kTxLoaderPuzzleChanged;

// The level file a saved game's stored path names: relative paths under the installation folder
// (backslashes read as separators, ".." allowed while it stays inside), absolute paths only under
// the user's folder (custom puzzles). Empty for anything else, which the loader refuses.
TX_API CZelString TxResolveSavedLevelPath(const CZelString& stored, const CZelString& installFolder,
                                          const CZelString& userFolder);
// The path a loaded level is known by in the game: the file name less the installation prefix
// (exact, case-sensitive), with backslashes as separators ("Data\l1d.set").
TX_API CZelString TxLoadedPathInGame(const CZelString& fileName, const CZelString& installFolder);
// Whether the loader reads the file as a saved game: its first record is a saved game, or the
// player's profile followed by one.
TX_API bool TxIsSavedGameFile(const CZelString& fileName);

class TX_API CTxgLoader : public CTxgBase
{
public:
    CTxgLoader();
    ~CTxgLoader() override;

    void Init(CZelGameInitParam* param) override;
    void Destroy() override;
    void Activate(CZelGameActivateParam* param) override;
    void Deactivate() override;
    void Action(CZelGameFrameParam* frame) override;
    void Render() override;
    void RenderCursor() override;
    int OnConsoleRecv(CZelEngine* engine, CZelConsole* console, const void* data, EZelConMsgFormat format,
                      EZelConMsgType type, EZelConMsgPriority priority, void* userData) override;
    void OnGameCmd(ZELLONG player, ZELLONG cmd, void* data, ZELDWORD size) override;
    void OnSize(int width, int height) override;

    // Loads "loader.set" of the data folder once, synchronously; it never becomes the active level.
    void LoadBackdropSet();
    // The saved game in the load stream: its level's path and checksum, then the level already in
    // hand or a fresh load.
    void OpenSavedGame(CTxoPlayerProfile* profile);
    // Starts the worker on the load stream with the game's template set.
    void StartBackgroundLoad();
    // Main thread: the loaded level's checks, then the saved game's restore and the switch.
    void HandOver(CTxBasicDominoSet* set);

    // What the tests read.
    float GetProgress();
    int GetRedrawFrames();
    int IsMessageShown() const { return m_bMessageShown; }
    CTxObject* GetBackdropSet() const { return m_pBackdropSet; }
    const float* GetBackdropView() const { return m_BackdropView; }
    CTxStream* GetSavedGameStream() const { return m_pSavedGameStream; }
    CTxFileStream* GetLoadStream() const { return m_pLoadStream; }
    // The caption for the engine's total time in milliseconds: "Loading" and 0 to 3 dots.
    static const char* CaptionForTime(std::int64_t totalMs);

protected:
    // The restore readers, each over the children of its record up to end.
    void RestoreObjectReplay(CTxBasicDominoSet* set, CTxStream* stream, ZELDWORD end);
    void RestoreToyBoxPlacement(CTxBasicDominoSet* set, CTxStream* stream, ZELDWORD end);
    int AddSavedMachine(CTxBasicDominoSet* set, float startTime, int returned, const zelGUID& guid,
                        const float matrix[16], CTxMachineTemplate* machineTemplate);
    void RestoreRemovedObject(CTxBasicDominoSet* set, CTxStream* stream, ZELDWORD end);
    void RestoreGroupReplay(CTxBasicDominoSet* set, CTxStream* stream, ZELDWORD end);

private:
    // Clears the screen's level and retires to "LoadFailed" with the reason.
    void Fail(const char* reason);
    // The saved game's chunks applied to the level (main thread).
    void RestoreSavedGame(CTxBasicDominoSet* set);
    // The switch after a hand-over: "DemoEnding" for the demo-end level, else the given screen.
    void RetireWithSet(CTxBasicDominoSet* set, const char* next);
    void ReleaseStreams();
    void RenderProgress(float progress);

    std::mutex m_LoadLock; // progress, redraw count and the pending result against the worker
    CTxFileStream* m_pLoadStream = nullptr;
    CTxStream* m_pSavedGameStream = nullptr;
    CZelString m_strLoadingFileName;
    CTxObject* m_pBackdropSet = nullptr;
    CTxBasicDominoSet* m_pCarriedSet = nullptr;
    float m_fProgress = 0.0f;
    int m_nRedrawFrames = 2;
    int m_bMessageShown = 0;
    float m_BackdropView[16];
    // A level the worker delivered that no hand-over has taken yet (destroyed at deactivation).
    CTxBasicDominoSet* m_pPendingSet = nullptr;
    int m_bLoading = 0;       // 1 between starting a background load and its result record
    int m_bResultPending = 0; // 1 while the result's command 54 waits to be handled
};
