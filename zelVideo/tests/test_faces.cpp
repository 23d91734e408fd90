// Faces over their own vertices: planes, edge planes, vertex ownership, merging, the face pool.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "zelMemory.h"
#include "zelVFace.h"
#include "zelVideoInit.h"

namespace
{

constexpr float kTol = 1e-4f;

// The parts are compared one by one, so a plane with its normal reversed does not match, although
// it holds the same points.
void ExpectPlane(const Plane4& got, const Plane4& want)
{
    EXPECT_NEAR(got.a, want.a, kTol);
    EXPECT_NEAR(got.b, want.b, kTol);
    EXPECT_NEAR(got.c, want.c, kTol);
    EXPECT_NEAR(got.d, want.d, kTol);
}

// The value of an edge plane at a point: not negative inside the face.
float EdgeSide(const Plane4& e, const VTriple& p)
{
    // The distance is subtracted here, while face planes add it. For the square's side at x = 1
    // the edge plane is (-1, 0, 0, -1): x = 0.5 gives 0.5 and x = 1.5 gives -0.5.
    return e.a * p.x + e.b * p.y + e.c * p.z - e.d;
}

// Edge plane i belongs to the side from corner i to the next one, and the last to the side back to
// corner 0. Both test points lie in the plane of the polygon, so only the edge planes can tell
// them apart.
struct PolygonCase
{
    const char* name;
    std::vector<VTriple> corners;
    Plane4 plane;
    std::vector<Plane4> edges;
    VTriple inside;
    VTriple outside;
};

} // namespace

TEST(Faces, PlaneAndEdgePlanesOfConvexPolygons)
{
    // One over the square root of two, the parts of the unit normal of the slanted side x + y = 1.
    const float r = 0.70710678f;
    // Each edge normal points into the polygon and is the cross product of the face normal and the
    // side's direction: for normal (0, 0, 1) and side (1, 0, 0) that is (0, 1, 0). Winding
    // therefore decides both the face normal and which side of an edge counts as inside.
    const PolygonCase cases[] = {
        {"counter-clockwise triangle",
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
         {0, 0, 1, 0},
         {{0, 1, 0, 0}, {-r, -r, 0, -r}, {1, 0, 0, 0}},
         {0.25f, 0.25f, 0},
         {0.75f, 0.75f, 0}},
        {"unit square",
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
         {0, 0, 1, 0},
         {{0, 1, 0, 0}, {-1, 0, 0, -1}, {0, -1, 0, -1}, {1, 0, 0, 0}},
         {0.5f, 0.5f, 0},
         {1.5f, 0.5f, 0}},
        {"square of a floor at height 2 facing up",
         {{0, 2, 0}, {0, 2, 1}, {1, 2, 1}, {1, 2, 0}},
         {0, 1, 0, -2},
         {{1, 0, 0, 0}, {0, 0, -1, -1}, {-1, 0, 0, -1}, {0, 0, 1, 0}},
         {0.5f, 2, 0.5f},
         {0.5f, 2, -0.5f}},
    };
    for (const PolygonCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<VTriple> corners = c.corners;
        // An index count of 0 makes the corners the vertices in array order, and the 1 after the
        // null indices makes the face copy them.
        CZelVFace* face =
            new CZelVFace(static_cast<ZELDWORD>(corners.size()), corners.data(), 0, nullptr, 1, 0, nullptr);
        ExpectPlane(face->GetPlane(), c.plane);
        // The constructor works out the plane but not the edge planes; those wait for EnsureEdges.
        EXPECT_EQ(face->GetEdgeCount(), 0u);

        face->EnsureEdges();
        ASSERT_EQ(face->GetEdgeCount(), c.edges.size());
        EXPECT_EQ(face->AreEdgesBuilt(), 1);
        bool outsideSomewhere = false;
        for (ZELDWORD i = 0; i < face->GetEdgeCount(); ++i)
        {
            SCOPED_TRACE(i);
            ExpectPlane(*face->GetEdgePlane(i), c.edges[i]);
            EXPECT_GE(EdgeSide(*face->GetEdgePlane(i), c.inside), 0.0f);
            // An inside point must pass all edge planes, but an outside point needs to fail only
            // one, hence the flag gathered over the loop.
            outsideSomewhere |= EdgeSide(*face->GetEdgePlane(i), c.outside) < 0.0f;
        }
        EXPECT_TRUE(outsideSomewhere);
        EXPECT_EQ(face->GetEdgePlane(face->GetEdgeCount()), nullptr);
        face->Release();
    }
}

