// Picking: the nearest face a ray hits, per partition, per subdivision and per model (through the
// octree when the model has one), and the model's octree hooks.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "zelMap.h"
#include "zelMath.h"
#include "zelVContext.h"
#include "zelVFace.h"
#include "zelVFindPoly.h"
#include "zelVMath.h"
#include "zelVModel.h"
#include "zelVOctree.h"
#include "zelVOctreeFaceCorners.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"
#include "zelVideoEngine.h"

namespace
{
constexpr float kEdgeTolerance = -0.00001f;

VTriple TransformPoint(const float* m, const VTriple& p)
{
    VTriple out;
    TransformPoints(&p, &out, m, 1);
    return out;
}

VTriple Cross(const VTriple& a, const VTriple& b)
{
    VTriple out;
    return VectorCrossProduct(out, a, b);
}

VTriple Minus(const VTriple& a, const VTriple& b)
{
    return VTriple{a.x - b.x, a.y - b.y, a.z - b.z};
}

// The hit subdivisions of every searched part end up in the answer, not only those of the part
// that was nearest: a caller collecting hits wants all of them.
void MergeHits(T_ZELArray<CZelVSubdivisionInfo*>& subs, T_ZELArray<float>& distances, const ZelFindPolyResult& from)
{
    for (ZELDWORD i = 0; i < from.hitSubdivisions.GetSize(); ++i)
    {
        if (subs.DoesExist(from.hitSubdivisions[i]))
            continue;
        subs.Add(from.hitSubdivisions[i]);
        distances.Add(i < from.hitDistances.GetSize() ? from.hitDistances[i] : from.distance);
    }
}

// Takes the candidate's answer when it is the first or strictly nearer one, keeping every
// collected hit in either case.
int TakeIfNearer(ZelFindPolyResult& result, const ZelFindPolyResult& candidate, float& best)
{
    T_ZELArray<CZelVSubdivisionInfo*> subs;
    T_ZELArray<float> distances;
    subs.Copy(result.hitSubdivisions);
    distances.Copy(result.hitDistances);
    MergeHits(subs, distances, candidate);
    int taken = 0;
    if (best == -1.0f || candidate.distance < best)
    {
        result = candidate;
        best = candidate.distance;
        taken = 1;
    }
    result.hitSubdivisions.Copy(subs);
    result.hitDistances.Copy(distances);
    return taken;
}
// A hit this far along the ray is farther than the query's limit.
bool Beyond(const ZelFindPolyIn& query, float t)
{
    return query.farthest >= 0.0f && t > query.farthest;
}

bool BoxHolds(const VTriple& low, const VTriple& high, const VTriple& point)
{
    return point.x >= low.x && point.x <= high.x && point.y >= low.y && point.y <= high.y && point.z >= low.z &&
           point.z <= high.z;
}

// How far a point lies from a box, squared (0 inside).
double BoxDistanceSquared(const VTriple& low, const VTriple& high, const VTriple& point)
{
    auto outside = [](double p, double lo, double hi) { return p < lo ? lo - p : (p > hi ? p - hi : 0.0); };
    const double x = outside(point.x, low.x, high.x);
    const double y = outside(point.y, low.y, high.y);
    const double z = outside(point.z, low.z, high.z);
    return x * x + y * y + z * z;
}

// Every field of the answer but the hit lists.
void TakeAnswer(ZelFindPolyResult& result, const ZelFindPolyResult& from)
{
    result.subdivisionName = from.subdivisionName;
    result.vertices = from.vertices;
    result.indices = from.indices;
    result.plane = from.plane;
    result.hitPoint[0] = from.hitPoint[0];
    result.hitPoint[1] = from.hitPoint[1];
    result.hitPoint[2] = from.hitPoint[2];
    result.value16 = from.value16;
    result.value32 = from.value32;
    result.partition = from.partition;
    result.face = from.face;
    result.distance = from.distance;
}

// A subdivision the ray's search visits: those holding the origin last, the others nearest box
// first, list order breaking ties.
struct RayCandidate
{
    bool around;
    double distanceSquared;
    ZELDWORD index;
    CZelVSubdivisionInfo* sub;

