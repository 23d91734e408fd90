// Hostile traffic against a TCP and a UDP listener. After each kind, a new client's ping is
// still answered, no session holds more than two packets' worth of buffer, the pools stay
// within their limits, and the listeners are removed promptly with the attackers still
// connected.
#include "server_requests_support.h"

#include "CVRTChatServer.h"
#include "CVRTReportStore.h"

#include <sys/stat.h>

#include <fstream>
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

// Hostile requests: each case's requests, then a ping that must be answered, over TCP and
// UDP. No case may crash or hang the server, hand out a file from outside the content
// folder, or pass a rights check it should fail.
namespace
{

const char16_t* const kGames = u"games";
const char kSecret[] = "TOPSECRET-outside-the-content-folder";

std::u16string Repeat(char16_t c, size_t n)
{
    return std::u16string(n, c);
}

Bytes Download(const std::u16string& path)
{
    return Wire(vrtBuildStartDownloadRequest(kGames, 0, 0, 0, path.c_str()));
}

struct RequestCase
{
    const char* name;
    std::vector<Bytes> requests;
    // The error code every request must be answered with; 0 when any answer (or none) will do.
    uint32_t code = 0;
    // Log in as the root user first.
    bool asRoot = false;
};

class HostileRequests : public Hostile
{
protected:
    void SetUp() override
    {
        Hostile::SetUp();
        CheapPasswordHashing();
        char pattern[] = "/tmp/vrt-hostile-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        content = folder + "/content";
        ASSERT_EQ(mkdir(content.c_str(), 0700), 0);
        ASSERT_EQ(mkdir((content + "/sub").c_str(), 0700), 0);
        std::ofstream(folder + "/secret.txt") << kSecret;
        std::ofstream(content + "/file.txt") << "served";
        ASSERT_EQ(symlink((folder + "/secret.txt").c_str(), (content + "/link").c_str()), 0);

        // The report store on SQLite, holding one report that the filters can reach.
        std::u16string data(folder.begin(), folder.end());
        vrtSetPropertyString(u"data_folder", data.c_str());
        vrtSetPropertyString(u"bugrep_mysql_db", u"reports.db");
        ASSERT_NE(vrtServerLoadPlugIn(u"vrtMySQL", u"" STORE_PLUGIN_SQLITE), nullptr);
        std::string report = "\"game.exe\",\"1.0\",3221225477,4096,\"read\",0";
        for (int i = 1; i <= 16; ++i)
            report += "," + std::to_string(i);
        report += ",\"\"\r\n4096\r\n4096,\"game.exe\"";
        CVRTReportStore::StoreReport(kLoopback, report.data(), uint32_t(report.size()));
        storedBefore = StoredRows();
        ASSERT_EQ(storedBefore.size(), 1u);

        ASSERT_NE(vrtUserCreate(0, u"vrtroot", u"rootpw", u".", 0, nullptr), nullptr);
        anonymous = vrtUserCreate(0, u"anonymous", u"null", u".", 0, nullptr);
        ASSERT_NE(anonymous, nullptr);
        tcp = vrtServerAddListener(VRT_PROTOCOL_TCP, 0);
        udp = vrtServerAddListener(VRT_PROTOCOL_UDP, 0);
        ASSERT_TRUE(tcp && udp);
        CVRTAddress address = CVRTAddress::FromIPv4(kLoopback);
        CVRTZone* games = vrtZoneAdd(0, kGames, 0, &address, VRT_PROTOCOL_TCP, tcp->GetBoundPort(),
                                     VRT_LIFETIME_FOREVER, 0x7F, nullptr, 0, CVRTString(content.c_str()));
        ASSERT_NE(games, nullptr);
        vrtPermissionSet(games, anonymous, VRT_RIGHT_CONNECT | VRT_RIGHT_READ);
        // Enough to download and chat, not to open a console or send reports.
        vrtPermissionSet(games->FindAuthority(0x7F, 0), anonymous, VRT_RIGHT_READ);
        CVRTAddress elsewhere = CVRTAddress::FromIPv4(htonl(0x7F000002));
        ASSERT_NE(vrtZoneAdd(0, u"sub.games", 0, &elsewhere, VRT_PROTOCOL_UDP, 1, 60, 0x01, nullptr, 0, nullptr),
                  nullptr);
        // The longest nicknames taken with every number up to 49, and up to 50.
        CVRTChatServer* chat = games->GetChatServer();
        for (char16_t c : {u'n', u'm'})
        {
            CVRTString base(Repeat(c, 4095).c_str());
            chat->AddMember(nullptr, base);
            for (int i = 2; i <= (c == u'n' ? 49 : 50); ++i)
                chat->AddMember(nullptr, base + CVRTString(std::to_string(i).c_str()));
        }
    }
    void TearDown() override
    {
        Hostile::TearDown();
        std::string command = "rm -rf '" + folder + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }

