// Content served chunk by chunk from a zone's content folder: ranges, chunk sizes and CRCs,
// the start reply, refused paths and files, and the limit of open transfers.
#include "server_test_support.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

using namespace servertest;

namespace
{

std::u16string Utf16(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

Bytes StartRequest(uint64_t start, uint64_t end, uint32_t flags, const std::u16string& path,
                   const char16_t* zone = u"games")
{
    Bytes data = U64(start);
    Append(data, U64(end));
    Append(data, U32(flags));
    for (char16_t c : path)
        Append(data, {uint8_t(c), uint8_t(c >> 8)});
    Append(data, {0, 0});
    return Request(VRT_PURPOSE_START_DOWNLOAD, data, zone);
}

class Content : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        CheapPasswordHashing();
        char pattern[] = "/tmp/vrt-content-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        folder = root + "/content";
        mkdir(folder.c_str(), 0700);
        mkdir((folder + "/sub").c_str(), 0700);
        Write("70000.bin", Pattern(70000));
        Write("65536.bin", Pattern(65536));
        Write("1000.bin", Pattern(1000));
        Write("sub/check.txt", Bytes{'1', '2', '3', '4', '5', '6', '7', '8', '9'});
        Write("empty.bin", {});
        std::ofstream(root + "/outside.txt") << "secret";
        symlink((root + "/outside.txt").c_str(), (folder + "/link.txt").c_str());

        anonymous = vrtUserCreate(0, u"anonymous", u"null", u".", 0, nullptr);
        CVRTAddress address = CVRTAddress::FromIPv4(kLoopback);
        zone = vrtZoneAdd(0, u"games", 1, &address, VRT_PROTOCOL_TCP, 20345, 0, VRT_TASK_CONTENT, nullptr, 0,
                          Utf16(folder).c_str());
        ASSERT_NE(zone, nullptr);
        authority = zone->FindAuthority(VRT_TASK_CONTENT, 0);
        ASSERT_NE(authority, nullptr);
        vrtPermissionSet(authority, anonymous, VRT_RIGHT_READ);

        serverSocket = vrtCreateSocketBound(VRT_PROTOCOL_UDP, kLoopback, 0);
        session = new CVRTNetResponder(nullptr, nullptr);
        session->Attach(VRT_PROTOCOL_UDP, serverSocket, peer.Address());
    }
    void TearDown() override
    {
        delete session;
        close(serverSocket);
        ServerTest::TearDown();
        std::string command = "rm -rf '" + root + "'";
        ASSERT_EQ(system(command.c_str()), 0);
    }
    static Bytes Pattern(size_t size)
    {
        Bytes out(size);
        for (size_t i = 0; i < size; ++i)
            out[i] = uint8_t(i * 31 + (i >> 11));
        return out;
    }
    void Write(const std::string& name, const Bytes& bytes)
    {
        std::ofstream out(folder + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void Feed(const Bytes& bytes) { session->ReceiveBytes(uint32_t(bytes.size()), bytes.data(), nullptr, nullptr); }
    Reply Next()
    {
        Reply r;
        EXPECT_TRUE(peer.Next(r));
        return r;
    }
    Reply Chunk(uint64_t index)
    {
        Feed(Request(VRT_PURPOSE_CONTENT_CHUNK, U64(index), u"games"));
        return Next();
    }

    std::string root, folder;
    CVRTUser* anonymous = nullptr;
    CVRTZone* zone = nullptr;
    CVRTAuthority* authority = nullptr;
    UdpPeer peer;
    VRTSOCKET serverSocket = VRT_INVALID_SOCKET;
    CVRTNetResponder* session = nullptr;
};

} // namespace

TEST_F(Content, ChunksCoverTheRangeAndEndWithAShortOrEmptyOne)
{
    struct Case
    {
        const char* file;
        uint64_t start, end;
        std::vector<uint32_t> chunks;
        uint64_t servedEnd;
    };
    const Case cases[] = {
        {"70000.bin", 0, 0, {32768, 32768, 4464}, 70000},
        {"65536.bin", 0, 0, {32768, 32768, 0}, 65536},
        {"1000.bin", 100, 900, {800}, 900},
        {"1000.bin", 0, 5000, {1000}, 1000},
        {"1000.bin", 999, 1000, {1}, 1000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        Feed(StartRequest(c.start, c.end, 0, u"file:\\\\" + Utf16(c.file)));
        Reply start = Next();
        ASSERT_EQ(start.type, VRT_PACKET_REPLY);
        EXPECT_EQ(start.purpose, uint32_t(VRT_PURPOSE_START_DOWNLOAD));
        EXPECT_EQ(start.zone, u"games");
        Bytes expected = U64(c.start);
        Append(expected, U64(c.servedEnd));
        Append(expected, U32(0));
        for (char ch : std::string(c.file))
            Append(expected, {uint8_t(ch), 0});
        Append(expected, {0, 0});
        EXPECT_EQ(start.data, expected);

        std::ifstream in(folder + "/" + c.file, std::ios::binary);
        Bytes whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        uint64_t at = c.start;
        for (size_t i = 0; i < c.chunks.size(); ++i)
        {
            Reply chunk = Chunk(i);
            ASSERT_EQ(chunk.type, VRT_PACKET_REPLY);
            ASSERT_EQ(chunk.data.size(), 12u + c.chunks[i]);
            EXPECT_EQ(LoadU64(chunk.data.data()), i);
            EXPECT_EQ(Bytes(chunk.data.begin() + 8, chunk.data.begin() + 12), U32(0));
            EXPECT_TRUE(std::equal(chunk.data.begin() + 12, chunk.data.end(), whole.begin() + long(at)));
            at += c.chunks[i];
        }
        // Asking again for the first chunk repositions the file.
        Reply again = Chunk(0);
        EXPECT_EQ(again.data.size(), 12u + c.chunks[0]);
        Feed(Request(VRT_PURPOSE_END_TRANSFER, {}, u"games"));
        Next();
        EXPECT_EQ(session->GetContentXfer(), nullptr);
    }
}

TEST_F(Content, ChunkChecksumsStartFromAllOnes)
{
    Feed(StartRequest(0, 0, 1, u"file:\\\\sub\\check.txt"));
    ASSERT_EQ(Next().type, VRT_PACKET_REPLY);
    Reply chunk = Chunk(0);
    ASSERT_EQ(chunk.data.size(), 21u);
    EXPECT_EQ(Bytes(chunk.data.begin() + 8, chunk.data.begin() + 12), U32(0x340BC6D9));
}

TEST_F(Content, RefusedRequests)
{
    struct Case
    {
        const char* name;
        Bytes request;
        uint32_t code;
    };
    const Case cases[] = {
        {"no prefix", StartRequest(0, 0, 0, u"70000.bin"), 3},
        {"start equals end", StartRequest(100, 100, 0, u"file:\\\\1000.bin"), 3},
        {"start without end", StartRequest(100, 0, 0, u"file:\\\\1000.bin"), 3},
        {"offset of 2^32", StartRequest(0, 1ull << 32, 0, u"file:\\\\1000.bin"), 3},
        {"parent folder", StartRequest(0, 0, 0, u"file:\\\\..\\outside.txt"), 1},
        {"parent folder with slashes", StartRequest(0, 0, 0, u"file:\\\\sub/../../outside.txt"), 1},
        {"parent folder behind a name", StartRequest(0, 0, 0, u"file:\\\\sub\\.."), 1},
        {"absolute", StartRequest(0, 0, 0, Utf16("file:\\\\/" + root + "/outside.txt")), 1},
        {"drive", StartRequest(0, 0, 0, u"file:\\\\C:\\outside.txt"), 1},
        {"link leading out", StartRequest(0, 0, 0, u"file:\\\\link.txt"), 1},
        {"missing", StartRequest(0, 0, 0, u"file:\\\\nothing.bin"), 21},
        {"empty", StartRequest(0, 0, 0, u"file:\\\\empty.bin"), 21},
        {"a folder", StartRequest(0, 0, 0, u"file:\\\\sub"), 21},
        {"unknown zone", StartRequest(0, 0, 0, u"file:\\\\1000.bin", u"nowhere"), 5},
        {"truncated", Request(VRT_PURPOSE_START_DOWNLOAD, U64(0), u"games"), 27},
        {"chunk without transfer", Request(VRT_PURPOSE_CONTENT_CHUNK, U64(0), u"games"), 24},
    };
    LogCapture log;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Feed(c.request);
        Reply r = Next();
        EXPECT_EQ(r.type, VRT_PACKET_ERROR);
        EXPECT_EQ(r.data, U32(c.code));
        EXPECT_EQ(session->GetContentXfer(), nullptr);
    }
    EXPECT_EQ(log.Count("(EE) Failed to open file '"), 2u);
    EXPECT_EQ(log.Count("(EE) Invalid size for file '"), 1u);

    // A second start while one is open; then a user without the read right.
    Feed(StartRequest(0, 0, 0, u"file:\\\\1000.bin"));
    EXPECT_EQ(Next().type, VRT_PACKET_REPLY);
    Feed(StartRequest(0, 0, 0, u"file:\\\\70000.bin"));
    EXPECT_EQ(Next().data, U32(22));
    session->DropContentXfer();
    vrtPermissionSet(authority, anonymous, VRT_RIGHT_CONNECT);
    Feed(StartRequest(0, 0, 0, u"file:\\\\1000.bin"));
    EXPECT_EQ(Next().data, U32(1));
}

TEST_F(Content, AnAuthorityServesAtMost500TransfersAtOnce)
{
    std::vector<std::unique_ptr<CVRTNetResponder>> sessions;
    Bytes start = StartRequest(0, 0, 0, u"file:\\\\1000.bin");
    for (int i = 0; i < 501; ++i)
    {
        sessions.push_back(std::make_unique<CVRTNetResponder>(nullptr, nullptr));
        vrtResetLastError();
        sessions.back()->ReceiveBytes(uint32_t(start.size()), start.data(), nullptr, nullptr);
        if (i < 500)
            ASSERT_NE(sessions.back()->GetContentXfer(), nullptr) << i;
    }
    EXPECT_EQ(sessions.back()->GetContentXfer(), nullptr);
    EXPECT_EQ(vrtGetLastError(), VRT_ERR_TOO_MANY_TRANSFERS);
    sessions[7]->DropContentXfer();
    sessions.back()->ReceiveBytes(uint32_t(start.size()), start.data(), nullptr, nullptr);
    EXPECT_NE(sessions.back()->GetContentXfer(), nullptr);
}

TEST_F(Content, ATransferOutlivesItsZoneSafely)
{
    Feed(StartRequest(0, 0, 0, u"file:\\\\70000.bin"));
    ASSERT_EQ(Next().type, VRT_PACKET_REPLY);
    vrtZoneDestroy(zone);
    vrtAuthorityClearAll();
    // The open file still serves, and dropping the transfer reaches nothing that has gone.
    EXPECT_EQ(Chunk(0).data.size(), 12u + 32768);
    session->DropContentXfer();
    EXPECT_EQ(session->GetContentXfer(), nullptr);
}

TEST_F(Content, ADestroyedZoneLeavesNothingDangling)
{
    Feed(StartRequest(0, 0, 0, u"file:\\\\70000.bin"));
    ASSERT_EQ(Next().type, VRT_PACKET_REPLY);
    uint32_t id = authority->GetID();
    // A catalogue build in progress belongs to the authority, not to the zone.
    authority->StartCatalog(CVRTString(Utf16(folder).c_str()), 15, true);
    vrtZoneDestroy(zone);

    // The authority stays in the table, reachable by id, and knows its zone has gone.
    ASSERT_EQ(vrtAuthorityFind(id), authority);
    EXPECT_EQ(authority->GetZone(), nullptr);
    EXPECT_EQ(Chunk(0).data.size(), 12u + 32768);

    // Destroying the authority ends its catalogue build; the session then ends its transfer
    // with nothing left to reach.
    vrtAuthorityDestroy(authority);
    EXPECT_EQ(vrtAuthorityFind(id), nullptr);
    Feed(Request(VRT_PURPOSE_END_DOWNLOAD, {}, u"games"));
    Reply end = Next();
    EXPECT_EQ(end.type, VRT_PACKET_REPLY);
    EXPECT_EQ(end.purpose, uint32_t(VRT_PURPOSE_END_DOWNLOAD));
    EXPECT_EQ(session->GetContentXfer(), nullptr);
    // A chunk request after the end finds no transfer.
    Feed(Request(VRT_PURPOSE_CONTENT_CHUNK, U64(1), u"games"));
    EXPECT_EQ(Next().data, U32(VRT_ERR_NO_TRANSFER));
}
