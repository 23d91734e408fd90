// Internal: what a client holds, shared by the client, its C interface and the report posters.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CVRTClient.h"
#include "CVRTPacket.h"
#include "CVRTString.h"
#include "vrtMutex.h"

class CVRTContentXfer;
class CVRTErrReportXfer;
class CVRTPacket;
class CVRTThread;
class CVRTZone;

// One open socket. Whoever holds a reference may send on it; the descriptor is closed when
// the last reference goes, so a receiver never meets a reused descriptor.
struct VRTConnection
{
    explicit VRTConnection(int descriptor) : fd(descriptor) {}
    ~VRTConnection();
    int fd;
};

struct VRTReceiver;

struct CVRTClient::State
{
    struct Request
    {
        // The packet to send: the client's own when owned is set (freed with the record),
        // otherwise borrowed from a transfer that forgets the record before it frees it.
        CVRTPacket* packet = nullptr;
        std::unique_ptr<CVRTPacket> owned;
        uint32_t tasks = 0;
    };

    // Lock order (ranks rise inward): postLock, then sendLock, then lock.
    enum LockRank
    {
        kPostLockRank = 1,
        kSendLockRank = 2,
        kStateLockRank = 3,
    };

    CVRTClient* self = nullptr;
    // Leaf lock over the fields below: nothing else is taken while it is held.
    CVRTRankedMutex lock{kStateLockRank, "client state"};
    std::condition_variable_any threadsDone;
    // Serialises sending, so one packet goes out whole before the next and a packet being
    // sent is never deleted under the sender.
    CVRTRankedMutex sendLock{kSendLockRank, "client send"};
    // One thread at a time hands the worker a message.
    CVRTRankedMutex postLock{kPostLockRank, "client post"};

    CVRTString gameName;
    CVRTString homeZone;
    int64_t lastRegistration = 0;
    uint32_t lifetime = 600;
    std::vector<uint8_t> description;
    VRTCLIENTCALLBACK callback = nullptr;
    void* userData = nullptr;
    uint32_t zoneId = 0;
    uint32_t disconnectFlags = 0;
    std::shared_ptr<VRTConnection> tcp;
    std::shared_ptr<VRTConnection> udp;
    uint16_t localTcpPort = 20345;
    uint16_t localUdpPort = 0;
    bool hosting = false;
    CVRTContentXfer* download = nullptr;
    uint64_t askedFirst = 0;
    uint64_t askedEnd = 0;
    std::deque<Request> queue;
    bool hasPending = false;
    Request pending;
    // Grows whenever a request becomes pending, so a packet completes only the request that
    // was pending when it arrived.
    uint64_t pendingSerial = 0;
    CVRTString loginName, loginPassword, chatNickname, chatPassword;
    std::vector<uint8_t> loginData;
    CVRTThread* worker = nullptr;
    VRTReceiver* tcpReceiver = nullptr;
    VRTReceiver* udpReceiver = nullptr;
    // Receive threads and report posters still running; the client waits for them at its end.
    int liveThreads = 0;
    // Every connection a receiver was started on, so that a receiver let go while its peer
    // still holds the connection open is woken when the client ends.
    std::vector<std::weak_ptr<VRTConnection>> receiverConnections;
    // Set when the client ends: a receiver started after that (by a send on a receive thread
    // that crossed the end) has its connection shut at once, so the end never waits on it.
    bool ending = false;
    CVRTErrReportXfer* rows = nullptr;
    CVRTClient::Clock clock = nullptr;

    int64_t Now() const;
    CVRTString GameZone() const; // game name "." home zone
};

// Starts a report post on a thread of its own (vrtReportPoster.cpp). False with last error 4
// when the thread cannot be started.
bool vrtStartReportPost(CVRTClient* client, uint32_t purpose, const CVRTString& address, uint16_t port,
                        const CVRTString& tag, std::string body);
// The user report XML of a post, values escaped.
std::string vrtBuildUserReport(const CVRTString& name, const CVRTString& email, const CVRTString& report,
                               const CVRTString& duplicate);
// For the posters: a thread of the client starts or ends.
void vrtClientThreadStarted(CVRTClient* client);
void vrtClientThreadEnded(CVRTClient* client);
