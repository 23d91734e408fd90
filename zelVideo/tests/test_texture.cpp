// Textures: target sizes and the resampling warning, the placeholder, formats through streams,
// bitmap ids, flags, comparison, and the device-free pixel rules GetBits and EnsureAlphaChannel
// share with every driver.
#include "video_test_support.h"

using namespace zelVideoNamespace;

namespace
{

using TextureTest = VideoTest;

// Loads encoded bytes into a fresh engine texture for the tests below. The flags go in before Load
// so that decoding already sees them, and the stream is released as soon as Load returns. The
// caller owns the returned reference and must Release the texture itself. A null name leaves the
// material unnamed, which changes the warning text.
CZelVTexture* LoadTexture(CZelVideoEngine* engine, const std::vector<std::uint8_t>& bytes, EMaterialType type,
                          const char* name = nullptr, int flags = 0)
{
    CZelVTexture* texture = engine->Internal_CreateTexture();
    texture->SetFlags(flags);
    CZelMemoryStream* stream = VideoTest::Stream(bytes, name);
    texture->Load(type, stream, 0);
    stream->Release();
    return texture;
}

// Each side is rounded up to a power of two and capped at 2048: 300 becomes 512, 200 becomes 256,
// 20 becomes 32, and 3000 becomes 2048 rather than 4096. The warning needs a resize and a side
// above 32, so 20x12 is resampled silently while 300x20 is reported for its width alone. A side of
// 1 is already a power of two and stays.
TEST_F(TextureTest, ImagesGoToPowerOfTwoSizesWithTheExactWarningAboveThirtyTwo)
{
    struct Case
    {
        std::uint32_t width, height, targetWidth, targetHeight;
        const char* name;
        const char* warning; // null: none
    };
    const Case cases[] = {
        {300, 200, 512, 256, "rock.png", "Warning: Resampling material 'rock.png'. Consider resizing to 512x256. "},
        {300, 20, 512, 32, nullptr, "Warning: Resampling unnamed material. Consider resizing to 512x32. "},
        {20, 12, 32, 16, "small.png", nullptr},
        {256, 256, 256, 256, "exact.png", nullptr},
        {3000, 1, 2048, 1, "wide.png", "Warning: Resampling material 'wide.png'. Consider resizing to 2048x1. "},
    };
    for (const Case& c : cases)
    {
        // The console collects messages across the cases, so the count is taken before the load
        // and only the difference is judged.
        const ZELDWORD before = console->GetMessageCount();
        CZelVTexture* texture = LoadTexture(engine, Encode(Pattern(c.width, c.height, false), ZEL_IMAGE_FORMAT_PNG),
                                            ZEL_MATERIAL_DETECT, c.name);
        EXPECT_EQ(texture->GetWidth(), c.targetWidth) << c.width;
        EXPECT_EQ(texture->GetHeight(), c.targetHeight) << c.width;
        ASSERT_NE(texture->GetImage(), nullptr);
        // The decoded image must have the target size too, not just the size that the texture
        // reports.
        EXPECT_EQ(texture->GetImage()->GetWidth(), c.targetWidth);
        EXPECT_EQ(texture->GetBpp(), 24u);
        const std::vector<std::string> messages = Messages();
        if (c.warning == nullptr)
            EXPECT_EQ(messages.size(), before);
        else
        {
            // The size check has to stop the test on failure, because calling back() on an empty
            // vector is undefined.
            ASSERT_EQ(messages.size(), before + 1);
            EXPECT_EQ(messages.back(), c.warning);
        }
        texture->Release();
    }
}

TEST_F(TextureTest, LargeImagesAreCappedAtTwentyFortyEight)
{
    // 4096 is itself a power of two, so rounding alone would keep it and only the upper limit can
    // bring the sides down to 2048.
    CZelVTexture* texture =
        LoadTexture(engine, Encode(CxImage(4096, 4096, 24), ZEL_IMAGE_FORMAT_PNG), ZEL_MATERIAL_PNG);
    EXPECT_EQ(texture->GetWidth(), 2048u);
    EXPECT_EQ(texture->GetHeight(), 2048u);
    texture->Release();
}

void ExpectPlaceholder(CZelVTexture* texture)
{
    ASSERT_NE(texture->GetImage(), nullptr);
    EXPECT_EQ(texture->GetWidth(), 4u);
    EXPECT_EQ(texture->GetHeight(), 4u);
    EXPECT_EQ(texture->GetBpp(), 24u);
    for (std::uint32_t x = 0; x < 4; ++x)
        for (std::uint32_t y = 0; y < 4; ++y)
        {
            std::uint8_t r, g, b, a;
            texture->GetImage()->GetPixelColor(x, y, r, g, b, a);
            // Red, green and blue alternate down the columns: pixel (1, 0) gives 4 % 3 = 1 and is
            // green, (0, 2) gives 2 and is blue, and (3, 3) gives 15 % 3 = 0 and is red again.
            const int colour = int(4 * x + y) % 3;
            EXPECT_EQ((std::vector<int>{r, g, b}),
                      (std::vector<int>{colour == 0 ? 255 : 0, colour == 1 ? 255 : 0, colour == 2 ? 255 : 0}));
        }
}

TEST_F(TextureTest, UndecodableDataGivesThePlaceholderButAnUnknownBitmapIdGivesNothing)
{
    // Cutting the file in half keeps the PNG signature at its front, so the data is recognised as
    // PNG and the failure comes later, while decoding.
    std::vector<std::uint8_t> corrupt = Encode(Pattern(16, 16, false), ZEL_IMAGE_FORMAT_PNG);
    corrupt.resize(corrupt.size() / 2);
    CZelVTexture* texture = LoadTexture(engine, corrupt, ZEL_MATERIAL_PNG);
    ExpectPlaceholder(texture);
    texture->Release();
    // A GIF signature and a 1x1 screen size with no image block behind them. Detection finds
    // nothing it can load and must fall back to the placeholder too.
    const std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
    texture = LoadTexture(engine, gif, ZEL_MATERIAL_DETECT);
    ExpectPlaceholder(texture);
    texture->Release();

    // The bytes are an id stored low byte first, here 0x0EADBEEF, which no bitmap was registered
    // under. Unlike broken image data this leaves the texture without an image and with width 0.
    const std::vector<std::uint8_t> unknownId = {0xEF, 0xBE, 0xAD, 0x0E};
    texture = LoadTexture(engine, unknownId, ZEL_MATERIAL_BITMAP);
    EXPECT_EQ(texture->GetImage(), nullptr);
    EXPECT_EQ(texture->GetWidth(), 0u);
    texture->Release();
    texture = LoadTexture(engine, {1, 2}, ZEL_MATERIAL_BITMAP); // shorter than an id
    EXPECT_EQ(texture->GetImage(), nullptr);
    texture->Release();
}

TEST_F(TextureTest, RegisteredBitmapsLoadThroughTheirIdInAMaterial)
{
    // The pattern is made with an alpha plane so that the 32 bits checked below prove that alpha
    // came along with the colours.
    const CxImage image = Pattern(8, 8, true);
    const ZELHBITMAP id = image.MakeBitmap();
    // A bitmap stream holds no pixels, only the id as four bytes with the lowest first. The 4
    // passed to Load below matches that length.
    const std::vector<std::uint8_t> stream = {std::uint8_t(id), std::uint8_t(id >> 8), std::uint8_t(id >> 16),
                                              std::uint8_t(id >> 24)};
    CZelVMaterial* material = engine->CreateMaterial(nullptr, nullptr, nullptr);
    CZelMemoryStream* s = Stream(stream);
    material->Load(ZEL_MATERIAL_BITMAP, s, 4, 0, 0);
    s->Release();
    ASSERT_NE(material->GetTexture(0), nullptr);
    EXPECT_EQ(material->GetTexture(0)->GetWidth(), 8u);
    EXPECT_EQ(material->GetTexture(0)->GetBpp(), 32u);      // the copy kept its alpha
    EXPECT_EQ(engine->GetUnboundMaterials().GetSize(), 0u); // bitmap loads queue no binding
    // The test made the bitmap with MakeBitmap and so has to delete it; releasing the material is
    // a separate step.
    CxImage::DeleteBitmap(id);
    material->Release();
}

TEST_F(TextureTest, FormatsDecodeThroughStreamsWithTheirOwnRules)
{
    // An 8-bit palette bitmap becomes 24 bits per pixel.
    std::vector<std::uint8_t> bmp(14 + 40 + 8 + 8, 0);
    // The buffer is a 14-byte file header, a 40-byte info header, two palette entries of 4 bytes,
    // and two rows of 2 pixels padded to 4 bytes each. It starts zeroed, so only fields with other
    // values are set here.
    bmp[0] = 'B';
    bmp[1] = 'M';
    // Offset of the pixel data: 14 + 40 + 8 = 62, the same place where the first index is written
    // below.
    bmp[10] = 62;
    bmp[14] = 40;
    // Width and height are 2 and 2, followed by one plane, 8 bits per pixel, and a palette of 2
    // colours. All of them fit in the low byte of their little-endian fields.
    bmp[18] = 2;
    bmp[22] = 2;
    bmp[26] = 1;
    bmp[28] = 8;
    bmp[46] = 2;
    bmp[54 + 4] = 255; // palette entry 1: blue
    bmp[62] = 1;
    CZelVTexture* texture = LoadTexture(engine, bmp, ZEL_MATERIAL_DETECT);
    ASSERT_NE(texture->GetImage(), nullptr);
    EXPECT_EQ(texture->GetBpp(), 24u);
    // BMP rows run bottom-up and the first stored pixel uses palette entry 1, so the image starts
    // with that pixel. Its first byte is the blue channel, hence 255.
    EXPECT_EQ(texture->GetImage()->GetBits()[0], 255);
    texture->Release();

    // TGA has no signature: an image stream whose name ends in .TGA is read as TGA.
    const std::vector<std::uint8_t> tga = Encode(Pattern(8, 4, true), ZEL_IMAGE_FORMAT_TGA);
    // The type only says that this is some image, so the name has to decide. Upper case is tried
    // here through a texture and lower case below through a material, and both must be recognised.
    texture = LoadTexture(engine, tga, ZEL_MATERIAL_IMAGE, "SKY.TGA");
    EXPECT_EQ(texture->GetWidth(), 8u);
    EXPECT_EQ(texture->GetBpp(), 32u);
    texture->Release();
    CZelVMaterial* material = engine->CreateMaterial(nullptr, nullptr, nullptr);
    CZelMemoryStream* s = Stream(tga, "sky.tga");
    material->Load(ZEL_MATERIAL_IMAGE, s, 0, 0, 0);
    s->Release();
    EXPECT_EQ(material->GetTexture(0)->GetWidth(), 8u);
    material->Release();

    // A 24-bit image under flag 2 or 4 reports 32 bits per pixel.
    for (int flag : {CZelVTexture::kFlagOpaque, CZelVTexture::kFlagColorKey})
    {
        // JPEG carries no alpha of its own, so the 32 bits can only come from the flag.
        texture =
            LoadTexture(engine, Encode(Pattern(4, 4, false), ZEL_IMAGE_FORMAT_JPEG), ZEL_MATERIAL_JPEG, nullptr, flag);
        EXPECT_EQ(texture->GetBpp(), 32u) << flag;
        texture->Release();
    }
    // Empty streams load nothing.
    texture = LoadTexture(engine, {}, ZEL_MATERIAL_PNG);
    EXPECT_EQ(texture->GetImage(), nullptr);
    texture->Release();
}

// Compare answers 1 for equal textures and 0 otherwise, a null argument included. Both textures
// are loaded from identical bytes, so the changed handle is the only difference left.
TEST_F(TextureTest, TexturesDifferingOnlyInTheirDeviceHandleCompareUnequal)
{
    CZelVTexture* a = LoadTexture(engine, Encode(Pattern(4, 4, false), ZEL_IMAGE_FORMAT_PNG), ZEL_MATERIAL_PNG);
    CZelVTexture* b = LoadTexture(engine, Encode(Pattern(4, 4, false), ZEL_IMAGE_FORMAT_PNG), ZEL_MATERIAL_PNG);
    EXPECT_EQ(a->Compare(b), 1);
    b->SetDeviceHandle(5);
    EXPECT_EQ(a->Compare(b), 0);
    EXPECT_EQ(a->Compare(nullptr), 0);
    a->Release();
    b->Release();
}

// Alpha follows the flags when GetBits expands 24-bit pixels. Under the colour key a pixel is
// clear only if none of its channels exceeds 2: (2,2,2) and (1,1,1) get alpha 0, while a single 3
// as in (3,0,0) or (0,3,0) makes it opaque. The opaque flag overrides this and gives 255
// throughout.
TEST_F(TextureTest, GetBitsAppliesTheAlphaRulesOverTightRows)
{
    // 3 pixels a row: 9-byte rows at 24 bits, which no padding may disturb.
    const std::uint8_t pixels[2][9] = {{2, 2, 2, 3, 0, 0, 0, 0, 9}, {200, 100, 50, 1, 1, 1, 0, 3, 0}};
    struct Case
    {
        int flags;
        std::vector<int> alphas;
    };
    const Case cases[] = {
        {0, {0, 255, 255, 255, 0, 255}}, // no alpha plane: colour key
        {CZelVTexture::kFlagColorKey, {0, 255, 255, 255, 0, 255}},
        {CZelVTexture::kFlagOpaque, {255, 255, 255, 255, 255, 255}},
    };
    for (const Case& c : cases)
    {
        CZelVTexture* texture = engine->Internal_CreateTexture();
        texture->SetFlags(c.flags);
        texture->Load(3, 2, 24, pixels);
        // The pixels were loaded with 3 bytes each; at 32 bits per pixel GetBits writes 4. The
        // buffer is therefore 3 * 2 * 4 = 24 bytes, plus one guard byte that must keep its 0xEE.
        texture->SetBpp(32);
        std::vector<std::uint8_t> out(3 * 2 * 4 + 1, 0xEE);
        texture->GetBits(out.data());
        EXPECT_EQ(out.back(), 0xEE); // nothing past the buffer
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_EQ(out[i * 4 + 3], c.alphas[i]) << "flags " << c.flags << " pixel " << i;
            // Maps the running pixel number back to the source: pixel 4 is row 1, byte 3. A row
            // padded to 12 bytes would shift the second row and fail here.
            EXPECT_EQ(out[i * 4], pixels[i / 3][(i % 3) * 3]);
        }
        texture->Release();
    }
    // The image's own alpha without flags.
    const std::uint8_t withAlpha[8] = {10, 20, 30, 40, 50, 60, 70, 80};
    // With 32-bit input and no flags, colours and alpha must come back byte for byte, with no
    // colour key applied.
    CZelVTexture* texture = engine->Internal_CreateTexture();
    texture->Load(2, 1, 32, withAlpha);
    std::uint8_t out[8] = {};
    texture->GetBits(out);
    EXPECT_EQ(std::vector<int>(out, out + 8), std::vector<int>(withAlpha, withAlpha + 8));
    // A null target must be tolerated; the call passes if it simply returns.
    texture->GetBits(nullptr);
    texture->Release();
}

