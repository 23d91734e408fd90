// A one-connection-at-a-time HTTP server on 127.0.0.1 (port 0) for the network tests: it notes
// each request and answers with its reply text, or holds the connection until it is destroyed
// when the reply is empty. A request ends at its blank line, or after its body when it names a
// Content-Length.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

// Serves canned replies from a background thread while the test reads the port, the connection
// count and the last request from its own thread. The constructor opens the socket and learns its
// port before starting Serve, which handles each client to the end before accepting the next.
// Every wait goes through Readable, so setting the stop flag ends them all and lets the destructor
// join. The request text is shared under a mutex, the flag and the counter are atomics.
class LoopbackHttp
{
public:
    explicit LoopbackHttp(std::string reply) : m_reply(std::move(reply))
    {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        constexpr int kBacklog = 4;
        // The port field is still zero, so the kernel picks a free port and getsockname reads it
        // back. If one of these calls fails, Port() stays 0.
        if (bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
            listen(m_listen, kBacklog) == 0 &&
            getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~LoopbackHttp()
    {
        // The thread uses the listening socket until it is joined, so the socket is closed last.
        m_stop = true;
        m_thread.join();
        close(m_listen);
    }
    std::uint16_t Port() const { return m_port; }
    std::string Request()
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_request;
    }
    int Accepted() const { return m_accepted.load(); }

    // An HTTP answer with that body.
    static std::string Ok(const std::string& body)
    {
        return "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
               body;
    }

private:
    bool Readable(int fd)
    {
        // Bounds how long a raised stop flag can go unnoticed by a waiting thread.
        constexpr int kPollMs = 50;
        while (!m_stop)
        {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, kPollMs) > 0)
                return true;
        }
        return false;
    }
    void Serve()
    {
        while (Readable(m_listen))
        {
            const int fd = accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                continue;
            ++m_accepted;
            std::string text;
            char buffer[4096];
            while (Readable(fd))
            {
                const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
                if (got <= 0)
                    break;
                text.append(buffer, std::size_t(got));
                const std::size_t end = text.find("\r\n\r\n");
                const std::size_t at = text.find("Content-Length: ");
                // With no Content-Length, at is npos, which exceeds end, so the blank line
                // suffices. Otherwise, with end at 40 and a length of 5, reading goes on until 49
                // bytes are there. The 16 skips the header name, its colon and space.
                if (end != std::string::npos && (at > end || text.size() >= end + 4 + std::stoul(text.substr(at + 16))))
                    break;
            }
            {
                // Stored before the reply goes out, so a client that has its answer can already
                // find its request here.
                const std::lock_guard<std::mutex> guard(m_lock);
                m_request = text;
            }
            // Holding means reading and discarding until the client closes or the server stops.
            // When there is a reply, MSG_NOSIGNAL keeps a client that has already gone from ending
            // the test program with SIGPIPE.
            if (m_reply.empty())
                while (Readable(fd) && recv(fd, buffer, sizeof(buffer), 0) > 0)
                {
                }
            else
                send(fd, m_reply.data(), m_reply.size(), MSG_NOSIGNAL);
            close(fd);
        }
    }

    std::string m_reply;
    int m_listen = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_accepted{0};
    std::thread m_thread;
    std::mutex m_lock;
    std::string m_request;
};
