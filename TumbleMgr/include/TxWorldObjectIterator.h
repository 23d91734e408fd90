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

// A short list kept inside its owner: a walk names a handful of sources, and the level walks its
// objects several times a frame, so the first few entries take no heap. Entries past the inline
// ones go to a growable array; an allocation failure there drops the entry, as T_ZELArray does.
template <typename T, ZELDWORD N> class T_TxShortList
{
public:
    void Add(const T& x)
    {
        if (m_nCount < N)
        {
            m_Inline[m_nCount++] = x;
            return;
        }
        const ZELDWORD before = m_Overflow.GetSize();
        m_Overflow.Add(x);
        if (m_Overflow.GetSize() != before)
            ++m_nCount;
    }
    void Clear()
    {
        m_nCount = 0;
        m_Overflow.Clear();
    }
    ZELDWORD GetSize() const { return m_nCount; }
    T operator[](ZELDWORD i) const { return i < N ? m_Inline[i] : m_Overflow[i - N]; }

private:
    T m_Inline[N] = {};
    T_ZELArray<T> m_Overflow;
    ZELDWORD m_nCount = 0;
};

// The sources of a walk that are not linked lists: single objects first (first added first),
// then arrays (element by element), then maps (in their traversal order). Every object is asked
// for by the level's walk each frame, so the step inside an array is kept inline and short: the
// array being walked is remembered while nothing is waiting ahead of it (a single object added
// meanwhile comes first, as before).
template <typename K, typename V> class T_ZELIterator
{
public:
    void Clear()
    {
        m_Maps.Clear();
        m_Arrays.Clear();
        m_Singles.Clear();
        m_nMap = 0;
        m_nArray = 0;
        m_nSingle = 0;
        m_nIndex = 0;
        m_pArray = nullptr;
    }
    // The map's traversal begins now.
    void Add(T_ZELMap<K, V>* map)
    {
        map->BeginTraversal();
        m_Maps.Add(map);
    }
    void Add(T_ZELArray<V>* array) { m_Arrays.Add(array); }
    void Add(const V& object)
    {
        m_Singles.Add(object);
        m_pArray = nullptr;
    }
    // Something the caller walks ahead of these sources was added: the array step waits for it.
    void Interrupt() { m_pArray = nullptr; }

    // 1 with the next element, 0 when every source is exhausted.
    int GetNextElement(V& out)
    {
        if (m_pArray != nullptr && m_nIndex < m_pArray->GetSize())
        {
            out = (*m_pArray)[m_nIndex++];
            return 1;
        }
        return GetNextElementFromSources(out);
    }
    // The array step alone: 1 with the next element of the array being walked, else 0 (the
    // caller then goes the whole way with GetNextElement).
    int GetNextArrayElement(V& out)
    {
        if (m_pArray == nullptr || m_nIndex >= m_pArray->GetSize())
            return 0;
        out = (*m_pArray)[m_nIndex++];
        return 1;
    }

private:
    int GetNextElementFromSources(V& out)
    {
        if (m_nSingle < m_Singles.GetSize())
        {
            out = m_Singles[m_nSingle++];
            return 1;
        }
        while (m_nArray < m_Arrays.GetSize())
        {
            T_ZELArray<V>* array = m_Arrays[m_nArray];
            if (m_nIndex < array->GetSize())
            {
                m_pArray = array;
                out = (*array)[m_nIndex++];
                return 1;
            }
            ++m_nArray;
            m_nIndex = 0;
            m_pArray = nullptr;
        }
        while (m_nMap < m_Maps.GetSize())
        {
            if (m_Maps[m_nMap]->GetNextElement(out))
                return 1;
            ++m_nMap;
        }
        return 0;
    }

    static constexpr ZELDWORD kInlineSources = 8;
    T_TxShortList<T_ZELMap<K, V>*, kInlineSources> m_Maps;  // not owned
    T_TxShortList<T_ZELArray<V>*, kInlineSources> m_Arrays; // not owned
    T_TxShortList<V, kInlineSources> m_Singles;
    ZELDWORD m_nMap = 0;    // the map being walked
    ZELDWORD m_nArray = 0;  // the array being walked
    ZELDWORD m_nSingle = 0; // the next single object
    ZELDWORD m_nIndex = 0;  // the next element of the array being walked
    // The array being walked while no single object waits ahead of it, else null.
    T_ZELArray<V>* m_pArray = nullptr;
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
    // Inside an array with nothing added ahead of it the next element comes at once (no linked
    // list is being walked then: lists come before every other source).
    CTxWorldObject* GetNextWorldObject()
    {
        CTxWorldObject* next;
        if (m_Sources.GetNextArrayElement(next))
            return next;
        return GetNextWorldObjectFromSources();
    }

private:
    CTxWorldObject* GetNextWorldObjectFromSources();

    T_ZELIterator<CZelString, CTxWorldObject*> m_Sources;
    T_TxShortList<CTxWorldObject*, 4> m_PendingLists;
    ZELDWORD m_nPendingList = 0;          // the next linked list to walk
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
