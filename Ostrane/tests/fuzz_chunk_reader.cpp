/*
 * Fuzz entry point of the chunk record reader: any bytes must end in a clean result, never a
 * crash, a read past the data or a large allocation.
 *
 * Under g++ this file is linked with fuzz_corpus_driver.cpp and run by ctest over the corpus in
 * corpus/chunk_reader, every input also cut at every byte boundary. After bash scripts/test
 * (which makes the sanitizer build in build/test) it runs by hand as:
 *   build/test/tests/ostrane_fuzz_chunk_reader --prefixes Ostrane/tests/corpus/chunk_reader
 *
 * For open-ended runs, build with clang and libFuzzer (apt-get install clang libclang-rt-14-dev; the library gets
 * coverage instrumentation through ZEL_SANITIZE, the target links libFuzzer's main):
 *   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZEL_ONLY=Ostrane \
 *       -DZEL_BUILD_BENCHMARKS=OFF -DZEL_SANITIZE=fuzzer-no-link,address,undefined -DZEL_LIBFUZZER=ON
 *   cmake --build build-fuzz --target ostrane_fuzz_chunk_reader
 *   mkdir -p /tmp/chunk-corpus && build-fuzz/tests/ostrane_fuzz_chunk_reader \
 *       -max_len=65536 -max_total_time=3600 /tmp/chunk-corpus Ostrane/tests/corpus/chunk_reader
 */
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "zelChunkReader.h"
#include "zelChunkSet.h"
#include "zelMemoryStream.h"
#include "zelVariant.h"

namespace
{

// Reads every record the way the system's readers do: nested records as children, values into
// a fixed buffer, and a variant from every value whose size fits its type.
class FuzzReader : public CZelChunkReader
{
public:
    using CZelChunkReader::CZelChunkReader;

protected:
    EZelChunkStatus OnChunk(CZelStream& stream) override
    {
        const ZelVarType type = stream.GetInputChunkType();
        if (type == ZELVAR_CHUNKSET)
            return ReadChildren();

        unsigned char buffer[64];
        const ZELDWORD size = stream.GetInputChunkDataSize();
        const ZELDWORD got = stream.ReadChunkData(buffer, sizeof(buffer));
        if (got != (size < sizeof(buffer) ? size : sizeof(buffer)))
            return ZEL_CHUNK_READ_FAILED;

        static const ZELDWORD fixedSize[13] = {0, 1, 2, 4, 4, 8, 0, 0, 4, 0, 0, 0, 8};
        if (type >= 0 && type <= 12 && fixedSize[type] != 0 && got == fixedSize[type])
        {
            CZelVariant value(type, buffer, got);
            (void)value.Format();
        }
        else if (type == ZELVAR_STRING && got > 0 && std::memchr(buffer, 0, got))
        {
            CZelVariant text(reinterpret_cast<const char*>(buffer));
            (void)text.Strlen();
        }
        return ZEL_CHUNK_OK;
    }
};

// The same bytes without the in-place view, through a read-ahead filled in odd small blocks:
// the path file streams take. Both paths must come to the same result.
class BlockStream : public CZelMemoryStream
{
public:
    using CZelMemoryStream::CZelMemoryStream;

protected:
    const void* GetSourceView(ZELDWORD& available) override
    {
        available = 0;
        return nullptr;
    }
    ZELDWORD GetReadAheadBlock() const override { return 7; }
};

// An independent walk over the bytes in place: whether the tree is whole, and how many records.
bool WalkInPlace(const std::uint8_t* p, std::size_t n, int depth, ZELDWORD& records)
{
    while (n > 0)
    {
        ZelChunkHeader header;
        if (zelParseChunkHeader(p, n, header) != ZEL_CHUNK_OK)
            return false;
        ++records;
        if (header.type == ZEL_CHUNK_TYPE_NESTED &&
            (depth >= ZEL_CHUNK_MAX_DEPTH || !WalkInPlace(p + header.headerSize, header.dataSize, depth + 1, records)))
            return false;
        p += header.size;
        n -= header.size;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0x7FFFFFFF)
        return 0;
    const ZELDWORD length = ZELDWORD(size);

    {
        CZelMemoryStream stream(data, length, 0);
        FuzzReader reader(&stream);
        const EZelChunkStatus status = reader.ReadAll();
        if (stream.GetTotalBytesProcessed() > length)
            std::abort();
        if (status == ZEL_CHUNK_OK && stream.GetTotalBytesProcessed() != length)
            std::abort();
        (void)zelChunkStatusText(status);

        ZELDWORD records = 0;
        const bool whole = WalkInPlace(data, size, 0, records);
        if (whole != (status == ZEL_CHUNK_OK) || (whole && records != reader.GetChunkCount()))
            std::abort();

        BlockStream blocks(data, length, 0);
        FuzzReader blockReader(&blocks);
        if (blockReader.ReadAll() != status || blockReader.GetChunkCount() != reader.GetChunkCount() ||
            blocks.GetTotalBytesProcessed() != stream.GetTotalBytesProcessed())
            std::abort();
    }
    {
        ZelChunkHeader header;
        if (zelParseChunkHeader(data, size, header) == ZEL_CHUNK_OK && header.size > size)
            std::abort();
        CZelChunkSet set(data, length);
        if (set.GetTotalSize() > size)
            std::abort();
        set.Append(0, 0x80000001u, "x", ZELVAR_EMPTY, nullptr);
    }
    {
        CZelMemoryStream stream(data, length, 0);
        stream.IsChunk();
        stream.PreviewChunkHeader();
        CZelString line;
        while (stream.ReadStringDirect(line) != 0)
        {
        }
    }
    return 0;
}
