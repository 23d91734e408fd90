// The preview picture of a level file: found after the preview record at any depth, and nothing
// from damaged files.
#include <fstream>

#include "CxImage.h"
#include "LevelFixture.h"
#include "SetThumbnail.h"
#include "editor_test_fixture.h"

using namespace editor;
using namespace txfixture;
namespace fs = std::filesystem;

namespace
{
class Thumbnail : public ::testing::Test
{
protected:
    std::string Write(const Bytes& bytes)
    {
        const fs::path path = m_temp.Path() / ("level" + std::to_string(m_nFiles++) + ".txl");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    const ScopedTempFolder m_temp{"editor-thumbnail"};
    int m_nFiles = 0;
};
} // namespace

TEST_F(Thumbnail, ThePictureAfterThePreviewRecordAtAnyDepth)
{
    const Bytes picture = Encode(Pattern(6, 4), ZEL_IMAGE_FORMAT_PNG);
    const Bytes decoy = Encode(Pattern(3, 3), ZEL_IMAGE_FORMAT_PNG);
    std::unique_ptr<CxImage> image = LoadSetThumbnail(Write(Level(picture)));
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(6u, image->GetWidth());
    EXPECT_EQ(4u, image->GetHeight());

    // An image record before the preview record is skipped; the picture then sits deeper.
    const Bytes nested =
        Container(kLevelRoot, "",
                  {ImageRecord(decoy), Container(0x80000300u, "", {Record(kPreview, "", kTypeBinary, Bytes(4))}),
                   Container(0x80000301u, "", {Container(0x80000302u, "", {ImageRecord(picture)})})});
    image = LoadSetThumbnail(Write(nested));
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(6u, image->GetWidth());
}

TEST_F(Thumbnail, DamagedOrMissingPicturesGiveNothing)
{
    const Bytes picture = Encode(Pattern(6, 4), ZEL_IMAGE_FORMAT_PNG);
    const Bytes level = Level(picture);
    Bytes wrongSize = level;
    zelStoreLE32(wrongSize.data(), ZELDWORD(level.size() + 1000)); // the root claims more than the file holds
    Bytes deep = ImageRecord(picture);
    for (int i = 0; i < 400; ++i)
        deep = Container(kPreview, "", {deep});
    const Bytes cases[] = {
        Bytes(),
        Bytes(level.begin(), level.begin() + static_cast<std::ptrdiff_t>(level.size() / 2)),
        wrongSize,
        Level(Bytes()),
        Level(Bytes{1, 2, 3, 4, 5}),
        deep,
        Bytes(3, 0xFF),
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(nullptr, LoadSetThumbnail(Write(cases[i]))) << "case " << i;
    EXPECT_EQ(nullptr, LoadSetThumbnail((m_temp.Path() / "missing.txl").string()));
    EXPECT_EQ(nullptr, LoadSetThumbnail(m_temp.Path().string()));

    // Every cut of a good level ends with a picture or nothing, reading no byte past the end.
    for (std::size_t cut = 0; cut < level.size(); cut += 7)
        LoadSetThumbnail(Write(Bytes(level.begin(), level.begin() + static_cast<std::ptrdiff_t>(cut))));
}
