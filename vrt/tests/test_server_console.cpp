// The console language on the server console and on consoles of users: command matching,
// exact messages, rights before values, the "auth" command, content folders of remote
// administrators, plug-in interfacing and the configuration file.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "server_test_support.h"

using namespace servertest;

namespace
{

// Runs console lines and compares the printed text and the returned boolean with exact values. Run
// uses the server's own console, while RunAs and RunOn use console objects that can belong to a
// user, whose rights then apply. Transcript collects the log output, and these helpers empty it
// before a line and read it after. The last fixture sends the same language over UDP and compares
// raw reply bytes. Many tests start from the base configuration, whose order of lines fixes the
// user, group and authority numbers that they rely on.
std::u16string Utf16(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Collects what the server console prints.
class Transcript
{
public:
    // The server keeps a plain pointer to this object, so the destructor has to take the callback
    // away before the object is gone. Only one callback is set at a time, so a second Transcript
    // would replace the first.
    Transcript() { vrtServerSetLogCallback(&Transcript::Take, this); }
    ~Transcript() { vrtServerSetLogCallback(nullptr, nullptr); }
    // Hands over the collected text and leaves the buffer empty, so two calls in a row don't
    // return the same lines.
    std::string Take()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::string text;
        text.swap(m_text);
        return text;
    }

private:
    // The callback is a plain function, so the object comes back through the pointer given at
    // registration. The lock is needed because lines may be logged by other threads than the one
    // that reads them.
    static void Take(const char* line, void* self)
    {
        Transcript* transcript = static_cast<Transcript*>(self);
        std::lock_guard<std::mutex> guard(transcript->m_lock);
        transcript->m_text += line;
    }
    std::mutex m_lock;
    std::string m_text;
};

// What one line did: the console's answer, which is false for a session-ending word outside a
// plug-in, and the text printed meanwhile.
struct Outcome
{
    bool result;
    std::string output;
};

// A home zone "vrt" with one authority (id 0) for every task, the built-in users, an
// administrator "admin" (id 2) in the group "admins" and the anonymous user in "guests".
const char* const kBaseConfiguration[] = {
    "home vrt",
    "user 0 vrtroot rootpw . 0 -",
    "user 0 anonymous null . 0 -",
    "auth 0 0 vrt localhost 2 0 -1 none zone content chat mgr ping cons errreport",
    "user 0 admin adminpw vrt 0 -",
    "group admins",
    "group guests",
    "groupmember admins 2",
    "groupmember guests 1",
};

class ConsoleTest : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        CheapPasswordHashing();
    }
    void TearDown() override
    {
        // Plug-ins are unloaded before the base fixture is taken down, and the transcript still
        // collects at that point.
        vrtServerUnloadAllPlugins();
        ServerTest::TearDown();
    }

    // Output from before the line is thrown away first, so the outcome holds what was printed
    // since. Lines logged meanwhile by other threads can be among it.
    Outcome Run(const std::string& line)
    {
        transcript.Take();
        VRTVARIANT out;
        vrtServerExecuteString(Utf16(line).c_str(), &out);
        EXPECT_EQ(out.type, VRT_VT_BOOL);
        return {out.value.b, transcript.Take()};
    }
    // Takes the console from the caller, so that state kept in it, such as the plug-in it is
    // connected to, lasts from one line to the next.
    static Outcome RunOn(CVRTConsole& console, const std::string& line, Transcript& transcript)
    {
        transcript.Take();
        VRTVARIANT command;
        command.SetString(Utf16(line).c_str());
        VRTVARIANT out = console.Execute(command);
        EXPECT_EQ(out.type, VRT_VT_BOOL);
        return {out.value.b, transcript.Take()};
    }
    // Makes a new console for every line, so nothing carries over between calls except what the
    // line changed in the server. Use RunOn where the console itself must remember something.
    Outcome RunAs(CVRTUser* user, const std::string& line)
    {
        CVRTConsole console(user, 77, CVRTString(u"vrt"), nullptr);
        return RunOn(console, line, transcript);
    }
    void ConfigureBase()
    {
        // Stops at the first line that reports an error, because the later lines refer to users
        // and groups made by the earlier ones.
        for (const char* line : kBaseConfiguration)
        {
            Outcome outcome = Run(line);
            ASSERT_EQ(outcome.output.find("(EE)"), std::string::npos) << line << ": " << outcome.output;
        }
    }
    CVRTUser* User(uint32_t id) { return vrtUserFind(id); }

    Transcript transcript;
};

} // namespace

