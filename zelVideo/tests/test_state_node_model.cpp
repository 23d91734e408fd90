// Render state nodes inside a model: polygons copied onto the model's heap at any stride, the
// partitions that follow a list in and out of the chain, naming on save and the merging of
// compatible lists.
#include <cstring>
#include <string>

#include "model_test_support.h"
#include "zelMathTypes.h"

namespace
{

using StateNodeInModel = ModelTest;

// A node of the model (the model holds it).
CZelVStateNode* NodeOf(CZelVModel* model)
{
    CZelVStateNode* node = new CZelVStateNode();
    model->AddState(node);
    return node;
}

TEST_F(StateNodeInModel, AddPolygonReadsPackedAndInterleavedSourcesAlike)
{
    const CubeMesh cube;
    // The same cube as 48-byte records: position, normal, texture coordinate, colour.
    std::vector<PolyVert> records(8);
    for (int i = 0; i < 8; ++i)
    {
        records[i].pos = VTriple{cube.positions[3 * i], cube.positions[3 * i + 1], cube.positions[3 * i + 2]};
        records[i].normal = VTriple{cube.normals[3 * i], cube.normals[3 * i + 1], cube.normals[3 * i + 2]};
        records[i].u = cube.texCoords[2 * i];
        records[i].v = cube.texCoords[2 * i + 1];
        records[i].color = Color4{9, 9, 9, 9};
    }
    static_assert(sizeof(PolyVert) == 48);
    struct Source
    {
        const float* positions;
        const float* normals;
        const float* texCoords;
        long stride;
    } sources[] = {
        {cube.positions.data(), cube.normals.data(), cube.texCoords.data(), 0},
        {&records[0].pos.x, &records[0].normal.x, &records[0].u, 48},
    };
    CZelVStateNode* node = NodeOf(model);
    CZelVSubdivisionInfo* sub = model->AddSubdivision("s", nullptr, 0, 0);
    struct Copied
    {
        std::vector<VTriple> positions, normals;
        std::vector<VDouble> texCoords;
        std::vector<ZELWORD> indices;
    } copied[2];
    for (int s = 0; s < 2; ++s)
    {
        CZelVVtx3List source;
        source.SetSelfDelete(0); // borrows the arrays
        source.SetMeshType(ZEL_MESH_TRIANGLE_FAN);
        source.SetVtxCount(8);
        source.SetVtxAry(reinterpret_cast<VTriple*>(const_cast<float*>(sources[s].positions)));
        source.SetNormalAry(reinterpret_cast<VTriple*>(const_cast<float*>(sources[s].normals)));
        source.SetTexCoordAry(reinterpret_cast<VDouble*>(const_cast<float*>(sources[s].texCoords)));
        source.SetIndices(const_cast<ZELWORD*>(cube.indices.data()));
        source.SetIdxCount(36);
        CZelVVtx3List_Partition* partition = node->AddPolygon(&source, sub, sources[s].stride, 0);
        ASSERT_NE(partition, nullptr);
        CZelVVtx3List* list = partition->GetVtx3List();
        EXPECT_EQ(node->GetVertexLists(), list);
        EXPECT_EQ(list->GetStateNode(), node);
        EXPECT_EQ(list->GetMeshType(), ZEL_MESH_TRIANGLE_FAN);
        EXPECT_EQ(partition->GetEnd(), 36u);
        CZelVVtxBufferLock lock(list->GetVertexHeap(), 1);
        copied[s].positions.assign(list->GetBufferVertices(), list->GetBufferVertices() + 8);
        copied[s].normals.assign(list->GetBufferNormals(), list->GetBufferNormals() + 8);
        copied[s].texCoords.assign(list->GetBufferTexCoords(), list->GetBufferTexCoords() + 8);
        copied[s].indices = HeapIndices(list);
    }
    EXPECT_EQ(std::memcmp(copied[0].positions.data(), copied[1].positions.data(), 8 * sizeof(VTriple)), 0);
    EXPECT_EQ(std::memcmp(copied[0].normals.data(), copied[1].normals.data(), 8 * sizeof(VTriple)), 0);
    EXPECT_EQ(std::memcmp(copied[0].texCoords.data(), copied[1].texCoords.data(), 8 * sizeof(VDouble)), 0);
    EXPECT_EQ(copied[0].indices, cube.indices);
    EXPECT_EQ(copied[1].indices, cube.indices);
    EXPECT_TRUE(Near(copied[1].positions[6], VTriple{0, 1, 1}));
}

TEST_F(StateNodeInModel, AddPolygonRefusals)
{
    CZelVStateNode* node = NodeOf(model);
    CZelVVtx3List* plain = PlainList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 3});
    EXPECT_EQ(node->AddPolygon(plain, nullptr, 0, 0), nullptr); // index 3 of 3 vertices
    EXPECT_EQ(node->AddPolygon(nullptr, nullptr, 0, 0), nullptr);
    EXPECT_EQ(node->GetVertexLists(), nullptr);
    CZelVStateNode orphan; // no model, no heap
    plain->GetIndices()[2] = 2;
    EXPECT_EQ(orphan.AddPolygon(plain, nullptr, 0, 0), nullptr);
    EXPECT_EQ(orphan.GetVertexLists(), nullptr);
    // Without a subdivision the list is added and no partition made.
    EXPECT_EQ(node->AddPolygon(plain, nullptr, 0, 0), nullptr);
    ASSERT_NE(node->GetVertexLists(), nullptr);
    EXPECT_EQ(node->GetVertexLists()->GetIdxCount(), 3u);
    plain->Release();
}

