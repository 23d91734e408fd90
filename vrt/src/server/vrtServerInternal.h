// Internal: what the server's parts share inside the library.
#pragma once

#include <string>

#include "vrtServer.h"
#include "vrtTypes.h"

class CVRTUser;

// One log line, printf-style, to the log callback or standard output (one write per line).
void vrtServerLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Text of any length, already formatted, the same way (one write).
void vrtServerLogText(const char* text, size_t length);
// The settings as they are now (a copy: other threads may change them).
VRTSERVERSETTINGS vrtServerCurrentSettings();
// The user a session acts as while nobody is logged in: "anonymous" of the zone ".", or none.
// Leaves the last error alone.
CVRTUser* vrtServerAnonymousUser();
// Destroyed permission targets and holders leave the permission table; a destroyed zone's
// users forget it.
class CVRTStore;
class CVRTConsumer;
void vrtPermissionForgetTarget(const CVRTStore* target);
void vrtPermissionForgetConsumer(const CVRTConsumer* consumer);
// The UTF-8 form of UTF-16 text (log lines print their %ls values this way).
std::string vrtServerUtf8(const char16_t* text);
// Whether the plug-in is still loaded (consoles keep theirs across unloads).
class CVRTPlugIn;
bool vrtServerHasPlugIn(const CVRTPlugIn* plugIn);
// Library teardown, first steps: unloads every plug-in, then closes every listener.
void vrtServerTeardown();
