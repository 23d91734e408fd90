// A session's membership of one chat server: its nickname, its channels and its properties.
// The chat server owns the member; the session only points at it.
#pragma once

#include "CVRTString.h"
#include "VRTVARIANT.h"
#include "vrtTypes.h"

class CVRTChatServer;
class CVRTNetResponder;

class VRT_API CVRTChatMember
{
public:
    // Takes the next id of a process-wide counter that starts at 1.
    CVRTChatMember(CVRTChatServer* server, const CVRTString& nickname, CVRTNetResponder* session);
    ~CVRTChatMember();
    CVRTChatMember(const CVRTChatMember&) = delete;
    CVRTChatMember& operator=(const CVRTChatMember&) = delete;

    uint32_t GetID() const { return m_id; }
    const CVRTString& GetNickname() const { return m_nickname; }
    CVRTChatServer* GetServer() const { return m_server; }
    CVRTNetResponder* GetSession() const { return m_session; }

    // Finds or makes the channel (2, 20) and joins it (17 when already in).
    void JoinChannel(const CVRTString& name);
    // Finds or makes the channel, then leaves it (14 when not in it).
    void LeaveChannel(const CVRTString& name);
    // Leaves every channel in ascending name order, each with its notification.
    void LeaveAllChannels();
    bool IsInChannel(const CVRTString& name);
    uint32_t GetChannelCount();
    // Keeps a copy, replacing an earlier value of that name.
    void SetProperty(const CVRTString& name, const VRTVARIANT& value);
    bool GetProperty(const CVRTString& name, VRTVARIANT& value);

private:
    struct Lists;

    CVRTChatServer* m_server;
    CVRTString m_nickname;
    CVRTNetResponder* m_session;
    uint32_t m_id;
    Lists* m_lists;
};
