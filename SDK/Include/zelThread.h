// A system thread with a synchronous one-message hand-off between its owner and the thread.
//
// The owner passes one message (an id and a pointer) at a time with SendThreadMessage, which
// returns only once the thread has finished with it and asks for the next one through
// GetThreadMessage. Message -2 asks the thread to end; a procedure that uses the hand-off
// loops on GetThreadMessage and returns when it receives -2.
//
// Only the owner calls Begin, End, Wait, SendThreadMessage and the destructor, and from one
// thread at a time; only the thread calls GetThreadMessage. A message's data stays the
// sender's until SendThreadMessage returns. An object set to delete itself must not be
// touched by its owner once the procedure may have returned.
#pragma once

#include <atomic>
#include <mutex>

#include "zelSync.h"
#include "zelTypes.h"

typedef ZELDWORD (*ZELTHREADPROC)(void* data);
typedef unsigned long ZELTHREADHANDLE; // the system thread, 0 when none

class ZEL_API CZELThread
{
public:
    enum EPriority
    {
        PriorityLowest = 0,
        PriorityNormal = 1,
        PriorityHighest = 2,
    };

    CZELThread(ZELTHREADPROC proc, void* data, bool autoDelete);
    // Ends the thread first (End).
    virtual ~CZELThread();

    CZELThread(const CZELThread&) = delete;
    CZELThread& operator=(const CZELThread&) = delete;

    // Starts the thread and returns once it runs. A thread object runs one thread in its life:
    // later calls do nothing, as does a call when the system cannot create the thread.
    void Begin();
    // Asks a running thread to end (message -2) and waits until its procedure has returned;
    // nothing when the thread never started.
    void End();
    // 0 when the thread has finished or never ran, -1 when the seconds ran out first.
    int Wait(int seconds);
    // An EPriority; other values and a thread that does not run are ignored.
    void SetPriority(int priority);

    // On the thread: hands the previous message back to its sender, then waits at most the
    // given seconds (a negative count waits without limit) for the next. 0 with a message,
    // -2 (id set) when the message is -2, -1 when the time ran out (nothing copied). Either
    // output may be null.
    int GetThreadMessage(int* id, void** data, int seconds);
    // On the owner: hands one message to the thread and returns when the thread asks for the
    // next one, or once its procedure has returned; message -2 returns at once.
    void SendThreadMessage(int id, void* data);

    bool GetAutoDelete() const;
    void SetAutoDelete(bool autoDelete);
    ZELTHREADHANDLE GetThreadHandle() const { return m_hThread.load(); }
    ZELTHREADPROC GetThreadProc() const { return m_pProc; }
    void* GetThreadProcData() const { return m_pProcData; }
    // The lock the thread holds while it runs; free once its procedure has returned.
    ZELMUTEX* GetTerminationMutex() { return &m_hTermination; }

private:
    static void* ThreadEntry(void* self);

    ZELTHREADPROC m_pProc;
    void* m_pProcData;
    std::atomic<ZELTHREADHANDLE> m_hThread{0};
    std::atomic<int> m_nSystemId{0}; // kernel id of the running thread, for priorities

    // Hand-off: three locks used in rotation, one result per rotation position.
    ZELMUTEX m_hHandOff[3];
    int m_nResult[3];
    int m_nReceiveIndex = 0; // thread side
    int m_nSendIndex = 0;    // owner side
    int m_nMessageId = 0;
    void* m_pMessageData = nullptr;

    std::atomic<bool> m_bStarted{false};
    std::atomic<bool> m_bBeginReturned{false};

    // Guards the end-of-thread decision between self-deletion and an owner ending the thread.
    ZELMUTEX m_hState;
    bool m_bAutoDelete;
    bool m_bEnding = false;
    bool m_bDeletingItself = false; // set on the thread just before it deletes the object

    ZELMUTEX m_hTermination = nullptr; // created by the thread as it starts
    ZELEVENT m_hFinished;              // set when the procedure has returned
    bool m_bBegun = false;
    bool m_bJoinable = false;
    ZELTHREADHANDLE m_hJoin = 0;
};

// A new thread object on the general heap, begun at once when asked; null when it could not
// be made.
ZEL_API CZELThread* zelCreateThread(ZELTHREADPROC proc, void* data, bool startNow, bool autoDelete);
// Ends the thread and deletes the object; nothing for null. An object set to delete itself is
// deleted here too when it is still there to be passed in: End keeps a running thread from
// deleting itself, and one that never ran never would.
ZEL_API void zelDestroyThread(CZELThread* thread);

// A mutex with a place in a lock order. A thread takes ranked mutexes in rising rank order only
// (a higher rank is taken later, under a lower one); in test and debug builds taking one whose
// rank is not above every ranked mutex the thread holds is a broken rule (zelCheck.h) that names
// both. try_lock never waits, so it is not checked, only recorded. Meets the standard Lockable
// requirements: std::lock_guard, std::unique_lock and std::condition_variable_any take it.
class ZEL_API CZELRankedMutex
{
public:
    // The name is kept, not copied: pass a literal.
    CZELRankedMutex(int rank, const char* name) : m_nRank(rank), m_pName(name) {}
    CZELRankedMutex(const CZELRankedMutex&) = delete;
    CZELRankedMutex& operator=(const CZELRankedMutex&) = delete;

    void lock();
    bool try_lock();
    void unlock();

    int GetRank() const { return m_nRank; }
    const char* GetName() const { return m_pName; }

private:
    std::mutex m_Mutex;
    const int m_nRank;
    const char* const m_pName;
};
