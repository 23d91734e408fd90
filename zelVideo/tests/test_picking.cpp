// Polygon picking: one triangle's hits and misses, a box's walls seen from inside and moved,
// ray switches of partitions and subdivisions,
// transformed queries, the model's choice between its octree and its subdivisions, ties,
// collected hits, and rays from window positions.
#include <algorithm>
#include <cmath>

#include "octree_test_support.h"
#include "zelVContext.h"

namespace
{
const float kUp5[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1};
}

class PickingTest : public OctreeTest
{
protected:
    // The counter-clockwise triangle (0,0,0), (1,0,0), (0,1,0) in a state culling as given.
    CZelVVtx3List_Partition* AddUnitTriangle(const char* name, ECullState cull, float z = 0)
    {
        CZelVStateNode state;
        state.SetCull(cull);
        return AddFloorTriangle(name, 0, 0, 1, z, &state);
    }
};

TEST_F(PickingTest, OneTriangleHitsAndMisses)
{
    CZelVVtx3List_Partition* culled = AddUnitTriangle("culled", ZEL_CULL_BACK);
    CZelVVtx3List_Partition* open = AddUnitTriangle("open", ZEL_CULL_NONE);
    ASSERT_NE(culled, nullptr);
    ASSERT_NE(open, nullptr);
    struct Case
    {
        const char* what;
        CZelVVtx3List_Partition* partition;
        VTriple origin, direction;
        ZELDWORD flags;
        int hit;
        float t;
        VTriple point;
    } cases[] = {
        {"from above", culled, {0.25f, 0.25f, 5}, {0, 0, -1}, 0, 1, 5, {0.25f, 0.25f, 0}},
        {"the corner", culled, {0, 0, 5}, {0, 0, -1}, 0, 1, 5, {0, 0, 0}},
        {"direction not of unit length", culled, {0.25f, 0.25f, 5}, {0, 0, -2}, 0, 1, 2.5f, {0.25f, 0.25f, 0}},
        {"just outside an edge", culled, {0.5f, -0.000001f, 5}, {0, 0, -1}, 0, 1, 5, {0.5f, -0.000001f, 0}},
        {"clearly outside", culled, {0.5f, -0.01f, 5}, {0, 0, -1}, 0, 0, 0, {}},
        {"from below, culled", culled, {0.25f, 0.25f, -5}, {0, 0, 1}, 0, 0, 0, {}},
        {"from below, back faces",
         culled,
         {0.25f, 0.25f, -5},
         {0, 0, 1},
         ZEL_FINDPOLY_BACK_FACES,
         1,
         5,
         {0.25f, 0.25f, 0}},
        {"from below, all", culled, {0.25f, 0.25f, -5}, {0, 0, 1}, ZEL_FINDPOLY_ALL, 1, 5, {0.25f, 0.25f, 0}},
        {"from below, culling off", open, {0.25f, 0.25f, -5}, {0, 0, 1}, 0, 1, 5, {0.25f, 0.25f, 0}},
        {"starting on the plane", open, {0.25f, 0.25f, 0}, {0, 0, -1}, 0, 0, 0, {}},
        {"pointing away", open, {0.25f, 0.25f, 5}, {0, 0, 1}, 0, 0, 0, {}},
        {"parallel", open, {-1, 0.25f, 0}, {1, 0, 0}, 0, 0, 0, {}},
    };
    for (const Case& c : cases)
    {
        ZelFindPolyResult r;
        ASSERT_EQ(c.partition->FindClosestPolygon(Ray(c.origin, c.direction, c.flags), r), c.hit) << c.what;
        if (!c.hit)
            continue;
        EXPECT_FLOAT_EQ(r.distance, c.t) << c.what;
        EXPECT_TRUE(Near(VTriple{r.hitPoint[0], r.hitPoint[1], r.hitPoint[2]}, c.point, 1e-6f)) << c.what;
        EXPECT_EQ(r.partition, c.partition);
        EXPECT_EQ(r.face, c.partition->GetFace(0));
        EXPECT_STREQ(r.subdivisionName, c.partition->GetSubInfo()->GetName());
        ASSERT_NE(r.vertices, nullptr);
        ASSERT_NE(r.indices, nullptr);
        EXPECT_TRUE(Near(r.vertices[r.indices[1]], VTriple{1, 0, 0}));
        EXPECT_EQ(r.plane, &r.face->GetPlane());
        EXPECT_EQ(r.value16, 0);
    }
}

