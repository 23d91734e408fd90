// Balls and rollers made by the shape factory, simulated through the bridge and the loaded physics
// driver, measured against mechanics: a solid ball rolls down an incline at 5/7 g sin(angle) without
// slipping, rolls straight along a flat floor, a cylinder on its side rolls where one on its end
// stands, a dropped ball rests where it lands on a box, a mesh floor or another ball, and a seesaw
// on its hinge lifts a ball when its other end is struck; gears hung on their sockets turn each other
// in the ratio of their teeth, and a marble rolls a run of track pieces.
#include <algorithm>
#include <cmath>
#include <string>

#include "TxGear.h"
#include "TxPJoint.h"
#include "TxShapes.h"
#include "TxTracks.h"
#include "TxZelVideoModule.h"
#include "physics_fixture.h"
#include "zelVTestContext.h"
#include "zelVTestDriver.h"
#include "zelVideoInit.h"

namespace
{

constexpr float kPi = 3.14159265f;
// The engine's gravity in level units per second squared (9.8 in the core, 100 times in the engine).
constexpr float kGravity = 980.0f;
constexpr float kBallMass = 0.01f;
constexpr float kEngineMass = 100.0f * kBallMass;

float Radians(float degrees)
{
    return degrees * kPi / 180.0f;
}

float Length(const VTriple& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// A ramp's surface through the origin rising along -z by the angle: its normal and its downhill
// direction.
VTriple SlopeNormal(float degrees)
{
    return VTriple{0.0f, std::cos(Radians(degrees)), std::sin(Radians(degrees))};
}

VTriple Downhill(float degrees)
{
    return VTriple{0.0f, -std::sin(Radians(degrees)), std::cos(Radians(degrees))};
}

} // namespace

// The bridge over the loaded driver with the headless video driver behind the core, so that the
// factory's shapes build their meshes and fit their volumes as in a level.
class RollingMechanics : public PhysicsBridge
{
protected:
    void SetUp() override
    {
        zelVideoInit();
        videoEngine = new CZelVTestEngine();
        context = static_cast<CZelVTestContext*>(videoEngine->CreateContext(nullptr));
        videoEngine->SetContext(context);
        video = new CTxZelVideoModule(videoEngine);
        TumbleMgr_SetVideoModule(video);
        PhysicsBridge::SetUp();
    }

    void TearDown() override
    {
        PhysicsBridge::TearDown();
        TumbleMgr_SetVideoModule(nullptr);
        video->Release();
        videoEngine->SetContext(nullptr);
        videoEngine->DestroyContext(context);
        videoEngine->Destroy();
        videoEngine->Release();
        zelVideoDestroy();
    }

    void Adopt(CTxWorldObject* shape)
    {
        shape->SetWorld(level);
        level->objects.Add(shape);
    }

    // A moving ball of the given radius centred at the point; solid gives it a solid sphere's
    // inertia (2/5 m r^2 in the engine's mass), otherwise the default rule's.
    CTxSphere* AddBall(float radius, const VTriple& at, bool solid, long iterations = 12)
    {
        auto* ball = new CTxSphere();
        ball->LoadEmptyModel();
        ball->SetPhysicsBodyType(TX_BODY_INTERACTIVE, 0);
        float m[16];
        MatIdentity(m);
        m[12] = at.x;
        m[13] = at.y;
        m[14] = at.z;
        ball->SetMatrix(m, 0);
        ball->SetProperty("Mass", CTxVariant(kBallMass));
        if (solid)
        {
            const float inertia = 0.4f * kEngineMass * radius * radius;
            for (const char* name : {"Ixx", "Iyy", "Izz"})
                ball->SetProperty(name, CTxVariant(inertia));
        }
        ball->SetProperty("Iterations", CTxVariant(iterations));
        ball->SetProperty("Radius", CTxVariant(radius));
        Adopt(ball);
        return ball;
    }

    // A moving solid cylinder (axis up, 13 sides) placed by the matrix: its centre is the matrix's
    // origin moved half its length along the matrix's y axis. Its moments are a solid cylinder's
    // about its own axes (its axis is its y).
    CTxCylinder* AddRoller(float radius, float length, const float m[16])
    {
        auto* roller = new CTxCylinder();
        roller->LoadEmptyModel();
        roller->SetPhysicsBodyType(TX_BODY_INTERACTIVE, 0);
        roller->SetMatrix(m, 0);
        roller->SetProperty("Mass", CTxVariant(kBallMass));
        const float across = kEngineMass * (3.0f * radius * radius + length * length) / 12.0f;
        roller->SetProperty("Ixx", CTxVariant(across));
        roller->SetProperty("Iyy", CTxVariant(0.5f * kEngineMass * radius * radius));
        roller->SetProperty("Izz", CTxVariant(across));
        const float up[3] = {0.0f, 1.0f, 0.0f};
        CTxVariant axis(up, sizeof(up), 1);
        axis.SetFlags(1);
        roller->SetProperty("Up", axis);
        roller->SetProperty("Sides", CTxVariant(13L));
        roller->SetProperty("Radius", CTxVariant(radius));
        roller->SetProperty("Length", CTxVariant(length));
        Adopt(roller);
        return roller;
    }

    // An immobile slab 200 square, 2 thick, whose top face passes through the origin rising along
    // -z by the angle.
    TestObject* AddRamp(float degrees)
    {
        float m[16];
        MatBuildAxisRotation(VTriple{1, 0, 0}, Radians(degrees), m);
        // The slab's own y axis is its top face's normal: turned the way the slope rises.
        if (m[6] < 0.0f)
            MatBuildAxisRotation(VTriple{1, 0, 0}, -Radians(degrees), m);
        const VTriple n = SlopeNormal(degrees);
        EXPECT_NEAR(m[4] * n.x + m[5] * n.y + m[6] * n.z, 1.0f, 1e-5f);
        m[12] = -n.x;
        m[13] = -n.y;
        m[14] = -n.z;
        return AddBox(TX_BODY_IMMOBILE, VTriple{100, 1, 100}, m);
    }

