// The player's hand: starting and ending moves and turns, the turn's degree arithmetic and the
// hand's smallest snap, the commands posted for groups and loose objects, the return to the toy
// box, the refused move on a wall and the ghost's colours, and the script's view of the action.
#include <cmath>
#include <vector>

#include "TxGameCmdPayload.h"
#include "TxGear.h"
#include "TxMatrix.h"
#include "TxVariant.h"
#include "TxWorldObjectGroup.h"
#include "TxoUserAction.h"
#include "dominoes/domino_fixture.h"
#include "zelGameEngine.h"
#include "zelLua.h"
#include "zelLuaBinder.h"

namespace
{

// A play screen as the hand sees it: a cursor, a hovered surface, and the posted commands noted.
class HandScreen : public ITxoUserActionScreen
{
public:
    struct Posted
    {
        long command;
        std::vector<CTxWorldObjectGroup*> groups;
        std::vector<CTxWorldObject*> objects;
        float matrix[16];
        int hasMatrix;
    };
    void GetCursorViewport(float& x, float& y) override
    {
        x = cursorX;
        y = cursorY;
    }
    int GetHoveredSurface(VTriple& p, Plane4& plane, CZelString& name) override
    {
        if (!hovering)
            return 0;
        p = point;
        plane = surface;
        name = hoveredName.c_str();
        return 1;
    }
    void PostPayloadGameCmd(long command, CTxoGameCmdPayload& payload) override
    {
        Posted entry{};
        entry.command = command;
        for (ZELDWORD i = 0; i < payload.GetWorldObjectGroups().GetSize(); ++i)
            entry.groups.push_back(payload.GetWorldObjectGroups()[i]);
        for (ZELDWORD i = 0; i < payload.GetWorldObjects().GetSize(); ++i)
            entry.objects.push_back(payload.GetWorldObjects()[i]);
        entry.hasMatrix = payload.GetMatrixField(0, entry.matrix);
        posted.push_back(entry);
    }
    VTriple GetCameraEye() override { return VTriple{0, 10, -10}; }
    int IsToyBoxReturnTarget() override { return returnTarget; }

    float cursorX = 0.0f;
    float cursorY = 0.0f;
    bool hovering = true;
    VTriple point{5, 0, 0};
    Plane4 surface{0, 1, 0, 0};
    std::string hoveredName;
    int returnTarget = 0;
    std::vector<Posted> posted;
};

// An object that chooses its own placement freely (no level surface needed).
class FreeObject : public CTxWorldObject
{
public:
    int GetMoveCmdRequireLevelSurface() override { return 0; }
};

class HandHost : public CZelGameEngine
{
public:
    ~HandHost() override { ShutdownInternalDependencies(); }
    void Run() override {}
    void SetVideo(CZelVideoEngine* video) { m_pVideoEngine = video; }
};

class UserActionTest : public DominoTest
{
protected:
    void SetUp() override
    {
        DominoTest::SetUp();
        AddFloor();
        hand.Init(nullptr, &screen);
        hand.SetDominoSet(level);
    }
    void TearDown() override
    {
        hand.Deactivate();
        hand.Destroy();
        for (CTxWorldObjectGroup* group : groups)
            group->Release();
        DominoTest::TearDown();
    }
    // A named object of the level with a unit box model at (x, y, z).
    template <typename T = CTxWorldObject> T* LevelObject(const char* name, float x, float y, float z)
    {
        auto* object = new T();
        object->SetName(name);
        object->SetModel(ModelWithParts({name}), 1);
        float m[16];
        Translation(x, y, z, m);
        object->SetMatrix(m, 0);
        level->AddWorldObject(object, 0);
        object->SetWorld(level);
        object->Release();
        return object;
    }
    CTxWorldObjectGroup* Group(const char* name, std::initializer_list<CTxWorldObject*> members)
    {
        auto* group = new CTxWorldObjectGroup(static_cast<long>(groups.size() + 4), name);
        group->SetWorld(level);
        for (CTxWorldObject* member : members)
            member->SetGroup(group, 1);
        group->CalculateBounds();
        groups.push_back(group);
        return group;
    }
    // A group of the objects that is only the picking's carrier (what a click hands the hand).
    CTxWorldObjectGroup* Picked(std::initializer_list<CTxWorldObject*> members)
    {
        auto* group = new CTxWorldObjectGroup();
        for (CTxWorldObject* member : members)
            group->AddElement(member, 1);
        groups.push_back(group);
        return group;
    }

