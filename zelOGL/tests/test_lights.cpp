// The driver's lights: creation and copies, spot textures and their projection, the modified
// flag reaching the context.
#include "test_draw_support.h"

#include "zelVideoEngine.h"

namespace
{

using LightTest = DrawTest;
using zelVideoNamespace::ZEL_LIGHT_SPOT;

Rgb Texel(const std::vector<unsigned char>& texels, int i, int j)
{
    const std::size_t at = (std::size_t(i) * CZelVOpenGLLight::kSpotTextureSide + std::size_t(j)) * 4;
    return Rgb{texels[at], texels[at + 1], texels[at + 2]};
}

TEST_F(LightTest, SpotTexelsFallFromTheDiffuseColourToBlack)
{
    struct Case
    {
        Color4 diffuse;
        Rgb centre;
    };
    const Case cases[] = {
        {{1, 1, 1, 1}, {255, 255, 255}},
        {{1, 0, 0, 1}, {255, 0, 0}},
        {{0.5f, 1, 0.25f, 1}, {127, 255, 63}},
    };
    std::vector<unsigned char> texels(std::size_t(128) * 128 * 4);
    for (const Case& c : cases)
    {
        CZelVOpenGLLight::ComputeSpotTexels(c.diffuse, texels.data());
        EXPECT_EQ(Texel(texels, 64, 64), c.centre);
        // Radius 1 and beyond: the edges' middles and the corners.
        for (const auto& at :
             {std::pair{0, 64}, std::pair{127, 64}, std::pair{64, 0}, std::pair{0, 0}, std::pair{127, 127}})
            EXPECT_EQ(Texel(texels, at.first, at.second), (Rgb{0, 0, 0})) << at.first << "," << at.second;
        // Half way out the spot is still at full strength (the steep edge).
        EXPECT_EQ(Texel(texels, 64, 96), c.centre);
    }
    for (std::size_t i = 3; i < texels.size(); i += 4)
        ASSERT_EQ(texels[i], 255) << "alpha is opaque everywhere";
}

TEST_F(LightTest, CreatedAndAddedLightsCopyTheirSource)
{
    CZelVLight source(nullptr, nullptr);
    source.SetType(ZEL_LIGHT_SPOT);
    source.SetDiffuseColor(Color4{0.5f, 0.25f, 1, 1});
    source.SetSpotCutoff(12.5f);
    source.SetIlluminateDynamic(0);
    CZelVLight* created = engine->CreateLight(&source);
    ASSERT_NE(dynamic_cast<CZelVOpenGLLight*>(created), nullptr);
    EXPECT_EQ(created->GetContext(), context);
    EXPECT_EQ(created->Compare(source), 0);
    EXPECT_EQ(created->GetIlluminateDynamic(), 0);
    created->Release();

    context->SetLightingModified(0);
    CZelVLight* added = context->AddLight(&source);
    ASSERT_NE(added, nullptr);
    EXPECT_NE(added, &source);
    EXPECT_EQ(context->GetLightCount(), 1ul);
    EXPECT_EQ(added->GetType(), ZEL_LIGHT_SPOT);
    EXPECT_EQ(added->GetIlluminateDynamic(), 0);
    EXPECT_EQ(context->GetLightingModified(), 1);

    // A setter marks the light modified, which reaches the context.
    context->SetLightingModified(0);
    added->SetDiffuseColor(Color4{1, 1, 1, 1});
    EXPECT_EQ(context->GetLightingModified(), 1);

    context->ResetAllLights();
    EXPECT_EQ(context->GetLightCount(), 0ul);
}

TEST_F(LightTest, ClearDropsTheSpotTextureAndTheNextProjectionBuildsANewOne)
{
    CZelVLight source(nullptr, nullptr);
    source.SetType(ZEL_LIGHT_SPOT);
    source.SetDirection(VTriple{0, 0, 1});
    source.SetDiffuseColor(Color4{1, 0, 0, 1});
    auto* light = static_cast<CZelVOpenGLLight*>(context->AddLight(&source));
    light->EnsureSpotlightTexture();
    ASSERT_NE(light->GetSpotTexture(), nullptr);
    EXPECT_EQ(light->GetSpotTexture()->GetWidth(), 128u);
    EXPECT_EQ(light->GetSpotTexture()->GetTexEnv(), CZelVTexture::TEXENV_ADD);

    light->Clear();
    EXPECT_EQ(light->GetSpotTexture(), nullptr);
    EXPECT_FALSE(light->IsSpotTextureBuilt());
    // Clear made it a white point light; a spot again projects a new texture.
    light->SetType(ZEL_LIGHT_SPOT);
    light->SetDiffuseColor(Color4{0, 1, 0, 1});
    PlainMesh mesh({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}});
    Draw(mesh.list, ZEL_MESH_TRIANGLES, State(nullptr, 0));
    ASSERT_TRUE(light->IsSpotTextureBuilt());
    glBindTexture(GL_TEXTURE_2D, NameOf(light->GetSpotTexture()));
    std::vector<unsigned char> texels(std::size_t(128) * 128 * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(Texel(texels, 64, 64), (Rgb{0, 255, 0}));
}

TEST_F(LightTest, ASpotLightLightsItsConeOnly)
{
    // A floor filling the window at z = 0, facing the light 5 above it; a 10 degree cone reaches
    // 0.88 out, short of the window's corners.
    const Rgb colours[] = {{255, 255, 255}, {255, 0, 0}};
    for (const Rgb& colour : colours)
    {
        context->ResetAllLights();
        CZelVLight source(nullptr, nullptr);
        source.SetType(ZEL_LIGHT_SPOT);
        source.SetPosition(VTriple{0, 0, 5});
        source.SetDirection(VTriple{0, 0, 1});
        source.SetSpotCutoff(10);
        source.SetDiffuseColor(Color4{colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, 1});
        context->AddLight(&source);
        glClear(GL_COLOR_BUFFER_BIT);
        PlainMesh floor({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, -1, 0}, {1, 1, 0}, {-1, 1, 0}});
        Draw(floor.list, ZEL_MESH_TRIANGLES, State(nullptr, 0));
        const Rgb centre = Pixel(kWidth / 2, kHeight / 2);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(centre[std::size_t(i)], colour[std::size_t(i)], 4) << i;
        EXPECT_LT(Brightness(Pixel(1, 1)), 12);
        EXPECT_LT(Brightness(Pixel(kWidth - 2, kHeight - 2)), 12);
        context->PostPassCleanup();
    }
}

