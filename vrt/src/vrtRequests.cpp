/*
 * Builds the request packets a client sends, one function per purpose, and reads and writes the
 * authority record some of them carry. Each builder first adds up the exact size of its data, then
 * passes Build a function that writes the fields in wire order. Size and writes must agree to the
 * byte, because Build rejects a packet with space left over. A finished packet belongs to the
 * caller; null is the result when none could be made. A field added to a request therefore has to
 * be changed in both places, the sum and the writes.
 */
#include "vrtRequests.h"

#include <memory>

#include "CVRTException.h"
#include "vrtGuard.h"

namespace
{

// The writers take the cursor and the remaining count by reference and move both on, so
// consecutive calls lay the fields end to end.
typedef uint8_t* Cursor;

// The space WriteUnicodeString will take for the same text. Builders must size strings with this
// and not with the character count.
uint32_t StringSize(const CVRTString& text)
{
    return CVRTPacket::UnicodeStringSize(text.GetString());
}

// Makes the packet with exactly dataSize bytes of data and lets fill write them; a fill
// that does not use every byte is a builder fault and fails rather than send zeros.
template <typename Fill>
CVRTPacket* Build(uint32_t purpose, const CVRTString& zone, uint64_t dataSize, Fill fill)
{
    // The guard is given null as its fallback result, so a size or write failure inside is not
    // meant to reach the caller as an exception.
    return vrtGuard<CVRTPacket*>(nullptr, [&]() -> CVRTPacket* {
        // Checked while the size is still 64 bits wide, before the cast below could cut a huge sum
        // down to one that looks acceptable.
        if (dataSize > VRT_PACKET_MAX_SIZE)
            throw CVRTException(VRT_ERR_BAD_VALUE);
        // Held by a unique_ptr so that an invalid packet, or an exception from fill, frees it;
        // release hands it over only once the data is complete.
        std::unique_ptr<CVRTPacket> packet(
            new CVRTPacket(VRT_PACKET_REQUEST, purpose, zone, static_cast<uint32_t>(dataSize), nullptr));
        if (!packet->IsValid())
            return nullptr;
        Cursor cursor = packet->GetData();
        uint32_t left = static_cast<uint32_t>(dataSize);
        // Runs here and is not stored, which is why the builders may capture their arguments and
        // locals by reference.
        fill(cursor, left);
        if (left != 0)
            throw CVRTException(VRT_ERR_BAD_VALUE);
        return packet.release();
    });
}

// With a size of 0 there is nothing to write, and the check for unused bytes passes at once.
CVRTPacket* BuildEmpty(uint32_t purpose, const CVRTString& zone)
{
    return Build(purpose, zone, 0, [](Cursor&, uint32_t&) {});
}

CVRTPacket* BuildDWord(uint32_t purpose, const CVRTString& zone, uint32_t value)
{
    return Build(purpose, zone, 4, [&](Cursor& c, uint32_t& left) { CVRTPacket::WriteDWord(c, left, value); });
}

CVRTPacket* BuildString(uint32_t purpose, const CVRTString& zone, const CVRTString& text)
{
    return Build(purpose, zone, StringSize(text),
                 [&](Cursor& c, uint32_t& left) { CVRTPacket::WriteUnicodeString(c, left, text.GetString()); });
}

CVRTPacket* BuildTwoStrings(uint32_t purpose, const CVRTString& zone, const CVRTString& a, const CVRTString& b)
{
    // Widening the first operand makes the whole sum 64-bit. Two sizes of 3,000,000,000 give
    // 6,000,000,000, which Build can refuse; in 32 bits they would wrap to 1,705,032,704.
    return Build(purpose, zone, uint64_t(StringSize(a)) + StringSize(b), [&](Cursor& c, uint32_t& left) {
        CVRTPacket::WriteUnicodeString(c, left, a.GetString());
        CVRTPacket::WriteUnicodeString(c, left, b.GetString());
    });
}

} // namespace

