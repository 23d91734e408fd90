/*
 * Makes HTTP GET requests with libcurl, either into a string with a size limit or into a file of a
 * known size. The file download is driven by callbacks that share one state object: the header
 * callback checks the answer and has the file created, the body callback writes the pieces, and
 * the progress callback polls the stop test. When the transfer ends, that state and curl's own
 * code are turned into a single outcome. The low-speed limits are shared by the whole process.
 */
#include "HttpClient.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <curl/curl.h>
#include <mutex>
#include <unistd.h>

namespace
{

// The socket is read in large pieces (libcurl's largest receive buffer); each piece is written
// with one call.
const long kReceiveBuffer = 512 * 1024;

// Read when a CurlHandle is built, so a change affects later requests and not one already running.
std::atomic<long> g_lowSpeedBytes{HttpClient::kLowSpeedBytes};
std::atomic<long> g_lowSpeedSeconds{HttpClient::kLowSpeedSeconds};

// Requests that start at the same time on different threads wait here for the one initialisation.
void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Owns the curl handle and its header list for one request. libcurl keeps a pointer to errorText,
// so the object must stay where it is and must not be copied.
struct CurlHandle
{
    CURL* curl = nullptr;
    curl_slist* headers = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};

    explicit CurlHandle(const std::string& url)
    {
        GlobalInit();
        curl = curl_easy_init();
        if (!curl)
            return;
        headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        // A redirect therefore arrives as its own 3xx status, which both kinds of request treat as
        // a failure.
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, HttpClient::kConnectTimeoutSeconds);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, g_lowSpeedBytes.load());
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, g_lowSpeedSeconds.load());
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBuffer);
    }
    ~CurlHandle()
    {
        // The handle refers to the header list, so the list is freed after it.
        if (curl)
            curl_easy_cleanup(curl);
        curl_slist_free_all(headers);
    }
    std::string Message(CURLcode code) const
    {
        return errorText[0] ? std::string(errorText) : std::string(curl_easy_strerror(code));
    }
};

struct MemoryTarget
{
    std::string* body;
    size_t maxBytes;
    bool tooLong = false;
};

size_t WriteToMemory(char* data, size_t size, size_t count, void* user)
{
    auto* target = static_cast<MemoryTarget*>(user);
    const size_t bytes = size * count;
    // Tested before appending, so body stays within maxBytes: with 90 bytes held and a limit of
    // 100, a piece of 20 is refused. Returning 0 makes libcurl abort, and tooLong tells
    // FetchToMemory why.
    if (target->body->size() + bytes > target->maxBytes)
    {
        target->tooLong = true;
        return 0;
    }
    target->body->append(data, bytes);
    return bytes;
}

// State shared by OnHeader, OnBody, OnProgress and Get. The callback that ends a transfer sets
// failed and the outcome, and Get then leaves them as they are.
struct FileTransfer
{
    const HttpClient::Download* download = nullptr;
    CURL* curl = nullptr;
    HttpClient::Report report;
    bool decided = false; // the headers were checked (outcome set if they failed)
    bool failed = false;
    int file = -1;
    uint64_t received = 0;
};

// At the blank line that ends the headers: check the status and the length, and only then
// create the file.
size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<FileTransfer*>(user);
    const size_t bytes = size * count;
    const bool blank = (bytes == 2 && data[0] == '\r' && data[1] == '\n') || (bytes == 1 && data[0] == '\n');
    if (!blank)
        return bytes;
    long status = 0;
    const CURLcode got = curl_easy_getinfo(transfer->curl, CURLINFO_RESPONSE_CODE, &status);
    if (got == CURLE_OK && status >= 100 && status < 200)
        return bytes; // an interim answer; the real one follows
    transfer->decided = true;
    // Failure is assumed first and taken back at the end, once the file is open, so the early
    // returns just name their outcome. Returning 0 instead of the line's length makes libcurl
    // abort.
    transfer->failed = true;
    if (got != CURLE_OK)
    {
        transfer->report.outcome = HttpClient::Outcome::StatusUnreadable;
        transfer->report.error = static_cast<int>(got);
        return 0;
    }
    transfer->report.status = status;
    if (status != 200)
    {
        transfer->report.outcome = HttpClient::Outcome::UnexpectedStatus;
        return 0;
    }
    curl_off_t length = -1;
    if (curl_easy_getinfo(transfer->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0)
    {
        transfer->report.outcome = HttpClient::Outcome::NoLength;
        transfer->report.error = ENODATA;
        return 0;
    }
    transfer->report.contentLength = static_cast<int64_t>(length);
    // Compared before createFile is called, so an answer of the wrong size leaves no file behind.
    if (transfer->report.contentLength != transfer->download->expectedSize)
    {
        transfer->report.outcome = HttpClient::Outcome::SizeMismatch;
        return 0;
    }
    // Cleared so that a createFile that is not set, or fails without an error code, does not
    // report a stale errno.
    errno = 0;
    transfer->file = transfer->download->createFile ? transfer->download->createFile() : -1;
    if (transfer->file < 0)
    {
        transfer->report.outcome = HttpClient::Outcome::FileError;
        transfer->report.error = errno;
        return 0;
    }
    transfer->failed = false;
    return bytes;
}

