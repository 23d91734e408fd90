// The bug report form and its sender: the widgets, the status hand-off between the worker, the
// client's event thread and the screen, the worker thread and the clean-up of abandoned clients.
#include "TxgBugReport.h"

#include <chrono>
#include <condition_variable>
#include <string>
#include <thread>
#include <vector>

#include "CVRTPacket.h"
#include "CVRTThread.h"
#include "TxResources.h"
#include "TxoControls.h"
#include "TxoLists.h"
#include "vrtClient.h"
#include "vrtProtocol.h"
#include "zelConfig.h"
#include "zelGameEngine.h"
#include "zelVMaterial.h"

namespace
{

constexpr std::uint32_t kBackgroundResource = 227;
constexpr const char* kDefaultReportHost = "reports.tumblix.example";
constexpr const char* kReportPath = "/userrep.php";
constexpr const char16_t* kApplicationId = u"txeditor";
const Color4 kEditBack{0.0f, 0.0f, 0.0f, 0.7f};

const char* const kConnecting = "Connecting to the user report server...";
const char* const kSubmitting = "Submitting report...";
const char* const kNoConnection = "Could not connect to the server.";
const char* const kRejected = "Failed to submit the bug report.";
const char* const kSubmitted = "The report was successfully submitted.";

// The threads that destroy the clients of abandoned reports (the sender screens own them and
// join them), and how many of them are still at work.
std::mutex g_ReapLock;
// Signalled after each client is destroyed; WaitForAbandonedReports sleeps on it until the count
// is 0.
std::condition_variable g_Reaped;
// Finished threads stay here until they are joined. Destroying a std::thread that is still
// joinable ends the program, so the list has to be emptied before the program exits.
std::vector<std::thread> g_Reapers;
// Guarded by g_ReapLock, like the list.
int g_nReaping = 0;

// 16-bit text of a string (its 16-bit form, empty for none).
std::u16string Wide(const CZelString& text)
{
    // Building a std::u16string from a null pointer is undefined, hence the test.
    const zelwchar* wide = text.GetWString();
    return wide != nullptr ? std::u16string(wide) : std::u16string();
}

void LoadBackground(CTxgBase& screen, CZelVMaterial*& background)
{
    // Loads only when nothing is held, so activating again does not leak a reference. A failed
    // load leaves null and is tried again at the next activation.
    if (background == nullptr)
        background = LoadResourceMaterial(kBackgroundResource, "SURFACE", nullptr, TXMATERIAL_DETECT, 4);
    if (screen.GetVideoEngine() != nullptr)
        screen.gfxClearColor(0.0f, 0.0f, 0.5f, 0.0f);
}

void ReleaseBackground(CTxgBase& screen, CZelVMaterial*& background)
{
    if (screen.GetVideoEngine() != nullptr)
        screen.gfxClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    if (background != nullptr)
        background->Release();
    // Nulled so that the destructor does not release the same reference again.
    background = nullptr;
}

// The background picture over the whole screen (the widgets follow in the base's drawing).
void RenderBackground(CTxgBase& screen, CZelVMaterial* background)
{
    if (screen.GetVideoEngine() == nullptr || screen.gfxGetContext() == nullptr)
        return;
    // Both screens call this before the base draws, as the clear would otherwise wipe out the
    // widgets.
    screen.gfxClear(0xFFFFFFFFul);
    screen.gfxPushState();
    screen.gfxAllIdentityTransforms(1);
    screen.gfxEnableLighting(0);
    screen.gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f);
    screen.gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 1.0f, 1.0f, 1.0f, 1.0f);
    if (background != nullptr)
    {
        screen.gfxMaterial(background);
        screen.gfxDrawRectangle(-1.0f, -1.0f, 1.0f, 1.0f, 0.1f);
        screen.gfxMaterial(nullptr);
    }
    screen.gfxAllIdentityTransforms(0);
    screen.gfxPopState();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The status hand-off

void CTxgReportStatus::SetStatus(const char* text)
{
    // The worker and the client's threads come through here, so only the text and a flag are
    // stored. The screen's own thread moves them to the widgets in ApplyStatus.
    std::lock_guard<std::mutex> guard(m_Lock);
    m_strStatus = text;
    m_bStatusChanged = 1;
}

void CTxgReportStatus::SetCaption(const char* text)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_strCaption = text;
    m_bCaptionChanged = 1;
}

