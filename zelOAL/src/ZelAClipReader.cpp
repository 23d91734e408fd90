/*
 * Hands out the bytes of a clip held in memory, by copy or in place, and lends the same position
 * to the Ogg decoder through file-like callbacks. SetWindow must come first. Start, end and
 * position are offsets into the whole data, and reads and seeks keep the position from start to
 * end inclusive.
 */
#include "ZelAClipReader.h"

#include <cstdio>
#include <cstring>

void ZelAClipReader::SetWindow(const void* data, ZELDWORD dataSize, ZELDWORD start, ZELDWORD size)
{
    m_pData = static_cast<const unsigned char*>(data);
    if (!m_pData)
        dataSize = 0;
    if (start > dataSize)
        start = dataSize;
    // Compared with what remains after start, because start + size could wrap around and pass the
    // check.
    if (size > dataSize - start)
        size = dataSize - start;
    m_nStart = start;
    m_nEnd = start + size;
    m_nPosition = start;
}

void ZelAClipReader::Reset()
{
    m_pData = nullptr;
    m_nStart = m_nEnd = m_nPosition = 0;
    m_bLoop = false;
}

std::size_t ZelAClipReader::Read(void* destination, std::size_t size, std::size_t count)
{
    if (size == 0 || count == 0 || !destination)
        return 0;
    if (count > SIZE_MAX / size)
        count = SIZE_MAX / size;
    std::size_t bytes = size * count;
    // The rewind waits for the next read, so one call never crosses the loop point: with 2 bytes
    // left, a request for 5 gives 2 and the following one begins at the start.
    if (m_bLoop && m_nPosition >= m_nEnd)
        m_nPosition = m_nStart;
    const std::size_t left = m_nPosition < m_nEnd ? m_nEnd - m_nPosition : 0;
    if (bytes > left)
        bytes = left;
    if (bytes)
        std::memcpy(destination, m_pData + m_nPosition, bytes);
    m_nPosition += ZELDWORD(bytes);
    // A cut-off item is copied and passed over but not counted: 10 bytes left and items of 4
    // return 2 and move by 10.
    return bytes / size;
}

std::size_t ZelAClipReader::Take(std::size_t count, const unsigned char*& bytes)
{
    bytes = nullptr;
    if (count == 0 || !m_pData)
        return 0;
    if (m_bLoop && m_nPosition >= m_nEnd)
        m_nPosition = m_nStart;
    const std::size_t left = m_nPosition < m_nEnd ? m_nEnd - m_nPosition : 0;
    if (count > left)
        count = left;
    // This points into the clip's own data, so it is valid only as long as that data is.
    bytes = m_pData + m_nPosition;
    m_nPosition += ZELDWORD(count);
    return count;
}

int ZelAClipReader::Seek(std::int64_t offset, int origin)
{
    std::int64_t target;
    switch (origin)
    {
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = std::int64_t(m_nPosition) + offset; break;
    case SEEK_END: target = std::int64_t(m_nEnd) + offset; break;
    default: return -1;
    }
    // Offsets count from the start of the data, so a window starting at 44 refuses SEEK_SET to 0.
    // The end itself is allowed.
    if (target < std::int64_t(m_nStart) || target > std::int64_t(m_nEnd))
        return -1;
    m_nPosition = ZELDWORD(target);
    return 0;
}

namespace
{
size_t ReadCallback(void* destination, size_t size, size_t count, void* source)
{
    return static_cast<ZelAClipReader*>(source)->Read(destination, size, count);
}

int SeekCallback(void* source, ogg_int64_t offset, int origin)
{
    return static_cast<ZelAClipReader*>(source)->Seek(offset, origin);
}

// ov_clear calls this, but the reader belongs to whoever opened the stream, so there is nothing to
// free.
int CloseCallback(void*)
{
    return 0;
}

long TellCallback(void* source)
{
    return long(static_cast<ZelAClipReader*>(source)->Tell());
}
} // namespace

const ov_callbacks& ZelAClipReader::Callbacks()
{
    static const ov_callbacks callbacks = {ReadCallback, SeekCallback, CloseCallback, TellCallback};
    return callbacks;
}
