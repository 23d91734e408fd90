#include "CVRTErrReportXfer.h"

#include "CVRTClient.h"
#include "CVRTException.h"
#include "CVRTPacket.h"
#include "vrtProtocol.h"

CVRTErrReportXfer::CVRTErrReportXfer(CVRTClient* client, const CVRTString& zone, uint32_t rowCount)
    : m_zone(zone), m_client(client), m_rowCount(rowCount)
{
    const uint8_t row[4] = {0, 0, 0, 0};
    m_packet = new CVRTPacket(VRT_PACKET_REQUEST, VRT_PURPOSE_ERROR_REPORT_ROW, zone, 4, row);
    if (!m_packet->IsValid())
    {
        delete m_packet;
        throw CVRTException(VRT_ERR_OUT_OF_MEMORY);
    }
}

CVRTErrReportXfer::~CVRTErrReportXfer()
{
    delete m_packet;
}

void CVRTErrReportXfer::OnPacket(const CVRTPacket* packet)
{
    if (!packet)
        throw CVRTException(VRT_ERR_NULL_ARGUMENT);
    if (!m_packet)
        throw CVRTException(VRT_ERR_NO_TRANSFER);
    if (packet->GetType() != VRT_PACKET_REPLY || packet->GetPurpose() != VRT_PURPOSE_ERROR_REPORT_ROW)
        return;
    const uint8_t* cursor = packet->GetData();
    uint32_t left = packet->GetDataSize();
    m_current = CVRTPacket::ReadDWord(cursor, left);
    if (IsDone())
        return;
    uint8_t* write = m_packet->GetData();
    uint32_t room = 4;
    CVRTPacket::WriteDWord(write, room, m_current + 1);
    Send();
}

bool CVRTErrReportXfer::IsDone() const
{
    return m_rowCount == 0 || m_current >= m_rowCount - 1;
}

void CVRTErrReportXfer::Send()
{
    if (m_client && m_packet)
        m_client->QueueRequest(m_packet, VRT_TASK_ERROR_REPORT, false);
}
