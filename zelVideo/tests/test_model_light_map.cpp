// Baking a model's light maps: the steps and their messages, what gets a light map, how lumels
// are shaded, the textures, and the bake states with cancelling from another thread.
#include <algorithm>
#include <regex>

#include "light_map_test_support.h"
#include "zelVEnvNode.h"
#include "zelVFace.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVertexBuffer.h"

namespace
{

// The centre, in light-map coordinates, of the partition's first triangle.
VDouble FirstTriangleCentre(const CZelVVtx3List_Partition* partition)
{
    const VDouble* uv = partition->GetLightMapCoords();
    return VDouble{(uv[0].x + uv[1].x + uv[2].x) / 3.0f, (uv[0].y + uv[1].y + uv[2].y) / 3.0f};
}

TEST_F(LightMapTest, BakeLogsEveryStepInOrderAndEndsWithItsRayCount)
{
    CZelVVtx3List_Partition* floor = AddQuad("floor", 10.0f);
    ASSERT_NE(floor, nullptr);
    CZelVLight* sun = AddLight(zelVideoNamespace::ZEL_LIGHT_DIRECTIONAL, {0.1f, 0.1f, 0.1f, 1}, {0.5f, 0.5f, 0.5f, 1});
    ASSERT_NE(sun, nullptr);
    sun->SetDirection({0, 1, 0});
    CZelVLightMapParameters parameters;
    Bake(parameters);

    // Every lumel of the floor's rectangle faces the light: one ray each. At the default
    // quality a 10-unit face has ceil(7.5) + 4 = 12 lumels a side.
    ASSERT_EQ(floor->GetFaceCount(), 1u);
    const std::vector<std::string> expected = {
        "Clearing any existing light maps...",
        "Building subdivision list...",
        "Expanding vertex lists...",
        "Ensuring face lists...",
        "Building model octree...",
        "Building UV face construction list...",
        "Packing face lists into boxes...",
        "1 lumel textures created",
        "Populating lumels...",
        "Light map generation has completed. 144 rays were cast.",
    };
    EXPECT_EQ(record.Texts(), expected);
    const std::regex stamp(R"(^\[\d\d:\d\d\] .*)");
    for (const BakeRecord::Line& line : record.Lines())
    {
        EXPECT_TRUE(std::regex_match(line.text, stamp)) << line.text;
        EXPECT_EQ(line.type, int(ZEL_MSG_INFO));
        EXPECT_EQ(line.priority, int(ZEL_PRI_NORMAL));
    }
    const std::vector<float> progress = record.Progress();
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 1.0f);

    // The heap is back to single-threaded use; the lists stay expanded; no face keeps a
    // pointer into the freed element block.
    EXPECT_EQ(model->GetVertexHeap()->GetThreadingMode(), zelVideoNamespace::ZEL_VTHREADING_NONE);
    EXPECT_EQ(floor->GetVtx3List()->GetIdxCount(), 0u);
    for (ZELDWORD f = 0; f < floor->GetFaceCount(); ++f)
        EXPECT_EQ(floor->GetFace(f)->GetFaceArrayElement(), nullptr);

    CZelVTexture* map = floor->GetLightMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetWidth(), 1024u);
    EXPECT_EQ(map->GetHeight(), 1024u);
    EXPECT_EQ(map->GetBpp(), 24u);
    EXPECT_EQ(map->GetTexEnv(), CZelVTexture::TEXENV_DECAL);
    EXPECT_EQ(map->GetFlags(), CZelVTexture::kFlagOpaque);
    // The floor lies on the x-z plane (axis 1, planar axes x and z) in the first rectangle of
    // its texture: u = (x0 + 2 + (x - 0) x 0.75) / 1024, so its corners sit 2 and 9.5 lumels in.
    ASSERT_EQ(floor->GetLightMapCoordCount(), 6u);
    const float low = 2.0f / 1024.0f, high = 9.5f / 1024.0f;
    for (ZELDWORD i = 0; i < 6; ++i)
    {
        const VDouble uv = floor->GetLightMapCoords()[i];
        EXPECT_TRUE(uv.x == low || uv.x == high) << uv.x;
        EXPECT_TRUE(uv.y == low || uv.y == high) << uv.y;
    }
}

