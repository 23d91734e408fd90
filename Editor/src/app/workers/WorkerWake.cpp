/*
 * Carries a worker's wake to the interface thread, merging repeated wakes and ignoring those that
 * outlive the owner.
 */
#include "WorkerWake.h"

#include <wx/app.h>

namespace editor
{

CWorkerWake::CWorkerWake(std::function<void()> pump) : m_State(std::make_shared<State>())
{
    m_State->pump = std::move(pump);
}

CWorkerWake::~CWorkerWake()
{
    m_State.reset();
}

std::function<void()> CWorkerWake::GetWake() const
{
    std::weak_ptr<State> weak = m_State;
    return [weak] {
        std::shared_ptr<State> state = weak.lock();
        if (state == nullptr || wxTheApp == nullptr || state->queued.exchange(true))
            return;
        wxTheApp->CallAfter([weak] {
            // Interface thread: the dialog may have gone meanwhile.
            if (std::shared_ptr<State> alive = weak.lock())
            {
                // Cleared before the pump runs, so that a wake arriving during it queues another
                // pump and its work is not missed.
                alive->queued = false;
                alive->pump();
            }
        });
    };
}

} // namespace editor
