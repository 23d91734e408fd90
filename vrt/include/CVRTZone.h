// The zone directory: a tree of named zones addressed by dotted names, leaf label first
// ("game.region" is the zone game under the top-level zone region). A label may hold dots
// when it is quoted with ' or "; a quote written twice stands for itself. A zone's stored
// name is its label exactly as written, quotes included. The tree has one unnamed root;
// "." names the top-level zone whose label is empty.
//
// The same directory runs inside client processes: a host registers its server as an
// authority of its home zone with vrtZoneAdd, and clients route each request to the home
// zone's authority for the request's task.
#pragma once

#include <atomic>

#include "CVRTAddress.h"
#include "CVRTStore.h"
#include "CVRTString.h"
#include "vrtTypes.h"

class CVRTAuthority;
class CVRTChatServer;
class CVRTUser;
struct VRTVARIANT;
class CVRTZone;

extern "C" VRT_API void vrtZoneDestroy(CVRTZone* zone);
VRT_API CVRTZone* vrtZoneHoldExact(const char16_t* name);
VRT_API CVRTZone* vrtZoneHoldParentExact(const char16_t* name);
VRT_API void vrtZoneRelease(CVRTZone* zone);

class VRT_API CVRTZone : public CVRTStore
{
public:
    CVRTZone(const CVRTString& name, CVRTZone* parent);
    // Destroys the sub-zones; the listed authorities stay in the authority table.
    virtual ~CVRTZone();
    CVRTZone(const CVRTZone&) = delete;
    CVRTZone& operator=(const CVRTZone&) = delete;

    uint32_t GetKey() const { return m_key; }
    const CVRTString& GetName() const { return m_name; }
    // Null once the zone has been destroyed while a request still held it.
    CVRTZone* GetParent() const { return m_parent.load(std::memory_order_acquire); }
    VRTMUTEX* GetLock() { return &m_lock; }

    // Under the zone lock. Throws CVRTException: 11 when key is not the zone's key while any
    // listed authority has a lifetime other than 0, 4 when the authority cannot be made.
    // Listed authorities with the same id or endpoint lose the new task bits (and leave the
    // list when none is left); the new one goes before the first of equal or greater order.
    CVRTAuthority* AddAuthority(uint32_t id, uint16_t order, const CVRTAddress& address, uint8_t protocol,
                                uint16_t port, uint32_t lifetime, uint32_t tasks, uint32_t key, const void* userData,
                                uint32_t userDataSize, const CVRTString& contentPath);
    // Takes the authority out of the list (it stays in the table). False when it was not
    // listed, so of two threads removing one authority only one goes on to destroy it.
    bool RemoveAuthority(CVRTAuthority* authority);
    // The n-th listed authority (from 0) whose tasks share a bit with the mask; null if none.
    CVRTAuthority* FindAuthority(uint32_t taskMask, uint32_t n);
    // The first listed authority whose tasks hold the bit; null when the value is not one of
    // the seven task bits or nothing serves it. Lookup* is for callers holding the zone lock.
    CVRTAuthority* GetTaskAuthority(uint32_t taskBit);
    CVRTAuthority* LookupTaskAuthority(uint32_t taskBit);
    uint32_t GetAuthorityCount();
    // The listed authority at index, or null; for walks under the zone lock.
    CVRTAuthority* GetAuthorityAt(uint32_t index);
    // The content path of the zone's content authority; throws 25 when there is none.
    CVRTString GetContentPath();

    // Sub-zones, under the zone-tree lock.
    CVRTZone* FindSubZone(const CVRTString& label) const;
    // Takes ownership; false when the label is taken.
    bool AddSubZone(CVRTZone* zone);
    // Detaches without destroying; null when absent.
    CVRTZone* DetachSubZone(const CVRTString& label);
    uint32_t GetSubZoneCount() const;
    // Sub-zones in ascending name order.
    CVRTZone* GetSubZoneAt(uint32_t index) const;

    static uint32_t MakeKey();

    // The zone's users, by exact name. AddUser throws CVRTException 13 when the name is taken
    // and 4 when the user cannot be made. FindUser gives null, with error 14 when the zone has
    // users but none of that name.
    CVRTUser* AddUser(uint32_t id, const CVRTString& name, const CVRTString& password, uint8_t flag,
                      const CVRTString& extraText);
    CVRTUser* FindUser(const CVRTString& name);
    // Named properties, under the zone lock. Each stored property is a permission target of
    // its own, which keeps its identity (and so its rights) when its value is replaced.
    bool GetProperty(const CVRTString& name, VRTVARIANT* value);
    void SetProperty(const CVRTString& name, const VRTVARIANT& value);
    // The property's permission target, or null when the zone has no property of that name.
    CVRTStore* GetPropertyTarget(const CVRTString& name);
    // The zone's chat server, made on first call and named after the zone's full name (at
    // most 511 characters). The zone's destruction destroys it.
    CVRTChatServer* GetChatServer();

