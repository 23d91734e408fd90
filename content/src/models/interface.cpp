// Models of the game core's screens: the heads-up display's skin, the win screen's result bar,
// the journal's backdrop and the tacks of the saved-game cards.
#include "TxModelRecipes.h"

namespace txmodel
{

namespace
{

// The skin's own materials, which the core loads under these names before the model.
constexpr const char* kSkinMaterial = "ASHSEN_2.GIF";
constexpr const char* kCounterMaterial = "INVDOMIN.BMP";
constexpr const char* kTackMaterial = "T_TACK.PNG";

Look Colour(float r, float g, float b, const char* material = "")
{
    Look look;
    look.r = r, look.g = g, look.b = b;
    look.material = material;
    return look;
}

// A flat slab facing +z over the rectangle, from z0 to z1, its texture coordinates taken from
// the region (u0, v0)-(u1, v1) of a picture (v down), the rectangle's top-left at (u0, v0).
Mesh Plate(float x0, float y0, float x1, float y1, float z0, float z1, Vec2 uv0, Vec2 uv1)
{
    Mesh plate = Box({x0, y0, z0}, {x1, y1, z1});
    plate.MapXY(x0, y1, x1, y0, uv0, uv1);
    return plate;
}

// The skin's grain over a frame part: the picture laid flat across HUD space at one density, a
// repeat every kGrainRepeat units (about a texel a pixel at 1024 x 768), so that a long thin bar
// shows the grain at its own size instead of the whole picture squeezed into it (which the
// renderer's anisotropic filtering pays for with many samples a pixel, every frame).
constexpr float kGrainRepeat = 2.0f;

Mesh Grained(Mesh part)
{
    part.MapXY(0, 0, kGrainRepeat, -kGrainRepeat, {0, 0}, {1, 1});
    return part;
}

// A round button facing +z at (x, y), its face mapped onto the button picture in the region:
// the picture's circle (radius 0.44 of the region) meets the button's rim.
Mesh Button(float x, float y, float radius, Vec2 uv0, Vec2 uv1)
{
    Mesh button = Cylinder(radius, 0, 0.06f, 24);
    button.RotateX(90).Translate({x, y, 0.05f});
    const float reach = radius / 0.88f;
    button.MapXY(x - reach, y + reach, x + reach, y - reach, uv0, uv1);
    return button;
}

// The button sheet (bitmap 174): three columns of round buttons in u 0..0.68, rows in thirds of
// v; the hint token at u 0.68..1, v 0.31..0.62.
Vec2 CellFrom(int column, int row)
{
    return {0.68f * float(column) / 3, float(row) / 3};
}

Vec2 CellTo(int column, int row)
{
    return {0.68f * float(column + 1) / 3, float(row + 1) / 3};
}

// HUD space: x -4.1..4.1, y -3.1..3.1, seen from +z. Bars frame the top, bottom and right edge;
// buttons stand in a column on the left, beside the toy box's column (viewport x below -0.83, HUD
// x below -3.4) so that a click on a toy is never a button's; the navigation controls sit above
// the bottom bar on the left; the counters are on the top bar at the right (their texts are
// printed at x 3.2 and 1.64).
std::vector<Part> Skin()
{
    const Look wood = Colour(1, 1, 1, kSkinMaterial), trim = Colour(0.75f, 0.7f, 0.62f, kSkinMaterial);
    const Look plain = Colour(1, 1, 1);
    std::vector<Part> parts = {
        {"TopBar", Grained(BevelBox({-4.1f, 2.7f, -0.2f}, {4.1f, 3.1f, 0}, 0.05f)), wood},
        {"TopBar2", Grained(Box({-4.1f, 2.64f, -0.15f}, {4.1f, 2.7f, 0.02f})), trim},
        {"SideBar", Grained(Box({3.75f, -2.64f, -0.2f}, {4.1f, 2.64f, 0})), wood},
        {"SideBar2", Grained(Box({3.69f, -2.64f, -0.15f}, {3.75f, 2.64f, 0.02f})), trim},
        {"BottomBar", Grained(BevelBox({-4.1f, -3.1f, -0.2f}, {4.1f, -2.7f, 0}, 0.05f)), wood},
        {"BottomBar2", Grained(Box({-4.1f, -2.7f, -0.15f}, {4.1f, -2.64f, 0.02f})), trim},
        {"Cyl", Cylinder(0.16f, -0.2f, 0.05f, 24).RotateX(90).Translate({3.9f, 2.9f, 0}), trim},
        {"Plane01", Plate(2.5f, 2.74f, 3.7f, 3.06f, 0, 0.01f, {0, 0}, {1, 1}), trim},
        {"Plane02", Plate(1.1f, 2.74f, 2.1f, 3.06f, 0, 0.01f, {0, 0}, {1, 1}), trim},
        {"Box01", Grained(Box({3.64f, 2.59f, -0.2f}, {3.8f, 2.75f, 0.04f})), trim},
        {"Box02", Grained(Box({3.64f, -2.75f, -0.2f}, {3.8f, -2.59f, 0.04f})), trim},
        {"Domino", Plate(3.35f, 2.74f, 3.6f, 3.06f, 0.02f, 0.04f, {0, 0}, {1, 1}), Colour(1, 1, 1, kCounterMaterial)},
        {"HintTkn", Plate(1.75f, 2.75f, 2.05f, 3.05f, 0.02f, 0.04f, {0.68f, 0.31f}, {1, 0.62f}), plain}};
    // The buttons: name, column and row of their picture, height.
    const struct
    {
        const char* name;
        int column, row;
        float y;
    } buttons[] = {{"Clickable", 0, 0, 2.2f}, {"Help", 1, 0, 1.6f},      {"Menu", 2, 0, 1.0f},
                   {"Journal", 0, 1, 0.4f},   {"Overhead", 1, 1, -0.8f}, {"First", 2, 1, -1.4f}};
    constexpr float kButtonX = -3.1f;
    for (const auto& b : buttons)
        parts.push_back(
            {b.name, Button(kButtonX, b.y, 0.26f, CellFrom(b.column, b.row), CellTo(b.column, b.row)), plain});
    // The navigation bar (bitmap 216, 4:1) and its six controls, one sixth of it each.
    constexpr float kNavLeft = -3.6f, kNavWidth = 2.4f, kNavBottom = -2.6f, kNavTop = -2.0f;
    parts.push_back(
        {"NavCtrls", Plate(kNavLeft, kNavBottom, kNavLeft + kNavWidth, kNavTop, 0.02f, 0.05f, {0, 0}, {1, 1}), plain});
    const char* controls[] = {"BCW", "BCCW", "BZoomIn", "BZoomOut", "BPrevCP", "BNextCP"};
    for (int i = 0; i < 6; ++i)
    {
        const float x0 = kNavLeft + kNavWidth * float(i) / 6, x1 = kNavLeft + kNavWidth * float(i + 1) / 6;
        parts.push_back({controls[i],
                         Plate(x0, kNavBottom, x1, kNavTop, 0.05f, 0.07f, {float(i) / 6, 0}, {float(i + 1) / 6, 1}),
                         plain});
    }
    return parts;
}

// The win screen's bar behind each result line (its icons span x -80..-60, y -8..14 at depth 5;
// the rows stand 30 apart). Seen from 100 units with a 60 degree view, a 4:3 window shows x -77..77:
// the bar stays inside it, the icon overhanging its left end, with a gap between the rows.
std::vector<Part> ResultBar()
{
    return {{"Bar", BevelBox({-70, -9, -3}, {70, 15, 0}, 3), Colour(0.35f, 0.45f, 0.7f)}};
}

// The journal's backdrop fills HUD space: a board with two pages.
std::vector<Part> JournalBackdrop()
{
    return {{"Board", BevelBox({-4.1f, -3.1f, -1}, {4.1f, 3.1f, -0.5f}, 0.15f), Colour(0.45f, 0.3f, 0.18f)},
            {"PageLeft", Plate(-3.9f, -2.9f, -0.05f, 2.9f, -0.5f, -0.45f, {0, 0}, {1, 1}), Colour(0.95f, 0.92f, 0.82f)},
            {"PageRight", Plate(0.05f, -2.9f, 3.9f, 2.9f, -0.5f, -0.45f, {0, 0}, {1, 1}), Colour(0.95f, 0.92f, 0.82f)}};
}

// A push pin along +z: the needle's point at z = -2 (in the card), the head at the top. The
// cards scale it by 0.08.
std::vector<Part> Tack(float r, float g, float b)
{
    Mesh head = Lathe({{0, 4}, {3, 4}, {3, 5.2f}, {2.6f, 6}, {0, 6}}, 24);
    head.Append(Cone(1.0f, 1, 1.6f, 4, 16));
    head.RotateX(90);
    Mesh needle = Cone(0.3f, 1, 0, -2, 8);
    needle.RotateX(90);
    return {{"Tack", head, Colour(r, g, b, kTackMaterial)}, {"Needle", needle, Colour(0.8f, 0.8f, 0.85f)}};
}

template <int Index>
std::vector<Part> TackOf()
{
    // Index 0 to 8 of the cards' tacks: red, blue, green, yellow, purple, orange, cyan, pink, white.
    constexpr float kColours[9][3] = {{0.9f, 0.15f, 0.15f}, {0.2f, 0.35f, 0.9f}, {0.2f, 0.75f, 0.3f},
                                      {0.95f, 0.85f, 0.2f}, {0.6f, 0.3f, 0.8f},  {0.95f, 0.55f, 0.15f},
                                      {0.2f, 0.8f, 0.85f},  {0.95f, 0.5f, 0.7f}, {0.92f, 0.92f, 0.92f}};
    return Tack(kColours[Index][0], kColours[Index][1], kColours[Index][2]);
}

} // namespace

void AddInterfaceModels(std::vector<ModelRecipe>& to)
{
    to.push_back({"tumblemgr", 202, ResultBar});
    to.push_back({"tumblemgr", 225, Skin});
    to.push_back({"tumblemgr", 272, JournalBackdrop});
    // The cards' tack models by index: MESH 256, 251, 254, 252, 249, 250, 255, 248, 257.
    to.push_back({"tumblemgr", 256, TackOf<0>});
    to.push_back({"tumblemgr", 251, TackOf<1>});
    to.push_back({"tumblemgr", 254, TackOf<2>});
    to.push_back({"tumblemgr", 252, TackOf<3>});
    to.push_back({"tumblemgr", 249, TackOf<4>});
    to.push_back({"tumblemgr", 250, TackOf<5>});
    to.push_back({"tumblemgr", 255, TackOf<6>});
    to.push_back({"tumblemgr", 248, TackOf<7>});
    to.push_back({"tumblemgr", 257, TackOf<8>});
}

} // namespace txmodel
