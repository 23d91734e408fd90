// Chat: joining a zone's chat server over the request handlers, channels and their
// notifications to the members on the same listener, listings, messages, leaving and the
// limits; a zone destroyed under its members.
#include "server_requests_support.h"

#include "CVRTChatChannel.h"
#include "CVRTChatMember.h"
#include "CVRTChatServer.h"

using namespace servertest;

namespace
{

// Drives a zone's chat server through network peers and checks both the direct replies and the
// notices pushed to other members. The fixture opens a TCP and a UDP listener and gives the zone a
// chat authority that anonymous sessions may connect to. Tests then open a Peer per member, join
// with Join and Channel, and read pushed packets with Take. Some steps call the chat server object
// directly, to fill it quickly or to look at its state. A peer has to join the chat server before
// it can join channels or send messages.
const char16_t* const kZone = u"lobby.games";

class Chat : public RequestTest
{
protected:
    void SetUp() override
    {
        RequestTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so without this test
        // the code below would run on a half-built server.
        if (HasFatalFailure())
            return;
        // Port 0 lets the system pick a free port. Peers must therefore connect to GetBoundPort,
        // while the listeners are still looked up and removed under port 0.
        tcp = vrtServerAddListener(VRT_PROTOCOL_TCP, 0);
        udp = vrtServerAddListener(VRT_PROTOCOL_UDP, 0);
        ASSERT_TRUE(tcp && udp);
        CVRTAddress address = CVRTAddress::FromIPv4(kLoopback);
        zone = vrtZoneAdd(0, kZone, 0, &address, VRT_PROTOCOL_TCP, tcp->GetBoundPort(), VRT_LIFETIME_FOREVER,
                          VRT_TASK_CHAT, nullptr, 0, nullptr);
        ASSERT_NE(zone, nullptr);
        // The right is set on the chat authority, not on the zone, because joining is refused when
        // the user has no right there.
        vrtPermissionSet(zone->FindAuthority(VRT_TASK_CHAT, 0), anonymous, VRT_RIGHT_CONNECT);
    }
    std::unique_ptr<Peer> Connect(uint8_t protocol)
    {
        return std::make_unique<Peer>(protocol,
                                      protocol == VRT_PROTOCOL_TCP ? tcp->GetBoundPort() : udp->GetBoundPort());
    }
    // Joins the chat server and returns the nickname the server gave, or "" on an error.
    static std::u16string Join(Peer& peer, const std::u16string& nickname, uint32_t* code = nullptr)
    {
        Reply r = peer.Ask(Wire(vrtBuildJoinChatRequest(kZone, nickname.c_str(), u"ignored")), VRT_PURPOSE_JOIN_CHAT);
        // The caller's code is written on success too, as 0, so a value left from an earlier call
        // can't be mistaken for a new error.
        if (code)
            *code = r.type == VRT_PACKET_ERROR ? ErrorCode(r) : 0;
        // The nickname is the first field of the reply, so reading starts at offset 0.
        size_t at = 0;
        return r.type == VRT_PACKET_REPLY ? ReadText(r.data, at) : u"";
    }
    // Builds a leave request for any purpose other than joining, so pass one of these two
    // purposes. The reply is returned unchecked; the caller tests its type or error code.
    static Reply Channel(Peer& peer, uint32_t purpose, const std::u16string& channel)
    {
        Bytes request = purpose == VRT_PURPOSE_JOIN_CHANNEL ? Wire(vrtBuildJoinChannelRequest(kZone, channel.c_str()))
                                                            : Wire(vrtBuildLeaveChannelRequest(kZone, channel.c_str()));
        return peer.Ask(request, purpose);
    }
    // Looks the nickname up in the server object instead of asking over the network. A result of 0
    // means that there is no such member at this moment.
    static uint32_t MemberId(const std::u16string& nickname, CVRTZone* zone)
    {
        CVRTChatMember* member = zone->GetChatServer()->FindMember(nickname.c_str());
        return member ? member->GetID() : 0;
    }

    LogCapture quiet;
    CVRTNetListener* tcp = nullptr;
    CVRTNetListener* udp = nullptr;
    CVRTZone* zone = nullptr;
};

} // namespace

