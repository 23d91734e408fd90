// Logins and report posts per second and their p99 latency on the game-services server with
// 100 and then 1000 concurrent loopback clients (TCP), each for a fixed number of rounds, on
// the SQLite report store. In the same run, the baselines: the password hash alone and the
// same reports stored directly through the store, each on as many threads as there are
// clients, and a bare echo server answering the same requests over the same sockets.
// Targets: logins within 1.2x of the hash, report posts within 1.5x of the direct store.
// Not a test: run it by hand from the optimised build without sanitizers:
//   bash scripts/build && build/release/bench/vrt_bench_server_load [login rounds] [post rounds] [clients]
#include <arpa/inet.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CVRTReportStore.h"
#include "EchoServer.h"
#include "LoopbackClients.h"
#include "vrt.h"
#include "zelBenchReport.h"

namespace
{

const uint32_t kLoopback = htonl(INADDR_LOOPBACK);
constexpr int kReplyTimeoutSeconds = 60;

using Result = LoadResult;
using Clock = BenchClock;

Result Drive(uint16_t port, int clients, int rounds, const std::vector<uint8_t>& request)
{
    return DriveClients(port, clients, rounds, request, kReplyTimeoutSeconds);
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
    return SummariseLoad(std::move(latencies), std::move(finished), start, elapsed, failures.load());
}

void Print(const char* what, int clients, const Result& r)
{
    zelBenchPrintf("%-22s %5d clients %9.1f /s (worst window %9.1f) mean %10.1f us  p50 %10.1f us  p99 %10.1f us  "
                   "max %10.1f us  failed %zu\n",
                   what, clients, r.perSecond, r.worstWindowPerSecond, r.meanMicroseconds, r.p50Microseconds,
                   r.p99Microseconds, r.maxMicroseconds, r.failures);
}

void PrintRatio(const char* what, int clients, const Result& server, const Result& baseline, const Result& echo,
                double target)
{
    double slower = baseline.perSecond / server.perSecond;
    zelBenchPrintf("%-22s %5d clients %6.2fx the baseline's time per request (target %.1fx: %s), p99 %.2fx; "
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
    RaiseDescriptorLimit();

    vrtInit();
    vrtServerSetLogCallback(&Log, nullptr);
    VRTSERVERSETTINGS settings;
    settings.listenAddress = kLoopback;
    // The report clients post as the anonymous user without logging in, for as long as the
    // run takes.
    settings.loginDeadlineMilliseconds = 0;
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

    zelBenchPrintf("%d login rounds and %d report rounds per client; %u hardware threads\n", loginRounds, postRounds,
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
            EchoServer echo(1024);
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
