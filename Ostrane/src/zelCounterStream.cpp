/*
 * Counts the bytes written, read or skipped without storing or supplying data, so output can be
 * measured before it is produced.
 */
#include "zelCounterStream.h"

ZELDWORD CZelCounterStream::WriteDirect(ZELDWORD count, const void*)
{
    m_nCount += count;
    return count;
}

ZELDWORD CZelCounterStream::ReadDirect(ZELDWORD count, void* buffer)
{
    const ZELDWORD held = TakeReadAhead(count, buffer);
    // Bytes served from the read-ahead are left out of this addition.
    m_nCount += count - held;
    return count;
}

ZELDWORD CZelCounterStream::ReadSource(ZELDWORD, void*)
{
    // Nothing to look ahead into: previews of a counter hold no bytes.
    return 0;
}

ZELDWORD CZelCounterStream::FastForward(ZELDWORD count)
{
    const ZELDWORD rest = CZelStream::FastForward(count);
    m_nCount += rest;
    return rest;
}

int CZelCounterStream::Rewind()
{
    DropReadAhead();
    m_nCount = 0;
    return 1;
}
