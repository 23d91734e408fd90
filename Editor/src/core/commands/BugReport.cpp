/*
 * Checks a bug report form and sends it from a worker thread while the interface polls a shared
 * status. The sender converts the form to UTF-16, Start launches the worker, and client events
 * update the status and call the wake function. When the sender is destroyed, the worker hands its
 * client to a separate reaper thread, so that closing does not wait for a post in flight.
 * WaitForAbandonedBugReports later collects those threads.
 */
#include "BugReport.h"

#include <chrono>
#include <condition_variable>
#include <thread>
#include <vector>

#include "CVRTPacket.h"
#include "CVRTThread.h"
#include "EditorSettings.h"
#include "EditorShared.h"
#include "IEditorUi.h"
#include "vrtClient.h"

namespace editor
{
namespace
{
constexpr int kEventConnected = 1;
constexpr int kEventNoConnection = 2;
constexpr int kEventReply = 4;
constexpr int kReplyRefused = 4;
constexpr int kReplyAnswer = 2;
constexpr std::uint32_t kPurposeReportTaken = 36;
constexpr int kMethodFormPost = 1;
constexpr const char* kDefaultReportHost = "reports.tumblix.example";

std::mutex g_ReapLock; // leaf: guards the three below
std::condition_variable g_Reaped;
// Keeps finished threads too, until they are joined. A thread still joinable when this vector is
// destroyed would terminate the program, so a successful WaitForAbandonedBugReports has to come
// before exit.
std::vector<std::thread> g_Reapers;
// Counts only clients still being destroyed, so it can be 0 while g_Reapers is not empty.
int g_nReaping = 0;

std::u16string Utf16(const std::string& text)
{
    std::u16string out;
    for (std::size_t i = 0; i < text.size();)
    {
        const auto byte = static_cast<unsigned char>(text[i]);
        char32_t code = byte;
        std::size_t length = 1;
        // Each branch checks that the whole sequence fits. A sequence cut off at the end of the
        // text falls through, and its lead byte is taken as a character by itself.
        if (byte >= 0xF0 && i + 3 < text.size())
        {
            code = ((byte & 0x07u) << 18) | ((text[i + 1] & 0x3Fu) << 12) | ((text[i + 2] & 0x3Fu) << 6) |
                   (text[i + 3] & 0x3Fu);
            length = 4;
        }
        else if (byte >= 0xE0 && i + 2 < text.size())
        {
            code = ((byte & 0x0Fu) << 12) | ((text[i + 1] & 0x3Fu) << 6) | (text[i + 2] & 0x3Fu);
            length = 3;
        }
        else if (byte >= 0xC0 && i + 1 < text.size())
        {
            code = ((byte & 0x1Fu) << 6) | (text[i + 1] & 0x3Fu);
            length = 2;
        }
        if (code >= 0x10000)
        {
            // Characters above 0xFFFF need two units: 0x1F600 leaves 0xF600, which splits into
            // 0xD83D and 0xDE00.
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        }
        else
            out += static_cast<char16_t>(code);
        i += length;
    }
    return out;
}
} // namespace

std::optional<EReportField> FindMissingReportField(const BugReportForm& form)
{
    // Tested in this order, so only the first gap is reported. The steps field may stay empty.
    if (form.name.empty())
        return EReportField::Name;
    if (form.email.empty())
        return EReportField::Email;
    if (form.description.empty())
        return EReportField::Description;
    return std::nullopt;
}

const char* MissingReportFieldText(EReportField field)
{
    switch (field)
    {
    case EReportField::Name: return "Please enter your name at the top.";
    case EReportField::Email: return "Please enter your e-mail address.";
    default: return "Please enter a description of the problem or suggestion you would like to submit.";
    }
}

std::optional<EReportField> CheckBugReportForm(const BugReportForm& form)
{
    const std::optional<EReportField> missing = FindMissingReportField(form);
    if (missing)
        GetEditorUi().MessageBox(MissingReportFieldText(*missing), kEditorTitle, {EMsgButtons::Ok, EMsgIcon::Error});
    return missing;
}

std::string LimitReportText(const std::string& text, std::size_t limit)
{
    // Counts characters, not bytes, so a cut never splits one. With limit 2, "aéb" is cut at the
    // b, byte 3, and gives "aé".
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // A character starts at every byte that is not a continuation byte.
        if ((static_cast<unsigned char>(text[i]) & 0xC0u) != 0x80u && characters++ == limit)
            return text.substr(0, i);
    }
    return text;
}

