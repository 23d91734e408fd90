// The progress window's state (collapsed 411 x 74, expanded 411 x 314 with the log list, the
// "More >>" button, the bar from 0 to 10000, the caption) and the import window over it
// (CImportDlgModel), toolkit-free: the wx dialogs of src/app/workers draw them.
//
// The import window starts the content-import worker (EditorImport.h) and adds the console
// "ImportDlg" to the core's consoles. The console's callback runs on whichever thread logs, under
// the core's console lock: it only posts to the window's mailbox (CWorkerMailbox), never touches
// the window, and after the window removed the console no callback is under way (the core's
// registry lock). The worker's result and questions arrive through the import progress. Closing
// the window (the model's destruction, on the interface thread) closes the mailbox and the
// progress first, so nothing the worker still sends reaches it, then removes the console, joins
// the worker (which holds its own reference on the source stream) and releases its stream.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CWorkerMailbox.h"
#include "EditorImport.h"
#include "ProgressRecord.h"

class CTxConsole;
class CZelStream;

namespace editor
{

struct DialogSize
{
    int width = 0;
    int height = 0;
};
constexpr DialogSize kProgressExpandedSize{411, 314};
constexpr DialogSize kProgressCollapsedSize{411, 74};
constexpr const char* kMoreButtonText = "More >>";
constexpr const char* kLessButtonText = "<< Less";
constexpr const char* kImportingCaption = "Importing...";
constexpr const char* kImportConsoleName = "ImportDlg";

// Interface thread only.
class CProgressDlgModel
{
public:
    bool IsExpanded() const { return m_bExpanded; }
    DialogSize GetSize() const { return m_bExpanded ? kProgressExpandedSize : kProgressCollapsedSize; }
    const char* GetMoreButtonText() const { return m_bExpanded ? kLessButtonText : kMoreButtonText; }
    // "More >>" / "<< Less": only the size and the button's text change.
    void ToggleMore() { m_bExpanded = !m_bExpanded; }
    // Enter, Escape and the close box never end a progress window: only its worker does.
    static constexpr bool AcceptsUserClose() { return false; }

    const std::string& GetCaption() const { return m_Caption; }
    void SetCaption(std::string caption) { m_Caption = std::move(caption); }
    int GetBarPosition() const { return m_nBar; }
    const std::vector<std::string>& GetLog() const { return m_Log; }
    // A text line goes to the log; a progress record moves the bar and rewrites the caption.
    void OnConsoleEvent(const ConsoleEvent& event);

    bool IsEnded() const { return m_bEnded; }
    void End() { m_bEnded = true; }

private:
    bool m_bExpanded = false;
    std::string m_Caption;
    int m_nBar = 0;
    std::vector<std::string> m_Log;
    bool m_bEnded = false;
};

// A console whose messages become posted ConsoleEvents: the receiver runs on the interface
// thread through the mailbox, in the order logged. Created and destroyed on the interface
// thread; added to the core's consoles for its whole life.
class CMailboxConsole
{
public:
    CMailboxConsole(const char* name, std::shared_ptr<CWorkerMailbox> mailbox,
                    std::function<void(const ConsoleEvent&)> receiver);
    ~CMailboxConsole(); // removed from the core, released
    CMailboxConsole(const CMailboxConsole&) = delete;
    CMailboxConsole& operator=(const CMailboxConsole&) = delete;

    // The console's callback, on the logging thread: posts the event when it is one.
    void Deliver(const void* data, int format, int type);

private:
    std::shared_ptr<CWorkerMailbox> m_Mailbox;
    std::function<void(const ConsoleEvent&)> m_Receiver;
    CTxConsole* m_pConsole = nullptr; // one reference
};

class CImportDlgModel : public CProgressDlgModel
{
public:
    explicit CImportDlgModel(std::shared_ptr<CWorkerMailbox> mailbox);
    ~CImportDlgModel();
    CImportDlgModel(const CImportDlgModel&) = delete;
    CImportDlgModel& operator=(const CImportDlgModel&) = delete;

    void SetImportType(EImportKind kind) { m_Kind = kind; }
    // Adds a reference, released with the model.
    void SetSourceStream(CZelStream* stream);

    // The window's initialisation: console, caption "Importing...", the worker started over the
    // source with length 0 and the kind (base carries the engines and the template set).
    void Start(const ImportRequest& base);
    // Interface thread: runs what the worker and the console handed over; the number run.
    int Pump();
    // The imported object once the window has ended, or null (failure, or a question cancelled).
    void* GetResult() const { return m_pResult; }
    // Whether the worker got as far as loading (its status line arrived): false after a name
    // question was cancelled.
    bool ReachedLoading() const { return m_bReachedLoading; }
    // The window's wake: called on a worker thread whenever something was queued.
    void SetWake(std::function<void()> wake);

private:
    std::shared_ptr<CWorkerMailbox> m_Mailbox;
    std::shared_ptr<CImportProgress> m_Progress;
    std::unique_ptr<CMailboxConsole> m_Console;
    std::unique_ptr<CImportWorker> m_Worker;
    EImportKind m_Kind = EImportKind::Model;
    CZelStream* m_pSource = nullptr; // one reference
    void* m_pResult = nullptr;
    bool m_bReachedLoading = false;
};

// The messages of a file that could not be imported.
constexpr const char* kImportOpenFailedFormat = "Unable to open the file %s.";
constexpr const char* kImportFailedFormat =
    "Unable to import the file %s. It is damaged or not of a kind the editor can read; nothing was changed.";

// Opens the file and imports it through an import window that runModal shows until the model has
// ended: the imported object (the caller's reference), or null after a clear message through the
// interface service when the file cannot be opened or nothing could be read from it (a cancelled
// name question ends silently). Interface thread.
void* ImportFileThroughDialog(const std::string& path, EImportKind kind, const ImportRequest& base,
                              const std::function<void(CImportDlgModel&)>& runModal);

} // namespace editor