    bool operator<(const RayCandidate& other) const
    {
        if (around != other.around)
            return !around;
        if (distanceSquared != other.distanceSquared)
            return distanceSquared < other.distanceSquared;
        return index < other.index;
    }
};

// The ray search's candidates, kept per thread so that a query allocates nothing once warm (a
// nested query on the same thread takes a fresh one).
thread_local std::vector<RayCandidate> t_RayCandidates;
} // namespace

void ZelFindPolyResult::CopyFrom(const ZelFindPolyResult& other)
{
    subdivisionName = other.subdivisionName;
    vertices = other.vertices;
    indices = other.indices;
    plane = other.plane;
    hitPoint[0] = other.hitPoint[0];
    hitPoint[1] = other.hitPoint[1];
    hitPoint[2] = other.hitPoint[2];
    value16 = other.value16;
    value32 = other.value32;
    partition = other.partition;
    face = other.face;
    distance = other.distance;
    hitSubdivisions.Copy(other.hitSubdivisions);
    hitDistances.Copy(other.hitDistances);
}

// ---------------------------------------------------------------------------------------------
// Partition and subdivision

int CZelVVtx3List_Partition::FindClosestPolygon(const ZelFindPolyIn& query, ZelFindPolyResult& result)
{
    if (!m_bAllowRayCollisions)
        return 0;
    EnsureFaceList(m_pSubdivision != nullptr ? m_pSubdivision->GetOptimizeFaces() : 1);
    const CZelVStateNode* state = m_pList != nullptr ? m_pList->GetStateNode() : nullptr;
    const int cullOff = state == nullptr || state->GetCull() == ZEL_CULL_NONE;
    const int backFaces = (query.flags & (ZEL_FINDPOLY_BACK_FACES | ZEL_FINDPOLY_ALL)) != 0;
    const int collect = (query.flags & (ZEL_FINDPOLY_COLLECT | ZEL_FINDPOLY_ALL)) != 0;
    const float* matrix = query.matrix;
    const int lock = (query.flags & ZEL_FINDPOLY_NO_LOCK) == 0;
    const T_ZELArray<CZelVFace*>& faces = FacesToSearch(query);
    // Planes owed to a move are computed for the faces to test, under one lock.
    if (matrix == nullptr && &faces == &m_Faces)
        ResolveStaleFacePlanes();
    else if (matrix == nullptr)
        CZelVFace::ResolveStalePlanes(faces);
    float best = -1.0f;
    for (ZELDWORD f = 0; f < faces.GetSize(); ++f)
    {
        CZelVFace* face = faces[f];
        VTriple n;
        float d;
        // Without a matrix the face's kept plane decides first, so that a face the ray misses, or
        // meets no nearer than the hit already found, costs neither a lock of its corners nor its
        // edges: a ray from inside a sky dome meets the planes of most of its faces.
        if (matrix == nullptr)
        {
            const Plane4& p = face->GetPlane();
            n = VTriple{p.a, p.b, p.c};
            d = p.d;
            const float e = VectorDotProduct(n, query.direction);
            if (e == 0.0f || !(e < 0.0f || backFaces || cullOff))
                continue;
            const float t = -(VectorDotProduct(n, query.origin) + d) / e;
            if (!(t > 0.0f) || (!collect && best != -1.0f && !(t < best)) || Beyond(query, t))
                continue;
        }
        // A face whose edge planes are built needs no corners unless it is hit: most faces whose
        // plane the ray meets lie beside it, and reading their corners would cost a lock each.
        std::optional<ZelOctreeFaceCorners> corners;
        if (matrix != nullptr || !face->AreEdgesBuilt())
            corners.emplace(face, lock);
        const ZELDWORD cornerCount = corners ? corners->GetCornerCount() : 0;
        if (matrix != nullptr)
        {
            if (cornerCount < 3 || !corners->GetCorner(0) || !corners->GetCorner(1) || !corners->GetCorner(2))
                continue;
            const VTriple c0 = TransformPoint(matrix, *corners->GetCorner(0));
            const VTriple c1 = TransformPoint(matrix, *corners->GetCorner(1));
            const VTriple c2 = TransformPoint(matrix, *corners->GetCorner(2));
            n = Cross(Minus(c1, c0), Minus(c2, c0));
            VectorNormalize(n);
            d = -VectorDotProduct(n, c0);
        }
        const float e = VectorDotProduct(n, query.direction);
        if (e == 0.0f || !(e < 0.0f || backFaces || cullOff))
            continue;
        const float t = -(VectorDotProduct(n, query.origin) + d) / e;
        if (!(t > 0.0f) || Beyond(query, t))
            continue;
        const VTriple h{query.origin.x + t * query.direction.x, query.origin.y + t * query.direction.y,
                        query.origin.z + t * query.direction.z};
        int inside = 1;
        if (matrix == nullptr)
        {
            if (corners)
                face->EnsureEdges(corners->GetPositions(), corners->GetVertexCount());
            const ZELDWORD edges = face->GetEdgeCount();
            if (edges == 0)
                continue;
            for (ZELDWORD i = 0; i < edges && inside; ++i)
            {
                const Plane4* ep = face->GetEdgePlane(i);
                inside = PlaneNormalDot(h, *ep) - ep->d >= kEdgeTolerance;
            }
        }
        else
        {
            if (cornerCount == 0)
                continue;
            for (ZELDWORD i = 0; i < cornerCount && inside; ++i)
            {
                const VTriple* pa = corners->GetCorner(i);
                const VTriple* pb = corners->GetCorner((i + 1) % cornerCount);
                if (pa == nullptr || pb == nullptr)
                {
                    inside = 0;
                    break;
                }
                const VTriple a = TransformPoint(matrix, *pa);
                VTriple u = Minus(TransformPoint(matrix, *pb), a);
                VectorNormalize(u);
                const VTriple m = Cross(n, u);
                inside = VectorDotProduct(m, h) - VectorDotProduct(m, a) >= 0.0f;
            }
        }
        if (!inside)
            continue;
        if (collect && m_pSubdivision != nullptr && !result.hitSubdivisions.DoesExist(m_pSubdivision))
        {
            result.hitSubdivisions.Add(m_pSubdivision);
            result.hitDistances.Add(t);
        }
        if (best == -1.0f || t < best)
        {
            best = t;
            result.subdivisionName = m_pSubdivision != nullptr ? m_pSubdivision->GetName() : nullptr;
            if (!corners)
                corners.emplace(face, lock);
            result.vertices = corners->GetPositions();
            result.indices = face->GetIndices();
            result.plane = &face->GetPlane();
            result.hitPoint[0] = h.x;
            result.hitPoint[1] = h.y;
            result.hitPoint[2] = h.z;
            result.value16 = 0;
            result.partition = this;
            result.face = face;
            result.distance = t;
        }
    }
    return best != -1.0f ? 1 : 0;
}

