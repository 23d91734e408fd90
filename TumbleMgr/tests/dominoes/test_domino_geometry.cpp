// A domino's box in the level's shared model: texture cells by domino count, vertices raised and
// placed, indices moved by the slot, refusals that leave the model as it was, hiding, directions,
// matrices, and a copy in no level that draws its own geometry.
#include <cmath>
#include <cstring>

#include <cstdio>
#include <string>

#include "TxDominoSet.h"
#include "dominoes/domino_fixture.h"
#include "zelVModel.h"

namespace
{

using GeometryTest = DominoTest;

// A coordinate as the refusals write it.
std::string Format2(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.02f", value);
    return text;
}

TEST_F(GeometryTest, CellsFollowTheCountAndVerticesAreRaisedThenPlaced)
{
    const auto dominoes =
        Dominoes({Triple(0, 0, 0), Triple(3, 0, 0), Triple(6, 0, 0), Triple(9, 0, 0), Triple(12, 0, 0),
                  Triple(15, 0, 0), Triple(18, 0, 0), Triple(21, 0, 0), Triple(24, 2, 1)});
    ASSERT_EQ(9u, dominoes.size());
    CZelVVtx3List* list = level->GetDominoVertexList();
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(9u * 16, list->GetVtxCount());
    EXPECT_EQ(9u * 36, list->GetIdxCount());
    struct Cell
    {
        int slot;
        float u;
        float v;
    };
    for (const Cell& cell : {Cell{0, -0.01f, 0.0f}, Cell{1, 0.22f, 0.0f}, Cell{4, -0.01f, 0.5f}, Cell{8, -0.01f, 0.0f}})
    {
        SCOPED_TRACE(cell.slot);
        EXPECT_NEAR(cell.u, list->GetTexCoordAry()[cell.slot * 16].x, 1e-6);
        EXPECT_NEAR(cell.v, list->GetTexCoordAry()[cell.slot * 16].y, 1e-6);
    }
    // The ninth domino's bottom face stands 0.01 above its translation.
    const VTriple* ninth = list->GetVtxAry() + 8 * 16;
    EXPECT_FLOAT_EQ(24.0f - 1.255f, ninth[2].x);
    EXPECT_FLOAT_EQ(2.01f, ninth[2].y);
    EXPECT_FLOAT_EQ(1.5f, ninth[2].z);
    EXPECT_FLOAT_EQ(2.0f + 5.02f, ninth[0].y);
    // Each slot's indices name its own vertices.
    for (int k = 0; k < 36; ++k)
    {
        EXPECT_GE(list->GetIndices()[8 * 36 + k], 8 * 16);
        EXPECT_LT(list->GetIndices()[8 * 36 + k], 9 * 16);
    }
    EXPECT_EQ(list->GetIndices()[0] + 8 * 16, list->GetIndices()[8 * 36]);
    EXPECT_EQ(9, dominoes[8]->GetID());
    EXPECT_EQ(8, dominoes[8]->GetVtxIndexGroup());
}

TEST_F(GeometryTest, DirectionsOfAStandingDominoAndItsSnapRays)
{
    auto dominoes = Dominoes({Triple(0, 0, 0)});
    ASSERT_EQ(1u, dominoes.size());
    CTxDomino* domino = dominoes[0];
    const VTriple forward = domino->GetForwardDirection();
    EXPECT_NEAR(0.0f, forward.x, 1e-6);
    EXPECT_NEAR(0.0f, forward.y, 1e-6);
    EXPECT_NEAR(1.0f, forward.z, 1e-6);
    const VTriple up = domino->GetUpDirection();
    EXPECT_NEAR(1.0f, up.y, 1e-6);
    VTriple origin{};
    VTriple direction{};
    ASSERT_EQ(1, domino->GetSmartSnapRay(1, origin, direction));
    EXPECT_NEAR(-1.0f, direction.z, 1e-6);
    EXPECT_NEAR(2.515f, origin.y, 1e-5);
    VTriple untouched{9, 9, 9};
    EXPECT_EQ(0, domino->GetSmartSnapRay(2, untouched, untouched));
    EXPECT_EQ(9.0f, untouched.x);
}

TEST_F(GeometryTest, HidingAndShowingRestoreTheVerticesExactly)
{
    auto dominoes = Dominoes({Triple(1, 0, 2), Triple(5, 0, 2)});
    CTxDomino* domino = dominoes[1];
    CZelVVtx3List* list = level->GetDominoVertexList();
    VTriple before[16];
    std::memcpy(before, list->GetVtxAry() + 16, sizeof(before));
    for (int hides : {1, 2})
    {
        SCOPED_TRACE(hides);
        for (int i = 0; i < hides; ++i)
            domino->SetVisible(0, 1);
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(0.0f, list->GetVtxAry()[16 + k].x + list->GetVtxAry()[16 + k].y + list->GetVtxAry()[16 + k].z);
        // While hidden the domino still reports its own box.
        EXPECT_EQ(0, std::memcmp(before, domino->GetVertices(), sizeof(before)));
        domino->SetVisible(1, 1);
        EXPECT_EQ(0, std::memcmp(before, list->GetVtxAry() + 16, sizeof(before)));
    }
}

TEST_F(GeometryTest, ValidationRefusesEmptySpaceAndLeavesTheModelAsItWas)
{
    AddFloor(0.0f, 10.0f);
    auto placed = Dominoes({Triple(0, 0, 0)}, 1);
    ASSERT_EQ(1u, placed.size());
    EXPECT_EQ(floor, placed[0]->GetRestingObject());
    CZelVVtx3List* list = level->GetDominoVertexList();
    VTriple before[16];
    std::memcpy(before, list->GetVtxAry(), sizeof(before));
    const std::vector<CTxDomino*> refused = Dominoes({Triple(40, 0, 0)}, 1);
    EXPECT_TRUE(refused.empty());
    EXPECT_TRUE(Logged("Can't create domino at (40.00, 0.00, 0.00); there is no level surface for it to rest on."));
    EXPECT_EQ(16u, list->GetVtxCount());
    EXPECT_EQ(36u, list->GetIdxCount());
    EXPECT_EQ(1u, level->GetDominoCount());
    EXPECT_EQ(0, std::memcmp(before, list->GetVtxAry(), sizeof(before)));
}

// The same refusal in a level as the core makes it: the level is its dominoes' world, so both the
// single add and the batch add with validation look for a surface below the domino.
TEST_F(GeometryTest, ALevelRefusesADominoOverEmptySpace)
{
    auto* made = new CDominoSet();
    made->SetModel(ModelWithQuad("Floor", {{-10, 0, -10}, {10, 0, -10}, {-10, 0, 10}, {10, 0, 10}}), 1);
    auto* ground = new CTxWorldObject();
    ground->SetName("Floor");
    made->AddWorldObject(ground, 0);
    const struct
    {
        const char* what;
        VTriple at;
        bool batch;
        bool placed;
    } cases[] = {
        {"one over the floor", {0, 0, 0}, false, true},
        {"one over nothing", {40, 0, 0}, false, false},
        {"a batch over the floor", {2, 0, 0}, true, true},
        {"a batch over nothing", {0, 0, -40}, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        lines.clear();
        const ZELDWORD dominoesBefore = made->GetDominoCount();
        CZelVVtx3List* list = made->GetDominoVertexList();
        const ZELDWORD verticesBefore = list != nullptr ? list->GetVtxCount() : 0;
        float m[16];
        Translation(c.at.x, c.at.y, c.at.z, m);
        if (c.batch)
        {
            T_ZELArray<CTxDomino*> out;
            made->AddDominoes(1, m, &out, 1);
            EXPECT_EQ(c.placed ? 1u : 0u, out.GetSize());
        }
        else
        {
            auto* domino = new CTxDomino(made, made);
            EXPECT_EQ(c.placed ? 1 : 0, domino->AddToWorldDominoModel(made, m, 1));
            if (c.placed)
            {
                EXPECT_EQ(ground, domino->GetRestingObject());
                made->AddDomino(domino);
            }
            domino->Release();
        }
        const std::string refusal = "Can't create domino at (" + Format2(c.at.x) + ", " + Format2(c.at.y) + ", " +
                                    Format2(c.at.z) + "); there is no level surface for it to rest on.";
        EXPECT_EQ(!c.placed, Logged(refusal));
        EXPECT_EQ(dominoesBefore + (c.placed ? 1u : 0u), made->GetDominoCount());
        EXPECT_EQ(verticesBefore + (c.placed ? 16u : 0u), made->GetDominoVertexList()->GetVtxCount());
    }
    ground->Release();
    made->Unload();
    made->Release();
}

// A level that cannot find memory for its domino model (the path a domino past the level's limit
// takes too).
class StarvedLevel : public DominoLevel
{
protected:
    void* AllocateDominoModelBuffer(std::size_t) override { return nullptr; }
};

TEST_F(GeometryTest, NoRoomForADominoLogsAndPlacesNothing)
{
    auto* starved = new StarvedLevel();
    auto* domino = new CTxDomino(starved, starved);
    float m[16];
    Translation(1.5f, 0.0f, -2.0f, m);
    EXPECT_EQ(0, domino->AddToWorldDominoModel(starved, m, 0));
    EXPECT_TRUE(Logged("Can't create domino at (1.50, 0.00, -2.00); failed to allocate memory."));
    EXPECT_EQ(nullptr, domino->GetVertices());
    EXPECT_EQ(-1, domino->GetVtxIndexGroup());
    domino->Release();
    starved->Unload();
    starved->Release();
}

TEST_F(GeometryTest, MatricesMoveTheBoxFromItsOwnFrame)
{
    auto dominoes = Dominoes({Triple(0, 0, 0)});
    CTxDomino* domino = dominoes[0];
    float m[16];
    Translation(4.0f, 1.0f, 2.0f, m);
    domino->SetMatrix(m, 1);
    VTriple centre = domino->GetCenter();
    EXPECT_NEAR(4.0f, centre.x, 1e-5);
    EXPECT_NEAR(1.0f, centre.y, 1e-5);
    EXPECT_NEAR(2.0f, centre.z, 1e-5);
    // A quarter turn about y: the front now faces +x, the normals turned with it.
    float turn[16];
    MatBuildAxisRotation(VTriple{0, 1, 0}, 1.5707964f, turn);
    domino->Transform(turn, 1);
    const VTriple forward = domino->GetForwardDirection();
    EXPECT_NEAR(1.0f, std::fabs(forward.x), 1e-5);
    EXPECT_NEAR(0.0f, forward.z, 1e-5);
    const VTriple* normals = level->GetDominoVertexList()->GetNormalAry();
    const float length =
        std::sqrt(normals[0].x * normals[0].x + normals[0].y * normals[0].y + normals[0].z * normals[0].z);
    EXPECT_NEAR(1.0f, length, 1e-4);
    // The body follows a placement made outside the physics step.
    EXPECT_GT(BodyOf(domino)->setCount, 0);
}

TEST_F(GeometryTest, ACopyInNoLevelCarriesAndDrawsItsOwnBox)
{
    auto dominoes = Dominoes({Triple(0, 0, 0), Triple(7, 0, 3)});
    CTxObject* made = nullptr;
    dominoes[1]->Copy(&made);
    auto* copy = dynamic_cast<CTxDomino*>(made);
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(2, copy->GetID());
    EXPECT_EQ(nullptr, copy->GetWorld());
    ASSERT_NE(nullptr, copy->GetPrivateVertices());
    EXPECT_EQ(0, std::memcmp(copy->GetPrivateVertices(), dominoes[1]->GetVertices(), sizeof(VTriple) * 16));
    video->polygons.clear();
    copy->Render();
    ASSERT_EQ(1u, video->polygons.size());
    EXPECT_EQ(TXPOLY_TRIANGLES, video->polygons[0].type);
    ASSERT_EQ(16u, video->polygons[0].vertices.size());
    EXPECT_EQ(36u, video->polygons[0].indices.size());
    EXPECT_FLOAT_EQ(dominoes[1]->GetVertices()[5].x, video->polygons[0].vertices[5].pos.x);
    copy->Release();

    // A domino in no level without copies draws nothing.
    auto* bare = new CTxDomino();
    video->polygons.clear();
    bare->Render();
    EXPECT_TRUE(video->polygons.empty());
    bare->Release();
}

TEST_F(GeometryTest, SimulationKeepsTheSlotAndRollbackWithoutAStampLeavesIt)
{
    auto dominoes = Dominoes({Triple(0, 0, 0)});
    CTxDomino* domino = dominoes[0];
    VTriple before[16];
    std::memcpy(before, domino->GetVertices(), sizeof(before));
    domino->RememberPreSimulationState();
    float m[16];
    Translation(3.0f, 0.0f, 0.0f, m);
    domino->SetMatrix(m, 0);
    EXPECT_NE(0, std::memcmp(before, domino->GetVertices(), sizeof(before)));
    EXPECT_EQ(-1.0f, domino->RollbackTo(-5.0f) > -1.0f ? 0.0f : -1.0f);
    domino->RecallPreSimulationState();
    EXPECT_EQ(0, std::memcmp(before, domino->GetVertices(), sizeof(before)));
}

} // namespace
