/*
 * Echoes TCP bytes on loopback: the accepting thread gives each connection a reading thread, which
 * sends blocks back until the peer closes or a call fails. Descriptors stay open until the
 * destructor has joined the readers.
 */
#include "EchoServer.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "vrt.h"

EchoServer::EchoServer(int backlog)
{
    m_socket = vrtCreateSocketBound(VRT_PROTOCOL_TCP, htonl(INADDR_LOOPBACK), 0);
    listen(m_socket, backlog);
    m_port = vrtGetSocketPort(m_socket);
    m_acceptor = std::thread([this] { Accept(); });
}

EchoServer::~EchoServer()
{
    // Set before the shutdown that wakes accept4, so the acceptor sees the flag and returns
    // instead of retrying.
    m_stopping.store(true);
    shutdown(m_socket, SHUT_RDWR);
    m_acceptor.join();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (int fd : m_connections)
            shutdown(fd, SHUT_RDWR);
    }
    // With the acceptor joined, nothing can add to this list, so it is walked without the lock.
    for (std::thread& t : m_readers)
        t.join();
    for (int fd : m_connections)
        close(fd);
    close(m_socket);
}

void EchoServer::Accept()
{
    while (!m_stopping.load())
    {
        int fd = accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
        {
            if (m_stopping.load())
                return;
            continue;
        }
        int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        std::lock_guard<std::mutex> guard(m_lock);
        m_connections.push_back(fd);
        m_readers.emplace_back([fd] {
            uint8_t block[VRT_RECEIVE_BLOCK_SIZE];
            int n;
            while ((n = vrtSocketReceive(fd, block, sizeof(block))) > 0)
                if (vrtSocketSend(fd, block, uint32_t(n)) < 0)
                    break;
        });
    }
}
