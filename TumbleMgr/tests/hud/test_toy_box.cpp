// The toy box: the column's geometry and hover rule, what is offered, taking, placing and putting
// back toys with their quantities, the placing command and its execution (a toy that is no longer
// in the box places nothing), taking returned objects back, and the level script's say.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "TxGear.h"
#include "TxMatrix.h"
#include "toybox_fixture.h"

TEST_F(ToyBoxTest, NodesStackDownTheColumn)
{
    struct Case
    {
        ZELDWORD index;
        float top, bottom;
    };
    const Case cases[] = {{0, 0.82f, 0.67f}, {1, 0.65f, 0.50f}, {3, 0.31f, 0.16f}};
    for (const Case& c : cases)
    {
        VDouble tl{}, br{};
        box.GetNodeRect(c.index, tl, br);
        EXPECT_FLOAT_EQ(-0.97f, tl.x) << c.index;
        EXPECT_NEAR(-0.86f, br.x, 1e-6) << c.index;
        EXPECT_NEAR(c.top, tl.y, 1e-6) << c.index;
        EXPECT_NEAR(c.bottom, br.y, 1e-6) << c.index;
    }
}

TEST_F(ToyBoxTest, OffersTheLevelsToysThenUnlockedOnesExceptInTheTrainerSet)
{
    AddItem(level, "Gear", GuidOf(8), 1);
    Profile()->AddUnlockItem(new CTxUnlockItem("Golden Ramp", MakeTemplate("Golden Ramp"), "s", "p", "q", 0));
    struct Case
    {
        const char* levelName;
        std::vector<std::string> names;
    };
    const Case cases[] = {{"Cog Valley", {"Ramp", "Gear", "Golden Ramp"}}, {"Trainer Set", {"Ramp", "Gear"}}};
    for (const Case& c : cases)
    {
        level->SetName(c.levelName);
        box.Activate(level);
        std::vector<std::string> names;
        for (ZELDWORD i = 0; i < box.GetNodeCount(); ++i)
            names.push_back(box.GetNode(i)->GetName());
        EXPECT_EQ(c.names, names) << c.levelName;
        box.Deactivate();
    }
}

TEST_F(ToyBoxTest, NodeCarriesTheItemsTextsGuidAndTemplateForTheToolTip)
{
    box.Activate(level);
    ASSERT_EQ(1u, box.GetNodeCount());
    CTxoToyBoxNode* node = box.GetNode(0);
    ITxoToolTipToy* toy = node;
    EXPECT_EQ(node, toy->GetToyObject());
    EXPECT_STREQ("A ramp", node->GetSummaryInfo().GetString());
    EXPECT_STREQ("Take", toy->GetPrimaryBtnInfo().GetString());
    EXPECT_STREQ("Inspect", toy->GetSecondaryBtnInfo().GetString());
    EXPECT_EQ(item->GetTemplate(), toy->GetToyTemplate());
    EXPECT_EQ(0, std::memcmp(&item->GetGUID(), &node->GetGUID(), sizeof(zelGUID)));
    EXPECT_EQ(2u, node->GetQuantity());
    EXPECT_GT(node->GetBoundsMax().x, node->GetBoundsMin().x) << "the template's bounds are calculated";
}

TEST_F(ToyBoxTest, HoverTakesTheLowerOfTwoNodesInRangeAndNoneWhileObjectsAreMoved)
{
    AddItem(level, "Gear", GuidOf(8), 1);
    box.Activate(level);
    const VDouble a = NodeCentre(0), b = NodeCentre(1);
    CursorAt(a.x, (a.y + b.y) * 0.5f); // 0.085 from both centres
    EXPECT_EQ(box.GetNode(1), box.GetHoveredNode());
    CursorAt(a.x, a.y);
    EXPECT_EQ(box.GetNode(0), box.GetHoveredNode());
    CursorAt(a.x + 0.1f, a.y);
    EXPECT_EQ(nullptr, box.GetHoveredNode()) << "exactly 0.1 away is out of range";
    EXPECT_EQ((std::vector<std::string>{"toybox_hover", "toybox_hover"}), screen->sounds)
        << "a sound each time the hovered node changes, none for staying on it";
    screen->action = TXO_ACTION_MOVE_OBJECTS;
    CursorAt(a.x, a.y);
    EXPECT_EQ(nullptr, box.GetHoveredNode());
}

