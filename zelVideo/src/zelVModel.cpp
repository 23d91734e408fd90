#include "zelVModel.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zelMemory.h"
#include "zelVOctree.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVertexBuffer.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"
#include "zelVideoEngine.h"

namespace
{

constexpr std::size_t kNameBuffer = 256;

// What the heap can take: fewer than 0x10000 vertices, every index naming one of them.
bool IsAcceptablePolygonSet(ZELDWORD vertexCount, const float* positions, const ZELWORD* indices, ZELDWORD indexCount)
{
    if (positions == nullptr || vertexCount == 0 || vertexCount >= 0x10000)
        return false;
    if (indices != nullptr)
    {
        for (ZELDWORD i = 0; i < indexCount; ++i)
        {
            if (indices[i] >= vertexCount)
                return false;
        }
    }
    return true;
}

} // namespace

// Name -> the subdivisions of that name in chain order; looked up without copying the name.
struct CZelVModel::SubdivisionIndex
{
    struct Hash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
    };
    using Map = std::unordered_map<std::string, std::vector<CZelVSubdivisionInfo*>, Hash, std::equal_to<>>;
    Map byName;
    bool valid = false;
    // The entry the last lookup found: a part is often asked for twice in a row (placed, then
    // its bounds read). Entries stay where they are until the map is cleared.
    const Map::value_type* last = nullptr;
};

CZelVModel::CZelVModel(CZelVideoEngine* engine) : m_pEngine(engine)
{
    if (engine != nullptr)
        m_pHeap = engine->CreateVertexBuffer();
}

CZelVModel::~CZelVModel()
{
    // A running bake works on this model's geometry: it ends before anything goes.
    CancelLightMapBake();
    if (m_pfnFinalRelease != nullptr)
        m_pfnFinalRelease(this);
    // The octree points into the subdivisions' faces: it goes first.
    FreeOctree();
    DropOwedDirections();
    // Clear releases the subdivisions before the state nodes: partitions point at the lists the
    // state nodes own.
    Clear();
    if (m_pHeap != nullptr)
        m_pHeap->Release();
    m_pHeap = nullptr;
    zelDestroyMutex(&m_hBakeLock);
    delete m_pSubdivisionIndex;
}

namespace
{

// 1 when heap starts its chain and every heap of the chain has one holder: the model for the
// first, the heap before it for each overflow heap.
int HeldOnlyByModel(CZelVVertexBuffer* heap)
{
    if (heap == nullptr || heap->GetParentHeap() != nullptr)
        return 0;
    for (; heap != nullptr; heap = heap->GetOverflowHeap())
        if (heap->GetRefCount() != 1)
            return 0;
    return 1;
}

} // namespace

void CZelVModel::DropOwedDirections()
{
    // The normals and tangents moved partitions still owe live only in the heaps' arrays. A heap
    // this model holds the last reference to goes with it, and with it every list carved from
    // it (a model whose lists use another's heap holds a reference to that heap): nothing can
    // read them, so the partitions going next need not write them. A heap held elsewhere too
    // keeps what it is owed.
    if (HeldOnlyByModel(m_pHeap))
        m_pHeap->DropDeferredDirections();
    for (ZELDWORD i = 0; i < m_aHeldHeaps.GetSize(); ++i)
        if (HeldOnlyByModel(m_aHeldHeaps[i]))
            m_aHeldHeaps[i]->DropDeferredDirections();
}

void CZelVModel::AddState(CZelVStateNode* node)
{
    if (node == nullptr)
        return;
    node->SetModel(this);
    node->SetNextState(m_pStates);
    m_pStates = node;
}

CZelVStateNode* CZelVModel::FindMatchingState(const CZelVStateNode* node) const
{
    if (node == nullptr)
        return nullptr;
    for (CZelVStateNode* walk = m_pStates; walk != nullptr; walk = walk->GetNextState())
    {
        if (walk->Compare(node) == 0)
            return walk;
    }
    return nullptr;
}

template <class Taken>
void CZelVModel::MakeUniqueName(const char* name, char* out, Taken taken)
{
    const char* base = (name != nullptr && name[0] != '\0') ? name : "unnamed";
    std::snprintf(out, kNameBuffer, "%s", base);
    for (unsigned n = 1; taken(out); ++n)
    {
        char suffix[16];
        const int suffixLength = std::snprintf(suffix, sizeof suffix, "_%u", n);
        // The base gives way to the suffix, so a long name still yields distinct candidates.
        const int room = int(kNameBuffer) - 1 - suffixLength;
        std::snprintf(out, kNameBuffer, "%.*s%s", room, base, suffix);
    }
}

