// Request handlers while other threads change the server: zone listings while users are
// created (each creation makes every session look the built-in users up again, which must
// not wait for the zone tree the listing holds). Run under the thread sanitizer as well.
#include "server_requests_support.h"

using namespace servertest;

namespace
{

class RequestThreads : public RequestTest
{
protected:
    void SetUp() override
    {
        RequestTest::SetUp();
        if (HasFatalFailure())
            return;
        CVRTAddress address = CVRTAddress::FromIPv4(kLoopback);
        CVRTZone* games = vrtZoneAdd(0, u"sub.games", 0, &address, VRT_PROTOCOL_TCP, 1, VRT_LIFETIME_FOREVER,
                                     VRT_TASK_ZONE, nullptr, 0, nullptr);
        ASSERT_NE(games, nullptr);
        vrtPermissionSet(vrtZoneFindExact(u"games"), anonymous, VRT_RIGHT_READ);
        vrtPermissionSet(games, anonymous, VRT_RIGHT_READ);
        vrtPermissionSet(games->FindAuthority(VRT_TASK_ZONE, 0), anonymous, VRT_RIGHT_READ);
        tcp = vrtServerAddListener(VRT_PROTOCOL_TCP, 0);
        ASSERT_NE(tcp, nullptr);
    }

    LogCapture quiet;
    CVRTNetListener* tcp = nullptr;
};

} // namespace

TEST_F(RequestThreads, ZoneListingsGoOnWhileUsersAreCreated)
{
    std::atomic<bool> stop{false};
    std::thread creator([&] {
        for (int i = 0; !stop.load(); ++i)
        {
            std::u16string name = u"user" + std::u16string(1, char16_t(u'A' + i % 26)) +
                                  std::u16string(1, char16_t(u'A' + i / 26 % 26)) +
                                  std::u16string(1, char16_t(u'A' + i / 676 % 26));
            vrtUserCreate(0, name.c_str(), u"pw", i % 2 ? u"games" : u".", 0, nullptr);
        }
    });
    Peer peer(VRT_PROTOCOL_TCP, tcp->GetBoundPort());
    for (int i = 0; i < 200; ++i)
    {
        Reply r = peer.Ask(Wire(vrtBuildListZonesRequest(u"*.", 1)), VRT_PURPOSE_LIST_ZONES);
        ASSERT_EQ(r.type, VRT_PACKET_REPLY) << "listing " << i;
    }
    stop.store(true);
    creator.join();
}
