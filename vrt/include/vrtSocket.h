// A thin layer over POSIX sockets for the client, the report posters and the server. Every
// send passes MSG_NOSIGNAL, so a peer that has gone never raises SIGPIPE. Failures give -1
// and set the last error (7 create or bind, 8 connect, 9 send, 3 closing -1).
#pragma once

#include <netinet/in.h>

#include "CVRTString.h"
#include "vrtTypes.h"

extern "C" {

// Protocol 1 a TCP stream socket, 2 a UDP datagram socket, anything else -1 without an
// error code. A TCP socket with port 0 stays unbound; any other socket is bound to every
// local address and the port (UDP port 0: the system chooses).
VRT_API VRTSOCKET vrtCreateSocket(uint8_t protocol, uint16_t port);
// The same, bound to one local IPv4 address (network order) even for TCP port 0; servers
// under test bind the loopback address this way.
VRT_API VRTSOCKET vrtCreateSocketBound(uint8_t protocol, uint32_t address, uint16_t port);
// A TCP connection to an IPv4 address (network order) and port, or -1 with error 8.
VRT_API VRTSOCKET vrtConnectSocket(uint32_t address, uint16_t port);
// Shuts the socket down (waking any thread blocked on it) and closes it. A receiver that
// has not yet entered its receive call could then meet a reused descriptor: owners that can,
// wake their receivers with vrtShutdownSocket, wait for them, then close.
VRT_API int vrtCloseSocket(VRTSOCKET socket);
// Ends both directions without closing: a receive blocked on the socket returns 0.
VRT_API int vrtShutdownSocket(VRTSOCKET socket);
VRT_API int vrtSetReceiveTimeout(VRTSOCKET socket, uint32_t milliseconds);
VRT_API int vrtSetSendTimeout(VRTSOCKET socket, uint32_t milliseconds);
// Sends every byte, continuing after partial sends; the count, or -1 with error 9.
VRT_API int vrtSocketSend(VRTSOCKET socket, const void* bytes, uint32_t count);
// The same as one datagram to the address.
VRT_API int vrtSocketSendTo(VRTSOCKET socket, const void* bytes, uint32_t count, const sockaddr_in* to);
// Receives at most capacity bytes: the count, 0 when the peer closed or the socket was shut
// down, -1 on an error or time-out.
VRT_API int vrtSocketReceive(VRTSOCKET socket, void* buffer, uint32_t capacity);
// The same for a datagram socket; the sender's address goes to from when given.
VRT_API int vrtSocketReceiveFrom(VRTSOCKET socket, void* buffer, uint32_t capacity, sockaddr_in* from);
// The local port a socket is bound to (host order), 0 when unbound.
VRT_API uint16_t vrtGetSocketPort(VRTSOCKET socket);
// The first IPv4 address (network order) the host lookup gives; 0 for an empty name or a
// failed lookup.
VRT_API uint32_t vrtResolveHostName(const char16_t* name);

} // extern "C"

// Dotted decimal text of an IPv4 address given in network order.
VRT_API CVRTString vrtAddressToString(uint32_t address);
