// The mesh's arrays, its face list and the questions asked of it.
#include "TxMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "TxMatrix.h"
#include "TxStream.h"
#include "zelVFace.h"

namespace
{

// A 16-bit index reaches at most this many vertices.
constexpr ZELDWORD kIndexRange = 0x10000;

// The difference is tested with "at most", so two values exactly kTxMeshTolerance apart still
// count as equal. NearPoint and NearPlane apply it to one component at a time, not to a combined
// distance.
bool Near(float a, float b)
{
    return std::fabs(a - b) <= kTxMeshTolerance;
}

bool NearPoint(const VTriple& a, const VTriple& b)
{
    return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.z, b.z);
}

// Exact comparison, with no tolerance. It suits points copied from the same vertex data; a point
// that was computed afresh may differ in its last bits and then fails here although NearPoint
// accepts it.
bool SamePoint(const VTriple& a, const VTriple& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The two planes must face the same way. The same surface wound in the opposite order has all four
// coefficients negated, so it does not match unless they are close to zero.
bool NearPlane(const TxFace& a, const TxFace& b)
{
    return Near(a.a, b.a) && Near(a.b, b.b) && Near(a.c, b.c) && Near(a.d, b.d);
}

// The number of corners of a face: its indices, or its own vertices.
ZELDWORD CornerCount(const TxFace& face)
{
    return face.indices != nullptr ? face.indexCount : face.vertexCount;
}

// Corner k of a face (no range check beyond the face's own counts).
const VTriple& Corner(const TxFace& face, ZELDWORD k)
{
    if (face.indices != nullptr)
        return face.vertices[face.indices[k]];
    return face.ownVertices[k];
}

// Corner reads through either the index route or the own-vertices route, so this has to hold
// before Corner is called. It follows the same choice: indices win when present, and then only the
// shared vertices pointer matters.
bool HasCorners(const TxFace& face)
{
    if (face.indices != nullptr)
        return face.vertices != nullptr;
    return face.ownVertices != nullptr;
}

VTriple Unit(VTriple v)
{
    VecNormalize(v);
    return v;
}

// Returns null for a null source, for a zero count and when memory runs out, so callers can't tell
// these apart. The copy is bytewise and comes from new[], which matches the delete[] in Replace
// and ReleaseArrays.
template <class T> T* CopyArray(const T* source, ZELDWORD count)
{
    if (source == nullptr || count == 0)
        return nullptr;
    T* copy = new (std::nothrow) T[count];
    if (copy != nullptr)
        std::memcpy(copy, source, sizeof(T) * count);
    return copy;
}

// Returns null without touching the stream when the count is zero. When the stream delivers fewer
// bytes than asked for, the whole array is zeroed rather than left half filled, and the caller
// still gets an array of count entries.
template <class T> T* ReadArray(CTxStream* stream, ZELDWORD count)
{
    if (stream == nullptr || count == 0)
        return nullptr;
    T* copy = new (std::nothrow) T[count];
    if (copy == nullptr)
        return nullptr;
    const ZELDWORD bytes = ZELDWORD(sizeof(T) * count);
    if (stream->ReadDirect(bytes, copy) != bytes)
        std::memset(copy, 0, bytes);
    return copy;
}

// Puts a new array in an array's place, freeing the old one when the mesh owns its arrays. The
// new array is made before the old one goes, so a caller may pass the mesh's own array.
template <class T> void Replace(T*& slot, T* fresh, bool owned)
{
    if (owned)
        delete[] slot;
    slot = fresh;
}

// A bigger copy of an array (the new part zeroed); null when the source is null.
template <class T> T* Grown(const T* source, ZELDWORD oldCount, ZELDWORD newCount)
{
    if (source == nullptr)
        return nullptr;
    // The trailing parentheses zero the whole array first, so entries from oldCount to newCount
    // stay zero after the copy below.
    T* grown = new T[newCount]();
    if (oldCount != 0)
        std::memcpy(grown, source, sizeof(T) * oldCount);
    return grown;
}

} // namespace

CTxMesh::CTxMesh() = default;

// The mesh is still empty here, so the duplicate test in AddFace finds nothing. A refusal by
// AddFace is not reported: the mesh then simply has no faces.
CTxMesh::CTxMesh(ZELDWORD vertexCount, const VTriple* vertices, ZELDWORD indexCount, const ZELWORD* indices)
{
    AddFace(vertexCount, vertices, indexCount, indices, 1);
}

// Faces, edges and vertex arrays are separate allocations. Only the last group depends on
// m_bDeleteVertices; the face list and the edges always belong to the mesh.
CTxMesh::~CTxMesh()
{
    ClearFaceList();
    FreeEdges();
    ReleaseArrays();
}

// Leaves both pointers as they were, so a caller must null them straight afterwards, as
// ReleaseArrays and CleanMesh do. Otherwise a second call would free the same memory again.
void CTxMesh::FreeOwnedArrays()
{
    if (!m_bDeleteVertices)
        return;
    delete[] m_pVertices;
    delete[] m_pIndices;
}

