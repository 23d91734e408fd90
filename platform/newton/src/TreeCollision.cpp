#include "TreeCollision.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "TriangleFeatures.h"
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

// The triangles, the chunks that group them and the top compound, built once from a face list.
struct TreeMesh {
    // Fans a face into triangles.
    void addFace(int vertexCount, const float* corners);
    void addCutTriangle(const btVector3& a, const btVector3& b, const btVector3& c);
    void addTriangle(const btVector3& a, const btVector3& b, const btVector3& c);
    // Marks the edges two triangles of one flat stretch or of a valley share, and
    // the corners all of whose edges are such, in the triangles' user indices
    // (TriangleFeatures.h).
    void markInternalFeatures();
    // Marks the features and groups the triangles into chunks under the top compound.
    void finish();

    // The compounds refer to the triangles, so they go first.
    ~TreeMesh()
    {
        m_shape.reset();
        m_chunks.clear();
    }

    std::vector<std::unique_ptr<btTriangleShape>> m_triangleShapes;
    std::vector<std::unique_ptr<btCompoundShape>> m_chunks;
    std::unique_ptr<btCompoundShape> m_shape;
};

namespace {

// The meshes built lately, the most recently used first, with the faces each was built from.
// Trees are built by whichever thread makes its world's bodies, so the list has its own lock.
class MeshCache {
public:
    std::shared_ptr<const TreeMesh> find(const std::vector<int>& counts, const std::vector<float>& corners)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry) {
            if (entry->counts != counts || entry->corners.size() != corners.size() ||
                std::memcmp(entry->corners.data(), corners.data(), corners.size() * sizeof(float)) != 0)
                continue;
            m_entries.splice(m_entries.begin(), m_entries, entry);
            return m_entries.front().mesh;
        }
        return nullptr;
    }

    void keep(const std::vector<int>& counts, const std::vector<float>& corners, std::shared_ptr<const TreeMesh> mesh)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_triangles += mesh->m_triangleShapes.size();
        m_entries.push_front({counts, corners, std::move(mesh)});
        // The oldest go first, but the newest stays whatever its size.
        while (m_triangles > std::size_t(tuning::kTreeMeshesKept) && m_entries.size() > 1) {
            m_triangles -= m_entries.back().mesh->m_triangleShapes.size();
            m_entries.pop_back();
        }
    }

private:
    struct Entry {
        std::vector<int> counts;
        std::vector<float> corners;
        std::shared_ptr<const TreeMesh> mesh;
    };
    std::mutex m_lock;
    std::list<Entry> m_entries;
    std::size_t m_triangles = 0;
};

MeshCache& meshCache()
{
    static MeshCache cache;
    return cache;
}

}  // namespace

TreeCollision::TreeCollision(World& world) : Collision(world) {}

TreeCollision::~TreeCollision() = default;

int TreeCollision::triangleCount() const
{
    return m_mesh ? int(m_mesh->m_triangleShapes.size()) : 0;
}

// A tree is built once: bodies made from it share the finished mesh.
void TreeCollision::beginBuild()
{
    if (m_mesh) return;
    m_faceCounts.clear();
    m_faceCorners.clear();
    m_building = true;
}

void TreeCollision::addFace(int vertexCount, const float* vertices, int strideInBytes)
{
    if (!m_building || vertexCount < 3 || !vertices || strideInBytes < int(3 * sizeof(float))) return;
    m_faceCounts.push_back(vertexCount);
    if (strideInBytes == int(3 * sizeof(float))) {
        m_faceCorners.insert(m_faceCorners.end(), vertices, vertices + 3 * std::size_t(vertexCount));
        return;
    }
    for (int i = 0; i < vertexCount; ++i) {
        float p[3];
        std::memcpy(p, reinterpret_cast<const char*>(vertices) + std::size_t(i) * strideInBytes, sizeof p);
        m_faceCorners.insert(m_faceCorners.end(), p, p + 3);
    }
}