TEST_F(ConsoleTest, LinesAreMatchedByPrefixAndEveryMessageIsExact)
{
    struct Case
    {
        const char* line;
        bool result;
        const char* output;
    };
    // The rows run in order on one server: the second "group wizards" fails because the first one
    // made the group. In "usermod" the scanner meets "mod" where it wants a number, hence the
    // count of 0. The value 4294967295 is one less than 2 to the power 32 and so is stored as -1
    // in a signed 32-bit number.
    const Case cases[] = {
        // Session-ending words, without regard to case and as prefixes, end nothing here.
        {"QUIT", false, ""},
        {"quitting time", false, ""},
        {"Exit", false, ""},
        {"bye", false, ""},
        {"LogOut now", false, ""},
        // "usermod" runs "user", which reads none of its six values.
        {"usermod 1 a b c 0 x", true,
         "(EE) Could not read user command; parameter count is less than 6 (Count = 0)\r\n"},
        {"frobnicate", true, "(EE) Console command not recognized.\r\n"},
        {"\n", true, ""},
        {"", true, ""},
        // Nothing follows the word: the scanner reaches the end before the first value.
        {"home", true, "(EE) Could not read home command; parameter count is less than 1 (Count = -1)\r\n"},
        {"auth 1 0 z host 3 80 -1 none zone", true,
         "(EE) Tried to designate an authority for an invalid protocol and port. Proto = 3 Port = 80\r\n"},
        {"auth 1 0 z host 1 70000 -1 none zone", true,
         "(EE) Tried to designate an authority for an invalid protocol and port. Proto = 1 Port = 70000\r\n"},
        {"auth 1 0 z host 1 80 -1 none", true,
         "(EE) Could not read auth command; parameter count is less than 9 (Count = 8)\r\n"},
        {"listen 99", true, "(EE) Could not execute listen command; authority 99 is non-existent\r\n"},
        {"catalog 5", true, "(EE) Could not read catalog command; parameter count is less than 2 (Count = 1)\r\n"},
        {"catalog 5 1", true, "(EE) Could not execute catalog command; there is no authority with an ID of 5\r\n"},
        {"interface nothing", true, "(EE) Plug-In 'nothing' does not exist\r\n"},
        {"groupmember nobody 7", true,
         "(EE) Could not execute groupmember command; the group nobody or user 7 does not exist\r\n"},
        {"propstring greeting hello", true, "(!!) Property 'greeting' set to 'hello'\r\n"},
        {"propstring bugrep_mysql_pwd s3cret", true, "(!!) Property 'bugrep_mysql_pwd' set\r\n"},
        {"propnumber answer 4294967295", true, "(!!) Property 'answer' set to -1\r\n"},
        {"group wizards", true, "(!!) Added group wizards (1)\r\n"},
        {"group wizards", true, "(EE) Failed to add group wizards\r\n"},
    };
    for (const Case& c : cases)
    {
        Outcome outcome = Run(c.line);
        EXPECT_EQ(outcome.result, c.result) << c.line;
        EXPECT_EQ(outcome.output, c.output) << c.line;
    }
    // The message leaves out the value of this property, but the value is stored in full.
    EXPECT_EQ(CVRTString(vrtGetPropertyString(u"bugrep_mysql_pwd", u"")), CVRTString(u"s3cret"));
    EXPECT_EQ(vrtGetPropertyInt32(u"answer", 0), -1);

    // A line that is not text is refused, and the console goes on.
    VRTVARIANT number;
    number.SetInt32(5);
    // A console without a user stands for the server's own console.
    CVRTConsole console(nullptr, 0, CVRTString(), nullptr);
    transcript.Take();
    VRTVARIANT out = console.Execute(number);
    EXPECT_EQ(out.type, VRT_VT_BOOL);
    EXPECT_TRUE(out.value.b);
    EXPECT_EQ(transcript.Take(), "(!!) Only Unicode instructions are supported.\r\n");
}

