// Chunk records byte for byte, chunk sets, header parsing and the hardened tree reader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chunk_record_bytes.h"
#include "zelChunk.h"
#include "zelChunkReader.h"
#include "zelChunkSet.h"
#include "zelMemoryStream.h"
#include "zelVariant.h"

namespace
{

using chunkbytes::Bytes;

// Checks the bytes that chunk sets write against hand-built records, then feeds sound and damaged
// bytes to the header parser and the tree reader. A record is a 4-byte little-endian total size, a
// 4-byte tag, a NUL-terminated name, a type byte and the data, so the smallest takes 10 bytes. The
// writing tests compare whole buffers through RawOf. The reading tests mostly go through ReadTree,
// whose CollectingReader logs each record it is handed and descends only where its handler asks
// for the children.
Bytes RawOf(const CZelChunkSet& set)
{
    const unsigned char* p = static_cast<const unsigned char*>(set.GetRawChunk());
    return Bytes(p, p + set.GetTotalSize());
}

using chunkbytes::Concat;
using chunkbytes::Put32;
// Records built by hand, independently of the code under test.
using chunkbytes::Record;

// Records every record it meets as "depth:tag:name:type:size", descending into nested ones.
class CollectingReader : public CZelChunkReader
{
public:
    using CZelChunkReader::CZelChunkReader;
    std::vector<std::string> seen;
    ZELDWORD skipTag = 0;

protected:
    EZelChunkStatus OnChunk(CZelStream& stream) override
    {
        // Only the low 16 bits of the tag are logged, in decimal, so 0x80000022 appears as 34.
        // Logging comes before the skip test, so a skipped record is still listed while its
        // children are not.
        seen.push_back(std::to_string(GetDepth()) + ":" + std::to_string(stream.GetInputChunkTag() & 0xFFFF) + ":" +
                       stream.GetInputChunkName() + ":" + std::to_string(int(stream.GetInputChunkType())) + ":" +
                       std::to_string(stream.GetInputChunkDataSize()));
        // Returning without touching the data leaves it to the reader to move past the record,
        // nested content included.
        if (stream.GetInputChunkTag() == skipTag)
            return ZEL_CHUNK_OK;
        if (stream.GetInputChunkType() == ZELVAR_CHUNKSET)
            return ReadChildren();
        return ZEL_CHUNK_OK;
    }
};

// The log is handed over whatever the status, so a failed read still shows how far it came. Pass
// null when only the status matters.
EZelChunkStatus ReadTree(const Bytes& bytes, std::vector<std::string>* seen = nullptr,
                         int maxDepth = ZEL_CHUNK_MAX_DEPTH)
{
    CZelMemoryStream stream(bytes.data(), ZELDWORD(bytes.size()), 0);
    CollectingReader reader(&stream, maxDepth);
    const EZelChunkStatus status = reader.ReadAll();
    if (seen)
        *seen = reader.seen;
    return status;
}

} // namespace

TEST(ChunkRecord, NamedLongRecordIsSixteenBytes)
{
    CZelChunkSet set;
    const ZELDWORD five = 5;
    set.Append(4, 0x80000001u, "ab", ZELVAR_LONG, &five);
    // The size is 10 fixed bytes plus 2 letters plus 4 data bytes, 16 or 0x10. Then come the tag
    // with its low byte first, "ab" with its NUL, type 3 and the value 5.
    const Bytes expected = {0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x80,
                            0x61, 0x62, 0x00, 0x03, 0x05, 0x00, 0x00, 0x00};
    EXPECT_EQ(expected, RawOf(set));
    // A set made without a name and tag is a bare run of records with no enclosing record of its
    // own.
    EXPECT_FALSE(set.HasHeader());
}

TEST(ChunkRecord, UnnamedEmptyRecordIsTenBytes)
{
    CZelChunkSet set;
    // A null name and an empty one must give the same bytes, a lone NUL.
    set.Append(0, 0x80000002u, nullptr, ZELVAR_EMPTY, nullptr);
    set.Append(0, 0x80000003u, "", ZELVAR_EMPTY, nullptr);
    EXPECT_EQ(Concat({Record(0x80000002u, "", 0, {}), Record(0x80000003u, "", 0, {})}), RawOf(set));
    EXPECT_EQ(10u, CZelChunkSet::GetChunkSize(nullptr, 0));
    EXPECT_EQ(16u, CZelChunkSet::GetChunkSize("ab", 4));
}

