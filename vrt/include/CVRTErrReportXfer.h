// Error-report rows paged one at a time (purpose 31). A client that queried the report store
// (purpose 30) keeps one holding the row count and its row request; it asks for each row by
// index and stops after the last.
#pragma once

#include "CVRTString.h"
#include "vrtTypes.h"

class CVRTClient;
class CVRTNetResponder;
class CVRTPacket;

// Row flags: which fields a row carries, in this order after the index and the flags.
enum EVRTReportRowField : uint32_t
{
    VRT_ROW_ID = 0x01,           // u32
    VRT_ROW_DATE = 0x02,         // 64-bit calendar time
    VRT_ROW_MODULE = 0x04,       // UTF-16 with NUL
    VRT_ROW_VERSION = 0x08,      // UTF-16 with NUL
    VRT_ROW_CODE_ADDRESS = 0x10, // u32
};

// One stored report as a row (server side).
struct VRTReportRow
{
    uint32_t flags = 0;
    uint32_t id = 0;
    int64_t dateEntered = 0;
    CVRTString module;
    CVRTString version;
    uint32_t codeAddress = 0;
};

class VRT_API CVRTErrReportXfer
{
public:
    // Server side: takes the rows (an array from new[], owned) and makes the reply packet
    // (type 2, purpose 31, room for 2064 data bytes). Throws CVRTException 4.
    CVRTErrReportXfer(CVRTNetResponder* session, VRTReportRow* rows, uint32_t rowCount, const CVRTString& zone);
    // Client side: makes the row request (type 1, purpose 31, 4 data bytes, row 0).
    // Throws CVRTException 4 when it cannot be made.
    CVRTErrReportXfer(CVRTClient* client, const CVRTString& zone, uint32_t rowCount);
    virtual ~CVRTErrReportXfer();
    CVRTErrReportXfer(const CVRTErrReportXfer&) = delete;
    CVRTErrReportXfer& operator=(const CVRTErrReportXfer&) = delete;

    // Server: a row request (type 1, purpose 31) for an index below the count is answered
    // with that row; other indexes get no reply. Client: a row reply (type 2, purpose 31):
    // its index becomes the current one; unless that was the last row, the request for the
    // next row is sent. Other packets are ignored. Throws CVRTException 2 (null), 24 (no
    // packet), 27 (too short for its index).
    void OnPacket(const CVRTPacket* packet);
    // The current index is at least count - 1.
    bool IsDone() const;
    // Client: queues the row request with task bits 0x40; the transfer keeps the packet.
    // Server: writes the reply through the session.
    void Send();

    uint32_t GetRowCount() const { return m_rowCount; }
    uint32_t GetCurrentRow() const { return m_current; }
    CVRTPacket* GetPacket() const { return m_packet; }

protected:
    void WriteRow(uint32_t index);

    CVRTNetResponder* m_session = nullptr;
    VRTReportRow* m_rows = nullptr;
    CVRTString m_zone;
    uint32_t m_current = 0;
    CVRTClient* m_client = nullptr;
    CVRTPacket* m_packet = nullptr;
    uint32_t m_rowCount = 0;
};