// A closed box two units wide about the origin: its corners and the two triangles of each side.
const std::vector<float> kClosedBoxCorners = {-1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, -1,
                                              -1, -1, 1,  1, -1, 1,  1, 1, 1,  -1, 1, 1};
const std::vector<ZELWORD> kClosedBoxSides = {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6, 0, 4, 5, 0, 5, 1,
                                              3, 2, 6, 3, 6, 7, 0, 3, 7, 0, 7, 4, 1, 5, 6, 1, 6, 2};

// A ray from inside a closed box (as from inside a sky dome) meets the planes of most of its faces;
// the face on its path is the hit, whichever face the search meets first. Once the box moves, the
// faces' planes and edges follow it: the old place is hit no more.
TEST_F(PickingTest, ARayFromInsideABoxMeetsTheWallOnItsPathAndFollowsTheBoxWhenItMoves)
{
    CZelVStateNode open;
    open.SetCull(ZEL_CULL_NONE);
    CZelVVtx3List_Partition* box = AddTriangles("box", kClosedBoxCorners, kClosedBoxSides, &open);
    ASSERT_NE(box, nullptr);
    struct Case
    {
        const char* what;
        VTriple origin, direction;
        int hit;
        float t;
        VTriple point;
    };
    const Case inside[] = {
        {"+x", {0, 0, 0}, {1, 0, 0}, 1, 1, {1, 0, 0}},
        {"-x", {0, 0, 0}, {-1, 0, 0}, 1, 1, {-1, 0, 0}},
        {"-y", {0, 0, 0}, {0, -1, 0}, 1, 1, {0, -1, 0}},
        {"+z", {0, 0, 0}, {0, 0, 1}, 1, 1, {0, 0, 1}},
        {"slanting to +x", {0.5f, 0, 0}, {1, 0.5f, 0.2f}, 1, 0.5f, {1, 0.25f, 0.1f}},
        {"slanting to +y", {0, 0, 0}, {0.2f, 1, -0.5f}, 1, 1, {0.2f, 1, -0.5f}},
    };
    for (const Case& c : inside)
    {
        ZelFindPolyResult r;
        ASSERT_EQ(box->FindClosestPolygon(Ray(c.origin, c.direction), r), c.hit) << c.what;
        EXPECT_FLOAT_EQ(r.distance, c.t) << c.what;
        EXPECT_TRUE(Near(VTriple{r.hitPoint[0], r.hitPoint[1], r.hitPoint[2]}, c.point, 1e-5f)) << c.what;
    }
    const float up3[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 3, 0, 1};
    box->SetMatrix(up3, nullptr, 1);
    const Case moved[] = {
        {"the old place", {0, 0, 0}, {1, 0, 0}, 0, 0, {}},
        {"the new place", {0, 3, 0}, {1, 0, 0}, 1, 1, {1, 3, 0}},
        {"up through the floor", {0, 0, 0}, {0, 1, 0}, 1, 2, {0, 2, 0}},
    };
    for (const Case& c : moved)
    {
        ZelFindPolyResult r;
        ASSERT_EQ(box->FindClosestPolygon(Ray(c.origin, c.direction), r), c.hit) << c.what;
        if (!c.hit)
            continue;
        EXPECT_FLOAT_EQ(r.distance, c.t) << c.what;
        EXPECT_TRUE(Near(VTriple{r.hitPoint[0], r.hitPoint[1], r.hitPoint[2]}, c.point, 1e-5f)) << c.what;
    }
}