char* CZelVModel::GetUniqueStateName(const char* name) const
{
    char* out = static_cast<char*>(zelAllocateBuffer(kNameBuffer, __FILE__, __LINE__));
    if (out == nullptr)
        return nullptr;
    MakeUniqueName(name, out, [this](const char* candidate) {
        for (const CZelVStateNode* walk = m_pStates; walk != nullptr; walk = walk->GetNextState())
        {
            if (std::strcmp(walk->GetName(), candidate) == 0)
                return true;
        }
        return false;
    });
    return out;
}

void CZelVModel::SubdivisionsChanged()
{
    if (m_pSubdivisionIndex != nullptr)
        m_pSubdivisionIndex->valid = false;
}

void CZelVModel::IndexSubdivisionAtFront(CZelVSubdivisionInfo* subdivision)
{
    if (m_pSubdivisionIndex == nullptr || !m_pSubdivisionIndex->valid)
        return;
    std::vector<CZelVSubdivisionInfo*>& named = m_pSubdivisionIndex->byName[subdivision->GetName()];
    named.insert(named.begin(), subdivision);
}

void CZelVModel::IndexSubdivisionAtEnd(CZelVSubdivisionInfo* subdivision)
{
    if (m_pSubdivisionIndex == nullptr || !m_pSubdivisionIndex->valid)
        return;
    m_pSubdivisionIndex->byName[subdivision->GetName()].push_back(subdivision);
}

CZelVSubdivisionInfo* const* CZelVModel::NamedSubdivisions(const char* name, std::size_t& count) const
{
    count = 0;
    if (name == nullptr)
        return nullptr;
    if (m_pSubdivisionIndex == nullptr)
        m_pSubdivisionIndex = new SubdivisionIndex();
    SubdivisionIndex& index = *m_pSubdivisionIndex;
    if (!index.valid)
    {
        index.last = nullptr;
        index.byName.clear();
        for (CZelVSubdivisionInfo* walk = m_pSubdivisions; walk != nullptr; walk = walk->GetNext())
            index.byName[walk->GetName()].push_back(walk);
        index.valid = true;
    }
    if (index.last == nullptr || std::strcmp(index.last->first.c_str(), name) != 0)
    {
        const auto found = index.byName.find(std::string_view(name));
        if (found == index.byName.end())
            return nullptr;
        index.last = &*found;
    }
    count = index.last->second.size();
    return index.last->second.data();
}

CZelVSubdivisionInfo* CZelVModel::GetSubdivision(const char* name) const
{
    std::size_t count = 0;
    CZelVSubdivisionInfo* const* named = NamedSubdivisions(name, count);
    return count != 0 ? named[0] : nullptr;
}

CZelString CZelVModel::GetUniqueSubdivisionName(const char* name) const
{
    char out[kNameBuffer];
    MakeUniqueName(name, out, [this](const char* candidate) { return GetSubdivision(candidate) != nullptr; });
    return CZelString(out);
}

CZelVSubdivisionInfo* CZelVModel::FindOrCreateSubdivision(const char* name)
{
    CZelVSubdivisionInfo* subdivision = GetSubdivision(name);
    if (subdivision != nullptr)
        return subdivision;
    subdivision = new CZelVSubdivisionInfo(this);
    subdivision->CZelObject::SetName(name);
    // New parts go in front. An existing octree tests them directly until it is built again.
    subdivision->SetNext(m_pSubdivisions);
    m_pSubdivisions = subdivision;
    IndexSubdivisionAtFront(subdivision);
    if (m_pOctree != nullptr)
        m_pOctree->AddDisplacedSubdivision(subdivision);
    return subdivision;
}

CZelVSubdivisionInfo* CZelVModel::AddSubdivision(const char* name, CZelVVtx3List* list, ZELDWORD start, ZELDWORD end)
{
    // The bake works on the subdivisions' partitions: none come or go meanwhile.
    if (IsBakingLightMap())
        return nullptr;
    CZelVSubdivisionInfo* subdivision = FindOrCreateSubdivision(name);
    subdivision->AddPartition(list, start, end, 0, nullptr, nullptr);
    return subdivision;
}