    std::vector<RequestCase> Cases()
    {
        std::vector<RequestCase> cases;
        // Every purpose, known or not, with data that is empty, short, a string without its
        // NUL, or all ones; as the anonymous user and as root.
        const std::vector<Bytes> payloads = {
            {}, {0x41}, {0x41, 0, 0x42, 0}, Bytes(64, 0xFF), U32(0xFFFFFFFF) + U32(0xFFFFFFFF) + Bytes{0x41, 0}};
        for (bool root : {false, true})
        {
            RequestCase sweep{root ? "every purpose, malformed data, as root" : "every purpose, malformed data"};
            sweep.asRoot = root;
            std::vector<uint32_t> purposes;
            for (uint32_t p = 0; p <= 40; ++p)
                purposes.push_back(p);
            purposes.push_back(0x7FFFFF);
            purposes.push_back(0xFFFFFF);
            for (uint32_t p : purposes)
                for (const Bytes& data : payloads)
                    for (const char16_t* zone : {kGames, u"*.", u""})
                        // Destroying the zone would end the sweep's reach; its key is never 0xFFFFFFFF.
                        sweep.requests.push_back(Request(p, data, zone));
            cases.push_back(sweep);
        }

        _VRT_AUTHORITY_RECORD record;
        Bytes head(21, 0);
        uint8_t* cursor = head.data();
        uint32_t left = 21;
        vrtWriteAuthorityRecord(cursor, left, record);
        cases.push_back(
            {"user-data sizes past the data",
             {Request(VRT_PURPOSE_HOST_GAME, head + Bytes{0} + U32(0) + U32(0xFFFFFFFF) + Bytes{1, 2, 3}, u"m.games"),
              Request(VRT_PURPOSE_HOST_GAME, head + Bytes{0} + U32(0) + U32(0x7FFFFFFF), u"m.games")},
             VRT_ERR_BAD_VALUE,
             true});
        cases.push_back({"names past 4096 characters",
                         {Wire(vrtBuildLoginRequest(kGames, Repeat(u'a', 4097).c_str(), u"", nullptr, 0)),
                          Wire(vrtBuildJoinChatRequest(kGames, Repeat(u'n', 4097).c_str(), u"")),
                          Wire(vrtBuildJoinChannelRequest(kGames, Repeat(u'c', 5000).c_str())),
                          Wire(vrtBuildStartDownloadRequest(kGames, 0, 0, 0, Repeat(u'p', 4097).c_str()))},
                         VRT_ERR_READ_PAST_END});
        cases.push_back({"names of 4096 characters",
                         {Wire(vrtBuildLoginRequest(kGames, Repeat(u'a', 4096).c_str(), u"", nullptr, 0)),
                          Wire(vrtBuildListZonesRequest((u"*." + Repeat(u'z', 4093)).c_str(), 1)),
                          Wire(vrtBuildListZonesRequest((u"*." + Repeat(u'.', 4093)).c_str(), 1))}});
        cases.push_back({"nickname retries up to the fiftieth",
                         {Wire(vrtBuildJoinChatRequest(kGames, Repeat(u'n', 4095).c_str(), u""))}});
        cases.push_back({"nickname retries past the fiftieth",
                         {Wire(vrtBuildJoinChatRequest(kGames, Repeat(u'm', 4095).c_str(), u""))},
                         VRT_ERR_NAME_IN_USE});
        cases.push_back(
            {"download paths out of the folder",
             {Download(u"file:\\\\..\\secret.txt"), Download(u"file:\\\\../secret.txt"),
              Download(u"file:\\\\sub\\..\\..\\secret.txt"), Download(u"file:\\\\/etc/passwd"),
              Download(u"file:\\\\C:\\secret.txt"), Download(u"file:\\\\link"),
              Download(u"file:\\\\" + std::u16string(CVRTString((folder + "/secret.txt").c_str()).GetString())),
              Download(u"..\\secret.txt")}});
        cases.push_back({"report filters with statements, comments and parentheses",
                         {Wire(vrtBuildQueryErrorReportsRequest(kGames, 0x1F, u"'; DROP TABLE reports; --")),
                          Wire(vrtBuildQueryErrorReportsRequest(kGames, 0x1F, u"Module = 'a' /* x */ OR 1=1")),
                          Wire(vrtBuildQueryErrorReportsRequest(kGames, 0x1F, Repeat(u'(', 4000).c_str())),
                          Wire(vrtBuildQueryErrorReportsRequest(kGames, 0x1F, Repeat(u'(', 10000).c_str()))},
                         0,
                         true});
        RequestCase console{"console lines overflowing every field", {}, 0, true};
        console.requests.push_back(Wire(vrtBuildConsoleLoginRequest(kGames)));
        std::u16string big = Repeat(u'x', 1500);
        for (const char16_t* word : {u"home", u"loadplugin", u"interface", u"user", u"groupmember", u"group",
                                     u"zonegroupperm", u"authgroupperm", u"plugingroupperm", u"auth", u"listen",
                                     u"propstring", u"propnumber", u"catalog", u"zzz"})
        {
            std::u16string line = std::u16string(word) + u" " + big + u" " + big + u" " + big + u"\n";
            // The console number of the first console is not known here: try the first few.
            for (uint32_t id = 1; id <= 8; ++id)
                console.requests.push_back(Wire(vrtBuildConsoleCommandRequest(kGames, id, line.c_str())));
        }
        cases.push_back(console);
        uint32_t key = vrtZoneFindExact(kGames)->GetKey();
        cases.push_back(
            {"requests that need rights, as the anonymous user",
             {Host(record, u"m.games"), Host(record, u"sub.games"),
              Wire(vrtBuildHostPulseRequest(kGames, key, 0x01, nullptr, 0)),
              Request(VRT_PURPOSE_REMOVE_AUTHORITY, U32(key) + U32(0x01), kGames),
              Wire(vrtBuildStopHostingRequest(kGames, key)),
              Request(VRT_PURPOSE_SET_ZONE_PROPERTY, U32(key) + Text(u"p") + U32(4) + U32(4) + U32(7), kGames),
              Wire(vrtBuildConsoleLoginRequest(kGames)), Wire(vrtBuildSubmitErrorReportRequest(kGames, "report", 6))},
             VRT_ERR_ACCESS_DENIED});
        cases.push_back({"a wrong root password",
                         {Wire(vrtBuildLoginRequest(u".", u"vrtroot", u"guess", nullptr, 0)),
                          Wire(vrtBuildLoginRequest(u".", u"vrtroot", u"", nullptr, 0))},
                         VRT_ERR_ACCESS_DENIED});
        cases.push_back({"handshake primes 0, 1 and 2^40",
                         {Request(VRT_PURPOSE_HANDSHAKE, U64(0) + U64(5) + U64(3)),
                          Request(VRT_PURPOSE_HANDSHAKE, U64(1) + U64(5) + U64(3)),
                          Request(VRT_PURPOSE_HANDSHAKE, U64(1ull << 40) + U64(5) + U64(3))},
                         VRT_ERR_BAD_VALUE});
        return cases;
    }
    static std::vector<std::pair<uint32_t, std::u16string>> StoredRows()
    {
        std::vector<std::pair<uint32_t, std::u16string>> rows;
        for (const VRTReportRow& row : CVRTReportStore::QueryReports(0x1F, u""))
            rows.emplace_back(row.id, std::u16string(row.module.GetString()));
        return rows;
    }
    static Bytes Host(const _VRT_AUTHORITY_RECORD& record, const char16_t* zone)
    {
        return Wire(vrtBuildHostGameRequest(zone, record, CVRTAddress(), nullptr, 0));
    }

