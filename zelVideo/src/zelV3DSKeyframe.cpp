// The 3DS key-frame section: node chunks and tracks while walking, then after the walk the
// animation records with their hierarchy, instance copies of meshes, and either a fixed
// transform baked into the vertices or the record attached for animation.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>

#include "zelV3DS.h"
#include "zelV3DSWalk.h"
#include "zelVMath.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_AnimInfo.h"
#include "zelVVtx3List_Keyframe.h"
#include "zelVVtx3List_Partition.h"
#include "zelVVertexBuffer.h"
#include "zelVVtxBufferLock.h"

namespace
{

// Spline flag bits, each followed by one float (tension, continuity, bias, ease to, ease from).
constexpr ZELWORD kSplineBits[] = {0x01, 0x02, 0x04, 0x08, 0x10};

void AddKeys(const std::vector<CZel3DSKey>& keys, CZelVVtx3List_AnimInfo* info,
             void (CZelVVtx3List_AnimInfo::*add)(CZelVVtx3List_Keyframe*))
{
    for (const CZel3DSKey& key : keys)
    {
        CZelVVtx3List_Keyframe* copy = new CZelVVtx3List_Keyframe();
        copy->SetTime(key.frame);
        copy->SetData(key.values.data(), int(key.values.size()));
        (info->*add)(copy);
    }
}

// Whether making parent the parent of child would close a loop.
bool ClosesLoop(const CZelVVtx3List_AnimInfo* parent, const CZelVVtx3List_AnimInfo* child)
{
    for (const CZelVVtx3List_AnimInfo* p = parent; p != nullptr; p = p->GetParent())
    {
        if (p == child)
            return true;
    }
    return false;
}

// Copies the list's vertices and indices into a new list on the same heap.
CZelVVtx3List* CopyList(CZelVVtx3List* source)
{
    CZelVVertexBuffer* heap = source->GetVertexHeap();
    if (heap == nullptr)
        return nullptr;
    std::vector<VTriple> positions, normals;
    std::vector<VDouble> texCoords;
    std::vector<ZELWORD> indices;
    {
        CZelVVtxBufferLock lock(heap, CZelVVertexBuffer::kLockRead);
        const ZELDWORD count = source->GetVtxCount();
        const VTriple* p = source->GetBufferVertices();
        if (p == nullptr || count == 0)
            return nullptr;
        positions.assign(p, p + count);
        if (const VTriple* n = source->GetBufferNormals())
            normals.assign(n, n + count);
        if (const VDouble* t = source->GetBufferTexCoords())
            texCoords.assign(t, t + count);
        const ZELWORD base = source->GetIndexValueBase();
        if (const ZELWORD* i = source->GetBufferIndices())
        {
            for (ZELDWORD k = 0; k < source->GetIdxCount(); ++k)
                indices.push_back(ZELWORD(i[k] - base));
        }
    }
    CZelVVtx3List* copy = new CZelVVtx3List(heap);
    copy->SetMeshType(source->GetMeshType());
    if (!copy->LoadVertices(positions.data(), normals.empty() ? nullptr : normals.data(),
                            texCoords.empty() ? nullptr : texCoords.data(), ZELDWORD(positions.size())))
    {
        copy->Release();
        return nullptr;
    }
    if (!indices.empty())
    {
        const ZELWORD base = copy->GetIndexValueBase();
        for (ZELWORD& index : indices)
            index = ZELWORD(index + base);
        if (!copy->LoadIndices(indices.data(), ZELDWORD(indices.size())))
        {
            copy->Release();
            return nullptr;
        }
    }
    return copy;
}

// Positions through the matrix, normals through its inverse transpose.
void Bake(CZelVVtx3List* list, const float* matrix)
{
    float inverse[16], normalMatrix[16];
    MatrixInverse(matrix, inverse);
    MatrixTranspose(inverse, normalMatrix);
    normalMatrix[12] = normalMatrix[13] = normalMatrix[14] = 0.0f;
    normalMatrix[3] = normalMatrix[7] = normalMatrix[11] = 0.0f;
    normalMatrix[15] = 1.0f;
    list->PrepareVertexWrite();
    CZelVVtxBufferLock lock(list->GetVertexHeap(), CZelVVertexBuffer::kLockRead | CZelVVertexBuffer::kLockWrite);
    const unsigned count = unsigned(list->GetVtxCount());
    if (VTriple* p = list->GetBufferVertices())
        TransformPoints(p, p, matrix, count);
    if (VTriple* n = list->GetBufferNormals())
    {
        for (unsigned i = 0; i < count; ++i)
        {
            VTriple v = n[i];
            TransformPoints(&v, &v, normalMatrix, 1);
            const float length = std::sqrt(VectorDotProduct(v, v));
            n[i] = length > 0.0f && std::isfinite(length) ? VTriple{v.x / length, v.y / length, v.z / length}
                                                          : VTriple{0, 0, 0};
        }
    }
}

} // namespace

