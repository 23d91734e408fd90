// The server under peers that try to starve the others: a peer trickling a packet or never
// logging in is closed while others are served, guesses of a name from an address stop being
// checked once they have used up their tries (and the refused connection is not read for a
// while) while nobody else is refused, password checks wait in a bounded line that gone peers
// leave, a UDP flood from many ports or addresses gives way to a new peer, the threads of a
// burst of connections end once the burst has gone, and a process out of descriptors closes
// waiting connections, says so once and serves again afterwards.
#include "server_requests_support.h"

#include <dirent.h>
#include <sys/resource.h>

using namespace servertest;

namespace
{

// Threads of this process now.
size_t ThreadCount()
{
    size_t count = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return 0;
    while (dirent* entry = readdir(tasks))
        count += entry->d_name[0] != '.';
    closedir(tasks);
    return count;
}

// Descriptors this process holds now.
size_t DescriptorCount()
{
    size_t count = 0;
    DIR* descriptors = opendir("/proc/self/fd");
    if (!descriptors)
        return 0;
    while (dirent* entry = readdir(descriptors))
        count += entry->d_name[0] != '.';
    closedir(descriptors);
    return count;
}

// The header of a packet that declares size bytes and never gets them.
Bytes OpenPacket(uint32_t size)
{
    Bytes out = U32(VRT_PACKET_MAGIC);
    Append(out, U32(size));
    Append(out, U32(uint32_t(VRT_PACKET_REQUEST) << 24 | VRT_PURPOSE_PING));
    return out;
}

class Flood : public RequestTest
{
protected:
    void SetUp() override
    {
        RequestTest::SetUp();
        if (HasFatalFailure())
            return;
        player = vrtUserCreate(0, u"player", u"right", u"games", 0, nullptr);
        ASSERT_NE(player, nullptr);
        games = vrtZoneFindExact(u"games");
        ASSERT_NE(games, nullptr);
        vrtPermissionSet(games, anonymous, VRT_RIGHT_CONNECT);
        vrtPermissionSet(games, player, VRT_RIGHT_CONNECT);
    }

    static uint32_t Login(Peer& peer, const char16_t* name, const char16_t* password)
    {
        Reply r = peer.Ask(Wire(vrtBuildLoginRequest(u"games", name, password, nullptr, 0)), VRT_PURPOSE_LOGIN);
        return r.type == VRT_PACKET_REPLY ? 0 : ErrorCode(r);
    }

    static bool Pings(Peer& peer, uint8_t mark)
    {
        Reply r = peer.Ask(Request(VRT_PURPOSE_PING, {mark}), VRT_PURPOSE_PING);
        return r.type == VRT_PACKET_REPLY && r.data == Bytes{mark};
    }

    LogCapture log;
    CVRTUser* player = nullptr;
    CVRTZone* games = nullptr;
};

} // namespace

TEST_F(Flood, APeerTricklingAPacketIsClosedWhileOthersAreServed)
{
    VRTSERVERSETTINGS settings = Settings();
    settings.packetDeadlineMilliseconds = 300;
    Configure(settings);
    CVRTNetListener* tcp = vrtServerAddListener(VRT_PROTOCOL_TCP, 0);
    ASSERT_NE(tcp, nullptr);
    uint16_t port = tcp->GetBoundPort();
    Peer honest(VRT_PROTOCOL_TCP, port);
    ASSERT_EQ(Login(honest, u"player", u"right"), 0u);

    // Every byte restarts the idle time, so only the packet's own deadline can end this.
    TcpPeer slow(port);
    ASSERT_TRUE(slow.Connected());
    ASSERT_TRUE(slow.Send(OpenPacket(60000)));
    bool closed = false;
    for (int i = 0; i < 200 && !closed; ++i)
    {
        slow.Send({0});
        closed = slow.ClosedByServer(50) || !slow.Send({0});
    }
    if (!closed)
        closed = slow.ClosedByServer();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(log.WaitFor("packet not complete in time"));
    EXPECT_TRUE(Pings(honest, 1));
}

