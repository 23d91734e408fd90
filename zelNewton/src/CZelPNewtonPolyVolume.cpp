#include "CZelPNewtonPolyVolume.h"

#include <cmath>

#include "ZelNewtonMatrix.h"
#include "zelMemory.h"
#include "zelVFace.h"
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
    for (ZELDWORD i = 0; i < m_aFaces.GetSize(); ++i)
    {
        CZelVFace* face = m_aFaces[i];
        if (i > 0 && !SamePlane(face->GetPlane(), first))
            coplanar = false;
        int count = 0;
        float* corners = PlaceCorners(face, &count);
        if (!corners)
            continue;
        sink(context, count, corners);
        zelFree(corners);
    }
    if (coplanar)
        sink(context, 4, kDeepPolygon);
}

float* CZelPNewtonPolyVolume::PlaceCorners(CZelVFace* face, int* count)
{
    const ZELDWORD indexCount = face->GetIndexCount();
    const ZELDWORD cornerCount = indexCount > 0 ? indexCount : face->GetVertexCount();
    if (cornerCount == 0)
        return nullptr;

    // A face of a heap list reads the heap's vertex block, which holds still only while locked.
    CZelVVtxBufferLock lock;
    const VTriple* vertices = face->GetVertices();
    ZELDWORD vertexCount = face->GetVertexCount();
    if (indexCount > 0)
    {
        CZelVVtx3List* list = face->GetVertexListObject();
        if (list && list->GetVertexHeap())
        {
            lock.Lock(list->GetVertexHeap(), kReadAccess);
            vertices = list->GetBufferVertices();
            vertexCount = list->GetVtxCount();
        }
    }
    const ZELWORD* indices = face->GetIndices();
    if (!vertices || (indexCount > 0 && !indices))
        return nullptr;

    auto* corners = static_cast<float*>(zelAllocateBuffer(cornerCount * 3 * sizeof(float), __FILE__, __LINE__));
    if (!corners)
        return nullptr;
    for (ZELDWORD k = 0; k < cornerCount; ++k)
    {
        const ZELDWORD index = indexCount > 0 ? indices[k] : k;
        // Faces come from stored models: an index past the vertices must not read beyond them.
        if (index >= vertexCount)
        {
            zelFree(corners);
            return nullptr;
        }
        const VTriple placed = ZelNewtonMatrix::TransformPoint(vertices[index], m_afMatrix);
        corners[3 * k] = placed.x;
        corners[3 * k + 1] = placed.y;
        corners[3 * k + 2] = placed.z;
    }
    *count = static_cast<int>(cornerCount);
    return corners;
}
