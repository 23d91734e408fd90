// Faces over partitions: optimised face building, face lists of heap and plain lists, corners
// read from the heap, and the face chunk.
#include "geometry_test_support.h"

#include <cstring>

#include "zelVFace.h"

namespace
{

// Twice the signed area of a polygon in the x-y plane, and whether it turns one way only.
float DoubleArea(const std::vector<VTriple>& corners)
{
    // The shoelace sum adds the cross product of each pair of neighbouring corners, and the modulo
    // pairs the last corner with the first to close the outline. For the unit square the four
    // terms are 0, 1, 1 and 0, so the result is 2 and callers halve it. A clockwise outline gives
    // a negative sum.
    float sum = 0.0f;
    for (std::size_t i = 0; i < corners.size(); ++i)
    {
        const VTriple& a = corners[i];
        const VTriple& b = corners[(i + 1) % corners.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum;
}

bool IsConvexCounterClockwise(const std::vector<VTriple>& corners)
{
    // At each corner the z part of the cross product of the incoming and outgoing side must not be
    // negative, which means a left turn. The small tolerance lets corners on a straight line pass
    // despite rounding, and an empty polygon passes because the loop never runs.
    for (std::size_t i = 0; i < corners.size(); ++i)
    {
        const VTriple u = Sub3(corners[(i + 1) % corners.size()], corners[i]);
        const VTriple w = Sub3(corners[(i + 2) % corners.size()], corners[(i + 1) % corners.size()]);
        if (u.x * w.y - u.y * w.x < -1e-6f)
            return false;
    }
    return true;
}

std::vector<VTriple> Corners(const CZelVFace* face)
{
    // GetVertex takes a corner number and goes through the face's own indices, so the result is in
    // outline order and not in the order of the vertex array.
    std::vector<VTriple> out;
    for (ZELDWORD i = 0; i < face->GetIndexCount(); ++i)
        out.push_back(face->GetVertex(i));
    return out;
}

// One input mesh, with three indices per triangle, and what the optimised build must make of it.
struct BuildCase
{
    const char* name;
    std::vector<VTriple> positions;
    std::vector<ZELWORD> indices;
    std::vector<ZELDWORD> cornerCounts; // of the faces, in order; empty: only check convexity
    float area;                         // total area the faces cover
};

} // namespace

// The test bodies release none of the partitions and lists that the helpers hand out. Only a face
// made with new is released by hand.
class FaceLists : public GeometryTest
{
protected:
    // Faces of a partition over a whole heap list, optimised or not.
    CZelVVtx3List_Partition* WithFaces(const std::vector<VTriple>& positions, const std::vector<ZELWORD>& indices,
                                       int optimise)
    {
        CZelVVtx3List_Partition* p = Partition(HeapList(positions, indices));
        p->EnsureFaceList(optimise);
        return p;
    }

    // A partition with n one-triangle faces over a heap list.
    CZelVVtx3List_Partition* Triangles(ZELDWORD n)
    {
        // No vertex is shared between triangles: triangle i owns vertices 3i to 3i + 2, and the
        // empty index list below makes the corners run in vertex order. Each face has three
        // corners, so with many triangles the face count is the largest count in the chunk.
        std::vector<VTriple> positions;
        for (ZELDWORD i = 0; i < n; ++i)
        {
            const float x = float(i);
            positions.insert(positions.end(), {{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}});
        }
        return WithFaces(positions, {}, 0);
    }
};

TEST_F(FaceLists, BuildFaceArrayMergesCoplanarNeighboursIntoConvexPolygons)
{
    // A side this short has a squared length of about 2.5e-11, far below the 0.00001 that a valid
    // face needs, so triangles with the corner (e, 0, 0) next to the origin count as slivers.
    const float e = 0.000005f;
    // A sliver is dropped when its plane has other triangles, but kept as a face when it would
    // otherwise leave the plane with none. The halves 0.002 apart share no vertex and stay two
    // faces. The L gives no corner counts, since it can be cut into convex pieces in more than one
    // way.
    const BuildCase cases[] = {
        {"unit square of two triangles", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3}, {4}, 1.0f},
        {"square whose halves lie 0.002 apart",
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0.002f}, {1, 1, 0.002f}, {0, 1, 0.002f}},
         {0, 1, 2, 3, 4, 5},
         {3, 3},
         1.0f},
        {"fan of three around one corner",
         {{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {2, 2, 0}, {0, 2, 0}},
         {0, 1, 2, 0, 2, 3, 0, 3, 4},
         {5},
         5.0f},
        {"L of three squares",
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {0, 2, 0}, {1, 2, 0}},
         {0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4, 3, 4, 7, 3, 7, 6},
         {},
         3.0f},
        {"sliver among coplanar triangles",
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {e, 0, 0}, {0.5f, 0.5f, 0}},
         {0, 1, 2, 0, 2, 3, 0, 4, 5},
         {4},
         1.0f},
        {"sliver alone in its plane", {{0, 0, 0}, {e, 0, 0}, {0.5f, 0.5f, 0}}, {0, 1, 2}, {3}, 0.0f},
    };
    for (const BuildCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CZelVVtx3List_Partition* p = WithFaces(c.positions, c.indices, 1);
        float area = 0.0f;
        std::vector<ZELDWORD> counts;
        for (ZELDWORD f = 0; f < p->GetFaceCount(); ++f)
        {
            const CZelVFace* face = p->GetFace(f);
            EXPECT_EQ(face->GetPartition(), p);
            const std::vector<VTriple> corners = Corners(face);
            EXPECT_TRUE(IsConvexCounterClockwise(corners)) << "face " << f;
            // The inputs are wound counter-clockwise seen from +z, so a merge that reversed the
            // winding would show here as -1.
            EXPECT_NEAR(face->GetPlane().c, 1.0f, 1e-4f);
            counts.push_back(face->GetIndexCount());
            // Areas are signed and summed over the faces: a lost triangle lowers the total, an
            // overlap raises it. The fan, for example, has a double area of 2 + 4 + 4 = 10 and so
            // an area of 5.
            area += DoubleArea(corners) / 2.0f;
        }
        if (!c.cornerCounts.empty())
            EXPECT_EQ(counts, c.cornerCounts);
        else
            EXPECT_GT(counts.size(), 1u) << "an L is not convex";
        EXPECT_NEAR(area, c.area, 1e-4f);
    }
}

