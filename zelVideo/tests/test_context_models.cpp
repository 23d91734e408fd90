// Models queued by the render context: which partitions are queued, the state they are drawn
// with, reflection-only frames and mirror passes, and shadow receivers and casters.
#include <string>

#include "context_test_support.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVPass2Node.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"
#include "zelVariant.h"

using namespace zelVideoNamespace;

namespace
{

// Runs whole frames through a test context and checks the draws and calls it recorded. The fixture
// owns one model and one state node; AddTriangle hands that node over with the vertices, so a test
// sets the state first and adds triangles afterwards. Work is queued between BeginRender and
// EndRender, and the draws and the call log are read only after EndRender, when the queue has been
// worked off. Tests that run several frames call ClearLog before the next one, so that its counts
// do not include the last.
class ContextModelTest : public ContextTest
{
protected:
    void SetUp() override
    {
        // The base fixture has to come first: engine and context, used here and in TearDown, are
        // not members of this class.
        ContextTest::SetUp();
        model = engine->CreateModel();
        ASSERT_NE(model, nullptr);
        // 0 means lit, as the context stores the flag inverted (EnableLighting(1) gives 0). A test
        // that wants to see where a draw's value came from gives the context something else.
        state.SetLighting(0);
        state.SetCull(ZEL_CULL_BACK);
        state.SetDepth(ZEL_DEPTH_TEST);
    }

    void TearDown() override
    {
        // The context drops its render data while the model and material still exist; only then
        // are they released, and the base fixture goes last.
        context->ClearRenderData();
        model->Release();
        // Stays null unless the test called Material(), whose reference is given back here.
        if (material != nullptr)
            material->Release();
        ContextTest::TearDown();
    }

public:
    // A triangle inside the default view volume (identity matrices), at x offset dx.
    CZelVVtx3List_Partition* AddTriangle(const char* subdivision, float dx = 0.0f)
    {
        // With dx = 0.2 the corners are at x -0.3, 0.7 and 0.2, still between -1 and 1.
        const float positions[9] = {dx - 0.5f, -0.5f, -0.5f, dx + 0.5f, -0.5f, -0.5f, dx, 0.5f, -0.5f};
        return model->AddPolygonToModel(ZEL_MESH_TRIANGLES, 3, positions, nullptr, nullptr, nullptr, nullptr, 0,
                                        subdivision, 0, &state);
    }

    CZelVMaterial* Material(EMaterialMode mode)
    {
        // The member has room for one material, the one TearDown releases, so a test calls this at
        // most once.
        material = engine->CreateMaterial("model material", nullptr, nullptr);
        material->SetMaterialMode(mode);
        return material;
    }

