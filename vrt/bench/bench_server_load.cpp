// Logins and report posts per second and their p99 latency on the game-services server with
// 100 and then 1000 concurrent loopback clients (TCP), each for a fixed number of rounds, on
// the SQLite report store. In the same run, the baselines: the password hash alone and the
// same reports stored directly through the store, each on as many threads as there are
// clients, and a bare echo server answering the same requests over the same sockets.
// Targets: logins within 1.2x of the hash, report posts within 1.5x of the direct store.
// Not a test: run it by hand from the optimised build without sanitizers:
//   bash scripts/build && build/release/bench/vrt_bench_server_load [login rounds] [post rounds] [clients]
#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CVRTReportStore.h"
#include "vrt.h"

namespace
{

using Clock = std::chrono::steady_clock;

const uint32_t kLoopback = htonl(INADDR_LOOPBACK);

// The bare server: every byte read is written straight back, one thread per connection.
class EchoServer
{
public:
    EchoServer()
    {
        m_socket = vrtCreateSocketBound(VRT_PROTOCOL_TCP, kLoopback, 0);
        listen(m_socket, 1024);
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
    size_t failures = 0;
};

// Rates and latencies from each finished request's latency and finishing time.
Result Summarise(std::vector<double> latencies, std::vector<Clock::time_point> finished, Clock::time_point start,
                 double elapsed, size_t failures)
{
    Result r;
    r.failures = failures;
    if (latencies.empty())
        return r;
    std::sort(finished.begin(), finished.end());
    r.perSecond = double(latencies.size()) / elapsed;
    // Ten windows of equal request counts: the slowest one's rate.
    size_t window = finished.size() / 10;
    r.worstWindowPerSecond = r.perSecond;
    for (size_t w = 0; w < 10 && window > 0; ++w)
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

// Each client sends the request, waits for one whole reply packet, and sends it again, for
// a fixed number of rounds; one epoll loop drives them all. Error replies count as failures.
Result Drive(uint16_t port, int clients, int rounds, const std::vector<uint8_t>& request)
{
    struct Client
    {
        int fd = -1;
        int done = 0;
        int replies = 0;
        int errors = 0;
        Clock::time_point sent;
        CVRTPacketAssembler assembler;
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
    // Connections are accepted and their threads started before timing begins.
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
    size_t failures = 0;
    std::vector<epoll_event> events(256);
    uint8_t block[16384];
    auto count = [](CVRTPacket& packet, void* data) {
        Client* c = static_cast<Client*>(data);
        ++c->replies;
        if (packet.GetType() == VRT_PACKET_ERROR)
            ++c->errors;
    };
    while (active > 0)
    {
        int n = epoll_wait(poll, events.data(), int(events.size()), 60000);
        if (n <= 0)
        {
            fprintf(stderr, "no reply for 60 s; %d clients still waiting\n", active);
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
                Clock::time_point now = Clock::now();
                latencies.push_back(std::chrono::duration<double, std::micro>(now - c.sent).count());
                finished.push_back(now);
                if (++c.done == rounds)
                {
                    --active;
                    epoll_ctl(poll, EPOLL_CTL_DEL, c.fd, nullptr);
                    break;
                }
                c.sent = now;
                vrtSocketSend(c.fd, request.data(), uint32_t(request.size()));
            }
        }
    }
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    for (Client& c : all)
    {
        failures += size_t(c.errors);
        close(c.fd);
    }
    close(poll);
    return Summarise(std::move(latencies), std::move(finished), start, elapsed, failures);
}

// The same number of workers as clients, each calling work for the rounds; work returns
// false for a failure.
Result Threads(int workers, int rounds, const std::function<bool()>& work)
{
    std::mutex lock;
    std::vector<double> latencies;
    std::vector<Clock::time_point> finished;
    std::atomic<size_t> failures{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < workers; ++i)
        threads.emplace_back([&] {
            while (!go.load())
                std::this_thread::yield();
            std::vector<double> mine;
            std::vector<Clock::time_point> ends;
            for (int r = 0; r < rounds; ++r)
            {
                Clock::time_point from = Clock::now();
                if (!work())
                    failures.fetch_add(1);
                Clock::time_point to = Clock::now();
                mine.push_back(std::chrono::duration<double, std::micro>(to - from).count());
                ends.push_back(to);
            }
            std::lock_guard<std::mutex> guard(lock);
            latencies.insert(latencies.end(), mine.begin(), mine.end());
            finished.insert(finished.end(), ends.begin(), ends.end());
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Clock::time_point start = Clock::now();
    go.store(true);
    for (std::thread& t : threads)
        t.join();
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    return Summarise(std::move(latencies), std::move(finished), start, elapsed, failures.load());
}

void Print(const char* what, int clients, const Result& r)
{
    printf("%-22s %5d clients %9.1f /s (worst window %9.1f) mean %10.1f us  p99 %10.1f us  failed %zu\n", what,
           clients, r.perSecond, r.worstWindowPerSecond, r.meanMicroseconds, r.p99Microseconds, r.failures);
}

void PrintRatio(const char* what, int clients, const Result& server, const Result& baseline, const Result& echo,
                double target)
{
    double slower = baseline.perSecond / server.perSecond;
    printf("%-22s %5d clients %6.2fx the baseline's time per request (target %.1fx: %s), p99 %.2fx; "
           "echo server %.1fx faster than the server\n",
           what, clients, slower, target, slower <= target ? "met" : "missed",
           server.p99Microseconds / baseline.p99Microseconds, echo.perSecond / server.perSecond);
}

std::vector<uint8_t> Bytes(CVRTPacket* packet)
{
    if (!packet)
    {
        fprintf(stderr, "request not built\n");
        exit(1);
    }
    std::vector<uint8_t> out(packet->GetRawPacket(), packet->GetRawPacket() + packet->GetPacketSize());
    delete packet;
    return out;
}

// A report text in the store's form: the first line of 23 values, the stack, the modules.
std::string ReportText()
{
    std::string text = "\"game.exe\",\"1.5\",3221225477,4198400,\"read\",4096";
    for (int i = 1; i <= 16; ++i)
        text += "," + std::to_string(1000 + i);
    return text + ",\"player@example.org\"\r\n4198400,4198500,4198600\r\n4096,\"game.exe\",8192,\"libm.so\"";
}

// Warnings and errors of the server go to standard error; its other lines are dropped.
void Log(const char* line, void*)
{
    if (strncmp(line, "(WW)", 4) == 0 || strncmp(line, "(EE)", 4) == 0)
        fputs(line, stderr);
}

} // namespace

int main(int argc, char** argv)
{
    int loginRounds = argc > 1 ? atoi(argv[1]) : 3;
    int postRounds = argc > 2 ? atoi(argv[2]) : 10;
    std::vector<int> loads = {100, 1000};
    if (argc > 3)
        loads = {atoi(argv[3])};
    // Descriptors for both ends of every client in this one process.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);

    vrtInit();
    vrtServerSetLogCallback(&Log, nullptr);
    VRTSERVERSETTINGS settings;
    settings.listenAddress = kLoopback;
    vrtServerSetSettings(&settings);

    char pattern[] = "/tmp/vrt-bench-store-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    std::string folder = pattern;
    std::u16string folder16(folder.begin(), folder.end());
    vrtSetPropertyString(u"data_folder", folder16.c_str());
    vrtSetPropertyString(u"bugrep_mysql_db", u"reports.db");
    if (!vrtServerLoadPlugIn(u"vrtMySQL", u"" VRT_STORE_PLUGIN))
    {
        fprintf(stderr, "the store plug-in did not load\n");
        return 1;
    }

    // The users hash with the server's default rounds, as a configured server does.
    CVRTUser* anonymous = vrtUserCreate(0, u"anonymous", u"null", u".", 0, nullptr);
    CVRTUser* player = vrtUserCreate(0, u"player", u"secret", u"games", 0, nullptr);
    CVRTAddress address = CVRTAddress::FromIPv4(kLoopback);
    CVRTZone* games = vrtZoneAdd(0, u"games", 0, &address, VRT_PROTOCOL_TCP, 1, VRT_LIFETIME_FOREVER,
                                 VRT_TASK_ZONE | VRT_TASK_ERROR_REPORT, nullptr, 0, nullptr);
    if (!anonymous || !player || !games)
        return 1;
    vrtPermissionSet(games, player, VRT_RIGHT_CONNECT);
    vrtPermissionSet(games->FindAuthority(VRT_TASK_ERROR_REPORT, 0), anonymous, VRT_RIGHT_WRITE);
    CVRTNetListener* listener = vrtServerAddListener(VRT_PROTOCOL_TCP, 0);
    if (!listener || listener->GetBoundPort() == 0)
        return 1;

    const std::string report = ReportText();
    const std::vector<uint8_t> login = Bytes(vrtBuildLoginRequest(u"games", u"player", u"secret", nullptr, 0));
    const std::vector<uint8_t> post =
        Bytes(vrtBuildSubmitErrorReportRequest(u"games", report.data(), uint32_t(report.size())));

    printf("%d login rounds and %d report rounds per client; %u hardware threads\n", loginRounds, postRounds,
           std::thread::hardware_concurrency());
    for (int clients : loads)
    {
        Result hash = Threads(clients, loginRounds, [&] { return player->CheckPassword(u"secret"); });
        Result logins = Drive(listener->GetBoundPort(), clients, loginRounds, login);
        Result direct = Threads(clients, postRounds, [&] {
            try
            {
                CVRTReportStore::StoreReport(kLoopback, report.data(), uint32_t(report.size()));
                return true;
            }
            catch (const CVRTException&)
            {
                return false;
            }
        });
        Result posts = Drive(listener->GetBoundPort(), clients, postRounds, post);
        Result echoLogin, echoPost;
        {
            EchoServer echo;
            echoLogin = Drive(echo.GetPort(), clients, loginRounds, login);
            echoPost = Drive(echo.GetPort(), clients, postRounds, post);
        }
        Print("password hash alone", clients, hash);
        Print("logins", clients, logins);
        Print("echo, login requests", clients, echoLogin);
        Print("store directly", clients, direct);
        Print("report posts", clients, posts);
        Print("echo, report requests", clients, echoPost);
        PrintRatio("logins vs hash", clients, logins, hash, echoLogin, 1.2);
        PrintRatio("posts vs store", clients, posts, direct, echoPost, 1.5);
        fflush(stdout);
    }
    vrtDestroy();
    std::string command = "rm -rf '" + folder + "'";
    return system(command.c_str()) == 0 ? 0 : 1;
}
