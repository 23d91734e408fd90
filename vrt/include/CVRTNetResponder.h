// One peer session of the packet protocol. It cuts the peer's byte stream into packets,
// dispatches each request to its handler and writes replies and notifications back to the
// peer over TCP or UDP, and it holds the per-peer state the handlers read and change.
//
// Sessions live in a TCP listener's pool (one per connection, each with its own thread,
// reused once free), in a UDP listener's pool (one per sender address, all sharing the
// listener's socket) or inside a client (no listener, no socket: requests that reach it run
// the same handlers and their replies fail with last error 9).
//
// Locks: the session lock is held while bytes are cut into packets and dispatched, so every
// handler runs under its own session's lock. The login, chat and socket values sit under a
// separate short lock that is never held while another lock is taken, so any thread may ask
// any session for them (IsLoggedIn, IsChatAlive, GetChatMember) without waiting on a session
// that is busy dispatching. Packets written to one peer by several threads never interleave:
// the first header of a packet holds the peer's send gate until the packet's declared data
// has been written (a packet left short is padded with zeros when its writer moves on).
#pragma once

#include <netinet/in.h>

#include "CVRTClient.h"
#include "vrtTypes.h"

class CVRTChatMember;
class CVRTContentXfer;
class CVRTErrReportXfer;
class CVRTNetListener;
class CVRTPacket;
class CVRTSecurity;
class CVRTString;
class CVRTThread;
class CVRTUser;
struct VRTSERVERSETTINGS;
struct VRTVARIANT;

class VRT_API CVRTNetResponder
{
public:
    // A listener's session (listener given, no client) or a client's private session
    // (no listener, the owning client given). Starts free, as the anonymous user.
    CVRTNetResponder(CVRTNetListener* listener, CVRTClient* ownerClient);
    // Ends the session thread, releases everything the session holds and frees the buffer.
    virtual ~CVRTNetResponder();
    CVRTNetResponder(const CVRTNetResponder&) = delete;
    CVRTNetResponder& operator=(const CVRTNetResponder&) = delete;

    // Forgets the peer's state: login, chat membership, transfers, consoles, any partial
    // packet; the user becomes the anonymous user and the socket value -1 (not closed here).
    void ResetSession();
    // Gives the session a peer. TCP (1): the session's thread serves the connection from now
    // on and closes it when it ends; the thread is created by the first attach. UDP (2): the
    // socket is the listener's and only replies use it. False for another protocol or when
    // the session thread cannot be started (the caller keeps the socket then).
    bool Attach(uint8_t protocol, VRTSOCKET socket, const sockaddr_in& peer);
    // Ends the session thread (waking it from its read) and waits for it.
    void Close();

    bool IsLoggedIn();
    bool IsChatAlive();
    bool HasSocket();
    bool HasPartialPacket();
    // Packets the session has completed since it was made.
    uint64_t PacketsDone();
    // No login, no live chat membership, no peer and no partial packet: the session may be
    // handed to a new peer.
    bool IsFree();
    sockaddr_in GetPeerAddress();
    // True once a TCP peer has closed its connection (or the session is being closed); a UDP
    // peer never has.
    bool PeerHasGone();
    uint8_t GetProtocol();
    CVRTChatMember* GetChatMember();
    CVRTNetListener* GetListener() const { return m_listener; }
    CVRTClient* GetOwnerClient() const { return m_ownerClient; }
    CVRTSecurity* GetSecurity() const { return m_security; }

    // Appends received bytes and handles every packet they complete, in order: the callback
    // (when given) gets (owner client, 4, packet, user data) first, then the packet is
    // dispatched. The packet is a view of the session's buffer, valid during the call only.
    // At most 131072 bytes are ever held. False (last error 4) when memory runs out; the
    // bytes not yet handled are dropped.
    bool ReceiveBytes(uint32_t length, const void* bytes, VRTCLIENTCALLBACK callback, void* userData);
    // Bytes the receive buffer can hold now; it grows by doubling and never shrinks.
    uint32_t GetReceiveCapacity();
    // Runs the handler of one request; see the session's dispatch rules in the source.
    // Callers hold the session lock (ReceiveBytes does).
    void Dispatch(CVRTPacket* packet);

