// Locks and events over one small object: a mutex, a condition variable timed on the monotonic
// clock, and a signal flag. A lock is the auto-reset form (a successful wait consumes the
// signal), an event the manual-reset form (the signal stays).
#include "zelSync.h"

#include <cerrno>
#include <ctime>
#include <new>
#include <pthread.h>

struct ZelSyncObject
{
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    bool signalled;
    bool autoReset;
};

namespace
{

ZelSyncObject* CreateSyncObject(bool signalled, bool autoReset)
{
    ZelSyncObject* object = new (std::nothrow) ZelSyncObject;
    if (!object)
        return nullptr;
    if (pthread_mutex_init(&object->mutex, nullptr) != 0)
    {
        delete object;
        return nullptr;
    }
    pthread_condattr_t attr;
    bool condOk = pthread_condattr_init(&attr) == 0;
    if (condOk)
    {
        // Wall-clock changes must not stretch or cut short a timed wait.
        condOk = pthread_condattr_setclock(&attr, CLOCK_MONOTONIC) == 0 && pthread_cond_init(&object->cond, &attr) == 0;
        pthread_condattr_destroy(&attr);
    }
    if (!condOk)
    {
        pthread_mutex_destroy(&object->mutex);
        delete object;
        return nullptr;
    }
    object->signalled = signalled;
    object->autoReset = autoReset;
    return object;
}

void DestroySyncObject(ZelSyncObject** handle)
{
    if (!handle || !*handle)
        return;
    ZelSyncObject* object = *handle;
    *handle = nullptr;
    pthread_cond_destroy(&object->cond);
    pthread_mutex_destroy(&object->mutex);
    delete object;
}

void Signal(ZelSyncObject** handle)
{
    if (!handle || !*handle)
        return;
    ZelSyncObject* object = *handle;
    pthread_mutex_lock(&object->mutex);
    object->signalled = true;
    // One waiter suffices for a lock, which the first waiter consumes; an event frees them all.
    if (object->autoReset)
        pthread_cond_signal(&object->cond);
    else
        pthread_cond_broadcast(&object->cond);
    pthread_mutex_unlock(&object->mutex);
}

// Waits for the signal; seconds < 0 waits without limit. 0 when signalled, -1 on timeout.
int Wait(ZelSyncObject** handle, int seconds)
{
    if (!handle || !*handle)
        return 0;
    ZelSyncObject* object = *handle;

    timespec deadline{};
    if (seconds >= 0)
    {
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += seconds;
    }

    int result = 0;
    pthread_mutex_lock(&object->mutex);
    while (!object->signalled)
    {
        if (seconds < 0)
        {
            pthread_cond_wait(&object->cond, &object->mutex);
            continue;
        }
        int rc = pthread_cond_timedwait(&object->cond, &object->mutex, &deadline);
        if (rc == ETIMEDOUT && !object->signalled)
        {
            result = -1;
            break;
        }
    }
    if (result == 0 && object->autoReset)
        object->signalled = false;
    pthread_mutex_unlock(&object->mutex);
    return result;
}

} // namespace

ZELMUTEX zelCreateMutex()
{
    return CreateSyncObject(true, true);
}

void zelDestroyMutex(ZELMUTEX* mutex)
{
    DestroySyncObject(mutex);
}

void zelLockMutex(ZELMUTEX* mutex)
{
    Wait(mutex, -1);
}

int zelLockMutexWait(ZELMUTEX* mutex, int seconds)
{
    return Wait(mutex, seconds);
}

void zelUnlockMutex(ZELMUTEX* mutex)
{
    Signal(mutex);
}

ZELEVENT zelCreateEvent()
{
    return CreateSyncObject(false, false);
}

void zelDestroyEvent(ZELEVENT* event)
{
    DestroySyncObject(event);
}

void zelSetEvent(ZELEVENT* event)
{
    Signal(event);
}

int zelWaitEvent(ZELEVENT* event, int seconds)
{
    return Wait(event, seconds);
}

void zelSleep(ZELDWORD milliseconds)
{
    timespec remaining{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR)
    {
    }
}

CZELMutexLock::CZELMutexLock(ZELMUTEX* mutex, bool take) : m_pMutex(mutex)
{
    if (take)
        zelLockMutex(m_pMutex);
}

CZELMutexLock::~CZELMutexLock()
{
    zelUnlockMutex(m_pMutex);
}

void CZELMutexLock::Lock()
{
    zelLockMutex(m_pMutex);
}

void CZELMutexLock::Unlock()
{
    zelUnlockMutex(m_pMutex);
}
