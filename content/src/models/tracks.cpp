// The marble-track pieces. The three length pieces are slabs along +x from 0 to 10, 4 wide (z
// from -2 to 2) and 1.4 high; the core stretches the vertices of their far end (x above 1, or
// above 9 for the start piece) to the piece's length, so each has its far ring at x = 10 only.
// The curve is a 4 x 4 x 4 block about its origin that a round bore turns through.
#include <cmath>

#include "TxModelRecipes.h"

namespace txmodel
{

namespace
{

constexpr float kLength = 10;
constexpr float kHalfWidth = 2;
constexpr float kHeight = 1.4f;
// The channel's rim stands a little above the slab's top.
constexpr float kRim = 1.403f;
// The start piece is solid up to here; its bowl reaches the full channel at kBowlEnd.
constexpr float kSolidEnd = 3.1f;
constexpr float kBowlEnd = 4.4f;
constexpr int kBowlStations = 10;

Look Wood()
{
    Look look;
    look.r = 0.85f, look.g = 0.62f, look.b = 0.36f;
    return look;
}

// The slab's cross-section (z across, y up) with a channel through the points given from the
// rim down to the middle (positive z), mirrored about z = 0.
Profile Section(const Profile& channel)
{
    Profile section = {{-kHalfWidth, 0}, {kHalfWidth, 0}, {kHalfWidth, kHeight}};
    for (const Vec2& p : channel)
        section.push_back(p);
    for (auto p = channel.rbegin(); p != channel.rend(); ++p)
        if (p->u != 0)
            section.push_back({-p->u, p->v});
    section.push_back({-kHalfWidth, kHeight});
    return section;
}

// The channel with its width scaled by k and its depth below the rim by k.
Profile Scaled(const Profile& channel, float k)
{
    Profile out;
    for (const Vec2& p : channel)
        out.push_back({p.u * k, kRim - (kRim - p.v) * k});
    return out;
}

std::vector<Part> Uncarved()
{
    return {{"Uncarved", Box({0, 0, -kHalfWidth}, {kLength, kHeight, kHalfWidth}), Wood()}};
}

// The straight's channel, which the start piece's channel reaches at its bowl's end, so that a
// marble rolls from one piece onto the next with no step.
const Profile kChannel = {{1.312f, 1.403f}, {1.149f, 1.120f}, {0.750f, 0.786f}, {0.260f, 0.607f}};

std::vector<Part> Straight()
{
    return {{"FlatTrack", Extrude(Section(kChannel), 0, kLength), Wood()}};
}

// Solid block, then the bowl: the channel grows like a sphere's section from nothing at
// kSolidEnd to the full cross-section at kBowlEnd, and keeps it to the far end.
std::vector<Part> Start()
{
    const Profile& channel = kChannel;
    std::vector<Station> stations;
    for (int i = 0; i <= kBowlStations; ++i)
    {
        const float t = 1 - float(i) / kBowlStations;
        // The first station keeps a sliver of width, so that no wall of the loft is empty; it
        // lies against the solid block's end face.
        const float k = std::max(0.05f, std::sqrt(1 - t * t));
        stations.push_back({kBowlEnd - (kBowlEnd - kSolidEnd) * t, Section(Scaled(channel, k))});
    }
    stations.push_back({kLength, Section(channel)});
    Mesh piece = Box({0, 0, -kHalfWidth}, {kSolidEnd, kHeight, kHalfWidth});
    piece.Append(Loft(stations, false, true));
    return {{"StartTrack", piece, Wood()}};
}

// The block -2..2 on every axis; the bore's centre line is a quarter circle of radius 2 about
// the block's edge x = -2, z = -2 in the plane y = 0, entering through the middle of the face
// z = -2 and leaving through the middle of the face x = -2. The bore turns in fine steps (under a
// degree each): a marble rolling round it meets each step's wall turned a little more, and coarse
// steps (over five degrees) knock most of its speed away, stopping a fast one dead.
std::vector<Part> Curve()
{
    constexpr float kHalf = 2, kBore = 1.5f;
    constexpr int kSides = 32, kSteps = 96;
    Mesh block;
    // The four whole faces: +x, +y, -y, +z.
    const Mesh cube = Box({-kHalf, -kHalf, -kHalf}, {kHalf, kHalf, kHalf});
    for (int face : {1, 2, 3, 5})
    {
        Mesh quad;
        for (int k = 0; k < 4; ++k)
        {
            quad.positions.push_back(cube.positions[std::size_t(face * 4 + k)]);
            quad.normals.push_back(cube.normals[std::size_t(face * 4 + k)]);
            quad.uvs.push_back(cube.uvs[std::size_t(face * 4 + k)]);
        }
        quad.indices = {0, 1, 2, 0, 2, 3};
        block.Append(quad);
    }
    // The two faces the bore opens through.
    Mesh entry = HolePlate(kHalf, kBore, kSides);
    entry.RotateY(180).Translate({0, 0, -kHalf});
    Mesh exit = HolePlate(kHalf, kBore, kSides);
    exit.RotateY(-90).Translate({-kHalf, 0, 0});
    block.Append(entry).Append(exit);
    // The bore's wall, built in the xy plane about (-2, -2) and stood into the plane y = 0.
    Mesh bore = SweepArc(kBore, {-kHalf, -kHalf, 0}, kHalf, 0, 90, kSteps, kSides, true);
    bore.RotateX(90);
    block.Append(bore);
    return {{"CurveTrack", block, Wood()}};
}

} // namespace

void AddTrackModels(std::vector<ModelRecipe>& to)
{
    to.push_back({"tumblemgr", 209, Straight});
    to.push_back({"tumblemgr", 211, Start});
    to.push_back({"tumblemgr", 212, Curve});
    to.push_back({"tumblemgr", 213, Uncarved});
}

} // namespace txmodel
