// The core's geometry services for shapes and pieces: generated boxes, the pick faces of the
// shared domino model, the closest face of a face list and the cached piece models.
#include <cmath>
#include <vector>

#include "TxDomino.h"
#include "TxGeneratedMeshes.h"
#include "TxMesh.h"
#include "TxPieceModels.h"
#include "TxSubdivision.h"
#include "world/world_fixture.h"
#include "zelVFace.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"

namespace
{

// An object that keeps the vertices handed to AddPolygon.
class Capturing : public CTxWorldObject
{
public:
    using CTxWorldObject::AddPolygon;
    // Ends the call here: nothing is passed on to the base class, and the index list is ignored,
    // so the vertices stay in the order they were handed over.
    std::uint32_t AddPolygon(std::uint32_t vertexCount, TXVtx3* vertices, std::uint32_t, unsigned short*,
                             CTxModelSubdivisionInfo*) override
    {
        // Replaces what an earlier call left, so the count seen by a test is that of the last call
        // alone.
        captured.assign(vertices, vertices + vertexCount);
        return 0;
    }
    std::vector<TXVtx3> captured;
};

// A domino of the shared model: its number is its ID - 1.
class NumberedDomino : public CTxWorldObject
{
public:
    explicit NumberedDomino(std::int32_t id) : m_nID(id) {}
    std::int32_t GetID() const override { return m_nID; }

private:
    std::int32_t m_nID;
};

// Globals, because the model source is a plain function pointer with no argument for a test's own
// state.
int g_FailuresLeft = 0;
int g_SourceCalls = 0;
// Holds the bytes after FlakySource returns, as the caller gets a pointer into this vector; the
// next successful build overwrites them.
std::vector<std::uint8_t> g_Bytes;

// Fails while failures are left, then serves the stand-in of the id.
int FlakySource(ZELDWORD id, const void** data, ZELDWORD* size)
{
    // Counted before the failure check, so failed attempts are included.
    ++g_SourceCalls;
    if (g_FailuresLeft > 0)
    {
        --g_FailuresLeft;
        return -1;
    }
    if (!BuildPieceModelStandIn(TumbleMgr_GetVideoModule(), id, g_Bytes))
        return -1;
    *data = g_Bytes.data();
    *size = static_cast<ZELDWORD>(g_Bytes.size());
    return 0;
}

} // namespace

class CoreGeometryTest : public WorldTest
{
protected:
    // A part of dominoes: 16 vertices per domino (count of them), index range of rangeLength.
    CZelVVtx3List_Partition* DominoPart(ZELDWORD vertexDominoes, ZELDWORD rangeLength)
    {
        // Kept in the fixture for TearDown to free. A second call overwrites the pointer, so a
        // test has to free the earlier model first.
        model = video->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr);
        std::vector<TXVtx3> vertices(16 * vertexDominoes);
        for (ZELDWORD i = 0; i < vertices.size(); ++i)
        {
            // Gives each vertex a position of its own: vertex 18 has k = 2 in the second domino
            // and lies at (2, 4, 10).
            const float k = float(i % 16);
            vertices[i] = TXVtx3{{k, k * k, float(i / 16) * 10.0f}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}};
        }
        std::vector<unsigned short> indices(rangeLength);
        // Each domino takes 36 indices into its own 16 vertices: index 40 gives 1 * 16 + 8 = 24,
        // inside the second domino's 16 to 31.
        for (ZELDWORD i = 0; i < rangeLength; ++i)
            indices[i] = static_cast<unsigned short>((i / 36) * 16 + (i % 16));
        video->gfxAttachPolygonToModel(model, TXPOLY_TRIANGLES, static_cast<std::uint32_t>(vertices.size()),
                                       vertices.data(), rangeLength, indices.data(), "DOMINO", nullptr);
        CZelVSubdivisionInfo* part = static_cast<CZelVModel*>(model)->GetSubdivision("DOMINO");
        EXPECT_NE(nullptr, part);
        // Checked by hand because the ASSERT macros return without a value and cannot be used in a
        // function that returns a pointer.
        if (part != nullptr)
        {
            EXPECT_EQ(1u, part->GetPartitionCount());
        }
        return part != nullptr ? part->GetPartition(0) : nullptr;
    }

    void TearDown() override
    {
        // Freed before the base TearDown, while the fixture's video module is still there to do
        // it.
        if (model != nullptr)
            video->gfxFreeModel(model);
        // Takes FlakySource out again, so that no later test loads its models through it.
        SetPieceModelSource(nullptr);
        WorldTest::TearDown();
    }

    void* model = nullptr;
};

