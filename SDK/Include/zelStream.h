// The abstract byte stream through which every chunk file is read and written.
//
// On top of a source or sink of bytes (supplied by the concrete streams) it offers the record
// operations: read a record header and its data, preview a header without consuming it, write
// records and property records. A read-ahead buffer lets readers look at bytes before consuming
// them; previewed bytes are delivered again by the next reads. Writers consult a list of
// suppressed (name, tag) pairs and silently leave those records out.
//
// Reading is hardened against damaged or hostile data: a header whose size does not cover the
// header, runs past the end of the stream, or whose name does not end inside the record makes
// ReadChunkHeader return 0 (the end of the records for every reader) and GetInputChunkStatus
// tells why. A stream is used by one thread at a time.
#pragma once

#include "zelArray.h"
#include "zelChunk.h"
#include "zelChunkFlaggedList.h"
#include "zelObject.h"
#include "zelString.h"
#include "zelVariant.h"

class CZelChunkSet;

// Stored by SetFlaggedAction; no reader or writer of the base library consults it.
enum EZelStreamFlaggedAction
{
    ZEL_FLAGGED_ACTION_SKIP = 0
};

class ZEL_API CZelStream : public CZelObject
{
public:
    // Returned by WriteChunk when a piece of the record was not written completely.
    static constexpr ZELDWORD kWriteFailed = 0xFFFFFFFFu;

    CZelStream();
    ~CZelStream() override;

    CZelStream(const CZelStream&) = delete;
    CZelStream& operator=(const CZelStream&) = delete;

    // Suppressed records. Only WriteChunk (from parts) consults the list; a record without a
    // name is never suppressed.
    virtual void AlwaysFlagChunk(const char* name, ZELDWORD tag);
    virtual int IsChunkFlagged(const char* name, ZELDWORD tag) const;
    virtual void NeverFlagChunk(const char* name, ZELDWORD tag);
    virtual void ResetFlagList();
    virtual void SetFlaggedAction(EZelStreamFlaggedAction action) { m_nFlaggedAction = action; }
    EZelStreamFlaggedAction GetFlaggedAction() const { return m_nFlaggedAction; }

    // 1 when the next bytes look like a record header (non-zero size, tag with the high bit, a
    // name of at most 512 characters, the type byte); consumes nothing.
    virtual int IsChunk();
    // Reads the next record header; returns its total size, or 0 at the end of the records or
    // when the header is malformed (see GetInputChunkStatus).
    virtual ZELDWORD ReadChunkHeader();
    // Reads the input record's whole data into buffer, which must hold GetInputChunkDataSize
    // bytes. Returns the bytes read.
    virtual ZELDWORD ReadChunkData(void* buffer);
    // Reads at most bufferSize bytes of the input record's data into buffer and skips the rest
    // of the data, so the stream stays on the next record. Returns the bytes stored.
    ZELDWORD ReadChunkData(void* buffer, ZELDWORD bufferSize);
    // Looks at the next header (at most 1024 bytes ahead, names up to 512 characters) without
    // consuming it; returns its total size and records it, or 0.
    virtual ZELDWORD PreviewChunkHeader();

    // Writes one record; a null name is written as the empty name. Returns its total size, 0
    // when the (name, tag) pair is suppressed, kWriteFailed when a piece was not written whole
    // or the record cannot be described (null data with a non-zero length, size over 32 bits).
    virtual ZELDWORD WriteChunk(ZELDWORD dataLength, ZELDWORD tag, const char* name, ZelVarType type, const void* data);
    // Writes the set's used bytes as they stand (no suppression check); 0 for a null set.
    virtual ZELDWORD WriteChunk(const CZelChunkSet* chunkSet);
    // Writes the variant's value as one record of its type; 0 for a null variant and for the
    // types that have no record form (7, 11 and unknown codes).
    virtual ZELDWORD WritePropertyChunk(const CZelVariant* variant, const char* name, ZELDWORD tag);
    // The property record: the value under tag 0x80000107, wrapped with its flag word (tag
    // 0x8000010A) in a nested record when the variant's flag word is non-zero.
    virtual ZELDWORD WritePropertyChunk(const CZelVariant* variant, const char* name);

    // The last header read or previewed.
    virtual ZELDWORD GetInputChunkTag() const { return m_nInTag; }
    virtual ZelVarType GetInputChunkType() const { return m_nInType; }
    virtual ZELDWORD GetInputChunkDataSize() const { return m_nInDataSize; }
    virtual const char* GetInputChunkName() const { return m_pInName ? m_pInName : ""; }
    ZELDWORD GetInputChunkSize() const { return m_nInSize; }
    // Why the last ReadChunkHeader or PreviewChunkHeader returned 0 (ZEL_CHUNK_OK after success).
    EZelChunkStatus GetInputChunkStatus() const { return m_nInStatus; }