    // An immobile floor shape (a mesh of triangles) 200 square with its top at y = 0.
    CTxPlane* AddMeshFloor()
    {
        auto* floor = new CTxPlane();
        floor->LoadEmptyModel();
        floor->SetPhysicsBodyType(TX_BODY_IMMOBILE, 0);
        Adopt(floor);
        float m[16];
        MatIdentity(m);
        floor->SetMatrix(m, 0);
        const float x[3] = {1, 0, 0}, z[3] = {0, 0, 1}, up[3] = {0, 1, 0};
        for (auto [name, v] : {std::pair{"Proj1", x}, std::pair{"Proj2", z}, std::pair{"Up", up}})
        {
            CTxVariant value(v, 3 * sizeof(float), 1);
            value.SetFlags(1);
            floor->SetProperty(name, value);
        }
        floor->SetProperty("Width", CTxVariant(200.0f));
        floor->SetProperty("Length", CTxVariant(200.0f));
        float centred[16];
        MatIdentity(centred);
        centred[12] = -100.0f;
        centred[14] = -100.0f;
        floor->Transform(centred, 1);
        floor->GeneratePhysicsVolumes(1);
        return floor;
    }

    void Start()
    {
        module->Begin(level);
        for (ZELDWORD i = 0; i < level->objects.GetSize(); ++i)
            if (auto* body = dynamic_cast<CTxZelBody*>(level->objects[i]->GetPhysicsBody()))
                body->OnSimulationBegin();
    }

    static VTriple Centre(CTxWorldObject* object)
    {
        const float* m = object->GetMatrix();
        return VTriple{m[12], m[13], m[14]};
    }

    static VTriple Velocity(CTxWorldObject* object)
    {
        VTriple v{};
        if (CZelPBody* body = EngineBody(object))
            body->GetVelocity(v);
        return v;
    }

    static VTriple Omega(CTxWorldObject* object)
    {
        VTriple w{};
        if (CZelPBody* body = EngineBody(object))
            body->GetOmega(w);
        return w;
    }

    void Run(float seconds, float frame = 1.0f / 120.0f)
    {
        const int frames = static_cast<int>(std::lround(seconds / frame));
        for (int i = 0; i < frames; ++i)
            module->Advance(frame);
    }

