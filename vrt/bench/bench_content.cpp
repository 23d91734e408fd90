// A 100 MB file served chunk by chunk by a server session over a loopback connection (the
// client asks for each chunk in turn), with and without chunk CRCs, against a plain socket
// copy of the same file in 32 KiB blocks in the same run. Not a test: run it by hand from the
// optimised build without sanitizers: bash scripts/build && build/release/bench/vrt_bench_content
#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "vrt.h"
#include "zelBenchReport.h"

namespace
{

using Clock = std::chrono::steady_clock;
// Measures how fast one file crosses loopback, first as a plain socket copy and then through the
// content server with two flag values. main writes the file to a temporary folder, offers that
// folder as a zone's content and runs the three transfers one after another. PlainCopy and Served
// both take a time mark after each 32 KiB block, and Summarise turns the marks into rates. The
// plain result is the base for the printed ratios.
const uint32_t kLoopback = htonl(INADDR_LOOPBACK);
// 104,857,600 bytes, exactly 3,200 chunks. The readers below wait for full chunks only, so the
// size must stay a multiple of kChunk.
constexpr uint64_t kFileSize = 100ull << 20;
constexpr uint32_t kChunk = 32768;

struct Result
{
    double bytesPerSecond = 0;
    double worstWindow = 0;
};

bool ReadExactly(int fd, uint8_t* out, size_t count)
{
    // recv may return fewer bytes than asked, so it repeats until the count is met. On a close or
    // an error it returns false with the buffer partly filled.
    while (count)
    {
        ssize_t n = recv(fd, out, count, 0);
        if (n <= 0)
            return false;
        out += n;
        count -= size_t(n);
    }
    return true;
}

// Throughput over the whole run and over the slowest tenth of it.
Result Summarise(const std::vector<Clock::time_point>& marks, uint64_t bytesPerMark)
{
    Result r;
    double total = std::chrono::duration<double>(marks.back() - marks.front()).count();
    // The first mark is the start, so there is one mark more than blocks: 3,201 marks stand for
    // 3,200 blocks.
    r.bytesPerSecond = double(bytesPerMark) * double(marks.size() - 1) / total;
    size_t window = (marks.size() - 1) / 10;
    r.worstWindow = r.bytesPerSecond;
    for (size_t w = 0; w < 10 && window; ++w)
    {
        // Neighbouring windows share a mark: with 320 blocks each, the first spans marks 0 to 320
        // and the second 320 to 640.
        double seconds = std::chrono::duration<double>(marks[(w + 1) * window] - marks[w * window]).count();
        if (seconds > 0)
            r.worstWindow = std::min(r.worstWindow, double(bytesPerMark) * double(window) / seconds);
    }
    return r;
}

Result PlainCopy(const std::string& path)
{
    int listening = vrtCreateSocketBound(VRT_PROTOCOL_TCP, kLoopback, 0);
    // Listening starts before the client connects, so the connection waits in the backlog even if
    // the thread has not reached accept yet.
    listen(listening, 1);
    uint16_t port = vrtGetSocketPort(listening);
    std::thread server([&] {
        int fd = accept(listening, nullptr, nullptr);
        FILE* file = fopen(path.c_str(), "rb");
        std::vector<uint8_t> block(kChunk);
        size_t n;
        while ((n = fread(block.data(), 1, block.size(), file)) > 0)
            vrtSocketSend(fd, block.data(), uint32_t(n));
        fclose(file);
        close(fd);
    });
    int client = vrtConnectSocket(kLoopback, port);
    std::vector<uint8_t> block(kChunk);
    std::vector<Clock::time_point> marks{Clock::now()};
    uint64_t got = 0;
    while (got < kFileSize)
    {
        if (!ReadExactly(client, block.data(), kChunk))
            break;
        got += kChunk;
        marks.push_back(Clock::now());
    }
    close(client);
    // The thread uses the listening socket and the path by reference, so it must end before the
    // socket is closed and the function returns.
    server.join();
    close(listening);
    return Summarise(marks, kChunk);
}

Result Served(uint16_t port, uint32_t flags)
{
    int client = vrtConnectSocket(kLoopback, port);
    int on = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    CVRTPacket* start =
        vrtBuildStartDownloadRequest(CVRTString(u"games"), 0, 0, flags, CVRTString(u"file:\\\\big.bin"));
    vrtSocketSend(client, start->GetRawPacket(), start->GetPacketSize());
    delete start;
    // The start reply: header, name "games", 20 bytes and the path.
    std::vector<uint8_t> reply(12 + 12 + 20 + 2 * 8);
    // The whole reply has to be drained, or its remaining bytes would be taken for the start of
    // the first chunk.
    ReadExactly(client, reply.data(), reply.size());

    // Each reply is 32,804 bytes, but only the 32,768 of file data are counted, so the packet
    // overhead lowers the served rate.
    std::vector<uint8_t> chunk(12 + 12 + 12 + kChunk);
    std::vector<Clock::time_point> marks{Clock::now()};
    for (uint64_t index = 0; index * kChunk < kFileSize; ++index)
    {
        // The chunk index travels as eight bytes, lowest first: index 258 becomes 2, 1 and six
        // zeros.
        uint8_t data[8];
        for (int i = 0; i < 8; ++i)
            data[i] = uint8_t(index >> (8 * i));
        CVRTPacket request(VRT_PACKET_REQUEST, VRT_PURPOSE_CONTENT_CHUNK, CVRTString(u"games"), 8, data);
        vrtSocketSend(client, request.GetRawPacket(), request.GetPacketSize());
        if (!ReadExactly(client, chunk.data(), chunk.size()))
        {
            fprintf(stderr, "chunk %llu missing\n", static_cast<unsigned long long>(index));
            exit(1);
        }
        marks.push_back(Clock::now());
    }
    close(client);
    return Summarise(marks, kChunk);
}

void Print(const char* what, const Result& r, const Result& base)
{
    // MB here means 1e6 bytes, so the whole file is about 104.9 MB.
    zelBenchPrintf("%-26s %8.1f MB/s (worst window %8.1f MB/s)  %.2fx\n", what, r.bytesPerSecond / 1e6,
                   r.worstWindow / 1e6, r.bytesPerSecond / base.bytesPerSecond);
}

void Discard(const char*, void*) {}

} // namespace

