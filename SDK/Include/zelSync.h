// Locks, events and the scope guard for locks.
//
// A lock behaves as an auto-reset event created signalled: taking it consumes the signal and
// releasing it restores the signal. It is therefore neither re-entrant (a thread that takes it
// twice waits for ever) nor owned (any thread may release it; releasing a free lock leaves it
// free). Every caller of the library synchronises through these semantics, so they must not be
// "improved" into a recursive or owned mutex.
//
// An event is manual-reset and created not set; once set it stays set (there is no reset).
//
// Locks and events are passed by the address of their handle. A null address or a null handle
// makes every operation do nothing, and a wait on it succeeds at once. Wait limits count whole
// seconds on the monotonic clock; a negative limit waits without end. Only zelSleep counts
// milliseconds.
#pragma once

#include "zelTypes.h"

struct ZelSyncObject;
typedef ZelSyncObject* ZELMUTEX; // lock handle, null when it could not be created
typedef ZelSyncObject* ZELEVENT; // event handle, null when it could not be created

// A new free lock, or null when the system refused one.
ZEL_API ZELMUTEX zelCreateMutex();
// Closes the lock and clears the handle.
ZEL_API void zelDestroyMutex(ZELMUTEX* mutex);
// Waits without limit until the lock is free, then takes it.
ZEL_API void zelLockMutex(ZELMUTEX* mutex);
// As zelLockMutex, giving up after the given seconds: 0 when taken, -1 when the time ran out.
ZEL_API int zelLockMutexWait(ZELMUTEX* mutex, int seconds);
// Makes the lock free, whichever thread took it.
ZEL_API void zelUnlockMutex(ZELMUTEX* mutex);

// A new event, not set, or null when the system refused one.
ZEL_API ZELEVENT zelCreateEvent();
// Closes the event and clears the handle.
ZEL_API void zelDestroyEvent(ZELEVENT* event);
// Sets the event for good: every present and later wait returns at once.
ZEL_API void zelSetEvent(ZELEVENT* event);
// 0 when the event is set, at once or within the given seconds; -1 when the time ran out.
ZEL_API int zelWaitEvent(ZELEVENT* event, int seconds);

// Suspends the calling thread for the given milliseconds.
ZEL_API void zelSleep(ZELDWORD milliseconds);

// Scope guard for a lock. Made with take = true it takes the lock at once; made with
// take = false the owner must call Lock before the guard is destroyed, because destruction
// releases the lock unconditionally (the lock has no owner to check).
class ZEL_API CZELMutexLock
{
public:
    CZELMutexLock(ZELMUTEX* mutex, bool take = true);
    ~CZELMutexLock();

    CZELMutexLock(const CZELMutexLock&) = delete;
    CZELMutexLock& operator=(const CZELMutexLock&) = delete;

    void Lock();
    void Unlock();

private:
    ZELMUTEX* m_pMutex;
};
