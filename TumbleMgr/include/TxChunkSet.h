// One chunk record under construction with its nested children, over the base library's chunk
// set. Build a set (name, tag), append children (values, fixed records, nested sets built the
// same way), append it to its parent, and write the outermost set with CTxStream::WriteChunk.
#pragma once

#include "TxObject.h"

class CTxProperty;
class CTxVariant;
class CZelChunkSet;

class TX_API CTxChunkSet : public CTxObject
{
public:
    // No header of its own: appended records form a plain sequence until Reset.
    CTxChunkSet();
    // A copy of an existing record (the program's own bytes: the size field is trusted).
    explicit CTxChunkSet(const void* rawChunk);
    // A new type-7 record with that name and tag and no children.
    CTxChunkSet(const char* name, ZELDWORD tag);
    ~CTxChunkSet() override;

    // The record's name.
    void SetName(const char* name) override;
    const char* GetName() const override;

    void Reset(const char* name, ZELDWORD tag);
    void Append(ZELDWORD size, ZELDWORD tag, const char* name, TXVarType type, const void* data);
    // Another set's record as a nested child; nothing for null.
    void Append(const CTxChunkSet* chunkSet);
    // The value as a child of its own type (the flag word is not stored); nothing for types
    // without a record form.
    void Append(const CTxVariant* value, const char* name, ZELDWORD tag);
    // The property's value under its name with tag 0x80000107.
    void Append(const CTxProperty* property);
    void AppendDirect(ZELDWORD size, const void* data);

    ZELDWORD GetTag() const;
    ZELDWORD GetDataSize() const;
    ZELDWORD GetTotalSize() const;
    const void* GetData() const;
    const void* GetRawChunk() const;
    CZelChunkSet* GetInternalData() const { return m_pChunkSet; }

private:
    CZelChunkSet* m_pChunkSet; // owned
};
