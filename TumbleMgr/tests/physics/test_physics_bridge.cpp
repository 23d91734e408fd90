// The physics bridge over the loaded physics driver: bodies made from world objects, shared
// materials, world bounds, the push, the lifecycle, and chain reactions run through it.
#include <cfloat>

#include "../registry/registry_console.h"
#include "physics_fixture.h"
#include "zelPMaterial.h"

namespace
{

// Passed as the body matrix to CalculateHullMatrix, so the hull that comes back shows the object's
// own scale with no body rotation or offset mixed in.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Rewrites all sixteen elements, so a test can reuse one array: an element changed by hand, such
// as a scale in out[0], is back to identity after the next call. The position goes into elements
// 12 to 14.
void Placed(float x, float y, float z, float out[16])
{
    MatIdentity(out);
    out[12] = x;
    out[13] = y;
    out[14] = z;
}

} // namespace

TEST_F(PhysicsBridge, TiltedDominoStandsUprightAtItsCentreAndSleeps)
{
    TestDomino* domino = AddDomino(4.0f, -6.0f, 0.5f, 0.3f);
    // The centre, heading and forward direction have to be read before Begin, because Begin
    // replaces the domino's matrix with the upright one and the tilted pose is then gone.
    const VTriple centre = domino->GetCenter();
    // The heading: the domino's z axis (its forward direction reversed) flattened.
    const VTriple f{domino->GetMatrix()[8], 0.0f, domino->GetMatrix()[10]};
    // Length of the heading within the floor plane. Dividing by it gives a unit heading whatever
    // the tilt was, since tilting shortens the horizontal part.
    const float flat = std::sqrt(f.x * f.x + f.z * f.z);
    const VTriple forward = domino->GetForwardDirection();
    module->Begin(level);
    const VTriple after = domino->GetForwardDirection();
    EXPECT_NEAR(after.x, forward.x / std::sqrt(forward.x * forward.x + forward.z * forward.z), 1e-4f);
    EXPECT_NEAR(after.y, 0.0f, 1e-5f);

    CZelPBody* body = EngineBody(domino);
    ASSERT_NE(body, nullptr);
    float m[16];
    body->GetMatrix(m);
    // An upright body's z axis is the unit heading and its x axis is up crossed with it. For a
    // unit heading of (0.6, 0, 0.8) the x axis is (0.8, 0, -0.6), hence the swapped components and
    // the minus sign at m[2].
    EXPECT_NEAR(m[0], f.z / flat, 1e-4f);
    EXPECT_NEAR(m[2], -f.x / flat, 1e-4f);
    EXPECT_NEAR(m[8], f.x / flat, 1e-4f);
    EXPECT_NEAR(m[10], f.z / flat, 1e-4f);
    EXPECT_NEAR(m[5], 1.0f, 1e-5f) << "the body stands upright";
    EXPECT_NEAR(m[12], centre.x, 1e-4f);
    EXPECT_NEAR(m[13], centre.y, 1e-4f);
    EXPECT_NEAR(m[14], centre.z, 1e-4f);
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(domino->GetMatrix()[k], m[k], 1e-4f) << "element " << k;
    // Begin leaves the domino asleep, so a row does not start to creep under gravity before
    // something pushes or strikes it.
    EXPECT_EQ(body->IsFrozen(), 1);

    auto* bridge = dynamic_cast<CTxZelBody*>(domino->GetPhysicsBody());
    const VTriple gravity = bridge->GetGravityForce();
    EXPECT_FLOAT_EQ(gravity.x, 0.0f);
    // With the gravity of 980 units per second squared that the rolling tests use, 784 is the
    // weight of an engine mass of 0.8.
    EXPECT_NEAR(gravity.y, -784.0f, 1e-3f);
    EXPECT_FLOAT_EQ(gravity.z, 0.0f);
}

