// One content transfer: a file fetched chunk by chunk (purpose 21). The same record serves
// both ends: a server session sends a file, a client receives one into a local path. A
// record belongs to exactly one of the two.
#pragma once

#include <cstdio>

#include "CVRTString.h"
#include "vrtTypes.h"

class CVRTClient;
class CVRTNetResponder;
class CVRTPacket;

class VRT_API CVRTContentXfer
{
public:
    CVRTContentXfer(const CVRTString& path, uint64_t start, uint64_t end, uint32_t flags);
    // Deletes the pending packet and closes the file.
    virtual ~CVRTContentXfer();
    CVRTContentXfer(const CVRTContentXfer&) = delete;
    CVRTContentXfer& operator=(const CVRTContentXfer&) = delete;

    void SetStart(uint64_t start) { m_start = start; }
    void SetEnd(uint64_t end) { m_end = end; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    void SetOwnerClient(CVRTClient* client) { m_client = client; }
    void SetSession(CVRTNetResponder* session) { m_session = session; }
    void SetZoneName(const CVRTString& zone) { m_zoneName = zone; }

    const CVRTString& GetPath() const { return m_path; }
    uint64_t GetStart() const { return m_start; }
    uint64_t GetEnd() const { return m_end; }
    uint32_t GetFlags() const { return m_flags; }
    uint32_t GetCrcFailures() const { return m_crcFailures; }
    bool IsDone() const { return m_done; }
    // The packet the transfer fills and sends for every chunk; null before it starts.
    CVRTPacket* GetPendingPacket() const { return m_pending; }
    void CloseFile();
    // Positions the open file at the range's first byte; closes it and throws when it cannot.
    void SeekToStart();

    // Receiving side: opens the target ("rb+", else created "wb"; 1 when neither works),
    // seeks to the start (1 when that fails) and sends the request for chunk 0. 22 when the
    // record already has a file or a packet. Throws CVRTException.
    void StartReceiving();
    // A chunk reply (type 2, purpose 21) on the receiving side: the index must be the one
    // asked for and the length the chunk's own; a checksum mismatch (with flag bit 0) fails
    // with 21 before anything is written; a short write fails with 21. Then either done, or
    // the request for the next chunk is sent. Packets of other types or purposes are left
    // alone. Throws CVRTException (2 null packet, 24 no file or packet, 27 short reply,
    // 3 wrong index or length, 21).
    void OnChunk(const CVRTPacket* packet);
    // Sends the pending packet: queued for the content task through the owner client; a
    // session-side record sends it through its session.
    void SendPending();

    // Sending side (a server session's record): opens the served file at the start and makes
    // the reusable chunk reply (22 when already started, 1 when the file cannot be opened or
    // positioned). Throws CVRTException.
    void StartSending();
    // A chunk request (type 1, purpose 21) on the sending side: reads the chunk (empty at or
    // beyond the end) and sends it with its index and CRC. Throws 24 without a file, 27 for a
    // short request, 21 when the file gives fewer bytes than its range.
    void ServeChunk(const CVRTPacket* packet);
    // The content authority, by id, whose open transfers count this record; 0 for none.
    void SetAuthorityID(uint32_t id) { m_authorityId = id; }
    uint32_t GetAuthorityID() const { return m_authorityId; }

    // Chunk bytes in one reply.
    static constexpr uint32_t ChunkSize = 32768;
    // How often one chunk whose CRC fails is asked for again before the transfer fails: a line
    // error passes, a server that keeps sending damaged bytes does not stall the download.
    static constexpr uint32_t MaxChunkRetries = 3;

protected:
    CVRTString m_path;
    uint64_t m_start;
    uint64_t m_end;
    uint32_t m_flags;
    uint32_t m_crcFailures = 0;
    uint32_t m_chunkRetries = 0; // requests again of the chunk asked for now
    FILE* m_file = nullptr;
    CVRTPacket* m_pending = nullptr;
    CVRTClient* m_client = nullptr;
    CVRTNetResponder* m_session = nullptr;
    CVRTString m_zoneName;
    bool m_done = false;
    // The index the receiving side asked for last.
    uint64_t m_nextIndex = 0;
    uint32_t m_authorityId = 0;
};
