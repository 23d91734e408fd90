// Stencil shadows on horizontal receivers: how dark a shadow is for the light's angle, one
// darkening where casters overlap, receivers that get none (tilted, outside the height filter),
// and no GL change without a light. A white-ish lit floor at y = 0 receives the shadow of a box
// floating above the origin; the camera looks down from the side, so the shadow under the box is
// seen below the box's near edge at (0, 0, 0.8) and a lit floor point at (2.5, 0, 0.8).
#include "test_shadow_scene.h"
#include "zelVPass2Node.h"

namespace
{

const VTriple kShadowed{0.0f, 0.0f, 0.8f};
const VTriple kLit{2.5f, 0.0f, 0.8f};

class StencilShadowTest : public SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        SetLit(floorState, 0.4f, 0.4f);
        SetLit(boxState, 0.4f, 0.4f);
        context->SetShadowMode(zelVideoNamespace::ZEL_SHADOW_STENCIL);
    }

    // The floor (receiver of group 1) with its faces built, tilted by tilt degrees.
    CZelVVtx3List_Partition* AddReceiver(float tilt = 0.0f)
    {
        CZelVVtx3List_Partition* floor = AddFloor("floor", 0.0f, 4.0f, floorState, tilt);
        floor->GetCastShadowGroups().Add(1);
        floor->EnsureFaceList(1);
        return floor;
    }

    CZelVVtx3List_Partition* AddCaster(const char* name, const VTriple& low, const VTriple& high)
    {
        CZelVVtx3List_Partition* box = AddBox(name, low, high, boxState);
        box->GetCaptureShadowGroups().Add(1);
        return box;
    }

    // The shadowed floor's colour as a fraction of the lit floor's (red channel).
    float ShadowFraction()
    {
        DrawFrame();
        const Rgb lit = ColourAt(kLit);
        const Rgb shadowed = ColourAt(kShadowed);
        EXPECT_GT(lit.r, 40) << "the lit floor must be bright enough to measure";
        return lit.r > 0 ? float(shadowed.r) / float(lit.r) : 0.0f;
    }

    CZelVStateNode& floorState = NewState();
    CZelVStateNode& boxState = NewState();
};

// k is the floor's normal (0, 1, 0) dotted with the light's direction; the layer's alpha is
// 0.95 - min(0.95, 0.4 k), and the floor keeps alpha times its colour.
TEST_F(StencilShadowTest, DarknessFollowsTheLightsAngle)
{
    AddReceiver();
    AddCaster("box", VTriple{-1.0f, 1.0f, -1.0f}, VTriple{1.0f, 2.0f, 1.0f});
    struct Case
    {
        float k;
        float kept;
    };
    const Case cases[] = {
        {1.0f, 0.55f},   // straight above
        {0.5f, 0.75f},   // a shorter light vector counts as it is
        {0.001f, 0.95f}, // about 0: still straight down, the faintest shadow
        {-0.125f, 1.0f}, // alpha 1: unchanged (the light is below the floor)
        {2.5f, 0.0f},    // alpha 0: black
    };
    for (const Case& c : cases)
    {
        context->ResetAllLights();
        AddLight(VTriple{0.0f, c.k, 0.0f});
        EXPECT_NEAR(ShadowFraction(), c.kept, 0.03f) << "k = " << c.k;
    }
    // A point light counts its direction only: straight above at any height is k = 1. (The floor's
    // corners lie equally far from it, so the lit floor is even.)
    context->ResetAllLights();
    AddLight(VTriple{0.0f, 4.0f, 0.0f}, 1);
    EXPECT_NEAR(ShadowFraction(), 0.55f, 0.03f) << "point light";
}

