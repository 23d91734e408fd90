// Transforms and animation by subdivision name: the normal matrix, accumulated and set matrices,
// texture layers, and the host's animation callbacks.
#include "model_test_support.h"
#include "zelVVtx3List_AnimInfo.h"

namespace
{

// Checks matrix work reached through subdivision names: a direct call computes the normal matrix,
// and the fixture's model is then driven through transforms, texture matrices, animation frames
// and release. Most tests build cubes, call the model by name, then read back the stored matrix or
// heap vertices. Position and normal snapshots are copies, so states before and after a call can
// be compared. The host callbacks are plain functions with no context argument, so they report
// through file-level logs, which a test must reset before it installs a callback.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct Translation
{
    // Stored column by column, so x, y and z land in elements 12, 13 and 14, the ones the tests
    // read back.
    float m[16];
    Translation(float x, float y, float z) : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1} {}
};

// The returned vector is built before the lock's destructor runs, so the caller gets a copy that
// stays valid after the buffer is unlocked.
std::vector<VTriple> HeapNormals(CZelVVtx3List* list)
{
    CZelVVtxBufferLock lock(list->GetVertexHeap(), 1);
    const VTriple* n = list->GetBufferNormals();
    return std::vector<VTriple>(n, n + list->GetVtxCount());
}

} // namespace

