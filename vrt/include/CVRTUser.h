// A user of a zone: the identity whose rights the server checks. The password is kept only
// as a salted PBKDF2-HMAC-SHA256 hash with its iteration count; the text is never stored.
#pragma once

#include <string>

#include "CVRTStore.h"
#include "CVRTString.h"
#include "VRTVARIANT.h"
#include "vrtTypes.h"

class CVRTGroup;
class CVRTNetResponder;
class CVRTZone;

class VRT_API CVRTUser : public CVRTConsumer
{
public:
    // Throws CVRTException 4 when no salt can be drawn, 3 for a stored form out of form (see
    // MakeStoredForm). A password of "null" stands for the empty password.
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

    // The user's remote consoles, each bound to the session it was opened through. The
    // user owns them; the operations throw CVRTException (3 an id already in use, 28 a
    // console already open for OpenOnlyConsole, 29 an unknown id). A console runs its line
    // under the user's console lock, so it cannot be closed while it runs.
    void AddConsole(uint32_t id, const CVRTString& zoneName, CVRTNetResponder* session);
    // AddConsole, refused with 28 while the user has a console open (checked and added at once).
    void OpenOnlyConsole(uint32_t id, const CVRTString& zoneName, CVRTNetResponder* session);
    void RemoveConsole(uint32_t id);
    // Closes every console bound to the session.
    void RemoveSessionConsoles(const CVRTNetResponder* session);
    VRTVARIANT ExecuteConsole(uint32_t id, const VRTVARIANT& command);
    uint32_t GetConsoleCount();

    static constexpr uint32_t SaltSize = 16;
    static constexpr uint32_t HashSize = 32;

    // A password as a configuration may hold it in place of its text, so the text need not
    // be kept anywhere: "$pbkdf2-sha256$<rounds>$<salt: 32 hex digits>$<hash: 64 hex
    // digits>" with a new salt. A user made with such a password takes its rounds, salt and
    // hash as they are; text that starts like it but is out of form is refused (3). False
    // when no salt can be drawn.
    static bool MakeStoredForm(const char16_t* text, uint32_t iterations, std::string& out);

private:
    struct Groups;
    struct Consoles;

    uint32_t m_id;
    CVRTZone* m_zone;
    CVRTString m_name;
    uint8_t m_salt[SaltSize] = {};
    uint8_t m_hash[HashSize] = {};
    uint32_t m_iterations;
    uint8_t m_flag;
    CVRTString m_extraText;
    Groups* m_groups;
    Consoles* m_consoles;
    VRTMUTEX m_lock = nullptr;
};