TEST_F(FaceLists, PlainListsGetOneSharedFacePerTriangleOnlyUnoptimised)
{
    const std::vector<VTriple> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    CZelVVtx3List* list = PlainList(square, {0, 1, 2, 0, 2, 3});
    CZelVVtx3List_Partition* optimised = Partition(list);
    // The optimised build yields no faces at all for a plain list, so a caller that wants faces
    // over one has to pass 0.
    optimised->EnsureFaceList(1);
    EXPECT_EQ(optimised->GetFaceCount(), 0u);

    CZelVVtx3List_Partition* plain = Partition(list);
    plain->EnsureFaceList(0);
    ASSERT_EQ(plain->GetFaceCount(), 2u);
    for (ZELDWORD f = 0; f < 2; ++f)
    {
        EXPECT_EQ(plain->GetFace(f)->GetVertices(), list->GetVtxAry()) << "shared, not copied";
        // Each face sees the whole vertex array of the list, four vertices, though it uses only
        // three of them as corners.
        EXPECT_EQ(plain->GetFace(f)->GetVertexCount(), 4u);
    }
    // The second triangle has indices 0, 2, 3, so its corner 2 is vertex 3 of the square.
    ExpectNear3(plain->GetFace(1)->GetVertex(2), VTriple{0, 1, 0});

    // A face list is built once; a heap list gets one face per triangle as well.
    plain->EnsureFaceList(0);
    // A second build that appended instead of returning early would give 4 here.
    EXPECT_EQ(plain->GetFaceCount(), 2u);
    EXPECT_EQ(WithFaces(square, {0, 1, 2, 0, 2, 3}, 0)->GetFaceCount(), 2u);
}

