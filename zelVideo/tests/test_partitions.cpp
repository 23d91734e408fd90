// Partitions: range rules and views, IDs, transforms from originals, normals and tangents,
// checksums, triangle removal, splitting, texture layers, and the partition's chunk records.
#include "geometry_test_support.h"

#include <cstring>

#include "zelCRC32.h"
#include "zelChunk.h"
#include "zelChunkSet.h"
#include "zelVFace.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List_AnimInfo.h"
#include "zelVVtx3List_Keyframe.h"
#include "zelVVtx3List_PartitionVertices.h"

namespace
{

// Two triangles of a unit square in the plane z = 0, and a third one beside it.
const std::vector<VTriple> kStrip = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}};
// Each triangle takes three indices in a row. The second one skips vertex 1 and the third skips 2
// and 3, so the span from lowest to highest vertex is wider than the set of vertices really used.
const std::vector<ZELWORD> kStripIndices = {0, 1, 2, 0, 2, 3, 1, 4, 5};
const std::vector<VTriple> kUp(6, VTriple{0, 0, 1});

// One range and the view expected for it. Start and end count indices for an indexed list and
// vertices otherwise, while first and count are in vertices for both.
struct ViewCase
{
    const char* name;
    bool indexed;
    ZELDWORD start;
    ZELDWORD end;
    ZELDWORD first;
    ZELDWORD count;
};

} // namespace

class Partitions : public GeometryTest
{};

TEST_F(Partitions, ZeroRangeCoversTheWholeListAndViewsFollowTheRangeRules)
{
    CZelVVtx3List* indexed = HeapList(kStrip, kStripIndices, kUp);
    CZelVVtx3List* unindexed = HeapList(kStrip, {}, kUp);
    // Start and end are left at zero here, and the partition replaces the end by the number of
    // indices, or by the number of vertices when the list has none.
    EXPECT_EQ(Partition(indexed)->GetEnd(), 9u);
    EXPECT_EQ(Partition(unindexed)->GetEnd(), 6u);

    // An indexed view spans from the lowest to the highest vertex named. Indices 3 to 5 are 0, 2,
    // 3, giving first 0 and count 4 although vertex 1 is unused; indices 6 to 8 are 1, 4, 5,
    // giving first 1 and count 5. A range that does not fit gives count 0 and is not cut down to
    // the part that does.
    const ViewCase cases[] = {
        {"whole index range", true, 0, 9, 0, 6},
        {"second triangle uses vertices 0 to 3", true, 3, 6, 0, 4},
        {"last triangle uses vertices 1 to 5", true, 6, 9, 1, 5},
        {"empty index range", true, 4, 4, 0xFFFF, 0},
        {"index range past the indices", true, 6, 12, 0, 0},
        {"start after end", true, 6, 3, 0, 0},
        {"vertex range", false, 2, 5, 2, 3},
        {"vertex range past the vertices", false, 3, 7, 0, 0},
    };
    for (const ViewCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CZelVVtx3List_Partition* p = Partition(c.indexed ? indexed : unindexed, c.start, c.end);
        // The view lives for one turn of the loop, so its lock is given back before the next case
        // takes one and before the lock count is checked at the end.
        CZelVVtx3List_PartitionVertices view(p, CZelVVertexBuffer::kLockRead);
        EXPECT_EQ(view.GetCount(), c.count);
        // An empty but valid index range finds no lowest vertex and leaves first at 0xFFFF, which
        // is checked too. For the refused ranges first is not compared.
        if (c.count != 0 || c.first == 0xFFFF)
        {
            EXPECT_EQ(view.GetFirst(), c.first);
        }
        EXPECT_EQ(view.GetPositions() != nullptr, c.count != 0);
        if (c.count != 0)
            ExpectNear3(view.GetPositions()[0], kStrip[c.first]);
    }
    EXPECT_EQ(heap->IsLocked(), 0) << "views unlock what they locked";
}

