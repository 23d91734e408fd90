// How a worker wakes its dialog: the wake queues one call on the application object
// (wxTheApp->CallAfter, safe from any thread) that runs the dialog's pump on the interface
// thread. The call finds the dialog through a weak reference that the dialog drops when it goes,
// so a wake that arrives late runs nothing; wakes that come while a pump is already queued are
// merged into it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace editor
{

class CWorkerWake
{
public:
    // pump runs on the interface thread while this object lives.
    explicit CWorkerWake(std::function<void()> pump);
    ~CWorkerWake();
    CWorkerWake(const CWorkerWake&) = delete;
    CWorkerWake& operator=(const CWorkerWake&) = delete;

    // Callable from any thread.
    std::function<void()> GetWake() const;

private:
    struct State
    {
        std::function<void()> pump;
        std::atomic<bool> queued{false};
    };
    std::shared_ptr<State> m_State;
};

} // namespace editor
