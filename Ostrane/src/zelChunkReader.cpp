#include "zelChunkReader.h"

namespace
{
// Size and tag, the longest name, its NUL and the type byte.
constexpr std::uint64_t kLongestHeader = ZEL_CHUNK_NAME_OFFSET + ZEL_CHUNK_MAX_NAME_LENGTH + 2;
} // namespace

CZelChunkReader::CZelChunkReader(CZelStream* stream, int maxDepth)
    : m_pStream(stream), m_nMaxDepth(maxDepth < 0 ? 0 : maxDepth)
{
}

CZelChunkReader::~CZelChunkReader() = default;

EZelChunkStatus CZelChunkReader::OnChunk(CZelStream&)
{
    return ZEL_CHUNK_OK;
}

EZelChunkStatus CZelChunkReader::ReadAll()
{
    if (!m_pStream)
        return ZEL_CHUNK_READ_FAILED;
    return ReadUntil(0, true);
}

EZelChunkStatus CZelChunkReader::ReadRecords(ZELDWORD length)
{
    if (!m_pStream)
        return ZEL_CHUNK_READ_FAILED;
    return ReadUntil(std::uint64_t(m_pStream->GetTotalBytesProcessed()) + length, false);
}

EZelChunkStatus CZelChunkReader::ReadChildren()
{
    if (!m_pStream || !m_bInRecord)
        return ZEL_CHUNK_READ_FAILED;
    if (m_nDepth >= m_nMaxDepth)
        return ZEL_CHUNK_TOO_DEEP;
    const std::uint64_t end = m_nRecordEnd;
    const bool wasInRecord = m_bInRecord;
    ++m_nDepth;
    const EZelChunkStatus status = ReadUntil(end, false);
    --m_nDepth;
    m_nRecordEnd = end;
    m_bInRecord = wasInRecord;
    return status;
}

EZelChunkStatus CZelChunkReader::ReadUntil(std::uint64_t end, bool toStreamEnd)
{
    CZelStream& stream = *m_pStream;
    for (;;)
    {
        const std::uint64_t start = stream.GetTotalBytesProcessed();
        if (!toStreamEnd)
        {
            if (start == end)
                return ZEL_CHUNK_OK;
            if (start > end)
                return ZEL_CHUNK_READ_FAILED;
            // What is left of the parent cannot hold even an empty record.
            if (end - start < ZEL_CHUNK_MIN_SIZE)
                return ZEL_CHUNK_TRUNCATED;
            // Near the parent's end a header (its name and type byte) can itself run past it,
            // leaving the stream inside whatever follows. The size field counts the header too,
            // so a record too large for the parent is refused before its header is read.
            if (end - start < kLongestHeader)
            {
                unsigned char sizeField[4];
                if (stream.Preview(4, sizeField) >= 4 && zelLoadLE32(sizeField) > end - start)
                    return ZEL_CHUNK_SIZE_TOO_LARGE;
            }
        }

        const ZELDWORD size = stream.ReadChunkHeader();
        if (size == 0)
        {
            const EZelChunkStatus status = stream.GetInputChunkStatus();
            if (status == ZEL_CHUNK_END)
                return toStreamEnd ? ZEL_CHUNK_OK : ZEL_CHUNK_TRUNCATED;
            return status;
        }
        const std::uint64_t recordEnd = start + size;
        if (!toStreamEnd && recordEnd > end)
            return ZEL_CHUNK_SIZE_TOO_LARGE;

        ++m_nChunks;
        m_nRecordEnd = recordEnd;
        m_bInRecord = true;
        stream.SetProcessedChunkFlag(0);
        const EZelChunkStatus status = OnChunk(stream);
        m_bInRecord = false;
        if (status != ZEL_CHUNK_OK)
            return status;

        // Skip whatever the handler left, and make sure it did not read into the next record.
        const std::uint64_t now = stream.GetTotalBytesProcessed();
        if (now > recordEnd)
            return ZEL_CHUNK_READ_FAILED;
        if (now < recordEnd)
        {
            stream.FastForward(ZELDWORD(recordEnd - now));
            if (stream.GetTotalBytesProcessed() != recordEnd)
                return ZEL_CHUNK_READ_FAILED;
        }
        stream.SetProcessedChunkFlag(1);
    }
}
