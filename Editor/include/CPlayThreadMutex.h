// The editor's play lock: one process-wide re-entrant mutex that the view, the main viewport and
// in-editor play take while they touch the level being played, and CPlayThreadMutex, the scoped
// hold of it.
//
// Lock order: the play lock comes before the video engine's render control and the core's console
// lock and is never taken under either (a console callback never takes it). It is re-entrant for
// its holder: the holder's thread counts its own re-entries around one ranked mutex of the base
// library, so test and debug builds still abort when a thread takes it under a ranked mutex of a
// higher rank.
#pragma once

#include <atomic>
#include <thread>

#include "zelThread.h"

namespace editor
{

// The play lock's place in the ranked lock order: first.
constexpr int kPlayLockRank = 1;

class CPlayMutex
{
public:
    // The process's one play lock.
    static CPlayMutex& Get();

    void Lock();
    // Only by the holder (ZEL_CHECK).
    void Unlock();
    bool IsHeldByThisThread() const;

private:
    CZELRankedMutex m_Mutex{kPlayLockRank, "editor play lock"};
    std::atomic<std::thread::id> m_Owner{};
    int m_nDepth = 0; // touched by the holder only
};

class CPlayThreadMutex
{
public:
    CPlayThreadMutex() { CPlayMutex::Get().Lock(); }
    ~CPlayThreadMutex() { CPlayMutex::Get().Unlock(); }
    CPlayThreadMutex(const CPlayThreadMutex&) = delete;
    CPlayThreadMutex& operator=(const CPlayThreadMutex&) = delete;
};

} // namespace editor