TEST_F(PickingTest, SwitchedOffPartsAreNeverHit)
{
    CZelVVtx3List_Partition* p = AddUnitTriangle("t", ZEL_CULL_NONE);
    const ZelFindPolyIn down = Ray(VTriple{0.25f, 0.25f, 5}, VTriple{0, 0, -1});
    ZelFindPolyResult r;
    p->SetAllowRayCollisions(0);
    EXPECT_FALSE(p->FindClosestPolygon(down, r));
    EXPECT_FALSE(model->FindClosestPolygon(down, r));
    p->SetAllowRayCollisions(1);
    p->GetSubInfo()->SetAllowRayDetection(0);
    EXPECT_FALSE(p->GetSubInfo()->FindClosestPolygon(down, r));
    EXPECT_FALSE(model->FindClosestPolygon(down, r));
    p->GetSubInfo()->SetAllowRayDetection(1);
    EXPECT_TRUE(model->FindClosestPolygon(down, r));
}

TEST_F(PickingTest, AQueryMatrixMovesTheFacesAndSkipsTheBounds)
{
    AddUnitTriangle("t", ZEL_CULL_BACK);
    ZelFindPolyIn q = Ray(VTriple{0.25f, 0.25f, 10}, VTriple{0, 0, -1});
    ZelFindPolyResult r;
    ASSERT_TRUE(model->FindClosestPolygon(q, r));
    EXPECT_FLOAT_EQ(r.distance, 10);
    q.matrix = kUp5;
    ASSERT_TRUE(model->FindClosestPolygon(q, r));
    EXPECT_FLOAT_EQ(r.distance, 5);
    EXPECT_FLOAT_EQ(r.hitPoint[2], 5);
    // Outside the moved edges.
    q.origin = VTriple{0.75f, 0.75f, 10};
    EXPECT_FALSE(model->FindClosestPolygon(q, r));
}

TEST_F(PickingTest, ModelChoosesOctreeOrSubdivisionsAndKeepsTheEarlierOfATie)
{
    // Two triangles at the same height: "back" is added first, so "front" heads the list.
    AddUnitTriangle("back", ZEL_CULL_NONE);
    AddUnitTriangle("front", ZEL_CULL_NONE);
    const ZelFindPolyIn down = Ray(VTriple{0.25f, 0.25f, 5}, VTriple{0, 0, -1});
    ZelFindPolyResult r;
    ASSERT_TRUE(model->FindClosestPolygon(down, r));
    EXPECT_STREQ(r.subdivisionName, "front");

    // Without an octree, flag 2 finds nothing; a name matching nothing finds nothing.
    EXPECT_FALSE(model->FindClosestPolygon(Ray(down.origin, down.direction, ZEL_FINDPOLY_OCTREE_ONLY), r));
    ZelFindPolyIn named = down;
    named.subdivisionName = "nobody";
    EXPECT_FALSE(model->FindClosestPolygon(named, r));
    named.subdivisionName = "back";
    ASSERT_TRUE(model->FindClosestPolygon(named, r));
    EXPECT_STREQ(r.subdivisionName, "back");

    // With an octree the plain query goes through it: a subdivision left out of the tree after
    // the build is only found by the tree's direct test of displaced parts, which flag 2 skips.
    model->BuildOctree();
    ASSERT_TRUE(model->HasOctree());
    AddFloorTriangle("above", 0, 0, 1, 2);
    ASSERT_TRUE(model->FindClosestPolygon(down, r));
    EXPECT_STREQ(r.subdivisionName, "above");
    ASSERT_TRUE(model->FindClosestPolygon(Ray(down.origin, down.direction, ZEL_FINDPOLY_OCTREE_ONLY), r));
    EXPECT_STRNE(r.subdivisionName, "above");
    named.subdivisionName = "nobody";
    EXPECT_FALSE(model->FindClosestPolygon(named, r));

    // A miss leaves the result as it was.
    ZelFindPolyResult untouched;
    untouched.distance = 42;
    EXPECT_FALSE(model->FindClosestPolygon(Ray(VTriple{5, 5, 5}, VTriple{0, 0, -1}), untouched));
    EXPECT_EQ(untouched.distance, 42);
}

