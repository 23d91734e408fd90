// The session's report-store and catalogue requests, sent as the client's request builders
// write them: submit, query and page rows, modules, call stack and registers (on SQLite,
// and the round trip once on MariaDB), the checks in order with their codes, and the
// content catalogue before, after and between builds.
#include "server_test_support.h"
#include "store_test_support.h"

#include <fstream>

using namespace servertest;
using namespace storetest;

namespace
{

// Feeds request packets straight into one server session, with no listener in between, and reads
// the replies from a UDP socket of the test's own. Send turns a packet into bytes and frees it,
// Next reads one reply, and CodeOf joins the two for requests that get an answer. A successful
// query leaves its rows open on the session, and until an end-of-rows request closes them another
// query is refused, so the order of requests within a test matters.
const char16_t kZone[] = u"reports.tumblix";

Bytes FromPacket(CVRTPacket* packet)
{
    EXPECT_NE(packet, nullptr);
    Bytes bytes(packet->GetRawPacket(), packet->GetRawPacket() + packet->GetPacketSize());
    delete packet;
    return bytes;
}

CVRTPacket* PacketFromBytes(const Bytes& bytes)
{
    return new CVRTPacket(bytes.data(), uint32_t(bytes.size()), true);
}

// Low byte first, closed by two zero bytes: u"1.5" gives 31 00 2E 00 35 00 00 00, and empty text
// just 00 00.
Bytes Utf16Bytes(const std::u16string& text)
{
    Bytes out;
    for (char16_t c : text)
        Append(out, {uint8_t(c), uint8_t(c >> 8)});
    Append(out, {0, 0});
    return out;
}

class Reports : public ::testing::TestWithParam<Backend>
{
protected:
    void SetUp() override
    {
        store.Up(GetParam());
        VRTSERVERSETTINGS settings;
        settings.listenAddress = kLoopback;
        settings.passwordIterations = 1000;
        vrtServerSetSettings(&settings);
        char pattern[] = "/tmp/vrt-catalog-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        // The temporary stream closes at the end of the statement, so all five bytes are in the
        // file before a catalogue build reads its size.
        std::ofstream(folder + "/a.txt") << "hello";

        anonymous = vrtUserCreate(0, u"anonymous", u"null", u".", 0, nullptr);
        ASSERT_NE(anonymous, nullptr);
        CVRTAddress address = CVRTAddress::FromIPv4(kLoopback);
        zone = vrtZoneAdd(0, kZone, 1, &address, VRT_PROTOCOL_TCP, 20345, 0, VRT_TASK_ERROR_REPORT | VRT_TASK_CONTENT,
                          nullptr, 0, Wide(folder).c_str());
        ASSERT_NE(zone, nullptr);
        authority = zone->FindAuthority(VRT_TASK_ERROR_REPORT, 0);
        vrtPermissionSet(authority, anonymous, VRT_RIGHT_READ | VRT_RIGHT_WRITE);

        serverSocket = vrtCreateSocketBound(VRT_PROTOCOL_UDP, kLoopback, 0);
        session = new CVRTNetResponder(nullptr, nullptr);
        session->Attach(VRT_PROTOCOL_UDP, serverSocket, peer.Address());
    }
    void TearDown() override
    {
        // The session sends through the socket, so it goes first.
        delete session;
        close(serverSocket);
        store.Down();
        vrtServerSetSettings(nullptr);
        EXPECT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
    }