TEST_F(ToyBoxTest, TakingPlacingAndPuttingBackKeepTheQuantities)
{
    box.Activate(level);
    CTxoToyBoxNode* node = box.GetNode(0);
    EXPECT_EQ(1, ClickNode(0));
    EXPECT_EQ(node, box.GetActiveToy());
    EXPECT_EQ(1u, node->GetQuantity()) << "the toy in hand is not counted: no count shown";
    EXPECT_EQ(1, box.PutDownActiveToy());
    EXPECT_EQ(nullptr, box.GetActiveToy());
    EXPECT_EQ(2u, node->GetQuantity());
    EXPECT_EQ(0, box.PutDownActiveToy()) << "nothing in hand";

    EXPECT_EQ(1, ClickNode(0));
    EXPECT_EQ(1, ClickNode(0)) << "clicking the toy in hand puts it back";
    EXPECT_EQ(nullptr, box.GetActiveToy());
    EXPECT_EQ(2u, node->GetQuantity());

    EXPECT_EQ(1, ClickNode(0));
    EXPECT_EQ(1, ClickLevel(3.0f, 1.0f, -2.0f));
    EXPECT_EQ(nullptr, box.GetActiveToy());
    EXPECT_EQ(1u, node->GetQuantity()) << "one placed";
    ASSERT_EQ(1u, screen->posts.size());
    const PostedToyCmd& posted = screen->posts[0];
    EXPECT_EQ(TXO_CMD_PLACE_TOY, posted.command);
    EXPECT_EQ(static_cast<void*>(node), posted.node);
    // The toy's bottom stands on the hit point.
    EXPECT_FLOAT_EQ(3.0f, posted.matrix[12]);
    EXPECT_FLOAT_EQ(1.0f - node->GetBoundsMin().y, posted.matrix[13]);
    EXPECT_FLOAT_EQ(-2.0f, posted.matrix[14]);
    EXPECT_FLOAT_EQ(1.0f, posted.matrix[0]);
    EXPECT_EQ((std::vector<std::string>{"pickup", "putdown", "pickup", "putdown", "pickup", "putdown"}),
              std::vector<std::string>(screen->sounds.begin() + std::ptrdiff_t(screen->sounds.size() - 6),
                                       screen->sounds.end()));
}

// A press is handled a frame after it came: it takes the node the pointer reached with no frame
// drawn in between (the column's hover is otherwise worked out while drawing), and places the toy
// at the level's hit as it is at the press, though the camera moved the hit under a pointer at rest.
TEST_F(ToyBoxTest, APressMeetsWhatIsUnderThePointerThoughNoFrameWasDrawnSinceItMoved)
{
    box.Activate(level);
    const VDouble centre = NodeCentre(0);
    screen->cursor[0] = centre.x;
    screen->cursor[1] = centre.y;
    box.OnMouseMove();
    ASSERT_EQ(nullptr, box.GetHoveredNode()) << "no frame drawn yet";
    EXPECT_EQ(1, box.OnMouseBtnDown());
    EXPECT_EQ(box.GetNode(0), box.GetActiveToy());

    screen->hit = 1;
    screen->hasPlane = 1;
    screen->hitPoint = VTriple{1.0f, 0.0f, 1.0f};
    CursorAt(0.2f, 0.0f);
    screen->hitPoint = VTriple{3.0f, 0.0f, -2.0f};
    EXPECT_EQ(1, box.OnMouseBtnDown());
    ASSERT_EQ(1u, screen->posts.size());
    EXPECT_FLOAT_EQ(3.0f, screen->posts[0].matrix[12]);
    EXPECT_FLOAT_EQ(-2.0f, screen->posts[0].matrix[14]);
}

// A toy whose item turns it (a spare for a bend) is turned about its own origin and then carried
// to the cursor, where its ghost is drawn: the hit point stays the placed origin at every turn.
TEST_F(ToyBoxTest, ATurnedToyIsPlacedUnderTheCursorWithItsOwnTurn)
{
    const float quarter = 1.5707964f;
    struct Case
    {
        float angle;
        VTriple hit;
    } cases[] = {{0.0f, {3.0f, 1.0f, -2.0f}}, {quarter, {3.0f, 1.0f, -2.0f}}, {0.9f, {-7.5f, 0.0f, 12.0f}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.angle);
        float turn[16];
        MatBuildAxisRotation(VTriple{0.0f, 1.0f, 0.0f}, c.angle, turn);
        item->SetMatrix(turn);
        box.Activate(level);
        screen->posts.clear();
        ASSERT_EQ(1, ClickNode(0));
        ASSERT_EQ(1, ClickLevel(c.hit.x, c.hit.y, c.hit.z));
        ASSERT_EQ(1u, screen->posts.size());
        const float* placed = screen->posts[0].matrix;
        EXPECT_NEAR(c.hit.x, placed[12], 1e-4f);
        EXPECT_NEAR(c.hit.y - box.GetNode(0)->GetBoundsMin().y, placed[13], 1e-4f);
        EXPECT_NEAR(c.hit.z, placed[14], 1e-4f);
        for (int k = 0; k < 12; ++k)
        {
            EXPECT_NEAR(turn[k], placed[k], 1e-5f) << k;
        }
        box.Deactivate();
    }
}