TEST_F(Partitions, IndexNamingAVertexPastTheListGivesAnEmptyView)
{
    // Plain indices are not checked when they are set: the view checks them.
    CZelVVtx3List* list = PlainList(kStrip, {0, 1, 2, 0, 2, 40});
    CZelVVtx3List_Partition* p = Partition(list);
    CZelVVtx3List_PartitionVertices view(p, CZelVVertexBuffer::kLockRead);
    // One index of 40 in a list of six vertices empties the view as a whole: the five good indices
    // are not offered either.
    EXPECT_EQ(view.GetCount(), 0u);
    EXPECT_EQ(view.GetPositions(), nullptr);
    EXPECT_EQ(view.GetIndices(), nullptr);
}

TEST_F(Partitions, IDsComeFromTheSubdivision)
{
    CZelVVtx3List* list = HeapList(kStrip, kStripIndices, kUp);
    EXPECT_EQ(Partition(list)->GetID(), 1u) << "without subdivision";
    CZelVSubdivisionInfo* sub = new CZelVSubdivisionInfo(nullptr);
    sub->AddPartition(list, 0, 3, 0, nullptr, nullptr)->SetID(7);
    CZelVVtx3List_Partition* next = new CZelVVtx3List_Partition(sub, list, 3, 6, 0, nullptr, nullptr);
    // The new ID is one past the 7 given above. Counting the subdivision's partitions would have
    // led to 2 instead.
    EXPECT_EQ(next->GetID(), 8u);
    // This partition was made with new and not through AddPartition, so the test releases it
    // itself, before the subdivision it was built with.
    next->Release();
    sub->Release();
}

TEST_F(Partitions, TransformTwiceEqualsSetMatrixOfTheProductAndNormalsFollowTheNormalMatrix)
{
    CZelVVtx3List* once = HeapList(CubeCorners(), CubeIndices(), std::vector<VTriple>(8, VTriple{0, 1, 0}));
    CZelVVtx3List* direct = HeapList(CubeCorners(), CubeIndices(), std::vector<VTriple>(8, VTriple{0, 1, 0}));
    CZelVVtx3List_Partition* a = Partition(once);
    CZelVVtx3List_Partition* b = Partition(direct);
    const std::vector<float> old = RotationY(0.3f);
    a->SetMatrix(old.data(), nullptr, 1);
    b->SetMatrix(old.data(), nullptr, 1);

    const std::vector<float> t = Translation(1, 2, 3);
    a->Transform(t.data(), nullptr, 1);
    a->Transform(t.data(), nullptr, 1);
    float tt[16], product[16];
    MatrixMultiply(t.data(), t.data(), tt);
    // In MatrixMultiply the left matrix acts first, so the product turns the cube and then moves
    // it twice, which is what the two Transform calls do to the other list.
    MatrixMultiply(old.data(), tt, product); // old first, then T, then T
    b->SetMatrix(product, nullptr, 1);

    const std::vector<VTriple> got = Positions(once);
    const std::vector<VTriple> want = Positions(direct);
    for (std::size_t i = 0; i < got.size(); ++i)
        ExpectNear3(got[i], want[i]);
    // Corner 0 lies at the origin, where the rotation has no effect. Two moves by (1, 2, 3) take
    // it to (2, 4, 6).
    ExpectNear3(got[0], VTriple{2, 4, 6});
    // The normals point along the axis of the rotation, so they must come out unchanged.
    for (const VTriple& n : Normals(once))
        ExpectNear3(n, VTriple{0, 1, 0});

    // A translation in the normal matrix does not move normals; a scaled rotation leaves them
    // unit length.
    a->SetMatrix(nullptr, t.data(), 0);
    for (const VTriple& n : Normals(once))
        ExpectNear3(n, VTriple{0, 1, 0});
    std::vector<float> turn(16);
    MatrixRotationAxis(VTriple{0, 0, 1}, 0.5f, turn.data());
    // These nine elements are the rotation part of the matrix. Scaling them by 3 would make the
    // normals three units long if they were not brought back to unit length afterwards.
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10})
        turn[i] *= 3.0f;
    a->SetMatrix(nullptr, turn.data(), 0);
    // The normal (0, 1, 0) goes to the matrix's second column, made unit length.
    const VTriple column{turn[4] / 3.0f, turn[5] / 3.0f, turn[6] / 3.0f};
    for (const VTriple& n : Normals(once))
        ExpectNear3(n, column);
    // Checks the expected value itself: dividing by 3 must have undone the scaling, or the
    // comparison above would prove nothing about length.
    EXPECT_NEAR(Length3(column), 1.0f, 1e-4f);
}

