/*
 * Computes a table-driven CRC-32 over memory blocks, single 32-bit values and whole files. The
 * functions share one constant table and one folding loop, and carry the checksum in the caller's
 * running value, so data may be fed in pieces as long as the order is kept. No function inverts
 * the value at the start or end; a caller that wants the customary CRC-32 must start from
 * 0xFFFFFFFF and invert the result itself.
 */
#include "zelCRC32.h"

#include <new>

#include "zelFileStream.h"

namespace
{

// Built at compile time: every module and thread sees the same table from the first call on,
// without depending on the order of library start-up.
struct ChecksumTable32
{
    ZELDWORD entries[256];

    constexpr ChecksumTable32() : entries()
    {
        for (ZELDWORD i = 0; i < 256; ++i)
        {
            ZELDWORD value = i;
            // Each pass shifts out one low bit. For i = 128 seven shifts leave 1, and the eighth
            // gives 0xEDB88320.
            for (int bit = 0; bit < 8; ++bit)
                value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
            entries[i] = value;
        }
    }
};

constexpr ChecksumTable32 kTable;
// Stops the build if a change to the generator alters the table.
static_assert(kTable.entries[1] == 0x77073096u && kTable.entries[255] == 0x2D02EF8Du);

inline ZELDWORD Fold(const unsigned char* p, std::size_t n, ZELDWORD value)
{
    for (std::size_t i = 0; i < n; ++i)
        value = (value >> 8) ^ kTable.entries[(value ^ p[i]) & 0xFFu];
    return value;
}

constexpr ZELDWORD kFileBlockSize = 65536;

} // namespace

const ZELDWORD* zelGetChecksumTable32()
{
    return kTable.entries;
}

int zelCalcBlockChecksum32(const void* bytes, ZELDWORD length, ZELDWORD& running)
{
    if (!bytes)
        return 0;
    running = Fold(static_cast<const unsigned char*>(bytes), length, running);
    return 1;
}

int zelCalcDWordChecksum32(ZELDWORD value, ZELDWORD& running)
{
    // Low byte first, so the result does not depend on the machine's byte order.
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    running = Fold(bytes, 4, running);
    return 1;
}

// On a late failure running may already include part of the file, so use it only when 1 is
// returned.
int zelCalcFileChecksum32(const char* fileName, ZELDWORD& running)
{
    if (!fileName)
        return 0;
    CZelFileStream file(fileName, ZEL_FILESTREAM_READ);
    if (!file.IsValid())
        return 0;

    const ZELDWORD fileSize = file.GetTotalStreamSize();
    unsigned char* block = new (std::nothrow) unsigned char[kFileBlockSize];
    if (!block)
        return 0;
    std::uint64_t fed = 0;
    for (;;)
    {
        const ZELDWORD got = file.ReadDirect(kFileBlockSize, block);
        if (got == 0)
            break;
        running = Fold(block, got, running);
        fed += got;
        // A short block ends the file: 70000 bytes come as 65536 and 4464. A file of exactly 65536
        // bytes needs one more read, which returns 0.
        if (got < kFileBlockSize)
            break;
    }
    delete[] block;
    return fed == fileSize ? 1 : 0;
}
