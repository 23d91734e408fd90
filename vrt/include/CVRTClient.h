// The network client: logs in, hosts a game as a zone under its home zone, lists zones,
// chats, downloads content, submits and browses error reports and posts reports over HTTP.
// Requests go out one at a time from a worker thread, routed through the process's zone
// directory; replies come back on receive threads and reach the host through one event
// callback. Hosts use the C functions of vrtClient.h; the class is for the library's own
// parts (content and report transfers, the server's sessions).
#pragma once

#include "vrtTypes.h"

class CVRTPacket;

// Client events; the packet is valid only during the call.
enum EVRTClientEvent : int
{
    VRT_EVENT_CONNECTED = 1,      // a TCP (or report post) connection opened; no packet
    VRT_EVENT_CONNECT_FAILED = 2, // opening it failed; no packet
    VRT_EVENT_DISCONNECTED = 3,   // the TCP connection closed; no packet
    VRT_EVENT_PACKET = 4,         // a packet was accepted, or the result of a report post
    VRT_EVENT_SENDING = 5,        // a request is about to be sent over TCP
};

// Disconnect flags.
constexpr uint32_t VRT_DISCONNECT_REQUESTED = 0x1;
constexpr uint32_t VRT_DISCONNECT_WHEN_IDLE = 0x2;

class CVRTClient;
typedef void (*VRTCLIENTCALLBACK)(CVRTClient* client, int event, CVRTPacket* packet, void* userData);

class VRT_API CVRTClient
{
public:
    // Raises CVRTException 4 when the worker cannot be started.
    explicit CVRTClient(const char16_t* gameName);
    // Stops hosting, ends the worker, closes both connections (waiting for the receive and
    // report threads) and frees everything it holds.
    virtual ~CVRTClient();
    CVRTClient(const CVRTClient&) = delete;
    CVRTClient& operator=(const CVRTClient&) = delete;

    // Appends a request. Task bits 0 take those of the packet's purpose; none gives 26, a
    // null packet 2 (both thrown as CVRTException). With owns the queue deletes the packet.
    void QueueRequest(CVRTPacket* packet, uint32_t tasks, bool owns);
    // Hands a packet received on one of the client's sessions to the client.
    void OnPacket(CVRTPacket* packet);
    // Raises an event through the host's callback (the report posters use it).
    void RaiseEvent(int event, CVRTPacket* packet);

    // Seams for tests and the library: the clock the host pulse compares with the session
    // lifetime (seconds), and a nudge that makes the worker run its time-out step now.
    typedef int64_t (*Clock)();
    void SetClock(Clock clock);
    void RunTimeoutStep();

    struct State;
    State* GetState() { return m_state; }

private:
    State* m_state;
};
