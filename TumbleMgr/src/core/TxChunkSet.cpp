/*
 * Wraps one base-library chunk set: each constructor makes a CZelChunkSet, the destructor gives it
 * up with Release, and the methods forward to it. The Append overloads for variants and properties
 * build on each other, reducing a property to its value and a value to a length and data pointer
 * for the raw Append.
 */
#include "TxChunkSet.h"

#include "TxProperty.h"
#include "TxRecordData.h"
#include "zelChunkSet.h"

CTxChunkSet::CTxChunkSet() : m_pChunkSet(new CZelChunkSet()) {}

CTxChunkSet::CTxChunkSet(const void* rawChunk) : m_pChunkSet(new CZelChunkSet(rawChunk)) {}

CTxChunkSet::CTxChunkSet(const char* name, ZELDWORD tag) : m_pChunkSet(new CZelChunkSet(name, tag)) {}

CTxChunkSet::~CTxChunkSet()
{
    m_pChunkSet->Release();
}

void CTxChunkSet::SetName(const char* name)
{
    m_pChunkSet->SetName(name);
}
const char* CTxChunkSet::GetName() const
{
    return m_pChunkSet->GetName();
}
void CTxChunkSet::Reset(const char* name, ZELDWORD tag)
{
    m_pChunkSet->Reset(name, tag);
}

void CTxChunkSet::Append(ZELDWORD size, ZELDWORD tag, const char* name, TXVarType type, const void* data)
{
    // The type is cast by number, so TXVarType and ZelVarType must keep equal values for the same
    // type.
    m_pChunkSet->Append(size, tag, name, static_cast<ZelVarType>(type), data);
}

void CTxChunkSet::Append(const CTxChunkSet* chunkSet)
{
    if (chunkSet != nullptr)
        m_pChunkSet->Append(chunkSet->m_pChunkSet);
}

void CTxChunkSet::Append(const CTxVariant* value, const char* name, ZELDWORD tag)
{
    TxRecordData data;
    // A null value, or one TxGetRecordData refuses, adds no record and gives the caller no sign of
    // it.
    if (value != nullptr && TxGetRecordData(*value, data))
        Append(data.length, tag, name, value->GetType(), data.data);
}

void CTxChunkSet::Append(const CTxProperty* property)
{
    // Only the property's value and name are passed on, under the property tag.
    if (property != nullptr)
        Append(&property->GetValue(), property->GetName(), TX_CHUNK_PROPERTY);
}

void CTxChunkSet::AppendDirect(ZELDWORD size, const void* data)
{
    m_pChunkSet->AppendDirect(size, data);
}
ZELDWORD CTxChunkSet::GetTag() const
{
    return m_pChunkSet->GetTag();
}
ZELDWORD CTxChunkSet::GetDataSize() const
{
    return m_pChunkSet->GetDataSize();
}
ZELDWORD CTxChunkSet::GetTotalSize() const
{
    return m_pChunkSet->GetTotalSize();
}
const void* CTxChunkSet::GetData() const
{
    return m_pChunkSet->GetData();
}
const void* CTxChunkSet::GetRawChunk() const
{
    return m_pChunkSet->GetRawChunk();
}
