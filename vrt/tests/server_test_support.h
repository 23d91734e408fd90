// Helpers shared by the server tests: request bytes, a peer that reads replies over UDP or
// TCP, a log capture and the library set up with short time-outs on the loopback address.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vrt.h"

namespace servertest
{

using Bytes = std::vector<uint8_t>;

inline const uint32_t kLoopback = htonl(INADDR_LOOPBACK);

// Another address of the loopback network (127.0.0.0/8): 127.<high>.<middle>.<low>, so peers
// of one test come from as many addresses as it needs.
inline uint32_t LoopbackHost(uint32_t index)
{
    return htonl(0x7F000000u | ((index + 2) & 0x00FFFFFFu));
}

// The bytes of one packet as a peer would send them.
inline Bytes PacketBytes(uint8_t type, uint32_t purpose, const char16_t* zone, const Bytes& data)
{
    CVRTPacket packet(type, purpose, CVRTString(zone), static_cast<uint32_t>(data.size()),
                      data.empty() ? nullptr : data.data());
    EXPECT_TRUE(packet.IsValid());
    const uint8_t* raw = packet.GetRawPacket();
    return Bytes(raw, raw + packet.GetPacketSize());
}

inline Bytes Request(uint32_t purpose, const Bytes& data = {}, const char16_t* zone = u"")
{
    return PacketBytes(VRT_PACKET_REQUEST, purpose, zone, data);
}

inline void Append(Bytes& to, const Bytes& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

inline Bytes U32(uint32_t v)
{
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

inline Bytes U64(uint64_t v)
{
    Bytes out;
    for (int i = 0; i < 8; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
    return out;
}

inline uint64_t LoadU64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

inline sockaddr_in LoopbackAddress(uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = kLoopback;
    a.sin_port = htons(port);
    return a;
}

inline bool Readable(int fd, int milliseconds)
{
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, milliseconds) == 1;
}

// Whether the socket has something to read before the deadline passes.
inline bool ReadableBefore(int fd, std::chrono::steady_clock::time_point end)
{
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
    return left > 0 && Readable(fd, left);
}

// A packet as the peer received it.
struct Reply
{
    uint8_t type = 0;
    uint32_t purpose = 0;
    std::u16string zone;
    Bytes data;
    Bytes raw;
};

// Cuts replies out of what a peer receives, as the client does.
class ReplyReader
{
public:
    void Feed(const uint8_t* bytes, size_t count)
    {
        m_assembler.Feed(bytes, static_cast<uint32_t>(count), &ReplyReader::Take, this);
    }
    bool Pop(Reply& reply)
    {
        if (m_replies.empty())
            return false;
        reply = m_replies.front();
        m_replies.erase(m_replies.begin());
        return true;
    }
    size_t Pending() const { return m_replies.size(); }

private:
    static void Take(CVRTPacket& packet, void* self)
    {
        Reply r;
        r.type = packet.GetType();
        r.purpose = packet.GetPurpose();
        r.zone = packet.GetFQGN();
        r.data.assign(packet.GetData(), packet.GetData() + packet.GetDataSize());
        r.raw.assign(packet.GetRawPacket(), packet.GetRawPacket() + packet.GetPacketSize());
        static_cast<ReplyReader*>(self)->m_replies.push_back(r);
    }
    CVRTPacketAssembler m_assembler;
    std::vector<Reply> m_replies;
};

// A UDP socket on the loopback address that plays the peer.
struct UdpPeer
{
    int fd = -1;
    uint16_t port = 0;
    ReplyReader reader;
    std::vector<size_t> datagramSizes;

    explicit UdpPeer(uint32_t from = kLoopback)
    {
        fd = vrtCreateSocketBound(VRT_PROTOCOL_UDP, from, 0);
        port = vrtGetSocketPort(fd);
    }
    ~UdpPeer() { close(fd); }
    sockaddr_in Address() const { return LoopbackAddress(port); }
    void SendTo(uint16_t serverPort, const Bytes& bytes)
    {
        sockaddr_in to = LoopbackAddress(serverPort);
        ASSERT_EQ(sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)),
                  static_cast<ssize_t>(bytes.size()));
    }
    // Reads datagrams until a reply is complete (waiting generously) and returns it.
    bool Next(Reply& reply, int milliseconds = 10000)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (!reader.Pop(reply))
        {
            if (!ReadableBefore(fd, end))
                return false;
            uint8_t block[65536];
            ssize_t n = recv(fd, block, sizeof(block), 0);
            if (n < 0)
                return false;
            datagramSizes.push_back(static_cast<size_t>(n));
            reader.Feed(block, static_cast<size_t>(n));
        }
        return true;
    }
    bool Quiet() { return !Readable(fd, 0); }
};