CZel3DSWalk::After CZel3DSWalk::ReadNodeHeader(ZELWORD id, std::string& message)
{
    CZel3DSKeyframeChunk& node = *m_pCurrentKeyframe;
    node.objectName = ReadString();
    node.name = node.objectName;
    ReadU16(); // flags
    ReadU16();
    node.parentId = int(std::int16_t(ReadU16()));
    char buffer[2048];
    std::snprintf(buffer, sizeof buffer, "(%04x) - Loading keyframe chunk (%d:%d) '%s'", unsigned(id), node.nodeId,
                  node.parentId, node.name.c_str());
    message = buffer;
    return After::Skip;
}

CZel3DSWalk::After CZel3DSWalk::ReadInstanceName(ZELWORD id, std::string& message)
{
    CZel3DSKeyframeChunk& node = *m_pCurrentKeyframe;
    const std::string instance = ReadString();
    node.name = node.objectName + "." + instance;
    char buffer[2048];
    std::snprintf(buffer, sizeof buffer, "(%04x) - Loading keyframe name override '%s'", unsigned(id),
                  instance.c_str());
    message = buffer;
    return After::Skip;
}

CZel3DSWalk::After CZel3DSWalk::ReadTrack(std::vector<CZel3DSKey>& keys, int valueCount)
{
    ReadU16(); // flags
    ReadU32();
    ReadU32();
    const ZELDWORD count = ReadU32();
    // Keys are taken one at a time: a count past the chunk ends at its last whole key, and
    // the keys before stay.
    for (ZELDWORD k = 0; k < count; ++k)
    {
        CZel3DSKey key;
        key.frame = float(ReadU32()) / 100.0f;
        const ZELWORD spline = ReadU16();
        for (ZELWORD bit : kSplineBits)
        {
            if (spline & bit)
                ReadFloat();
        }
        key.values.resize(std::size_t(valueCount));
        for (float& v : key.values)
            v = ReadFloat();
        keys.push_back(std::move(key));
    }
    return After::Skip;
}

