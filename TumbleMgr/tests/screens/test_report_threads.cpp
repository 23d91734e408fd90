// The bug report form and its sender against a loopback HTTP server that answers with success,
// with a refusal, or never: the form's checks and limits, the statuses the worker and the client's
// thread hand to the screen, the reply's packet rules, and leaving before a reply.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "CVRTPacket.h"
#include "CVRTString.h"
#include "TxgBugReport.h"
#include "TxoControls.h"
#include "TxoLists.h"
#include "loopback_http.h"
#include "screen_fixture.h"
#include "zelConfig.h"

namespace
{

// Bounds a single FramesUntil call. The loop returns as soon as its condition holds, so a generous
// bound costs time only in a run where the condition never comes true.
constexpr auto kPatience = std::chrono::seconds(20);

// The length of 8 fits both bodies sent after this head, "Success!" and "Refused.". A reply of
// another length needs a head with its own Content-Length.
const std::string kHead = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 8\r\n\r\n";

// Puts a menu, the form and the sender into one host. Each test body starts with the form active
// and the menu parked behind it, so leaving either report screen has somewhere to return to.
class BugReportTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // Points the reports at the loopback address. The port differs for each server and is
        // handed over later, in Submit.
        zelWriteUserConfigString("Game", "ReportHost", "127.0.0.1");
        menu = Register(new ProbeScreen("MainMenu"));
        form = Register(new CTxgBugReport());
        sender = Register(new CTxgBugReportSend());
        Start("MainMenu");
        // The menu is parked, not deactivated, so that it can come back when the form or the
        // sender leaves. Retire only asks for the switch; the OnIdle after it carries it out.
        menu->Retire(CZelString("BugReport"), CZelVariant(0), ZEL_RETIRE_PARK);
        host.OnIdle();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against
        // the wrong active screen.
        ASSERT_EQ(host.GetActiveModule(), form);
    }

    void TearDown() override
    {
        // Clients abandoned with their post in flight end once their server has gone.
        servers.clear();
        // Waits before the base teardown, so that no abandoned client is still running while the
        // fixture is dismantled.
        EXPECT_EQ(1, CTxgBugReportSend::WaitForAbandonedReports(20000));
        ScreenTest::TearDown();
    }

    // Sends the text character by character, as the keyboard would, so the edit's length limit
    // applies to it. The cast keeps bytes above 127 from turning negative where char is signed.
    static void Type(CTxoEditWnd* edit, const std::string& text)
    {
        for (char c : text)
            edit->OnCharDown(static_cast<unsigned char>(c), ZEL_KEYSTATE_NONE);
    }

    // Fills the form and presses OK: the sender becomes active and starts its worker.
    void Submit(std::uint16_t port, const char* description = "It fell over.")
    {
        // The port has to be set before OK, because the worker starts during the OnIdle below.
        sender->SetReportPort(port);
        // The ampersand is there for the escaping check in TheServersAnswerBecomesTheStatus.
        Type(form->GetNameEdit(), "Ann & Bob");
        Type(form->GetEmailEdit(), "ann@example.org");
        Type(form->GetDescriptionEdit(), description);
        form->OnGameCmd(0, TXG_REPORT_CMD_OK, nullptr, 0);
        host.OnIdle();
        ASSERT_EQ(host.GetActiveModule(), sender);
    }

    // Reads the widget, not the worker's state, so it shows what the last frame carried over. The
    // std::string result makes == compare contents rather than pointers.
    std::string Status() const { return sender->GetStatusLine()->GetText().GetString(); }
    std::string Caption() const { return sender->GetButton()->GetCaption().GetString(); }

    // Steps the sender's frames until the condition holds (the texts reach the widgets only there).
    bool FramesUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < deadline)
        {
            // A frame runs before the condition is tested, so even a status that was set long ago
            // has reached the widgets by the first test.
            Frame(sender);
            if (done())
                return true;
            // Leaves the worker and the client's thread time to run between frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // The fixture owns the server. The returned pointer survives later calls, because the vector
    // moves the unique_ptrs and not the servers, and it ends with servers.clear(). An empty reply
    // gives a server that takes the request and never answers.
    LoopbackHttp* Serve(const std::string& reply)
    {
        servers.push_back(std::make_unique<LoopbackHttp>(reply));
        return servers.back().get();
    }

    ProbeScreen* menu = nullptr;
    CTxgBugReport* form = nullptr;
    CTxgBugReportSend* sender = nullptr;
    std::vector<std::unique_ptr<LoopbackHttp>> servers;
};

} // namespace