TEST_F(LightMapTest, WithoutLightsFacesBakeBlackAndNoRayIsCast)
{
    CZelVVtx3List_Partition* floor = AddQuad("floor", 10.0f);
    CZelVLightMapParameters parameters;
    Bake(parameters);
    ASSERT_FALSE(record.Texts().empty());
    EXPECT_EQ(record.Texts().back(), "Light map generation has completed. 0 rays were cast.");
    ASSERT_NE(floor->GetLightMap(), nullptr);
    const std::vector<unsigned char> bits = Bits(floor->GetLightMap());
    EXPECT_TRUE(std::all_of(bits.begin(), bits.end(), [](unsigned char b) { return b == 0; }));
}

// One light over a floor of 10 units at quality 10 (104 lumels a side), an optional roof that
// covers it, and the bytes (blue, green, red) of a lumel inside the floor's first triangle.
struct ShadingCase
{
    const char* name;
    zelVideoNamespace::ELightType type;
    VTriple position;
    VTriple direction;
    Color4 ambient;
    Color4 diffuse;
    float constantAttenuation;
    float spotCutoff;
    bool roof;
    int shadows;
    int blackShadows;
    float energy;
    unsigned char bgr[3];
};

TEST_F(LightMapTest, LumelsFollowTheShadingRules)
{
    using namespace zelVideoNamespace;
    const Color4 grey{0.1f, 0.1f, 0.1f, 1}, half{0.5f, 0.5f, 0.5f, 1};
    const ShadingCase cases[] = {
        // Reached: 254 x (c x diffuse + ambient) = 254 x 0.6.
        {"directional", ZEL_LIGHT_DIRECTIONAL, {0, 0, 0}, {0, 1, 0}, grey, half, 1, 0, false, 1, 0, 1, {152, 152, 152}},
        {"colours",
         ZEL_LIGHT_DIRECTIONAL,
         {0, 0, 0},
         {0, 1, 0},
         {0, 0.2f, 0.1f, 1},
         {1, 0.2f, 0.5f, 1},
         1,
         0,
         false,
         1,
         0,
         1,
         {152, 101, 254}},
        {"energy", ZEL_LIGHT_DIRECTIONAL, {0, 0, 0}, {0, 1, 0}, grey, half, 1, 0, false, 1, 0, 0.5f, {76, 76, 76}},
        // No attenuation: what the light reaches saturates, and 0 x infinity is no NaN byte.
        {"zero attenuation",
         ZEL_LIGHT_DIRECTIONAL,
         {0, 0, 0},
         {0, 1, 0},
         {0, 0, 0, 1},
         {0.5f, 0, 0.5f, 1},
         0,
         0,
         false,
         1,
         0,
         1,
         {254, 0, 254}},
        // Blocked by the roof: shadow lightness x c x diffuse + ambient = 0.35.
        {"shadow", ZEL_LIGHT_DIRECTIONAL, {0, 0, 0}, {0, 1, 0}, grey, half, 1, 0, true, 1, 0, 1, {88, 88, 88}},
        {"black shadow", ZEL_LIGHT_DIRECTIONAL, {0, 0, 0}, {0, 1, 0}, grey, half, 1, 0, true, 1, 1, 1, {0, 0, 0}},
        {"shadows off", ZEL_LIGHT_DIRECTIONAL, {0, 0, 0}, {0, 1, 0}, grey, half, 1, 0, true, 0, 0, 1, {152, 152, 152}},
        // Under the floor a point light sees its back: only ambient over attenuation (0.1 / 1);
        // a spot light gives nothing there.
        {"point behind", ZEL_LIGHT_POINT, {5, -5, 5}, {0, 1, 0}, grey, half, 1, 0, false, 1, 0, 1, {25, 25, 25}},
        {"spot behind", ZEL_LIGHT_SPOT, {5, -5, 5}, {0, -1, 0}, grey, half, 1, 90, false, 1, 0, 1, {0, 0, 0}},
        // Without attenuation the ambient term over 0 saturates, and the spot's 0 x ambient / 0
        // (NaN) writes 0.
        {"point behind, no attenuation",
         ZEL_LIGHT_POINT,
         {5, -5, 5},
         {0, 1, 0},
         grey,
         half,
         0,
         0,
         false,
         1,
         0,
         1,
         {254, 254, 254}},
        {"spot behind, no attenuation",
         ZEL_LIGHT_SPOT,
         {5, -5, 5},
         {0, -1, 0},
         grey,
         half,
         0,
         90,
         false,
         1,
         0,
         1,
         {0, 0, 0}},
        // A point light far above: nearly straight down, attenuation 1.
        {"point", ZEL_LIGHT_POINT, {5, 1000, 5}, {0, 1, 0}, grey, half, 1, 0, false, 1, 0, 1, {152, 152, 152}},
    };
    for (const ShadingCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        engine->FreeModel(model);
        model = engine->CreateModel();
        CZelVVtx3List_Partition* floor = AddQuad("floor", 10.0f);
        if (c.roof)
            AddQuad("roof", 12.0f, 2.0f, true, nullptr, -1.0f, -1.0f);
        CZelVLight* light = AddLight(c.type, c.ambient, c.diffuse);
        ASSERT_NE(light, nullptr);
        light->SetPosition(c.position);
        light->SetDirection(c.direction);
        light->SetConstantAttenuation(c.constantAttenuation);
        light->SetSpotCutoff(c.spotCutoff);
        CZelVLightMapParameters parameters;
        parameters.quality = 10.0f;
        parameters.shadows = c.shadows;
        parameters.blackShadows = c.blackShadows;
        parameters.energyMultiplier = c.energy;
        Bake(parameters);
        ASSERT_NE(floor->GetLightMap(), nullptr);
        const std::vector<unsigned char> bits = Bits(floor->GetLightMap());
        const VDouble centre = FirstTriangleCentre(floor);
        const unsigned char* lumel = LumelAt(bits, centre.x, centre.y);
        EXPECT_EQ(lumel[0], c.bgr[0]);
        EXPECT_EQ(lumel[1], c.bgr[1]);
        EXPECT_EQ(lumel[2], c.bgr[2]);
        // Outside every rectangle the map is black.
        EXPECT_EQ(bits[bits.size() - 1], 0);
    }
}

