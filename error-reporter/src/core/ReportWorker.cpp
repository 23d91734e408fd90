/*
 * Sends one crash report on its own thread: it loads the dump, sets up the network library, hands
 * the report to a client and then waits for the end message. The outcome arrives separately,
 * through HandleEvent on the client's threads. m_settled, guarded by m_mutex, marks a final
 * outcome so that later connection and error events do not overwrite what the user sees. Every
 * path out of ReportWorkerMain goes through FinishWorker, which releases the client and the
 * buffers.
 */
#include "ReportWorker.h"

#include <unistd.h>

#include <cstdio>

#include "CrashDumpText.h"
#include "vrt.h"

namespace errrp
{

namespace
{

constexpr int kSendMethodServer = 0;

} // namespace

ReportWorker::ReportWorker(const ReportRequest& request, IReportProgress& progress)
    : m_request(request), m_progress(progress)
{
}

ReportWorker::~ReportWorker()
{
    // The thread works on this object, so it is ended before the members go.
    Stop();
}

void ReportWorker::Start()
{
    if (m_thread)
        return;
    // Created suspended so that the procedure finds its thread object for its message waits.
    m_thread = vrtCreateThread(ThreadProc, this, false, false);
    if (m_thread)
        m_thread->Begin();
}

void ReportWorker::Stop()
{
    if (!m_thread)
        return;
    vrtDestroyThread(m_thread);
    m_thread = nullptr;
}

uint32_t ReportWorker::ThreadProc(void* worker)
{
    return static_cast<uint32_t>(static_cast<ReportWorker*>(worker)->ReportWorkerMain());
}

int ReportWorker::ReportWorkerMain()
{
    // Each step has already shown its own failure, so -1 goes only to the thread's result.
    if (!LoadDump())
        return FinishWorker(-1);
    if (!InitReportEngine())
        return FinishWorker(-1);
    if (!SendReport())
        return FinishWorker(-1);
    int32_t id = 0;
    void* data = nullptr;
    // The client must live until the answer comes, so the thread stays here. Other messages are
    // dropped; only the end message leads on to FinishWorker.
    while (m_thread->GetMessage(&id, &data, 1) != VRT_THREAD_MESSAGE_END)
    {
    }
    return FinishWorker(0);
}

bool ReportWorker::LoadDump()
{
    m_progress.SetProgress(0);
    m_progress.SetStatus("Loading error report...");
    FILE* file = fopen(m_request.dumpPath.c_str(), "rb");
    if (!file)
    {
        Fail("The report file could not be opened.", "OK");
        return false;
    }
    const char* failure = nullptr;
    long size = -1;
    // Seeking to the end gives the size, so the limit is tested before any memory is taken. An
    // empty file passes and gives an empty dump.
    if (fseek(file, 0, SEEK_END) != 0 || (size = ftell(file)) < 0 || fseek(file, 0, SEEK_SET) != 0)
        failure = "The report file could not be read.";
    else if (static_cast<unsigned long>(size) > kMaxDumpBytes)
        failure = "The report file is too big.";
    else
    {
        m_dump.resize(static_cast<size_t>(size));
        if (size > 0 && fread(m_dump.data(), 1, m_dump.size(), file) != m_dump.size())
            failure = "The report file could not be read.";
    }
    fclose(file);
    if (failure)
    {
        Fail(failure, "OK");
        return false;
    }
    return true;
}

bool ReportWorker::InitReportEngine()
{
    m_progress.SetProgress(1);
    m_progress.SetStatus("Initializing report engine...");
    vrtInit();
    CVRTString zone(m_request.zone.c_str());
    CVRTString host(m_request.address.c_str());
    bool added = false;
    // An exception must not leave the thread procedure, so one thrown here becomes the same
    // failure as a zone that could not be added.
    try
    {
        CVRTAddress address(VRT_ADDRESS_HOSTNAME, host.GetString());
        added = vrtZoneAdd(1, zone.GetString(), 1, &address, VRT_PROTOCOL_TCP, m_request.port, VRT_LIFETIME_FOREVER,
                           VRT_TASK_ERROR_REPORT, nullptr, 0, nullptr) != nullptr;
    }
    catch (const CVRTException&)
    {
        added = false;
    }
    if (!added)
        Fail("Failed to submit the bug report.", "OK");
    return added;
}

bool ReportWorker::SendReport()
{
    m_progress.SetProgress(2);
    m_progress.SetStatus("Connecting to the error report server...");
    m_client = vrtClientCreate(nullptr);
    if (!m_client)
    {
        Fail("Failed to submit the bug report.", "OK");
        return false;
    }
    CVRTString zone(m_request.zone.c_str());
    CVRTString address(m_request.address.c_str());
    vrtClientSetHomeZone(m_client, zone.GetString());
    // Set before the send, because events can arrive from the client's threads as soon as it
    // starts connecting.
    vrtClientSetEventCallback(m_client, OnClientEvent, this);
    vrtClientSetLoginName(m_client, m_request.login.name.c_str());
    vrtClientSetLoginPassword(m_client, m_request.login.password.c_str());

    // The error-report store keeps only its own report text, so the server is sent that
    // text; the web form receives the dump as it is, the user's notes included.
    if (m_request.method == kSendMethodServer)
        m_payload = BuildStoreReportText(std::string(m_dump.begin(), m_dump.end()));
    else
        m_payload.assign(m_dump.begin(), m_dump.end());
    bool sent = vrtClientSendErrorReport(m_client, m_request.method, address.GetString(), m_request.port,
                                         zone.GetString(), m_payload.data(), static_cast<uint32_t>(m_payload.size()));
    if (!sent)
    {
        Fail("Failed to submit the bug report.", "OK");
        return false;
    }
    return true;
}

// Runs on the worker's thread. The client goes before the buffers and before vrtDestroy, because
// its threads can still call into this object until vrtClientDestroy returns.
int ReportWorker::FinishWorker(int result)
{
    if (m_client)
    {
        vrtClientDisconnect(m_client, VRT_DISCONNECT_REQUESTED);
        // Waits for the receive and post threads, so no event arrives after this.
        vrtClientDestroy(m_client);
        m_client = nullptr;
    }
    m_dump.clear();
    m_payload.clear();
    vrtDestroy();
    return result;
}

void ReportWorker::Fail(const std::string& status, const char* caption)
{
    {
        // Settled before the display changes, so that a connection event arriving now cannot put
        // its status over the failure. The lock ends before the progress calls.
        std::lock_guard<std::mutex> guard(m_mutex);
        m_settled = true;
    }
    m_progress.SetStatus(status);
    m_progress.SetProgress(kLastProgressStep);
    m_progress.SetButtonCaption(caption);
}

void ReportWorker::OnClientEvent(CVRTClient*, int event, CVRTPacket* packet, void* worker)
{
    static_cast<ReportWorker*>(worker)->HandleEvent(event, packet);
}

void ReportWorker::HandleEvent(int event, CVRTPacket* packet)
{
    // Held for the whole event, so that testing m_settled and updating the display are one step
    // against Fail and other events.
    std::lock_guard<std::mutex> guard(m_mutex);
    switch (event)
    {
    case VRT_EVENT_CONNECTED:
        if (!m_settled)
            m_progress.SetStatus("Submitting error report...");
        break;
    case VRT_EVENT_CONNECT_FAILED:
        // Leaves m_settled unchanged, so a later event can still replace this status.
        if (!m_settled)
        {
            m_progress.SetStatus("Could not connect to the server.");
            m_progress.SetProgress(kLastProgressStep);
        }
        break;
    case VRT_EVENT_PACKET:
    {
        if (!packet)
            break;
        uint8_t type = vrtPacketGetType(packet);
        // Not tested against m_settled: an acceptance is shown even after a failure.
        if (type == VRT_PACKET_REPLY && vrtPacketGetPurpose(packet) == VRT_PURPOSE_SUBMIT_ERROR_REPORT)
        {
            // Accepted: the dump has done its work.
            m_settled = true;
            m_progress.SetStatus("The report was successfully submitted.");
            m_progress.SetButtonCaption("OK");
            m_progress.SetProgress(kLastProgressStep);
            unlink(m_request.dumpPath.c_str());
        }
        else if (type == VRT_PACKET_ERROR && !m_settled)
        {
            // Refused: the dump stays, as the only copy of the report.
            m_settled = true;
            m_progress.SetStatus("Failed to submit the bug report.");
            m_progress.SetProgress(kLastProgressStep);
            m_progress.SetButtonCaption("OK");
        }
        break;
    }
    default: break;
    }
}

} // namespace errrp
