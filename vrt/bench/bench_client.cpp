// Requests per second through the client: 10,000 small requests queued at once, each answered
// at once by a local server, against a bare TCP socket that sends the same packet and reads
// the reply, in the same run. Each side runs several rounds; the worst window of 1,000
// requests is given beside the mean. Not a test: run it by hand from the optimised build
// without sanitizers: bash scripts/build && build/release/bench/vrt_bench_client
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "vrt.h"
#include "zelBenchReport.h"

namespace
{

using Clock = std::chrono::steady_clock;

constexpr int kRequests = 10000;
constexpr int kWindow = 1000;
constexpr int kRounds = 5;

// Answers every request with an empty reply of its purpose and zone, one connection at a time.
class AnsweringServer
{
public:
    AnsweringServer()
    {
        m_listen = vrtCreateSocketBound(VRT_PROTOCOL_TCP, htonl(INADDR_LOOPBACK), 0);
        listen(m_listen, 8);
        m_port = vrtGetSocketPort(m_listen);
        m_thread = std::thread([this] { Serve(); });
    }
    ~AnsweringServer()
    {
        vrtShutdownSocket(m_listen);
        m_thread.join();
        vrtCloseSocket(m_listen);
    }
    uint16_t Port() const { return m_port; }

private:
    static void Answer(CVRTPacket& request, void* fd)
    {
        CVRTPacket reply(VRT_PACKET_REPLY, request.GetPurpose(), CVRTString(request.GetFQGN()), 0, nullptr);
        vrtSocketSend(*static_cast<int*>(fd), reply.GetRawPacket(), reply.GetPacketSize());
    }
    void Serve()
    {
        for (;;)
        {
            int fd = accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                return;
            CVRTPacketAssembler assembler;
            uint8_t buffer[16384];
            int got;
            while ((got = vrtSocketReceive(fd, buffer, sizeof(buffer))) > 0)
                assembler.Feed(buffer, static_cast<uint32_t>(got), Answer, &fd);
            close(fd);
        }
    }

    VRTSOCKET m_listen;
    uint16_t m_port;
    std::thread m_thread;
};

struct Result
{
    double mean = 0;  // requests per second over the whole round
    double worst = 0; // the slowest window of kWindow requests
};

Result FromStamps(const std::vector<Clock::time_point>& stamps)
{
    Result r;
    r.mean = kRequests / std::chrono::duration<double>(stamps.back() - stamps.front()).count();
    r.worst = 1e30;
    for (size_t i = 1; i < stamps.size(); ++i)
        r.worst = std::min(r.worst, kWindow / std::chrono::duration<double>(stamps[i] - stamps[i - 1]).count());
    return r;
}

// The bare baseline: one socket, send a request, read its whole reply, repeat.
Result Bare(uint16_t port, const CVRTPacket& request)
{
    int fd = vrtConnectSocket(htonl(INADDR_LOOPBACK), port);
    std::vector<Clock::time_point> stamps = {Clock::now()};
    CVRTPacket reply(VRT_PACKET_REPLY, request.GetPurpose(), CVRTString(request.GetFQGN()), 0, nullptr);
    std::vector<uint8_t> buffer(reply.GetPacketSize());
    for (int i = 1; i <= kRequests; ++i)
    {
        vrtSocketSend(fd, request.GetRawPacket(), request.GetPacketSize());
        for (size_t got = 0; got < buffer.size();)
        {
            int n = vrtSocketReceive(fd, buffer.data() + got, static_cast<uint32_t>(buffer.size() - got));
            if (n <= 0)
                return {};
            got += static_cast<size_t>(n);
        }
        if (i % kWindow == 0)
            stamps.push_back(Clock::now());
    }
    vrtCloseSocket(fd);
    return FromStamps(stamps);
}

struct Counter
{
    std::mutex mutex;
    std::condition_variable done;
    int replies = 0;
    std::vector<Clock::time_point> stamps;
};

void OnEvent(CVRTClient*, int event, CVRTPacket* packet, void* data)
{
    if (event != VRT_EVENT_PACKET || vrtPacketGetPurpose(packet) != VRT_PURPOSE_PING)
        return;
    Counter& counter = *static_cast<Counter*>(data);
    std::lock_guard<std::mutex> guard(counter.mutex);
    if (++counter.replies % kWindow == 0)
        counter.stamps.push_back(Clock::now());
    if (counter.replies == kRequests)
        counter.done.notify_all();
}

// All requests queued at once; the client sends each as the previous one is answered.
Result ThroughClient(uint16_t port, const char16_t* zone)
{
    CVRTClient* client = vrtClientCreate(nullptr);
    vrtClientSetHomeZone(client, zone);
    Counter counter;
    vrtClientSetEventCallback(client, OnEvent, &counter);
    vrtClientLeaveChatChannel(client, u"warm-up"); // opens the connection
    for (int i = 0; i < kRequests; ++i)
        client->QueueRequest(new CVRTPacket(VRT_PACKET_REQUEST, VRT_PURPOSE_PING, CVRTString(zone), 4, "ping"), 0,
                             true);
    counter.stamps.push_back(Clock::now());
    vrtClientConsoleLogout(client); // hands the worker the queue
    {
        std::unique_lock<std::mutex> guard(counter.mutex);
        counter.done.wait(guard, [&] { return counter.replies >= kRequests; });
    }
    vrtClientDestroy(client);
    return FromStamps(counter.stamps);
}

} // namespace

int main()
{
    vrtInit();
    AnsweringServer server;
    const char16_t* zone = u"bench";
    CVRTAddress address = CVRTAddress::FromIPv4(htonl(INADDR_LOOPBACK));
    vrtZoneAdd(0, zone, 1, &address, VRT_PROTOCOL_TCP, server.Port(), VRT_LIFETIME_FOREVER, 0x7F, nullptr, 0, nullptr);
    CVRTPacket request(VRT_PACKET_REQUEST, VRT_PURPOSE_PING, CVRTString(zone), 4, "ping");

    Result bare, client;
    bare.worst = client.worst = 1e30;
    for (int round = 0; round < kRounds; ++round)
    {
        Result b = Bare(server.Port(), request);
        Result c = ThroughClient(server.Port(), zone);
        bare.mean += b.mean / kRounds;
        client.mean += c.mean / kRounds;
        bare.worst = std::min(bare.worst, b.worst);
        client.worst = std::min(client.worst, c.worst);
    }
    zelBenchPrintf("%d requests, %d rounds, windows of %d\n", kRequests, kRounds, kWindow);
    zelBenchPrintf("bare socket:  %10.0f requests/s (worst window %10.0f)\n", bare.mean, bare.worst);
    zelBenchPrintf("client:       %10.0f requests/s (worst window %10.0f)\n", client.mean, client.worst);
    zelBenchPrintf("client/bare:  %10.2f (target at least 0.70)\n", client.mean / bare.mean);
    vrtDestroy();
    return 0;
}