// A subdivision whose bounds hold the ray's origin (a dome round the level) is searched after the
// others, for nearer faces only; the answer is still the nearest face, a tie going to the
// subdivision first in the list. A query's limit drops farther faces.
TEST_F(PickingTest, ADomeRoundTheOriginAnswersOnlyWhenNothingNearerIsHit)
{
    AddUnitTriangle("on the wall", ZEL_CULL_NONE, 1);
    AddUnitTriangle("near", ZEL_CULL_NONE, 0.5f);
    CZelVStateNode open;
    open.SetCull(ZEL_CULL_NONE);
    // Added last, the dome heads the list.
    CZelVVtx3List_Partition* dome = AddTriangles("dome", kClosedBoxCorners, kClosedBoxSides, &open);
    ASSERT_NE(dome, nullptr);
    struct Case
    {
        const char* what;
        VTriple origin, direction;
        float farthest;
        const char* answer; // null: no hit
        float t;
    };
    const Case cases[] = {
        {"up through the near triangle", {0.25f, 0.25f, 0}, {0, 0, 1}, -1, "near", 0.5f},
        {"down to the dome's floor", {0.25f, 0.25f, 0}, {0, 0, -1}, -1, "dome", 1},
        {"up beside the triangles", {-0.5f, -0.5f, 0}, {0, 0, 1}, -1, "dome", 1},
        {"from above the near triangle to the wall", {0.25f, 0.25f, 0.75f}, {0, 0, 1}, -1, "dome", 0.25f},
        {"a longer direction", {0.25f, 0.25f, 0}, {0, 0, 2}, -1, "near", 0.25f},
        {"within the limit", {0.25f, 0.25f, 0}, {0, 0, -1}, 1, "dome", 1},
        {"past the limit", {0.25f, 0.25f, 0}, {0, 0, -1}, 0.5f, nullptr, 0},
        {"the near one within the limit", {0.25f, 0.25f, 0}, {0, 0, 1}, 0.75f, "near", 0.5f},
    };
    for (const Case& c : cases)
    {
        ZelFindPolyIn q = Ray(c.origin, c.direction);
        q.farthest = c.farthest;
        ZelFindPolyResult r;
        ASSERT_EQ(model->FindClosestPolygon(q, r), c.answer != nullptr ? 1 : 0) << c.what;
        if (c.answer == nullptr)
            continue;
        EXPECT_STREQ(r.subdivisionName, c.answer) << c.what;
        EXPECT_FLOAT_EQ(r.distance, c.t) << c.what;
    }
    // The wall and the triangle on it meet the ray at the same distance: the dome, first in the
    // list, keeps the tie though it is searched last.
    ZelFindPolyResult tie;
    ASSERT_TRUE(model->FindClosestPolygon(Ray(VTriple{0.25f, 0.5f, 0.75f}, VTriple{0, 0, 1}), tie));
    EXPECT_STREQ(tie.subdivisionName, "dome");
    EXPECT_FLOAT_EQ(tie.distance, 0.25f);
    // A partition asked on its own keeps to the limit too.
    ZelFindPolyIn limited = Ray(VTriple{0, 0, 0}, VTriple{1, 0, 0});
    limited.farthest = 0.9f;
    ZelFindPolyResult r;
    EXPECT_FALSE(dome->FindClosestPolygon(limited, r));
    limited.farthest = 1;
    EXPECT_TRUE(dome->FindClosestPolygon(limited, r));
}

