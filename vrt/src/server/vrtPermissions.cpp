// The user, group and permission tables, and the zones' user maps.
#include "vrtPermissions.h"

#include <atomic>
#include <map>
#include <mutex>
#include <memory>
#include <new>

#include "CVRTAuthority.h"
#include "CVRTException.h"
#include "CVRTGroup.h"
#include "CVRTUser.h"
#include "CVRTZone.h"
#include "vrtGlobals.h"
#include "vrtGuard.h"
#include "vrtMutex.h"
#include "vrtServerInternal.h"

namespace
{

// Users, groups, their counters and the zones' user maps. Taken after a zone's lock, never
// before it.
std::mutex g_tableLock;
std::map<uint32_t, CVRTUser*> g_users;
uint32_t g_nextUserId = 0;
std::map<CVRTString, CVRTGroup*> g_groups;
bool g_groupsMade = false;
uint32_t g_nextGroupId = 1;
std::map<const CVRTStore*, std::map<CVRTString, CVRTUser*>> g_zoneUsers;

// Under the permission lock of vrtInit. Keyed by object identity; destroying either side
// removes its entries.
std::map<const CVRTStore*, std::map<const CVRTConsumer*, uint32_t>> g_permissions;

class PermissionLock
{
public:
    PermissionLock() : m_lock(vrtGlobalLock(VRT_LOCK_PERMISSIONS)) { vrtLockMutex(&m_lock); }
    ~PermissionLock() { vrtUnlockMutex(&m_lock); }

private:
    VRTMUTEX m_lock;
};

// Moves on whenever a zone's user map changes, so the built-in users can be remembered per
// thread: every request asks for the anonymous user.
std::atomic<uint64_t> g_userGeneration{1};

struct BuiltInCache
{
    uint64_t generation = 0;
    CVRTUser* user = nullptr;
    int error = 0;
};

// The zone "."'s user of that name, without touching the last error. The zone is found
// among the zones that have users, by its empty label under the root, so no zone-tree lock is
// taken: permission lookups run under that lock and under zones' locks, which come after it.
// A zone's label and parent never change, and a zone leaves this table before it is freed.
CVRTUser* FindBuiltInUser(const char16_t* name, int* error)
{
    std::lock_guard<std::mutex> guard(g_tableLock);
    bool topExists = false;
    for (auto& zone : g_zoneUsers)
    {
        const CVRTZone* candidate = dynamic_cast<const CVRTZone*>(zone.first);
        if (!candidate || !candidate->GetName().IsEmpty() || !candidate->GetParent() ||
            candidate->GetParent()->GetParent())
            continue;
        topExists = true;
        auto user = zone.second.find(CVRTString(name));
        if (user != zone.second.end())
            return user->second;
    }
    // A zone "." without users is told from a missing one by the exported lookups.
    *error = topExists ? VRT_ERR_USER_NOT_FOUND : VRT_ERR_ZONE_NOT_FOUND;
    return nullptr;
}

// The error of a built-in user's lookup for callers that hold no lock.
int BuiltInUserError(int error)
{
    if (error != VRT_ERR_ZONE_NOT_FOUND)
        return error;
    int saved = vrtGetLastError();
    bool topExists = vrtZoneFindExact(u".") != nullptr;
    vrtSetLastError(saved);
    return topExists ? VRT_ERR_USER_NOT_FOUND : VRT_ERR_ZONE_NOT_FOUND;
}

CVRTUser* BuiltInUser(const char16_t* name, int* error)
{
    static thread_local BuiltInCache anonymous, root;
    BuiltInCache& cache = name[0] == u'a' ? anonymous : root;
    uint64_t generation = g_userGeneration.load();
    if (cache.generation != generation)
    {
        cache.error = 0;
        cache.user = FindBuiltInUser(name, &cache.error);
        cache.generation = generation;
    }
    *error = cache.error;
    return cache.user;
}

bool IsRoot(const CVRTConsumer* consumer)
{
    const CVRTUser* user = dynamic_cast<const CVRTUser*>(consumer);
    if (!user)
        return false;
    int error = 0;
    return BuiltInUser(u"vrtroot", &error) == user;
}

bool StoredRights(const CVRTStore* target, const CVRTConsumer* consumer, uint32_t* rights)
{
    PermissionLock guard;
    auto entries = g_permissions.find(target);
    if (entries == g_permissions.end())
        return false;
    auto entry = entries->second.find(consumer);
    if (entry == entries->second.end())
        return false;
    *rights = entry->second;
    return true;
}

} // namespace