TEST(Faces, IndexedCornersWithBase)
{
    VTriple vertices[4] = {{9, 9, 9}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // The base of 100 is taken off each index when the face is made, so these are stored as 1, 3
    // and 2. Vertex 0 is no corner, and its 9s would show up if the base were handled wrongly.
    const ZELWORD indices[3] = {101, 103, 102}; // clockwise seen from +z
    CZelVFace* face = new CZelVFace(4, vertices, 3, indices, 0, 100, nullptr);
    ASSERT_EQ(face->GetIndexCount(), 3u);
    EXPECT_EQ(face->GetIndices()[0], 1);
    EXPECT_EQ(face->GetIndices()[2], 2);
    // Corner 1 is vertex 3, (0, 1, 0): GetVertex counts along the indices, not along the array.
    EXPECT_EQ(face->GetVertex(1).y, 1.0f);
    ExpectPlane(face->GetPlane(), {0, 0, -1, 0});
    EXPECT_EQ(face->GetVertex(3).x, 0.0f); // not a corner

    // A given plane is taken as it is.
    const Plane4 given{0, 1, 0, 5};
    CZelVFace* withPlane = new CZelVFace(4, vertices, 3, indices, 0, 100, &given);
    ExpectPlane(withPlane->GetPlane(), given);
    withPlane->Release();
    face->Release();
}

TEST(Faces, FacesWithoutUsableVertexData)
{
    const ZELWORD outOfRange[3] = {0, 1, 7};
    VTriple three[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    VTriple same[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    // Each of these faces is created without failing. They must answer all queries with zeros or
    // null, so callers can only recognise them by their zero plane.
    CZelVFace* faces[] = {
        new CZelVFace(0, nullptr, 3, outOfRange, 0, 0, nullptr), // no vertices
        new CZelVFace(3, three, 3, outOfRange, 0, 0, nullptr),   // a corner past the array
        new CZelVFace(2, three, 0, nullptr, 1, 0, nullptr),      // two corners only
        new CZelVFace(3, same, 0, nullptr, 1, 0, nullptr),       // all corners in one point
    };
    for (CZelVFace* face : faces)
    {
        ExpectPlane(face->GetPlane(), {0, 0, 0, 0});
        face->EnsureEdges();
        EXPECT_EQ(face->GetVertex(2).x, 0.0f);
        EXPECT_EQ(face->GetVertexListObject(), nullptr);
        EXPECT_EQ(face->GetPartition(), nullptr);
        EXPECT_EQ(face->GetNormal(0).z, 0.0f);
    }
    // Without a vertex array, or with an index past its end, no edge planes are made at all. For
    // the two faces whose corners can be read but span no area, the edge count is left open here.
    EXPECT_EQ(faces[0]->GetEdgeCount(), 0u);
    EXPECT_EQ(faces[1]->GetEdgeCount(), 0u);
    for (CZelVFace* face : faces)
        face->Release();
}

TEST(Faces, ValidFaceNeedsTwoLongEnoughSidesFromTheFirstCorner)
{
    struct Case
    {
        VTriple a, b, c;
        int valid;
    };
    // Squared lengths from a to b and from a to c are compared with 0.00001: 0.002 squared is
    // 0.000004 and fails, 0.004 squared is 0.000016 and passes. The distance from b to c is not
    // looked at, so a valid result does not promise a usable plane.
    const Case cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1},           {{0, 0, 0}, {0.000005f, 0, 0}, {0, 1, 0}, 0}, // b almost on a
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 0.002f}, 0},      // c within 0.00001 squared
        {{0, 0, 0}, {0.004f, 0, 0}, {0, 0.004f, 0}, 1}, // squared lengths 0.000016
        {{5, 5, 5}, {6, 5, 5}, {6, 5, 5}, 1},           // b and c may coincide
    };
    for (const Case& c : cases)
        EXPECT_EQ(CZelVFace::IsValidFace(c.a, c.b, c.c), c.valid);
}

