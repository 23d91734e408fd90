// The client's C interface: argument checks, settings and queuing.
#include "vrtClient.h"

#include <cstring>
#include <mutex>

#include "CVRTAuthority.h"
#include "CVRTContentXfer.h"
#include "CVRTException.h"
#include "CVRTPacket.h"
#include "CVRTZone.h"
#include "vrtClientInternal.h"
#include "vrtClientState.h"
#include "vrtGuard.h"
#include "vrtRequests.h"

namespace
{

// Runs body for a client; a null client sets error 2. Failures become the last error and false.
template <typename Body>
bool WithClient(CVRTClient* client, Body&& body)
{
    if (!client)
    {
        vrtSetLastError(VRT_ERR_NULL_ARGUMENT);
        return false;
    }
    return vrtGuard(false, [&]() -> bool {
        // The body returns nothing, so a plain return inside it still reports true; throwing is
        // its only way to fail.
        body(*client->GetState());
        return true;
    });
}

// Reports by throwing, so call it only inside a guarded body, which turns the exception into the
// last error and false.
void Require(const void* argument)
{
    if (!argument)
        throw CVRTException(VRT_ERR_NULL_ARGUMENT);
}

// Home zone snapshot for building requests.
CVRTString Home(CVRTClient::State& s)
{
    std::lock_guard<CVRTRankedMutex> guard(s.lock);
    return s.homeZone;
}

// The member pointer selects the string to set, which lets the name, password and nickname setters
// share one path. Null text is refused, while an empty string is stored. The copy is made before
// locking, so the lock covers only the assignment.
bool SetText(CVRTClient* client, const char16_t* text, CVRTString CVRTClient::State::*field)
{
    return WithClient(client, [&](CVRTClient::State& s) {
        Require(text);
        CVRTString copy(text);
        std::lock_guard<CVRTRankedMutex> guard(s.lock);
        s.*field = copy;
    });
}

// Login (for the tasks of loginPurpose), then the request, then the worker sends.
bool LoginAndQueue(CVRTClient* client, uint32_t loginPurpose, CVRTPacket* (*build)(CVRTClient::State&))
{
    return WithClient(client, [&](CVRTClient::State& s) {
        // The login is queued ahead of the request that needs it. build runs with s.lock free, so
        // it may call Home.
        vrtClientQueueLogin(client, vrtGetTasksByPurpose(loginPurpose));
        vrtClientQueueOwned(client, build(s), 0);
        // Returns once the worker has handled the message. The lock order puts postLock before
        // s.lock, so s.lock must not be held at this point; the same goes for the other posts
        // below.
        vrtClientPost(client, VRT_WORKER_SEND_NEXT);
    });
}

// A null or empty address has no slash, so the report senders refuse it as a bad value without a
// separate null test. "host/report" passes, "host" does not.
bool HasSlash(const char16_t* address)
{
    for (const char16_t* p = address; p && *p; ++p)
        if (*p == u'/')
            return true;
    return false;
}

} // namespace

extern "C" {

CVRTClient* vrtClientCreate(const char16_t* gameName)
{
    // When construction throws, the caller gets the null given to the guard, with the reason in
    // the last error.
    return vrtGuard<CVRTClient*>(nullptr, [&] { return new CVRTClient(gameName); });
}

void vrtClientDestroy(CVRTClient* client)
{
    if (!client)
    {
        vrtSetLastError(VRT_ERR_NULL_ARGUMENT);
        return;
    }
    // The client waits at its end for its receive threads and report posters, so this call can
    // block until they finish.
    vrtGuardVoid([&] { delete client; });
}

bool vrtClientSetLoginName(CVRTClient* client, const char16_t* name)
{
    return SetText(client, name, &CVRTClient::State::loginName);
}

bool vrtClientSetLoginPassword(CVRTClient* client, const char16_t* password)
{
    return SetText(client, password, &CVRTClient::State::loginPassword);
}

// The nickname and chat password are read when vrtClientJoinChatServer builds its request, so set
// them before joining. A later change does not reach a join already queued.
bool vrtClientSetChatNickname(CVRTClient* client, const char16_t* nickname)
{
    return SetText(client, nickname, &CVRTClient::State::chatNickname);
}

bool vrtClientSetChatPassword(CVRTClient* client, const char16_t* password)
{
    return SetText(client, password, &CVRTClient::State::chatPassword);
}

bool vrtClientSetLoginUserData(CVRTClient* client, uint32_t count, const void* bytes)
{
    return WithClient(client, [&](CVRTClient::State& s) {
        std::vector<uint8_t> copy;
        // Null bytes or a zero count leave the copy empty, which clears the stored data and still
        // succeeds.
        if (bytes && count)
            copy.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + count);
        // Only the swap needs the lock. The guard is declared after copy and so ends first, which
        // means the old bytes are freed with the lock already released.
        std::lock_guard<CVRTRankedMutex> guard(s.lock);
        s.loginData.swap(copy);
    });
}

