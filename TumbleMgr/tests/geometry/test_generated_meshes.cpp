// The generated sphere and cylinder: sizes, the poles and seam, winding, and the unit meshes the
// volumes draw.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TxGeneratedMeshes.h"
#include "TxMatrix.h"

namespace
{

struct Sphere
{
    std::vector<TXVtx3> vertices;
    std::vector<ZELWORD> indices;

    // The builder writes through bare pointers, so the vectors must have their full size first.
    // That size comes from the count functions, which ties counts and builder together in each
    // test that makes a sphere.
    Sphere(ZELDWORD n, float radius, int inward) : vertices(GetSphereVertexCount(n)), indices(GetSphereIndexCount(n))
    {
        BuildUVSphere(n, radius, vertices.data(), indices.data(), inward);
    }

    // The normal of triangle t from its winding.
    VTriple Winding(ZELDWORD t) const
    {
        const VTriple& a = vertices[indices[3 * t]].pos;
        const VTriple& b = vertices[indices[3 * t + 1]].pos;
        const VTriple& c = vertices[indices[3 * t + 2]].pos;
        // The cross product of two edges gives the direction the triangle faces; its length is
        // twice the area, so it is near zero for the collapsed triangles at a pole.
        return VecCross(VecSubtract(b, a), VecSubtract(c, a));
    }
};

struct Cylinder
{
    std::vector<TXVtx3> vertices;
    std::vector<ZELWORD> indices;

    // A null matrix leaves the positions unmapped, which is the default here.
    Cylinder(ZELDWORD n, float radius, float length, VTriple axis, const float* matrix = nullptr)
        : vertices(GetCylinderVertexCount(n)), indices(GetCylinderIndexCount(n))
    {
        BuildCylinderMesh(n, radius, length, axis, matrix, vertices.data(), indices.data());
    }
};

} // namespace

TEST(GeneratedMeshes, SphereSizes)
{
    // There are (n + 1) x (n + 1) vertices, as the seam and both poles are stored as full rows: 9
    // x 9 = 81. Each of the n x n cells has two triangles: 8 x 8 x 6 = 384 indices.
    EXPECT_EQ(GetSphereVertexCount(8), 81u);
    EXPECT_EQ(GetSphereIndexCount(8), 384u);
    EXPECT_EQ(GetSphereVertexCount(12), 169u);
    EXPECT_EQ(GetSphereIndexCount(12), 864u);
}