TEST(ModelNormalMatrix, IsTheInverseTransposeWithoutTranslation)
{
    // Scale (2, 4, 1), a shear of y into x, and a translation.
    const float m[16] = {2, 0, 0, 0, 1, 4, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    float n[16];
    ASSERT_EQ(CZelVModel::ComputeNormalMatrix(m, n), 1);
    // N × M^T must be the identity on the upper 3 × 3 block: N = (M^-1)^T.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            // For r = 1, c = 0 the terms are -0.125 × 2 + 0.25 × 1 + 0 = 0. The shear makes this
            // entry depend on the transpose: a plain inverse would fail here, though pure scaling
            // could not tell the two apart.
            float sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += n[4 * k + r] * m[4 * k + c]; // (N^T × M)[r][c] in column-major
            EXPECT_NEAR(sum, r == c ? 1.0f : 0.0f, 1e-5f) << r << "," << c;
        }
    // Compared exactly, so nothing of the translation (5, 6, 7) may leak into the result.
    for (int i : {3, 7, 11, 12, 13, 14})
        EXPECT_EQ(n[i], 0.0f) << i;
    EXPECT_NEAR(n[15], 1.0f, 1e-6f);

    // A flattening matrix has no inverse: no NaN, the normals are left as they are.
    const float flat[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // n still holds the previous result, so finding the identity afterwards proves that the
    // failing call writes its output and does not leave it untouched.
    EXPECT_EQ(CZelVModel::ComputeNormalMatrix(flat, n), 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(n[i], kIdentity[i]);
}

TEST_F(ModelTest, TransformTwiceDoublesATranslationAndKeepsNormals)
{
    ASSERT_NE(AddCube("moved"), nullptr);
    ASSERT_NE(AddCube("still"), nullptr);
    CZelVVtx3List* moved = model->GetSubdivision("moved")->GetPartitionVtxList(0);
    CZelVVtx3List* still = model->GetSubdivision("still")->GetPartitionVtxList(0);
    const std::vector<VTriple> before = HeapPositions(moved);
    const std::vector<VTriple> normals = HeapNormals(moved);
    const std::vector<VTriple> stillBefore = HeapPositions(still);

    const Translation shift(1, 0, 0);
    model->Transform("moved", shift.m, 1);
    model->Transform("moved", shift.m, 1);
    const std::vector<VTriple> after = HeapPositions(moved);
    // Two shifts of 1 must add up to 2; a call that restarted from the original vertices with only
    // the newest matrix would give 1.
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(Near(after[i], VTriple{before[i].x + 2, before[i].y, before[i].z})) << i;
    const std::vector<VTriple> normalsAfter = HeapNormals(moved);
    for (std::size_t i = 0; i < normals.size(); ++i)
        EXPECT_TRUE(Near(normalsAfter[i], normals[i])) << i;
    EXPECT_EQ(model->GetMatrix("moved")[12], 2.0f);
    EXPECT_EQ(HeapPositions(still)[3].x, stillBefore[3].x);

    // A name no subdivision has changes nothing; a null name moves every subdivision.
    model->Transform("nobody", shift.m, 0);
    EXPECT_EQ(model->GetMatrix("moved")[12], 2.0f);
    // The earlier 2 becomes 3 for "moved", while "still" goes from 0 to 1.
    model->Transform(nullptr, shift.m, 0);
    EXPECT_EQ(model->GetMatrix("moved")[12], 3.0f);
    EXPECT_EQ(model->GetMatrix("still")[12], 1.0f);
    // For reading, a null name selects nothing, unlike the null name given to Transform above.
    EXPECT_EQ(model->GetMatrix(nullptr), nullptr);
    EXPECT_EQ(model->GetMatrix("nobody"), nullptr);
}

TEST_F(ModelTest, SetMatrixReplacesAndHonoursTheOriginalVerticesSetting)
{
    ASSERT_NE(AddCube("a"), nullptr);
    const Translation far(10, 0, 0), near(0, 1, 0);
    model->SetMatrix("a", far.m, 0);
    model->SetMatrix("a", near.m, 0);
    // Zero shows that the second matrix replaced the first; accumulating them would have left 10
    // here.
    EXPECT_EQ(model->GetMatrix("a")[12], 0.0f);
    EXPECT_EQ(model->GetMatrix("a")[13], 1.0f);

    // SetMatrix goes through the subdivision, which refuses without originals; Transform does
    // not.
    model->GetSubdivision("a")->SetUseOriginalPartitionVertices(0);
    model->SetMatrix("a", far.m, 0);
    EXPECT_EQ(model->GetMatrix("a")[12], 0.0f);
    model->Transform("a", far.m, 0);
    // Exactly 10 also confirms that the refused SetMatrix left nothing behind, since otherwise the
    // shift would have reached 20.
    EXPECT_EQ(model->GetMatrix("a")[12], 10.0f);
}

TEST_F(ModelTest, TextureMatricesReachEveryPartitionOfLayersZeroToThreeOnly)
{
    ASSERT_NE(AddCube("t"), nullptr);
    // Adding under an existing name gives the same subdivision a second partition, which the count
    // below relies on.
    ASSERT_NE(AddCube("t"), nullptr);
    CZelVSubdivisionInfo* t = model->GetSubdivision("t");
    ASSERT_EQ(t->GetPartitionCount(), 2u);
    const Translation scroll(0.5f, 0, 0);
    // Layer 4 is one past the last valid layer. Checking layers 0 to 3 of both partitions shows
    // that the index is neither clamped nor wrapped onto a valid one.
    model->SetTextureMatrix("t", scroll.m, 4);
    model->TextureTransform("t", scroll.m, 4);
    for (ZELDWORD p = 0; p < 2; ++p)
        for (ZELDWORD layer = 0; layer < 4; ++layer)
            EXPECT_EQ(t->GetPartition(p)->GetTextureMatrix(layer)[12], 0.0f);

    model->SetTextureMatrix("t", scroll.m, 3);
    // Setting 0.5 and then transforming by 0.5 gives 1.0, so this call accumulates where the one
    // before it replaces.
    model->TextureTransform("t", scroll.m, 3);
    for (ZELDWORD p = 0; p < 2; ++p)
        EXPECT_EQ(t->GetPartition(p)->GetTextureMatrix(3)[12], 1.0f) << p;
    EXPECT_EQ(model->GetTextureMatrix("t", 3)[12], 1.0f);
    EXPECT_EQ(model->GetTextureMatrix("t", 4), nullptr);
    EXPECT_EQ(model->GetTextureMatrix("nobody", 0), nullptr);
}

namespace
{

struct CallbackLog
{
    int frames = 0;
    std::string name;
    bool recompute = false;
};
CallbackLog g_log;

void OnFrame(CZelVModel*, const char* name, float, bool recompute)
{
    ++g_log.frames;
    // A null name gets a visible marker because std::string must not be built from a null pointer,
    // and an empty string would hide the difference.
    g_log.name = name != nullptr ? name : "(null)";
    g_log.recompute = recompute;
}

void OnRange(CZelVModel*, float& minimum, float& maximum)
{
    minimum = -1;
    maximum = 7;
}

} // namespace

TEST_F(ModelTest, FrameRangesAlwaysContainZeroAndTheHostMayTakeAnimationOver)
{
    const struct
    {
        const char* name;
        float first, last;
    } tracks[] = {{"a", 10, 20}, {"b", 5, 8}};
    for (const auto& t : tracks)
    {
        ASSERT_NE(AddCube(t.name), nullptr);
        CZelVVtx3List_AnimInfo* info = new CZelVVtx3List_AnimInfo();
        model->GetSubdivision(t.name)->SetAnimationInfo(info);
        // Gives up the creator's reference; from here on the test holds none of its own.
        info->Release();
        model->GetSubdivision(t.name)->SetMinAnimationFrame(t.first);
        model->GetSubdivision(t.name)->SetMaxAnimationFrame(t.last);
    }
    // Starting values lie outside the expected range on the wrong sides, so a call that left them
    // alone or merely widened them would show. The tracks 10 to 20 and 5 to 8, joined with zero,
    // give 0 to 20.
    float low = 99, high = -99;
    model->GetAnimationFrameRange(low, high);
    EXPECT_EQ(low, 0.0f);
    EXPECT_EQ(high, 20.0f);

    model->SetAnimationFrame("a", 12, 0);
    EXPECT_EQ(model->GetSubdivision("a")->GetAnimationFrame(), 12.0f);
    EXPECT_EQ(model->GetSubdivision("b")->GetAnimationFrame(), 0.0f);

    g_log = CallbackLog{};
    model->SetCallback_SetAnimationFrame(OnFrame);
    model->SetCallback_GetAnimationFrameRange(OnRange);
    // The 2 reaches the callback as a bool, so any nonzero value counts as true there.
    model->SetAnimationFrame(nullptr, 15, 2);
    EXPECT_EQ(g_log.frames, 1);
    EXPECT_EQ(g_log.name, "(null)");
    EXPECT_TRUE(g_log.recompute);
    EXPECT_EQ(model->GetSubdivision("a")->GetAnimationFrame(), 12.0f)
        << "the host's callback replaces the model's work";
    model->GetAnimationFrameRange(low, high);
    EXPECT_EQ(low, -1.0f);
    EXPECT_EQ(high, 7.0f);
}

namespace
{

struct FinalReleaseLog
{
    int calls = 0;
    // Kept for comparing addresses; the test does not dereference it once the model has been
    // released.
    CZelVModel* model = nullptr;
    bool hadSubdivision = false;
};
FinalReleaseLog g_released;

void OnFinalRelease(CZelVModel* m)
{
    ++g_released.calls;
    g_released.model = m;
    // The host hears of the end while the model still holds what it built.
    g_released.hadSubdivision = m->GetSubdivision("kept") != nullptr;
}

} // namespace

// The host's final-release callback runs once, with the model still whole, on the last release
// and not before.
TEST_F(ModelTest, TheHostHearsOfTheFinalReleaseOnce)
{
    ASSERT_NE(AddCube("kept"), nullptr);
    g_released = FinalReleaseLog{};
    model->SetCallback_OnFinalRelease(OnFinalRelease);
    model->AddRef();
    // This balanced pair brings the count down without reaching zero, so the callback must stay
    // silent.
    model->Release();
    EXPECT_EQ(g_released.calls, 0);
    // The address is saved because the fixture's pointer is cleared below, before the comparison.
    CZelVModel* released = model;
    engine->FreeModel(model);
    // Cleared so that the fixture no longer points at a model whose last reference is gone.
    model = nullptr;
    EXPECT_EQ(g_released.calls, 1);
    EXPECT_EQ(g_released.model, released);
    EXPECT_TRUE(g_released.hadSubdivision);
}
