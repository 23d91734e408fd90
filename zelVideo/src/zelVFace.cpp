/*
 * Holds polygon faces whose corners come from a partition's vertex list or from a plain position
 * array, and derives their planes and edge planes. Reading goes through a CornerSource, which
 * finds the arrays once, locks the heap if there is one, and can serve many faces of one
 * partition. When vertices move, planes are only marked stale and edges dropped; the planes are
 * computed when resolved, which must not happen while the heap is locked for writing. Merge grows
 * a face by one corner at a time from neighbouring triangles in the same plane.
 */
#include "zelVFace.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "zelCheck.h"
#include "zelMath.h"
#include "zelMemory.h"
#include "zelVVertexBuffer.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"
#include "zelVVtxBufferLock.h"
#include "zelVideoPools.h"

namespace
{

// Planes of a triangle that may merge into a polygon agree to this much in each value.
constexpr float kPlaneTolerance = 0.001f;
// Corners closer than this on every axis are the same corner.
constexpr float kCornerTolerance = 0.0001f;
constexpr float kMinEdgeLengthSquared = 0.00001f;

// A zero or non-finite vector stays zero: the estimate of 1 / sqrt(0) is not a number to
// scale by.
VTriple Normalise(const VTriple& v)
{
    const float lengthSquared = VTripleDot(v, v);
    // Written as a negated comparison so that NaN, for which every comparison is false, is turned
    // away together with zero.
    if (!(lengthSquared > 0.0f) || !std::isfinite(lengthSquared))
        return VTriple{0.0f, 0.0f, 0.0f};
    const float scale = InvSqrt(lengthSquared);
    return VTriple{v.x * scale, v.y * scale, v.z * scale};
}

bool SameCorner(const VTriple& a, const VTriple& b)
{
    return std::fabs(a.x - b.x) <= kCornerTolerance && std::fabs(a.y - b.y) <= kCornerTolerance &&
           std::fabs(a.z - b.z) <= kCornerTolerance;
}

bool SamePlane(const Plane4& p, const Plane4& q)
{
    // The sign counts: (0, 0, 1, -5) and (0, 0, -1, 5) describe the same points but do not match,
    // so triangles facing opposite ways are kept apart.
    return std::fabs(p.a - q.a) <= kPlaneTolerance && std::fabs(p.b - q.b) <= kPlaneTolerance &&
           std::fabs(p.c - q.c) <= kPlaneTolerance && std::fabs(p.d - q.d) <= kPlaneTolerance;
}

template <class T>
T* AllocateArray(ZELDWORD count)
{
    // The size is formed in 64 bits so that a count too large for a 32-bit size_t is refused
    // instead of wrapping to a small allocation. Callers get null for a zero count as well as for
    // a failed allocation.
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * sizeof(T);
    if (count == 0 || bytes > SIZE_MAX)
        return nullptr;
    return static_cast<T*>(zelAllocateBuffer(static_cast<std::size_t>(bytes), __FILE__, __LINE__));
}

} // namespace

// Resolves once where corner data lives, so that a loop over corners or faces does not repeat the
// lookup and the lock. A source with no usable positions has count 0, which makes ReadCorner fail
// for every corner.
class CZelVFace::CornerSource
{
public:
    // Corners the caller already holds.
    CornerSource(const VTriple* held, ZELDWORD heldCount) : positions(held), count(held != nullptr ? heldCount : 0) {}

    // The face's corners; normals only when wanted, since asking the heap for them has the
    // normals a move left owed written (zelVVertexBuffer.h), which planes never need.
    explicit CornerSource(const CZelVFace& face, bool wantNormals = false)
    {
        if (face.m_pPartition == nullptr)
        {
            positions = face.m_pVertices;
            count = positions != nullptr ? face.m_nVertexCount : 0;
            return;
        }
        CZelVVtx3List* list = face.m_pPartition->GetVtx3List();
        if (list == nullptr)
            return;
        // Vertices are counted from the list's first vertex; the list's count bounds them, so a
        // corner read from a file never reaches past the list.
        count = list->GetVtxCount();
        if (list->GetVertexHeap() != nullptr)
        {
            // The lock comes before the buffer pointers are asked for, since they refer to the
            // heap's locked contents.
            lock.Lock(list->GetVertexHeap(), CZelVVertexBuffer::kLockRead);
            positions = list->GetBufferVertices();
            normals = wantNormals ? list->GetBufferNormals() : nullptr;
            texCoords = list->GetBufferTexCoords();
        }
        else
        {
            positions = list->GetVtxAry();
            normals = list->GetNormalAry();
            texCoords = list->GetTexCoordAry();
        }
        if (positions == nullptr)
            count = 0;
    }

