// The gfx drawing facade reaches the engine and its current context, and the library's
// per-frame pools serve the per-frame objects and are emptied with the frame.
#include <algorithm>
#include <cmath>

#include "render_test_support.h"
#include "zelFixedRenderArray.h"
#include "zelVFixedStateNode.h"
#include "zelVFixedVtx3List.h"
#include "zelVFont.h"
#include "zelVideoInterface.h"

using namespace zelVideoNamespace;

namespace
{

class VideoInterfaceTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        gfx.SetVideoEngine(engine);
    }

    CZelVideoInterface gfx;
};

TEST_F(VideoInterfaceTest, EngineOperationsReachTheEngine)
{
    EXPECT_EQ(gfx.gfxGetContext(), context);
    CZelVContext* other = gfx.gfxCreateContext(nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(gfx.gfxSetContext(other), context);
    EXPECT_EQ(gfx.gfxGetContext(), other);
    gfx.gfxSetContext(context);
    gfx.gfxDestroyContext(other);
    CZelVFont* font = gfx.gfxCreateFont();
    ASSERT_NE(font, nullptr);
    font->Release();
    // Loading without a stream: the empty model type still gives a model, a font needs its sheet.
    CZelVModel* model = gfx.gfxLoadModel(nullptr, 0, "empty", ZEL_MODEL_EMPTY, 0);
    ASSERT_NE(model, nullptr);
    engine->FreeModel(model);
    EXPECT_EQ(gfx.gfxLoadFont(nullptr, 0, 0), nullptr);
    const auto& log = engine->GetCallLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "DestroyContext"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "CreateFont"), log.end());
    EXPECT_STREQ(gfx.gfxGetSupportedModelFormats(), "3DS Files (.3ds)|*.3ds||");
    EXPECT_EQ(gfx.gfxGetMaterial("no such material"), nullptr);

    // A copy of the facade draws through the same engine.
    CZelVideoInterface copy = gfx;
    EXPECT_EQ(copy.GetVideoEngine(), engine);
}

TEST_F(VideoInterfaceTest, StateSettersReachTheCurrentContext)
{
    gfx.gfxEnableLighting(0);
    gfx.gfxCullFace(ZEL_CULL_FRONT);
    gfx.gfxDepthFunc(ZEL_DEPTH_OFF);
    gfx.gfxSrcBlendFunc(ZEL_BLEND_ONE);
    gfx.gfxDstBlendFunc(ZEL_BLEND_SRC_COLOR);
    gfx.gfxMaterialColor(ZEL_MATCLR_SPECULAR, 0.1f, 0.2f, 0.3f, 0.4f);
    gfx.gfxSetTransparentDepthMask(1);
    gfx.gfxEnableTextures(0);
    gfx.SetFontXScale(2.5f);
    gfx.SetFontYScale(3.5f);
    gfx.SetFontStyle(4);
    gfx.gfxSetViewport(1, 2, 300, 200);

    const CZelVStateNode& state = context->GetCurrentState();
    EXPECT_EQ(state.GetLighting(), 1);
    EXPECT_EQ(state.GetCull(), ZEL_CULL_FRONT);
    EXPECT_EQ(state.GetDepth(), ZEL_DEPTH_OFF);
    EXPECT_EQ(state.GetSrcBlend(), ZEL_BLEND_ONE);
    EXPECT_EQ(state.GetDstBlend(), ZEL_BLEND_SRC_COLOR);
    EXPECT_EQ(state.GetSpecular().b, 0.3f);
    EXPECT_EQ(context->GetTransparentDepthMask(), 1);
    EXPECT_EQ(context->GetTexturesEnabled(), 0);
    EXPECT_EQ(gfx.GetFontXScale(), 2.5f);
    EXPECT_EQ(gfx.GetFontYScale(), 3.5f);
    EXPECT_EQ(context->GetFontStyle(), 4);
    ZELLONG x = 0, y = 0, w = 0, h = 0;
    gfx.gfxGetViewport(x, y, w, h);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200);
    EXPECT_FLOAT_EQ(gfx.gfxGetViewportAspect(), 1.5f);

    gfx.gfxPushState();
    EXPECT_EQ(context->GetStateDepth(), 1);
    gfx.gfxCullFace(ZEL_CULL_NONE);
    gfx.gfxPopState();
    EXPECT_EQ(context->GetCurrentState().GetCull(), ZEL_CULL_FRONT);
}