TEST_F(ToyBoxTest, AnEmptyToyCannotBeTakenAndAClickOnNothingIsNotConsumed)
{
    box.Activate(level);
    box.GetNode(0)->SetQuantity(0);
    EXPECT_EQ(0, ClickNode(0));
    EXPECT_EQ(nullptr, box.GetActiveToy());
    CursorAt(-0.9f, -0.9f); // in the column, below every node
    EXPECT_EQ(0, box.OnMouseBtnDown());
    EXPECT_EQ(0, ClickLevel(0.0f, 0.0f, 0.0f)) << "over the level without a toy";
    box.SetEnabled(0);
    box.GetNode(0)->SetQuantity(2);
    EXPECT_EQ(0, ClickNode(0)) << "a disabled toy box takes no clicks";
}

TEST_F(ToyBoxTest, TheColumnStartsAtMinus083AndReturnsStartAtMinus085)
{
    box.Activate(level);
    ASSERT_EQ(1, ClickNode(0));
    screen->hit = 1;
    screen->hasPlane = 1;
    CursorAt(-0.84f, 0.0f);
    EXPECT_EQ(0, box.GetHitValid()) << "inside the column: no hit";
    EXPECT_EQ(0, box.OnMouseBtnDown()) << "no node there, nothing placed";
    EXPECT_TRUE(screen->posts.empty());
    box.PutDownActiveToy();

    auto* moved = new CTxWorldObject();
    moved->SetToyBoxItemSourceGUID(GuidOf(7));
    screen->moved = moved;
    screen->action = TXO_ACTION_MOVE_OBJECTS;
    struct Case
    {
        float x;
        int target;
    };
    for (const Case& c : {Case{-0.84f, 0}, Case{-0.85f, 1}, Case{-0.95f, 1}, Case{0.0f, 0}})
    {
        screen->cursor[0] = c.x;
        EXPECT_EQ(c.target, box.IsReturnTarget()) << c.x;
    }
    screen->tips.clear();
    CursorAt(-0.9f, 0.0f);
    EXPECT_EQ((std::vector<std::string>{"Return to Toy Box"}), screen->tips);
    moved->SetToyBoxItemSourceGUID(zelGUID{});
    EXPECT_EQ(0, box.IsReturnTarget()) << "objects that did not come from the toy box";
    screen->action = 22;
    moved->SetToyBoxItemSourceGUID(GuidOf(7));
    EXPECT_EQ(0, box.IsReturnTarget()) << "only while moving";
    screen->moved = nullptr;
    moved->Release();
}

