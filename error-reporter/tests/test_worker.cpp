// The report worker and the client events: method 0 against a packet server that checks what
// the worker sends, method 1 against an HTTP responder, and the failures that must keep the
// dump.
#include "ReporterFixture.h"
#include "vrt.h"

namespace
{

using rtest::Packet;

// Gives each test its own scratch folder holding a fresh sample dump, plus a recorder for what the
// worker reports. The tests then judge a run by three things: the statuses and steps shown, what
// reached the fake server, and whether the dump file is still there afterwards.
class WorkerTest : public ::testing::Test
{
protected:
    // Leaves the login unset; a test that cares about credentials fills it in afterwards.
    errrp::ReportRequest Request(int method, uint16_t port, const std::string& address = "127.0.0.1")
    {
        errrp::ReportRequest request;
        request.dumpPath = dumpPath;
        request.method = method;
        request.zone = "reports.tumblix";
        request.address = address;
        request.port = port;
        return request;
    }
    // Runs the worker until the status appears, then ends it as the progress window does.
    void Run(const errrp::ReportRequest& request, const std::string& finalStatus)
    {
        errrp::ReportWorker worker(request, progress);
        worker.Start();
        EXPECT_TRUE(progress.WaitForStatus(finalStatus)) << finalStatus;
        worker.Stop();
    }
    // A port on which nothing listens.
    static uint16_t ClosedPort()
    {
        // The listener is opened only to obtain a port number. Closing it at once leaves a port
        // that refuses connections.
        uint16_t port = 0;
        int fd = rtest::ListenOnLoopback(port);
        close(fd);
        return port;
    }