int CZelVSubdivisionInfo::FindClosestPolygon(const ZelFindPolyIn& query, ZelFindPolyResult& result)
{
    if (!m_bAllowRayDetection)
        return 0;
    if (query.matrix == nullptr && !RayIntersectsBounds(query.origin, query.direction))
        return 0;
    return SearchPartitions(query, result);
}

int CZelVSubdivisionInfo::SearchPartitions(const ZelFindPolyIn& query, ZelFindPolyResult& result)
{
    if ((query.flags & (ZEL_FINDPOLY_COLLECT | ZEL_FINDPOLY_ALL)) == 0)
        return SearchPartitionsForNearest(query, result);
    float best = -1.0f;
    // Once a partition has answered, the rest are asked for nearer faces only (a tie still
    // answers, and the first partition keeps it).
    ZelFindPolyIn nearer = query;
    for (ZELDWORD i = 0; i < m_Partitions.GetSize(); ++i)
    {
        ZelFindPolyResult fresh;
        if (m_Partitions[i]->FindClosestPolygon(nearer, fresh) && TakeIfNearer(result, fresh, best) &&
            (query.flags & (ZEL_FINDPOLY_COLLECT | ZEL_FINDPOLY_ALL)) == 0)
            nearer.farthest = best;
    }
    return best != -1.0f ? 1 : 0;
}

