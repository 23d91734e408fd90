// Report posts over HTTP against a local HTTP server that records each request and answers
// as the test tells it.
#include "ClientFixture.h"

#include <sys/socket.h>

#include <map>

using namespace fixture;

namespace
{

// One request as received, with header names kept exactly as sent, so lookups depend on letter
// case.
struct HttpRequest
{
    std::string requestLine;
    std::map<std::string, std::string> headers;
    std::string body;
};

// Handles a single connection on its own thread: it reads the request, records it, wakes the test,
// and then sends the reply pieces or stays silent. The mutex guards the request list and the done
// flag, which both threads use.
class HttpFixture
{
public:
    // Each piece of the reply is written separately; silent servers never answer.
    explicit HttpFixture(std::vector<std::string> reply, bool silent = false)
        : m_reply(std::move(reply)), m_silent(silent)
    {
        // Port 0 lets the system pick a free port, which Port() then reports. Listening starts
        // before the thread does, so a client may connect before accept is reached and waits in
        // the backlog.
        m_listen = vrtCreateSocketBound(VRT_PROTOCOL_TCP, kLoopback, 0);
        if (m_listen != VRT_INVALID_SOCKET && listen(m_listen, 4) == 0)
            m_port = vrtGetSocketPort(m_listen);
        // Started in the constructor body, when all members are ready, including the mutex and
        // condition variable declared after the thread.
        m_thread = std::thread([this] { Serve(); });
    }
    ~HttpFixture()
    {
        // The order matters. The shutdown ends an accept still waiting when no client came, and
        // the flag releases a silent server. Only after the join is the socket closed, so its
        // number cannot be reused while the thread still holds it.
        vrtShutdownSocket(m_listen);
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_done = true;
        }
        m_changed.notify_all();
        m_thread.join();
        vrtCloseSocket(m_listen);
    }
    uint16_t Port() const { return m_port; }
    bool WaitForRequest(HttpRequest& out)
    {
        std::unique_lock<std::mutex> guard(m_mutex);
        // Gives up after kPatience, so a post that never arrives fails the test and does not hang
        // it.
        if (!m_changed.wait_for(guard, kPatience, [&] { return !m_requests.empty(); }))
            return false;
        out = m_requests.front();
        return true;
    }

private:
    void Serve()
    {
        int fd = accept(m_listen, nullptr, nullptr);
        if (fd < 0)
            return;
        std::string text;
        char buffer[4096];
        size_t headerEnd = std::string::npos;
        size_t length = 0;
        for (;;)
        {
            int got = vrtSocketReceive(fd, buffer, sizeof(buffer));
            if (got <= 0)
                break;
            text.append(buffer, static_cast<size_t>(got));
            // Searches the whole text collected so far, so a blank line split between two reads is
            // still found.
            if (headerEnd == std::string::npos && (headerEnd = text.find("\r\n\r\n")) != std::string::npos)
            {
                size_t at = text.find("Content-Length: ");
                // With no such header find returns npos, which is not below headerEnd, so the
                // length is 0; a match inside the body is ignored in the same way. The 16 skips
                // "Content-Length: ", and stoul stops at the line end.
                length = at < headerEnd ? std::stoul(text.substr(at + 16)) : 0;
            }
            // The client keeps its side open while it waits for the reply, so the end of the
            // request must be worked out from header, 4 separator bytes and body length.
            if (headerEnd != std::string::npos && text.size() >= headerEnd + 4 + length)
                break;
        }
        HttpRequest request;
        size_t lineEnd = text.find("\r\n");
        request.requestLine = text.substr(0, lineEnd);
        // The last header line ends at headerEnd itself, so the position after it is past
        // headerEnd and the loop stops.
        for (size_t at = lineEnd + 2; at < headerEnd;)
        {
            size_t end = text.find("\r\n", at);
            std::string line = text.substr(at, end - at);
            size_t colon = line.find(": ");
            request.headers[line.substr(0, colon)] = colon == std::string::npos ? "" : line.substr(colon + 2);
            at = end + 2;
        }
        if (headerEnd != std::string::npos)
            request.body = text.substr(headerEnd + 4);
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_requests.push_back(request);
        }
        m_changed.notify_all();
        if (m_silent)
        {
            // Holds the connection open until the destructor sets the flag. Closing it at once
            // would look to the client like a finished, empty reply and not like silence.
            std::unique_lock<std::mutex> guard(m_mutex);
            m_changed.wait(guard, [&] { return m_done; });
        }
        else
        {
            for (const std::string& piece : m_reply)
            {
                vrtSocketSend(fd, piece.data(), static_cast<uint32_t>(piece.size()));
                // The pause makes it likely that the pieces reach the client in separate reads.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        close(fd);
    }

    std::vector<std::string> m_reply;
    bool m_silent;
    VRTSOCKET m_listen = VRT_INVALID_SOCKET;
    uint16_t m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<HttpRequest> m_requests;
    bool m_done = false;
};

std::string UrlDecode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // An escape is decoded only if two more characters follow; a cut one at the end is copied
        // as it is. %26 becomes "&", and a plus sign is left alone.
        if (text[i] == '%' && i + 2 < text.size())
        {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        else
            out += text[i];
    }
    return out;
}

