// Copying a group of world objects into a level: placing a machine, importing another level,
// pasting in the editor and building the items' private templates all come here. Every copy gets
// a fresh name, the source's groups are matched by new groups of this level, dominoes take new
// slots of the shared domino model, and links between the copied objects (joints, pulley ropes,
// wires) are re-pointed from the source objects to their copies. During a run the copies are
// frozen, scripted and started at once.
//
// A copied domino is written at the model's current vertex count, the next free slot, whatever
// the numbers of the dominoes present: its number is one above the highest present and kept as
// an explicit number when that differs from its slot + 1, so vertices, indices and numbers agree
// even when the numbers are not contiguous.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "TxBasicDominoSet.h"
#include "TxCords.h"
#include "TxDomino.h"
#include "TxLevelEvents.h"
#include "TxPJoint.h"
#include "TxPhysicsModule.h"
#include "TxScript.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "TxZelScriptingModule.h"
#include "zelLuaScript.h"
#include "zelVModel.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List.h"

namespace
{

constexpr std::uint32_t kJointKind = 0x20000u;
constexpr std::uint32_t kLightKind = 0x20u;
// Plain objects, lasers, particle emitters, wire segments, trigger boxes, wire control points,
// pulley control points, pulley rope segments and gear sockets.
constexpr std::uint32_t kCopyableKinds = 0x130228Eu;
// Checkpoints and their centres, objectives, hints and their centres, fly-by and chase points.
constexpr std::uint32_t kCameraKinds = 0x6890100u;
// Plain objects and lasers: their model is the level's, left behind by the copy.
constexpr std::uint32_t kSharedModelKinds = 0x6u;
constexpr std::uint32_t kMachineTemplateKind = 0x1000u;

constexpr ZELDWORD kSlotVertices = 16;
constexpr ZELDWORD kSlotIndices = 36;
// One domino's twelve triangles, relative to its first vertex.
constexpr ZELWORD kDominoLayout[kSlotIndices] = {0,  2,  3,  1,  0,  3,  5,  4,  7,  6,  7,  4,
                                                 8,  10, 11, 9,  8,  11, 10, 12, 13, 11, 10, 13,
                                                 12, 14, 15, 13, 12, 15, 14, 8,  9,  15, 14, 9};

// The group an element is copied by: its template group when it has one, else its group.
CTxWorldObjectGroup* SourceGroupOf(const CTxWorldObject* object)
{
    return object->GetTemplateGroup() != nullptr ? object->GetTemplateGroup() : object->GetGroup();
}

// The group a copy belongs to (a template group inside a machine template).
CTxWorldObjectGroup* CopyGroupOf(const CTxWorldObject* object)
{
    return object->GetGroup() != nullptr ? object->GetGroup() : object->GetTemplateGroup();
}

// A domino's 16 positions, normals and texture coordinates: its private copies when it has them,
// else its slot in its level's shared model. False when it has neither.
bool DominoGeometry(CTxDomino* domino, const VTriple*& positions, const VTriple*& normals, const VDouble*& texCoords)
{
    if (domino->GetPrivateVertices() != nullptr && domino->GetPrivateNormals() != nullptr &&
        domino->GetPrivateTexCoords() != nullptr)
    {
        positions = domino->GetPrivateVertices();
        normals = domino->GetPrivateNormals();
        texCoords = domino->GetPrivateTexCoords();
        return true;
    }
    CTxBasicDominoSet* level = domino->GetWorld();
    CZelVVtx3List* list = level != nullptr ? level->GetDominoVertexList() : nullptr;
    const std::int32_t slot = domino->GetVtxIndexGroup();
    if (list == nullptr || slot < 0 || domino->GetVertexBase() != list->GetVtxAry() ||
        (std::uint64_t(slot) + 1) * kSlotVertices > list->GetVtxCount() || list->GetNormalAry() == nullptr ||
        list->GetTexCoordAry() == nullptr)
        return false;
    const std::size_t first = std::size_t(slot) * kSlotVertices;
    // A hidden domino hands over its visible vertices.
    positions = domino->GetVertices();
    normals = list->GetNormalAry() + first;
    texCoords = list->GetTexCoordAry() + first;
    return true;
}

bool IsRelatedJoint(const CTxWorldObject* object, const CTxPJoint* joint)
{
    for (std::int32_t i = 0; i < object->GetRelatedJointCount(); ++i)
        if (object->GetRelatedJoint(i) == joint)
            return true;
    return false;
}

void DropFromOut(T_ZELArray<CTxWorldObject*>* out, CTxWorldObject* object)
{
    if (out == nullptr)
        return;
    for (ZELDWORD i = 0; i < out->GetSize(); ++i)
        if ((*out)[i] == object)
        {
            out->RemoveAt(i);
            return;
        }
}

// Re-points a copy's links from the source group's elements to the copies at the same places:
// 1 when they could be, 0 when the copy cannot live without the links it lost.
int RepointLinks(CTxWorldObject* copy, CTxWorldObjectGroup* sources, CTxWorldObjectGroup* copies)
{
    if (auto* point = dynamic_cast<CTxCordCtrlPoint*>(copy))
        return point->UpdateWorldObjectPointers(sources, copies, 1);
    if (auto* segment = dynamic_cast<CTxCordSegment*>(copy))
        return segment->UpdateWorldObjectPointers(sources, copies, 1);
    return 1;
}

} // namespace