// Subdivisions the ray starts outside of are searched nearest box first, which must not change
// the answer: the nearest face wins whichever box is nearer, and a tie goes to the subdivision
// first in the list even when a later one's box is nearer and is searched first. A hit face
// gives the corners it was hit through, also once its edge planes are built.
TEST_F(PickingTest, NearerBoxesAreSearchedFirstWithoutChangingTheAnswer)
{
    CZelVStateNode open;
    open.SetCull(ZEL_CULL_NONE);
    struct Case
    {
        const char* what;
        bool reachingFirstInList;
        VTriple origin, direction;
        const char* answer;
        float t;
    };
    // "reaching" holds a triangle at z = 1 on the ray's path and one at z = 4 beside it, so its
    // box reaches nearer to an origin above; "flat" holds a triangle at z = 1 only; "deep" one at
    // z = -1.
    const Case cases[] = {
        {"a tie, the nearer box later in the list", false, {0.25f, 0.25f, 5}, {0, 0, -1}, "flat", 4},
        {"a tie, the nearer box first in the list", true, {0.25f, 0.25f, 5}, {0, 0, -1}, "reaching", 4},
        {"from below, the nearest face only", false, {0.25f, 0.25f, -5}, {0, 0, 1}, "deep", 4},
        {"from below, past a gap", true, {0.25f, 0.25f, -5}, {0, 0, 1}, "deep", 4},
    };
    for (const Case& c : cases)
    {
        // A model of its own for each case.
        engine->FreeModel(model);
        model = engine->CreateModel();
        ASSERT_NE(model, nullptr);
        const std::vector<float> reaching{0, 0, 1, 1, 0, 1, 0, 1, 1, 5, 0, 4, 6, 0, 4, 5, 1, 4};
        const std::vector<ZELWORD> twoTriangles{0, 1, 2, 3, 4, 5};
        // The subdivision added last heads the list.
        if (!c.reachingFirstInList)
            ASSERT_NE(AddTriangles("reaching", reaching, twoTriangles, &open), nullptr);
        ASSERT_NE(AddFloorTriangle("flat", 0, 0, 1, 1, &open), nullptr);
        ASSERT_NE(AddFloorTriangle("deep", 0, 0, 1, -1, &open), nullptr);
        if (c.reachingFirstInList)
            ASSERT_NE(AddTriangles("reaching", reaching, twoTriangles, &open), nullptr);
        for (int round = 0; round < 2; ++round)
        {
            ZelFindPolyResult r;
            ASSERT_TRUE(model->FindClosestPolygon(Ray(c.origin, c.direction), r)) << c.what;
            EXPECT_STREQ(r.subdivisionName, c.answer) << c.what << " round " << round;
            EXPECT_EQ(r.distance, c.t) << c.what;
            EXPECT_EQ(r.hitPoint[0], 0.25f) << c.what;
            ASSERT_NE(r.face, nullptr) << c.what;
            ASSERT_NE(r.vertices, nullptr) << c.what << " round " << round;
            ASSERT_NE(r.indices, nullptr) << c.what;
            EXPECT_EQ(r.vertices[r.indices[0]].z, c.origin.z + c.t * c.direction.z) << c.what;
            EXPECT_TRUE(r.face->AreEdgesBuilt()) << c.what;
        }
    }
}

TEST_F(PickingTest, CollectingListsEveryHitSubdivisionOnce)
{
    AddUnitTriangle("low", ZEL_CULL_NONE, 0);
    AddUnitTriangle("high", ZEL_CULL_NONE, 2);
    // A second partition of "high" further down is still one entry.
    CZelVStateNode other;
    other.SetDiffuse(Color4{1, 0, 0, 1});
    AddFloorTriangle("high", 0, 0, 1, 1, &other);
    for (bool withTree : {false, true})
    {
        if (withTree)
            model->BuildOctree();
        ZelFindPolyResult r;
        ASSERT_TRUE(
            model->FindClosestPolygon(Ray(VTriple{0.25f, 0.25f, 5}, VTriple{0, 0, -1}, ZEL_FINDPOLY_COLLECT), r));
        EXPECT_STREQ(r.subdivisionName, "high");
        ASSERT_EQ(r.hitSubdivisions.GetSize(), 2u) << "tree " << withTree;
        ASSERT_EQ(r.hitDistances.GetSize(), 2u);
        for (ZELDWORD i = 0; i < 2; ++i)
        {
            const bool high = std::strcmp(r.hitSubdivisions[i]->GetName(), "high") == 0;
            EXPECT_FLOAT_EQ(r.hitDistances[i], high ? 3.0f : 5.0f);
        }
    }
}