TEST_F(Flood, AConnectionThatNeverLogsInIsClosedAndALoginKeepsItOpen)
{
    VRTSERVERSETTINGS settings = Settings();
    settings.loginDeadlineMilliseconds = 2000;
    Configure(settings);
    CVRTNetListener* tcp = vrtServerAddListener(VRT_PROTOCOL_TCP, 0);
    ASSERT_NE(tcp, nullptr);
    uint16_t port = tcp->GetBoundPort();

    Peer loggedIn(VRT_PROTOCOL_TCP, port);
    ASSERT_EQ(Login(loggedIn, u"", u""), 0u);
    TcpPeer idle(port);
    ASSERT_TRUE(idle.Connected());
    // Served until the deadline, then closed.
    ASSERT_TRUE(idle.Send(Request(VRT_PURPOSE_PING, {7})));
    Reply r;
    ASSERT_TRUE(idle.Next(r));
    EXPECT_TRUE(idle.ClosedByServer());
    EXPECT_TRUE(log.WaitFor("no login in time"));
    // The one that logged in outlived it.
    EXPECT_TRUE(Pings(loggedIn, 2));
}

TEST_F(Flood, GuessesSlowOnlyTheirOwnNameAndAddressAndNobodyCanLockAnAccount)
{
    VRTSERVERSETTINGS settings = Settings();
    settings.loginFailureBurst = 3;
    settings.loginFailureRefillSeconds = 10;
    // The pause after each refusal has a test of its own.
    settings.loginRefusedPauseMilliseconds = 0;
    Configure(settings);
    CVRTUser* other = vrtUserCreate(0, u"other", u"also right", u"games", 0, nullptr);
    ASSERT_NE(other, nullptr);
    vrtPermissionSet(games, other, VRT_RIGHT_CONNECT);
    CVRTNetListener* tcp = vrtServerAddListener(VRT_PROTOCOL_TCP, 0);
    ASSERT_NE(tcp, nullptr);
    uint16_t port = tcp->GetBoundPort();
    Peer served(VRT_PROTOCOL_TCP, port);
    ASSERT_EQ(Login(served, u"player", u"right"), 0u);

    constexpr uint32_t kRate = VRT_ERR_TRY_LATER;
    struct Case
    {
        const char* what;
        std::vector<const char16_t*> guessed; // each name tried with wrong passwords, 8 times
        bool fromTheSameAddress;              // the right login comes from the guessing address
        uint32_t expected;                    // the right login's answer
    } cases[] = {
        // Nobody elsewhere can take the account away, however often they guess.
        {"the name guessed from another address", {u"player"}, false, 0},
        // Players sharing one address are not refused for the others' failures.
        {"other names guessed from the same address", {u"other", u"nobody", u"nobody else"}, true, 0},
        // Only the guessing pair is slowed, and says why.
        {"the name guessed from the same address", {u"player"}, true, kRate},
    };
    uint32_t host = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        uint32_t guessing = LoopbackHost(++host);
        uint32_t honest = c.fromTheSameAddress ? guessing : LoopbackHost(++host);
        Peer attacker(VRT_PROTOCOL_TCP, port, guessing);
        for (const char16_t* name : c.guessed)
        {
            bool known = std::u16string(name) == u"player" || std::u16string(name) == u"other";
            uint32_t failure = known ? uint32_t(VRT_ERR_ACCESS_DENIED) : uint32_t(VRT_ERR_USER_NOT_FOUND);
            // The tries, then refusals for the rate, never a wrong password.
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(Login(attacker, name, u"wrong"), i < 3 ? failure : kRate) << i;
        }
        Peer player(VRT_PROTOCOL_TCP, port, honest);
        EXPECT_EQ(Login(player, u"player", u"right"), c.expected);
        // The peer already logged in is served as before.
        EXPECT_TRUE(Pings(served, 3));
        if (c.expected == kRate)
        {
            EXPECT_TRUE(log.WaitFor("too many failed logins of that name from that address"));
            // The bucket fills again with time.
            vrtServerAdvanceClock(10);
            EXPECT_EQ(Login(player, u"player", u"right"), 0u);
        }
        vrtServerAdvanceClock(60);
    }
    EXPECT_EQ(log.Count("wrong password"), 0u);
    vrtServerAdvanceClock(-200);
}

