#include "zelVVtx3List_Partition.h"

#include "zelVMath.h"

CZelVVtx3List_Partition::CZelVVtx3List_Partition(CZelVSubdivisionInfo* subdivision, CZelVVtx3List* list,
                                                 ZELDWORD start, ZELDWORD end, ZELDWORD, const VTriple*,
                                                 const VTriple*)
    : m_nID(1),
      m_pSubdivision(subdivision),
      m_pList(list),
      m_nStart(start),
      m_nEnd(end),
      m_bVisible(1),
      m_bAllowRayCollisions(1),
      m_pLightMap(nullptr),
      m_pLightMapCoords(nullptr),
      m_nLightMapCoordCount(0),
      m_nSelfIlluminate(0),
      m_bOwnsOriginals(1),
      m_pOriginalPositions(nullptr),
      m_pOriginalNormals(nullptr),
      m_nOriginalCount(0),
      m_pOriginalTangents(nullptr),
      m_nOriginalTangentCount(0),
      m_nUseShadowCapY(0),
      m_fShadowCapY(0.0f)
{
    MatrixIdentity(m_TrackMatrix);
    MatrixIdentity(m_Matrix);
    MatrixIdentity(m_NormalMatrix);
    for (auto& m : m_TextureMatrices)
        MatrixIdentity(m);
}

CZelVVtx3List_Partition::~CZelVVtx3List_Partition() = default;

void CZelVVtx3List_Partition::SetVtx3List(CZelVVtx3List* list) { m_pList = list; }
const float* CZelVVtx3List_Partition::GetTextureMatrix(ZELDWORD layer) const
{
    return layer < kTextureLayers ? m_TextureMatrices[layer] : nullptr;
}
void CZelVVtx3List_Partition::SetTextureMatrix(const float*, ZELDWORD) {}
void CZelVVtx3List_Partition::TextureTransform(const float*, ZELDWORD) {}
void CZelVVtx3List_Partition::SetLightMap(CZelVTexture*) {}
int CZelVVtx3List_Partition::SetLightMapCoords(const VDouble*, ZELDWORD) { return 0; }
void CZelVVtx3List_Partition::ClearLightMap() {}
int CZelVVtx3List_Partition::SetOriginalLists(ZELDWORD, const VTriple*, const VTriple*) { return 0; }
void CZelVVtx3List_Partition::ClearOriginalLists() {}
void CZelVVtx3List_Partition::EnsureOriginalLists() {}
void CZelVVtx3List_Partition::SetMatrix(const float*, const float*, int) {}
void CZelVVtx3List_Partition::Transform(const float*, const float*, int) {}
void CZelVVtx3List_Partition::SetAnimationFrame(float, int) {}
float CZelVVtx3List_Partition::GetAnimationFrame() const { return 0.0f; }
void CZelVVtx3List_Partition::EnsureTangentVectors() {}
void CZelVVtx3List_Partition::GetChecksum(ZELDWORD&) {}
void CZelVVtx3List_Partition::ChangeState(CZelVStateNode*) {}
void CZelVVtx3List_Partition::RemoveTriangle(ZELDWORD) {}
CZelVVtx3List_Partition* CZelVVtx3List_Partition::Split(ZELDWORD, int) { return nullptr; }
CZelVFace* CZelVVtx3List_Partition::GetFace(ZELDWORD) const { return nullptr; }
int CZelVVtx3List_Partition::GetFaceIndex(const CZelVFace*) const { return -1; }
void CZelVVtx3List_Partition::AddFace(CZelVFace*) {}
void CZelVVtx3List_Partition::ClearFaceList() {}
void CZelVVtx3List_Partition::EnsureFaceList(int) {}
void CZelVVtx3List_Partition::EnsureEdgeList() {}
int CZelVVtx3List_Partition::LoadFaces(const void*, ZELDWORD) { return 0; }
void CZelVVtx3List_Partition::SaveFaces(T_ZELArray<unsigned char>&) const {}
CZelChunkSet* CZelVVtx3List_Partition::Save(const T_ZELMap<CZelVTexture*, ZELDWORD>*) const { return nullptr; }
int CZelVVtx3List_Partition::ReadRecord(ZELDWORD, const void*, ZELDWORD) { return 0; }
int CZelVVtx3List_Partition::ReadListRecord(const char*, const void*, ZELDWORD, CZelVStateNode*) { return 0; }
int CZelVVtx3List_Partition::ReadLightMapRecord(const void*, ZELDWORD, const T_ZELMap<ZELDWORD, CZelVTexture*>&)
{
    return 0;
}
void CZelVVtx3List_Partition::FreeOriginalTangents() {}
void CZelVVtx3List_Partition::ApplyMatrices(const float*, const float*, int) {}

#include "zelVVtx3List_PartitionVertices.h"
CZelVVtx3List_PartitionVertices::CZelVVtx3List_PartitionVertices(CZelVVtx3List_Partition* partition, int)
    : m_pPartition(partition)
{
}
CZelVVtx3List_PartitionVertices::~CZelVVtx3List_PartitionVertices() = default;

#include "zelVFace.h"
#include "zelVVtx3List.h"
CZelVFace::CZelVFace(CZelVVtx3List_Partition* partition, ZELDWORD, const ZELWORD*, ZELWORD, const Plane4*)
    : m_bOwnsVertices(0),
      m_bEdgesBuilt(0),
      m_Plane{0, 0, 0, 0},
      m_pVertices(nullptr),
      m_pIndices(nullptr),
      m_nVertexCount(0),
      m_nIndexCount(0),
      m_pPartition(partition),
      m_pFaceArrayElement(nullptr)
{
}
int CZelVFace::BuildFaceArray(CZelVVtx3List_Partition*, T_ZELArray<CZelVFace*>&, ZELDWORD, ZELDWORD) { return 0; }
int CZelVVtx3List::ExpandVertices() { return 0; }
int CZelVVtx3List::CollapseVertices() { return 0; }
int CZelVVtx3List::RemovePlainRange(ZELDWORD, ZELDWORD, ZELDWORD, ZELDWORD) { return 0; }
