// Shared by the reporter's tests: a scratch folder with a dump written the way the crash
// handler writes it, a progress view and a dialog stand-in that record what they are told,
// a packet server and an HTTP responder on 127.0.0.1 that record what the reporter sends.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ErrorReporter.h"

namespace rtest
{

// Conditions are waited for generously; nothing is timed.
inline constexpr auto kPatience = std::chrono::seconds(30);

// A dump as the crash handler writes it: values escaped, numbers unsigned decimal, the first
// module base signed as older handlers wrote it.
inline std::string SampleDump(const std::string& module = "Tumblix &amp; &quot;Co&quot;")
{
    std::string dump = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<bugreport>\r\n";
    dump += "<module>" + module + "</module>\r\n<version>1.0.0.0</version>\r\n";
    // 3221225477 is 0xc0000005 and 4198400 is 0x00401000, the forms the summary tests expect.
    dump += "<exception>3221225477</exception>\r\n<codeaddress>4198400</codeaddress>\r\n";
    dump += "<accesstype>Write</accesstype>\r\n<memaddress>16</memaddress>\r\n";
    const char* registers[16] = {"eax", "ebx", "ecx", "edx", "cs",    "ss",  "ds", "es",
                                 "eip", "esp", "esi", "edi", "eflgs", "ebp", "fs", "gs"};
    // Registers get 100 to 115 in array order, so a register that lands in the wrong column of the
    // report text shows up as a wrong number.
    for (int i = 0; i < 16; ++i)
        dump += std::string("<") + registers[i] + ">" + std::to_string(100 + i) + "</" + registers[i] + ">\r\n";
    dump += "<applicationlog>level &lt;1&gt; failed\r\n</applicationlog>\r\n";
    dump += "<internalnotes>Hi%20there</internalnotes>\r\n<email></email>\r\n<usernotes></usernotes>\r\n";
    // Stack words are 1001 to 1015, and the sixteenth is 4294967295, the largest 32-bit value, to
    // catch a reader that treats them as signed.
    for (int i = 1; i <= 16; ++i)
        dump += "<stack" + std::to_string(i) + ">" + std::to_string(i == 16 ? 4294967295ull : 1000ull + i) + "</stack" +
                std::to_string(i) + ">\r\n";
    // -2147483648 is the signed form of 0x80000000. The second base, 140737488289792 or
    // 0x7fffffff0000, does not fit in 32 bits, so a reader that narrows it fails the tests.
    dump += "<dependency1>Tumblix</dependency1>\r\n<dependencybaseaddr1>-2147483648</dependencybaseaddr1>\r\n";
    dump += "<dependency2>libvrt.so</dependency2>\r\n<dependencybaseaddr2>140737488289792</dependencybaseaddr2>\r\n";
    dump += "</bugreport>\r\n";
    return dump;
}

// Owns a uniquely named directory for the length of a test and removes it with its contents on
// destruction, so files written through it need no cleanup of their own.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array. On failure
        // the path stays empty, and the destructor then runs no rm.
        char pattern[] = "/tmp/errrp-test-XXXXXX";
        m_path = mkdtemp(pattern) ? pattern : "";
    }
    ~ScratchFolder()
    {
        if (!m_path.empty())
            std::system(("rm -rf '" + m_path + "'").c_str());
    }
    std::string Path(const std::string& name) const { return m_path + "/" + name; }
    std::string Write(const std::string& name, const std::string& text) const
    {
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(Path(name), std::ios::binary) << text;
        return Path(name);
    }

private:
    std::string m_path;
};

inline bool FileExists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

inline std::string ReadFile(const std::string& path)
{
    std::string text;
    errrp::ReadDumpFile(path, text);
    return text;
}