TEST_F(Chat, JoinChecksZoneAuthorityAndRights)
{
    auto peer = Connect(VRT_PROTOCOL_TCP);
    struct Case
    {
        const char16_t* zone;
        uint32_t code;
    } cases[] = {
        {u"missing.games", VRT_ERR_ZONE_NOT_FOUND}, {u"games", VRT_ERR_NO_TASK_AUTHORITY}, // exists, serves no chat
    };
    for (const Case& c : cases)
    {
        Reply r = peer->Ask(Wire(vrtBuildJoinChatRequest(c.zone, u"nick", u"")), VRT_PURPOSE_JOIN_CHAT);
        EXPECT_EQ(ErrorCode(r), c.code) << CVRTString(c.zone).GetString8();
    }
    // Some right is needed, whichever.
    vrtPermissionSet(zone->FindAuthority(VRT_TASK_CHAT, 0), anonymous, 0);
    uint32_t code = 0;
    EXPECT_EQ(Join(*peer, u"nick", &code), u"");
    EXPECT_EQ(code, uint32_t(VRT_ERR_ACCESS_DENIED));
    vrtPermissionSet(zone->FindAuthority(VRT_TASK_CHAT, 0), anonymous, VRT_RIGHT_READ);
    // The same connection that was refused can join once a right is there: the refusal neither
    // ended the session nor kept the nickname taken.
    EXPECT_EQ(Join(*peer, u"nick"), u"nick");
}

TEST_F(Chat, TakenNicknamesGetTheAttemptNumberUpToFifty)
{
    CVRTChatServer* server = zone->GetChatServer();
    // Members added directly need no connection, so a test can occupy many nicknames cheaply.
    server->AddMember(nullptr, u"ann");
    auto peer = Connect(VRT_PROTOCOL_TCP);
    // The plain name counts as the first attempt, so the first number added is 2, not 1.
    EXPECT_EQ(Join(*peer, u"ann"), u"ann2");

    // With "bob" and "bob2" added below, this takes 49 names, "bob" to "bob49". The next peer gets
    // the fiftieth, "bob50"; the one after finds all fifty taken and is refused.
    for (int i = 3; i <= 49; ++i)
        server->AddMember(nullptr, CVRTString(u"bob") + CVRTString(std::to_string(i).c_str()));
    server->AddMember(nullptr, u"bob");
    server->AddMember(nullptr, u"bob2");
    auto second = Connect(VRT_PROTOCOL_TCP);
    EXPECT_EQ(Join(*second, u"bob"), u"bob50");
    auto third = Connect(VRT_PROTOCOL_TCP);
    uint32_t code = 0;
    EXPECT_EQ(Join(*third, u"bob", &code), u"");
    EXPECT_EQ(code, uint32_t(VRT_ERR_NAME_IN_USE));
}

TEST_F(Chat, LimitsOfMembersAndChannels)
{
    CVRTChatServer* server = zone->GetChatServer();
    // The channel "main" is there from the start and counts towards the channel limit.
    EXPECT_EQ(server->GetChannelCount(), 1u);
    EXPECT_NO_THROW(server->GetChannel(u"main", false));
    // Names "0" to "999" fill the server to its limit of 1000 members.
    for (uint32_t i = 0; i < CVRTChatServer::MemberLimit; ++i)
        server->AddMember(nullptr, CVRTString(std::to_string(i).c_str()));
    // The explicit failure after the call is needed: if nothing were thrown, the catch block would
    // be skipped and the test would pass unnoticed.
    try
    {
        server->AddMember(nullptr, u"one too many");
        ADD_FAILURE() << "member 1001 accepted";
    }
    catch (const CVRTException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), VRT_ERR_CHAT_FULL);
    }
    // Counting starts at 1 because "main" already takes one place: names "1" to "499" bring the
    // total to 500.
    for (uint32_t i = 1; i < CVRTChatServer::ChannelLimit; ++i)
        server->GetChannel(CVRTString(std::to_string(i).c_str()), true);
    try
    {
        server->GetChannel(u"one too many", true);
        ADD_FAILURE() << "channel 501 made";
    }
    catch (const CVRTException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), VRT_ERR_CHANNEL_FULL);
    }
    // Leaving a channel that never existed makes it, then fails: the request refuses earlier.
    CVRTChatServer* other = vrtZoneFindExact(u"games")->GetChatServer();
    // A different zone is used because the lobby's chat server is full by now. This one starts
    // with "main" alone and has no members.
    CVRTChatMember* member = other->AddMember(nullptr, u"solo");
    try
    {
        member->LeaveChannel(u"nowhere");
        ADD_FAILURE();
    }
    catch (const CVRTException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), VRT_ERR_USER_NOT_FOUND);
    }
    // The two channels are "main" and "nowhere", which the failed leave made before it threw.
    EXPECT_EQ(other->GetChannelCount(), 2u);
    member->JoinChannel(u"main");
    try
    {
        // Called directly, a second join throws this code. The same mistake sent as a request is
        // answered with VRT_ERR_ALREADY_ACTIVE, as the next test shows.
        member->JoinChannel(u"main");
        ADD_FAILURE();
    }
    catch (const CVRTException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), VRT_ERR_NAME_IN_USE);
    }
}