TEST_F(PhysicsBridge, ObjectsShareAMaterialOnlyOnExactlyEqualValues)
{
    float m[16];
    Placed(0, 10, 0, m);
    TestObject* a = AddBox(TX_BODY_INTERACTIVE, VTriple{1, 1, 1}, m);
    Placed(5, 10, 0, m);
    TestObject* b = AddBox(TX_BODY_INTERACTIVE, VTriple{1, 1, 1}, m);
    Placed(10, 10, 0, m);
    TestObject* c = AddBox(TX_BODY_INTERACTIVE, VTriple{1, 1, 1}, m);
    for (TestObject* object : {a, b, c})
    {
        object->SetProperty("Elasticity", CTxVariant(0.5f));
        object->SetProperty("StaticFriction", CTxVariant(0.4f));
        object->SetProperty("KineticFriction", CTxVariant(0.2f));
    }
    // The next float above 0.2, about 1.5e-8 larger. A lookup that compared with a tolerance would
    // merge this object's material with the other two. It has to be set after the loop, which
    // gives all three objects 0.2.
    c->SetProperty("KineticFriction", CTxVariant(std::nextafter(0.2f, 1.0f)));
    module->Begin(level);

    // Three objects must leave exactly two materials: one shared by a and b, one for c.
    ASSERT_EQ(engine->GetMaterialList().GetSize(), 2u);
    EXPECT_EQ(module->GetMaterial(a), module->GetMaterial(b));
    EXPECT_NE(module->GetMaterial(a), module->GetMaterial(c));
    // Compared with EXPECT_EQ on purpose: EXPECT_FLOAT_EQ accepts values up to 4 units in the last
    // place apart, so it would also pass for plain 0.2.
    EXPECT_EQ(module->GetMaterial(c)->GetKineticFriction(), std::nextafter(0.2f, 1.0f));
}

TEST_F(PhysicsBridge, WorldBoundsAreTheUnionOfTheBodiesAndUnsetWithoutBodies)
{
    // A run over an empty level must start and end normally. It is ended before the boxes are
    // added so that the second Begin makes bodies for them.
    module->Begin(level);
    VTriple minimum{}, maximum{};
    EXPECT_EQ(module->GetWorldBounds(minimum, maximum), 0);
    module->End();

    float m[16];
    Placed(-10, 2, 0, m);
    AddBox(TX_BODY_INTERACTIVE, VTriple{1, 2, 3}, m);
    Placed(20, -4, 7, m);
    AddBox(TX_BODY_IMMOBILE, VTriple{2, 1, 1}, m);
    // Scenic objects get no body and do not count.
    Placed(100, 100, 100, m);
    AddBox(TX_BODY_SCENIC, VTriple{1, 1, 1}, m);
    module->Begin(level);
    ASSERT_EQ(module->GetWorldBounds(minimum, maximum), 1);
    // The first box covers x -11 to -9, y 0 to 4, z -3 to 3, and the second x 18 to 22, y -5 to
    // -3, z 6 to 8; the union takes its extremes from both. Had the scenic box counted, the
    // maximum would have been 101 on each axis.
    EXPECT_FLOAT_EQ(minimum.x, -11);
    EXPECT_FLOAT_EQ(minimum.y, -5);
    EXPECT_FLOAT_EQ(minimum.z, -3);
    EXPECT_FLOAT_EQ(maximum.x, 22);
    EXPECT_FLOAT_EQ(maximum.y, 4);
    EXPECT_FLOAT_EQ(maximum.z, 8);
    EXPECT_EQ(EngineBody(level->objects[2]), nullptr);
}

