// The level's circuits: terminals joined to the nearest free wire point within reach, one circuit
// per closed loop whoever finds it, power summed once per object, non-conductive objects breaking
// the loop, and nothing left naming a point, wire or object that the level removed.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "TxCircuit.h"
#include "TxCords.h"
#include "TxLaser.h"
#include "TxMatrix.h"
#include "TxRandom.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "dominoes/domino_fixture.h"
#include "level/hum_recorder.h"

namespace
{

// Builds small circuits in the fixture's level. Point and Wire add their parts straight to the
// level, which then owns them, so the pointers kept here are borrowed and end with the level or
// with the object's removal.
class CircuitTest : public DominoTest
{
protected:
    CTxWorldObject* Device(const char* name, float power)
    {
        auto* object = new CTxWorldObject();
        object->SetName(name);
        object->SetProperty("CircuitPower", CTxVariant(power));
        level->AddWorldObject(object, 0);
        // The level holds its own reference after the add, so the one from new is given back and
        // the caller gets a borrowed pointer.
        object->Release();
        return object;
    }

    static void Place(CTxWorldObject* object, float x, float y, float z)
    {
        float m[16];
        Translation(x, y, z, m);
        object->SetMatrix(m, 0);
        // The bounds are set by hand as a half-unit cube around the position, so that matrix and
        // bounds agree about where the object stands.
        object->SetBounds(VTriple{x - 0.25f, y - 0.25f, z - 0.25f}, VTriple{x + 0.25f, y + 0.25f, z + 0.25f});
    }

    CTxCordCtrlPoint* Point(const char* name, CTxWorldObject* parent, float x, float y, float z)
    {
        auto* point = new CTxCordCtrlPoint();
        point->SetName(name);
        // The hint is set before the add, so the level receives the object already marked as a
        // wire point.
        point->SetHint(TX_HINT_WIRE_CTRL_POINT);
        if (parent != nullptr)
        {
            // A parent makes the point a terminal. The link is set on both sides and the Terminal
            // property is added; without a parent the point stays free to be joined.
            point->SetParentObject(parent);
            parent->AddRelatedWirePoint(point);
            point->SetProperty("Terminal", CTxVariant(1));
        }
        level->AddWorldObject(point, 0);
        point->Release();
        // Placing comes last, once the parent and the level are known to the point.
        Place(point, x, y, z);
        return point;
    }

    CTxCordSegment* Wire(CTxCordCtrlPoint* a, CTxCordCtrlPoint* b)
    {
        auto* wire = new CTxCordSegment(a, b);
        // The running number keeps the names apart: Wire1, Wire2 and so on.
        wire->SetName(("Wire" + std::to_string(++wires)).c_str());
        wire->SetHint(TX_HINT_WIRE_SEGMENT);
        level->AddWorldObject(wire, 0);
        wire->Release();
        return wire;
    }

    // A battery and a lamp, two terminals each, joined by two wires through free points:
    // T1-P1=P2-L1, L2-P4=P3-T2 (= a wire, - a terminal connection).
    void Loop(float lampPower)
    {
        battery = Device("Battery", 1.0f);
        lamp = Device("Lamp", lampPower);
        // T1 is 1 unit from P1 but about 2.24 from P3, the root of 1 + 4, so the nearest free
        // point is never in doubt. The other three terminals are laid out the same way.
        t1 = Point("T1", battery, 0, 0, 0);
        t2 = Point("T2", battery, 0, 0, 2);
        l1 = Point("L1", lamp, 10, 0, 0);
        l2 = Point("L2", lamp, 10, 0, 2);
        p1 = Point("P1", nullptr, 1, 0, 0);
        p2 = Point("P2", nullptr, 9, 0, 0);
        p3 = Point("P3", nullptr, 1, 0, 2);
        p4 = Point("P4", nullptr, 9, 0, 2);
        // The wires join free points to each other and never touch a terminal. The four gaps of 1
        // unit are left for the level to close when it recalculates.
        w1 = Wire(p1, p2);
        w2 = Wire(p3, p4);
    }

