// Editing a model: copying, cutting, merging and deleting subdivisions, triangles lying on a
// plane moved out, normal operations, two-sided states, vertex layout, state joining, list
// matching and whole-model bounds.
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "model_test_support.h"
#include "zelMathTypes.h"
#include "zelVContext.h"
#include "zelVFindPoly.h"
#include "zelVLight.h"
#include "zelVLightMapParameters.h"
#include "zelVVtx3List_AnimInfo.h"
#include "zelVVtx3List_Keyframe.h"
#include "zelVVtx3List_PartitionVertices.h"

namespace
{

using ModelEdit = ModelTest;

// The corners the partition draws, in range order: drawn positions (or normals), through the
// indices of an indexed list.
std::vector<VTriple> DrawnCorners(CZelVVtx3List_Partition* partition, bool normals = false)
{
    // The view does the reading, so the same code serves lists on the vertex heap and plain ones.
    // An empty result stands for no vertices or no data, and since two empty results compare equal
    // in NearAll, tests that depend on having corners check the size as well.
    CZelVVtx3List_PartitionVertices view(partition, 1);
    std::vector<VTriple> out;
    const VTriple* data = normals ? view.GetListNormals() : view.GetListPositions();
    if (view.GetCount() == 0 || data == nullptr)
        return out;
    for (ZELDWORD j = partition->GetStart(); j < partition->GetEnd(); ++j)
    {
        // Stored indices of a heap list carry the list's base: with a base of 8, a stored 13 means
        // vertex 5. The subtraction is done in int, so the cast brings it back to an index.
        // Without indices the range counts vertices directly.
        const ZELDWORD v = view.GetIndices() != nullptr ? ZELWORD(view.GetIndices()[j] - view.GetIndexValueBase()) : j;
        out.push_back(data[v]);
    }
    return out;
}

// Every corner of every partition of the subdivision.
std::vector<VTriple> DrawnCorners(CZelVSubdivisionInfo* sub)
{
    std::vector<VTriple> out;
    for (ZELDWORD n = 0; n < sub->GetPartitionCount(); ++n)
    {
        const std::vector<VTriple> corners = DrawnCorners(sub->GetPartition(n));
        // Corners come out by partition and then by range. Tests that join two earlier results and
        // compare them with a merged subdivision depend on this order.
        out.insert(out.end(), corners.begin(), corners.end());
    }
    return out;
}

// Compares corner by corner in order, so equal triangles listed in another order fail. Near
// supplies the tolerance.
bool NearAll(const std::vector<VTriple>& a, const std::vector<VTriple>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!Near(a[i], b[i]))
            return false;
    return true;
}

// Names come in chain order. Built subdivisions go in front, so expected lists read from the last
// one added to the first.
std::vector<std::string> SubdivisionNames(const CZelVModel* model)
{
    std::vector<std::string> names;
    for (CZelVSubdivisionInfo* s = model->GetFirstSubdivision(); s != nullptr; s = s->GetNext())
        names.push_back(s->GetName());
    return names;
}

int StateCount(const CZelVModel* model)
{
    int count = 0;
    for (CZelVStateNode* s = model->GetFirstStateNode(); s != nullptr; s = s->GetNextState())
        ++count;
    return count;
}

