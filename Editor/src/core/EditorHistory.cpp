/*
 * Records edits to a level so that they can be undone and redone. Entries other than
 * CUndoRedo_WorldObjects keep ObjectReferences (ids, names and keys) and look the objects up on
 * each run, because restored objects are new ones at new addresses. CUndoRedoTransaction groups
 * entries, undoing them in reverse and redoing them forwards, with selection entries last both
 * ways. When a deletion is undone, CUndoRedo_WorldObjects leaves a function in remapDomino with
 * which selection entries translate old domino ids. CUndoRedoStack holds a bounded number of
 * transactions.
 */
#include "EditorHistory.h"

#include <unordered_map>

#include "CEditorDoc.h"

#include <cstdlib>
#include <cstring>

#include "EditorSettings.h"
#include "TxBasicDominoSet.h"
#include "TxCheckpoint.h"
#include "TxDomino.h"
#include "TxDominoSet.h"
#include "TxMatrix.h"
#include "TxParrot.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"

namespace editor
{
namespace
{
constexpr const char* kCastShadowGroups = "CastShadowGroups";
constexpr const char* kUndoBoundKey = "MaxUndoRedoStackSize";

// Linear search for the first group with the id; a null list or an unknown id gives nullptr, and
// null slots are passed over.
CTxWorldObjectGroup* FindGroup(T_ZELArray<CTxWorldObjectGroup*>* list, std::int32_t id)
{
    if (list == nullptr)
        return nullptr;
    for (ZELDWORD i = 0; i < list->GetSize(); ++i)
    {
        CTxWorldObjectGroup* group = (*list)[i];
        if (group != nullptr && group->GetID() == id)
            return group;
    }
    return nullptr;
}

// An empty value stands for an absent property: CUndoRedo_Property then deletes the property
// instead of setting it.
bool IsEmpty(const CTxProperty& property)
{
    return property.GetValue().GetType() == TXVAR_EMPTY;
}

// Forbids repartitioning the shared domino model while shadow groups change on many objects,
// and repartitions once at the end.
class ShadowGroupHooks
{
public:
    // m_pSet stays null unless the property is kCastShadowGroups, which makes constructor and
    // destructor do nothing for other properties.
    ShadowGroupHooks(CTxBasicDominoSet* set, const CTxProperty& property)
        : m_pSet(std::strcmp(property.GetName(), kCastShadowGroups) == 0 ? set : nullptr)
    {
        if (m_pSet != nullptr)
            m_pSet->SetCanRepartitionDominoModel(0);
    }
    ~ShadowGroupHooks()
    {
        if (m_pSet == nullptr)
            return;
        // The ban has to be lifted before the repartition is requested.
        m_pSet->SetCanRepartitionDominoModel(1);
        m_pSet->RepartitionDominoModel();
    }
    // A copy's destructor would lift the ban early and repartition a second time.
    ShadowGroupHooks(const ShadowGroupHooks&) = delete;
    ShadowGroupHooks& operator=(const ShadowGroupHooks&) = delete;

private:
    CTxBasicDominoSet* m_pSet;
};

// Every target, objects then groups, as core objects.
std::vector<CTxObject*> Targets(const ObjectReferences& refs, CTxBasicDominoSet* set)
{
    // CUndoRedo_Property matches old values to this list by index, so the order must come out the
    // same for Redo and Undo.
    std::vector<CTxObject*> targets;
    for (CTxWorldObject* object : refs.ResolveObjects(set))
        targets.push_back(object);
    for (CTxWorldObjectGroup* group : refs.ResolveGroups(set))
        targets.push_back(group);
    return targets;
}
} // namespace

// ---- references ----

void ObjectReferences::AddObject(CTxWorldObject* object)
{
    if (object == nullptr)
        return;
    // An object goes into exactly one list, by what its lookup needs: id for dominoes, key for
    // checkpoints, name for parrots and the rest. A checkpoint must pass both the cast and the
    // hint test, otherwise it is kept by name.
    if (object->IsDomino())
        dominoIds.push_back(object->GetID());
    else if ((object->GetHint() & kHintParrot) != 0)
        parrotNames.emplace_back(object->GetName());
    else if (auto* checkpoint = dynamic_cast<CTxCheckpoint*>(object);
             checkpoint != nullptr && (object->GetHint() & kHintCheckpoint) != 0)
        checkpointKeys.push_back(checkpoint->GetKey());
    else
        objectNames.emplace_back(object->GetName());
}

void ObjectReferences::AddGroup(const CTxWorldObjectGroup* group)
{
    if (group != nullptr)
        groupIds.push_back(static_cast<std::int32_t>(group->GetID()));
}

std::size_t ObjectReferences::GetCount() const
{
    // Counts references, not distinct objects: a selected domino that also has the focus is in
    // dominoIds twice after a capture.
    return objectNames.size() + parrotNames.size() + checkpointKeys.size() + dominoIds.size() + groupIds.size();
}

void ObjectReferences::Clear()
{
    *this = ObjectReferences{};
}

namespace
{
// Dominoes by id as the level's GetDomino finds them (the first of that id); many ids are looked
// up in one walk of the level's dominoes instead of one walk each.
template <class Keep>
void ResolveDominoes(CTxBasicDominoSet* set, const std::vector<std::int32_t>& ids, Keep& keep)
{
    constexpr std::size_t kFewIds = 8;
    // Up to eight ids are looked up directly; from nine on, the map is built.
    if (ids.size() <= kFewIds)
    {
        for (std::int32_t id : ids)
            keep(set->GetDomino(id));
        return;
    }
    std::unordered_map<std::int32_t, CTxWorldObject*> byId;
    CTxWorldObjectIterator iterator;
    // emplace ignores an id that is already present, which is what keeps the first domino of that
    // id.
    for (CTxWorldObject* domino = set->GetFirstObject(TX_HINT_DOMINO, iterator); domino != nullptr;
         domino = set->GetNextObject(iterator))
        byId.emplace(domino->GetID(), domino);
    for (std::int32_t id : ids)
    {
        const auto found = byId.find(id);
        keep(found != byId.end() ? found->second : nullptr);
    }
}
} // namespace

// Returns just what still exists, so the result can be shorter than the references. The order goes
// by kind (named objects, dominoes, parrots, checkpoints), not by the order of the AddObject
// calls.
std::vector<CTxWorldObject*> ObjectReferences::ResolveObjects(CTxBasicDominoSet* set) const
{
    std::vector<CTxWorldObject*> objects;
    if (set == nullptr)
        return objects;
    auto keep = [&objects](CTxWorldObject* object) {
        if (object != nullptr)
            objects.push_back(object);
    };
    for (const std::string& name : objectNames)
        keep(set->GetObject(name.c_str(), nullptr, kEditorNamedKinds));
    ResolveDominoes(set, dominoIds, keep);
    // Parrots are looked up through CDominoSet; for a set of another type their names stay
    // unresolved.
    if (auto* level = dynamic_cast<CDominoSet*>(set))
        for (const std::string& name : parrotNames)
            keep(level->GetParrot(name.c_str()));
    for (unsigned char key : checkpointKeys)
        keep(set->GetCheckpoint(key));
    return objects;
}

std::vector<CTxWorldObjectGroup*> ObjectReferences::ResolveGroups(CTxBasicDominoSet* set) const
{
    std::vector<CTxWorldObjectGroup*> groups;
    if (set == nullptr)
        return groups;
    for (std::int32_t id : groupIds)
    {
        CTxWorldObjectGroup* group = FindGroup(set->GetGroupList(), id);
        if (group == nullptr)
            group = FindGroup(set->GetTemplateGroupList(), id);
        if (group != nullptr)
            groups.push_back(group);
    }
    return groups;
}

// ---- property ----

CUndoRedo_Property::CUndoRedo_Property(const std::vector<CTxWorldObject*>& objects, const CTxProperty& property)
    : m_New(property)
{
    for (CTxWorldObject* object : objects)
        m_Refs.AddObject(object);
}

CUndoRedo_Property::CUndoRedo_Property(const std::vector<CTxWorldObjectGroup*>& groups, const CTxProperty& property)
    : m_New(property)
{
    for (CTxWorldObjectGroup* group : groups)
        m_Refs.AddGroup(group);
}

// Saves the current values, then writes m_New to the targets. Undo has nothing to put back until
// this has run, since the constructors record only the references and the new value.
void CUndoRedo_Property::Redo(const HistoryContext& context)
{
    const std::vector<CTxObject*> targets = Targets(m_Refs, context.set);
    m_OldValues.clear();
    for (CTxObject* target : targets)
    {
        // Copied before anything is written, because the pointer leads to the target's own
        // property. A target without the property gets an entry too, which keeps m_OldValues
        // parallel to targets.
        CTxProperty* old = target->GetPropertyObject(m_New.GetName());
        m_OldValues.push_back(old != nullptr ? CTxProperty(*old) : CTxProperty(m_New.GetName()));
    }
    ShadowGroupHooks hooks(context.set, m_New);
    for (CTxObject* target : targets)
    {
        if (IsEmpty(m_New))
            target->DeleteProperty(m_New.GetName());
        else
            target->SetProperty(m_New);
    }
}

// Puts the saved values back by index, which relies on the same targets resolving as in Redo. The
// list is then emptied, and the next Redo records fresh values.
void CUndoRedo_Property::Undo(const HistoryContext& context)
{
    const std::vector<CTxObject*> targets = Targets(m_Refs, context.set);
    {
        ShadowGroupHooks hooks(context.set, m_New);
        for (std::size_t i = 0; i < targets.size() && i < m_OldValues.size(); ++i)
        {
            if (IsEmpty(m_OldValues[i]))
                targets[i]->DeleteProperty(m_OldValues[i].GetName());
            else
                targets[i]->SetProperty(m_OldValues[i]);
        }
    }
    m_OldValues.clear();
}

// ---- selection ----

CUndoRedo_Selection::CUndoRedo_Selection(const HistoryContext& context)
{
    // The state before the change is read here, so the entry must be built before the selection is
    // altered, and CaptureSelection called afterwards.
    m_FocusBefore = Capture(context, m_Before);
}

void CUndoRedo_Selection::CaptureSelection(const HistoryContext& context)
{
    // Capture appends, so without this a second call would pile the new selection onto the earlier
    // one.
    m_Refs.Clear();
    m_FocusAfter = Capture(context, m_Refs);
}

CUndoRedo_Selection::Focus CUndoRedo_Selection::Capture(const HistoryContext& context, ObjectReferences& into)
{
    Focus focus;
    CTxBasicDominoSet* set = context.set;
    if (set == nullptr)
        return focus;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = set->GetFirstSelectedObject(iterator, kEditorSelectableKinds); object != nullptr;
         object = set->GetNextSelectedObject(iterator))
        into.AddObject(object);
    for (T_ZELArray<CTxWorldObjectGroup*>* list : {set->GetGroupList(), set->GetTemplateGroupList()})
        for (ZELDWORD i = 0; list != nullptr && i < list->GetSize(); ++i)
            if ((*list)[i] != nullptr && (*list)[i]->IsSelected())
                into.AddGroup((*list)[i]);
    CTxWorldObject* object = context.getFocus ? context.getFocus() : nullptr;
    if (object == nullptr)
        return focus;
    if (object->IsDomino())
    {
        focus = {FocusKind::Domino, std::to_string(object->GetID())};
        // A focused domino joins the references even if it is not selected, so Apply selects it as
        // well; other kinds are kept as focus only.
        into.dominoIds.push_back(object->GetID());
    }
    else if ((object->GetHint() & kHintParrot) != 0)
        focus = {FocusKind::Parrot, object->GetName()};
    else if (auto* checkpoint = dynamic_cast<CTxCheckpoint*>(object);
             checkpoint != nullptr && (object->GetHint() & kHintCheckpoint) != 0)
        focus = {FocusKind::Checkpoint, std::string(1, static_cast<char>(checkpoint->GetKey()))};
    else
        focus = {FocusKind::Object, object->GetName()};
    return focus;
}

