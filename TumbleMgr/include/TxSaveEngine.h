// Saved games: "save%04d.txs" files in the save-game folder holding the player profile and, when
// a level was open, what it takes to resume it, with a small picture for the saved-game picker.
//
// CTxoSaveEngine writes one without stopping the game. A screen asks for a save; at its next
// Action the engine draws the picture when it has none, then serialises the profile and the
// level's state into memory on the main thread and starts a thread that only writes those bytes:
// to a new temporary file beside the target, flushed, then renamed over it, so no failure ever
// destroys an existing save. The thread posts game command 51 to the asking screen with one
// number field: 1 when the file is in place, 0 when the save failed or was cancelled.
//
// An engine runs one save at a time: a request while its thread runs first waits for it. All
// engines share one lock around choosing a free file name and writing, so two saves never pick
// the same number. Every operation is called on the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "TxTypes.h"
#include "zelString.h"

class CTxBasicDominoSet;
class CTxoPlayerProfile;
class CZELThread;
class CZelGameEngine;
class CZelGameModule;
class CZelVContext;
class CZelVMaterial;

// The saved-game record and its children.
constexpr ZELDWORD TX_CHUNK_SAVED_GAME = 0x80000600u;      // nested, the title as its name
constexpr ZELDWORD TX_CHUNK_SAVE_LEVEL_PATH = 0x80000601u; // no data, the level path as its name
constexpr ZELDWORD TX_CHUNK_SAVE_LEVEL_CRC = 0x80000602u;  // u32, the level path as its name
constexpr ZELDWORD TX_CHUNK_SAVE_TIME = 0x80000603u;       // float, elapsed simulation time
constexpr ZELDWORD TX_CHUNK_SAVE_OBJECT = 0x80000604u;     // an object's replay record
constexpr ZELDWORD TX_CHUNK_SAVE_PLACED = 0x80000606u;     // nested, a group placed during the run
constexpr ZELDWORD TX_CHUNK_SAVE_PLACED_INDEX = 0x80000607u;
constexpr ZELDWORD TX_CHUNK_SAVE_PLACED_MATRIX = 0x80000609u;
constexpr ZELDWORD TX_CHUNK_SAVE_PLACED_START = 0x8000060Au;
constexpr ZELDWORD TX_CHUNK_SAVE_REMOVED = 0x8000060Bu;      // nested, an object removed during the run
constexpr ZELDWORD TX_CHUNK_SAVE_REMOVED_TIME = 0x8000060Cu; // float
constexpr ZELDWORD TX_CHUNK_SAVE_GROUP = 0x8000060Du;        // a group's replay record
constexpr ZELDWORD TX_CHUNK_SAVE_PLACED_GUID = 0x8000060Eu;
constexpr ZELDWORD TX_CHUNK_SAVE_PLACED_RETURNED = 0x8000060Fu;
constexpr ZELDWORD TX_CHUNK_SAVE_PICTURE = 0x8000011Du;
// The kinds whose replay records a save writes: dominoes, world objects, lasers, particle
// emitters, wire segments, checkpoints, trigger boxes, wire and pulley control points, parrots
// and fly-by points.
constexpr std::uint32_t TX_SAVE_OBJECT_MASK = 0x250238Fu;
// The game command that carries a save's result.
constexpr long TX_GAMECMD_SAVE_FINISHED = 51;
// The side of the thumbnail in pixels.
constexpr int TX_SAVE_PICTURE_SIZE = 128;

// The screen whose camera and level drawing make the picture.
class TX_API ITxoSaveView
{
public:
    virtual ~ITxoSaveView() = default;
    virtual int GetRenderWidth() = 0;
    virtual int GetRenderHeight() = 0;
    virtual CZelVContext* GetVideoContext() = 0;
    // Looks through the screen's camera and draws the level, inside the context's render bracket.
    virtual void RenderSaveView(CTxBasicDominoSet* level) = 0;
};

// What the save thread writes, made on the main thread.
struct TxSaveSnapshot
{
    CZelString target; // empty: the next free numbered file
    CZelString title;
    std::vector<std::uint8_t> profile; // the profile record, or nothing without a profile
    std::vector<std::uint8_t> picture; // the 0x8000011D record, or nothing
    int withLevel = 0;
    CZelString levelName;                 // as stored: relative to the installation, or absolute
    CZelString levelFile;                 // the file the checksum is taken of
    std::vector<std::uint8_t> levelState; // the children after the checksum
};

