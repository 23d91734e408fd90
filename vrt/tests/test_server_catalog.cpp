// The catalogue text of a content folder.
#include "server_test_support.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

using namespace servertest;

namespace
{

// Builds small folders on disk and compares the catalogue text made from them with an exact
// expected string. Every test gets a fresh temporary root with a content folder inside, so a test
// can also place files beside that folder, outside what is catalogued. Write fills the folder,
// Build asks for the text, and Crc supplies the checksums that the expected strings need.
class Catalog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vrt-catalog-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        folder = root + "/content";
        mkdir(folder.c_str(), 0700);
    }
    void TearDown() override
    {
        std::string command = "rm -rf '" + root + "'";
        ASSERT_EQ(system(command.c_str()), 0);
    }
    void Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
    }
    std::string Build(uint32_t flags, bool recursive)
    {
        // Widening byte by byte is right for ASCII alone, which holds for this path.
        std::u16string wide(folder.begin(), folder.end());
        return std::string(vrtContentBuildCatalog(wide.c_str(), flags, recursive).GetString8());
    }
    static uint32_t Crc(const std::string& bytes)
    {
        return vrtGetBlockChecksum(bytes.data(), uint32_t(bytes.size()), 1);
    }
    std::string root, folder;
};

} // namespace

TEST_F(Catalog, AFolderWithoutFilesGivesTheFlagsAlone)
{
    EXPECT_EQ(Build(9, true), "9");
    Write("empty.bin", "");
    mkdir((folder + "/sub").c_str(), 0700);
    EXPECT_EQ(Build(9, true), "9");
    EXPECT_EQ(Build(15, false), "15");
    std::u16string missing = u"/nonexistent/folder";
    EXPECT_EQ(std::string(vrtContentBuildCatalog(missing.c_str(), 9, true).GetString8()), "9");
}

TEST_F(Catalog, FilesInNameOrderWithTheSelectedFields)
{
    Write("b.bin", "bbb");
    Write("a", "aa");
    Write("empty.bin", "");
    mkdir((folder + "/sub").c_str(), 0700);
    mkdir((folder + "/sub/deeper").c_str(), 0700);
    Write("sub/c.txt", "cccc");
    Write("sub/deeper/d", "d");
    std::ofstream(root + "/outside.txt") << "secret";
    symlink((root + "/outside.txt").c_str(), (folder + "/link.txt").c_str());
    // This link leads back to the folder itself, so following it would walk the same files again.
    // Neither link may appear in the text.
    symlink(folder.c_str(), (folder + "/sub/loop").c_str());

    struct Case
    {
        uint32_t flags;
        bool recursive;
        std::string text;
    };
    const std::string crcA = std::to_string(Crc("aa")), crcB = std::to_string(Crc("bbb"));
    // The text opens with the flags in decimal. Flag 1 alone gives quoted names and 8 alone gives
    // sizes, so 9 (1 + 8) gives both; 15 adds the checksum twice between them.
    const Case cases[] = {
        {9, true, "9,\"a\",2,\"b.bin\",3,\"sub\\c.txt\",4,\"sub\\deeper\\d\",1"},
        {9, false, "9,\"a\",2,\"b.bin\",3"},
        {1, false, "1,\"a\",\"b.bin\""},
        {8, false, "8,2,3"},
        {15, false, "15,\"a\"," + crcA + "," + crcA + ",2,\"b.bin\"," + crcB + "," + crcB + ",3"},
        {0, false, "0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(Build(c.flags, c.recursive), c.text);
    }
}
