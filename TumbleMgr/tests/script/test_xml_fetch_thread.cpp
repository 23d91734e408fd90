// Documents named by URL: fetched from a server on 127.0.0.1 (a thread of the test), refused
// past the size cap, and given up when the server never answers.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "TxXmlDocument.h"

namespace
{

// One connection at a time: reads the request, then answers with the body or stays silent until
// the test ends.
class TestServer
{
public:
    // Leaves the port at 0, so the system picks a free one, and reads it back for Url. Listening
    // starts before the thread does, so a client can connect even if accept has not been reached
    // yet.
    TestServer(std::string body, bool silent) : m_Body(std::move(body)), m_bSilent(silent)
    {
        m_nListener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_nListener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(m_nListener, reinterpret_cast<sockaddr*>(&address), &length);
        m_nPort = ntohs(address.sin_port);
        listen(m_nListener, 4);
        m_Thread = std::thread([this] { Serve(); });
    }

    // The order matters: the flag is set, the shutdown wakes a blocked accept, and the descriptor
    // is closed once the thread has ended and can no longer use it.
    ~TestServer()
    {
        m_bStop = true;
        shutdown(m_nListener, SHUT_RDWR);
        m_Thread.join();
        close(m_nListener);
    }

    std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(m_nPort) + path; }

private:
    void Serve()
    {
        while (!m_bStop)
        {
            const int client = accept(m_nListener, nullptr, nullptr);
            if (client < 0)
                return;
            std::string request;
            char block[512];
            // A request may arrive in pieces, so blocks are collected until the empty line that
            // ends the headers. A closed or failed connection ends the wait too.
            while (request.find("\r\n\r\n") == std::string::npos)
            {
                const ssize_t got = recv(client, block, sizeof(block), 0);
                if (got <= 0)
                    break;
                request.append(block, static_cast<std::size_t>(got));
            }
            if (!m_bSilent)
            {
                const std::string response =
                    "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(m_Body.size()) +
                    "\r\nConnection: close\r\n\r\n" + m_Body;
                // MSG_NOSIGNAL turns a write to a closed connection into an error return. Without
                // it, a client that hangs up early could end the test process with SIGPIPE.
                send(client, response.data(), response.size(), MSG_NOSIGNAL);
            }
            else
            {
                // Silent: wait for the client to give up and close.
                while (recv(client, block, sizeof(block), 0) > 0)
                {
                }
            }
            shutdown(client, SHUT_RDWR);
            close(client);
        }
    }

    std::string m_Body;
    bool m_bSilent;
    int m_nListener = -1;
    int m_nPort = 0;
    // Written by the test's thread and read by the server's, hence atomic.
    std::atomic<bool> m_bStop{false};
    std::thread m_Thread;
};

} // namespace

TEST(XmlFetch, AUrlOnTheLoopbackLoadsAndTheCapHolds)
{
    TestServer server("<?xml version=\"1.0\"?><version><v>2.1.0.5</v></version>", false);
    CXmlDocument document;
    ASSERT_TRUE(document.Load(server.Url("/updates/version.xml").c_str()));
    long count = 0;
    CXmlNodeList* children = document.SelectNodes(document.GetRootNode(), nullptr, &count);
    ASSERT_EQ(2, count);
    char text[512];
    // Child 0 is the declaration, so the version element is at index 1.
    ASSERT_TRUE(document.GetNodeText(document.GetListItem(children, 1), text, sizeof(text)));
    EXPECT_STREQ("2.1.0.5", text);
    children->Release();

    // The declaration alone takes more than 16 bytes, so the same document that just loaded is now
    // over the cap.
    document.SetFetchLimits(CXmlDocument::kDefaultConnectTimeoutMs, CXmlDocument::kDefaultTotalTimeoutMs, 16);
    EXPECT_FALSE(document.Load(server.Url("/updates/version.xml").c_str()));
}

TEST(XmlFetch, ASilentServerTimesOut)
{
    TestServer server("", true);
    CXmlDocument document;
    // The server accepts and then says nothing, so connecting succeeds and the total limit of 500
    // ms is the one that ends the load.
    document.SetFetchLimits(2000, 500, CXmlDocument::kDefaultMaxBytes);
    EXPECT_FALSE(document.Load(server.Url("/version.xml").c_str()));
    EXPECT_FALSE(document.IsLoaded());
    // Other schemes are not fetched at all.
    EXPECT_FALSE(document.Load("ftp://127.0.0.1/version.xml"));
}
