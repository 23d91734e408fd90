// Packing trees of the light-map bake: splits, gaps, runs placed whole or not at all, and the
// lumel writes and smoothing that work on their rectangles.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "zelMemory.h"
#include "zelVLightMapProcessor.h"
#include "zelVLightMapRectNode.h"
#include "zelVideoInit.h"

namespace
{

// An element whose lumel size is exactly w x h (a scale of 1 over an extent of size - 4).
FaceArrayElement Element(float w, float h)
{
    FaceArrayElement e;
    e.uScale = e.vScale = 1.0f;
    e.width = w - 4.0f;
    e.height = h - 4.0f;
    return e;
}

struct Rect
{
    float x0, y0, x1, y1;
};

Rect RectOf(const CLightRectNode* node)
{
    return Rect{node->GetX0(), node->GetY0(), node->GetX1(), node->GetY1()};
}

class PackingTest : public ::testing::Test
{
protected:
    void SetUp() override { zelVideoInit(); }
    void TearDown() override
    {
        processor->Release();
        zelVideoDestroy();
    }

    CLightRectNode* Root(float w, float h)
    {
        CLightRectNode* root = new CLightRectNode(processor, nullptr);
        root->SetRect(0, 0, w, h);
        root->SetFreeArea(w * h);
        return root;
    }

