// The core's streams and chunk sets: the read loop, chunk set sizes, flagged pairs, values without
// a record form and the three stream kinds.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "TxChunkSet.h"
#include "TxProperty.h"
#include "TxStream.h"
#include "tx_test_support.h"
#include "zelMathTypes.h"

namespace
{

// The read loop of the core's readers, with handlers for two tags.
std::string ReadLoop(CTxStream& stream, ZELDWORD end)
{
    std::string seen;
    // The byte count is tested first, so no header is read once the end is reached. A header
    // result of 0 also ends the loop, which stops it on a record that cannot be read.
    while (stream.GetTotalBytesProcessed() < end && stream.ReadChunkHeader() != 0)
    {
        // Cleared for each record; otherwise the mark left by the previous one would keep an
        // unknown record from being skipped.
        stream.SetProcessedChunkFlag(0);
        if (stream.GetInputChunkTag() == 0x80000001u || stream.GetInputChunkTag() == 0x80000002u)
        {
            ZELDWORD value = 0;
            // Copies the data straight into value, so records with these two tags must carry four
            // bytes.
            stream.ReadChunkData(&value);
            seen += std::string(stream.GetInputChunkName()) + "=" + std::to_string(value) + ";";
            stream.SetProcessedChunkFlag(1);
        }
        if (!stream.GetProcessedChunkFlag())
        {
            // Steps over the data of a record no handler took. Without it the next header would be
            // read from the middle of that data.
            stream.FastForward(stream.GetInputChunkDataSize());
            stream.SetProcessedChunkFlag(1);
        }
    }
    return seen;
}

} // namespace

TEST(TxStreams, ReadLoopSkipsRecordsNoHandlerTakes)
{
    // The middle record has a tag without a handler and nine bytes of data, an odd length that
    // would throw off the following header if it were not skipped exactly.
    const Bytes bytes = Join({Record(0x80000001u, "a", 3, LE32(1)), Record(0x80000777u, "skip", 6, Bytes(9, 7)),
                              Record(0x80000002u, "b", 3, LE32(2))});
    CTxMemoryStream stream(bytes.data(), static_cast<ZELDWORD>(bytes.size()), 0);
    EXPECT_EQ("a=1;b=2;", ReadLoop(stream, static_cast<ZELDWORD>(bytes.size())));
}

TEST(TxStreams, EmptyNamedSetIsItsHeaderAndNestingUpdatesTheOuterSize)
{
    CTxChunkSet outer("Level", 0x80000100u);
    // Four bytes of size, four of tag, six for "Level" with its NUL and one of type.
    EXPECT_EQ(15u, outer.GetTotalSize());
    EXPECT_EQ(0u, outer.GetDataSize());
    const auto* raw = static_cast<const std::uint8_t*>(outer.GetRawChunk());
    EXPECT_EQ(Record(0x80000100u, "Level", 7), Bytes(raw, raw + 15));

    CTxChunkSet inner("In", 0x80000101u);
    inner.Append(4, 0x80000102u, "v", TXVAR_LONG, "\x01\x00\x00\x00");
    outer.Append(&inner);
    // The inner set is 12 bytes of header plus a 15-byte record, 27 in all, so the outer one grows
    // from 15 to 42.
    EXPECT_EQ(15u + inner.GetTotalSize(), outer.GetTotalSize());
    // Fetched again after the append, so that nothing depends on the old pointer still being
    // valid.
    raw = static_cast<const std::uint8_t*>(outer.GetRawChunk());
    EXPECT_EQ(outer.GetTotalSize(), raw[0] | (raw[1] << 8));
    // The cast picks the overload for sets; appending a null set changes nothing.
    outer.Append(static_cast<const CTxChunkSet*>(nullptr));
    EXPECT_EQ(15u + inner.GetTotalSize(), outer.GetTotalSize());

    // A set built without name and tag has no header of its own, so its bytes are just the records
    // appended to it.
    CTxChunkSet plain;
    EXPECT_EQ(0u, plain.GetTotalSize());
    const CTxProperty p("p", CTxVariant(static_cast<long>(3)));
    plain.Append(&p);
    EXPECT_EQ(Record(0x80000107u, "p", 3, LE32(3)),
              Bytes(static_cast<const std::uint8_t*>(plain.GetRawChunk()),
                    static_cast<const std::uint8_t*>(plain.GetRawChunk()) + plain.GetTotalSize()));
}

