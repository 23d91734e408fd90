// The 3DF texture header: the checks of its four lines and the sizes they give; a 3DF texture
// loads no image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "video_test_support.h"
#include "zelV3DF.h"
#include "zelVTexture.h"

namespace
{

// Feeds hand-written 3DF headers from memory to the header reader, and one whole file to texture
// loading. A table pairs each header text with the expected verdict and, for accepted ones, the
// sizes. The caller owns the returned stream and must release it.
CZelMemoryStream* TextStream(const std::string& text)
{
    return new CZelMemoryStream(text.data(), ZELDWORD(text.size()), 1);
}

} // namespace

// Adds nothing of its own; the loading test needs the engine that the base fixture sets up.
class ThreeDFTest : public VideoTest
{};

TEST_F(ThreeDFTest, HeaderChecksAndSizes)
{
    // Rows with ok 0 carry zeros as sizes, which are never compared.
    struct Case
    {
        const char* name;
        std::string text;
        int ok;
        int width, height, levels;
    };
    // The larger lod number is the longer side and the aspect ratio shrinks the other: 256 with 8
    // 1 gives 256 by 32, with 1 4 gives 64 by 256. Levels count the halvings between the two lod
    // numbers, so 16 to 256 gives 4 and 1 to 256 gives 8, not 9.
    const Case cases[] = {
        {"square", "3df v1.1\nrgb565\nlod range: 1 256\naspect ratio: 1 1\n", 1, 256, 256, 8},
        {"wide", "3df v1.1\nrgb565\nlod range: 1 256\naspect ratio: 8 1\n", 1, 256, 32, 8},
        {"tall", "3df v1.1\nrgb565\nlod range: 1 256\naspect ratio: 1 4\n", 1, 64, 256, 8},
        {"CR LF line ends", "3df v1.1\r\nrgb565\r\nlod range: 16 256\r\naspect ratio: 1 1\r\n", 1, 256, 256, 4},
        {"one level", "3df v1.1\nrgb565\nlod range: 128 256\naspect ratio: 1 1\n", 1, 256, 256, 1},
        {"prefix before the tag", "xx 3df v1.1 yy\nrgb565\nlod range: 1 8\naspect ratio: 1 1\n", 1, 8, 8, 3},
        {"another pixel format", "3df v1.1\nargb4444\nlod range: 1 256\naspect ratio: 1 1\n", 0, 0, 0, 0},
        {"not 3df", "3df v1.0\nrgb565\nlod range: 1 256\naspect ratio: 1 1\n", 0, 0, 0, 0},
        {"one number", "3df v1.1\nrgb565\nlod range: 1\naspect ratio: 1 1\n", 0, 0, 0, 0},
        {"no aspect line", "3df v1.1\nrgb565\nlod range: 1 256\n", 0, 0, 0, 0},
        {"empty stream", "", 0, 0, 0, 0},
        {"smallest level 0", "3df v1.1\nrgb565\nlod range: 0 256\naspect ratio: 1 1\n", 0, 0, 0, 0},
        {"aspect 0", "3df v1.1\nrgb565\nlod range: 1 256\naspect ratio: 0 1\n", 0, 0, 0, 0},
        {"negative aspect", "3df v1.1\nrgb565\nlod range: 1 -2147483648\naspect ratio: 1 -1\n", 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        // Names the row in a failure message, since all rows share the same expectations.
        SCOPED_TRACE(c.name);
        CZelMemoryStream* stream = TextStream(c.text);
        Zel3DFHeader header;
        EXPECT_EQ(CZel3DF::ReadHeader(stream, header), c.ok);
        stream->Release();
        if (!c.ok)
            continue;
        EXPECT_EQ(header.width, c.width);
        EXPECT_EQ(header.height, c.height);
        EXPECT_EQ(header.levelCount, c.levels);
    }
}

TEST_F(ThreeDFTest, ATextureLoadedFrom3DFHasNoImage)
{
    std::string text = "3df v1.1\nrgb565\nlod range: 1 256\naspect ratio: 1 1\n";
    text.append(64, '\x55');
    CZelMemoryStream* stream = TextStream(text);
    // Checked separately because an empty texture alone would not show that the format was
    // recognised.
    EXPECT_EQ(CZelVideoEngine::DetectMaterialType(stream), zelVideoNamespace::ZEL_MATERIAL_3DF);
    CZelVTexture* texture = engine->Internal_CreateTexture();
    texture->Load(zelVideoNamespace::ZEL_MATERIAL_DETECT, stream, 0);
    EXPECT_EQ(texture->GetImage(), nullptr);
    EXPECT_EQ(texture->GetWidth(), 0u);
    texture->Release();
    stream->Release();
}
