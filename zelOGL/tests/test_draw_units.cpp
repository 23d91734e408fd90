// Texture units, lighting and lights per draw.
#include "test_draw_support.h"

#include "zelOGLShader.h"
#include "zelVideoEngine.h"

namespace
{

using DrawUnitsTest = DrawTest;

// Two counter-clockwise triangles that cover the whole window under the identity matrices, six
// vertices without indices.
std::vector<VTriple> Square()
{
    return {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
}

// A directional light from +z (toward the eye), white, in the context's list.
CZelVOpenGLLight* AddLight(CZelVOpenGLContext* context,
                           zelVideoNamespace::ELightType type = zelVideoNamespace::ZEL_LIGHT_DIRECTIONAL)
{
    // The source is a local description that ends with this function; tests work with the light
    // that the context returns.
    CZelVLight source(nullptr, nullptr);
    source.SetType(type);
    source.SetDirection(VTriple{0, 0, 1});
    // Position and cutoff are set for every type, so that the same helper can also make spot
    // lights.
    source.SetPosition(VTriple{0, 0, 5});
    source.SetDiffuseColor(Color4{1, 1, 1, 1});
    source.SetSpotCutoff(30);
    return static_cast<CZelVOpenGLLight*>(context->AddLight(&source));
}

// Checks the fixed-function path: layer n must land on unit n, and a unit beyond the last layer
// must be switched off even though the driver did not switch it on itself.
TEST_F(DrawUnitsTest, LayersWithoutAProgramFillTheFirstUnitsAndSwitchOffTheRest)
{
    ASSERT_GE(context->GetTextureUnits(), 4) << "the driver uses four units";
    CZelVMaterial* material = Material({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}});
    // A unit left on by someone else must be switched off.
    context->glActiveTextureARB_Safe(0x84C0 + 3);
    glEnable(GL_TEXTURE_2D);
    context->glActiveTextureARB_Safe(0x84C0);
    PlainMesh mesh(Square());
    Draw(mesh.list, ZEL_MESH_TRIANGLES, State(material, 1));
    for (int unit = 0; unit < 3; ++unit)
    {
        EXPECT_EQ(Unit(unit).first, GLint(NameOf(material->GetTexture(ZELDWORD(unit))))) << unit;
        EXPECT_TRUE(Unit(unit).second) << unit;
    }
    EXPECT_FALSE(Unit(3).second);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING)) << "unlit state";
}

// Shows that state is cached by planting values directly in GL: if they survive a second identical
// draw, nothing was sent again. The last part changes the light and the material to show that the
// cache does give way.
TEST_F(DrawUnitsTest, TheSameMaterialAgainSendsNoTextureAndNoLightColours)
{
    CZelVOpenGLLight* light = AddLight(context);
    CZelVMaterial* material = Material({{255, 255, 255}});
    CZelVMaterial* other = Material({{0, 0, 255}});
    PlainMesh mesh(Square());
    CZelVStateNode* lit = State(material, 0);
    Draw(mesh.list, ZEL_MESH_TRIANGLES, lit);
    // The checks below read GL_LIGHT0, which is only right if this light was given index 0.
    ASSERT_EQ(light->GetGLIndex(), 0);
    ASSERT_EQ(Unit(0).first, GLint(NameOf(material->GetTexture(0))));

    // Change GL behind the driver's back: a second draw that sent anything would undo it.
    const GLfloat marker[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    glBindTexture(GL_TEXTURE_2D, 0);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, marker);
    Draw(mesh.list, ZEL_MESH_TRIANGLES, lit);
    GLfloat diffuse[4] = {};
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    EXPECT_EQ(Unit(0).first, 0);
    // The marker's green is 0.5 and the light's own is 1, so this channel tells which of the two
    // GL holds.
    EXPECT_FLOAT_EQ(diffuse[1], 0.5f);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));

    // A modified light sends its colours again; another material rebinds the units.
    light->SetModifiedFlag(1);
    Draw(mesh.list, ZEL_MESH_TRIANGLES, State(other, 0));
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    EXPECT_FLOAT_EQ(diffuse[1], 1.0f);
    EXPECT_EQ(Unit(0).first, GLint(NameOf(other->GetTexture(0))));
}