// Records what the worker and the client events show.
class RecordingProgress : public errrp::IReportProgress
{
public:
    void SetStatus(const std::string& text) override
    {
        // WaitForStatus blocks its caller, so reports have to come from another thread; the mutex
        // guards the recorded values between the two.
        std::lock_guard<std::mutex> guard(m_mutex);
        m_statuses.push_back(text);
        m_changed.notify_all();
    }
    void SetProgress(int step) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_steps.push_back(step);
    }
    void SetButtonCaption(const std::string& caption) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_caption = caption;
    }
    bool WaitForStatus(const std::string& text)
    {
        std::unique_lock<std::mutex> guard(m_mutex);
        // The whole history is searched, not just the latest text, so a status that came before
        // the wait or was already replaced still counts. The result is false once kPatience runs
        // out.
        return m_changed.wait_for(guard, kPatience, [&] {
            for (const std::string& s : m_statuses)
                if (s == text)
                    return true;
            return false;
        });
    }
    std::vector<std::string> Statuses()
    {
        // The copy is made under the lock, so the caller can walk it while more statuses arrive.
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_statuses;
    }
    std::vector<int> Steps()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_steps;
    }
    std::string Caption()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_caption;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_statuses;
    std::vector<int> m_steps;
    // Holds until the first SetButtonCaption call, so a test can tell an unchanged caption from a
    // changed one.
    std::string m_caption = "Cancel";
};

// The dialogs as a script: the Error dialog answers with a set result and choice; the progress
// dialog runs the worker until the status it waits for appears.
class ScriptedUi : public errrp::IReporterUi
{
public:
    struct Box
    {
        std::string caption, text;
        errrp::MessageIcon icon;
    };

    bool CanShowDialogs() override { return display; }
    int RunErrorDialog(const std::string& summary, bool offerUpdates, errrp::ErrorDialogChoice& choice) override
    {
        shownSummary = summary;
        updatesOffered = offerUpdates;
        ++errorDialogs;
        // The whole choice is replaced, including the update tick RunReporter preset, so a test
        // that wants the update program started must set answer.checkForUpdates itself.
        choice = answer;
        return errorResult;
    }
    int RunProgressDialog(const errrp::ReportRequest& request) override
    {
        sentRequest = request;
        ++progressDialogs;
        errrp::ReportWorker worker(request, progress);
        worker.Start();
        // With no status to wait for, the worker is stopped right after it was started.
        if (!awaitStatus.empty())
        {
            // An EXPECT, not an ASSERT, so that a timeout is recorded and the worker is still
            // stopped below.
            EXPECT_TRUE(progress.WaitForStatus(awaitStatus)) << awaitStatus;
        }
        worker.Stop();
        return errrp::kResultOk;
    }
    void ShowMessage(const std::string& caption, const std::string& text, errrp::MessageIcon icon) override
    {
        boxes.push_back({caption, text, icon});
    }

    bool display = true;
    int errorResult = errrp::kResultOk;
    errrp::ErrorDialogChoice answer;
    // Must match a status text exactly; a text that never comes costs the full kPatience and fails
    // the test.
    std::string awaitStatus;
    RecordingProgress progress;

    std::string shownSummary;
    bool updatesOffered = false;
    int errorDialogs = 0;
    int progressDialogs = 0;
    errrp::ReportRequest sentRequest;
    std::vector<Box> boxes;
};

