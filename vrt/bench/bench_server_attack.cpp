// Honest report posts of 50 loopback clients (TCP, SQLite store) while hostile peers from
// other loopback addresses attack the same server, against the same run without attack:
// 200 slow senders trickling a packet, 200 peers sending wrong passwords, a UDP flood of
// 100,000 datagrams from 2,000 ports, 500 idle connections. Then honest logins of 8 players
// on addresses of their own while one address guesses their password (the lock-out) and while
// 400 addresses send wrong passwords and reconnect every 3 s, and new UDP peers pinging once
// a second while 2,000 addresses send headers of packets they never finish every 20 ms; each
// time the threads, descriptors and sessions must be back at their counts within a minute. Slow senders and wrong
// passwords run twice, with the server's defences and with them turned off (deadlines 0,
// no failed-login buckets, password checks on every processor), to show what they save.
// Then 1,000 clients posting, and the process's threads, memory and descriptors once the
// load has been gone for a while (60 s unless given). First, start-up: a configuration of
// 10,000 users with stored hashes, and one of 400 users with clear passwords against the
// same passwords hashed one after another.
// Targets: 10,000 stored users in under 5 s; honest throughput under each attack at least
// 0.8x the run without (for logins also a p99 under 1 s and none refused); a new UDP peer
// answered within 2 s; 1,000 posts with p99 under 1 s.
// Each comparison runs the honest clients without and with the attack in turn, several times,
// and prints the mean rate beside the slowest window of any run; the machine's load average
// is printed at the start and the end, as the figures depend on what else runs.
// Not a test: run it by hand from the optimised build without sanitizers:
//   bash scripts/build && build/release/bench/vrt_bench_server_attack [post rounds (100)]
//     [seconds after load (60)] [runs of each comparison (3)] [only the parts whose name holds this]
#include <arpa/inet.h>
#include <dirent.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CVRTConsole.h"
#include "CVRTNetListener.h"
#include "CVRTNetResponder.h"
#include "CVRTUser.h"
#include "LoopbackClients.h"
#include "vrt.h"
#include "zelBenchReport.h"

