// Sessions reached from several threads at once: writers sharing one peer, sessions that
// look at each other while dispatching, and pool readers while the listener grows the pool.
#include "server_test_support.h"

#include <atomic>

using namespace servertest;

namespace
{

class Threads : public ServerTest
{};

// Each packet's data names its writer and number and repeats a byte derived from both, so
// a packet whose pieces mixed with another's is caught.
Bytes PacketData(uint32_t writer, uint32_t number)
{
    uint32_t size = 8 + (writer * 131 + number * 17) % 3000;
    Bytes data = U32(writer);
    Append(data, U32(number));
    data.resize(size, uint8_t(writer * 31 + number));
    return data;
}

} // namespace

TEST_F(Threads, PacketsOfSeveralWritersToOnePeerNeverInterleave)
{
    CVRTNetListener* listener = vrtServerAddListener(VRT_PROTOCOL_TCP, 0);
    ASSERT_NE(listener, nullptr);
    TcpPeer peer(listener->GetBoundPort());
    ASSERT_TRUE(peer.Send(Request(VRT_PURPOSE_PING, {1})));
    Reply first;
    ASSERT_TRUE(peer.Next(first));
    CVRTNetResponder* session = listener->GetResponder(0);
    ASSERT_NE(session, nullptr);

    constexpr uint32_t kWriters = 4, kPackets = 150;
    std::vector<std::thread> writers;
    for (uint32_t w = 0; w < kWriters; ++w)
    {
        writers.emplace_back([session, w] {
            for (uint32_t n = 0; n < kPackets; ++n)
            {
                Bytes data = PacketData(w, n);
                session->SendHeader(VRT_PACKET_REPLY, 17, u"chat.zone", uint32_t(data.size()));
                // In uneven pieces, so each packet takes several writes.
                size_t at = 0, piece = 1 + w * 7;
                while (at < data.size())
                {
                    size_t size = std::min(piece, data.size() - at);
                    session->SendRaw(uint32_t(size), data.data() + at);
                    at += size;
                    piece = piece * 2 + 1;
                }
            }
        });
    }
    // The peer pings meanwhile: the session's own replies join the stream as well.
    ASSERT_TRUE(peer.Send(Request(VRT_PURPOSE_PING, {2})));

    std::vector<uint32_t> next(kWriters, 0);
    uint32_t received = 0;
    bool pingSeen = false;
    while (received < kWriters * kPackets || !pingSeen)
    {
        Reply r;
        ASSERT_TRUE(peer.Next(r)) << "after " << received << " packets";
        if (r.purpose == VRT_PURPOSE_PING)
        {
            pingSeen = true;
            EXPECT_EQ(r.data, Bytes{2});
            continue;
        }
        ASSERT_GE(r.data.size(), 8u);
        uint32_t w = r.data[0], n = r.data[4] | r.data[5] << 8;
        ASSERT_LT(w, kWriters);
        EXPECT_EQ(n, next[w]) << "writer " << w;
        EXPECT_EQ(r.data, PacketData(w, n));
        EXPECT_EQ(r.zone, u"chat.zone");
        next[w] = n + 1;
        ++received;
    }
    for (std::thread& t : writers)
        t.join();
}

namespace
{

// Two sessions dispatching at the same time, each asking the other for its chat state
// while it holds its own session lock.
struct CrossLook
{
    CVRTNetResponder* self = nullptr;
    CVRTNetResponder* other = nullptr;
    std::atomic<int>* inside = nullptr;
    bool sawMember = false;

    static void Callback(CVRTClient*, int, CVRTPacket*, void* data)
    {
        CrossLook* look = static_cast<CrossLook*>(data);
        look->inside->fetch_add(1);
        // Both threads are inside their own dispatch before either looks across.
        while (look->inside->load() < 2)
            std::this_thread::yield();
        for (int i = 0; i < 100; ++i)
        {
            look->sawMember = look->other->GetChatMember() != nullptr;
            look->other->IsChatAlive();
            look->other->IsLoggedIn();
        }
    }
};

} // namespace

TEST_F(Threads, SessionsLookingAtEachOtherWhileDispatchingDoNotWait)
{
    CVRTNetResponder a(nullptr, nullptr), b(nullptr, nullptr);
    int memberA = 0, memberB = 0;
    a.SetChatMember(reinterpret_cast<CVRTChatMember*>(&memberA), 300, vrtServerGetTime());
    b.SetChatMember(reinterpret_cast<CVRTChatMember*>(&memberB), 300, vrtServerGetTime());
    std::atomic<int> inside{0};
    CrossLook lookA{&a, &b, &inside}, lookB{&b, &a, &inside};
    Bytes ping = Request(VRT_PURPOSE_PING, {1});
    std::thread ta([&] { a.ReceiveBytes(uint32_t(ping.size()), ping.data(), &CrossLook::Callback, &lookA); });
    std::thread tb([&] { b.ReceiveBytes(uint32_t(ping.size()), ping.data(), &CrossLook::Callback, &lookB); });
    ta.join();
    tb.join();
    EXPECT_TRUE(lookA.sawMember);
    EXPECT_TRUE(lookB.sawMember);
    a.SetChatMember(nullptr, 0, 0);
    b.SetChatMember(nullptr, 0, 0);
}

TEST_F(Threads, PoolReadersRunWhileTheListenerAddsSessions)
{
    CVRTNetListener* listener = vrtServerAddListener(VRT_PROTOCOL_TCP, 0);
    ASSERT_NE(listener, nullptr);
    uint16_t port = listener->GetBoundPort();
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done.load())
        {
            uint32_t count = listener->GetResponderCount();
            for (uint32_t i = 0; i < count; ++i)
            {
                CVRTNetResponder* s = listener->GetResponder(i);
                if (s)
                {
                    s->IsChatAlive();
                    s->GetChatMember();
                }
            }
        }
    });
    std::vector<std::unique_ptr<TcpPeer>> peers;
    for (int i = 0; i < 12; ++i)
    {
        peers.push_back(std::make_unique<TcpPeer>(port));
        ASSERT_TRUE(peers.back()->Send(Request(VRT_PURPOSE_PING, {uint8_t(i)})));
    }
    for (auto& peer : peers)
    {
        Reply r;
        EXPECT_TRUE(peer->Next(r));
    }
    // Closing half of them while the rest ping again.
    for (size_t i = 0; i < peers.size(); i += 2)
        peers[i].reset();
    for (size_t i = 1; i < peers.size(); i += 2)
    {
        Reply r;
        ASSERT_TRUE(peers[i]->Send(Request(VRT_PURPOSE_PING, {9})));
        EXPECT_TRUE(peers[i]->Next(r));
    }
    done.store(true);
    reader.join();
    EXPECT_EQ(listener->GetResponderCount(), 12u);
    vrtServerRemoveListener(VRT_PROTOCOL_TCP, 0);
}