// Moved positions are the matrix applied to each original, coordinate by coordinate in one
// order (x m0 + y m4 + z m8 + m12, and so on, divided by w unless the last row is (0, 0, 0, 1),
// zero where w is 0), bit for bit whatever the count: the moves are done several points at a
// time with a rest one by one.
TEST_F(Partitions, MovedPositionsAreEachOriginalThroughTheMatrixBitForBit)
{
    std::vector<float> rigid(16);
    MatrixRotationAxis(VTriple{0.3f, 1.0f, -0.2f}, 0.7f, rigid.data());
    // Stretching the first row makes the matrix more than a plain rotation, so its axes have
    // different lengths.
    for (int i : {0, 1, 2})
        rigid[i] *= 1.5f;
    // The three offsets differ widely in size. Adding the terms in another order is then likely to
    // round differently, which the bitwise comparison would reveal.
    rigid[12] = 1000.25f;
    rigid[13] = -3.5f;
    rigid[14] = 0.001f;
    std::vector<float> nearlyRigid = rigid;
    // This is the float two steps above 1. The last column is no longer exactly (0, 0, 0, 1), so
    // the division by w has to take place; a test with a tolerance would skip it and change the
    // low bits.
    nearlyRigid[15] = 1.0000002f;
    // w = (x - 1) / 2: zero at the first original.
    std::vector<float> projective = rigid;
    projective[3] = 0.5f;
    projective[15] = -0.5f;
    // The counts lie below, on and above multiples of four and leave rests of 1 and 3, so both the
    // grouped moves and the single ones at the end are exercised.
    for (const std::vector<float>& m : {rigid, nearlyRigid, projective})
        for (ZELDWORD count : {1u, 3u, 4u, 5u, 8u, 9u, 11u})
        {
            SCOPED_TRACE(testing::Message() << "count " << count << ", m15 " << m[15]);
            std::vector<VTriple> originals{{1.0f, 2.0f, 3.0f}};
            // The further points mix large, small and negative coordinates, and every third one
            // has a z of minus zero.
            for (ZELDWORD i = 1; i < count; ++i)
                originals.push_back(VTriple{std::sin(float(i)) * 997.0f, -0.0f + float(i) * 0.37f,
                                            i % 3 == 0 ? -0.0f : std::cos(float(i)) * 1e-3f});
            CZelVVtx3List* list = HeapList(originals, {}, std::vector<VTriple>(count, VTriple{0, 1, 0}));
            CZelVVtx3List_Partition* p = Partition(list);
            p->SetMatrix(m.data(), nullptr, 0);
            const std::vector<VTriple> got = Positions(list);
            ASSERT_EQ(got.size(), count);
            for (ZELDWORD i = 0; i < count; ++i)
            {
                const VTriple& o = originals[i];
                // C++ adds these terms from left to right, and this order is part of what is
                // tested. Regrouping them here could change the last bit and fail the comparison.
                float want[3] = {o.x * m[0] + o.y * m[4] + o.z * m[8] + m[12],
                                 o.x * m[1] + o.y * m[5] + o.z * m[9] + m[13],
                                 o.x * m[2] + o.y * m[6] + o.z * m[10] + m[14]};
                // Looking at elements 3 and 15 is enough here: elements 7 and 11 stay zero in all
                // three matrices.
                if (m[3] != 0.0f || m[15] != 1.0f)
                {
                    const float w = o.x * m[3] + o.y * m[7] + o.z * m[11] + m[15];
                    for (float& coordinate : want)
                        coordinate = w == 0.0f ? 0.0f : coordinate / w;
                }
                // Comparing bytes is stricter than comparing floats: a result of minus zero where
                // plus zero is expected fails.
                EXPECT_EQ(std::memcmp(&got[i], want, sizeof want), 0) << "vertex " << i;
            }
        }
}

