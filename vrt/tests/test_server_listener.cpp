// TCP and UDP listeners on loopback ports the system chooses: the listener table, session
// pools and their reuse, idle time-outs, limits, and prompt removal.
#include "server_test_support.h"

using namespace servertest;

namespace
{

class Listeners : public ServerTest
{
protected:
    CVRTNetListener* Add(uint8_t protocol, uint16_t port = 0)
    {
        CVRTNetListener* listener = vrtServerAddListener(protocol, port);
        EXPECT_NE(listener, nullptr);
        if (listener)
            EXPECT_NE(listener->GetBoundPort(), 0);
        return listener;
    }
    static bool Ping(TcpPeer& peer, uint8_t value)
    {
        if (!peer.Send(Request(VRT_PURPOSE_PING, {value})))
            return false;
        Reply r;
        return peer.Next(r) && r.purpose == VRT_PURPOSE_PING && r.data == Bytes{value};
    }
    static bool Ping(UdpPeer& peer, uint16_t port, uint8_t value)
    {
        peer.SendTo(port, Request(VRT_PURPOSE_PING, {value}));
        Reply r;
        return peer.Next(r, 2000) && r.data == Bytes{value};
    }
    LogCapture log;
};

} // namespace

TEST_F(Listeners, TableKeepsOneListenerPerProtocolAndPort)
{
    CVRTNetListener* tcp = Add(VRT_PROTOCOL_TCP);
    ASSERT_NE(tcp, nullptr);
    EXPECT_TRUE(log.WaitFor("(II) listening on port"));
    EXPECT_EQ(vrtServerAddListener(VRT_PROTOCOL_TCP, 0), tcp);
    EXPECT_EQ(log.Count("(WW) Tried to add an already existent listener. Protocol = 1 Port = 0\r\n"), 1u);
    uint16_t port = tcp->GetBoundPort();
    CVRTNetListener* udp = Add(VRT_PROTOCOL_UDP, port);
    ASSERT_NE(udp, nullptr);
    EXPECT_NE(udp, tcp);
    EXPECT_EQ(udp->GetBoundPort(), port);
    EXPECT_EQ(vrtServerGetListener(VRT_PROTOCOL_UDP, port), udp);
    EXPECT_EQ(vrtServerGetListener(VRT_PROTOCOL_TCP, 0), tcp);
    EXPECT_EQ(vrtServerGetListener(VRT_PROTOCOL_TCP, port), nullptr);
    vrtServerRemoveListener(VRT_PROTOCOL_UDP, port);
    EXPECT_EQ(vrtServerGetListener(VRT_PROTOCOL_UDP, port), nullptr);
    EXPECT_EQ(vrtServerGetListener(VRT_PROTOCOL_TCP, 0), tcp);
    // Removing what is not there does nothing.
    vrtServerRemoveListener(VRT_PROTOCOL_UDP, port);
}

TEST_F(Listeners, ATakenPortLeavesAListenerWithoutSocket)
{
    CVRTNetListener* first = Add(VRT_PROTOCOL_UDP);
    ASSERT_NE(first, nullptr);
    uint16_t port = first->GetBoundPort();
    // The same port through another table entry is taken.
    CVRTNetListener second(VRT_PROTOCOL_UDP, port);
    EXPECT_EQ(second.GetSocket(), VRT_INVALID_SOCKET);
    second.Close();
}

