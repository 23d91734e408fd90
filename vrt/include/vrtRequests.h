// Builders of the requests a client sends. Each makes a request packet (type 1) whose data
// holds exactly its fields, in protocol order, and gives it to the caller to own; null and
// the last error (3 too large for a packet, 4 out of memory) on failure.
#pragma once

#include "CVRTAddress.h"
#include "CVRTPacket.h"
#include "CVRTString.h"
#include "VRTVARIANT.h"

// The 21-byte record at the start of host-game data and of its reply.
struct _VRT_AUTHORITY_RECORD
{
    uint16_t authority = 1; // stored with the authority unchanged
    uint8_t protocol = VRT_PROTOCOL_TCP;
    uint32_t lifetime = 600; // seconds
    uint32_t reserved = 0;   // sent as 0, echoed, not read
    uint32_t tasks = VRT_TASK_ZONE;
    uint32_t zoneId = 0; // filled in by the server's reply
    uint16_t port = 20345;
};

VRT_API void vrtWriteAuthorityRecord(uint8_t*& cursor, uint32_t& left, const _VRT_AUTHORITY_RECORD& record);
// Throws CVRTException 27 when fewer than 21 bytes are left (the cursor stays).
VRT_API _VRT_AUTHORITY_RECORD vrtReadAuthorityRecord(const uint8_t*& cursor, uint32_t& left);

VRT_API CVRTPacket* vrtBuildLoginRequest(const CVRTString& zone, const CVRTString& name, const CVRTString& password,
                                         const void* userData, uint32_t userDataSize);
VRT_API CVRTPacket* vrtBuildHostGameRequest(const CVRTString& zone, const _VRT_AUTHORITY_RECORD& record,
                                            const CVRTAddress& address, const void* userData, uint32_t userDataSize);
VRT_API CVRTPacket* vrtBuildHostPulseRequest(const CVRTString& zone, uint32_t zoneId, uint32_t tasks,
                                             const void* userData, uint32_t userDataSize);
VRT_API CVRTPacket* vrtBuildStopHostingRequest(const CVRTString& zone, uint32_t zoneId);
VRT_API CVRTPacket* vrtBuildListZonesRequest(const CVRTString& zone, uint32_t flags);
VRT_API CVRTPacket* vrtBuildJoinChatRequest(const CVRTString& zone, const CVRTString& nickname,
                                            const CVRTString& password);
VRT_API CVRTPacket* vrtBuildJoinChannelRequest(const CVRTString& zone, const CVRTString& channel);
VRT_API CVRTPacket* vrtBuildLeaveChannelRequest(const CVRTString& zone, const CVRTString& channel);
VRT_API CVRTPacket* vrtBuildChatUserPropertyRequest(const CVRTString& zone, const CVRTString& name,
                                                    const VRTVARIANT& value);
VRT_API CVRTPacket* vrtBuildListChannelsRequest(const CVRTString& zone);
VRT_API CVRTPacket* vrtBuildListChannelMembersRequest(const CVRTString& zone, const CVRTString& channel);
VRT_API CVRTPacket* vrtBuildChannelMessageRequest(const CVRTString& zone, const CVRTString& channel,
                                                  const CVRTString& text);
VRT_API CVRTPacket* vrtBuildStartDownloadRequest(const CVRTString& zone, uint64_t firstByte, uint64_t endByte,
                                                 uint32_t flags, const CVRTString& serverPath);
VRT_API CVRTPacket* vrtBuildConsoleLoginRequest(const CVRTString& zone);
// Names the console to close, which the server reads first.
VRT_API CVRTPacket* vrtBuildConsoleLogoutRequest(const CVRTString& zone, uint32_t consoleId);
VRT_API CVRTPacket* vrtBuildConsoleCommandRequest(const CVRTString& zone, uint32_t consoleId,
                                                  const CVRTString& command);
VRT_API CVRTPacket* vrtBuildSubmitErrorReportRequest(const CVRTString& zone, const void* report, uint32_t size);
VRT_API CVRTPacket* vrtBuildContentCatalogueRequest(const CVRTString& zone);
VRT_API CVRTPacket* vrtBuildQueryErrorReportsRequest(const CVRTString& zone, uint32_t flags, const CVRTString& filter);
VRT_API CVRTPacket* vrtBuildReportModulesRequest(const CVRTString& zone, uint32_t reportId);
VRT_API CVRTPacket* vrtBuildReportCallStackRequest(const CVRTString& zone, uint32_t reportId);
VRT_API CVRTPacket* vrtBuildReportRegistersRequest(const CVRTString& zone, uint32_t reportId);