    // Counts the wires made so far, for their names, and is set back whenever a test starts on a
    // new level.
    int wires = 0;
    CTxWorldObject *battery = nullptr, *lamp = nullptr;
    CTxCordCtrlPoint *t1 = nullptr, *t2 = nullptr, *l1 = nullptr, *l2 = nullptr;
    CTxCordCtrlPoint *p1 = nullptr, *p2 = nullptr, *p3 = nullptr, *p4 = nullptr;
    CTxCordSegment *w1 = nullptr, *w2 = nullptr;
};

TEST_F(CircuitTest, PowerIsTheSumOverTheLoopsObjectsCountedOnce)
{
    struct Case
    {
        float lamp;
        int powered;
    };
    // With the battery's 1.0 the sums are 1.0, 0.0 and 1.5. A sum of exactly 0 leaves the loop
    // without power.
    for (const Case& c : {Case{0.0f, 1}, Case{-1.0f, 0}, Case{0.5f, 1}})
    {
        SCOPED_TRACE(c.lamp);
        Loop(c.lamp);
        level->RecalculateCircuitPaths();
        // Found from every terminal without power, yet recorded once.
        ASSERT_EQ(1u, level->GetLevelCircuitCount());
        const CTxCircuit* circuit = level->GetLevelCircuit(0);
        // Four terminals and four free points make 8. The battery and the lamp each have two
        // terminals in the loop yet count once each, which gives 2 objects.
        EXPECT_EQ(8u, circuit->GetPointCount());
        EXPECT_EQ(2u, circuit->GetObjectCount());
        EXPECT_FLOAT_EQ(1.0f + c.lamp, circuit->GetPower());
        EXPECT_EQ(c.powered, lamp->HasPower());
        EXPECT_EQ(c.powered, battery->HasPower());
        // Power reaches the wires of the loop as well as the objects on it.
        EXPECT_EQ(c.powered, w1->HasPower());
        EXPECT_EQ(1, lamp->GetCircuitCount());
        EXPECT_EQ(p1, level->GetTerminalConnection(t1));
        EXPECT_EQ(p3, level->GetTerminalConnection(t2));
        // A second recalculation replaces, never adds.
        level->RecalculateCircuitPaths();
        EXPECT_EQ(1u, level->GetLevelCircuitCount());
        EXPECT_EQ(1, lamp->GetCircuitCount());
        // Each case needs a level of its own. The old one is unloaded and released, and the new
        // one gets the physics module, so the fixture still holds a usable level after the loop.
        level->Unload();
        level->Release();
        level = new DominoLevel();
        level->SetPhysicsModule(physics);
        wires = 0;
    }
}

TEST_F(CircuitTest, TerminalsJoinByWhereThePointsStandNotByStaleBounds)
{
    Loop(0.5f);
    // Bounds that never followed the points (as after a load or a scripted move): all alike, so
    // only the matrices tell the nearest free point.
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = level->GetFirstObject(TX_HINT_WIRE_CTRL_POINT, iterator); object != nullptr;
         object = level->GetNextObject(iterator))
        object->SetBounds(VTriple{-2, -3, 26}, VTriple{-2, -3, 26});
    level->RecalculateCircuitPaths();
    EXPECT_EQ(p1, level->GetTerminalConnection(t1));
    EXPECT_EQ(p3, level->GetTerminalConnection(t2));
    // L1 at (10, 0, 0) must choose P2 at distance 1 over P4 at about 2.24, although the bounds put
    // both at the same spot.
    EXPECT_EQ(p2, level->GetTerminalConnection(l1));
    EXPECT_EQ(p4, level->GetTerminalConnection(l2));
    ASSERT_EQ(1u, level->GetLevelCircuitCount());
    EXPECT_EQ(1, lamp->HasPower());
}

