// A console: its identity, rights, output and the reading of one line. The commands
// themselves are in CVRTConsoleCommands.cpp.
#include "CVRTConsole.h"

#include <locale.h>
#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CVRTNetResponder.h"
#include "CVRTPacket.h"
#include "CVRTPlugIn.h"
#include "vrtPermissions.h"
#include "vrtProtocol.h"
#include "vrtRuntime.h"
#include "vrtServerInternal.h"

namespace
{

// The words that end an administrator's session, each matched on its own length without
// regard to case.
const char* const kSessionEndingWords[] = {"quit", "exit", "bye", "logout"};

// Only the start of the line is compared, so "Bye now" and "quitting" both match, while "qui" does
// not.
bool IsSessionEnding(const char* line)
{
    for (const char* word : kSessionEndingWords)
    {
        if (strncasecmp(line, word, strlen(word)) == 0)
            return true;
    }
    return false;
}

VRTVARIANT Boolean(bool value)
{
    VRTVARIANT result;
    result.type = VRT_VT_BOOL;
    result.value.b = value;
    return result;
}

// Scanning follows the "C" locale whatever the host set.
class CLocaleScope
{
public:
    CLocaleScope()
    {
        // Created once and shared by later scopes, so it is never freed. uselocale switches the
        // calling thread only.
        static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        // If the locale could not be created this stays zero, and the destructor then has nothing
        // to restore.
        m_previous = cLocale ? uselocale(cLocale) : static_cast<locale_t>(0);
    }
    ~CLocaleScope()
    {
        if (m_previous)
            uselocale(m_previous);
    }

private:
    locale_t m_previous;
};

} // namespace

CVRTConsole::CVRTConsole(CVRTUser* user, uint32_t id, const CVRTString& zoneName, CVRTNetResponder* session)
    : m_user(user), m_id(id), m_zoneName(zoneName), m_session(session)
{
}

CVRTConsole::CVRTConsole(const CVRTConsole& other)
    : m_user(other.m_user), m_id(other.m_id), m_zoneName(other.m_zoneName), m_session(other.m_session),
      m_plugIn(other.m_plugIn), m_plugInSerial(other.m_plugInSerial), m_connection(other.m_connection)
{
}

CVRTConsole& CVRTConsole::operator=(const CVRTConsole& other)
{
    m_user = other.m_user;
    m_id = other.m_id;
    m_zoneName = other.m_zoneName;
    m_session = other.m_session;
    m_plugIn = other.m_plugIn;
    m_plugInSerial = other.m_plugInSerial;
    m_connection = other.m_connection;
    return *this;
}

CVRTConsole::~CVRTConsole()
{
    // A plug-in keeps the consoles connected to it; leaving one behind would let it write to
    // a console that is gone.
    CVRTPlugInHold plugIn(HoldPlugIn());
    if (plugIn)
        plugIn->Disconnect(m_connection, 0);
}

// Returns the attached plug-in held against unloading, or null. Callers put the result in a
// CVRTPlugInHold. If the plug-in is no longer loaded, the console forgets it here and goes back to
// running its own commands.
CVRTPlugIn* CVRTConsole::HoldPlugIn()
{
    if (!m_plugIn)
        return nullptr;
    CVRTPlugIn* held = vrtServerHoldLoadedPlugIn(m_plugIn, m_plugInSerial);
    if (!held)
    {
        m_plugIn = nullptr;
        m_connection = 0;
    }
    return held;
}

bool CVRTConsole::IsRootOrServer() const
{
    // A console without a user acts for the server itself and has full rights.
    if (!m_user)
        return true;
    // The root lookup may change the last error, so the caller's value is saved and put back.
    int saved = vrtGetLastError();
    CVRTUser* root = vrtGetRootUser();
    vrtSetLastError(saved);
    return root == m_user;
}

// rights is written only on success; a failed lookup returns false and leaves it as it was.
bool CVRTConsole::GetPermissions(const CVRTStore* target, uint32_t& rights) const
{
    if (IsRootOrServer())
    {
        rights = VRT_RIGHTS_ALL;
        return true;
    }
    uint32_t found = 0;
    if (!vrtPermissionLookupUser(target, m_user, &found))
        return false;
    rights = found;
    return true;
}

bool CVRTConsole::HasRight(const CVRTStore* target, uint32_t needed) const
{
    uint32_t rights = 0;
    // All needed bits must be present: with rights 0x2 and needed 0x6 the mask leaves 0x2, so the
    // answer is false.
    return GetPermissions(target, rights) && (rights & needed) == needed;
}

