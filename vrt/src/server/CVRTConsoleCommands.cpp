// The commands of the console language. Each reads its values with the C library's scanner
// from the whole line (the command word included); the number of values read decides
// between running the command and saying that it could not be read. Rights marked as tested
// before the values are checked first, so a console without them learns nothing more.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

#include "CVRTAuthority.h"
#include "CVRTConsole.h"
#include "CVRTGroup.h"
#include "CVRTPlugIn.h"
#include "CVRTUser.h"
#include "CVRTZone.h"
#include "vrtGlobals.h"
#include "vrtGuard.h"
#include "vrtPermissions.h"
#include "vrtProperties.h"
#include "vrtProtocol.h"
#include "vrtRuntime.h"
#include "vrtServer.h"

namespace
{

// The text carries its own line break and is passed to Echo as the argument of "%s", not as the
// format.
const char* const kDenied = "(EE) Access denied.\r\n";

// Console values are Latin-1 text.
CVRTString Wide(const char* text)
{
    return CVRTString(text);
}

// The listener table is not made for concurrent additions; consoles of several sessions may
// add listeners at the same time.
CVRTNetListener* AddListener(uint8_t protocol, uint16_t port)
{
    // The static mutex is made on the first call and shared by later ones, so auth and listen
    // lines from different sessions take turns here. It guards only additions that go through this
    // function; a direct call of vrtServerAddListener would bypass it.
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    return vrtServerAddListener(protocol, port);
}

// Anything other than UDP is shown as TCP. DoAuth has already refused other values when it gets
// here, and DoListen passes the protocol an existing authority reports.
const char* ProtocolName(long protocol)
{
    return protocol == VRT_PROTOCOL_UDP ? "UDP" : "TCP";
}

// Properties that name the server's own folders: a remote administrator who could move them
// could serve or write any folder of the machine.
bool NamesServerFolder(const char* property)
{
    return strcmp(property, "content_root") == 0 || strcmp(property, "data_folder") == 0;
}

// The first authority of the home zone that serves the manager task: users, groups and
// server properties are rights on it.
CVRTAuthority* ManagerAuthority()
{
    // The lookup may leave an error code of its own although a missing home zone is no failure for
    // the callers, so the earlier code is put back.
    int saved = vrtGetLastError();
    CVRTString name(vrtServerGetHomeZone());
    CVRTZoneHold home(name.IsEmpty() ? nullptr : vrtZoneHoldExact(name.GetString()));
    vrtSetLastError(saved);
    // Null comes back when no home zone is named, when that zone is not found or when it has no
    // manager authority. The callers pass the result straight to HasRight, which therefore has to
    // cope with null.
    return home.Get() ? home.Get()->FindAuthority(VRT_TASK_MANAGER, 0) : nullptr;
}

// Pairs the start of a keyword with the bit it adds to the task mask. TaskOf compares over the
// length of prefix, so a new entry must not be the start of another keyword unless both bits are
// wanted.
struct TaskWord
{
    const char* prefix;
    uint32_t task;
};

// "cons" stands for "console": each keyword is matched as the start of the given word.
const TaskWord kTaskWords[] = {
    {"zone", VRT_TASK_ZONE},
    {"content", VRT_TASK_CONTENT},
    {"chat", VRT_TASK_CHAT},
    {"mgr", VRT_TASK_MANAGER},
    {"ping", VRT_TASK_PING},
    {"cons", VRT_TASK_CONSOLE},
    {"errreport", VRT_TASK_ERROR_REPORT},
};

// Collects the bits of the entries that match the start of the word, with case counting. "console"
// matches "cons" but not "content", as the fourth letter differs. A word that matches nothing
// yields 0 and is not reported, so DoAuth simply adds no task for it.
uint32_t TaskOf(const char* word)
{
    uint32_t tasks = 0;
    for (const TaskWord& entry : kTaskWords)
    {
        if (strncmp(word, entry.prefix, strlen(entry.prefix)) == 0)
            tasks |= entry.task;
    }
    return tasks;
}

// Works on its own copy of the text. On this platform a backslash is an ordinary character in a
// file name, so "a\..\b" would count as a single component and its ".." would not be resolved
// unless it were converted first.
std::string NativeSeparators(std::string path)
{
    for (char& c : path)
    {
        if (c == '\\')
            c = '/';
    }
    return path;
}

// A content folder given by a console that is not trusted with the whole machine: relative
// paths are taken below the content root, and whatever the path names, once resolved
// (links followed as far as they exist), must lie inside the root. The resolved form is
// what gets stored, so later changes of the working folder cannot move it.
bool ResolveInsideContentRoot(const char* path, std::string& resolved)
{
    CVRTString rootText(vrtGetPropertyString(VRT_PROPERTY_CONTENT_ROOT, nullptr));
    std::string root;
    // Without a usable content root nothing can lie inside it, so the path is refused rather than
    // taken as it stands.
    if (rootText.IsEmpty() || !vrtNativePath(rootText.GetString(), root) || root.empty())
        return false;
    namespace fs = std::filesystem;
    std::error_code error;
    // Both sides are brought to the same absolute, normalised form, which is what makes the text
    // comparison below meaningful.
    fs::path base = fs::weakly_canonical(fs::absolute(root, error), error);
    if (error)
        return false;
    fs::path given(NativeSeparators(path));
    // An absolute path stands by itself and must still pass the test below. With a root of /srv/c
    // and no links, "a/../../x" becomes /srv/x and is refused.
    fs::path candidate = fs::weakly_canonical(given.is_absolute() ? given : base / given, error);
    if (error)
        return false;
    std::string baseText = base.string();
    std::string candidateText = candidate.string();
    // The comparison expects no slash at the end of either text, except for the root folder "/",
    // whose only character must stay.
    while (baseText.size() > 1 && baseText.back() == '/')
        baseText.pop_back();
    while (candidateText.size() > 1 && candidateText.back() == '/')
        candidateText.pop_back();
    // The character after the common part decides. With a base of /srv/c, both /srv/c and /srv/c/a
    // pass, but /srv/cold fails because its character at index 6 is 'o'. A base of "/" already
    // ends in the separator, so no second one is looked for.
    bool inside = candidateText == baseText ||
                  (candidateText.size() > baseText.size() && candidateText.compare(0, baseText.size(), baseText) == 0 &&
                   (baseText == "/" || candidateText[baseText.size()] == '/'));
    if (!inside)
        return false;
    // Written on success alone; after a refusal the caller's string is unchanged.
    resolved = candidateText;
    return true;
}

} // namespace