TEST_F(CircuitTest, ANonConductiveObjectOrAnOpenLoopMakesNoCircuit)
{
    Loop(0.0f);
    // The wiring stays closed; what stops the circuit is that its path through the lamp no longer
    // conducts.
    lamp->SetProperty("Conductive", CTxVariant(0));
    level->RecalculateCircuitPaths();
    EXPECT_EQ(0u, level->GetLevelCircuitCount());
    EXPECT_EQ(0, battery->HasPower());

    // Setting the property back is enough, because each recalculation starts afresh from the
    // objects as they are.
    lamp->SetProperty("Conductive", CTxVariant(1));
    level->RecalculateCircuitPaths();
    EXPECT_EQ(1u, level->GetLevelCircuitCount());

    // Removing a wire clears the circuits at once; the next recalculation finds the loop open.
    level->RemoveWorldObject(w2, 1, 0);
    // These two checks run before any recalculation, so the removal itself must have cleared the
    // circuits and the power.
    EXPECT_EQ(0u, level->GetLevelCircuitCount());
    EXPECT_EQ(0, battery->HasPower());
    // The point keeps only its terminal connection.
    ASSERT_EQ(1u, p3->GetRelatedSegmentCount());
    // The removed wire is gone from the point's list, and what remains is the segment that the
    // terminal T2 made to reach P3.
    EXPECT_EQ(t2->GetTempSegment(), p3->GetRelatedSegment(0));
    level->RecalculateCircuitPaths();
    EXPECT_EQ(0u, level->GetLevelCircuitCount());
}

TEST_F(CircuitTest, ATerminalReachesAFreePointNearerThanSix)
{
    // One distance lies just inside the reach and one exactly on it: 6.0 itself is already too
    // far.
    for (float distance : {5.99f, 6.0f})
    {
        SCOPED_TRACE(distance);
        CTxWorldObject* box = Device(distance < 6.0f ? "Near" : "Far", 0.0f);
        // The second pair stands 1000 units away, so its terminal cannot join the first pair's
        // point, which is still in the level.
        const float x = distance < 6.0f ? 0.0f : 1000.0f;
        CTxCordCtrlPoint* terminal = Point(distance < 6.0f ? "TN" : "TF", box, x, 0, 0);
        CTxCordCtrlPoint* point = Point(distance < 6.0f ? "PN" : "PF", nullptr, x + distance, 0, 0);
        level->RecalculateCircuitPaths();
        if (distance < 6.0f)
        {
            ASSERT_NE(nullptr, terminal->GetTempSegment());
            EXPECT_EQ(point, level->GetTerminalConnection(terminal));
            // The temporary segment runs from the terminal, its end A, to the free point, its end
            // B.
            EXPECT_EQ(terminal, terminal->GetTempSegment()->GetEndpointA());
            EXPECT_EQ(point, terminal->GetTempSegment()->GetEndpointB());
            EXPECT_FLOAT_EQ(0.8f, terminal->GetTempSegment()->GetColor().r);
            EXPECT_FLOAT_EQ(0.0f, terminal->GetTempSegment()->GetColor().b);
            // The free point lists the segment too, so a walk along the circuit can go from the
            // point back to the terminal.
            EXPECT_EQ(1u, point->GetRelatedSegmentCount());
        }
        else
        {
            EXPECT_EQ(nullptr, terminal->GetTempSegment());
            EXPECT_EQ(nullptr, level->GetTerminalConnection(terminal));
        }
    }
}

TEST_F(CircuitTest, TheFirstTerminalTakesAContestedPoint)
{
    CTxWorldObject* box = Device("Box", 0.0f);
    Point("A", box, 0, 0, 0);
    Point("B", box, 0.5f, 0, 0);
    // A is 1 from Near and 4 from Next; B is 0.5 from Near and 3.5 from Next. Both want Near and
    // both can reach Next.
    CTxCordCtrlPoint* near = Point("Near", nullptr, 1, 0, 0);
    CTxCordCtrlPoint* next = Point("Next", nullptr, 4, 0, 0);
    // The terminals in the level's order.
    std::vector<CTxCordCtrlPoint*> terminals;
    // Free points share the hint with terminals, so the Terminal property tells them apart. The
    // order is read from the level and not assumed to be the order of adding.
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* o = level->GetFirstObject(TX_HINT_WIRE_CTRL_POINT, iterator); o != nullptr;
         o = level->GetNextObject(iterator))
        if (o->GetProperty("Terminal") != nullptr)
            terminals.push_back(static_cast<CTxCordCtrlPoint*>(o));
    ASSERT_EQ(2u, terminals.size());
    CTxCordCtrlPoint* a = terminals[0];
    CTxCordCtrlPoint* b = terminals[1];
    level->RecalculateCircuitPaths();
    // The level's order decides and not the distance: if A comes first it takes Near, although B
    // stands closer to it.
    EXPECT_EQ(near, level->GetTerminalConnection(a));
    EXPECT_EQ(next, level->GetTerminalConnection(b));

    // With only one free point, the second terminal has none and drops its segment.
    level->RemoveWorldObject(next, 1, 0);
    level->RecalculateCircuitPaths();
    EXPECT_EQ(near, level->GetTerminalConnection(a));
    // The lost connection must be forgotten as well as the segment, or the level would still name
    // the removed point.
    EXPECT_EQ(nullptr, level->GetTerminalConnection(b));
    EXPECT_EQ(nullptr, b->GetTempSegment());
}

