// Request handlers of the chat: joining a zone's chat server, channels, member properties,
// listings and messages; and how a session lets go of its membership.
#include <memory>
#include <vector>

#include "CVRTChatChannel.h"
#include "CVRTChatLock.h"
#include "CVRTChatMember.h"
#include "CVRTChatServer.h"
#include "CVRTException.h"
#include "CVRTNetResponder.h"
#include "CVRTPacket.h"
#include "CVRTZone.h"
#include "vrtProtocol.h"
#include "vrtRequestChecks.h"
#include "vrtServer.h"
#include "vrtServerInternal.h"
#include "vrtText16.h"

namespace
{

// Passed as the limit to each string and variant read in the handlers below, so every text a
// client sends is bounded in the same way.
constexpr uint32_t kStringLimit = 4096;
// Highest attempt number in OnJoinChat, counting the first try with the plain nickname; with "bob"
// the last name tried is "bob50".
constexpr int kNicknameAttempts = 50;

// The session's member; 14 when it has none. Callers hold the chat lock.
CVRTChatMember* RequireMember(CVRTNetResponder* session)
{
    // The pointer is good only while the lock is held: ReleaseChatMember takes the same lock
    // before it removes the member, so keep both the lookup and the use inside one guard.
    CVRTChatMember* member = session->GetChatMember();
    if (!member)
        throw CVRTException(VRT_ERR_USER_NOT_FOUND);
    return member;
}

// Success reply without data, echoing the request's purpose and FQGN. Handlers call it after their
// guard's scope has closed, and a check that throws skips it.
void ReplyEmpty(CVRTNetResponder* session, const CVRTPacket& packet)
{
    session->SendHeader(VRT_PACKET_REPLY, packet.GetPurpose(), packet.GetFQGN(), 0);
}

// Reply data: the flags (u32) and the listing. Both passes of the listing run under the
// chat lock so that they agree.
template <typename Write>
void ReplyListing(CVRTNetResponder* session, const CVRTPacket& packet, uint32_t flags, Write write)
{
    // The flags go out low byte first whatever the host's byte order: flags 1 becomes 01 00 00 00.
    std::vector<uint8_t> data(4);
    for (int i = 0; i < 4; ++i)
        data[i] = static_cast<uint8_t>(flags >> (8 * i));
    {
        CVRTChatLock guard;
        // Given null, write only returns the byte count; the second call fills the buffer. A count
        // of 10 makes data 14 bytes, with the listing starting at offset 4. An exception from
        // either pass leaves before anything has been sent.
        uint32_t count = write(nullptr);
        data.resize(4 + static_cast<size_t>(count));
        write(data.data() + 4);
    }
    // The whole packet must fit: fixed part, FQGN at two bytes per UTF-16 unit, and data. The sum
    // is done in 64 bits so that it can't wrap, and it comes before SendHeader because a header
    // once sent can't be taken back.
    if (uint64_t(VRT_PACKET_MIN_SIZE) + 2ull * wcslen16(packet.GetFQGN()) + data.size() > VRT_PACKET_MAX_SIZE)
        throw CVRTException(VRT_ERR_WRONG_DATA_SIZE);
    session->SendHeader(VRT_PACKET_REPLY, packet.GetPurpose(), packet.GetFQGN(), static_cast<uint32_t>(data.size()));
    session->SendRaw(static_cast<uint32_t>(data.size()), data.data());
}

} // namespace

// Does nothing when the session has no member, so it may be called repeatedly. OnJoinChat calls it
// with the chat lock already held, which means the lock has to stay re-entrant.
void CVRTNetResponder::ReleaseChatMember()
{
    // The chat server owns its members; leaving it is the chat server's step. A member whose
    // chat server went with its zone has already been detached from this session.
    CVRTChatLock guard;
    CVRTChatMember* member = GetChatMember();
    if (!member)
        return;
    try
    {
        member->GetServer()->RemoveMember(member);
    }
    catch (const CVRTException&)
    {
        // Not listed by its chat server: nothing left to leave.
    }
    // Reached also when RemoveMember threw, so the session never keeps a pointer to a member it
    // has given up.
    SetChatMember(nullptr, 0, 0);
}

