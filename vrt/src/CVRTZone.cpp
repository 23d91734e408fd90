/*
 * Keeps one process-wide tree of named zones, where "a.b" is the zone a below the zone b. Each
 * zone has authorities, properties and a chat server made on demand. The tree lock guards the
 * links between zones, the hold counts and the root, while a zone's own lock guards what is stored
 * in it; code that needs both takes the tree lock first, as vrtZoneAdd does. Names are resolved by
 * recursion from the last label to the first. A zone destroyed while held leaves the tree at once
 * and is freed by the last vrtZoneRelease.
 */
#include "CVRTZone.h"

#include <sys/random.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "CVRTAuthority.h"
#include "CVRTChatServer.h"
#include "CVRTException.h"
#include "VRTVARIANT.h"
#include "vrtGlobals.h"
#include "vrtGuard.h"
#include "vrtMutex.h"

namespace
{

// A stored zone property: the value and the permission target that stands for it.
struct ZoneProperty : CVRTStore
{
    VRTVARIANT value;
};

} // namespace

// The maps and the vector hold plain pointers, so erasing an entry frees nothing; the zone's
// destructor deals with what is owned.
struct CVRTZone::Lists
{
    std::vector<CVRTAuthority*> authorities;        // ascending by order; not owned
    std::map<CVRTString, CVRTZone*> subZones;       // owned
    std::map<CVRTString, ZoneProperty*> properties; // owned
    CVRTChatServer* chat = nullptr;                 // owned
};

namespace
{

CVRTZone* g_root = nullptr;

// The zone-tree lock of vrtInit (none before it: then only one thread may use the tree).
class TreeLock
{
public:
    TreeLock() : m_lock(vrtGlobalLock(VRT_LOCK_ZONES)) { vrtLockMutex(&m_lock); }
    ~TreeLock() { vrtUnlockMutex(&m_lock); }

private:
    VRTMUTEX m_lock;
};

// Makes the root on first use. The caller holds the tree lock, or two threads could each make a
// root.
CVRTZone* Root()
{
    if (!g_root)
        g_root = new CVRTZone(CVRTString(u""), nullptr);
    return g_root;
}

// Accepts exactly one bit out of the lowest seven: 0x02 gives 1, while 0x03, 0x80 and 0 give -1.
int TaskIndex(uint32_t bit)
{
    for (int i = 0; i < 7; ++i)
        if (bit == (1u << i))
            return i;
    return -1;
}

bool IsQuote(char16_t c)
{
    return c == u'\'' || c == u'"';
}

// The parent part of a name, or null without a division.
const char16_t* ParentPart(const char16_t* name)
{
    uint8_t found = 0;
    const char16_t* rest = vrtZoneGetFirstDivision(name, &found);
    return found ? rest : nullptr;
}

// For "a.b.c" the recursion finds c below the root, then b below c, then a below b. A missing
// ancestor throws, but when only the first label is missing the result is null. It returns a child
// of some zone, not the root itself, and the caller holds the tree lock.
CVRTZone* FindExact(const char16_t* name)
{
    if (!name || !*name)
        throw CVRTException(VRT_ERR_NULL_ARGUMENT);
    CVRTZone* parent = Root();
    if (const char16_t* rest = ParentPart(name))
    {
        parent = *rest ? FindExact(rest) : nullptr;
        if (!parent)
            throw CVRTException(VRT_ERR_ZONE_NOT_FOUND);
    }
    return parent->FindSubZone(vrtZoneGetLabel(name));
}

} // namespace

CVRTZone::CVRTZone(const CVRTString& name, CVRTZone* parent)
    : m_key(MakeKey()), m_name(name), m_parent(parent), m_lists(new Lists)
{
    vrtCreateMutex(&m_lock);
    if (!m_lock)
    {
        // The destructor does not run for an object whose constructor throws, so the lists are
        // freed by hand.
        delete m_lists;
        throw CVRTException(VRT_ERR_OUT_OF_MEMORY);
    }
}

CVRTZone::~CVRTZone()
{
    // A child that is still held outlives this zone: Discard only cuts it loose, and its last
    // holder frees it.
    for (auto& entry : m_lists->subZones)
        Discard(entry.second);
    // The chat server lets go of the sessions still joined before it goes.
    delete m_lists->chat;
    for (auto& entry : m_lists->properties)
        delete entry.second;
    // Authorities are not owned, so they are left alive, but one that still points here must
    // forget the zone before it goes.
    for (CVRTAuthority* authority : m_lists->authorities)
        if (authority->GetZone() == this)
            authority->ForgetZone();
    delete m_lists;
    vrtDestroyMutex(&m_lock);
}

