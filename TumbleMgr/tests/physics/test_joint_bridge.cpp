// Joints handed to the loaded physics driver: a hinge and a ball joint keep a swinging box at its
// distance from the pivot, the hinge in the plane across its axis; every engine joint goes with
// the run's end and the level's joints forget it. Weights on a rope over pulleys move as their
// masses say and the rope keeps its length.
#include <cmath>
#include <string>

#include "TxCords.h"
#include "TxMatrix.h"
#include "TxPJoint.h"
#include "physics_fixture.h"

namespace
{

float Distance(const VTriple& a, const VTriple& b)
{
    const VTriple d = VecSubtract(a, b);
    return std::sqrt(VecDot(d, d));
}

class JointBridge : public PhysicsBridge
{
protected:
    // An immobile anchor at (0, 10, 0) and a box 3 to its side, free to fall.
    void Pendulum()
    {
        float m[16];
        MatIdentity(m);
        m[13] = 10.0f;
        anchor = AddBox(TX_BODY_IMMOBILE, VTriple{0.25f, 0.25f, 0.25f}, m);
        m[12] = 3.0f;
        bob = AddBox(TX_BODY_INTERACTIVE, VTriple{0.25f, 0.25f, 0.25f}, m);
        bob->SetProperty("Mass", CTxVariant(1.0f));
    }

    TestObject* anchor = nullptr;
    TestObject* bob = nullptr;
};

TEST_F(JointBridge, AHingeSwingsTheBoxAboutItsAxis)
{
    Pendulum();
    CTxPJoint* hinge = level->AddHingeJoint(anchor, bob, VTriple{0, 0, 0}, VTriple{0, 0, 1}, "");
    ASSERT_NE(nullptr, hinge);
    EXPECT_STREQ("Hinge", hinge->GetName());
    module->Begin(level);
    ASSERT_NE(nullptr, hinge->GetInternalData());
    const VTriple pivot{0, 10, 0};
    float lowest = 10.0f;
    for (int i = 0; i < 6; ++i)
    {
        Simulate(0.1f);
        const VTriple at = bob->GetCenter();
        EXPECT_NEAR(3.0f, Distance(at, pivot), 0.2f) << "step " << i;
        EXPECT_NEAR(0.0f, at.z, 0.05f) << "step " << i;
        lowest = std::min(lowest, at.y);
    }
    EXPECT_LT(lowest, 9.0f) << "the box swung down";
    module->End();
    EXPECT_EQ(nullptr, hinge->GetInternalData());
}

TEST_F(JointBridge, ABallJointHoldsTheBoxAtItsDistance)
{
    Pendulum();
    auto* ball = static_cast<CTxPBallAndSocketJoint*>(level->AddBallAndSocketJoint(anchor, bob, VTriple{0, 0, 0}, ""));
    ASSERT_NE(nullptr, ball);
    module->Begin(level);
    ASSERT_NE(nullptr, ball->GetInternalData());
    Simulate(0.5f);
    EXPECT_NEAR(3.0f, Distance(bob->GetCenter(), VTriple{0, 10, 0}), 0.2f);
    EXPECT_LT(bob->GetCenter().y, 9.5f);
}

TEST_F(JointBridge, AJointWithoutBodiesGetsNoEngineJoint)
{
    Pendulum();
    auto* scenery = new TestObject(VTriple{1, 1, 1});
    scenery->SetWorld(level);
    level->objects.Add(scenery);
    CTxPJoint* hinge = level->AddHingeJoint(scenery, bob, VTriple{0, 0, 0}, VTriple{0, 0, 1}, "");
    module->Begin(level);
    EXPECT_EQ(nullptr, hinge->GetInternalData());
    Simulate(0.1f);
}

// A test level that also walks its rope segments.
class RopeLevel : public TestLevel
{
public:
    CTxWorldObject* GetFirstObject(std::uint32_t hintMask, CTxWorldObjectIterator& iterator) override
    {
        iterator.Clear();
        if ((hintMask & TX_HINT_DOMINO) != 0)
            iterator.AddArray(&dominoes);
        if ((hintMask & TX_HINT_WORLD_OBJECT) != 0)
            iterator.AddArray(&objects);
        if ((hintMask & TX_HINT_PULLEY_ROPE_SEGMENT) != 0)
            iterator.AddArray(&ropes);
        return iterator.GetFirstWorldObject();
    }
    ~RopeLevel() override
    {
        for (ZELDWORD i = 0; i < ropes.GetSize(); ++i)
            ropes[i]->Release();
        for (ZELDWORD i = 0; i < points.GetSize(); ++i)
            points[i]->Release();
    }
    T_ZELArray<CTxWorldObject*> ropes;
    T_ZELArray<CTxWorldObject*> points;
};

class PulleyBridge : public JointBridge
{
protected:
    void SetUp() override
    {
        JointBridge::SetUp();
        level->Release();
        rope = new RopeLevel();
        level = rope;
        level->SetPhysicsModule(module.get());
    }

