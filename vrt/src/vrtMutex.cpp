/*
 * Provides a lock that can wait with a time limit and a ranked mutex that can check lock order.
 * The first is a flag guarded by a pthread mutex: Take sleeps on the condition variable until the
 * flag is free and clears it, and vrtUnlockMutex sets it and wakes a waiter. The pthread mutex is
 * held just for these steps, not while a caller owns the lock. With ZEL_CHECKS on, the ranked kind
 * keeps a per-thread list of held mutexes and compares ranks before a blocking lock.
 */
#include "vrtMutex.h"

#include <pthread.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <new>

#include "vrtCheck.h"

// A mutex, a condition variable on the monotonic clock and a flag: unlike a plain mutex it
// may be released by a thread that did not take it.
struct VRTMutexObject
{
    pthread_mutex_t mutex;
    pthread_cond_t signal;
    bool free;
};

namespace
{

constexpr uint32_t kWaitForever = 0xFFFFFFFFu;

// Waits up to the given milliseconds; true when the lock was taken.
bool Take(VRTMutexObject* lock, uint32_t milliseconds)
{
    pthread_mutex_lock(&lock->mutex);
    if (milliseconds == kWaitForever)
    {
        // The loop covers spurious wake-ups and a lock that another thread took first. No owner is
        // recorded, so a thread that takes the lock twice waits on itself.
        while (!lock->free)
            pthread_cond_wait(&lock->signal, &lock->mutex);
    }
    else
    {
        timespec deadline;
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += milliseconds / 1000;
        // For 1500 ms starting at 10.7 s the sums are 11 s and 1200000000 ns, which the carry
        // below turns into 12 s and 200000000 ns.
        deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L)
        {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        while (!lock->free)
        {
            // The flag is tested again after a timeout, because the lock may have been freed just
            // as the time ran out.
            if (pthread_cond_timedwait(&lock->signal, &lock->mutex, &deadline) == ETIMEDOUT && !lock->free)
            {
                pthread_mutex_unlock(&lock->mutex);
                return false;
            }
        }
    }
    lock->free = false;
    pthread_mutex_unlock(&lock->mutex);
    return true;
}

} // namespace

extern "C" {

void vrtCreateMutex(VRTMUTEX* lock)
{
    if (!lock)
        return;
    VRTMutexObject* object = new (std::nothrow) VRTMutexObject;
    if (!object)
    {
        *lock = nullptr;
        return;
    }
    pthread_mutex_init(&object->mutex, nullptr);
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    pthread_cond_init(&object->signal, &attributes);
    pthread_condattr_destroy(&attributes);
    object->free = true;
    *lock = object;
}

void vrtDestroyMutex(VRTMUTEX* lock)
{
    if (!lock || !*lock)
        return;
    VRTMutexObject* object = *lock;
    *lock = nullptr;
    pthread_cond_destroy(&object->signal);
    pthread_mutex_destroy(&object->mutex);
    delete object;
}

void vrtLockMutex(VRTMUTEX* lock)
{
    if (lock && *lock)
        Take(*lock, kWaitForever);
}

// Returns 0 when the lock was taken or there is none, and -1 after a timeout.
int vrtLockMutexWait(VRTMUTEX* lock, uint32_t seconds)
{
    if (!lock || !*lock)
        return 0;
    return Take(*lock, seconds * 1000u) ? 0 : -1;
}

void vrtUnlockMutex(VRTMUTEX* lock)
{
    if (!lock || !*lock)
        return;
    VRTMutexObject* object = *lock;
    pthread_mutex_lock(&object->mutex);
    object->free = true;
    pthread_cond_signal(&object->signal);
    pthread_mutex_unlock(&object->mutex);
}

void vrtSleep(uint32_t milliseconds)
{
    timespec wait{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // An interrupted nanosleep writes the time left into wait, so the loop sleeps just the
    // remainder.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR)
    {
    }
}

} // extern "C"

// ---- Ranked mutexes -----------------------------------------------------------------

namespace
{

#if ZEL_CHECKS
// The ranked mutexes the calling thread holds, in the order it took them. Deeper nesting than
// this is not followed (a lock order that deep is a fault of its own).
constexpr int kMaxHeld = 32;
thread_local const CVRTRankedMutex* t_held[kMaxHeld];
thread_local int t_heldCount = 0;

void NoteTaken(const CVRTRankedMutex* mutex)
{
    if (t_heldCount < kMaxHeld)
        t_held[t_heldCount] = mutex;
    ++t_heldCount;
}

void CheckOrder(const CVRTRankedMutex* mutex)
{
    const int held = t_heldCount < kMaxHeld ? t_heldCount : kMaxHeld;
    for (int i = 0; i < held; ++i)
    {
        // Equal ranks fail as well, so a mutex taken twice by one thread is reported here, before
        // lock would block on it.
        if (t_held[i]->GetRank() < mutex->GetRank())
            continue;
        char message[256];
        std::snprintf(message, sizeof message,
                      "lock order: \"%s\" (rank %d) taken while \"%s\" (rank %d) is held; take the lower rank first",
                      mutex->GetName(), mutex->GetRank(), t_held[i]->GetName(), t_held[i]->GetRank());
        vrtCheckFailed(message, __FILE__, __LINE__);
    }
}

void NoteReleased(const CVRTRankedMutex* mutex)
{
    const int held = t_heldCount < kMaxHeld ? t_heldCount : kMaxHeld;
    for (int i = held - 1; i >= 0; --i)
    {
        if (t_held[i] != mutex)
            continue;
        // Mutexes may be released in another order than they were taken, so the gap is closed and
        // the order of the rest kept.
        for (int j = i; j + 1 < held; ++j)
            t_held[j] = t_held[j + 1];
        break;
    }
    if (t_heldCount > 0)
        --t_heldCount;
}
#else
void NoteTaken(const CVRTRankedMutex*) {}
void CheckOrder(const CVRTRankedMutex*) {}
void NoteReleased(const CVRTRankedMutex*) {}
#endif

} // namespace

void CVRTRankedMutex::lock()
{
    CheckOrder(this);
    m_mutex.lock();
    NoteTaken(this);
}

bool CVRTRankedMutex::try_lock()
{
    // There is no order check, since try_lock does not wait and so cannot deadlock; the mutex is
    // still noted for later checks.
    if (!m_mutex.try_lock())
        return false;
    NoteTaken(this);
    return true;
}

void CVRTRankedMutex::unlock()
{
    NoteReleased(this);
    m_mutex.unlock();
}