// The caller holds the tree lock, which guards m_holds, and has taken the zone out of its parent's
// map or is deleting that parent. A held zone keeps its own subzones until it is really deleted.
void CVRTZone::Discard(CVRTZone* zone)
{
    if (zone->m_holds == 0)
    {
        delete zone;
        return;
    }
    // Its parent goes first: the last holder finds no way back into the tree.
    zone->m_parent.store(nullptr, std::memory_order_release);
    zone->m_destroyed = true;
}

uint32_t CVRTZone::MakeKey()
{
    // The key is what lets a host change its zone: it must not be guessable.
    uint32_t key = 0;
    // Zero is not accepted as a key, so it can also mark a failed or short read, and both cases
    // simply draw again.
    while (key == 0)
    {
        if (getrandom(&key, sizeof(key), 0) != static_cast<ssize_t>(sizeof(key)))
            key = 0;
    }
    return key;
}

CVRTAuthority* CVRTZone::AddAuthority(uint32_t id, uint16_t order, const CVRTAddress& address, uint8_t protocol,
                                      uint16_t port, uint32_t lifetime, uint32_t tasks, uint32_t key,
                                      const void* userData, uint32_t userDataSize, const CVRTString& contentPath)
{
    CVRTMutexLock guard(&m_lock);
    std::vector<CVRTAuthority*>& list = m_lists->authorities;
    // A wrong key is refused only while some listed authority has a lifetime other than 0. An
    // empty list, or one with lifetimes of 0 alone, takes any key.
    if (key != m_key)
        for (CVRTAuthority* listed : list)
            if (listed->GetLifetime() != 0)
                throw CVRTException(VRT_ERR_ZONE_ID_MISMATCH);
    // A newer registration of the same authority or endpoint takes over its tasks.
    for (size_t i = 0; i < list.size();)
    {
        CVRTAuthority* listed = list[i];
        if (listed->GetID() == id || listed->HasEndpoint(address, port, protocol))
        {
            // A listed authority with tasks 0x07 keeps 0x05 when the new one brings 0x02, and
            // leaves the list when the new one brings 0x07.
            uint32_t left = listed->GetTasks() & ~tasks;
            listed->SetTasks(left);
            if (left == 0)
            {
                // The next entry slides into slot i, so i must not advance. The authority is only
                // unlisted here, not deleted.
                list.erase(list.begin() + static_cast<long>(i));
                continue;
            }
        }
        ++i;
    }
    CVRTAuthority* authority = vrtAuthorityCreate(id, this, order, &address, protocol, port, lifetime, tasks, userData,
                                                  userDataSize, contentPath.GetString());
    if (!authority)
        throw CVRTException(VRT_ERR_OUT_OF_MEMORY);
    size_t at = 0;
    // Stops at the first entry whose order is not lower, so the new one goes ahead of its equals:
    // order 2 added to 1, 2, 5 lands at index 1. Searches for a task walk from the front and so
    // meet the newest of equal order first.
    while (at < list.size() && list[at]->GetOrder() < order)
        ++at;
    list.insert(list.begin() + static_cast<long>(at), authority);
    return authority;
}

bool CVRTZone::RemoveAuthority(CVRTAuthority* authority)
{
    CVRTMutexLock guard(&m_lock);
    std::vector<CVRTAuthority*>& list = m_lists->authorities;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == authority)
        {
            // Only takes the pointer off the list; the authority itself lives on.
            list.erase(list.begin() + static_cast<long>(i));
            return true;
        }
    return false;
}

bool CVRTZone::GetProperty(const CVRTString& name, VRTVARIANT* value)
{
    CVRTMutexLock guard(&m_lock);
    auto it = m_lists->properties.find(name);
    if (it == m_lists->properties.end())
        return false;
    // The value is copied while the lock is held. A null value pointer just asks whether the
    // property exists.
    if (value)
        *value = VRTVARIANT(it->second->value);
    return true;
}

