// A small HTTP/1.1 server on 127.0.0.1 (port chosen by the system) that serves the files of a
// folder, one connection at a time, and records what was asked of it. Answers can be changed per
// path: another status, another Content-Length, or a body that stops half-way until released.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackHttpServer
{
public:
    explicit LoopbackHttpServer(std::string rootFolder);
    ~LoopbackHttpServer();

    uint16_t Port() const { return m_port; }
    // "http://127.0.0.1:PORT/"
    std::string BaseUrl() const;

    // Paths are as requested, without the leading '/', still percent-encoded.
    void SetStatus(const std::string& path, int status);
    void SetContentLength(const std::string& path, int64_t length);
    // Sends the headers and this many body bytes, then waits until Release or shutdown.
    void StallAfter(const std::string& path, size_t bytes);
    // Sends the headers and this many body bytes, then one byte every 200 ms until Release,
    // shutdown or the client hanging up.
    void TrickleAfter(const std::string& path, size_t bytes);
    void Release();

    std::vector<std::string> Requests() const;
    bool WasRequested(const std::string& path) const;

private:
    struct Override
    {
        int status = 200;
        int64_t contentLength = -1;
        long stallAfter = -1;
        bool trickle = false;
    };

    void Serve();
    void Answer(int client);

    std::string m_root;
    int m_listener = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_lock;
    std::condition_variable m_released;
    bool m_stopping = false;
    bool m_releasedFlag = false;
    std::map<std::string, Override> m_overrides;
    std::vector<std::string> m_requests;
};