TEST_F(DrawUnitsTest, AProgramMaterialGetsLayerZeroNormalMapAndSoftShadowBuffer)
{
    if (!engine->SupportsShaders())
        GTEST_SKIP() << "no shader support";
    AddLight(context);
    // The second, green layer is there to show that it does not take unit 1, which belongs to the
    // normal map when a program draws.
    CZelVMaterial* material = Material({{255, 255, 255}, {0, 255, 0}});
    material->SetEnableShaders(1);
    material->SetShader(engine->GetDefaultShader());
    PlainMesh mesh(Square());
    Draw(mesh.list, ZEL_MESH_TRIANGLES, State(material, 0));
    EXPECT_EQ(Unit(0).first, GLint(NameOf(material->GetTexture(0))));
    EXPECT_EQ(Unit(1).first, GLint(NameOf(context->GetDefaultNormalMap()->GetTexture(0))))
        << "no normal map: the flat default";
    // Unit 2: the default soft-shadow buffer, 16 x 16 white.
    context->glActiveTextureARB_Safe(0x84C0 + 2);
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    std::vector<unsigned char> texels(16 * 16 * 3);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    context->glActiveTextureARB_Safe(0x84C0);
    // A unit with nothing bound would report 0.
    EXPECT_NE(Unit(2).first, 0);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(texels[0], 255);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING)) << "the program lights";

    // A normal map of the material's own replaces the flat one.
    CZelVMaterial* bumps = Material({{255, 255, 255}});
    CZelVTexture* normalMap = engine->Internal_CreateTexture();
    const unsigned char bits[4 * 4 * 3] = {};
    normalMap->Load(4, 4, 24, bits);
    bumps->SetNormalMap(normalMap);
    // The test gives up its own reference here but still uses the pointer below, so it relies on
    // the material to keep the texture alive.
    normalMap->Release();
    bumps->SetEnableShaders(1);
    bumps->SetShader(engine->GetDefaultShader());
    Draw(mesh.list, ZEL_MESH_TRIANGLES, State(bumps, 0));
    // If the map had never been uploaded its name would be 0, and the next check would also pass
    // for an empty unit.
    EXPECT_NE(NameOf(normalMap), 0u);
    EXPECT_EQ(Unit(1).first, GLint(NameOf(normalMap)));
}

TEST_F(DrawUnitsTest, LightMapsAndSelfIlluminatedPartitions)
{
    AddLight(context);
    CZelVMaterial* material = Material({{255, 255, 255}});
    PlainMesh mesh(Square());
    CZelVTexture* lightMap = engine->Internal_CreateTexture();
    const unsigned char bits[4 * 4 * 3] = {64, 64, 64};
    lightMap->Load(4, 4, 24, bits);
    // One coordinate for each of the square's six vertices, in the same order.
    const std::vector<VDouble> coords(6, VDouble{0.5f, 0.5f});
    struct Case
    {
        bool withLightMap;
        int selfLit;
        bool lighting;
        bool lightMapOnUnit1;
    };
    // Without a light map GL lighting stays on. A light map replaces it and takes unit 1, and a
    // self-illuminated partition uses neither, even though a light map is set.
    const Case cases[] = {
        {false, 0, true, false},
        {true, 0, false, true},
        {true, 1, false, false},
    };
    for (const Case& c : cases)
    {
        auto* partition = new CZelVVtx3List_Partition(nullptr, mesh.list, 0, 0, 0, nullptr, nullptr);
        if (c.withLightMap)
        {
            partition->SetLightMap(lightMap);
            partition->SetLightMapCoords(coords.data(), ZELDWORD(coords.size()));
        }
        partition->SetSelfIlluminate(ZELDWORD(c.selfLit));
        // Each case starts from another material so that the units are set up afresh.
        Draw(mesh.list, ZEL_MESH_TRIANGLES, State(Material({{1, 2, 3}}), 0));
        Draw(mesh.list, ZEL_MESH_TRIANGLES, State(material, 0), partition);
        EXPECT_EQ(glIsEnabled(GL_LIGHTING) == GL_TRUE, c.lighting) << c.withLightMap << c.selfLit;
        // Both conditions are needed, because a texture may stay bound on a unit that is switched
        // off.
        const bool onUnit1 = Unit(1).second && Unit(1).first == GLint(NameOf(lightMap));
        EXPECT_EQ(onUnit1, c.lightMapOnUnit1) << c.withLightMap << c.selfLit;
        partition->Release();
        // Puts units, arrays and program back, so that no case inherits the light map of the one
        // before.
        context->PostPassCleanup();
    }
    lightMap->Release();
}

