// Internal: the one lock of every chat server, and the notifications chat operations queue
// while they hold it.
//
// A member is created, changed and freed only under this lock, and a session's pointer to
// its member is set and cleared only under it, so code holding the lock can follow any
// session's member pointer safely. The lock may be taken again by the thread that holds it.
// Notifications are sent when the thread's outermost guard lets go, so no peer that reads
// slowly can stall the chat of other threads.
#pragma once

#include <vector>

#include "CVRTString.h"
#include "vrtTypes.h"

class CVRTChatChannel;
class CVRTChatMember;
class CVRTChatServer;
class CVRTNetResponder;

class CVRTChatLock
{
public:
    CVRTChatLock();
    ~CVRTChatLock();
    CVRTChatLock(const CVRTChatLock&) = delete;
    CVRTChatLock& operator=(const CVRTChatLock&) = delete;

    // Queues a type-2 packet to the session, sent once the outermost guard is released. Only
    // for sessions of the acting session's own listener, whose sessions outlive its threads.
    static void Queue(CVRTNetResponder* target, uint32_t purpose, const CVRTString& zoneName,
                      std::vector<uint8_t>&& data);
    // Sends a type-2 packet to the session at once, under the lock: the session may belong to
    // another listener, which could otherwise be closed (and its sessions freed) meanwhile.
    // A session is freed only after it has left its chat server, which takes this lock.
    static void SendNow(CVRTNetResponder* target, uint32_t purpose, const CVRTString& zoneName,
                        const std::vector<uint8_t>& data);
    // Queues the packet to every other session of the acting session's listener whose chat
    // membership is alive and whose member is in the channel. A session without a listener
    // reaches nobody.
    static void QueueToChannel(CVRTNetResponder* acting, CVRTChatChannel* channel, uint32_t purpose,
                               const CVRTString& zoneName, const std::vector<uint8_t>& data);

    // The live chat servers (held under the lock).
    static void AddLive(const CVRTChatServer* server);
    static void RemoveLive(const CVRTChatServer* server);
    static bool IsLive(const CVRTChatServer* server);
};

// Little-endian writers for the notification and listing bytes.
void vrtChatPutU32(std::vector<uint8_t>& out, uint32_t value);
void vrtChatPutText(std::vector<uint8_t>& out, const CVRTString& text);
