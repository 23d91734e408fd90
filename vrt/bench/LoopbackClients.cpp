/*
 * Loads a loopback server from one thread and sums up the timings. DriveClients connects every
 * client, sends each one's first request, then lets epoll tell it which sockets have data; each
 * whole reply is timed and triggers that client's next request, so a client has one request in
 * flight at a time. The collected latencies and finishing times then go to SummariseLoad. With
 * many clients, RaiseDescriptorLimit has to run before DriveClients opens its sockets.
 */
#include "LoopbackClients.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "vrt.h"

LoadResult SummariseLoad(std::vector<double> latencies, std::vector<BenchClock::time_point> finished,
                         BenchClock::time_point start, double elapsed, size_t failures)
{
    LoadResult r;
    r.failures = failures;
    // Without samples the rates and latencies stay 0; the divisions and indexing below need at
    // least one.
    if (latencies.empty())
        return r;
    std::sort(finished.begin(), finished.end());
    r.perSecond = double(latencies.size()) / elapsed;
    // Rounds down: 1005 requests give ten windows of 100, and the last 5 count only in the overall
    // rate. Fewer than ten requests give no window, so the worst rate stays the overall one.
    size_t window = finished.size() / 10;
    r.worstWindowPerSecond = r.perSecond;
    for (size_t w = 0; w < 10 && window > 0; ++w)
    {
        // A window starts when the previous one's last request finished, so no time falls between
        // them: with windows of 100, the second runs from finished[99] to finished[199].
        BenchClock::time_point from = w == 0 ? start : finished[w * window - 1];
        double seconds = std::chrono::duration<double>(finished[(w + 1) * window - 1] - from).count();
        if (seconds > 0)
            r.worstWindowPerSecond = std::min(r.worstWindowPerSecond, double(window) / seconds);
    }
    double sum = 0;
    for (double l : latencies)
        sum += l;
    r.meanMicroseconds = sum / double(latencies.size());
    std::sort(latencies.begin(), latencies.end());
    // Taken from the sorted list without interpolation: for 200 samples p50 is index 100 and p99
    // is index 198.
    r.p50Microseconds = latencies[latencies.size() / 2];
    r.p99Microseconds = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    r.maxMicroseconds = latencies.back();
    return r;
}

LoadResult DriveClients(uint16_t port, int clients, int rounds, const std::vector<uint8_t>& request,
                        int replyTimeoutSeconds)
{
    const uint32_t loopback = htonl(INADDR_LOOPBACK);
    struct Client
    {
        int fd = -1;
        int done = 0;
        int replies = 0;
        int errors = 0;
        BenchClock::time_point sent;
        CVRTPacketAssembler assembler;
    };
    std::vector<Client> all(clients);
    int poll = epoll_create1(EPOLL_CLOEXEC);
    for (int i = 0; i < clients; ++i)
    {
        all[i].fd = vrtConnectSocket(loopback, port);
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
    // Connections are accepted and their threads started before timing begins.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    std::vector<double> latencies;
    // Reserved up front so that the timed loop never stops to grow the vectors.
    latencies.reserve(size_t(clients) * rounds);
    std::vector<BenchClock::time_point> finished;
    finished.reserve(size_t(clients) * rounds);
    BenchClock::time_point start = BenchClock::now();
    for (Client& c : all)
    {
        c.sent = BenchClock::now();
        vrtSocketSend(c.fd, request.data(), uint32_t(request.size()));
    }
    int active = clients;
    std::vector<epoll_event> events(256);
    uint8_t block[16384];
    // Feed calls this once per completed packet, possibly several times or not at all for one
    // receive. It only counts; the loop after Feed does the timing. Error replies count as replies
    // too, so their latencies are included.
    auto count = [](CVRTPacket& packet, void* data) {
        Client* c = static_cast<Client*>(data);
        ++c->replies;
        if (packet.GetType() == VRT_PACKET_ERROR)
            ++c->errors;
    };
    while (active > 0)
    {
        // Epoll is level-triggered here, so sockets beyond the 256 slots, or data left after one
        // recv, are reported again by the next wait.
        int n = epoll_wait(poll, events.data(), int(events.size()), replyTimeoutSeconds * 1000);
        if (n <= 0)
        {
            fprintf(stderr, "no reply for %d s; %d clients still waiting\n", replyTimeoutSeconds, active);
            exit(1);
        }
        for (int k = 0; k < n; ++k)
        {
            Client& c = all[events[k].data.u32];
            // A finished client waits for the others without reading; the server may close it
            // meanwhile for its idle time.
            if (c.done == rounds)
                continue;
            ssize_t got = recv(c.fd, block, sizeof(block), 0);
            if (got <= 0)
            {
                fprintf(stderr, "connection closed after %d of %d rounds (%s)\n", c.done, rounds,
                        got < 0 ? strerror(errno) : "by the server");
                exit(1);
            }
            c.assembler.Feed(block, uint32_t(got), count, &c);
            while (c.replies > 0 && c.done < rounds)
            {
                --c.replies;
                BenchClock::time_point now = BenchClock::now();
                latencies.push_back(std::chrono::duration<double, std::micro>(now - c.sent).count());
                finished.push_back(now);
                if (++c.done == rounds)
                {
                    --active;
                    // Left registered, a finished socket that the server closes would be reported
                    // by every wait and keep the loop spinning.
                    epoll_ctl(poll, EPOLL_CTL_DEL, c.fd, nullptr);
                    break;
                }
                // One timestamp ends this round and starts the next, so the time between the
                // rounds counts towards the next latency.
                c.sent = now;
                vrtSocketSend(c.fd, request.data(), uint32_t(request.size()));
            }
        }
    }
    double elapsed = std::chrono::duration<double>(BenchClock::now() - start).count();
    size_t failures = 0;
    for (Client& c : all)
    {
        failures += size_t(c.errors);
        close(c.fd);
    }
    close(poll);
    return SummariseLoad(std::move(latencies), std::move(finished), start, elapsed, failures);
}

void RaiseDescriptorLimit()
{
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    // A process may raise its soft limit up to the hard limit without special rights.
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}
