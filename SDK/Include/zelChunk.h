// The chunk record: the unit of every file the system writes.
//
// Layout, little-endian, no padding:
//   offset 0               u32  total size of the record: 10 + name length + data length
//   offset 4               u32  tag; every tag in use has its high bit set
//   offset 8               name bytes followed by one NUL (an unnamed record has the NUL alone)
//   offset 9 + name length u8   value type (a ZelVarType code; 7 = the data is nested records)
//   offset 10 + name length     the data
//
// Records come from files and messages that users share, so every reader treats them as
// untrusted: ZelParseChunkHeader checks a header against the bytes that are really there.
// CZelChunk describes one parsed record; it does not own the data it points at.
#pragma once

#include "zelString.h"
#include "zelTypes.h"
#include "zelVariant.h"

// Fixed part of a record header: size, tag, the name's NUL and the type byte.
constexpr ZELDWORD ZEL_CHUNK_MIN_SIZE = 10;
constexpr ZELDWORD ZEL_CHUNK_SIZE_OFFSET = 0;
constexpr ZELDWORD ZEL_CHUNK_TAG_OFFSET = 4;
constexpr ZELDWORD ZEL_CHUNK_NAME_OFFSET = 8;
constexpr ZELDWORD ZEL_CHUNK_TAG_HIGH_BIT = 0x80000000u;

// Value type of a record whose data is a sequence of complete child records.
constexpr ZELDWORD ZEL_CHUNK_TYPE_NESTED = 7;

// Property records (a value under its name) and the flag word that may accompany the value.
constexpr ZELDWORD ZEL_CHUNK_TAG_PROPERTY = 0x80000107u;
constexpr ZELDWORD ZEL_CHUNK_TAG_PROPERTY_FLAGS = 0x8000010Au;

// A name longer than this is taken as damage rather than read: no writer of the system produces
// one, and it keeps a corrupt header from making a reader allocate a large name.
constexpr ZELDWORD ZEL_CHUNK_MAX_NAME_LENGTH = 65535;

// Records nested deeper than this end a read with ZEL_CHUNK_TOO_DEEP instead of exhausting the
// stack of a recursive reader.
constexpr int ZEL_CHUNK_MAX_DEPTH = 128;

// Outcome of reading a record header or a record tree.
enum EZelChunkStatus
{
    ZEL_CHUNK_OK = 0,
    ZEL_CHUNK_END,               // no bytes left where a record could start: a clean end
    ZEL_CHUNK_TRUNCATED,         // the data ends inside a record header
    ZEL_CHUNK_SIZE_TOO_SMALL,    // the size does not even cover the header
    ZEL_CHUNK_SIZE_TOO_LARGE,    // the size runs past the parent record or the data
    ZEL_CHUNK_NAME_UNTERMINATED, // no NUL inside the record (or the name is over the limit)
    ZEL_CHUNK_TOO_DEEP,          // nesting deeper than the reader allows
    ZEL_CHUNK_BAD_DATA,          // a handler refused the record's content
    ZEL_CHUNK_READ_FAILED        // the source failed or a handler read past its record
};

// Short English text of a status, for log lines.
ZEL_API const char* zelChunkStatusText(EZelChunkStatus status);

// A record header as found in a byte buffer. name points into that buffer (NUL-terminated).
struct ZelChunkHeader
{
    ZELDWORD size = 0; // total size of the record
    ZELDWORD tag = 0;
    const char* name = nullptr;
    ZELDWORD nameLength = 0; // bytes before the NUL
    ZELDWORD type = 0;       // the raw type byte
    ZELDWORD headerSize = 0; // 10 + nameLength: where the data starts
    ZELDWORD dataSize = 0;   // size - headerSize
};

// Parses the header at bytes and checks it against available, the bytes there are: the size
// must cover the header and fit in available, the name must end inside the record. Returns
// ZEL_CHUNK_OK and fills header, or the reason it cannot be a record (ZEL_CHUNK_END for 0 bytes).
ZEL_API EZelChunkStatus zelParseChunkHeader(const void* bytes, std::size_t available, ZelChunkHeader& header);

// Total size of a record with this name and data length; a null name counts as empty.
// Returns 0 when the sum does not fit the 32-bit size field.
ZEL_API ZELDWORD zelGetChunkSize(const char* name, ZELDWORD dataLength);

// Writes a record header (size, tag, name with its NUL, type) at out, which must hold
// 10 + strlen(name) bytes. Returns the header's length.
ZEL_API ZELDWORD zelWriteChunkHeader(void* out, ZELDWORD totalSize, ZELDWORD tag, const char* name, ZELDWORD nameLength,
                                     ZELDWORD type);

// The data of a variant's record: what Append and WritePropertyChunk write for each type.
// data may point into scratch, so the record must not be copied while data is in use.
struct ZelVariantChunkData
{
    const void* data = nullptr;
    ZELDWORD length = 0;
    unsigned char scratch[8] = {};
};

// Fills out with the record data of the variant's value: 1 byte for type 1, 2 for 2, 4 for 3, 4
// and 8, 8 for 5 and 12, the bytes of binary data, 8-bit text with its NUL, 16-bit text with its
// zero unit (2 bytes a unit), none for type 0; a vector (type 4 with a length of 8, 12 or 16) is
// written whole. Returns 0 for the types that have no record form (7, 11 and unknown codes).
ZEL_API int zelGetVariantChunkData(const CZelVariant& variant, ZelVariantChunkData& out);

inline ZELDWORD zelLoadLE32(const void* p)
{
    const unsigned char* b = static_cast<const unsigned char*>(p);
    return ZELDWORD(b[0]) | (ZELDWORD(b[1]) << 8) | (ZELDWORD(b[2]) << 16) | (ZELDWORD(b[3]) << 24);
}

inline void zelStoreLE32(void* p, ZELDWORD value)
{
    unsigned char* b = static_cast<unsigned char*>(p);
    b[0] = static_cast<unsigned char>(value);
    b[1] = static_cast<unsigned char>(value >> 8);
    b[2] = static_cast<unsigned char>(value >> 16);
    b[3] = static_cast<unsigned char>(value >> 24);
}

// The description of one record: sizes, tag, name, type and a borrowed pointer to the data.
class ZEL_API CZelChunk
{
public:
    CZelChunk(ZELDWORD dataSize, ZELDWORD tag, const CZelString& name, ZelVarType type, const void* data);

    ZELDWORD GetDataSize() const { return m_nDataSize; }
    ZELDWORD GetTag() const { return m_nTag; }
    const CZelString& GetName() const { return m_strName; }
    ZelVarType GetType() const { return m_nType; }
    const void* GetData() const { return m_pData; }

    void SetName(const CZelString& name) { m_strName = name; }
    // The data is not copied: it must outlive every use of this description.
    void SetData(ZELDWORD dataSize, const void* data)
    {
        m_nDataSize = dataSize;
        m_pData = data;
    }

private:
    ZELDWORD m_nDataSize;
    ZELDWORD m_nTag;
    CZelString m_strName;
    ZelVarType m_nType;
    const void* m_pData;
};
