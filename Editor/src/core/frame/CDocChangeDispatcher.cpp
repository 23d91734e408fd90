/*
 * Collects change notices in a locked queue and applies them, merged, to the sidebar sheets and
 * then the refresh callback. Drain empties the queue in passes, and its handling flag turns nested
 * calls away.
 */
#include "CDocChangeDispatcher.h"

#include <utility>

namespace editor
{

void CDocChangeDispatcher::Post(DocChange change)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Waiting.push_back(std::move(change));
}

void CDocChangeDispatcher::Notify(DocChange change)
{
    Post(std::move(change));
    if (!m_bHandling)
        Drain();
}

void CDocChangeDispatcher::Drain()
{
    if (m_bHandling)
        return;
    m_bHandling = true;
    for (;;)
    {
        std::vector<DocChange> waiting;
        {
            std::lock_guard<std::mutex> hold(m_Lock);
            // Swapping empties the queue in one step, so the lock is free again before Apply runs
            // and a Post made meanwhile lands in the next pass.
            waiting.swap(m_Waiting);
        }
        if (waiting.empty())
            break;
        DocChange first = std::move(waiting.front());
        waiting.erase(waiting.begin());
        // With A, B and C waiting, A is the base and B and C are merged into it.
        Apply(MergeDocChanges(std::move(first), std::move(waiting)));
    }
    m_bHandling = false;
}

void CDocChangeDispatcher::Apply(const DocChange& change)
{
    if (m_pSheets != nullptr && m_pSheets->HasSheets())
    {
        const DocChangeUpdates updates = DecideDocChangeUpdates(change);
        if (updates.outlineMarks)
            m_pSheets->UpdateOutlineMarks();
        if (updates.propertiesSheet)
            m_pSheets->UpdateProperties();
        if (updates.transformSheet)
            m_pSheets->UpdateTransform();
        if (updates.addRows || updates.removeRows)
        {
            for (CTxWorldObject* object : change.objects)
            {
                // Adding wins when both row flags are set.
                if (updates.addRows)
                    m_pSheets->AddOutlineRow(object);
                else
                    m_pSheets->RemoveOutlineRow(object);
            }
            m_pSheets->RedrawSidebar();
        }
        if (updates.allSheets)
            m_pSheets->UpdateAllSheets();
    }
    // Runs even without sheets.
    if (m_Refresh)
        m_Refresh();
}

} // namespace editor
