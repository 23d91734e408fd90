// Chat from many session threads at once: members joining, speaking, listing and leaving
// together, and a zone destroyed while its members disconnect. Run under the thread
// sanitizer as well.
#include "server_requests_support.h"

#include "CVRTChatServer.h"

using namespace servertest;

namespace
{

// Loads one chat server from eight connections at the same time and checks that no request is
// refused and no membership is left over. In the first test every peer runs on its own thread and
// sends its whole script in one go. In the second, a thread destroys the zone while others log out
// or drop their connections. Errors ties these together: it sends a batch and uses a final ping to
// learn when the batch has been answered.
const char16_t* const kZone = u"lobby.games";
constexpr int kPeers = 8;

class ChatThreads : public RequestTest
{
protected:
    void SetUp() override
    {
        RequestTest::SetUp();
        if (HasFatalFailure())
            return;
        tcp = vrtServerAddListener(VRT_PROTOCOL_TCP, 0);
        ASSERT_NE(tcp, nullptr);
        MakeZone();
    }
    // Also called after each round of the destruction test, because the zone is gone by then. The
    // port 1 given here is not used for connecting: peers go to the listener's bound port.
    void MakeZone()
    {
        CVRTAddress address = CVRTAddress::FromIPv4(kLoopback);
        CVRTZone* zone = vrtZoneAdd(0, kZone, 0, &address, VRT_PROTOCOL_TCP, 1, VRT_LIFETIME_FOREVER, VRT_TASK_CHAT,
                                    nullptr, 0, nullptr);
        ASSERT_NE(zone, nullptr);
        vrtPermissionSet(zone->FindAuthority(VRT_TASK_CHAT, 0), anonymous, VRT_RIGHT_CONNECT);
    }
    // Sends the requests without waiting, then a ping; the error replies that came before
    // the ping's answer, by purpose.
    static std::vector<uint32_t> Errors(TcpPeer& peer, const std::vector<Bytes>& requests)
    {
        Bytes all;
        for (const Bytes& r : requests)
            Append(all, r);
        // The ping marks the end of the batch: its answer is taken to mean that the requests
        // before it have been dealt with.
        Append(all, Request(VRT_PURPOSE_PING, {0x77}));
        EXPECT_TRUE(peer.Send(all));
        std::vector<uint32_t> errors;
        Reply r;
        while (peer.Next(r))
        {
            // Other packets, such as successful replies and notices from the other peers, are
            // passed over, because their number depends on timing.
            if (r.purpose == VRT_PURPOSE_PING && r.data == Bytes{0x77})
                return errors;
            if (r.type == VRT_PACKET_ERROR)
                errors.push_back(r.purpose);
        }
        ADD_FAILURE() << "ping not answered";
        return errors;
    }

    LogCapture quiet;
    CVRTNetListener* tcp = nullptr;
};

} // namespace

TEST_F(ChatThreads, MembersJoinSpeakListAndLeaveTogether)
{
    std::vector<std::thread> threads;
    // The vector has its full size before any thread starts and each thread writes its own
    // element, so no lock is needed. The elements are read after the joins.
    std::vector<std::vector<uint32_t>> errors(kPeers);
    for (int i = 0; i < kPeers; ++i)
        threads.emplace_back([&, i] {
            TcpPeer peer(tcp->GetBoundPort());
            std::u16string nick = u"p" + std::u16string(1, char16_t(u'0' + i));
            // Eight peers share three channels: 0, 3 and 6 use "c0", 1, 4 and 7 use "c1", and 2
            // and 5 use "c2". All of them meet in "room".
            std::u16string own = u"c" + std::u16string(1, char16_t(u'0' + i % 3));
            std::vector<Bytes> requests = {Wire(vrtBuildJoinChatRequest(kZone, nick.c_str(), u"")),
                                           Wire(vrtBuildJoinChannelRequest(kZone, u"room")),
                                           Wire(vrtBuildJoinChannelRequest(kZone, own.c_str()))};
            for (int round = 0; round < 30; ++round)
            {
                requests.push_back(Wire(vrtBuildChannelMessageRequest(kZone, u"room", u"hello")));
                requests.push_back(Wire(vrtBuildChannelMessageRequest(kZone, own.c_str(), u"hi")));
                requests.push_back(Wire(vrtBuildListChannelMembersRequest(kZone, u"room")));
                requests.push_back(Wire(vrtBuildListChannelsRequest(kZone)));
            }
            requests.push_back(Wire(vrtBuildLeaveChannelRequest(kZone, own.c_str())));
            requests.push_back(Request(VRT_PURPOSE_LEAVE_CHAT, {}, kZone));
            errors[i] = Errors(peer, requests);
        });
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < kPeers; ++i)
        EXPECT_TRUE(errors[i].empty()) << "peer " << i << " first refused purpose "
                                       << (errors[i].empty() ? 0 : errors[i][0]);
    // The ping comes after the leave request, so every peer has left before its thread ends and no
    // waiting is needed.
    EXPECT_EQ(vrtZoneFindExact(kZone)->GetChatServer()->GetMemberCount(), 0u);
}

TEST_F(ChatThreads, AZoneDestroyedWhileItsMembersDisconnect)
{
    // The outcome depends on which thread gets there first, so several rounds give different
    // orders a chance.
    for (int round = 0; round < 5; ++round)
    {
        std::vector<std::unique_ptr<TcpPeer>> peers;
        for (int i = 0; i < kPeers; ++i)
        {
            peers.push_back(std::make_unique<TcpPeer>(tcp->GetBoundPort()));
            std::u16string nick = u"p" + std::u16string(1, char16_t(u'0' + i));
            ASSERT_TRUE(Errors(*peers.back(), {Wire(vrtBuildJoinChatRequest(kZone, nick.c_str(), u"")),
                                               Wire(vrtBuildJoinChannelRequest(kZone, u"room"))})
                            .empty());
        }
        std::thread destroyer([] { vrtZoneDestroy(vrtZoneFindExact(kZone)); });
        std::vector<std::thread> leavers;
        for (int i = 0; i < kPeers; ++i)
            leavers.emplace_back([&peers, i] {
                // Odd peers drop the connection and even peers send a logout, so both ways of
                // ending a membership race with the zone's destruction.
                if (i % 2)
                    peers[i].reset();
                else
                    peers[i]->Send(Request(VRT_PURPOSE_LOGOUT));
            });
        destroyer.join();
        for (std::thread& t : leavers)
            t.join();
        peers.clear();
        // Every session has let go of its membership, whichever came first.
        for (uint32_t i = 0; i < tcp->GetResponderCount(); ++i)
        {
            CVRTNetResponder* session = tcp->GetResponder(i);
            EXPECT_TRUE(Eventually([&] { return session->GetChatMember() == nullptr; }));
        }
        MakeZone();
    }
}