// A TCP client of a listener on the loopback address.
struct TcpPeer
{
    int fd = -1;
    ReplyReader reader;

    // A connection from the given loopback address (kLoopback: the system's choice).
    explicit TcpPeer(uint16_t port, uint32_t from = kLoopback)
    {
        if (from == kLoopback)
        {
            fd = vrtConnectSocket(kLoopback, port);
            return;
        }
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = from;
        sockaddr_in to = LoopbackAddress(port);
        if (fd >= 0 && (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 ||
                        connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0))
        {
            close(fd);
            fd = -1;
        }
    }
    ~TcpPeer()
    {
        if (fd >= 0)
            close(fd);
    }
    bool Connected() const { return fd >= 0; }
    bool Send(const Bytes& bytes) { return vrtSocketSend(fd, bytes.data(), static_cast<uint32_t>(bytes.size())) >= 0; }
    bool Next(Reply& reply, int milliseconds = 10000)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (!reader.Pop(reply))
        {
            if (!ReadableBefore(fd, end))
                return false;
            uint8_t block[16384];
            ssize_t n = recv(fd, block, sizeof(block), 0);
            if (n <= 0)
                return false;
            reader.Feed(block, static_cast<size_t>(n));
        }
        return true;
    }
    // True once the server has closed the connection (waiting generously).
    bool ClosedByServer(int milliseconds = 10000)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;)
        {
            if (!ReadableBefore(fd, end))
                return false;
            uint8_t block[4096];
            ssize_t n = recv(fd, block, sizeof(block), 0);
            if (n <= 0)
                return true;
        }
    }
};

// Collects the server's log lines.
class LogCapture
{
public:
    LogCapture() { vrtServerSetLogCallback(&LogCapture::Take, this); }
    ~LogCapture() { vrtServerSetLogCallback(nullptr, nullptr); }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_lines;
    }
    size_t Count(const std::string& part)
    {
        size_t n = 0;
        for (const std::string& line : Lines())
            n += line.find(part) != std::string::npos;
        return n;
    }
    // Waits generously for a line holding the text.
    bool WaitFor(const std::string& part, size_t count = 1)
    {
        for (int i = 0; i < 2000; ++i)
        {
            if (Count(part) >= count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

private:
    static void Take(const char* line, void* self)
    {
        LogCapture* capture = static_cast<LogCapture*>(self);
        std::lock_guard<std::mutex> guard(capture->m_lock);
        capture->m_lines.push_back(line);
    }
    std::mutex m_lock;
    std::vector<std::string> m_lines;
};

// The library up, listeners on the loopback address, defaults otherwise.
class ServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vrtInit();
        VRTSERVERSETTINGS settings;
        settings.listenAddress = kLoopback;
        Configure(settings);
    }
    void TearDown() override
    {
        vrtDestroy();
        vrtServerSetSettings(nullptr);
    }
    static void Configure(VRTSERVERSETTINGS settings)
    {
        settings.listenAddress = kLoopback;
        vrtServerSetSettings(&settings);
    }
    static VRTSERVERSETTINGS Settings()
    {
        VRTSERVERSETTINGS settings;
        vrtServerGetSettings(&settings);
        return settings;
    }
    // Users made from now on hash their passwords as cheaply as it goes: the hashing's cost
    // is not what the server tests look at.
    static void CheapPasswordHashing()
    {
        VRTSERVERSETTINGS settings = Settings();
        settings.passwordIterations = 1;
        Configure(settings);
    }
};

// Waits generously for a condition.
template <typename Condition>
bool Eventually(Condition condition, int milliseconds = 10000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace servertest