TEST_F(Partitions, OriginalsAreTakenOnceSoTransformsNeverAccumulate)
{
    CZelVVtx3List* list = HeapList(CubeCorners(), CubeIndices(), std::vector<VTriple>(8, VTriple{1, 0, 0}));
    CZelVVtx3List_Partition* p = Partition(list);
    const std::vector<float> move = Translation(5, 0, 0);
    p->SetMatrix(move.data(), nullptr, 0);
    ASSERT_EQ(p->GetOriginalVtxCount(), 8u);
    // The list has already moved by 5, but the original of corner 6 must still be (1, 1, 1).
    ExpectNear3(p->GetOriginalVertices()[6], VTriple{1, 1, 1});
    // If each call moved the vertices already moved, these 100 calls and the one before them would
    // bring x to 1 + 101 * 5 = 506. Computed from the originals it stays at 6.
    for (int i = 0; i < 100; ++i)
        p->SetMatrix(move.data(), nullptr, 0);
    ExpectNear3(Positions(list)[6], VTriple{6, 1, 1}, 0.0f);
}

TEST_F(Partitions, AMovedPartitionWhoseRangeChangesIsCheckedAfresh)
{
    CZelVVtx3List* list = HeapList(kStrip, kStripIndices, kUp);
    CZelVVtx3List_Partition* p = Partition(list, 0, 3);
    p->SetMatrix(Translation(5, 0, 0).data(), nullptr, 0);
    // Indices 0 to 2 name vertices 0 to 2, hence three originals.
    ASSERT_EQ(p->GetOriginalVtxCount(), 3u);
    ExpectNear3(Positions(list)[0], VTriple{5, 0, 0});

    // The last triangle uses vertices 1 to 5: more than the three originals taken, so nothing
    // moves, and the range the first move found is not reused.
    p->SetStart(6);
    p->SetEnd(9);
    p->SetMatrix(Translation(9, 0, 0).data(), nullptr, 0);
    ExpectNear3(Positions(list)[0], VTriple{5, 0, 0});
    ExpectNear3(Positions(list)[4], kStrip[4]);

    // A range past the list's indices moves nothing either.
    p->SetStart(0);
    p->SetEnd(12);
    p->SetMatrix(Translation(9, 0, 0).data(), nullptr, 0);
    ExpectNear3(Positions(list)[0], VTriple{5, 0, 0});

    // Back on the first range the partition moves again.
    p->SetEnd(3);
    p->SetMatrix(Translation(7, 0, 0).data(), nullptr, 0);
    // The result is the original 0 plus 7. A value of 12 would mean that the move started from the
    // moved vertex, so the originals must have come through the two refused moves unchanged.
    ExpectNear3(Positions(list)[0], VTriple{7, 0, 0});
    // The refused moves must give back their locks just like the successful ones.
    EXPECT_EQ(heap->IsLocked(), 0);
}

