#include "vrtLoginGuard.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "vrtServerInternal.h"

namespace
{

// Buckets kept at most per table; full buckets (the same as none) are dropped first.
constexpr size_t kMaxBuckets = 65536;

struct Bucket
{
    double tokens = 0;
    int64_t time = 0;
};

std::mutex g_lock;
std::unordered_map<uint64_t, Bucket> g_byAddress;
std::unordered_map<uint64_t, Bucket> g_byName;

std::mutex g_checksLock;
std::condition_variable g_checkFree;
uint32_t g_checksRunning = 0;

uint64_t NameKey(const void* zone, const CVRTString& name)
{
    // FNV-1a over the zone and the name: only a bucket's key, so a collision merely shares
    // a bucket.
    uint64_t hash = 1469598103934665603ull;
    uint64_t where = reinterpret_cast<uintptr_t>(zone);
    for (int i = 0; i < 8; ++i)
        hash = (hash ^ ((where >> (8 * i)) & 0xFF)) * 1099511628211ull;
    for (int i = 0; i < name.GetLength(); ++i)
        hash = (hash ^ static_cast<uint16_t>(name.GetString()[i])) * 1099511628211ull;
    return hash;
}

// The bucket's tokens now: full when new, one more per refill time since it was last used.
double Refilled(const Bucket& bucket, int64_t now, const VRTSERVERSETTINGS& settings)
{
    double burst = settings.loginFailureBurst;
    if (settings.loginFailureRefillSeconds == 0)
        return burst;
    double tokens = bucket.tokens + double(now - bucket.time) / settings.loginFailureRefillSeconds;
    return tokens > burst ? burst : tokens;
}

bool HasToken(std::unordered_map<uint64_t, Bucket>& table, uint64_t key, int64_t now, const VRTSERVERSETTINGS& settings)
{
    auto found = table.find(key);
    return found == table.end() || Refilled(found->second, now, settings) >= 1.0;
}

void Take(std::unordered_map<uint64_t, Bucket>& table, uint64_t key, int64_t now, const VRTSERVERSETTINGS& settings)
{
    auto found = table.find(key);
    if (found == table.end())
    {
        if (table.size() >= kMaxBuckets)
        {
            for (auto it = table.begin(); it != table.end();)
                it =
                    Refilled(it->second, now, settings) >= settings.loginFailureBurst ? table.erase(it) : std::next(it);
            // Still full: a flood of distinct keys; the oldest state goes rather than memory.
            if (table.size() >= kMaxBuckets)
                table.clear();
        }
        Bucket fresh;
        fresh.tokens = settings.loginFailureBurst;
        fresh.time = now;
        found = table.emplace(key, fresh).first;
    }
    Bucket& bucket = found->second;
    double tokens = Refilled(bucket, now, settings) - 1.0;
    bucket.tokens = tokens < 0 ? 0 : tokens;
    bucket.time = now;
}

uint32_t CheckBound()
{
    uint32_t configured = vrtServerCurrentSettings().passwordCheckThreads;
    if (configured)
        return configured;
    uint32_t cores = std::thread::hardware_concurrency();
    return cores >= 2 ? cores / 2 : 1;
}

} // namespace

bool vrtLoginMayTry(uint32_t address, const void* zone, const CVRTString& name)
{
    VRTSERVERSETTINGS settings = vrtServerCurrentSettings();
    if (settings.loginFailureBurst == 0)
        return true;
    int64_t now = vrtServerGetTime();
    std::lock_guard<std::mutex> guard(g_lock);
    return HasToken(g_byAddress, address, now, settings) && HasToken(g_byName, NameKey(zone, name), now, settings);
}

void vrtLoginFailed(uint32_t address, const void* zone, const CVRTString& name)
{
    VRTSERVERSETTINGS settings = vrtServerCurrentSettings();
    if (settings.loginFailureBurst == 0)
        return;
    int64_t now = vrtServerGetTime();
    std::lock_guard<std::mutex> guard(g_lock);
    Take(g_byAddress, address, now, settings);
    Take(g_byName, NameKey(zone, name), now, settings);
}

void vrtLoginForgetAll()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_byAddress.clear();
    g_byName.clear();
}

CVRTPasswordCheckSlot::CVRTPasswordCheckSlot()
{
    uint32_t bound = CheckBound();
    std::unique_lock<std::mutex> guard(g_checksLock);
    g_checkFree.wait(guard, [bound] { return g_checksRunning < bound; });
    ++g_checksRunning;
}

CVRTPasswordCheckSlot::~CVRTPasswordCheckSlot()
{
    {
        std::lock_guard<std::mutex> guard(g_checksLock);
        --g_checksRunning;
    }
    g_checkFree.notify_one();
}