// Sets both under a single lock. With two separate calls the screen could pick up the final text
// in one frame while the button still reads Cancel.
void CTxgReportStatus::SetStatusAndCaption(const char* text, const char* caption)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_strStatus = text;
    m_bStatusChanged = 1;
    m_strCaption = caption;
    m_bCaptionChanged = 1;
}

// Runs on the client's threads. The events for progress and for a failed connection change the
// text alone, so the button keeps its Cancel caption; only an answer from the server turns it into
// OK.
void CTxgReportStatus::OnClientEvent(int event, const CVRTPacket* packet)
{
    switch (event)
    {
    case 1:
        SetStatus(kSubmitting);
        break;
    case 2:
        SetStatus(kNoConnection);
        break;
    case 4:
        if (packet == nullptr)
            break;
        if (packet->GetType() == VRT_PACKET_ERROR)
        {
            // Only the caption changes: the button goes on sending the cancel command, which
            // closes the screen either way.
            SetStatusAndCaption(kRejected, "OK");
        }
        else if (packet->GetType() == VRT_PACKET_REPLY && packet->GetPurpose() == VRT_PURPOSE_USER_REPORT_RESULT)
        {
            // Reached only by a reply made for a user report; replies with another purpose and
            // other packet types are ignored.
            SetStatusAndCaption(kSubmitted, "OK");
        }
        break;
    default:
        break;
    }
}

// Reads and clears the flags under one lock, so a change posted meanwhile is kept for the next
// call. An output string is written only if its flag is set. Changes between two calls merge into
// the last one, so a short-lived text may not be seen at all.
int CTxgReportStatus::TakeChanges(CZelString& status, int& statusChanged, CZelString& caption, int& captionChanged)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    statusChanged = m_bStatusChanged;
    captionChanged = m_bCaptionChanged;
    if (m_bStatusChanged)
        status = m_strStatus;
    if (m_bCaptionChanged)
        caption = m_strCaption;
    m_bStatusChanged = 0;
    m_bCaptionChanged = 0;
    return statusChanged || captionChanged;
}

// ---------------------------------------------------------------------------------------------
// The form

CTxgBugReport::CTxgBugReport() : CTxgBase(CZelString("BugReport")) {}

// Deactivate nulls the pointer, so this releases only a background that is still held.
CTxgBugReport::~CTxgBugReport()
{
    if (m_pBackground != nullptr)
        m_pBackground->Release();
}

void CTxgBugReport::Init(CZelGameInitParam* param)
{
    BindVideo(param);
    CreateWidgets();
}

// Every widget is handed to AddWindow, and the base deletes it; the members are borrowed pointers
// for later access. Rectangles run left, bottom, right, top, and the labels end at x = -0.65,
// where the fields begin.
void CTxgBugReport::CreateWidgets()
{
    struct Label
    {
        const char* text;
        VRectangle rect;
    };
    const Label labels[3] = {{"Name", {-0.95f, 0.8f, -0.65f, 0.89f}},
                             {"E-Mail", {-0.95f, 0.65f, -0.65f, 0.74f}},
                             {"Description", {-0.95f, 0.5f, -0.65f, 0.59f}}};
    for (int i = 0; i < 3; ++i)
    {
        m_Labels[i] = new CTxoStaticWnd(CZelString(labels[i].text), labels[i].rect, nullptr, this);
        AddWindow(m_Labels[i]);
    }
    auto makeField = [this](const VRectangle& rect)
    {
        auto* edit = new CTxoEditWnd(CZelString(""), rect, nullptr, this);
        edit->SetMaxLength(TXG_REPORT_MAX_FIELD);
        // Swaps top alignment for vertical centring, as name and e-mail are single lines. The
        // description is built separately and keeps its flags.
        edit->SetTextFlags((edit->GetTextFlags() & ~TXO_TEXT_TOP) | TXO_TEXT_VCENTRE);
        edit->SetBackColor(kEditBack);
        AddWindow(edit);
        return edit;
    };
    m_pName = makeField(VRectangle{-0.65f, 0.8f, 0.85f, 0.89f});
    m_pEmail = makeField(VRectangle{-0.65f, 0.65f, 0.85f, 0.74f});
    m_pDescription = new CTxoEditWnd(CZelString(""), VRectangle{-0.65f, -0.6f, 0.85f, 0.6f}, nullptr, this);
    m_pDescription->SetMaxLength(TXG_REPORT_MAX_DESCRIPTION);
    m_pDescription->SetMultiLine(1);
    m_pDescription->SetBackColor(kEditBack);
    AddWindow(m_pDescription);
    // The number given to a button is the command that OnGameCmd compares against.
    m_pOK = new CTxoButtonWnd(CZelString("OK"), int(TXG_REPORT_CMD_OK), VRectangle{-0.6f, -0.9f, -0.2f, -0.7f}, nullptr,
                              this);
    AddWindow(m_pOK);
    m_pCancel = new CTxoButtonWnd(CZelString("Cancel"), int(TXG_REPORT_CMD_CANCEL),
                                  VRectangle{0.1f, -0.9f, 0.45f, -0.7f}, nullptr, this);
    AddWindow(m_pCancel);
}

