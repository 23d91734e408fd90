// The model subdivision record: binding to a model part, walking its partitions, loading and saving
// a partition's settings, and the part's face list.
#include "TxSubdivision.h"

#include <cstdint>
#include <cstring>

#include "TxBasicDominoSet.h"
#include "TxMatrix.h"
#include "zelVFace.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"

namespace
{

constexpr ZELDWORD kTextureLayers = 4;
// A domino's slice of the shared domino model.
constexpr const char* kDominoPartName = "DOMINO";
// The object with ID n uses the 36 indices from (n - 1) * 36 on: ID 1 takes 0 to 35, ID 3 takes 72
// to 107. The slices share one set of vertex arrays.
constexpr ZELDWORD kDominoVertexCount = 8;
constexpr ZELDWORD kDominoIndexCount = 36;

// The two arrays must be different ones: the target is emptied before the source is read.
void CopyGroups(const T_ZELArray<ZELDWORD>& from, T_ZELArray<ZELDWORD>& to)
{
    to.Clear();
    for (ZELDWORD i = 0; i < from.GetSize(); ++i)
        to.Add(from[i]);
}

} // namespace

// Names the record through CTxObject::SetName, because the class's own SetName would drop the
// binding. With load at 0 the part is bound but its geometry and settings are not read. A null
// model or name gives an unbound record.
CTxModelSubdivisionInfo::CTxModelSubdivisionInfo(CZelVModel* model, const char* name, int load) : m_pModel(model)
{
    // The arrays set later point into the model's memory, so the record must not free them.
    SetDeleteVertices(0);
    MatIdentity(m_ModelMatrix);
    MatIdentity(m_NormalMatrix);
    for (auto& matrix : m_TextureMatrices)
        MatIdentity(matrix);
    if (name != nullptr)
        CTxObject::SetName(name);
    if (model != nullptr && name != nullptr)
    {
        m_pSubdivision = model->GetSubdivision(name);
        if (m_pSubdivision != nullptr && load)
            LoadSubdivision();
    }
}

// An ordinary object is bound by its name in its own model. A domino is bound to the first part of
// the shared model of its set, and the record describes only its slice; m_pModel stays null then,
// so IsValid gives 0.
CTxModelSubdivisionInfo::CTxModelSubdivisionInfo(CTxWorldObject* object) : CTxModelSubdivisionInfo(nullptr, nullptr, 0)
{
    if (object == nullptr)
        return;
    if (object->GetHint() != TX_HINT_DOMINO)
    {
        m_pModel = object->GetModel();
        CTxObject::SetName(object->GetName());
        if (m_pModel != nullptr && (m_pSubdivision = m_pModel->GetSubdivision(object->GetName())) != nullptr)
            LoadSubdivision();
        return;
    }
    CTxObject::SetName(kDominoPartName);
    CTxBasicDominoSet* set = object->GetWorld();
    CZelVModel* shared = set != nullptr ? set->GetDominoModel() : nullptr;
    m_pSubdivision = shared != nullptr ? shared->GetFirstSubdivision() : nullptr;
    CZelVVtx3List_Partition* partition = GetPartition();
    CZelVVtx3List* list = partition != nullptr ? partition->GetVtx3List() : nullptr;
    // Signed 64-bit arithmetic: ID 0 gives -36, which the test below refuses, where unsigned
    // arithmetic would give a huge offset.
    const std::int64_t first = (static_cast<std::int64_t>(object->GetID()) - 1) * kDominoIndexCount;
    // A slice that does not lie inside the shared list is not taken: no index reaches past it.
    if (list == nullptr || first < 0 || first + kDominoIndexCount > list->GetIdxCount() ||
        list->GetVtxCount() < kDominoVertexCount)
        return;
    SetVertexCount(kDominoVertexCount);
    SetIndexCount(kDominoIndexCount);
    if (list->GetVtxAry() != nullptr && list->GetIndices() != nullptr)
    {
        SetVertexArray(list->GetVtxAry());
        SetNormalArray(list->GetNormalAry());
        SetTexVertArray(list->GetTexCoordAry());
        SetIndexArray(list->GetIndices() + first);
    }
}

CTxModelSubdivisionInfo::~CTxModelSubdivisionInfo()
{
    UnlockVertexBuffer();
    UnlockIndexBuffer();
}

// The binding belongs to the old name, so it is dropped. The model stays, but the caller has to
// bind and load again.
void CTxModelSubdivisionInfo::SetName(const char* name)
{
    CTxObject::SetName(name);
    Unbind();
}