// Right logins give their try back: a player who logs in often is never slowed.
TEST_F(Flood, RightLoginsNeverUseUpTheTries)
{
    VRTSERVERSETTINGS settings = Settings();
    settings.loginFailureBurst = 2;
    settings.loginFailureRefillSeconds = 100;
    Configure(settings);
    CVRTNetListener* tcp = vrtServerAddListener(VRT_PROTOCOL_TCP, 0);
    ASSERT_NE(tcp, nullptr);
    Peer player(VRT_PROTOCOL_TCP, tcp->GetBoundPort(), LoopbackHost(7));
    EXPECT_EQ(Login(player, u"player", u"wrong"), uint32_t(VRT_ERR_ACCESS_DENIED));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Login(player, u"player", u"right"), 0u) << i;
}

// Password checks wait in a bounded line: a few per address and a few in all, the rest
// refused as busy at once; a check whose peer has gone leaves the line unrun.
TEST_F(Flood, WaitingChecksAreBoundedAndThoseOfGonePeersLeaveTheLine)
{
    VRTSERVERSETTINGS settings = Settings();
    settings.passwordCheckThreads = 1;
    settings.passwordChecksPerAddress = 2;
    settings.passwordChecksWaiting = 4;
    settings.loginRefusedPauseMilliseconds = 0;
    Configure(settings);
    CVRTNetListener* tcp = vrtServerAddListener(VRT_PROTOCOL_TCP, 0);
    ASSERT_NE(tcp, nullptr);
    uint16_t port = tcp->GetBoundPort();
    Bytes wrong = Wire(vrtBuildLoginRequest(u"games", u"player", u"wrong", nullptr, 0));
    Bytes right = Wire(vrtBuildLoginRequest(u"games", u"player", u"right", nullptr, 0));

    vrtServerHoldPasswordChecks(true);
    std::vector<std::unique_ptr<TcpPeer>> waiting;
    auto queue = [&](uint32_t from, const Bytes& request) {
        waiting.push_back(std::make_unique<TcpPeer>(port, from));
        EXPECT_TRUE(waiting.back()->Send(request));
    };
    auto refused = [](TcpPeer& peer) {
        Reply r;
        return peer.Next(r) && ErrorCode(r) == uint32_t(VRT_ERR_TRY_LATER);
    };
    auto busy = [&](uint32_t from) {
        TcpPeer peer(port, from);
        return peer.Send(wrong) && refused(peer);
    };
    // An address's second login comes while its first still counts as failing: it queues
    // behind the logins of addresses without failures.
    struct Step
    {
        const char* what;
        uint32_t from;
        uint32_t waitingAfter; // checks in line once it is taken
    } steps[] = {
        {"first of an address", LoopbackHost(1), 1},
        {"second of that address", LoopbackHost(1), 2},
        {"another address", LoopbackHost(2), 3},
        {"its second", LoopbackHost(2), 4},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        queue(step.from, wrong);
        EXPECT_TRUE(Eventually([&] { return vrtServerPasswordChecksWaiting() == step.waitingAfter; }));
    }
    EXPECT_TRUE(busy(LoopbackHost(1))) << "a third of one address";
    EXPECT_TRUE(log.WaitFor("password checks wait already"));
    // The line is full, yet a login from an address without failures takes the place of the
    // latest one from an address with failures; a second from its address does not.
    queue(LoopbackHost(3), right);
    EXPECT_TRUE(refused(*waiting[3])) << "the displaced one is told at once";
    EXPECT_EQ(vrtServerPasswordChecksWaiting(), 4u);
    EXPECT_TRUE(busy(LoopbackHost(3))) << "a fifth in all";

    // The first address's peers go: their checks leave the line unrun.
    waiting.erase(waiting.begin(), waiting.begin() + 2);
    EXPECT_TRUE(Eventually([] { return vrtServerPasswordChecksWaiting() == 2; }));
    vrtServerHoldPasswordChecks(false);
    Reply r;
    ASSERT_TRUE(waiting[2]->Next(r));
    EXPECT_EQ(r.type, uint8_t(VRT_PACKET_REPLY)) << "the right login";
    ASSERT_TRUE(waiting[0]->Next(r));
    EXPECT_EQ(ErrorCode(r), uint32_t(VRT_ERR_ACCESS_DENIED));
    EXPECT_EQ(vrtServerPasswordChecksWaiting(), 0u);
}

