/*
 * Implements a stream over one memory block that is either owned and growable or borrowed from the
 * caller with a fixed size. Reads and writes share a single position, and the size marks the end
 * of valid data within the capacity. The self-sustaining flag decides whether writes may grow the
 * block and whether it is freed, so it must change only after the old block has been let go.
 */
#include "zelMemoryStream.h"

#include <cstring>

#include "zelMemory.h"

namespace
{
constexpr ZELDWORD kFirstCapacity = 1024;
constexpr const char* kOrigin = "zelMemoryStream";
} // namespace

CZelMemoryStream::CZelMemoryStream() = default;

CZelMemoryStream::CZelMemoryStream(ZELDWORD capacity)
{
    if (capacity == 0)
        return;
    m_pBuffer = static_cast<unsigned char*>(zelAllocateBuffer(capacity, kOrigin, __LINE__));
    // Only capacity is set: the reserved bytes are not data yet, so the stream still reads as
    // empty.
    m_nCapacity = m_pBuffer ? capacity : 0;
}

CZelMemoryStream::CZelMemoryStream(const void* bytes, ZELDWORD length, int copy)
{
    if (!copy)
    {
        m_bSelfSustaining = 0;
        m_pBuffer = static_cast<unsigned char*>(const_cast<void*>(bytes));
        m_nSize = m_pBuffer ? length : 0;
        return;
    }
    if (length == 0)
        return;
    m_pBuffer = static_cast<unsigned char*>(zelAllocateBuffer(length, kOrigin, __LINE__));
    if (!m_pBuffer)
        return;
    // A copy requested without source bytes gives a zero-filled stream of the given length.
    if (bytes)
        std::memcpy(m_pBuffer, bytes, length);
    else
        std::memset(m_pBuffer, 0, length);
    m_nCapacity = length;
    m_nSize = length;
}

CZelMemoryStream::~CZelMemoryStream()
{
    FreeOwned();
}

void CZelMemoryStream::FreeOwned()
{
    // A borrowed block is only forgotten, as its owner frees it.
    if (m_bSelfSustaining)
        zelFree(m_pBuffer);
    m_pBuffer = nullptr;
    m_nCapacity = 0;
    m_nSize = 0;
    m_nPosition = 0;
}

ZELDWORD CZelMemoryStream::WriteDirect(ZELDWORD count, const void* bytes)
{
    if (count == 0 || !bytes)
        return 0;
    if (!m_bSelfSustaining)
    {
        // A borrowed buffer ends at its size: deliver what fits, never more.
        const ZELDWORD room = m_nSize > m_nPosition ? m_nSize - m_nPosition : 0;
        const ZELDWORD n = count < room ? count : room;
        if (n)
            std::memcpy(m_pBuffer + m_nPosition, bytes, n);
        m_nPosition += n;
        return n;
    }

    // The sum is taken in 64 bits because 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32 bits and pass
    // the capacity check.
    const std::uint64_t end = std::uint64_t(m_nPosition) + count;
    if (end > 0xFFFFFFFFu)
        return 0;
    if (end > m_nCapacity)
    {
        // Doubling keeps repeated small writes from copying each time. A first write of 3000 bytes
        // goes 1024, 2048, 4096.
        std::uint64_t capacity = m_nCapacity ? m_nCapacity : kFirstCapacity;
        while (capacity < end)
            capacity *= 2;
        // Doubling can overshoot the 32-bit range, but end is known to fit, so the clamped
        // capacity still holds the write.
        if (capacity > 0xFFFFFFFFu)
            capacity = 0xFFFFFFFFu;
        unsigned char* grown = static_cast<unsigned char*>(zelAllocateBuffer(std::size_t(capacity), kOrigin, __LINE__));
        if (!grown)
            return 0;
        if (m_nSize)
            std::memcpy(grown, m_pBuffer, m_nSize);
        // Bytes between the old size and a position moved past it read as zero.
        std::memset(grown + m_nSize, 0, std::size_t(capacity - m_nSize));
        // Freed only now, after its data has been copied; a failed allocation above leaves the
        // stream unchanged.
        zelFree(m_pBuffer);
        m_pBuffer = grown;
        m_nCapacity = ZELDWORD(capacity);
    }
    std::memcpy(m_pBuffer + m_nPosition, bytes, count);
    m_nPosition += count;
    // Overwriting after a Rewind does not lengthen the data.
    if (m_nPosition > m_nSize)
        m_nSize = m_nPosition;
    return count;
}

ZELDWORD CZelMemoryStream::ReadSource(ZELDWORD count, void* buffer)
{
    if (!m_pBuffer || m_nSize == 0 || !buffer)
        return 0;
    // A position past the end counts as nothing left instead of wrapping to a huge unsigned value.
    const ZELDWORD left = m_nSize > m_nPosition ? m_nSize - m_nPosition : 0;
    const ZELDWORD n = count < left ? count : left;
    if (n)
        std::memcpy(buffer, m_pBuffer + m_nPosition, n);
    m_nPosition += n;
    return n;
}

// Lends a pointer into the block without advancing the position. A write that grows the block
// makes the pointer invalid.
const void* CZelMemoryStream::GetSourceView(ZELDWORD& available)
{
    available = m_nSize > m_nPosition ? m_nSize - m_nPosition : 0;
    return m_pBuffer ? m_pBuffer + m_nPosition : nullptr;
}

ZELDWORD CZelMemoryStream::FastForward(ZELDWORD count)
{
    const ZELDWORD rest = CZelStream::FastForward(count);
    const ZELDWORD left = m_nSize > m_nPosition ? m_nSize - m_nPosition : 0;
    const ZELDWORD n = rest < left ? rest : left;
    m_nPosition += n;
    return n;
}

int CZelMemoryStream::Rewind()
{
    // The size stays, so the same data can be read again; read-ahead from the old position must
    // go.
    m_nPosition = 0;
    DropReadAhead();
    return 1;
}

void CZelMemoryStream::SetBasePointer(void* bytes, ZELDWORD size)
{
    DropReadAhead();
    // Must run before the flag is cleared, because FreeOwned reads it to decide whether the old
    // block is ours to free.
    FreeOwned();
    m_bSelfSustaining = 0;
    m_pBuffer = static_cast<unsigned char*>(bytes);
    m_nSize = m_pBuffer ? size : 0;
}

void CZelMemoryStream::SetSelfSustaining(int selfSustaining)
{
    const int flag = selfSustaining ? 1 : 0;
    if (flag == m_bSelfSustaining)
        return;
    // Changing the mode discards the contents, while setting the current mode again keeps them.
    DropReadAhead();
    FreeOwned();
    m_bSelfSustaining = flag;
}
