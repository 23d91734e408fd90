/*
 * Runs the client side of the protocol: requests wait in a queue and go out one at a time, each
 * staying pending until an incoming packet lets OnPacket clear it and send the next. A worker
 * thread sends on demand and renews the hosting registration; receive threads read the TCP and UDP
 * connections and pass framed packets to OnPacket. Shared state sits behind the state lock, while
 * the send lock keeps a packet alive during sending. Where both are needed, the send lock is taken
 * first. The destructor stops the worker, then the receivers, before freeing anything they use.
 */
#include "CVRTClient.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <thread>

#include "CVRTAuthority.h"
#include "CVRTContentXfer.h"
#include "CVRTErrReportXfer.h"
#include "CVRTException.h"
#include "CVRTNetResponder.h"
#include "CVRTPacket.h"
#include "CVRTThread.h"
#include "CVRTZone.h"
#include "vrtCheck.h"
#include "vrtClientInternal.h"
#include "vrtClientState.h"
#include "vrtProtocol.h"
#include "vrtRequests.h"
#include "vrtRuntime.h"
#include "vrtSocket.h"

namespace
{

// The client whose callback the current thread is running, if any.
thread_local CVRTClient* t_inCallback = nullptr;

// These purposes may arrive as replies without a matching request, so OnPacket does not take them
// for a protocol mismatch.
bool IsNotification(uint32_t purpose)
{
    return purpose == VRT_PURPOSE_JOIN_CHANNEL || purpose == VRT_PURPOSE_LEAVE_CHANNEL ||
           purpose == VRT_PURPOSE_CHANNEL_MESSAGE || purpose == VRT_PURPOSE_PRIVATE_MESSAGE ||
           purpose == VRT_PURPOSE_CONSOLE_COMMAND;
}

// Reads a little-endian number: the bytes 10 27 00 00 (hex) give 10000. When fewer than offset + 4
// bytes are present, ok is false and the result 0.
uint32_t ReadDWordAt(const CVRTPacket* packet, uint32_t offset, bool& ok)
{
    ok = packet->GetDataSize() >= offset + 4;
    if (!ok)
        return 0;
    const uint8_t* p = packet->GetData() + offset;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

// Runs when the last shared pointer goes. Other code only shuts the socket down, so the descriptor
// number cannot be closed and reused while a sender or receiver still holds the connection.
VRTConnection::~VRTConnection()
{
    if (fd >= 0)
        close(fd);
}

// A receive thread: reads its connection and hands every packet to the client. It is either
// waited for (ended) or released to delete itself at its end.
struct VRTReceiver
{
    CVRTClient* client = nullptr;
    std::shared_ptr<VRTConnection> connection;
    bool udp = false;
    std::thread thread;
    // Set before the socket is shut down, so that the receive loop, once woken, leaves without
    // handling what it read and without reporting a disconnect.
    std::atomic<bool> stopping{false};
    // Decides who deletes a released receiver. The loop's end and StopReceiver each exchange it to
    // true, and whichever comes second finds it already set and deletes.
    std::atomic<bool> finishedOrReleased{false};
};

// The shown callers hold the state lock, which also guards the clock that SetClock replaces.
int64_t CVRTClient::State::Now() const
{
    return clock ? clock() : static_cast<int64_t>(time(nullptr));
}

// The game's own zone lies under the home zone: "chess" in "eu" gives "chess.eu". The caller holds
// the state lock.
CVRTString CVRTClient::State::GameZone() const
{
    CVRTString zone = gameName;
    zone += '.';
    zone += homeZone;
    return zone;
}

CVRTClient::CVRTClient(const char16_t* gameName) : m_state(new State)
{
    m_state->self = this;
    m_state->gameName = CVRTString(gameName ? gameName : u"");
    m_state->gameName.MakeZoneFriendly();
    m_state->homeZone = CVRTString(u"");
    // Stored in the state before Begin, because the worker reads its messages through that pointer
    // as soon as it runs.
    m_state->worker = new CVRTThread(&vrtClientWorker, this, false);
    m_state->worker->Begin();
    if (!m_state->worker->IsStarted())
    {
        // The destructor does not run for a constructor that throws, so both objects are freed
        // here.
        delete m_state->worker;
        delete m_state;
        throw CVRTException(VRT_ERR_OUT_OF_MEMORY);
    }
}

CVRTClient::~CVRTClient()
{
    State& s = *m_state;
    // Does nothing if the client is not hosting; otherwise it queues the request to stop, which
    // the message posted next gives the worker a chance to send.
    vrtClientHost(this, false);
    // A handled message guarantees the worker waits for messages, so End reaches it even when
    // the client is destroyed right after it was made.
    vrtClientPost(this, VRT_WORKER_SEND_NEXT);
    {
        std::lock_guard<CVRTRankedMutex> guard(s.postLock);
        s.worker->End();
    }
    delete s.worker;
    s.worker = nullptr;
    vrtClientCloseConnections(this, false);
    {
        std::unique_lock<CVRTRankedMutex> guard(s.lock);
        // Set under the same lock that StartReceiver takes to register a connection. A connection
        // registered earlier is shut down by the loop below, and a later one by StartReceiver
        // itself, so no receiver is left blocked in a read.
        s.ending = true;
        for (const std::weak_ptr<VRTConnection>& weak : s.receiverConnections)
            if (std::shared_ptr<VRTConnection> open = weak.lock())
                vrtShutdownSocket(open->fd);
        // Counts released receivers as well, which nobody joins. They still use the state until
        // their last step, so it must not be freed before the count reaches 0.
        s.threadsDone.wait(guard, [&] { return s.liveThreads == 0; });
    }
    // A receive thread that was sending while the connections closed may have started and
    // recorded a new receiver; every thread has ended now, so this only waits for it and frees it.
    vrtClientCloseConnections(this, false);
    vrtClientDropRequests(this);
    vrtClientDeleteDownload(this);
    delete s.rows;
    delete m_state;
}

// Only queues; vrtClientSendNext does the sending. With tasks 0 they are derived from the packet's
// purpose, and a purpose that has none is an error. When owns is false, the caller must keep the
// packet alive as long as a request refers to it.
void CVRTClient::QueueRequest(CVRTPacket* packet, uint32_t tasks, bool owns)
{
    VRT_CHECK(packet, "QueueRequest needs a packet: build it first and pass it, not null");
    if (!packet)
        throw CVRTException(VRT_ERR_NULL_ARGUMENT);
    if (tasks == 0)
        tasks = vrtGetTasksByPurpose(packet->GetPurpose());
    if (tasks == 0)
        throw CVRTException(VRT_ERR_NO_TASK_FOR_PURPOSE);
    std::lock_guard<CVRTRankedMutex> guard(m_state->lock);
    m_state->queue.push_back(State::Request{packet, nullptr, tasks});
    // Owned only once queued: a caller whose queueing failed still frees its packet itself.
    if (owns)
        m_state->queue.back().owned.reset(packet);
}

void CVRTClient::RaiseEvent(int event, CVRTPacket* packet)
{
    VRTCLIENTCALLBACK callback;
    void* userData;
    {
        // The callback and its data are copied as a pair and called without the state lock, so a
        // callback may use client functions that take that lock.
        std::lock_guard<CVRTRankedMutex> guard(m_state->lock);
        callback = m_state->callback;
        userData = m_state->userData;
    }
    if (!callback)
        return;
    // The previous value is put back afterwards because callbacks can nest, for example when one
    // client's callback makes another client raise an event.
    CVRTClient* outer = t_inCallback;
    t_inCallback = this;
    callback(this, event, packet, userData);
    t_inCallback = outer;
}

bool vrtClientInCallback(CVRTClient* client)
{
    return t_inCallback == client;
}

void CVRTClient::SetClock(Clock clock)
{
    std::lock_guard<CVRTRankedMutex> guard(m_state->lock);
    m_state->clock = clock;
}

void CVRTClient::RunTimeoutStep()
{
    vrtClientPost(this, VRT_WORKER_TIMEOUT_STEP);
}

void vrtClientPost(CVRTClient* client, int32_t message)
{
    CVRTClient::State& s = *client->GetState();
    std::lock_guard<CVRTRankedMutex> guard(s.postLock);
    // The destructor ends the worker under the same lock, so a message is never sent while End is
    // being called.
    if (s.worker)
        s.worker->SendMessage(message, nullptr);
}

void vrtClientThreadStarted(CVRTClient* client)
{
    std::lock_guard<CVRTRankedMutex> guard(client->GetState()->lock);
    ++client->GetState()->liveThreads;
}

void vrtClientThreadEnded(CVRTClient* client)
{
    CVRTClient::State& s = *client->GetState();
    std::lock_guard<CVRTRankedMutex> guard(s.lock);
    --s.liveThreads;
    // Notified while the lock is held: the destructor cannot wake up and free the state until this
    // thread has let go of it.
    s.threadsDone.notify_all();
}

// ---- Requests -------------------------------------------------------------------------

void vrtClientDropRequests(CVRTClient* client)
{
    CVRTClient::State& s = *client->GetState();
    // Waits for a send in progress, because clearing the queue and the pending request frees the
    // packets they own.
    std::lock_guard<CVRTRankedMutex> sending(s.sendLock);
    std::lock_guard<CVRTRankedMutex> guard(s.lock);
    s.queue.clear();
    s.hasPending = false;
    s.pending = {};
}

// Forgets every record that refers to a packet its transfer is about to delete.
static void ForgetPacket(CVRTClient::State& s, CVRTPacket* packet)
{
    if (!packet)
        return;
    // A transfer's packet can be queued without being owned, in which case the record holds a bare
    // pointer that would dangle once the transfer is deleted. The caller holds both locks, so the
    // packet is not being sent either.
    for (auto it = s.queue.begin(); it != s.queue.end();)
        it = (it->packet == packet) ? s.queue.erase(it) : it + 1;
    if (s.hasPending && s.pending.packet == packet)
    {
        s.hasPending = false;
        s.pending = {};
    }
}

void vrtClientDeleteDownload(CVRTClient* client)
{
    CVRTClient::State& s = *client->GetState();
    CVRTContentXfer* download;
    {
        std::lock_guard<CVRTRankedMutex> sending(s.sendLock);
        std::lock_guard<CVRTRankedMutex> guard(s.lock);
        download = s.download;
        // Detached under the locks and deleted after them, so new packets find no download and the
        // destructor runs without either lock held.
        s.download = nullptr;
        if (download)
            ForgetPacket(s, download->GetPendingPacket());
    }
    delete download;
}

static void DeleteRows(CVRTClient::State& s)
{
    CVRTErrReportXfer* rows;
    {
        // Follows the same order as vrtClientDeleteDownload: detach the object, forget its packet,
        // then delete it outside the locks.
        std::lock_guard<CVRTRankedMutex> sending(s.sendLock);
        std::lock_guard<CVRTRankedMutex> guard(s.lock);
        rows = s.rows;
        s.rows = nullptr;
        if (rows)
            ForgetPacket(s, rows->GetPacket());
    }
    delete rows;
}

void vrtClientQueueLogin(CVRTClient* client, uint32_t tasks)
{
    CVRTClient::State& s = *client->GetState();
    CVRTPacket* login;
    {
        // The login fields are read under the lock so they belong together. It is released before
        // queueing, because QueueRequest takes it again.
        std::lock_guard<CVRTRankedMutex> guard(s.lock);
        login = vrtBuildLoginRequest(s.homeZone, s.loginName, s.loginPassword, s.loginData.data(),
                                     static_cast<uint32_t>(s.loginData.size()));
    }
    if (!login)
        throw CVRTException(vrtGetLastError() ? vrtGetLastError() : VRT_ERR_OUT_OF_MEMORY);
    try
    {
        client->QueueRequest(login, tasks, true);
    }
    catch (...)
    {
        delete login;
        throw;
    }
}

// Takes over the packet in every case: the queue owns it on success, and it is deleted here when
// queueing throws. A null packet counts as a failed build and is reported with the last error, or
// as out of memory if none is set.
void vrtClientQueueOwned(CVRTClient* client, CVRTPacket* packet, uint32_t tasks)
{
    if (!packet)
        throw CVRTException(vrtGetLastError() ? vrtGetLastError() : VRT_ERR_OUT_OF_MEMORY);
    try
    {
        client->QueueRequest(packet, tasks, true);
    }
    catch (...)
    {
        delete packet;
        throw;
    }
}

// ---- Connections ----------------------------------------------------------------------

// The client's private sessions frame the bytes and hand each packet here before their own
// dispatch (which only serves requests).
static void SessionSink(CVRTClient* client, int, CVRTPacket* packet, void*)
{
    client->OnPacket(packet);
}

static bool IsHomeAuthority(CVRTClient::State& s, const sockaddr_in& from)
{
    CVRTString home;
    {
        std::lock_guard<CVRTRankedMutex> guard(s.lock);
        // The name is copied and the state lock released before the zone is searched, so the state
        // lock and the zone's lock are never held together here.
        home = s.homeZone;
    }
    CVRTZone* zone = home.IsEmpty() ? nullptr : vrtZoneFindExact(home.GetString());
    if (!zone)
        return false;
    CVRTMutexLock guard(zone->GetLock());
    for (uint32_t i = 0; i < zone->GetAuthorityCount(); ++i)
    {
        CVRTAuthority* authority = zone->GetAuthorityAt(i);
        CVRTAddress address = authority->GetAddress();
        // The port is compared in host order and the address in network order, matching how each
        // is stored. An authority known only by host name never matches, which also avoids a
        // lookup for every datagram.
        if (authority->GetPort() == ntohs(from.sin_port) && address.GetKind() == VRT_ADDRESS_IPV4 &&
            address.GetIPv4() == from.sin_addr.s_addr)
            return true;
    }
    return false;
}

static void ReceiveLoop(VRTReceiver* receiver)
{
    vrtEnsureThreadSignalStack();
    // Kept in a local because the receiver may be deleted below before the client is used for the
    // last time.
    CVRTClient* client = receiver->client;
    CVRTClient::State& s = *client->GetState();
    const int fd = receiver->connection->fd;
    uint8_t buffer[VRT_RECEIVE_BLOCK_SIZE];
    if (!receiver->udp)
    {
        // One session for the whole connection, so a packet split over several reads can be put
        // together.
        CVRTNetResponder session(nullptr, client);
        for (;;)
        {
            int got = vrtSocketReceive(fd, buffer, sizeof(buffer));
            if (got <= 0 || receiver->stopping.load())
                break;
            session.ReceiveBytes(static_cast<uint32_t>(got), buffer, SessionSink, nullptr);
        }
    }
    else
    {
        // Datagrams are framed per sender, and only the home zone's authorities are heard.
        std::map<uint64_t, std::unique_ptr<CVRTNetResponder>> senders;
        for (;;)
        {
            sockaddr_in from{};
            int got = vrtSocketReceiveFrom(fd, buffer, sizeof(buffer), &from);
            if (got < 0 || receiver->stopping.load())
                break;
            // An empty datagram is legal and does not end the loop, unlike a result of 0 on a TCP
            // stream, which means the peer has closed.
            if (got == 0 || !IsHomeAuthority(s, from))
                continue;
            // The 32-bit address and the 16-bit port fill separate bits, so two senders cannot
            // share a key. Port 6112 (17E0 hex) takes the low 16 bits and the address lies above
            // them.
            uint64_t key = uint64_t(from.sin_addr.s_addr) << 16 | ntohs(from.sin_port);
            auto& session = senders[key];
            if (!session)
                session.reset(new CVRTNetResponder(nullptr, client));
            session->ReceiveBytes(static_cast<uint32_t>(got), buffer, SessionSink, nullptr);
        }
    }
    bool closedByPeer = false;
    {
        std::lock_guard<CVRTRankedMutex> guard(s.lock);
        std::shared_ptr<VRTConnection>& side = receiver->udp ? s.udp : s.tcp;
        // If the state still holds this connection, no closing function has taken it out, so the
        // end came from outside. A slot that already holds a newer connection is left alone.
        if (side == receiver->connection)
        {
            side.reset();
            closedByPeer = !receiver->udp;
        }
    }
    receiver->connection.reset();
    if (closedByPeer && !receiver->stopping.load())
        client->RaiseEvent(VRT_EVENT_DISCONNECTED, nullptr);
    if (receiver->finishedOrReleased.exchange(true))
        delete receiver;
    // Must be the last step: once the count drops to 0, the destructor may free the client and its
    // state.
    vrtClientThreadEnded(client);
}

static VRTReceiver* StartReceiver(CVRTClient* client, std::shared_ptr<VRTConnection> connection, bool udp)
{
    VRTReceiver* receiver = new VRTReceiver;
    receiver->client = client;
    receiver->connection = std::move(connection);
    receiver->udp = udp;
    {
        CVRTClient::State& s = *client->GetState();
        std::lock_guard<CVRTRankedMutex> guard(s.lock);
        // Connections already closed leave only expired entries: those are dropped here.
        auto& list = s.receiverConnections;
        // The list holds weak pointers, so it does not keep sockets open. It exists so that the
        // destructor can also reach connections whose receivers were released and are no longer
        // recorded elsewhere.
        list.erase(std::remove_if(list.begin(), list.end(), [](const auto& weak) { return weak.expired(); }),
                   list.end());
        list.push_back(receiver->connection);
        if (s.ending)
            vrtShutdownSocket(receiver->connection->fd);
    }
    // Counted before the thread exists. If the thread counted itself, the destructor could see 0
    // while it was still starting up.
    vrtClientThreadStarted(client);
    try
    {
        receiver->thread = std::thread(ReceiveLoop, receiver);
    }
    catch (...)
    {
        // No thread will run to take the count back, so it is done here; otherwise the destructor
        // would wait forever.
        vrtClientThreadEnded(client);
        delete receiver;
        throw CVRTException(VRT_ERR_OUT_OF_MEMORY);
    }
    return receiver;
}

// Ends a receiver: waits for it, or lets it delete itself at its end.
static void StopReceiver(VRTReceiver* receiver, const std::shared_ptr<VRTConnection>& connection, bool release)
{
    if (!receiver)
        return;
    receiver->stopping.store(true);
    // Shutting the socket down wakes a receive call that is blocked in it; the flag set above then
    // ends the loop.
    if (connection)
        vrtShutdownSocket(connection->fd);
    // A thread cannot join itself, so a receiver that stops itself, for instance through a
    // callback, is released even when the caller asked to wait.
    if (release || receiver->thread.get_id() == std::this_thread::get_id())
    {
        receiver->thread.detach();
        if (receiver->finishedOrReleased.exchange(true))
            delete receiver;
        return;
    }
    receiver->thread.join();
    delete receiver;
}

// With release set, the receivers end on their own and the call does not wait for them; without
// it, they have ended on return, except one that is the calling thread.
void vrtClientCloseConnections(CVRTClient* client, bool release)
{
    CVRTClient::State& s = *client->GetState();
    VRTReceiver* receivers[2];
    std::shared_ptr<VRTConnection> connections[2];
    {
        // Everything is taken out of the state in one step. The receivers then find their slot
        // empty and report no disconnect, and a second call finds nothing left to close.
        std::lock_guard<CVRTRankedMutex> guard(s.lock);
        receivers[0] = s.tcpReceiver;
        receivers[1] = s.udpReceiver;
        connections[0] = std::move(s.tcp);
        connections[1] = std::move(s.udp);
        s.tcp.reset();
        s.udp.reset();
        s.tcpReceiver = s.udpReceiver = nullptr;
        s.disconnectFlags = 0;
    }
    for (int i = 0; i < 2; ++i)
    {
        if (connections[i] && !receivers[i])
            vrtShutdownSocket(connections[i]->fd);
        StopReceiver(receivers[i], connections[i], release);
    }
}

bool vrtClientOpenUdp(CVRTClient* client, uint16_t port)
{
    CVRTClient::State& s = *client->GetState();
    VRTSOCKET fd = vrtCreateSocket(VRT_PROTOCOL_UDP, port);
    if (fd == VRT_INVALID_SOCKET)
        return false;
    auto connection = std::make_shared<VRTConnection>(fd);
    VRTReceiver* receiver = StartReceiver(client, connection, true);
    std::lock_guard<CVRTRankedMutex> guard(s.lock);
    s.udp = connection;
    s.udpReceiver = receiver;
    return true;
}

void vrtClientCloseUdp(CVRTClient* client)
{
    CVRTClient::State& s = *client->GetState();
    VRTReceiver* receiver;
    std::shared_ptr<VRTConnection> connection;
    {
        std::lock_guard<CVRTRankedMutex> guard(s.lock);
        receiver = s.udpReceiver;
        connection = std::move(s.udp);
        s.udp.reset();
        s.udpReceiver = nullptr;
    }
    if (connection && !receiver)
        vrtShutdownSocket(connection->fd);
    // Waits for the receiver to end, unless it is the calling thread.
    StopReceiver(receiver, connection, false);
}

// Sends one packet to an authority; see the header of vrtClientInternal.h. The caller holds
// the send lock.
static bool SendToAuthority(CVRTClient* client, CVRTPacket* packet, uint8_t protocol, const CVRTAddress& address,
                            uint16_t port)
{
    CVRTClient::State& s = *client->GetState();
    if (protocol == VRT_PROTOCOL_UDP)
    {
        std::shared_ptr<VRTConnection> udp;
        {
            std::lock_guard<CVRTRankedMutex> guard(s.lock);
            // The shared pointer is copied so that the descriptor stays open during the send, even
            // if another thread closes the connection meanwhile.
            udp = s.udp;
        }
        if (!udp)
        {
            // A missing UDP socket is recorded only in the last error; false is kept for a TCP
            // connection that could not be made.
            vrtSetLastError(VRT_ERR_SEND);
            return true;
        }
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = address.GetIPv4();
        vrtSocketSendTo(udp->fd, packet->GetRawPacket(), packet->GetPacketSize(), &to);
        return true;
    }
    if (protocol != VRT_PROTOCOL_TCP)
        return true;

    std::shared_ptr<VRTConnection> tcp;
    {
        std::lock_guard<CVRTRankedMutex> guard(s.lock);
        tcp = s.tcp;
    }
    if (tcp)
    {
        client->RaiseEvent(VRT_EVENT_SENDING, packet);
        if (vrtSocketSend(tcp->fd, packet->GetRawPacket(), packet->GetPacketSize()) >= 0)
            return true;
        // The connection is gone: drop it (its receiver reports the close) and connect anew.
        {
            std::lock_guard<CVRTRankedMutex> guard(s.lock);
            // Compared first, because another thread may have replaced or cleared the connection
            // since the copy was taken.
            if (s.tcp == tcp)
                s.tcp.reset();
        }
        vrtShutdownSocket(tcp->fd);
    }
    uint32_t ip = address.GetIPv4();
    // A result of 0 means the host name did not resolve, which is handled like a refused
    // connection.
    VRTSOCKET fd = ip ? vrtConnectSocket(ip, port) : VRT_INVALID_SOCKET;
    if (fd == VRT_INVALID_SOCKET)
    {
        vrtSetLastError(VRT_ERR_CONNECT);
        client->RaiseEvent(VRT_EVENT_CONNECT_FAILED, nullptr);
        return false;
    }
    tcp = std::make_shared<VRTConnection>(fd);
    client->RaiseEvent(VRT_EVENT_CONNECTED, nullptr);
    VRTReceiver* earlier;
    std::shared_ptr<VRTConnection> earlierConnection;
    {
        std::lock_guard<CVRTRankedMutex> guard(s.lock);
        earlier = s.tcpReceiver;
        s.tcpReceiver = nullptr;
    }
    // Released rather than waited for: it may be the calling thread, or busy with a last packet.
    StopReceiver(earlier, nullptr, true);
    VRTReceiver* receiver = StartReceiver(client, tcp, false);
    {
        std::lock_guard<CVRTRankedMutex> guard(s.lock);
        s.tcp = tcp;
        s.tcpReceiver = receiver;
    }
    client->RaiseEvent(VRT_EVENT_SENDING, packet);
    if (vrtSocketSend(tcp->fd, packet->GetRawPacket(), packet->GetPacketSize()) < 0)
    {
        {
            std::lock_guard<CVRTRankedMutex> guard(s.lock);
            if (s.tcp == tcp)
                s.tcp.reset();
        }
        vrtShutdownSocket(tcp->fd);
    }
    return true;
}

// Routes a packet through the home zone's authority for its tasks; the caller holds the send lock.
static bool Route(CVRTClient* client, CVRTPacket* packet, uint32_t tasks, const CVRTString& zoneName)
{
    if (!packet)
    {
        vrtSetLastError(VRT_ERR_NULL_ARGUMENT);
        return false;
    }
    if (!packet->IsValid())
    {
        vrtSetLastError(VRT_ERR_BAD_VALUE);
        return false;
    }
    // Resolves the tasks as QueueRequest does, since FailDownload routes its packets here without
    // queueing them.
    if (tasks == 0)
        tasks = vrtGetTasksByPurpose(packet->GetPurpose());
    if (tasks == 0)
    {
        vrtSetLastError(VRT_ERR_NO_AUTHORITY);
        return false;
    }
    CVRTZone* zone = zoneName.IsEmpty() ? nullptr : vrtZoneFindExact(zoneName.GetString());
    if (!zone)
    {
        vrtSetLastError(VRT_ERR_ZONE_NOT_FOUND);
        return false;
    }
    uint8_t protocol;
    CVRTAddress address;
    uint16_t port;
    {
        // The endpoint is copied under the zone's lock, which is released before sending, so a
        // slow connect or name lookup does not hold up other users of the zone.
        CVRTMutexLock guard(zone->GetLock());
        CVRTAuthority* authority = zone->LookupTaskAuthority(tasks);
        if (!authority)
        {
            vrtSetLastError(VRT_ERR_NO_AUTHORITY);
            return false;
        }
        protocol = authority->GetProtocol();
        address = authority->GetAddress();
        port = authority->GetPort();
    }
    return SendToAuthority(client, packet, protocol, address, port);
}

// Sends at most one request and does nothing while another is pending. It is called by the worker
// and at the end of OnPacket, so each handled packet can move the queue forward.
void vrtClientSendNext(CVRTClient* client)
{
    CVRTClient::State& s = *client->GetState();
    std::unique_lock<CVRTRankedMutex> sending(s.sendLock);
    std::unique_lock<CVRTRankedMutex> guard(s.lock);
    if (s.disconnectFlags & VRT_DISCONNECT_REQUESTED)
    {
        // A disconnect when idle lets the queue drain first: each call returns here until nothing
        // is queued or pending. As no new request is sent past this point, the pending one has to
        // be cleared elsewhere before the close.
        if (s.disconnectFlags & VRT_DISCONNECT_WHEN_IDLE)
        {
            if (!s.queue.empty() || s.hasPending)
                return;
            guard.unlock();
            sending.unlock();
            // Both locks are given up first because closing takes the state lock again. The
            // receivers are released, not joined, since this may run on a receive thread by way of
            // OnPacket.
            vrtClientCloseConnections(client, true);
            return;
        }
        guard.unlock();
        sending.unlock();
        vrtClientDropRequests(client);
        vrtClientCloseConnections(client, true);
        return;
    }
    if (s.queue.empty() || s.hasPending)
        return;
    s.pending = std::move(s.queue.front());
    s.queue.pop_front();
    s.hasPending = true;
    // Gives each sent request its own number, so OnPacket can tell the request it saw at the start
    // from one that became pending later.
    ++s.pendingSerial;
    // The send lock, still held, keeps the packet from being freed under the sender.
    CVRTPacket* packet = s.pending.packet;
    // The tasks and the zone name are copied before the state lock goes, because Route and the
    // events it raises take that lock again.
    const uint32_t tasks = s.pending.tasks;
    CVRTString home = s.homeZone;
    guard.unlock();
    // A request whose routing or sending fails stays pending.
    Route(client, packet, tasks, home);
}

// ---- Receiving ------------------------------------------------------------------------

static void FailDownload(CVRTClient* client, const CVRTString& zoneName, int code)
{
    CVRTPacket* packet;
    if (code == 0)
        packet = new CVRTPacket(VRT_PACKET_REQUEST, VRT_PURPOSE_END_TRANSFER, zoneName, 0, nullptr);
    else
    {
        // The code travels in little-endian order: 258 becomes 02 01 00 00.
        const uint8_t data[4] = {uint8_t(code), uint8_t(code >> 8), uint8_t(code >> 16), uint8_t(code >> 24)};
        packet = new CVRTPacket(VRT_PACKET_ERROR, VRT_PURPOSE_START_DOWNLOAD, zoneName, 4, data);
    }
    if (packet->IsValid() && !zoneName.IsEmpty())
    {
        // Sent directly instead of through the queue, so it does not wait behind the pending
        // request. The packet was never queued and is therefore deleted here.
        std::lock_guard<CVRTRankedMutex> sending(client->GetState()->sendLock);
        Route(client, packet, VRT_TASK_CONTENT, zoneName);
    }
    delete packet;
    vrtClientDeleteDownload(client);
}

static void OnDownloadStart(CVRTClient* client, const CVRTPacket* packet)
{
    CVRTClient::State& s = *client->GetState();
    CVRTString zone(packet->GetFQGN());
    CVRTContentXfer* download;
    uint64_t askedFirst, askedEnd;
    {
        std::lock_guard<CVRTRankedMutex> guard(s.lock);
        download = s.download;
        askedFirst = s.askedFirst;
        askedEnd = s.askedEnd;
    }
    if (!download)
        return FailDownload(client, zone, VRT_ERR_NO_TRANSFER);
    try
    {
        const uint8_t* cursor = packet->GetData();
        uint32_t left = packet->GetDataSize();
        // The reply holds two 64-bit positions and then 32 bits of flags. Each read moves the
        // cursor on, so the order of these three lines is the wire format.
        uint64_t first = CVRTPacket::ReadQWord(cursor, left);
        uint64_t end = CVRTPacket::ReadQWord(cursor, left);
        uint32_t flags = CVRTPacket::ReadDWord(cursor, left);
        // The server may only cut the end to the file's size; any other range was not asked for.
        if (first != askedFirst || end < first || (askedEnd != 0 && end > askedEnd))
            throw CVRTException(VRT_ERR_BAD_VALUE);
        download->SetStart(first);
        download->SetEnd(end);
        download->SetFlags(flags);
        download->SetZoneName(zone);
        download->StartReceiving();
    }
    catch (const CVRTException& e)
    {
        FailDownload(client, zone, e.GetErrorCode());
    }
}

static void OnChunk(CVRTClient* client, const CVRTPacket* packet)
{
    CVRTClient::State& s = *client->GetState();
    CVRTString zone(packet->GetFQGN());
    CVRTContentXfer* download;
    {
        std::lock_guard<CVRTRankedMutex> guard(s.lock);
        download = s.download;
    }
    if (!download)
        return FailDownload(client, zone, VRT_ERR_NO_TRANSFER);
    try
    {
        download->OnChunk(packet);
        if (!download->IsDone())
            return;
        // The finished transfer is deleted first, so that no record still refers to its packet
        // when the closing request is queued.
        vrtClientDeleteDownload(client);
        vrtClientQueueOwned(client, new CVRTPacket(VRT_PACKET_REQUEST, VRT_PURPOSE_END_DOWNLOAD, zone, 0, nullptr),
                            VRT_TASK_CONTENT);
    }
    catch (const CVRTException& e)
    {
        FailDownload(client, zone, e.GetErrorCode());
    }
}

static void OnReportCount(CVRTClient* client, const CVRTPacket* packet)
{
    CVRTClient::State& s = *client->GetState();
    bool ok;
    uint32_t count = ReadDWordAt(packet, 0, ok);
    // A reply that is too short, or a count of 0, starts no transfer and leaves earlier rows as
    // they are.
    if (!ok || count == 0)
        return;
    CVRTString zone(packet->GetFQGN());
    // The state holds one row transfer at a time, so the previous one is removed before the new
    // one takes its place.
    DeleteRows(s);
    CVRTErrReportXfer* rows = new CVRTErrReportXfer(client, zone, count);
    {
        std::lock_guard<CVRTRankedMutex> guard(s.lock);
        s.rows = rows;
    }
    const uint8_t first[4] = {0, 0, 0, 0};
    vrtClientQueueOwned(client, new CVRTPacket(VRT_PACKET_REQUEST, VRT_PURPOSE_ERROR_REPORT_ROW, zone, 4, first),
                        VRT_TASK_ERROR_REPORT);
}

static void OnReportRow(CVRTClient* client, const CVRTPacket* packet)
{
    CVRTClient::State& s = *client->GetState();
    CVRTErrReportXfer* rows;
    {
        std::lock_guard<CVRTRankedMutex> guard(s.lock);
        rows = s.rows;
    }
    if (!rows)
        return;
    rows->OnPacket(packet);
    if (!rows->IsDone())
        return;
    CVRTString zone(packet->GetFQGN());
    // The same ending as for a download: free the transfer, then tell the server that no more rows
    // are wanted.
    DeleteRows(s);
    vrtClientQueueOwned(client, new CVRTPacket(VRT_PACKET_REQUEST, VRT_PURPOSE_END_OF_ROWS, zone, 0, nullptr),
                        VRT_TASK_ERROR_REPORT);
}

void CVRTClient::OnPacket(CVRTPacket* packet)
{
    State& s = *m_state;
    if (!packet || !packet->IsValid())
        return;
    const uint8_t type = packet->GetType();
    const uint32_t purpose = packet->GetPurpose();
    bool answers;
    bool hadPending;
    uint64_t serial;
    {
        std::lock_guard<CVRTRankedMutex> guard(s.lock);
        // A packet answers the pending request when the purposes match. The serial is noted as
        // well, because handling the packet or the callback may change what is pending.
        answers = s.hasPending && s.pending.packet && s.pending.packet->GetPurpose() == purpose;
        hadPending = s.hasPending;
        serial = s.pendingSerial;
    }
    if (type == VRT_PACKET_REPLY && !answers && !IsNotification(purpose))
    {
        // An unexpected reply: the server and the client disagree, so nothing queued is sent.
        vrtClientDropRequests(this);
        return;
    }
    try
    {
        if (type == VRT_PACKET_REPLY && answers)
        {
            switch (purpose)
            {
            case VRT_PURPOSE_HOST_GAME:
            {
                bool ok;
                // The zone id is four bytes at offset 15, so the reply needs at least 19 bytes of
                // data. It counts only if it names this client's own game zone, and it also
                // restarts the time measured by TimeoutStep.
                uint32_t zoneId = ReadDWordAt(packet, 15, ok);
                std::lock_guard<CVRTRankedMutex> guard(s.lock);
                if (ok && CVRTString(packet->GetFQGN()) == s.GameZone())
                {
                    s.zoneId = zoneId;
                    s.lastRegistration = s.Now();
                }
                break;
            }
            case VRT_PURPOSE_START_DOWNLOAD: OnDownloadStart(this, packet); break;
            case VRT_PURPOSE_CONTENT_CHUNK: OnChunk(this, packet); break;
            case VRT_PURPOSE_QUERY_ERROR_REPORTS: OnReportCount(this, packet); break;
            case VRT_PURPOSE_ERROR_REPORT_ROW: OnReportRow(this, packet); break;
            default: break;
            }
        }
        else if (type == VRT_PACKET_ERROR && answers)
        {
            // The server refused the transfer: it holds nothing more for it.
            if (purpose == VRT_PURPOSE_START_DOWNLOAD || purpose == VRT_PURPOSE_CONTENT_CHUNK)
                vrtClientDeleteDownload(this);
            else if (purpose == VRT_PURPOSE_QUERY_ERROR_REPORTS || purpose == VRT_PURPOSE_ERROR_REPORT_ROW)
                DeleteRows(s);
        }
    }
    catch (const CVRTException& e)
    {
        // Kept from leaving the receive thread, where an uncaught exception would end the process.
        // The packet still reaches the callback below.
        vrtSetLastError(e.GetErrorCode());
    }
    catch (const std::bad_alloc&)
    {
        vrtSetLastError(VRT_ERR_OUT_OF_MEMORY);
    }
    RaiseEvent(VRT_EVENT_PACKET, packet);
    {
        std::lock_guard<CVRTRankedMutex> sending(s.sendLock);
        std::lock_guard<CVRTRankedMutex> guard(s.lock);
        // The same serial means the request is still the one seen at the start; one that became
        // pending during the callback must stay. The send lock is needed because clearing the
        // record can free the packet.
        if (hadPending && s.hasPending && s.pendingSerial == serial)
        {
            s.hasPending = false;
            s.pending = {};
        }
    }
    vrtClientSendNext(this);
}

// ---- Worker ---------------------------------------------------------------------------

static void TimeoutStep(CVRTClient* client)
{
    CVRTClient::State& s = *client->GetState();
    CVRTPacket* pulse = nullptr;
    {
        std::lock_guard<CVRTRankedMutex> guard(s.lock);
        // With a lifetime of 60 and a registration at 1000, nothing is sent at 1060, and a pulse
        // is queued from 1061 on.
        if (!s.hosting || s.lifetime == VRT_LIFETIME_FOREVER || s.Now() - s.lastRegistration <= s.lifetime)
            return;
        pulse = vrtBuildHostPulseRequest(s.GameZone(), s.zoneId, VRT_TASK_ZONE, s.description.data(),
                                         static_cast<uint32_t>(s.description.size()));
    }
    try
    {
        vrtClientQueueOwned(client, pulse, 0);
    }
    catch (const CVRTException& e)
    {
        vrtSetLastError(e.GetErrorCode());
        return;
    }
    vrtClientSendNext(client);
}

uint32_t vrtClientWorker(void* data)
{
    CVRTClient* client = static_cast<CVRTClient*>(data);
    CVRTClient::State& s = *client->GetState();
    for (;;)
    {
        uint32_t lifetime;
        {
            std::lock_guard<CVRTRankedMutex> guard(s.lock);
            // Read again on each round, so a changed lifetime applies from the next wait. A value
            // of 10 or less ends the worker.
            lifetime = s.lifetime;
        }
        if (lifetime <= 10)
            return 0;
        int32_t id = 0;
        void* message = nullptr;
        int got = s.worker->GetMessage(&id, &message, lifetime);
        // A result of -1 is treated like a posted timeout step, so the registration is checked
        // both after a wait without messages and on request from RunTimeoutStep.
        if (got == -1 || (got == 0 && id == VRT_WORKER_TIMEOUT_STEP))
            TimeoutStep(client);
        else if (got == -2 || id == VRT_THREAD_MESSAGE_END)
            return 0;
        else if (id == VRT_WORKER_SEND_NEXT)
            vrtClientSendNext(client);
    }
}

// ---- Hosting --------------------------------------------------------------------------

bool vrtClientHost(CVRTClient* client, bool host)
{
    CVRTClient::State& s = *client->GetState();
    uint16_t udpPort;
    {
        std::lock_guard<CVRTRankedMutex> guard(s.lock);
        // Asking for the state the client is already in succeeds without queueing anything. The
        // flag changes under the lock, so of two simultaneous calls only one goes on.
        if (s.hosting == host)
            return true;
        s.hosting = host;
        udpPort = s.localUdpPort;
    }
    if (host)
    {
        // A UDP port of 0 means that no UDP socket is opened. The socket comes before the
        // requests, so a failure here leaves nothing queued.
        if (udpPort != 0 && !vrtClientOpenUdp(client, udpPort))
        {
            // Nothing is hosted, so the flag must not say otherwise.
            std::lock_guard<CVRTRankedMutex> guard(s.lock);
            s.hosting = false;
            vrtSetLastError(VRT_ERR_SOCKET_CREATE);
            return false;
        }
        CVRTPacket* request;
        {
            std::lock_guard<CVRTRankedMutex> guard(s.lock);
            _VRT_AUTHORITY_RECORD record;
            record.authority = 1;
            record.protocol = VRT_PROTOCOL_TCP;
            record.lifetime = s.lifetime;
            record.reserved = 0;
            record.tasks = VRT_TASK_ZONE;
            record.zoneId = s.zoneId;
            record.port = s.localTcpPort;
            request = vrtBuildHostGameRequest(s.GameZone(), record, CVRTAddress::FromIPv4(0), s.description.data(),
                                              static_cast<uint32_t>(s.description.size()));
        }
        // The login goes into the queue ahead of the host request, and requests leave in order,
        // one at a time. It carries the host request's tasks so that both look up the authority in
        // the same way.
        vrtClientQueueLogin(client, vrtGetTasksByPurpose(VRT_PURPOSE_HOST_GAME));
        vrtClientQueueOwned(client, request, 0);
    }
    else
    {
        CVRTPacket* request;
        {
            std::lock_guard<CVRTRankedMutex> guard(s.lock);
            request = vrtBuildStopHostingRequest(s.GameZone(), s.zoneId);
        }
        vrtClientQueueOwned(client, request, 0);
    }
    vrtClientPost(client, VRT_WORKER_SEND_NEXT);
    // The UDP side closes only after the stop request has been queued, so if queueing throws, the
    // socket stays open.
    if (!host)
        vrtClientCloseUdp(client);
    return true;
}