// One flag, m_bDeleteVertices, decides for all five arrays together: they are either all deleted
// or all merely let go. The pointers are nulled in both cases, while the counts are left alone.
void CTxMesh::ReleaseArrays()
{
    FreeOwnedArrays();
    if (m_bDeleteVertices)
    {
        delete[] m_pNormals;
        delete[] m_pTexVerts;
        delete[] m_pColors;
    }
    m_pVertices = nullptr;
    m_pIndices = nullptr;
    m_pNormals = nullptr;
    m_pTexVerts = nullptr;
    m_pColors = nullptr;
}

void CTxMesh::FreeEdges()
{
    delete[] m_pEdges;
    m_pEdges = nullptr;
    m_nEdgeCount = 0;
}

// --- arrays ---

void CTxMesh::SetVertices(const VTriple* vertices, ZELDWORD count)
{
    // Only the pointer changes; m_nVertexCount is not touched and has to agree with the new array.
    // Faces already listed still point at the old array, so the list must be rebuilt with
    // CalculateFaceList before their corners are read. A null source or a zero count leaves the
    // mesh without vertices.
    Replace(m_pVertices, CopyArray(vertices, count), m_bDeleteVertices);
}

// Same contract as the overload that copies from memory. A short read gives zeroed vertices, not a
// missing array.
void CTxMesh::SetVertices(CTxStream* stream, ZELDWORD count)
{
    Replace(m_pVertices, ReadArray<VTriple>(stream, count), m_bDeleteVertices);
}

// Does not set m_nIndexCount. Listed faces hold their own copies of their indices, so they keep
// the old triangles until CalculateFaceList runs again.
void CTxMesh::SetIndices(const ZELWORD* indices, ZELDWORD count)
{
    Replace(m_pIndices, CopyArray(indices, count), m_bDeleteVertices);
}

void CTxMesh::SetIndices(CTxStream* stream, ZELDWORD count)
{
    Replace(m_pIndices, ReadArray<ZELWORD>(stream, count), m_bDeleteVertices);
}

// The normals run parallel to the vertices. GrowArrays later copies m_nVertexCount entries from
// this array, so it must hold at least that many.
void CTxMesh::SetNormals(const VTriple* normals, ZELDWORD count)
{
    Replace(m_pNormals, CopyArray(normals, count), m_bDeleteVertices);
}

void CTxMesh::SetNormals(CTxStream* stream, ZELDWORD count)
{
    Replace(m_pNormals, ReadArray<VTriple>(stream, count), m_bDeleteVertices);
}

// One entry per vertex, as for the normals, because GrowArrays reads m_nVertexCount entries from
// it.
void CTxMesh::SetTexVerts(const VDouble* texCoords, ZELDWORD count)
{
    Replace(m_pTexVerts, CopyArray(texCoords, count), m_bDeleteVertices);
}

void CTxMesh::SetTexVerts(CTxStream* stream, ZELDWORD count)
{
    Replace(m_pTexVerts, ReadArray<VDouble>(stream, count), m_bDeleteVertices);
}

void CTxMesh::SetColors(const Color4* colours, ZELDWORD count)
{
    Replace(m_pColors, CopyArray(colours, count), m_bDeleteVertices);
}

// The pointer leads into the edge array itself and is good only until CalculateEdges or FreeEdges
// replaces that array. An index past the end gives null.
const TxEdge* CTxMesh::GetEdge(ZELDWORD i) const
{
    return i < m_nEdgeCount ? &m_pEdges[i] : nullptr;
}

// --- the face list ---

TxFace* CTxMesh::GetFace(ZELDWORD i)
{
    // The address is that of the list entry itself, so it goes stale as soon as AppendFace has to
    // enlarge the list or ClearFaceList empties it.
    return i < m_nFaceCount ? &m_pFaces[i] : nullptr;
}

ZELDWORD CTxMesh::GetFaceCount()
{
    return m_nFaceCount;
}

// The entry is a plain copy of the struct, so the list takes over the index array and the video
// face reference that the struct carries. ClearFaceList gives both up later, and the caller must
// not do so as well.
void CTxMesh::AppendFace(const TxFace& face)
{
    if (m_nFaceCount == m_nFaceCapacity)
    {
        // Capacity starts at 8 and doubles: 8, 16, 32. Adding faces one by one therefore copies
        // the list only now and then.
        const ZELDWORD capacity = std::max<ZELDWORD>(8, m_nFaceCapacity * 2);
        auto* grown = new TxFace[capacity];
        if (m_nFaceCount != 0)
            std::memcpy(grown, m_pFaces, sizeof(TxFace) * m_nFaceCount);
        // Only the old slots go. The index arrays and video faces they pointed to now belong to
        // the copied entries and must not be freed here.
        delete[] m_pFaces;
        m_pFaces = grown;
        m_nFaceCapacity = capacity;
    }
    m_pFaces[m_nFaceCount++] = face;
}