TEST_F(Chat, ChannelRequestsCheckMembership)
{
    auto peer = Connect(VRT_PROTOCOL_TCP);
    // The requests are kept in a table because they are sent before joining, and the fourth is
    // sent once more afterwards to show that its error changes.
    struct Case
    {
        const char* name;
        Bytes request;
        uint32_t purpose;
        uint32_t code; // before joining the chat server
    } cases[] = {
        {"join channel", Wire(vrtBuildJoinChannelRequest(kZone, u"room")), VRT_PURPOSE_JOIN_CHANNEL,
         VRT_ERR_USER_NOT_FOUND},
        {"leave channel", Wire(vrtBuildLeaveChannelRequest(kZone, u"room")), VRT_PURPOSE_LEAVE_CHANNEL,
         VRT_ERR_USER_NOT_FOUND},
        {"property", Wire(vrtBuildChatUserPropertyRequest(kZone, u"colour", VRTVARIANT())),
         VRT_PURPOSE_CHAT_USER_PROPERTY, VRT_ERR_USER_NOT_FOUND},
        {"message", Wire(vrtBuildChannelMessageRequest(kZone, u"room", u"hi")), VRT_PURPOSE_CHANNEL_MESSAGE,
         VRT_ERR_USER_NOT_FOUND},
        {"private", Request(VRT_PURPOSE_PRIVATE_MESSAGE, Text(u"ann") + Text(u"hi"), kZone),
         VRT_PURPOSE_PRIVATE_MESSAGE, VRT_ERR_USER_NOT_FOUND},
    };
    // None of these requests gets as far as its channel or recipient: the sender has no membership
    // yet, and that is what is reported.
    for (const Case& c : cases)
        EXPECT_EQ(ErrorCode(peer->Ask(c.request, c.purpose)), c.code) << c.name;

    ASSERT_EQ(Join(*peer, u"ann"), u"ann");
    // Once the sender is a member, the code is no longer "user not found" but the one for a
    // channel that the member is not in.
    EXPECT_EQ(ErrorCode(Channel(*peer, VRT_PURPOSE_LEAVE_CHANNEL, u"room")), uint32_t(VRT_ERR_NO_TRANSFER));
    // The refused leave made no channel.
    EXPECT_EQ(zone->GetChatServer()->GetChannelCount(), 1u);
    // A message to a channel the sender is not in.
    EXPECT_EQ(ErrorCode(peer->Ask(cases[3].request, VRT_PURPOSE_CHANNEL_MESSAGE)), uint32_t(VRT_ERR_NO_TRANSFER));
    // The channel "room" does not exist before this request, so joining makes it.
    EXPECT_EQ(Channel(*peer, VRT_PURPOSE_JOIN_CHANNEL, u"room").type, VRT_PACKET_REPLY);
    EXPECT_EQ(ErrorCode(Channel(*peer, VRT_PURPOSE_JOIN_CHANNEL, u"room")), uint32_t(VRT_ERR_ALREADY_ACTIVE));
    // Here the same code concerns the recipient, since the sender has joined by now.
    EXPECT_EQ(ErrorCode(peer->Ask(Request(VRT_PURPOSE_PRIVATE_MESSAGE, Text(u"nobody") + Text(u"hi"), kZone),
                                  VRT_PURPOSE_PRIVATE_MESSAGE)),
              uint32_t(VRT_ERR_USER_NOT_FOUND));
    VRTVARIANT colour;
    colour.SetString(u"blue");
    EXPECT_EQ(
        peer->Ask(Wire(vrtBuildChatUserPropertyRequest(kZone, u"colour", colour)), VRT_PURPOSE_CHAT_USER_PROPERTY).type,
        VRT_PACKET_REPLY);
    VRTVARIANT stored;
    // The reply only says that the request was accepted, so the stored value is read from the
    // member object itself.
    ASSERT_TRUE(zone->GetChatServer()->FindMember(u"ann")->GetProperty(u"colour", stored));
    EXPECT_EQ(std::u16string(stored.value.string), u"blue");
}

