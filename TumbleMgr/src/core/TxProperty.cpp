/*
 * Keeps one named value: a bounded name, an optional display name, a category and a CTxVariant
 * that does the actual storing. Assignments from plain types go straight to the variant, and names
 * pass through CopyName, so they stay terminated and within TX_MAX_NAME_LENGTH. Objects are
 * counted, and Release deletes the object when its count reaches zero, through the class's own
 * operator delete.
 */
#include "TxProperty.h"

#include <cstring>

#include "TxMemory.h"
#include "zelCRC32.h"

namespace
{

constexpr const char* kDefaultCategory = "General";

// Copies at most TX_MAX_NAME_LENGTH characters; null gives the empty name.
void CopyName(char* destination, const char* source)
{
    // strnlen stops at the limit, so a longer name is cut there and the source needs no terminator
    // within that range.
    const std::size_t length = source != nullptr ? strnlen(source, TX_MAX_NAME_LENGTH) : 0;
    // The source may lie inside the destination buffer, hence memmove, and the terminator is
    // written only after the move so it cannot overwrite characters still to be copied.
    if (length != 0 && destination != source)
        std::memmove(destination, source, length);
    destination[length] = 0;
}

} // namespace

void* CTxProperty::operator new(std::size_t size)
{
    // The tag given here must match the one in operator delete.
    return TxAllocate(TX_MEM_PROPERTY, size, __LINE__);
}

void CTxProperty::operator delete(void* block)
{
    TxFree(TX_MEM_PROPERTY, block);
}

CTxProperty::CTxProperty() : m_strCategory(kDefaultCategory) {}

CTxProperty::CTxProperty(const char* name) : m_strCategory(kDefaultCategory)
{
    SetName(name);
}

CTxProperty::CTxProperty(const char* name, const _TXVARIANT& value) : m_strCategory(kDefaultCategory), m_Value(value)
{
    SetName(name);
}

CTxProperty::CTxProperty(const char* name, const CTxVariant& value) : m_strCategory(kDefaultCategory), m_Value(value)
{
    SetName(name);
}

// The reference count is not taken from other: the holders of other hold nothing on the copy.
CTxProperty::CTxProperty(const CTxProperty& other) : m_strCategory(other.m_strCategory), m_Value(other.m_Value)
{
    CopyName(m_szName, other.m_szName);
    CopyName(m_szDisplayName, other.m_szDisplayName);
}

CTxProperty::~CTxProperty() = default;

CTxProperty& CTxProperty::operator=(const CTxProperty& other)
{
    if (this == &other)
        return *this;
    m_strCategory = other.m_strCategory;
    CopyName(m_szName, other.m_szName);
    CopyName(m_szDisplayName, other.m_szDisplayName);
    m_Value = other.m_Value;
    return *this;
}

// Replaces the value alone, as the overloads below do; name, display name and category stay.
CTxProperty& CTxProperty::operator=(const CTxVariant& value)
{
    m_Value = value;
    return *this;
}
CTxProperty& CTxProperty::operator=(void* data)
{
    m_Value = data;
    return *this;
}
CTxProperty& CTxProperty::operator=(int value)
{
    m_Value = value;
    return *this;
}
CTxProperty& CTxProperty::operator=(long value)
{
    m_Value = value;
    return *this;
}
CTxProperty& CTxProperty::operator=(double value)
{
    m_Value = value;
    return *this;
}
CTxProperty& CTxProperty::operator=(float value)
{
    m_Value = value;
    return *this;
}
CTxProperty& CTxProperty::operator=(unsigned long value)
{
    m_Value = value;
    return *this;
}
CTxProperty& CTxProperty::operator=(unsigned short value)
{
    m_Value = value;
    return *this;
}
CTxProperty& CTxProperty::operator=(unsigned char value)
{
    m_Value = value;
    return *this;
}
CTxProperty& CTxProperty::operator=(const zelwchar* text)
{
    m_Value = text;
    return *this;
}
CTxProperty& CTxProperty::operator=(const char* text)
{
    m_Value = text;
    return *this;
}

bool CTxProperty::operator==(const CTxProperty& other) const
{
    return std::strncmp(other.m_szName, m_szName, std::strlen(m_szName)) == 0 && m_Value == other.m_Value;
}

long CTxProperty::AddRef()
{
    return ++m_nRefCount;
}

long CTxProperty::Release()
{
    // The count is kept in a local because the member is gone once the object has deleted itself.
    const long count = --m_nRefCount;
    if (count == 0)
        delete this;
    return count;
}

long CTxProperty::GetRefCount() const
{
    return m_nRefCount;
}

void CTxProperty::GetChecksum(ZELDWORD& running) const
{
    // The checksum runs on from one call to the next, so changing the order of value and name
    // would change the result. The display name and category do not take part.
    m_Value.GetChecksum(running);
    const ZELDWORD length = static_cast<ZELDWORD>(std::strlen(m_szName));
    if (length != 0)
        zelCalcBlockChecksum32(m_szName, length, running);
}

void CTxProperty::SetName(const char* name)
{
    CopyName(m_szName, name);
}

const char* CTxProperty::GetDisplayName() const
{
    return m_szDisplayName[0] != 0 ? m_szDisplayName : m_szName;
}

void CTxProperty::SetDisplayName(const char* name)
{
    CopyName(m_szDisplayName, name);
}

char* CTxProperty::Format(const _TXPROPERTY& record, char* buffer, int size)
{
    CTxVariant value;
    value.Attach(record.value);
    char* text = value.AsString(buffer, size);
    // The record's data belongs to its owner.
    value.SetSelfDelete(0);
    return text;
}

CTxProperty::operator _TXPROPERTY() const
{
    _TXPROPERTY record{};
    CopyName(record.name, m_szName);
    // Copies the record as it stands, pointers included, so text or binary data still belongs to
    // this property and the result must not outlive that data.
    record.value = m_Value.GetRecord();
    return record;
}
