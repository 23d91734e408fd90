// The per-peer session: stream framing, dispatch, error replies, the key agreement answer,
// ping and the packet writers. The session is attached over UDP to a loopback peer, so every
// byte it writes (and how it splits them) can be read back.
#include "server_test_support.h"

using namespace servertest;

namespace
{

// Requests are handed straight to ReceiveBytes and do not travel over a socket; only the replies
// do, to the loopback peer that reads them back. This lets a test choose exactly how the incoming
// bytes are split.
class Session : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        serverSocket = vrtCreateSocketBound(VRT_PROTOCOL_UDP, kLoopback, 0);
        ASSERT_NE(serverSocket, VRT_INVALID_SOCKET);
        session = new CVRTNetResponder(nullptr, nullptr);
        ASSERT_TRUE(session->Attach(VRT_PROTOCOL_UDP, serverSocket, peer.Address()));
    }
    void TearDown() override
    {
        // The session goes first, while the socket it writes to is still open. The random source
        // is shared by all sessions and one test replaces it, so it is put back here even if that
        // test stops early.
        delete session;
        close(serverSocket);
        CVRTSecurity::SetRandomSource(nullptr);
        ServerTest::TearDown();
    }
    void Feed(const Bytes& bytes)
    {
        ASSERT_TRUE(session->ReceiveBytes(uint32_t(bytes.size()), bytes.data(), nullptr, nullptr));
    }
    // The next reply, after which nothing else may have been sent: a ping marks the end.
    Reply Only(const Bytes& request)
    {
        // Packets are answered in order, so the marker ping's reply comes after any reply to the
        // request. If the marker arrives first, the request had no answer and an empty Reply with
        // type 0 is returned. A request that is itself a ping with the single byte 0xEE would be
        // mistaken for the marker.
        Feed(request);
        Feed(Request(VRT_PURPOSE_PING, {0xEE}));
        Reply first, marker;
        EXPECT_TRUE(peer.Next(first));
        if (first.purpose == VRT_PURPOSE_PING && first.data == Bytes{0xEE})
            return Reply{};
        // A second answer to the request would turn up here in place of the marker and fail the
        // check.
        EXPECT_TRUE(peer.Next(marker));
        EXPECT_EQ(marker.data, Bytes{0xEE});
        return first;
    }

    UdpPeer peer;
    VRTSOCKET serverSocket = VRT_INVALID_SOCKET;
    CVRTNetResponder* session = nullptr;
};

// Records the purpose of every packet the session reports, and whether the session had
// already answered it when the callback ran.
struct Seen
{
    std::vector<uint32_t> purposes;
    std::vector<bool> answeredBefore;
    UdpPeer* peer = nullptr;
    // The callback is a plain function, so the Seen object travels in the data pointer.
    static void Callback(CVRTClient* client, int event, CVRTPacket* packet, void* data)
    {
        Seen* seen = static_cast<Seen*>(data);
        EXPECT_EQ(event, VRT_EVENT_PACKET);
        seen->purposes.push_back(packet->GetPurpose());
        // A reply waiting at the peer counts as answered. When one read brings two packets, the
        // second entry also sees the reply to the first, so only the first entry says something
        // about the order of callback and dispatch.
        if (seen->peer)
            seen->answeredBefore.push_back(!seen->peer->Quiet());
    }
};

struct FramingCase
{
    const char* name;
    Bytes stream;
    size_t pieceSize; // 0: the whole stream in one read
    std::vector<uint32_t> purposes;
};

// Writes only the 12 fixed bytes, without checking them, so a test can declare sizes and types
// that a proper packet would not have. The type sits in the top byte and the purpose below it:
// 0x01000018 is type 1 with purpose 24. The size counts the whole packet, header included.
Bytes Header(uint32_t size, uint32_t typeAndPurpose)
{
    Bytes out = U32(VRT_PACKET_MAGIC);
    Append(out, U32(size));
    Append(out, U32(typeAndPurpose));
    return out;
}

