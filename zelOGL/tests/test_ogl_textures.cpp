// Textures and materials on the device: upload filters, read-back round trips with tight rows,
// the alpha rules, copies, and saving materials whose pixels live only in GL.
#include "ogl_test_support.h"

#include <GL/glu.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "CxImage.h"
#include "zelChunkSet.h"
#include "zelMemoryStream.h"
#include "zelOGLMaterial.h"
#include "zelOGLTexture.h"
#include "zelVMaterial.h"

using namespace zelVideoNamespace;

namespace
{

// Rows are tight, with no padding between them. The bytes run 11, 48, 85, 122 and so on; 37 is
// odd, so no value repeats within 256 bytes and a shifted row or swapped channel shows up in a
// comparison.
std::vector<unsigned char> Pattern(ZELDWORD width, ZELDWORD height, ZELDWORD bpp)
{
    std::vector<unsigned char> bits(std::size_t(width) * height * (bpp / 8));
    for (std::size_t i = 0; i < bits.size(); ++i)
        bits[i] = static_cast<unsigned char>((i * 37 + 11) & 0xFF);
    return bits;
}

// Gives each test its own context on top of the base fixture, with helpers that query GL directly
// about a texture.
class TextureTest : public OGLTest
{
protected:
    void SetUp() override
    {
        OGLTest::SetUp();
        // The engine is null when the base set-up did not get that far. The context then stays
        // null too, and TearDown skips it.
        if (engine != nullptr)
            context = MakeContext();
    }

    void TearDown() override
    {
        if (context != nullptr)
        {
            // The engine must let go of the context before it is destroyed, and the base TearDown
            // comes last because the engine is still needed here.
            engine->SetContext(nullptr);
            DestroyContext(context);
        }
        OGLTest::TearDown();
    }

    // An unnamed material owned by the test whose layer 0 holds the pixels.
    CZelVMaterial* MakeMaterial(ZELDWORD width, ZELDWORD height, ZELDWORD bpp, const void* bits, int flags = 0)
    {
        CZelVMaterial* material = engine->CreateMaterial(nullptr, static_cast<const CZelVMaterial*>(nullptr), nullptr);
        material->Load(width, height, bpp, bits, 0, flags);
        return material;
    }

    // The cast is unchecked: it relies on the engine making GL textures, and the material must
    // already have a layer 0.
    CZelVOpenGLTexture* Layer(CZelVMaterial* material)
    {
        return static_cast<CZelVOpenGLTexture*>(material->GetTexture(0));
    }

    // Binds the texture with a plain GL call and leaves it bound, so whatever was bound before is
    // lost. The handle must come from an upload: 0 would query GL's default texture.
    static GLint MinFilter(const CZelVTexture* texture)
    {
        GLint filter = 0;
        glBindTexture(GL_TEXTURE_2D, GLuint(texture->GetDeviceHandle()));
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        return filter;
    }

    // Width 0 means level 1 was never filled, so this tells whether mipmaps were built. For an 8 x
    // 8 texture with levels it would be 4.
    static GLint LevelOneWidth(const CZelVTexture* texture)
    {
        GLint width = 0;
        glBindTexture(GL_TEXTURE_2D, GLuint(texture->GetDeviceHandle()));
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &width);
        return width;
    }

    CZelVOpenGLContext* context = nullptr;
};

// Trilinear filtering needs both a material that allows mipmaps and a texture that is not a normal
// map; either one missing gives GL_NEAREST and no further levels.
TEST_F(TextureTest, UploadFiltersFollowTheNormalMapFlagAndTheMaterial)
{
    struct Case
    {
        int flags;
        int allowMipmapping;
        GLint minFilter;
        bool levels;
    };
    const Case cases[] = {
        {0, 1, GL_LINEAR_MIPMAP_LINEAR, true},
        {0, 0, GL_NEAREST, false},
        {CZelVTexture::kFlagNormalMap, 1, GL_NEAREST, false},
    };
    const std::vector<unsigned char> bits = Pattern(8, 8, 24);
    for (const Case& c : cases)
    {
        // Packs the row into one number for the failure message: flags 0 with mipmaps allowed
        // gives 1, without them 0.
        SCOPED_TRACE(c.flags * 10 + c.allowMipmapping);
        CZelVMaterial* material = MakeMaterial(8, 8, 24, bits.data(), c.flags);
        // Has to come before the upload, which picks the filter and builds the levels.
        material->SetAllowMipmapping(c.allowMipmapping);
        CZelVOpenGLTexture* texture = Layer(material);
        ASSERT_EQ(texture->Upload(context, material), 1);
        EXPECT_GT(texture->GetDeviceHandle(), 0);
        EXPECT_EQ(texture->GetImage(), nullptr) << "main memory is freed once on the device";
        EXPECT_EQ(MinFilter(texture), c.minFilter);
        EXPECT_EQ(LevelOneWidth(texture) > 0, c.levels);
        // A texture that already lives on the device is not uploaded again.
        const int name = texture->GetDeviceHandle();
        // The main-memory image is gone by now, so a second real upload would have no pixels to
        // send. It must report success and keep the GL name.
        EXPECT_EQ(texture->Upload(context, material), 1);
        EXPECT_EQ(texture->GetDeviceHandle(), name);
        material->Release();
    }
}

