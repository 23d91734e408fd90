// Lights over the headless video driver: the property table taken from the video light, pushing
// the settings back in order, direction and vertex intensity, and the marker drawing.
#include <cmath>
#include <string>
#include <vector>

#include "TxLight.h"
#include "TxVariant.h"
#include "world/world_fixture.h"
#include "zelVLight.h"
#include "zelVStateNode.h"

using namespace zelVideoNamespace;

namespace
{

// A video light that notes each setter the object calls, in order.
class RecordingLight : public CZelVLight
{
public:
    using CZelVLight::CZelVLight;
    // Each override notes a short word and then calls the base setter, so a test can check both
    // the order of the calls and the values that end up in the light.
    void SetEnabled(int v) override
    {
        Note("enabled");
        CZelVLight::SetEnabled(v);
    }
    void SetType(ELightType v) override
    {
        Note("type");
        CZelVLight::SetType(v);
    }
    void SetIlluminateDynamic(int v) override
    {
        Note("dynamic");
        CZelVLight::SetIlluminateDynamic(v);
    }
    void SetIlluminateLightMap(int v) override
    {
        Note("light map");
        CZelVLight::SetIlluminateLightMap(v);
    }
    void SetAmbientColor(const Color4& v) override
    {
        Note("ambient");
        CZelVLight::SetAmbientColor(v);
    }
    void SetDiffuseColor(const Color4& v) override
    {
        Note("diffuse");
        CZelVLight::SetDiffuseColor(v);
    }
    void SetSpecularColor(const Color4& v) override
    {
        Note("specular");
        CZelVLight::SetSpecularColor(v);
    }
    void SetPosition(const VTriple& v) override
    {
        Note("position");
        CZelVLight::SetPosition(v);
    }
    void SetDirection(const VTriple& v) override
    {
        Note("direction");
        CZelVLight::SetDirection(v);
    }
    void SetSpotCutoff(float v) override
    {
        Note("cutoff");
        CZelVLight::SetSpotCutoff(v);
    }
    void SetConstantAttenuation(float v) override
    {
        Note("const");
        CZelVLight::SetConstantAttenuation(v);
    }
    void SetLinearAttenuation(float v) override
    {
        Note("linear");
        CZelVLight::SetLinearAttenuation(v);
    }
    void SetQuadraticAttenuation(float v) override
    {
        Note("quad");
        CZelVLight::SetQuadraticAttenuation(v);
    }
    // The words in call order. Tests compare the whole list, so a setter called twice or left out
    // shows up.
    std::vector<std::string> calls;

private:
    void Note(const char* call) { calls.push_back(call); }
};

// Compares axis by axis, so the tolerance bounds each coordinate and not the distance between the
// points.
bool NearPoint(const VTriple& a, const VTriple& b, float tolerance = 1e-3f)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

float Distance(const VTriple& a, const VTriple& b)
{
    const VTriple d = VecSubtract(a, b);
    return std::sqrt(VecDot(d, d));
}

} // namespace

// Puts a CTxLight on top of a recording video light in the world fixture. The object takes its
// properties from the video light when it is constructed, so the video light is configured first,
// with a different value for nearly every setting so that a mix-up between two of them shows.
class LightTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        video_light = new RecordingLight(engine, context);
        video_light->SetAmbientColor(Color4{0.1f, 0.2f, 0.3f, 1});
        video_light->SetDiffuseColor(Color4{0.4f, 0.5f, 0.6f, 1});
        video_light->SetSpecularColor(Color4{0.7f, 0.8f, 0.9f, 1});
        video_light->SetSpotCutoff(45.0f);
        video_light->SetConstantAttenuation(2.0f);
        video_light->SetLinearAttenuation(0.25f);
        video_light->SetQuadraticAttenuation(0.125f);
        video_light->SetType(ZEL_LIGHT_SPOT);
        video_light->SetIlluminateLightMap(0);
        video_light->SetPosition(VTriple{5, 6, 7});
        video_light->SetDirection(VTriple{0, 0, -1});
        // Drops the calls made by the set-up itself, so the list holds just what the CTxLight
        // under test causes.
        video_light->calls.clear();
        light = new CTxLight(video_light);
    }
    void TearDown() override
    {
        // Releases the object before the video light it was built on, and both before the base
        // fixture takes down the engine.
        light->Release();
        video_light->Release();
        WorldTest::TearDown();
    }

    float Number(const char* name)
    {
        const CTxVariant* value = light->GetProperty(name);
        // A missing property reads as -1, a value no table entry expects, so it fails the
        // comparison instead of dereferencing null.
        return value != nullptr ? static_cast<float>(value->AsNumber()) : -1.0f;
    }

    RecordingLight* video_light = nullptr;
    CTxLight* light = nullptr;
};