// A locked material ignores gfxMaterial until the lock is lifted.
TEST_F(VideoInterfaceTest, LockedRenderStateKeepsTheMaterial)
{
    CZelVMaterial* material = reinterpret_cast<CZelVMaterial*>(0x1000); // never dereferenced
    gfx.gfxLockRenderState(ZEL_STATE_MATERIAL);
    gfx.gfxMaterial(material);
    EXPECT_EQ(context->GetCurrentState().GetMaterial(), nullptr);
    gfx.gfxUnlockRenderState();
    gfx.gfxMaterial(material);
    EXPECT_EQ(context->GetCurrentState().GetMaterial(), material);
    gfx.gfxMaterial(nullptr);
}

// Wire-frame locked for two draws: both are wire-frame; later draws use their own type again,
// and the state lock mask is untouched.
TEST_F(VideoInterfaceTest, LockedRenderMeshAppliesUntilUnlocked)
{
    const std::vector<PolyVert> v = Triangle(0);
    gfx.gfxLockRenderMesh(ZEL_MESH_WIRE_TRIANGLES);
    gfx.gfxDrawPolygon(ZEL_MESH_TRIANGLES, 3, v.data());
    gfx.gfxDrawPolygon(ZEL_MESH_LINES, 3, v.data());
    gfx.gfxUnlockRenderMesh();
    gfx.gfxTranslate(1, 0, 0); // keeps the next draw out of the wire-frame list
    gfx.gfxDrawPolygon(ZEL_MESH_TRIANGLES, 3, v.data(), 0, nullptr);
    EXPECT_EQ(context->GetRenderStateLock(), 0u);

    const auto& draws = DrawQueued();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].meshType, ZEL_MESH_WIRE_TRIANGLES);
    EXPECT_EQ(draws[0].list->GetVtxCount(), 6u);
    EXPECT_EQ(draws[1].meshType, ZEL_MESH_TRIANGLES);
}

TEST_F(VideoInterfaceTest, MatrixOperationsReachTheCurrentMatrix)
{
    gfx.gfxTranslate(1, 2, 3);
    EXPECT_EQ(gfx.gfxGetMatrix(ZEL_MATRIX_MODELVIEW)[12], 1);
    gfx.gfxPushMatrix();
    gfx.gfxScale(2, 2, 2);
    EXPECT_EQ(gfx.gfxGetMatrix(ZEL_MATRIX_MODELVIEW)[0], 2);
    gfx.gfxPopMatrix();
    EXPECT_EQ(gfx.gfxGetMatrix(ZEL_MATRIX_MODELVIEW)[0], 1);
    gfx.gfxLoadIdentity();
    EXPECT_EQ(gfx.gfxGetMatrix(ZEL_MATRIX_MODELVIEW)[12], 0);

    // gfxSetMatrix replaces the matrix of the context's current mode.
    float m[16] = {};
    for (int i = 0; i < 16; ++i)
        m[i] = float(i + 1);
    gfx.gfxSetMatrixMode(ZEL_MATRIX_PROJECTION);
    gfx.gfxSetMatrix(m);
    EXPECT_EQ(context->GetCurrentProjMatrix()[5], 6);
    EXPECT_EQ(context->GetCurrentModelMatrix()[5], 1);
    gfx.gfxOrtho(-1, 1, -1, 1, -1, 1);
    EXPECT_EQ(context->GetCurrentProjMatrix()[0], 1);
    EXPECT_EQ(context->GetCurrentProjMatrix()[10], -1);

    gfx.gfxSetMatrixMode(ZEL_MATRIX_TEXTURE);
    gfx.gfxSetActiveMatrixUnit(3);
    EXPECT_EQ(gfx.gfxGetActiveMatrixUnit(), 3u);
    gfx.gfxSetMatrixMode(ZEL_MATRIX_MODELVIEW);
    EXPECT_EQ(gfx.gfxGetActiveMatrixUnit(), 0u);
}