class MipmapsOffTest : public TextureTest
{
protected:
    std::vector<std::pair<const char*, ZELDWORD>> Settings() const override { return {{"EnableMipmapping", 0}}; }
};

// The material's own mipmap switch is left as created. Under the default settings such a material
// gets GL_LINEAR_MIPMAP_LINEAR, so the nearest filter here comes from the setting alone.
TEST_F(MipmapsOffTest, EveryTextureIsNearestWhenTheSettingIsOff)
{
    const std::vector<unsigned char> bits = Pattern(8, 8, 24);
    CZelVMaterial* material = MakeMaterial(8, 8, 24, bits.data());
    ASSERT_EQ(Layer(material)->Upload(context, material), 1);
    EXPECT_EQ(MinFilter(Layer(material)), GL_NEAREST);
    EXPECT_EQ(LevelOneWidth(Layer(material)), 0);
    material->Release();
}

TEST(SoftwareRendererTest, MesaSoftwareRasterizersAreKnownByTheirRendererNames)
{
    // The Radeon name contains "LLVM" and the Intel one "Mesa", so neither word alone may mark a
    // renderer as software. An empty or null name counts as not software.
    const std::pair<const char*, bool> cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa X11 Software Rasterizer", true},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"", false},
        {nullptr, false},
    };
    for (const auto& [name, software] : cases)
        EXPECT_EQ(CZelVOpenGLContext::IsSoftwareRendererName(name), software) << (name != nullptr ? name : "null");
}

class AnisotropicOnTest : public TextureTest
{
protected:
    std::vector<std::pair<const char*, ZELDWORD>> Settings() const override
    {
        return {{"EnableAnisotropicFiltering", 1}};
    }
};

// GL starts each texture at 1.0, which means no anisotropic filtering. Where the extension is
// absent the query is an error and the result stays 0.
static GLfloat MaxAnisotropy(const CZelVTexture* texture)
{
    constexpr GLenum kMaxAnisotropy = 0x84FE; // GL_TEXTURE_MAX_ANISOTROPY_EXT
    GLfloat degree = 0.0f;
    glBindTexture(GL_TEXTURE_2D, GLuint(texture->GetDeviceHandle()));
    glGetTexParameterfv(GL_TEXTURE_2D, kMaxAnisotropy, &degree);
    return degree;
}