// Takes the bytes before the count, the reverse of vrtClientSetLoginUserData. The stored
// description goes out with the next vrtClientHostPulse.
bool vrtClientSetGameDescription(CVRTClient* client, const void* bytes, uint32_t count)
{
    return WithClient(client, [&](CVRTClient::State& s) {
        std::vector<uint8_t> copy;
        if (bytes && count)
            copy.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + count);
        std::lock_guard<CVRTRankedMutex> guard(s.lock);
        s.description.swap(copy);
    });
}

bool vrtClientSetHomeZone(CVRTClient* client, const char16_t* zone)
{
    return WithClient(client, [&](CVRTClient::State& s) {
        Require(zone);
        CVRTString copy(zone);
        std::lock_guard<CVRTRankedMutex> guard(s.lock);
        // The home zone is part of the name GameZone builds, so it must stay fixed while the game
        // is hosted. Testing and assigning under one lock keeps hosting from starting in between.
        if (s.hosting)
            throw CVRTException(VRT_ERR_NAME_IN_USE);
        s.homeZone = copy;
    });
}

// Only the stored number changes here; a socket that is already open keeps its port. The same
// holds for the UDP port.
bool vrtClientSetLocalTCPPort(CVRTClient* client, uint16_t port)
{
    return WithClient(client, [&](CVRTClient::State& s) {
        std::lock_guard<CVRTRankedMutex> guard(s.lock);
        s.localTcpPort = port;
    });
}

bool vrtClientSetLocalUDPPort(CVRTClient* client, uint16_t port)
{
    return WithClient(client, [&](CVRTClient::State& s) {
        std::lock_guard<CVRTRankedMutex> guard(s.lock);
        s.localUdpPort = port;
    });
}

bool vrtClientSetEventCallback(CVRTClient* client, VRTCLIENTCALLBACK callback, void* userData)
{
    return WithClient(client, [&](CVRTClient::State& s) {
        // Both fields change under one lock, so a reader that holds it never pairs the new
        // callback with the old user data.
        std::lock_guard<CVRTRankedMutex> guard(s.lock);
        s.callback = callback;
        s.userData = userData;
    });
}

bool vrtClientHostGame(CVRTClient* client, bool host)
{
    if (!client)
    {
        vrtSetLastError(VRT_ERR_NULL_ARGUMENT);
        return false;
    }
    // Does not use WithClient, which would report true for any outcome that does not throw; here
    // the result of vrtClientHost has to reach the caller.
    return vrtGuard(false, [&] { return vrtClientHost(client, host); });
}

bool vrtClientHostPulse(CVRTClient* client)
{
    return WithClient(client, [&](CVRTClient::State& s) {
        CVRTPacket* pulse;
        {
            // The packet is built under the lock because GameZone reads the state and the builder
            // is given a direct pointer into the description, which a setter could swap away.
            // Queuing and posting wait until the lock is released.
            std::lock_guard<CVRTRankedMutex> guard(s.lock);
            pulse = vrtBuildHostPulseRequest(s.GameZone(), s.zoneId, VRT_TASK_ZONE, s.description.data(),
                                             static_cast<uint32_t>(s.description.size()));
        }
        vrtClientQueueOwned(client, pulse, 0);
        vrtClientPost(client, VRT_WORKER_SEND_NEXT);
    });
}