TEST_F(CircuitTest, RemovedObjectsLeaveNothingBehind)
{
    Loop(0.0f);
    level->RecalculateCircuitPaths();
    ASSERT_EQ(1, lamp->HasPower());
    // The lamp goes: its points lose their parent, circuits are cleared, connections forgotten.
    level->RemoveWorldObject(lamp, 1, 0);
    // The terminals outlive their object. They stay in the level, so their pointer to the lamp has
    // to be cleared.
    EXPECT_EQ(nullptr, l1->GetParentObject());
    EXPECT_EQ(nullptr, l2->GetParentObject());
    EXPECT_EQ(0u, level->GetLevelCircuitCount());
    level->RecalculateCircuitPaths();
    EXPECT_EQ(0, battery->HasPower());
    // A free point connected to a terminal goes: the terminal's segment loses that end.
    CTxCordSegment* temp = t1->GetTempSegment();
    // The segment belongs to T1, which stays, so this pointer can still be used after P1 is gone.
    ASSERT_NE(nullptr, temp);
    level->RemoveWorldObject(p1, 1, 0);
    EXPECT_EQ(nullptr, temp->GetEndpointB());
    // The real wire loses its end in the same way and remains in the level with one end null.
    EXPECT_EQ(nullptr, w1->GetEndpointA());
    EXPECT_EQ(nullptr, level->GetTerminalConnection(t1));
    // A distance cannot be negative, so -1 can stand for a wire that lacks an end.
    EXPECT_FLOAT_EQ(-1.0f, w1->CalculateDistanceFromPoint(VTriple{0, 0, 0}));
    // One more recalculation runs over the half-open wire and must get past its null end.
    level->RecalculateCircuitPaths();
}

TEST(CircuitRecord, IsSameCircuitIgnoresOrder)
{
    auto* a = new CTxCordCtrlPoint();
    auto* b = new CTxCordCtrlPoint();
    auto* c = new CTxCordCtrlPoint();
    T_ZELArray<CTxCordCtrlPoint*> abc;
    abc.Add(a);
    abc.Add(b);
    abc.Add(c);
    const CTxCircuit circuit(abc);
    struct Case
    {
        std::vector<CTxCordCtrlPoint*> points;
        int same;
    };
    // The list {a, b, b} is as long as the circuit but lacks c, so comparing lengths is not
    // enough.
    const Case cases[] = {{{c, a, b}, 1}, {{a, b, c}, 1}, {{a, b}, 0}, {{a, b, b}, 0}, {{}, 0}};
    for (const Case& k : cases)
    {
        T_ZELArray<CTxCordCtrlPoint*> list;
        for (CTxCordCtrlPoint* p : k.points)
            list.Add(p);
        EXPECT_EQ(k.same, circuit.IsSameCircuit(list));
    }
    // The extra parentheses are needed: without them C++ would read this line as the declaration
    // of a function.
    const CTxCircuit empty((T_ZELArray<CTxCordCtrlPoint*>()));
    // A circuit without points matches nothing, not even another empty list.
    EXPECT_EQ(0, empty.IsSameCircuit(T_ZELArray<CTxCordCtrlPoint*>()));
    // These points were never added to a level, so the test releases them itself.
    a->Release();
    b->Release();
    c->Release();
}