// Opens a listening socket on a port the kernel picks, so tests running side by side do not
// collide. On failure it returns -1 and leaves port unchanged.
inline int ListenOnLoopback(uint16_t& port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // sin_port is still zero here, which asks bind for a free port; getsockname then tells which
    // one it was. The order matters, as each call needs the one before it to have succeeded.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 8) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

// Loops because recv may deliver fewer bytes than asked for. Returns false when the peer closes or
// an error comes first, with the buffer partly filled; a count of zero succeeds without reading.
inline bool ReadExactly(int fd, void* to, size_t count)
{
    char* p = static_cast<char*>(to);
    while (count)
    {
        ssize_t got = recv(fd, p, count, 0);
        if (got <= 0)
            return false;
        p += got;
        count -= static_cast<size_t>(got);
    }
    return true;
}

inline void SendAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
        // SIGPIPE that would end the test program.
        ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

// One packet of the network services protocol as the server side sees it.
struct Packet
{
    // Shares one 32-bit header word with purpose: type is the top byte and purpose the lower 24
    // bits, so a purpose above 0xFFFFFF would spill into the type.
    uint8_t type = 0;
    uint32_t purpose = 0;
    std::u16string zone;
    std::string data;
};

// Lays a packet out as a 12-byte header of three little-endian words, the zone as UTF-16 with the
// low byte first, a two-byte zero terminator and then the raw data.
inline std::string EncodePacket(const Packet& p)
{
    std::string body;
    for (char16_t c : p.zone)
    {
        body += static_cast<char>(c & 0xFF);
        body += static_cast<char>(c >> 8);
    }
    body += std::string(2, '\0');
    body += p.data;
    auto put = [](std::string& out, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>(v >> (8 * i));
    };
    std::string out;
    put(out, 0x56525400);
    // The size counts the header too. An empty zone and no data give 12 + 2 = 14, the smallest
    // size Serve accepts.
    put(out, static_cast<uint32_t>(12 + body.size()));
    // Type 2 with purpose 5 becomes 0x02000005.
    put(out, static_cast<uint32_t>(p.type) << 24 | p.purpose);
    return out + body;
}

// A packet server that records each request and answers it from a script (by default an
// empty reply of the request's purpose).
class PacketServer
{
public:
    // Runs on the server's thread with no lock held, and the packets it returns are sent in order;
    // an empty vector sends no reply.
    typedef std::function<std::vector<Packet>(const Packet& request)> Script;

    PacketServer()
    {
        // The socket listens before the thread starts, so a client may connect as soon as the
        // constructor returns; the backlog holds it until accept.
        m_listen = ListenOnLoopback(m_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~PacketServer()
    {
        // On Linux this makes a blocked accept fail, which ends Serve. The connection is shut down
        // as well to wake a blocked recv, and the listening socket is closed only after the join,
        // so its number cannot be reused while the thread still needs it.
        shutdown(m_listen, SHUT_RDWR);
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            if (m_connection >= 0)
                shutdown(m_connection, SHUT_RDWR);
        }
        m_thread.join();
        close(m_listen);
    }
    uint16_t Port() const { return m_port; }
    void SetScript(Script script)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_script = std::move(script);
    }
    std::vector<Packet> Requests()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_requests;
    }

private:
    void Serve()
    {
        for (;;)
        {
            int fd = accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                return;
            {
                // Publishes the descriptor so that the destructor can interrupt a read on this
                // connection.
                std::lock_guard<std::mutex> guard(m_mutex);
                m_connection = fd;
            }
            for (;;)
            {
                uint8_t header[12];
                if (!ReadExactly(fd, header, sizeof(header)))
                    break;
                // The top byte is widened to unsigned before the shift, since 0x80 and above
                // shifted by 24 would not fit in an int.
                uint32_t size = header[4] | header[5] << 8 | header[6] << 16 | uint32_t(header[7]) << 24;
                uint32_t word = header[8] | header[9] << 8 | header[10] << 16 | uint32_t(header[11]) << 24;
                // 14 is the header plus the zone's terminator, so the subtraction below cannot
                // wrap; the upper bound of 1048576 keeps a garbled size from causing a huge
                // allocation.
                if (size < 14 || size > 1 << 20)
                    break;
                std::string rest(size - 12, '\0');
                if (!ReadExactly(fd, rest.data(), rest.size()))
                    break;
                Packet request;
                request.type = static_cast<uint8_t>(word >> 24);
                request.purpose = word & 0xFFFFFF;
                size_t at = 0;
                // Steps by whole UTF-16 units, because a plain letter such as 'a' has a zero high
                // byte and a search for single zero bytes would stop there. Afterwards at points
                // to the terminator.
                while (at + 1 < rest.size() && (rest[at] || rest[at + 1]))
                {
                    request.zone += static_cast<char16_t>(uint8_t(rest[at]) | uint8_t(rest[at + 1]) << 8);
                    at += 2;
                }
                // Without a terminator at reaches the end, and at + 2 would lie beyond it, where
                // substr throws; the minimum gives empty data instead.
                request.data = rest.substr(std::min(rest.size(), at + 2));
                Script script;
                {
                    // The request is recorded before it is answered, so a client that has its
                    // reply will find it in Requests. The script is copied out and run after the
                    // lock is released, so it may call Requests or SetScript without deadlock.
                    std::lock_guard<std::mutex> guard(m_mutex);
                    m_requests.push_back(request);
                    script = m_script;
                }
                std::vector<Packet> replies =
                    script ? script(request) : std::vector<Packet>{{2, request.purpose, request.zone, {}}};
                for (const Packet& reply : replies)
                    SendAll(fd, EncodePacket(reply));
            }
            // The field is cleared and the descriptor closed under one lock, so the destructor
            // cannot shut down a number that already belongs to something else.
            std::lock_guard<std::mutex> guard(m_mutex);
            m_connection = -1;
            close(fd);
        }
    }

    int m_listen = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    Script m_script;
    std::vector<Packet> m_requests;
    int m_connection = -1;
};

