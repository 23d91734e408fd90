// Reshaping vertex lists: one vertex per index, merging equal vertices, and cutting ranges out of
// plain arrays.
#include "geometry_test_support.h"

namespace
{

// Two triangles of a square, unindexed: vertices 3 and 4 repeat vertices 0 and 2.
const std::vector<VTriple> kSquareSoup = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}};

// Compares corner by corner, so the order of the triangles counts too. The sizes are checked first
// because the loop indexes both vectors; a failed check leaves only this helper, and the calling
// test goes on.
void ExpectSameTriangles(const std::vector<VTriple>& got, const std::vector<VTriple>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
    {
        SCOPED_TRACE(i);
        ExpectNear3(got[i], want[i]);
    }
}

} // namespace

// Adds nothing to the base fixture, whose heap and list helpers the tests use directly, and only
// gives them a suite of their own.
class VertexListEdit : public GeometryTest
{};

TEST_F(VertexListEdit, ExpandGivesEveryIndexItsOwnVertexAndKeepsRanges)
{
    std::vector<VDouble> texCoords;
    for (const VTriple& c : CubeCorners())
        texCoords.push_back(VDouble{c.x, c.y + 2 * c.z});
    CZelVVtx3List* list = HeapList(CubeCorners(), CubeIndices(), std::vector<VTriple>(8, VTriple{0, 1, 0}), texCoords);
    CZelVVtx3List_Partition* front = Partition(list, 0, 18);
    CZelVVtx3List_Partition* back = Partition(list, 18, 36);
    const std::vector<float> moved = Translation(0, 0, 4);
    // Moving one partition makes its current positions differ from its originals, so the expansion
    // has to carry both.
    back->SetMatrix(moved.data(), nullptr, 1);
    // Builds a face list so that there is one to discard; after the expansion its face count must
    // be 0.
    back->EnsureFaceList(0);
    const std::vector<VTriple> before = Triangles(list);
    // Collected per index and not per vertex, because after the expansion vertex i takes the data
    // that index i named before.
    std::vector<VDouble> texBefore;
    for (ZELWORD v : LocalIndices(list))
        texBefore.push_back(TexCoords(list)[v]);

    ASSERT_EQ(list->ExpandVertices(), 1);
    EXPECT_EQ(list->GetVtxCount(), 36u);
    EXPECT_EQ(list->GetIdxCount(), 0u);
    EXPECT_EQ(list->HasBufferIndices(), 0);
    // The ranges keep their numbers although they now count vertices instead of indices, since 36
    // indices became 36 vertices in the same order.
    EXPECT_EQ(front->GetStart(), 0u);
    EXPECT_EQ(front->GetEnd(), 18u);
    EXPECT_EQ(back->GetStart(), 18u);
    EXPECT_EQ(back->GetEnd(), 36u);
    EXPECT_EQ(back->GetOriginalVtxCount(), 18u);
    EXPECT_EQ(back->GetFaceCount(), 0u);
    ExpectSameTriangles(Triangles(list), before);
    for (std::size_t i = 0; i < 36; ++i)
        EXPECT_FLOAT_EQ(TexCoords(list)[i].y, texBefore[i].y) << i;

    // The partitions still move their own vertices, from their new originals.
    back->SetMatrix(Translation(0, 0, 0).data(), nullptr, 1);
    // A zero translation brings vertex 18 back to its unmoved corner, which works only if the
    // matrix is applied to the originals and not to the positions moved by 4.
    ExpectNear3(Positions(list)[18], CubeCorners()[CubeIndices()[18]]);
    EXPECT_EQ(list->ExpandVertices(), 0) << "an unindexed list has nothing to expand";
}

TEST_F(VertexListEdit, RefusedBlocksLeaveTheListAndItsPartitionsAsTheyWere)
{
    CZelVVtx3List* indexed = HeapList(CubeCorners(), CubeIndices());
    CZelVVtx3List_Partition* cube = Partition(indexed);
    CZelVVtx3List* soup = HeapList(kSquareSoup, {});
    CZelVVtx3List_Partition* square = Partition(soup);
    // Creates the originals beforehand, so that the refused collapse has something it could
    // wrongly change; their count must stay 6.
    square->EnsureOriginalLists();
    // A heap that may not grow refuses the new block each operation needs. That has to be found
    // out before the list, its indices or its partitions are altered.
    heap->SetCanIncreaseSize(0);
    EXPECT_EQ(indexed->ExpandVertices(), 0);
    EXPECT_EQ(indexed->GetIdxCount(), 36u);
    EXPECT_EQ(indexed->GetVtxCount(), 8u);
    EXPECT_EQ(cube->GetEnd(), 36u);
    EXPECT_EQ(soup->CollapseVertices(), 0);
    EXPECT_EQ(soup->GetIdxCount(), 0u);
    EXPECT_EQ(square->GetOriginalVtxCount(), 6u);
    ExpectSameTriangles(Triangles(soup), kSquareSoup);
}

