/*
 * Flattens a zone tree into a byte buffer: WriteLevel handles one level of sub-zones and calls
 * itself for their children, and WriteAuthorities adds a zone's authority records when the flags
 * ask for them. Zones and authorities pass MayRead first, and a zone that fails it is left out
 * with its whole subtree. The entry point holds the zone-tree lock for the whole walk and each
 * zone's own lock is taken inside it, so keep that order.
 */
#include "vrtZoneListing.h"

#include <algorithm>
#include <cstring>

#include "CVRTAuthority.h"
#include "CVRTZone.h"
#include "vrtGlobals.h"
#include "vrtMutex.h"
#include "vrtPermissions.h"
#include "vrtServer.h"

namespace
{

void PutBytes(std::vector<uint8_t>& out, const void* bytes, size_t count)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    out.insert(out.end(), p, p + count);
}

// Low byte first whatever the host's byte order: value 0x0102 with size 2 appends 02 01. A size
// above 8 would shift too far.
void PutLE(std::vector<uint8_t>& out, uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

bool MayRead(const CVRTStore* target, CVRTUser* user)
{
    uint32_t rights = 0;
    // A failed lookup counts as no read right.
    return vrtPermissionLookupUser(target, user, &rights) && (rights & VRT_RIGHT_READ);
}

void WriteRecord(std::vector<uint8_t>& out, CVRTAuthority* authority)
{
    // The fixed part is 2 + 1 + 4 + 4 + 4 + 4 + 2 = 21 bytes.
    PutLE(out, authority->GetOrder(), 2);
    PutLE(out, authority->GetProtocol(), 1);
    PutLE(out, authority->GetLifetime(), 4);
    PutLE(out, static_cast<uint32_t>(authority->GetLastPulse()), 4);
    PutLE(out, authority->GetTasks(), 4);
    PutLE(out, 0, 4);
    PutLE(out, authority->GetPort(), 2);
    CVRTAddress address = authority->GetAddress();
    out.push_back(address.GetKind());
    // A missing value is filled with zeros at full size, so the fields after it keep their place.
    if (address.GetValue())
        PutBytes(out, address.GetValue(), address.GetValueSize());
    else
        out.resize(out.size() + address.GetValueSize(), 0);
    // Pulses replace the user data under the zone lock, which the caller holds.
    uint32_t size = authority->GetUserDataSize();
    PutLE(out, size, 4);
    if (size)
        PutBytes(out, authority->GetUserData(), size);
}

void WriteAuthorities(CVRTZone* zone, CVRTUser* user, std::vector<uint8_t>& out)
{
    // Collected first, because removing during the index walk would change the list being walked.
    std::vector<CVRTAuthority*> expired;
    int64_t now = vrtServerGetTime();
    {
        CVRTMutexLock guard(zone->GetLock());
        for (uint32_t i = 0; i < zone->GetAuthorityCount(); ++i)
            if (zone->GetAuthorityAt(i)->IsExpired(now))
                expired.push_back(zone->GetAuthorityAt(i));
    }
    // The lock was released in between, so an authority is destroyed only if this call took it
    // out.
    for (CVRTAuthority* authority : expired)
        if (zone->RemoveAuthority(authority))
            vrtAuthorityDestroy(authority);

    CVRTMutexLock guard(zone->GetLock());
    // The count is known only after the permission filter, so four bytes are reserved and patched
    // below. An index survives the buffer's reallocation; a pointer would not.
    size_t countAt = out.size();
    PutLE(out, 0, 4);
    uint32_t count = 0;
    for (uint32_t i = 0; i < zone->GetAuthorityCount(); ++i)
    {
        CVRTAuthority* authority = zone->GetAuthorityAt(i);
        if (!MayRead(authority, user))
            continue;
        WriteRecord(out, authority);
        ++count;
    }
    for (int i = 0; i < 4; ++i)
        out[countAt + i] = static_cast<uint8_t>(count >> (8 * i));
}

void WriteLevel(CVRTZone* parent, CVRTUser* user, uint32_t flags, std::vector<uint8_t>& out)
{
    for (uint32_t i = 0; i < parent->GetSubZoneCount(); ++i)
    {
        CVRTZone* zone = parent->GetSubZoneAt(i);
        if (!MayRead(zone, user))
            continue;
        const CVRTString& name = zone->GetName();
        PutBytes(out, name.GetString(), 2 * static_cast<size_t>(name.GetLength()));
        PutLE(out, 0, 2);
        if (flags & 0x01)
            WriteAuthorities(zone, user, out);
        // Counts sub-zones before the filter: if all are unreadable, 1 is followed directly by
        // 0xFF.
        if (zone->GetSubZoneCount() == 0)
        {
            out.push_back(0);
            continue;
        }
        out.push_back(1);
        WriteLevel(zone, user, flags, out);
        out.push_back(0xFF);
    }
}

} // namespace

void vrtZoneWriteTree(CVRTZone* parent, CVRTUser* user, uint32_t flags, std::vector<uint8_t>& out)
{
    if (!parent)
        return;
    // No zone of the walk can be destroyed meanwhile. The permission lookup takes no zone-tree
    // lock, so it may run under it (and under a zone's lock).
    VRTMUTEX tree = vrtGlobalLock(VRT_LOCK_ZONES);
    vrtLockMutex(&tree);
    // The lock is held by hand, so a throw, such as a failed allocation, must release it here.
    try
    {
        WriteLevel(parent, user, flags, out);
    }
    catch (...)
    {
        vrtUnlockMutex(&tree);
        throw;
    }
    vrtUnlockMutex(&tree);
}