void CUndoRedo_Selection::Apply(const HistoryContext& context, const ObjectReferences& refs, const Focus& focus)
{
    CTxBasicDominoSet* set = context.set;
    if (set == nullptr)
        return;
    // Cleared first, so the result is the recorded selection and not a union with the current one.
    set->UnselectAll();
    // A copy, because remapping overwrites ids and the entry's own references must stay as
    // recorded for later runs.
    ObjectReferences now = refs;
    // The pointer can be set while the function behind it is still empty, as in an undo that
    // restored no deleted objects; ids are then used unchanged.
    const bool remap = context.remapDomino != nullptr && *context.remapDomino;
    if (remap)
        for (std::int32_t& id : now.dominoIds)
            id = (*context.remapDomino)(id);
    for (CTxWorldObject* object : now.ResolveObjects(set))
        object->Select(1);
    // Unlike ResolveGroups, this selects the id in both lists if both have it.
    for (std::int32_t id : refs.groupIds)
        for (T_ZELArray<CTxWorldObjectGroup*>* list : {set->GetGroupList(), set->GetTemplateGroupList()})
            if (CTxWorldObjectGroup* group = FindGroup(list, id))
                group->Select(1, 0xFFFFFFFFu);
    ObjectReferences focusRef;
    switch (focus.kind)
    {
    case FocusKind::Object: focusRef.objectNames.push_back(focus.text); break;
    case FocusKind::Parrot: focusRef.parrotNames.push_back(focus.text); break;
    case FocusKind::Checkpoint:
        // The key travels as one character: key 65 is stored as "A" and read back as 65. Key 0
        // still gives a string of length one, so it passes this test.
        if (!focus.text.empty())
            focusRef.checkpointKeys.push_back(static_cast<unsigned char>(focus.text[0]));
        break;
    case FocusKind::Domino:
    {
        std::int32_t id = static_cast<std::int32_t>(std::strtol(focus.text.c_str(), nullptr, 10));
        focusRef.dominoIds.push_back(remap ? (*context.remapDomino)(id) : id);
        break;
    }
    case FocusKind::None: break;
    }
    const std::vector<CTxWorldObject*> resolved = focusRef.ResolveObjects(set);
    // Called with nullptr too when there was no focus or its object cannot be found.
    if (context.setFocus)
        context.setFocus(resolved.empty() ? nullptr : resolved.front());
}