TEST_F(ConsoleTest, ConfigurationBuildsZonesUsersGroupsAndListeners)
{
    struct Step
    {
        const char* line;
        const char* output;
    };
    // The steps build on each other. User numbers go upwards: "late" asks for 2, which is free,
    // but gets 6, one past the 5 given to "anonymous". Task words match by prefix, so "zonex
    // chatter mgr console" gives 0x01 + 0x04 + 0x08 + 0x20 = 0x2d. Setting an authority's group
    // rights drops 0x08, so 127 (0x7f) becomes 0x77.
    const Step steps[] = {
        {"home vrt", "(!!) Designated vrt as home zone\r\n"},
        {"home other", "(EE) The home zone has already been set to 'vrt'. It cannot be changed.\r\n"},
        {"user 0 vrtroot rootpw . 0 -", "(!!) Added user vrtroot:. (0)\r\n"},
        {"user 5 anonymous null . 1 guest-account", "(!!) Added user anonymous:. (5)\r\n"},
        {"user 2 late pw vrt 0 -", "(!!) Added user late:vrt (6)\r\n"},
        {"user 0 late pw vrt 0 -", "(EE) Failed to add user late\r\n"},
        // "cons" is the console task; a lifetime of -1 never expires; the home zone listens.
        {"auth 0 0 vrt localhost 2 0 -1 none cons",
         "(!!) Added auth for zone 'vrt' Proto = UDP Port = 0 Tasks = 0x20\r\n"
         "(!!) Added listener Proto = UDP Port = 0 Tasks = 0x20\r\n"},
        {"auth 0 0 lobby.vrt localhost 1 0 600 none zonex chatter mgr console",
         "(!!) Added auth for zone 'lobby.vrt' Proto = TCP Port = 0 Tasks = 0x2d\r\n"},
        {"listen 1", "(!!) Added listener Proto = TCP Port = 0 Tasks = 0x2d\r\n"},
        {"group admins", "(!!) Added group admins (1)\r\n"},
        {"groupmember admins 6", "(!!) Added user 6 to group admins\r\n"},
        {"zonegroupperm lobby.vrt\t47 admins",
         "(!!) Set zone 'lobby.vrt' permissions 0x0000002f for group 'admins'\r\n"},
        {"zonegroupperm nowhere 47 admins",
         "(EE) Could not execute zonegroupperm command; group 'admins' or zone 'nowhere' is non-existent\r\n"},
        {"authgroupperm 1 127 admins", "(!!) Set authority 1 permissions 0x00000077 for group 'admins'\r\n"},
        {"authgroupperm 1 7 admins", "(!!) Set authority 1 permissions 0x00000007 for group 'admins'\r\n"},
        {"authgroupperm 1 7 nobody",
         "(EE) Could not execute authgroupperm command; group 'nobody' or authority 1 is non-existent\r\n"},
        {"plugingroupperm nothing 1 admins",
         "(EE) Could not execute plugingroupperm command; group 'admins' or plug-in 'nothing' is non-existent\r\n"},
    };
    // New listeners log their port between the console's lines.
    auto consoleLines = [](const std::string& text) {
        std::string kept;
        size_t start = 0;
        while (start < text.size())
        {
            size_t end = text.find('\n', start);
            // The end is one past the line break, so the break stays with its line; a last line
            // without one runs to the end of the text.
            end = end == std::string::npos ? text.size() : end + 1;
            std::string line = text.substr(start, end - start);
            // A result other than 0 means that the line does not begin with this text, so it is
            // kept. Such lines carry a port number chosen by the system and could not be compared.
            if (line.find("(II) listening on port") != 0)
                kept += line;
            start = end;
        }
        return kept;
    };
    for (const Step& step : steps)
        EXPECT_EQ(consoleLines(Run(step.line).output), step.output) << step.line;

    CVRTAuthority* console = vrtAuthorityFind(0);
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->GetTasks(), static_cast<uint32_t>(VRT_TASK_CONSOLE));
    EXPECT_EQ(console->GetLifetime(), VRT_LIFETIME_FOREVER);
    // Even a time far in the future does not end an authority with the lifetime -1.
    EXPECT_FALSE(console->IsExpired(vrtServerGetTime() + 100000000));
    // This listener came with the authority of the home zone. The TCP one below belongs to another
    // zone and had to be asked for with "listen".
    EXPECT_NE(vrtServerGetListener(VRT_PROTOCOL_UDP, 0), nullptr);
    EXPECT_NE(vrtServerGetListener(VRT_PROTOCOL_TCP, 0), nullptr);
    EXPECT_EQ(CVRTString(vrtServerGetHomeZone()), CVRTString(u"vrt"));

    // Group rights: the zone without create, the sub-zone factory with everything.
    CVRTZone* lobby = vrtZoneFindExact(u"lobby.vrt");
    ASSERT_NE(lobby, nullptr);
    CVRTGroup* admins = vrtGroupFind(u"admins");
    uint32_t rights = 0;
    ASSERT_TRUE(vrtPermissionLookup(lobby, admins, &rights));
    // The line gave 47, which is 0x2f. Without the create right 0x08, the zone itself keeps 0x27,
    // while the factory for sub-zones gets the full value.
    EXPECT_EQ(rights, 0x27u);
    ASSERT_TRUE(vrtPermissionLookup(lobby->GetSubZoneFactory(), admins, &rights));
    EXPECT_EQ(rights, 0x2Fu);

    CVRTUser* anonymous = vrtGetAnonymousUser();
    ASSERT_NE(anonymous, nullptr);
    EXPECT_TRUE(anonymous->CheckPassword(u""));
    EXPECT_EQ(anonymous->GetFlag(), 1);
    EXPECT_EQ(anonymous->GetExtraText(), CVRTString(u"guest-account"));
}

TEST_F(ConsoleTest, OnlyTheExactWordNullIsTheEmptyPassword)
{
    Run("user 0 plain null . 0 -");
    // Command words match by prefix, but this password must not: "nullify42" begins with "null"
    // and is still taken as it stands.
    Run("user 0 tricky nullify42 . 0 -");
    CVRTUser* plain = vrtUserFind(0);
    CVRTUser* tricky = vrtUserFind(1);
    ASSERT_TRUE(plain && tricky);
    EXPECT_TRUE(plain->CheckPassword(u""));
    EXPECT_FALSE(tricky->CheckPassword(u""));
    EXPECT_TRUE(tricky->CheckPassword(u"nullify42"));
}

TEST_F(ConsoleTest, FieldsLongerThanTheirRoomAreCutNeverOverrun)
{
    ConfigureBase();
    // Far longer than any field, and repeated sixteen times per line, so every value that a
    // command reads has to be cut.
    const std::string huge(5000, 'w');
    const char* words[] = {"home",          "loadplugin",    "interface",       "user", "groupmember", "group",
                           "zonegroupperm", "authgroupperm", "plugingroupperm", "auth", "listen",      "propstring",
                           "propnumber",    "catalog"};
    for (const char* word : words)
    {
        std::string line = std::string(word) + " " + huge;
        for (int i = 0; i < 15; ++i)
            line += " " + huge;
        Outcome outcome = Run(line);
        EXPECT_TRUE(outcome.result) << word;
        EXPECT_FALSE(outcome.output.empty()) << word;
        // A message that still ends with its line break was not cut off in the middle by the long
        // values put into it.
        EXPECT_EQ(outcome.output.substr(outcome.output.size() - 2), "\r\n") << word;
    }
    // The zone name takes at most 512 characters: the rest of the word stops the scan.
    Outcome zone = Run("zonegroupperm " + std::string(600, 'z') + " 1 admins");
    // Of the 600 letters 512 are taken as the zone name. The other 88 stand where the number is
    // expected, so the scan stops with one value read.
    EXPECT_EQ(zone.output, "(EE) Could not read zonegroupperm command; parameter count is less than 3 (Count = 1)\r\n");
}

