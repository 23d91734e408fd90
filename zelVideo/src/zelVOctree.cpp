#include "zelVOctree.h"

#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "zelChunk.h"
#include "zelChunkSet.h"
#include "zelMap.h"
#include "zelMath.h"
#include "zelVContext.h"
#include "zelVFace.h"
#include "zelVFindPoly.h"
#include "zelVMath.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVertexBuffer.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"
#include "zelVVtxBufferLock.h"
#include "zelVideoEngine.h"
#include "zelVOctreeFaceCorners.h"

namespace
{
constexpr float kNeighborTolerance = 0.001f;
// How far the walk pushes an exit point past the side it leaves through: enough to move a float
// of that size off the plane, small beside any cell.
constexpr float kExitPush = 0.0001f;
constexpr float kExitPushRelative = 4.0f * FLT_EPSILON;
constexpr float kCellWidening = 0.0001f;
constexpr float kEdgeTolerance = -0.00001f;
// A polygon needs three corners; a clipped face indexes its corners with 16-bit values.
constexpr size_t kMinPolygonCorners = 3;
constexpr size_t kMaxClippedCorners = 0xFFFF;
// Splitting limits: the root splits above 32 faces and extents above 1, inner nodes from 64
// faces with extents above 20. NaN and infinite extents never split, so a broken box cannot
// recurse without end.
constexpr ZELDWORD kRootMaxFaces = 32;
constexpr float kRootMinExtent = 1.0f;
constexpr ZELDWORD kNodeSplitFaces = 64;
constexpr float kNodeMinExtent = 20.0f;

int ExtentsAbove(const VBox& box, float limit)
{
    const float e[3] = {box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z};
    for (float v : e)
        if (!(v > limit) || !std::isfinite(v))
            return 0;
    return 1;
}

float Coord(const VTriple& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

VTriple Along(const VTriple& origin, const VTriple& direction, float t)
{
    return VTriple{origin.x + t * direction.x, origin.y + t * direction.y, origin.z + t * direction.z};
}

// fmin and fmax without the library call: a NaN on either side gives the other value.
inline float Lower(float a, float b)
{
    return (b < a || a != a) ? b : a;
}

inline float Higher(float a, float b)
{
    return (b > a || a != a) ? b : a;
}

// Bounds of the face's corners; 0 when it has no readable corner.
int ComputeFaceBounds(CZelVFace* face, int lock, VTriple& minimum, VTriple& maximum)
{
    ZelOctreeFaceCorners corners(face, lock);
    const ZELDWORD n = corners.GetCornerCount();
    if (n == 0)
        return 0;
    for (ZELDWORD i = 0; i < n; ++i)
    {
        const VTriple* p = corners.GetCorner(i);
        if (p == nullptr)
            return 0;
        if (i == 0)
        {
            minimum = maximum = *p;
            continue;
        }
        minimum.x = Lower(minimum.x, p->x);
        minimum.y = Lower(minimum.y, p->y);
        minimum.z = Lower(minimum.z, p->z);
        maximum.x = Higher(maximum.x, p->x);
        maximum.y = Higher(maximum.y, p->y);
        maximum.z = Higher(maximum.z, p->z);
    }
    return 1;
}

// Little-endian reading that never passes the end.
struct Reader
{
    const unsigned char*& cursor;
    const unsigned char* end;

    int U32(ZELDWORD& value)
    {
        if (end - cursor < 4)
            return 0;
        value = zelLoadLE32(cursor);
        cursor += 4;
        return 1;
    }
    int F32(float& value)
    {
        ZELDWORD bits = 0;
        if (!U32(bits))
            return 0;
        std::memcpy(&value, &bits, 4);
        return 1;
    }
    int U8(unsigned char& value)
    {
        if (end - cursor < 1)
            return 0;
        value = *cursor++;
        return 1;
    }
};

void PutU32(T_ZELArray<unsigned char>& out, ZELDWORD value)
{
    unsigned char b[4];
    zelStoreLE32(b, value);
    for (unsigned char c : b)
        out.Add(c);
}

void PutF32(T_ZELArray<unsigned char>& out, float value)
{
    ZELDWORD bits = 0;
    std::memcpy(&bits, &value, 4);
    PutU32(out, bits);
}
} // namespace

// What reading a node table needs besides the data: the subdivisions by ID, the tree, the
// table of nodes by ID, and caches that keep a stored reference cheap. A face is usually listed
// in several cells; its bounds are computed once, with its partition's. The vertex heaps of the faces' lists stay
// read-locked until the read ends, instead of being locked again for every face.
struct ZelOctreeReadContext
{
    struct Bounds
    {
        VTriple min{0, 0, 0};
        VTriple max{0, 0, 0};
    };
    struct Partition
    {
        CZelVVtx3List_Partition* partition = nullptr;
        std::vector<Bounds> faces;
    };

    ZelOctreeReadContext(const ZelOctreeSubdivisionMap& subdivisions, CZelVOctree* octree, int recalculateNeighbours,
                         T_ZELArray<CZelVOctreeNode*>& nodes)
        : map(subdivisions), tree(octree), recalculate(recalculateNeighbours), table(nodes)
    {
    }

    // The partition of that subdivision and partition ID; null when either is unknown.
    Partition* Find(ZELDWORD subID, ZELDWORD partID)
    {
        if (last != nullptr && subID == lastSub && partID == lastPart)
            return last;
        const std::uint64_t key = std::uint64_t(subID) << 32 | partID;
        auto found = partitions.find(key);
        if (found == partitions.end())
        {
            CZelVSubdivisionInfo* sub = nullptr;
            if (!map.Lookup(subID, sub) || sub == nullptr)
                return nullptr;
            CZelVVtx3List_Partition* partition = sub->GetPartitionByID(partID);
            if (partition == nullptr)
                return nullptr;
            sub->SetInOctree(1);
            HoldHeap(partition);
            // The bounds of all its faces at once, in order: faces and positions are then read
            // front to back rather than in the order the cells happen to list them.
            Partition entry;
            entry.partition = partition;
            entry.faces.resize(partition->GetFaceCount());
            const ZELDWORD faceCount = ZELDWORD(entry.faces.size());
            for (ZELDWORD f = 0; f < faceCount; ++f)
            {
                // Faces and their corner arrays are separate small blocks: ask for the next
                // ones early, while this face is measured.
                if (f + 2 < faceCount)
                    __builtin_prefetch(partition->GetFace(f + 2));
                if (f + 1 < faceCount)
                    __builtin_prefetch(partition->GetFace(f + 1)->GetIndices());
                ComputeFaceBounds(partition->GetFace(f), 0, entry.faces[f].min, entry.faces[f].max);
            }
            found = partitions.emplace(key, std::move(entry)).first;
        }
        last = &found->second;
        lastSub = subID;
        lastPart = partID;
        return last;
    }

    // The face's bounds from its current vertex positions (zero when it has none).
    static const Bounds& FaceBounds(const Partition& entry, ZELDWORD index) { return entry.faces[index]; }

    const ZelOctreeSubdivisionMap& map;
    CZelVOctree* tree;
    int recalculate;
    T_ZELArray<CZelVOctreeNode*>& table;

private:
    void HoldHeap(CZelVVtx3List_Partition* partition)
    {
        CZelVVtx3List* list = partition->GetVtx3List();
        CZelVVertexBuffer* heap = list != nullptr ? list->GetVertexHeap() : nullptr;
        if (heap == nullptr)
            return;
        for (const auto& held : locks)
            if (held.first == heap)
                return;
        locks.emplace_back(heap, std::make_unique<CZelVVtxBufferLock>());
        locks.back().second->Lock(heap, CZelVVertexBuffer::kLockRead);
    }

    std::unordered_map<std::uint64_t, Partition> partitions;
    Partition* last = nullptr;
    ZELDWORD lastSub = 0;
    ZELDWORD lastPart = 0;
    std::vector<std::pair<CZelVVertexBuffer*, std::unique_ptr<CZelVVtxBufferLock>>> locks;
};

// What a build needs besides the tree: every face record once, the faces of the cells of the
// level being split (and of the next level) as lists of indexes into them, and the budget. A
// record is copied only into the cell that keeps it, once no further split is tried.
struct ZelOctreeBuild
{
    struct Pending
    {
        CZelVOctreeNode* node;
        std::size_t first; // in the level's index table
        ZELDWORD count;
    };