// Writes the record field by field, so padding in the structure never reaches the wire. The order
// is the format and must match vrtReadAuthorityRecord.
void vrtWriteAuthorityRecord(uint8_t*& cursor, uint32_t& left, const _VRT_AUTHORITY_RECORD& record)
{
    // Checked for the whole record up front, so that a short buffer throws before a single field
    // is written and the cursor stays where it was.
    if (left < VRT_AUTHORITY_RECORD_SIZE)
        throw CVRTException(VRT_ERR_READ_PAST_END);
    CVRTPacket::WriteWord(cursor, left, record.authority);
    CVRTPacket::WriteByte(cursor, left, record.protocol);
    CVRTPacket::WriteDWord(cursor, left, record.lifetime);
    CVRTPacket::WriteDWord(cursor, left, record.reserved);
    CVRTPacket::WriteDWord(cursor, left, record.tasks);
    CVRTPacket::WriteDWord(cursor, left, record.zoneId);
    CVRTPacket::WriteWord(cursor, left, record.port);
}

// Reads the fields in the order vrtWriteAuthorityRecord writes them and leaves the cursor just
// past the record, ready for whatever follows it. Both checks come before the first read, so when
// either throws, cursor and left are unchanged.
_VRT_AUTHORITY_RECORD vrtReadAuthorityRecord(const uint8_t*& cursor, uint32_t& left)
{
    if (!cursor)
        throw CVRTException(VRT_ERR_NULL_ARGUMENT);
    if (left < VRT_AUTHORITY_RECORD_SIZE)
        throw CVRTException(VRT_ERR_READ_PAST_END);
    _VRT_AUTHORITY_RECORD record;
    record.authority = CVRTPacket::ReadWord(cursor, left);
    record.protocol = CVRTPacket::ReadByte(cursor, left);
    record.lifetime = CVRTPacket::ReadDWord(cursor, left);
    record.reserved = CVRTPacket::ReadDWord(cursor, left);
    record.tasks = CVRTPacket::ReadDWord(cursor, left);
    record.zoneId = CVRTPacket::ReadDWord(cursor, left);
    record.port = CVRTPacket::ReadWord(cursor, left);
    return record;
}

CVRTPacket* vrtBuildLoginRequest(const CVRTString& zone, const CVRTString& name, const CVRTString& password,
                                 const void* userData, uint32_t userDataSize)
{
    // A null pointer counts as no data whatever size came with it. The size must be zeroed before
    // the sum, since the sum and WriteRaw both use it.
    if (!userData)
        userDataSize = 0;
    uint64_t size = uint64_t(StringSize(name)) + StringSize(password) + userDataSize;
    return Build(VRT_PURPOSE_LOGIN, zone, size, [&](Cursor& c, uint32_t& left) {
        CVRTPacket::WriteUnicodeString(c, left, name.GetString());
        CVRTPacket::WriteUnicodeString(c, left, password.GetString());
        // The user data goes last and has no length of its own in the packet: it is whatever
        // remains after the two strings.
        CVRTPacket::WriteRaw(c, left, userData, userDataSize);
    });
}

CVRTPacket* vrtBuildHostGameRequest(const CVRTString& zone, const _VRT_AUTHORITY_RECORD& record,
                                    const CVRTAddress& address, const void* userData, uint32_t userDataSize)
{
    if (!userData)
        userDataSize = 0;
    // A guard of its own, because AddressSize is worked out before Build and its guard are
    // entered.
    return vrtGuard<CVRTPacket*>(nullptr, [&] {
        // The 4 is the length written ahead of the user data, which this request carries
        // explicitly, unlike login and host pulse. The sum also relies on
        // VRT_AUTHORITY_RECORD_SIZE being exactly what vrtWriteAuthorityRecord writes.
        uint64_t size = uint64_t(VRT_AUTHORITY_RECORD_SIZE) + CVRTPacket::AddressSize(address) + 4 + userDataSize;
        return Build(VRT_PURPOSE_HOST_GAME, zone, size, [&](Cursor& c, uint32_t& left) {
            vrtWriteAuthorityRecord(c, left, record);
            CVRTPacket::WriteAddress(c, left, address);
            CVRTPacket::WriteDWord(c, left, userDataSize);
            CVRTPacket::WriteRaw(c, left, userData, userDataSize);
        });
    });
}

