// Model editing: copying partitions and subdivisions between models, cutting, merging and
// deleting subdivisions.
#include <cmath>
#include <cstring>
#include <vector>

#include "zelVMath.h"
#include "zelVModel.h"
#include "zelVModelEditCopy.h"
#include "zelVOctree.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"
#include "zelVTexture.h"
#include "zelVVertexBuffer.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_AnimInfo.h"
#include "zelVVtx3List_Partition.h"
#include "zelVVtx3List_PartitionVertices.h"
#include "zelVideoEngine.h"

int ZelReadPartitionCopy(CZelVVtx3List_Partition* partition, ZelPartitionCopy& out)
{
    out = ZelPartitionCopy{};
    if (partition == nullptr || partition->GetVtx3List() == nullptr)
        return 0;
    partition->EnsureOriginalLists();
    // Read out under a read lock and copied: the copy is made on a heap that may be this one.
    CZelVVtx3List_PartitionVertices view(partition, CZelVVertexBuffer::kLockRead);
    const ZELDWORD count = view.GetCount();
    if (count == 0)
        return 0;
    out.fromOriginals = view.GetOriginalPositions() != nullptr;
    const VTriple* positions = out.fromOriginals ? view.GetOriginalPositions() : view.GetPositions();
    const VTriple* normals = out.fromOriginals ? view.GetOriginalNormals() : view.GetNormals();
    if (positions == nullptr)
        return 0;
    out.positions.assign(positions, positions + count);
    if (normals != nullptr)
        out.normals.assign(normals, normals + count);
    if (const VDouble* texCoords = view.GetTexCoords())
        out.texCoords.assign(texCoords, texCoords + count);
    const ZELWORD* stored = view.GetIndices();
    if (stored != nullptr && view.GetIndexCount() != 0)
    {
        // Local to the first copied vertex. The view has checked every index of the range, so
        // each lands in [0, count). Counting from the view's first vertex rather than from the
        // range's start keeps a range that does not begin at vertex 0 intact.
        const ZELDWORD first = view.GetFirst();
        const ZELWORD base = view.GetIndexValueBase();
        for (ZELDWORD i = partition->GetStart(); i < partition->GetEnd(); ++i)
            out.indices.push_back(ZELWORD(ZELWORD(stored[i] - base) - first));
    }
    else
    {
        out.unindexedCount = partition->GetEnd() - partition->GetStart();
    }
    return 1;
}

void ZelCopyPartitionPlacement(const CZelVVtx3List_Partition* source, CZelVVtx3List_Partition* target,
                               bool fromOriginals)
{
    target->EnsureOriginalLists();
    // The track matrix has no setter of its own: it is written as the partition's record.
    target->ReadRecord(ZEL_CHUNK_PARTITION_TRACK_MATRIX, source->GetAnimTrackMatrix(), 16 * sizeof(float));
    // Geometry read from drawn vertices is already placed: it keeps the identity.
    if (fromOriginals)
        target->SetMatrix(source->GetMatrix(), source->GetNormalMatrix(), 0);
    for (ZELDWORD layer = 0; layer < CZelVVtx3List_Partition::kTextureLayers; ++layer)
        target->SetTextureMatrix(source->GetTextureMatrix(layer), layer);
    target->GetCastShadowGroups().Append(source->GetCastShadowGroups());
    target->GetCaptureShadowGroups().Append(source->GetCaptureShadowGroups());
}

namespace
{

CZelVVtx3List_Partition* AddCopy(CZelVModel* model, const ZelPartitionCopy& copy, const char* subdivisionName,
                                 const CZelVStateNode* state)
{
    const bool indexed = !copy.indices.empty();
    return model->AddPolygonToModel(
        ZEL_MESH_TRIANGLES, ZELDWORD(copy.positions.size()), &copy.positions[0].x,
        copy.normals.empty() ? nullptr : &copy.normals[0].x, copy.texCoords.empty() ? nullptr : &copy.texCoords[0].x,
        nullptr, indexed ? copy.indices.data() : nullptr, indexed ? ZELDWORD(copy.indices.size()) : copy.unindexedCount,
        subdivisionName, 0, state);
}

// The target takes the source's animation when it has none of its own.
void CopyAnimation(const CZelVSubdivisionInfo* source, CZelVSubdivisionInfo* target)
{
    if (source == nullptr || target == nullptr || source->GetAnimationInfo() == nullptr ||
        target->GetAnimationInfo() != nullptr)
        return;
    CZelVVtx3List_AnimInfo* info = new CZelVVtx3List_AnimInfo(*source->GetAnimationInfo());
    target->SetAnimationInfo(info);
    info->Release();
    target->SetAnimationFrame(source->GetAnimationFrame(), 0);
    target->SetSupportsAnimation(1);
}

} // namespace