    CZelVOctree* tree;
    T_ZELArray<ZelOctreeFace> faces;
    std::uint64_t used;
    std::uint64_t budget;
    std::vector<Pending> level;
    std::vector<ZELDWORD> indices;
    std::vector<Pending> next;
    std::vector<ZELDWORD> nextIndices;
    std::vector<std::uint16_t> placement;

    // The listed records become the leaf's own, in order.
    void Keep(CZelVOctreeNode* leaf, const ZELDWORD* list, ZELDWORD count)
    {
        T_ZELArray<ZelOctreeFace>& own = leaf->GetFaces();
        own.SetSize(count);
        const ZELDWORD room = own.GetSize();
        ZelOctreeFace* out = own.GetData();
        const ZelOctreeFace* all = faces.GetData();
        for (ZELDWORD i = 0; i < room; ++i)
            out[i] = all[list[i]];
    }
};

namespace
{
// Where a face goes when a cell splits: bit i for every child i it meets, in child order until
// the first child that holds it whole, which also sets bit 8. A child lies below the middle
// plane on an axis where its index bit (4, 2, 1 for x, y, z) is clear. The answer depends only
// on twelve comparisons, four per axis, so it is looked up in a table of every combination:
// key bits 0-2 say on which axes (x, y, z) the face meets the lower half, bits 3-5 the upper
// half, bits 6-8 on which it lies in the lower half, bits 9-11 in the upper half.
struct PlacementTable
{
    std::uint16_t bits[4096];
    // Bit i of a placement spread to byte i, for counting eight children with one addition.
    std::uint64_t lanes[256];

    constexpr PlacementTable() : bits(), lanes()
    {
        constexpr unsigned kLower[3] = {0x0F, 0x33, 0x55};
        for (unsigned key = 0; key < 4096; ++key)
        {
            unsigned meets = 0xFF;
            unsigned holds = 0xFF;
            for (unsigned axis = 0; axis < 3; ++axis)
            {
                const unsigned lower = kLower[axis];
                const unsigned upper = ~lower & 0xFFu;
                meets &= ((key >> axis & 1) ? lower : 0) | ((key >> (3 + axis) & 1) ? upper : 0);
                holds &= ((key >> (6 + axis) & 1) ? lower : 0) | ((key >> (9 + axis) & 1) ? upper : 0);
            }
            // A box test finds a child outside before it finds the face inside.
            holds &= meets;
            if (holds == 0)
            {
                bits[key] = std::uint16_t(meets);
                continue;
            }
            const unsigned first = holds & (0u - holds);
            bits[key] = std::uint16_t((meets & (first | (first - 1))) | 0x100u);
        }
        for (unsigned b = 0; b < 256; ++b)
            for (unsigned i = 0; i < 8; ++i)
                if (b & (1u << i))
                    lanes[b] |= std::uint64_t(1) << (8 * i);
    }
};

constexpr PlacementTable kPlacement;

// The planes of a cell on each axis: lower bound, middle (as the child bounds have it), upper.
struct CellPlanes
{
    float lo[3];
    float mid[3];
    float hi[3];
#if defined(__SSE2__)
    __m128 lo4;
    __m128 mid4;
    __m128 hi4;
#endif