bool vrtClientGetGameList(CVRTClient* client, const char16_t* filter)
{
    return WithClient(client, [&](CVRTClient::State&) {
        // Null is refused here, unlike the filter of vrtClientGetErrorReports, which treats null
        // as empty.
        Require(filter);
        // Logs in for the tasks of the host-game purpose, as the chat join and the download also
        // do.
        vrtClientQueueLogin(client, vrtGetTasksByPurpose(VRT_PURPOSE_HOST_GAME));
        vrtClientQueueOwned(client, vrtBuildListZonesRequest(CVRTString(filter), 1), 0);
        vrtClientPost(client, VRT_WORKER_SEND_NEXT);
    });
}

bool vrtClientJoinChatServer(CVRTClient* client)
{
    return WithClient(client, [&](CVRTClient::State& s) {
        CVRTString home, nickname, password;
        {
            // All three values are read under one lock, so the request cannot mix settings from
            // before and after another thread's change to one of them.
            std::lock_guard<CVRTRankedMutex> guard(s.lock);
            home = s.homeZone;
            nickname = s.chatNickname;
            password = s.chatPassword;
        }
        vrtClientQueueLogin(client, vrtGetTasksByPurpose(VRT_PURPOSE_HOST_GAME));
        vrtClientQueueOwned(client, vrtBuildJoinChatRequest(home, nickname, password), 0);
        // Queued behind the join. Only one request is pending at a time, so a single post is
        // enough here and the list waits its turn.
        vrtClientQueueOwned(client, vrtBuildListChannelsRequest(home), 0);
        vrtClientPost(client, VRT_WORKER_SEND_NEXT);
    });
}

// Neither this call nor the channel calls after it queue a login; they add only their own
// requests. Both pointers are checked before value is dereferenced.
bool vrtClientSetChatUserProperty(CVRTClient* client, const char16_t* name, const VRTVARIANT* value)
{
    return WithClient(client, [&](CVRTClient::State& s) {
        Require(name);
        Require(value);
        vrtClientQueueOwned(client, vrtBuildChatUserPropertyRequest(Home(s), CVRTString(name), *value), 0);
        vrtClientPost(client, VRT_WORKER_SEND_NEXT);
    });
}

bool vrtClientJoinChatChannel(CVRTClient* client, const char16_t* channel)
{
    return WithClient(client, [&](CVRTClient::State& s) {
        Require(channel);
        // Read once, so the join and the member list name the same zone even if another thread
        // changes the home zone between them.
        CVRTString home = Home(s);
        vrtClientQueueOwned(client, vrtBuildJoinChannelRequest(home, CVRTString(channel)), 0);
        vrtClientQueueOwned(client, vrtBuildListChannelMembersRequest(home, CVRTString(channel)), 0);
        vrtClientPost(client, VRT_WORKER_SEND_NEXT);
    });
}

bool vrtClientLeaveChatChannel(CVRTClient* client, const char16_t* channel)
{
    return WithClient(client, [&](CVRTClient::State& s) {
        Require(channel);
        vrtClientQueueOwned(client, vrtBuildLeaveChannelRequest(Home(s), CVRTString(channel)), 0);
        vrtClientPost(client, VRT_WORKER_SEND_NEXT);
    });
}

bool vrtClientSendChatMsg(CVRTClient* client, const char16_t* channel, const char16_t* text)
{
    return WithClient(client, [&](CVRTClient::State& s) {
        Require(channel);
        // A null text is sent as an empty message, whereas a null channel is an error.
        vrtClientQueueOwned(
            client, vrtBuildChannelMessageRequest(Home(s), CVRTString(channel), CVRTString(text ? text : u"")), 0);
        vrtClientPost(client, VRT_WORKER_SEND_NEXT);
    });
}