void TreeMesh::addFace(int vertexCount, const float* corners)
{
    auto corner = [&](int i) { return btVector3(corners[3 * i], corners[3 * i + 1], corners[3 * i + 2]); };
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

void TreeMesh::addCutTriangle(const btVector3& a, const btVector3& b, const btVector3& c)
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
void TreeMesh::addTriangle(const btVector3& a, const btVector3& b, const btVector3& c)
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

namespace {

// Numbers the distinct corners of a mesh: corners within kTreeCornerWeld of one
// another get one number. Corners are kept in a grid of cells of that size, so a
// corner's match lies in its own cell or a neighbouring one.
class CornerNumbers {
public:
    // Room for the corners of this many triangles, so that the tables grow no more.
    explicit CornerNumbers(std::size_t triangles)
    {
        m_own.reserve(triangles);
        m_cells.reserve(triangles);
        m_known.reserve(triangles);
    }

    int numberOf(const btVector3& corner)
    {
        // A corner met again bit for bit that took a number of its own has it still: no corner
        // numbered since lies within the weld of it, since such a corner would have found it
        // (the cells and the distance are symmetric) and taken its number. Most corners are
        // shared by several triangles, and this spares them the search of 27 cells.
        const Bits bits = bitsOf(corner);
        const auto again = m_own.find(bits);
        if (again != m_own.end()) return again->second;
        // Coordinates beyond this many cells are left unmatched (their own number).
        constexpr btScalar kMaxCells = btScalar(1e12);
        Cell cell;
        for (int k = 0; k < 3; ++k) {
            const btScalar scaled = corner[k] / tuning::kTreeCornerWeld;
            if (!(btFabs(scaled) < kMaxCells)) return m_count++;
            cell[k] = std::int64_t(std::floor(scaled));
        }
        const btScalar reach2 = tuning::kTreeCornerWeld * tuning::kTreeCornerWeld;
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dz = -1; dz <= 1; ++dz) {
                    auto found = m_cells.find({cell[0] + dx, cell[1] + dy, cell[2] + dz});
                    if (found == m_cells.end()) continue;
                    for (int at = found->second.first; at >= 0; at = m_known[std::size_t(at)].next) {
                        const Numbered& known = m_known[std::size_t(at)];
                        if (known.corner.distance2(corner) <= reach2) return known.number;
                    }
                }
            }
        }
        // Appended to its cell's run, which is searched in the order the corners came.
        const int at = int(m_known.size());
        m_known.push_back({corner, m_count, -1});
        const auto [run, fresh] = m_cells.try_emplace(cell, Run{at, at});
        if (!fresh) {
            m_known[std::size_t(run->second.last)].next = at;
            run->second.last = at;
        }
        m_own.emplace(bits, m_count);
        return m_count++;
    }
    int count() const { return m_count; }

private:
    using Bits = std::array<std::uint32_t, 3>;
    struct BitsHash {
        std::size_t operator()(const Bits& b) const
        {
            return std::size_t(b[0] * 73856093u ^ b[1] * 19349663u ^ b[2] * 83492791u);
        }
    };
    static Bits bitsOf(const btVector3& corner)
    {
        static_assert(sizeof(btScalar) == sizeof(std::uint32_t), "a corner's bits are three floats");
        Bits bits;
        std::memcpy(bits.data(), corner.m_floats, sizeof bits);
        return bits;
    }

    using Cell = std::array<std::int64_t, 3>;
    struct CellHash {
        std::size_t operator()(const Cell& c) const
        {
            return std::size_t(std::uint64_t(c[0]) * 73856093u ^ std::uint64_t(c[1]) * 19349663u ^
                               std::uint64_t(c[2]) * 83492791u);
        }
    };
    // The corners with a number of their own, each cell's a run linked by next (-1 ends it).
    struct Numbered {
        btVector3 corner;
        int number;
        int next;
    };
    struct Run {
        int first, last;
    };
    std::vector<Numbered> m_known;
    std::unordered_map<Cell, Run, CellHash> m_cells;
    // The corners that took a number of their own, by their bits.
    std::unordered_map<Bits, int, BitsHash> m_own;
    int m_count = 0;
};

// One side of a triangle, by the numbers of its ends (lower first).
struct Side {
    std::uint64_t key;
    int triangle;
    int edge;
};

std::uint64_t sideKey(int a, int b)
{
    return std::uint64_t(std::uint32_t(std::min(a, b))) << 32 | std::uint32_t(std::max(a, b));
}

btVector3 unitNormal(const btTriangleShape& t)
{
    const btVector3* v = t.m_vertices1;
    return (v[1] - v[0]).cross(v[2] - v[0]).normalized();
}

// The part of the way from a triangle's edge to its third corner that is across the edge.
btVector3 acrossEdge(const btTriangleShape& t, int edge)
{
    const btVector3* v = t.m_vertices1;
    const btVector3 along = v[(edge + 1) % 3] - v[edge];
    const btVector3 d = v[(edge + 2) % 3] - v[edge];
    return d - along * (d.dot(along) / along.length2());
}

// Whether two triangles sharing an edge lie on the two sides of that edge (not
// folded onto each other).
bool onTwoSides(const btTriangleShape& a, int edgeA, const btTriangleShape& b, int edgeB)
{
    return acrossEdge(a, edgeA).dot(acrossEdge(b, edgeB)) < 0;
}