TEST_F(PhysicsBridge, BodyKindsInertiaFreezeAndHull)
{
    float m[16];
    // Scaled by 2 along x: the hull carries the scale, the body's matrix does not.
    Placed(0, 20, 0, m);
    m[0] = 2.0f;
    TestObject* scaled = AddBox(TX_BODY_INTERACTIVE, VTriple{1, 1, 1}, m);
    Placed(10, 20, 0, m);
    TestObject* frozen = AddBox(TX_BODY_INTERACTIVE, VTriple{1, 1, 1}, m);
    frozen->SetProperty("FreezeOnStart", CTxVariant(1L));
    // A zero moment of inertia must not cost the object its body, which is asserted below, whereas
    // a negative or NaN moment does in BadValuesGiveNoBodyAndTheRunGoesOn.
    frozen->SetProperty("Iyy", CTxVariant(0.0f));
    Placed(20, 0, 0, m);
    TestObject* fixed = AddBox(TX_BODY_IMMOBILE, VTriple{1, 1, 1}, m);
    // A polygon volume on an interactive object adds nothing: beside a box it changes nothing,
    // alone it leaves the object without a body.
    Placed(30, 20, 0, m);
    TestObject* mixed = AddBox(TX_BODY_INTERACTIVE, VTriple{1, 1, 1}, m);
    auto* polygons = new CTxPolyVolume();
    polygons->SetWorldObject(mixed);
    mixed->AddPhysicsVolume(polygons);
    // Put together by hand because AddBox gives its object a box volume, and this one must have
    // nothing but polygons. It therefore also needs its world set and its place in the level's
    // list before Begin.
    auto* onlyPolygons = new TestObject(VTriple{1, 1, 1});
    onlyPolygons->SetPhysicsBodyType(TX_BODY_INTERACTIVE, 0);
    polygons = new CTxPolyVolume();
    polygons->SetWorldObject(onlyPolygons);
    onlyPolygons->AddPhysicsVolume(polygons);
    onlyPolygons->SetWorld(level);
    level->objects.Add(onlyPolygons);
    module->Begin(level);
    EXPECT_NE(EngineBody(mixed), nullptr);
    EXPECT_EQ(EngineBody(onlyPolygons), nullptr);

    CZelPBody* body = EngineBody(scaled);
    ASSERT_NE(body, nullptr);
    float bodyMatrix[16];
    body->GetMatrix(bodyMatrix);
    EXPECT_NEAR(bodyMatrix[0], 1.0f, 1e-5f);
    EXPECT_EQ(body->IsFrozen(), 0);
    auto* bridge = dynamic_cast<CTxZelBody*>(scaled->GetPhysicsBody());
    float hull[16];
    bridge->CalculateHullMatrix(kIdentity, scaled->GetMatrix(), hull);
    EXPECT_FLOAT_EQ(hull[0], 2.0f);
    EXPECT_FLOAT_EQ(hull[5], 1.0f);

    // Called before any stepping, so the start pose is the one at height 20 that Reset is checked
    // against further down.
    bridge->OnSimulationBegin();
    ASSERT_NE(EngineBody(frozen), nullptr);
    EXPECT_EQ(EngineBody(frozen)->IsFrozen(), 1);
    ASSERT_NE(EngineBody(fixed), nullptr);

    // Gravity pulls the free box down; the immobile one stays where it is.
    Simulate(0.5f);
    // The limit is loose: free fall at 980 for 0.5 s covers about 122 units and reaches a speed of
    // about 490, and this test has no floor to stop the box.
    EXPECT_LT(scaled->GetMatrix()[13], 19.0f);
    EXPECT_FLOAT_EQ(fixed->GetMatrix()[13], 0.0f);
    EXPECT_FLOAT_EQ(frozen->GetMatrix()[13], 20.0f);

    // Reset puts the body back where the simulation began, at rest.
    VTriple velocity{};
    bridge->GetVelocity(velocity);
    EXPECT_LT(velocity.y, -1.0f);
    bridge->Reset();
    bridge->GetVelocity(velocity);
    EXPECT_FLOAT_EQ(velocity.y, 0.0f);
    // Reset must reach both sides: the engine's body is read first, then the bridge's own matrix.
    body->GetMatrix(bodyMatrix);
    EXPECT_FLOAT_EQ(bodyMatrix[13], 20.0f);
    EXPECT_FLOAT_EQ(bridge->GetMatrix()[13], 20.0f);
}

