// Helpers for tests that drive the server's request handlers over real listeners: request
// bytes made with the client's request builders, a small directory of users and zones, and
// reading a reply of one purpose while notifications arrive in between.
#pragma once

#include "server_test_support.h"

namespace servertest
{

// The bytes a client sends for a packet made by a request builder.
inline Bytes Wire(CVRTPacket* packet)
{
    EXPECT_NE(packet, nullptr);
    if (!packet)
        return {};
    Bytes out(packet->GetRawPacket(), packet->GetRawPacket() + packet->GetPacketSize());
    delete packet;
    return out;
}

inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes Text(const std::u16string& text)
{
    Bytes out;
    for (char16_t c : text)
    {
        out.push_back(uint8_t(c));
        out.push_back(uint8_t(c >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

inline uint32_t LoadU32(const Bytes& data, size_t at)
{
    return data[at] | data[at + 1] << 8 | data[at + 2] << 16 | uint32_t(data[at + 3]) << 24;
}

// The UTF-16 text at a position, and the position just after its NUL.
inline std::u16string ReadText(const Bytes& data, size_t& at)
{
    std::u16string out;
    while (at + 1 < data.size())
    {
        char16_t c = char16_t(data[at] | data[at + 1] << 8);
        at += 2;
        if (!c)
            break;
        out.push_back(c);
    }
    return out;
}

inline uint32_t ErrorCode(const Reply& reply)
{
    return reply.type == VRT_PACKET_ERROR && reply.data.size() == 4 ? LoadU32(reply.data, 0) : 0xFFFFFFFF;
}

// A peer of either protocol with one interface for the tests. Notifications and replies of
// one purpose are both type 2: Ask first reads everything sent so far (up to the answer of a
// ping) and keeps it aside, so the next packet of the purpose is the answer to the request.
// Tests let one peer act at a time.
class Peer
{
public:
    Peer(uint8_t protocol, uint16_t port, uint32_t from = kLoopback) : m_port(port)
    {
        if (protocol == VRT_PROTOCOL_TCP)
            m_tcp = std::make_unique<TcpPeer>(port, from);
        else
            m_udp = std::make_unique<UdpPeer>(from);
    }
    void Send(const Bytes& bytes)
    {
        if (m_tcp)
            EXPECT_TRUE(m_tcp->Send(bytes));
        else
            // Larger packets than one datagram holds arrive in pieces that the stream joins.
            for (size_t at = 0; at < bytes.size(); at += 8192)
                m_udp->SendTo(m_port,
                              Bytes(bytes.begin() + long(at), bytes.begin() + long(std::min(bytes.size(), at + 8192))));
    }
    Reply Ask(const Bytes& request, uint32_t purpose)
    {
        Sync();
        Send(request);
        Reply r;
        while (Read(r))
        {
            if (r.purpose == purpose && r.type != VRT_PACKET_REQUEST)
                return r;
            m_kept.push_back(r);
        }
        ADD_FAILURE() << "no answer of purpose " << purpose;
        return Reply{};
    }
    // Reads everything the server has sent so far and keeps it.
    void Sync()
    {
        uint8_t mark = ++m_mark;
        Send(Request(VRT_PURPOSE_PING, {0xA5, mark}));
        Reply r;
        while (Read(r))
        {
            if (r.purpose == VRT_PURPOSE_PING && r.data == Bytes{0xA5, mark})
                return;
            m_kept.push_back(r);
        }
        ADD_FAILURE() << "ping not answered";
    }
    // Everything received so far (after a Sync); taken away.
    std::vector<Reply> TakeAll()
    {
        Sync();
        std::vector<Reply> out;
        out.swap(m_kept);
        return out;
    }
    // The packets of the purpose received so far (after a Sync), oldest first; taken away.
    std::vector<Reply> Take(uint32_t purpose)
    {
        Sync();
        std::vector<Reply> out, rest;
        for (Reply& r : m_kept)
            (r.purpose == purpose ? out : rest).push_back(r);
        m_kept = rest;
        return out;
    }

private:
    bool Read(Reply& r) { return m_tcp ? m_tcp->Next(r) : m_udp->Next(r); }

    uint16_t m_port;
    std::unique_ptr<TcpPeer> m_tcp;
    std::unique_ptr<UdpPeer> m_udp;
    std::vector<Reply> m_kept;
    uint8_t m_mark = 0;
};

// The library up for request handlers: cheap password hashing and the user "anonymous" of
// the zone ".", whom sessions act as until they log in.
class RequestTest : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        CheapPasswordHashing();
        anonymous = vrtUserCreate(0, u"anonymous", u"null", u".", 0, nullptr);
        ASSERT_NE(anonymous, nullptr);
    }

    CVRTUser* anonymous = nullptr;
};

} // namespace servertest