void CZelVModel::Append(const CZelVModel* source, const char* subdivisionName, const char* newName, int /*unused*/)
{
    if (source == nullptr)
        return;
    // New subdivisions go in front, so appending a model to itself never meets its own copies;
    // partition counts are taken first because a copy may join the subdivision being read.
    for (CZelVSubdivisionInfo* sub = source->m_pSubdivisions; sub != nullptr; sub = sub->GetNext())
    {
        if (subdivisionName != nullptr && std::strcmp(sub->GetName(), subdivisionName) != 0)
            continue;
        const CZelString ownName(sub->GetName());
        const char* targetName = newName != nullptr ? newName : ownName.GetString();
        const ZELDWORD partitionCount = sub->GetPartitionCount();
        for (ZELDWORD n = 0; n < partitionCount; ++n)
        {
            CZelVVtx3List_Partition* from = sub->GetPartition(n);
            if (from == nullptr || from->GetVtx3List() == nullptr)
                continue;
            ZelPartitionCopy copy;
            if (!ZelReadPartitionCopy(from, copy))
                continue;
            CZelVVtx3List_Partition* to = AddCopy(this, copy, targetName, from->GetVtx3List()->GetStateNode());
            if (to == nullptr)
                continue;
            if (newName != nullptr)
                to->SetID(from->GetID());
            ZelCopyPartitionPlacement(from, to, copy.fromOriginals);
            CopyAnimation(sub, to->GetSubInfo());
            to->GetSubInfo()->InvalidateBounds();
        }
    }
}

CZelVVtx3List_Partition* CZelVModel::Append(CZelVVtx3List_Partition* partition, const char* subdivisionName,
                                            CZelVStateNode* state)
{
    if (partition == nullptr || partition->GetVtx3List() == nullptr)
        return nullptr;
    ZelPartitionCopy copy;
    if (!ZelReadPartitionCopy(partition, copy))
        return nullptr;
    const CZelString ownName(partition->GetSubInfo() != nullptr ? partition->GetSubInfo()->GetName() : "");
    const char* targetName = subdivisionName != nullptr ? subdivisionName : ownName.GetString();
    const CZelVStateNode* targetState = state != nullptr ? state : partition->GetVtx3List()->GetStateNode();
    CZelVVtx3List_Partition* to = AddCopy(this, copy, targetName, targetState);
    if (to == nullptr)
        return nullptr;
    ZelCopyPartitionPlacement(partition, to, copy.fromOriginals);
    CopyAnimation(partition->GetSubInfo(), to->GetSubInfo());
    to->SetLightMap(partition->GetLightMap());
    // The coordinates the source has, one per original vertex: never more than it holds.
    to->SetLightMapCoords(partition->GetLightMapCoords(), partition->GetLightMapCoordCount());
    to->GetSubInfo()->InvalidateBounds();
    return to;
}

void CZelVModel::Copy(const CZelVModel* source, const char* name, bool /*unused*/)
{
    if (source == nullptr || source == this || IsBakingLightMap())
        return;
    Clear();
    Append(source, name, name, 0);
}

CZelVModel* CZelVModel::Cut(const char* name)
{
    if (GetSubdivision(name) == nullptr || m_pEngine == nullptr)
        return nullptr;
    CZelVModel* cut = m_pEngine->CreateModel();
    if (cut == nullptr)
        return nullptr;
    cut->Copy(this, name, false);
    // Only what arrived in the new model may leave this one: geometry the new model refused
    // stays here.
    bool hasGeometry = false;
    const CZelVSubdivisionInfo* sub = GetSubdivision(name);
    for (ZELDWORD n = 0; n < sub->GetPartitionCount() && !hasGeometry; ++n)
        hasGeometry = sub->GetPartitionVtxList(n) != nullptr;
    if (hasGeometry && cut->GetSubdivision(name) == nullptr)
    {
        cut->Release();
        return nullptr;
    }
    Delete(name);
    return cut;
}