// Seen from straight above the floor has no depth slope: the layer still lies in front of it.
TEST_F(StencilShadowTest, ShadowStaysWhenTheFloorIsSeenFaceOn)
{
    eye = VTriple{0.0f, 8.0f, 0.0f};
    up = VTriple{0.0f, 0.0f, -1.0f};
    AddReceiver();
    AddCaster("box", VTriple{-1.0f, 1.0f, -1.0f}, VTriple{1.0f, 2.0f, 1.0f});
    // Slanted so that the shadow (x from -2 to 0.5) shows beside the box.
    AddLight(VTriple{0.5f, 1.0f, 0.0f});
    DrawFrame();
    const Rgb lit = ColourAt(VTriple{2.5f, 0.0f, 0.0f});
    const Rgb shadowed = ColourAt(VTriple{-1.6f, 0.0f, 0.0f});
    ASSERT_GT(lit.r, 40);
    EXPECT_NEAR(float(shadowed.r) / float(lit.r), 0.55f, 0.03f);
}

TEST_F(StencilShadowTest, OverlappingCastersDarkenOnce)
{
    AddReceiver();
    // Two boxes whose shadows overlap under the probe point.
    AddCaster("left", VTriple{-1.5f, 1.0f, -1.0f}, VTriple{0.5f, 2.0f, 1.0f});
    AddCaster("right", VTriple{-0.5f, 2.2f, -1.0f}, VTriple{1.5f, 3.0f, 1.0f});
    AddLight(VTriple{0.0f, 1.0f, 0.0f});
    EXPECT_NEAR(ShadowFraction(), 0.55f, 0.03f);
}

TEST_F(StencilShadowTest, ReceiversThatGetNoShadow)
{
    struct Case
    {
        const char* what;
        float tilt;
        int heightFilter;
        float height;
        float kept;
    };
    const Case cases[] = {
        {"level floor", 0.0f, 0, 0.0f, 0.55f},
        {"tilted by 2 degrees", 2.0f, 0, 0.0f, 1.0f},
        {"within the height filter", 0.0f, 1, 0.4f, 0.55f},
        {"outside the height filter", 0.0f, 1, 0.6f, 1.0f},
    };
    for (const Case& c : cases)
    {
        engine->FreeModel(model);
        model = engine->CreateModel();
        CZelVVtx3List_Partition* floor = AddReceiver(c.tilt);
        floor->SetUseShadowCapYOverride(ZELDWORD(c.heightFilter));
        floor->SetShadowCapYOverride(c.height);
        AddCaster("box", VTriple{-1.0f, 1.0f, -1.0f}, VTriple{1.0f, 2.0f, 1.0f});
        context->ResetAllLights();
        AddLight(VTriple{0.0f, 1.0f, 0.0f});
        EXPECT_NEAR(ShadowFraction(), c.kept, 0.03f) << c.what;
    }
}

TEST_F(StencilShadowTest, WithoutALightNothingChanges)
{
    CZelVVtx3List_Partition* floor = AddReceiver();
    CZelVVtx3List_Partition* box = AddCaster("box", VTriple{-1.0f, 1.0f, -1.0f}, VTriple{1.0f, 2.0f, 1.0f});
    CZelVPass2Node node(context);
    node.AddShadowReceiver(floor);
    node.AddShadowCaster(box);
    const GLenum switches[] = {GL_STENCIL_TEST, GL_BLEND, GL_LIGHTING, GL_POLYGON_OFFSET_FILL, GL_TEXTURE_2D};
    std::vector<GLboolean> before;
    for (GLenum s : switches)
        before.push_back(glIsEnabled(s));
    GLboolean colourMask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);

    context->RenderShadows(&node);

    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(glIsEnabled(switches[i]), before[i]) << "switch " << switches[i];
    GLboolean after[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, after);
    EXPECT_EQ(std::vector<GLboolean>(after, after + 4), std::vector<GLboolean>(colourMask, colourMask + 4));
    // Nothing was marked.
    std::vector<unsigned char> stencil(std::size_t(kWidth) * kHeight, 0xFF);
    glReadPixels(0, 0, kWidth, kHeight, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil.data());
    EXPECT_EQ(std::count(stencil.begin(), stencil.end(), 0), long(stencil.size()));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
