// The video module over the headless video driver: each operation reaches the engine, the
// engine's current context (asked for anew each time), a light or a model; null handles and a
// missing context get the operation's failure value.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "TxChunkSet.h"
#include "TxStream.h"
#include "TxZelVideoModule.h"
#include "zelVContext.h"
#include "zelVFindPoly.h"
#include "zelVLight.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVTestContext.h"
#include "zelVTestDriver.h"
#include "zelVideoInit.h"

namespace
{
// The identity as 16 floats with the translation in elements 12 to 14, the layout the other
// matrices in these tests use too.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A right triangle in the plane z = 0 with its corners at (0,0), (1,0) and (0,1), moved by offset.
std::vector<TXVtx3> Triangle(float offset = 0.0f)
{
    // The offset is added to x and y alike, so an offset of 5 gives (5,5), (6,5) and (5,6) while z
    // stays 0. The corners run counterclockwise seen from +z, which agrees with the normal (0, 0,
    // 1).
    const float corners[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    std::vector<TXVtx3> out;
    for (const auto& corner : corners)
        out.push_back(TXVtx3{{corner[0] + offset, corner[1] + offset, 0}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}});
    return out;
}

// Compares exactly, without a tolerance, so it suits matrices that were stored unchanged or built
// from small whole numbers. Both pointers must lead to 16 floats; gfxGetMatrix answers null when
// no context is current, so call this on its result only while one is.
bool SameMatrix(const float* a, const float* b)
{
    for (int i = 0; i < 16; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}
} // namespace

// Builds one engine with two contexts and a module on top, with the first context current. The
// second one stands by so that a test can show that nothing landed there. A test that changes the
// current context has to leave a living context or none behind, because TearDown destroys both of
// these.
class VideoModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zelVideoInit();
        engine = new CZelVTestEngine();
        first = static_cast<CZelVTestContext*>(engine->CreateContext(nullptr));
        second = static_cast<CZelVTestContext*>(engine->CreateContext(nullptr));
        engine->SetContext(first);
        // The module is made while the first context is current. The tests then switch contexts
        // under it, so a module that remembered the context from this moment would fail them.
        video = new CTxZelVideoModule(engine);
    }

    // Goes backwards through SetUp. The module leaves the engine's reference count alone, so
    // nothing but this order keeps the engine alive while the module still exists.
    void TearDown() override
    {
        video->Release();
        // No context may be current while the two are destroyed, or the engine would be left
        // pointing at a dead one.
        engine->SetContext(nullptr);
        engine->DestroyContext(first);
        engine->DestroyContext(second);
        engine->Destroy();
        engine->Release();
        zelVideoDestroy();
    }

    // A new model with the triangle in the named part (offset moves it).
    void* ModelWithTriangle(const char* part = "Part", float offset = 0.0f)
    {
        // With no stream, a size of 0 and TXMODEL_EMPTY there is nothing to read, and the result
        // is a model to attach polygons to. The caller has to give it back with gfxFreeModel.
        void* model = video->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 1, nullptr);
        std::vector<TXVtx3> vertices = Triangle(offset);
        // Three vertices with an index count of 0 and no index list: the corners are taken in the
        // order they are stored.
        video->gfxAttachPolygonToModel(model, TXPOLY_TRIANGLES, 3, vertices.data(), 0, nullptr, part, nullptr);
        return model;
    }

    // Plain pointers that are null until SetUp has run; TearDown ends their lifetimes by hand, so
    // a test must not release or destroy them.
    CZelVTestEngine* engine = nullptr;
    CZelVTestContext* first = nullptr;
    CZelVTestContext* second = nullptr;
    CTxZelVideoModule* video = nullptr;
};

// Compares the count with its value before the second module was made, not with a fixed number, so
// references held elsewhere do not matter. Neither making nor releasing the module may change it,
// which means the engine has to outlive its modules.
TEST_F(VideoModuleTest, KeepsTheEngineWithoutTakingAReference)
{
    const int before = engine->GetRefCount();
    CTxZelVideoModule* other = new CTxZelVideoModule(engine);
    EXPECT_EQ(engine, other->GetInternalEngine());
    EXPECT_EQ(before, engine->GetRefCount());
    other->Release();
    EXPECT_EQ(before, engine->GetRefCount());
}

