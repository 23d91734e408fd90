// Streams: record writing and reading, suppression, read-ahead, lines, and the file, memory and
// counter streams.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"
#include "zelChunkSet.h"
#include "zelCounterStream.h"
#include "zelFileStream.h"
#include "zelMemoryStream.h"
#include "zelVariant.h"

namespace
{

// Copies the written bytes out for comparison. A stream that has no buffer yet gives an empty
// vector, since its base pointer is null.
Bytes Contents(CZelMemoryStream& stream)
{
    const unsigned char* p = static_cast<const unsigned char*>(stream.GetBasePointer());
    return p ? Bytes(p, p + stream.GetTotalStreamSize()) : Bytes();
}

// Builds the expected bytes of a record without using the stream code: 4 bytes of size, 4 of tag,
// the name with its NUL, one type byte, then the data. Numbers are little-endian. The size counts
// the whole record, itself included, so the name "hidden" with 4 data bytes gives 10 + 6 + 4 = 20.
Bytes Record(ZELDWORD tag, const std::string& name, unsigned char type, const Bytes& data)
{
    Bytes out(8);
    zelStoreLE32(out.data(), ZELDWORD(10 + name.size() + data.size()));
    zelStoreLE32(out.data() + 4, tag);
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    out.push_back(type);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Files by their name inside the test's own folder.
class TempDir : public ::testing::Test
{
protected:
    CZelString Path(const std::string& name) const { return CZelString((dir / name).string().c_str()); }
    // The leading :: is needed: inside the class the bare name would find this member and not the
    // helper at global scope.
    void WriteFile(const std::string& name, const Bytes& bytes) const { ::WriteFile(dir / name, bytes); }
    Bytes ReadFile(const std::string& name) const { return ReadBytes(dir / name); }

    // Must stay declared before dir, because members are initialised in declaration order and dir
    // takes its path from this one.
    const ScopedTempFolder m_temp{"ostrane-streams"};
    const std::filesystem::path dir = m_temp.Path();
};

} // namespace

TEST(StreamWrite, RecordsAndSuppression)
{
    CZelMemoryStream out;
    const ZELDWORD value = 7;
    // Ten fixed bytes plus 4 of data; a null name is written as an empty one.
    EXPECT_EQ(14u, out.WriteChunk(4, 0x80000001u, nullptr, ZELVAR_LONG, &value));

    // Flagging the same pair twice is deliberate: further down a single NeverFlagChunk has to
    // clear it.
    out.AlwaysFlagChunk("hidden", 0x80000002u);
    out.AlwaysFlagChunk("hidden", 0x80000002u);
    // A flag belongs to the exact pair of name and tag, and the name is compared with case.
    EXPECT_EQ(1, out.IsChunkFlagged("hidden", 0x80000002u));
    EXPECT_EQ(0, out.IsChunkFlagged("hidden", 0x80000003u));
    EXPECT_EQ(0, out.IsChunkFlagged("Hidden", 0x80000002u));
    // A suppressed record returns 0, which differs from kWriteFailed: nothing was written, but
    // nothing went wrong.
    EXPECT_EQ(0u, out.WriteChunk(4, 0x80000002u, "hidden", ZELVAR_LONG, &value));
    EXPECT_EQ(20u, out.WriteChunk(4, 0x80000003u, "hidden", ZELVAR_LONG, &value));

    // Unnamed records are never suppressed.
    out.AlwaysFlagChunk("", 0x80000004u);
    EXPECT_EQ(10u, out.WriteChunk(0, 0x80000004u, nullptr, ZELVAR_EMPTY, nullptr));

    // One NeverFlagChunk removes the pair; ResetFlagList removes all.
    out.NeverFlagChunk("hidden", 0x80000002u);
    EXPECT_EQ(0, out.IsChunkFlagged("hidden", 0x80000002u));
    out.AlwaysFlagChunk("a", 1);
    out.AlwaysFlagChunk("b", 2);
    out.ResetFlagList();
    EXPECT_EQ(0, out.IsChunkFlagged("a", 1));

    // The expected stream holds three records, 14 + 20 + 10 = 44 bytes. The suppressed one leaves
    // no trace between them.
    const Bytes v = {7, 0, 0, 0};
    Bytes expected = Record(0x80000001u, "", 3, v);
    const Bytes named = Record(0x80000003u, "hidden", 3, v);
    const Bytes empty = Record(0x80000004u, "", 0, {});
    expected.insert(expected.end(), named.begin(), named.end());
    expected.insert(expected.end(), empty.begin(), empty.end());
    EXPECT_EQ(expected, Contents(out));

    // A record that cannot be described is refused before anything is written.
    EXPECT_EQ(CZelStream::kWriteFailed, out.WriteChunk(4, 0x80000005u, "x", ZELVAR_LONG, nullptr));
    // The unchanged size shows that the null data pointer was noticed before the header went out,
    // so no half record is left behind.
    EXPECT_EQ(expected.size(), out.GetTotalStreamSize());

    // A chunk set goes out as it stands.
    CZelChunkSet set("s", 0x80000006u);
    // An empty set is still a record: 10 bytes plus its one-letter name.
    EXPECT_EQ(11u, out.WriteChunk(&set));
    EXPECT_EQ(0u, out.WriteChunk(static_cast<const CZelChunkSet*>(nullptr)));
}

// A property record takes one of two shapes, chosen by the variant's flag word. The sizes below
// follow from that choice.
TEST(StreamWrite, PropertyRecords)
{
    const zelwchar hi[] = {u'h', u'i', 0};
    CZelVariant text(hi);
    CZelMemoryStream out;
    // Text is stored as UTF-16 with its terminator: three units make 6 bytes, and 10 more give 16.
    EXPECT_EQ(16u, out.WritePropertyChunk(&text, nullptr, 0x80000010u));
    EXPECT_EQ(Record(0x80000010u, "", 10, {0x68, 0x00, 0x69, 0x00, 0x00, 0x00}), Contents(out));

    // Flag word 0: one record under tag 0x80000107.
    CZelVariant plain(long(5));
    CZelMemoryStream one;
    // No tag was passed, so the default one is used: 10 + 1 + 4 = 15 bytes.
    EXPECT_EQ(15u, one.WritePropertyChunk(&plain, "p"));
    EXPECT_EQ(Record(0x80000107u, "p", 3, {5, 0, 0, 0}), Contents(one));

    // Flag word 3: a nested record holding the value and the flag word.
    CZelVariant flagged(long(5));
    flagged.SetFlags(3);
    CZelMemoryStream two;
    // Value and flag word become two unnamed child records of 14 bytes each. The outer record adds
    // 10 bytes and the one-letter name: 10 + 1 + 28 = 39.
    EXPECT_EQ(39u, two.WritePropertyChunk(&flagged, "p"));
    Bytes children = Record(0x80000107u, "", 3, {5, 0, 0, 0});
    const Bytes flags = Record(0x8000010Au, "", 8, {3, 0, 0, 0});
    children.insert(children.end(), flags.begin(), flags.end());
    // The outer record keeps the name and the default tag but has type 7, while the value's own
    // type 3 moves into the first child.
    EXPECT_EQ(Record(0x80000107u, "p", 7, children), Contents(two));

    // Types without a record form and null variants write nothing.
    CZelVariant nested(ZELVAR_CHUNKSET);
    EXPECT_EQ(0u, two.WritePropertyChunk(&nested, "q", 1));
    EXPECT_EQ(0u, two.WritePropertyChunk(nullptr, "q", 1));
    EXPECT_EQ(0u, two.WritePropertyChunk(nullptr, "q"));
    // Still the 39 bytes of the flagged property, so the three refused calls added nothing.
    EXPECT_EQ(39u, two.GetTotalStreamSize());
}

// A counter stream runs the same record code as a real one but keeps only the byte count, so a
// size can be known before anything is written. That works only while both agree for each kind of
// write.
TEST(StreamWrite, CounterCountsExactlyWhatAWriteWrites)
{
    CZelCounterStream counter;
    const Bytes six(6, 1);
    EXPECT_EQ(14u, counter.WriteChunk(4, 0x80000001u, nullptr, ZELVAR_LONG, six.data()));
    EXPECT_EQ(20u, counter.WriteChunk(6, 0x80000002u, "abcd", ZELVAR_BINARY, six.data()));
    EXPECT_EQ(34u, counter.GetTotalStreamSize());
    EXPECT_EQ(1, counter.IsValid());
    EXPECT_EQ(1, counter.Rewind());
    // Rewinding a counter sets its total back to zero, which lets one counter be used for several
    // measurements.
    EXPECT_EQ(0u, counter.GetTotalStreamSize());

    // The same sequence of writes into a counter and into memory.
    auto writeAll = [&](CZelStream& s) {
        CZelVariant flagged("text");
        flagged.SetFlags(0x10);
        CZelVariant number(2.5);
        CZelChunkSet set("set", 0xC0000100u);
        set.Append(&number, "n", 0x80000001u);
        s.AlwaysFlagChunk("skip", 0x80000009u);
        s.WriteChunk(3, 0x80000009u, "skip", ZELVAR_BINARY, "abc");
        s.WritePropertyChunk(&flagged, "prop");
        s.WritePropertyChunk(&number, "num", 0x80000008u);
        s.WriteChunk(&set);
        s.WriteStringDirect(CZelString("line"));
    };
    CZelMemoryStream memory;
    // The counter starts from zero here only because of the Rewind above.
    writeAll(counter);
    writeAll(memory);
    EXPECT_EQ(memory.GetTotalStreamSize(), counter.GetTotalStreamSize());

    // Reading and skipping count too, without touching the buffer.
    unsigned char untouched[4] = {1, 2, 3, 4};
    // Starts again from zero, so the 4 bytes read and the 5 skipped must add up to 9.
    counter.Rewind();
    EXPECT_EQ(4u, counter.ReadDirect(4, untouched));
    EXPECT_EQ(5u, counter.FastForward(5));
    EXPECT_EQ(9u, counter.GetTotalStreamSize());
    EXPECT_EQ(1, untouched[0]);
}

TEST(StreamRead, HeadersDataAndPreview)
{
    // The first record takes 10 + 5 + 4 = 19 bytes, of which the header takes 15: 8 for size and
    // tag, 6 for the name with its NUL, 1 for the type.
    Bytes bytes = Record(0x80000020u, "first", 3, {1, 2, 3, 4});
    const std::string longName(300, 'n'); // longer than the first look-ahead window
    const Bytes second = Record(0x80000021u, longName, 6, {9, 9});
    bytes.insert(bytes.end(), second.begin(), second.end());
    CZelMemoryStream in(bytes.data(), ZELDWORD(bytes.size()), 0);

    EXPECT_EQ(1, in.IsChunk());
    // A preview returns the record's full size and fills in the name, yet the position stays at 0,
    // so the read that follows gets the same header.
    EXPECT_EQ(19u, in.PreviewChunkHeader());
    EXPECT_STREQ("first", in.GetInputChunkName());
    EXPECT_EQ(0u, in.GetTotalBytesProcessed());

    // The return value is the size of the whole record, 19, but only the 15 header bytes are
    // consumed. The data stays unread until ReadChunkData or a skip.
    ASSERT_EQ(19u, in.ReadChunkHeader());
    EXPECT_EQ(0x80000020u, in.GetInputChunkTag());
    EXPECT_EQ(ZELVAR_LONG, in.GetInputChunkType());
    EXPECT_EQ(4u, in.GetInputChunkDataSize());
    EXPECT_EQ(15u, in.GetTotalBytesProcessed());
    unsigned char data[4] = {};
    EXPECT_EQ(4u, in.ReadChunkData(data));
    EXPECT_EQ(4, data[3]);

    // Works only because the first record's data was read completely; the stream then stands at
    // the next header. This record has 10 + 300 + 2 = 312 bytes.
    ASSERT_EQ(second.size(), in.ReadChunkHeader());
    EXPECT_EQ(longName, in.GetInputChunkName());
    // The bounded read stores what fits and steps over the rest.
    unsigned char one = 0;
    EXPECT_EQ(1u, in.ReadChunkData(&one, 1));
    // One byte was stored but both data bytes were passed: 19 + 312 = 331, the end of the stream.
    EXPECT_EQ(bytes.size(), in.GetTotalBytesProcessed());
    EXPECT_EQ(0u, in.ReadChunkHeader());
    // Zero from ReadChunkHeader can mean the end or a bad header, and the status tells which. Here
    // the data stopped exactly between two records.
    EXPECT_EQ(ZEL_CHUNK_END, in.GetInputChunkStatus());
    EXPECT_EQ(0, in.IsChunk());
}

// A memory stream read the way file streams are: through the read-ahead, a few bytes at a time.
class ReadAheadStream : public CZelMemoryStream
{
public:
    using CZelMemoryStream::CZelMemoryStream;

protected:
    // A null view with nothing available tells the reader that the bytes cannot be used in place,
    // so it must copy them into its own look-ahead buffer.
    const void* GetSourceView(ZELDWORD& available) override
    {
        available = 0;
        return nullptr;
    }
};

TEST(StreamRead, NamesEndingAtEveryLookAheadBoundary)
{
    // The first look-ahead window is 64 bytes: names around 55 characters put the NUL and the
    // type byte on either side of its end.
    for (std::size_t length = 40; length < 140; ++length)
    {
        const std::string name(length, 'k');
        Bytes bytes = Record(0x80000025u, name, 3, {1, 2, 3, 4});
        // The empty record behind the first one shows where the reader really stopped. A position
        // off by one byte would spoil its size and tag.
        const Bytes next = Record(0x80000026u, "", 0, {});
        bytes.insert(bytes.end(), next.begin(), next.end());
        ReadAheadStream in(bytes.data(), ZELDWORD(bytes.size()), 0);
        ASSERT_EQ(14u + length, in.ReadChunkHeader()) << length;
        EXPECT_EQ(name, in.GetInputChunkName()) << length;
        EXPECT_EQ(ZELVAR_LONG, in.GetInputChunkType()) << length;
        unsigned char data[4] = {};
        EXPECT_EQ(4u, in.ReadChunkData(data)) << length;
        EXPECT_EQ(4, data[3]) << length;
        EXPECT_EQ(10u, in.ReadChunkHeader()) << length;
        EXPECT_EQ(0x80000026u, in.GetInputChunkTag()) << length;
    }
}

TEST(StreamRead, MalformedHeadersReturnZeroAndConsumeNothing)
{
    // A valid record of 18 bytes: the name occupies bytes 8 to 11, its NUL is byte 12 and the type
    // byte 13. The bad cases below are measured against these positions.
    const Bytes good = Record(0x80000030u, "name", 3, {1, 2, 3, 4});
    // Changes only the size field, so the bytes behind it stay those of a valid record.
    auto withSize = [&](ZELDWORD size) {
        Bytes b = good;
        zelStoreLE32(b.data(), size);
        return b;
    };
    Bytes noNul = good;
    // Overwrites everything after the tag, leaving no zero byte for the name search to stop at.
    // The size field still says 18.
    for (std::size_t i = 8; i < noNul.size(); ++i)
        noNul[i] = 'x';
    // Bytes 5008 and 5009 were the NUL and the type byte. With both replaced, the search has to go
    // through all 5010 bytes and give up at the record's end.
    Bytes longUnterminated = Record(0x80000031u, std::string(5000, 'a'), 6, {});
    longUnterminated[8 + 5000] = 'a';
    longUnterminated[8 + 5001] = 'a';

    // A header needs at least 8 bytes to be read at all and a size of at least 10, the length of a
    // record with no name and no data. The size must also not go beyond the bytes that are left.
    struct Case
    {
        const char* what;
        Bytes bytes;
        EZelChunkStatus expected;
    } cases[] = {
        {"empty", {}, ZEL_CHUNK_END},
        {"seven bytes", Bytes(good.begin(), good.begin() + 7), ZEL_CHUNK_TRUNCATED},
        {"size 0", withSize(0), ZEL_CHUNK_SIZE_TOO_SMALL},
        {"size 9", withSize(9), ZEL_CHUNK_SIZE_TOO_SMALL},
        {"size max", withSize(0xFFFFFFFFu), ZEL_CHUNK_SIZE_TOO_LARGE},
        {"size one past the data", withSize(ZELDWORD(good.size() + 1)), ZEL_CHUNK_SIZE_TOO_LARGE},
        {"name without NUL", noNul, ZEL_CHUNK_NAME_UNTERMINATED},
        // The name must end inside the record even when a NUL follows in the bytes behind it.
        {"NUL just past the record", withSize(12), ZEL_CHUNK_NAME_UNTERMINATED},
        {"NUL as the record's last byte, no type byte", withSize(13), ZEL_CHUNK_NAME_UNTERMINATED},
        {"long name without NUL", longUnterminated, ZEL_CHUNK_NAME_UNTERMINATED},
    };
    for (const Case& c : cases)
    {
        // Each case runs through both ways of reading, in place and through the look-ahead buffer,
        // since both must give the same verdict.
        CZelMemoryStream direct(c.bytes.data(), ZELDWORD(c.bytes.size()), 0);
        ReadAheadStream throughReadAhead(c.bytes.data(), ZELDWORD(c.bytes.size()), 0);
        for (CZelStream* in : {static_cast<CZelStream*>(&direct), static_cast<CZelStream*>(&throughReadAhead)})
        {
            EXPECT_EQ(0u, in->ReadChunkHeader()) << c.what;
            EXPECT_EQ(c.expected, in->GetInputChunkStatus()) << c.what;
            // The position does not move on a bad header, and no partial name or data size is left
            // for a caller to use by mistake.
            EXPECT_EQ(0u, in->GetTotalBytesProcessed()) << c.what;
            EXPECT_STREQ("", in->GetInputChunkName()) << c.what;
            EXPECT_EQ(0u, in->GetInputChunkDataSize()) << c.what;
            EXPECT_EQ(0u, in->PreviewChunkHeader()) << c.what;
        }
    }
}

TEST(StreamRead, PreviewThenReadDeliversTheSameBytes)
{
    const char text[] = "0123456789abcdef";
    // The length 16 leaves the array's terminator out of the stream.
    CZelMemoryStream inPlace(text, 16, 1);
    ReadAheadStream throughReadAhead(text, 16, 1);
    // A skip over previewed bytes moves a memory stream's own position (they stay where they
    // are); through the read-ahead it takes them from there, nothing moving in the source.
    const struct
    {
        CZelStream* in;
        ZELDWORD sourceSkipped;
    } streams[] = {{&inPlace, 2}, {&throughReadAhead, 0}};
    for (const auto& s : streams)
    {
        CZelStream& in = *s.in;
        char peek[8] = {}, got[8] = {};
        EXPECT_EQ(8u, in.Preview(8, peek));
        // Previewed bytes do not count as processed until they are read or skipped.
        EXPECT_EQ(0u, in.GetTotalBytesProcessed());
        EXPECT_EQ(8u, in.ReadDirect(8, got));
        EXPECT_EQ(0, std::memcmp(peek, got, 8));
        EXPECT_EQ(0, std::memcmp("01234567", got, 8));

        // Past the end, preview holds what there is; a huge request allocates nothing big.
        EXPECT_EQ(8u, in.Preview(0xFFFFFFF0u, nullptr));
        EXPECT_EQ(0u, in.Preview(0, nullptr));
        // The return value counts movement in the source, not bytes skipped. The processed count
        // rises from 8 to 10 in both streams, and that is the number to rely on.
        EXPECT_EQ(s.sourceSkipped, in.FastForward(2));
        EXPECT_EQ(10u, in.GetTotalBytesProcessed());
        char rest[6] = {};
        // Asking for 100 bytes delivers the 6 that remain, 16 - 10.
        EXPECT_EQ(6u, in.ReadDirect(100, rest));
        EXPECT_EQ(0, std::memcmp("abcdef", rest, 6));
    }
}

// A line read returns the bytes it consumed, line ending included, while the text comes back
// without the ending.
TEST(StreamRead, Lines)
{
    const char text[] = "a\r\nb";
    CZelMemoryStream in(text, 4, 0);
    CZelString line("untouched");
    // Three bytes go: the letter, the carriage return and the line feed.
    EXPECT_EQ(3u, in.ReadStringDirect(line));
    EXPECT_STREQ("a", line.GetString());
    // The final "b" has no line feed, so it is not delivered as a line: the result is 0 and the
    // target keeps its earlier text.
    EXPECT_EQ(0u, in.ReadStringDirect(line));
    EXPECT_STREQ("a", line.GetString());

    // A line longer than the first line buffer.
    std::string longLine(1000, 'x');
    longLine += "\nnext\n";
    CZelMemoryStream many(longLine.data(), ZELDWORD(longLine.size()), 0);
    // 1000 characters plus the line feed. The next read returning "next" shows that nothing behind
    // the long line was lost.
    EXPECT_EQ(1001u, many.ReadStringDirect(line));
    EXPECT_EQ(1000, line.GetLength());
    EXPECT_EQ(5u, many.ReadStringDirect(line));
    EXPECT_STREQ("next", line.GetString());
}

TEST(MemoryStream, OwnedBufferGrowsAndOverwritesInPlace)
{
    CZelMemoryStream out;
    // No buffer exists before the first write, and a stream without one is not valid.
    EXPECT_EQ(0, out.IsValid());
    const Bytes kilo(1024, 0xAB);
    // The first byte allocates 1024. The next 1023 fill that block exactly without growth, and the
    // byte after them takes the capacity to 2048.
    EXPECT_EQ(1u, out.WriteDirect(1, kilo.data()));
    EXPECT_EQ(1024u, out.GetCapacity());
    EXPECT_EQ(1023u, out.WriteDirect(1023, kilo.data()));
    EXPECT_EQ(1024u, out.GetCapacity());
    EXPECT_EQ(1u, out.WriteDirect(1, kilo.data()));
    EXPECT_EQ(2048u, out.GetCapacity());
    EXPECT_EQ(1025u, out.GetTotalStreamSize());

    // Writing again from the start replaces bytes; the data does not get longer.
    out.Rewind();
    EXPECT_EQ(4u, out.WriteDirect(4, "wxyz"));
    // The size marks the furthest byte written, not the current position, so overwriting 4 of the
    // 1025 bytes leaves it alone.
    EXPECT_EQ(1025u, out.GetTotalStreamSize());
    out.Rewind();
    char head[5] = {};
    EXPECT_EQ(4u, out.ReadDirect(4, head));
    EXPECT_STREQ("wxyz", head);

    // Reads stop at the size.
    Bytes all(4000);
    // 1025 bytes less the 4 already read.
    EXPECT_EQ(1021u, out.ReadDirect(4000, all.data()));
    EXPECT_EQ(0u, out.FastForward(10));
}

// With a last constructor argument of 0 the stream works directly in the caller's memory. It
// cannot grow there, so writes are cut short at the given length.
TEST(MemoryStream, BorrowedBufferIsNeverWrittenPastItsEnd)
{
    unsigned char buffer[24];
    std::memset(buffer, 0xEE, sizeof(buffer));
    // The stream may use the first 16 bytes; the last 8 are a guard.
    CZelMemoryStream out(buffer, 16, 0);
    EXPECT_EQ(0, out.GetSelfSustaining());
    // Capacity describes an owned buffer only; a borrowed one reports 0 whatever its length.
    EXPECT_EQ(0u, out.GetCapacity());
    const ZELDWORD value = 1;
    EXPECT_EQ(14u, out.WriteChunk(4, 0x80000001u, nullptr, ZELVAR_LONG, &value));
    // The second record's header fits only in part: what fits is written, the rest is not.
    EXPECT_EQ(CZelStream::kWriteFailed, out.WriteChunk(4, 0x80000001u, nullptr, ZELVAR_LONG, &value));
    // The failed record used up the last two bytes with the start of its header, so there is no
    // room even for one more.
    EXPECT_EQ(0u, out.WriteDirect(1, "x"));
    out.Rewind();
    EXPECT_EQ(14u, out.FastForward(14));
    // The position is 14 of 16, so two of the ten bytes fit. A plain write reports the short
    // count, whereas a record write reports kWriteFailed.
    EXPECT_EQ(2u, out.WriteDirect(10, "0123456789"));
    EXPECT_EQ(16u, out.GetTotalStreamSize());
    for (int i = 16; i < 24; ++i)
        EXPECT_EQ(0xEE, buffer[i]) << i;

    // Another borrowed buffer, then back to an owned one (which empties the stream).
    unsigned char other[4] = {1, 2, 3, 4};
    out.SetBasePointer(other, 4);
    EXPECT_EQ(other, out.GetBasePointer());
    unsigned char got = 0;
    EXPECT_EQ(1u, out.ReadDirect(1, &got));
    EXPECT_EQ(1, got);
    // Switching to an owned buffer drops the borrowed one without copying it: base pointer and
    // size start from nothing, and the next write allocates.
    out.SetSelfSustaining(1);
    EXPECT_EQ(nullptr, out.GetBasePointer());
    EXPECT_EQ(0u, out.GetTotalStreamSize());
    EXPECT_EQ(4u, out.WriteDirect(4, "abcd"));
    // The write of "abcd" went to the new buffer and left the borrowed array as it was.
    EXPECT_EQ(1, other[0]);
}

TEST(MemoryStream, Construction)
{
    const char text[] = "abc";
    CZelMemoryStream copy(text, 3, 1);
    EXPECT_NE(static_cast<const void*>(text), copy.GetBasePointer());
    EXPECT_EQ(3u, copy.GetCapacity());
    EXPECT_EQ(3u, copy.GetTotalStreamSize());
    EXPECT_EQ(1, copy.GetSelfSustaining());

    // Copying zero bytes allocates nothing, so the stream is not valid yet although it is already
    // set to own its buffer.
    CZelMemoryStream emptyCopy(text, 0, 1);
    EXPECT_EQ(0, emptyCopy.IsValid());
    EXPECT_EQ(1, emptyCopy.GetSelfSustaining());

    // Reserves room without holding data: capacity is 100 and size 0. Having a buffer is enough to
    // be valid.
    CZelMemoryStream sized(100);
    EXPECT_EQ(100u, sized.GetCapacity());
    EXPECT_EQ(0u, sized.GetTotalStreamSize());
    EXPECT_EQ(1, sized.IsValid());

    CZelMemoryStream borrowed(text, 3, 0);
    EXPECT_EQ(static_cast<const void*>(text), borrowed.GetBasePointer());
    EXPECT_EQ(3u, borrowed.GetTotalStreamSize());
}

TEST_F(TempDir, FileModes)
{
    WriteFile("ten.bin", {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'});
    {
        // WRITE opens an existing file without emptying it, so three bytes are replaced and the
        // other seven stay. The block closes the file before its contents are checked.
        CZelFileStream file(Path("ten.bin"), ZEL_FILESTREAM_WRITE);
        ASSERT_EQ(1, file.IsValid());
        EXPECT_EQ(3u, file.WriteDirect(3, "abc"));
    }
    EXPECT_EQ((Bytes{'a', 'b', 'c', '3', '4', '5', '6', '7', '8', '9'}), ReadFile("ten.bin"));
    {
        // CREATE empties the file first, which leaves just the two new bytes.
        CZelFileStream file(Path("ten.bin"), ZEL_FILESTREAM_CREATE);
        ASSERT_EQ(1, file.IsValid());
        EXPECT_EQ(2u, file.WriteDirect(2, "xy"));
        EXPECT_EQ(2u, file.GetTotalStreamSize());
    }
    EXPECT_EQ((Bytes{'x', 'y'}), ReadFile("ten.bin"));
    {
        // WRITE also creates a file that is not there yet.
        CZelFileStream created(Path("new.bin"), ZEL_FILESTREAM_WRITE);
        EXPECT_EQ(1, created.IsValid());
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "new.bin"));

    // READ does not create the file. Each call on the failed stream then returns zero, and the
    // name it was given stays available for messages.
    CZelFileStream missing(Path("missing.bin"), ZEL_FILESTREAM_READ);
    EXPECT_EQ(0, missing.IsValid());
    char buffer[4];
    EXPECT_EQ(0u, missing.ReadDirect(4, buffer));
    EXPECT_EQ(0u, missing.WriteDirect(4, "abcd"));
    EXPECT_EQ(0u, missing.GetTotalStreamSize());
    EXPECT_EQ(0u, missing.ReadChunkHeader());
    EXPECT_STREQ(Path("missing.bin").GetString(), missing.GetSourceLocation().GetString());

    CZelFileStream badMode(Path("ten.bin"), EZelFileStreamMode(7));
    EXPECT_EQ(0, badMode.IsValid());
    // POSIX lets a folder be opened for reading, so a successful open alone would not be enough to
    // make the stream valid.
    CZelFileStream folder(CZelString(dir.c_str()), ZEL_FILESTREAM_READ);
    EXPECT_EQ(0, folder.IsValid());
}

TEST_F(TempDir, FileRecordsRoundTripWithSkipsRewindAndEnd)
{
    {
        CZelFileStream out(Path("records.bin"), ZEL_FILESTREAM_CREATE);
        const Bytes big(5000, 3);
        EXPECT_EQ(5013u, out.WriteChunk(5000, 0x80000040u, "big", ZELVAR_BINARY, big.data()));
        CZelVariant name("value");
        // The string is stored with its terminator: 10 + 4 + 6 = 20 bytes.
        EXPECT_EQ(20u, out.WritePropertyChunk(&name, "name"));
    }
    CZelFileStream in(Path("records.bin"), ZEL_FILESTREAM_READ);
    ASSERT_EQ(1, in.IsValid());
    EXPECT_EQ(5033u, in.GetTotalStreamSize());
    ASSERT_EQ(5013u, in.ReadChunkHeader());
    // The header took 13 bytes and the skip covers the other 5000. The return value is not checked
    // because it may leave out bytes that were already in the look-ahead buffer; the processed
    // count is exact.
    in.FastForward(in.GetInputChunkDataSize());
    EXPECT_EQ(5013u, in.GetTotalBytesProcessed());
    ASSERT_EQ(20u, in.ReadChunkHeader());
    EXPECT_EQ(ZELVAR_STRING, in.GetInputChunkType());
    char text[6] = {};
    EXPECT_EQ(6u, in.ReadChunkData(text));
    EXPECT_STREQ("value", text);
    // Having read the last byte is not yet the end of the file for IsEOF. It turns to 1 once a
    // read has tried to go beyond.
    EXPECT_EQ(0, in.IsEOF());
    EXPECT_EQ(0u, in.ReadChunkHeader());
    EXPECT_EQ(ZEL_CHUNK_END, in.GetInputChunkStatus());
    EXPECT_EQ(1, in.IsEOF());
    EXPECT_EQ(0u, in.FastForward(10));

    // Rewinding has to clear the end state, the processed count and any bytes read ahead;
    // otherwise the preview below would not find the first record again.
    EXPECT_EQ(1, in.Rewind());
    EXPECT_EQ(0, in.IsEOF());
    EXPECT_EQ(0u, in.GetTotalBytesProcessed());
    EXPECT_EQ(5013u, in.PreviewChunkHeader());
    EXPECT_STREQ("big", in.GetInputChunkName());
    EXPECT_EQ(0u, in.GetTotalBytesProcessed());
    in.Close();
    EXPECT_EQ(0, in.IsValid());
}

TEST_F(TempDir, StoredNamesAreResolved)
{
    std::filesystem::create_directories(dir / "Data" / "Levels");
    WriteFile("Data/Levels/First.set", {1, 2, 3});
    // The stored name uses backslashes and differs in case from the real folder and file, as on a
    // file system that ignores case. Opening it has to find "Data/Levels/First.set".
    const std::string stored = dir.string() + "\\data\\LEVELS\\first.SET";
    CZelFileStream in(CZelString(stored.c_str()), ZEL_FILESTREAM_READ);
    ASSERT_EQ(1, in.IsValid());
    EXPECT_EQ(3u, in.GetTotalStreamSize());
    // The stream reports the name as it was given, not the path that was found on disk.
    EXPECT_EQ(stored, std::string(in.GetFileName().GetString()));
}
