// The network client against a scripted packet server on the loopback interface.
#include "ClientFixture.h"

#include <cstdio>
#include <cstring>
#include <random>

using namespace fixture;

namespace
{

// Answers every request but the login with an error reply, so each operation's requests
// show without any follow-up of the client's own.
std::vector<Bytes> RefuseAllButLogin(const Received& r, FixtureServer&)
{
    // Type 2 is the success reply. The login has to get one so that the operation's own request,
    // queued behind it, is sent and recorded.
    if (r.purpose == VRT_PURPOSE_LOGIN)
        return {MakePacket(2, r.purpose, r.zone)};
    // The error reply carries one 32-bit code as its data.
    Bytes code;
    PutDWord(code, 3);
    return {MakePacket(4, r.purpose, r.zone, code)};
}

// A script that leaves one purpose unanswered, so its request stays pending.
Script HoldBack(uint32_t held)
{
    // The purpose is captured by value because the returned script runs long after HoldBack has
    // returned.
    return [held](const Received& r, FixtureServer& s) -> std::vector<Bytes> {
        if (r.purpose == held)
            return {};
        // The login and the other purposes still get the default answer, so the queue moves up to
        // the held request and stops there.
        return EchoEmpty(r, s);
    };
}

// TestClock is a plain function without captures, so the time it reports has to live in a global.
// It is atomic because the test moves it while the client may be reading it from another thread.
std::atomic<int64_t> g_now{1000};
int64_t TestClock()
{
    return g_now.load();
}

} // namespace

