// A named channel of a chat server. Members that join or leave are announced to the other
// members of the channel connected through the same listener (purposes 12 and 13).
#pragma once

#include "CVRTStore.h"
#include "CVRTString.h"
#include "vrtTypes.h"

class CVRTChatMember;
class CVRTChatServer;

class VRT_API CVRTChatChannel : public CVRTStore
{
public:
    CVRTChatChannel(CVRTChatServer* server, const CVRTString& name);
    ~CVRTChatChannel() override;

    const CVRTString& GetName() const { return m_name; }
    CVRTChatServer* GetServer() const { return m_server; }

    // 2 for null, 17 when the nickname is already in the channel; announces the join.
    void AddMember(CVRTChatMember* member);
    // 2 for null, 14 when the member is not in the channel; announces the leave.
    void RemoveMember(CVRTChatMember* member);
    // By identity: true only for this very member.
    bool HasMember(const CVRTChatMember* member);
    uint32_t GetMemberCount();
    // The member listing: for each member in ascending nickname order its id (u32) and
    // nickname (UTF-16 with its NUL). Returns the byte count; writes to out when given.
    // Nothing is listed unless flags has bit 0x01.
    uint32_t WriteMembers(uint8_t* out, uint32_t flags);

private:
    struct Members;

    CVRTChatServer* m_server;
    CVRTString m_name;
    Members* m_members;
};
