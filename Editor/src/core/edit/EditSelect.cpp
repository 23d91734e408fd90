// Selection changes: each one "Selection" transaction whose entry holds the selection before and
// after; selecting never marks the document modified.
#include <memory>

#include "CEditorDoc.h"
#include "EditorShared.h"
#include "TxBasicDominoSet.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "edit/EditHosts.h"
#include "edit/EditOperations.h"
#include "EditStateAccess.h"

namespace editor
{

namespace
{
constexpr const char* kSelectionName = "Selection";
constexpr std::uint32_t kAllMembers = ~0u;

// Runs the change inside one "Selection" transaction, then tells the frame.
template <class Change>
void AsSelectionStep(const EditContext& context, Change change)
{
    // Without both a document and a set the change is not run at all.
    if (context.doc == nullptr || context.set == nullptr)
        return;
    CEditorDoc& doc = *context.doc;
    CUndoRedo_Selection* entry = nullptr;
    // Null means nothing can be recorded now; the change below still runs and the frame is still
    // told.
    const bool recording = doc.BeginTransaction(kSelectionName) != nullptr;
    // The entry is made before the change, while the context still holds the old selection. The
    // document owns it, and this raw pointer is used only until the transaction ends. The cast
    // relies on Record handing back the entry it was given.
    if (recording)
        entry = static_cast<CUndoRedo_Selection*>(
            doc.Record(std::make_unique<CUndoRedo_Selection>(doc.GetHistoryContext()), false));
    change(*context.set);
    // Takes the selection after the change, and has to do so before EndTransaction closes the
    // step.
    if (entry != nullptr)
        entry->CaptureSelection(doc.GetHistoryContext());
    if (recording)
        doc.EndTransaction();
    doc.NotifySelectionChanged();
}

CTxWorldObject* FirstSelected(CTxBasicDominoSet& set)
{
    CTxWorldObjectIterator iterator;
    return set.GetFirstSelectedObject(iterator, kEditorSelectableKinds);
}

// Copies the walk into a vector, so callers can select objects and whole groups without an open
// iterator.
std::vector<CTxWorldObject*> ObjectsOf(CTxBasicDominoSet& set, std::uint32_t kinds)
{
    std::vector<CTxWorldObject*> objects;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = set.GetFirstObject(kinds, iterator); object != nullptr;
         object = set.GetNextObject(iterator))
        objects.push_back(object);
    return objects;
}

// Elements that are not world objects are passed over, and an empty group counts as fully
// selected.
bool AllMembersSelected(CTxWorldObjectGroup& group)
{
    for (ZELDWORD i = 0; i < group.GetSize(); ++i)
    {
        auto* member = dynamic_cast<CTxWorldObject*>(group.GetElement(i));
        if (member != nullptr && member->IsSelected() == 0)
            return false;
    }
    return true;
}

// Flips each group by its own selected flag; a null list is allowed.
void ToggleGroups(T_ZELArray<CTxWorldObjectGroup*>* groups)
{
    if (groups == nullptr)
        return;
    for (ZELDWORD i = 0; i < groups->GetSize(); ++i)
    {
        CTxWorldObjectGroup* group = (*groups)[i];
        group->Select(group->IsSelected() != 0 ? 0 : 1, kAllMembers);
    }
}
} // namespace

void UnselectAll(const EditContext& context)
{
    AsSelectionStep(context, [](CTxBasicDominoSet& set) {
        set.UnselectAll();
        StoreFocusObject(nullptr);
    });
}

// Adds to the present selection without clearing it. The first object that passes the display test
// becomes the focus; if none does, the focus stays.
void SelectAll(const EditContext& context)
{
    AsSelectionStep(context, [&](CTxBasicDominoSet& set) {
        CTxWorldObject* first = nullptr;
        for (CTxWorldObject* object : ObjectsOf(set, kEditorSelectableKinds))
        {
            // Skips objects sharing no bit with the display flags: hint 0x4 against flags 0x3
            // gives 0.
            if ((object->GetHint() & context.displayFlags) == 0)
                continue;
            // One displayed member is enough to select its whole group. The ordinary group is
            // preferred over the template group.
            CTxWorldObjectGroup* group = object->GetGroup();
            if (group == nullptr)
                group = object->GetTemplateGroup();
            if (group != nullptr)
                group->Select(1, kAllMembers);
            else
                object->Select(1);
            if (first == nullptr)
                first = object;
        }
        if (first != nullptr)
            StoreFocusObject(first);
    });
}

