// A zone destroyed while remote requests use it: the requests that found it finish on it and
// are answered as usual, the later ones are told it is gone (5), and nothing touches a freed
// zone. Run under the thread sanitizer as well.
#include "server_requests_support.h"

using namespace servertest;

namespace
{

constexpr const char16_t* kRaced = u"race.games";

class ZoneThreads : public RequestTest
{
protected:
    void SetUp() override
    {
        RequestTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(AddRaced(u"games"), nullptr);
        vrtPermissionSet(vrtZoneFindExact(u"games"), anonymous, VRT_RIGHT_READ);
        tcp = vrtServerAddListener(VRT_PROTOCOL_TCP, 0);
        ASSERT_NE(tcp, nullptr);
    }

    static CVRTZone* AddRaced(const char16_t* name)
    {
        CVRTAddress address = CVRTAddress::FromIPv4(kLoopback);
        return vrtZoneAdd(0, name, 0, &address, VRT_PROTOCOL_TCP, 1, VRT_LIFETIME_FOREVER, VRT_TASK_CHAT, nullptr, 0,
                          nullptr);
    }

    LogCapture quiet;
    CVRTNetListener* tcp = nullptr;
};

// Each answer is the usual reply or error 5; a use of the freed zone is caught by the
// sanitizers.
void ExpectReplyOrGone(const std::vector<Reply>& replies, const char* what)
{
    for (const Reply& r : replies)
    {
        if (r.type == VRT_PACKET_REPLY)
            continue;
        ASSERT_EQ(ErrorCode(r), uint32_t(VRT_ERR_ZONE_NOT_FOUND)) << what;
    }
}

} // namespace

TEST_F(ZoneThreads, RequestsOnAZoneRaceItsDestruction)
{
    constexpr int kPeers = 3, kRounds = 40, kBurst = 25;
    std::atomic<bool> stop{false};
    std::thread destroyer([&] {
        while (!stop.load())
        {
            AddRaced(kRaced);
            if (CVRTZone* zone = vrtZoneFindExact(kRaced))
                vrtZoneDestroy(zone);
        }
    });
    std::vector<std::thread> peers;
    for (int p = 0; p < kPeers; ++p)
        peers.emplace_back([&] {
            Peer peer(VRT_PROTOCOL_TCP, tcp->GetBoundPort());
            for (int round = 0; round < kRounds; ++round)
            {
                // Sent in a burst so the server works through them while the zone comes and goes.
                for (int i = 0; i < kBurst; ++i)
                {
                    peer.Send(Wire(vrtBuildListChannelsRequest(kRaced)));
                    peer.Send(Wire(vrtBuildListZonesRequest(u"*.race.games", 1)));
                }
                std::vector<Reply> channels = peer.Take(VRT_PURPOSE_LIST_CHANNELS);
                std::vector<Reply> zones = peer.Take(VRT_PURPOSE_LIST_ZONES);
                ASSERT_EQ(channels.size(), size_t(kBurst));
                ASSERT_EQ(zones.size(), size_t(kBurst));
                ExpectReplyOrGone(channels, "channel listing");
                ExpectReplyOrGone(zones, "zone listing");
            }
        });
    for (std::thread& peer : peers)
        peer.join();
    stop.store(true);
    destroyer.join();
    // The tree is whole afterwards: the zone can be made and found again.
    ASSERT_NE(AddRaced(kRaced), nullptr);
    EXPECT_NE(vrtZoneFindExact(kRaced), nullptr);
}
