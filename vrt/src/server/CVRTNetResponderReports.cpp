// The session's report-store and catalogue requests: submit a report (28), the content
// catalogue (29), query reports and page their rows (30, 31), and a report's modules, call
// stack and registers (33 to 35).
#include <memory>
#include <new>
#include <vector>

#include "CVRTAuthority.h"
#include "CVRTErrReportXfer.h"
#include "CVRTException.h"
#include "CVRTNetResponder.h"
#include "CVRTPacket.h"
#include "CVRTReportStore.h"
#include "CVRTZone.h"
#include "vrtPermissions.h"
#include "vrtProtocol.h"

namespace
{

// Caps the filter string that OnQueryErrorReports reads from the request.
constexpr uint32_t kStringLimit = 4096;

// The checks every one of these requests starts with, in order: the zone (5), its first
// authority of the task (6), a user (14), and the right on that authority (1).
CVRTAuthority* CheckedAuthority(const CVRTPacket& packet, CVRTUser* user, uint32_t task, uint32_t right)
{
    // The zone is held while its authority is looked up and the rights are read; the hold ends
    // when this function returns.
    CVRTZoneHold held(vrtZoneHoldExact(packet.GetFQGN()));
    CVRTZone* zone = held.Get();
    if (!zone)
        throw CVRTException(VRT_ERR_ZONE_NOT_FOUND);
    CVRTAuthority* authority = zone->FindAuthority(task, 0);
    if (!authority)
        throw CVRTException(VRT_ERR_NO_TASK_AUTHORITY);
    if (!user)
        throw CVRTException(VRT_ERR_USER_NOT_FOUND);
    uint32_t rights = 0;
    // A failed lookup counts as no rights. One matching bit is enough here, which suffices because
    // each caller in this file passes a single right.
    if (!vrtPermissionLookupUser(authority, user, &rights) || !(rights & right))
        throw CVRTException(VRT_ERR_ACCESS_DENIED);
    return authority;
}

// Appends the value low byte first whatever the host's byte order: 0x01020304 goes out as 04 03 02
// 01.
void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void Put64(std::vector<uint8_t>& out, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The loop runs up to and including the length, so the terminator is written too: "ab" takes six
// bytes, 61 00 62 00 00 00, and an empty string takes two.
void PutString(std::vector<uint8_t>& out, const CVRTString& text)
{
    const char16_t* p = text.GetString();
    for (int i = 0; i <= text.GetLength(); ++i)
    {
        out.push_back(static_cast<uint8_t>(p[i]));
        out.push_back(static_cast<uint8_t>(p[i] >> 8));
    }
}

} // namespace

void CVRTNetResponder::OnSubmitErrorReport(const CVRTPacket& packet)
{
    // Called for its exceptions alone; the authority it returns is not needed. The report text is
    // passed on as received, with its size, so it needs no terminator.
    CheckedAuthority(packet, GetUser(), VRT_TASK_ERROR_REPORT, VRT_RIGHT_WRITE);
    CVRTReportStore::StoreReport(GetPeerAddress().sin_addr.s_addr, reinterpret_cast<const char*>(packet.GetData()),
                                 packet.GetDataSize());
    SendHeader(VRT_PACKET_REPLY, packet.GetPurpose(), packet.GetFQGN(), 0);
}

void CVRTNetResponder::OnContentCatalogue(const CVRTPacket& packet)
{
    CVRTAuthority* authority = CheckedAuthority(packet, GetUser(), VRT_TASK_CONTENT, VRT_RIGHT_READ);
    CVRTString catalog = authority->GetCatalog();
    // Two bytes per UTF-16 unit and two for the terminator: a catalogue of 10 characters gives 22
    // bytes, which SendRaw then reads from the string in one piece.
    uint32_t size = 2 * static_cast<uint32_t>(catalog.GetLength()) + 2;
    // A negative result means the header did not go out, so no body may follow; the exception
    // makes Dispatch answer with an error instead.
    if (SendHeader(VRT_PACKET_REPLY, packet.GetPurpose(), packet.GetFQGN(), size) < 0)
        throw CVRTException(VRT_ERR_WRONG_DATA_SIZE);
    SendRaw(size, catalog.GetString());
}

// Opens a paged transfer. The reply carries just the number of rows; the rows are then handled by
// OnErrorReportRow until OnEndOfRows drops the transfer.
void CVRTNetResponder::OnQueryErrorReports(const CVRTPacket& packet)
{
    const uint8_t* cursor = packet.GetData();
    uint32_t left = packet.GetDataSize();
    uint32_t flags = CVRTPacket::ReadDWord(cursor, left);
    CVRTString filter = CVRTPacket::ReadUnicodeString(cursor, left, kStringLimit);
    CheckedAuthority(packet, GetUser(), VRT_TASK_ERROR_REPORT, VRT_RIGHT_READ);
    // One transfer per session. Checked before the store is searched, so a second query fails
    // early and leaves the running transfer as it is.
    if (m_errReportXfer)
        throw CVRTException(VRT_ERR_ALREADY_ACTIVE);
    std::vector<VRTReportRow> found = CVRTReportStore::QueryReports(flags, filter.GetString());
    // No match is an error rather than a count of 0, so a transfer starts with at least one row.
    if (found.empty())
        throw CVRTException(VRT_ERR_NO_REPORT);
    uint32_t count = static_cast<uint32_t>(found.size());
    // The transfer takes a plain new[] array. Until release() the unique_ptr frees it if copying a
    // row throws.
    std::unique_ptr<VRTReportRow[]> rows(new VRTReportRow[count]);
    for (uint32_t i = 0; i < count; ++i)
        rows[i] = found[i];
    // The transfer owns the rows from its start, and frees them itself when it refuses.
    VRTReportRow* owned = rows.release();
    CVRTErrReportXfer* transfer = nullptr;
    try
    {
        transfer = new CVRTErrReportXfer(this, owned, count, CVRTString(packet.GetFQGN()));
    }
    catch (const std::bad_alloc&)
    {
        // Out of memory means the transfer never took the rows, so they are freed here. Other
        // exceptions pass by this handler, since the constructor has then freed them.
        delete[] owned;
        throw;
    }
    SetErrReportXfer(transfer);
    // The count goes low byte first: 300 rows are sent as 2C 01 00 00.
    uint8_t reply[4] = {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8),
                        static_cast<uint8_t>(count >> 16), static_cast<uint8_t>(count >> 24)};
    SendHeader(VRT_PACKET_REPLY, packet.GetPurpose(), packet.GetFQGN(), sizeof(reply));
    SendRaw(sizeof(reply), reply);
}

