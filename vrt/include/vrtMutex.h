// Locks of the library: an auto-reset event created signalled (free). Not re-entrant (a
// thread that takes a lock twice waits for itself) and any thread may release it; releasing
// a free lock leaves it free. Every function takes the address of a handle; a null address
// or handle makes the call do nothing.
#pragma once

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