// An HTTP responder: reads one request per connection (headers and Content-Length body),
// records it and answers with a fixed body.
class HttpResponder
{
public:
    explicit HttpResponder(std::string replyBody) : m_reply(std::move(replyBody))
    {
        m_listen = ListenOnLoopback(m_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~HttpResponder()
    {
        // Ends the accept loop. The join then waits for a request still being read or answered.
        shutdown(m_listen, SHUT_RDWR);
        m_thread.join();
        close(m_listen);
    }
    uint16_t Port() const { return m_port; }
    std::vector<std::string> Requests()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_requests;
    }

private:
    void Serve()
    {
        for (;;)
        {
            int fd = accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                return;
            std::string request;
            char buffer[16384];
            size_t bodyStart = std::string::npos, length = 0;
            for (;;)
            {
                // The first test must come first: npos plus a length would wrap round to a small
                // number and end the read too early.
                if (bodyStart != std::string::npos && request.size() >= bodyStart + length)
                    break;
                ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
                if (got <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(got));
                if (bodyStart == std::string::npos)
                {
                    size_t end = request.find("\r\n\r\n");
                    if (end != std::string::npos)
                    {
                        // Skips the blank line's four characters. A request without Content-Length
                        // keeps length 0 and is complete once its headers are.
                        bodyStart = end + 4;
                        size_t field = request.find("Content-Length: ");
                        // A match at or after end lies in the body and is not a header. 16 is the
                        // length of the searched text, and strtoul stops at the carriage return.
                        if (field != std::string::npos && field < end)
                            length = std::strtoul(request.c_str() + field + 16, nullptr, 10);
                    }
                }
            }
            {
                // Recorded before the reply goes out, so a client that has its answer can count on
                // finding the request here.
                std::lock_guard<std::mutex> guard(m_mutex);
                m_requests.push_back(request);
            }
            SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                            std::to_string(m_reply.size()) + "\r\nConnection: close\r\n\r\n" + m_reply);
            shutdown(fd, SHUT_WR);
            close(fd);
        }
    }

    std::string m_reply;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<std::string> m_requests;
};

// The form body's field decoded: %xx and "+" as the encoder writes them.
inline std::string DecodeForm(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // Needs two characters after the percent sign: "a%20b" gives "a b", while a trailing "%4"
        // is copied as it stands. Digits that are not hexadecimal make stoi throw.
        if (text[i] == '%' && i + 2 < text.size())
        {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        else
            out += text[i];
    }
    return out;
}

} // namespace rtest