// Rays from a window position: a perspective projection (element 15 not 1) starts the ray at the
// eye, an orthographic one (element 15 exactly 1) at the window point carried back through the
// inverse view; the direction always comes from the render context.
TEST_F(PickingTest, ViewportRaysStartAtTheEyeOrAtTheInverseViewOfTheWindowPoint)
{
    CZelVContext* context = engine->CreateContext(nullptr);
    engine->SetContext(context);
    // A floor of two triangles over [-10, 10]^2 at z = 0, facing up.
    ASSERT_NE(AddTriangles("floor", {-10, -10, 0, 10, -10, 0, 10, 10, 0, -10, 10, 0}, {0, 1, 2, 0, 2, 3}), nullptr);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // World to eye for a camera at z = 5 looking down.
    const float cameraAt5[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
    const float perspective[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, -1, 0, 0, -2, 0};
    float nearlyOrtho[16];
    std::copy(perspective, perspective + 16, nearlyOrtho);
    nearlyOrtho[15] = 0.999f;
    const float ortho[16] = {0.1f, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, -0.1f, 0, 0, 0, 0, 1};
    const float nearPlane = 1, farPlane = 11;
    const float slant = std::sqrt(1 + 0.25f + 25); // from (1, 2, 5) to (2, 2.5, 0)
    struct Case
    {
        const char* what;
        const float* projection;
        const float* view;
        VTriple eye;
        float x, y;
        const char* name;
        int hit;
        VTriple point;
        float distance; // the context gives directions of unit length
    } cases[] = {
        // From the eye (1, 2, 5) along (0.2, 0.1, -1) × 10: the floor at (2, 2.5, 0).
        {"perspective from the eye", perspective, identity, {1, 2, 5}, 0.2f, 0.1f, nullptr, 1, {2, 2.5f, 0}, slant},
        // The inverse view of the window point lies on the floor: only the eye gives a hit.
        {"element 15 near 1 is still perspective",
         nearlyOrtho,
         identity,
         {1, 2, 5},
         0.2f,
         0.1f,
         nullptr,
         1,
         {2, 2.5f, 0},
         slant},
        // The window point (3, -4, 0) carried back to (3, -4, 5), straight down; the eye is ignored.
        {"orthographic from the inverse view", ortho, cameraAt5, {50, 50, 50}, 3, -4, nullptr, 1, {3, -4, 0}, 5},
        {"subdivision name passed on", perspective, identity, {1, 2, 5}, 0.2f, 0.1f, "floor", 1, {2, 2.5f, 0}, slant},
        {"a name matching nothing", perspective, identity, {1, 2, 5}, 0.2f, 0.1f, "nobody", 0, {}, 0},
        {"projection missing", nullptr, identity, {1, 2, 5}, 0.2f, 0.1f, nullptr, 0, {}, 0},
        {"view missing", perspective, nullptr, {1, 2, 5}, 0.2f, 0.1f, nullptr, 0, {}, 0},
    };
    for (bool withTree : {false, true})
    {
        if (withTree)
            model->BuildOctree();
        for (const Case& c : cases)
        {
            ZelFindPolyResult r;
            const int hit = model->FindClosestPolygonByViewport(nullptr, c.x, c.y, c.eye, c.projection, c.view,
                                                                nearPlane, farPlane, c.name, r, 0);
            ASSERT_EQ(hit, c.hit) << c.what << (withTree ? " (octree)" : "");
            if (!hit)
                continue;
            EXPECT_TRUE(Near(VTriple{r.hitPoint[0], r.hitPoint[1], r.hitPoint[2]}, c.point)) << c.what;
            EXPECT_NEAR(r.distance, c.distance, 1e-4f) << c.what;
            EXPECT_STREQ(r.subdivisionName, "floor");
        }
    }
    // A query matrix is passed on: the floor raised by 4 is met one unit below the start.
    const float up4[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 4, 1};
    ZelFindPolyResult r;
    ASSERT_TRUE(model->FindClosestPolygonByViewport(up4, 3, -4, VTriple{}, ortho, cameraAt5, nearPlane, farPlane,
                                                    nullptr, r, 0));
    EXPECT_NEAR(r.hitPoint[2], 4, 1e-5f);
    EXPECT_NEAR(r.distance, 1, 1e-5f);

    // Without a render context there is no ray.
    engine->SetContext(nullptr);
    EXPECT_FALSE(model->FindClosestPolygonByViewport(nullptr, 0.2f, 0.1f, VTriple{1, 2, 5}, perspective, identity,
                                                     nearPlane, farPlane, nullptr, r, 0));
    engine->DestroyContext(context);
}