TEST_F(PhysicsBridge, BadValuesGiveNoBodyAndTheRunGoesOn)
{
    struct Case
    {
        const char* name;
        const char* property;
        float value;
    };
    const Case cases[] = {
        {"NaNMass", "Mass", NAN},   {"InfiniteMass", "Mass", INFINITY}, {"NegativeMass", "Mass", -1.0f},
        {"NaNInertia", "Ixx", NAN}, {"NegativeInertia", "Izz", -2.0f},
    };
    float m[16];
    // The bad objects may share one spot because none of them gets a body. The good box, added at
    // x = 3, spans 2 to 4 and so stays clear of their -1 to 1.
    for (const Case& c : cases)
    {
        Placed(0, 10, 0, m);
        TestObject* object = AddBox(TX_BODY_INTERACTIVE, VTriple{1, 1, 1}, m);
        object->SetName(c.name);
        object->SetProperty(c.property, CTxVariant(c.value));
    }
    // A matrix of zero scale, and a volume without extent.
    Placed(0, 10, 0, m);
    TestObject* flat = AddBox(TX_BODY_INTERACTIVE, VTriple{1, 1, 1}, m);
    float zero[16];
    Placed(0, 10, 0, zero);
    // Flattens the object itself along y, while the volume in the next case is flattened along z
    // inside an object whose own matrix is sound. Each path must be refused on its own.
    zero[5] = 0.0f;
    flat->SetMatrix(zero, 0);
    flat->SetName("ZeroScale");
    Placed(0, 10, 0, m);
    TestObject* thin = AddBox(TX_BODY_INTERACTIVE, VTriple{1, 1, 1}, m);
    thin->SetName("ThinVolume");
    float noDepth[16];
    Placed(0, 0, 0, noDepth);
    noDepth[10] = 0.0f;
    thin->GetPhysicsVolume(0)->SetMatrix(noDepth, 0);
    Placed(3, 10, 0, m);
    // Must stay the last object added: the loops below stop one short of the end of the list to
    // leave it out, and the expected number of lines is the object count less one.
    TestObject* good = AddBox(TX_BODY_INTERACTIVE, VTriple{1, 1, 1}, m);
    good->SetName("Good");

    RecordingConsole console;
    // The console listens during Begin alone, so messages from setting up or from stepping do not
    // enter the count.
    TumbleMgr_AddConsole(console.Get());
    module->Begin(level);
    TumbleMgr_RemoveConsole(console.Get());
    const std::vector<RecordedLine> lines = console.Lines();
    // Eight objects, seven of them bad, must give seven lines. Together with the check that each
    // bad name occurs in one line, this leaves no room for a repeated or unrelated message.
    EXPECT_EQ(lines.size(), level->objects.GetSize() - 1);
    for (ZELDWORD i = 0; i + 1 < level->objects.GetSize(); ++i)
    {
        // The name is searched for with its quotes, so it has to appear whole and cannot match as
        // part of a longer word. Messages that stop quoting the name would fail here.
        std::string name(1, '"');
        name.append(level->objects[i]->GetName());
        name.push_back('"');
        int naming = 0;
        for (const RecordedLine& line : lines)
            naming += line.text.find(name) != std::string::npos ? 1 : 0;
        EXPECT_EQ(naming, 1) << name;
    }
    for (ZELDWORD i = 0; i + 1 < level->objects.GetSize(); ++i)
        EXPECT_EQ(EngineBody(level->objects[i]), nullptr) << level->objects[i]->GetName();
    ASSERT_NE(EngineBody(good), nullptr);
    Simulate(0.5f);
    // A NaN or infinity from a refused object that leaked into the engine's step could spread to
    // this body, so every element is checked, not just the height.
    for (int k = 0; k < 16; ++k)
        EXPECT_TRUE(std::isfinite(good->GetMatrix()[k]));
    EXPECT_LT(good->GetMatrix()[13], 10.0f);
}

TEST_F(PhysicsBridge, ToppleOnlyAStandingDominoAndAdvanceOnlyWhileSimulating)
{
    TestDomino* domino = AddDomino(0, 0);
    module->Advance(1.0f);
    EXPECT_FLOAT_EQ(module->GetElapsedTime(), 0.0f);
    // There is nothing to assert: a null domino has to be ignored without a crash.
    module->ToppleDomino(nullptr, VTriple{0, 0, 1});

    // Without a body the state still changes.
    module->ToppleDomino(domino, domino->GetForwardDirection());
    EXPECT_EQ(domino->GetToppleState(), CTxWorldObject::TOPPLE_TOPPLING);

    // Begin must keep this state, because the test needs a domino that has a body but is not
    // standing. The push is then refused, which shows in both the unchanged state and the body
    // still asleep.
    domino->SetToppleState(CTxWorldObject::TOPPLE_AT_REST, nullptr);
    module->Begin(level);
    module->ToppleDomino(domino, domino->GetForwardDirection());
    EXPECT_EQ(domino->GetToppleState(), CTxWorldObject::TOPPLE_AT_REST);
    EXPECT_EQ(EngineBody(domino)->IsFrozen(), 1) << "no push for a domino that is not standing";

    module->End();
    EXPECT_EQ(module->IsRunning(), 0);
    EXPECT_EQ(EngineBody(domino), nullptr);
    module->Advance(1.0f);
    EXPECT_FLOAT_EQ(module->GetElapsedTime(), 0.0f);
}