void CVRTZone::SetProperty(const CVRTString& name, const VRTVARIANT& value)
{
    VRTVARIANT copy(value);
    CVRTMutexLock guard(&m_lock);
    // Indexing the map adds a null pointer for a new name, which is filled in below. An existing
    // object is kept and only its value replaced, so a target returned earlier by
    // GetPropertyTarget stays the same one.
    ZoneProperty*& property = m_lists->properties[name];
    if (!property)
        property = new ZoneProperty;
    property->value = copy;
}

CVRTStore* CVRTZone::GetPropertyTarget(const CVRTString& name)
{
    CVRTMutexLock guard(&m_lock);
    auto it = m_lists->properties.find(name);
    return it == m_lists->properties.end() ? nullptr : it->second;
}

CVRTChatServer* CVRTZone::GetChatServer()
{
    // The name is made before the zone lock: it takes the zone-tree lock.
    char16_t fullName[512] = {};
    // Taking the tree lock while holding the zone lock would reverse the order used by vrtZoneAdd,
    // and the two could then block each other for good.
    vrtZoneGetFullName(this, fullName, 512);
    CVRTMutexLock guard(&m_lock);
    if (!m_lists->chat)
        m_lists->chat = new CVRTChatServer(CVRTString(fullName));
    return m_lists->chat;
}

// Returns the match with index n, counted from 0, where one shared bit is enough to match. The
// counter drops only on matches: with tasks 0x01, 0x02, 0x03, mask 0x02 and n = 1, the third entry
// is returned.
CVRTAuthority* CVRTZone::FindAuthority(uint32_t taskMask, uint32_t n)
{
    CVRTMutexLock guard(&m_lock);
    for (CVRTAuthority* listed : m_lists->authorities)
        if ((listed->GetTasks() & taskMask) != 0 && n-- == 0)
            return listed;
    return nullptr;
}

CVRTAuthority* CVRTZone::GetTaskAuthority(uint32_t taskBit)
{
    CVRTMutexLock guard(&m_lock);
    return LookupTaskAuthority(taskBit);
}

// Expects the zone lock to be held already, which lets GetContentPath use it inside its own lock.
CVRTAuthority* CVRTZone::LookupTaskAuthority(uint32_t taskBit)
{
    // The lists are short, so the first match is found by walking them rather than from a
    // cache that every task change would have to drop.
    if (TaskIndex(taskBit) < 0)
        return nullptr;
    for (CVRTAuthority* listed : m_lists->authorities)
        if (listed->GetTasks() & taskBit)
            return listed;
    return nullptr;
}

uint32_t CVRTZone::GetAuthorityCount()
{
    // Takes no lock, so a caller that pairs the count with GetAuthorityAt has to keep the list
    // from changing in between.
    return static_cast<uint32_t>(m_lists->authorities.size());
}

CVRTAuthority* CVRTZone::GetAuthorityAt(uint32_t index)
{
    return index < m_lists->authorities.size() ? m_lists->authorities[index] : nullptr;
}

CVRTString CVRTZone::GetContentPath()
{
    CVRTMutexLock guard(&m_lock);
    CVRTAuthority* content = LookupTaskAuthority(0x02);
    if (!content)
        throw CVRTException(VRT_ERR_NO_AUTHORITY);
    return content->GetContentPath();
}

// Looks one level down only and takes no lock; the lookups by name call it under the tree lock.
CVRTZone* CVRTZone::FindSubZone(const CVRTString& label) const
{
    auto it = m_lists->subZones.find(label);
    return it == m_lists->subZones.end() ? nullptr : it->second;
}

bool CVRTZone::AddSubZone(CVRTZone* zone)
{
    // The result is false for null or for a label already present, and the zone then stays with
    // the caller.
    return zone && m_lists->subZones.emplace(zone->GetName(), zone).second;
}

// Ownership passes to the caller; vrtZoneDestroy hands the zone on to Discard.
CVRTZone* CVRTZone::DetachSubZone(const CVRTString& label)
{
    auto it = m_lists->subZones.find(label);
    if (it == m_lists->subZones.end())
        return nullptr;
    CVRTZone* zone = it->second;
    m_lists->subZones.erase(it);
    return zone;
}

uint32_t CVRTZone::GetSubZoneCount() const
{
    return static_cast<uint32_t>(m_lists->subZones.size());
}