TEST_F(CircuitTest, MovingAPointRecalculatesOutsideARunOnly)
{
    auto* point = new CTxCordCtrlPoint();
    point->SetHint(TX_HINT_WIRE_CTRL_POINT);
    point->SetName("Moved");
    set->AddWorldObject(point, 0);
    point->Release();
    float m[16];
    Translation(1, 2, 3, m);
    // Adding the point may also have called hooks, so the record is emptied to count those from
    // the move alone.
    set->hooks.clear();
    point->SetMatrix(m, 1);
    EXPECT_EQ(1, std::count(set->hooks.begin(), set->hooks.end(), "circuits"));
    // The set has no physics module in the first half. It is attached here so that its running
    // flag can hold the recalculation back.
    set->SetPhysicsModule(physics);
    physics->running = 1;
    set->hooks.clear();
    point->SetMatrix(m, 1);
    EXPECT_EQ(0, std::count(set->hooks.begin(), set->hooks.end(), "circuits"));
    // The run is ended before the set is unloaded.
    physics->running = 0;
    set->Unload();
}

TEST_F(CircuitTest, AnUnpoweredWiresLightTravelsAtATenth)
{
    Loop(-1.0f);
    level->RecalculateCircuitPaths();
    ASSERT_EQ(0, w1->HasPower());
    w1->Action(0.02f);
    ASSERT_NE(nullptr, w1->GetParticle());
    // Without power the light's time runs at a tenth: 0.02 * 0.1 = 0.002.
    EXPECT_NEAR(0.002f, w1->GetParticle()->GetAge(), 1e-6);
    lamp->SetProperty("CircuitPower", CTxVariant(0.0f));
    level->RecalculateCircuitPaths();
    ASSERT_EQ(1, w1->HasPower());
    w1->Action(0.02f);
    // The same light goes on at full speed: 0.002 + 0.02 = 0.022. Starting afresh when power
    // returned would give 0.02.
    EXPECT_NEAR(0.022f, w1->GetParticle()->GetAge(), 1e-6);
    // The light runs the whole wire.
    EXPECT_FLOAT_EQ(p1->GetCenter().x, w1->GetParticle()->GetRunStart().x);
    EXPECT_FLOAT_EQ(p2->GetCenter().x, w1->GetParticle()->GetRunEnd().x);
    // A rope has no light.
    w1->SetHint(TX_HINT_PULLEY_ROPE_SEGMENT);
    w1->Action(0.02f);
    // The light that the wire already had is dropped at the next step, once the hint says rope.
    EXPECT_EQ(nullptr, w1->GetParticle());
}

TEST_F(CircuitTest, APointFollowsItsParentDuringARunAndReturnsAfter)
{
    CTxWorldObject* box = Device("Box", 0.0f);
    float at[16];
    Translation(5, 0, 0, at);
    box->SetMatrix(at, 0);
    // The point hangs at (1, 1, 0) from the box, which stands at (5, 0, 0).
    CTxCordCtrlPoint* point = Point("Hook", box, 6, 1, 0);
    topple->running = 1;
    // The point has to see the run begin before its parent moves: this is when it can note where
    // it stands relative to the box.
    point->OnSimulationBegin();
    float moved[16];
    MatBuildAxisRotation(VTriple{0, 1, 0}, 1.5707964f, moved);
    // Elements 12 and 13 put the turned box at (10, 2, 0).
    moved[12] = 10;
    moved[13] = 2;
    point->OnParentMatrixChanged(moved);
    // One unit along the box's x, which now points along -z or +z, from (10, 2, 0), 1 up.
    EXPECT_NEAR(10.0f, point->GetMatrix()[12], 1e-4);
    EXPECT_NEAR(3.0f, point->GetMatrix()[13], 1e-4);
    // The quarter turn swings the offset's x into z, and the height of 1 stays. The absolute value
    // leaves the direction of the turn open.
    EXPECT_NEAR(1.0f, std::fabs(point->GetMatrix()[14]), 1e-4);
    // The end brings back the position from before the run, (6, 1, 0), and not one worked out from
    // the moved box.
    point->OnSimulationEnd();
    topple->running = 0;
    EXPECT_FLOAT_EQ(6.0f, point->GetMatrix()[12]);
    EXPECT_FLOAT_EQ(1.0f, point->GetMatrix()[13]);
    EXPECT_FLOAT_EQ(0.0f, point->GetMatrix()[14]);
}