void CVRTNetResponder::OnJoinChat(const CVRTPacket& packet)
{
    const uint8_t* cursor = packet.GetData();
    uint32_t left = packet.GetDataSize();
    CVRTString nickname = CVRTPacket::ReadUnicodeString(cursor, left, kStringLimit);
    // The chat password is read and not used: chat servers have none.
    CVRTPacket::ReadUnicodeString(cursor, left, kStringLimit);
    // Zone, authority, user and right are checked before the earlier membership is touched; a
    // request refused here leaves the session in the chat it was in.
    CVRTZoneHold held;
    CVRTZone* zone = vrtRequireZone(packet.GetFQGN(), held);
    CVRTAuthority* authority = vrtRequireAuthority(zone, VRT_TASK_CHAT);
    CVRTUser* user = vrtRequireUser(GetUser());
    vrtRequireRight(authority, user, 0);
    CVRTChatServer* server = zone->GetChatServer();

    CVRTChatMember* member = nullptr;
    CVRTString joinedAs;
    {
        CVRTChatLock guard;
        // The server pointer was fetched before the lock was taken, so it has to be tested under
        // the lock before its first use.
        if (!CVRTChatServer::IsLive(server))
            throw CVRTException(VRT_ERR_ZONE_NOT_FOUND);
        // A session is a member of one chat server at a time: joining again leaves the
        // earlier membership first, so no member is left behind pointing at this session.
        ReleaseChatMember();
        // Tries the nickname as sent, then with the attempt number added: "bob", "bob2", "bob3".
        // Each round starts again from the plain nickname, so suffixes don't pile up into "bob23".
        // Only VRT_ERR_NAME_IN_USE leads to another round; other errors, and a clash on the last
        // attempt, go to the caller, by which time the earlier membership is already gone.
        for (int attempt = 1; !member; ++attempt)
        {
            joinedAs = nickname;
            if (attempt > 1)
            {
                CVRTString suffix;
                suffix.Format("%d", attempt);
                joinedAs += suffix;
            }
            try
            {
                member = server->AddMember(this, joinedAs);
            }
            catch (const CVRTException& e)
            {
                if (e.GetErrorCode() != VRT_ERR_NAME_IN_USE || attempt >= kNicknameAttempts)
                    throw;
            }
        }
        // Under the same guard as AddMember, so no other holder of the chat lock sees a listed
        // member whose session doesn't know it yet.
        SetChatMember(member, vrtServerCurrentSettings().chatTimeout, vrtServerGetTime());
    }
    // The reply carries the name really given, since the suffix may have made it differ from the
    // one requested.
    uint32_t size = CVRTPacket::UnicodeStringSize(joinedAs.GetString());
    SendHeader(VRT_PACKET_REPLY, VRT_PURPOSE_JOIN_CHAT, packet.GetFQGN(), size);
    SendRaw(size, joinedAs.GetString());
}

void CVRTNetResponder::OnJoinChannel(const CVRTPacket& packet)
{
    const uint8_t* cursor = packet.GetData();
    uint32_t left = packet.GetDataSize();
    CVRTString channel = CVRTPacket::ReadUnicodeString(cursor, left, kStringLimit);
    {
        CVRTChatLock guard;
        CVRTChatMember* member = RequireMember(this);
        // Joining twice is an error rather than a silent success; OnLeaveChannel likewise refuses
        // a channel the member isn't in.
        if (member->IsInChannel(channel))
            throw CVRTException(VRT_ERR_ALREADY_ACTIVE);
        member->JoinChannel(channel);
    }
    ReplyEmpty(this, packet);
}

void CVRTNetResponder::OnLeaveChannel(const CVRTPacket& packet)
{
    const uint8_t* cursor = packet.GetData();
    uint32_t left = packet.GetDataSize();
    CVRTString channel = CVRTPacket::ReadUnicodeString(cursor, left, kStringLimit);
    {
        CVRTChatLock guard;
        CVRTChatMember* member = RequireMember(this);
        if (!member->IsInChannel(channel))
            throw CVRTException(VRT_ERR_NO_TRANSFER);
        member->LeaveChannel(channel);
    }
    ReplyEmpty(this, packet);
}

void CVRTNetResponder::OnChatUserProperty(const CVRTPacket& packet)
{
    const uint8_t* cursor = packet.GetData();
    uint32_t left = packet.GetDataSize();
    CVRTString name = CVRTPacket::ReadUnicodeString(cursor, left, kStringLimit);
    // The reads follow the order of the fields in the packet, name before value, and both are done
    // before the lock is taken.
    VRTVARIANT value = CVRTPacket::ReadVariant(cursor, left, kStringLimit);
    {
        CVRTChatLock guard;
        RequireMember(this)->SetProperty(name, value);
    }
    ReplyEmpty(this, packet);
}