// An empty keepGoing lets the download run to its end.
bool KeepGoing(FileTransfer* transfer)
{
    if (transfer->download->keepGoing && !transfer->download->keepGoing())
    {
        transfer->failed = true;
        transfer->report.outcome = HttpClient::Outcome::Stopped;
        return false;
    }
    return true;
}

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<FileTransfer*>(user);
    const size_t bytes = size * count;
    if (transfer->file < 0 || transfer->failed)
        return 0;
    const uint64_t total = static_cast<uint64_t>(transfer->report.contentLength);
    // With 1000 bytes announced and 900 received, a piece of 200 is refused whole, so the file
    // does not grow past the announced length.
    if (transfer->received + bytes > total)
    {
        transfer->failed = true;
        transfer->report.outcome = HttpClient::Outcome::TransferError;
        transfer->report.message = "The server sent more data than it announced.";
        return 0;
    }
    if (!KeepGoing(transfer))
        return 0;
    // Each received piece goes to the file without a second copy.
    for (size_t done = 0; done < bytes;)
    {
        const ssize_t wrote = write(transfer->file, data + done, bytes - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
        {
            transfer->failed = true;
            transfer->report.outcome = HttpClient::Outcome::FileError;
            // A write of 0 sets no errno, so a full disk is reported in its place.
            transfer->report.error = wrote < 0 ? errno : ENOSPC;
            return 0;
        }
        done += static_cast<size_t>(wrote);
    }
    // Counted after the whole piece is written, so onBlock reports bytes the file already holds.
    transfer->received += bytes;
    if (transfer->download->onBlock)
        transfer->download->onBlock(transfer->received, total);
    return bytes;
}

// Runs while the transfer waits for data too, so a stalled download can still be stopped.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* transfer = static_cast<FileTransfer*>(user);
    if (transfer->failed)
        return 1;
    return KeepGoing(transfer) ? 0 : 1;
}

} // namespace

// The two values fall back separately: 0 and 5 give the default 1024 bytes a second over 5
// seconds.
void HttpClient::SetLowSpeedLimit(long bytesPerSecond, long seconds)
{
    g_lowSpeedBytes = bytesPerSecond > 0 ? bytesPerSecond : kLowSpeedBytes;
    g_lowSpeedSeconds = seconds > 0 ? seconds : kLowSpeedSeconds;
}

long HttpClient::LowSpeedBytes()
{
    return g_lowSpeedBytes.load();
}

long HttpClient::LowSpeedSeconds()
{
    return g_lowSpeedSeconds.load();
}

bool HttpClient::FetchToMemory(const std::string& url, size_t maxBytes, std::string& body, std::string& reason)
{
    body.clear();
    CurlHandle handle(url);
    if (!handle.curl)
    {
        reason = "out of memory";
        return false;
    }
    MemoryTarget target{&body, maxBytes};
    curl_easy_setopt(handle.curl, CURLOPT_WRITEFUNCTION, &WriteToMemory);
    curl_easy_setopt(handle.curl, CURLOPT_WRITEDATA, &target);
    const CURLcode code = curl_easy_perform(handle.curl);
    // Checked before code, because the abort from WriteToMemory also shows up as a curl error,
    // with a less useful message.
    if (target.tooLong)
    {
        reason = "the file is larger than expected";
        return false;
    }
    if (code != CURLE_OK)
    {
        reason = handle.Message(code);
        return false;
    }
    long status = 0;
    curl_easy_getinfo(handle.curl, CURLINFO_RESPONSE_CODE, &status);
    // The body of an error page has been collected by now, so body means nothing when this returns
    // false.
    if (status != 200)
    {
        reason = "HTTP status " + std::to_string(status);
        return false;
    }
    return true;
}

HttpClient::Report HttpClient::Get(const Download& download)
{
    CurlHandle handle(download.url);
    FileTransfer transfer;
    transfer.download = &download;
    transfer.curl = handle.curl;
    if (!handle.curl)
    {
        transfer.report.outcome = Outcome::SendFailed;
        transfer.report.error = CURLE_OUT_OF_MEMORY;
        return transfer.report;
    }
    curl_easy_setopt(handle.curl, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(handle.curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(handle.curl, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(handle.curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle.curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(handle.curl, CURLOPT_XFERINFODATA, &transfer);
    // Without this, libcurl does not call OnProgress.
    curl_easy_setopt(handle.curl, CURLOPT_NOPROGRESS, 0L);
    const CURLcode code = curl_easy_perform(handle.curl);

    // keepGoing can say stop while still connecting, before OnHeader has decided anything; that
    // outcome must survive.
    if (!transfer.decided && transfer.report.outcome != Outcome::Stopped)
    {
        // No complete answer arrived.
        transfer.report.outcome = Outcome::SendFailed;
        transfer.report.error = static_cast<int>(code);
        return transfer.report;
    }
    // A callback has already named the cause; code would merely show that libcurl was told to
    // abort.
    if (transfer.report.outcome == Outcome::Stopped || transfer.failed)
        return transfer.report;
    if (code == CURLE_OPERATION_TIMEDOUT)
    {
        transfer.report.outcome = Outcome::TimedOut;
        transfer.report.message = handle.Message(code);
        return transfer.report;
    }
    // An expected size of 0 passes with nothing received, and the file stays empty.
    if (code != CURLE_OK || transfer.received != static_cast<uint64_t>(transfer.report.contentLength))
    {
        transfer.report.outcome = Outcome::TransferError;
        transfer.report.message = code != CURLE_OK
                                      ? handle.Message(code)
                                      : std::string("The connection closed before the whole file arrived.");
        return transfer.report;
    }
    transfer.report.outcome = Outcome::Done;
    return transfer.report;
}
