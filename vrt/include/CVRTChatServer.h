// A zone's chat server: members known by nickname and named channels. A new chat server has
// the channel "main". Every chat server of the process shares one lock (CVRTChatLock), so a
// member is only ever read or freed under it; the operations below take it themselves.
// Errors are thrown as CVRTException.
#pragma once

#include "CVRTString.h"
#include "vrtTypes.h"

class CVRTChatChannel;
class CVRTChatMember;
class CVRTNetResponder;

class VRT_API CVRTChatServer
{
public:
    static constexpr uint32_t MemberLimit = 1000;
    static constexpr uint32_t ChannelLimit = 500;

    // name: the zone's full dotted name, the zone name of every notification sent.
    explicit CVRTChatServer(const CVRTString& name);
    // Members still joined are detached from their sessions first, so a session that later
    // leaves or is reset finds no member to reach back here.
    virtual ~CVRTChatServer();
    CVRTChatServer(const CVRTChatServer&) = delete;
    CVRTChatServer& operator=(const CVRTChatServer&) = delete;

    const CVRTString& GetName() const { return m_name; }

    // 17 when the nickname is taken, 18 when 1000 members are in, 2 for an empty nickname.
    CVRTChatMember* AddMember(CVRTNetResponder* session, const CVRTString& nickname);
    // Leaves every channel (with its notifications), then frees the member. Null does
    // nothing; 14 when the member is not this server's.
    void RemoveMember(CVRTChatMember* member);
    CVRTChatMember* FindMember(const CVRTString& nickname);
    uint32_t GetMemberCount();

    // 2 for an empty name. A missing channel: 19 without create, 20 when 500 exist,
    // otherwise it is made.
    CVRTChatChannel* GetChannel(const CVRTString& name, bool create);
    uint32_t GetChannelCount();
    // The channel listing: each name in ascending order, UTF-16 with its NUL. Returns the
    // byte count; the bytes are written to out when it is given (room for the count).
    // Nothing is listed unless flags has bit 0x01.
    uint32_t WriteChannels(uint8_t* out, uint32_t flags);

    // Whether the pointer names a chat server that has not been destroyed (under the lock).
    static bool IsLive(const CVRTChatServer* server);

private:
    struct Tables;

    CVRTString m_name;
    Tables* m_tables;
};
