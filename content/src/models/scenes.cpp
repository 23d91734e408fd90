// The five tutorial pictures of the heads-up display (steps 1 to 5: MESH 192, 193, 191, 304,
// 305), drawn whole in the lower-right corner, seen in perspective from about (15, 25, 15)
// towards the origin: each a small scene on a round base of radius 6.
#include <cmath>

#include "TxModelRecipes.h"

namespace txmodel
{

namespace
{

Look Colour(float r, float g, float b)
{
    Look look;
    look.r = r, look.g = g, look.b = b;
    return look;
}

Part Base()
{
    return {"Base", Cylinder(6, -0.5f, 0, 48), Colour(0.45f, 0.62f, 0.4f)};
}

// An upright domino (x thin, y up, z wide) standing on the base at (x, z), leaning by degrees
// about z.
Mesh Domino(float x, float z, float lean)
{
    Mesh domino = Box({-0.2f, 0, -0.6f}, {0.2f, 2.2f, 0.6f});
    domino.RotateZ(-lean).Translate({x, 0, z});
    return domino;
}

// A pointing arrow coming down onto (x, z) from above.
Mesh Pointer(float x, float z)
{
    Mesh pointer = Cone(0.5f, 3.2f, 0, 2.4f, 16);
    pointer.Append(Cylinder(0.18f, 3.2f, 4.6f, 12));
    return pointer.Translate({x, 0, z});
}

// Step 1: placing dominoes in a row, the arrow at the next place.
std::vector<Part> PlaceDominoes()
{
    Mesh row;
    for (int i = 0; i < 5; ++i)
        row.Append(Domino(-4 + 1.5f * float(i), 0, 0));
    return {Base(), {"Dominoes", row, Colour(0.95f, 0.95f, 0.9f)}, {"Arrow", Pointer(3.5f, 0), Colour(1, 0.8f, 0.1f)}};
}

// Step 2: turning a domino: a curved arrow about it.
std::vector<Part> TurnDomino()
{
    // Built in the xy plane, its head at the arc's end turned along the arc, then laid down.
    constexpr float kRadius = 2.2f, kEnd = 250;
    Mesh arc = SweepArc(0.15f, {0, 0, 0}, kRadius, 20, kEnd, 24, 10);
    const double end = double(kEnd) * 3.14159265358979323846 / 180.0;
    arc.Append(Cone(0.45f, 0, 0, 0.9f, 16)
                   .RotateZ(kEnd)
                   .Translate({kRadius * float(std::cos(end)), kRadius * float(std::sin(end)), 0}));
    arc.RotateX(-90).Translate({0, 1.2f, 0});
    return {Base(),
            {"Domino", Domino(0, 0, 0).RotateY(30), Colour(0.95f, 0.95f, 0.9f)},
            {"TurnArrow", arc, Colour(1, 0.8f, 0.1f)}};
}

// Step 3: the camera looking at a falling row.
std::vector<Part> WatchCamera()
{
    Mesh camera = BevelBox({-0.8f, 2, -0.5f}, {0.8f, 3, 0.5f}, 0.12f);
    camera.Append(Cone(0.3f, 0, 0.5f, 0.6f, 16).RotateZ(-90).Translate({0.8f, 2.5f, 0}));
    camera.Append(Cylinder(0.12f, 0, 2, 8));
    camera.Translate({-3.5f, 0, 0});
    Mesh row;
    for (int i = 0; i < 4; ++i)
        row.Append(Domino(0.5f + 1.3f * float(i), 0, i == 0 ? 35.0f : 0.0f));
    return {Base(), {"Camera", camera, Colour(0.25f, 0.27f, 0.32f)}, {"Dominoes", row, Colour(0.95f, 0.95f, 0.9f)}};
}

// Step 4: a checkpoint flag beside the row.
std::vector<Part> Checkpoint()
{
    Mesh pole = Cylinder(0.1f, 0, 4.5f, 12);
    pole.Translate({-2, 0, -2});
    Mesh flag = Box({-1.9f, 3.2f, -2.05f}, {-0.2f, 4.4f, -1.95f});
    Mesh row;
    for (int i = 0; i < 4; ++i)
        row.Append(Domino(-0.5f + 1.4f * float(i), 1.5f, 0));
    return {Base(),
            {"Pole", pole, Colour(0.8f, 0.8f, 0.82f)},
            {"Flag", flag, Colour(0.9f, 0.2f, 0.2f)},
            {"Dominoes", row, Colour(0.95f, 0.95f, 0.9f)}};
}

// Step 5: a hint token standing on its edge before a question mark's dot and stroke.
std::vector<Part> HintToken()
{
    Mesh token = Cylinder(1.6f, -0.2f, 0.2f, 32);
    token.RotateX(90).Translate({0, 1.7f, 0});
    Mesh mark = SweepArc(0.25f, {0, 0, 0}, 0.9f, -90, 180, 20, 10);
    mark.Translate({2.5f, 3.2f, 0});
    mark.Append(Sphere(0.35f, 8, 12).Translate({2.5f, 0.5f, 0}));
    mark.Append(Cylinder(0.25f, 1.2f, 2.3f, 10).Translate({2.5f, 0, 0}));
    return {Base(), {"Token", token, Colour(0.95f, 0.75f, 0.2f)}, {"Question", mark, Colour(0.3f, 0.5f, 0.95f)}};
}

} // namespace

void AddSceneModels(std::vector<ModelRecipe>& to)
{
    to.push_back({"tumblemgr", 192, PlaceDominoes});
    to.push_back({"tumblemgr", 193, TurnDomino});
    to.push_back({"tumblemgr", 191, WatchCamera});
    to.push_back({"tumblemgr", 304, Checkpoint});
    to.push_back({"tumblemgr", 305, HintToken});
}

} // namespace txmodel
