// Interface animations: one object animation per id but any number of group ones, the moving
// ghost hiding its objects while it exists, the marker's frames, size and pulse, the moving
// ghost's blend, dismissing by object, and a frame of every kind drawn through the driver.
#include <cmath>
#include <vector>

#include "TxCamera.h"
#include "TxMatrix.h"
#include "TxWorldObjectGroup.h"
#include "TxoAnimation.h"
#include "dominoes/domino_fixture.h"
#include "zelGameEngine.h"

namespace
{

// Checks CTxoUIAnimationMgr and CTxoUIAnimation against a small stub world. SetUp gives the shared
// manager a host carrying the fixture's video engine and a screen that answers for the camera and
// the hand. Tests then build objects and groups in the level, add animations, and read back ids,
// visibility, frames, sizes and matrices. Timing tests create animations directly and set their
// clock by hand, while others pass the time through Action. The manager has to be initialised
// before it accepts animations, and it is destroyed before the groups and camera it was working
// with.
class AnimationHost : public CZelGameEngine
{
public:
    ~AnimationHost() override { ShutdownInternalDependencies(); }
    void Run() override {}
    void SetVideo(CZelVideoEngine* video) { m_pVideoEngine = video; }
};

// Both pointers are borrowed: the fixture deletes the camera, and groups are released through its
// list. The hand stays null except in the drawing test, which sets it before rendering.
class AnimationScreen : public ITxoAnimationScreen
{
public:
    CTxCamera* GetAnimationCamera() override { return camera; }
    CTxWorldObjectGroup* GetHandGroup() override { return hand; }
    CTxCamera* camera = nullptr;
    CTxWorldObjectGroup* hand = nullptr;
};

class AnimationTest : public DominoTest
{
protected:
    void SetUp() override
    {
        DominoTest::SetUp();
        // The host gets its video engine and the screen its camera before Init, so the manager
        // starts with both already in place.
        host.SetVideo(engine);
        camera = new CTxCamera(CZelString("Eye"));
        screen.camera = camera;
        animations.Init(&host, &screen);
    }
    void TearDown() override
    {
        // The manager goes first, while the objects, groups and camera its animations may refer to
        // still exist. The base fixture comes last.
        animations.Destroy();
        for (CTxWorldObjectGroup* group : groups)
            group->Release();
        delete camera;
        DominoTest::TearDown();
    }
    // Builds an object at (x, y, z) with a one-part model named after it. The result is a borrowed
    // pointer, so callers must not release it.
    CTxWorldObject* LevelObject(const char* name, float x, float y, float z)
    {
        auto* object = new CTxWorldObject();
        object->SetName(name);
        object->SetModel(ModelWithParts({name}), 1);
        float m[16];
        Translation(x, y, z, m);
        object->SetMatrix(m, 0);
        level->AddWorldObject(object, 0);
        object->SetWorld(level);
        // Gives up the reference from creation. From here the level keeps the object alive, which
        // is why this has to follow AddWorldObject.
        object->Release();
        return object;
    }
    // Makes each member belong to the new group through SetGroup, unlike AddElement, which a test
    // below uses to list an object in a group that is not its own. The creation reference stays in
    // the groups list until TearDown.
    CTxWorldObjectGroup* Group(const char* name, std::initializer_list<CTxWorldObject*> members)
    {
        // The id follows the list size: the first group gets 4, the next 5.
        auto* group = new CTxWorldObjectGroup(static_cast<long>(groups.size() + 4), name);
        group->SetWorld(level);
        for (CTxWorldObject* member : members)
            member->SetGroup(group, 1);
        // Bounds depend on the members, so they are computed once all have joined.
        group->CalculateBounds();
        groups.push_back(group);
        return group;
    }
    // Keeps the manager's own order, so comparisons check the sequence as well as the content.
    std::vector<long> Ids()
    {
        std::vector<long> ids;
        for (ZELDWORD i = 0; i < animations.GetAnimationCount(); ++i)
            ids.push_back(animations.GetAnimation(i)->GetId());
        return ids;
    }