TEST_F(Chat, ListingsAreSortedAndRefuseOtherFlags)
{
    auto ann = Connect(VRT_PROTOCOL_TCP);
    auto bob = Connect(VRT_PROTOCOL_UDP);
    // A new chat server lists "main" only.
    Reply r = ann->Ask(Wire(vrtBuildListChannelsRequest(kZone)), VRT_PURPOSE_LIST_CHANNELS);
    // Ann has not joined yet, so listing channels needs no membership. The reply repeats the flags
    // and then carries the names.
    EXPECT_EQ(r.data, U32(1) + Text(u"main"));

    // Nicknames that differ only in case are different members, so "Zed" gets no number added. The
    // channels "room" and "Room" are kept apart in the same way.
    ASSERT_EQ(Join(*ann, u"zed"), u"zed");
    ASSERT_EQ(Join(*bob, u"Zed"), u"Zed");
    for (const char16_t* channel : {u"room", u"Room", u"a"})
        ASSERT_EQ(Channel(*ann, VRT_PURPOSE_JOIN_CHANNEL, channel).type, VRT_PACKET_REPLY);
    ASSERT_EQ(Channel(*bob, VRT_PURPOSE_JOIN_CHANNEL, u"room").type, VRT_PACKET_REPLY);
    r = ann->Ask(Wire(vrtBuildListChannelsRequest(kZone)), VRT_PURPOSE_LIST_CHANNELS);
    // The order follows character codes, not the alphabet: "R" (0x52) comes before "a" (0x61), so
    // "Room" leads and "room" is last.
    EXPECT_EQ(r.data, U32(1) + Text(u"Room") + Text(u"a") + Text(u"main") + Text(u"room"));
    r = bob->Ask(Wire(vrtBuildListChannelMembersRequest(kZone, u"room")), VRT_PURPOSE_LIST_CHANNEL_MEMBERS);
    // Each entry is the member's number followed by the nickname. "Zed" is listed before "zed"
    // although it joined later, because the nickname decides the order.
    EXPECT_EQ(r.data, U32(1) + U32(MemberId(u"Zed", zone)) + Text(u"Zed") + U32(MemberId(u"zed", zone)) + Text(u"zed"));
    // An empty channel lists only the flags.
    r = bob->Ask(Wire(vrtBuildListChannelMembersRequest(kZone, u"main")), VRT_PURPOSE_LIST_CHANNEL_MEMBERS);
    EXPECT_EQ(r.data, U32(1));

    // Flags 3 contains the accepted bit 1 and is still refused, so extra bits are not simply
    // ignored. Asking for the members of the missing channel "hall" is an error too, and does not
    // give an empty list.
    struct Case
    {
        const char* name;
        Bytes request;
        uint32_t purpose;
        uint32_t code;
    } cases[] = {
        {"channels, flags 0", Request(VRT_PURPOSE_LIST_CHANNELS, U32(0), kZone), VRT_PURPOSE_LIST_CHANNELS,
         VRT_ERR_BAD_VALUE},
        {"channels, flags 3", Request(VRT_PURPOSE_LIST_CHANNELS, U32(3), kZone), VRT_PURPOSE_LIST_CHANNELS,
         VRT_ERR_BAD_VALUE},
        {"channels, no zone", Request(VRT_PURPOSE_LIST_CHANNELS, U32(1), u"nowhere.games"), VRT_PURPOSE_LIST_CHANNELS,
         VRT_ERR_ZONE_NOT_FOUND},
        {"members, flags 2", Request(VRT_PURPOSE_LIST_CHANNEL_MEMBERS, U32(2) + Text(u"room"), kZone),
         VRT_PURPOSE_LIST_CHANNEL_MEMBERS, VRT_ERR_BAD_VALUE},
        {"members, no channel", Request(VRT_PURPOSE_LIST_CHANNEL_MEMBERS, U32(1) + Text(u"hall"), kZone),
         VRT_PURPOSE_LIST_CHANNEL_MEMBERS, VRT_ERR_CHANNEL_NOT_FOUND},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorCode(ann->Ask(c.request, c.purpose)), c.code) << c.name;
}

