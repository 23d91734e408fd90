/*
 * Transfers error report rows one by one, with the same class playing both ends. Built with a
 * client, it requests a row by index, and OnPacket follows each reply with a request for the next
 * row until IsDone. Built with a session, it owns the row array and OnPacket answers a request
 * with the row asked for. m_session tells the two roles apart, and m_packet holds the request or
 * reply that Send puts out. The constructors send nothing themselves.
 */
#include "CVRTErrReportXfer.h"

#include <algorithm>

#include "CVRTClient.h"
#include "CVRTException.h"
#include "CVRTNetResponder.h"
#include "CVRTPacket.h"
#include "vrtProtocol.h"

CVRTErrReportXfer::CVRTErrReportXfer(CVRTClient* client, const CVRTString& zone, uint32_t rowCount)
    : m_zone(zone), m_client(client), m_rowCount(rowCount)
{
    const uint8_t row[4] = {0, 0, 0, 0};
    m_packet = new CVRTPacket(VRT_PACKET_REQUEST, VRT_PURPOSE_ERROR_REPORT_ROW, zone, 4, row);
    if (!m_packet->IsValid())
    {
        // The destructor does not run when a constructor throws, so the packet is freed here.
        delete m_packet;
        throw CVRTException(VRT_ERR_OUT_OF_MEMORY);
    }
}

namespace
{

// Room of a row reply: the index, flags, id, date and code address (24 bytes) and the two
// texts with their NULs (at most 2040 bytes together).
constexpr uint32_t kRowCapacity = 2064;
// This is 1020 UTF-16 units, with both NULs counted in.
constexpr uint32_t kTextBytes = 2040;

} // namespace

// Takes over rows, which must come from new[]: the destructor deletes them, or this constructor
// does when it throws for want of a packet.
CVRTErrReportXfer::CVRTErrReportXfer(CVRTNetResponder* session, VRTReportRow* rows, uint32_t rowCount,
                                     const CVRTString& zone)
    : m_session(session), m_rows(rows), m_zone(zone), m_rowCount(rowCount)
{
    m_packet = new CVRTPacket(VRT_PACKET_REPLY, VRT_PURPOSE_ERROR_REPORT_ROW, zone, kRowCapacity, nullptr);
    if (!m_packet->IsValid())
    {
        delete m_packet;
        m_packet = nullptr;
        delete[] m_rows;
        throw CVRTException(VRT_ERR_OUT_OF_MEMORY);
    }
}

CVRTErrReportXfer::~CVRTErrReportXfer()
{
    delete[] m_rows;
    delete m_packet;
}

// Optional fields are present only when their flag is set, so a reader must test the flags in the
// order written: id, date, module, version, code address.
void CVRTErrReportXfer::WriteRow(uint32_t index)
{
    const VRTReportRow& row = m_rows[index];
    // Each row starts from a reply at full size: a shrunk packet cannot grow again.
    CVRTPacket* reply = new CVRTPacket(VRT_PACKET_REPLY, VRT_PURPOSE_ERROR_REPORT_ROW, m_zone, kRowCapacity, nullptr);
    if (!reply->IsValid())
    {
        delete reply;
        throw CVRTException(VRT_ERR_OUT_OF_MEMORY);
    }
    // The old packet goes only once the new one is valid, so a failed allocation leaves m_packet
    // usable.
    delete m_packet;
    m_packet = reply;
    uint8_t* cursor = m_packet->GetData();
    uint32_t left = kRowCapacity;
    CVRTPacket::WriteDWord(cursor, left, index);
    CVRTPacket::WriteDWord(cursor, left, row.flags);
    if (row.flags & VRT_ROW_ID)
        CVRTPacket::WriteDWord(cursor, left, row.id);
    if (row.flags & VRT_ROW_DATE)
        CVRTPacket::WriteQWord(cursor, left, static_cast<uint64_t>(row.dateEntered));
    // Texts too long for the row are cut; the version (short as a rule) keeps what it needs.
    int moduleUnits = 0, versionUnits = 0;
    const int budget = static_cast<int>(kTextBytes / 2);
    int needed = ((row.flags & VRT_ROW_MODULE) ? 1 : 0) + ((row.flags & VRT_ROW_VERSION) ? 1 : 0);
    if (row.flags & VRT_ROW_VERSION)
        versionUnits = std::min(row.version.GetLength(), budget - needed);
    // With a version of 10 units and a module of 2000, 1020 less 2 NULs less 10 leaves the module
    // 1008 units, and the two texts fill 2040 bytes exactly.
    if (row.flags & VRT_ROW_MODULE)
        moduleUnits = std::min(row.module.GetLength(), budget - needed - versionUnits);
    if (row.flags & VRT_ROW_MODULE)
        CVRTPacket::WriteUnicodeString(cursor, left, row.module.Left(moduleUnits).GetString());
    if (row.flags & VRT_ROW_VERSION)
        CVRTPacket::WriteUnicodeString(cursor, left, row.version.Left(versionUnits).GetString());
    if (row.flags & VRT_ROW_CODE_ADDRESS)
        CVRTPacket::WriteDWord(cursor, left, row.codeAddress);
    m_packet->SetDataSize(kRowCapacity - left);
}

void CVRTErrReportXfer::OnPacket(const CVRTPacket* packet)
{
    if (!packet)
        throw CVRTException(VRT_ERR_NULL_ARGUMENT);
    if (!m_packet)
        throw CVRTException(VRT_ERR_NO_TRANSFER);
    if (packet->GetPurpose() != VRT_PURPOSE_ERROR_REPORT_ROW)
        return;
    if (m_session && packet->GetType() == VRT_PACKET_REQUEST)
    {
        const uint8_t* cursor = packet->GetData();
        uint32_t left = packet->GetDataSize();
        uint32_t index = CVRTPacket::ReadDWord(cursor, left);
        if (index >= m_rowCount || !m_rows)
            return;
        m_current = index;
        WriteRow(index);
        Send();
        return;
    }
    if (m_session || packet->GetType() != VRT_PACKET_REPLY)
        return;
    const uint8_t* cursor = packet->GetData();
    uint32_t left = packet->GetDataSize();
    m_current = CVRTPacket::ReadDWord(cursor, left);
    // With 3 rows, replies 0 and 1 lead to requests 1 and 2, and reply 2 ends the exchange.
    if (IsDone())
        return;
    uint8_t* write = m_packet->GetData();
    uint32_t room = 4;
    CVRTPacket::WriteDWord(write, room, m_current + 1);
    Send();
}

bool CVRTErrReportXfer::IsDone() const
{
    // Zero rows are tested first, because 0 - 1 would wrap to the largest uint32_t.
    return m_rowCount == 0 || m_current >= m_rowCount - 1;
}

void CVRTErrReportXfer::Send()
{
    if (!m_packet)
        return;
    if (m_session)
    {
        if (m_session->SendHeader(m_packet->GetType(), m_packet->GetPurpose(), m_packet->GetFQGN(),
                                  m_packet->GetDataSize()) >= 0)
            m_session->SendRaw(m_packet->GetDataSize(), m_packet->GetData());
        return;
    }
    if (m_client)
        m_client->QueueRequest(m_packet, VRT_TASK_ERROR_REPORT, false);
}