TEST_F(LightTest, PropertiesComeFromTheDetachedVideoLight)
{
    struct Entry
    {
        const char* name;
        float value;
    };
    // Most rows repeat a value given in SetUp. Enabled and SupportsDynamicLighting were not set
    // there, so they show the video light's initial state, while SupportsLightMapping follows the
    // 0 that was set.
    const Entry table[] = {{"Red Ambience", 0.1f},     {"Green Ambience", 0.2f}, {"Blue Ambience", 0.3f},
                           {"Red Diffuse", 0.4f},      {"Green Diffuse", 0.5f},  {"Blue Diffuse", 0.6f},
                           {"Red Specular", 0.7f},     {"Green Specular", 0.8f}, {"Blue Specular", 0.9f},
                           {"Cutoff Angle", 45},       {"Const Atten", 2},       {"Linear Atten", 0.25f},
                           {"Quad Atten", 0.125f},     {"Enabled", 1},           {"SupportsDynamicLighting", 1},
                           {"SupportsLightMapping", 0}};
    for (const Entry& entry : table)
        EXPECT_FLOAT_EQ(entry.value, Number(entry.name)) << entry.name;
    ASSERT_NE(nullptr, light->GetProperty("Light Type"));
    // The type is kept as text, not as the enumeration value: ZEL_LIGHT_SPOT becomes "Spotlight".
    EXPECT_EQ(TXVAR_STRING, light->GetProperty("Light Type")->GetType());
    EXPECT_STREQ("Spotlight", light->GetProperty("Light Type")->AsString().GetString());
    // A light object has none of the mass and friction properties, so a lookup answers null.
    for (const char* gone : {"Mass", "Elasticity", "StaticFriction", "KineticFriction"})
        EXPECT_EQ(nullptr, light->GetProperty(gone)) << gone;
    EXPECT_EQ(0x20u, light->GetHint());
    // Nothing reached the video light while the properties were set: its position stays.
    EXPECT_TRUE(video_light->calls.empty());
    EXPECT_TRUE(NearPoint(VTriple{5, 6, 7}, video_light->GetPosition()));
}

TEST_F(LightTest, ChangesArePushedInOrder)
{
    // Changing one property pushes the whole set of thirteen settings, not just the diffuse
    // colour. The type comes after the numeric settings, and code that changes this order must
    // change the list below.
    light->SetProperty("Red Diffuse", CTxVariant(0.25f));
    const std::vector<std::string> expected = {"enabled",  "ambient",   "diffuse",  "specular", "cutoff",
                                               "position", "direction", "const",    "linear",   "quad",
                                               "type",     "dynamic",   "light map"};
    EXPECT_EQ(expected, video_light->calls);
    EXPECT_FLOAT_EQ(0.25f, video_light->GetDiffuseColor().r);

    // An unknown type name keeps the type; a known one sets it.
    light->SetProperty("Light Type", CTxVariant("Spot"));
    // "Spot" is not a name the light knows, the known one being "Spotlight", so the video light
    // stays a spot light.
    EXPECT_EQ(ZEL_LIGHT_SPOT, video_light->GetType());
    light->SetProperty("Light Type", CTxVariant("Directional"));
    EXPECT_EQ(ZEL_LIGHT_DIRECTIONAL, video_light->GetType());

    // A deleted property answers its default, and the default is pushed.
    light->DeleteProperty("Cutoff Angle");
    // SetUp had given a cut-off of 45 and a red ambience of 0.1; once deleted, the getters answer
    // 35 and 0.5 instead of those old values.
    light->DeleteProperty("Red Ambience");
    EXPECT_FLOAT_EQ(35.0f, light->GetSpotCutoffAngle());
    EXPECT_FLOAT_EQ(0.5f, light->GetAmbientColor().r);
    EXPECT_FLOAT_EQ(1.0f, light->GetAmbientColor().a);
    // Pushes the settings to the video light explicitly, so the next check sees the default arrive
    // there and not just in the getter.
    light->ResyncVideoProperties();
    EXPECT_FLOAT_EQ(35.0f, video_light->GetSpotCutoff());
}