    void Send(CVRTPacket* request)
    {
        Bytes bytes = FromPacket(request);
        session->ReceiveBytes(uint32_t(bytes.size()), bytes.data(), nullptr, nullptr);
    }
    Reply Next()
    {
        // When no reply comes, the check fails and the caller gets a default Reply, so the test
        // runs on.
        Reply r;
        EXPECT_TRUE(peer.Next(r));
        return r;
    }
    // The error code of the reply to a request, or 0 for a reply that is not an error.
    uint32_t CodeOf(CVRTPacket* request)
    {
        Send(request);
        Reply r = Next();
        if (r.type != VRT_PACKET_ERROR)
            return 0;
        EXPECT_EQ(r.data.size(), 4u);
        // Lowest byte first: 1B 00 00 00 gives 27. The top byte is made unsigned before the shift,
        // since a value from 0x80 up would not fit an int.
        return r.data.size() == 4 ? r.data[0] | r.data[1] << 8 | r.data[2] << 16 | uint32_t(r.data[3]) << 24 : 0;
    }
    uint32_t Submit(const std::string& text, const char16_t* zoneName = kZone)
    {
        return CodeOf(vrtBuildSubmitErrorReportRequest(CVRTString(zoneName), text.data(), uint32_t(text.size())));
    }
    // Asks the store itself, past the session's rights checks, and the empty filter takes every
    // report.
    size_t Stored() { return CVRTReportStore::QueryReports(VRT_ROW_ID, u"").size(); }

