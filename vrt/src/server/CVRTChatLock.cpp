/*
 * Implements the recursive lock shared by the chat servers and the delivery of notices queued
 * under it. Each guard raises a per-thread depth, Queue adds to a per-thread list, and the guard
 * that brings the depth back to zero detaches the list, unlocks and sends. The set of live servers
 * is guarded by the same lock.
 */
#include "CVRTChatLock.h"

#include <mutex>
#include <set>

#include "CVRTChatChannel.h"
#include "CVRTChatMember.h"
#include "CVRTNetListener.h"
#include "CVRTNetResponder.h"
#include "vrtProtocol.h"

namespace
{

// The name and data are copies, so sending after the unlock does not depend on the channel or
// member that caused the notice.
struct Notice
{
    CVRTNetResponder* target;
    uint32_t purpose;
    CVRTString zoneName;
    std::vector<uint8_t> data;
};

std::recursive_mutex g_chatLock;
std::set<const CVRTChatServer*> g_live;

thread_local int t_depth = 0;
thread_local std::vector<Notice>* t_pending = nullptr;

void Send(CVRTNetResponder* target, uint32_t purpose, const CVRTString& zoneName, const std::vector<uint8_t>& data)
{
    uint32_t size = static_cast<uint32_t>(data.size());
    // An empty payload is complete with its header alone; a negative result from SendHeader skips
    // the payload.
    if (target->SendHeader(VRT_PACKET_REPLY, purpose, zoneName.GetString(), size) >= 0 && size)
        target->SendRaw(size, data.data());
    // A send that failed part way leaves the packet open: complete it for the next writer.
    target->EndPacket();
}

} // namespace

CVRTChatLock::CVRTChatLock()
{
    g_chatLock.lock();
    ++t_depth;
}

CVRTChatLock::~CVRTChatLock()
{
    std::vector<Notice>* pending = nullptr;
    if (--t_depth == 0)
    {
        pending = t_pending;
        // Detached before sending, so a guard taken during a send starts a fresh list instead of
        // touching this one.
        t_pending = nullptr;
    }
    g_chatLock.unlock();
    if (!pending)
        return;
    for (const Notice& notice : *pending)
        Send(notice.target, notice.purpose, notice.zoneName, notice.data);
    delete pending;
}

// Takes no lock, as the list belongs to the calling thread. Without a guard held, the notice would
// wait until this thread next releases an outermost one.
void CVRTChatLock::Queue(CVRTNetResponder* target, uint32_t purpose, const CVRTString& zoneName,
                         std::vector<uint8_t>&& data)
{
    if (!target)
        return;
    if (!t_pending)
        t_pending = new std::vector<Notice>;
    t_pending->push_back(Notice{target, purpose, zoneName, std::move(data)});
}

void CVRTChatLock::SendNow(CVRTNetResponder* target, uint32_t purpose, const CVRTString& zoneName,
                           const std::vector<uint8_t>& data)
{
    if (target)
        Send(target, purpose, zoneName, data);
}

void CVRTChatLock::QueueToChannel(CVRTNetResponder* acting, CVRTChatChannel* channel, uint32_t purpose,
                                  const CVRTString& zoneName, const std::vector<uint8_t>& data)
{
    CVRTNetListener* listener = acting ? acting->GetListener() : nullptr;
    if (!listener || !channel)
        return;
    uint32_t count = listener->GetResponderCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        CVRTNetResponder* other = listener->GetResponder(i);
        // The acting session is skipped, so it gets no notice of its own action.
        if (!other || other == acting || !other->IsChatAlive())
            continue;
        // The other session's member cannot be freed while the chat lock is held.
        CVRTChatMember* member = other->GetChatMember();
        if (member && channel->HasMember(member))
            Queue(other, purpose, zoneName, std::vector<uint8_t>(data));
    }
}

void CVRTChatLock::AddLive(const CVRTChatServer* server)
{
    CVRTChatLock guard;
    g_live.insert(server);
}

void CVRTChatLock::RemoveLive(const CVRTChatServer* server)
{
    CVRTChatLock guard;
    g_live.erase(server);
}

// Compares addresses only and never follows the pointer, so it can be asked about a server that is
// already destroyed.
bool CVRTChatLock::IsLive(const CVRTChatServer* server)
{
    CVRTChatLock guard;
    return g_live.count(server) != 0;
}

void vrtChatPutU32(std::vector<uint8_t>& out, uint32_t value)
{
    // Lowest byte first: 0x01020304 is written as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void vrtChatPutText(std::vector<uint8_t>& out, const CVRTString& text)
{
    const char16_t* units = text.GetString();
    // The extra turn at i == GetLength() writes the zero terminator, so empty text still yields
    // two bytes.
    for (int i = 0; i <= text.GetLength(); ++i)
    {
        char16_t unit = i < text.GetLength() ? units[i] : 0;
        out.push_back(static_cast<uint8_t>(unit));
        out.push_back(static_cast<uint8_t>(unit >> 8));
    }
}
