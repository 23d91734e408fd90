/*
 * Wraps a mutex with a rank and, when ZEL_CHECKS is on, reports locks taken in the wrong order.
 * Each thread keeps its own list of held mutexes, so the bookkeeping needs no lock: lock checks
 * the list, waits, then adds the mutex, and unlock takes it out.
 */
#include <cstdio>

#include "zelCheck.h"
#include "zelThread.h"

namespace
{

#if ZEL_CHECKS
// The ranked mutexes the calling thread holds, in the order it took them. Deeper nesting than
// this is not followed (a lock order that deep is a fault of its own).
constexpr int kMaxHeld = 32;
thread_local const CZELRankedMutex* t_held[kMaxHeld];
thread_local int t_heldCount = 0;

void NoteTaken(const CZELRankedMutex* mutex)
{
    if (t_heldCount < kMaxHeld)
        t_held[t_heldCount] = mutex;
    ++t_heldCount;
}

void CheckOrder(const CZELRankedMutex* mutex)
{
    const int held = t_heldCount < kMaxHeld ? t_heldCount : kMaxHeld;
    for (int i = 0; i < held; ++i)
    {
        // Ranks must rise strictly, so an equal rank is reported too: holding 2, a thread may take
        // 3 but not 2 or 1.
        if (t_held[i]->GetRank() < mutex->GetRank())
            continue;
        char message[256];
        std::snprintf(message, sizeof message,
                      "lock order: \"%s\" (rank %d) taken while \"%s\" (rank %d) is held; take the lower rank first",
                      mutex->GetName(), mutex->GetRank(), t_held[i]->GetName(), t_held[i]->GetRank());
        zelCheckFailed(message, __FILE__, __LINE__);
    }
}

void NoteReleased(const CZELRankedMutex* mutex)
{
    const int held = t_heldCount < kMaxHeld ? t_heldCount : kMaxHeld;
    for (int i = held - 1; i >= 0; --i)
    {
        if (t_held[i] != mutex)
            continue;
        // Closes the gap, so mutexes may be released in another order than taken: A, B, C without
        // B becomes A, C.
        for (int j = i; j + 1 < held; ++j)
            t_held[j] = t_held[j + 1];
        break;
    }
    if (t_heldCount > 0)
        --t_heldCount;
}
#else
void NoteTaken(const CZELRankedMutex*) {}
void CheckOrder(const CZELRankedMutex*) {}
void NoteReleased(const CZELRankedMutex*) {}
#endif

} // namespace

void CZELRankedMutex::lock()
{
    // Checked before waiting, since a wrong order could block here for good and go unreported.
    CheckOrder(this);
    m_Mutex.lock();
    NoteTaken(this);
}

bool CZELRankedMutex::try_lock()
{
    if (!m_Mutex.try_lock())
        return false;
    NoteTaken(this);
    return true;
}

void CZELRankedMutex::unlock()
{
    NoteReleased(this);
    m_Mutex.unlock();
}
