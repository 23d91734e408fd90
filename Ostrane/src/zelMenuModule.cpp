/*
 * Keeps a menu's visuals and its ordered selections, lays the selections out along a line and
 * tracks the active one. Adding a selection recomputes the bounds of the whole list, and lookup by
 * point tests those stored bounds. Stepping forward or back moves through the same order and wraps
 * at the ends. Destroy gives up the references to the entries.
 */
#include "zelMenuModule.h"

CZelMenuModule::CZelMenuModule(CZelGameEngine* engine, const CZelString& name) : m_pGameEngine(engine)
{
    SetName(name.GetString());
}

CZelMenuModule::~CZelMenuModule()
{
    m_Visuals.ClearAndFreeHeap();
    m_Selections.ClearAndFreeHeap();
}

// Edges count as inside and depth is ignored. Where boxes overlap or touch, the earlier entry in
// the list wins.
CZelMenuSelection* CZelMenuModule::GetSelectionByPoint(const VDouble& point)
{
    for (ZELDWORD i = 0; i < m_Selections.GetSize(); ++i)
    {
        CZelMenuSelection* s = m_Selections[i];
        if (s == nullptr)
            continue;
        VTriple lo;
        VTriple hi;
        s->_GetBounds(lo, hi);
        if (lo.x <= point.x && point.x <= hi.x && lo.y <= point.y && point.y <= hi.y)
            return s;
    }
    return nullptr;
}

void CZelMenuModule::_SetActiveSelection(ZELDWORD index)
{
    // An index out of range leaves the active selection as it was.
    if (index < m_Selections.GetSize())
        _SetActiveSelection(m_Selections[index]);
}

void CZelMenuModule::_SetActiveSelection(CZelMenuSelection* selection)
{
    // Takes no reference, so the pointer relies on the entry staying alive in the list.
    m_pActiveSelection = selection;
}

void CZelMenuModule::IncrementActiveSelection()
{
    const ZELDWORD count = m_Selections.GetSize();
    for (ZELDWORD i = 0; i < count; ++i)
    {
        // With no active selection nothing matches and the call does nothing. With three entries,
        // index 2 steps to (2 + 1) % 3 = 0.
        if (m_Selections[i] == m_pActiveSelection && m_pActiveSelection != nullptr)
        {
            _SetActiveSelection(m_Selections[(i + 1) % count]);
            return;
        }
    }
}

void CZelMenuModule::DecrementActiveSelection()
{
    const ZELDWORD count = m_Selections.GetSize();
    for (ZELDWORD i = 0; i < count; ++i)
    {
        if (m_Selections[i] == m_pActiveSelection && m_pActiveSelection != nullptr)
        {
            // Adding count first keeps the unsigned index from going below zero: with three
            // entries, index 0 steps to (0 + 3 - 1) % 3 = 2.
            _SetActiveSelection(m_Selections[(i + count - 1) % count]);
            return;
        }
    }
}

void CZelMenuModule::_AddMenuVisual(CZelMenuVisual* visual)
{
    // No AddRef is made here, yet Destroy releases each entry.
    m_Visuals.Add(visual);
}

void CZelMenuModule::_AddMenuSelection(CZelMenuSelection* selection, int index)
{
    const ZELDWORD count = m_Selections.GetSize();
    ZELDWORD at = count;
    // A negative index or one beyond the end appends.
    if (index >= 0 && static_cast<ZELDWORD>(index) <= count)
        at = static_cast<ZELDWORD>(index);
    m_Selections.InsertAt(at, selection);

    // Entries sit along the line from the pivot in steps of delta, each box centred on its place.
    VTriple centre = m_vPivot;
    const VTriple half = {m_vDims.x / 2.0f, m_vDims.y / 2.0f, m_vDims.z / 2.0f};
    // Every entry is placed again, since an insertion shifts those behind it. With pivot x 100,
    // delta x 50 and width 40, entry 0 spans 80 to 120 and entry 1 spans 130 to 170.
    for (ZELDWORD k = 0; k < m_Selections.GetSize(); ++k)
    {
        CZelMenuSelection* s = m_Selections[k];
        if (s != nullptr)
        {
            const VTriple lo = {centre.x - half.x, centre.y - half.y, centre.z - half.z};
            const VTriple hi = {centre.x + half.x, centre.y + half.y, centre.z + half.z};
            s->_SetBounds(lo, hi);
        }
        // Advances for null entries too, so an empty slot keeps its place on the line.
        centre.x += m_vDelta.x;
        centre.y += m_vDelta.y;
        centre.z += m_vDelta.z;
    }
}

void CZelMenuModule::_GetMenuSelectionBox(ZELDWORD id, VTriple& minimum, VTriple& maximum)
{
    // The first entry with this ID is used, and its position in the list, not the ID, sets the
    // offset. Without a match both outputs stay untouched.
    for (ZELDWORD i = 0; i < m_Selections.GetSize(); ++i)
    {
        const CZelMenuSelection* s = m_Selections[i];
        if (s == nullptr || s->_GetID() != id)
            continue;
        const float k = static_cast<float>(i);
        minimum.x = m_vPivot.x + k * m_vDelta.x;
        minimum.y = m_vPivot.y + k * m_vDelta.y;
        minimum.z = m_vPivot.z + k * m_vDelta.z;
        maximum.x = minimum.x + m_vDims.x;
        maximum.y = minimum.y + m_vDims.y;
        maximum.z = minimum.z + m_vDims.z;
        return;
    }
}

void CZelMenuModule::Destroy()
{
    for (ZELDWORD i = 0; i < m_Visuals.GetSize(); ++i)
        if (m_Visuals[i] != nullptr)
            m_Visuals[i]->Release();
    for (ZELDWORD i = 0; i < m_Selections.GetSize(); ++i)
        if (m_Selections[i] != nullptr)
            m_Selections[i]->Release();
    m_Visuals.Clear();
    m_Selections.Clear();
    // The active selection pointed into the released list and would dangle. With the arrays empty
    // as well, a second call releases nothing.
    m_pActiveSelection = nullptr;
}