CVRTPacket* vrtBuildHostPulseRequest(const CVRTString& zone, uint32_t zoneId, uint32_t tasks, const void* userData,
                                     uint32_t userDataSize)
{
    if (!userData)
        userDataSize = 0;
    // The 8 covers the two 32-bit fields: with 16 bytes of user data the packet holds 24. The ull
    // suffix keeps the sum from wrapping when userDataSize is near its limit.
    return Build(VRT_PURPOSE_HOST_PULSE, zone, 8ull + userDataSize, [&](Cursor& c, uint32_t& left) {
        CVRTPacket::WriteDWord(c, left, zoneId);
        CVRTPacket::WriteDWord(c, left, tasks);
        CVRTPacket::WriteRaw(c, left, userData, userDataSize);
    });
}

CVRTPacket* vrtBuildStopHostingRequest(const CVRTString& zone, uint32_t zoneId)
{
    return BuildDWord(VRT_PURPOSE_STOP_HOSTING, zone, zoneId);
}

CVRTPacket* vrtBuildListZonesRequest(const CVRTString& zone, uint32_t flags)
{
    return BuildDWord(VRT_PURPOSE_LIST_ZONES, zone, flags);
}

// Nickname first, then password; both strings are written even when empty.
CVRTPacket* vrtBuildJoinChatRequest(const CVRTString& zone, const CVRTString& nickname, const CVRTString& password)
{
    return BuildTwoStrings(VRT_PURPOSE_JOIN_CHAT, zone, nickname, password);
}

CVRTPacket* vrtBuildJoinChannelRequest(const CVRTString& zone, const CVRTString& channel)
{
    return BuildString(VRT_PURPOSE_JOIN_CHANNEL, zone, channel);
}

CVRTPacket* vrtBuildLeaveChannelRequest(const CVRTString& zone, const CVRTString& channel)
{
    return BuildString(VRT_PURPOSE_LEAVE_CHANNEL, zone, channel);
}

CVRTPacket* vrtBuildChatUserPropertyRequest(const CVRTString& zone, const CVRTString& name, const VRTVARIANT& value)
{
    // The variant's size depends on the value it holds, so it has to be asked for each time.
    uint64_t size = uint64_t(StringSize(name)) + CVRTPacket::VariantSize(value);
    return Build(VRT_PURPOSE_CHAT_USER_PROPERTY, zone, size, [&](Cursor& c, uint32_t& left) {
        CVRTPacket::WriteUnicodeString(c, left, name.GetString());
        CVRTPacket::WriteVariant(c, left, value);
    });
}

CVRTPacket* vrtBuildListChannelsRequest(const CVRTString& zone)
{
    // The data is a constant 1, the same value that leads the request for a channel's members.
    return BuildDWord(VRT_PURPOSE_LIST_CHANNELS, zone, 1);
}

CVRTPacket* vrtBuildListChannelMembersRequest(const CVRTString& zone, const CVRTString& channel)
{
    return Build(VRT_PURPOSE_LIST_CHANNEL_MEMBERS, zone, 4ull + StringSize(channel), [&](Cursor& c, uint32_t& left) {
        CVRTPacket::WriteDWord(c, left, 1);
        CVRTPacket::WriteUnicodeString(c, left, channel.GetString());
    });
}

CVRTPacket* vrtBuildChannelMessageRequest(const CVRTString& zone, const CVRTString& channel, const CVRTString& text)
{
    return BuildTwoStrings(VRT_PURPOSE_CHANNEL_MESSAGE, zone, channel, text);
}

