// A named set of users; rights given to a group reach its members that have no entry of
// their own.
#pragma once

#include "CVRTStore.h"
#include "CVRTString.h"
#include "vrtTypes.h"

class CVRTUser;

class VRT_API CVRTGroup : public CVRTConsumer
{
public:
    CVRTGroup(uint32_t id, const CVRTString& name);
    ~CVRTGroup() override;

    uint32_t GetID() const { return m_id; }
    const CVRTString& GetName() const { return m_name; }
    // Throws CVRTException 2 for null; a member already in the group stays there once.
    void AddMember(CVRTUser* user);
    bool HasMember(const CVRTUser* user);
    // For the user table when a user goes.
    void ForgetMember(const CVRTUser* user);

private:
    struct Members;

    uint32_t m_id;
    CVRTString m_name;
    Members* m_members;
    VRTMUTEX m_lock = nullptr;
};
