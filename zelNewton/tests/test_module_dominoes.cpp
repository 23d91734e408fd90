// The driver as the host uses it: loaded by name, created through its export, and a row of
// dominoes built the way the game core builds them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "zelEngineContainer.h"
#include "zelPhysics.h"
#include "zelVFace.h"

namespace
{

constexpr int kDominoCount = 20;
constexpr float kSpacing = 3.0f; // centre to centre along the row
constexpr float kMass = 0.8f;    // 100 x the domino's 0.008
constexpr float kGravity = -980.0f;

void DominoGravity(CZelPBody* body)
{
    body->SetForce(VTriple{0.0f, kMass * kGravity, 0.0f});
}

std::string ModulePath()
{
    const char* stage = std::getenv("ZEL_STAGE_DIR");
    return std::string(stage ? stage : ".") + "/zelnewton";
}

enum class EFloor
{
    Box,
    Mesh
};

class DominoRow : public ::testing::TestWithParam<EFloor>
{
protected:
    void SetUp() override
    {
        container =
            std::make_unique<CZelEngineContainer>(ModulePath().c_str(), "CreatePhysicsEngine", "DestroyPhysicsEngine");
        engine = dynamic_cast<CZelPhysicsEngine*>(container->GetEngine());
        ASSERT_NE(engine, nullptr);
        engine->Init();
        EXPECT_EQ(engine->GetInternalWorld(), nullptr);
        engine->CreateWorld();
        ASSERT_TRUE(engine->IsRunning());

        CZelPMaterial* material = engine->CreateMaterial();
        engine->SetMaterialElasticity(material, 0.5f);
        engine->SetMaterialStaticFriction(material, 0.4f);
        engine->SetMaterialKineticFriction(material, 0.2f);

        // The floor, whose top is y = 0: an immobile box, or a level's mesh of two triangles.
        CZelPVolume* volume = nullptr;
        if (GetParam() == EFloor::Box)
        {
            const float floorHull[16] = {120, 0, 0, 0, 0, 10, 0, 0, 0, 0, 120, 0, 0, -5, 30, 1};
            volume = engine->CreateBoxVolume(floorHull);
        }
        else
        {
            VTriple corners[4] = {{-200, 0, -200}, {-200, 0, 200}, {200, 0, 200}, {200, 0, -200}};
            const ZELWORD first[3] = {0, 1, 2};
            const ZELWORD second[3] = {0, 2, 3};
            T_ZELArray<CZelVFace*> faces;
            faces.Add(new CZelVFace(4, corners, 3, first, 1, 0, nullptr));
            faces.Add(new CZelVFace(4, corners, 3, second, 1, 0, nullptr));
            volume = engine->CreatePolyVolume(faces, nullptr);
            for (ZELDWORD i = 0; i < faces.GetSize(); ++i)
                faces[i]->Release();
        }
        floor = engine->CreateBody(volume);
        volume->Release();
        ASSERT_NE(floor, nullptr);
        floor->SetMaterial(material);
        floor->SetMassMatrix(0, 0, 0, 0);

        // Dominoes stand in a row along z, facing +z, asleep until pushed.
        const float dominoHull[16] = {2.51f, 0, 0, 0, 0, 5.01f, 0, 0, 0, 0, 1.0f, 0, 0, 0, 0, 1};
        for (int i = 0; i < kDominoCount; ++i)
        {
            volume = engine->CreateBoxVolume(dominoHull);
            CZelPBody* domino = engine->CreateBody(volume);
            volume->Release();
            ASSERT_NE(domino, nullptr);
            domino->SetMaterial(material);
            const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 2.505f, i * kSpacing, 1};
            domino->SetMatrix(m);
            domino->SetMassMatrix(kMass, 2.51f, 5.01f, 1.0f);
            domino->Freeze();
            domino->SetForceAndTorqueCallback(&DominoGravity);
            dominoes[i] = domino;
        }
        engine->SetWorldBounds(VTriple{-5, 0, -5}, VTriple{5, 10, kDominoCount * kSpacing});
    }

    void TearDown() override
    {
        if (engine)
        {
            for (CZelPBody* domino : dominoes)
                engine->DestroyBody(domino);
            engine->DestroyBody(floor);
            engine->DestroyWorld();
            engine->Destroy();
        }
        container.reset();
    }

    void Simulate(float seconds)
    {
        const int frames = static_cast<int>(seconds * 60.0f);
        for (int i = 0; i < frames; ++i)
            engine->Advance(1.0f / 60.0f);
    }

    // The domino's up axis against the vertical: 1 standing, 0 lying flat.
    float Uprightness(CZelPBody* domino)
    {
        float m[16];
        domino->GetMatrix(m);
        return m[5];
    }

    std::unique_ptr<CZelEngineContainer> container;
    CZelPhysicsEngine* engine = nullptr;
    CZelPBody* floor = nullptr;
    CZelPBody* dominoes[kDominoCount] = {};
};

} // namespace

TEST_P(DominoRow, PushedFirstDominoTopplesTheWholeRow)
{
    // The game's push: 70 times the forward direction, at the centre raised by 1.67.
    const VTriple forward{0, 0, 1};
    float m[16];
    dominoes[0]->GetMatrix(m);
    const VTriple point{m[12], m[13] + 1.67f, m[14]};
    engine->AddBodyImpulse(dominoes[0], point, VTriple{70 * forward.x, 70 * forward.y, 70 * forward.z});

    Simulate(10.0f);
    EXPECT_NEAR(engine->GetElapsedTime(), 10.0f, 0.02f);
    for (int i = 0; i < kDominoCount; ++i)
    {
        float after[16];
        dominoes[i]->GetMatrix(after);
        EXPECT_LT(after[5], 0.95f) << "domino " << i << " still stands";
        // A chain, not a scatter: each leans or lies forward, still in its row.
        EXPECT_GT(after[6], 0.3f) << "domino " << i << " does not lie forward";
        EXPECT_NEAR(after[12], 0.0f, 1.5f) << "domino " << i << " left the row";
    }
    // The last one has nothing to lean on and lies on the floor.
    EXPECT_LT(std::fabs(Uprightness(dominoes[kDominoCount - 1])), 0.2f);
}

TEST_P(DominoRow, UnpushedRowStandsStill)
{
    float before[kDominoCount][16];
    for (int i = 0; i < kDominoCount; ++i)
        dominoes[i]->GetMatrix(before[i]);

    Simulate(10.0f);
    for (int i = 0; i < kDominoCount; ++i)
    {
        float after[16];
        dominoes[i]->GetMatrix(after);
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(after[k], before[i][k], 1e-4f) << "domino " << i << " element " << k;
        EXPECT_EQ(dominoes[i]->IsFrozen(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Floors, DominoRow, ::testing::Values(EFloor::Box, EFloor::Mesh),
                         [](const ::testing::TestParamInfo<EFloor>& info) {
                             return info.param == EFloor::Box ? std::string("Box") : std::string("Mesh");
                         });