// Names the home zone once: a console with a user is refused, and so is a second attempt, because
// a name that is not empty counts as set. ManagerAuthority depends on this name, and DoAuth
// compares against it when deciding on listeners.
void CVRTConsole::DoHome(const char* line)
{
    if (m_user)
    {
        Echo("%s", kDenied);
        return;
    }
    char zone[257];
    int count = sscanf(line, "home %256s", zone);
    // A line holding the command word alone makes the scanner return -1, not 0, because the input
    // ends before the first value. The comparison with "less than" covers both, and the message
    // may show -1.
    if (count < 1)
    {
        Echo("(EE) Could not read home command; parameter count is less than 1 (Count = %ld)\r\n",
             static_cast<long>(count));
        return;
    }
    CVRTString current(vrtServerGetHomeZone());
    if (!current.IsEmpty())
    {
        Echo("(EE) The home zone has already been set to '%s'. It cannot be changed.\r\n", current.GetString8());
        return;
    }
    vrtServerSetHomeZone(Wide(zone).GetString());
    Echo("(!!) Designated %s as home zone\r\n", zone);
}

void CVRTConsole::DoLoadPlugIn(const char* line)
{
    // The test is on m_user itself, so a console with a user is refused whoever that is. DoListen
    // and DoCatalog ask IsRootOrServer instead.
    if (m_user)
    {
        Echo("%s", kDenied);
        return;
    }
    char name[257];
    char path[261];
    // Each width is one less than its array to leave room for the terminator. A word longer than
    // its width is split, and the remainder is read as the next value: a name of 300 characters
    // leaves its last 44 as the path.
    int count = sscanf(line, "loadplugin %256s %260s", name, path);
    if (count < 2)
    {
        Echo("(EE) Could not read loadplugin command; parameter count is less than 2 (Count = %ld)\r\n",
             static_cast<long>(count));
        return;
    }
    if (vrtServerLoadPlugIn(Wide(name).GetString(), Wide(path).GetString()))
        Echo("(!!) Loaded plug-in '%s' from '%s'\r\n", name, path);
    else
        Echo("(EE) Failed to load plug-in from '%s'\r\n", path);
}