// Whether two triangles sharing an edge lie in one plane within kFlatEdgeCosine,
// on the two sides of that edge. Either may face either way: the contacts of a
// mesh triangle take both sides.
bool flatAcross(const btTriangleShape& a, int edgeA, const btTriangleShape& b, int edgeB)
{
    if (!(btFabs(unitNormal(a).dot(unitNormal(b))) >= tuning::kFlatEdgeCosine)) return false;
    return onTwoSides(a, edgeA, b, edgeB);
}

// Whether two triangles on the two sides of their shared edge bend away from
// one plane by less than kValleyBendCosine allows (whichever way they face).
bool gentleBend(const btTriangleShape& a, int edgeA, const btTriangleShape& b, int edgeB)
{
    return -acrossEdge(a, edgeA).normalized().dot(acrossEdge(b, edgeB).normalized()) >= tuning::kValleyBendCosine;
}

// Whether b, across a's edge, rises towards `side` (a direction off a's plane),
// so that seen from there the two make a valley. Only a gentle valley counts:
// a body past a steep one's edge (by a wall's foot, or leaving a bore's mouth)
// may lie outside the valley, where the edge is the surface's own.
bool risesTowards(const btTriangleShape& a, int edgeA, const btTriangleShape& b, int edgeB, const btVector3& side)
{
    const btVector3 apex = b.m_vertices1[(edgeB + 2) % 3];
    return (apex - a.m_vertices1[edgeA]).dot(side) > 0;
}

// One edge of the mesh: the run of sorted sides with its key, and whether it
// is an edge two triangles share in one flat stretch.
struct Edge {
    std::size_t first, end;
    bool flat;
};

using Triangles = std::vector<std::unique_ptr<btTriangleShape>>;

// A corner of a triangle, seen from its side facing `side`, is no corner of the
// surface when every edge that ends at it joins two triangles that lie flat or
// make a valley seen from there. The other triangles are seen from their side
// that faces the same way; one turned nearly edge-on to it counts as a real edge.
bool valleyCorner(const Triangles& triangles, const std::vector<Side>& sides, const std::vector<Edge>& edges,
                  const int* cornerEdges, const int* cornerEdgesEnd, const btVector3& side)
{
    for (const int* at = cornerEdges; at != cornerEdgesEnd; ++at) {
        const int e = *at;
        const Edge& edge = edges[std::size_t(e)];
        if (edge.flat) continue;
        if (edge.end - edge.first != 2) return false;
        const Side& x = sides[edge.first];
        const Side& y = sides[edge.first + 1];
        const btTriangleShape& a = *triangles[std::size_t(x.triangle)];
        const btTriangleShape& b = *triangles[std::size_t(y.triangle)];
        btVector3 facing = unitNormal(a);
        const btScalar towards = facing.dot(side);
        if (!(btFabs(towards) >= tuning::kValleyFacingCosine)) return false;
        if (towards < 0) facing = -facing;
        if (!onTwoSides(a, x.edge, b, y.edge) || !gentleBend(a, x.edge, b, y.edge) ||
            !risesTowards(a, x.edge, b, y.edge, facing))
            return false;
    }
    return true;
}

}  // namespace