    // Permission targets standing for creating sub-zones, properties and authorities here.
    CVRTStoreFactory* GetSubZoneFactory() { return &m_factories[0]; }
    CVRTStoreFactory* GetPropertyFactory() { return &m_factories[1]; }
    CVRTStoreFactory* GetAuthorityFactory() { return &m_factories[2]; }

private:
    struct Lists;
    friend CVRTZone* vrtZoneHoldExact(const char16_t* name);
    friend CVRTZone* vrtZoneHoldParentExact(const char16_t* name);
    friend void vrtZoneRelease(CVRTZone* zone);
    friend void vrtZoneDestroy(CVRTZone* zone);
    // Frees the zone, or, while a request holds it, leaves it detached for the last release.
    static void Discard(CVRTZone* zone);

    VRTMUTEX m_lock = nullptr;
    uint32_t m_key;
    CVRTString m_name;
    // Read without the zone-tree lock by permission lookups; cleared under it.
    std::atomic<CVRTZone*> m_parent;
    Lists* m_lists;
    CVRTStoreFactory m_factories[3];
    // Under the zone-tree lock: the requests using the zone, and whether it has been
    // destroyed (taken out of the tree) while one still did.
    uint32_t m_holds = 0;
    bool m_destroyed = false;
};

extern "C" {

// Finds or creates the zone (with its missing parent levels) and adds the authority with the
// zone's own key. requestedId 0 asks for none; address is copied; a null content path is
// empty. The zone, or null with the last error set (2 null or empty name or address, 3 a
// label that cannot be taken, 4 out of memory).
VRT_API CVRTZone* vrtZoneAdd(uint32_t requestedId, const char16_t* zoneName, uint16_t order, const CVRTAddress* address,
                             uint8_t protocol, uint16_t port, uint32_t lifetime, uint32_t tasks, const void* userData,
                             uint32_t userDataSize, const char16_t* contentPath);
// The zone with exactly this dotted name, or null (error 2 for null or empty, 5 when a parent
// level is missing; an unknown label sets nothing).
VRT_API CVRTZone* vrtZoneFindExact(const char16_t* name);
// The zone named by the part after the first division; null (no error) without a division.
VRT_API CVRTZone* vrtZoneParentFindExact(const char16_t* name);
// Just after the first unquoted dot that is not one of the trailing dots; found tells whether
// there was one. A null found sets error 2 and gives null.
VRT_API const char16_t* vrtZoneGetFirstDivision(const char16_t* name, uint8_t* found);
// The dotted name, leaf first, cut to capacity - 1 units; the buffer is returned.
VRT_API char16_t* vrtZoneGetFullName(CVRTZone* zone, char16_t* buffer, uint32_t capacity);
VRT_API CVRTZone* vrtZoneGetRoot();
// Detaches the zone from its parent and destroys it with its sub-zones; the root destroys
// the whole tree. Null sets error 2.
VRT_API void vrtZoneDestroy(CVRTZone* zone);
VRT_API void vrtZoneClearAll();

} // extern "C"

// Internal to the server: a request handler holds the zones it uses, so that a zone
// destroyed meanwhile (by another session or a console) leaves the tree at once but is freed
// only when its last holder lets go. Looked up as vrtZoneFindExact and
// vrtZoneParentFindExact do (same results and errors); a non-null zone must be released.
VRT_API CVRTZone* vrtZoneHoldExact(const char16_t* name);
VRT_API CVRTZone* vrtZoneHoldParentExact(const char16_t* name);
VRT_API void vrtZoneRelease(CVRTZone* zone);

// Holds a zone until the end of the scope.
class CVRTZoneHold
{
public:
    CVRTZoneHold() = default;
    explicit CVRTZoneHold(CVRTZone* held) : m_zone(held) {}
    ~CVRTZoneHold() { vrtZoneRelease(m_zone); }
    CVRTZoneHold(const CVRTZoneHold&) = delete;
    CVRTZoneHold& operator=(const CVRTZoneHold&) = delete;
    CVRTZone* Get() const { return m_zone; }
    // Lets go of the zone held so far and keeps this one.
    void Reset(CVRTZone* held)
    {
        vrtZoneRelease(m_zone);
        m_zone = held;
    }

private:
    CVRTZone* m_zone = nullptr;
};

// Internal to the library and its server: throw CVRTException (2, 3, 4, 5).
VRT_API CVRTZone* vrtZoneFindOrCreate(const char16_t* name);       // caller holds the zone-tree lock
VRT_API CVRTZone* vrtZoneFindOrCreateLocked(const char16_t* name); // takes it
// The label of a name: the text before its first division, less trailing dots while longer
// than one character.
VRT_API CVRTString vrtZoneGetLabel(const char16_t* name);
