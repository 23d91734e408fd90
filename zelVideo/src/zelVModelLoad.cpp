// The model's lifetime and contents: loading by type, clearing, materials, lights, cameras,
// properties, host callbacks, heap settings and merging whole models.
#include <cmath>
#include <cstring>

#include "zelMap.h"
#include "zelV3DS.h"
#include "zelVCamera.h"
#include "zelVEnvNode.h"
#include "zelVLight.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"
#include "zelVTexture.h"
#include "zelVVertexBuffer.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"
#include "zelVariant.h"
#include "zelVideoEngine.h"

using namespace zelVideoNamespace;

// Reads a model from a stream, hands out and edits what it holds, and tears it down again. States
// and subdivisions are singly linked lists whose nodes the model releases one by one; a
// partition's vertex list ties the two together by pointing at its state node. Vertex data lives
// on the model's own heap or, after a merge, on heaps taken from other models, so teardown frees
// the lists before the heaps. This constructor sets up an empty model first and then loads into
// it, so a failed load still leaves an object that can be released.
CZelVModel::CZelVModel(CZelVideoEngine* engine, EModelType type, CZelStream* stream, unsigned long byteCount)
    : CZelVModel(engine)
{
    Load(type, stream, byteCount);
}

void CZelVModel::Load(EModelType type, CZelStream* stream, unsigned long byteCount)
{
    // Detection replaces the type before the switch, so a stream that is not recognised ends in
    // the default branch and skips the finishing steps below.
    if (type == ZEL_MODEL_DETECT)
        type = CZelVideoEngine::DetectModelType(stream);
    switch (type)
    {
    case ZEL_MODEL_ZEL: LoadZelModel(stream, byteCount); break;
    case ZEL_MODEL_3DS: Load3DS(stream, byteCount); break;
    case ZEL_MODEL_EMPTY: // built in code
    case ZEL_MODEL_VRML:  // no loading path reaches the VRML reader
        break;
    default: return;
    }
    // Runs for the empty and VRML types too. The light-map table is dropped last because it serves
    // only while loading and holds references to its textures.
    EnsureActiveVertexLists();
    ReleaseLightMapTable();
}

void CZelVModel::Load3DS(CZelStream* stream, unsigned long byteCount)
{
    if (stream == nullptr || m_pEngine == nullptr)
        return;
    // The reader lives only for this call, so consoles and material paths must be given to it
    // before Load starts resolving anything.
    CZel3DS reader;
    reader.AddConsole(m_pEngine->GetConsoles());
    reader.AddMaterialPaths(m_aMaterialPaths);
    reader.Load(m_pEngine, stream, ZELDWORD(byteCount), this);
}

void CZelVModel::ReleaseLightMapTable()
{
    if (m_pLightMapTable == nullptr)
        return;
    ZELDWORD number;
    CZelVTexture* texture;
    m_pLightMapTable->BeginTraversal();
    while (m_pLightMapTable->GetNextElement(number, texture))
    {
        if (texture != nullptr)
            texture->Release();
    }
    delete m_pLightMapTable;
    m_pLightMapTable = nullptr;
}

// The order matters: freeing the octree and the collision data walks the subdivision list, so both
// come before that list is freed. The model's heap is cleared only after subdivisions and states
// are gone, since their vertex lists live on it.
void CZelVModel::Clear()
{
    for (ZELDWORD i = 0; i < m_aMaterialPaths.GetSize(); ++i)
        delete m_aMaterialPaths[i];
    m_aMaterialPaths.ClearAndFreeHeap();
    for (ZELDWORD i = 0; i < m_aCameras.GetSize(); ++i)
        m_aCameras[i]->Release();
    m_aCameras.ClearAndFreeHeap();
    // Names and values are parallel arrays of equal length, so one index frees both halves of a
    // property.
    for (ZELDWORD i = 0; i < m_aPropertyNames.GetSize(); ++i)
    {
        delete m_aPropertyNames[i];
        delete m_aPropertyValues[i];
    }
    m_aPropertyNames.ClearAndFreeHeap();
    m_aPropertyValues.ClearAndFreeHeap();
    FreeOctree();
    FreeCollisionInfo();
    FreeEnvironmentalInfo();
    FreeSubdivisionInfo();
    FreeStateInfo();
    FreeLoadedMaterials();
    ReleaseLightMapTable();
    if (m_pHeap != nullptr)
        m_pHeap->Clear();
    // The merged lists are gone with their state nodes, so their heaps can go too.
    for (ZELDWORD i = 0; i < m_aHeldHeaps.GetSize(); ++i)
        m_aHeldHeaps[i]->Release();
    m_aHeldHeaps.ClearAndFreeHeap();
}