TEST_F(DrawUnitsTest, LightsPastTheGLMaximumGetNoGLLight)
{
    const int maximum = context->GetMaxLights();
    std::vector<CZelVOpenGLLight*> lights;
    // Two more than the maximum: one makes up for the light that is excluded below, the other is
    // the one that must go without.
    for (int i = 0; i < maximum + 2; ++i)
        lights.push_back(AddLight(context));
    // A light that lights no dynamic objects takes no GL light.
    lights[1]->SetIlluminateDynamic(0);
    PlainMesh mesh(Square());
    Draw(mesh.list, ZEL_MESH_TRIANGLES, State(nullptr, 0));
    EXPECT_EQ(lights[0]->GetGLIndex(), 0);
    EXPECT_EQ(lights[1]->GetGLIndex(), -1);
    EXPECT_EQ(lights[2]->GetGLIndex(), 1);
    // With a maximum of 8 the lights are 0 to 9. Light 1 is passed over, so light 2 gets GL index
    // 1, light 8 gets 7, and light 9 finds none left.
    EXPECT_EQ(lights[std::size_t(maximum)]->GetGLIndex(), maximum - 1);
    EXPECT_EQ(lights[std::size_t(maximum) + 1]->GetGLIndex(), -1);
    for (int i = 0; i < maximum; ++i)
        EXPECT_TRUE(glIsEnabled(GLenum(GL_LIGHT0 + i))) << i;
}

TEST_F(DrawUnitsTest, SpotLightsHaveNoGLConeAndProjectOnlyWhenLit)
{
    CZelVOpenGLLight* spot = AddLight(context, zelVideoNamespace::ZEL_LIGHT_SPOT);
    PlainMesh mesh(Square());
    // The unlit draw has to come first, because the lit one builds the spot texture and the null
    // check would no longer hold.
    Draw(mesh.list, ZEL_MESH_TRIANGLES, State(nullptr, 1));
    EXPECT_EQ(spot->GetSpotTexture(), nullptr) << "unlit: no projection";
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));

    Draw(mesh.list, ZEL_MESH_TRIANGLES, State(nullptr, 0));
    EXPECT_TRUE(spot->IsSpotTextureBuilt());
    GLfloat cutoff = 0;
    glGetLightfv(GL_LIGHT0, GL_SPOT_CUTOFF, &cutoff);
    // 180 is GL's value for no cone at all; the 30 degrees set by AddLight do not reach GL.
    EXPECT_FLOAT_EQ(cutoff, 180.0f);
    GLfloat position[4] = {};
    glGetLightfv(GL_LIGHT0, GL_POSITION, position);
    // In GL a position with w = 0 is a direction, so the light has no place and no falloff with
    // distance.
    EXPECT_FLOAT_EQ(position[3], 0.0f) << "a spot light shines as a directional one";
    // The projection is taken off after the draw.
    context->glActiveTextureARB_Safe(0x84C0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_Q));

    // A spot light past the GL maximum projects nothing, and the unit kept for it is off.
    context->ResetAllLights();
    // These directional lights use up every GL light, which leaves none for the spot light added
    // next.
    for (int i = 0; i < context->GetMaxLights(); ++i)
        AddLight(context);
    CZelVOpenGLLight* late = AddLight(context, zelVideoNamespace::ZEL_LIGHT_SPOT);
    CZelVMaterial* material = Material({{255, 255, 255}});
    context->glActiveTextureARB_Safe(0x84C0 + 1);
    // The unit is switched on by hand, so that finding it off afterwards shows that the draw did
    // it.
    glEnable(GL_TEXTURE_2D);
    context->glActiveTextureARB_Safe(0x84C0);
    Draw(mesh.list, ZEL_MESH_TRIANGLES, State(material, 0));
    EXPECT_EQ(late->GetGLIndex(), -1);
    EXPECT_EQ(late->GetSpotTexture(), nullptr);
    EXPECT_TRUE(Unit(0).second);
    EXPECT_FALSE(Unit(1).second);
}

} // namespace
