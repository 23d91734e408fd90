// Numbers of the packet protocol: header layout, packet types, purposes and task bits.
#pragma once

#include "vrtTypes.h"

constexpr uint32_t VRT_PACKET_MAGIC = 0x56525400; // bytes 00 54 52 56
constexpr uint32_t VRT_PACKET_HEADER_SIZE = 12;
// Header and the NUL of an empty zone name.
constexpr uint32_t VRT_PACKET_MIN_SIZE = 14;
// The stream framing refuses larger packets, so no peer can make a reader wait for more.
constexpr uint32_t VRT_PACKET_MAX_SIZE = 65536;
// Receivers read at most this many bytes per call.
constexpr uint32_t VRT_RECEIVE_BLOCK_SIZE = 16384;
// Bytes of file content in one purpose-21 chunk.
constexpr uint32_t VRT_CONTENT_CHUNK_SIZE = 32768;
// Size of the authority record at the start of host-game data.
constexpr uint32_t VRT_AUTHORITY_RECORD_SIZE = 21;

// The header as it lies on the wire, all little-endian.
struct _VRT_PACKET_HEADER
{
    uint32_t magic;
    uint32_t size;           // header, zone name and data
    uint32_t typeAndPurpose; // type in the high 8 bits, purpose in the low 24
};

enum EVRTPacketType : uint8_t
{
    VRT_PACKET_REQUEST = 1,
    VRT_PACKET_REPLY = 2, // also notifications the server sends unasked
    VRT_PACKET_ERROR = 4, // data: the u32 error code
};

enum EVRTPurpose : uint32_t
{
    VRT_PURPOSE_HANDSHAKE = 1,
    VRT_PURPOSE_LOGIN = 2,
    VRT_PURPOSE_LOGOUT = 3,
    VRT_PURPOSE_HOST_GAME = 4,
    VRT_PURPOSE_HOST_PULSE = 5,
    VRT_PURPOSE_REMOVE_AUTHORITY = 6,
    VRT_PURPOSE_STOP_HOSTING = 7,
    VRT_PURPOSE_SET_ZONE_PROPERTY = 8,
    VRT_PURPOSE_LIST_ZONES = 9,
    VRT_PURPOSE_JOIN_CHAT = 10,
    VRT_PURPOSE_LEAVE_CHAT = 11,
    VRT_PURPOSE_JOIN_CHANNEL = 12,
    VRT_PURPOSE_LEAVE_CHANNEL = 13,
    VRT_PURPOSE_CHAT_USER_PROPERTY = 14,
    VRT_PURPOSE_LIST_CHANNELS = 15,
    VRT_PURPOSE_LIST_CHANNEL_MEMBERS = 16,
    VRT_PURPOSE_CHANNEL_MESSAGE = 17,
    VRT_PURPOSE_PRIVATE_MESSAGE = 18,
    VRT_PURPOSE_START_DOWNLOAD = 19,
    VRT_PURPOSE_CONTENT_CHUNK = 21,
    VRT_PURPOSE_END_TRANSFER = 22,
    VRT_PURPOSE_END_DOWNLOAD = 23,
    VRT_PURPOSE_PING = 24,
    VRT_PURPOSE_CONSOLE_LOGIN = 25,
    VRT_PURPOSE_CONSOLE_LOGOUT = 26,
    VRT_PURPOSE_CONSOLE_COMMAND = 27,
    VRT_PURPOSE_SUBMIT_ERROR_REPORT = 28,
    VRT_PURPOSE_CONTENT_CATALOGUE = 29,
    VRT_PURPOSE_QUERY_ERROR_REPORTS = 30,
    VRT_PURPOSE_ERROR_REPORT_ROW = 31,
    VRT_PURPOSE_END_OF_ROWS = 32,
    VRT_PURPOSE_REPORT_MODULES = 33,
    VRT_PURPOSE_REPORT_CALL_STACK = 34,
    VRT_PURPOSE_REPORT_REGISTERS = 35,
    VRT_PURPOSE_USER_REPORT_RESULT = 36, // made locally, never on the wire
};

// The kinds of service an authority of a zone offers.
enum EVRTTask : uint32_t
{
    VRT_TASK_ZONE = 0x01,
    VRT_TASK_CONTENT = 0x02,
    VRT_TASK_CHAT = 0x04,
    VRT_TASK_MANAGER = 0x08,
    VRT_TASK_PING = 0x10,
    VRT_TASK_CONSOLE = 0x20,
    VRT_TASK_ERROR_REPORT = 0x40,
};

extern "C" {

// The task bits whose authorities serve a purpose; 0 when none does.
VRT_API uint32_t vrtGetTasksByPurpose(uint32_t purpose);

} // extern "C"
