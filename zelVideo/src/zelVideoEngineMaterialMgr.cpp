/*
 * Keeps materials findable by name and by GUID. The name tree carries the reference count: storing
 * a material adds a reference, and replacing its entry or destroying the tree releases it. The
 * GUID map is filled from the same store call, but no reference is taken for its entries. Removing
 * a name only marks its node, so a later store under that name can revive it. MaterialTreeDestroy
 * has to run while the materials are still alive, because it calls Release on them.
 */
#include "zelVideoEngineMaterialMgr.h"

#include "zelConsole.h"
#include "zelVMaterial.h"

namespace
{

// Orders GUIDs field by field; the first difference decides. With equal Data1 and Data2 of 5
// against 7 the result is -1, whatever follows. Zero means that all fields match, so both
// operators below are then false.
int CompareGUIDs(const zelGUID& a, const zelGUID& b)
{
    if (a.Data1 != b.Data1)
        return a.Data1 < b.Data1 ? -1 : 1;
    if (a.Data2 != b.Data2)
        return a.Data2 < b.Data2 ? -1 : 1;
    if (a.Data3 != b.Data3)
        return a.Data3 < b.Data3 ? -1 : 1;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return a.Data4[i] < b.Data4[i] ? -1 : 1;
    return 0;
}

} // namespace

bool operator<(const ZelGUIDKey& a, const ZelGUIDKey& b)
{
    return CompareGUIDs(a.guid, b.guid) < 0;
}

bool operator>(const ZelGUIDKey& a, const ZelGUIDKey& b)
{
    return CompareGUIDs(a.guid, b.guid) > 0;
}

CZelVideoEngineMaterialMgr::CZelVideoEngineMaterialMgr() = default;

CZelVideoEngineMaterialMgr::~CZelVideoEngineMaterialMgr()
{
    // Nodes left here hold no live references any more (MaterialTreeDestroy released them), or
    // the engine is going without Destroy: free the nodes, never the materials.
    delete m_pNames;
    m_pNames = nullptr;
    m_Guids.Clear();
}

void CZelVideoEngineMaterialMgr::MaterialTreeSetAt(const CZelString& name, CZelVMaterial* material)
{
    if (material == nullptr)
        return;
    if (m_pNames == nullptr)
    {
        m_pNames = new NameNode(name, material);
        material->AddRef();
    }
    else if (NameNode* node = m_pNames->FindNode(name))
    {
        // AddRef comes before the Release below: storing the same material again with a count of 1
        // goes 1, 2, 1 and never touches zero.
        material->AddRef();
        CZelVMaterial* previous = node->m_Value;
        const bool wasRemoved = node->m_bRemoved;
        node->m_Value = material;
        node->m_bRemoved = false;
        // A removed node has already given up its pointer, so there is nothing to release for it.
        if (!wasRemoved && previous != nullptr)
            previous->Release();
    }
    else
    {
        // Insert receives the address of the root pointer, so it is able to make another node the
        // root.
        m_pNames->Insert(&m_pNames, name, material);
        material->AddRef();
    }
    if (zelIsValidGUID(&material->GetGUID()))
        m_Guids.SetAt(ZelGUIDKey{material->GetGUID()}, material);
}

int CZelVideoEngineMaterialMgr::MaterialTreeLookup(const CZelString& name, CZelVMaterial*& out) const
{
    if (m_pNames == nullptr)
        return 0;
    // The local keeps the caller's out unchanged when the lookup fails.
    CZelVMaterial* found = nullptr;
    if (!m_pNames->Lookup(name, found) || found == nullptr)
        return 0;
    out = found;
    return 1;
}

int CZelVideoEngineMaterialMgr::MaterialTreeLookup(const CZelString& name) const
{
    CZelVMaterial* unused = nullptr;
    return MaterialTreeLookup(name, unused);
}

int CZelVideoEngineMaterialMgr::MaterialTreeLookup(const zelGUID& guid, CZelVMaterial*& out) const
{
    CZelVMaterial* found = nullptr;
    if (!m_Guids.Lookup(ZelGUIDKey{guid}, found) || found == nullptr)
        return 0;
    out = found;
    return 1;
}

int CZelVideoEngineMaterialMgr::MaterialTreeLookup(const zelGUID& guid) const
{
    CZelVMaterial* unused = nullptr;
    return MaterialTreeLookup(guid, unused);
}

// The node stays in the tree, so its children remain reachable. No Release happens here.
void CZelVideoEngineMaterialMgr::MaterialTreeRemoveKey(const CZelString& name)
{
    if (m_pNames == nullptr)
        return;
    if (NameNode* node = m_pNames->FindNode(name))
    {
        node->m_Value = nullptr;
        node->m_bRemoved = true;
    }
}

// Walks left, node, right, so lines come out in tree order. A removed node prints nothing, but its
// subtrees are still visited.
void CZelVideoEngineMaterialMgr::Report(const NameNode* node, CZelConsole* console)
{
    if (node == nullptr)
        return;
    Report(node->m_pLeft, console);
    if (!node->m_bRemoved && node->m_Value != nullptr)
        console->Log(FormatString("%s (%d)", node->m_Value->GetName(), node->m_Value->GetRefCount()), ZEL_MSG_INFO,
                     ZEL_PRI_NORMAL);
    Report(node->m_pRight, console);
}

void CZelVideoEngineMaterialMgr::MaterialTreeReport(CZelConsole* console) const
{
    if (console != nullptr)
        Report(m_pNames, console);
}

void CZelVideoEngineMaterialMgr::ReleaseAll(NameNode* node)
{
    if (node == nullptr)
        return;
    ReleaseAll(node->m_pLeft);
    ReleaseAll(node->m_pRight);
    CZelVMaterial* material = node->m_Value;
    const bool removed = node->m_bRemoved;
    // Cleared before Release, so the node no longer points at a material that may be destroyed by
    // that call.
    node->m_Value = nullptr;
    node->m_bRemoved = true;
    if (!removed && material != nullptr)
        material->Release();
}

void CZelVideoEngineMaterialMgr::MaterialTreeDestroy()
{
    ReleaseAll(m_pNames);
    delete m_pNames;
    m_pNames = nullptr;
    m_Guids.Clear();
}
