// Pipes: a block along z with a cylindrical channel cut into it over an arc.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "../shapes/TxShapeSupport.h"
#include "TxMatrix.h"
#include "TxSubdivision.h"
#include "TxTrackSupport.h"
#include "TxTracks.h"

using namespace TxShape;

namespace
{

constexpr float kPi = 3.1415927f;
constexpr std::int32_t kMinIterations = 5;
// This is higher than the limit used for the property, so a count of 8 can be stored, but
// RebuildMesh then returns and keeps the present mesh. Twelve steps over at most 360 degrees are
// 30 degrees each or less, so the sampling cannot jump over a whole quadrant.
constexpr std::int32_t kMinBuiltIterations = 12;
constexpr Color4 kWhite{1, 1, 1, 1};

// The quadrant of an angle in radians.
int Quadrant(float a)
{
    // A boundary angle belongs to the quadrant that it opens: exactly 90 degrees gives 1. A full
    // 360 degrees gives 3, not 0, so a complete circle ends in the last quadrant. Angles must not
    // be negative.
    if (a < 1.5707964f)
        return 0;
    if (a < 3.1415927f)
        return 1;
    if (a < 4.712389f)
        return 2;
    return 3;
}

struct Corner
{
    float x;
    float y;
};

TXVtx3 Vertex(float x, float y, float z, const VTriple& normal, float u, float v)
{
    TXVtx3 vertex{};
    vertex.pos = VTriple{x, y, z};
    vertex.normal = normal;
    vertex.u = u;
    vertex.v = v;
    vertex.color = kWhite;
    return vertex;
}

} // namespace

CTxPipe::CTxPipe()
    : CTxWorldObject(nullptr, "tumblemgr.dll", "_TumbleMgr_ScriptCreate", nullptr, "_TumbleMgr_ScriptDestroy", nullptr)
{
    SetFactoryNames(this, "Pipe");
}

CTxPipe::~CTxPipe()
{
    RemoveAllPolygons();
}

void CTxPipe::SetProperty(const char* name, const CTxVariant& value)
{
    // The property is stored before the rebuild, which reads all its sizes back through the
    // getters. The matrix is copied out first because the rebuild places the object anew from it.
    CTxWorldObject::SetProperty(name, value);
    if (NameIn(name, {"StartAngle", "EndAngle", "Radius", "Length", "Iterations"}))
    {
        float m[16];
        MatCopy(m, GetMatrix());
        RebuildMesh(m);
    }
}

int CTxPipe::OnPropertyChanging(const char* name, const CTxVariant& newValue, CTxVariant& adjusted)
{
    // The base class may refuse the change, and then nothing is clamped. Otherwise the checks
    // below work on the value it left in adjusted, not on newValue.
    if (!CTxObject::OnPropertyChanging(name, newValue, adjusted))
        return 0;
    if (NameIn(name, {"StartAngle", "EndAngle"}))
    {
        // A value that cannot be read as a number, or is NaN, becomes 0. Others are limited to one
        // turn: 400 becomes 360 and -30 becomes 0.
        double number = 0.0;
        float angle = 0.0f;
        if (ReadNumber(adjusted, number) && !std::isnan(number))
            angle = float(std::clamp(number, 0.0, 360.0));
        adjusted = angle;
    }
    else if (NameIn(name, {"Radius", "Length"}))
        ClampSize(adjusted, adjusted);
    else if (NameIn(name, {"Iterations"}))
        TxTrack::ClampSignedCount(adjusted, kMinIterations, adjusted);
    return 1;
}

float CTxPipe::GetStartAngle()
{
    return TxTrack::GetPlainFloat(this, "StartAngle");
}

void CTxPipe::SetStartAngle(float degrees)
{
    TxShape::SetFloat(this, "StartAngle", degrees, "Start Angle");
}

float CTxPipe::GetEndAngle()
{
    return TxTrack::GetPlainFloat(this, "EndAngle");
}

void CTxPipe::SetEndAngle(float degrees)
{
    TxShape::SetFloat(this, "EndAngle", degrees, "End Angle");
}

float CTxPipe::GetRadius()
{
    return TxTrack::GetPlainFloat(this, "Radius");
}

void CTxPipe::SetRadius(float radius)
{
    TxShape::SetFloat(this, "Radius", radius, "Radius (cm)");
}

float CTxPipe::GetLength()
{
    return TxTrack::GetPlainFloat(this, "Length");
}