TEST_F(FaceLists, HeapCornersAreReadUnderAReadLockAndFollowTheVertices)
{
    CZelVVtx3List* list = HeapList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2},
                                   std::vector<VTriple>(3, VTriple{0, 0, 1}), {{0.25f, 0.5f}, {1, 0}, {0, 1}});
    CZelVVtx3List_Partition* p = Partition(list);
    p->EnsureFaceList(0);
    ASSERT_EQ(p->GetFaceCount(), 1u);
    CZelVFace* face = p->GetFace(0);
    EXPECT_EQ(face->GetVertexListObject(), list);
    ExpectNear3(face->GetNormal(0), VTriple{0, 0, 1});
    EXPECT_FLOAT_EQ(face->GetTexCoord(0).y, 0.5f);
    // Not a corner.
    ExpectNear3(face->GetNormal(3), VTriple{0, 0, 0});

    // Another reader's lock does not stop a face from reading; nothing stays locked after.
    ASSERT_EQ(heap->LockVertexBuffer(CZelVVertexBuffer::kLockRead), 1);
    ExpectNear3(face->GetVertex(1), VTriple{1, 0, 0});
    heap->UnlockVertexBuffer();
    // The test has undone its own lock, so a count left over here could only come from the face's
    // read.
    EXPECT_EQ(heap->IsLocked(), 0);

    const std::vector<float> up = Translation(0, 0, 2);
    p->SetMatrix(up.data(), nullptr, 1);
    ExpectNear3(face->GetVertex(1), VTriple{1, 0, 2});
    // A plane holds the points where a*x + b*y + c*z + d is 0, so moving the triangle from z = 0
    // to z = 2 turns d into -2.
    EXPECT_NEAR(face->GetPlane().d, -2.0f, 1e-4f) << "planes follow the matrix";
    face->EnsureEdges();
    EXPECT_EQ(face->GetEdgeCount(), 3u);
    // The matrix is the same as before, yet the edge planes go: setting a matrix drops them
    // without comparing it with the old one.
    p->SetMatrix(up.data(), nullptr, 1);
    EXPECT_EQ(face->GetEdgeCount(), 0u) << "a new matrix drops the edge planes";
    EXPECT_EQ(heap->IsLocked(), 0);
}

TEST_F(FaceLists, FaceChunkWidthFollowsTheLargestCount)
{
    struct Case
    {
        const char* name;
        ZELDWORD triangles;
        unsigned char width;
    };
    // The width is 8 bits while the largest count fits a byte, so 255 is the last count that stays
    // at 8. A partition without faces still writes the width byte and a count of zero, two bytes
    // in all.
    const Case cases[] = {{"200 faces", 200, 8}, {"255 faces", 255, 8}, {"300 faces", 300, 16}, {"no faces", 0, 8}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CZelVVtx3List_Partition* p = c.triangles != 0 ? Triangles(c.triangles) : Partition(nullptr);
        T_ZELArray<unsigned char> data;
        p->SaveFaces(data);
        ASSERT_GE(data.GetSize(), 2u);
        EXPECT_EQ(data[0], c.width);
        const ZELDWORD bytes = c.width / 8;
        // A face is stored as corner count, three 16-bit indices, a plane of four floats and edge
        // plane count. That is 24 bytes at width 8, so 200 faces take 1 + 1 + 4800 = 4802 bytes;
        // at width 16 it is 26 bytes each.
        const ZELDWORD perFace = bytes + 6 + 16 + bytes;
        EXPECT_EQ(data.GetSize(), 1 + bytes + c.triangles * perFace) << "exactly the encoded faces";
    }

    // A face of 256 corners widens the counts; 130 edge planes are written as none.
    CZelVVtx3List_Partition* p = Triangles(1);
    // The corners all name vertex 0, since only their number matters here: 256 is the first count
    // that does not fit 8 bits.
    std::vector<ZELWORD> many(256, 0);
    CZelVFace* wide = new CZelVFace(p, 256, many.data(), 0, nullptr);
    p->AddFace(wide);
    // The partition holds its own reference after AddFace, so the test gives up the one from new
    // and the face stays alive for SaveFaces.
    wide->Release();
    p->GetFace(0)->SetEdgeCount(130);
    T_ZELArray<unsigned char> data;
    p->SaveFaces(data);
    EXPECT_EQ(data[0], 16);
    // Offset of the first face's edge count: width byte, 16-bit face count, 16-bit corner count,
    // three indices and the plane, 27 bytes together. The count is stored low byte first.
    const ZELDWORD edgeCountAt = 1 + 2 + 2 + 3 * 2 + 16;
    EXPECT_EQ(data[edgeCountAt] | data[edgeCountAt + 1] << 8, 0);
}

