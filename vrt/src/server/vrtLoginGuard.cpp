#include "vrtLoginGuard.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "vrtServerInternal.h"
#include "vrtSocket.h"
#include "vrtUtf8.h"

namespace
{

// Places in the line of checks, first served first: an address with a right login lately, one
// without failures, any other.
constexpr int kRankGood = 0;
constexpr int kRankClean = 1;
constexpr int kRankFailing = 2;
constexpr int kRanks = 3;

// Buckets kept at most per table; full buckets (the same as none) are dropped first.
constexpr size_t kMaxBuckets = 65536;
// How often a waiting check looks whether its peer is still there, in milliseconds.
constexpr int kPeerLookMilliseconds = 50;
// A refusal for the rate or for a full line is logged at most this often per cause, in seconds.
constexpr int64_t kRefusalLogSeconds = 10;

struct Bucket
{
    double tokens = 0;
    int64_t time = 0;
};

using BucketTable = std::unordered_map<uint64_t, Bucket>;

std::mutex g_lock;
BucketTable g_byAddress;     // every login's failures from one address: only its place in line
BucketTable g_byNameAddress; // one name's failures from one address: refuses beyond its tries
// Addresses to the time of their latest right login: they go first in the line of checks.
std::unordered_map<uint32_t, int64_t> g_goodAddresses;
// Seconds a right login keeps its address first in line.
constexpr int64_t kGoodSeconds = 3600;

uint64_t NameKey(const void* zone, const CVRTString& name, uint32_t address)
{
    // FNV-1a over the zone, the address and the name: only a bucket's key, so a collision
    // merely shares a bucket.
    uint64_t hash = 1469598103934665603ull;
    uint64_t where = reinterpret_cast<uintptr_t>(zone);
    for (int i = 0; i < 8; ++i)
        hash = (hash ^ ((where >> (8 * i)) & 0xFF)) * 1099511628211ull;
    for (int i = 0; i < 4; ++i)
        hash = (hash ^ ((address >> (8 * i)) & 0xFF)) * 1099511628211ull;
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

double TokensOf(BucketTable& table, uint64_t key, int64_t now, const VRTSERVERSETTINGS& settings)
{
    auto found = table.find(key);
    return found == table.end() ? double(settings.loginFailureBurst) : Refilled(found->second, now, settings);
}

// Adds delta tokens (negative: takes them), never beyond the burst nor below none.
void Change(BucketTable& table, uint64_t key, double delta, int64_t now, const VRTSERVERSETTINGS& settings)
{
    auto found = table.find(key);
    if (found == table.end())
    {
        if (delta >= 0)
            return;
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
    double tokens = Refilled(bucket, now, settings) + delta;
    double burst = settings.loginFailureBurst;
    bucket.tokens = tokens < 0 ? 0 : tokens > burst ? burst : tokens;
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

std::string AddressText(uint32_t address)
{
    return vrtUtf8(vrtAddressToString(address).GetString());
}

// A name as the log shows it: cut short, control characters replaced.
std::string LogName(const CVRTString& name)
{
    constexpr size_t kShown = 64;
    std::string text = vrtUtf8(name.GetString());
    if (text.size() > kShown)
        text = text.substr(0, kShown) + "...";
    for (char& c : text)
    {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    }
    return text;
}

// Whether a refusal of this cause may be logged now (a flood of refusals logs a line now and then).
bool MayLog(int64_t& lastLogged, int64_t now)
{
    if (lastLogged && now - lastLogged < kRefusalLogSeconds)
        return false;
    lastLogged = now;
    return true;
}

int64_t g_rateLogged = 0; // guarded by g_lock
int64_t g_busyLogged = 0; // guarded by the line's lock

} // namespace

// The line of logins waiting for a password check: first come first served within each of two
// classes, addresses without recent failures served first.
struct CVRTLoginAttempt::Line
{
    struct Waiter
    {
        bool granted = false;
        bool displaced = false; // a login from an address without failures took its place
        bool mayGiveWay = true; // false for a check outside any login: it always waits its turn
    };
    std::mutex lock;
    std::condition_variable wake;
    // One queue per rank: addresses with a right login lately, addresses without failures,
    // the others.
    std::deque<Waiter*> queues[kRanks];
    std::unordered_map<uint32_t, uint32_t> byAddress; // waiting or running checks per address
    uint32_t running = 0;
    bool held = false; // tests: no turn is handed out

    size_t Waiting() const
    {
        size_t waiting = 0;
        for (const std::deque<Waiter*>& queue : queues)
            waiting += queue.size();
        return waiting;
    }

    // The latest waiter of a rank behind this one that may give way, taken out of the line;
    // null when there is none.
    Waiter* TakeLatestBehind(int rank)
    {
        for (int behind = kRanks - 1; behind > rank; --behind)
        {
            std::deque<Waiter*>& queue = queues[behind];
            if (!queue.empty() && queue.back()->mayGiveWay)
            {
                Waiter* latest = queue.back();
                queue.pop_back();
                return latest;
            }
        }
        return nullptr;
    }

    // Hands free turns to the heads of the line; the caller holds the lock.
    void GrantFree(uint32_t bound)
    {
        if (held)
            return;
        bool granted = false;
        while (running < bound && Waiting())
        {
            int rank = 0;
            while (queues[rank].empty())
                ++rank;
            queues[rank].front()->granted = true;
            queues[rank].pop_front();
            ++running;
            granted = true;
        }
        if (granted)
            wake.notify_all();
    }

    void Leave(uint32_t address)
    {
        auto count = byAddress.find(address);
        if (count != byAddress.end() && --count->second == 0)
            byAddress.erase(count);
    }

    static void Forget(std::deque<Waiter*>& queue, Waiter* waiter)
    {
        for (auto it = queue.begin(); it != queue.end(); ++it)
        {
            if (*it == waiter)
            {
                queue.erase(it);
                return;
            }
        }
    }
};

namespace
{

CVRTLoginAttempt::Line g_line;
// Set while this thread's login holds its turn: its password check takes no second slot.
thread_local bool t_holdsTurn = false;

} // namespace

CVRTLoginAttempt::CVRTLoginAttempt(uint32_t address, const void* zone, const CVRTString& name)
    : m_address(address), m_nameKey(NameKey(zone, name, address))
{
    VRTSERVERSETTINGS settings = vrtServerCurrentSettings();
    if (settings.loginFailureBurst == 0)
        return;
    int64_t now = vrtServerGetTime();
    bool log = false;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        auto good = g_goodAddresses.find(address);
        if (good != g_goodAddresses.end() && now - good->second <= kGoodSeconds)
            m_rank = kRankGood;
        else
            m_rank =
                TokensOf(g_byAddress, address, now, settings) < settings.loginFailureBurst ? kRankFailing : kRankClean;
        if (TokensOf(g_byNameAddress, m_nameKey, now, settings) < 1.0)
        {
            m_refusal = VrtLoginRefusal::TooManyFailures;
            log = MayLog(g_rateLogged, now);
        }
        else
        {
            // Taken before the password is looked at: logins of the same name and address
            // arriving meanwhile already find the bucket lower.
            Change(g_byNameAddress, m_nameKey, -1.0, now, settings);
            Change(g_byAddress, address, -1.0, now, settings);
            m_tookToken = true;
        }
    }
    if (log)
        vrtServerLog("(WW) login of \"%s\" from %s refused: too many failed logins of that name from that address "
                     "lately; its password was not checked\r\n",
                     LogName(name).c_str(), AddressText(address).c_str());
}

CVRTLoginAttempt::~CVRTLoginAttempt()
{
    if (!m_holdsTurn)
        return;
    t_holdsTurn = false;
    std::lock_guard<std::mutex> guard(g_line.lock);
    --g_line.running;
    g_line.Leave(m_address);
    g_line.GrantFree(CheckBound());
}

VrtLoginRefusal CVRTLoginAttempt::WaitForTurn(const std::function<bool()>& peerGone)
{
    if (m_refusal != VrtLoginRefusal::None || m_holdsTurn)
        return m_refusal;
    VRTSERVERSETTINGS settings = vrtServerCurrentSettings();
    uint32_t bound = CheckBound();
    Line::Waiter waiter;
    std::unique_lock<std::mutex> guard(g_line.lock);
    uint32_t& fromHere = g_line.byAddress[m_address];
    bool full = settings.passwordChecksWaiting && g_line.Waiting() >= settings.passwordChecksWaiting;
    // A full line still takes a login from an address without failures: the latest login
    // from an address with failures gives way.
    if (full && !(settings.passwordChecksPerAddress && fromHere >= settings.passwordChecksPerAddress))
    {
        if (Line::Waiter* latest = g_line.TakeLatestBehind(m_rank))
        {
            latest->displaced = true;
            g_line.wake.notify_all();
            full = false;
        }
    }
    if ((settings.passwordChecksPerAddress && fromHere >= settings.passwordChecksPerAddress) || full)
    {
        if (!fromHere)
            g_line.byAddress.erase(m_address);
        m_refusal = VrtLoginRefusal::Busy;
        bool log = MayLog(g_busyLogged, vrtServerGetTime());
        size_t waiting = g_line.Waiting();
        guard.unlock();
        // Its password was never looked at: no try of the name is used up. The address keeps
        // its mark, so a peer whose checks never run still queues behind addresses without.
        GiveBack(false);
        if (log)
            vrtServerLog("(WW) login from %s refused: %u password checks wait already; try again later\r\n",
                         AddressText(m_address).c_str(), static_cast<unsigned>(waiting));
        return m_refusal;
    }
    ++fromHere;
    g_line.queues[m_rank].push_back(&waiter);
    g_line.GrantFree(bound);
    while (!waiter.granted)
    {
        g_line.wake.wait_for(guard, std::chrono::milliseconds(kPeerLookMilliseconds));
        if (waiter.granted)
            break;
        bool gone = false;
        if (!waiter.displaced)
        {
            guard.unlock();
            gone = peerGone && peerGone();
            guard.lock();
        }
        if ((gone || waiter.displaced) && !waiter.granted)
        {
            if (!waiter.displaced)
                Line::Forget(g_line.queues[m_rank], &waiter);
            g_line.Leave(m_address);
            m_refusal = waiter.displaced ? VrtLoginRefusal::Busy : VrtLoginRefusal::PeerGone;
            guard.unlock();
            GiveBack(false);
            return m_refusal;
        }
    }
    m_holdsTurn = true;
    t_holdsTurn = true;
    return VrtLoginRefusal::None;
}

void CVRTLoginAttempt::Succeeded()
{
    GiveBack(true);
}

void CVRTLoginAttempt::GiveBack(bool alsoAddress)
{
    if (!m_tookToken)
        return;
    VRTSERVERSETTINGS settings = vrtServerCurrentSettings();
    int64_t now = vrtServerGetTime();
    std::lock_guard<std::mutex> guard(g_lock);
    Change(g_byNameAddress, m_nameKey, 1.0, now, settings);
    if (alsoAddress)
    {
        Change(g_byAddress, m_address, 1.0, now, settings);
        if (g_goodAddresses.size() >= kMaxBuckets)
            g_goodAddresses.clear();
        g_goodAddresses[m_address] = now;
    }
    m_tookToken = false;
}

void vrtLoginForgetAll()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_byAddress.clear();
    g_byNameAddress.clear();
    g_goodAddresses.clear();
    g_rateLogged = 0;
    std::lock_guard<std::mutex> line(g_line.lock);
    g_busyLogged = 0;
    g_line.held = false;
}

CVRTPasswordCheckSlot::CVRTPasswordCheckSlot()
{
    if (t_holdsTurn)
        return;
    uint32_t bound = CheckBound();
    std::unique_lock<std::mutex> guard(g_line.lock);
    // Behind every login already in line.
    CVRTLoginAttempt::Line::Waiter waiter;
    waiter.mayGiveWay = false;
    g_line.queues[kRanks - 1].push_back(&waiter);
    g_line.GrantFree(bound);
    g_line.wake.wait(guard, [&waiter] { return waiter.granted; });
    m_taken = true;
}

CVRTPasswordCheckSlot::~CVRTPasswordCheckSlot()
{
    if (!m_taken)
        return;
    std::lock_guard<std::mutex> guard(g_line.lock);
    --g_line.running;
    g_line.GrantFree(CheckBound());
}

void vrtServerHoldPasswordChecks(bool hold)
{
    uint32_t bound = CheckBound();
    std::lock_guard<std::mutex> guard(g_line.lock);
    g_line.held = hold;
    g_line.GrantFree(bound);
}

uint32_t vrtServerPasswordChecksWaiting()
{
    std::lock_guard<std::mutex> guard(g_line.lock);
    return static_cast<uint32_t>(g_line.Waiting());
}
