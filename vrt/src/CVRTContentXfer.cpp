/*
 * Moves a byte range of a file in chunks addressed by index, writing the received ones to disk in
 * order. StartReceiving opens the file, places it at the start of the range and queues a request
 * for chunk 0. OnChunk checks and appends each reply, then rewrites the same request packet for
 * the next index, so the receiver waits for one chunk at a time. OnChunk throws unless a file is
 * open and a packet is pending.
 */
#include "CVRTContentXfer.h"

#include <memory>

#include "CVRTClient.h"
#include "CVRTException.h"
#include "CVRTPacket.h"
#include "vrtProtocol.h"
#include "vrtRuntime.h"

CVRTContentXfer::CVRTContentXfer(const CVRTString& path, uint64_t start, uint64_t end, uint32_t flags)
    : m_path(path), m_start(start), m_end(end), m_flags(flags)
{
}

CVRTContentXfer::~CVRTContentXfer()
{
    delete m_pending;
    CloseFile();
}

void CVRTContentXfer::CloseFile()
{
    if (m_file)
        fclose(m_file);
    m_file = nullptr;
}

// Both directions start at the first byte of the range; a file that cannot be positioned there
// ends the transfer before any packet goes out.
void CVRTContentXfer::SeekToStart()
{
    // off_t is signed, so a start above INT64_MAX is refused before the cast could turn it
    // negative.
    if (m_start > static_cast<uint64_t>(INT64_MAX) || fseeko(m_file, static_cast<off_t>(m_start), SEEK_SET) != 0 ||
        static_cast<uint64_t>(ftello(m_file)) != m_start)
    {
        CloseFile();
        throw CVRTException(VRT_ERR_ACCESS_DENIED);
    }
}

void CVRTContentXfer::StartReceiving()
{
    if (m_file || m_pending)
        throw CVRTException(VRT_ERR_ALREADY_ACTIVE);
    // Mode rb+ keeps the bytes already in the file, which a range starting past 0 relies on; wb
    // would empty it, so it is tried only when rb+ fails.
    m_file = vrtOpenFile(m_path.GetString(), u"rb+");
    if (!m_file)
        m_file = vrtOpenFile(m_path.GetString(), u"wb");
    if (!m_file)
        throw CVRTException(VRT_ERR_ACCESS_DENIED);
    SeekToStart();
    std::unique_ptr<CVRTPacket> packet(
        new CVRTPacket(VRT_PACKET_REQUEST, VRT_PURPOSE_CONTENT_CHUNK, m_zoneName, 8, nullptr));
    if (!packet->IsValid())
        throw CVRTException(VRT_ERR_OUT_OF_MEMORY);
    uint8_t* cursor = packet->GetData();
    uint32_t left = 8;
    CVRTPacket::WriteQWord(cursor, left, 0);
    m_pending = packet.release();
    m_nextIndex = 0;
    SendPending();
}

void CVRTContentXfer::OnChunk(const CVRTPacket* packet)
{
    if (!packet)
        throw CVRTException(VRT_ERR_NULL_ARGUMENT);
    if (!m_file || !m_pending)
        throw CVRTException(VRT_ERR_NO_TRANSFER);
    if (packet->GetType() == VRT_PACKET_REQUEST && packet->GetPurpose() == VRT_PURPOSE_CONTENT_CHUNK)
    {
        ServeChunk(packet);
        return;
    }
    if (packet->GetType() != VRT_PACKET_REPLY || packet->GetPurpose() != VRT_PURPOSE_CONTENT_CHUNK)
        return;
    const uint8_t* cursor = packet->GetData();
    uint32_t left = packet->GetDataSize();
    uint64_t index = CVRTPacket::ReadQWord(cursor, left);
    uint32_t crc = CVRTPacket::ReadDWord(cursor, left);
    // Only the chunk asked for, and exactly its bytes, are taken.
    if (index != m_nextIndex)
        throw CVRTException(VRT_ERR_BAD_VALUE);
    // If ChunkSize were 100, with start 100 and end 350, chunk 2 would begin at 300 and have to
    // carry exactly 50 bytes.
    uint64_t chunkStart = m_start + index * ChunkSize;
    uint64_t expected = 0;
    if (chunkStart < m_end)
        expected = (m_end - chunkStart < ChunkSize) ? m_end - chunkStart : ChunkSize;
    if (left != expected)
        throw CVRTException(VRT_ERR_BAD_VALUE);
    if ((m_flags & 1) && vrtGetBlockChecksum(cursor, left, 0xFFFFFFFF) != crc)
    {
        // Damaged bytes are never written: the chunk is asked for again, a few times at most.
        ++m_crcFailures;
        // This count restarts after a good chunk, while m_crcFailures keeps running.
        if (++m_chunkRetries > MaxChunkRetries)
            throw CVRTException(VRT_ERR_CONTENT_FILE);
        SendPending();
        return;
    }
    m_chunkRetries = 0;
    if (left && fwrite(cursor, 1, left, m_file) != left)
        throw CVRTException(VRT_ERR_CONTENT_FILE);
    // The comparison is strict, so a range that is an exact multiple of ChunkSize takes one more
    // request, answered by an empty chunk.
    if (m_start + (index + 1) * ChunkSize > m_end)
    {
        fflush(m_file);
        m_done = true;
        return;
    }
    uint8_t* write = m_pending->GetData();
    uint32_t room = 8;
    CVRTPacket::WriteQWord(write, room, index + 1);
    m_nextIndex = index + 1;
    SendPending();
}

void CVRTContentXfer::SendPending()
{
    if (!m_pending)
        return;
    if (m_client)
        m_client->QueueRequest(m_pending, VRT_TASK_CONTENT, false);
}
