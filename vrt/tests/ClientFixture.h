// Shared by the client tests: a packet server on 127.0.0.1 that records every packet it is
// sent and answers from a per-test script, an event recorder for the client's callback, and
// a home zone whose authority is that server.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <cstring>

#include "vrt.h"

namespace fixture
{

typedef std::vector<uint8_t> Bytes;

inline const uint32_t kLoopback = htonl(INADDR_LOOPBACK);
// Conditions are waited for generously; nothing is timed.
inline constexpr auto kPatience = std::chrono::seconds(20);

inline Bytes MakePacket(uint8_t type, uint32_t purpose, const std::u16string& zone, const Bytes& data = {})
{
    CVRTPacket packet(type, purpose, CVRTString(zone.c_str()), static_cast<uint32_t>(data.size()),
                      data.empty() ? nullptr : data.data());
    const uint8_t* raw = packet.GetRawPacket();
    return Bytes(raw, raw + packet.GetPacketSize());
}

inline void PutDWord(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline void PutQWord(Bytes& out, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline uint64_t GetQWord(const Bytes& in, size_t at)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | in.at(at + i);
    return v;
}

// For states no event announces: checks now and then, generously.
template <typename Predicate>
bool Eventually(Predicate done)
{
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

struct Received
{
    uint8_t type = 0;
    uint32_t purpose = 0;
    std::u16string zone;
    Bytes data;
    Bytes raw;
};

// Answers a request with the packets returned (each sent as one write).
class FixtureServer;
typedef std::function<std::vector<Bytes>(const Received& request, FixtureServer& server)> Script;

// The default answer: an empty reply of the request's purpose and zone.
inline std::vector<Bytes> EchoEmpty(const Received& r, FixtureServer&)
{
    return {MakePacket(2, r.purpose, r.zone)};
}

class FixtureServer
{
public:
    FixtureServer()
    {
        m_listen = vrtCreateSocketBound(VRT_PROTOCOL_TCP, kLoopback, 0);
        if (m_listen != VRT_INVALID_SOCKET && listen(m_listen, 4) == 0)
            m_port = vrtGetSocketPort(m_listen);
        m_thread = std::thread([this] { Serve(); });
    }
    ~FixtureServer()
    {
        m_stop = true;
        vrtShutdownSocket(m_listen);
        CloseConnection();
        m_thread.join();
        vrtCloseSocket(m_listen);
    }

    uint16_t Port() const { return m_port; }
    void SetScript(Script script)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_script = std::move(script);
    }
    // Sends bytes to the connected client now.
    void Send(const Bytes& bytes)
    {
        std::lock_guard<std::mutex> guard(m_sendMutex);
        if (m_connection >= 0)
            vrtSocketSend(m_connection, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    void CloseConnection()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_connection >= 0)
            shutdown(m_connection, SHUT_RDWR);
    }
    std::vector<Received> Requests()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_received;
    }
    std::vector<uint32_t> Purposes()
    {
        std::vector<uint32_t> purposes;
        for (const Received& r : Requests())
            purposes.push_back(r.purpose);
        return purposes;
    }
    bool WaitForRequests(size_t count)
    {
        std::unique_lock<std::mutex> guard(m_mutex);
        return m_changed.wait_for(guard, kPatience, [&] { return m_received.size() >= count; });
    }
    template <typename Predicate>
    bool WaitFor(Predicate done)
    {
        std::unique_lock<std::mutex> guard(m_mutex);
        return m_changed.wait_for(guard, kPatience, [&] { return done(m_received); });
    }
    int Accepted()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_accepted;
    }

private:
    static void Sink(CVRTPacket& packet, void* self)
    {
        FixtureServer& server = *static_cast<FixtureServer*>(self);
        Received r;
        r.type = packet.GetType();
        r.purpose = packet.GetPurpose();
        r.zone = packet.GetFQGN();
        r.data.assign(packet.GetData(), packet.GetData() + packet.GetDataSize());
        r.raw.assign(packet.GetRawPacket(), packet.GetRawPacket() + packet.GetPacketSize());
        Script script;
        {
            std::lock_guard<std::mutex> guard(server.m_mutex);
            server.m_received.push_back(r);
            script = server.m_script;
        }
        server.m_changed.notify_all();
        for (const Bytes& reply : script ? script(r, server) : EchoEmpty(r, server))
            server.Send(reply);
    }

