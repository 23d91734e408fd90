// Parrots: the name table (perch seats, body matrices), the rescue rule, the model that arrives
// after the parrot, drawing and picking without a model, the record, and the heading of a vector.
#include <cmath>
#include <cstring>

#include "TxChunkSet.h"
#include "parrot_fixture.h"
#include "zelVModel.h"

// Checks how a parrot's name decides its id, perch seat, body matrix and model, and how that model
// reaches the screen, the picking and the saved record. The table tests need no level and create
// parrots with a null one. The others use the ParrotTest fixture, whose level and video record
// what they are told. Models load apart from the parrots: a parrot made before its model is ready
// takes it up in a later Action, which also informs the level.
TEST(ParrotTable, SeatsAndBodyMatricesFollowTheName)
{
    struct Row
    {
        const char* name;
        int id;
        VTriple seat;
        std::vector<std::pair<int, float>> changes;
    };
    // The pairs list only the elements that differ from the identity: 0, 5 and 10 scale the axes,
    // 13 and 14 shift y and z. Names match by exact case, so "rufio" is as unknown as "Polly" and
    // gets id -1, a zero seat and the plain identity.
    const Row rows[] = {
        {"Pimento", 0, {-5.0f, 19.5f, -1.6f}, {}},
        {"Rufio", 1, {2.0f, -0.5f, -1.6f}, {{0, 0.95f}, {5, 0.95f}, {10, 0.95f}, {14, 0.4f}}},
        {"Kestra", 2, {9.0f, 19.5f, -1.6f}, {{0, 0.8f}, {5, 0.8f}, {10, 0.8f}, {13, -0.31f}, {14, 0.9f}}},
        {"Biscuit", 3, {5.0f, -0.5f, -1.6f}, {{5, 0.9f}, {13, -0.6f}}},
        {"Tamsin", 4, {2.0f, 19.5f, -1.6f}, {{0, 0.9f}, {5, 1.1f}, {13, 0.2f}}},
        {"Juniper", 5, {9.0f, -0.5f, -1.6f}, {{10, 1.1f}, {14, -0.39f}}},
        {"rufio", -1, {0, 0, 0}, {}},
        {"Polly", -1, {0, 0, 0}, {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        float expected[16];
        MatIdentity(expected);
        for (const auto& [element, value] : row.changes)
            expected[element] = value;
        float body[16];
        CTxParrot::GetParrotBodyMatrix(row.name, body);
        // The tolerance of zero demands the exact table values, with no rounding allowed.
        EXPECT_TRUE(Near(expected, body, 0.0f));
        auto* parrot = new CTxParrot(nullptr, row.name);
        EXPECT_EQ(row.id, parrot->GetID());
        EXPECT_EQ(row.seat.x, parrot->GetPerchPos().x);
        EXPECT_EQ(row.seat.y, parrot->GetPerchPos().y);
        EXPECT_EQ(TX_HINT_PARROT, parrot->GetHint());
        if (row.id >= 0)
        {
            EXPECT_STREQ(row.name, CTxParrot::GetParrotName(row.id));
        }
        parrot->Release();
    }
    // The 7 is a marker: a null name must leave the caller's array as it was, not fill in an
    // identity.
    float untouched[16] = {7};
    CTxParrot::GetParrotBodyMatrix(nullptr, untouched);
    EXPECT_EQ(7.0f, untouched[0]);
}

TEST(ParrotTable, AVerticalVectorHasHeadingZeroAndOthersLieInOneTurn)
{
    // A vertical vector has no x or z part and so no direction in the plane; zero is the agreed
    // answer for it, up or down.
    EXPECT_EQ(0.0f, CTxParrot::GetXZAngleFromVector(VTriple{0, 1, 0}));
    EXPECT_EQ(0.0f, CTxParrot::GetXZAngleFromVector(VTriple{0, -3, 0}));
    EXPECT_NEAR(0.0f, CTxParrot::GetXZAngleFromVector(VTriple{2, 5, 0}), 1e-5f);
    // Angles grow from +x towards +z and stay positive: +z gives a quarter turn, -x a half, and -z
    // three quarters (4.712) rather than minus a quarter. The y part plays no role, as (2, 5, 0)
    // above shows.
    EXPECT_NEAR(1.570796f, CTxParrot::GetXZAngleFromVector(VTriple{0, 0, 1}), 1e-5f);
    EXPECT_NEAR(3.141593f, CTxParrot::GetXZAngleFromVector(VTriple{-1, 0, 0}), 1e-5f);
    EXPECT_NEAR(4.712389f, CTxParrot::GetXZAngleFromVector(VTriple{0, 0, -1}), 1e-4f);
}

TEST_F(ParrotTest, PimentoNeverNeedsRescuingAndRescuesCountPerRun)
{
    CTxParrot* pimento = MakeParrot("Pimento");
    CTxParrot* rufio = MakeParrot("Rufio");
    CTxParrot* kestra = MakeParrot("Kestra");
    // Both parrots get the same property, so the differing answers come from the name: Pimento's
    // rule outranks the property.
    pimento->SetProperty("NeedsRescuing", CTxVariant(1));
    rufio->SetProperty("NeedsRescuing", CTxVariant(1));
    EXPECT_EQ(0, pimento->NeedsRescuing());
    EXPECT_EQ(1, rufio->NeedsRescuing());
    EXPECT_EQ(0, kestra->NeedsRescuing()) << "a missing property needs no rescue";
    rufio->SetRescued();
    EXPECT_EQ(1, rufio->GetRescued());
    // The rescue mark lasts for one run. Both the start of a simulation and Init clear it, which
    // is why it is set again before Init.
    rufio->OnSimulationBegin();
    EXPECT_EQ(0, rufio->GetRescued());
    rufio->SetRescued();
    rufio->Init();
    EXPECT_EQ(0, rufio->GetRescued());
}

TEST_F(ParrotTest, TheModelIsPlacedThroughTheBodyMatrixAndTheMatrixKeptAsGiven)
{
    CTxParrot* rufio = MakeParrot("Rufio");
    rufio->SetModel(ModelWithParts({"Rufio"}), 1);
    float m[16];
    Translation(10, 20, 30, m);
    rufio->SetMatrix(m, 1);
    // GetMatrix returns what was set, without the body matrix; otherwise saving and reloading
    // would apply the body's scale and shift again each time.
    EXPECT_TRUE(Near(m, rufio->GetMatrix(), 0.0f));
    const float* drawn = rufio->GetModel()->GetMatrix("Rufio");
    ASSERT_NE(nullptr, drawn);
    EXPECT_NEAR(0.95f, drawn[0], 1e-6f);
    EXPECT_NEAR(0.95f, drawn[10], 1e-6f);
    EXPECT_NEAR(10.0f, drawn[12], 1e-5f);
    // Rufio's body shifts z by 0.4, and the shift is added unscaled: 30 + 0.4 = 30.4. His x has no
    // shift and stays 10.
    EXPECT_NEAR(30.4f, drawn[14], 1e-5f);
    // The bounds are the model's, so they show the body's scale.
    VTriple minimum{}, maximum{};
    rufio->GetBounds(minimum, maximum);
    // 10.95 is the position 10 plus a reach of 1 scaled by 0.95.
    EXPECT_NEAR(10.95f, maximum.x, 1e-4f);

    // The record keeps the matrix as given and the bounds.
    CTxChunkSet record("Rufio", TX_CHUNK_PARROT);
    EXPECT_EQ(0u, rufio->SaveDetailsToMemory(&record));
    const auto* bytes = static_cast<const unsigned char*>(record.GetData());
    const ZELDWORD size = record.GetDataSize();
    bool matrixFound = false;
    bool boundsFound = false;
    // Children: tag, type, size, name length... walk by searching the tags' float payloads.
    for (ZELDWORD offset = 0; offset + 24 <= size; ++offset)
    {
        if (!matrixFound && offset + 64 <= size && std::memcmp(bytes + offset, m, 64) == 0)
            matrixFound = true;
        const float b[6] = {minimum.x, minimum.y, minimum.z, maximum.x, maximum.y, maximum.z};
        if (!boundsFound && std::memcmp(bytes + offset, b, 24) == 0)
            boundsFound = true;
    }
    EXPECT_TRUE(matrixFound);
    EXPECT_TRUE(boundsFound);
}

TEST_F(ParrotTest, AModelArrivingLaterIsAttachedAtTheNextStepAndTheLevelTold)
{
    // Drops models that earlier tests may have loaded, so that this parrot can be met while its
    // model is still on its way.
    TumbleMgr_DestroyParrotModels();
    float m[16];
    Translation(1, 2, 3, m);
    CTxParrot* kestra = MakeParrot("Kestra", m);
    CTxParrot* stranger = MakeParrot("Polly", m);
    // The load may already have finished by now, so the checks for the waiting state run only if
    // the model is really absent.
    if (kestra->GetModel() == nullptr)
    {
        // Still loading: nothing drawn, nothing picked.
        video->calls.clear();
        kestra->Render();
        VTriple from{1, 2, -50}, to{1, 2, 50};
        ZelFindPolyResult hit{};
        EXPECT_EQ(0, kestra->FindClosestPolygon(from, to, hit));
        EXPECT_TRUE(level->arrivals.empty());
    }
    TumbleMgr_WaitForAllPendingParrotModelLoads(nullptr);
    // Waiting only completes the loads; it is the parrot's own step that attaches the model.
    kestra->Action(0.01f);
    stranger->Action(0.01f);
    ASSERT_NE(nullptr, kestra->GetModel());
    EXPECT_EQ(nullptr, stranger->GetModel()) << "a name outside the table never gets a model";
    ASSERT_EQ(1u, level->arrivals.size());
    EXPECT_EQ(kestra, level->arrivals[0]);
    // Polly has no model and never will, yet she does not hold back the level's answer that
    // loading is complete.
    EXPECT_EQ(1, level->IsParrotModelLoadComplete());
    kestra->Action(0.01f);
    EXPECT_EQ(1u, level->arrivals.size()) << "the level is told once";
    // The matrix was given before there was a model, and it must survive the attaching.
    EXPECT_TRUE(Near(m, kestra->GetMatrix(), 0.0f));
}

TEST_F(ParrotTest, WithoutAModelNothingIsDrawnOrPicked)
{
    CTxParrot* stranger = MakeParrot("Polly");
    stranger->Think(3);
    Run(stranger, 1.0f);
    // Proves that the cloud is up before drawing; otherwise an empty call list would say nothing
    // about it.
    ASSERT_NE(0.0f, stranger->GetCloudShown());
    video->calls.clear();
    stranger->Render();
    EXPECT_TRUE(video->calls.empty()) << "not even the thought cloud";
    VTriple from{0, 0, -50}, to{0, 0, 50};
    ZelFindPolyResult hit{};
    EXPECT_EQ(0, stranger->FindClosestPolygon(from, to, hit));
}

TEST_F(ParrotTest, OnTheMainMenuAnArrivingParrotFliesToTheWorldPerch)
{
    struct Case
    {
        const char* levelName;
        bool flies;
    };
    for (const Case& c : {Case{"Main Menu", true}, Case{"main menu", false}})
    {
        SCOPED_TRACE(c.levelName);
        level->SetName(c.levelName);
        // The perch is there in both rounds, so the level's name alone decides. It is matched by
        // exact case: "main menu" leaves the parrot idle.
        CTxWorldObject* perch = PlacedObject("World");
        level->AddWorldObject(perch, 0);
        CTxParrot* pimento = MakeParrot("Pimento");
        level->AddWorldObject(pimento, 0);
        // Calls the level's arrival handler directly, so the outcome does not depend on when a
        // model loads.
        level->OnParrotModelLoadComplete(pimento);
        EXPECT_EQ(c.flies ? TX_PARROT_FLYING : TX_PARROT_IDLE, pimento->GetBehavior().type);
        perch->Release();
    }
}