TEST(ChunkSet, HeaderTracksUsedSizeAsChildrenAreAppended)
{
    CZelChunkSet set("pq", 0xC0000100u);
    // The set's own header is there before any child: 10 fixed bytes and the 2 letters of "pq".
    EXPECT_EQ(12u, set.GetTotalSize());
    EXPECT_EQ(0u, set.GetDataSize());
    EXPECT_STREQ("pq", set.GetName());

    const unsigned char two[2] = {1, 2};
    const unsigned char ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    set.Append(2, 0x80000010u, nullptr, ZELVAR_BINARY, two);  // 12 bytes
    set.Append(10, 0x80000011u, nullptr, ZELVAR_BINARY, ten); // 20 bytes

    // The total is 12 for the header plus children of 12 and 20 bytes. The size field at the front
    // of the raw bytes must follow it, or a reader would stop before the last child.
    EXPECT_EQ(44u, set.GetTotalSize());
    EXPECT_EQ(zelLoadLE32(set.GetRawChunk()), 44u);
    EXPECT_EQ(0xC0000100u, set.GetTag());
    EXPECT_EQ(32u, set.GetDataSize());
    EXPECT_EQ(64u, set.GetCapacity()); // 16 doubled until 44 fits
    const Bytes expected = Concat({Record(
        0xC0000100u, "pq", 7,
        Concat({Record(0x80000010u, "", 6, {1, 2}), Record(0x80000011u, "", 6, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10})}))});
    EXPECT_EQ(expected, RawOf(set));
}

TEST(ChunkSet, AppendingASetNestsItAsTypeSeven)
{
    CZelChunkSet inner("in", 0x80000020u);
    const ZELDWORD value = 0x01020304u;
    inner.Append(4, 0x80000021u, "v", ZELVAR_LONG, &value);

    CZelChunkSet outer("out", 0x80000022u);
    outer.Append(&inner);
    // The cast picks the overload for sets, since Append also takes a variant pointer. A null set
    // adds nothing.
    outer.Append(static_cast<const CZelChunkSet*>(nullptr));

    // Sizes add up from the inside: the leaf is 15 bytes, "in" is 12 + 15 = 27, and "out" is 13 +
    // 27 = 40. The 13 subtracted below is the header of "out".
    const Bytes leaf = Record(0x80000021u, "v", 3, {4, 3, 2, 1});
    const Bytes expected = Record(0x80000022u, "out", 7, Record(0x80000020u, "in", 7, leaf));
    EXPECT_EQ(expected, RawOf(outer));
    EXPECT_EQ(inner.GetTotalSize(), outer.GetDataSize());

    // The nested copy reads back as a tree.
    std::vector<std::string> seen;
    ASSERT_EQ(ZEL_CHUNK_OK, ReadTree(expected, &seen));
    EXPECT_EQ((std::vector<std::string>{"0:34:out:7:" + std::to_string(expected.size() - 13),
                                        "1:32:in:7:" + std::to_string(leaf.size()), "2:33:v:3:4"}),
              seen);
}

TEST(ChunkSet, ResetDropsContentAndAppendDirectKeepsTheSizeField)
{
    CZelChunkSet set("a", 0x80000030u);
    set.Append(0, 0x80000031u, "x", ZELVAR_EMPTY, nullptr);
    // The new name is longer than the old one, so the header itself changes length, from 11 bytes
    // to 16, and the old child must be gone.
    set.Reset("longer", 0x80000032u);
    EXPECT_EQ(Record(0x80000032u, "longer", 7, {}), RawOf(set));
    EXPECT_STREQ("longer", set.GetName());

    const Bytes child = Record(0x80000033u, "c", 1, {'z'});
    // Takes a finished record as it stands, yet the enclosing size must still grow from 16 to 28.
    // The two calls after it, one with no length and one with no data, must change nothing.
    set.AppendDirect(ZELDWORD(child.size()), child.data());
    set.AppendDirect(0, child.data());
    set.AppendDirect(5, nullptr);
    EXPECT_EQ(Record(0x80000032u, "longer", 7, child), RawOf(set));

    // Renaming the object does not confuse where the data starts.
    set.SetName("something else");
    // A data start worked out from the new 14-letter name, over a header written for the 6 letters
    // of "longer", would be 8 bytes off.
    EXPECT_EQ(child.size(), set.GetDataSize());
    EXPECT_EQ(0, std::memcmp(set.GetData(), child.data(), child.size()));
}

