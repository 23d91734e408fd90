// Record 0x80000400: the bytes the writer makes, the round trip through the reader, and the reader
// on records whose parts do not fit together.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TxChunkSet.h"
#include "TxStream.h"
#include "TxSubdivision.h"
#include "tx_test_support.h"

namespace
{

// Builds subdivision records byte by byte and checks the writer and reader against them. The small
// helpers nest: number lists become payloads, Child wraps a payload in a header, and Face and
// Subdivision join children under a parent. Save turns a filled object into bytes, and Read turns
// bytes back into an object while noting where the stream stopped. The tests combine the two
// directions: exact output, write-read-write, records with misfitting parts, and records with
// wrong lengths. Misfitting parts are dropped and the rest is kept, whereas a length that cannot
// be honoured makes the whole read return null.
constexpr std::uint8_t kShort = 2, kLong = 3, kFloat = 4, kNested = 7;
// A record the tests put after the one under test, to see that the reader stops at its end.
constexpr std::uint32_t kSentinelTag = 0x80000999u;

Bytes Floats(std::initializer_list<float> values)
{
    Bytes out;
    for (float value : values)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        PutLE32(out, bits);
    }
    return out;
}

// Writes each value low byte first, so 0x0102 becomes 02 01.
Bytes Shorts(std::initializer_list<std::uint16_t> values)
{
    Bytes out;
    for (std::uint16_t value : values)
    {
        out.push_back(std::uint8_t(value));
        out.push_back(std::uint8_t(value >> 8));
    }
    return out;
}

// The name stays empty, which keeps the header at 10 bytes. The offsets worked out in the tests of
// wrong lengths depend on that.
Bytes Child(std::uint32_t tag, std::uint8_t type, const Bytes& data)
{
    return Record(tag, "", type, data);
}

Bytes Subdivision(std::initializer_list<Bytes> children)
{
    return Record(TX_CHUNK_SUBDIVISION, "", kNested, Join(children));
}

Bytes Face(std::initializer_list<Bytes> children)
{
    return Record(TX_CHUNK_SUBDIVISION_FACE, "", kNested, Join(children));
}

// Three vertices of the plane z = 0.
const Bytes kThreeVertices = Child(TX_CHUNK_SUBDIVISION_VERTICES, kFloat, Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}));
// Four floats, the normal (0, 0, 1) and then an offset of positive zero. A face computed from
// indices gets a negative zero there, so its bytes differ from these.
const Bytes kPlaneZ = Child(TX_CHUNK_FACE_PLANE, kFloat, Floats({0, 0, 1, 0}));

// The bytes are copied out while the local set is still alive, so the result can be compared or
// read after it is gone.
Bytes Save(CTxModelSubdivisionInfo& record)
{
    CTxChunkSet set;
    record.SaveDetails(&set);
    const auto* raw = static_cast<const std::uint8_t*>(set.GetRawChunk());
    return Bytes(raw, raw + set.GetTotalSize());
}

// Reads the first record of bytes (a subdivision record, then a sentinel) with the reader.
struct ReadResult
{
    // Owned by this struct and released in the destructor, so a test that leaves early through an
    // ASSERT does not leak it. Pass the struct by reference: a copy would release the same record
    // a second time.
    CTxModelSubdivisionInfo* record = nullptr;
    bool stoppedAtEnd = false;
    bool sentinelNext = false;

    ~ReadResult()
    {
        if (record != nullptr)
            record->Release();
    }
};

// Returns through result because ASSERT macros need a void function. If the header cannot be read,
// result keeps its defaults, and the two false flags then fail the caller's checks even where a
// null record is expected.
void Read(const Bytes& recordBytes, ReadResult& result)
{
    const Bytes bytes = Join({recordBytes, Record(kSentinelTag, "", kLong, LE32(1))});
    CTxMemoryStream stream(bytes.data(), ZELDWORD(bytes.size()), 0);
    ASSERT_NE(stream.ReadChunkHeader(), 0u);
    // The end is a position in the stream, not a length. It can only be worked out once the header
    // is read, because the payload size comes from that header.
    const ZELDWORD end = stream.GetTotalBytesProcessed() + stream.GetInputChunkDataSize();
    result.record = ReadSubdivisionChunk(&stream, end);
    // Must be taken before the next header is read, since that moves the stream on.
    result.stoppedAtEnd = stream.GetTotalBytesProcessed() == end;
    result.sentinelNext = stream.ReadChunkHeader() != 0 && stream.GetInputChunkTag() == kSentinelTag;
}

