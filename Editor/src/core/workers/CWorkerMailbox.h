// A dialog's liveness token and event queue, shared with the worker threads it starts. Workers
// reach their dialog only through it: Post queues a task that the interface thread runs later,
// Send queues one and waits (at most a given time) until it has run. The dialog's window pumps
// the queue on its interface thread and closes the mailbox before it goes: from then on every
// post is dropped, every waiting or later send returns false without its task having run, and no
// task can reach the dialog again.
//
// Threads: Pump, Close and SetWake belong to the interface thread; Post, Send and IsClosed may be
// called from any thread. The lock is a leaf: held only to queue, take or drop a task, never
// while a task runs or the wake is called. The wake (optional) is called on the posting thread
// after each queued task; it must not reach the dialog itself (the program's wake queues a pump
// on the application object, which finds the mailbox through a weak reference).
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace editor
{

class CWorkerMailbox
{
public:
    using Task = std::function<void()>;

    // Interface thread, before any worker starts.
    void SetWake(std::function<void()> wake);
    // Interface thread: runs every queued task in order; the number run. Nothing once closed.
    int Pump();
    // Interface thread: the dialog is going; queued tasks are dropped, waiting senders released.
    void Close();
    bool IsClosed() const;

    // Any thread: queues the task; false (dropped) once closed.
    bool Post(Task task);
    // Worker: queues the task and waits until the interface thread has run it: true. False when
    // the mailbox is or becomes closed, or the task has not started within limit: it is then
    // taken back and never runs.
    bool Send(Task task, std::chrono::milliseconds limit);
    bool Send(Task task);

private:
    struct Entry
    {
        Task run;
        std::shared_ptr<int> state; // sends only: 0 queued, 1 running, 2 done, 3 dropped
    };
    bool SendEntry(Task task, const std::chrono::milliseconds* limit);
    void Wake();

    mutable std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::deque<Entry> m_Tasks;
    std::function<void()> m_Wake;
    bool m_bClosed = false;
};

} // namespace editor