TEST_F(ConsoleTest, RemoteAdministratorsActOnlyWithinTheirRights)
{
    ConfigureBase();
    CVRTUser* root = vrtGetRootUser();
    // The administrator is number 2 because the base configuration adds the root user and the
    // anonymous user first.
    CVRTUser* admin = User(2);
    ASSERT_TRUE(root && admin);

    // Rights are tested before the values are read.
    EXPECT_EQ(RunAs(admin, "user").output, "(EE) Access denied.\r\n");
    // Nothing has been granted to "admins" yet, so any line that needs a right on the manager
    // authority must fail here.
    EXPECT_EQ(RunAs(admin, "group staff").output, "(EE) Access denied.\r\n");
    EXPECT_EQ(RunAs(admin, "propstring a b").output, "(EE) Access denied.\r\n");
    EXPECT_EQ(RunAs(admin, "listen 0").output, "(EE) Access denied.\r\n");
    EXPECT_EQ(RunAs(admin, "catalog 0 1").output, "(EE) Access denied.\r\n");
    EXPECT_EQ(RunAs(admin, "zonegroupperm vrt 127 admins").output, "(EE) Access denied.\r\n");

    // Group setters never give the create right on an authority itself; it comes from a
    // direct grant (or from having made the authority).
    Run("authgroupperm 0 63 admins");
    // The group setter turned 63 (0x3f) into 0x37, which lacks 0x08, and making a group needs that
    // bit.
    EXPECT_EQ(RunAs(admin, "group staff").output, "(EE) Access denied.\r\n");
    // Setting the permission directly keeps all of 63, including 0x08. The same line that was just
    // refused then succeeds.
    vrtPermissionSet(vrtAuthorityFind(0), vrtGroupFind(u"admins"), 63);
    EXPECT_EQ(RunAs(admin, "group staff").output, "(!!) Added group staff (3)\r\n");
    EXPECT_EQ(RunAs(admin, "groupmember staff 2").output, "(!!) Added user 2 to group staff\r\n");

    // The server's own folders and the root user's name stay with the configuration, whatever
    // rights on the manager authority say.
    const char* reserved[] = {"propstring content_root /", "propnumber content_root 1", "propstring data_folder /etc",
                              "user 0 vrtroot mine . 0 -"};
    for (const char* line : reserved)
        EXPECT_EQ(RunAs(admin, line).output, "(EE) Access denied.\r\n") << line;
    // The default of null comes back, which shows that the refused lines stored nothing, not even
    // a number under this name.
    EXPECT_EQ(vrtGetPropertyString(u"content_root", nullptr), nullptr);
    EXPECT_EQ(RunAs(root, "propstring content_root /srv").output, "(!!) Property 'content_root' set to '/srv'\r\n");

    // The root user may listen and catalogue, but the home zone and plug-ins stay the
    // server console's.
    EXPECT_EQ(RunAs(root, "home elsewhere").output, "(EE) Access denied.\r\n");
    EXPECT_EQ(RunAs(root, "loadplugin p /tmp/p.so").output, "(EE) Access denied.\r\n");
    EXPECT_EQ(RunAs(admin, "home elsewhere").output, "(EE) Access denied.\r\n");
    // The home zone's listener exists already; the table hands it back with a warning.
    std::string listened = RunAs(root, "listen 0").output;
    const std::string added = "(!!) Added listener Proto = UDP Port = 0 Tasks = 0x7f\r\n";
    // The output may start with the warning, so only its end is compared. Without this check a
    // shorter output would make the subtraction below wrap around.
    ASSERT_GE(listened.size(), added.size());
    EXPECT_EQ(listened.substr(listened.size() - added.size()), added);
    EXPECT_EQ(RunAs(root, "catalog 0 1").output, "(!!) Cataloging 'none'\r\n");
}

TEST_F(ConsoleTest, AuthGivesItsCreatorTheParentsRightsOnWhatItMade)
{
    ConfigureBase();
    // Both grants pass through the group setters, which hold 0x08 back from the zone and the
    // authority themselves. The full 63 reaches the zone's factories, and those are what decide
    // whether something new may be made below it.
    Run("zonegroupperm vrt 63 admins");
    Run("authgroupperm 0 63 admins");
    CVRTUser* admin = User(2);
    EXPECT_EQ(RunAs(admin, "auth 0 0 game.vrt host 1 7001 600 - chat").output,
              "(!!) Added auth for zone 'game.vrt' Proto = TCP Port = 7001 Tasks = 0x04\r\n");
    CVRTZone* game = vrtZoneFindExact(u"game.vrt");
    ASSERT_NE(game, nullptr);
    uint32_t rights = 0;
    ASSERT_TRUE(vrtPermissionLookup(game, admin, &rights));
    // For 63 this works out as 0x37: the create right 0x08 is taken off, and 0x10, which the
    // expression adds, was already there. The factories and the new authority get the full 63.
    EXPECT_EQ(rights, (63u & ~0x08u) | 0x10u);
    ASSERT_TRUE(vrtPermissionLookup(game->GetSubZoneFactory(), admin, &rights));
    EXPECT_EQ(rights, 63u);
    ASSERT_TRUE(vrtPermissionLookup(game->GetAuthorityFactory(), admin, &rights));
    EXPECT_EQ(rights, 63u);
    ASSERT_TRUE(vrtPermissionLookup(game->FindAuthority(VRT_TASK_CHAT, 0), admin, &rights));
    EXPECT_EQ(rights, 63u);

    // A user without rights on the parent's factories may not make zones, nor zones at the
    // top level, which have no parent to hold rights on.
    CVRTUser* anonymous = vrtGetAnonymousUser();
    EXPECT_EQ(RunAs(anonymous, "auth 0 0 other.vrt host 1 7002 600 - chat").output, "(EE) Access denied.\r\n");
    EXPECT_EQ(RunAs(admin, "auth 0 0 toplevel host 1 7003 600 - chat").output, "(EE) Access denied.\r\n");
    // A refused line must leave no half-made zone behind.
    EXPECT_EQ(vrtZoneFindExact(u"other.vrt"), nullptr);
}