void CZel3DSWalk::BuildKeyframes()
{
    if (m_Keyframes.empty())
        return;
    // 1. One record per node; the first node of a number is the one that number names.
    std::vector<CZelVVtx3List_AnimInfo*> records;
    std::map<int, CZelVVtx3List_AnimInfo*> byId;
    for (const auto& node : m_Keyframes)
    {
        CZelVVtx3List_AnimInfo* info = new CZelVVtx3List_AnimInfo();
        info->SetName(node->name.c_str());
        info->SetNodeID(node->nodeId);
        info->SetParentNodeID(node->parentId);
        info->SetPivot(node->pivot);
        AddKeys(node->positionKeys, info, &CZelVVtx3List_AnimInfo::AddPositionKey);
        AddKeys(node->rotationKeys, info, &CZelVVtx3List_AnimInfo::AddRotationKey);
        AddKeys(node->scaleKeys, info, &CZelVVtx3List_AnimInfo::AddScaleKey);
        info->SetLastFrame(1.0f);
        records.push_back(info);
        byId.emplace(node->nodeId, info);
    }

    // 2. The hierarchy; a parent that would close a loop is left out.
    for (std::size_t i = 0; i < records.size(); ++i)
    {
        const int parentId = m_Keyframes[i]->parentId;
        const auto found = parentId == -1 ? byId.end() : byId.find(parentId);
        if (found == byId.end() || ClosesLoop(found->second, records[i]))
            continue;
        records[i]->SetParent(found->second);
    }

    // 3. Instances: a node named after no subdivision, whose object has one, gets a copy of
    // that object's mesh under its own name.
    for (const auto& node : m_Keyframes)
    {
        if (m_pModel->GetSubdivision(node->name.c_str()) != nullptr)
            continue;
        CZelVSubdivisionInfo* source = m_pModel->GetSubdivision(node->objectName.c_str());
        if (source == nullptr)
            continue;
        const ZELDWORD partitions = source->GetPartitionCount();
        for (ZELDWORD p = 0; p < partitions; ++p)
        {
            CZelVVtx3List* list = source->GetPartitionVtxList(p);
            CZelVStateNode* state = list != nullptr ? list->GetStateNode() : nullptr;
            CZelVVtx3List* copy = state != nullptr ? CopyList(list) : nullptr;
            if (copy == nullptr)
                continue;
            state->AddVertexList(copy);
            m_pModel->AddSubdivision(node->name.c_str(), copy, 0,
                                     copy->GetIdxCount() != 0 ? copy->GetIdxCount() : copy->GetVtxCount());
        }
    }

    // 4. The turn to the engine's axes comes once per chain, from its root: a child's track
    // matrix already holds its parent's. Then each placed node either bakes its fixed
    // transform or is attached for animation.
    float turn[16];
    CZel3DS::GetAxisConversion(turn);
    for (CZelVVtx3List_AnimInfo* info : records)
    {
        if (info->GetParent() == nullptr)
            info->SetBaseMatrix(turn);
    }
    std::set<CZelVSubdivisionInfo*> done;
    std::set<CZelVVtx3List_AnimInfo*> kept;
    for (std::size_t i = 0; i < records.size(); ++i)
    {
        CZelVSubdivisionInfo* subdivision = m_pModel->GetSubdivision(m_Keyframes[i]->name.c_str());
        if (subdivision == nullptr || subdivision->GetPartitionCount() == 0 || !done.insert(subdivision).second)
            continue;
        CZelVVtx3List_AnimInfo* info = records[i];
        const bool animated =
            info->GetPositionKeyCount() > 1 || info->GetRotationKeyCount() > 1 || info->GetScaleKeyCount() > 1;
        if (animated)
        {
            subdivision->SetAnimationInfo(info);
            subdivision->SetAnimationFrame(0.0f, 0);
            subdivision->SetSupportsAnimation(1);
            for (CZelVVtx3List_AnimInfo* p = info; p != nullptr && kept.insert(p).second; p = p->GetParent())
            {
            }
            continue;
        }
        float track[16];
        info->GetTrackMatrix(0.0f, track);
        std::set<CZelVVtx3List*> baked;
        for (ZELDWORD p = 0; p < subdivision->GetPartitionCount(); ++p)
        {
            CZelVVtx3List* list = subdivision->GetPartitionVtxList(p);
            if (list != nullptr && baked.insert(list).second)
                Bake(list, track);
        }
    }

    // Children are listed only among the records that outlive the load (the attached ones and
    // their parents), so no list names a record that is gone.
    for (CZelVVtx3List_AnimInfo* info : records)
    {
        if (kept.count(info) != 0 && info->GetParent() != nullptr)
            info->GetParent()->AddChild(info);
    }
    // 6. The walk's references go; attached records stay with their subdivisions, and each
    // keeps its parent.
    for (CZelVVtx3List_AnimInfo* info : records)
        info->Release();
}
