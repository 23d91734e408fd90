// Writes and reads back a file of 100,000 mixed chunk records (about 10 MB), and copies the same
// bytes with memcpy in the same run; prints the throughputs and how reading compares with the
// copy. Run it from the optimised build without sanitizers that scripts/build makes:
//   bash scripts/build && build/release/bench/ostrane_bench_chunks [folder for the temporary file]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "zelChunkReader.h"
#include "zelFileStream.h"
#include "zelMemoryStream.h"
#include "zelVariant.h"
#include "zelBenchReport.h"

namespace
{

constexpr int kGroups = 10000; // each a nested record holding 9 values
constexpr int kRepeats = 20;   // best of

using Clock = std::chrono::steady_clock;

// Uses the steady clock, which does not jump when the system time is set.
double Seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// Reads every record: groups as children, values into a buffer folded into a checksum so the
// reads cannot be optimised away.
class BenchReader : public CZelChunkReader
{
public:
    using CZelChunkReader::CZelChunkReader;
    ZELDWORD checksum = 0;

protected:
    EZelChunkStatus OnChunk(CZelStream& stream) override
    {
        // A group's data is its nested records, so it is descended into; reading it as a value
        // would skip the nine records inside.
        if (stream.GetInputChunkType() == ZELVAR_CHUNKSET)
            return ReadChildren();
        // Large enough for the biggest value written here, the 800-byte payload.
        unsigned char buffer[4096];
        const ZELDWORD got = stream.ReadChunkData(buffer, sizeof(buffer));
        // Folds in the first and last byte read, which is cheap next to the read itself. An empty
        // value adds 0, since buffer[got - 1] would lie outside the buffer.
        checksum ^= got ? buffer[0] + (ZELDWORD(buffer[got - 1]) << 8) : 0;
        return ZEL_CHUNK_OK;
    }
};

// Writes kGroups groups of nine values, which makes 10,000 x 10 = 100,000 records, and returns the
// bytes written so that the reader's total can be compared with it.
ZELDWORD WriteRecords(CZelStream& out)
{
    std::vector<unsigned char> payload(800);
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<unsigned char>(i * 7);
    const zelwchar wide[] = u"a sixteen-bit label";
    const VTriple position{1.0f, 2.0f, 3.0f};

    ZELDWORD total = 0;
    for (int g = 0; g < kGroups; ++g)
    {
        // Braces are needed here: with round ones, a line such as id(long(g)) would declare a
        // function. The same goes for the short below.
        CZelVariant id{long(g)};
        CZelVariant weight(double(g) * 0.5);
        CZelVariant label("domino label text");
        CZelVariant blob(payload.data(), ZELDWORD(payload.size()), 0);
        CZelVariant pos(position);
        CZelVariant flag(g & 1);
        CZelVariant small{short(g)};
        CZelVariant letter('d');
        CZelVariant text(wide);
        const CZelVariant* values[9] = {&id, &weight, &label, &blob, &pos, &flag, &small, &letter, &text};
        static const char* names[9] = {"id",      "weight", "label", "payload", "position",
                                       "visible", "kind",   "key",   "title"};

        // A group's header states the size of the whole group, so the sizes of its values are
        // added up before anything is written.
        ZELDWORD children = 0;
        for (int v = 0; v < 9; ++v)
        {
            ZelVariantChunkData data;
            zelGetVariantChunkData(*values[v], data);
            children += zelGetChunkSize(names[v], data.length);
        }
        // The group's header, then its values written straight to the stream.
        unsigned char header[32];
        // The 5 is the length of the name "group". The header is built in a local buffer and sent
        // alone; the values that follow must take exactly the bytes counted above.
        const ZELDWORD headerLength =
            zelWriteChunkHeader(header, zelGetChunkSize("group", children), 0x80000200u, "group", 5, ZELVAR_CHUNKSET);
        total += out.WriteDirect(headerLength, header);
        for (int v = 0; v < 9; ++v)
            total += out.WritePropertyChunk(values[v], names[v], 0x80000201u + ZELDWORD(v));
    }
    return total;
}

} // namespace

