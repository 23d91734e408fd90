#include "zelThread.h"

#include "zelSignalStack.h"

#include <cstdint>
#include <new>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

static_assert(sizeof(pthread_t) <= sizeof(ZELTHREADHANDLE), "a thread handle must hold a pthread_t");

namespace
{

// Lock rotation of the hand-off, by rotation position. The owner releases one lock to pass a
// message and waits for another that the thread releases when it asks for the next message.
// With L0 and L2 taken by the constructor and L1 by the starting thread, the first message
// goes through L0 and is acknowledged through L1, the second through L2 and L0, the third
// through L1 and L2.
const int kOwnerReleases[3] = {0, 2, 1};
const int kOwnerWaitsFor[3] = {1, 0, 2};
const int kThreadReleases[3] = {1, 0, 2};
const int kThreadWaitsFor[3] = {0, 2, 1};

const int kEndMessage = -2;

} // namespace

CZELThread::CZELThread(ZELTHREADPROC proc, void* data, bool autoDelete)
    : m_pProc(proc), m_pProcData(data), m_bAutoDelete(autoDelete)
{
    for (int i = 0; i < 3; ++i)
    {
        m_hHandOff[i] = zelCreateMutex();
        m_nResult[i] = -1;
    }
    zelLockMutex(&m_hHandOff[0]);
    zelLockMutex(&m_hHandOff[2]);
    m_hState = zelCreateMutex();
    m_hFinished = zelCreateEvent();
}

CZELThread::~CZELThread()
{
    End();
    for (ZELMUTEX& lock : m_hHandOff)
        zelDestroyMutex(&lock);
    zelDestroyMutex(&m_hState);
    zelDestroyEvent(&m_hFinished);
}

void CZELThread::Begin()
{
    if (m_bBegun || !m_pProc)
        return;
    pthread_t thread;
    if (pthread_create(&thread, nullptr, &CZELThread::ThreadEntry, this) != 0)
        return;
    m_bBegun = true;
    m_bJoinable = true;
    m_hJoin = static_cast<ZELTHREADHANDLE>(thread);
    while (!m_bStarted.load())
        zelSleep(1);
    // The last touch of the object here: a thread that deletes itself waits for it.
    m_bBeginReturned.store(true);
}

void CZELThread::End()
{
    if (!m_hTermination)
        return;

    // From here on a self-deleting thread leaves its deletion to whoever ends it. Finding the
    // thread already deleting itself means End runs on that thread, from the destructor.
    zelLockMutex(&m_hState);
    m_bEnding = true;
    const bool onOwnThread = m_bDeletingItself;
    zelUnlockMutex(&m_hState);

    // The end message goes to every running thread, not only to one that has already asked for
    // a message: a thread ended right after Begin would otherwise reach its first
    // GetThreadMessage after End looked, and wait there for ever.
    if (m_bStarted.load() && !onOwnThread)
        SendThreadMessage(kEndMessage, nullptr);

    zelLockMutex(&m_hTermination);
    if (m_bJoinable)
    {
        m_bJoinable = false;
        const pthread_t thread = static_cast<pthread_t>(m_hJoin);
        if (onOwnThread)
            pthread_detach(thread); // running on the thread itself: nobody else will join it
        else
            pthread_join(thread, nullptr);
    }
    zelDestroyMutex(&m_hTermination);
}

int CZELThread::Wait(int seconds)
{
    if (!m_bBegun)
        return 0;
    return zelWaitEvent(&m_hFinished, seconds);
}

void CZELThread::SetPriority(int priority)
{
    static const int kNice[3] = {10, 0, -10};
    const int systemId = m_nSystemId.load();
    if (priority < PriorityLowest || priority > PriorityHighest || systemId == 0 || m_hThread.load() == 0)
        return;
    // Raising the priority needs privileges most users lack; that refusal is not an error.
    setpriority(PRIO_PROCESS, static_cast<id_t>(systemId), kNice[priority]);
}

