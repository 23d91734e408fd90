/*
 * Reads and writes lines and tagged records over a source that may be a file-like supplier or
 * plain memory. Header reads go through PeekHeader, which parses in place when GetSourceView
 * offers memory and otherwise through a read-ahead buffer; RecordInput then stores the fields that
 * ReadChunkData depends on. Bytes in the read-ahead come before whatever the source delivers next,
 * so reading methods drain it first. Writing builds a header, sends it and the data through
 * WriteDirect, and leaves out records named in the suppression list.
 */
#include "zelStream.h"

#include <cstring>

#include "zelChunkSet.h"
#include "zelMemory.h"

namespace
{

// Headers are looked at through the read-ahead in windows that start small (most names are
// short) and double up to what the record's size allows.
constexpr ZELDWORD kFirstHeaderWindow = 64;
// PreviewChunkHeader and IsChunk look at most this far ahead, for names of at most 512 bytes.
constexpr ZELDWORD kPreviewWindow = 1024;
constexpr ZELDWORD kPreviewNameLimit = 512;
// A read-ahead larger than this is given back once emptied; smaller ones are kept for reuse.
constexpr ZELDWORD kKeptReadAhead = 65536;

constexpr const char* kOrigin = "zelStream";

// Parses a header in the source's own bytes, held of them unread.
EZelChunkStatus ParseInPlace(const unsigned char* p, ZELDWORD held, ZELDWORD nameLimit, ZelChunkHeader& header)
{
    // The whole unread source is at hand: a record that fits it holds its longest possible
    // header, so a name is either terminated within the bound or not at all.
    if (held == 0)
        return ZEL_CHUNK_END;
    if (held < 8)
        return ZEL_CHUNK_TRUNCATED;
    const ZELDWORD size = zelLoadLE32(p);
    // The minimum is a header with an empty name, so the subtraction for nameBound below cannot
    // wrap.
    if (size < ZEL_CHUNK_MIN_SIZE)
        return ZEL_CHUNK_SIZE_TOO_SMALL;
    if (size > held)
        return ZEL_CHUNK_SIZE_TOO_LARGE;
    ZELDWORD nameBound = size - ZEL_CHUNK_MIN_SIZE;
    if (nameBound > nameLimit)
        nameBound = nameLimit;
    // The NUL may sit at most at offset 8 + nameBound, leaving the type byte inside the record.
    const unsigned char* name = p + ZEL_CHUNK_NAME_OFFSET;
    ZELDWORD nameLength = 0;
    if (name[0] != 0)
    {
        // The extra byte is for the NUL itself, which may directly follow a name of the greatest
        // length allowed.
        const void* nul = std::memchr(name, 0, nameBound + 1);
        if (!nul)
            return ZEL_CHUNK_NAME_UNTERMINATED;
        nameLength = ZELDWORD(static_cast<const unsigned char*>(nul) - name);
    }
    header.size = size;
    header.tag = zelLoadLE32(p + ZEL_CHUNK_TAG_OFFSET);
    // The name is not copied here and points into the source's bytes; RecordInput makes the
    // lasting copy.
    header.name = reinterpret_cast<const char*>(name);
    header.nameLength = nameLength;
    header.type = name[nameLength + 1];
    header.headerSize = ZEL_CHUNK_MIN_SIZE + nameLength;
    // For size 20 and the name "abc", the type byte is at offset 12, the header takes 13 bytes and
    // 7 bytes of data remain.
    header.dataSize = size - header.headerSize;
    return ZEL_CHUNK_OK;
}

} // namespace

CZelStream::CZelStream()
{
    m_pLine = static_cast<char*>(zelAllocateBuffer(m_nLineCapacity, kOrigin, __LINE__));
    // A zero capacity makes ReadStringDirect allocate the buffer when it first needs one, so a
    // failure here is not final.
    if (!m_pLine)
        m_nLineCapacity = 0;
}

