// A write-only stream over a file the caller opened: the core's savers write their chunk records
// straight into the file the document's save opened. Reads see an empty stream. The stream lives
// on the stack of the save that made it and is never shared; the file stays open and belongs to
// the caller.
#pragma once

#include <cstdio>

#include "zelStream.h"

namespace editor
{

class CTxArchiveStream : public CZelStream
{
public:
    // file: not owned, open for writing.
    explicit CTxArchiveStream(std::FILE* file);
    ~CTxArchiveStream() override;

    ZELDWORD GetTotalStreamSize() override { return 0; }
    ZELDWORD GetTotalBytesProcessed() override { return 0; }
    int IsValid() override { return 1; }
    // Writes every byte to the file; a short write is the file's error, left on the file for the
    // save to see (ferror), and the count written is returned.
    ZELDWORD WriteDirect(ZELDWORD count, const void* bytes) override;
    ZELDWORD ReadDirect(ZELDWORD count, void* buffer) override;
    int Rewind() override { return 0; }

protected:
    ZELDWORD ReadSource(ZELDWORD count, void* buffer) override;

private:
    std::FILE* m_pFile;
};

} // namespace editor