// --- binding and walking ---

void CTxModelSubdivisionInfo::Bind(CZelVSubdivisionInfo* subdivision)
{
    // Unbind goes first, as it returns the locks to the old list and sets the partition back to 0.
    // Bind reads no geometry or settings; LoadSubdivision does that.
    Unbind();
    m_pSubdivision = subdivision;
    if (subdivision != nullptr)
        CTxObject::SetName(subdivision->GetName());
}

// The unlock calls find their list through m_pSubdivision and m_nPartition, so these two are reset
// only afterwards. The name, the counts and the loaded settings stay.
void CTxModelSubdivisionInfo::Unbind()
{
    // A lock taken on the device heap is given back before the binding goes.
    UnlockVertexBuffer();
    UnlockIndexBuffer();
    m_pSubdivision = nullptr;
    m_nPartition = 0;
}

int CTxModelSubdivisionInfo::IsValid()
{
    return m_pModel != nullptr && m_pSubdivision != nullptr && m_pSubdivision->GetPartitionCount() > 0 ? 1 : 0;
}

CZelVVtx3List_Partition* CTxModelSubdivisionInfo::GetPartition() const
{
    return m_pSubdivision != nullptr ? m_pSubdivision->GetPartition(m_nPartition) : nullptr;
}

ZELDWORD CTxModelSubdivisionInfo::GetPartitionID() const
{
    CZelVVtx3List_Partition* partition = GetPartition();
    return partition != nullptr ? partition->GetID() : 0;
}

CZelVVtx3List* CTxModelSubdivisionInfo::CurrentList() const
{
    CZelVVtx3List_Partition* partition = GetPartition();
    return partition != nullptr ? partition->GetVtx3List() : nullptr;
}

ZELDWORD CTxModelSubdivisionInfo::LoadFirstPartition()
{
    if (m_pModel == nullptr || m_pModel->GetFirstSubdivision() == nullptr)
        return kTxMeshRefused;
    Bind(m_pModel->GetFirstSubdivision());
    LoadSubdivision();
    return kTxMeshOk;
}

// Walks the partitions of a part and then, if asked, those of the next part. With two partitions
// the record goes from 0 to 1, then to partition 0 of the next part. At the end it unbinds and
// refuses, and so does a further call until a part is bound again.
ZELDWORD CTxModelSubdivisionInfo::LoadNextPartition(int continueIntoNextPart)
{
    if (m_pSubdivision == nullptr)
        return kTxMeshRefused;
    if (m_nPartition + 1 < m_pSubdivision->GetPartitionCount())
    {
        ++m_nPartition;
        LoadSubdivision();
        return kTxMeshOk;
    }
    CZelVSubdivisionInfo* next = m_pSubdivision->GetNext();
    if (continueIntoNextPart && next != nullptr)
    {
        Bind(next);
        LoadSubdivision();
        return kTxMeshOk;
    }
    Unbind();
    return kTxMeshRefused;
}

int CTxModelSubdivisionInfo::LoadFirstSubdivision()
{
    if (m_pModel == nullptr)
        return 0;
    Bind(m_pModel->GetFirstSubdivision());
    // A model without parts leaves the record unbound, and LoadSubdivision would then load from
    // the model's first state node instead.
    if (m_pSubdivision != nullptr)
        LoadSubdivision();
    return IsValid();
}

ZELDWORD CTxModelSubdivisionInfo::LoadNextSubdivision()
{
    CZelVSubdivisionInfo* next = m_pSubdivision != nullptr ? m_pSubdivision->GetNext() : nullptr;
    if (next == nullptr)
    {
        Unbind();
        return kTxMeshRefused;
    }
    Bind(next);
    LoadSubdivision();
    return kTxMeshOk;
}

// --- loading and saving a partition ---

void CTxModelSubdivisionInfo::ForgetGeometry()
{
    MatIdentity(m_ModelMatrix);
    MatIdentity(m_NormalMatrix);
    for (auto& matrix : m_TextureMatrices)
        MatIdentity(matrix);
    ClearFaceList();
    // The arrays are released while the delete flag still describes them; it is cleared only
    // afterwards.
    ReleaseArrays();
    // What comes next points into the model.
    SetDeleteVertices(0);
    SetVertexCount(0);
    SetIndexCount(0);
    m_nIndexDelta = 0;
}

