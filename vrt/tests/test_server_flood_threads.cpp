// The server under peers that try to starve the others: a peer trickling a packet or never
// logging in is closed while others are served, failed logins stop being checked once a
// peer or a name has used up its tries (and the refused connection is not read for a
// while), a UDP flood from many ports gives way to a new peer, the threads of a burst of
// connections end once the burst has gone, and a process out of descriptors closes waiting
// connections, says so once and serves again afterwards.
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

TEST_F(Flood, WrongPasswordsStopBeingCheckedAndLeaveALoggedInPeerServed)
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

    struct Case
    {
        const char* what;
        const char16_t* guessed; // the name the wrong passwords are tried on
        const char16_t* name;    // then a right login of this name from the same address
        const char16_t* password;
    } cases[] = {
        // The name's bucket empties: even its right password is refused for a while.
        {"one name", u"player", u"player", u"right"},
        // Unknown names empty the address's bucket: every name from there waits.
        {"many names", nullptr, u"other", u"also right"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Peer attacker(VRT_PROTOCOL_TCP, port);
        for (int i = 0; i < 3; ++i)
        {
            std::u16string name = c.guessed ? std::u16string(c.guessed) : u"nobody" + std::u16string(1, u'a' + i);
            EXPECT_EQ(Login(attacker, name.c_str(), u"wrong"),
                      c.guessed ? uint32_t(VRT_ERR_ACCESS_DENIED) : uint32_t(VRT_ERR_USER_NOT_FOUND));
        }
        // Past the tries: the wrong-password answer at once, whatever the password.
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(Login(attacker, c.guessed ? c.guessed : u"nobodyz", u"wrong"), uint32_t(VRT_ERR_ACCESS_DENIED));
        EXPECT_EQ(Login(attacker, c.name, c.password), uint32_t(VRT_ERR_ACCESS_DENIED));
        // The peer already logged in is served as before.
        EXPECT_TRUE(Pings(served, 3));
        // The buckets fill again with time.
        vrtServerAdvanceClock(10);
        EXPECT_EQ(Login(attacker, c.name, c.password), 0u);
        vrtServerAdvanceClock(60);
    }
    vrtServerAdvanceClock(-140);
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
    EXPECT_EQ(ErrorCode(r), uint32_t(VRT_ERR_ACCESS_DENIED));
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
    EXPECT_EQ(ErrorCode(r), uint32_t(VRT_ERR_ACCESS_DENIED));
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
    // been seen whole. It holds the address's share and no more.
    ASSERT_TRUE(Pings(before, 4));
    EXPECT_EQ(udp->GetResponderCount(), 32u);
    // Once its packets are overdue it gives way: a new peer from the same address is served,
    // and so is the one that was there before.
    vrtServerAdvanceClock(3);
    Peer after(VRT_PROTOCOL_UDP, port);
    EXPECT_TRUE(Pings(after, 2));
    EXPECT_TRUE(Pings(before, 3));
    EXPECT_LE(udp->GetResponderCount(), 32u);
    vrtServerAdvanceClock(-3);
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