TEST_F(LightMapTest, SpotConeLightsInsideAndNothingOutside)
{
    CZelVVtx3List_Partition* floor = AddQuad("floor", 10.0f);
    CZelVLight* spot = AddLight(zelVideoNamespace::ZEL_LIGHT_SPOT, {0, 0, 0, 1}, {1, 1, 1, 1});
    spot->SetPosition({5, 5, 5});
    spot->SetDirection({0, 1, 0});
    spot->SetSpotCutoff(30.0f);
    CZelVLightMapParameters parameters;
    parameters.quality = 10.0f;
    Bake(parameters);
    ASSERT_NE(floor->GetLightMap(), nullptr);
    const std::vector<unsigned char> bits = Bits(floor->GetLightMap());
    // Light-map coordinates of floor points: the floor spans the rectangle's inner 100 lumels.
    const VDouble* uv = floor->GetLightMapCoords();
    float u0 = 1, v0 = 1, u1 = 0, v1 = 0;
    for (ZELDWORD i = 0; i < floor->GetLightMapCoordCount(); ++i)
    {
        u0 = std::min(u0, uv[i].x);
        v0 = std::min(v0, uv[i].y);
        u1 = std::max(u1, uv[i].x);
        v1 = std::max(v1, uv[i].y);
    }
    // Below the light: c = 1, k close to 1, attenuation 1 (254 x 1 x k).
    const unsigned char* centre = LumelAt(bits, (u0 + u1) / 2, (v0 + v1) / 2);
    EXPECT_GE(centre[2], 250);
    // A corner is 45 degrees off the axis, outside the 30-degree cone.
    const unsigned char* corner = LumelAt(bits, u0 + 3.0f / 1024, v0 + 3.0f / 1024);
    EXPECT_EQ(corner[2], 0);
}