TEST_F(Chat, NotificationsReachOnlyChannelMembersOnTheSameListener)
{
    auto ann = Connect(VRT_PROTOCOL_TCP);
    auto bob = Connect(VRT_PROTOCOL_TCP);
    auto cid = Connect(VRT_PROTOCOL_TCP); // in the chat, not in the channel
    auto dee = Connect(VRT_PROTOCOL_UDP); // in the channel through the other listener
    ASSERT_EQ(Join(*ann, u"ann"), u"ann");
    ASSERT_EQ(Join(*bob, u"bob"), u"bob");
    ASSERT_EQ(Join(*cid, u"cid"), u"cid");
    ASSERT_EQ(Join(*dee, u"dee"), u"dee");
    ASSERT_EQ(Channel(*bob, VRT_PURPOSE_JOIN_CHANNEL, u"room").type, VRT_PACKET_REPLY);
    ASSERT_EQ(Channel(*dee, VRT_PURPOSE_JOIN_CHANNEL, u"room").type, VRT_PACKET_REPLY);
    ASSERT_EQ(Channel(*ann, VRT_PURPOSE_JOIN_CHANNEL, u"hall").type, VRT_PACKET_REPLY);
    // Throws away what bob has received so far, so that the one notice counted below can only come
    // from ann's join.
    bob->Take(VRT_PURPOSE_JOIN_CHANNEL);
    ASSERT_EQ(Channel(*ann, VRT_PURPOSE_JOIN_CHANNEL, u"room").type, VRT_PACKET_REPLY);
    // The number has to be read while ann is still a member. The notices checked at the end need
    // it after she has left, when this lookup would give 0.
    uint32_t annId = MemberId(u"ann", zone);

    std::vector<Reply> joins = bob->Take(VRT_PURPOSE_JOIN_CHANNEL);
    ASSERT_EQ(joins.size(), 1u);
    EXPECT_EQ(joins[0].type, VRT_PACKET_REPLY);
    EXPECT_EQ(joins[0].zone, u"lobby.games");
    // A join notice names the channel first, then the new member by number and nickname.
    EXPECT_EQ(joins[0].data, Text(u"room") + U32(annId) + Text(u"ann"));
    // Eight bytes for "room", six for "ann", four for the number and two more for each of the two
    // texts: 22 in all.
    EXPECT_EQ(joins[0].data.size(), 2 * 4 + 2 * 3 + 8u);
    EXPECT_TRUE(cid->Take(VRT_PURPOSE_JOIN_CHANNEL).empty());
    EXPECT_TRUE(dee->Take(VRT_PURPOSE_JOIN_CHANNEL).empty());
    // The member who joins gets the reply to the request, but no notice about itself.
    EXPECT_TRUE(ann->Take(VRT_PURPOSE_JOIN_CHANNEL).empty());

    // A channel message carries the sender's number.
    ASSERT_EQ(ann->Ask(Wire(vrtBuildChannelMessageRequest(kZone, u"room", u"hello")), VRT_PURPOSE_CHANNEL_MESSAGE).type,
              VRT_PACKET_REPLY);
    std::vector<Reply> messages = bob->Take(VRT_PURPOSE_CHANNEL_MESSAGE);
    ASSERT_EQ(messages.size(), 1u);
    // Unlike the join notice, a message puts the number first. It carries no nickname, so a client
    // has to know the number from a join notice or a member listing.
    EXPECT_EQ(messages[0].data, U32(annId) + Text(u"room") + Text(u"hello"));
    EXPECT_TRUE(cid->Take(VRT_PURPOSE_CHANNEL_MESSAGE).empty());
    EXPECT_TRUE(dee->Take(VRT_PURPOSE_CHANNEL_MESSAGE).empty());

    // A private message crosses listeners and names its sender.
    ASSERT_EQ(
        ann->Ask(Request(VRT_PURPOSE_PRIVATE_MESSAGE, Text(u"dee") + Text(u"psst"), kZone), VRT_PURPOSE_PRIVATE_MESSAGE)
            .type,
        VRT_PACKET_REPLY);
    std::vector<Reply> privates = dee->Take(VRT_PURPOSE_PRIVATE_MESSAGE);
    ASSERT_EQ(privates.size(), 1u);
    EXPECT_EQ(privates[0].data, Text(u"ann") + Text(u"psst"));

    // Leaving one channel: one notice with the channel and the number.
    ASSERT_EQ(Channel(*ann, VRT_PURPOSE_JOIN_CHANNEL, u"more").type, VRT_PACKET_REPLY);
    // Ann and bob now share "more" and "room", while "hall" is ann's alone. Leaving "hall" must
    // therefore tell bob nothing.
    ASSERT_EQ(Channel(*bob, VRT_PURPOSE_JOIN_CHANNEL, u"more").type, VRT_PACKET_REPLY);
    ASSERT_EQ(Channel(*ann, VRT_PURPOSE_LEAVE_CHANNEL, u"hall").type, VRT_PACKET_REPLY);
    EXPECT_TRUE(bob->Take(VRT_PURPOSE_LEAVE_CHANNEL).empty());
    // Leaving the chat server from two shared channels: two notices, in channel order.
    ASSERT_EQ(ann->Ask(Request(VRT_PURPOSE_LEAVE_CHAT, {}, kZone), VRT_PURPOSE_LEAVE_CHAT).type, VRT_PACKET_REPLY);
    std::vector<Reply> leaves = bob->Take(VRT_PURPOSE_LEAVE_CHANNEL);
    ASSERT_EQ(leaves.size(), 2u);
    // "more" comes first although "room" was joined earlier, so the notices follow channel names
    // and not the order of joining.
    EXPECT_EQ(leaves[0].data, Text(u"more") + U32(annId));
    EXPECT_EQ(leaves[1].data, Text(u"room") + U32(annId));
    // Eight bytes for "room", two more for the text and four for the number: 14 in all.
    EXPECT_EQ(leaves[1].data.size(), 2 * 4 + 6u);
    EXPECT_EQ(zone->GetChatServer()->FindMember(u"ann"), nullptr);
}