// Each entry gives up its index array and its video face reference. Its vertices and ownVertices
// are left alone, since for listed faces they point into the mesh's vertex array, which is freed
// separately.
void CTxMesh::ClearFaceList()
{
    for (ZELDWORD i = 0; i < m_nFaceCount; ++i)
    {
        delete[] m_pFaces[i].indices;
        if (m_pFaces[i].videoFace != nullptr)
            m_pFaces[i].videoFace->Release();
    }
    delete[] m_pFaces;
    m_pFaces = nullptr;
    m_nFaceCount = 0;
    m_nFaceCapacity = 0;
}

// The normal is the cross product of the two sides leaving a, and d is set so that a*x + b*y + c*z
// + d is zero on the plane. For (0,0,2), (2,0,2), (0,2,2) the cross product is (0,0,4) and d is
// -8; scaling by 1/4 gives normal (0,0,1) and d = -2.
void CTxMesh::SetPlaneFromTriangle(TxFace& face, const VTriple& a, const VTriple& b, const VTriple& c)
{
    VTriple normal = VecCross(VecSubtract(b, a), VecSubtract(c, a));
    const float lengthSquared = VecDot(normal, normal);
    float d = -VecDot(normal, a);
    // A triangle without area has no direction to normalise. Skipping the division keeps NaN out
    // of the plane, whose normal then stays zero.
    if (lengthSquared > 0.0f)
    {
        const float scale = 1.0f / std::sqrt(lengthSquared);
        normal = VecScale(normal, scale);
        d *= scale;
    }
    face.a = normal.x;
    face.b = normal.y;
    face.c = normal.z;
    face.d = d;
}

// Rebuilds the list from the current arrays, one face per three indices. Each face gets its own
// index copy but borrows the vertices, so the list has to be rebuilt whenever m_pVertices is
// replaced. Faces added or merged by hand and video faces attached to entries are lost.
void CTxMesh::CalculateFaceList()
{
    ClearFaceList();
    if (m_nVertexCount == 0 || m_pVertices == nullptr)
        return;
    // Without indices the vertices are taken in order, as far as 16-bit indices reach.
    std::unique_ptr<ZELWORD[]> temporary;
    const ZELWORD* indices = m_pIndices;
    ZELDWORD indexCount = m_nIndexCount;
    if (indices == nullptr)
    {
        // The cap keeps the cast to 16 bits below exact: the largest value written is 65535.
        indexCount = std::min(m_nVertexCount, kIndexRange);
        temporary.reset(new ZELWORD[indexCount]);
        for (ZELDWORD i = 0; i < indexCount; ++i)
            temporary[i] = ZELWORD(i);
        indices = temporary.get();
    }
    // Comparing t + 3 with the count drops one or two left-over indices at the end: 8 indices give
    // two triangles.
    for (ZELDWORD t = 0; t + 3 <= indexCount; t += 3)
    {
        const ZELWORD* corner = indices + t;
        // A triangle naming a vertex that does not exist is left out and the rest are still built,
        // so the face count can be lower than indexCount / 3.
        if (corner[0] >= m_nVertexCount || corner[1] >= m_nVertexCount || corner[2] >= m_nVertexCount)
            continue;
        TxFace face{};
        SetPlaneFromTriangle(face, m_pVertices[corner[0]], m_pVertices[corner[1]], m_pVertices[corner[2]]);
        face.indices = new ZELWORD[3]{corner[0], corner[1], corner[2]};
        face.indexCount = 3;
        face.vertices = m_pVertices;
        // Without mesh indices a triangle's corners lie next to each other, so the face can also
        // name them directly. The temporary indices count up from zero, which makes corner 0 the
        // vertex at t. The pointer leads into the mesh's array and is not an allocation of its
        // own.
        if (temporary)
        {
            face.vertexCount = 3;
            face.ownVertices = m_pVertices + t;
        }
        AppendFace(face);
    }
}

// Refreshes the plane of each face from its first three corners, without rebuilding the list, so
// merged polygons keep their outlines. Faces with fewer corners or no vertex data keep their old
// plane.
void CTxMesh::RecalculateFaceNormals()
{
    for (ZELDWORD i = 0; i < m_nFaceCount; ++i)
    {
        TxFace& face = m_pFaces[i];
        if (CornerCount(face) >= 3 && HasCorners(face))
            SetPlaneFromTriangle(face, Corner(face, 0), Corner(face, 1), Corner(face, 2));
    }
}

void CTxMesh::TransformMesh(const float matrix[16])
{
    if (m_pVertices == nullptr || m_nVertexCount == 0)
        return;
    // Source and destination are the same array, so the vertices are changed in place and the
    // pointers held by the faces stay good. The planes must be recomputed afterwards because they
    // were worked out from the old positions.
    MatTransformVertices(m_pVertices, m_pVertices, matrix, m_nVertexCount);
    RecalculateFaceNormals();
}

