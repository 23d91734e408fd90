// A user of a zone: the identity whose rights the server checks. The password is kept only
// as a salted PBKDF2-HMAC-SHA256 hash with its iteration count; the text is never stored.
#pragma once

#include "CVRTStore.h"
#include "CVRTString.h"
#include "vrtTypes.h"

class CVRTGroup;
class CVRTZone;

class VRT_API CVRTUser : public CVRTConsumer
{
public:
    // Throws CVRTException 4 when no salt can be drawn. A password of "null" stands for the
    // empty password.
    CVRTUser(uint32_t id, CVRTZone* zone, const CVRTString& name, const CVRTString& password, uint8_t flag,
             const CVRTString& extraText);
    ~CVRTUser() override;

    uint32_t GetID() const { return m_id; }
    // Null once the zone has been destroyed.
    CVRTZone* GetZone();
    const CVRTString& GetName() const { return m_name; }
    uint8_t GetFlag() const { return m_flag; }
    const CVRTString& GetExtraText() const { return m_extraText; }
    uint32_t GetGroupCount();
    CVRTGroup* GetGroup(uint32_t index);
    // True when the text hashes, with this user's salt and rounds, to the stored hash
    // (compared in constant time).
    bool CheckPassword(const char16_t* text) const;

    // For the group and zone tables.
    void AddGroup(CVRTGroup* group);
    void ForgetGroup(CVRTGroup* group);
    void ForgetZone();

    static constexpr uint32_t SaltSize = 16;
    static constexpr uint32_t HashSize = 32;

private:
    struct Groups;

    uint32_t m_id;
    CVRTZone* m_zone;
    CVRTString m_name;
    uint8_t m_salt[SaltSize] = {};
    uint8_t m_hash[HashSize] = {};
    uint32_t m_iterations;
    uint8_t m_flag;
    CVRTString m_extraText;
    Groups* m_groups;
    VRTMUTEX m_lock = nullptr;
};