TEST_F(CoreGeometryTest, AUnitBoxSpansHalfAUnitEachWay)
{
    Capturing object;
    AddBoxPolygons(&object, nullptr, nullptr, 1, 1, 1, {1, 0, 0}, {0, 0, 1}, {0, 1, 0});
    // Six sides of two triangles with three vertices each make 36, so the whole box arrives in one
    // call.
    ASSERT_EQ(36u, object.captured.size());
    for (const TXVtx3& v : object.captured)
        for (float c : {v.pos.x, v.pos.y, v.pos.z})
            EXPECT_EQ(0.5f, std::fabs(c));
}

TEST_F(CoreGeometryTest, DominoFacesAreBuiltForWholeDominoesOnly)
{
    struct Case
    {
        ZELDWORD vertexDominoes;
        ZELDWORD range;
        ZELDWORD faces;
    };
    // Two whole dominoes; a range that is not whole; a range past the vertices (faces only where
    // vertices are).
    const Case cases[] = {{2, 72, 12}, {2, 70, 0}, {1, 72, 6}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.range);
        // Built with both dominoes in every case; the vertex count is lowered afterwards, which is
        // how the range comes to reach past the vertices.
        CZelVVtx3List_Partition* partition = DominoPart(2, c.range);
        ASSERT_NE(nullptr, partition);
        // Fewer vertices than the range's dominoes need.
        const ZELDWORD vertices = partition->GetVtx3List()->GetVtxCount();
        partition->GetVtx3List()->SetVtxCount(16 * c.vertexDominoes);
        BuildDominoFaceList(partition, nullptr);
        // The true count is put back before the model is freed.
        partition->GetVtx3List()->SetVtxCount(vertices);
        EXPECT_EQ(c.faces, partition->GetFaceCount());
        if (c.faces == 12)
        {
            const CZelVFace* first = partition->GetFace(0);
            EXPECT_EQ((std::vector<ZELWORD>{1, 0, 2, 3}),
                      std::vector<ZELWORD>(first->GetIndices(), first->GetIndices() + 4));
            const CZelVFace* last = partition->GetFace(11);
            // The second domino's vertices start at 16, so these are its local corners 15, 14, 8
            // and 9.
            EXPECT_EQ((std::vector<ZELWORD>{31, 30, 24, 25}),
                      std::vector<ZELWORD>(last->GetIndices(), last->GetIndices() + 4));
            EXPECT_NE(0u, last->GetEdgeCount());
        }
        video->gfxFreeModel(model);
        // Cleared so that TearDown does not free the model a second time when an ASSERT ends the
        // test early.
        model = nullptr;
    }

    // The domino form is covered with the level's domino model.
    CZelVVtx3List_Partition* partition = DominoPart(2, 72);
    BuildDominoFaceList(partition, nullptr);
    // A second full build over existing faces does nothing.
    BuildDominoFaceList(partition, nullptr);
    // Still 12 and not 24, so the second call appended nothing.
    EXPECT_EQ(12u, partition->GetFaceCount());
    BuildDominoFaceList(nullptr, nullptr);
}

