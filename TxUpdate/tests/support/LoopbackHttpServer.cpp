/*
 * Answers HTTP requests from a folder on one background thread, with per-path changes for odd
 * statuses, wrong lengths and stalls. The constructor listens and starts Serve, which accepts a
 * connection, lets Answer read one request and reply, and closes it before taking the next. The
 * caller's threads and the serving thread share the overrides, the request list and the stop and
 * release flags under m_lock. As connections are served in turn, a stalled answer holds up later
 * ones until it ends.
 */
#include "LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>
#include <algorithm>
#include <chrono>

namespace
{

bool SendAll(int socket, const char* data, size_t size)
{
    while (size > 0)
    {
        // send may take fewer bytes than offered, so the loop moves on by what went out.
        // MSG_NOSIGNAL makes a client that hung up show as an error here instead of a SIGPIPE that
        // would end the process.
        const ssize_t sent = send(socket, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "a%20b" becomes "a b", since 2 * 16 + 0 is 32, the code of a space. A '%' without two
// hexadecimal digits behind it is copied unchanged.
std::string Decode(const std::string& path)
{
    std::string out;
    for (size_t i = 0; i < path.size(); ++i)
    {
        if (path[i] == '%' && i + 2 < path.size() + 0 && HexValue(path[i + 1]) >= 0 && HexValue(path[i + 2]) >= 0)
        {
            out += static_cast<char>(HexValue(path[i + 1]) * 16 + HexValue(path[i + 2]));
            i += 2;
        }
        else
        {
            out += path[i];
        }
    }
    return out;
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer(std::string rootFolder) : m_root(std::move(rootFolder))
{
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname reads back below, so servers
    // running side by side don't collide.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(m_listener, 16) != 0 || getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("loopback server: cannot listen");
    m_port = ntohs(address.sin_port);
    // Started last, so that Serve finds the socket listening and clients can connect once the
    // constructor returns.
    m_thread = std::thread([this] { Serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    {
        // The flag is set before the socket is shut down, so Serve finds it when accept fails. The
        // notification also wakes an answer that is stalling, which would otherwise keep join
        // waiting.
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
        m_released.notify_all();
    }
    shutdown(m_listener, SHUT_RDWR);
    // The descriptor is closed only after the thread has ended, so its number can't be reused
    // while Serve still accepts on it.
    m_thread.join();
    close(m_listener);
}

std::string LoopbackHttpServer::BaseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + "/";
}

void LoopbackHttpServer::SetStatus(const std::string& path, int status)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Indexing creates a default entry for a new path, so a status, a length and a stall can be
    // combined on one path.
    m_overrides[path].status = status;
}

void LoopbackHttpServer::SetContentLength(const std::string& path, int64_t length)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_overrides[path].contentLength = length;
}

void LoopbackHttpServer::StallAfter(const std::string& path, size_t bytes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_overrides[path].stallAfter = static_cast<long>(bytes);
}

void LoopbackHttpServer::TrickleAfter(const std::string& path, size_t bytes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_overrides[path].stallAfter = static_cast<long>(bytes);
    m_overrides[path].trickle = true;
}

void LoopbackHttpServer::Release()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The flag is not reset, so after one release later stalls on this server end without waiting
    // too.
    m_releasedFlag = true;
    m_released.notify_all();
}

std::vector<std::string> LoopbackHttpServer::Requests() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

bool LoopbackHttpServer::WasRequested(const std::string& path) const
{
    // Requests returns a copy, so the comparison runs without the lock. The path must match in its
    // encoded form.
    for (const std::string& request : Requests())
    {
        if (request == path)
            return true;
    }
    return false;
}

void LoopbackHttpServer::Serve()
{
    for (;;)
    {
        const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_stopping)
                return;
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        Answer(client);
        shutdown(client, SHUT_RDWR);
        close(client);
    }
}

void LoopbackHttpServer::Answer(int client)
{
    std::string request;
    char block[4096];
    // Reads up to the blank line that ends the headers, or until 64 KiB have come in. A client
    // that hangs up earlier gets no answer and is not recorded.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536)
    {
        const ssize_t got = recv(client, block, sizeof(block), 0);
        if (got <= 0)
            return;
        request.append(block, static_cast<size_t>(got));
    }
    std::istringstream line(request.substr(0, request.find("\r\n")));
    std::string method, target;
    line >> method >> target;
    // "GET /a%20b HTTP/1.1" gives "a%20b", and "/" gives an empty path. Overrides and the request
    // list use this undecoded form.
    const std::string path = target.size() > 1 ? target.substr(1) : std::string();

    Override answer;
    {
        // The override is copied out, so the lock isn't held while the body is sent and the
        // setters stay usable meanwhile.
        std::lock_guard<std::mutex> guard(m_lock);
        m_requests.push_back(path);
        const auto found = m_overrides.find(path);
        if (found != m_overrides.end())
            answer = found->second;
    }

    std::string body;
    int status = answer.status;
    const std::string decoded = Decode(path);
    // Opened at its end, so that tellg gives the file's size.
    std::ifstream file(m_root + "/" + decoded, std::ios::binary | std::ios::ate);
    int64_t fileSize = 0;
    // A path with ".." is answered like a missing file. A status set by an override is kept; only
    // the default 200 turns into 404.
    if (decoded.find("..") != std::string::npos || !file)
    {
        if (status == 200)
            status = 404;
    }
    else
    {
        fileSize = static_cast<int64_t>(file.tellg());
        file.seekg(0);
    }
    if (status != 200)
    {
        body = "not here";
        fileSize = static_cast<int64_t>(body.size());
    }
    // The announced length may differ from the file's. For a 10-byte file, an override of 100
    // announces 100, sends 10 and closes, so the client sees a body cut short; an override of 4
    // sends 4.
    const int64_t length = answer.contentLength >= 0 ? answer.contentLength : fileSize;
    const std::string header = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Other") +
                               "\r\nContent-Length: " + std::to_string(length) +
                               "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
    if (!SendAll(client, header.data(), header.size()))
        return;
    if (status != 200)
    {
        SendAll(client, body.data(), std::min<size_t>(body.size(), static_cast<size_t>(std::max<int64_t>(length, 0))));
        return;
    }
    // The file streams in blocks; a stalled answer stops after its first bytes.
    int64_t remaining = std::min(length, fileSize);
    if (answer.stallAfter >= 0)
        remaining = std::min<int64_t>(remaining, answer.stallAfter);
    if (answer.stallAfter < 0)
    {
        // A whole answer goes straight from the file to the socket, so the server is not what
        // limits a client on the same machine.
        const int fd = open((m_root + "/" + decoded).c_str(), O_RDONLY | O_CLOEXEC);
        off_t offset = 0;
        while (fd >= 0 && remaining > 0)
        {
            // sendfile moves offset forward itself, so only the remaining count is kept here.
            const ssize_t sent = sendfile(client, fd, &offset, static_cast<size_t>(remaining));
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent <= 0)
                break;
            remaining -= sent;
        }
        if (fd >= 0)
            close(fd);
        return;
    }
    std::vector<char> chunk(65536);
    while (remaining > 0)
    {
        const size_t want = static_cast<size_t>(std::min<int64_t>(remaining, static_cast<int64_t>(chunk.size())));
        if (!file.read(chunk.data(), static_cast<std::streamsize>(want)) || !SendAll(client, chunk.data(), want))
            return;
        remaining -= static_cast<int64_t>(want);
    }
    if (answer.stallAfter >= 0)
    {
        // The bytes before the stall are out by now; the connection stays open until a release, a
        // shutdown or, when trickling, a failed send.
        std::unique_lock<std::mutex> guard(m_lock);
        while (!m_stopping && !m_releasedFlag)
        {
            if (!answer.trickle)
            {
                m_released.wait(guard);
                continue;
            }
            m_released.wait_for(guard, std::chrono::milliseconds(200));
            // The lock is let go while sending, so a client that doesn't read can't block Release
            // or the destructor on it. A release during the wait is still followed by this one
            // byte.
            guard.unlock();
            const bool sent = SendAll(client, "x", 1);
            guard.lock();
            if (!sent)
                break;
        }
    }
}