    // Kept as a member so that the lock lives as long as the pointers below; they must not be used
    // after the source is gone.
    CZelVVtxBufferLock lock;
    const VTriple* positions = nullptr;
    const VTriple* normals = nullptr;
    const VDouble* texCoords = nullptr;
    ZELDWORD count = 0;
};

CZelVFace::CZelVFace(CZelVVtx3List_Partition* partition, ZELDWORD indexCount, const ZELWORD* indices, ZELWORD indexBase,
                     const Plane4* plane)
    : m_bOwnsVertices(0), m_bEdgesBuilt(0), m_bPlaneStale(0), m_Plane{0.0f, 0.0f, 0.0f, 0.0f}, m_pVertices(nullptr),
      m_pIndices(nullptr), m_nVertexCount(0), m_nIndexCount(0), m_pPartition(partition), m_pFaceArrayElement(nullptr)
{
    if (partition != nullptr && partition->GetVtx3List() != nullptr)
        m_nVertexCount = partition->GetVtx3List()->GetVtxCount();
    if (indices != nullptr && indexCount != 0)
    {
        m_pIndices = AllocateArray<ZELWORD>(indexCount);
        if (m_pIndices != nullptr)
        {
            // Indices are stored relative to the face's own vertex source: 100, 101, 102 with a
            // base of 100 become 0, 1, 2.
            for (ZELDWORD i = 0; i < indexCount; ++i)
                m_pIndices[i] = static_cast<ZELWORD>(indices[i] - indexBase);
            m_nIndexCount = indexCount;
        }
    }
    // A plane supplied by the caller is taken as it is. Computing one reads the corners, so the
    // indices have to be in place by now.
    if (plane != nullptr)
        m_Plane = *plane;
    else
        CalculatePlane();
}

CZelVFace::CZelVFace(ZELDWORD vertexCount, VTriple* vertices, ZELDWORD indexCount, const ZELWORD* indices,
                     int copyVertices, ZELWORD indexBase, const Plane4* plane)
    : m_bOwnsVertices(0), m_bEdgesBuilt(0), m_bPlaneStale(0), m_Plane{0.0f, 0.0f, 0.0f, 0.0f}, m_pVertices(nullptr),
      m_pIndices(nullptr), m_nVertexCount(0), m_nIndexCount(0), m_pPartition(nullptr), m_pFaceArrayElement(nullptr)
{
    if (vertices != nullptr && vertexCount != 0)
    {
        if (copyVertices)
        {
            // A face asked for its own copy must not fall back to the caller's array, which may
            // be gone soon: without the copy it has no vertex data.
            m_pVertices = AllocateArray<VTriple>(vertexCount);
            if (m_pVertices != nullptr)
            {
                std::memcpy(static_cast<void*>(m_pVertices), vertices, vertexCount * sizeof(VTriple));
                m_bOwnsVertices = 1;
                m_nVertexCount = vertexCount;
            }
        }
        else
        {
            // The array is borrowed: it must outlive the face, or at least last until
            // SetSelfSustaining has made a copy.
            m_pVertices = vertices;
            m_nVertexCount = vertexCount;
        }
    }
    if (indices != nullptr && indexCount != 0)
    {
        m_pIndices = AllocateArray<ZELWORD>(indexCount);
        if (m_pIndices != nullptr)
        {
            for (ZELDWORD i = 0; i < indexCount; ++i)
                m_pIndices[i] = static_cast<ZELWORD>(indices[i] - indexBase);
            m_nIndexCount = indexCount;
        }
        else
        {
            // Without its corners the face must not pass for an unindexed one.
            if (m_bOwnsVertices)
                zelFree(m_pVertices);
            m_pVertices = nullptr;
            m_nVertexCount = 0;
            m_bOwnsVertices = 0;
        }
    }
    if (plane != nullptr)
        m_Plane = *plane;
    else
        CalculatePlane();
}

CZelVFace::~CZelVFace()
{
    if (m_bOwnsVertices)
        zelFree(m_pVertices);
    // The indices are the face's own copy in every case, unlike the vertices, which may be
    // borrowed.
    zelFree(m_pIndices);
}