void CUndoRedo_Selection::Undo(const HistoryContext& context)
{
    Apply(context, m_Before, m_FocusBefore);
}

void CUndoRedo_Selection::Redo(const HistoryContext& context)
{
    Apply(context, m_Refs, m_FocusAfter);
}

// ---- topple link ----

CUndoRedo_ToppleConnect::CUndoRedo_ToppleConnect(std::int32_t first, std::int32_t second, bool removed)
    : m_bRemoved(removed)
{
    m_Refs.dominoIds = {first, second};
}

void CUndoRedo_ToppleConnect::Link(const HistoryContext& context, bool add) const
{
    if (context.set == nullptr || m_Refs.dominoIds.size() != 2)
        return;
    // Each domino lists the other as a neighbour, so both are looked up before either is changed;
    // if one is missing, no half link is made.
    auto* a = dynamic_cast<CTxDomino*>(context.set->GetDomino(m_Refs.dominoIds[0]));
    auto* b = dynamic_cast<CTxDomino*>(context.set->GetDomino(m_Refs.dominoIds[1]));
    if (a == nullptr || b == nullptr)
        return;
    if (add)
    {
        a->AddToppleNeighbor(m_Refs.dominoIds[1]);
        b->AddToppleNeighbor(m_Refs.dominoIds[0]);
    }
    else
    {
        a->RemoveToppleNeighbor(m_Refs.dominoIds[1]);
        b->RemoveToppleNeighbor(m_Refs.dominoIds[0]);
    }
}