TEST_F(Partitions, TangentsRunAlongEachTriangleFirstSide)
{
    // A square in the x-y plane: every first side runs along +x or diagonally up and right.
    CZelVVtx3List* list = HeapList({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3},
                                   std::vector<VTriple>(4, VTriple{0, 0, 1}));
    CZelVVtx3List_Partition* p = Partition(list);
    p->EnsureTangentVectors();
    // One tangent per vertex, although the six indices name two of the vertices twice.
    ASSERT_EQ(p->GetOriginalTanCount(), 4u);
    const float r = 0.70710678f;
    // Corner 0 gets (1, 0, 0) + (r, r, 0), corner 1 only (1, 0, 0), corner 3 only (r, r, 0).
    ExpectNear3(p->GetOriginalTangents()[1], VTriple{1, 0, 0});
    ExpectNear3(p->GetOriginalTangents()[3], VTriple{r, r, 0});
    // Each side is made unit length before it is added. The sum (1.707, 0.707, 0) is 1.848 long,
    // so the tangent becomes about (0.924, 0.383, 0). Adding the raw sides (1, 0, 0) and (1, 1, 0)
    // would give about (0.894, 0.447, 0).
    const VTriple sum{1 + r, r, 0};
    const float length = Length3(sum);
    ExpectNear3(p->GetOriginalTangents()[0], VTriple{sum.x / length, sum.y / length, 0});
    ExpectNear3(Tangents(list)[1], VTriple{1, 0, 0});

    // The heap's tangents follow the normal matrix.
    const std::vector<float> turn = RotationY(1.5707963f);
    p->SetMatrix(nullptr, turn.data(), 0);
    // The tangent (1, 0, 0) through the matrix picks out its first three elements.
    ExpectNear3(Tangents(list)[1], VTriple{turn[0], turn[1], turn[2]});
    // Makes sure that the matrix really is a quarter turn from the x axis to the z axis. The
    // absolute value leaves the direction of the turn open.
    EXPECT_NEAR(std::fabs(turn[2]), 1.0f, 1e-4f);
    EXPECT_NEAR(Length3(Tangents(list)[0]), 1.0f, 1e-4f);
}

TEST_F(Partitions, ChecksumCoversCountOriginalsAndMatrix)
{
    CZelVVtx3List* list = HeapList(kStrip, kStripIndices, kUp);
    // GetChecksum continues from the value passed in, so each call starts from the same all-ones
    // value; otherwise the results could not be compared.
    auto checksum = [](CZelVVtx3List_Partition* p) {
        ZELDWORD crc = 0xFFFFFFFFu;
        p->GetChecksum(crc);
        return crc;
    };
    CZelVVtx3List_Partition* reference = Partition(list);
    const ZELDWORD base = checksum(reference);
    EXPECT_EQ(checksum(Partition(list)), base) << "equal partitions agree";

    CZelVVtx3List_Partition* moved = Partition(list);
    const std::vector<float> t = Translation(0, 0, 0.001f);
    moved->SetMatrix(t.data(), nullptr, 0);
    EXPECT_NE(checksum(moved), base);
    // Moving writes into the list that all these partitions share. Without this step back the next
    // ones would take originals shifted by 0.001, and their checksums would differ for the wrong
    // reason.
    moved->SetMatrix(Translation(0, 0, 0).data(), nullptr, 0);

    CZelVVtx3List_Partition* edited = Partition(list);
    edited->EnsureOriginalLists();
    // Changes a single original normal and leaves the list and the matrix alone, so the difference
    // can come from the originals only.
    edited->GetOriginalNormals()[2].z = -1.0f;
    EXPECT_NE(checksum(edited), base);

    // Indices 0 to 5 name vertices 0 to 3, so this partition has four originals where the
    // reference has six.
    CZelVVtx3List_Partition* shorter = Partition(list, 0, 6);
    EXPECT_NE(checksum(shorter), base);

    // The checksum is the CRC of exactly these bytes.
    ZELDWORD want = 0xFFFFFFFFu;
    zelCalcDWordChecksum32(reference->GetOriginalVtxCount(), want);
    zelCalcBlockChecksum32(reference->GetOriginalVertices(), 6 * 12, want);
    zelCalcBlockChecksum32(reference->GetOriginalNormals(), 6 * 12, want);
    zelCalcBlockChecksum32(reference->GetMatrix(), 64, want);
    EXPECT_EQ(base, want);
}

