// Shader pairs of the driver (built-in texts, failed pixel programs, default parameters) and the
// engine's material, shader and raw-pixel factories.
#include "ogl_test_support.h"

#include <memory>
#include <cstdint>
#include <string>
#include <vector>

#include "CxImage.h"
#include "zelCg.h"
#include "zelMemoryStream.h"
#include "zelOGLShader.h"
#include "zelVMaterial.h"

using namespace zelVideoNamespace;

namespace
{

// Gives each test a ready context, which also means that the engine's shared shader set-up has run
// before the test body starts.
class ShaderTest : public OGLTest
{
protected:
    void SetUp() override
    {
        OGLTest::SetUp();
        // The base set-up can end without an engine; context then stays null, and TearDown tests
        // for that.
        if (engine != nullptr)
            context = MakeContext();
    }

    void TearDown() override
    {
        // The order matters: the programs are unbound while their context still exists, the engine
        // lets go of the context before it is destroyed, and the base clean-up comes last because
        // the steps before it use the engine.
        CZelVOpenGLShader::Unbind();
        if (context != nullptr)
        {
            engine->SetContext(nullptr);
            DestroyContext(context);
        }
        OGLTest::TearDown();
    }

    // The centre pixel (RGB) after a full-viewport quad in blue.
    std::string DrawAndRead()
    {
        // With these states off, nothing but the vertex colour or a bound program decides the
        // pixel. Without a program the result is "0,0,255".
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor3f(0.0f, 0.0f, 1.0f);
        glBegin(GL_QUADS);
        // The corners at -1 and 1 fill the viewport only while the matrices are the identity or a
        // bound program passes gl_Vertex through unchanged.
        glVertex2f(-1, -1);
        glVertex2f(1, -1);
        glVertex2f(1, 1);
        glVertex2f(-1, 1);
        glEnd();
        unsigned char rgb[3] = {};
        glReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
        return std::to_string(rgb[0]) + "," + std::to_string(rgb[1]) + "," + std::to_string(rgb[2]);
    }

    CZelVOpenGLContext* context = nullptr;
};

TEST_F(ShaderTest, EveryBuiltInPairCompilesAndLinks)
{
    ASSERT_EQ(engine->SupportsShaders(), 1);
    for (int type = 0; type < 6; ++type)
    {
        SCOPED_TRACE(type);
        const auto builtin = EDefaultShaderType(type);
        // The set-up compiled types 0, 3, 4 and 5: those come back with a reference for us.
        const bool cached = engine->GetShader(engine->GetDefaultVertexShaderScript(builtin),
                                              engine->GetDefaultPixelShaderScript(builtin)) != nullptr;
        EXPECT_EQ(cached, type == 0 || type >= 3);
        CZelVShader* shader =
            engine->CreateShader(CZelString("Built-in"), engine->GetDefaultVertexShaderScript(builtin),
                                 engine->GetDefaultPixelShaderScript(builtin));
        auto* own = dynamic_cast<CZelVOpenGLShader*>(shader);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->IsVertexProgramValid(), 1) << own->GetVertexProgGenMsg().GetString();
        EXPECT_EQ(own->IsPixelProgramValid(), 1) << own->GetPixelProgGenMsg().GetString();
        // Reading the Cg error also clears it, so the check after Bind sees only errors raised by
        // Bind.
        cgGetError();
        own->Bind(context);
        EXPECT_NE(zelCgGetCurrentGLProgram(), 0u);
        EXPECT_EQ(cgGetError(), CG_NO_ERROR);
        CZelVOpenGLShader::Unbind();
        EXPECT_EQ(zelCgGetCurrentGLProgram(), 0u);
        // Only a pair that was already cached came back with a reference for the caller. Types 1
        // and 2 are created here and stay with the cache, so releasing them would take away a
        // reference this test does not hold.
        if (cached)
            shader->Release();
    }
    EXPECT_TRUE(MessagesWith("failed to create").empty());
}