// Follows one administrator who may make zones but whose content folders must lie below the
// property "content_root". The paths are tried without a root, then with paths that lead out of
// it, and last with one that stays inside.
TEST_F(ConsoleTest, RemoteContentFoldersStayInsideTheContentRoot)
{
    ConfigureBase();
    Run("zonegroupperm vrt 63 admins");
    Run("authgroupperm 0 63 admins");
    CVRTUser* admin = User(2);
    namespace fs = std::filesystem;
    fs::path root = fs::temp_directory_path() / ("vrt_console_root_" + std::to_string(getpid()));
    // Removes what an earlier run with the same process number may have left.
    fs::remove_all(root);
    fs::create_directories(root / "maps");
    // By name this entry is inside the root, but it leads outside, so a check of the text of the
    // path alone would accept it.
    fs::create_symlink("/etc", root / "escape");
    const std::string refused = "(EE) Content path '%' is outside the content root\r\n";
    // Puts the refused path in place of the "%", because the message repeats the path just as it
    // was typed.
    auto refusal = [&](const std::string& path) {
        std::string text = refused;
        return text.replace(text.find('%'), 1, path);
    };

    // Without a content root nothing is served remotely.
    EXPECT_EQ(RunAs(admin, "auth 0 0 a.vrt host 1 7001 600 maps content").output, refusal("maps"));

    Run("propstring content_root " + root.string());
    // These cover climbing with "..", an absolute path, the link itself, a folder behind the link,
    // climbing out of a folder that does exist, and a backslash used as a separator.
    const char* outside[] = {"../..", "/etc", "escape", "escape/ssl", "maps/../../x", "\\etc"};
    for (const char* path : outside)
        EXPECT_EQ(RunAs(admin, std::string("auth 0 0 a.vrt host 1 7001 600 ") + path + " content").output,
                  refusal(path))
            << path;
    // None of the refusals made the zone, so the accepted line below starts from nothing.
    EXPECT_EQ(vrtZoneFindExact(u"a.vrt"), nullptr);

    EXPECT_EQ(RunAs(admin, "auth 0 0 a.vrt host 1 7001 600 maps content").output,
              "(!!) Added auth for zone 'a.vrt' Proto = TCP Port = 7001 Tasks = 0x02\r\n");
    CVRTZone* a = vrtZoneFindExact(u"a.vrt");
    ASSERT_NE(a, nullptr);
    // The stored path is the resolved one. The expected path is resolved as well, since the
    // temporary folder may itself be reached through a link.
    EXPECT_EQ(std::string(a->GetContentPath().GetString8()), fs::canonical(root / "maps").string());

    // An authority that serves no content keeps no folder; the server console is trusted.
    RunAs(admin, "auth 0 0 b.vrt host 1 7002 600 /etc chat");
    ASSERT_NE(vrtZoneFindExact(u"b.vrt"), nullptr);
    EXPECT_TRUE(vrtZoneFindExact(u"b.vrt")->FindAuthority(VRT_TASK_CHAT, 0)->GetContentPath().IsEmpty());
    Run("auth 0 0 c.vrt host 1 7003 600 /srv/anything content");
    ASSERT_NE(vrtZoneFindExact(u"c.vrt"), nullptr);
    EXPECT_EQ(vrtZoneFindExact(u"c.vrt")->GetContentPath(), CVRTString(u"/srv/anything"));
    fs::remove_all(root);
}

// Follows one console into a plug-in and out again. While it is connected, ordinary lines go to
// the plug-in and the console does not read them as commands.
TEST_F(ConsoleTest, APlugInTakesTheLinesUntilASessionEndingWord)
{
    ConfigureBase();
    EXPECT_EQ(Run(std::string("loadplugin alpha ") + PLUGIN_PATH_ALPHA).output,
              std::string("(!!) Loaded plug-in 'alpha' from '") + PLUGIN_PATH_ALPHA + "'\r\n");
    EXPECT_EQ(Run("loadplugin broken /nonexistent/broken.so").output,
              "(EE) Failed to load plug-in from '/nonexistent/broken.so'\r\n");

    CVRTPlugIn* alpha = vrtServerGetPlugIn(u"alpha");
    ASSERT_NE(alpha, nullptr);
    CVRTUser* admin = User(2);
    // One console object is kept for the whole test, because the connection to the plug-in is part
    // of its state.
    CVRTConsole console(admin, 9, CVRTString(u"vrt"), nullptr);
    EXPECT_EQ(RunOn(console, "interface alpha", transcript).output, "(EE) Access denied\r\n");
    // The right is looked up when the line runs, so the open console profits from it at once.
    Run("plugingroupperm alpha 1 admins");
    EXPECT_EQ(RunOn(console, "interface alpha", transcript).output, "(II) Now interfacing with plug-in 'alpha'\r\n");
    EXPECT_EQ(console.GetPlugIn(), alpha);
    // Saved now, because the test needs the number after the console has left the plug-in.
    uint32_t connection = console.GetConnection();
    EXPECT_NE(connection, 0u);

    // The base plug-in answers true for a connected console, whatever the line.
    Outcome passed = RunOn(console, "group x", transcript);
    EXPECT_TRUE(passed.result);
    EXPECT_EQ(passed.output, "");
    // No group was made, so the line did not reach the console's own commands.
    EXPECT_EQ(vrtGroupFind(u"x"), nullptr);

    Outcome left = RunOn(console, "Bye for now", transcript);
    // While connected, a session-ending word leaves just the plug-in and answers true. Said again
    // at the end of the test, without a plug-in, such a word answers false.
    EXPECT_TRUE(left.result);
    EXPECT_EQ(left.output, "(!!) Disconnected from plug-in.\r\n");
    EXPECT_EQ(console.GetPlugIn(), nullptr);
    // The plug-in no longer knows this number, so the console's leaving was recorded on both
    // sides.
    EXPECT_FALSE(alpha->Disconnect(connection, 0));
    EXPECT_FALSE(RunOn(console, "quit", transcript).result);
}