// Used by LoadSubdivision when no part is bound: the record then describes the first vertex list
// of the model's first state node as a whole, with plain settings and an empty name. Without a
// node it refuses before anything is changed.
ZELDWORD CTxModelSubdivisionInfo::LoadFromStateNode()
{
    CZelVStateNode* node = m_pModel != nullptr ? m_pModel->GetFirstStateNode() : nullptr;
    if (node == nullptr)
        return kTxMeshRefused;
    ForgetGeometry();
    CTxObject::SetName("");
    if (CZelVVtx3List* list = node->GetVertexLists())
    {
        SetVertexCount(list->GetVtxCount());
        SetIndexCount(list->GetIdxCount());
        if (list->GetVertexHeap() == nullptr)
        {
            SetVertexArray(list->GetVtxAry());
            SetNormalArray(list->GetNormalAry());
            SetTexVertArray(list->GetTexCoordAry());
            SetIndexArray(list->GetIndices());
        }
    }
    m_Ambient = m_Diffuse = m_Specular = Color4{1, 1, 1, 1};
    m_pMaterial = node->GetMaterial();
    m_nLighting = 0;
    m_eCull = TXCULL_BACK;
    m_eSrcBlend = m_eDstBlend = TXBLEND_OFF;
    m_CastGroups.Clear();
    m_CaptureGroups.Clear();
    return kTxMeshOk;
}

// Loads the current partition into the record. A missing node or a range outside its list refuses
// before any change, so the record keeps what it had; a node without vertex lists instead clears
// the geometry and unbinds the record.
ZELDWORD CTxModelSubdivisionInfo::LoadSubdivision()
{
    if (m_pSubdivision == nullptr)
        return LoadFromStateNode();
    CZelVVtx3List_Partition* partition = GetPartition();
    CZelVVtx3List* list = partition != nullptr ? partition->GetVtx3List() : nullptr;
    CZelVStateNode* node = list != nullptr ? list->GetStateNode() : nullptr;
    if (node == nullptr)
        return kTxMeshRefused;
    if (node->GetVertexLists() == nullptr)
    {
        ForgetGeometry();
        m_Ambient = m_Diffuse = m_Specular = Color4{0, 0, 0, 0};
        m_pMaterial = nullptr;
        Unbind();
        return kTxMeshRefused;
    }
    const ZELDWORD start = partition->GetStart();
    const ZELDWORD end = partition->GetEnd();
    // The range counts indices in an indexed list and vertices otherwise, and its end is one past
    // the last. With 300 indices the range 250 to 300 is loaded and 250 to 320 is refused.
    const bool indexed = list->GetIdxCount() != 0;
    // A range that does not lie inside its list is not loaded, so no count below reaches past the
    // list's arrays.
    if (end < start || end > (indexed ? list->GetIdxCount() : list->GetVtxCount()))
        return kTxMeshRefused;
    ClearFaceList();
    ReleaseArrays();
    SetDeleteVertices(0);
    // In an indexed list of 24 vertices the range 30 to 66 gives all 24 vertices and 36 indices,
    // since the indices may address the whole list. Without indices the range 100 to 130 gives 30
    // vertices from vertex 100 on and no indices.
    const ZELDWORD vertexCount = indexed ? list->GetVtxCount() : end - start;
    const ZELDWORD firstVertex = indexed ? 0 : start;
    SetVertexCount(vertexCount);
    SetIndexCount(indexed ? end - start : 0);
    // With a vertex heap only the counts are filled in; the data are then reached by a lock and
    // the Direct methods.
    if (list->GetVertexHeap() == nullptr)
    {
        // The originals count from the first vertex the range uses: they stand for the list's
        // vertices only when they cover all the vertices the record addresses.
        const bool useOriginals =
            partition->GetOriginalVertices() != nullptr && partition->GetOriginalVtxCount() >= vertexCount;
        VTriple* vertices = list->GetVtxAry() != nullptr ? list->GetVtxAry() + firstVertex : nullptr;
        VTriple* normals = list->GetNormalAry() != nullptr ? list->GetNormalAry() + firstVertex : nullptr;
        if (useOriginals)
        {
            // No firstVertex is added to the originals, which begin at the range already. A
            // partition with original vertices but no original normals keeps the list's normals.
            vertices = partition->GetOriginalVertices();
            if (partition->GetOriginalNormals() != nullptr)
                normals = partition->GetOriginalNormals();
        }
        SetVertexArray(vertices);
        SetNormalArray(normals);
        SetTexVertArray(list->GetTexCoordAry() != nullptr ? list->GetTexCoordAry() + firstVertex : nullptr);
        SetIndexArray(indexed && list->GetIndices() != nullptr ? list->GetIndices() + start : nullptr);
    }
    m_nIndexDelta = -int(start);
    m_Ambient = node->GetAmbient();
    m_Diffuse = node->GetDiffuse();
    m_Specular = node->GetSpecular();
    // No reference is taken here; MakeState takes one when it hands the material to a node.
    m_pMaterial = node->GetMaterial();
    // Groups and matrices are copies, so changing them in the record leaves the partition as it
    // is. SaveSubdivision writes back the groups but not the matrices.
    CopyGroups(partition->GetCastShadowGroups(), m_CastGroups);
    CopyGroups(partition->GetCaptureShadowGroups(), m_CaptureGroups);
    MatCopy(m_ModelMatrix, partition->GetMatrix());
    MatCopy(m_NormalMatrix, partition->GetNormalMatrix());
    for (ZELDWORD layer = 0; layer < kTextureLayers; ++layer)
        MatCopy(m_TextureMatrices[layer], partition->GetTextureMatrix(layer));
    return kTxMeshOk;
}

