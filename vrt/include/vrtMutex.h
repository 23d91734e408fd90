// Locks of the library: an auto-reset event created signalled (free). Not re-entrant (a
// thread that takes a lock twice waits for itself) and any thread may release it; releasing
// a free lock leaves it free. Every function takes the address of a handle; a null address
// or handle makes the call do nothing.
#pragma once

#include <mutex>

#include "vrtTypes.h"

extern "C" {

VRT_API void vrtCreateMutex(VRTMUTEX* lock);
// Closes the lock and clears the handle. No thread may be waiting on it.
VRT_API void vrtDestroyMutex(VRTMUTEX* lock);
// Takes the lock, waiting without limit.
VRT_API void vrtLockMutex(VRTMUTEX* lock);
// Takes the lock, waiting at most seconds x 1000 milliseconds (the product in 32 bits;
// 0xFFFFFFFF milliseconds waits without limit). -1 on time-out, 0 otherwise.
VRT_API int vrtLockMutexWait(VRTMUTEX* lock, uint32_t seconds);
VRT_API void vrtUnlockMutex(VRTMUTEX* lock);
VRT_API void vrtSleep(uint32_t milliseconds);

} // extern "C"

// Takes a lock for the life of a scope.
class CVRTMutexLock
{
public:
    explicit CVRTMutexLock(VRTMUTEX* lock) : m_lock(lock) { vrtLockMutex(m_lock); }
    ~CVRTMutexLock() { vrtUnlockMutex(m_lock); }
    CVRTMutexLock(const CVRTMutexLock&) = delete;
    CVRTMutexLock& operator=(const CVRTMutexLock&) = delete;

private:
    VRTMUTEX* m_lock;
};

// A mutex with a place in a lock order. A thread takes ranked mutexes in rising rank order only
// (a higher rank is taken later, under a lower one); in test and debug builds taking one whose
// rank is not above every ranked mutex the thread holds aborts with both names. try_lock never
// waits, so it is only recorded. Meets the standard Lockable requirements: std::lock_guard,
// std::unique_lock and std::condition_variable_any take it.
class VRT_API CVRTRankedMutex
{
public:
    // The name is kept, not copied: pass a literal.
    CVRTRankedMutex(int rank, const char* name) : m_rank(rank), m_name(name) {}
    CVRTRankedMutex(const CVRTRankedMutex&) = delete;
    CVRTRankedMutex& operator=(const CVRTRankedMutex&) = delete;

    void lock();
    bool try_lock();
    void unlock();

    int GetRank() const { return m_rank; }
    const char* GetName() const { return m_name; }

private:
    std::mutex m_mutex;
    const int m_rank;
    const char* const m_name;
};