    CZelVTestEngine* videoEngine = nullptr;
    CZelVTestContext* context = nullptr;
    CTxZelVideoModule* video = nullptr;
};

// A solid ball released on a ramp: its distance down the slope between 0.1 s and 0.5 s gives
// its acceleration, which a ball rolling without slipping takes as 5/7 g sin(angle); its spin
// keeps pace with its speed (v = w r) and it keeps to its line across the slope. A ball of 7
// rings has no ring at its equator: its mesh is narrower across than from pole to pole, and so
// must not be its volume.
TEST_F(RollingMechanics, ASolidBallRollsDownAnInclineAtFiveSeventhsOfGSinAngle)
{
    const float kRadius = 1.5f;
    struct Case
    {
        float degrees;
        long iterations;
    };
    for (const Case& c : {Case{10.0f, 12}, Case{20.0f, 12}, Case{30.0f, 12}, Case{20.0f, 7}})
    {
        const float degrees = c.degrees;
        SCOPED_TRACE(std::to_string(degrees) + " degrees, " + std::to_string(c.iterations) + " rings");
        TearDown();
        SetUp();
        AddRamp(degrees);
        const VTriple n = SlopeNormal(degrees);
        const VTriple down = Downhill(degrees);
        // Resting on the slope 60 uphill of the origin.
        const VTriple start{kRadius * n.x - 60 * down.x, kRadius * n.y - 60 * down.y, kRadius * n.z - 60 * down.z};
        CTxSphere* ball = AddBall(kRadius, start, true, c.iterations);
        Start();
        ASSERT_NE(EngineBody(ball), nullptr);
        auto along = [&](const VTriple& p)
        { return (p.x - start.x) * down.x + (p.y - start.y) * down.y + (p.z - start.z) * down.z; };
        Run(0.1f);
        const float first = along(Centre(ball));
        Run(0.4f);
        const float second = along(Centre(ball));
        // s(t) = a t^2 / 2 from rest: s(0.5) - s(0.1) = a (0.25 - 0.01) / 2.
        const float measured = (second - first) / 0.12f;
        const float expected = 5.0f / 7.0f * kGravity * std::sin(Radians(degrees));
        const std::string figure =
            "incline_" + std::to_string(int(degrees)) + "deg_" + std::to_string(c.iterations) + "rings_";
        ReportFigure(figure + "acceleration", measured, expected);
        EXPECT_NEAR(measured, expected, 0.05f * expected);
        const VTriple v = Velocity(ball);
        const VTriple w = Omega(ball);
        ReportFigure(figure + "spin_times_radius", Length(w) * kRadius, Length(v), "speed");
        EXPECT_NEAR(Length(w) * kRadius, Length(v), 0.03f * Length(v)) << "rolls without slipping";
        EXPECT_NEAR(Centre(ball).x, start.x, 0.05f) << "keeps its line";
        const VTriple offSlope = Centre(ball);
        const float height = (offSlope.x) * n.x + offSlope.y * n.y + offSlope.z * n.z;
        EXPECT_NEAR(height, kRadius, 0.05f) << "stays on the slope's surface";
    }
}

// The default inertia (the bounds' x width) stays the rule for a ball that sets none: it rolls
// true, only far slower than a solid one.
TEST_F(RollingMechanics, ABallWithTheDefaultInertiaRollsTrueAndSlower)
{
    const float kRadius = 1.0f;
    const float degrees = 20.0f;
    AddRamp(degrees);
    const VTriple n = SlopeNormal(degrees);
    CTxSphere* ball = AddBall(kRadius, VTriple{kRadius * n.x, kRadius * n.y, kRadius * n.z}, false);
    Start();
    VTriple minimum{}, maximum{};
    ball->GetBounds(minimum, maximum);
    const float inertia = maximum.x - minimum.x;
    Run(0.5f);
    const VTriple down = Downhill(degrees);
    const VTriple p = Centre(ball);
    const float along =
        (p.x - kRadius * n.x) * down.x + (p.y - kRadius * n.y) * down.y + (p.z - kRadius * n.z) * down.z;
    // A rolling body: a = g sin / (1 + I / (m r^2)).
    const float expected =
        kGravity * std::sin(Radians(degrees)) / (1.0f + inertia / (kEngineMass * kRadius * kRadius)) * 0.5f * 0.25f;
    ReportFigure("default_inertia_20deg_distance_0.5s", along, expected);
    EXPECT_NEAR(along, expected, 0.08f * expected);
    EXPECT_NEAR(p.x, 0.0f, 0.05f);
}

// Sent along a flat floor (box or mesh) rolling, a ball keeps its line, its speed (less what
// rolling loses, which is nothing here) and spins up about no other axis.
TEST_F(RollingMechanics, ABallRollsStraightAlongAFlatFloor)
{
    const float kRadius = 1.0f;
    const float kSpeed = 60.0f;
    for (const bool mesh : {false, true})
    {
        SCOPED_TRACE(mesh ? "mesh floor" : "box floor");
        TearDown();
        SetUp();
        if (mesh)
            AddMeshFloor();
        else
            AddRamp(0.0f);
        CTxSphere* ball = AddBall(kRadius, VTriple{0, kRadius, -80}, true);
        Start();
        ASSERT_NE(EngineBody(ball), nullptr);
        EngineBody(ball)->SetVelocity(VTriple{0, 0, kSpeed});
        EngineBody(ball)->SetOmega(VTriple{kSpeed / kRadius, 0, 0});
        Run(2.0f);
        const VTriple p = Centre(ball);
        const std::string figure = mesh ? "flat_mesh_" : "flat_box_";
        ReportFigure(figure + "distance_2s", p.z + 80, 2 * kSpeed);
        ReportFigure(figure + "sideways_drift", p.x, 0.05f, "bound");
        EXPECT_NEAR(p.z, -80 + 2 * kSpeed, 0.03f * 2 * kSpeed);
        EXPECT_NEAR(p.x, 0.0f, 0.05f) << "no drift sideways";
        EXPECT_NEAR(p.y, kRadius, 0.05f);
        const VTriple v = Velocity(ball);
        EXPECT_NEAR(v.z, kSpeed, 0.03f * kSpeed);
        EXPECT_NEAR(v.x, 0.0f, 0.05f);
        const VTriple w = Omega(ball);
        ReportFigure(figure + "speed_after_2s", v.z, kSpeed);
        ReportFigure(figure + "stray_spin", std::fmax(std::fabs(w.y), std::fabs(w.z)), 0.02f, "bound");
        EXPECT_NEAR(w.y, 0.0f, 0.02f) << "no spin about the vertical";
        EXPECT_NEAR(w.z, 0.0f, 0.02f) << "no spin about its line";
    }
}

// A cylinder lying across a 15 degree slope rolls down it; one standing on its end holds (its
// friction holds it, and its base is far wider than the slope tips).
TEST_F(RollingMechanics, ACylinderOnItsSideRollsAndOnItsEndStands)
{
    const float degrees = 15.0f;
    const float kRadius = 1.5f, kLength = 4.0f;
    AddRamp(degrees);
    const VTriple n = SlopeNormal(degrees);
    const VTriple down = Downhill(degrees);
    // On its side: its axis (the matrix's y) along x, its centre kRadius off the slope at x = -8.
    float side[16];
    MatBuildAxisRotation(VTriple{0, 0, 1}, -kPi / 2, side);
    side[12] = -8 - kLength / 2;
    side[13] = kRadius * n.y;
    side[14] = kRadius * n.z;
    CTxCylinder* rolling = AddRoller(kRadius, kLength, side);
    // On its end: its axis along the slope's normal, its base on the slope at x = 8.
    float end[16];
    MatBuildAxisRotation(VTriple{1, 0, 0}, Radians(degrees), end);
    if (end[6] < 0.0f)
        MatBuildAxisRotation(VTriple{1, 0, 0}, -Radians(degrees), end);
    end[12] = 8;
    end[13] = 0.001f * n.y;
    end[14] = 0.001f * n.z;
    CTxCylinder* standing = AddRoller(kRadius, kLength, end);
    const VTriple standingStart = Centre(standing);
    Start();
    ASSERT_NE(EngineBody(rolling), nullptr);
    ASSERT_NE(EngineBody(standing), nullptr);

    // The roller's volume is the cylinder it shows: it starts resting on the slope.
    const VTriple c0 = Centre(rolling);
    Run(0.1f);
    Run(0.4f);
    const VTriple c1 = Centre(rolling);
    const float along = (c1.x - c0.x) * down.x + (c1.y - c0.y) * down.y + (c1.z - c0.z) * down.z;
    // A solid cylinder rolls at 2/3 g sin(angle): 0.5 s from rest.
    const float expected = 2.0f / 3.0f * kGravity * std::sin(Radians(degrees)) * 0.5f * 0.25f;
    // The engine meets a cylinder's side by single points (not a line), which rolls it a little
    // fast and lets it wander across the slope; a ball has no such freedom.
    ReportFigure("cylinder_15deg_distance_0.5s", along, expected);
    EXPECT_NEAR(along, expected, 0.15f * expected) << "the cylinder on its side rolls";
    EXPECT_NEAR(c1.x, c0.x, 0.1f * along) << "the cylinder on its side keeps to its line";

    const VTriple s = Centre(standing);
    ReportFigure("cylinder_on_end_moved",
                 Length(VTriple{s.x - standingStart.x, s.y - standingStart.y, s.z - standingStart.z}), 0.1f, "bound");
    EXPECT_LT(Length(VTriple{s.x - standingStart.x, s.y - standingStart.y, s.z - standingStart.z}), 0.1f)
        << "the cylinder on its end stands";
}

// Dropped from a little height, a ball comes to rest on what it falls on: centred on a box's top
// and on a mesh floor (over a triangle's edge too), and off a resting ball it lands beside it.
TEST_F(RollingMechanics, ADroppedBallRestsWhereItLands)
{
    const float kRadius = 1.0f;
    struct Case
    {
        const char* name;
        int floor; // 0 box, 1 mesh
        VTriple drop;
        bool onBall;
    };
    const Case cases[] = {
        {"on a box", 0, {3, 6, 5}, false},
        {"on a mesh floor", 1, {3, 6, 5}, false},
        {"on a mesh floor's edge", 1, {0, 6, 0}, false},
        {"off another ball", 0, {0.4f, 6, 0}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.floor == 1)
            AddMeshFloor();
        else
            AddRamp(0.0f);
        CTxSphere* lower = c.onBall ? AddBall(kRadius, VTriple{0, kRadius, 0}, true) : nullptr;
        CTxSphere* ball = AddBall(kRadius, c.drop, true);
        Start();
        // A ball knocked off the other rolls on: it is looked at once it has landed.
        Run(lower != nullptr ? 1.5f : 4.0f);
        const VTriple p = Centre(ball);
        EXPECT_NEAR(p.y, kRadius, 0.05f) << "rests on the floor, neither sunk nor floating";
        if (lower == nullptr)
        {
            EXPECT_NEAR(p.x, c.drop.x, 0.1f);
            EXPECT_NEAR(p.z, c.drop.z, 0.1f);
            EXPECT_LT(Length(Velocity(ball)), 1.0f);
            continue;
        }
        const VTriple q = Centre(lower);
        EXPECT_NEAR(q.y, kRadius, 0.05f);
        const float apart = Length(VTriple{p.x - q.x, 0, p.z - q.z});
        EXPECT_GE(apart, 2 * kRadius - 0.05f) << "the two balls do not overlap";
        EXPECT_GT(p.x - q.x, 0.0f) << "it falls off on the side it struck";
        EXPECT_NEAR(p.z, q.z, 0.1f);
    }
}

// A seesaw: a plank on a hinge over a post, its far end resting on the floor under a ball. A heavy
// block dropped on its raised near end turns it and throws the ball up; through it all the hinge
// keeps the plank's middle on the pivot and its axis across the plank.
TEST_F(RollingMechanics, ASeesawStruckOnOneEndTurnsAndLiftsTheBallOnTheOther)
{
    const float kPivotHeight = 3.25f, kHalfLength = 8.0f, kRadius = 1.0f;
    AddRamp(0.0f);
    float m[16];
    MatIdentity(m);
    m[13] = 1.5f;
    TestObject* post = AddBox(TX_BODY_IMMOBILE, VTriple{1, 1.5f, 1}, m);
    m[13] = kPivotHeight;
    TestObject* plank = AddBox(TX_BODY_INTERACTIVE, VTriple{1.5f, 0.25f, kHalfLength}, m);
    const float plankMass = 0.02f, engineMass = 100.0f * plankMass;
    plank->SetProperty("Mass", CTxVariant(plankMass));
    const float lengthwise = engineMass * (4 * kHalfLength * kHalfLength + 0.25f) / 12.0f;
    plank->SetProperty("Ixx", CTxVariant(lengthwise));
    plank->SetProperty("Iyy", CTxVariant(lengthwise));
    plank->SetProperty("Izz", CTxVariant(engineMass * (9.0f + 0.25f) / 12.0f));
    // The cup: two low walls across the far end's top, part of the plank's body.
    for (const float z : {kHalfLength - 0.15f, kHalfLength - 3.15f})
    {
        auto* wall = new CTxBoxVolume(VTriple{-1.5f, 0.25f, z - 0.15f}, VTriple{1.5f, 1.0f, z + 0.15f});
        wall->SetWorldObject(plank);
        plank->AddPhysicsVolume(wall);
    }
    // The pivot is given in the post's frame (its origin at its middle, 1.5 up).
    const VTriple pivot{0, kPivotHeight, 0};
    ASSERT_NE(level->AddHingeJoint(post, plank, VTriple{0, kPivotHeight - 1.5f, 0}, VTriple{1, 0, 0}, "Pivot"),
              nullptr);
    // The ball sits on the far end (it tips the plank down onto the floor); a ball ten times as
    // heavy waits high over the near end.
    CTxSphere* ball = AddBall(kRadius, VTriple{0, kPivotHeight + 0.25f + kRadius, kHalfLength - 1.65f}, true);
    CTxSphere* weight = AddBall(kRadius, VTriple{0, 15, -(kHalfLength - 1)}, true);
    weight->SetProperty("Mass", CTxVariant(0.1f));
    weight->SetProperty("FreezeOnStart", CTxVariant(1L));
    Start();
    ASSERT_NE(EngineBody(plank), nullptr);

    float drift = 0.0f, axisOff = 0.0f;
    auto heldOnPivot = [&](const char* when)
    {
        const VTriple c = Centre(plank);
        drift = std::fmax(drift, Length(VTriple{c.x - pivot.x, c.y - pivot.y, c.z - pivot.z}));
        axisOff = std::fmax(axisOff, std::fabs(plank->GetMatrix()[0] - 1.0f));
        EXPECT_LT(Length(VTriple{c.x - pivot.x, c.y - pivot.y, c.z - pivot.z}), 0.1f) << when;
        EXPECT_NEAR(plank->GetMatrix()[0], 1.0f, 1e-3f) << when << ": the plank turns about x only";
    };
    Run(1.5f);
    heldOnPivot("settled");
    const float restingBall = Centre(ball).y;
    EXPECT_LT(restingBall, kPivotHeight) << "the ball's end rests down on the floor";
    EXPECT_GT(Centre(ball).z, kHalfLength - 3.0f) << "the ball stays on its end";

    EngineBody(weight)->Unfreeze();
    // The plank's lengthwise axis leans down to the far end at rest (its y part below 0).
    const float restingLean = plank->GetMatrix()[9];
    float highest = restingBall, steepest = restingLean;
    for (int i = 0; i < 150; ++i)
    {
        Run(1.0f / 60.0f);
        highest = std::fmax(highest, Centre(ball).y);
        steepest = std::fmax(steepest, plank->GetMatrix()[9]);
        if (i % 15 == 0)
            heldOnPivot("struck");
    }
    ReportFigure("seesaw_ball_lift", highest - restingBall, 3.0f + kPivotHeight - restingBall, "least");
    ReportFigure("seesaw_plank_lean_after_strike", steepest, 0.25f, "least");
    ReportFigure("seesaw_hinge_pivot_drift", drift, 0.1f, "bound");
    ReportFigure("seesaw_hinge_axis_tilt", axisOff, 1e-3f, "bound");
    EXPECT_LT(restingLean, -0.3f);
    EXPECT_GT(steepest, 0.25f) << "the plank turns over to lean the other way";
    EXPECT_GT(highest, kPivotHeight + 3.0f) << "the ball goes up with its end";
}

namespace
{

// A flat gear's teeth: pitch radius 3 per 8 teeth, so that gears of any count mesh at the sum of
// their pitch radii; each tooth spans 0.3 of its pitch and reaches 0.5 either side of the pitch
// circle. A tooth's two flank boxes stand out past the tooth's own arc, so the tooth spans less than
// a third of its pitch and a tooth meets its neighbour's gap with room to spare.
struct GearCut
{
    int teeth;
    float Pitch() const { return 3.0f * static_cast<float>(teeth) / 8.0f; }
    float Step() const { return 2.0f * kPi / static_cast<float>(teeth); }
    float Arc() const { return 0.3f * Step(); }
};

// The angle a flat gear (axle up) has turned about +y: its local x axis, seen from above.
float Heading(CTxWorldObject* gear)
{
    const float* m = gear->GetMatrix();
    return std::atan2(-m[2], m[0]);
}

} // namespace

// Gears on sockets, hung by the hinges they make when the run begins, lying flat so that only
// their teeth drive them.
class GearTrain : public RollingMechanics
{
protected:
    CTxGearSocket* AddSocket(float x, float z)
    {
        auto* socket = new CTxGearSocket();
        socket->SetName(("Socket" + std::to_string(level->sockets.GetSize())).c_str());
        socket->LoadEmptyModel();
        socket->SetWorld(level);
        level->sockets.Add(socket);
        float m[16];
        MatIdentity(m);
        m[12] = x;
        m[14] = z;
        socket->SetMatrix(m, 0);
        socket->RebuildMesh(m);
        socket->SetPhysicsBodyType(TX_BODY_IMMOBILE, 0);
        socket->GeneratePhysicsVolumes(1);
        return socket;
    }