void CVRTConsole::DoInterface(const char* line)
{
    char name[257];
    int count = sscanf(line, "interface %256s", name);
    if (count < 1)
    {
        Echo("(EE) Could not read interface command; parameter count is less than 1 (Count = %ld)\r\n",
             static_cast<long>(count));
        return;
    }
    // The hold spans the right test and Connect, so the plug-in cannot go away between being found
    // and being connected.
    CVRTPlugInHold plugIn(vrtServerHoldPlugIn(Wide(name).GetString()));
    if (!plugIn)
    {
        Echo("(EE) Plug-In '%s' does not exist\r\n", name);
        return;
    }
    if (!HasRight(plugIn.Get(), VRT_RIGHT_CONNECT))
    {
        Echo("(EE) Access denied\r\n");
        return;
    }
    // Zero is the failure value of Connect. The fields of this console are untouched until it has
    // succeeded, so after a failed attempt an earlier interface stays as it was.
    uint32_t connection = plugIn->Connect(this, 0);
    if (connection == 0)
    {
        Echo("(EE) Failed to connect to plug-in '%s'\r\n", name);
        return;
    }
    // These three fields describe one connection and must change together. The hold ends with this
    // method, so the pointer is stored along with the serial number read while the plug-in was
    // still held.
    m_plugIn = plugIn.Get();
    m_plugInSerial = plugIn->GetSerial();
    m_connection = connection;
    Echo("(II) Now interfacing with plug-in '%s'\r\n", name);
}

void CVRTConsole::DoUser(const char* line)
{
    if (!HasRight(ManagerAuthority(), VRT_RIGHT_CREATE))
    {
        Echo("%s", kDenied);
        return;
    }
    long requestedId = 0;
    long flag = 0;
    char name[129];
    char password[129];
    char zone[513];
    char extra[257];
    // Six values are required, the last word included, so a line cannot leave out the zone or the
    // flag: the words would move up and the count would fall short.
    int count = sscanf(line, "user %ld %128s %128s %512s %ld %256s", &requestedId, name, password, zone, &flag, extra);
    if (count < 6)
    {
        // The scanner may have filled the password before it stopped, for instance at a count of
        // 3, so the refusal wipes it too. explicit_bzero is used because an ordinary memset of an
        // array that is not read again may be optimised away.
        explicit_bzero(password, sizeof(password));
        Echo("(EE) Could not read user command; parameter count is less than 6 (Count = %ld)\r\n",
             static_cast<long>(count));
        return;
    }
    // The root user's name is the configuration's to give: a remote administrator who could
    // create it would hold every right.
    if (!IsRootOrServer() && strcmp(name, "vrtroot") == 0)
    {
        explicit_bzero(password, sizeof(password));
        Echo("%s", kDenied);
        return;
    }
    // Only the exact word "null" writes the empty password; "nullify42" is a password.
    CVRTString secret(strcmp(password, "null") == 0 ? "" : password);
    // The array is finished with once secret has been built from it, so it is wiped before the
    // call that can fail.
    explicit_bzero(password, sizeof(password));
    CVRTUser* user = vrtUserCreate(static_cast<uint32_t>(requestedId), Wide(name).GetString(), secret.GetString(),
                                   Wide(zone).GetString(), flag != 0, Wide(extra).GetString());
    // The reply takes the ID from the user that was made, not from the number on the line.
    if (user)
        Echo("(!!) Added user %s:%s (%ld)\r\n", name, zone, static_cast<long>(user->GetID()));
    else
        Echo("(EE) Failed to add user %s\r\n", name);
}