void CZelVModel::FreeSubdivisionInfo()
{
    while (m_pSubdivisions != nullptr)
    {
        // The successor is read before the release, which may destroy the node. Cutting the link
        // first keeps a node that someone else still holds from pointing into the rest of the
        // list.
        CZelVSubdivisionInfo* next = m_pSubdivisions->GetNext();
        m_pSubdivisions->SetNext(nullptr);
        m_pSubdivisions->Release();
        m_pSubdivisions = next;
    }
    SubdivisionsChanged();
}

void CZelVModel::FreeStateInfo()
{
    while (m_pStates != nullptr)
    {
        CZelVStateNode* next = m_pStates->GetNextState();
        m_pStates->SetNextState(nullptr);
        m_pStates->Release();
        m_pStates = next;
    }
}

void CZelVModel::FreeEnvironmentalInfo()
{
    if (m_pEnvNode == nullptr)
        return;
    // The model holds one reference to each light, taken over in AddLight; these go first, while
    // the node can still list them.
    for (ZELDWORD i = 0; i < m_pEnvNode->GetLightCount(); ++i)
        m_pEnvNode->GetLightByIndex(i)->Release();
    m_pEnvNode->Release();
    m_pEnvNode = nullptr;
}

void CZelVModel::FreeLoadedMaterials()
{
    for (ZELDWORD i = 0; i < m_aLoadedMaterials.GetSize(); ++i)
    {
        if (m_aLoadedMaterials[i] != nullptr)
            m_aLoadedMaterials[i]->Release();
    }
    m_aLoadedMaterials.ClearAndFreeHeap();
}

void CZelVModel::FreeCollisionInfo()
{
    for (CZelVSubdivisionInfo* walk = m_pSubdivisions; walk != nullptr; walk = walk->GetNext())
        walk->FreeCollisionInfo();
}

// Unlinks and releases each state node that no partition's vertex list uses. With states A, B, C
// and only B unused, previous is A when B is reached, so A is linked to C and B is released. An
// unused head moves m_pStates instead.
void CZelVModel::FreePartitionlessStates()
{
    CZelVStateNode* previous = nullptr;
    CZelVStateNode* node = m_pStates;
    while (node != nullptr)
    {
        CZelVStateNode* next = node->GetNextState();
        bool used = false;
        for (CZelVSubdivisionInfo* s = m_pSubdivisions; s != nullptr && !used; s = s->GetNext())
        {
            for (ZELDWORD p = 0; p < s->GetPartitionCount() && !used; ++p)
            {
                const CZelVVtx3List* list = s->GetPartition(p)->GetVtx3List();
                used = list != nullptr && list->GetStateNode() == node;
            }
        }
        if (used)
        {
            // Only a kept node becomes previous; after a removal it stays put, so a run of unused
            // nodes is unlinked correctly.
            previous = node;
            node = next;
            continue;
        }
        if (previous == nullptr)
            m_pStates = next;
        else
            previous->SetNextState(next);
        node->SetNextState(nullptr);
        node->Release();
        node = next;
    }
}

// Numbers the subdivisions from 1 in list order: three of them get 1, 2 and 3, and the next new
// one will get 4. An empty model starts again at 1.
void CZelVModel::ReindexIDs()
{
    ZELDWORD id = 1;
    for (CZelVSubdivisionInfo* walk = m_pSubdivisions; walk != nullptr; walk = walk->GetNext())
    {
        walk->SetID(id++);
        walk->ReindexIDs();
    }
    m_nNextSubdivisionID = id;
}

void CZelVModel::GetChecksum(unsigned int& running)
{
    // The caller's value is carried through each subdivision in turn, so a sum can continue from
    // earlier data; a model without subdivisions leaves it unchanged.
    ZELDWORD value = running;
    for (CZelVSubdivisionInfo* walk = m_pSubdivisions; walk != nullptr; walk = walk->GetNext())
        walk->GetChecksum(value);
    running = value;
}

int CZelVModel::MaterialInModel(const CZelVMaterial* material) const
{
    for (const CZelVStateNode* walk = m_pStates; walk != nullptr; walk = walk->GetNextState())
    {
        // Asking for null answers 1 when some state has no material.
        if (walk->GetMaterial() == material)
            return 1;
    }
    return 0;
}

void CZelVModel::ReplaceMaterial(CZelVMaterial* oldMaterial, CZelVMaterial* newMaterial)
{
    if (oldMaterial == nullptr)
        return;
    for (CZelVStateNode* walk = m_pStates; walk != nullptr; walk = walk->GetNextState())
    {
        if (walk->GetMaterial() != oldMaterial)
            continue;
        // References are moved by hand, one for each state node that changes. The new one is added
        // before the old one is released, so passing the same material twice cannot destroy it
        // midway. A null replacement leaves the state without a material.
        if (newMaterial != nullptr)
            newMaterial->AddRef();
        walk->SetMaterial(newMaterial);
        oldMaterial->Release();
    }
}

