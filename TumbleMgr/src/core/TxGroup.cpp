/*
 * Keeps an ordered list of object pointers together with an id. The methods here call no AddRef
 * when they add an object and no Release when they remove one; only Clear can release, when asked.
 * AddElement accepts duplicates and null, while EnsureElement and EnsureNotElement bring an object
 * to one state whatever the list held before.
 */
#include "TxGroup.h"

#include <cstring>

#include "zelString.h"

CTxGroup::CTxGroup(long id, const char* name) : m_nID(id)
{
    // Without a name, id 7 becomes "Group #7"; an id of 0 or below sets no name.
    if (name != nullptr)
        SetName(name);
    else if (id > 0)
        SetName(FormatString("Group #%ld", id).GetString());
}

CTxGroup::~CTxGroup() = default;

void CTxGroup::AddElement(CTxObject* object)
{
    m_Elements.Add(object);
}

void CTxGroup::RemoveElement(ZELDWORD index)
{
    if (index < m_Elements.GetSize())
        m_Elements.RemoveAt(index, 1);
}

void CTxGroup::RemoveElement(CTxObject* object)
{
    for (ZELDWORD i = 0; i < m_Elements.GetSize(); ++i)
    {
        if (m_Elements[i] == object)
        {
            m_Elements.RemoveAt(i, 1);
            return;
        }
    }
}

void CTxGroup::EnsureElement(CTxObject* object)
{
    if (!IsInGroup(object))
        m_Elements.Add(object);
}

void CTxGroup::EnsureNotElement(CTxObject* object)
{
    // The index stays put after a removal, because the next element moves into that place: in A,
    // A, B the second A would otherwise be skipped.
    for (ZELDWORD i = 0; i < m_Elements.GetSize();)
    {
        if (m_Elements[i] == object)
            m_Elements.RemoveAt(i, 1);
        else
            ++i;
    }
}

void CTxGroup::Clear(int release)
{
    // Releases once per entry, so an object listed twice loses two references.
    if (release)
        for (ZELDWORD i = 0; i < m_Elements.GetSize(); ++i)
            if (m_Elements[i] != nullptr)
                m_Elements[i]->Release();
    m_Elements.Clear();
}

long CTxGroup::GetID() const
{
    return m_nID;
}
void CTxGroup::SetID(long id)
{
    m_nID = id;
}

CTxObject* CTxGroup::GetElement(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (ZELDWORD i = 0; i < m_Elements.GetSize(); ++i)
        if (m_Elements[i] != nullptr && std::strcmp(m_Elements[i]->GetName(), name) == 0)
            return m_Elements[i];
    return nullptr;
}

CTxObject* CTxGroup::GetElement(ZELDWORD index)
{
    return index < m_Elements.GetSize() ? m_Elements[index] : nullptr;
}

ZELDWORD CTxGroup::GetSize() const
{
    return m_Elements.GetSize();
}

int CTxGroup::IsInGroup(const char* name)
{
    return GetElement(name) != nullptr ? 1 : 0;
}

int CTxGroup::IsInGroup(CTxObject* object)
{
    for (ZELDWORD i = 0; i < m_Elements.GetSize(); ++i)
        if (m_Elements[i] == object)
            return 1;
    return 0;
}