TEST_F(LightTest, DirectionTurnsWithTheMatrixAndLightsVertices)
{
    float turn[16];
    // A quarter turn about y takes the direction (0, 0, -1) onto the x axis. The check below uses
    // the absolute value, so it does not depend on which way the rotation turns.
    MatBuildAxisRotation(VTriple{0, 1, 0}, 1.5707964f, turn);
    turn[12] = 100; // the translation plays no part
    light->SetMatrix(turn, 1);
    const VTriple direction = light->GetLightDirection();
    EXPECT_NEAR(1.0f, std::fabs(direction.x), 1e-4f);
    EXPECT_NEAR(0.0f, direction.z, 1e-4f);
    // Setting the matrix is enough to bring the turned direction to the video light; no separate
    // resync is called.
    EXPECT_TRUE(NearPoint(direction, video_light->GetDirection()));

    // Specular starts at 9 so that the zero checked below must have been written by the call.
    Color4 ambient, diffuse, specular{9, 9, 9, 9};
    const VTriple away = VecScale(direction, -1.0f);
    light->GetVertexIntensity(&ambient, &diffuse, &specular, VTriple{0, 0, 0}, away);
    EXPECT_FLOAT_EQ(0.1f, ambient.r);
    // The diffuse colour is scaled by the dot product of direction and normal, here -1, so 0.4
    // becomes -0.4: the sign is kept and nothing is clamped at zero. The constant attenuation of 2
    // plays no part, and alpha stays 1.
    EXPECT_NEAR(-0.4f, diffuse.r, 1e-4f);
    EXPECT_NEAR(-0.6f, diffuse.b, 1e-4f);
    EXPECT_FLOAT_EQ(1.0f, diffuse.a);
    EXPECT_FLOAT_EQ(0.0f, specular.r);

    // Without a video light: no direction, zero colours, the getters still answer.
    CTxLight bare(nullptr);
    EXPECT_TRUE(NearPoint(VTriple{0, 0, 0}, bare.GetLightDirection()));
    // The specular output is optional and may be null.
    bare.GetVertexIntensity(&ambient, &diffuse, nullptr, VTriple{0, 0, 0}, away);
    EXPECT_FLOAT_EQ(0.0f, ambient.r);
    EXPECT_FLOAT_EQ(0.0f, diffuse.r);
    EXPECT_FLOAT_EQ(35.0f, bare.GetSpotCutoffAngle());
    EXPECT_EQ(1, bare.GetEnabled());
}