TEST_F(LightTest, TextureMatricesAreTheIdentityAgainOnceTheSpotProjectionIsGone)
{
    CZelVLight source(nullptr, nullptr);
    source.SetType(ZEL_LIGHT_SPOT);
    source.SetPosition(VTriple{0, 0, 5});
    source.SetDirection(VTriple{0, 0, 1});
    source.SetSpotCutoff(10);
    context->AddLight(&source);
    PlainMesh floor({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}});
    Draw(floor.list, ZEL_MESH_TRIANGLES, State(nullptr, 0));
    // The projection went onto a unit's texture matrix; the next draw without the light finds
    // every unit's matrix the identity again, whatever the driver thought it held before.
    context->ResetAllLights();
    Draw(floor.list, ZEL_MESH_TRIANGLES, State(nullptr, 0));
    for (int unit = 0; unit < context->GetTextureUnits(); ++unit)
    {
        context->glActiveTextureARB_Safe(GLenum(GL_TEXTURE0 + unit));
        float matrix[16];
        glGetFloatv(GL_TEXTURE_MATRIX, matrix);
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(matrix[i], i % 5 == 0 ? 1.0f : 0.0f) << "unit " << unit << ", element " << i;
    }
    context->glActiveTextureARB_Safe(GL_TEXTURE0);
}

} // namespace
