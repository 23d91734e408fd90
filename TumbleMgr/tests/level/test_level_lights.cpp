// The level's lights and fog: the default light of a model without lights, light objects mirroring
// stored lights, a new light's properties and marker, the environment handed to the render
// context once until it is made stale, and the VRML export's kinds and buffer bound.
#include <cstring>
#include <string>
#include <vector>

#include "TxDominoSet.h"
#include "TxLight.h"
#include "TxVariant.h"
#include "TxWorldObjectIterator.h"
#include "world/world_fixture.h"
#include "zelVContext.h"
#include "zelVEnvNode.h"
#include "zelVLight.h"
#include "zelVModel.h"

namespace
{

// Works on a level of its own, apart from the one the base fixture provides. The empty model
// matters because the lights are stored in the level's model.
class LevelLightsTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        level = new CDominoSet();
        level->LoadEmptyModel();
    }

    // The level goes first, while what the base fixture set up is still there.
    void TearDown() override
    {
        level->Release();
        WorldTest::TearDown();
    }

    // Gathers the light objects in the level's iteration order. The pointers are borrowed, and a
    // reload replaces the objects, so the list has to be fetched again afterwards.
    std::vector<CTxWorldObject*> Lights()
    {
        std::vector<CTxWorldObject*> lights;
        CTxWorldObjectIterator iterator;
        // The mask lets ordinary world objects through as well, so the exact test for 0x20 below
        // keeps just the lights.
        for (CTxWorldObject* object = level->GetFirstObject(0x20 | TX_HINT_WORLD_OBJECT, iterator); object != nullptr;
             object = level->GetNextObject(iterator))
            if (object->GetHint() == 0x20)
                lights.push_back(object);
        return lights;
    }

    CDominoSet* level = nullptr;
};

} // namespace

TEST_F(LevelLightsTest, ANewLevelGetsTheDefaultLightAndStoredLightsGetNone)
{
    ASSERT_NE(level->GetModel(), nullptr);
    ASSERT_EQ(level->ReloadLightsFromModel(), 0);
    std::vector<CTxWorldObject*> lights = Lights();
    ASSERT_EQ(lights.size(), 1u);
    CZelVLight* light = static_cast<CTxLight*>(lights[0])->GetVideoLight();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetPosition().x, -200.0f);
    EXPECT_EQ(light->GetPosition().y, 350.0f);
    EXPECT_EQ(light->GetPosition().z, 200.0f);
    EXPECT_EQ(light->GetSpotCutoff(), 35.0f);
    EXPECT_EQ(light->GetAmbientColor().r, 0.5f);
    // Element 12 of the matrix is the x translation and matches the light's own x. Element 0 is
    // the marker's scale of 20.
    EXPECT_EQ(lights[0]->GetMatrix()[12], -200.0f);
    EXPECT_EQ(lights[0]->GetMatrix()[0], 20.0f);

    // A model read with two lights of its own: two objects, no default.
    level->Release();
    // The member is reused, so TearDown releases this second level instead of the first.
    level = new CDominoSet();
    level->LoadEmptyModel();
    for (float x : {10.0f, 20.0f})
    {
        // The lights go straight into the model, not through the level's AddLight, so they have no
        // objects until the reload makes them.
        CZelVLight* stored = level->GetModel()->AddLight(nullptr);
        ASSERT_NE(stored, nullptr);
        stored->SetPosition(VTriple{x, 0, 0});
    }
    ASSERT_EQ(level->ReloadLightsFromModel(), 0);
    lights = Lights();
    ASSERT_EQ(lights.size(), 2u);
    EXPECT_EQ(lights[0]->GetMatrix()[12], 10.0f);
    EXPECT_EQ(lights[1]->GetMatrix()[12], 20.0f);
    // Just the five letters of the prefix are compared, since the names must also differ from each
    // other.
    EXPECT_EQ(std::strncmp(lights[0]->GetName(), "Light", 5), 0);
    EXPECT_STRNE(lights[0]->GetName(), lights[1]->GetName());
    // Still two: making objects for stored lights must not store those lights a second time.
    EXPECT_EQ(level->GetModel()->GetEnvNode()->GetLightCount(), 2u);

    // A reload replaces the objects rather than adding to them.
    ASSERT_EQ(level->ReloadLightsFromModel(), 0);
    // Two and not four, so the objects of the earlier reload are gone.
    EXPECT_EQ(Lights().size(), 2u);
}

