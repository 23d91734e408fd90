/*
 * Represents one chat participant: its id, its session, the channels it has joined and its named
 * properties. Membership is recorded both here and in the channel, and the join and leave methods
 * change the two sides under one guard. The destructor frees only the lists, so LeaveAllChannels
 * has to come first while the channels live on.
 */
#include "CVRTChatMember.h"

#include <atomic>
#include <map>

#include "CVRTChatChannel.h"
#include "CVRTChatLock.h"
#include "CVRTChatServer.h"
#include "CVRTException.h"

struct CVRTChatMember::Lists
{
    std::map<CVRTString, CVRTChatChannel*> channels; // not owned
    std::map<CVRTString, VRTVARIANT> properties;
};

namespace
{

std::atomic<uint32_t> g_nextMemberId{1};

} // namespace

CVRTChatMember::CVRTChatMember(CVRTChatServer* server, const CVRTString& nickname, CVRTNetResponder* session)
    : m_server(server), m_nickname(nickname), m_session(session), m_id(g_nextMemberId.fetch_add(1)), m_lists(new Lists)
{
}

CVRTChatMember::~CVRTChatMember()
{
    delete m_lists;
}

void CVRTChatMember::JoinChannel(const CVRTString& name)
{
    CVRTChatLock guard;
    CVRTChatChannel* channel = m_server->GetChannel(name, true);
    if (!channel)
        throw CVRTException(VRT_ERR_CHANNEL_NOT_FOUND);
    // AddMember throws if the nickname is taken there, so the member's own list is changed only
    // after the channel has accepted it.
    channel->AddMember(this);
    m_lists->channels[name] = channel;
}

void CVRTChatMember::LeaveChannel(const CVRTString& name)
{
    CVRTChatLock guard;
    CVRTChatChannel* channel = m_server->GetChannel(name, true);
    channel->RemoveMember(this);
    m_lists->channels.erase(name);
}

void CVRTChatMember::LeaveAllChannels()
{
    CVRTChatLock guard;
    // RemoveMember changes the channel's map, not this one, so the iteration stays valid; the list
    // is emptied afterwards in one step.
    for (auto& entry : m_lists->channels)
    {
        try
        {
            entry.second->RemoveMember(this);
        }
        catch (const CVRTException&)
        {
            // Not listed there any more: nothing to announce.
        }
    }
    m_lists->channels.clear();
}

bool CVRTChatMember::IsInChannel(const CVRTString& name)
{
    CVRTChatLock guard;
    return m_lists->channels.count(name) != 0;
}

uint32_t CVRTChatMember::GetChannelCount()
{
    CVRTChatLock guard;
    return static_cast<uint32_t>(m_lists->channels.size());
}

void CVRTChatMember::SetProperty(const CVRTString& name, const VRTVARIANT& value)
{
    CVRTChatLock guard;
    // The temporary makes a private copy of a borrowed block. Assigning value directly would store
    // the caller's pointer.
    m_lists->properties[name] = VRTVARIANT(value);
}

bool CVRTChatMember::GetProperty(const CVRTString& name, VRTVARIANT& value)
{
    CVRTChatLock guard;
    auto it = m_lists->properties.find(name);
    // A missing property leaves the caller's value untouched.
    if (it == m_lists->properties.end())
        return false;
    value = VRTVARIANT(it->second);
    return true;
}