    HandScreen screen;
    CTxoUserAction hand;
    std::vector<CTxWorldObjectGroup*> groups;
};

TEST(UserActionDegrees, TurnsTruncateTowardZeroThenToTheSnap)
{
    struct Case
    {
        float radians;
        int snap;
        int degrees;
    } cases[] = {
        {0.3f, 5, 15},    // 17.19 degrees -> 17 -> 15
        {0.3f, 1, 17},    // whole degrees only
        {0.3f, 0, 17},    // a snap below 1 counts as 1
        {-0.3f, 5, -15},  // toward zero on the other side too
        {0.3f, 10, 10},   // the smallest snap of a hand
        {0.05f, 5, 0},    // less than one step does not turn
        {1.5708f, 45, 90} // a quarter turn in 45-degree steps
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.degrees, CTxoUserAction::SnapDegrees(c.radians, c.snap)) << c.radians << " / " << c.snap;
}

TEST_F(UserActionTest, ScriptCodeAndStateFollowTheActionAndTheHandHidesWhileItRuns)
{
    CTxWorldObject* box = LevelObject("Box", 0, 0, 0);
    EXPECT_EQ(-32768, hand.GetCurrentActionCode());
    EXPECT_EQ(1, hand.BeginAction(TXO_CMD_MOVE_OBJECTS, Picked({box}), 1));
    EXPECT_EQ(-32747, hand.GetCurrentActionCode());
    EXPECT_EQ(0, box->GetVisible());
    EXPECT_EQ(1u, hand.GetGroup()->GetSize());
    hand.EndAction();
    EXPECT_EQ(1, box->GetVisible());
    EXPECT_EQ(0u, hand.GetGroup()->GetSize());
    screen.hovering = false;
    EXPECT_EQ(0, hand.BeginAction(TXO_CMD_TURN_OBJECTS, Picked({box}), 1));
    EXPECT_EQ(-32746, hand.GetCurrentActionCode());
    // A new action first restores the previous hand.
    CTxWorldObject* other = LevelObject("Other", 3, 0, 0);
    hand.BeginAction(TXO_CMD_MOVE_OBJECTS, Picked({other}), 1);
    EXPECT_EQ(1, box->GetVisible());
    EXPECT_EQ(0, other->GetVisible());
    hand.Deactivate();
    EXPECT_EQ(1, other->GetVisible());
    EXPECT_EQ(-32768, hand.GetCurrentActionCode());
    EXPECT_EQ(nullptr, hand.GetDominoSet());
}

TEST_F(UserActionTest, OnlyAMoveKeepsTheObjectsThatRefuseStackingOutOfTheRay)
{
    CTxWorldObject* box = LevelObject("Box", 0, 0, 0);
    CTxWorldObject* shelf = LevelObject("Shelf", 5, 0, 0);
    level->AddToNonAllowStackingArray(shelf);
    hand.BeginAction(TXO_CMD_MOVE_OBJECTS, Picked({box}), 1);
    EXPECT_EQ(0, box->DoesAllowRayCollisions());
    EXPECT_EQ(0, shelf->DoesAllowRayCollisions());
    // Starting a turn releases them first.
    hand.BeginAction(TXO_CMD_TURN_OBJECTS, Picked({box}), 1);
    EXPECT_EQ(1, shelf->DoesAllowRayCollisions());
    EXPECT_EQ(0, box->DoesAllowRayCollisions());
    hand.BeginAction(TXO_CMD_MOVE_OBJECTS, Picked({box}), 1);
    hand.EndAction();
    EXPECT_EQ(1, shelf->DoesAllowRayCollisions());
    EXPECT_EQ(1, box->DoesAllowRayCollisions());
    // A move of nothing blocks them as well and must give them back.
    hand.BeginAction(TXO_CMD_MOVE_OBJECTS, nullptr, 1);
    EXPECT_EQ(0, shelf->DoesAllowRayCollisions());
    hand.EndAction();
    EXPECT_EQ(1, shelf->DoesAllowRayCollisions());
}

TEST_F(UserActionTest, ADragOfATenthTurnsSeventeenDegreesSnappedToFifteen)
{
    CTxWorldObject* box = LevelObject("Box", 0, 0, 0);
    screen.cursorX = 0.5f;
    hand.BeginAction(TXO_CMD_TURN_OBJECTS, Picked({box}), 1);
    EXPECT_FLOAT_EQ(3.0f, hand.GetSpinSpeedMultiplier());
    EXPECT_EQ(5, hand.GetDegreeSnap());
    screen.cursorX = 0.4f; // 0.1 to the left
    EXPECT_EQ(15, hand.GetSnappedDegrees());
    EXPECT_EQ(0, hand.OnSecondaryBtnDown());
    ASSERT_EQ(1u, screen.posted.size());
    EXPECT_EQ(TXO_CMD_TURN_OBJECTS, screen.posted[0].command);
    ASSERT_EQ(1u, screen.posted[0].objects.size());
    EXPECT_EQ(box, screen.posted[0].objects[0]);
    // The posted matrix turns 15 degrees about the vertical line through the box's centre.
    const VTriple c = box->GetCenter();
    VTriple p{c.x + 1.0f, c.y, c.z};
    MatTransformVertices(&p, &p, screen.posted[0].matrix, 1);
    const float angle = std::atan2(p.z - c.z, p.x - c.x);
    EXPECT_NEAR(15.0f, std::fabs(angle) * 180.0f / 3.1415927f, 1e-3);
    EXPECT_NEAR(c.y, p.y, 1e-5);
    EXPECT_EQ(0, hand.IsActive());
}

TEST_F(UserActionTest, AGroupTurnsAboutItsOwnVerticalAxisAndLooseObjectsAboutTheHandsOrigin)
{
    CTxWorldObject* arm = LevelObject("Arm", 0, 0, 0);
    CTxWorldObject* box = LevelObject("Box", 4, 0, 0);
    CTxWorldObjectGroup* g = Group("Crane", {arm});
    float placed[16];
    Translation(10, 0, 0, placed);
    g->SetMatrix(placed);
    screen.cursorX = 0.5f;
    hand.BeginAction(TXO_CMD_TURN_OBJECTS, Picked({arm, box}), 1);
    screen.cursorX = 0.4f;
    hand.OnPrimaryBtnDown();
    ASSERT_EQ(2u, screen.posted.size());
    ASSERT_EQ(1u, screen.posted[0].groups.size());
    EXPECT_EQ(g, screen.posted[0].groups[0]);
    ASSERT_EQ(1u, screen.posted[1].objects.size());
    EXPECT_EQ(box, screen.posted[1].objects[0]);
    const VTriple o = hand.GetOrigin();
    // Each matrix leaves its own vertical line in place and moves the other one.
    const VTriple groupAxis{o.x + 10.0f, 3.0f, o.z};
    const VTriple handAxis{o.x, 3.0f, o.z};
    struct Case
    {
        int entry;
        VTriple fixed;
        VTriple moved;
    } cases[] = {{0, groupAxis, handAxis}, {1, handAxis, groupAxis}};
    for (const Case& c : cases)
    {
        VTriple fixed = c.fixed, moved = c.moved;
        MatTransformVertices(&fixed, &fixed, screen.posted[c.entry].matrix, 1);
        MatTransformVertices(&moved, &moved, screen.posted[c.entry].matrix, 1);
        EXPECT_NEAR(c.fixed.x, fixed.x, 1e-4) << c.entry;
        EXPECT_NEAR(c.fixed.y, fixed.y, 1e-4) << c.entry;
        EXPECT_NEAR(c.fixed.z, fixed.z, 1e-4) << c.entry;
        const VTriple shift = VecSubtract(moved, c.moved);
        EXPECT_GT(VecDot(shift, shift), 1.0f) << c.entry;
    }
}

TEST_F(UserActionTest, TheSmallestSnapAndSpeedOfTheHandWinAndASingleGearDoesNotTurn)
{
    CTxWorldObject* a = LevelObject("A", 0, 0, 0);
    CTxWorldObject* b = LevelObject("B", 2, 0, 0);
    a->SetProperty("DefaultSpinDegreeSnap", CTxVariant(45L));
    b->SetProperty("DefaultSpinDegreeSnap", CTxVariant(10L));
    b->SetProperty("DefaultSpinSpeedMultiplier", CTxVariant(2.0f));
    hand.BeginAction(TXO_CMD_TURN_OBJECTS, Picked({a, b}), 1);
    EXPECT_EQ(10, hand.GetDegreeSnap());
    EXPECT_FLOAT_EQ(2.0f, hand.GetSpinSpeedMultiplier());
    hand.EndAction();

    CTxWorldObject* gear = LevelObject("Gear", 4, 0, 0);
    gear->SetProperty("ScriptConstructorParam", CTxVariant("CreateTxGear"));
    hand.BeginAction(TXO_CMD_MOVE_OBJECTS, Picked({a}), 1);
    EXPECT_EQ(0, hand.BeginAction(TXO_CMD_TURN_OBJECTS, Picked({gear}), 1));
    // The previous state is kept.
    EXPECT_EQ(TXO_CMD_MOVE_OBJECTS, hand.GetAction());
    EXPECT_EQ(a, hand.GetGroup()->GetElement(ZELDWORD(0)));
    EXPECT_EQ(1, gear->GetVisible());
    // A gear with something else turns; so does a text that only begins like the gear's.
    hand.BeginAction(TXO_CMD_TURN_OBJECTS, Picked({gear, b}), 1);
    EXPECT_EQ(TXO_CMD_TURN_OBJECTS, hand.GetAction());
    gear->SetProperty("ScriptConstructorParam", CTxVariant("CreateTxGearBig"));
    hand.EndAction();
    hand.BeginAction(TXO_CMD_TURN_OBJECTS, Picked({gear}), 1);
    EXPECT_EQ(TXO_CMD_TURN_OBJECTS, hand.GetAction());
}

TEST_F(UserActionTest, MovingAGroupWithALooseDominoOnItPostsOneMoveForEach)
{
    CTxWorldObject* ramp = LevelObject("Ramp", 0, 0, 0);
    CTxWorldObject* rail = LevelObject("Rail", 2, 0, 0);
    CTxWorldObjectGroup* g = Group("G", {ramp, rail});
    std::vector<CTxDomino*> dominoes = Dominoes({Triple(0, 1, 0), Triple(8, 0, 0), Triple(0, 3, 0)});
    ASSERT_EQ(3u, dominoes.size());
    dominoes[0]->SetRestingObject(ramp);
    dominoes[1]->SetRestingObject(floor);
    dominoes[2]->SetRestingObject(dominoes[0]); // on a domino: does not join
    EXPECT_EQ(1, hand.BeginAction(TXO_CMD_MOVE_OBJECTS, g, 1));
    ASSERT_EQ(3u, hand.GetGroup()->GetSize());
    EXPECT_EQ(dominoes[0], hand.GetGroup()->GetElement(ZELDWORD(2)));
    EXPECT_EQ(0, dominoes[0]->GetVisible());
    EXPECT_EQ(1, dominoes[1]->GetVisible());

    hand.OnMouseMove();
    EXPECT_EQ(0, hand.OnPrimaryBtnDown());
    ASSERT_EQ(2u, screen.posted.size());
    // First the group (without its members), then the loose domino.
    EXPECT_EQ(TXO_CMD_MOVE_OBJECTS, screen.posted[0].command);
    ASSERT_EQ(1u, screen.posted[0].groups.size());
    EXPECT_EQ(g, screen.posted[0].groups[0]);
    EXPECT_TRUE(screen.posted[0].objects.empty());
    EXPECT_EQ(TXO_CMD_MOVE_OBJECTS, screen.posted[1].command);
    EXPECT_TRUE(screen.posted[1].groups.empty());
    ASSERT_EQ(1u, screen.posted[1].objects.size());
    EXPECT_EQ(dominoes[0], screen.posted[1].objects[0]);
    // Both carry the move that takes the hand's bottom centre (just under its bounds) to the
    // target.
    VTriple minimum{}, maximum{};
    g->CalculateBounds();
    ramp->GetBounds(minimum, maximum);
    EXPECT_NEAR(minimum.y - 0.01f, hand.GetOrigin().y, 1e-4);
    for (const HandScreen::Posted& p : screen.posted)
    {
        ASSERT_EQ(1, p.hasMatrix);
        VTriple bottom = hand.GetOrigin();
        MatTransformVertices(&bottom, &bottom, p.matrix, 1);
        EXPECT_NEAR(5.0f, bottom.x, 1e-4);
        EXPECT_NEAR(0.0f, bottom.y, 1e-4);
        EXPECT_NEAR(0.0f, bottom.z, 1e-4);
    }
    EXPECT_EQ(0, hand.IsActive());
    EXPECT_EQ(1, dominoes[0]->GetVisible());
}

// A single object moved onto a surface stands on it: its foot (the bottom centre of its bounds)
// goes to the point under the pointer, not its middle, which would sink it half its height into
// the surface. A gear, held by its centre, keeps its centre on the point (its socket's).
TEST_F(UserActionTest, ASingleObjectMovedStandsOnTheSurfaceUnderThePointer)
{
    CTxWorldObject* block = LevelObject("Block", 0, 2, 0);
    CTxWorldObject* gear = LevelObject<CTxGear>("Gear", 4, 2, 0);
    struct Case
    {
        const char* what;
        CTxWorldObject* object;
        bool byFoot; // the lowest point lands on the surface, else the centre goes to the point
    };
    const Case cases[] = {{"a block", block, true}, {"a gear", gear, false}};
    screen.point = VTriple{5, 1, -3};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        screen.posted.clear();
        VTriple minimum{}, maximum{};
        c.object->GetBounds(minimum, maximum);
        const VTriple centre = c.object->GetCenter();
        hand.BeginAction(TXO_CMD_MOVE_OBJECTS, Picked({c.object}), 1);
        hand.OnMouseMove();
        EXPECT_EQ(0, hand.OnPrimaryBtnDown());
        ASSERT_EQ(1u, screen.posted.size());
        ASSERT_EQ(1, screen.posted[0].hasMatrix);
        VTriple moved = centre;
        VTriple foot{centre.x, minimum.y, centre.z};
        MatTransformVertices(&moved, &moved, screen.posted[0].matrix, 1);
        MatTransformVertices(&foot, &foot, screen.posted[0].matrix, 1);
        EXPECT_NEAR(5.0f, moved.x, 1e-4);
        EXPECT_NEAR(-3.0f, moved.z, 1e-4);
        if (c.byFoot)
            EXPECT_NEAR(1.0f, foot.y, 0.02f) << "the foot is on the surface";
        else
            EXPECT_NEAR(1.0f, moved.y, 1e-4) << "the centre is on the point";
    }
}

