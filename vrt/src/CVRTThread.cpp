#include "CVRTThread.h"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>

#include "vrtRuntime.h"

namespace
{

// The three hand-off locks rotate through these rows, indexed by the receive index on the
// thread and by the send index on the owner (both equal while a message is in flight).
constexpr int kThreadReleases[3] = {1, 0, 2};
constexpr int kThreadWaitsOn[3] = {0, 2, 1};
constexpr int kOwnerReleases[3] = {0, 2, 1};
constexpr int kOwnerTakes[3] = {1, 0, 2};

} // namespace

// Both sides wait for each other's step on a condition, not by polling: a session thread
// started for each new connection costs its listener no sleep. The starter and the thread
// each hold it; the last to let go frees it.
struct CVRTThread::BeginHandshake
{
    std::mutex lock;
    std::condition_variable changed;
    bool handleStored = false;
    bool running = false;
    int holders = 2;

    // Lets go of one hold (the lock held by guard); frees the handshake after the last.
    static void Release(BeginHandshake* handshake, std::unique_lock<std::mutex>& guard)
    {
        bool last = --handshake->holders == 0;
        guard.unlock();
        if (last)
            delete handshake;
    }
};

CVRTThread::CVRTThread(VRTTHREADPROC procedure, void* data, bool autoDelete)
    : m_procedure(procedure), m_data(data), m_autoDelete(autoDelete)
{
    for (VRTMUTEX& lock : m_handOff)
        vrtCreateMutex(&lock);
    // The owner starts holding locks 0 and 2, the thread takes lock 1 when it starts.
    vrtLockMutex(&m_handOff[0]);
    vrtLockMutex(&m_handOff[2]);
}

CVRTThread::~CVRTThread()
{
    End();
    for (VRTMUTEX& lock : m_handOff)
        vrtDestroyMutex(&lock);
}

bool CVRTThread::Begin()
{
    return Start(true);
}

bool CVRTThread::BeginNoWait()
{
    return Start(false);
}

bool CVRTThread::Start(bool wait)
{
    if (m_hasHandle || !m_procedure)
        return false;
    // Begin and the new thread meet twice: the thread waits until the handle is stored (a
    // thread that deletes itself could otherwise be gone before Begin writes it), and Begin
    // waits until the thread has started and is done with the handshake's flags.
    BeginHandshake* handshake = new (std::nothrow) BeginHandshake;
    if (!handshake)
        return false;
    // Read before the thread exists: one that deletes itself may free the object at once.
    bool keep = !wait && !m_autoDelete.load();
    m_beginReport = handshake;
    pthread_t handle;
    if (pthread_create(&handle, nullptr, &CVRTThread::Entry, this) != 0)
    {
        m_beginReport = nullptr;
        delete handshake;
        return false;
    }
    m_handle = handle;
    m_hasHandle = true;
    std::unique_lock<std::mutex> guard(handshake->lock);
    handshake->handleStored = true;
    handshake->changed.notify_all();
    if (keep)
    {
        // The thread cannot end before this hold is let go: End waits for the start first.
        m_pendingStart = handshake;
        return true;
    }
    // Only the handshake is touched from here on: a short procedure of a thread that deletes
    // itself may already have freed the object.
    handshake->changed.wait(guard, [handshake] { return handshake->running; });
    BeginHandshake::Release(handshake, guard);
    return true;
}

void CVRTThread::WaitStarted()
{
    BeginHandshake* handshake = m_pendingStart;
    if (!handshake)
        return;
    m_pendingStart = nullptr;
    std::unique_lock<std::mutex> guard(handshake->lock);
    handshake->changed.wait(guard, [handshake] { return handshake->running; });
    BeginHandshake::Release(handshake, guard);
}

namespace
{

// Room for the crash handler's report writing, with margin.
constexpr size_t kSignalStackBytes = 256 * 1024;

// The alternate stack this library gave the calling thread; switched off and freed as it ends.
struct ThreadSignalStack
{
    void* memory = nullptr;

    ~ThreadSignalStack()
    {
        if (!memory)
            return;
        stack_t off = {};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        free(memory);
    }
};

thread_local ThreadSignalStack t_signalStack;

} // namespace

int vrtEnsureThreadSignalStack()
{
    stack_t current = {};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0)
        return 1;
    void* memory = malloc(kSignalStackBytes);
    if (!memory)
        return 0;
    stack_t stack = {};
    stack.ss_sp = memory;
    stack.ss_size = kSignalStackBytes;
    if (sigaltstack(&stack, nullptr) != 0)
    {
        free(memory);
        return 0;
    }
    t_signalStack.memory = memory;
    return 1;
}