    // Writing to the peer. A header opens a packet whose dataSize bytes follow through
    // SendRaw and SendVariant; it fails (-1, last error 10) when the packet would exceed the
    // largest packet. Each returns the byte count of its last piece, or -1 with last error 9
    // when the socket refuses it (not retried; a TCP connection that fails a send is shut
    // down so its reader ends). Data beyond what the header declared is refused (-1, 10).
    int SendHeader(uint8_t type, uint32_t purpose, const char16_t* zoneName, uint32_t dataSize);
    int SendRaw(uint32_t size, const void* bytes);
    // Type (u32), value size (u32), then the value; other types send the two words only.
    int SendVariant(const VRTVARIANT& value);
    // An error reply: type 4, the purpose and zone name, and the code as the 4 data bytes.
    int SendError(uint32_t purpose, const char16_t* zoneName, uint32_t code);
    // Completes the calling thread's open packet on this session with zero bytes, if any.
    // Writers that may stop early on another session's peer call it when done.
    void EndPacket();

    // Per-peer values the handlers read and change (on the session's own thread).
    CVRTUser* GetUser() const { return m_user; }
    // Every change of the session's user goes through here; the consoles the earlier user
    // opened through this session close when the user changes.
    void SetUser(CVRTUser* user);
    // Starts a login of lifetime seconds at time now (server clock), or ends it (0).
    void SetLogin(uint32_t lifetime, int64_t now);
    uint32_t GetSessionLifetime();
    int64_t GetLoginTime();
    // Sets or clears (null) the chat member with its timeout and joining time.
    void SetChatMember(CVRTChatMember* member, uint32_t timeout, int64_t now);

    // The open content transfer (owned) and error-report transfer (owned), or null. Setting
    // one releases the previous one.
    CVRTContentXfer* GetContentXfer() const { return m_contentXfer; }
    void SetContentXfer(CVRTContentXfer* transfer);
    // Opens the transfer of a file below the zone's content folder and replies with the
    // range (purpose 19). Throws CVRTException: 5 no zone, 25 no content authority, 1 a path
    // that leaves the folder or a user without the read right, 21 a missing or empty file,
    // 23 when the authority serves 500 transfers already.
    void OpenContentXfer(const char16_t* zoneName, const CVRTString& path, uint64_t start, uint64_t end,
                         uint32_t flags);
    // Ends the transfer and takes it off its authority's open transfers.
    void DropContentXfer();
    CVRTErrReportXfer* GetErrReportXfer() const { return m_errReportXfer; }
    void SetErrReportXfer(CVRTErrReportXfer* transfer);
    void DropErrReportXfer();

    // The packet handlers (one per purpose; each throws CVRTException with its error code).
    void OnSecurityHandshake(const CVRTPacket& packet);
    void OnPing(const CVRTPacket& packet);
    void OnStartDownload(const CVRTPacket& packet);
    void OnContentChunk(const CVRTPacket& packet);
    void OnEndTransfer(const CVRTPacket& packet);
    void OnEndOfRows(const CVRTPacket& packet);
    // Report store and catalogue (CVRTNetResponderReports.cpp): 28, 29, 30, 31, and 33 to 35.
    void OnSubmitErrorReport(const CVRTPacket& packet);
    void OnContentCatalogue(const CVRTPacket& packet);
    void OnQueryErrorReports(const CVRTPacket& packet);
    void OnErrorReportRow(const CVRTPacket& packet);
    void OnReportDetails(const CVRTPacket& packet);
    void OnLogin(const CVRTPacket& packet);
    // Logout and leaving the chat server: the login always ends, a chat membership too.
    void OnLogout(const CVRTPacket& packet);
    void OnHostGame(const CVRTPacket& packet);
    void OnHostPulse(const CVRTPacket& packet);
    void OnRemoveAuthority(const CVRTPacket& packet);
    void OnStopHosting(const CVRTPacket& packet);
    void OnSetZoneProperty(const CVRTPacket& packet);
    void OnListZones(const CVRTPacket& packet);
    void OnJoinChat(const CVRTPacket& packet);
    void OnJoinChannel(const CVRTPacket& packet);
    void OnLeaveChannel(const CVRTPacket& packet);
    void OnChatUserProperty(const CVRTPacket& packet);
    void OnListChannels(const CVRTPacket& packet);
    void OnListChannelMembers(const CVRTPacket& packet);
    void OnChannelMessage(const CVRTPacket& packet);
    void OnPrivateMessage(const CVRTPacket& packet);
    void OnConsoleLogin(const CVRTPacket& packet);
    void OnConsoleLogout(const CVRTPacket& packet);
    void OnConsoleCommand(const CVRTPacket& packet);