// Without a base the record supplies the whole state, as AddVertices needs for new polygons. With
// a base, lighting, culling and depth are left as the state already has them.
void CTxModelSubdivisionInfo::MakeState(CZelVStateNode& state, const CZelVStateNode* base) const
{
    if (base == nullptr)
    {
        state.SetLighting(m_nLighting);
        state.SetCull(ECullState(m_eCull));
        state.SetDepth(EDepthState(m_eDepth));
    }
    state.SetSrcBlend(EBlendState(m_eSrcBlend));
    state.SetDstBlend(EBlendState(m_eDstBlend));
    state.SetAmbient(m_Ambient);
    state.SetDiffuse(m_Diffuse);
    state.SetSpecular(m_Specular);
    // The node owns a counted reference on its material.
    CZelVMaterial* old = state.GetMaterial();
    // The new material is counted before it is set, and the old one is released only once the node
    // no longer points to it. An unchanged material is skipped, so its count does not move.
    if (old != m_pMaterial)
    {
        if (m_pMaterial != nullptr)
            m_pMaterial->AddRef();
        state.SetMaterial(m_pMaterial);
        if (old != nullptr)
            old->Release();
    }
}

// Writes the shadow groups straight to the partition. Blending, colours and material go into a
// copy of its node, which is handed over only if it differs from the current one.
ZELDWORD CTxModelSubdivisionInfo::SaveSubdivision()
{
    CZelVVtx3List_Partition* partition = GetPartition();
    CZelVVtx3List* list = partition != nullptr ? partition->GetVtx3List() : nullptr;
    if (list == nullptr)
        return kTxMeshRefused;
    CopyGroups(m_CastGroups, partition->GetCastShadowGroups());
    CopyGroups(m_CaptureGroups, partition->GetCaptureShadowGroups());
    CZelVStateNode* current = list->GetStateNode();
    // Lighting, culling and depth stay the partition's; the rest is the record's.
    CZelVStateNode state(current, 0);
    MakeState(state, current);
    if (current == nullptr || state.Compare(current) != 0)
    {
        partition->ChangeState(&state);
        // The partition may stand at another position in the part after ChangeState, so it is
        // looked up by address and the record stays on the same one.
        for (ZELDWORD i = 0; i < m_pSubdivision->GetPartitionCount(); ++i)
            if (m_pSubdivision->GetPartition(i) == partition)
                m_nPartition = i;
    }
    return kTxMeshOk;
}

void CTxModelSubdivisionInfo::InvalidateBounds()
{
    if (m_pSubdivision != nullptr)
        m_pSubdivision->InvalidateIdentityBounds();
}

// --- locks and direct arrays ---

int CTxModelSubdivisionInfo::LockVertexBuffer(int mode)
{
    CZelVVtx3List* list = CurrentList();
    if (list == nullptr)
        return 0;
    // Locks are not counted: a second call returns the first one's result and ignores its mode,
    // and a single unlock ends both.
    if (m_bVertexBufferLocked)
        return m_bVertexBufferLocked;
    // Without a vertex heap there is nothing to lock, and 1 only marks the record as locked, so
    // that callers use the Direct methods the same way in both cases. A lock that gives 0 leaves
    // the record unlocked.
    m_bVertexBufferLocked = list->GetVertexHeap() != nullptr ? list->LockVertexBuffer(mode) : 1;
    return m_bVertexBufferLocked;
}

