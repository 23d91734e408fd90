// One service endpoint of a zone: an address, a protocol and a port that serve a set of
// tasks. Authorities live in the process-wide authority table (which owns them); zones only
// list them. Fields that change after creation are read and written under the authority's
// own lock.
#pragma once

#include "CVRTAddress.h"
#include "CVRTStore.h"
#include "CVRTString.h"
#include "vrtTypes.h"

class CVRTThread;
class CVRTZone;

// Lifetime value of an authority that never expires.
constexpr uint32_t VRT_LIFETIME_FOREVER = 0xFFFFFFFF;

class VRT_API CVRTAuthority : public CVRTStore
{
public:
    CVRTAuthority(uint32_t id, CVRTZone* zone, uint16_t order, const CVRTAddress& address, uint8_t protocol,
                  uint16_t port, uint32_t lifetime, uint32_t tasks, const void* userData, uint32_t userDataSize,
                  const CVRTString& contentPath);
    virtual ~CVRTAuthority();
    CVRTAuthority(const CVRTAuthority&) = delete;
    CVRTAuthority& operator=(const CVRTAuthority&) = delete;

    uint32_t GetID() const { return m_id; }
    // The zone it was created for; not owned, and gone once that zone is destroyed.
    CVRTZone* GetZone() const { return m_zone; }
    uint16_t GetOrder() const { return m_order; }
    CVRTAddress GetAddress() const { return m_address; }
    uint8_t GetProtocol() const { return m_protocol; }
    uint16_t GetPort() const { return m_port; }
    uint32_t GetLifetime() const { return m_lifetime; }
    CVRTString GetContentPath() const { return m_contentPath; }

    uint32_t GetTasks();
    void SetTasks(uint32_t tasks);
    // The block stays valid until the next SetUserData; callers that keep it copy it.
    const uint8_t* GetUserData();
    uint32_t GetUserDataSize();
    // Copies the bytes; a null source clears the data. False (error 4) when memory runs out.
    bool SetUserData(const void* bytes, uint32_t size);
    int64_t GetLastPulse();
    void SetLastPulse(int64_t seconds);
    // More seconds than the lifetime have passed since the last pulse.
    bool IsExpired(int64_t now);

    // Same endpoint: equal IPv4 addresses (or equal address values), port and protocol.
    bool HasEndpoint(const CVRTAddress& address, uint16_t port, uint8_t protocol) const;

    // Called by the zone when its list is destroyed before the authority.
    void ForgetZone() { m_zone = nullptr; }

    // The published catalogue of a content authority's folder (purpose 29): empty until a
    // build completes, and while one runs.
    CVRTString GetCatalog();
    void SetCatalog(const CVRTString& text);
    uint32_t GetCatalogNumber();
    CVRTString GetCatalogRoot();
    bool GetCatalogFlag();
    bool IsCatalogStopping() const { return m_catalogStop; }
    // Builds the catalogue of root on a thread of its own: number holds the catalogue's field
    // flags (vrtContent.h), recursive walks sub-folders. Does nothing while a build runs; a
    // finished build's thread is let go first, so the catalogue can be built again.
    void StartCatalog(const CVRTString& root, uint32_t number, bool recursive);
    // Stops a running build (its text is discarded) and waits for its thread.
    void StopCatalog();

protected:
    VRTMUTEX m_lock = nullptr;

private:
    uint32_t m_id;
    CVRTZone* m_zone;
    uint16_t m_order;
    CVRTAddress m_address;
    uint8_t m_protocol;
    uint16_t m_port;
    uint32_t m_tasks;
    uint8_t* m_userData = nullptr;
    uint32_t m_userDataSize = 0;
    CVRTString m_contentPath;
    uint32_t m_lifetime;
    int64_t m_lastPulse;
    CVRTString m_catalog;
    CVRTString m_catalogRoot;
    uint32_t m_catalogNumber = 0;
    bool m_catalogRecursive = false;
    bool m_catalogRunning = false;
    volatile bool m_catalogStop = false;
    CVRTThread* m_catalogThread = nullptr;

    static uint32_t CatalogThread(void* self);
};

extern "C" {

// Creates an authority and enters it in the table. A requested id above the table's counter
// moves the counter up; the new id is the counter, which then grows by one. Null and last
// error 4 on failure.
VRT_API CVRTAuthority* vrtAuthorityCreate(uint32_t requestedId, CVRTZone* zone, uint16_t order,
                                          const CVRTAddress* address, uint8_t protocol, uint16_t port,
                                          uint32_t lifetime, uint32_t tasks, const void* userData,
                                          uint32_t userDataSize, const char16_t* contentPath);
// The authority with that id, or null.
VRT_API CVRTAuthority* vrtAuthorityFind(uint32_t id);
// Removes the table entry and destroys the authority; the caller has taken it out of its
// zone's list before. Null sets last error 2.
VRT_API void vrtAuthorityDestroy(CVRTAuthority* authority);
// Destroys every authority (library teardown).
VRT_API void vrtAuthorityClearAll();

} // extern "C"