CVRTZone* CVRTZone::GetSubZoneAt(uint32_t index) const
{
    if (index >= m_lists->subZones.size())
        return nullptr;
    auto it = m_lists->subZones.begin();
    // Walks the map in label order, so adding or removing a subzone can shift the indexes of the
    // others.
    std::advance(it, index);
    return it->second;
}

CVRTString vrtZoneGetLabel(const char16_t* name)
{
    if (!name)
        return CVRTString(u"");
    uint8_t found = 0;
    const char16_t* rest = vrtZoneGetFirstDivision(name, &found);
    int length = 0;
    // In "a.b" the rest starts at offset 2, which leaves a label of length 1.
    if (found)
        length = static_cast<int>(rest - name) - 1; // before the dot
    else
        while (name[length])
            ++length;
    // Trailing dots do not count, so "a." has the same label as "a".
    while (length > 1 && name[length - 1] == u'.')
        --length;
    if (length == 1 && name[0] == u'.')
        length = 0; // "." names the top-level zone with the empty label
    return CVRTString(name, length);
}

// Creates missing ancestors too: "a.b.c" makes c, then b below it, then a. The caller holds the
// tree lock; vrtZoneFindOrCreateLocked takes it first.
CVRTZone* vrtZoneFindOrCreate(const char16_t* name)
{
    if (!name || !*name)
        throw CVRTException(VRT_ERR_NULL_ARGUMENT);
    CVRTZone* parent = Root();
    if (const char16_t* rest = ParentPart(name))
    {
        if (!*rest)
            throw CVRTException(VRT_ERR_BAD_VALUE);
        parent = vrtZoneFindOrCreate(rest);
    }
    CVRTString label = vrtZoneGetLabel(name);
    if (label.IsEmpty() && name[0] != u'.')
        throw CVRTException(VRT_ERR_BAD_VALUE);
    if (CVRTZone* zone = parent->FindSubZone(label))
        return zone;
    CVRTZone* zone = new CVRTZone(label, parent);
    parent->AddSubZone(zone);
    return zone;
}

CVRTZone* vrtZoneHoldExact(const char16_t* name)
{
    return vrtGuard<CVRTZone*>(nullptr, [&] {
        TreeLock guard;
        CVRTZone* zone = FindExact(name);
        // Lookup and count happen under one tree lock, so the zone cannot be destroyed between
        // them. Each hold needs one vrtZoneRelease.
        if (zone)
            ++zone->m_holds;
        return zone;
    });
}

CVRTZone* vrtZoneHoldParentExact(const char16_t* name)
{
    return vrtGuard<CVRTZone*>(nullptr, [&]() -> CVRTZone* {
        const char16_t* rest = ParentPart(name);
        if (!rest || !*rest)
            return nullptr;
        TreeLock guard;
        CVRTZone* zone = FindExact(rest);
        if (zone)
            ++zone->m_holds;
        return zone;
    });
}

void vrtZoneRelease(CVRTZone* zone)
{
    if (!zone)
        return;
    TreeLock guard;
    // Dropping the last hold frees the zone only if it was destroyed meanwhile; otherwise it stays
    // in the tree.
    if (--zone->m_holds == 0 && zone->m_destroyed)
        delete zone;
}

CVRTZone* vrtZoneFindOrCreateLocked(const char16_t* name)
{
    TreeLock guard;
    return vrtZoneFindOrCreate(name);
}