// Drops the faces, vertices and indices but leaves the counts and the other per-vertex arrays. A
// count above zero is therefore no proof that an array exists, which is why the methods here also
// test the pointer.
void CTxMesh::CleanMesh()
{
    ClearFaceList();
    FreeOwnedArrays();
    m_pVertices = nullptr;
    m_pIndices = nullptr;
}

ZELDWORD CTxMesh::RemoveFace(TxFace*)
{
    return kTxMeshRefused;
}

// Works from the face list, so CalculateFaceList has to come first, and the edges do not follow
// later changes to the faces. Edges are told apart by vertex index, not position: two vertices at
// the same place give two edges. Each new edge is compared with all earlier ones, so the cost
// grows with the square of the edge count.
void CTxMesh::CalculateEdges()
{
    if (m_nFaceCount == 0)
        return;
    ZELDWORD capacity = 0;
    // The sum of all corners is the most edges there can be, so the array never needs to grow.
    // Triangles 0,1,2 and 0,2,3 reserve six entries and fill five, because edge 0-2 is shared.
    for (ZELDWORD i = 0; i < m_nFaceCount; ++i)
        capacity += m_pFaces[i].indices != nullptr ? m_pFaces[i].indexCount : 0;
    FreeEdges();
    if (capacity == 0)
        return;
    m_pEdges = new TxEdge[capacity];
    for (ZELDWORD i = 0; i < m_nFaceCount; ++i)
    {
        const TxFace& face = m_pFaces[i];
        if (face.indices == nullptr)
            continue;
        for (ZELDWORD j = 0; j < face.indexCount; ++j)
        {
            const ZELWORD p = face.indices[j];
            // The modulo closes the outline: after the last corner comes corner 0.
            const ZELWORD q = face.indices[(j + 1) % face.indexCount];
            const bool known = std::any_of(
                m_pEdges, m_pEdges + m_nEdgeCount,
                [&](const TxEdge& e) { return (e.first == p && e.second == q) || (e.first == q && e.second == p); });
            if (!known)
                m_pEdges[m_nEdgeCount++] = TxEdge{p, q};
        }
    }
}

// --- finding faces ---

int CTxMesh::InFace(const TxFace* face, const VTriple* p, const VTriple* q, const VTriple* r)
{
    // Only indexed faces are searched. One that has just its own vertices gives 0.
    if (face == nullptr || face->indices == nullptr || face->vertices == nullptr)
        return 0;
    for (ZELDWORD k = 0; k < face->indexCount; ++k)
    {
        const VTriple& v = face->vertices[face->indices[k]];
        // One shared corner is enough for a hit. Null points are passed over, so the caller may
        // ask about one, two or three points.
        if ((p != nullptr && SamePoint(v, *p)) || (q != nullptr && SamePoint(v, *q)) ||
            (r != nullptr && SamePoint(v, *r)))
            return 1;
    }
    return 0;
}

TxFace* CTxMesh::GetFaceFromTriangle(const VTriple* p, const VTriple* q, const VTriple* r)
{
    if (GetFaceCount() == 0 || p == nullptr || q == nullptr || r == nullptr)
        return nullptr;
    // The sides are normalised before the cross product and the result again after it, so n has
    // unit length and its dot product with a face normal is the cosine of the angle between them.
    const VTriple n = Unit(VecCross(Unit(VecSubtract(*q, *p)), Unit(VecSubtract(*r, *p))));
    for (ZELDWORD i = 0; i < GetFaceCount(); ++i)
    {
        TxFace* face = GetFace(i);
        const float dot = face->a * n.x + face->b * n.y + face->c * n.z;
        // A cosine near 1 means the same direction; a face turned the other way gives -1 and is
        // passed over. Together with InFace this asks for an equal direction and at least one
        // exactly equal corner, and the first such face in list order is returned.
        if (Near(dot, 1.0f) && InFace(face, p, q, r))
            return face;
    }
    return nullptr;
}

// The test runs one way: each corner of a must lie near some corner of b, in whatever order.
// Corners that only b has are not noticed, so a triangle matches a quad that contains its three
// corners, while the quad does not match the triangle.
int CTxMesh::FaceVerticesMatch(const TxFace* a, const TxFace* b)
{
    if (a == nullptr || b == nullptr || !HasCorners(*a) || !HasCorners(*b))
        return 0;
    for (ZELDWORD i = 0; i < CornerCount(*a); ++i)
    {
        bool found = false;
        for (ZELDWORD j = 0; j < CornerCount(*b) && !found; ++j)
            found = NearPoint(Corner(*a, i), Corner(*b, j));
        if (!found)
            return 0;
    }
    return 1;
}