std::vector<FramingCase> FramingCases()
{
    Bytes two = Request(VRT_PURPOSE_PING, {1});
    Append(two, Request(VRT_PURPOSE_PING, {2, 2}));
    // The garbage contains broken starts of the magic 00 54 52 56: one that fails at its fourth
    // byte, and a 00 54 directly before the real packet. A scanner that skips too far after a
    // failed match would lose the ping.
    Bytes garbage = {0x00, 0x54, 0x52, 0x01, 0xFF, 0x00, 0x54};
    Append(garbage, Request(VRT_PURPOSE_PING, {3}));
    // The smallest packet has 14 bytes, 12 of header and 2 for the NUL of an empty zone name, so
    // 13 is just below the limit.
    Bytes tooSmall = Header(13, 0x01000018);
    Append(tooSmall, Request(VRT_PURPOSE_PING, {4}));
    // One byte over the largest packet. If the header were believed, the ping behind it would be
    // swallowed as part of its body.
    Bytes tooLarge = Header(65537, 0x01000018);
    Append(tooLarge, Request(VRT_PURPOSE_PING, {5}));
    // The declared 20 bytes would reach 8 bytes into the ping that follows. The header must be
    // dropped without waiting for or skipping that length.
    Bytes badType = Header(20, 0x05000018);
    Append(badType, Request(VRT_PURPOSE_PING, {6}));
    // A header inside another packet's body is not looked at: the body belongs to its packet.
    Bytes inside = Request(VRT_PURPOSE_PING, Header(16, 0x01000018));
    return {
        {"two packets in one read", two, 0, {24, 24}},
        {"one byte at a time", Request(VRT_PURPOSE_PING, {7, 7, 7}), 1, {24}},
        {"three bytes at a time", two, 3, {24, 24}},
        {"garbage prefix", garbage, 0, {24}},
        {"size 13", tooSmall, 0, {24}},
        {"size 65537", tooLarge, 0, {24}},
        {"type 5", badType, 0, {24}},
        {"magic in a body", inside, 0, {24}},
    };
}

} // namespace

TEST_F(Session, FramingFindsEveryPacketOnceAndInOrder)
{
    for (const FramingCase& c : FramingCases())
    {
        SCOPED_TRACE(c.name);
        // A fresh session for each case keeps leftovers of one stream out of the next. It has no
        // socket, so the callback alone tells what was found.
        CVRTNetResponder client(nullptr, nullptr);
        Seen seen;
        // A piece size of 0 would never advance the loop, so it is turned into the length of the
        // whole stream.
        size_t step = c.pieceSize ? c.pieceSize : c.stream.size();
        for (size_t at = 0; at < c.stream.size(); at += step)
        {
            uint32_t n = uint32_t(std::min(step, c.stream.size() - at));
            ASSERT_TRUE(client.ReceiveBytes(n, c.stream.data() + at, &Seen::Callback, &seen));
        }
        EXPECT_EQ(seen.purposes, c.purposes);
        // Nothing may stay behind in the buffer, not even the rest of a rejected header.
        EXPECT_FALSE(client.HasPartialPacket());
    }
}

TEST_F(Session, CallbackRunsBeforeDispatchAndPacketsAreAnsweredInOrder)
{
    Seen seen;
    seen.peer = &peer;
    Bytes stream = Request(VRT_PURPOSE_PING, {1});
    Append(stream, Request(VRT_PURPOSE_PING, {2}));
    // Both packets arrive in one read, so their order is up to the session and not to the way they
    // were fed.
    ASSERT_TRUE(session->ReceiveBytes(uint32_t(stream.size()), stream.data(), &Seen::Callback, &seen));
    ASSERT_EQ(seen.answeredBefore.size(), 2u);
    EXPECT_FALSE(seen.answeredBefore[0]);
    Reply a, b;
    ASSERT_TRUE(peer.Next(a));
    ASSERT_TRUE(peer.Next(b));
    EXPECT_EQ(a.data, Bytes{1});
    EXPECT_EQ(b.data, Bytes{2});
}

