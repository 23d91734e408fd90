#include "zelVStateNode.h"

#include <cstdint>
#include <cstring>

#include "zelChunkSet.h"
#include "zelGUID.h"
#include "zelVCollisionInfo.h"
#include "zelVMaterial.h"
#include "zelVVtx3List.h"

namespace
{

// Addresses compare as unsigned numbers, so the order is the same on every run of one process.
int CompareAddresses(const void* a, const void* b)
{
    const auto x = reinterpret_cast<std::uintptr_t>(a);
    const auto y = reinterpret_cast<std::uintptr_t>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

int CompareInts(int a, int b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

bool HasShader(const CZelVMaterial* material)
{
    return material != nullptr && material->GetShader() != nullptr;
}

} // namespace

CZelVStateNode::CZelVStateNode(const CZelVStateNode* source, int copyLists)
{
    if (source != nullptr)
        Copy(source, copyLists);
}

CZelVStateNode::~CZelVStateNode()
{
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
        CZelVVtx3List* next = list->GetNext();
        list->SetNext(nullptr);
        list->SetStateNode(nullptr);
        list->Release();
        list = next;
    }
}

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
        const int bytes = std::memcmp(a[i], b[i], sizeof(Color4));
        order = bytes < 0 ? -1 : (bytes > 0 ? 1 : 0);
    }
    return order;
}

void CZelVStateNode::AddVertexList(CZelVVtx3List* list)
{
    if (list == nullptr)
        return;
    list->SetNext(m_pVertexLists);
    list->SetStateNode(this);
    m_pVertexLists = list;
}

int CZelVStateNode::RemoveVertexList(CZelVVtx3List* list)
{
    if (list == nullptr)
        return 0;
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

CZelChunkSet* CZelVStateNode::Save() const
{
    CZelChunkSet* set = new CZelChunkSet(GetName(), ZEL_CHUNK_STATE);
    for (CZelVVtx3List* list = m_pVertexLists; list != nullptr; list = list->GetNext())
    {
        CZelChunkSet* child = list->Save();
        set->Append(child);
        delete child;
    }
    float colours[12];
    std::memcpy(colours, &m_Ambient, 16);
    std::memcpy(colours + 4, &m_Diffuse, 16);
    std::memcpy(colours + 8, &m_Specular, 16);
    set->Append(48, ZEL_CHUNK_STATE_COLOURS, "", ZELVAR_FLOAT, colours);
    const struct
    {
        const char* name;
        int value;
    } fields[] = {{"Lighting", m_nLighting}, {"Cull", m_eCull}, {"Depth", m_eDepth},
                  {"SrcBlend", m_eSrcBlend}, {"DstBlend", m_eDstBlend}};
    for (const auto& field : fields)
        set->Append(4, ZEL_CHUNK_STATE_FIELD, field.name, ZELVAR_LONG, &field.value);
    if (m_pMaterial != nullptr)
    {
        const zelGUID& guid = m_pMaterial->GetGUID();
        if (zelIsValidGUID(&guid))
        {
            set->Append(16, ZEL_CHUNK_STATE_MATERIAL_GUID, "", ZelVarType(13), &guid);
        }
        else
        {
            static const unsigned char kNothing = 0;
            const char* name = m_pMaterial->GetName();
            set->Append(0, ZEL_CHUNK_STATE_MATERIAL_NAME, name != nullptr ? name : "", ZELVAR_EMPTY, &kNothing);
        }
    }
    return set;
}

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