TEST_F(StateNodeInModel, RemovingAListTakesItsPartitionsAlong)
{
    CZelVVtx3List_Partition* a = AddCube("a");
    CZelVVtx3List_Partition* b = AddCube("b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    CZelVStateNode* node = model->GetFirstStateNode();
    CZelVVtx3List* listA = a->GetVtx3List();
    CZelVSubdivisionInfo* subA = model->GetSubdivision("a");
    CZelVSubdivisionInfo* subB = model->GetSubdivision("b");
    // A second partition over list A in subdivision b.
    subB->AddPartition(listA, 0, 12, 0, nullptr, nullptr);

    // Only the given partition goes.
    a->AddRef();
    EXPECT_EQ(node->RemoveVertexList(listA, a), 1);
    EXPECT_EQ(subA->GetPartitionCount(), 0u);
    EXPECT_EQ(subB->GetPartitionCount(), 2u);
    EXPECT_EQ(listA->GetStateNode(), nullptr);
    // The partition moves to another state with its list, into its subdivision by name.
    CZelVStateNode* other = NodeOf(model);
    other->AddVertexList(listA, a, "a");
    EXPECT_EQ(subA->GetPartition(0), a);
    EXPECT_EQ(a->GetSubInfo(), subA);
    a->Release();

    // Without a partition every partition over the list goes, in every subdivision.
    EXPECT_EQ(other->RemoveVertexList(listA), 1);
    EXPECT_EQ(subA->GetPartitionCount(), 0u);
    EXPECT_EQ(subB->GetPartitionCount(), 1u);
    EXPECT_EQ(subB->GetPartition(0), b);

    // A list from another chain is not unlinked from it here, but loses its links.
    EXPECT_EQ(other->RemoveVertexList(b->GetVtx3List()), 0);
    EXPECT_EQ(subB->GetPartitionCount(), 0u);
    // The caller keeps the lists it took out.
    listA->Release();

    // A name the model lacks makes the subdivision over the list and the partition's range.
    CZelVVtx3List* loose = new CZelVVtx3List(model->GetVertexHeap());
    CZelVVtx3List_Partition* range = new CZelVVtx3List_Partition(nullptr, loose, 3, 9, 0, nullptr, nullptr);
    other->AddVertexList(loose, range, "new");
    CZelVSubdivisionInfo* made = model->GetSubdivision("new");
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->GetPartitionCount(), 1u);
    EXPECT_EQ(made->GetPartitionVtxList(0), loose);
    EXPECT_EQ(made->GetPartitionVtxStart(0), 3u);
    EXPECT_EQ(made->GetPartitionVtxEnd(0), 9u);
    range->Release();
}

