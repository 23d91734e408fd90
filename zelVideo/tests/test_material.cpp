// Materials: defaults, clamping, layers, copy and comparison, program texts, and the material
// file written by the shared writer and read back by LoadZelMaterial, whole and damaged.
#include <cstring>

#include "video_test_support.h"
#include "zelVMath.h"

using namespace zelVideoNamespace;

namespace
{

using MaterialTest = VideoTest;

// Holds copies of the name and the payload, so a record stays usable after the file bytes are
// gone.
struct Record
{
    ZELDWORD tag;
    std::string name;
    ZELDWORD type;
    std::vector<std::uint8_t> data;
};

// The child records of a material root, as stored.
std::vector<Record> Children(const std::vector<std::uint8_t>& bytes)
{
    std::vector<Record> out;
    ZelChunkHeader root;
    // An unreadable root gives an empty list, which the callers notice through their checks on the
    // record count.
    if (zelParseChunkHeader(bytes.data(), bytes.size(), root) != ZEL_CHUNK_OK)
        return out;
    std::size_t at = root.headerSize;
    // The walk is bounded by the size in the root's header, not by the buffer, so bytes after the
    // root are not taken for children.
    while (at < root.size)
    {
        ZelChunkHeader h;
        // A damaged child ends the walk, since its size can't be used to find the next one; the
        // records before it are kept.
        if (zelParseChunkHeader(bytes.data() + at, root.size - at, h) != ZEL_CHUNK_OK)
            break;
        const std::uint8_t* data = bytes.data() + at + h.headerSize;
        // The name is built from pointer and length, so it does not depend on a terminating NUL.
        out.push_back(Record{h.tag, std::string(h.name, h.nameLength), h.type,
                             std::vector<std::uint8_t>(data, data + h.dataSize)});
        at += h.size;
    }
    return out;
}

// Passes the image through a PNG encoding and the normal loading path, so layer 0 is made as it
// would be from a real file. The caller owns the material and must release it.
CZelVMaterial* MaterialWithImage(CZelVideoEngine* engine, const CxImage& image, const char* name)
{
    CZelVMaterial* material = engine->CreateMaterial(name, nullptr, nullptr);
    const std::vector<std::uint8_t> png = VideoTest::Encode(image, ZEL_IMAGE_FORMAT_PNG);
    CZelMemoryStream* stream = VideoTest::Stream(png);
    material->Load(ZEL_MATERIAL_PNG, stream, 0, 0, 0);
    stream->Release();
    return material;
}

// Reads a material file into a new, unnamed material, which the caller must release. The result of
// the load is not looked at, so damaged files can go through here too.
CZelVMaterial* Reload(CZelVideoEngine* engine, const std::vector<std::uint8_t>& bytes)
{
    CZelVMaterial* material = engine->CreateMaterial(nullptr, nullptr, nullptr);
    CZelMemoryStream* stream = VideoTest::Stream(bytes);
    material->LoadZelMaterial(stream, long(bytes.size()));
    stream->Release();
    return material;
}

TEST_F(MaterialTest, NewMaterialHasTheDefaultsAndColoursAreClamped)
{
    CZelVMaterial* m = engine->CreateMaterial(nullptr, nullptr, nullptr);
    // The extra parentheses are needed because the preprocessor would otherwise split the macro
    // argument at the commas inside the braces.
    EXPECT_TRUE((m->GetAmbientColor() == Color4{0.5f, 0.5f, 0.5f, 1.0f}));
    EXPECT_TRUE((m->GetDiffuseColor() == Color4{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_TRUE((m->GetSpecularColor() == Color4{1.0f, 1.0f, 1.0f, 0.0f}));
    EXPECT_EQ(m->GetShininess(), 10.0f);
    EXPECT_EQ(m->GetAllowMipmapping(), 1);
    EXPECT_EQ(m->GetZeroAlphaPelsTransparent(), 0);
    EXPECT_EQ(m->GetEnableShaders(), 0);
    EXPECT_EQ(m->IsValid(), 0);
    // Each component is clamped to 0..1 on its own, alpha included: 1.5 becomes 1, -0.2 becomes 0,
    // 0.3 stays and 2 becomes 1.
    m->SetAmbientColor(Color4{1.5f, -0.2f, 0.3f, 2.0f});
    EXPECT_TRUE((m->GetAmbientColor() == Color4{1.0f, 0.0f, 0.3f, 1.0f}));
    m->SetSpecularColor(Color4{-1.0f, 0.5f, 7.0f, -3.0f});
    EXPECT_TRUE((m->GetSpecularColor() == Color4{0.0f, 0.5f, 1.0f, 0.0f}));
    m->Release();
}

// Setting layer 3 of an empty material gives four layers. The three in between have no texture but
// do have usable defaults, MODULATE and an identity matrix.
TEST_F(MaterialTest, SettingALayerPastTheEndFillsTheLayersBetween)
{
    CZelVMaterial* m = engine->CreateMaterial(nullptr, nullptr, nullptr);
    CZelVTexture* texture = engine->Internal_CreateTexture();
    texture->SetTexEnv(CZelVTexture::TEXENV_DECAL);
    m->SetTexture(3, texture);
    ASSERT_EQ(m->GetTextureCount(), 4u);
    float identity[16];
    MatrixIdentity(identity);
    for (ZELDWORD i = 0; i < 3; ++i)
    {
        EXPECT_EQ(m->GetTexture(i), nullptr);
        EXPECT_EQ(m->GetTexEnv(i), CZelVTexture::TEXENV_MODULATE);
        EXPECT_EQ(std::memcmp(m->GetTexMatrix(i), identity, sizeof identity), 0);
    }
    EXPECT_EQ(m->GetTexture(3), texture);
    // The layer takes its mode from the texture, which was set to DECAL before it was handed over.
    EXPECT_EQ(m->GetTexEnv(3), CZelVTexture::TEXENV_DECAL);
    // One reference belongs to this test and one to the layer, so each side releases its own.
    EXPECT_EQ(texture->GetRefCount(), 2);
    // Reading past the last layer gives null and, unlike SetTexture, adds no layers.
    EXPECT_EQ(m->GetTexture(4), nullptr);
    EXPECT_EQ(m->GetTexMatrix(4), nullptr);
    // Clearing a layer drops its reference and sets the mode to NONE, which differs from the
    // MODULATE of a layer that was only filled in.
    m->SetTexture(3, nullptr);
    EXPECT_EQ(m->GetTexEnv(3), CZelVTexture::TEXENV_NONE);
    EXPECT_EQ(texture->GetRefCount(), 1);
    texture->Release();
    m->Release();
}

TEST_F(MaterialTest, CopyTakesLayersAndLooksButNotSwitchesAndCompareSeesTheDifference)
{
    CZelVMaterial* source = MaterialWithImage(engine, Pattern(16, 8, false), "source");
    // Adds an empty second layer, so the copy has to cope with a layer without a texture.
    source->SetTexture(1, nullptr);
    source->SetDiffuseColor(Color4{0.1f, 0.2f, 0.3f, 0.4f});
    source->SetShininess(42.0f);
    source->SetZeroAlphaPelsTransparent(1);
    source->SetVertexShaderScript("vertex");
    source->SetMaterialMode(ZEL_MATERIAL_MODE_ENV_MIRROR);
    CZelVMaterial* copy = engine->CreateMaterial(nullptr, nullptr, nullptr);
    copy->Copy(source);
    ASSERT_EQ(copy->GetTextureCount(), 2u);
    ASSERT_NE(copy->GetTexture(0), nullptr);
    // The copy has a texture object of its own, which is why the device handle can be changed
    // further down without touching the source.
    EXPECT_NE(copy->GetTexture(0), source->GetTexture(0));
    EXPECT_EQ(copy->GetTexture(0)->GetWidth(), 16u);
    EXPECT_EQ(copy->GetTexture(1), nullptr);
    EXPECT_TRUE(copy->GetDiffuseColor() == source->GetDiffuseColor());
    EXPECT_STREQ(copy->GetVertexShaderScript().GetString(), "vertex");
    EXPECT_EQ(copy->GetMaterialMode(), ZEL_MATERIAL_MODE_ENV_MIRROR);
    // Shininess and the zero-alpha switch keep the defaults of the new material, although the
    // source has 42 and 1.
    EXPECT_EQ(copy->GetShininess(), 10.0f);
    EXPECT_EQ(copy->GetZeroAlphaPelsTransparent(), 0);
    // Here 1 means equal and 0 different. The copy compares as different until both values that
    // Copy leaves out are set by hand.
    EXPECT_EQ(copy->Compare(source), 0); // shininess and switch differ
    copy->SetShininess(42.0f);
    copy->SetZeroAlphaPelsTransparent(1);
    EXPECT_EQ(copy->Compare(source), 1);
    copy->GetTexture(0)->SetDeviceHandle(99); // only the device handle differs
    EXPECT_EQ(copy->Compare(source), 0);

    CZelVMaterial* a = engine->CreateMaterial(nullptr, nullptr, nullptr);
    CZelVMaterial* b = engine->CreateMaterial(nullptr, nullptr, nullptr);
    a->SetTexture(1, nullptr);
    b->SetTexture(1, nullptr);
    EXPECT_EQ(a->Compare(b), 1); // two null layers each
    a->Release();
    b->Release();
    copy->Release();
    source->Release();
}

// A material whose program text changes is put in the engine's list of unbound materials, and
// BindPending empties that list. Setting the same text again must not queue it, unless the second
// argument forces it.
TEST_F(MaterialTest, SameProgramTextTwiceQueuesOnce)
{
    CZelVMaterial* m = engine->CreateMaterial(nullptr, nullptr, nullptr);
    m->SetPixelShaderScript("text");
    ASSERT_EQ(engine->GetUnboundMaterials().GetSize(), 1u);
    // The list must be empty before the text is repeated, or a count of 1 left from the first call
    // would hide what the second one does.
    engine->BindPending();
    m->SetPixelShaderScript("text");
    EXPECT_EQ(engine->GetUnboundMaterials().GetSize(), 0u);
    m->SetPixelShaderScript("text", 1);
    EXPECT_EQ(engine->GetUnboundMaterials().GetSize(), 1u);
    m->Release();
}

TEST_F(MaterialTest, FileRoundTripKeepsTheMaterialAndWritesRecordsInOrder)
{
    CZelVMaterial* m = MaterialWithImage(engine, Pattern(16, 16, true), "marble");
    m->SetCategory("Stone");
    m->SetShininess(33.0f);
    m->SetAmbientColor(Color4{0.1f, 0.2f, 0.3f, 0.4f});
    m->SetAllowMipmapping(0);
    m->SetEnableShaders(1);
    // The byte 0xE9 lies outside ASCII and must come back unchanged, so the text has to be stored
    // as raw bytes without conversion.
    m->SetPixelShaderScript("void main() {}\n\xE9");
    m->SetMaterialMode(ZEL_MATERIAL_MODE_PERFECT_MIRROR);
    float matrix[16];
    MatrixIdentity(matrix);
    // Any value that differs from the identity would do: a matrix record lost on the way would
    // leave the default and fail the comparison below.
    matrix[12] = 0.5f;
    m->SetTexMatrix(0, matrix);
    // All eight bytes differ, so a date cut to 32 bits or with swapped halves would be noticed.
    m->GetTexture(0)->SetLastModifiedDate(0x0102030405060708LL);
    // The normal map goes in as BMP and is left to format detection; the saved record below is
    // PNG, so Save encodes the pixels anew and does not keep the source file.
    CZelMemoryStream* normalStream = Stream(Encode(Pattern(8, 8, false), ZEL_IMAGE_FORMAT_BMP));
    m->LoadNormalMap(ZEL_MATERIAL_DETECT, normalStream, 0);
    normalStream->Release();

    CZelChunkSet* set = m->Save(1);
    ASSERT_NE(set, nullptr);
    const std::vector<std::uint8_t> bytes = Bytes(set);
    delete set;
    const std::vector<Record> records = Children(bytes);
    // The order is part of the format being tested. The vertex program has its record even though
    // no text was set, so a reader finds both programs in each file of this kind.
    const std::vector<ZELDWORD> order = {ZEL_CHUNK_GUID,
                                         ZEL_CHUNK_MATERIAL_CATEGORY,
                                         ZEL_CHUNK_MATERIAL_IMAGE,
                                         ZEL_CHUNK_MATERIAL_TEXMATRIX,
                                         ZEL_CHUNK_MATERIAL_MODIFIED,
                                         ZEL_CHUNK_MATERIAL_ENABLE_SHADERS,
                                         ZEL_CHUNK_MATERIAL_VERTEX_PROGRAM,
                                         ZEL_CHUNK_MATERIAL_PIXEL_PROGRAM,
                                         ZEL_CHUNK_MATERIAL_SHININESS,
                                         ZEL_CHUNK_MATERIAL_COLORS,
                                         ZEL_CHUNK_MATERIAL_ZERO_ALPHA,
                                         ZEL_CHUNK_MATERIAL_MIPMAPPING,
                                         ZEL_CHUNK_MATERIAL_NORMAL_MAP,
                                         ZEL_CHUNK_MATERIAL_MODE};
    ASSERT_EQ(records.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(records[i].tag, order[i]) << i;
    // The category is carried by the record's name alone, hence the empty payload.
    EXPECT_EQ(records[1].name, "Stone");
    EXPECT_TRUE(records[1].data.empty());
    EXPECT_EQ(records[2].name, "marble");
    EXPECT_EQ(CxImage::DetectFormat(records[2].data.data(), records[2].data.size()), ZEL_IMAGE_FORMAT_PNG);
    EXPECT_EQ(records[6].data, std::vector<std::uint8_t>{0}); // empty program: one NUL byte
    EXPECT_EQ(CxImage::DetectFormat(records[12].data.data(), records[12].data.size()), ZEL_IMAGE_FORMAT_PNG);

    CZelVMaterial* back = Reload(engine, bytes);
    // Compare returns 1 for equal materials; what it may not cover, such as GUID, category and
    // date, is checked one by one below.
    EXPECT_EQ(back->Compare(m), 1);
    EXPECT_TRUE(back->GetGUID() == m->GetGUID());
    EXPECT_STREQ(back->GetCategory().GetString(), "Stone");
    EXPECT_STREQ(back->GetPixelShaderScript().GetString(), "void main() {}\n\xE9");
    EXPECT_EQ(back->GetEnableShaders(), 1);
    EXPECT_EQ(std::memcmp(back->GetTexMatrix(0), matrix, sizeof matrix), 0);
    EXPECT_EQ(back->GetTexture(0)->GetLastModifiedDate(), 0x0102030405060708LL);
    ASSERT_NE(back->GetNormalMap(), nullptr);
    EXPECT_EQ(back->GetNormalMap()->GetWidth(), 8u);
    EXPECT_EQ(back->GetNormalMap()->GetFlags(), 0);
    // Byte-exact: saving the material read back gives the same file.
    CZelChunkSet* again = back->Save(1);
    ASSERT_NE(again, nullptr);
    // The image record carries the material's name, and Reload creates its material without one,
    // so the name is set again before the bytes are compared.
    back->SetName("marble");
    delete again;
    again = back->Save(1);
    EXPECT_EQ(Bytes(again), bytes);
    delete again;
    back->Release();
    m->Release();
}

TEST_F(MaterialTest, WriterEncodesLayerZeroByTheAlphaFlagAndReadsBackFromTheDevice)
{
    CZelVMaterial* m = MaterialWithImage(engine, Pattern(16, 8, false), "plain");
    // With 0 the image of layer 0 is written as BMP, with 1 as PNG.
    CZelChunkSet* bmp = m->Save(0);
    ASSERT_NE(bmp, nullptr);
    const std::vector<Record> records = Children(Bytes(bmp));
    delete bmp;
    ASSERT_GE(records.size(), 3u);
    // No category was set here, so the image is at index 1, one place earlier than in the round
    // trip above.
    EXPECT_EQ(CxImage::DetectFormat(records[1].data.data(), records[1].data.size()), ZEL_IMAGE_FORMAT_BMP);

    // Bound: the pixels live on the simulated device only and are read back for saving.
    engine->BindPending();
    CZelVTexture* layer = m->GetTexture(0);
    ASSERT_EQ(layer->GetImage(), nullptr);
    ASSERT_GT(layer->GetDeviceHandle(), 0);
    // Clears what creating and binding have logged, so the comparison below sees only the calls
    // made by Save.
    engine->ClearCallLog();
    CZelChunkSet* set = m->Save(1);
    ASSERT_NE(set, nullptr);
    // Saving a bound material has to fetch the pixels from the device, since the layer has no
    // image in main memory any more.
    EXPECT_EQ(engine->GetCallLog(), (std::vector<std::string>{"Save(plain)", "Internal_LoadRawBits"}));
    EXPECT_EQ(layer->GetImage(), nullptr); // no main-memory copy kept
    CZelVMaterial* back = Reload(engine, Bytes(set));
    delete set;
    ASSERT_NE(back->GetTexture(0)->GetImage(), nullptr);
    CxImage expected = Pattern(16, 8, false);
    std::uint8_t r, g, b, a, r2, g2, b2, a2;
    // The last pixel of the 16 x 8 image is the one most easily missed by a wrong width, row order
    // or size.
    back->GetTexture(0)->GetImage()->GetPixelColor(15, 7, r, g, b, a);
    expected.GetPixelColor(15, 7, r2, g2, b2, a2);
    // Only red, green and blue are compared; alpha is read because GetPixelColor returns it along
    // with them.
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{r2, g2, b2}));
    back->Release();

    CZelVMaterial* empty = engine->CreateMaterial(nullptr, nullptr, nullptr);
    // Save needs a texture in layer 0: it returns null both when there is no layer and when the
    // layer is there but empty, so callers must check the result.
    EXPECT_EQ(empty->Save(1), nullptr); // no layer 0
    empty->SetTexture(0, nullptr);
    EXPECT_EQ(empty->Save(1), nullptr);
    empty->Release();
    m->Release();
}

TEST_F(MaterialTest, ZeroAlphaOverATwentyFourBitImageLoadsAsThirtyTwoWithTheColourKey)
{
    CZelVMaterial* m = MaterialWithImage(engine, Pattern(8, 8, false), "keyed");
    m->SetZeroAlphaPelsTransparent(1);
    CZelChunkSet* set = m->Save(0);
    // In the file the zero-alpha record comes after the image, so the loaded layer must get its 32
    // bits and colour key although the switch is read later than the pixels.
    CZelVMaterial* back = Reload(engine, Bytes(set));
    delete set;
    CZelVTexture* layer = back->GetTexture(0);
    EXPECT_EQ(layer->GetBpp(), 32u);
    // Masked with the flag itself, so other flags may be set without failing the test.
    EXPECT_EQ(layer->GetFlags() & CZelVTexture::kFlagColorKey, CZelVTexture::kFlagColorKey);
    back->Release();
    m->Release();
}

TEST_F(MaterialTest, FileWithoutImageOrWithOddRecordsLoadsWhatItCan)
{
    CZelChunkSet root("odd", ZEL_CHUNK_MATERIAL);
    const float shortShininess[1] = {5.0f};
    // Two bytes cannot hold a float, so the shininess must keep its default of 10.
    root.Append(2, ZEL_CHUNK_MATERIAL_SHININESS, "", ZELVAR_FLOAT, shortShininess); // too short: skipped
    const ZELDWORD unknown = 77;
    root.Append(4, 0xC0000999u, "", ZELVAR_LONG, &unknown); // unknown tag: skipped
    // Twelve floats make the 48 bytes of the record. The first four are the ambient colour, and
    // their value of 2 shows that loading clamps as the setter does.
    const float colours[12] = {2, 2, 2, 2, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 0, 0};
    root.Append(48, ZEL_CHUNK_MATERIAL_COLORS, "", ZELVAR_FLOAT, colours);
    const char text[3] = {'a', 'b', 'c'}; // no terminating NUL
    // The reader has to end the text at the record's size of 3; looking for a NUL would run past
    // the payload.
    root.Append(3, ZEL_CHUNK_MATERIAL_VERTEX_PROGRAM, "", ZELVAR_STRING, text);
    CZelVMaterial* m = Reload(engine, Bytes(&root));
    // Without an image record there is still a layer 0 with a texture, but that has no image and a
    // width of 0, so code using it must check GetImage.
    ASSERT_EQ(m->GetTextureCount(), 1u);
    ASSERT_NE(m->GetTexture(0), nullptr);
    EXPECT_EQ(m->GetTexture(0)->GetImage(), nullptr);
    EXPECT_EQ(m->GetTexture(0)->GetWidth(), 0u);
    EXPECT_EQ(m->GetShininess(), 10.0f);
    EXPECT_TRUE((m->GetAmbientColor() == Color4{1, 1, 1, 1}));
    EXPECT_STREQ(m->GetVertexShaderScript().GetString(), "abc");
    m->Release();
}

// There are no expectations on the result: the test passes when each load returns and the material
// can still be released, whatever was read before the damage.
TEST_F(MaterialTest, TruncatedAndCorruptFilesEndCleanly)
{
    CZelVMaterial* m = MaterialWithImage(engine, Pattern(8, 8, true), "cut");
    CZelChunkSet* set = m->Save(1);
    const std::vector<std::uint8_t> whole = Bytes(set);
    delete set;
    for (std::size_t n = 0; n < whole.size(); n += 7)
    {
        std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(n));
        CZelVMaterial* partial = engine->CreateMaterial(nullptr, nullptr, nullptr);
        // At n = 0 a single zero byte stands in for the empty vector, so the shortest stream tried
        // has one byte.
        CZelMemoryStream* stream = Stream(cut.empty() ? std::vector<std::uint8_t>{0} : cut);
        // The length passed is that of the whole file, so the loader must stop at the real end of
        // the stream and not rely on the number it is given.
        partial->LoadZelMaterial(stream, long(whole.size())); // claims more than there is
        stream->Release();
        partial->Release();
    }
    // Sizes that point past the record, damaged names, flipped bytes.
    for (std::size_t i = 0; i < whole.size(); i += 5)
    {
        std::vector<std::uint8_t> bad = whole;
        // XOR with a nonzero value changes the byte whatever it was, so no round loads an
        // undamaged file. Steps of 5 reach headers as well as payloads.
        bad[i] ^= 0xA5;
        CZelVMaterial* damaged = Reload(engine, bad);
        damaged->Release();
    }
    m->Release();
}

} // namespace
