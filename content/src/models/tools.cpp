// Models of the editor and its plug-ins: the point-light tool's bulb (stock toolbar plug-in,
// MESH 218, drawn scaled by 20) and the pane camera's handles (editor, MESH 355), whose parts
// are the handles' hit zones.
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

// A light bulb about 1 tall, its glass centred on the origin and the screw base below.
std::vector<Part> Bulb()
{
    const Profile glass = {{0, -0.2f},     {0.14f, -0.2f}, {0.16f, -0.1f}, {0.3f, 0.05f}, {0.36f, 0.2f},
                           {0.34f, 0.35f}, {0.25f, 0.48f}, {0.12f, 0.54f}, {0, 0.55f}};
    Mesh base = Cylinder(0.15f, -0.45f, -0.2f, 16);
    base.Append(Cone(0.06f, -0.52f, 0.15f, -0.45f, 16));
    return {{"Glass", Lathe(glass, 24, true), Colour(1, 0.95f, 0.6f)}, {"Base", base, Colour(0.7f, 0.7f, 0.72f)}};
}

// One arm of the handles along +y: the near half (turning about the axis) and the far half with
// its arrow head (moving along it).
Mesh NearArm()
{
    return Cylinder(0.04f, 0.15f, 0.55f, 12);
}

Mesh FarArm()
{
    Mesh arm = Cylinder(0.04f, 0.55f, 0.85f, 12);
    arm.Append(Cone(0.1f, 0.85f, 0, 1.1f, 12));
    return arm;
}

// The handles: arms along x (red), y (green) and z (blue) and three corner squares that move in
// a plane.
std::vector<Part> Handles()
{
    const Look red = Colour(0.9f, 0.2f, 0.2f), green = Colour(0.2f, 0.85f, 0.25f), blue = Colour(0.25f, 0.4f, 0.95f);
    const Look corner = Colour(0.95f, 0.85f, 0.25f);
    return {{"XNear", NearArm().RotateZ(-90), red},
            {"XFar", FarArm().RotateZ(-90), red},
            {"YNear", NearArm(), green},
            {"YFar", FarArm(), green},
            {"ZNear", NearArm().RotateX(90), blue},
            {"ZFar", FarArm().RotateX(90), blue},
            {"XY", Box({0.25f, 0.25f, -0.01f}, {0.4f, 0.4f, 0.01f}), corner},
            {"YZ", Box({-0.01f, 0.25f, 0.25f}, {0.01f, 0.4f, 0.4f}), corner},
            {"XZ", Box({0.25f, -0.01f, 0.25f}, {0.4f, 0.01f, 0.4f}), corner}};
}

} // namespace

void AddToolModels(std::vector<ModelRecipe>& to)
{
    to.push_back({"stockbars", 218, Bulb});
    to.push_back({"editor", 355, Handles});
}

} // namespace txmodel
