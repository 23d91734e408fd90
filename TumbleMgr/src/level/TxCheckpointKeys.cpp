// The repair of checkpoint keys that more than one checkpoint of a level holds.
#include <cstring>

#include "TxBasicDominoSet.h"
#include "TxCheckpoint.h"
#include "TxWorldObjectIterator.h"

// Leaves each valid key with one checkpoint and gives the other holders new ones. The first pass
// fills a table of owners, so the second can hand out keys without taking one that a later
// checkpoint holds.
void CTxBasicDominoSet::FixInvalidCheckpointKeys(CTxCheckpoint* preferred)
{
    // A nested call during the repair returns at once.
    if (m_bFixingCheckpointKeys != 0)
        return;
    m_bFixingCheckpointKeys = 1;
    static const char kKeys[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    CTxWorldObject* owner[256] = {};
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = GetFirstObject(TX_HINT_CHECKPOINT, iterator); object != nullptr;
         object = GetNextObject(iterator))
    {
        // Fly-by points carry another hint and are left out.
        if (object->GetHint() != TX_HINT_CHECKPOINT)
            continue;
        const unsigned char key = static_cast<CTxCheckpoint*>(object)->GetKey();
        // The first holder wins unless preferred also has the key.
        if (CTxCheckpoint::IsValidKey(key) && (owner[key] == nullptr || object == preferred))
            owner[key] = object;
    }
    for (CTxWorldObject* object = GetFirstObject(TX_HINT_CHECKPOINT, iterator); object != nullptr;
         object = GetNextObject(iterator))
    {
        if (object->GetHint() != TX_HINT_CHECKPOINT)
            continue;
        auto* checkpoint = static_cast<CTxCheckpoint*>(object);
        const unsigned char key = checkpoint->GetKey();
        if (!CTxCheckpoint::IsValidKey(key) || owner[key] == object)
            continue;
        unsigned char free = 0;
        // With A and B owned, a second B becomes C; with all 36 taken, the key becomes 0.
        for (const char* k = kKeys; *k != '\0' && free == 0; ++k)
            if (owner[static_cast<unsigned char>(*k)] == nullptr)
                free = static_cast<unsigned char>(*k);
        checkpoint->SetKey(free);
        if (free != 0)
            owner[free] = object;
    }
    m_bFixingCheckpointKeys = 0;
}
