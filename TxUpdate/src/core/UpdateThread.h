// The worker's thread and the window's handle on it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "CTxUpdateWorker.h"
#include "WorkerInbox.h"

class IProgramStarter;
class IUpdaterWindow;

class UpdateThread
{
public:
    UpdateThread(IUpdaterWindow& window, IProgramStarter& starter);
    // Joins a finished worker; one still running is left to end with the process.
    ~UpdateThread();

    void Start();
    // Posts the stop message; the worker notices it at its next stop test.
    void RequestStop();
    // Waits for the worker to end, up to the time-out, and without limit while it is installing.
    // True when it has ended.
    bool WaitForEnd(std::chrono::milliseconds timeout);

private:
    // The thread's entry: runs the update.
    void UpdateThreadProc();

    WorkerInbox m_inbox;
    CTxUpdateWorker m_worker;
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_ended;
    bool m_finished = false;
};
