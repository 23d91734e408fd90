// The model as geometry building calls it: creation through the engine, its state list, unique
// names, subdivision IDs and chain, polygons copied onto its heap, and the release of all it
// holds.
#include <cstring>
#include <string>

#include "model_test_support.h"
#include "zelVMaterial.h"

namespace
{

using ModelContents = ModelTest;

TEST_F(ModelContents, EngineCreatesAndFreesModelsWithTheirOwnHeap)
{
    EXPECT_NE(model->GetVertexHeap(), nullptr);
    EXPECT_EQ(model->GetVideoEngine(), engine);
    EXPECT_EQ(engine->IsModelValid(model), 0); // no state node yet
    EXPECT_EQ(engine->IsModelValid(nullptr), 0);
    engine->FreeModel(nullptr);

    CZelVModel* other = engine->CreateModel();
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other->GetVertexHeap(), model->GetVertexHeap());
    // One state node is enough to turn the answer from 0 to 1. The test makes no Release call on
    // the node, since it goes to the model with AddState.
    other->AddState(new CZelVStateNode());
    EXPECT_EQ(engine->IsModelValid(other), 1);
    engine->FreeModel(other);
}

TEST_F(ModelContents, StatesGoInFrontAndTheFirstEqualOneMatches)
{
    // lit and litAgain keep their default settings and so compare equal, while culled differs in
    // one setting. The chain ends up as litAgain, culled, lit.
    CZelVStateNode* lit = new CZelVStateNode();
    CZelVStateNode* culled = new CZelVStateNode();
    culled->SetCull(ZEL_CULL_BACK);
    CZelVStateNode* litAgain = new CZelVStateNode();
    model->AddState(lit);
    model->AddState(culled);
    model->AddState(litAgain);
    EXPECT_EQ(model->GetFirstStateNode(), litAgain);
    EXPECT_EQ(litAgain->GetNextState(), culled);
    EXPECT_EQ(culled->GetNextState(), lit);
    EXPECT_EQ(lit->GetModel(), model);

    // The probe is never added to the model; its settings alone are compared. With defaults it
    // equals both lit and litAgain, and the one nearer the front is returned.
    CZelVStateNode probe;
    EXPECT_EQ(model->FindMatchingState(&probe), litAgain);
    probe.SetCull(ZEL_CULL_BACK);
    EXPECT_EQ(model->FindMatchingState(&probe), culled);
    // Back culling together with depth off matches none of the three nodes, so a partly equal node
    // is not accepted.
    probe.SetDepth(ZEL_DEPTH_OFF);
    EXPECT_EQ(model->FindMatchingState(&probe), nullptr);
    EXPECT_EQ(model->FindMatchingState(nullptr), nullptr);
}

