// Walking world objects across linked lists, single objects, arrays and maps.
#include "TxWorldObjectIterator.h"

// Hands out world objects one by one, taking linked lists before the arrays, maps and single
// objects held in m_Sources. m_pCurrent marks the place inside a list, and when that list ends the
// next pending one takes over. A list added midway is therefore walked before the remaining
// sources.
void CTxWorldObjectIterator::AddLinkedList(CTxWorldObject* first)
{
    if (first == nullptr)
        return;
    m_PendingLists.Add(first);
    m_Sources.Interrupt();
}

void CTxWorldObjectIterator::AddArray(T_ZELArray<CTxWorldObject*>* array)
{
    if (array != nullptr && array->GetSize() != 0)
        m_Sources.Add(array);
}

void CTxWorldObjectIterator::AddObject(CTxWorldObject* object)
{
    if (object != nullptr)
        m_Sources.Add(object);
}

void CTxWorldObjectIterator::AddMap(T_ZELMap<CZelString, CTxWorldObject*>* map)
{
    if (map != nullptr)
        m_Sources.Add(map);
}

void CTxWorldObjectIterator::Clear()
{
    m_Sources.Clear();
    m_PendingLists.Clear();
    m_nPendingList = 0;
    m_pCurrent = nullptr;
}

CTxWorldObject* CTxWorldObjectIterator::GetFirstWorldObject()
{
    m_pCurrent = nullptr;
    return GetNextWorldObject();
}

CTxWorldObject* CTxWorldObjectIterator::GetNextWorldObjectFromSources()
{
    // The step to the next object happens on the following call, so the object last returned must
    // still exist then.
    if (m_pCurrent != nullptr)
    {
        m_pCurrent = static_cast<CTxWorldObject*>(m_pCurrent->GetNext());
        if (m_pCurrent != nullptr)
            return m_pCurrent;
    }
    if (m_pCurrent == nullptr && m_nPendingList < m_PendingLists.GetSize())
        m_pCurrent = m_PendingLists[m_nPendingList++];
    if (m_pCurrent != nullptr)
        return m_pCurrent;
    CTxWorldObject* next = nullptr;
    return m_Sources.GetNextElement(next) ? next : nullptr;
}