TEST_F(Session, ReceiveBufferStaysWithinTwoLargestPackets)
{
    // Packets of the largest size, each split so that most of one waits while the next
    // read arrives, with garbage in between.
    Bytes big = Request(VRT_PURPOSE_PING, Bytes(VRT_PACKET_MAX_SIZE - 14, 0x5A));
    Bytes stream;
    for (int i = 0; i < 4; ++i)
    {
        Append(stream, Bytes(1000, 0x00));
        Append(stream, big);
    }
    // The last packet lacks its final byte and so has to be held back when the stream ends.
    Append(stream, Bytes(big.begin(), big.end() - 1));
    CVRTNetResponder client(nullptr, nullptr);
    Seen seen;
    for (size_t at = 0; at < stream.size(); at += VRT_RECEIVE_BLOCK_SIZE)
    {
        uint32_t n = uint32_t(std::min<size_t>(VRT_RECEIVE_BLOCK_SIZE, stream.size() - at));
        ASSERT_TRUE(client.ReceiveBytes(n, stream.data() + at, &Seen::Callback, &seen));
        // 131072 bytes are two packets of 65536, checked after every read and not just at the end,
        // so a brief growth is noticed too.
        EXPECT_LE(client.GetReceiveCapacity(), 131072u);
    }
    EXPECT_EQ(seen.purposes.size(), 4u);
    // Four packets were reported and the fifth waits for one byte. The stream fed again below
    // starts with zero bytes, the first of which completes it.
    EXPECT_TRUE(client.HasPartialPacket());
    // One huge read is taken in pieces too.
    ASSERT_TRUE(client.ReceiveBytes(uint32_t(stream.size()), stream.data(), &Seen::Callback, &seen));
    EXPECT_LE(client.GetReceiveCapacity(), 131072u);
}

TEST_F(Session, OnlyRequestsOfKnownPurposesAreAnswered)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    // Replies and errors are well-formed packets that answer something else. Answering them would
    // let two ends keep replying to each other.
    Bytes reply = PacketBytes(VRT_PACKET_REPLY, VRT_PURPOSE_PING, u"", {1});
    Bytes error = PacketBytes(VRT_PACKET_ERROR, VRT_PURPOSE_PING, u"", U32(5));
    Bytes type3 = PacketBytes(3, VRT_PURPOSE_PING, u"", {1});
    // A zone name without its NUL inside the packet fails validation.
    Bytes unterminated = Header(16, 0x01000018);
    // The header's 12 bytes and these 4 fill the declared size of 16, so the name runs up to the
    // end of the packet with no NUL.
    Append(unterminated, {0x61, 0x00, 0x62, 0x00});
    const Case cases[] = {
        {"reply", reply},
        {"error reply", error},
        {"type 3", type3},
        {"unterminated zone name", unterminated},
        {"purpose 20", Request(20, {1})},
        {"purpose 36", Request(36, {1})},
        {"purpose 99", Request(99, {1})},
        {"purpose 0", Request(0, {1})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Reply r = Only(c.bytes);
        // Type 0 is the empty Reply that Only returns when nothing but its marker came back.
        EXPECT_EQ(r.type, 0) << "answered with purpose " << r.purpose;
    }
}

TEST_F(Session, ErrorReplyCarriesPurposeZoneAndExactlyTheCode)
{
    // The result is the number of data bytes written, here the four of the error code.
    ASSERT_EQ(session->SendError(VRT_PURPOSE_PING, u"a.b", 5), 4);
    Reply r;
    ASSERT_TRUE(peer.Next(r));
    // The size is 0x18, or 24: 12 bytes of header, 8 for the three characters of the name and
    // their NUL, and 4 for the code. The 0x18 after it is the purpose, also 24, with the error
    // type 4 in the top byte of that word.
    const Bytes expected = {0x00, 0x54, 0x52, 0x56, 0x18, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x04,
                            0x61, 0x00, 0x2e, 0x00, 0x62, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00};
    EXPECT_EQ(r.raw, expected);
    // Over UDP each piece is one datagram: magic, size, type word, name, then the data.
    EXPECT_EQ(peer.datagramSizes, (std::vector<size_t>{4, 4, 4, 8, 4}));
}