// Works from std::sqrt directly, so that the tight tolerances in the normal tests do not rest on
// the library's own length function.
float Length(const VTriple& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The 5 in element 13 raises a point by 5 along Y, so a unit cube is drawn from height 5 to 6.
const float kShiftUp[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 5, 0, 1};
const float kShiftRight[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 0, 1};
// A quarter turn about Z followed by a shift along X.
const float kTurnAndShift[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 2, 0, 0, 1};

TEST_F(ModelEdit, CutMovesTheSubdivisionAndTheStatesOnlyItUsed)
{
    CZelVStateNode red;
    red.SetDiffuse(Color4{1, 0, 0, 1});
    ASSERT_NE(AddCube("A", &red), nullptr);
    ASSERT_NE(AddCube("B"), nullptr);
    // With A moved up by 5 before the cut, a lost matrix would show as corners back at height 0 to
    // 1. The corners are recorded after the move for the comparison below.
    model->Transform("A", kShiftUp, 1);
    const std::vector<VTriple> before = DrawnCorners(model->GetSubdivision("A"));

    // An unknown name gives null and must change nothing, which the names and the state count
    // confirm.
    EXPECT_EQ(model->Cut("missing"), nullptr);
    EXPECT_EQ(SubdivisionNames(model), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(StateCount(model), 2);

    CZelVModel* cut = model->Cut("A");
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(SubdivisionNames(model), std::vector<std::string>{"B"});
    // A alone used the red state, so it leaves with A; the default state stays because B still
    // draws with it.
    EXPECT_EQ(StateCount(model), 1);
    EXPECT_EQ(model->FindMatchingState(&red), nullptr);
    EXPECT_EQ(SubdivisionNames(cut), std::vector<std::string>{"A"});
    ASSERT_NE(cut->FindMatchingState(&red), nullptr);
    EXPECT_TRUE(NearAll(DrawnCorners(cut->GetSubdivision("A")), before)) << "the cut part stays where it was";
    // Same corners could also come from vertices with the shift worked in. The byte comparison
    // shows that the matrix itself went along.
    EXPECT_EQ(std::memcmp(cut->GetMatrix("A"), kShiftUp, sizeof kShiftUp), 0);
    // The cut model belongs to the caller, who has to release it.
    cut->Release();
}

TEST_F(ModelEdit, CopyKeepsPartitionIdsOnlyForANamedSubdivision)
{
    CZelVModel* source = engine->CreateModel();
    CZelVStateNode state;
    const CubeMesh cube;
    for (const char* name : {"A", "B"})
    {
        CZelVVtx3List_Partition* p =
            source->AddPolygonToModel(ZEL_MESH_TRIANGLES, 8, cube.positions.data(), cube.normals.data(),
                                      cube.texCoords.data(), nullptr, cube.indices.data(), 36, name, 0, &state);
        ASSERT_NE(p, nullptr);
        // A fresh partition has ID 1, so 7 tells a kept ID from a newly given one.
        p->SetID(7);
    }
    // This one has to be gone after the first copy, because Copy replaces the model's contents and
    // does not add to them.
    ASSERT_NE(AddCube("mine"), nullptr);

    struct Case
    {
        const char* name;
        std::vector<std::string> subdivisions;
        ZELDWORD id;
    } cases[] = {
        {"A", {"A"}, 7},
        {nullptr, {"A", "B"}, 1},
    };
    for (const Case& c : cases)
    {
        // The first row leaves A in the model and the second replaces it. The source chain reads
        // B, A, and adding each in front turns that into A, B.
        model->Copy(source, c.name, false);
        EXPECT_EQ(SubdivisionNames(model), c.subdivisions) << (c.name ? c.name : "null");
        for (const std::string& name : c.subdivisions)
        {
            CZelVSubdivisionInfo* sub = model->GetSubdivision(name.c_str());
            ASSERT_EQ(sub->GetPartitionCount(), 1u);
            EXPECT_EQ(sub->GetPartition(0)->GetID(), c.id) << name;
            EXPECT_TRUE(NearAll(DrawnCorners(sub), DrawnCorners(source->GetSubdivision(name.c_str()))));
        }
    }
    // Copying onto itself would clear its own source.
    model->Copy(model, nullptr, false);
    EXPECT_EQ(SubdivisionNames(model), (std::vector<std::string>{"A", "B"}));
    source->Release();
}

TEST_F(ModelEdit, AppendCarriesPlacementTextureMatricesGroupsAndAnimation)
{
    CZelVModel* source = engine->CreateModel();
    CZelVStateNode state;
    const CubeMesh cube;
    CZelVVtx3List_Partition* from =
        source->AddPolygonToModel(ZEL_MESH_TRIANGLES, 8, cube.positions.data(), cube.normals.data(),
                                  cube.texCoords.data(), nullptr, cube.indices.data(), 36, "part", 0, &state);
    ASSERT_NE(from, nullptr);
    source->Transform("part", kTurnAndShift, 1);
    // Slot 2 is used so that a copy which carried over only the first slot would be noticed.
    from->SetTextureMatrix(kShiftRight, 2);
    // The two group lists get different values, 4 and 9, so that mixing them up or filling both
    // from one would fail below.
    from->GetCastShadowGroups().Add(4);
    from->GetCaptureShadowGroups().Add(9);
    from->SetID(12);

    // The first call takes one subdivision under a new name and the second, with a null name,
    // takes everything under its own names. Both results must match the source in all but the
    // partition ID.
    model->Append(source, "part", "renamed", 0);
    model->Append(source, nullptr, nullptr, 0);
    EXPECT_EQ(SubdivisionNames(model), (std::vector<std::string>{"part", "renamed"}));
    for (const char* name : {"renamed", "part"})
    {
        CZelVSubdivisionInfo* sub = model->GetSubdivision(name);
        ASSERT_EQ(sub->GetPartitionCount(), 1u);
        CZelVVtx3List_Partition* to = sub->GetPartition(0);
        EXPECT_TRUE(NearAll(DrawnCorners(to), DrawnCorners(from))) << name;
        EXPECT_TRUE(NearAll(DrawnCorners(to, true), DrawnCorners(from, true))) << name;
        // 64 bytes are the 16 floats of the matrix. Matrix and untransformed vertices are checked
        // separately, because drawn corners alone would also match if the placement had been
        // worked into the vertices.
        EXPECT_EQ(std::memcmp(to->GetMatrix(), from->GetMatrix(), 64), 0);
        EXPECT_TRUE(NearAll(std::vector<VTriple>(to->GetOriginalVertices(), to->GetOriginalVertices() + 8),
                            std::vector<VTriple>(from->GetOriginalVertices(), from->GetOriginalVertices() + 8)));
        EXPECT_EQ(std::memcmp(to->GetTextureMatrix(2), kShiftRight, 64), 0);
        ASSERT_EQ(to->GetCastShadowGroups().GetSize(), 1u);
        EXPECT_EQ(to->GetCastShadowGroups()[0], 4u);
        ASSERT_EQ(to->GetCaptureShadowGroups().GetSize(), 1u);
        EXPECT_EQ(to->GetCaptureShadowGroups()[0], 9u);
        // The copied vertices must sit on the target's own heap, otherwise they would depend on a
        // source model that is released at the end.
        EXPECT_EQ(to->GetVtx3List()->GetVertexHeap(), model->GetVertexHeap());
    }
    EXPECT_EQ(model->GetSubdivision("renamed")->GetPartition(0)->GetID(), 12u) << "a new name keeps the ID";
    // Appended under its own name as part of the whole model, the partition gets a fresh ID of 1
    // in place of the source's 12.
    EXPECT_EQ(model->GetSubdivision("part")->GetPartition(0)->GetID(), 1u);

    // A model appended to itself copies what it had, once.
    model->Append(model, "part", nullptr, 0);
    EXPECT_EQ(model->GetSubdivision("part")->GetPartitionCount(), 2u);
    source->Release();
}

TEST_F(ModelEdit, AppendGivesAnUnanimatedTargetTheSourcesAnimationAndFrame)
{
    CZelVModel* source = engine->CreateModel();
    CZelVStateNode state;
    const CubeMesh cube;
    ASSERT_NE(source->AddPolygonToModel(ZEL_MESH_TRIANGLES, 8, cube.positions.data(), cube.normals.data(), nullptr,
                                        nullptr, cube.indices.data(), 36, "door", 0, &state),
              nullptr);
    CZelVSubdivisionInfo* door = source->GetSubdivision("door");
    // The track has two keys, x = 0 at time 0 and x = 10 at time 1, so frame 0.5 puts the cube at
    // x = 5.
    CZelVVtx3List_AnimInfo* animation = new CZelVVtx3List_AnimInfo();
    const float from[3] = {0, 0, 0}, to[3] = {10, 0, 0};
    for (const auto& [time, values] : {std::pair<float, const float*>{0.0f, from}, {1.0f, to}})
    {
        CZelVVtx3List_Keyframe* key = new CZelVVtx3List_Keyframe();
        key->SetTime(time);
        key->SetData(values, 3);
        // The model of ownership differs between the two calls here: the key is left to the
        // animation, while the animation itself is released by the test once the subdivision has
        // it.
        animation->AddPositionKey(key);
    }
    animation->SetFirstFrame(0.0f);
    animation->SetLastFrame(1.0f);
    door->SetAnimationInfo(animation);
    animation->Release();
    // The frame is set before the append, so the copy has to take over the current frame as well
    // as the keys. With the keys alone it would be drawn at its starting place.
    door->SetAnimationFrame(0.5f, 1);

    model->Append(source, "door", "copy", 0);
    CZelVSubdivisionInfo* copy = model->GetSubdivision("copy");
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->GetAnimationInfo(), nullptr);
    EXPECT_NE(copy->GetAnimationInfo(), door->GetAnimationInfo()) << "a copy, not shared";
    EXPECT_EQ(copy->GetAnimationInfo()->GetPositionKeyCount(), 2u);
    EXPECT_EQ(copy->GetSupportsAnimation(), 1u);
    EXPECT_EQ(copy->GetAnimationFrame(), 0.5f);
    EXPECT_TRUE(NearAll(DrawnCorners(copy), DrawnCorners(door)));
    // Halfway along the track: the corner at the origin is drawn 5 units along X.
    EXPECT_TRUE(Near(DrawnCorners(copy)[0], VTriple{5, 0, 0}));
    source->Release();
}

TEST_F(ModelEdit, AppendedPartitionKeepsARangeThatDoesNotStartAtVertexZero)
{
    // Two cubes in one list, the second drawn by its own subdivision over index positions 36 to
    // 72 (vertices 8 to 15).
    CubeMesh twice;
    // Every third float is an x coordinate, so the second cube is the first moved by 10 along X,
    // with its own vertices 8 to 15.
    for (int i = 0; i < 24; ++i)
        twice.positions.push_back(twice.positions[i] + (i % 3 == 0 ? 10.0f : 0.0f));
    twice.normals.insert(twice.normals.end(), twice.normals.begin(), twice.normals.end());
    twice.texCoords.insert(twice.texCoords.end(), twice.texCoords.begin(), twice.texCoords.end());
    // The added indices run from 8 to 15 within the list. The vertices the second subdivision uses
    // therefore do not start at 0, which is the case under test.
    for (int i = 0; i < 36; ++i)
        twice.indices.push_back(ZELWORD(twice.indices[i] + 8));
    CZelVStateNode state;
    CZelVVtx3List_Partition* whole =
        model->AddPolygonToModel(ZEL_MESH_TRIANGLES, 16, twice.positions.data(), twice.normals.data(),
                                 twice.texCoords.data(), nullptr, twice.indices.data(), 72, "whole", 0, &state);
    ASSERT_NE(whole, nullptr);
    CZelVSubdivisionInfo* second = model->AddSubdivision("second", whole->GetVtx3List(), 36, 72);
    ASSERT_NE(second, nullptr);
    CZelVVtx3List_Partition* source = second->GetPartition(0);
    // One pair for each vertex the partition uses, 8 in all, and not for the 16 vertices of the
    // list.
    source->SetLightMapCoords(std::vector<VDouble>(8, VDouble{0.5f, 0.25f}).data(), 8);

    // The null state means the source's own state is used, as checked below. Only the used
    // vertices are copied, 8 of 16, so an index of 8 in the source has to become 0 in the copy.
    CZelVVtx3List_Partition* copy = model->Append(source, "copy", nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetVtx3List()->GetVtxCount(), 8u);
    EXPECT_EQ(copy->GetVtx3List()->GetStateNode(), source->GetVtx3List()->GetStateNode());
    EXPECT_TRUE(NearAll(DrawnCorners(copy), DrawnCorners(source)));
    EXPECT_EQ(copy->GetLightMapCoordCount(), 8u);
    // The cast is needed to choose the partition overload, as a bare nullptr would fit the model
    // overload as well.
    EXPECT_EQ(model->Append(static_cast<CZelVVtx3List_Partition*>(nullptr), "copy", nullptr), nullptr);
}

TEST_F(ModelEdit, MergingSubdivisionsKeepsEveryTriangleWhereItWas)
{
    ASSERT_NE(AddCube("target"), nullptr);
    ASSERT_NE(AddCube("source"), nullptr);
    model->Transform("target", kTurnAndShift, 1);
    model->Transform("source", kShiftUp, 1);
    std::vector<VTriple> before = DrawnCorners(model->GetSubdivision("target"));
    const std::vector<VTriple> moving = DrawnCorners(model->GetSubdivision("source"));
    // The target's corners come first because the merged partition is placed after those already
    // there.
    before.insert(before.end(), moving.begin(), moving.end());
    model->BuildOctree();

    // Merging with a missing name or with itself must do nothing at all, and the tree still being
    // there shows it. A merge that takes place drops the tree, since its faces no longer hold.
    model->Merge("target", "missing");
    model->Merge("target", "target");
    EXPECT_EQ(SubdivisionNames(model), (std::vector<std::string>{"source", "target"}));
    EXPECT_TRUE(model->HasOctree());

    model->Merge("target", "source");
    EXPECT_EQ(SubdivisionNames(model), std::vector<std::string>{"target"});
    EXPECT_FALSE(model->HasOctree());
    CZelVSubdivisionInfo* target = model->GetSubdivision("target");
    ASSERT_EQ(target->GetPartitionCount(), 2u);
    EXPECT_EQ(target->GetPartition(1)->GetSubInfo(), target);
    // The IDs must differ within one subdivision, so a partition that moves in cannot simply keep
    // its number if that is taken.
    EXPECT_NE(target->GetPartition(1)->GetID(), target->GetPartition(0)->GetID());
    // Both partitions end with the target's matrix, so the source's vertices have to be restated
    // for it. The corner drawn at (0,5,0) is stored as (5,2,0), because the target's matrix sends
    // (x, y) to (2 - y, x), which gives (0,5) again.
    for (ZELDWORD n = 0; n < 2; ++n)
    {
        const float* m = target->GetPartition(n)->GetMatrix();
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(m[i], kTurnAndShift[i], 1e-6f);
    }
    EXPECT_TRUE(NearAll(DrawnCorners(target), before));
    EXPECT_GT(target->GetPartition(1)->GetFaceCount(), 0u) << "collision faces are rebuilt";
}

TEST_F(ModelEdit, DeleteKeepsTheVerticesOfListsAnotherSubdivisionDrawsFrom)
{
    CZelVVtx3List_Partition* first = AddCube("first");
    ASSERT_NE(first, nullptr);
    CZelVVtx3List* shared = first->GetVtx3List();
    // A second subdivision over the back half of the same list.
    model->AddSubdivision("second", shared, 18, 36);
    const std::vector<VTriple> second = DrawnCorners(model->GetSubdivision("second"));
    ASSERT_EQ(second.size(), 18u);
    model->BuildOctree();

    model->Delete("missing");
    model->Delete("first");
    EXPECT_EQ(SubdivisionNames(model), std::vector<std::string>{"second"});
    ASSERT_EQ(StateCount(model), 1);
    // The pointer taken before the delete is still used here, which is valid only because the
    // second subdivision keeps the list alive. All 8 vertices stay, not just those the second one
    // draws.
    EXPECT_EQ(shared->GetVtxCount(), 8u);
    EXPECT_TRUE(NearAll(DrawnCorners(model->GetSubdivision("second")), second));

    // The last user gone, the list and its state go too.
    model->Delete("second");
    EXPECT_EQ(model->GetFirstSubdivision(), nullptr);
    EXPECT_EQ(model->GetFirstStateNode(), nullptr);
}

// Six triangles in one unindexed partition, each facing up; those marked lie at height 0 (the
// plane y = 0), the others at height 1.
class PlaneSeparation : public ModelEdit
{
protected:
    // Triangle t takes vertices 3t to 3t + 3 and starts at x = 2t, so neighbours never touch. The
    // corner order gives a normal of (0,1,0). There are no indices, so partition ranges count
    // vertices, and the local state may end here because the model keeps a copy.
    CZelVVtx3List_Partition* AddTriangles(const char* name, const std::vector<bool>& onPlane)
    {
        std::vector<float> positions;
        for (std::size_t t = 0; t < onPlane.size(); ++t)
        {
            const float x = 2.0f * float(t), y = onPlane[t] ? 0.0f : 1.0f;
            positions.insert(positions.end(), {x, y, 0, x, y, 1, x + 1, y, 0});
        }
        CZelVStateNode state;
        return model->AddPolygonToModel(ZEL_MESH_TRIANGLES, ZELDWORD(positions.size() / 3), positions.data(), nullptr,
                                        nullptr, nullptr, nullptr, 0, name, 0, &state);
    }

    // A null subdivision gives an empty list, so a row in which nothing moves can be compared like
    // the others.
    static std::vector<std::pair<ZELDWORD, ZELDWORD>> Ranges(CZelVSubdivisionInfo* sub)
    {
        std::vector<std::pair<ZELDWORD, ZELDWORD>> out;
        for (ZELDWORD n = 0; sub != nullptr && n < sub->GetPartitionCount(); ++n)
            out.emplace_back(sub->GetPartition(n)->GetStart(), sub->GetPartition(n)->GetEnd());
        return out;
    }
};

TEST_F(PlaneSeparation, TrianglesOnThePlaneMoveOneByOne)
{
    using Ranges_ = std::vector<std::pair<ZELDWORD, ZELDWORD>>;
    // In the first row triangles 2 and 3 lie on the plane, vertices 6 to 12. The later one leaves
    // as 9 to 12 and then the earlier as 6 to 9, which is why the moved ranges are listed back to
    // front.
    struct Case
    {
        std::vector<bool> onPlane;
        // The normal has to agree with the face as well as the position: the row with b = -1
        // describes the same plane y = 0 turned over, and its triangle, which faces up, stays
        // where it is.
        Plane4 plane;
        Ranges_ moved; // the new subdivision's partitions, in order
        Ranges_ kept;  // the source's
    } cases[] = {
        // The fourth moves in the first pass, the third in the second.
        {{false, false, true, true, false, false}, {0, 1, 0, 0}, {{9, 12}, {6, 9}}, {{0, 6}, {12, 18}}},
        // The first stays behind as a one-triangle partition, which takes no further part.
        {{true, true, false, false, false, false}, {0, 1, 0, 0}, {{3, 6}}, {{0, 3}, {6, 18}}},
        // A single triangle at the start moves itself, leaving no empty partition behind.
        {{true, false, false, false, false, false}, {0, 1, 0, 0}, {{0, 3}}, {{3, 18}}},
        // A run at the end moves from the back.
        {{false, false, false, false, true, true}, {0, 1, 0, 0}, {{15, 18}, {12, 15}}, {{0, 12}}},
        // Tolerance: 0.001 holds, bounds included; more does not.
        {{false, false, true, false, false, false}, {0.0009f, 1, -0.0009f, 0.0009f}, {{6, 9}}, {{0, 6}, {9, 18}}},
        {{false, false, true, false, false, false}, {0, 1, 0, 0.002f}, {}, {{0, 18}}},
        {{false, false, true, false, false, false}, {0, -1, 0, 0}, {}, {{0, 18}}},
    };
    int i = 0;
    for (const Case& c : cases)
    {
        // All rows share one model, so each has its own name; that also keeps the name ending in
        // _copy free for the new subdivision.
        const std::string name = "part" + std::to_string(i++);
        ASSERT_NE(AddTriangles(name.c_str(), c.onPlane), nullptr);
        CZelVSubdivisionInfo* moved = model->SeparatePartitionFacesFromPlane(name.c_str(), c.plane);
        // Taken together the moved and kept ranges must cover 0 to 18 once, so no triangle is lost
        // or drawn twice.
        EXPECT_EQ(Ranges(moved), c.moved) << name;
        EXPECT_EQ(Ranges(model->GetSubdivision(name.c_str())), c.kept) << name;
        // Null means that nothing moved and no subdivision was made, so the checks on its name and
        // corners do not apply.
        if (moved == nullptr)
            continue;
        EXPECT_EQ(std::string(moved->GetName()), name + "_copy");
        EXPECT_EQ(model->GetFirstSubdivision(), moved);
        EXPECT_EQ(model->GetSubdivision((name + "_copy").c_str()), moved);
        for (const auto& corner : DrawnCorners(moved))
            EXPECT_EQ(corner.y, 0.0f) << name;
        // The new subdivision needs collision faces of its own, or picking would miss the
        // triangles that moved.
        EXPECT_GT(moved->GetPartition(0)->GetFaceCount(), 0u);
    }
}

TEST_F(PlaneSeparation, OneTriangleMissingNamesAndTakenNames)
{
    // The only triangle lies on the plane, yet null is expected: a partition of one triangle takes
    // no part, as moving it would merely rename it.
    ASSERT_NE(AddTriangles("single", {true}), nullptr);
    EXPECT_EQ(model->SeparatePartitionFacesFromPlane("single", Plane4{0, 1, 0, 0}), nullptr);
    EXPECT_EQ(model->SeparatePartitionFacesFromPlane("missing", Plane4{0, 1, 0, 0}), nullptr);

    ASSERT_NE(AddTriangles("part", {false, true}), nullptr);
    ASSERT_NE(AddTriangles("part_copy", {false}), nullptr);
    // The wanted name is taken by an unrelated subdivision. Adding to it would mix the two, so the
    // new one gets the next free name.
    CZelVSubdivisionInfo* moved = model->SeparatePartitionFacesFromPlane("part", Plane4{0, 1, 0, 0});
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(std::string(moved->GetName()), "part_copy_1") << "an existing subdivision keeps its name alone";
    EXPECT_EQ(model->GetSubdivision("part_copy")->GetPartitionCount(), 1u);
}

TEST_F(PlaneSeparation, TheOctreeForgetsTheFacesThatMoved)
{
    ASSERT_NE(AddTriangles("part", {false, true, false}), nullptr);
    // The collision faces must exist before the tree is built, as the test is about faces the tree
    // already knows and that are then rebuilt.
    model->GetSubdivision("part")->BuildCollisionInfo();
    model->BuildOctree();
    CZelVSubdivisionInfo* moved = model->SeparatePartitionFacesFromPlane("part", Plane4{0, 1, 0, 0});
    ASSERT_NE(moved, nullptr);
    // Picking through the tree must not meet the faces the source rebuilt.
    ZelFindPolyIn query{};
    // The ray starts above the middle triangle, which spans x from 2 to 3, and goes straight down.
    // At (0.25, 0.25) from its corner it is well inside, and that is the triangle that moved.
    query.origin = VTriple{2.25f, 5, 0.25f};
    query.direction = VTriple{0, -1, 0};
    ZelFindPolyResult result;
    EXPECT_EQ(model->FindClosestPolygon(query, result), 1);
    EXPECT_EQ(std::string(result.subdivisionName), "part_copy");
}

// A cube whose face diagonals all join the corners of one tetrahedron (0, 3, 5, 6), so that
// every corner lies in the same number of triangles of each of its faces.
struct SymmetricCube
{
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<ZELWORD> indices;

    SymmetricCube()
    {
        // Bits 0, 1 and 2 of the corner number choose x, y and z: corner 5 is (0.5, -0.5, 0.5).
        // The cube is centred on the origin, so a corner's position is also its outward direction.
        for (int i = 0; i < 8; ++i)
        {
            positions.insert(positions.end(),
                             {float(i & 1) - 0.5f, float((i >> 1) & 1) - 0.5f, float((i >> 2) & 1) - 0.5f});
            // The normals all point up, which fits none of the corners, so normals left unchanged
            // would fail the tests.
            normals.insert(normals.end(), {0, 1, 0});
        }
        // Each face as a quad a, b, c, d wound outwards, with a and c on the tetrahedron.
        const ZELWORD faces[6][4] = {{0, 2, 3, 1}, {6, 4, 5, 7}, {0, 1, 5, 4},
                                     {3, 2, 6, 7}, {0, 4, 6, 2}, {5, 1, 3, 7}};
        // Both triangles share the diagonal from a to c. A tetrahedron corner is thus in two
        // triangles of each of its faces and any other corner in one, so no face weighs more than
        // another in the average.
        for (const auto& f : faces)
            indices.insert(indices.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
    }
};

TEST_F(ModelEdit, SmoothNormalsAveragesFaceNormalsWithoutRenormalising)
{
    const SymmetricCube cube;
    CZelVStateNode state;
    CZelVVtx3List_Partition* p =
        model->AddPolygonToModel(ZEL_MESH_TRIANGLES, 8, cube.positions.data(), cube.normals.data(), nullptr, nullptr,
                                 cube.indices.data(), 36, "cube", 0, &state);
    ASSERT_NE(p, nullptr);
    model->SmoothNormals("cube", CZelVModel::ZEL_SMOOTH_NORMALS_AVERAGE);
    ASSERT_EQ(p->GetOriginalVtxCount(), 8u);
    for (ZELDWORD v = 0; v < 8; ++v)
    {
        // Three face normals along the axes, weighted equally, average to a third on each axis,
        // for example (1,1,1) / 3, with a length of about 0.577. The corner at 0.5 times 2/3 gives
        // the same third.
        const VTriple& corner = p->GetOriginalVertices()[v];
        const VTriple& n = p->GetOriginalNormals()[v];
        EXPECT_NEAR(Length(n), std::sqrt(3.0f) / 3.0f, 1e-5f) << v;
        // Outwards along the corner's diagonal.
        EXPECT_TRUE(Near(n, VTriple{corner.x * 2 / 3, corner.y * 2 / 3, corner.z * 2 / 3})) << v;
    }
    // The drawn normals are unit length.
    const VTriple drawn = DrawnCorners(p, true)[0];
    EXPECT_NEAR(Length(drawn), 1.0f, 1e-4f);

    // This type does give unit length in the stored normals, unlike the average above.
    model->SmoothNormals("cube", CZelVModel::ZEL_SMOOTH_NORMALS_FROM_CENTRE);
    for (ZELDWORD v = 0; v < 8; ++v)
        EXPECT_NEAR(Length(p->GetOriginalNormals()[v]), 1.0f, 1e-5f);
    const VTriple kept = p->GetOriginalNormals()[3];
    // 5 is neither of the two types used above, and the stored normals must stay as they were.
    model->SmoothNormals("cube", CZelVModel::EZelSmoothNormalsType(5));
    EXPECT_TRUE(Near(p->GetOriginalNormals()[3], kept));
}

TEST_F(ModelEdit, FlattenGivesEveryCornerItsFaceNormalAndFlipNegates)
{
    CZelVVtx3List_Partition* p = AddCube("cube");
    ASSERT_NE(p, nullptr);
    // A null name does nothing here, whereas FlipNormals below takes null to mean the whole model.
    model->FlattenNormals(nullptr);
    EXPECT_EQ(p->GetVtx3List()->GetIdxCount(), 36u) << "a null name changes nothing";

    // A cube corner is shared by three faces and can hold one normal, so each triangle corner
    // needs its own vertex: 36 vertices and no indices in place of 8 and 36.
    model->FlattenNormals("cube");
    // The list is fetched from the partition again after the change and not kept from before it.
    CZelVVtx3List* list = p->GetVtx3List();
    EXPECT_EQ(list->GetIdxCount(), 0u);
    EXPECT_EQ(list->GetVtxCount(), 36u);
    const std::vector<VTriple> corners = DrawnCorners(p);
    const std::vector<VTriple> flat = DrawnCorners(p, true);
    ASSERT_EQ(flat.size(), 36u);
    for (std::size_t t = 0; t < 36; t += 3)
    {
        for (std::size_t k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(Length(flat[t + k]), 1.0f, 1e-5f);
            EXPECT_TRUE(Near(flat[t + k], flat[t])) << t;
        }
        // The face normal points out of the cube.
        const VTriple outwards{corners[t].x - 0.5f, corners[t].y - 0.5f, corners[t].z - 0.5f};
        // The vector from the centre (0.5, 0.5, 0.5) to any corner of a face has a part of 0.5
        // along that face's outward normal, so a positive dot product shows the right side.
        EXPECT_GT(outwards.x * flat[t].x + outwards.y * flat[t].y + outwards.z * flat[t].z, 0.0f) << t;
    }

    model->FlipNormals(nullptr);
    const std::vector<VTriple> flipped = DrawnCorners(p, true);
    for (std::size_t i = 0; i < flat.size(); ++i)
        EXPECT_TRUE(Near(flipped[i], VTriple{-flat[i].x, -flat[i].y, -flat[i].z})) << i;
}

TEST_F(ModelEdit, SplitTwoSidedStateAddsReversedCopies)
{
    CZelVStateNode twoSided;
    // An indexed cube and three unindexed triangles with texture coordinates, in one state.
    CZelVVtx3List_Partition* cube = AddCube("cube", &twoSided);
    ASSERT_NE(cube, nullptr);
    const std::vector<float> positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 0, 0, 3, 0,
                                          0, 2, 1, 0, 4, 0, 0, 5, 0, 0, 4, 1, 0};
    std::vector<float> normals, texCoords;
    // Each texture coordinate names its vertex, u being the number and v half of it, so a corner
    // that got the wrong pair can be recognised.
    for (int v = 0; v < 9; ++v)
    {
        normals.insert(normals.end(), {0, 0, 1});
        texCoords.insert(texCoords.end(), {float(v), float(v) * 0.5f});
    }
    CZelVVtx3List_Partition* loose =
        model->AddPolygonToModel(ZEL_MESH_TRIANGLES, 9, positions.data(), normals.data(), texCoords.data(), nullptr,
                                 nullptr, 0, "loose", 0, &twoSided);
    ASSERT_NE(loose, nullptr);
    // The node is looked up before its culling is changed, since afterwards it would no longer
    // equal the stack node used as the pattern.
    CZelVStateNode* state = model->FindMatchingState(&twoSided);
    ASSERT_NE(state, nullptr);
    state->SetCull(ZEL_CULL_FRONT);
    model->SplitTwoSidedState(state);
    EXPECT_EQ(model->GetSubdivision("cube")->GetPartitionCount(), 1u) << "a state that culls is left alone";
    state->SetCull(ZEL_CULL_NONE);

    model->SplitTwoSidedState(state);
    // Once the reversed copies exist, each side has triangles of its own and the state can cull
    // back faces.
    EXPECT_EQ(state->GetCull(), ZEL_CULL_BACK);
    for (CZelVVtx3List_Partition* original : {cube, loose})
    {
        CZelVSubdivisionInfo* sub = original->GetSubInfo();
        ASSERT_EQ(sub->GetPartitionCount(), 2u);
        CZelVVtx3List_Partition* copy = sub->GetPartition(1);
        EXPECT_EQ(copy->GetVtx3List()->GetStateNode(), state);
        const std::vector<VTriple> a = DrawnCorners(original), b = DrawnCorners(copy);
        const std::vector<VTriple> an = DrawnCorners(original, true), bn = DrawnCorners(copy, true);
        ASSERT_EQ(a.size(), b.size());
        ASSERT_EQ(an.size(), bn.size());
        for (std::size_t t = 0; t + 3 <= a.size(); t += 3)
        {
            // Swapping the first two corners reverses the winding: corners 0, 1, 2 of a triangle
            // come out as 1, 0, 2. The normals follow the same order and are negated, so that they
            // agree with the new facing.
            const std::size_t order[3] = {1, 0, 2};
            for (std::size_t k = 0; k < 3; ++k)
            {
                EXPECT_TRUE(Near(b[t + k], a[t + order[k]])) << sub->GetName() << " " << t;
                const VTriple& n = an[t + order[k]];
                EXPECT_TRUE(Near(bn[t + k], VTriple{-n.x, -n.y, -n.z})) << sub->GetName() << " " << t;
            }
        }
    }
    // Texture coordinates travel with their corners.
    CZelVVtx3List_Partition* copy = model->GetSubdivision("loose")->GetPartition(1);
    CZelVVtx3List_PartitionVertices view(copy, 1);
    ASSERT_NE(view.GetTexCoords(), nullptr);
    // The copy's first corner is the original's vertex 1, then 0, then 2, so the u values read 1,
    // 0, 2.
    EXPECT_EQ(view.GetTexCoords()[0].x, 1.0f);
    EXPECT_EQ(view.GetTexCoords()[1].x, 0.0f);
    EXPECT_EQ(view.GetTexCoords()[2].x, 2.0f);
}

TEST_F(ModelEdit, ExpandAndCollapseOnlyTheNamedSubdivision)
{
    CZelVVtx3List_Partition* a = AddCube("A");
    // The different culling puts B under another state, so the two cubes can be seen to change
    // independently.
    CZelVStateNode other;
    other.SetCull(ZEL_CULL_BACK);
    CZelVVtx3List_Partition* b = AddCube("B", &other);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const std::vector<VTriple> corners = DrawnCorners(a);

    // Expanding gives each of the 36 indices its own vertex. B has to keep its 36 indices, as it
    // was not named.
    model->ExpandVertexLists("A");
    EXPECT_EQ(a->GetVtx3List()->GetIdxCount(), 0u);
    EXPECT_EQ(a->GetVtx3List()->GetVtxCount(), 36u);
    EXPECT_EQ(b->GetVtx3List()->GetIdxCount(), 36u);
    EXPECT_TRUE(NearAll(DrawnCorners(a), corners));

    // Corners that came from one vertex carry equal data, so the 36 vertices fold back into 8 and
    // the indices return.
    model->CollapseVertexLists("A");
    EXPECT_EQ(a->GetVtx3List()->GetIdxCount(), 36u);
    EXPECT_EQ(a->GetVtx3List()->GetVtxCount(), 8u);
    EXPECT_TRUE(NearAll(DrawnCorners(a), corners));
}

TEST_F(ModelEdit, MergeLikePartitionsJoinsThemAndDropsTheOctree)
{
    ASSERT_NE(AddCube("A"), nullptr);
    // The second call makes a separate list and partition under the same subdivision and an equal
    // state, which is what makes the two fit to be joined.
    ASSERT_NE(AddCube("A"), nullptr);
    model->Transform("A", kShiftUp, 1);
    const std::vector<VTriple> before = DrawnCorners(model->GetSubdivision("A"));
    model->BuildOctree();
    model->MergeLikePartitions();
    EXPECT_FALSE(model->HasOctree());
    CZelVSubdivisionInfo* sub = model->GetSubdivision("A");
    ASSERT_EQ(sub->GetPartitionCount(), 1u);
    EXPECT_TRUE(NearAll(DrawnCorners(sub), before));
}

TEST_F(ModelEdit, DefragmentJoinsEqualStatesKeepingListOrder)
{
    // Nodes added directly: AddState does not look for an equal node.
    auto addNode = [this](float red) {
        // The red value alone decides which nodes are equal: 0.5 for a and c, 0.25 for d and the
        // empty one, 0 for b.
        CZelVStateNode* node = new CZelVStateNode();
        node->SetDiffuse(Color4{red, 1, 1, 1});
        model->AddState(node);
        return node;
    };
    auto addList = [](CZelVStateNode* node, float x) {
        // The x position marks the list, and each list goes to the front of its node's chain.
        CZelVVtx3List* list = PlainList({VTriple{x, 0, 0}}, {});
        node->AddVertexList(list);
        return list;
    };
    CZelVStateNode* c = addNode(0.5f);
    addNode(0.25f); // "empty": equal to d, without lists
    CZelVStateNode* b = addNode(0.0f);
    CZelVStateNode* a = addNode(0.5f);  // front: a, b, empty, c
    CZelVStateNode* d = addNode(0.25f); // front: d, a, b, empty, c
    CZelVVtx3List* c1 = addList(c, 1);
    CZelVVtx3List* c2 = addList(c, 2); // chain c2, c1
    CZelVVtx3List* a1 = addList(a, 3);
    addList(b, 4);
    CZelVVtx3List* d1 = addList(d, 5);

    // The first node of each equal group survives and takes over the lists of the later ones. d
    // absorbs the empty node, a absorbs c, and b has no equal, so the chain becomes d, a, b. The
    // nodes that were absorbed must not be used after this.
    model->DefragmentStateData();
    std::vector<CZelVStateNode*> states;
    for (CZelVStateNode* s = model->GetFirstStateNode(); s != nullptr; s = s->GetNextState())
        states.push_back(s);
    EXPECT_EQ(states, (std::vector<CZelVStateNode*>{d, a, b}));
    std::vector<CZelVVtx3List*> chain;
    for (CZelVVtx3List* l = a->GetVertexLists(); l != nullptr; l = l->GetNext())
    {
        chain.push_back(l);
        // Moving a list also has to change its link back to the state, or it would still point to
        // a node that has gone.
        EXPECT_EQ(l->GetStateNode(), a);
    }
    // a keeps its own list first and c's follow in the order c had them, c2 before c1.
    EXPECT_EQ(chain, (std::vector<CZelVVtx3List*>{a1, c2, c1}));
    EXPECT_EQ(d->GetVertexLists(), d1);
    EXPECT_EQ(d1->GetNext(), nullptr) << "the empty equal node went without adding anything";
}

// Lights are made by the engine's render context; the model goes before it, as its bake thread
// logs through the engine.
class ModelEditWhileBaking : public ModelEdit
{
protected:
    // The base fixture comes first because the engine it provides has to exist before a context
    // can be made.
    void SetUp() override
    {
        ModelEdit::SetUp();
        context = engine->CreateContext(nullptr);
        engine->SetContext(context);
    }

    // The reverse of setup: the model goes first, then the context, then the engine with the base.
    // The pointer is cleared so that the base's TearDown does not meet a model that has already
    // gone.
    void TearDown() override
    {
        engine->FreeModel(model);
        model = nullptr;
        engine->DestroyContext(context);
        ModelEdit::TearDown();
    }

    CZelVContext* context = nullptr;
};

TEST_F(ModelEditWhileBaking, CopyAddSubdivisionAndMergeAreRefused)
{
    // Sixteen large floor tiles under four point lights at a high quality: a bake of many seconds.
    CZelVStateNode state;
    for (int i = 0; i < 16; ++i)
    {
        // The tiles form a 4 by 4 grid with a step of 5 and a width of 4, which leaves gaps of 1
        // between them. Tile 6, for example, starts at x = 10 and z = 5.
        const float x = float(i % 4) * 5.0f, z = float(i / 4) * 5.0f;
        const std::vector<float> quad = {x, 0, z, x, 0, z + 4, x + 4, 0, z + 4, x, 0, z, x + 4, 0, z + 4, x + 4, 0, z};
        const std::vector<float> up = {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0};
        const std::string name = "tile" + std::to_string(i);
        ASSERT_NE(model->AddPolygonToModel(ZEL_MESH_TRIANGLES, 6, quad.data(), up.data(), nullptr, nullptr, nullptr, 0,
                                           name.c_str(), 0, &state),
                  nullptr);
    }
    for (int i = 0; i < 4; ++i)
    {
        CZelVLight* light = model->AddLight(nullptr);
        ASSERT_NE(light, nullptr);
        light->SetType(zelVideoNamespace::ZEL_LIGHT_POINT);
        light->SetPosition(VTriple{float(i) * 6.0f, 10.0f, 8.0f});
    }
    CZelVModel* other = engine->CreateModel();
    const CubeMesh cube;
    ASSERT_NE(other->AddPolygonToModel(ZEL_MESH_TRIANGLES, 8, cube.positions.data(), cube.normals.data(), nullptr,
                                       nullptr, cube.indices.data(), 36, "extra", 0, &state),
              nullptr);
    // The names are recorded before the bake, so that the refused calls can be compared with an
    // untouched model.
    const std::vector<std::string> names = SubdivisionNames(model);
    CZelVLightMapParameters parameters;
    parameters.quality = 40.0f;

    // The call returns while the bake goes on in its own thread, so the next three calls meet it
    // at work. Nothing may be put between them that gives it time to end.
    model->BakeLightMap(&parameters);
    model->Copy(other, nullptr, false);
    CZelVSubdivisionInfo* added = model->AddSubdivision("added", nullptr, 0, 0);
    model->Merge(other, nullptr, false);
    // Still running after the three calls: each of them met a running bake.
    const bool bakedThroughout = model->IsBakingLightMap() != 0;
    // The running state was read before this line, as it could not be told after cancelling. The
    // checks below wait until the bake has stopped.
    model->CancelLightMapBake();
    // If the bake had ended early, some of the calls might have been accepted and the results
    // would say nothing about refusal, so the test is skipped and not failed.
    if (!bakedThroughout)
    {
        other->Release();
        GTEST_SKIP() << "the bake ended before the calls were made";
    }
    EXPECT_EQ(added, nullptr);
    EXPECT_EQ(SubdivisionNames(model), names);
    EXPECT_EQ(SubdivisionNames(other), std::vector<std::string>{"extra"}) << "the other model is kept whole";

    // Idle again, the same calls go through.
    EXPECT_NE(model->AddSubdivision("added", nullptr, 0, 0), nullptr);
    model->Merge(other, nullptr, false);
    EXPECT_NE(model->GetSubdivision("extra"), nullptr);
}

// Opens FindMatchingList to the tests through a using declaration and takes over the base's
// constructors, without changing any behaviour.
class ListMatching : public CZelVModel
{
public:
    using CZelVModel::CZelVModel;
    using CZelVModel::FindMatchingList;
};

TEST_F(ModelEdit, FindMatchingListComparesCountsPositionsAndIndices)
{
    ListMatching* matching = new ListMatching(engine);
    CZelVStateNode* first = new CZelVStateNode();
    CZelVStateNode* second = new CZelVStateNode();
    matching->AddState(first);
    matching->AddState(second); // second comes first
    const std::vector<VTriple> triangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    CZelVVtx3List* indexed = PlainList(triangle, {0, 1, 2});
    CZelVVtx3List* plain = PlainList(triangle, {});
    second->AddVertexList(indexed);
    first->AddVertexList(plain);

    CZelVVtx3List* same = PlainList(triangle, {0, 1, 2});
    CZelVVtx3List* otherOrder = PlainList(triangle, {0, 2, 1});
    CZelVVtx3List* moved = PlainList({{0, 0, 0}, {1, 0, 0}, {0, 1, 1}}, {0, 1, 2});
    CZelVVtx3List* unindexed = PlainList(triangle, {});
    // A null first argument searches the lists of all states: this match hangs under the second
    // node, and the unindexed one further down is found under the first.
    EXPECT_EQ(matching->FindMatchingList(nullptr, same), indexed);
    // The same three vertices in another index order are a different list, so the comparison is of
    // indices as stored and not of the shape drawn.
    EXPECT_EQ(matching->FindMatchingList(nullptr, otherOrder), nullptr);
    EXPECT_EQ(matching->FindMatchingList(nullptr, moved), nullptr);
    // The positions equal those of the indexed list, which comes first in the search, but the
    // index counts are 0 and 3, so that one must be passed over.
    EXPECT_EQ(matching->FindMatchingList(nullptr, unindexed), plain);
    EXPECT_EQ(matching->FindMatchingList(nullptr, nullptr), nullptr);
    // The four probes were never added to a state, so the test releases them itself. The two added
    // lists are left to the model.
    for (CZelVVtx3List* l : {same, otherOrder, moved, unindexed})
        l->Release();
    matching->Release();
}

TEST_F(ModelEdit, FindMatchingListComparesHeapListsByTheirBlocks)
{
    ListMatching* matching = new ListMatching(engine);
    CZelVStateNode state;
    const CubeMesh cube;
    CubeMesh shifted;
    // Moving each coordinate by 2 leaves the vertex count, index count and indices the same, so
    // the positions alone tell the two meshes apart.
    for (float& coordinate : shifted.positions)
        coordinate += 2.0f;
    CZelVVtx3List* lists[2] = {};
    int n = 0;
    const CubeMesh* meshes[] = {&cube, &shifted};
    for (const CubeMesh* mesh : meshes)
    {
        CZelVVtx3List_Partition* p =
            matching->AddPolygonToModel(ZEL_MESH_TRIANGLES, 8, mesh->positions.data(), nullptr, nullptr, nullptr,
                                        mesh->indices.data(), 36, "part", 0, &state);
        ASSERT_NE(p, nullptr);
        lists[n++] = p->GetVtx3List();
    }
    // Heap lists have no plain arrays: equal counts alone must not make them equal.
    EXPECT_EQ(matching->FindMatchingList(nullptr, lists[1]), lists[1]);
    // The list added last is at the head of the chain, so this search has to reject a list with
    // equal counts before it reaches its own.
    EXPECT_EQ(matching->FindMatchingList(nullptr, lists[0]), lists[0]);
    std::vector<VTriple> positions(8);
    // Reads the 24 floats as 8 triples, which relies on a triple being three floats without
    // padding.
    std::memcpy(positions.data(), shifted.positions.data(), 8 * sizeof(VTriple));
    CZelVVtx3List* plain = PlainList(positions, shifted.indices);
    // A plain list holds indices from 0, while the second heap list stores its own with a base
    // added. The two match only if that base is taken off before comparing.
    EXPECT_EQ(matching->FindMatchingList(nullptr, plain), lists[1]);
    plain->Release();
    matching->Release();
}

TEST_F(ModelEdit, BoundsOfTheWholeModelAndOfOneSubdivision)
{
    // The starting values differ from any result, so it can be seen that GetBounds writes zeros on
    // an empty model while GetCenter leaves its output alone.
    VTriple lo{9, 9, 9}, hi{9, 9, 9}, centre{7, 7, 7};
    EXPECT_EQ(model->GetBounds(nullptr, lo, hi), 0);
    EXPECT_TRUE(Near(lo, VTriple{0, 0, 0}));
    EXPECT_TRUE(Near(hi, VTriple{0, 0, 0}));
    EXPECT_EQ(model->GetCenter(nullptr, centre), 0);
    EXPECT_TRUE(Near(centre, VTriple{7, 7, 7}));

    ASSERT_NE(AddCube("low"), nullptr);
    ASSERT_NE(AddCube("high"), nullptr);
    model->Transform("high", kShiftUp, 1);
    // A name that is not found gives the bounds of the whole model, just as null does, and still
    // returns 1. Here that joins heights 0 to 1 and 5 to 6 into 0 to 6.
    struct Case
    {
        const char* name;
        VTriple lo, hi;
    } cases[] = {
        {"low", {0, 0, 0}, {1, 1, 1}},
        {"high", {0, 5, 0}, {1, 6, 1}},
        {nullptr, {0, 0, 0}, {1, 6, 1}},
        {"missing", {0, 0, 0}, {1, 6, 1}},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(model->GetBounds(c.name, lo, hi), 1);
        EXPECT_TRUE(Near(lo, c.lo)) << (c.name ? c.name : "null");
        EXPECT_TRUE(Near(hi, c.hi)) << (c.name ? c.name : "null");
    }
    // The identity bounds leave the subdivision's matrix out, so the top is at 1 and not at 6.
    ASSERT_EQ(model->GetIdentityBounds("high", lo, hi), 1);
    EXPECT_TRUE(Near(hi, VTriple{1, 1, 1}));
    // The centre is the middle of the joined bounds, (0 + 6) / 2 = 3 in height, where neither cube
    // has any vertices.
    ASSERT_EQ(model->GetCenter(nullptr, centre), 1);
    EXPECT_TRUE(Near(centre, VTriple{0.5f, 3, 0.5f}));
}

TEST_F(ModelEdit, AddPolygonToModelReadsPackedAndInterleavedVerticesAlike)
{
    const CubeMesh cube;
    std::vector<PolyVert> records(8);
    for (int i = 0; i < 8; ++i)
    {
        records[i].pos = VTriple{cube.positions[3 * i], cube.positions[3 * i + 1], cube.positions[3 * i + 2]};
        records[i].normal = VTriple{cube.normals[3 * i], cube.normals[3 * i + 1], cube.normals[3 * i + 2]};
        records[i].u = cube.texCoords[2 * i];
        records[i].v = cube.texCoords[2 * i + 1];
        // No colour pointer is passed below, so these values must not turn up anywhere; a wrong
        // step between records would let the 9s into the normals or texture coordinates.
        records[i].color = Color4{9, 9, 9, 9};
    }
    CZelVStateNode state;
    // A stride of 0 means that each array is tightly packed with a step of its own: three floats
    // for positions and normals, two for texture coordinates.
    CZelVVtx3List_Partition* packed =
        model->AddPolygonToModel(ZEL_MESH_TRIANGLES, 8, cube.positions.data(), cube.normals.data(),
                                 cube.texCoords.data(), nullptr, cube.indices.data(), 36, "packed", 0, &state);
    // Each pointer names a member of the first record and all advance by the same 48 bytes, the
    // size of 12 floats: position 3, normal 3, colour 4 and texture coordinates 2.
    CZelVVtx3List_Partition* interleaved =
        model->AddPolygonToModel(ZEL_MESH_TRIANGLES, 8, &records[0].pos.x, &records[0].normal.x, &records[0].u, nullptr,
                                 cube.indices.data(), 36, "interleaved", 48, &state);
    ASSERT_NE(packed, nullptr);
    ASSERT_NE(interleaved, nullptr);
    EXPECT_EQ(packed->GetVtx3List()->GetStateNode(), interleaved->GetVtx3List()->GetStateNode());
    EXPECT_TRUE(NearAll(DrawnCorners(packed), DrawnCorners(interleaved)));
    EXPECT_TRUE(NearAll(DrawnCorners(packed, true), DrawnCorners(interleaved, true)));
    CZelVVtx3List_PartitionVertices a(packed, 1), b(interleaved, 1);
    ASSERT_NE(a.GetTexCoords(), nullptr);
    ASSERT_NE(b.GetTexCoords(), nullptr);
    // The texture coordinates are only copied, never calculated, so they can be compared byte for
    // byte.
    EXPECT_EQ(std::memcmp(a.GetTexCoords(), b.GetTexCoords(), 8 * sizeof(VDouble)), 0);
}

TEST_F(ModelEdit, PolygonsAddedToASubdivisionInTheOctreeAreStillPicked)
{
    ASSERT_NE(AddCube("cube"), nullptr);
    // The tree is built while the cube, from 0 to 1 on each axis, is all there is. The triangle
    // added next lies at x = 10, far outside it.
    model->BuildOctree();
    CZelVStateNode state;
    const std::vector<float> far = {10, 0, 0, 10, 0, 1, 11, 0, 0};
    ASSERT_NE(model->AddPolygonToModel(ZEL_MESH_TRIANGLES, 3, far.data(), nullptr, nullptr, nullptr, nullptr, 0, "cube",
                                       0, &state),
              nullptr);
    // The new partition needs its collision faces before picking can meet it, so this has to come
    // between adding the polygon and the query.
    model->GetSubdivision("cube")->FillCollisionInfo();
    ZelFindPolyIn query{};
    // The ray goes down through (10.25, 0.25), inside the new triangle and away from the cube, so
    // a hit can come from the added triangle alone.
    query.origin = VTriple{10.25f, 5, 0.25f};
    query.direction = VTriple{0, -1, 0};
    ZelFindPolyResult result;
    EXPECT_EQ(model->FindClosestPolygon(query, result), 1);
}

} // namespace