void CTxgBugReport::Destroy()
{
    // The base deletes every window it was given.
    CTxgBase::Destroy();
    // The windows are gone by now. Activate and OnGameCmd test these pointers, so they must not be
    // left dangling.
    m_Labels[0] = m_Labels[1] = m_Labels[2] = nullptr;
    m_pName = m_pEmail = m_pDescription = nullptr;
    m_pOK = m_pCancel = nullptr;
}

void CTxgBugReport::Activate(CZelGameActivateParam* param)
{
    CTxgBase::Activate(param);
    LoadBackground(*this, m_pBackground);
    // One test covers all three fields, since CreateWidgets sets them and Destroy clears them
    // together. Emptying them keeps an earlier report from showing when the form is opened again.
    if (m_pName != nullptr)
    {
        SetWindowFocus(m_pName);
        m_pName->SetText(CZelString(""));
        m_pEmail->SetText(CZelString(""));
        m_pDescription->SetText(CZelString(""));
    }
}

void CTxgBugReport::Deactivate()
{
    ReleaseBackground(*this, m_pBackground);
    CTxgBase::Deactivate();
}

void CTxgBugReport::Action(CZelGameFrameParam* frame)
{
    CTxgBase::Action(frame);
}

void CTxgBugReport::Render()
{
    RenderBackground(*this, m_pBackground);
    CTxgBase::Render();
}

void CTxgBugReport::OnSize(int width, int height)
{
    CTxgBase::OnSize(width, height);
}

