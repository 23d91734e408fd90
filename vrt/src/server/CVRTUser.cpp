/*
 * Keeps a user's password as a salted PBKDF2-SHA256 hash, together with the user's groups and open
 * consoles. The constructor takes the hash from a stored form, from those vrtPasswordsPrehash made
 * ahead, or makes a fresh one; CheckPassword later hashes the offered text with the same salt and
 * rounds and compares. Prehashing helps only users constructed after it, and
 * vrtPasswordsForgetPrehashed wipes whatever none of them took. Zone and groups are guarded by
 * m_lock, consoles by a separate lock.
 */
#include "CVRTUser.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "CVRTConsole.h"
#include "CVRTException.h"
#include "CVRTThread.h"
#include "vrtLoginGuard.h"
#include "vrtMutex.h"
#include "vrtServerInternal.h"
#include "vrtText16.h"

struct CVRTUser::Groups
{
    // Not owned: the user's destructor frees this list but not the groups in it.
    std::vector<CVRTGroup*> list;
};

// Kept apart from the user's lock: a console's line may add this very user to a group,
// which takes the user's lock.
struct CVRTUser::Consoles
{
    std::mutex lock;
    // Owned: a console is deleted when it is removed from here, or with the user.
    std::map<uint32_t, CVRTConsole*> byId;
};

namespace
{

// The hash input is the text's UTF-16 code units, little-endian, without the NUL.
bool HashPassword(const char16_t* text, const uint8_t* salt, uint32_t iterations, uint8_t* out)
{
    std::vector<char> units;
    for (const char16_t* p = text; p && *p; ++p)
    {
        // Low byte first: u"A" is 0x0041 and becomes the bytes 41 00.
        units.push_back(static_cast<char>(*p & 0xFF));
        units.push_back(static_cast<char>(*p >> 8));
    }
    return PKCS5_PBKDF2_HMAC(units.data(), static_cast<int>(units.size()), salt, CVRTUser::SaltSize,
                             static_cast<int>(iterations), EVP_sha256(), CVRTUser::HashSize, out) == 1;
}

const char kStoredPrefix[] = "$pbkdf2-sha256$";

int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Reads size pairs of hex digits and moves p past them: "3f" gives 3 << 4 | 15 = 63. On failure p
// stays at the bad pair and out may be partly filled.
bool ReadHex(const char16_t*& p, uint8_t* out, uint32_t size)
{
    for (uint32_t i = 0; i < size; ++i)
    {
        int high = HexDigit(p[0]);
        // The second digit is looked at only if the first is valid, so a text that ends early is
        // not read past its NUL.
        int low = high < 0 ? -1 : HexDigit(p[1]);
        if (low < 0)
            return false;
        out[i] = static_cast<uint8_t>(high << 4 | low);
        p += 2;
    }
    return true;
}

bool HasStoredPrefix(const char16_t* text)
{
    for (size_t i = 0; kStoredPrefix[i]; ++i)
    {
        // A text shorter than the prefix fails at its own NUL, so nothing beyond it is read.
        if (!text || text[i] != static_cast<char16_t>(kStoredPrefix[i]))
            return false;
    }
    return true;
}

// "$pbkdf2-sha256$<rounds>$<salt>$<hash>", salt and hash in hex.
bool ParseStored(const char16_t* text, uint32_t& iterations, uint8_t* salt, uint8_t* hash)
{
    if (!HasStoredPrefix(text))
        return false;
    const char16_t* p = text + strlen(kStoredPrefix);
    uint64_t rounds = 0;
    const char16_t* digits = p;
    // Stopping once the value passes 32 bits keeps a long run of digits from overflowing rounds.
    // The check below then refuses anything above 0x7FFFFFFF, the largest count that fits the int
    // HashPassword passes on.
    while (*p >= u'0' && *p <= u'9' && rounds <= 0xFFFFFFFFu)
        rounds = rounds * 10 + static_cast<uint64_t>(*p++ - u'0');
    if (p == digits || rounds == 0 || rounds > 0x7FFFFFFFu || *p++ != u'$')
        return false;
    // The last test refuses anything after the hash. A failure here may leave salt and hash partly
    // written, but iterations is set only once the whole text is valid.
    if (!ReadHex(p, salt, CVRTUser::SaltSize) || *p++ != u'$' || !ReadHex(p, hash, CVRTUser::HashSize) || *p)
        return false;
    iterations = static_cast<uint32_t>(rounds);
    return true;
}

// Hashes made ahead of time for the passwords of a configuration, by text and rounds; each
// is taken once.
struct Prehashed
{
    uint32_t iterations;
    uint8_t salt[CVRTUser::SaltSize];
    uint8_t hash[CVRTUser::HashSize];
};
std::mutex g_prehashedLock;
std::unordered_map<std::u16string, std::vector<Prehashed>> g_prehashed;

bool TakePrehashed(const char16_t* text, uint32_t iterations, uint8_t* salt, uint8_t* hash)
{
    std::lock_guard<std::mutex> guard(g_prehashedLock);
    auto found = g_prehashed.find(text);
    if (found == g_prehashed.end())
        return false;
    std::vector<Prehashed>& list = found->second;
    for (size_t i = 0; i < list.size(); ++i)
    {
        // A hash is of use only with the rounds it was made with, so an entry made under another
        // setting is passed over.
        if (list[i].iterations != iterations)
            continue;
        memcpy(salt, list[i].salt, CVRTUser::SaltSize);
        memcpy(hash, list[i].hash, CVRTUser::HashSize);
        OPENSSL_cleanse(&list[i], sizeof(list[i]));
        // The entry is removed once handed out, so two users with the same password do not end up
        // with the same salt from here.
        list.erase(list.begin() + static_cast<long>(i));
        return true;
    }
    return false;
}

} // namespace

