// Report posts over HTTP: each runs on a thread of its own that posts one form with libcurl
// (IPv4, plain http, no redirects, no proxy, connect and reply time-outs) and tells the host
// the outcome through the client's callback: event 2 when no connection could be made, else
// event 1 and then event 4 with a local packet of type 2 ("Success!" somewhere in the reply)
// or 4.
#include <curl/curl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "CVRTClient.h"
#include "CVRTPacket.h"
#include "CVRTThread.h"
#include "vrtClientState.h"
#include "vrtProtocol.h"
#include "vrtReportPoster.h"

#ifndef VRT_PROGRAM_VERSION
// Must be a string literal, since it is joined to the neighbouring literals at compile time, and
// it goes into the XML unescaped.
#define VRT_PROGRAM_VERSION "0.0.0.0"
#endif

namespace
{

// Atomic because poster threads read these while a host may be setting them. A post picks up the
// values when it sets up its transfer, so a later change does not touch one already running.
std::atomic<uint32_t> g_connectTimeoutMs{15000};
std::atomic<uint32_t> g_replyTimeoutMs{60000};

// Everything one post needs, handed to its thread. The thread deletes the job once it has started;
// until then vrtStartReportPost owns it. The client is only pointed to and must outlive the
// thread.
struct PostJob
{
    CVRTClient* client;
    uint32_t purpose;
    std::string host;
    std::string path;
    uint16_t port;
    CVRTString tag;
    std::string body;
    bool connected = false;
    std::string reply;
};

// Receives header lines as well as body bytes, all appended to one reply. Returning any other
// count than the one received would make curl abort the transfer.
size_t Collect(char* bytes, size_t size, size_t count, void* data)
{
    static_cast<PostJob*>(data)->reply.append(bytes, size * count);
    return size * count;
}

// curl calls this once the connection is up and before it sends the request, on the poster's
// thread. The flag set here is what Post returns, so a transfer that breaks later still counts as
// connected.
int OnConnected(void* data, char*, char*, int, int)
{
    PostJob* job = static_cast<PostJob*>(data);
    job->connected = true;
    job->client->RaiseEvent(VRT_EVENT_CONNECTED, nullptr);
    return CURL_PREREQFUNC_OK;
}

// A host name or dotted address only: nothing curl could read as credentials or a port.
bool IsPlainHost(const std::string& host)
{
    if (host.empty())
        return false;
    for (char c : host)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
              c == '_'))
            return false;
    return true;
}

// Percent-encodes bytes that may not stand in a URL: a space becomes %20 and the byte 0xE9 becomes
// %E9. A percent sign and a question mark pass unchanged, so a path that is already escaped, or
// carries a query, keeps its meaning. The loop variable is unsigned so that high bytes index kHex
// within its 16 digits.
std::string EscapePath(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path)
    {
        if (c > 0x20 && c < 0x7F && c != '#' && c != '"' && c != '<' && c != '>' && c != '\\' && c != '^' && c != '`' &&
            c != '{' && c != '|' && c != '}')
            out += static_cast<char>(c);
        else
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Runs the whole transfer and blocks until it ends. The result says whether a connection was made,
// not whether the post succeeded; that is judged from job.reply.
bool Post(PostJob& job)
{
    static std::once_flag once;
    // Several posters may get here together, and curl's global set-up must be done once before any
    // handle is made.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (!IsPlainHost(job.host))
        return false;
    CURL* curl = curl_easy_init();
    if (!curl)
        return false;
    std::string url = "http://" + job.host + ":" + std::to_string(job.port) + "/" + EscapePath(job.path);
    // Replaces the header curl would build, which would include a port other than 80. In the list
    // below, a name with nothing after its colon removes that header; without "Expect:" a large
    // body could wait for a 100-continue answer.
    std::string hostHeader = "Host: " + job.host;
    curl_slist* headers = nullptr;
    for (const char* line : {hostHeader.c_str(), "Content-Type: application/x-www-form-urlencoded", "Connection: close",
                             "Cache-Control: no-cache", "Accept:", "Expect:"})
        headers = curl_slist_append(headers, line);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_IPRESOLVE, CURL_IPRESOLVE_V4);
    // Keeps curl from using signals for its time-outs, which would not be sound in a process with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(g_connectTimeoutMs.load()));
    // This limit covers the transfer from its start, connecting included, so the two values are
    // added: by default 15000 + 60000 = 75000 ms.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(g_connectTimeoutMs.load()) + static_cast<long>(g_replyTimeoutMs.load()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // curl does not copy the body; it must stay in place until curl_easy_perform returns, as
    // job.body does. The explicit size below means zero bytes do not cut it short.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, job.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(job.body.size()));
    curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, OnConnected);
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, &job);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &job);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &job);
    curl_easy_perform(curl);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return job.connected;
}

