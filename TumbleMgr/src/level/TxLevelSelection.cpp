// Selection over a level's objects and the lookup of checkpoints by key.
#include "TxBasicDominoSet.h"
#include "TxCheckpoint.h"
#include "TxWorldObjectIterator.h"

namespace
{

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

CTxWorldObject* CTxBasicDominoSet::GetFirstSelectedObject(CTxWorldObjectIterator& iterator, std::uint32_t hintMask)
{
    CTxWorldObject* object = GetFirstObject(hintMask & ~kJointHint, iterator);
    while (object != nullptr && (object->IsSelected() == 0 || object->GetHint() == kJointHint))
        object = GetNextObject(iterator);
    return object;
}

CTxWorldObject* CTxBasicDominoSet::GetNextSelectedObject(CTxWorldObjectIterator& iterator)
{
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
}

CTxCheckpoint* CTxBasicDominoSet::GetCheckpoint(unsigned char key)
{
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = GetFirstObject(TX_HINT_CHECKPOINT, iterator); object != nullptr;
         object = GetNextObject(iterator))
    {
        if (object->GetHint() == TX_HINT_CHECKPOINT && static_cast<CTxCheckpoint*>(object)->GetKey() == key)
            return static_cast<CTxCheckpoint*>(object);
    }
    return nullptr;
}
