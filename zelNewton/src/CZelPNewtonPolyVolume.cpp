#include "CZelPNewtonPolyVolume.h"

#include <cmath>
#include <vector>

#include "ZelNewtonMatrix.h"
#include "zelVFace.h"
#include "zelVVertexBuffer.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"
#include "zelVVtxBufferLock.h"

namespace
{

// Faces whose plane values all lie within this of the first face's count as one plane.
constexpr float kPlaneTolerance = 0.01f;
// Lock access flags for reading the heap.
constexpr int kReadAccess = 1;

// Untransformed, far below any level.
const float kDeepPolygon[12] = {10, -9999, -10, -10, -9999, -10, -5, -4999, 10, 5, -4999, 10};

bool SamePlane(const Plane4& a, const Plane4& b)
{
    return std::fabs(a.a - b.a) <= kPlaneTolerance && std::fabs(a.b - b.b) <= kPlaneTolerance &&
           std::fabs(a.c - b.c) <= kPlaneTolerance && std::fabs(a.d - b.d) <= kPlaneTolerance;
}

void AddToTree(void* context, int count, const float* corners)
{
    NewtonTreeCollisionAddFace(static_cast<const NewtonCollision*>(context), count, corners, 3 * sizeof(float), 1);
}

// The vertices faces of heap lists index, read under a read lock of their heap: the heap
// holds its vertex block still only while locked. The faces of a volume come from one model,
// whose lists share a heap, so one lock serves them all, taken at the first face and kept
// until another heap's face or the end of the walk.
class CornerReader
{
public:
    // The list's vertices, the list on its heap (null: the caller reads the face's own).
    const VTriple* Vertices(CZelVVtx3List* list)
    {
        CZelVVertexBuffer* heap = list->GetVertexHeap();
        if (m_lock.GetHeap() != heap)
        {
            m_lock.Lock(heap, kReadAccess);
            m_pList = nullptr;
        }
        if (m_pList != list)
        {
            m_pList = list;
            m_pVertices = list->GetBufferVertices();
        }
        return m_pVertices;
    }

    void Unlock()
    {
        m_lock.Unlock();
        m_pList = nullptr;
    }

private:
    CZelVVtxBufferLock m_lock;
    CZelVVtx3List* m_pList = nullptr;
    const VTriple* m_pVertices = nullptr;
};

// count corners placed by the matrix, three floats each, into corners: vertex indices[k], or
// vertex k without indices. False (corners undefined) when an index is past the vertices: faces
// come from stored models and must not read beyond them.
bool PlaceIndexed(const VTriple* vertices, ZELDWORD vertexCount, const ZELWORD* indices, ZELDWORD count,
                  const float* matrix, std::vector<float>& corners)
{
    corners.resize(std::size_t(count) * 3);
    for (ZELDWORD k = 0; k < count; ++k)
    {
        const ZELDWORD index = indices != nullptr ? indices[k] : k;
        if (index >= vertexCount)
            return false;
        const VTriple placed = ZelNewtonMatrix::TransformPoint(vertices[index], matrix);
        corners[3 * k] = placed.x;
        corners[3 * k + 1] = placed.y;
        corners[3 * k + 2] = placed.z;
    }
    return true;
}

// The corners of one face placed by the matrix, three floats each, into corners; false (corners
// undefined) when the face has no readable corners.
bool PlaceCorners(CZelVFace* face, const float* matrix, CornerReader& reader, std::vector<float>& corners)
{
    const ZELDWORD indexCount = face->GetIndexCount();
    const ZELDWORD cornerCount = indexCount > 0 ? indexCount : face->GetVertexCount();
    if (cornerCount == 0)
        return false;

    const VTriple* vertices = face->GetVertices();
    ZELDWORD vertexCount = face->GetVertexCount();
    if (indexCount > 0)
    {
        CZelVVtx3List* list = face->GetVertexListObject();
        if (list && list->GetVertexHeap())
        {
            vertices = reader.Vertices(list);
            vertexCount = list->GetVtxCount();
        }
    }
    const ZELWORD* indices = face->GetIndices();
    if (!vertices || (indexCount > 0 && !indices))
        return false;

    return PlaceIndexed(vertices, vertexCount, indexCount > 0 ? indices : nullptr, cornerCount, matrix, corners);
}

// The corners of a face over the partition, placed by the matrix, into corners; false (corners
// undefined) when they cannot all be read. What PlaceCorners does for a face made from the
// record: a face over a partition reads its list on a heap, and has no corners of its own.
bool PlaceRecordCorners(CZelVVtx3List_Partition* partition, const ZELWORD* indices, ZELDWORD count, const float* matrix,
                        CornerReader& reader, std::vector<float>& corners)
{
    CZelVVtx3List* list = partition->GetVtx3List();
    if (!list || !list->GetVertexHeap())
        return false;
    const VTriple* vertices = reader.Vertices(list);
    const ZELDWORD vertexCount = list->GetVtxCount();
    if (!vertices)
        return false;
    return PlaceIndexed(vertices, vertexCount, indices, count, matrix, corners);
}

} // namespace