void CTxgBugReport::OnGameCmd(ZELLONG player, ZELLONG cmd, void* data, ZELDWORD size)
{
    CTxgBase::OnGameCmd(player, cmd, data, size);
    if (cmd == TXG_REPORT_CMD_OK && m_pDescription != nullptr)
    {
        // Only the description is required; name and e-mail may stay empty. The form stays open
        // with what was typed.
        if (m_pDescription->GetText().IsEmpty())
        {
            ShowMessageBox(CZelString("Please enter a description."), TXG_MSGBOX_OK);
            return;
        }
        // Ownership travels with the raw pointer: the sender screen takes it from the variant in
        // Activate and deletes it in Deactivate. The form must not touch it afterwards.
        auto* record = new TXGREPORTRECORD{m_pName->GetText(), m_pEmail->GetText(), m_pDescription->GetText()};
        Retire(CZelString("BugReportSend"), CZelVariant(static_cast<const void*>(record), 0, 0), ZEL_RETIRE_DEACTIVATE);
    }
    else if (cmd == TXG_REPORT_CMD_CANCEL)
        Retire(CZelString(""), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
}

// ---------------------------------------------------------------------------------------------
// The sender

// What the worker thread works on; the sender owns it and its thread.
struct CTxgBugReportSend::Job
{
    // Run waits for messages through this pointer, so it has to be filled in before the thread
    // begins.
    CVRTThread* thread = nullptr;
    // Shared with the screen and the client's callback, so whichever lets go last frees it.
    std::shared_ptr<CTxgReportStatus> status;
    std::u16string endpoint;
    std::uint16_t port = 80;
    // Own copies of the texts, so the worker does not read the record that the screen deletes.
    std::u16string name;
    std::u16string email;
    std::u16string description;

    static uint32_t Run(void* data);
    // The client's events (its own threads): the callback's user data is a heap copy of the
    // status pointer, which lives as long as the client.
    static void OnEvent(CVRTClient*, int event, CVRTPacket* packet, void* userData)
    {
        (*static_cast<std::shared_ptr<CTxgReportStatus>*>(userData))->OnClientEvent(event, packet);
    }
};

// Worker procedure: creates the client, sends the report and keeps the client alive until the
// screen ends the thread. Results do not come back here; they arrive through OnEvent on the
// client's threads. Destroying the client is passed on to yet another thread.
uint32_t CTxgBugReportSend::Job::Run(void* data)
{
    Job* job = static_cast<Job*>(data);
    job->status->SetStatus(kConnecting);
    CVRTClient* client = vrtClientCreate(nullptr);
    if (client == nullptr)
        return 0;
    auto* events = new std::shared_ptr<CTxgReportStatus>(job->status);
    // Set before sending, so that the first events are not missed.
    vrtClientSetEventCallback(client, &Job::OnEvent, events);
    vrtClientSendUserReport(client, 1, job->endpoint.c_str(), job->port, kApplicationId, job->name.c_str(),
                            job->email.c_str(), job->description.c_str(), u"");
    int32_t id = 0;
    void* message = nullptr;
    // Other messages are taken and dropped; only the end message leaves the loop. Returning
    // earlier would disconnect the client while the report is still on its way.
    while (job->thread->GetMessage(&id, &message, 1) != VRT_THREAD_MESSAGE_END)
    {
    }
    vrtClientDisconnect(client, 1);
    // Destroying the client waits for a post still in flight, which a silent server holds until
    // the client's time-outs: that wait is left to a thread of its own, so leaving the screen
    // never waits for the network. The status stays alive for the client's last events.
    std::lock_guard<std::mutex> guard(g_ReapLock);
    // The lock is held until Run returns, so the new thread cannot lower the count before its
    // handle is in the list, and a waiter cannot find a client that is neither counted nor
    // finished.
    ++g_nReaping;
    // Captures the two pointers by value and leaves the job out, because Deactivate deletes it
    // once the worker has ended.
    g_Reapers.emplace_back(
        [client, events]
        {
            vrtClientDestroy(client);
            // Has to follow the destruction, as events may use this pointer until then.
            delete events;
            std::lock_guard<std::mutex> done(g_ReapLock);
            --g_nReaping;
            g_Reaped.notify_all();
        });
    return 0;
}

CTxgBugReportSend::CTxgBugReportSend() : CTxgBase(CZelString("BugReportSend")) {}

CTxgBugReportSend::~CTxgBugReportSend()
{
    if (m_pBackground != nullptr)
        m_pBackground->Release();
}

// The setting replaces only the host, and the path is appended to it, so it must not hold a path
// of its own. The port is passed separately.
CZelString CTxgBugReportSend::GetReportEndpoint()
{
    CZelString endpoint = zelReadUserConfigString("Game", "ReportHost", kDefaultReportHost);
    endpoint += CZelString(kReportPath);
    return endpoint;
}

// Waits until no client is being destroyed, then joins the finished threads and returns 1. A
// negative time waits without limit. If the time runs out it returns 0 and leaves the list as it
// was for a later call.
int CTxgBugReportSend::WaitForAbandonedReports(int milliseconds)
{
    std::vector<std::thread> finished;
    {
        std::unique_lock<std::mutex> guard(g_ReapLock);
        const auto idle = [] { return g_nReaping == 0; };
        // Waiting gives up the lock, which the threads need to lower the count. The condition is
        // tested first, so with nothing pending this returns at once.
        if (milliseconds < 0)
            g_Reaped.wait(guard, idle);
        else if (!g_Reaped.wait_for(guard, std::chrono::milliseconds(milliseconds), idle))
            return 0;
        // Taken out under the lock and joined after it is released, so a worker adding a new
        // thread is not held up by the joins.
        finished.swap(g_Reapers);
    }
    // Each has given its count back and only returns now.
    for (std::thread& reaper : finished)
        reaper.join();
    return 1;
}

void CTxgBugReportSend::Init(CZelGameInitParam* param)
{
    BindVideo(param);
    m_pStatus = new CTxoStaticWnd(CZelString(""), VRectangle{-1.0f, -0.5f, 1.0f, 0.5f}, nullptr, this);
    AddWindow(m_pStatus);
    m_pButton = new CTxoButtonWnd(CZelString("Cancel"), int(TXG_REPORT_CMD_CANCEL),
                                  VRectangle{-0.2f, -0.9f, 0.2f, -0.7f}, nullptr, this);
    AddWindow(m_pButton);
}

// The count covers only clients whose worker has reached its clean-up, so Deactivate must have
// ended the worker before this wait means anything.
void CTxgBugReportSend::Destroy()
{
    // The game's end waits for the clients of abandoned reports, at most their post time-outs.
    WaitForAbandonedReports(-1);
    CTxgBase::Destroy();
    m_pStatus = nullptr;
    m_pButton = nullptr;
}

void CTxgBugReportSend::Activate(CZelGameActivateParam* param)
{
    CTxgBase::Activate(param);
    const CZelVariant* data = GetActivateText(param);
    // From here the screen owns the record. The type is checked before the cast, so other data
    // gives null and the job's texts stay empty.
    m_pRecord = data != nullptr && data->GetType() == ZELVAR_BINARY
                    ? static_cast<TXGREPORTRECORD*>(const_cast<void*>(data->GetPointer()))
                    : nullptr;
    LoadBackground(*this, m_pBackground);
    if (m_pStatus != nullptr)
        m_pStatus->SetText(CZelString(""));
    // The last visit may have left the caption at OK.
    if (m_pButton != nullptr)
        m_pButton->SetCaption(CZelString("Cancel"));

    // A fresh object for each visit: late events of an abandoned client still write to the old
    // one, which its callback keeps alive, and so cannot show up in the new report's status.
    m_Status = std::make_shared<CTxgReportStatus>();
    auto* job = new Job;
    job->status = m_Status;
    job->endpoint = Wide(GetReportEndpoint());
    job->port = m_nPort;
    if (m_pRecord != nullptr)
    {
        job->name = Wide(m_pRecord->name);
        job->email = Wide(m_pRecord->email);
        job->description = Wide(m_pRecord->description);
    }
    // Made suspended so that the procedure finds its thread object for its message waits.
    job->thread = vrtCreateThread(&Job::Run, job, false, false);
    // On failure the job is freed here and m_pWorker stays null, so Deactivate has no thread to
    // end. The screen stays open and its button still works.
    if (job->thread == nullptr || !job->thread->Begin())
    {
        delete job->thread;
        delete job;
        return;
    }
    m_pWorker = job;
}

void CTxgBugReportSend::Deactivate()
{
    if (m_pWorker != nullptr)
    {
        // The thread must be over before the job is deleted, because Run uses it until its message
        // loop ends and its client is passed on.
        vrtDestroyThread(m_pWorker->thread);
        delete m_pWorker;
        m_pWorker = nullptr;
    }
    // Drops only the screen's share; a client still being destroyed holds its own.
    m_Status.reset();
    ReleaseBackground(*this, m_pBackground);
    delete m_pRecord;
    m_pRecord = nullptr;
    CTxgBase::Deactivate();
}

void CTxgBugReportSend::ApplyStatus()
{
    // There is no status before the first activation or after Deactivate.
    if (m_Status == nullptr)
        return;
    CZelString status;
    CZelString caption;
    int statusChanged = 0;
    int captionChanged = 0;
    if (!m_Status->TakeChanges(status, statusChanged, caption, captionChanged))
        return;
    // Only what changed is applied, and the widgets are null once Destroy has run.
    if (statusChanged && m_pStatus != nullptr)
        m_pStatus->SetText(status);
    if (captionChanged && m_pButton != nullptr)
        m_pButton->SetCaption(caption);
}

void CTxgBugReportSend::Action(CZelGameFrameParam* frame)
{
    CTxgBase::Action(frame);
    // Polled once a frame, which keeps all widget changes on the screen's own thread.
    ApplyStatus();
}

void CTxgBugReportSend::Render()
{
    if (IsRetiring())
        return;
    RenderBackground(*this, m_pBackground);
    CTxgBase::Render();
}

void CTxgBugReportSend::OnSize(int width, int height)
{
    CTxgBase::OnSize(width, height);
}

void CTxgBugReportSend::OnGameCmd(ZELLONG player, ZELLONG cmd, void* data, ZELDWORD size)
{
    CTxgBase::OnGameCmd(player, cmd, data, size);
    // The button sends this under both captions. Leaving in the middle of a send is allowed:
    // Deactivate ends the worker, which hands its client to a clean-up thread.
    if (cmd == TXG_REPORT_CMD_CANCEL)
        Retire(CZelString(""), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
}
