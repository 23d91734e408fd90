// Internal: the checks request handlers run before they act, each throwing the code its
// failure answers with.
#pragma once

#include "CVRTAuthority.h"
#include "CVRTException.h"
#include "CVRTZone.h"
#include "vrtPermissions.h"
#include "vrtRuntime.h"

// The zone whose full dotted name the request carries (5 when there is none), held by hold
// so that it outlives a destruction by another thread while the handler uses it.
inline CVRTZone* vrtRequireZone(const char16_t* name, CVRTZoneHold& hold)
{
    hold.Reset(vrtZoneHoldExact(name));
    if (!hold.Get())
        throw CVRTException(VRT_ERR_ZONE_NOT_FOUND);
    return hold.Get();
}

// The zone's first authority serving the task (6 when there is none).
inline CVRTAuthority* vrtRequireAuthority(CVRTZone* zone, uint32_t task)
{
    CVRTAuthority* authority = zone->FindAuthority(task, 0);
    if (!authority)
        throw CVRTException(VRT_ERR_NO_TASK_AUTHORITY);
    return authority;
}

inline CVRTUser* vrtRequireUser(CVRTUser* user)
{
    if (!user)
        throw CVRTException(VRT_ERR_USER_NOT_FOUND);
    return user;
}

// The user's rights on the target include every bit of needed (1 otherwise). needed 0 asks
// only that some entry is found with some right.
inline uint32_t vrtRequireRight(const CVRTStore* target, CVRTUser* user, uint32_t needed)
{
    uint32_t rights = 0;
    if (!vrtPermissionLookupUser(target, user, &rights))
        throw CVRTException(VRT_ERR_ACCESS_DENIED);
    if (needed ? (rights & needed) != needed : rights == 0)
        throw CVRTException(VRT_ERR_ACCESS_DENIED);
    return rights;
}
