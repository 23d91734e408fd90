// Optimised faces of a partition: triangles grouped by plane, then adjacent triangles of a plane
// merged into convex polygons.
#include <algorithm>
#include <cmath>
#include <vector>

#include "zelMath.h"
#include "zelVFace.h"
#include "zelVVertexBuffer.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"
#include "zelVVtxBufferLock.h"

namespace
{

// Triangles join a set when each plane value agrees to this much.
constexpr float kPlaneTolerance = 0.001f;
// Sides are shared when their corners agree to this much on every axis.
constexpr float kSharedCornerTolerance = 0.001f;
// A triangle of a larger set with two corners this close on every axis is dropped.
constexpr float kDegenerateTolerance = 0.00001f;

// Gives the zero vector instead of dividing when the length is zero or not finite, so callers get
// a harmless zero turn or zero normal.
VTriple Normalise(const VTriple& v)
{
    const float lengthSquared = v.x * v.x + v.y * v.y + v.z * v.z;
    // Written as a negated comparison so that NaN, which fails every comparison, is caught along
    // with zero.
    if (!(lengthSquared > 0.0f) || !std::isfinite(lengthSquared))
        return VTriple{0.0f, 0.0f, 0.0f};
    const float scale = InvSqrt(lengthSquared);
    return VTriple{v.x * scale, v.y * scale, v.z * scale};
}

bool Near(const VTriple& a, const VTriple& b, float tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

// The normals are compared with their signs, so two triangles in one plane but facing opposite
// ways stay in separate sets.
bool SamePlane(const Plane4& p, const Plane4& q)
{
    return std::fabs(p.a - q.a) <= kPlaneTolerance && std::fabs(p.b - q.b) <= kPlaneTolerance &&
           std::fabs(p.c - q.c) <= kPlaneTolerance && std::fabs(p.d - q.d) <= kPlaneTolerance;
}

// A plane and the triangles lying in it.
struct ZelTriangleSet
{
    // Taken from the first triangle of the set and not updated as others join, so the set cannot
    // drift away from it step by step.
    Plane4 plane;
    // Triangle numbers count triples in the filtered corner array, not in the list's own indices:
    // triangle t has its corners at 3t, 3t + 1 and 3t + 2.
    std::vector<ZELDWORD> triangles;
};

// One side of a polygon: from corner to corner (local vertex numbers).
struct ZelTmpEdge
{
    ZELWORD from;
    ZELWORD to;
};

using Outline = std::vector<ZelTmpEdge>;

// Keeps a pointer to the positions and a reference to the corners, so both must outlive the
// builder.
class FaceBuilder
{
public:
    FaceBuilder(const VTriple* positions, const std::vector<ZELWORD>& corners, const Plane4& plane)
        : m_pPositions(positions), m_Corners(corners), m_Normal{plane.a, plane.b, plane.c}
    {
    }

    // The outlines left after merging the set's triangles in order.
    std::vector<Outline> Merge(const std::vector<ZELDWORD>& triangles) const
    {
        std::vector<Outline> polygons;
        polygons.reserve(triangles.size());
        for (ZELDWORD t : triangles)
        {
            const ZELWORD a = m_Corners[3 * t], b = m_Corners[3 * t + 1], c = m_Corners[3 * t + 2];
            const VTriple& pa = m_pPositions[a];
            const VTriple& pb = m_pPositions[b];
            const VTriple& pc = m_pPositions[c];
            if (Near(pb, pa, kDegenerateTolerance) || Near(pc, pa, kDegenerateTolerance) ||
                Near(pb, pc, kDegenerateTolerance))
                continue;
            // The sides follow the triangle's winding and form a closed loop. Merging and the
            // convexity test both depend on that order.
            polygons.push_back(Outline{{a, b}, {b, c}, {c, a}});
        }
        // Two polygons share a side only when their boxes meet: polygons far apart are passed
        // over without comparing their sides.
        std::vector<Box> boxes;
        boxes.reserve(polygons.size());
        for (const Outline& outline : polygons)
            boxes.push_back(BoxOf(outline));
        std::vector<bool> alive(polygons.size(), true);
        Outline merged;
        for (std::size_t a = 0; a < polygons.size(); ++a)
        {
            if (!alive[a])
                continue;
            // One pass in which polygon a grows as it absorbs later ones. Each b is tried once,
            // against a as it stands at that moment, so the order of the triangles affects the
            // result.
            for (std::size_t b = a + 1; b < polygons.size(); ++b)
            {
                if (!alive[b] || !boxes[a].Meets(boxes[b]))
                    continue;
                if (TryMerge(polygons[a], polygons[b], merged))
                {
                    // The swap leaves the old outline in merged, which is scratch storage that
                    // TryMerge clears before filling it again.
                    polygons[a].swap(merged);
                    // The joined box covers both polygons, so the box test cannot pass over a
                    // later polygon that touches the grown outline.
                    boxes[a].Add(boxes[b]);
                    alive[b] = false;
                }
            }
        }
        std::vector<Outline> left;
        for (std::size_t i = 0; i < polygons.size(); ++i)
            if (alive[i])
                left.push_back(std::move(polygons[i]));
        return left;
    }

private:
    struct Box
    {
        VTriple low;
        VTriple high;

        // The boxes are widened by the same tolerance that side matching uses. A smaller one could
        // reject polygons whose corners still count as shared.
        bool Meets(const Box& other) const
        {
            const float t = kSharedCornerTolerance;
            return low.x <= other.high.x + t && other.low.x <= high.x + t && low.y <= other.high.y + t &&
                   other.low.y <= high.y + t && low.z <= other.high.z + t && other.low.z <= high.z + t;
        }

        void Add(const Box& other)
        {
            low = VTriple{std::min(low.x, other.low.x), std::min(low.y, other.low.y), std::min(low.z, other.low.z)};
            high =
                VTriple{std::max(high.x, other.high.x), std::max(high.y, other.high.y), std::max(high.z, other.high.z)};
        }
    };

    // In a closed loop every corner starts one side, so the starting corners are enough. The
    // outline must not be empty, as the box begins at its first corner.
    Box BoxOf(const Outline& outline) const
    {
        Box box{m_pPositions[outline[0].from], m_pPositions[outline[0].from]};
        for (const ZelTmpEdge& side : outline)
            box.Add(Box{m_pPositions[side.from], m_pPositions[side.from]});
        return box;
    }

    // The outline of a and b joined along their first shared side, when it is a convex polygon.
    bool TryMerge(const Outline& a, const Outline& b, Outline& merged) const
    {
        // Neighbours with the same winding run along their shared side in opposite directions, so
        // the end of b's side is matched with the start of a's. Positions are compared, not
        // numbers, because one point may be stored as several vertices.
        for (std::size_t j = 0; j < b.size(); ++j)
            for (std::size_t i = 0; i < a.size(); ++i)
            {
                if (!Near(m_pPositions[b[j].to], m_pPositions[a[i].from], kSharedCornerTolerance) ||
                    !Near(m_pPositions[b[j].from], m_pPositions[a[i].to], kSharedCornerTolerance))
                    continue;
                // Drops the shared side from both loops and splices b into the gap. With a = 0-1,
                // 1-2, 2-0 and b = 2-1, 1-3, 3-2, the match is i = 1, j = 0 and the result is 0-1,
                // 1-3, 3-2, 2-0.
                merged.clear();
                merged.insert(merged.end(), a.begin(), a.begin() + static_cast<std::ptrdiff_t>(i));
                merged.insert(merged.end(), b.begin() + static_cast<std::ptrdiff_t>(j + 1), b.end());
                merged.insert(merged.end(), b.begin(), b.begin() + static_cast<std::ptrdiff_t>(j));
                merged.insert(merged.end(), a.begin() + static_cast<std::ptrdiff_t>(i + 1), a.end());
                // The first shared side decides: if the joined outline is not convex, no other
                // side of the pair is tried.
                return merged.size() > 2 && IsConvex(merged);
            }
        return false;
    }

    // No turn between consecutive sides goes against the set's normal, axis by axis.
    bool IsConvex(const Outline& outline) const
    {
        // The modulo pairs the last side with the first, so the closing corner is tested too.
        // Sides in a straight line give a zero turn and pass, which keeps their middle corner in
        // the outline.
        for (std::size_t s = 0; s < outline.size(); ++s)
        {
            const ZelTmpEdge& earlier = outline[s];
            const ZelTmpEdge& later = outline[(s + 1) % outline.size()];
            const VTriple u = Normalise(VTripleSub(m_pPositions[earlier.to], m_pPositions[earlier.from]));
            const VTriple w = Normalise(VTripleSub(m_pPositions[later.to], m_pPositions[later.from]));
            const VTriple turn = VTripleCross(u, w);
            if (turn.x * m_Normal.x < 0.0f || turn.y * m_Normal.y < 0.0f || turn.z * m_Normal.z < 0.0f)
                return false;
        }
        return true;
    }

    const VTriple* m_pPositions;
    const std::vector<ZELWORD>& m_Corners;
    VTriple m_Normal;
};

} // namespace

// Appends to faces without clearing it. Returns 0 when the list, its data or the range is
// unusable, and 1 otherwise, even if no face was added. The range counts indices when the list has
// them, and vertices when it has none.
int CZelVFace::BuildFaceArray(CZelVVtx3List_Partition* partition, T_ZELArray<CZelVFace*>& faces, ZELDWORD start,
                              ZELDWORD end)
{
    CZelVVtx3List* list = partition != nullptr ? partition->GetVtx3List() : nullptr;
    if (list == nullptr)
        return 0;
    CZelVVertexBuffer* heap = list->GetVertexHeap();
    // Taken before the buffer pointers are fetched and kept in scope to the end, because positions
    // are read until the last merge.
    CZelVVtxBufferLock lock(heap, CZelVVertexBuffer::kLockRead);
    const VTriple* positions = heap != nullptr ? list->GetBufferVertices() : list->GetVtxAry();
    const ZELDWORD vertexCount = list->GetVtxCount();
    if (positions == nullptr || vertexCount == 0)
        return 0;
    // Only a list on a heap gets optimised faces.
    if (heap == nullptr)
        return 1;

    const ZELDWORD indexCount = list->GetIdxCount();
    const ZELWORD* indices = nullptr;
    ZELWORD base = 0;
    if (indexCount > 0)
    {
        indices = list->GetBufferIndices();
        base = list->GetIndexValueBase();
        if (indices == nullptr)
            return 0;
    }
    // A range past the list (from a damaged file) has no geometry to build from.
    const ZELDWORD limit = indexCount > 0 ? indexCount : vertexCount;
    if (end > limit)
        return 0;
    // An empty or reversed range counts as success. Leaving here also keeps the unsigned end -
    // start below from wrapping.
    if (start >= end)
        return 1;

    // Local corners of every triangle; a triangle naming a vertex past the list is left out.
    std::vector<ZELWORD> corners;
    corners.reserve((end - start) / 3 * 3);
    // Leftover entries that do not fill a triangle are ignored: a range of 0 to 10 yields
    // triangles at 0, 3 and 6.
    for (ZELDWORD i = start; i + 3 <= end; i += 3)
    {
        ZELWORD local[3];
        bool fits = true;
        for (int k = 0; k < 3; ++k)
        {
            // Stored indices are made local by taking off the base, so 105 with base 100 becomes
            // 5. An index below the base wraps to a high number, which the bound test then judges.
            local[k] = indices != nullptr ? static_cast<ZELWORD>(indices[i + k] - base) : static_cast<ZELWORD>(i + k);
            fits = fits && local[k] < vertexCount;
        }
        if (fits)
            corners.insert(corners.end(), local, local + 3);
    }

    std::vector<ZelTriangleSet> sets;
    const ZELDWORD triangles = static_cast<ZELDWORD>(corners.size() / 3);
    for (ZELDWORD t = 0; t < triangles; ++t)
    {
        const VTriple& p0 = positions[corners[3 * t]];
        const VTriple& p1 = positions[corners[3 * t + 1]];
        const VTriple& p2 = positions[corners[3 * t + 2]];
        // Both edges are brought to unit length first, so a tiny triangle does not lose its normal
        // to a vanishing cross product. If the product is still zero, the plane is all zeros and
        // matches only other such planes.
        const VTriple n = Normalise(VTripleCross(Normalise(VTripleSub(p1, p0)), Normalise(VTripleSub(p2, p0))));
        // The last term makes the plane equation zero at p0: a triangle at z = 5 facing up z gets
        // (0, 0, 1, -5).
        const Plane4 plane{n.x, n.y, n.z, -(n.x * p0.x + n.y * p0.y + n.z * p0.z)};
        ZelTriangleSet* joined = nullptr;
        for (ZelTriangleSet& set : sets)
            if (SamePlane(set.plane, plane))
            {
                joined = &set;
                break;
            }
        if (joined == nullptr)
        {
            // Adding a set may move the others in memory, so the pointer is fetched afterwards and
            // used only for this triangle.
            sets.push_back(ZelTriangleSet{plane, {}});
            joined = &sets.back();
        }
        joined->triangles.push_back(t);
    }

    for (const ZelTriangleSet& set : sets)
    {
        // A lone triangle becomes a face as it is, without the check for coinciding corners that
        // Merge applies to larger sets.
        if (set.triangles.size() == 1)
        {
            const ZELWORD* triangle = &corners[3 * set.triangles[0]];
            faces.Add(new CZelVFace(partition, 3, triangle, 0, &set.plane));
            continue;
        }
        const FaceBuilder builder(positions, corners, set.plane);
        for (const Outline& outline : builder.Merge(set.triangles))
        {
            std::vector<ZELWORD> outlineCorners;
            outlineCorners.reserve(outline.size());
            // Each side gives its starting corner, which lists every corner of the loop once and
            // in winding order.
            for (const ZelTmpEdge& side : outline)
                outlineCorners.push_back(side.from);
            faces.Add(new CZelVFace(partition, static_cast<ZELDWORD>(outlineCorners.size()), outlineCorners.data(), 0,
                                    &set.plane));
        }
    }
    return 1;
}
