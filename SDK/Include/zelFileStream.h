// A stream over a file.
//
// Names may come from stored data ('\' separators, another case than the file's): they are
// mapped onto the file system by zelResolvePath before the file is opened. Every operation on a
// stream whose file did not open fails softly: reads and writes return 0, IsValid is 0.
#pragma once

#include <cstdio>

#include "zelStream.h"

enum EZelFileStreamMode
{
    ZEL_FILESTREAM_READ = 0,   // an existing file, for reading
    ZEL_FILESTREAM_CREATE = 1, // created or truncated, for writing
    ZEL_FILESTREAM_WRITE = 2   // opened or created, written from its start without truncating
};

class ZEL_API CZelFileStream : public CZelStream
{
public:
    // Any mode other than the three above opens nothing.
    CZelFileStream(const CZelString& fileName, EZelFileStreamMode mode);
    ~CZelFileStream() override;

    int IsValid() override { return m_pFile != nullptr; }
    std::FILE* GetFileHandle() const { return m_pFile; }
    CZelString GetFileName() const { return GetSourceLocation(); }
    EZelFileStreamMode GetMode() const { return m_nMode; }

    // The file's size; 0 when it is not open.
    ZELDWORD GetTotalStreamSize() override;
    // Bytes read, written or skipped in the file, less those still held in the read-ahead.
    ZELDWORD GetTotalBytesProcessed() override;
    // The read-ahead first, then the file; a read that gets fewer bytes than asked sets the
    // end-of-file flag.
    ZELDWORD ReadDirect(ZELDWORD count, void* buffer) override;
    // As the base; meeting the end of the file sets the end-of-file flag.
    ZELDWORD ReadChunkHeader() override;
    // Returns count, or 0 when the write failed.
    ZELDWORD WriteDirect(ZELDWORD count, const void* bytes) override;
    // Skips held read-ahead bytes, then moves forward in the file (never past its end when
    // reading); returns the distance moved in the file.
    ZELDWORD FastForward(ZELDWORD count) override;
    // Back to the start, end-of-file cleared, nothing processed, read-ahead dropped.
    int Rewind() override;

    // Set when a read or skip asked for more than the file had left.
    int IsEOF() const { return m_bEOF; }
    void Close();

protected:
    ZELDWORD ReadSource(ZELDWORD count, void* buffer) override;
    ZELDWORD GetReadAheadBlock() const override;

private:
    std::FILE* m_pFile = nullptr;
    int m_bEOF = 0;
    ZELDWORD m_nProcessed = 0;
    EZelFileStreamMode m_nMode;
    // Size of a file opened for reading, refreshed when reading goes past it.
    ZELDWORD m_nKnownSize = 0;
};