// Replaces the selection. The mask serves directly as the kinds to walk, and no focus object
// remains.
void SelectKind(const EditContext& context, std::uint32_t hintMask)
{
    AsSelectionStep(context, [&](CTxBasicDominoSet& set) {
        set.UnselectAll();
        for (CTxWorldObject* object : ObjectsOf(set, hintMask))
            object->Select(1);
        StoreFocusObject(nullptr);
    });
}

void SelectObject(const EditContext& context, CTxWorldObject* object, bool select)
{
    if (object == nullptr)
        return;
    AsSelectionStep(context, [&](CTxBasicDominoSet& set) {
        object->Select(select ? 1 : 0);
        if (select)
            StoreFocusObject(object);
        else if (GetFocusObject() == object)
            StoreFocusObject(FirstSelected(set));
        CTxWorldObjectGroup* group = object->GetGroup();
        if (group == nullptr)
            group = object->GetTemplateGroup();
        // Brings the group's own flag in line with its members, so it must follow the object's
        // Select. With two of three members selected, adding the third gives 1; removing any one
        // gives 0.
        if (group != nullptr)
            group->SelectFlat(AllMembersSelected(*group) ? 1 : 0);
    });
}

void SelectGroup(const EditContext& context, CTxWorldObjectGroup* group, bool select)
{
    if (group == nullptr)
        return;
    AsSelectionStep(context, [&](CTxBasicDominoSet& set) {
        group->Select(select ? 1 : 0, kAllMembers);
        CTxWorldObject* focus = GetFocusObject();
        // A focus that is still selected is kept, and a null one stays null.
        if (focus == nullptr || focus->IsSelected() != 0)
            return;
        // The group's first element takes the focus, or null if the group is empty or that element
        // is no world object.
        if (select)
            StoreFocusObject(group->GetSize() > 0 ? dynamic_cast<CTxWorldObject*>(group->GetElement(ZELDWORD{0}))
                                                  : nullptr);
        else
            StoreFocusObject(FirstSelected(set));
    });
}

void InvertSelection(const EditContext& context)
{
    AsSelectionStep(context, [](CTxBasicDominoSet& set) {
        CTxWorldObject* first = nullptr;
        for (CTxWorldObject* object : ObjectsOf(set, kEditorSelectableKinds))
        {
            // Grouped objects are left to ToggleGroups below, which flips each group as a whole.
            // Flipping them here too would mix both changes.
            if (object->GetGroup() != nullptr || object->GetTemplateGroup() != nullptr)
                continue;
            object->Select(object->IsSelected() != 0 ? 0 : 1);
            if (first == nullptr && object->IsSelected() != 0)
                first = object;
        }
        if (first != nullptr)
            StoreFocusObject(first);
        ToggleGroups(set.GetGroupList());
        ToggleGroups(set.GetTemplateGroupList());
    });
}

// The order matters: clearing comes first so it cannot undo the request, then objects, then
// groups. The focus is stored and passed to the cameras inside the same step.
void ApplySelection(const EditContext& context, const SelectionRequest& request)
{
    AsSelectionStep(context, [&](CTxBasicDominoSet& set) {
        if (request.clearFirst)
            set.UnselectAll();
        for (const auto& [object, state] : request.objects)
            object->Select(state);
        for (const auto& [group, state] : request.groups)
            group->Select(state, kAllMembers);
        StoreFocusObject(request.focus);
        if (context.view != nullptr)
            context.view->FocusCameras(request.focus);
    });
}

void SetIgnoreGrouping(const EditContext& context, bool ignore)
{
    // The flag is set before the selection is dropped, so nothing selected under the old setting
    // carries over.
    if (context.state != nullptr)
        EditStateAccess::IgnoreGrouping(*context.state) = ignore;
    UnselectAll(context);
}

} // namespace editor