int CZELThread::GetThreadMessage(int* id, void** data, int seconds)
{
    int r = m_nReceiveIndex;
    if (m_nResult[r] != -1)
    {
        // The previous call took a message at this position: let its sender return.
        zelUnlockMutex(&m_hHandOff[kThreadReleases[r]]);
        r = (r + 1) % 3;
        m_nReceiveIndex = r;
    }
    int result = -1;
    if (zelLockMutexWait(&m_hHandOff[kThreadWaitsFor[r]], seconds) == 0)
    {
        if (id)
            *id = m_nMessageId;
        if (data)
            *data = m_pMessageData;
        result = m_nMessageId == kEndMessage ? kEndMessage : 0;
    }
    // After a timeout the next call waits on the same lock again without releasing anything.
    m_nResult[r] = result;
    return result;
}

void CZELThread::SendThreadMessage(int id, void* data)
{
    const int s = m_nSendIndex;
    m_nMessageId = id;
    m_pMessageData = data;
    zelUnlockMutex(&m_hHandOff[kOwnerReleases[s]]);
    if (id == kEndMessage)
        return;
    zelLockMutex(&m_hHandOff[kOwnerWaitsFor[s]]);
    m_nSendIndex = (s + 1) % 3;
}

bool CZELThread::GetAutoDelete() const
{
    ZELMUTEX state = m_hState;
    zelLockMutex(&state);
    const bool autoDelete = m_bAutoDelete;
    zelUnlockMutex(&state);
    return autoDelete;
}

void CZELThread::SetAutoDelete(bool autoDelete)
{
    zelLockMutex(&m_hState);
    m_bAutoDelete = autoDelete;
    zelUnlockMutex(&m_hState);
}

void* CZELThread::ThreadEntry(void* arg)
{
    CZELThread* self = static_cast<CZELThread*>(arg);
    // The crash handler can then report an overflow of this thread's stack.
    zelEnsureThreadSignalStack();
    self->m_nSystemId.store(static_cast<int>(syscall(SYS_gettid)));
    self->m_hThread.store(static_cast<ZELTHREADHANDLE>(pthread_self()));
    zelLockMutex(&self->m_hHandOff[1]);
    self->m_hTermination = zelCreateMutex();
    zelLockMutex(&self->m_hTermination);
    self->m_bStarted.store(true);
    zelSleep(50);

    const ZELDWORD exitCode = self->m_pProc(self->m_pProcData);

    // Begin may still be looking at the started flag of a very short procedure.
    while (!self->m_bBeginReturned.load())
        zelSleep(1);

    // Every hand-off lock is released, not only the one a sender of the last message waits
    // for: a message sent after the procedure returned (or while it was returning without
    // asking for one) then returns at once instead of waiting for a thread that is gone.
    for (ZELMUTEX& lock : self->m_hHandOff)
        zelUnlockMutex(&lock);
    self->m_bStarted.store(false);
    self->m_hThread.store(0);
    self->m_nSystemId.store(0);

    zelLockMutex(&self->m_hState);
    const bool deleteItself = self->m_bAutoDelete && !self->m_bEnding;
    self->m_bDeletingItself = deleteItself;
    zelUnlockMutex(&self->m_hState);

    zelSetEvent(&self->m_hFinished);
    zelUnlockMutex(&self->m_hTermination);
    // Unless this thread deletes the object, the owner may delete it from here on.
    if (deleteItself)
        delete self;
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(exitCode));
}

CZELThread* zelCreateThread(ZELTHREADPROC proc, void* data, bool startNow, bool autoDelete)
{
    CZELThread* thread = new (std::nothrow) CZELThread(proc, data, autoDelete);
    if (thread && startNow)
        thread->Begin();
    return thread;
}

void zelDestroyThread(CZELThread* thread)
{
    if (!thread)
        return;
    thread->End();
    delete thread;
}