    CTxCordCtrlPoint* Point(CTxWorldObject* parent, float x, float y)
    {
        auto* point = new CTxCordCtrlPoint();
        point->SetParentObject(parent);
        float m[16];
        MatIdentity(m);
        m[12] = x;
        m[13] = y;
        point->SetMatrix(m, 0);
        point->SetBounds(VTriple{x, y, 0}, VTriple{x, y, 0});
        rope->points.Add(point);
        return point;
    }

    void Segment(CTxCordCtrlPoint* a, CTxCordCtrlPoint* b)
    {
        auto* segment = new CTxCordSegment(a, b);
        rope->ropes.Add(segment);
    }

    TestObject* Box(ETXPhysicsBodyType type, float x, float y, float mass)
    {
        float m[16];
        MatIdentity(m);
        m[12] = x;
        m[13] = y;
        TestObject* box = AddBox(type, VTriple{0.5f, 0.5f, 0.5f}, m);
        if (mass > 0.0f)
            box->SetProperty("Mass", CTxVariant(mass));
        return box;
    }

    RopeLevel* rope = nullptr;
};

TEST_F(PulleyBridge, TwoWeightsOverTwoPulleysMoveTogetherTheHeavierFalling)
{
    TestObject* heavy = Box(TX_BODY_INTERACTIVE, -3, 5, 3.0f);
    TestObject* light = Box(TX_BODY_INTERACTIVE, 3, 5, 1.0f);
    TestObject* left = Box(TX_BODY_IMMOBILE, -3, 12, 0);
    TestObject* right = Box(TX_BODY_IMMOBILE, 3, 12, 0);
    CTxCordCtrlPoint* a = Point(heavy, -3, 5.5f);
    CTxCordCtrlPoint* overLeft = Point(left, -3, 11.5f);
    CTxCordCtrlPoint* overRight = Point(right, 3, 11.5f);
    CTxCordCtrlPoint* b = Point(light, 3, 5.5f);
    // Met middle first: the chain is still one rope.
    Segment(overLeft, overRight);
    Segment(a, overLeft);
    Segment(overRight, b);
    module->Begin(level);
    const float heavyStart = heavy->GetCenter().y;
    const float lightStart = light->GetCenter().y;
    Simulate(0.5f);
    const float fell = heavyStart - heavy->GetCenter().y;
    const float rose = light->GetCenter().y - lightStart;
    EXPECT_GT(fell, 0.1f);
    EXPECT_GT(rose, 0.1f) << "the light weight is pulled up";
    EXPECT_NEAR(fell, rose, 0.25f * fell);
}

// Two weights on a rope over two pulleys accelerate as their masses say, a = g (m1 - m2) / (m1 +
// m2) (a massless rope, frictionless pulleys), and the rope keeps its length: what one side gains
// the other loses.
TEST_F(PulleyBridge, WeightsOnARopeAccelerateAsTheirMassesSayAndTheRopeKeepsItsLength)
{
    // The engine's gravity in level units per second squared.
    const float kGravity = 980.0f;
    struct Case
    {
        float heavy, light;
    };
    for (const Case& c : {Case{3.0f, 1.0f}, Case{2.0f, 1.0f}, Case{1.2f, 1.0f}})
    {
        SCOPED_TRACE(std::to_string(c.heavy) + " against " + std::to_string(c.light));
        TearDown();
        SetUp();
        TestObject* heavy = Box(TX_BODY_INTERACTIVE, -3, 5, c.heavy);
        TestObject* light = Box(TX_BODY_INTERACTIVE, 3, 5, c.light);
        TestObject* left = Box(TX_BODY_IMMOBILE, -3, 200, 0);
        TestObject* right = Box(TX_BODY_IMMOBILE, 3, 200, 0);
        CTxCordCtrlPoint* a = Point(heavy, -3, 5.5f);
        CTxCordCtrlPoint* overLeft = Point(left, -3, 199.5f);
        CTxCordCtrlPoint* overRight = Point(right, 3, 199.5f);
        CTxCordCtrlPoint* b = Point(light, 3, 5.5f);
        Segment(a, overLeft);
        Segment(overLeft, overRight);
        Segment(overRight, b);
        module->Begin(level);
        const float heavyStart = heavy->GetCenter().y;
        const float lightStart = light->GetCenter().y;
        // Both hooks' distances to their pulleys: the rope's free length.
        auto ropeLength = [&]
        { return (199.5f - (heavy->GetCenter().y + 0.5f)) + (199.5f - (light->GetCenter().y + 0.5f)); };
        const float length = ropeLength();
        float longest = length;
        for (int i = 0; i < 24; ++i)
        {
            Simulate(1.0f / 60.0f);
            longest = std::fmax(longest, ropeLength());
        }
        // s = a t^2 / 2 from rest after 0.4 s.
        const float expected = kGravity * (c.heavy - c.light) / (c.heavy + c.light) * 0.5f * 0.16f;
        char figure[64];
        std::snprintf(figure, sizeof figure, "pulley_%g_against_%g_", c.heavy, c.light);
        ReportFigure(std::string(figure) + "fall_0.4s", heavyStart - heavy->GetCenter().y, expected);
        ReportFigure(std::string(figure) + "rise_0.4s", light->GetCenter().y - lightStart, expected);
        ReportFigure(std::string(figure) + "rope_stretch", longest - length, 0.01f * length, "bound");
        EXPECT_NEAR(heavyStart - heavy->GetCenter().y, expected, 0.1f * expected) << "the heavy side falls";
        EXPECT_NEAR(light->GetCenter().y - lightStart, expected, 0.1f * expected) << "the light side rises";
        EXPECT_LT(longest - length, 0.01f * length) << "the rope does not stretch";
    }
}

// A bucket outweighed by the weight on the rope's other end hangs by its pulley while the weight
// rests on the floor; a heavy marble falling into it brings it down and lifts the weight as far.
TEST_F(PulleyBridge, AMarbleFallingIntoTheBucketLiftsTheWeight)
{
    AddFloor();
    TestObject* bucket = Box(TX_BODY_INTERACTIVE, -3, 8, 1.0f);
    TestObject* weight = Box(TX_BODY_INTERACTIVE, 3, 0.5f, 1.5f);
    TestObject* left = Box(TX_BODY_IMMOBILE, -3, 16, 0);
    TestObject* right = Box(TX_BODY_IMMOBILE, 3, 16, 0);
    CTxCordCtrlPoint* a = Point(bucket, -3, 8.5f);
    CTxCordCtrlPoint* overLeft = Point(left, -3, 15.5f);
    CTxCordCtrlPoint* overRight = Point(right, 3, 15.5f);
    CTxCordCtrlPoint* b = Point(weight, 3, 1.0f);
    Segment(a, overLeft);
    Segment(overLeft, overRight);
    Segment(overRight, b);
    // The marble (as heavy as the bucket) falls from just under the pulley onto the bucket.
    float m[16];
    MatIdentity(m);
    m[12] = -3;
    m[13] = 14.5f;
    m[14] = 0;
    TestObject* marble = AddBox(TX_BODY_INTERACTIVE, VTriple{0.3f, 0.3f, 0.3f}, m);
    marble->SetProperty("Mass", CTxVariant(1.0f));
    module->Begin(level);
    Simulate(0.05f);
    EXPECT_NEAR(weight->GetCenter().y, 0.5f, 0.05f) << "the weight rests on the floor";
    const float bucketHigh = bucket->GetCenter().y;
    EXPECT_GT(bucketHigh, 7.5f) << "the lighter bucket hangs by its pulley";
    EXPECT_GT(marble->GetCenter().y, bucketHigh + 1.0f) << "the marble is still falling";
    // The test's bucket is a flat box: the marble comes down with it, then rolls off it, and the
    // weight pulls the empty bucket back up; the lowest and highest points tell.
    float lowestBucket = bucketHigh, highestWeight = weight->GetCenter().y;
    for (int i = 0; i < 60; ++i)
    {
        Simulate(1.0f / 60.0f);
        lowestBucket = std::fmin(lowestBucket, bucket->GetCenter().y);
        highestWeight = std::fmax(highestWeight, weight->GetCenter().y);
    }
    ReportFigure("pulley_bucket_weight_lift", highestWeight - 0.5f, bucketHigh - lowestBucket, "bucket's fall");
    EXPECT_LT(lowestBucket, bucketHigh - 2.0f) << "the bucket and marble come down";
    EXPECT_GT(highestWeight, 2.5f) << "the weight is lifted";
    EXPECT_NEAR(bucketHigh - lowestBucket, highestWeight - 0.5f, 0.1f * (bucketHigh - lowestBucket))
        << "as far as the bucket went down";
}

TEST_F(PulleyBridge, ARopeNotHangingFromImmobileObjectsMakesNoPulley)
{
    TestObject* heavy = Box(TX_BODY_INTERACTIVE, -3, 5, 3.0f);
    TestObject* light = Box(TX_BODY_INTERACTIVE, 3, 5, 1.0f);
    TestObject* left = Box(TX_BODY_INTERACTIVE, -3, 12, 1.0f);
    TestObject* right = Box(TX_BODY_IMMOBILE, 3, 12, 0);
    CTxCordCtrlPoint* a = Point(heavy, -3, 5.5f);
    CTxCordCtrlPoint* overLeft = Point(left, -3, 11.5f);
    CTxCordCtrlPoint* overRight = Point(right, 3, 11.5f);
    Segment(a, overLeft);
    Segment(overLeft, overRight);
    Segment(overRight, Point(light, 3, 5.5f));
    module->Begin(level);
    const float lightStart = light->GetCenter().y;
    Simulate(0.5f);
    EXPECT_LT(light->GetCenter().y, lightStart) << "without a pulley the light weight falls too";
}

} // namespace
