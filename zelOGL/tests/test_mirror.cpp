// Environment mirrors and the perfect mirror: the six colours of a new cube, which faces an update
// draws, an update with nothing to do, the clear colours, and a mirror floor under a red box
// whose reflection shows in the mirror's texture and, through the rippled-reflection program, on
// the floor.
#include "test_shadow_scene.h"
#include "zelOGLBuffer.h"
#include "zelOGLEnvMirror.h"
#include "zelOGLMirrorPerfect.h"

namespace
{

// Face colours of a new cube, +X, -X, +Y, -Y, +Z, -Z.
const Rgb kFaceColours[6] = {{255, 0, 0}, {255, 0, 255}, {0, 255, 0}, {255, 255, 0}, {0, 0, 255}, {0, 255, 255}};

class MirrorTest : public SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        ASSERT_TRUE(engine->SupportsShaders()) << "mirrors need shader support";
    }

    // The centre texel of a cube face.
    static Rgb FaceColour(const CZelVOpenGLEnvMirror* mirror, int face)
    {
        std::vector<unsigned char> texels(std::size_t(CZelVOpenGLEnvMirror::kFaceSize) *
                                          CZelVOpenGLEnvMirror::kFaceSize * 3);
        glPushAttrib(GL_TEXTURE_BIT);
        glBindTexture(GL_TEXTURE_CUBE_MAP, mirror->GetCubeMapTextureHandle());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(CZelVOpenGLEnvMirror::FaceTarget(face), 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
        glPopAttrib();
        const std::size_t centre = (std::size_t(128) * CZelVOpenGLEnvMirror::kFaceSize + 128) * 3;
        return Rgb{texels[centre], texels[centre + 1], texels[centre + 2]};
    }

    static void ExpectColour(const Rgb& actual, const Rgb& expected, const std::string& what)
    {
        EXPECT_NEAR(actual.r, expected.r, 3) << what;
        EXPECT_NEAR(actual.g, expected.g, 3) << what;
        EXPECT_NEAR(actual.b, expected.b, 3) << what;
    }

    // The perfect mirror's texel under a world point of the frame camera.
    Rgb MirrorTexelAt(const VTriple& point)
    {
        CZelVOpenGLPBuffer* buffer = context->GetPerfectMirrorBuffer();
        std::vector<unsigned char> texels(std::size_t(512) * 512 * 3);
        glPushAttrib(GL_TEXTURE_BIT);
        glBindTexture(GL_TEXTURE_2D, buffer->GetTextureHandle());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
        glPopAttrib();
        const auto pixel = PixelOf(point);
        const std::size_t u = std::size_t(pixel[0]) * 512 / kWidth;
        const std::size_t v = std::size_t(pixel[1]) * 512 / kHeight;
        const std::size_t at = (v * 512 + u) * 3;
        return Rgb{texels[at], texels[at + 1], texels[at + 2]};
    }
};

TEST_F(MirrorTest, NewCubeHoldsSixColours)
{
    auto* fresh = static_cast<CZelVOpenGLEnvMirror*>(engine->CreateEnvMirror());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(engine->GetEnvMirrors().GetSize(), 1u);
    ASSERT_TRUE(fresh->Initialize());
    auto* fallback = dynamic_cast<CZelVOpenGLEnvMirror*>(context->GetDefaultEnvMirror());
    ASSERT_NE(fallback, nullptr);
    ASSERT_TRUE(fallback->IsInitialized());
    for (int face = 0; face < 6; ++face)
    {
        ExpectColour(FaceColour(fresh, face), kFaceColours[face], "new mirror, face " + std::to_string(face));
        ExpectColour(FaceColour(fallback, face), kFaceColours[face], "default mirror, face " + std::to_string(face));
        EXPECT_TRUE(fresh->FaceNeedsUpdate(face));
    }
    engine->ReleaseEnvMirror(fresh);
    EXPECT_EQ(engine->GetEnvMirrors().GetSize(), 0u);
}

TEST_F(MirrorTest, FirstUpdateDrawsEveryFaceThenOnlyTheScheduledOne)
{
    auto* mirror = static_cast<CZelVOpenGLEnvMirror*>(engine->CreateEnvMirror());
    ASSERT_TRUE(mirror->Initialize());
    // Nothing is queued: each face drawn is just its clear colour.
    mirror->SetClearColor(context, 0.0f, 0.5f, 1.0f, 1.0f);
    EXPECT_EQ(mirror->Update(context), 1);
    for (int face = 0; face < 6; ++face)
    {
        ExpectColour(FaceColour(mirror, face), Rgb{0, 128, 255}, "first update, face " + std::to_string(face));
        EXPECT_FALSE(mirror->FaceNeedsUpdate(face));
    }

    // Nothing due and nothing scheduled: no work, no framebuffer left bound.
    mirror->SetClearColor(context, 1.0f, 1.0f, 1.0f, 1.0f);
    // Leaving a buffer marks the frame's lights for resending: still unmarked, it was never entered.
    context->SetLightingModified(0);
    EXPECT_EQ(mirror->Update(context), 0);
    EXPECT_EQ(context->GetLightingModified(), 0);
    GLint framebuffer = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_EQ(framebuffer, 0);
    ExpectColour(FaceColour(mirror, 0), Rgb{0, 128, 255}, "after an update with nothing to do");

    mirror->SetScheduledUpdateTarget(3);
    EXPECT_EQ(mirror->Update(context), 1);
    EXPECT_EQ(mirror->GetScheduledUpdateTarget(), -1);
    for (int face = 0; face < 6; ++face)
        ExpectColour(FaceColour(mirror, face), face == 3 ? Rgb{255, 255, 255} : Rgb{0, 128, 255},
                     "scheduled face 3, face " + std::to_string(face));
    engine->ReleaseEnvMirror(mirror);
}

