// The marble-track pieces, pipes and stairs: their meshes, clamps, rebuild rules, placement, the
// factory and a record round trip.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

#include "TxChunkSet.h"
#include "TxPieceModels.h"
#include "TxStream.h"
#include "TxSubdivision.h"
#include "TxTracks.h"
#include "TxVariant.h"
#include "world/world_fixture.h"
#include "zelVModel.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List_Partition.h"

namespace
{

// A copy of one polygon list. The caller's arrays are borrowed for the call, so the data is copied
// before a test looks at it.
struct Added
{
    std::vector<TXVtx3> vertices;
    std::vector<unsigned short> indices;
};

// An object that keeps what its latest rebuild handed to AddPolygon.
template <class Kind> class Recording : public Kind
{
public:
    using Kind::AddPolygon;
    using Kind::Kind;
    // Takes the copy first and then lets the real class build its mesh, so recording does not
    // change the result. A list without indices is kept with an empty index vector.
    std::uint32_t AddPolygon(std::uint32_t vertexCount, TXVtx3* vertices, std::uint32_t indexCount,
                             unsigned short* indices, CTxModelSubdivisionInfo* info) override
    {
        Added added;
        added.vertices.assign(vertices, vertices + vertexCount);
        if (indices != nullptr)
            added.indices.assign(indices, indices + indexCount);
        lists.push_back(added);
        return Kind::AddPolygon(vertexCount, vertices, indexCount, indices, info);
    }
    // A rebuild empties the old mesh first, so this call marks its start. When a rebuild is
    // refused, neither the counter nor the lists change, which is how the tests prove that the old
    // mesh stayed.
    int RemoveAllPolygons() override
    {
        lists.clear();
        ++rebuilds;
        return Kind::RemoveAllPolygons();
    }
    std::vector<Added> lists;
    int rebuilds = 0;
};

// The positions of the first partition of a model's part, or none.
std::vector<VTriple> Positions(CZelVModel* model, const char* name)
{
    std::vector<VTriple> out;
    CTxModelSubdivisionInfo info(model, name, 1);
    // A part that cannot be locked gives an empty result, so callers check for emptiness before
    // they compare.
    if (!info.LockVertexBuffer(3))
        return out;
    const VTriple* positions = info.GetVerticesDirect();
    if (positions != nullptr)
        out.assign(positions, positions + info.GetVertexCount());
    // The unlock runs even when the positions pointer is null, since the lock itself succeeded.
    // The positions were copied before it, so the result does not depend on the locked buffer.
    info.UnlockVertexBuffer();
    return out;
}

float MinY(const std::vector<TXVtx3>& vertices)
{
    // The list must not be empty, because the search starts from its first vertex.
    float y = vertices.front().pos.y;
    for (const TXVtx3& v : vertices)
        y = std::min(y, v.pos.y);
    return y;
}

} // namespace

class TrackTest : public WorldTest
{
protected:
    void TearDown() override
    {
        // Objects go in reverse order of creation, so one that was read over another's model is
        // released before that other object. Materials follow once no mesh uses them, and the
        // video engine they are freed through must still be there.
        for (auto it = owned.rbegin(); it != owned.rend(); ++it)
            (*it)->Release();
        owned.clear();
        for (void* material : materials)
            video->gfxFreeMaterial(material);
        WorldTest::TearDown();
    }

    template <class Kind, class... Args> Recording<Kind>* Make(const char* name, Args... args)
    {
        auto* object = new Recording<Kind>(args...);
        // The name is set before any mesh is built, because the tests look up the built part by
        // the object's name. The owned list takes over the reference from new, so tests must not
        // release the object.
        object->SetName(name);
        object->LoadEmptyModel();
        owned.push_back(object);
        return object;
    }

    std::vector<CTxWorldObject*> owned;
    std::vector<void*> materials;
};

// --- stairs ---