// A client has one download slot, s.download. The call checks that the slot is free and that the
// home zone has a content authority, creates the transfer, claims the slot, and only then queues
// the login and the start request.
bool vrtClientDownload(CVRTClient* client, const char16_t* serverPath, const char16_t* localPath, uint32_t firstLow,
                       uint32_t firstHigh, uint32_t endLow, uint32_t endHigh)
{
    return WithClient(client, [&](CVRTClient::State& s) {
        Require(serverPath);
        Require(localPath);
        // Joins two 32-bit halves: high 1 and low 5 give 4294967301. The high half is widened
        // first, because shifting a 32-bit value by 32 is undefined.
        const uint64_t first = uint64_t(firstHigh) << 32 | firstLow;
        const uint64_t end = uint64_t(endHigh) << 32 | endLow;
        CVRTString home;
        {
            // An early test that avoids the zone lookup when a download is already active. The
            // lock is dropped before the lookup, as nothing else may be taken under it.
            std::lock_guard<CVRTRankedMutex> guard(s.lock);
            if (s.download)
                throw CVRTException(VRT_ERR_ALREADY_ACTIVE);
            home = s.homeZone;
        }
        // An empty home zone skips the lookup and ends in the same zone-not-found error as an
        // unknown one.
        CVRTZone* zone = home.IsEmpty() ? nullptr : vrtZoneFindExact(home.GetString());
        if (!zone)
            throw CVRTException(VRT_ERR_ZONE_NOT_FOUND);
        if (!zone->GetTaskAuthority(VRT_TASK_CONTENT))
            throw CVRTException(VRT_ERR_NO_TASK_AUTHORITY);
        CVRTContentXfer* download = new CVRTContentXfer(CVRTString(localPath), first, end, 0);
        download->SetOwnerClient(client);
        {
            std::lock_guard<CVRTRankedMutex> guard(s.lock);
            // Tested again because another thread may have claimed the slot while the lock was
            // free. The new transfer is not in the state yet, so it has to be deleted here.
            if (s.download)
            {
                delete download;
                throw CVRTException(VRT_ERR_ALREADY_ACTIVE);
            }
            // From here the state holds the transfer, and the asked range is stored under the same
            // lock so that the two always match.
            s.download = download;
            s.askedFirst = first;
            s.askedEnd = end;
        }
        try
        {
            vrtClientQueueLogin(client, vrtGetTasksByPurpose(VRT_PURPOSE_HOST_GAME));
            vrtClientQueueOwned(client, vrtBuildStartDownloadRequest(home, first, end, 0, CVRTString(serverPath)), 0);
        }
        catch (...)
        {
            // Without this the slot would stay taken by a download that was never asked for, and
            // later calls would fail as already active.
            vrtClientDeleteDownload(client);
            throw;
        }
        vrtClientPost(client, VRT_WORKER_SEND_NEXT);
    });
}

bool vrtClientIsConnected(CVRTClient* client)
{
    if (!client)
    {
        vrtSetLastError(VRT_ERR_NULL_ARGUMENT);
        return false;
    }
    // Only the TCP connection counts. The answer can be out of date as soon as the lock is
    // released, and a false for a null client differs from a plain false only by the last error.
    CVRTClient::State& s = *client->GetState();
    std::lock_guard<CVRTRankedMutex> guard(s.lock);
    return s.tcp != nullptr;
}

bool vrtClientDisconnect(CVRTClient* client, uint32_t flags)
{
    return WithClient(client, [&](CVRTClient::State& s) {
        {
            std::lock_guard<CVRTRankedMutex> guard(s.lock);
            // Recorded before either early return, since vrtClientSendNext later performs the
            // disconnect from these flags. With 0x2 and one request still pending, the call
            // returns true while the sockets are still open.
            s.disconnectFlags = flags | VRT_DISCONNECT_REQUESTED;
            // Inside the callback the next send performs it; with 0x2 the queue drains first.
            if (vrtClientInCallback(client))
                return;
            if ((flags & VRT_DISCONNECT_WHEN_IDLE) && (!s.queue.empty() || s.hasPending))
                return;
        }
        // Called with the lock released, because false makes it wait for the receive threads,
        // which may need the lock to finish. That wait is also why a call from inside the callback
        // must not get this far.
        vrtClientCloseConnections(client, false);
    });
}

