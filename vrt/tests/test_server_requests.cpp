// Request handlers of logins and the zone directory, driven over a UDP listener as a client
// would: login and its lifetime, logout, hosting a game, pulses, removing an authority,
// destroying a zone, zone properties and the zone listing.
#include "server_requests_support.h"

using namespace servertest;

namespace
{

// Each test begins with two users, a zone they can use and one UDP peer that plays the client. The
// login belongs to the peer's session, so it carries over from one request to the next within a
// test, and a later Login replaces it. Rights are handed out in SetUp as narrowly as the tests
// need, so a refusal can be traced to one missing grant.
class Requests : public RequestTest
{
protected:
    void SetUp() override
    {
        RequestTest::SetUp();
        // A fatal failure inside the base SetUp only returns from that function. Without this
        // check the setup would go on with a server that did not start properly.
        if (HasFatalFailure())
            return;
        host = vrtUserCreate(0, u"host", u"pw", u"games", 0, nullptr);
        guest = vrtUserCreate(0, u"guest", u"pw", u"games", 0, nullptr);
        ASSERT_TRUE(host && guest);
        games = vrtZoneFindExact(u"games");
        ASSERT_NE(games, nullptr);
        // Anonymous may log in and read but neither write nor create, which is what the refusals
        // of anonymous hosting and property changes rest on.
        vrtPermissionSet(games, anonymous, VRT_RIGHT_CONNECT | VRT_RIGHT_READ);
        vrtPermissionSet(games, host, VRT_RIGHT_CONNECT | VRT_RIGHT_READ | VRT_RIGHT_WRITE);
        // Creating a zone below games is judged on this factory, not on the rights held on games
        // itself.
        vrtPermissionSet(games->GetSubZoneFactory(), host, VRT_RIGHT_CREATE);
        // Hosts keep their games alive (write) and end them (delete, given with each authority).
        vrtPermissionSet(games->GetAuthorityFactory(), host, VRT_RIGHT_CREATE | VRT_RIGHT_READ | VRT_RIGHT_WRITE);
        // Create alone lets the host add a property but not change it afterwards; the property
        // test relies on that gap.
        vrtPermissionSet(games->GetPropertyFactory(), host, VRT_RIGHT_CREATE);
        // The guest may create authorities but not log in.
        vrtPermissionSet(games->GetAuthorityFactory(), guest, VRT_RIGHT_CREATE);
        // Port 0 leaves the choice to the system, so test runs do not collide. The peer has to ask
        // the listener for the port it really got.
        udp = vrtServerAddListener(VRT_PROTOCOL_UDP, 0);
        ASSERT_NE(udp, nullptr);
        peer = std::make_unique<Peer>(VRT_PROTOCOL_UDP, udp->GetBoundPort());
    }

    // Packs the outcome into one number: the granted lifetime on success, 0x10000 plus the error
    // code on an error reply. A grant of 600 seconds gives 600, while an error code 5 would give
    // 0x10005, so the two cannot be confused in a table of expected results.
    uint32_t Login(const char16_t* zone, const char16_t* name, const char16_t* password)
    {
        Reply r = peer->Ask(Wire(vrtBuildLoginRequest(zone, name, password, nullptr, 0)), VRT_PURPOSE_LOGIN);
        if (r.type == VRT_PACKET_REPLY && r.data.size() == 4)
            return LoadU32(r.data, 0);
        // A success reply that is not exactly four bytes long also ends here as 0xFFFFFFFF, which
        // matches no expected result.
        return r.type == VRT_PACKET_ERROR ? 0x10000 + ErrorCode(r) : 0xFFFFFFFF;
    }
    // Builds the same number Login returns for a refusal, so one column of a case table can hold
    // lifetimes and errors alike.
    static constexpr uint32_t Fails(uint32_t code) { return 0x10000 + code; }