void CUndoRedo_ToppleConnect::Undo(const HistoryContext& context)
{
    // Undoing a removal adds the link and undoing a creation removes it; Redo passes the opposite.
    Link(context, m_bRemoved);
}

void CUndoRedo_ToppleConnect::Redo(const HistoryContext& context)
{
    Link(context, !m_bRemoved);
}

// ---- matrices ----

CUndoRedo_Transform::CUndoRedo_Transform(const std::vector<CTxWorldObject*>& objects, const float delta[16],
                                         int transformType, int flag)
    : m_nType(transformType), m_nFlag(flag)
{
    for (CTxWorldObject* object : objects)
        m_Refs.AddObject(object);
    // sizeof has to name the member, because the delta parameter is really a pointer despite its
    // [16].
    std::memcpy(m_Delta, delta, sizeof(m_Delta));
    // Computed once for Undo, so delta must be invertible; a scale of zero on an axis, for
    // example, has no inverse.
    MatInvert(m_Delta, m_Inverse);
}

void CUndoRedo_Transform::Apply(const HistoryContext& context, const float matrix[16]) const
{
    CTxBasicDominoSet* set = context.set;
    if (set == nullptr)
        return;
    // Path recalculation is held off while the objects move and done once at the end. Code added
    // in between must not return early, or the set would be left with recalculation disabled.
    set->SetAllowRecalculateLaserPath(0);
    set->SetAllowRecalculateCircuitPaths(0);
    for (CTxWorldObject* object : m_Refs.ResolveObjects(set))
    {
        if (object->SupportsTransformType(m_nType) == 0)
            continue;
        if (object->IsDomino())
            object->Transform(matrix, m_nFlag);
        else
        {
            // The change is relative to the object's matrix at the time of the run: a move by
            // (2,0,0) is undone by a move of (-2,0,0), not by restoring a saved position.
            float product[16];
            MatMultiply(object->GetMatrix(), matrix, product);
            object->SetMatrix(product, m_nFlag);
        }
    }
    set->SetAllowRecalculateLaserPath(1);
    set->RecalculateLaserPaths();
    set->SetAllowRecalculateCircuitPaths(1);
    set->RecalculateCircuitPaths();
}

