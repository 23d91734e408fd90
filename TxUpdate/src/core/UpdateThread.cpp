/*
 * Runs the worker on its own thread and lets the owner stop it or wait for it. UpdateThreadProc
 * sets m_finished under m_lock and signals m_ended; WaitForEnd and the destructor read the flag
 * under the same lock.
 */
#include "UpdateThread.h"

#include "UpdaterMessages.h"

UpdateThread::UpdateThread(IUpdaterWindow& window, IProgramStarter& starter) : m_worker(window, m_inbox, starter) {}

UpdateThread::~UpdateThread()
{
    if (!m_thread.joinable())
        return;
    std::unique_lock<std::mutex> guard(m_lock);
    const bool finished = m_finished;
    guard.unlock();
    if (finished)
        m_thread.join();
    else
        m_thread.detach();
}

void UpdateThread::Start()
{
    m_thread = std::thread([this] { UpdateThreadProc(); });
}

void UpdateThread::UpdateThreadProc()
{
    m_worker.RunUpdate();
    std::lock_guard<std::mutex> guard(m_lock);
    m_finished = true;
    m_ended.notify_all();
}

void UpdateThread::RequestStop()
{
    m_inbox.Post(WM_UPDATER_STOP);
}

bool UpdateThread::WaitForEnd(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> guard(m_lock);
    // The deadline is fixed once, so after it passes the first wait returns at once and the 100 ms
    // wait paces the checks of IsInstalling.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        if (m_ended.wait_until(guard, deadline, [this] { return m_finished; }))
            return true;
        if (!m_worker.IsInstalling())
            return false;
        // An install is never abandoned half-way: keep waiting while it runs.
        m_ended.wait_for(guard, std::chrono::milliseconds(100), [this] { return m_finished; });
        if (m_finished)
            return true;
    }
}
