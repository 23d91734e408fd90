// The session's request dispatch and the handlers that need nothing beyond the session.
#include <new>

#include "CVRTException.h"
#include "CVRTNetResponder.h"
#include "CVRTPacket.h"
#include "CVRTSecurity.h"
#include "vrtProtocol.h"
#include "vrtRuntime.h"
#include "vrtServerInternal.h"

namespace
{

typedef void (CVRTNetResponder::*Handler)(const CVRTPacket& packet);

// Purposes without an entry (20, 36, those past the table, and those whose subsystem is not
// built in) are ignored without a reply.
constexpr uint32_t kHandlerCount = 37;

struct HandlerTable
{
    Handler entries[kHandlerCount] = {};
    constexpr HandlerTable()
    {
        entries[VRT_PURPOSE_HANDSHAKE] = &CVRTNetResponder::OnSecurityHandshake;
        entries[VRT_PURPOSE_START_DOWNLOAD] = &CVRTNetResponder::OnStartDownload;
        entries[VRT_PURPOSE_CONTENT_CHUNK] = &CVRTNetResponder::OnContentChunk;
        entries[VRT_PURPOSE_END_TRANSFER] = &CVRTNetResponder::OnEndTransfer;
        entries[VRT_PURPOSE_END_DOWNLOAD] = &CVRTNetResponder::OnEndTransfer;
        entries[VRT_PURPOSE_PING] = &CVRTNetResponder::OnPing;
        entries[VRT_PURPOSE_END_OF_ROWS] = &CVRTNetResponder::OnEndOfRows;
        entries[VRT_PURPOSE_SUBMIT_ERROR_REPORT] = &CVRTNetResponder::OnSubmitErrorReport;
        entries[VRT_PURPOSE_CONTENT_CATALOGUE] = &CVRTNetResponder::OnContentCatalogue;
        entries[VRT_PURPOSE_QUERY_ERROR_REPORTS] = &CVRTNetResponder::OnQueryErrorReports;
        entries[VRT_PURPOSE_ERROR_REPORT_ROW] = &CVRTNetResponder::OnErrorReportRow;
        entries[VRT_PURPOSE_REPORT_MODULES] = &CVRTNetResponder::OnReportDetails;
        entries[VRT_PURPOSE_REPORT_CALL_STACK] = &CVRTNetResponder::OnReportDetails;
        entries[VRT_PURPOSE_REPORT_REGISTERS] = &CVRTNetResponder::OnReportDetails;
        entries[VRT_PURPOSE_LOGIN] = &CVRTNetResponder::OnLogin;
        entries[VRT_PURPOSE_LOGOUT] = &CVRTNetResponder::OnLogout;
        entries[VRT_PURPOSE_HOST_GAME] = &CVRTNetResponder::OnHostGame;
        entries[VRT_PURPOSE_HOST_PULSE] = &CVRTNetResponder::OnHostPulse;
        entries[VRT_PURPOSE_REMOVE_AUTHORITY] = &CVRTNetResponder::OnRemoveAuthority;
        entries[VRT_PURPOSE_STOP_HOSTING] = &CVRTNetResponder::OnStopHosting;
        entries[VRT_PURPOSE_SET_ZONE_PROPERTY] = &CVRTNetResponder::OnSetZoneProperty;
        entries[VRT_PURPOSE_LIST_ZONES] = &CVRTNetResponder::OnListZones;
        entries[VRT_PURPOSE_JOIN_CHAT] = &CVRTNetResponder::OnJoinChat;
        entries[VRT_PURPOSE_LEAVE_CHAT] = &CVRTNetResponder::OnLogout;
        entries[VRT_PURPOSE_JOIN_CHANNEL] = &CVRTNetResponder::OnJoinChannel;
        entries[VRT_PURPOSE_LEAVE_CHANNEL] = &CVRTNetResponder::OnLeaveChannel;
        entries[VRT_PURPOSE_CHAT_USER_PROPERTY] = &CVRTNetResponder::OnChatUserProperty;
        entries[VRT_PURPOSE_LIST_CHANNELS] = &CVRTNetResponder::OnListChannels;
        entries[VRT_PURPOSE_LIST_CHANNEL_MEMBERS] = &CVRTNetResponder::OnListChannelMembers;
        entries[VRT_PURPOSE_CHANNEL_MESSAGE] = &CVRTNetResponder::OnChannelMessage;
        entries[VRT_PURPOSE_PRIVATE_MESSAGE] = &CVRTNetResponder::OnPrivateMessage;
        entries[VRT_PURPOSE_CONSOLE_LOGIN] = &CVRTNetResponder::OnConsoleLogin;
        entries[VRT_PURPOSE_CONSOLE_LOGOUT] = &CVRTNetResponder::OnConsoleLogout;
        entries[VRT_PURPOSE_CONSOLE_COMMAND] = &CVRTNetResponder::OnConsoleCommand;
    }
};

constexpr HandlerTable kHandlers;

constexpr uint64_t kExactLimit = 1ull << 32;

} // namespace

