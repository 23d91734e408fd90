// The core's chunk streams: each wraps one base-library stream and forwards to it, and is a
// CTxObject, so a stream made in one module can be released in another.
//
// Every chunk reader of the core runs one loop over a container whose data ends at stream
// position end: while GetTotalBytesProcessed () < end and ReadChunkHeader () is non-zero, clear
// the processed-chunk flag, hand the record to the handler of its tag (which sets the flag when it
// consumed the data) and skip the data when the flag is still clear (TxReadChunkLoop in
// TxChunkLoop.h). A stream is used by one thread at a time.
#pragma once

#include <cstdint>
#include <cstdio>

#include "TxObject.h"
#include "zelString.h"

class CTxChunkSet;
class CTxProperty;
class CTxVariant;
class CZelCounterStream;
class CZelFileStream;
class CZelMemoryStream;
class CZelStream;

// Handed unchanged to the base library's file stream.
enum ETxFileStreamMode
{
    TX_FILESTREAM_READ = 0,   // an existing file, for reading
    TX_FILESTREAM_CREATE = 1, // created or truncated, for writing
    TX_FILESTREAM_WRITE = 2,  // opened or created, for writing
};

// Stored on the wrapped stream; no reading or writing consults it.
enum ETxStreamFlaggedAction
{
    TX_FLAGGED_ACTION_SKIP = 0,
};

class TX_API CTxStream : public CTxObject
{
public:
    ~CTxStream() override;

    // (name, tag) pairs whose records the writers leave out; names compared exactly.
    virtual void AlwaysFlagChunk(const char* name, ZELDWORD tag);
    virtual int IsChunkFlagged(const char* name, ZELDWORD tag);
    virtual void NeverFlagChunk(const char* name, ZELDWORD tag);
    virtual void ResetFlagList();
    virtual void SetFlaggedAction(ETxStreamFlaggedAction action);
    // The next record's total size, or 0 at the end of the data or for a malformed header.
    virtual ZELDWORD ReadChunkHeader();
    // Reads the input record's whole data into buffer (GetInputChunkDataSize bytes).
    virtual ZELDWORD ReadChunkData(void* buffer);
    virtual ZELDWORD PreviewChunkHeader();
    // The record's total size; 0 when the pair is flagged; 0xFFFFFFFF on a short write.
    virtual ZELDWORD WriteChunk(ZELDWORD size, ZELDWORD tag, const char* name, TXVarType type, const void* data);
    // The set's raw record, no flag check; 0 for null.
    virtual ZELDWORD WriteChunk(CTxChunkSet* chunkSet);
    virtual ZELDWORD WritePropertyChunk(const CTxProperty* property);
    // One record of the value's own type; the flag word is not written. 0 for types without a
    // record form (7, 11, 13 and above).
    virtual ZELDWORD WritePropertyChunk(const CTxVariant* value, const char* name, ZELDWORD tag);
    virtual ZELDWORD WritePropertyChunk(const CTxVariant* value, const char* name);
    virtual ZELDWORD GetInputChunkTag();
    virtual TXVarType GetInputChunkType();
    virtual ZELDWORD GetInputChunkDataSize();
    virtual const char* GetInputChunkName();
    virtual ZELDWORD GetTotalStreamSize() = 0;
    virtual ZELDWORD GetTotalBytesProcessed() = 0;
    virtual int IsValid() = 0;
    virtual ZELDWORD WriteDirect(ZELDWORD count, const void* bytes) = 0;
    virtual ZELDWORD ReadDirect(ZELDWORD count, void* buffer);
    virtual ZELDWORD ReadStringDirect(CZelString& text);
    virtual ZELDWORD Preview(ZELDWORD count, void* buffer);
    virtual ZELDWORD FastForward(ZELDWORD count) = 0;
    virtual int Rewind() = 0;

    // Reads the next record's header only when the whole record, header included, lies before
    // stream position end; a record that would cross it is left unread. The record's total size,
    // or 0. The header is parsed once (previewed, then taken as previewed).
    ZELDWORD ReadChunkHeaderWithin(std::uint64_t end);

    void SetProcessedChunkFlag(int processed);
    int GetProcessedChunkFlag() const;
    CZelString GetSourceLocation() const;
    CZelStream* GetInternalData() const { return m_pStream; }

protected:
    explicit CTxStream(CZelStream* stream) : m_pStream(stream) {}

    CZelStream* m_pStream; // the wrapped stream; who frees it is the derived class's rule
};

class TX_API CTxFileStream : public CTxStream
{
public:
    // Opens a new file stream on path (owned); the object's name is the path.
    CTxFileStream(const CZelString& path, ETxFileStreamMode mode);
    // Wraps an open stream without owning it.
    explicit CTxFileStream(CZelFileStream* stream);
    ~CTxFileStream() override;

    ZELDWORD GetTotalStreamSize() override;
    ZELDWORD GetTotalBytesProcessed() override;
    int IsValid() override;
    ZELDWORD WriteDirect(ZELDWORD count, const void* bytes) override;
    ZELDWORD ReadDirect(ZELDWORD count, void* buffer) override;
    ZELDWORD FastForward(ZELDWORD count) override;
    int Rewind() override;
    virtual int IsEOF();
    virtual void Close();

    std::FILE* GetFileHandle() const;
    CZelString GetFileName() const;

private:
    CZelFileStream* File() const;

    int m_bOwnsStream;
};

class TX_API CTxMemoryStream : public CTxStream
{
public:
    // Over no bytes.
    CTxMemoryStream();
    // Over an owned buffer that grows as data is written.
    explicit CTxMemoryStream(ZELDWORD size);
    // Over the caller's bytes; with own set over a private copy.
    CTxMemoryStream(const void* bytes, ZELDWORD size, int own);
    ~CTxMemoryStream() override;

    ZELDWORD GetTotalStreamSize() override;
    ZELDWORD GetTotalBytesProcessed() override;
    int IsValid() override;
    ZELDWORD WriteDirect(ZELDWORD count, const void* bytes) override;
    ZELDWORD ReadDirect(ZELDWORD count, void* buffer) override;
    ZELDWORD FastForward(ZELDWORD count) override;
    int Rewind() override;

    void SetBasePointer(void* bytes, ZELDWORD size);
    void* GetBasePointer() const;
    void SetSelfSustaining(int selfSustaining);
    int GetSelfSustaining() const;

private:
    CZelMemoryStream* Memory() const;
};

// Keeps no data: counts the bytes written (the size a record will have).
class TX_API CTxCounterStream : public CTxStream
{
public:
    CTxCounterStream();
    ~CTxCounterStream() override;

    ZELDWORD GetTotalStreamSize() override;
    ZELDWORD GetTotalBytesProcessed() override;
    int IsValid() override;
    ZELDWORD WriteDirect(ZELDWORD count, const void* bytes) override;
    ZELDWORD ReadDirect(ZELDWORD count, void* buffer) override;
    ZELDWORD FastForward(ZELDWORD count) override;
    int Rewind() override;
};

// A (name, tag) pair of a record; the name is the object's name.
class TX_API CTxChunkFlaggedList : public CTxObject
{
public:
    CTxChunkFlaggedList(const char* name, ZELDWORD tag);
    ZELDWORD GetTag() const { return m_nTag; }

private:
    ZELDWORD m_nTag;
};