// Starts each test with a row already laid and the run begun. A test that wants another spacing
// must tear down and call PhysicsBridge::SetUp itself, since this class's SetUp would lay the row
// 3 apart again.
class DominoChain : public PhysicsBridge
{
protected:
    void SetUp() override
    {
        PhysicsBridge::SetUp();
        // A fatal assertion inside the base SetUp returns from that function only, so without this
        // check Lay would go on with a fixture that is not ready.
        if (!HasFatalFailure())
            Lay(3.0f);
    }
    // A row on a floor, facing -z (the forward direction of an unturned domino), `spacing` apart.
    void Lay(float spacing)
    {
        AddFloor();
        for (int i = 0; i < kCount; ++i)
            AddDomino(0.0f, -spacing * i);
        // Comes after the whole row is in place, since Begin makes the bodies from the objects the
        // level holds at that moment.
        module->Begin(level);
    }
    static constexpr int kCount = 20;
};

// Every struck standing domino is pushed as hard as the first, so the row falls fast and piles up;
// the pile must stay in line whatever the spacing (a chaotic run once threw dominoes sideways out of
// the row, or held one sunk into another until it left at hundreds of units a second).
TEST_F(DominoChain, FirstPushToppleTheWholeRowWithinFiveSeconds)
{
    for (float spacing : {3.0f, 2.6f, 2.8f, 3.2f, 3.4f})
    {
        SCOPED_TRACE(testing::Message() << "dominoes " << spacing << " apart");
        // SetUp has already laid the row for 3.0, so that spacing comes first and is used as it
        // stands.
        if (spacing != 3.0f)
        {
            TearDown();
            PhysicsBridge::SetUp();
            ASSERT_FALSE(HasFatalFailure());
            Lay(spacing);
        }
        auto* first = static_cast<TestDomino*>(level->dominoes[0]);
        module->ToppleDomino(first, first->GetForwardDirection());
        EXPECT_EQ(first->GetToppleState(), CTxWorldObject::TOPPLE_TOPPLING);
        Simulate(5.0f);
        for (int i = 0; i < kCount; ++i)
        {
            const float* m = level->dominoes[i]->GetMatrix();
            EXPECT_NE(level->dominoes[i]->GetToppleState(), CTxWorldObject::TOPPLE_STANDING) << "domino " << i;
            // m[5] is the upward part of the domino's own y axis, the cosine of its lean: 1
            // upright, 0 flat. Below 0.9 means leaning more than about 26 degrees; the limit of
            // 0.2 for the last domino means more than about 78. That check takes the absolute
            // value because a domino tipped past flat goes negative.
            EXPECT_LT(m[5], 0.9f) << "domino " << i << " still stands";
            EXPECT_NEAR(m[12], 0.0f, 1.5f) << "domino " << i << " left the row";
            EXPECT_GT(m[13], 0.3f) << "domino " << i << " sank into the floor";
        }
        EXPECT_LT(std::fabs(level->dominoes[kCount - 1]->GetMatrix()[5]), 0.2f) << "the last one lies flat";
    }
}

TEST_F(DominoChain, WithoutAPushNothingMovesForTenSeconds)
{
    std::vector<std::vector<float>> before;
    // Copies the sixteen values of each matrix, because GetMatrix hands out a pointer and the
    // comparison needs the numbers from before the run.
    for (int i = 0; i < kCount; ++i)
        before.emplace_back(level->dominoes[i]->GetMatrix(), level->dominoes[i]->GetMatrix() + 16);
    Simulate(10.0f);
    for (int i = 0; i < kCount; ++i)
    {
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(level->dominoes[i]->GetMatrix()[k], before[i][k], 1e-4f) << "domino " << i;
        EXPECT_EQ(level->dominoes[i]->GetToppleState(), CTxWorldObject::TOPPLE_STANDING);
    }
}