TEST_F(ShaderTest, APixelTextThatDoesNotCompileLogsBothListingsAndDrawsWithTheVertexProgram)
{
    // The vertex program writes green whereas the quad is drawn in blue, so the colour read back
    // tells whether the program ran.
    const CZelString vertex("#version 120\nvoid main() { gl_Position = gl_Vertex; gl_FrontColor = vec4(0.0, 1.0, 0.0, "
                            "1.0); }\n");
    const CZelString pixel("#version 120\nvoid main() { gl_FragColor = notDeclared; }\n");
    auto* shader = dynamic_cast<CZelVOpenGLShader*>(engine->CreateShader(CZelString("Broken"), vertex, pixel));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->IsVertexProgramValid(), 1);
    EXPECT_EQ(shader->IsPixelProgramValid(), 0);
    const std::string listing = shader->GetPixelProgGenMsg().GetString();
    EXPECT_NE(listing.find("notDeclared"), std::string::npos) << listing;
    // The compiler's wording differs between drivers, so the expected line is assembled from the
    // shader's own listings. Comparing with a vector of one element also requires that the message
    // was logged once.
    const std::string expected = "Shader 'Broken' failed to create. Last vertex listing returned '" +
                                 std::string(shader->GetVertexProgGenMsg().GetString()) +
                                 "'. Last pixel listing returned '" + listing + "'.";
    EXPECT_EQ(MessagesWith("Shader 'Broken'"), std::vector<std::string>{expected});

    EXPECT_EQ(DrawAndRead(), "0,0,255");
    shader->Bind(context);
    // Fixed-function fragments pass on the interpolated vertex colour, which is the green set by
    // the vertex program. The draws before Bind and after Unbind are blue and show that the change
    // comes from the binding.
    EXPECT_EQ(DrawAndRead(), "0,255,0") << "vertex program with fixed-function fragments";
    CZelVOpenGLShader::Unbind();
    EXPECT_EQ(DrawAndRead(), "0,0,255");
}