// Writing something that cannot or must not be written is not an error: it returns 0 and leaves
// the stream where it was, while a failed write returns all ones.
TEST(TxStreams, FlaggedPairsAndValuesWithoutARecordFormWriteNothing)
{
    CTxMemoryStream stream(256);
    CTxVariant value(static_cast<long>(5));
    // Flags a pair of name and tag. The name is case-sensitive, and 0x80000107 is the tag
    // WritePropertyChunk uses when none is given, so the write below is suppressed.
    stream.AlwaysFlagChunk("Hidden", 0x80000107u);
    EXPECT_TRUE(stream.IsChunkFlagged("Hidden", 0x80000107u));
    EXPECT_FALSE(stream.IsChunkFlagged("hidden", 0x80000107u));
    EXPECT_EQ(0u, stream.WritePropertyChunk(&value, "Hidden"));
    EXPECT_EQ(0u, stream.GetTotalBytesProcessed());
    EXPECT_EQ(19u, stream.WritePropertyChunk(&value, "Shown"));
    stream.NeverFlagChunk("Hidden", 0x80000107u);
    // Once unflagged, the property is written again, one byte longer than "Shown" because of its
    // name.
    EXPECT_EQ(20u, stream.WritePropertyChunk(&value, "Hidden"));

    CTxVariant binary("12345", 5, 1);
    // The first 10 bytes are the header with an empty name, then come one for "B" and five of
    // data.
    EXPECT_EQ(10u + 1 + 5, stream.WritePropertyChunk(&binary, "B"));
    const ZELDWORD before = stream.GetTotalBytesProcessed();
    for (TXVarType type : {TXVAR_CHUNKSET, TXVAR_STRINGZ, TXVAR_GUID, static_cast<TXVarType>(40)})
    {
        _TXVARIANT record{};
        record.type = type;
        CTxVariant odd;
        // Attach takes the prepared record as it is, which lets the test give a variant a type
        // that the constructors used here do not produce.
        odd.Attach(record);
        EXPECT_EQ(0u, stream.WritePropertyChunk(&odd, "Odd", 0x80000107u));
        CTxChunkSet set("S", 0x80000001u);
        set.Append(&odd, "Odd", 0x80000107u);
        // Just the header of "S" (8 + 2 + 1): the append must not leave a partial record behind.
        EXPECT_EQ(11u, set.GetTotalSize());
    }
    CTxVariant vector(VTriple{1, 2, 3});
    EXPECT_EQ(0u, stream.WritePropertyChunk(&vector, "V"));
    // Covers the loop and the vector together: none of those writes moved the stream.
    EXPECT_EQ(before, stream.GetTotalBytesProcessed());
    EXPECT_EQ(0u, stream.WriteChunk(static_cast<CTxChunkSet*>(nullptr)));
    EXPECT_EQ(0u, stream.WritePropertyChunk(static_cast<const CTxVariant*>(nullptr), "N"));
}

TEST(TxStreams, ShortWriteAnswersAllOnes)
{
    // The record's header alone takes 11 of the 12 bytes, so the text cannot fit.
    std::uint8_t small[12] = {};
    CTxMemoryStream stream(small, sizeof(small), 0);
    CTxVariant value("a text longer than the buffer");
    EXPECT_EQ(0xFFFFFFFFu, stream.WritePropertyChunk(&value, "T"));
}

TEST(TxStreams, FileMemoryAndCounterStreamsAgree)
{
    CTxChunkSet set("Set", 0x80000100u);
    const CTxProperty name("Name", CTxVariant("domino"));
    set.Append(&name);
    const std::string path = (std::filesystem::temp_directory_path() / "tumblemgr_streams.bin").string();
    {
        // The inner block closes the file before it is opened again for reading below.
        CTxFileStream file(CZelString(path.c_str()), TX_FILESTREAM_CREATE);
        ASSERT_TRUE(file.IsValid());
        EXPECT_STREQ(path.c_str(), file.GetName());
        EXPECT_EQ(set.GetTotalSize(), file.WriteChunk(&set));
    }
    CTxCounterStream counter;
    // The counter stream stores nothing and reports the size a write would take, so it must agree
    // with the streams that do store.
    EXPECT_EQ(set.GetTotalSize(), counter.WriteChunk(&set));
    EXPECT_EQ(set.GetTotalSize(), counter.GetTotalBytesProcessed());

    CTxMemoryStream memory(0u);
    memory.WriteChunk(&set);
    CTxFileStream file(CZelString(path.c_str()), TX_FILESTREAM_READ);
    ASSERT_TRUE(file.IsValid());
    EXPECT_EQ(set.GetTotalSize(), file.GetTotalStreamSize());
    // Returns the size of the whole record, although only the header has been consumed and the
    // data is still to be read.
    EXPECT_EQ(set.GetTotalSize(), file.ReadChunkHeader());
    EXPECT_EQ(0x80000100u, file.GetInputChunkTag());
    EXPECT_STREQ("Set", file.GetInputChunkName());
    EXPECT_EQ(TXVAR_CHUNKSET, file.GetInputChunkType());
    EXPECT_EQ(set.GetDataSize(), file.GetInputChunkDataSize());
    EXPECT_STREQ(path.c_str(), file.GetSourceLocation().GetString());
    EXPECT_STREQ(path.c_str(), file.GetFileName().GetString());
    // Closed before the removal, since some platforms do not delete an open file.
    file.Close();
    std::remove(path.c_str());

    CTxFileStream missing(CZelString((path + ".missing").c_str()), TX_FILESTREAM_READ);
    EXPECT_FALSE(missing.IsValid());
    EXPECT_EQ(0u, missing.ReadChunkHeader());
}