// The tests draw with llvmpipe: anisotropic filtering is off there unless the settings ask for it.
TEST_F(TextureTest, SoftwareRasterizerFiltersAnisotropicallyOnlyWhenAsked)
{
    // The expectations below hold for a software renderer only, so on other hardware the test
    // stops here instead of giving misleading failures.
    ASSERT_TRUE(CZelVOpenGLContext::IsSoftwareRendererName(reinterpret_cast<const char*>(glGetString(GL_RENDERER))));
    EXPECT_EQ(context->GetAnisotropicSetting(), 0);
    const std::vector<unsigned char> bits = Pattern(8, 8, 24);
    CZelVMaterial* material = MakeMaterial(8, 8, 24, bits.data());
    ASSERT_EQ(Layer(material)->Upload(context, material), 1);
    EXPECT_EQ(MinFilter(Layer(material)), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(MaxAnisotropy(Layer(material)), 1.0f);
    material->Release();
}

TEST_F(AnisotropicOnTest, TheSettingTurnsAnisotropicFilteringOnForAnyRenderer)
{
    EXPECT_EQ(context->GetAnisotropicSetting(), 1);
    // The setting is checked before this, so that part runs on renderers without the extension
    // too. Nothing has been created yet that would need a release.
    if (!context->IsGLExtensionSupported("GL_EXT_texture_filter_anisotropic"))
        GTEST_SKIP() << "the renderer has no anisotropic filtering";
    const std::vector<unsigned char> bits = Pattern(8, 8, 24);
    CZelVMaterial* material = MakeMaterial(8, 8, 24, bits.data());
    ASSERT_EQ(Layer(material)->Upload(context, material), 1);
    // The highest degree depends on the renderer, so the check asks only for more than 1.
    EXPECT_GT(MaxAnisotropy(Layer(material)), 1.0f);
    material->Release();
}

// GL pads rows to 4 bytes by default. At 24 bits the widths 1, 2, 3 and 5 give rows of 3, 6, 9 and
// 15 bytes, which padding would shift; width 64 gives 192 and needs none.
TEST_F(TextureTest, DevicePixelsRoundTripWithTightRowsAndNothingPastTheBuffer)
{
    for (ZELDWORD bpp : {24u, 32u})
        for (ZELDWORD width : {1u, 2u, 3u, 5u, 64u})
        {
            SCOPED_TRACE(std::to_string(bpp) + " bits, width " + std::to_string(width));
            // More than one row is needed, as padding first shows at the start of the second.
            const ZELDWORD height = 3;
            const std::vector<unsigned char> bits = Pattern(width, height, bpp);
            // Flag 0 with a 32-bit load keeps the fourth bytes as the image's alpha plane.
            CZelVMaterial* material = MakeMaterial(width, height, bpp, bits.data());
            CZelVOpenGLTexture* texture = Layer(material);
            ASSERT_EQ(texture->GetBpp(), bpp);
            ASSERT_EQ(texture->Upload(context, material), 1);
            // With the image freed, GetBits can only answer from GL, which is the path under test.
            ASSERT_EQ(texture->GetImage(), nullptr);
            // The 32 extra bytes catch an overrun. At width 5 and 24 bits the pixels take 45
            // bytes, while rows padded to 16 would make GL write 16 + 16 + 15 = 47, two of them
            // into this guard.
            std::vector<unsigned char> out(bits.size() + 32, 0xAB);
            texture->GetBits(out.data());
            const auto mismatch = std::mismatch(bits.begin(), bits.end(), out.begin());
            EXPECT_EQ(mismatch.first, bits.end())
                << "first difference at byte " << (mismatch.first - bits.begin()) << " of " << bits.size() << ": "
                << (mismatch.first != bits.end() ? int(*mismatch.first) : -1) << " vs "
                << (mismatch.first != bits.end() ? int(*mismatch.second) : -1);
            for (std::size_t i = bits.size(); i < out.size(); ++i)
                ASSERT_EQ(out[i], 0xAB) << "written past the pixels at " << i;
            material->Release();
        }
}

TEST_F(TextureTest, DevicePixelsNeedACurrentGLContext)
{
    const std::vector<unsigned char> bits = Pattern(4, 4, 24);
    CZelVMaterial* material = MakeMaterial(4, 4, 24, bits.data());
    CZelVOpenGLTexture* texture = Layer(material);
    ASSERT_EQ(texture->Upload(context, material), 1);
    // Leaves the thread without a current GL context while the texture itself lives on.
    glXMakeContextCurrent(display, None, None, nullptr);
    std::vector<unsigned char> out(bits.size(), 0x5A);
    texture->GetBits(out.data());
    EXPECT_EQ(out, std::vector<unsigned char>(bits.size(), 0x5A)) << "nothing is copied";
    // ReadBits reports the failure as 0, while after GetBits only the untouched 0x5A bytes show
    // it.
    EXPECT_EQ(texture->ReadBits(out.data()), 0);
    EXPECT_EQ(material->Save(1), nullptr) << "no stand-in picture is saved";
    // The checks since the detach are EXPECT and not ASSERT, so this line is reached even if one
    // fails. The release below and TearDown need the context back.
    glXMakeContextCurrent(display, window, window, glContext);
    EXPECT_EQ(texture->ReadBits(out.data()), 1);
    EXPECT_EQ(out, bits);
    material->Release();
}

TEST_F(TextureTest, AlphaChannelFollowsTheOpaqueFlagOrTheColourKeyOnImageAndDevice)
{
    // Pixels (B, G, R): (2, 2, 2) is keyed out, (3, 0, 0) is not.
    const unsigned char bits[] = {2, 2, 2, 3, 0, 0};
    struct Case
    {
        int flags;
        bool onDevice;
        unsigned char alpha0;
        unsigned char alpha1;
    };
    // With flags 0 the colour key decides, so the first pixel becomes transparent. The opaque flag
    // overrides the key and both pixels get 255. Each rule runs once on the main-memory image and
    // once on pixels that live only in GL.
    const Case cases[] = {
        {0, false, 0, 255},
        {0, true, 0, 255},
        {CZelVTexture::kFlagOpaque, false, 255, 255},
        {CZelVTexture::kFlagOpaque, true, 255, 255},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags * 10 + int(c.onDevice));
        CZelVMaterial* material = MakeMaterial(2, 1, 24, bits);
        CZelVOpenGLTexture* texture = Layer(material);
        // Set after the load, so the pixels enter the same way in each row and only the alpha step
        // sees the flag.
        texture->SetFlags(c.flags);
        if (c.onDevice)
        {
            ASSERT_EQ(texture->Upload(context, material), 1);
        }
        texture->EnsureAlphaChannel();
        EXPECT_EQ(texture->GetBpp(), 32u);
        EXPECT_EQ(texture->GetDeviceHandle(), 0) << "no device copy until the next upload";
        // Two pixels of four bytes: blue at 0 and 4, alpha at 3 and 7.
        unsigned char out[8] = {};
        texture->GetBits(out);
        EXPECT_EQ(out[0], 2);
        EXPECT_EQ(out[4], 3);
        EXPECT_EQ(out[3], c.alpha0);
        EXPECT_EQ(out[7], c.alpha1);
        material->Release();
    }
}