TEST_F(ModelContents, UniqueNamesForStatesAndSubdivisions)
{
    const std::string longName(300, 'n');
    // This is exactly what the 300-character name becomes after the cut, so having it taken forces
    // a suffix onto a name already at full length.
    const std::string longTaken(255, 'n');
    // Take the row with A_1, A and A_2 taken. In that chain order A clashes at the second entry
    // and becomes A_1, which the scan has already passed; only starting again finds that clash,
    // and the name moves on to A_2 and then A_3. In the last row the suffix needs 2 characters, so
    // the name is cut to 253 to stay within 255.
    struct Case
    {
        const char* what;
        std::vector<std::string> taken;
        const char* asked;
        std::string expected;
    } cases[] = {
        {"free name kept", {"B"}, "A", "A"},
        {"first clash gets _1", {"A"}, "A", "A_1"},
        {"the scan starts again after each change", {"A_1", "A", "A_2"}, "A", "A_3"},
        {"null is unnamed", {}, nullptr, "unnamed"},
        {"empty is unnamed too", {"unnamed"}, "", "unnamed_1"},
        {"a long name is cut to 255", {}, longName.c_str(), longTaken},
        {"the suffix survives the cut", {longTaken}, longName.c_str(), std::string(253, 'n') + "_1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new model for each row keeps the names taken by one row from clashing in the next.
        CZelVModel* m = engine->CreateModel();
        // Each name enters both chains. States go in front and read subdivisions at the end, so
        // the two searches meet the names in opposite orders and must still agree.
        for (const std::string& name : c.taken)
        {
            CZelVStateNode* node = new CZelVStateNode();
            node->SetName(name.c_str());
            m->AddState(node);
            m->ReadSubdivisionRecord(name.c_str());
        }
        // The returned string belongs to the caller and must go back through zelFree. The
        // subdivision version returns an object instead, whose text is copied below before that
        // temporary ends.
        char* state = m->GetUniqueStateName(c.asked);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(std::string(state), c.expected);
        zelFree(state);
        EXPECT_EQ(std::string(m->GetUniqueSubdivisionName(c.asked).GetString()), c.expected);
        engine->FreeModel(m);
    }
}

TEST_F(ModelContents, SubdivisionIdsChainAndRecords)
{
    // Asking for an ID uses it up: this call takes 1, so the two subdivisions built next get 2 and
    // 3.
    EXPECT_EQ(model->GetNewSubdivisionID(), 1u);
    CZelVSubdivisionInfo* door = model->AddSubdivision("door", nullptr, 0, 0);
    CZelVSubdivisionInfo* wheel = model->AddSubdivision("wheel", nullptr, 0, 0);
    EXPECT_EQ(door->GetID(), 2u);
    EXPECT_EQ(wheel->GetID(), 3u);
    // Built subdivisions go in front, read ones at the end.
    EXPECT_EQ(model->GetFirstSubdivision(), wheel);
    EXPECT_EQ(wheel->GetNext(), door);
    // Reading does not look for an existing name, so a second subdivision called door joins the
    // end of the chain: wheel, door, door.
    CZelVSubdivisionInfo* read = model->ReadSubdivisionRecord("door");
    EXPECT_EQ(door->GetNext(), read);
    EXPECT_EQ(model->GetSubdivision("door"), door); // the first of that name
    // Names are compared with regard to case.
    EXPECT_EQ(model->GetSubdivision("Door"), nullptr);
    EXPECT_EQ(model->GetSubdivision(nullptr), nullptr);
    // Adding to an existing name adds a partition, not a subdivision.
    EXPECT_EQ(model->AddSubdivision("wheel", nullptr, 0, 0), wheel);
    EXPECT_EQ(wheel->GetPartitionCount(), 2u);

    const ZELDWORD four = 4, zero = 0;
    // The first four bytes would read as a small number of their own, so a reader that accepted
    // five bytes would show it by changing the ID from 77.
    const std::uint8_t five[5] = {9, 0, 0, 0, 0};
    struct Case
    {
        const char* what;
        const void* data;
        ZELDWORD size;
        int taken;
    } records[] = {{"a u32", &four, 4, 1}, {"short", &four, 3, 0}, {"long", five, 5, 0}, {"empty", nullptr, 0, 0}};
    for (const Case& c : records)
    {
        SCOPED_TRACE(c.what);
        // Both values are reset for each row, to ones that a successful read must change, so a
        // refused record can be seen to leave them alone.
        read->SetID(77);
        read->SetNeedInitEnvMapping(0);
        EXPECT_EQ(read->ReadIDRecord(c.data, c.size), c.taken);
        EXPECT_EQ(read->ReadEnvMappingRecord(c.data, c.size), c.taken);
        EXPECT_EQ(read->GetID(), c.taken ? 4u : 77u);
        // The record holds 4 but the flag is expected to be 1: a non-zero value is stored as plain
        // true.
        EXPECT_EQ(read->GetNeedInitEnvMapping(), c.taken);
    }
    // The return value says that the record had the right size, not what it held, so a record of
    // zero is still accepted.
    EXPECT_EQ(read->ReadEnvMappingRecord(&zero, 4), 1);
    EXPECT_EQ(read->GetNeedInitEnvMapping(), 0);
}

TEST_F(ModelContents, PolygonsAreCopiedOntoTheHeapUnderOneSharedState)
{
    // This node stays on the stack and is only a pattern. The model must keep a copy of its own,
    // found equal below by Compare returning 0 although the address differs.
    CZelVStateNode red;
    red.SetDiffuse(Color4{1, 0, 0, 1});
    CZelVVtx3List_Partition* first = AddCube("box", &red);
    CZelVVtx3List_Partition* second = AddCube("box", &red);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    // One copy of the state, owned by the model; one subdivision with both partitions.
    CZelVStateNode* state = model->GetFirstStateNode();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetNextState(), nullptr);
    EXPECT_NE(state, &red);
    EXPECT_EQ(state->Compare(&red), 0);
    CZelVSubdivisionInfo* box = model->GetSubdivision("box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetPartitionCount(), 2u);
    EXPECT_EQ(engine->IsModelValid(model), 1);

    // Each call makes its own list; the second block sits after the first, so its stored
    // indices carry a base, which reading takes off again.
    CZelVVtx3List* a = first->GetVtx3List();
    CZelVVtx3List* b = second->GetVtx3List();
    ASSERT_NE(a, b);
    // The newest list is at the head of the state's chain, so b comes before a.
    EXPECT_EQ(state->GetVertexLists(), b);
    EXPECT_EQ(a->GetVertexHeap(), model->GetVertexHeap());
    // The first cube put 8 vertices on the heap, so index 0 of the second cube is stored as 8,
    // index 7 as 15, and the base of 8 turns them back.
    EXPECT_EQ(b->GetIndexValueBase(), 8);
    const CubeMesh cube;
    EXPECT_EQ(HeapIndices(b), cube.indices);
    const std::vector<VTriple> positions = HeapPositions(b);
    ASSERT_EQ(positions.size(), 8u);
    EXPECT_TRUE(Near(positions[7], VTriple{1, 1, 1}));
    // The range counts index positions within the list itself, from 0 to 36, and does not include
    // where the block lies on the heap.
    EXPECT_EQ(second->GetStart(), 0u);
    EXPECT_EQ(second->GetEnd(), 36u);
}

TEST_F(ModelContents, RefusedPolygonsLeaveNoTrace)
{
    const CubeMesh cube;
    CZelVStateNode state;
    std::vector<ZELWORD> bad = cube.indices;
    bad[5] = 8; // one past the last vertex
    // Each row spoils the arguments in one way. The index count passed below stays 36, even in the
    // row that has no vertices and no indices.
    struct Case
    {
        const char* what;
        ZELDWORD vertices;
        const float* positions;
        const ZELWORD* indices;
        const CZelVStateNode* state;
    } cases[] = {
        {"index past the vertices", 8, cube.positions.data(), bad.data(), &state},
        {"no positions", 8, nullptr, cube.indices.data(), &state},
        {"no vertices", 0, cube.positions.data(), nullptr, &state},
        {"no state", 8, cube.positions.data(), cube.indices.data(), nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(model->AddPolygonToModel(ZEL_MESH_TRIANGLES, c.vertices, c.positions, nullptr, nullptr, nullptr,
                                           c.indices, 36, "refused", 0, c.state),
                  nullptr);
        // The rows share one model, so a subdivision or state left by a refused call would be seen
        // here at once and again in the rows that follow.
        EXPECT_EQ(model->GetFirstSubdivision(), nullptr);
        EXPECT_EQ(model->GetFirstStateNode(), nullptr);
    }
    // A heap that may not grow refuses the blocks after the subdivision and state were made.
    model->GetVertexHeap()->SetCanIncreaseSize(0);
    EXPECT_EQ(AddCube("refused"), nullptr);
    EXPECT_EQ(model->GetFirstSubdivision(), nullptr);
    EXPECT_EQ(model->GetFirstStateNode(), nullptr);
}

TEST_F(ModelContents, ReleasingTheModelReleasesWhatItHolds)
{
    CZelVMaterial* material = new CZelVTestMaterial(engine, nullptr, nullptr);
    CZelVStateNode state;
    // SetMaterial leaves the reference count as it is, which is why the test adds the stack node's
    // share itself: 1 from creation, then 2.
    state.SetMaterial(material);
    material->AddRef(); // the stack node's own reference
    CZelVModel* m = engine->CreateModel();
    // AddCube builds into the fixture's model, so the new model takes that place for the two calls
    // and is swapped back afterwards.
    std::swap(m, model);
    ASSERT_NE(AddCube("a", &state), nullptr);
    ASSERT_NE(AddCube("b", &state), nullptr);
    std::swap(m, model);
    // Two cubes were added but the count rose by one, because both use the single copy of the
    // state held by the model.
    EXPECT_EQ(material->GetRefCount(), 3); // creation, the stack node, the model's copy
    engine->FreeModel(m);
    EXPECT_EQ(material->GetRefCount(), 2);
    // Gives up the reference from creation, which leaves one for the stack node.
    material->Release();
}

} // namespace