void vrtPermissionForgetTarget(const CVRTStore* target)
{
    {
        PermissionLock guard;
        g_permissions.erase(target);
    }
    // A destroyed zone's users stay in the user table without a zone.
    std::lock_guard<std::mutex> guard(g_tableLock);
    auto zone = g_zoneUsers.find(target);
    if (zone == g_zoneUsers.end())
        return;
    for (auto& user : zone->second)
        user.second->ForgetZone();
    g_zoneUsers.erase(zone);
    g_userGeneration.fetch_add(1);
}

void vrtPermissionForgetConsumer(const CVRTConsumer* consumer)
{
    PermissionLock guard;
    for (auto& entries : g_permissions)
        entries.second.erase(consumer);
}

CVRTUser* vrtServerAnonymousUser()
{
    int error = 0;
    return BuiltInUser(u"anonymous", &error);
}

CVRTUser* CVRTZone::AddUser(uint32_t id, const CVRTString& name, const CVRTString& password, uint8_t flag,
                            const CVRTString& extraText)
{
    auto taken = [&] {
        auto zone = g_zoneUsers.find(this);
        return zone != g_zoneUsers.end() && zone->second.count(name) != 0;
    };
    {
        std::lock_guard<std::mutex> guard(g_tableLock);
        if (taken())
            throw CVRTException(VRT_ERR_USER_EXISTS);
    }
    // The password is hashed before the zone is locked: a slow hash never holds up the
    // zone's logins and lookups.
    std::unique_ptr<CVRTUser> user(new (std::nothrow) CVRTUser(id, this, name, password, flag, extraText));
    if (!user)
        throw CVRTException(VRT_ERR_OUT_OF_MEMORY);
    {
        CVRTMutexLock zoneGuard(GetLock());
        std::lock_guard<std::mutex> guard(g_tableLock);
        // Another thread may have added the name meanwhile.
        if (!taken())
        {
            g_zoneUsers[this][name] = user.get();
            g_userGeneration.fetch_add(1);
            return user.release();
        }
    }
    throw CVRTException(VRT_ERR_USER_EXISTS);
}

CVRTUser* CVRTZone::FindUser(const CVRTString& name)
{
    CVRTMutexLock zoneGuard(GetLock());
    std::lock_guard<std::mutex> guard(g_tableLock);
    auto zone = g_zoneUsers.find(this);
    if (zone == g_zoneUsers.end() || zone->second.empty())
        return nullptr;
    auto user = zone->second.find(name);
    if (user == zone->second.end())
    {
        vrtSetLastError(VRT_ERR_USER_NOT_FOUND);
        return nullptr;
    }
    return user->second;
}

