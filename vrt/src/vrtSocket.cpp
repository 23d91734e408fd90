#include "vrtSocket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "vrtGlobals.h"
#include "vrtGuard.h"
#include "vrtRuntime.h"

namespace
{

int SetTimeout(VRTSOCKET socket, int option, uint32_t milliseconds)
{
    timeval value{static_cast<time_t>(milliseconds / 1000), static_cast<suseconds_t>((milliseconds % 1000) * 1000)};
    return setsockopt(socket, SOL_SOCKET, option, &value, sizeof(value));
}

} // namespace

extern "C" {

VRTSOCKET vrtCreateSocketBound(uint8_t protocol, uint32_t address, uint16_t port)
{
    int type;
    if (protocol == VRT_PROTOCOL_TCP)
        type = SOCK_STREAM;
    else if (protocol == VRT_PROTOCOL_UDP)
        type = SOCK_DGRAM;
    else
        return VRT_INVALID_SOCKET;
    VRTSOCKET s = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (s < 0)
    {
        vrtSetLastError(VRT_ERR_SOCKET_CREATE);
        return VRT_INVALID_SOCKET;
    }
    if (protocol == VRT_PROTOCOL_TCP && port == 0 && address == htonl(INADDR_ANY))
        return s;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = address;
    local.sin_port = htons(port);
    if (bind(s, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0)
    {
        close(s);
        vrtSetLastError(VRT_ERR_SOCKET_CREATE);
        return VRT_INVALID_SOCKET;
    }
    return s;
}

VRTSOCKET vrtCreateSocket(uint8_t protocol, uint16_t port)
{
    return vrtCreateSocketBound(protocol, htonl(INADDR_ANY), port);
}

VRTSOCKET vrtConnectSocket(uint32_t address, uint16_t port)
{
    VRTSOCKET s = vrtCreateSocket(VRT_PROTOCOL_TCP, 0);
    if (s == VRT_INVALID_SOCKET)
    {
        vrtSetLastError(VRT_ERR_CONNECT);
        return VRT_INVALID_SOCKET;
    }
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_addr.s_addr = address;
    remote.sin_port = htons(port);
    int result;
    do
        result = connect(s, reinterpret_cast<sockaddr*>(&remote), sizeof(remote));
    while (result != 0 && errno == EINTR);
    if (result != 0)
    {
        close(s);
        vrtSetLastError(VRT_ERR_CONNECT);
        return VRT_INVALID_SOCKET;
    }
    return s;
}

int vrtCloseSocket(VRTSOCKET socket)
{
    if (socket == VRT_INVALID_SOCKET)
    {
        vrtSetLastError(VRT_ERR_BAD_VALUE);
        return -1;
    }
    // close() alone leaves a thread blocked in recv() waiting; shutdown() wakes it first.
    shutdown(socket, SHUT_RDWR);
    return close(socket);
}

int vrtShutdownSocket(VRTSOCKET socket)
{
    if (socket == VRT_INVALID_SOCKET)
    {
        vrtSetLastError(VRT_ERR_BAD_VALUE);
        return -1;
    }
    return shutdown(socket, SHUT_RDWR);
}

int vrtSetReceiveTimeout(VRTSOCKET socket, uint32_t milliseconds)
{
    return SetTimeout(socket, SO_RCVTIMEO, milliseconds);
}

int vrtSetSendTimeout(VRTSOCKET socket, uint32_t milliseconds)
{
    return SetTimeout(socket, SO_SNDTIMEO, milliseconds);
}

int vrtSocketSend(VRTSOCKET socket, const void* bytes, uint32_t count)
{
    if (count > 0x7FFFFFFFu || (count && !bytes))
    {
        vrtSetLastError(VRT_ERR_SEND);
        return -1;
    }
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    uint32_t sent = 0;
    while (sent < count)
    {
        ssize_t n = send(socket, p + sent, count - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            vrtSetLastError(VRT_ERR_SEND);
            return -1;
        }
        sent += static_cast<uint32_t>(n);
    }
    return static_cast<int>(count);
}

int vrtSocketSendTo(VRTSOCKET socket, const void* bytes, uint32_t count, const sockaddr_in* to)
{
    if (!to || count > 0x7FFFFFFFu || (count && !bytes))
    {
        vrtSetLastError(VRT_ERR_SEND);
        return -1;
    }
    ssize_t n;
    do
        n = sendto(socket, bytes, count, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(to), sizeof(*to));
    while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(count))
    {
        vrtSetLastError(VRT_ERR_SEND);
        return -1;
    }
    return static_cast<int>(count);
}

int vrtSocketReceive(VRTSOCKET socket, void* buffer, uint32_t capacity)
{
    if (!buffer || capacity > 0x7FFFFFFFu)
        return -1;
    ssize_t n;
    do
        n = recv(socket, buffer, capacity, 0);
    while (n < 0 && errno == EINTR);
    return n < 0 ? -1 : static_cast<int>(n);
}

int vrtSocketReceiveFrom(VRTSOCKET socket, void* buffer, uint32_t capacity, sockaddr_in* from)
{
    if (!buffer || capacity > 0x7FFFFFFFu)
        return -1;
    sockaddr_in sender{};
    socklen_t length = sizeof(sender);
    ssize_t n;
    do
        n = recvfrom(socket, buffer, capacity, 0, reinterpret_cast<sockaddr*>(&sender), &length);
    while (n < 0 && errno == EINTR);
    if (n >= 0 && from)
        *from = sender;
    return n < 0 ? -1 : static_cast<int>(n);
}

uint16_t vrtGetSocketPort(VRTSOCKET socket)
{
    sockaddr_in local{};
    socklen_t length = sizeof(local);
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0 || local.sin_family != AF_INET)
        return 0;
    return ntohs(local.sin_port);
}

uint32_t vrtResolveHostName(const char16_t* name)
{
    return vrtGuard<uint32_t>(0, [&]() -> uint32_t {
        std::string narrow;
        for (const char16_t* p = name; p && *p; ++p)
        {
            if (*p > 0xFF)
                return 0;
            narrow.push_back(static_cast<char>(*p));
        }
        if (narrow.empty())
            return 0;
        addrinfo hints{};
        hints.ai_family = AF_INET;
        addrinfo* found = nullptr;
        if (getaddrinfo(narrow.c_str(), nullptr, &hints, &found) != 0 || !found)
            return 0;
        uint32_t address = 0;
        for (addrinfo* a = found; a; a = a->ai_next)
        {
            if (a->ai_family == AF_INET && a->ai_addr)
            {
                address = reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
                break;
            }
        }
        freeaddrinfo(found);
        return address;
    });
}

} // extern "C"

CVRTString vrtAddressToString(uint32_t address)
{
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&address);
    char text[16];
    snprintf(text, sizeof(text), "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return CVRTString(text);
}