TxFace* CTxMesh::GetMatchingFace(const TxFace* face)
{
    if (face == nullptr)
        return nullptr;
    for (ZELDWORD i = 0; i < GetFaceCount(); ++i)
    {
        // The plane is compared first because it costs four comparisons, while the corner match
        // compares corners pair by pair. The listed face goes in as the first argument, so it is
        // the listed face's corners that must all be found.
        TxFace* listed = GetFace(i);
        if (NearPlane(*listed, *face) && FaceVerticesMatch(listed, face))
            return listed;
    }
    return nullptr;
}

// --- adding faces ---

ZELDWORD CTxMesh::AddFace(TxFace* face, int recalculate)
{
    if (face == nullptr)
        return kTxMeshRefused;
    // A face whose corners already lie in this mesh's vertex array needs no new vertices. An
    // indexed face is recognised by its vertices pointer, an unindexed one by its whole vertex
    // range falling inside the array.
    const bool overThisMesh =
        m_pVertices != nullptr &&
        ((face->indices != nullptr && face->vertices == m_pVertices) ||
         (face->indices == nullptr && face->ownVertices != nullptr && face->ownVertices >= m_pVertices &&
          face->ownVertices + face->vertexCount <= m_pVertices + m_nVertexCount));
    if (overThisMesh)
    {
        // The struct goes into the list as it is, together with its index array and video face
        // reference, so the caller must give those up. On the other path below the data is copied
        // and the caller keeps its face.
        AppendFace(*face);
        return kTxMeshOk;
    }
    const VTriple* vertices = face->indices != nullptr ? face->vertices : face->ownVertices;
    return AddFace(face->vertexCount, vertices, face->indexCount, face->indices, recalculate);
}

// Makes room for the new entries and fills them with zeros, but leaves m_nVertexCount and
// m_nIndexCount alone: AddFace still needs the old counts to place the new data and raises them
// afterwards. Faces already listed go on pointing at the old vertex array.
int CTxMesh::GrowArrays(ZELDWORD newVertices, ZELDWORD newIndices)
{
    const ZELDWORD vertexCount = m_nVertexCount + newVertices;
    // The other per-vertex arrays grow with the vertices (new entries zero), so every array keeps
    // as many entries as the vertex count says.
    VTriple* vertices =
        m_pVertices != nullptr ? Grown(m_pVertices, m_nVertexCount, vertexCount) : new VTriple[vertexCount]();
    VTriple* normals = Grown(m_pNormals, m_nVertexCount, vertexCount);
    VDouble* texVerts = Grown(m_pTexVerts, m_nVertexCount, vertexCount);
    Color4* colours = Grown(m_pColors, m_nVertexCount, vertexCount);
    ZELWORD* indices = newIndices != 0 ? Grown(m_pIndices, m_nIndexCount, m_nIndexCount + newIndices) : m_pIndices;
    // The old arrays may go only now, after the copies above have read them.
    if (m_bDeleteVertices)
    {
        delete[] m_pVertices;
        delete[] m_pNormals;
        delete[] m_pTexVerts;
        delete[] m_pColors;
        // With no new indices the index array was carried over instead of copied, so deleting it
        // here would destroy the one still in use.
        if (indices != m_pIndices)
            delete[] m_pIndices;
    }
    // The grown arrays are the mesh's own from now on.
    m_bDeleteVertices = 1;
    m_pVertices = vertices;
    m_pNormals = normals;
    m_pTexVerts = texVerts;
    m_pColors = colours;
    m_pIndices = indices;
    return 1;
}

ZELDWORD CTxMesh::AddFace(ZELDWORD vertexCount, const VTriple* vertices, ZELDWORD indexCount, const ZELWORD* indices,
                          int recalculate)
{
    // Each corner becomes a vertex of its own, even when the source shares vertices. A quad given
    // as 4 vertices and 6 indices adds 6 vertices. That lets a mesh without indices take it too,
    // since its vertices are read three at a time.
    const ZELDWORD n = indexCount != 0 ? indexCount : vertexCount;
    if (vertices == nullptr || (indexCount != 0 && indices == nullptr) || n < 3)
        return kTxMeshRefused;
    // All limits are checked before anything changes, so a refused face leaves the mesh as it was.
    // The last test is needed because n, not vertexCount, is what gets added: few vertices with
    // many indices still use up many entries.
    if (indexCount + m_nIndexCount > kTxMeshMaxIndices || vertexCount + m_nVertexCount > kTxMeshMaxVertices ||
        n + m_nVertexCount > kTxMeshMaxVertices)
        return kTxMeshRefused;
    // The indices are checked against the vertices when the caller says how many there are.
    if (indexCount != 0 && vertexCount != 0 &&
        std::any_of(indices, indices + indexCount, [&](ZELWORD i) { return i >= vertexCount; }))
        return kTxMeshRefused;
    auto corner = [&](ZELDWORD k) -> const VTriple& { return indexCount != 0 ? vertices[indices[k]] : vertices[k]; };
    // Must come before GrowArrays: it reads the listed faces through their vertex pointers, and
    // growing replaces the array they point to.
    if (GetFaceFromTriangle(&corner(0), &corner(1), &corner(2)) != nullptr)
        return kTxMeshRefused;

    const ZELDWORD firstVertex = m_nVertexCount;
    const bool indexed = m_pIndices != nullptr && m_nIndexCount != 0;
    GrowArrays(n, indexed ? n : 0);
    for (ZELDWORD k = 0; k < n; ++k)
        m_pVertices[firstVertex + k] = corner(k);
    // New indices name the new vertices, which follow the vertices already there.
    if (indexed)
        for (ZELDWORD k = 0; k < n; ++k)
            m_pIndices[m_nIndexCount + k] = ZELWORD(firstVertex + k);
    m_nVertexCount += n;
    if (indexed)
        m_nIndexCount += n;
    // Skipping this leaves the listed faces pointing at the vertex array that was just replaced. A
    // caller adding several faces with recalculate at zero has to run CalculateFaceList before the
    // list is used again.
    if (recalculate)
        CalculateFaceList();
    return kTxMeshOk;
}

