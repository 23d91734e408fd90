// The remote console requests: opening a console (25), closing it (26) and running a line
// on it (27). The console belongs to the session's user and sends its output to this session.
#include "CVRTAuthority.h"
#include "CVRTConsole.h"
#include "CVRTException.h"
#include "CVRTNetResponder.h"
#include "CVRTPacket.h"
#include "CVRTUser.h"
#include "CVRTZone.h"
#include "vrtPermissions.h"
#include "vrtProtocol.h"

namespace
{

// The request's zone, its console authority and the session's user, checked in this order
// (5, 6, 14).
struct ConsoleTarget
{
    CVRTAuthority* authority;
    CVRTUser* user;
};

ConsoleTarget RequireConsoleTarget(const CVRTPacket& packet, CVRTUser* user)
{
    CVRTZoneHold held(vrtZoneHoldExact(packet.GetFQGN()));
    CVRTZone* zone = held.Get();
    if (!zone)
        throw CVRTException(VRT_ERR_ZONE_NOT_FOUND);
    CVRTAuthority* authority = zone->FindAuthority(VRT_TASK_CONSOLE, 0);
    if (!authority)
        throw CVRTException(VRT_ERR_NO_TASK_AUTHORITY);
    if (!user)
        throw CVRTException(VRT_ERR_USER_NOT_FOUND);
    return {authority, user};
}

void RequireRight(const CVRTStore* target, CVRTUser* user, uint32_t needed)
{
    uint32_t rights = 0;
    if (!vrtPermissionLookupUser(target, user, &rights) || (rights & needed) != needed)
        throw CVRTException(VRT_ERR_ACCESS_DENIED);
}

} // namespace

void CVRTNetResponder::OnConsoleLogin(const CVRTPacket& packet)
{
    ConsoleTarget target = RequireConsoleTarget(packet, m_user);
    RequireRight(target.authority, target.user, VRT_RIGHT_CONNECT);
    uint32_t id = vrtNextConsoleID();
    // Refused with 28 while the user has a console open, checked as the console is added.
    target.user->OpenOnlyConsole(id, CVRTString(packet.GetFQGN()), this);
    uint8_t reply[4];
    uint8_t* cursor = reply;
    uint32_t room = sizeof(reply);
    CVRTPacket::WriteDWord(cursor, room, id);
    SendHeader(VRT_PACKET_REPLY, VRT_PURPOSE_CONSOLE_LOGIN, packet.GetFQGN(), sizeof(reply));
    SendRaw(sizeof(reply), reply);
}

void CVRTNetResponder::OnConsoleLogout(const CVRTPacket& packet)
{
    const uint8_t* cursor = packet.GetData();
    uint32_t left = packet.GetDataSize();
    uint32_t id = CVRTPacket::ReadDWord(cursor, left);
    ConsoleTarget target = RequireConsoleTarget(packet, m_user);
    target.user->RemoveConsole(id);
    SendHeader(VRT_PACKET_REPLY, VRT_PURPOSE_CONSOLE_LOGOUT, packet.GetFQGN(), 0);
}

void CVRTNetResponder::OnConsoleCommand(const CVRTPacket& packet)
{
    const uint8_t* cursor = packet.GetData();
    uint32_t left = packet.GetDataSize();
    uint32_t id = CVRTPacket::ReadDWord(cursor, left);
    VRTVARIANT command = CVRTPacket::ReadVariant(cursor, left, 4096);
    ConsoleTarget target = RequireConsoleTarget(packet, m_user);
    RequireRight(target.authority, target.user, VRT_RIGHT_WRITE);
    VRTVARIANT result = target.user->ExecuteConsole(id, command);
    uint8_t head[4];
    uint8_t* out = head;
    uint32_t room = sizeof(head);
    CVRTPacket::WriteDWord(out, room, id);
    SendHeader(VRT_PACKET_REPLY, VRT_PURPOSE_CONSOLE_COMMAND, packet.GetFQGN(), 12 + result.GetDataSize());
    SendRaw(sizeof(head), head);
    SendVariant(result);
}
