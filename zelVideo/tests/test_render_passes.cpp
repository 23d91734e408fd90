// Pass nodes and pass trees: the order in which trees hand states to the driver, the batching
// of polygons into temporary lists, the blended pass's depth mode and the per-frame arrays.
#include <algorithm>
#include <functional>
#include <random>

#include "render_test_support.h"
#include "zelFixedRenderArray.h"
#include "zelVFixedStateNode.h"
#include "zelVFixedVtx3List.h"
#include "zelVModel.h"
#include "zelVPass1Node.h"
#include "zelVPass3Node.h"
#include "zelVPassAVL.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List_Partition.h"

using namespace zelVideoNamespace;

namespace
{

using RenderPassTest = RenderTest;

// ---- Tree order -------------------------------------------------------------------------------

struct OrderCase
{
    const char* name;
    bool blended;
};

class PassTreeOrderTest : public RenderTest, public ::testing::WithParamInterface<OrderCase>
{};

// Every draw computes a state of its own; past two pool pages of states, with a flush between,
// the driver still receives them in the order they were drawn.
TEST_P(PassTreeOrderTest, StatesReachTheDriverInTheOrderTheyWereComputed)
{
    constexpr int kDraws = 3000;
    constexpr int kFlushAfter = 1500;
    if (GetParam().blended)
    {
        context->SrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
        context->DstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    }
    context->BeginRender();
    for (int i = 0; i < kDraws; ++i)
    {
        context->SetMaterialColor(ZEL_MATCLR_AMBIENT, float(i), 0, 0, 1);
        DrawTriangle(float(i));
        if (i + 1 == kFlushAfter)
            context->Flush("half way");
    }
    context->EndRender();

    const auto& draws = context->GetDraws();
    ASSERT_EQ(draws.size(), std::size_t(kDraws));
    for (int i = 0; i < kDraws; ++i)
    {
        ASSERT_EQ(draws[std::size_t(i)].ambient.r, float(i)) << "draw " << i;
        EXPECT_EQ(draws[std::size_t(i)].srcBlend != ZEL_BLEND_OFF, GetParam().blended);
    }
}

INSTANTIATE_TEST_SUITE_P(Trees, PassTreeOrderTest,
                         ::testing::Values(OrderCase{"Opaque", false}, OrderCase{"Blended", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Walks a subtree in order, checking the AVL invariants on the way; returns its height.
int CheckSubtree(const ZelVPass1Tree* node, std::vector<std::uint64_t>& keys)
{
    if (node == nullptr)
        return 0;
    const int left = CheckSubtree(node->GetLeft(), keys);
    keys.push_back(node->GetKey()->GetSequence());
    const int right = CheckSubtree(node->GetRight(), keys);
    const unsigned char expected =
        left == right ? ZelVPass1Tree::kEven : (left > right ? ZelVPass1Tree::kLeftHigh : ZelVPass1Tree::kRightHigh);
    EXPECT_LE(std::abs(left - right), 1);
    EXPECT_EQ(node->GetBalance(), expected);
    return 1 + std::max(left, right);
}

// Keys inserted in any order (every rotation case) leave a balanced tree walked in key order,
// and a second insertion of a key finds the node that holds its value.
TEST_F(RenderPassTest, TreeStaysBalancedAndOrderedWhateverTheInsertionOrder)
{
    constexpr int kKeys = 700;
    std::vector<CZelVFixedStateNode*> states;
    for (int i = 0; i < kKeys; ++i)
        states.push_back(new CZelVFixedStateNode());
    for (int i = 1; i < kKeys; ++i)
        ASSERT_LT(states[i - 1]->GetSequence(), states[i]->GetSequence());

    std::vector<CZelVFixedStateNode*> shuffled = states;
    std::mt19937 random(12345);
    std::shuffle(shuffled.begin(), shuffled.end(), random);

    CZelVPass1Node values[2] = {CZelVPass1Node(context), CZelVPass1Node(context)};
    ZelVPass1Tree* root = nullptr;
    for (std::size_t i = 0; i < shuffled.size(); ++i)
    {
        int grown = 0;
        CZelVPass1Node* value = &values[0];
        ZelVPass1Tree* node = ZelVPass1Tree::FindOrCreate(root, grown, shuffled[i], value);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(value, nullptr) << "a new key starts without a pass node";
        node->SetValue(&values[i % 2]);
    }

    std::vector<std::uint64_t> keys;
    const int height = CheckSubtree(root, keys);
    ASSERT_EQ(keys.size(), std::size_t(kKeys));
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_LE(height, 14); // 1.44 log2(700) rounded up

    for (std::size_t i = 0; i < shuffled.size(); ++i)
    {
        int grown = 1;
        CZelVPass1Node* value = nullptr;
        ZelVPass1Tree* node = ZelVPass1Tree::FindOrCreate(root, grown, shuffled[i], value);
        EXPECT_EQ(value, &values[i % 2]);
        EXPECT_EQ(grown, 0);
        EXPECT_EQ(ZelVPass1Tree::Find(root, shuffled[i]), node);
    }
    context->ClearRenderData();
}

// ---- Batching ---------------------------------------------------------------------------------

struct QueuedList
{
    EZelMeshType meshType;
    ZELDWORD vertices;
    ZELDWORD indices;
};

struct BatchCase
{
    const char* name;
    std::function<void(RenderTest&, CZelVContext*)> draw;
    std::vector<QueuedList> expected;
};

class BatchingTest : public RenderTest, public ::testing::WithParamInterface<BatchCase>
{};

void Draw(RenderTest&, CZelVContext* context, EZelMeshType type)
{
    const std::vector<PolyVert> v = RenderTest::Triangle(0);
    context->DrawPolygon(type, 3, v.data(), 0, nullptr);
}

void DrawIndexed(CZelVContext* context)
{
    static const ZELWORD kIndices[3] = {2, 1, 0};
    const std::vector<PolyVert> v = RenderTest::Triangle(9);
    context->DrawPolygon(ZEL_MESH_TRIANGLES, 3, v.data(), 3, kIndices);
}

TEST_P(BatchingTest, QueuesTheExpectedTemporaryLists)
{
    GetParam().draw(*this, context);
    const auto& draws = DrawQueued();
    ASSERT_EQ(draws.size(), GetParam().expected.size());
    for (std::size_t i = 0; i < draws.size(); ++i)
    {
        SCOPED_TRACE(i);
        const QueuedList& want = GetParam().expected[i];
        EXPECT_EQ(draws[i].meshType, want.meshType);
        EXPECT_EQ(draws[i].list->GetMeshType(), want.meshType);
        EXPECT_EQ(draws[i].list->GetVtxCount(), want.vertices);
        EXPECT_EQ(draws[i].list->GetIdxCount(), want.indices);
        EXPECT_EQ(draws[i].start, 0);
        EXPECT_EQ(draws[i].end, 0);
    }
}

const BatchCase kBatchCases[] = {
    {"TwoTrianglesShareOneList",
     [](RenderTest& t, CZelVContext* c) {
         Draw(t, c, ZEL_MESH_TRIANGLES);
         Draw(t, c, ZEL_MESH_TRIANGLES);
     },
     {{ZEL_MESH_TRIANGLES, 6, 0}}},
    {"TextureMatrixOfUnitTwoStartsANewList",
     [](RenderTest& t, CZelVContext* c) {
         Draw(t, c, ZEL_MESH_TRIANGLES);
         Draw(t, c, ZEL_MESH_TRIANGLES);
         c->SetMatrixMode(ZEL_MATRIX_TEXTURE);
         c->SetActiveMatrixUnit(2);
         c->Translate(0.5f, 0, 0);
         c->SetActiveMatrixUnit(0);
         c->SetMatrixMode(ZEL_MATRIX_MODELVIEW);
         Draw(t, c, ZEL_MESH_TRIANGLES);
     },
     {{ZEL_MESH_TRIANGLES, 6, 0}, {ZEL_MESH_TRIANGLES, 3, 0}}},
    {"ModelViewChangeStartsANewList",
     [](RenderTest& t, CZelVContext* c) {
         Draw(t, c, ZEL_MESH_TRIANGLES);
         c->Translate(1, 0, 0);
         Draw(t, c, ZEL_MESH_TRIANGLES);
     },
     {{ZEL_MESH_TRIANGLES, 3, 0}, {ZEL_MESH_TRIANGLES, 3, 0}}},
    {"StripsFansAndLineStripsNeverJoin",
     [](RenderTest& t, CZelVContext* c) {
         for (EZelMeshType type : {ZEL_MESH_TRIANGLE_STRIP, ZEL_MESH_TRIANGLE_FAN, ZEL_MESH_LINE_STRIP})
         {
             Draw(t, c, type);
             Draw(t, c, type);
         }
     },
     {{ZEL_MESH_TRIANGLE_STRIP, 3, 0},
      {ZEL_MESH_TRIANGLE_STRIP, 3, 0},
      {ZEL_MESH_TRIANGLE_FAN, 3, 0},
      {ZEL_MESH_TRIANGLE_FAN, 3, 0},
      {ZEL_MESH_LINE_STRIP, 3, 0},
      {ZEL_MESH_LINE_STRIP, 3, 0}}},
    {"AnIndexedDrawHasAListOfItsOwn",
     [](RenderTest& t, CZelVContext* c) {
         Draw(t, c, ZEL_MESH_TRIANGLES);
         DrawIndexed(c);
         Draw(t, c, ZEL_MESH_TRIANGLES);
         Draw(t, c, ZEL_MESH_TRIANGLES);
     },
     {{ZEL_MESH_TRIANGLES, 3, 0}, {ZEL_MESH_TRIANGLES, 3, 3}, {ZEL_MESH_TRIANGLES, 6, 0}}},
    {"ALockedMeshTypeReplacesEveryType",
     [](RenderTest& t, CZelVContext* c) {
         c->LockRenderMesh(ZEL_MESH_WIRE_TRIANGLES);
         Draw(t, c, ZEL_MESH_TRIANGLES);
         Draw(t, c, ZEL_MESH_TRIANGLE_STRIP);
     },
     {{ZEL_MESH_WIRE_TRIANGLES, 6, 0}}},
    {"AStateChangeStartsANewPassNode",
     [](RenderTest& t, CZelVContext* c) {
         Draw(t, c, ZEL_MESH_TRIANGLES);
         c->SetMaterialColor(ZEL_MATCLR_DIFFUSE, 1, 0, 0, 1);
         Draw(t, c, ZEL_MESH_TRIANGLES);
     },
     {{ZEL_MESH_TRIANGLES, 3, 0}, {ZEL_MESH_TRIANGLES, 3, 0}}},
    {"UnreadableDrawsQueueNothing",
     [](RenderTest&, CZelVContext* c) {
         const std::vector<PolyVert> v = RenderTest::Triangle(0);
         c->DrawPolygon(ZEL_MESH_TRIANGLES, 0, v.data(), 0, nullptr);
         c->DrawPolygon(ZEL_MESH_TRIANGLES, -3, v.data(), 0, nullptr);
         c->DrawPolygon(ZEL_MESH_TRIANGLES, 3, v.data(), -1, nullptr);
         c->DrawPolygon(ZEL_MESH_TRIANGLES, 3, nullptr, 0, nullptr);
     },
     {}},
};

INSTANTIATE_TEST_SUITE_P(Draws, BatchingTest, ::testing::ValuesIn(kBatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A joined list holds every draw's vertices in order, each field where the driver reads it.
TEST_F(RenderPassTest, JoinedListKeepsEveryVertexInOrder)
{
    for (int tag = 1; tag <= 3; ++tag)
        DrawTriangle(float(tag));
    const auto& draws = DrawQueued();
    ASSERT_EQ(draws.size(), 1u);
    auto* list = static_cast<CZelVFixedVtx3List*>(draws[0].list);
    ASSERT_EQ(list->GetVtxCount(), 9u);
    for (ZELDWORD i = 0; i < 9; ++i)
    {
        const PolyVert want = Triangle(float(i / 3 + 1))[i % 3];
        EXPECT_EQ(list->GetVtxAry()[i].x, want.pos.x);
        EXPECT_EQ(list->GetVtxAry()[i].y, want.pos.y);
        EXPECT_EQ(list->GetNormalAry()[i].z, 1.0f);
        EXPECT_EQ(list->GetTexCoordAry()[i].x, want.u);
        EXPECT_EQ(list->GetTexCoordAry()[i].y, want.v);
        EXPECT_EQ(list->GetColorAry()[i].r, want.color.r);
        EXPECT_EQ(list->GetColorAry()[i].g, want.color.g);
    }
    // Each list is drawn with the four texture matrices copied when it was queued.
    ASSERT_NE(draws[0].texture, nullptr);
    EXPECT_EQ(draws[0].texture[0], 1.0f);
    EXPECT_EQ(draws[0].texture[63], 1.0f);
}

// A record attaches to the latest temporary list of its mesh type, and a list carrying one is
// never joined: the next text or polygon of that type starts a list of its own.
TEST_F(RenderPassTest, DataRecordsStayWithTheirList)
{
    CZelVPass1Node node(context);
    int record = 0;
    node.SetDataEx(ZEL_MESH_TRIANGLES, &record);
    EXPECT_EQ(node.GetDataArray().GetSize(), 0u);

    const std::vector<PolyVert> v = Triangle(0);
    node.AddTemporaryVertexList(ZEL_MESH_TRIANGLES, 3, v.data(), 0, nullptr);
    node.SetDataEx(ZEL_MESH_LINES, &record);
    node.SetDataEx(ZEL_MESH_TRIANGLES, &record);
    node.AddTemporaryVertexList(ZEL_MESH_TRIANGLES, 3, v.data(), 0, nullptr);
    ASSERT_EQ(node.GetVtxListArray().GetSize(), 2u);
    EXPECT_EQ(node.GetDataArray()[0], &record);
    EXPECT_EQ(node.GetDataArray()[1], nullptr);
    EXPECT_EQ(node.GetVtxListArray()[1]->GetVtxCount(), 3u);
    context->ClearRenderData();
}

// ---- Blended pass -----------------------------------------------------------------------------

// The blended pass tests depth but never writes it; the opaque pass keeps the state's mode.
TEST_F(RenderPassTest, BlendedPassTurnsDepthWritesOff)
{
    const struct
    {
        EDepthState set;
        EDepthState blended;
    } cases[] = {{ZEL_DEPTH_TEST_WRITE, ZEL_DEPTH_TEST},
                 {ZEL_DEPTH_WRITE, ZEL_DEPTH_OFF},
                 {ZEL_DEPTH_TEST, ZEL_DEPTH_TEST},
                 {ZEL_DEPTH_OFF, ZEL_DEPTH_OFF}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.set));
        context->DepthFunc(c.set);
        context->SrcBlendFunc(ZEL_BLEND_OFF);
        context->DstBlendFunc(ZEL_BLEND_OFF);
        DrawTriangle(0);
        context->SrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
        context->DstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
        DrawTriangle(1);
        const auto& draws = DrawQueued();
        ASSERT_EQ(draws.size(), 2u);
        EXPECT_EQ(draws[0].depth, c.set);
        EXPECT_EQ(draws[1].depth, c.blended);
        context->ClearRenderData();
    }
}

// ---- Per-frame arrays -------------------------------------------------------------------------

// The first element takes eight blocks; the ninth doubles the storage and keeps the eight.
TEST_F(RenderPassTest, FixedRenderArrayGrowsByDoublingAndKeepsItsElements)
{
    T_ZELFixedRenderArray<void*> array;
    for (std::uintptr_t i = 1; i <= 9; ++i)
    {
        array.Add(reinterpret_cast<void*>(i));
        EXPECT_EQ(array.GetCapacity(), i <= 8 ? 8u : 16u);
    }
    ASSERT_EQ(array.GetSize(), 9u);
    for (std::uintptr_t i = 1; i <= 9; ++i)
        EXPECT_EQ(array[ZELDWORD(i - 1)], reinterpret_cast<void*>(i));
    array.Clear();
    EXPECT_EQ(array.GetSize(), 0u);
    EXPECT_EQ(array.GetCapacity(), 0u);

    T_ZELFixedRenderArray<EZelMeshType> types;
    for (int i = 0; i < 20; ++i)
        types.Add(EZelMeshType(i % 8));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(types[ZELDWORD(i)], EZelMeshType(i % 8));
}

// ---- Partition frames -------------------------------------------------------------------------

// A model of two single-triangle subdivisions: "near" at the origin, inside the frustum of the
// identity matrices, and "far" well outside it.
class PassFrameTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        model = new CZelVModel(engine);
        CZelVStateNode state;
        const float nearTriangle[9] = {0, 0, 0, 0.5f, 0, 0, 0, 0.5f, 0};
        const float farTriangle[9] = {100, 0, 0, 100.5f, 0, 0, 100, 0.5f, 0};
        const ZELWORD indices[3] = {0, 1, 2};
        nearPartition = model->AddPolygonToModel(ZEL_MESH_TRIANGLES, 3, nearTriangle, nullptr, nullptr, nullptr,
                                                 indices, 3, "near", 0, &state);
        farPartition = model->AddPolygonToModel(ZEL_MESH_TRIANGLES, 3, farTriangle, nullptr, nullptr, nullptr, indices,
                                                3, "far", 0, &state);
        ASSERT_NE(nearPartition, nullptr);
        ASSERT_NE(farPartition, nullptr);
    }

    void TearDown() override
    {
        context->ClearRenderData();
        model->Release();
        RenderTest::TearDown();
    }

    std::vector<CZelVVtx3List_Partition*> Render(CZelVPass1Node& node, int mirror)
    {
        context->SetRenderingPerfectMirror(mirror);
        context->ClearLog();
        CZelVFixedStateNode* state = new CZelVFixedStateNode();
        node.Render(state);
        context->SetRenderingPerfectMirror(0);
        std::vector<CZelVVtx3List_Partition*> drawn;
        for (const auto& draw : context->GetDraws())
            drawn.push_back(draw.partition);
        return drawn;
    }

    CZelVModel* model = nullptr;
    CZelVVtx3List_Partition* nearPartition = nullptr;
    CZelVVtx3List_Partition* farPartition = nullptr;
};

// Outside mirror passes every view frame is drawn, untested, and no reflection-only frame; in a
// mirror pass frames outside the frustum are skipped and the reflection-only ones join.
TEST_F(PassFrameTest, ReflectionOnlyFramesAndFrustumTestsBelongToMirrorPasses)
{
    CZelVPass1Node node(context);
    node.AddPermanentVertexList(nearPartition, 1);
    node.AddPermanentVertexList(farPartition, 1);
    node.AddPermanentVertexList(nearPartition, 0);
    node.AddPermanentVertexList(farPartition, 0);

    using List = std::vector<CZelVVtx3List_Partition*>;
    EXPECT_EQ(Render(node, 0), (List{nearPartition, farPartition}));
    EXPECT_EQ(Render(node, 1), (List{nearPartition, nearPartition}));

    // The blended pass draws its view frames only, never testing them.
    CZelVPass3Node blended(context);
    blended.AddPermanentVertexList(farPartition, 1);
    blended.AddPermanentVertexList(nearPartition, 0);
    EXPECT_EQ(Render(blended, 1), (List{farPartition}));
}

// A frame's range is its partition's; a partition of start and end 0 draws its whole list.
TEST_F(PassFrameTest, FrameOfAnEmptyRangeDrawsTheWholeList)
{
    CZelVPass1Node node(context);
    node.AddPermanentVertexList(nearPartition, 1);
    context->LockRenderMesh(ZEL_MESH_POINTS);
    node.AddPermanentVertexList(farPartition, 1);
    context->UnlockRenderMesh();
    farPartition->SetStart(0);
    farPartition->SetEnd(0);
    nearPartition->SetStart(0);
    nearPartition->SetEnd(2);
    Render(node, 0);
    const auto& draws = context->GetDraws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].start, 0);
    EXPECT_EQ(draws[0].end, 2);
    EXPECT_EQ(draws[0].meshType, ZEL_MESH_TRIANGLES);
    EXPECT_EQ(draws[1].start, 0);
    EXPECT_EQ(draws[1].end, 3);
    EXPECT_EQ(draws[1].meshType, ZEL_MESH_POINTS) << "the mesh type locked at queue time";
}