// ---- status ------------------------------------------------------------------------------------

void CBugReportStatus::Set(const char* status, int progress)
{
    const std::lock_guard<std::mutex> lock(m_Lock);
    m_Progress.status = status;
    m_Progress.progress = progress;
}

void CBugReportStatus::OnClientEvent(int event, int packetType, std::uint32_t packetPurpose)
{
    const std::lock_guard<std::mutex> lock(m_Lock);
    // Connecting changes only the text. The other two branches also set the ended progress value,
    // and replies of other kinds leave everything as it is.
    if (event == kEventConnected)
        m_Progress.status = kReportSubmittingText;
    else if (event == kEventNoConnection)
    {
        m_Progress.status = kReportNoConnectionText;
        m_Progress.progress = kReportProgressEnded;
    }
    else if (event == kEventReply &&
             (packetType == kReplyRefused || (packetType == kReplyAnswer && packetPurpose == kPurposeReportTaken)))
    {
        m_Progress.status = packetType == kReplyRefused ? kReportFailedText : kReportSucceededText;
        m_Progress.button = "OK";
        m_Progress.progress = kReportProgressEnded;
    }
}

BugReportProgress CBugReportStatus::Get()
{
    const std::lock_guard<std::mutex> lock(m_Lock);
    // Returns a copy made under the lock, so text, button and progress belong together.
    return m_Progress;
}

// ---- the worker --------------------------------------------------------------------------------

// What the worker thread works on; the sender owns it, the worker reads it.
struct CBugReportSender::Job
{
    // Filled in by Start before the worker runs, because Run waits for messages on it.
    CVRTThread* thread = nullptr;
    std::u16string endpoint;
    std::uint16_t port = kUserReportPort;
    std::u16string name;
    std::u16string email;
    std::u16string description;
    std::u16string steps;
    // The status and wake function live as long as the client's callbacks may run.
    struct Events
    {
        std::shared_ptr<CBugReportStatus> status;
        std::function<void()> wake;
    };
    std::shared_ptr<Events> events;

    static std::uint32_t Run(void* data);
    static void OnEvent(CVRTClient*, int event, CVRTPacket* packet, void* userData)
    {
        // The user data is a shared pointer of its own on the heap, not the job, so an event may
        // still arrive after the sender is gone.
        auto& events = *static_cast<std::shared_ptr<Events>*>(userData);
        events->status->OnClientEvent(event, packet != nullptr ? vrtPacketGetType(packet) : 0,
                                      packet != nullptr ? vrtPacketGetPurpose(packet) : 0);
        // The status lock is already released here, so the wake function may call Get without
        // deadlock.
        events->wake();
    }
};