    CellPlanes(const VBox& cell, const VTriple& middle)
        : lo{cell.min.x, cell.min.y, cell.min.z}, mid{middle.x, middle.y, middle.z}, hi{cell.max.x, cell.max.y,
                                                                                        cell.max.z}
    {
#if defined(__SSE2__)
        lo4 = _mm_setr_ps(lo[0], lo[1], lo[2], 0.0f);
        mid4 = _mm_setr_ps(mid[0], mid[1], mid[2], 0.0f);
        hi4 = _mm_setr_ps(hi[0], hi[1], hi[2], 0.0f);
#endif
    }
};

// The face's placement in the cell. The comparisons are those of the box test against each
// child's box, NaN bounds included (such a face meets every child and lies whole in none).
inline std::uint16_t PlaceFace(const ZelOctreeFace& face, const CellPlanes& c)
{
#if defined(__SSE2__)
    // The six bounds lie together in the record: [min x, min y, min z, max x] and
    // [min z, max x, max y, max z] are two loads within it.
    static_assert(offsetof(ZelOctreeFace, max) == offsetof(ZelOctreeFace, min) + 3 * sizeof(float) &&
                      sizeof(VTriple) == 3 * sizeof(float) &&
                      sizeof(ZelOctreeFace) >= offsetof(ZelOctreeFace, max) + 12,
                  "face bounds are six floats in a row");
    const char* bounds = reinterpret_cast<const char*>(&face) + offsetof(ZelOctreeFace, min);
    const __m128 fmin = _mm_loadu_ps(reinterpret_cast<const float*>(bounds));
    const __m128 tail = _mm_loadu_ps(reinterpret_cast<const float*>(bounds + 2 * sizeof(float)));
    const __m128 fmax = _mm_shuffle_ps(tail, tail, _MM_SHUFFLE(3, 3, 2, 1));
    const __m128 meetsLower = _mm_and_ps(_mm_cmpngt_ps(c.lo4, fmax), _mm_cmpnlt_ps(c.mid4, fmin));
    const __m128 meetsUpper = _mm_and_ps(_mm_cmpngt_ps(c.mid4, fmax), _mm_cmpnlt_ps(c.hi4, fmin));
    const __m128 inLower = _mm_and_ps(_mm_cmple_ps(c.lo4, fmin), _mm_cmple_ps(fmax, c.mid4));
    const __m128 inUpper = _mm_and_ps(_mm_cmple_ps(c.mid4, fmin), _mm_cmple_ps(fmax, c.hi4));
    const unsigned key =
        (unsigned(_mm_movemask_ps(meetsLower)) & 7u) | (unsigned(_mm_movemask_ps(meetsUpper)) & 7u) << 3 |
        (unsigned(_mm_movemask_ps(inLower)) & 7u) << 6 | (unsigned(_mm_movemask_ps(inUpper)) & 7u) << 9;
#else
    const float fmin[3] = {face.min.x, face.min.y, face.min.z};
    const float fmax[3] = {face.max.x, face.max.y, face.max.z};
    unsigned key = 0;
    for (unsigned axis = 0; axis < 3; ++axis)
    {
        key |= unsigned(!(c.lo[axis] > fmax[axis] || c.mid[axis] < fmin[axis])) << axis;
        key |= unsigned(!(c.mid[axis] > fmax[axis] || c.hi[axis] < fmin[axis])) << (3 + axis);
        key |= unsigned(c.lo[axis] <= fmin[axis] && fmax[axis] <= c.mid[axis]) << (6 + axis);
        key |= unsigned(c.mid[axis] <= fmin[axis] && fmax[axis] <= c.hi[axis]) << (9 + axis);
    }
#endif
    return kPlacement.bits[key];
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Node

CZelVOctreeNode::CZelVOctreeNode(CZelVOctree* tree) : m_pOctree(tree)
{
    if (tree != nullptr)
        m_nID = tree->GetNewNodeID();
}

CZelVOctreeNode::~CZelVOctreeNode()
{
    DeleteChildren();
}

void CZelVOctreeNode::DeleteChildren()
{
    for (std::unique_ptr<CZelVOctreeNode>& child : m_pChildren)
        child.reset();
}

void CZelVOctreeNode::CreateChildren(CZelVOctree* tree)
{
    for (std::unique_ptr<CZelVOctreeNode>& child : m_pChildren)
        child = std::make_unique<CZelVOctreeNode>(tree);
}

VTriple CZelVOctreeNode::GetCenter() const
{
    return VTriple{(m_Bounds.min.x + m_Bounds.max.x) * 0.5f, (m_Bounds.min.y + m_Bounds.max.y) * 0.5f,
                   (m_Bounds.min.z + m_Bounds.max.z) * 0.5f};
}

EZelBoxTestResult CZelVOctreeNode::BoxTest(const VBox& a, const VBox& b)
{
    if (a.min.x > b.max.x || a.max.x < b.min.x || a.min.y > b.max.y || a.max.y < b.min.y || a.min.z > b.max.z ||
        a.max.z < b.min.z)
        return ZEL_BOXTEST_OUTSIDE;
    if (a.min.x <= b.min.x && a.min.y <= b.min.y && a.min.z <= b.min.z && b.max.x <= a.max.x && b.max.y <= a.max.y &&
        b.max.z <= a.max.z)
        return ZEL_BOXTEST_INSIDE;
    return ZEL_BOXTEST_PARTIAL;
}

void CZelVOctreeNode::GetChildBounds(const VBox& box, VBox out[8])
{
    const VTriple c{(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, (box.min.z + box.max.z) * 0.5f};
    for (int i = 0; i < 8; ++i)
    {
        out[i].min.x = (i & 4) ? c.x : box.min.x;
        out[i].max.x = (i & 4) ? box.max.x : c.x;
        out[i].min.y = (i & 2) ? c.y : box.min.y;
        out[i].max.y = (i & 2) ? box.max.y : c.y;
        out[i].min.z = (i & 1) ? c.z : box.min.z;
        out[i].max.z = (i & 1) ? box.max.z : c.z;
    }
}

int CZelVOctreeNode::PointTest(const Plane4& plane, const VTriple& point)
{
    return plane.a * point.x + plane.b * point.y + plane.c * point.z + plane.d >= 0.0f ? 1 : 0;
}

void CZelVOctreeNode::ClipVertices(const Plane4& plane, const std::vector<VTriple>& in, std::vector<VTriple>& out)
{
    out.clear();
    if (in.size() < kMinPolygonCorners)
        return;
    auto distance = [&plane](const VTriple& p) { return plane.a * p.x + plane.b * p.y + plane.c * p.z + plane.d; };
    // The point where the edge from a corner inside to one outside crosses the plane; none when
    // the inside corner lies on the plane, since it is kept as it is.
    auto addCrossing = [&out](const VTriple& inside, float dIn, const VTriple& outside, float dOut) {
        if (dIn == 0.0f)
            return;
        const float t = dIn / (dIn - dOut);
        out.push_back(VTriple{inside.x + t * (outside.x - inside.x), inside.y + t * (outside.y - inside.y),
                              inside.z + t * (outside.z - inside.z)});
    };
    const VTriple* previous = &in.back();
    float dPrevious = distance(*previous);
    for (const VTriple& current : in)
    {
        const float dCurrent = distance(current);
        const bool currentIn = PointTest(plane, current) != 0;
        const bool previousIn = PointTest(plane, *previous) != 0;
        if (currentIn && !previousIn)
            addCrossing(current, dCurrent, *previous, dPrevious);
        else if (!currentIn && previousIn)
            addCrossing(*previous, dPrevious, current, dCurrent);
        if (currentIn)
            out.push_back(current);
        previous = &current;
        dPrevious = dCurrent;
    }
}

ZelOctreeFace CZelVOctreeNode::ClipFace(const ZelOctreeFace& record) const
{
    const ZelOctreeFace none{nullptr, nullptr, {0, 0, 0}, {0, 0, 0}};
    if (record.face == nullptr)
        return none;
    std::vector<VTriple> polygon;
    {
        const ZelOctreeFaceCorners corners(record.face, 1);
        for (ZELDWORD i = 0; i < corners.GetCornerCount(); ++i)
        {
            const VTriple* corner = corners.GetCorner(i);
            if (corner == nullptr)
                return none;
            polygon.push_back(*corner);
        }
    }
    // The cell's sides with their normals pointing in: min x, max x, min y, max y, min z, max z.
    const VBox& b = m_Bounds;
    const Plane4 sides[kSideCount] = {{1, 0, 0, -b.min.x}, {-1, 0, 0, b.max.x}, {0, 1, 0, -b.min.y},
                                      {0, -1, 0, b.max.y}, {0, 0, 1, -b.min.z}, {0, 0, -1, b.max.z}};
    std::vector<VTriple> clipped;
    for (const Plane4& side : sides)
    {
        ClipVertices(side, polygon, clipped);
        polygon.swap(clipped);
    }
    if (polygon.size() < kMinPolygonCorners || polygon.size() > kMaxClippedCorners)
        return none;

    const auto count = ZELDWORD(polygon.size());
    std::vector<ZELWORD> indices(count);
    ZelOctreeFace result{nullptr, record.partition, polygon[0], polygon[0]};
    for (ZELDWORD i = 0; i < count; ++i)
    {
        indices[i] = ZELWORD(i);
        const VTriple& p = polygon[i];
        result.min = VTriple{std::min(result.min.x, p.x), std::min(result.min.y, p.y), std::min(result.min.z, p.z)};
        result.max = VTriple{std::max(result.max.x, p.x), std::max(result.max.y, p.y), std::max(result.max.z, p.z)};
    }
    const Plane4 plane = record.face->GetPlane();
    result.face = new CZelVFace(count, polygon.data(), count, indices.data(), 1, 0, &plane);
    return result;
}

int CZelVOctreeNode::Split(ZelOctreeBuild& build, const ZELDWORD* list, ZELDWORD n)
{
    const int keepPartial = this == build.tree ? 1 : 0;
    VBox boxes[8];
    GetChildBounds(m_Bounds, boxes);
    const CellPlanes planes(m_Bounds, boxes[7].min);
    // Each face adds a record per child it goes to and takes one from this node (the root only
    // those a child holds whole), never fewer than it takes: once the records added so far
    // would take the build past its budget, the split is refused without placing the rest.
    if (build.used + 8 * CZelVOctree::kNodeWeight > build.budget)
        return 0;
    const std::uint64_t room = build.budget - (build.used + 8 * CZelVOctree::kNodeWeight);
    std::vector<std::uint16_t>& placement = build.placement;
    placement.resize(n);
    ZELDWORD counts[8] = {};
    ZELDWORD whole = 0;
    const ZelOctreeFace* faces = build.faces.GetData();
    std::uint64_t growth = 0;
    for (ZELDWORD f = 0; f < n;)
    {
        // Counts per child in eight byte lanes, emptied before a lane can overflow.
        std::uint64_t lanes = 0;
        const ZELDWORD stop = std::min<ZELDWORD>(n, f + 255);
        for (; f < stop; ++f)
        {
            const std::uint16_t bits = PlaceFace(faces[list[f]], planes);
            lanes += kPlacement.lanes[bits & 0xFFu];
            whole += bits >> 8;
            placement[f] = bits;
        }
        std::uint64_t added = 0;
        for (int i = 0; i < 8; ++i)
        {
            const ZELDWORD c = ZELDWORD(lanes >> (8 * i)) & 0xFFu;
            counts[i] += c;
            added += c;
        }
        growth += added;
        const std::uint64_t taken = keepPartial ? whole : f;
        if (growth > taken && growth - taken > room)
            return 0;
    }
    // Children that would each hold every face separate nothing: the faces span the cell.
    std::uint64_t added = 0;
    int separates = 0;
    for (ZELDWORD c : counts)
    {
        added += c;
        separates |= c != n ? 1 : 0;
    }
    if (!separates)
        return 0;
    const std::uint64_t after = build.used + 8 * CZelVOctree::kNodeWeight + added - (keepPartial ? whole : n);
    if (after > build.budget)
        return 0;
    build.used = after;

    CreateChildren(build.tree);
    // The children's lists follow one another in the next level's index table, each with one
    // spare slot after it: every face is written to every child's next slot, and only the
    // children it goes to move on, so the pass takes no branch per child.
    ZELDWORD* out[8];
    std::size_t first = build.nextIndices.size();
    build.nextIndices.resize(first + added + 8);
    for (int i = 0; i < 8; ++i)
    {
        CZelVOctreeNode* child = GetChild(i);
        child->m_Bounds = boxes[i];
        build.next.push_back(ZelOctreeBuild::Pending{child, first, counts[i]});
        out[i] = build.nextIndices.data() + first;
        first += counts[i] + 1;
    }
    // One pass in the faces' order: each child lists its faces in the order this node did.
    for (ZELDWORD f = 0; f < n; ++f)
    {
        const unsigned bits = placement[f];
        const ZELDWORD face = list[f];
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i)
        {
            *out[i] = face;
            out[i] += (bits >> i) & 1u;
        }
    }
    if (keepPartial)
    {
        // The root keeps, in order, the faces no child holds whole.
        m_Faces.SetSize(n - whole);
        const ZELDWORD slots = m_Faces.GetSize();
        ZELDWORD kept = 0;
        for (ZELDWORD f = 0; f < n && kept < slots; ++f)
            if ((placement[f] & 0x100) == 0)
                m_Faces[kept++] = faces[list[f]];
    }
    return 1;
}

CZelVOctreeNode* CZelVOctreeNode::GetLeafNodeContainingPoint(const VTriple& point)
{
    if (!PointIntersectsBox(point, m_Bounds))
        return nullptr;
    if (IsLeaf())
        return this;
    for (const std::unique_ptr<CZelVOctreeNode>& child : m_pChildren)
    {
        CZelVOctreeNode* leaf = child->GetLeafNodeContainingPoint(point);
        if (leaf != nullptr)
            return leaf;
    }
    return nullptr;
}

int CZelVOctreeNode::RayIntersectsBounds(const VTriple& origin, const VTriple& direction) const
{
    if (PointIntersectsBox(origin, m_Bounds))
        return 1;
    float t[3] = {-1.0f, -1.0f, -1.0f};
    for (int axis = 0; axis < 3; ++axis)
    {
        const float o = Coord(origin, axis);
        const float d = Coord(direction, axis);
        float plane = 0.0f;
        if (o < Coord(m_Bounds.min, axis))
            plane = Coord(m_Bounds.min, axis);
        else if (o > Coord(m_Bounds.max, axis))
            plane = Coord(m_Bounds.max, axis);
        else
            continue;
        if (d != 0.0f)
            t[axis] = (plane - o) / d;
    }
    int which = 0;
    for (int axis = 1; axis < 3; ++axis)
        if (t[axis] > t[which])
            which = axis;
    if (!(t[which] >= 0.0f))
        return 0;
    const VTriple hit = Along(origin, direction, t[which]);
    for (int axis = 0; axis < 3; ++axis)
    {
        if (axis == which)
            continue;
        const float h = Coord(hit, axis);
        if (h < Coord(m_Bounds.min, axis) || h > Coord(m_Bounds.max, axis))
            return 0;
    }
    return 1;
}

void CZelVOctreeNode::ProcSubtree_Slow(const CProcSubtreeParam& param)
{
    if (!RayIntersectsBounds(param.origin, param.direction))
        return;
    if (IsLeaf())
    {
        param.leaves->Add(this);
        return;
    }
    for (const std::unique_ptr<CZelVOctreeNode>& child : m_pChildren)
        child->ProcSubtree_Slow(param);
}

namespace
{

// A direction component of exactly 0 would make the parameters infinite.
constexpr float kTinyDirection = 0.000001f;
// Child-index bits of the axes (GetChildBounds).
constexpr int kBitX = 4;
constexpr int kBitY = 2;
constexpr int kBitZ = 1;
// Past the last child: the ray leaves the parent.
constexpr int kLeaves = 8;

// The first child the ray enters: the plane it enters the cell through is that of the largest
// entry parameter; a centre plane crossed before that sets the child's bit of that axis.
int FirstOctant(float tx0, float ty0, float tz0, float txm, float tym, float tzm)
{
    int first = 0;
    if (tx0 > ty0 && tx0 > tz0)
    {
        first |= tym < tx0 ? kBitY : 0;
        first |= tzm < tx0 ? kBitZ : 0;
    }
    else if (ty0 > tz0)
    {
        first |= txm < ty0 ? kBitX : 0;
        first |= tzm < ty0 ? kBitZ : 0;
    }
    else
    {
        first |= txm < tz0 ? kBitX : 0;
        first |= tym < tz0 ? kBitY : 0;
    }
    return first;
}

} // namespace

int CZelVOctreeNode::GetNextOctant(float tx, int nx, float ty, int ny, float tz, int nz)
{
    if (tx < ty)
        return tx < tz ? nx : nz;
    return ty < tz ? ny : nz;
}

void CZelVOctreeNode::ProcSubtree(const VTriple& origin, const VTriple& direction, T_ZELArray<CZelVOctreeNode*>& leaves)
{
    float o[3] = {origin.x, origin.y, origin.z};
    float d[3] = {direction.x, direction.y, direction.z};
    const float low[3] = {m_Bounds.min.x, m_Bounds.min.y, m_Bounds.min.z};
    const float high[3] = {m_Bounds.max.x, m_Bounds.max.y, m_Bounds.max.z};
    const int bits[3] = {kBitX, kBitY, kBitZ};
    int mirror = 0;
    float t0[3];
    float t1[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        if (d[axis] == 0.0f)
            d[axis] = kTinyDirection;
        if (d[axis] < 0.0f)
        {
            o[axis] = low[axis] + high[axis] - o[axis];
            d[axis] = -d[axis];
            mirror |= bits[axis];
        }
        t0[axis] = (low[axis] - o[axis]) / d[axis];
        t1[axis] = (high[axis] - o[axis]) / d[axis];
    }
    if (std::max(t0[0], std::max(t0[1], t0[2])) < std::min(t1[0], std::min(t1[1], t1[2])))
        ProcSubtree(t0[0], t0[1], t0[2], t1[0], t1[1], t1[2], mirror, leaves);
}

void CZelVOctreeNode::ProcSubtree(float tx0, float ty0, float tz0, float tx1, float ty1, float tz1, int mirror,
                                  T_ZELArray<CZelVOctreeNode*>& leaves)
{
    if (tx1 < 0.0f || ty1 < 0.0f || tz1 < 0.0f)
        return;
    if (IsLeaf())
    {
        leaves.Add(this);
        return;
    }
    const float txm = 0.5f * (tx0 + tx1);
    const float tym = 0.5f * (ty0 + ty1);
    const float tzm = 0.5f * (tz0 + tz1);
    int current = FirstOctant(tx0, ty0, tz0, txm, tym, tzm);
    while (current < kLeaves)
    {
        // The child's parameters: the lower or upper half along each axis, by its bits.
        const bool x = (current & kBitX) != 0;
        const bool y = (current & kBitY) != 0;
        const bool z = (current & kBitZ) != 0;
        m_pChildren[current ^ mirror]->ProcSubtree(x ? txm : tx0, y ? tym : ty0, z ? tzm : tz0, x ? tx1 : txm,
                                                   y ? ty1 : tym, z ? tz1 : tzm, mirror, leaves);
        current = GetNextOctant(x ? tx1 : txm, x ? kLeaves : current | kBitX, y ? ty1 : tym,
                                y ? kLeaves : current | kBitY, z ? tz1 : tzm, z ? kLeaves : current | kBitZ);
    }
}

void CZelVOctreeNode::DisplaceSubdivision(const CZelVSubdivisionInfo* subdivision)
{
    for (ZELDWORD i = 0; i < m_Faces.GetSize();)
    {
        const CZelVVtx3List_Partition* p = m_Faces[i].partition;
        if (p != nullptr && p->GetSubInfo() == subdivision)
            m_Faces.RemoveAt(i);
        else
            ++i;
    }
    if (!IsLeaf())
        for (const std::unique_ptr<CZelVOctreeNode>& child : m_pChildren)
            child->DisplaceSubdivision(subdivision);
}

int CZelVOctreeNode::FaceExists(const CZelVFace* face) const
{
    for (ZELDWORD i = 0; i < m_Faces.GetSize(); ++i)
        if (m_Faces[i].face == face)
            return 1;
    if (!IsLeaf())
        for (const std::unique_ptr<CZelVOctreeNode>& child : m_pChildren)
            if (child->FaceExists(face))
                return 1;
    return 0;
}

void CZelVOctreeNode::GetNodeArrayRecursive(T_ZELArray<CZelVOctreeNode*>& nodes, int leavesOnly)
{
    if (!leavesOnly || IsLeaf())
        nodes.Add(this);
    if (!IsLeaf())
        for (const std::unique_ptr<CZelVOctreeNode>& child : m_pChildren)
            child->GetNodeArrayRecursive(nodes, leavesOnly);
}

void CZelVOctreeNode::GetConstNodeArrayRecursive(T_ZELArray<const CZelVOctreeNode*>& nodes, int leavesOnly, int depth,
                                                 int depthLimit) const
{
    if (!leavesOnly || IsLeaf())
        nodes.Add(this);
    if (IsLeaf() || (depthLimit >= 0 && depth >= depthLimit))
        return;
    for (const std::unique_ptr<CZelVOctreeNode>& child : m_pChildren)
        child->GetConstNodeArrayRecursive(nodes, leavesOnly, depth + 1, depthLimit);
}

int CZelVOctreeNode::Read(const unsigned char*& cursor, const unsigned char* end, ZelOctreeReadContext& context,
                          int depth)
{
    if (depth > CZelVOctree::kMaxReadDepth)
        return 0;
    T_ZELArray<CZelVOctreeNode*>& table = context.table;
    Reader in{cursor, end};
    ZELDWORD id = 0;
    if (!in.U32(id))
        return 0;
    // IDs index the table, which was sized from the stored node count: 1..N, each once.
    if (id == 0 || id >= table.GetSize() || table[id] != nullptr)
        return 0;
    table[id] = this;
    m_nID = id;
    float b[6];
    for (float& v : b)
        if (!in.F32(v))
            return 0;
    m_Bounds = VBox{{b[0], b[1], b[2]}, {b[3], b[4], b[5]}};
    ZELDWORD faceCount = 0;
    if (!in.U32(faceCount) || faceCount > ZELDWORD(end - cursor) / 12)
        return 0;
    // Room for every record at once; the count is bounded by the data left.
    m_Faces.SetSize(faceCount);
    for (ZELDWORD i = 0; i < faceCount; ++i)
    {
        ZELDWORD subID = 0, partID = 0, faceIndex = 0;
        in.U32(subID);
        in.U32(partID);
        in.U32(faceIndex);
        ZelOctreeReadContext::Partition* known = context.Find(subID, partID);
        if (known == nullptr || faceIndex >= known->partition->GetFaceCount())
        {
            m_Faces.SetSize(i);
            return 0;
        }
        ZelOctreeFace& record = m_Faces[i];
        record.face = known->partition->GetFace(faceIndex);
        record.partition = known->partition;
        const ZelOctreeReadContext::Bounds& bounds = context.FaceBounds(*known, faceIndex);
        record.min = bounds.min;
        record.max = bounds.max;
    }
    unsigned char hasChildren = 0;
    if (!in.U8(hasChildren) || hasChildren > 1)
        return 0;
    if (hasChildren)
    {
        if (end - cursor < 32)
            return 0;
        cursor += 32;
        CreateChildren(context.tree);
        for (const std::unique_ptr<CZelVOctreeNode>& child : m_pChildren)
            if (!child->Read(cursor, end, context, depth + 1))
                return 0;
        return 1;
    }
    if (context.recalculate)
        return 1;
    // Neighbour IDs for now, stored in the pointer slots; ResolveNeighbors swaps in the nodes.
    for (T_ZELArray<CZelVOctreeNode*>& list : m_Neighbors)
    {
        ZELDWORD count = 0;
        if (!in.U32(count) || count > ZELDWORD(end - cursor) / 4)
            return 0;
        list.SetSize(count);
        for (ZELDWORD i = 0; i < count; ++i)
        {
            ZELDWORD nid = 0;
            in.U32(nid);
            list[i] = reinterpret_cast<CZelVOctreeNode*>(static_cast<std::uintptr_t>(nid));
        }
    }
    return 1;
}

int CZelVOctreeNode::ResolveNeighbors(const T_ZELArray<CZelVOctreeNode*>& table)
{
    if (!IsLeaf())
    {
        for (const std::unique_ptr<CZelVOctreeNode>& child : m_pChildren)
            if (!child->ResolveNeighbors(table))
                return 0;
        return 1;
    }
    for (T_ZELArray<CZelVOctreeNode*>& list : m_Neighbors)
    {
        for (ZELDWORD i = 0; i < list.GetSize(); ++i)
        {
            const std::uintptr_t id = reinterpret_cast<std::uintptr_t>(list[i]);
            if (id == 0 || id >= table.GetSize())
                return 0;
            CZelVOctreeNode* node = table[ZELDWORD(id)];
            // A neighbour is always another leaf: an inner node would take the walk nowhere.
            if (node == nullptr || node == this || !node->IsLeaf())
                return 0;
            list[i] = node;
        }
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Tree

CZelVOctree::CZelVOctree() : CZelVOctreeNode(nullptr)
{
    m_nID = 1;
}

CZelVOctree::~CZelVOctree() = default;

int CZelVOctree::Build(const VTriple& minimum, const VTriple& maximum,
                       const T_ZELArray<CZelVSubdivisionInfo*>& subdivisions)
{
    DeleteChildren();
    m_Faces.ClearAndFreeHeap();
    for (T_ZELArray<CZelVOctreeNode*>& list : m_Neighbors)
        list.ClearAndFreeHeap();
    m_Bounds = VBox{minimum, maximum};

    for (ZELDWORD s = 0; s < subdivisions.GetSize(); ++s)
    {
        CZelVSubdivisionInfo* sub = subdivisions[s];
        if (sub == nullptr || !sub->GetAllowRayDetection())
            continue;
        for (ZELDWORD p = 0; p < sub->GetPartitionCount(); ++p)
        {
            CZelVVtx3List_Partition* partition = sub->GetPartition(p);
            partition->EnsureFaceList(1);
            for (ZELDWORD f = 0; f < partition->GetFaceCount(); ++f)
            {
                ZelOctreeFace record{partition->GetFace(f), partition, {0, 0, 0}, {0, 0, 0}};
                if (ComputeFaceBounds(record.face, 1, record.min, record.max))
                    m_Faces.Add(record);
            }
        }
        sub->SetInOctree(1);
    }

    if (m_Faces.GetSize() <= kRootMaxFaces || !ExtentsAbove(m_Bounds, kRootMinExtent))
        return 1;
    // Level by level, so that a budget running out leaves every part of the model equally deep
    // rather than the first corner deep and the rest a single leaf. The root keeps the faces no
    // child holds whole; inner nodes below keep none.
    // Cells are split on lists of record indexes; a record is copied once, into the leaf that
    // keeps it.
    const ZELDWORD faces = m_Faces.GetSize();
    const std::uint64_t budget = std::uint64_t(faces) * kBudgetPerFace + kBudgetSlack;
    ZelOctreeBuild build{this, std::move(m_Faces), faces + kNodeWeight, budget, {}, {}, {}, {}, {}};
    build.indices.resize(faces);
    for (ZELDWORD f = 0; f < faces; ++f)
        build.indices[f] = f;
    build.level.push_back(ZelOctreeBuild::Pending{this, 0, faces});
    for (int depth = 0; !build.level.empty(); ++depth)
    {
        build.next.clear();
        build.nextIndices.clear();
        for (const ZelOctreeBuild::Pending& cell : build.level)
        {
            CZelVOctreeNode* node = cell.node;
            const ZELDWORD* list = build.indices.data() + cell.first;
            // The depth cap keeps every built tree readable (the reader refuses deeper data).
            const bool maySplit =
                node == this || (cell.count >= kNodeSplitFaces && ExtentsAbove(node->m_Bounds, kNodeMinExtent) &&
                                 depth < kMaxReadDepth);
            if (maySplit && node->Split(build, list, cell.count))
                continue;
            if (node != this)
                build.Keep(node, list, cell.count);
        }
        std::swap(build.level, build.next);
        std::swap(build.indices, build.nextIndices);
    }
    if (IsLeaf())
        m_Faces = std::move(build.faces);
    else
        CalculateNeighbors();
    return 1;
}

int CZelVOctree::Build(ZELDWORD dataSize, const void* data, const ZelOctreeSubdivisionMap& subdivisions,
                       int recalculate)
{
    DeleteChildren();
    m_Faces.ClearAndFreeHeap();
    for (T_ZELArray<CZelVOctreeNode*>& list : m_Neighbors)
        list.ClearAndFreeHeap();
    if (data == nullptr)
        return 0;
    const unsigned char* cursor = static_cast<const unsigned char*>(data);
    const unsigned char* end = cursor + dataSize;
    Reader in{cursor, end};
    ZELDWORD count = 0;
    // Every record takes at least 33 bytes, which bounds the table before it is allocated.
    if (!in.U32(count) || count == 0 || count > ZELDWORD(end - cursor) / 33)
        return 0;
    T_ZELArray<CZelVOctreeNode*> table;
    table.SetSize(count + 1);
    for (ZELDWORD i = 0; i <= count; ++i)
        table[i] = nullptr;
    ZelOctreeReadContext context(subdivisions, this, recalculate, table);
    int ok = Read(cursor, end, context, 0);
    if (ok)
    {
        // The stored count and the records read must agree, or IDs could be missing.
        for (ZELDWORD i = 1; i <= count && ok; ++i)
            ok = table[i] != nullptr;
    }
    if (ok && !recalculate)
        ok = ResolveNeighbors(table);
    if (!ok)
    {
        // No half-read tree: no node keeps records that were not read whole.
        DeleteChildren();
        m_Faces.ClearAndFreeHeap();
        for (T_ZELArray<CZelVOctreeNode*>& list : m_Neighbors)
            list.ClearAndFreeHeap();
        m_nID = 1;
        return 0;
    }
    m_nNextID = count + 1;
    if (recalculate && !IsLeaf())
        CalculateNeighbors();
    return 1;
}

CZelChunkSet* CZelVOctree::Save() const
{
    // Every node is listed, however many: a listing cut short would leave inner nodes without
    // the children a reader expects after them.
    T_ZELArray<const CZelVOctreeNode*> nodes;
    GetConstNodeArrayRecursive(nodes, 0, 1, -1);
    T_ZELArray<unsigned char> out;
    PutU32(out, nodes.GetSize());
    for (ZELDWORD n = 0; n < nodes.GetSize(); ++n)
    {
        const CZelVOctreeNode* node = nodes[n];
        PutU32(out, node->GetID());
        const VBox& b = node->GetBounds();
        PutF32(out, b.min.x);
        PutF32(out, b.min.y);
        PutF32(out, b.min.z);
        PutF32(out, b.max.x);
        PutF32(out, b.max.y);
        PutF32(out, b.max.z);
        const T_ZELArray<ZelOctreeFace>& faces = node->GetFaces();
        PutU32(out, faces.GetSize());
        for (ZELDWORD f = 0; f < faces.GetSize(); ++f)
        {
            const ZelOctreeFace& record = faces[f];
            const int index = record.partition != nullptr ? record.partition->GetFaceIndex(record.face) : -1;
            if (index < 0 || record.partition->GetSubInfo() == nullptr)
                return nullptr;
            PutU32(out, record.partition->GetSubInfo()->GetID());
            PutU32(out, record.partition->GetID());
            PutU32(out, ZELDWORD(index));
        }
        out.Add(node->IsLeaf() ? 0 : 1);
        if (!node->IsLeaf())
        {
            for (int i = 0; i < 8; ++i)
                PutU32(out, node->GetChild(i)->GetID());
            continue;
        }
        for (int side = 0; side < kSideCount; ++side)
        {
            const T_ZELArray<CZelVOctreeNode*>& list = node->GetNeighbors(side);
            PutU32(out, list.GetSize());
            for (ZELDWORD i = 0; i < list.GetSize(); ++i)
                PutU32(out, list[i]->GetID());
        }
    }
    auto* set = new CZelChunkSet(static_cast<const char*>(nullptr), ZEL_CHUNK_OCTREE);
    set->Append(out.GetSize(), ZEL_CHUNK_OCTREE_NODES, nullptr, ZELVAR_BINARY, out.GetData());
    for (ZELDWORD i = 0; i < m_Displaced.GetSize(); ++i)
        set->Append(0, ZEL_CHUNK_OCTREE_DISPLACED, m_Displaced[i]->GetName(), ZELVAR_EMPTY, nullptr);
    return set;
}

namespace
{
constexpr ZELDWORD kNoLeaf = 0xFFFFFFFFu;

// A node of the tree flattened in pre-order: the bounds of every leaf cell below it (a read
// tree's children need not lie in their parent's cell), where its subtree ends, and for a leaf
// its place among the leaves. A NaN bound counts as unbounded on its axis.
struct NeighbourEntry
{
    CZelVOctreeNode* node;
    float lo[3];
    float hi[3];
    ZELDWORD end;
    ZELDWORD leaf;
};

void Flatten(CZelVOctreeNode* node, std::vector<NeighbourEntry>& entries, ZELDWORD& leaves)
{
    const std::size_t at = entries.size();
    entries.push_back(NeighbourEntry{node, {0, 0, 0}, {0, 0, 0}, 0, kNoLeaf});
    NeighbourEntry* e = &entries[at];
    if (node->IsLeaf())
    {
        const VBox& b = node->GetBounds();
        for (int axis = 0; axis < 3; ++axis)
        {
            const float a = Coord(b.min, axis);
            const float c = Coord(b.max, axis);
            e->lo[axis] = (a != a || c != c) ? -INFINITY : std::fmin(a, c);
            e->hi[axis] = (a != a || c != c) ? INFINITY : std::fmax(a, c);
        }
        e->leaf = leaves++;
        e->end = ZELDWORD(entries.size());
        return;
    }
    float lo[3] = {INFINITY, INFINITY, INFINITY};
    float hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (int i = 0; i < 8; ++i)
    {
        const std::size_t child = entries.size();
        Flatten(node->GetChild(i), entries, leaves);
        for (int axis = 0; axis < 3; ++axis)
        {
            lo[axis] = std::fmin(lo[axis], entries[child].lo[axis]);
            hi[axis] = std::fmax(hi[axis], entries[child].hi[axis]);
        }
    }
    e = &entries[at];
    std::memcpy(e->lo, lo, sizeof lo);
    std::memcpy(e->hi, hi, sizeof hi);
    e->end = ZELDWORD(entries.size());
}
} // namespace

void CZelVOctree::CalculateNeighbors()
{
    std::vector<NeighbourEntry> entries;
    ZELDWORD leafCount = 0;
    Flatten(this, entries, leafCount);
    for (const NeighbourEntry& e : entries)
        if (e.leaf != kNoLeaf)
            for (T_ZELArray<CZelVOctreeNode*>& list : e.node->m_Neighbors)
                list.ClearAndFreeHeap();

    auto near = [](float a, float b) { return std::fabs(a - b) < kNeighborTolerance; };
    auto overlap = [](const VBox& q, const VBox& p, int axis) {
        return Coord(q.max, axis) + kNeighborTolerance > Coord(p.min, axis) &&
               Coord(q.min, axis) - kNeighborTolerance < Coord(p.max, axis);
    };
    // One candidate pairing: p's plane on q's side qSide (p takes the opposite side).
    struct Pairing
    {
        int axis;
        int pUpper; // p's max plane (else its min)
        int qSide;
        int pSide;
    };
    static const Pairing kGroups[2][3] = {
        {{0, 1, kMinX, kMaxX}, {0, 0, kMaxX, kMinX}, {1, 1, kMinY, kMaxY}},
        {{1, 0, kMaxY, kMinY}, {2, 1, kMinZ, kMaxZ}, {2, 0, kMaxZ, kMinZ}},
    };
    // Leaves that touch lie within the tolerance of each other's cells on every axis, so each
    // leaf q only meets the leaves found in its widened cell, through the subtrees whose bounds
    // reach it. The later leaf p of each pair is tested as the plain pairwise pass would, and in
    // the same order: q's lists get p's in leaf order, and every list ends up in leaf order.
    for (const NeighbourEntry& qe : entries)
    {
        if (qe.leaf == kNoLeaf)
            continue;
        CZelVOctreeNode* q = qe.node;
        float lo[3], hi[3];
        for (int axis = 0; axis < 3; ++axis)
        {
            lo[axis] = qe.lo[axis] - kNeighborTolerance;
            hi[axis] = qe.hi[axis] + kNeighborTolerance;
        }
        for (std::size_t i = 0; i < entries.size();)
        {
            const NeighbourEntry& pe = entries[i];
            if (pe.lo[0] > hi[0] || pe.hi[0] < lo[0] || pe.lo[1] > hi[1] || pe.hi[1] < lo[1] || pe.lo[2] > hi[2] ||
                pe.hi[2] < lo[2])
            {
                i = pe.end;
                continue;
            }
            ++i;
            if (pe.leaf == kNoLeaf || pe.leaf <= qe.leaf)
                continue;
            CZelVOctreeNode* p = pe.node;
            for (const auto& group : kGroups)
            {
                for (const Pairing& pair : group)
                {
                    const float pPlane =
                        pair.pUpper ? Coord(p->m_Bounds.max, pair.axis) : Coord(p->m_Bounds.min, pair.axis);
                    const float qPlane =
                        pair.pUpper ? Coord(q->m_Bounds.min, pair.axis) : Coord(q->m_Bounds.max, pair.axis);
                    if (!near(pPlane, qPlane))
                        continue;
                    const int a1 = (pair.axis + 1) % 3;
                    const int a2 = (pair.axis + 2) % 3;
                    if (overlap(q->m_Bounds, p->m_Bounds, a1) && overlap(q->m_Bounds, p->m_Bounds, a2))
                    {
                        q->m_Neighbors[pair.qSide].Add(p);
                        p->m_Neighbors[pair.pSide].Add(q);
                    }
                    break;
                }
            }
        }
    }
}

int CZelVOctree::FindClosestPolygon(const ZelFindPolyIn& query, ZelFindPolyResult& result)
{
    float best = -1.0f;
    if (!ProcSubtree_Linear(query, result, best))
    {
        T_ZELArray<CZelVOctreeNode*> leaves;
        if (IsLeaf())
            leaves.Add(this);
        else
            ProcSubtree_Slow(CProcSubtreeParam{&leaves, query.origin, query.direction});
        for (ZELDWORD i = 0; i < leaves.GetSize(); ++i)
            FindClosestPolygonInNode(leaves[i], query, result, best);
    }
    if ((query.flags & ZEL_FINDPOLY_OCTREE_ONLY) == 0)
    {
        for (ZELDWORD i = 0; i < m_Displaced.GetSize(); ++i)
        {
            ZelFindPolyResult fresh;
            if (m_Displaced[i]->FindClosestPolygon(query, fresh) && (best == -1.0f || fresh.distance < best))
            {
                best = fresh.distance;
                result = fresh;
            }
        }
    }
    return best != -1.0f ? 1 : 0;
}

int CZelVOctree::ProcSubtree_Linear(const ZelFindPolyIn& query, ZelFindPolyResult& result, float& best)
{
    CZelVOctreeNode* leaf = query.octreeNode != nullptr ? query.octreeNode : GetLeafNodeContainingPoint(query.origin);
    if (leaf == nullptr)
        return 0;
    const VTriple& o = query.origin;
    const VTriple& d = query.direction;
    // How far along the ray the walk has come. Exits are measured from the origin, not from the
    // last exit point, so that no error builds up from cell to cell.
    float walked = 0.0f;
    for (int step = 0; step < kMaxWalk; ++step)
    {
        FindClosestPolygonInNode(leaf, query, result, best);
        if (best != -1.0f)
            return 1;
        const VBox& cell = leaf->m_Bounds;
        float leave[3];
        float exit = INFINITY;
        for (int axis = 0; axis < 3; ++axis)
        {
            const float dv = Coord(d, axis);
            leave[axis] = INFINITY;
            if (dv != 0.0f)
                leave[axis] = ((dv > 0.0f ? Coord(cell.max, axis) : Coord(cell.min, axis)) - Coord(o, axis)) / dv;
            exit = std::fmin(exit, leave[axis]);
        }
        if (!std::isfinite(exit))
            return 0;
        exit = std::fmax(exit, walked);
        // The point where the ray leaves, pushed just past the side (or the sides, at an edge or
        // a corner) it leaves through and held inside the cell on the other axes: it lies in the
        // cell the ray enters next, whichever side list that cell is on.
        float p[3];
        int sides[3];
        int sideCount = 0;
        for (int axis = 0; axis < 3; ++axis)
        {
            const float dv = Coord(d, axis);
            const float lo = Coord(cell.min, axis);
            const float hi = Coord(cell.max, axis);
            if (dv != 0.0f && leave[axis] <= exit)
            {
                const float plane = dv > 0.0f ? hi : lo;
                const float push = std::fmax(kExitPush, std::fabs(plane) * kExitPushRelative);
                p[axis] = dv > 0.0f ? plane + push : plane - push;
                sides[sideCount++] = axis * 2 + (dv > 0.0f ? 1 : 0);
            }
            else
            {
                p[axis] = std::fmin(std::fmax(Coord(o, axis) + exit * dv, lo), hi);
            }
        }
        const VTriple next{p[0], p[1], p[2]};
        // Past the root's box the ray has left the tree: nothing further to hit.
        if (!PointIntersectsBox(next, m_Bounds))
            return 1;
        CZelVOctreeNode* nextLeaf = nullptr;
        for (int k = 0; k < sideCount && nextLeaf == nullptr; ++k)
        {
            const T_ZELArray<CZelVOctreeNode*>& neighbours = leaf->m_Neighbors[sides[k]];
            for (ZELDWORD i = 0; i < neighbours.GetSize() && nextLeaf == nullptr; ++i)
                if (PointIntersectsBox(next, neighbours[i]->m_Bounds))
                    nextLeaf = neighbours[i];
        }
        // Still inside the tree but on no listed neighbour: find the cell from the root.
        if (nextLeaf == nullptr)
            nextLeaf = GetLeafNodeContainingPoint(next);
        if (nextLeaf == nullptr || nextLeaf == leaf)
            return 0;
        leaf = nextLeaf;
        walked = exit;
    }
    return 0;
}

int CZelVOctree::FindClosestPolygonInNode(CZelVOctreeNode* node, const ZelFindPolyIn& query, ZelFindPolyResult& result,
                                          float& best)
{
    const T_ZELArray<ZelOctreeFace>& faces = node->m_Faces;
    const VBox& cell = node->m_Bounds;
    int hit = 0;
    for (ZELDWORD i = 0; i < faces.GetSize(); ++i)
    {
        const ZelOctreeFace& record = faces[i];
        CZelVFace* face = record.face;
        CZelVVtx3List_Partition* partition = record.partition;
        CZelVSubdivisionInfo* sub = partition != nullptr ? partition->GetSubInfo() : nullptr;
        if (face == nullptr || sub == nullptr || !sub->GetAllowRayDetection())
            continue;
        CZelVVtx3List* list = partition->GetVtx3List();
        CZelVStateNode* state = list != nullptr ? list->GetStateNode() : nullptr;
        if ((query.flags & ZEL_FINDPOLY_OPAQUE_ONLY) && state != nullptr &&
            (state->GetAmbient().a < 1.0f || state->GetDiffuse().a < 1.0f))
            continue;
        if ((query.flags & ZEL_FINDPOLY_LIGHTMAP_CAST) && sub->GetHideFromLightMapRayCast())
            continue;
        const Plane4& plane = face->GetPlane();
        const VTriple n{plane.a, plane.b, plane.c};
        const float s = VectorDotProduct(n, query.direction);
        if (s == 0.0f)
            continue;
        if (s > 0.0f && (query.flags & (ZEL_FINDPOLY_BACK_FACES | ZEL_FINDPOLY_ALL)) == 0 && state != nullptr &&
            state->GetCull() != ZEL_CULL_NONE)
            continue;
        const float t = -(VectorDotProduct(n, query.origin) + plane.d) / s;
        if (!(t > 0.0f))
            continue;
        const VTriple h = Along(query.origin, query.direction, t);
        if (h.x < cell.min.x - kCellWidening || h.x > cell.max.x + kCellWidening || h.y < cell.min.y - kCellWidening ||
            h.y > cell.max.y + kCellWidening || h.z < cell.min.z - kCellWidening || h.z > cell.max.z + kCellWidening)
            continue;
        ZelOctreeFaceCorners corners(face, (query.flags & ZEL_FINDPOLY_NO_LOCK) == 0);
        face->EnsureEdges();
        const ZELDWORD edges = face->GetEdgeCount();
        if (edges == 0)
            continue;
        int inside = 1;
        for (ZELDWORD e = 0; e < edges && inside; ++e)
        {
            const Plane4* ep = face->GetEdgePlane(e);
            inside = PlaneNormalDot(h, *ep) - ep->d >= kEdgeTolerance;
        }
        if (!inside)
            continue;
        if (query.flags & (ZEL_FINDPOLY_COLLECT | ZEL_FINDPOLY_ALL))
        {
            if (!result.hitSubdivisions.DoesExist(sub))
            {
                result.hitSubdivisions.Add(sub);
                result.hitDistances.Add(t);
            }
        }
        if (best == -1.0f || t < best)
        {
            result.subdivisionName = sub->GetName();
            result.vertices = corners.GetPositions();
            result.indices = face->GetIndices();
            result.plane = &face->GetPlane();
            result.hitPoint[0] = h.x;
            result.hitPoint[1] = h.y;
            result.hitPoint[2] = h.z;
            result.value16 = 0;
            result.partition = partition;
            result.face = face;
            result.distance = t;
            best = t;
            hit = 1;
        }
    }
    return hit;
}

void CZelVOctree::DisplaceSubdivision(CZelVSubdivisionInfo* subdivision)
{
    if (subdivision == nullptr)
        return;
    CZelVOctreeNode::DisplaceSubdivision(subdivision);
    m_Displaced.EnsureExists(subdivision);
    subdivision->SetInOctree(0);
}

void CZelVOctree::DeleteSubdivision(CZelVSubdivisionInfo* subdivision)
{
    if (subdivision == nullptr)
        return;
    CZelVOctreeNode::DisplaceSubdivision(subdivision);
    m_Displaced.EnsureNotExists(subdivision);
    subdivision->SetInOctree(0);
}

void CZelVOctree::AddDisplacedSubdivision(CZelVSubdivisionInfo* subdivision)
{
    if (subdivision == nullptr)
        return;
    m_Displaced.EnsureExists(subdivision);
    subdivision->SetInOctree(0);
}

void CZelVOctree::LoadDisplacedSubdivision(CZelVSubdivisionInfo* subdivision)
{
    if (subdivision != nullptr)
        m_Displaced.Add(subdivision);
}

// ---------------------------------------------------------------------------------------------
// Debug drawing through the engine's current render context: the leaves' cells as translucent
// boxes, a ray with the cells it crosses, and the faces each leaf holds. Colours come from node
// addresses so that neighbouring cells (and faces) tell apart on screen.

namespace
{
// A grey of 0.5 tinted by the three low bytes of a value, up to just under 1.
Color4 TintFrom(std::uintptr_t value, float alpha)
{
    return Color4{0.5f + float(value & 0xFF) / 512.0f, 0.5f + float((value >> 8) & 0xFF) / 512.0f,
                  0.5f + float((value >> 16) & 0xFF) / 512.0f, alpha};
}

CZelVContext* ContextOf(CZelVideoEngine* engine)
{
    return engine != nullptr ? engine->GetContext() : nullptr;
}

PolyVert Plain(const VTriple& position, const Color4& colour)
{
    PolyVert v{};
    v.pos = position;
    v.color = colour;
    return v;
}
} // namespace

void CZelVOctreeNode::Render(CZelVideoEngine* engine)
{
    if (IsLeaf())
    {
        RenderBoundingBox(engine);
        return;
    }
    for (const std::unique_ptr<CZelVOctreeNode>& child : m_pChildren)
        child->Render(engine);
}

void CZelVOctreeNode::RenderBoundingBox(CZelVideoEngine* engine)
{
    CZelVContext* context = ContextOf(engine);
    if (context == nullptr)
        return;
    // Corner i takes the upper x, y, z bound when bit 1, 2, 4 of i is set; its normal points out
    // along all three axes.
    const Color4 colour = TintFrom(reinterpret_cast<std::uintptr_t>(this), 0.5f);
    PolyVert corners[8];
    for (int i = 0; i < 8; ++i)
    {
        const VTriple p{(i & 1) ? m_Bounds.max.x : m_Bounds.min.x, (i & 2) ? m_Bounds.max.y : m_Bounds.min.y,
                        (i & 4) ? m_Bounds.max.z : m_Bounds.min.z};
        corners[i] = Plain(p, colour);
        corners[i].normal = VTriple{(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f};
    }
    // Two triangles per side, wound counter-clockwise seen from outside.
    static const ZELWORD kIndices[36] = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                         2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
    context->DrawPolygon(ZEL_MESH_TRIANGLES, 8, corners, 36, kIndices);
}

void CZelVOctreeNode::RenderFaces(CZelVideoEngine* engine)
{
    if (!IsLeaf())
    {
        for (const std::unique_ptr<CZelVOctreeNode>& child : m_pChildren)
            child->RenderFaces(engine);
        return;
    }
    CZelVContext* context = ContextOf(engine);
    if (context == nullptr)
        return;
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(this);
    for (ZELDWORD j = 0; j < m_Faces.GetSize(); ++j)
    {
        if (m_Faces[j].face == nullptr)
            continue;
        const Color4 colour = TintFrom(std::uintptr_t(j) * address, 1.0f);
        ZelOctreeFaceCorners corners(m_Faces[j].face, 1);
        const VTriple* first = corners.GetCorner(0);
        // A fan of separate triangles: corners 0, k - 1, k.
        for (ZELDWORD k = 2; first != nullptr && k < corners.GetCornerCount(); ++k)
        {
            const VTriple* b = corners.GetCorner(k - 1);
            const VTriple* c = corners.GetCorner(k);
            if (b == nullptr || c == nullptr)
                break;
            const PolyVert triangle[3] = {Plain(*first, colour), Plain(*b, colour), Plain(*c, colour)};
            context->DrawPolygon(ZEL_MESH_TRIANGLES, 3, triangle, 0, nullptr);
        }
    }
}

void CZelVOctree::Render(CZelVideoEngine* engine)
{
    CZelVContext* context = ContextOf(engine);
    if (context == nullptr)
        return;
    context->PushState();
    context->SrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    context->DstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    CZelVOctreeNode::Render(engine);
    context->PopState();
}

void CZelVOctree::RenderPath(const VTriple& start, const VTriple& direction, CZelVideoEngine* engine)
{
    CZelVContext* context = ContextOf(engine);
    if (context == nullptr)
        return;
    T_ZELArray<CZelVOctreeNode*> leaves;
    ProcSubtree_Slow(CProcSubtreeParam{&leaves, start, direction});
    context->PushState();
    context->EnableLighting(0);
    context->SrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    context->DstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    const Color4 white{1, 1, 1, 1};
    const VTriple end{start.x + 1000 * direction.x, start.y + 1000 * direction.y, start.z + 1000 * direction.z};
    const PolyVert line[2] = {Plain(start, white), Plain(end, white)};
    context->DrawPolygon(ZEL_MESH_LINES, 2, line, 0, nullptr);
    context->SetMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1, 1, 1, 1);
    context->Flush("octree path");
    for (ZELDWORD i = 0; i < leaves.GetSize(); ++i)
        leaves[i]->RenderBoundingBox(engine);
    context->PopState();
    context->Flush("octree path");
}