TEST_F(LightTest, SpotAreaHasItsRimAtTheCutOff)
{
    // Pointing along -y: d = (0, 1, 0), side vectors from the z axis.
    video_light->SetDirection(VTriple{0, -1, 0});
    // A new object is needed, as the fixture's light was built while the video light still pointed
    // along -z.
    CTxLight* down = new CTxLight(video_light);
    video->polygons.clear();
    down->DrawSpotArea();
    ASSERT_EQ(2u, video->polygons.size());
    const auto& rim = video->polygons[0];
    const auto& cone = video->polygons[1];
    EXPECT_EQ(TXPOLY_LINE_STRIP, rim.type);
    ASSERT_EQ(60u, rim.vertices.size());
    ASSERT_EQ(8u, cone.vertices.size());
    // The centre of the rim, 2000 units from the origin along d. With a cut-off of 45 degrees the
    // radius is 2000 x tan 45 = 2000, which puts the first rim vertex at (0, 2000, 2000).
    const VTriple far{0, 2000, 0};
    for (const TXVtx3& v : rim.vertices)
        EXPECT_NEAR(2000.0f, Distance(far, v.pos), 0.5f);
    EXPECT_TRUE(NearPoint(VTriple{0, 2000, 2000}, rim.vertices[0].pos, 0.5f));
    // The last of the 60 vertices repeats the first, so the line strip closes with 59 segments.
    EXPECT_TRUE(NearPoint(rim.vertices[0].pos, rim.vertices[59].pos, 0.5f));
    EXPECT_TRUE(NearPoint(VTriple{0, 0, -1}, rim.vertices[0].normal));
    // The rim takes the light's diffuse colour (red 0.4) and is opaque.
    EXPECT_FLOAT_EQ(0.4f, rim.vertices[0].color.r);
    EXPECT_FLOAT_EQ(1.0f, rim.vertices[0].color.a);
    // The cone joins the light's position to the rim and reuses the rim's first vertex, so both
    // drawings meet without a gap.
    EXPECT_TRUE(NearPoint(video_light->GetPosition(), cone.vertices[1].pos));
    EXPECT_TRUE(NearPoint(rim.vertices[0].pos, cone.vertices[0].pos, 0.5f));
    down->Release();
}

TEST_F(LightTest, RenderTintsTheMarkerAndAddsTheLightsShape)
{
    // Without a model nothing is drawn.
    video->calls.clear();
    light->Render();
    EXPECT_TRUE(video->calls.empty());

    // The object and the model's part have the same name, and the recorded "render Light" call
    // shows that part being drawn.
    light->SetName("Light");
    light->SetModel(ModelWithParts({"Light"}), 1);
    video->calls.clear();
    video->polygons.clear();
    light->Render();
    // Lighting is off for the whole drawing and back on at the end, so the marker shows its own
    // tint. The two polygon calls are the rim and the cone of the spot area.
    EXPECT_EQ((std::vector<std::string>{"lighting 0", "render Light", "polygon 2", "polygon 2", "lighting 1"}),
              video->calls);
    CZelVStateNode* state = light->GetModel()->GetFirstStateNode();
    ASSERT_NE(nullptr, state);
    // The marker's ambient colour is the light's diffuse colour (0.4, 0.5, 0.6), not its ambient
    // one, whose red is 0.1.
    EXPECT_FLOAT_EQ(0.4f, state->GetAmbient().r);
    EXPECT_FLOAT_EQ(0.6f, state->GetAmbient().b);

    // A directional light draws one line 40 units against its direction.
    light->SetProperty("Light Type", CTxVariant("Directional"));
    // Both recordings are cleared again, because changing the type and the earlier drawing may
    // have left entries in them.
    video->calls.clear();
    video->polygons.clear();
    light->Render();
    // The line is drawn between a push and a pop, so the colour switches made for it do not leak
    // into later drawing.
    EXPECT_EQ((std::vector<std::string>{"lighting 0", "render Light", "push", "colour 0", "colour 1", "polygon 1",
                                        "pop", "lighting 1"}),
              video->calls);
    ASSERT_EQ(1u, video->polygons.size());
    const auto& line = video->polygons[0].vertices;
    ASSERT_EQ(2u, line.size());
    EXPECT_TRUE(NearPoint(light->GetCenter(), line[0].pos));
    // The light points along (0, 0, -1), so 40 units against it means z + 40 from the centre.
    EXPECT_TRUE(NearPoint(VecAdd(light->GetCenter(), VTriple{0, 0, 40}), line[1].pos));
}