TEST_F(UserActionTest, CancellingAMoveAndConfirmingOverNothingPostNothingAndTheBoxTakesTheHandBack)
{
    CTxWorldObject* box = LevelObject("Box", 0, 0, 0);
    hand.BeginAction(TXO_CMD_MOVE_OBJECTS, Picked({box}), 1);
    hand.OnSecondaryBtnDown();
    EXPECT_EQ(0, hand.IsActive());
    screen.hovering = false;
    hand.BeginAction(TXO_CMD_MOVE_OBJECTS, Picked({box}), 1);
    hand.OnPrimaryBtnDown();
    EXPECT_EQ(0, hand.IsActive());
    EXPECT_TRUE(screen.posted.empty());

    CTxWorldObjectGroup* g = Group("Toy", {box});
    hand.BeginAction(TXO_CMD_MOVE_OBJECTS, g, 1);
    screen.returnTarget = 1;
    hand.OnPrimaryBtnDown();
    ASSERT_EQ(1u, screen.posted.size());
    EXPECT_EQ(TXO_CMD_RETURN_TO_TOY_BOX, screen.posted[0].command);
    ASSERT_EQ(1u, screen.posted[0].objects.size());
    EXPECT_EQ(box, screen.posted[0].objects[0]);
}

TEST_F(UserActionTest, GhostColoursAndTheRefusedMoveOnAWall)
{
    static const float kWhite[4] = {1, 1, 1, 0.5f};
    static const float kRed[4] = {1, 0, 0, 0.4f};
    static const float kYellow[4] = {1, 1, 0, 0.4f};
    CTxWorldObject* wall = LevelObject("Wall", 10, 0, 0);
    CTxWorldObject* box = LevelObject("Box", 0, 0, 0);
    CTxWorldObject* free = LevelObject<FreeObject>("Free", 3, 0, 0);
    // The sky dome round the level, seen from inside: past the table's edge the pointer meets it
    // hundreds of units away.
    CTxWorldObject* sky = LevelObject("Sky", 0, 0, 0);
    sky->SetProperty("FlipNormals", CTxVariant(1));
    struct Case
    {
        const char* what;
        CTxWorldObject* object;
        float normalY;
        int overrideMatrix;
        const float* colour;
        size_t posted;
        CTxWorldObject* under = nullptr; // the wall unless given
    } cases[] = {
        {"box on the floor", box, 1.0f, 0, kWhite, 1},        {"box on a wall", box, 0.49f, 0, kRed, 0},
        {"box at the edge of flat", box, 0.5f, 0, kWhite, 1}, {"free object on a wall", free, 0.49f, 0, kWhite, 1},
        {"box placed by a script", box, 1.0f, 1, kYellow, 1}, {"box on the sky", box, 1.0f, 0, kRed, 0, sky},
    };
    for (const Case& c : cases)
    {
        CTxWorldObject* under = c.under != nullptr ? c.under : wall;
        screen.posted.clear();
        screen.surface = Plane4{std::sqrt(1.0f - c.normalY * c.normalY), c.normalY, 0, 0};
        screen.hoveredName = under->GetName();
        hand.BeginAction(TXO_CMD_MOVE_OBJECTS, Picked({c.object}), 1);
        hand.SetUseOverrideMatrix(c.overrideMatrix);
        hand.OnMouseMove();
        EXPECT_EQ(under, hand.GetHitObject()) << c.what;
        float colour[4];
        hand.GetGhostColour(colour);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(c.colour[i], colour[i]) << c.what << " " << i;
        hand.OnPrimaryBtnDown();
        EXPECT_EQ(c.posted, screen.posted.size()) << c.what;
        // A refused move keeps the hand until the player cancels.
        EXPECT_EQ(c.posted == 0 ? 1 : 0, hand.IsActive()) << c.what;
        hand.EndAction();
    }
}