TEST_F(Partitions, RemoveTriangleMovesTheLastTriangleIntoItsPlace)
{
    struct Case
    {
        const char* name;
        ZELDWORD start, end, position;
        ZELDWORD endAfter;
        std::vector<ZELWORD> indicesAfter;
    };
    // The position is rounded down to its triangle: 1 means the triangle at 0, which receives 1,
    // 4, 5 from the end. The end then drops by 3, while the indices behind it keep their old
    // values, so the list still has nine. A range with fewer than three indices, or a position
    // outside the range, changes nothing.
    const Case cases[] = {
        {"middle triangle of three", 0, 9, 3, 6, {0, 1, 2, 1, 4, 5, 1, 4, 5}},
        {"position inside the first triangle", 0, 9, 1, 6, {1, 4, 5, 0, 2, 3, 1, 4, 5}},
        {"last triangle", 0, 9, 8, 6, {0, 1, 2, 0, 2, 3, 1, 4, 5}},
        {"the only triangle of a range", 3, 6, 3, 3, {0, 1, 2, 0, 2, 3, 1, 4, 5}},
        {"a range of two indices", 3, 5, 3, 5, {0, 1, 2, 0, 2, 3, 1, 4, 5}},
        {"position before the range", 3, 9, 2, 9, {0, 1, 2, 0, 2, 3, 1, 4, 5}},
        {"position at the end", 0, 6, 6, 6, {0, 1, 2, 0, 2, 3, 1, 4, 5}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Removal writes into the list's indices, so each case needs a list of its own.
        CZelVVtx3List* list = HeapList(kStrip, kStripIndices, kUp);
        CZelVVtx3List_Partition* p = Partition(list, c.start, c.end);
        // The faces are built first so that the check below can see whether a removal cleared
        // them.
        p->EnsureFaceList(0);
        const ZELDWORD faces = p->GetFaceCount();
        p->RemoveTriangle(c.position);
        EXPECT_EQ(p->GetEnd(), c.endAfter);
        EXPECT_EQ(LocalIndices(list), c.indicesAfter);
        if (c.endAfter != c.end)
            EXPECT_EQ(p->GetFaceCount(), 0u) << "faces are cleared";
        else
            EXPECT_EQ(p->GetFaceCount(), faces);
    }
}

TEST_F(Partitions, RemoveTriangleOfAnUnindexedListMovesVerticesAndOriginals)
{
    const std::vector<VTriple> soup = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0},
                                       {5, 1, 0}, {9, 0, 0}, {9, 1, 0}, {8, 0, 0}};
    CZelVVtx3List* list = HeapList(soup, {}, std::vector<VTriple>(9, VTriple{0, 0, 1}));
    CZelVVtx3List_Partition* p = Partition(list, 3, 9);
    // The originals are taken before the removal, which therefore has to move them along with the
    // vertices.
    p->EnsureOriginalLists();
    const VDouble lightMap[6] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}};
    p->SetLightMapCoords(lightMap, 6);
    // Vertex 4 belongs to the triangle at 3 to 5, so vertices 6 to 8 are copied there. Originals
    // and light-map pairs count from the start of the range: entries 3 to 5 go to 0 to 2, and pair
    // 2 receives the y of 5 from pair 5.
    p->RemoveTriangle(4);
    EXPECT_EQ(p->GetEnd(), 6u);
    const std::vector<VTriple> after = Positions(list);
    ExpectNear3(after[3], VTriple{9, 0, 0});
    ExpectNear3(after[5], VTriple{8, 0, 0});
    ExpectNear3(after[0], VTriple{0, 0, 0});
    ExpectNear3(p->GetOriginalVertices()[0], VTriple{9, 0, 0});
    EXPECT_FLOAT_EQ(p->GetLightMapCoords()[2].y, 5.0f);
}