// Method 0 sends the report as a request to the home zone and ignores address, port and zone.
// Method 1 posts it to the address on a separate thread, so true then means only that the post was
// started.
bool vrtClientSendErrorReport(CVRTClient* client, int method, const char16_t* address, uint16_t port,
                              const char16_t* zone, const void* report, uint32_t count)
{
    return WithClient(client, [&](CVRTClient::State& s) {
        if (method == 0)
        {
            vrtClientQueueLogin(client, vrtGetTasksByPurpose(VRT_PURPOSE_SUBMIT_ERROR_REPORT));
            vrtClientQueueOwned(client, vrtBuildSubmitErrorReportRequest(Home(s), report, count), 0);
            vrtClientPost(client, VRT_WORKER_SEND_NEXT);
            return;
        }
        if (method != 1 || !HasSlash(address))
            throw CVRTException(VRT_ERR_BAD_VALUE);
        // A null report is posted as empty text whatever count says.
        CVRTString text(static_cast<const char*>(report ? report : ""), static_cast<int>(report ? count : 0));
        // Only the value is encoded, before the field name is put in front; a raw & or = in the
        // report would otherwise read as form syntax.
        text.URLEncode();
        std::string body = "bugreport=";
        body += text.GetString8();
        if (!vrtStartReportPost(client, VRT_PURPOSE_SUBMIT_ERROR_REPORT, CVRTString(address), port,
                                CVRTString(zone ? zone : u""), std::move(body)))
            throw CVRTException(VRT_ERR_OUT_OF_MEMORY);
    });
}

bool vrtClientSendUserReport(CVRTClient* client, int method, const char16_t* address, uint16_t port,
                             const char16_t* tag, const char16_t* name, const char16_t* email, const char16_t* report,
                             const char16_t* duplicate)
{
    return WithClient(client, [&](CVRTClient::State&) {
        // User reports have no request form, so method 0 is refused here, unlike in
        // vrtClientSendErrorReport.
        if (method != 1 || !HasSlash(address))
            throw CVRTException(VRT_ERR_BAD_VALUE);
        // Missing texts become empty values. The builder escapes each value for XML, and the whole
        // document is then URL-encoded for the form body, so the two layers must stay in this
        // order.
        std::string xml =
            vrtBuildUserReport(CVRTString(name ? name : u""), CVRTString(email ? email : u""),
                               CVRTString(report ? report : u""), CVRTString(duplicate ? duplicate : u""));
        CVRTString text(xml.c_str(), static_cast<int>(xml.size()));
        text.URLEncode();
        std::string body = "userreport=";
        body += text.GetString8();
        if (!vrtStartReportPost(client, VRT_PURPOSE_USER_REPORT_RESULT, CVRTString(address), port,
                                CVRTString(tag ? tag : u""), std::move(body)))
            throw CVRTException(VRT_ERR_OUT_OF_MEMORY);
    });
}

bool vrtClientSendErrorReportPlainText(CVRTClient* client, int method, const char16_t* address, uint16_t port,
                                       const char16_t* zone, const char16_t* report)
{
    if (!client)
    {
        vrtSetLastError(VRT_ERR_NULL_ARGUMENT);
        return false;
    }
    return vrtGuard(false, [&] {
        // Kept in a local variable so that the bytes taken from it stay valid for the whole call
        // below.
        CVRTString csv = vrtReportTextToCsv(report);
        const char* bytes = csv.GetString8();
        // The length leaves out the closing NUL. The inner call does its own checks on method and
        // address, and its result is passed on as it is.
        return vrtClientSendErrorReport(client, method, address, port, zone, bytes,
                                        static_cast<uint32_t>(strlen(bytes)));
    });
}