    // A gear lying flat (its axle up) at the height, centred over the point and turned by phase
    // about its axle (its first tooth's middle then points at phase plus half a tooth).
    CTxGear* AddGear(const GearCut& cut, float x, float z, float phase)
    {
        auto* gear = new CTxGear();
        gear->SetName(("Gear" + std::to_string(level->objects.GetSize())).c_str());
        gear->LoadEmptyModel();
        gear->SetPhysicsBodyType(TX_BODY_INTERACTIVE, 0);
        Adopt(gear);
        // A disc's moments for its mass (the engine's mass is 100 times "Mass"); the mass grows with
        // the gear's area.
        const float mass = 0.02f * cut.Pitch() * cut.Pitch() / 9.0f;
        gear->SetProperty("Mass", CTxVariant(mass));
        const float axial = 0.5f * 100.0f * mass * cut.Pitch() * cut.Pitch();
        gear->SetProperty("Ixx", CTxVariant(axial / 2));
        gear->SetProperty("Iyy", CTxVariant(axial / 2));
        gear->SetProperty("Izz", CTxVariant(axial));
        // Greased teeth: they slide along each other as they roll.
        gear->SetProperty("StaticFriction", CTxVariant(0.1f));
        gear->SetProperty("KineticFriction", CTxVariant(0.05f));
        float turn[16], flat[16], both[16];
        MatBuildAxisRotation(VTriple{0, 0, -1}, phase, turn);
        const float lie[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, x, kGearHeight, z, 1};
        MatCopy(flat, lie);
        MatMultiply(turn, flat, both);
        gear->SetMatrix(both, 0);
        gear->SetHoleRadius(0.5f);
        gear->SetInnerRadius(cut.Pitch() - 0.5f);
        gear->SetOuterRadius(cut.Pitch() + 0.5f);
        gear->SetToothArc(cut.Arc());
        gear->SetWidth(1.0f);
        gear->SetToothCount(cut.teeth);
        return gear;
    }

