#include "CVRTNetListener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "CVRTNetResponder.h"
#include "CVRTThread.h"
#include "vrtMutex.h"
#include "vrtProtocol.h"
#include "vrtRuntime.h"
#include "vrtSocket.h"
#include "vrtServerInternal.h"
#include "vrtUtf8.h"

struct CVRTNetListener::Pool
{
    // Guards the session list (other sessions' handlers read it) and the socket value.
    std::mutex lock;
    std::vector<CVRTNetResponder*> sessions;
    // UDP senders (address and port) to their sessions; only the listener thread uses it.
    std::unordered_map<uint64_t, CVRTNetResponder*> senders;
    // UDP senders admitted that have completed no packet yet, oldest first, with the ticket
    // each was given (an entry whose session holds another ticket is stale); and how many of
    // them are still half-open. Only the listener thread uses them.
    std::deque<std::pair<CVRTNetResponder*, uint64_t>> halfOpen;
    size_t halfOpenCount = 0;
    uint64_t lastTicket = 0;
    // For the UDP listener's thread: an address that holds its share of sessions, or the
    // listener holding all it may, with none of them able to give way before a time (server
    // clock). New senders meanwhile are dropped without looking through every session, so a
    // flood from many ports costs one look-up a datagram.
    struct Closed
    {
        int64_t since = 0;
        int64_t until = 0;
        bool Holds(int64_t now) const { return now >= since && now < until; }
    };
    std::unordered_map<uint32_t, Closed> closedAddresses;
    Closed closedListener;
    std::atomic<bool> stopping{false};

    // Set by the listener thread once its socket listens or has failed.
    std::mutex readyLock;
    std::condition_variable readyWake;
    bool ready = false;

    void SignalReady()
    {
        {
            std::lock_guard<std::mutex> guard(readyLock);
            ready = true;
        }
        readyWake.notify_all();
    }
};