void vrtPasswordsPrehash(const std::vector<CVRTString>& texts)
{
    uint32_t iterations = vrtServerCurrentSettings().passwordIterations;
    iterations = iterations ? iterations : 1;
    std::vector<Prehashed> made(texts.size());
    // One char for each text, not vector<bool>, whose packed bits could not be written by several
    // threads at once.
    std::vector<char> ok(texts.size(), 0);
    std::atomic<size_t> next{0};
    auto work = [&] {
        // fetch_add gives each index to one thread only, so made[i] and ok[i] need no lock.
        for (size_t i = next.fetch_add(1); i < texts.size(); i = next.fetch_add(1))
        {
            made[i].iterations = iterations;
            ok[i] = RAND_bytes(made[i].salt, CVRTUser::SaltSize) == 1 &&
                    HashPassword(texts[i].GetString(), made[i].salt, iterations, made[i].hash);
        }
    };
    // Every processor: this runs before the server serves anyone.
    size_t workers = std::max(1u, std::thread::hardware_concurrency());
    workers = std::min(workers, texts.size());
    std::vector<std::thread> threads;
    // Starts at 1 because the calling thread works too: with 8 processors and 3 texts, two threads
    // are started. With no texts none is, and work returns at once.
    for (size_t i = 1; i < workers; ++i)
        threads.emplace_back([&work] {
            vrtEnsureThreadSignalStack();
            work();
        });
    work();
    for (std::thread& thread : threads)
        thread.join();
    std::lock_guard<std::mutex> guard(g_prehashedLock);
    for (size_t i = 0; i < texts.size(); ++i)
    {
        // A text whose hashing failed is left out; the constructor then finds no entry and hashes
        // it itself.
        if (ok[i])
            g_prehashed[texts[i].GetString()].push_back(made[i]);
    }
    OPENSSL_cleanse(made.data(), made.size() * sizeof(Prehashed));
}

bool vrtPasswordIsStored(const char16_t* text)
{
    return HasStoredPrefix(text);
}