void CVRTConsole::DoGroupMember(const char* line)
{
    // Membership gives a user what the group may do, so grant is asked for in addition to write.
    if (!HasRight(ManagerAuthority(), VRT_RIGHT_WRITE | VRT_RIGHT_GRANT))
    {
        Echo("%s", kDenied);
        return;
    }
    char groupName[129];
    long userId = 0;
    int count = sscanf(line, "groupmember %128s %ld", groupName, &userId);
    if (count < 2)
    {
        Echo("(EE) Could not read groupmember command; parameter count is less than 2 (Count = %ld)\r\n",
             static_cast<long>(count));
        return;
    }
    CVRTGroup* group = vrtGroupFind(Wide(groupName).GetString());
    CVRTUser* user = vrtUserFind(static_cast<uint32_t>(userId));
    // AddMember is reached only when both lookups have found something, and the true returned
    // after it marks success. Every other outcome ends in the one error message below.
    bool added = group && user && vrtGuard(false, [&] {
                     group->AddMember(user);
                     return true;
                 });
    if (added)
        Echo("(!!) Added user %ld to group %s\r\n", userId, groupName);
    else
        Echo("(EE) Could not execute groupmember command; the group %s or user %ld does not exist\r\n", groupName,
             userId);
}

void CVRTConsole::DoGroup(const char* line)
{
    if (!HasRight(ManagerAuthority(), VRT_RIGHT_CREATE))
    {
        Echo("%s", kDenied);
        return;
    }
    char name[129];
    int count = sscanf(line, "group %128s", name);
    if (count < 1)
    {
        Echo("(EE) Could not read group command; parameter count is less than 1 (Count = %ld)\r\n",
             static_cast<long>(count));
        return;
    }
    if (CVRTGroup* group = vrtGroupCreate(Wide(name).GetString()))
        Echo("(!!) Added group %s (%ld)\r\n", name, static_cast<long>(group->GetID()));
    else
        Echo("(EE) Failed to add group %s\r\n", name);
}

void CVRTConsole::DoZoneGroupPerm(const char* line)
{
    char zoneName[513];
    long rights = 0;
    char groupName[129];
    // The tab in the format matches any run of white space, so spaces serve as well. Rights are
    // read as a decimal number although the reply shows them in hexadecimal: 31 is echoed as
    // 0x0000001f.
    int count = sscanf(line, "zonegroupperm %512s\t%ld %128s", zoneName, &rights, groupName);
    if (count < 3)
    {
        Echo("(EE) Could not read zonegroupperm command; parameter count is less than 3 (Count = %ld)\r\n",
             static_cast<long>(count));
        return;
    }
    // Held, so that a session destroying the zone meanwhile cannot free it under this line.
    CVRTZoneHold held(vrtZoneHoldExact(Wide(zoneName).GetString()));
    CVRTZone* zone = held.Get();
    // The right is tested before the group is looked up, so a console refused here is not told
    // whether the group exists.
    if (!HasRight(zone, VRT_RIGHT_GRANT))
    {
        Echo("%s", kDenied);
        return;
    }
    CVRTGroup* group = vrtGroupFind(Wide(groupName).GetString());
    // HasRight was asked with a pointer that may be null, so a console it lets through can get
    // here without a zone.
    if (!group || !zone)
    {
        Echo("(EE) Could not execute zonegroupperm command; group '%s' or zone '%s' is non-existent\r\n", groupName,
             zoneName);
        return;
    }
    vrtPermissionSetZone(zone, group, static_cast<uint32_t>(rights));
    // Narrowing to 32 bits first makes the echo show the value that was handed over: -1 appears as
    // 0xffffffff, also where long has 64 bits.
    Echo("(!!) Set zone '%s' permissions 0x%08lx for group '%s'\r\n", zoneName,
         static_cast<unsigned long>(static_cast<uint32_t>(rights)), groupName);
}