CZelVSubdivisionInfo* CZelVModel::ReadSubdivisionRecord(const char* name)
{
    CZelVSubdivisionInfo* subdivision = new CZelVSubdivisionInfo(this);
    subdivision->CZelObject::SetName(name);
    if (m_pSubdivisions == nullptr)
    {
        m_pSubdivisions = subdivision;
    }
    else
    {
        CZelVSubdivisionInfo* tail = m_pSubdivisions;
        while (tail->GetNext() != nullptr)
            tail = tail->GetNext();
        tail->SetNext(subdivision);
    }
    IndexSubdivisionAtEnd(subdivision);
    return subdivision;
}

CZelVVtx3List_Partition* CZelVModel::AddPolygonToModel(EZelMeshType type, ZELDWORD vertexCount, const float* positions,
                                                       const float* normals, const float* texCoords,
                                                       const float* /*tangents*/, const ZELWORD* indices,
                                                       ZELDWORD indexCount, const char* subdivisionName, long stride,
                                                       const CZelVStateNode* state)
{
    // Checked before the subdivision is made, so a refused set leaves no empty subdivision.
    if (state == nullptr || m_pHeap == nullptr || !IsAcceptablePolygonSet(vertexCount, positions, indices, indexCount))
        return nullptr;
    const bool existed = GetSubdivision(subdivisionName) != nullptr;
    CZelVSubdivisionInfo* subdivision = FindOrCreateSubdivision(subdivisionName);
    CZelVVtx3List_Partition* partition = AddPolygonToSubdivision(type, vertexCount, positions, normals, texCoords,
                                                                 indices, indexCount, subdivision, stride, state);
    // Faces added to a subdivision in the octree are not in the tree: it is tested directly.
    if (partition != nullptr && existed && subdivision->IsInOctree())
        DisplaceOctreeSubdivision(subdivision);
    if (partition == nullptr && !existed && subdivision->GetPartitionCount() == 0)
    {
        // The heap refused the blocks: the subdivision made for them goes again (it is in front).
        m_pSubdivisions = subdivision->GetNext();
        subdivision->SetNext(nullptr);
        subdivision->Release();
        SubdivisionsChanged();
    }
    return partition;
}

CZelVVtx3List_Partition* CZelVModel::AddPolygonToSubdivision(EZelMeshType type, ZELDWORD vertexCount,
                                                             const float* positions, const float* normals,
                                                             const float* texCoords, const ZELWORD* indices,
                                                             ZELDWORD indexCount, CZelVSubdivisionInfo* subdivision,
                                                             long stride, const CZelVStateNode* state)
{
    if (state == nullptr || m_pHeap == nullptr || !IsAcceptablePolygonSet(vertexCount, positions, indices, indexCount))
        return nullptr;
    CZelVStateNode* target = FindMatchingState(state);
    const bool created = target == nullptr;
    if (created)
    {
        target = new CZelVStateNode(state, 0);
        target->SetSelfDelete(1);
        AddState(target);
    }
    // A list over the caller's arrays that owns nothing; AddPolygon copies from it.
    CZelVVtx3List* source = new CZelVVtx3List();
    source->SetSelfDelete(0);
    source->SetMeshType(type);
    source->SetVtxCount(vertexCount);
    source->SetVtxAry(reinterpret_cast<VTriple*>(const_cast<float*>(positions)));
    source->SetNormalAry(reinterpret_cast<VTriple*>(const_cast<float*>(normals)));
    source->SetTexCoordAry(reinterpret_cast<VDouble*>(const_cast<float*>(texCoords)));
    source->SetIndices(const_cast<ZELWORD*>(indices));
    source->SetIdxCount(indices != nullptr ? indexCount : 0);
    source->SetStateNode(target);
    CZelVVtx3List_Partition* partition = target->AddPolygon(source, subdivision, stride, 1);
    source->Release();
    if (created && target->GetVertexLists() == nullptr && partition == nullptr)
    {
        // Refused by the heap: a state made for these polygons alone goes again.
        m_pStates = target->GetNextState();
        target->SetNextState(nullptr);
        target->Release();
    }
    return partition;
}