void CVRTNetResponder::OnListChannels(const CVRTPacket& packet)
{
    const uint8_t* cursor = packet.GetData();
    uint32_t left = packet.GetDataSize();
    uint32_t flags = CVRTPacket::ReadDWord(cursor, left);
    // 1 is the only flags value accepted; it is handed to WriteChannels and repeated at the head
    // of the reply.
    if (flags != 1)
        throw CVRTException(VRT_ERR_BAD_VALUE);
    CVRTZoneHold held;
    CVRTZone* zone = vrtRequireZone(packet.GetFQGN(), held);
    CVRTChatServer* server = zone->GetChatServer();
    // The lambda runs twice under ReplyListing's guard, and the live test sits inside it because
    // the server was fetched without the lock.
    ReplyListing(this, packet, flags, [&](uint8_t* out) {
        if (!CVRTChatServer::IsLive(server))
            throw CVRTException(VRT_ERR_ZONE_NOT_FOUND);
        return server->WriteChannels(out, flags);
    });
}

void CVRTNetResponder::OnListChannelMembers(const CVRTPacket& packet)
{
    const uint8_t* cursor = packet.GetData();
    uint32_t left = packet.GetDataSize();
    uint32_t flags = CVRTPacket::ReadDWord(cursor, left);
    if (flags != 1)
        throw CVRTException(VRT_ERR_BAD_VALUE);
    CVRTString name = CVRTPacket::ReadUnicodeString(cursor, left, kStringLimit);
    CVRTZoneHold held;
    CVRTZone* zone = vrtRequireZone(packet.GetFQGN(), held);
    CVRTChatServer* server = zone->GetChatServer();
    // Filled in by the first pass and reused by the second, so that the measured channel is also
    // the one written. The lookup waits for the lambda because it needs the chat lock.
    CVRTChatChannel* channel = nullptr;
    ReplyListing(this, packet, flags, [&](uint8_t* out) {
        if (!CVRTChatServer::IsLive(server))
            throw CVRTException(VRT_ERR_ZONE_NOT_FOUND);
        if (!channel)
            channel = server->GetChannel(name, false);
        return channel->WriteMembers(out, flags);
    });
}

void CVRTNetResponder::OnChannelMessage(const CVRTPacket& packet)
{
    const uint8_t* cursor = packet.GetData();
    uint32_t left = packet.GetDataSize();
    CVRTString channelName = CVRTPacket::ReadUnicodeString(cursor, left, kStringLimit);
    CVRTString text = CVRTPacket::ReadUnicodeString(cursor, left, kStringLimit);
    {
        CVRTChatLock guard;
        CVRTChatMember* member = RequireMember(this);
        // Only a member of the channel speaks in it; the message names its sender.
        if (!member->IsInChannel(channelName))
            throw CVRTException(VRT_ERR_NO_TRANSFER);
        // Looked up in the sender's own chat server, not in a zone found from the packet; the
        // packet's FQGN is only passed on with the message.
        CVRTChatChannel* channel = member->GetServer()->GetChannel(channelName, false);
        std::vector<uint8_t> data;
        // Message data in order: sender's ID, channel name, text. The ID comes from the session's
        // member, so a client can't speak under another's.
        vrtChatPutU32(data, member->GetID());
        vrtChatPutText(data, channelName);
        vrtChatPutText(data, text);
        CVRTChatLock::QueueToChannel(this, channel, VRT_PURPOSE_CHANNEL_MESSAGE, CVRTString(packet.GetFQGN()), data);
    }
    ReplyEmpty(this, packet);
}

void CVRTNetResponder::OnPrivateMessage(const CVRTPacket& packet)
{
    const uint8_t* cursor = packet.GetData();
    uint32_t left = packet.GetDataSize();
    CVRTString target = CVRTPacket::ReadUnicodeString(cursor, left, kStringLimit);
    CVRTString text = CVRTPacket::ReadUnicodeString(cursor, left, kStringLimit);
    {
        CVRTChatLock guard;
        CVRTChatMember* member = RequireMember(this);
        // Receivers are found only within the sender's chat server. Lookup and SendNow share one
        // guard, so the receiver can't be released by its session in between.
        CVRTChatMember* receiver = member->GetServer()->FindMember(target);
        if (!receiver)
            throw CVRTException(VRT_ERR_USER_NOT_FOUND);
        std::vector<uint8_t> data;
        // Here the sender is named by nickname, the one it joined under including any suffix,
        // where a channel message carries the ID.
        vrtChatPutText(data, member->GetNickname());
        vrtChatPutText(data, text);
        CVRTChatLock::SendNow(receiver->GetSession(), VRT_PURPOSE_PRIVATE_MESSAGE, CVRTString(packet.GetFQGN()), data);
    }
    ReplyEmpty(this, packet);
}