TEST_F(Chat, MembershipLapsesForMessagesAfterItsTimeout)
{
    auto ann = Connect(VRT_PROTOCOL_TCP);
    auto bob = Connect(VRT_PROTOCOL_TCP);
    ASSERT_EQ(Join(*ann, u"ann"), u"ann");
    ASSERT_EQ(Join(*bob, u"bob"), u"bob");
    ASSERT_EQ(Channel(*ann, VRT_PURPOSE_JOIN_CHANNEL, u"room").type, VRT_PACKET_REPLY);
    ASSERT_EQ(Channel(*bob, VRT_PURPOSE_JOIN_CHANNEL, u"room").type, VRT_PACKET_REPLY);
    // One step past the timeout is enough for both memberships to have lapsed. Ann's message is
    // still answered as a success, but it is not delivered to bob.
    vrtServerAdvanceClock(Settings().chatTimeout + 1);
    ASSERT_EQ(ann->Ask(Wire(vrtBuildChannelMessageRequest(kZone, u"room", u"late")), VRT_PURPOSE_CHANNEL_MESSAGE).type,
              VRT_PACKET_REPLY);
    EXPECT_TRUE(bob->Take(VRT_PURPOSE_CHANNEL_MESSAGE).empty());
    // Takes the same amount off again, so that the code that runs after this test sees the
    // ordinary time.
    vrtServerAdvanceClock(-int64_t(Settings().chatTimeout + 1));
}