TEST_F(BugReportTest, TheFormOpensEmptyWithTheNameFocusedAndKeepsItsLimits)
{
    EXPECT_EQ(form->GetWindowFocus(), form->GetNameEdit());
    struct Row
    {
        CTxoEditWnd* edit;
        size_t limit;
    } rows[] = {{form->GetNameEdit(), 50}, {form->GetEmailEdit(), 50}, {form->GetDescriptionEdit(), 2000}};
    for (const Row& row : rows)
    {
        EXPECT_TRUE(row.edit->GetText().IsEmpty());
        // Types one character more than the limit: 51 for the name leaves 50, so the last one must
        // have been refused.
        Type(row.edit, std::string(row.limit + 1, 'x'));
        EXPECT_EQ(size_t(row.edit->GetText().GetLength()), row.limit);
    }

    // Cancel brings the parked menu back; opening the form again starts empty.
    form->OnGameCmd(0, TXG_REPORT_CMD_CANCEL, nullptr, 0);
    host.OnIdle();
    EXPECT_EQ(host.GetActiveModule(), menu);
    menu->Retire(CZelString("BugReport"), CZelVariant(0), ZEL_RETIRE_PARK);
    host.OnIdle();
    ASSERT_EQ(host.GetActiveModule(), form);
    // The same form object is used again, so the full texts typed above would still show if
    // opening did not clear them.
    for (const Row& row : rows)
        EXPECT_TRUE(row.edit->GetText().IsEmpty());
}

// Name and email are filled in, which leaves the missing description as the one reason to refuse.
// The form must stay active, open a message box and keep what was typed.
TEST_F(BugReportTest, AnEmptyDescriptionAsksForOneAndKeepsTheForm)
{
    Type(form->GetNameEdit(), "Ann");
    Type(form->GetEmailEdit(), "ann@example.org");
    form->OnGameCmd(0, TXG_REPORT_CMD_OK, nullptr, 0);
    host.OnIdle();
    EXPECT_EQ(host.GetActiveModule(), form);
    ASSERT_NE(form->GetMessageBoxWnd(), nullptr);
    EXPECT_STREQ(form->GetNameEdit()->GetText().GetString(), "Ann");
}