    rtest::ScratchFolder folder;
    std::string dump = rtest::SampleDump();
    // Members initialise in declaration order, so this must stay below folder and dump, which it
    // uses. The copy in dump lets tests compare contents after the file is deleted.
    std::string dumpPath = folder.Write("vrtdmp.tmp", dump);
    rtest::RecordingProgress progress;
};

TEST_F(WorkerTest, MethodZeroLogsInAndSendsTheStoresReportTextToTheZonesAuthority)
{
    rtest::PacketServer server;
    struct Seen
    {
        // Stays false unless the script finds the zone set up as expected. The assertion on it
        // below stops the test before the untouched defaults of the other fields are compared.
        bool found = false;
        uint32_t id = 0, lifetime = 0, tasks = 0;
        uint16_t order = 0, port = 0;
        uint8_t protocol = 0, kind = 0;
        std::u16string host;
    } seen;
    // The script runs in the same process as the worker, so it can query the library's zone
    // directory directly. It does so while the submission is waiting for its reply.
    server.SetScript([&](const Packet& request) -> std::vector<Packet> {
        if (request.purpose == VRT_PURPOSE_SUBMIT_ERROR_REPORT)
        {
            // The zone directory as the worker filled it, looked at while it still exists.
            CVRTZone* zone = vrtZoneFindExact(u"reports.tumblix");
            CVRTAuthority* authority = zone ? zone->GetTaskAuthority(VRT_TASK_ERROR_REPORT) : nullptr;
            // The count is part of the condition, so found also proves that the worker registered
            // exactly one authority for the zone.
            if (authority && zone->GetAuthorityCount() == 1)
            {
                CVRTAddress address = authority->GetAddress();
                seen = {true,
                        authority->GetID(),
                        authority->GetLifetime(),
                        authority->GetTasks(),
                        authority->GetOrder(),
                        authority->GetPort(),
                        authority->GetProtocol(),
                        address.GetKind(),
                        std::u16string(static_cast<const char16_t*>(address.GetValue()))};
            }
        }
        // Every request, the login included, is answered with a plain reply that echoes its
        // purpose and zone, so the run goes through to success.
        return {{VRT_PACKET_REPLY, request.purpose, request.zone, {}}};
    });
    // A name instead of a numeric address, so that the authority has to be registered with the
    // hostname kind checked below.
    errrp::ReportRequest request = Request(0, server.Port(), "localhost");
    request.login = {u"crash", u"pw"};
    Run(request, "The report was successfully submitted.");

    std::vector<Packet> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].purpose, VRT_PURPOSE_LOGIN);
    // The credentials travel as zero-terminated UTF-16 in little-endian order. The five letters of
    // the login take 10 bytes, its terminator 2 and the password 4, which makes the 16 given here;
    // without an explicit length the string would end at the first zero byte.
    EXPECT_NE(requests[0].data.find(std::string("c\0r\0a\0s\0h\0\0\0p\0w\0\0\0", 16)), std::string::npos);
    EXPECT_EQ(requests[1].type, VRT_PACKET_REQUEST);
    EXPECT_EQ(requests[1].purpose, VRT_PURPOSE_SUBMIT_ERROR_REPORT);
    EXPECT_EQ(requests[1].zone, u"reports.tumblix");
    // Method 0 sends the converted report text, not the dump itself. The expected text is built
    // from the copy in memory because the file is gone by now.
    EXPECT_EQ(requests[1].data, errrp::BuildStoreReportText(dump));

    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.id, 1u);
    EXPECT_EQ(seen.order, 1u);
    EXPECT_EQ(seen.kind, VRT_ADDRESS_HOSTNAME);
    EXPECT_EQ(seen.host, u"localhost");
    EXPECT_EQ(seen.protocol, VRT_PROTOCOL_TCP);
    EXPECT_EQ(seen.port, server.Port());
    EXPECT_EQ(seen.lifetime, 0xFFFFFFFFu);
    EXPECT_EQ(seen.tasks, 0x40u);

    EXPECT_EQ(progress.Statuses(),
              (std::vector<std::string>{"Loading error report...", "Initializing report engine...",
                                        "Connecting to the error report server...", "Submitting error report...",
                                        "The report was successfully submitted."}));
    // There are five statuses but only four steps. Step 3 is the closing one, and the failure
    // tests end on it too.
    EXPECT_EQ(progress.Steps(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(progress.Caption(), "OK");
    EXPECT_FALSE(rtest::FileExists(dumpPath));
}

TEST_F(WorkerTest, AnErrorReplyKeepsTheDump)
{
    rtest::PacketServer server;
    server.SetScript([](const Packet& request) -> std::vector<Packet> {
        // The login still succeeds, so the failure can only come from the submission.
        if (request.purpose != VRT_PURPOSE_SUBMIT_ERROR_REPORT)
            return {{VRT_PACKET_REPLY, request.purpose, request.zone, {}}};
        // The length is passed explicitly because the four-byte value contains zero bytes.
        return {{VRT_PACKET_ERROR, request.purpose, request.zone, std::string("\x03\0\0\0", 4)}};
    });
    Run(Request(0, server.Port()), "Failed to submit the bug report.");
    EXPECT_EQ(progress.Steps().back(), 3);
    EXPECT_EQ(progress.Caption(), "OK");
    // Comparing the contents shows that the dump was left unchanged, which is more than that it
    // still exists.
    EXPECT_EQ(rtest::ReadFile(dumpPath), dump);
}

TEST_F(WorkerTest, AConnectionFailureKeepsTheDumpAndTheCancelCaption)
{
    for (int method : {0, 1})
    {
        // Each method gets its own recorder. With a shared one, the wait in the second round could
        // be satisfied by the status left from the first.
        rtest::RecordingProgress fresh;
        errrp::ReportWorker worker(Request(method, ClosedPort(), method ? "127.0.0.1/report.php" : "127.0.0.1"), fresh);
        worker.Start();
        EXPECT_TRUE(fresh.WaitForStatus("Could not connect to the server.")) << method;
        worker.Stop();
        EXPECT_EQ(fresh.Steps().back(), 3);
        // A run that never reaches the server leaves the caption at Cancel, whereas a refusal by a
        // server that was reached changes it to OK.
        EXPECT_EQ(fresh.Caption(), "Cancel");
        EXPECT_EQ(rtest::ReadFile(dumpPath), dump);
    }
}

TEST_F(WorkerTest, MethodOnePostsTheDumpAndSuccessDeletesIt)
{
    rtest::HttpResponder responder("<html>Success!</html>");
    Run(Request(1, responder.Port(), "127.0.0.1/bugs/report.php"), "The report was successfully submitted.");
    std::vector<std::string> requests = responder.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The address carries host and path together, and the worker splits them at the slash.
    // Searching backwards from position 0 makes this a test of how the request starts.
    EXPECT_EQ(requests[0].rfind("POST /bugs/report.php HTTP/1.1\r\n", 0), 0u);
    // The 4 skips the blank line that ends the headers.
    size_t body = requests[0].find("\r\n\r\n") + 4;
    EXPECT_EQ(requests[0].substr(body, 10), "bugreport=");
    // The 10 is the length of the field name with its equals sign. Decoding the rest must give the
    // dump back byte for byte, since method 1 posts it unconverted.
    EXPECT_EQ(rtest::DecodeForm(requests[0].substr(body + 10)), dump);
    EXPECT_EQ(progress.Caption(), "OK");
    EXPECT_FALSE(rtest::FileExists(dumpPath));
}

TEST_F(WorkerTest, MethodOneWithoutTheSuccessMarkerKeepsTheDump)
{
    // The HTTP exchange itself completes here; only the text of the answer tells the worker that
    // the report was not stored.
    rtest::HttpResponder responder("Database error");
    Run(Request(1, responder.Port(), "127.0.0.1/report.php"), "Failed to submit the bug report.");
    EXPECT_EQ(progress.Caption(), "OK");
    EXPECT_EQ(rtest::ReadFile(dumpPath), dump);
}

TEST_F(WorkerTest, DumpSizeLimit)
{
    rtest::HttpResponder responder("Success!");
    struct Case
    {
        size_t size;
        const char* status;
        // Counts the posts since the responder started, not per case. It stays at 1 in the second
        // case because the oversized dump is never sent.
        size_t posts;
    };
    for (const Case& c :
         {Case{32768, "The report was successfully submitted.", 1}, Case{32769, "The report file is too big.", 1}})
    {
        std::string big = dump;
        // The padding goes inside the log element so that the dump's structure stays intact. The
        // sample must be smaller than the wanted size, or the unsigned subtraction would wrap.
        big.insert(big.find("</applicationlog>"), c.size - dump.size(), 'l');
        ASSERT_EQ(big.size(), c.size);
        // Written anew for each case, because the successful first run deletes the file.
        folder.Write("vrtdmp.tmp", big);
        rtest::RecordingProgress fresh;
        errrp::ReportWorker worker(Request(1, responder.Port(), "127.0.0.1/r"), fresh);
        worker.Start();
        EXPECT_TRUE(fresh.WaitForStatus(c.status)) << c.size;
        worker.Stop();
        EXPECT_EQ(fresh.Caption(), "OK");
        EXPECT_EQ(responder.Requests().size(), c.posts) << c.size;
    }
    // What remains is the oversized dump of the second case.
    EXPECT_TRUE(rtest::FileExists(dumpPath));
}

TEST_F(WorkerTest, AMissingDumpEndsTheWorkerWithoutSending)
{
    rtest::PacketServer server;
    // The fixture has already written the dump, so it has to be removed before the worker starts.
    unlink(dumpPath.c_str());
    Run(Request(0, server.Port()), "The report file could not be opened.");
    // The steps jump from loading straight to the closing one.
    EXPECT_EQ(progress.Steps(), (std::vector<int>{0, 3}));
    EXPECT_EQ(progress.Caption(), "OK");
    // Not even a login was sent, so the dump is opened before any connection is used.
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(WorkerTest, TheWholeRunSendsTheUsersNotesWithTheWebForm)
{
    rtest::HttpResponder responder("Success!");
    rtest::ScriptedUi ui;
    ui.answer.notes = "I pressed <Start> & it crashed";
    ui.answer.email = "me@example.org";
    // The scripted user interface needs to know which status marks the end of the run.
    ui.awaitStatus = "The report was successfully submitted.";
    const std::string line = "-dump \"" + dumpPath +
                             "\" -method \"1\" -zone \"reports\" -addr \"127.0.0.1/r\" -port \"" +
                             std::to_string(responder.Port()) + "\" -updateapp \"\"";
    EXPECT_EQ(errrp::RunReporter(line, {}, ui), errrp::kResultOk);
    ASSERT_EQ(responder.Requests().size(), 1u);
    std::string request = responder.Requests()[0];
    // Skips the 4 bytes of the blank line and the 10 of the form field's name, as in the method 1
    // test.
    std::string sent = rtest::DecodeForm(request.substr(request.find("\r\n\r\n") + 4 + 10));
    // The notes are escaped for XML first and form-encoded afterwards, so undoing the form
    // encoding must leave the XML escapes in place.
    EXPECT_NE(sent.find("<usernotes>I pressed &lt;Start&gt; &amp; it crashed</usernotes>"), std::string::npos);
    EXPECT_NE(sent.find("<email>me@example.org</email>"), std::string::npos);
    EXPECT_FALSE(rtest::FileExists(dumpPath));
}

} // namespace
