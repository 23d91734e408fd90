// Internal: what the server's parts share inside the library.
#pragma once

#include <string>
#include <vector>

#include "CVRTString.h"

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
// Holds the plug-in when it is still loaded, else null. Consoles keep theirs across unloads,
// so the serial tells a later plug-in loaded at the same address from theirs.
class CVRTPlugIn;
CVRTPlugIn* vrtServerHoldLoadedPlugIn(CVRTPlugIn* plugIn, uint64_t serial);
// Hashes the passwords of a configuration ahead of time, on every processor, for the users
// its lines then make (each hash serves one user of that text); and forgets those not taken.
void vrtPasswordsPrehash(const std::vector<CVRTString>& texts);
void vrtPasswordsForgetPrehashed();
// Whether a password text is a stored hash (see CVRTUser::MakeStoredForm), so needs no hashing.
bool vrtPasswordIsStored(const char16_t* text);
// Library teardown, first steps: unloads every plug-in, then closes every listener.
void vrtServerTeardown();