int CZelVFace::AddRef()
{
    return CZelObject::AddRef();
}

int CZelVFace::Release()
{
    return CZelObject::Release();
}

CZelVVtx3List* CZelVFace::GetVertexListObject() const
{
    return m_pPartition != nullptr ? m_pPartition->GetVtx3List() : nullptr;
}

int CZelVFace::SetSelfSustaining()
{
    // A partition face has no array of its own and counts as done, just like one that already owns
    // its vertices. Only a failed copy returns 0, and the face then still uses the borrowed array.
    if (m_bOwnsVertices || m_pVertices == nullptr)
        return 1;
    VTriple* copy = AllocateArray<VTriple>(m_nVertexCount);
    if (copy == nullptr)
        return 0;
    std::memcpy(static_cast<void*>(copy), m_pVertices, m_nVertexCount * sizeof(VTriple));
    m_pVertices = copy;
    m_bOwnsVertices = 1;
    return 1;
}

// Inline: only this file reads corners, once per corner of every plane it computes.
inline ZELDWORD CZelVFace::CornerCount() const
{
    if (m_pIndices != nullptr)
        return m_nIndexCount;
    // A face over a partition names its corners by index: without them it has none.
    return m_pPartition == nullptr && m_pVertices != nullptr ? m_nVertexCount : 0;
}

inline ZELDWORD CZelVFace::CornerIndex(ZELDWORD i) const
{
    return m_pIndices != nullptr ? m_pIndices[i] : i;
}

// Checks the corner number first and then the index it leads to. On failure the position is left
// unwritten, so callers have to look at the result.
inline int CZelVFace::ReadCorner(const CornerSource& source, ZELDWORD i, VTriple* position) const
{
    if (i >= CornerCount() || source.positions == nullptr)
        return 0;
    // An index past the vertex array names nothing; reading it would run off the array.
    const ZELDWORD index = CornerIndex(i);
    if (index >= source.count)
        return 0;
    *position = source.positions[index];
    return 1;
}

VTriple CZelVFace::GetVertex(ZELDWORD i) const
{
    // Every call builds a source and so may lock the heap; code that walks many corners shares one
    // source instead.
    const CornerSource source(*this);
    VTriple position{0.0f, 0.0f, 0.0f};
    if (!ReadCorner(source, i, &position))
        return VTriple{0.0f, 0.0f, 0.0f};
    return position;
}

VTriple CZelVFace::GetNormal(ZELDWORD i) const
{
    // Only a list carries normals.
    const CornerSource source(*this, true);
    if (m_pPartition == nullptr || source.normals == nullptr || i >= CornerCount() || CornerIndex(i) >= source.count)
        return VTriple{0.0f, 0.0f, 0.0f};
    return source.normals[CornerIndex(i)];
}

VDouble CZelVFace::GetTexCoord(ZELDWORD i) const
{
    const CornerSource source(*this);
    if (m_pPartition == nullptr || source.texCoords == nullptr || i >= CornerCount() || CornerIndex(i) >= source.count)
        return VDouble{0.0f, 0.0f};
    return source.texCoords[CornerIndex(i)];
}

void CZelVFace::CalculatePlane()
{
    const CornerSource source(*this);
    CalculatePlane(source);
}

void CZelVFace::CalculatePlanes(const T_ZELArray<CZelVFace*>& faces)
{
    if (faces.GetSize() == 0)
        return;
    // The first face decides which partition is shared. If it has none, the shared source is not
    // used and each face reads its own.
    const CornerSource shared(*faces[0]);
    CalculatePlanes(faces, faces[0]->m_pPartition, shared, false);
}

void CZelVFace::CalculatePlanes(const T_ZELArray<CZelVFace*>& faces, const CZelVVtx3List_Partition* partition,
                                const VTriple* positions, ZELDWORD count)
{
    // Reads positions the caller already holds, so no lock is taken for faces of this partition.
    // Faces from elsewhere still open their own source.
    const CornerSource held(positions, count);
    CalculatePlanes(faces, partition, held, false);
}