    void Serve()
    {
        while (!m_stop)
        {
            int fd = accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                return;
            {
                std::lock_guard<std::mutex> guard(m_mutex);
                m_connection = fd;
                ++m_accepted;
            }
            CVRTPacketAssembler assembler;
            uint8_t buffer[16384];
            for (;;)
            {
                int got = vrtSocketReceive(fd, buffer, sizeof(buffer));
                if (got <= 0)
                    break;
                assembler.Feed(buffer, static_cast<uint32_t>(got), Sink, this);
            }
            {
                std::lock_guard<std::mutex> send(m_sendMutex);
                std::lock_guard<std::mutex> guard(m_mutex);
                m_connection = -1;
                close(fd);
            }
        }
    }

    VRTSOCKET m_listen = VRT_INVALID_SOCKET;
    uint16_t m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::mutex m_sendMutex;
    std::condition_variable m_changed;
    Script m_script;
    std::vector<Received> m_received;
    int m_connection = -1;
    int m_accepted = 0;
};

struct Event
{
    int event = 0;
    uint8_t type = 0;
    uint32_t purpose = 0;
    std::u16string zone;
    Bytes data;
};

// Records the client's events; an optional hook runs inside the callback.
class EventLog
{
public:
    static void Callback(CVRTClient* client, int event, CVRTPacket* packet, void* self)
    {
        EventLog& log = *static_cast<EventLog*>(self);
        Event e;
        e.event = event;
        if (packet)
        {
            e.type = vrtPacketGetType(packet);
            e.purpose = vrtPacketGetPurpose(packet);
            e.zone = vrtPacketGetFQGN(packet);
            e.data.assign(vrtPacketGetData(packet), vrtPacketGetData(packet) + vrtPacketGetDataSize(packet));
        }
        std::function<void(CVRTClient*, const Event&)> hook;
        {
            std::lock_guard<std::mutex> guard(log.m_mutex);
            hook = log.m_hook;
        }
        if (hook)
            hook(client, e);
        std::lock_guard<std::mutex> guard(log.m_mutex);
        log.m_events.push_back(e);
        log.m_changed.notify_all();
    }
    void SetHook(std::function<void(CVRTClient*, const Event&)> hook)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_hook = std::move(hook);
    }
    std::vector<Event> Events()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_events;
    }
    std::vector<int> Numbers()
    {
        std::vector<int> numbers;
        for (const Event& e : Events())
            numbers.push_back(e.event);
        return numbers;
    }
    template <typename Predicate>
    bool WaitFor(Predicate done)
    {
        std::unique_lock<std::mutex> guard(m_mutex);
        return m_changed.wait_for(guard, kPatience, [&] { return done(m_events); });
    }
    bool WaitForCount(size_t count)
    {
        return WaitFor([&](const std::vector<Event>& events) { return events.size() >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Event> m_events;
    std::function<void(CVRTClient*, const Event&)> m_hook;
};

// Every test gets its own home zone, so zones registered by earlier tests never interfere.
inline std::u16string NewZoneName()
{
    static std::atomic<int> counter{0};
    std::string name = "home" + std::to_string(++counter);
    return std::u16string(name.begin(), name.end());
}

inline bool AddAuthority(const std::u16string& zone, uint16_t port, uint32_t tasks, uint8_t protocol = 1)
{
    CVRTAddress address = CVRTAddress::FromIPv4(kLoopback);
    return vrtZoneAdd(0, zone.c_str(), 1, &address, protocol, port, VRT_LIFETIME_FOREVER, tasks, nullptr, 0, nullptr) !=
           nullptr;
}

// A client with a fresh home zone served by a fixture server.
class ClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vrtInit();
        home = NewZoneName();
        ASSERT_NE(server.Port(), 0);
        ASSERT_TRUE(AddAuthority(home, server.Port(), 0x7F));
        client = vrtClientCreate(u"Tumblix");
        ASSERT_NE(client, nullptr);
        vrtClientSetHomeZone(client, home.c_str());
        vrtClientSetEventCallback(client, EventLog::Callback, &log);
    }
    void TearDown() override
    {
        if (client)
            vrtClientDestroy(client);
    }

    FixtureServer server;
    EventLog log;
    std::u16string home;
    CVRTClient* client = nullptr;
};

inline std::u16string U16(const char* text)
{
    return std::u16string(text, text + strlen(text));
}

} // namespace fixture
