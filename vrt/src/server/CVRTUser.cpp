#include "CVRTUser.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "CVRTConsole.h"
#include "CVRTException.h"
#include "vrtLoginGuard.h"
#include "vrtMutex.h"
#include "vrtServerInternal.h"
#include "vrtText16.h"

struct CVRTUser::Groups
{
    std::vector<CVRTGroup*> list;
};

// Kept apart from the user's lock: a console's line may add this very user to a group,
// which takes the user's lock.
struct CVRTUser::Consoles
{
    std::mutex lock;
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
        units.push_back(static_cast<char>(*p & 0xFF));
        units.push_back(static_cast<char>(*p >> 8));
    }
    return PKCS5_PBKDF2_HMAC(units.data(), static_cast<int>(units.size()), salt, CVRTUser::SaltSize,
                             static_cast<int>(iterations), EVP_sha256(), CVRTUser::HashSize, out) == 1;
}

} // namespace

CVRTUser::CVRTUser(uint32_t id, CVRTZone* zone, const CVRTString& name, const CVRTString& password, uint8_t flag,
                   const CVRTString& extraText)
    : m_id(id), m_zone(zone), m_name(name), m_flag(flag), m_extraText(extraText.Left(256)), m_groups(new Groups),
      m_consoles(new Consoles)
{
    VRTSERVERSETTINGS settings = vrtServerCurrentSettings();
    m_iterations = settings.passwordIterations ? settings.passwordIterations : 1;
    // The configuration's way of writing an empty password.
    const char16_t* text = password == u"null" ? u"" : password.GetString();
    if (RAND_bytes(m_salt, SaltSize) != 1 || !HashPassword(text, m_salt, m_iterations, m_hash))
    {
        delete m_groups;
        delete m_consoles;
        throw CVRTException(4);
    }
    vrtCreateMutex(&m_lock);
}

CVRTUser::~CVRTUser()
{
    OPENSSL_cleanse(m_hash, sizeof(m_hash));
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
    bool same = CRYPTO_memcmp(hash, m_hash, HashSize) == 0;
    OPENSSL_cleanse(hash, sizeof(hash));
    return same;
}

void CVRTUser::AddConsole(uint32_t id, const CVRTString& zoneName, CVRTNetResponder* session)
{
    std::lock_guard<std::mutex> guard(m_consoles->lock);
    if (m_consoles->byId.count(id))
        throw CVRTException(VRT_ERR_BAD_VALUE);
    m_consoles->byId[id] = new CVRTConsole(this, id, zoneName, session);
}

void CVRTUser::OpenOnlyConsole(uint32_t id, const CVRTString& zoneName, CVRTNetResponder* session)
{
    std::lock_guard<std::mutex> guard(m_consoles->lock);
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
    return it->second->Execute(command);
}

uint32_t CVRTUser::GetConsoleCount()
{
    std::lock_guard<std::mutex> guard(m_consoles->lock);
    return static_cast<uint32_t>(m_consoles->byId.size());
}
