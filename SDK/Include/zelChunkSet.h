// An in-memory chunk record under construction, or a plain growing run of records.
//
// A set with a header is one record of type 7: its buffer starts with the record's own header,
// whose size field the set keeps equal to the bytes used, followed by the child records that
// Append adds. A set without a header is a byte buffer of consecutive records. The buffer starts
// at 16 bytes and doubles as records are appended. The object's name is the record's name.
#pragma once

#include "zelChunk.h"
#include "zelObject.h"
#include "zelVariant.h"

class ZEL_API CZelChunkSet : public CZelObject
{
public:
    // Total size of a record with this name and data length (a null name counts as empty).
    static ZELDWORD GetChunkSize(const char* name, ZELDWORD dataLength);

    // A set without a header: capacity 16, nothing used.
    CZelChunkSet();
    // A record of type 7 with this name and tag and no children yet.
    CZelChunkSet(const char* name, ZELDWORD tag);
    // A copy of the whole record at rawChunk, sized by its own size field. Only for records the
    // program built itself: the size is trusted. A size below 10 gives an empty set.
    explicit CZelChunkSet(const void* rawChunk);
    // The same for bytes of outside origin: the record must fit in available bytes and its name
    // must end inside it, otherwise the set is empty (no buffer, no header, appends ignored).
    CZelChunkSet(const void* rawChunk, ZELDWORD available);
    ~CZelChunkSet() override;

    CZelChunkSet(const CZelChunkSet&) = delete;
    CZelChunkSet& operator=(const CZelChunkSet&) = delete;

    // Restarts a set with a header as an empty record with this name and tag.
    void Reset(const char* name, ZELDWORD tag);

    // Each Append adds one child record. Nothing happens for a set without a buffer, for null
    // arguments, or when the record would not fit the 32-bit size field.
    void Append(ZELDWORD dataLength, ZELDWORD tag, const char* name, ZelVarType type, const void* data);
    void Append(const CZelChunk* chunk);
    // Appends other as a child record of type 7 with its tag, name and children.
    void Append(const CZelChunkSet* other);
    // Appends the variant's value as a record of its type; types 7, 11 and unknown codes append
    // nothing.
    void Append(const CZelVariant* variant, const char* name, ZELDWORD tag);
    // Appends bytes that already form records.
    void AppendDirect(ZELDWORD length, const void* bytes);

    int HasHeader() const { return m_bHasHeader; }
    ZELDWORD GetTag() const;
    ZELDWORD GetTotalSize() const { return m_nUsed; }
    ZELDWORD GetCapacity() const { return m_nCapacity; }
    ZELDWORD GetDataSize() const;
    const void* GetData() const;
    const void* GetRawChunk() const { return m_pBuffer; }

private:
    ZELDWORD GetHeaderSize() const { return m_bHasHeader ? m_nHeaderSize : 0; }
    // Makes room for extra more bytes by doubling; false when it cannot.
    bool Reserve(ZELDWORD extra);
    // Keeps the header's size field equal to the bytes used.
    void UpdateSizeField();
    void AppendRecord(ZELDWORD dataLength, ZELDWORD tag, const char* name, ZELDWORD type, const void* data);

    int m_bHasHeader = 0;
    ZELDWORD m_nUsed = 0;
    ZELDWORD m_nCapacity = 0;
    unsigned char* m_pBuffer = nullptr;
    // Length of the set's own header; the object name may be changed later, the header is not.
    ZELDWORD m_nHeaderSize = 0;
};