int CZelVSubdivisionInfo::SearchPartitionsForNearest(const ZelFindPolyIn& query, ZelFindPolyResult& result)
{
    // Nothing is collected: the hit lists stay as they came, and one answer record serves every
    // partition (a partition that answers writes each field a hit gives).
    float best = -1.0f;
    ZelFindPolyIn nearer = query;
    ZelFindPolyResult fresh;
    for (ZELDWORD i = 0; i < m_Partitions.GetSize(); ++i)
    {
        if (!m_Partitions[i]->FindClosestPolygon(nearer, fresh) || !(best == -1.0f || fresh.distance < best))
            continue;
        TakeAnswer(result, fresh);
        best = fresh.distance;
        nearer.farthest = best;
    }
    return best != -1.0f ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Model

int CZelVModel::FindClosestPolygon(const ZelFindPolyIn& query, ZelFindPolyResult& result)
{
    if (query.matrix == nullptr && query.subdivisionName == nullptr && m_pOctree != nullptr)
        return m_pOctree->FindClosestPolygon(query, result);
    if (query.flags & ZEL_FINDPOLY_OCTREE_ONLY)
        return 0;
    if (query.matrix == nullptr && query.subdivisionName == nullptr &&
        (query.flags & (ZEL_FINDPOLY_COLLECT | ZEL_FINDPOLY_ALL)) == 0)
        return FindNearestOutsideFirst(query, result);
    float best = -1.0f;
    for (CZelVSubdivisionInfo* sub = m_pSubdivisions; sub != nullptr; sub = sub->GetNext())
    {
        if (query.subdivisionName != nullptr && std::strcmp(sub->GetName(), query.subdivisionName) != 0)
            continue;
        ZelFindPolyResult fresh;
        if (sub->FindClosestPolygon(query, fresh))
            TakeIfNearer(result, fresh, best);
    }
    return best != -1.0f ? 1 : 0;
}

int CZelVModel::FindNearestOutsideFirst(const ZelFindPolyIn& query, ZelFindPolyResult& result)
{
    // The subdivisions whose bounds the ray meets are searched nearest box first, then those
    // whose bounds hold its origin (a sky dome round the level, a room), each for faces no
    // farther than the nearest hit so far: a ray that meets a near object first tests the
    // farther ones' faces by their planes alone. The answer does not depend on the order: it is
    // the nearest face, a tie going to the subdivision first in the list.
    std::vector<RayCandidate> candidates;
    candidates.swap(t_RayCandidates);
    candidates.clear();
    ZELDWORD index = 0;
    for (CZelVSubdivisionInfo* sub = m_pSubdivisions; sub != nullptr; sub = sub->GetNext(), ++index)
    {
        if (!sub->GetAllowRayDetection())
            continue;
        VTriple low, high;
        const int notEmpty = sub->GetBounds(low, high);
        VTriple entry;
        if (!RayIntersectsBox(query.origin, query.direction, VBox{low, high}, &entry))
            continue;
        const bool around = notEmpty && BoxHolds(low, high, query.origin);
        candidates.push_back(
            RayCandidate{around, around ? 0.0 : BoxDistanceSquared(low, high, query.origin), index, sub});
    }
    std::sort(candidates.begin(), candidates.end());

    float best = -1.0f;
    ZELDWORD bestIndex = 0;
    ZelFindPolyIn nearer = query;
    ZelFindPolyResult fresh;
    for (const RayCandidate& candidate : candidates)
    {
        if (!candidate.sub->SearchPartitions(nearer, fresh))
            continue;
        if (best == -1.0f || fresh.distance < best || (fresh.distance == best && candidate.index < bestIndex))
        {
            // The caller's hit lists stay as they came (nothing is collected here).
            TakeAnswer(result, fresh);
            best = fresh.distance;
            bestIndex = candidate.index;
            nearer.farthest = best;
        }
    }
    candidates.swap(t_RayCandidates);
    return best != -1.0f ? 1 : 0;
}

int CZelVModel::FindClosestPolygonByViewport(const float* matrix, float x, float y, const VTriple& eye,
                                             const float* projection, const float* view, float nearPlane,
                                             float farPlane, const char* subdivisionName, ZelFindPolyResult& result,
                                             int flags)
{
    CZelVContext* context = m_pEngine != nullptr ? m_pEngine->GetContext() : nullptr;
    if (context == nullptr || projection == nullptr || view == nullptr)
        return 0;
    ZelFindPolyIn query;
    context->GetRayFromViewport(x, y, &query.direction, projection, view, nearPlane, farPlane);
    if (projection[15] == 1.0f)
    {
        float inverse[16];
        MatrixInverse(view, inverse);
        query.origin = TransformPoint(inverse, VTriple{x, y, 0.0f});
    }
    else
    {
        query.origin = eye;
    }
    query.matrix = matrix;
    query.subdivisionName = subdivisionName;
    query.flags = ZELDWORD(flags);
    return FindClosestPolygon(query, result);
}

// ---------------------------------------------------------------------------------------------
// Octree hooks

void CZelVModel::BuildOctree()
{
    FreeOctree();
    m_pOctree = new CZelVOctree();
    T_ZELArray<CZelVSubdivisionInfo*> included;
    for (CZelVSubdivisionInfo* sub = m_pSubdivisions; sub != nullptr; sub = sub->GetNext())
    {
        if (sub->GetIncludeInOctree())
            included.Add(sub);
        else
            m_pOctree->AddDisplacedSubdivision(sub);
    }
    VTriple minimum{0, 0, 0};
    VTriple maximum{0, 0, 0};
    GetBounds(nullptr, minimum, maximum);
    m_pOctree->Build(minimum, maximum, included);
    m_bOctreeValid = 1;
}

void CZelVModel::RenderOctree()
{
    if (m_pOctree != nullptr)
        m_pOctree->Render(m_pEngine);
}

void CZelVModel::RenderOctreeFaces()
{
    if (m_pOctree != nullptr)
        m_pOctree->RenderFaces(m_pEngine);
}

void CZelVModel::RenderOctreePath(const VTriple& a, const VTriple& b)
{
    if (m_pOctree == nullptr)
        return;
    VTriple direction{b.x - a.x, b.y - a.y, b.z - a.z};
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    if (!(length > 0.0f))
        return;
    direction = VTriple{direction.x / length, direction.y / length, direction.z / length};
    m_pOctree->RenderPath(a, direction, m_pEngine);
}

void CZelVModel::FreeOctree()
{
    if (m_pOctree != nullptr)
    {
        // Subdivisions no longer sit in a tree, so later moves have nothing to tell.
        for (CZelVSubdivisionInfo* sub = m_pSubdivisions; sub != nullptr; sub = sub->GetNext())
            sub->SetInOctree(0);
    }
    delete m_pOctree;
    m_pOctree = nullptr;
    m_bOctreeValid = 0;
}

void CZelVModel::DisplaceOctreeSubdivision(CZelVSubdivisionInfo* subdivision)
{
    if (m_pOctree != nullptr)
        m_pOctree->DisplaceSubdivision(subdivision);
}
