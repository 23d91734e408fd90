// Packets encoded and decoded per second, for a typical small request and for a full content
// chunk, next to a plain memcpy of the same bytes for scale. Not a test: run it by hand from
// the optimised build without sanitizers: bash scripts/build && build/release/bench/vrt_bench_packet
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "vrt.h"
#include "zelBenchReport.h"

namespace
{

using Clock = std::chrono::steady_clock;

// Volatile makes the compiler carry out every read and write of it, so a value added here counts
// as used.
volatile uint64_t g_sink;

// Keeps the optimiser from dropping work whose result nothing else reads.
void Keep(uint64_t value)
{
    g_sink = g_sink + value;
}

// Returns calls of body per second. The clock is read once per 1000 calls, so its cost is spread
// thin, and the loop overshoots half a second by at most one batch. A body of 20 us makes a batch
// of 20 ms, so about 25 batches run: 25,000 calls / 0.5 s = 50,000 /s.
template <typename Body>
double PerSecond(Body&& body)
{
    // Run for about half a second after a short warm-up.
    for (int i = 0; i < 1000; ++i)
        body();
    uint64_t count = 0;
    Clock::time_point start = Clock::now();
    double elapsed = 0;
    do
    {
        for (int i = 0; i < 1000; ++i)
            body();
        count += 1000;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < 0.5);
    // Divides by the measured time, not by 0.5, so the overshoot does not skew the rate; at least
    // one batch has run, so count is never 0.
    return static_cast<double>(count) / elapsed;
}

void Report(const char* what, uint32_t bytes, double perSecond)
{
    // MB here is 1e6 bytes: 500,000 /s of 200 bytes prints 100.0 MB/s.
    zelBenchPrintf("%-44s %8u bytes %12.0f /s %9.1f MB/s\n", what, bytes, perSecond, perSecond * bytes / 1e6);
}

void SmallPacket()
{
    const CVRTString zone(u"'my.game'.home");
    const CVRTString channel(u"lobby");
    const CVRTString text(u"anyone up for a chain of five hundred dominoes?");
    CVRTPacket* sample = vrtBuildChannelMessageRequest(zone, channel, text);
    uint32_t size = sample->GetPacketSize();
    // The bytes are copied out because the sample is deleted next, while the decode and memcpy
    // runs still need them.
    std::vector<uint8_t> wire(sample->GetRawPacket(), sample->GetRawPacket() + size);
    delete sample;

    Report("small request: encode (build)", size, PerSecond([&] {
               // The time covers creating and deleting the packet, not just filling it.
               CVRTPacket* p = vrtBuildChannelMessageRequest(zone, channel, text);
               Keep(p->GetPacketSize());
               delete p;
           }));
    Report("small request: decode (frame + fields)", size, PerSecond([&] {
               // A new assembler per call, so its construction and destruction count in this
               // figure, unlike in the content chunk run.
               CVRTPacketAssembler assembler;
               assembler.Feed(
                   wire.data(), size,
                   [](CVRTPacket& packet, void*) {
                       const uint8_t* cursor = packet.GetData();
                       uint32_t left = packet.GetDataSize();
                       // Each read moves cursor and left past its field, so the channel must be
                       // read before the text.
                       CVRTString c = CVRTPacket::ReadUnicodeString(cursor, left, 256);
                       CVRTString t = CVRTPacket::ReadUnicodeString(cursor, left, 1024);
                       Keep(static_cast<uint64_t>(c.GetLength() + t.GetLength()));
                   },
                   nullptr);
           }));
    std::vector<uint8_t> copy(size);
    Report("small request: memcpy", size, PerSecond([&] {
               memcpy(copy.data(), wire.data(), size);
               Keep(copy[size / 2]);
           }));
}

void ContentChunk()
{
    const CVRTString zone(u"content.home");
    std::vector<uint8_t> content(VRT_CONTENT_CHUNK_SIZE);
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<uint8_t>(i * 17);
    // 12 is the quad word (8) plus the double word (4) written ahead of the chunk.
    uint32_t dataSize = 12 + VRT_CONTENT_CHUNK_SIZE;

    auto build = [&] {
        // No data is passed in: the body is written in place below, and the three writes must add
        // up to dataSize. The caller deletes the packet.
        CVRTPacket* p = new CVRTPacket(VRT_PACKET_REPLY, VRT_PURPOSE_CONTENT_CHUNK, zone, dataSize, nullptr);
        uint8_t* cursor = p->GetData();
        uint32_t left = dataSize;
        CVRTPacket::WriteQWord(cursor, left, 7);
        CVRTPacket::WriteDWord(cursor, left, 0);
        CVRTPacket::WriteRaw(cursor, left, content.data(), VRT_CONTENT_CHUNK_SIZE);
        return p;
    };
    CVRTPacket* sample = build();
    uint32_t size = sample->GetPacketSize();
    std::vector<uint8_t> wire(sample->GetRawPacket(), sample->GetRawPacket() + size);
    delete sample;

    Report("32 KB content chunk: encode", size, PerSecond([&] {
               CVRTPacket* p = build();
               Keep(p->GetPacketSize());
               delete p;
           }));
    std::vector<uint8_t> out(VRT_CONTENT_CHUNK_SIZE);
    // A session's assembler lives as long as its connection: reuse one, fed in 16 KB reads.
    CVRTPacketAssembler assembler;
    Report("32 KB content chunk: decode (16 KB reads)", size, PerSecond([&] {
               for (uint32_t offset = 0; offset < size; offset += VRT_RECEIVE_BLOCK_SIZE)
               {
                   // The last piece is what remains: 32,768 + 12 bytes plus the header exceed two
                   // 16 KB reads, so a short third one completes the packet.
                   uint32_t piece = size - offset < VRT_RECEIVE_BLOCK_SIZE ? size - offset : VRT_RECEIVE_BLOCK_SIZE;
                   assembler.Feed(
                       wire.data() + offset, piece,
                       [](CVRTPacket& packet, void* user) {
                           const uint8_t* cursor = packet.GetData();
                           uint32_t left = packet.GetDataSize();
                           uint64_t index = CVRTPacket::ReadQWord(cursor, left);
                           CVRTPacket::ReadDWord(cursor, left);
                           // After the two reads left is the chunk's length, which out is sized to
                           // hold exactly.
                           memcpy(static_cast<uint8_t*>(user), cursor, left);
                           Keep(index);
                       },
                       out.data());
               }
           }));
    std::vector<uint8_t> copy(size);
    Report("32 KB content chunk: memcpy", size, PerSecond([&] {
               memcpy(copy.data(), wire.data(), size);
               Keep(copy[size / 2]);
           }));
}

} // namespace

int main()
{
    vrtInit();
    SmallPacket();
    ContentChunk();
    // Both benchmarks have destroyed their packets and assemblers by now.
    vrtDestroy();
    return 0;
}
