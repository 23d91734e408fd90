// Models of the game core's markers, gizmos and fittings: the unit cube, the checkpoint camera,
// the toy chest, the overhead navigation gizmo, the spin gauge, the laser emitter, the rope
// segment, the gear socket and the parrot cage.
#include <cmath>

#include "TxModelRecipes.h"

namespace txmodel
{

namespace
{

constexpr int kRound = 24; // sides of round parts

Look Colour(float r, float g, float b, const char* material = "")
{
    Look look;
    look.r = r, look.g = g, look.b = b;
    look.material = material;
    return look;
}

// Dominoes, light markers, checkpoint and hint centres and particle emitters scale it: the
// cube of side 1 about the origin.
std::vector<Part> UnitCube()
{
    return {{"Box01", Box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}), Colour(1, 1, 1)}};
}

// A film camera looking along +x, centred on its origin (the camera moves start from its
// bounds' centre).
std::vector<Part> CheckpointCamera()
{
    Mesh lens = Cone(0.15f, 0, 0.25f, 0.35f, kRound);
    lens.RotateZ(-90).Translate({0.5f, 0, 0});
    Mesh reel1 = Cylinder(0.22f, -0.06f, 0.06f, kRound), reel2 = reel1;
    reel1.RotateX(90).Translate({-0.22f, 0.57f, 0});
    reel2.RotateX(90).Translate({0.22f, 0.57f, 0});
    std::vector<Part> parts = {
        {"Body", BevelBox({-0.5f, -0.35f, -0.25f}, {0.5f, 0.35f, 0.25f}, 0.06f), Colour(0.25f, 0.27f, 0.32f)},
        {"Lens", lens, Colour(0.55f, 0.75f, 0.95f)},
        {"Reel01", reel1, Colour(0.8f, 0.65f, 0.2f)},
        {"Reel02", reel2, Colour(0.8f, 0.65f, 0.2f)}};
    CentreParts(parts);
    return parts;
}

std::vector<Part> ToyChest()
{
    return {{"Chest", Box({-0.6f, 0, -0.4f}, {0.6f, 0.6f, 0.4f}), Colour(0.62f, 0.4f, 0.2f)},
            {"Lid", BevelBox({-0.62f, 0.6f, -0.42f}, {0.62f, 0.8f, 0.42f}, 0.08f), Colour(0.72f, 0.48f, 0.24f)}};
}

// An arrow of the given length along +y from the origin: a shaft and a head.
Mesh Arrow(float length)
{
    Mesh arrow = Cylinder(0.06f, 0, length * 0.6f, 12);
    arrow.Append(Cone(0.15f, length * 0.6f, 0, length, 12));
    return arrow;
}

// A curved arrow in the xy plane about the origin from angle a0 to a1 (degrees), its head at a1.
Mesh ArcArrow(float radius, float a0, float a1)
{
    Mesh arc = SweepArc(0.05f, {0, 0, 0}, radius, a0, a1, 12, 10);
    Mesh head = Cone(0.14f, 0, 0, 0.3f, 12);
    const float turn = a1 > a0 ? a1 : a1 + 180;
    const double angle = double(a1) * 3.14159265358979323846 / 180.0;
    head.RotateZ(turn).Translate({radius * float(std::cos(angle)), radius * float(std::sin(angle)), 0});
    arc.Append(head);
    return arc;
}

// The overhead navigation gizmo: turning arcs about y and x, four moving arrows in the ground
// plane, zoom cones above and below and a centre ball.
std::vector<Part> OverheadGizmo()
{
    const Look turn = Colour(0.95f, 0.75f, 0.2f), move = Colour(0.3f, 0.65f, 0.95f), zoom = Colour(0.4f, 0.85f, 0.4f);
    auto flat = [](Mesh m) { return m.RotateX(-90); };   // xy plane into the ground plane
    auto upright = [](Mesh m) { return m.RotateY(90); }; // xy plane into the yz plane
    Mesh forward = Arrow(0.6f), back = Arrow(0.6f), left = Arrow(0.6f), right = Arrow(0.6f);
    forward.RotateX(-90).Translate({0, 0, -0.25f});
    back.RotateX(90).Translate({0, 0, 0.25f});
    left.RotateZ(90).Translate({-0.25f, 0, 0});
    right.RotateZ(-90).Translate({0.25f, 0, 0});
    Mesh zoomIn = Cone(0.18f, 0.95f, 0, 0.65f, kRound), zoomOut = Cone(0.18f, -0.95f, 0, -0.65f, kRound);
    return {{"RotCW", flat(ArcArrow(1.05f, 160, 110)), turn},
            {"RotCCW", flat(ArcArrow(1.05f, 20, 70)), turn},
            {"RotOver", upright(ArcArrow(1.05f, 200, 250)), turn},
            {"RotUnder", upright(ArcArrow(1.05f, 340, 290)), turn},
            {"Forward", forward, move},
            {"Back", back, move},
            {"Left", left, move},
            {"Right", right, move},
            {"ZoomIn", zoomIn, zoom},
            {"ZoomOut", zoomOut, zoom},
            {"Center", Sphere(0.2f, 12, kRound), Colour(0.95f, 0.95f, 0.95f)}};
}