TEST_F(LightMapTest, OnlyOpaqueVisibleLitPartitionsThatFitGetALightMap)
{
    CZelVStateNode translucent;
    translucent.SetDiffuse({1, 1, 1, 0.5f});
    CZelVVtx3List_Partition* lit = AddQuad("lit", 1.0f);
    CZelVVtx3List_Partition* second = AddQuad("second", 1.0f, 0.0f, true, nullptr, 3.0f);
    CZelVVtx3List_Partition* excluded = AddQuad("excluded", 1.0f, 0.0f, true, nullptr, 6.0f);
    model->GetSubdivision("excluded")->SetAllowLightMapping(0);
    CZelVVtx3List_Partition* glass = AddQuad("glass", 1.0f, 0.0f, true, &translucent, 9.0f);
    CZelVVtx3List_Partition* hidden = AddQuad("hidden", 1.0f, 0.0f, true, nullptr, 12.0f);
    hidden->SetVisible(0);
    CZelVVtx3List_Partition* glowing = AddQuad("glowing", 1.0f, 0.0f, true, nullptr, 15.0f);
    glowing->SetSelfIlluminate(1);
    // 10 units at quality 200: 2000 lumels, more than a texture holds.
    CZelVVtx3List_Partition* huge = AddQuad("huge", 10.0f, 0.0f, true, nullptr, 20.0f);
    CZelVLightMapParameters parameters;
    parameters.quality = 200.0f;
    Bake(parameters);

    // The two small quads share the one texture.
    ASSERT_NE(lit->GetLightMap(), nullptr);
    EXPECT_EQ(second->GetLightMap(), lit->GetLightMap());
    for (CZelVVtx3List_Partition* none : {excluded, glass, hidden, glowing, huge})
        EXPECT_EQ(none->GetLightMap(), nullptr);
    // The excluded subdivision's list is not even expanded.
    EXPECT_NE(excluded->GetVtx3List()->GetIdxCount(), 0u);
    const std::vector<std::string> texts = record.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "   The object 'huge' is too big to build a light map for."),
              texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "1 lumel textures created"), texts.end());
    T_ZELArray<CZelVTexture*> maps;
    model->GetLightMapTextures(maps);
    ASSERT_EQ(maps.GetSize(), 1u);
    EXPECT_EQ(maps[0], lit->GetLightMap());
}

TEST_F(LightMapTest, LightMapsSurviveAModelFileRoundTrip)
{
    AddQuad("floor", 10.0f);
    CZelVLight* sun = AddLight(zelVideoNamespace::ZEL_LIGHT_DIRECTIONAL, {0.1f, 0.1f, 0.1f, 1}, {0.5f, 0.5f, 0.5f, 1});
    sun->SetDirection({0, 1, 0});
    CZelVLightMapParameters parameters;
    Bake(parameters);
    CZelVVtx3List_Partition* floor = model->GetSubdivision("floor")->GetPartition(0);
    ASSERT_NE(floor->GetLightMap(), nullptr);
    const std::vector<unsigned char> bits = Bits(floor->GetLightMap());
    const std::vector<VDouble> coords(floor->GetLightMapCoords(),
                                      floor->GetLightMapCoords() + floor->GetLightMapCoordCount());

    CZelChunkSet* saved = model->Save(0);
    ASSERT_NE(saved, nullptr);
    const std::vector<std::uint8_t> bytes = Bytes(saved);
    delete saved;
    CZelMemoryStream* stream = Stream(bytes);
    CZelVModel* copy = engine->CreateModel();
    copy->LoadZelModel(stream, ZELDWORD(bytes.size()));
    stream->Release();
    CZelVSubdivisionInfo* read = copy->GetSubdivision("floor");
    ASSERT_NE(read, nullptr);
    CZelVVtx3List_Partition* again = read->GetPartition(0);
    ASSERT_NE(again->GetLightMap(), nullptr);
    EXPECT_EQ(Bits(again->GetLightMap()), bits);
    ASSERT_EQ(again->GetLightMapCoordCount(), coords.size());
    for (std::size_t i = 0; i < coords.size(); ++i)
    {
        EXPECT_EQ(again->GetLightMapCoords()[i].x, coords[i].x);
        EXPECT_EQ(again->GetLightMapCoords()[i].y, coords[i].y);
    }
    engine->FreeModel(copy);
}