TEST_F(CoreGeometryTest, TheClosestFaceIsTheNearestFacingHit)
{
    // Planes facing -z at z = 1, 3 and (turned away) at z = 0.5, and a copy of the first.
    auto plane = [](float nz, float d) { return TxFace{0, 0, nz, d, nullptr, nullptr, 0, 0, nullptr, nullptr}; };
    // With normal (0, 0, nz) and distance d the plane lies where nz * z + d = 0, so (-1, 3) is z =
    // 3 and (1, -0.5) is z = 0.5. The farther plane comes first, so taking the first hit would
    // give the wrong face.
    TxFace faces[4] = {plane(-1, 3), plane(-1, 1), plane(1, -0.5f), plane(-1, 1)};
    VTriple hit{9, 9, 9};
    EXPECT_EQ(&faces[1], FindClosestFaceInList(faces, 4, {0, 0, 0}, {0, 0, 1}, &hit)) << "nearer, earlier of a tie";
    EXPECT_FLOAT_EQ(1.0f, hit.z);
    // Reset to values no hit would give, to show below that a miss leaves the output alone.
    hit = VTriple{9, 9, 9};
    EXPECT_EQ(nullptr, FindClosestFaceInList(faces, 4, {0, 0, 0}, {1, 0, 0}, &hit)) << "parallel";
    EXPECT_EQ(9.0f, hit.x);
    EXPECT_EQ(nullptr, FindClosestFaceInList(&faces[2], 1, {0, 0, 0}, {0, 0, 1}, nullptr)) << "turned away";
    // From z = 5 along +z the planes at 1 and 3 lie at distances -4 and -2, which do not count as
    // hits.
    EXPECT_EQ(nullptr, FindClosestFaceInList(faces, 4, {0, 0, 5}, {0, 0, 1}, nullptr)) << "behind the origin";
}

TEST_F(CoreGeometryTest, PieceModelsLoadOnceWithStretchListsCorrectedNormalsAndWhiteStates)
{
    struct Case
    {
        CZelVModel* (*get)();
        ZELDWORD id;
        const char* part;
        // Vertices with x above this value are expected in the stretch list.
        float threshold; // 0: no stretch list
    };
    const Case cases[] = {
        {GetRopeModel, kTxMeshRope, "Rope", 0},
        {GetMarbleTrackStraightModel, kTxMeshTrackStraight, "FlatTrack", 1},
        {GetMarbleTrackStartModel, kTxMeshTrackStart, "StartTrack", 9},
        {GetMarbleTrackCurveModel, kTxMeshTrackCurve, "CurveTrack", 0},
        {GetMarbleTrackFlatModel, kTxMeshTrackFlat, "Uncarved", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.part);
        CZelVModel* loaded = c.get();
        ASSERT_NE(nullptr, loaded);
        EXPECT_EQ(loaded, c.get()) << "cached";
        // The rope has no named getter here and falls through to the loaded model itself, so the
        // next check tells nothing about it.
        const CZelVModel* named = c.id == kTxMeshTrackFlat       ? TumbleMgr_GetUncarvedTrackModel()
                                  : c.id == kTxMeshTrackStraight ? TumbleMgr_GetFlatTrackModel()
                                  : c.id == kTxMeshTrackStart    ? TumbleMgr_GetStartTrackModel()
                                  : c.id == kTxMeshTrackCurve    ? TumbleMgr_GetCurveTrackModel()
                                                                 : loaded;
        EXPECT_EQ(loaded, named);
        for (CZelVStateNode* node = loaded->GetFirstStateNode(); node != nullptr; node = node->GetNextState())
            EXPECT_EQ(1.0f, node->GetDiffuse().g);
        CTxModelSubdivisionInfo info(loaded, c.part, 1);
        // The direct vertex and normal pointers are used only between this lock and the unlock
        // below.
        ASSERT_NE(0, info.LockVertexBuffer(1));
        ASSERT_NE(nullptr, info.GetVerticesDirect());
        const std::vector<ZELWORD>& stretch = GetPieceModelStretchList(c.id);
        std::vector<ZELWORD> far;
        // Starts inside out, so the first vertex sets both corners.
        VTriple low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
        for (ZELDWORD i = 0; i < info.GetVertexCount(); ++i)
        {
            const VTriple& p = info.GetVerticesDirect()[i];
            const VTriple& n = info.GetNormalVertsDirect()[i];
            low = VTriple{std::fmin(low.x, p.x), std::fmin(low.y, p.y), std::fmin(low.z, p.z)};
            high = VTriple{std::fmax(high.x, p.x), std::fmax(high.y, p.y), std::fmax(high.z, p.z)};
            // Collected in vertex order, so the comparison with the stretch list fixes its order
            // as well as its members.
            if (c.threshold != 0 && p.x > c.threshold)
                far.push_back(static_cast<ZELWORD>(i));
            // Outside the corrected zones the stored normal is compared with its own normalised
            // form, which checks only that it has unit length.
            VTriple expected = n;
            // In the groove the normal points at the line y = 1.4, z = 0: a vertex at y = 0.4, z =
            // 0 expects (0, 1, 0).
            if (c.id == kTxMeshTrackStraight && std::fabs(p.z) <= 1.7f)
                expected = VTriple{0, 1.4f - p.y, -p.z};
            // The curve's corrected normals point from the vertex towards the model's origin.
            if (c.id == kTxMeshTrackCurve && ((p.z >= -1.9f && p.z <= 1.8f) || std::fabs(p.x) <= 1.6f))
                expected = VecScale(p, -1.0f);
            VecNormalize(expected);
            EXPECT_NEAR(expected.x, n.x, 1e-5f);
            EXPECT_NEAR(expected.y, n.y, 1e-5f);
            EXPECT_NEAR(expected.z, n.z, 1e-5f);
        }
        info.UnlockVertexBuffer();
        EXPECT_EQ(far, stretch);
        // The pieces with a stretch list run from x = 0 to 10, so a threshold of 9 picks the far
        // end only, while 1 leaves out just the near end.
        if (c.threshold != 0)
        {
            EXPECT_FALSE(stretch.empty());
            EXPECT_NEAR(0.0f, low.x, 1e-5f);
            EXPECT_NEAR(10.0f, high.x, 1e-5f);
            EXPECT_NEAR(1.4f, high.y, 0.01f);
        }
        if (c.id == kTxMeshRope)
        {
            EXPECT_GT(high.x, 1.5f);
            EXPECT_NEAR(1.0f, high.y, 1e-5f);
        }
    }
}

