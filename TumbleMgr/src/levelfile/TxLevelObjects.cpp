// Objects entering and leaving the level: removal (with the shared domino model's slots compacted
// when a domino is destroyed), the plain shape over the level's own model, and the objects the
// model's parts are missing.
#include <cstdint>
#include <cstring>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxCheckpoint.h"
#include "TxDomino.h"
#include "TxWorldObjectGroup.h"
#include "zelVModel.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List.h"

namespace
{

// The kinds whose collection the level keeps besides dominoes and the chain.
constexpr std::uint32_t kKindHints = 0x4u | 0x8u | 0x80u | 0x200u | 0x2000u | 0x100000u | 0x200000u | 0x1000000u;

void DropFromGroups(T_ZELArray<CTxWorldObjectGroup*>& groups, CTxWorldObject* object)
{
    for (ZELDWORD i = 0; i < groups.GetSize(); ++i)
        groups[i]->EnsureNotElement(object);
}

} // namespace

void CTxBasicDominoSet::ForgetListedObject(CTxWorldObject* object, int destroy)
{
    // Every list that names the object lets it go, and so does the camera.
    m_NonViewOnly.EnsureNotExists(object);
    m_Invisible.EnsureNotExists(object);
    m_NonAllowStacking.EnsureNotExists(object);
    RemoveObjectInMotion(object);
    ForgetRunObject(object, destroy);
    if (m_pCameraFocus != nullptr && static_cast<CTxWorldObject*>(m_pCameraFocus) == object)
        m_pCameraFocus = nullptr;
}

std::uint32_t CTxBasicDominoSet::RemoveWorldObject(CTxWorldObject* object, int destroy, int hide)
{
    if (object == nullptr)
        return 0xFFFFFFFFu;
    ForgetWiringOf(object);
    m_Invisible.EnsureNotExists(object);
    const std::uint32_t hint = object->GetHint();
    if (hint == TX_HINT_DOMINO)
    {
        for (ZELDWORD i = 0; i < m_Dominoes.GetSize(); ++i)
            if (m_Dominoes[i] == object)
            {
                m_Dominoes.RemoveAt(i);
                break;
            }
    }
    else if ((hint & kKindHints) != 0 && (hint & (hint - 1)) == 0)
        UnfileByKind(object);
    else
    {
        // Every other kind AddWorldObject keeps in the object list (parrots, camera points and
        // lights among them, until the level files them apart).
        CTxWorldObject* previous = nullptr;
        CTxWorldObject* current = m_pWorldObjects;
        while (current != nullptr && current != object)
        {
            previous = current;
            current = static_cast<CTxWorldObject*>(current->GetNext());
        }
        if (current == nullptr)
            return 0xFFFFFFFFu;
        auto* next = static_cast<CTxWorldObject*>(object->GetNext());
        if (previous == nullptr)
            m_pWorldObjects = next;
        else
            previous->SetNext(next);
        object->SetNext(nullptr);
    }

    if (hint == TX_HINT_DOMINO)
        RemoveFromSmartSnappableArray(object);
    if (destroy != 0)
    {
        DropFromGroups(m_Groups, object);
        DropFromGroups(m_TemplateGroups, object);
    }
    ForgetListedObject(object, destroy);

    if (destroy != 0)
    {
        auto* domino = dynamic_cast<CTxDomino*>(object);
        CZelVVtx3List* list = GetDominoVertexList();
        const std::int32_t slot = domino != nullptr ? domino->GetVtxIndexGroup() : -1;
        if (domino != nullptr && list != nullptr && slot >= 0 && static_cast<ZELDWORD>(slot) < m_nDominoesInModel)
        {
            const ZELDWORD vertices = CTxDomino::GetVertexCount();
            const ZELDWORD after = m_nDominoesInModel - static_cast<ZELDWORD>(slot) - 1;
            for (ZELDWORD i = 0; i < m_Dominoes.GetSize(); ++i)
            {
                auto* other = dynamic_cast<CTxDomino*>(m_Dominoes[i]);
                if (other != nullptr && other->GetVtxIndexGroup() > slot)
                    other->SetVertices(other->GetVertices() - vertices);
            }
            if (after != 0)
            {
                const std::size_t from = (static_cast<std::size_t>(slot) + 1) * vertices;
                const std::size_t to = static_cast<std::size_t>(slot) * vertices;
                std::memmove(list->GetVtxAry() + to, list->GetVtxAry() + from, after * vertices * sizeof(VTriple));
                std::memmove(list->GetNormalAry() + to, list->GetNormalAry() + from,
                             after * vertices * sizeof(VTriple));
                std::memmove(list->GetTexCoordAry() + to, list->GetTexCoordAry() + from,
                             after * vertices * sizeof(VDouble));
            }
            // Every slot's indices follow the same pattern, so only the count drops.
            list->SetIdxCount(list->GetIdxCount() - CTxDomino::GetIndexCount());
            list->SetVtxCount(list->GetVtxCount() - vertices);
            --m_nDominoesInModel;
            domino->SetVertices(nullptr);
            RepartitionDominoModel();
        }
        else if (domino == nullptr)
        {
            if (GetModel() != nullptr && object->GetModel() == GetModel())
                GetModel()->Delete(object->GetName());
            object->SetModel(nullptr, 0);
        }
        object->Release();
    }
    else if (hide != 0)
    {
        object->SetVisible(0, 1);
        object->SetAllowRayCollisions(0);
    }
    return 0;
}

CTxWorldObject* CTxBasicDominoSet::AddShape(const char* name, long groupID)
{
    auto* object = new CTxWorldObject();
    object->SetWorld(this);
    object->SetModel(GetModel(), 0);
    const CZelString base = name != nullptr ? name : "";
    object->SetName(base.GetString());
    EnsureUniqueName(object, base.GetString());
    object->SetEditorModule(GetEditorModule());
    object->CalculateBounds();
    object->SetNext(m_pWorldObjects);
    m_pWorldObjects = object; // the creation reference is the level's
    if (groupID != -1)
        object->SetGroup(GetGroup(groupID), 1);
    return object;
}

void CTxBasicDominoSet::EnsureAllModelObjects(int bodyType, int newGroup, int report)
{
    if (bodyType == 0 || GetModel() == nullptr)
        return;
    // The new group takes its id with its first object: a model with nothing new spends none.
    long groupID = -1;
    for (CZelVSubdivisionInfo* part = GetModel()->GetFirstSubdivision(); part != nullptr; part = part->GetNext())
    {
        // A copy: naming the object renames the part, whose own text goes.
        const CZelString name = part->GetName() != nullptr ? part->GetName() : "";
        if (name.IsEmpty() || GetObject(name.GetString(), nullptr, 0x7BA22AEu) != nullptr)
            continue;
        if (newGroup != 0 && groupID == -1)
            groupID = GetNewGroupID(1);
        CTxWorldObject* object = AddShape(name.GetString(), groupID);
        object->SetPhysicsBodyType(static_cast<ETXPhysicsBodyType>(bodyType), 1);
        if (report != 0)
            LogToConsoles(TX_MSG_WARNING,
                          "Object '%s' subdivision '%s' had no object of its own -- this has been corrected.",
                          GetName(), name.GetString());
    }
}