// Each row runs with the second context made current after the module was made: the change must
// land there and not in the first context.
TEST_F(VideoModuleTest, ContextOperationsReachTheContextThatIsCurrentNow)
{
    // One row of the table: run makes the call through the base class CTxVideoModule, and happened
    // looks for the effect in the test context itself. happened must be false for a fresh context,
    // so a new row needs a value that differs from the context's starting state.
    struct Case
    {
        const char* name;
        std::function<void(CTxVideoModule*)> run;
        std::function<bool(CZelVTestContext*)> happened;
    };
    const std::vector<Case> cases = {
        {"viewport", [](CTxVideoModule* v) { v->gfxSetViewport(3, 4, 50, 60); },
         [](CZelVTestContext* c)
         {
             // Four different numbers, so that swapped arguments would show.
             long x, y, w, h;
             c->GetViewport(x, y, w, h);
             return x == 3 && y == 4 && w == 50 && h == 60;
         }},
        {"cull", [](CTxVideoModule* v) { v->gfxCullFace(TXCULL_FRONT); },
         [](CZelVTestContext* c) { return c->GetCurrentState().GetCull() == ZEL_CULL_FRONT; }},
        {"depth", [](CTxVideoModule* v) { v->gfxDepthFunc(TXDEPTH_OFF); },
         [](CZelVTestContext* c) { return c->GetCurrentState().GetDepth() == ZEL_DEPTH_OFF; }},
        {"source blend", [](CTxVideoModule* v) { v->gfxSrcBlendFunc(TXBLEND_ONE); },
         [](CZelVTestContext* c) { return c->GetCurrentState().GetSrcBlend() == ZEL_BLEND_ONE; }},
        {"destination blend", [](CTxVideoModule* v) { v->gfxDstBlendFunc(TXBLEND_INV_SRC_COLOR); },
         [](CZelVTestContext* c) { return c->GetCurrentState().GetDstBlend() == ZEL_BLEND_INV_SRC_COLOR; }},
        {"textures", [](CTxVideoModule* v) { v->gfxEnableTextures(0); },
         [](CZelVTestContext* c) { return c->GetTexturesEnabled() == 0; }},
        {"material colour", [](CTxVideoModule* v) { v->gfxMaterialColor(TXMATCLR_SPECULAR, 0.1f, 0.2f, 0.3f, 0.4f); },
         [](CZelVTestContext* c)
         {
             float r, g, b, a;
             c->GetMaterialColor(zelVideoNamespace::ZEL_MATCLR_SPECULAR, &r, &g, &b, &a);
             return r == 0.1f && g == 0.2f && b == 0.3f && a == 0.4f;
         }},
        {"translate",
         [](CTxVideoModule* v) {
             v->gfxTranslate(VTriple{1, 2, 3});
         },
         [](CZelVTestContext* c)
         {
             // Starting from the identity, a move by (1, 2, 3) appears unchanged in elements 12,
             // 13 and 14.
             const float* m = c->GetMatrix(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
             return m[12] == 1.0f && m[13] == 2.0f && m[14] == 3.0f;
         }},
        {"scale",
         [](CTxVideoModule* v) {
             v->gfxScale(VTriple{2, 3, 4});
         },
         [](CZelVTestContext* c)
         {
             // Starting from the identity, the three factors appear on the diagonal, in elements
             // 0, 5 and 10.
             const float* m = c->GetMatrix(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
             return m[0] == 2.0f && m[5] == 3.0f && m[10] == 4.0f;
         }},
        {"matrix mode", [](CTxVideoModule* v) { v->gfxSetMatrixMode(TXMATRIX_PROJECTION); },
         [](CZelVTestContext* c) { return c->GetMatrixMode() == zelVideoNamespace::ZEL_MATRIX_PROJECTION; }},
        {"render state lock", [](CTxVideoModule* v) { v->gfxLockRenderState(0x15); },
         [](CZelVTestContext* c) { return c->GetRenderStateLock() == 0x15u; }},
        {"render mesh lock", [](CTxVideoModule* v) { v->gfxLockRenderMesh(TXPOLY_LINES); },
         [](CZelVTestContext* c) { return c->GetLockedRenderMesh() == ZEL_MESH_LINES; }},
        {"push state", [](CTxVideoModule* v) { v->gfxPushState(); },
         [](CZelVTestContext* c) { return c->GetStateDepth() == 1; }},
        {"add light", [](CTxVideoModule* v) { v->gfxAddLight(nullptr); },
         [](CZelVTestContext* c) { return c->GetLightCount() == 1u; }},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        // A new pair for each row keeps the rows independent. With a shared context the
        // translation of one row would still be in the matrix that the scale row reads, and the
        // matrix mode row would redirect later matrix calls.
        CZelVTestContext* untouched = static_cast<CZelVTestContext*>(engine->CreateContext(nullptr));
        CZelVTestContext* target = static_cast<CZelVTestContext*>(engine->CreateContext(nullptr));
        engine->SetContext(untouched);
        EXPECT_FALSE(row.happened(target)) << "the case starts from a context where it has not happened";
        // The module is not called between the two SetContext calls, so it can find the target
        // only by asking the engine during the call that follows.
        engine->SetContext(target);
        row.run(video);
        EXPECT_TRUE(row.happened(target));
        EXPECT_FALSE(row.happened(untouched));
        // Makes the fixture's context current again before the pair is destroyed, so that the
        // engine never holds a destroyed context and the next row starts from the same place.
        engine->SetContext(first);
        engine->DestroyContext(untouched);
        engine->DestroyContext(target);
    }
}

// Does something and undoes it, then expects the starting value: depth 0, lock 0, no locked mesh
// and the identity matrix.
TEST_F(VideoModuleTest, UndoOperationsReachTheContext)
{
    video->gfxPushState();
    video->gfxPopState();
    EXPECT_EQ(0, first->GetStateDepth());
    video->gfxLockRenderState(3);
    video->gfxUnlockRenderState();
    EXPECT_EQ(0u, first->GetRenderStateLock());
    video->gfxLockRenderMesh(TXPOLY_POINTS);
    video->gfxUnlockRenderMesh();
    EXPECT_EQ(ZEL_MESH_NONE, first->GetLockedRenderMesh());
    // The move happens between push and pop, so the pop has to bring back the identity that was
    // saved.
    video->gfxPushMatrix();
    video->gfxTranslate(VTriple{5, 0, 0});
    video->gfxPopMatrix();
    EXPECT_TRUE(SameMatrix(kIdentity, video->gfxGetMatrix(TXMATRIX_MODELVIEW)));
    // The same move without a push: here gfxLoadIdentity itself has to wipe it out.
    video->gfxTranslate(VTriple{5, 0, 0});
    video->gfxLoadIdentity();
    EXPECT_TRUE(SameMatrix(kIdentity, video->gfxGetMatrix(TXMATRIX_MODELVIEW)));
}

TEST_F(VideoModuleTest, SetMatrixReplacesTheMatrixOfTheCurrentMode)
{
    float projection[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, -1, -1, 0, 0, -0.5f, 0};
    float modelView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
    // Set before any mode was chosen, so this relies on a new context starting in model-view mode;
    // the check of both matrices below would fail otherwise.
    video->gfxSetMatrix(modelView);
    video->gfxSetMatrixMode(TXMATRIX_PROJECTION);
    video->gfxSetMatrix(projection);
    EXPECT_TRUE(SameMatrix(projection, video->gfxGetMatrix(TXMATRIX_PROJECTION)));
    EXPECT_TRUE(SameMatrix(modelView, video->gfxGetMatrix(TXMATRIX_MODELVIEW)));
    // Compares addresses, not contents: the module hands out the context's own matrix. Such a
    // pointer must not be used after the context is destroyed.
    EXPECT_EQ(first->GetMatrix(zelVideoNamespace::ZEL_MATRIX_PROJECTION), video->gfxGetMatrix(TXMATRIX_PROJECTION));

    // gfxMatMul multiplies the current mode's matrix.
    video->gfxSetMatrixMode(TXMATRIX_MODELVIEW);
    float scale[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    video->gfxMatMul(scale);
    const float* m = video->gfxGetMatrix(TXMATRIX_MODELVIEW);
    // Element 0 becomes 1 · 2 = 2 whichever side the scale is multiplied on, so this check does
    // not fix the order of the product.
    EXPECT_EQ(2.0f, m[0]);
    EXPECT_TRUE(SameMatrix(projection, video->gfxGetMatrix(TXMATRIX_PROJECTION)));
}

// Runs one whole frame with loose polygons, a whole model, a single part and a part name that does
// not exist, then counts what arrived at the driver.
TEST_F(VideoModuleTest, AFrameDrawsPolygonsAndModelsThroughTheDriver)
{
    void* model = ModelWithTriangle();
    ASSERT_NE(nullptr, model);
    std::vector<TXVtx3> loose = Triangle(2.0f);
    const unsigned short indices[3] = {0, 1, 2};

    video->gfxBeginRender();
    video->gfxDrawPolygon(TXPOLY_TRIANGLES, 3, loose.data());
    // The same triangle again, this time through an index list; the count below has to treat both
    // forms alike.
    video->gfxDrawPolygon(TXPOLY_TRIANGLES, 3, loose.data(), 3, indices);
    video->gfxRenderModel(model);
    video->gfxRenderModelSubdivision(model, "Part");
    // An unknown part must draw nothing; if it fell back to the whole model, the total would be 15
    // and not 12.
    video->gfxRenderModelSubdivision(model, "No such part");
    video->gfxEndRender(nullptr);

    unsigned long vertices = 0;
    // An indexed draw counts by its indices and a plain one by its vertices, so 3 vertices with 3
    // indices add 3 and not 6. Adding up makes the result independent of how many driver calls the
    // triangles were split into: 3 + 3 + 3 + 3 = 12.
    for (const CZelVTestContext::Draw& draw : first->GetDraws())
        vertices += draw.vertexCount * (draw.indexCount == 0 ? 1 : 0) + draw.indexCount;
    EXPECT_FALSE(first->GetDraws().empty());
    EXPECT_EQ(12u, vertices) << "two loose triangles and the model's part twice";
    EXPECT_TRUE(second->GetDraws().empty());

    // The render lock taken by the frame was given back: another caller can take it.
    video->gfxEnterCriticalSection(__FILE__, __LINE__);
    video->gfxExitCriticalSection();
    video->gfxFreeModel(model);
}

TEST_F(VideoModuleTest, WithoutAContextEveryContextOperationDoesNothing)
{
    engine->SetContext(nullptr);
    std::vector<TXVtx3> vertices = Triangle();
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Starting values that a real viewport or colour would replace, so that outputs left alone can
    // be recognised.
    std::int32_t x = -1, y = -1, w = -1, h = -1;
    float r = -1, g = -1, b = -1, a = -1;
    // A model handle is passed along so that the render calls below lack the context and not their
    // argument.
    void* model = ModelWithTriangle();

    video->gfxSetViewport(0, 0, 10, 10);
    video->gfxGetViewport(x, y, w, h);
    // Four untouched values of -1 add up to -4, and -4 + 3 = -1.
    EXPECT_EQ(-1, x + y + w + h + 3);
    video->gfxBeginRender();
    video->gfxDrawPolygon(TXPOLY_TRIANGLES, 3, vertices.data());
    video->gfxDrawBillboard(VTriple{0, 0, 0}, 1.0f, 0.0f, 0.0f);
    video->gfxPrint(VTriple{0, 0, 0}, "text");
    video->gfxRenderModel(model);
    video->gfxRenderModelSubdivision(model, "Part");
    video->gfxFlush();
    video->gfxClear(1);
    video->gfxEndRender();
    video->gfxEndRender(nullptr);
    video->gfxPushState();
    video->gfxEnableLighting(1);
    video->gfxCullFace(TXCULL_BACK);
    video->gfxMaterial(nullptr);
    video->gfxMaterialColor(TXMATCLR_AMBIENT, 1, 1, 1, 1);
    video->gfxGetMaterialColor(TXMATCLR_AMBIENT, &r, &g, &b, &a);
    EXPECT_EQ(-1.0f, r);
    video->gfxTranslate(VTriple{1, 1, 1});
    video->gfxLookAt(0, 0, 5, 0, 0, 0, 0, 1, 0);
    video->gfxPerspective(60, 1, 1, 100);
    video->gfxOrtho(-1, 1, -1, 1, -1, 1);
    video->gfxMatMul(m);
    video->gfxSetMatrix(m);
    video->gfxSetMatrixMode(TXMATRIX_TEXTURE);
    video->gfxAllIdentityTransforms(1);
    video->gfxLockRenderState(1);
    video->gfxResetAllLights();
    // These two operations have a result, and null is their answer when there is no context to
    // ask.
    EXPECT_EQ(nullptr, video->gfxGetMatrix(TXMATRIX_MODELVIEW));
    EXPECT_EQ(nullptr, video->gfxAddLight(nullptr));

    // The first context saw none of it.
    EXPECT_TRUE(first->GetDraws().empty());
    EXPECT_TRUE(SameMatrix(kIdentity, first->GetMatrix(zelVideoNamespace::ZEL_MATRIX_MODELVIEW)));
    engine->SetContext(first);
    video->gfxFreeModel(model);
}

TEST_F(VideoModuleTest, NullHandlesGetTheFailureValue)
{
    // Filled with 9 so that a failing bounds call that still wrote its outputs would be noticed.
    VTriple low{9, 9, 9}, high{9, 9, 9};
    VTriple start{0, 0, 1}, end{0, 0, -1};
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ZelFindPolyResult result;
    // An arbitrary start value: measuring a null model must leave it as it is and not report a
    // size of 0.
    std::uint32_t size = 77;
    CTxChunkSet set;
    std::vector<TXVtx3> vertices = Triangle();

    video->gfxFreeModel(nullptr);
    video->gfxFreeMaterial(nullptr);
    EXPECT_EQ(0, video->gfxGetModelBounds(nullptr, nullptr, low, high));
    EXPECT_EQ(0, video->gfxGetModelIdentityBounds(nullptr, "Part", low, high));
    EXPECT_EQ(9.0f, low.x);
    EXPECT_EQ(0, video->gfxFindClosestPolygon(nullptr, m, start, end, nullptr, result, 0));
    EXPECT_EQ(0, video->gfxFindClosestPolygonByViewport(nullptr, m, 1, 1, start, m, m, 1, 10, nullptr, result, 0));
    EXPECT_EQ(nullptr, video->gfxCopyModel(nullptr, nullptr));
    EXPECT_EQ(nullptr, video->gfxGetMaterial(nullptr));
    video->gfxSaveModel(TXMODEL_ZEL, nullptr, nullptr, &size, 1, 0, nullptr);
    EXPECT_EQ(77u, size);
    // Tried with a set but no material, then with neither. The set must stay at a total size of 0,
    // so not even an empty record may be added.
    video->gfxSaveMaterial(&set, nullptr);
    video->gfxSaveMaterial(nullptr, nullptr);
    EXPECT_EQ(0u, set.GetTotalSize());
    // The calls from here to the light setters return nothing that is checked; the test is that
    // they come back without touching the null handle.
    video->gfxTransformModel(nullptr, nullptr, m, 1);
    video->gfxSetModelMatrix(nullptr, nullptr, m, 1);
    video->gfxSetModelLightProperty(nullptr, 1, 1, m);
    video->gfxBuildCollisionInfo(nullptr, 0, 0, 0);
    video->gfxFreeCollisionInfo(nullptr);
    video->gfxAssociateMaterialWithModel(nullptr, nullptr);
    video->gfxUnassociateMaterialWithModel(nullptr, nullptr);
    video->gfxAttachPolygonToModel(nullptr, TXPOLY_TRIANGLES, 3, vertices.data(), 0, nullptr, "Part", nullptr);
    video->gfxRenderModel(nullptr);
    video->gfxRenderModelSubdivision(nullptr, "Part");
    video->gfxSetLightType(nullptr, TXLIGHT_SPOT);
    video->gfxSetLightEnabled(nullptr, 1);
    video->gfxSetLightDirection(nullptr, start);
    video->gfxSetLightAmbientColor(nullptr, Color4{1, 1, 1, 1});
    video->gfxSetLightDiffuseColor(nullptr, Color4{1, 1, 1, 1});
    video->gfxSetLightSpecularColor(nullptr, Color4{1, 1, 1, 1});

    // A module without an engine answers null.
    CTxZelVideoModule* detached = new CTxZelVideoModule(nullptr);
    EXPECT_EQ(nullptr, detached->gfxCreateModel());
    EXPECT_EQ(nullptr, detached->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 1, nullptr));
    EXPECT_EQ(nullptr, detached->gfxGetMatrix(TXMATRIX_MODELVIEW));
    detached->gfxEnterCriticalSection(__FILE__, __LINE__);
    detached->gfxExitCriticalSection();
    detached->Release();
}

TEST_F(VideoModuleTest, ModelsAreMadeMovedCopiedAndMeasured)
{
    void* empty = video->gfxCreateModel();
    ASSERT_NE(nullptr, empty);
    VTriple low{}, high{};
    // A model without vertices has no box, and the call says so by returning 0.
    EXPECT_EQ(0, video->gfxGetModelBounds(empty, nullptr, low, high));
    video->gfxFreeModel(empty);

    void* model = ModelWithTriangle("Part");
    std::vector<TXVtx3> other = Triangle(5.0f);
    video->gfxAttachPolygonToModel(model, TXPOLY_TRIANGLES, 3, other.data(), 0, nullptr, "Other", nullptr);
    ASSERT_EQ(1, video->gfxGetModelBounds(model, "Part", low, high));
    EXPECT_EQ(0.0f, low.x);
    EXPECT_EQ(1.0f, high.y);

    // Moving one part: its bounds follow, its untransformed bounds stay.
    float move[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
    video->gfxSetModelMatrix(model, "Part", move, 1);
    ASSERT_EQ(1, video->gfxGetModelBounds(model, "Part", low, high));
    // The corner at x = 0 moved by 10. The identity bounds below ignore the part's matrix and
    // still start at 0.
    EXPECT_EQ(10.0f, low.x);
    ASSERT_EQ(1, video->gfxGetModelIdentityBounds(model, "Part", low, high));
    EXPECT_EQ(0.0f, low.x);

    // A copy of one part holds only that part and does not follow the source.
    void* part = video->gfxCopyModel(model, "Other");
    ASSERT_NE(nullptr, part);
    ASSERT_NE(model, part);
    // Holds when the copy does not know the part and also when the call answers with another box.
    // It fails only if the moved part, whose box starts at x = 10, came along into the copy.
    EXPECT_EQ(0, video->gfxGetModelBounds(part, "Part", low, high) && low.x == 10.0f);
    ASSERT_EQ(1, video->gfxGetModelBounds(part, nullptr, low, high));
    EXPECT_EQ(5.0f, low.x);
    EXPECT_EQ(6.0f, high.x);
    // A whole copy has both.
    void* whole = video->gfxCopyModel(model, nullptr);
    ASSERT_NE(nullptr, whole);
    ASSERT_EQ(1, video->gfxGetModelBounds(whole, nullptr, low, high));
    // The box spans both parts: "Other" reaches from 5 to 6 and the moved "Part" from 10 to 11,
    // which gives 5 to 11.
    EXPECT_EQ(5.0f, low.x);
    EXPECT_EQ(11.0f, high.x) << "the moved part keeps its matrix";
    // Moves the part in the source after the copy was made. If the two still shared the matrix,
    // the copy's box would start at 15 and not at 5.
    video->gfxSetModelMatrix(model, "Other", move, 1);
    ASSERT_EQ(1, video->gfxGetModelBounds(part, nullptr, low, high));
    EXPECT_EQ(5.0f, low.x);

    video->gfxFreeModel(whole);
    video->gfxFreeModel(part);
    video->gfxFreeModel(model);
}

TEST_F(VideoModuleTest, ModelSavedIntoABufferLoadsBack)
{
    void* model = ModelWithTriangle("Part", 2.0f);
    std::uint32_t size = 0;
    // The first of two calls: with no buffer and the flag set to 1 it only reports the size
    // needed. The second call, with the flag at 0, writes into a buffer of that size.
    video->gfxSaveModel(TXMODEL_ZEL, model, nullptr, &size, 1, 0, nullptr);
    ASSERT_GT(size, 0u);
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t written = size;
    video->gfxSaveModel(TXMODEL_ZEL, model, bytes.data(), &written, 0, 0, nullptr);
    EXPECT_EQ(size, written);

    // The stream reads from the vector's memory, so the vector must stay alive and keep its size
    // until loading is done.
    CTxMemoryStream stream(bytes.data(), size, 0);
    void* loaded = video->gfxLoadModel(&stream, size, "Loaded", TXMODEL_ZEL, 0, nullptr);
    ASSERT_NE(nullptr, loaded);
    // The loaded part keeps its corners where they were saved.
    VTriple low{}, high{};
    // The part is found under the name it was saved with, not under the name "Loaded" given to the
    // load call.
    ASSERT_EQ(1, video->gfxGetModelBounds(loaded, "Part", low, high));
    EXPECT_EQ(2.0f, low.x);
    EXPECT_EQ(2.0f, low.y);
    EXPECT_EQ(3.0f, high.x);
    EXPECT_EQ(3.0f, high.y);
    // Moved back over the origin, where the test view sees it, the loaded model draws its triangle.
    float back[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -2, -2, 0, 1};
    video->gfxSetModelMatrix(loaded, "Part", back, 1);
    video->gfxBeginRender();
    video->gfxRenderModel(loaded);
    video->gfxEndRender();
    // This test has drawn nothing before, so the single draw must be the triangle of the loaded
    // model.
    ASSERT_EQ(1u, first->GetDraws().size());
    EXPECT_EQ(3u, first->GetDraws()[0].vertexCount);
    video->gfxFreeModel(loaded);

    // Bytes the engine cannot read give no model.
    std::vector<std::uint8_t> junk(bytes.begin(), bytes.begin() + bytes.size() / 2);
    CTxMemoryStream cut(junk.data(), static_cast<ZELDWORD>(junk.size()), 0);
    EXPECT_EQ(nullptr,
              video->gfxLoadModel(&cut, static_cast<std::uint32_t>(junk.size()), nullptr, TXMODEL_ZEL, 0, nullptr));
    video->gfxFreeModel(model);
}

TEST_F(VideoModuleTest, PolygonSearchFollowsTheRayFromStartToEnd)
{
    void* model = ModelWithTriangle("Part");
    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    struct Case
    {
        // The ray runs from start towards end, and hit is the return value expected for it.
        VTriple start, end;
        int hit;
    };
    const Case cases[] = {
        {{0.2f, 0.2f, 5}, {0.2f, 0.2f, -5}, 1},
        {{0.2f, 0.2f, 5}, {0.2f, 0.2f, 10}, 0}, // pointing away from the face
        {{2, 2, 5}, {2, 2, -5}, 0},
    };
    // The first ray meets the plane z = 0 at (0.2, 0.2), inside the triangle because 0.2 + 0.2 is
    // less than 1. The second moves from z = 5 to z = 10 and never reaches the plane. The third
    // crosses it at (2, 2), outside.
    for (const Case& row : cases)
    {
        VTriple start = row.start, end = row.end;
        ZelFindPolyResult result;
        EXPECT_EQ(row.hit, video->gfxFindClosestPolygon(model, identity, start, end, "Part", result, 0));
        // The hit point is read after a hit only; the test expects nothing of it after a miss.
        if (row.hit)
        {
            EXPECT_NEAR(0.2f, result.hitPoint[0], 1e-5);
            EXPECT_NEAR(0.0f, result.hitPoint[2], 1e-5);
        }
    }
    video->gfxFreeModel(model);
}

TEST_F(VideoModuleTest, LightSettersReachTheLight)
{
    void* handle = video->gfxAddLight(nullptr);
    ASSERT_NE(nullptr, handle);
    // The handle is an untyped pointer to the engine's light, and this cast has to name exactly
    // that class, since a void pointer carries no type to check.
    auto* light = static_cast<CZelVLight*>(handle);
    video->gfxSetLightType(handle, TXLIGHT_SPOT);
    video->gfxSetLightEnabled(handle, 0);
    video->gfxSetLightDirection(handle, VTriple{0, -1, 0});
    video->gfxSetLightAmbientColor(handle, Color4{0.1f, 0.2f, 0.3f, 1});
    video->gfxSetLightDiffuseColor(handle, Color4{0.4f, 0.5f, 0.6f, 1});
    video->gfxSetLightSpecularColor(handle, Color4{0.7f, 0.8f, 0.9f, 1});
    EXPECT_EQ(zelVideoNamespace::ZEL_LIGHT_SPOT, light->GetType());
    EXPECT_EQ(0, light->GetEnabled());
    EXPECT_EQ(-1.0f, light->GetDirection().y);
    // The nine colour components all differ, so a setter that wrote to the wrong one of the three
    // colours would show here. The values come back exactly as they went in, so no tolerance is
    // needed.
    EXPECT_EQ(0.3f, light->GetAmbientColor().b);
    EXPECT_EQ(0.5f, light->GetDiffuseColor().g);
    EXPECT_EQ(0.7f, light->GetSpecularColor().r);
}

TEST_F(VideoModuleTest, MaterialsAreLoadedFoundCountedAndSaved)
{
    // No stream and a size of 0: the material is made from its name alone, and gfxGetMaterial must
    // then find the same object under that name.
    void* material = video->gfxLoadMaterial(nullptr, 0, "Plain", TXMATERIAL_NONE, 0, nullptr, nullptr);
    ASSERT_NE(nullptr, material);
    EXPECT_EQ(material, video->gfxGetMaterial("Plain"));
    EXPECT_EQ(nullptr, video->gfxGetMaterial("Nothing of that name"));

    auto* engineMaterial = static_cast<CZelVMaterial*>(material);
    // Taken after loading and used as the base, so the test does not depend on how many references
    // a new material starts with.
    const int references = engineMaterial->GetRefCount();
    void* model = video->gfxCreateModel();
    // Associating holds one more reference to the material and unassociating gives it back. The
    // calls must come in pairs, or the count stays too high.
    video->gfxAssociateMaterialWithModel(material, model);
    EXPECT_EQ(references + 1, engineMaterial->GetRefCount());
    video->gfxUnassociateMaterialWithModel(material, model);
    EXPECT_EQ(references, engineMaterial->GetRefCount());

    video->gfxMaterial(material);
    EXPECT_EQ(engineMaterial, first->GetCurrentState().GetMaterial());
    // Null is a valid argument here: it takes the current material away.
    video->gfxMaterial(nullptr);
    EXPECT_EQ(nullptr, first->GetCurrentState().GetMaterial());

    CTxChunkSet set;
    // Emptied directly before the save, so that the one entry expected afterwards can come from
    // nothing else.
    engine->ClearCallLog();
    video->gfxSaveMaterial(&set, material);
    ASSERT_EQ(1u, engine->GetCallLog().size());
    // rfind with position 0 can match only at the very start, so a result of 0 means that the
    // entry begins with "Save".
    EXPECT_EQ(0u, engine->GetCallLog()[0].rfind("Save", 0));

    EXPECT_NE(nullptr, video->gfxGetSupportedMaterialFormats());
    EXPECT_NE(nullptr, video->gfxGetSupportedModelFormats());
    video->gfxFreeModel(model);
    video->gfxFreeMaterial(material);
}