TEST_F(VertexListEdit, CollapseMergesVerticesWithinTheToleranceOnly)
{
    struct Case
    {
        const char* name;
        float texCoordShift;
        ZELDWORD unique;
    };
    // Of the six vertices, 4 repeats 2 exactly, and 3 differs from 0 only by the shift. Merging
    // both pairs leaves 4 vertices, merging just the exact one leaves 5. The two shifts enclose
    // the tolerance without fixing its exact value.
    const Case cases[] = {{"texture coordinates 0.001 apart stay two", 0.001f, 5},
                          {"texture coordinates 0.00005 apart become one", 0.00005f, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<VDouble> texCoords = {{0, 0}, {1, 0}, {1, 1}, {c.texCoordShift, 0}, {1, 1}, {0, 1}};
        CZelVVtx3List* list = HeapList(kSquareSoup, {}, std::vector<VTriple>(6, VTriple{0, 0, 1}), texCoords);
        CZelVVtx3List_Partition* p = Partition(list);
        const std::vector<float> lifted = Translation(0, 3, 0);
        // The partition is moved first, so the comparison below covers transformed positions as
        // well.
        p->SetMatrix(lifted.data(), nullptr, 1);
        const std::vector<VTriple> before = Triangles(list);

        ASSERT_EQ(list->CollapseVertices(), 1);
        EXPECT_EQ(list->GetVtxCount(), c.unique);
        EXPECT_EQ(list->GetIdxCount(), 6u);
        // The originals shrink together with the vertices, since a later matrix has to match them
        // one to one.
        EXPECT_EQ(p->GetOriginalVtxCount(), c.unique);
        EXPECT_EQ(p->GetStart(), 0u);
        EXPECT_EQ(p->GetEnd(), 6u);
        ExpectSameTriangles(Triangles(list), before);
        // Unique vertices keep their first appearance's order.
        const std::vector<ZELWORD> indices = LocalIndices(list);
        EXPECT_EQ(indices[0], 0);
        EXPECT_EQ(indices[4], 2) << "vertex 4 repeats vertex 2";
        // With 5 vertices, index 3 names a vertex of its own that keeps the shift; with 4 it names
        // vertex 0, whose x is 0.
        EXPECT_FLOAT_EQ(TexCoords(list)[indices[3]].x, c.unique == 5 ? c.texCoordShift : 0.0f);
    }
}

TEST_F(VertexListEdit, CollapsePacksPartitionsOneAfterAnother)
{
    std::vector<VTriple> two(kSquareSoup);
    for (const VTriple& v : kSquareSoup)
        two.push_back(VTriple{v.x + 5, v.y, v.z});
    CZelVVtx3List* list = HeapList(two, {}, std::vector<VTriple>(12, VTriple{0, 0, 1}));
    // The later range is created first on purpose: the packing must follow the ranges and not the
    // order of creation.
    CZelVVtx3List_Partition* second = Partition(list, 6, 12);
    CZelVVtx3List_Partition* first = Partition(list, 0, 6);
    const std::vector<VTriple> before = Triangles(list);
    ASSERT_EQ(list->CollapseVertices(), 1);
    EXPECT_EQ(list->GetVtxCount(), 8u);
    EXPECT_EQ(first->GetOriginalVtxCount(), 4u);
    // The start stays 6 because ranges now count index positions, and there are as many of those
    // as there were vertices.
    EXPECT_EQ(second->GetStart(), 6u);
    // The first partition's four unique vertices fill 0 to 3, so the second begins at 4.
    EXPECT_EQ(LocalIndices(list)[6], 4) << "the second partition's vertices follow the first's";
    ExpectSameTriangles(Triangles(list), before);
}

TEST_F(VertexListEdit, CollapseLeavesIndexedOrGappedListsAlone)
{
    CZelVVtx3List* indexed = HeapList(CubeCorners(), CubeIndices());
    Partition(indexed);
    EXPECT_EQ(indexed->CollapseVertices(), 0);
    EXPECT_EQ(indexed->GetVtxCount(), 8u);

    CZelVVtx3List* gapped = HeapList(kSquareSoup, {});
    // The ranges 0 to 2 and 3 to 6 exclude their ends, so vertex 2 belongs to no partition and the
    // collapse is refused as a whole.
    Partition(gapped, 0, 2);
    Partition(gapped, 3, 6);
    const std::vector<VTriple> before = Positions(gapped);
    EXPECT_EQ(gapped->CollapseVertices(), 0);
    EXPECT_EQ(gapped->GetIdxCount(), 0u);
    ExpectSameTriangles(Positions(gapped), before);

    CZelVVtx3List* alone = HeapList(kSquareSoup, {});
    EXPECT_EQ(alone->CollapseVertices(), 0) << "no partition";
}

TEST_F(VertexListEdit, RemovePlainRangeRenumbersTheIndicesThatFollow)
{
    // Vertices 0-2 are drawn by index positions 0-2; vertices 3-5 by positions 3-8.
    const std::vector<VTriple> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}};
    CZelVVtx3List* list = PlainList(positions, {0, 1, 2, 3, 4, 5, 5, 4, 3});
    const std::vector<VTriple> after = {positions[3], positions[4], positions[5],
                                        positions[5], positions[4], positions[3]};
    // The arguments are start and count for the vertices, then start and count for the indices.
    // The remaining indices 3, 4, 5, 5, 4, 3 each drop by the three removed vertices and become 0,
    // 1, 2, 2, 1, 0.
    EXPECT_EQ(list->RemovePlainRange(0, 3, 0, 3), 1);
    EXPECT_EQ(list->GetVtxCount(), 3u);
    EXPECT_EQ(LocalIndices(list), (std::vector<ZELWORD>{0, 1, 2, 2, 1, 0}));
    ExpectSameTriangles(Triangles(list), after);

    // Removing vertices that remaining indices still name, or ranges past the list, is refused.
    EXPECT_EQ(list->RemovePlainRange(0, 1, 0, 3), 0);
    // Vertices 2 + 2 = 4 pass the 3 that are left, and in the next call indices 4 + 3 = 7 pass the
    // 6.
    EXPECT_EQ(list->RemovePlainRange(2, 2, 0, 0), 0);
    EXPECT_EQ(list->RemovePlainRange(0, 0, 4, 3), 0);
    EXPECT_EQ(HeapList(positions, {})->RemovePlainRange(0, 3, 0, 0), 0) << "heap lists keep their blocks";
    // Checked after the refusals, so it also shows that none of them removed anything halfway.
    ExpectSameTriangles(Triangles(list), after);
}