    virtual ZELDWORD GetTotalStreamSize() = 0;
    virtual ZELDWORD GetTotalBytesProcessed() = 0;
    virtual int IsValid() = 0;
    virtual ZELDWORD WriteDirect(ZELDWORD count, const void* bytes) = 0;
    // The read-ahead first, then the source. Returns the bytes delivered.
    virtual ZELDWORD ReadDirect(ZELDWORD count, void* buffer);
    virtual ZELDWORD WriteStringDirect(const CZelString& text);
    // Reads one line up to its line feed; the text without the line end becomes the string's
    // 8-bit text. Returns the bytes consumed, or 0 (string untouched) when no line feed came.
    virtual ZELDWORD ReadStringDirect(CZelString& text);
    // Makes count bytes available in the read-ahead (a source held in memory shows them in
    // place) and copies the held bytes (at most count) into buffer when it is not null. Returns
    // how many are held; consumes nothing.
    virtual ZELDWORD Preview(ZELDWORD count, void* buffer);
    // Skips held read-ahead bytes; returns how many remain to be skipped in the source.
    virtual ZELDWORD FastForward(ZELDWORD count);
    virtual int Rewind() = 0;

    virtual void SetProcessedChunkFlag(int processed) { m_nProcessedChunk = processed; }
    virtual int GetProcessedChunkFlag() const { return m_nProcessedChunk; }

    CZelString GetSourceLocation() const { return m_strSourceLocation; }

protected:
    // Raw reads from the source, behind the read-ahead. The base stream has no source.
    virtual ZELDWORD ReadSource(ZELDWORD count, void* buffer);
    // Sources with a cost per read (files) name a block size: the read-ahead then takes whole
    // blocks and small reads are served from it. 0: read exactly what is asked.
    virtual ZELDWORD GetReadAheadBlock() const;
    // A source held in memory shows its unread bytes in place (headers are then parsed without
    // a copy) and FastForward consumes them; others answer null.
    virtual const void* GetSourceView(ZELDWORD& available);

    // Bytes held in the read-ahead, not yet delivered.
    ZELDWORD GetReadAheadCount() const { return m_nAheadCount; }
    // Takes up to count held bytes (buffer may be null to drop them); returns how many.
    ZELDWORD TakeReadAhead(ZELDWORD count, void* buffer);
    void DropReadAhead();

    void SetSourceLocation(const char* location) { m_strSourceLocation = location; }

private:
    // Ensures count bytes are held when the source has them; returns the bytes held and sets
    // held to point at them.
    ZELDWORD FillReadAhead(ZELDWORD count, const unsigned char*& held);
    // Parses the next header without consuming; searches names up to nameLimit. direct tells
    // that it was parsed in the source's own bytes rather than the read-ahead. header is filled
    // only when the result is ZEL_CHUNK_OK.
    EZelChunkStatus PeekHeader(ZELDWORD window, ZELDWORD nameLimit, ZelChunkHeader& header, bool& direct);
    // The same through the read-ahead, starting with window bytes and widening as names need.
    EZelChunkStatus PeekThroughReadAhead(ZELDWORD window, ZELDWORD nameLimit, ZelChunkHeader& header);
    void RecordInput(const ZelChunkHeader& header);
    void ForgetInput(EZelChunkStatus status);
    ZELDWORD WritePieces(const void* header, ZELDWORD headerLength, const void* data, ZELDWORD dataLength);

    T_ZELArray<CZelChunkFlaggedList*> m_aFlagged;
    EZelStreamFlaggedAction m_nFlaggedAction = ZEL_FLAGGED_ACTION_SKIP;
    CZelString m_strSourceLocation;

    ZELDWORD m_nInSize = 0;
    ZELDWORD m_nInTag = 0;
    char* m_pInName = nullptr;
    ZELDWORD m_nInNameCapacity = 0;
    ZelVarType m_nInType = ZelVarType(0);
    ZELDWORD m_nInDataSize = 0;
    EZelChunkStatus m_nInStatus = ZEL_CHUNK_END;

    unsigned char* m_pAhead = nullptr;
    ZELDWORD m_nAheadCapacity = 0;
    ZELDWORD m_nAheadPos = 0;
    ZELDWORD m_nAheadCount = 0;

    ZELDWORD m_nLineCapacity = 128;
    char* m_pLine = nullptr;

    int m_nProcessedChunk = 0;
};