// Runs the whole path for three outcomes: form, sender, worker, HTTP exchange, status line. Each
// row ends by reopening the form, so the rows share one set of screens.
TEST_F(BugReportTest, TheServersAnswerBecomesTheStatus)
{
    struct Row
    {
        const char* name;
        const char* reply; // null: no server listens on the port
        const char* status;
        const char* caption;
    } rows[] = {
        {"accepted", "Success!", "The report was successfully submitted.", "OK"},
        {"refused", "Refused.", "Failed to submit the bug report.", "OK"},
        {"no server", nullptr, "Could not connect to the server.", "Cancel"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::uint16_t port = 0;
        LoopbackHttp* server = nullptr;
        if (row.reply != nullptr)
        {
            server = Serve(kHead + row.reply);
            port = server->Port();
        }
        else
        {
            // Borrows a port number from a server that lives only to the end of this block, so the
            // connection attempt in Submit finds no listener.
            LoopbackHttp closed("");
            port = closed.Port(); // nothing listens there once it is gone
        }
        ASSERT_NE(port, 0);
        Submit(port);
        EXPECT_EQ(sender->GetRecord() != nullptr, true);
        ASSERT_TRUE(FramesUntil([&] { return Status() == row.status; })) << Status();
        EXPECT_EQ(Caption(), row.caption);
        if (server != nullptr)
        {
            const std::string request = server->Request();
            EXPECT_EQ(request.rfind("POST /userrep.php HTTP/1.1\r\n", 0), 0u) << request;
            EXPECT_NE(request.find("\r\nHost: 127.0.0.1\r\n"), std::string::npos);
            EXPECT_NE(request.find("\r\n\r\nuserreport="), std::string::npos);
            // The name is escaped twice. "&" first becomes "&amp;", then percent encoding turns
            // the space into %20, "&" into %26 and ";" into %3b, which gives
            // Ann%20%26amp%3b%20Bob.
            EXPECT_NE(request.find("Ann%20%26amp%3b%20Bob"), std::string::npos) << request;
        }

        // The one button leaves, whatever it reads; the parked menu comes back.
        sender->OnGameCmd(0, TXG_REPORT_CMD_CANCEL, nullptr, 0);
        host.OnIdle();
        EXPECT_EQ(host.GetActiveModule(), menu);
        EXPECT_EQ(sender->IsSending(), 0);
        EXPECT_EQ(sender->GetRecord(), nullptr);
        // Opens the form for the next row. It comes up empty, so Submit can type into it without
        // adding to the previous row's text.
        menu->Retire(CZelString("BugReport"), CZelVariant(0), ZEL_RETIRE_PARK);
        host.OnIdle();
        ASSERT_EQ(host.GetActiveModule(), form);
    }
}

TEST_F(BugReportTest, LeavingBeforeTheReplyStopsTheWorkerAndKeepsTheStatus)
{
    LoopbackHttp* silent = Serve("");
    Submit(silent->Port());
    ASSERT_TRUE(FramesUntil([&] { return Status() == "Submitting report..."; })) << Status();
    EXPECT_EQ(Caption(), "Cancel");
    // Waits until the server holds the request, so that the cancel below meets a post already in
    // flight and not one still being prepared.
    ASSERT_TRUE(FramesUntil([&] { return !silent->Request().empty(); }));

    sender->OnGameCmd(0, TXG_REPORT_CMD_CANCEL, nullptr, 0);
    host.OnIdle();
    EXPECT_EQ(host.GetActiveModule(), menu);
    EXPECT_EQ(sender->IsSending(), 0);
    EXPECT_EQ(sender->GetRecord(), nullptr);
    // A late end of the abandoned post reaches nothing of the screen's.
    servers.clear();
    // A result of 1 means the abandoned post has ended, so the frame that follows would show any
    // status it had left behind.
    EXPECT_EQ(1, CTxgBugReportSend::WaitForAbandonedReports(20000));
    Frame(sender);
    EXPECT_EQ(Status(), "Submitting report...");
}

// Feeds events straight into the status object, without a thread or a socket. In these rows a
// reply of type 2 counts only with purpose 36, while a refusal of type 4 counts with either
// purpose tried.
TEST_F(BugReportTest, OnlyTheReportsOwnReplyOrARefusalEndsTheWait)
{
    struct Row
    {
        const char* name;
        int event;
        int type; // 0: no packet
        std::uint32_t purpose;
        const char* status;
        const char* caption; // null: unchanged
    } rows[] = {
        {"connected", 1, 0, 0, "Submitting report...", nullptr},
        {"no connection", 2, 0, 0, "Could not connect to the server.", nullptr},
        {"report accepted", 4, 2, 36, "The report was successfully submitted.", "OK"},
        {"another reply", 4, 2, 35, "Submitting report...", nullptr},
        {"refused", 4, 4, 36, "Failed to submit the bug report.", "OK"},
        {"refusal of anything", 4, 4, 28, "Failed to submit the bug report.", "OK"},
        {"request echo", 4, 1, 36, "Submitting report...", nullptr},
        {"event without a packet", 4, 0, 0, "Submitting report...", nullptr},
        {"disconnected", 3, 0, 0, "Submitting report...", nullptr},
        {"sending", 5, 2, 36, "Submitting report...", nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        CTxgReportStatus status;
        status.SetStatus("Submitting report...");
        CZelString text;
        CZelString caption;
        int textChanged = 0;
        int captionChanged = 0;
        // Takes and drops the change made by SetStatus, so that the second take reports what the
        // event alone did.
        status.TakeChanges(text, textChanged, caption, captionChanged);
        if (row.type != 0)
        {
            CVRTPacket packet(std::uint8_t(row.type), row.purpose, CVRTString(u"txeditor"), 0, nullptr);
            status.OnClientEvent(row.event, &packet);
        }
        else
            status.OnClientEvent(row.event, nullptr);
        status.TakeChanges(text, textChanged, caption, captionChanged);
        // With no change reported, text is not looked at and the starting status stands in for it.
        // A row that expects "Submitting report..." thus passes whether the event left the text
        // alone or set the same words again.
        EXPECT_STREQ(textChanged ? text.GetString() : "Submitting report...", row.status);
        EXPECT_EQ(captionChanged, row.caption != nullptr ? 1 : 0);
        if (row.caption != nullptr)
        {
            EXPECT_STREQ(caption.GetString(), row.caption);
        }
    }
}

// The client's thread ends the wait while the main thread takes the changes each frame: a reply's
// status and the button's "OK" arrive in one take, never the status a frame before its caption.
TEST(ReportStatusTest, AReplysStatusAndCaptionAreTakenTogether)
{
    constexpr int kReplies = 20000;
    CTxgReportStatus status;
    std::atomic<bool> done{false};
    std::thread client(
        [&]
        {
            CVRTPacket reply(std::uint8_t(VRT_PACKET_REPLY), VRT_PURPOSE_USER_REPORT_RESULT, CVRTString(u"txeditor"), 0,
                             nullptr);
            for (int i = 0; i < kReplies; ++i)
            {
                // Puts the waiting text back in every round, so that the next reply changes the
                // status again.
                status.SetStatus("Submitting report...");
                status.OnClientEvent(4, &reply);
            }
            done = true;
        });
    int split = 0;
    int taken = 0;
    // Spins without sleeping, so that takes fall at many different points of the client's two
    // calls.
    while (!done)
    {
        CZelString text;
        CZelString caption;
        int textChanged = 0;
        int captionChanged = 0;
        status.TakeChanges(text, textChanged, caption, captionChanged);
        // Judges only the takes that carry the reply's status. Those that find the waiting text
        // say nothing about whether status and caption travel together.
        if (textChanged && std::string(text.GetString()) == "The report was successfully submitted.")
        {
            ++taken;
            split += captionChanged ? 0 : 1;
        }
    }
    // A std::thread that is still joinable when destroyed ends the process, so the join comes
    // before the test returns.
    client.join();
    EXPECT_EQ(split, 0) << "of " << taken << " takes of the reply";
}