TEST_F(FaceLists, LoadFacesReadsBackPlanesAndCornersWithEdgesNotBuilt)
{
    // The first four indices' square lies in z = 0 and the other in x = 0, so the optimised build
    // merges each pair of triangles into one face with four corners.
    CZelVVtx3List_Partition* p = WithFaces({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1}},
                                           {0, 1, 2, 0, 2, 3, 0, 3, 5, 0, 5, 4}, 1);
    ASSERT_EQ(p->GetFaceCount(), 2u);
    // The edge planes must exist before saving, because the chunk only carries those a face holds
    // at that moment.
    p->EnsureEdgeList();
    T_ZELArray<unsigned char> data;
    p->SaveFaces(data);

    CZelVVtx3List_Partition* back = Partition(p->GetVtx3List());
    ASSERT_EQ(back->LoadFaces(data.GetData(), data.GetSize()), 1);
    ASSERT_EQ(back->GetFaceCount(), 2u);
    for (ZELDWORD f = 0; f < 2; ++f)
    {
        SCOPED_TRACE(f);
        const CZelVFace* a = p->GetFace(f);
        const CZelVFace* b = back->GetFace(f);
        EXPECT_EQ(std::memcmp(&a->GetPlane(), &b->GetPlane(), sizeof(Plane4)), 0);
        ASSERT_EQ(b->GetIndexCount(), a->GetIndexCount());
        EXPECT_EQ(std::memcmp(a->GetIndices(), b->GetIndices(), a->GetIndexCount() * 2), 0);
        EXPECT_EQ(b->GetEdgeCount(), a->GetEdgeCount());
        // Loaded edge planes are stored but not marked as built, so a later EnsureEdges computes
        // them afresh from the corners.
        EXPECT_EQ(b->AreEdgesBuilt(), 0);
        EXPECT_EQ(b->GetPartition(), back);
    }

    // Cut data gives the faces read so far; trailing bytes are ignored.
    const ZELDWORD firstFace = 1 + 1 + 1 + 8 + 16 + 1 + 4 * 16;
    ASSERT_EQ(back->LoadFaces(data.GetData(), firstFace + 10), 1);
    EXPECT_EQ(back->GetFaceCount(), 1u);
    ASSERT_EQ(back->LoadFaces(data.GetData(), firstFace + 1 + 8 + 16 + 1 + 2 * 16), 1);
    EXPECT_EQ(back->GetFaceCount(), 2u) << "edge planes past the end are not read";
    EXPECT_EQ(back->GetFace(1)->GetEdgeCount(), 2u);
    data.Add(0xEE);
    ASSERT_EQ(back->LoadFaces(data.GetData(), data.GetSize()), 1);
    EXPECT_EQ(back->GetFaceCount(), 2u);

    // An unknown width loads nothing and leaves the faces.
    data[0] = 7;
    // Loading replaces the old faces only once the width is accepted, and the result 0 sets this
    // apart from cut data, which still returns 1.
    EXPECT_EQ(back->LoadFaces(data.GetData(), data.GetSize()), 0);
    EXPECT_EQ(back->GetFaceCount(), 2u);
}

TEST_F(FaceLists, LoadedCornersPastTheListAreSkippedAndCheckedAgainWhenRead)
{
    CZelVVtx3List* list = HeapList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    // Two faces of width 8 with zero planes and no edge planes: corners (0, 1, 9), then (0, 1, 2).
    std::vector<unsigned char> data = {8, 2};
    for (ZELWORD last : {ZELWORD(9), ZELWORD(2)})
    {
        // Corner count 3, then the indices 0, 1 and last as 16-bit values with the low byte first.
        data.insert(data.end(), {3, 0, 0, 1, 0, static_cast<unsigned char>(last), 0});
        data.insert(data.end(), 16, 0);
        data.push_back(0);
    }
    CZelVVtx3List_Partition* p = Partition(list);
    ASSERT_EQ(p->LoadFaces(data.data(), ZELDWORD(data.size())), 1);
    // Only the face with index 9 is skipped. The one after it still loads, so its data must have
    // been stepped over in full; the last index 2 below shows which one is left.
    ASSERT_EQ(p->GetFaceCount(), 1u);
    EXPECT_EQ(p->GetFace(0)->GetIndices()[2], 2);

    // Faces loaded before the list was known are checked when their corners are read.
    CZelVVtx3List_Partition* early = Partition(nullptr);
    ASSERT_EQ(early->LoadFaces(data.data(), ZELDWORD(data.size())), 1);
    ASSERT_EQ(early->GetFaceCount(), 2u);
    early->SetVtx3List(list);
    // Corner 2 has index 9 in a list of three vertices and reads as the origin. Such a face also
    // gets no edge planes and a zero plane, so code that uses it must cope with both.
    ExpectNear3(early->GetFace(0)->GetVertex(2), VTriple{0, 0, 0});
    early->GetFace(0)->EnsureEdges();
    EXPECT_EQ(early->GetFace(0)->GetEdgeCount(), 0u);
    early->GetFace(0)->CalculatePlane();
    EXPECT_EQ(early->GetFace(0)->GetPlane().c, 0.0f);
}