    // The run as a level starts it: bodies, then each object's own start (a gear hangs itself on
    // its socket there).
    void StartRun()
    {
        module->Begin(level);
        for (ZELDWORD i = 0; i < level->objects.GetSize(); ++i)
            level->objects[i]->OnSimulationBegin();
        for (ZELDWORD i = 0; i < level->dominoes.GetSize(); ++i)
            level->dominoes[i]->OnSimulationBegin();
    }

    void EndRun()
    {
        for (ZELDWORD i = 0; i < level->objects.GetSize(); ++i)
            level->objects[i]->OnSimulationEnd();
    }

    static constexpr float kGearHeight = 2.5f;
};

// A socket shows the shared socket model standing on its base and is an immobile body of its
// faces; a gear laid over it hangs on it by a hinge about the socket's axis.
TEST_F(GearTrain, ASocketBuildsItsMeshAndBodyAndHoldsItsGear)
{
    AddRamp(0.0f);
    CTxGearSocket* socket = AddSocket(5, -2);
    VTriple minimum{}, maximum{};
    socket->GetBounds(minimum, maximum);
    EXPECT_NEAR(minimum.y, 0.0f, 0.01f);
    EXPECT_NEAR(maximum.y, 2.06f, 0.01f);
    EXPECT_NEAR(maximum.x - minimum.x, 2.2f, 0.01f);
    EXPECT_NEAR(socket->GetCenter().x, 5.0f, 0.01f);
    EXPECT_NEAR(socket->GetCenter().z, -2.0f, 0.01f);
    ASSERT_EQ(1, socket->GetPhysicsVolumeCount());

    CTxGear* gear = AddGear(GearCut{8}, 5, -2, 0.0f);
    // A ball dropped on the socket's collar rests on it: the socket collides as it shows.
    CTxSphere* ball = AddBall(0.25f, VTriple{5.7f, 4, -2}, true);
    StartRun();
    ASSERT_NE(nullptr, EngineBody(socket));
    ASSERT_NE(nullptr, gear->GetHinge());
    EXPECT_EQ(socket, gear->GetHinge()->GetParentObject());
    Run(1.0f);
    EXPECT_NEAR(Centre(ball).y, 1.39f + 0.25f, 0.05f);
    EXPECT_NEAR(Centre(gear).y, kGearHeight, 0.05f) << "the hinge holds the gear up";
    EndRun();
    EXPECT_EQ(nullptr, gear->GetHinge());
}

// Three gears of 8, 16 and 8 teeth in a row on their sockets. Turned steadily by the first (a
// motor's pace, 2 rad/s), the middle one turns back at half its pace and the last with it, a full
// turn and more, the teeth meshing all the way round and every gear kept on its axle. Struck instead
// by a heavy ball rolling past, the first carries the turn through the middle to the last, whose
// tooth knocks over a domino standing in one of its gaps.
TEST_F(GearTrain, ATrainOfThreeTurnsByItsTeethAndTheLastKnocksADomino)
{
    const GearCut small{8}, large{16};
    const float apart = small.Pitch() + large.Pitch();
    const GearCut cuts[3] = {small, large, small};
    // The first gear's gaps face +x and -x, the middle gear's teeth face them, the last as the first.
    const float phases[3] = {small.Step() / 2 - small.Arc() / 2, -large.Arc() / 2, small.Step() / 2 - small.Arc() / 2};
    CTxGear* gears[3] = {};
    auto build = [&]
    {
        AddRamp(0.0f);
        for (int i = 0; i < 3; ++i)
        {
            AddSocket(apart * static_cast<float>(i), 0);
            gears[i] = AddGear(cuts[i], apart * static_cast<float>(i), 0, phases[i]);
        }
    };
    auto onAxles = [&](const char* when)
    {
        for (int i = 0; i < 3; ++i)
        {
            const VTriple c = Centre(gears[i]);
            EXPECT_LT(Length(VTriple{c.x - apart * static_cast<float>(i), c.y - kGearHeight, c.z}), 0.1f)
                << when << ": gear " << i;
        }
    };

    {
        SCOPED_TRACE("driven steadily");
        build();
        StartRun();
        for (CTxGear* gear : gears)
            ASSERT_NE(nullptr, gear->GetHinge());
        float turned[3] = {}, last[3] = {}, settled[3] = {};
        for (int i = 0; i < 3; ++i)
            last[i] = Heading(gears[i]);
        const float kPace = 2.0f;
        for (int frame = 0; frame < 480; ++frame)
        {
            // The motor: the first gear's spin held at the pace.
            EngineBody(gears[0])->Unfreeze();
            EngineBody(gears[0])->SetOmega(VTriple{0, kPace, 0});
            Run(1.0f / 120.0f);
            for (int i = 0; i < 3; ++i)
            {
                turned[i] += std::remainder(Heading(gears[i]) - last[i], 2 * kPi);
                last[i] = Heading(gears[i]);
            }
            // The first second takes up the play between the teeth.
            if (frame == 119)
                std::copy(turned, turned + 3, settled);
            if (frame % 60 == 0)
                onAxles("driven");
        }
        const float first = turned[0] - settled[0];
        ReportFigure("gear_ratio_8_to_16", (turned[1] - settled[1]) / first, -8.0f / 16.0f);
        ReportFigure("gear_ratio_8_to_8_through_16", (turned[2] - settled[2]) / first, 1.0f);
        EXPECT_GT(first, 5.0f) << "the first gear turns most of a turn in 3 s";
        EXPECT_NEAR((turned[1] - settled[1]) / first, -8.0f / 16.0f, 0.05f * 0.5f) << "8 teeth drive 16 at half pace";
        EXPECT_NEAR((turned[2] - settled[2]) / first, 1.0f, 0.05f) << "16 teeth drive 8 at twice the pace";
        EndRun();
    }

    SCOPED_TRACE("struck by a ball");
    TearDown();
    SetUp();
    build();
    // The domino beside the last gear's +x side, its inner edge 0.4 into the sweep of the teeth,
    // standing in the gap there.
    TestDomino* domino = AddDomino(2 * apart + small.Pitch() + 0.3f - 0.4f + 1.255f, 0.0f);
    // The heavy ball rolls along +z past the first gear's -x side, 0.7 into its teeth.
    const float kRadius = 2.0f, kSpeed = 50.0f;
    CTxSphere* ball = AddBall(kRadius, VTriple{-(small.Pitch() + 0.3f + kRadius - 0.7f), kRadius, -20}, true);
    ball->SetProperty("Mass", CTxVariant(0.1f));
    for (const char* name : {"Ixx", "Iyy", "Izz"})
        ball->SetProperty(name, CTxVariant(0.4f * 10.0f * kRadius * kRadius));
    StartRun();
    EngineBody(ball)->SetVelocity(VTriple{0, 0, kSpeed});
    EngineBody(ball)->SetOmega(VTriple{kSpeed / kRadius, 0, 0});
    const float start = Heading(gears[2]);
    Run(0.25f);
    EXPECT_NEAR(Heading(gears[2]), start, 1e-3f) << "nothing turns before the strike";
    EXPECT_GT(domino->GetMatrix()[5], 0.999f) << "the domino stands clear of the teeth";
    Run(1.75f);
    EXPECT_GT(std::remainder(Heading(gears[2]) - start, 2 * kPi), 0.05f) << "the last gear turns with the first";
    EXPECT_LT(domino->GetMatrix()[5], 0.1f) << "the domino lies knocked over";
    onAxles("struck");
    EndRun();
}

// A gear put on a socket mid-run (a toy placed from the toy box) is hung on it while its copy is
// made, before its own body is in the engine; once the body starts, the hinge holds it too: struck
// sideways, it turns about the socket's axis and stays on its axle instead of flying off.
TEST_F(GearTrain, AGearPlacedMidRunHangsOnItsSocketOnceItsBodyStarts)
{
    AddRamp(0.0f);
    AddSocket(0, 0);
    StartRun();
    CTxGear* gear = AddGear(GearCut{8}, 0, 0, 0.0f);
    // The copy's order: placed (and hung) first, its body started after.
    gear->SetMatrix(gear->GetMatrix(), 1);
    ASSERT_NE(nullptr, gear->GetHinge());
    EXPECT_EQ(nullptr, gear->GetHinge()->GetInternalData()) << "no engine body to join yet";
    CTxPBody* body = gear->GetPhysicsBody();
    ASSERT_NE(nullptr, body);
    body->SetWorldObject(gear);
    module->InitializeSimulatorBody(body);
    gear->UpdateHingeConnection();
    ASSERT_NE(nullptr, gear->GetHinge()->GetInternalData()) << "the hinge joins the engine with the body";

    EngineBody(gear)->Unfreeze();
    EngineBody(gear)->SetVelocity(VTriple{0, 0, 5});
    EngineBody(gear)->SetOmega(VTriple{0, 3, 0});
    Run(1.0f);
    const VTriple c = Centre(gear);
    EXPECT_LT(Length(VTriple{c.x, c.y - kGearHeight, c.z}), 0.1f) << "the gear stays on its axle";
    EXPECT_GT(std::fabs(Heading(gear)), 0.1f) << "and turns about it";
    EndRun();
}

// A gear set down a little off its socket (a player's click a unit along or across the train)
// slides onto the socket's axle as the run hangs it there, so that it turns about its own centre
// and meshes with its neighbour: driven steadily, it turns back at its neighbour's pace.
TEST_F(GearTrain, AGearSetDownOffItsSocketSlidesOntoTheAxleAndMeshes)
{
    const GearCut cut{8};
    const float apart = 2.0f * cut.Pitch();
    struct Offset
    {
        const char* name;
        float dx, dz;
    };
    const Offset offsets[] = {
        {"a unit nearer", -1.0f, 0.0f},  {"a unit further", 1.0f, 0.0f}, {"a unit across", 0.0f, 1.0f},
        {"diagonally off", 0.7f, -0.7f}, {"on the socket", 0.0f, 0.0f},
    };
    bool first = true;
    for (const Offset& offset : offsets)
    {
        SCOPED_TRACE(offset.name);
        if (!first)
        {
            TearDown();
            SetUp();
        }
        first = false;
        AddRamp(0.0f);
        AddSocket(0, 0);
        AddSocket(apart, 0);
        // The first gear's gaps face along the train, the second's teeth face them.
        CTxGear* driver = AddGear(cut, 0, 0, cut.Step() / 2 - cut.Arc() / 2);
        CTxGear* driven = AddGear(cut, apart + offset.dx, offset.dz, -cut.Arc() / 2);
        StartRun();
        ASSERT_NE(nullptr, driven->GetHinge());
        const VTriple placed = Centre(driven);
        EXPECT_NEAR(placed.x, apart, 0.01f) << "the gear slides onto its axle";
        EXPECT_NEAR(placed.z, 0.0f, 0.01f);
        EXPECT_NEAR(placed.y, kGearHeight, 0.01f) << "at the height it was set down";

        float turned[2] = {}, last[2] = {Heading(driver), Heading(driven)}, settled[2] = {};
        const float kPace = 2.0f;
        for (int frame = 0; frame < 360; ++frame)
        {
            EngineBody(driver)->Unfreeze();
            EngineBody(driver)->SetOmega(VTriple{0, kPace, 0});
            Run(1.0f / 120.0f);
            CTxGear* both[2] = {driver, driven};
            for (int i = 0; i < 2; ++i)
            {
                turned[i] += std::remainder(Heading(both[i]) - last[i], 2 * kPi);
                last[i] = Heading(both[i]);
            }
            if (frame == 119)
                std::copy(turned, turned + 2, settled);
        }
        const float pace = turned[0] - settled[0];
        EXPECT_GT(pace, 3.0f);
        EXPECT_NEAR((turned[1] - settled[1]) / pace, -1.0f, 0.05f) << "equal teeth turn back at the same pace";
        const VTriple c = Centre(driven);
        EXPECT_LT(Length(VTriple{c.x - apart, c.y - kGearHeight, c.z}), 0.1f) << "and it stays on its axle";
        EndRun();
    }
}

// A marble run: a start piece and two straight pieces in line, tilted down along the run.
class MarbleRun : public RollingMechanics
{
protected:
    static constexpr float kSlope = 6.0f; // degrees, down along +x
    static constexpr float kMarble = 0.6f;