TEST(TxStreams, MemoryStreamOverCallerBytesPreviewsWithoutConsuming)
{
    const Bytes bytes = Record(0x80000001u, "a", 3, LE32(9));
    CTxMemoryStream stream(bytes.data(), static_cast<ZELDWORD>(bytes.size()), 1);
    // Previewing answers with the record's size like a real read but leaves the processed count at
    // 0, so the next read sees the same header.
    EXPECT_EQ(bytes.size(), stream.PreviewChunkHeader());
    EXPECT_EQ(0u, stream.GetTotalBytesProcessed());
    EXPECT_EQ(bytes.size(), stream.ReadChunkHeader());
    ZELDWORD value = 0;
    EXPECT_EQ(4u, stream.ReadChunkData(&value));
    EXPECT_EQ(9u, value);
    // At the end of the bytes the answer is 0, and after a rewind the same record can be read
    // again.
    EXPECT_EQ(0u, stream.ReadChunkHeader());
    EXPECT_TRUE(stream.Rewind());
    EXPECT_EQ(bytes.size(), stream.ReadChunkHeader());

    CTxMemoryStream empty;
    EXPECT_EQ(0u, empty.ReadChunkHeader());
}

// A header read within an end: a record wholly before the end is read once and leaves the stream
// on its data, as ReadChunkHeader does; a record crossing the end, a stream already at the end and
// a malformed header read nothing. Memory and file streams (the file's header comes through its
// read-ahead) agree.
TEST(TxStreams, ChunkHeaderWithinAnEndReadsOnlyWholeRecords)
{
    const Bytes record = Record(0x80000001u, "abc", 3, LE32(7));
    // The size field says 4, less than the 10 bytes its own header takes.
    const Bytes malformed = {4, 0, 0, 0, 1, 0, 0, 0x80, 0, 3};
    struct Case
    {
        const char* what;
        Bytes bytes;
        std::uint64_t end;
        bool read;
    };
    // The record is 17 bytes long: 13 of header and 4 of data. The ends are thus 17, 25, 16, 6 and
    // 0, and only the first two take in the whole record.
    const Case cases[] = {
        {"whole record", record, record.size(), true},
        {"end past the record", record, record.size() + 8, true},
        {"end inside the data", record, record.size() - 1, false},
        {"end inside the header", record, 6, false},
        {"already at the end", record, 0, false},
        {"malformed header", malformed, malformed.size(), false},
    };
    const std::string path = (std::filesystem::temp_directory_path() / "tumblemgr_streams_within.bin").string();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        {
            CTxFileStream out(CZelString(path.c_str()), TX_FILESTREAM_CREATE);
            // Writes the raw bytes without building a record around them, so the malformed header
            // reaches the file unchanged.
            ASSERT_EQ(c.bytes.size(), out.WriteDirect(static_cast<ZELDWORD>(c.bytes.size()), c.bytes.data()));
        }
        CTxMemoryStream memory(c.bytes.data(), static_cast<ZELDWORD>(c.bytes.size()), 0);
        CTxFileStream file(CZelString(path.c_str()), TX_FILESTREAM_READ);
        ASSERT_TRUE(file.IsValid());
        // The casts give both pointers the one type that the braced list needs.
        for (CTxStream* stream : {static_cast<CTxStream*>(&memory), static_cast<CTxStream*>(&file)})
        {
            const ZELDWORD total = stream->ReadChunkHeaderWithin(c.end);
            if (!c.read)
            {
                EXPECT_EQ(0u, total);
                // A refused read must not count any bytes, even where the file stream has already
                // fetched some ahead.
                EXPECT_EQ(0u, stream->GetTotalBytesProcessed());
                continue;
            }
            EXPECT_EQ(record.size(), total);
            EXPECT_EQ(0x80000001u, stream->GetInputChunkTag());
            EXPECT_STREQ("abc", stream->GetInputChunkName());
            EXPECT_EQ(4u, stream->GetInputChunkDataSize());
            EXPECT_EQ(record.size() - 4, stream->GetTotalBytesProcessed());
            ZELDWORD value = 0;
            EXPECT_EQ(4u, stream->ReadChunkData(&value));
            EXPECT_EQ(7u, value);
            // The record has been consumed, so there is nothing more to read, whether the end lies
            // at 17 or beyond the available bytes at 25.
            EXPECT_EQ(0u, stream->ReadChunkHeaderWithin(c.end));
        }
        // Closed here because the next round creates the same path afresh.
        file.Close();
    }
    std::remove(path.c_str());
}
