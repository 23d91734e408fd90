// Selection over a level's objects (one by one, by groups, within planes) and the lookup of checkpoints by key.
#include <initializer_list>

#include "TxBasicDominoSet.h"
#include "TxCheckpoint.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"

namespace
{

// The joint bit 0x20000 is not set in this mask, so counting and unselecting do not ask for
// joints.
constexpr std::uint32_t kSelectableMask = 0x7F923AFu;
constexpr std::uint32_t kJointHint = 0x20000u;

} // namespace

ZELDWORD CTxBasicDominoSet::GetSelectedObjectCount()
{
    ZELDWORD count = 0;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = GetFirstObject(kSelectableMask, iterator); object != nullptr;
         object = GetNextObject(iterator))
    {
        if (object->IsSelected() != 0)
            ++count;
    }
    return count;
}

// Start a walk here and continue it with GetNextSelectedObject on the same iterator until null.
// The caller's mask may name kinds outside kSelectableMask, so the walk need not agree with
// GetSelectedObjectCount.
CTxWorldObject* CTxBasicDominoSet::GetFirstSelectedObject(CTxWorldObjectIterator& iterator, std::uint32_t hintMask)
{
    CTxWorldObject* object = GetFirstObject(hintMask & ~kJointHint, iterator);
    while (object != nullptr && (object->IsSelected() == 0 || object->GetHint() == kJointHint))
        object = GetNextObject(iterator);
    return object;
}

CTxWorldObject* CTxBasicDominoSet::GetNextSelectedObject(CTxWorldObjectIterator& iterator)
{
    // The iterator does not carry the selection test, so it is repeated here and must stay the
    // same as in GetFirstSelectedObject.
    CTxWorldObject* object = GetNextObject(iterator);
    while (object != nullptr && (object->IsSelected() == 0 || object->GetHint() == kJointHint))
        object = GetNextObject(iterator);
    return object;
}

void CTxBasicDominoSet::UnselectAll()
{
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = GetFirstObject(kSelectableMask, iterator); object != nullptr;
         object = GetNextObject(iterator))
        object->Select(0);
    // Groups are told separately from the objects, in both the ordinary and the template list,
    // with all hint bits set.
    for (T_ZELArray<CTxWorldObjectGroup*>* groups : {GetGroupList(), GetTemplateGroupList()})
        for (ZELDWORD i = 0; i < groups->GetSize(); ++i)
            (*groups)[i]->Select(0, 0xFFFFFFFFu);
}

CTxCheckpoint* CTxBasicDominoSet::GetCheckpoint(unsigned char key)
{
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = GetFirstObject(TX_HINT_CHECKPOINT, iterator); object != nullptr;
         object = GetNextObject(iterator))
    {
        // The exact hint is what justifies the static_cast. If several checkpoints share a key,
        // the first in walk order is returned.
        if (object->GetHint() == TX_HINT_CHECKPOINT && static_cast<CTxCheckpoint*>(object)->GetKey() == key)
            return static_cast<CTxCheckpoint*>(object);
    }
    return nullptr;
}

// Selection is added to what is already selected; nothing is cleared first. With byGroup set, one
// object inside the planes is enough to select its group.
void CTxBasicDominoSet::SelectAllInBoundingPlanes(const Plane4* planes, int count, int byGroup, std::uint32_t hintMask)
{
    constexpr std::uint32_t kMachineTemplateHint = 0x1000u;
    CTxWorldObjectIterator iterator;
    // The two bits of 0xC00 are dropped for this walk only: 0xFFF becomes 0x3FF, while the groups
    // below still receive the full mask.
    for (CTxWorldObject* object = GetFirstObject(hintMask & ~0xC00u, iterator); object != nullptr;
         object = GetNextObject(iterator))
    {
        if (object->InBoundingPlanes(planes, count) == 0)
            continue;
        // In a level with the machine template hint the template group takes precedence over the
        // ordinary group. An object with no fitting group is selected alone.
        if (byGroup == 0)
            object->Select(1);
        else if ((GetHint() & kMachineTemplateHint) != 0 && object->GetTemplateGroup() != nullptr)
            object->GetTemplateGroup()->Select(1, hintMask);
        else if (object->GetGroup() != nullptr)
            object->GetGroup()->Select(1, hintMask);
        else
            object->Select(1);
    }
}