// --- merging ---

int CTxMesh::MergeFace(TxFace* polygon, const TxFace* triangle)
{
    // The index array of the polygon is replaced further down with delete[], so it must come from
    // new[]. Result 1 means the triangle is covered by the polygon, 0 that nothing was changed.
    if (polygon == nullptr || triangle == nullptr || triangle->indexCount != 3 || triangle->indices == nullptr ||
        triangle->vertices == nullptr || polygon->indices == nullptr || polygon->vertices == nullptr ||
        polygon->indexCount == 0 || !NearPlane(*triangle, *polygon))
        return 0;
    // The triangle must touch the polygon's first corner, as each triangle of a fan around that
    // corner does. Other coplanar neighbours are turned down.
    const VTriple& first = Corner(*polygon, 0);
    if (!NearPoint(Corner(*triangle, 0), first) && !NearPoint(Corner(*triangle, 1), first) &&
        !NearPoint(Corner(*triangle, 2), first))
        return 0;
    int newCorner = -1;
    int newCount = 0;
    for (int k = 0; k < 3; ++k)
    {
        bool known = false;
        for (ZELDWORD j = 0; j < polygon->indexCount && !known; ++j)
            known = NearPoint(Corner(*triangle, k), Corner(*polygon, j));
        if (!known)
        {
            newCorner = k;
            ++newCount;
        }
    }
    // One unknown corner extends the outline by one point. With two or more, the triangle does not
    // share a whole edge with the polygon.
    if (newCount >= 2)
        return 0;
    // A triangle inside the polygon's outline already adds nothing.
    if (newCount == 0)
        return 1;
    // The polygon takes the new corner's index into this mesh's vertices: it must name one.
    if (triangle->vertices != m_pVertices || triangle->indices[newCorner] >= m_nVertexCount)
        return 0;
    // These are the two corners the triangle shares with the polygon. The new corner belongs
    // between them in the outline.
    const VTriple& next = Corner(*triangle, (newCorner + 1) % 3);
    const VTriple& prev = Corner(*triangle, (newCorner + 2) % 3);
    // If no polygon edge joins the two shared corners exactly, the new corner goes at the end,
    // between the last corner and corner 0.
    ZELDWORD insertAt = polygon->indexCount;
    for (ZELDWORD k = 0; k < polygon->indexCount; ++k)
    {
        const VTriple& from = Corner(*polygon, k);
        const VTriple& to = Corner(*polygon, (k + 1) % polygon->indexCount);
        // Either direction of the edge is accepted. For polygon 0,1,2 and triangle 0,2,3 the new
        // corner is 3, with next 0 and prev 2; the closing edge 2-0 is found at k = 2, so insertAt
        // is 3 and the outline becomes 0,1,2,3.
        if ((SamePoint(from, prev) && SamePoint(to, next)) || (SamePoint(from, next) && SamePoint(to, prev)))
        {
            insertAt = k + 1;
            break;
        }
    }
    auto* grown = new ZELWORD[polygon->indexCount + 1];
    std::memcpy(grown, polygon->indices, sizeof(ZELWORD) * insertAt);
    grown[insertAt] = triangle->indices[newCorner];
    std::memcpy(grown + insertAt + 1, polygon->indices + insertAt, sizeof(ZELWORD) * (polygon->indexCount - insertAt));
    delete[] polygon->indices;
    polygon->indices = grown;
    polygon->vertices = m_pVertices;
    ++polygon->indexCount;
    return 1;
}

// --- meshes and rays ---