// A record with every array, two indexed faces and one face of own vertices.
void Fill(CTxModelSubdivisionInfo& record)
{
    const VTriple vertices[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const VTriple normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    const VDouble texCoords[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const ZELWORD indices[6] = {0, 1, 2, 0, 2, 3};
    record.SetDeleteVertices(1);
    record.SetVertices(vertices, 4);
    record.SetVertexCount(4);
    record.SetNormals(normals, 4);
    record.SetTexVerts(texCoords, 4);
    record.SetIndices(indices, 6);
    record.SetIndexCount(6);
    record.SetAmbientColor(Color4{0.1f, 0.2f, 0.3f, 0.4f});
    record.SetSpecularColor(Color4{0, 0, 0, 1});
    // The qualified call runs the CTxMesh version even if the derived class overrides it. The six
    // indices give two faces here, although both triangles lie in the plane z = 0; the count of 3
    // checked below relies on that.
    record.CTxMesh::CalculateFaceList();
    TxFace own{};
    own.c = 1;
    own.vertices = record.GetVertices();
    // Points into the record's own array, so the vertices must be set first. Starting at vertex 1
    // with a count of 3 covers vertices 1 to 3, which just fits the four set above.
    own.ownVertices = record.GetVertices() + 1;
    own.vertexCount = 3;
    ASSERT_EQ(record.AddFace(&own, 0), kTxMeshOk);
    ASSERT_EQ(record.GetFaceCount(), 3u);
}

} // namespace

// Mixes one face computed from the indices with one that names a run of vertices, so both forms of
// face record appear in the output.
TEST(SubdivisionRecord, TheWriterPutsTheChildrenInTheirOrder)
{
    CTxModelSubdivisionInfo record;
    record.SetDeleteVertices(1);
    const VTriple vertices[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const ZELWORD indices[3] = {0, 1, 2};
    const Color4 colours[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    record.SetVertices(vertices, 3);
    record.SetVertexCount(3);
    record.SetColors(colours, 3);
    record.SetIndices(indices, 3);
    record.SetIndexCount(3);
    record.CTxMesh::CalculateFaceList();
    TxFace own{};
    own.c = 1;
    own.vertices = record.GetVertices();
    own.ownVertices = record.GetVertices();
    own.vertexCount = 3;
    ASSERT_EQ(record.AddFace(&own, 0), kTxMeshOk);

    // Normals and texture coordinates were not set and have no child here. The ambient, diffuse
    // and specular children are expected even though no colour was set for them, each as four
    // ones.
    const Bytes expected = Subdivision({
        kThreeVertices,
        Child(TX_CHUNK_SUBDIVISION_COLOURS, kFloat, Floats({1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1})),
        Child(TX_CHUNK_SUBDIVISION_INDICES, kShort, Shorts({0, 1, 2})),
        Child(TX_CHUNK_SUBDIVISION_AMBIENT, kFloat, Floats({1, 1, 1, 1})),
        Child(TX_CHUNK_SUBDIVISION_DIFFUSE, kFloat, Floats({1, 1, 1, 1})),
        Child(TX_CHUNK_SUBDIVISION_SPECULAR, kFloat, Floats({1, 1, 1, 1})),
        // The computed offset of the plane through the origin is -(n . A), a negative zero.
        Face({Child(TX_CHUNK_FACE_PLANE, kFloat, Floats({0, 0, 1, -0.0f})),
              Child(TX_CHUNK_FACE_INDICES, kShort, Shorts({0, 1, 2}))}),
        Face({kPlaneZ, Child(TX_CHUNK_FACE_VERTEX_COUNT, kLong, LE32(3)),
              Child(TX_CHUNK_FACE_FIRST_VERTEX, kShort, Shorts({0}))}),
    });
    // Comparing bytes also checks the sign of the zero offsets, which a float comparison would
    // treat as equal.
    EXPECT_EQ(Save(record), expected);
}

TEST(SubdivisionRecord, SaveReadAndSaveAgainGiveTheSameBytes)
{
    CTxModelSubdivisionInfo record;
    Fill(record);
    const Bytes first = Save(record);

    ReadResult read;
    Read(first, read);
    ASSERT_NE(read.record, nullptr);
    EXPECT_TRUE(read.stoppedAtEnd);
    EXPECT_TRUE(read.sentinelNext);
    EXPECT_EQ(read.record->GetVertexCount(), 4u);
    EXPECT_EQ(read.record->GetIndexCount(), 6u);
    EXPECT_EQ(read.record->GetFaceCount(), 3u);
    EXPECT_FLOAT_EQ(read.record->GetAmbientColor().b, 0.3f);
    // The added face follows the two computed ones, so it has index 2. Its first vertex, stored as
    // the number 1, must come back as a pointer into the new record's array rather than the old
    // one's.
    EXPECT_EQ(read.record->GetFace(2)->ownVertices, read.record->GetVertices() + 1);
    EXPECT_EQ(Save(*read.record), first);
}

TEST(SubdivisionRecord, VertexColoursAreWrittenButNotRead)
{
    CTxModelSubdivisionInfo withColours;
    Fill(withColours);
    // All zeros will do, because the test looks at whether the array survives and not at its
    // values.
    const Color4 colours[4] = {};
    withColours.SetColors(colours, 4);
    CTxModelSubdivisionInfo without;
    Fill(without);

    ReadResult read;
    Read(Save(withColours), read);
    ASSERT_NE(read.record, nullptr);
    EXPECT_EQ(read.record->GetColors(), nullptr);
    // Equality with a record that never had colours shows that only the colours are lost and that
    // their child does not disturb the parts around it.
    EXPECT_EQ(Save(*read.record), Save(without));
}

// Each misfit costs only the part concerned and what depends on it. Six floats of normals make two
// for three vertices and are dropped. Four floats of vertices are not whole triples, so the
// vertices go, and the indices after them as well. Order counts too: indices or faces ahead of the
// vertices are dropped, and a second vertex array does not replace the first. A plane of the wrong
// size does not cost the face, but a face with only unknown children is not kept.
TEST(SubdivisionRecord, PartsThatDoNotFitAreSkipped)
{
    struct Case
    {
        const char* name;
        Bytes record;
        ZELDWORD vertices, normals, texCoords, indices, faces;
    };
    // What the record read keeps: vertex count, whether normals, texture coordinates and indices
    // were taken (1 or 0), and the number of faces.
    const Case cases[] = {
        {"all fits",
         Subdivision({kThreeVertices, Child(TX_CHUNK_SUBDIVISION_NORMALS, kFloat, Floats({0, 0, 1, 0, 0, 1, 0, 0, 1})),
                      Child(TX_CHUNK_SUBDIVISION_TEXCOORDS, kFloat, Floats({0, 0, 1, 0, 0, 1})),
                      Child(TX_CHUNK_SUBDIVISION_INDICES, kShort, Shorts({0, 1, 2})),
                      Face({kPlaneZ, Child(TX_CHUNK_FACE_INDICES, kShort, Shorts({2, 1, 0}))})}),
         3, 1, 1, 1, 1},
        {"normals for two vertices",
         Subdivision({kThreeVertices, Child(TX_CHUNK_SUBDIVISION_NORMALS, kFloat, Floats({0, 0, 1, 0, 0, 1}))}), 3, 0,
         0, 0, 0},
        {"texture coordinates for four",
         Subdivision({kThreeVertices, Child(TX_CHUNK_SUBDIVISION_TEXCOORDS, kFloat, Floats({0, 0, 1, 0, 0, 1, 1, 1}))}),
         3, 0, 0, 0, 0},
        {"vertices not whole",
         Subdivision({Child(TX_CHUNK_SUBDIVISION_VERTICES, kFloat, Floats({0, 0, 0, 1})),
                      Child(TX_CHUNK_SUBDIVISION_INDICES, kShort, Shorts({0, 0, 0}))}),
         0, 0, 0, 0, 0},
        {"index past the vertices",
         Subdivision({kThreeVertices, Child(TX_CHUNK_SUBDIVISION_INDICES, kShort, Shorts({0, 1, 3}))}), 3, 0, 0, 0, 0},
        {"indices before vertices",
         Subdivision({Child(TX_CHUNK_SUBDIVISION_INDICES, kShort, Shorts({0, 1, 2})), kThreeVertices}), 3, 0, 0, 0, 0},
        {"a second vertex array",
         Subdivision({kThreeVertices,
                      Child(TX_CHUNK_SUBDIVISION_VERTICES, kFloat, Floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1}))}),
         3, 0, 0, 0, 0},
        {"face index past the vertices",
         Subdivision({kThreeVertices, Face({kPlaneZ, Child(TX_CHUNK_FACE_INDICES, kShort, Shorts({0, 1, 7}))})}), 3, 0,
         0, 0, 0},
        {"face of two corners",
         Subdivision({kThreeVertices, Face({kPlaneZ, Child(TX_CHUNK_FACE_INDICES, kShort, Shorts({0, 1}))})}), 3, 0, 0,
         0, 0},
        {"face before vertices",
         Subdivision({Face({kPlaneZ, Child(TX_CHUNK_FACE_INDICES, kShort, Shorts({0, 1, 2}))}), kThreeVertices}), 3, 0,
         0, 0, 0},
        {"first vertex past the count",
         Subdivision({kThreeVertices, Face({kPlaneZ, Child(TX_CHUNK_FACE_VERTEX_COUNT, kLong, LE32(3)),
                                            Child(TX_CHUNK_FACE_FIRST_VERTEX, kShort, Shorts({1}))})}),
         3, 0, 0, 0, 0},
        {"own vertices past the count",
         Subdivision({kThreeVertices, Face({kPlaneZ, Child(TX_CHUNK_FACE_VERTEX_COUNT, kLong, LE32(0xFFFFFFFFu)),
                                            Child(TX_CHUNK_FACE_FIRST_VERTEX, kShort, Shorts({0}))})}),
         3, 0, 0, 0, 0},
        {"first vertex without a count",
         Subdivision({kThreeVertices, Face({kPlaneZ, Child(TX_CHUNK_FACE_FIRST_VERTEX, kShort, Shorts({0}))})}), 3, 0,
         0, 0, 0},
        {"own vertices that fit",
         Subdivision({kThreeVertices, Face({kPlaneZ, Child(TX_CHUNK_FACE_VERTEX_COUNT, kLong, LE32(3)),
                                            Child(TX_CHUNK_FACE_FIRST_VERTEX, kShort, Shorts({0}))})}),
         3, 0, 0, 0, 1},
        {"plane of the wrong size",
         Subdivision({kThreeVertices, Face({Child(TX_CHUNK_FACE_PLANE, kFloat, Floats({0, 0, 1})),
                                            Child(TX_CHUNK_FACE_INDICES, kShort, Shorts({0, 1, 2}))})}),
         3, 0, 0, 0, 1},
        {"unknown children",
         Subdivision({kThreeVertices, Child(0x80000499u, kLong, LE32(5)), Face({Child(0x80000499u, kLong, LE32(5))})}),
         3, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        // Declared inside the loop so that each case's record is released before the next one is
        // read.
        ReadResult read;
        Read(c.record, read);
        ASSERT_NE(read.record, nullptr) << c.name;
        EXPECT_TRUE(read.stoppedAtEnd) << c.name;
        EXPECT_TRUE(read.sentinelNext) << c.name;
        CTxModelSubdivisionInfo& r = *read.record;
        // The count is taken only when there is an array, so a record without vertices compares as
        // 0.
        EXPECT_EQ(r.GetVertices() != nullptr ? r.GetVertexCount() : 0u, c.vertices) << c.name;
        EXPECT_EQ(r.GetNormals() != nullptr ? 1u : 0u, c.normals) << c.name;
        EXPECT_EQ(r.GetTexVerts() != nullptr ? 1u : 0u, c.texCoords) << c.name;
        EXPECT_EQ(r.GetIndices() != nullptr ? 1u : 0u, c.indices) << c.name;
        EXPECT_EQ(r.GetFaceCount(), c.faces) << c.name;
        // Whatever was kept stays inside the vertices.
        for (ZELDWORD i = 0; i < r.GetIndexCount(); ++i)
            EXPECT_LT(r.GetIndices()[i], r.GetVertexCount()) << c.name;
        // The results are not checked. These calls walk whatever was kept, including records left
        // with no faces or no vertices at all.
        r.FindClosestFace(VTriple{0.2f, 0.2f, 1}, VTriple{0, 0, -1}, nullptr);
        r.CalculateEdges();
        r.RecalculateFaceNormals();
    }
}

TEST(SubdivisionRecord, ChildrenRunningPastTheirParentFailTheRead)
{
    // A child whose stored size reaches beyond the record.
    Bytes longChild = Subdivision({kThreeVertices, Child(TX_CHUNK_SUBDIVISION_AMBIENT, kFloat, Floats({1, 1, 1, 1}))});
    // The last child takes 10 header bytes and 16 of data, so in this record of 82 bytes it starts
    // at 56, where the low byte of its stored size lies. Adding 8 moves its end to 90, inside the
    // 14-byte sentinel that follows. The bytes do exist in the stream, so only a check against the
    // record's end can catch this.
    const std::size_t ambient = longChild.size() - (10 + 16);
    longChild[ambient] = std::uint8_t(longChild[ambient] + 8);
    // A face child reaching beyond its face record.
    Bytes longFaceChild = Subdivision(
        {kThreeVertices, Face({kPlaneZ}), Child(TX_CHUNK_SUBDIVISION_AMBIENT, kFloat, Floats({1, 1, 1, 1}))});
    // Steps back over the ambient child and the plane child, 26 bytes each: 118 - 52 = 66. Four
    // more bytes take the plane past its face and into the ambient child, yet still inside the
    // outer record, so the face's own end has to be checked.
    const std::size_t plane = longFaceChild.size() - (10 + 16) - (10 + 16);
    longFaceChild[plane] = std::uint8_t(longFaceChild[plane] + 4);

    for (const Bytes& bytes : {longChild, longFaceChild})
    {
        ReadResult read;
        Read(bytes, read);
        // Nothing is kept this time, unlike with parts that merely do not fit. The stream must
        // still be left at the record's end so that the next record can be read.
        EXPECT_EQ(read.record, nullptr);
        EXPECT_TRUE(read.stoppedAtEnd);
        EXPECT_TRUE(read.sentinelNext);
    }

    // A record cut short: the stream ends inside it.
    const Bytes whole =
        Subdivision({kThreeVertices, Face({kPlaneZ, Child(TX_CHUNK_FACE_INDICES, kShort, Shorts({0, 1, 2}))})});
    // The first cut leaves the header alone, which the skip below needs in full. Steps of 7
    // through the 108 bytes then end the stream at varied places: 17 falls in the vertex child's
    // header, 24 in its floats and 59 in the face's header.
    for (std::size_t cut = 10; cut < whole.size(); cut += 7)
    {
        const Bytes cutShort(whole.begin(), whole.begin() + long(cut));
        // The stream refuses the record's header, so the reader is called as by a caller that
        // trusted the stored size: just after the header, with the record's whole length.
        CTxMemoryStream stream(cutShort.data(), ZELDWORD(cutShort.size()), 0);
        const ZELDWORD header = 10;
        ASSERT_EQ(stream.FastForward(header), header);
        // Lies beyond the last byte of the stream at each cut, so the reader has to notice failing
        // reads and cannot rely on reaching this position.
        const ZELDWORD end = ZELDWORD(whole.size());
        CTxModelSubdivisionInfo* record = ReadSubdivisionChunk(&stream, end);
        EXPECT_EQ(record, nullptr) << "cut at " << cut;
        // Reached only when the expectation above has failed, and keeps that failure from leaking
        // the record as well.
        if (record != nullptr)
            record->Release();
        EXPECT_LE(stream.GetTotalBytesProcessed(), ZELDWORD(cutShort.size()));
    }
}