    // The point of the run's own frame (x along the pieces, y up from their bottom) in the world.
    static VTriple OnRun(float x, float y, float z)
    {
        const float c = std::cos(Radians(kSlope)), s = std::sin(Radians(kSlope));
        return VTriple{x * c + y * s, -x * s + y * c, z};
    }

    // A piece of ten along the run starting at the run's x, raised by lift and moved across by aside.
    CTxMarbleTrackLength* AddPiece(bool start, float x, float lift = 0.0f, float aside = 0.0f)
    {
        CTxMarbleTrackLength* piece = start ? static_cast<CTxMarbleTrackLength*>(new CTxMarbleTrackStart())
                                            : static_cast<CTxMarbleTrackLength*>(new CTxMarbleTrackStraight());
        piece->SetName(("Piece" + std::to_string(level->objects.GetSize())).c_str());
        piece->LoadEmptyModel();
        Adopt(piece);
        float m[16];
        MatBuildAxisRotation(VTriple{0, 0, 1}, Radians(kSlope), m);
        // Turned so that the run's +x goes down.
        if (m[1] > 0.0f)
            MatBuildAxisRotation(VTriple{0, 0, -1}, Radians(kSlope), m);
        const VTriple at = OnRun(x, lift, aside);
        m[12] = at.x;
        m[13] = at.y;
        m[14] = at.z;
        piece->SetMatrix(m, 0);
        piece->SetProperty("Length", CTxVariant(10.0f));
        piece->SetPhysicsBodyType(TX_BODY_IMMOBILE, 0);
        piece->GeneratePhysicsVolumes(1);
        return piece;
    }

