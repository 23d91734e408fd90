// The editor's "Check for Updates": a worker fetches the published version file
// ("/updates/tumblixdemo/version.xml" of the update host, the user setting [Editor] UpdateHost of
// "editor.ini": scheme, host and optional port, empty by default, meaning no check) through the
// core's XML document (http and https only, time-outs, a 1 MiB cap, nothing fetched for the
// document's own references) and compares the root element's text with the editor's own file
// version. Only a newer dotted version is offered; texts that are not dotted numbers are compared
// exactly. Nothing downloaded is run here: accepting closes the editor, whose exit starts the
// installed updater program, which checks what it downloads itself.
//
// Threads: the worker owns its XML document and reports once through a token. The dialog cancels
// the token when it goes, so a late report is dropped; a cancelled worker finishes at the fetch's
// time-outs on its own and is joined later by JoinAbandonedUpdateChecks (at the editor's exit),
// so closing the dialog never waits on the network.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace editor
{

constexpr const char* kUpdateFilePath = "/updates/tumblixdemo/version.xml";
constexpr const char* kUpdateHostKey = "UpdateHost";
constexpr const char* kUpdateCaption = "Editor";
// What the message calls the host while none is set.
constexpr const char* kNoUpdateHostName = "the update server";
constexpr const char* kCheckingForUpdatesText = "Checking for Updates...";
constexpr const char* kUpdateUnexpectedText =
    "An unexpected error has occurred.\n\nPlease ensure you are connected to the internet, and try again later.";
constexpr const char* kNoUpdatesText = "No new updates are available.";
constexpr const char* kUpdateSaveFirstText =
    "The update cannot begin because your domino set has been changed.\n\nPlease save your domino set, and then "
    "select Check For Updates once more.";

struct UpdateCheckResult
{
    std::string text;
    bool offerUpdate = false;
};

// The update host's setting without trailing "/", and the version file's URL ("" without a host).
std::string GetUpdateHost();
std::string GetUpdateFileUrl(const std::string& host);
// The host's name for the message: the setting without its scheme, path and port.
std::string GetUpdateHostName(const std::string& host);

// True when published is a newer dotted version ("1.2.10" > "1.2.9"; missing parts count 0);
// when either text is not dotted numbers, true when the texts differ at all.
bool IsNewerVersion(const std::string& published, const std::string& own);
// The answer for a fetch: not reached (no document), no root text (nothing), or the text.
UpdateCheckResult EvaluateUpdate(bool reached, const std::optional<std::string>& published, const std::string& hostName,
                                 const std::string& own);
// The whole check on the calling thread (what the worker runs).
UpdateCheckResult RunUpdateCheck(const std::string& host, const std::string& own);

// The dialog's answer to a result (interface thread, through IEditorUi): an information box, or
// the question; on Yes either the save request (the document has changes) or acceptance. Returns
// true when the update was accepted (the caller then closes the editor, whose exit starts the
// updater).
bool AnswerUpdateResult(const UpdateCheckResult& result, bool documentModified);

// One check's worker. Start runs RunUpdateCheck on a thread and hands the result to report on the
// interface thread (through post) unless cancelled first.
class CUpdateCheckWorker
{
public:
    using Poster = std::function<void(std::function<void()>)>;
    using Reporter = std::function<void(const UpdateCheckResult&)>;

    CUpdateCheckWorker(Poster post, Reporter report);
    // Cancels; a worker still fetching is handed to the abandoned list.
    ~CUpdateCheckWorker();
    CUpdateCheckWorker(const CUpdateCheckWorker&) = delete;
    CUpdateCheckWorker& operator=(const CUpdateCheckWorker&) = delete;

    void Start(const std::string& host, const std::string& own);
    void Cancel();

private:
    Poster m_Post;
    Reporter m_Report;
    std::shared_ptr<int> m_pToken; // reset by Cancel: the report finds nothing to lock
    std::thread m_Thread;
};

// Joins every cancelled worker (each ends at its fetch's time-outs).
void JoinAbandonedUpdateChecks();

} // namespace editor