// Each round writes the file, reads it back, reads the same bytes from memory and copies them with
// memcpy. The best time of each step is kept, which leaves out rounds disturbed by other work on
// the machine.
int main(int argc, char** argv)
{
    const std::filesystem::path folder =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
    const std::string fileName = (folder / "ostrane_bench_chunks.bin").string();

    // The times start far above any real one, so the first round replaces them.
    double writeBest = 1e9, fileReadBest = 1e9, memoryReadBest = 1e9, copyBest = 1e9;
    ZELDWORD size = 0, records = 0, checksum = 0;
    std::vector<unsigned char> bytes;

    for (int r = 0; r < kRepeats; ++r)
    {
        {
            const Clock::time_point start = Clock::now();
            CZelFileStream out(CZelString(fileName.c_str()), ZEL_FILESTREAM_CREATE);
            if (!out.IsValid())
            {
                std::fprintf(stderr, "cannot create %s\n", fileName.c_str());
                return 1;
            }
            size = WriteRecords(out);
            // Closing is part of the measured write, and it has to come before the file is opened
            // for reading.
            out.Close();
            writeBest = std::min(writeBest, Seconds(start));
        }
        {
            const Clock::time_point start = Clock::now();
            CZelFileStream in(CZelString(fileName.c_str()), ZEL_FILESTREAM_READ);
            BenchReader reader(&in);
            const EZelChunkStatus status = reader.ReadAll();
            // The clock is read before the checks, so they do not count towards the time.
            fileReadBest = std::min(fileReadBest, Seconds(start));
            // Reading must end cleanly and use up as many bytes as were written, otherwise the
            // throughput would describe only part of the file.
            if (status != ZEL_CHUNK_OK || in.GetTotalBytesProcessed() != size)
            {
                std::fprintf(stderr, "read back failed: %s\n", zelChunkStatusText(status));
                return 1;
            }
            records = reader.GetChunkCount();
            checksum = reader.checksum;
        }
        // The contents are the same in each round, so the file is loaded into memory once, outside
        // the timed parts.
        if (bytes.empty())
        {
            bytes.resize(size);
            std::FILE* f = std::fopen(fileName.c_str(), "rb");
            if (!f || std::fread(bytes.data(), 1, size, f) != size)
                return 1;
            std::fclose(f);
        }
        {
            const Clock::time_point start = Clock::now();
            CZelMemoryStream in(bytes.data(), size, 0);
            BenchReader reader(&in);
            // The checksum has to equal the one from the file, which shows that both streams
            // delivered the same values.
            if (reader.ReadAll() != ZEL_CHUNK_OK || reader.checksum != checksum)
                return 1;
            memoryReadBest = std::min(memoryReadBest, Seconds(start));
        }
        {
            // The target is allocated and zeroed before the clock starts, so the copy is not
            // charged for getting its memory.
            std::vector<unsigned char> target(size);
            const Clock::time_point start = Clock::now();
            std::memcpy(target.data(), bytes.data(), size);
            copyBest = std::min(copyBest, Seconds(start));
            // Keep the copy observable.
            volatile unsigned char sink = target[size / 2];
            (void)sink;
        }
    }
    std::filesystem::remove(fileName);

    // All throughputs divide this one size by a time in seconds, so the rows can be compared
    // directly.
    const double mb = double(size) / (1024.0 * 1024.0);
    zelBenchPrintf("records: %u in %.2f MB (best of %d runs)\n", records, mb, kRepeats);
    zelBenchPrintf("write to file:      %8.1f MB/s  (%.2f ms)\n", mb / writeBest, writeBest * 1e3);
    zelBenchPrintf("read from file:     %8.1f MB/s  (%.2f ms)\n", mb / fileReadBest, fileReadBest * 1e3);
    zelBenchPrintf("read from memory:   %8.1f MB/s  (%.2f ms)\n", mb / memoryReadBest, memoryReadBest * 1e3);
    zelBenchPrintf("memcpy:             %8.1f MB/s  (%.2f ms)\n", mb / copyBest, copyBest * 1e3);
    // A ratio of times: 3.0x means that reading took three times as long as the plain copy.
    zelBenchPrintf("file read / memcpy time:   %.1fx\n", fileReadBest / copyBest);
    zelBenchPrintf("memory read / memcpy time: %.1fx\n", memoryReadBest / copyBest);
    return 0;
}