TEST_F(Listeners, TcpSessionIsReusedForTheNextConnectionStartingAnonymous)
{
    CVRTNetListener* listener = Add(VRT_PROTOCOL_TCP);
    ASSERT_NE(listener, nullptr);
    uint16_t port = listener->GetBoundPort();
    CVRTUser* earlier = vrtUserCreate(0, u"earlier", u"pw", u"games", 0, nullptr);
    ASSERT_NE(earlier, nullptr);
    {
        TcpPeer peer(port);
        ASSERT_TRUE(peer.Connected());
        ASSERT_TRUE(Ping(peer, 1));
        EXPECT_TRUE(log.WaitFor("(!!) NetListenerThread_TCP: Accepted connection from 127.0.0.1:"));
        ASSERT_EQ(listener->GetResponderCount(), 1u);
        CVRTNetResponder* session = listener->GetResponder(0);
        EXPECT_TRUE(session->HasSocket());
        EXPECT_FALSE(session->IsFree());
        // A user left behind by the earlier peer must not reach the next one.
        session->SetUser(earlier);
    }
    ASSERT_TRUE(log.WaitFor("(!!) NetResponderThread_TCP: Closing connection from 127.0.0.1:"));
    CVRTNetResponder* session = listener->GetResponder(0);
    ASSERT_TRUE(Eventually([&] { return session->IsFree(); }));
    EXPECT_EQ(session->GetUser(), nullptr);

    TcpPeer again(port);
    ASSERT_TRUE(Ping(again, 2));
    EXPECT_EQ(listener->GetResponderCount(), 1u);
    EXPECT_EQ(listener->GetResponder(0)->GetUser(), nullptr);

    // A second connection at the same time gets a session of its own.
    TcpPeer other(port);
    ASSERT_TRUE(Ping(other, 3));
    EXPECT_EQ(listener->GetResponderCount(), 2u);
    ASSERT_TRUE(Ping(again, 4));
}

TEST_F(Listeners, SilentTcpPeersAreDisconnectedAndTheirSessionsServeAgain)
{
    VRTSERVERSETTINGS settings = Settings();
    settings.tcpIdleMilliseconds = 200;
    Configure(settings);
    CVRTNetListener* listener = Add(VRT_PROTOCOL_TCP);
    ASSERT_NE(listener, nullptr);
    uint16_t port = listener->GetBoundPort();

    TcpPeer silent(port);
    ASSERT_TRUE(silent.Connected());
    EXPECT_TRUE(silent.ClosedByServer());
    ASSERT_TRUE(Eventually([&] { return listener->GetResponderCount() == 1 && listener->GetResponder(0)->IsFree(); }));

    // Half a header, then nothing: the partial packet goes with the connection.
    TcpPeer half(port);
    Bytes ping = Request(VRT_PURPOSE_PING, {9});
    ASSERT_TRUE(half.Send(Bytes(ping.begin(), ping.begin() + 6)));
    EXPECT_TRUE(half.ClosedByServer());
    ASSERT_TRUE(Eventually([&] { return listener->GetResponder(0)->IsFree(); }));

    TcpPeer next(port);
    ASSERT_TRUE(Ping(next, 5));
    EXPECT_EQ(listener->GetResponderCount(), 1u);
}

TEST_F(Listeners, TcpConnectionsBeyondTheLimitAreRefused)
{
    VRTSERVERSETTINGS settings = Settings();
    settings.maxTcpSessions = 2;
    Configure(settings);
    CVRTNetListener* listener = Add(VRT_PROTOCOL_TCP);
    ASSERT_NE(listener, nullptr);
    uint16_t port = listener->GetBoundPort();
    auto a = std::make_unique<TcpPeer>(port);
    TcpPeer b(port);
    ASSERT_TRUE(Ping(*a, 1));
    ASSERT_TRUE(Ping(b, 2));
    TcpPeer c(port);
    EXPECT_TRUE(c.ClosedByServer());
    EXPECT_TRUE(log.WaitFor("(WW) NetListenerThread_TCP: 2 sessions in use"));
    a.reset();
    ASSERT_TRUE(Eventually([&] { return listener->GetResponder(0)->IsFree(); }));
    TcpPeer d(port);
    EXPECT_TRUE(Ping(d, 3));
    EXPECT_EQ(listener->GetResponderCount(), 2u);
}