TEST_F(TrackTest, StairsBuildSolidFlightsAndSlabs)
{
    // Solid: three 16-vertex steps and the 4-vertex back wall, every side down to the ground.
    auto* solid = Make<CTxStairs>("Solid", 3, 10.0f, 2.0f, 4.0f);
    // The object's own matrix is passed, so the rebuild leaves it where it was.
    solid->RebuildMesh(solid->GetMatrix());
    ASSERT_EQ(4u, solid->lists.size());
    VTriple lo{1e9f, 1e9f, 1e9f};
    VTriple hi{-1e9f, -1e9f, -1e9f};
    for (std::size_t i = 0; i < 4; ++i)
    {
        const Added& list = solid->lists[i];
        // A step has 24 indices, which is eight triangles or four quads of four vertices each. The
        // back wall is a single quad with 4 vertices and 6 indices.
        EXPECT_EQ(i < 3 ? 16u : 4u, list.vertices.size());
        EXPECT_EQ(i < 3 ? 24u : 6u, list.indices.size());
        for (const TXVtx3& v : list.vertices)
        {
            lo = {std::min(lo.x, v.pos.x), std::min(lo.y, v.pos.y), std::min(lo.z, v.pos.z)};
            hi = {std::max(hi.x, v.pos.x), std::max(hi.y, v.pos.y), std::max(hi.z, v.pos.z)};
        }
        if (i < 3)
        {
            // The side faces (vertices 8-15) reach y = 0.
            std::vector<TXVtx3> sides(list.vertices.begin() + 8, list.vertices.end());
            EXPECT_EQ(0.0f, MinY(sides)) << "step " << i;
        }
    }
    // The flight is centred in x and z and stands on y = 0. A width of 10 gives -5 to 5, three
    // steps of height 2 give 6, and three steps of length 4 give 12, from -6 to 6.
    EXPECT_EQ(-5.0f, lo.x);
    EXPECT_EQ(5.0f, hi.x);
    EXPECT_EQ(0.0f, lo.y);
    EXPECT_EQ(6.0f, hi.y);
    EXPECT_EQ(-6.0f, lo.z);
    EXPECT_EQ(6.0f, hi.z);

    // Slabs: each step with its back and bottom, no back wall; sides from half a step below.
    struct Case
    {
        std::int32_t steps;
        std::vector<float> sideFloors;
    };
    // Each step's sides start half a step below its foot but never under the ground. At height 2
    // the feet are at 0, 2 and 4, which gives -1 raised to 0, then 1 and 3.
    const Case cases[] = {{3, {0.0f, 1.0f, 3.0f}}, {1, {0.0f}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.steps);
        auto* slabs = Make<CTxStairs>("Slabs", c.steps, 10.0f, 2.0f, 4.0f);
        // Changing the switch rebuilds the mesh by itself, so no RebuildMesh call is needed before
        // the lists are read.
        slabs->SetStepsExtendToGround(false);
        ASSERT_EQ(3u * c.sideFloors.size(), slabs->lists.size());
        for (std::size_t i = 0; i < c.sideFloors.size(); ++i)
        {
            // The lists come in threes for each step: the step at 3i, its back at 3i + 1 and its
            // bottom at 3i + 2. Three steps therefore give nine lists.
            const Added& step = slabs->lists[3 * i];
            ASSERT_EQ(16u, step.vertices.size());
            std::vector<TXVtx3> sides(step.vertices.begin() + 8, step.vertices.end());
            EXPECT_EQ(c.sideFloors[i], MinY(sides)) << "step " << i;
            EXPECT_EQ(4u, slabs->lists[3 * i + 1].vertices.size());
            EXPECT_EQ(0.0f, slabs->lists[3 * i + 2].vertices[0].normal.x);
            EXPECT_EQ(-1.0f, slabs->lists[3 * i + 2].vertices[0].normal.y) << "the bottom";
        }
    }
}

TEST_F(TrackTest, StairsDefaultToTheGroundReverseOnRequestAndTakeTheGivenMatrix)
{
    // No "StepsExtendToGround": built as with it set.
    auto* stairs = Make<CTxStairs>("Plain");
    // The sizes arrive one at a time, and the mesh appears only with the last of them, the height.
    stairs->SetStepCount(2);
    stairs->SetStepWidth(1);
    stairs->SetStepLength(1);
    EXPECT_TRUE(stairs->lists.empty()) << "no mesh while a size is missing";
    stairs->SetStepHeight(1);
    ASSERT_EQ(3u, stairs->lists.size()) << "two steps and the back wall";
    // This has to be a copy: each rebuild below clears the recorded lists.
    const std::vector<unsigned short> forward = stairs->lists[0].indices;

    stairs->SetProperty("CCWFaces", CTxVariant(1));
    ASSERT_EQ(3u, stairs->lists.size());
    // Reversing a triangle keeps its first corner and swaps the other two, so (a, b, c) becomes
    // (a, c, b) and faces the other way.
    for (std::size_t t = 0; t < forward.size(); t += 3)
    {
        EXPECT_EQ(forward[t], stairs->lists[0].indices[t]);
        EXPECT_EQ(forward[t + 1], stairs->lists[0].indices[t + 2]);
        EXPECT_EQ(forward[t + 2], stairs->lists[0].indices[t + 1]);
    }
    stairs->SetProperty("CCWFaces", CTxVariant(0));
    EXPECT_EQ(forward, stairs->lists[0].indices);

    float m[16];
    Translation(3, 4, 5, m);
    stairs->RebuildMesh(m);
    EXPECT_TRUE(Near(stairs->GetMatrix(), m));
}