CZelStream::~CZelStream()
{
    ResetFlagList();
    zelFree(m_pInName);
    zelFree(m_pAhead);
    zelFree(m_pLine);
}

// ---------------------------------------------------------------------------------------------
// Suppressed records

void CZelStream::AlwaysFlagChunk(const char* name, ZELDWORD tag)
{
    // Keeps a named record to one entry per name and tag, so that a single NeverFlagChunk lifts
    // the suppression.
    if (IsChunkFlagged(name, tag))
        return;
    m_aFlagged.Add(new CZelChunkFlaggedList(name, tag));
}

int CZelStream::IsChunkFlagged(const char* name, ZELDWORD tag) const
{
    // Unnamed records are not suppressed. WritePropertyChunk relies on this for the inner value
    // and flag records, which it writes without a name and has already counted in the outer size.
    if (!name || !*name)
        return 0;
    for (ZELDWORD i = 0; i < m_aFlagged.GetSize(); ++i)
    {
        const CZelChunkFlaggedList* entry = m_aFlagged[i];
        if (entry->GetTag() == tag && std::strcmp(entry->GetName(), name) == 0)
            return 1;
    }
    return 0;
}

void CZelStream::NeverFlagChunk(const char* name, ZELDWORD tag)
{
    const char* wanted = name ? name : "";
    for (ZELDWORD i = 0; i < m_aFlagged.GetSize(); ++i)
    {
        CZelChunkFlaggedList* entry = m_aFlagged[i];
        if (entry->GetTag() == tag && std::strcmp(entry->GetName(), wanted) == 0)
        {
            m_aFlagged.RemoveAt(i);
            entry->Release();
            return;
        }
    }
}

void CZelStream::ResetFlagList()
{
    for (ZELDWORD i = 0; i < m_aFlagged.GetSize(); ++i)
        m_aFlagged[i]->Release();
    m_aFlagged.ClearAndFreeHeap();
}

// ---------------------------------------------------------------------------------------------
// Read-ahead

ZELDWORD CZelStream::ReadSource(ZELDWORD, void*)
{
    // Zero bytes is how a source reports that nothing more is to be had.
    return 0;
}

// Consumes up to count held bytes without touching the source and returns how many there were. A
// null buffer discards them, which is how headers and skipped data are passed over.
ZELDWORD CZelStream::TakeReadAhead(ZELDWORD count, void* buffer)
{
    const ZELDWORD n = count < m_nAheadCount ? count : m_nAheadCount;
    if (n == 0)
        return 0;
    if (buffer)
        std::memcpy(buffer, m_pAhead + m_nAheadPos, n);
    m_nAheadPos += n;
    m_nAheadCount -= n;
    if (m_nAheadCount == 0)
    {
        m_nAheadPos = 0;
        // Pointers handed out by FillReadAhead may die here, so they must not be used once the
        // bytes have been taken.
        if (m_nAheadCapacity > kKeptReadAhead)
            DropReadAhead();
    }
    return n;
}

void CZelStream::DropReadAhead()
{
    zelFree(m_pAhead);
    m_pAhead = nullptr;
    m_nAheadCapacity = 0;
    m_nAheadPos = 0;
    m_nAheadCount = 0;
}

