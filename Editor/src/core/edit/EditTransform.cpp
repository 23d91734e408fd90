// Moves recorded as "Transform" (or "Texture Transform"), the drag in progress, and topple links
// between dominoes.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "CEditorDoc.h"
#include "EditStateAccess.h"
#include "EditorShared.h"
#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxDomino.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "edit/EditHosts.h"
#include "edit/EditOperations.h"

namespace editor
{
namespace
{
constexpr const char* kTransformName = "Transform";
constexpr const char* kTextureTransformName = "Texture Transform";

// Records the entry in a transaction of that name, making its change first when asked, and
// tells the frame the structure changed.
void RecordMove(CEditorDoc& doc, const char* name, std::unique_ptr<CUndoRedo> entry, bool apply)
{
    // A null answer means no transaction is open. The change is still made and the frame still
    // told, but the entry is dropped at the end of the call and no undo step exists for it.
    const bool recording = doc.BeginTransaction(name) != nullptr;
    // With apply false the entry's change is not made here; the entry only goes on record, so the
    // caller must already have moved the objects.
    if (apply)
        entry->Redo(doc.GetHistoryContext());
    if (recording)
    {
        // Ownership passes to the document here, so the Redo above has to come first.
        doc.Record(std::move(entry), false);
        doc.EndTransaction();
    }
    doc.NotifyFrame(kChangedStructure);
}

// Sets visibility and ray collisions together, so an object hidden for a drag is not hit by rays
// either. SetDragMode calls it with 0 when a drag begins and with 1 to bring the same objects
// back.
void ShowDragged(std::vector<CTxWorldObject*>& dragged, int visible)
{
    for (CTxWorldObject* object : dragged)
    {
        object->SetVisible(visible, 1);
        object->SetAllowRayCollisions(visible);
    }
}
} // namespace

void TransformObjects(const EditContext& context, const std::vector<CTxWorldObject*>& objects, const float delta[16],
                      int transformType, int space, bool apply)
{
    if (context.doc == nullptr || delta == nullptr)
        return;
    // One entry covers the whole list, so a single undo step takes back the move of several
    // objects.
    RecordMove(*context.doc, kTransformName,
               std::make_unique<CUndoRedo_Transform>(objects, delta, transformType, space), apply);
    // The focus is stored and the cameras follow it only after the move. TransformObject, which
    // moves a single object, does neither.
    StoreFocusObject(GetFocusObject());
    if (context.view != nullptr)
        context.view->FocusCameras(GetFocusObject());
}

void TransformObject(const EditContext& context, CTxWorldObject* object, const float delta[16], int transformType,
                     int space, bool apply)
{
    if (context.doc == nullptr || object == nullptr || delta == nullptr)
        return;
    RecordMove(*context.doc, kTransformName,
               std::make_unique<CUndoRedo_Transform>(std::vector<CTxWorldObject*>{object}, delta, transformType, space),
               apply);
}

void SetObjectMatrix(const EditContext& context, CTxWorldObject* object, const float matrix[16], int flag, bool apply)
{
    if (context.doc == nullptr || object == nullptr || matrix == nullptr)
        return;
    // Sets an absolute matrix, unlike the delta of the transforms above, yet is recorded under the
    // same transaction name.
    RecordMove(*context.doc, kTransformName, std::make_unique<CUndoRedo_SetMatrix>(object, matrix, flag), apply);
}

void SetObjectTextureMatrix(const EditContext& context, CTxWorldObject* object, const float matrix[16],
                            unsigned long layer, bool apply)
{
    if (context.doc == nullptr || object == nullptr || matrix == nullptr)
        return;
    RecordMove(*context.doc, kTextureTransformName, std::make_unique<CUndoRedo_SetTextureMatrix>(object, matrix, layer),
               apply);
}

// Sets the matrix directly, without a transaction or a notice to the frame. Answers 1 when the
// matrix was set and 0 when the object does not support the transform type or a pointer is null.
int SetMatrixIfSupported(CTxWorldObject* object, const float matrix[16], int transformType, int flag)
{
    if (object == nullptr || matrix == nullptr || object->SupportsTransformType(transformType) == 0)
        return 0;
    object->SetMatrix(matrix, flag);
    return 1;
}

// Starts or ends a drag. Each call first gives back what the previous drag hid, then, when
// enabled, gathers the selection and what rides on it, hides those objects and stores the anchor.
// The drag flag stays true only when at least one selected object can be picked up.
void SetDragMode(const EditContext& context, bool enable, const VTriple* anchor)
{
    if (context.state == nullptr)
        return;
    CEditorEditState& state = *context.state;
    std::vector<CTxWorldObject*>& dragged = EditStateAccess::Dragged(state);
    // Must run before the list is cleared, since the list is the record used here of which objects
    // were hidden.
    ShowDragged(dragged, 1);
    dragged.clear();
    EditStateAccess::Dragging(state) = enable;
    // Without a domino set there is no selection to gather, so a request to start ends like a
    // request to stop.
    if (!enable || context.set == nullptr)
    {
        EditStateAccess::Dragging(state) = false;
        return;
    }
    // Works only as a gathering place for the related-object searches and the bounds; the state
    // keeps plain object pointers, not this group.
    CTxWorldObjectGroup group(0, nullptr);
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = context.set->GetFirstSelectedObject(iterator, kEditorSelectableKinds);
         object != nullptr; object = context.set->GetNextSelectedObject(iterator))
        if (object->GetEditorCanPickUp() != 0)
            group.AddElement(object, 0);
    // Tested before related objects are added, so the selection itself has to supply something to
    // drag.
    if (group.GetSize() == 0)
    {
        EditStateAccess::Dragging(state) = false;
        return;
    }
    // What rides on the dragged objects comes along: the dominoes resting on them and the wire
    // points hanging on them as the frame's switches say, the pulley points always.
    if (context.moveDominoesWithPlatforms)
        group.EnsureRelatedDominoesInGroup(1);
    if (context.moveWirePointsWithPlatforms)
        group.EnsureRelatedWirePointsInGroup(1);
    group.EnsureRelatedPulleyPointsInGroup(1);
    // Computed after the riders joined, so the bounds take them in as well.
    group.CalculateBounds();
    // The group can hold more than the selection by now. Elements that are not world objects are
    // skipped.
    for (ZELDWORD i = 0; i < group.GetSize(); ++i)
        if (auto* member = dynamic_cast<CTxWorldObject*>(group.GetElement(i)))
            dragged.push_back(member);
    ShowDragged(dragged, 0);
    // A given anchor is copied as it is, and the stored minimum and maximum are left alone.
    if (anchor != nullptr)
        EditStateAccess::Anchor(state) = *anchor;
    else
    {
        VTriple& low = EditStateAccess::Minimum(state);
        VTriple& high = EditStateAccess::Maximum(state);
        group.GetBounds(low, high);
        // The anchor is the middle of the bounds in x and z at their lowest y. Bounds from (0, 1,
        // 0) to (4, 3, 6) give (2, 1, 3).
        EditStateAccess::Anchor(state) = VTriple{(low.x + high.x) / 2, low.y, (low.z + high.z) / 2};
    }
    // Takes elements from the front until none is left, so the local group is empty when it goes
    // out of scope. The dragged list has its own pointers by then.
    while (group.GetSize() > 0)
        group.RemoveElement(ZELDWORD{0}, 0);
}