void CTxBasicDominoSet::CopyGroupToDominoSet(const CTxWorldObjectGroup* group, const float* matrix, int,
                                             T_ZELArray<CTxWorldObject*>* out)
{
    if (group == nullptr || group->GetSize() == 0)
        return;
    auto* source = const_cast<CTxWorldObjectGroup*>(group);
    const ZELDWORD count = source->GetSize();
    std::vector<CTxWorldObject*> elements(count, nullptr);
    for (ZELDWORD i = 0; i < count; ++i)
        elements[i] = dynamic_cast<CTxWorldObject*>(source->GetElement(i));

    // 1. Preparation.
    if (GetModel() == nullptr)
        LoadEmptyModel();
    if (m_pDominoModel == nullptr)
        LoadEmptyDominoSet();
    const bool running = IsSimulationRunning() != 0;
    const bool intoTemplate = GetHint() == kMachineTemplateKind;

    // 2. Groups: one new group for each source group, with copies of its scripts and properties.
    std::map<std::int32_t, std::int32_t> groupMap;
    std::int32_t looseID = -1;
    for (CTxWorldObject* element : elements)
    {
        if (element == nullptr)
            continue;
        CTxWorldObjectGroup* from = SourceGroupOf(element);
        if (from != nullptr)
        {
            const auto fromID = static_cast<std::int32_t>(from->GetID());
            if (groupMap.count(fromID) != 0)
                continue;
            const std::int32_t id = GetNewGroupID(1);
            groupMap[fromID] = id;
            CTxWorldObjectGroup* made = GetGroup(id);
            if (made == nullptr)
                continue;
            for (std::int32_t s = 0; s < from->GetLuaScriptCount(); ++s)
                if (CTxLuaScript* script = from->GetLuaScript(s))
                    made->AddLuaScript(new CTxLuaScript(new CZelLuaScript(), *script));
            made->CopyPropertyList(from);
        }
        else if (running && looseID == -1)
        {
            const std::uint32_t hint = element->GetHint();
            // Only objects that join a group need one.
            if (hint == TX_HINT_DOMINO || (hint != kJointKind && (hint & kCopyableKinds) != 0))
            {
                looseID = GetNewGroupID(1);
                GetGroup(looseID);
            }
        }
    }
    auto targetGroupFor = [&](const CTxWorldObject* element) -> CTxWorldObjectGroup*
    {
        CTxWorldObjectGroup* from = SourceGroupOf(element);
        if (from != nullptr)
        {
            const auto id = groupMap.find(static_cast<std::int32_t>(from->GetID()));
            return id != groupMap.end() ? GetGroup(id->second) : nullptr;
        }
        return running && looseID != -1 ? GetGroup(looseID) : nullptr;
    };
    auto joinGroup = [&](CTxWorldObject* copy, const CTxWorldObject* element)
    {
        CTxWorldObjectGroup* into = targetGroupFor(element);
        if (into == nullptr)
            return;
        if (intoTemplate)
            copy->SetTemplateGroup(into, 1);
        else
            copy->SetGroup(into, 1);
    };

    // The copies by the place of their source in the group; each holds the reference it was made
    // with until the end of the call.
    std::vector<CTxWorldObject*> slots(count, nullptr);
    std::vector<CTxObject*> made;
    std::vector<CTxPJoint*> sourceJoints;
    std::vector<CTxPJoint*> jointCopies;
    std::vector<ZELDWORD> dominoes;

    // The copy's new body is bound and initialised at once during a run.
    auto startBody = [&](CTxWorldObject* copy)
    {
        if (!running || m_pSimulator == nullptr)
            return;
        if (CTxPBody* body = copy->GetPhysicsBody())
        {
            body->SetWorldObject(copy);
            m_pSimulator->InitializeSimulatorBody(body);
        }
    };
    // Joints copied with the source now hold the copy in its place.
    auto takeOverJoints = [&](CTxWorldObject* element, CTxWorldObject* copy)
    {
        for (std::size_t k = 0; k < sourceJoints.size(); ++k)
        {
            if (!IsRelatedJoint(element, jointCopies[k]))
                continue;
            jointCopies[k]->ReplaceRelatedWorldObject(element, copy);
            element->RemoveRelatedJoint(jointCopies[k]);
            copy->AddRelatedJoint(jointCopies[k]);
        }
    };
    auto place = [&](CTxWorldObject* copy)
    {
        if (matrix != nullptr)
            copy->Transform(matrix, 1);
        else
            copy->CalculateBounds();
        startBody(copy);
    };

    // 3. Joints.
    for (ZELDWORD i = 0; i < count; ++i)
    {
        CTxWorldObject* element = elements[i];
        if (element == nullptr || element->GetHint() != kJointKind)
            continue;
        CTxObject* target = nullptr;
        element->Copy(&target);
        auto* copy = dynamic_cast<CTxPJoint*>(target);
        if (copy == nullptr)
        {
            if (target != nullptr)
                target->Release();
            continue;
        }
        made.push_back(copy);
        copy->ClearRelatedJoints();
        sourceJoints.push_back(static_cast<CTxPJoint*>(element));
        jointCopies.push_back(copy);
        AddJoint(copy);
        if (out != nullptr)
            out->Add(copy);
        slots[i] = copy;
    }

    // 4. The other objects in group order; dominoes wait for step 5.
    for (ZELDWORD i = 0; i < count; ++i)
    {
        CTxWorldObject* element = elements[i];
        if (element == nullptr)
            continue;
        const std::uint32_t hint = element->GetHint();
        if (hint == TX_HINT_DOMINO)
        {
            dominoes.push_back(i);
            continue;
        }
        if (hint == kJointKind)
            continue;
        if ((hint & kCopyableKinds) == 0)
        {
            if ((hint & kCameraKinds) != 0)
                Log(TX_MSG_ERROR, "The Tumblix Editor currently does not support copying camera objects.");
            else if ((hint & kLightKind) != 0)
                Log(TX_MSG_ERROR, "The Tumblix Editor currently does not support copying lights.");
            else
                Log(TX_MSG_ERROR, "A copy of the object '%s' could not be allocated", element->GetName());
            continue;
        }

        // The part of the level's model is copied below, not the whole model with the object.
        CZelVModel* sourceModel = element->GetModel();
        const int ownsModel = element->IsModelOwned();
        const bool detach = (hint & kSharedModelKinds) != 0 && sourceModel != nullptr;
        if (detach)
        {
            element->SetModel(sourceModel, 0);
            element->SetModel(nullptr, 0);
        }
        CTxObject* target = nullptr;
        element->Copy(&target);
        if (detach)
            element->SetModel(sourceModel, ownsModel);
        auto* copy = dynamic_cast<CTxWorldObject*>(target);
        if (copy == nullptr)
        {
            if (target != nullptr)
                target->Release();
            continue;
        }
        made.push_back(copy);
        joinGroup(copy, element);
        EnsureUniqueName(copy, nullptr);
        AddWorldObject(copy, 0);
        if (hint == TX_HINT_WORLD_OBJECT && sourceModel != nullptr && GetModel() != nullptr)
        {
            GetModel()->Append(sourceModel, element->GetName(), copy->GetName(), 0);
            copy->SetModel(GetModel(), 0);
        }
        element->CopyCollisionInfo(copy);
        place(copy);
        takeOverJoints(element, copy);
        if (out != nullptr)
            out->Add(copy);
        slots[i] = copy;
    }

    // 5. Dominoes, each at the next free slot of the shared model.
    CZelVVtx3List* list = GetDominoVertexList();
    if (!dominoes.empty() && list != nullptr && EnsureDominoModelCapacity(static_cast<ZELDWORD>(dominoes.size())) != 0)
    {
        for (ZELDWORD i : dominoes)
        {
            auto* element = dynamic_cast<CTxDomino*>(elements[i]);
            const VTriple* positions = nullptr;
            const VTriple* normals = nullptr;
            const VDouble* texCoords = nullptr;
            if (element == nullptr || !DominoGeometry(element, positions, normals, texCoords))
                continue;
            const ZELDWORD firstVertex = list->GetVtxCount();
            const ZELDWORD firstIndex = list->GetIdxCount();
            // The slot must lie inside the arrays (the capacity covers the dominoes in the model).
            if (firstVertex % kSlotVertices != 0 ||
                std::uint64_t(firstVertex) + kSlotVertices > std::uint64_t(m_nDominoModelCapacity) * kSlotVertices ||
                std::uint64_t(firstIndex) + kSlotIndices > std::uint64_t(m_nDominoModelCapacity) * kSlotIndices)
                break;
            const std::int32_t number = static_cast<std::int32_t>(GetNewDominoID());
            CTxObject* target = nullptr;
            element->Copy(&target);
            auto* copy = dynamic_cast<CTxDomino*>(target);
            if (copy == nullptr)
            {
                if (target != nullptr)
                    target->Release();
                continue;
            }
            made.push_back(copy);
            copy->SetWorld(this);
            copy->DropPrivateGeometry();
            copy->SetExplicitID(-1);
            joinGroup(copy, element);

            VTriple* vertices = list->GetVtxAry() + firstVertex;
            std::memcpy(vertices, positions, sizeof(VTriple) * kSlotVertices);
            std::memcpy(list->GetNormalAry() + firstVertex, normals, sizeof(VTriple) * kSlotVertices);
            std::memcpy(list->GetTexCoordAry() + firstVertex, texCoords, sizeof(VDouble) * kSlotVertices);
            copy->SetVertexBase(list->GetVtxAry());
            copy->SetVertices(vertices);
            const std::int32_t slot = static_cast<std::int32_t>(firstVertex / kSlotVertices);
            if (number != slot + 1)
                copy->SetExplicitID(number);
            ZELWORD* indices = list->GetIndices() + firstIndex;
            for (ZELDWORD k = 0; k < kSlotIndices; ++k)
                indices[k] = static_cast<ZELWORD>(kDominoLayout[k] + firstVertex);
            list->SetVtxCount(firstVertex + kSlotVertices);
            list->SetIdxCount(firstIndex + kSlotIndices);
            if (CZelVSubdivisionInfo* subdivision = m_pDominoModel->GetFirstSubdivision())
                subdivision->InvalidateBounds();
            m_pDominoModel->InvalidateBounds();
            ++m_nDominoesInModel;
            if (CTxPBody* body = copy->GetPhysicsBody())
            {
                body->SetVertexList(reinterpret_cast<float*>(list->GetVtxAry()));
                body->SetVertexCount(static_cast<long>(kSlotVertices));
                body->SetIndexList(indices);
                body->SetIndexCount(static_cast<long>(kSlotIndices));
            }

            copy->SetEditorModule(GetEditorModule());
            AddWorldObject(copy, 0);
            place(copy);
            takeOverJoints(element, copy);
            if (out != nullptr)
                out->Add(copy);
            slots[i] = copy;
        }
    }

    // 6. The domino model is partitioned again once for the whole batch.
    if (!dominoes.empty())
    {
        RepartitionDominoModel();
        if (m_pDominoModel != nullptr)
        {
            for (CZelVSubdivisionInfo* subdivision = m_pDominoModel->GetFirstSubdivision(); subdivision != nullptr;
                 subdivision = subdivision->GetNext())
            {
                subdivision->SetOptimizeFaces(0);
                subdivision->SetUseOriginalPartitionVertices(0);
            }
            m_pDominoModel->BuildCollisionInfo(nullptr);
        }
        BuildSmartSnappableArray();
    }

    // A joint end whose object was not copied is let go: the copy must not reach into the
    // source's level.
    for (CTxPJoint* joint : jointCopies)
    {
        for (CTxWorldObject* end : {joint->GetParentObject(), joint->GetChildObject()})
        {
            if (end == nullptr || end->GetWorld() == this)
                continue;
            end->RemoveRelatedJoint(joint);
            joint->ReplaceRelatedWorldObject(end, nullptr);
        }
    }

    // 7. Links between the copies: the copies stand in the order of their sources.
    std::vector<CTxWorldObject*> copies;
    for (CTxWorldObject* copy : slots)
        if (copy != nullptr)
            copies.push_back(copy);
    auto* copyGroup = new CTxWorldObjectGroup();
    for (CTxWorldObject* copy : copies)
        copyGroup->CTxGroup::AddElement(copy);
    std::vector<CTxWorldObject*> kept;
    kept.reserve(copies.size());
    for (CTxWorldObject* copy : copies)
    {
        if (RepointLinks(copy, source, copyGroup) != 0)
        {
            kept.push_back(copy);
            continue;
        }
        DropFromOut(out, copy);
        RemoveWorldObject(copy, 1, 0);
    }
    copyGroup->Clear(0);
    copyGroup->Release();

    // 8. Group bounds and the not-view-only list.
    std::set<CTxWorldObjectGroup*> bounded;
    for (CTxWorldObject* copy : kept)
    {
        CTxWorldObjectGroup* into = CopyGroupOf(copy);
        if (copy->GetHint() != kJointKind && into != nullptr && bounded.insert(into).second)
            into->CalculateBounds();
        if (copy->GetViewOnly() == 0)
            UpdateViewOnlyStatus(copy);
    }

    // 9. During a run the copies join it at once.
    if (running)
    {
        T_ZELArray<CTxWorldObject*> scripted;
        T_ZELArray<CTxWorldObjectGroup*> groups;
        T_ZELArray<CTxWorldObjectGroup*> scriptedGroups;
        std::set<CTxWorldObjectGroup*> started;
        for (CTxWorldObject* copy : kept)
        {
            copy->Freeze();
            if (copy->GetLuaScriptCount() > 0)
                scripted.Add(copy);
            CTxWorldObjectGroup* into = CopyGroupOf(copy);
            if (into != nullptr && started.insert(into).second)
            {
                groups.Add(into);
                if (into->GetLuaScriptCount() > 0)
                    scriptedGroups.Add(into);
            }
        }
        // Rebuilding the level state only when there is something to add keeps the running
        // scripts' state.
        CTxZelScriptingModule* scripting = TxGetScriptingBridge();
        if (scripting != nullptr && (scripted.GetSize() != 0 || scriptedGroups.GetSize() != 0))
            scripting->LuaAppendParse(TX_DOMINO_SET_STATE, scripted, scriptedGroups);
        if (m_pSimulator != nullptr)
            for (CTxPJoint* joint : jointCopies)
                if (std::find(kept.begin(), kept.end(), joint) != kept.end())
                    m_pSimulator->InitializeJoint(joint);
        for (CTxWorldObject* copy : kept)
            CallLevelEvent(
                LEVEL_EVENT_WORLD_OBJECT_ADDED,
                [copy](lua_State* L)
                {
                    PushWorldObjectByKind(L, copy);
                    return 1;
                },
                0, [](lua_State*, int) {});
        for (ZELDWORD i = 0; i < groups.GetSize(); ++i)
        {
            groups[i]->SetWorld(this);
            groups[i]->OnSimulationBegin();
        }
        for (CTxWorldObject* copy : kept)
            copy->OnSimulationBegin();
    }

    for (CTxObject* object : made)
        object->Release();
}