void CUndoRedo_Transform::Undo(const HistoryContext& context)
{
    Apply(context, m_Inverse);
}

void CUndoRedo_Transform::Redo(const HistoryContext& context)
{
    Apply(context, m_Delta);
}

CUndoRedo_SetMatrix::CUndoRedo_SetMatrix(CTxWorldObject* object, const float after[16], int flag) : m_nFlag(flag)
{
    m_Refs.AddObject(object);
    // Read at construction, so the entry must be built before the object gets its new matrix.
    // object must not be null here, although AddObject would accept that.
    std::memcpy(m_Before, object->GetMatrix(), sizeof(m_Before));
    std::memcpy(m_After, after, sizeof(m_After));
}

void CUndoRedo_SetMatrix::Apply(const HistoryContext& context, const float* matrix) const
{
    const std::vector<CTxWorldObject*> objects = m_Refs.ResolveObjects(context.set);
    // m_Refs holds at most one object; if it no longer resolves, the call has no effect.
    if (!objects.empty())
        objects.front()->SetMatrix(matrix, m_nFlag);
}

void CUndoRedo_SetMatrix::Undo(const HistoryContext& context)
{
    Apply(context, m_Before);
}

void CUndoRedo_SetMatrix::Redo(const HistoryContext& context)
{
    Apply(context, m_After);
}

CUndoRedo_SetTextureMatrix::CUndoRedo_SetTextureMatrix(CTxWorldObject* object, const float after[16],
                                                       unsigned long index)
    : m_nIndex(index)
{
    m_Refs.AddObject(object);
    const float* before = object->GetTextureMatrix(index);
    static constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // GetTextureMatrix can return null for this index; Undo then sets the identity.
    std::memcpy(m_Before, before != nullptr ? before : kIdentity, sizeof(m_Before));
    std::memcpy(m_After, after, sizeof(m_After));
}

void CUndoRedo_SetTextureMatrix::Apply(const HistoryContext& context, const float* matrix) const
{
    const std::vector<CTxWorldObject*> objects = m_Refs.ResolveObjects(context.set);
    if (!objects.empty())
        objects.front()->SetTextureMatrix(matrix, m_nIndex);
}

void CUndoRedo_SetTextureMatrix::Undo(const HistoryContext& context)
{
    Apply(context, m_Before);
}

void CUndoRedo_SetTextureMatrix::Redo(const HistoryContext& context)
{
    Apply(context, m_After);
}

// ---- created and deleted objects ----

CUndoRedo_WorldObjects::CUndoRedo_WorldObjects(const std::vector<CTxWorldObject*>& objects, bool deleted)
    : m_Live(objects), m_bDeleted(deleted)
{
    // A deletion entry must be built while the objects still exist: it notes the domino ids,
    // stores the objects and lets go of the pointers, but leaves the deleting to the caller. A
    // creation entry keeps its pointers in m_Live until Remove. Between calls the objects are thus
    // held in m_Live or in m_Stored, not in both.
    if (deleted)
    {
        for (CTxWorldObject* object : m_Live)
            if (object->IsDomino())
                m_DeletedDominoIds.push_back(object->GetID());
        m_Stored.Store(m_Live);
        m_Live.clear();
    }
}

void CUndoRedo_WorldObjects::Remove(const HistoryContext& context)
{
    if (context.doc == nullptr)
        return;
    // Stored before DeleteObjects, while the pointers in m_Live still lead to existing objects.
    m_Stored.Store(m_Live);
    context.doc->DeleteObjects(m_Live);
    m_Live.clear();
}