TEST_F(Partitions, SplitCutsTheRangeAndRefusesAnimatedSubdivisions)
{
    CZelVVtx3List* list = HeapList(kStrip, kStripIndices, kUp);
    CZelVSubdivisionInfo* sub = new CZelVSubdivisionInfo(nullptr);
    CZelVVtx3List_Partition* p = sub->AddPartition(list, 0, 0, 0, nullptr, nullptr);
    const std::vector<float> m = Translation(0, 3, 0);
    p->SetMatrix(m.data(), nullptr, 1);
    p->SetVisible(0);
    p->SetSelfIlluminate(1);

    EXPECT_EQ(p->Split(9, 1), nullptr) << "position at the end";
    // Splitting at the very start hands over the whole range and leaves the old partition empty at
    // 0 to 0. That pair is not widened to the whole list again as it is when a partition is
    // created.
    CZelVVtx3List_Partition* whole = p->Split(0, 1);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(p->GetStart(), 0u);
    EXPECT_EQ(p->GetEnd(), 0u);
    EXPECT_EQ(whole->GetStart(), 0u);
    EXPECT_EQ(whole->GetEnd(), 9u);
    EXPECT_EQ(sub->GetPartitionCount(), 2u);
    EXPECT_EQ(whole->GetID(), 2u);
    EXPECT_EQ(whole->GetVisible(), 0);
    EXPECT_EQ(whole->GetSelfIlluminate(), 1u);
    EXPECT_EQ(std::memcmp(whole->GetMatrix(), m.data(), 64), 0);
    EXPECT_EQ(whole->GetOriginalVtxCount(), 6u);
    // Originals, not the moved vertices.
    ExpectNear3(whole->GetOriginalVertices()[2], VTriple{1, 1, 0});

    // The halves use vertices 0 to 3 and 1 to 5. Vertices 1 to 3 lie in both spans, so the
    // originals of the two parts add up to nine for a list of six.
    CZelVVtx3List_Partition* tail = whole->Split(6, 1);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(whole->GetEnd(), 6u);
    EXPECT_EQ(whole->GetOriginalVtxCount(), 4u) << "rebuilt for vertices 0 to 3";
    EXPECT_EQ(tail->GetOriginalVtxCount(), 5u) << "vertices 1 to 5";
    ExpectNear3(tail->GetOriginalVertices()[0], VTriple{1, 0, 0});

    CZelVVtx3List_AnimInfo* animation = new CZelVVtx3List_AnimInfo();
    sub->SetAnimationInfo(animation);
    // The subdivision keeps the animation alive from here on, so the test gives up its own
    // reference.
    animation->Release();
    // Position 7 lies inside the range 6 to 9, so the animation is what makes the split fail. No
    // partition is added.
    EXPECT_EQ(tail->Split(7, 1), nullptr);
    EXPECT_EQ(sub->GetPartitionCount(), 3u);
    sub->Release();
}

TEST_F(Partitions, TextureMatricesExistForLayersZeroToThree)
{
    CZelVVtx3List_Partition* p = Partition(HeapList(kStrip, kStripIndices, kUp));
    const std::vector<float> m = Translation(0.5f, 0.25f, 0);
    EXPECT_EQ(p->GetTextureMatrix(4), nullptr);
    p->SetTextureMatrix(m.data(), 4);
    p->TextureTransform(m.data(), 4);
    // The two calls for layer 4 must have been ignored and not have landed in one of the existing
    // layers.
    for (ZELDWORD layer = 0; layer < 4; ++layer)
        EXPECT_EQ(p->GetTextureMatrix(layer)[12], 0.0f);
    p->SetTextureMatrix(m.data(), 3);
    const std::vector<float> s = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    // The offsets 0.5 and 0.25 are doubled to 1.0 and 0.5. With the factors the other way round
    // they would have stayed as they were.
    p->TextureTransform(s.data(), 3);
    // matrix × texture matrix: the old translation is applied first, then scaled.
    EXPECT_FLOAT_EQ(p->GetTextureMatrix(3)[12], 1.0f);
    EXPECT_FLOAT_EQ(p->GetTextureMatrix(3)[13], 0.5f);
}