TEST_F(UserActionTest, AScriptsOverrideMatrixIsTheMoveAndEveryNewActionDropsIt)
{
    CTxWorldObject* box = LevelObject("Box", 0, 0, 0);
    hand.BeginAction(TXO_CMD_MOVE_OBJECTS, Picked({box}), 1);
    float m[16];
    MatIdentity(m);
    m[12] = 7.0f;
    hand.SetOverrideMatrix(m);
    hand.SetUseOverrideMatrix(1);
    hand.OnPrimaryBtnDown();
    ASSERT_EQ(1u, screen.posted.size());
    // The override places the hand's origin.
    VTriple c = hand.GetOrigin();
    MatTransformVertices(&c, &c, screen.posted[0].matrix, 1);
    EXPECT_NEAR(7.0f, c.x, 1e-5);
    EXPECT_NEAR(0.0f, c.y, 1e-5);
    hand.BeginAction(TXO_CMD_MOVE_OBJECTS, Picked({box}), 1);
    EXPECT_EQ(0, hand.GetUseOverrideMatrix());
}

TEST_F(UserActionTest, TheGhostIsDrawnWhileTheRealObjectsStayHidden)
{
    HandHost host;
    host.SetVideo(engine);
    CTxoUserAction drawn;
    drawn.Init(&host, &screen);
    drawn.SetDominoSet(level);
    CTxWorldObject* box = LevelObject("Box", 0, 0, 0);
    CTxWorldObject* second = LevelObject("Second", 2, 0, 0);
    for (int action : {TXO_CMD_MOVE_OBJECTS, TXO_CMD_TURN_OBJECTS})
    {
        screen.cursorX = 0.5f;
        drawn.BeginAction(action, Picked({box, second}), 1);
        screen.cursorX = 0.2f;
        drawn.OnMouseMove();
        drawn.gfxBeginRender();
        drawn.Render();
        drawn.gfxEndRender();
        EXPECT_EQ(0, box->GetVisible()) << action;
        EXPECT_EQ(0, second->GetVisible()) << action;
        drawn.EndAction();
        EXPECT_EQ(1, box->GetVisible()) << action;
    }
    // Idle, nothing is drawn and nothing changes.
    drawn.gfxBeginRender();
    drawn.Render();
    drawn.gfxEndRender();
    drawn.Deactivate();
    drawn.Destroy();
}

