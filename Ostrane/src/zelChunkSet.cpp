/*
 * Builds a sequence of records in one growing buffer, optionally inside an enclosing record whose
 * header sits at the front. Every append goes through Reserve, copies its bytes at m_nUsed and
 * then rewrites the enclosing size field, so the buffer is a complete record after each call. An
 * append that cannot be done leaves the contents as they were and reports nothing. A set whose
 * first allocation failed has no buffer and ignores all appends.
 */
#include "zelChunkSet.h"

#include <cstring>

#include "zelMemory.h"

namespace
{
constexpr ZELDWORD kFirstCapacity = 16;
constexpr const char* kOrigin = "zelChunkSet";
} // namespace

ZELDWORD CZelChunkSet::GetChunkSize(const char* name, ZELDWORD dataLength)
{
    return zelGetChunkSize(name, dataLength);
}

// Without a header the buffer holds bare records one after another, and there is no size field to
// maintain.
CZelChunkSet::CZelChunkSet()
{
    SetName("");
    m_pBuffer = static_cast<unsigned char*>(zelAllocateBuffer(kFirstCapacity, kOrigin, __LINE__));
    m_nCapacity = m_pBuffer ? kFirstCapacity : 0;
}

CZelChunkSet::CZelChunkSet(const char* name, ZELDWORD tag)
{
    m_pBuffer = static_cast<unsigned char*>(zelAllocateBuffer(kFirstCapacity, kOrigin, __LINE__));
    m_nCapacity = m_pBuffer ? kFirstCapacity : 0;
    // Must be set before Reset, which does nothing for a set without a header.
    m_bHasHeader = 1;
    Reset(name, tag);
}

// Takes the record's own size field as the available length, so the caller must supply the whole
// record.
CZelChunkSet::CZelChunkSet(const void* rawChunk) : CZelChunkSet(rawChunk, rawChunk ? zelLoadLE32(rawChunk) : 0) {}

CZelChunkSet::CZelChunkSet(const void* rawChunk, ZELDWORD available)
{
    SetName("");
    ZelChunkHeader header;
    // A record that does not parse leaves the set without a buffer.
    if (!rawChunk || zelParseChunkHeader(rawChunk, available, header) != ZEL_CHUNK_OK)
        return;
    m_pBuffer = static_cast<unsigned char*>(zelAllocateBuffer(header.size, kOrigin, __LINE__));
    if (!m_pBuffer)
        return;
    std::memcpy(m_pBuffer, rawChunk, header.size);
    m_nCapacity = header.size;
    m_nUsed = header.size;
    m_nHeaderSize = header.headerSize;
    m_bHasHeader = 1;
    // Read from the copy, where parsing has already found the terminating NUL.
    SetName(reinterpret_cast<const char*>(m_pBuffer + ZEL_CHUNK_NAME_OFFSET));
}

CZelChunkSet::~CZelChunkSet()
{
    zelFree(m_pBuffer);
}

void CZelChunkSet::Reset(const char* name, ZELDWORD tag)
{
    if (!m_bHasHeader)
        return;
    SetName(name);
    const ZELDWORD headerSize = zelGetChunkSize(name, 0);
    if (headerSize == 0 || !m_pBuffer)
        return;
    // Cleared before Reserve, so that only the header's size is asked for and no old bytes are
    // copied if the buffer grows. The capacity already gained is kept.
    m_nUsed = 0;
    m_nHeaderSize = 0;
    if (!Reserve(headerSize))
        return;
    m_nUsed =
        zelWriteChunkHeader(m_pBuffer, headerSize, tag, name, headerSize - ZEL_CHUNK_MIN_SIZE, ZEL_CHUNK_TYPE_NESTED);
    m_nHeaderSize = m_nUsed;
}