std::uint32_t CBugReportSender::Job::Run(void* data)
{
    Job* job = static_cast<Job*>(data);
    job->events->status->Set(kReportConnectingText, kReportProgressConnecting);
    job->events->wake();
    CVRTClient* client = vrtClientCreate(nullptr);
    if (client == nullptr)
        return 0;
    // This copy keeps the status and wake function alive beyond the job. The reaper deletes it
    // once the client is destroyed.
    auto* events = new std::shared_ptr<Events>(job->events);
    // Set before sending, so that no event of this report is missed.
    vrtClientSetEventCallback(client, &Job::OnEvent, events);
    vrtClientSendUserReport(client, kMethodFormPost, job->endpoint.c_str(), job->port, u"txeditor", job->name.c_str(),
                            job->email.c_str(), job->description.c_str(), job->steps.c_str());
    std::int32_t id = 0;
    void* message = nullptr;
    // Other messages are ignored. The wait keeps the client alive until the sender's destructor
    // posts the end message.
    while (job->thread->GetMessage(&id, &message, 1) != VRT_THREAD_MESSAGE_END)
    {
    }
    vrtClientDisconnect(client, 1);
    // Destroying the client waits for a post in flight: a thread of its own does that.
    const std::lock_guard<std::mutex> guard(g_ReapLock);
    // Raised under the lock before the reaper starts, so a waiter cannot see a count of zero with
    // this client still pending.
    ++g_nReaping;
    g_Reapers.emplace_back([client, events] {
        vrtClientDestroy(client);
        // Only after the client is gone, since callbacks use this pointer until then.
        delete events;
        const std::lock_guard<std::mutex> done(g_ReapLock);
        --g_nReaping;
        g_Reaped.notify_all();
    });
    return 0;
}

CBugReportSender::CBugReportSender(const BugReportForm& form, std::function<void()> wake)
    : m_pJob(std::make_unique<Job>())
{
    // Limited before conversion, because the limit counts characters of the UTF-8 text.
    m_pJob->name = Utf16(LimitReportText(form.name, kReportFieldLimit));
    m_pJob->email = Utf16(LimitReportText(form.email, kReportFieldLimit));
    m_pJob->description = Utf16(LimitReportText(form.description, kReportTextLimit));
    m_pJob->steps = Utf16(LimitReportText(form.steps, kReportTextLimit));
    // Shares the status object with the sender, so the worker's updates are visible through it.
    m_pJob->events = std::make_shared<Job::Events>(Job::Events{m_pStatus, std::move(wake)});
    SetEndpoint(GetUserReportHost(), kUserReportPort);
}

CBugReportSender::~CBugReportSender()
{
    // Null when Start was never called or failed. The job is freed only after this wait, so the
    // worker can read it until it ends.
    if (m_pJob->thread != nullptr)
        vrtDestroyThread(m_pJob->thread); // hands it the end message and waits: it only waits for that
}

void CBugReportSender::SetEndpoint(const std::string& host, std::uint16_t port)
{
    // The worker reads these fields without a lock, so they may be changed only before Start.
    m_pJob->endpoint = Utf16(host + kUserReportPath);
    m_pJob->port = port;
}

bool CBugReportSender::Start()
{
    // Made suspended so that the procedure finds its thread object for its message waits.
    m_pJob->thread = vrtCreateThread(&Job::Run, m_pJob.get(), false, false);
    if (m_pJob->thread != nullptr && m_pJob->thread->Begin())
        return true;
    // The worker never began, so there is nothing to wait for. Clearing the pointer keeps the
    // destructor from using it.
    delete m_pJob->thread;
    m_pJob->thread = nullptr;
    return false;
}

std::string GetUserReportHost()
{
    const CZelString host = ReadEditorString("ReportHost", kDefaultReportHost);
    // Building a string from a null pointer is undefined, so null becomes empty text.
    return host.GetString() != nullptr ? host.GetString() : "";
}

int WaitForAbandonedBugReports(int milliseconds)
{
    std::vector<std::thread> finished;
    {
        std::unique_lock<std::mutex> guard(g_ReapLock);
        const auto idle = [] { return g_nReaping == 0; };
        // A negative time waits without limit, and 0 only looks. On a timeout the threads stay
        // listed for a later call.
        if (milliseconds < 0)
            g_Reaped.wait(guard, idle);
        else if (!g_Reaped.wait_for(guard, std::chrono::milliseconds(milliseconds), idle))
            return 0;
        // Taken out under the lock but joined after it is released, so other workers can hand over
        // clients meanwhile. These threads have finished their work, so the joins are short.
        finished.swap(g_Reapers);
    }
    for (std::thread& reaper : finished)
        reaper.join();
    return 1;
}

} // namespace editor
