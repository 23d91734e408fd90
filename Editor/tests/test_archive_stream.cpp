// The archive stream writes exactly what a file stream writes, and reads nothing.
#include <cstdio>

#include "CTxArchiveStream.h"
#include "editor_test_fixture.h"
#include "zelFileStream.h"

using namespace editor;
using editortest::ReadText;
namespace fs = std::filesystem;

namespace
{
// A small chunk set with a nested record, a text and a number.
void WriteRecords(CZelStream& stream)
{
    // The four bytes all differ, so a number written in another byte order would change the file.
    const std::uint32_t number = 0x01020304;
    const char text[] = "Level one";
    const float position[3] = {1.5f, -2.0f, 3.25f};
    stream.WriteChunk(sizeof number, 0x80000252u, "", ZELVAR_LONG, &number);
    // The size is that of the array, 10 bytes: nine characters and the closing zero.
    stream.WriteChunk(sizeof text, 0x80000253u, "Name", ZELVAR_BINARY, text);
    stream.WriteChunk(sizeof position, 0x80000254u, "Position", ZELVAR_FLOAT, position);
}
} // namespace

TEST(ArchiveStream, WritesTheBytesAFileStreamWrites)
{
    const ScopedTempFolder temp("editor-archive");
    const fs::path viaFile = temp.Path() / "file.txl";
    const fs::path viaArchive = temp.Path() / "archive.txl";
    {
        // The block ends the stream's life before the file is read back below.
        CZelFileStream stream(CZelString(viaFile.c_str()), ZEL_FILESTREAM_WRITE);
        ASSERT_TRUE(stream.IsValid());
        WriteRecords(stream);
    }
    // Binary mode keeps the C library from translating line ends, which would alter the bytes on
    // some platforms.
    std::FILE* file = std::fopen(viaArchive.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    {
        CTxArchiveStream stream(file);
        WriteRecords(stream);
        // Both counters stay 0 even after three chunks were written, so they cannot be used to
        // measure the output.
        EXPECT_EQ(0u, stream.GetTotalStreamSize());
        EXPECT_EQ(0u, stream.GetTotalBytesProcessed());
        EXPECT_EQ(1, stream.IsValid());
    }
    // The stream leaves the file open for its owner.
    EXPECT_EQ(0, std::fputc('!', file) == EOF);
    // Closing flushes what is still buffered, so it must come before ReadText.
    std::fclose(file);
    const std::string expected = ReadText(viaFile);
    // Without this check two empty outputs would pass as equal.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(expected + "!", ReadText(viaArchive));
}

TEST(ArchiveStream, ReadsSeeAnEmptyStream)
{
    std::FILE* file = std::tmpfile();
    ASSERT_NE(nullptr, file);
    // Real bytes are put in and the position is set back to the start, so a stream that did pass
    // reads on to the file would return them and fail.
    std::fputs("bytes that are there", file);
    std::rewind(file);
    CTxArchiveStream stream(file);
    char buffer[8] = {};
    EXPECT_EQ(0u, stream.ReadDirect(sizeof buffer, buffer));
    EXPECT_EQ(0, stream.IsChunk());
    EXPECT_EQ(0u, stream.ReadChunkHeader());
    EXPECT_EQ(0, stream.Rewind());
    std::fclose(file);
}