CVRTPacket* vrtBuildStartDownloadRequest(const CVRTString& zone, uint64_t firstByte, uint64_t endByte, uint32_t flags,
                                         const CVRTString& serverPath)
{
    // The 20 is two 64-bit positions and the 32-bit flags, 8 + 8 + 4. The range is sent as given;
    // nothing here compares firstByte with endByte.
    return Build(VRT_PURPOSE_START_DOWNLOAD, zone, 20ull + StringSize(serverPath), [&](Cursor& c, uint32_t& left) {
        CVRTPacket::WriteQWord(c, left, firstByte);
        CVRTPacket::WriteQWord(c, left, endByte);
        CVRTPacket::WriteDWord(c, left, flags);
        CVRTPacket::WriteUnicodeString(c, left, serverPath.GetString());
    });
}

CVRTPacket* vrtBuildConsoleLoginRequest(const CVRTString& zone)
{
    return BuildEmpty(VRT_PURPOSE_CONSOLE_LOGIN, zone);
}

CVRTPacket* vrtBuildConsoleLogoutRequest(const CVRTString& zone, uint32_t consoleId)
{
    return BuildDWord(VRT_PURPOSE_CONSOLE_LOGOUT, zone, consoleId);
}

CVRTPacket* vrtBuildConsoleCommandRequest(const CVRTString& zone, uint32_t consoleId, const CVRTString& command)
{
    // Making the variant comes before Build's own guard, so it needs this outer one. The variant
    // lives until Build has returned, which covers the write that refers to it.
    return vrtGuard<CVRTPacket*>(nullptr, [&] {
        VRTVARIANT line;
        line.SetString(command.GetString());
        return Build(VRT_PURPOSE_CONSOLE_COMMAND, zone, 4ull + CVRTPacket::VariantSize(line),
                     [&](Cursor& c, uint32_t& left) {
                         CVRTPacket::WriteDWord(c, left, consoleId);
                         CVRTPacket::WriteVariant(c, left, line);
                     });
    });
}

CVRTPacket* vrtBuildSubmitErrorReportRequest(const CVRTString& zone, const void* report, uint32_t size)
{
    // As with user data, a null report means size 0; an empty request is still built, not refused.
    if (!report)
        size = 0;
    return Build(VRT_PURPOSE_SUBMIT_ERROR_REPORT, zone, size,
                 [&](Cursor& c, uint32_t& left) { CVRTPacket::WriteRaw(c, left, report, size); });
}

CVRTPacket* vrtBuildContentCatalogueRequest(const CVRTString& zone)
{
    return BuildEmpty(VRT_PURPOSE_CONTENT_CATALOGUE, zone);
}

CVRTPacket* vrtBuildQueryErrorReportsRequest(const CVRTString& zone, uint32_t flags, const CVRTString& filter)
{
    // The 4 is for the flags, which come before the filter string.
    return Build(VRT_PURPOSE_QUERY_ERROR_REPORTS, zone, 4ull + StringSize(filter), [&](Cursor& c, uint32_t& left) {
        CVRTPacket::WriteDWord(c, left, flags);
        CVRTPacket::WriteUnicodeString(c, left, filter.GetString());
    });
}

// This request and the two after it carry the same data, a single report number, and differ in
// their purpose code alone.
CVRTPacket* vrtBuildReportModulesRequest(const CVRTString& zone, uint32_t reportId)
{
    return BuildDWord(VRT_PURPOSE_REPORT_MODULES, zone, reportId);
}

CVRTPacket* vrtBuildReportCallStackRequest(const CVRTString& zone, uint32_t reportId)
{
    return BuildDWord(VRT_PURPOSE_REPORT_CALL_STACK, zone, reportId);
}

CVRTPacket* vrtBuildReportRegistersRequest(const CVRTString& zone, uint32_t reportId)
{
    return BuildDWord(VRT_PURPOSE_REPORT_REGISTERS, zone, reportId);
}
