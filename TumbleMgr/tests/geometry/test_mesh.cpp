// Meshes: adding faces and its limits, the face list from the arrays, merging fans, edges, the
// mesh-against-mesh test, the ray query and face arrays outside a mesh.
#include <gtest/gtest.h>

#include <vector>

#include "TxMatrix.h"
#include "TxMesh.h"

namespace
{

// Five points of a fan around vertex 0 in the plane z = 0, wound counter-clockwise.
const std::vector<VTriple> kFan = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 2, 0}, {0, 1, 0}};
// Each triangle starts at vertex 0, and neighbours share an edge: 0-2 between the first two, 0-3
// between the last two. The merging and edge tests depend on this layout.
const std::vector<ZELWORD> kFanIndices = {0, 1, 2, 0, 2, 3, 0, 3, 4};

// A mesh of the fan with its shared vertices (the arrays set directly, not through AddFace).
struct FanMesh : CTxMesh
{
    FanMesh()
    {
        SetVertices(kFan.data(), ZELDWORD(kFan.size()));
        SetVertexCount(ZELDWORD(kFan.size()));
        SetIndices(kFanIndices.data(), ZELDWORD(kFanIndices.size()));
        SetIndexCount(ZELDWORD(kFanIndices.size()));
        // Comes last because the list is built from the arrays and counts set above; a later
        // change to them needs another call.
        CalculateFaceList();
    }
};

std::vector<ZELWORD> Indices(const TxFace& face)
{
    return std::vector<ZELWORD>(face.indices, face.indices + face.indexCount);
}

// Counter-clockwise seen from +z, so its normal is (0, 0, 1) and its plane passes through the
// origin.
const VTriple kTriangle[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

} // namespace

TEST(Mesh, AddFaceAppendsCornersAsOwnVerticesAndRefusesATriangleAlreadyListed)
{
    CTxMesh mesh;
    EXPECT_EQ(mesh.GetDeleteVertices(), 1);
    // The last argument asks for the new triangle to be entered in the face list. With 1 the list
    // holds one face afterwards; with 0, as further down, it stays empty.
    ASSERT_EQ(mesh.AddFace(3, kTriangle, 0, nullptr, 1), kTxMeshOk);
    EXPECT_EQ(mesh.GetVertexCount(), 3u);
    ASSERT_EQ(mesh.GetFaceCount(), 1u);
    const TxFace* face = mesh.GetFace(0);
    // The cross product of (1, 0, 0) and (0, 1, 0) is (0, 0, 1), hence c = 1; the plane goes
    // through the origin, hence d = 0.
    EXPECT_FLOAT_EQ(face->c, 1.0f);
    EXPECT_FLOAT_EQ(face->d, 0.0f);
    // Built over a temporary index list: the face has its own vertices at the triangle's place.
    EXPECT_EQ(face->vertexCount, 3u);
    EXPECT_EQ(face->ownVertices, mesh.GetVertices());
    EXPECT_EQ(mesh.GetIndices(), nullptr) << "a mesh without indices stays without";

    EXPECT_EQ(mesh.AddFace(3, kTriangle, 0, nullptr, 1), kTxMeshRefused);
    EXPECT_EQ(mesh.GetVertexCount(), 3u);

    // Without a face list nothing is known to clash.
    CTxMesh unlisted;
    // The duplicate check looks at listed faces. Nothing is listed with 0 as the last argument, so
    // the same triangle goes in twice and gives 3 + 3 = 6 vertices.
    EXPECT_EQ(unlisted.AddFace(3, kTriangle, 0, nullptr, 0), kTxMeshOk);
    EXPECT_EQ(unlisted.AddFace(3, kTriangle, 0, nullptr, 0), kTxMeshOk);
    EXPECT_EQ(unlisted.GetVertexCount(), 6u);
    EXPECT_EQ(unlisted.GetFaceCount(), 0u);
}