// A handshake needs exactly 24 bytes, three numbers of 8 bytes each, so 23 and 25 lie on either
// side of the accepted length. The cases with the right length have one number out of range each.
TEST_F(Session, FailingHandlerIsAnsweredWithItsCodeWhichBecomesTheLastError)
{
    struct Case
    {
        const char* name;
        Bytes data;
        uint32_t code;
    };
    // Numbers travel in 64 bits but must fit in 32; 2^32 is the first that does not.
    const uint64_t big = 1ull << 32;
    auto handshake = [](uint64_t p, uint64_t g, uint64_t x) {
        Bytes d = U64(p);
        Append(d, U64(g));
        Append(d, U64(x));
        return d;
    };
    const Case cases[] = {
        {"23 bytes", Bytes(23, 1), 10},
        {"25 bytes", Bytes(25, 1), 10},
        {"no data", {}, 10},
        {"prime 0", handshake(0, 5, 3), 3},
        {"prime 1", handshake(1, 5, 3), 3},
        {"prime 2^32", handshake(big, 5, 3), 3},
        {"generator 2^32", handshake(23, big, 3), 3},
        {"public value 2^32", handshake(23, 5, big), 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Cleared for each case, or the code left by the one before could satisfy the check below.
        vrtResetLastError();
        // The quoted part of the zone name contains a dot. The error reply has to return the name
        // unchanged, quotes included.
        Feed(Request(VRT_PURPOSE_HANDSHAKE, c.data, u"z.'q.r'"));
        EXPECT_EQ(vrtGetLastError(), int(c.code));
        Reply r;
        ASSERT_TRUE(peer.Next(r));
        EXPECT_EQ(r.type, VRT_PACKET_ERROR);
        EXPECT_EQ(r.purpose, VRT_PURPOSE_HANDSHAKE);
        EXPECT_EQ(r.zone, u"z.'q.r'");
        EXPECT_EQ(r.data, U32(c.code));
    }
    // A refused handshake leaves the agreement as it was.
    EXPECT_EQ(session->GetSecurity()->GetAgreement().prime, 0u);
}

namespace
{

// The random source is a function without arguments, so the value it should return has to be kept
// in a global.
uint32_t g_draw = 0;
uint32_t NextDraw()
{
    return g_draw;
}

} // namespace

TEST_F(Session, HandshakeAnswersWithThePublicValueAndKeepsTheSharedKey)
{
    const uint64_t p = 4294967291ull; // the largest prime below 2^32
    const uint64_t g = 5, x = 123456789;
    // The test plays the caller: it keeps x to itself, sends only this public value and later uses
    // x to work out the shared key on its own.
    const uint64_t X = vrtPowerMod(g, x, p);
    // The second round shows that a handshake on a session that already has a key replaces the
    // agreement and is not refused.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        Bytes d = U64(p);
        Append(d, U64(g));
        Append(d, U64(X));
        Feed(Request(VRT_PURPOSE_HANDSHAKE, d, u"zone"));
        Reply r;
        ASSERT_TRUE(peer.Next(r));
        EXPECT_EQ(r.type, VRT_PACKET_REPLY);
        EXPECT_EQ(r.purpose, VRT_PURPOSE_HANDSHAKE);
        // Unlike an error reply, this one leaves the zone name empty although the request named a
        // zone.
        EXPECT_EQ(r.zone, u"");
        ASSERT_EQ(r.data.size(), 12u);
        // The public value takes the first 8 bytes; the 4 behind it are zero.
        EXPECT_EQ(Bytes(r.data.begin() + 8, r.data.end()), Bytes(4, 0));
        const CVRTKeyAgreement& a = session->GetSecurity()->GetAgreement();
        uint64_t y = a.answererExponent;
        EXPECT_LT(y, 1ull << 31);
        uint64_t Y = LoadU64(r.data.data());
        EXPECT_EQ(Y, vrtPowerMod(g, y, p));
        // Both sides reach the same key.
        EXPECT_EQ(session->GetSecurity()->GetKey(), vrtPowerMod(Y, x, p));
        EXPECT_EQ(a.sharedKey, session->GetSecurity()->GetKey());
    }
}

TEST_F(Session, HandshakesDrawFreshExponents)
{
    // Two answers on one session are independent draws.
    std::vector<uint64_t> exponents;
    for (int i = 0; i < 2; ++i)
    {
        // The caller's public value is simply 11 here, as this test looks only at the exponents
        // the session draws and not at the key.
        Bytes d = U64(2147483647);
        Append(d, U64(7));
        Append(d, U64(11));
        Feed(Request(VRT_PURPOSE_HANDSHAKE, d));
        Reply r;
        ASSERT_TRUE(peer.Next(r));
        exponents.push_back(session->GetSecurity()->GetAgreement().answererExponent);
    }
    EXPECT_NE(exponents[0], exponents[1]);

    // An exponent that comes out as 0 gives the public value 1.
    g_draw = 0x80000000u;
    CVRTSecurity::SetRandomSource(&NextDraw);
    CVRTSecurity security;
    EXPECT_EQ(security.AnswerAgreement(23, 5), 1u);
}