TEST_F(Flood, ARefusedLoginPausesItsOwnConnectionOnlyAndCloseCutsThePauseShort)
{
    using Clock = std::chrono::steady_clock;
    constexpr int kPauseMilliseconds = 400;
    VRTSERVERSETTINGS settings = Settings();
    settings.loginFailureBurst = 1;
    settings.loginFailureRefillSeconds = 100;
    settings.loginRefusedPauseMilliseconds = kPauseMilliseconds;
    Configure(settings);
    CVRTNetListener* tcp = vrtServerAddListener(VRT_PROTOCOL_TCP, 0);
    ASSERT_NE(tcp, nullptr);
    uint16_t port = tcp->GetBoundPort();
    Peer served(VRT_PROTOCOL_TCP, port);
    ASSERT_EQ(Login(served, u"player", u"right"), 0u);

    TcpPeer attacker(port);
    ASSERT_TRUE(attacker.Connected());
    Bytes wrong = Wire(vrtBuildLoginRequest(u"games", u"player", u"wrong", nullptr, 0));
    Reply r;
    // The one try is checked; then the refusal comes without a check, and the connection's
    // next request is read only after the pause.
    ASSERT_TRUE(attacker.Send(wrong));
    ASSERT_TRUE(attacker.Next(r));
    EXPECT_EQ(ErrorCode(r), uint32_t(VRT_ERR_ACCESS_DENIED));
    Clock::time_point refused = Clock::now();
    ASSERT_TRUE(attacker.Send(wrong));
    ASSERT_TRUE(attacker.Next(r));
    EXPECT_EQ(ErrorCode(r), uint32_t(VRT_ERR_TRY_LATER));
    ASSERT_TRUE(attacker.Send(Request(VRT_PURPOSE_PING, {9})));
    // Meanwhile other connections are served.
    EXPECT_TRUE(Pings(served, 5));
    ASSERT_TRUE(attacker.Next(r));
    EXPECT_EQ(r.purpose, uint32_t(VRT_PURPOSE_PING));
    EXPECT_GE(Clock::now() - refused, std::chrono::milliseconds(kPauseMilliseconds));

    // A connection in a long pause does not hold up the listener's removal.
    settings.loginRefusedPauseMilliseconds = 600000;
    Configure(settings);
    ASSERT_TRUE(attacker.Send(wrong));
    ASSERT_TRUE(attacker.Next(r));
    EXPECT_EQ(ErrorCode(r), uint32_t(VRT_ERR_TRY_LATER));
    ASSERT_TRUE(attacker.Send(Request(VRT_PURPOSE_PING, {10})));
    Clock::time_point removing = Clock::now();
    vrtServerRemoveListener(VRT_PROTOCOL_TCP, 0);
    EXPECT_LT(Clock::now() - removing, std::chrono::seconds(60));
    EXPECT_TRUE(attacker.ClosedByServer());
}

TEST_F(Flood, AUdpFloodFromManyPortsGivesWayToANewPeer)
{
    VRTSERVERSETTINGS settings = Settings();
    settings.maxUdpSessions = 48;
    settings.maxUdpSessionsPerAddress = 32;
    settings.packetDeadlineMilliseconds = 2000;
    Configure(settings);
    CVRTNetListener* udp = vrtServerAddListener(VRT_PROTOCOL_UDP, 0);
    ASSERT_NE(udp, nullptr);
    uint16_t port = udp->GetBoundPort();
    Peer before(VRT_PROTOCOL_UDP, port);
    ASSERT_TRUE(Pings(before, 1));

    // Headers that promise packets never sent, from more ports than one address may use.
    std::vector<std::unique_ptr<UdpPeer>> flood;
    for (int i = 0; i < 100; ++i)
    {
        flood.push_back(std::make_unique<UdpPeer>());
        flood.back()->SendTo(port, OpenPacket(60000));
    }
    // Datagrams are taken in the order they came: once this ping is answered the flood has
    // been seen whole. It holds no more than the address's share.
    ASSERT_TRUE(Pings(before, 4));
    EXPECT_LE(udp->GetResponderCount(), 32u);
    // Once its packets are overdue it gives way: a new peer from the same address is served,
    // and so is the one that was there before.
    vrtServerAdvanceClock(3);
    Peer after(VRT_PROTOCOL_UDP, port);
    EXPECT_TRUE(Pings(after, 2));
    EXPECT_TRUE(Pings(before, 3));
    EXPECT_LE(udp->GetResponderCount(), 32u);
    vrtServerAdvanceClock(-3);
}

