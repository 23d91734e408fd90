#include "CPlayThreadMutex.h"

#include "zelCheck.h"

namespace editor
{

CPlayMutex& CPlayMutex::Get()
{
    static CPlayMutex mutex;
    return mutex;
}

void CPlayMutex::Lock()
{
    if (IsHeldByThisThread())
    {
        ++m_nDepth;
        return;
    }
    m_Mutex.lock();
    m_Owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    m_nDepth = 1;
}

void CPlayMutex::Unlock()
{
    ZEL_CHECK_RET(IsHeldByThisThread(), , "the play lock is released by the thread that holds it");
    if (--m_nDepth > 0)
        return;
    m_Owner.store(std::thread::id(), std::memory_order_relaxed);
    m_Mutex.unlock();
}

bool CPlayMutex::IsHeldByThisThread() const
{
    // Only this thread stores its own id, so a relaxed read that sees it is exact.
    return m_Owner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

} // namespace editor