namespace
{

// Room for a burst of connecting clients; the kernel caps it at its own maximum.
constexpr int kBacklog = 4096;
// How often the TCP listener looks for session threads that have ended, in milliseconds.
constexpr int kReapMilliseconds = 1000;
// Addresses remembered as holding their share of UDP sessions at most.
constexpr size_t kMaxClosedAddresses = 256;
// The share of a UDP listener's sessions that senders which have completed no packet yet may
// hold: beyond it each new sender takes the place of the oldest of them, so a flood of
// half-sent packets cannot keep an honest peer out, nor take the places of peers being served.
constexpr uint32_t kHalfOpenShareDivisor = 4;

// A descriptor kept in reserve: when the process has no other left, it is given up for a
// moment to take the waiting connection and close it, so the peer is told at once instead
// of waiting in the queue.
int OpenReserve()
{
    return open("/dev/null", O_RDONLY | O_CLOEXEC);
}

unsigned long long OpenFileLimit()
{
    rlimit limit{};
    return getrlimit(RLIMIT_NOFILE, &limit) == 0 ? static_cast<unsigned long long>(limit.rlim_cur) : 0;
}

uint64_t SenderKey(const sockaddr_in& address)
{
    return static_cast<uint64_t>(address.sin_addr.s_addr) << 16 | address.sin_port;
}

std::string PeerText(const sockaddr_in& peer)
{
    return vrtUtf8(vrtAddressToString(peer.sin_addr.s_addr).GetString());
}

// A bound socket for the listener; a TCP socket may rebind a port whose old connections
// linger, so a restarted server listens again at once.
VRTSOCKET CreateListeningSocket(uint8_t protocol, uint16_t port, uint32_t address)
{
    int type = protocol == VRT_PROTOCOL_TCP ? SOCK_STREAM : SOCK_DGRAM;
    VRTSOCKET s = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (s < 0)
    {
        vrtSetLastError(VRT_ERR_SOCKET_CREATE);
        return VRT_INVALID_SOCKET;
    }
    if (protocol == VRT_PROTOCOL_TCP)
    {
        int on = 1;
        setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = address;
    local.sin_port = htons(port);
    if (bind(s, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 ||
        (protocol == VRT_PROTOCOL_TCP && listen(s, kBacklog) != 0))
    {
        close(s);
        vrtSetLastError(VRT_ERR_SOCKET_CREATE);
        return VRT_INVALID_SOCKET;
    }
    return s;
}

} // namespace

CVRTNetListener::CVRTNetListener(uint8_t protocol, uint16_t port) : m_port(port), m_protocol(protocol), m_pool(new Pool)
{
    VRTTHREADPROC procedure = nullptr;
    if (protocol == VRT_PROTOCOL_TCP)
        procedure = &CVRTNetListener::TcpThread;
    else if (protocol == VRT_PROTOCOL_UDP)
        procedure = &CVRTNetListener::UdpThread;
    if (!procedure)
        return;
    m_thread = vrtCreateThread(procedure, this, false, false);
    if (!m_thread)
        return;
    m_thread->Begin();
    if (!m_thread->IsStarted())
    {
        delete m_thread;
        m_thread = nullptr;
        return;
    }
    std::unique_lock<std::mutex> guard(m_pool->readyLock);
    m_pool->readyWake.wait(guard, [this] { return m_pool->ready; });
}

CVRTNetListener::~CVRTNetListener()
{
    Close();
    delete m_pool;
}

void CVRTNetListener::Close()
{
    if (!m_thread)
        return;
    m_pool->stopping.store(true);
    VRTSOCKET socket = GetSocket();
    // Shutting the socket down wakes a blocked accept or receive; the descriptor is closed
    // only once the thread is gone, so it never reads a reused one.
    if (socket != VRT_INVALID_SOCKET)
        shutdown(socket, SHUT_RDWR);
    vrtDestroyThread(m_thread);
    m_thread = nullptr;
    socket = GetSocket();
    SetSocket(VRT_INVALID_SOCKET);
    if (socket != VRT_INVALID_SOCKET)
        close(socket);
}

uint16_t CVRTNetListener::GetBoundPort()
{
    VRTSOCKET socket = GetSocket();
    return socket == VRT_INVALID_SOCKET ? 0 : vrtGetSocketPort(socket);
}

VRTSOCKET CVRTNetListener::GetSocket()
{
    std::lock_guard<std::mutex> guard(m_pool->lock);
    return m_socket;
}

void CVRTNetListener::SetSocket(VRTSOCKET socket)
{
    std::lock_guard<std::mutex> guard(m_pool->lock);
    m_socket = socket;
}

uint32_t CVRTNetListener::GetResponderCount()
{
    std::lock_guard<std::mutex> guard(m_pool->lock);
    return static_cast<uint32_t>(m_pool->sessions.size());
}

CVRTNetResponder* CVRTNetListener::GetResponder(uint32_t index)
{
    std::lock_guard<std::mutex> guard(m_pool->lock);
    return index < m_pool->sessions.size() ? m_pool->sessions[index] : nullptr;
}

uint32_t CVRTNetListener::TcpThread(void* data)
{
    static_cast<CVRTNetListener*>(data)->RunTcp();
    return 0;
}

uint32_t CVRTNetListener::UdpThread(void* data)
{
    static_cast<CVRTNetListener*>(data)->RunUdp();
    return 0;
}

void CVRTNetListener::DestroySessions()
{
    std::vector<CVRTNetResponder*> sessions;
    {
        std::lock_guard<std::mutex> guard(m_pool->lock);
        sessions.swap(m_pool->sessions);
        m_pool->senders.clear();
        m_pool->halfOpen.clear();
        m_pool->halfOpenCount = 0;
    }
    // Handlers of one session may reach the others: every session thread ends before any
    // session is deleted.
    for (CVRTNetResponder* session : sessions)
        session->Close();
    for (CVRTNetResponder* session : sessions)
        delete session;
}

void CVRTNetListener::RunTcp()
{
    VRTSERVERSETTINGS settings = vrtServerCurrentSettings();
    VRTSOCKET listening = CreateListeningSocket(VRT_PROTOCOL_TCP, m_port, settings.listenAddress);
    SetSocket(listening);
    if (listening != VRT_INVALID_SOCKET)
        vrtServerLog("(II) listening on port %d using TCP protocol\r\n", vrtGetSocketPort(listening));
    m_pool->SignalReady();
    if (listening == VRT_INVALID_SOCKET)
        return;

    int reserve = OpenReserve();
    using Clock = std::chrono::steady_clock;
    Clock::time_point lastReap = Clock::now();
    Clock::time_point lastExhaustedLog{};
    bool exhaustedLogged = false;
    while (!m_pool->stopping.load())
    {
        if (Clock::now() - lastReap >= std::chrono::milliseconds(kReapMilliseconds))
        {
            ReapSessionThreads();
            lastReap = Clock::now();
        }
        pollfd waiting{listening, POLLIN, 0};
        int polled = poll(&waiting, 1, kReapMilliseconds);
        if (polled < 0 && errno != EINTR)
            vrtSleep(10);
        if (polled <= 0)
            continue;
        sockaddr_in peer{};
        socklen_t length = sizeof(peer);
        VRTSOCKET connection = accept4(listening, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
        if (connection < 0)
        {
            if (m_pool->stopping.load() || errno == EINVAL || errno == EBADF)
                break;
            if (errno == EMFILE || errno == ENFILE)
            {
                // Said once a minute; the waiting peer is closed rather than left hanging.
                if (!exhaustedLogged || Clock::now() - lastExhaustedLog >= std::chrono::minutes(1))
                {
                    vrtServerLog("(EE) NetListenerThread_TCP: out of file descriptors (%s, limit %llu); refusing "
                                 "connections until some close\r\n",
                                 errno == EMFILE ? "process" : "system", OpenFileLimit());
                    lastExhaustedLog = Clock::now();
                    exhaustedLogged = true;
                }
                if (reserve >= 0)
                {
                    close(reserve);
                    int refused = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
                    if (refused >= 0)
                        close(refused);
                    reserve = OpenReserve();
                }
                else
                {
                    vrtSleep(10);
                    reserve = OpenReserve();
                }
                continue;
            }
            // A connection that went away before it was taken, or memory short: try the
            // next one, without spinning on a persistent failure.
            if (errno == ENOBUFS || errno == ENOMEM)
                vrtSleep(10);
            continue;
        }
        vrtServerLog("(!!) NetListenerThread_TCP: Accepted connection from %s:%d\n", PeerText(peer).c_str(),
                     ntohs(peer.sin_port));

        settings = vrtServerCurrentSettings();
        CVRTNetResponder* session = nullptr;
        size_t count;
        {
            std::lock_guard<std::mutex> guard(m_pool->lock);
            count = m_pool->sessions.size();
        }
        for (size_t i = 0; i < count && !session; ++i)
        {
            CVRTNetResponder* candidate = GetResponder(static_cast<uint32_t>(i));
            if (candidate->IsFree())
                session = candidate;
        }
        if (!session && count >= settings.maxTcpSessions)
        {
            vrtServerLog("(WW) NetListenerThread_TCP: %u sessions in use; refused connection from %s:%d\r\n",
                         static_cast<unsigned>(count), PeerText(peer).c_str(), ntohs(peer.sin_port));
            close(connection);
            continue;
        }
        if (!session)
        {
            session = new (std::nothrow) CVRTNetResponder(this, nullptr);
            if (session)
            {
                std::lock_guard<std::mutex> guard(m_pool->lock);
                m_pool->sessions.push_back(session);
            }
        }
        if (!session)
        {
            vrtServerLog("(EE) NetListenerThread_TCP: no available reader for incoming data. Memory assumed "
                         "exhausted. Closing TCP reader thread.");
            close(connection);
            break;
        }
        session->ResetSession();
        if (!session->Attach(VRT_PROTOCOL_TCP, connection, peer))
            close(connection);
    }
    if (reserve >= 0)
        close(reserve);
    DestroySessions();
}

void CVRTNetListener::ReapSessionThreads()
{
    size_t count;
    {
        std::lock_guard<std::mutex> guard(m_pool->lock);
        count = m_pool->sessions.size();
    }
    for (size_t i = 0; i < count; ++i)
        GetResponder(static_cast<uint32_t>(i))->ReapEndedThread();
}

CVRTNetResponder* CVRTNetListener::FindUdpSession(const void* senderAddress)
{
    const sockaddr_in& sender = *static_cast<const sockaddr_in*>(senderAddress);
    uint64_t key = SenderKey(sender);
    int64_t now = vrtServerGetTime();
    auto known = m_pool->senders.find(key);
    if (known != m_pool->senders.end())
    {
        CVRTNetResponder* session = known->second;
        // A sender back after a long silence starts a fresh stream.
        VRTSERVERSETTINGS settings = vrtServerCurrentSettings();
        if (session->DetachIfIdle(now, settings.udpIdleSeconds))
            EndHalfOpen(session);
        if (session->HasSocket())
        {
            session->NoteDatagram(now);
            return session;
        }
        // The same peer keeps its login; only its stale partial packet is gone.
        session->Attach(VRT_PROTOCOL_UDP, GetSocket(), sender);
        return session;
    }

    // A new sender. Once the half-open senders hold their share, it takes the place of the
    // oldest of them at once, whatever else holds the listener full.
    VRTSERVERSETTINGS settings = vrtServerCurrentSettings();
    uint32_t halfOpenShare = settings.maxUdpSessions / kHalfOpenShareDivisor;
    if (m_pool->halfOpenCount >= (halfOpenShare ? halfOpenShare : 1))
        if (CVRTNetResponder* rotated = TakeOldestHalfOpen())
            return AdmitUdpSender(rotated, sender, key);
    // Senders silent for too long give up their sessions first.
    int64_t lateAfter = (static_cast<int64_t>(settings.packetDeadlineMilliseconds) + 999) / 1000;
    auto closed = m_pool->closedAddresses.find(sender.sin_addr.s_addr);
    if (closed != m_pool->closedAddresses.end())
    {
        if (closed->second.Holds(now))
            return nullptr;
        m_pool->closedAddresses.erase(closed);
    }
    if (m_pool->closedListener.Holds(now))
        return nullptr;
    // No session can give way before it has been there lateAfter; one that may still give
    // way otherwise (its login or chat lapsing, falling silent) is looked at again soon.
    int64_t recheck = now + (lateAfter > 1 ? lateAfter : 1);
    int64_t sameAddressOpens = recheck;
    int64_t anyOpens = recheck;
    CVRTNetResponder* session = nullptr;
    // Senders that never completed a packet, or whose packet is late, give way to new ones:
    // the oldest such of this address and of any address.
    CVRTNetResponder* staleSameAddress = nullptr;
    CVRTNetResponder* staleAny = nullptr;
    size_t sameAddress = 0;
    size_t count;
    {
        std::lock_guard<std::mutex> guard(m_pool->lock);
        count = m_pool->sessions.size();
    }
    auto forget = [this](CVRTNetResponder* gone) {
        auto entry = m_pool->senders.find(SenderKey(gone->GetPeerAddress()));
        if (entry != m_pool->senders.end() && entry->second == gone)
            m_pool->senders.erase(entry);
    };
    auto older = [](CVRTNetResponder* a, CVRTNetResponder* b) { return !b || a->m_udpAttachTime < b->m_udpAttachTime; };
    for (size_t i = 0; i < count; ++i)
    {
        CVRTNetResponder* candidate = GetResponder(static_cast<uint32_t>(i));
        if (candidate->DetachIfIdle(now, settings.udpIdleSeconds))
        {
            forget(candidate);
            EndHalfOpen(candidate);
        }
        if (!session && candidate->IsFree())
            session = candidate;
        if (!candidate->HasSocket())
            continue;
        bool same = candidate->GetPeerAddress().sin_addr.s_addr == sender.sin_addr.s_addr;
        sameAddress += same;
        int64_t opens = candidate->m_udpAttachTime + lateAfter;
        if (same && opens < sameAddressOpens)
            sameAddressOpens = opens;
        if (opens < anyOpens)
            anyOpens = opens;
        if (candidate->IsStaleUdpPeer(now, lateAfter))
        {
            if (same && older(candidate, staleSameAddress))
                staleSameAddress = candidate;
            if (older(candidate, staleAny))
                staleAny = candidate;
        }
    }
    CVRTNetResponder* evicted = nullptr;
    if (sameAddress >= settings.maxUdpSessionsPerAddress)
    {
        // One address cannot take every session, however many ports it sends from.
        if (!staleSameAddress)
        {
            if (m_pool->closedAddresses.size() >= kMaxClosedAddresses)
                m_pool->closedAddresses.clear();
            m_pool->closedAddresses[sender.sin_addr.s_addr] = Pool::Closed{now, sameAddressOpens};
            return nullptr;
        }
        evicted = staleSameAddress;
    }
    else if (!session && count >= settings.maxUdpSessions)
    {
        if (!staleAny && m_pool->halfOpenCount)
            staleAny = TakeOldestHalfOpen();
        if (!staleAny)
        {
            m_pool->closedListener = Pool::Closed{now, anyOpens};
            return nullptr;
        }
        evicted = staleAny;
    }
    if (evicted)
    {
        forget(evicted);
        EndHalfOpen(evicted);
        evicted->DetachIfIdle(now, 0, true);
        session = evicted;
    }
    if (!session)
    {
        // Beyond the limit new senders are dropped until older ones fall silent.
        if (count >= settings.maxUdpSessions)
            return nullptr;
        session = new (std::nothrow) CVRTNetResponder(this, nullptr);
        if (!session)
        {
            vrtServerLog("(EE) NetListenerThread_UDP: no available reader for incoming data. Memory assumed "
                         "exhausted. Closing UDP reader thread.");
            m_pool->stopping.store(true);
            return nullptr;
        }
        std::lock_guard<std::mutex> guard(m_pool->lock);
        m_pool->sessions.push_back(session);
    }
    return AdmitUdpSender(session, sender, key);
}

CVRTNetResponder* CVRTNetListener::AdmitUdpSender(CVRTNetResponder* session, const sockaddr_in& sender, uint64_t key)
{
    session->ResetSession();
    session->Attach(VRT_PROTOCOL_UDP, GetSocket(), sender);
    m_pool->senders[key] = session;
    session->m_udpHalfOpenTicket = ++m_pool->lastTicket;
    m_pool->halfOpen.emplace_back(session, session->m_udpHalfOpenTicket);
    ++m_pool->halfOpenCount;
    return session;
}

void CVRTNetListener::EndHalfOpen(CVRTNetResponder* session)
{
    if (!session->m_udpHalfOpenTicket)
        return;
    session->m_udpHalfOpenTicket = 0;
    --m_pool->halfOpenCount;
    // Entries of senders no longer half-open leave the front of the line as it moves; the
    // line is compacted once they make up most of it.
    auto& line = m_pool->halfOpen;
    while (!line.empty() && line.front().first->m_udpHalfOpenTicket != line.front().second)
        line.pop_front();
    if (line.size() > 2 * m_pool->halfOpenCount + 64)
    {
        std::deque<std::pair<CVRTNetResponder*, uint64_t>> live;
        for (const auto& entry : line)
            if (entry.first->m_udpHalfOpenTicket == entry.second)
                live.push_back(entry);
        line.swap(live);
    }
}

CVRTNetResponder* CVRTNetListener::TakeOldestHalfOpen()
{
    auto& line = m_pool->halfOpen;
    while (!line.empty())
    {
        auto [session, ticket] = line.front();
        line.pop_front();
        if (session->m_udpHalfOpenTicket != ticket)
            continue;
        EndHalfOpen(session);
        auto entry = m_pool->senders.find(SenderKey(session->GetPeerAddress()));
        if (entry != m_pool->senders.end() && entry->second == session)
            m_pool->senders.erase(entry);
        session->DetachIfIdle(vrtServerGetTime(), 0, true);
        return session;
    }
    return nullptr;
}

void CVRTNetListener::RunUdp()
{
    VRTSERVERSETTINGS settings = vrtServerCurrentSettings();
    VRTSOCKET socket = CreateListeningSocket(VRT_PROTOCOL_UDP, m_port, settings.listenAddress);
    SetSocket(socket);
    if (socket != VRT_INVALID_SOCKET)
        vrtServerLog("(II) listening on port %d using UDP protocol\r\n", vrtGetSocketPort(socket));
    m_pool->SignalReady();
    if (socket == VRT_INVALID_SOCKET)
        return;

    uint8_t* block = new (std::nothrow) uint8_t[VRT_RECEIVE_BLOCK_SIZE];
    while (block && !m_pool->stopping.load())
    {
        sockaddr_in sender{};
        socklen_t length = sizeof(sender);
        ssize_t count;
        do
            count = recvfrom(socket, block, VRT_RECEIVE_BLOCK_SIZE, 0, reinterpret_cast<sockaddr*>(&sender), &length);
        while (count < 0 && errno == EINTR);
        if (m_pool->stopping.load())
            break;
        if (count < 0)
        {
            vrtServerLog("(EE) NetListenerThread_UDP: recvfrom returned an error. Last error code = %d\r\n", errno);
            continue;
        }
        if (length < sizeof(sender) || sender.sin_family != AF_INET)
            continue;
        CVRTNetResponder* session = FindUdpSession(&sender);
        if (!session)
            continue;
        session->ReceiveDatagram(static_cast<uint32_t>(count), block, vrtServerGetTime());
        if (session->m_udpHalfOpenTicket && session->PacketsDone() != session->m_udpAttachPackets)
            EndHalfOpen(session);
    }
    delete[] block;
    DestroySessions();
}
