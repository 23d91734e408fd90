// "Submit Bug Report / Feature Request": the form's rules and the sender. The form's four texts
// are read on the interface thread before the sender starts; the sender's network-services
// worker posts them as one user report (method 1, web form post) to "<report host>/userrep.php",
// port 80, application id "txeditor", where the report host is the user setting [Editor]
// ReportHost of "editor.ini" (the crash reports' host).
//
// Threads: the worker and the client's event threads only write a locked status record and call
// the wake function (which posts to the interface thread); the interface thread takes the record's
// changes and applies them to its window. Closing never waits on the network: the sender's end
// hands the worker its end message (the worker only waits for it), and the worker gives its
// client to a clean-up thread that destroys it once its post has ended (at the client's
// time-outs); WaitForAbandonedBugReports joins those at the editor's exit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class CVRTPacket;
class CVRTThread;

namespace editor
{

constexpr const char* kBugReportCaption = "Submit Bug Report / Feature Request";
constexpr const char* kBugReportProgressCaption = "Tumblix Editor Report Submission";
constexpr const char* kReportApplicationId = "txeditor";
constexpr const char* kUserReportPath = "/userrep.php";
constexpr std::uint16_t kUserReportPort = 80;
// The edits' limits in characters.
constexpr std::size_t kReportFieldLimit = 200;
constexpr std::size_t kReportTextLimit = 2000;
// The progress bar's range and its two marks.
constexpr int kReportProgressConnecting = 2;
constexpr int kReportProgressEnded = 3;

constexpr const char* kReportConnectingText = "Connecting to the user report server...";
constexpr const char* kReportSubmittingText = "Submitting error report...";
constexpr const char* kReportNoConnectionText = "Could not connect to the server.";
constexpr const char* kReportFailedText = "Failed to submit the bug report.";
constexpr const char* kReportSucceededText = "The report was successfully submitted.";

// The form's edits by control id.
enum class EReportField
{
    Name = 1001,
    Email = 1070,
    Description = 1072,
    Steps = 1071,
};

struct BugReportForm
{
    std::string name;
    std::string email;
    std::string description;
    std::string steps; // may stay empty
};

// The first required field left empty (name, e-mail address, description in that order).
std::optional<EReportField> FindMissingReportField(const BugReportForm& form);
// Its message.
const char* MissingReportFieldText(EReportField field);
// Submit's check: the first missing field's message as an error box (IEditorUi); the field to
// focus, or nothing when the form is complete.
std::optional<EReportField> CheckBugReportForm(const BugReportForm& form);
// The text cut to limit characters (UTF-8 sequences kept whole).
std::string LimitReportText(const std::string& text, std::size_t limit);

// What the progress window shows.
struct BugReportProgress
{
    std::string status;
    std::string button = "Cancel";
    int progress = 0;
};

// The progress as the worker and the client's threads leave it; any thread writes, the
// interface thread takes it. Its lock is a leaf.
class CBugReportStatus
{
public:
    void Set(const char* status, int progress);
    // A client event: 1 connected, 2 no connection, 4 a reply (type 4 refused, type 2 with
    // purpose 36 accepted); anything else changes nothing.
    void OnClientEvent(int event, int packetType, std::uint32_t packetPurpose);
    BugReportProgress Get();

private:
    std::mutex m_Lock;
    BugReportProgress m_Progress;
};

class CBugReportSender
{
public:
    // wake: called on the worker's and client's threads after each status change.
    CBugReportSender(const BugReportForm& form, std::function<void()> wake);
    // Ends the worker (its client goes to the clean-up thread); never waits on the network.
    ~CBugReportSender();
    CBugReportSender(const CBugReportSender&) = delete;
    CBugReportSender& operator=(const CBugReportSender&) = delete;

    // The report host and port; tests point the sender at a local server before Start.
    void SetEndpoint(const std::string& host, std::uint16_t port);
    // Starts the worker; false when it could not be started.
    bool Start();
    BugReportProgress GetProgress() { return m_pStatus->Get(); }

    struct Job;

private:
    std::shared_ptr<CBugReportStatus> m_pStatus = std::make_shared<CBugReportStatus>();
    std::unique_ptr<Job> m_pJob;
};

// The user setting's report host ("reports.tumblix.example" by default).
std::string GetUserReportHost();
// Joins the clean-up threads of ended reports, waiting at most milliseconds (-1: no bound): 1 when
// none is left, 0 when some still wait on the network.
int WaitForAbandonedBugReports(int milliseconds);

} // namespace editor