int CTxMesh::Intersects(CTxMesh* other)
{
    // Uses the edge list of the other mesh and the face list of this one as they stand.
    // CalculateEdges on the other and CalculateFaceList here must have run before, or the answer
    // is 0.
    if (other == nullptr || other->m_pVertices == nullptr)
        return 0;
    for (ZELDWORD e = 0; e < other->m_nEdgeCount; ++e)
    {
        const TxEdge& edge = other->m_pEdges[e];
        if (edge.first >= other->m_nVertexCount || edge.second >= other->m_nVertexCount)
            continue;
        const VTriple& p = other->m_pVertices[edge.first];
        const VTriple& q = other->m_pVertices[edge.second];
        for (ZELDWORD i = 0; i < GetFaceCount(); ++i)
        {
            const TxFace& face = *GetFace(i);
            if (CornerCount(face) == 0 || !HasCorners(face))
                continue;
            const VTriple r = Corner(face, 0);
            const VTriple n{face.a, face.b, face.c};
            // dp and dq are the signed distances of the edge's ends from the face's plane. Equal
            // signs mean the edge stays on one side; -1 and 2 mean it passes through, and an end
            // lying exactly on the plane counts too. The outline of the face is not looked at.
            const float dp = VecDot(VecSubtract(p, r), n);
            const float dq = VecDot(VecSubtract(q, r), n);
            if ((dp < 0 && dq < 0) || (dp > 0 && dq > 0))
                continue;
            return 1;
        }
    }
    return 0;
}

TxFace* CTxMesh::FindClosestFace(const VTriple& origin, const VTriple& direction, VTriple* hit)
{
    // The list is built on first use. Once there are faces they are taken as they are, even if the
    // vertices have changed since.
    if (GetFaceCount() == 0)
        CalculateFaceList();
    return FindClosestFaceInList(m_pFaces, m_nFaceCount, origin, direction, hit);
}

// --- face arrays outside a mesh ---

TxFace* CTxMesh::DuplicateFaces(const TxFace* faces, ZELDWORD n)
{
    if (faces == nullptr || n == 0)
        return nullptr;
    auto* copies = new TxFace[n]();
    for (ZELDWORD i = 0; i < n; ++i)
    {
        const TxFace& source = faces[i];
        TxFace& copy = copies[i];
        copy.a = source.a;
        copy.b = source.b;
        copy.c = source.c;
        copy.d = source.d;
        copy.indexCount = source.indexCount;
        copy.vertexCount = source.vertexCount;
        copy.vertices = source.vertices;
        copy.indices = CopyArray(source.indices, source.indexCount);
        if (source.ownVertices == nullptr || source.vertexCount == 0)
            continue;
        copy.ownVertices = CopyArray(source.ownVertices, source.vertexCount);
        // Equal vertices and ownVertices pointers are the sign by which DeleteFaces knows that the
        // vertices belong to the copy.
        copy.vertices = copy.ownVertices;
        if (copy.indices == nullptr)
            continue;
        // The indices counted from the start of the source's array: from the copy they count from
        // the first own vertex, and an index outside the copy leaves the face without indices.
        const std::ptrdiff_t offset = source.vertices != nullptr && source.ownVertices >= source.vertices
                                          ? source.ownVertices - source.vertices
                                          : 0;
        bool inside = true;
        for (ZELDWORD k = 0; k < copy.indexCount; ++k)
        {
            // For a face whose own vertices start 6 entries into the shared array, index 7 becomes
            // 7 - 6 = 1. The signed type lets an index below the offset come out negative, so that
            // the range test catches it.
            const std::ptrdiff_t local = std::ptrdiff_t(copy.indices[k]) - offset;
            inside = inside && local >= 0 && local < std::ptrdiff_t(copy.vertexCount);
            copy.indices[k] = inside ? ZELWORD(local) : 0;
        }
        if (!inside)
        {
            // Without indices the corners are read from ownVertices in order, which is always
            // possible for this copy because its vertex count is above zero.
            delete[] copy.indices;
            copy.indices = nullptr;
            copy.indexCount = 0;
        }
    }
    return copies;
}

// Copies values into arrays the destination already has; nothing is allocated, and its counts and
// pointers stay. The shorter of the two counts limits each copy, so a destination made by
// DuplicateFaces from the same faces takes everything.
void CTxMesh::CopyFaces(TxFace* destination, const TxFace* source, ZELDWORD n)
{
    if (destination == nullptr || source == nullptr)
        return;
    for (ZELDWORD i = 0; i < n; ++i)
    {
        TxFace& to = destination[i];
        const TxFace& from = source[i];
        to.a = from.a;
        to.b = from.b;
        to.c = from.c;
        to.d = from.d;
        if (to.indices != nullptr && from.indices != nullptr)
            std::memcpy(to.indices, from.indices, sizeof(ZELWORD) * std::min(to.indexCount, from.indexCount));
        if (to.ownVertices != nullptr && from.ownVertices != nullptr)
            std::memcpy(to.ownVertices, from.ownVertices, sizeof(VTriple) * std::min(to.vertexCount, from.vertexCount));
    }
}

