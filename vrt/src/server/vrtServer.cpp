// The server's host interface: settings and clock, log lines, the listener table, the home
// zone, the plug-in list and the module loader.
#include "vrtServer.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "CVRTNetListener.h"
#include "CVRTPlugIn.h"
#include "CVRTString.h"
#include "CVRTZone.h"
#include "vrtGlobals.h"
#include "vrtGuard.h"
#include "vrtLoginGuard.h"
#include "vrtMutex.h"
#include "vrtPermissions.h"
#include "vrtServerInternal.h"

namespace
{

std::mutex g_settingsLock;
VRTSERVERSETTINGS g_settings;
std::atomic<int64_t> g_clockOffset{0};

std::mutex g_logLock;
VRTSERVERLOGCALLBACK g_logCallback = nullptr;
void* g_logUserData = nullptr;

// The listener table has a lock of its own so that a lookup never meets a half-changed
// table; closing a listener happens outside it.
std::mutex g_listenersLock;
std::vector<CVRTNetListener*> g_listeners;

std::mutex g_homeZoneLock;
CVRTString g_homeZone;

std::vector<CVRTPlugIn*> g_plugIns;

VRTMUTEX PlugInLock()
{
    return vrtGlobalLock(VRT_LOCK_PLUGINS);
}

CVRTNetListener* FindListener(uint8_t protocol, uint16_t port)
{
    for (CVRTNetListener* listener : g_listeners)
    {
        if (listener->GetProtocol() == protocol && listener->GetPort() == port)
            return listener;
    }
    return nullptr;
}

bool EndsWithNoCase(const std::string& text, const char* suffix)
{
    size_t n = strlen(suffix);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
    {
        char a = text[text.size() - n + i];
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a - 'A' + 'a');
        if (a != suffix[i])
            return false;
    }
    return true;
}

VRTCREATEPLUGIN FindCreateFunction(void* module)
{
    return reinterpret_cast<VRTCREATEPLUGIN>(vrtGetModuleFunction(module, u"VRT_CreatePlugIn"));
}

// Callers into a plug-in hold it, so that an unload never pulls the module away under a
// session that is still running its code. Holds are taken under the list lock (a plug-in
// that has left the list takes no new ones) and counted under a lock of their own, which
// is always taken last, so an unload can wait for them without holding the list.
struct PlugInHolds
{
    uint32_t count = 0;
    // Unloaded while the unloading thread held it itself: the last release finishes.
    bool finishOnRelease = false;
};
std::mutex g_holdsLock;
std::condition_variable g_holdsReleased;
std::map<const CVRTPlugIn*, PlugInHolds> g_holds;
// The plug-ins this thread holds, once per hold.
thread_local std::vector<const CVRTPlugIn*> t_held;

bool IsListed(const CVRTPlugIn* plugIn)
{
    return std::find(g_plugIns.begin(), g_plugIns.end(), plugIn) != g_plugIns.end();
}

// Caller holds the list lock and has found the plug-in listed.
CVRTPlugIn* AddHold(CVRTPlugIn* plugIn)
{
    std::lock_guard<std::mutex> guard(g_holdsLock);
    ++g_holds[plugIn].count;
    t_held.push_back(plugIn);
    return plugIn;
}

// The module made the object, so the module destroys it; then the module goes.
void Finish(CVRTPlugIn* plugIn)
{
    void* module = plugIn->GetModule();
    if (VRTCREATEPLUGIN create = FindCreateFunction(module))
        create(plugIn, 0);
    vrtFreeModule(module);
}

} // namespace

void vrtServerLog(const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    if (length < 0)
        return;
    if (static_cast<size_t>(length) >= sizeof(line))
        length = sizeof(line) - 1;
    vrtServerLogText(line, static_cast<size_t>(length));
}

void vrtServerLogText(const char* text, size_t length)
{
    std::lock_guard<std::mutex> guard(g_logLock);
    if (g_logCallback)
    {
        // The callback takes NUL-terminated text.
        g_logCallback(std::string(text, length).c_str(), g_logUserData);
        return;
    }
    // One write per line keeps the lines of several threads apart.
    while (length > 0)
    {
        ssize_t written = write(STDOUT_FILENO, text, length);
        if (written <= 0)
            return;
        text += written;
        length -= static_cast<size_t>(written);
    }
}

CVRTPlugIn* vrtServerHoldLoadedPlugIn(CVRTPlugIn* plugIn, uint64_t serial)
{
    VRTMUTEX lock = PlugInLock();
    if (!plugIn || !lock)
        return nullptr;
    CVRTMutexLock guard(&lock);
    // Listed means alive, so only then is the serial read.
    return IsListed(plugIn) && plugIn->GetSerial() == serial ? AddHold(plugIn) : nullptr;
}

