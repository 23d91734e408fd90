/*
 * Carries messages from the worker's thread to a handler run on the draining thread, in arrival
 * order. One mutex guards the items and flags; one condition variable wakes both senders waiting
 * for a reply and a thread waiting for work. Closing ends either wait.
 */
#include "UpdaterQueue.h"

void UpdaterQueue::SetWakeFunction(std::function<void()> wake)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_wake = std::move(wake);
}

// The caller must already hold m_lock; locking again here would deadlock.
void UpdaterQueue::Push(Item item)
{
    // One wake per batch: while messages wait, a drain is already due or running, and it takes
    // everything up to the empty queue. A download posts two messages per block.
    const bool wasEmpty = m_items.empty();
    m_items.push_back(std::move(item));
    m_changed.notify_all();
    if (wasEmpty && m_wake)
        m_wake();
}

long UpdaterQueue::Send(const UpdaterMessage& message)
{
    auto reply = std::make_shared<Reply>();
    std::unique_lock<std::mutex> guard(m_lock);
    if (m_closed)
        return 0;
    Push(Item{message, reply});
    // Waiting gives up m_lock so that Drain can run. The reply is shared because a close may end
    // this wait while Drain still holds the item.
    m_changed.wait(guard, [&] { return reply->done || m_closed; });
    return reply->done ? reply->result : 0;
}

void UpdaterQueue::Post(const UpdaterMessage& message)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_closed)
        Push(Item{message, nullptr});
}

void UpdaterQueue::Drain(const std::function<long(const UpdaterMessage&)>& handler)
{
    std::unique_lock<std::mutex> guard(m_lock);
    if (m_draining)
        return;
    m_draining = true;
    while (!m_items.empty() && !m_closed)
    {
        Item item = std::move(m_items.front());
        m_items.pop_front();
        // The handler runs unlocked, so it may itself post, close the queue or start a nested
        // drain without deadlocking.
        guard.unlock();
        const long result = handler(item.message);
        guard.lock();
        if (item.reply)
        {
            item.reply->result = result;
            item.reply->done = true;
            m_changed.notify_all();
        }
    }
    m_draining = false;
}

bool UpdaterQueue::WaitForMessage()
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_changed.wait(guard, [&] { return !m_items.empty() || m_closed; });
    return !m_items.empty() && !m_closed;
}

void UpdaterQueue::Close()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_closed = true;
    m_items.clear();
    m_wake = nullptr;
    m_changed.notify_all();
}

bool UpdaterQueue::IsClosed() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_closed;
}