// While the environment cube renders, subdivisions in view start the environment mapping their
// file asked for and their mirror looks out from the centre of their bounds; nothing happens
// outside that pass or for subdivisions out of view.
TEST_F(PassFrameTest, EnvironmentMapsUpdateOnlyForViewFramesInTheCubePass)
{
    CZelVSubdivisionInfo* nearSubdivision = nearPartition->GetSubInfo();
    CZelVSubdivisionInfo* farSubdivision = farPartition->GetSubInfo();
    nearSubdivision->SetNeedInitEnvMapping(1);
    farSubdivision->SetNeedInitEnvMapping(1);
    CZelVPass1Node node(context);
    node.AddPermanentVertexList(nearPartition, 1);
    node.AddPermanentVertexList(farPartition, 1);

    node.UpdateEnvironmentMaps();
    EXPECT_EQ(nearSubdivision->GetEnvironmentMappingEnabled(), 0) << "not in the cube pass";

    context->SetRenderingEnvMirror(1);
    node.UpdateEnvironmentMaps();
    context->SetRenderingEnvMirror(0);
    EXPECT_EQ(nearSubdivision->GetNeedInitEnvMapping(), 0);
    EXPECT_EQ(nearSubdivision->GetEnvironmentMappingEnabled(), 1);
    ASSERT_NE(nearSubdivision->GetEnvMirror(), nullptr);
    // The test mirror's update clears the face scheduled for it.
    nearSubdivision->GetEnvMirror()->SetScheduledUpdateTarget(2);
    context->SetRenderingEnvMirror(1);
    node.UpdateEnvironmentMaps();
    context->SetRenderingEnvMirror(0);
    EXPECT_EQ(nearSubdivision->GetEnvMirror()->GetScheduledUpdateTarget(), -1);
    EXPECT_FLOAT_EQ(context->GetEnvViewMatrix()[12], -0.25f);
    EXPECT_FLOAT_EQ(context->GetEnvViewMatrix()[13], -0.25f);
    EXPECT_EQ(farSubdivision->GetNeedInitEnvMapping(), 1) << "out of view";
    EXPECT_EQ(farSubdivision->GetEnvironmentMappingEnabled(), 0);
}

} // namespace