extern "C" {

// Returns the text after the first dot outside quotes: 'a.b'.c gives c. Without such a dot, found
// is 0 and the result points to the end of the name or its trailing dots.
const char16_t* vrtZoneGetFirstDivision(const char16_t* name, uint8_t* found)
{
    if (!found)
    {
        vrtSetLastError(VRT_ERR_NULL_ARGUMENT);
        return nullptr;
    }
    *found = 0;
    if (!name)
        return nullptr;
    int n = 0;
    while (name[n])
        ++n;
    while (n > 0 && name[n - 1] == u'.')
        --n; // dots at the very end are never divisions
    bool quoted = false;
    const char16_t* p = name;
    for (int j = 0; *p && j < n;)
    {
        char16_t c = *p;
        if (IsQuote(c))
        {
            // A quote next to one of its own kind is part of the text and does not open or close a
            // quoted stretch. Reading p[1] is fine because p[0] is not the closing zero.
            bool doubledNext = p[1] == c;
            bool doubledPrevious = p > name && p[-1] == c;
            if (!doubledNext && !doubledPrevious)
                quoted = !quoted;
        }
        else if (c == u'.' && !quoted)
        {
            *found = 1;
            return p + 1;
        }
        ++p;
        ++j;
    }
    return p;
}

CVRTZone* vrtZoneAdd(uint32_t requestedId, const char16_t* zoneName, uint16_t order, const CVRTAddress* address,
                     uint8_t protocol, uint16_t port, uint32_t lifetime, uint32_t tasks, const void* userData,
                     uint32_t userDataSize, const char16_t* contentPath)
{
    return vrtGuard<CVRTZone*>(nullptr, [&]() -> CVRTZone* {
        // Checked before the tree is touched, so a missing address does not leave a new zone
        // behind.
        if (!address)
            throw CVRTException(VRT_ERR_NULL_ARGUMENT);
        TreeLock guard;
        CVRTZone* zone = vrtZoneFindOrCreate(zoneName);
        // Passing the zone's own key means the key check in AddAuthority cannot refuse this call.
        zone->AddAuthority(requestedId, order, *address, protocol, port, lifetime, tasks, zone->GetKey(), userData,
                           userDataSize, CVRTString(contentPath ? contentPath : u""));
        vrtResetLastError();
        return zone;
    });
}

CVRTZone* vrtZoneFindExact(const char16_t* name)
{
    return vrtGuard<CVRTZone*>(nullptr, [&] {
        TreeLock guard;
        // No hold is taken, so the pointer is good only while nobody destroys the zone;
        // vrtZoneHoldExact is the form that keeps it alive.
        return FindExact(name);
    });
}

CVRTZone* vrtZoneParentFindExact(const char16_t* name)
{
    return vrtGuard<CVRTZone*>(nullptr, [&]() -> CVRTZone* {
        const char16_t* rest = ParentPart(name);
        if (!rest || !*rest)
            return nullptr;
        TreeLock guard;
        return FindExact(rest);
    });
}

char16_t* vrtZoneGetFullName(CVRTZone* zone, char16_t* buffer, uint32_t capacity)
{
    if (!zone || !buffer)
    {
        vrtSetLastError(VRT_ERR_NULL_ARGUMENT);
        if (buffer && capacity)
            buffer[0] = 0;
        return buffer;
    }
    if (capacity == 0)
        return buffer;
    CVRTString full;
    {
        TreeLock guard;
        // Climbs to the root, whose empty name adds nothing. A zone destroyed while held has no
        // parent any more and yields only its own label.
        for (CVRTZone* z = zone; z; z = z->GetParent())
            if (!z->GetName().IsEmpty())
            {
                full += z->GetName();
                full += '.';
            }
    }
    int length = full.GetLength();
    if (length > 0)
        --length; // the final dot
    // Cuts the name to leave room for the closing zero: "a.b" with capacity 3 becomes "a.".
    if (static_cast<uint32_t>(length) > capacity - 1)
        length = static_cast<int>(capacity - 1);
    const char16_t* text = full.GetString();
    for (int i = 0; i < length; ++i)
        buffer[i] = text[i];
    buffer[length] = 0;
    return buffer;
}

CVRTZone* vrtZoneGetRoot()
{
    return vrtGuard<CVRTZone*>(nullptr, [] {
        TreeLock guard;
        return Root();
    });
}

void vrtZoneDestroy(CVRTZone* zone)
{
    if (!zone)
    {
        vrtSetLastError(VRT_ERR_NULL_ARGUMENT);
        return;
    }
    vrtGuardVoid([&] {
        TreeLock guard;
        // The root sits in no parent's map, so it is deleted directly, and the next call to Root
        // makes a fresh one.
        if (zone == g_root)
        {
            delete g_root;
            g_root = nullptr;
            return;
        }
        // A zone already destroyed while held is only waiting for its last holder.
        if (zone->m_destroyed)
            return;
        // Detaching first means no lookup can find the zone again, even if a holder keeps it
        // alive.
        if (CVRTZone* parent = zone->GetParent())
            parent->DetachSubZone(zone->GetName());
        CVRTZone::Discard(zone);
    });
}

void vrtZoneClearAll()
{
    vrtGuardVoid([] {
        TreeLock guard;
        // Takes the whole tree down through the destructors, which spare zones that are still
        // held.
        delete g_root;
        g_root = nullptr;
    });
}

} // extern "C"
