// CRC-32 of blocks, words and files, with the caller carrying the running value.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"
#include "zelCRC32.h"

namespace
{

// Returns the raw running value, with no inversion before or after. Tests that want the usual
// CRC-32 pass all ones as the start and invert the result themselves.
ZELDWORD BlockCrc(const std::string& text, ZELDWORD start)
{
    ZELDWORD value = start;
    EXPECT_EQ(1, zelCalcBlockChecksum32(text.data(), ZELDWORD(text.size()), value));
    return value;
}

class Crc32Files : public ::testing::Test
{
protected:
    // Writes a file inside the test's folder, making the folders on its way, and gives its path.
    std::string Write(const std::string& relative, const std::vector<unsigned char>& bytes)
    {
        const std::filesystem::path path = dir / relative;
        WriteFile(path, bytes, ParentFolders::Create);
        return path.string();
    }

    const ScopedTempFolder m_temp{"ostrane-crc32"};
    // Must stay declared below m_temp: members are initialised in declaration order, and this one
    // reads the folder's path from it.
    const std::filesystem::path dir = m_temp.Path();
};

} // namespace

TEST(Crc32, KnownValuesWithoutAndWithInversion)
{
    EXPECT_EQ(0xCA6598D0u, BlockCrc("abc", 0));
    EXPECT_EQ(0x352441C2u, ~BlockCrc("abc", 0xFFFFFFFFu));
    // The widely published CRC-32 check value for the digits 1 to 9.
    EXPECT_EQ(0xCBF43926u, ~BlockCrc("123456789", 0xFFFFFFFFu));

    const ZELDWORD* table = zelGetChecksumTable32();
    EXPECT_EQ(0x00000000u, table[0]);
    EXPECT_EQ(0x77073096u, table[1]);
    // Index 128 has only its top bit set. Seven shifts bring that bit to the bottom and the eighth
    // replaces it with the reflected polynomial, so this entry is the polynomial itself.
    EXPECT_EQ(0xEDB88320u, table[128]);
    EXPECT_EQ(0x2D02EF8Du, table[255]);
}

TEST(Crc32, RunningValueContinuesAcrossPieces)
{
    const std::string text = "The quick brown fox jumps over the lazy dog";
    ZELDWORD pieces = 0x12345678u;
    // The 43 characters make eight pieces of five and a last one of three, so a short final piece
    // is covered too.
    for (std::size_t at = 0; at < text.size(); at += 5)
    {
        const std::string piece = text.substr(at, 5);
        zelCalcBlockChecksum32(piece.data(), ZELDWORD(piece.size()), pieces);
    }
    EXPECT_EQ(BlockCrc(text, 0x12345678u), pieces);
}

TEST(Crc32, NullBytesLeaveTheValueAloneAndEmptyBlocksChangeNothing)
{
    ZELDWORD value = 0xDEADBEEFu;
    EXPECT_EQ(0, zelCalcBlockChecksum32(nullptr, 10, value));
    EXPECT_EQ(0xDEADBEEFu, value);
    // A length of 0 with a valid pointer counts as success, unlike the null pointer above, but has
    // no bytes to add.
    EXPECT_EQ(1, zelCalcBlockChecksum32("x", 0, value));
    EXPECT_EQ(0xDEADBEEFu, value);
}

TEST(Crc32, DWordIsItsFourBytesLowestFirst)
{
    // The bytes of 0x12345678 written out from the lowest, so the expected order does not depend
    // on the machine's own.
    const unsigned char bytes[4] = {0x78, 0x56, 0x34, 0x12};
    ZELDWORD fromBlock = 0xFFFFFFFFu;
    zelCalcBlockChecksum32(bytes, 4, fromBlock);
    ZELDWORD fromWord = 0xFFFFFFFFu;
    EXPECT_EQ(1, zelCalcDWordChecksum32(0x12345678u, fromWord));
    EXPECT_EQ(fromBlock, fromWord);
}

TEST_F(Crc32Files, FileEqualsBlockOverSeveralReadBlocks)
{
    // Three whole 64 KiB blocks and a partial one.
    std::vector<unsigned char> bytes(3 * 65536 + 1234);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>((i * 131) ^ (i >> 7));
    const std::string name = Write("data.bin", bytes);

    // A start other than 0 shows that the file function continues the caller's value and does not
    // begin afresh.
    ZELDWORD expected = 7;
    zelCalcBlockChecksum32(bytes.data(), ZELDWORD(bytes.size()), expected);
    ZELDWORD value = 7;
    EXPECT_EQ(1, zelCalcFileChecksum32(name.c_str(), value));
    EXPECT_EQ(expected, value);
}

TEST_F(Crc32Files, MissingEmptyAndStoredNames)
{
    ZELDWORD value = 99;
    EXPECT_EQ(0, zelCalcFileChecksum32((dir / "missing.bin").c_str(), value));
    EXPECT_EQ(0, zelCalcFileChecksum32(nullptr, value));
    EXPECT_EQ(0, zelCalcFileChecksum32(dir.c_str(), value)); // a folder is not a file
    // None of the three failures may touch the running value, so a caller can go on with it.
    EXPECT_EQ(99u, value);

    EXPECT_EQ(1, zelCalcFileChecksum32(Write("empty.bin", {}).c_str(), value));
    EXPECT_EQ(99u, value);

    // A name as stored by a Windows tool: backslashes and another case than the file's.
    Write("Levels/Set01.bin", {'a', 'b', 'c'});
    // Only the part below the temporary folder is altered; the folder's own path keeps its real
    // spelling.
    const std::string stored = dir.string() + "\\levels\\SET01.BIN";
    value = 0;
    EXPECT_EQ(1, zelCalcFileChecksum32(stored.c_str(), value));
    EXPECT_EQ(0xCA6598D0u, value);
}