void CVRTConsole::DoAuthGroupPerm(const char* line)
{
    long authorityId = 0;
    long rights = 0;
    char groupName[129];
    int count = sscanf(line, "authgroupperm %ld %ld %128s", &authorityId, &rights, groupName);
    if (count < 3)
    {
        Echo("(EE) Could not read authgroupperm command; parameter count is less than 3 (Count = %ld)\r\n",
             static_cast<long>(count));
        return;
    }
    CVRTAuthority* authority = vrtAuthorityFind(static_cast<uint32_t>(authorityId));
    if (!HasRight(authority, VRT_RIGHT_GRANT))
    {
        Echo("%s", kDenied);
        return;
    }
    CVRTGroup* group = vrtGroupFind(Wide(groupName).GetString());
    if (!group || !authority)
    {
        Echo("(EE) Could not execute authgroupperm command; group '%s' or authority %ld is non-existent\r\n", groupName,
             authorityId);
        return;
    }
    vrtPermissionSetAuthority(authority, group, static_cast<uint32_t>(rights));
    // The echo shows what the authority now holds for the group: the create right is never
    // held on an authority itself.
    uint32_t stored = 0;
    // If the lookup writes nothing, stored keeps its zero and the echo shows 0x00000000.
    vrtPermissionLookup(authority, group, &stored);
    Echo("(!!) Set authority %ld permissions 0x%08lx for group '%s'\r\n", authorityId,
         static_cast<unsigned long>(stored), groupName);
}

void CVRTConsole::DoPlugInGroupPerm(const char* line)
{
    char plugInName[129];
    long rights = 0;
    char groupName[129];
    int count = sscanf(line, "plugingroupperm %128s %ld %128s", plugInName, &rights, groupName);
    if (count < 3)
    {
        Echo("(EE) Could not read plugingroupperm command; parameter count is less than 3 (Count = %ld)\r\n",
             static_cast<long>(count));
        return;
    }
    // Held, so that an unload cannot leave a right behind on a plug-in already destroyed.
    CVRTPlugInHold plugIn(vrtServerHoldPlugIn(Wide(plugInName).GetString()));
    // The right is asked on the plug-in itself and not on the manager authority, so control over
    // one plug-in can be given to someone who may not manage users or groups.
    if (!HasRight(plugIn.Get(), VRT_RIGHT_GRANT))
    {
        Echo("%s", kDenied);
        return;
    }
    CVRTGroup* group = vrtGroupFind(Wide(groupName).GetString());
    if (!group || !plugIn)
    {
        Echo("(EE) Could not execute plugingroupperm command; group '%s' or plug-in '%s' is non-existent\r\n",
             groupName, plugInName);
        return;
    }
    vrtPermissionSetObject(plugIn.Get(), group, static_cast<uint32_t>(rights));
    Echo("(!!) Set plug-in '%s' permissions 0x%08lx for group '%s'\r\n", plugInName,
         static_cast<unsigned long>(static_cast<uint32_t>(rights)), groupName);
}