void CTxBasicDominoSet::DeleteGroupFromDominoSet(const CTxWorldObjectGroup* group)
{
    if (group == nullptr)
        return;
    auto* members = const_cast<CTxWorldObjectGroup*>(group);
    std::vector<CTxWorldObject*> snapshot;
    for (ZELDWORD i = 0; i < members->GetSize(); ++i)
        if (auto* object = dynamic_cast<CTxWorldObject*>(members->GetElement(i)))
            snapshot.push_back(object);
    for (CTxWorldObject* object : snapshot)
    {
        if (object->GetHint() == TX_HINT_DOMINO)
            RemoveFromSmartSnappableArray(object);
        if (CTxBasicDominoSet* level = object->GetWorld())
            level->RemoveWorldObject(object, 1, 0);
    }
}

void CTxBasicDominoSet::MergeWorldObjects(CTxWorldObject* target, const T_ZELArray<CTxWorldObject*>& objects)
{
    if (target == nullptr)
        return;
    target->DeleteAllPhysicsVolumes();
    for (ZELDWORD i = 0; i < objects.GetSize(); ++i)
    {
        CTxWorldObject* object = objects[i];
        if (object == nullptr || object == target)
            continue;
        if (GetModel() != nullptr)
            GetModel()->Merge(target->GetName(), object->GetName());
        // Removed without destroying: the part is the target's now, and the level's reference
        // is given back here.
        RemoveWorldObject(object, 0, 0);
        object->Release();
    }
    target->CalculateBounds();
}

void CTxBasicDominoSet::SeparateWorldObjectsInPlane(CTxWorldObject* object, const Plane4& plane)
{
    if (object == nullptr)
        return;
    object->DeleteAllPhysicsVolumes();
    if (GetModel() != nullptr)
        GetModel()->SeparatePartitionFacesFromPlane(object->GetName(), plane);
    EnsureAllModelObjects(object->GetPhysicsBodyType(), 0, 0);
}

void CTxBasicDominoSet::Import(CTxBasicDominoSet* other)
{
    if (other == nullptr || other == this)
        return;
    auto* everything = new CTxWorldObjectGroup();
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = other->GetFirstObject(0xFFFFFFFFu, iterator); object != nullptr;
         object = other->GetNextObject(iterator))
        everything->CTxGroup::AddElement(object);
    CopyGroupToDominoSet(everything, nullptr, 1, nullptr);
    everything->Clear(0);
    everything->Release();
}