    // The marble dropped into the start piece's bowl.
    CTxSphere* AddMarble()
    {
        CTxSphere* marble = AddBall(kMarble, OnRun(3.8f, 1.3f, 0.0f), true, 10);
        return marble;
    }

    // How far along the run the point lies.
    static float Along(const VTriple& p)
    {
        const float c = std::cos(Radians(kSlope)), s = std::sin(Radians(kSlope));
        return p.x * c - p.y * s;
    }
    static float Above(const VTriple& p)
    {
        const float c = std::cos(Radians(kSlope)), s = std::sin(Radians(kSlope));
        return p.x * s + p.y * c;
    }
};

// Released in the start piece's bowl, the marble rolls through both straights and leaves the end at
// the speed its drop gives a ball rolling on the channel's two walls: v^2 = 2 g h / (1 + I / (m
// r^2)), r the distance from its centre to the line it rolls on (its speed over its spin). Without
// the middle piece it falls through the gap; a middle piece a little off (0.05 low and 0.1 across,
// within what a placing snaps to) still carries it. The marble rolls on the channel's floor.
TEST_F(MarbleRun, AMarbleRollsTheWholeRunAndFallsThroughAGap)
{
    struct Case
    {
        const char* name;
        bool middle;
        float lift, aside;
    };
    for (const Case& c : {Case{"whole run", true, 0, 0}, Case{"middle piece off a little", true, -0.05f, 0.1f},
                          Case{"middle piece missing", false, 0, 0}})
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        AddPiece(true, 0);
        if (c.middle)
            AddPiece(false, 10, c.lift, c.aside);
        AddPiece(false, 20);
        CTxSphere* marble = AddMarble();
        Start();
        ASSERT_NE(EngineBody(marble), nullptr);
        const float startHeight = Centre(marble).y;
        float exitSpeed = 0, exitDrop = 0, ratio = 0, lowest = 1e9f;
        bool out = false;
        for (int frame = 0; frame < 600 && !out; ++frame)
        {
            Run(1.0f / 120.0f);
            const VTriple p = Centre(marble);
            if (Along(p) > 12 && Along(p) < 18)
                lowest = std::fmin(lowest, Above(p));
            if (Along(p) > 15 && ratio == 0)
                ratio = Length(Velocity(marble)) / Length(Omega(marble));
            if (Along(p) >= 30 && Above(p) > 0.5f)
            {
                out = true;
                exitSpeed = Length(Velocity(marble));
                exitDrop = startHeight - p.y;
            }
        }
        if (!c.middle)
        {
            EXPECT_FALSE(out) << "the marble never reaches the end";
            EXPECT_LT(lowest, -3.0f) << "it falls through the gap";
            continue;
        }
        ASSERT_TRUE(out) << "the marble leaves the end of the run";
        EXPECT_GT(lowest, 0.5f) << "carried over the middle piece";
        // The run without a step between its pieces loses nothing to them; the step up onto the last
        // piece behind a piece set low costs the marble some of its speed.
        const float expected = std::sqrt(2 * kGravity * exitDrop / (1 + 0.4f * kMarble * kMarble / (ratio * ratio)));
        const std::string figure = c.lift == 0.0f ? "marble_run_" : "marble_run_piece_off_";
        ReportFigure(figure + "exit_speed", exitSpeed, expected, "rolling drop");
        ReportFigure(figure + "exit_speed_frictionless", exitSpeed, std::sqrt(2 * kGravity * exitDrop),
                     "frictionless drop");
        if (c.lift == 0.0f)
            EXPECT_NEAR(exitSpeed, expected, 0.15f * expected);
        else
            EXPECT_GT(exitSpeed, 0.5f * expected);
    }
}

