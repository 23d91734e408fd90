/*
 * Owns the members and channels of one chat server and enforces unique names and size limits. Its
 * methods take the chat lock, which nests, so a caller can hold an outer guard across several
 * calls. Members are freed by RemoveMember or the destructor, while channels stay until the server
 * is destroyed.
 */
#include "CVRTChatServer.h"

#include <cstring>
#include <map>
#include <memory>

#include "CVRTChatChannel.h"
#include "CVRTChatLock.h"
#include "CVRTChatMember.h"
#include "CVRTException.h"
#include "CVRTNetResponder.h"

struct CVRTChatServer::Tables
{
    std::map<CVRTString, CVRTChatMember*> members;   // the members are deleted by RemoveMember
    std::map<CVRTString, CVRTChatChannel*> channels; // owned
};

CVRTChatServer::CVRTChatServer(const CVRTString& name) : m_name(name), m_tables(new Tables)
{
    CVRTChatLock guard;
    // This channel exists from the start and counts towards ChannelLimit.
    m_tables->channels.emplace(CVRTString(u"main"), new CVRTChatChannel(this, CVRTString(u"main")));
    CVRTChatLock::AddLive(this);
}

CVRTChatServer::~CVRTChatServer()
{
    CVRTChatLock guard;
    CVRTChatLock::RemoveLive(this);
    for (auto& entry : m_tables->members)
    {
        CVRTChatMember* member = entry.second;
        CVRTNetResponder* session = member->GetSession();
        // The session is detached only if it still points at this member, so a newer membership is
        // not disturbed.
        if (session && session->GetChatMember() == member)
            session->SetChatMember(nullptr, 0, 0);
        delete member;
    }
    // Members are freed without leaving their channels, so no notices are sent. The channels then
    // hold stale pointers, but their destructor does not follow them.
    for (auto& entry : m_tables->channels)
        delete entry.second;
    delete m_tables;
}

CVRTChatMember* CVRTChatServer::AddMember(CVRTNetResponder* session, const CVRTString& nickname)
{
    if (nickname.IsEmpty())
        throw CVRTException(VRT_ERR_NULL_ARGUMENT);
    CVRTChatLock guard;
    if (m_tables->members.count(nickname))
        throw CVRTException(VRT_ERR_NAME_IN_USE);
    if (m_tables->members.size() >= MemberLimit)
        throw CVRTException(VRT_ERR_CHAT_FULL);
    // Frees the member if the insertion throws. On success the table owns it, and the caller gets
    // a plain pointer.
    std::unique_ptr<CVRTChatMember> member(new CVRTChatMember(this, nickname, session));
    m_tables->members.emplace(nickname, member.get());
    return member.release();
}

void CVRTChatServer::RemoveMember(CVRTChatMember* member)
{
    if (!member)
        return;
    CVRTChatLock guard;
    auto it = m_tables->members.find(member->GetNickname());
    if (it == m_tables->members.end() || it->second != member)
        throw CVRTException(VRT_ERR_USER_NOT_FOUND);
    // Must precede the delete: the channels hold pointers to the member, and the leave notices
    // read its id, nickname and session.
    member->LeaveAllChannels();
    m_tables->members.erase(it);
    delete member;
}

// The result stays valid only while the caller holds its own guard, since another thread could
// remove the member once this one is released.
CVRTChatMember* CVRTChatServer::FindMember(const CVRTString& nickname)
{
    CVRTChatLock guard;
    auto it = m_tables->members.find(nickname);
    return it == m_tables->members.end() ? nullptr : it->second;
}

uint32_t CVRTChatServer::GetMemberCount()
{
    CVRTChatLock guard;
    return static_cast<uint32_t>(m_tables->members.size());
}

CVRTChatChannel* CVRTChatServer::GetChannel(const CVRTString& name, bool create)
{
    if (name.IsEmpty())
        throw CVRTException(VRT_ERR_NULL_ARGUMENT);
    CVRTChatLock guard;
    auto it = m_tables->channels.find(name);
    if (it != m_tables->channels.end())
        return it->second;
    if (!create)
        throw CVRTException(VRT_ERR_CHANNEL_NOT_FOUND);
    // Only creation is limited; an existing channel is still found when the table is full.
    // Channels with no members left count as well.
    if (m_tables->channels.size() >= ChannelLimit)
        throw CVRTException(VRT_ERR_CHANNEL_FULL);
    CVRTChatChannel* channel = new CVRTChatChannel(this, name);
    m_tables->channels.emplace(name, channel);
    return channel;
}

uint32_t CVRTChatServer::GetChannelCount()
{
    CVRTChatLock guard;
    return static_cast<uint32_t>(m_tables->channels.size());
}

uint32_t CVRTChatServer::WriteChannels(uint8_t* out, uint32_t flags)
{
    if (!(flags & 0x01))
        return 0;
    CVRTChatLock guard;
    uint32_t count = 0;
    for (auto& entry : m_tables->channels)
    {
        // A name is written with its terminator, so "main" takes 2 * 4 + 2 = 10 bytes. A null out
        // gives the size alone.
        uint32_t bytes = 2 * static_cast<uint32_t>(entry.first.GetLength()) + 2;
        if (out)
            memcpy(out + count, entry.first.GetString(), bytes);
        count += bytes;
    }
    return count;
}

bool CVRTChatServer::IsLive(const CVRTChatServer* server)
{
    return CVRTChatLock::IsLive(server);
}
