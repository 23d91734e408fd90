// The render context's matrix stacks: the exact matrices, immutable blocks that queued draws
// keep, pushes and pops per mode, texture units, undoing transforms and the frame reset.
#include <cmath>

#include "context_test_support.h"

using namespace zelVideoNamespace;

namespace
{

using ContextMatrixTest = ContextTest;

// Takes only the non-zero elements; the ones not listed must be 0, element 15 included. Matrices
// are stored by columns, so a translation sits in elements 12, 13 and 14.
void ExpectMatrix(const float* actual, std::initializer_list<std::pair<int, float>> nonZero)
{
    float expected[16] = {};
    for (const auto& [index, value] : nonZero)
        expected[index] = value;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "element " << i;
}

// Multiples of 5 (0, 5, 10, 15) are the diagonal. The comparison is exact, so a matrix that has
// merely been multiplied back to nearly the identity does not pass.
bool IsIdentity(const float* m)
{
    for (int i = 0; i < 16; ++i)
        if (m[i] != (i % 5 == 0 ? 1.0f : 0.0f))
            return false;
    return true;
}

TEST_F(ContextMatrixTest, OperationsBuildTheirExactMatricesInNewBlocks)
{
    const float* before = context->GetCurrentModelMatrix();
    context->Translate(1, 2, 3);
    // A new address shows that the operation wrote a fresh block and left the old one alone, which
    // draws already queued with it depend on.
    EXPECT_NE(context->GetCurrentModelMatrix(), before);
    ExpectMatrix(context->GetCurrentModelMatrix(), {{0, 1}, {5, 1}, {10, 1}, {15, 1}, {12, 1}, {13, 2}, {14, 3}});

    // MatMul is current × m: the scale acts first, the translation stays unscaled.
    context->Scale(2, 3, 4);
    ExpectMatrix(context->GetCurrentModelMatrix(), {{0, 2}, {5, 3}, {10, 4}, {15, 1}, {12, 1}, {13, 2}, {14, 3}});
    context->IdentityTransform();
    context->Scale(2, 3, 4);
    // The other order: the scale already in the matrix now acts on the translation, so (1, 2, 3)
    // becomes (2, 6, 12).
    context->Translate(1, 2, 3);
    ExpectMatrix(context->GetCurrentModelMatrix(), {{0, 2}, {5, 3}, {10, 4}, {15, 1}, {12, 2}, {13, 6}, {14, 12}});

    context->IdentityTransform();
    // A quarter turn about z takes +x to +y. The cosine of a rounded half pi is not quite 0, which
    // the tolerance in ExpectMatrix absorbs.
    context->Rotate(3.14159265f / 2, 0, 0, 1);
    ExpectMatrix(context->GetCurrentModelMatrix(), {{1, 1}, {4, -1}, {10, 1}, {15, 1}});

    context->IdentityTransform();
    context->LookAt(0, 0, 5, 0, 0, 0, 0, 1, 0);
    ExpectMatrix(context->GetCurrentModelMatrix(), {{0, 1}, {5, 1}, {10, 1}, {15, 1}, {14, -5}});

    // Projections replace the projection matrix whatever the mode, and keep the mode.
    context->SetMatrixMode(ZEL_MATRIX_TEXTURE);
    // With 90 degrees the scale is 1 / tan(45) = 1. Near 1 and far 3 give (3 + 1) / (1 - 3) = -2
    // in element 10 and 2 * 3 * 1 / (1 - 3) = -3 in element 14.
    context->Perspective(90, 1, 1, 3);
    EXPECT_EQ(context->GetMatrixMode(), ZEL_MATRIX_TEXTURE);
    ExpectMatrix(context->GetCurrentProjMatrix(), {{0, 1}, {5, 1}, {10, -2}, {11, -1}, {14, -3}});
    // Width 4 gives 2 / 4 = 0.5 and height 2 gives 1; the offsets are -4 / 4 and -2 / 2. Nothing
    // of the perspective matrix is left, so the call replaces and does not multiply.
    context->Ortho(0, 4, 0, 2, -1, 1);
    ExpectMatrix(context->GetCurrentProjMatrix(), {{0, 0.5f}, {5, 1}, {10, -1}, {12, -1}, {13, -1}, {15, 1}});
    EXPECT_TRUE(IsIdentity(context->GetCurrentTextureMatrix(0)));
}

TEST_F(ContextMatrixTest, PushAndPopRestoreValuesPerModeAndAnEmptyStackPopsNothing)
{
    context->Translate(1, 0, 0);
    context->PushMatrix();
    const float* pushed = context->GetCurrentModelMatrix();
    context->Translate(5, 0, 0);
    context->PopMatrix();
    EXPECT_NE(context->GetCurrentModelMatrix(), pushed); // a new block with the old values
    EXPECT_EQ(context->GetCurrentModelMatrix()[12], 1.0f);
    context->Translate(2, 0, 0);
    // The stack is already empty, so the translation stays at 1 + 2 = 3. The earlier pop had taken
    // it from 6 back to 1.
    context->PopMatrix();
    EXPECT_EQ(context->GetCurrentModelMatrix()[12], 3.0f);

    // The projection stack is separate from the model-view stack.
    context->SetMatrixMode(ZEL_MATRIX_PROJECTION);
    context->PushMatrix();
    context->Scale(2, 2, 2);
    context->SetMatrixMode(ZEL_MATRIX_MODELVIEW);
    // Pops in model-view mode, where nothing is pushed. The projection keeps its scale of 2 until
    // the pop is made in its own mode.
    context->PopMatrix();
    EXPECT_EQ(context->GetCurrentProjMatrix()[0], 2.0f);
    context->SetMatrixMode(ZEL_MATRIX_PROJECTION);
    context->PopMatrix();
    EXPECT_EQ(context->GetCurrentProjMatrix()[0], 1.0f);
}

TEST_F(ContextMatrixTest, TextureUnitsKeepTheirOwnMatricesAndPushInFours)
{
    context->SetMatrixMode(ZEL_MATRIX_TEXTURE);
    context->SetActiveMatrixUnit(1);
    EXPECT_EQ(context->GetActiveMatrixUnit(), 1u);
    context->Translate(0.5f, 0, 0);
    EXPECT_TRUE(IsIdentity(context->GetCurrentTextureMatrix(0)));
    EXPECT_EQ(context->GetCurrentTextureMatrix(1)[12], 0.5f);
    EXPECT_EQ(context->GetMatrix(ZEL_MATRIX_TEXTURE), context->GetCurrentTextureMatrix(1));
    EXPECT_EQ(context->GetCurrentTextureMatrix(4), nullptr);
    context->SetActiveMatrixUnit(4); // ignored
    EXPECT_EQ(context->GetActiveMatrixUnit(), 1u);

    // One push in texture mode saves all four units, whichever is active. Units 3 and 1 are both
    // changed after it, and the single pop below brings both back without moving the active unit.
    context->PushMatrix();
    context->SetActiveMatrixUnit(3);
    context->Scale(2, 2, 2);
    context->SetActiveMatrixUnit(1);
    context->IdentityTransform();
    context->PopMatrix();
    EXPECT_EQ(context->GetActiveMatrixUnit(), 1u);
    EXPECT_EQ(context->GetCurrentTextureMatrix(1)[12], 0.5f);
    EXPECT_TRUE(IsIdentity(context->GetCurrentTextureMatrix(3)));

    // Outside texture mode the active unit reads as 0.
    context->SetMatrixMode(ZEL_MATRIX_MODELVIEW);
    EXPECT_EQ(context->GetActiveMatrixUnit(), 0u);

    context->BeginRender();
    context->EndRender();
    for (unsigned long unit = 0; unit < 4; ++unit)
        EXPECT_TRUE(IsIdentity(context->GetCurrentTextureMatrix(unit))) << unit;
    // The active unit can only be read in texture mode, so the mode is set again to show that the
    // frame really reset it from 1 to 0.
    context->SetMatrixMode(ZEL_MATRIX_TEXTURE);
    EXPECT_EQ(context->GetActiveMatrixUnit(), 0u);
}

TEST_F(ContextMatrixTest, AllIdentityTransformsAndUntransformFollowTheBlocksWritten)
{
    context->Translate(1, 0, 0);
    context->Perspective(90, 1, 1, 3);
    context->AllIdentityTransforms(1);
    EXPECT_TRUE(IsIdentity(context->GetCurrentModelMatrix()));
    EXPECT_TRUE(IsIdentity(context->GetCurrentProjMatrix()));
    context->AllIdentityTransforms(0); // each mode's last written block
    EXPECT_EQ(context->GetCurrentModelMatrix()[12], 1.0f);
    EXPECT_EQ(context->GetCurrentProjMatrix()[11], -1.0f);

    // An empty frame starts the count of written blocks afresh; otherwise the blocks from above
    // would count too and Untransform(5) might find enough of them.
    context->BeginRender();
    context->EndRender();
    context->Translate(1, 0, 0); // block 1
    context->Translate(2, 0, 0); // block 2
    context->Translate(4, 0, 0); // block 3
    context->Untransform(5);     // only three written: nothing
    EXPECT_EQ(context->GetCurrentModelMatrix()[12], 7.0f);
    // Goes back two blocks from the third to the first: 1 + 2 + 4 = 7 returns to 1. A step of 0
    // then stays where it is.
    context->Untransform(2);
    EXPECT_EQ(context->GetCurrentModelMatrix()[12], 1.0f);
    context->Untransform(0);
    EXPECT_EQ(context->GetCurrentModelMatrix()[12], 1.0f);
}

TEST_F(ContextMatrixTest, QueuedDrawsKeepTheirQueueTimeMatricesAndTheFrameResetsThem)
{
    context->BeginRender();
    context->Translate(1, 0, 0);
    DrawTriangle();
    // This push is deliberately left without its pop, so that the end of the frame has a saved
    // matrix to discard.
    context->PushMatrix();
    context->Translate(5, 0, 0);
    DrawTriangle();
    const float* changed = context->GetCurrentModelMatrix();
    context->EndRender();

    const auto& draws = context->GetDraws();
    ASSERT_EQ(draws.size(), 2u); // a matrix change starts a new list
    // The list records the matrix of its queue time: 1 for the first triangle and 1 + 5 = 6 for
    // the second, though the frame has since reset the current matrix.
    EXPECT_EQ(draws[0].modelView[12], 1.0f);
    EXPECT_EQ(draws[1].modelView[12], 6.0f);

    EXPECT_NE(context->GetCurrentModelMatrix(), changed);
    EXPECT_TRUE(IsIdentity(context->GetCurrentModelMatrix()));
    // The frame's saved matrices are gone with it.
    context->PopMatrix();
    EXPECT_TRUE(IsIdentity(context->GetCurrentModelMatrix()));
}

TEST_F(ContextMatrixTest, EnvironmentCubeRaysSetTheViewOnlyWhileTheCubeIsRendered)
{
    // Ignored, because the cube is not being rendered; the same call takes effect once the flag is
    // set.
    context->SetEnvTexCubeRay(0, 0, 5, 0, 0, 0, 0, 1, 0);
    EXPECT_TRUE(IsIdentity(context->GetEnvViewMatrix()));
    context->SetRenderingEnvMirror(1);
    context->SetEnvTexCubeRay(0, 0, 5, 0, 0, 0, 0, 1, 0);
    context->SetRenderingEnvMirror(0);
    // The LookAt rotation (identity here) times the translation by -eye.
    ExpectMatrix(context->GetEnvViewMatrix(), {{0, 1}, {5, 1}, {10, 1}, {15, 1}, {14, -5}});
    EXPECT_TRUE(IsIdentity(context->GetCurrentModelMatrix()));
}

TEST_F(ContextMatrixTest, TestDriverFrustumAndWindowProjectionFollowTheMatrices)
{
    context->Perspective(90, 1, 1, 10);
    const Plane4* planes = context->GetFrustumPlanes();
    // The view looks down -z, so z = -5 lies between the near distance 1 and the far distance 10,
    // and z = 5 is behind the eye. A plane's a*x + b*y + c*z + d is positive on the inner side.
    const VTriple inside{0, 0, -5};
    const VTriple behind{0, 0, 5};
    auto distance = [](const Plane4& p, const VTriple& v) { return p.a * v.x + p.b * v.y + p.c * v.z + p.d; };
    for (int i = 0; i < 6; ++i)
        EXPECT_GT(distance(planes[i], inside), 0.0f) << i;
    EXPECT_LT(distance(planes[4], behind), 0.0f); // near plane

    context->SetViewport(0, 0, 200, 100);
    VTriple window{};
    // A point on the view axis lands in the middle of the 200 by 100 viewport, and window depth
    // runs from 0 at the near plane.
    context->ProjectToWindow(VTriple{0, 0, -1}, context->GetCurrentProjMatrix(), context->GetCurrentModelMatrix(),
                             window);
    EXPECT_NEAR(window.x, 100.0f, 1e-4f);
    EXPECT_NEAR(window.y, 50.0f, 1e-4f);
    EXPECT_NEAR(window.z, 0.0f, 1e-5f); // on the near plane
}

} // namespace
