/*
 * Keeps the authorities of the process in a table by id, and runs a background catalog build for
 * each authority that is asked for one. An authority's changing fields (tasks, user data, last
 * pulse, catalog) are guarded by its own lock, while the table has a separate global one.
 * StartCatalog stores the settings and starts a thread, which reads them, builds the text and
 * publishes it unless StopCatalog came first. Destroying an authority stops its build before the
 * memory goes.
 */
#include "CVRTAuthority.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>

#include "CVRTException.h"
#include "CVRTThread.h"
#include "vrtContent.h"
#include "vrtGlobals.h"
#include "vrtGuard.h"
#include "vrtMutex.h"

namespace
{

// The authority table: owns every authority, found by id. Guarded by the authority-table
// lock of vrtInit.
struct AuthorityTable
{
    std::map<uint32_t, CVRTAuthority*> byId;
    // The next id to hand out. It moves past each id given, so an id is not reused until
    // vrtAuthorityClearAll resets it.
    uint32_t counter = 0;
};

AuthorityTable& Table()
{
    static AuthorityTable* table = new AuthorityTable; // outlives every static destructor
    return *table;
}

class TableLock
{
public:
    TableLock() : m_lock(vrtGlobalLock(VRT_LOCK_AUTHORITIES)) { vrtLockMutex(&m_lock); }
    ~TableLock() { vrtUnlockMutex(&m_lock); }

private:
    VRTMUTEX m_lock;
};

} // namespace

CVRTAuthority::CVRTAuthority(uint32_t id, CVRTZone* zone, uint16_t order, const CVRTAddress& address, uint8_t protocol,
                             uint16_t port, uint32_t lifetime, uint32_t tasks, const void* userData,
                             uint32_t userDataSize, const CVRTString& contentPath)
    : m_id(id), m_zone(zone), m_order(order), m_address(address), m_protocol(protocol), m_port(port), m_tasks(tasks),
      m_contentPath(contentPath), m_lifetime(lifetime), m_lastPulse(time(nullptr))
{
    // The destructor does not run when a constructor throws, so the lock and the user data are
    // released by hand below. SetUserData takes the lock, which must therefore exist first.
    vrtCreateMutex(&m_lock);
    if (!m_lock || !SetUserData(userData, userDataSize))
    {
        vrtDestroyMutex(&m_lock);
        free(m_userData);
        throw CVRTException(VRT_ERR_OUT_OF_MEMORY);
    }
}

CVRTAuthority::~CVRTAuthority()
{
    // The build thread works on this object's members and lock, so it has to end before either is
    // freed.
    StopCatalog();
    free(m_userData);
    vrtDestroyMutex(&m_lock);
}

uint32_t CVRTAuthority::GetTasks()
{
    CVRTMutexLock guard(&m_lock);
    return m_tasks;
}

void CVRTAuthority::SetTasks(uint32_t tasks)
{
    CVRTMutexLock guard(&m_lock);
    m_tasks = tasks;
}

const uint8_t* CVRTAuthority::GetUserData()
{
    CVRTMutexLock guard(&m_lock);
    return m_userData;
}

uint32_t CVRTAuthority::GetUserDataSize()
{
    CVRTMutexLock guard(&m_lock);
    return m_userDataSize;
}

// Null bytes or a size of 0 clear the data. The copy is made before the lock is taken, so a failed
// allocation returns false with the old data still in place.
bool CVRTAuthority::SetUserData(const void* bytes, uint32_t size)
{
    uint8_t* copy = nullptr;
    if (bytes && size)
    {
        copy = static_cast<uint8_t*>(malloc(size));
        if (!copy)
        {
            vrtSetLastError(VRT_ERR_OUT_OF_MEMORY);
            return false;
        }
        memcpy(copy, bytes, size);
    }
    else
        size = 0;
    CVRTMutexLock guard(&m_lock);
    free(m_userData);
    m_userData = copy;
    m_userDataSize = size;
    return true;
}

int64_t CVRTAuthority::GetLastPulse()
{
    CVRTMutexLock guard(&m_lock);
    return m_lastPulse;
}

void CVRTAuthority::SetLastPulse(int64_t seconds)
{
    CVRTMutexLock guard(&m_lock);
    m_lastPulse = seconds;
}

// The lifetime itself still counts as alive: with a lifetime of 60 and a last pulse at 1000, the
// authority is good at 1060 and expired at 1061.
bool CVRTAuthority::IsExpired(int64_t now)
{
    if (m_lifetime == VRT_LIFETIME_FOREVER)
        return false;
    return now - GetLastPulse() > static_cast<int64_t>(m_lifetime);
}

CVRTString CVRTAuthority::GetCatalog()
{
    CVRTMutexLock guard(&m_lock);
    return m_catalog;
}

void CVRTAuthority::SetCatalog(const CVRTString& text)
{
    CVRTMutexLock guard(&m_lock);
    m_catalog = text;
}

uint32_t CVRTAuthority::GetCatalogNumber()
{
    CVRTMutexLock guard(&m_lock);
    return m_catalogNumber;
}

CVRTString CVRTAuthority::GetCatalogRoot()
{
    CVRTMutexLock guard(&m_lock);
    return m_catalogRoot;
}

bool CVRTAuthority::GetCatalogFlag()
{
    CVRTMutexLock guard(&m_lock);
    return m_catalogRecursive;
}