std::string ToppleTransactionName(bool connect, std::int32_t first, std::int32_t second)
{
    char name[64];
    // The smaller id comes first, so the name does not depend on the order of the pair: connecting
    // 7 and 3 gives "Connect Dominoes 3 and 7". The longest text, with two ids of eleven
    // characters, fits the 64 bytes.
    std::snprintf(name, sizeof(name), "%s Dominoes %d and %d", connect ? "Connect" : "Disconnect",
                  std::min(first, second), std::max(first, second));
    return name;
}

// Unlike the moves, the link change is made in every call that passes the null checks, and the
// frame gets no structure notice from here.
void ConnectDominoes(const EditContext& context, CTxDomino* first, CTxDomino* second, bool connect)
{
    if (context.doc == nullptr || first == nullptr || second == nullptr)
        return;
    CEditorDoc& doc = *context.doc;
    const bool recording =
        doc.BeginTransaction(ToppleTransactionName(connect, first->GetID(), second->GetID())) != nullptr;
    // The entry is built from ids, not pointers. Its last argument is the reverse of connect: true
    // when the link is to be taken away.
    auto entry = std::make_unique<CUndoRedo_ToppleConnect>(first->GetID(), second->GetID(), !connect);
    entry->Redo(doc.GetHistoryContext());
    if (recording)
    {
        doc.Record(std::move(entry), false);
        doc.EndTransaction();
    }
}

void ClearSelectedToppleLinks(const EditContext& context)
{
    if (context.doc == nullptr || context.set == nullptr)
        return;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = context.set->GetFirstSelectedObject(iterator, kEditorSelectableKinds);
         object != nullptr; object = context.set->GetNextSelectedObject(iterator))
        if (object->IsDomino() != 0)
            static_cast<CTxDomino*>(object)->ClearToppleNeighbors();
    // The links were cleared without an undo entry, so the recorded steps no longer match the
    // document and are dropped. This also happens when no domino was selected.
    context.doc->ClearUndoRedo();
    context.doc->SetModified();
}

void SetOverheadCameraMatrix(const EditContext& context, const float matrix[16])
{
    if (context.doc == nullptr || context.set == nullptr || matrix == nullptr)
        return;
    // The matrix goes to whichever set is active, so this set is made active for the one call and
    // the previous one is put back afterwards.
    CTxBasicDominoSet* previous = TumbleMgr_GetActiveDominoSet();
    TumbleMgr_SetActiveDominoSet(context.set);
    TumbleMgr_SetOverheadCameraMatrix(matrix);
    TumbleMgr_SetActiveDominoSet(previous);
    context.doc->ClearUndoRedo();
    context.doc->SetModified();
}

} // namespace editor