// Tries to have count unread bytes in one piece, sets held to the first of them and returns how
// many there are. The result can be less than count at the end of the source or more when extra
// was already loaded, so callers must test it. The pointer lasts until the buffer is next filled
// or emptied.
ZELDWORD CZelStream::FillReadAhead(ZELDWORD count, const unsigned char*& held)
{
    if (m_nAheadCount < count)
    {
        // Never make room for more than the source can still deliver: a count taken from damaged
        // data must not turn into a large allocation. Nor read past the end while bytes are
        // held, which would mark a file at its end before its last records were consumed; with
        // nothing held, one byte is asked for so that the source notices its end.
        const ZELDWORD total = GetTotalStreamSize();
        const ZELDWORD processed = GetTotalBytesProcessed();
        const ZELDWORD unread = total > processed ? total - processed : 0;
        // Unread includes the bytes already held. With 10 unread and 4 of them held, a request for
        // 64 shrinks to 10 and 6 are read.
        if (count > unread)
            count = unread > m_nAheadCount ? unread : (m_nAheadCount ? m_nAheadCount : 1);
        // Sources that prefer large reads fill a whole block while one is there to read.
        const ZELDWORD block = GetReadAheadBlock();
        if (block > count)
        {
            // With a block of 4096 and 1000 bytes unread, a request for 64 grows to 1000, not
            // beyond what is left.
            const ZELDWORD more = block < unread ? block : unread;
            if (more > count)
                count = more;
        }
        if (count > m_nAheadCapacity)
        {
            ZELDWORD capacity = m_nAheadCapacity ? m_nAheadCapacity : 256;
            // A request for 1000 takes 256 to 1024. The upper limit stops the doubling before it
            // overflows to 0, and the test below then uses count itself.
            while (capacity < count && capacity < 0x80000000u)
                capacity *= 2;
            if (capacity < count)
                capacity = count;
            unsigned char* grown = static_cast<unsigned char*>(zelAllocateBuffer(capacity, kOrigin, __LINE__));
            if (!grown)
            {
                // The old buffer is untouched when growth fails, so the caller still gets the
                // bytes held so far.
                held = m_pAhead ? m_pAhead + m_nAheadPos : nullptr;
                return m_nAheadCount;
            }
            // Fresh storage is cleared so that a short read never exposes stale bytes.
            std::memset(grown, 0, capacity);
            if (m_nAheadCount)
                std::memcpy(grown, m_pAhead + m_nAheadPos, m_nAheadCount);
            zelFree(m_pAhead);
            m_pAhead = grown;
            m_nAheadCapacity = capacity;
            m_nAheadPos = 0;
        }
        else if (m_nAheadPos + count > m_nAheadCapacity)
        {
            // There is room once the consumed front is reclaimed: with capacity 256, position 200
            // and 20 bytes held, a request for 100 would end at 300. The ranges may overlap, hence
            // memmove.
            std::memmove(m_pAhead, m_pAhead + m_nAheadPos, m_nAheadCount);
            m_nAheadPos = 0;
        }
        // New bytes are appended behind the held ones, and a short read simply raises the count by
        // less.
        if (count > m_nAheadCount)
            m_nAheadCount += ReadSource(count - m_nAheadCount, m_pAhead + m_nAheadPos + m_nAheadCount);
    }
    held = m_pAhead ? m_pAhead + m_nAheadPos : nullptr;
    return m_nAheadCount;
}

ZELDWORD CZelStream::Preview(ZELDWORD count, void* buffer)
{
    if (count == 0)
        return 0;
    // Held bytes come first in the stream, so the source's own view is the right place to look
    // only when there are none.
    if (m_nAheadCount == 0)
    {
        // Bytes held in memory are shown where they are: copying them into the read-ahead would
        // only make the records after them parse through it too.
        ZELDWORD available = 0;
        const void* view = GetSourceView(available);
        if (view != nullptr)
        {
            const ZELDWORD have = count < available ? count : available;
            if (buffer && have)
                std::memcpy(buffer, view, have);
            return have;
        }
    }
    const unsigned char* held = nullptr;
    const ZELDWORD have = FillReadAhead(count, held);
    // The read-ahead may hold more than was asked for, so the copy is cut to count to stay inside
    // the caller's buffer.
    if (buffer && have)
        std::memcpy(buffer, held, have < count ? have : count);
    return have;
}

