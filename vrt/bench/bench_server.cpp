// Pings per second and round-trip latency of the game-services server's TCP listener, with
// 100 and then 1000 loopback clients each pinging for a fixed number of rounds, against a
// bare echo server on the same socket layer and thread model (an accepting thread and one
// reading thread per connection) in the same run. Not a test: run it by hand from the
// optimised build without sanitizers: bash scripts/build && build/release/bench/vrt_bench_server
#include <arpa/inet.h>

#include <cstdio>
#include <vector>

#include "EchoServer.h"
#include "LoopbackClients.h"
#include "vrt.h"
#include "zelBenchReport.h"

namespace
{

const uint32_t kLoopback = htonl(INADDR_LOOPBACK);
constexpr uint32_t kPingData = 32;
constexpr int kReplyTimeoutSeconds = 10;

std::vector<uint8_t> PingRequest()
{
    uint8_t data[kPingData];
    for (uint32_t i = 0; i < kPingData; ++i)
        data[i] = uint8_t(i);
    CVRTPacket ping(VRT_PACKET_REQUEST, VRT_PURPOSE_PING, CVRTString(u""), kPingData, data);
    return std::vector<uint8_t>(ping.GetRawPacket(), ping.GetRawPacket() + ping.GetPacketSize());
}

void Print(const char* what, int clients, const LoadResult& r)
{
    zelBenchPrintf("%-14s %5d clients %10.0f pings/s (worst window %10.0f) mean %8.1f us  p99 %8.1f us\n", what,
                   clients, r.perSecond, r.worstWindowPerSecond, r.meanMicroseconds, r.p99Microseconds);
}

void Discard(const char*, void*) {}

} // namespace

int main()
{
    RaiseDescriptorLimit();

    vrtInit();
    vrtServerSetLogCallback(&Discard, nullptr);
    VRTSERVERSETTINGS settings;
    settings.listenAddress = kLoopback;
    vrtServerSetSettings(&settings);

    struct Load
    {
        int clients;
        int rounds;
    };
    const std::vector<uint8_t> ping = PingRequest();
    for (Load load : {Load{100, 300}, Load{1000, 60}})
    {
        LoadResult echo, server;
        {
            EchoServer bare(128);
            echo = DriveClients(bare.GetPort(), load.clients, load.rounds, ping, kReplyTimeoutSeconds);
        }
        CVRTNetListener* listener = vrtServerAddListener(VRT_PROTOCOL_TCP, 0);
        server = DriveClients(listener->GetBoundPort(), load.clients, load.rounds, ping, kReplyTimeoutSeconds);
        vrtServerRemoveListener(VRT_PROTOCOL_TCP, 0);
        Print("echo server", load.clients, echo);
        Print("game services", load.clients, server);
        zelBenchPrintf("%-14s %5d clients %10.2fx pings/s, p99 %.2fx\n", "ratio", load.clients,
                       server.perSecond / echo.perSecond, server.p99Microseconds / echo.p99Microseconds);
    }
    vrtDestroy();
    return 0;
}