// The player moves an object during a run (the game's move command: the object transformed with
// its physics, the circuits recalculated at the next step): its terminals ride along and the loop
// they close is found; after the run they stand where they stood before it.
TEST_F(CircuitTest, TerminalsRideOnTheirObjectMovedDuringARun)
{
    Loop(0.5f);
    float away[16];
    Translation(20, 0, 0, away);
    // Outside a run a point stays where it is put: the lamp and its terminals move one by one.
    lamp->Transform(away, 1);
    EXPECT_FLOAT_EQ(10.0f, l1->GetMatrix()[12]);
    // Each terminal is moved by hand from x = 10 to x = 30. That is 21 from P2 at x = 9, far
    // beyond the reach of 6.
    l1->Transform(away, 1);
    l2->Transform(away, 1);
    level->RecalculateCircuitPaths();
    ASSERT_EQ(0, lamp->HasPower()) << "the lamp's terminals are out of reach";

    topple->running = 1;
    // The terminals stand at x = 30 at this moment, and this is the position that the end of the
    // run restores.
    level->OnSimulationBegin();
    float back[16];
    Translation(-20, 0, 0, back);
    lamp->Transform(back, 1);
    // The terminals follow the lamp without a call of their own: 30 - 20 = 10.
    EXPECT_FLOAT_EQ(10.0f, l1->GetMatrix()[12]);
    EXPECT_FLOAT_EQ(10.0f, l2->GetMatrix()[12]);
    EXPECT_FLOAT_EQ(2.0f, l2->GetMatrix()[14]);
    EXPECT_EQ(0, lamp->HasPower()) << "the circuits wait for the step";
    // Moving the lamp does not recalculate by itself. The flag asks for it, and the next Action
    // carries it out.
    level->SetRecalculateCircuitPathFlag();
    level->Action(0.02f);
    EXPECT_EQ(1, lamp->HasPower());
    EXPECT_EQ(p2, level->GetTerminalConnection(l1));
    // The body's own moves (no physics flag) carry them too.
    float lift[16];
    Translation(0, 3, 0, lift);
    lamp->Transform(lift, 0);
    EXPECT_FLOAT_EQ(3.0f, l1->GetMatrix()[13]);

    level->OnSimulationEnd();
    topple->running = 0;
    // Back at 30, where the run began, and not at 10, where Loop first put them. The lift of 3 is
    // undone too.
    EXPECT_FLOAT_EQ(30.0f, l1->GetMatrix()[12]);
    EXPECT_FLOAT_EQ(0.0f, l1->GetMatrix()[13]);
    EXPECT_FLOAT_EQ(30.0f, l2->GetMatrix()[12]);
}

// A point hung on an object after the run began (a toy placed during play) keeps its offset from
// where the object stood when it joined, and is left where it is when the run ends.
TEST_F(CircuitTest, APointJoiningDuringARunKeepsItsOffsetFromThen)
{
    CTxWorldObject* box = Device("Box", 0.0f);
    float at[16];
    Translation(5, 0, 0, at);
    box->SetMatrix(at, 1);
    topple->running = 1;
    level->OnSimulationBegin();
    // The point joins after OnSimulationBegin has passed, so it must take its offset now: (1, 1,
    // 0) from the box at (5, 0, 0).
    CTxCordCtrlPoint* point = Point("Hook", box, 6, 1, 0);
    float turned[16];
    MatBuildAxisRotation(VTriple{0, 1, 0}, 1.5707964f, turned);
    turned[12] = 10;
    turned[13] = 2;
    // The box itself is moved here, so the new matrix has to reach the point through the link that
    // Point set up.
    box->SetMatrix(turned, 1);
    EXPECT_NEAR(10.0f, point->GetMatrix()[12], 1e-4);
    EXPECT_NEAR(3.0f, point->GetMatrix()[13], 1e-4);
    EXPECT_NEAR(1.0f, std::fabs(point->GetMatrix()[14]), 1e-4);
    level->OnSimulationEnd();
    topple->running = 0;
    EXPECT_NEAR(6.0f, point->GetMatrix()[12], 1e-4) << "back to where it joined";

    // One that joined and never moved stays put.
    topple->running = 1;
    level->OnSimulationBegin();
    CTxCordCtrlPoint* still = Point("Still", box, 4, 0, 4);
    level->OnSimulationEnd();
    topple->running = 0;
    // Without a move there is nothing to undo, so the end must not send the point to some position
    // that was never recorded.
    EXPECT_FLOAT_EQ(4.0f, still->GetMatrix()[12]);
    EXPECT_FLOAT_EQ(4.0f, still->GetMatrix()[14]);
}