void CUndoRedo_WorldObjects::Restore(const HistoryContext& context)
{
    if (context.doc == nullptr || context.set == nullptr)
        return;
    // The restored objects are new, so m_Live takes their pointers, ready for the next Remove.
    m_Live = m_Stored.CopyInto(context.set, nullptr);
    m_Stored.Clear();
    if (!m_bDeleted || context.remapDomino == nullptr)
        return;
    std::vector<std::int32_t> newIds;
    // newIds is matched with m_DeletedDominoIds by position, which requires CopyInto to return the
    // dominoes in the order they were stored.
    for (CTxWorldObject* object : m_Live)
        if (object->IsDomino())
            newIds.push_back(object->GetID());
    // The lambda gets its own copies of both lists, so it does not refer back to this entry.
    const std::vector<std::int32_t> deleted = m_DeletedDominoIds;
    *context.remapDomino = [deleted, newIds](std::int32_t id) {
        // A deleted id maps to its restored domino's new id; other ids move down by the number of
        // deleted ids below them, on the basis that the numbering closed up after the deletion.
        // With deleted {3,5} and newIds {7,8}, 3 gives 7, 5 gives 8, 4 gives 3 and 6 gives 4.
        std::int32_t below = 0;
        for (std::size_t k = 0; k < deleted.size(); ++k)
        {
            if (deleted[k] == id)
                return k < newIds.size() ? newIds[k] : id;
            if (deleted[k] < id)
                ++below;
        }
        return id - below;
    };
}

void CUndoRedo_WorldObjects::Undo(const HistoryContext& context)
{
    if (m_bDeleted)
        Restore(context);
    else
        Remove(context);
}

void CUndoRedo_WorldObjects::Redo(const HistoryContext& context)
{
    if (m_bDeleted)
        Remove(context);
    else
        Restore(context);
}

// ---- transaction and stack ----

CUndoRedo* CUndoRedoTransaction::AddEntry(std::unique_ptr<CUndoRedo> entry)
{
    // The transaction takes ownership; the returned pointer is valid only while the transaction
    // keeps the entry.
    m_Entries.push_back(std::move(entry));
    return m_Entries.back().get();
}

int CUndoRedoTransaction::GetObjectCount() const
{
    int count = 0;
    for (const auto& entry : m_Entries)
        count += entry->GetObjectCount();
    return count;
}

void CUndoRedoTransaction::Undo(const HistoryContext& context)
{
    // A fresh remap for each undo, alive just for this call; run is a copy, so the caller's
    // context keeps its own remapDomino.
    std::function<std::int32_t(std::int32_t)> remap;
    HistoryContext run = context;
    run.remapDomino = &remap;
    // Reverse order, because later entries were made on the state that earlier ones left.
    // Selections wait for the second pass, when restored objects exist again and remap has been
    // filled.
    for (auto it = m_Entries.rbegin(); it != m_Entries.rend(); ++it)
        if (!(*it)->IsSelection())
            (*it)->Undo(run);
    for (auto it = m_Entries.rbegin(); it != m_Entries.rend(); ++it)
        if ((*it)->IsSelection())
            (*it)->Undo(run);
}

void CUndoRedoTransaction::Redo(const HistoryContext& context)
{
    // Selections again come last, so that recreated objects can be found and selected.
    for (const auto& entry : m_Entries)
        if (!entry->IsSelection())
            entry->Redo(context);
    for (const auto& entry : m_Entries)
        if (entry->IsSelection())
            entry->Redo(context);
}

std::uint32_t ReadUndoBound()
{
    const std::uint32_t bound = ReadEditorSysDWord(kUndoBoundKey, kDefaultUndoBound);
    // Keeps the setting between 1 and kMaxUndoBound, so 0 becomes 1. Push needs a bound of at
    // least 1: with 0 its loop would go on popping an empty queue.
    if (bound > kMaxUndoBound)
        return kMaxUndoBound;
    return bound < 1 ? 1 : bound;
}

void CUndoRedoStack::Push(std::unique_ptr<CUndoRedoTransaction> transaction)
{
    // Drops the oldest transactions to make room: with a bound of 3, pushing D onto A, B, C leaves
    // B, C, D.
    while (m_Items.size() >= m_nBound)
        m_Items.pop_front();
    m_Items.push_back(std::move(transaction));
}

std::unique_ptr<CUndoRedoTransaction> CUndoRedoStack::Pop()
{
    if (m_Items.empty())
        return nullptr;
    // Moved out before pop_back, which would otherwise destroy the transaction; ownership passes
    // to the caller.
    std::unique_ptr<CUndoRedoTransaction> top = std::move(m_Items.back());
    m_Items.pop_back();
    return top;
}

} // namespace editor