TEST(ChunkSet, FromRawBytes)
{
    const Bytes record = Record(0x80000040u, "raw", 7, Record(0x80000041u, "", 8, {1, 0, 0, 0}));
    // Given no length, the constructor has only the record's size field to tell it how much to
    // take.
    CZelChunkSet copy(record.data());
    EXPECT_EQ(record, RawOf(copy));
    EXPECT_STREQ("raw", copy.GetName());
    EXPECT_EQ(0x80000040u, copy.GetTag());
    copy.Append(0, 0x80000042u, nullptr, ZELVAR_EMPTY, nullptr);
    // The copy can still grow like a set built in place: 27 bytes become 37, in the size field
    // too.
    EXPECT_EQ(record.size() + 10, zelLoadLE32(copy.GetRawChunk()));

    // Sizes below a header, past the bytes given, and names that never end give an empty set
    // that ignores appends.
    Bytes tooSmall = record;
    // One byte less than the smallest possible record.
    tooSmall[0] = 9;
    // This record is 16 bytes long, so replacing bytes 14 and 15 leaves no zero between the start
    // of the name and the end.
    Bytes unterminated = Record(0x80000043u, "abcdef", 1, {});
    unterminated[14] = 'g'; // the NUL
    unterminated[15] = 'h'; // the type byte
    struct Case
    {
        const char* what;
        Bytes bytes;
        ZELDWORD available;
    } cases[] = {{"size 9", tooSmall, ZELDWORD(tooSmall.size())},
                 {"size past the bytes", record, ZELDWORD(record.size() - 1)},
                 {"unterminated name", unterminated, ZELDWORD(unterminated.size())}};
    for (const Case& c : cases)
    {
        CZelChunkSet empty(c.bytes.data(), c.available);
        EXPECT_EQ(nullptr, empty.GetRawChunk()) << c.what;
        EXPECT_EQ(0u, empty.GetTotalSize()) << c.what;
        EXPECT_FALSE(empty.HasHeader()) << c.what;
        EXPECT_STREQ("", empty.GetName()) << c.what;
        // A default-made set would accept these appends. One that failed to load must not, or it
        // would turn into a list of loose records without the header its caller expected.
        empty.Append(0, 0x80000044u, "x", ZELVAR_EMPTY, nullptr);
        empty.AppendDirect(4, "abcd");
        EXPECT_EQ(0u, empty.GetTotalSize()) << c.what;
    }
    // Too small a size is refused even when the caller gives no length to compare it with.
    CZelChunkSet fromSizeNine(tooSmall.data());
    EXPECT_EQ(0u, fromSizeNine.GetTotalSize());
}

TEST(ChunkSet, VariantValuesUseTheirTypesData)
{
    const zelwchar hi[] = {u'h', u'i', 0};
    const unsigned char blob[3] = {9, 8, 7};
    const VTriple triple{1.0f, 2.0f, 3.0f};
    float f = 1.5f;
    double d = -2.25;
    long long big = 0x0102030405060708LL;
    // The expected bytes are copied from the host's own memory, so these cases hold where the host
    // is little-endian, as the records are.
    Bytes floatBytes(4), doubleBytes(8), tripleBytes(12), bigBytes(8);
    std::memcpy(floatBytes.data(), &f, 4);
    std::memcpy(doubleBytes.data(), &d, 8);
    std::memcpy(tripleBytes.data(), &triple, 12);
    std::memcpy(bigBytes.data(), &big, 8);

    struct Case
    {
        CZelVariant value;
        unsigned char type;
        Bytes data;
    };
    // A single float and a triple share type 4 and differ only in data size, 4 against 12 bytes. A
    // long is stored in 4 bytes even where the platform's long has 8. Text includes its
    // terminator, one byte for narrow strings and two for wide ones.
    const Case cases[] = {
        {CZelVariant(), 0, {}},
        {CZelVariant('A'), 1, {'A'}},
        {CZelVariant(short(-2)), 2, {0xFE, 0xFF}},
        {CZelVariant(long(0x11223344)), 3, {0x44, 0x33, 0x22, 0x11}},
        {CZelVariant(f), 4, floatBytes},
        {CZelVariant(triple), 4, tripleBytes},
        {CZelVariant(d), 5, doubleBytes},
        {CZelVariant(blob, 3, 1), 6, {9, 8, 7}},
        {CZelVariant(1), 8, {1, 0, 0, 0}},
        {CZelVariant("hey"), 9, {'h', 'e', 'y', 0}},
        {CZelVariant(hi), 10, {0x68, 0x00, 0x69, 0x00, 0x00, 0x00}},
        {CZelVariant(big), 12, bigBytes},
    };
    for (const Case& c : cases)
    {
        CZelChunkSet set;
        set.Append(&c.value, "n", 0x80000050u);
        EXPECT_EQ(Record(0x80000050u, "n", c.type, c.data), RawOf(set)) << "type " << int(c.type);
    }

    CZelChunkSet none;
    none.Append(static_cast<const CZelVariant*>(nullptr), "n", 1);
    // A variant that merely has the chunk set type adds no record, just like a null variant; sets
    // are nested through the overload that takes a set.
    const CZelVariant nested(ZELVAR_CHUNKSET);
    none.Append(&nested, "n", 1);
    EXPECT_EQ(0u, none.GetTotalSize());
}

