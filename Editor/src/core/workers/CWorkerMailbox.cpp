/*
 * Hands closures from worker threads to the interface thread through one locked queue. A posted
 * entry has no state; a sent one shares an integer with its waiting sender, which goes from queued
 * to running to done, or from queued to dropped. Each change of that integer is made under the
 * lock, and the condition variable wakes senders when an entry is done or the mailbox closes.
 */
#include "CWorkerMailbox.h"

namespace editor
{
namespace
{
constexpr int kQueued = 0;
constexpr int kRunning = 1;
constexpr int kDone = 2;
constexpr int kDropped = 3;
} // namespace

void CWorkerMailbox::SetWake(std::function<void()> wake)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Wake = std::move(wake);
}

int CWorkerMailbox::Pump()
{
    int run = 0;
    for (;;)
    {
        Entry entry;
        {
            std::lock_guard<std::mutex> hold(m_Lock);
            // Checked again before each task: a task that closes the mailbox ends this pump, and
            // one that posts another has it run in the same pump.
            if (m_bClosed || m_Tasks.empty())
                return run;
            entry = std::move(m_Tasks.front());
            m_Tasks.pop_front();
            if (entry.state != nullptr)
            {
                // A send that timed out leaves its entry in the queue, marked dropped; it is
                // skipped and not counted.
                if (*entry.state == kDropped)
                    continue;
                *entry.state = kRunning;
            }
        }
        entry.run();
        ++run;
        if (entry.state != nullptr)
        {
            std::lock_guard<std::mutex> hold(m_Lock);
            *entry.state = kDone;
            m_Changed.notify_all();
        }
    }
}

void CWorkerMailbox::Close()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_bClosed = true;
    // A task already running has left the queue, so its sender is not released here but when the
    // task is done.
    for (Entry& entry : m_Tasks)
        if (entry.state != nullptr)
            *entry.state = kDropped;
    m_Tasks.clear();
    m_Changed.notify_all();
}

bool CWorkerMailbox::IsClosed() const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_bClosed;
}

bool CWorkerMailbox::Post(Task task)
{
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        if (m_bClosed)
            return false;
        m_Tasks.push_back(Entry{std::move(task), nullptr});
    }
    Wake();
    return true;
}

bool CWorkerMailbox::Send(Task task, std::chrono::milliseconds limit)
{
    return SendEntry(std::move(task), &limit);
}

bool CWorkerMailbox::Send(Task task)
{
    return SendEntry(std::move(task), nullptr);
}

bool CWorkerMailbox::SendEntry(Task task, const std::chrono::milliseconds* limit)
{
    auto state = std::make_shared<int>(kQueued);
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        if (m_bClosed)
            return false;
        m_Tasks.push_back(Entry{std::move(task), state});
    }
    Wake();
    std::unique_lock<std::mutex> hold(m_Lock);
    const auto settled = [&state] { return *state == kDone || *state == kDropped; };
    if (limit == nullptr)
    {
        // Without a limit only Pump or Close ends this wait, so a call on the interface thread
        // would block itself.
        m_Changed.wait(hold, settled);
        return *state == kDone;
    }
    const auto deadline = std::chrono::steady_clock::now() + *limit;
    // With a limit of 100 ms, a task started at 90 ms that runs for 300 ms still makes Send return
    // true, after about 390 ms.
    if (!m_Changed.wait_until(hold, deadline, settled) && *state == kQueued)
    {
        // Not started in time: taken back, so the task (and what it refers to) is never run.
        *state = kDropped;
        return false;
    }
    // A task the interface thread has started is waited for: it uses the sender's data.
    m_Changed.wait(hold, settled);
    return *state == kDone;
}

void CWorkerMailbox::Wake()
{
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        // Copied under the lock and called outside it, so the wake may use the mailbox.
        wake = m_Wake;
    }
    if (wake)
        wake();
}

} // namespace editor