TEST_F(Chat, ADisconnectedMemberLeavesWithNotices)
{
    auto ann = Connect(VRT_PROTOCOL_TCP);
    auto bob = Connect(VRT_PROTOCOL_TCP);
    ASSERT_EQ(Join(*ann, u"ann"), u"ann");
    ASSERT_EQ(Join(*bob, u"bob"), u"bob");
    ASSERT_EQ(Channel(*ann, VRT_PURPOSE_JOIN_CHANNEL, u"room").type, VRT_PACKET_REPLY);
    ASSERT_EQ(Channel(*bob, VRT_PURPOSE_JOIN_CHANNEL, u"room").type, VRT_PACKET_REPLY);
    // Destroying the peer drops the connection without any leave or logout request, so the server
    // has to find out by itself. This is why the checks below wait instead of testing once.
    ann.reset();
    EXPECT_TRUE(Eventually([&] { return zone->GetChatServer()->FindMember(u"ann") == nullptr; }));
    // The notices go out when the leaving session lets the chat lock go, which may be after the
    // member is gone from the server: wait for bob's, then make sure no second one follows.
    std::vector<Reply> leaves;
    // What Take returns is gathered over several polls, since notices handed out in one poll do
    // not come back in the next.
    EXPECT_TRUE(Eventually([&] {
        for (Reply& r : bob->Take(VRT_PURPOSE_LEAVE_CHANNEL))
            leaves.push_back(r);
        return !leaves.empty();
    }));
    EXPECT_TRUE(bob->Take(VRT_PURPOSE_LEAVE_CHANNEL).empty());
    EXPECT_EQ(leaves.size(), 1u);
    // The nickname is free again.
    auto again = Connect(VRT_PROTOCOL_TCP);
    EXPECT_EQ(Join(*again, u"ann"), u"ann");
    // Joining a second time leaves the first membership: no member is left behind.
    EXPECT_EQ(Join(*again, u"anna"), u"anna");
    EXPECT_EQ(zone->GetChatServer()->FindMember(u"ann"), nullptr);
    // The two members are bob and "anna". A count of 3 would mean that the nickname "ann" had left
    // a stale member behind.
    EXPECT_EQ(zone->GetChatServer()->GetMemberCount(), 2u);
}

TEST_F(Chat, AZoneDestroyedUnderItsMembersLetsThemGo)
{
    auto ann = Connect(VRT_PROTOCOL_TCP);
    auto dee = Connect(VRT_PROTOCOL_UDP);
    ASSERT_EQ(Join(*ann, u"ann"), u"ann");
    ASSERT_EQ(Join(*dee, u"dee"), u"dee");
    ASSERT_EQ(Channel(*ann, VRT_PURPOSE_JOIN_CHANNEL, u"room").type, VRT_PACKET_REPLY);
    // Both members are still joined, one through each listener, when their zone goes.
    vrtZoneDestroy(vrtZoneFindExact(kZone));
    // Every later chat request, the logout and the reset find no member (and so reach no
    // freed chat server). A zone destroyed while a session still holds it ends, with its chat
    // server, when that session lets it go: until then a leave may still be answered.
    EXPECT_TRUE(Eventually([&] {
        return ErrorCode(Channel(*ann, VRT_PURPOSE_LEAVE_CHANNEL, u"room")) == uint32_t(VRT_ERR_USER_NOT_FOUND);
    }));
    // Dee sends no chat request after the zone is gone, so the logout itself has to cope with a
    // membership whose zone no longer exists.
    EXPECT_EQ(dee->Ask(Request(VRT_PURPOSE_LOGOUT, {}, kZone), VRT_PURPOSE_LOGOUT).type, VRT_PACKET_REPLY);
    ann.reset();
    // The listeners are removed inside the test, so that ending their sessions is also tried with
    // the zone already destroyed.
    vrtServerRemoveListener(VRT_PROTOCOL_TCP, 0);
    vrtServerRemoveListener(VRT_PROTOCOL_UDP, 0);
}