TEST_F(TrackTest, StairsClampStoredValuesAndRefuseCountsPastTheIndexReach)
{
    auto* stairs = Make<CTxStairs>("Clamped");
    // Zero and negative values are raised to 1, whether they arrive as long, float or double.
    stairs->SetProperty("StepCount", CTxVariant(static_cast<long>(-4)));
    EXPECT_EQ(1, stairs->GetStepCount());
    stairs->SetProperty("StepWidth", CTxVariant(0.0f));
    EXPECT_EQ(1.0f, stairs->GetStepWidth());
    stairs->SetProperty("StepHeight", CTxVariant(-2.0));
    EXPECT_EQ(1.0f, stairs->GetStepHeight());
    stairs->SetStepLength(1);
    ASSERT_EQ(2u, stairs->lists.size());
    const int rebuilds = stairs->rebuilds;
    // 5,000 solid steps need 80,004 vertices: nothing is built, the old mesh stays.
    stairs->SetStepCount(5000);
    // The count is stored although nothing is built from it, so the property can be ahead of the
    // mesh that is shown.
    EXPECT_EQ(rebuilds, stairs->rebuilds);
    EXPECT_EQ(5000, stairs->GetStepCount());
    // Sixteen-bit indices reach 65,536 vertices. 4096 x 16 + 4 = 65,540 is just over and 4095 x 16
    // + 4 = 65,524 just under, so these two counts sit on either side of the limit.
    stairs->SetStepCount(4096);
    EXPECT_EQ(rebuilds, stairs->rebuilds) << "65,540 vertices are past the reach";
    stairs->SetStepCount(4095);
    EXPECT_EQ(4096u, stairs->lists.size()) << "65,524 vertices in lists of 16 and 4 stay in reach";
}

// --- pipes ---

class PipeTest : public TrackTest
{
protected:
    // The iterations are set last, so the mesh the tests look at is built from the full set of
    // values.
    Recording<CTxPipe>* Pipe(float start, float end, float radius, float length, std::int32_t iterations)
    {
        auto* pipe = Make<CTxPipe>("Pipe");
        pipe->SetStartAngle(start);
        pipe->SetEndAngle(end);
        pipe->SetRadius(radius);
        pipe->SetLength(length);
        pipe->SetIterations(iterations);
        return pipe;
    }
};

