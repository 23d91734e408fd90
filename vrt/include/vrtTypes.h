// Basic types shared by every public header of the network services library.
#pragma once

#include <cstddef>
#include <cstdint>

// The library is built with hidden visibility; VRT_API marks what it exports.
#define VRT_API __attribute__((visibility("default")))

// A lock handle (see vrtMutex.h). Null means "no lock".
struct VRTMutexObject;
typedef VRTMutexObject* VRTMUTEX;

// A socket descriptor; VRT_INVALID_SOCKET means none.
typedef int VRTSOCKET;
constexpr VRTSOCKET VRT_INVALID_SOCKET = -1;

// Transport protocol numbers used by sockets and authorities.
enum EVRTProtocol : uint8_t
{
    VRT_PROTOCOL_TCP = 1,
    VRT_PROTOCOL_UDP = 2,
};

// The per-thread last error codes (vrtGetLastError) and the data of error replies.
enum EVRTError : int
{
    VRT_ERR_NONE = 0,
    VRT_ERR_ACCESS_DENIED = 1, // login or permission refused; a file cannot be opened or positioned
    VRT_ERR_NULL_ARGUMENT = 2,
    VRT_ERR_BAD_VALUE = 3,     // bad or unsupported address kind, method, request field, format
    VRT_ERR_OUT_OF_MEMORY = 4, // also: a stored report yields no detail list
    VRT_ERR_ZONE_NOT_FOUND = 5,
    VRT_ERR_NO_TASK_AUTHORITY = 6,
    VRT_ERR_SOCKET_CREATE = 7, // a socket cannot be created or bound
    VRT_ERR_CONNECT = 8,
    VRT_ERR_SEND = 9,
    VRT_ERR_WRONG_DATA_SIZE = 10,
    VRT_ERR_ZONE_ID_MISMATCH = 11,
    VRT_ERR_NO_REPORT = 12,
    VRT_ERR_USER_EXISTS = 13,
    VRT_ERR_USER_NOT_FOUND = 14,
    VRT_ERR_GROUP_NOT_FOUND = 15,
    VRT_ERR_GROUP_EXISTS = 16,
    VRT_ERR_NAME_IN_USE = 17,
    VRT_ERR_CHAT_FULL = 18,
    VRT_ERR_CHANNEL_NOT_FOUND = 19,
    VRT_ERR_CHANNEL_FULL = 20,
    VRT_ERR_CONTENT_FILE = 21,
    VRT_ERR_ALREADY_ACTIVE = 22,
    VRT_ERR_TOO_MANY_TRANSFERS = 23,
    VRT_ERR_NO_TRANSFER = 24,
    VRT_ERR_NO_AUTHORITY = 25,
    VRT_ERR_NO_TASK_FOR_PURPOSE = 26,
    VRT_ERR_READ_PAST_END = 27,
    VRT_ERR_CONSOLE_EXISTS = 28,
    VRT_ERR_CONSOLE_NOT_FOUND = 29,
    VRT_ERR_STORE_NOT_LOADED = 30,
    VRT_ERR_STORE_CONNECT = 31,
    VRT_ERR_PLUGIN_CONNECTION = 32,
    VRT_ERR_TRY_LATER = 33, // a login refused for too many recent failures or too many waiting checks
};