CZelPNewtonPolyVolume::CZelPNewtonPolyVolume(const NewtonWorld* world, const ZelPMeshFace* faces, ZELDWORD count,
                                             const float* matrix)
    : CZelPNewtonVolume(world, matrix)
{
    for (ZELDWORD i = 0; faces && i < count; ++i)
    {
        const ZelPMeshFace& face = faces[i];
        if (!face.partition || !face.indices || face.indexCount < 3)
            continue;
        m_Records.push_back({face.partition, m_Indices.size(), face.indexCount});
        m_Indices.insert(m_Indices.end(), face.indices, face.indices + face.indexCount);
    }
}

CZelPNewtonPolyVolume::CZelPNewtonPolyVolume(const NewtonWorld* world, T_ZELArray<CZelVFace*>& faces,
                                             const float* matrix)
    : CZelPNewtonVolume(world, matrix)
{
    for (ZELDWORD i = 0; i < faces.GetSize(); ++i)
    {
        if (!faces[i])
            continue;
        faces[i]->AddRef();
        m_aFaces.Add(faces[i]);
    }
}

CZelPNewtonPolyVolume::~CZelPNewtonPolyVolume()
{
    for (ZELDWORD i = 0; i < m_aFaces.GetSize(); ++i)
        m_aFaces[i]->Release();
}

ZELDWORD CZelPNewtonPolyVolume::FaceCount() const
{
    return m_Records.empty() ? m_aFaces.GetSize() : static_cast<ZELDWORD>(m_Records.size());
}

Plane4 CZelPNewtonPolyVolume::PlaneOf(ZELDWORD i) const
{
    if (m_Records.empty())
        return m_aFaces[i]->GetPlane();
    // The face's own computation of its plane, so that both kinds decide the deep polygon alike.
    const Record& record = m_Records[i];
    CZelVFace* face = new CZelVFace(record.partition, record.count, &m_Indices[record.first], 0, nullptr);
    const Plane4 plane = face->GetPlane();
    face->Release();
    return plane;
}

template <class Reader>
bool CZelPNewtonPolyVolume::PlaceCornersOf(ZELDWORD i, Reader& reader, std::vector<float>& corners) const
{
    if (m_Records.empty())
        return PlaceCorners(m_aFaces[i], m_afMatrix, reader, corners);
    const Record& record = m_Records[i];
    return PlaceRecordCorners(record.partition, &m_Indices[record.first], record.count, m_afMatrix, reader, corners);
}

NewtonCollision* CZelPNewtonPolyVolume::CreateCollision()
{
    if (FaceCount() == 0)
        return nullptr;
    NewtonCollision* tree = NewtonCreateTreeCollision(m_pWorld, nullptr);
    if (!tree)
        return nullptr;
    NewtonTreeCollisionBeginBuild(tree);
    ForEachPolygon(&AddToTree, tree);
    NewtonTreeCollisionEndBuild(tree, 1);
    return tree;
}

void CZelPNewtonPolyVolume::ForEachPolygon(PFNPOLYGONSINK sink, void* context)
{
    const ZELDWORD count = FaceCount();
    if (count == 0)
        return;
    bool coplanar = true;
    const Plane4 first = PlaneOf(0);
    CornerReader reader;
    std::vector<float> corners;
    for (ZELDWORD i = 0; i < count; ++i)
    {
        // Once two faces differ, no plane is needed any more: a stale one stays unread.
        if (coplanar && i > 0 && !SamePlane(PlaneOf(i), first))
            coplanar = false;
        if (!PlaceCornersOf(i, reader, corners))
            continue;
        sink(context, static_cast<int>(corners.size() / 3), corners.data());
    }
    reader.Unlock();
    if (coplanar)
        sink(context, 4, kDeepPolygon);
}