bool vrtClientGetErrorReports(CVRTClient* client, uint32_t flags, const char16_t* filter)
{
    return WithClient(client, [&](CVRTClient::State& s) {
        vrtClientQueueLogin(client, vrtGetTasksByPurpose(VRT_PURPOSE_QUERY_ERROR_REPORTS));
        vrtClientQueueOwned(client, vrtBuildQueryErrorReportsRequest(Home(s), flags, CVRTString(filter ? filter : u"")),
                            0);
        vrtClientPost(client, VRT_WORKER_SEND_NEXT);
    });
}

// Shared by the three report-detail calls. purpose selects the login's tasks and build makes the
// request, so the two arguments must belong to the same kind of detail.
static bool ReportDetail(CVRTClient* client, uint32_t purpose, uint32_t reportId,
                         CVRTPacket* (*build)(const CVRTString&, uint32_t))
{
    return WithClient(client, [&](CVRTClient::State& s) {
        vrtClientQueueLogin(client, vrtGetTasksByPurpose(purpose));
        vrtClientQueueOwned(client, build(Home(s), reportId), 0);
        vrtClientPost(client, VRT_WORKER_SEND_NEXT);
    });
}

bool vrtClientGetErrorRepModuleList(CVRTClient* client, uint32_t reportId)
{
    return ReportDetail(client, VRT_PURPOSE_REPORT_MODULES, reportId, vrtBuildReportModulesRequest);
}

bool vrtClientGetErrorRepCallStack(CVRTClient* client, uint32_t reportId)
{
    return ReportDetail(client, VRT_PURPOSE_REPORT_CALL_STACK, reportId, vrtBuildReportCallStackRequest);
}

bool vrtClientGetErrorRepRegisterList(CVRTClient* client, uint32_t reportId)
{
    return ReportDetail(client, VRT_PURPOSE_REPORT_REGISTERS, reportId, vrtBuildReportRegistersRequest);
}

bool vrtClientGetContentCatalog(CVRTClient* client, int method)
{
    return WithClient(client, [&](CVRTClient::State& s) {
        // Method 1 reports success without queuing anything; only method 0 sends a request.
        if (method == 1)
            return;
        if (method != 0)
            throw CVRTException(VRT_ERR_BAD_VALUE);
        vrtClientQueueLogin(client, vrtGetTasksByPurpose(VRT_PURPOSE_CONTENT_CATALOGUE));
        vrtClientQueueOwned(client, vrtBuildContentCatalogueRequest(Home(s)), 0);
        vrtClientPost(client, VRT_WORKER_SEND_NEXT);
    });
}

bool vrtClientConsoleLogin(CVRTClient* client)
{
    // The console calls test for null themselves and return false without setting the last error,
    // which WithClient would set.
    if (!client)
        return false;
    // The lambda captures nothing, which is what lets it convert to the plain function pointer
    // LoginAndQueue takes.
    return LoginAndQueue(client, VRT_PURPOSE_CONSOLE_LOGIN,
                         [](CVRTClient::State& s) { return vrtBuildConsoleLoginRequest(Home(s)); });
}

bool vrtClientConsoleLogout(CVRTClient* client)
{
    if (!client)
        return false;
    return WithClient(client, [&](CVRTClient::State& s) {
        // The request carries no data, so the packet is made directly. The queue takes ownership
        // and deletes it if it cannot be queued.
        vrtClientQueueOwned(client, new CVRTPacket(VRT_PACKET_REQUEST, VRT_PURPOSE_CONSOLE_LOGOUT, Home(s), 0, nullptr),
                            0);
        vrtClientPost(client, VRT_WORKER_SEND_NEXT);
    });
}

bool vrtClientConsoleSendString(CVRTClient* client, uint32_t consoleId, const char16_t* command)
{
    if (!client)
        return false;
    return WithClient(client, [&](CVRTClient::State& s) {
        // A null command is sent as an empty string. No login is queued here;
        // vrtClientConsoleLogin does that.
        vrtClientQueueOwned(client,
                            vrtBuildConsoleCommandRequest(Home(s), consoleId, CVRTString(command ? command : u"")), 0);
        vrtClientPost(client, VRT_WORKER_SEND_NEXT);
    });
}

} // extern "C"