TEST_F(Listeners, RemovingAListenerEndsItsThreadAndSessionsPromptly)
{
    for (uint8_t protocol : {VRT_PROTOCOL_TCP, VRT_PROTOCOL_UDP})
    {
        SCOPED_TRACE(int(protocol));
        // Blocked in accept or recvfrom with nothing arriving.
        CVRTNetListener* idle = Add(protocol);
        ASSERT_NE(idle, nullptr);
        vrtServerRemoveListener(protocol, 0);
        EXPECT_EQ(vrtServerGetListener(protocol, 0), nullptr);
    }

    // With a connected peer: its connection is closed by the removal, not by the 60-second
    // idle time-out.
    CVRTNetListener* listener = Add(VRT_PROTOCOL_TCP);
    ASSERT_NE(listener, nullptr);
    TcpPeer peer(listener->GetBoundPort());
    ASSERT_TRUE(Ping(peer, 1));
    vrtServerRemoveListener(VRT_PROTOCOL_TCP, 0);
    EXPECT_TRUE(peer.ClosedByServer(2000));
}

TEST_F(Listeners, UdpSendersKeepTheirOwnStreams)
{
    CVRTNetListener* listener = Add(VRT_PROTOCOL_UDP);
    ASSERT_NE(listener, nullptr);
    uint16_t port = listener->GetBoundPort();
    UdpPeer a, b;
    Bytes pingA = Request(VRT_PURPOSE_PING, {0xA1, 0xA2, 0xA3});
    Bytes pingB = Request(VRT_PURPOSE_PING, {0xB1});
    // A's packet arrives in two datagrams with B's whole packet in between.
    a.SendTo(port, Bytes(pingA.begin(), pingA.begin() + 7));
    b.SendTo(port, pingB);
    a.SendTo(port, Bytes(pingA.begin() + 7, pingA.end()));
    Reply ra, rb;
    ASSERT_TRUE(a.Next(ra));
    ASSERT_TRUE(b.Next(rb));
    EXPECT_EQ(ra.data, (Bytes{0xA1, 0xA2, 0xA3}));
    EXPECT_EQ(rb.data, Bytes{0xB1});
    EXPECT_EQ(listener->GetResponderCount(), 2u);
    // The reply came as one datagram per piece: magic, size, type word, name, data.
    EXPECT_EQ(a.datagramSizes, (std::vector<size_t>{4, 4, 4, 2, 3}));
}

TEST_F(Listeners, UdpSendersBeyondTheLimitWaitForIdleOnesToExpire)
{
    VRTSERVERSETTINGS settings = Settings();
    settings.maxUdpSessions = 2;
    settings.udpIdleSeconds = 30;
    Configure(settings);
    CVRTNetListener* listener = Add(VRT_PROTOCOL_UDP);
    ASSERT_NE(listener, nullptr);
    uint16_t port = listener->GetBoundPort();
    UdpPeer a, b, c, d;
    ASSERT_TRUE(Ping(a, port, 1));
    // b leaves half a packet behind: having completed none, it gives way to a new sender.
    Bytes ping = Request(VRT_PURPOSE_PING, {2});
    b.SendTo(port, Bytes(ping.begin(), ping.begin() + 5));
    ASSERT_TRUE(Ping(a, port, 3));
    EXPECT_TRUE(Ping(c, port, 4));
    EXPECT_EQ(listener->GetResponderCount(), 2u);
    // Every place is held by a peer being served: a new sender waits for one to fall idle.
    EXPECT_FALSE(Ping(d, port, 5));

    vrtServerAdvanceClock(31);
    EXPECT_TRUE(Ping(d, port, 6));
    EXPECT_EQ(listener->GetResponderCount(), 2u);
    // a is back: its silence cost it the session, not the service.
    EXPECT_TRUE(Ping(a, port, 7));
    vrtServerAdvanceClock(-31);
}

TEST_F(Listeners, DestroyClosesEveryListener)
{
    CVRTNetListener* listener = Add(VRT_PROTOCOL_TCP);
    ASSERT_NE(listener, nullptr);
    ASSERT_NE(Add(VRT_PROTOCOL_UDP), nullptr);
    TcpPeer peer(listener->GetBoundPort());
    ASSERT_TRUE(Ping(peer, 1));
    vrtDestroy();
    EXPECT_TRUE(peer.ClosedByServer(2000));
    EXPECT_EQ(vrtServerGetListener(VRT_PROTOCOL_TCP, 0), nullptr);
    vrtInit();
}