namespace
{

const uint32_t kLoopback = htonl(INADDR_LOOPBACK);
// Attackers come from addresses of their own in the loopback range.
const uint32_t kAttackerAddress = htonl(0x7F000002);
// A new UDP peer during the flood comes from an address of its own.
const uint32_t kHonestAddress = htonl(0x7F000003);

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

std::string ReportText()
{
    std::string text = "\"game.exe\",\"1.5\",3221225477,4198400,\"read\",4096";
    for (int i = 1; i <= 16; ++i)
        text += "," + std::to_string(1000 + i);
    return text + ",\"player@example.org\"\r\n4198400,4198500,4198600\r\n4096,\"game.exe\",8192,\"libm.so\"";
}

void Log(const char* line, void*)
{
    if (strncmp(line, "(EE)", 4) == 0)
        fputs(line, stderr);
}

// A TCP connection from the attackers' address; -1 when refused.
int AttackerConnect(uint16_t port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = kAttackerAddress;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = kLoopback;
    to.sin_port = htons(port);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0)
    {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    timeval wait{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof(wait));
    return fd;
}

std::vector<uint8_t> OpenPacketHeader()
{
    std::vector<uint8_t> out(12);
    uint32_t words[3] = {VRT_PACKET_MAGIC, 60000, uint32_t(VRT_PACKET_REQUEST) << 24 | VRT_PURPOSE_PING};
    memcpy(out.data(), words, sizeof(words));
    return out;
}

// An attack runs on its own threads from Start until Stop.
struct Attack
{
    const char* name;
    void (*run)(uint16_t tcp, uint16_t udp, std::atomic<bool>& stop);
    bool defencesOff = false;
};

void SlowSenders(uint16_t tcp, uint16_t, std::atomic<bool>& stop)
{
    std::vector<int> peers(200, -1);
    std::vector<uint8_t> header = OpenPacketHeader();
    while (!stop.load())
    {
        // One byte a second from each; a peer the server closed comes back.
        for (int& fd : peers)
        {
            if (fd >= 0 && send(fd, "x", 1, MSG_NOSIGNAL) != 1)
            {
                close(fd);
                fd = -1;
            }
            if (fd < 0 && (fd = AttackerConnect(tcp)) >= 0)
                send(fd, header.data(), header.size(), MSG_NOSIGNAL);
        }
        for (int i = 0; i < 10 && !stop.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (int fd : peers)
        if (fd >= 0)
            close(fd);
}

void WrongPasswords(uint16_t tcp, uint16_t, std::atomic<bool>& stop)
{
    std::vector<uint8_t> login = Bytes(vrtBuildLoginRequest(u"games", u"player", u"guess", nullptr, 0));
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            std::vector<int> peers(25, -1);
            uint8_t block[4096];
            while (!stop.load())
                for (int& fd : peers)
                {
                    if (fd < 0 && (fd = AttackerConnect(tcp)) < 0)
                        continue;
                    if (send(fd, login.data(), login.size(), MSG_NOSIGNAL) != ssize_t(login.size()) ||
                        recv(fd, block, sizeof(block), 0) <= 0)
                    {
                        close(fd);
                        fd = -1;
                    }
                }
            for (int fd : peers)
                if (fd >= 0)
                    close(fd);
        });
    for (std::thread& t : threads)
        t.join();
}

void UdpFlood(uint16_t, uint16_t udp, std::atomic<bool>& stop)
{
    std::vector<int> ports;
    for (int i = 0; i < 2000; ++i)
    {
        int fd = vrtCreateSocketBound(VRT_PROTOCOL_UDP, kAttackerAddress, 0);
        if (fd >= 0)
            ports.push_back(fd);
    }
    std::vector<uint8_t> header = OpenPacketHeader();
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = kLoopback;
    to.sin_port = htons(udp);
    for (int sent = 0; sent < 100000 && !stop.load() && !ports.empty(); ++sent)
    {
        sendto(ports[size_t(sent) % ports.size()], header.data(), header.size(), 0, reinterpret_cast<sockaddr*>(&to),
               sizeof(to));
        // Paced to last about the honest run: 100,000 in some 10 s.
        if (sent % 100 == 99)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (int fd : ports)
        close(fd);
}

void IdleConnections(uint16_t tcp, uint16_t, std::atomic<bool>& stop)
{
    std::vector<int> peers;
    for (int i = 0; i < 500; ++i)
    {
        int fd = AttackerConnect(tcp);
        if (fd >= 0)
            peers.push_back(fd);
    }
    while (!stop.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int fd : peers)
        close(fd);
}

// Whether a new UDP peer's ping is answered, and how long that took (-1: not within 30 s).
double NewUdpPeerAnswered(uint16_t udp, uint32_t from)
{
    int fd = vrtCreateSocketBound(VRT_PROTOCOL_UDP, from, 0);
    std::vector<uint8_t> ping = Bytes(new CVRTPacket(VRT_PACKET_REQUEST, VRT_PURPOSE_PING, CVRTString(u""), 1,
                                                     reinterpret_cast<const uint8_t*>("p")));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = kLoopback;
    to.sin_port = htons(udp);
    timeval wait{0, 200000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    BenchClock::time_point start = BenchClock::now();
    uint8_t block[4096];
    double answered = -1;
    while (answered < 0 && BenchClock::now() - start < std::chrono::seconds(30))
    {
        sendto(fd, ping.data(), ping.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
        if (recv(fd, block, sizeof(block), 0) > 0)
            answered = std::chrono::duration<double>(BenchClock::now() - start).count();
    }
    close(fd);
    return answered;
}

// The runs of one side of a comparison: the mean rate, the slowest window of any run, the
// median run's p50 and the worst run's p99 and maximum.
struct Series
{
    std::vector<LoadResult> runs;

    double Mean() const
    {
        double sum = 0;
        for (const LoadResult& r : runs)
            sum += r.perSecond;
        return runs.empty() ? 0 : sum / double(runs.size());
    }
    double Worst(double LoadResult::*field, bool lowest) const
    {
        double out = runs.empty() ? 0 : runs[0].*field;
        for (const LoadResult& r : runs)
            out = lowest ? std::min(out, r.*field) : std::max(out, r.*field);
        return out;
    }
    double MedianP50() const
    {
        std::vector<double> values;
        for (const LoadResult& r : runs)
            values.push_back(r.p50Microseconds);
        std::sort(values.begin(), values.end());
        return values.empty() ? 0 : values[values.size() / 2];
    }
    size_t Failures() const
    {
        size_t n = 0;
        for (const LoadResult& r : runs)
            n += r.failures;
        return n;
    }
};

void PrintSeries(const char* what, int clients, const Series& s)
{
    zelBenchPrintf("%-34s %5d clients mean %7.1f /s (worst window %7.1f)  p50 %7.1f ms  p99 %7.1f ms  max %7.1f ms  "
                   "failed %zu  runs (/s, p99 ms):",
                   what, clients, s.Mean(), s.Worst(&LoadResult::worstWindowPerSecond, true), s.MedianP50() / 1000,
                   s.Worst(&LoadResult::p99Microseconds, false) / 1000,
                   s.Worst(&LoadResult::maxMicroseconds, false) / 1000, s.Failures());
    for (const LoadResult& r : s.runs)
        zelBenchPrintf(" %.0f %.0f;", r.perSecond, r.p99Microseconds / 1000);
    zelBenchPrintf("\n");
}

// The machine's load: the benchmark shares it with whatever else runs.
void PrintMachineLoad(const char* when)
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    zelBenchPrintf("%-34s load average %s %s %s on %u hardware threads\n", when, one.c_str(), five.c_str(),
                   fifteen.c_str(), std::thread::hardware_concurrency());
}

size_t CountEntries(const char* folder)
{
    size_t count = 0;
    if (DIR* dir = opendir(folder))
    {
        while (dirent* entry = readdir(dir))
            count += entry->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}

void PrintResources(const char* when)
{
    std::ifstream status("/proc/self/status");
    std::string line, rss;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            rss = line.substr(6);
    zelBenchPrintf("%-34s threads %zu  open descriptors %zu  resident%s\n", when, CountEntries("/proc/self/task"),
                   CountEntries("/proc/self/fd"), rss.c_str());
}

// ---- attacks on logins and a UDP flood from many addresses ----

// The n-th address of a block of the loopback range: 127.<block>.<n / 250>.<n % 250 + 1>.
uint32_t LoopbackAddressOf(uint32_t block, uint32_t n)
{
    return htonl(0x7F000000u | (block & 0xFF) << 16 | ((n / 250) & 0xFF) << 8 | (n % 250 + 1));
}

int ConnectFrom(uint32_t from, uint16_t port, int timeoutSeconds)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = from;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = kLoopback;
    to.sin_port = htons(port);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0)
    {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    timeval wait{timeoutSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof(wait));
    return fd;
}

// Sends the request and reads one whole reply: 1 answered, -1 an error reply, 0 none in time.
int AskOnce(int fd, const std::vector<uint8_t>& request)
{
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size()))
        return 0;
    struct Seen
    {
        int replies = 0;
        int errors = 0;
    } seen;
    CVRTPacketAssembler assembler;
    uint8_t block[4096];
    while (!seen.replies)
    {
        ssize_t got = recv(fd, block, sizeof(block), 0);
        if (got <= 0)
            return 0;
        assembler.Feed(
            block, uint32_t(got),
            [](CVRTPacket& packet, void* data) {
                Seen* s = static_cast<Seen*>(data);
                ++s->replies;
                s->errors += packet.GetType() == VRT_PACKET_ERROR;
            },
            &seen);
    }
    return seen.errors ? -1 : 1;
}

// Honest players, each from an address of its own, log in one after another on their own
// connections: the rate, latencies and refusals (an unanswered login counts as a refusal
// with its 10 s wait as latency).
LoadResult HonestLogins(uint16_t port, int players, int logins)
{
    std::vector<uint8_t> login = Bytes(vrtBuildLoginRequest(u"games", u"player", u"secret", nullptr, 0));
    std::vector<std::vector<double>> latencies(static_cast<size_t>(players));
    std::vector<std::vector<BenchClock::time_point>> finished(static_cast<size_t>(players));
    std::atomic<size_t> failures{0};
    BenchClock::time_point start = BenchClock::now();
    std::vector<std::thread> threads;
    for (int p = 0; p < players; ++p)
        threads.emplace_back([&, p] {
            int fd = -1;
            for (int i = 0; i < logins; ++i)
            {
                if (fd < 0)
                    fd = ConnectFrom(LoopbackAddressOf(1, uint32_t(p)), port, 10);
                BenchClock::time_point sent = BenchClock::now();
                int answer = fd < 0 ? 0 : AskOnce(fd, login);
                BenchClock::time_point now = BenchClock::now();
                latencies[size_t(p)].push_back(std::chrono::duration<double, std::micro>(now - sent).count());
                finished[size_t(p)].push_back(now);
                if (answer != 1)
                    ++failures;
                if (answer == 0 && fd >= 0)
                {
                    close(fd);
                    fd = -1;
                }
            }
            if (fd >= 0)
                close(fd);
        });
    for (std::thread& t : threads)
        t.join();
    double elapsed = std::chrono::duration<double>(BenchClock::now() - start).count();
    std::vector<double> allLatencies;
    std::vector<BenchClock::time_point> allFinished;
    for (int p = 0; p < players; ++p)
    {
        allLatencies.insert(allLatencies.end(), latencies[size_t(p)].begin(), latencies[size_t(p)].end());
        allFinished.insert(allFinished.end(), finished[size_t(p)].begin(), finished[size_t(p)].end());
    }
    return SummariseLoad(std::move(allLatencies), std::move(allFinished), start, elapsed, failures.load());
}

// One address guesses the player's password: six wrong ones at once, then one every second.
void LockOut(uint16_t tcp, uint16_t, std::atomic<bool>& stop)
{
    std::vector<uint8_t> wrong = Bytes(vrtBuildLoginRequest(u"games", u"player", u"guess", nullptr, 0));
    int fd = -1;
    for (int tried = 0; !stop.load(); ++tried)
    {
        if (fd < 0)
            fd = ConnectFrom(kAttackerAddress, tcp, 5);
        if (fd >= 0 && AskOnce(fd, wrong) == 0)
        {
            close(fd);
            fd = -1;
        }
        for (int i = 0; tried >= 5 && i < 10 && !stop.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (fd >= 0)
        close(fd);
}

// 400 peers on 400 addresses: each connects, sends a wrong password, waits up to 3 s for the
// answer, closes and connects again 3 s after it sent.
void ManyAddressLoginFlood(uint16_t tcp, uint16_t, std::atomic<bool>& stop)
{
    constexpr int kPeers = 400;
    constexpr int kThreads = 8;
    std::vector<uint8_t> wrong = Bytes(vrtBuildLoginRequest(u"games", u"player", u"guess", nullptr, 0));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            struct Peer
            {
                int fd = -1;
                BenchClock::time_point sent;
            };
            std::vector<Peer> peers(kPeers / kThreads);
            uint8_t block[4096];
            while (!stop.load())
            {
                BenchClock::time_point now = BenchClock::now();
                for (size_t i = 0; i < peers.size(); ++i)
                {
                    Peer& peer = peers[i];
                    if (peer.fd >= 0 && now - peer.sent >= std::chrono::seconds(3))
                    {
                        close(peer.fd);
                        peer.fd = -1;
                    }
                    if (peer.fd >= 0)
                    {
                        // Answers are read and dropped.
                        while (recv(peer.fd, block, sizeof(block), MSG_DONTWAIT) > 0)
                        {
                        }
                        continue;
                    }
                    uint32_t n = uint32_t(t) * uint32_t(peers.size()) + uint32_t(i);
                    peer.fd = ConnectFrom(LoopbackAddressOf(2, n), tcp, 1);
                    peer.sent = now;
                    if (peer.fd >= 0)
                        send(peer.fd, wrong.data(), wrong.size(), MSG_NOSIGNAL);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            for (Peer& peer : peers)
                if (peer.fd >= 0)
                    close(peer.fd);
        });
    for (std::thread& t : threads)
        t.join();
}

// 2,000 senders on 2,000 addresses, each sending a header that promises 60,000 bytes every
// 20 ms.
void ManyAddressUdpFlood(uint16_t, uint16_t udp, std::atomic<bool>& stop)
{
    std::vector<int> senders;
    for (uint32_t i = 0; i < 2000; ++i)
    {
        int fd = vrtCreateSocketBound(VRT_PROTOCOL_UDP, LoopbackAddressOf(3, i), 0);
        if (fd >= 0)
            senders.push_back(fd);
    }
    std::vector<uint8_t> header = OpenPacketHeader();
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = kLoopback;
    to.sin_port = htons(udp);
    while (!stop.load())
    {
        BenchClock::time_point next = BenchClock::now() + std::chrono::milliseconds(20);
        for (int fd : senders)
            sendto(fd, header.data(), header.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&to), sizeof(to));
        std::this_thread::sleep_until(next);
    }
    for (int fd : senders)
        close(fd);
}

// New UDP peers, each from an address of its own, pinging once a second until answered: the
// slowest answer in seconds (-1: one got none within 30 s).
double NewUdpPeersAnswered(uint16_t udp, int peers)
{
    std::vector<uint8_t> ping = Bytes(new CVRTPacket(VRT_PACKET_REQUEST, VRT_PURPOSE_PING, CVRTString(u""), 1,
                                                     reinterpret_cast<const uint8_t*>("p")));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = kLoopback;
    to.sin_port = htons(udp);
    double worst = 0;
    for (int p = 0; p < peers; ++p)
    {
        int fd = vrtCreateSocketBound(VRT_PROTOCOL_UDP, LoopbackAddressOf(4, uint32_t(p)), 0);
        timeval wait{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
        BenchClock::time_point start = BenchClock::now();
        uint8_t block[4096];
        double answered = -1;
        while (answered < 0 && BenchClock::now() - start < std::chrono::seconds(30))
        {
            sendto(fd, ping.data(), ping.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
            if (recv(fd, block, sizeof(block), 0) > 0)
                answered = std::chrono::duration<double>(BenchClock::now() - start).count();
        }
        close(fd);
        if (answered < 0)
            return -1;
        worst = std::max(worst, answered);
    }
    return worst;
}

// Sessions of the listener that serve a peer now.
uint32_t SessionsInUse(CVRTNetListener* listener)
{
    uint32_t busy = 0;
    for (uint32_t i = 0; i < listener->GetResponderCount(); ++i)
        busy += !listener->GetResponder(i)->IsFree();
    return busy;
}

// Seconds until threads, descriptors and TCP sessions in use are back at the counts before
// the attack (-1: not within 60 s).
double SecondsToIdle(size_t threads, size_t descriptors, uint32_t sessions, CVRTNetListener* tcp)
{
    BenchClock::time_point from = BenchClock::now();
    while (BenchClock::now() - from < std::chrono::seconds(60))
    {
        if (CountEntries("/proc/self/task") <= threads && CountEntries("/proc/self/fd") <= descriptors &&
            SessionsInUse(tcp) <= sessions)
            return std::chrono::duration<double>(BenchClock::now() - from).count();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = argc > 1 ? atoi(argv[1]) : 100;
    int settleSeconds = argc > 2 ? atoi(argv[2]) : 60;
    int repeats = argc > 3 ? std::max(1, atoi(argv[3])) : 3;
    // Only the parts whose name holds this text (all when not given).
    std::string only = argc > 4 ? argv[4] : "";
    auto wanted = [&only](const char* name) { return only.empty() || strstr(name, only.c_str()); };
    RaiseDescriptorLimit();
    vrtInit();
    vrtServerSetLogCallback(&Log, nullptr);
    VRTSERVERSETTINGS defended;
    defended.listenAddress = kLoopback;
    // The honest clients post as the anonymous user without logging in.
    defended.loginDeadlineMilliseconds = 0;
    VRTSERVERSETTINGS open = defended;
    open.packetDeadlineMilliseconds = 0;
    open.loginFailureBurst = 0;
    open.passwordCheckThreads = std::thread::hardware_concurrency();
    vrtServerSetSettings(&defended);

    char pattern[] = "/tmp/vrt-bench-attack-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    std::string folder = pattern;
    std::u16string folder16(folder.begin(), folder.end());
    vrtSetPropertyString(u"data_folder", folder16.c_str());
    vrtSetPropertyString(u"bugrep_mysql_db", u"reports.db");
    if (!vrtServerLoadPlugIn(u"vrtMySQL", u"" VRT_STORE_PLUGIN))
        return 1;
    CVRTUser* anonymous = vrtUserCreate(0, u"anonymous", u"null", u".", 0, nullptr);
    CVRTUser* player = vrtUserCreate(0, u"player", u"secret", u"games", 0, nullptr);
    CVRTAddress address = CVRTAddress::FromIPv4(kLoopback);
    CVRTZone* games = vrtZoneAdd(0, u"games", 0, &address, VRT_PROTOCOL_TCP, 1, VRT_LIFETIME_FOREVER,
                                 VRT_TASK_ZONE | VRT_TASK_ERROR_REPORT, nullptr, 0, nullptr);
    if (!anonymous || !player || !games)
        return 1;
    vrtPermissionSet(games, player, VRT_RIGHT_CONNECT);
    vrtPermissionSet(games->FindAuthority(VRT_TASK_ERROR_REPORT, 0), anonymous, VRT_RIGHT_WRITE);
    CVRTNetListener* tcp = vrtServerAddListener(VRT_PROTOCOL_TCP, 0);
    CVRTNetListener* udp = vrtServerAddListener(VRT_PROTOCOL_UDP, 0);
    if (!tcp || !udp)
        return 1;
    uint16_t tcpPort = tcp->GetBoundPort(), udpPort = udp->GetBoundPort();
    const std::string report = ReportText();
    const std::vector<uint8_t> post =
        Bytes(vrtBuildSubmitErrorReportRequest(u"games", report.data(), uint32_t(report.size())));

    zelBenchPrintf("%d report rounds per honest client; each comparison %d times, the run without attack and the run "
                   "with it in turn\n",
                   rounds, repeats);
    PrintMachineLoad("at the start");
    if (wanted("start-up"))
    {
        std::string stored;
        CVRTUser::MakeStoredForm(u"secret", defended.passwordIterations, stored);
        std::string path = folder + "/users.cfg";
        FILE* conf = fopen(path.c_str(), "w");
        for (int i = 0; i < 10000; ++i)
            fprintf(conf, "user 0 s%d %s games 0 -\n", i, stored.c_str());
        fclose(conf);
        CVRTString wide(path.c_str());
        BenchClock::time_point from = BenchClock::now();
        vrtLoadConf(wide.GetString());
        double seconds = std::chrono::duration<double>(BenchClock::now() - from).count();
        zelBenchPrintf("%-34s %.2f s (target under 5 s: %s)\n", "start-up, 10,000 stored hashes", seconds,
                       seconds < 5 ? "met" : "missed");
        conf = fopen(path.c_str(), "w");
        for (int i = 0; i < 400; ++i)
            fprintf(conf, "user 0 c%d clear%d games 0 -\n", i, i);
        fclose(conf);
        from = BenchClock::now();
        vrtLoadConf(wide.GetString());
        double parallel = std::chrono::duration<double>(BenchClock::now() - from).count();
        from = BenchClock::now();
        for (int i = 0; i < 400; ++i)
            player->CheckPassword(u"clear");
        double serial = std::chrono::duration<double>(BenchClock::now() - from).count();
        zelBenchPrintf("%-34s %.2f s; the same hashes one after another %.2f s (%.1fx)\n",
                       "start-up, 400 clear passwords", parallel, serial, serial / parallel);
        fflush(stdout);
    }
    PrintResources("before any load");
    // A first run makes the database and the sessions.
    DriveClients(tcpPort, 50, rounds, post, 120);
    const Attack attacks[] = {
        {"200 slow senders, defences off", &SlowSenders, true},
        {"200 slow senders", &SlowSenders, false},
        {"200 wrong passwords, defences off", &WrongPasswords, true},
        {"200 wrong passwords", &WrongPasswords, false},
        {"UDP flood, 2,000 ports", &UdpFlood, false},
        {"500 idle connections", &IdleConnections, false},
    };
    for (const Attack& attack : attacks)
    {
        if (!wanted(attack.name))
            continue;
        // The runs without and with the attack take turns, so a change in the machine's load
        // meets both sides alike.
        Series quiet, honest;
        double worstPair = 0;
        double udpAnswer = -1, udpAnswerSame = -1;
        for (int r = 0; r < repeats; ++r)
        {
            vrtServerSetSettings(&defended);
            quiet.runs.push_back(DriveClients(tcpPort, 50, rounds, post, 120));
            vrtServerSetSettings(attack.defencesOff ? &open : &defended);
            std::atomic<bool> stop{false};
            std::thread attacker([&] { attack.run(tcpPort, udpPort, stop); });
            // The attack is under way before the honest clients start.
            std::this_thread::sleep_for(std::chrono::seconds(2));
            honest.runs.push_back(DriveClients(tcpPort, 50, rounds, post, 120));
            if (attack.run == &UdpFlood)
            {
                // While the flood goes on: a peer of another address, and one of the flood's own.
                udpAnswer = std::max(udpAnswer, NewUdpPeerAnswered(udpPort, kHonestAddress));
                udpAnswerSame = std::max(udpAnswerSame, NewUdpPeerAnswered(udpPort, kAttackerAddress));
            }
            stop.store(true);
            attacker.join();
            double pair = honest.runs.back().perSecond / quiet.runs.back().perSecond;
            worstPair = r == 0 ? pair : std::min(worstPair, pair);
        }
        std::string without = std::string("  without attack");
        PrintSeries(attack.name, 50, honest);
        PrintSeries(without.c_str(), 50, quiet);
        double ratio = honest.Mean() / quiet.Mean();
        zelBenchPrintf("%-34s %.2fx the mean throughput without attack (target 0.8x: %s); worst pair %.2fx\n", "",
                       ratio, ratio >= 0.8 ? "met" : "missed", worstPair);
        if (attack.run == &UdpFlood)
            zelBenchPrintf(
                "%-34s a new UDP peer answered during the flood after %.2f s at worst; one of the flood's own "
                "address after %.2f s\n",
                "", udpAnswer, udpAnswerSame);
        fflush(stdout);
    }
    vrtServerSetSettings(&defended);

    // Attacks on logins, and a UDP flood from many addresses: honest logins (8 players, 20
    // logins each) or new UDP peers beside the same without attack, in turn.
    const Attack loginAttacks[] = {
        {"lock-out, one address guessing", &LockOut, false},
        {"login flood, 400 addresses", &ManyAddressLoginFlood, false},
        {"UDP flood, 2,000 addresses", &ManyAddressUdpFlood, false},
    };
    constexpr int kPlayers = 8, kLogins = 20, kNewUdpPeers = 5;
    for (const Attack& attack : loginAttacks)
    {
        if (!wanted(attack.name))
            continue;
        bool udpFlood = attack.run == &ManyAddressUdpFlood;
        Series quiet, honest;
        double quietUdp = 0, floodUdp = 0, worstIdle = 0;
        for (int r = 0; r < repeats; ++r)
        {
            vrtServerSetSettings(&defended);
            // A fresh clock for the buckets: the runs do not inherit each other's failures.
            vrtServerAdvanceClock(3600);
            if (udpFlood)
                quietUdp = std::max(quietUdp, NewUdpPeersAnswered(udpPort, kNewUdpPeers));
            else
                quiet.runs.push_back(HonestLogins(tcpPort, kPlayers, kLogins));
            size_t threads = CountEntries("/proc/self/task"), descriptors = CountEntries("/proc/self/fd");
            uint32_t sessions = SessionsInUse(tcp);
            std::atomic<bool> stop{false};
            std::thread attacker([&] { attack.run(tcpPort, udpPort, stop); });
            std::this_thread::sleep_for(std::chrono::seconds(2));
            if (udpFlood)
            {
                double answered = NewUdpPeersAnswered(udpPort, kNewUdpPeers);
                floodUdp = answered < 0 || floodUdp < 0 ? -1 : std::max(floodUdp, answered);
            }
            else
                honest.runs.push_back(HonestLogins(tcpPort, kPlayers, kLogins));
            stop.store(true);
            attacker.join();
            double idle = SecondsToIdle(threads, descriptors, sessions, tcp);
            worstIdle = idle < 0 || worstIdle < 0 ? -1 : std::max(worstIdle, idle);
        }
        if (udpFlood)
        {
            zelBenchPrintf("%-34s a new UDP peer (one ping a second) answered after %.2f s at worst, %.2f s without "
                           "the flood (target under 2 s: %s)\n",
                           attack.name, floodUdp, quietUdp, floodUdp >= 0 && floodUdp < 2 ? "met" : "missed");
        }
        else
        {
            PrintSeries(attack.name, kPlayers, honest);
            PrintSeries("  without attack", kPlayers, quiet);
            double ratio = honest.Mean() / quiet.Mean();
            double p99 = honest.Worst(&LoadResult::p99Microseconds, false);
            zelBenchPrintf("%-34s %.2fx the honest login rate without attack, p99 %.2f s, %zu refused (target 0.8x, "
                           "p99 under 1 s, none refused: %s)\n",
                           "", ratio, p99 / 1e6, honest.Failures(),
                           ratio >= 0.8 && p99 < 1e6 && honest.Failures() == 0 ? "met" : "missed");
        }
        zelBenchPrintf("%-34s threads, descriptors and sessions back to their counts %.1f s after the attack at "
                       "worst (target within 60 s: %s)\n",
                       "", worstIdle, worstIdle >= 0 ? "met" : "missed");
        fflush(stdout);
    }
    vrtServerSetSettings(&defended);

    if (wanted("1,000 clients"))
    {
        Series many;
        for (int r = 0; r < repeats; ++r)
            many.runs.push_back(DriveClients(tcpPort, 1000, 5, post, 120));
        PrintSeries("1,000 clients posting", 1000, many);
        double p99 = many.Worst(&LoadResult::p99Microseconds, false);
        zelBenchPrintf("%-34s p99 %.2f s in the worst run (target under 1 s: %s)\n", "", p99 / 1e6,
                       p99 < 1e6 ? "met" : "missed");
    }
    PrintMachineLoad("at the end of the load");
    PrintResources("right after the load");
    fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(settleSeconds));
    std::string after = std::to_string(settleSeconds) + " s after the load";
    PrintResources(after.c_str());
    vrtDestroy();
    std::string command = "rm -rf '" + folder + "'";
    return system(command.c_str()) == 0 ? 0 : 1;
}