    // Internal state kept out of this header (locks, the send gate, the thread hand-off).
    struct Sync;

private:
    static uint32_t SessionThread(void* data);
    void ServeConnection();
    // For the listener's thread: joins the session thread if it ended after its idle time.
    void ReapEndedThread();
    // Reads the connection until the peer ends it, it fails or one of its deadlines passes.
    void ReadConnection(VRTSOCKET socket, const sockaddr_in& peer, const VRTSERVERSETTINGS& settings);
    void ReleaseChatMember();
    void ReleaseConsoles();
    // Writes pieces to the peer: one gathered write on TCP, one datagram each on UDP.
    bool WritePieces(const void* const* pieces, const uint32_t* sizes, int count);
    // For the UDP listener: the sender's latest datagram, and giving up a sender that has
    // been silent for longer than idleSeconds, or at once with always (its partial packet is
    // dropped). True when the session let go of its peer.
    void NoteDatagram(int64_t now);
    bool DetachIfIdle(int64_t now, uint32_t idleSeconds, bool always = false);
    // A datagram's bytes, received at now (server clock).
    void ReceiveDatagram(uint32_t length, const void* bytes, int64_t now);
    // A UDP peer without login or chat whose packet has been open lateAfter seconds or
    // more, or that has completed none in that long since it came: the first to give way.
    bool IsStaleUdpPeer(int64_t now, int64_t lateAfter);

    CVRTSecurity* m_security;
    CVRTClient* m_ownerClient;
    CVRTUser* m_user = nullptr;
    CVRTChatMember* m_chatMember = nullptr;
    CVRTNetListener* m_listener;
    CVRTContentXfer* m_contentXfer = nullptr;
    CVRTErrReportXfer* m_errReportXfer = nullptr;
    uint32_t m_sessionLifetime = 0;
    int64_t m_loginTime = 0;
    uint32_t m_chatTimeout = 0;
    int64_t m_chatTime = 0;
    // The last datagram's time (server clock), for UDP sessions that fall idle.
    int64_t m_lastActivity = 0;
    // For the UDP listener's thread only: when the peer came, the packets completed before
    // it came, and when its open packet began (server clock).
    int64_t m_udpAttachTime = 0;
    uint64_t m_udpAttachPackets = 0;
    int64_t m_udpPacketStart = 0;
    // Non-zero while the sender has completed no packet since it was admitted: its place in
    // the listener's line of half-open senders (UDP listener's thread only).
    uint64_t m_udpHalfOpenTicket = 0;
    // Set by a refused login; the TCP reader pauses that long before its
    // next read (session thread only).
    uint32_t m_readPauseMilliseconds = 0;
    VRTMUTEX m_lock = nullptr;
    CVRTThread* m_thread = nullptr;
    uint8_t m_protocol = 0;
    sockaddr_in m_peer{};
    VRTSOCKET m_socket = VRT_INVALID_SOCKET;
    Sync* m_sync;

    friend class CVRTNetListener;
};