TEST_F(UserActionTest, ASmartSnappableDominoInHandSnapsBehindTheDominoItIsAimedAt)
{
    auto dominoes = Dominoes({Triple(0, 0, -0.5f), Triple(20, 0, 0)});
    CTxDomino* standing = dominoes[0];
    CTxDomino* held = dominoes[1];
    standing->SetProperty("SmartSnappable", CTxVariant(1));
    // Looking along the held domino's forward direction finds nothing; backward it meets the
    // standing one's front face.
    screen.point = VTriple{0, 2.5f, 5};
    SMARTSNAP_RESULT expected{};
    ASSERT_EQ(1, level->SmartSnap(nullptr, screen.point, VTriple{0, 0, -1}, 0, 0, &expected));
    struct Case
    {
        int heldSnappable;
        int snapped;
    } cases[] = {{0, 0}, {1, 1}};
    for (const Case& c : cases)
    {
        held->SetProperty("SmartSnappable", CTxVariant(c.heldSnappable));
        hand.BeginAction(TXO_CMD_MOVE_OBJECTS, Picked({held}), 1);
        hand.OnMouseMove();
        EXPECT_EQ(c.snapped, hand.GetSnapped()) << c.heldSnappable;
        if (c.snapped != 0)
        {
            // The snap position takes the hand's origin where the held domino's centre lands on
            // the snapped point.
            const VTriple centre = VecAdd(hand.GetSnapPosition(), VecSubtract(held->GetCenter(), hand.GetOrigin()));
            EXPECT_NEAR(expected.x, centre.x, 1e-4);
            EXPECT_NEAR(expected.y, centre.y, 1e-4);
            EXPECT_NEAR(expected.z, centre.z, 1e-4);
        }
        // Nothing under the cursor drops the snap.
        screen.hovering = false;
        hand.OnMouseMove();
        EXPECT_EQ(0, hand.GetSnapped());
        screen.hovering = true;
        hand.EndAction();
    }
}