// A bake that runs for a long while: it is cancelled, not awaited.
class LightMapBakeStateTest : public LightMapTest
{
protected:
    // 64 tiles at quality 40 (84 lumels a side each) under four point lights, with a pillar
    // casting shadows.
    void BuildLongBake()
    {
        for (int i = 0; i < 64; ++i)
        {
            const std::string name = "tile" + std::to_string(i);
            AddQuad(name.c_str(), 2.0f, 0.0f, true, nullptr, float(i % 8) * 3.0f, float(i / 8) * 3.0f);
        }
        AddBox("pillar", {10, 0, 10}, {12, 8, 12});
        for (int i = 0; i < 4; ++i)
        {
            CZelVLight* light = AddLight(zelVideoNamespace::ZEL_LIGHT_POINT, {0.1f, 0.1f, 0.1f, 1}, {1, 1, 1, 1});
            ASSERT_NE(light, nullptr);
            light->SetPosition({float(i) * 8.0f, 20.0f, 12.0f});
        }
        parameters.quality = 40.0f;
    }

    // Waits (generously) until some lumels have been shaded.
    bool WaitForProgress()
    {
        for (int i = 0; i < 6000; ++i)
        {
            const std::vector<float> progress = record.Progress();
            if (!progress.empty() && progress.back() > 0.0f)
                return true;
            if (!model->IsBakingLightMap())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    bool AnyLightMap() const
    {
        for (CZelVSubdivisionInfo* s = model->GetFirstSubdivision(); s != nullptr; s = s->GetNext())
            for (ZELDWORD p = 0; p < s->GetPartitionCount(); ++p)
                if (s->GetPartition(p)->GetLightMap() != nullptr || s->GetPartition(p)->GetLightMapCoords() != nullptr)
                    return true;
        return false;
    }

    CZelVLightMapParameters parameters;
};

TEST_F(LightMapBakeStateTest, BakeRunsUntilCancelledWhichWaitsAndLeavesNoLightMaps)
{
    BuildLongBake();
    EXPECT_EQ(model->GetLightMapBakeState(), CZelVModel::kBakeIdle);
    EXPECT_EQ(model->BakeLightMap(&parameters), nullptr);

    // The first four steps ran before BakeLightMap returned; the rest runs on the bake thread.
    const std::vector<std::string> texts = record.Texts();
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts[0], "Clearing any existing light maps...");
    EXPECT_EQ(texts[3], "Ensuring face lists...");
    EXPECT_EQ(model->IsBakingLightMap(), 1);
    EXPECT_EQ(model->GetLightMapBakeState(), CZelVModel::kBakeRunning);
    EXPECT_EQ(model->GetVertexHeap()->GetThreadingMode(), zelVideoNamespace::ZEL_VTHREADING_SAFE);

    // A second bake, a new light and clearing the maps are refused meanwhile.
    model->BakeLightMap(&parameters);
    model->ClearLightMaps();
    EXPECT_EQ(model->AddLight(nullptr), nullptr);
    ASSERT_TRUE(WaitForProgress());
    const std::vector<std::string> during = record.Texts();
    EXPECT_EQ(std::count(during.begin(), during.end(), std::string("Clearing any existing light maps...")), 1);

    model->CancelLightMapBake();
    EXPECT_EQ(model->IsBakingLightMap(), 0);
    EXPECT_EQ(model->GetLightMapBakeState(), CZelVModel::kBakeIdle);
    EXPECT_FALSE(AnyLightMap());
    EXPECT_EQ(model->GetVertexHeap()->GetThreadingMode(), zelVideoNamespace::ZEL_VTHREADING_NONE);
    const std::vector<std::string> after = record.Texts();
    const std::regex cancelled(R"(The light map production has been cancelled\. \d+ rays were cast\.)");
    ASSERT_FALSE(after.empty());
    EXPECT_TRUE(std::regex_match(after.back(), cancelled)) << after.back();
    // Cancelling again without a bake thread changes nothing.
    model->CancelLightMapBake();
    EXPECT_EQ(model->GetLightMapBakeState(), CZelVModel::kBakeIdle);
    EXPECT_NE(model->AddLight(nullptr), nullptr);
}

TEST_F(LightMapBakeStateTest, FreeingTheModelDuringABakeEndsTheBakeFirst)
{
    BuildLongBake();
    model->BakeLightMap(&parameters);
    ASSERT_TRUE(WaitForProgress());
    engine->FreeModel(model);
    model = nullptr;
    const std::vector<std::string> texts = record.Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back().rfind("The light map production has been cancelled.", 0), 0u) << texts.back();
}

