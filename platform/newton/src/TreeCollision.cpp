#include "TreeCollision.h"

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "Tuning.h"

namespace newton {
namespace {

// A flat triangle has a flat box; a body resting exactly on it keeps touching
// that box only within rounding, and the compound drops the contact whenever it
// does not. The box is padded so a resting body stays in contact.
class PaddedTriangle : public btTriangleShape {
public:
    using btTriangleShape::btTriangleShape;
    // Straight from the corners: Bullet's generic box asks the support function
    // six times, and the floor's boxes are asked for every step.
    void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override
    {
        const btVector3 pad(tuning::kTriangleBoundsPad, tuning::kTriangleBoundsPad, tuning::kTriangleBoundsPad);
        btVector3 a = t * m_vertices1[0], b = t * m_vertices1[1], c = t * m_vertices1[2];
        aabbMin = a;
        aabbMin.setMin(b);
        aabbMin.setMin(c);
        aabbMax = a;
        aabbMax.setMax(b);
        aabbMax.setMax(c);
        aabbMin -= pad;
        aabbMax += pad;
    }
};

}  // namespace

TreeCollision::TreeCollision(World& world) : Collision(world) {}

// The compounds refer to the triangles, so they go first.
TreeCollision::~TreeCollision()
{
    m_shape.reset();
    m_chunks.clear();
}

// A tree is built once: bodies made from it share the finished mesh.
void TreeCollision::beginBuild()
{
    if (m_shape) return;
    m_triangleShapes.clear();
    m_building = true;
}

void TreeCollision::addFace(int vertexCount, const float* vertices, int strideInBytes)
{
    if (!m_building || vertexCount < 3 || !vertices || strideInBytes < int(3 * sizeof(float))) return;
    auto corner = [&](int i) {
        float p[3];
        std::memcpy(p, reinterpret_cast<const char*>(vertices) + std::size_t(i) * strideInBytes, sizeof p);
        return btVector3(p[0], p[1], p[2]);
    };
    btVector3 first = corner(0);
    for (int i = 1; i + 1 < vertexCount; ++i) addTriangle(first, corner(i), corner(i + 1));
}

// GJK loses precision against triangles far larger than the convex it meets
// (a small box resting on one large floor triangle sinks or falls through), so
// long triangles are split at the middle of their longest edge until every
// edge is short.
void TreeCollision::addTriangle(const btVector3& a, const btVector3& b, const btVector3& c)
{
    btScalar area2 = (b - a).cross(c - a).length2();
    if (!(area2 > SIMD_EPSILON * SIMD_EPSILON) || !std::isfinite(area2)) return;
    btScalar ab = a.distance2(b), bc = b.distance2(c), ca = c.distance2(a);
    btScalar longest = btMax(ab, btMax(bc, ca));
    if (longest <= tuning::kMaxTriangleEdge * tuning::kMaxTriangleEdge) {
        auto triangle = std::make_unique<PaddedTriangle>(a, b, c);
        // The floor's surface is the triangle itself; the moving shape carries the margin.
        triangle->setMargin(0);
        m_triangleShapes.push_back(std::move(triangle));
        return;
    }
    if (longest == ab) {
        btVector3 m = (a + b) * btScalar(0.5);
        addTriangle(a, m, c);
        addTriangle(m, b, c);
    } else if (longest == bc) {
        btVector3 m = (b + c) * btScalar(0.5);
        addTriangle(a, b, m);
        addTriangle(a, m, c);
    } else {
        btVector3 m = (c + a) * btScalar(0.5);
        addTriangle(a, b, m);
        addTriangle(m, b, c);
    }
}

void TreeCollision::endBuild()
{
    if (!m_building) return;
    m_building = false;
    if (m_triangleShapes.empty()) return;
    // Chunks are the cells of a grid over the triangles' centres.
    std::map<std::array<long, 3>, std::vector<btTriangleShape*>> cells;
    for (auto& triangle : m_triangleShapes) {
        const btVector3* v = triangle->m_vertices1;
        btVector3 centre = (v[0] + v[1] + v[2]) / 3;
        std::array<long, 3> cell;
        for (int k = 0; k < 3; ++k) cell[k] = long(std::floor(centre[k] / tuning::kTreeChunkSize));
        cells[cell].push_back(triangle.get());
    }
    m_shape = std::make_unique<btCompoundShape>(true, int(cells.size()));
    for (auto& [cell, triangles] : cells) {
        auto chunk = std::make_unique<btCompoundShape>(true, int(triangles.size()));
        // Child transforms are identities: the corners are already in the mesh's space.
        for (btTriangleShape* triangle : triangles) chunk->addChildShape(btTransform::getIdentity(), triangle);
        m_shape->addChildShape(btTransform::getIdentity(), chunk.get());
        m_chunks.push_back(std::move(chunk));
    }
}

std::unique_ptr<BodyShape> TreeCollision::makeBodyShape() { return BodyShape::borrow(m_shape.get()); }

}  // namespace newton