VRTSERVERSETTINGS vrtServerCurrentSettings()
{
    std::lock_guard<std::mutex> guard(g_settingsLock);
    return g_settings;
}

void vrtServerTeardown()
{
    vrtServerUnloadAllPlugins();
    vrtServerRemoveAllListeners();
    vrtLoginForgetAll();
    // Groups, then users: no session is left to act as one of them.
    vrtUsersClearAll();
    vrtServerSetHomeZone(nullptr);
}

extern "C" {

void vrtServerGetSettings(VRTSERVERSETTINGS* settings)
{
    if (settings)
        *settings = vrtServerCurrentSettings();
}

void vrtServerSetSettings(const VRTSERVERSETTINGS* settings)
{
    std::lock_guard<std::mutex> guard(g_settingsLock);
    g_settings = settings ? *settings : VRTSERVERSETTINGS();
}

int64_t vrtServerGetTime()
{
    return static_cast<int64_t>(time(nullptr)) + g_clockOffset.load();
}

void vrtServerAdvanceClock(int64_t seconds)
{
    g_clockOffset.fetch_add(seconds);
}

void vrtServerSetLogCallback(VRTSERVERLOGCALLBACK callback, void* userData)
{
    std::lock_guard<std::mutex> guard(g_logLock);
    g_logCallback = callback;
    g_logUserData = userData;
}

CVRTNetListener* vrtServerAddListener(uint8_t protocol, uint16_t port)
{
    return vrtGuard<CVRTNetListener*>(nullptr, [&]() -> CVRTNetListener* {
        {
            std::lock_guard<std::mutex> guard(g_listenersLock);
            if (CVRTNetListener* existing = FindListener(protocol, port))
            {
                vrtServerLog("(WW) Tried to add an already existent listener. Protocol = %d Port = %d\r\n", protocol,
                             port);
                return existing;
            }
        }
        CVRTNetListener* listener = new (std::nothrow) CVRTNetListener(protocol, port);
        if (!listener)
        {
            vrtSetLastError(VRT_ERR_OUT_OF_MEMORY);
            return nullptr;
        }
        std::lock_guard<std::mutex> guard(g_listenersLock);
        g_listeners.push_back(listener);
        return listener;
    });
}

void vrtServerRemoveListener(uint8_t protocol, uint16_t port)
{
    CVRTNetListener* listener;
    {
        std::lock_guard<std::mutex> guard(g_listenersLock);
        listener = FindListener(protocol, port);
        if (!listener)
            return;
        for (auto it = g_listeners.begin(); it != g_listeners.end(); ++it)
        {
            if (*it == listener)
            {
                g_listeners.erase(it);
                break;
            }
        }
    }
    listener->Close();
    delete listener;
}

CVRTNetListener* vrtServerGetListener(uint8_t protocol, uint16_t port)
{
    std::lock_guard<std::mutex> guard(g_listenersLock);
    return FindListener(protocol, port);
}

void vrtServerRemoveAllListeners()
{
    std::vector<CVRTNetListener*> listeners;
    {
        std::lock_guard<std::mutex> guard(g_listenersLock);
        listeners.swap(g_listeners);
    }
    for (CVRTNetListener* listener : listeners)
    {
        listener->Close();
        delete listener;
    }
}

void vrtServerSetHomeZone(const char16_t* name)
{
    std::lock_guard<std::mutex> guard(g_homeZoneLock);
    g_homeZone = name ? name : u"";
}

const char16_t* vrtServerGetHomeZone()
{
    std::lock_guard<std::mutex> guard(g_homeZoneLock);
    return g_homeZone.GetString();
}

bool vrtServerIsHomeZone(const char16_t* name)
{
    if (!name)
        return false;
    std::lock_guard<std::mutex> guard(g_homeZoneLock);
    return g_homeZone == name;
}

CVRTZone* vrtZoneGetHome()
{
    CVRTString name;
    {
        std::lock_guard<std::mutex> guard(g_homeZoneLock);
        name = g_homeZone;
    }
    if (name.IsEmpty())
        return nullptr;
    return vrtZoneFindExact(name.GetString());
}

void* vrtLoadModule(const char16_t* path)
{
    return vrtGuard<void*>(nullptr, [&]() -> void* {
        std::string native;
        if (!vrtNativePath(path, native) || native.empty())
        {
            vrtSetLastError(VRT_ERR_NULL_ARGUMENT);
            return nullptr;
        }
        // A stored Windows module name stands for the shared object of the same name.
        if (EndsWithNoCase(native, ".dll"))
            native.replace(native.size() - 4, 4, ".so");
        void* module = dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module && !EndsWithNoCase(native, ".so"))
            module = dlopen((native + ".so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module)
            vrtSetLastError(VRT_ERR_ACCESS_DENIED);
        return module;
    });
}

void* vrtGetModuleFunction(void* module, const char16_t* name)
{
    std::string native;
    if (!module || !vrtNativePath(name, native))
    {
        vrtSetLastError(VRT_ERR_NULL_ARGUMENT);
        return nullptr;
    }
    return dlsym(module, native.c_str());
}

void vrtFreeModule(void* module)
{
    if (module)
        dlclose(module);
}

CVRTPlugIn* vrtServerLoadPlugIn(const char16_t* name, const char16_t* path)
{
    return vrtGuard<CVRTPlugIn*>(nullptr, [&]() -> CVRTPlugIn* {
        VRTMUTEX lock = PlugInLock();
        CVRTMutexLock guard(&lock);
        void* module = vrtLoadModule(path);
        if (!module)
            return nullptr;
        VRTCREATEPLUGIN create = FindCreateFunction(module);
        CVRTPlugIn* plugIn = create ? create(module, 0) : nullptr;
        if (!plugIn)
        {
            vrtFreeModule(module);
            return nullptr;
        }
        plugIn->SetName(name);
        g_plugIns.push_back(plugIn);
        return plugIn;
    });
}

CVRTPlugIn* vrtServerGetPlugIn(const char16_t* name)
{
    if (!name)
        return nullptr;
    VRTMUTEX lock = PlugInLock();
    CVRTMutexLock guard(&lock);
    for (CVRTPlugIn* plugIn : g_plugIns)
    {
        if (plugIn->GetName() == name)
            return plugIn;
    }
    return nullptr;
}

CVRTPlugIn* vrtServerHoldPlugIn(const char16_t* name)
{
    if (!name)
        return nullptr;
    VRTMUTEX lock = PlugInLock();
    if (!lock)
        return nullptr;
    CVRTMutexLock guard(&lock);
    for (CVRTPlugIn* plugIn : g_plugIns)
    {
        if (plugIn->GetName() == name)
            return AddHold(plugIn);
    }
    return nullptr;
}

void vrtServerReleasePlugIn(CVRTPlugIn* plugIn)
{
    if (!plugIn)
        return;
    bool finish = false;
    {
        std::lock_guard<std::mutex> guard(g_holdsLock);
        auto entry = g_holds.find(plugIn);
        if (entry == g_holds.end())
            return;
        // A hold handed to another thread is released there; it only counts.
        auto mine = std::find(t_held.begin(), t_held.end(), plugIn);
        if (mine != t_held.end())
            t_held.erase(mine);
        if (--entry->second.count > 0)
            return;
        finish = entry->second.finishOnRelease;
        g_holds.erase(entry);
        g_holdsReleased.notify_all();
    }
    if (finish)
        Finish(plugIn);
}

void vrtServerUnloadPlugIn(CVRTPlugIn* plugIn)
{
    {
        VRTMUTEX lock = PlugInLock();
        CVRTMutexLock guard(&lock);
        auto it = std::find(g_plugIns.begin(), g_plugIns.end(), plugIn);
        if (it == g_plugIns.end())
            return;
        // From here on nobody finds it or takes a new hold, and no other unload reaches it.
        g_plugIns.erase(it);
    }
    {
        std::unique_lock<std::mutex> guard(g_holdsLock);
        auto entry = g_holds.find(plugIn);
        if (entry != g_holds.end() && std::find(t_held.begin(), t_held.end(), plugIn) != t_held.end())
        {
            // This thread is inside the plug-in itself (its own code or a caller of it asked
            // for the unload): waiting would never end, so the last release finishes.
            entry->second.finishOnRelease = true;
            return;
        }
        // Sessions still inside the plug-in finish their call first. Nothing they need is
        // held here: the list lock has been let go.
        g_holdsReleased.wait(guard, [&] { return g_holds.find(plugIn) == g_holds.end(); });
    }
    Finish(plugIn);
}

int vrtServerUnloadAllPlugins()
{
    for (;;)
    {
        CVRTPlugIn* first;
        {
            VRTMUTEX lock = PlugInLock();
            CVRTMutexLock guard(&lock);
            if (g_plugIns.empty())
                return 0;
            first = g_plugIns.front();
        }
        vrtServerUnloadPlugIn(first);
    }
}

} // extern "C"