// Lists each material once, in the order the states first use it. The pointers are borrowed: no
// reference is added for the caller.
void CZelVModel::GetRelatedMaterials(T_ZELArray<CZelVMaterial*>& out) const
{
    out.Clear();
    for (const CZelVStateNode* walk = m_pStates; walk != nullptr; walk = walk->GetNextState())
    {
        CZelVMaterial* material = walk->GetMaterial();
        if (material == nullptr)
            continue;
        bool seen = false;
        for (ZELDWORD i = 0; i < out.GetSize() && !seen; ++i)
            seen = out[i] == material;
        if (!seen)
            out.Add(material);
    }
}

void CZelVModel::AddMaterialPath(const CZelString& path)
{
    // The model owns this copy until Clear deletes it.
    m_aMaterialPaths.Add(new CZelString(path));
}

void CZelVModel::BindUnboundMaterials()
{
    CZelVContext* context = m_pEngine != nullptr ? m_pEngine->GetContext() : nullptr;
    if (context == nullptr)
        return;
    T_ZELArray<CZelVMaterial*> materials;
    GetRelatedMaterials(materials);
    for (ZELDWORD i = 0; i < materials.GetSize(); ++i)
        m_pEngine->SetUnboundMaterial(materials[i]);
    for (CZelVSubdivisionInfo* s = m_pSubdivisions; s != nullptr; s = s->GetNext())
    {
        for (ZELDWORD p = 0; p < s->GetPartitionCount(); ++p)
        {
            CZelVTexture* lightMap = s->GetPartition(p)->GetLightMap();
            if (lightMap == nullptr || lightMap->GetDeviceHandle() != 0)
                continue;
            // A light map belongs to a partition, not to a material, so a temporary material
            // carries it through the binding. The bind must happen inside the loop, before the
            // texture is taken out and the material released.
            CZelVMaterial* temporary = m_pEngine->CreateMaterial(nullptr, nullptr, nullptr);
            if (temporary == nullptr)
                continue;
            temporary->SetTexture(0, lightMap);
            m_pEngine->SetUnboundMaterial(temporary);
            m_pEngine->BindUnboundMaterials(context);
            temporary->SetTexture(0, nullptr);
            temporary->Release();
        }
    }
    // Still needed after the loop: when no light map was waiting, nothing has bound the materials
    // queued at the start.
    m_pEngine->BindUnboundMaterials(context);
}

CZelVLight* CZelVModel::AddLight(CZelVLight* source)
{
    // The bake reads the light list on its own threads.
    if (m_pEngine == nullptr || IsBakingLightMap())
        return nullptr;
    CZelVLight* light = m_pEngine->CreateLight(source);
    if (light == nullptr)
        return nullptr;
    // The environment node is made with the first light. The returned light belongs to the model,
    // which releases it in Delete or when cleared.
    if (m_pEnvNode == nullptr)
        m_pEnvNode = new CZelVEnvNode();
    light->SetEnabled(1);
    m_pEnvNode->AddLight(light);
    return light;
}

void CZelVModel::Delete(CZelVLight* light)
{
    if (m_pEnvNode == nullptr || light == nullptr)
        return;
    const ZELDWORD before = m_pEnvNode->GetLightCount();
    m_pEnvNode->RemoveLight(light);
    // Only a light the model held is released.
    if (m_pEnvNode->GetLightCount() != before)
        light->Release();
}

void CZelVModel::AddCamera(const char* name, const VTriple& eye, const VTriple& center, const VTriple& up)
{
    CZelVCamera* camera = new CZelVCamera(eye, center, up);
    camera->SetName(name);
    m_aCameras.Add(camera);
}

namespace
{

VTriple Normalised(VTriple v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector comes back unchanged rather than being divided by zero.
    if (length > 0)
        v = VTriple{v.x / length, v.y / length, v.z / length};
    return v;
}

} // namespace

// Works out the up vector from the view direction. The side vector is horizontal and at right
// angles to the view; crossing it with the view gives up. Looking along (0, 0, 1), side is (-1, 0,
// 0) and up is (0, 1, 0).
void CZelVModel::AddCamera(const char* name, const VTriple& eye, const VTriple& center)
{
    const VTriple d = Normalised(VTriple{center.x - eye.x, center.y - eye.y, center.z - eye.z});
    const VTriple side = Normalised(VTriple{-d.z, 0, d.x});
    AddCamera(name, eye, center, Normalised(VTripleCross(side, d)));
}

CZelVCamera* CZelVModel::GetCamera(ZELDWORD index) const
{
    return index < m_aCameras.GetSize() ? m_aCameras[index] : nullptr;
}