TEST_F(ToyBoxTest, SteepSurfacesRefusePlacingUnlessOverATriggerBox)
{
    CTxWorldObject plain;
    CTxWorldObject trigger;
    trigger.SetHint(TX_HINT_TRIGGER_BOX);
    const float steep[4] = {0.0f, 0.49f, 0.87f, 0.0f};
    const float flat[4] = {0.0f, 0.5f, 0.87f, 0.0f};
    struct Case
    {
        const float* plane;
        CTxWorldObject* object;
        int allowed;
    };
    const Case cases[] = {
        {steep, &plain, 0}, {steep, &trigger, 1}, {steep, nullptr, 1}, {flat, &plain, 1}, {nullptr, &plain, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(c.allowed, CTxoToyBox::CanPlaceOnHit(c.plane, c.object))
            << (c.plane != nullptr ? c.plane[1] : -1.0f) << " trigger " << (c.object == &trigger);
}

// A gear over a gear socket goes onto the socket's axle whichever of the socket's faces the
// pointer is on: the axle's side is steep, and a player aiming at the socket meets it as often as
// the collar's top. The gear stands centred on the axis with its underside on the axle's top, as
// the level's own gears stand; a toy without a gear keeps the steep-surface rule there.
TEST_F(ToyBoxTest, AGearOverAGearSocketGoesOntoItsAxleFromAnyFaceOfTheSocket)
{
    auto* socket = new CTxGearSocket();
    socket->SetName("Socket");
    level->AddWorldObject(socket, 0);
    socket->Release();
    float at[16];
    Translation(4.0f, 0.0f, -2.0f, at);
    socket->SetMatrix(at, 1);
    const float axleTop = 2.06f;
    socket->SetBounds(VTriple{2.9f, 0.0f, -3.1f}, VTriple{5.1f, axleTop, -0.9f});

    auto* cog = new CTxMachineTemplate(nullptr, "Cog", nullptr, nullptr, nullptr, nullptr, nullptr);
    auto* gear = new CTxGear();
    gear->SetName("Cog Wheel");
    cog->AddWorldObject(gear, 0);
    gear->Release();
    // Lying flat, its centre off the template's origin.
    const float flat[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 1.0f, 0.25f, 0.5f, 1};
    gear->SetMatrix(flat, 1);
    gear->SetHoleRadius(0.5f);
    gear->SetInnerRadius(2.0f);
    gear->SetOuterRadius(2.5f);
    gear->SetToothArc(0.3f);
    gear->SetWidth(1.0f);
    gear->SetToothCount(8);
    auto* cogItem = new CTxToyBoxItem(GuidOf(9), "Cog", cog, 1, "A gear", "Take", "Inspect");
    level->AddToyBoxItem(cogItem);
    cogItem->Release();
    box.Activate(level);
    ASSERT_EQ(2u, box.GetNodeCount());
    CTxoToyBoxNode* cogNode = box.GetNode(1);
    const VTriple centre = gear->GetCenter();

    const float side[4] = {1, 0, 0, -4.37f};
    const float up[4] = {0, 1, 0, -1.39f};
    struct Case
    {
        const char* face;
        ZELDWORD node;
        VTriple hit;
        const float* plane;
        bool placed;
    };
    const Case cases[] = {{"the axle's side", 1, {4.37f, 1.6f, -2.0f}, side, true},
                          {"the collar's top", 1, {4.8f, 1.39f, -1.7f}, up, true},
                          {"the base's side", 1, {5.1f, 0.1f, -2.0f}, side, true},
                          {"the axle's side, a toy with no gear", 0, {4.37f, 1.6f, -2.0f}, side, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.face);
        screen->posts.clear();
        ASSERT_EQ(1, ClickNode(c.node));
        screen->hit = 1;
        screen->hitPoint = c.hit;
        screen->hasPlane = 1;
        std::memcpy(screen->hitPlane, c.plane, sizeof(screen->hitPlane));
        screen->hitName = "Socket";
        CursorAt(0.2f, 0.0f);
        const Color4 ghost = box.GetGhostColour();
        EXPECT_EQ(c.placed ? 1.0f : 0.0f, ghost.g) << "yellow where it snaps, red where it is refused";
        EXPECT_EQ(1, box.OnMouseBtnDown());
        ASSERT_EQ(c.placed ? 1u : 0u, screen->posts.size());
        if (!c.placed)
        {
            box.PutDownActiveToy();
            continue;
        }
        EXPECT_EQ(static_cast<void*>(cogNode), screen->posts[0].node);
        const float* placed = screen->posts[0].matrix;
        EXPECT_NEAR(4.0f, centre.x + placed[12], 1e-4f) << "on the axis";
        EXPECT_NEAR(-2.0f, centre.z + placed[14], 1e-4f) << "on the axis";
        EXPECT_NEAR(axleTop, cogNode->GetBoundsMin().y + placed[13], 1e-4f) << "on the axle's top";
        // Placed, it is back in the box for the next case.
        cogNode->SetQuantity(1);
    }
}

// Aimed past the table's edge the pointer meets the sky dome far away, or nothing at all: the
// ghost is red over the sky and the toy stays in hand either way (the hit kept from the table
// before is no longer under the pointer).
TEST_F(ToyBoxTest, TheSkyOrNothingUnderThePointerKeepsTheToyInHand)
{
    auto* sky = new CTxWorldObject();
    sky->SetName("Sky");
    sky->SetProperty("FlipNormals", CTxVariant(1));
    level->AddWorldObject(sky, 0);
    sky->Release();
    box.Activate(level);
    ASSERT_EQ(1, ClickNode(0));
    screen->hit = 1;
    screen->hasPlane = 1;
    screen->hitPoint = VTriple{2.0f, 0.0f, 2.0f};
    CursorAt(0.2f, 0.0f);
    EXPECT_EQ(1.0f, box.GetGhostColour().g) << "placeable on the table";

    screen->hitPoint = VTriple{40.0f, -300.0f, 500.0f};
    screen->hitName = "Sky";
    CursorAt(0.3f, -0.2f);
    EXPECT_EQ(0.0f, box.GetGhostColour().g) << "red over the sky";
    EXPECT_EQ(1, box.OnMouseBtnDown());
    EXPECT_TRUE(screen->posts.empty());

    screen->hit = 0;
    EXPECT_EQ(1, box.OnMouseBtnDown()) << "the click is the toy box's: nothing else takes it";
    EXPECT_TRUE(screen->posts.empty());
    EXPECT_EQ(box.GetNode(0), box.GetActiveToy());
}

TEST_F(ToyBoxTest, AScriptVetoConsumesTheClickAndKeepsTheToyInHand)
{
    box.Activate(level);
    LevelScript("function OnCanUserMoveWorldObjectGroup(level, group, x, y, z) asked = group:GetName() return 0 end\n");
    ASSERT_EQ(1, ClickNode(0));
    EXPECT_EQ(1, ClickLevel(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(screen->posts.empty());
    EXPECT_EQ(box.GetNode(0), box.GetActiveToy());
    EXPECT_EQ(1u, box.GetNode(0)->GetQuantity());
}

TEST_F(ToyBoxTest, PlacingAddsTheMachineMarkedWithTheToysGuid)
{
    box.Activate(level);
    CTxoToyBoxNode* node = box.GetNode(0);
    float matrix[16];
    MatIdentity(matrix);
    matrix[12] = 4.0f;
    box.PlaceToy(matrix, node);
    EXPECT_EQ(2u, level->GetDominoCount());
    CTxWorldObjectIterator iterator;
    int objects = 0;
    CTxWorldObjectGroup* group = nullptr;
    for (CTxWorldObject* o = level->GetFirstObject(0xFFFFFFFFu, iterator); o != nullptr;
         o = level->GetNextObject(iterator))
    {
        ++objects;
        EXPECT_EQ(0, std::memcmp(&node->GetGUID(), &o->GetToyBoxItemSourceGUID(), sizeof(zelGUID)));
        if (!o->IsDomino())
        {
            EXPECT_EQ(0, o->GetViewOnly()) << "placed objects are interactive";
        }
        group = o->GetGroup();
    }
    EXPECT_EQ(3, objects);
    ASSERT_NE(nullptr, group);
    EXPECT_EQ(1, group->HasValidToyBoxItemSourceGUID());
    EXPECT_FLOAT_EQ(4.0f, group->GetInstantiatedFromToyBoxMatrix()[12]);
}

// The level's own placement, as the level checker calls it for a toy-box item: a quantity is
// taken from, and none is placed while it is 0; the box's placement leaves the node's count alone
// (it went down when the toy was taken in hand).
TEST_F(ToyBoxTest, TheLevelPlacesAToyTakingOneFromAGivenQuantity)
{
    box.Activate(level);
    CTxoToyBoxNode* node = box.GetNode(0);
    const ZELDWORD before = node->GetQuantity();
    float matrix[16];
    MatIdentity(matrix);
    ZELDWORD quantity = 1;
    T_ZELArray<CTxWorldObject*> created;
    EXPECT_EQ(1, level->PlaceToy(node->GetTemplate(), node->GetGUID(), matrix, &quantity, &created));
    EXPECT_EQ(0u, quantity);
    EXPECT_EQ(3u, created.GetSize());
    EXPECT_EQ(2u, level->GetDominoCount());
    EXPECT_EQ(0, level->PlaceToy(node->GetTemplate(), node->GetGUID(), matrix, &quantity, &created));
    EXPECT_EQ(0u, created.GetSize());
    EXPECT_EQ(2u, level->GetDominoCount()) << "nothing placed with none left";
    EXPECT_EQ(0, level->PlaceToy(nullptr, node->GetGUID(), matrix));
    box.PlaceToy(matrix, node);
    EXPECT_EQ(4u, level->GetDominoCount());
    EXPECT_EQ(before, node->GetQuantity());
}

// Command 33 is handled a frame after it was posted: a toy box deactivated and filled again in
// between has new nodes, and the old pointer must place nothing.
TEST_F(ToyBoxTest, APlaceCommandForANodeNoLongerInTheBoxDoesNothing)
{
    box.Activate(level);
    ASSERT_EQ(1, ClickNode(0));
    ASSERT_EQ(1, ClickLevel(1.0f, 0.0f, 1.0f));
    ASSERT_EQ(1u, screen->posts.size());
    box.Deactivate();
    box.Activate(level);
    CTxoGameCmdPayload payload;
    payload.AddMatrixField(screen->posts[0].matrix);
    payload.AddPtrField(screen->posts[0].node);
    box.PlaceToy(payload);
    box.PlaceToy(screen->posts[0].matrix, nullptr);
    int stray = 0;
    box.PlaceToy(screen->posts[0].matrix, &stray);
    EXPECT_EQ(nullptr, level->GetFirstWorldObject());
    EXPECT_EQ(0u, level->GetDominoCount());

    CTxoGameCmdPayload current;
    current.AddMatrixField(screen->posts[0].matrix);
    current.AddPtrField(box.GetNode(0));
    box.PlaceToy(current);
    EXPECT_EQ(2u, level->GetDominoCount()) << "the current node places";
    CTxoGameCmdPayload shortPayload;
    shortPayload.AddMatrixField(screen->posts[0].matrix);
    box.PlaceToy(shortPayload);
    EXPECT_EQ(2u, level->GetDominoCount()) << "no node field";
}

TEST_F(ToyBoxTest, ReturnedObjectsGoBackIntoTheirToy)
{
    box.Activate(level);
    CTxoToyBoxNode* node = box.GetNode(0);
    float matrix[16];
    MatIdentity(matrix);
    box.PlaceToy(matrix, node);
    node->SetQuantity(1);
    T_ZELArray<CTxWorldObject*> objects;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* o = level->GetFirstObject(0xFFFFFFFFu, iterator); o != nullptr;
         o = level->GetNextObject(iterator))
        objects.Add(o);
    ASSERT_EQ(3u, objects.GetSize());
    box.ReturnToToyBox(objects);
    EXPECT_EQ(2u, node->GetQuantity());
    for (ZELDWORD i = 0; i < objects.GetSize(); ++i)
        EXPECT_EQ(0, objects[i]->GetVisible()) << i;
    EXPECT_EQ(1, objects[0]->GetGroup()->GetReturnedToToyBox());

    auto* stranger = new CTxWorldObject();
    T_ZELArray<CTxWorldObject*> strangers;
    strangers.Add(stranger);
    box.ReturnToToyBox(strangers);
    stranger->SetToyBoxItemSourceGUID(GuidOf(99));
    box.ReturnToToyBox(strangers);
    box.ReturnToToyBox(T_ZELArray<CTxWorldObject*>());
    EXPECT_EQ(2u, node->GetQuantity()) << "no GUID, an unknown GUID or no objects change nothing";
    EXPECT_EQ(1, stranger->GetVisible());
    stranger->Release();
}

TEST_F(ToyBoxTest, TheLevelScriptIsToldOfTheToyInHand)
{
    box.Activate(level);
    LevelScript("calls = 0\n"
                "function OnToyBoxItemSelected(level, box, toy)\n"
                "  calls = calls + 1\n"
                "  if toy == nil then held = 0 else held = 1 end\n"
                "  if box ~= nil and level ~= nil then args = 1 else args = 0 end\n"
                "end\n");
    ASSERT_EQ(1, ClickNode(0));
    EXPECT_EQ(1.0, Global("calls"));
    EXPECT_EQ(1.0, Global("held"));
    EXPECT_EQ(1.0, Global("args"));
    box.PutDownActiveToy();
    EXPECT_EQ(2.0, Global("calls"));
    EXPECT_EQ(0.0, Global("held"));
    box.SetActiveToy(nullptr);
    EXPECT_EQ(2.0, Global("calls")) << "no change, no call";

    LevelScript("function OnToyBoxItemSelected(level, box, toy) error('no toys today') end\n");
    ASSERT_EQ(1, ClickNode(0));
    ASSERT_FALSE(log.empty());
    EXPECT_NE(std::string::npos, log.back().find("TXLUA : ")) << log.back();
    EXPECT_NE(std::string::npos, log.back().find("no toys today")) << log.back();
    EXPECT_EQ(box.GetNode(0), box.GetActiveToy()) << "the error changes nothing";
}

TEST_F(ToyBoxTest, ScriptsSwitchTheBoxAndSteerTheToyInHand)
{
    box.Activate(level);
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    ASSERT_NE(nullptr, L);
    ASSERT_EQ(1, TxLuaParse(TX_DOMINO_SET_STATE, "ready = 1\n")); // the state's classes registered
    CZelLuaBinder<CTxoToyBox>::push(L, &box, false);
    lua_setglobal(L, "box");
    ASSERT_EQ(1, TxLuaParse(TX_DOMINO_SET_STATE, "before = box:HasActiveToy()\n"
                                                 "empty = (box:GetActiveToy() == nil) and 1 or 0\n"));
    EXPECT_EQ(0.0, Global("before"));
    EXPECT_EQ(1.0, Global("empty"));
    ASSERT_EQ(1, ClickNode(0));
    ASSERT_EQ(1, TxLuaParse(TX_DOMINO_SET_STATE,
                            "held = box:HasActiveToy()\n"
                            "toy = (box:GetActiveToy() ~= nil) and 1 or 0\n"
                            "box:SetUseObjectMoveOverrideMatrix(1)\n"
                            "box:SetActiveObjectMoveOverrideMatrix({1,0,0,0, 0,1,0,0, 0,0,1,0, 7,'x',9,1})\n"
                            "box:SetActiveObjectMoveOverrideMatrix({1,2,3})\n"));
    EXPECT_EQ(1.0, Global("held"));
    EXPECT_EQ(1.0, Global("toy"));
    EXPECT_EQ(1, box.GetUseOverrideMatrix());
    EXPECT_FLOAT_EQ(7.0f, box.GetOverrideMatrix()[12]);
    EXPECT_FLOAT_EQ(0.0f, box.GetOverrideMatrix()[13]) << "a non-number entry counts as 0";
    EXPECT_FLOAT_EQ(9.0f, box.GetOverrideMatrix()[14]) << "a table of another size changes nothing";

    // Placed under the override matrix, lifted by the toy's lowest point; then the override ends.
    ASSERT_EQ(1, ClickLevel(1.0f, 1.0f, 1.0f));
    ASSERT_EQ(1u, screen->posts.size());
    EXPECT_FLOAT_EQ(7.0f, screen->posts[0].matrix[12]);
    EXPECT_FLOAT_EQ(-box.GetNode(0)->GetBoundsMin().y, screen->posts[0].matrix[13]);
    EXPECT_EQ(0, box.GetUseOverrideMatrix());

    ASSERT_EQ(1, TxLuaParse(TX_DOMINO_SET_STATE, "box:SetVisible(0)\n"));
    EXPECT_EQ(0, box.IsEnabled());
    ASSERT_EQ(1, TxLuaParse(TX_DOMINO_SET_STATE, "box:SetVisible('yes')\n"));
    EXPECT_EQ(0, box.IsEnabled()) << "a non-number counts as 0";
}

TEST_F(ToyBoxTest, TheGhostIsYellowWhenSteeredWhiteWhenPlaceableAndRedWhenRefused)
{
    box.Activate(level);
    ASSERT_EQ(1, ClickNode(0));
    screen->hit = 1;
    screen->hasPlane = 1;
    CursorAt(0.3f, 0.2f);
    struct Case
    {
        int override;
        int veto;
        Color4 colour;
    };
    const Case cases[] = {
        {0, 0, {1, 1, 1, 0.5f}}, {1, 0, {1, 1, 0, 0.4f}}, {1, 1, {1, 0, 0, 0.4f}}, {0, 1, {1, 0, 0, 0.4f}}};
    for (const Case& c : cases)
    {
        LevelScript(std::string("function OnCanUserMoveWorldObjectGroup(level, group, x, y, z) return ") +
                    (c.veto ? "0" : "1") + " end\n");
        box.SetUseOverrideMatrix(c.override);
        const Color4 colour = box.GetGhostColour();
        EXPECT_FLOAT_EQ(c.colour.r, colour.r) << c.override << c.veto;
        EXPECT_FLOAT_EQ(c.colour.g, colour.g) << c.override << c.veto;
        EXPECT_FLOAT_EQ(c.colour.b, colour.b) << c.override << c.veto;
        EXPECT_FLOAT_EQ(c.colour.a, colour.a) << c.override << c.veto;
    }
}

TEST_F(ToyBoxTest, DrawingTheColumnAndTheGhostLeavesTheViewportAsItWas)
{
    ASSERT_NE(nullptr, box.GetLight());
    AddItem(level, "Gear", GuidOf(8), 0);
    for (const char* name : {"Cog Valley", "Trainer Set"})
    {
        level->SetName(name);
        box.Activate(level);
        context->SetViewport(0, 0, 800, 600);
        ASSERT_EQ(1, ClickNode(0)); // drawn hovered, with a count and a greyed neighbour
        screen->hit = 1;
        CursorAt(0.3f, 0.2f);
        box.RenderActiveToy();
        long x = -1, y = -1, w = -1, h = -1;
        context->GetViewport(x, y, w, h);
        EXPECT_EQ(0, x) << name;
        EXPECT_EQ(0, y) << name;
        EXPECT_EQ(800, w) << name;
        EXPECT_EQ(600, h) << name;
        box.Deactivate();
    }
}

// The tutorial's toy-box step shows the previews unlit; every other step lights them. A single toy
// has no count printed beside it, so every draw is the preview's. (A draw's state notes whether
// lighting was switched off.)
TEST_F(ToyBoxTest, PreviewsAreUnlitOnlyInTheTutorialsToyBoxStep)
{
    auto* single = new CTxBasicDominoSet();
    AddItem(single, "Single", GuidOf(9), 1);
    box.Activate(single);
    std::map<int, int> unlit;
    for (int step : {0, 13, 14})
    {
        screen->tutorialStep = step;
        context->ClearLog();
        box.Render();
        ASSERT_FALSE(context->GetDraws().empty()) << "the preview draws the template";
        for (const CZelVTestContext::Draw& draw : context->GetDraws())
            unlit[step] += draw.lighting != 0 ? 1 : 0;
    }
    EXPECT_EQ(unlit[0], 0);
    EXPECT_EQ(unlit[13], 0);
    EXPECT_GT(unlit[14], 0) << "the template's draws are unlit in step 14";
    box.Deactivate();
    single->Release();
}

namespace
{

// A level whose smart snap answers only the second question of each pair at a fixed point, and
// notes every question.
class SnappingLevel : public CTxBasicDominoSet
{
public:
    int SmartSnap(CTxWorldObject* object, const VTriple& origin, const VTriple& direction, int move, int all,
                  SMARTSNAP_RESULT* out) override
    {
        asked.push_back({origin, direction});
        if (asked.size() % 2 == 1 || object != nullptr || move != 0 || all != 0)
            return 0;
        if (out != nullptr)
            *out = SMARTSNAP_RESULT{nullptr, answer.x, answer.y, answer.z};
        return 1;
    }
    std::vector<std::pair<VTriple, VTriple>> asked;
    VTriple answer{10.0f, 0.0f, 20.0f};
};

} // namespace

namespace
{
// The template's last domino in its own order.
CTxDomino* LastDominoOf(CTxMachineTemplate& machine)
{
    CTxWorldObjectIterator iterator;
    CTxDomino* last = nullptr;
    for (CTxWorldObject* o = machine.GetFirstObject(TX_HINT_DOMINO, iterator); o != nullptr;
         o = machine.GetNextObject(iterator))
        last = dynamic_cast<CTxDomino*>(o);
    return last;
}

} // namespace

TEST_F(ToyBoxTest, TheToyInHandSnapsItsFirstSnappableDominoOntoTheLevels)
{
    auto* snapping = new SnappingLevel();
    snapping->SetName("Snaps");
    CTxToyBoxItem* toy = AddItem(snapping, "Ramp", GuidOf(7), 2);
    // Only the second domino (x 2) of the template may snap.
    CTxDomino* second = LastDominoOf(*toy->GetTemplate());
    ASSERT_NE(nullptr, second);
    second->SetProperty("SmartSnappable", CTxVariant(1));
    box.Activate(snapping);
    ASSERT_EQ(1, ClickNode(0));
    screen->hit = 1;
    screen->hitPoint = VTriple{3.0f, 1.0f, 4.0f};
    CursorAt(0.3f, 0.2f);

    const VTriple& mn = box.GetNode(0)->GetBoundsMin();
    const VTriple& mx = box.GetNode(0)->GetBoundsMax();
    const VTriple c = second->GetCenter();
    const VTriple d = second->GetForwardDirection();
    ASSERT_EQ(2u, snapping->asked.size()) << "the forward direction, then the opposite one";
    const VTriple& q = snapping->asked[0].first;
    EXPECT_NEAR(c.x + 3.0f - (mn.x + mx.x) / 2, q.x, 1e-4);
    EXPECT_NEAR(c.y + 1.0f - (mn.y - 0.01f), q.y, 1e-4);
    EXPECT_NEAR(c.z + 4.0f - (mn.z + mx.z) / 2, q.z, 1e-4);
    EXPECT_NEAR(d.z, snapping->asked[0].second.z, 1e-6);
    EXPECT_NEAR(-d.x, snapping->asked[1].second.x, 1e-6);
    EXPECT_NEAR(-d.z, snapping->asked[1].second.z, 1e-6);
    ASSERT_EQ(1, box.GetSnapped());
    EXPECT_NEAR(10.0f - c.x, box.GetSnapPosition().x, 1e-4);
    // Standing on the hit (its lowest point at the hit's height) as an unsnapped toy does.
    EXPECT_NEAR(1.0f - mn.y, box.GetSnapPosition().y, 1e-4);
    EXPECT_NEAR(20.0f - c.z, box.GetSnapPosition().z, 1e-4);
    EXPECT_FLOAT_EQ(0.0f, box.GetGhostColour().b) << "yellow when snapped";

    ASSERT_EQ(1, box.OnMouseBtnDown());
    ASSERT_EQ(1u, screen->posts.size());
    EXPECT_NEAR(10.0f - c.x, screen->posts[0].matrix[12], 1e-4) << "placed where it snapped";
    EXPECT_NEAR(1.0f, mn.y + screen->posts[0].matrix[13], 1e-4) << "its lowest point on the surface";
    box.Deactivate();
    snapping->Release();
}

// A toy that comes out of the box turned by its item's matrix (a level's own toys carry their turn
// in their template instead) snaps as its ghost stands: the level is searched along its turned
// domino's forward direction, and the placed toy's domino stands on the point found.
TEST_F(ToyBoxTest, ATurnedToySnapsAlongItsTurnedDominoAndLandsOnThePointFound)
{
    auto* snapping = new SnappingLevel();
    snapping->SetName("Snaps");
    CTxToyBoxItem* toy = AddItem(snapping, "Ramp", GuidOf(7), 2);
    CTxDomino* second = LastDominoOf(*toy->GetTemplate());
    ASSERT_NE(nullptr, second);
    second->SetProperty("SmartSnappable", CTxVariant(1));
    // A quarter turn about the upright: +z becomes +x, +x becomes -z.
    const float turn[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    toy->SetMatrix(turn);
    box.Activate(snapping);
    ASSERT_EQ(1, ClickNode(0));
    screen->hit = 1;
    screen->hitPoint = VTriple{3.0f, 1.0f, 4.0f};
    CursorAt(0.3f, 0.2f);

    VTriple d = second->GetForwardDirection();
    const VTriple turned{d.x * turn[0] + d.y * turn[4] + d.z * turn[8], d.x * turn[1] + d.y * turn[5] + d.z * turn[9],
                         d.x * turn[2] + d.y * turn[6] + d.z * turn[10]};
    ASSERT_EQ(2u, snapping->asked.size());
    EXPECT_NEAR(turned.x, snapping->asked[0].second.x, 1e-5);
    EXPECT_NEAR(turned.z, snapping->asked[0].second.z, 1e-5);
    EXPECT_NEAR(-turned.x, snapping->asked[1].second.x, 1e-5);
    ASSERT_EQ(1, box.GetSnapped());

    ASSERT_EQ(1, box.OnMouseBtnDown());
    ASSERT_EQ(1u, screen->posts.size());
    VTriple c = second->GetCenter();
    MatTransformVertices(&c, &c, screen->posts[0].matrix, 1);
    EXPECT_NEAR(10.0f, c.x, 1e-4) << "the snapping domino stands on the point found";
    EXPECT_NEAR(20.0f, c.z, 1e-4);
    box.Deactivate();
    snapping->Release();
}
