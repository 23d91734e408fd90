// The game engine the screen and interface benchmarks run their screens in: no window, a
// 1024 x 768 display, the player the benchmark makes as its own, and the video engine it hands in.
// The mouse is where the engine was last told unless the benchmark holds it (HoldCursor).
// BenchGame puts the game core around such a host the way every screen benchmark starts it.
#pragma once

#include "TumbleMgr.h"
#include "TxCheckpoint.h"
#include "TxDominoSet.h"
#include "TxMatrix.h"
#include "TxPlayerProfile.h"
#include "TxStockAssets.h"
#include "TxZelVideoModule.h"
#include <filesystem>

#include "zelGameEngine.h"
#include "zelPlayer.h"

namespace
{

class BenchHost : public CZelGameEngine
{
public:
    ~BenchHost() override { ShutdownInternalDependencies(); }
    void Run() override {}
    EZelKeyboardState GetActiveKeyboardModifiers() override { return ZEL_KEYSTATE_NONE; }
    void GetSupportedDisplayModes(T_ZELArray<CZelString*>&) override {}
    CZelString GetCurrentDisplayMode() override { return CZelString("1024x768:32@60"); }
    int GetCursorX() override { return holdsCursor ? cursorX : CZelGameEngine::GetCursorX(); }
    int GetCursorY() override { return holdsCursor ? cursorY : CZelGameEngine::GetCursorY(); }
    ZELLONG GetSelfPlayerID() const override { return selfID; }
    CZelPlayer* GetSelfPlayer() const override { return GetPlayer(selfID); }
    void SetVideo(CZelVideoEngine* engine) { m_pVideoEngine = engine; }
    void HoldCursor(int x, int y)
    {
        holdsCursor = true;
        cursorX = x;
        cursorY = y;
    }
    using CZelGameEngine::ShutdownInternalDependencies;
    ZELLONG selfID = 0;

private:
    bool holdsCursor = false;
    int cursorX = 0;
    int cursorY = 0;
};

// The game core over a host on the given video engine: the host of the display's size, the self
// player with a fresh profile, the game engine, the video bridge and the stock assets. Taken down
// in the reverse order when it goes out of scope, after the host's modules are shut down; a
// benchmark releases its own levels and modules before that (host.ShutdownInternalDependencies()
// first where its screens hold them). The video engine outlives it.
class BenchGame
{
public:
    explicit BenchGame(CZelVideoEngine* video, int width = 1024, int height = 768)
    {
        host.SetVideo(video);
        host.SetRenderWidth(width);
        host.SetRenderHeight(height);
        self = host.CreateNewPlayer();
        profile = new CTxoPlayerProfile();
        self->SetPlayerData(profile);
        host.selfID = self->GetID();
        TxSetGameEngine(&host);
        bridge = new CTxZelVideoModule(video);
        TumbleMgr_SetVideoModule(bridge);
        TxStockAssetsInit();
    }
    ~BenchGame()
    {
        host.ShutdownInternalDependencies();
        TxStockAssetsShutdown();
        TumbleMgr_SetVideoModule(nullptr);
        bridge->Release();
        ReleasePlayerProfile(self);
        TxSetGameEngine(nullptr);
    }
    BenchGame(const BenchGame&) = delete;
    BenchGame& operator=(const BenchGame&) = delete;

    BenchHost host;
    CZelPlayer* self = nullptr;
    CTxoPlayerProfile* profile = nullptr;
    CTxZelVideoModule* bridge = nullptr;
};

// A benchmark's scratch folder, removed on every way out of main (declared before what writes there).
struct RemoveOnExit
{
    std::filesystem::path folder;
    ~RemoveOnExit()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

// A checkpoint of a benchmark's level: its eye at eye, looking at look. By default checkpoint 'A'
// of the benchmarks' domino fields: above and behind the field's middle, looking along it.
inline void AddBenchCheckpoint(CDominoSet* level, unsigned char key = 'A', VTriple eye = {128.0f, 60.0f, -40.0f},
                               VTriple look = {128.0f, 0.0f, 200.0f})
{
    auto* checkpoint = new CTxCheckpoint(key);
    checkpoint->SetPercolateTransforms(0);
    checkpoint->GetCheckpointCenter()->SetPercolateTransforms(0);
    float m[16];
    MatIdentity(m);
    m[12] = eye.x;
    m[13] = eye.y;
    m[14] = eye.z;
    checkpoint->SetMatrix_Raw(m, 0);
    m[12] = look.x;
    m[13] = look.y;
    m[14] = look.z;
    checkpoint->GetCheckpointCenter()->SetMatrix(m, 0);
    level->FileWorldObject(checkpoint, TX_HINT_CHECKPOINT);
    checkpoint->Release();
}

} // namespace
