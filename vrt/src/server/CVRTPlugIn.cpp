/*
 * Keeps a plug-in's console connections and name under one lock, and its last error separately for
 * each thread. Connect hands out the id that Disconnect and Execute look up; an unknown id fails
 * and sets the calling thread's last error. Errors are filed under the plug-in's serial number, so
 * threads do not overwrite each other's.
 */
#include "CVRTPlugIn.h"

#include <atomic>
#include <map>
#include <utility>
#include <vector>

#include "vrtMutex.h"

namespace
{

// Serials are not reused, so an entry left by a destroyed plug-in cannot pass for a new one at the
// same address.
std::atomic<uint64_t> g_nextSerial{1};

// This thread's last error on each plug-in it has failed on, by serial, latest last. A
// thread that has met more plug-ins forgets the one it failed on longest ago.
constexpr size_t kRememberedPlugIns = 32;
thread_local std::vector<std::pair<uint64_t, uint32_t>> t_lastErrors;

} // namespace

struct CVRTPlugIn::Connections
{
    std::map<uint32_t, CVRTConsole*> byId;
};

CVRTPlugIn::CVRTPlugIn(void* module, uint32_t reserved)
    : m_connections(new Connections), m_module(module), m_serial(g_nextSerial.fetch_add(1))
{
    vrtCreateMutex(&m_lock);
}

CVRTPlugIn::~CVRTPlugIn()
{
    // Frees the map alone; the consoles it points to are not deleted.
    delete m_connections;
    vrtDestroyMutex(&m_lock);
}

void CVRTPlugIn::SetLastError(uint32_t code)
{
    for (auto it = t_lastErrors.begin(); it != t_lastErrors.end(); ++it)
    {
        if (it->first == m_serial)
        {
            // Removed and appended again below, which keeps one entry per plug-in and the
            // longest-ago failure in front.
            t_lastErrors.erase(it);
            break;
        }
    }
    if (t_lastErrors.size() >= kRememberedPlugIns)
        t_lastErrors.erase(t_lastErrors.begin());
    t_lastErrors.emplace_back(m_serial, code);
}

uint32_t CVRTPlugIn::GetLastError()
{
    for (const auto& entry : t_lastErrors)
    {
        if (entry.first == m_serial)
            return entry.second;
    }
    return 0;
}

uint32_t CVRTPlugIn::Connect(CVRTConsole* console, uint32_t reserved)
{
    CVRTMutexLock guard(&m_lock);
    uint32_t id = m_nextConnection++;
    m_connections->byId[id] = console;
    return id;
}

bool CVRTPlugIn::Disconnect(uint32_t connection, uint32_t reserved)
{
    bool known;
    {
        CVRTMutexLock guard(&m_lock);
        known = m_connections->byId.erase(connection) != 0;
    }
    // Outside the lock: a derived plug-in may guard its last error with it.
    if (!known)
        SetLastError(VRT_ERR_PLUGIN_CONNECTION);
    return known;
}

// Runs nothing here: the result just tells whether the connection is known.
VRTVARIANT CVRTPlugIn::Execute(uint32_t connection, const char16_t* command)
{
    VRTVARIANT result;
    result.type = VRT_VT_BOOL;
    {
        CVRTMutexLock guard(&m_lock);
        result.value.b = m_connections->byId.count(connection) != 0;
    }
    if (!result.value.b)
        SetLastError(VRT_ERR_PLUGIN_CONNECTION);
    return result;
}

VRTVARIANT CVRTPlugIn::ExecuteParams(uint32_t connection, const char16_t* statement, const VRTVARIANT* values,
                                     uint32_t count)
{
    // The values are ignored and the statement is passed on unchanged.
    return Execute(connection, statement);
}

void CVRTPlugIn::SetName(const char16_t* name)
{
    CVRTMutexLock guard(&m_lock);
    m_name = name;
}

CVRTString CVRTPlugIn::GetName()
{
    CVRTMutexLock guard(&m_lock);
    return m_name;
}
