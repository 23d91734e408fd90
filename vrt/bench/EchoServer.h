// The baseline server of the network benchmarks: every byte read is written straight back,
// on the same socket layer and thread model as the game-services listener (an accepting
// thread and one reading thread per connection), on the loopback address.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class EchoServer
{
public:
    // backlog: connections the listening socket queues before they are accepted.
    explicit EchoServer(int backlog);
    ~EchoServer();
    EchoServer(const EchoServer&) = delete;
    EchoServer& operator=(const EchoServer&) = delete;

    uint16_t GetPort() const { return m_port; }

private:
    void Accept();

    int m_socket;
    uint16_t m_port;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptor;
    std::mutex m_lock;
    std::vector<int> m_connections;
    std::vector<std::thread> m_readers;
};