TEST_F(TextureTest, EnsureAlphaChannelMakesThirtyTwoBitsByTheFlags)
{
    const std::uint8_t pixels[6] = {2, 2, 2, 3, 0, 0}; // (2,2,2) clear, (3,0,0) opaque
    for (int flags : {0, CZelVTexture::kFlagOpaque})
    {
        CZelVTestTexture texture(engine);
        texture.AddRef(); // on the stack: never released to zero
        texture.Load(2, 1, 24, pixels);
        // After Bind the main memory image is gone, so EnsureAlphaChannel has to fetch the pixels
        // back from the device before it can add a plane.
        ASSERT_EQ(texture.Bind(), 1); // the pixels live on the device only
        texture.SetFlags(flags);
        texture.EnsureAlphaChannel();
        EXPECT_EQ(texture.GetBpp(), 32u);
        // The device copy was made from 24-bit pixels and no longer matches, so its handle must be
        // dropped.
        EXPECT_EQ(texture.GetDeviceHandle(), 0);
        ASSERT_NE(texture.GetImage(), nullptr);
        ASSERT_TRUE(texture.GetImage()->AlphaIsValid());
        const std::uint8_t* alpha = texture.GetImage()->AlphaGetPointer();
        // The same colour key limit as in GetBits: (2,2,2) is clear without flags, and the opaque
        // flag turns it to 255.
        EXPECT_EQ(alpha[0], flags ? 255 : 0);
        EXPECT_EQ(alpha[1], 255);
        texture.EnsureAlphaChannel(); // already 32 bits: nothing
        EXPECT_EQ(texture.GetBpp(), 32u);
    }
}