// Works in stages: read and check the values, decide which right applies, settle the content
// folder, add the zone's authority, pass rights on to the creator and, for the home zone, open a
// listener. Refusals up to the folder stage happen before anything has been created. A listener
// that fails does not undo the authority.
void CVRTConsole::DoAuth(const char* line)
{
    long requestedId = 0, order = 0, protocol = 0, port = 0, lifetime = 0;
    char zoneName[513];
    char hostName[129];
    char contentPath[261];
    // There is room for seven words, one for each keyword in kTaskWords.
    char words[7][65];
    int count = sscanf(line, "auth %ld %ld %512s %128s %ld %ld %ld %260s %64s %64s %64s %64s %64s %64s %64s",
                       &requestedId, &order, zoneName, hostName, &protocol, &port, &lifetime, contentPath, words[0],
                       words[1], words[2], words[3], words[4], words[5], words[6]);
    // Eight fixed values and at least one task word make nine.
    if (count < 9)
    {
        Echo("(EE) Could not read auth command; parameter count is less than 9 (Count = %ld)\r\n",
             static_cast<long>(count));
        return;
    }
    CVRTString zoneText = Wide(zoneName);
    CVRTString hostText = Wide(hostName);
    CVRTAddress address(VRT_ADDRESS_HOSTNAME, hostText.GetString());
    // The range is tested while the port is still a long. After the cast to 16 bits, 65536 would
    // have become 0 and passed for a valid number.
    if ((protocol != VRT_PROTOCOL_TCP && protocol != VRT_PROTOCOL_UDP) || port < 0 || port > 65535)
    {
        Echo("(EE) Tried to designate an authority for an invalid protocol and port. Proto = %ld Port = %ld\r\n",
             protocol, port);
        return;
    }
    uint32_t tasks = 0;
    // The values after the first eight are task words: a count of 11 means words[0] to words[2]
    // were filled. The others are uninitialised and must not be read.
    for (int i = 0; i < count - 8; ++i)
        tasks |= TaskOf(words[i]);

    // The zones this line looks at stay in memory until it ends, whatever sessions destroy.
    int saved = vrtGetLastError();
    CVRTZoneHold heldZone(vrtZoneHoldExact(zoneText.GetString()));
    CVRTZoneHold heldParent(vrtZoneHoldParentExact(zoneText.GetString()));
    // Not finding a zone is the normal case when the line is about to create it, so what the two
    // lookups left as the error is dropped.
    vrtSetLastError(saved);
    CVRTZone* zone = heldZone.Get();
    CVRTZone* parent = heldParent.Get();
    bool grantNewZone = false;
    bool grantNewAuthority = false;
    // The right asked for depends on what exists. An authority already serving these tasks needs
    // write on it; a zone without one needs create on its authority factory; a new zone needs
    // create on both the subzone and the authority factory of its parent.
    if (zone)
    {
        if (CVRTAuthority* serving = zone->FindAuthority(tasks, 0))
        {
            if (!HasRight(serving, VRT_RIGHT_WRITE))
            {
                Echo("%s", kDenied);
                return;
            }
        }
        else
        {
            if (!HasRight(zone->GetAuthorityFactory(), VRT_RIGHT_CREATE))
            {
                Echo("%s", kDenied);
                return;
            }
            grantNewAuthority = true;
        }
    }
    else
    {
        if (!HasRight(parent ? parent->GetSubZoneFactory() : nullptr, VRT_RIGHT_CREATE) ||
            !HasRight(parent ? parent->GetAuthorityFactory() : nullptr, VRT_RIGHT_CREATE))
        {
            Echo("%s", kDenied);
            return;
        }
        // Without a parent there is nothing to pass rights on from, so the flag stays false.
        grantNewZone = parent != nullptr;
    }
    // passOn writes rights for m_user, so both flags are cleared for a console that IsRootOrServer
    // accepts.
    bool trusted = IsRootOrServer();
    grantNewZone = grantNewZone && !trusted;
    grantNewAuthority = grantNewAuthority && !trusted;

    // A remote administrator may only serve content from below the content root; an
    // authority that serves no content keeps no folder.
    CVRTString folder = Wide(contentPath);
    if (!trusted)
    {
        std::string resolved;
        if (!(tasks & VRT_TASK_CONTENT))
            folder = "";
        else if (ResolveInsideContentRoot(contentPath, resolved))
            folder = CVRTString(resolved.c_str());
        else
        {
            Echo("(EE) Content path '%s' is outside the content root\r\n", contentPath);
            return;
        }
    }

    // Cleared so that the tests after vrtZoneAdd do not mistake an older error for a failure of
    // this call.
    vrtResetLastError();
    CVRTZone* added = vrtZoneAdd(static_cast<uint32_t>(requestedId), zoneText.GetString(), static_cast<uint16_t>(order),
                                 &address, static_cast<uint8_t>(protocol), static_cast<uint16_t>(port),
                                 static_cast<uint32_t>(lifetime), tasks, nullptr, 0, folder.GetString());
    // Held from here on; destroyed before that by a session, it is no longer there.
    if (added && vrtGetLastError() == 0)
        heldZone.Reset(vrtZoneHoldExact(zoneText.GetString()));
    // A pointer alone does not prove success: an error may have been set with it, or the name may
    // by now lead to another zone. Comparing the held zone with added makes sure that the object
    // used below is the one kept in memory.
    if (!added || vrtGetLastError() != 0 || heldZone.Get() != added)
    {
        Echo("(EE) Failed to add authority for zone %s\r\n", zoneName);
        return;
    }

    // Rights the creator held on the parent pass on to what was made, with delete added on
    // the new zone and authority.
    auto passOn = [this](const CVRTStore* from, const CVRTStore* to, uint32_t extra) {
        // Nothing is written when either side is null or the lookup finds nothing for the user.
        // Otherwise the target gets the rights found on the source plus the extra bits.
        uint32_t rights = 0;
        if (from && to && vrtPermissionLookupUser(from, m_user, &rights))
            vrtPermissionSet(to, m_user, rights | extra);
    };
    CVRTAuthority* made = added->FindAuthority(tasks, 0);
    if (grantNewZone)
    {
        // parent cannot be null here, since grantNewZone is set only when there is one, and
        // heldParent keeps it in memory.
        passOn(parent, added, VRT_RIGHT_DELETE);
        passOn(parent->GetSubZoneFactory(), added->GetSubZoneFactory(), 0);
        passOn(parent->GetPropertyFactory(), added->GetPropertyFactory(), 0);
        passOn(parent->GetAuthorityFactory(), added->GetAuthorityFactory(), 0);
        passOn(parent->GetAuthorityFactory(), made, VRT_RIGHT_DELETE);
    }
    // The two flags come from different branches and are never both set. For an existing top-level
    // zone there is no parent and nothing is passed on.
    if (grantNewAuthority && parent)
        passOn(parent->GetAuthorityFactory(), made, VRT_RIGHT_DELETE);

    Echo("(!!) Added auth for zone '%s' Proto = %s Port = %ld Tasks = 0x%02lx\r\n", zoneName, ProtocolName(protocol),
         port, static_cast<unsigned long>(tasks));
    // Authorities of other zones are recorded without a listener; DoListen can open one for them
    // later.
    if (vrtServerIsHomeZone(zoneText.GetString()))
    {
        if (AddListener(static_cast<uint8_t>(protocol), static_cast<uint16_t>(port)))
            Echo("(!!) Added listener Proto = %s Port = %ld Tasks = 0x%02lx\r\n", ProtocolName(protocol), port,
                 static_cast<unsigned long>(tasks));
        else
            Echo("(EE) Failed to create listener for Proto = %s Port = %ld Tasks = 0x%02lx\r\n", ProtocolName(protocol),
                 port, static_cast<unsigned long>(tasks));
    }
}