// Builds the snapshot of a save (main thread) whose target and title are set. Without level state, or without a level,
// only the profile (and the picture) is written. Fails (false) when the level's file cannot be named.
TX_API bool TxBuildSaveSnapshot(TxSaveSnapshot& out, CTxoPlayerProfile* profile, CTxBasicDominoSet* level,
                                int withLevelState, CZelVMaterial* picture);
// The saved game's bytes before the level state: the profile record, then the saved-game record's
// header (its size counting the level state that follows), its picture and, with level state, the
// level's path and file checksum. The file is these bytes followed by the snapshot's level state.
// Fails when the checksum cannot be taken.
TX_API bool TxAssembleSavedGameHead(const TxSaveSnapshot& snapshot, std::vector<std::uint8_t>& head);
// The first "save%04d.txs" (0 to 49,999) in the folder (ending in "/") with no file; empty when
// all are taken.
TX_API CZelString TxNextFreeSaveName(const CZelString& folder);

class TX_API CTxoSaveEngine
{
public:
    CTxoSaveEngine();
    // Stops a running save.
    ~CTxoSaveEngine();
    CTxoSaveEngine(const CTxoSaveEngine&) = delete;
    CTxoSaveEngine& operator=(const CTxoSaveEngine&) = delete;

    void SetGameEngine(CZelGameEngine* engine) { m_pGameEngine = engine; }
    // Queues a save for the next Action. A picture is copied at once and the thread starts at
    // the next Action; without one a level's picture is drawn first. A save still running is
    // waited for first.
    void RequestSave(const CZelString& target, const CZelString& title, CZelGameModule* owner, ITxoSaveView* view,
                     CTxBasicDominoSet* level, int withLevelState, CZelVMaterial* picture);
    // Every frame: draws a pending picture, starts a pending save, and takes note of a finished one.
    void Action();
    // Cancels and waits for a running save, then releases the picture. A pending start stays; a
    // save still waiting for its picture is dropped and reported as failed.
    void Stop();
    void Render() {}

    int IsSaving() const { return m_pThread != nullptr && !m_bDone.load(); }
    CZelVMaterial* GetPicture() const { return m_pPicture; }

    // For tests: called on the save thread before each block it writes; the engine is passed.
    using WriteHook = void (*)(CTxoSaveEngine* engine);
    static void SetWriteHook(WriteHook hook);
    int IsCancelled() const { return m_bCancel.load(); }

private:
    static ZELDWORD ThreadProc(void* data);
    ZELDWORD RunSave();
    bool WriteFile(const std::vector<std::uint8_t>& head, const std::vector<std::uint8_t>& rest,
                   const CZelString& target);
    void PostResult(int result);
    void DrawPicture();
    void CopyPicture(CZelVMaterial* picture);
    void ReleasePicture();
    void StartThread();
    void FinishThread();
    CTxoPlayerProfile* GetProfile() const;

    CZelGameModule* m_pOwner = nullptr;
    ITxoSaveView* m_pView = nullptr;
    CZELThread* m_pThread = nullptr; // owned; the running or finished save
    CTxBasicDominoSet* m_pLevel = nullptr;
    CZelVMaterial* m_pPicture = nullptr; // one reference
    CZelString m_strTarget;
    CZelString m_strTitle;
    std::atomic<int> m_bCancel{0};
    int m_bRenderPending = 0;
    int m_bStartPending = 0;
    int m_bWithLevelState = 0;
    CZelGameEngine* m_pGameEngine = nullptr;

    // Handed to the thread at its start; read back on the main thread once it has ended.
    std::unique_ptr<TxSaveSnapshot> m_pSnapshot;
    CTxoPlayerProfile* m_pSavedProfile = nullptr; // the profile the snapshot was taken of
    std::atomic<int> m_bDone{0};
    int m_nResult = 0;       // written by the thread before m_bDone
    CZelString m_strWritten; // the file written, set by the thread before m_bDone
};