TEST_F(LevelLightsTest, AddedLightsCarryTheirPropertiesAndAScaleTwentyMarker)
{
    CTxWorldObject* light = level->AddLight(VTriple{5, 6, 7});
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetHint(), 0x20u);
    struct Case
    {
        const char* name;
        float value;
    };
    // Samples from each family of properties. The ambient components start at a half, the sampled
    // diffuse and specular ones at full strength.
    for (const Case& c : {Case{"Red Ambience", 0.5f}, Case{"Blue Ambience", 0.5f}, Case{"Green Diffuse", 1.0f},
                          Case{"Red Specular", 1.0f}, Case{"Cutoff Angle", 35.0f}, Case{"Const Atten", 1.0f}})
    {
        const CTxVariant* value = light->GetProperty(c.name);
        ASSERT_NE(value, nullptr) << c.name;
        EXPECT_EQ(value->GetFloat(), c.value) << c.name;
    }
    // Elements 0, 5 and 10 are the diagonal and hold the scale. Elements 12 to 14 hold the
    // position passed to AddLight, unaffected by that scale.
    const float* m = light->GetMatrix();
    EXPECT_EQ(m[0], 20.0f);
    EXPECT_EQ(m[5], 20.0f);
    EXPECT_EQ(m[10], 20.0f);
    EXPECT_EQ(m[12], 5.0f);
    EXPECT_EQ(m[13], 6.0f);
    EXPECT_EQ(m[14], 7.0f);
    EXPECT_EQ(Lights().size(), 1u);

    // The first light answers the intensities; a level without lights gives zero.
    Color4 ambient{9, 9, 9, 9};
    level->GetVertexIntensity(&ambient, nullptr, nullptr, VTriple{}, VTriple{0, 1, 0});
    EXPECT_EQ(ambient.r, 0.5f);
    CDominoSet* empty = new CDominoSet();
    ambient = Color4{9, 9, 9, 9};
    empty->GetVertexIntensity(&ambient, nullptr, nullptr, VTriple{}, VTriple{0, 1, 0});
    EXPECT_EQ(ambient.r, 0.0f);
    empty->Release();
}

TEST_F(LevelLightsTest, TheEnvironmentIsAppliedOnceUntilMadeStaleAndMissingFogColoursAreOne)
{
    level->SetProperty("FogEnable", CTxVariant(1));
    level->SetProperty("FogDensity", CTxVariant(0.25f));
    level->SetProperty("FogColorRed", CTxVariant(0.2f));
    level->SetProperty("FogColorBlue", CTxVariant(0.4f));
    level->DeleteProperty("FogColorGreen"); // a new level has all three (0.7): this one lost one
    // With 0 the settings go to the render context only if they are stale, as they are on a new
    // level. Setting a property does not reach the context by itself.
    level->RefreshEnvironment(0);
    EXPECT_EQ(context->GetFogEnabled(), 1);
    EXPECT_EQ(context->GetFogDensity(), 0.25f);
    EXPECT_EQ(context->GetFogColor().r, 0.2f);
    EXPECT_EQ(context->GetFogColor().g, 1.0f) << "a missing component is 1.0";
    EXPECT_EQ(context->GetFogColor().b, 0.4f);
    EXPECT_EQ(context->GetFogColor().a, 1.0f);

    // The property changes but the context must keep 0.25, because changing it does not make the
    // environment stale. InvalidateEnvironment or an argument of 1 is needed for the new value to
    // arrive.
    level->SetProperty("FogDensity", CTxVariant(0.75f));
    level->RefreshEnvironment(0);
    EXPECT_EQ(context->GetFogDensity(), 0.25f) << "applied already";
    level->InvalidateEnvironment();
    level->RefreshEnvironment(0);
    EXPECT_EQ(context->GetFogDensity(), 0.75f);
    level->SetProperty("FogDensity", CTxVariant(0.5f));
    level->RefreshEnvironment(1);
    EXPECT_EQ(context->GetFogDensity(), 0.5f) << "forced";

    level->SetProperty("FogEnable", CTxVariant(0));
    level->RefreshEnvironment(1);
    EXPECT_EQ(context->GetFogEnabled(), 0);
}

TEST_F(LevelLightsTest, TheExportTakesOnlyVrmlMeasuresWithoutABufferAndNeverWritesPastIt)
{
    std::uint32_t size = 0;
    // Kind 2 is refused even with a valid size pointer, and kind 3 is refused without one, since
    // there would be nowhere to put the length.
    EXPECT_EQ(level->ExportMeshToMemory(2, nullptr, &size, 0, 1, nullptr), -1);
    EXPECT_EQ(level->ExportMeshToMemory(3, nullptr, nullptr, 0, 1, nullptr), -1);
    level->AddLight(VTriple{1, 2, 3});
    // With a null buffer the call succeeds and just stores the number of bytes needed. That number
    // sizes the buffer below.
    ASSERT_EQ(level->ExportMeshToMemory(3, nullptr, &size, 0, 1, nullptr), 0);
    const std::uint32_t needed = size;
    ASSERT_GT(needed, 0u);

    // The 16 extra bytes and the 0xAB filler make stray writes visible, both in the refused export
    // and behind the end of the successful one.
    std::vector<unsigned char> bytes(needed + 16, 0xAB);
    // One byte short is the closest failing case. The whole buffer must keep its filler, so the
    // size is checked before anything is written.
    size = needed - 1;
    EXPECT_EQ(level->ExportMeshToMemory(3, bytes.data(), &size, 0, 1, nullptr), -1);
    for (unsigned char b : bytes)
        ASSERT_EQ(b, 0xAB) << "nothing is written into a buffer too small";

    // The failed call may have changed the size, so it is set again. An exact fit must succeed and
    // report the same length as the measuring call.
    size = needed;
    ASSERT_EQ(level->ExportMeshToMemory(3, bytes.data(), &size, 0, 1, nullptr), 0);
    EXPECT_EQ(size, needed);
    for (std::uint32_t i = needed; i < bytes.size(); ++i)
        ASSERT_EQ(bytes[i], 0xAB) << i;
    EXPECT_NE(std::string(bytes.begin(), bytes.begin() + needed).find("VRML"), std::string::npos);
}