// A request that arrives while a build is running is ignored, and its root, number and flag are
// dropped.
void CVRTAuthority::StartCatalog(const CVRTString& root, uint32_t number, bool recursive)
{
    CVRTThread* finished = nullptr;
    {
        CVRTMutexLock guard(&m_lock);
        if (m_catalogRunning)
            return;
        // Taken at once, so two requests never start two builds.
        m_catalogRunning = true;
        finished = m_catalogThread;
        m_catalogThread = nullptr;
    }
    // The last build has returned from its procedure; its thread only has to be joined.
    vrtDestroyThread(finished);
    // Created here but begun only further down, once the settings are stored, because
    // CatalogThread reads them as soon as it runs.
    CVRTThread* thread = vrtCreateThread(&CVRTAuthority::CatalogThread, this, false, false);
    {
        CVRTMutexLock guard(&m_lock);
        m_catalogRoot = root;
        m_catalogNumber = number;
        m_catalogRecursive = recursive;
        m_catalogStop = false;
        m_catalogThread = thread;
        if (!thread)
            m_catalogRunning = false;
    }
    if (thread && !thread->Begin())
    {
        // The thread never ran, so nothing else would clear the flag and later builds would be
        // turned away. The thread object stays recorded for the next StartCatalog or StopCatalog
        // to destroy.
        CVRTMutexLock guard(&m_lock);
        m_catalogRunning = false;
    }
}

void CVRTAuthority::StopCatalog()
{
    CVRTThread* thread;
    {
        CVRTMutexLock guard(&m_lock);
        thread = m_catalogThread;
        m_catalogThread = nullptr;
        m_catalogStop = true;
    }
    // Joined without the lock: the build takes the same lock to finish, so waiting while holding
    // it would deadlock.
    vrtDestroyThread(thread);
    CVRTMutexLock guard(&m_lock);
    m_catalogRunning = false;
}

uint32_t CVRTAuthority::CatalogThread(void* self)
{
    CVRTAuthority* authority = static_cast<CVRTAuthority*>(self);
    CVRTString root = authority->GetCatalogRoot();
    uint32_t number = authority->GetCatalogNumber();
    bool recursive = authority->GetCatalogFlag();
    authority->SetCatalog(CVRTString());
    // The builder gets the address of the stop flag, so StopCatalog can reach a build that is
    // already under way.
    CVRTString text = vrtContentBuildCatalog(root.GetString(), number, recursive, &authority->m_catalogStop);
    // The stop flag is tested and the text stored under one lock. StopCatalog sets the flag under
    // that lock too, so no catalog is published after it has done so.
    CVRTMutexLock guard(&authority->m_lock);
    // A stopped build publishes nothing.
    if (!authority->m_catalogStop)
        authority->m_catalog = text;
    authority->m_catalogRunning = false;
    return 0;
}

bool CVRTAuthority::HasEndpoint(const CVRTAddress& address, uint16_t port, uint8_t protocol) const
{
    if (port != m_port || protocol != m_protocol)
        return false;
    if (address.GetKind() == m_address.GetKind() && address.GetValueSize() == m_address.GetValueSize() &&
        (address.GetValueSize() == 0 || memcmp(address.GetValue(), m_address.GetValue(), address.GetValueSize()) == 0))
        return true;
    // Different spellings of one endpoint (a literal and a name) only match when neither
    // needs a lookup: comparing must not block on name resolution.
    return address.GetKind() == VRT_ADDRESS_IPV4 && m_address.GetKind() == VRT_ADDRESS_IPV4 &&
           vrtAddressEquals(&address, &m_address);
}

extern "C" {

CVRTAuthority* vrtAuthorityCreate(uint32_t requestedId, CVRTZone* zone, uint16_t order, const CVRTAddress* address,
                                  uint8_t protocol, uint16_t port, uint32_t lifetime, uint32_t tasks,
                                  const void* userData, uint32_t userDataSize, const char16_t* contentPath)
{
    return vrtGuard<CVRTAuthority*>(nullptr, [&]() -> CVRTAuthority* {
        if (!address)
            throw CVRTException(VRT_ERR_NULL_ARGUMENT);
        TableLock guard;
        AuthorityTable& table = Table();
        if (requestedId != 0 && requestedId > table.counter)
            table.counter = requestedId;
        // A requested id is honoured only if it is not below the counter. With the counter at 5, a
        // request for 9 gives 9 and leaves the counter at 10; a request for 3 after that gives 10.
        // The table lock is held from the choice to the insertion, so two callers cannot get the
        // same id.
        uint32_t id = table.counter;
        CVRTAuthority* authority = new CVRTAuthority(id, zone, order, *address, protocol, port, lifetime, tasks,
                                                     userData, userDataSize, CVRTString(contentPath));
        table.byId[id] = authority;
        ++table.counter;
        return authority;
    });
}

CVRTAuthority* vrtAuthorityFind(uint32_t id)
{
    TableLock guard;
    auto it = Table().byId.find(id);
    return it == Table().byId.end() ? nullptr : it->second;
}

void vrtAuthorityDestroy(CVRTAuthority* authority)
{
    if (!authority)
    {
        vrtSetLastError(VRT_ERR_NULL_ARGUMENT);
        return;
    }
    {
        TableLock guard;
        auto it = Table().byId.find(authority->GetID());
        // The entry is removed only if it is this very object, not another one stored under the
        // same id.
        if (it != Table().byId.end() && it->second == authority)
            Table().byId.erase(it);
    }
    // Deleted after the table lock is released, since the destructor may wait for a catalog build.
    delete authority;
}

void vrtAuthorityClearAll()
{
    std::map<uint32_t, CVRTAuthority*> all;
    {
        TableLock guard;
        // Taking the whole map out first empties the table in one step and lets the slow deletions
        // run without the table lock.
        all.swap(Table().byId);
        Table().counter = 0;
    }
    for (auto& entry : all)
        delete entry.second;
}

} // extern "C"
