// A face: one planar convex polygon with its plane and, on demand, one edge plane per side.
//
// The plane (a, b, c, d) holds the points with a x + b y + c z + d = 0. Side i runs from corner
// i to corner i + 1 (the last side back to corner 0); its edge plane (a, b, c, e) holds the
// points with a x + b y + c z − e = 0, and the inside of the face is where that expression is
// not negative. Corners are indices into the vertex list of the face's partition or into the
// face's own vertex array; a face without indices takes its vertices in order as corners.
//
// Faces come from a pool that zelVideoInit creates (zelVideoInit.h) and are reference counted.
//
// A partition that moves with its planes to be recomputed marks its faces' planes stale
// (MarkPlanesStale) instead of computing them: the first reader of a stale plane (GetPlane, the
// edge planes, a ray query) computes it from the corners as they stand, with the same code and
// the same vertices as a computation at the move would have used, since every writer of a
// partition's vertices (its next move, a write lock of its list) has stale planes computed
// before it writes. A stale plane is computed under a read lock of the vertex heap; that lock is
// refused only while someone holds a write lock of the heap, and reading then is a broken rule
// (ZEL_CHECK): the writer computes the planes through its own view instead.
//
// Threads: the video engine's models, their partitions and faces are used from one thread at a
// time. Reading a stale plane writes the face (and may add it to its partition's touched faces);
// several threads may read faces at once only when no plane is stale and every edge plane is
// built (a light-map bake builds them all first).
#pragma once

#include <cstddef>

#include "zelArray.h"
#include "zelMathTypes.h"
#include "zelObject.h"
#include "zelTypes.h"

class CZelVVtx3List;
class CZelVVtx3List_Partition;
struct FaceArrayElement;

class ZEL_API CZelVFace : public CZelObject
{
public:
    // A face over its own vertex array, without partition. With copyVertices the face copies
    // the vertexCount vertices and owns the copy, else it shares the caller's array, which must
    // outlive it (or be copied later with SetSelfSustaining). The indices are copied, minus
    // indexBase (as a 16-bit value) when it is not 0; null indices make an unindexed face. The
    // plane is the given one, or computed.
    CZelVFace(ZELDWORD vertexCount, VTriple* vertices, ZELDWORD indexCount, const ZELWORD* indices, int copyVertices,
              ZELWORD indexBase, const Plane4* plane);
    // A face over a partition: its corners index the partition's vertex list, counted from the
    // list's first vertex, and are copied minus indexBase (as a 16-bit value) when it is not 0.
    // The plane is the given one, or computed from the list.
    CZelVFace(CZelVVtx3List_Partition* partition, ZELDWORD indexCount, const ZELWORD* indices, ZELWORD indexBase,
              const Plane4* plane);
    // Frees owned vertices, the indices and the edge planes.
    ~CZelVFace() override;

    CZelVFace(const CZelVFace&) = delete;
    CZelVFace& operator=(const CZelVFace&) = delete;

    int AddRef() override;
    int Release() override;

    // The size of the vertex array (or of the partition's list).
    ZELDWORD GetVertexCount() const { return m_nVertexCount; }
    // The number of corners held as indices; 0 for an unindexed face.
    ZELDWORD GetIndexCount() const { return m_nIndexCount; }
    // The face's own vertex array; null for a face over a partition.
    VTriple* GetVertices() const { return m_pVertices; }
    ZELWORD* GetIndices() const { return m_pIndices; }
    // The plane; a stale one is computed first (see above).
    const Plane4& GetPlane() const
    {
        if (m_bPlaneStale)
            const_cast<CZelVFace*>(this)->ResolveStalePlane();
        return m_Plane;
    }
    void SetPlane(const Plane4& plane)
    {
        m_Plane = plane;
        m_bPlaneStale = 0;
        PlaneOrEdgesChanged();
    }
    // 1 while the plane waits for its first reader after a move.
    int IsPlaneStale() const { return m_bPlaneStale; }
    // The partition holding the face (no reference), or null.
    CZelVVtx3List_Partition* GetPartition() const { return m_pPartition; }
    // The vertex list of the face's partition; null for a face without partition.
    CZelVVtx3List* GetVertexListObject() const;
    FaceArrayElement* GetFaceArrayElement() const { return m_pFaceArrayElement; }
    void SetFaceArrayElement(FaceArrayElement* element) { m_pFaceArrayElement = element; }
    // Checks nothing; kept for callers that assert a face between steps.
    void AssertIsValid() const {}

    // A face sharing its vertex array takes a copy it owns. 1 when the face depends on no
    // outside array afterwards, 0 when the copy could not be allocated.
    int SetSelfSustaining();

    // Corner i's position; a zero vector when i is not a corner or the face has no vertex data.
    VTriple GetVertex(ZELDWORD i) const;
    // Corner i's normal and texture coordinate, read from the partition's list; zero for a face
    // without list.
    VTriple GetNormal(ZELDWORD i) const;
    VDouble GetTexCoord(ZELDWORD i) const;