TEST_F(Partitions, ShadowCapOverrideStartsOffAndIsNotSaved)
{
    CZelVVtx3List_Partition* p = Partition(HeapList(kStrip, kStripIndices, kUp));
    EXPECT_EQ(p->GetUseShadowCapYOverride(), 0u);
    EXPECT_EQ(p->GetShadowCapYOverride(), 0.0f);
    p->SetUseShadowCapYOverride(1);
    p->SetShadowCapYOverride(2.5f);
    CZelChunkSet* saved = p->Save(nullptr);
    CZelVVtx3List_Partition* back = Partition(nullptr);
    const auto* bytes = static_cast<const unsigned char*>(saved->GetRawChunk());
    ZelChunkHeader root;
    ASSERT_EQ(zelParseChunkHeader(bytes, saved->GetTotalSize(), root), ZEL_CHUNK_OK);
    // The walk starts behind the root's header and advances by each child's whole size, because
    // that size counts the header as well as the data. A header that does not parse ends the test
    // before the position could stand still.
    for (ZELDWORD at = root.headerSize; at < saved->GetTotalSize();)
    {
        ZelChunkHeader h;
        ASSERT_EQ(zelParseChunkHeader(bytes + at, saved->GetTotalSize() - at, h), ZEL_CHUNK_OK);
        back->ReadRecord(h.tag, bytes + at + h.headerSize, h.dataSize);
        at += h.size;
    }
    EXPECT_EQ(back->GetUseShadowCapYOverride(), 0u);
    EXPECT_EQ(back->GetShadowCapYOverride(), 0.0f);
    delete saved;
}

TEST_F(Partitions, AnimationFramePlacesTheTrackBeforeTheMatrix)
{
    CZelVVtx3List* list = HeapList(kStrip, kStripIndices, kUp);
    CZelVSubdivisionInfo* sub = new CZelVSubdivisionInfo(nullptr);
    CZelVVtx3List_Partition* p = sub->AddPartition(list, 0, 0, 0, nullptr, nullptr);
    p->SetMatrix(Translation(0, 1, 0).data(), nullptr, 1);
    p->SetAnimationFrame(0.5f, 1);
    EXPECT_EQ(p->GetAnimTrackMatrix()[12], 0.0f) << "no animation: the track stays the identity";

    CZelVVtx3List_AnimInfo* animation = new CZelVVtx3List_AnimInfo();
    animation->SetLastFrame(1.0f);
    // Two position keys, x = 0 at time 0 and x = 10 at time 1, so time 0.5 falls halfway and gives
    // 5.
    for (float time : {0.0f, 1.0f})
    {
        CZelVVtx3List_Keyframe* key = new CZelVVtx3List_Keyframe();
        key->SetTime(time);
        const float at[3] = {10.0f * time, 0, 0};
        key->SetData(at, 3);
        animation->AddPositionKey(key);
    }
    sub->SetAnimationInfo(animation);
    animation->Release();
    p->SetAnimationFrame(0.5f, 1);
    EXPECT_FLOAT_EQ(p->GetAnimTrackMatrix()[12], 5.0f);
    // Vertex 1 starts at (1, 0, 0); the track adds 5 to x and the matrix adds 1 to y.
    ExpectNear3(Positions(list)[1], VTriple{6, 1, 0});
    p->SetAnimationFrame(0.0f, 1);
    // Going back to time 0 removes the 5 completely, since each frame is computed from the
    // originals and not from the previous frame.
    ExpectNear3(Positions(list)[1], VTriple{1, 1, 0});
    sub->Release();
}

TEST_F(Partitions, AListThatGoesFirstLeavesItsPartitionsWithoutList)
{
    // Made with new and not by HeapList, so this test holds the reference and can let the list go
    // before its partition.
    CZelVVtx3List* list = new CZelVVtx3List(heap);
    list->LoadVertices(kStrip.data(), kUp.data(), nullptr, 6);
    CZelVVtx3List_Partition* p = Partition(list);
    // The faces are built while the list exists, so that they have to lose it later together with
    // the partition.
    p->EnsureFaceList(0);
    list->Release();
    EXPECT_EQ(p->GetVtx3List(), nullptr);
    EXPECT_EQ(p->GetFace(0)->GetVertexListObject(), nullptr);
    // Without a list a face answers with zeros, although vertex 1 was at (1, 0, 0).
    ExpectNear3(p->GetFace(0)->GetVertex(1), VTriple{0, 0, 0});
    p->SetMatrix(Translation(1, 0, 0).data(), nullptr, 1);
}