// Runs each client call against its own server, zone and client, so the purposes a server records
// belong to one row alone. A list that starts with 2 means the call logs in first. The later rows
// go out without a login, and the last one sends the server nothing.
TEST_F(ClientTest, EachOperationSendsItsRequestsAfterTheLoginItNeeds)
{
    struct Row
    {
        const char* name;
        std::function<bool(CVRTClient*)> call;
        std::vector<uint32_t> purposes;
    };
    // The chat property row holds this value by reference, so it is declared before the table and
    // outlives the calls.
    VRTVARIANT value;
    value.SetInt32(5);
    const std::vector<Row> rows = {
        {"host game", [](CVRTClient* c) { return vrtClientHostGame(c, true); }, {2, 4}},
        {"game list", [](CVRTClient* c) { return vrtClientGetGameList(c, u"*.x"); }, {2, 9}},
        {"join chat", [](CVRTClient* c) { return vrtClientJoinChatServer(c); }, {2, 10, 15}},
        {"download", [](CVRTClient* c) { return vrtClientDownload(c, u"a.bin", u"/dev/null", 0, 0, 0, 0); }, {2, 19}},
        {"error report", [](CVRTClient* c) { return vrtClientSendErrorReport(c, 0, u"", 0, u"", "r", 1); }, {2, 28}},
        {"report query", [](CVRTClient* c) { return vrtClientGetErrorReports(c, 1, u"x"); }, {2, 30}},
        {"modules", [](CVRTClient* c) { return vrtClientGetErrorRepModuleList(c, 7); }, {2, 33}},
        {"call stack", [](CVRTClient* c) { return vrtClientGetErrorRepCallStack(c, 7); }, {2, 34}},
        {"registers", [](CVRTClient* c) { return vrtClientGetErrorRepRegisterList(c, 7); }, {2, 35}},
        {"catalogue", [](CVRTClient* c) { return vrtClientGetContentCatalog(c, 0); }, {2, 29}},
        {"console login", [](CVRTClient* c) { return vrtClientConsoleLogin(c); }, {2, 25}},
        {"pulse", [](CVRTClient* c) { return vrtClientHostPulse(c); }, {5}},
        {"chat property", [&](CVRTClient* c) { return vrtClientSetChatUserProperty(c, u"p", &value); }, {14}},
        {"join channel", [](CVRTClient* c) { return vrtClientJoinChatChannel(c, u"c"); }, {12, 16}},
        {"leave channel", [](CVRTClient* c) { return vrtClientLeaveChatChannel(c, u"c"); }, {13}},
        {"chat message", [](CVRTClient* c) { return vrtClientSendChatMsg(c, u"c", nullptr); }, {17}},
        {"console logout", [](CVRTClient* c) { return vrtClientConsoleLogout(c); }, {26}},
        {"console command", [](CVRTClient* c) { return vrtClientConsoleSendString(c, 3, u"ls"); }, {27}},
        {"catalogue by web", [](CVRTClient* c) { return vrtClientGetContentCatalog(c, 1); }, {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        FixtureServer own;
        own.SetScript(RefuseAllButLogin);
        std::u16string zone = NewZoneName();
        // The zone must be registered with the server's port before the call. A client whose home
        // zone is unknown sends nothing, as AMissingHomeZoneHoldsTheQueue shows.
        ASSERT_TRUE(AddAuthority(zone, own.Port(), 0x7F));
        CVRTClient* c = vrtClientCreate(nullptr);
        vrtClientSetHomeZone(c, zone.c_str());
        EventLog events;
        vrtClientSetEventCallback(c, EventLog::Callback, &events);
        EXPECT_TRUE(row.call(c));
        // Every request is answered, so the last answer means nothing more is coming.
        events.WaitFor([&](const std::vector<Event>& e) {
            // Event 4 is raised for a received packet, so the count matches once each expected
            // request has its answer. For the row with no purposes 0 equals 0 and the wait ends at
            // once. The wait's result is not asserted: a request that never comes shows as a
            // difference in the comparison below.
            return std::count_if(e.begin(), e.end(), [](const Event& x) { return x.event == 4; }) ==
                   static_cast<long>(row.purposes.size());
        });
        EXPECT_EQ(own.Purposes(), row.purposes);
        for (const Received& r : own.Requests())
        {
            // These purposes are left out because they need not carry the home zone: a list
            // request has the filter in that field and a host request has the game's own zone
            // name.
            if (r.purpose != 4 && r.purpose != 5 && r.purpose != 9)
            {
                EXPECT_EQ(r.zone, zone);
            }
        }
        // The client holds a pointer to the event log and a connection to the server, so it goes
        // before those two locals leave scope.
        vrtClientDestroy(c);
    }
}

// Two list requests, each with its own login before it, give four packets: login, list, login,
// list. Indexes 0 and 2 are therefore the two logins to compare.
TEST_F(ClientTest, LoginCarriesNameAndPasswordAndUserDataUntilCleared)
{
    vrtClientSetLoginName(client, u"ann");
    vrtClientSetLoginPassword(client, u"pw");
    // The length is passed explicitly, so the literal's closing zero is not part of the user data.
    vrtClientSetLoginUserData(client, 2, "\x01\x02");
    ASSERT_TRUE(vrtClientGetGameList(client, u"*.x"));
    // The first login must have left before the user data is cleared, or it could go out without
    // the two bytes.
    ASSERT_TRUE(server.WaitForRequests(2));
    vrtClientSetLoginUserData(client, 0, nullptr);
    ASSERT_TRUE(vrtClientGetGameList(client, u"*.x"));
    ASSERT_TRUE(server.WaitForRequests(4));
    std::vector<Received> sent = server.Requests();
    // Name and password are UTF-16 with the low byte first, each closed by a two-byte zero, and
    // the user data follows with nothing between. That makes 8 bytes for the name, 6 for the
    // password and 2 for the data, 16 in all.
    Bytes expected = {'a', 0, 'n', 0, 'n', 0, 0, 0, 'p', 0, 'w', 0, 0, 0, 1, 2};
    EXPECT_EQ(sent[0].data, expected);
    // Without user data the login simply ends after the password, at 14 bytes.
    expected.resize(expected.size() - 2);
    EXPECT_EQ(sent[2].data, expected);
    // The filter travels in the packet's zone field rather than in its data.
    EXPECT_EQ(sent[1].zone, u"*.x");
}

// Holds back the answer to the list request to show that the next request is not sent until that
// answer comes. The event numbers trace the same order from the client's side.
TEST_F(ClientTest, RequestsTravelOneAtATimeWithConnectSendAndPacketEvents)
{
    server.SetScript(HoldBack(VRT_PURPOSE_LIST_ZONES));
    ASSERT_TRUE(vrtClientGetGameList(client, u"*.x"));
    ASSERT_TRUE(vrtClientLeaveChatChannel(client, u"c"));
    ASSERT_TRUE(server.WaitForRequests(2));
    // Waiting for the fourth event gives the client time to report the send of the list request
    // before the exact comparison.
    ASSERT_TRUE(log.WaitForCount(4));
    // The leave request waits behind the unanswered list request.
    EXPECT_EQ(server.Purposes(), (std::vector<uint32_t>{2, 9}));
    // Event 1 is the connect, then 5 and 4 are the login sent and answered, and the last 5 is the
    // list request sent.
    EXPECT_EQ(log.Numbers(), (std::vector<int>{1, 5, 4, 5}));
    // This is the answer the script kept back. It raises event 4, and then the leave request adds
    // a 5 and a 4, seven events in all.
    server.Send(MakePacket(2, 9, u"*.x"));
    ASSERT_TRUE(server.WaitForRequests(3));
    ASSERT_TRUE(log.WaitForCount(7));
    EXPECT_EQ(server.Purposes(), (std::vector<uint32_t>{2, 9, 13}));
    EXPECT_EQ(log.Numbers(), (std::vector<int>{1, 5, 4, 5, 4, 5, 4}));
    EXPECT_TRUE(vrtClientIsConnected(client));
}

// Uses the leave request because it needs no login, which keeps each connection down to three
// events: connect, send and packet.
TEST_F(ClientTest, AServerCloseRaisesEventThreeAndTheNextRequestReconnects)
{
    ASSERT_TRUE(vrtClientLeaveChatChannel(client, u"c"));
    ASSERT_TRUE(log.WaitForCount(3));
    server.CloseConnection();
    // The fourth event is the close itself. Waiting for it means the client has noticed the lost
    // connection before its state is checked.
    ASSERT_TRUE(log.WaitForCount(4));
    EXPECT_EQ(log.Numbers().back(), 3);
    EXPECT_FALSE(vrtClientIsConnected(client));
    ASSERT_TRUE(vrtClientLeaveChatChannel(client, u"c"));
    ASSERT_TRUE(log.WaitForCount(7));
    // The second connection repeats 1, 5, 4 in full, so the client opened a new connection for the
    // request, as the accept count of 2 confirms.
    EXPECT_EQ(log.Numbers(), (std::vector<int>{1, 5, 4, 3, 1, 5, 4}));
    EXPECT_EQ(server.Accepted(), 2);
}

// Builds a queue with the list request pending and two more behind it, then sends a success reply
// for a purpose the client did not ask for. The client must drop what is queued and tell the host
// nothing about that reply.
TEST_F(ClientTest, AnUnaskedReplyEmptiesTheQueueWithoutAnEvent)
{
    server.SetScript(HoldBack(VRT_PURPOSE_LIST_ZONES));
    ASSERT_TRUE(vrtClientGetGameList(client, u"*.x"));
    ASSERT_TRUE(vrtClientLeaveChatChannel(client, u"c"));
    ASSERT_TRUE(vrtClientSendChatMsg(client, u"c", u"hi"));
    // Connect, login sent, login answered and list sent make four events, so the list request is
    // certainly the pending one when the stray reply arrives.
    ASSERT_TRUE(log.WaitForCount(4));
    server.Send(MakePacket(2, VRT_PURPOSE_REPORT_MODULES, home));
    // A notification behind it shows the client has handled the unasked reply.
    server.Send(MakePacket(2, VRT_PURPOSE_CHANNEL_MESSAGE, home));
    // Only the notification may add an event. Packets on one connection arrive in order, so the
    // fifth event also proves that the earlier stray reply is done with.
    ASSERT_TRUE(log.WaitForCount(5));
    // The dropped requests never go out: the next request is the first the server sees.
    ASSERT_TRUE(vrtClientConsoleLogout(client));
    ASSERT_TRUE(server.WaitForRequests(3));
    // The leave and chat requests, 13 and 17, would stand between 9 and 26 had they survived.
    EXPECT_EQ(server.Purposes(), (std::vector<uint32_t>{2, 9, 26}));
    for (const Event& e : log.Events())
        EXPECT_NE(e.purpose, static_cast<uint32_t>(VRT_PURPOSE_REPORT_MODULES));
}

// Contrast with the unasked reply above: a channel message is a notification, so it reaches the
// host as an event, and the queue moves on instead of being emptied.
TEST_F(ClientTest, ANotificationReachesTheHostAndCompletesThePendingRequest)
{
    server.SetScript(HoldBack(VRT_PURPOSE_LIST_ZONES));
    ASSERT_TRUE(vrtClientGetGameList(client, u"*.x"));
    ASSERT_TRUE(vrtClientLeaveChatChannel(client, u"c"));
    ASSERT_TRUE(log.WaitForCount(4));
    server.Send(MakePacket(2, VRT_PURPOSE_CHANNEL_MESSAGE, home));
    // The list request never gets its own answer here. The third request can go out only because
    // the notification counted as completing it.
    ASSERT_TRUE(server.WaitForRequests(3));
    EXPECT_EQ(server.Purposes().back(), static_cast<uint32_t>(VRT_PURPOSE_LEAVE_CHANNEL));
    // Index 4 is the fifth event, the first after connect, login sent, login answered and list
    // sent.
    std::vector<Event> events = log.Events();
    EXPECT_EQ(events[4].event, 4);
    EXPECT_EQ(events[4].purpose, static_cast<uint32_t>(VRT_PURPOSE_CHANNEL_MESSAGE));
}

// Requests are accepted while the home zone has no known authority, but they stay in the queue
// without a connection attempt.
TEST_F(ClientTest, AMissingHomeZoneHoldsTheQueue)
{
    const std::u16string missing = NewZoneName();
    vrtClientSetHomeZone(client, missing.c_str());
    // Queuing returns once the worker has tried to send: nothing was connected or sent.
    ASSERT_TRUE(vrtClientLeaveChatChannel(client, u"c"));
    EXPECT_TRUE(log.Events().empty());
    // Adding the authority afterwards does not release the queue. The next request is accepted as
    // well, yet the server still sees no connection.
    ASSERT_TRUE(AddAuthority(missing, server.Port(), 0x7F));
    ASSERT_TRUE(vrtClientLeaveChatChannel(client, u"c"));
    EXPECT_TRUE(log.Events().empty());
    EXPECT_EQ(server.Accepted(), 0);
}

// The table covers calls refused at once, with the error code each one leaves. The second half
// covers refusals that depend on what the client is already doing: a running download and a hosted
// game.
TEST_F(ClientTest, ArgumentErrorsSetTheirCodes)
{
    std::u16string noContent = NewZoneName();
    // With 0x01 in place of the 0x7F used elsewhere the zone exists but has no content authority,
    // which is what the last row needs.
    ASSERT_TRUE(AddAuthority(noContent, server.Port(), 0x01));
    // This client starts without a home zone. The row that expects code 5 must therefore come
    // before the one that expects 6, since that one sets the zone.
    CVRTClient* other = vrtClientCreate(nullptr);
    struct Row
    {
        const char* name;
        std::function<bool()> call;
        int code;
    };
    // The rows keep their order when run. Code 2 goes with a null argument and 3 with a method or
    // address that is not accepted, such as an address without a slash between host and path.
    const std::vector<Row> rows = {
        {"null client", [] { return vrtClientSetLoginName(nullptr, u"a"); }, 2},
        {"null name", [&] { return vrtClientSetLoginName(client, nullptr); }, 2},
        {"null filter", [&] { return vrtClientGetGameList(client, nullptr); }, 2},
        {"null channel", [&] { return vrtClientSendChatMsg(client, nullptr, u"x"); }, 2},
        {"method 2", [&] { return vrtClientSendErrorReport(client, 2, u"h/p", 80, u"", "x", 1); }, 3},
        {"no slash", [&] { return vrtClientSendErrorReport(client, 1, u"host", 80, u"", "x", 1); }, 3},
        {"user report method 0",
         [&] { return vrtClientSendUserReport(client, 0, u"h/p", 80, u"t", u"", u"", u"", u""); }, 3},
        {"catalogue method 2", [&] { return vrtClientGetContentCatalog(client, 2); }, 3},
        {"no home zone", [&] { return vrtClientDownload(other, u"a", u"/dev/null", 0, 0, 0, 0); }, 5},
        {"no content authority",
         [&] {
             vrtClientSetHomeZone(other, noContent.c_str());
             return vrtClientDownload(other, u"a", u"/dev/null", 0, 0, 0, 0);
         },
         6},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Clears the code of the row before, so a call that fails without setting one cannot pass
        // on a leftover value.
        vrtResetLastError();
        EXPECT_FALSE(row.call());
        EXPECT_EQ(vrtGetLastError(), row.code);
    }
    vrtClientDestroy(other);

    // The unanswered start request keeps the first download running, so the second call finds it
    // in the way and fails with 22.
    server.SetScript(HoldBack(VRT_PURPOSE_START_DOWNLOAD));
    ASSERT_TRUE(vrtClientDownload(client, u"a", u"/dev/null", 0, 0, 0, 0));
    EXPECT_FALSE(vrtClientDownload(client, u"b", u"/dev/null", 0, 0, 0, 0));
    EXPECT_EQ(vrtGetLastError(), 22);
    // Once the client is hosting, its home zone is fixed and the change is refused with 17.
    // AFailedUdpBindLeavesTheClientNotHosting checks the opposite case.
    ASSERT_TRUE(vrtClientHostGame(client, true));
    EXPECT_FALSE(vrtClientSetHomeZone(client, u"elsewhere"));
    EXPECT_EQ(vrtGetLastError(), 17);
}

// The disconnect is requested while the list request is pending. The connection must stay up until
// its reply has been delivered.
TEST_F(ClientTest, DisconnectWhenIdleWaitsForTheLastReply)
{
    server.SetScript(HoldBack(VRT_PURPOSE_LIST_ZONES));
    ASSERT_TRUE(vrtClientGetGameList(client, u"*.x"));
    ASSERT_TRUE(log.WaitForCount(4));
    ASSERT_TRUE(vrtClientDisconnect(client, VRT_DISCONNECT_WHEN_IDLE));
    // The call has already returned true, but the pending request keeps the connection open.
    EXPECT_TRUE(vrtClientIsConnected(client));
    server.Send(MakePacket(2, 9, u"*.x"));
    ASSERT_TRUE(log.WaitForCount(5));
    // The connection closes some time after the reply's event, so its state is polled rather than
    // read once.
    ASSERT_TRUE(Eventually([&] { return !vrtClientIsConnected(client); }));
}

// Disconnects from within the callback that delivers the list reply. The call is accepted there,
// but the connection is closed only after the callback, and the leave request still in the queue
// goes with it.
TEST_F(ClientTest, DisconnectInsideTheCallbackIsDeferredAndDropsTheQueue)
{
    server.SetScript(HoldBack(VRT_PURPOSE_LIST_ZONES));
    log.SetHook([](CVRTClient* c, const Event& e) {
        // The script holds the list reply back, so the hook acts only when the test sends it,
        // after the leave request has been queued.
        if (e.event == 4 && e.purpose == VRT_PURPOSE_LIST_ZONES)
        {
            EXPECT_TRUE(vrtClientDisconnect(c, 0));
            // Still connected inside the callback, even though the disconnect has just been
            // accepted.
            EXPECT_TRUE(vrtClientIsConnected(c));
        }
    });
    ASSERT_TRUE(vrtClientGetGameList(client, u"*.x"));
    ASSERT_TRUE(vrtClientLeaveChatChannel(client, u"c"));
    ASSERT_TRUE(log.WaitForCount(4));
    server.Send(MakePacket(2, 9, u"*.x"));
    ASSERT_TRUE(log.WaitForCount(5));
    ASSERT_TRUE(Eventually([&] { return !vrtClientIsConnected(client); }));
    // The leave request was dropped with the disconnect; the next request reconnects.
    log.SetHook(nullptr);
    ASSERT_TRUE(vrtClientConsoleLogout(client));
    ASSERT_TRUE(server.WaitForRequests(3));
    // The leave request, 13, is missing between 9 and 26, and the logout went out on the new
    // connection without a second login.
    EXPECT_EQ(server.Purposes(), (std::vector<uint32_t>{2, 9, 26}));
}

// Follows a hosted game from registration through one pulse to the stop. The server assigns zone
// id 77, and the later packets must carry it to show that the client took it from the reply.
TEST_F(ClientTest, HostingRegistersTheGameZonePulsesAfterTheLifetimeAndStops)
{
    // The clock is a global and keeps its value between tests, so it is set here before the client
    // reads it.
    g_now = 1000;
    client->SetClock(TestClock);
    vrtClientSetGameDescription(client, "ab", 2);
    const std::u16string gameZone = u"Tumblix." + home;
    server.SetScript([&](const Received& r, FixtureServer& s) -> std::vector<Bytes> {
        if (r.purpose != VRT_PURPOSE_HOST_GAME)
            return EchoEmpty(r, s);
        // The reply repeats the registration data with the id written over its zeros. The id is
        // four bytes, low byte first, starting at offset 15.
        Bytes reply = r.data;
        reply[15] = 77; // the zone id the server assigns
        std::vector<Bytes> out = {MakePacket(2, 4, r.zone, reply)};
        return out;
    });
    ASSERT_TRUE(vrtClientHostGame(client, true));
    ASSERT_TRUE(server.WaitForRequests(2));
    // The fifth event is the host reply, after connect, login sent, login answered and host
    // request sent. The id must have arrived before the pulse and the stop are built.
    ASSERT_TRUE(log.WaitForCount(5));

    // Bytes 3 and 4, 0x58 and 0x02, are 600 with the low byte first, the lifetime that the clock
    // passes below. The id at offset 15 is still zero in the request. At offset 26 stands the
    // length 2 of the description, whose bytes "ab" close the packet.
    Bytes data = {1, 0, 1, 0x58, 0x02, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,   0,
                  0, 0, 0, 0x79, 0x4F, 0, 0, 0, 0, 0, 2, 0, 0, 0, 'a', 'b'};
    EXPECT_EQ(server.Requests()[1].raw, MakePacket(1, 4, gameZone, data));

    // No pulse while the registration is fresh; one once the lifetime has passed.
    client->RunTimeoutStep();
    // 601 past the registration is just over the lifetime of 600, so the next timeout step has to
    // send a pulse.
    g_now = 1000 + 601;
    client->RunTimeoutStep();
    ASSERT_TRUE(server.WaitForRequests(3));
    Bytes pulse;
    // The pulse opens with the assigned id and closes with the description, here without a length
    // before it.
    PutDWord(pulse, 77);
    PutDWord(pulse, 1);
    pulse.push_back('a');
    pulse.push_back('b');
    EXPECT_EQ(server.Requests()[2].purpose, 5u);
    EXPECT_EQ(server.Requests()[2].data, pulse);

    // Calling with false ends the hosting. The stop packet goes to the same game zone as the
    // registration and holds nothing but the id.
    ASSERT_TRUE(vrtClientHostGame(client, false));
    ASSERT_TRUE(server.WaitForRequests(4));
    Bytes stop;
    PutDWord(stop, 77);
    EXPECT_EQ(server.Requests()[3].purpose, 7u);
    EXPECT_EQ(server.Requests()[3].zone, gameZone);
    EXPECT_EQ(server.Requests()[3].data, stop);
}

// Both variants send a host reply the client must not take the id from. The stop request then
// shows which id the client holds.
TEST_F(ClientTest, HostReplyForAnotherZoneOrTooShortKeepsTheZoneId)
{
    for (int variant = 0; variant < 2; ++variant)
    {
        SCOPED_TRACE(variant);
        FixtureServer own;
        std::u16string zone = NewZoneName();
        ASSERT_TRUE(AddAuthority(zone, own.Port(), 0x7F));
        own.SetScript([variant](const Received& r, FixtureServer& s) -> std::vector<Bytes> {
            if (r.purpose != VRT_PURPOSE_HOST_GAME)
                return EchoEmpty(r, s);
            Bytes reply = r.data;
            reply[15] = 77;
            // The id fills offsets 15 to 18, so 17 bytes cut it in half: the 77 is there, but the
            // field is incomplete.
            if (variant == 1)
                reply.resize(17);
            // Variant 0 has complete data but names a zone the client did not register.
            return {MakePacket(2, 4, variant == 0 ? u"other" : r.zone, reply)};
        });
        CVRTClient* c = vrtClientCreate(u"G");
        vrtClientSetHomeZone(c, zone.c_str());
        ASSERT_TRUE(vrtClientHostGame(c, true));
        ASSERT_TRUE(vrtClientHostGame(c, false));
        ASSERT_TRUE(own.WaitForRequests(3));
        // After the login and the host request the third packet is the stop. Its id is still zero
        // rather than 77.
        EXPECT_EQ(own.Requests()[2].data, Bytes(4, 0));
        vrtClientDestroy(c);
    }
}

TEST_F(ClientTest, AFailedUdpBindLeavesTheClientNotHosting)
{
    // Port 0 lets the system choose a free port. The socket stays open until the end of the test
    // so that the client's own bind to that port fails.
    VRTSOCKET taken = vrtCreateSocket(VRT_PROTOCOL_UDP, 0);
    ASSERT_NE(taken, VRT_INVALID_SOCKET);
    vrtClientSetLocalUDPPort(client, vrtGetSocketPort(taken));
    EXPECT_FALSE(vrtClientHostGame(client, true));
    EXPECT_EQ(vrtGetLastError(), 7);
    // Not hosting, so the home zone may still change.
    EXPECT_TRUE(vrtClientSetHomeZone(client, home.c_str()));
    vrtCloseSocket(taken);
}

// ---- Downloads ------------------------------------------------------------------------

namespace
{

// Plays the server side of a download. The start request fixes the byte range, and each chunk
// request then names only an index, which is turned into an offset from that range. The fault
// switches spoil single parts of the replies and leave the rest as it should be.
struct ContentServer
{
    Bytes content;
    uint32_t flags = 1;
    // Faults to inject into the chunk replies.
    bool badCrc = false;
    int badCrcReplies = 0; // the first replies of chunk 0 whose CRC is spoiled
    bool wrongIndex = false;
    bool shortStart = false;

    std::vector<Bytes> Answer(const Received& r)
    {
        // The client reports a failed download with an error reply of its own. It is recorded by
        // the fixture but must not be answered.
        if (r.type != VRT_PACKET_REQUEST)
            return {};
        if (r.purpose == VRT_PURPOSE_START_DOWNLOAD)
        {
            uint64_t first = GetQWord(r.data, 0);
            uint64_t end = GetQWord(r.data, 8);
            // An end of 0 asks for everything, and an end past the content is cut back. With 1000
            // bytes of content, 0 and 5000 both become 1000.
            if (end == 0 || end > content.size())
                end = content.size();
            Bytes reply;
            PutQWord(reply, first);
            PutQWord(reply, end);
            PutDWord(reply, flags);
            // The whole reply is 20 bytes: two 64-bit offsets and the 32-bit flags. Cutting it to
            // 12 ends it in the middle of the second offset.
            if (shortStart)
                reply.resize(12);
            // Kept for the chunk requests that follow, since those do not repeat the range.
            start = first;
            this->end = end;
            return {MakePacket(2, 19, r.zone, reply)};
        }
        if (r.purpose == VRT_PURPOSE_CONTENT_CHUNK)
        {
            uint64_t index = GetQWord(r.data, 0);
            // Both limits are capped at the end of the range. For 40000 bytes, index 1 covers
            // 32768 to 40000, which is 7232 bytes. For 65536 bytes, index 2 starts at the end and
            // gives an empty chunk.
            uint64_t from = std::min<uint64_t>(start + index * 32768, end);
            uint64_t to = std::min<uint64_t>(from + 32768, end);
            Bytes reply;
            // A chunk reply is the 64-bit index, the 32-bit checksum and then the bytes. An index
            // 5 too high is one the client has not asked for.
            PutQWord(reply, wrongIndex ? index + 5 : index);
            uint32_t crc = vrtGetBlockChecksum(content.data() + from, static_cast<uint32_t>(to - from), 0xFFFFFFFF);
            // The counter goes down only on replies for chunk 0 while badCrc is off. Starting from
            // 3, the first three replies are spoiled and the fourth finds 0 and is sent as it
            // should be.
            const bool spoiled = badCrc || (index == 0 && badCrcReplies-- > 0);
            // Flipping one bit of the checksum is enough for a mismatch, and the chunk's bytes
            // themselves stay correct.
            PutDWord(reply, spoiled ? crc ^ 1 : crc);
            reply.insert(reply.end(), content.begin() + static_cast<long>(from),
                         content.begin() + static_cast<long>(to));
            return {MakePacket(2, 21, r.zone, reply)};
        }
        // The login and the request that ends the download need no data, only a success.
        return {MakePacket(2, r.purpose, r.zone)};
    }

    // The range of the running download, valid from the start request on. Chunk replies are
    // computed from it.
    uint64_t start = 0;
    uint64_t end = 0;
};

// A file that cannot be opened gives an empty result, the same as an empty file.
Bytes ReadFile(const std::string& path)
{
    Bytes bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    // An int, because fgetc returns EOF outside the range of a byte. In a char, a 0xFF in the file
    // could be taken for the end.
    int c;
    while ((c = fgetc(f)) != EOF)
        bytes.push_back(static_cast<uint8_t>(c));
    fclose(f);
    return bytes;
}

std::string TempPath(const char* name)
{
    // The process id keeps test programs running at the same time apart, and the removal stops a
    // file left by an earlier run from passing as a fresh download.
    std::string path = ::testing::TempDir() + name + std::to_string(getpid());
    remove(path.c_str());
    return path;
}

} // namespace

TEST_F(ClientTest, DownloadsArriveByteExactChunkByChunk)
{
    struct Row
    {
        uint32_t size;
        std::vector<uint64_t> chunks;
    };
    // The sizes cover both ways a download can end. 40000 bytes end with a short second chunk.
    // 65536 bytes are exactly two full chunks, so the client asks for a third, which comes back
    // empty and marks the end.
    for (const Row& row : {Row{40000, {0, 1}}, Row{65536, {0, 1, 2}}})
    {
        SCOPED_TRACE(row.size);
        FixtureServer own;
        std::u16string zone = NewZoneName();
        ASSERT_TRUE(AddAuthority(zone, own.Port(), 0x7F));
        ContentServer content;
        // Seeding with the size gives the same bytes on each run, so a failure can be repeated.
        std::mt19937 random(row.size);
        for (uint32_t i = 0; i < row.size; ++i)
            content.content.push_back(static_cast<uint8_t>(random()));
        own.SetScript([&](const Received& r, FixtureServer&) { return content.Answer(r); });
        CVRTClient* c = vrtClientCreate(nullptr);
        vrtClientSetHomeZone(c, zone.c_str());
        std::string path = TempPath("download");
        std::u16string path16(path.begin(), path.end());
        ASSERT_TRUE(vrtClientDownload(c, u"levels/a.set", path16.c_str(), 0, 0, row.size, 0));
        // Login and start come first, then the chunks and one closing request: 5 packets for 40000
        // bytes and 6 for 65536.
        const size_t total = 2 + row.chunks.size() + 1;
        ASSERT_TRUE(own.WaitForRequests(total));
        std::vector<Received> sent = own.Requests();
        // Equal, not just at least: a chunk asked for twice would show here.
        ASSERT_EQ(sent.size(), total);
        EXPECT_EQ(sent[1].purpose, 19u);
        for (size_t i = 0; i < row.chunks.size(); ++i)
        {
            EXPECT_EQ(sent[2 + i].purpose, 21u);
            EXPECT_EQ(GetQWord(sent[2 + i].data, 0), row.chunks[i]);
        }
        EXPECT_EQ(sent.back().purpose, 23u);
        // The file is read only after the client is gone, so a download still being written cannot
        // disturb the comparison.
        vrtClientDestroy(c);
        EXPECT_EQ(ReadFile(path), content.content);
        remove(path.c_str());
    }
}

// Each row switches on one fault and expects the client to give up, tell the server the matching
// code and leave no bytes in the file.
TEST_F(ClientTest, FaultyDownloadRepliesFailTheDownloadWithTheirCode)
{
    struct Row
    {
        const char* name;
        void (*inject)(ContentServer&);
        uint32_t code;
        size_t written;
    };
    const std::vector<Row> rows = {
        {"checksum mismatch", [](ContentServer& s) { s.badCrc = true; }, 21, 0},
        {"chunk not asked for", [](ContentServer& s) { s.wrongIndex = true; }, 3, 0},
        {"short start reply", [](ContentServer& s) { s.shortStart = true; }, 27, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        FixtureServer own;
        std::u16string zone = NewZoneName();
        ASSERT_TRUE(AddAuthority(zone, own.Port(), 0x7F));
        ContentServer content;
        // 1000 bytes fit in one chunk, so a chunk fault strikes on the first chunk request.
        content.content.assign(1000, 7);
        row.inject(content);
        own.SetScript([&](const Received& r, FixtureServer&) { return content.Answer(r); });
        CVRTClient* c = vrtClientCreate(nullptr);
        vrtClientSetHomeZone(c, zone.c_str());
        std::string path = TempPath("faulty");
        std::u16string path16(path.begin(), path.end());
        ASSERT_TRUE(vrtClientDownload(c, u"a", path16.c_str(), 0, 0, 0, 0));
        // The failure goes to the server as an error reply to the start request.
        ASSERT_TRUE(
            own.WaitFor([](const std::vector<Received>& sent) { return !sent.empty() && sent.back().type == 4; }));
        Received failure = own.Requests().back();
        // The failure is filed under the start request even when a chunk reply, purpose 21, was at
        // fault.
        EXPECT_EQ(failure.purpose, 19u);
        Bytes code;
        PutDWord(code, row.code);
        EXPECT_EQ(failure.data, code);
        vrtClientDestroy(c);
        EXPECT_EQ(ReadFile(path).size(), row.written);
        remove(path.c_str());
    }
}

// A chunk whose CRC fails is asked for again and its bytes never written; after three requests
// again the download fails as before.
TEST_F(ClientTest, ADamagedChunkIsAskedForAgainAFewTimes)
{
    FixtureServer own;
    std::u16string zone = NewZoneName();
    ASSERT_TRUE(AddAuthority(zone, own.Port(), 0x7F));
    ContentServer content;
    for (uint32_t i = 0; i < 40000; ++i)
        content.content.push_back(static_cast<uint8_t>(i * 7));
    // Three spoiled replies are the most a download survives here: the first request and three
    // repeats make four requests for chunk 0.
    content.badCrcReplies = 3; // the last request again of chunk 0 arrives whole
    own.SetScript([&](const Received& r, FixtureServer&) { return content.Answer(r); });
    CVRTClient* c = vrtClientCreate(nullptr);
    vrtClientSetHomeZone(c, zone.c_str());
    std::string path = TempPath("retried");
    std::u16string path16(path.begin(), path.end());
    ASSERT_TRUE(vrtClientDownload(c, u"levels/a.set", path16.c_str(), 0, 0, 40000, 0));
    // Start, range, chunk 0 four times, chunk 1, the end.
    const size_t total = 2 + 4 + 1 + 1;
    ASSERT_TRUE(own.WaitForRequests(total));
    std::vector<Received> sent = own.Requests();
    ASSERT_EQ(sent.size(), total);
    // Indexes 2 to 5 are the four requests for chunk 0. Chunk 1 follows at 6 and the closing
    // request at 7.
    for (size_t i = 2; i < 6; ++i)
        EXPECT_EQ(GetQWord(sent[i].data, 0), 0u) << i;
    EXPECT_EQ(GetQWord(sent[6].data, 0), 1u);
    vrtClientDestroy(c);
    // The spoiled replies hold the right bytes under a wrong checksum. Had they been written too,
    // the file would be longer than the content.
    EXPECT_EQ(ReadFile(path), content.content) << "only whole chunks were written";
    remove(path.c_str());
}

// ---- Report rows ----------------------------------------------------------------------

TEST_F(ClientTest, ReportRowsAreFetchedOneByOneThenEnded)
{
    // The counts cover several rows, a single one and none. Three rows take six requests: login,
    // query, rows 0 to 2 and the end. With none the exchange stops after the query, and no end
    // request is sent.
    for (uint32_t count : {3u, 1u, 0u})
    {
        SCOPED_TRACE(count);
        FixtureServer own;
        std::u16string zone = NewZoneName();
        ASSERT_TRUE(AddAuthority(zone, own.Port(), 0x7F));
        own.SetScript([count](const Received& r, FixtureServer& s) -> std::vector<Bytes> {
            Bytes data;
            if (r.purpose == VRT_PURPOSE_QUERY_ERROR_REPORTS)
                PutDWord(data, count);
            else if (r.purpose == VRT_PURPOSE_ERROR_REPORT_ROW)
            {
                data = r.data; // the index
                PutDWord(data, 0x01);
                // The row repeats the requested index and ends in a number made from it, so row 2
                // carries 502. data[0] is the index's low byte, enough for these small counts.
                PutDWord(data, 500 + data[0]);
            }
            else
                return EchoEmpty(r, s);
            return {MakePacket(2, r.purpose, r.zone, data)};
        });
        CVRTClient* c = vrtClientCreate(nullptr);
        vrtClientSetHomeZone(c, zone.c_str());
        EventLog events;
        vrtClientSetEventCallback(c, EventLog::Callback, &events);
        ASSERT_TRUE(vrtClientGetErrorReports(c, 0, u""));
        const size_t total = count ? 2 + count + 1 : 2;
        ASSERT_TRUE(own.WaitForRequests(total));
        // With as many answers as expected requests the exchange is over, so the exact size check
        // below can also catch one request too many.
        ASSERT_TRUE(events.WaitFor([&](const std::vector<Event>& e) {
            return std::count_if(e.begin(), e.end(), [](const Event& x) { return x.event == 4; }) ==
                   static_cast<long>(total);
        }));
        std::vector<Received> sent = own.Requests();
        ASSERT_EQ(sent.size(), total);
        for (uint32_t i = 0; i < count; ++i)
        {
            EXPECT_EQ(sent[2 + i].purpose, 31u);
            Bytes index;
            PutDWord(index, i);
            EXPECT_EQ(sent[2 + i].data, index);
        }
        if (count)
        {
            EXPECT_EQ(sent.back().purpose, 32u);
        }
        vrtClientDestroy(c);
    }
}

// Sends the hosting client packets from two loopback sockets that differ only in their port. Only
// the one on the authority's port may raise an event, even when the other's datagrams fall between
// its own.
TEST_F(ClientTest, WhileHostingOnlyHomeZoneAuthoritiesAreHeardOverUdp)
{
    // Borrows a free port from the system: the number is read while the socket is open, and the
    // socket is then closed so the client can bind it.
    VRTSOCKET probe = vrtCreateSocket(VRT_PROTOCOL_UDP, 0);
    uint16_t udpPort = vrtGetSocketPort(probe);
    vrtCloseSocket(probe);
    vrtClientSetLocalUDPPort(client, udpPort);
    ASSERT_TRUE(vrtClientHostGame(client, true));
    // Five events cover connect, login and host request with their replies, so the client is
    // hosting when the datagrams arrive.
    ASSERT_TRUE(log.WaitForCount(5));

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = kLoopback;
    to.sin_port = htons(udpPort);
    // The same port number as the authority's TCP endpoint, but over UDP.
    VRTSOCKET authority = vrtCreateSocketBound(VRT_PROTOCOL_UDP, kLoopback, server.Port());
    VRTSOCKET stranger = vrtCreateSocketBound(VRT_PROTOCOL_UDP, kLoopback, 0);
    ASSERT_NE(authority, VRT_INVALID_SOCKET);
    const Bytes fromStranger = MakePacket(2, VRT_PURPOSE_PRIVATE_MESSAGE, u"stranger");
    const Bytes fromAuthority = MakePacket(2, VRT_PURPOSE_PRIVATE_MESSAGE, u"authority");
    // A complete packet from the stranger goes first. If it were heard, it would be the sixth
    // event in place of the authority's.
    vrtSocketSendTo(stranger, fromStranger.data(), static_cast<uint32_t>(fromStranger.size()), &to);
    // Framed per sender: a packet in two datagrams still arrives whole.
    const uint32_t half = static_cast<uint32_t>(fromAuthority.size() / 2);
    vrtSocketSendTo(authority, fromAuthority.data(), half, &to);
    // A fragment from the stranger lands between the authority's two halves. Were the bytes
    // collected in one shared buffer, it would break the packet apart.
    vrtSocketSendTo(stranger, fromStranger.data(), 7, &to);
    // The rest is the size minus the first half, which also covers a packet of odd length.
    vrtSocketSendTo(authority, fromAuthority.data() + half, static_cast<uint32_t>(fromAuthority.size()) - half, &to);
    ASSERT_TRUE(log.WaitForCount(6));
    std::vector<Event> events = log.Events();
    // Exactly six: five from hosting and one from the authority, with none for the stranger.
    EXPECT_EQ(events.size(), 6u);
    EXPECT_EQ(events.back().zone, u"authority");
    vrtCloseSocket(authority);
    vrtCloseSocket(stranger);
}