    std::string folder, content;
    std::vector<std::pair<uint32_t, std::u16string>> storedBefore;
    CVRTUser* anonymous = nullptr;
    CVRTNetListener* tcp = nullptr;
    CVRTNetListener* udp = nullptr;
};

bool Leaks(const Reply& reply)
{
    std::string raw(reply.raw.begin(), reply.raw.end());
    return raw.find("TOPSECRET") != std::string::npos ||
           (reply.purpose == VRT_PURPOSE_START_DOWNLOAD && reply.type == VRT_PACKET_REPLY);
}

} // namespace

TEST_F(HostileRequests, EveryCaseIsAnsweredOrIgnoredAndThePingStillAnswered)
{
    for (uint8_t protocol : {VRT_PROTOCOL_TCP, VRT_PROTOCOL_UDP})
    {
        for (const RequestCase& c : Cases())
        {
            SCOPED_TRACE(std::string(c.name) + (protocol == VRT_PROTOCOL_TCP ? " over TCP" : " over UDP"));
            Peer peer(protocol, protocol == VRT_PROTOCOL_TCP ? tcp->GetBoundPort() : udp->GetBoundPort());
            if (c.asRoot)
                ASSERT_EQ(
                    peer.Ask(Wire(vrtBuildLoginRequest(u".", u"vrtroot", u"rootpw", nullptr, 0)), VRT_PURPOSE_LOGIN)
                        .type,
                    VRT_PACKET_REPLY);
            for (const Bytes& request : c.requests)
            {
                peer.Send(request);
                // Over UDP a burst could outrun the socket's buffer: keep in step.
                if (protocol == VRT_PROTOCOL_UDP)
                    peer.Sync();
            }
            std::vector<Reply> replies = peer.TakeAll();
            for (const Reply& r : replies)
            {
                EXPECT_FALSE(Leaks(r)) << "purpose " << r.purpose;
                EXPECT_NE(r.purpose, 0u);
                EXPECT_NE(r.purpose, 0xFFFFFFu);
            }
            if (c.code)
            {
                EXPECT_EQ(replies.size(), c.requests.size());
                for (const Reply& r : replies)
                    EXPECT_EQ(ErrorCode(r), c.code) << "purpose " << r.purpose;
            }
            // Logging out ends the case's login and chat membership on a UDP session that
            // stays with its sender.
            peer.Ask(Request(VRT_PURPOSE_LOGOUT), VRT_PURPOSE_LOGOUT);
        }
        // The zone is still there, served, and served from inside its folder only.
        Peer check(protocol, protocol == VRT_PROTOCOL_TCP ? tcp->GetBoundPort() : udp->GetBoundPort());
        Reply r = check.Ask(Download(u"file:\\\\file.txt"), VRT_PURPOSE_START_DOWNLOAD);
        EXPECT_EQ(r.type, VRT_PACKET_REPLY) << ErrorCode(r);
        check.Ask(Request(VRT_PURPOSE_END_DOWNLOAD, {}, kGames), VRT_PURPOSE_END_DOWNLOAD);
    }
    EXPECT_EQ(StoredRows(), storedBefore);
}