void CTxPipe::SetLength(float length)
{
    TxShape::SetFloat(this, "Length", length, "Length (cm)");
}

std::int32_t CTxPipe::GetIterations()
{
    return TxTrack::GetSignedCount(this, "Iterations");
}

void CTxPipe::SetIterations(std::int32_t iterations)
{
    SetProperty("Iterations", CTxVariant(static_cast<long>(iterations)));
}

// Builds the cross-section at +z, mirrors it to -z, and joins the two halves with triangles before
// replacing the old part. Every check on the input comes ahead of RemoveAllPolygons, so a rejected
// value leaves the present mesh in place.
void CTxPipe::RebuildMesh(const float m[16])
{
    if (IsLoading() || GetModel() == nullptr)
        return;
    const float a0 = GetStartAngle() * kPi / 180.0f;
    const float a1 = GetEndAngle() * kPi / 180.0f;
    const float r = GetRadius();
    const float length = GetLength();
    const std::int32_t iterations = GetIterations();
    // The comparisons are negated on purpose: a NaN makes each of them false, so it is rejected
    // too. Writing a0 < 0.0f instead would let it through.
    if (!(a0 >= 0.0f) || !(a1 >= 0.0f) || !(r > 0.0f) || !(length > 0.0f) || !(a1 > a0) ||
        iterations < kMinBuiltIterations)
        return;
    // Counts in 64 bits: a part past the reach of 16-bit indices is not built.
    const std::uint64_t n = std::uint64_t(iterations);
    // One half holds three rows of n + 1 vertices and 16 wall slots, which is 3n + 19. With 12
    // iterations that is 55, or 110 for both halves.
    const std::uint64_t half = 3 * n + 19;
    if (2 * half > kTxShapeMaxVertices)
        return;
    const std::uint32_t v = static_cast<std::uint32_t>(half);
    const std::uint32_t count = static_cast<std::uint32_t>(n);
    const float d = (a1 - a0) / float(count);
    const float z = length / 2.0f;

    // The quadrant boxes and the top and bottom line of the caps.
    Corner lo[4];
    Corner hi[4];
    // The boxes start inside out, low corner at r and high corner at -r, so the first point sets
    // both corners. A quadrant the arc never enters stays inverted and fails the wall tests
    // further down.
    for (int j = 0; j < 4; ++j)
    {
        lo[j] = {r, r};
        hi[j] = {-r, -r};
    }
    float bottom = r;
    float top = -r;
    int current = Quadrant(a0);
    for (std::uint32_t k = 0; k <= count; ++k)
    {
        const float a = a0 + float(k) * d;
        const Corner p{r * std::cos(a), r * std::sin(a)};
        bottom = std::min(bottom, p.y);
        top = std::max(top, p.y);
        const int o = Quadrant(a);
        // Samples seldom land exactly on an axis. On a change of quadrant the box being left is
        // therefore extended to the axis crossing and the box being entered starts from it, so
        // that neighbouring walls meet. Going from 0 to 1, both boxes reach the point (0, r).
        if (o != current)
        {
            switch (current)
            {
            case 0:
                lo[0].x = 0;
                hi[0].y = r;
                break;
            case 1:
                lo[1].x = -r;
                lo[1].y = 0;
                break;
            case 2:
                hi[2].x = 0;
                lo[2].y = -r;
                break;
            default:
                hi[3].x = r;
                hi[3].y = 0;
                break;
            }
            switch (o)
            {
            case 0:
                hi[0].x = r;
                lo[0].y = 0;
                break;
            case 1:
                hi[1].x = 0;
                hi[1].y = r;
                break;
            case 2:
                lo[2].x = -r;
                hi[2].y = 0;
                break;
            default:
                lo[3].x = 0;
                lo[3].y = -r;
                break;
            }
            current = o;
            if (o <= 1)
                top = r;
            else
                bottom = -r;
        }
        lo[o] = {std::min(lo[o].x, p.x), std::min(lo[o].y, p.y)};
        hi[o] = {std::max(hi[o].x, p.x), std::max(hi[o].y, p.y)};
    }

    // The front half: channel A, inner cap C, outer cap B, then the 16 wall slots.
    TXVtx3 blank{};
    blank.color = kWhite;
    // All wall slots are allocated whether or not their wall gets built, which keeps every index
    // fixed. With 12 iterations A starts at 0, C at 13, B at 26 and the walls at 39; the back twin
    // of any vertex is v, here 55, further on.
    std::vector<TXVtx3> vertices(2 * std::size_t(v), blank);
    const std::uint32_t firstA = 0;
    const std::uint32_t firstC = count + 1;
    const std::uint32_t firstB = 2 * (count + 1);
    const std::uint32_t firstWall = 3 * (count + 1);
    const VTriple front{0, 0, -1};
    for (std::uint32_t k = 0; k <= count; ++k)
    {
        const float a = a0 + float(k) * d;
        const float x = r * std::cos(a);
        const float y = r * std::sin(a);
        // The channel is seen from within, so its normals point to the axis. The second texture
        // coordinate is the share of a full turn: 90 degrees gives 0.25.
        vertices[firstA + k] = Vertex(x, y, z, VTriple{-std::cos(a), -std::sin(a), 0}, 0, a / 6.2831855f);
        vertices[firstC + k] = Vertex(x, y, z, front, x / r * 0.5f + 0.5f, y / r * 0.5f + 0.5f);
        // The outer cap vertex keeps the x of its arc point but sits on the flat top or bottom
        // line, so the cap fills the space between the arc and that line.
        const float by = Quadrant(a) <= 1 ? top : bottom;
        vertices[firstB + k] = Vertex(x, by, z, front, x / r * 0.5f + 0.5f, by / r * 0.5f + 0.5f);
    }
    // Both lists have two entries per quadrant: 2 * j for the horizontal wall and 2 * j + 1 for
    // the vertical one. Each entry covers two vertex slots.
    std::vector<bool> made(8, false);
    std::vector<VTriple> wallNormals(8, VTriple{0, 0, 0});
    for (int j = 0; j < 4; ++j)
    {
        TXVtx3* pair = &vertices[firstWall + 4 * j];
        // The horizontal pair.
        bool horizontal = false;
        float y = 0.0f;
        VTriple normal{0, 0, 0};
        if ((j == 0 || j == 1) && hi[j].y > 0.0f)
        {
            horizontal = true;
            y = hi[j].y;
            normal = VTriple{0, 1, 0};
        }
        else if ((j == 2 || j == 3) && lo[j].y < 0.0f)
        {
            horizontal = true;
            y = lo[j].y;
            normal = VTriple{0, -1, 0};
        }
        // A box without width would give a wall without area, so its slots stay blank and made
        // stays false.
        if (horizontal && hi[j].x > lo[j].x)
        {
            pair[0] = Vertex(lo[j].x, y, z, normal, 0, lo[j].x / r * 0.5f + 0.5f);
            pair[1] = Vertex(hi[j].x, y, z, normal, 0, hi[j].x / r * 0.5f + 0.5f);
            made[2 * j] = true;
            wallNormals[2 * j] = normal;
        }
        // The vertical pair.
        float x = 0.0f;
        bool vertical = false;
        // The outer side is the low x for the left quadrants 1 and 2, and the high x for the right
        // quadrants 0 and 3.
        if ((j == 1 || j == 2) && lo[j].x < 0.0f && hi[j].y > lo[j].y)
        {
            vertical = true;
            x = lo[j].x;
            normal = VTriple{-1, 0, 0};
        }
        else if ((j == 0 || j == 3) && hi[j].x > 0.0f && hi[j].y > lo[j].y)
        {
            vertical = true;
            x = hi[j].x;
            normal = VTriple{1, 0, 0};
        }
        if (vertical)
        {
            pair[2] = Vertex(x, lo[j].y, z, normal, 0, lo[j].y / r * 0.5f + 0.5f);
            pair[3] = Vertex(x, hi[j].y, z, normal, 0, hi[j].y / r * 0.5f + 0.5f);
            made[2 * j + 1] = true;
            wallNormals[2 * j + 1] = normal;
        }
    }
    // The back half: a copy at -z with the normal's z negated; channel and made walls get u = 1.
    for (std::uint32_t i = 0; i < v; ++i)
    {
        TXVtx3 back = vertices[i];
        const bool wall = i >= firstWall;
        // Dividing the slot offset by 2 gives the wall's entry in made: offsets 4 and 5 belong to
        // entry 2, the horizontal wall of quadrant 1. Blank slots are copied unchanged.
        if (!wall || made[(i - firstWall) / 2])
        {
            back.pos.z = -back.pos.z;
            back.normal.z = -back.normal.z;
            if (i < firstC || wall)
                back.u = 1.0f;
        }
        vertices[v + i] = back;
    }

    std::vector<unsigned short> indices;
    // An upper bound: each step needs 6 indices for the channel and 12 for the two caps, and eight
    // walls need 6 each. Skipped quads only leave spare room.
    indices.reserve(18 * std::size_t(count) + 48);
    auto add = [&indices](std::uint32_t a, std::uint32_t b, std::uint32_t c)
    {
        // Narrowing to 16 bits loses nothing because the vertex total was checked against
        // kTxShapeMaxVertices before.
        indices.push_back(static_cast<unsigned short>(a));
        indices.push_back(static_cast<unsigned short>(b));
        indices.push_back(static_cast<unsigned short>(c));
    };
    for (std::uint32_t k = 0; k < count; ++k)
    {
        const std::uint32_t a = firstA + k;
        add(a, a + 1, v + a);
        add(v + a, a + 1, v + a + 1);
    }
    // A cap quad goes in only when it lies on one side of y = 0.
    auto oneSide = [&vertices](std::initializer_list<std::uint32_t> list)
    {
        // Where the outer row changes from the top line to the bottom line, a quad would stretch
        // across the channel opening; it has points on both sides and is dropped. The 0.01
        // tolerance accepts points that rounding puts just across the axis. The test needs the
        // circle still centred on y = 0, so it must run before the vertices are raised by r.
        bool below = true;
        bool above = true;
        for (std::uint32_t i : list)
        {
            below = below && vertices[i].pos.y <= 0.01f;
            above = above && vertices[i].pos.y >= -0.01f;
        }
        return below || above;
    };
    for (std::uint32_t k = 0; k < count; ++k)
    {
        const std::uint32_t b = firstB + k;
        const std::uint32_t c = firstC + k;
        if (oneSide({b, b + 1, c, c, b + 1, c + 1}))
        {
            add(b, b + 1, c);
            add(c, b + 1, c + 1);
        }
        if (oneSide({v + b, v + c, v + b + 1, v + c, v + c + 1, v + b + 1}))
        {
            // The back cap faces the opposite way, so its triangles run in the reverse order of
            // the front ones.
            add(v + b, v + c, v + b + 1);
            add(v + c, v + c + 1, v + b + 1);
        }
    }
    for (std::uint32_t pair = 0; pair < 8; ++pair)
    {
        if (!made[pair])
            continue;
        const std::uint32_t w = firstWall + 2 * pair;
        // The wall vertices run from low to high x or y, so one winding cannot suit all sides.
        // This order faces outward for walls looking up or left; the other branch serves those
        // looking down or right.
        if (wallNormals[pair].y > 0.0f || wallNormals[pair].x < 0.0f)
        {
            add(w, w + 1, v + w);
            add(v + w, w + 1, v + w + 1);
        }
        else
        {
            add(w, v + w, w + 1);
            add(v + w, v + w + 1, w + 1);
        }
    }

    // The lowest possible point to y = 0, centred in x and z over every vertex.
    double sumX = 0.0;
    double sumZ = 0.0;
    for (TXVtx3& vertex : vertices)
    {
        // The shift is r whatever the arc: with a radius of 10, an arc from 0 to 90 degrees has
        // its lowest point at y = 10, not 0. The sums are kept in double to limit rounding over
        // many vertices.
        vertex.pos.y += r;
        sumX += vertex.pos.x;
        sumZ += vertex.pos.z;
    }
    const float meanX = float(sumX / double(vertices.size()));
    const float meanZ = float(sumZ / double(vertices.size()));
    for (TXVtx3& vertex : vertices)
    {
        vertex.pos.x -= meanX;
        vertex.pos.z -= meanZ;
    }

    // The texture matrix lives with the part: without an editor module the new part gets the old one.
    float savedTexture[16];
    // Both the texture matrix and the info object are taken from the old part, so they must come
    // before RemoveAllPolygons.
    SaveTextureMatrix(this, savedTexture);
    CTxModelSubdivisionInfo info(this);
    RemoveAllPolygons();
    AddPolygon(static_cast<std::uint32_t>(vertices.size()), vertices.data(), static_cast<std::uint32_t>(indices.size()),
               indices.data(), &info);
    // The vertices were built around the local origin, and m puts the object back in its place
    // before physics volumes are generated.
    PlaceByResetAndTransform(this, m);
    GeneratePhysicsVolumes(1);
    TextureStep(this, length, length, savedTexture);
}
