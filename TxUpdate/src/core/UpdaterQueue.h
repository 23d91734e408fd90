// The worker's messages on their way to the window's thread.
//
// The worker sends or posts; the window's thread drains the queue in order. A send blocks until
// its message has been handled; once the queue is closed (the window is gone) every waiting and
// later send returns 0 at once and posts are dropped, so the worker can never hang on a window
// that no longer exists.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "UpdaterMessages.h"

class UpdaterQueue : public IUpdaterWindow
{
public:
    // Called (under the queue's lock, from the worker's thread) when a message arrives in an
    // empty queue, so a toolkit can schedule a drain on its own thread. Must not call back into
    // the queue.
    void SetWakeFunction(std::function<void()> wake);

    long Send(const UpdaterMessage& message) override;
    void Post(const UpdaterMessage& message) override;

    // Hands every waiting message, in order, to the handler and answers its sender. A call made
    // while a drain is running on the same queue (a modal box's nested event loop) does nothing;
    // the running drain takes the messages.
    void Drain(const std::function<long(const UpdaterMessage&)>& handler);
    // Blocks until a message waits or the queue is closed; false when closed and empty.
    bool WaitForMessage();

    // Answers waiting senders with 0 and refuses every later message.
    void Close();
    bool IsClosed() const;

private:
    struct Reply
    {
        bool done = false;
        long result = 0;
    };
    struct Item
    {
        UpdaterMessage message;
        std::shared_ptr<Reply> reply; // null for posted messages
    };

    void Push(Item item);

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Item> m_items;
    std::function<void()> m_wake;
    bool m_closed = false;
    bool m_draining = false;
};