void CVRTConsole::DoListen(const char* line)
{
    if (!IsRootOrServer())
    {
        Echo("%s", kDenied);
        return;
    }
    long authorityId = 0;
    int count = sscanf(line, "listen %ld", &authorityId);
    if (count < 1)
    {
        Echo("(EE) Could not read listen command; parameter count is less than 1 (Count = %ld)\r\n",
             static_cast<long>(count));
        return;
    }
    CVRTAuthority* authority = vrtAuthorityFind(static_cast<uint32_t>(authorityId));
    if (!authority)
    {
        Echo("(EE) Could not execute listen command; authority %d is non-existent\r\n", static_cast<int>(authorityId));
        return;
    }
    // The line gives just an ID; protocol, port and tasks come from the authority, so the listener
    // matches what was recorded for it.
    uint8_t protocol = authority->GetProtocol();
    long port = authority->GetPort();
    unsigned long tasks = authority->GetTasks();
    if (AddListener(protocol, static_cast<uint16_t>(port)))
        Echo("(!!) Added listener Proto = %s Port = %ld Tasks = 0x%02lx\r\n", ProtocolName(protocol), port, tasks);
    else
        Echo("(EE) Failed to create listener for Proto = %s Port = %ld Tasks = 0x%02lx\r\n", ProtocolName(protocol),
             port, tasks);
}

