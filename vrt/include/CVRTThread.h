// A thread with a synchronous one-message hand-off between its owner and the thread: a send
// returns only when the thread has finished with the message and asks for the next one.
// One owner thread at a time may send; the thread never sends to itself.
#pragma once

#include <pthread.h>

#include <atomic>

#include "vrtMutex.h"
#include "vrtTypes.h"

typedef uint32_t (*VRTTHREADPROC)(void* data);

// The message that ends a thread; every other id is the owner's to define.
constexpr int32_t VRT_THREAD_MESSAGE_END = -2;

class VRT_API CVRTThread
{
public:
    CVRTThread(VRTTHREADPROC procedure, void* data, bool autoDelete);
    // Ends the thread (End) and closes the hand-off locks. Never call on the thread itself.
    virtual ~CVRTThread();

    // Starts the thread and returns once it runs; does nothing when it cannot be created.
    // True when the thread was created. The object is not touched after the thread runs, so
    // a thread that deletes itself may end at any time after the call.
    bool Begin();
    // The same without waiting for the thread to run (a listener starting the threads of a
    // burst of connections waits for none of them): IsStarted may still be false on return,
    // and End and SendMessage first wait for the start. A thread that deletes itself is
    // waited for as Begin does.
    bool BeginNoWait();
    // Posts the end message when the thread waits for messages, then waits until its
    // procedure has returned. Never call on the thread itself.
    void End();

    // On the thread: 0 with a message, -2 for the end message (id set), -1 on time-out.
    // The time-out counts seconds as vrtLockMutexWait does.
    int GetMessage(int32_t* id, void** data, uint32_t timeoutSeconds);
    // On the owner: returns once the thread has handled the message (at once for -2).
    void SendMessage(int32_t id, void* data);

    bool GetAutoDelete() const { return m_autoDelete.load(); }
    void SetAutoDelete(bool autoDelete) { m_autoDelete.store(autoDelete); }
    bool IsStarted() const { return m_started.load(); }
    bool GetThreadHandle(pthread_t* handle) const;
    VRTTHREADPROC GetThreadProc() const { return m_procedure; }
    void* GetThreadProcData() const { return m_data; }
    VRTMUTEX GetTerminationMutex() const { return m_termination; }

private:
    static void* Entry(void* self);
    // The start and end steps, run on the thread around its procedure.
    void OnThreadCreate();
    void OnThreadTerminate();
    bool Start(bool wait);
    // On the owner: waits for a start BeginNoWait did not wait for.
    void WaitStarted();

    pthread_t m_handle{};
    bool m_hasHandle = false;
    VRTTHREADPROC m_procedure;
    void* m_data;
    std::atomic<bool> m_waiting{false};
    VRTMUTEX m_handOff[3] = {};
    int m_lastWait[3] = {-1, -1, -1};
    int m_receiveIndex = 0;
    int m_sendIndex = 0;
    std::atomic<bool> m_autoDelete;
    std::atomic<bool> m_started{false};
    // Begin's meeting with the new thread; lives on Begin's stack.
    struct BeginHandshake;
    BeginHandshake* m_beginReport = nullptr;
    // The handshake of a start not waited for yet (owner side), held until it is.
    BeginHandshake* m_pendingStart = nullptr;
    int32_t m_messageId = 0;
    void* m_messageData = nullptr;
    VRTMUTEX m_termination = nullptr;
};

extern "C" {

VRT_API CVRTThread* vrtCreateThread(VRTTHREADPROC procedure, void* data, bool beginNow, bool autoDelete);
// Ends the thread and deletes the object; null does nothing. Not for a thread that deletes
// itself: its owner forgets it instead.
VRT_API void vrtDestroyThread(CVRTThread* thread);
VRT_API uint64_t vrtGetCurrentThreadID();
// Gives the calling thread an alternate signal stack (256 KiB) unless it has one already, switched
// off and freed when the thread ends, so the crash handler (which runs on that stack) reports an
// overflow of the thread's own stack. Every thread the library starts calls it first; 1 when the
// thread has one afterwards.
VRT_API int vrtEnsureThreadSignalStack();

} // extern "C"