void CZelVFace::CalculatePlanes(const T_ZELArray<CZelVFace*>& faces, const CZelVVtx3List_Partition* partition,
                                const CornerSource& shared, bool staleOnly)
{
    for (ZELDWORD i = 0; i < faces.GetSize(); ++i)
    {
        CZelVFace* face = faces[i];
        if (staleOnly && !face->m_bPlaneStale)
            continue;
        // A face with its own vertices, or of another partition, reads its own source.
        if (face->m_pPartition != nullptr && face->m_pPartition == partition)
            face->CalculatePlane(shared);
        else
            face->CalculatePlane();
        // A stale face lost its edges when MarkPlanesStale set the flag, so there is nothing more
        // to drop. In a full recalculation the edges may still belong to the old plane and are
        // removed below.
        if (staleOnly)
            continue;
        face->m_EdgePlanes.Clear();
        face->m_bEdgesBuilt = 0;
    }
}

int CZelVFace::MarkPlanesStale(const T_ZELArray<CZelVFace*>& faces, const CZelVVtx3List_Partition* partition)
{
    int allOfPartition = 1;
    for (ZELDWORD i = 0; i < faces.GetSize(); ++i)
    {
        CZelVFace* face = faces[i];
        allOfPartition = allOfPartition && face->m_pPartition == partition;
        // A face still stale from the last move has nothing to drop: a partition turning every
        // frame with nobody reading its planes only reads its faces here.
        if (face->m_bPlaneStale && face->m_EdgePlanes.GetSize() == 0 && !face->m_bEdgesBuilt)
            continue;
        face->m_bPlaneStale = 1;
        face->m_EdgePlanes.Clear();
        face->m_bEdgesBuilt = 0;
    }
    // Watching works through the partition's list of touched faces, so it starts only when there
    // is a partition and all faces belong to it. A result of 1 tells the caller that the faces are
    // now watched, 0 that they are not.
    if (partition == nullptr || !allOfPartition)
        return 0;
    for (ZELDWORD i = 0; i < faces.GetSize(); ++i)
    {
        faces[i]->m_bMarkWatched = 1;
        faces[i]->m_bTouched = 0;
    }
    return 1;
}

namespace
{
constexpr const char* kStaleUnderWriteLock =
    "CZelVFace: a moved face's plane is read while its vertex heap is write-locked; read it before "
    "locking the list for writing, or compute the planes through the writer's view";
}

void CZelVFace::ResolveStalePlanes(const T_ZELArray<CZelVFace*>& faces)
{
    // The first stale face is looked for before any source is built, so a call with nothing stale
    // takes no lock.
    ZELDWORD firstStale = 0;
    while (firstStale < faces.GetSize() && !faces[firstStale]->m_bPlaneStale)
        ++firstStale;
    if (firstStale == faces.GetSize())
        return;
    const CornerSource shared(*faces[firstStale]);
    // A source without a heap has nothing to lock and passes; with a heap, the read lock must
    // really have been obtained.
    ZEL_CHECK(shared.lock.GetHeap() == nullptr || shared.lock.HasVertexLock(), kStaleUnderWriteLock);
    CalculatePlanes(faces, faces[firstStale]->m_pPartition, shared, true);
}

void CZelVFace::ResolveStalePlane()
{
    const CornerSource source(*this);
    ZEL_CHECK(source.lock.GetHeap() == nullptr || source.lock.HasVertexLock(), kStaleUnderWriteLock);
    CalculatePlane(source);
}