TEST(PowerMod, ExactBelowTwoToThe32)
{
    struct Case
    {
        uint64_t base, exponent, modulus, expected;
    };
    // The modulus 4294967291 is the largest prime below 2^32. Squaring a base close to it needs
    // nearly the full 64 bits, which would show a product that overflows. A modulus of 0 must give
    // 0 without a division by it.
    const Case cases[] = {
        {10, 1, 7, 3}, // exponent 1 reduces the base
        {0, 5, 7, 0},  // base 0
        {5, 0, 7, 1},  // exponent 0
        {5, 0, 1, 0},  // modulus 1
        {2, 10, 1000, 24},
        {4294967290ull, 2, 4294967291ull, 1}, // (-1)^2
        {4294967290ull, 3, 4294967291ull, 4294967290ull},
        {3, 4294967290ull, 4294967291ull, 1},     // Fermat
        {123456789, 987654321, 4294967279ull, 0}, // filled below
        {7, 5, 0, 0},                             // no modulus
    };
    for (const Case& c : cases)
    {
        uint64_t expected = c.expected;
        // Only this row is worked out here; the 0 in its table entry is not used.
        if (c.base == 123456789)
        {
            // Plain repeated multiplication as the reference.
            unsigned __int128 r = 1;
            uint64_t e = c.exponent, b = c.base % c.modulus;
            unsigned __int128 s = b;
            // Goes through the exponent bit by bit while s runs through b, b^2, b^4 and so on. For
            // an exponent of 5, binary 101, it would multiply b and b^4. The 128-bit products
            // leave the reference free of overflow.
            while (e)
            {
                if (e & 1)
                    r = r * s % c.modulus;
                s = s * s % c.modulus;
                e >>= 1;
            }
            expected = uint64_t(r);
        }
        EXPECT_EQ(vrtPowerMod(c.base, c.exponent, c.modulus), expected)
            << c.base << "^" << c.exponent << " mod " << c.modulus;
    }
}

TEST_F(Session, PingEchoesItsDataWithAnEmptyZoneName)
{
    Bytes data;
    // The bytes step by 7 and wrap at 256, so a piece that is lost or out of place changes the
    // data and not just its length.
    for (int i = 0; i < 3000; ++i)
        data.push_back(uint8_t(i * 7));
    Feed(Request(VRT_PURPOSE_PING, data, u"some.zone"));
    Reply r;
    ASSERT_TRUE(peer.Next(r));
    EXPECT_EQ(r.type, VRT_PACKET_REPLY);
    EXPECT_EQ(r.purpose, VRT_PURPOSE_PING);
    EXPECT_EQ(r.zone, u"");
    EXPECT_EQ(r.data, data);
    // A ping without data still gets its reply, with an empty body.
    Feed(Request(VRT_PURPOSE_PING));
    ASSERT_TRUE(peer.Next(r));
    EXPECT_TRUE(r.data.empty());
}

