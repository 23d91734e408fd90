// Deleting whole kinds of objects through the document's one deletion, and grouping the
// selection into a new group.
#include "CEditorDoc.h"
#include "TxProperty.h"
#include "TxVariant.h"
#include "TxBasicDominoSet.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "TxWorldTypes.h"
#include "edit/EditOperations.h"

namespace editor
{
namespace
{
// A trigger box tied to a camera by this property is a parrot hop.
constexpr const char* kRelatedCameraProperty = "RelatedCamera";
constexpr int kModeLevel = 1;
constexpr int kModeMachineTemplates = 2;
constexpr std::uint32_t kAllKinds = ~0u;
constexpr int kAdvanceId = 1;
constexpr const char* kSmartSnappable = "SmartSnappable";
constexpr std::uint32_t kDominoKind = 1;

bool Ready(const EditContext& context)
{
    return context.doc != nullptr && context.set != nullptr;
}

// Returns the objects of the set that match the mask and pass keep. The list is complete before
// the caller deletes or changes anything, so the iterator never runs over a set that is being
// altered.
template <typename Keep>
std::vector<CTxWorldObject*> ObjectsOfKind(CTxBasicDominoSet& set, std::uint32_t hintMask, Keep keep)
{
    std::vector<CTxWorldObject*> objects;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = set.GetFirstObject(hintMask, iterator); object != nullptr;
         object = set.GetNextObject(iterator))
        if (keep(*object))
            objects.push_back(object);
    return objects;
}

// Trigger boxes and parrot hops share one hint, so the property tells them apart. Its presence
// alone decides; the value isn't looked at. With parrotHops false, the boxes lacking the property
// are deleted.
void DeleteTriggerBoxes(const EditContext& context, bool parrotHops)
{
    if (!Ready(context))
        return;
    context.doc->DeleteGroup(ObjectsOfKind(*context.set, TX_HINT_TRIGGER_BOX, [parrotHops](CTxWorldObject& object) {
        return (object.GetProperty(kRelatedCameraProperty) != nullptr) == parrotHops;
    }));
}
} // namespace

void DeleteAllOfKind(const EditContext& context, std::uint32_t hintMask)
{
    // A zero mask names no kind and is refused before the set is searched.
    if (!Ready(context) || hintMask == 0)
        return;
    context.doc->DeleteGroup(ObjectsOfKind(*context.set, hintMask, [](CTxWorldObject&) { return true; }));
}

void DeleteAllTriggers(const EditContext& context)
{
    DeleteTriggerBoxes(context, false);
}

void DeleteAllParrotHops(const EditContext& context)
{
    DeleteTriggerBoxes(context, true);
}

// Switches the property off instead of deleting dominoes. Those where it is missing, not a boolean
// or already off are left out of the change.
void DeleteAllSmartSnappingPoints(const EditContext& context)
{
    if (!Ready(context))
        return;
    const std::vector<CTxWorldObject*> snappable = ObjectsOfKind(*context.set, kDominoKind, [](CTxWorldObject& domino) {
        const CTxVariant* value = domino.GetProperty(kSmartSnappable);
        return value != nullptr && value->GetType() == TXVAR_BOOL && value->GetBool() != 0;
    });
    const int off = 0; // a plain int makes a boolean
    ChangeObjectProperty(context, CTxProperty(kSmartSnappable, CTxVariant(off)), snappable);
}

// Makes a group under a new ID, from the group list of the current mode, and moves the selection
// into it. Other modes give no group, and null is returned.
CTxWorldObjectGroup* GroupSelectedObjects(const EditContext& context)
{
    if (!Ready(context))
        return nullptr;
    CTxWorldObjectGroup* group = nullptr;
    if (context.editorMode == kModeLevel)
        group = context.set->GetGroup(context.set->GetNewGroupID(kAdvanceId));
    else if (context.editorMode == kModeMachineTemplates)
        group = context.set->GetTemplateGroup(context.set->GetNewTemplateGroupID(kAdvanceId));
    if (group == nullptr)
        return nullptr;
    AssignSelectionToGroup(context, group);
    // The bounds depend on the members, so they are worked out after the selection has been
    // assigned.
    group->CalculateBounds();
    group->Select(1, kAllKinds);
    return group;
}

} // namespace editor