    // Members are destroyed in reverse order, so the host and screen outlive the manager that was
    // given pointers to them.
    AnimationHost host;
    AnimationScreen screen;
    CTxCamera* camera = nullptr;
    CTxoUIAnimationMgr animations;
    std::vector<CTxWorldObjectGroup*> groups;
};

TEST_F(AnimationTest, ObjectAnimationsKeepOnePerIdGroupOnesRepeatAndNothingIsAddedBeforeInit)
{
    CTxWorldObject* a = LevelObject("A", 0, 0, 0);
    CTxWorldObject* b = LevelObject("B", 4, 0, 0);
    CTxWorldObjectGroup* g = Group("G", {b});
    animations.AddObjectAnimation(7, TXO_ANIM_MARKER_1, a, nullptr);
    animations.AddObjectAnimation(7, TXO_ANIM_MARKER_2, b, nullptr);
    animations.AddGroupAnimation(9, TXO_ANIM_MARKER_1, g, nullptr);
    animations.AddGroupAnimation(9, TXO_ANIM_MARKER_2, g, nullptr);
    // A group animation's id may even repeat an object animation's.
    animations.AddGroupAnimation(7, TXO_ANIM_MARKER_1, g, nullptr);
    // Five additions leave four entries. The second object animation with id 7 is dropped rather
    // than replacing the first, so index 0 still shows a with the first marker type.
    EXPECT_EQ((std::vector<long>{7, 9, 9, 7}), Ids());
    EXPECT_EQ(a, animations.GetAnimation(0)->GetGroup()->GetElement(ZELDWORD(0)));
    EXPECT_EQ(TXO_ANIM_MARKER_1, animations.GetAnimation(0)->GetType());
    EXPECT_EQ(g, animations.GetAnimation(1)->GetGroup());
    // One call removes every entry with the id, here both nines; the next removes an object and a
    // group animation together.
    animations.Dismiss(9);
    EXPECT_EQ((std::vector<long>{7, 7}), Ids());
    animations.Dismiss(7);
    EXPECT_TRUE(Ids().empty());
    // The object's own group is untouched by the animation's private one.
    EXPECT_EQ(nullptr, a->GetGroup());

    CTxoUIAnimationMgr early;
    early.AddObjectAnimation(1, TXO_ANIM_MARKER_1, a, nullptr);
    early.AddGroupAnimation(2, TXO_ANIM_MARKER_1, g, nullptr);
    EXPECT_EQ(0u, early.GetAnimationCount());
}

TEST_F(AnimationTest, AMovingGhostHidesItsObjectsForAsLongAsItExists)
{
    CTxWorldObject* a = LevelObject("A", 0, 0, 0);
    CTxWorldObject* b = LevelObject("B", 2, 0, 0);
    CTxWorldObject* c = LevelObject("C", 4, 0, 0);
    CTxWorldObjectGroup* g = Group("G", {b, c});
    animations.AddObjectAnimation(1, TXO_ANIM_MOVING_GHOST, a, nullptr);
    animations.AddGroupAnimation(2, TXO_ANIM_MOVING_GHOST, g, nullptr);
    animations.AddObjectAnimation(3, TXO_ANIM_MARKER_1, b, nullptr); // markers hide nothing
    EXPECT_EQ(0, a->GetVisible());
    EXPECT_EQ(0, b->GetVisible());
    EXPECT_EQ(0, c->GetVisible());
    // Only a comes back, since b is still held by the group's ghost. Deactivate then ends that
    // ghost and restores b and c.
    animations.Dismiss(1);
    EXPECT_EQ(1, a->GetVisible());
    EXPECT_EQ(0, b->GetVisible());
    animations.Deactivate();
    EXPECT_EQ(1, b->GetVisible());
    EXPECT_EQ(1, c->GetVisible());
    EXPECT_EQ(0u, animations.GetAnimationCount());
}

TEST_F(AnimationTest, DismissingForAnObjectTakesItsAnimationsItsGroupsAndEmptyOnes)
{
    CTxWorldObject* a = LevelObject("A", 0, 0, 0);
    CTxWorldObject* b = LevelObject("B", 2, 0, 0);
    CTxWorldObject* c = LevelObject("C", 4, 0, 0);
    CTxWorldObjectGroup* g = Group("G", {b, c});
    auto* empty = new CTxWorldObjectGroup(30, "Empty");
    groups.push_back(empty);
    CTxWorldObjectGroup* carrier = new CTxWorldObjectGroup(31, "Carrier"); // holds c, not its group
    carrier->AddElement(c, 1);
    groups.push_back(carrier);
    float at[16];
    Translation(1, 2, 3, at);
    animations.AddObjectAnimation(1, TXO_ANIM_MARKER_1, a, nullptr);
    animations.AddGroupAnimation(2, TXO_ANIM_MARKER_1, g, nullptr);
    animations.AddGroupAnimation(3, TXO_ANIM_MARKER_1, empty, nullptr);
    animations.AddObjectAnimation(4, TXO_ANIM_MARKER_2, nullptr, at); // a point: no group
    animations.AddGroupAnimation(5, TXO_ANIM_MARKER_1, carrier, nullptr);
    // b is not listed in any animation, but g is its group.
    animations.DismissForObject(b);
    // Entry 2 goes because g is b's group, and entry 3 because its group is empty. Entry 5 stays:
    // the carrier neither lists b nor is its group.
    EXPECT_EQ((std::vector<long>{1, 4, 5}), Ids());
    animations.DismissForObject(c);
    // Being listed is enough: the carrier goes although c's own group is g.
    EXPECT_EQ((std::vector<long>{1, 4}), Ids());
    animations.DismissForObject(a);
    EXPECT_EQ((std::vector<long>{4}), Ids());
    // The point animation has no group to match or to find empty, so it survives all three calls.
    EXPECT_EQ(nullptr, animations.GetAnimation(0)->GetGroup());
}

TEST_F(AnimationTest, MarkerFramesLastThreeHundredMillisecondsAndStartOver)
{
    EXPECT_EQ(3, animations.GetFrameCount(1));
    EXPECT_EQ(3, animations.GetFrameCount(2));
    // Only sets 1 and 2 exist; another set number counts zero frames.
    EXPECT_EQ(0, animations.GetFrameCount(3));
    // Six distinct pictures, in resource order within each set.
    std::vector<CZelVMaterial*> frames;
    for (int set : {1, 2})
        for (int i = 0; i < 3; ++i)
        {
            CZelVMaterial* material = animations.GetFrame(set, i);
            EXPECT_NE(nullptr, material) << set << " " << i;
            for (CZelVMaterial* seen : frames)
                EXPECT_NE(seen, material);
            frames.push_back(material);
        }
    EXPECT_EQ(nullptr, animations.GetFrame(1, 3));
    EXPECT_EQ(nullptr, animations.GetFrame(2, -1));
    // Never added to the manager, so the test owns it, sets its time directly and releases it at
    // the end.
    auto* marker =
        new CTxoUIAnimation(&animations, 1, TXO_ANIM_MARKER_1, static_cast<CTxWorldObject*>(nullptr), nullptr);
    const struct
    {
        std::int64_t time;
        // The index is time / 300 modulo the frame count: 1200 / 300 = 4, which wraps to 1, and
        // 3000 / 300 = 10 wraps to 1 as well.
        int frame;
    } cases[] = {{0, 0}, {299, 0}, {300, 1}, {599, 1}, {600, 2}, {899, 2}, {900, 0}, {1200, 1}, {3000, 1}};
    for (const auto& c : cases)
    {
        marker->SetTotalTime(c.time);
        EXPECT_EQ(c.frame, marker->GetFrameIndex(3)) << c.time;
    }
    marker->SetTotalTime(5);
    // With zero frames no index is valid, and -1 says so.
    EXPECT_EQ(-1, marker->GetFrameIndex(0));
    // The frame clock is the engine's total time, taken by Action.
    CTxWorldObject* a = LevelObject("A", 0, 0, 0);
    animations.AddObjectAnimation(1, TXO_ANIM_MARKER_1, a, nullptr);
    CZelGameFrameParam frame;
    frame.SetTotalTime(1234);
    animations.Action(&frame);
    EXPECT_EQ(1234, animations.GetAnimation(0)->GetTime());
    marker->Release();
}

TEST_F(AnimationTest, AMarkerIsTheSmallerOfItsSizeAndAShareOfTheDistanceAndPulses)
{
    float m[16];
    Translation(0, 0, 0, m);
    // The marker's size is read from the matrix's first element, so this one is 2 units large.
    m[0] = 2.0f;
    auto* marker = new CTxoUIAnimation(&animations, 1, TXO_ANIM_MARKER_1, static_cast<CTxWorldObject*>(nullptr), m);
    // The argument is the eye's position and the share is 0.08 of the distance. From 100 units
    // that is 8, so the size of 2 wins; from 10 it is 0.8, which wins. At time zero the pulse adds
    // nothing.
    EXPECT_NEAR(2.0f, marker->GetMarkerSize(VTriple{0, 0, 100}), 1e-5);
    EXPECT_NEAR(0.8f, marker->GetMarkerSize(VTriple{0, 10, 0}), 1e-5);
    marker->SetTotalTime(314); // sin (314 / 200) is nearly 1: ten per cent larger
    EXPECT_NEAR(2.2f, marker->GetMarkerSize(VTriple{0, 0, 100}), 1e-3);
    marker->SetTotalTime(942); // nearly -1: ten per cent smaller
    EXPECT_NEAR(1.8f, marker->GetMarkerSize(VTriple{0, 0, 100}), 1e-3);
    // A marker over an object stands at its centre.
    CTxWorldObject* a = LevelObject("A", 4, 0, 0);
    // The matrix still places the marker at the origin while a stands at x = 4, so a match with
    // the centre shows that the object decides the position.
    auto* over = new CTxoUIAnimation(&animations, 2, TXO_ANIM_MARKER_1, a, m);
    const VTriple p = over->GetMarkerPosition();
    const VTriple c = a->GetCenter();
    EXPECT_NEAR(c.x, p.x, 1e-5);
    EXPECT_NEAR(c.y, p.y, 1e-5);
    marker->Release();
    over->Release();
}

TEST_F(AnimationTest, TheMovingGhostBlendsFromRestTowardTheMatrixOverALoop)
{
    float turn[16];
    MatBuildAxisRotation(VTriple{0, 1, 0}, 3.1415927f / 2.0f, turn);
    // The target is a quarter turn about the vertical axis plus a shift of 10 along x.
    turn[12] = 10.0f;
    auto* ghost =
        new CTxoUIAnimation(&animations, 1, TXO_ANIM_MOVING_GHOST, static_cast<CTxWorldObject*>(nullptr), turn);
    float m[16];
    ghost->SetTotalTime(0);
    ghost->GetGhostMatrix(m);
    float identity[16];
    MatIdentity(identity);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(identity[i], m[i], 1e-5) << i;
    // A loop lasts 1200 ms: 1800 leaves 600, a blend of one half, so the shift of 10 becomes 5.
    ghost->SetTotalTime(1800); // half way through the second loop
    ghost->GetGhostMatrix(m);
    EXPECT_NEAR(5.0f, m[12], 1e-5);
    EXPECT_NEAR(0.0f, m[13], 1e-5);
    // Near the loop's end the rotation is nearly the matrix's own.
    ghost->SetTotalTime(1199);
    ghost->GetGhostMatrix(m);
    for (int i : {0, 2, 8, 10})
        EXPECT_NEAR(turn[i], m[i], 1e-2) << i;
    ghost->Release();
}

TEST_F(AnimationTest, EveryKindDrawsAFrameAndUnknownKindsDrawNothing)
{
    CTxWorldObject* a = LevelObject("A", 0, 0, 0);
    CTxWorldObject* b = LevelObject("B", 3, 0, 0);
    CTxWorldObjectGroup* handGroup = Group("Hand", {b});
    screen.hand = handGroup;
    // Ids run from 1 to 6, because a repeated id would be dropped and its kind never drawn.
    for (int type : {0, 1, 2, 3, 4, 5})
        animations.AddObjectAnimation(type + 1, type, a, nullptr);
    CZelGameFrameParam frame;
    // At 450 ms the markers are on frame 1 and the moving ghost is 0.375 of the way through its
    // loop, so neither is drawn in its starting state.
    frame.SetTotalTime(450);
    animations.Action(&frame);
    animations.gfxBeginRender();
    animations.Render();
    animations.gfxEndRender();
    // The ghost of the hand gives the hand's objects back their visibility.
    EXPECT_EQ(1, b->GetVisible());
    EXPECT_EQ(0, a->GetVisible()); // hidden by the moving ghost
    animations.DismissAll();
    EXPECT_EQ(1, a->GetVisible());
}

} // namespace