TEST_F(PipeTest, PropertiesAreClampedAndFewIterationsBuildNothing)
{
    struct Case
    {
        const char* name;
        CTxVariant value;
        float storedFloat;
        std::int32_t storedCount;
    };
    // Angles are held between 0 and 360, radius and length at 1 or more, and iterations at 5 or
    // more. A double far too large for the count ends at the largest 32-bit value instead of
    // wrapping round.
    const Case cases[] = {
        {"StartAngle", CTxVariant(-10.0f), 0.0f, 0}, {"EndAngle", CTxVariant(400.0f), 360.0f, 0},
        {"Radius", CTxVariant(0.0f), 1.0f, 0},       {"Length", CTxVariant(-3.0f), 1.0f, 0},
        {"Iterations", CTxVariant(4L), 0.0f, 5},     {"Iterations", CTxVariant(8L), 0.0f, 8},
        {"Iterations", CTxVariant(-7L), 0.0f, 5},    {"Iterations", CTxVariant(2.5e10), 0.0f, 2147483647},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* pipe = Make<CTxPipe>("Clamp");
        pipe->SetProperty(c.name, c.value);
        const CTxVariant* stored = pipe->GetProperty(c.name);
        ASSERT_NE(nullptr, stored);
        // The count is read through its integer getter. For the others the fallback of -1 matches
        // no expected value, so a property that gives no number cannot pass.
        if (std::string(c.name) == "Iterations")
            EXPECT_EQ(c.storedCount, pipe->GetIterations());
        else
            EXPECT_EQ(c.storedFloat, stored->GetFloat(-1.0f));
    }

    auto* pipe = Pipe(180, 360, 2, 4, 8);
    EXPECT_TRUE(pipe->lists.empty()) << "8 iterations are stored but build nothing";
    pipe->SetIterations(12);
    ASSERT_EQ(1u, pipe->lists.size());
    pipe->SetEndAngle(180);
    ASSERT_EQ(1u, pipe->lists.size()) << "an empty arc keeps the old mesh";
    // The vertex count is 6 x iterations + 38: 12 iterations give 110, and the 30,000 below give
    // 180,038.
    EXPECT_EQ(110u, pipe->lists[0].vertices.size());
    // 30,000 iterations need 180,038 vertices: past the index reach, nothing is built.
    const int rebuilds = pipe->rebuilds;
    // A real arc is restored first, which rebuilds once. The next refusal can then come only from
    // the iteration count and not from the empty arc.
    pipe->SetEndAngle(360);
    pipe->SetIterations(30000);
    EXPECT_EQ(rebuilds + 1, pipe->rebuilds) << "only the end angle rebuilt";
}

TEST_F(PipeTest, AHalfPipeHasItsChannelCapsAndWalls)
{
    auto* pipe = Pipe(180, 360, 2, 4, 12);
    ASSERT_EQ(1u, pipe->lists.size());
    const Added& mesh = pipe->lists[0];
    ASSERT_EQ(110u, mesh.vertices.size());
    // 72 channel, 144 cap and 24 wall indices.
    EXPECT_EQ(240u, mesh.indices.size());
    for (const TXVtx3& v : mesh.vertices)
    {
        EXPECT_EQ(1.0f, v.color.r);
        EXPECT_EQ(1.0f, v.color.a);
    }
    // A trough 2R wide and R deep, its bottom at y = 0, its length along z.
    float lo[3] = {1e9f, 1e9f, 1e9f};
    float hi[3] = {-1e9f, -1e9f, -1e9f};
    // The walk goes over the indices and not the vertices, so only corners that a triangle really
    // uses count towards the size.
    for (unsigned short i : mesh.indices)
    {
        const VTriple& p = mesh.vertices[i].pos;
        const float c[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k)
        {
            lo[k] = std::min(lo[k], c[k]);
            hi[k] = std::max(hi[k], c[k]);
        }
    }
    // Radius 2 gives a width of 4 and a height of 2, and length 4 runs from -2 to 2. The small
    // tolerance takes up rounding in the sines and cosines.
    EXPECT_NEAR(4.0f, hi[0] - lo[0], 1e-4f);
    EXPECT_NEAR(0.0f, lo[1], 1e-4f);
    EXPECT_NEAR(2.0f, hi[1], 1e-4f);
    EXPECT_NEAR(-2.0f, lo[2], 1e-4f);
    EXPECT_NEAR(2.0f, hi[2], 1e-4f);
}

