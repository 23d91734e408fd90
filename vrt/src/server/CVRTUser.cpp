#include "CVRTUser.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <vector>

#include "CVRTException.h"
#include "vrtMutex.h"
#include "vrtServerInternal.h"
#include "vrtText16.h"

struct CVRTUser::Groups
{
    std::vector<CVRTGroup*> list;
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
    : m_id(id), m_zone(zone), m_name(name), m_flag(flag), m_extraText(extraText.Left(256)), m_groups(new Groups)
{
    VRTSERVERSETTINGS settings = vrtServerCurrentSettings();
    m_iterations = settings.passwordIterations ? settings.passwordIterations : 1;
    // The configuration's way of writing an empty password.
    const char16_t* text = password == u"null" ? u"" : password.GetString();
    if (RAND_bytes(m_salt, SaltSize) != 1 || !HashPassword(text, m_salt, m_iterations, m_hash))
    {
        delete m_groups;
        throw CVRTException(4);
    }
    vrtCreateMutex(&m_lock);
}

CVRTUser::~CVRTUser()
{
    OPENSSL_cleanse(m_hash, sizeof(m_hash));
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
    if (!HashPassword(text ? text : u"", m_salt, m_iterations, hash))
        return false;
    bool same = CRYPTO_memcmp(hash, m_hash, HashSize) == 0;
    OPENSSL_cleanse(hash, sizeof(hash));
    return same;
}