// The facade names the view matrix before the projection; the context wants them the other way
// round, and the ray must come out of the view, not the projection.
TEST_F(VideoInterfaceTest, RayFromViewportPassesTheMatricesByMeaning)
{
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // A view turned a quarter about y: looking down -z in the eye is looking down -x or +x.
    const float turned[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    VTriple ray{0, 0, 0};
    gfx.gfxGetRayFromViewport(0, 0, &ray, turned, identity, 1, 10);
    EXPECT_NEAR(std::fabs(ray.x), 1, 1e-5);
    EXPECT_NEAR(ray.z, 0, 1e-5);
}

TEST_F(VideoInterfaceTest, DrawingAndFramesReachTheContext)
{
    gfx.gfxBeginRender();
    EXPECT_EQ(context->IsRenderInProgress(), 1);
    gfx.gfxDrawRectangle(10, 20, 110, 70, 0);
    gfx.gfxPrint(1, 2, 3, 4, 5, "box", 0x80);
    const auto& draws = DrawQueued();
    ASSERT_EQ(draws.size(), 2u);
    // The rectangle covers x 10 to 110 and y 20 to 70.
    const CZelVVtx3List* rectangle = draws[0].list;
    ASSERT_EQ(rectangle->GetVtxCount(), 6u);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (ZELDWORD i = 0; i < 6; ++i)
    {
        const VTriple p = rectangle->GetVtxAry()[i];
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    EXPECT_EQ(minX, 10);
    EXPECT_EQ(maxX, 110);
    EXPECT_EQ(minY, 20);
    EXPECT_EQ(maxY, 70);
    // The print's box runs from the point to the point plus the size.
    const auto* record = static_cast<const _RASTER_TEXT_PARAMS*>(draws[1].data);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->x1, 1);
    EXPECT_EQ(record->y1, 2);
    EXPECT_EQ(record->x2, 5);
    EXPECT_EQ(record->y2, 7);
    EXPECT_EQ(record->z2, 3);

    context->ClearLog();
    gfx.gfxFlush("facade");
    EXPECT_EQ(context->GetDraws().size(), 2u);
    gfx.gfxEndRender();
    EXPECT_EQ(context->IsRenderInProgress(), 0);

    context->ClearLog();
    gfx.gfxBeginRender();
    gfx.gfxDrawRectangle(VDouble{0, 0}, VDouble{1, 1}, 0);
    gfx.gfxCancelRender();
    EXPECT_EQ(context->IsRenderInProgress(), 0);
    EXPECT_TRUE(context->GetDraws().empty()) << "a cancelled frame draws nothing";
}

// ---- Library pools ----------------------------------------------------------------------------

// Per-frame objects come from the library's pools: after the frame's data is cleared the same
// blocks serve again, and state numbers keep growing across frames.
TEST_F(VideoInterfaceTest, PerFrameObjectsComeFromPoolsEmptiedWithTheFrame)
{
    context->ClearRenderData();
    CZelVFixedStateNode* state = new CZelVFixedStateNode();
    CZelVFixedVtx3List* list = new CZelVFixedVtx3List();
    auto* array = new T_ZELFixedRenderArray<void*>();
    array->Add(list);
    void* const blocks = &(*array)[0];
    const std::uint64_t firstSequence = state->GetSequence();
    EXPECT_EQ(list->GetSelfDelete(), 0);
    EXPECT_EQ(list->GetVertexHeap(), nullptr);
    EXPECT_EQ(state->GetSelfDelete(), 0);

    context->ClearRenderData();
    CZelVFixedStateNode* again = new CZelVFixedStateNode();
    CZelVFixedVtx3List* listAgain = new CZelVFixedVtx3List();
    auto* arrayAgain = new T_ZELFixedRenderArray<void*>();
    arrayAgain->Add(listAgain);
    EXPECT_EQ(again, state);
    EXPECT_EQ(listAgain, list);
    EXPECT_EQ(arrayAgain, array);
    EXPECT_EQ(&(*arrayAgain)[0], blocks);
    EXPECT_GT(again->GetSequence(), firstSequence);
    context->ClearRenderData();
}

// A frame whose render arrays outgrow a pool page, one of them past a page on its own, takes
// the same blocks frame after frame: the pools stop growing once they have served one frame.
TEST_F(VideoInterfaceTest, FramePoolsServeTheSameBlocksEveryFrame)
{
    auto frame = [&] {
        std::vector<void*> blocks;
        auto* big = new T_ZELFixedRenderArray<void*>();
        for (int i = 0; i < 1500; ++i)
            big->Add(nullptr);
        blocks.push_back(&(*big)[0]);
        for (int a = 0; a < 3000; ++a)
        {
            auto* small = new T_ZELFixedRenderArray<void*>();
            small->Add(nullptr);
            blocks.push_back(&(*small)[0]);
            blocks.push_back(new CZelVFixedStateNode());
        }
        context->ClearRenderData();
        return blocks;
    };
    frame();
    const std::vector<void*> second = frame();
    const std::vector<void*> third = frame();
    EXPECT_EQ(second, third);
}

} // namespace