extern "C" {

CVRTUser* vrtUserCreate(uint32_t requestedId, const char16_t* name, const char16_t* password, const char16_t* zoneName,
                        uint8_t flag, const char16_t* extraText)
{
    return vrtGuard<CVRTUser*>(nullptr, [&]() -> CVRTUser* {
        if (!name || !zoneName)
            throw CVRTException(VRT_ERR_NULL_ARGUMENT);
        CVRTZone* zone = vrtZoneFindExact(zoneName);
        if (!zone)
            zone = vrtZoneFindOrCreateLocked(zoneName);
        uint32_t id;
        {
            std::lock_guard<std::mutex> guard(g_tableLock);
            if (requestedId != 0 && requestedId > g_nextUserId)
                g_nextUserId = requestedId;
            id = g_nextUserId++;
        }
        CVRTUser* user = zone->AddUser(id, CVRTString(name), CVRTString(password), flag, CVRTString(extraText));
        std::lock_guard<std::mutex> guard(g_tableLock);
        g_users[id] = user;
        return user;
    });
}

CVRTUser* vrtUserFind(uint32_t id)
{
    std::lock_guard<std::mutex> guard(g_tableLock);
    auto it = g_users.find(id);
    return it == g_users.end() ? nullptr : it->second;
}

CVRTUser* vrtGetRootUser()
{
    int error = 0;
    CVRTUser* user = FindBuiltInUser(u"vrtroot", &error);
    if (!user)
        vrtSetLastError(BuiltInUserError(error));
    return user;
}

CVRTUser* vrtGetAnonymousUser()
{
    int error = 0;
    CVRTUser* user = FindBuiltInUser(u"anonymous", &error);
    if (!user)
        vrtSetLastError(BuiltInUserError(error));
    return user;
}

CVRTGroup* vrtGroupCreate(const char16_t* name)
{
    return vrtGuard<CVRTGroup*>(nullptr, [&]() -> CVRTGroup* {
        if (!name)
            throw CVRTException(VRT_ERR_NULL_ARGUMENT);
        std::lock_guard<std::mutex> guard(g_tableLock);
        g_groupsMade = true;
        CVRTString key(name);
        if (g_groups.count(key))
            throw CVRTException(VRT_ERR_GROUP_EXISTS);
        CVRTGroup* group = new CVRTGroup(g_nextGroupId, key);
        ++g_nextGroupId;
        g_groups[key] = group;
        return group;
    });
}

CVRTGroup* vrtGroupFind(const char16_t* name)
{
    if (!name)
    {
        vrtSetLastError(VRT_ERR_NULL_ARGUMENT);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(g_tableLock);
    auto it = g_groups.find(CVRTString(name));
    if (it != g_groups.end())
        return it->second;
    if (g_groupsMade)
        vrtSetLastError(VRT_ERR_GROUP_NOT_FOUND);
    return nullptr;
}

void vrtPermissionSet(const CVRTStore* target, const CVRTConsumer* consumer, uint32_t rights)
{
    if (!target || !consumer)
    {
        vrtSetLastError(VRT_ERR_NULL_ARGUMENT);
        return;
    }
    vrtGuardVoid([&] {
        PermissionLock guard;
        g_permissions[target][consumer] = rights;
    });
}

bool vrtPermissionLookup(const CVRTStore* target, const CVRTConsumer* consumer, uint32_t* rights)
{
    if (!target || !consumer || !rights)
        return false;
    // The zone-tree lock (finding the root user) comes before the permission lock.
    if (IsRoot(consumer))
    {
        *rights = VRT_RIGHTS_ALL;
        return true;
    }
    return StoredRights(target, consumer, rights);
}

bool vrtPermissionLookupUser(const CVRTStore* target, CVRTUser* user, uint32_t* rights)
{
    if (!user)
        return false;
    if (vrtPermissionLookup(target, user, rights))
        return true;
    // One lock per group tried: the group list is walked outside the permission lock.
    uint32_t count = user->GetGroupCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        CVRTGroup* group = user->GetGroup(i);
        if (group && vrtPermissionLookup(target, group, rights))
            return true;
    }
    return false;
}

void vrtPermissionSetZone(CVRTZone* zone, CVRTGroup* group, uint32_t rights)
{
    if (!zone)
    {
        vrtSetLastError(VRT_ERR_NULL_ARGUMENT);
        return;
    }
    vrtPermissionSet(zone, group, rights & ~uint32_t(VRT_RIGHT_CREATE));
    vrtPermissionSet(zone->GetSubZoneFactory(), group, rights);
}

void vrtPermissionSetAuthority(CVRTAuthority* authority, CVRTGroup* group, uint32_t rights)
{
    if (!authority)
    {
        vrtSetLastError(VRT_ERR_NULL_ARGUMENT);
        return;
    }
    vrtPermissionSet(authority, group, rights & ~uint32_t(VRT_RIGHT_CREATE));
    if (CVRTZone* zone = authority->GetZone())
        vrtPermissionSet(zone->GetAuthorityFactory(), group, rights);
}

void vrtPermissionSetObject(const CVRTStore* target, CVRTGroup* group, uint32_t rights)
{
    vrtPermissionSet(target, group, rights & ~uint32_t(VRT_RIGHT_CREATE));
}

void vrtUsersClearAll()
{
    std::map<CVRTString, CVRTGroup*> groups;
    std::map<uint32_t, CVRTUser*> users;
    {
        std::lock_guard<std::mutex> guard(g_tableLock);
        groups.swap(g_groups);
        users.swap(g_users);
        g_zoneUsers.clear();
        g_nextUserId = 0;
        g_nextGroupId = 1;
        g_groupsMade = false;
        g_userGeneration.fetch_add(1);
    }
    for (auto& group : groups)
        delete group.second;
    for (auto& user : users)
        delete user.second;
}

} // extern "C"
