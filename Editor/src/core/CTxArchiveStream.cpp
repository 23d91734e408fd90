/*
 * Passes archive output straight to a C file handle, and reports zero bytes for both kinds of
 * read.
 */
#include "CTxArchiveStream.h"

#include "zelCheck.h"

namespace editor
{

CTxArchiveStream::CTxArchiveStream(std::FILE* file) : m_pFile(file)
{
    ZEL_CHECK(file != nullptr, "an archive stream writes to an open file: open it first");
}

// The file is not closed here, so whoever opened it must close it.
CTxArchiveStream::~CTxArchiveStream() = default;

ZELDWORD CTxArchiveStream::WriteDirect(ZELDWORD count, const void* bytes)
{
    if (m_pFile == nullptr || count == 0)
        return 0;
    // A result below count means that the write stopped early.
    return static_cast<ZELDWORD>(std::fwrite(bytes, 1, count, m_pFile));
}

ZELDWORD CTxArchiveStream::ReadDirect(ZELDWORD, void*)
{
    return 0;
}

ZELDWORD CTxArchiveStream::ReadSource(ZELDWORD, void*)
{
    return 0;
}

} // namespace editor