// The port is not put into the address, since the send functions take it as an argument of their
// own.
std::u16string Address(uint16_t, const char* path)
{
    return U16((std::string("127.0.0.1/") + path).c_str());
}

// Gives no content length, so the reply ends when the server closes the connection.
const std::string kOkHead = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";

class ReportPost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vrtInit();
        client = vrtClientCreate(nullptr);
        vrtClientSetEventCallback(client, EventLog::Callback, &log);
    }
    // Runs before the event log member is destroyed, so the callback's target is still there while
    // the client shuts down.
    void TearDown() override { vrtClientDestroy(client); }
    // Waits for the outcome: event 2, or event 4.
    bool WaitForOutcome()
    {
        return log.WaitFor([](const std::vector<Event>& events) {
            return !events.empty() && (events.back().event == 2 || events.back().event == 4);
        });
    }

    CVRTClient* client = nullptr;
    EventLog log;
};

} // namespace

TEST_F(ReportPost, ACrashDumpIsPostedAsTheBugReportFormField)
{
    HttpFixture http({kOkHead + "Thanks. Success!"});
    const char dump[] = "<bugreport>a b&c</bugreport>";
    // The size leaves out the NUL that ends the array, so no %00 may appear at the end of the
    // body.
    ASSERT_TRUE(vrtClientSendErrorReport(client, 1, Address(http.Port(), "report/submit.php").c_str(), http.Port(),
                                         u"errors.ostrane", dump, sizeof(dump) - 1));
    HttpRequest request;
    ASSERT_TRUE(http.WaitForRequest(request));
    ASSERT_TRUE(WaitForOutcome());
    EXPECT_EQ(request.requestLine, "POST /report/submit.php HTTP/1.1");
    EXPECT_EQ(request.headers["Host"], "127.0.0.1");
    EXPECT_EQ(request.headers["Content-Type"], "application/x-www-form-urlencoded");
    EXPECT_EQ(request.headers["Connection"], "close");
    EXPECT_EQ(request.headers["Cache-Control"], "no-cache");
    // Letters stay as they are, and other characters become a percent sign with two lowercase hex
    // digits, a space being %20 and not a plus sign. An unescaped "&" would end the form field
    // early.
    EXPECT_EQ(request.body, "bugreport=%3cbugreport%3ea%20b%26c%3c%2fbugreport%3e");
    EXPECT_EQ(request.headers["Content-Length"], std::to_string(request.body.size()));
    std::vector<Event> events = log.Events();
    // Event 1 comes first and event 4 brings the outcome. The type there is 2 because the reply
    // held "Success!", and the tag given to the call comes back as the zone.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].event, 1);
    EXPECT_EQ(events[1].event, 4);
    EXPECT_EQ(events[1].type, 2);
    EXPECT_EQ(events[1].purpose, 28u);
    EXPECT_EQ(events[1].zone, u"errors.ostrane");
}

