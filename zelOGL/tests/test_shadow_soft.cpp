// Soft shadows (shadow mode 2): the first light's depth map holds the scene nearer than its
// cleared depth, a material drawn with a program receives the scene buffer on unit 2, and a
// frame without lights renders no map.
#include "test_shadow_scene.h"
#include "zelOGLBuffer.h"
#include "zelOGLBufferDepth.h"
#include "zelOGLLight.h"
#include "zelOGLShadowMap.h"

namespace
{

class SoftShadowTest : public SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        ASSERT_TRUE(engine->SupportsShaders());
        context->SetShadowMode(zelVideoNamespace::ZEL_SHADOW_SOFT);
        SetLit(boxState, 0.4f, 0.4f);
    }

    static CZelVOpenGLSoftShadowMap* MapOf(CZelVLight* light)
    {
        auto* own = dynamic_cast<CZelVOpenGLLight*>(light);
        return own != nullptr ? dynamic_cast<CZelVOpenGLSoftShadowMap*>(own->GetSoftShadowMap()) : nullptr;
    }

    CZelVStateNode& boxState = NewState();
};

TEST_F(SoftShadowTest, DepthMapHoldsTheCasterNearerThanTheClearedDepth)
{
    AddBox("box", VTriple{-1.0f, -1.0f, -1.0f}, VTriple{1.0f, 1.0f, 1.0f}, boxState);
    CZelVOpenGLSoftShadowMap* map = MapOf(AddLight(VTriple{0.0f, 1.0f, 0.0f}));
    ASSERT_NE(map, nullptr);
    DrawFrame();
    ASSERT_TRUE(map->IsInitialized());
    ASSERT_NE(map->GetSoftShadowMapTextureHandle(), 0u);
    ASSERT_NE(map->GetSoftShadowSceneBufferTextureHandle(), 0u);

    const int side = CZelVOpenGLSoftShadowMap::kMapSize;
    std::vector<float> depth(std::size_t(side) * side, -1.0f);
    glPushAttrib(GL_TEXTURE_BIT);
    glBindTexture(GL_TEXTURE_2D, map->GetSoftShadowMapTextureHandle());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    glPopAttrib();
    // The box fills the middle of the view; a corner shows nothing.
    const auto centre = PixelOf(VTriple{0.0f, 1.0f, 0.0f});
    const std::size_t u = std::size_t(centre[0]) * side / kWidth;
    const std::size_t v = std::size_t(centre[1]) * side / kHeight;
    EXPECT_LT(depth[v * side + u], 0.999f);
    EXPECT_GT(depth[v * side + u], 0.0f);
    EXPECT_FLOAT_EQ(depth[0], 1.0f);
    GLint framebuffer = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_EQ(framebuffer, 0);
    EXPECT_EQ(context->GetSoftShadowMapTarget(), 0);
    EXPECT_EQ(context->GetSoftShadowBufferTarget(), 0);
}

// The program shows what unit 2 holds at the scene buffer's lower left corner, where the scene
// buffer (cleared to black) has nothing; the default soft-shadow buffer would be white.
TEST_F(SoftShadowTest, ProgramMaterialsSampleTheSceneBufferOnUnitTwo)
{
    CZelVMaterial* material = SolidMaterial("soft shadow reader", 255, 255, 255);
    material->SetVertexShaderScript(CZelString("#version 120\n"
                                               "uniform mat4 mModelViewProj;\n"
                                               "void main() { gl_Position = mModelViewProj * gl_Vertex; }\n"));
    material->SetPixelShaderScript(
        CZelString("#version 120\n"
                   "uniform sampler2D layer;\n"
                   "uniform sampler2D normals;\n"
                   "uniform sampler2D shadows;\n"
                   "void main()\n"
                   "{\n"
                   "    vec4 a = texture2D(layer, vec2(0.5)) * 0.0;\n"
                   "    vec4 b = texture2D(normals, vec2(0.5)) * 0.0;\n"
                   "    gl_FragColor = vec4(texture2D(shadows, vec2(0.01)).rgb, 1.0) + a + b;\n"
                   "}\n"));
    material->SetEnableShaders(1);
    context->BindUnboundMaterial(material);
    ASSERT_NE(material->GetShader(), nullptr);
    SetLit(boxState, 0.4f, 0.4f, material);
    AddBox("box", VTriple{-1.0f, -1.0f, -1.0f}, VTriple{1.0f, 1.0f, 1.0f}, boxState);

    // Without a light the default buffer (white) is on unit 2.
    DrawFrame();
    EXPECT_GT(ColourAt(VTriple{0.0f, 1.0f, 0.0f}).r, 240);

    AddLight(VTriple{0.0f, 1.0f, 0.0f});
    DrawFrame();
    EXPECT_LT(ColourAt(VTriple{0.0f, 1.0f, 0.0f}).r, 15);
}

TEST_F(SoftShadowTest, WithoutLightsTheFrameDrawsAsUsual)
{
    CZelVStateNode& flat = NewState();
    SetFlat(flat, 0.0f, 1.0f, 0.0f);
    AddBox("box", VTriple{-1.0f, -1.0f, -1.0f}, VTriple{1.0f, 1.0f, 1.0f}, flat);
    DrawFrame();
    const Rgb top = ColourAt(VTriple{0.0f, 1.0f, 0.0f});
    EXPECT_GT(top.g, 240);
    EXPECT_LT(top.r, 15);
    GLint framebuffer = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_EQ(framebuffer, 0);
}

} // namespace
