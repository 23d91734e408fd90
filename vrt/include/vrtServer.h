// The C interface a host runs the game-services server through: its limits and clock, its
// log, the listener table, the home zone and the plug-ins. None of these functions throws.
#pragma once

#include "vrtTypes.h"

class CVRTNetListener;
class CVRTPlugIn;
class CVRTZone;

// Time-outs and limits of the server. Every session reads them from here, so tests can
// shorten them; vrtServerSetSettings(null) restores the defaults.
struct VRTSERVERSETTINGS
{
    // Receive and send time-out of a TCP connection: a peer silent this long is dropped.
    uint32_t tcpIdleMilliseconds = 60000;
    // Seconds a login stays valid.
    uint32_t loginLifetime = 600;
    // Seconds a chat membership counts as alive after joining.
    uint32_t chatTimeout = 300;
    // Seconds after a UDP sender's last datagram when its session may serve another sender
    // (once its login and chat membership have lapsed as well).
    uint32_t udpIdleSeconds = 60;
    // Sessions a listener keeps at most; connections and new senders beyond are refused.
    uint32_t maxTcpSessions = 4096;
    uint32_t maxUdpSessions = 1024;
    // Local IPv4 address (network order) new listeners bind; 0 is every address.
    uint32_t listenAddress = 0;
    // PBKDF2-HMAC-SHA256 rounds for users created from now on (each user keeps its own).
    uint32_t passwordIterations = 100000;
    // A packet's last byte must arrive this long after its first (TCP); a UDP session whose
    // packet is this late, or that never completed one, is the first to give up its place.
    uint32_t packetDeadlineMilliseconds = 5000;
    // A TCP connection that has not logged in this long after it was accepted is closed.
    uint32_t loginDeadlineMilliseconds = 30000;
    // Logins of one user name from one peer address that may fail at once; then one more per
    // refill time. Each login takes its try on arrival and a right password gives it back;
    // beyond them that name is refused from that address, for the rate (error 33), without
    // its password being checked. Failures elsewhere never refuse a login. 0: no limit.
    uint32_t loginFailureBurst = 5;
    uint32_t loginFailureRefillSeconds = 12;
    // Password checks running at once, server-wide (0: half the processors, at least one);
    // further logins wait their turn, first come first served, addresses with a right login
    // lately first, then addresses without recent failures.
    uint32_t passwordCheckThreads = 0;
    // Checks that may wait or run for one peer address, and that may wait in all; a login
    // beyond either is refused as busy at once (error 33). 0: no bound.
    uint32_t passwordChecksPerAddress = 4;
    uint32_t passwordChecksWaiting = 256;
    // UDP sessions one source address keeps at most (within maxUdpSessions).
    uint32_t maxUdpSessionsPerAddress = 256;
    // A TCP session's thread (with its buffers) ends after this long without a connection.
    uint32_t sessionThreadIdleSeconds = 30;
    // A TCP connection refused a login for its name's failed logins, or as busy, is read
    // again only after this pause (the refusal itself is sent at once); 0 never pauses.
    uint32_t loginRefusedPauseMilliseconds = 1000;
};

// Receives each server log line (with its line end) in place of standard output.
typedef void (*VRTSERVERLOGCALLBACK)(const char* line, void* userData);

extern "C" {

VRT_API void vrtServerGetSettings(VRTSERVERSETTINGS* settings);
VRT_API void vrtServerSetSettings(const VRTSERVERSETTINGS* settings);
// The server's clock: seconds since 1970 (UTC) plus the offset tests advance it by.
VRT_API int64_t vrtServerGetTime();
VRT_API void vrtServerAdvanceClock(int64_t seconds);
// For tests: while held, no password check of a login starts (logins wait in line, or are
// refused as busy beyond its bounds); and how many logins wait in line now.
VRT_API void vrtServerHoldPasswordChecks(bool hold);
VRT_API uint32_t vrtServerPasswordChecksWaiting();
// Null sends the lines to standard output again.
VRT_API void vrtServerSetLogCallback(VRTSERVERLOGCALLBACK callback, void* userData);

// The listener table: at most one listener per protocol (1 TCP, 2 UDP) and port. Adding an
// existing one logs a warning and returns it; a new one listens before this returns (port 0:
// the system chooses; CVRTNetListener::GetBoundPort tells which). Not for concurrent use.
VRT_API CVRTNetListener* vrtServerAddListener(uint8_t protocol, uint16_t port);
// Closes the listener (its thread and sessions end before this returns) and deletes it.
VRT_API void vrtServerRemoveListener(uint8_t protocol, uint16_t port);
VRT_API CVRTNetListener* vrtServerGetListener(uint8_t protocol, uint16_t port);
// Closes and deletes every listener, in the order they were added.
VRT_API void vrtServerRemoveAllListeners();

// The home zone's dotted name; null sets it empty.
VRT_API void vrtServerSetHomeZone(const char16_t* name);
VRT_API const char16_t* vrtServerGetHomeZone();
// True when the name is not null and equals the home zone's name exactly.
VRT_API bool vrtServerIsHomeZone(const char16_t* name);
// The zone the home-zone name names, or null (no name set, or no such zone).
VRT_API CVRTZone* vrtZoneGetHome();

// Loads a plug-in module (its "VRT_CreatePlugIn" makes the object) and names it; null when the
// module cannot be loaded, lacks the function or refuses.
VRT_API CVRTPlugIn* vrtServerLoadPlugIn(const char16_t* name, const char16_t* path);
// The first loaded plug-in of exactly that name, or null. Only for a caller that also
// decides when it is unloaded; code that calls into it holds it instead.
VRT_API CVRTPlugIn* vrtServerGetPlugIn(const char16_t* name);
// As vrtServerGetPlugIn, and holds the plug-in: it stays loaded until released (see
// CVRTPlugInHold). A hold is released once, by the thread that took it.
VRT_API CVRTPlugIn* vrtServerHoldPlugIn(const char16_t* name);
// Null does nothing.
VRT_API void vrtServerReleasePlugIn(CVRTPlugIn* plugIn);
// Takes the plug-in out of the list at once (nobody finds or holds it from then on), waits
// until every hold taken before has been released, lets the module destroy the plug-in and
// unloads the module; unknown ones are ignored. A thread that holds the plug-in itself does
// not wait: the last release destroys and unloads it.
VRT_API void vrtServerUnloadPlugIn(CVRTPlugIn* plugIn);
// Unloads every plug-in, first loaded first; returns 0.
VRT_API int vrtServerUnloadAllPlugins();

// The system loader over UTF-16 names (the Latin-1 form reaches dlopen and dlsym).
VRT_API void* vrtLoadModule(const char16_t* path);
VRT_API void* vrtGetModuleFunction(void* module, const char16_t* name);
VRT_API void vrtFreeModule(void* module);

} // extern "C"