    // Sends a hosting request with fixed record values, so that a test can predict the reply byte
    // for byte, and returns the reply unjudged. Key 0 goes with a zone that does not exist yet;
    // adding to an existing one takes that zone's key. The default address leaves the server to
    // fill in the address the request came from.
    Reply Host(const char16_t* zone, uint32_t tasks, uint32_t key = 0, const CVRTAddress& address = CVRTAddress(),
               const Bytes& userData = {})
    {
        _VRT_AUTHORITY_RECORD record;
        record.authority = 3;
        record.protocol = VRT_PROTOCOL_UDP;
        record.lifetime = 600;
        record.reserved = 0xABCD;
        record.tasks = tasks;
        record.zoneId = key;
        record.port = 4567;
        return peer->Ask(
            Wire(vrtBuildHostGameRequest(zone, record, address, userData.empty() ? nullptr : userData.data(),
                                         uint32_t(userData.size()))),
            VRT_PURPOSE_HOST_GAME);
    }

public:
    // Reduces an answer to 0 for success or to the error code. It is public because the lambdas in
    // the table of login endings call it through a Requests reference, and a test class derived
    // from this one may not reach protected members that way.
    uint32_t Code(const Bytes& request, uint32_t purpose)
    {
        Reply r = peer->Ask(request, purpose);
        return r.type == VRT_PACKET_REPLY ? 0 : ErrorCode(r);
    }

protected:
    LogCapture quiet;
    CVRTUser* host = nullptr;
    CVRTUser* guest = nullptr;
    CVRTZone* games = nullptr;
    CVRTNetListener* udp = nullptr;
    std::unique_ptr<Peer> peer;
};

} // namespace

// The cases run one after another on the same session, so each login is also tried on top of
// whatever the one before it left behind. The pair pw and pW shows that the password is compared
// with regard to case.
TEST_F(Requests, LoginChecksTheUserThePasswordAndTheConnectRight)
{
    struct Case
    {
        const char16_t* zone;
        const char16_t* name;
        const char16_t* password;
        uint32_t result;
    } cases[] = {
        {u"games", u"", u"", 600},
        {u"games", u"host", u"pw", 600},
        {u"games", u"host", u"pW", Fails(VRT_ERR_ACCESS_DENIED)},
        {u"games", u"nobody", u"pw", Fails(VRT_ERR_USER_NOT_FOUND)},
        {u"games", u"guest", u"pw", Fails(VRT_ERR_ACCESS_DENIED)}, // no connect right
        {u"missing.games", u"host", u"pw", Fails(VRT_ERR_ZONE_NOT_FOUND)},
        {u"hidden", u"", u"", Fails(VRT_ERR_ACCESS_DENIED)},
    };
    // This zone exists but nobody was granted anything on it, so the anonymous login fails on the
    // connect right and not because the zone is missing.
    vrtZoneFindOrCreateLocked(u"hidden");
    for (const Case& c : cases)
        EXPECT_EQ(Login(c.zone, c.name, c.password), c.result)
            << CVRTString(c.name).GetString8() << "@" << CVRTString(c.zone).GetString8();

    // A refused guest acts as the anonymous user: the guest's right to host is not used.
    EXPECT_EQ(Login(u"games", u"guest", u"pw"), Fails(VRT_ERR_ACCESS_DENIED));
    EXPECT_EQ(ErrorCode(Host(u"match.games", VRT_TASK_ZONE)), uint32_t(VRT_ERR_ACCESS_DENIED));
    // A login request may carry more data behind the password.
    Bytes extra = Wire(vrtBuildLoginRequest(u"games", u"host", u"pw", "xyz", 3));
    EXPECT_EQ(LoadU32(peer->Ask(extra, VRT_PURPOSE_LOGIN).data, 0), 600u);
}