int main()
{
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char pattern[] = "/tmp/vrt-bench-content-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    std::string folder = pattern;
    std::string path = folder + "/big.bin";
    {
        FILE* file = fopen(path.c_str(), "wb");
        std::vector<uint8_t> block(1 << 20);
        // 131 is odd, so the bytes run through all 256 values before repeating: 0, 131, 6 and so
        // on.
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = uint8_t(i * 131);
        for (uint64_t i = 0; i < kFileSize / block.size(); ++i)
            fwrite(block.data(), 1, block.size(), file);
        fclose(file);
    }

    vrtInit();
    vrtServerSetLogCallback(&Discard, nullptr);
    VRTSERVERSETTINGS settings;
    settings.listenAddress = kLoopback;
    settings.passwordIterations = 1000;
    vrtServerSetSettings(&settings);
    CVRTUser* anonymous = vrtUserCreate(0, u"anonymous", u"null", u".", 0, nullptr);
    CVRTAddress address = CVRTAddress::FromIPv4(kLoopback);
    // Widens byte by byte, which is correct only because the folder name is plain ASCII.
    std::u16string content(folder.begin(), folder.end());
    CVRTZone* zone =
        vrtZoneAdd(0, u"games", 1, &address, VRT_PROTOCOL_TCP, 20345, 0, VRT_TASK_CONTENT, nullptr, 0, content.c_str());
    // Served sends no login, so the read right goes to the anonymous user.
    vrtPermissionSet(zone->FindAuthority(VRT_TASK_CONTENT, 0), anonymous, VRT_RIGHT_READ);
    CVRTNetListener* listener = vrtServerAddListener(VRT_PROTOCOL_TCP, 0);

    Result plain = PlainCopy(path);
    Result withoutCrc = Served(listener->GetBoundPort(), 0);
    Result withCrc = Served(listener->GetBoundPort(), 1);
    Print("plain socket copy", plain, plain);
    Print("served, no chunk CRC", withoutCrc, plain);
    Print("served, chunk CRC", withCrc, plain);

    vrtDestroy();
    // rmdir removes only an empty folder, so the file goes first.
    unlink(path.c_str());
    rmdir(folder.c_str());
    return 0;
}