TEST_F(Session, VariantsAreSentWithTheirValueSizes)
{
    struct Case
    {
        uint32_t type;
        uint64_t raw;
        Bytes value;
    };
    // Only as many low bytes of the raw value are sent as the type needs, lowest first: 0x1234 as
    // a 2-byte integer becomes 34 12. The unknown type 77 is sent with size 0 and no value,
    // although its raw field is not 0.
    const Case cases[] = {
        {VRT_VT_I1, 0x81, {0x81}},
        {VRT_VT_BOOL, 1, {0x01}},
        {VRT_VT_I2, 0x1234, {0x34, 0x12}},
        {VRT_VT_I4, 0x01020304, {4, 3, 2, 1}},
        {VRT_VT_R4, 0x3F800000, {0x00, 0x00, 0x80, 0x3F}},
        {VRT_VT_I8, 0x0102030405060708ull, {8, 7, 6, 5, 4, 3, 2, 1}},
        {VRT_VT_R8, 0x3FF0000000000000ull, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {VRT_VT_EMPTY, 0, {}},
        {77, 0xFFFF, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        VRTVARIANT v;
        v.type = c.type;
        v.value.raw = c.raw;
        // A variant starts with its type and its size, 4 bytes each, hence the 8. The header must
        // announce the exact total before the variant is written.
        ASSERT_GE(session->SendHeader(VRT_PACKET_REPLY, 14, nullptr, 8 + uint32_t(c.value.size())), 0);
        session->SendVariant(v);
        Reply r;
        ASSERT_TRUE(peer.Next(r));
        Bytes expected = U32(c.type);
        Append(expected, U32(uint32_t(c.value.size())));
        Append(expected, c.value);
        EXPECT_EQ(r.data, expected);
    }
    VRTVARIANT text;
    text.SetString(u"hi");
    VRTVARIANT blob;
    blob.SetBlob("abc", 3);
    // Two variants share one packet: 8 + 6 for the text, whose two characters and NUL take 2 bytes
    // each, and 8 + 3 for the blob.
    ASSERT_GE(session->SendHeader(VRT_PACKET_REPLY, 14, nullptr, 8 + 6 + 8 + 3), 0);
    session->SendVariant(text);
    session->SendVariant(blob);
    Reply r;
    ASSERT_TRUE(peer.Next(r));
    Bytes expected = U32(VRT_VT_STRING);
    Append(expected, U32(6));
    Append(expected, {'h', 0, 'i', 0, 0, 0});
    Append(expected, U32(VRT_VT_BLOB));
    Append(expected, U32(3));
    Append(expected, {'a', 'b', 'c'});
    EXPECT_EQ(r.data, expected);
}

TEST_F(Session, WritersKeepTheDeclaredPacketSize)
{
    // Data beyond the header's size is refused; a packet left short is filled with zeros
    // when its writer opens the next one, so the peer's framing stays in step.
    ASSERT_GE(session->SendHeader(VRT_PACKET_REPLY, 9, u"z", 6), 0);
    // Seven bytes do not fit into the six announced, and the call is refused as a whole. None of
    // the six are used up, so the two bytes written next still go to the front.
    EXPECT_EQ(session->SendRaw(7, "1234567"), -1);
    EXPECT_EQ(vrtGetLastError(), VRT_ERR_WRONG_DATA_SIZE);
    EXPECT_EQ(session->SendRaw(2, "ab"), 2);
    // Opening this packet closes the one before it, which has 2 of its 6 bytes and is therefore
    // filled with four zeros.
    ASSERT_GE(session->SendHeader(VRT_PACKET_REPLY, 10, u"z", 1), 0);
    EXPECT_EQ(session->SendRaw(1, "c"), 1);
    // Without an open packet nothing is written.
    EXPECT_EQ(session->SendRaw(1, "d"), -1);
    // A packet larger than the largest one is refused before anything is written.
    EXPECT_EQ(session->SendHeader(VRT_PACKET_REPLY, 11, u"z", VRT_PACKET_MAX_SIZE), -1);
    Reply a, b;
    ASSERT_TRUE(peer.Next(a));
    ASSERT_TRUE(peer.Next(b));
    EXPECT_EQ(a.data, (Bytes{'a', 'b', 0, 0, 0, 0}));
    EXPECT_EQ(b.purpose, 10u);
    EXPECT_EQ(b.data, Bytes{'c'});
    // Had any of the refused calls sent even a part of its data, it would be waiting here.
    EXPECT_TRUE(peer.Quiet());
}

TEST_F(Session, AClientSessionHasNoSocketToWriteTo)
{
    CVRTNetResponder client(nullptr, nullptr);
    vrtResetLastError();
    // The failure is reported through the return value and the last error, so a caller needs no
    // check for a socket beforehand.
    EXPECT_EQ(client.SendError(1, u"", 3), -1);
    EXPECT_EQ(vrtGetLastError(), VRT_ERR_SEND);
    // Requests still run their handlers; the replies go nowhere.
    Bytes ping = Request(VRT_PURPOSE_PING, {1});
    EXPECT_TRUE(client.ReceiveBytes(uint32_t(ping.size()), ping.data(), nullptr, nullptr));
    EXPECT_FALSE(client.HasSocket());
}

TEST_F(Session, ExpiredLoginMakesTheSessionAnonymousBeforeTheHandlerRuns)
{
    CVRTUser* someone = vrtUserCreate(0, u"someone", u"pw", u"games", 0, nullptr);
    ASSERT_NE(someone, nullptr);
    session->SetUser(someone);
    // The user and the lifetime are set separately; a login counts as valid only until its start
    // time plus 600 seconds.
    session->SetLogin(600, vrtServerGetTime());
    EXPECT_TRUE(session->IsLoggedIn());
    Feed(Request(VRT_PURPOSE_PING));
    EXPECT_EQ(session->GetUser(), someone);

    // 601 seconds are past the lifetime of 600. IsLoggedIn shows it from the clock alone, while
    // the user is checked after one more ping has gone through the session.
    vrtServerAdvanceClock(601);
    EXPECT_FALSE(session->IsLoggedIn());
    Feed(Request(VRT_PURPOSE_PING));
    EXPECT_EQ(session->GetUser(), nullptr);
    vrtServerAdvanceClock(-601);
    Reply r;
    EXPECT_TRUE(peer.Next(r));
}

TEST_F(Session, FreeOnlyWithoutLoginChatPeerOrPartialPacket)
{
    CVRTNetResponder s(nullptr, nullptr);
    EXPECT_TRUE(s.IsFree());
    Bytes half = Request(VRT_PURPOSE_PING, {1, 2, 3});
    // One missing byte is enough to keep the packet waiting, and a session with unfinished input
    // must not be given away.
    half.resize(half.size() - 1);
    s.ReceiveBytes(uint32_t(half.size()), half.data(), nullptr, nullptr);
    EXPECT_FALSE(s.IsFree());
    s.ResetSession();
    EXPECT_TRUE(s.IsFree());
    s.SetLogin(600, vrtServerGetTime());
    EXPECT_FALSE(s.IsFree());
    vrtServerAdvanceClock(601);
    EXPECT_TRUE(s.IsFree());
    vrtServerAdvanceClock(-601);
    // The login has to be cleared explicitly. With the clock back at its old time, the 600 seconds
    // would be running again and hide what the chat part of the test checks.
    s.SetLogin(0, 0);
    int member = 0;
    s.SetChatMember(reinterpret_cast<CVRTChatMember*>(&member), 300, vrtServerGetTime());
    EXPECT_TRUE(s.IsChatAlive());
    EXPECT_FALSE(s.IsFree());
    // Being a chat member does not hold the session for good: after 301 seconds a membership of
    // 300 no longer counts, even though the pointer is still set.
    vrtServerAdvanceClock(301);
    EXPECT_FALSE(s.IsChatAlive());
    EXPECT_TRUE(s.IsFree());
    vrtServerAdvanceClock(-301);
    // Putting the clock back makes the membership current again, so it is taken away before the
    // session is destroyed.
    s.SetChatMember(nullptr, 0, 0);
}

// A transfer ends in two ways: the peer asks for it, which is confirmed with an empty reply naming
// the same zone, or the peer answers the start of a download with an error, which gets no reply as
// it is one itself.
TEST_F(Session, TransfersEndOnTheirEndRequestsAndOnARefusedStart)
{
    struct Case
    {
        const char* name;
        Bytes packet;
        bool replied;
    };
    const Case cases[] = {
        {"refused start", PacketBytes(VRT_PACKET_ERROR, VRT_PURPOSE_START_DOWNLOAD, u"z", U32(21)), false},
        {"end of transfer", Request(VRT_PURPOSE_END_TRANSFER, {}, u"z"), true},
        {"cancel", Request(VRT_PURPOSE_END_DOWNLOAD, {}, u"z"), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The session takes the transfer over. The test does not delete it and afterwards only
        // checks that the session has let go of it.
        session->SetContentXfer(new CVRTContentXfer(CVRTString(u"file"), 0, 0, 0));
        Reply r = Only(c.packet);
        EXPECT_EQ(session->GetContentXfer(), nullptr);
        if (c.replied)
        {
            EXPECT_EQ(r.type, VRT_PACKET_REPLY);
            EXPECT_EQ(r.zone, u"z");
            EXPECT_TRUE(r.data.empty());
        }
        else
            EXPECT_EQ(r.type, 0);
    }
    // Other error replies leave the transfer alone.
    session->SetContentXfer(new CVRTContentXfer(CVRTString(u"file"), 0, 0, 0));
    // The error code is the same 21 as in the refused start; only the purpose differs, so it is
    // the purpose that decides whether the transfer ends.
    Only(PacketBytes(VRT_PACKET_ERROR, VRT_PURPOSE_CONTENT_CHUNK, u"z", U32(21)));
    EXPECT_NE(session->GetContentXfer(), nullptr);
    // Without a transfer the end requests are answered all the same.
    EXPECT_EQ(Only(Request(VRT_PURPOSE_END_OF_ROWS)).purpose, uint32_t(VRT_PURPOSE_END_OF_ROWS));
}