void* CVRTThread::Entry(void* self)
{
    vrtEnsureThreadSignalStack();
    CVRTThread* thread = static_cast<CVRTThread*>(self);
    thread->OnThreadCreate();
    uint32_t exitCode = thread->m_procedure(thread->m_data);
    (void)exitCode;
    thread->OnThreadTerminate();
    return nullptr;
}

void CVRTThread::OnThreadCreate()
{
    vrtLockMutex(&m_handOff[1]);
    VRTMUTEX termination = nullptr;
    vrtCreateMutex(&termination);
    vrtLockMutex(&termination);
    m_termination = termination;
    m_waiting.store(false);
    m_started.store(true);
    BeginHandshake* report = m_beginReport;
    m_beginReport = nullptr;
    std::unique_lock<std::mutex> guard(report->lock);
    report->changed.wait(guard, [report] { return report->handleStored; });
    // Begin returns once it sees this. The procedure starts at once: the handshake already
    // keeps Begin's side safe, and every owner stores the thread object before calling
    // Begin, so the procedure finds it without a pause (a pause here once delayed every
    // client, session and report post by 50 ms).
    report->running = true;
    report->changed.notify_all();
    BeginHandshake::Release(report, guard);
}

void CVRTThread::OnThreadTerminate()
{
    // A sender waiting for the thread to ask for its next message is let go.
    if (m_waiting.load())
        vrtUnlockMutex(&m_handOff[kThreadReleases[m_receiveIndex]]);
    m_started.store(false);
    m_waiting.store(false);
    if (m_autoDelete.load())
    {
        // Nobody waits for this thread: it owns its object and frees it now.
        pthread_detach(pthread_self());
        m_hasHandle = false;
        vrtDestroyMutex(&m_termination);
        delete this;
        return;
    }
    vrtUnlockMutex(&m_termination);
}

void CVRTThread::End()
{
    WaitStarted();
    if (!m_termination)
        return;
    // The end message is posted even before the thread first asks for messages: a procedure
    // that is about to (it may not have reached its first wait yet) would otherwise wait out
    // its whole time-out while End waits for it. A procedure that never asks returns by itself and never
    // sees the message; the hand-off indexes are still at their start then, so the post lands
    // where a first GetMessage looks.
    SendMessage(VRT_THREAD_MESSAGE_END, nullptr);
    vrtLockMutex(&m_termination);
    if (m_hasHandle)
        pthread_join(m_handle, nullptr);
    m_hasHandle = false;
    vrtDestroyMutex(&m_termination);
}

int CVRTThread::GetMessage(int32_t* id, void** data, uint32_t timeoutSeconds)
{
    m_waiting.store(true);
    int r = m_receiveIndex;
    if (m_lastWait[r] != -1)
    {
        // The previous message is done with: let its sender return.
        vrtUnlockMutex(&m_handOff[kThreadReleases[r]]);
        r = (r + 1) % 3;
        m_receiveIndex = r;
    }
    int result = vrtLockMutexWait(&m_handOff[kThreadWaitsOn[r]], timeoutSeconds);
    if (result == 0)
    {
        if (id)
            *id = m_messageId;
        if (data)
            *data = m_messageData;
        if (m_messageId == VRT_THREAD_MESSAGE_END)
            result = -2;
    }
    m_lastWait[r] = result;
    return result;
}

void CVRTThread::SendMessage(int32_t id, void* data)
{
    WaitStarted();
    int s = m_sendIndex;
    m_messageId = id;
    m_messageData = data;
    vrtUnlockMutex(&m_handOff[kOwnerReleases[s]]);
    if (id == VRT_THREAD_MESSAGE_END)
        return;
    vrtLockMutex(&m_handOff[kOwnerTakes[s]]);
    m_sendIndex = (s + 1) % 3;
}

bool CVRTThread::GetThreadHandle(pthread_t* handle) const
{
    if (!m_started.load() || !handle)
        return false;
    *handle = m_handle;
    return true;
}

extern "C" {

CVRTThread* vrtCreateThread(VRTTHREADPROC procedure, void* data, bool beginNow, bool autoDelete)
{
    CVRTThread* thread = new (std::nothrow) CVRTThread(procedure, data, autoDelete);
    if (!thread)
    {
        vrtSetLastError(VRT_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    if (beginNow)
        thread->Begin();
    return thread;
}

void vrtDestroyThread(CVRTThread* thread)
{
    delete thread;
}

uint64_t vrtGetCurrentThreadID()
{
    return static_cast<uint64_t>(syscall(SYS_gettid));
}

} // extern "C"
