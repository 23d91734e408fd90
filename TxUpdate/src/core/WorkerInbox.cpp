/*
 * Queues the window's requests under a lock and turns a stop or quit into a lasting flag.
 */
#include "WorkerInbox.h"

#include "UpdaterMessages.h"

void WorkerInbox::Post(unsigned message)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_messages.push_back(message);
}

bool WorkerInbox::CheckForStop()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Empties the whole queue, so a stop behind other messages counts at once.
    while (!m_messages.empty())
    {
        const unsigned message = m_messages.front();
        m_messages.pop_front();
        if (message == WM_UPDATER_STOP || message == WM_UPDATER_QUIT)
            m_stopped = true;
    }
    return !m_stopped;
}