TEST_F(TextureTest, CopyAndMainMemoryTakeDevicePixelsBack)
{
    const std::vector<unsigned char> bits = Pattern(5, 2, 24);
    CZelVMaterial* material = MakeMaterial(5, 2, 24, bits.data());
    CZelVOpenGLTexture* texture = Layer(material);
    // A value to recognise later: it shows that Copy takes the fields along with the pixels.
    texture->SetTexEnv(CZelVTexture::TEXENV_ADD);
    ASSERT_EQ(texture->Upload(context, material), 1);

    CZelVTexture* copy = engine->Internal_CreateTexture();
    copy->Copy(texture);
    EXPECT_EQ(copy->GetWidth(), 5u);
    EXPECT_EQ(copy->GetHeight(), 2u);
    EXPECT_EQ(copy->GetTexEnv(), CZelVTexture::TEXENV_ADD);
    // The source has no main-memory image at this point, so the copy's pixels must have been read
    // back from GL.
    ASSERT_NE(copy->GetImage(), nullptr);
    std::vector<unsigned char> out(bits.size());
    copy->GetBits(out.data());
    EXPECT_EQ(out, bits);
    copy->Release();

    texture->EnsureBitsInMainMemory();
    ASSERT_NE(texture->GetImage(), nullptr);
    // The image bytes are compared straight through, which works because its rows are tight as
    // well: 15 bytes each for width 5.
    EXPECT_TRUE(std::equal(bits.begin(), bits.end(), texture->GetImage()->GetBits()));
    texture->EnsureNotBitsInMainMemory();
    EXPECT_EQ(texture->GetImage(), nullptr);
    EXPECT_GT(texture->GetDeviceHandle(), 0);

    // Saved first, because Unload sets the handle to 0. glIsTexture then shows that the GL object
    // itself was deleted and not just forgotten.
    const GLuint name = GLuint(texture->GetDeviceHandle());
    texture->Unload();
    EXPECT_EQ(texture->GetDeviceHandle(), 0);
    EXPECT_FALSE(glIsTexture(name));
    material->Release();
}