TEST(ChunkHeader, ParseChecksEveryFieldAgainstTheBytesThere)
{
    // 18 bytes in all: 8 for size and tag, 5 for "name" and its NUL, 1 for the type and 4 of data.
    // The header is therefore 14 bytes.
    const Bytes good = Record(0x80000060u, "name", 3, {1, 2, 3, 4});
    ZelChunkHeader header;
    ASSERT_EQ(ZEL_CHUNK_OK, zelParseChunkHeader(good.data(), good.size(), header));
    EXPECT_EQ(18u, header.size);
    EXPECT_EQ(0x80000060u, header.tag);
    EXPECT_STREQ("name", header.name);
    EXPECT_EQ(4u, header.nameLength);
    EXPECT_EQ(3u, header.type);
    EXPECT_EQ(14u, header.headerSize);
    EXPECT_EQ(4u, header.dataSize);

    // Changes only the size field; the bytes behind it stay the same, so each case isolates one
    // false claim.
    auto withSize = [&](ZELDWORD size) {
        Bytes b = good;
        zelStoreLE32(b.data(), size);
        return b;
    };
    // The name starts at byte 8 and its NUL is byte 12. Overwriting everything from there on
    // leaves no terminator to find before the record ends.
    Bytes noNul = good;
    noNul[12] = 'x';
    noNul[13] = 'y';
    for (std::size_t i = 14; i < noNul.size(); ++i)
        noNul[i] = 'z';
    // Having no bytes at all is a normal end, not an error. With 1 to 9 bytes the header is cut;
    // from 10 on, the size field is judged against what is there, so 19 fails with 18 available. A
    // size of 14 is valid and means no data, although 4 more bytes follow.
    struct Case
    {
        const char* what;
        Bytes bytes;
        std::size_t available;
        EZelChunkStatus expected;
    } cases[] = {
        {"nothing", good, 0, ZEL_CHUNK_END},
        {"cut in the size", good, 3, ZEL_CHUNK_TRUNCATED},
        {"cut before the type", good, 9, ZEL_CHUNK_TRUNCATED},
        {"size 0", withSize(0), good.size(), ZEL_CHUNK_SIZE_TOO_SMALL},
        {"size 9", withSize(9), good.size(), ZEL_CHUNK_SIZE_TOO_SMALL},
        {"size max", withSize(0xFFFFFFFFu), good.size(), ZEL_CHUNK_SIZE_TOO_LARGE},
        {"size one past", withSize(19), good.size(), ZEL_CHUNK_SIZE_TOO_LARGE},
        {"name runs into the data", noNul, noNul.size(), ZEL_CHUNK_NAME_UNTERMINATED},
        // The size says the name has 2 bytes at most, but the NUL comes after 4.
        {"name longer than the size allows", withSize(12), good.size(), ZEL_CHUNK_NAME_UNTERMINATED},
        {"size exactly the header", withSize(14), good.size(), ZEL_CHUNK_OK},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, zelParseChunkHeader(c.bytes.data(), c.available, header)) << c.what;
}

