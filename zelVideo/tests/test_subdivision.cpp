// Subdivisions: defaults, partition IDs, bounds in world and untransformed space, the frustum
// test and its cache, environment mirrors through the headless driver, merging like
// partitions, giving a partition's vertices back, and the saved records.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "model_test_support.h"
#include "zelChunk.h"
#include "zelVEnvMirror.h"
#include "zelVMath.h"
#include "zelVVtx3List_AnimInfo.h"
#include "zelVVtx3List_Keyframe.h"

namespace
{

using Subdivision = ModelTest;

// The six planes of the box [-10, 10]^3, each with the inside where a x + b y + c z + d >= 0.
std::array<Plane4, 6> Frustum()
{
    return {Plane4{1, 0, 0, 10},  Plane4{-1, 0, 0, 10}, Plane4{0, 1, 0, 10},
            Plane4{0, -1, 0, 10}, Plane4{0, 0, 1, 10},  Plane4{0, 0, -1, 10}};
}

// Every world triangle a subdivision draws, each as its three corners in drawing order, sorted
// so that two subdivisions drawing the same triangles compare equal.
std::vector<std::array<float, 9>> WorldTriangles(CZelVSubdivisionInfo* sub)
{
    std::vector<std::array<float, 9>> out;
    for (ZELDWORD n = 0; n < sub->GetPartitionCount(); ++n)
    {
        CZelVVtx3List_Partition* p = sub->GetPartition(n);
        CZelVVtx3List* list = p->GetVtx3List();
        CZelVVtxBufferLock lock(list->GetVertexHeap(), 1);
        const VTriple* positions = list->GetBufferVertices();
        const ZELWORD* indices = list->GetBufferIndices();
        const ZELWORD base = list->GetIndexValueBase();
        for (ZELDWORD j = p->GetStart(); j + 2 < p->GetEnd(); j += 3)
        {
            std::array<VTriple, 3> t;
            for (int k = 0; k < 3; ++k)
                t[k] = positions[indices != nullptr ? ZELWORD(indices[j + k] - base) : j + k];
            // Start each triangle at its smallest corner, keeping the winding.
            const int first = int(std::min_element(t.begin(), t.end(),
                                                   [](const VTriple& a, const VTriple& b) {
                                                       return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
                                                   }) -
                                  t.begin());
            std::array<float, 9> row;
            for (int k = 0; k < 3; ++k)
            {
                const VTriple& c = t[(first + k) % 3];
                // Rounded so that float noise of the round trip through the inverse does not count.
                row[3 * k] = std::round(c.x * 1000.0f) / 1000.0f;
                row[3 * k + 1] = std::round(c.y * 1000.0f) / 1000.0f;
                row[3 * k + 2] = std::round(c.z * 1000.0f) / 1000.0f;
            }
            out.push_back(row);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(Subdivision, Defaults)
{
    CZelVSubdivisionInfo* sub = model->AddSubdivision("s", nullptr, 0, 0);
    struct Case
    {
        const char* what;
        int value;
        int expected;
    } cases[] = {
        {"ray detection", sub->GetAllowRayDetection(), 1},
        {"octree inclusion", sub->GetIncludeInOctree(), 1},
        {"optimised faces", sub->GetOptimizeFaces(), 1},
        {"original vertices", sub->GetUseOriginalPartitionVertices(), 1},
        {"light mapping", sub->GetAllowLightMapping(), 1},
        {"reflections", sub->GetAllowReflections(), 0},
        {"environment mapping", sub->GetEnvironmentMappingEnabled(), 0},
        {"hidden from light-map rays", sub->GetHideFromLightMapRayCast(), 0},
        {"animation", int(sub->GetSupportsAnimation()), 0},
        {"in octree", sub->IsInOctree(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.what;
    EXPECT_EQ(sub->GetModel(), model);
    EXPECT_EQ(sub->GetEnvMirror(), nullptr);
    EXPECT_EQ(sub->GetAnimationInfo(), nullptr);
    EXPECT_EQ(sub->GetCollisionInfo(), nullptr);
}

TEST_F(Subdivision, PartitionIdsAndIndexArgumentsPastTheEnd)
{
    CZelVSubdivisionInfo* sub = model->AddSubdivision("s", nullptr, 0, 0);
    EXPECT_EQ(sub->GetNewPartitionID(), 2u);
    sub->GetPartition(0)->SetID(3);
    CZelVVtx3List_Partition* seven = sub->AddPartition(nullptr, 0, 0, 0, nullptr, nullptr);
    seven->SetID(7);
    EXPECT_EQ(sub->GetNewPartitionID(), 8u);
    EXPECT_EQ(sub->GetPartitionByID(7), seven);
    EXPECT_EQ(sub->GetPartitionByID(5), nullptr);
    sub->ReindexIDs();
    EXPECT_EQ(sub->GetPartition(0)->GetID(), 1u);
    EXPECT_EQ(seven->GetID(), 2u);

    // A partition taken from elsewhere gets a new ID and this owner.
    CZelVSubdivisionInfo* other = model->AddSubdivision("other", nullptr, 0, 0);
    other->AddPartition(seven);
    EXPECT_EQ(seven->GetID(), 2u);
    EXPECT_EQ(seven->GetSubInfo(), other);
    EXPECT_EQ(seven->GetRefCount(), 2);

    EXPECT_EQ(sub->GetPartition(2), nullptr);
    EXPECT_EQ(sub->GetPartitionVtxList(2), nullptr);
    EXPECT_EQ(sub->GetPartitionVtxStart(2), 0u);
    EXPECT_EQ(sub->GetPartitionVtxEnd(2), 0u);
    sub->SetPartitionVtxEnd(2, 5);
    sub->SetPartition(2, nullptr);
    sub->DeletePartition(2);
    EXPECT_EQ(sub->GetPartitionCount(), 2u);
    sub->DeletePartition(seven);
    EXPECT_EQ(sub->GetPartitionCount(), 1u);
    EXPECT_EQ(seven->GetRefCount(), 1);
    sub->DeletePartition(seven); // no longer there: nothing
    EXPECT_EQ(sub->GetPartitionCount(), 1u);
}

TEST_F(Subdivision, BoundsOfACubeBeforeAndAfterATurnAboutY)
{
    ASSERT_NE(AddCube("cube"), nullptr);
    CZelVSubdivisionInfo* sub = model->GetSubdivision("cube");
    VTriple lo, hi;
    ASSERT_EQ(sub->GetBounds(lo, hi), 1);
    EXPECT_TRUE(Near(lo, VTriple{0, 0, 0}));
    EXPECT_TRUE(Near(hi, VTriple{1, 1, 1}));
    EXPECT_TRUE(Near(sub->GetCenter(), VTriple{0.5f, 0.5f, 0.5f}));

    float turn[16];
    MatrixRotationAxis(VTriple{0, 1, 0}, 3.14159265f / 4, turn);
    sub->SetMatrix(turn, turn, 1);
    const float r = std::sqrt(2.0f);
    ASSERT_EQ(sub->GetBounds(lo, hi), 1);
    // Seen from above the square turns into a diamond whose diagonals, sqrt(2) long, lie along
    // x and z.
    EXPECT_NEAR(hi.x - lo.x, r, 1e-4f);
    EXPECT_NEAR(hi.z - lo.z, r, 1e-4f);
    EXPECT_NEAR(lo.y, 0, 1e-5f);
    EXPECT_NEAR(hi.y, 1, 1e-5f);
    // The untransformed bounds are still the cube.
    ASSERT_EQ(sub->GetIdentityBounds(lo, hi), 1);
    EXPECT_TRUE(Near(lo, VTriple{0, 0, 0}));
    EXPECT_TRUE(Near(hi, VTriple{1, 1, 1}));

    // With original vertices off the matrix is refused and the bounds come from the heap.
    sub->SetUseOriginalPartitionVertices(0);
    float far[16];
    MatrixIdentity(far);
    far[12] = 100;
    sub->SetMatrix(far, nullptr, 1);
    sub->InvalidateBounds();
    ASSERT_EQ(sub->GetBounds(lo, hi), 1);
    EXPECT_NEAR(hi.x - lo.x, r, 1e-4f);
    EXPECT_LT(hi.x, 50.0f);
}

TEST_F(Subdivision, BoundsFromPlainArraysWithOriginalsOff)
{
    // Indices name vertices 3 to 5 in [3, 6); a value past the vertices and a range past the
    // indices are both skipped where they are read.
    CZelVVtx3List* indexed = PlainList(
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 2, 3}, {-1, 5, 0}, {4, -2, 1}, {99, 99, 99}}, {0, 1, 2, 3, 4, 5, 40});
    CZelVVtx3List* unindexed = PlainList({{50, 0, 0}, {2, 0, -4}, {3, 1, 0}, {60, 0, 0}}, {});
    CZelVStateNode* node = new CZelVStateNode();
    model->AddState(node);
    node->AddVertexList(indexed);
    node->AddVertexList(unindexed);
    CZelVSubdivisionInfo* sub = model->AddSubdivision("plain", indexed, 3, 9);
    sub->SetUseOriginalPartitionVertices(0);
    sub->AddPartition(unindexed, 1, 3, 0, nullptr, nullptr);

    VTriple lo, hi;
    ASSERT_EQ(sub->GetBounds(lo, hi), 1);
    EXPECT_TRUE(Near(lo, VTriple{-1, -2, -4}));
    EXPECT_TRUE(Near(hi, VTriple{4, 5, 3}));

    // Cached until marked stale.
    indexed->GetVtxAry()[4] = VTriple{-30, 0, 0};
    sub->GetBounds(lo, hi);
    EXPECT_EQ(lo.x, -1);
    sub->InvalidateBounds();
    sub->GetBounds(lo, hi);
    EXPECT_EQ(lo.x, -30);

    // Nothing to bound: zero corners and 0.
    CZelVSubdivisionInfo* empty = model->AddSubdivision("empty", indexed, 0, 0);
    empty->DeletePartition(ZELDWORD(0));
    lo = hi = VTriple{7, 7, 7};
    EXPECT_EQ(empty->GetBounds(lo, hi), 0);
    EXPECT_TRUE(Near(lo, VTriple{0, 0, 0}));
    EXPECT_TRUE(Near(hi, VTriple{0, 0, 0}));
    EXPECT_EQ(empty->GetIdentityBounds(lo, hi), 0);
}

TEST_F(Subdivision, FrustumTestAndItsCache)
{
    CZelVVtx3List* list = PlainList({{1, 1, 1}, {2, 2, 2}, {3, 1, 2}}, {});
    CZelVStateNode* node = new CZelVStateNode();
    model->AddState(node);
    node->AddVertexList(list);
    CZelVSubdivisionInfo* sub = model->AddSubdivision("s", list, 0, 0);
    sub->SetUseOriginalPartitionVertices(0);
    model->SetUseDirtyBoxRendering(1);
    const std::array<Plane4, 6> planes = Frustum();

    EXPECT_EQ(sub->FrustumIntersectsBounds(planes.data()), 1);
    EXPECT_EQ(sub->FrustumIntersectsBounds(planes.data()), 1);

    // Moved behind the x = 10 plane: the same planes must not answer from the cache once the
    // bounds have changed, even when something else brought the bounds up to date first.
    for (ZELDWORD i = 0; i < 3; ++i)
        list->GetVtxAry()[i].x += 20;
    sub->InvalidateBounds();
    VTriple lo, hi;
    sub->GetBounds(lo, hi);
    EXPECT_EQ(sub->FrustumIntersectsBounds(planes.data()), 0);
    EXPECT_EQ(sub->FrustumIntersectsBounds(planes.data()), 0);

    // A box across a plane is in view; so is one inside every plane.
    std::array<Plane4, 6> wide = planes;
    wide[1].d = 21.5f; // -x + 21.5 >= 0 holds for part of the box
    EXPECT_EQ(sub->FrustumIntersectsBounds(wide.data()), 1);
    wide[1].d = 30.0f;
    EXPECT_EQ(sub->FrustumIntersectsBounds(wide.data()), 1);
    EXPECT_EQ(sub->RayIntersectsBounds(VTriple{0, 1.5f, 1.5f}, VTriple{1, 0, 0}), 1);
    EXPECT_EQ(sub->RayIntersectsBounds(VTriple{0, 1.5f, 1.5f}, VTriple{-1, 0, 0}), 0);
}

TEST_F(Subdivision, EnvironmentMirrorsComeFromTheDriverAndGoBack)
{
    CZelVSubdivisionInfo* sub = model->AddSubdivision("shiny", nullptr, 0, 0);
    sub->SetEnvironmentMappingEnabled(1);
    ASSERT_NE(sub->GetEnvMirror(), nullptr);
    EXPECT_EQ(engine->GetEnvMirrors().GetSize(), 1u);
    EXPECT_TRUE(static_cast<CZelVTestEnvMirror*>(sub->GetEnvMirror())->IsInitialized());
    // Turning it on again replaces the mirror rather than adding one.
    sub->SetEnvironmentMappingEnabled(1);
    EXPECT_EQ(engine->GetEnvMirrors().GetSize(), 1u);
    sub->SetEnvironmentMappingEnabled(0);
    EXPECT_EQ(sub->GetEnvMirror(), nullptr);
    EXPECT_EQ(engine->GetEnvMirrors().GetSize(), 0u);
    EXPECT_EQ(sub->GetEnvironmentMappingEnabled(), 0);

    // A subdivision that goes with its mirror hands it back.
    sub->SetEnvironmentMappingEnabled(1);
    engine->FreeModel(model);
    model = engine->CreateModel();
    EXPECT_EQ(engine->GetEnvMirrors().GetSize(), 0u);
}

TEST_F(Subdivision, AnimationSettingsNeedAnimationInformation)
{
    CZelVSubdivisionInfo* sub = model->AddSubdivision("s", nullptr, 0, 0);
    sub->SetAnimationFrame(0.5f, 1);
    sub->SetMaxAnimationFrame(3);
    EXPECT_EQ(sub->GetAnimationFrame(), 0.0f);
    EXPECT_EQ(sub->GetMaxAnimationFrame(), 0.0f);

    CZelVVtx3List_AnimInfo* info = new CZelVVtx3List_AnimInfo();
    sub->SetAnimationInfo(info);
    EXPECT_EQ(info->GetRefCount(), 2);
    sub->SetMinAnimationFrame(0.25f);
    sub->SetMaxAnimationFrame(0.75f);
    sub->SetAnimationFrame(0.5f, 1);
    EXPECT_EQ(sub->GetAnimationFrame(), 0.5f);
    EXPECT_EQ(sub->GetMinAnimationFrame(), 0.25f);
    EXPECT_EQ(info->GetLastFrame(), 0.75f);
    sub->SetAnimationInfo(nullptr);
    EXPECT_EQ(info->GetRefCount(), 1);
    info->Release();
}

// A position track from (from) at frame 0 to (to) at frame 1.
CZelVVtx3List_AnimInfo* Track(const VTriple& from, const VTriple& to)
{
    CZelVVtx3List_AnimInfo* info = new CZelVVtx3List_AnimInfo();
    for (const auto& [time, p] : {std::pair<float, VTriple>{0.0f, from}, std::pair<float, VTriple>{1.0f, to}})
    {
        CZelVVtx3List_Keyframe* key = new CZelVVtx3List_Keyframe();
        key->SetTime(time);
        key->SetData(&p.x, 3);
        info->AddPositionKey(key);
    }
    return info;
}

TEST_F(Subdivision, AnimationFramesMoveThePartitionsThroughTheirTrack)
{
    ASSERT_NE(AddCube("wheel"), nullptr);
    CZelVSubdivisionInfo* sub = model->GetSubdivision("wheel");
    CZelVVtx3List_AnimInfo* info = Track(VTriple{0, 0, 0}, VTriple{10, 0, 0});
    sub->SetAnimationInfo(info);
    sub->SetSupportsAnimation(1);
    VTriple lo, hi;

    // A new node's range is 0..0: every frame evaluates at frame 0.
    sub->SetAnimationFrame(0.5f, 1);
    sub->GetBounds(lo, hi);
    EXPECT_TRUE(Near(lo, VTriple{0, 0, 0}));
    EXPECT_EQ(sub->GetAnimationFrame(), 0.5f);

    sub->SetMaxAnimationFrame(1);
    sub->SetAnimationFrame(0.5f, 1);
    sub->GetBounds(lo, hi);
    EXPECT_TRUE(Near(lo, VTriple{5, 0, 0}));
    EXPECT_TRUE(Near(hi, VTriple{6, 1, 1}));

    // A parent's motion is followed; the parent is held while the child needs it.
    CZelVVtx3List_AnimInfo* parent = Track(VTriple{0, 3, 0}, VTriple{0, 3, 0});
    parent->SetLastFrame(1);
    info->SetParent(parent);
    parent->Release();
    sub->SetAnimationFrame(0.5f, 1);
    sub->GetBounds(lo, hi);
    EXPECT_TRUE(Near(lo, VTriple{5, 3, 0}));
    info->Release();
}

TEST_F(Subdivision, MergeJoinsAlikePartitionsIntoOneIndexedPartition)
{
    ASSERT_NE(AddCube("box"), nullptr);
    ASSERT_NE(AddCube("box"), nullptr);
    CZelVSubdivisionInfo* sub = model->GetSubdivision("box");
    // The second cube sits two units along x.
    float shift[16];
    MatrixIdentity(shift);
    shift[12] = 2;
    sub->GetPartition(1)->SetMatrix(shift, nullptr, 1);
    const auto before = WorldTriangles(sub);
    ASSERT_EQ(before.size(), 24u);
    EXPECT_EQ(sub->HasLikePartitions(), 1);

    sub->MergeLikePartitions();

    ASSERT_EQ(sub->GetPartitionCount(), 1u);
    CZelVVtx3List_Partition* merged = sub->GetPartition(0);
    EXPECT_NE(merged->GetVtx3List()->GetIdxCount(), 0u);
    EXPECT_EQ(WorldTriangles(sub), before);
    EXPECT_EQ(sub->HasLikePartitions(), 0);
}

TEST_F(Subdivision, MergeLeavesUnlikeAndFacelessPartitionsAsTheyAre)
{
    // One of two cubes hidden: not alike, nothing merged.
    ASSERT_NE(AddCube("box"), nullptr);
    CZelVVtx3List_Partition* hidden = AddCube("box");
    hidden->SetVisible(0);
    CZelVSubdivisionInfo* box = model->GetSubdivision("box");
    EXPECT_EQ(box->HasLikePartitions(), 0);
    box->MergeLikePartitions();
    EXPECT_EQ(box->GetPartitionCount(), 2u);
    EXPECT_EQ(box->GetPartition(1), hidden);

    // Alike partitions over plain lists build no optimised faces: the group stays whole and the
    // scan ends.
    CZelVStateNode* node = model->GetFirstStateNode();
    CZelVVtx3List* a = PlainList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {});
    CZelVVtx3List* b = PlainList({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, {});
    node->AddVertexList(a);
    node->AddVertexList(b);
    CZelVSubdivisionInfo* plain = model->AddSubdivision("plain", a, 0, 0);
    plain->AddPartition(b, 0, 0, 0, nullptr, nullptr);
    ASSERT_EQ(plain->HasLikePartitions(), 1);
    plain->MergeLikePartitions();
    ASSERT_EQ(plain->GetPartitionCount(), 2u);
    EXPECT_EQ(plain->GetPartitionVtxList(0), a);
    EXPECT_EQ(plain->GetPartitionVtxList(1), b);
    EXPECT_EQ(a->GetVtxCount(), 3u);
}

TEST_F(Subdivision, MergeKeepsTheVerticesOfAListThatAnotherPartitionDraws)
{
    // Two halves of one cube list alike in "halves", and the whole list again in "whole"; an
    // empty range has no faces and stays.
    CZelVVtx3List_Partition* cube = AddCube("halves");
    ASSERT_NE(cube, nullptr);
    CZelVVtx3List* list = cube->GetVtx3List();
    CZelVSubdivisionInfo* halves = model->GetSubdivision("halves");
    cube->SetEnd(18);
    halves->AddPartition(list, 18, 36, 0, nullptr, nullptr);
    CZelVVtx3List_Partition* empty = halves->AddPartition(list, 5, 5, 0, nullptr, nullptr);
    model->AddSubdivision("whole", list, 0, 36);
    const auto before = WorldTriangles(model->GetSubdivision("whole"));

    halves->MergeLikePartitions();

    ASSERT_EQ(halves->GetPartitionCount(), 2u);
    EXPECT_EQ(halves->GetPartition(0), empty);
    EXPECT_NE(halves->GetPartition(1)->GetVtx3List(), list);
    EXPECT_EQ(WorldTriangles(halves), before);
    // The other subdivision still draws the whole cube from the old list.
    EXPECT_EQ(list->GetVtxCount(), 8u);
    EXPECT_EQ(list->GetIdxCount(), 36u);
    EXPECT_EQ(WorldTriangles(model->GetSubdivision("whole")), before);
}

TEST_F(Subdivision, ChangeStateMovesEveryPartitionToAnEqualStateOfTheModel)
{
    ASSERT_NE(AddCube("box"), nullptr);
    ASSERT_NE(AddCube("box"), nullptr);
    ASSERT_NE(AddCube("box"), nullptr);
    CZelVSubdivisionInfo* box = model->GetSubdivision("box");
    CZelVStateNode blended;
    blended.SetSrcBlend(ZEL_BLEND_SRC_ALPHA);
    blended.SetDstBlend(ZEL_BLEND_INV_SRC_ALPHA);
    box->ChangeState(&blended);
    box->ChangeState(nullptr);
    ASSERT_EQ(box->GetPartitionCount(), 3u);
    CZelVStateNode* target = model->FindMatchingState(&blended);
    ASSERT_NE(target, nullptr);
    EXPECT_NE(target, &blended);
    for (ZELDWORD n = 0; n < 3; ++n)
        EXPECT_EQ(box->GetPartitionVtxList(n)->GetStateNode(), target) << n;
}

TEST_F(Subdivision, ReleasingVertexDataOfAPlainListKeepsTheOtherRangesDrawingTheSame)
{
    struct Case
    {
        const char* what;
        std::vector<ZELWORD> indices; // empty: unindexed
        ZELDWORD vertexCountAfter;
    } cases[] = {
        {"indexed: later index values follow their vertices down", {0, 1, 2, 3, 4, 5, 6, 7, 8}, 6},
        {"unindexed: later vertices move down", {}, 6},
        {"indexed, a vertex shared with another range: only the indices go", {0, 1, 2, 2, 4, 5, 6, 7, 8}, 9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CZelVModel* m = engine->CreateModel();
        std::vector<VTriple> positions;
        for (int i = 0; i < 9; ++i)
            positions.push_back(VTriple{float(i), float(i * i), 1});
        CZelVVtx3List* list = PlainList(positions, c.indices);
        CZelVStateNode* node = new CZelVStateNode();
        m->AddState(node);
        node->AddVertexList(list);
        CZelVSubdivisionInfo* near = m->AddSubdivision("near", list, 0, 3);
        CZelVVtx3List_Partition* middle = near->AddPartition(list, 3, 6, 0, nullptr, nullptr);
        CZelVSubdivisionInfo* far = m->AddSubdivision("far", list, 6, 9);
        CZelVVtx3List_Partition* last = far->GetPartition(0);

        auto drawn = [&](CZelVVtx3List_Partition* p) {
            std::vector<VTriple> out;
            for (ZELDWORD j = p->GetStart(); j < p->GetEnd(); ++j)
                out.push_back(list->GetVtxAry()[c.indices.empty() ? j : list->GetIndices()[j]]);
            return out;
        };
        const std::vector<VTriple> firstBefore = drawn(near->GetPartition(0));
        const std::vector<VTriple> lastBefore = drawn(last);

        near->ReleasePartitionVertexData(middle);

        EXPECT_EQ(middle->GetVtx3List(), nullptr);
        EXPECT_EQ(list->GetVtxCount(), c.vertexCountAfter);
        EXPECT_EQ(list->GetIdxCount(), c.indices.empty() ? 0u : 6u);
        EXPECT_EQ(last->GetStart(), 3u);
        EXPECT_EQ(last->GetEnd(), 6u);
        const std::vector<VTriple> firstAfter = drawn(near->GetPartition(0));
        const std::vector<VTriple> lastAfter = drawn(last);
        ASSERT_EQ(lastAfter.size(), 3u);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_TRUE(Near(firstAfter[k], firstBefore[k]));
            EXPECT_TRUE(Near(lastAfter[k], lastBefore[k]));
        }
        engine->FreeModel(m);
    }
}

// A list of plain arrays is a shared mesh whose owner writes into the arrays (the level's domino
// model): a new state for one of its partitions takes the whole list, every partition with it.
TEST_F(Subdivision, APartitionOfASharedPlainListChangesStateWithTheWholeList)
{
    CZelVVtx3List* list = PlainList({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}}, {0, 1, 2, 2, 3, 4});
    CZelVStateNode* node = new CZelVStateNode();
    model->AddState(node);
    node->AddVertexList(list);
    CZelVSubdivisionInfo* sub = model->AddSubdivision("pair", list, 0, 3);
    CZelVVtx3List_Partition* first = sub->GetPartition(0);
    CZelVVtx3List_Partition* second = sub->AddPartition(list, 3, 6, 0, nullptr, nullptr);
    CZelVStateNode red(node, 0);
    red.SetDiffuse(Color4{1, 0, 0, 1});

    second->ChangeState(&red);

    EXPECT_EQ(first->GetVtx3List(), list);
    EXPECT_EQ(second->GetVtx3List(), list);
    EXPECT_EQ(list->GetStateNode()->Compare(&red), 0);
    EXPECT_EQ(second->GetStart(), 3u);
}

TEST_F(Subdivision, SaveWritesNameIdEnvironmentSwitchAndPartitions)
{
    CZelVSubdivisionInfo* sub = model->AddSubdivision("door", nullptr, 0, 0);
    sub->DeletePartition(ZELDWORD(0));
    sub->SetID(5);
    sub->SetEnvironmentMappingEnabled(1);
    CZelChunkSet* set = sub->Save(nullptr);
    const std::vector<std::uint8_t> bytes = Bytes(set);
    delete set;
    // Header: size 14 + 14 + 14, tag, "door", type 7; then two u32 records without names.
    const std::vector<std::uint8_t> expected = {
        42,   0, 0, 0, 0x50, 0x01, 0x00, 0xC0, 'd', 'o', 'o', 'r',  0,    7,    14,   0, 0, 0, 0x55, 0x01, 0x00,
        0xC0, 0, 3, 5, 0,    0,    0,    14,   0,   0,   0,   0x63, 0x01, 0x00, 0xC0, 0, 3, 1, 0,    0,    0,
    };
    EXPECT_EQ(bytes, expected);

    // Partitions follow in order as their own records, and a reader's records bring the ID and
    // the environment request back.
    ASSERT_NE(AddCube("door"), nullptr);
    ASSERT_NE(AddCube("door"), nullptr);
    set = sub->Save(nullptr);
    ZelChunkHeader root;
    const auto* raw = static_cast<const std::uint8_t*>(set->GetRawChunk());
    ASSERT_EQ(zelParseChunkHeader(raw, set->GetTotalSize(), root), ZEL_CHUNK_OK);
    std::vector<ZELDWORD> tags;
    CZelVSubdivisionInfo* read = model->ReadSubdivisionRecord(std::string(root.name, root.nameLength).c_str());
    for (std::size_t at = root.headerSize; at < root.size;)
    {
        ZelChunkHeader h;
        ASSERT_EQ(zelParseChunkHeader(raw + at, root.size - at, h), ZEL_CHUNK_OK);
        tags.push_back(h.tag);
        if (h.tag == ZEL_CHUNK_SUBDIVISION_ID)
        {
            EXPECT_EQ(read->ReadIDRecord(raw + at + h.headerSize, h.dataSize), 1);
        }
        if (h.tag == ZEL_CHUNK_SUBDIVISION_ENVMAP)
        {
            EXPECT_EQ(read->ReadEnvMappingRecord(raw + at + h.headerSize, h.dataSize), 1);
        }
        at += h.size;
    }
    delete set;
    const std::vector<ZELDWORD> expectedTags = {ZEL_CHUNK_SUBDIVISION_ID, ZEL_CHUNK_SUBDIVISION_ENVMAP,
                                                ZEL_CHUNK_PARTITION, ZEL_CHUNK_PARTITION};
    EXPECT_EQ(tags, expectedTags);
    EXPECT_STREQ(read->GetName(), "door");
    EXPECT_EQ(read->GetID(), 5u);
    EXPECT_EQ(read->GetNeedInitEnvMapping(), 1);
    EXPECT_EQ(read->GetEnvironmentMappingEnabled(), 0); // until the first environment update
}

} // namespace
