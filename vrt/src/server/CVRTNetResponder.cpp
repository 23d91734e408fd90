/*
 * Serves one peer: takes in its bytes, rebuilds packets, dispatches them and sends replies. A TCP
 * connection passes from Attach to a session thread, which reads until an error or a deadline,
 * closes the descriptor and resets the session for the next connection. UDP datagrams come in on
 * the listener's thread, over a socket the session does not own. Both paths meet in ReceiveBytes,
 * where the assembler hands complete packets on to Dispatch. A reply is SendHeader followed by
 * SendRaw or SendVariant until the declared size is met, and a gate keeps other threads' packets
 * out meanwhile.
 */
#include "CVRTNetResponder.h"

#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "CVRTContentXfer.h"
#include "CVRTErrReportXfer.h"
#include "CVRTException.h"
#include "CVRTPacket.h"
#include "CVRTPacketAssembler.h"
#include "CVRTSecurity.h"
#include "CVRTThread.h"
#include "CVRTUser.h"
#include "VRTVARIANT.h"
#include "vrtMutex.h"
#include "vrtProtocol.h"
#include "vrtRuntime.h"
#include "vrtSocket.h"
#include "vrtText16.h"
#include "vrtServerInternal.h"
#include "vrtUtf8.h"

struct CVRTNetResponder::Sync
{
    // Lock order (ranks rise inward): gate, then handoff, then state.
    enum LockRank
    {
        kGateRank = 1,
        kHandoffRank = 2,
        kStateRank = 3,
    };

    // Leaf lock over the login, chat, socket, peer and protocol values and the serving flag:
    // nothing else is ever taken while it is held.
    CVRTRankedMutex state{kStateRank, "responder state"};
    // Set from Attach (TCP) until the session thread has closed the connection and reset.
    bool serving = false;

    // The reassembly, under the session lock, and the packets it has completed so far.
    CVRTPacketAssembler assembler;
    uint64_t packetsDone = 0;

    // The send gate: one packet at a time per peer, from its header to its last data byte.
    CVRTRankedMutex gate{kGateRank, "responder send gate"};
    // The gate mutex is held only to read or change gateBusy and gateOwner; gateBusy is what marks
    // a packet as open. One packet can so span several SendRaw calls while other senders wait
    // here. The _any variant is needed because std::condition_variable works only with std::mutex.
    std::condition_variable_any gateFree;
    bool gateBusy = false;
    std::thread::id gateOwner;
    // Data bytes the open packet still owes; touched only by the gate's owner.
    uint32_t gateRemaining = 0;
    // A TCP header waiting to go out with the packet's first data, so a small reply is one
    // write; touched only by the gate's owner.
    std::vector<uint8_t> heldHeader;

    // Hand-off between the listener (Attach, Close) and the session thread.
    CVRTRankedMutex handoff{kHandoffRank, "responder hand-off"};
    std::condition_variable_any handoffWake;
    // Set by Attach and taken back by the session thread when it picks the connection up. Nothing
    // clears stopping once Close has set it.
    bool connectionReady = false;
    bool stopping = false;
    // The session thread ended by itself after its idle time; the next attach starts another.
    bool threadEnded = false;
    // Whether the current connection has logged in at least once (the login deadline).
    bool loggedIn = false;

    // The read block of the session thread.
    uint8_t* block = nullptr;

    // The session thread frees the block itself when it leaves after its idle time and nulls the
    // pointer, so this never frees it twice.
    ~Sync() { delete[] block; }
};

