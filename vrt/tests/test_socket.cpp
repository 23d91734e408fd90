// Sockets over the loopback interface and addresses.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "vrt.h"

namespace
{

using Clock = std::chrono::steady_clock;

const uint32_t kLoopback = htonl(INADDR_LOOPBACK);

long long MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A listening TCP socket on 127.0.0.1 with a port the system chose.
struct Listener
{
    VRTSOCKET socket = vrtCreateSocketBound(VRT_PROTOCOL_TCP, kLoopback, 0);
    uint16_t port = 0;
    Listener()
    {
        if (socket != VRT_INVALID_SOCKET && listen(socket, 4) == 0)
            port = vrtGetSocketPort(socket);
    }
    ~Listener() { vrtCloseSocket(socket); }
    VRTSOCKET Accept() { return accept(socket, nullptr, nullptr); }
};

// Does nothing: delivered to a thread blocked in send, it makes the send return the part the
// kernel has taken so far.
void Interrupted(int) {}

sockaddr_in LoopbackAddress(uint16_t port)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = kLoopback;
    to.sin_port = htons(port);
    return to;
}

class Sockets : public ::testing::Test
{
protected:
    void SetUp() override { vrtInit(); }
    void TearDown() override { vrtDestroy(); }
};

} // namespace

TEST_F(Sockets, TcpSendDeliversABufferLargerThanTheSocketBuffersInOrder)
{
    Listener listener;
    ASSERT_NE(listener.port, 0);
    VRTSOCKET client = vrtConnectSocket(kLoopback, listener.port);
    ASSERT_NE(client, VRT_INVALID_SOCKET);
    VRTSOCKET server = listener.Accept();
    ASSERT_GE(server, 0);

    // A small send buffer and a reader that pauses keep the sender blocked in send, and signals
    // from another thread interrupt it there, so the kernel takes the data in parts; the send
    // must carry on from the first byte not yet sent. (A short send time-out would cut the
    // data too, but fails the send outright when a busy machine holds the reader back.)
    int small = 8192;
    setsockopt(client, SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
    vrtSetSendTimeout(client, 30000);
    struct sigaction interrupt = {};
    interrupt.sa_handler = &Interrupted;
    sigemptyset(&interrupt.sa_mask); // and no SA_RESTART: an interrupted send returns
    // Left in place afterwards: a signal still on its way must not end the program.
    ASSERT_EQ(sigaction(SIGUSR1, &interrupt, nullptr), 0);
    std::vector<uint8_t> sent(3 << 20);
    for (size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<uint8_t>(i * 131 + (i >> 16));
    std::vector<uint8_t> received;
    std::thread reader([&] {
        uint8_t block[VRT_RECEIVE_BLOCK_SIZE];
        int reads = 0;
        while (received.size() < sent.size())
        {
            int n = vrtSocketReceive(server, block, sizeof(block));
            if (n <= 0)
                break;
            received.insert(received.end(), block, block + n);
            if (++reads % 16 == 0)
                vrtSleep(5);
        }
    });
    const pthread_t sender = pthread_self();
    std::atomic<bool> sending{true};
    std::thread interrupter([&] {
        while (sending)
        {
            pthread_kill(sender, SIGUSR1);
            vrtSleep(2);
        }
    });
    EXPECT_EQ(vrtSocketSend(client, sent.data(), static_cast<uint32_t>(sent.size())), static_cast<int>(sent.size()));
    sending = false;
    interrupter.join();
    reader.join();
    EXPECT_TRUE(received == sent);
    vrtCloseSocket(client);
    vrtCloseSocket(server);
}

TEST_F(Sockets, SendingToAClosedPeerFailsWithoutKillingTheProcess)
{
    Listener listener;
    VRTSOCKET client = vrtConnectSocket(kLoopback, listener.port);
    ASSERT_NE(client, VRT_INVALID_SOCKET);
    VRTSOCKET server = listener.Accept();
    close(server);
    // The first sends may still be accepted; once the reset arrives a send fails, and
    // without MSG_NOSIGNAL that send would raise SIGPIPE and end the test program.
    std::vector<uint8_t> block(65536, 1);
    int result = 0;
    const Clock::time_point until = Clock::now() + std::chrono::seconds(30);
    while (result >= 0 && Clock::now() < until)
    {
        result = vrtSocketSend(client, block.data(), static_cast<uint32_t>(block.size()));
        vrtSleep(1);
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(vrtGetLastError(), VRT_ERR_SEND);
    vrtCloseSocket(client);
}

TEST_F(Sockets, UdpWithASystemChosenPort)
{
    VRTSOCKET receiver = vrtCreateSocketBound(VRT_PROTOCOL_UDP, kLoopback, 0);
    ASSERT_NE(receiver, VRT_INVALID_SOCKET);
    uint16_t port = vrtGetSocketPort(receiver);
    EXPECT_NE(port, 0);
    VRTSOCKET sender = vrtCreateSocketBound(VRT_PROTOCOL_UDP, kLoopback, 0);
    ASSERT_NE(sender, VRT_INVALID_SOCKET);

    CVRTPacket ping(VRT_PACKET_REQUEST, VRT_PURPOSE_PING, CVRTString(), 3, "abc");
    sockaddr_in to = LoopbackAddress(port);
    EXPECT_EQ(vrtSocketSendTo(sender, ping.GetRawPacket(), ping.GetPacketSize(), &to),
              static_cast<int>(ping.GetPacketSize()));

    vrtSetReceiveTimeout(receiver, 30000);
    uint8_t buffer[VRT_RECEIVE_BLOCK_SIZE];
    sockaddr_in from{};
    int n = vrtSocketReceiveFrom(receiver, buffer, sizeof(buffer), &from);
    ASSERT_EQ(n, static_cast<int>(ping.GetPacketSize()));
    EXPECT_EQ(ntohs(from.sin_port), vrtGetSocketPort(sender));
    CVRTPacket back(buffer, static_cast<uint32_t>(n), true);
    ASSERT_TRUE(back.IsValid());
    EXPECT_EQ(back.GetPurpose(), static_cast<uint32_t>(VRT_PURPOSE_PING));
    vrtCloseSocket(sender);
    vrtCloseSocket(receiver);
}

TEST_F(Sockets, CreationRulesAndErrors)
{
    VRTSOCKET tcp = vrtCreateSocket(VRT_PROTOCOL_TCP, 0);
    ASSERT_NE(tcp, VRT_INVALID_SOCKET);
    EXPECT_EQ(vrtGetSocketPort(tcp), 0) << "a TCP socket for port 0 stays unbound";
    vrtCloseSocket(tcp);

    vrtResetLastError();
    EXPECT_EQ(vrtCreateSocket(3, 0), VRT_INVALID_SOCKET);
    EXPECT_EQ(vrtGetLastError(), 0) << "an unknown protocol sets no code";

    // A port already taken cannot be bound.
    VRTSOCKET first = vrtCreateSocketBound(VRT_PROTOCOL_UDP, kLoopback, 0);
    VRTSOCKET second = vrtCreateSocketBound(VRT_PROTOCOL_UDP, kLoopback, vrtGetSocketPort(first));
    EXPECT_EQ(second, VRT_INVALID_SOCKET);
    EXPECT_EQ(vrtGetLastError(), VRT_ERR_SOCKET_CREATE);
    vrtCloseSocket(first);

    // Nobody listens on a port just released.
    Listener gone;
    uint16_t port = gone.port;
    vrtCloseSocket(gone.socket);
    gone.socket = VRT_INVALID_SOCKET;
    EXPECT_EQ(vrtConnectSocket(kLoopback, port), VRT_INVALID_SOCKET);
    EXPECT_EQ(vrtGetLastError(), VRT_ERR_CONNECT);

    EXPECT_EQ(vrtCloseSocket(VRT_INVALID_SOCKET), -1);
    EXPECT_EQ(vrtGetLastError(), VRT_ERR_BAD_VALUE);
}

TEST_F(Sockets, ReceiveTimeoutCountsMilliseconds)
{
    VRTSOCKET idle = vrtCreateSocketBound(VRT_PROTOCOL_UDP, kLoopback, 0);
    ASSERT_NE(idle, VRT_INVALID_SOCKET);
    vrtSetReceiveTimeout(idle, 150);
    uint8_t buffer[16];
    Clock::time_point start = Clock::now();
    EXPECT_EQ(vrtSocketReceive(idle, buffer, sizeof(buffer)), -1);
    long long waited = MillisecondsSince(start);
    EXPECT_GE(waited, 140);
    EXPECT_LT(waited, 30000); // milliseconds, not seconds
    vrtCloseSocket(idle);
}

TEST_F(Sockets, ClosingFromAnotherThreadWakesABlockedReceiver)
{
    Listener listener;
    VRTSOCKET client = vrtConnectSocket(kLoopback, listener.port);
    VRTSOCKET server = listener.Accept();
    VRTSOCKET udp = vrtCreateSocketBound(VRT_PROTOCOL_UDP, kLoopback, 0);
    ASSERT_NE(client, VRT_INVALID_SOCKET);
    ASSERT_NE(udp, VRT_INVALID_SOCKET);

    for (VRTSOCKET blocked : {client, udp})
    {
        // Closed outright from another thread: shutdown() inside the close wakes it.
        std::atomic<int> result{99};
        std::atomic<bool> returned{false};
        std::thread receiver([&] {
            uint8_t buffer[64];
            result = vrtSocketReceive(blocked, buffer, sizeof(buffer));
            returned = true;
        });
        vrtSleep(100); // most likely blocked in the receive by now; the close must wake it either way
        EXPECT_FALSE(returned.load());
        Clock::time_point start = Clock::now();
        vrtCloseSocket(blocked);
        receiver.join();
        EXPECT_LT(MillisecondsSince(start), 30000); // woken, not waiting for data that never comes
        EXPECT_LE(result.load(), 0);
    }
    vrtCloseSocket(server);
}

TEST_F(Sockets, ShutdownWakesAReceiverBeforeTheOwnerCloses)
{
    VRTSOCKET udp = vrtCreateSocketBound(VRT_PROTOCOL_UDP, kLoopback, 0);
    ASSERT_NE(udp, VRT_INVALID_SOCKET);
    std::atomic<int> result{99};
    std::thread receiver([&] {
        uint8_t buffer[64];
        result = vrtSocketReceive(udp, buffer, sizeof(buffer));
    });
    vrtSleep(100); // most likely blocked in the receive by now; the shutdown must wake it either way
    vrtShutdownSocket(udp);
    receiver.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(vrtCloseSocket(udp), 0);
}

TEST_F(Sockets, AddressesAndHostNames)
{
    EXPECT_EQ(vrtAddressToString(kLoopback), CVRTString(u"127.0.0.1"));
    EXPECT_EQ(vrtResolveHostName(u"localhost"), kLoopback);
    EXPECT_EQ(vrtResolveHostName(u""), 0u);
    EXPECT_EQ(vrtResolveHostName(nullptr), 0u);
    EXPECT_EQ(vrtResolveHostName(u"no-such-host.invalid"), 0u);

    CVRTAddress literal = CVRTAddress::FromIPv4(kLoopback);
    CVRTAddress name(VRT_ADDRESS_HOSTNAME, u"localhost");
    EXPECT_TRUE(vrtAddressEquals(&literal, &name));
    EXPECT_FALSE(literal.IsEmpty());
    EXPECT_TRUE(CVRTAddress().IsEmpty());
    EXPECT_TRUE(CVRTAddress(VRT_ADDRESS_HOSTNAME, u"").IsEmpty());
    EXPECT_TRUE(CVRTAddress(VRT_ADDRESS_HOSTNAME, u"no-such-host.invalid").IsEmpty());
    EXPECT_TRUE(CVRTAddress(VRT_ADDRESS_TEXT, u"").IsEmpty());
    EXPECT_FALSE(CVRTAddress(VRT_ADDRESS_TEXT, u"x").IsEmpty());
    CVRTAddress text(VRT_ADDRESS_TEXT, u"x");
    EXPECT_FALSE(vrtAddressEquals(&literal, &text));
    CVRTAddress nowhere(VRT_ADDRESS_HOSTNAME, u"no-such-host.invalid");
    EXPECT_FALSE(vrtAddressEquals(&nowhere, &nowhere));
    EXPECT_FALSE(vrtAddressEquals(nullptr, &literal));

    EXPECT_EQ(literal.GetValueSize(), 4u);
    EXPECT_EQ(name.GetValueSize(), 20u);

    // Setting kind 1 or 4 fails with 3 and keeps the old value.
    CVRTAddress kept = CVRTAddress::FromIPv4(kLoopback);
    for (uint8_t kind : {uint8_t(1), uint8_t(4)})
    {
        int code = 0;
        try
        {
            kept.Set(kind, "0123456789abcdef");
        }
        catch (const CVRTException& e)
        {
            code = e.GetErrorCode();
        }
        EXPECT_EQ(code, VRT_ERR_BAD_VALUE);
        EXPECT_EQ(kept.GetKind(), VRT_ADDRESS_IPV4);
        EXPECT_EQ(kept.GetIPv4(), kLoopback);
    }
    EXPECT_THROW(kept.Set(VRT_ADDRESS_IPV4, nullptr), CVRTException);
    EXPECT_THROW(CVRTAddress(static_cast<const CVRTAddress*>(nullptr)), CVRTException);

    sockaddr_in peer = LoopbackAddress(80);
    CVRTAddress fromPeer;
    fromPeer.SetFromSocketAddress(peer);
    EXPECT_EQ(fromPeer.GetIPv4(), kLoopback);
}
