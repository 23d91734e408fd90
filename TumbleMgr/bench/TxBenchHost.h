// The game engine the screen and interface benchmarks run their screens in: no window, a
// 1024 x 768 display, the player the benchmark makes as its own, and the video engine it hands in.
// The mouse is where the engine was last told unless the benchmark holds it (HoldCursor).
#pragma once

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

} // namespace