void CVRTNetResponder::OnErrorReportRow(const CVRTPacket& packet)
{
    // Rows can be asked for only after a successful query, which is also where the read right was
    // checked.
    if (!m_errReportXfer)
        throw CVRTException(VRT_ERR_NO_TRANSFER);
    m_errReportXfer->OnPacket(&packet);
}

// Serves three purposes with one layout: the report's id, then the entries with no count, so the
// reader finds the end from the packet size. A call stack of 3 addresses gives 4 + 3 * 8 = 28
// bytes.
void CVRTNetResponder::OnReportDetails(const CVRTPacket& packet)
{
    const uint8_t* cursor = packet.GetData();
    uint32_t left = packet.GetDataSize();
    uint32_t id = CVRTPacket::ReadDWord(cursor, left);
    CheckedAuthority(packet, GetUser(), VRT_TASK_ERROR_REPORT, VRT_RIGHT_READ);
    std::vector<uint8_t> reply;
    Put32(reply, id);
    switch (packet.GetPurpose())
    {
    case VRT_PURPOSE_REPORT_MODULES:
    {
        std::vector<VRTReportModule> modules = CVRTReportStore::GetReportModules(id);
        if (modules.empty())
            throw CVRTException(VRT_ERR_NO_REPORT);
        for (const VRTReportModule& module : modules)
        {
            // Entries vary in length, the name's terminator marking where the 8-byte address
            // starts: a module named "a" takes 4 + 8 = 12 bytes.
            PutString(reply, module.name);
            Put64(reply, module.baseAddress);
        }
        break;
    }
    case VRT_PURPOSE_REPORT_CALL_STACK:
    case VRT_PURPOSE_REPORT_REGISTERS:
    {
        std::vector<uint64_t> values = packet.GetPurpose() == VRT_PURPOSE_REPORT_CALL_STACK
                                           ? CVRTReportStore::GetReportCallStack(id)
                                           : CVRTReportStore::GetReportRegisters(id);
        if (values.empty())
            throw CVRTException(VRT_ERR_NO_REPORT);
        for (uint64_t value : values)
            Put64(reply, value);
        break;
    }
    // Dispatch routes just the three purposes above to this method; another one would end without
    // a reply.
    default: return;
    }
    // A list too long for one packet is refused rather than cut.
    if (SendHeader(VRT_PACKET_REPLY, packet.GetPurpose(), packet.GetFQGN(), static_cast<uint32_t>(reply.size())) < 0)
        throw CVRTException(VRT_ERR_WRONG_DATA_SIZE);
    SendRaw(static_cast<uint32_t>(reply.size()), reply.data());
}