TEST_F(CoreGeometryTest, AFailedPieceLoadIsTriedAgain)
{
    // A rope cached by an earlier test would be returned without asking the source, and the call
    // counts below would be wrong.
    ReleasePieceModels();
    SetPieceModelSource(FlakySource);
    g_FailuresLeft = 1;
    g_SourceCalls = 0;
    EXPECT_EQ(nullptr, GetRopeModel());
    CZelVModel* rope = GetRopeModel();
    EXPECT_NE(nullptr, rope);
    // One failed and one successful call: the null result was not cached.
    EXPECT_EQ(2, g_SourceCalls);
    EXPECT_EQ(rope, GetRopeModel());
    EXPECT_EQ(2, g_SourceCalls);
    // Bytes the model loader cannot read give no model either.
    ReleasePieceModels();
    const std::uint8_t junk[16] = {1, 2, 3};
    EXPECT_EQ(nullptr, LoadModelFromBytes(video, junk, sizeof(junk)));
}

TEST_F(CoreGeometryTest, ModelStatesTurnWhite)
{
    model = video->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr);
    TXVtx3 v[3] = {{{0, 0, 0}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}},
                   {{1, 0, 0}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}},
                   {{0, 1, 0}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}}};
    video->gfxAttachPolygonToModel(model, TXPOLY_TRIANGLES, 3, v, 0, nullptr, "Part", nullptr);
    auto* loaded = static_cast<CZelVModel*>(model);
    ASSERT_NE(nullptr, loaded->GetFirstStateNode());
    loaded->GetFirstStateNode()->SetDiffuse(Color4{0.2f, 0.3f, 0.4f, 0.5f});
    loaded->GetFirstStateNode()->SetSpecular(Color4{0, 0, 0, 0});
    SetModelStatesWhite(loaded);
    // In float arithmetic 0.2f + 0.8f rounds to exactly 1, so the strict comparison holds for
    // white.
    EXPECT_EQ(0.2f + 0.8f, loaded->GetFirstStateNode()->GetDiffuse().r);
    // Alpha is raised from 0 as well, not only the colour channels.
    EXPECT_EQ(1.0f, loaded->GetFirstStateNode()->GetSpecular().a);
    SetModelStatesWhite(nullptr);
}