    CZelVModel* model = nullptr;
    CZelVStateNode state;
    CZelVMaterial* material = nullptr;
};

// List and context disagree on purpose: the list is lit, culls back faces and tests depth, while
// the context is unlit, culls nothing and has depth off. The draw must show lighting 1 and ambient
// 0.5 from the context, but cull and depth from the list.
TEST_F(ContextModelTest, ModelsTakeTheContextsLightingAndUnderTheScreenLockKeepOnlyCullAndDepth)
{
    CZelVVtx3List_Partition* partition = AddTriangle("body");
    ASSERT_NE(partition, nullptr);
    context->EnableLighting(0); // unlit
    context->CullFace(ZEL_CULL_NONE);
    context->DepthFunc(ZEL_DEPTH_OFF);
    context->SetMaterialColor(ZEL_MATCLR_AMBIENT, 0.5f, 0.5f, 0.5f, 1);
    // Locked only after the setters above, because a setter whose bit is locked changes nothing.
    context->LockRenderState(120);
    context->GetFrameStatistics().Enable(1);
    context->BeginRender();
    context->CallMesh(model);
    // Read before EndRender: meshes and partitions are counted when CallMesh queues them, not when
    // they are drawn.
    EXPECT_EQ(context->GetFrameStatistics().GetMeshCount(), 1u);
    EXPECT_EQ(context->GetFrameStatistics().GetPartitionCount(), 1u);
    context->EndRender();

    ASSERT_EQ(context->GetDraws().size(), 1u);
    const auto& draw = context->GetDraws()[0];
    EXPECT_EQ(draw.partition, partition);
    EXPECT_EQ(draw.lighting, 1);
    EXPECT_EQ(draw.cull, ZEL_CULL_BACK);
    EXPECT_EQ(draw.depth, ZEL_DEPTH_TEST);
    EXPECT_EQ(draw.ambient.r, 0.5f);
}

// Ten draws come out: 0 to 2 from the first call, 3 to 5 from the second, the polygon at 6, and 7
// to 9 from the third.
TEST_F(ContextModelTest, RunsOfPartitionsDrawnAlikeShareOneStateLoadAndKeepTheirOrder)
{
    // Different names give three subdivisions with one partition each, which the check below walks
    // with GetNext.
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(AddTriangle(("box" + std::to_string(i)).c_str(), 0.1f * float(i)), nullptr);
    context->BeginRender();
    context->CallMesh(model);
    context->SetMaterialColor(ZEL_MATCLR_AMBIENT, 0.5f, 0.5f, 0.5f, 1);
    context->LockRenderState(ZEL_STATE_COLORS); // the next partitions come out differently
    context->CallMesh(model);
    context->UnlockRenderState();
    DrawTriangle(); // anything queued between ends a run
    context->CallMesh(model);
    context->EndRender();

    int loads = 0;
    for (const auto& call : context->GetCallLog())
        loads += call == "LoadRenderState" ? 1 : 0;
    // Loading the state for each draw would give 10 instead of 4.
    EXPECT_EQ(loads, 4); // three runs of partitions and the polygon
    const auto& draws = context->GetDraws();
    ASSERT_EQ(draws.size(), 10u);
    // Subdivisions are queued front to back: the last added comes first.
    const CZelVSubdivisionInfo* first = model->GetFirstSubdivision();
    for (int run : {0, 3, 7})
    {
        SCOPED_TRACE(run);
        const auto* subdivision = first;
        for (int i = 0; i < 3; ++i, subdivision = subdivision->GetNext())
            EXPECT_EQ(draws[std::size_t(run + i)].partition, subdivision->GetPartition(0));
    }
    // The ambient colour locked for the second call is what parts its run from the first, as
    // nothing else was queued between them.
    EXPECT_EQ(draws[3].ambient.r, 0.5f);
    EXPECT_EQ(draws[6].partition, nullptr); // the polygon
}

// One partition and one context serve all six cases, so each case sets visibility, range and the
// hidden-mesh switch anew.
TEST_F(ContextModelTest, PartitionsWithoutSomethingToDrawAreSkipped)
{
    CZelVVtx3List_Partition* partition = AddTriangle("body");
    ASSERT_NE(partition, nullptr);
    const struct
    {
        const char* name;
        int visible;
        int renderHidden;
        // The end is not part of the range, so 2 to 2 is empty. 0 and 0 is the exception: it
        // stands for the whole list and draws.
        ZELDWORD start, end;
        std::size_t draws;
    } cases[] = {
        {"whole list", 1, 0, 0, 0, 1},     {"range", 1, 0, 0, 3, 1},  {"empty range", 1, 0, 2, 2, 0},
        {"reversed range", 1, 0, 3, 1, 0}, {"hidden", 0, 0, 0, 3, 0}, {"hidden but hidden meshes drawn", 0, 1, 0, 3, 1},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        partition->SetVisible(test.visible);
        partition->SetStart(test.start);
        partition->SetEnd(test.end);
        context->RenderHiddenMeshes(test.renderHidden);
        context->ClearLog();
        context->BeginRender();
        context->CallMeshPartition(partition, 1);
        // A null partition is accepted and adds no draw, so the expected counts are those of the
        // call above.
        context->CallMeshPartition(nullptr, 1);
        context->EndRender();
        EXPECT_EQ(context->GetDraws().size(), test.draws);
    }
}

TEST_F(ContextModelTest, WholeModelsWithoutSubdivisionsQueueEveryListOfTheirStates)
{
    const VTriple positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    CZelVVtx3List view;
    // The view only borrows the array on the stack and must not free it when it goes.
    view.SetSelfDelete(0);
    view.SetVtxAry(const_cast<VTriple*>(positions));
    view.SetVtxCount(3);
    auto* list = new CZelVVtx3List(nullptr, &view, 1);
    auto* empty = new CZelVVtx3List();
    auto* node = new CZelVStateNode();
    node->AddVertexList(list);
    node->AddVertexList(empty);
    CZelVModel* whole = engine->CreateModel();
    // The lists now belong to the node and the node to the model; the test releases only the
    // model.
    whole->AddState(node);

    context->BeginRender();
    context->CallMesh(whole);
    context->CallMesh(nullptr);
    context->EndRender();
    // One draw from two lists and a null model: the list without vertices and the null call add
    // nothing.
    ASSERT_EQ(context->GetDraws().size(), 1u);
    EXPECT_EQ(context->GetDraws()[0].list, list);
    EXPECT_EQ(context->GetDraws()[0].partition, nullptr);
    // Without a partition the range is the list's own, up to its 3 vertices.
    EXPECT_EQ(context->GetDraws()[0].end, 3);
    whole->Release();
}

TEST_F(ContextModelTest, PartitionsOutOfViewAreDrawnOnlyInMirrorPassesAskedForByMirrorMaterials)
{
    state.SetMaterial(Material(ZEL_MATERIAL_MODE_PERFECT_MIRROR));
    ASSERT_NE(AddTriangle("mirror"), nullptr);
    // The triangle keeps the mirror material it was added with; only the fixture's node lets go of
    // it, before TearDown releases it.
    state.SetMaterial(nullptr);

    const struct
    {
        const char* name;
        int updateMirrors;
        int reflections;
        std::size_t mirrorDraws;
    } cases[] = {
        {"mirrors updated", 1, 1, 1},
        {"mirror updates off", 0, 1, 0},
        {"reflections off", 1, 0, 0},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        engine->SetProperty("UpdateMirrors", CZelVariant(test.updateMirrors));
        context->EnableReflections(test.reflections);
        context->ClearLog();
        context->BeginRender();
        // Moves the corners from x -0.5 to 0.5 over to 9.5 to 10.5, far beyond the volume's edge
        // at 1.
        context->Translate(10, 0, 0); // the partition is out of view when queued
        context->CallMesh(model);
        context->IdentityTransform(); // and inside the mirror view's frustum
        context->EndRender();
        std::size_t mirrorDraws = 0;
        for (const auto& draw : context->GetDraws())
        {
            // Out of view there is no main pass draw, so whatever was drawn has to come from a
            // mirror pass.
            EXPECT_EQ(draw.inMirrorPass, 1);
            ++mirrorDraws;
        }
        EXPECT_EQ(mirrorDraws, test.mirrorDraws);
    }

    // The same partition in view is drawn in the main pass as well.
    engine->SetProperty("UpdateMirrors", CZelVariant(1));
    // The last case turned reflections off, and without them there would be no mirror draw to
    // count.
    context->EnableReflections(1);
    context->ClearLog();
    context->BeginRender();
    context->CallMesh(model);
    context->EndRender();
    ASSERT_EQ(context->GetDraws().size(), 2u);
    // The mirror pass comes first, so its image exists when the main pass draws the mirror.
    EXPECT_EQ(context->GetDraws()[0].inMirrorPass, 1);
    EXPECT_EQ(context->GetDraws()[1].inMirrorPass, 0);
}

TEST_F(ContextModelTest, EnvironmentMirrorsAreRenderedAtTheFlushAndMirrorImagesSkipUnreflectedSubdivisions)
{
    state.SetMaterial(Material(ZEL_MATERIAL_MODE_ENV_MIRROR));
    ASSERT_NE(AddTriangle("chrome"), nullptr);
    context->BeginRender();
    context->CallMesh(model);
    context->EndRender();
    const auto& calls = context->GetCallLog();
    ASSERT_FALSE(calls.empty());
    // First in the log: the cube is rendered before the partition that reflects it is drawn.
    EXPECT_EQ(calls[0], "RenderEnvMirrorTextureCube");

    model->GetSubdivision("chrome")->SetAllowReflections(0);
    // Mirroring turns the winding of triangles round, so clockwise front faces mark a mirror
    // image. A subdivision that does not allow reflections is then left out, though it is in view.
    context->SetFrontFaceCCW(0);
    context->ClearLog();
    context->BeginRender();
    context->CallMesh(model);
    context->EndRender();
    EXPECT_TRUE(context->GetDraws().empty());
    context->SetFrontFaceCCW(1);
    // The node is a member and outlives TearDown, so it gives up the material before that is
    // released there.
    state.SetMaterial(nullptr);
}

// The receiver counts in both passes, the caster in one: an opaque partition casts in the first
// pass, a blended one in the second. Without a shadow mode, or with an unlit list, both numbers
// are 0 in both passes.
TEST_F(ContextModelTest, ShadowReceiversAndCastersComeFromTheMarkerListsOfLitPartitions)
{
    CZelVVtx3List_Partition* partition = AddTriangle("floor");
    ASSERT_NE(partition, nullptr);
    // The same partition is put in both marker lists, so it casts and receives at once.
    partition->GetCastShadowGroups().Add(1);
    partition->GetCaptureShadowGroups().Add(1);
    const struct
    {
        const char* name;
        EShadowMode mode;
        int blended;
        int unlitList;
        const char* firstShadowPass;
        const char* secondShadowPass;
    } cases[] = {
        {"opaque caster", ZEL_SHADOW_STENCIL, 0, 0, "RenderShadows(1,1)", "RenderShadows(1,0)"},
        {"blended caster", ZEL_SHADOW_STENCIL, 1, 0, "RenderShadows(1,0)", "RenderShadows(1,1)"},
        {"no shadows", ZEL_SHADOW_NONE, 0, 0, "RenderShadows(0,0)", "RenderShadows(0,0)"},
        {"unlit list", ZEL_SHADOW_STENCIL, 0, 1, "RenderShadows(0,0)", "RenderShadows(0,0)"},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        // The list's own state decides, whatever lighting the context draws with.
        partition->GetVtx3List()->GetStateNode()->SetLighting(test.unlitList);
        context->SetShadowMode(test.mode);
        // Locked blend factors make the partition's state blended.
        context->SrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
        context->DstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
        // With lock 0 the partition keeps its own blend factors and stays opaque, although the
        // context has the same factors set as in the blended case.
        context->LockRenderState(test.blended ? ZEL_STATE_SRCBLEND | ZEL_STATE_DSTBLEND : 0);
        context->ClearLog();
        context->BeginRender();
        context->CallMesh(model);
        context->EndRender();
        // Comparing the whole list checks the order of the two passes and that there is no third.
        std::vector<std::string> shadows;
        for (const auto& call : context->GetCallLog())
            if (call.rfind("RenderShadows", 0) == 0)
                shadows.push_back(call);
        EXPECT_EQ(shadows, (std::vector<std::string>{test.firstShadowPass, test.secondShadowPass}));
    }
}

} // namespace
