// Users, groups and the rights between permission holders and targets. The creating and
// finding functions set the last error and give null on failure; none of them throws.
#pragma once

#include "CVRTStore.h"
#include "vrtTypes.h"

class CVRTAuthority;
class CVRTGroup;
class CVRTUser;
class CVRTZone;

enum EVRTRight : uint32_t
{
    VRT_RIGHT_CONNECT = 0x01,
    VRT_RIGHT_READ = 0x02,
    VRT_RIGHT_WRITE = 0x04,
    VRT_RIGHT_CREATE = 0x08,
    VRT_RIGHT_DELETE = 0x10,
    VRT_RIGHT_GRANT = 0x20,
    VRT_RIGHTS_ALL = 0x7F,
};

extern "C" {

// Finds the zone (created with its parents when missing) and adds the user. A requested id
// above the counter moves the counter up; the user gets the counter, which then grows even
// when the zone refuses the user (13 name taken). Null with the last error on failure.
VRT_API CVRTUser* vrtUserCreate(uint32_t requestedId, const char16_t* name, const char16_t* password,
                                const char16_t* zoneName, uint8_t flag, const char16_t* extraText);
VRT_API CVRTUser* vrtUserFind(uint32_t id);
// "vrtroot" and "anonymous" of the zone "."; null (error 5 without that zone, 14 without the
// user).
VRT_API CVRTUser* vrtGetRootUser();
VRT_API CVRTUser* vrtGetAnonymousUser();

// Error 16 when the name is taken; ids count from 1.
VRT_API CVRTGroup* vrtGroupCreate(const char16_t* name);
// Null, with error 15 when groups exist but none of that name.
VRT_API CVRTGroup* vrtGroupFind(const char16_t* name);

// Replaces the consumer's rights on the target.
VRT_API void vrtPermissionSet(const CVRTStore* target, const CVRTConsumer* consumer, uint32_t rights);
// The root user holds every right everywhere; others hold their stored entry. False when
// either is null or there is no entry.
VRT_API bool vrtPermissionLookup(const CVRTStore* target, const CVRTConsumer* consumer, uint32_t* rights);
// The user's own entry, else the first of the user's groups (in the order they were joined)
// that has one; entries are never merged.
VRT_API bool vrtPermissionLookupUser(const CVRTStore* target, CVRTUser* user, uint32_t* rights);
// Group rights without the create right on the zone, authority or object itself; the full
// rights on the zone's sub-zone factory or the authority's zone's authority factory.
VRT_API void vrtPermissionSetZone(CVRTZone* zone, CVRTGroup* group, uint32_t rights);
VRT_API void vrtPermissionSetAuthority(CVRTAuthority* authority, CVRTGroup* group, uint32_t rights);
VRT_API void vrtPermissionSetObject(const CVRTStore* target, CVRTGroup* group, uint32_t rights);

// Frees the group table, then the user table (library teardown).
VRT_API void vrtUsersClearAll();

} // extern "C"
