// A partition's face reach: how near to a centre its faces come, so that a ray query passes over
// a partition whose faces all lie beyond the query's limit (a sky dome round the level when a
// beam meets a nearby sensor) without computing or testing their planes.
//
// The reach is computed once from the untransformed vertices and kept while the faces, the
// originals and the range stay as they were. A query uses it only while the positions are the
// last placement's world matrix applied to the originals with the planes following them, and
// that matrix is rigid (rotation and translation), which keeps every distance. The bound is
// exact up to margins that cover rounding: a face that may be the nearest hit is never passed
// over. Faces whose shape would let rounding move their planes (slivers, bent or concave
// polygons, corners outside the range) are not bounded and are tested one by one.
#include <cmath>
#include <cstring>
#include <limits>

#include "zelVFace.h"
#include "zelVFindPoly.h"
#include "zelVVertexBuffer.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"
#include "zelVVtx3List_PartitionVertices.h"

namespace
{

// Every corner of a bounded face turns by an angle whose sine is at least this: the face's plane
// and edges then move with its corners by no more than a bounded multiple of their rounding.
constexpr double kMinCornerSine = 0.05;
// A bounded face's corners lie within this fraction of its shortest side from its plane.
constexpr double kMaxBend = 0.01;
// The picking test lets a hit lie this far outside an edge plane (kEdgeTolerance of the ray
// test); at corners of at least the angle above, the face so widened reaches 2 × tolerance /
// kMinCornerSine farther. Rounded up generously.
constexpr double kEdgeMargin = 0.001;
// A placement matrix counts as rigid when its columns are unit length and at right angles to
// this much, with (0, 0, 0, 1) as its last row.
constexpr double kRigidTolerance = 0.001;
// The positions of a placement are rounded to a few float steps of the scale they lie at (the
// reach's extent, its centre's and the translation's distance from the origin); faces whose
// shortest side is at least kMinSideToScale of that scale move their planes by less than
// kSlackToScale of it. Both are far from the rounding they cover (float steps are 1.2e-7).
constexpr double kMinSideToScale = 0.01;
constexpr double kSlackToScale = 0.01;

struct Vec
{
    double x, y, z;
};

Vec ToVec(const VTriple& v)
{
    return Vec{v.x, v.y, v.z};
}

Vec Sub(const Vec& a, const Vec& b)
{
    return Vec{a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec Cross(const Vec& a, const Vec& b)
{
    return Vec{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Dot(const Vec& a, const Vec& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

double Length(const Vec& v)
{
    return std::sqrt(Dot(v, v));
}

// The distance from c to the segment from a to b.
double SegmentDistance(const Vec& c, const Vec& a, const Vec& b)
{
    const Vec ab = Sub(b, a);
    const double along = Dot(Sub(c, a), ab) / Dot(ab, ab);
    const double k = along < 0.0 ? 0.0 : (along > 1.0 ? 1.0 : along);
    return Length(Sub(c, Vec{a.x + k * ab.x, a.y + k * ab.y, a.z + k * ab.z}));
}

// A face's corners read from the originals.
struct FaceShape
{
    T_ZELArray<Vec> corners;
    double shortestSide = 0.0;
    // How far the corners lie from the plane of the first three.
    double bend = 0.0;
};

// The least distance from c to the face, less what the face's bend and the edge tolerance allow;
// false when the face is not shaped for a safe bound.
bool FaceBound(const Vec& c, FaceShape& face, double& bound)
{
    const T_ZELArray<Vec>& p = face.corners;
    const ZELDWORD k = p.GetSize();
    if (k < 3)
        return false;
    const Vec normal = Cross(Sub(p[1], p[0]), Sub(p[2], p[0]));
    const double normalLength = Length(normal);
    if (!(normalLength > 0.0))
        return false;
    const Vec n{normal.x / normalLength, normal.y / normalLength, normal.z / normalLength};
    face.shortestSide = std::numeric_limits<double>::max();
    double bend = 0.0;
    for (ZELDWORD i = 0; i < k; ++i)
    {
        const Vec next = Sub(p[(i + 1) % k], p[i]);
        const Vec previous = Sub(p[(i + k - 1) % k], p[i]);
        const double a = Length(next);
        const double b = Length(previous);
        // Convex, turning the way of the plane's normal, and no sharper than the limit.
        if (!(a > 0.0 && b > 0.0) || !(Dot(Cross(next, previous), n) >= kMinCornerSine * a * b))
            return false;
        face.shortestSide = a < face.shortestSide ? a : face.shortestSide;
        const double off = std::fabs(Dot(n, Sub(p[i], p[0])));
        bend = off > bend ? off : bend;
    }
    face.bend = bend;
    if (bend > kMaxBend * face.shortestSide)
        return false;
    const double height = Dot(n, Sub(c, p[0]));
    const Vec q{c.x - height * n.x, c.y - height * n.y, c.z - height * n.z};
    bool inside = true;
    for (ZELDWORD i = 0; i < k && inside; ++i)
        inside = Dot(Cross(Sub(p[(i + 1) % k], p[i]), Sub(q, p[i])), n) >= 0.0;
    double distance = std::fabs(height);
    if (!inside)
    {
        distance = std::numeric_limits<double>::max();
        for (ZELDWORD i = 0; i < k; ++i)
        {
            const double d = SegmentDistance(c, p[i], p[(i + 1) % k]);
            distance = d < distance ? d : distance;
        }
    }
    bound = distance - bend - kEdgeMargin;
    return true;
}

bool IsRigid(const float* m)
{
    if (m[3] != 0.0f || m[7] != 0.0f || m[11] != 0.0f || m[15] != 1.0f)
        return false;
    const Vec columns[3] = {{m[0], m[1], m[2]}, {m[4], m[5], m[6]}, {m[8], m[9], m[10]}};
    for (int i = 0; i < 3; ++i)
        for (int j = i; j < 3; ++j)
            if (std::fabs(Dot(columns[i], columns[j]) - (i == j ? 1.0 : 0.0)) > kRigidTolerance)
                return false;
    return true;
}

Vec Place(const float* m, const Vec& p)
{
    return Vec{p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
               p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
}

} // namespace

struct CZelVVtx3List_Partition::SFaceReach
{
    // What the reach was computed from.
    bool computed = false;
    ZELDWORD facesGeneration = 0;
    const CZelVVtx3List* list = nullptr;
    ZELDWORD start = 0;
    ZELDWORD end = 0;
    T_ZELArray<VTriple> originals;
    // Whether some face is bounded; then every bounded face lies at least nearest from centre
    // (margins taken off), no original vertex lies farther than extent from it, and no bounded
    // face has a side shorter than shortestSide.
    bool bounded = false;
    Vec centre{0.0, 0.0, 0.0};
    double nearest = 0.0;
    double extent = 0.0;
    double shortestSide = 0.0;
    // The most a bounded face's corners lie off its plane.
    double bend = 0.0;
    // The faces tested one by one (the partition holds their references).
    T_ZELArray<CZelVFace*> unbounded;
};

void CZelVVtx3List_Partition::SFaceReachDelete::operator()(SFaceReach* reach) const
{
    delete reach;
}

int CZelVVtx3List_Partition::EnsureFaceReach()
{
    if (!m_pReach)
        m_pReach.reset(new SFaceReach());
    SFaceReach& reach = *m_pReach;
    const ZELDWORD originalBytes = m_nOriginalCount * ZELDWORD(sizeof(VTriple));
    // Editing callers write the originals in place: the reach compares them with its copy.
    if (reach.computed && reach.facesGeneration == m_nFacesGeneration && reach.list == m_pList &&
        reach.start == m_nStart && reach.end == m_nEnd && reach.originals.GetSize() == m_nOriginalCount &&
        (m_nOriginalCount == 0 || m_pOriginalPositions == nullptr ||
         std::memcmp(reach.originals.GetData(), m_pOriginalPositions, originalBytes) == 0))
        return reach.bounded ? 1 : 0;

    reach = SFaceReach{};
    reach.computed = true;
    reach.facesGeneration = m_nFacesGeneration;
    reach.list = m_pList;
    reach.start = m_nStart;
    reach.end = m_nEnd;
    if (m_pOriginalPositions == nullptr)
        return 0;
    reach.originals.SetSize(m_nOriginalCount);
    std::memcpy(reach.originals.GetData(), m_pOriginalPositions, originalBytes);

    CZelVVtx3List_PartitionVertices view(this, CZelVVertexBuffer::kLockRead);
    const VTriple* originals = view.GetOriginalPositions();
    const ZELDWORD count = view.GetCount();
    const ZELDWORD first = view.GetFirst();
    if (originals == nullptr || count == 0)
        return 0;
    Vec low = ToVec(originals[0]);
    Vec high = low;
    for (ZELDWORD i = 1; i < count; ++i)
    {
        const Vec p = ToVec(originals[i]);
        low = Vec{std::fmin(low.x, p.x), std::fmin(low.y, p.y), std::fmin(low.z, p.z)};
        high = Vec{std::fmax(high.x, p.x), std::fmax(high.y, p.y), std::fmax(high.z, p.z)};
    }
    reach.centre = Vec{(low.x + high.x) / 2.0, (low.y + high.y) / 2.0, (low.z + high.z) / 2.0};
    for (ZELDWORD i = 0; i < count; ++i)
    {
        const double d = Length(Sub(ToVec(originals[i]), reach.centre));
        reach.extent = d > reach.extent ? d : reach.extent;
    }

    reach.nearest = std::numeric_limits<double>::max();
    reach.shortestSide = std::numeric_limits<double>::max();
    FaceShape shape;
    for (ZELDWORD f = 0; f < m_Faces.GetSize(); ++f)
    {
        CZelVFace* face = m_Faces[f];
        bool readable = face->GetPartition() == this && face->GetIndices() != nullptr;
        shape.corners.Clear();
        for (ZELDWORD i = 0; readable && i < face->GetIndexCount(); ++i)
        {
            const ZELDWORD v = face->GetIndices()[i];
            readable = v >= first && v - first < count;
            if (readable)
                shape.corners.Add(ToVec(originals[v - first]));
        }
        double bound = 0.0;
        // A short side lets rounding turn the face's plane: such faces are tested one by one.
        if (!readable || !FaceBound(reach.centre, shape, bound) ||
            shape.shortestSide < kMinSideToScale * (reach.extent + Length(reach.centre)))
        {
            reach.unbounded.Add(face);
            continue;
        }
        reach.bounded = true;
        reach.nearest = bound < reach.nearest ? bound : reach.nearest;
        reach.shortestSide = shape.shortestSide < reach.shortestSide ? shape.shortestSide : reach.shortestSide;
        reach.bend = shape.bend > reach.bend ? shape.bend : reach.bend;
    }
    return reach.bounded ? 1 : 0;
}

const T_ZELArray<CZelVFace*>& CZelVVtx3List_Partition::FacesToSearch(const ZelFindPolyIn& query)
{
    if (s_bEagerFaceWork || query.matrix != nullptr || !(query.farthest >= 0.0f) || !m_Placement.valid ||
        m_Placement.list != m_pList || m_Placement.start != m_nStart || m_Placement.end != m_nEnd ||
        !IsRigid(m_Placement.world) || !EnsureFaceReach())
        return m_Faces;
    const SFaceReach& reach = *m_pReach;
    const Vec origin = ToVec(query.origin);
    const Vec centre = Place(m_Placement.world, reach.centre);
    const Vec translation{m_Placement.world[12], m_Placement.world[13], m_Placement.world[14]};
    const double scale = reach.extent + Length(reach.centre) + Length(translation) + Length(origin);
    if (reach.shortestSide < kMinSideToScale * scale)
        return m_Faces;
    // Every bounded face lies at least this far from the ray's origin: no nearer than the reach
    // allows from inside, and from outside no nearer than the farthest vertex from the centre
    // (a hit on a face lies among its corners, within their bend and the edge margin). A hit is t lengths of
    // the direction away, and hits beyond the limit (t > farthest) are not answers.
    const double fromCentre = Length(Sub(origin, centre));
    const double inner = reach.nearest - fromCentre;
    const double outer = fromCentre - reach.extent - reach.bend - kEdgeMargin;
    const double nearest = (inner > outer ? inner : outer) - kSlackToScale * scale;
    const double limit = double(query.farthest) * Length(ToVec(query.direction));
    return nearest > limit ? reach.unbounded : m_Faces;
}