TEST_F(StateNodeInModel, AnUnnamedNodeIsNamedBeforeItIsSaved)
{
    CZelVStateNode* taken = NodeOf(model);
    taken->SetName("unnamed");
    CZelVStateNode* node = NodeOf(model);
    CZelChunkSet* set = node->Save();
    EXPECT_STREQ(node->GetName(), "unnamed_1");
    ZelChunkHeader header;
    ASSERT_EQ(zelParseChunkHeader(set->GetRawChunk(), set->GetTotalSize(), header), ZEL_CHUNK_OK);
    EXPECT_EQ(std::string(header.name, header.nameLength), "unnamed_1");
    delete set;

    // A named node keeps its name; a node without a model is plainly unnamed.
    set = taken->Save();
    EXPECT_STREQ(taken->GetName(), "unnamed");
    delete set;
    CZelVStateNode orphan;
    delete orphan.Save();
    EXPECT_STREQ(orphan.GetName(), "unnamed");
}

TEST_F(StateNodeInModel, DefragmentJoinsCompatiblePlainListsAndMovesTheirPartitions)
{
    CZelVStateNode* node = NodeOf(model);
    CZelVVtx3List* second = PlainList({{5, 0, 0}, {6, 0, 0}, {5, 1, 0}, {6, 1, 0}}, {0, 1, 2, 2, 1, 3});
    CZelVVtx3List* first = PlainList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    CZelVVtx3List* lines = PlainList({{0, 0, 0}, {1, 1, 1}}, {0, 1});
    lines->SetMeshType(ZEL_MESH_LINES);
    CZelVVtx3List* heapList = new CZelVVtx3List(model->GetVertexHeap());
    node->AddVertexList(heapList);
    node->AddVertexList(lines);
    node->AddVertexList(second);
    node->AddVertexList(first); // chain: first, second, lines, heap list
    CZelVSubdivisionInfo* sub = model->AddSubdivision("s", second, 3, 6);
    CZelVVtx3List_Partition* moved = sub->GetPartition(0);

    node->DefragmentVertexData();

    // The triangle lists became one; the lines and the heap list stay as they were.
    EXPECT_EQ(node->GetVertexLists(), first);
    EXPECT_EQ(first->GetNext(), lines);
    EXPECT_EQ(lines->GetNext(), heapList);
    EXPECT_EQ(first->GetVtxCount(), 7u);
    ASSERT_EQ(first->GetIdxCount(), 9u);
    const ZELWORD expected[9] = {0, 1, 2, 3, 4, 5, 5, 4, 6};
    EXPECT_EQ(std::memcmp(first->GetIndices(), expected, sizeof expected), 0);
    EXPECT_TRUE(Near(first->GetVtxAry()[6], VTriple{6, 1, 0}));
    // The partition over the second list's last triangle draws the same triangle.
    EXPECT_EQ(moved->GetVtx3List(), first);
    EXPECT_EQ(moved->GetStart(), 6u);
    EXPECT_EQ(moved->GetEnd(), 9u);
    EXPECT_TRUE(Near(first->GetVtxAry()[first->GetIndices()[moved->GetStart()]], VTriple{5, 1, 0}));

    // A node outside a model merges nothing.
    CZelVStateNode orphan;
    orphan.AddVertexList(PlainList({{0, 0, 0}}, {0}));
    orphan.AddVertexList(PlainList({{1, 0, 0}}, {0}));
    orphan.DefragmentVertexData();
    EXPECT_NE(orphan.GetVertexLists()->GetNext(), nullptr);
}

} // namespace