void CVRTConsole::DoPropString(const char* line)
{
    if (!HasRight(ManagerAuthority(), VRT_RIGHT_WRITE))
    {
        Echo("%s", kDenied);
        return;
    }
    char name[257];
    char value[257];
    // A value is a single word: "propstring title My Server" stores "My", and the rest of the line
    // is ignored without a message.
    int count = sscanf(line, "propstring %256s %256s", name, value);
    if (count < 2)
    {
        Echo("(EE) Could not read propstring command; parameter count is less than 2 (Count = %ld)\r\n",
             static_cast<long>(count));
        return;
    }
    if (!IsRootOrServer() && NamesServerFolder(name))
    {
        Echo("%s", kDenied);
        return;
    }
    vrtSetPropertyString(Wide(name).GetString(), Wide(value).GetString());
    // The report store's database password never reaches a log or a remote screen.
    if (strcmp(name, "bugrep_mysql_pwd") == 0)
    {
        // The property has been set by now, so the local copy can be wiped; the reply names the
        // property without its value.
        explicit_bzero(value, sizeof(value));
        Echo("(!!) Property '%s' set\r\n", name);
        return;
    }
    Echo("(!!) Property '%s' set to '%s'\r\n", name, value);
}

void CVRTConsole::DoPropNumber(const char* line)
{
    if (!HasRight(ManagerAuthority(), VRT_RIGHT_WRITE))
    {
        Echo("%s", kDenied);
        return;
    }
    char name[257];
    unsigned long value = 0;
    int count = sscanf(line, "propnumber %256s %lu", name, &value);
    if (count < 2)
    {
        Echo("(EE) Could not read propnumber command; parameter count is less than 2 (Count = %ld)\r\n",
             static_cast<long>(count));
        return;
    }
    // The same names are barred here as in DoPropString, or a folder property could be overwritten
    // through the numeric command.
    if (!IsRootOrServer() && NamesServerFolder(name))
    {
        Echo("%s", kDenied);
        return;
    }
    // Keeps the low 32 bits and reads them as signed. The scanner accepts a minus sign for %lu, so
    // both 4294967295 and -1 are stored as -1.
    int32_t number = static_cast<int32_t>(static_cast<uint32_t>(value));
    vrtSetPropertyInt32(Wide(name).GetString(), number);
    Echo("(!!) Property '%s' set to %d\r\n", name, number);
}

void CVRTConsole::DoCatalog(const char* line)
{
    if (!IsRootOrServer())
    {
        Echo("%s", kDenied);
        return;
    }
    unsigned long authorityId = 0, number = 0, flag = 0;
    int count = sscanf(line, "catalog %lu %lu %lu", &authorityId, &number, &flag);
    if (count < 2)
    {
        Echo("(EE) Could not read catalog command; parameter count is less than 2 (Count = %ld)\r\n",
             static_cast<long>(count));
        return;
    }
    // The third value is optional: "catalog 7 2" gives a count of 2 and runs with the flag off.
    if (count < 3)
        flag = 0;
    CVRTAuthority* authority = vrtAuthorityFind(static_cast<uint32_t>(authorityId));
    if (!authority)
    {
        Echo("(EE) Could not execute catalog command; there is no authority with an ID of %d\r\n",
             static_cast<int>(authorityId));
        return;
    }
    CVRTString folder = authority->GetContentPath();
    authority->StartCatalog(folder, static_cast<uint32_t>(number), flag != 0);
    // StartCatalog's outcome is not looked at, so this line says no more than that it was called
    // for this folder.
    Echo("(!!) Cataloging '%s'\r\n", folder.GetString8());
}