TEST(ChunkReader, SkipsUnhandledRecordsAndReadsTheRest)
{
    const Bytes tree = Concat({
        Record(0x80000070u, "skipped", 7, Record(0x80000071u, "hidden", 3, {1, 2, 3, 4})),
        Record(0x80000072u, "list", 7, Concat({Record(0x80000073u, "", 0, {}), Record(0x80000074u, "t", 9, {'x', 0})})),
        Record(0x80000075u, "tail", 6, {5, 6, 7}),
    });
    std::vector<std::string> seen;
    CZelMemoryStream stream(tree.data(), ZELDWORD(tree.size()), 0);
    CollectingReader reader(&stream);
    reader.skipTag = 0x80000070u;
    EXPECT_EQ(ZEL_CHUNK_OK, reader.ReadAll());
    // The first entry is the skipped parent with its 20 data bytes; tag 113, the record inside it,
    // must not appear. The list holds 10 + 13 = 23 bytes.
    EXPECT_EQ((std::vector<std::string>{"0:112:skipped:7:20", "0:114:list:7:23", "1:115::0:0", "1:116:t:9:2",
                                        "0:117:tail:6:3"}),
              reader.seen);
    // The skipped content counts as consumed too, which shows the reader moved over it instead of
    // losing its place.
    EXPECT_EQ(tree.size(), stream.GetTotalBytesProcessed());
}

TEST(ChunkReader, MalformedTreesStopWithTheirReason)
{
    const Bytes leaf = Record(0x80000080u, "v", 3, {1, 2, 3, 4});
    Bytes childTooBig = Record(0x80000081u, "p", 7, leaf);
    zelStoreLE32(childTooBig.data() + 12, ZELDWORD(leaf.size() + 1)); // child claims one more byte
    // Three bytes remain after the child, too few for another record.
    Bytes leftover = Record(0x80000082u, "p", 7, Concat({leaf, Bytes{0, 0, 0}}));
    // The last record has its complete header and claims 15 bytes, but only 14 are left, so its
    // size is what is refused.
    Bytes truncated = Concat({leaf, Record(0x80000083u, "w", 3, {1, 2, 3, 4})});
    truncated.resize(truncated.size() - 1);
    // Only 5 bytes follow the first record, fewer than the smallest header, so this counts as
    // truncated and the claimed 20 is not what decides.
    Bytes cutHeader = Concat({leaf, Bytes{20, 0, 0, 0, 1}});

    struct Case
    {
        const char* what;
        Bytes bytes;
        EZelChunkStatus expected;
    } cases[] = {
        {"empty input", {}, ZEL_CHUNK_OK},
        {"child larger than its parent", childTooBig, ZEL_CHUNK_SIZE_TOO_LARGE},
        {"bytes left in a parent", leftover, ZEL_CHUNK_TRUNCATED},
        {"last record cut short", truncated, ZEL_CHUNK_SIZE_TOO_LARGE},
        {"last header cut short", cutHeader, ZEL_CHUNK_TRUNCATED},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ReadTree(c.bytes)) << c.what;
}

// A record whose header (size, tag, name or type byte) would end past its parent is refused
// before its header is read, so the stream stays inside the parent and whoever reads after the
// parent finds its next record where it begins.
TEST(ChunkReader, HeadersRunningPastTheParentLeaveTheStreamInside)
{
    const Bytes leaf = Record(0x80000084u, "v", 3, {1, 2, 3, 4});
    const Bytes named = Record(0x80000085u, "a-long-name", 0, {});
    const Bytes after = Record(0x80000086u, "after", 0, {});
    // The second record is 21 bytes long, so these limits fall inside its size, its tag, its name,
    // and just before its type byte.
    for (std::size_t inside : {std::size_t(2), std::size_t(6), std::size_t(12), named.size() - 1})
    {
        SCOPED_TRACE("header bytes inside: " + std::to_string(inside));
        // Fewer bytes than the smallest record are refused as a cut parent.
        const EZelChunkStatus refused = inside < ZEL_CHUNK_MIN_SIZE ? ZEL_CHUNK_TRUNCATED : ZEL_CHUNK_SIZE_TOO_LARGE;
        // Records read by length: the length ends inside the second record's header.
        const Bytes flat = Concat({leaf, named, after});
        CZelMemoryStream stream(flat.data(), ZELDWORD(flat.size()), 0);
        CollectingReader reader(&stream);
        // Only the first record, 15 bytes, lies wholly within the length. The stream must stop
        // right there, even though the bytes of the next header do exist further on.
        EXPECT_EQ(refused, reader.ReadRecords(ZELDWORD(leaf.size() + inside)));
        EXPECT_EQ(stream.GetTotalBytesProcessed(), leaf.size());
        EXPECT_EQ(reader.seen.size(), 1u);

        // A parent whose size ends inside its last child's header.
        Bytes parent = Record(0x80000087u, "p", 7, Concat({leaf, named}));
        // The whole parent is 47 bytes; with 12 bytes of the last child inside, 9 are cut and 38
        // remain. The size field is rewritten to match, so the parent itself is consistent and
        // only its child is at fault.
        const std::size_t parentSize = parent.size() - (named.size() - inside);
        parent.resize(parentSize);
        zelStoreLE32(parent.data(), ZELDWORD(parentSize));
        // The following record supplies real bytes right behind the parent, so reading too far
        // would succeed and show up in the position.
        const Bytes file = Concat({parent, after});
        CZelMemoryStream nested(file.data(), ZELDWORD(file.size()), 0);
        CollectingReader parentReader(&nested);
        EXPECT_EQ(refused, parentReader.ReadRecords(ZELDWORD(parentSize)));
        EXPECT_LE(nested.GetTotalBytesProcessed(), parentSize);
    }
}