void vrtPasswordsForgetPrehashed()
{
    std::lock_guard<std::mutex> guard(g_prehashedLock);
    for (auto& entry : g_prehashed)
    {
        // Wiped before the map is cleared, since freeing memory does not erase what it held.
        OPENSSL_cleanse(entry.second.data(), entry.second.size() * sizeof(Prehashed));
        // The key goes with the map at once, so no lookup meets it changed.
        OPENSSL_cleanse(const_cast<char16_t*>(entry.first.data()), entry.first.size() * sizeof(char16_t));
    }
    g_prehashed.clear();
}

bool CVRTUser::MakeStoredForm(const char16_t* text, uint32_t iterations, std::string& out)
{
    uint8_t salt[SaltSize];
    uint8_t hash[HashSize];
    iterations = iterations ? iterations : 1;
    // The same upper limit as in ParseStored, so a form written here can be read back.
    if (iterations > 0x7FFFFFFFu || RAND_bytes(salt, SaltSize) != 1 ||
        !HashPassword(text ? text : u"", salt, iterations, hash))
        return false;
    // Two hex digits and the NUL.
    char hex[3];
    out = kStoredPrefix + std::to_string(iterations) + "$";
    for (uint8_t b : salt)
    {
        snprintf(hex, sizeof(hex), "%02x", b);
        out += hex;
    }
    out += "$";
    for (uint8_t b : hash)
    {
        snprintf(hex, sizeof(hex), "%02x", b);
        out += hex;
    }
    OPENSSL_cleanse(hash, sizeof(hash));
    return true;
}

CVRTUser::CVRTUser(uint32_t id, CVRTZone* zone, const CVRTString& name, const CVRTString& password, uint8_t flag,
                   const CVRTString& extraText)
    : m_id(id), m_zone(zone), m_name(name), m_flag(flag), m_extraText(extraText.Left(256)), m_groups(new Groups),
      m_consoles(new Consoles)
{
    VRTSERVERSETTINGS settings = vrtServerCurrentSettings();
    m_iterations = settings.passwordIterations ? settings.passwordIterations : 1;
    // The configuration's way of writing an empty password.
    const char16_t* text = password == u"null" ? u"" : password.GetString();
    // A stored hash needs no hashing; one out of form is refused rather than taken as text.
    int code = 0;
    // A stored form also replaces m_iterations with its own rounds, so CheckPassword hashes with
    // the count the stored hash was made with, whatever the current setting.
    if (HasStoredPrefix(text))
        code = ParseStored(text, m_iterations, m_salt, m_hash) ? 0 : VRT_ERR_BAD_VALUE;
    else if (!TakePrehashed(text, m_iterations, m_salt, m_hash) &&
             (RAND_bytes(m_salt, SaltSize) != 1 || !HashPassword(text, m_salt, m_iterations, m_hash)))
        code = VRT_ERR_OUT_OF_MEMORY;
    if (code)
    {
        // The destructor does not run when a constructor throws, so both are freed here. m_lock is
        // created only after this point and needs no cleanup.
        delete m_groups;
        delete m_consoles;
        throw CVRTException(code);
    }
    vrtCreateMutex(&m_lock);
}

CVRTUser::~CVRTUser()
{
    OPENSSL_cleanse(m_hash, sizeof(m_hash));
    // Runs without the console lock, so no other thread may still be using this user.
    for (auto& console : m_consoles->byId)
        delete console.second;
    delete m_consoles;
    delete m_groups;
    vrtDestroyMutex(&m_lock);
}

CVRTZone* CVRTUser::GetZone()
{
    CVRTMutexLock guard(&m_lock);
    return m_zone;
}

void CVRTUser::ForgetZone()
{
    CVRTMutexLock guard(&m_lock);
    m_zone = nullptr;
}

uint32_t CVRTUser::GetGroupCount()
{
    CVRTMutexLock guard(&m_lock);
    return static_cast<uint32_t>(m_groups->list.size());
}

CVRTGroup* CVRTUser::GetGroup(uint32_t index)
{
    CVRTMutexLock guard(&m_lock);
    // The list may shrink between GetGroupCount and this call, so a caller walking the groups must
    // expect null.
    return index < m_groups->list.size() ? m_groups->list[index] : nullptr;
}