TEST_F(TextureTest, DeviceCopiesComeBackToMainMemoryAndCopiesTakeThePixels)
{
    // The cast relies on the test engine creating its textures as CZelVTestTexture.
    CZelVTestTexture* texture = static_cast<CZelVTestTexture*>(
        LoadTexture(engine, Encode(Pattern(8, 8, false), ZEL_IMAGE_FORMAT_PNG), ZEL_MATERIAL_PNG));
    // A row is 8 * 3 = 24 bytes, a multiple of four, so the rows lie without padding and 8 * 8 * 3
    // bytes cover the whole image.
    const std::vector<std::uint8_t> before(texture->GetImage()->GetBits(), texture->GetImage()->GetBits() + 8 * 8 * 3);
    texture->Bind();
    EXPECT_EQ(texture->GetImage(), nullptr);
    CZelVTexture* copy = engine->Internal_CreateTexture();
    // The copy gets a different environment first, so that finding MODULATE afterwards proves Copy
    // took over the source's setting along with the pixels.
    copy->SetTexEnv(CZelVTexture::TEXENV_ADD);
    copy->Copy(texture);
    ASSERT_NE(copy->GetImage(), nullptr);
    EXPECT_EQ(copy->GetTexEnv(), CZelVTexture::TEXENV_MODULATE);
    EXPECT_EQ(std::vector<std::uint8_t>(copy->GetImage()->GetBits(), copy->GetImage()->GetBits() + before.size()),
              before);
    texture->EnsureBitsInMainMemory();
    ASSERT_NE(texture->GetImage(), nullptr);
    // Dropping the main memory pixels is only acceptable while the device holds them, which is why
    // the handle must still be positive afterwards.
    texture->EnsureNotBitsInMainMemory();
    EXPECT_EQ(texture->GetImage(), nullptr);
    EXPECT_GT(texture->GetDeviceHandle(), 0);
    texture->Unload();
    EXPECT_EQ(texture->GetDeviceHandle(), 0);
    copy->Release();
    texture->Release();
}