// Meant for arrays from DuplicateFaces. It must not be given a mesh's own list: in a mesh without
// indices the first face also has equal vertices and ownVertices pointers, and the mesh's vertex
// array would be deleted through it.
void CTxMesh::DeleteFaces(TxFace* faces, ZELDWORD n)
{
    if (faces == nullptr)
        return;
    for (ZELDWORD i = 0; i < n; ++i)
    {
        if (faces[i].ownVertices != nullptr && faces[i].ownVertices == faces[i].vertices)
            delete[] faces[i].ownVertices;
        delete[] faces[i].indices;
    }
    delete[] faces;
}

// --- plain functions ---

namespace
{

// Inside the outline: on the inner side of every edge plane of the video face.
bool InsideEdges(CZelVFace& face, const VTriple& point)
{
    // Has to run before the edge count and planes are read in the loop.
    face.EnsureEdges();
    for (ZELDWORD e = 0; e < face.GetEdgeCount(); ++e)
    {
        const Plane4* edge = face.GetEdgePlane(e);
        // Here d is subtracted, whereas the face planes in this code add it. A point exactly on an
        // edge gives zero and counts as inside.
        if (edge->a * point.x + edge->b * point.y + edge->c * point.z - edge->d < 0.0f)
            return false;
    }
    return true;
}

} // namespace

int VertexInFace(const VTriple& point, const TxFace& face)
{
    const VTriple normal{face.a, face.b, face.c};
    // Only the front side is limited. A point behind the plane goes on to the edge tests, which
    // measure along the plane and not across it.
    if (VecDot(normal, point) + face.d > kTxMeshTolerance)
        return 0;
    const ZELDWORD count = CornerCount(face);
    if (count == 0 || !HasCorners(face))
        return 0;
    // The edge test treats a point on the edge line (within this) as just inside.
    constexpr float kOnEdge = 0.00001f;
    for (ZELDWORD k = 0; k < count; ++k)
    {
        const VTriple& from = Corner(face, k);
        const VTriple& to = Corner(face, (k + 1) % count);
        // Points inward for corners wound counter-clockwise about the normal, as the planes are
        // computed.
        const VTriple m = VecCross(normal, Unit(VecSubtract(to, from)));
        // How far the point lies inward from this edge. With normal (0,0,1) and an edge from
        // (0,0,0) to (1,0,0), m is (0,1,0), so the point (0.5, 0.2, 0) gives s = 0.2.
        float s = VecDot(m, point) - VecDot(m, to);
        // Raising s to the tolerance lets a point on the line pass the comparison below, which
        // would otherwise refuse zero.
        if (std::fabs(s) <= kOnEdge)
            s = kTxMeshTolerance;
        if (s < kTxMeshTolerance)
            return 0;
    }
    return 1;
}

TxFace* FindClosestFaceInList(TxFace* faces, ZELDWORD count, const VTriple& origin, const VTriple& direction,
                              VTriple* hit)
{
    if (faces == nullptr)
        return nullptr;
    // The arithmetic is written out (the vector helpers are not inline) and the hit point is kept
    // locally: this loop runs over every face of a mesh for every pick.
    TxFace* best = nullptr;
    // Not read until best is set, so the starting value has no effect on the search.
    float bestDistance = -1.0f;
    VTriple bestPoint{};
    for (ZELDWORD i = 0; i < count; ++i)
    {
        TxFace& face = faces[i];
        // A video face's plane takes precedence over the one stored in the entry.
        const Plane4 plane =
            face.videoFace != nullptr ? face.videoFace->GetPlane() : Plane4{face.a, face.b, face.c, face.d};
        const float facing = plane.a * direction.x + plane.b * direction.y + plane.c * direction.z;
        // Faces seen from behind or edge-on are passed over, which also keeps zero out of the
        // division below.
        if (facing >= 0.0f)
            continue;
        // The distance along the ray, in lengths of direction. Plane (0,0,1,0), origin (0,0,5) and
        // direction (0,0,-1) give facing -1 and t = 5, so the hit is (0,0,0).
        const float t = -(plane.a * origin.x + plane.b * origin.y + plane.c * origin.z + plane.d) / facing;
        // The negated comparisons also reject NaN. On equal distances the earlier face stays.
        if (!(t > 0.0f) || (best != nullptr && !(t < bestDistance)))
            continue;
        const VTriple point{origin.x + t * direction.x, origin.y + t * direction.y, origin.z + t * direction.z};
        // Done last, and only for a hit nearer than the best so far, because it walks all the
        // edges. A face without a video face has no outline test here: reaching its plane is
        // enough.
        if (face.videoFace != nullptr && !InsideEdges(*face.videoFace, point))
            continue;
        best = &face;
        bestDistance = t;
        bestPoint = point;
    }
    // Without a hit the caller's point is left untouched, so the return value has to be checked
    // first.
    if (best != nullptr && hit != nullptr)
        *hit = bestPoint;
    return best;
}