TEST_F(ConsoleTest, AConsoleGoneOrAPlugInUnloadedLeavesNothingDangling)
{
    ConfigureBase();
    Run(std::string("loadplugin alpha ") + PLUGIN_PATH_ALPHA);
    CVRTPlugIn* alpha = vrtServerGetPlugIn(u"alpha");
    uint32_t connection = 0;
    {
        CVRTConsole console(nullptr, 0, CVRTString(), nullptr);
        RunOn(console, "interface alpha", transcript);
        // Copied out because the console is destroyed at the end of this block, while its number
        // is still checked afterwards.
        connection = console.GetConnection();
    }
    // The plug-in no longer lists the console.
    EXPECT_FALSE(alpha->Disconnect(connection, 0));

    // The server console interfaced with a plug-in that is then unloaded reads its own lines
    // again.
    Run("interface alpha");
    vrtServerUnloadAllPlugins();
    // The line is read as a command again. The number is 3 because the base configuration made two
    // groups.
    EXPECT_EQ(Run("group after").output, "(!!) Added group after (3)\r\n");
}

TEST_F(ConsoleTest, AUsersConsolesCloseWithTheSessionTheyWereOpenedThrough)
{
    ConfigureBase();
    CVRTUser* admin = User(2);
    CVRTUser* anonymous = vrtGetAnonymousUser();
    // Sessions made with null arguments have no network connection behind them. Here they serve
    // just to tell apart through which session a console was opened.
    CVRTNetResponder first(nullptr, nullptr);
    CVRTNetResponder second(nullptr, nullptr);

    // Another user takes over the session: the earlier user's console there closes.
    first.SetUser(admin);
    admin->OpenOnlyConsole(vrtNextConsoleID(), CVRTString(u"vrt"), &first);
    // One console is already open, so this call is refused even though it comes through another
    // session. AddConsole below has no such limit and brings the count to 2.
    EXPECT_THROW(admin->OpenOnlyConsole(vrtNextConsoleID(), CVRTString(u"vrt"), &second), CVRTException);
    admin->AddConsole(1000, CVRTString(u"vrt"), &second);
    EXPECT_EQ(admin->GetConsoleCount(), 2u);
    first.SetUser(anonymous);
    // The console opened through the second session stays, because the change of user concerned
    // the first session.
    EXPECT_EQ(admin->GetConsoleCount(), 1u);

    // A reset closes the current user's consoles of that session only.
    second.SetUser(admin);
    second.ResetSession();
    EXPECT_EQ(admin->GetConsoleCount(), 0u);
    // After the reset the session is not without a user but belongs to the anonymous one.
    EXPECT_EQ(second.GetUser(), anonymous);
}

TEST_F(ConsoleTest, ConfigurationFileRunsLineByLine)
{
    namespace fs = std::filesystem;
    fs::path file = fs::temp_directory_path() / ("vrt_console_conf_" + std::to_string(getpid()) + ".cfg");
    {
        // Binary mode writes the line ends exactly as given, so the file holds both "\r\n" and
        // "\n" on any platform.
        std::ofstream out(file, std::ios::binary);
        out << "# The test server\n\n";
        out << "home vrt\r\n";
        out << "\n# Users\n";
        out << "user 0 vrtroot rootpw . 0 -\n";
        // A comment longer than a line: its tail beyond 1023 bytes runs as a line of its own.
        out << "#" << std::string(1022, '-') << "group spill\n";
        // The last line has no line break and must still run.
        out << "group last";
    }
    transcript.Take();
    vrtResetLastError();
    vrtLoadConf(Utf16(file.string()).c_str());
    // Empty lines and short comments print nothing. The rest of the long comment does make a
    // group, which is why "last" gets number 2.
    EXPECT_EQ(transcript.Take(), "(!!) Designated vrt as home zone\r\n"
                                 "(!!) Added user vrtroot:. (0)\r\n"
                                 "(!!) Added group spill (1)\r\n"
                                 "(!!) Added group last (2)\r\n"
                                 "(II) conf file parsed; server is ready\r\n");
    EXPECT_EQ(vrtGetLastError(), 0);
    fs::remove(file);

    // The file has just been removed, so this load finds nothing to open and reports it both in
    // the log and as the last error.
    vrtLoadConf(Utf16(file.string()).c_str());
    EXPECT_EQ(transcript.Take(), "(EE) could not open conf file; server is idle\r\n");
    EXPECT_EQ(vrtGetLastError(), VRT_ERR_ACCESS_DENIED);
}

