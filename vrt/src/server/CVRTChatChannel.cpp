/*
 * Keeps the members of one channel by nickname and announces arrivals and departures to the
 * others. Each change takes the chat lock, updates the map and then queues a notice, which goes
 * out once the thread's outermost guard is released. The map holds plain pointers, so a member has
 * to be removed here before it is freed, unless the channel is going too.
 */
#include "CVRTChatChannel.h"

#include <cstring>
#include <map>

#include "CVRTChatLock.h"
#include "CVRTChatMember.h"
#include "CVRTChatServer.h"
#include "CVRTException.h"
#include "vrtProtocol.h"

struct CVRTChatChannel::Members
{
    std::map<CVRTString, CVRTChatMember*> byNickname; // not owned
};

CVRTChatChannel::CVRTChatChannel(CVRTChatServer* server, const CVRTString& name)
    : m_server(server), m_name(name), m_members(new Members)
{
}

CVRTChatChannel::~CVRTChatChannel()
{
    delete m_members;
}

void CVRTChatChannel::AddMember(CVRTChatMember* member)
{
    if (!member)
        throw CVRTException(VRT_ERR_NULL_ARGUMENT);
    CVRTChatLock guard;
    // emplace leaves an existing entry alone, so a taken nickname throws before anything is
    // announced.
    if (!m_members->byNickname.emplace(member->GetNickname(), member).second)
        throw CVRTException(VRT_ERR_NAME_IN_USE);
    std::vector<uint8_t> data;
    // The notice is channel name, member id, nickname: for "main" and "bob" that is 10 + 4 + 8 =
    // 22 bytes.
    vrtChatPutText(data, m_name);
    vrtChatPutU32(data, member->GetID());
    vrtChatPutText(data, member->GetNickname());
    CVRTChatLock::QueueToChannel(member->GetSession(), this, VRT_PURPOSE_JOIN_CHANNEL, m_server->GetName(), data);
}

void CVRTChatChannel::RemoveMember(CVRTChatMember* member)
{
    if (!member)
        throw CVRTException(VRT_ERR_NULL_ARGUMENT);
    CVRTChatLock guard;
    auto it = m_members->byNickname.find(member->GetNickname());
    // The pointer is compared too, so a member cannot remove a different one listed under the same
    // nickname.
    if (it == m_members->byNickname.end() || it->second != member)
        throw CVRTException(VRT_ERR_USER_NOT_FOUND);
    m_members->byNickname.erase(it);
    std::vector<uint8_t> data;
    vrtChatPutText(data, m_name);
    vrtChatPutU32(data, member->GetID());
    CVRTChatLock::QueueToChannel(member->GetSession(), this, VRT_PURPOSE_LEAVE_CHANNEL, m_server->GetName(), data);
}

bool CVRTChatChannel::HasMember(const CVRTChatMember* member)
{
    if (!member)
        return false;
    CVRTChatLock guard;
    auto it = m_members->byNickname.find(member->GetNickname());
    return it != m_members->byNickname.end() && it->second == member;
}

uint32_t CVRTChatChannel::GetMemberCount()
{
    CVRTChatLock guard;
    return static_cast<uint32_t>(m_members->byNickname.size());
}

// With a null out this only measures. A caller that measures and then fills should hold a guard
// across both calls, since the membership can change between them.
uint32_t CVRTChatChannel::WriteMembers(uint8_t* out, uint32_t flags)
{
    if (!(flags & 0x01))
        return 0;
    CVRTChatLock guard;
    uint32_t count = 0;
    for (auto& entry : m_members->byNickname)
    {
        // Two bytes per unit plus the terminator; "bob" takes 8, and 12 with its id.
        uint32_t bytes = 2 * static_cast<uint32_t>(entry.first.GetLength()) + 2;
        if (out)
        {
            uint32_t id = entry.second->GetID();
            for (int i = 0; i < 4; ++i)
                out[count + i] = static_cast<uint8_t>(id >> (8 * i));
            memcpy(out + count + 4, entry.first.GetString(), bytes);
        }
        count += 4 + bytes;
    }
    return count;
}