TEST_F(PipeTest, CapQuadsAcrossTheMiddleAreDroppedAndAQuarterPipeRisesFromTheGround)
{
    auto* arc = Pipe(90, 270, 2, 4, 12);
    ASSERT_EQ(1u, arc->lists.size());
    const Added& mesh = arc->lists[0];
    // The sum, 264, is the index count with no cap quad left out, so a smaller count shows that
    // some were dropped.
    EXPECT_LT(mesh.indices.size(), 72u + 144u + 48u);
    // 55 vertices a half; the caps' vertices begin after the 13 channel vertices.
    std::size_t capTriangles = 0;
    // The first 72 indices are the channel, two triangles for each of the 12 iterations, so the
    // search for caps starts behind them.
    for (std::size_t t = 72; t + 2 < mesh.indices.size(); t += 3)
    {
        // The remainder gives the place within one half of the mesh. Places 0 to 12 are the
        // channel and 13 to 38 the caps; 39 and up are skipped as well.
        const unsigned short a = mesh.indices[t] % 55;
        if (a < 13 || a >= 39)
            continue;
        ++capTriangles;
        bool below = true;
        bool above = true;
        for (int k = 0; k < 3; ++k)
        {
            // The middle of the circle lies one radius above the ground, so taking off 2 puts it
            // at 0. A triangle with corners clearly on both sides clears both flags and fails.
            const float y = mesh.vertices[mesh.indices[t + k]].pos.y - 2.0f;
            below = below && y <= 0.01f;
            above = above && y >= -0.01f;
        }
        EXPECT_TRUE(below || above) << "triangle " << t / 3;
    }
    // The 144 cap indices of a full set make 48 triangles. Fewer must remain, but the next check
    // makes sure that the caps did not vanish altogether.
    EXPECT_LT(capTriangles, 48u) << "the quads across y = 0 are gone";
    EXPECT_GT(capTriangles, 0u);

    auto* ramp = Pipe(270, 360, 3, 2, 12);
    ASSERT_EQ(1u, ramp->lists.size());
    float lo = 1e9f;
    float hi = -1e9f;
    for (unsigned short i : ramp->lists[0].indices)
    {
        lo = std::min(lo, ramp->lists[0].vertices[i].pos.y);
        hi = std::max(hi, ramp->lists[0].vertices[i].pos.y);
    }
    // A quarter circle of radius 3 rises from 0 to exactly 3.
    EXPECT_NEAR(0.0f, lo, 1e-4f);
    EXPECT_NEAR(3.0f, hi, 1e-4f);

    float texture[16];
    ramp->SetTextureMatrix(ramp->GetMatrix(), 0);
    MatCopy(texture, ramp->GetMatrix());
    // A 7 in the first entry makes this matrix easy to tell from the object's own, so a rebuild
    // that overwrote it would be noticed.
    texture[0] = 7.0f;
    ramp->SetTextureMatrix(texture, 0);
    float m[16];
    Translation(1, 2, 3, m);
    ramp->RebuildMesh(m);
    EXPECT_TRUE(Near(ramp->GetMatrix(), m));
    ASSERT_NE(nullptr, ramp->GetTextureMatrix(0));
    EXPECT_TRUE(Near(ramp->GetTextureMatrix(0), texture)) << "no texture change without an editor module";
}

// --- marble tracks ---

