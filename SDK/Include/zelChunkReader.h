// The reading loop of a record tree, hardened for data from outside.
//
// Records are offered one at a time to OnChunk, which reads the data of the ones it knows (with
// the stream's ReadChunkData, or ReadChildren for nested records) and leaves the others: what a
// handler leaves of a record is skipped, so unknown records cost nothing and new kinds of
// record never break old readers. The reader checks every record against its parent and the
// stream, bounds the nesting depth, and never lets a handler run past its record: a malformed
// tree ends the read with the reason, without crashing or reading past the data.
//
//   class CLevelReader : public CZelChunkReader
//   {
//       EZelChunkStatus OnChunk(CZelStream& stream) override
//       {
//           if (stream.GetInputChunkTag() == kObjectTag)
//               return ReadChildren();
//           return ZEL_CHUNK_OK;   // skipped
//       }
//   };
#pragma once

#include "zelChunk.h"
#include "zelStream.h"

class ZEL_API CZelChunkReader
{
public:
    explicit CZelChunkReader(CZelStream* stream, int maxDepth = ZEL_CHUNK_MAX_DEPTH);
    virtual ~CZelChunkReader();

    CZelChunkReader(const CZelChunkReader&) = delete;
    CZelChunkReader& operator=(const CZelChunkReader&) = delete;

    // Reads records from the stream's position to its end. ZEL_CHUNK_OK when every record was
    // whole; otherwise the first fault met (or what a handler returned).
    EZelChunkStatus ReadAll();
    // Reads records until length bytes are consumed: records embedded in a larger format.
    EZelChunkStatus ReadRecords(ZELDWORD length);
    // From OnChunk: reads the current record's data as child records, up to the record's end.
    EZelChunkStatus ReadChildren();

    CZelStream* GetStream() const { return m_pStream; }
    // Nesting level of the record being offered: 0 for top-level records.
    int GetDepth() const { return m_nDepth; }
    int GetMaxDepth() const { return m_nMaxDepth; }
    // Records offered so far.
    ZELDWORD GetChunkCount() const { return m_nChunks; }

protected:
    // Called after each record's header was read (the stream's GetInputChunk* describe it).
    // Return ZEL_CHUNK_OK to go on; any other status ends the whole read with it. The base
    // skips every record.
    virtual EZelChunkStatus OnChunk(CZelStream& stream);

private:
    // end is a position in the stream (GetTotalBytesProcessed); toStreamEnd reads until the
    // records run out instead.
    EZelChunkStatus ReadUntil(std::uint64_t end, bool toStreamEnd);

    CZelStream* m_pStream;
    int m_nMaxDepth;
    int m_nDepth = 0;
    ZELDWORD m_nChunks = 0;
    // End of the record being offered, and whether it was already read as children.
    std::uint64_t m_nRecordEnd = 0;
    bool m_bInRecord = false;
};
