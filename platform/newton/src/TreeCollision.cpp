#include "TreeCollision.h"

#include <algorithm>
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
    for (int i = 1; i + 1 < vertexCount; ++i) addCutTriangle(first, corner(i), corner(i + 1));
}

namespace {

// Keeps the part of a convex polygon where coordinate `axis` is at least `bound`
// (side +1) or at most `bound` (side -1). Points made on the line lie exactly on it.
void clipPolygon(std::vector<btVector3>& polygon, int axis, btScalar bound, btScalar side,
                 std::vector<btVector3>& scratch)
{
    scratch.clear();
    const std::size_t n = polygon.size();
    for (std::size_t i = 0; i < n; ++i) {
        const btVector3& a = polygon[i];
        const btVector3& b = polygon[(i + 1) % n];
        btScalar da = side * (a[axis] - bound), db = side * (b[axis] - bound);
        if (da >= 0) scratch.push_back(a);
        if ((da >= 0) != (db >= 0)) {
            btVector3 cut = a + (b - a) * (da / (da - db));
            cut[axis] = bound;
            scratch.push_back(cut);
        }
    }
    polygon.swap(scratch);
}

}  // namespace

// A long thin triangle split only along its longest edge turns into a fan of
// slivers, and a body resting anywhere on it overlaps dozens of them: one
// contact manifold each, every step. Cutting by a grid in the plane the face
// faces most keeps the pieces compact, so a resting body meets one to four.
// Grid cells one triangle may be cut into; coordinates of the grid stay below it too.
constexpr double kMaxCells = 1e6;

void TreeCollision::addCutTriangle(const btVector3& a, const btVector3& b, const btVector3& c)
{
    btVector3 normal = (b - a).cross(c - a);
    if (!(normal.length2() > SIMD_EPSILON * SIMD_EPSILON) || !std::isfinite(normal.length2())) return;
    const int up = normal.absolute().maxAxis();
    const int axes[2] = {(up + 1) % 3, (up + 2) % 3};
    const btScalar cell = tuning::kTreeCellSize;
    long first[2], last[2];
    double cells = 1;
    for (int k = 0; k < 2; ++k) {
        double lo = btMin(a[axes[k]], btMin(b[axes[k]], c[axes[k]])) / cell;
        double hi = btMax(a[axes[k]], btMax(b[axes[k]], c[axes[k]])) / cell;
        // Far outside any level: left whole rather than cut into countless pieces.
        if (!(std::fabs(lo) < kMaxCells && std::fabs(hi) < kMaxCells)) {
            addTriangle(a, b, c);
            return;
        }
        first[k] = long(std::floor(lo));
        last[k] = std::max(long(std::ceil(hi)) - 1, first[k]);
        cells *= double(last[k] - first[k] + 1);
    }
    if (cells == 1 || cells > kMaxCells) {
        addTriangle(a, b, c);
        return;
    }
    std::vector<btVector3> piece, scratch;
    for (long i = first[0]; i <= last[0]; ++i) {
        for (long j = first[1]; j <= last[1]; ++j) {
            piece = {a, b, c};
            clipPolygon(piece, axes[0], btScalar(i) * cell, 1, scratch);
            clipPolygon(piece, axes[0], btScalar(i + 1) * cell, -1, scratch);
            clipPolygon(piece, axes[1], btScalar(j) * cell, 1, scratch);
            clipPolygon(piece, axes[1], btScalar(j + 1) * cell, -1, scratch);
            for (std::size_t k = 1; k + 1 < piece.size(); ++k) addTriangle(piece[0], piece[k], piece[k + 1]);
        }
    }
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

std::unique_ptr<BodyShape> TreeCollision::makeBodyShape()
{
    return BodyShape::borrow(m_shape.get());
}

}  // namespace newton
