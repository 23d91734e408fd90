/*
 * Keeps a group's members by user ID and tells the users about the link. AddMember stores the user
 * under the lock and calls AddGroup once the lock is released; destruction calls ForgetGroup for
 * each member left.
 */
#include "CVRTGroup.h"

#include <map>

#include "CVRTException.h"
#include "CVRTUser.h"
#include "vrtMutex.h"

struct CVRTGroup::Members
{
    std::map<uint32_t, CVRTUser*> byId;
};

CVRTGroup::CVRTGroup(uint32_t id, const CVRTString& name) : m_id(id), m_name(name), m_members(new Members)
{
    vrtCreateMutex(&m_lock);
}

CVRTGroup::~CVRTGroup()
{
    for (auto& member : m_members->byId)
        member.second->ForgetGroup(this);
    delete m_members;
    vrtDestroyMutex(&m_lock);
}

void CVRTGroup::AddMember(CVRTUser* user)
{
    if (!user)
        throw CVRTException(VRT_ERR_NULL_ARGUMENT);
    {
        CVRTMutexLock guard(&m_lock);
        // An ID already in the map ends the call, so AddGroup runs only for a new entry.
        if (!m_members->byId.emplace(user->GetID(), user).second)
            return;
    }
    user->AddGroup(this);
}

bool CVRTGroup::HasMember(const CVRTUser* user)
{
    CVRTMutexLock guard(&m_lock);
    auto it = user ? m_members->byId.find(user->GetID()) : m_members->byId.end();
    // The same ID on another object does not count.
    return it != m_members->byId.end() && it->second == user;
}

void CVRTGroup::ForgetMember(const CVRTUser* user)
{
    CVRTMutexLock guard(&m_lock);
    auto it = user ? m_members->byId.find(user->GetID()) : m_members->byId.end();
    if (it != m_members->byId.end() && it->second == user)
        m_members->byId.erase(it);
}
