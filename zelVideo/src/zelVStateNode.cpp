/*
 * Holds one render state (three colours, lighting, culling, depth, blending, material) together
 * with the chain of vertex lists drawn with it. Compare puts two states in order, AddPolygon
 * builds new lists in the model's vertex heap, and DefragmentVertexData joins plain lists through
 * MergeLists. The node releases its material and its chained lists when it goes, unless
 * m_bSelfDelete is off. Subdivisions of the model keep partitions, which are index or vertex
 * ranges over these lists, so joining or removing a list also means updating the partitions that
 * name it.
 */
#include "zelVStateNode.h"

#include <cstdint>
#include <cstring>

#include "zelChunkSet.h"
#include "zelGUID.h"
#include "zelVCollisionInfo.h"
#include "zelMemory.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVertexBuffer.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"

namespace
{

// Addresses compare as unsigned numbers, so the order is the same on every run of one process.
int CompareAddresses(const void* a, const void* b)
{
    // The language leaves < unspecified for pointers into unrelated objects, so the integers are
    // compared instead.
    const auto x = reinterpret_cast<std::uintptr_t>(a);
    const auto y = reinterpret_cast<std::uintptr_t>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Comparing rather than subtracting avoids overflow when the two values lie far apart.
int CompareInts(int a, int b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

bool HasShader(const CZelVMaterial* material)
{
    return material != nullptr && material->GetShader() != nullptr;
}

// Element i of an array of elementBytes-sized values laid out with stride bytes between them
// (0: packed). The stride is taken in whole floats.
const void* Element(const void* array, ZELDWORD i, long stride, std::size_t elementBytes)
{
    // The stride runs from the start of one element to the start of the next. With 4-byte floats a
    // stride of 30 becomes 7 floats, or 28 bytes; zero or a negative stride falls back to the
    // element size.
    const std::size_t step = stride > 0 ? std::size_t(stride) / sizeof(float) * sizeof(float) : elementBytes;
    return static_cast<const unsigned char*>(array) + std::size_t(i) * step;
}

// Lists DefragmentVertexData may join: plain arrays the lists own, the same layout, and room
// for both in 16-bit indices.
bool CanMergeLists(const CZelVVtx3List* a, const CZelVVtx3List* b)
{
    // A heap list keeps its data on the heap, so it has no plain arrays to join.
    if (a->GetVertexHeap() != nullptr || b->GetVertexHeap() != nullptr)
        return false;
    // MergeLists frees the old arrays, so both lists must own theirs.
    if (!a->GetSelfDelete() || !b->GetSelfDelete() || a->GetMeshType() != b->GetMeshType())
        return false;
    if (a->GetVtxCount() == 0 || b->GetVtxCount() == 0 || a->GetIdxCount() == 0 || b->GetIdxCount() == 0)
        return false;
    if (a->GetVtxAry() == nullptr || b->GetVtxAry() == nullptr || a->GetIndices() == nullptr ||
        b->GetIndices() == nullptr)
        return false;
    // B's index values are raised by A's vertex count and must still fit in 16 bits: 40000 + 30000
    // vertices would need values up to 69999, so such a pair is refused.
    if (a->GetVtxCount() + b->GetVtxCount() >= 65000 || a->GetIdxCount() + b->GetIdxCount() >= 65000)
        return false;
    // An optional array must be present in both lists or in neither, because Joined looks only at
    // A's pointer before it reads from B's.
    return (a->GetNormalAry() == nullptr) == (b->GetNormalAry() == nullptr) &&
           (a->GetTexCoordAry() == nullptr) == (b->GetTexCoordAry() == nullptr) &&
           (a->GetTangentAry() == nullptr) == (b->GetTangentAry() == nullptr);
}

// A new array of a's elements followed by b's, or null when a has none or memory runs out.
template <class T>
T* Joined(const T* a, ZELDWORD na, const T* b, ZELDWORD nb)
{
    // Null has two meanings here, nothing to join or no memory; MergeLists tells them apart by
    // looking at A's array again.
    if (a == nullptr)
        return nullptr;
    T* out = static_cast<T*>(zelAllocateBuffer(sizeof(T) * (na + nb), __FILE__, __LINE__));
    if (out == nullptr)
        return nullptr;
    std::memcpy(out, a, sizeof(T) * na);
    std::memcpy(out + na, b, sizeof(T) * nb);
    return out;
}

} // namespace

CZelVStateNode::CZelVStateNode(const CZelVStateNode* source, int copyLists)
{
    if (source != nullptr)
        Copy(source, copyLists);
}

CZelVStateNode::~CZelVStateNode()
{
    // With the flag off, the node releases neither its material nor its lists.
    if (!m_bSelfDelete)
        return;
    if (m_pMaterial != nullptr)
        m_pMaterial->Release();
    m_pMaterial = nullptr;
    ReleaseLists();
}

void CZelVStateNode::ReleaseLists()
{
    CZelVVtx3List* list = m_pVertexLists;
    m_pVertexLists = nullptr;
    while (list != nullptr)
    {
        // The successor is read first, since the list may be gone after Release. A list that
        // survives through another reference is left with no link to this node or its former
        // neighbours.
        CZelVVtx3List* next = list->GetNext();
        list->SetNext(nullptr);
        list->SetStateNode(nullptr);
        list->Release();
        list = next;
    }
}

// Without copyLists the node keeps its present lists and takes over only the state values, the
// material and the model pointer. With it, the old lists are released and the source's are
// duplicated in the same order.
void CZelVStateNode::Copy(const CZelVStateNode* source, int copyLists)
{
    if (source == nullptr || source == this)
        return;
    if (copyLists)
    {
        ReleaseLists();
        CZelVVtx3List* tail = nullptr;
        for (const CZelVVtx3List* from = source->m_pVertexLists; from != nullptr; from = from->GetNext())
        {
            CZelVVtx3List* copy = new CZelVVtx3List(nullptr, from, 1);
            copy->SetStateNode(this);
            if (tail == nullptr)
                m_pVertexLists = copy;
            else
                tail->SetNext(copy);
            tail = copy;
        }
    }
    m_Ambient = source->m_Ambient;
    m_Diffuse = source->m_Diffuse;
    m_Specular = source->m_Specular;
    m_nLighting = source->m_nLighting;
    m_eCull = source->m_eCull;
    m_eDepth = source->m_eDepth;
    m_eSrcBlend = source->m_eSrcBlend;
    m_eDstBlend = source->m_eDstBlend;
    CZelVMaterial* material = source->m_pMaterial;
    // Taking the new reference before dropping the old one matters when both nodes share a
    // material: releasing first could destroy it while it is still needed.
    if (material != nullptr)
        material->AddRef();
    if (m_pMaterial != nullptr)
        m_pMaterial->Release();
    m_pMaterial = material;
    m_pModel = source->m_pModel;
}

void CZelVStateNode::Reset()
{
    m_nLighting = 1;
    m_eCull = ZEL_CULL_BACK;
    m_eDepth = ZEL_DEPTH_TEST_WRITE;
    m_eSrcBlend = ZEL_BLEND_OFF;
    m_eDstBlend = ZEL_BLEND_OFF;
    m_pMaterial = nullptr;
}

// States without a shader come first. The rest is decided by the first difference in shader,
// lighting, material, culling, depth, the two blend factors and finally the colours. Shader and
// material compare by address, so the order means nothing outside the running process. A null
// other counts as equal.
int CZelVStateNode::Compare(const CZelVStateNode* other) const
{
    if (other == nullptr || other == this)
        return 0;
    const bool mine = HasShader(m_pMaterial);
    const bool theirs = HasShader(other->m_pMaterial);
    if (theirs && !mine)
        return -1;
    if (mine && !theirs)
        return 1;
    int order = 0;
    // If just one material is null here, neither side has a shader, so order stays 0 and the later
    // comparison of material addresses decides.
    if (m_pMaterial != nullptr && other->m_pMaterial != nullptr)
        order = CompareAddresses(m_pMaterial->GetShader(), other->m_pMaterial->GetShader());
    if (order == 0)
        order = CompareInts(m_nLighting, other->m_nLighting);
    if (order == 0)
        order = CompareAddresses(m_pMaterial, other->m_pMaterial);
    if (order == 0)
        order = CompareInts(m_eCull, other->m_eCull);
    if (order == 0)
        order = CompareInts(m_eDepth, other->m_eDepth);
    if (order == 0)
        order = CompareInts(m_eSrcBlend, other->m_eSrcBlend);
    if (order == 0)
        order = CompareInts(m_eDstBlend, other->m_eDstBlend);
    // Raw bytes, not values: the order only has to be total and stable.
    const Color4* a[3] = {&m_Ambient, &m_Diffuse, &m_Specular};
    const Color4* b[3] = {&other->m_Ambient, &other->m_Diffuse, &other->m_Specular};
    for (int i = 0; i < 3 && order == 0; ++i)
    {
        // Comparing bytes makes 0.0f and -0.0f different colours. Only the sign of memcmp is
        // specified, so it is reduced to -1, 0 or 1.
        const int bytes = std::memcmp(a[i], b[i], sizeof(Color4));
        order = bytes < 0 ? -1 : (bytes > 0 ? 1 : 0);
    }
    return order;
}

// Puts the list at the head of the chain, so adding A and then B gives B, A. No reference is
// added: the node takes over the caller's, and ReleaseLists gives it up.
void CZelVStateNode::AddVertexList(CZelVVtx3List* list)
{
    if (list == nullptr)
        return;
    list->SetNext(m_pVertexLists);
    list->SetStateNode(this);
    m_pVertexLists = list;
}

void CZelVStateNode::AddVertexList(CZelVVtx3List* list, CZelVVtx3List_Partition* partition, const char* subdivisionName)
{
    if (list == nullptr)
        return;
    AddVertexList(list);
    if (partition == nullptr || subdivisionName == nullptr || m_pModel == nullptr)
        return;
    // A subdivision that already has this name takes the given partition itself; otherwise the
    // model is asked to create one from the partition's list and range.
    CZelVSubdivisionInfo* subdivision = m_pModel->GetSubdivision(subdivisionName);
    if (subdivision != nullptr)
        subdivision->AddPartition(partition);
    else
        m_pModel->AddSubdivision(subdivisionName, list, partition->GetStart(), partition->GetEnd());
}

// Takes the list off the chain and drops its partitions from the model's subdivisions: just the
// given partition, or with null each one that draws from the list. The list is not released, so
// the node's reference passes to the caller. Returns whether the list was in the chain.
int CZelVStateNode::RemoveVertexList(CZelVVtx3List* list, CZelVVtx3List_Partition* partition)
{
    if (list == nullptr)
        return 0;
    if (m_pModel != nullptr)
    {
        for (CZelVSubdivisionInfo* sub = m_pModel->GetFirstSubdivision(); sub != nullptr; sub = sub->GetNext())
        {
            for (ZELDWORD n = 0; n < sub->GetPartitionCount();)
            {
                CZelVVtx3List_Partition* p = sub->GetPartition(n);
                const bool remove = partition != nullptr ? p == partition : p->GetVtx3List() == list;
                if (remove)
                    sub->DeletePartition(n); // the next partition moves into place n
                else
                    ++n;
            }
        }
    }
    int found = 0;
    if (m_pVertexLists == list)
    {
        m_pVertexLists = list->GetNext();
        found = 1;
    }
    else
    {
        for (CZelVVtx3List* walk = m_pVertexLists; walk != nullptr; walk = walk->GetNext())
        {
            if (walk->GetNext() == list)
            {
                walk->SetNext(list->GetNext());
                found = 1;
                break;
            }
        }
    }
    list->SetNext(nullptr);
    list->SetStateNode(nullptr);
    return found;
}

CZelChunkSet* CZelVStateNode::Save()
{
    // Saving an unnamed node names it for good, since the chunk set needs a name.
    if (GetName()[0] == '\0')
    {
        if (m_pModel != nullptr)
        {
            char* name = m_pModel->GetUniqueStateName(GetName());
            SetName(name != nullptr ? name : "unnamed");
            zelFree(name);
        }
        else
        {
            SetName("unnamed");
        }
    }
    CZelChunkSet* set = new CZelChunkSet(GetName(), ZEL_CHUNK_STATE);
    for (CZelVVtx3List* list = m_pVertexLists; list != nullptr; list = list->GetNext())
    {
        CZelChunkSet* child = list->Save();
        set->Append(child);
        delete child;
    }
    // Three colours of 16 bytes each fill the 48-byte record: floats 0 to 3 ambient, 4 to 7
    // diffuse, 8 to 11 specular.
    float colours[12];
    std::memcpy(colours, &m_Ambient, 16);
    std::memcpy(colours + 4, &m_Diffuse, 16);
    std::memcpy(colours + 8, &m_Specular, 16);
    set->Append(48, ZEL_CHUNK_STATE_COLOURS, "", ZELVAR_FLOAT, colours);
    // Every setting becomes its own 4-byte record marked with its name, so a new setting needs a
    // line here to be saved.
    const struct
    {
        const char* name;
        int value;
    } fields[] = {{"Lighting", m_nLighting},
                  {"Cull", m_eCull},
                  {"Depth", m_eDepth},
                  {"SrcBlend", m_eSrcBlend},
                  {"DstBlend", m_eDstBlend}};
    for (const auto& field : fields)
        set->Append(4, ZEL_CHUNK_STATE_FIELD, field.name, ZELVAR_LONG, &field.value);
    if (m_pMaterial != nullptr)
    {
        const zelGUID& guid = m_pMaterial->GetGUID();
        // A valid GUID identifies the material; failing that, its name is written.
        if (zelIsValidGUID(&guid))
        {
            set->Append(16, ZEL_CHUNK_STATE_MATERIAL_GUID, "", ZelVarType(13), &guid);
        }
        else
        {
            static const unsigned char kNothing = 0;
            const char* name = m_pMaterial->GetName();
            // The name itself is the information, so the record has size 0 and kNothing merely
            // supplies a pointer that is not null.
            set->Append(0, ZEL_CHUNK_STATE_MATERIAL_NAME, name != nullptr ? name : "", ZELVAR_EMPTY, &kNothing);
        }
    }
    return set;
}

// Reserves collision space for the whole chain, counting indices where a list has them and
// vertices otherwise. One list of 36 indices and another of 6 plain vertices give 42 corners, so
// 14 triangles. Below three corners, or when allocation fails, the result is null. The triangles
// themselves are not filled in here.
CZelVCollisionInfo* CZelVStateNode::AllocateCollisionNode()
{
    ZELDWORD corners = 0;
    for (const CZelVVtx3List* list = m_pVertexLists; list != nullptr; list = list->GetNext())
        corners += list->GetIdxCount() != 0 ? list->GetIdxCount() : list->GetVtxCount();
    const ZELDWORD triangles = corners / 3;
    if (triangles == 0)
        return nullptr;
    CZelVCollisionInfo* info = new CZelVCollisionInfo();
    if (!info->Allocate(triangles))
    {
        info->Release();
        return nullptr;
    }
    info->owner = this;
    return info;
}

// Copies the source into a new list in the model's vertex heap, puts that list on this node's
// chain and covers it with a partition of the subdivision. The stride applies to positions,
// normals and texture coordinates alike, which allows interleaved input. Null can also follow
// success: without a subdivision the list is added but there is no partition to return.
CZelVVtx3List_Partition* CZelVStateNode::AddPolygon(const CZelVVtx3List* source, CZelVSubdivisionInfo* subdivision,
                                                    long stride, int /*unused*/)
{
    if (source == nullptr || m_pModel == nullptr || m_pModel->GetVertexHeap() == nullptr)
        return nullptr;
    const ZELDWORD count = source->GetVtxCount();
    const VTriple* positions = source->GetVtxAry();
    const VTriple* normals = source->GetNormalAry();
    const VDouble* texCoords = source->GetTexCoordAry();
    const ZELWORD* indices = source->GetIndices();
    const ZELDWORD indexCount = indices != nullptr ? source->GetIdxCount() : 0;
    if (positions == nullptr || count == 0)
        return nullptr;
    // Checked before anything is allocated, so an index beyond the vertices costs nothing to
    // refuse.
    for (ZELDWORD i = 0; i < indexCount; ++i)
    {
        if (indices[i] >= count)
            return nullptr;
    }

    CZelVVtx3List* list = new CZelVVtx3List(m_pModel->GetVertexHeap());
    list->SetMeshType(source->GetMeshType());
    // Only the sizes are given here; the contents are written through the buffer pointers once the
    // buffers are locked.
    if (!list->LoadVertices(nullptr, nullptr, nullptr, count) ||
        (indexCount != 0 && !list->LoadIndices(nullptr, indexCount)))
    {
        list->Release();
        return nullptr;
    }
    if (!list->LockVertexBuffer(3))
    {
        list->Release();
        return nullptr;
    }
    VTriple* toPositions = list->GetBufferVertices();
    VTriple* toNormals = list->GetBufferNormals();
    VDouble* toTexCoords = list->GetBufferTexCoords();
    for (ZELDWORD i = 0; i < count; ++i)
    {
        std::memcpy(&toPositions[i], Element(positions, i, stride, sizeof(VTriple)), sizeof(VTriple));
        if (normals != nullptr)
            std::memcpy(&toNormals[i], Element(normals, i, stride, sizeof(VTriple)), sizeof(VTriple));
        if (texCoords != nullptr)
            std::memcpy(&toTexCoords[i], Element(texCoords, i, stride, sizeof(VDouble)), sizeof(VDouble));
    }
    list->UnlockVertexBuffer();
    if (indexCount != 0)
    {
        // The list is not on the chain yet, so releasing it is all the cleanup a failure needs.
        if (!list->LockIndexBuffer(2))
        {
            list->Release();
            return nullptr;
        }
        // Index values in the heap count from the buffer's start, not the list's: with a base of
        // 100, local index 2 is stored as 102. Readers of the buffer have to subtract the base
        // again.
        const ZELWORD base = list->GetIndexValueBase();
        ZELWORD* toIndices = list->GetBufferIndices();
        for (ZELDWORD i = 0; i < indexCount; ++i)
            toIndices[i] = ZELWORD(indices[i] + base);
        list->UnlockIndexBuffer();
    }
    AddVertexList(list);
    if (subdivision == nullptr)
        return nullptr;
    // The range counts index positions for an indexed list and vertices for a plain one.
    return subdivision->AddPartition(list, 0, indexCount != 0 ? indexCount : count, 0, nullptr, nullptr);
}

// Joins each pair of lists that CanMergeLists allows. The model is required because MergeLists has
// to update its partitions. Every merge shortens the chain by one, so the restarts come to an end,
// and a pair that cannot be joined is simply passed over.
void CZelVStateNode::DefragmentVertexData()
{
    if (m_pModel == nullptr)
        return;
    // After a merge the chain has changed (and b is gone): the scan starts again from its head.
    for (bool merged = true; merged;)
    {
        merged = false;
        for (CZelVVtx3List* a = m_pVertexLists; a != nullptr && !merged; a = a->GetNext())
        {
            for (CZelVVtx3List* b = a->GetNext(); b != nullptr; b = b->GetNext())
            {
                if (CanMergeLists(a, b) && MergeLists(a, b))
                {
                    merged = true;
                    break;
                }
            }
        }
    }
}

// Appends B's data to A, moves B's partitions over and releases B. Expects a pair accepted by
// CanMergeLists, with B later in the chain than A. Returns 0 with both lists untouched if memory
// runs out.
int CZelVStateNode::MergeLists(CZelVVtx3List* a, CZelVVtx3List* b)
{
    const ZELDWORD va = a->GetVtxCount();
    const ZELDWORD vb = b->GetVtxCount();
    const ZELDWORD ia = a->GetIdxCount();
    const ZELDWORD ib = b->GetIdxCount();
    VTriple* positions = Joined(a->GetVtxAry(), va, b->GetVtxAry(), vb);
    VTriple* normals = Joined(a->GetNormalAry(), va, b->GetNormalAry(), vb);
    VDouble* texCoords = Joined(a->GetTexCoordAry(), va, b->GetTexCoordAry(), vb);
    VTriple* tangents = Joined(a->GetTangentAry(), va, b->GetTangentAry(), vb);
    ZELWORD* indices = Joined(a->GetIndices(), ia, b->GetIndices(), ib);
    // An optional array may be null only if A had none; any other null is a failed allocation.
    // Nothing in A or B has changed at this point, so freeing the new arrays undoes the attempt.
    const bool complete = positions != nullptr && indices != nullptr &&
                          (normals != nullptr) == (a->GetNormalAry() != nullptr) &&
                          (texCoords != nullptr) == (a->GetTexCoordAry() != nullptr) &&
                          (tangents != nullptr) == (a->GetTangentAry() != nullptr);
    if (!complete)
    {
        zelFree(positions);
        zelFree(normals);
        zelFree(texCoords);
        zelFree(tangents);
        zelFree(indices);
        return 0;
    }
    // B's vertices now start at va: with va = 100, B's index 5 becomes 105.
    for (ZELDWORD i = 0; i < ib; ++i)
        indices[ia + i] = ZELWORD(indices[ia + i] + va);

    zelFree(a->GetVtxAry());
    zelFree(a->GetNormalAry());
    zelFree(a->GetTexCoordAry());
    zelFree(a->GetTangentAry());
    zelFree(a->GetIndices());
    a->SetVtxAry(positions);
    a->SetNormalAry(normals);
    a->SetTexCoordAry(texCoords);
    a->SetTangentAry(tangents);
    a->SetIndices(indices);
    a->SetVtxCount(va + vb);
    a->SetIdxCount(ia + ib);

    // B's ranges now lie after A's indices.
    for (CZelVSubdivisionInfo* sub = m_pModel->GetFirstSubdivision(); sub != nullptr; sub = sub->GetNext())
    {
        for (ZELDWORD n = 0; n < sub->GetPartitionCount(); ++n)
        {
            CZelVVtx3List_Partition* p = sub->GetPartition(n);
            if (p->GetVtx3List() != b)
                continue;
            // Both lists are indexed, so ranges count index positions: with ia = 60, B's range 0
            // to 30 becomes 60 to 90. This has to happen before B is released below, or partitions
            // would still name it.
            p->SetVtx3List(a);
            p->SetStart(p->GetStart() + ia);
            p->SetEnd(p->GetEnd() + ia);
        }
    }
    for (CZelVVtx3List* walk = a; walk != nullptr; walk = walk->GetNext())
    {
        if (walk->GetNext() == b)
        {
            walk->SetNext(b->GetNext());
            break;
        }
    }
    b->SetNext(nullptr);
    b->SetStateNode(nullptr);
    b->Release();
    return 1;
}