    StoreSetup store;
    std::string folder;
    CVRTUser* anonymous = nullptr;
    CVRTZone* zone = nullptr;
    CVRTAuthority* authority = nullptr;
    UdpPeer peer;
    VRTSOCKET serverSocket = VRT_INVALID_SOCKET;
    CVRTNetResponder* session = nullptr;
};

// The address needs more than 32 bits, which shows in the row reply as its lower half, 0x00000ABC.
// Modules are listed here as address then name, while the reply puts the name first.
const std::string kReport =
    ReportText("game.exe", "1.5", 0x100000ABCull, "11,12,13", "4096,\"game.exe\",8192,\"libm.so\"");

TEST_P(Reports, ASubmittedReportIsListedPagedAndDetailed)
{
    ASSERT_EQ(Submit(kReport), 0u);
    Send(vrtBuildQueryErrorReportsRequest(CVRTString(kZone), 0x1F, CVRTString(u"Module = \"game.exe\"")));
    Reply count = Next();
    EXPECT_EQ(count.type, VRT_PACKET_REPLY);
    EXPECT_EQ(count.purpose, uint32_t(VRT_PURPOSE_QUERY_ERROR_REPORTS));
    EXPECT_EQ(count.zone, kZone);
    EXPECT_EQ(count.data, U32(1));
    // The store assigns the id and the entry time, so the expected bytes below take both from it.
    VRTReportRow stored = CVRTReportStore::QueryReports(0x1F, u"")[0];

    Send(PacketFromBytes(Request(VRT_PURPOSE_ERROR_REPORT_ROW, U32(0), kZone)));
    Reply row = Next();
    // The reply repeats the row number and the column mask, then gives the columns; 0x1F has five
    // bits set for five values: id, time, module, version and address.
    Bytes expected = U32(0);
    Append(expected, U32(0x1F));
    Append(expected, U32(stored.id));
    Append(expected, U64(uint64_t(stored.dateEntered)));
    Append(expected, Utf16Bytes(u"game.exe"));
    Append(expected, Utf16Bytes(u"1.5"));
    Append(expected, U32(0x00000ABC));
    EXPECT_EQ(row.data, expected);
    // A row past the count gets no answer; the end of the rows is answered and frees the
    // session for another query.
    Send(PacketFromBytes(Request(VRT_PURPOSE_ERROR_REPORT_ROW, U32(1), kZone)));
    Send(PacketFromBytes(Request(VRT_PURPOSE_END_OF_ROWS, {}, kZone)));
    // Had row 1 been answered, that reply would be read here in place of this one.
    EXPECT_EQ(Next().purpose, uint32_t(VRT_PURPOSE_END_OF_ROWS));
    EXPECT_EQ(session->GetErrReportXfer(), nullptr);

    Send(vrtBuildReportModulesRequest(CVRTString(kZone), stored.id));
    expected = U32(stored.id);
    Append(expected, Utf16Bytes(u"game.exe"));
    Append(expected, U64(4096));
    Append(expected, Utf16Bytes(u"libm.so"));
    Append(expected, U64(8192));
    EXPECT_EQ(Next().data, expected);

    Send(vrtBuildReportCallStackRequest(CVRTString(kZone), stored.id));
    expected = U32(stored.id);
    for (uint64_t a : {11, 12, 13})
        Append(expected, U64(a));
    EXPECT_EQ(Next().data, expected);

    Send(vrtBuildReportRegistersRequest(CVRTString(kZone), stored.id));
    expected = U32(stored.id);
    for (uint64_t r = 1001; r <= 1016; ++r)
        Append(expected, U64(r));
    Reply registers = Next();
    EXPECT_EQ(registers.purpose, uint32_t(VRT_PURPOSE_REPORT_REGISTERS));
    EXPECT_EQ(registers.data, expected);
}

INSTANTIATE_TEST_SUITE_P(Backends, Reports, ::testing::Values(Backend::SQLite, Backend::MariaDB),
                         [](const ::testing::TestParamInfo<Backend>& info) { return BackendName(info.param); });

// A suite name of its own lets these tests run on SQLite alone, apart from the two backends given
// to Reports.
class ReportChecks : public Reports
{};

TEST_P(ReportChecks, EachCheckAnswersItsCodeAndStoresNothing)
{
    CVRTAddress address = CVRTAddress::FromIPv4(kLoopback);
    // This zone has the chat task only, so it is found but holds no authority for error reports.
    ASSERT_NE(vrtZoneAdd(0, u"plain", 1, &address, VRT_PROTOCOL_TCP, 20346, 0, VRT_TASK_CHAT, nullptr, 0, nullptr),
              nullptr);
    std::string xml = "<?xml version=\"1.0\"?>\r\n<vrtdump>\r\n<module>game.exe</module>\r\n</vrtdump>\r\n";
    EXPECT_EQ(Submit(kReport, u"nowhere"), uint32_t(VRT_ERR_ZONE_NOT_FOUND));
    EXPECT_EQ(Submit(kReport, u"plain"), uint32_t(VRT_ERR_NO_TASK_AUTHORITY));
    EXPECT_EQ(Submit(xml), uint32_t(VRT_ERR_BAD_VALUE));
    EXPECT_EQ(Submit("no line ends"), uint32_t(VRT_ERR_BAD_VALUE));
    EXPECT_EQ(Stored(), 0u);
    EXPECT_EQ(CodeOf(vrtBuildQueryErrorReportsRequest(CVRTString(kZone), 1, CVRTString(u""))),
              uint32_t(VRT_ERR_NO_REPORT));

    ASSERT_EQ(Submit(ReportText("m", "v", 1, "", "")), 0u);
    uint32_t id = CVRTReportStore::QueryReports(VRT_ROW_ID, u"")[0].id;
    // All requests are built before the first is sent, and CodeOf frees each as it goes. The two
    // failed queries open no rows, which is why the row request after them still gets 24.
    const struct
    {
        const char* what;
        CVRTPacket* request;
        uint32_t code;
    } cases[] = {
        {"a filter that matches nothing",
         vrtBuildQueryErrorReportsRequest(CVRTString(kZone), 1, CVRTString(u"ID = 999")), 12},
        {"a filter with a statement separator",
         vrtBuildQueryErrorReportsRequest(CVRTString(kZone), 1, CVRTString(u"ID = 1; DELETE FROM vrtdump")), 3},
        {"a report without modules", vrtBuildReportModulesRequest(CVRTString(kZone), id), 12},
        {"a report without a stack", vrtBuildReportCallStackRequest(CVRTString(kZone), id), 12},
        {"an unknown report", vrtBuildReportRegistersRequest(CVRTString(kZone), id + 1), 12},
        {"details of an unknown zone", vrtBuildReportRegistersRequest(CVRTString(u"nowhere"), id), 5},
        {"a row without a query", PacketFromBytes(Request(VRT_PURPOSE_ERROR_REPORT_ROW, U32(0), kZone)), 24},
        {"a query without its filter", PacketFromBytes(Request(VRT_PURPOSE_QUERY_ERROR_REPORTS, U32(1), kZone)), 27},
        {"a report id cut short", PacketFromBytes(Request(VRT_PURPOSE_REPORT_MODULES, {1, 0}, kZone)), 27},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CodeOf(c.request), c.code) << c.what;

    // A second query while rows are open is refused.
    EXPECT_EQ(CodeOf(vrtBuildQueryErrorReportsRequest(CVRTString(kZone), 1, CVRTString(u""))), 0u);
    // The query before succeeded and its rows were not closed, so this one is turned away.
    EXPECT_EQ(CodeOf(vrtBuildQueryErrorReportsRequest(CVRTString(kZone), 1, CVRTString(u""))),
              uint32_t(VRT_ERR_ALREADY_ACTIVE));

    // Rights: writing needs 0x04, reading 0x02.
    vrtPermissionSet(authority, anonymous, VRT_RIGHT_READ);
    EXPECT_EQ(Submit(kReport), uint32_t(VRT_ERR_ACCESS_DENIED));
    vrtPermissionSet(authority, anonymous, VRT_RIGHT_WRITE);
    EXPECT_EQ(CodeOf(vrtBuildReportModulesRequest(CVRTString(kZone), id)), uint32_t(VRT_ERR_ACCESS_DENIED));
    // Still the one report from above: the submit without the write right stored nothing.
    EXPECT_EQ(Stored(), 1u);

    // Without the store's plug-in: 30.
    vrtPermissionSet(authority, anonymous, VRT_RIGHT_READ | VRT_RIGHT_WRITE);
    // This comes last, because nothing after it could reach the stored reports.
    vrtServerUnloadPlugIn(store.PlugIn());
    EXPECT_EQ(Submit(kReport), uint32_t(VRT_ERR_STORE_NOT_LOADED));
}

TEST_P(ReportChecks, TheCatalogueIsEmptyUntilBuiltAndRebuiltOnRequest)
{
    auto catalogue = [&] {
        Send(vrtBuildContentCatalogueRequest(CVRTString(kZone)));
        return Next();
    };
    Reply empty = catalogue();
    EXPECT_EQ(empty.type, VRT_PACKET_REPLY);
    EXPECT_EQ(empty.data, Utf16Bytes(u""));

    CVRTAuthority* content = zone->FindAuthority(VRT_TASK_CONTENT, 0);
    content->StartCatalog(CVRTString(Wide(folder).c_str()), 9, true);
    // The build runs apart from the call that starts it, so the test polls the authority before it
    // asks by request.
    ASSERT_TRUE(Eventually([&] { return !content->GetCatalog().IsEmpty(); }));
    // The 9 is the number given to StartCatalog; a name and a size in bytes follow for each file,
    // "hello" being 5.
    EXPECT_EQ(catalogue().data, Utf16Bytes(u"9,\"a.txt\",5"));

    // One rebuild: a build empties the catalogue when it begins, so starting one more after the
    // answer is seen would empty it again under the request below.
    std::ofstream(folder + "/b.txt") << "hi";
    content->StartCatalog(CVRTString(Wide(folder).c_str()), 9, true);
    // Waits for the whole text, since the old catalogue may still be there for a moment and is not
    // empty either.
    ASSERT_TRUE(Eventually([&] { return content->GetCatalog() == CVRTString(u"9,\"a.txt\",5,\"b.txt\",2"); }));
    EXPECT_EQ(catalogue().data, Utf16Bytes(u"9,\"a.txt\",5,\"b.txt\",2"));

    // Reading needs the read right on the content authority.
    vrtPermissionSet(content, anonymous, VRT_RIGHT_WRITE);
    // The reads above worked with no rights set on this authority by the test; an entry with only
    // the write right now denies them.
    EXPECT_EQ(CodeOf(vrtBuildContentCatalogueRequest(CVRTString(kZone))), uint32_t(VRT_ERR_ACCESS_DENIED));
}

INSTANTIATE_TEST_SUITE_P(Store, ReportChecks, ::testing::Values(Backend::SQLite),
                         [](const ::testing::TestParamInfo<Backend>& info) { return BackendName(info.param); });

} // namespace