// The spin gauge lies in the ground plane about the hand: a dial with a pointer along +x
// ("Text01", turned with the hand) inside a ring ("Cylinder01").
std::vector<Part> SpinGauge()
{
    Mesh dial = Cylinder(7.3f, -0.05f, 0.05f, 48);
    dial.Append(Box({7.3f, -0.1f, -0.4f}, {9.0f, 0.1f, 0.4f}));
    return {{"Text01", dial, Colour(1, 1, 1)}, {"Cylinder01", Tube(8, 7.4f, -0.15f, 0.15f, 48), Colour(1, 1, 1)}};
}

// The laser emitter: a housing along +x with the lens at its front, a foot below and a sight on
// top. Its bounds are centred on the origin, the point the beam leaves from (the laser's centre),
// so the beam runs along the housing's axis. The core names the first part "Laser".
std::vector<Part> LaserEmitter()
{
    Mesh housing = Cylinder(0.5f, -0.9f, 1.1f, kRound);
    housing.RotateZ(90);
    housing.Append(Box({-0.4f, -0.7f, -0.45f}, {0.4f, -0.5f, 0.45f}));
    housing.Append(Box({-0.1f, 0.5f, -0.1f}, {0.1f, 0.7f, 0.1f}));
    Mesh lens = Cylinder(0.3f, -1.1f, -0.9f, kRound);
    lens.RotateZ(90);
    return {{"Emitter", housing, Colour(0.35f, 0.37f, 0.42f)}, {"Lens", lens, Colour(1, 0.2f, 0.15f)}};
}

// One rope segment: an open tube of radius 1 along +x from 0 to 2; the rope stretches its far
// ring (beyond x = 1.5) to the next knot.
std::vector<Part> RopeSegment()
{
    Mesh rope = Lathe({{1, 0}, {1, 2}}, 8);
    rope.RotateZ(-90);
    return {{"Rope", rope, Colour(0.78f, 0.68f, 0.48f)}};
}

// The gear socket on its base along +y: base disc, post, collar and the hollow axle on top.
std::vector<Part> GearSocket()
{
    const Look metal = Colour(0.6f, 0.62f, 0.66f);
    return {{"Cylinder01", Cylinder(1.1f, 0, 0.18f, 32), metal},
            {"Cylinder02", Cylinder(0.98f, 0.18f, 1.37f, 32), metal},
            {"Cylinder03", Cylinder(1.1f, 1.2f, 1.39f, 32), metal},
            {"Tube01", Tube(0.37f, 0.18f, 1.33f, 2.06f, 24), Colour(0.8f, 0.8f, 0.82f)}};
}

// The parrot cage: a round cage of radius 1 and height 2 under a conical roof, its door (three
// bars in a frame) on the +z side.
std::vector<Part> ParrotCage()
{
    constexpr int kBars = 16;
    constexpr double kPi = 3.14159265358979323846;
    Mesh cage = Cylinder(1.05f, -0.1f, 0, 32);
    for (int i = 0; i < kBars; ++i)
    {
        if (i == 0)
            continue; // the door's opening
        const double angle = 2 * kPi * i / kBars;
        Mesh bar = Cylinder(0.03f, 0, 2, 6);
        cage.Append(bar.Translate({float(std::sin(angle)), 0, float(std::cos(angle))}));
    }
    for (float y : {0.0f, 1.0f, 1.95f})
        cage.Append(Tube(1.03f, 0.97f, y, y + 0.05f, 32));
    cage.Append(Lathe({{1.05f, 2.0f}, {0, 2.5f}}, 32));
    cage.Append(Tube(0.12f, 0.07f, 2.45f, 2.7f, 12));
    Mesh door = Box({-0.22f, 0.05f, 0.98f}, {0.22f, 0.1f, 1.04f});
    door.Append(Box({-0.22f, 0.95f, 0.98f}, {0.22f, 1.0f, 1.04f}));
    for (float x : {-0.2f, -0.07f, 0.07f, 0.2f})
        door.Append(Cylinder(0.025f, 0.1f, 0.95f, 6).Translate({x, 0, 1.01f}));
    return {{"Cage", cage, Colour(1, 1, 1, "BIRDCAGE.JPG")}, {"CageDoor", door, Colour(1, 1, 1, "BIRDCAGE.JPG")}};
}

} // namespace

void AddMarkerModels(std::vector<ModelRecipe>& to)
{
    to.push_back({"tumblemgr", 105, UnitCube});
    to.push_back({"tumblemgr", 107, CheckpointCamera});
    to.push_back({"tumblemgr", 168, ToyChest});
    to.push_back({"tumblemgr", 188, OverheadGizmo});
    to.push_back({"tumblemgr", 194, SpinGauge});
    to.push_back({"tumblemgr", 208, LaserEmitter});
    to.push_back({"tumblemgr", 214, RopeSegment});
    to.push_back({"tumblemgr", 258, GearSocket});
    to.push_back({"tumblemgr", 260, ParrotCage});
}

} // namespace txmodel