void CZelVModel::Merge(const char* target, const char* source)
{
    CZelVSubdivisionInfo* into = GetSubdivision(target);
    CZelVSubdivisionInfo* from = GetSubdivision(source);
    if (into == nullptr || from == nullptr || into == from)
        return;
    FreeOctree();

    // The target's frame: its partition 0's matrices, or, without partitions, the first
    // incoming partition's, which then keeps its own.
    const CZelVVtx3List_Partition* frame =
        into->GetPartitionCount() != 0 ? into->GetPartition(0) : from->GetPartition(0);
    float matrix[16], normalMatrix[16];
    MatrixIdentity(matrix);
    MatrixIdentity(normalMatrix);
    if (frame != nullptr)
    {
        MatrixCopy(matrix, frame->GetMatrix());
        MatrixCopy(normalMatrix, frame->GetNormalMatrix());
    }
    float inverse[16], normalInverse[16];
    float adjugate[16];
    const float determinant = MatrixAdjugate(matrix, adjugate);
    const float normalDeterminant = MatrixAdjugate(normalMatrix, adjugate);
    // A singular frame cannot be undone: the partitions then keep their own matrices.
    const bool invertible = determinant != 0.0f && std::isfinite(determinant) && normalDeterminant != 0.0f &&
                            std::isfinite(normalDeterminant);
    if (invertible)
    {
        MatrixInverse(matrix, inverse);
        MatrixInverse(normalMatrix, normalInverse);
    }

    while (from->GetPartitionCount() != 0)
    {
        CZelVVtx3List_Partition* moving = from->GetPartition(0);
        into->AddPartition(moving);
        from->DeletePartition(ZELDWORD(0));
        moving->EnsureOriginalLists();
        if (!invertible)
        {
            moving->SetMatrix(moving->GetMatrix(), moving->GetNormalMatrix(), 1);
            continue;
        }
        // Originals go through inverse(frame) × own, so that the frame puts them back where they
        // were drawn.
        float toFrame[16], normalsToFrame[16];
        MatrixMultiply(moving->GetMatrix(), inverse, toFrame);
        MatrixMultiply(moving->GetNormalMatrix(), normalInverse, normalsToFrame);
        const ZELDWORD count = moving->GetOriginalVtxCount();
        if (VTriple* positions = moving->GetOriginalVertices())
            TransformPoints(positions, positions, toFrame, unsigned(count));
        if (VTriple* normals = moving->GetOriginalNormals())
            TransformPoints(normals, normals, normalsToFrame, unsigned(count));
        if (VTriple* tangents = moving->GetOriginalTangents())
            TransformPoints(tangents, tangents, normalsToFrame, unsigned(moving->GetOriginalTanCount()));
        moving->SetMatrix(matrix, normalMatrix, 1);
    }

    CZelVSubdivisionInfo* previous = nullptr;
    for (CZelVSubdivisionInfo* walk = m_pSubdivisions; walk != nullptr; walk = walk->GetNext())
    {
        if (walk != from)
        {
            previous = walk;
            continue;
        }
        if (previous == nullptr)
            m_pSubdivisions = from->GetNext();
        else
            previous->SetNext(from->GetNext());
        from->SetNext(nullptr);
        from->Release();
        SubdivisionsChanged();
        break;
    }
    into->InvalidateBounds();
    into->InvalidateIdentityBounds();
    into->BuildCollisionInfo();
}

void CZelVModel::Delete(const char* name)
{
    CZelVSubdivisionInfo* doomed = GetSubdivision(name);
    if (doomed == nullptr)
        return;
    if (m_pOctree != nullptr)
        m_pOctree->DeleteSubdivision(doomed);
    while (doomed->GetPartitionCount() != 0)
    {
        CZelVVtx3List_Partition* partition = doomed->GetPartition(0);
        const CZelVVtx3List* list = partition->GetVtx3List();
        // A heap list hands back all of its blocks at once: while another partition still draws
        // from it, its vertices stay.
        const bool shared = list != nullptr && list->GetVertexHeap() != nullptr && list->GetRelatedPartitionCount() > 1;
        if (!shared)
            doomed->ReleasePartitionVertexData(partition);
        doomed->DeletePartition(ZELDWORD(0));
    }
    CZelVSubdivisionInfo* previous = nullptr;
    for (CZelVSubdivisionInfo* walk = m_pSubdivisions; walk != nullptr; walk = walk->GetNext())
    {
        if (walk != doomed)
        {
            previous = walk;
            continue;
        }
        if (previous == nullptr)
            m_pSubdivisions = doomed->GetNext();
        else
            previous->SetNext(doomed->GetNext());
        doomed->SetNext(nullptr);
        doomed->Release();
        SubdivisionsChanged();
        break;
    }

    // Lists left without vertices, then states left without lists.
    for (CZelVStateNode* state = m_pStates; state != nullptr; state = state->GetNextState())
    {
        for (CZelVVtx3List* list = state->GetVertexLists(); list != nullptr;)
        {
            CZelVVtx3List* next = list->GetNext();
            if (list->GetVtxCount() == 0)
            {
                state->RemoveVertexList(list);
                list->Release();
            }
            list = next;
        }
    }
    CZelVStateNode* previousState = nullptr;
    for (CZelVStateNode* state = m_pStates; state != nullptr;)
    {
        CZelVStateNode* next = state->GetNextState();
        if (state->GetVertexLists() != nullptr)
        {
            previousState = state;
            state = next;
            continue;
        }
        if (previousState == nullptr)
            m_pStates = next;
        else
            previousState->SetNextState(next);
        state->SetNextState(nullptr);
        state->Release();
        state = next;
    }
}

void CZelVModel::BuildCollisionInfo(const char* name)
{
    for (CZelVSubdivisionInfo* sub = m_pSubdivisions; sub != nullptr; sub = sub->GetNext())
    {
        if (name == nullptr || std::strcmp(sub->GetName(), name) == 0)
            sub->BuildCollisionInfo();
    }
}