TEST(Mesh, AddFaceGivesEveryCornerItsOwnVertexAndNewIndicesNameThem)
{
    FanMesh mesh;
    const VTriple quad[4] = {{0, 0, 5}, {1, 0, 5}, {1, 1, 5}, {0, 1, 5}};
    const ZELWORD corners[6] = {0, 1, 2, 0, 2, 3};
    // The quad has four points but six corners. Points are not shared between corners, so six
    // vertices join the fan's five, and six indices join its nine.
    ASSERT_EQ(mesh.AddFace(4, quad, 6, corners, 0), kTxMeshOk);
    EXPECT_EQ(mesh.GetVertexCount(), 5u + 6u);
    ASSERT_EQ(mesh.GetIndexCount(), 9u + 6u);
    for (ZELDWORD k = 0; k < 6; ++k)
    {
        // For k = 3 the index at 9 + 3 = 12 is 5 + 3 = 8, and vertex 8 is a copy of
        // quad[corners[3]], which is quad[0].
        EXPECT_EQ(mesh.GetIndices()[9 + k], 5 + k);
        EXPECT_FLOAT_EQ(mesh.GetVertices()[5 + k].x, quad[corners[k]].x);
    }
}

TEST(Mesh, AddFaceRefusals)
{
    const VTriple square[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // Four vertices allow indices 0 to 3, so 4 is the first value out of range.
    const ZELWORD pastTheVertices[3] = {0, 1, 4};
    struct Case
    {
        const char* name;
        ZELDWORD vertexCount;
        const VTriple* vertices;
        ZELDWORD indexCount;
        const ZELWORD* indices;
    };
    const Case cases[] = {
        {"no vertices", 3, nullptr, 0, nullptr},
        {"indices missing", 3, square, 3, nullptr},
        {"fewer than three corners", 2, square, 0, nullptr},
        {"index past the given vertices", 4, square, 3, pastTheVertices},
    };
    for (const Case& c : cases)
    {
        // A fresh mesh for each case lets the zero vertex count prove that a refused call added
        // nothing before it gave up.
        CTxMesh mesh;
        EXPECT_EQ(mesh.AddFace(c.vertexCount, c.vertices, c.indexCount, c.indices, 1), kTxMeshRefused) << c.name;
        EXPECT_EQ(mesh.GetVertexCount(), 0u) << c.name;
    }
}

TEST(Mesh, AddFaceKeepsBelowThe32000Limits)
{
    // 31997 + 4 = 32001 is over the limit and refused, while 31997 + 3 = 32000 is accepted, so a
    // mesh may hold exactly 32000 vertices.
    std::vector<VTriple> many(31997);
    for (ZELDWORD i = 0; i < many.size(); ++i)
        many[i] = VTriple{float(i), float(i % 7), 3};
    const VTriple quad[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

    CTxMesh mesh;
    mesh.SetVertices(many.data(), ZELDWORD(many.size()));
    mesh.SetVertexCount(ZELDWORD(many.size()));
    EXPECT_EQ(mesh.AddFace(4, quad, 0, nullptr, 0), kTxMeshRefused);
    EXPECT_EQ(mesh.AddFace(3, quad, 0, nullptr, 0), kTxMeshOk);
    EXPECT_EQ(mesh.GetVertexCount(), 32000u);

    // Indexed corners count as vertices too: six indices over four vertices add six.
    CTxMesh indexed;
    // 31996 + 4 would just fit at 32000, but the six corners make 32002. Counting the given points
    // instead of the corners would let this call through.
    indexed.SetVertices(many.data(), 31996);
    indexed.SetVertexCount(31996);
    const ZELWORD corners[6] = {0, 1, 2, 0, 2, 3};
    EXPECT_EQ(indexed.AddFace(4, quad, 6, corners, 0), kTxMeshRefused);
}

TEST(Mesh, AddFaceKeepsTheOtherArraysAsLongAsTheVertices)
{
    CTxMesh mesh;
    mesh.SetVertices(kTriangle, 3);
    mesh.SetVertexCount(3);
    const VTriple normals[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    mesh.SetNormals(normals, 3);
    const VTriple other[3] = {{0, 0, 2}, {1, 0, 2}, {0, 1, 2}};
    // AddFace takes no normals, yet the normal array has to grow from 3 to 6 entries with the
    // vertices; otherwise reading normal 5 below would run past its end.
    ASSERT_EQ(mesh.AddFace(3, other, 0, nullptr, 0), kTxMeshOk);
    ASSERT_EQ(mesh.GetVertexCount(), 6u);
    EXPECT_FLOAT_EQ(mesh.GetNormals()[2].z, 1.0f);
    EXPECT_FLOAT_EQ(mesh.GetNormals()[5].z, 0.0f) << "new vertices get zero normals";
}

TEST(Mesh, FaceListTakesWholeTrianglesAndSkipsOnesPastTheVertices)
{
    // Seven indices hold 7 / 3 = 2 whole triangles; the last index, 4, is left over and starts no
    // face.
    const std::vector<ZELWORD> seven = {0, 1, 2, 0, 2, 3, 4};
    CTxMesh mesh;
    mesh.SetVertices(kFan.data(), 5);
    mesh.SetVertexCount(5);
    mesh.SetIndices(seven.data(), 7);
    mesh.SetIndexCount(7);
    mesh.CalculateFaceList();
    ASSERT_EQ(mesh.GetFaceCount(), 2u);
    EXPECT_EQ(Indices(*mesh.GetFace(1)), (std::vector<ZELWORD>{0, 2, 3}));
    EXPECT_NE(mesh.GetFace(1)->indices, mesh.GetIndices() + 3) << "each face owns its indices";
    EXPECT_EQ(mesh.GetFace(2), nullptr);

    // Index 9 is past the five vertices, so the second triangle gets no face. The list is built
    // anew rather than added to: the count falls from 2 to 1.
    const std::vector<ZELWORD> stray = {0, 1, 2, 0, 2, 9};
    mesh.SetIndices(stray.data(), 6);
    mesh.SetIndexCount(6);
    mesh.CalculateFaceList();
    EXPECT_EQ(mesh.GetFaceCount(), 1u);
}

TEST(Mesh, FindingFacesByTriangleAndByMatch)
{
    FanMesh mesh;
    const VTriple* v = mesh.GetVertices();
    // Corners 0, 2, 3 are exactly face 1, but face 0 lies in the same plane, shares a corner and
    // comes first. The result is therefore not always the face with these three corners.
    EXPECT_EQ(mesh.GetFaceFromTriangle(&v[0], &v[2], &v[3]), mesh.GetFace(0)) << "the first face sharing a corner";
    // Swapping the last two corners reverses the winding and turns the normal to -z, so none of
    // the fan's faces fits.
    EXPECT_EQ(mesh.GetFaceFromTriangle(&v[0], &v[3], &v[2]), nullptr) << "the opposite normal";
    EXPECT_EQ(mesh.GetFaceFromTriangle(&v[0], nullptr, &v[2]), nullptr);

    // A copy of the struct, so moving its plane leaves the mesh's own face alone. A shift of
    // 0.00005 still matches; a total of 0.00105 does not.
    TxFace copy = *mesh.GetFace(2);
    copy.d += 0.00005f;
    EXPECT_EQ(mesh.GetMatchingFace(&copy), mesh.GetFace(2));
    copy.d += 0.001f;
    EXPECT_EQ(mesh.GetMatchingFace(&copy), nullptr);

    // This face has vertices but no indices. The corner asked for is its own first vertex, and the
    // answer is still 0.
    TxFace unindexed{};
    unindexed.ownVertices = const_cast<VTriple*>(kTriangle);
    unindexed.vertexCount = 3;
    EXPECT_EQ(mesh.InFace(&unindexed, &kTriangle[0], nullptr, nullptr), 0);
}

TEST(Mesh, MergingAFanGrowsThePolygon)
{
    FanMesh mesh;
    // MergeFace changes the polygon it is given, so the test works on a duplicate. The mesh's face
    // 0 must stay a triangle, as it is merged once more at the end.
    TxFace* copy = CTxMesh::DuplicateFaces(mesh.GetFace(0), 1);
    TxFace& polygon = *copy;
    // Face 1 shares edge 0-2 and brings in vertex 3; face 2 then shares edge 0-3 and brings in 4.
    // In the other order, face 2 would have no edge in common with the first triangle.
    EXPECT_EQ(mesh.MergeFace(&polygon, mesh.GetFace(1)), 1);
    EXPECT_EQ(mesh.MergeFace(&polygon, mesh.GetFace(2)), 1);
    EXPECT_EQ(Indices(polygon), (std::vector<ZELWORD>{0, 1, 2, 3, 4}));
    // The fan's faces use the mesh's shared vertices, and so does the duplicate, which is why
    // indices from other faces of this mesh can be merged into it.
    EXPECT_EQ(polygon.vertices, mesh.GetVertices());

    // A triangle away from the polygon's first vertex, or of another plane, is not merged.
    const ZELWORD away[3] = {1, 2, 3};
    TxFace triangle = *mesh.GetFace(1);
    // Corners 1, 2 and 3 are all in the polygon and the plane is the same, but vertex 0 is
    // missing, so the merge is refused. The pointer is swapped in a local struct; the mesh's face
    // keeps its own indices.
    triangle.indices = const_cast<ZELWORD*>(away);
    EXPECT_EQ(mesh.MergeFace(&polygon, &triangle), 0);
    TxFace tilted = *mesh.GetFace(1);
    tilted.c = 0.9f;
    EXPECT_EQ(mesh.MergeFace(&polygon, &tilted), 0);

    // All three corners already in the polygon: merged in effect, nothing changes.
    EXPECT_EQ(mesh.MergeFace(&polygon, mesh.GetFace(0)), 1);
    EXPECT_EQ(Indices(polygon), (std::vector<ZELWORD>{0, 1, 2, 3, 4}));
    CTxMesh::DeleteFaces(copy, 1);
}

TEST(Mesh, MergeInsertsTheNewCornerBesideTheSharedEdge)
{
    FanMesh mesh;
    // Starting from the middle triangle: 4 joins beside the edge 3-0, then 1 beside the edge 0-2.
    TxFace* polygon = CTxMesh::DuplicateFaces(mesh.GetFace(1), 1);
    EXPECT_EQ(mesh.MergeFace(polygon, mesh.GetFace(2)), 1);
    EXPECT_EQ(Indices(*polygon), (std::vector<ZELWORD>{0, 2, 3, 4}));
    // Vertex 1 has to go between 0 and 2. Appended at the end it would give 0, 2, 3, 4, 1, an
    // outline whose edge 4-1 crosses edge 0-2.
    EXPECT_EQ(mesh.MergeFace(polygon, mesh.GetFace(0)), 1);
    EXPECT_EQ(Indices(*polygon), (std::vector<ZELWORD>{0, 1, 2, 3, 4}));
    CTxMesh::DeleteFaces(polygon, 1);
}

TEST(Mesh, EdgesAreListedOnceWhateverTheirDirection)
{
    FanMesh mesh;
    mesh.CalculateEdges();
    // The fan's outline (5 edges) and its two inner edges.
    ASSERT_EQ(mesh.GetEdgeCount(), 7u);
    EXPECT_EQ(mesh.GetEdge(7), nullptr);
    for (ZELDWORD i = 0; i < 7; ++i)
        for (ZELDWORD j = i + 1; j < 7; ++j)
        {
            const TxEdge* a = mesh.GetEdge(i);
            const TxEdge* b = mesh.GetEdge(j);
            EXPECT_FALSE((a->first == b->first && a->second == b->second) ||
                         (a->first == b->second && a->second == b->first));
        }
}

TEST(Mesh, IntersectsReportsAnEdgeReachingAFacePlaneEvenFarOutside)
{
    FanMesh plate;
    struct Case
    {
        const char* name;
        VTriple p, q;
        int expected;
    };
    const Case cases[] = {
        {"through the plate", {1, 0.5f, -1}, {1, 0.5f, 1}, 1},
        {"through the plane far away", {100, 100, -1}, {100, 100, 1}, 1},
        {"touching the plane", {50, 0, 0}, {50, 0, 3}, 1},
        {"above", {1, 1, 0.5f}, {1, 1, 2}, 0},
    };
    for (const Case& c : cases)
    {
        // The third corner is at the height of q, so the heights of p and q alone decide whether
        // an edge reaches the plane z = 0.
        const VTriple stick[3] = {c.p, c.q, VecAdd(c.q, VTriple{0.1f, 0, 0})};
        CTxMesh other(3, stick, 0, nullptr);
        // The test takes the faces of the mesh it is called on and the edges of the other one, so
        // the other needs its edge list first.
        other.CalculateEdges();
        EXPECT_EQ(plate.Intersects(&other), c.expected) << c.name;
    }
    EXPECT_EQ(plate.Intersects(nullptr), 0);
    // This triangle lies in the plate's own plane, where touching counts, but without an edge list
    // there is nothing to test and the answer is 0.
    CTxMesh noEdges(3, kTriangle, 0, nullptr);
    EXPECT_EQ(plate.Intersects(&noEdges), 0);
}

TEST(Mesh, FindClosestFaceBuildsTheListAndTakesTheNearestFacingPlane)
{
    // Two parallel squares facing +z at z = 0 and z = 2, each as two triangles.
    const VTriple squares[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}};
    // Faces 0 and 1 make the lower square, faces 2 and 3 the upper one.
    const ZELWORD indices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    CTxMesh mesh;
    mesh.SetVertices(squares, 8);
    mesh.SetVertexCount(8);
    mesh.SetIndices(indices, 12);
    mesh.SetIndexCount(12);
    ASSERT_EQ(mesh.GetFaceCount(), 0u);

    VTriple hit{};
    // From z = 5 the upper plane is 3 away and the lower one 5. Faces 2 and 3 tie at 3, and the
    // earlier wins.
    TxFace* face = mesh.FindClosestFace(VTriple{0.5f, 0.5f, 5}, VTriple{0, 0, -1}, &hit);
    EXPECT_EQ(mesh.GetFaceCount(), 4u);
    EXPECT_EQ(face, mesh.GetFace(2)) << "the upper square; ties keep the earlier face";
    EXPECT_FLOAT_EQ(hit.z, 2.0f);

    // From z = 1 the upper square lies behind the start, so the lower one at distance 1 is the
    // nearest. The hit point may be left out with null.
    EXPECT_EQ(mesh.FindClosestFace(VTriple{0.5f, 0.5f, 1}, VTriple{0, 0, -1}, nullptr), mesh.GetFace(0));
    // Going up from z = -1, both planes are ahead, but their normals point the same way as the
    // ray, so they do not count.
    EXPECT_EQ(mesh.FindClosestFace(VTriple{0.5f, 0.5f, -1}, VTriple{0, 0, 1}, nullptr), nullptr) << "back faces";
    EXPECT_EQ(mesh.FindClosestFace(VTriple{0.5f, 0.5f, 1}, VTriple{1, 0, 0}, nullptr), nullptr) << "parallel";
    EXPECT_EQ(mesh.FindClosestFace(VTriple{0.5f, 0.5f, -1}, VTriple{0, 0, -1}, nullptr), nullptr) << "behind";
}

TEST(Mesh, TransformMovesVerticesAndPlanes)
{
    FanMesh mesh;
    float lift[16];
    MatIdentity(lift);
    // Element 14 is the z part of the translation, so this matrix lifts by 3.
    lift[14] = 3;
    mesh.TransformMesh(lift);
    EXPECT_FLOAT_EQ(mesh.GetVertices()[4].z, 3.0f);
    // The plane equation is normal . p + d = 0; with c = 1 and z = 3 that makes d = -3. Planes
    // left at their old place would give wrong answers to ray queries on the moved mesh.
    EXPECT_FLOAT_EQ(mesh.GetFace(1)->d, -3.0f);
}

TEST(Mesh, VertexInFace)
{
    FanMesh mesh;
    const TxFace& face = *mesh.GetFace(0); // (0,0) (2,0) (2,1)
    // The slanted edge from (0, 0) to (2, 1) has y = 0.75 at x = 1.5, so y = 0.5 is inside. In the
    // last case it has y = 0.25 at x = 0.5, and 0.9 is outside.
    EXPECT_EQ(VertexInFace(VTriple{1.5f, 0.5f, 0}, face), 1);
    EXPECT_EQ(VertexInFace(VTriple{1.5f, 0.5f, -4}, face), 1) << "behind the plane counts";
    EXPECT_EQ(VertexInFace(VTriple{1.5f, 0.5f, 0.01f}, face), 0) << "in front does not";
    EXPECT_EQ(VertexInFace(VTriple{0.5f, 0.9f, 0}, face), 0) << "outside an edge";
}

TEST(Mesh, FaceArraysDuplicateCopyAndDelete)
{
    CTxMesh mesh(3, kTriangle, 0, nullptr);
    // The second triangle lies one unit higher than the first, so the z of a corner tells which
    // face it came from.
    const VTriple more[3] = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    ASSERT_EQ(mesh.AddFace(3, more, 0, nullptr, 1), kTxMeshOk);
    ASSERT_EQ(mesh.GetFaceCount(), 2u);

    // Two faces are read starting at the address of face 0, so this relies on the mesh keeping its
    // faces next to each other in one array.
    TxFace* copies = CTxMesh::DuplicateFaces(mesh.GetFace(0), 2);
    for (ZELDWORD i = 0; i < 2; ++i)
    {
        const TxFace& source = *mesh.GetFace(i);
        const TxFace& copy = copies[i];
        EXPECT_EQ(copy.videoFace, nullptr);
        EXPECT_NE(copy.indices, source.indices);
        EXPECT_NE(copy.ownVertices, source.ownVertices);
        EXPECT_EQ(copy.vertices, copy.ownVertices) << "the copy serves as both";
        EXPECT_FLOAT_EQ(copy.d, source.d);
        // The indices count from the copied vertices, so every corner is the source's corner.
        ASSERT_EQ(copy.indexCount, 3u);
        for (ZELDWORD k = 0; k < 3; ++k)
        {
            ASSERT_LT(copy.indices[k], copy.vertexCount);
            EXPECT_FLOAT_EQ(copy.vertices[copy.indices[k]].z, source.vertices[source.indices[k]].z);
        }
    }
    // Copying the first face over the second's arrays.
    CTxMesh::CopyFaces(copies + 1, copies, 1);
    EXPECT_FLOAT_EQ(copies[1].ownVertices[0].z, 0.0f);
    EXPECT_FLOAT_EQ(copies[1].d, copies[0].d);
    CTxMesh::DeleteFaces(copies, 2);
}

TEST(Mesh, RemoveFaceRemovesNothingAndCleanMeshKeepsTheCounts)
{
    FanMesh mesh;
    // Refused even for a face that belongs to this mesh, so callers cannot use it to shorten the
    // list.
    EXPECT_EQ(mesh.RemoveFace(mesh.GetFace(0)), kTxMeshRefused);
    EXPECT_EQ(mesh.GetFaceCount(), 3u);
    mesh.CleanMesh();
    EXPECT_EQ(mesh.GetFaceCount(), 0u);
    EXPECT_EQ(mesh.GetVertices(), nullptr);
    // The count outlives the array: five vertices are reported while the pointer is null. Code
    // that walks the vertices has to test the pointer, not the count.
    EXPECT_EQ(mesh.GetVertexCount(), 5u);
    // Before the cleaning this ray would have met the fan's plane; now there are no vertices to
    // build a face list from.
    EXPECT_EQ(mesh.FindClosestFace(VTriple{1, 0.5f, 1}, VTriple{0, 0, -1}, nullptr), nullptr);
}