ZELDWORD CZelStream::ReadDirect(ZELDWORD count, void* buffer)
{
    if (count == 0 || !buffer)
        return 0;
    const ZELDWORD fromAhead = m_nAheadCount != 0 ? TakeReadAhead(count, buffer) : 0;
    if (fromAhead == count)
        return count;
    // Getting here means the read-ahead is empty, so the source continues exactly where the copied
    // bytes stop. For 100 bytes with 30 held, 70 remain to be read.
    unsigned char* rest = static_cast<unsigned char*>(buffer) + fromAhead;
    const ZELDWORD wanted = count - fromAhead;
    // Small reads from a source that prefers blocks go through one block of read-ahead; large
    // ones straight into the caller's buffer.
    if (wanted < GetReadAheadBlock())
    {
        const unsigned char* held = nullptr;
        FillReadAhead(wanted, held);
        return fromAhead + TakeReadAhead(wanted, rest);
    }
    return fromAhead + ReadSource(wanted, rest);
}

// Skips what the read-ahead holds and returns the count still to be skipped: 100 with 30 held
// gives 70.
ZELDWORD CZelStream::FastForward(ZELDWORD count)
{
    return count - TakeReadAhead(count, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Lines

ZELDWORD CZelStream::WriteStringDirect(const CZelString& text)
{
    // Neither a newline nor the NUL is written, so text meant for ReadStringDirect must bring its
    // own '\n'.
    return WriteDirect(ZELDWORD(std::strlen(text.GetString())), text.GetString());
}

// Reads up to the next '\n' and returns the bytes consumed, line ending included: "ab\r\n" gives
// the text "ab" and returns 4, and an empty line returns 1. Zero means that the source gave out
// before a newline or the buffer could not grow; text is then left as it was, though bytes have
// been consumed.
ZELDWORD CZelStream::ReadStringDirect(CZelString& text)
{
    ZELDWORD length = 0;
    char c = 0;
    for (;;)
    {
        if (ReadDirect(1, &c) != 1)
            return 0;
        if (c == '\n')
            break;
        // One place stays free for the NUL written after the loop.
        if (length + 1 >= m_nLineCapacity)
        {
            const ZELDWORD capacity = m_nLineCapacity ? m_nLineCapacity * 2 : 128;
            // Catches the doubling wrapping around at the top of the range.
            if (capacity <= m_nLineCapacity)
                return 0;
            char* grown = static_cast<char*>(zelAllocateBuffer(capacity, kOrigin, __LINE__));
            if (!grown)
                return 0;
            if (length)
                std::memcpy(grown, m_pLine, length);
            zelFree(m_pLine);
            m_pLine = grown;
            m_nLineCapacity = capacity;
        }
        m_pLine[length++] = c;
    }
    // Taken before the '\r' is dropped, so the caller can still add up its position in the stream.
    const ZELDWORD consumed = length + 1;
    if (length && m_pLine[length - 1] == '\r')
        --length;
    // The buffer can be missing here if the constructor got none and the line is empty, since no
    // character then forced an allocation.
    if (m_pLine)
        m_pLine[length] = 0;
    text.SetString(m_pLine ? m_pLine : "", int(length));
    return consumed;
}

// ---------------------------------------------------------------------------------------------
// Record headers

void CZelStream::ForgetInput(EZelChunkStatus status)
{
    // Clearing the sizes makes a ReadChunkData after a failed header return 0 instead of reading
    // with the previous record's length.
    m_nInSize = 0;
    m_nInTag = 0;
    m_nInType = ZelVarType(0);
    m_nInDataSize = 0;
    if (m_pInName)
        m_pInName[0] = 0;
    m_nInStatus = status;
}

void CZelStream::RecordInput(const ZelChunkHeader& header)
{
    // The name is copied because header.name points into memory that the next read may move or
    // free.
    if (header.nameLength + 1 > m_nInNameCapacity)
    {
        ZELDWORD capacity = m_nInNameCapacity ? m_nInNameCapacity : 64;
        while (capacity < header.nameLength + 1)
            capacity *= 2;
        char* grown = static_cast<char*>(zelAllocateBuffer(capacity, kOrigin, __LINE__));
        if (grown)
        {
            zelFree(m_pInName);
            m_pInName = grown;
            m_nInNameCapacity = capacity;
        }
    }
    if (m_pInName)
    {
        // If the buffer could not grow, the name is cut to fit: with capacity 64, the first 63
        // bytes are kept.
        const ZELDWORD n = header.nameLength < m_nInNameCapacity ? header.nameLength : m_nInNameCapacity - 1;
        if (n != 0)
            std::memcpy(m_pInName, header.name, n);
        m_pInName[n] = 0;
    }
    m_nInSize = header.size;
    m_nInTag = header.tag;
    m_nInType = ZelVarType(header.type);
    m_nInDataSize = header.dataSize;
    m_nInStatus = ZEL_CHUNK_OK;
}

// Zero means no preference: FillReadAhead does not enlarge requests, and ReadDirect reads straight
// into the caller's buffer.
ZELDWORD CZelStream::GetReadAheadBlock() const
{
    return 0;
}

// Null tells callers to use the read-ahead. A source that returns a pointer with 0 available is
// instead taken to be at its end.
const void* CZelStream::GetSourceView(ZELDWORD& available)
{
    available = 0;
    return nullptr;
}

// Examines the next header without consuming it. The direct flag tells the caller which way the
// bytes were reached, and so how to step over them; window matters only for the read-ahead.
EZelChunkStatus CZelStream::PeekHeader(ZELDWORD window, ZELDWORD nameLimit, ZelChunkHeader& header, bool& direct)
{
    // A source that is memory already is parsed in place; others through the read-ahead.
    if (m_nAheadCount == 0)
    {
        ZELDWORD available = 0;
        const void* view = GetSourceView(available);
        if (view != nullptr)
        {
            direct = true;
            return ParseInPlace(static_cast<const unsigned char*>(view), available, nameLimit, header);
        }
    }
    direct = false;
    return PeekThroughReadAhead(window, nameLimit, header);
}

// Looks for the end of the name in a growing window, so a short header costs a small read. It
// returns ZEL_CHUNK_OK once the NUL and the type byte behind it are both held, and the name then
// points into the read-ahead.
EZelChunkStatus CZelStream::PeekThroughReadAhead(ZELDWORD window, ZELDWORD nameLimit, ZelChunkHeader& header)
{
    header = ZelChunkHeader();
    // Everything not yet consumed, the read-ahead included, is what the record may span.
    const ZELDWORD total = GetTotalStreamSize();
    const ZELDWORD processed = GetTotalBytesProcessed();
    const ZELDWORD unread = total > processed ? total - processed : 0;
    const unsigned char* p = nullptr;
    ZELDWORD held = FillReadAhead(window < 8 ? 8 : window, p);
    if (held == 0)
        return ZEL_CHUNK_END;
    if (held < 8)
        return ZEL_CHUNK_TRUNCATED;

    const ZELDWORD size = zelLoadLE32(p);
    if (size < ZEL_CHUNK_MIN_SIZE)
        return ZEL_CHUNK_SIZE_TOO_SMALL;
    // Compared with everything unread, not with what is held, because the record's data may lie
    // far beyond the window.
    if (size > unread)
        return ZEL_CHUNK_SIZE_TOO_LARGE;

    ZELDWORD nameBound = size - ZEL_CHUNK_MIN_SIZE;
    if (nameBound > nameLimit)
        nameBound = nameLimit;
    // Longest header this record can have: size and tag, the name, its NUL and the type byte.
    const ZELDWORD longest = ZEL_CHUNK_NAME_OFFSET + nameBound + 2;
    // A record of size 20 allows a name of 10 bytes and so a header of 20, which cuts a window of
    // 64 to 20.
    if (window > longest)
        window = longest;
    // Bytes before this offset are known to hold no NUL, so later rounds search just what was
    // added.
    ZELDWORD searched = ZEL_CHUNK_NAME_OFFSET;
    for (;;)
    {
        // The NUL may sit at most at offset 8 + nameBound, leaving the type byte inside.
        const ZELDWORD searchEnd = held < longest - 1 ? held : longest - 1;
        const void* nul = searchEnd > searched ? std::memchr(p + searched, 0, searchEnd - searched) : nullptr;
        if (nul)
        {
            const ZELDWORD at = ZELDWORD(static_cast<const unsigned char*>(nul) - p);
            if (at + 1 >= held)
            {
                // The NUL is the last byte held: fetch the type byte behind it.
                if (held < window)
                    return ZEL_CHUNK_TRUNCATED;
                // With 64 bytes held and the NUL at offset 63, the window becomes 65. Searching
                // from the NUL again finds it at once, and p has to be renewed because the fill
                // may move the bytes.
                window = at + 2;
                searched = at;
                held = FillReadAhead(window, p);
                continue;
            }
            header.size = size;
            header.tag = zelLoadLE32(p + ZEL_CHUNK_TAG_OFFSET);
            header.name = reinterpret_cast<const char*>(p + ZEL_CHUNK_NAME_OFFSET);
            header.nameLength = at - ZEL_CHUNK_NAME_OFFSET;
            header.type = p[at + 1];
            header.headerSize = ZEL_CHUNK_MIN_SIZE + header.nameLength;
            header.dataSize = size - header.headerSize;
            return ZEL_CHUNK_OK;
        }
        if (searchEnd > searched)
            searched = searchEnd;
        if (held < window)
            return held >= longest ? ZEL_CHUNK_NAME_UNTERMINATED : ZEL_CHUNK_TRUNCATED;
        // The longest possible header has been searched, so more bytes could not help.
        if (window >= longest)
            return ZEL_CHUNK_NAME_UNTERMINATED;
        // Comparing with half of longest avoids an overflow in the doubling; for a longest header
        // of 200 the window goes 64, 128, 200.
        window = window > longest / 2 ? longest : window * 2;
        held = FillReadAhead(window, p);
    }
}

// Consumes the next header and returns the record's size, leaving the stream at its data. On
// failure it returns 0, consumes nothing and keeps the reason in m_nInStatus; 0 cannot be a valid
// size, since smaller records than the minimum are refused.
ZELDWORD CZelStream::ReadChunkHeader()
{
    ZelChunkHeader header;
    bool direct = false;
    const EZelChunkStatus status = PeekHeader(kFirstHeaderWindow, ZEL_CHUNK_MAX_NAME_LENGTH, header, direct);
    if (status != ZEL_CHUNK_OK)
    {
        ForgetInput(status);
        return 0;
    }
    // Has to come before the bytes are consumed, because emptying the read-ahead can free the
    // memory that header.name points into.
    RecordInput(header);
    if (direct)
        FastForward(header.headerSize);
    else
        TakeReadAhead(header.headerSize, nullptr);
    return m_nInSize;
}

// Fills the same fields as ReadChunkHeader but leaves the header unread, so ReadChunkHeader must
// still follow before the data is read. Its name limit is lower, so a record with a longer name
// can fail here.
ZELDWORD CZelStream::PreviewChunkHeader()
{
    ZelChunkHeader header;
    bool direct = false;
    const EZelChunkStatus status = PeekHeader(kPreviewWindow, kPreviewNameLimit, header, direct);
    if (status != ZEL_CHUNK_OK)
    {
        ForgetInput(status);
        return 0;
    }
    RecordInput(header);
    return m_nInSize;
}

// Guesses from the next bytes whether a record starts here, without consuming them. It wants a
// non-zero size, the high bit in the tag and a terminated name; the size is not compared with the
// length of the stream.
int CZelStream::IsChunk()
{
    if (m_pInName)
        m_pInName[0] = 0;
    const unsigned char* p = nullptr;
    ZELDWORD held = 0;
    if (m_nAheadCount == 0)
        p = static_cast<const unsigned char*>(GetSourceView(held));
    if (p != nullptr)
        held = held < kPreviewWindow ? held : kPreviewWindow;
    else
        held = FillReadAhead(kPreviewWindow, p);
    if (held < ZEL_CHUNK_MIN_SIZE)
        return 0;
    if (zelLoadLE32(p) == 0 || !(zelLoadLE32(p + ZEL_CHUNK_TAG_OFFSET) & ZEL_CHUNK_TAG_HIGH_BIT))
        return 0;
    ZELDWORD searchEnd = ZEL_CHUNK_NAME_OFFSET + kPreviewNameLimit + 1;
    // At least ZEL_CHUNK_MIN_SIZE bytes are held here, so the search range below cannot become
    // negative.
    if (searchEnd > held - 1)
        searchEnd = held - 1; // the type byte must follow the NUL
    return std::memchr(p + ZEL_CHUNK_NAME_OFFSET, 0, searchEnd - ZEL_CHUNK_NAME_OFFSET) ? 1 : 0;
}

// The buffer must have room for the whole m_nInDataSize, as no size is passed to check against.
ZELDWORD CZelStream::ReadChunkData(void* buffer)
{
    if (!buffer || m_nInDataSize == 0)
        return 0;
    return ReadDirect(m_nInDataSize, buffer);
}

// Reads what fits and skips the rest, so the stream ends up at the next record: 100 bytes of data
// with a buffer of 40 reads 40 and skips 60. A null buffer asks for a pure skip. The stored size
// is not reduced, so this is meant to be called once per header.
ZELDWORD CZelStream::ReadChunkData(void* buffer, ZELDWORD bufferSize)
{
    if (!buffer)
        bufferSize = 0;
    const ZELDWORD wanted = m_nInDataSize < bufferSize ? m_nInDataSize : bufferSize;
    const ZELDWORD got = wanted ? ReadDirect(wanted, buffer) : 0;
    // After a short read the source has run out, so no skip is attempted.
    if (got == wanted && m_nInDataSize > wanted)
        FastForward(m_nInDataSize - wanted);
    return got;
}

// ---------------------------------------------------------------------------------------------
// Writing records

ZELDWORD CZelStream::WritePieces(const void* header, ZELDWORD headerLength, const void* data, ZELDWORD dataLength)
{
    // If the data fails after this, the header is already in the stream and is not taken back.
    if (WriteDirect(headerLength, header) != headerLength)
        return kWriteFailed;
    if (dataLength && WriteDirect(dataLength, data) != dataLength)
        return kWriteFailed;
    return headerLength + dataLength;
}

// Returns the record's full size, 0 when the record is suppressed, or kWriteFailed. Callers must
// therefore tell 0, where nothing was written on purpose, from failure.
ZELDWORD CZelStream::WriteChunk(ZELDWORD dataLength, ZELDWORD tag, const char* name, ZelVarType type, const void* data)
{
    if (IsChunkFlagged(name, tag))
        return 0;
    if (dataLength && !data)
        return kWriteFailed;
    const ZELDWORD total = zelGetChunkSize(name, dataLength);
    if (total == 0)
        return kWriteFailed;
    // Recovers the name's length from the sizes: "abc" with 7 bytes of data totals 20, and 20 - 7
    // - 10 leaves 3.
    const ZELDWORD nameLength = total - dataLength - ZEL_CHUNK_MIN_SIZE;

    unsigned char small[256];
    unsigned char* header = small;
    if (nameLength + ZEL_CHUNK_MIN_SIZE > sizeof(small))
    {
        header = static_cast<unsigned char*>(zelAllocateBuffer(nameLength + ZEL_CHUNK_MIN_SIZE, kOrigin, __LINE__));
        if (!header)
            return kWriteFailed;
    }
    const ZELDWORD headerLength = zelWriteChunkHeader(header, total, tag, name, nameLength, ZELDWORD(type));
    const ZELDWORD written = WritePieces(header, headerLength, data, dataLength);
    // Only a header too long for the local array was allocated.
    if (header != small)
        zelFree(header);
    return written;
}

// The set already holds finished record bytes, so they go out as they are, without consulting the
// suppression list.
ZELDWORD CZelStream::WriteChunk(const CZelChunkSet* chunkSet)
{
    if (!chunkSet || !chunkSet->GetRawChunk())
        return 0;
    return WriteDirect(chunkSet->GetTotalSize(), chunkSet->GetRawChunk());
}

ZELDWORD CZelStream::WritePropertyChunk(const CZelVariant* variant, const char* name, ZELDWORD tag)
{
    if (!variant)
        return 0;
    ZelVariantChunkData value;
    // A variant whose value has no record form writes nothing and returns 0, which is not reported
    // as a failure.
    if (!zelGetVariantChunkData(*variant, value))
        return 0;
    return WriteChunk(value.length, tag, name, variant->GetType(), value.data);
}

// Without flags this writes a plain property record. With flags it writes an outer record bearing
// the name, whose data is two unnamed records: the value first, then the flags.
ZELDWORD CZelStream::WritePropertyChunk(const CZelVariant* variant, const char* name)
{
    if (!variant)
        return 0;
    const ZELDWORD flags = variant->GetFlags();
    if (flags == 0)
        return WritePropertyChunk(variant, name, ZEL_CHUNK_TAG_PROPERTY);

    ZelVariantChunkData value;
    if (!zelGetVariantChunkData(*variant, value))
        return 0;
    // Tested here because the inner records carry no name and the outer header bypasses
    // WriteChunk.
    if (IsChunkFlagged(name, ZEL_CHUNK_TAG_PROPERTY))
        return 0;
    const ZELDWORD valueSize = zelGetChunkSize(nullptr, value.length);
    const ZELDWORD flagSize = zelGetChunkSize(nullptr, 4);
    const ZELDWORD outerHeader = zelGetChunkSize(name, 0);
    // The outer size is written first, so it is worked out beforehand: "abc" with a 4-byte value
    // gives 13 + 14 + 14 = 41. Adding in 64 bits lets the limit test below see an overflow.
    const std::uint64_t total = std::uint64_t(outerHeader) + valueSize + flagSize;
    if (valueSize == 0 || outerHeader == 0 || total > 0xFFFFFFFFu)
        return kWriteFailed;

    const ZELDWORD nameLength = outerHeader - ZEL_CHUNK_MIN_SIZE;
    unsigned char small[256];
    unsigned char* header = small;
    if (outerHeader > sizeof(small))
    {
        header = static_cast<unsigned char*>(zelAllocateBuffer(outerHeader, kOrigin, __LINE__));
        if (!header)
            return kWriteFailed;
    }
    zelWriteChunkHeader(header, ZELDWORD(total), ZEL_CHUNK_TAG_PROPERTY, name, nameLength, ZEL_CHUNK_TYPE_NESTED);
    // Writes the header alone; the two WriteChunk calls below supply the data that its size
    // already counts.
    ZELDWORD result = WritePieces(header, outerHeader, nullptr, 0);
    if (header != small)
        zelFree(header);
    if (result == kWriteFailed)
        return kWriteFailed;

    unsigned char flagBytes[4];
    zelStoreLE32(flagBytes, flags);
    // Each inner record must come out at exactly the size counted above, or the outer size would
    // not match its contents.
    if (WriteChunk(value.length, ZEL_CHUNK_TAG_PROPERTY, nullptr, variant->GetType(), value.data) != valueSize ||
        WriteChunk(4, ZEL_CHUNK_TAG_PROPERTY_FLAGS, nullptr, ZelVarType(8), flagBytes) != flagSize)
        return kWriteFailed;
    return ZELDWORD(total);
}
