// Accepts the peers of one protocol on one port and gives each a session. A TCP listener's
// thread accepts connections and hands each to a free session of its pool (whose own thread
// then reads it); a UDP listener's thread reads every datagram and feeds it to the session
// of its sender. The pool only grows while the listener runs, up to the limits of
// VRTSERVERSETTINGS; its sessions are destroyed when the listener closes.
#pragma once

#include "vrtTypes.h"

class CVRTNetResponder;
class CVRTThread;

class VRT_API CVRTNetListener
{
public:
    // Starts listening at once (protocol 1 TCP, 2 UDP); returns once the socket is bound
    // and listening, or has failed (GetSocket then gives -1 and last error 7 is set on the
    // listener's thread). Another protocol makes a listener that does nothing.
    CVRTNetListener(uint8_t protocol, uint16_t port);
    // Closes the listener when that has not been done.
    virtual ~CVRTNetListener();
    CVRTNetListener(const CVRTNetListener&) = delete;
    CVRTNetListener& operator=(const CVRTNetListener&) = delete;

    // Wakes the listener's thread, waits until it has ended every session and itself, then
    // closes the socket.
    void Close();

    uint8_t GetProtocol() const { return m_protocol; }
    uint16_t GetPort() const { return m_port; }
    // The port the socket is bound to (the system's choice for port 0); 0 without a socket.
    uint16_t GetBoundPort();
    VRTSOCKET GetSocket();
    void SetSocket(VRTSOCKET socket);

    // The pool, for handlers that reach the other sessions of a listener. Sessions are only
    // appended while the listener runs, so an index once valid stays valid.
    uint32_t GetResponderCount();
    CVRTNetResponder* GetResponder(uint32_t index);

    struct Pool;

private:
    static uint32_t TcpThread(void* data);
    static uint32_t UdpThread(void* data);
    void RunTcp();
    void RunUdp();
    // Ends every session thread first (sessions reach each other), then deletes them.
    void DestroySessions();
    // Waits for the session threads that ended after their idle time, so their stacks go.
    void ReapSessionThreads();
    CVRTNetResponder* FindUdpSession(const void* sender);
    // For the UDP listener's thread: gives the session to a new sender, which joins the line of
    // half-open senders; takes a sender out of that line (it completed a packet or went); and
    // lets go of the oldest half-open sender, returning its session (null when there is none).
    CVRTNetResponder* AdmitUdpSender(CVRTNetResponder* session, const struct sockaddr_in& sender, uint64_t key);
    void EndHalfOpen(CVRTNetResponder* session);
    CVRTNetResponder* TakeOldestHalfOpen();

    CVRTThread* m_thread = nullptr;
    uint16_t m_port;
    VRTSOCKET m_socket = VRT_INVALID_SOCKET;
    uint8_t m_protocol;
    Pool* m_pool;
};