// Senders on many addresses keep every place filled with packets they never finish; a new
// peer is let in at once (the clock never moves here, so no sender's packet is yet overdue),
// and the peers being served keep their places.
TEST_F(Flood, AUdpFloodFromManyAddressesLetsANewPeerInAtOnce)
{
    VRTSERVERSETTINGS settings = Settings();
    settings.maxUdpSessions = 16;
    settings.maxUdpSessionsPerAddress = 4;
    settings.packetDeadlineMilliseconds = 60000;
    Configure(settings);
    CVRTNetListener* udp = vrtServerAddListener(VRT_PROTOCOL_UDP, 0);
    ASSERT_NE(udp, nullptr);
    uint16_t port = udp->GetBoundPort();
    std::vector<std::unique_ptr<Peer>> served;
    for (uint32_t i = 0; i < 6; ++i)
    {
        served.push_back(std::make_unique<Peer>(VRT_PROTOCOL_UDP, port, LoopbackHost(100 + i)));
        ASSERT_TRUE(Pings(*served.back(), uint8_t(i)));
    }

    std::vector<std::unique_ptr<UdpPeer>> flood;
    for (uint32_t i = 0; i < 40; ++i)
        flood.push_back(std::make_unique<UdpPeer>(LoopbackHost(i)));
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        for (auto& sender : flood)
            sender->SendTo(port, OpenPacket(60000));
        Peer newcomer(VRT_PROTOCOL_UDP, port, LoopbackHost(200 + uint32_t(round)));
        EXPECT_TRUE(Pings(newcomer, uint8_t(10 + round)));
    }
    for (size_t i = 0; i < served.size(); ++i)
        EXPECT_TRUE(Pings(*served[i], uint8_t(20 + i))) << i;
    EXPECT_LE(udp->GetResponderCount(), 16u);
}

// After a login flood from many addresses (its checks held back, so they pile up to the line's
// bounds) the threads, sessions in use and descriptors come back to what they were.
TEST_F(Flood, ALoginFloodFromManyAddressesLeavesThreadsSessionsAndSocketsIdle)
{
    VRTSERVERSETTINGS settings = Settings();
    settings.sessionThreadIdleSeconds = 1;
    settings.passwordChecksPerAddress = 2;
    settings.passwordChecksWaiting = 16;
    settings.loginRefusedPauseMilliseconds = 100;
    Configure(settings);
    CVRTNetListener* tcp = vrtServerAddListener(VRT_PROTOCOL_TCP, 0);
    ASSERT_NE(tcp, nullptr);
    uint16_t port = tcp->GetBoundPort();
    auto inUse = [tcp] {
        uint32_t busy = 0;
        for (uint32_t i = 0; i < tcp->GetResponderCount(); ++i)
            busy += !tcp->GetResponder(i)->IsFree();
        return busy;
    };
    // Idle once the listener has served a connection (it keeps a spare descriptor from then on)
    // and that connection's thread has ended.
    size_t idleThreads = ThreadCount();
    {
        Peer first(VRT_PROTOCOL_TCP, port);
        ASSERT_TRUE(Pings(first, 1));
    }
    ASSERT_TRUE(Eventually([&] { return ThreadCount() <= idleThreads; }, 60000));
    size_t idleDescriptors = DescriptorCount();

    Bytes wrong = Wire(vrtBuildLoginRequest(u"games", u"player", u"wrong", nullptr, 0));
    Bytes right = Wire(vrtBuildLoginRequest(u"games", u"player", u"right", nullptr, 0));
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        vrtServerHoldPasswordChecks(true);
        TcpPeer honest(port, LoopbackHost(300 + uint32_t(round)));
        {
            std::vector<std::unique_ptr<TcpPeer>> flood;
            for (uint32_t i = 0; i < 60; ++i)
            {
                // Eight addresses: each holds its two places (at least one of them counting as
                // from an address with failures) and is refused beyond.
                flood.push_back(std::make_unique<TcpPeer>(port, LoopbackHost(i % 8)));
                ASSERT_TRUE(flood.back()->Send(wrong));
            }
            EXPECT_TRUE(Eventually([] { return vrtServerPasswordChecksWaiting() == 16; }));
            // An honest player from elsewhere still gets a place in the full line.
            ASSERT_TRUE(honest.Send(right));
            EXPECT_TRUE(Eventually([] { return vrtServerPasswordChecksWaiting() == 16; }));
        }
        // The flood went away before any of its checks ran: they leave the line unrun.
        EXPECT_TRUE(Eventually([] { return vrtServerPasswordChecksWaiting() == 1; }));
        vrtServerHoldPasswordChecks(false);
        Reply r;
        ASSERT_TRUE(honest.Next(r));
        EXPECT_EQ(r.type, uint8_t(VRT_PACKET_REPLY));
    }
    EXPECT_TRUE(Eventually([&] { return inUse() == 0; }, 60000)) << inUse();
    EXPECT_TRUE(Eventually([&] { return ThreadCount() <= idleThreads; }, 60000))
        << ThreadCount() << " vs " << idleThreads;
    EXPECT_TRUE(Eventually([&] { return DescriptorCount() <= idleDescriptors; }, 60000))
        << DescriptorCount() << " vs " << idleDescriptors;
}

