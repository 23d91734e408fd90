/*
 * Runs one content import behind a modal window and gathers what the window shows. Two queues lead
 * to the interface thread: the mailbox carries console lines and progress records, the import
 * progress carries the worker's status and result. Pump drains both, and the handlers set up in
 * Start turn them into log, bar, caption, result and the ended flag. The kind, the source stream
 * and the wake have to be set before Start. ImportFileThroughDialog goes through the whole
 * sequence for one path.
 */
#include "CProgressDlgModel.h"

#include <cstdio>

#include "EditorShared.h"
#include "IEditorUi.h"
#include "TumbleMgr.h"
#include "TxConsole.h"
#include "zelCheck.h"
#include "zelFileStream.h"

namespace editor
{
namespace
{
void ReceiveConsoleMessage(CTxConsole*, const void* data, ETxConMsgFormat format, ETxConMsgType type, ETxConMsgPriority,
                           void* param)
{
    static_cast<CMailboxConsole*>(param)->Deliver(data, format, type);
}
} // namespace

void CProgressDlgModel::OnConsoleEvent(const ConsoleEvent& event)
{
    switch (event.kind)
    {
    case ConsoleEvent::EKind::Text: m_Log.push_back(event.text); break;
    case ConsoleEvent::EKind::Progress:
        // The caption is replaced too, so "Importing..." stays only until the first progress
        // record arrives.
        m_nBar = ProgressBarPosition(event.fraction);
        m_Caption = ProgressCaption(event.fraction);
        break;
    case ConsoleEvent::EKind::Ignored: break;
    }
}

// ---- the console ----

CMailboxConsole::CMailboxConsole(const char* name, std::shared_ptr<CWorkerMailbox> mailbox,
                                 std::function<void(const ConsoleEvent&)> receiver)
    : m_Mailbox(std::move(mailbox)), m_Receiver(std::move(receiver))
{
    m_pConsole = new CTxConsole(CZelString(name), &ReceiveConsoleMessage, this);
    // Messages can arrive from other threads as soon as the console is added, so this comes after
    // the mailbox and the receiver are in place.
    TumbleMgr_AddConsole(m_pConsole);
}

CMailboxConsole::~CMailboxConsole()
{
    // After the removal no message is under way to this console (the registry lock).
    TumbleMgr_RemoveConsole(m_pConsole);
    m_pConsole->Release();
}

void CMailboxConsole::Deliver(const void* data, int format, int type)
{
    // The raw message is read here, on the logging thread. The posted task carries its own copies
    // of the event and the receiver, so it depends neither on data nor on this object.
    const ConsoleEvent event = ReadConsoleEvent(data, format, type);
    if (event.kind == ConsoleEvent::EKind::Ignored)
        return;
    // The receiver belongs to the window: it runs only while the mailbox is open.
    m_Mailbox->Post([receiver = m_Receiver, event] { receiver(event); });
}

// ---- the import window ----

CImportDlgModel::CImportDlgModel(std::shared_ptr<CWorkerMailbox> mailbox)
    : m_Mailbox(std::move(mailbox)), m_Progress(std::make_shared<CImportProgress>())
{
    ZEL_CHECK(m_Mailbox != nullptr, "the import window needs its mailbox");
}

CImportDlgModel::~CImportDlgModel()
{
    m_Mailbox->Close();
    m_Progress->Close();
    m_Console.reset();
    m_Worker.reset();
    if (m_pSource != nullptr)
        m_pSource->Release();
}

void CImportDlgModel::SetSourceStream(CZelStream* stream)
{
    // The new reference is taken before the old one is dropped, so setting the same stream again
    // cannot free it in between.
    if (stream != nullptr)
        stream->AddRef();
    if (m_pSource != nullptr)
        m_pSource->Release();
    m_pSource = stream;
}

void CImportDlgModel::SetWake(std::function<void()> wake)
{
    m_Mailbox->SetWake(wake);
    m_Progress->SetWake(std::move(wake));
}

void CImportDlgModel::Start(const ImportRequest& base)
{
    ZEL_CHECK(m_Worker == nullptr, "the import window starts its worker once");
    // The console exists before the worker starts, so the worker's first messages are caught.
    m_Console = std::make_unique<CMailboxConsole>(kImportConsoleName, m_Mailbox,
                                                  [this](const ConsoleEvent& event) { OnConsoleEvent(event); });
    SetCaption(kImportingCaption);
    ImportRequest request = base;
    request.source = m_pSource;
    request.byteCount = 0;
    request.kind = m_Kind;
    request.keepName = false;
    ImportHandlers handlers;
    // The status text itself is not used; its arrival is what tells a failed load from a cancelled
    // question.
    handlers.onStatus = [this](const std::string&) { m_bReachedLoading = true; };
    handlers.onFinished = [this](void* result) {
        m_pResult = result;
        End();
    };
    m_Worker = std::make_unique<CImportWorker>(request, m_Progress, std::move(handlers));
}

int CImportDlgModel::Pump()
{
    // C++ leaves the order of the two calls open, so nothing may rely on console lines being
    // handled before the worker's result.
    return m_Mailbox->Pump() + m_Progress->Pump();
}

void* ImportFileThroughDialog(const std::string& path, EImportKind kind, const ImportRequest& base,
                              const std::function<void(CImportDlgModel&)>& runModal)
{
    char message[1024];
    auto* stream = new CZelFileStream(CZelString(path.c_str()), ZEL_FILESTREAM_READ);
    if (stream->IsValid() == 0)
    {
        stream->Release();
        std::snprintf(message, sizeof(message), kImportOpenFailedFormat, path.c_str());
        GetEditorUi().MessageBox(message, kEditorTitle, MessageStyle{EMsgButtons::Ok, EMsgIcon::Error});
        return nullptr;
    }
    void* result = nullptr;
    bool reachedLoading = false;
    {
        // The model lives in this block so that its console is removed and its worker joined
        // before a message box appears. The result and the flag are copied out before it goes.
        CImportDlgModel model(std::make_shared<CWorkerMailbox>());
        model.SetImportType(kind);
        model.SetSourceStream(stream);
        runModal(model);
        result = model.GetResult();
        reachedLoading = model.ReachedLoading();
    }
    stream->Release();
    if (result == nullptr && reachedLoading)
    {
        std::snprintf(message, sizeof(message), kImportFailedFormat, path.c_str());
        GetEditorUi().MessageBox(message, kEditorTitle, MessageStyle{EMsgButtons::Ok, EMsgIcon::Error});
    }
    return result;
}

} // namespace editor
