// Pings per second and round-trip latency of the game-services server's TCP listener, with
// 100 and then 1000 loopback clients each pinging for a fixed number of rounds, against a
// bare echo server on the same socket layer and thread model (an accepting thread and one
// reading thread per connection) in the same run. Not a test: run it by hand from the
// optimised build without sanitizers: bash scripts/build && build/release/bench/vrt_bench_server
#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "vrt.h"

namespace
{

using Clock = std::chrono::steady_clock;

const uint32_t kLoopback = htonl(INADDR_LOOPBACK);
constexpr uint32_t kPingData = 32;

// The bare server: every byte read is written straight back.
class EchoServer
{
public:
    EchoServer()
    {
        m_socket = vrtCreateSocketBound(VRT_PROTOCOL_TCP, kLoopback, 0);
        listen(m_socket, 128);
        m_port = vrtGetSocketPort(m_socket);
        m_acceptor = std::thread([this] { Accept(); });
    }
    ~EchoServer()
    {
        m_stopping.store(true);
        shutdown(m_socket, SHUT_RDWR);
        m_acceptor.join();
        {
            std::lock_guard<std::mutex> guard(m_lock);
            for (int fd : m_connections)
                shutdown(fd, SHUT_RDWR);
        }
        for (std::thread& t : m_readers)
            t.join();
        for (int fd : m_connections)
            close(fd);
        close(m_socket);
    }
    uint16_t GetPort() const { return m_port; }

private:
    void Accept()
    {
        while (!m_stopping.load())
        {
            int fd = accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
            {
                if (m_stopping.load())
                    return;
                continue;
            }
            int on = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
            std::lock_guard<std::mutex> guard(m_lock);
            m_connections.push_back(fd);
            m_readers.emplace_back([fd] {
                uint8_t block[VRT_RECEIVE_BLOCK_SIZE];
                int n;
                while ((n = vrtSocketReceive(fd, block, sizeof(block))) > 0)
                    if (vrtSocketSend(fd, block, uint32_t(n)) < 0)
                        break;
            });
        }
    }

    int m_socket;
    uint16_t m_port;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptor;
    std::mutex m_lock;
    std::vector<int> m_connections;
    std::vector<std::thread> m_readers;
};

struct Result
{
    double perSecond = 0;
    double worstWindowPerSecond = 0;
    double meanMicroseconds = 0;
    double p99Microseconds = 0;
};

// Each client sends a ping, waits for the whole reply, and sends the next, for a fixed
// number of rounds; one epoll loop drives them all.
Result Drive(uint16_t port, int clients, int rounds)
{
    std::vector<uint8_t> request;
    {
        uint8_t data[kPingData];
        for (uint32_t i = 0; i < kPingData; ++i)
            data[i] = uint8_t(i);
        CVRTPacket ping(VRT_PACKET_REQUEST, VRT_PURPOSE_PING, CVRTString(u""), kPingData, data);
        request.assign(ping.GetRawPacket(), ping.GetRawPacket() + ping.GetPacketSize());
    }
    const size_t replySize = request.size();

    struct Client
    {
        int fd;
        int done = 0;
        size_t received = 0;
        Clock::time_point sent;
    };
    std::vector<Client> all(clients);
    int poll = epoll_create1(EPOLL_CLOEXEC);
    for (int i = 0; i < clients; ++i)
    {
        all[i].fd = vrtConnectSocket(kLoopback, port);
        if (all[i].fd < 0)
        {
            fprintf(stderr, "connect failed at client %d\n", i);
            exit(1);
        }
        int on = 1;
        setsockopt(all[i].fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.u32 = uint32_t(i);
        epoll_ctl(poll, EPOLL_CTL_ADD, all[i].fd, &e);
    }
    // Connections are accepted and their readers started before timing begins.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    std::vector<double> latencies;
    latencies.reserve(size_t(clients) * rounds);
    std::vector<Clock::time_point> finished;
    finished.reserve(size_t(clients) * rounds);
    Clock::time_point start = Clock::now();
    for (Client& c : all)
    {
        c.sent = Clock::now();
        vrtSocketSend(c.fd, request.data(), uint32_t(request.size()));
    }
    int active = clients;
    std::vector<epoll_event> events(256);
    uint8_t block[4096];
    while (active > 0)
    {
        int n = epoll_wait(poll, events.data(), int(events.size()), 10000);
        if (n <= 0)
        {
            fprintf(stderr, "no reply for 10 s; %d clients still waiting\n", active);
            exit(1);
        }
        for (int k = 0; k < n; ++k)
        {
            Client& c = all[events[k].data.u32];
            ssize_t got = recv(c.fd, block, sizeof(block), 0);
            if (got <= 0)
            {
                fprintf(stderr, "connection closed\n");
                exit(1);
            }
            c.received += size_t(got);
            if (c.received < replySize)
                continue;
            Clock::time_point now = Clock::now();
            latencies.push_back(std::chrono::duration<double, std::micro>(now - c.sent).count());
            finished.push_back(now);
            c.received -= replySize;
            if (++c.done == rounds)
            {
                --active;
                continue;
            }
            c.sent = now;
            vrtSocketSend(c.fd, request.data(), uint32_t(request.size()));
        }
    }
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    for (Client& c : all)
        close(c.fd);
    close(poll);

    Result r;
    r.perSecond = double(latencies.size()) / elapsed;
    // Ten windows of equal request counts: the slowest one's rate.
    size_t window = finished.size() / 10;
    r.worstWindowPerSecond = r.perSecond;
    for (size_t w = 0; w + 1 < 10 && window > 0; ++w)
    {
        Clock::time_point from = w == 0 ? start : finished[w * window - 1];
        double seconds = std::chrono::duration<double>(finished[(w + 1) * window - 1] - from).count();
        if (seconds > 0)
            r.worstWindowPerSecond = std::min(r.worstWindowPerSecond, double(window) / seconds);
    }
    double sum = 0;
    for (double l : latencies)
        sum += l;
    r.meanMicroseconds = sum / double(latencies.size());
    std::sort(latencies.begin(), latencies.end());
    r.p99Microseconds = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    return r;
}

void Print(const char* what, int clients, const Result& r)
{
    printf("%-14s %5d clients %10.0f pings/s (worst window %10.0f) mean %8.1f us  p99 %8.1f us\n", what, clients,
           r.perSecond, r.worstWindowPerSecond, r.meanMicroseconds, r.p99Microseconds);
}

void Discard(const char*, void*)
{
}

} // namespace

int main()
{
    // Two descriptors per client in this one process.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);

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
    for (Load load : {Load{100, 300}, Load{1000, 60}})
    {
        Result echo, server;
        {
            EchoServer bare;
            echo = Drive(bare.GetPort(), load.clients, load.rounds);
        }
        CVRTNetListener* listener = vrtServerAddListener(VRT_PROTOCOL_TCP, 0);
        server = Drive(listener->GetBoundPort(), load.clients, load.rounds);
        vrtServerRemoveListener(VRT_PROTOCOL_TCP, 0);
        Print("echo server", load.clients, echo);
        Print("game services", load.clients, server);
        printf("%-14s %5d clients %10.2fx pings/s, p99 %.2fx\n", "ratio", load.clients,
               server.perSecond / echo.perSecond, server.p99Microseconds / echo.p99Microseconds);
    }
    vrtDestroy();
    return 0;
}
