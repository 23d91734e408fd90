// A console of the server's command language. The process's own server console (no user,
// id 0) has every right and prints to standard output; a remote console acts for a user,
// belongs to that user and sends its output to the session it was opened through as
// notifications (type 2, purpose 27). A console can hand its lines to a plug-in until a
// session-ending word ("quit", "exit", "bye", "logout") ends that.
//
// Lines are 8-bit text (the Latin-1 form of the UTF-16 line, cut before the first unit
// without one), scanned in the "C" locale. Every failure is an echoed "(EE)" line; Execute
// never throws.
#pragma once

#include "CVRTString.h"
#include "VRTVARIANT.h"
#include "vrtTypes.h"

class CVRTNetResponder;
class CVRTPlugIn;
class CVRTStore;
class CVRTUser;

// The server property naming the folder under which a remote console other than the root
// user's may register content authorities.
#define VRT_PROPERTY_CONTENT_ROOT u"content_root"

class VRT_API CVRTConsole
{
public:
    // user and session are null for the server console.
    CVRTConsole(CVRTUser* user, uint32_t id, const CVRTString& zoneName, CVRTNetResponder* session);
    CVRTConsole(const CVRTConsole& other);
    CVRTConsole& operator=(const CVRTConsole& other);
    // Disconnects from a plug-in that is still loaded.
    virtual ~CVRTConsole();

    uint32_t GetID() const { return m_id; }
    CVRTUser* GetUser() const { return m_user; }
    CVRTNetResponder* GetResponder() const { return m_session; }
    const CVRTString& GetZoneName() const { return m_zoneName; }
    CVRTPlugIn* GetPlugIn() const { return m_plugIn; }
    uint32_t GetConnection() const { return m_connection; }

    // The console's rights on a target: the user's (vrtPermissionLookupUser) for a user other
    // than the root user, otherwise every right (127). False when the user holds none.
    bool GetPermissions(const CVRTStore* target, uint32_t& rights) const;
    // Null user or the root user.
    bool IsRootOrServer() const;

    // Prints to standard output (server console) or sends one purpose-27 notification:
    // the console id (u32) and the text as a type-12 variant.
    void Echo(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Runs one line (a type-12 variant). False only for a session-ending word while no
    // plug-in is interfaced; otherwise true or the plug-in's result.
    VRTVARIANT Execute(const VRTVARIANT& command);

private:
    void RunCommand(const char* line);
    void DoHome(const char* line);
    void DoLoadPlugIn(const char* line);
    void DoInterface(const char* line);
    void DoUser(const char* line);
    void DoGroupMember(const char* line);
    void DoGroup(const char* line);
    void DoZoneGroupPerm(const char* line);
    void DoAuthGroupPerm(const char* line);
    void DoPlugInGroupPerm(const char* line);
    void DoAuth(const char* line);
    void DoListen(const char* line);
    void DoPropString(const char* line);
    void DoPropNumber(const char* line);
    void DoCatalog(const char* line);
    // The plug-in, held for the caller (CVRTPlugInHold), or null (and forgotten) when it has
    // been unloaded meanwhile.
    CVRTPlugIn* HoldPlugIn();
    bool HasRight(const CVRTStore* target, uint32_t needed) const;

    CVRTUser* m_user;
    uint32_t m_id;
    CVRTString m_zoneName;
    CVRTNetResponder* m_session;
    CVRTPlugIn* m_plugIn = nullptr;
    uint64_t m_plugInSerial = 0;
    uint32_t m_connection = 0;
};

extern "C" {

// Runs every line of the configuration file (text, lines of at most 1023 bytes, "#" starts a
// comment line) on the server console, then prints "(II) conf file parsed; server is
// ready". A file that cannot be opened prints "(EE) could not open conf file; server is
// idle" and sets last error 1.
VRT_API void vrtLoadConf(const char16_t* path);
// Runs one line on the server console; the result goes to *out when out is not null.
VRT_API void vrtServerExecuteString(const char16_t* text, VRTVARIANT* out);
// The next remote console id: 1, 2, 3 ...
VRT_API uint32_t vrtNextConsoleID();

} // extern "C"
