// Sends the crash dump on a thread of its own: loads it, registers the report zone's
// error-report authority, creates a client and submits the report (method 0 as the store's
// report text, method 1 as the web form post of the dump), then waits for its end message.
// The client's events arrive on its receive threads and report the outcome; a dump is deleted
// only once the report was accepted.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "IReportProgress.h"
#include "ReportLogin.h"

class CVRTClient;
class CVRTPacket;
class CVRTThread;

namespace errrp
{

struct ReportRequest
{
    std::string dumpPath;
    int method = 0;
    std::string zone;
    std::string address;
    uint16_t port = 0;
    ReportLogin login;
};

class ReportWorker
{
public:
    // The progress view must outlive the worker (Stop waits for every thread that calls it).
    ReportWorker(const ReportRequest& request, IReportProgress& progress);
    ~ReportWorker();
    ReportWorker(const ReportWorker&) = delete;
    ReportWorker& operator=(const ReportWorker&) = delete;

    // Starts the thread; once only.
    void Start();
    // Sends the end message and waits until the thread, the client and the library are done.
    void Stop();

    // The client's event callback; the user data is the worker.
    static void OnClientEvent(CVRTClient* client, int event, CVRTPacket* packet, void* worker);

private:
    static uint32_t ThreadProc(void* worker);
    int ReportWorkerMain();
    bool LoadDump();
    bool InitReportEngine();
    bool SendReport();
    int FinishWorker(int result);
    void HandleEvent(int event, CVRTPacket* packet);
    void Fail(const std::string& status, const char* caption);

    ReportRequest m_request;
    IReportProgress& m_progress;
    CVRTThread* m_thread = nullptr;
    CVRTClient* m_client = nullptr;
    std::vector<uint8_t> m_dump;
    std::string m_payload;
    // Guards the outcome: a reply that settled the report is not overturned by a later event.
    std::mutex m_mutex;
    bool m_settled = false;
};

} // namespace errrp
