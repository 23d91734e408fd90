// Report rows served by a session: each requested row goes back to the peer as its reply.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include "CVRTNetResponder.h"
#include "vrt.h"

namespace
{

// Feed calls this for a completed packet, with Ask's vector as out. The payload is copied, so a
// reply stays readable after its packet is gone.
void Keep(CVRTPacket& packet, void* out)
{
    auto& replies = *static_cast<std::vector<std::vector<uint8_t>>*>(out);
    replies.emplace_back(packet.GetData(), packet.GetData() + packet.GetDataSize());
}

class ReportRows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vrtInit();
        server = vrtCreateSocketBound(VRT_PROTOCOL_UDP, htonl(INADDR_LOOPBACK), 0);
        peer = vrtCreateSocketBound(VRT_PROTOCOL_UDP, htonl(INADDR_LOOPBACK), 0);
        // Bounds the wait in Ask, which could otherwise block for good when no reply comes.
        vrtSetReceiveTimeout(peer, 20000);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 above lets the system pick a free port, so the real one has to be read back.
        to.sin_port = htons(vrtGetSocketPort(peer));
        session.Attach(VRT_PROTOCOL_UDP, server, to);
    }
    void TearDown() override
    {
        vrtCloseSocket(server);
        vrtCloseSocket(peer);
    }
    // Asks for a row and collects what the peer receives until one reply is complete.
    std::vector<std::vector<uint8_t>> Ask(CVRTErrReportXfer& transfer, uint32_t index)
    {
        // Low byte first, and only the low 16 bits of index are sent: 258 would become 2, 1, 0, 0.
        uint8_t data[4] = {uint8_t(index), uint8_t(index >> 8), 0, 0};
        CVRTPacket request(VRT_PACKET_REQUEST, VRT_PURPOSE_ERROR_REPORT_ROW, CVRTString(u"z"), 4, data);
        transfer.OnPacket(&request);
        std::vector<std::vector<uint8_t>> replies;
        CVRTPacketAssembler assembler;
        uint8_t buffer[4096];
        // One datagram need not hold a whole reply, so feeding goes on until Keep has run. A
        // timeout or error leaves the result empty, which fails the callers' checks.
        while (replies.empty())
        {
            int got = vrtSocketReceiveFrom(peer, buffer, sizeof(buffer), nullptr);
            if (got <= 0)
                break;
            assembler.Feed(buffer, static_cast<uint32_t>(got), Keep, &replies);
        }
        return replies;
    }

    VRTSOCKET server = VRT_INVALID_SOCKET;
    VRTSOCKET peer = VRT_INVALID_SOCKET;
    CVRTNetResponder session{nullptr, nullptr};
};

} // namespace

TEST_F(ReportRows, EachRowCarriesTheFieldsItsFlagsName)
{
    VRTReportRow* rows = new VRTReportRow[3];
    // The bits follow the order of the fields: 1 id, 2 date, 4 module, 8 version, 16 code address.
    rows[0].flags = 0x1F;
    rows[0].id = 9;
    rows[0].dateEntered = 0x0102030405060708;
    rows[0].module = u"m";
    rows[0].version = u"1";
    rows[0].codeAddress = 77;
    rows[1].flags = 0x05; // no date: the module follows the id directly
    rows[1].id = 10;
    rows[1].module = u"ab";
    rows[2].flags = 0x0C;
    rows[2].module = CVRTString(std::u16string(3000, u'x').c_str());
    rows[2].version = u"v";
    CVRTErrReportXfer transfer(&session, rows, 3, CVRTString(u"z"));

    std::vector<std::vector<uint8_t>> reply = Ask(transfer, 0);
    ASSERT_EQ(reply.size(), 1u);
    // Index, flags and id take four bytes each, the date eight, each text two per character plus a
    // zero unit, the code address four: 32 bytes, low byte first.
    EXPECT_EQ(reply[0], (std::vector<uint8_t>{0, 0, 0, 0, 0x1F, 0, 0, 0, 9,   0, 0, 0, 8,  7, 6, 5,
                                              4, 3, 2, 1, 'm',  0, 0, 0, '1', 0, 0, 0, 77, 0, 0, 0}));
    reply = Ask(transfer, 1);
    ASSERT_EQ(reply.size(), 1u);
    EXPECT_EQ(reply[0], (std::vector<uint8_t>{1, 0, 0, 0, 5, 0, 0, 0, 10, 0, 0, 0, 'a', 0, 'b', 0, 0, 0}));
    EXPECT_FALSE(transfer.IsDone());
    // Texts too long for a row are cut so both fit in the row's 2040 text bytes.
    reply = Ask(transfer, 2);
    ASSERT_EQ(reply.size(), 1u);
    // Index and flags take 8 bytes. The version needs 4 with its zero unit, which leaves the
    // module 2036 of the 6002 bytes it would fill uncut.
    EXPECT_EQ(reply[0].size(), 8u + 2040u);
    EXPECT_EQ(reply[0][reply[0].size() - 4], 'v');
    EXPECT_TRUE(transfer.IsDone());
}

TEST_F(ReportRows, AnIndexPastTheRowsGetsNoReply)
{
    VRTReportRow* rows = new VRTReportRow[1];
    rows[0].flags = 0x01;
    CVRTErrReportXfer transfer(&session, rows, 1, CVRTString(u"z"));
    uint8_t data[4] = {1, 0, 0, 0};
    CVRTPacket request(VRT_PACKET_REQUEST, VRT_PURPOSE_ERROR_REPORT_ROW, CVRTString(u"z"), 4, data);
    // A reply sent by mistake would reach peer first, and Ask below would return one starting with
    // 1 instead of 0.
    transfer.OnPacket(&request);
    // The next row asked for is the only reply that arrives.
    EXPECT_EQ(Ask(transfer, 0).at(0).at(0), 0);
    // Two bytes cannot hold the four-byte index; unlike an index past the rows, this throws.
    CVRTPacket shortRequest(VRT_PACKET_REQUEST, VRT_PURPOSE_ERROR_REPORT_ROW, CVRTString(u"z"), 2, data);
    EXPECT_THROW(transfer.OnPacket(&shortRequest), CVRTException);
}