// Every round hosts a zone as the host, ends the login in one of three ways and sends the same
// stop request twice: refused while the session is anonymous, accepted after a new login. The key
// is right both times, so only the login can make the difference.
TEST_F(Requests, ALoginEndsWithItsLifetimeOrALogout)
{
    struct Case
    {
        const char* name;
        // The lifetime case moves the clock by 601 seconds against a login of 600, just past its
        // end.
        std::function<void(Requests&)> end;
    } cases[] = {
        {"lifetime", [](Requests&) { vrtServerAdvanceClock(601); }},
        {"logout",
         [](Requests& t) { EXPECT_EQ(t.Code(Request(VRT_PURPOSE_LOGOUT, {}, u"games"), VRT_PURPOSE_LOGOUT), 0u); }},
        // Leaving the chat server without being in one still ends the login.
        {"leave chat",
         [](Requests& t) { EXPECT_EQ(t.Code(Request(VRT_PURPOSE_LEAVE_CHAT), VRT_PURPOSE_LEAVE_CHAT), 0u); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Login(u"games", u"host", u"pw"), 600u);
        Reply hosted = Host(u"m1.games", VRT_TASK_ZONE);
        ASSERT_EQ(hosted.type, VRT_PACKET_REPLY);
        // The key lies behind the authority (2 bytes), protocol (1), lifetime (4), reserved value
        // (4) and tasks (4), hence offset 15.
        uint32_t key = LoadU32(hosted.data, 15);
        c.end(*this);
        // The host's own zone refuses the anonymous user.
        EXPECT_EQ(Code(Request(VRT_PURPOSE_STOP_HOSTING, U32(key), u"m1.games"), VRT_PURPOSE_STOP_HOSTING),
                  uint32_t(VRT_ERR_ACCESS_DENIED));
        // Takes back whatever offset the case put on the server clock: about -601 seconds after
        // the lifetime case and nothing after the others. The new login then starts at real time
        // again.
        vrtServerAdvanceClock(-vrtServerGetTime() + time(nullptr));
        ASSERT_EQ(Login(u"games", u"host", u"pw"), 600u);
        EXPECT_EQ(Code(Request(VRT_PURPOSE_STOP_HOSTING, U32(key), u"m1.games"), VRT_PURPOSE_STOP_HOSTING), 0u);
        // The zone has to be gone here, as the next round hosts m1.games again as a new zone.
        EXPECT_EQ(vrtZoneFindExact(u"m1.games"), nullptr);
    }
}

TEST_F(Requests, HostingANewZoneRepliesWithItsKeyAndThePeersAddress)
{
    ASSERT_EQ(Login(u"games", u"host", u"pw"), 600u);
    Reply r = Host(u"match.games", VRT_TASK_ZONE | VRT_TASK_CHAT, 0, CVRTAddress(), {7, 8, 9});
    ASSERT_EQ(r.type, VRT_PACKET_REPLY);
    CVRTZone* match = vrtZoneFindExact(u"match.games");
    ASSERT_NE(match, nullptr);
    // The reply repeats the record that Host sent, with the zone's new key in place of the 0 in
    // the request.
    Bytes expected = {3, 0, VRT_PROTOCOL_UDP};
    expected = expected + U32(600) + U32(0xABCD) + U32(VRT_TASK_ZONE | VRT_TASK_CHAT) + U32(match->GetKey());
    // Port 4567 is 0x11D7, low byte first. The request carried no address, so the loopback address
    // the peer sent from appears here, followed by the length and bytes of the user data.
    expected = expected + Bytes{0xD7, 0x11} + Bytes{VRT_ADDRESS_IPV4} + U32(kLoopback) + U32(3) + Bytes{7, 8, 9};
    EXPECT_EQ(r.data, expected);
    CVRTAuthority* authority = match->FindAuthority(VRT_TASK_CHAT, 0);
    ASSERT_NE(authority, nullptr);
    EXPECT_EQ(authority->GetAddress().GetIPv4(), kLoopback);
    // The host's rights passed on, with delete on what it made.
    uint32_t rights = 0;
    // The zone takes the host's connect, read and write from games and gains delete. The authority
    // takes create, read and write from the authority factory of games and gains delete in the
    // same way.
    ASSERT_TRUE(vrtPermissionLookupUser(match, host, &rights));
    EXPECT_EQ(rights, uint32_t(VRT_RIGHT_CONNECT | VRT_RIGHT_READ | VRT_RIGHT_WRITE | VRT_RIGHT_DELETE));
    ASSERT_TRUE(vrtPermissionLookupUser(authority, host, &rights));
    EXPECT_EQ(rights, uint32_t(VRT_RIGHT_CREATE | VRT_RIGHT_READ | VRT_RIGHT_WRITE | VRT_RIGHT_DELETE));
    // The new zone's own factory receives the same rights without delete.
    ASSERT_TRUE(vrtPermissionLookupUser(match->GetAuthorityFactory(), host, &rights));
    EXPECT_EQ(rights, uint32_t(VRT_RIGHT_CREATE | VRT_RIGHT_READ | VRT_RIGHT_WRITE));

    // A given address is kept; a wrong key is refused while an authority has a lifetime.
    CVRTAddress text(VRT_ADDRESS_TEXT, u"host.example");
    // The key is off by one, so the request names the right zone but does not prove knowledge of
    // it.
    EXPECT_EQ(ErrorCode(Host(u"match.games", VRT_TASK_CONTENT, match->GetKey() + 1, text)),
              uint32_t(VRT_ERR_ZONE_ID_MISMATCH));
    r = Host(u"match.games", VRT_TASK_CONTENT, match->GetKey(), text);
    ASSERT_EQ(r.type, VRT_PACKET_REPLY);
    // Offset 21 is the end of the fixed part: 15 bytes up to the key, 4 for the key and 2 for the
    // port. What follows is the address as text and a user data length of 0.
    EXPECT_EQ(Bytes(r.data.begin() + 21, r.data.end()), Bytes{VRT_ADDRESS_TEXT} + Text(u"host.example") + U32(0));
}

// Each request is bad in one respect, so the code it is answered with shows which check caught it.
TEST_F(Requests, HostingChecksItsDataAndRightsInOrder)
{
    _VRT_AUTHORITY_RECORD record;
    // A written record takes 21 bytes: 2 for the authority, 1 for the protocol, four fields of 4
    // and 2 for the port. The case that is cut short sends 20 of them.
    Bytes head(21, 0);
    uint8_t* cursor = head.data();
    uint32_t left = 21;
    vrtWriteAuthorityRecord(cursor, left, record);
    Bytes address = Bytes{VRT_ADDRESS_IPV4} + U32(0);
    struct Case
    {
        const char* name;
        // False logs in as the anonymous user instead of skipping the login, so a host login left
        // by an earlier case cannot lend its rights.
        bool login;
        const char16_t* zone;
        Bytes data;
        uint32_t code;
    } cases[] = {
        {"user data shorter than its size", true, u"m.games", head + address + U32(5) + Bytes{1, 2}, VRT_ERR_BAD_VALUE},
        {"user data longer than its size", true, u"m.games", head + address + U32(0) + Bytes{1}, VRT_ERR_BAD_VALUE},
        {"record cut short", true, u"m.games", Bytes(head.begin(), head.begin() + 20), VRT_ERR_READ_PAST_END},
        {"IPv6 address", true, u"m.games", head + Bytes{VRT_ADDRESS_IPV6} + Bytes(16, 0) + U32(0), VRT_ERR_BAD_VALUE},
        {"missing parent", true, u"m.x.games", head + address + U32(0), VRT_ERR_ZONE_NOT_FOUND},
        {"top-level zone", true, u"newtop", head + address + U32(0), VRT_ERR_ZONE_NOT_FOUND},
        {"anonymous", false, u"m.games", head + address + U32(0), VRT_ERR_ACCESS_DENIED},
    };
    for (const Case& c : cases)
    {
        if (c.login)
            ASSERT_EQ(Login(u"games", u"host", u"pw"), 600u);
        else
            ASSERT_EQ(Login(u"games", u"", u""), 600u);
        EXPECT_EQ(Code(Request(VRT_PURPOSE_HOST_GAME, c.data, c.zone), VRT_PURPOSE_HOST_GAME), c.code) << c.name;
    }
    // A refused request must not leave a half-made zone behind.
    EXPECT_EQ(vrtZoneFindExact(u"m.games"), nullptr);
}

// One hosted authority goes through its whole life: refused pulses, a pulse that changes its data,
// refused removals, then removal of the authority and finally of the zone. The order matters, as
// the later steps need what the earlier refusals left untouched.
TEST_F(Requests, PulsesRemovalAndZoneDestruction)
{
    ASSERT_EQ(Login(u"games", u"host", u"pw"), 600u);
    Reply r = Host(u"match.games", VRT_TASK_ZONE, 0, CVRTAddress(), {1});
    ASSERT_EQ(r.type, VRT_PACKET_REPLY);
    CVRTZone* match = vrtZoneFindExact(u"match.games");
    uint32_t key = match->GetKey();
    CVRTAuthority* authority = match->FindAuthority(VRT_TASK_ZONE, 0);
    // Kept as a number because the authority is gone by the time its ID is looked up again.
    uint32_t id = authority->GetID();
    struct Case
    {
        const char* name;
        // The short pulse carries the four key bytes and ends where the tasks should follow.
        Bytes request;
        uint32_t purpose;
        uint32_t code;
    } cases[] = {
        {"pulse, wrong key", Wire(vrtBuildHostPulseRequest(u"match.games", key ^ 1, VRT_TASK_ZONE, nullptr, 0)),
         VRT_PURPOSE_HOST_PULSE, VRT_ERR_ZONE_ID_MISMATCH},
        {"pulse, no such task", Wire(vrtBuildHostPulseRequest(u"match.games", key, VRT_TASK_CHAT, nullptr, 0)),
         VRT_PURPOSE_HOST_PULSE, VRT_ERR_NO_TASK_AUTHORITY},
        {"pulse, no zone", Wire(vrtBuildHostPulseRequest(u"other.games", key, VRT_TASK_ZONE, nullptr, 0)),
         VRT_PURPOSE_HOST_PULSE, VRT_ERR_ZONE_NOT_FOUND},
        {"pulse, short", Request(VRT_PURPOSE_HOST_PULSE, U32(key), u"match.games"), VRT_PURPOSE_HOST_PULSE,
         VRT_ERR_READ_PAST_END},
        {"pulse with new data", Wire(vrtBuildHostPulseRequest(u"match.games", key, VRT_TASK_ZONE, "new", 3)),
         VRT_PURPOSE_HOST_PULSE, 0},
        {"remove, wrong key", Request(VRT_PURPOSE_REMOVE_AUTHORITY, U32(key + 1) + U32(VRT_TASK_ZONE), u"match.games"),
         VRT_PURPOSE_REMOVE_AUTHORITY, VRT_ERR_ZONE_ID_MISMATCH},
        {"stop, wrong key", Wire(vrtBuildStopHostingRequest(u"match.games", key + 1)), VRT_PURPOSE_STOP_HOSTING,
         VRT_ERR_ZONE_ID_MISMATCH},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Code(c.request, c.purpose), c.code) << c.name;
    // The authority was hosted with one byte of user data and now has three: a pulse replaces the
    // data and does not append to it. The refused removals that ran after that pulse did not
    // disturb it.
    ASSERT_EQ(authority->GetUserDataSize(), 3u);
    EXPECT_EQ(memcmp(authority->GetUserData(), "new", 3), 0);

    // The guest holds no rights on the host's authority or zone.
    ASSERT_EQ(Login(u"games", u"", u""), 600u);
    // The key is correct here, so the refusal comes from the missing rights.
    EXPECT_EQ(Code(Request(VRT_PURPOSE_REMOVE_AUTHORITY, U32(key) + U32(VRT_TASK_ZONE), u"match.games"),
                   VRT_PURPOSE_REMOVE_AUTHORITY),
              uint32_t(VRT_ERR_ACCESS_DENIED));
    EXPECT_EQ(Code(Wire(vrtBuildStopHostingRequest(u"match.games", key)), VRT_PURPOSE_STOP_HOSTING),
              uint32_t(VRT_ERR_ACCESS_DENIED));

    ASSERT_EQ(Login(u"games", u"host", u"pw"), 600u);
    EXPECT_EQ(Code(Request(VRT_PURPOSE_REMOVE_AUTHORITY, U32(key) + U32(VRT_TASK_ZONE), u"match.games"),
                   VRT_PURPOSE_REMOVE_AUTHORITY),
              0u);
    // Removing the last authority leaves the zone standing, so match is still valid here. It takes
    // the stop request below to destroy the zone.
    EXPECT_EQ(match->FindAuthority(VRT_TASK_ZONE, 0), nullptr);
    EXPECT_EQ(vrtAuthorityFind(id), nullptr);
    EXPECT_EQ(Code(Wire(vrtBuildStopHostingRequest(u"match.games", key)), VRT_PURPOSE_STOP_HOSTING), 0u);
    EXPECT_EQ(vrtZoneFindExact(u"match.games"), nullptr);
}

TEST_F(Requests, ZonePropertiesNeedCreateThenWriteAndTheKeyLast)
{
    // Builds the request by hand: key, name, variant type, value size 4 and the value itself.
    auto property = [&](uint32_t key, const char16_t* name, int32_t value) {
        VRTVARIANT v;
        v.SetInt32(value);
        return Request(VRT_PURPOSE_SET_ZONE_PROPERTY, U32(key) + Text(name) + U32(VRT_VT_I4) + U32(4) + U32(value),
                       u"games");
    };
    uint32_t key = games->GetKey();
    // No login has happened yet, so the session acts as anonymous, which has no create right on
    // properties. The key is correct and cannot be the cause.
    EXPECT_EQ(Code(property(key, u"mode", 1), VRT_PURPOSE_SET_ZONE_PROPERTY), uint32_t(VRT_ERR_ACCESS_DENIED));
    ASSERT_EQ(Login(u"games", u"host", u"pw"), 600u);
    // Rights come before the key.
    EXPECT_EQ(Code(property(key + 1, u"mode", 1), VRT_PURPOSE_SET_ZONE_PROPERTY), uint32_t(VRT_ERR_ZONE_ID_MISMATCH));
    EXPECT_EQ(Code(property(key, u"mode", 1), VRT_PURPOSE_SET_ZONE_PROPERTY), 0u);
    VRTVARIANT stored;
    ASSERT_TRUE(games->GetProperty(u"mode", &stored));
    EXPECT_EQ(stored.value.i4, 1);
    // Changing an existing property needs the write right on it.
    EXPECT_EQ(Code(property(key, u"mode", 2), VRT_PURPOSE_SET_ZONE_PROPERTY), uint32_t(VRT_ERR_ACCESS_DENIED));
    // The right is set on the property itself; create on the factory only covers names that do not
    // exist yet.
    vrtPermissionSet(games->GetPropertyTarget(u"mode"), host, VRT_RIGHT_WRITE);
    EXPECT_EQ(Code(property(key, u"mode", 2), VRT_PURPOSE_SET_ZONE_PROPERTY), 0u);
    ASSERT_TRUE(games->GetProperty(u"mode", &stored));
    EXPECT_EQ(stored.value.i4, 2);
    // The data stops after the name, yet the answer is about the zone: the missing zone is
    // reported ahead of the missing value.
    EXPECT_EQ(Code(Request(VRT_PURPOSE_SET_ZONE_PROPERTY, U32(key) + Text(u"mode"), u"nowhere"),
                   VRT_PURPOSE_SET_ZONE_PROPERTY),
              uint32_t(VRT_ERR_ZONE_NOT_FOUND));
}

// Reading is judged level by level. A zone or authority shows up only if the user may read it, and
// a readable zone below an unreadable one stays out of the listing as well.
TEST_F(Requests, ZoneListingShowsWhatTheUserMayRead)
{
    CVRTAddress address = CVRTAddress::FromIPv4(kLoopback);
    CVRTZone* sub = vrtZoneAdd(0, u"sub.games", 2, &address, VRT_PROTOCOL_TCP, 80, VRT_LIFETIME_FOREVER,
                               VRT_TASK_CONTENT, "ud", 2, nullptr);
    vrtZoneAdd(0, u"deep.hidden", 0, &address, VRT_PROTOCOL_TCP, 81, VRT_LIFETIME_FOREVER, VRT_TASK_ZONE, nullptr, 0,
               nullptr);
    vrtPermissionSet(vrtZoneFindExact(u"deep.hidden"), anonymous, VRT_RIGHT_READ); // under an unreadable zone
    // Adds a second authority to the same zone, this one with a lifetime of 60 seconds, so that it
    // can run out while the other stays.
    vrtZoneAdd(0, u"sub.games", 1, &address, VRT_PROTOCOL_TCP, 82, 60, VRT_TASK_CHAT, nullptr, 0, nullptr);
    ASSERT_NE(sub, nullptr);
    vrtPermissionSet(sub, anonymous, VRT_RIGHT_READ);
    CVRTAuthority* lasting = sub->FindAuthority(VRT_TASK_CONTENT, 0);
    CVRTAuthority* expiring = sub->FindAuthority(VRT_TASK_CHAT, 0);
    // The ID is read now because the authority will have been removed when it is next needed.
    uint32_t expiringId = expiring->GetID();
    vrtPermissionSet(lasting, anonymous, VRT_RIGHT_READ);
    vrtPermissionSet(expiring, anonymous, VRT_RIGHT_READ);

    Reply r = peer->Ask(Wire(vrtBuildListZonesRequest(u"*.", 0)), VRT_PURPOSE_LIST_ZONES);
    // The names form a tree: sub comes behind games as its child. Neither hidden nor deep appears,
    // although deep itself is readable.
    Bytes games = U32(0) + Text(u"games") + Bytes{1} + Text(u"sub") + Bytes{0, 0xFF};
    EXPECT_EQ(r.data, games);
    EXPECT_EQ(r.zone, u"*.");

    // One second past the 60 of the chat authority. The next listing must leave it out, and the
    // lookup by ID afterwards shows that it was removed and not merely skipped.
    vrtServerAdvanceClock(61);
    r = peer->Ask(Wire(vrtBuildListZonesRequest(u"*.games", 1)), VRT_PURPOSE_LIST_ZONES);
    // This has the layout of a hosting record, but the field that was the reserved value there
    // holds the time of the last pulse, and the zone key is given as 0.
    Bytes record = Bytes{2, 0, VRT_PROTOCOL_TCP} + U32(VRT_LIFETIME_FOREVER) + U32(uint32_t(lasting->GetLastPulse())) +
                   U32(VRT_TASK_CONTENT) + U32(0) + Bytes{80, 0};
    // The 1 behind the name counts the authorities, so the expired one is missing from the count
    // too.
    Bytes expected = U32(1) + Text(u"sub") + U32(1) + record + Bytes{VRT_ADDRESS_IPV4} + U32(kLoopback) + U32(2) +
                     Bytes{'u', 'd', 0};
    EXPECT_EQ(r.data, expected);
    EXPECT_EQ(vrtAuthorityFind(expiringId), nullptr);
    vrtServerAdvanceClock(-61);

    // A query has to begin with an asterisk and a dot. The bare name and the lone asterisk are
    // therefore bad values, while a well-formed query for an unknown zone fails on the zone.
    struct Case
    {
        const char16_t* query;
        uint32_t code;
    } cases[] = {
        {u"games", VRT_ERR_BAD_VALUE},
        {u"*", VRT_ERR_BAD_VALUE},
        {u"*.nowhere", VRT_ERR_ZONE_NOT_FOUND},
        {u"*.a.nowhere", VRT_ERR_ZONE_NOT_FOUND},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Code(Wire(vrtBuildListZonesRequest(c.query, 0)), VRT_PURPOSE_LIST_ZONES), c.code)
            << CVRTString(c.query).GetString8();
}
