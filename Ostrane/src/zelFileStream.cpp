/*
 * Gives CZelStream a file to read from or write to, through a buffered stdio handle opened by the
 * constructor. Without an open file, reads, writes and skips return 0. m_nProcessed counts the
 * bytes moved at the file, including those read ahead but not yet consumed, so the caller's
 * position is that count less the read-ahead. Short reads, the end of the chunks and skips past
 * the end set m_bEOF, and Rewind clears it.
 */
#include "zelFileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "zelFile.h"

namespace
{

// Record reading asks the file for a few bytes at a time; a large stdio buffer turns that into
// few system calls.
constexpr std::size_t kFileBuffer = 65536;
// Records are read through the read-ahead in blocks of this size.
constexpr ZELDWORD kReadBlock = 65536;

// A size beyond 32 bits is reported as 0xFFFFFFFF instead of wrapping round; a failed query gives
// 0.
ZELDWORD FileSize(std::FILE* file)
{
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || info.st_size < 0)
        return 0;
    return info.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : ZELDWORD(info.st_size);
}

} // namespace

CZelFileStream::CZelFileStream(const CZelString& fileName, EZelFileStreamMode mode) : m_nMode(mode)
{
    SetName(fileName.GetString());
    SetSourceLocation(fileName.GetString());
    if (fileName.IsEmpty())
        return;

    const CZelString path = zelResolvePath(fileName.GetString());
    int fd = -1;
    const char* stdioMode = nullptr;
    switch (mode)
    {
    case ZEL_FILESTREAM_READ:
        fd = open(path.GetString(), O_RDONLY | O_CLOEXEC);
        stdioMode = "rb";
        break;
    case ZEL_FILESTREAM_CREATE:
        fd = open(path.GetString(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        stdioMode = "wb";
        break;
    case ZEL_FILESTREAM_WRITE:
        // fdopen with "w" neither truncates nor moves: writing starts at the file's beginning.
        fd = open(path.GetString(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        stdioMode = "wb";
        break;
    default: return;
    }
    if (fd < 0)
        return;
    struct stat info;
    // open accepts a directory for reading, so it has to be turned away here.
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode))
    {
        ::close(fd);
        return;
    }
    // From here the stdio handle owns the descriptor, and fclose closes both.
    m_pFile = fdopen(fd, stdioMode);
    if (!m_pFile)
    {
        ::close(fd);
        return;
    }
    // setvbuf must come before the first read or write on the handle.
    std::setvbuf(m_pFile, nullptr, _IOFBF, kFileBuffer);
    if (mode == ZEL_FILESTREAM_READ)
        m_nKnownSize = FileSize(m_pFile);
}

CZelFileStream::~CZelFileStream()
{
    Close();
}

// May be called again after closing, as the destructor does: the pointer is cleared after fclose.
void CZelFileStream::Close()
{
    if (m_pFile)
        std::fclose(m_pFile);
    m_pFile = nullptr;
    DropReadAhead();
}

ZELDWORD CZelFileStream::GetTotalStreamSize()
{
    if (!m_pFile)
        return 0;
    if (m_nMode == ZEL_FILESTREAM_READ)
    {
        // Having read more than the known size means the file has grown, so it is measured again.
        if (m_nProcessed > m_nKnownSize)
            m_nKnownSize = FileSize(m_pFile);
        return m_nKnownSize;
    }
    // fstat does not see bytes still in the stdio buffer, so they are flushed first.
    std::fflush(m_pFile);
    return FileSize(m_pFile);
}

ZELDWORD CZelFileStream::GetTotalBytesProcessed()
{
    // With 65536 bytes fetched and 65436 of them still waiting in the read-ahead, the result is
    // 100.
    return m_nProcessed - GetReadAheadCount();
}

ZELDWORD CZelFileStream::GetReadAheadBlock() const
{
    return m_nMode == ZEL_FILESTREAM_READ ? kReadBlock : 0;
}

ZELDWORD CZelFileStream::ReadSource(ZELDWORD count, void* buffer)
{
    if (!m_pFile || count == 0)
        return 0;
    // A stream is used by one thread at a time: stdio's per-call locking buys nothing here.
    const std::size_t got = fread_unlocked(buffer, 1, count, m_pFile);
    if (got < count && std::ferror(m_pFile))
        std::clearerr(m_pFile);
    m_nProcessed += ZELDWORD(got);
    return ZELDWORD(got);
}

ZELDWORD CZelFileStream::ReadDirect(ZELDWORD count, void* buffer)
{
    if (!m_pFile || !buffer)
        return 0;
    const ZELDWORD got = CZelStream::ReadDirect(count, buffer);
    // Asking for exactly the bytes that remain does not set the flag; the next read does.
    if (got < count)
        m_bEOF = 1;
    return got;
}

ZELDWORD CZelFileStream::ReadChunkHeader()
{
    const ZELDWORD size = CZelStream::ReadChunkHeader();
    // A size of 0 alone does not mean the end; the chunk status must confirm it.
    if (size == 0 && m_pFile &&
        (GetInputChunkStatus() == ZEL_CHUNK_END || GetInputChunkStatus() == ZEL_CHUNK_TRUNCATED))
        m_bEOF = 1;
    return size;
}

ZELDWORD CZelFileStream::WriteDirect(ZELDWORD count, const void* bytes)
{
    if (!m_pFile || !bytes || count == 0)
        return 0;
    // All or nothing for the caller: a partial write returns 0 and is not counted.
    if (fwrite_unlocked(bytes, 1, count, m_pFile) != count)
    {
        std::clearerr(m_pFile);
        return 0;
    }
    m_nProcessed += count;
    return count;
}

ZELDWORD CZelFileStream::FastForward(ZELDWORD count)
{
    // The base class takes its share first; what it returns is still to be skipped in the file.
    ZELDWORD rest = CZelStream::FastForward(count);
    if (!m_pFile || rest == 0)
        return 0;
    if (m_nMode == ZEL_FILESTREAM_READ)
    {
        // fseek would move past the end without complaint, so a reading stream is limited here.
        // With size 1000, 900 processed and 300 to skip, it moves 100 and sets m_bEOF.
        const ZELDWORD size = GetTotalStreamSize();
        const ZELDWORD left = size > m_nProcessed ? size - m_nProcessed : 0;
        if (rest > left)
        {
            rest = left;
            m_bEOF = 1;
        }
    }
    if (rest && std::fseek(m_pFile, long(rest), SEEK_CUR) != 0)
        return 0;
    m_nProcessed += rest;
    return rest;
}

int CZelFileStream::Rewind()
{
    // Bytes read ahead belong to the old position and would otherwise be delivered after the
    // rewind.
    DropReadAhead();
    m_bEOF = 0;
    m_nProcessed = 0;
    if (!m_pFile)
        return 0;
    std::clearerr(m_pFile);
    std::rewind(m_pFile);
    if (m_nMode == ZEL_FILESTREAM_READ)
        m_nKnownSize = FileSize(m_pFile);
    return 1;
}
