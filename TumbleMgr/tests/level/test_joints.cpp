// Joints on a level: the axis in world space, placement only with the flag, isolation, and no
// joint or object left naming the other when either goes away by any path.
#include <cmath>

#include "TxMatrix.h"
#include "TxPJoint.h"
#include "dominoes/domino_fixture.h"

namespace
{

class JointTest : public DominoTest
{
protected:
    CTxWorldObject* Object(const char* name)
    {
        auto* object = new CTxWorldObject();
        object->SetName(name);
        level->AddWorldObject(object, 0);
        object->Release();
        return object;
    }
};

TEST_F(JointTest, TheHingeAxisFollowsTheJointsTurnButNotItsTranslation)
{
    CTxWorldObject* door = Object("Door");
    CTxWorldObject* frame = Object("Frame");
    auto* hinge = static_cast<CTxPHingeJoint*>(
        level->AddHingeJoint(frame, door, VTriple{1, 2, 3}, VTriple{0, 2, 0}, "DoorHinge"));
    ASSERT_NE(nullptr, hinge);
    EXPECT_STREQ("DoorHinge", hinge->GetName());
    struct Case
    {
        float turn; // about z
        VTriple expected;
    };
    for (const Case& c : {Case{0.0f, {0, 2, 0}}, Case{1.5707964f, {-2, 0, 0}}})
    {
        float m[16];
        MatBuildAxisRotation(VTriple{0, 0, 1}, -c.turn, m);
        m[12] = 40;
        m[13] = -7;
        m[14] = 9;
        hinge->SetMatrix(m, 1);
        const VTriple axis = hinge->GetDir();
        EXPECT_NEAR(std::fabs(c.expected.x), std::fabs(axis.x), 1e-5);
        EXPECT_NEAR(c.expected.y, axis.y, 1e-5);
        EXPECT_NEAR(c.expected.z, axis.z, 1e-5);
    }
    // The pivot is in the parent's frame.
    float at[16];
    Translation(10, 0, 0, at);
    frame->SetMatrix(at, 0);
    EXPECT_NEAR(11.0f, hinge->CalculateWorldPivot().x, 1e-5);
    // The properties carry the fields and set them.
    hinge->SetProperty("DirX", CTxVariant(5.0));
    EXPECT_FLOAT_EQ(5.0f, hinge->GetLocalDir().x);
    EXPECT_EQ(nullptr, hinge->GetProperty("Mass"));
}

TEST_F(JointTest, PlacementWithAZeroFlagChangesNothing)
{
    CTxPJoint* ball = level->AddBallAndSocketJoint(Object("A"), Object("B"), VTriple{0, 0, 0}, "");
    ASSERT_NE(nullptr, ball);
    float before[16];
    MatCopy(before, ball->GetMatrix());
    float m[16];
    Translation(4, 5, 6, m);
    ball->SetMatrix(m, 0);
    ball->Transform(m, 0);
    EXPECT_TRUE(Near(before, ball->GetMatrix()));
    ball->Transform(m, 1);
    EXPECT_FLOAT_EQ(4.0f, ball->GetMatrix()[12]);
}

TEST_F(JointTest, UnnamedJointsTakeTheirKindsNameMadeUnique)
{
    CTxWorldObject* a = Object("A");
    CTxWorldObject* b = Object("B");
    CTxPJoint* first = level->AddBallAndSocketJoint(a, b, VTriple{0, 0, 0}, "");
    CTxPJoint* second = level->AddBallAndSocketJoint(a, b, VTriple{0, 0, 0}, nullptr);
    EXPECT_STREQ("Ball and Socket", first->GetName());
    EXPECT_STRNE("Ball and Socket", second->GetName());
    EXPECT_EQ(nullptr, level->AddHingeJoint(a, nullptr, VTriple{0, 0, 0}, VTriple{0, 1, 0}, ""));
    EXPECT_EQ(2u, level->GetJointCount());
}

TEST_F(JointTest, NothingDanglesWhenAnObjectOrJointGoes)
{
    CTxWorldObject* a = Object("A");
    CTxWorldObject* b = Object("B");
    CTxWorldObject* c = Object("C");
    level->AddBallAndSocketJoint(a, b, VTriple{0, 0, 0}, "");
    level->AddHingeJoint(b, c, VTriple{0, 0, 0}, VTriple{0, 1, 0}, "");
    ASSERT_EQ(2, b->GetRelatedJointCount());
    // Removing B leaves both joints isolated: the level drops them and A and C forget them.
    level->RemoveWorldObject(b, 1, 0);
    EXPECT_EQ(0u, level->GetJointCount());
    EXPECT_EQ(0, a->GetRelatedJointCount());
    EXPECT_EQ(0, c->GetRelatedJointCount());

    // A joint deleted without RemoveJoint leaves its objects' lists.
    auto* loose = new CTxPHingeJoint(a, c, VTriple{0, 0, 0}, VTriple{0, 1, 0});
    loose->EnsureWorldObjectRelationships();
    ASSERT_EQ(1, a->GetRelatedJointCount());
    loose->Release();
    EXPECT_EQ(0, a->GetRelatedJointCount());
    EXPECT_EQ(0, c->GetRelatedJointCount());

    // A joint with one object is isolated and goes with the next sweep.
    CTxPJoint* half = level->AddBallAndSocketJoint(a, c, VTriple{0, 0, 0}, "");
    c->RemoveRelatedJoint(half);
    half->ReplaceRelatedWorldObject(c, nullptr);
    EXPECT_EQ(1, half->IsIsolated());
    level->RemoveIsolatedJoints();
    EXPECT_EQ(0u, level->GetJointCount());
    EXPECT_EQ(0, a->GetRelatedJointCount());
}

TEST_F(JointTest, ACopyIsRelatedToTheSameObjects)
{
    CTxWorldObject* a = Object("A");
    CTxWorldObject* b = Object("B");
    auto* hinge =
        static_cast<CTxPHingeJoint*>(level->AddHingeJoint(a, b, VTriple{1, 2, 3}, VTriple{0, 1, 0}, "Source"));
    CTxObject* made = nullptr;
    hinge->Copy(&made);
    auto* copy = dynamic_cast<CTxPHingeJoint*>(made);
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(a, copy->GetParentObject());
    EXPECT_EQ(b, copy->GetChildObject());
    EXPECT_FLOAT_EQ(2.0f, copy->GetLocalPivot().y);
    EXPECT_FLOAT_EQ(1.0f, copy->GetLocalDir().y);
    EXPECT_EQ(2, a->GetRelatedJointCount());
    EXPECT_EQ(2, b->GetRelatedJointCount());
    copy->Release();
    EXPECT_EQ(1, a->GetRelatedJointCount());
    EXPECT_EQ(hinge, a->GetRelatedJoint(0));
}

} // namespace

