// A stream over a memory buffer, either owned (self-sustaining: it grows with what is written)
// or borrowed from the caller (fixed: writes stop at its end).
//
// Reading and writing share one position. A memory stream never fails: reads stop at the size,
// writes to an owned buffer grow it, writes to a borrowed buffer deliver what fits and report
// the shortfall in their result.
#pragma once

#include "zelStream.h"

class ZEL_API CZelMemoryStream : public CZelStream
{
public:
    // No buffer yet; the first write allocates 1024 bytes.
    CZelMemoryStream();
    // An owned buffer of this capacity, empty.
    explicit CZelMemoryStream(ZELDWORD capacity);
    // With copy set: an owned copy of the bytes (none yet for a length of 0). With copy clear:
    // the caller's bytes, borrowed; they must outlive the stream.
    CZelMemoryStream(const void* bytes, ZELDWORD length, int copy);
    ~CZelMemoryStream() override;

    int IsValid() override { return m_pBuffer != nullptr; }
    ZELDWORD GetTotalStreamSize() override { return m_nSize; }
    ZELDWORD GetTotalBytesProcessed() override { return m_nPosition - GetReadAheadCount(); }
    // Owned: grows the buffer (1024 bytes first, then doubling) and returns count. Borrowed:
    // writes what fits before the buffer's end and returns that.
    ZELDWORD WriteDirect(ZELDWORD count, const void* bytes) override;
    // Skips held read-ahead bytes, then moves the position, stopping at the size.
    ZELDWORD FastForward(ZELDWORD count) override;
    int Rewind() override;

    // Frees an owned buffer and borrows the given bytes, position 0.
    void SetBasePointer(void* bytes, ZELDWORD size);
    void* GetBasePointer() const { return m_pBuffer; }
    // Switching ownership empties the stream (an owned buffer is freed).
    void SetSelfSustaining(int selfSustaining);
    int GetSelfSustaining() const { return m_bSelfSustaining; }
    // 0 for a borrowed buffer.
    ZELDWORD GetCapacity() const { return m_nCapacity; }
    ZELDWORD GetPosition() const { return m_nPosition; }

protected:
    ZELDWORD ReadSource(ZELDWORD count, void* buffer) override;
    const void* GetSourceView(ZELDWORD& available) override;

private:
    void FreeOwned();

    unsigned char* m_pBuffer = nullptr;
    ZELDWORD m_nCapacity = 0;
    ZELDWORD m_nSize = 0;
    ZELDWORD m_nPosition = 0;
    int m_bSelfSustaining = 1;
};