void CVRTNetResponder::Dispatch(CVRTPacket* packet)
{
    if (!packet || !packet->IsValid())
        return;
    uint8_t type = packet->GetType();
    uint32_t purpose = packet->GetPurpose();
    if (type == VRT_PACKET_ERROR)
    {
        // The peer refused the start of a download it was sending us.
        if (purpose == VRT_PURPOSE_START_DOWNLOAD)
            DropContentXfer();
        return;
    }
    if (type != VRT_PACKET_REQUEST)
        return;
    // The login check reads the short state lock only, never the session lock the caller
    // holds.
    CVRTUser* anonymous = vrtServerAnonymousUser();
    if (m_user != anonymous && !IsLoggedIn())
        SetUser(anonymous);
    Handler handler = purpose < kHandlerCount ? kHandlers.entries[purpose] : nullptr;
    if (!handler)
        return;
    int code = 0;
    try
    {
        (this->*handler)(*packet);
    }
    catch (const CVRTException& e)
    {
        code = e.GetErrorCode();
    }
    catch (const std::bad_alloc&)
    {
        code = VRT_ERR_OUT_OF_MEMORY;
    }
    // Whatever a failing handler sent stays sent; a packet it left open is completed so the
    // error reply starts on a packet boundary.
    EndPacket();
    if (code != 0)
    {
        SendError(purpose, packet->GetFQGN(), static_cast<uint32_t>(code));
        // The handler's code stays the last error even when the reply cannot be sent.
        vrtSetLastError(code);
    }
}

void CVRTNetResponder::OnSecurityHandshake(const CVRTPacket& packet)
{
    if (packet.GetDataSize() != 24)
        throw CVRTException(VRT_ERR_WRONG_DATA_SIZE);
    const uint8_t* cursor = packet.GetData();
    uint32_t left = packet.GetDataSize();
    uint64_t prime = CVRTPacket::ReadQWord(cursor, left);
    uint64_t generator = CVRTPacket::ReadQWord(cursor, left);
    uint64_t openerPublic = CVRTPacket::ReadQWord(cursor, left);
    // Only moduli from 2 to below 2^32 give exact results; anything else is refused before
    // the state changes.
    if (prime < 2 || prime >= kExactLimit || generator >= kExactLimit || openerPublic >= kExactLimit)
        throw CVRTException(VRT_ERR_BAD_VALUE);
    uint64_t answer = m_security->AnswerAgreement(prime, generator);
    m_security->CompleteAnswer(openerPublic);

    uint8_t reply[12] = {};
    uint8_t* out = reply;
    uint32_t room = sizeof(reply);
    CVRTPacket::WriteQWord(out, room, answer);
    SendHeader(VRT_PACKET_REPLY, VRT_PURPOSE_HANDSHAKE, nullptr, sizeof(reply));
    SendRaw(sizeof(reply), reply);
}

void CVRTNetResponder::OnPing(const CVRTPacket& packet)
{
    uint32_t size = packet.GetDataSize();
    SendHeader(VRT_PACKET_REPLY, VRT_PURPOSE_PING, nullptr, size);
    SendRaw(size, packet.GetData());
}

void CVRTNetResponder::OnEndTransfer(const CVRTPacket& packet)
{
    DropContentXfer();
    SendHeader(VRT_PACKET_REPLY, packet.GetPurpose(), packet.GetFQGN(), 0);
}

void CVRTNetResponder::OnEndOfRows(const CVRTPacket& packet)
{
    DropErrReportXfer();
    SendHeader(VRT_PACKET_REPLY, packet.GetPurpose(), packet.GetFQGN(), 0);
}
