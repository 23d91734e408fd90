// ReadVariantChunk over well-formed, oversized and unterminated value records.
#include <gtest/gtest.h>

#include <string>

#include "TumbleMgr.h"
#include "TxStream.h"
#include "tx_test_support.h"
#include "zelMemory.h"

namespace
{

// Runs ReadVariantChunk over a table of value records and compares its result code, the filled
// _TXVARIANT and the bytes consumed. Each VariantCase becomes one test: its record is joined with
// a second one, the header is read from the stream, and the call then reads the value. Binary and
// text values come back in memory that the test frees, other values inside the struct.
struct VariantCase
{
    const char* name;
    Bytes record;
    ZELDWORD result;
    ZELDWORD type;    // of the record read
    ZELDWORD length;  // of the record read
    std::string data; // the bytes behind the pointer (texts with their terminator), or the value bytes
};

// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes.
void PrintTo(const VariantCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReadVariantChunkCases : public ::testing::TestWithParam<VariantCase>
{
};

} // namespace

TEST_P(ReadVariantChunkCases, ReadsOrRefusesWithoutPassingTheRecord)
{
    const VariantCase& c = GetParam();
    // The second record puts readable bytes behind the value, so a read that runs too far would
    // succeed and show in the consumed count.
    const Bytes bytes = Join({c.record, Record(0x80000999u, "after", 3, LE32(0))});
    CTxMemoryStream stream(bytes.data(), static_cast<ZELDWORD>(bytes.size()), 0);
    ASSERT_NE(0u, stream.ReadChunkHeader());
    _TXVARIANT record;
    // The fill exposes fields left unwritten: type, length and flags have to be set even when the
    // record is refused.
    std::memset(&record, 0xAB, sizeof(record));
    EXPECT_EQ(c.result, ReadVariantChunk(&stream, &record));
    EXPECT_EQ(c.type, record.type);
    EXPECT_EQ(c.length, record.length);
    EXPECT_EQ(0u, record.flags);
    // An upper bound only, since a refused record need not be consumed to its end.
    EXPECT_LE(stream.GetTotalBytesProcessed(), c.record.size());
    if (record.type == TXVAR_BINARY || record.type == TXVAR_STRING || record.type == TXVAR_WSTRING)
    {
        // An empty binary has no bytes to compare, so its pointer is not read.
        if (!c.data.empty())
        {
            EXPECT_EQ(c.data, std::string(static_cast<const char*>(record.value.pVal), c.data.size()));
        }
        zelFree(record.value.pVal);
    }
    else
        EXPECT_EQ(c.data, std::string(reinterpret_cast<const char*>(record.value.raw), c.data.size()));
}

// Missing bytes are filled with zeros: a long with data 7, 7 reads as 07 07 00 00, and the wide
// text 'w', 0, 'x' gains one byte to complete its unit and a zero unit, 6 bytes in all. Too many
// bytes give 265 and a zeroed value. Expected data with zeros inside needs an explicit length, as
// a plain literal would end at the first zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadVariantChunkCases,
    ::testing::Values(
        VariantCase{"Empty", Record(0x80000127u, "", 0), 0u, 0, 0, ""},
        VariantCase{"EmptyWithData", Record(0x80000127u, "", 0, {1}), 265u, 0, 0, ""},
        VariantCase{"Long", Record(0x80000127u, "", 3, LE32(0x04030201u)), 0u, 3, 0, "\x01\x02\x03\x04"},
        VariantCase{"ShortDataOfALong", Record(0x80000127u, "", 3, {7, 7}), 0u, 3, 0, std::string("\x07\x07\0\0", 4)},
        VariantCase{"LongWithEightBytes", Record(0x80000127u, "", 3, Bytes(8, 1)), 265u, 0, 0, std::string(8, '\0')},
        VariantCase{"VectorOfSixteenBytes", Record(0x80000127u, "", 4, Bytes(16, 1)), 265u, 0, 0, ""},
        VariantCase{"Int64", Record(0x80000127u, "", 12, Bytes(8, 2)), 0u, 12, 0, std::string(8, '\x02')},
        VariantCase{"Binary", Record(0x80000127u, "", 6, {1, 2, 3, 4, 5}), 0u, 6, 5, "\x01\x02\x03\x04\x05"},
        VariantCase{"EmptyBinary", Record(0x80000127u, "", 6), 0u, 6, 0, ""},
        VariantCase{"Text", Record(0x80000127u, "", 9, {'h', 'i', 0}), 0u, 9, 0, std::string("hi\0", 3)},
        VariantCase{"TextWithoutNul", Record(0x80000127u, "", 9, {'h', 'i'}), 0u, 9, 0, std::string("hi\0", 3)},
        VariantCase{"WideTextWithoutZeroUnit", Record(0x80000127u, "", 10, {'w', 0, 'x'}), 0u, 10, 0,
                    std::string("w\0x\0\0\0", 6)},
        VariantCase{"Nested", Record(0x80000127u, "", 7, Record(0x80000001u, "", 0)), 265u, 0, 0, ""},
        VariantCase{"StoredText", Record(0x80000127u, "", 11, {'a', 0}), 265u, 0, 0, ""},
        VariantCase{"Guid", Record(0x80000127u, "", 13, Bytes(16, 3)), 265u, 0, 0, ""}),
    [](const ::testing::TestParamInfo<VariantCase>& info) { return std::string(info.param.name); });

TEST(ReadVariantChunk, NullArgumentsAreRefused)
{
    _TXVARIANT record;
    EXPECT_EQ(265u, ReadVariantChunk(nullptr, &record));
    // The record is not initialised above, so this type was written although there was no stream
    // to read.
    EXPECT_EQ(0u, record.type);
    CTxMemoryStream stream;
    EXPECT_EQ(265u, ReadVariantChunk(&stream, nullptr));
}