// The bake as the model runs it, on this thread, with a given number of lumel threads.
void BakeDirectly(CZelVideoEngine* engine, CZelVModel* model, const CZelVLightMapParameters& parameters,
                  ZELDWORD threads)
{
    CZelVLightMapProcessor* processor = new CZelVLightMapProcessor();
    T_ZELArray<LightMapLightInfo> lights;
    for (ZELDWORD i = 0; model->GetEnvNode() != nullptr && i < model->GetEnvNode()->GetLightCount(); ++i)
    {
        LightMapLightInfo info;
        info.light = model->GetEnvNode()->GetLightByIndex(i);
        lights.Add(info);
    }
    processor->SetEngine(engine);
    processor->SetModel(model);
    processor->SetLights(lights);
    processor->SetParameters(parameters);
    processor->SetLumelThreadCount(threads);
    model->SetThreadingMode(zelVideoNamespace::ZEL_VTHREADING_SAFE);
    processor->ClearLightMaps();
    processor->BuildSubdivisionList();
    processor->ExpandVertexLists();
    processor->EnsureFaceLists();
    processor->Run();
    processor->Release();
}

TEST_F(LightMapTest, EveryLumelThreadCountShadesTheSameLumels)
{
    // Three tiles of 513 lumels a side: no two share a texture, so there are three trees for
    // the lumel threads, with a post shadowing all three.
    for (int i = 0; i < 3; ++i)
    {
        const std::string name = "tile" + std::to_string(i);
        AddQuad(name.c_str(), 2.0f, 0.0f, true, nullptr, float(i) * 2.0f, 0.0f);
    }
    AddBox("post", {2.5f, 0.5f, 0.5f}, {3.5f, 1.5f, 1.5f});
    model->GetSubdivision("post")->SetAllowLightMapping(0);
    CZelVLight* light = AddLight(zelVideoNamespace::ZEL_LIGHT_POINT, {0.1f, 0.1f, 0.1f, 1}, {1, 1, 1, 1});
    light->SetPosition({3, 4, 1});
    light->SetLinearAttenuation(0.1f);
    CZelVLightMapParameters parameters;
    parameters.quality = 254.5f;
    std::vector<std::vector<unsigned char>> first;
    for (ZELDWORD threads : {1u, 100u})
    {
        SCOPED_TRACE(threads);
        BakeDirectly(engine, model, parameters, threads);
        std::vector<std::vector<unsigned char>> maps;
        for (int i = 0; i < 3; ++i)
        {
            const std::string name = "tile" + std::to_string(i);
            CZelVTexture* map = model->GetSubdivision(name.c_str())->GetPartition(0)->GetLightMap();
            ASSERT_NE(map, nullptr);
            maps.push_back(Bits(map));
        }
        if (first.empty())
            first = maps;
        else
            EXPECT_TRUE(maps == first);
        T_ZELArray<CZelVTexture*> textures;
        model->GetLightMapTextures(textures);
        EXPECT_EQ(textures.GetSize(), 3u);
    }
}

TEST_F(LightMapTest, FinishedBakeKeepsItsMapsUntilCancelledOrBakedAgain)
{
    CZelVVtx3List_Partition* floor = AddQuad("floor", 10.0f);
    CZelVLightMapParameters parameters;
    Bake(parameters);
    EXPECT_EQ(model->GetLightMapBakeState(), CZelVModel::kBakeFinished);
    EXPECT_NE(floor->GetLightMap(), nullptr);
    EXPECT_NE(model->AddLight(nullptr), nullptr);

    // A new bake replaces the finished one and its maps.
    CZelVTexture* first = floor->GetLightMap();
    first->AddRef();
    Bake(parameters);
    EXPECT_NE(floor->GetLightMap(), nullptr);
    EXPECT_NE(floor->GetLightMap(), first);
    first->Release();

    model->CancelLightMapBake();
    EXPECT_EQ(model->GetLightMapBakeState(), CZelVModel::kBakeIdle);
    EXPECT_EQ(floor->GetLightMap(), nullptr);
    EXPECT_EQ(floor->GetLightMapCoords(), nullptr);
}

} // namespace