void CVRTUser::AddGroup(CVRTGroup* group)
{
    CVRTMutexLock guard(&m_lock);
    m_groups->list.push_back(group);
}

void CVRTUser::ForgetGroup(CVRTGroup* group)
{
    CVRTMutexLock guard(&m_lock);
    auto& list = m_groups->list;
    // Takes out every entry for the group, even if it was added twice; a group not in the list
    // changes nothing.
    list.erase(std::remove(list.begin(), list.end(), group), list.end());
}

bool CVRTUser::CheckPassword(const char16_t* text) const
{
    uint8_t hash[HashSize];
    {
        // Logins take only some of the processors, whatever their number.
        CVRTPasswordCheckSlot slot;
        if (!HashPassword(text ? text : u"", m_salt, m_iterations, hash))
            return false;
    }
    // CRYPTO_memcmp takes the same time wherever the hashes differ, so timing does not tell how
    // much matched.
    bool same = CRYPTO_memcmp(hash, m_hash, HashSize) == 0;
    OPENSSL_cleanse(hash, sizeof(hash));
    return same;
}

void CVRTUser::AddConsole(uint32_t id, const CVRTString& zoneName, CVRTNetResponder* session)
{
    std::lock_guard<std::mutex> guard(m_consoles->lock);
    // A second console under the same id would overwrite the first one's pointer and leak it, so
    // it is refused.
    if (m_consoles->byId.count(id))
        throw CVRTException(VRT_ERR_BAD_VALUE);
    m_consoles->byId[id] = new CVRTConsole(this, id, zoneName, session);
}

void CVRTUser::OpenOnlyConsole(uint32_t id, const CVRTString& zoneName, CVRTNetResponder* session)
{
    std::lock_guard<std::mutex> guard(m_consoles->lock);
    // The test and the insertion share one lock, so of two sessions opening at the same moment
    // only one finds the map empty; the other gets the exception.
    if (!m_consoles->byId.empty())
        throw CVRTException(VRT_ERR_CONSOLE_EXISTS);
    m_consoles->byId[id] = new CVRTConsole(this, id, zoneName, session);
}

void CVRTUser::RemoveConsole(uint32_t id)
{
    CVRTConsole* console;
    {
        std::lock_guard<std::mutex> guard(m_consoles->lock);
        auto it = m_consoles->byId.find(id);
        if (it == m_consoles->byId.end())
            throw CVRTException(VRT_ERR_CONSOLE_NOT_FOUND);
        console = it->second;
        m_consoles->byId.erase(it);
    }
    // Deleted after the lock is released, so the console's destructor does not hold up the user's
    // other consoles.
    delete console;
}

void CVRTUser::RemoveSessionConsoles(const CVRTNetResponder* session)
{
    std::vector<CVRTConsole*> closing;
    {
        std::lock_guard<std::mutex> guard(m_consoles->lock);
        for (auto it = m_consoles->byId.begin(); it != m_consoles->byId.end();)
        {
            if (it->second->GetResponder() == session)
            {
                closing.push_back(it->second);
                // erase returns the next entry; the erased iterator must not be advanced.
                it = m_consoles->byId.erase(it);
            }
            else
                ++it;
        }
    }
    for (CVRTConsole* console : closing)
        delete console;
}

VRTVARIANT CVRTUser::ExecuteConsole(uint32_t id, const VRTVARIANT& command)
{
    std::lock_guard<std::mutex> guard(m_consoles->lock);
    auto it = m_consoles->byId.find(id);
    if (it == m_consoles->byId.end())
        throw CVRTException(VRT_ERR_CONSOLE_NOT_FOUND);
    // The lock is held while the command runs, so the console cannot be removed under it. One
    // user's commands therefore run one at a time, and a command must not call back into this
    // user's console methods, as the lock is not recursive.
    return it->second->Execute(command);
}

uint32_t CVRTUser::GetConsoleCount()
{
    std::lock_guard<std::mutex> guard(m_consoles->lock);
    return static_cast<uint32_t>(m_consoles->byId.size());
}