    CZelVLightMapProcessor* processor = new CZelVLightMapProcessor();
};

TEST_F(PackingTest, LeafSplitsAlongItsLongerLeftoverWithAOneLumelGap)
{
    struct Case
    {
        float leafW, leafH, w, h;
        bool split;
        Rect left, right;
    } cases[] = {
        // Exact fit: the leaf itself takes the element.
        {20, 10, 20, 10, false, {}, {}},
        // Width leftover larger: vertical split, the right part one lumel after the left.
        {40, 12, 10, 10, true, {0, 0, 10, 12}, {11, 0, 40, 12}},
        // Height leftover larger: horizontal split.
        {12, 40, 10, 10, true, {0, 0, 12, 10}, {0, 11, 12, 40}},
        // A tie splits horizontally.
        {20, 20, 10, 10, true, {0, 0, 20, 10}, {0, 11, 20, 20}},
    };
    for (const Case& c : cases)
    {
        CLightRectNode* root = Root(c.leafW, c.leafH);
        FaceArrayElement e = Element(c.w, c.h);
        CLightRectNode* taken = root->Insert(&e);
        ASSERT_NE(taken, nullptr);
        EXPECT_EQ(e.rectangle, taken);
        EXPECT_EQ(taken->GetElement(), &e);
        EXPECT_EQ(taken->GetX1() - taken->GetX0(), c.w);
        EXPECT_EQ(taken->GetY1() - taken->GetY0(), c.h);
        EXPECT_EQ(root->GetFreeArea(), c.leafW * c.leafH - c.w * c.h);
        if (!c.split)
        {
            EXPECT_EQ(taken, root);
            EXPECT_EQ(root->GetLeft(), nullptr);
        }
        else
        {
            ASSERT_NE(root->GetLeft(), nullptr);
            const Rect l = RectOf(root->GetLeft()), r = RectOf(root->GetRight());
            EXPECT_EQ(l.x0, c.left.x0);
            EXPECT_EQ(l.y0, c.left.y0);
            EXPECT_EQ(l.x1, c.left.x1);
            EXPECT_EQ(l.y1, c.left.y1);
            EXPECT_EQ(r.x0, c.right.x0);
            EXPECT_EQ(r.y0, c.right.y0);
            EXPECT_EQ(r.x1, c.right.x1);
            EXPECT_EQ(r.y1, c.right.y1);
        }
        delete root;
    }
}

TEST_F(PackingTest, RefusesWhatDoesNotFitAndNeverOverlaps)
{
    CLightRectNode* root = Root(64, 64);
    FaceArrayElement big = Element(65, 10);
    EXPECT_EQ(root->Insert(&big), nullptr);
    EXPECT_EQ(root->Insert(nullptr), nullptr);

    // Sixteen 15 x 15 elements fit a 64 x 64 tree with the gaps (4 x 15 + 3 = 63).
    std::vector<FaceArrayElement> elements(17, Element(15, 15));
    for (int i = 0; i < 16; ++i)
        ASSERT_NE(root->Insert(&elements[i]), nullptr) << i;
    EXPECT_EQ(root->Insert(&elements[16]), nullptr);
    for (int i = 0; i < 16; ++i)
    {
        for (int j = i + 1; j < 16; ++j)
        {
            const Rect a = RectOf(elements[i].rectangle), b = RectOf(elements[j].rectangle);
            const bool apart = a.x1 <= b.x0 || b.x1 <= a.x0 || a.y1 <= b.y0 || b.y1 <= a.y0;
            EXPECT_TRUE(apart) << i << " and " << j;
        }
    }
    delete root;
}

TEST_F(PackingTest, FacesTooLargeOrWithoutScaleNeverFit)
{
    // A face spanning 1020 lumels plus its border fills the texture exactly; one more does not.
    FaceArrayElement fits = Element(1024, 1024);
    FaceArrayElement wide = Element(1025, 8);
    FaceArrayElement tooBig = Element(8, 8);
    tooBig.uScale = tooBig.vScale = -1.0f;
    FaceArrayElement nan = Element(8, 8);
    nan.uScale = std::numeric_limits<float>::quiet_NaN();
    for (FaceArrayElement* e : {&wide, &tooBig, &nan})
    {
        CLightRectNode* root = Root(1024, 1024);
        EXPECT_EQ(root->Insert(e), nullptr);
        delete root;
    }
    CLightRectNode* root = Root(1024, 1024);
    EXPECT_EQ(root->Insert(&fits), root);
    delete root;
}

TEST_F(PackingTest, RunIsPlacedWholeInTheFirstTreeThatTakesItOrRemoved)
{
    std::vector<FaceArrayElement> first(2, Element(600, 600));
    std::vector<FaceArrayElement*> run1{&first[0]};
    ASSERT_NE(processor->NewTree(run1.data(), 1), nullptr);
    ASSERT_EQ(processor->GetTrees().GetSize(), 1u);
    CLightRectNode* tree = processor->GetTrees()[0];

    // Three 420-lumel elements still find room around the first; a fourth of 200 does not, so
    // the run fails as a whole and the three placed ones are taken out again.
    std::vector<FaceArrayElement> second{Element(420, 420), Element(420, 420), Element(420, 420), Element(200, 200)};
    std::vector<FaceArrayElement*> run2{&second[0], &second[1], &second[2], &second[3]};
    const float area2 = 3 * 420.0f * 420.0f + 200.0f * 200.0f;
    ASSERT_LT(area2, tree->GetFreeArea());
    EXPECT_EQ(processor->TryPlace(tree, run2.data(), 4, area2), 0);
    for (const FaceArrayElement& e : second)
        EXPECT_EQ(e.rectangle, nullptr);

    // The tree's free area is not restored: a run larger than what is left is skipped at once.
    const float freeAfter = tree->GetFreeArea();
    EXPECT_LT(freeAfter, 1024.0f * 1024.0f - 600.0f * 600.0f);
    std::vector<FaceArrayElement> third(1, Element(100, 100));
    std::vector<FaceArrayElement*> run3{&third[0]};
    EXPECT_EQ(processor->TryPlace(tree, run3.data(), 1, freeAfter + 1.0f), 0);
    EXPECT_EQ(third[0].rectangle, nullptr);
    // FindTree takes the first tree that fits the run; NewTree makes one when none does.
    EXPECT_EQ(processor->FindTree(run3.data(), 1, 100.0f * 100.0f), tree);
    EXPECT_NE(third[0].rectangle, nullptr);
    std::vector<FaceArrayElement> huge(1, Element(1000, 1000));
    std::vector<FaceArrayElement*> run4{&huge[0]};
    EXPECT_EQ(processor->FindTree(run4.data(), 1, 1000.0f * 1000.0f), nullptr);
    EXPECT_NE(processor->NewTree(run4.data(), 1), nullptr);
    EXPECT_EQ(processor->GetTrees().GetSize(), 2u);
    std::vector<FaceArrayElement> never(1, Element(2000, 10));
    std::vector<FaceArrayElement*> run5{&never[0]};
    EXPECT_EQ(processor->NewTree(run5.data(), 1), nullptr);
    EXPECT_EQ(processor->GetTrees().GetSize(), 2u);
    processor->Cleanup();
    EXPECT_EQ(processor->GetTrees().GetSize(), 0u);
}

TEST(LumelWrite, BytesSaturateAtTwoHundredFiftyFourAndNaNIsZero)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        unsigned char before[3]; // blue, green, red
        float rgb[3];
        unsigned char after[3];
    } cases[] = {
        // An unset lumel takes trunc(254 x) of each component; bytes are blue, green, red.
        {{255, 255, 255}, {0.5f, 0.25f, 1.0f}, {254, 63, 127}},
        // A set lumel adds and saturates at 254.
        {{100, 200, 10}, {0.5f, 0.5f, 0.5f}, {227, 254, 137}},
        // Infinity saturates, NaN and negative values add nothing.
        {{255, 255, 255}, {inf, nan, -1.0f}, {0, 0, 254}},
        {{7, 8, 9}, {nan, -inf, inf}, {254, 8, 9}},
        // Zero still marks the lumel as written.
        {{255, 255, 255}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        unsigned char lumel[3] = {c.before[0], c.before[1], c.before[2]};
        CLightRectNode::WriteLumel(lumel, c.rgb);
        EXPECT_EQ(lumel[0], c.after[0]);
        EXPECT_EQ(lumel[1], c.after[1]);
        EXPECT_EQ(lumel[2], c.after[2]);
    }
    const unsigned char unset[3] = {255, 255, 255}, set[3] = {255, 255, 254};
    EXPECT_EQ(CLightRectNode::IsLumelSet(unset), 0);
    EXPECT_EQ(CLightRectNode::IsLumelSet(set), 1);
    EXPECT_EQ(CLightRectNode::IsLumelSet(nullptr), 0);
}