TEST_F(TextureTest, ThumbnailsAreResampledTwentyFourBitPixels)
{
    CZelVMaterial* material = engine->CreateMaterial(nullptr, nullptr, nullptr);
    // One flat colour makes the expected result independent of how the resampling weighs
    // neighbouring pixels.
    CxImage flat(16, 16, 24);
    for (std::uint32_t y = 0; y < 16; ++y)
        for (std::uint32_t x = 0; x < 16; ++x)
            flat.SetPixelColor(x, y, 10, 20, 30);
    CZelMemoryStream* s = Stream(Encode(flat, ZEL_IMAGE_FORMAT_PNG));
    material->Load(ZEL_MATERIAL_PNG, s, 0, 0, 0);
    s->Release();
    // The thumbnail is 5 * 3 pixels of 3 bytes, 45 in all, followed by one guard byte.
    std::vector<std::uint8_t> out(5 * 3 * 3 + 1, 0xEE);
    engine->Internal_GetThumbnail(material, out.data(), 5, 3);
    // Blue comes first in the output, so byte 0 is 30, and byte 44, the red of the last pixel, is
    // 10.
    EXPECT_EQ(out[0], 30);
    EXPECT_EQ(out[44], 10);
    EXPECT_EQ(out.back(), 0xEE);
    // A null material must not bring the call down; what it leaves in the buffer is not checked.
    engine->Internal_GetThumbnail(nullptr, out.data(), 5, 3);
    material->Release();
}

} // namespace