TEST_F(ReportPost, AUserReportCarriesItsValuesEscapedAndTheTag)
{
    HttpFixture http({kOkHead + "Success!"});
    ASSERT_TRUE(vrtClientSendUserReport(client, 1, Address(http.Port(), "user").c_str(), http.Port(), u"txeditor",
                                        u"Ann & Bob", u"a@b", u"</Report><x>", u""));
    HttpRequest request;
    ASSERT_TRUE(http.WaitForRequest(request));
    ASSERT_TRUE(WaitForOutcome());
    ASSERT_EQ(request.body.rfind("userreport=", 0), 0u);
    // Skips the 11 characters of "userreport=" and undoes the form encoding, which leaves the XML
    // with its own escaping to check.
    const std::string xml = UrlDecode(request.body.substr(11));
    // The version is cut out of the received text and put back into the expected one, so it may
    // have any value while the text around it is fixed. In the report, "</Report><x>" must arrive
    // as entities, or it would close its element early.
    EXPECT_EQ(xml, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<userreport>\r\n"
                   "<Module>vrt_test_report_post</Module>\r\n<Version>" +
                       std::string(
                           xml.substr(xml.find("<Version>") + 9, xml.find("</Version>") - xml.find("<Version>") - 9)) +
                       "</Version>\r\n<Name>Ann &amp; Bob</Name>\r\n<EMail>a@b</EMail>\r\n"
                       "<Report>&lt;/Report&gt;&lt;x&gt;</Report>\r\n<Duplicate></Duplicate>\r\n</userreport>\r\n");
    std::vector<Event> events = log.Events();
    EXPECT_EQ(events.back().type, 2);
    EXPECT_EQ(events.back().purpose, 36u);
    EXPECT_EQ(events.back().zone, u"txeditor");
}

TEST_F(ReportPost, TheMarkerCountsAnywhereInTheReply)
{
    struct Row
    {
        const char* name;
        std::vector<std::string> reply;
        uint8_t type;
    };
    const std::vector<Row> rows = {
        {"no marker", {kOkHead + "Failed"}, 4},
        {"split across writes", {kOkHead + "Succ", "ess!"}, 2},
        {"after a NUL", {kOkHead + std::string("x\0y Success!", 12)}, 2},
        {"in a refusal", {"HTTP/1.1 500 Error\r\nConnection: close\r\n\r\nnope"}, 4},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        HttpFixture http(row.reply);
        EventLog events;
        // Destroying the client waits for its poster, which may still be leaving the callback.
        CVRTClient* poster = vrtClientCreate(nullptr);
        vrtClientSetEventCallback(poster, EventLog::Callback, &events);
        ASSERT_TRUE(vrtClientSendErrorReport(poster, 1, Address(http.Port(), "r").c_str(), http.Port(), u"z", "x", 1));
        // Event 4 arrives for good and bad replies alike; it is the type checked below that tells
        // them apart, 2 with the marker and 4 without.
        ASSERT_TRUE(events.WaitFor([](const std::vector<Event>& e) { return !e.empty() && e.back().event == 4; }));
        vrtClientDestroy(poster);
        EXPECT_EQ(events.Events().back().type, row.type);
    }
}

TEST_F(ReportPost, NoServerGivesEventTwoOnly)
{
    // Binding to port 0 and closing again yields a port number that was free a moment ago, so the
    // connection is refused.
    VRTSOCKET unused = vrtCreateSocketBound(VRT_PROTOCOL_TCP, kLoopback, 0);
    uint16_t port = vrtGetSocketPort(unused);
    vrtCloseSocket(unused); // nothing listens there now
    ASSERT_TRUE(vrtClientSendErrorReport(client, 1, Address(port, "r").c_str(), port, u"z", "x", 1));
    ASSERT_TRUE(WaitForOutcome());
    // Without a connection event 1 is absent, and event 2 is the whole outcome.
    EXPECT_EQ(log.Numbers(), std::vector<int>{2});
}

TEST_F(ReportPost, ASilentServerGivesAFailureAfterTheTimeout)
{
    // The call names no client, so the short values would stay in force for later tests; the
    // longer pair is set again once the outcome is in.
    vrtSetReportPostTimeouts(2000, 200);
    HttpFixture http({}, true);
    ASSERT_TRUE(vrtClientSendErrorReport(client, 1, Address(http.Port(), "r").c_str(), http.Port(), u"z", "x", 1));
    ASSERT_TRUE(WaitForOutcome());
    vrtSetReportPostTimeouts(15000, 60000);
    // Event 1 shows that the connection was made, unlike the case with no server, so the failure
    // comes from the missing reply and is reported as event 4 with type 4.
    EXPECT_EQ(log.Numbers(), (std::vector<int>{1, 4}));
    EXPECT_EQ(log.Events().back().type, 4);
}
