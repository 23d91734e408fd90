// Key-frame animation: the track matrix of a node for a frame, through interpolated position
// and scale keys, relative rotation keys, the pivot, the frame range and a parent chain.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "zelVMath.h"
#include "zelVVtx3List_AnimInfo.h"
#include "zelVVtx3List_Keyframe.h"

namespace
{

constexpr float kPi = 3.14159265f;

CZelVVtx3List_Keyframe* Key(float time, std::vector<float> values)
{
    auto* key = new CZelVVtx3List_Keyframe();
    key->SetTime(time);
    key->SetData(values.data(), int(values.size()));
    return key;
}

VTriple Through(const CZelVVtx3List_AnimInfo& node, float frame, VTriple point)
{
    float m[16];
    node.GetTrackMatrix(frame, m);
    VTriple out;
    TransformPoints(&point, &out, m, 1);
    return out;
}

void ExpectNear(const VTriple& got, const VTriple& want, const char* what)
{
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

TEST(KeyframeAnimation, TrackMatrixOfSingleNodes)
{
    enum Setup
    {
        kTwoPositionKeys,  // (0, 0, 0) at 0, (2, 0, 0) at 0.5, range 0..1
        kLatePositionKey,  // (4, 0, 0) at 0.2 only, range 0..1
        kQuarterTurn,      // 0 at 0, π/2 about z at 1, range 0..1
        kPivotOnly,        // pivot (1, 0, 0), no keys
        kLateFirstFrame,   // (0, 0, 0) at 0, (10, 0, 0) at 1, range 0.3..1
        kNewRange,         // as above with the range a new node has, 0..0
        kLateRotationKey,  // π/2 about z at 0.5, range 0..1
        kScaleAndPosition, // scale (2, 3, 4) at 0, position (1, 0, 0) at 0
    };
    const struct
    {
        const char* what;
        Setup setup;
        float frame;
        VTriple point;
        VTriple expected;
    } cases[] = {
        {"between two keys", kTwoPositionKeys, 0.25f, {0, 0, 0}, {1, 0, 0}},
        {"after the last key, up to 1", kTwoPositionKeys, 0.75f, {0, 0, 0}, {2, 0, 0}},
        {"past the range, clamped to 1", kTwoPositionKeys, 1.5f, {0, 0, 0}, {2, 0, 0}},
        {"before the only key", kLatePositionKey, 0.1f, {0, 0, 0}, {0, 0, 0}},
        {"half of a relative quarter turn", kQuarterTurn, 0.5f, {1, 0, 0}, {0.70711f, -0.70711f, 0}},
        {"the full quarter turn", kQuarterTurn, 1.0f, {1, 0, 0}, {0, -1, 0}},
        {"the pivot moves every point back", kPivotOnly, 0.5f, {3, 2, 1}, {2, 2, 1}},
        {"below the first frame evaluates at it", kLateFirstFrame, 0.0f, {0, 0, 0}, {3, 0, 0}},
        {"a new node evaluates every frame at 0", kNewRange, 0.7f, {0, 0, 0}, {0, 0, 0}},
        {"before the first rotation key nothing turns", kLateRotationKey, 0.2f, {1, 0, 0}, {1, 0, 0}},
        {"scale before position", kScaleAndPosition, 0.0f, {1, 1, 1}, {3, 3, 4}},
    };
    for (const auto& c : cases)
    {
        CZelVVtx3List_AnimInfo* node = new CZelVVtx3List_AnimInfo();
        node->SetLastFrame(1.0f);
        switch (c.setup)
        {
        case kTwoPositionKeys:
            node->AddPositionKey(Key(0.5f, {2, 0, 0})); // added out of order on purpose
            node->AddPositionKey(Key(0.0f, {0, 0, 0}));
            break;
        case kLatePositionKey: node->AddPositionKey(Key(0.2f, {4, 0, 0})); break;
        case kQuarterTurn:
            node->AddRotationKey(Key(0.0f, {0, 0, 0, 1}));
            node->AddRotationKey(Key(1.0f, {kPi / 2, 0, 0, 1}));
            break;
        case kPivotOnly: node->SetPivot(VTriple{1, 0, 0}); break;
        case kLateFirstFrame:
        case kNewRange:
            node->AddPositionKey(Key(0.0f, {0, 0, 0}));
            node->AddPositionKey(Key(1.0f, {10, 0, 0}));
            if (c.setup == kLateFirstFrame)
                node->SetFirstFrame(0.3f);
            else
                node->SetLastFrame(0.0f);
            break;
        case kLateRotationKey: node->AddRotationKey(Key(0.5f, {kPi / 2, 0, 0, 1})); break;
        case kScaleAndPosition:
            node->AddScaleKey(Key(0.0f, {2, 3, 4}));
            node->AddPositionKey(Key(0.0f, {1, 0, 0}));
            break;
        }
        ExpectNear(Through(*node, c.frame, c.point), c.expected, c.what);
        node->Release();
    }
}

TEST(KeyframeAnimation, KeysTooShortForTheirTrackArePassedOver)
{
    CZelVVtx3List_AnimInfo* node = new CZelVVtx3List_AnimInfo();
    node->SetLastFrame(1.0f);
    node->AddPositionKey(Key(0.0f, {0, 0, 0}));
    node->AddPositionKey(Key(0.3f, {7, 7})); // two values: read past its data if used
    node->AddPositionKey(Key(0.5f, {2, 0, 0}));
    node->AddRotationKey(Key(0.0f, {kPi})); // an angle without an axis
    node->AddScaleKey(Key(0.0f, {}));
    ExpectNear(Through(*node, 0.25f, VTriple{0, 0, 0}), VTriple{1, 0, 0}, "short keys skipped");
    ExpectNear(Through(*node, 0.25f, VTriple{1, 0, 0}), VTriple{2, 0, 0}, "no turn, no scale");

    // A copy owns copies of the keys and starts without a parent.
    CZelVVtx3List_AnimInfo* parent = new CZelVVtx3List_AnimInfo();
    node->SetParent(parent);
    node->SetNodeID(5);
    CZelVVtx3List_AnimInfo* copy = new CZelVVtx3List_AnimInfo(*node);
    node->Release();
    EXPECT_EQ(copy->GetNodeID(), 0);
    EXPECT_EQ(copy->GetParent(), nullptr);
    EXPECT_EQ(copy->GetPositionKeyCount(), 3u);
    ExpectNear(Through(*copy, 0.25f, VTriple{0, 0, 0}), VTriple{1, 0, 0}, "copy");
    copy->Release();
    parent->Release();
}

TEST(KeyframeAnimation, ParentChainIsHeldAndBounded)
{
    CZelVVtx3List_AnimInfo* parent = new CZelVVtx3List_AnimInfo();
    parent->SetLastFrame(0.5f);
    parent->AddPositionKey(Key(0.0f, {0, 0, 0}));
    parent->AddPositionKey(Key(1.0f, {0, 10, 0}));
    float base[16];
    MatrixIdentity(base);
    base[14] = 100; // the parent's base matrix applies to the child's motion too
    parent->SetBaseMatrix(base);

    CZelVVtx3List_AnimInfo* child = new CZelVVtx3List_AnimInfo();
    child->SetLastFrame(1.0f);
    child->AddPositionKey(Key(0.0f, {1, 0, 0}));
    child->SetParent(parent);
    EXPECT_EQ(child->GetParent(), parent);
    parent->Release(); // the child keeps it alive

    // The parent clamps 0.8 to its last frame 0.5: (0, 5, 100) on top of the child's (1, 0, 0).
    ExpectNear(Through(*child, 0.8f, VTriple{0, 0, 0}), VTriple{1, 5, 100}, "parent chain");

    // A node cannot be its own parent, and a loop ends at the first node met again.
    child->SetParent(child);
    EXPECT_EQ(child->GetParent(), parent);
    parent->SetParent(child);
    ExpectNear(Through(*child, 0.8f, VTriple{0, 0, 0}), VTriple{1, 5, 100}, "loop");
    parent->SetParent(nullptr); // break the loop so both are freed
    child->Release();
}

} // namespace