void CZelVFace::CalculatePlane(const CornerSource& source)
{
    m_bPlaneStale = 0;
    PlaneOrEdgesChanged();
    VTriple p0, p1, p2;
    // Without three readable corners the face gets a zero plane. Its stale flag is already down,
    // so it counts as resolved and is not tried again until it is next marked.
    if (!ReadCorner(source, 0, &p0) || !ReadCorner(source, 1, &p1) || !ReadCorner(source, 2, &p2))
    {
        m_Plane = Plane4{0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    // Only the first three corners matter, and their order decides which way the normal points.
    // For (0, 0, 5), (1, 0, 5), (0, 1, 5) the normal is (0, 0, 1) and d is -5. Corners on one line
    // give a zero normal.
    const VTriple n = Normalise(VTripleCross(VTripleSub(p1, p0), VTripleSub(p2, p0)));
    m_Plane = Plane4{n.x, n.y, n.z, -VTripleDot(n, p0)};
}

void CZelVFace::EnsureEdges()
{
    // Checked before a source is built, so that asking again for finished edges costs no lock.
    if (m_bEdgesBuilt || CornerCount() == 0)
        return;
    const CornerSource source(*this);
    EnsureEdges(source);
}

void CZelVFace::EnsureEdges(const VTriple* positions, ZELDWORD count)
{
    if (m_bEdgesBuilt || CornerCount() == 0)
        return;
    const CornerSource source(positions, count);
    EnsureEdges(source);
}

void CZelVFace::EnsureEdges(const CornerSource& source)
{
    const ZELDWORD corners = CornerCount();
    VTriple probe;
    // All corners are tried before anything is changed, so a face with one unreadable corner keeps
    // its state and stays unbuilt. This is also why the reads in the loop below need no check.
    for (ZELDWORD i = 0; i < corners; ++i)
        if (!ReadCorner(source, i, &probe))
            return;
    // The edge planes are built from the face normal, which may be stale, so it is brought up to
    // date from the same source first.
    CalculatePlane(source);
    const VTriple n{m_Plane.a, m_Plane.b, m_Plane.c};
    m_EdgePlanes.Clear();
    for (ZELDWORD i = 0; i < corners; ++i)
    {
        VTriple from, to;
        ReadCorner(source, i, &from);
        // The remainder closes the polygon: with four corners, the edge starting at corner 3 ends
        // at corner 0.
        ReadCorner(source, (i + 1) % corners, &to);
        const VTriple u = Normalise(VTripleSub(to, from));
        // Lies in the face plane at right angles to the edge. With normal (0, 0, 1) and an edge
        // along (1, 0, 0) it is (0, 1, 0), the inner side of a counter-clockwise polygon.
        const VTriple m = VTripleCross(n, u);
        m_EdgePlanes.Add(Plane4{m.x, m.y, m.z, VTripleDot(m, from)});
    }
    m_bEdgesBuilt = 1;
}

void CZelVFace::ClearEdges()
{
    m_EdgePlanes.ClearAndFreeHeap();
    m_bEdgesBuilt = 0;
}

// Does not build edges on demand, so the answer is null until they exist. The pointer refers into
// the array and must not be kept across a change to the edges.
const Plane4* CZelVFace::GetEdgePlane(ZELDWORD i) const
{
    return i < m_EdgePlanes.GetSize() ? &m_EdgePlanes[i] : nullptr;
}

void CZelVFace::SetEdgeCount(ZELDWORD n)
{
    m_EdgePlanes.SetSize(n);
    PlaneOrEdgesChanged();
}

void CZelVFace::AddEdge(const Plane4& plane)
{
    m_EdgePlanes.Add(plane);
    PlaneOrEdgesChanged();
}

void CZelVFace::SetEdge(ZELDWORD i, const Plane4& plane)
{
    m_EdgePlanes.SetAt(i, plane);
    PlaneOrEdgesChanged();
}

void CZelVFace::Touch()
{
    // The flag records that the face is in its partition's list. There is no check for a missing
    // partition here, so a face without one must not get this far.
    m_bTouched = 1;
    m_pPartition->m_TouchedFaces.Add(this);
}

void CZelVFace::MarkTouchedPlanesStale(T_ZELArray<CZelVFace*>& touched)
{
    MarkPlanesStale(touched);
    // The flags are lowered before the list is emptied, since the list is what names the faces.
    // They stay watched, so a later change can be recorded again.
    for (ZELDWORD i = 0; i < touched.GetSize(); ++i)
        touched[i]->m_bTouched = 0;
    touched.Clear();
}

void CZelVFace::StopWatching(const CZelVVtx3List_Partition* partition)
{
    // A face that belongs to another partition is left alone, because its flags refer to that
    // partition's list.
    if (m_pPartition != partition)
        return;
    m_bMarkWatched = 0;
    m_bTouched = 0;
}

// Turns the implicit order 0, 1, 2 and so on into stored indices, so that a corner can be
// inserted. Up to 65536 vertices fit, the last index then being 65535.
int CZelVFace::EnsureIndices()
{
    if (m_pIndices != nullptr)
        return 1;
    // Corners are 16-bit indices: a longer vertex array cannot be indexed.
    if (m_nVertexCount > 0x10000u)
        return 0;
    ZELWORD* indices = AllocateArray<ZELWORD>(m_nVertexCount);
    if (indices == nullptr)
        return 0;
    for (ZELDWORD i = 0; i < m_nVertexCount; ++i)
        indices[i] = static_cast<ZELWORD>(i);
    m_pIndices = indices;
    m_nIndexCount = m_nVertexCount;
    return 1;
}

// Adds the one corner of the triangle that the polygon lacks, between the two they share. Polygon
// 0, 1, 2 and triangle 2, 1, 3 share the edge from 1 to 2, so the result is 0, 1, 3, 2. A return
// of 0 means no corner was added.
int CZelVFace::Merge(const CZelVFace* triangle)
{
    if (triangle == nullptr || triangle->CornerCount() != 3)
        return 0;
    // Corners are inserted as indices, which mean the same only over the same vertex source.
    if (triangle->m_pPartition != m_pPartition)
        return 0;
    if (m_pPartition == nullptr && (m_pVertices == nullptr || triangle->m_pVertices != m_pVertices))
        return 0;
    if (!SamePlane(triangle->GetPlane(), GetPlane()))
        return 0;

    const CornerSource source(*this);
    const ZELDWORD corners = CornerCount();
    VTriple own[3];
    // The triangle is read through this face's source, which is valid because both were just shown
    // to use the same vertices.
    for (int k = 0; k < 3; ++k)
        if (!triangle->ReadCorner(source, static_cast<ZELDWORD>(k), &own[k]))
            return 0;
    int missing = -1;
    int missingCount = 0;
    for (int k = 0; k < 3; ++k)
    {
        // Corners are compared by position, not by index, since one point may be stored several
        // times with different normals or texture coordinates.
        bool found = false;
        VTriple corner;
        for (ZELDWORD j = 0; j < corners && !found; ++j)
            found = ReadCorner(source, j, &corner) && SameCorner(corner, own[k]);
        if (!found)
        {
            missing = k;
            ++missingCount;
        }
    }
    // The polygon already has all three corners, so the triangle counts as merged with nothing to
    // insert.
    if (missingCount == 0)
        return 1;
    // With two or three corners missing there is no common edge to insert at.
    if (missingCount != 1)
        return 0;

    // The two corners after the missing one, wrapping round, are the ends of the edge opposite to
    // it: if corner 2 is missing they are 0 and 1.
    const VTriple& a = own[(missing + 1) % 3];
    const VTriple& b = own[(missing + 2) % 3];
    for (ZELDWORD j = 0; j < corners; ++j)
    {
        VTriple from, to;
        if (!ReadCorner(source, j, &from) || !ReadCorner(source, (j + 1) % corners, &to))
            return 0;
        // Neighbours wound the same way run along their common edge in opposite directions, but
        // both directions are accepted.
        const bool matches = (SameCorner(from, a) && SameCorner(to, b)) || (SameCorner(from, b) && SameCorner(to, a));
        if (!matches)
            continue;
        const ZELDWORD inserted = triangle->CornerIndex(static_cast<ZELDWORD>(missing));
        if (inserted >= source.count || !EnsureIndices())
            return 0;
        ZELWORD* indices = AllocateArray<ZELWORD>(m_nIndexCount + 1);
        if (indices == nullptr)
            return 0;
        // Corners 0 to j go before the new one and the rest after it. When the matching edge is
        // the closing one, j is the last corner, the second copy is empty and the new corner goes
        // at the end.
        std::memcpy(indices, m_pIndices, (j + 1) * sizeof(ZELWORD));
        indices[j + 1] = static_cast<ZELWORD>(inserted);
        std::memcpy(indices + j + 2, m_pIndices + j + 1, (m_nIndexCount - j - 1) * sizeof(ZELWORD));
        // The old indices are released only once the new array is complete, so a failed allocation
        // above leaves the polygon's shape as it was.
        zelFree(m_pIndices);
        m_pIndices = indices;
        ++m_nIndexCount;
        // The shared edge is now inside the polygon, so the old edge planes no longer outline it.
        // The face plane is kept, as the triangle agreed with it.
        ClearEdges();
        return 1;
    }
    return 0;
}

int CZelVFace::IsValidFace(const VTriple& a, const VTriple& b, const VTriple& c)
{
    // Measures the two edges that leave a; either one being too short rejects the triangle.
    const VTriple ab = VTripleSub(b, a);
    const VTriple ac = VTripleSub(c, a);
    return (VTripleDot(ab, ab) < kMinEdgeLengthSquared || VTripleDot(ac, ac) < kMinEdgeLengthSquared) ? 0 : 1;
}

void* CZelVFace::operator new(std::size_t size)
{
    void* block = zelVideoAllocateFace(size);
    // A new-expression expects this form of operator new to throw on failure; returning null would
    // let the constructor run on no memory.
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

// Must stay paired with operator new above, so that a block goes back to the allocator it came
// from.
void CZelVFace::operator delete(void* block)
{
    zelVideoFreeFace(block);
}