uint32_t PosterThread(void* data)
{
    PostJob* job = static_cast<PostJob*>(data);
    // Kept apart from the job because the client is still needed after the job is deleted.
    CVRTClient* client = job->client;
    if (!Post(*job))
        client->RaiseEvent(VRT_EVENT_CONNECT_FAILED, nullptr);
    else
    {
        // The marker counts anywhere in the reply, whatever reads it arrived in.
        const bool success = memmem(job->reply.data(), job->reply.size(), "Success!", 8) != nullptr;
        // The packet lives on this stack, so the pointer given to the callback is good only until
        // RaiseEvent returns.
        CVRTPacket result(success ? VRT_PACKET_REPLY : VRT_PACKET_ERROR, job->purpose, job->tag, 0, nullptr);
        client->RaiseEvent(VRT_EVENT_PACKET, &result);
    }
    delete job;
    // Comes after the last event, as it ends the count begun by vrtClientThreadStarted; nothing
    // may touch the client through this thread afterwards.
    vrtClientThreadEnded(client);
    return 0;
}

// Works one character at a time, so the ampersands it adds are not escaped again: "a&b" becomes
// "a&amp;b". Characters above 0xFF have no place in the declared encoding and become a question
// mark.
void AppendEscaped(std::string& out, const CVRTString& value)
{
    const char16_t* text = value.GetString();
    for (int i = 0; i < value.GetLength(); ++i)
    {
        char16_t c = text[i];
        switch (c)
        {
        case u'&': out += "&amp;"; break;
        case u'<': out += "&lt;"; break;
        case u'>': out += "&gt;"; break;
        case u'"': out += "&quot;"; break;
        default: out += c <= 0xFF ? static_cast<char>(c) : '?'; // the document is ISO-8859-1
        }
    }
}

std::string ProgramName()
{
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    // readlink adds no terminator, hence the byte held back above. On failure n is -1 and the name
    // becomes empty.
    path[n > 0 ? n : 0] = 0;
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

} // namespace

std::string vrtBuildUserReport(const CVRTString& name, const CVRTString& email, const CVRTString& report,
                               const CVRTString& duplicate)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<userreport>\r\n<Module>";
    AppendEscaped(xml, CVRTString(ProgramName().c_str()));
    xml += "</Module>\r\n<Version>" VRT_PROGRAM_VERSION "</Version>\r\n<Name>";
    AppendEscaped(xml, name);
    xml += "</Name>\r\n<EMail>";
    AppendEscaped(xml, email);
    xml += "</EMail>\r\n<Report>";
    AppendEscaped(xml, report);
    xml += "</Report>\r\n<Duplicate>";
    AppendEscaped(xml, duplicate);
    xml += "</Duplicate>\r\n</userreport>\r\n";
    return xml;
}

// Splits the address at its first slash: "example.org/reports/add" gives host "example.org" and
// path "reports/add", and Post puts the slash back. True means only that the thread started. A
// host that Post refuses, such as the "http:" left from a full URL, is reported later as a failed
// connection.
bool vrtStartReportPost(CVRTClient* client, uint32_t purpose, const CVRTString& address, uint16_t port,
                        const CVRTString& tag, std::string body)
{
    PostJob* job = new PostJob;
    job->client = client;
    job->purpose = purpose;
    const char* narrow = address.GetString8();
    const char* slash = strchr(narrow, '/');
    job->host.assign(narrow, slash ? static_cast<size_t>(slash - narrow) : strlen(narrow));
    job->path = slash ? slash + 1 : "";
    job->port = port;
    job->tag = tag;
    job->body = std::move(body);
    // Counted before Begin, because the thread may finish and call vrtClientThreadEnded before
    // Begin returns. The failure branch below takes the count back.
    vrtClientThreadStarted(client);
    // The poster deletes itself when done, possibly before Begin's caller looks again: only
    // Begin's answer says whether it started.
    CVRTThread* thread = vrtCreateThread(PosterThread, job, false, true);
    if (!thread || !thread->Begin())
    {
        delete thread;
        delete job;
        vrtClientThreadEnded(client);
        return false;
    }
    return true;
}

void vrtSetReportPostTimeouts(uint32_t connectMilliseconds, uint32_t replyMilliseconds)
{
    g_connectTimeoutMs.store(connectMilliseconds);
    g_replyTimeoutMs.store(replyMilliseconds);
}
