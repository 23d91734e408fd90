// A stream that keeps nothing and counts the bytes written to it: a writer learns the size of
// what it would write by writing it here first.
#pragma once

#include "zelStream.h"

class ZEL_API CZelCounterStream : public CZelStream
{
public:
    CZelCounterStream() = default;

    int IsValid() override { return 1; }
    ZELDWORD GetTotalStreamSize() override { return m_nCount; }
    ZELDWORD GetTotalBytesProcessed() override { return m_nCount - GetReadAheadCount(); }
    // Both add count and return it; the bytes and the buffer are not touched. Preview holds
    // nothing.
    ZELDWORD WriteDirect(ZELDWORD count, const void* bytes) override;
    ZELDWORD ReadDirect(ZELDWORD count, void* buffer) override;
    ZELDWORD FastForward(ZELDWORD count) override;
    int Rewind() override;

protected:
    ZELDWORD ReadSource(ZELDWORD count, void* buffer) override;

private:
    ZELDWORD m_nCount = 0;
};