void CTxModelSubdivisionInfo::UnlockVertexBuffer()
{
    // Without a lock the binding is not looked at: a record may outlive the model it was bound to.
    if (!m_bVertexBufferLocked)
        return;
    CZelVVtx3List* list = CurrentList();
    if (m_bVertexBufferLocked && list != nullptr && list->GetVertexHeap() != nullptr)
        list->UnlockVertexBuffer();
    m_bVertexBufferLocked = 0;
}

// Kept apart from the vertex lock: GetIndicesDirect needs this one, while the getters for
// vertices, normals and texture coordinates need the other.
int CTxModelSubdivisionInfo::LockIndexBuffer(int mode)
{
    CZelVVtx3List* list = CurrentList();
    if (list == nullptr)
        return 0;
    if (m_bIndexBufferLocked)
        return m_bIndexBufferLocked;
    m_bIndexBufferLocked = list->GetVertexHeap() != nullptr ? list->LockIndexBuffer(mode) : 1;
    return m_bIndexBufferLocked;
}

void CTxModelSubdivisionInfo::UnlockIndexBuffer()
{
    if (!m_bIndexBufferLocked)
        return;
    CZelVVtx3List* list = CurrentList();
    if (m_bIndexBufferLocked && list != nullptr && list->GetVertexHeap() != nullptr)
        list->UnlockIndexBuffer();
    m_bIndexBufferLocked = 0;
}

// Gives null unless the vertex lock is held. With a heap the pointer leads into the locked buffer
// and must not be used after the unlock; otherwise it is the array the record holds. The normal
// and texture getters follow the same rule.
VTriple* CTxModelSubdivisionInfo::GetVerticesDirect()
{
    if (!m_bVertexBufferLocked)
        return nullptr;
    CZelVVtx3List* list = CurrentList();
    return list != nullptr && list->GetVertexHeap() != nullptr ? list->GetBufferVertices() : GetVertices();
}

VTriple* CTxModelSubdivisionInfo::GetNormalVertsDirect()
{
    if (!m_bVertexBufferLocked)
        return nullptr;
    CZelVVtx3List* list = CurrentList();
    return list != nullptr && list->GetVertexHeap() != nullptr ? list->GetBufferNormals() : GetNormals();
}

VDouble* CTxModelSubdivisionInfo::GetTexVertsDirect()
{
    if (!m_bVertexBufferLocked)
        return nullptr;
    CZelVVtx3List* list = CurrentList();
    return list != nullptr && list->GetVertexHeap() != nullptr ? list->GetBufferTexCoords() : GetTexVerts();
}

ZELWORD* CTxModelSubdivisionInfo::GetIndicesDirect()
{
    if (!m_bIndexBufferLocked)
        return nullptr;
    CZelVVtx3List* list = CurrentList();
    return list != nullptr && list->GetVertexHeap() != nullptr ? list->GetBufferIndices() : GetIndices();
}

// Takes effect only under the lock and without a vertex heap. With a heap the call does nothing,
// as GetVerticesDirect then reads the buffer and not the record's array.
void CTxModelSubdivisionInfo::SetVerticesDirect(VTriple* vertices)
{
    CZelVVtx3List* list = CurrentList();
    if (m_bVertexBufferLocked && (list == nullptr || list->GetVertexHeap() == nullptr))
        SetVertexArray(vertices);
}

void CTxModelSubdivisionInfo::SetNormalVertsDirect(VTriple* normals)
{
    CZelVVtx3List* list = CurrentList();
    if (m_bVertexBufferLocked && (list == nullptr || list->GetVertexHeap() == nullptr))
        SetNormalArray(normals);
}

void CTxModelSubdivisionInfo::SetTexVertsDirect(VDouble* texCoords)
{
    CZelVVtx3List* list = CurrentList();
    if (m_bVertexBufferLocked && (list == nullptr || list->GetVertexHeap() == nullptr))
        SetTexVertArray(texCoords);
}

void CTxModelSubdivisionInfo::SetIndicesDirect(ZELWORD* indices)
{
    if (m_bIndexBufferLocked)
        SetIndexArray(indices);
}