void TreeMesh::markInternalFeatures()
{
    CornerNumbers numbers(m_triangleShapes.size());
    std::vector<std::array<int, 3>> corners(m_triangleShapes.size());
    std::vector<Side> sides;
    sides.reserve(3 * m_triangleShapes.size());
    for (std::size_t t = 0; t < m_triangleShapes.size(); ++t) {
        std::array<int, 3>& c = corners[t];
        for (int k = 0; k < 3; ++k) c[k] = numbers.numberOf(m_triangleShapes[t]->m_vertices1[k]);
        // A sliver whose corners meet lies along the edges of its neighbours.
        if (c[0] == c[1] || c[1] == c[2] || c[2] == c[0]) continue;
        for (int e = 0; e < 3; ++e) sides.push_back({sideKey(c[e], c[(e + 1) % 3]), int(t), e});
    }
    std::sort(sides.begin(), sides.end(), [](const Side& x, const Side& y) {
        return x.key != y.key ? x.key < y.key : x.triangle != y.triangle ? x.triangle < y.triangle : x.edge < y.edge;
    });

    std::vector<int> features(m_triangleShapes.size(), 0);
    // A corner is inside a flat stretch when every edge that ends at it is.
    std::vector<char> flatCorner(std::size_t(numbers.count()), 1);
    std::vector<Edge> edges;
    for (std::size_t first = 0; first < sides.size();) {
        std::size_t end = first + 1;
        while (end < sides.size() && sides[end].key == sides[first].key) ++end;
        const Side& x = sides[first];
        const Side& y = sides[end - 1];
        const btTriangleShape& a = *m_triangleShapes[std::size_t(x.triangle)];
        const btTriangleShape& b = *m_triangleShapes[std::size_t(y.triangle)];
        const bool pair = end - first == 2;
        const bool flat = pair && flatAcross(a, x.edge, b, y.edge);
        if (flat) {
            features[std::size_t(x.triangle)] |= triangle_features::kInternalEdge0 << x.edge;
            features[std::size_t(y.triangle)] |= triangle_features::kInternalEdge0 << y.edge;
        } else {
            flatCorner[std::size_t(x.key >> 32)] = 0;
            flatCorner[std::size_t(x.key & 0xffffffffu)] = 0;
            if (pair && onTwoSides(a, x.edge, b, y.edge) && gentleBend(a, x.edge, b, y.edge)) {
                // Each triangle sees a valley on the side the other rises towards.
                const bool aFront = risesTowards(a, x.edge, b, y.edge, unitNormal(a));
                const bool bFront = risesTowards(b, y.edge, a, x.edge, unitNormal(b));
                features[std::size_t(x.triangle)] |=
                    (aFront ? triangle_features::kValleyEdgeFront0 : triangle_features::kValleyEdgeBack0) << x.edge;
                features[std::size_t(y.triangle)] |=
                    (bFront ? triangle_features::kValleyEdgeFront0 : triangle_features::kValleyEdgeBack0) << y.edge;
            }
        }
        edges.push_back({first, end, flat});
        first = end;
    }
    // The edges ending at each corner, one run per corner: cornerEdges[cornerStart[c]] up to
    // cornerEdges[cornerStart[c + 1]].
    std::vector<int> cornerStart(std::size_t(numbers.count()) + 1, 0);
    for (const Edge& edge : edges) {
        const std::uint64_t key = sides[edge.first].key;
        ++cornerStart[std::size_t(key >> 32) + 1];
        ++cornerStart[std::size_t(key & 0xffffffffu) + 1];
    }
    for (std::size_t c = 1; c < cornerStart.size(); ++c) cornerStart[c] += cornerStart[c - 1];
    std::vector<int> cornerEdges(std::size_t(cornerStart.back()));
    {
        std::vector<int> filled(cornerStart.begin(), cornerStart.end() - 1);
        for (std::size_t e = 0; e < edges.size(); ++e) {
            const std::uint64_t key = sides[edges[e].first].key;
            cornerEdges[std::size_t(filled[std::size_t(key >> 32)]++)] = int(e);
            cornerEdges[std::size_t(filled[std::size_t(key & 0xffffffffu)]++)] = int(e);
        }
    }
    for (std::size_t t = 0; t < m_triangleShapes.size(); ++t) {
        const std::array<int, 3>& c = corners[t];
        if (c[0] == c[1] || c[1] == c[2] || c[2] == c[0]) {
            features[t] = triangle_features::kSliver;
            m_triangleShapes[t]->setUserIndex(features[t]);
            continue;
        }
        const btVector3 normal = unitNormal(*m_triangleShapes[t]);
        for (int k = 0; k < 3; ++k) {
            const std::size_t corner = std::size_t(c[k]);
            if (flatCorner[corner]) {
                features[t] |= triangle_features::kInternalCorner0 << k;
                continue;
            }
            const int* from = cornerEdges.data() + cornerStart[corner];
            const int* to = cornerEdges.data() + cornerStart[corner + 1];
            if (valleyCorner(m_triangleShapes, sides, edges, from, to, normal))
                features[t] |= triangle_features::kValleyCornerFront0 << k;
            if (valleyCorner(m_triangleShapes, sides, edges, from, to, -normal))
                features[t] |= triangle_features::kValleyCornerBack0 << k;
        }
        m_triangleShapes[t]->setUserIndex(features[t]);
    }
}

void TreeMesh::finish()
{
    markInternalFeatures();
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

void TreeCollision::endBuild()
{
    if (!m_building) return;
    m_building = false;
    std::shared_ptr<const TreeMesh> mesh = meshCache().find(m_faceCounts, m_faceCorners);
    if (!mesh) {
        auto built = std::make_shared<TreeMesh>();
        const float* corners = m_faceCorners.data();
        for (int count : m_faceCounts) {
            built->addFace(count, corners);
            corners += 3 * count;
        }
        if (built->m_triangleShapes.empty()) return;
        built->finish();
        mesh = built;
        meshCache().keep(m_faceCounts, m_faceCorners, mesh);
    }
    m_mesh = std::move(mesh);
    m_faceCounts = {};
    m_faceCorners = {};
}

std::unique_ptr<BodyShape> TreeCollision::makeBodyShape()
{
    return BodyShape::borrow(m_mesh ? m_mesh->m_shape.get() : nullptr);
}

}  // namespace newton