// Makes room for extra bytes after m_nUsed. On failure the old buffer and its contents stay as
// they are; on success the buffer may have moved, so pointers into it must be fetched again.
bool CZelChunkSet::Reserve(ZELDWORD extra)
{
    if (!m_pBuffer)
        return false;
    // Added in 64 bits so that a sum past the 32-bit limit is seen instead of wrapping.
    const std::uint64_t needed = std::uint64_t(m_nUsed) + extra;
    if (needed > 0xFFFFFFFFu)
        return false;
    if (needed <= m_nCapacity)
        return true;
    std::uint64_t capacity = m_nCapacity ? m_nCapacity : kFirstCapacity;
    // Doubling keeps repeated appends cheap: 16 bytes with 40 needed become 32, then 64.
    while (capacity < needed)
        capacity *= 2;
    // Doubling can pass the 32-bit limit although the needed size does not; the exact size is used
    // then.
    if (capacity > 0xFFFFFFFFu)
        capacity = needed;
    unsigned char* grown = static_cast<unsigned char*>(zelAllocateBuffer(std::size_t(capacity), kOrigin, __LINE__));
    if (!grown)
        return false;
    if (m_nUsed)
        std::memcpy(grown, m_pBuffer, m_nUsed);
    zelFree(m_pBuffer);
    m_pBuffer = grown;
    m_nCapacity = ZELDWORD(capacity);
    return true;
}

void CZelChunkSet::UpdateSizeField()
{
    if (m_bHasHeader && m_pBuffer && m_nUsed >= ZEL_CHUNK_MIN_SIZE)
        zelStoreLE32(m_pBuffer + ZEL_CHUNK_SIZE_OFFSET, m_nUsed);
}

void CZelChunkSet::AppendRecord(ZELDWORD dataLength, ZELDWORD tag, const char* name, ZELDWORD type, const void* data)
{
    if (!m_pBuffer || (dataLength && !data))
        return;
    const ZELDWORD total = zelGetChunkSize(name, dataLength);
    // Room for the whole record is reserved at once, so a header is never left without its data.
    if (total == 0 || !Reserve(total))
        return;
    // The name's length is recovered from the total, and m_nUsed then stands where the data
    // begins.
    m_nUsed +=
        zelWriteChunkHeader(m_pBuffer + m_nUsed, total, tag, name, total - dataLength - ZEL_CHUNK_MIN_SIZE, type);
    if (dataLength)
        std::memcpy(m_pBuffer + m_nUsed, data, dataLength);
    m_nUsed += dataLength;
    UpdateSizeField();
}

void CZelChunkSet::Append(ZELDWORD dataLength, ZELDWORD tag, const char* name, ZelVarType type, const void* data)
{
    AppendRecord(dataLength, tag, name, ZELDWORD(type), data);
}

void CZelChunkSet::Append(const CZelChunk* chunk)
{
    if (!chunk)
        return;
    AppendRecord(chunk->GetDataSize(), chunk->GetTag(), chunk->GetName().GetString(), ZELDWORD(chunk->GetType()),
                 chunk->GetData());
}

void CZelChunkSet::Append(const CZelChunkSet* other)
{
    // Appending a set to itself is refused because Reserve may free the buffer its data is being
    // read from.
    if (!other || other == this)
        return;
    // The other set's header is not copied but written anew from its name and tag, so a set
    // without a header is wrapped as well, with tag 0.
    AppendRecord(other->GetDataSize(), other->GetTag(), other->GetName(), ZEL_CHUNK_TYPE_NESTED, other->GetData());
}

void CZelChunkSet::Append(const CZelVariant* variant, const char* name, ZELDWORD tag)
{
    if (!variant)
        return;
    ZelVariantChunkData value;
    if (!zelGetVariantChunkData(*variant, value))
        return;
    AppendRecord(value.length, tag, name, ZELDWORD(variant->GetType()), value.data);
}

// Takes bytes that are already in record form and adds no header of its own.
void CZelChunkSet::AppendDirect(ZELDWORD length, const void* bytes)
{
    if (length == 0 || !bytes || !Reserve(length))
        return;
    std::memcpy(m_pBuffer + m_nUsed, bytes, length);
    m_nUsed += length;
    UpdateSizeField();
}

ZELDWORD CZelChunkSet::GetTag() const
{
    return (m_bHasHeader && m_pBuffer) ? zelLoadLE32(m_pBuffer + ZEL_CHUNK_TAG_OFFSET) : 0;
}

ZELDWORD CZelChunkSet::GetDataSize() const
{
    const ZELDWORD header = GetHeaderSize();
    return m_nUsed > header ? m_nUsed - header : 0;
}

// The pointer holds only until an append or Reset moves the buffer, or the set is destroyed.
const void* CZelChunkSet::GetData() const
{
    return m_pBuffer ? m_pBuffer + GetHeaderSize() : nullptr;
}