// A material whose layer 0 (odd width, so rows are not 4-byte multiples) and normal map are
// saved once from main memory and once from GL only: the bytes are the same.
TEST_F(TextureTest, SaveFromTheDeviceWritesTheSameBytesAsFromMainMemory)
{
    const std::vector<unsigned char> bits = Pattern(5, 3, 24);
    const std::vector<unsigned char> normalBits = Pattern(3, 3, 24);
    for (int withAlpha : {0, 1})
    {
        SCOPED_TRACE(withAlpha);
        CZelVMaterial* material = MakeMaterial(5, 3, 24, bits.data());
        material->SetCategory("Stone");
        material->SetShininess(42.0f);
        CZelVTexture* normal = material->CreateTexture(3, 3, 24, normalBits.data());
        normal->SetFlags(CZelVTexture::kFlagNormalMap);
        material->SetNormalMap(normal);
        // The material keeps the normal map alive from here on, so the creator's reference can go;
        // the map is still used below.
        normal->Release();

        // Save hands the chunk set to its caller, hence the unique_ptr. This one must come before
        // the binding, which frees the main-memory pixels.
        std::unique_ptr<CZelChunkSet> fromMemory(material->Save(withAlpha));
        ASSERT_NE(fromMemory, nullptr);
        // Queues the material, then uploads what is queued. The checks below show that this covers
        // the normal map as well as layer 0.
        engine->SetUnboundMaterial(material);
        engine->BindUnboundMaterials(context);
        ASSERT_EQ(Layer(material)->GetImage(), nullptr);
        ASSERT_EQ(material->GetNormalMap()->GetImage(), nullptr);
        std::unique_ptr<CZelChunkSet> fromDevice(material->Save(withAlpha));
        ASSERT_NE(fromDevice, nullptr);
        // Saving needs the pixels back from GL, but must not leave an image behind on a texture
        // that had none.
        EXPECT_EQ(Layer(material)->GetImage(), nullptr) << "no main-memory copy is left";
        EXPECT_EQ(material->GetNormalMap()->GetImage(), nullptr);
        // An ASSERT, because the memcmp below reads that many bytes from both chunks.
        ASSERT_EQ(fromDevice->GetTotalSize(), fromMemory->GetTotalSize());
        EXPECT_EQ(std::memcmp(fromDevice->GetRawChunk(), fromMemory->GetRawChunk(), fromMemory->GetTotalSize()), 0);

        // The engine reads it back with the same pixels and fields.
        CZelVMaterial* read = engine->CreateMaterial(nullptr, static_cast<const CZelVMaterial*>(nullptr), nullptr);
        CZelMemoryStream stream(fromDevice->GetRawChunk(), fromDevice->GetTotalSize(), 0);
        read->LoadZelMaterial(&stream, long(fromDevice->GetTotalSize()));
        ASSERT_NE(read->GetTexture(0), nullptr);
        std::vector<unsigned char> out(bits.size());
        read->GetTexture(0)->GetBits(out.data());
        EXPECT_EQ(out, bits);
        ASSERT_NE(read->GetNormalMap(), nullptr);
        std::vector<unsigned char> normalOut(normalBits.size());
        read->GetNormalMap()->GetBits(normalOut.data());
        EXPECT_EQ(normalOut, normalBits);
        EXPECT_EQ(read->GetCategory(), CZelString("Stone"));
        EXPECT_FLOAT_EQ(read->GetShininess(), 42.0f);
        read->Release();
        material->Release();
    }
}

// The four types marked true produce a file and the other three leave none, but the material gets
// bound in either case.
TEST_F(TextureTest, MaterialFilesForImageTypesOnly)
{
    const std::vector<unsigned char> bits = Pattern(5, 3, 24);
    struct Case
    {
        EMaterialType type;
        bool written;
    };
    const Case cases[] = {{ZEL_MATERIAL_BMP, true},   {ZEL_MATERIAL_JPEG, true}, {ZEL_MATERIAL_PNG, true},
                          {ZEL_MATERIAL_TIFF, true},  {ZEL_MATERIAL_TGA, false}, {ZEL_MATERIAL_PCX, false},
                          {ZEL_MATERIAL_IMAGE, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.type));
        // Never uploaded: saving the file binds it first.
        CZelVMaterial* material = MakeMaterial(5, 3, 24, bits.data());
        // The name has no extension, so the format can come only from the type argument.
        const std::string path = folder + "/layer" + std::to_string(int(c.type));
        context->SaveMaterialFile(material, c.type, path.c_str());
        EXPECT_GT(Layer(material)->GetDeviceHandle(), 0);
        std::ifstream file(path, std::ios::binary);
        EXPECT_EQ(file.good(), c.written);
        // JPEG is lossy, so its pixels cannot be compared byte for byte.
        if (c.written && c.type != ZEL_MATERIAL_JPEG)
        {
            CxImage image;
            // Neither the format argument nor the file name tells the loader what this is, so it
            // has to recognise the file by its content.
            ASSERT_TRUE(image.Load(path.c_str(), ZEL_IMAGE_FORMAT_UNKNOWN));
            // Guards the comparison below, which reads 45 bytes from the image whatever its size.
            ASSERT_EQ(image.GetWidth(), 5u);
            EXPECT_TRUE(std::equal(bits.begin(), bits.end(), image.GetBits()));
        }
        material->Release();
    }
    // A null material must be ignored without creating a file.
    context->SaveMaterialFile(nullptr, ZEL_MATERIAL_PNG, (folder + "/none").c_str());
    EXPECT_FALSE(std::ifstream(folder + "/none").good());
}

} // namespace
