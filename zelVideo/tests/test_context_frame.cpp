// Frames of the render context: per-draw states, the choice of pass, batching, the order of the
// pass trees, the flush with its pass order, the render control, frame rates and the frame-info
// report.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>

#include "context_test_support.h"
#include "zelVFixedStateNode.h"
#include "zelVFont.h"
#include "zelVMaterial.h"
#include "zelVPass1Node.h"
#include "zelVPass3Node.h"
#include "zelVVtx3List.h"

using namespace zelVideoNamespace;

namespace
{

using ContextFrameTest = ContextTest;

// Draws after this are translucent and go to the blended pass, unless the transparent depth mask
// is set. The setting stays on the context, so a test that wants opaque draws again has to switch
// both factors back to ZEL_BLEND_OFF.
void Blend(CZelVContext* context)
{
    context->SrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    context->DstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
}

// Compares exactly, without a tolerance. That holds here because the expected colours are either
// copied unchanged or products of halves and quarters, which a float stores without rounding.
bool SameColour(const Color4& a, const Color4& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

TEST_F(ContextFrameTest, ModelStatesTakeLockedContextValuesAndMultiplyColoursByTheMaterial)
{
    CZelVMaterial* material = engine->CreateMaterial("tinted", nullptr, nullptr);
    material->SetAmbientColor(Color4{0.5f, 0.5f, 0.5f, 0.5f});
    material->SetDiffuseColor(Color4{1, 0.5f, 0.25f, 0.5f});
    CZelVStateNode model;
    model.SetAmbient(Color4{0.5f, 1, 1, 0.5f});
    model.SetDiffuse(Color4{1, 1, 1, 1});
    model.SetMaterial(material);
    model.SetCull(ZEL_CULL_BACK);
    model.SetDepth(ZEL_DEPTH_TEST);

    // Each channel is the model's colour times the material's: ambient (0.5, 1, 1, 0.5) times 0.5
    // gives (0.25, 0.5, 0.5, 0.25). The white diffuse leaves the material's own diffuse.
    CZelVStateNode* draw = context->CalculateModelState(&model);
    EXPECT_TRUE(SameColour(draw->GetAmbient(), Color4{0.25f, 0.5f, 0.5f, 0.25f}));
    EXPECT_TRUE(SameColour(draw->GetDiffuse(), Color4{1, 0.5f, 0.25f, 0.5f}));
    EXPECT_EQ(draw->GetCull(), ZEL_CULL_BACK);

    // Locked parts come from the context.
    context->CullFace(ZEL_CULL_NONE);
    // A locked colour is taken as it stands, without the material's factor: red stays 0.1 and does
    // not become 0.05. Depth is not in the lock mask, so it still comes from the model.
    context->SetMaterialColor(ZEL_MATCLR_AMBIENT, 0.1f, 0.2f, 0.3f, 0.4f);
    context->LockRenderState(ZEL_STATE_CULL | ZEL_STATE_COLORS);
    draw = context->CalculateModelState(&model);
    EXPECT_EQ(draw->GetCull(), ZEL_CULL_NONE);
    EXPECT_EQ(draw->GetDepth(), ZEL_DEPTH_TEST);
    EXPECT_TRUE(SameColour(draw->GetAmbient(), Color4{0.1f, 0.2f, 0.3f, 0.4f}));
    // The culling lock has to go before the mirror cases. While it holds, each result would be the
    // context's ZEL_CULL_NONE and the swap could not show.
    context->UnlockRenderState();

    // A mirror image swaps front and back culling.
    const std::pair<ECullState, ECullState> mirrored[] = {
        {ZEL_CULL_NONE, ZEL_CULL_NONE}, {ZEL_CULL_FRONT, ZEL_CULL_BACK}, {ZEL_CULL_BACK, ZEL_CULL_FRONT}};
    context->SetFrontFaceCCW(0);
    for (const auto& [own, drawn] : mirrored)
    {
        model.SetCull(own);
        EXPECT_EQ(context->CalculateModelState(&model)->GetCull(), drawn) << own;
    }
    // Puts the winding back, then detaches the material from the model and clears the computed
    // states before the test gives up its own reference to the material.
    context->SetFrontFaceCCW(1);
    model.SetMaterial(nullptr);
    context->ClearRenderData();
    material->Release();
}

// The state handed in sets no blending itself, so the blend factors seen in the first two results
// come from the calculation: once because of the material's zero-alpha setting, once because the
// mesh type is text. Only the text case also raises the ambient alpha.
TEST_F(ContextFrameTest, RasterizationStatesBlendZeroAlphaMaterialsAndGiveTextTheFontMaterial)
{
    CZelVMaterial* keyed = engine->CreateMaterial("keyed", nullptr, nullptr);
    keyed->SetZeroAlphaPelsTransparent(1);
    CZelVStateNode state;
    state.SetMaterial(keyed);
    state.SetAmbient(Color4{1, 1, 1, 0.5f});
    CZelVStateNode* draw = context->CalculateRasterizationState(ZEL_MESH_TRIANGLES, &state);
    EXPECT_EQ(draw->GetSrcBlend(), ZEL_BLEND_SRC_ALPHA);
    EXPECT_EQ(draw->GetDstBlend(), ZEL_BLEND_INV_SRC_ALPHA);
    EXPECT_EQ(draw->GetAmbient().a, 0.5f);

    // Text: the font's material, opaque colours when the state did not blend, alpha blending.
    CZelVFont font(engine);
    context->SetFont(&font);
    state.SetMaterial(nullptr);
    draw = context->CalculateRasterizationState(ZEL_MESH_TEXT, &state);
    EXPECT_EQ(draw->GetMaterial(), font.GetMaterial());
    EXPECT_EQ(draw->GetAmbient().a, 1.0f);
    EXPECT_EQ(draw->GetSrcBlend(), ZEL_BLEND_SRC_ALPHA);
    EXPECT_EQ(draw->GetDstBlend(), ZEL_BLEND_INV_SRC_ALPHA);
    // With its own blend factors set, the state counts as blended, so text keeps the ambient alpha
    // of 0.5 that was raised to 1 above.
    state.SetSrcBlend(ZEL_BLEND_ONE);
    state.SetDstBlend(ZEL_BLEND_ONE);
    EXPECT_EQ(context->CalculateRasterizationState(ZEL_MESH_TEXT, &state)->GetAmbient().a, 0.5f);
    // The font is a local object and ends with this test, so the context, which outlives it, must
    // let go of it first.
    context->SetFont(nullptr);
    context->ClearRenderData();
    keyed->Release();
}

// Works through one growing queue without clearing it, so the node counts add up: one opaque node,
// a second after a colour change, one blended node, then a third opaque node. Inserting a draw
// shifts the counts checked after it.
TEST_F(ContextFrameTest, PolygonsChooseTheirPassAndShareNodesAndListsUntilSomethingChanges)
{
    DrawTriangle();
    CZelVPass1Node* first = context->GetPolygonOpaqueNode();
    DrawTriangle();
    EXPECT_EQ(context->GetPolygonOpaqueNode(), first);
    EXPECT_EQ(context->GetPass1NodesInUse(), 1u);
    // Two triangles with nothing changed between them share one node and one list, hence 3 + 3 = 6
    // vertices.
    ASSERT_EQ(first->GetVtxListArray().GetSize(), 1u);
    EXPECT_EQ(first->GetVtxListArray()[0]->GetVtxCount(), 6u);

    context->SetMaterialColor(ZEL_MATCLR_AMBIENT, 1, 0, 0, 1);
    DrawTriangle();
    EXPECT_EQ(context->GetPass1NodesInUse(), 2u);

    Blend(context);
    DrawTriangle();
    // The current node of a pass is dropped once a draw goes to the other pass, although the nodes
    // already queued there stay in use.
    EXPECT_EQ(context->GetPolygonOpaqueNode(), nullptr);
    EXPECT_NE(context->GetPolygonBlendedNode(), nullptr);
    EXPECT_EQ(context->GetPass3NodesInUse(), 1u);
    // Blending is still on here. The mask alone sends the draw to the opaque pass, where the new
    // colour gives it a third node.
    context->SetTransparentDepthMask(1);
    context->SetMaterialColor(ZEL_MATCLR_AMBIENT, 0, 1, 0, 1);
    DrawTriangle();
    EXPECT_NE(context->GetPolygonOpaqueNode(), nullptr);
    EXPECT_EQ(context->GetPass1NodesInUse(), 3u);
    context->ClearRenderData();
}

// Joining appends vertices to an existing list. That is harmless for separate triangles, but two
// strips or fans run together would grow extra primitives between them, so these types need a list
// for each draw.
TEST_F(ContextFrameTest, StripsFansIndexedDrawsAndTextNeverJoinAndALockedMeshTypeReplacesEveryType)
{
    const EZelMeshType separate[] = {ZEL_MESH_LINE_STRIP, ZEL_MESH_TRIANGLE_STRIP, ZEL_MESH_TRIANGLE_FAN};
    for (EZelMeshType type : separate)
    {
        SCOPED_TRACE(type);
        context->ClearRenderData();
        DrawTriangle(type);
        DrawTriangle(type);
        EXPECT_EQ(context->GetPolygonOpaqueNode()->GetVtxListArray().GetSize(), 2u);
    }

    context->ClearRenderData();
    PolyVert vertices[3];
    Triangle(vertices);
    const ZELWORD indices[3] = {0, 1, 2};
    // Both draws have the same type and state and differ only in having indices, which is enough
    // to keep the second out of the first one's list.
    context->DrawPolygon(ZEL_MESH_TRIANGLES, 3, vertices, 3, indices);
    context->DrawPolygon(ZEL_MESH_TRIANGLES, 3, vertices, 0, nullptr);
    EXPECT_EQ(context->GetPolygonOpaqueNode()->GetVtxListArray().GetSize(), 2u);

    // Text computes its state each time, and so does the polygon after it.
    context->ClearRenderData();
    DrawTriangle();
    CZelVStateNode* before = context->GetPolygonDrawState();
    DrawTriangle(ZEL_MESH_TEXT);
    EXPECT_NE(context->GetPolygonDrawState(), before);
    // A full change mask makes the next polygon compute its whole state again, so it cannot pick
    // up the state that was worked out for the text.
    EXPECT_EQ(context->GetChangedStateMask(), ZEL_STATE_ALL);

    context->ClearRenderData();
    context->BeginRender();
    // The lock replaces the type before the choice to join is made. The fan, which would otherwise
    // start its own list, is added to the triangle's: 3 + 3 = 6 line vertices.
    context->LockRenderMesh(ZEL_MESH_LINES);
    DrawTriangle(ZEL_MESH_TRIANGLES);
    DrawTriangle(ZEL_MESH_TRIANGLE_FAN);
    context->EndRender();
    // Both became lines, so they even share one list.
    ASSERT_EQ(context->GetDraws().size(), 1u);
    EXPECT_EQ(context->GetDraws()[0].meshType, ZEL_MESH_LINES);
    EXPECT_EQ(context->GetDraws()[0].vertexCount, 6u);
    EXPECT_EQ(context->GetLockedRenderMesh(), ZEL_MESH_NONE); // the flush unlocked it
}

// Counts and arrays are given separately so that a row can make them disagree, such as three
// indices counted with no index array. The arrays themselves are the same in each row.
struct RefusedPolygon
{
    const char* name;
    long vertexCount;
    bool withVertices;
    long indexCount;
    bool withIndices;
};

TEST_F(ContextFrameTest, PolygonsWithoutReadableDataQueueNothing)
{
    const RefusedPolygon cases[] = {
        {"no vertices counted", 0, true, 0, false},
        {"negative vertex count", -3, true, 0, false},
        {"no vertex array", 3, false, 0, false},
        {"negative index count", 3, true, -1, true},
        {"indices counted but missing", 3, true, 3, false},
    };
    PolyVert vertices[3];
    Triangle(vertices);
    const ZELWORD indices[3] = {0, 1, 2};
    for (const RefusedPolygon& test : cases)
    {
        SCOPED_TRACE(test.name);
        context->ClearRenderData();
        context->DrawPolygon(ZEL_MESH_TRIANGLES, test.vertexCount, test.withVertices ? vertices : nullptr,
                             test.indexCount, test.withIndices ? indices : nullptr);
        // Both passes are checked, so a refused polygon cannot go unnoticed by landing in the
        // other one.
        EXPECT_EQ(context->GetPass1NodesInUse(), 0u);
        EXPECT_EQ(context->GetPass3NodesInUse(), 0u);
    }
}

// Blended draws depend on their order, so the tree must give them back as they were queued. Each
// draw gets its own number as ambient red, which forces a new state and also shows in the log
// which draw it was; whole numbers of this size are exact in a float.
TEST_F(ContextFrameTest, TreesAreWalkedInTheOrderStatesWereComputedPastSeveralPoolPages)
{
    constexpr int kDraws = 2100; // past two pages of the state pool
    context->BeginRender();
    Blend(context);
    for (int i = 0; i < kDraws; ++i)
    {
        context->SetMaterialColor(ZEL_MATCLR_AMBIENT, float(i), 0, 0, 1);
        DrawTriangle();
    }
    // Splits the frame into two runs, 0 to 2099 and 2100 to 4199. The second run fills trees that
    // were already drawn once, and the total of 4200 shows that nothing was lost or drawn twice.
    context->Flush("middle");
    for (int i = kDraws; i < 2 * kDraws; ++i)
    {
        context->SetMaterialColor(ZEL_MATCLR_AMBIENT, float(i), 0, 0, 1);
        DrawTriangle();
    }
    context->EndRender();

    const auto& draws = context->GetDraws();
    // Has to stop the test when it fails, since the loop below indexes up to this size.
    ASSERT_EQ(draws.size(), std::size_t(2 * kDraws));
    for (int i = 0; i < 2 * kDraws; ++i)
        ASSERT_EQ(draws[std::size_t(i)].ambient.r, float(i)) << "draw " << i;
}

TEST_F(ContextFrameTest, FlushDrawsThePassesInOrderWithCleanupAfterEachAndBlendedDepthReadOnly)
{
    context->BeginRender();
    Blend(context);
    context->DepthFunc(ZEL_DEPTH_TEST_WRITE);
    DrawTriangle();
    context->DepthFunc(ZEL_DEPTH_WRITE);
    DrawTriangle();
    // Both factors go off, so the third triangle is opaque. It is queued last to show that the
    // pass, not the queue order, decides when it is drawn.
    context->SrcBlendFunc(ZEL_BLEND_OFF);
    context->DstBlendFunc(ZEL_BLEND_OFF);
    DrawTriangle(); // opaque, queued last but drawn first
    // Left locked on purpose: the end of the frame has to clear it, which the check for a lock of
    // 0 below relies on.
    context->LockRenderState(ZEL_STATE_CULL);
    context->EndRender();

    // The two blended triangles differ in their depth function, so each loads its own state, while
    // the cleanup runs once for the whole pass.
    const std::vector<std::string> expected = {
        "LoadRenderState",    "Rasterize",       "PostPassCleanup",                                 // opaque
        "RenderShadows(0,0)", "PostPassCleanup",                                                    // first shadow
        "LoadRenderState",    "Rasterize",       "LoadRenderState", "Rasterize", "PostPassCleanup", // blended
        "RenderShadows(0,0)", "PostPassCleanup",                                                    // second shadow
    };
    EXPECT_EQ(context->GetCallLog(), expected);
    const auto& draws = context->GetDraws();
    ASSERT_EQ(draws.size(), 3u);
    // Blended draws lose their depth writing and keep the test: ZEL_DEPTH_TEST_WRITE becomes
    // ZEL_DEPTH_TEST, and ZEL_DEPTH_WRITE, which has no test, becomes ZEL_DEPTH_OFF.
    EXPECT_EQ(draws[1].depth, ZEL_DEPTH_TEST);
    EXPECT_EQ(draws[2].depth, ZEL_DEPTH_OFF);
    EXPECT_EQ(context->GetRenderStateLock(), 0u);
    EXPECT_EQ(context->IsRenderInProgress(), 0);

    // Soft shadows are prepared before the passes.
    context->SetShadowMode(ZEL_SHADOW_SOFT);
    // Without this the first entry would still be from the frame above. The new frame queues
    // nothing, so the preparation does not depend on there being draws.
    context->ClearLog();
    context->BeginRender();
    context->EndRender();
    ASSERT_FALSE(context->GetCallLog().empty());
    EXPECT_EQ(context->GetCallLog()[0], "PrepareSoftShadows");
}

TEST_F(ContextFrameTest, CancelRenderDrawsNothingAndReleasesTheRenderControl)
{
    context->BeginRender();
    DrawTriangle();
    context->CancelRender();
    EXPECT_EQ(context->IsRenderInProgress(), 0);
    EXPECT_EQ(context->GetRasterizeCount(), 0u);
    EXPECT_EQ(context->GetPass1NodesInUse(), 0u);

    // Taken again on the same thread: the control was released.
    context->BeginRender();
    context->EndRender();
    // Still zero after a complete second frame, so the cancelled triangle was thrown away and not
    // merely put off.
    EXPECT_EQ(context->GetRasterizeCount(), 0u);
}

TEST_F(ContextFrameTest, RenderControlIsHeldForTheFrameAndReleasedOnlyByTheContextThatTookIt)
{
    // Each other thread is let run a while once started; however long that is, it cannot take
    // the control while the frame or the other holder keeps it.
    std::atomic<int> acquired{0};
    std::atomic<bool> loaderStarted{false};
    context->BeginRender();
    // The thread reports that it has started before it asks for the control, because it may block
    // in that call and could not report afterwards.
    std::thread loader([&] {
        loaderStarted = true;
        engine->GetRenderControl(__FILE__, __LINE__);
        acquired = 1;
        engine->ReleaseRenderControl();
    });
    while (!loaderStarted.load())
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(acquired.load(), 0);
    context->EndRender();
    // Joining is only possible once EndRender has given the control back; before that the loader
    // is still waiting and the join would never return.
    loader.join();
    EXPECT_EQ(acquired.load(), 1);

    // A frame end that did not begin leaves another holder's control alone.
    engine->GetRenderControl(__FILE__, __LINE__);
    // No frame is open here, and this thread took the control straight from the engine. Neither
    // call may release it, which the waiting thread below proves by staying blocked.
    context->EndRender();
    context->CancelRender();
    std::atomic<int> second{0};
    std::atomic<bool> waiterStarted{false};
    std::thread waiter([&] {
        waiterStarted = true;
        engine->GetRenderControl(__FILE__, __LINE__);
        second = 1;
        engine->ReleaseRenderControl();
    });
    while (!waiterStarted.load())
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(second.load(), 0);
    engine->ReleaseRenderControl();
    waiter.join();
    EXPECT_EQ(second.load(), 1);
}

TEST_F(ContextFrameTest, TheEngineClearsTheContextItLeavesAndBindsMaterialsQueuedInsideAFrame)
{
    DrawTriangle();
    ASSERT_EQ(context->GetPass1NodesInUse(), 1u);
    CZelVContext* other = engine->CreateContext(nullptr);
    EXPECT_EQ(engine->SetContext(other), context);
    EXPECT_EQ(context->GetPass1NodesInUse(), 0u);
    // Makes the fixture's context current again before the frames below, and before the other
    // context is destroyed at the end.
    engine->SetContext(context);

    CZelVMaterial* material = engine->CreateMaterial("late", nullptr, nullptr);
    engine->SetUnboundMaterial(material);
    EXPECT_EQ(engine->GetUnboundMaterials().GetSize(), 1u); // waits for the next frame
    context->BeginRender();
    EXPECT_EQ(engine->GetUnboundMaterials().GetSize(), 0u);
    engine->SetUnboundMaterial(material);
    EXPECT_EQ(engine->GetUnboundMaterials().GetSize(), 0u); // bound at once inside the frame
    context->EndRender();
    material->Release();
    engine->DestroyContext(other);
}

// The rate is 1000 divided by the frame length, cut to a whole number: 100 to 116 is 16 long, and
// 62.5 becomes 62, while a length of 1001 gives 0. A length of zero, or an end before the start,
// gives 9999, which avoids the division by zero and the wrapped unsigned difference.
TEST(ContextFrameRate, WholeFramesPerSecondOfTheFrameLength)
{
    const struct
    {
        uint64_t start, end;
        unsigned rate;
    } cases[] = {{500, 500, 9999}, {100, 116, 62}, {0, 1001, 0}, {10, 11, 1000}, {20, 10, 9999}};
    for (const auto& test : cases)
        EXPECT_EQ(CZelVContext::ComputeFrameRate(test.start, test.end), test.rate) << test.start << " " << test.end;
}

TEST_F(ContextFrameTest, FrameInfoReportHoldsTheRequestAndTheFirstFramesFlushes)
{
    const CZelString path = CZelVContext::GetFrameInfoPath();
    // Removes a report from an earlier run, so that what is read back comes from this test.
    std::remove(path.GetString());
    context->LogFrameInfoString("left over from an earlier report");
    CZelString command("report frameinfo");
    // The request takes the same path as a typed command. It also drops the string logged just
    // before, which is why that string is missing from the expected lines.
    engine->OnConsoleRecv(console, command.GetWString(), ZEL_MSGFMT_TEXT, ZEL_MSG_COMMAND, ZEL_PRI_NORMAL, nullptr);
    EXPECT_EQ(context->GetDebugState(), ZEL_VDEBUG_FRAMEINFO);

    // Two identical frames run, but the report ends with the first. The list below therefore holds
    // three flushes, not six.
    for (int frame = 0; frame < 2; ++frame)
    {
        context->BeginRender();
        DrawTriangle();
        context->Flush("reason %s %n"); // written as it is, never as a format
        // Changing the fog flushes what is queued without giving a reason, which the report writes
        // as <unspecified>.
        context->SetFogDensity(0.5f);
        context->EndRender();
    }
    EXPECT_EQ(context->GetDebugState(), ZEL_VDEBUG_NONE);

    std::ifstream file(path.GetString());
    std::vector<std::string> texts;
    for (std::string line; std::getline(file, line);)
    {
        ASSERT_GE(line.size(), 2u);
        ASSERT_EQ(line.back(), '\r');
        const std::size_t close = line.find("] ");
        ASSERT_EQ(line[0], '[');
        ASSERT_NE(close, std::string::npos);
        // Cuts off the bracketed prefix and the trailing carriage return. For "[x] ab\r" the size
        // is 7 and close is 2, so the text starts at 4 and is 7 - 2 - 3 = 2 characters long. The
        // prefix itself is not compared.
        texts.push_back(line.substr(close + 2, line.size() - close - 3));
    }
    const std::vector<std::string> expected = {
        "*** NEW FRAME INFO REPORT REQUESTED ***",
        "* DEVICE FLUSH REQUESTED: reason %s %n",
        "* DEVICE FLUSH REQUESTED: <unspecified>",
        "* DEVICE FLUSH REQUESTED: EndRender",
    };
    EXPECT_EQ(texts, expected);
    std::remove(path.GetString());
}

} // namespace

#if ZEL_CHECKS
// A context belongs to the thread that created it: drawing from another one is a broken rule
// that stops a test run, not a draw that goes missing.
using ContextFrameDeathTest = ContextTest;

TEST_F(ContextFrameDeathTest, DrawingFromAnotherThreadStopsTheRun)
{
    // The threadsafe style starts the test program anew for each death check instead of only
    // forking it, which matters because the checked statement starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::function<void(CZelVContext*)> draws[] = {
        [](CZelVContext* c) { c->BeginRender(); },
        [](CZelVContext* c) { c->CallMesh(nullptr); },
        [](CZelVContext* c) { c->Print(0, 0, 0, "x", 0); },
        [](CZelVContext* c) { c->EndRender(); },
    };
    for (const auto& draw : draws)
    {
        // The statement runs in a child process, so the failed check ends only the child. The join
        // keeps that child waiting until the thread has made its call, and the pattern leaves the
        // method name open because each entry stops in a different one.
        EXPECT_DEATH(std::thread([&] { draw(context); }).join(),
                     "check failed: CZelVContext::[A-Za-z]+: draw only on the thread that created the context");
    }
    // The creating thread still draws.
    DrawTriangle();
    EXPECT_EQ(context->GetPass1NodesInUse(), 1u);
}
#endif