TEST_F(ShaderTest, WithoutLightsTheLightingParametersAreZero)
{
    // Every uniform goes into the output on purpose: a GLSL compiler may drop one that has no
    // effect, and looking it up by name would then find nothing.
    const CZelString vertex("#version 120\n"
                            "uniform vec4 vLight; uniform vec4 cDiffuse; uniform vec4 cSpecular;\n"
                            "uniform float nShininess; uniform vec3 vView;\n"
                            "void main() { gl_Position = gl_Vertex; gl_FrontColor = vLight + cDiffuse + cSpecular"
                            " + vec4(vView, nShininess); }\n");
    const CZelString pixel("#version 120\n"
                           "uniform vec4 Plight; uniform vec4 cAmbient; uniform float shininess;\n"
                           "void main() { gl_FragColor = gl_Color + Plight + cAmbient + vec4(shininess); }\n");
    auto* shader = dynamic_cast<CZelVOpenGLShader*>(engine->CreateShader(CZelString("Lit"), vertex, pixel));
    ASSERT_NE(shader, nullptr);
    // The expected values hold only with no light and no selected material, so both conditions are
    // confirmed before Bind sets the parameters.
    ASSERT_EQ(context->GetLightCount(), 0u);
    ASSERT_EQ(context->GetSelectedMaterial(), nullptr);
    shader->Bind(context);
    ASSERT_NE(zelCgGetCurrentGLProgram(), 0u);
    struct Case
    {
        CGprogram program;
        const char* name;
        int count;
        float expected[4];
    };
    // Two defaults are not zero: the view direction vView is (0, 0, -1), and shininess in the
    // pixel program is 10 although nShininess in the vertex program is 0.
    const Case cases[] = {
        {shader->GetVertexProgram(), "vLight", 4, {0, 0, 0, 0}},
        {shader->GetVertexProgram(), "cDiffuse", 4, {0, 0, 0, 0}},
        {shader->GetVertexProgram(), "cSpecular", 4, {0, 0, 0, 0}},
        {shader->GetVertexProgram(), "nShininess", 1, {0}},
        {shader->GetVertexProgram(), "vView", 3, {0, 0, -1}},
        {shader->GetPixelProgram(), "Plight", 4, {0, 0, 0, 0}},
        {shader->GetPixelProgram(), "cAmbient", 4, {0, 0, 0, 0}},
        {shader->GetPixelProgram(), "shininess", 1, {10}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CGparameter parameter = cgGetNamedParameter(c.program, c.name);
        ASSERT_NE(parameter, nullptr);
        float read[16];
        // No default equals 99, so an element that the read does not fill shows up as a mismatch.
        std::fill(std::begin(read), std::end(read), 99.0f);
        // The return value is the number of floats written, so this also checks the size of the
        // parameter: 1, 3 or 4. The buffer has room for 16.
        ASSERT_EQ(cgGetParameterValuefr(parameter, 16, read), c.count);
        for (int i = 0; i < c.count; ++i)
            EXPECT_FLOAT_EQ(read[i], c.expected[i]) << i;
    }
}

TEST_F(ShaderTest, ShaderFactoryRefusesEmptyTextsAndSharesKnownPairs)
{
    const CZelString vertex = engine->GetDefaultVertexShaderScript(ZEL_SHADER_DEFAULT);
    const CZelString pixel = engine->GetDefaultPixelShaderScript(ZEL_SHADER_DEFAULT);
    // One empty text is enough for a refusal, whichever of the two it is.
    EXPECT_EQ(engine->CreateShader(CZelString("x"), CZelString(""), pixel), nullptr);
    EXPECT_EQ(engine->CreateShader(CZelString("x"), vertex, CZelString("")), nullptr);
    CZelVShader* known = engine->CreateShader(CZelString("Again"), vertex, pixel);
    ASSERT_NE(known, nullptr);
    // The pair is recognised by its texts, so the new name "Again" is ignored and the existing
    // default shader comes back.
    EXPECT_EQ(known, engine->GetDefaultShader());
    // The cache holds one reference and this caller the other; releasing the second leaves the
    // default shader in place for the engine.
    EXPECT_EQ(known->GetRefCount(), 2);
    known->Release();
}

TEST_F(ShaderTest, MaterialFactoryByNameOwnerAndReference)
{
    CZelVMaterial* named = engine->CreateMaterial("Brick", static_cast<const CZelVMaterial*>(nullptr), nullptr);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(engine->GetMaterial("Brick"), named) << "registered under its name";
    // The first creation under a name and a repeated one differ in ownership: the first leaves the
    // count at 1 for the registry, the second raises it to 2, and only that added reference is the
    // caller's to release.
    EXPECT_EQ(named->GetRefCount(), 1) << "the registry's reference; the caller holds none";
    CZelVMaterial* again = engine->CreateMaterial("Brick", static_cast<const CZelVMaterial*>(nullptr), nullptr);
    EXPECT_EQ(again, named);
    EXPECT_EQ(named->GetRefCount(), 2) << "an existing name gains a reference";
    again->Release();

    // Without a name there is no registry entry to hold the material, so the single reference
    // belongs to the caller. The material passed as the second argument is not handed back; a
    // separate object is made.
    CZelVMaterial* unnamed = engine->CreateMaterial(nullptr, named, nullptr);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_NE(unnamed, named);
    EXPECT_EQ(unnamed->GetRefCount(), 1);
    EXPECT_STREQ(unnamed->GetName(), "");
    unnamed->Release();
}

// A 2 x 2 24-bit BMP file: file and info headers, two bottom-up rows of 6 bytes padded to 8.
std::vector<unsigned char> TinyBmp()
{
    // 54 is the 14-byte file header plus the 40-byte info header, and 16 is two rows of 8 bytes.
    // Everything not set below stays zero, which is also how BMP marks uncompressed data.
    std::vector<unsigned char> file(54 + 16, 0);
    // Writes the value lowest byte first, as BMP requires whatever the machine's byte order: the
    // file size 70 becomes 70, 0, 0, 0.
    auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            file[at + std::size_t(i)] = static_cast<unsigned char>(value >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, std::uint32_t(file.size()));
    // The pixels start right after both headers, at 54; the next value, 40, is the size of the
    // info header alone.
    put32(10, 54);
    put32(14, 40);
    put32(18, 2);
    // A positive height means that the rows are stored from the bottom up.
    put32(22, 2);
    file[26] = 1;  // planes
    file[28] = 24; // bits per pixel
    put32(34, 16);
    // Gives the bytes the values 94 to 109, all different and within a byte. The two padding bytes
    // that end each row are filled too, and they carry no picture data.
    for (std::size_t i = 54; i < file.size(); ++i)
        file[i] = static_cast<unsigned char>(40 + i);
    return file;
}

// LoadMaterial hands the caller one reference of its own beside the registry's, as under every
// driver: a caller that keeps a loaded material and later lets it go (a cache, a content pack)
// must leave it registered and alive; a load that fails leaves nothing registered.
TEST_F(ShaderTest, LoadedMaterialHoldsTheCallersReferenceBesideTheRegistrys)
{
    struct Case
    {
        const char* name;
        EMaterialType type;
        std::vector<unsigned char> bytes;
        bool loads;
    };
    // The first and third cases both have no bytes; the type decides the outcome.
    // ZEL_MATERIAL_NONE needs no picture and loads, whereas ZEL_MATERIAL_BMP has nothing to decode
    // and fails.
    const Case cases[] = {
        {"Slate", ZEL_MATERIAL_NONE, {}, true},
        {"Brick", ZEL_MATERIAL_DETECT, TinyBmp(), true},
        {"Unread", ZEL_MATERIAL_BMP, {}, false}, // nothing to read: no picture, not valid
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CZelMemoryStream stream(c.bytes.data(), ZELDWORD(c.bytes.size()), 0);
        // An empty case passes a null stream and a length of 0, so the stream object built above
        // is not used for it.
        CZelVMaterial* loaded = engine->LoadMaterial(c.bytes.empty() ? nullptr : &stream, long(c.bytes.size()), c.name,
                                                     c.type, 0, 0, nullptr);
        if (!c.loads)
        {
            EXPECT_EQ(loaded, nullptr);
            // A failed load must not leave its name behind, or a later look-up would find a
            // material without a picture.
            EXPECT_EQ(engine->GetMaterial(c.name), nullptr);
            continue;
        }
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(engine->GetMaterial(c.name), loaded);
        EXPECT_EQ(loaded->GetRefCount(), 2) << "the registry's and the caller's";
        loaded->Release();
        // The look-up comes first and stops the test on a mismatch, so the count below is read
        // only from a material that is still registered.
        ASSERT_EQ(engine->GetMaterial(c.name), loaded) << "still registered after the caller let go";
        EXPECT_EQ(loaded->GetRefCount(), 1);

        // Loading the name again answers the registered material with a new reference.
        CZelVMaterial* again = engine->LoadMaterial(nullptr, 0, c.name, c.type, 0, 0, nullptr);
        EXPECT_EQ(again, loaded);
        EXPECT_EQ(loaded->GetRefCount(), 2);
        again->Release();
    }
}

TEST_F(ShaderTest, RawBitsMakeImagesAt24And32BitsOnly)
{
    // Odd width: tight rows of 9 and 12 bytes.
    const unsigned char rgb[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    // The caller owns the returned image, hence the unique_ptr.
    std::unique_ptr<CxImage> image24(engine->Internal_LoadRawBits(3, 2, 24, rgb));
    ASSERT_NE(image24, nullptr);
    EXPECT_EQ(image24->GetBpp(), 24u);
    EXPECT_FALSE(image24->AlphaIsValid());
    // Comparing all 18 bytes in one run also checks the layout: with rows padded to 12 bytes, the
    // bytes after the first nine would be padding and not 10, 11 and 12.
    EXPECT_TRUE(std::equal(std::begin(rgb), std::end(rgb), image24->GetBits()));

    unsigned char rgba[3 * 2 * 4];
    // The largest value is 23 * 10 = 230, so no byte wraps and all 24 differ.
    for (int i = 0; i < 24; ++i)
        rgba[i] = static_cast<unsigned char>(i * 10);
    std::unique_ptr<CxImage> image32(engine->Internal_LoadRawBits(3, 2, 32, rgba));
    ASSERT_NE(image32, nullptr);
    ASSERT_TRUE(image32->AlphaIsValid());
    // Four source bytes split into three of colour and one of alpha, which is kept in a separate
    // plane. Pixel 1 has the source bytes 40, 50, 60 and 70: 40 goes to colour byte 3, 60 to
    // colour byte 5 and 70 to alpha byte 1.
    for (int pixel = 0; pixel < 6; ++pixel)
    {
        EXPECT_EQ(image32->GetBits()[pixel * 3], rgba[pixel * 4]);
        EXPECT_EQ(image32->GetBits()[pixel * 3 + 2], rgba[pixel * 4 + 2]);
        EXPECT_EQ(image32->AlphaGetPointer()[pixel], rgba[pixel * 4 + 3]);
    }
    // Other depths, 0 included, give null, so callers have to test the result before using it.
    for (ZELDWORD bpp : {8u, 16u, 0u})
        EXPECT_EQ(engine->Internal_LoadRawBits(3, 2, bpp, rgba), nullptr) << bpp;
}

} // namespace

namespace
{

TEST_F(ShaderTest, BindingAMaterialWithNewProgramTextsKeepsItsShaderAlive)
{
    CZelVMaterial* material = engine->CreateMaterial(nullptr, static_cast<const CZelVMaterial*>(nullptr), nullptr);
    const unsigned char pixel[3] = {1, 2, 3};
    material->Load(1, 1, 24, pixel, 0, 0);
    // Both texts and the enable flag are set before the material is bound, because the binding
    // step is where the engine turns them into a shader.
    material->SetVertexShaderScript(CZelString("#version 120\nvoid main() { gl_Position = gl_Vertex; }\n"));
    material->SetPixelShaderScript(CZelString("#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n"));
    material->SetEnableShaders(1);
    engine->SetUnboundMaterial(material);
    // Handles the material queued by the line above. It needs the context, since the programs are
    // made and used there.
    engine->BindUnboundMaterials(context);
    ASSERT_NE(material->GetShader(), nullptr);
    // The shader must still have an owner once binding is done. If its only reference were dropped
    // on the way, the material would be left with a pointer to a freed object.
    EXPECT_GE(material->GetShader()->GetRefCount(), 1);
    // Looking up the same two texts must lead to the very object the material uses, so the cache
    // and the material share one shader.
    EXPECT_EQ(engine->GetShader(material->GetVertexShaderScript(), material->GetPixelShaderScript()),
              material->GetShader());
    material->Release();
}

} // namespace