TEST(Faces, OwnedVersusSharedVertices)
{
    // The array comes from the library's allocator so that it can be freed in the middle of the
    // test, while the face that once shared it is still alive.
    VTriple* shared = static_cast<VTriple*>(zelAllocateBuffer(3 * sizeof(VTriple), __FILE__, __LINE__));
    const VTriple corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    std::memcpy(shared, corners, sizeof(corners));

    CZelVFace* owning = new CZelVFace(3, shared, 0, nullptr, 1, 0, nullptr);
    CZelVFace* sharing = new CZelVFace(3, shared, 0, nullptr, 0, 0, nullptr);
    EXPECT_NE(owning->GetVertices(), shared);
    EXPECT_EQ(sharing->GetVertices(), shared);
    EXPECT_EQ(owning->GetVertexCount(), 3u);

    // Changes to the caller's array reach the sharing face only.
    shared[2] = VTriple{0, 0, 1};
    // Both planes were worked out at construction, so they have to be computed again to show what
    // each face now sees in its array.
    owning->CalculatePlane();
    sharing->CalculatePlane();
    ExpectPlane(owning->GetPlane(), {0, 0, 1, 0});
    // With corner 2 moved to (0, 0, 1) the sides (1, 0, 0) and (0, 0, 1) have the cross product
    // (0, -1, 0).
    ExpectPlane(sharing->GetPlane(), {0, -1, 0, 0});

    // Made self-sustaining, the sharing face survives the caller's array.
    VTriple* ownBefore = owning->GetVertices();
    // A face that owns its vertices reports success as well and keeps the array it has, so the
    // call may be repeated.
    EXPECT_EQ(owning->SetSelfSustaining(), 1);
    EXPECT_EQ(owning->GetVertices(), ownBefore);
    EXPECT_EQ(sharing->SetSelfSustaining(), 1);
    EXPECT_NE(sharing->GetVertices(), shared);
    zelFree(shared);
    // Clearing first forces EnsureEdges to read the corners again, now from the face's own copy,
    // since the shared array is gone.
    sharing->ClearEdges();
    sharing->EnsureEdges();
    EXPECT_EQ(sharing->GetEdgeCount(), 3u);
    // The copy was taken when the face became self-sustaining, so it holds the changed corner and
    // not the one from construction.
    EXPECT_EQ(sharing->GetVertex(2).z, 1.0f);

    owning->Release();
    sharing->Release();
}

TEST(Faces, StoredEdgePlanesAreRecomputedOnDemand)
{
    VTriple corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    CZelVFace* face = new CZelVFace(3, corners, 0, nullptr, 1, 0, nullptr);
    // Setting edge 3 on a face that has none grows the list to four. Edges 0 to 2 have not been
    // given values at this point, so the test does not read them.
    face->SetEdge(3, Plane4{1, 2, 3, 4});
    EXPECT_EQ(face->GetEdgeCount(), 4u);
    EXPECT_EQ(face->GetEdgePlane(3)->d, 4.0f);
    face->AddEdge(Plane4{5, 6, 7, 8});
    EXPECT_EQ(face->GetEdgeCount(), 5u);
    face->SetEdgeCount(2);
    EXPECT_EQ(face->GetEdgeCount(), 2u);
    EXPECT_EQ(face->AreEdgesBuilt(), 0);

    // None of the calls above marks the edges as built, so EnsureEdges throws the stored planes
    // away and makes one for each of the three sides.
    face->EnsureEdges();
    ASSERT_EQ(face->GetEdgeCount(), 3u);
    ExpectPlane(*face->GetEdgePlane(0), {0, 1, 0, 0});

    // Once built they stay until cleared, whatever is set in between.
    face->SetEdge(0, Plane4{9, 9, 9, 9});
    face->EnsureEdges();
    EXPECT_EQ(face->GetEdgePlane(0)->a, 9.0f);
    face->ClearEdges();
    EXPECT_EQ(face->GetEdgeCount(), 0u);
    face->EnsureEdges();
    ExpectPlane(*face->GetEdgePlane(0), {0, 1, 0, 0});
    face->Release();
}