namespace
{

// Copies the packet's raw bytes and then deletes it, so the caller hands the packet over and must
// not use it again.
Bytes Sent(CVRTPacket* packet)
{
    Bytes bytes(packet->GetRawPacket(), packet->GetRawPacket() + packet->GetPacketSize());
    delete packet;
    return bytes;
}

// Builds the expected bytes of a text value: the type, the length in bytes, then two bytes per
// character with the low one first, and a closing zero character that counts in the length. For
// "ab" the length is 2 * (2 + 1) = 6. The zero high bytes are right for ASCII text.
Bytes TextVariant(const std::string& text)
{
    Bytes out = U32(VRT_VT_STRING);
    Append(out, U32(static_cast<uint32_t>(2 * (text.size() + 1))));
    for (char c : text)
    {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(0);
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

// A boolean follows the same layout with a length of 1 and a single byte.
Bytes BoolVariant(bool value)
{
    Bytes out = U32(VRT_VT_BOOL);
    Append(out, U32(1));
    out.push_back(value ? 1 : 0);
    return out;
}

// Talks to a console through the UDP listener that the home zone's authority brought with it.
// There is no login as a user, so the session is the anonymous one and the rights of the group
// "guests" apply.
class RemoteConsoleTest : public ConsoleTest
{
protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        ConfigureBase();
        CVRTNetListener* listener = vrtServerGetListener(VRT_PROTOCOL_UDP, 0);
        ASSERT_NE(listener, nullptr);
        port = listener->GetBoundPort();
        // Guests (the anonymous user) may open consoles on the home zone and run lines.
        Run("authgroupperm 0 5 guests");
    }
    // Reads just the first packet that comes back. A command that prints something sends its
    // output first, so the test has to fetch the final result with another call to Next.
    Reply Ask(const Bytes& request)
    {
        peer.SendTo(port, request);
        Reply reply;
        EXPECT_TRUE(peer.Next(reply));
        return reply;
    }
    uint32_t Login(const char16_t* zone = u"vrt")
    {
        Reply reply = Ask(Sent(vrtBuildConsoleLoginRequest(CVRTString(zone))));
        EXPECT_EQ(reply.type, VRT_PACKET_REPLY);
        EXPECT_EQ(reply.purpose, static_cast<uint32_t>(VRT_PURPOSE_CONSOLE_LOGIN));
        EXPECT_EQ(reply.data.size(), 4u);
        // Puts the console number together from four bytes, lowest first: 5, 1, 0, 0 gives 5 + 256
        // = 261. A reply of another size gives 0, after the failure has been recorded above.
        return reply.data.size() == 4 ? reply.data[0] | reply.data[1] << 8 | reply.data[2] << 16 | reply.data[3] << 24
                                      : 0;
    }
    Bytes Command(uint32_t id, const char* line)
    {
        return Sent(vrtBuildConsoleCommandRequest(CVRTString(u"vrt"), id, CVRTString(line)));
    }
    // An error reply repeats the purpose of the request and carries nothing but the code.
    static void ExpectError(const Reply& reply, uint32_t purpose, uint32_t code)
    {
        EXPECT_EQ(reply.type, VRT_PACKET_ERROR);
        EXPECT_EQ(reply.purpose, purpose);
        EXPECT_EQ(reply.data, U32(code));
    }

    uint16_t port = 0;
    UdpPeer peer;
};

} // namespace

TEST_F(RemoteConsoleTest, OutputComesBackAsNotificationsBeforeTheReply)
{
    uint32_t id = Login();
    EXPECT_NE(id, 0u);
    // The user already has an open console, so a second login is refused and the first console
    // goes on working.
    ExpectError(Ask(Sent(vrtBuildConsoleLoginRequest(CVRTString(u"vrt")))), VRT_PURPOSE_CONSOLE_LOGIN,
                VRT_ERR_CONSOLE_EXISTS);

    Reply echo = Ask(Command(id, "group staff"));
    EXPECT_EQ(echo.type, VRT_PACKET_REPLY);
    EXPECT_EQ(echo.purpose, static_cast<uint32_t>(VRT_PURPOSE_CONSOLE_COMMAND));
    EXPECT_EQ(echo.zone, u"vrt");
    Bytes expected = U32(id);
    Append(expected, TextVariant("(EE) Access denied.\r\n"));
    EXPECT_EQ(echo.data, expected);
    // The second packet has the same purpose and console number as the first. The two are told
    // apart by the type of the value: text for output, boolean for the result.
    Reply result;
    ASSERT_TRUE(peer.Next(result));
    expected = U32(id);
    Append(expected, BoolVariant(true));
    EXPECT_EQ(result.purpose, static_cast<uint32_t>(VRT_PURPOSE_CONSOLE_COMMAND));
    EXPECT_EQ(result.data, expected);

    // A session-ending word answers false and leaves the console open.
    Reply quit = Ask(Command(id, "QUIT"));
    expected = U32(id);
    Append(expected, BoolVariant(false));
    EXPECT_EQ(quit.data, expected);
    Reply again = Ask(Command(id, "\n"));
    expected = U32(id);
    Append(expected, BoolVariant(true));
    EXPECT_EQ(again.data, expected);
    // Neither of the two lines printed anything, so there was one packet for each and none may be
    // left over.
    EXPECT_TRUE(peer.Quiet());
}

// Goes through the checks from the outside in: the zone, its console authority, the console
// number, the form of the data, and the rights. The console opened in between survives all the
// refused requests.
TEST_F(RemoteConsoleTest, RequestsAreCheckedInOrder)
{
    Run("auth 0 0 plain.vrt host 1 7100 600 - chat");
    ExpectError(Ask(Sent(vrtBuildConsoleLoginRequest(CVRTString(u"nowhere")))), VRT_PURPOSE_CONSOLE_LOGIN,
                VRT_ERR_ZONE_NOT_FOUND);
    ExpectError(Ask(Sent(vrtBuildConsoleLoginRequest(CVRTString(u"plain.vrt")))), VRT_PURPOSE_CONSOLE_LOGIN,
                VRT_ERR_NO_TASK_AUTHORITY);
    uint32_t id = Login();

    ExpectError(Ask(Command(id + 1, "group staff")), VRT_PURPOSE_CONSOLE_COMMAND, VRT_ERR_CONSOLE_NOT_FOUND);
    // Two bytes are too few for the console number, which takes four. The logout request below has
    // no data at all and fails in the same way.
    ExpectError(Ask(Request(VRT_PURPOSE_CONSOLE_COMMAND, {1, 2}, u"vrt")), VRT_PURPOSE_CONSOLE_COMMAND,
                VRT_ERR_READ_PAST_END);
    ExpectError(Ask(Request(VRT_PURPOSE_CONSOLE_LOGOUT, {}, u"vrt")), VRT_PURPOSE_CONSOLE_LOGOUT,
                VRT_ERR_READ_PAST_END);
    // A string without its terminator inside the data.
    Bytes cut = U32(id);
    Append(cut, U32(VRT_VT_STRING));
    Append(cut, U32(4));
    Append(cut, {'g', 0, 'r', 0});
    ExpectError(Ask(Request(VRT_PURPOSE_CONSOLE_COMMAND, cut, u"vrt")), VRT_PURPOSE_CONSOLE_COMMAND,
                VRT_ERR_READ_PAST_END);

    // Running lines needs the write right; opening a console only connect.
    Run("authgroupperm 0 1 guests");
    // The console was opened while the group still had the write right, and the command is refused
    // all the same, so rights are tested again with every command.
    ExpectError(Ask(Command(id, "group staff")), VRT_PURPOSE_CONSOLE_COMMAND, VRT_ERR_ACCESS_DENIED);

    // A wrong number closes nothing; the request with the right number still succeeds afterwards.
    ExpectError(Ask(Sent(vrtBuildConsoleLogoutRequest(CVRTString(u"vrt"), id + 1))), VRT_PURPOSE_CONSOLE_LOGOUT,
                VRT_ERR_CONSOLE_NOT_FOUND);
    Reply closed = Ask(Sent(vrtBuildConsoleLogoutRequest(CVRTString(u"vrt"), id)));
    EXPECT_EQ(closed.type, VRT_PACKET_REPLY);
    EXPECT_EQ(closed.purpose, static_cast<uint32_t>(VRT_PURPOSE_CONSOLE_LOGOUT));
    EXPECT_TRUE(closed.data.empty());
    // The console is gone from the user too, so the next login fails for lack of the connect right
    // and not because a console exists.
    EXPECT_EQ(vrtGetAnonymousUser()->GetConsoleCount(), 0u);

    Run("authgroupperm 0 0 guests");
    ExpectError(Ask(Sent(vrtBuildConsoleLoginRequest(CVRTString(u"vrt")))), VRT_PURPOSE_CONSOLE_LOGIN,
                VRT_ERR_ACCESS_DENIED);
}

// Checks that "catalog" puts its result on the authority some time after the line has returned,
// and that subfolders are left out unless a third value asks for them.
TEST_F(ConsoleTest, CatalogBuildsTheAuthoritysFolderRecursiveOnlyWhenAsked)
{
    namespace fs = std::filesystem;
    fs::path root = fs::temp_directory_path() / ("vrt_console_catalog_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "sub");
    std::ofstream(root / "a.txt") << "abc";
    std::ofstream(root / "sub" / "b.txt") << "def";
    Run("auth 0 0 vrt localhost 1 7000 -1 " + root.string() + " content");
    CVRTAuthority* authority = vrtAuthorityFind(0);
    ASSERT_NE(authority, nullptr);

    EXPECT_EQ(Run("catalog 0 1").output, "(!!) Cataloging '" + root.string() + "'\r\n");
    // The message comes before the catalogue is ready, so the test polls until there is some text.
    ASSERT_TRUE(Eventually([&] { return !authority->GetCatalog().IsEmpty(); }));
    EXPECT_FALSE(authority->GetCatalogFlag());
    // Flag 1 asks for names alone. The file in the subfolder is missing because the line had no
    // third value.
    EXPECT_EQ(authority->GetCatalog(), CVRTString("1,\"a.txt\""));

    Run("catalog 0 1 1");
    // Waiting for any text would not do here, since the catalogue of the first run is still there.
    // The name from the subfolder can only come from the new run.
    ASSERT_TRUE(Eventually([&] { return authority->GetCatalog().Find(CVRTString("b.txt")) >= 0; }));
    EXPECT_TRUE(authority->GetCatalogFlag());
    // Cataloguing is stopped before the folder is removed, so that no work on it is still going
    // on.
    authority->StopCatalog();
    fs::remove_all(root);
}