// Formats the text, then sends it to the console's session, or to the server log when there is no
// user or no session.
void CVRTConsole::Echo(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list measure;
    // The measuring pass uses up its argument list, so it works on a copy and args stays usable
    // for the second pass.
    va_copy(measure, args);
    int length = vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0)
    {
        va_end(args);
        return;
    }
    // The measured length leaves out the terminator, hence one more.
    std::vector<char> text(static_cast<size_t>(length) + 1);
    vsnprintf(text.data(), text.size(), format, args);
    va_end(args);

    if (!m_user || !m_session)
    {
        vrtServerLogText(text.data(), static_cast<size_t>(length));
        return;
    }
    VRTVARIANT output;
    output.SetString(CVRTString(text.data()).GetString());
    uint8_t id[4];
    uint8_t* cursor = id;
    uint32_t room = sizeof(id);
    CVRTPacket::WriteDWord(cursor, room, m_id);
    // The announced size has to match what the next two sends write: the 4 id bytes, then 8 plus
    // the text's data size. "Hi" has 6 data bytes, giving 18, so a change to either send must
    // change this sum.
    m_session->SendHeader(VRT_PACKET_REPLY, VRT_PURPOSE_CONSOLE_COMMAND, m_zoneName.GetString(),
                          4 + 8 + output.GetDataSize());
    m_session->SendRaw(sizeof(id), id);
    m_session->SendVariant(output);
    // Another session's thread may run this console; its packet ends here either way.
    m_session->EndPacket();
}

// Runs one line and tells the caller whether to carry on. The console itself answers false only
// for a session-ending word with no plug-in attached; with one attached, the plug-in's own result
// is passed back for ordinary lines.
VRTVARIANT CVRTConsole::Execute(const VRTVARIANT& command)
{
    if (command.type != VRT_VT_STRING)
    {
        Echo("(!!) Only Unicode instructions are supported.\r\n");
        return Boolean(true);
    }
    CVRTString wide(command.value.string);
    std::string line = wide.GetString8();
    if (line.empty())
        return Boolean(true);

    // The plug-in stays loaded while this line runs in it.
    CVRTPlugInHold plugIn(HoldPlugIn());
    // Tested before the line is handed on, so a plug-in never receives these words. While one is
    // attached, they end only that connection and the session continues.
    if (IsSessionEnding(line.c_str()))
    {
        if (!plugIn)
            return Boolean(false);
        plugIn->Disconnect(m_connection, 0);
        m_plugIn = nullptr;
        m_connection = 0;
        Echo("(!!) Disconnected from plug-in.\r\n");
        return Boolean(true);
    }
    if (plugIn)
        return plugIn->Execute(m_connection, wide.GetString());

    // Covers the console's own commands only; the plug-in call above runs under the host's locale.
    CLocaleScope scope;
    RunCommand(line.c_str());
    return Boolean(true);
}

// The first matching entry gets the whole line, command word included. Matching is case-sensitive,
// unlike the session-ending words, and a prefix is enough: "users" runs DoUser.
void CVRTConsole::RunCommand(const char* line)
{
    typedef void (CVRTConsole::*Command)(const char* line);
    struct Entry
    {
        const char* word;
        Command run;
    };
    // Matched as prefixes of the line in this order, so longer words come before the words
    // they begin with.
    static const Entry kCommands[] = {
        {"home", &CVRTConsole::DoHome},
        {"loadplugin", &CVRTConsole::DoLoadPlugIn},
        {"interface", &CVRTConsole::DoInterface},
        {"user", &CVRTConsole::DoUser},
        {"groupmember", &CVRTConsole::DoGroupMember},
        {"group", &CVRTConsole::DoGroup},
        {"zonegroupperm", &CVRTConsole::DoZoneGroupPerm},
        {"authgroupperm", &CVRTConsole::DoAuthGroupPerm},
        {"plugingroupperm", &CVRTConsole::DoPlugInGroupPerm},
        {"auth", &CVRTConsole::DoAuth},
        {"listen", &CVRTConsole::DoListen},
        {"propstring", &CVRTConsole::DoPropString},
        {"propnumber", &CVRTConsole::DoPropNumber},
        {"catalog", &CVRTConsole::DoCatalog},
    };
    // Order decides the result: were "group" listed before "groupmember", a "groupmember" line
    // would reach DoGroup.
    for (const Entry& entry : kCommands)
    {
        if (strncmp(line, entry.word, strlen(entry.word)) == 0)
        {
            (this->*entry.run)(line);
            return;
        }
    }
    // A blank configuration line.
    if (line[0] == '\n')
        return;
    // Reached when no entry matched and the line does not begin with a newline.
    Echo("(EE) Console command not recognized.\r\n");
}
