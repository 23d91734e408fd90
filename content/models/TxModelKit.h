// The geometry kit of the generated models: meshes of named parts built from boxes, bevelled
// boxes, cylinders, tubes, cones, spheres, lathes, profile extrusions and sweeps along arcs, each
// with its normals and texture coordinates. Everything here is plain arithmetic in a fixed order,
// so the same calls give the same floats on every build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace txmodel
{

struct Vec3
{
    float x = 0, y = 0, z = 0;
};

struct Vec2
{
    float u = 0, v = 0;
};

// An indexed triangle list.
struct Mesh
{
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<std::uint16_t> indices;

    std::size_t TriangleCount() const { return indices.size() / 3; }
    Mesh& Append(const Mesh& other);
    Mesh& Translate(Vec3 by);
    Mesh& Scale(Vec3 by);
    // Rotations by degrees about the axes through the origin (right-handed).
    Mesh& RotateX(float degrees);
    Mesh& RotateY(float degrees);
    Mesh& RotateZ(float degrees);
    // Texture coordinates from the x and y of each position: the rectangle (x0, y0)-(x1, y1)
    // maps onto (u0, v0)-(u1, v1), v growing downwards as in the pictures.
    Mesh& MapXY(float x0, float y0, float x1, float y1, Vec2 uv0, Vec2 uv1);
    // The smallest box holding every position (zero corners for an empty mesh).
    void Bounds(Vec3& minimum, Vec3& maximum) const;
};

// A 2D point of a profile: (across, up) for extrusions, (radius, height) for lathes.
using Profile = std::vector<Vec2>;

// An axis-aligned box between two corners: 24 corners, flat normals, each face mapped 0..1.
Mesh Box(Vec3 minimum, Vec3 maximum);
// A box whose four edges along x are cut at 45 degrees by bevel (a chamfered slab), faces flat.
Mesh BevelBox(Vec3 minimum, Vec3 maximum, float bevel);
// A closed cylinder about the y axis from y0 to y1.
Mesh Cylinder(float radius, float y0, float y1, int sides);
// A hollow tube about the y axis: outer and inner walls, rings at both ends.
Mesh Tube(float outer, float inner, float y0, float y1, int sides);
// A cone (or frustum) about the y axis from radius r0 at y0 to r1 at y1, closed at both ends.
Mesh Cone(float r0, float y0, float r1, float y1, int sides);
// A sphere about the origin.
Mesh Sphere(float radius, int rings, int sides);
// The profile (radius, height) turned about the y axis; smooth normals along the profile,
// a point with radius 0 closes the surface there.
Mesh Lathe(const Profile& profile, int sides, bool smooth = false);
// The closed profile (z across, y up; counter-clockwise seen from +x) drawn along x from x0 to
// x1, with flat walls and both ends capped (the caps are cut into ears, so a profile may be
// concave).
Mesh Extrude(const Profile& profile, float x0, float x1);
// Closed profiles of equal point counts at stations along x, joined by flat walls; the first and
// last are capped when asked.
struct Station
{
    float x = 0;
    Profile profile;
};
Mesh Loft(const std::vector<Station>& stations, bool capFirst, bool capLast);
// A square plate of half side `half` in the plane z = 0 facing +z, with a round hole of the
// radius through its middle (sides a multiple of 8, so the square's corners are rim points).
Mesh HolePlate(float half, float radius, int sides);
// A circle of the given radius swept along an arc of radius arcRadius about the centre, in the
// plane z = centre.z, from angle a0 to a1 degrees (0 along +x, 90 along +y); open ends. Inside
// turns the surface to face the sweep's axis (the wall of a bore).
Mesh SweepArc(float radius, Vec3 centre, float arcRadius, float a0, float a1, int steps, int sides,
              bool inside = false);

// Triangulates a simple polygon (either winding); indices into the polygon, counter-clockwise.
std::vector<std::uint16_t> Triangulate(const Profile& polygon);

} // namespace txmodel