TEST(GeneratedMeshes, TheUnitSphereRunsFromPoleToPoleWoundOutwards)
{
    const Sphere sphere(12, 0.5f, 0);
    for (const TXVtx3& v : sphere.vertices)
    {
        EXPECT_NEAR(std::sqrt(VecDot(v.pos, v.pos)), 0.5f, 1e-4f);
        // For a position of length 0.5 the product reaches 0.5 when a unit normal is parallel to
        // it and points the same way.
        EXPECT_NEAR(VecDot(v.normal, v.pos), 0.5f, 1e-4f) << "unit normals pointing out";
        EXPECT_EQ(v.color.a, 1.0f);
    }
    EXPECT_NEAR(sphere.vertices.front().pos.y, 0.5f, 1e-6f);
    EXPECT_NEAR(sphere.vertices.back().pos.y, -0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(sphere.vertices[0].u, 1.0f);
    EXPECT_FLOAT_EQ(sphere.vertices[0].v, 1.0f);
    // Vertex 12 is the last of the 13 in the first row, so u falls from 1 to 0 around the sphere.
    // The row's vertices share the pole but differ in u.
    EXPECT_NEAR(sphere.vertices[12].u, 0.0f, 1e-5f);
    for (ZELWORD index : sphere.indices)
        ASSERT_LT(index, sphere.vertices.size());
    // The first cell's triangles (a, a + 1, b), (a + 1, b + 1, b).
    EXPECT_EQ(std::vector<ZELWORD>(sphere.indices.begin(), sphere.indices.begin() + 6),
              (std::vector<ZELWORD>{0, 1, 13, 1, 14, 13}));
    // A triangle away from the poles is wound with its normal pointing out.
    const ZELDWORD t = 2 * (5 * 12 + 3);
    const VTriple& corner = sphere.vertices[sphere.indices[3 * t]].pos;
    // The sphere is centred on the origin, so a corner's position serves as the outward direction.
    EXPECT_GT(VecDot(sphere.Winding(t), corner), 0.0f);

    const Sphere inward(12, 0.5f, 1);
    // The inward flag reverses the winding and the normals together; a change to one alone would
    // break lighting or culling.
    EXPECT_LT(VecDot(inward.Winding(t), corner), 0.0f);
    EXPECT_NEAR(VecDot(inward.vertices[40].normal, inward.vertices[40].pos), -0.5f, 1e-4f);
}

TEST(GeneratedMeshes, TheUnitCylinderOfTwelveSides)
{
    const Cylinder cylinder(12, 0.5f, 1.0f, VTriple{0, 1, 0});
    // Each cap has 12 vertices and each of the 12 side quads has 4 of its own: 24 + 48 = 72. A cap
    // is a fan of 10 triangles, so the indices are 2 x 30 + 12 x 6 = 132.
    ASSERT_EQ(cylinder.vertices.size(), 72u);
    ASSERT_EQ(cylinder.indices.size(), 132u);
    // Triangles of the two caps alternate, the second wound the other way because it faces the
    // opposite end.
    EXPECT_EQ(std::vector<ZELWORD>(cylinder.indices.begin(), cylinder.indices.begin() + 6),
              (std::vector<ZELWORD>{0, 2, 1, 12, 13, 14}));
    // The sides begin after the 60 cap indices and the 24 cap vertices.
    EXPECT_EQ(std::vector<ZELWORD>(cylinder.indices.begin() + 60, cylinder.indices.begin() + 66),
              (std::vector<ZELWORD>{24, 25, 26, 25, 27, 26}))
        << "the first side quad";
    for (ZELWORD index : cylinder.indices)
        ASSERT_LT(index, cylinder.vertices.size());
    // The ring along y is the circle (sin t, 0, cos t) of radius 0.5; the twelfth vertex lies on the
    // first (the seam).
    EXPECT_NEAR(cylinder.vertices[0].pos.z, 0.5f, 1e-6f);
    EXPECT_NEAR(cylinder.vertices[11].pos.x, cylinder.vertices[0].pos.x, 1e-4f);
    EXPECT_NEAR(cylinder.vertices[11].pos.z, cylinder.vertices[0].pos.z, 1e-4f);
    // Along y the ends lie at 0 and at the full length; the next test shows that along x they are
    // centred instead.
    EXPECT_FLOAT_EQ(cylinder.vertices[0].pos.y, 0.0f);
    EXPECT_FLOAT_EQ(cylinder.vertices[12].pos.y, 1.0f);
    EXPECT_FLOAT_EQ(cylinder.vertices[0].normal.y, -1.0f);
    EXPECT_FLOAT_EQ(cylinder.vertices[12].normal.y, 1.0f);
    EXPECT_NEAR(cylinder.vertices[24].normal.z, 1.0f, 1e-6f) << "side normals point out";
    EXPECT_FLOAT_EQ(cylinder.vertices[26].v, 1.0f);
    // Twelve vertices with the last on the seam leave 11 steps around the ring, so u grows by
    // 1/11.
    EXPECT_FLOAT_EQ(cylinder.vertices[25].u, 1.0f / 11.0f);
}

TEST(GeneratedMeshes, CylinderPositionsAreCentredAcrossTheAxisAndMapped)
{
    float lift[16];
    MatIdentity(lift);
    // Element 13 is the y translation, as the translation occupies elements 12 to 14.
    lift[13] = 10;
    const Cylinder along(6, 1.0f, 4.0f, VTriple{1, 0, 0}, lift);
    // Along x the positions move back by half the length; the matrix lifts them by 10.
    EXPECT_NEAR(along.vertices[0].pos.x, -2.0f, 1e-5f);
    // Six sides put the second cap's first vertex at index 6, and half of the length 4 gives x =
    // 2.
    EXPECT_NEAR(along.vertices[6].pos.x, 2.0f, 1e-5f);
    EXPECT_NEAR(along.vertices[0].pos.y, 10.0f, 1e-5f);
    EXPECT_FLOAT_EQ(along.vertices[0].normal.x, -1.0f) << "normals are not mapped";
}

TEST(GeneratedMeshes, TheUnitBoxCornersAndTriangles)
{
    std::vector<TXVtx3> vertices(kTxUnitBoxVertexCount);
    std::vector<ZELWORD> indices(kTxUnitBoxIndexCount);
    BuildUnitBox(vertices.data(), indices.data());
    EXPECT_FLOAT_EQ(vertices[0].pos.x, -0.5f);
    EXPECT_FLOAT_EQ(vertices[1].pos.x, 0.5f);
    // A corner's index encodes its signs, with bit 0 for x. Vertex 6 is binary 110, so it lies at
    // -x, +z and +y.
    EXPECT_FLOAT_EQ(vertices[2].pos.z, 0.5f) << "bit 1 is z";
    EXPECT_FLOAT_EQ(vertices[4].pos.y, 0.5f) << "bit 2 is y";
    EXPECT_FLOAT_EQ(vertices[6].normal.z, vertices[6].pos.z);
    EXPECT_EQ(vertices[7].color.a, 0.0f);
    EXPECT_EQ(std::vector<ZELWORD>(indices.begin(), indices.begin() + 6), (std::vector<ZELWORD>{0, 1, 2, 1, 3, 2}));
    EXPECT_EQ(std::vector<ZELWORD>(indices.end() - 3, indices.end()), (std::vector<ZELWORD>{5, 1, 0}));
    // Every triangle lies on one face of the cube: its three corners share a coordinate.
    for (ZELDWORD t = 0; t < 12; ++t)
    {
        const VTriple& a = vertices[indices[3 * t]].pos;
        const VTriple& b = vertices[indices[3 * t + 1]].pos;
        const VTriple& c = vertices[indices[3 * t + 2]].pos;
        // Exact comparison works because the corners are at exactly plus or minus 0.5. The last
        // triangle (5, 1, 0) shares z = -0.5.
        EXPECT_TRUE((a.x == b.x && b.x == c.x) || (a.y == b.y && b.y == c.y) || (a.z == b.z && b.z == c.z)) << t;
    }
}

TEST(GeneratedMeshes, TheUnitCylinderOfTheVolumes)
{
    std::vector<TXVtx3> vertices(kTxUnitCylinderVertexCount);
    std::vector<ZELWORD> indices(kTxUnitCylinderIndexCount);
    BuildUnitCylinder(vertices.data(), indices.data());
    EXPECT_EQ(std::vector<ZELWORD>(indices.begin(), indices.begin() + 6), (std::vector<ZELWORD>{0, 2, 1, 12, 13, 14}));
    EXPECT_EQ(std::vector<ZELWORD>(indices.begin() + 60, indices.begin() + 66),
              (std::vector<ZELWORD>{24, 25, 26, 25, 27, 26}));
    for (ZELWORD index : indices)
        ASSERT_LT(index, vertices.size());
    // This cylinder is centred on the origin in y, unlike the one BuildCylinderMesh makes along y.
    // The index layout is the same.
    EXPECT_FLOAT_EQ(vertices[0].pos.y, -0.5f);
    EXPECT_FLOAT_EQ(vertices[12].pos.y, 0.5f);
    EXPECT_FLOAT_EQ(vertices[0].pos.z, 0.5f);
    EXPECT_NEAR(vertices[11].pos.x, vertices[0].pos.x, 1e-5f) << "the twelfth vertex repeats the first";
    EXPECT_NEAR(vertices[11].pos.z, vertices[0].pos.z, 1e-5f);
    // v runs the other way from BuildCylinderMesh: 1 at vertex 24 and 0 at vertex 26.
    EXPECT_FLOAT_EQ(vertices[24].v, 1.0f);
    EXPECT_FLOAT_EQ(vertices[26].v, 0.0f);
    EXPECT_NEAR(vertices[24].normal.z, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(vertices[24].normal.y, 0.0f);
    // 0.25 is the radius 0.5 squared. It holds for the cap vertices too, so the caps are fans over
    // the rim with no centre vertex.
    for (const TXVtx3& v : vertices)
        EXPECT_NEAR(v.pos.x * v.pos.x + v.pos.z * v.pos.z, 0.25f, 1e-5f);
}