TEST_F(PackingTest, SmoothingAveragesSetNeighboursInsideTheRectangle)
{
    CLightRectNode* root = Root(1024, 1024);
    FaceArrayElement e = Element(3, 3);
    ASSERT_NE(root->Insert(&e), nullptr);
    ASSERT_TRUE(root->AllocateLumels());
    unsigned char* lumels = root->GetLumels();
    const CLightRectNode* node = e.rectangle;
    const int x0 = int(node->GetX0()), y0 = int(node->GetY0());
    auto at = [&](unsigned char* buffer, int x, int y) { return buffer + ((y0 + y) * 1024 + x0 + x) * 3; };
    // A 3 x 3 rectangle: the centre unset, the others 10, 20, ... 80 (all three bytes).
    int value = 10;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            if (x != 1 || y != 1)
            {
                std::memset(at(lumels, x, y), value, 3);
                value += 10;
            }
    // A set lumel just outside the rectangle takes no part.
    std::memset(lumels + ((y0 + 3) * 1024 + x0 + 3) * 3, 200, 3);

    std::vector<unsigned char> output(1024 * 1024 * 3, 0);
    root->SmoothLumels(lumels, output.data());
    // Centre: mean of all eight; corner (0, 0): its set neighbours (1, 0) = 20 and (0, 1) = 40
    // (the centre is unset); (1, 0): 10, 30, 40, 50 (not itself, not the centre).
    EXPECT_EQ(*at(output.data(), 1, 1), (10 + 20 + 30 + 40 + 50 + 60 + 70 + 80) / 8);
    EXPECT_EQ(*at(output.data(), 0, 0), (20 + 40) / 2);
    EXPECT_EQ(*at(output.data(), 1, 0), (10 + 30 + 40 + 50) / 4);
    // Outside every rectangle the output stays black.
    EXPECT_EQ(output[((y0 + 3) * 1024 + x0 + 3) * 3], 0);
    zelFree(root->DetachLumels());
    delete root;
}

} // namespace
