// The worker's side of the stop request. The window posts WM_UPDATER_STOP or WM_UPDATER_QUIT;
// the worker looks at its stop tests. A stop, once taken, holds for every later test, so a
// worker that unwinds through several stop tests ends at each of them.
#pragma once

#include <deque>
#include <mutex>

class WorkerInbox
{
public:
    void Post(unsigned message);
    // False when the worker has been told to stop. Other messages are taken and dropped.
    bool CheckForStop();

private:
    std::mutex m_lock;
    std::deque<unsigned> m_messages;
    bool m_stopped = false;
};