TEST_F(CircuitTest, ACopyedGroupsSegmentTakesTheCopiedPoints)
{
    CTxCordCtrlPoint* a = Point("A", nullptr, 0, 0, 0);
    CTxCordCtrlPoint* b = Point("B", nullptr, 1, 0, 0);
    CTxCordCtrlPoint* c = Point("C", nullptr, 2, 0, 0);
    CTxCordCtrlPoint* d = Point("D", nullptr, 3, 0, 0);
    CTxCordSegment* wire = Wire(a, b);
    CTxWorldObjectGroup* from = level->GetGroup(1);
    CTxWorldObjectGroup* to = level->GetGroup(2);
    // The points enter their groups in matching order, and the wire's ends are expected to change
    // over in pairs: A to C and B to D.
    a->SetGroup(from, 1);
    b->SetGroup(from, 1);
    c->SetGroup(to, 1);
    d->SetGroup(to, 1);
    ASSERT_EQ(1, wire->UpdateWorldObjectPointers(from, to, 0));
    EXPECT_EQ(c, wire->GetEndpointA());
    EXPECT_EQ(d, wire->GetEndpointB());
    // Changing an end must update both sides: the old point forgets the wire and the new one lists
    // it, or a walk along the circuit would follow stale links.
    EXPECT_EQ(0u, a->GetRelatedSegmentCount());
    EXPECT_EQ(1u, d->GetRelatedSegmentCount());
    // Only one end in the old group: re-pointed, yet answered 0.
    wire->SetEndpointB(b);
    // The wire now runs from C to B. Going back to the first group, C becomes A, while B is
    // already there and has nothing to change.
    EXPECT_EQ(0, wire->UpdateWorldObjectPointers(to, from, 0));
    EXPECT_EQ(a, wire->GetEndpointA());
}

TEST_F(CircuitTest, ARopesTubeRunsBetweenItsEndsAndIsRebuiltOnlyWhenOneMoved)
{
    CTxCordCtrlPoint* a = Point("A", nullptr, 0, 0, 0);
    // The ends are 3 apart in x and 4 in y, so the rope is 5 long.
    CTxCordCtrlPoint* b = Point("B", nullptr, 3, 4, 0);
    CTxCordSegment* rope = Wire(a, b);
    rope->SetHint(TX_HINT_PULLEY_ROPE_SEGMENT);
    rope->SetThickness(0.5f);
    rope->Render();
    // The count is kept as a starting point, so the test does not depend on how often the mesh was
    // built before.
    const ZELDWORD built = rope->GetMeshBuildCount();
    rope->Render();
    EXPECT_EQ(built, rope->GetMeshBuildCount()) << "nothing moved";
    ASSERT_NE(nullptr, rope->GetModel());
    rope->CalculateBounds();
    VTriple low{}, high{};
    rope->GetBounds(low, high);
    // The tube's middle lies half-way between the ends, at (1.5, 2).
    EXPECT_NEAR(1.5f, (low.x + high.x) / 2.0f, 0.2f);
    EXPECT_NEAR(2.0f, (low.y + high.y) / 2.0f, 0.2f);
    EXPECT_NEAR(0.25f, high.z, 0.05f) << "the radius is half the thickness";
    // The tolerance allows for the slanted ends: at a radius of 0.25 each can add about 0.25 * 0.8
    // = 0.2 in x, which makes 3.4.
    EXPECT_NEAR(3.0f, high.x - low.x, 0.5f);
    // The scale equals the length of 5, so the texture repeats instead of stretching with the
    // rope.
    EXPECT_NEAR(5.0f, rope->GetTextureMatrix(0)[5], 1e-5) << "the texture repeats per unit";

    Place(b, 0, 0, 0);
    rope->Render();
    EXPECT_EQ(built, rope->GetMeshBuildCount()) << "no tube at length 0";
    Place(b, 0, 6, 0);
    rope->Render();
    // The end moved twice, but the tube was built once: the stop at length 0 added nothing to the
    // count.
    EXPECT_EQ(built + 1, rope->GetMeshBuildCount());
}