// Needs no lock, unlike the other Direct getters, because it asks the partition for its originals
// and never reads the buffer.
VTriple* CTxModelSubdivisionInfo::GetOriginalVerticesDirect() const
{
    CZelVVtx3List_Partition* partition = GetPartition();
    return partition != nullptr ? partition->GetOriginalVertices() : nullptr;
}

// --- matrices ---

void CTxModelSubdivisionInfo::SetModelMatrix(const float matrix[16])
{
    MatCopy(m_ModelMatrix, matrix);
}

void CTxModelSubdivisionInfo::SetNormalMatrix(const float matrix[16])
{
    MatCopy(m_NormalMatrix, matrix);
}

// A layer past the last gives null here and is ignored by SetTextureMatrix.
const float* CTxModelSubdivisionInfo::GetTextureMatrix(ZELDWORD layer) const
{
    return layer < kTextureLayers ? m_TextureMatrices[layer] : nullptr;
}

void CTxModelSubdivisionInfo::SetTextureMatrix(const float matrix[16], ZELDWORD layer)
{
    if (layer < kTextureLayers)
        MatCopy(m_TextureMatrices[layer], matrix);
}

// --- geometry of the part ---

ZELDWORD CTxModelSubdivisionInfo::AddVertices(ETXPolygonType type, ZELDWORD vertexCount, const VTriple* positions,
                                              const VTriple* normals, const VDouble* texCoords, const Color4*,
                                              const ZELWORD* indices, ZELDWORD indexCount, long stride)
{
    if (m_pModel == nullptr)
        return kTxMeshRefused;
    CZelVStateNode state;
    MakeState(state, nullptr);
    CZelVVtx3List_Partition* added =
        m_pModel->AddPolygonToModel(EZelMeshType(type), vertexCount, reinterpret_cast<const float*>(positions),
                                    reinterpret_cast<const float*>(normals), reinterpret_cast<const float*>(texCoords),
                                    nullptr, indices, indexCount, GetName(), stride, &state);
    if (added == nullptr)
        return kTxMeshRefused;
    // The call above may have created the part, so a record that found none under its name can
    // bind only now. A bound record stays on its partition.
    if (m_pSubdivision == nullptr)
        Bind(m_pModel->GetSubdivision(GetName()));
    // Loaded again in either case, because the counts and array pointers read earlier may no
    // longer fit the list.
    LoadSubdivision();
    return kTxMeshOk;
}

void CTxModelSubdivisionInfo::ClearVertices()
{
    // The part goes: the binding must not outlive it.
    Unbind();
    // Unbind leaves the name alone, so the part can still be deleted by it.
    if (m_pModel != nullptr)
        m_pModel->Delete(GetName());
    ClearFaceList();
    ReleaseArrays();
    SetVertexCount(0);
    SetIndexCount(0);
    FreeEdges();
}

TxFace* CTxModelSubdivisionInfo::GetFace(ZELDWORD i)
{
    return CTxMesh::GetFace(i);
}

// Counts what CalculateFaceList has collected and does not fill an empty list, as FindClosestFace
// does.
ZELDWORD CTxModelSubdivisionInfo::GetFaceCount()
{
    return CTxMesh::GetFaceCount();
}

// Collects the faces of all partitions of the part, not just the current one, in partition order:
// partitions of 4 and 6 faces give the indices 0 to 3 and 4 to 9. Without a part the list ends
// empty.
void CTxModelSubdivisionInfo::CalculateFaceList()
{
    ClearFaceList();
    if (m_pSubdivision == nullptr)
        return;
    for (ZELDWORD p = 0; p < m_pSubdivision->GetPartitionCount(); ++p)
    {
        CZelVVtx3List_Partition* partition = m_pSubdivision->GetPartition(p);
        partition->EnsureFaceList(m_pSubdivision->GetOptimizeFaces());
        for (ZELDWORD f = 0; f < partition->GetFaceCount(); ++f)
        {
            TxFace face{};
            face.videoFace = partition->GetFace(f);
            // The list entry takes a reference of its own, so it does not rely on the partition's.
            face.videoFace->AddRef();
            AppendFace(face);
        }
    }
}

TxFace* CTxModelSubdivisionInfo::FindClosestFace(const VTriple& origin, const VTriple& direction, VTriple* hit)
{
    // Only an empty list is filled here. After a change of the geometry the caller has to refresh
    // it with CalculateFaceList, as CTxPolyVolume does in Transform.
    if (GetFaceCount() == 0)
        CalculateFaceList();
    return CTxMesh::FindClosestFace(origin, direction, hit);
}
