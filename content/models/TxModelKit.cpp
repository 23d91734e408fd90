/*
 * Turns profiles and sizes into indexed triangle meshes whose triangles run counter-clockwise seen
 * from the side they face. Two builders carry most shapes: Lathe turns a profile about the y axis
 * for the cylinder, tube, cone and sphere, and Loft joins sections along x for the extrusion and,
 * through it, the bevelled box. The box, the holed plate and the arc sweep place their vertices
 * directly. Vertices enter a new mesh through Put, which keeps positions, normals and texture
 * coordinates in step, and indices are 16-bit, so a mesh must stay within 65536 vertices. The Mesh
 * methods change the mesh in place; scaling and rotation work about the origin, so a part is
 * normally turned before it is moved.
 */
#include "TxModelKit.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace txmodel
{

namespace
{

constexpr double kPi = 3.14159265358979323846;

Vec3 Add(Vec3 a, Vec3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Vec3 Sub(Vec3 a, Vec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3 Mul(Vec3 a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}

// A zero vector comes back as zero instead of dividing by it; Loft relies on that to notice a
// triangle without area.
Vec3 Normalised(Vec3 a)
{
    const float length = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return length > 0 ? Mul(a, 1.0f / length) : a;
}

float Radians(float degrees)
{
    return float(double(degrees) * kPi / 180.0);
}

// Appends a vertex and answers its index.
std::uint16_t Put(Mesh& mesh, Vec3 position, Vec3 normal, Vec2 uv)
{
    mesh.positions.push_back(position);
    mesh.normals.push_back(normal);
    mesh.uvs.push_back(uv);
    return std::uint16_t(mesh.positions.size() - 1);
}

void Triangle(Mesh& mesh, std::uint16_t a, std::uint16_t b, std::uint16_t c)
{
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
}

// Counter-clockwise corners a, b, c, d seen from the side the normal points to.
void Quad(Mesh& mesh, std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d)
{
    Triangle(mesh, a, b, c);
    Triangle(mesh, a, c, d);
}

// The shoelace sum over all edges, the last one wrapping round to the first point. It is positive
// for counter-clockwise polygons: (0,0), (1,0), (1,1), (0,1) sums to 2 and gives 1. Triangulate
// and Loft use only the sign, to bring either winding to counter-clockwise.
double SignedArea(const Profile& polygon)
{
    double area = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i)
    {
        const Vec2 a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        area += double(a.u) * b.v - double(b.u) * a.v;
    }
    return area / 2;
}

// Positive when the way from o to a to b turns left, zero when the three lie on a line.
double Cross(Vec2 o, Vec2 a, Vec2 b)
{
    return (double(a.u) - o.u) * (double(b.v) - o.v) - (double(a.v) - o.v) * (double(b.u) - o.u);
}

// Expects a, b, c counter-clockwise. A point on an edge counts as inside, so Triangulate will not
// cut an ear that another corner touches.
bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c)
{
    return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}

// Rotates every position and normal: (a, b) of each is turned by the angle in its plane.
template <class Pick>
void Rotate(Mesh& mesh, float degrees, Pick pick)
{
    const double angle = double(Radians(degrees));
    const float c = float(std::cos(angle)), s = float(std::sin(angle));
    // The pick answers references into the vector, so assigning a and b writes the mesh. Both new
    // values are worked out first, because the second still needs the old a.
    auto turn = [&](Vec3& v) {
        auto [a, b] = pick(v);
        const float na = a * c - b * s, nb = a * s + b * c;
        a = na;
        b = nb;
    };
    for (Vec3& p : mesh.positions)
        turn(p);
    for (Vec3& n : mesh.normals)
        turn(n);
}

} // namespace

Mesh& Mesh::Append(const Mesh& other)
{
    // Taken before the positions grow, since it is the index the first appended vertex will get.
    // Onto a mesh of 24 vertices, index 3 of the other mesh becomes 27.
    const auto base = std::uint16_t(positions.size());
    positions.insert(positions.end(), other.positions.begin(), other.positions.end());
    normals.insert(normals.end(), other.normals.begin(), other.normals.end());
    uvs.insert(uvs.end(), other.uvs.begin(), other.uvs.end());
    for (std::uint16_t i : other.indices)
        indices.push_back(std::uint16_t(base + i));
    return *this;
}

Mesh& Mesh::Translate(Vec3 by)
{
    for (Vec3& p : positions)
        p = Add(p, by);
    return *this;
}

// No factor may be zero, because the normals divide by them. Stretching a slope along x makes it
// flatter in x, so its normal has to lean away from x; multiplying the normal like the positions
// would tilt it off the surface.
Mesh& Mesh::Scale(Vec3 by)
{
    for (Vec3& p : positions)
        p = {p.x * by.x, p.y * by.y, p.z * by.z};
    // Normals scale by the inverse, then are made unit again.
    for (Vec3& n : normals)
        n = Normalised({n.x / by.x, n.y / by.y, n.z / by.z});
    return *this;
}

Mesh& Mesh::RotateX(float degrees)
{
    Rotate(*this, degrees, [](Vec3& v) { return std::tie(v.y, v.z); });
    return *this;
}

Mesh& Mesh::RotateY(float degrees)
{
    // The order is z, x and not x, z: that keeps the turn right-handed, so 90 degrees takes +z to
    // +x, just as RotateZ takes +x to +y.
    Rotate(*this, degrees, [](Vec3& v) { return std::tie(v.z, v.x); });
    return *this;
}

Mesh& Mesh::RotateZ(float degrees)
{
    Rotate(*this, degrees, [](Vec3& v) { return std::tie(v.x, v.y); });
    return *this;
}

// The rectangle needs a width and a height other than zero. Positions outside it are carried on
// linearly, not clamped. With x0 = -1, x1 = 3 and u from 0.5 to 1, a position at x = 0 has s =
// 0.25 and gets u = 0.625.
Mesh& Mesh::MapXY(float x0, float y0, float x1, float y1, Vec2 uv0, Vec2 uv1)
{
    for (std::size_t i = 0; i < positions.size(); ++i)
    {
        const float s = (positions[i].x - x0) / (x1 - x0), t = (positions[i].y - y0) / (y1 - y0);
        uvs[i] = {uv0.u + (uv1.u - uv0.u) * s, uv0.v + (uv1.v - uv0.v) * t};
    }
    return *this;
}

void Mesh::Bounds(Vec3& minimum, Vec3& maximum) const
{
    // Starting from a real position, not from zero, keeps the origin out of the box when the mesh
    // lies away from it.
    minimum = maximum = positions.empty() ? Vec3{} : positions[0];
    for (const Vec3& p : positions)
    {
        minimum = {std::min(minimum.x, p.x), std::min(minimum.y, p.y), std::min(minimum.z, p.z)};
        maximum = {std::max(maximum.x, p.x), std::max(maximum.y, p.y), std::max(maximum.z, p.z)};
    }
}

Mesh Box(Vec3 minimum, Vec3 maximum)
{
    Mesh mesh;
    const float lo[3] = {minimum.x, minimum.y, minimum.z}, hi[3] = {maximum.x, maximum.y, maximum.z};
    for (int axis = 0; axis < 3; ++axis)
        for (int sign = -1; sign <= 1; sign += 2)
        {
            // u x v = the face's normal, so the corners below run counter-clockwise around it.
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            std::uint16_t at[4];
            for (int k = 0; k < 4; ++k)
            {
                float p[3], n[3] = {0, 0, 0};
                p[axis] = sign < 0 ? lo[axis] : hi[axis];
                p[u] = corners[k][0] < 0 ? lo[u] : hi[u];
                // On the negative faces v runs backwards, which mirrors the corners so that they
                // still go counter-clockwise seen from outside. The texture coordinates use the
                // unmirrored table, so the first corner has (0, 1) on either face.
                const float cv = corners[k][1] * float(sign);
                p[v] = cv < 0 ? lo[v] : hi[v];
                n[axis] = float(sign);
                at[k] = Put(mesh, {p[0], p[1], p[2]}, {n[0], n[1], n[2]},
                            {(corners[k][0] + 1) * 0.5f, 1 - (corners[k][1] + 1) * 0.5f});
            }
            Quad(mesh, at[0], at[1], at[2], at[3]);
        }
    return mesh;
}

Mesh BevelBox(Vec3 minimum, Vec3 maximum, float bevel)
{
    // The bevel must be above zero and below half of both the height and the depth. Otherwise
    // neighbouring points of the octagon coincide or cross, and the caps can no longer be cut into
    // ears.
    const float z0 = minimum.z, z1 = maximum.z, y0 = minimum.y, y1 = maximum.y, b = bevel;
    const Profile octagon = {{z0 + b, y0}, {z1 - b, y0}, {z1, y0 + b}, {z1, y1 - b},
                             {z1 - b, y1}, {z0 + b, y1}, {z0, y1 - b}, {z0, y0 + b}};
    return Extrude(octagon, minimum.x, maximum.x);
}

// The direction of the profile decides which way the surface faces: a segment running up faces
// away from the axis, one running outwards faces down. A closed solid therefore starts on the axis
// at the bottom, goes out, up and back in.
Mesh Lathe(const Profile& profile, int sides, bool smooth)
{
    Mesh mesh;
    // Outward normal of each segment in the (radius, height) plane: right of its direction.
    std::vector<Vec2> segmentNormals;
    // Distance along the profile up to each point, which spreads the texture by real length. A
    // cylinder of radius 1 and height 2 has segments of 1, 2 and 1, so its wall covers v from 0.75
    // down to 0.25.
    std::vector<float> along = {0};
    for (std::size_t i = 0; i + 1 < profile.size(); ++i)
    {
        const float dr = profile[i + 1].u - profile[i].u, dh = profile[i + 1].v - profile[i].v;
        const float length = std::sqrt(dr * dr + dh * dh);
        segmentNormals.push_back(length > 0 ? Vec2{dh / length, -dr / length} : Vec2{});
        along.push_back(along.back() + length);
    }
    // The fallback of 1 avoids dividing by zero when all points of the profile coincide.
    const float total = along.back() > 0 ? along.back() : 1;
    auto normalAt = [&](std::size_t segment, std::size_t point) {
        if (!smooth)
            return segmentNormals[segment];
        Vec2 sum = segmentNormals[segment];
        // The neighbour is the segment that shares this point. For the first point of segment 0
        // the subtraction wraps round, but the test below then fails before the value is used, and
        // the end of the profile keeps its single normal.
        const std::size_t other = point == segment ? segment - 1 : segment + 1;
        if (point == segment ? segment > 0 : other < segmentNormals.size())
            sum = {sum.u + segmentNormals[other].u, sum.v + segmentNormals[other].v};
        const float length = std::sqrt(sum.u * sum.u + sum.v * sum.v);
        return length > 0 ? Vec2{sum.u / length, sum.v / length} : sum;
    };
    for (std::size_t s = 0; s + 1 < profile.size(); ++s)
    {
        const Vec2 a = profile[s], b = profile[s + 1];
        // A repeated point gives a segment without length or normal, so it adds no surface. Cone
        // with r1 = 0 ends in such a segment.
        if (a.u == b.u && a.v == b.v)
            continue;
        const Vec2 na = normalAt(s, s), nb = normalAt(s, s + 1);
        // Each segment gets vertices of its own, so that an edge between two flat segments can
        // carry two different normals.
        const auto first = std::uint16_t(mesh.positions.size());
        // One column more than there are sides: the last lies on the first, but has u = 1 instead
        // of 0, so the picture does not run backwards across the seam.
        for (int i = 0; i <= sides; ++i)
        {
            const double angle = 2 * kPi * i / sides;
            const float sn = float(std::sin(angle)), cs = float(std::cos(angle));
            const float u = float(i) / float(sides);
            Put(mesh, {a.u * sn, a.v, a.u * cs}, {na.u * sn, na.v, na.u * cs}, {u, 1 - along[s] / total});
            Put(mesh, {b.u * sn, b.v, b.u * cs}, {nb.u * sn, nb.v, nb.u * cs}, {u, 1 - along[s + 1] / total});
        }
        for (int i = 0; i < sides; ++i)
        {
            // Each column puts its a vertex and then its b vertex, so a step of 2 leads to the
            // next column.
            const auto a0 = std::uint16_t(first + 2 * i), b0 = std::uint16_t(a0 + 1);
            const auto a1 = std::uint16_t(a0 + 2), b1 = std::uint16_t(a0 + 3);
            // A point on the axis makes one of the two triangles empty: it is left out.
            if (a.u != 0)
                Triangle(mesh, a0, a1, b1);
            if (b.u != 0)
                Triangle(mesh, a0, b1, b0);
        }
    }
    return mesh;
}

Mesh Cylinder(float radius, float y0, float y1, int sides)
{
    return Lathe({{0, y0}, {radius, y0}, {radius, y1}, {0, y1}}, sides);
}

Mesh Tube(float outer, float inner, float y0, float y1, int sides)
{
    // The profile returns to its first point. Its last segment runs down the inner radius, which
    // turns that wall towards the axis.
    return Lathe({{inner, y0}, {outer, y0}, {outer, y1}, {inner, y1}, {inner, y0}}, sides);
}

Mesh Cone(float r0, float y0, float r1, float y1, int sides)
{
    // The profile runs upwards, so that the surface faces out.
    if (y1 < y0)
        return Cone(r1, y1, r0, y0, sides);
    return Lathe({{0, y0}, {r0, y0}, {r1, y1}, {0, y1}}, sides);
}

Mesh Sphere(float radius, int rings, int sides)
{
    Profile half;
    for (int j = 0; j <= rings; ++j)
    {
        const double angle = kPi * j / rings;
        // The poles get an exact 0, because the sine of a rounded pi is not quite zero and Lathe
        // compares the radius with 0 to leave out empty triangles.
        half.push_back(
            {j == 0 || j == rings ? 0.0f : float(radius * std::sin(angle)), float(-radius * std::cos(angle))});
    }
    Mesh mesh = Lathe(half, sides, true);
    // On a sphere about the origin the direction of a position is its exact normal, better than
    // the averaged one Lathe gives.
    for (std::size_t i = 0; i < mesh.positions.size(); ++i)
        mesh.normals[i] = Normalised(mesh.positions[i]);
    return mesh;
}

// A polygon of n corners gives n - 2 triangles, so an octagon gives 6. Fewer than three corners
// give an empty list.
std::vector<std::uint16_t> Triangulate(const Profile& polygon)
{
    std::vector<std::uint16_t> order(polygon.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = std::uint16_t(i);
    // Only the working order is turned round; its entries still point into the caller's polygon.
    if (SignedArea(polygon) < 0)
        std::reverse(order.begin(), order.end());
    std::vector<std::uint16_t> triangles;
    // Ear clipping: a convex corner with no other corner inside its triangle is cut off.
    while (order.size() > 3)
    {
        bool cut = false;
        for (std::size_t i = 0; i < order.size() && !cut; ++i)
        {
            const std::size_t n = order.size();
            const std::uint16_t ia = order[(i + n - 1) % n], ib = order[i], ic = order[(i + 1) % n];
            const Vec2 a = polygon[ia], b = polygon[ib], c = polygon[ic];
            // Corners that bend inwards or lie on a straight line are no ears.
            if (Cross(a, b, c) <= 0)
                continue;
            bool empty = true;
            for (std::uint16_t k : order)
                if (k != ia && k != ib && k != ic && InTriangle(polygon[k], a, b, c))
                    empty = false;
            if (!empty)
                continue;
            triangles.insert(triangles.end(), {ia, ib, ic});
            // Taking out one corner changes its neighbours, so the search starts again from the
            // first corner.
            order.erase(order.begin() + long(i));
            cut = true;
        }
        // With no ear left, as when all points lie on a line, the triangles found so far are
        // dropped too. The caller sees an empty list, and a cap made from it has vertices but no
        // triangles.
        if (!cut)
            return {};
    }
    if (order.size() == 3)
        triangles.insert(triangles.end(), {order[0], order[1], order[2]});
    return triangles;
}

Mesh Loft(const std::vector<Station>& stations, bool capFirst, bool capLast)
{
    Mesh mesh;
    if (stations.size() < 2)
        return mesh;
    Profile profile = stations[0].profile;
    // Decided by the first station alone and applied to all of them, so every station must have
    // the same winding as well as the same number of points.
    const bool reversed = SignedArea(profile) < 0;
    auto point = [&](std::size_t station, std::size_t k) {
        const Profile& p = stations[station].profile;
        return reversed ? p[p.size() - 1 - k] : p[k];
    };
    const std::size_t count = profile.size();
    // Distances round the last station's outline set v for the walls at every station, so a corner
    // keeps its v along the whole loft even where the sections differ in size.
    std::vector<float> along = {0};
    for (std::size_t k = 0; k < count; ++k)
    {
        const Vec2 a = point(stations.size() - 1, k), b = point(stations.size() - 1, (k + 1) % count);
        along.push_back(along.back() + std::hypot(b.u - a.u, b.v - a.v));
    }
    // The stations must run towards greater x: the walls would face inwards otherwise, and a
    // length of zero would break the division for u.
    const float length = stations.back().x - stations.front().x;
    for (std::size_t s = 0; s + 1 < stations.size(); ++s)
        for (std::size_t k = 0; k < count; ++k)
        {
            const Vec2 a0 = point(s, k), b0 = point(s, (k + 1) % count);
            const Vec2 a1 = point(s + 1, k), b1 = point(s + 1, (k + 1) % count);
            const float x0 = stations[s].x, x1 = stations[s + 1].x;
            const Vec3 pa0{x0, a0.v, a0.u}, pb0{x0, b0.v, b0.u}, pa1{x1, a1.v, a1.u}, pb1{x1, b1.v, b1.u};
            // Counter-clockwise (z, y) with x running on: the wall faces away from the inside.
            Vec3 e1 = Sub(pa1, pa0), e2 = Sub(pb1, pa0);
            Vec3 normal = Normalised({e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x});
            // When the edge shrinks to a point at the far station, the first triangle has no area,
            // so the normal is taken from the other one.
            if (normal.x == 0 && normal.y == 0 && normal.z == 0)
            {
                e1 = Sub(pb1, pa0);
                e2 = Sub(pb0, pa0);
                normal = Normalised({e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x});
            }
            const float u0 = (x0 - stations.front().x) / length, u1 = (x1 - stations.front().x) / length;
            const float v0 = 1 - along[k] / along.back(), v1 = 1 - along[k + 1] / along.back();
            // Each wall has four vertices of its own, which keeps it flat-shaded against its
            // neighbours.
            const std::uint16_t i0 = Put(mesh, pa0, normal, {u0, v0}), i1 = Put(mesh, pa1, normal, {u1, v0});
            const std::uint16_t i2 = Put(mesh, pb1, normal, {u1, v1}), i3 = Put(mesh, pb0, normal, {u0, v1});
            // An edge of no length at one station leaves only the triangle that stands on the
            // other station's edge.
            if (!(a0.u == b0.u && a0.v == b0.v))
                Triangle(mesh, i0, i2, i3);
            if (!(a1.u == b1.u && a1.v == b1.v))
                Triangle(mesh, i0, i1, i2);
        }
    auto cap = [&](std::size_t station, float direction) {
        Profile section;
        for (std::size_t k = 0; k < count; ++k)
            section.push_back(point(station, k));
        const std::vector<std::uint16_t> triangles = Triangulate(section);
        float zMin = section[0].u, zMax = zMin, yMin = section[0].v, yMax = yMin;
        for (const Vec2& p : section)
        {
            zMin = std::min(zMin, p.u), zMax = std::max(zMax, p.u);
            yMin = std::min(yMin, p.v), yMax = std::max(yMax, p.v);
        }
        // The cap cannot share the wall vertices, because its normals point along x and its
        // picture is fitted to the section's own extent.
        const auto first = std::uint16_t(mesh.positions.size());
        for (const Vec2& p : section)
            Put(mesh, {stations[station].x, p.v, p.u}, {direction, 0, 0},
                {(p.u - zMin) / (zMax - zMin), 1 - (p.v - yMin) / (yMax - yMin)});
        // Counter-clockwise in (z, y) faces -x.
        for (std::size_t t = 0; t + 2 < triangles.size(); t += 3)
        {
            const auto a = std::uint16_t(first + triangles[t]), b = std::uint16_t(first + triangles[t + 1]);
            const auto c = std::uint16_t(first + triangles[t + 2]);
            if (direction < 0)
                Triangle(mesh, a, b, c);
            else
                Triangle(mesh, a, c, b);
        }
    };
    if (capFirst)
        cap(0, -1);
    if (capLast)
        cap(stations.size() - 1, 1);
    return mesh;
}

Mesh Extrude(const Profile& profile, float x0, float x1)
{
    return Loft({{x0, profile}, {x1, profile}}, true, true);
}

Mesh HolePlate(float half, float radius, int sides)
{
    Mesh mesh;
    for (int i = 0; i <= sides; ++i)
    {
        const double angle = 2 * kPi * i / sides;
        const float c = float(std::cos(angle)), s = float(std::sin(angle));
        // The square's rim point on the same ray.
        const float reach = half / std::max(std::fabs(c), std::fabs(s));
        // At 45 degrees the larger of cosine and sine is about 0.707, so reach is about 1.414
        // times half and the outer point falls on the corner (half, half). The radius must stay
        // below half, or the hole would break through the rim.
        const Vec3 inner{radius * c, radius * s, 0}, outer{reach * c, reach * s, 0};
        auto uv = [&](Vec3 p) { return Vec2{(p.x + half) / (2 * half), 1 - (p.y + half) / (2 * half)}; };
        Put(mesh, inner, {0, 0, 1}, uv(inner));
        Put(mesh, outer, {0, 0, 1}, uv(outer));
    }
    for (int i = 0; i < sides; ++i)
    {
        // Each ray puts its inner point before its outer one, so inner points have even indices
        // and outer points odd ones.
        const auto in0 = std::uint16_t(2 * i), out0 = std::uint16_t(in0 + 1);
        const auto in1 = std::uint16_t(in0 + 2), out1 = std::uint16_t(in0 + 3);
        Quad(mesh, in0, out0, out1, in1);
    }
    return mesh;
}

Mesh SweepArc(float radius, Vec3 centre, float arcRadius, float a0, float a1, int steps, int sides, bool inside)
{
    Mesh mesh;
    for (int s = 0; s <= steps; ++s)
    {
        const double angle = double(Radians(a0 + (a1 - a0) * float(s) / float(steps)));
        // Points from the arc's centre to the path. Together with z it spans the plane of the
        // swept circle, which therefore stays square to the path at each step.
        const Vec3 outward{float(std::cos(angle)), float(std::sin(angle)), 0};
        const Vec3 onPath = Add(centre, Mul(outward, arcRadius));
        for (int j = 0; j <= sides; ++j)
        {
            const double around = 2 * kPi * j / sides;
            const Vec3 normal = Add(Mul(outward, float(std::cos(around))), Vec3{0, 0, float(std::sin(around))});
            // The positions are the same for both values of inside; only the normal here and the
            // winding below change.
            Put(mesh, Add(onPath, Mul(normal, radius)), inside ? Mul(normal, -1) : normal,
                {float(s) / float(steps), 1 - float(j) / float(sides)});
        }
    }
    // The path's direction, then around: counter-clockwise about the outward normal when the
    // arc runs counter-clockwise.
    const bool flip = (a1 < a0) != inside;
    const int row = sides + 1;
    for (int s = 0; s < steps; ++s)
        for (int j = 0; j < sides; ++j)
        {
            // Vertices lie in rows of sides + 1, one row for each step. With 8 sides a row has 9,
            // so s = 1, j = 2 gives p = 11 and q = 20.
            const auto p = std::uint16_t(s * row + j), q = std::uint16_t((s + 1) * row + j);
            const auto r = std::uint16_t(q + 1), t = std::uint16_t(p + 1);
            // Running the arc clockwise and asking for the inside each turn the winding over, and
            // both together cancel out: 0 to 90 outside and 90 to 0 inside take the same corner
            // order.
            if (flip)
                Quad(mesh, p, t, r, q);
            else
                Quad(mesh, p, q, r, t);
        }
    return mesh;
}

} // namespace txmodel