namespace
{

// Writes the value lowest byte first whatever the host's byte order: 0x01020304 becomes 04 03 02
// 01.
void StoreU32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Sends pieces on a stream socket as one gathered write, continuing after partial writes.
bool SendGathered(VRTSOCKET socket, const void* const* pieces, const uint32_t* sizes, int count)
{
    // Callers may pass at most eight pieces; more are refused before anything is sent.
    iovec vectors[8];
    if (count > 8)
        return false;
    int used = 0;
    for (int i = 0; i < count; ++i)
    {
        // Empty pieces are left out, so a call with nothing to send succeeds without reaching
        // sendmsg, whose result of 0 would count as a failure below.
        if (sizes[i] == 0)
            continue;
        vectors[used].iov_base = const_cast<void*>(pieces[i]);
        vectors[used].iov_len = sizes[i];
        ++used;
    }
    iovec* next = vectors;
    while (used > 0)
    {
        msghdr message{};
        message.msg_iov = next;
        message.msg_iovlen = static_cast<size_t>(used);
        // MSG_NOSIGNAL turns a write to a broken connection into an error result; otherwise
        // SIGPIPE could end the whole process.
        ssize_t sent = sendmsg(socket, &message, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        size_t left = static_cast<size_t>(sent);
        // Steps over the pieces that went out whole and trims the one cut in the middle. With
        // pieces of 4, 4 and 10 bytes and 6 sent, the first is dropped, left becomes 2, and the
        // next write starts 2 bytes into the second.
        while (used > 0 && left >= next->iov_len)
        {
            left -= next->iov_len;
            ++next;
            --used;
        }
        if (used > 0)
        {
            next->iov_base = static_cast<uint8_t*>(next->iov_base) + left;
            next->iov_len -= left;
        }
    }
    return true;
}

// Lives on the stack of ReceiveBytes for a single Feed call and carries the count of completed
// packets back to it.
struct ReceiveContext
{
    CVRTNetResponder* session;
    VRTCLIENTCALLBACK callback;
    void* userData;
    uint32_t delivered;
};

void DeliverPacket(CVRTPacket& packet, void* data)
{
    ReceiveContext* context = static_cast<ReceiveContext*>(data);
    ++context->delivered;
    // The callback is optional and sees the packet before Dispatch does. The TCP and UDP readers
    // here both pass none.
    if (context->callback)
        context->callback(context->session->GetOwnerClient(), VRT_EVENT_PACKET, &packet, context->userData);
    context->session->Dispatch(&packet);
}

} // namespace

// The user and the lock must be in place before ResetSession, which reads m_user to release
// consoles and takes m_lock to reset the assembler.
CVRTNetResponder::CVRTNetResponder(CVRTNetListener* listener, CVRTClient* ownerClient)
    : m_security(new CVRTSecurity), m_ownerClient(ownerClient), m_listener(listener), m_sync(new Sync)
{
    m_user = vrtServerAnonymousUser();
    vrtCreateMutex(&m_lock);
    m_peer.sin_family = 0;
    ResetSession();
}

// Ends the session thread first, so the reset cannot run alongside it, and destroys the lock and
// the shared state only after the reset and any open packet are done with them.
CVRTNetResponder::~CVRTNetResponder()
{
    Close();
    ResetSession();
    // A writer from another thread may still be finishing a packet to this peer.
    {
        std::unique_lock<CVRTRankedMutex> gate(m_sync->gate);
        m_sync->gateFree.wait(gate, [this] { return !m_sync->gateBusy; });
    }
    vrtDestroyMutex(&m_lock);
    delete m_security;
    delete m_sync;
}

// Brings the session back to an anonymous, unconnected state so that it can serve another peer.
// The state lock is taken twice, not held throughout, because it is a leaf lock and the steps
// between take m_lock and call into other objects.
void CVRTNetResponder::ResetSession()
{
    {
        std::lock_guard<CVRTRankedMutex> state(m_sync->state);
        m_sessionLifetime = 0;
        m_loginTime = 0;
        m_chatTimeout = 0;
        m_chatTime = 0;
    }
    {
        CVRTMutexLock guard(&m_lock);
        m_sync->assembler.Reset();
    }
    // One release step per slot.
    ReleaseChatMember();
    DropContentXfer();
    DropErrReportXfer();
    // Needed besides SetUser, which removes consoles only when the user changes; a session already
    // on the anonymous user would keep them otherwise.
    ReleaseConsoles();
    SetUser(vrtServerAnonymousUser());
    std::lock_guard<CVRTRankedMutex> state(m_sync->state);
    // Only forgets the descriptor. Closing a TCP one is the task of ServeConnection, and a UDP one
    // belongs to the listener.
    m_socket = VRT_INVALID_SOCKET;
}

void CVRTNetResponder::ReleaseConsoles()
{
    if (m_user)
        m_user->RemoveSessionConsoles(this);
}

void CVRTNetResponder::SetUser(CVRTUser* user)
{
    // A console stays bound to the session it was opened through; once the session serves
    // another user (logout, a new login, an expired login) the earlier user's consoles here
    // must not outlive that change.
    if (m_user && m_user != user)
        m_user->RemoveSessionConsoles(this);
    m_user = user;
}

// A lifetime of 0 ends the login. It does not clear loggedIn, so a connection that has logged in
// once is no longer held to the login deadline after a logout.
void CVRTNetResponder::SetLogin(uint32_t lifetime, int64_t now)
{
    std::lock_guard<CVRTRankedMutex> state(m_sync->state);
    m_sessionLifetime = lifetime;
    m_loginTime = lifetime ? now : 0;
    if (lifetime)
        m_sync->loggedIn = true;
}

uint32_t CVRTNetResponder::GetSessionLifetime()
{
    std::lock_guard<CVRTRankedMutex> state(m_sync->state);
    return m_sessionLifetime;
}

int64_t CVRTNetResponder::GetLoginTime()
{
    std::lock_guard<CVRTRankedMutex> state(m_sync->state);
    return m_loginTime;
}

// A null member clears the timeout and the time as well, so IsChatAlive turns false at once.
void CVRTNetResponder::SetChatMember(CVRTChatMember* member, uint32_t timeout, int64_t now)
{
    std::lock_guard<CVRTRankedMutex> state(m_sync->state);
    m_chatMember = member;
    m_chatTimeout = member ? timeout : 0;
    m_chatTime = member ? now : 0;
}

void CVRTNetResponder::SetContentXfer(CVRTContentXfer* transfer)
{
    if (transfer != m_contentXfer)
        DropContentXfer();
    m_contentXfer = transfer;
}

void CVRTNetResponder::SetErrReportXfer(CVRTErrReportXfer* transfer)
{
    // The session owns the transfer and deletes the one it replaces. Setting the same pointer
    // again must not delete it, or the slot would hold a dead object.
    if (transfer != m_errReportXfer)
        DropErrReportXfer();
    m_errReportXfer = transfer;
}

void CVRTNetResponder::DropErrReportXfer()
{
    CVRTErrReportXfer* transfer = m_errReportXfer;
    // The slot is emptied before the delete, so nothing that runs during destruction can find the
    // dying object through it.
    m_errReportXfer = nullptr;
    delete transfer;
}

// Binds a peer to the session. For UDP it only records values. For TCP it hands the connection to
// the session thread, starting one if needed, and returning false leaves the descriptor for the
// caller to close.
bool CVRTNetResponder::Attach(uint8_t protocol, VRTSOCKET socket, const sockaddr_in& peer)
{
    if (protocol == VRT_PROTOCOL_UDP)
    {
        int64_t now = vrtServerGetTime();
        m_udpAttachTime = now;
        // PacketsDone takes m_lock, so it is called before the state lock, under which no other
        // lock may be taken. IsStaleUdpPeer later compares against this count to see whether the
        // peer has completed anything since it was attached.
        m_udpAttachPackets = PacketsDone();
        m_udpPacketStart = 0;
        std::lock_guard<CVRTRankedMutex> state(m_sync->state);
        m_protocol = protocol;
        m_socket = socket;
        m_peer = peer;
        m_lastActivity = now;
        return true;
    }
    if (protocol != VRT_PROTOCOL_TCP)
        return false;
    {
        std::lock_guard<CVRTRankedMutex> state(m_sync->state);
        m_protocol = protocol;
        m_socket = socket;
        m_peer = peer;
        // Set in the same step as the socket; from here until ServeConnection has finished its
        // reset, IsFree keeps the listener from picking this session again.
        m_sync->serving = true;
    }
    bool ended;
    {
        std::lock_guard<CVRTRankedMutex> handoff(m_sync->handoff);
        // Raised only after the socket and peer are stored, because a thread already waiting reads
        // them as soon as it wakes. Reading threadEnded under the same lock leaves no gap: either
        // the waiting thread sees the connection, or this call sees that the thread has left.
        m_sync->connectionReady = true;
        ended = m_sync->threadEnded;
        m_sync->threadEnded = false;
    }
    m_sync->handoffWake.notify_one();
    if (ended)
    {
        // The thread left after its idle time and takes nothing more: a new one serves.
        vrtDestroyThread(m_thread);
        m_thread = nullptr;
    }
    if (!m_thread)
    {
        m_thread = vrtCreateThread(&CVRTNetResponder::SessionThread, this, false, false);
        // The listener does not wait for the thread to run: it takes the next connection.
        if (!m_thread || !m_thread->BeginNoWait())
        {
            delete m_thread;
            m_thread = nullptr;
            {
                // Takes the offer back. A flag left standing would make a thread started by a
                // later Attach believe that it has a connection waiting, while the caller closes
                // this one.
                std::lock_guard<CVRTRankedMutex> handoff(m_sync->handoff);
                m_sync->connectionReady = false;
            }
            std::lock_guard<CVRTRankedMutex> state(m_sync->state);
            m_socket = VRT_INVALID_SOCKET;
            m_sync->serving = false;
            return false;
        }
    }
    return true;
}

// Does nothing when there is no thread, so a second call is harmless. The stopping flag goes up
// before the shutdown: a thread that has not yet taken up its connection finds the flag in
// ServeConnection, and one already reading is woken by the shutdown. A UDP socket is left alone,
// as other sessions share it.
void CVRTNetResponder::Close()
{
    if (!m_thread)
        return;
    {
        std::lock_guard<CVRTRankedMutex> handoff(m_sync->handoff);
        m_sync->stopping = true;
    }
    m_sync->handoffWake.notify_one();
    {
        // Wakes the thread's read; the thread itself closes the descriptor.
        std::lock_guard<CVRTRankedMutex> state(m_sync->state);
        if (m_socket != VRT_INVALID_SOCKET && m_protocol == VRT_PROTOCOL_TCP)
            shutdown(m_socket, SHUT_RDWR);
    }
    vrtDestroyThread(m_thread);
    m_thread = nullptr;
}

// Frees a thread that has left after its idle time, and returns at once for one still running.
// Clearing the flag and the pointer makes the next Attach start a new thread instead of destroying
// this one again.
void CVRTNetResponder::ReapEndedThread()
{
    {
        std::lock_guard<CVRTRankedMutex> handoff(m_sync->handoff);
        if (!m_sync->threadEnded)
            return;
        m_sync->threadEnded = false;
    }
    vrtDestroyThread(m_thread);
    m_thread = nullptr;
}

uint32_t CVRTNetResponder::SessionThread(void* data)
{
    CVRTNetResponder* session = static_cast<CVRTNetResponder*>(data);
    Sync* sync = session->m_sync;
    for (;;)
    {
        {
            // Read anew before each wait, so a changed setting applies from the next wait on. With
            // 0 the thread waits without a limit.
            uint32_t idleSeconds = vrtServerCurrentSettings().sessionThreadIdleSeconds;
            auto ready = [sync] { return sync->connectionReady || sync->stopping; };
            std::unique_lock<CVRTRankedMutex> handoff(sync->handoff);
            if (idleSeconds == 0)
                sync->handoffWake.wait(handoff, ready);
            else if (!sync->handoffWake.wait_for(handoff, std::chrono::seconds(idleSeconds), ready))
            {
                // No connection for a while: the thread and its read block go; the session
                // itself stays in its listener's pool and starts a thread again when needed.
                sync->threadEnded = true;
                delete[] sync->block;
                sync->block = nullptr;
                break;
            }
            // Woken by Close with nothing to serve. If a connection is pending as well, it is
            // still taken up once, so that ServeConnection closes its descriptor.
            if (!sync->connectionReady)
                break;
            sync->connectionReady = false;
        }
        session->ServeConnection();
        std::lock_guard<CVRTRankedMutex> handoff(sync->handoff);
        if (sync->stopping)
            break;
    }
    return 0;
}

// Runs one TCP connection from take-up to reset on the session thread. The order at the end
// matters: shut down, wait for the open packet, close, reset, and only then drop the serving flag
// that keeps the session from being reused.
void CVRTNetResponder::ServeConnection()
{
    VRTSOCKET socket;
    sockaddr_in peer;
    {
        std::lock_guard<CVRTRankedMutex> state(m_sync->state);
        socket = m_socket;
        peer = m_peer;
    }
    {
        // Close may have come before this connection was taken up: its read then ends at once.
        std::lock_guard<CVRTRankedMutex> handoff(m_sync->handoff);
        if (m_sync->stopping)
            shutdown(socket, SHUT_RDWR);
    }
    VRTSERVERSETTINGS settings = vrtServerCurrentSettings();
    vrtSetSendTimeout(socket, settings.tcpIdleMilliseconds);
    int on = 1;
    // Small replies go out at once instead of waiting for earlier data to be acknowledged.
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    {
        std::lock_guard<CVRTRankedMutex> state(m_sync->state);
        // The session object is reused, so the mark left by the previous connection must go, or
        // this one would escape the login deadline.
        m_sync->loggedIn = false;
    }
    if (!m_sync->block)
        m_sync->block = new (std::nothrow) uint8_t[VRT_RECEIVE_BLOCK_SIZE];
    // Without memory for the block nothing is read, and the connection goes straight to the
    // closing steps.
    if (m_sync->block)
        ReadConnection(socket, peer, settings);
    vrtServerLog("(!!) NetResponderThread_TCP: Closing connection from %s:%d\n",
                 vrtUtf8(vrtAddressToString(peer.sin_addr.s_addr).GetString()).c_str(), ntohs(peer.sin_port));
    // Writers of other threads finish their packet first; none of them can then meet the
    // descriptor after it has been closed and reused.
    shutdown(socket, SHUT_RDWR);
    {
        std::unique_lock<CVRTRankedMutex> gate(m_sync->gate);
        m_sync->gateFree.wait(gate, [this] { return !m_sync->gateBusy; });
        // Close tests and shuts down m_socket under this same lock. Closing and clearing it in one
        // step keeps Close from shutting down a descriptor number that has since been reused.
        std::lock_guard<CVRTRankedMutex> state(m_sync->state);
        close(socket);
        m_socket = VRT_INVALID_SOCKET;
    }
    ResetSession();
    std::lock_guard<CVRTRankedMutex> state(m_sync->state);
    m_sync->serving = false;
}

void CVRTNetResponder::ReadConnection(VRTSOCKET socket, const sockaddr_in& peer, const VRTSERVERSETTINGS& settings)
{
    // Three clocks close a connection: no byte for the idle time; a packet whose last byte
    // is later than the packet deadline after its first; no login within the login
    // deadline. A peer trickling bytes therefore cannot hold a session for long.
    using Clock = std::chrono::steady_clock;
    using Milliseconds = std::chrono::milliseconds;
    Clock::time_point accepted = Clock::now();
    Clock::time_point lastByte = accepted;
    Clock::time_point packetStart{};
    bool partial = false;
    for (;;)
    {
        Clock::time_point now = Clock::now();
        // The earliest of the three deadlines wins and supplies the reason. Say idle is 60 s,
        // packet 10 s and login 20 s: with the last byte at 5 s, an unfinished packet begun at 4 s
        // and no login, the candidates are 65 s, 14 s and 20 s, so the connection closes at 14 s
        // for the packet. A packet or login setting of 0 switches that clock off.
        Clock::time_point deadline = lastByte + Milliseconds(settings.tcpIdleMilliseconds);
        const char* reason = "idle";
        if (partial && settings.packetDeadlineMilliseconds &&
            packetStart + Milliseconds(settings.packetDeadlineMilliseconds) < deadline)
        {
            deadline = packetStart + Milliseconds(settings.packetDeadlineMilliseconds);
            reason = "packet not complete in time";
        }
        bool loggedIn;
        {
            std::lock_guard<CVRTRankedMutex> state(m_sync->state);
            loggedIn = m_sync->loggedIn;
        }
        if (!loggedIn && settings.loginDeadlineMilliseconds &&
            accepted + Milliseconds(settings.loginDeadlineMilliseconds) < deadline)
        {
            deadline = accepted + Milliseconds(settings.loginDeadlineMilliseconds);
            reason = "no login in time";
        }
        if (now >= deadline)
        {
            // Tells the idle case by its first letter, and only that one closes without a warning.
            // A new reason starting with the same letter would go unlogged.
            if (reason[0] != 'i')
                vrtServerLog("(WW) NetResponderThread_TCP: %s:%d: %s\n",
                             vrtUtf8(vrtAddressToString(peer.sin_addr.s_addr).GetString()).c_str(),
                             ntohs(peer.sin_port), reason);
            return;
        }
        // The cast drops fractions of a millisecond, so one is added. With 0.4 ms left the wait
        // would otherwise be 0, and the loop would spin until the deadline.
        auto wait = std::chrono::duration_cast<Milliseconds>(deadline - now).count() + 1;
        pollfd ready{socket, POLLIN, 0};
        int polled = poll(&ready, 1, static_cast<int>(wait > 0x7FFFFFFF ? 0x7FFFFFFF : wait));
        if (polled < 0 && errno != EINTR)
            return;
        // A time-out or a signal only goes round again; the deadline check at the top decides
        // whether to close.
        if (polled <= 0)
            continue;
        if (m_readPauseMilliseconds)
        {
            // Only the connection ending (or Close) cuts the pause short.
            pollfd pause{socket, POLLRDHUP, 0};
            uint32_t milliseconds = m_readPauseMilliseconds > 0x7FFFFFFF ? 0x7FFFFFFF : m_readPauseMilliseconds;
            // Waits before the read, so the bytes stay in the kernel meanwhile. Readable data is
            // not asked for, as it would end the pause at once. The pause applies to one read and
            // is then cleared.
            poll(&pause, 1, static_cast<int>(milliseconds));
            m_readPauseMilliseconds = 0;
        }
        int count = vrtSocketReceive(socket, m_sync->block, VRT_RECEIVE_BLOCK_SIZE);
        if (count <= 0)
            return;
        lastByte = Clock::now();
        // Tells a packet that is still going on from a new one. If a packet begun at 10 s is
        // finished by a read at 12 s that also brings the start of the next, the session is
        // partial before and after, but the count has moved, so the clock restarts at 12 s.
        uint64_t before = PacketsDone();
        ReceiveBytes(static_cast<uint32_t>(count), m_sync->block, nullptr, nullptr);
        bool stillPartial = HasPartialPacket();
        // The clock of a packet starts with the read that brought its first byte.
        if (stillPartial && (!partial || PacketsDone() != before))
            packetStart = lastByte;
        partial = stillPartial;
    }
}

void CVRTNetResponder::NoteDatagram(int64_t now)
{
    std::lock_guard<CVRTRankedMutex> state(m_sync->state);
    m_lastActivity = now;
}

// Detaches a UDP peer that has been silent for more than idleSeconds, or any UDP peer when always
// is set. With a limit of 30 and the last datagram at 100, it stays at 130 and goes at 131. Login
// and user are kept; only the socket, the protocol and the partial packet are dropped. False means
// that nothing was detached.
bool CVRTNetResponder::DetachIfIdle(int64_t now, uint32_t idleSeconds, bool always)
{
    {
        std::lock_guard<CVRTRankedMutex> state(m_sync->state);
        if (m_protocol != VRT_PROTOCOL_UDP || m_socket == VRT_INVALID_SOCKET ||
            (!always && now - m_lastActivity <= static_cast<int64_t>(idleSeconds)))
            return false;
        m_socket = VRT_INVALID_SOCKET;
        m_protocol = 0;
    }
    // Taken only after the state lock is released, since nothing may be locked inside that one.
    CVRTMutexLock guard(&m_lock);
    m_sync->assembler.Reset();
    return true;
}

void CVRTNetResponder::ReceiveDatagram(uint32_t length, const void* bytes, int64_t now)
{
    // Follows the same rule as ReadConnection: the packet clock restarts when a partial packet
    // appears or when a finished one is followed by the start of another.
    bool wasPartial = HasPartialPacket();
    uint64_t before = PacketsDone();
    ReceiveBytes(length, bytes, nullptr, nullptr);
    if (HasPartialPacket() && (!wasPartial || PacketsDone() != before))
        m_udpPacketStart = now;
}

// Decides whether a UDP peer may be put out for a new sender. One with a live login or chat never
// is. Otherwise it is stale if its partial packet is lateAfter old, or if it has completed no
// packet since Attach: attached at 100 with lateAfter 10, it counts as stale from 110.
bool CVRTNetResponder::IsStaleUdpPeer(int64_t now, int64_t lateAfter)
{
    if (GetProtocol() != VRT_PROTOCOL_UDP || !HasSocket() || IsLoggedIn() || IsChatAlive())
        return false;
    if (HasPartialPacket() && now - m_udpPacketStart >= lateAfter)
        return true;
    return PacketsDone() == m_udpAttachPackets && now - m_udpAttachTime >= lateAfter;
}

// The last second still counts: a login at 1000 with a lifetime of 600 holds at 1600 and has
// lapsed at 1601. A lifetime of 0 means no login.
bool CVRTNetResponder::IsLoggedIn()
{
    int64_t now = vrtServerGetTime();
    std::lock_guard<CVRTRankedMutex> state(m_sync->state);
    return m_sessionLifetime != 0 && now - m_loginTime <= static_cast<int64_t>(m_sessionLifetime);
}

bool CVRTNetResponder::IsChatAlive()
{
    int64_t now = vrtServerGetTime();
    std::lock_guard<CVRTRankedMutex> state(m_sync->state);
    return m_chatTimeout != 0 && m_chatMember && now - m_chatTime <= static_cast<int64_t>(m_chatTimeout);
}

bool CVRTNetResponder::HasSocket()
{
    std::lock_guard<CVRTRankedMutex> state(m_sync->state);
    return m_socket != VRT_INVALID_SOCKET;
}

uint64_t CVRTNetResponder::PacketsDone()
{
    CVRTMutexLock guard(&m_lock);
    return m_sync->packetsDone;
}

bool CVRTNetResponder::HasPartialPacket()
{
    CVRTMutexLock guard(&m_lock);
    return m_sync->assembler.HasPartialPacket();
}

bool CVRTNetResponder::IsFree()
{
    {
        std::lock_guard<CVRTRankedMutex> state(m_sync->state);
        // Tested first because ServeConnection clears the socket before its reset is done; the
        // socket alone would make the session look free while its slots are still being released.
        if (m_sync->serving)
            return false;
    }
    return !IsLoggedIn() && !IsChatAlive() && !HasSocket() && !HasPartialPacket();
}

bool CVRTNetResponder::PeerHasGone()
{
    VRTSOCKET socket;
    {
        std::lock_guard<CVRTRankedMutex> state(m_sync->state);
        if (m_protocol != VRT_PROTOCOL_TCP)
            return false;
        socket = m_socket;
    }
    if (socket == VRT_INVALID_SOCKET)
        return true;
    // Only this session's own thread closes its descriptor, and it is the caller.
    pollfd look{socket, POLLRDHUP, 0};
    // The zero timeout makes this a look without waiting. Unread input does not count as gone;
    // poll reports POLLHUP, POLLERR and POLLNVAL without being asked for them.
    return poll(&look, 1, 0) == 1 && (look.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
}

sockaddr_in CVRTNetResponder::GetPeerAddress()
{
    std::lock_guard<CVRTRankedMutex> state(m_sync->state);
    return m_peer;
}

uint8_t CVRTNetResponder::GetProtocol()
{
    std::lock_guard<CVRTRankedMutex> state(m_sync->state);
    return m_protocol;
}

CVRTChatMember* CVRTNetResponder::GetChatMember()
{
    std::lock_guard<CVRTRankedMutex> state(m_sync->state);
    return m_chatMember;
}

// Packets are dispatched from inside Feed, so m_lock is held while their handlers run, and the
// bytes of one session are processed one call at a time.
bool CVRTNetResponder::ReceiveBytes(uint32_t length, const void* bytes, VRTCLIENTCALLBACK callback, void* userData)
{
    CVRTMutexLock guard(&m_lock);
    ReceiveContext context{this, callback, userData, 0};
    bool ok = m_sync->assembler.Feed(bytes, length, &DeliverPacket, &context);
    // Added only after Feed returns; a handler running inside it does not yet see its own packet
    // in the count.
    m_sync->packetsDone += context.delivered;
    return ok;
}

uint32_t CVRTNetResponder::GetReceiveCapacity()
{
    CVRTMutexLock guard(&m_lock);
    return m_sync->assembler.GetCapacity();
}

// Copies the target under the state lock and writes without it, because a write can block. The
// callers here own the send gate, which keeps the session thread from closing the descriptor
// during the write.
bool CVRTNetResponder::WritePieces(const void* const* pieces, const uint32_t* sizes, int count)
{
    uint8_t protocol;
    VRTSOCKET socket;
    sockaddr_in peer;
    {
        std::lock_guard<CVRTRankedMutex> state(m_sync->state);
        protocol = m_protocol;
        socket = m_socket;
        peer = m_peer;
    }
    if (socket == VRT_INVALID_SOCKET)
    {
        vrtSetLastError(VRT_ERR_SEND);
        return false;
    }
    if (protocol == VRT_PROTOCOL_TCP)
    {
        if (SendGathered(socket, pieces, sizes, count))
            return true;
        // A peer that cannot be written to is dropped: its reader ends at once instead of
        // waiting for the idle time-out.
        shutdown(socket, SHUT_RDWR);
        vrtSetLastError(VRT_ERR_SEND);
        return false;
    }
    if (protocol != VRT_PROTOCOL_UDP)
    {
        vrtSetLastError(VRT_ERR_SEND);
        return false;
    }
    bool ok = true;
    // Each non-empty piece is sent by a call of its own, and a failed one does not stop the rest
    // but makes the result false.
    for (int i = 0; i < count; ++i)
    {
        if (sizes[i] && vrtSocketSendTo(socket, pieces[i], sizes[i], &peer) < 0)
            ok = false;
    }
    return ok;
}

int CVRTNetResponder::SendHeader(uint8_t type, uint32_t purpose, const char16_t* zoneName, uint32_t dataSize)
{
    static const char16_t kNoName[1] = {0};
    if (!zoneName)
        zoneName = kNoName;
    uint32_t units = static_cast<uint32_t>(wcslen16(zoneName));
    // Summed in 64 bits so that a large dataSize cannot wrap past the limit check. A refusal comes
    // before the gate is touched and leaves an open packet of this thread as it was.
    uint64_t total = uint64_t(VRT_PACKET_MIN_SIZE) + 2ull * units + dataSize;
    if (total > VRT_PACKET_MAX_SIZE)
    {
        vrtSetLastError(VRT_ERR_WRONG_DATA_SIZE);
        return -1;
    }
    // A packet of this thread still open on this peer is completed first.
    EndPacket();
    {
        // A thread that already owned the gate would wait here for itself forever, which is why
        // EndPacket has to run first.
        std::unique_lock<CVRTRankedMutex> gate(m_sync->gate);
        m_sync->gateFree.wait(gate, [this] { return !m_sync->gateBusy; });
        m_sync->gateBusy = true;
        m_sync->gateOwner = std::this_thread::get_id();
    }
    m_sync->gateRemaining = dataSize;

    uint8_t magic[4], size[4], word[4];
    StoreU32(magic, VRT_PACKET_MAGIC);
    StoreU32(size, static_cast<uint32_t>(total));
    // The type takes the top byte and the purpose the lower 24 bits; higher purpose bits are cut
    // off. Type 2 with purpose 0x01000005 gives 0x02000005.
    StoreU32(word, static_cast<uint32_t>(type) << 24 | (purpose & 0x00FFFFFFu));
    const void* pieces[4] = {magic, size, word, zoneName};
    // The name goes out with its terminator: 5 units make 2 * 5 + 2 = 12 bytes, which is also the
    // value returned on success.
    uint32_t sizes[4] = {4, 4, 4, 2 * units + 2};
    if (dataSize > 0 && GetProtocol() == VRT_PROTOCOL_TCP)
    {
        std::vector<uint8_t>& held = m_sync->heldHeader;
        held.clear();
        for (int i = 0; i < 4; ++i)
            held.insert(held.end(), static_cast<const uint8_t*>(pieces[i]),
                        static_cast<const uint8_t*>(pieces[i]) + sizes[i]);
        // Nothing has been written yet, so a broken connection shows up only in the SendRaw or
        // EndPacket that flushes the header.
        return static_cast<int>(sizes[3]);
    }
    bool ok = WritePieces(pieces, sizes, 4);
    if (dataSize == 0)
        EndPacket();
    // After a failed write with data still owed, this thread keeps the gate. The caller has to
    // call EndPacket, as SendError does, or other senders stay blocked.
    return ok ? static_cast<int>(sizes[3]) : -1;
}

int CVRTNetResponder::SendRaw(uint32_t size, const void* bytes)
{
    bool owner;
    {
        std::lock_guard<CVRTRankedMutex> gate(m_sync->gate);
        owner = m_sync->gateBusy && m_sync->gateOwner == std::this_thread::get_id();
    }
    // Ownership is tested first because gateRemaining may be read only by the owner. Data beyond
    // the declared size is refused whole, not cut.
    if (!owner || size > m_sync->gateRemaining || (size && !bytes))
    {
        vrtSetLastError(VRT_ERR_WRONG_DATA_SIZE);
        return -1;
    }
    if (size == 0)
        return 0;
    const void* pieces[2];
    uint32_t sizes[2];
    int count = 0;
    std::vector<uint8_t>& held = m_sync->heldHeader;
    if (!held.empty())
    {
        pieces[count] = held.data();
        sizes[count++] = static_cast<uint32_t>(held.size());
    }
    pieces[count] = bytes;
    sizes[count++] = size;
    bool ok = WritePieces(pieces, sizes, count);
    // The header and the byte count are settled even if the write failed, so the header is not
    // sent twice and the gate still opens once the declared size is used up.
    held.clear();
    m_sync->gateRemaining -= size;
    if (m_sync->gateRemaining == 0)
        EndPacket();
    return ok ? static_cast<int>(size) : -1;
}

int CVRTNetResponder::SendVariant(const VRTVARIANT& value)
{
    uint32_t valueSize;
    const void* valueBytes;
    // Picks the bytes that follow the 8-byte head. A string includes its terminator, so three
    // units make 2 * (3 + 1) = 8 bytes. A null blob or string and an unlisted type are sent with
    // size 0 and no value.
    switch (value.type)
    {
    case VRT_VT_I1:
    case VRT_VT_BOOL:
        valueSize = 1;
        valueBytes = &value.value;
        break;
    case VRT_VT_I2:
        valueSize = 2;
        valueBytes = &value.value;
        break;
    case VRT_VT_I4:
    case VRT_VT_R4:
        valueSize = 4;
        valueBytes = &value.value;
        break;
    case VRT_VT_I8:
    case VRT_VT_R8:
        valueSize = 8;
        valueBytes = &value.value;
        break;
    case VRT_VT_BLOB:
        valueSize = value.value.blob ? value.length : 0;
        valueBytes = value.value.blob;
        break;
    case VRT_VT_STRING:
        valueSize = value.value.string ? 2 * (static_cast<uint32_t>(wcslen16(value.value.string)) + 1) : 0;
        valueBytes = value.value.string;
        break;
    default:
        valueSize = 0;
        valueBytes = nullptr;
        break;
    }
    uint8_t head[8];
    StoreU32(head, value.type);
    StoreU32(head + 4, valueSize);
    {
        std::lock_guard<CVRTRankedMutex> gate(m_sync->gate);
        bool owner = m_sync->gateBusy && m_sync->gateOwner == std::this_thread::get_id();
        // Head and value are checked together before either is sent, so a value that does not fit
        // cannot leave a lone head in the packet. The 8-byte string above needs 16 bytes still
        // open.
        if (!owner || uint64_t(valueSize) + 8 > m_sync->gateRemaining)
        {
            vrtSetLastError(VRT_ERR_WRONG_DATA_SIZE);
            return -1;
        }
    }
    int result = SendRaw(8, head);
    if (valueSize)
        result = SendRaw(valueSize, valueBytes);
    return result;
}

int CVRTNetResponder::SendError(uint32_t purpose, const char16_t* zoneName, uint32_t code)
{
    uint8_t data[4];
    StoreU32(data, code);
    if (SendHeader(VRT_PACKET_ERROR, purpose, zoneName, 4) < 0)
    {
        // Releases the gate if SendHeader took it before failing; if this thread has no packet
        // open, it does nothing.
        EndPacket();
        return -1;
    }
    return SendRaw(4, data);
}

// Completes the calling thread's open packet and frees the gate. It does nothing for a thread that
// owns none, so callers need not check first.
void CVRTNetResponder::EndPacket()
{
    {
        std::lock_guard<CVRTRankedMutex> gate(m_sync->gate);
        if (!m_sync->gateBusy || m_sync->gateOwner != std::this_thread::get_id())
            return;
    }
    std::vector<uint8_t>& held = m_sync->heldHeader;
    // A header still held means that no data went out; it must precede the filler, or the peer
    // would read zeros as a header.
    if (!held.empty())
    {
        const void* pieces[1] = {held.data()};
        uint32_t size = static_cast<uint32_t>(held.size());
        WritePieces(pieces, &size, 1);
        held.clear();
    }
    // The peer's framing expects the declared size: a packet left short is filled up.
    static const uint8_t kZeros[1024] = {};
    // With 3000 bytes declared and 500 sent, the remaining 2500 go out as 1024, 1024 and 452
    // zeros. A failed write ends the filling.
    while (m_sync->gateRemaining > 0)
    {
        uint32_t piece = m_sync->gateRemaining < sizeof(kZeros) ? m_sync->gateRemaining : sizeof(kZeros);
        const void* pieces[1] = {kZeros};
        if (!WritePieces(pieces, &piece, 1))
            break;
        m_sync->gateRemaining -= piece;
    }
    // Cleared while this thread still owns the gate; once gateBusy drops, the next sender may be
    // setting its own count.
    m_sync->gateRemaining = 0;
    {
        std::lock_guard<CVRTRankedMutex> gate(m_sync->gate);
        m_sync->gateBusy = false;
        m_sync->gateOwner = std::thread::id();
    }
    m_sync->gateFree.notify_all();
}