    // The plane through corners 0, 1 and 2, its normal following their winding; (0, 0, 0, 0)
    // without vertex data.
    void CalculatePlane();
    // CalculatePlane for every face of the array, with their edge planes left to be rebuilt (their
    // storage kept): the faces of one partition read its list under one lock, not one each, so
    // a partition moved every frame (a turning sky dome) keeps its planes cheaply.
    static void CalculatePlanes(const T_ZELArray<CZelVFace*>& faces);
    // CalculatePlanes with the corners of the faces over partition read from positions (count
    // vertices), its list's array the caller holds locked: a partition moved while another
    // holder write-locks its heap computes its planes through its own view.
    static void CalculatePlanes(const T_ZELArray<CZelVFace*>& faces, const CZelVVtx3List_Partition* partition,
                                const VTriple* positions, ZELDWORD count);
    // What CalculatePlanes does for each face, left to the first reader of each plane: the edge
    // planes are dropped (their storage kept) and the planes marked stale. 1 when every face is
    // over the given partition (not null): each face then adds itself once to the partition's
    // touched faces when it computes its plane or has its edge planes set, so that the
    // partition's next move marks only those (MarkTouchedPlanesStale), until the partition
    // stops its faces' watch (StopWatching) as it lets them go.
    static int MarkPlanesStale(const T_ZELArray<CZelVFace*>& faces, const CZelVVtx3List_Partition* partition = nullptr);
    // Marks the touched faces stale again and empties the array.
    static void MarkTouchedPlanesStale(T_ZELArray<CZelVFace*>& touched);
    // The face's own partition lets it go: it no longer tells that partition of changes.
    void StopWatching(const CZelVVtx3List_Partition* partition);
    // Computes the stale planes among the faces, those over the first stale one's partition under
    // one lock.
    static void ResolveStalePlanes(const T_ZELArray<CZelVFace*>& faces);
    // Recomputes the plane and builds one edge plane per side, unless they are built already
    // or the face has no vertex data.
    void EnsureEdges();
    // EnsureEdges reading the corners from positions (count vertices), the array the face's
    // corners index, which the caller holds (locked when on a heap): a ray cast that has the
    // corners at hand spares the face a lock of its own.
    void EnsureEdges(const VTriple* positions, ZELDWORD count);
    // No edge planes, not built.
    void ClearEdges();
    ZELDWORD GetEdgeCount() const { return m_EdgePlanes.GetSize(); }
    // Null past the end.
    const Plane4* GetEdgePlane(ZELDWORD i) const;
    // Set edge planes are not marked built, so the next EnsureEdges recomputes them.
    void SetEdgeCount(ZELDWORD n);
    void AddEdge(const Plane4& plane);
    // Extends the edge count to i + 1 when needed.
    void SetEdge(ZELDWORD i, const Plane4& plane);
    int AreEdgesBuilt() const { return m_bEdgesBuilt; }

    // Merges a triangle of the same vertex source and plane that adds one corner next to a side
    // of this polygon: 1 when merged or when its corners are all corners of this polygon
    // already, else 0. Faces without partition merge only when they share one vertex array.
    int Merge(const CZelVFace* triangle);

    // 1 unless b − a or c − a has a squared length below 0.00001.
    static int IsValidFace(const VTriple& a, const VTriple& b, const VTriple& c);
    // Appends to faces (each with one reference, for the caller) the optimised faces of the
    // partition's index range [start, end): the triangles grouped by plane, adjacent ones of a
    // plane merged while the outline stays convex. Faces are made only for a list on a heap. 0
    // without partition, list or vertex data, or for a range past the list; else 1.
    static int BuildFaceArray(CZelVVtx3List_Partition* partition, T_ZELArray<CZelVFace*>& faces, ZELDWORD start,
                              ZELDWORD end);

    // Faces come from the library's face pool, or from zelAllocateBuffer when there is none.
    static void* operator new(std::size_t size);
    static void operator delete(void* block);

private:
    // Where corners are read: the face's own vertices, or its partition's list held under a
    // read lock for as long as the source lives.
    class CornerSource;

    // The number of corners: the index count, or the vertex count for an unindexed face.
    ZELDWORD CornerCount() const;
    // The vertex index of corner i (no range check).
    ZELDWORD CornerIndex(ZELDWORD i) const;
    // Corner i's position; 0 when it cannot be read.
    int ReadCorner(const CornerSource& source, ZELDWORD i, VTriple* position) const;
    void CalculatePlane(const CornerSource& source);
    void EnsureEdges(const CornerSource& source);
    // GetPlane's computation of a stale plane, under a read lock of its own.
    void ResolveStalePlane();
    // CalculatePlanes over one source for the faces over partition; with staleOnly, fresh planes
    // are kept and edge planes too.
    static void CalculatePlanes(const T_ZELArray<CZelVFace*>& faces, const CZelVVtx3List_Partition* partition,
                                const CornerSource& shared, bool staleOnly);
    // Turns an unindexed face into an indexed one with the same corners.
    int EnsureIndices();
    // The plane was computed or set, or the edge planes changed: a watched face joins its
    // partition's touched faces once (MarkPlanesStale).
    void PlaneOrEdgesChanged()
    {
        if (m_bMarkWatched && !m_bTouched)
            Touch();
    }
    void Touch();

    int m_bOwnsVertices;
    int m_bEdgesBuilt;
    // Stale implies the edge planes are not built: the mark drops them.
    int m_bPlaneStale;
    // Watched by its partition after a marking of all its faces, and touched since.
    int m_bMarkWatched = 0;
    int m_bTouched = 0;
    Plane4 m_Plane;
    T_ZELArray<Plane4> m_EdgePlanes;
    VTriple* m_pVertices;
    ZELWORD* m_pIndices;
    ZELDWORD m_nVertexCount;
    ZELDWORD m_nIndexCount;
    CZelVVtx3List_Partition* m_pPartition;
    FaceArrayElement* m_pFaceArrayElement;
};