// Boxes collide with boxes and with dominoes: a box dropped on another, fixed or free, comes to
// rest on its top, both hearing of the contact; a domino toppled against a fixed box is stopped
// by it, and a free box struck by a toppled domino is pushed on.
TEST_F(PhysicsBridge, BoxesRestOnBoxesAndStopOrTakeWhatStrikesThem)
{
    const struct
    {
        const char* name;
        ETXPhysicsBodyType below;
        VTriple half; // of the box below
    } stacks[] = {
        {"on a fixed box", TX_BODY_IMMOBILE, {2, 1.5f, 2}},
        {"on a free box", TX_BODY_INTERACTIVE, {2, 1.5f, 2}},
        {"on a wide low slab", TX_BODY_IMMOBILE, {6, 0.6f, 6}},
    };
    for (const auto& c : stacks)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        PhysicsBridge::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        AddFloor();
        float m[16];
        // Centred at its half height, the lower box starts with its base at y = 0, on the floor.
        Placed(0, c.half.y, 20, m);
        TestObject* lower = AddBox(c.below, c.half, m);
        lower->SetProperty("Mass", CTxVariant(0.05f));
        // Height of the lower box's top: 3 for the 1.5 half height, 1.2 for the slab. The upper
        // box, of half height 1, starts 3 clear of it and should settle with its centre 1 above
        // it, at 4 or 2.2.
        const float top = 2.0f * c.half.y;
        Placed(0, top + 4.0f, 20, m);
        TestObject* upper = AddBox(TX_BODY_INTERACTIVE, VTriple{1, 1, 1}, m);
        upper->SetProperty("Mass", CTxVariant(0.01f));
        module->Begin(level);
        ASSERT_NE(EngineBody(lower), nullptr);
        ASSERT_NE(EngineBody(upper), nullptr);
        Simulate(3.0f);
        const float* u = upper->GetMatrix();
        EXPECT_NEAR(u[13], top + 1.0f, 0.15f) << "the dropped box rests on the top";
        EXPECT_NEAR(u[12], 0.0f, 0.1f);
        EXPECT_NEAR(u[14], 20.0f, 0.1f);
        EXPECT_NEAR(lower->GetMatrix()[13], c.half.y, 0.15f) << "the box below stays on the floor";
        EXPECT_GT(upper->contacts, 0);
        EXPECT_GT(lower->contacts, 0);
    }

    for (ETXPhysicsBodyType type : {TX_BODY_IMMOBILE, TX_BODY_INTERACTIVE})
    {
        SCOPED_TRACE(type == TX_BODY_IMMOBILE ? "a fixed box struck" : "a free box struck");
        TearDown();
        PhysicsBridge::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        AddFloor();
        // Two dominoes facing -z, the second falling onto a 4 x 3 x 6 box just within its reach.
        TestDomino* first = AddDomino(0.0f, 0.0f);
        TestDomino* second = AddDomino(0.0f, -3.0f);
        float m[16];
        // With a half depth of 3 around z = -9, the box's near face is at z = -6, 3 beyond the
        // second domino. The limits on the domino's position below are measured from that face.
        Placed(0, 1.5f, -9.0f, m);
        TestObject* box = AddBox(type, VTriple{2, 1.5f, 3}, m);
        box->SetProperty("Mass", CTxVariant(0.004f));
        module->Begin(level);
        // The first domino alone is pushed. The second can leave the standing state only by being
        // struck, so its state and contact count show that contacts carry the reaction on.
        module->ToppleDomino(first, first->GetForwardDirection());
        Simulate(4.0f);
        EXPECT_GT(box->contacts, 0) << "the box hears of the strike";
        EXPECT_GT(second->contacts, 0);
        EXPECT_NE(second->GetToppleState(), CTxWorldObject::TOPPLE_STANDING);
        const float* d = second->GetMatrix();
        const float* b = box->GetMatrix();
        if (type == TX_BODY_IMMOBILE)
        {
            // Compared without slack because an immobile body must not shift at all, while the
            // free box has to move more than 0.05 to count as pushed.
            EXPECT_FLOAT_EQ(b[14], -9.0f);
            EXPECT_GT(d[14], -6.0f - 0.3f) << "the domino does not pass into the box";
            EXPECT_GT(d[5], 0.2f) << "the domino leans on the box, not flat on the floor";
        }
        else
            EXPECT_LT(b[14], -9.05f) << "the struck box is pushed on";
    }
}

TEST_F(PhysicsBridge, EndingWithTheBridgeAliveOrDestroyedLeavesNoBody)
{
    AddFloor();
    AddDomino(0, 0);
    // A second bridge over the same engine, destroyed mid-simulation, ends the simulation first.
    auto second = std::make_unique<CTxZelPhysicsModule>(engine);
    second->Begin(level);
    EXPECT_EQ(second->IsRunning(), 1);
    ASSERT_NE(EngineBody(level->dominoes[0]), nullptr);
    second.reset();
    // Asked of the engine, since the bridge that began the run no longer exists. The domino
    // outlives that bridge and must not keep a body from it.
    EXPECT_EQ(engine->IsRunning(), 0);
    EXPECT_EQ(EngineBody(level->dominoes[0]), nullptr);
}