// The related objects are the ends the joint holds: added into the first empty end, at most two,
// each once, and forgotten by end or wherever held.
TEST_F(JointTest, TheEndsAreTheRelatedObjects)
{
    CTxWorldObject& a = *Object("A");
    CTxWorldObject& b = *Object("B");
    CTxWorldObject& c = *Object("C");
    auto* held = new CTxPJoint(nullptr, nullptr);
    CTxPJoint& joint = *held;
    EXPECT_EQ(0u, joint.GetRelatedWorldObjectCount());
    EXPECT_EQ(1, joint.AddRelatedWorldObject(&a));
    EXPECT_EQ(1, joint.AddRelatedWorldObject(&a)) << "already related: nothing added";
    EXPECT_EQ(1u, joint.GetRelatedWorldObjectCount());
    EXPECT_EQ(1, joint.AddRelatedWorldObject(&b));
    EXPECT_EQ(0, joint.AddRelatedWorldObject(&c)) << "a joint links two objects";
    EXPECT_EQ(&a, joint.GetParentObject());
    EXPECT_EQ(&b, joint.GetChildObject());
    EXPECT_EQ(&b, joint.GetRelatedWorldObject(1));
    EXPECT_EQ(nullptr, joint.GetRelatedWorldObject(2));
    EXPECT_EQ(0, joint.IsRelatedToWorldObject(&c));

    joint.RemoveRelatedWorldObject(&a);
    EXPECT_EQ(0, joint.IsRelatedToWorldObject(&a));
    EXPECT_EQ(&b, joint.GetRelatedWorldObject(0)) << "the child is now the first";
    joint.ReplaceRelatedWorldObject(&b, &a);
    joint.SetParentObject(&a); // both ends on one object
    joint.EnsureNotWorldObjectRelationship(&a);
    EXPECT_EQ(1, joint.IsIsolated());
    joint.AddRelatedWorldObject(&c);
    EXPECT_EQ(&c, joint.GetParentObject());
    joint.ClearRelatedWorldObjects();
    held->Release();
}

TEST_F(JointTest, TheEditorPicksAJointByTheMarkerWhereItIsDrawn)
{
    CTxWorldObject* post = Object("Post");
    CTxWorldObject* plank = Object("Plank");
    float at[16];
    Translation(10, 0, 0, at);
    post->SetMatrix(at, 0);
    auto* hinge =
        static_cast<CTxPHingeJoint*>(level->AddHingeJoint(post, plank, VTriple{0, 2, 0}, VTriple{0, 1, 0}, "Pivot"));
    ASSERT_NE(nullptr, hinge);
    // The hinge's cube (edge 0.5) sits about the world pivot (10, 2, 0), even before any drawing.
    const struct
    {
        VTriple origin;
        VTriple direction;
        bool hit;
        float hitX;
    } rays[] = {
        {{0, 2, 0}, {1, 0, 0}, true, 9.75f},
        {{0, 2.3f, 0}, {1, 0, 0}, false, 0},
        {{20, 2, 0}, {1, 0, 0}, false, 0}, // the cube lies behind the ray
        {{10, 10, 0}, {0, -1, 0}, true, 10},
    };
    for (const auto& ray : rays)
    {
        VTriple hit{-1, -1, -1};
        EXPECT_EQ(ray.hit ? 1 : 0, hinge->FindIntersectionPoint(ray.origin, ray.direction, hit)) << ray.origin.y;
        if (ray.hit)
            EXPECT_NEAR(ray.hitX, hit.x, 1e-4);
        else
            EXPECT_FLOAT_EQ(-1.0f, hit.x);
    }
    // A plain joint has no marker to pick.
    CTxPJoint plain(post, plank);
    VTriple hit{};
    EXPECT_EQ(0, plain.FindIntersectionPoint(VTriple{0, 2, 0}, VTriple{1, 0, 0}, hit));
}
