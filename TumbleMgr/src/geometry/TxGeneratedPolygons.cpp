// Generated boxes and cylinders added to a world object's model part.
#include <cmath>
#include <vector>

#include "TxGeneratedMeshes.h"
#include "TxMatrix.h"
#include "TxWorldObject.h"

namespace
{

// Corner indices of the twelve triangles (0-3 the bottom, 4-7 the top) and each vertex's
// texture coordinates, in emission order.
constexpr int kBoxCorners[36] = {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6, 1, 5, 2, 2, 5, 6,
                                 0, 3, 4, 3, 7, 4, 0, 5, 1, 0, 4, 5, 3, 2, 6, 3, 6, 7};
// Entry v belongs to the same emitted vertex as kBoxCorners[v], so the two tables must be
// reordered together.
constexpr float kBoxUV[36][2] = {{1, 0}, {0, 0}, {0, 1}, {1, 0}, {0, 1}, {1, 1}, {0, 1}, {1, 0}, {1, 1},
                                 {0, 1}, {0, 0}, {1, 0}, {0, 0}, {0, 1}, {1, 0}, {1, 0}, {0, 1}, {1, 1},
                                 {0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 1}, {1, 0},
                                 {0, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
constexpr ZELDWORD kMaxCylinderSides = 1000;

VTriple Unit(VTriple v)
{
    VecNormalize(v);
    return v;
}

} // namespace

// Spans a box from the origin along p1, p2 and up, centres it, applies the optional matrix and
// adds it as 36 unindexed vertices. Corners are not shared between triangles, which lets each
// triangle carry its own flat normal. The corner order makes the normals point outwards when p1 x
// p2 points against up, as with p1 = x, p2 = z and up = y.
void AddBoxPolygons(CTxWorldObject* object, CTxModelSubdivisionInfo* info, const float* matrix, float width,
                    float length, float height, const VTriple& p1, const VTriple& p2, const VTriple& up)
{
    if (object == nullptr)
        return;
    VTriple corners[8];
    corners[0] = VTriple{0, 0, 0};
    corners[1] = VecScale(p1, width);
    corners[2] = VecAdd(VecScale(p1, width), VecScale(p2, length));
    corners[3] = VecScale(p2, length);
    for (int i = 0; i < 4; ++i)
        corners[4 + i] = VecAdd(corners[i], VecScale(up, height));
    VTriple low = corners[0];
    VTriple high = corners[0];
    for (const VTriple& c : corners)
    {
        low = VTriple{std::fmin(low.x, c.x), std::fmin(low.y, c.y), std::fmin(low.z, c.z)};
        high = VTriple{std::fmax(high.x, c.x), std::fmax(high.y, c.y), std::fmax(high.z, c.z)};
    }
    // Centring comes before the matrix, so a rotation turns the box about its middle. Sizes 2, 4
    // and 6 along x, z and y give the centre (1, 3, 2).
    const VTriple centre = VecScale(VecAdd(low, high), 0.5f);
    float identity[16];
    MatIdentity(identity);
    for (VTriple& c : corners)
    {
        c = VecSubtract(c, centre);
        MatTransformVertices(&c, &c, matrix != nullptr ? matrix : identity, 1);
    }
    TXVtx3 vertices[36];
    for (int t = 0; t < 12; ++t)
    {
        const VTriple& a = corners[kBoxCorners[3 * t]];
        const VTriple& b = corners[kBoxCorners[3 * t + 1]];
        const VTriple& c = corners[kBoxCorners[3 * t + 2]];
        // Taken from the already transformed corners, so the normal follows the matrix without a
        // separate step.
        const VTriple normal = Unit(VecCross(Unit(VecSubtract(b, a)), Unit(VecSubtract(c, a))));
        for (int k = 0; k < 3; ++k)
        {
            const int v = 3 * t + k;
            vertices[v] = TXVtx3{corners[kBoxCorners[v]], normal, kBoxUV[v][0], kBoxUV[v][1], {0, 0, 0, 0}};
        }
    }
    object->AddPolygon(36, vertices, 0, nullptr, info);
}

void AddCylinderPolygons(CTxWorldObject* object, CTxModelSubdivisionInfo* info, const float* matrix, ZELDWORD n,
                         float radius, float length, const VTriple& axis)
{
    // The lower bound matches BuildCylinderMesh, which would otherwise return early and leave
    // zeroed vertices to be added. At the upper bound there are 6000 vertices, so the highest
    // index, 5999, still fits in 16 bits.
    if (object == nullptr || n < 3 || n > kMaxCylinderSides)
        return;
    std::vector<TXVtx3> vertices(GetCylinderVertexCount(n));
    std::vector<ZELWORD> indices(GetCylinderIndexCount(n));
    BuildCylinderMesh(n, radius, length, axis, matrix, vertices.data(), indices.data());
    object->AddPolygon(static_cast<std::uint32_t>(vertices.size()), vertices.data(),
                       static_cast<std::uint32_t>(indices.size()), indices.data(), info);
}