TEST_F(TrackTest, LengthPiecesStretchTheirFarEndAndScaleTheirTexture)
{
    // The threshold splits the model's vertices by x: those beyond it are moved to the new length,
    // and the others keep their place.
    struct Case
    {
        const char* kind;
        CTxMarbleTrackLength* piece;
        CZelVModel* model;
        const char* part;
        ZELDWORD id;
        float threshold;
    };
    // The start piece has its threshold at 9, so only its far end moves and the shape before it is
    // not stretched. The other two use 1.
    const Case cases[] = {
        {"flat", Make<CTxMarbleTrackFlat>("Flat1"), TumbleMgr_GetUncarvedTrackModel(), "Uncarved", kTxMeshTrackFlat,
         1.0f},
        {"straight", Make<CTxMarbleTrackStraight>("Straight1"), TumbleMgr_GetFlatTrackModel(), "FlatTrack",
         kTxMeshTrackStraight, 1.0f},
        {"start", Make<CTxMarbleTrackStart>("Start1"), TumbleMgr_GetStartTrackModel(), "StartTrack", kTxMeshTrackStart,
         9.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        ASSERT_NE(nullptr, c.model);
        // The shared model's own vertices are the reference. They are compared one by one with the
        // built mesh, so a rebuild has to keep both their number and their order.
        const std::vector<VTriple> modelled = Positions(c.model, c.part);
        ASSERT_FALSE(modelled.empty());
        ASSERT_FALSE(GetPieceModelStretchList(c.id).empty());
        c.piece->SetLength(20);
        const std::vector<VTriple> built = Positions(c.piece->GetModel(), c.piece->GetName());
        ASSERT_EQ(modelled.size(), built.size());
        for (std::size_t i = 0; i < built.size(); ++i)
        {
            if (modelled[i].x > c.threshold)
                EXPECT_EQ(20.0f, built[i].x) << "vertex " << i;
            else
                EXPECT_EQ(modelled[i].x, built[i].x) << "vertex " << i;
            EXPECT_EQ(modelled[i].y, built[i].y);
            EXPECT_EQ(modelled[i].z, built[i].z);
        }
        const float* texture = c.piece->GetTextureMatrix(0);
        ASSERT_NE(nullptr, texture);
        // Entries 0, 5 and 10 are the diagonal of the 4 x 4 matrix. At length 20 only the middle
        // one changes, to 2, so the texture is scaled along one axis.
        EXPECT_EQ(1.0f, texture[0]);
        EXPECT_EQ(2.0f, texture[5]);
        EXPECT_EQ(1.0f, texture[10]);
    }
}

TEST_F(TrackTest, PiecesKeepTheirMatrixMaterialAndOnlyLengthRebuilds)
{
    auto* piece = Make<CTxMarbleTrackStraight>("Straight2");
    const CTxVariant* optimise = piece->GetProperty("OptimizeFaces");
    ASSERT_NE(nullptr, optimise);
    EXPECT_EQ(TXVAR_BOOL, optimise->GetType());
    // The fallback passed in is 1, so an answer of 0 must come from the stored value.
    EXPECT_EQ(0, optimise->GetBool(1));
    EXPECT_EQ(1, optimise->GetFlags());

    // SetLength raises anything below 1 to 1. The same property set through SetProperty further
    // down is stored as given, even 0.
    piece->SetLength(0.5f);
    EXPECT_EQ(1.0f, piece->GetLength());
    std::vector<VTriple> built = Positions(piece->GetModel(), "Straight2");
    ASSERT_FALSE(built.empty());
    float far = -1e9f;
    for (const VTriple& p : built)
        far = std::max(far, p.x);
    EXPECT_EQ(1.0f, far) << "a piece one unit long";

    // The material of the part survives a rebuild.
    void* material = video->gfxLoadMaterial(nullptr, 0, "TrackPaint", TXMATERIAL_NONE, 0, nullptr, nullptr);
    ASSERT_NE(nullptr, material);
    // The fixture frees the material at the end, after the piece that uses it has been released.
    materials.push_back(material);
    {
        CTxModelSubdivisionInfo info(piece);
        info.SetMaterial(static_cast<CZelVMaterial*>(material));
        // The new material is written back to the model here. The block then ends the info object,
        // so the rebuilds below do not run while it is open.
        info.SaveSubdivision();
    }
    float placed[16];
    Translation(5, 0, -2, placed);
    piece->SetMatrix(placed, 1);
    const int before = piece->rebuilds;
    piece->RebuildMesh(nullptr);
    float other[16];
    Translation(-9, 9, 9, other);
    // Track pieces keep their own placement: the matrix passed in is ignored, unlike for stairs
    // and pipes, which take it over. Both calls still count as rebuilds, with null accepted too.
    piece->RebuildMesh(other);
    EXPECT_EQ(before + 2, piece->rebuilds);
    EXPECT_TRUE(Near(piece->GetMatrix(), placed));
    {
        CTxModelSubdivisionInfo info(piece);
        EXPECT_EQ(material, info.GetMaterial());
    }

    // Other properties, and a length of 0 set through SetProperty, leave the mesh.
    const int rebuilds = piece->rebuilds;
    piece->SetProperty("OptimizeFaces", CTxVariant(1));
    piece->SetProperty("Width", CTxVariant(3.0f));
    piece->SetProperty("Length", CTxVariant(0.0f));
    EXPECT_EQ(0.0f, piece->GetLength());
    EXPECT_EQ(rebuilds, piece->rebuilds);
    EXPECT_EQ(built.size(), Positions(piece->GetModel(), "Straight2").size());

    auto* curve = Make<CTxMarbleTrackCurve>("Curve1");
    curve->RebuildMesh(nullptr);
    EXPECT_EQ(Positions(TumbleMgr_GetCurveTrackModel(), "CurveTrack").size(),
              Positions(curve->GetModel(), "Curve1").size());
    const int curveBuilds = curve->rebuilds;
    curve->SetProperty("Length", CTxVariant(30.0f));
    EXPECT_EQ(curveBuilds, curve->rebuilds) << "the curve never rebuilds on a property";
}

// --- the factory and records ---

TEST_F(TrackTest, TheFactoryMakesEachKindAndRecordsKeepTheirMeshes)
{
    struct Kind
    {
        const char* create;
        const char* destroy;
    };
    // Each create name stands beside the destroy name the made object must report. The curve
    // reports the one of the straight piece.
    const Kind kinds[] = {
        {"CreateTxMarbleTrackFlat", "DestroyTxMarbleTrackFlat"},
        {"CreateTxMarbleTrackStraight", "DestroyTxMarbleTrackStraight"},
        {"CreateTxMarbleTrackStart", "DestroyTxMarbleTrackStart"},
        {"CreateTxMarbleTrackCurve", "DestroyTxMarbleTrackStraight"},
        {"CreateTxPipe", "DestroyTxPipe"},
        {"CreateTxStairs", "DestroyTxStairs"},
    };
    int n = 0;
    for (const Kind& kind : kinds)
    {
        SCOPED_TRACE(kind.create);
        // The length comes from strlen, so the ending zero is not part of the binary value. For
        // the same reason the destroy name is compared below by pointer and length, not as a C
        // string.
        CTxVariant binary(kind.create, static_cast<ZELDWORD>(std::strlen(kind.create)), 1);
        auto* made = static_cast<CTxWorldObject*>(_TumbleMgr_ScriptCreate(&binary));
        ASSERT_NE(nullptr, made);
        owned.push_back(made);
        const CTxVariant* destroy = made->GetScriptDestructorParam();
        ASSERT_NE(nullptr, destroy);
        EXPECT_EQ(kind.destroy,
                  std::string(static_cast<const char*>(destroy->GetRecord().value.pVal), destroy->GetLength()));

        // Give it a mesh, save it and read it back with its model: the stored part is not rebuilt.
        const std::string name = "Made" + std::to_string(n++);
        made->SetName(name.c_str());
        made->LoadEmptyModel();
        // The first cast covers flat, straight and start, which share the length base. The curve
        // is not a length piece and builds only when asked, so it gets its own branch.
        if (auto* length = dynamic_cast<CTxMarbleTrackLength*>(made))
            length->SetLength(15);
        else if (auto* curve = dynamic_cast<CTxMarbleTrackCurve*>(made))
            curve->RebuildMesh(nullptr);
        else if (auto* pipe = dynamic_cast<CTxPipe*>(made))
        {
            pipe->SetStartAngle(180);
            pipe->SetEndAngle(360);
            pipe->SetRadius(2);
            pipe->SetLength(3);
            pipe->SetIterations(12);
        }
        else if (auto* stairs = dynamic_cast<CTxStairs*>(made))
        {
            stairs->SetStepCount(2);
            stairs->SetStepWidth(2);
            stairs->SetStepLength(1);
            stairs->SetStepHeight(1);
        }
        CZelVSubdivisionInfo* part = made->GetOwnSubdivision();
        ASSERT_NE(nullptr, part);
        ASSERT_NE(0u, part->GetPartitionCount());
        // The pointer itself is remembered. If reading the record rebuilt the mesh, the part would
        // hold another partition and the last check of the loop would fail.
        const CZelVVtx3List_Partition* stored = part->GetPartition(0);

        CTxChunkSet sequence;
        made->Save(&sequence);
        CTxMemoryStream stream(sequence.GetRawChunk(), sequence.GetTotalSize(), 0);
        ASSERT_NE(0u, stream.ReadChunkHeader());
        // The header has already been read, so the bytes processed plus the size of the data give
        // the position where this record ends, which is where the reader must stop.
        const ZELDWORD end = stream.GetTotalBytesProcessed() + stream.GetInputChunkDataSize();
        // The object is read over the model of the saved one, so it finds its mesh under the same
        // name in that model. It goes into the owned list after the original and is therefore
        // released before it.
        CTxWorldObject* read = ReadWorldObjectChunk(nullptr, made->GetModel(), &stream, end, 0);
        ASSERT_NE(nullptr, read);
        owned.push_back(read);
        EXPECT_EQ(typeid(*made), typeid(*read));
        EXPECT_EQ(stored, part->GetPartition(0)) << "the stored mesh is not rebuilt";
    }
    // An unknown name gives null instead of some default object. Here the name comes as a plain
    // string and not as a binary value.
    CTxVariant unknown("CreateTxMarbleTrack");
    EXPECT_EQ(nullptr, _TumbleMgr_ScriptCreate(&unknown));
}