TEST_F(Flood, SessionThreadsEndOnceABurstOfConnectionsHasGone)
{
    VRTSERVERSETTINGS settings = Settings();
    settings.sessionThreadIdleSeconds = 1;
    Configure(settings);
    CVRTNetListener* tcp = vrtServerAddListener(VRT_PROTOCOL_TCP, 0);
    ASSERT_NE(tcp, nullptr);
    uint16_t port = tcp->GetBoundPort();
    size_t idle = ThreadCount();

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        {
            std::vector<std::unique_ptr<Peer>> burst;
            for (int i = 0; i < 40; ++i)
            {
                burst.push_back(std::make_unique<Peer>(VRT_PROTOCOL_TCP, port));
                ASSERT_TRUE(Pings(*burst.back(), uint8_t(i)));
            }
            EXPECT_GE(ThreadCount(), idle + 40);
        }
        EXPECT_TRUE(Eventually([&] { return ThreadCount() <= idle; }, 30000)) << ThreadCount() << " vs " << idle;
        // The sessions stay and serve again with new threads.
        EXPECT_EQ(tcp->GetResponderCount(), 40u);
    }
}

TEST_F(Flood, OutOfDescriptorsWaitingPeersAreClosedTheLogSaysSoOnceAndServiceComesBack)
{
    CVRTNetListener* tcp = vrtServerAddListener(VRT_PROTOCOL_TCP, 0);
    ASSERT_NE(tcp, nullptr);
    uint16_t port = tcp->GetBoundPort();
    Peer served(VRT_PROTOCOL_TCP, port);
    ASSERT_EQ(Login(served, u"", u""), 0u);

    // The peers' sockets are made first; then the process may open no descriptor more, so
    // the listener cannot take the connections they make.
    int waiting[2];
    for (int& fd : waiting)
        ASSERT_GE(fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0), 0);
    int lowestFree = dup(0);
    ASSERT_GE(lowestFree, 0);
    close(lowestFree);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit none = before;
    none.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    sockaddr_in to = LoopbackAddress(port);
    bool connected = true, closed = true;
    for (int fd : waiting)
    {
        connected = connected && connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0;
        uint8_t byte;
        closed = closed && Readable(fd, 10000) && recv(fd, &byte, 1, 0) <= 0;
    }
    setrlimit(RLIMIT_NOFILE, &before);
    for (int fd : waiting)
        close(fd);

    EXPECT_TRUE(connected);
    EXPECT_TRUE(closed);
    EXPECT_EQ(log.Count("(EE) NetListenerThread_TCP: out of file descriptors"), 1u);
    EXPECT_TRUE(Pings(served, 5));
    Peer later(VRT_PROTOCOL_TCP, port);
    EXPECT_TRUE(Pings(later, 6));
}