TEST(ChunkReader, DeepNestingIsBoundedWithoutExhaustingTheStack)
{
    // Unnamed nested headers around one empty record, built outside in.
    auto nest = [](int levels) {
        Bytes tree;
        tree.reserve(std::size_t(levels + 1) * 10);
        for (int i = 0; i < levels; ++i)
        {
            // Each header's size covers itself and everything after it: three levels give 40, 30
            // and 20 before the final 10. Writing them in this order takes one pass, where
            // wrapping finished records would copy the content again at each level.
            Put32(tree, ZELDWORD(10 * (levels - i + 1)));
            Put32(tree, 0x80000091u);
            tree.push_back(0);
            tree.push_back(7);
        }
        const Bytes leaf = Record(0x80000090u, "", 0, {});
        tree.insert(tree.end(), leaf.begin(), leaf.end());
        return tree;
    };
    // The limit itself is still accepted and one level more is not. The 100000 levels show that
    // refusal comes at the limit, before the recursion can grow with the input. The last line
    // shows that a reader's own limit of 2 is applied in place of the default.
    EXPECT_EQ(ZEL_CHUNK_OK, ReadTree(nest(ZEL_CHUNK_MAX_DEPTH)));
    EXPECT_EQ(ZEL_CHUNK_TOO_DEEP, ReadTree(nest(ZEL_CHUNK_MAX_DEPTH + 1)));
    EXPECT_EQ(ZEL_CHUNK_TOO_DEEP, ReadTree(nest(100000)));
    EXPECT_EQ(ZEL_CHUNK_TOO_DEEP, ReadTree(nest(3), nullptr, 2));
}

TEST(ChunkReader, HandlersCannotReadIntoTheNextRecord)
{
    class Greedy : public CZelChunkReader
    {
    public:
        using CZelChunkReader::CZelChunkReader;

    protected:
        EZelChunkStatus OnChunk(CZelStream& stream) override
        {
            unsigned char buffer[64];
            // Asks for 3 bytes of a 2-byte record. The third exists in the stream but belongs to
            // the next record. The result is ignored and success returned, so the failure has to
            // be noticed outside the handler.
            stream.ReadDirect(stream.GetInputChunkDataSize() + 1, buffer);
            return ZEL_CHUNK_OK;
        }
    };
    const Bytes two = Concat({Record(0x800000A0u, "", 6, {1, 2}), Record(0x800000A1u, "", 6, {3, 4})});
    CZelMemoryStream stream(two.data(), ZELDWORD(two.size()), 0);
    Greedy reader(&stream);
    EXPECT_EQ(ZEL_CHUNK_READ_FAILED, reader.ReadAll());

    // A handler's own verdict ends the read with it.
    class Refusing : public CZelChunkReader
    {
    public:
        using CZelChunkReader::CZelChunkReader;

    protected:
        EZelChunkStatus OnChunk(CZelStream&) override { return ZEL_CHUNK_BAD_DATA; }
    };
    // The same stream serves again from its start after the failed read.
    stream.Rewind();
    Refusing refusing(&stream);
    EXPECT_EQ(ZEL_CHUNK_BAD_DATA, refusing.ReadAll());
    // The refused record is counted, and the second one is not reached.
    EXPECT_EQ(1u, refusing.GetChunkCount());
}
