#include "CZelPNewtonPolyVolume.h"

#include <cmath>
#include <vector>

#include "ZelNewtonMatrix.h"
#include "zelVFace.h"
#include "zelVVertexBuffer.h"
#include "zelVVtx3List.h"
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

    corners.resize(std::size_t(cornerCount) * 3);
    for (ZELDWORD k = 0; k < cornerCount; ++k)
    {
        const ZELDWORD index = indexCount > 0 ? indices[k] : k;
        // Faces come from stored models: an index past the vertices must not read beyond them.
        if (index >= vertexCount)
            return false;
        const VTriple placed = ZelNewtonMatrix::TransformPoint(vertices[index], matrix);
        corners[3 * k] = placed.x;
        corners[3 * k + 1] = placed.y;
        corners[3 * k + 2] = placed.z;
    }
    return true;
}

} // namespace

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

NewtonCollision* CZelPNewtonPolyVolume::CreateCollision()
{
    if (m_aFaces.GetSize() == 0)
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
    if (m_aFaces.GetSize() == 0)
        return;
    bool coplanar = true;
    const Plane4 first = m_aFaces[0]->GetPlane();
    CornerReader reader;
    std::vector<float> corners;
    for (ZELDWORD i = 0; i < m_aFaces.GetSize(); ++i)
    {
        CZelVFace* face = m_aFaces[i];
        // Once two faces differ, no plane is needed any more: a stale one stays unread.
        if (coplanar && i > 0 && !SamePlane(face->GetPlane(), first))
            coplanar = false;
        if (!PlaceCorners(face, m_afMatrix, reader, corners))
            continue;
        sink(context, static_cast<int>(corners.size() / 3), corners.data());
    }
    reader.Unlock();
    if (coplanar)
        sink(context, 4, kDeepPolygon);
}