TEST_F(UserActionTest, ScriptsReadTheActionAndSetTheOverrideMatrix)
{
    lua_State* L = ZelLuaNewSandbox();
    ASSERT_NE(nullptr, L);
    CZelLuaBinder<CTxoUserAction>::Register(L);
    CZelLuaBinder<CTxoUserAction>::push(L, &hand, false);
    lua_setglobal(L, "hand");
    const auto number = [&](const char* chunk)
    {
        EXPECT_EQ(0, luaL_dostring(L, chunk)) << chunk;
        lua_getglobal(L, "result");
        const double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    };
    EXPECT_EQ(-32768.0, number("result = hand:GetCurrentAction()"));
    CTxWorldObject* box = LevelObject("Box", 0, 0, 0);
    hand.BeginAction(TXO_CMD_MOVE_OBJECTS, Picked({box}), 1);
    EXPECT_EQ(-32747.0, number("result = hand:GetCurrentAction()"));
    EXPECT_EQ(0.0, number("result = hand:GetUsingSmartSnapPos()"));
    number("hand:SetUseObjectMoveOverrideMatrix(1)");
    EXPECT_EQ(1, hand.GetUseOverrideMatrix());
    number("hand:SetUseObjectMoveOverrideMatrix('yes')");
    EXPECT_EQ(0, hand.GetUseOverrideMatrix());
    number("hand:SetActiveObjectMoveOverrideMatrix({1,0,0,0, 0,1,0,0, 0,0,1,0, 3,'x',5,1})");
    EXPECT_FLOAT_EQ(3.0f, hand.GetOverrideMatrix()[12]);
    EXPECT_FLOAT_EQ(0.0f, hand.GetOverrideMatrix()[13]);
    EXPECT_FLOAT_EQ(5.0f, hand.GetOverrideMatrix()[14]);
    // Anything but exactly 16 entries leaves the matrix alone.
    number("hand:SetActiveObjectMoveOverrideMatrix({9,9,9}) hand:SetActiveObjectMoveOverrideMatrix(4)");
    EXPECT_FLOAT_EQ(3.0f, hand.GetOverrideMatrix()[12]);
    EXPECT_FLOAT_EQ(1.0f, hand.GetOverrideMatrix()[0]);
    hand.BeginAction(TXO_CMD_TURN_OBJECTS, Picked({box}), 1);
    EXPECT_EQ(-32746.0, number("result = hand:GetCurrentAction()"));
    lua_close(L);
}

} // namespace
