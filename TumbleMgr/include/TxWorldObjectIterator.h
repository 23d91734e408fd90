// Walking a level's world objects across the containers that hold them: linked lists chained
// through CTxObject::GetNext, arrays, name-keyed maps and single objects, as one sequence. A walk
// yields every linked list to its end (lists in the order added), then the single objects, then
// the arrays, then the maps. Each source is walked once: to walk again, Clear and add anew. The
// containers must not change during a walk. CTxWorldObjectList stands in for another object.
#pragma once

#include "TxWorldObject.h"
#include "zelArray.h"
#include "zelMap.h"
#include "zelString.h"

// The sources of a walk that are not linked lists: single objects first (first added first),
// then arrays (element by element), then maps (in their traversal order).
template <typename K, typename V> class T_ZELIterator
{
public:
    void Clear()
    {
        m_Maps.Clear();
        m_Arrays.Clear();
        m_Singles.Clear();
        m_nIndex = 0;
    }
    // The map's traversal begins now.
    void Add(T_ZELMap<K, V>* map)
    {
        map->BeginTraversal();
        m_Maps.Add(map);
    }
    void Add(T_ZELArray<V>* array) { m_Arrays.Add(array); }
    void Add(const V& object) { m_Singles.Add(object); }

    // 1 with the next element, 0 when every source is exhausted.
    int GetNextElement(V& out)
    {
        if (m_Singles.GetSize() != 0)
        {
            out = m_Singles[0];
            m_Singles.RemoveAt(0);
            return 1;
        }
        while (m_Arrays.GetSize() != 0)
        {
            T_ZELArray<V>* array = m_Arrays[0];
            if (m_nIndex < array->GetSize())
            {
                out = (*array)[m_nIndex++];
                return 1;
            }
            m_Arrays.RemoveAt(0);
            m_nIndex = 0;
        }
        while (m_Maps.GetSize() != 0)
        {
            if (m_Maps[0]->GetNextElement(out))
                return 1;
            m_Maps.RemoveAt(0);
        }
        return 0;
    }

private:
    T_ZELArray<T_ZELMap<K, V>*> m_Maps;  // not owned
    T_ZELArray<T_ZELArray<V>*> m_Arrays; // not owned
    T_ZELArray<V> m_Singles;
    ZELDWORD m_nIndex = 0;
};

class TX_API CTxWorldObjectIterator
{
public:
    // Null arguments are ignored; an empty array is skipped.
    void AddLinkedList(CTxWorldObject* first);
    void AddArray(T_ZELArray<CTxWorldObject*>* array);
    void AddObject(CTxWorldObject* object);
    void AddMap(T_ZELMap<CZelString, CTxWorldObject*>* map);
    void Clear();
    CTxWorldObject* GetFirstWorldObject();
    CTxWorldObject* GetNextWorldObject();

private:
    T_ZELIterator<CZelString, CTxWorldObject*> m_Sources;
    T_ZELArray<CTxWorldObject*> m_PendingLists;
    CTxWorldObject* m_pCurrent = nullptr; // inside the linked list being walked
};

// A world object standing in for a target (not owned): selection and name are the target's.
class TX_API CTxWorldObjectList : public CTxWorldObject
{
public:
    explicit CTxWorldObjectList(CTxWorldObject* target) : m_pTarget(target) {}
    int IsSelected() const override { return m_pTarget != nullptr ? m_pTarget->IsSelected() : 0; }
    void Select(int selected) override
    {
        if (m_pTarget != nullptr)
            m_pTarget->Select(selected);
    }
    const char* GetName() const override { return m_pTarget != nullptr ? m_pTarget->GetName() : ""; }
    CTxWorldObject* GetTarget() const { return m_pTarget; }

private:
    CTxWorldObject* m_pTarget;
};