TEST(Faces, MergeAddsTheOneMissingCornerBesideItsSide)
{
    // The faces below all point into this array without copying it, because merging compares
    // vertex arrays and corner indices. It has to outlive them.
    VTriple square[5] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0.5f}};
    const ZELWORD t1[3] = {0, 1, 2};
    const ZELWORD t2[3] = {0, 2, 3};
    CZelVFace* polygon = new CZelVFace(5, square, 3, t1, 0, 0, nullptr);
    CZelVFace* triangle = new CZelVFace(5, square, 3, t2, 0, 0, nullptr);
    polygon->EnsureEdges();

    ASSERT_EQ(polygon->Merge(triangle), 1);
    ASSERT_EQ(polygon->GetIndexCount(), 4u);
    // The triangle 0, 2, 3 shares corners 2 and 0 with the polygon, so 3 goes between them. In the
    // closed outline that is the end of the list, and the winding stays as it was.
    const ZELWORD expected[4] = {0, 1, 2, 3};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(polygon->GetIndices()[i], expected[i]);
    EXPECT_EQ(polygon->GetEdgeCount(), 0u); // the old edge planes were dropped
    polygon->EnsureEdges();
    EXPECT_EQ(polygon->GetEdgeCount(), 4u);

    // All three corners present already: accepted without change.
    EXPECT_EQ(polygon->Merge(triangle), 1);
    EXPECT_EQ(polygon->GetIndexCount(), 4u);

    // Another plane, another vertex array, or two new corners: refused.
    const ZELWORD tilted[3] = {0, 1, 4};
    CZelVFace* other = new CZelVFace(5, square, 3, tilted, 0, 0, nullptr);
    // The tilted triangle shares the side from 0 to 1 but stands upright on it, so the plane alone
    // rules it out.
    EXPECT_EQ(polygon->Merge(other), 0);
    VTriple copy[5];
    std::memcpy(copy, square, sizeof(square));
    CZelVFace* elsewhere = new CZelVFace(5, copy, 3, t2, 0, 0, nullptr);
    CZelVFace* fresh = new CZelVFace(5, square, 3, t1, 0, 0, nullptr);
    // The positions are equal and only the array differs. Indices mean nothing across two arrays,
    // so they are not compared.
    EXPECT_EQ(fresh->Merge(elsewhere), 0);
    VTriple far[6] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {5, 5, 0}, {6, 5, 0}, {5, 6, 0}};
    const ZELWORD a[3] = {0, 1, 2};
    const ZELWORD b[3] = {3, 4, 5};
    CZelVFace* first = new CZelVFace(6, far, 3, a, 0, 0, nullptr);
    CZelVFace* apart = new CZelVFace(6, far, 3, b, 0, 0, nullptr);
    // Both triangles lie in z = 0 of one array but have no corner in common, which leaves no side
    // to insert at.
    EXPECT_EQ(first->Merge(apart), 0);
    EXPECT_EQ(first->Merge(nullptr), 0);
    EXPECT_EQ(first->Merge(polygon), 0); // not a triangle

    // Merge takes over no reference to its argument, whether it accepts or refuses, so each face
    // is released here once.
    for (CZelVFace* f : {polygon, triangle, other, elsewhere, fresh, first, apart})
        f->Release();
}

TEST(Faces, MergeIntoAnUnindexedPolygon)
{
    VTriple quad[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // The array pointer is the same as the triangle's, but this face was told of three vertices
    // only, so index 3 is out of its range.
    CZelVFace* polygon = new CZelVFace(3, quad, 0, nullptr, 0, 0, nullptr);
    const ZELWORD t[3] = {2, 3, 0};
    CZelVFace* triangle = new CZelVFace(4, quad, 3, t, 0, 0, nullptr);
    // The triangle's fourth vertex lies outside the polygon's three-vertex array.
    EXPECT_EQ(polygon->Merge(triangle), 0);
    polygon->Release();

    const ZELWORD first[3] = {0, 1, 2};
    polygon = new CZelVFace(4, quad, 3, first, 0, 0, nullptr);
    CZelVFace* unindexed = new CZelVFace(4, quad, 0, nullptr, 0, 0, nullptr);
    // Without indices the corners are vertices 0 to 3 in order, so 2, 3 and 0 are all found and
    // nothing is added.
    EXPECT_EQ(unindexed->Merge(triangle), 1); // its four vertices already are the corners
    EXPECT_EQ(polygon->Merge(triangle), 1);
    EXPECT_EQ(polygon->GetIndexCount(), 4u);
    // The shared side runs from corner 2 back to corner 0, so the new index lands at the end and
    // gives 0, 1, 2, 3.
    EXPECT_EQ(polygon->GetIndices()[3], 3);
    for (CZelVFace* f : {polygon, triangle, unindexed})
        f->Release();
}

TEST(FacePool, FacesComeFromThePoolAndOutliveItSafely)
{
    VTriple corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Made before zelVideoInit on purpose: each face has to be returned to where its memory came
    // from, whatever the state of the pool is by then.
    CZelVFace* beforeInit = new CZelVFace(3, corners, 0, nullptr, 1, 0, nullptr);

    zelVideoInit();
    zelVideoInit(); // keeps the pool it has
    std::vector<CZelVFace*> faces;
    for (int i = 0; i < 5000; ++i) // more than one block of the pool
        faces.push_back(new CZelVFace(3, corners, 0, nullptr, 0, 0, nullptr));
    // All faces but the last go back while the pool exists. The last one is kept across the
    // teardown.
    for (size_t i = 0; i + 1 < faces.size(); ++i)
        faces[i]->Release();
    CZelVFace* survivor = faces.back();

    // A face made before the pool existed goes back to the general allocator.
    beforeInit->Release();

    zelVideoDestroy();
    // A face still alive at teardown stays usable and is freed with its last release.
    survivor->EnsureEdges();
    EXPECT_EQ(survivor->GetEdgeCount(), 3u);
    CZelVFace* afterDestroy = new CZelVFace(3, corners, 0, nullptr, 1, 0, nullptr);
    // This release comes after zelVideoDestroy, so the memory behind a living face must not have
    // been given back with the pool.
    survivor->Release();
    afterDestroy->Release();
    zelVideoDestroy(); // nothing left to delete
}
