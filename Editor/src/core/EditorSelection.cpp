/*
 * Answers questions about the selection from a SelectionContext: which domino set is active, which
 * of its objects are selected, and which point the cameras get as pivot. The selection queries go
 * through GetActiveDominoSet, so the editor mode decides where they look, and without a set they
 * report nothing selected.
 */
#include "EditorSelection.h"

#include "EditorCommands.h"
#include "EditorShared.h"
#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"

namespace editor
{
namespace
{
// The group the object stands for in the editor's mode, or null.
const CTxWorldObjectGroup* EffectiveGroup(const CTxWorldObject* object, const SelectionContext& context)
{
    if (context.ignoreGrouping)
        return nullptr;
    return context.editorMode == kModeContentPack ? object->GetTemplateGroup() : object->GetGroup();
}
} // namespace

CTxBasicDominoSet* GetActiveDominoSet(const SelectionContext& context)
{
    if (context.editorMode == kModeContentPack)
        return context.selectedTemplate;
    if (context.documentSet != nullptr)
        return context.documentSet;
    return TumbleMgr_GetActiveDominoSet();
}

std::uint32_t GetSelectedObjectCount(const SelectionContext& context)
{
    CTxBasicDominoSet* set = GetActiveDominoSet(context);
    return set != nullptr ? set->GetSelectedObjectCount() : 0;
}

CTxWorldObject* GetFirstSelectedObject(const SelectionContext& context, CTxWorldObjectIterator& iterator,
                                       std::uint32_t kinds)
{
    iterator.Clear();
    CTxBasicDominoSet* set = GetActiveDominoSet(context);
    return set != nullptr ? set->GetFirstSelectedObject(iterator, kinds) : nullptr;
}

CTxWorldObject* GetNextSelectedObject(const SelectionContext& context, CTxWorldObjectIterator& iterator)
{
    // The set is looked up again at each step, so the context must stay the same from
    // GetFirstSelectedObject to the end of the walk.
    CTxBasicDominoSet* set = GetActiveDominoSet(context);
    return set != nullptr ? set->GetNextSelectedObject(iterator) : nullptr;
}

int IsSingleObjectSelected(const SelectionContext& context)
{
    CTxWorldObjectIterator iterator;
    CTxWorldObject* first = GetFirstSelectedObject(context, iterator, kEditorSelectableKinds);
    // Finding a second object settles it, so the walk stops there. A lone object that stands for a
    // group also gives 0, unless ignoreGrouping is set.
    if (first == nullptr || GetNextSelectedObject(context, iterator) != nullptr)
        return 0;
    return EffectiveGroup(first, context) == nullptr ? 1 : 0;
}

VTriple GetFocusPivot(const CTxWorldObject* object, const SelectionContext& context)
{
    if (object == nullptr)
        return VTriple{0, 0, 0};
    const CTxWorldObjectGroup* group = EffectiveGroup(object, context);
    // A group that isn't selected itself leaves the pivot at the object's own center.
    if (group != nullptr && group->IsSelected())
        return group->GetCenter();
    return object->GetCenter();
}

void SetFocusObject(CTxWorldObject* object, const SelectionContext& context, bool mainWindowExists,
                    const std::function<void(const VTriple& pivot, int enabled)>& toPaneCameras)
{
    // Stored before the window check, so the focus is kept even when there are no cameras to tell.
    StoreFocusObject(object);
    if (!mainWindowExists || !toPaneCameras)
        return;
    toPaneCameras(GetFocusPivot(object, context), object != nullptr ? 1 : 0);
}

} // namespace editor