// A curve piece lying on a floor level with its bore's bottom: a marble rolled into the bore at the
// speed a short drop gives, or at a long run's, turns the corner and leaves through the other face
// along the bore's new direction, still rolling with most of its speed (a level turn gives back no
// height; the bore's rubbing takes the rest). The bore's facets meet in creases along it, where
// the marble rides: those must not brake it.
TEST_F(MarbleRun, AMarbleRolledIntoACurveLeavesItTurnedAndStillRolling)
{
    // The curve block's half size and its bore's radius: the bore enters through the middle of the
    // face z = -half and leaves through the middle of the face x = -half.
    constexpr float kHalf = 2.0f, kBoreRadius = 1.5f;
    for (float entry : {20.0f, 50.0f})
    {
        SCOPED_TRACE(entry);
        TearDown();
        SetUp();
        AddMeshFloor();
        auto* curve = new CTxMarbleTrackCurve();
        curve->SetName("Curve");
        curve->LoadEmptyModel();
        Adopt(curve);
        // The block about its centre, raised so that its bore's bottom lies on the floor.
        float m[16];
        MatIdentity(m);
        m[13] = kBoreRadius;
        curve->SetMatrix(m, 0);
        curve->RebuildMesh(nullptr);
        curve->SetPhysicsBodyType(TX_BODY_IMMOBILE, 0);
        curve->GeneratePhysicsVolumes(1);
        CTxSphere* marble = AddBall(kMarble, VTriple{0, kMarble, -kHalf - 3.0f}, true, 10);
        Start();
        CZelPBody* body = EngineBody(marble);
        ASSERT_NE(body, nullptr);
        // Rolling along +z: spinning about +x at its speed over its radius.
        body->SetVelocity(VTriple{0, 0, entry});
        body->SetOmega(VTriple{entry / kMarble, 0, 0});
        VTriple exit{};
        bool out = false;
        for (int frame = 0; frame < 600 && !out; ++frame)
        {
            Run(1.0f / 120.0f);
            out = Centre(marble).x < -kHalf - 1.0f;
            exit = Velocity(marble);
        }
        ASSERT_TRUE(out) << "the marble leaves through the other face";
        // Along the floor: a fast marble rides high on the bore's outer wall and may leave it
        // hopping.
        const float speed = std::hypot(exit.x, exit.z);
        EXPECT_LT(exit.x, -0.9f * speed) << "turned a quarter";
        EXPECT_GT(speed, 0.5f * entry) << "and still rolling";
    }
}