TEST_F(CircuitTest, PoweredWiresHumByTheListenersDistance)
{
    HumRecorder sounds;
    // The recorder is a local variable installed for everyone, so it must be taken out again
    // before the test ends.
    SetSoundClipManager(&sounds);
    // The lamp's -1 cancels the battery's 1, so the loop starts without power.
    Loop(-1.0f);
    topple->running = 1;
    level->RecalculateCircuitPaths();
    EXPECT_EQ(0, sounds.made) << "no hum without power";

    lamp->SetProperty("CircuitPower", CTxVariant(0.0f));
    sounds.listener = VTriple{5, 0, 202}; // 200 from the nearer wire (at z = 2)
    level->RecalculateCircuitPaths();
    // Both wires are powered, yet they share one source, and its gain follows the nearer wire.
    ASSERT_EQ(1, sounds.made);
    ASSERT_EQ(1u, sounds.played.size());
    EXPECT_EQ("circuit_hum", sounds.played[0].clip);
    EXPECT_EQ(1, sounds.played[0].flags & 1) << "looped";
    CZelASource* hum = sounds.played[0].source;
    EXPECT_NEAR(0.3f, sounds.gains[hum], 1e-4);
    sounds.listener = VTriple{5, 0, 500};
    // The listener is now 498 from the nearer wire. The gain must drop to 0 by repositioning
    // alone, without a recalculation.
    level->RepositionAmbientSounds();
    EXPECT_NEAR(0.0f, sounds.gains[hum], 1e-6);
    // Power lost: the source stays, silent.
    sounds.listener = VTriple{5, 0, 0};
    lamp->SetProperty("CircuitPower", CTxVariant(-1.0f));
    // The listener stands on the first wire at this point, so the silence can come from the lost
    // power alone and not from distance.
    level->RecalculateCircuitPaths();
    EXPECT_EQ(1, sounds.made);
    EXPECT_FLOAT_EQ(0.0f, sounds.gains[hum]);
    topple->running = 0;
    // Unloading has to come before the manager is taken out, since the level gives its sound
    // source back through it.
    level->Unload();
    EXPECT_EQ(1, sounds.destroyed);
    SetSoundClipManager(nullptr);
}

} // namespace

TEST_F(CircuitTest, WiresDrawTheTerminalsTemporarySegmentsAfterThemselves)
{
    Loop(0.5f);
    level->RecalculateCircuitPaths();
    std::size_t joined = 0;
    video->calls.clear();
    for (CTxCordCtrlPoint* terminal : {t1, t2, l1, l2})
        if (CTxCordSegment* segment = terminal->GetTempSegment())
        {
            // Each segment is drawn by itself first, to learn how many video calls the four need
            // together.
            segment->Render();
            ++joined;
        }
    ASSERT_EQ(4u, joined);
    const std::size_t temporary = video->calls.size();
    // If the segments drew nothing, the comparison of sums below would hold even when the level
    // left them out.
    ASSERT_GT(temporary, 0u);
    video->calls.clear();
    w1->Render();
    w2->Render();
    const std::size_t wired = video->calls.size();
    video->calls.clear();
    level->Render(0x80);
    // The level's count must equal both parts together, so a segment that was left out or drawn
    // twice would show.
    EXPECT_EQ(wired + temporary, video->calls.size());
    // Other kinds draw no connections.
    video->calls.clear();
    level->Render(0x2000);
    // Drawing another kind of object must stay below that sum, as neither the wires nor their
    // connections belong to it.
    EXPECT_LT(video->calls.size(), temporary + wired);
}