TEST_F(MirrorTest, UpdateNeedsAnInitialisedMirror)
{
    auto* mirror = static_cast<CZelVOpenGLEnvMirror*>(engine->CreateEnvMirror());
    mirror->SetScheduledUpdateTarget(0);
    EXPECT_EQ(mirror->Update(context), 0);
    EXPECT_EQ(mirror->Bind(context), 0);
    engine->ReleaseEnvMirror(mirror);
}

TEST_F(MirrorTest, FrameWithAMirrorMaterialDrawsItsSubdivisionsCube)
{
    engine->SetProperty(CZelString("UpdateMirrors"), CZelVariant(long(1)));
    CZelVMaterial* chrome = SolidMaterial("chrome", 200, 200, 200);
    chrome->SetMaterialMode(zelVideoNamespace::ZEL_MATERIAL_MODE_ENV_MIRROR);
    CZelVStateNode& state = NewState();
    SetFlat(state, 1.0f, 1.0f, 1.0f, chrome);
    CZelVVtx3List_Partition* ball = AddBox("ball", VTriple{-1.0f, -1.0f, -1.0f}, VTriple{1.0f, 1.0f, 1.0f}, state);
    ball->GetSubInfo()->SetEnvironmentMappingEnabled(1);
    auto* mirror = dynamic_cast<CZelVOpenGLEnvMirror*>(ball->GetSubInfo()->GetEnvMirror());
    ASSERT_NE(mirror, nullptr);
    ASSERT_TRUE(mirror->IsInitialized());
    DrawFrame(Rgb{40, 40, 40});
    for (int face = 0; face < 6; ++face)
    {
        EXPECT_FALSE(mirror->FaceNeedsUpdate(face)) << "face " << face;
        // The ball is skipped in its own cube: each face shows the mirror's clear colour (the
        // context's reaches only its own mirrors).
        ExpectColour(FaceColour(mirror, face), Rgb{0, 0, 0}, "face " + std::to_string(face));
    }
    EXPECT_EQ(context->GetRenderingEnvMirror(), 0);
}

class PerfectMirrorTest : public MirrorTest
{
protected:
    void SetUp() override
    {
        MirrorTest::SetUp();
        engine->SetProperty(CZelString("UpdateMirrors"), CZelVariant(long(1)));
        box = SolidMaterial("box red", 255, 0, 0);
        floor = SolidMaterial("mirror floor", 255, 255, 255);
        floor->SetMaterialMode(zelVideoNamespace::ZEL_MATERIAL_MODE_PERFECT_MIRROR);
        SetFlat(boxState, 1.0f, 1.0f, 1.0f, box);
        SetFlat(floorState, 1.0f, 1.0f, 1.0f, floor);
        AddBox("box", VTriple{-1.0f, 1.0f, -1.0f}, VTriple{1.0f, 2.0f, 1.0f}, boxState);
        AddFloor("floor", 0.0f, 4.0f, floorState);
    }

    CZelVMaterial* box = nullptr;
    CZelVMaterial* floor = nullptr;
    CZelVStateNode& boxState = NewState();
    CZelVStateNode& floorState = NewState();
};

// The box's reflection (y from -2 to -1) is seen through the floor in front of the box.
const VTriple kReflection{0.0f, -1.5f, 0.0f};
const VTriple kBareMirror{3.5f, -0.01f, 3.0f};

TEST_F(PerfectMirrorTest, MirrorTextureHoldsTheReflectedBox)
{
    DrawFrame(Rgb{0, 0, 80});
    const Rgb reflected = MirrorTexelAt(kReflection);
    EXPECT_GT(reflected.r, 100);
    EXPECT_LT(reflected.g, 40);
    EXPECT_LT(reflected.b, 40);
    // Elsewhere the mirror shows its clear colour: the context's.
    ExpectColour(MirrorTexelAt(kBareMirror), Rgb{0, 0, 80}, "mirror texture where nothing is reflected");
    EXPECT_EQ(context->GetRenderingPerfectMirror(), 0);
}

TEST_F(PerfectMirrorTest, RippledMirrorFloorIsRedderWhereTheBoxIsReflected)
{
    floor->SetVertexShaderScript(engine->GetDefaultVertexShaderScript(zelVideoNamespace::ZEL_SHADER_PLANAR_REFLECTION));
    floor->SetPixelShaderScript(engine->GetDefaultPixelShaderScript(zelVideoNamespace::ZEL_SHADER_PLANAR_REFLECTION));
    floor->SetEnableShaders(1);
    context->BindUnboundMaterial(floor);
    ASSERT_NE(floor->GetShader(), nullptr);
    DrawFrame();
    const Rgb reflected = ColourAt(kReflection);
    const Rgb bare = ColourAt(kBareMirror);
    EXPECT_GT(reflected.r - reflected.g, bare.r - bare.g + 60)
        << "reflected " << reflected.r << "," << reflected.g << " bare " << bare.r << "," << bare.g;
}

} // namespace
