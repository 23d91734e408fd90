// Hostile traffic against a TCP and a UDP listener. After each kind, a new client's ping is
// still answered, no session holds more than two packets' worth of buffer, the pools stay
// within their limits, and the listeners are removed promptly with the attackers still
// connected.
#include "server_test_support.h"

#include <functional>
#include <random>

using namespace servertest;

namespace
{

constexpr uint32_t kMaxBuffer = 131072;

// What an attack leaves open until the listeners are removed.
struct Leftovers
{
    std::vector<std::unique_ptr<TcpPeer>> tcp;
};

struct Attack
{
    const char* name;
    std::function<void(uint16_t tcpPort, uint16_t udpPort, Leftovers& left)> run;
    // Senders beyond the UDP limit are dropped until the pool's senders fall silent.
    bool udpPoolFull = false;
};

Bytes RandomBytes(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes out(count);
    for (uint8_t& b : out)
        b = uint8_t(random());
    return out;
}

Bytes Header(uint32_t size, uint32_t typeAndPurpose)
{
    Bytes out = U32(VRT_PACKET_MAGIC);
    Append(out, U32(size));
    Append(out, U32(typeAndPurpose));
    return out;
}

std::vector<Attack> Attacks()
{
    return {
        {"garbage",
         [](uint16_t tcp, uint16_t udp, Leftovers& left) {
             left.tcp.push_back(std::make_unique<TcpPeer>(tcp));
             left.tcp.back()->Send(RandomBytes(1 << 20, 1));
             UdpPeer peer;
             for (int i = 0; i < 50; ++i)
                 peer.SendTo(udp, RandomBytes(1400, 2 + i));
         }},
        {"truncated and oversized headers",
         [](uint16_t tcp, uint16_t udp, Leftovers& left) {
             Bytes stream;
             for (int i = 0; i < 2000; ++i)
             {
                 Append(stream, Header(0xFFFFFFFF, 0x01000018));
                 Append(stream, Header(13, 0x01000018));
                 Append(stream, Header(65537, 0x01000018));
                 Append(stream, Header(40, 0xFF000018));
                 Append(stream, U32(VRT_PACKET_MAGIC));
             }
             // Ends inside a packet that announces the largest size.
             Append(stream, Header(65536, 0x01000018));
             Append(stream, Bytes(30000, 0));
             left.tcp.push_back(std::make_unique<TcpPeer>(tcp));
             left.tcp.back()->Send(stream);
             UdpPeer peer;
             for (size_t at = 0; at < stream.size(); at += 8192)
                 peer.SendTo(udp, Bytes(stream.begin() + at, stream.begin() + std::min(stream.size(), at + 8192)));
         }},
        {"a peer that sends nothing, one with half a header",
         [](uint16_t tcp, uint16_t, Leftovers& left) {
             left.tcp.push_back(std::make_unique<TcpPeer>(tcp));
             left.tcp.push_back(std::make_unique<TcpPeer>(tcp));
             left.tcp.back()->Send({0x00, 0x54, 0x52, 0x56, 0x20, 0x00});
         }},
        {"200 idle connections",
         [](uint16_t tcp, uint16_t, Leftovers& left) {
             for (int i = 0; i < 200; ++i)
             {
                 left.tcp.push_back(std::make_unique<TcpPeer>(tcp));
                 ASSERT_TRUE(left.tcp.back()->Connected());
             }
         }},
        {"thousands of UDP senders",
         [](uint16_t, uint16_t udp, Leftovers&) {
             // Each leaves half a packet, so none of their sessions becomes free by itself.
             Bytes half = Request(VRT_PURPOSE_PING, {1, 2, 3});
             half.resize(10);
             for (int i = 0; i < 3000; ++i)
             {
                 UdpPeer sender;
                 sender.SendTo(udp, half);
                 if (i % 64 == 0)
                     std::this_thread::sleep_for(std::chrono::milliseconds(1));
             }
         },
         true},
        {"a peer that never reads",
         [](uint16_t tcp, uint16_t, Leftovers& left) {
             left.tcp.push_back(std::make_unique<TcpPeer>(tcp));
             TcpPeer& sink = *left.tcp.back();
             int small = 4096;
             setsockopt(sink.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
             vrtSetSendTimeout(sink.fd, 2000);
             Bytes pings;
             for (int i = 0; i < 40; ++i)
                 Append(pings, Request(VRT_PURPOSE_PING, Bytes(60000, uint8_t(i))));
             sink.Send(pings);
         }},
    };
}

class Hostile : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        VRTSERVERSETTINGS settings = Settings();
        // A writer blocked on a peer that never reads gives up after this long.
        settings.tcpIdleMilliseconds = 1500;
        Configure(settings);
    }
    static void ExpectBounded(CVRTNetListener* listener, uint32_t limit)
    {
        uint32_t count = listener->GetResponderCount();
        EXPECT_LE(count, limit);
        for (uint32_t i = 0; i < count; ++i)
            EXPECT_LE(listener->GetResponder(i)->GetReceiveCapacity(), kMaxBuffer);
    }
    LogCapture quiet;
};

} // namespace

TEST_F(Hostile, ServerKeepsServingWithinBounds)
{
    for (const Attack& attack : Attacks())
    {
        SCOPED_TRACE(attack.name);
        CVRTNetListener* tcp = vrtServerAddListener(VRT_PROTOCOL_TCP, 0);
        CVRTNetListener* udp = vrtServerAddListener(VRT_PROTOCOL_UDP, 0);
        ASSERT_NE(tcp, nullptr);
        ASSERT_NE(udp, nullptr);
        uint16_t tcpPort = tcp->GetBoundPort(), udpPort = udp->GetBoundPort();
        Leftovers left;
        attack.run(tcpPort, udpPort, left);

        TcpPeer client(tcpPort);
        ASSERT_TRUE(client.Send(Request(VRT_PURPOSE_PING, {0x42})));
        Reply r;
        ASSERT_TRUE(client.Next(r));
        EXPECT_EQ(r.data, Bytes{0x42});

        // The flood may have filled the UDP pool (the socket drops what the listener cannot
        // take in time, so how far it got varies): its senders then have to fall silent first.
        if (attack.udpPoolFull)
            vrtServerAdvanceClock(Settings().udpIdleSeconds + 1);
        UdpPeer udpClient;
        // A ping sent while the listener still works through the attack's datagrams may be
        // dropped by the socket: ask again until one is answered.
        bool answered = false;
        for (int i = 0; i < 20 && !answered; ++i)
        {
            udpClient.SendTo(udpPort, Request(VRT_PURPOSE_PING, {0x43}));
            answered = udpClient.Next(r, 500) && r.data == Bytes{0x43};
        }
        EXPECT_TRUE(answered);
        if (attack.udpPoolFull)
            vrtServerAdvanceClock(-int64_t(Settings().udpIdleSeconds + 1));

        ExpectBounded(tcp, Settings().maxTcpSessions);
        ExpectBounded(udp, Settings().maxUdpSessions);
        vrtServerRemoveListener(VRT_PROTOCOL_TCP, 0);
        vrtServerRemoveListener(VRT_PROTOCOL_UDP, 0);
        EXPECT_EQ(vrtServerGetListener(VRT_PROTOCOL_TCP, 0), nullptr);
    }
}
