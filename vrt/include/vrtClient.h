// The client's C interface. Every function but vrtClientCreate takes the client first; texts
// are UTF-16. None throws: failures set the calling thread's last error (2 null argument,
// 3 unsupported method or address without "/", 4 out of memory, 5 home zone not found, 6 no
// content authority, 7 socket failure, 17 home zone changed while hosting, 22 download
// already running). Queuing functions return once the worker has tried to send the next
// request, connection set-up included.
#pragma once

#include "CVRTClient.h"
#include "VRTVARIANT.h"
#include "vrtTypes.h"

extern "C" {

// gameName may be null. Null with last error 4 on failure.
VRT_API CVRTClient* vrtClientCreate(const char16_t* gameName);
VRT_API void vrtClientDestroy(CVRTClient* client);

VRT_API bool vrtClientSetLoginName(CVRTClient* client, const char16_t* name);
VRT_API bool vrtClientSetLoginPassword(CVRTClient* client, const char16_t* password);
VRT_API bool vrtClientSetChatNickname(CVRTClient* client, const char16_t* nickname);
VRT_API bool vrtClientSetChatPassword(CVRTClient* client, const char16_t* password);
// A null pointer or a count of 0 clears it.
VRT_API bool vrtClientSetLoginUserData(CVRTClient* client, uint32_t count, const void* bytes);
VRT_API bool vrtClientSetGameDescription(CVRTClient* client, const void* bytes, uint32_t count);
VRT_API bool vrtClientSetHomeZone(CVRTClient* client, const char16_t* zone);
VRT_API bool vrtClientSetLocalTCPPort(CVRTClient* client, uint16_t port);
VRT_API bool vrtClientSetLocalUDPPort(CVRTClient* client, uint16_t port);
VRT_API bool vrtClientSetEventCallback(CVRTClient* client, VRTCLIENTCALLBACK callback, void* userData);

VRT_API bool vrtClientHostGame(CVRTClient* client, bool host);
VRT_API bool vrtClientHostPulse(CVRTClient* client);
VRT_API bool vrtClientGetGameList(CVRTClient* client, const char16_t* filter);
VRT_API bool vrtClientJoinChatServer(CVRTClient* client);
VRT_API bool vrtClientSetChatUserProperty(CVRTClient* client, const char16_t* name, const VRTVARIANT* value);
VRT_API bool vrtClientJoinChatChannel(CVRTClient* client, const char16_t* channel);
VRT_API bool vrtClientLeaveChatChannel(CVRTClient* client, const char16_t* channel);
VRT_API bool vrtClientSendChatMsg(CVRTClient* client, const char16_t* channel, const char16_t* text);
VRT_API bool vrtClientDownload(CVRTClient* client, const char16_t* serverPath, const char16_t* localPath,
                               uint32_t firstLow, uint32_t firstHigh, uint32_t endLow, uint32_t endHigh);
VRT_API bool vrtClientIsConnected(CVRTClient* client);
// Flags 0x2: wait until no request is queued or pending. Does not free the client.
VRT_API bool vrtClientDisconnect(CVRTClient* client, uint32_t flags);

// Method 0: login, then purpose 28 with the bytes (address, port and zone unused). Method 1:
// posts the bytes as the form field "bugreport" over HTTP to address ("host/path") and port;
// the outcome is event 2, or events 1 and 4 (purpose 28, type 2 on "Success!", else 4).
VRT_API bool vrtClientSendErrorReport(CVRTClient* client, int method, const char16_t* address, uint16_t port,
                                      const char16_t* zone, const void* report, uint32_t count);
// Method 1 only: posts the user report as the form field "userreport"; the result packet has
// purpose 36 and the tag as its zone name.
VRT_API bool vrtClientSendUserReport(CVRTClient* client, int method, const char16_t* address, uint16_t port,
                                     const char16_t* tag, const char16_t* name, const char16_t* email,
                                     const char16_t* report, const char16_t* duplicate);
// Converts a plain-text crash report to comma-separated lines and sends them as
// vrtClientSendErrorReport does.
VRT_API bool vrtClientSendErrorReportPlainText(CVRTClient* client, int method, const char16_t* address, uint16_t port,
                                               const char16_t* zone, const char16_t* report);
VRT_API bool vrtClientGetErrorReports(CVRTClient* client, uint32_t flags, const char16_t* filter);
VRT_API bool vrtClientGetErrorRepModuleList(CVRTClient* client, uint32_t reportId);
VRT_API bool vrtClientGetErrorRepCallStack(CVRTClient* client, uint32_t reportId);
VRT_API bool vrtClientGetErrorRepRegisterList(CVRTClient* client, uint32_t reportId);
// Method 0: login, then purpose 29; method 1 does nothing; others fail with 3.
VRT_API bool vrtClientGetContentCatalog(CVRTClient* client, int method);
VRT_API bool vrtClientConsoleLogin(CVRTClient* client);
VRT_API bool vrtClientConsoleLogout(CVRTClient* client);
VRT_API bool vrtClientConsoleSendString(CVRTClient* client, uint32_t consoleId, const char16_t* command);

} // extern "C"

// The comma-separated form of a plain-text crash report (used by
// vrtClientSendErrorReportPlainText; exported for tests and tools).
class CVRTString;
VRT_API CVRTString vrtReportTextToCsv(const char16_t* report);