CZelVariant* CZelVModel::GetProperty(const CZelString& name)
{
    for (ZELDWORD i = 0; i < m_aPropertyNames.GetSize(); ++i)
    {
        // The comparison is case-sensitive. The result points at the stored value itself, so
        // writing through it changes the property.
        if (std::strcmp(m_aPropertyNames[i]->GetString(), name.GetString()) == 0)
            return m_aPropertyValues[i];
    }
    return nullptr;
}

void CZelVModel::SetProperty(const CZelString& name, const CZelVariant& value)
{
    if (CZelVariant* existing = GetProperty(name))
    {
        *existing = value;
        return;
    }
    // Both arrays grow together, which keeps a name and its value at the same index.
    m_aPropertyNames.Add(new CZelString(name));
    m_aPropertyValues.Add(new CZelVariant(value));
}

void CZelVModel::SetThreadingMode(EZelVThreadingMode mode)
{
    if (m_pHeap != nullptr)
        m_pHeap->SetThreadingMode(mode);
    for (ZELDWORD i = 0; i < m_aHeldHeaps.GetSize(); ++i)
        m_aHeldHeaps[i]->SetThreadingMode(mode);
}

void CZelVModel::SetCanIncreaseSize(int canIncrease)
{
    // Remembered so that Merge can give the same setting to heaps that arrive later; a negative
    // value there means leave the heap as it is.
    m_nHeapCanGrow = canIncrease;
    if (m_pHeap != nullptr)
        m_pHeap->SetCanIncreaseSize(canIncrease);
    for (ZELDWORD i = 0; i < m_aHeldHeaps.GetSize(); ++i)
        m_aHeldHeaps[i]->SetCanIncreaseSize(canIncrease);
}

// Moves the other model's states, subdivisions and heaps into this one and uses up one of the
// caller's references to it. When the first check refuses, nothing is moved and that reference
// stays with the caller.
void CZelVModel::Merge(CZelVModel* other, const char* name, bool /*unused*/)
{
    if (other == nullptr || other == this || name != nullptr || IsBakingLightMap())
        return;
    // The tree would not know the incoming faces: it is built again when wanted.
    FreeOctree();
    // State nodes go to the end of this model's list.
    for (CZelVStateNode* walk = other->m_pStates; walk != nullptr; walk = walk->GetNextState())
        walk->SetModel(this);
    if (m_pStates == nullptr)
    {
        m_pStates = other->m_pStates;
    }
    else
    {
        CZelVStateNode* stateTail = m_pStates;
        while (stateTail->GetNextState() != nullptr)
            stateTail = stateTail->GetNextState();
        stateTail->SetNextState(other->m_pStates);
    }
    other->m_pStates = nullptr;

    CZelVSubdivisionInfo* tail = m_pSubdivisions;
    while (tail != nullptr && tail->GetNext() != nullptr)
        tail = tail->GetNext();
    while (other->m_pSubdivisions != nullptr)
    {
        CZelVSubdivisionInfo* moving = other->m_pSubdivisions;
        other->m_pSubdivisions = moving->GetNext();
        moving->SetNext(nullptr);
        // The name is checked before the node is linked, so it cannot clash with itself. The
        // qualified call runs the base class's SetName and bypasses any override in the
        // subdivision class.
        if (GetSubdivision(moving->GetName()) != nullptr)
            moving->CZelObject::SetName(GetUniqueSubdivisionName(moving->GetName()).GetString());
        moving->SetModel(this);
        if (tail == nullptr)
            m_pSubdivisions = moving;
        else
            tail->SetNext(moving);
        // Each node is linked before the next is taken, so later name checks run against a list
        // that already holds it.
        tail = moving;
        IndexSubdivisionAtEnd(moving);
    }
    other->SubdivisionsChanged();

    // The moved lists still live on the other model's heap (and on the heaps it held): this
    // model takes them over, under its own settings, so the other model's end frees nothing of
    // them.
    auto hold = [this](CZelVVertexBuffer* heap) {
        if (heap == nullptr)
            return;
        if (m_pHeap != nullptr)
            heap->SetThreadingMode(m_pHeap->GetThreadingMode());
        if (m_nHeapCanGrow >= 0)
            heap->SetCanIncreaseSize(m_nHeapCanGrow);
        m_aHeldHeaps.Add(heap);
    };
    hold(other->m_pHeap);
    // A caller may still hold the other model: it stays usable, with a heap of its own.
    other->m_pHeap = other->m_pEngine != nullptr ? other->m_pEngine->CreateVertexBuffer() : nullptr;
    // Heaps from earlier merges move along: if A was merged into B and B now into C, C holds the
    // heaps of both.
    for (ZELDWORD i = 0; i < other->m_aHeldHeaps.GetSize(); ++i)
        hold(other->m_aHeldHeaps[i]);
    // Cleared without releasing, because the references went over with the pointers.
    other->m_aHeldHeaps.Clear();
    other->Release();
}
