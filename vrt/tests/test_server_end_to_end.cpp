// The server as administrators run it: the host program reads a configuration file (home
// zone, the built-in users, groups, permissions, authorities for every task, a TCP and a UDP
// listener, the report store), then clients over TCP and over UDP log in, list zones,
// download, submit and query crash reports, chat, open a remote console, and the host stops
// cleanly on SIGTERM.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "server_test_support.h"

using namespace servertest;

namespace
{

namespace fs = std::filesystem;

// Takes ownership of the packet: its raw bytes are copied out before it is deleted, so callers can
// pass a builder's result straight in and must not keep the pointer. A null packet fails the test
// without ending it, and empty bytes are returned.
Bytes Sent(CVRTPacket* packet)
{
    EXPECT_NE(packet, nullptr);
    if (!packet)
        return {};
    Bytes bytes(packet->GetRawPacket(), packet->GetRawPacket() + packet->GetPacketSize());
    delete packet;
    return bytes;
}

// Encodes the text as the tests expect it on the wire: two bytes per UTF-16 unit, low byte first,
// then a two-byte zero. "pat" becomes 70 00 61 00 74 00 00 00, eight bytes.
Bytes Text(const std::u16string& text)
{
    Bytes out;
    for (char16_t c : text)
        Append(out, {uint8_t(c), uint8_t(c >> 8)});
    Append(out, {0, 0});
    return out;
}

// A port nobody listens on now, for the configuration file to name.
uint16_t FreePort(uint8_t protocol)
{
    // Binding to port 0 lets the system pick a free port. The probe has to be closed before the
    // host starts, since the host binds the same number itself.
    VRTSOCKET probe = vrtCreateSocketBound(protocol, kLoopback, 0);
    uint16_t port = vrtGetSocketPort(probe);
    close(probe);
    return port;
}

// One client, over either transport, that sends a request and reads what comes back.
class Client
{
public:
    virtual ~Client() = default;
    virtual void Send(const Bytes& request) = 0;
    virtual bool Next(Reply& reply) = 0;
    // Returns the next packet to arrive, whatever it is: nothing matches it to the request. A
    // notification that comes first is therefore taken as the answer, which the console step of
    // the test relies on. If nothing comes, the failure is recorded and a default Reply is
    // returned.
    Reply Ask(const Bytes& request)
    {
        Send(request);
        Reply reply;
        EXPECT_TRUE(Next(reply));
        return reply;
    }
};

class TcpClient : public Client
{
public:
    explicit TcpClient(uint16_t port) : m_peer(port) { EXPECT_TRUE(m_peer.Connected()); }
    void Send(const Bytes& request) override { EXPECT_TRUE(m_peer.Send(request)); }
    bool Next(Reply& reply) override { return m_peer.Next(reply); }

private:
    TcpPeer m_peer;
};

class UdpClient : public Client
{
public:
    explicit UdpClient(uint16_t port) : m_port(port) {}
    // Unlike the TCP client, sending checks nothing here; a lost request shows up only when Next
    // finds no answer.
    void Send(const Bytes& request) override { m_peer.SendTo(m_port, request); }
    bool Next(Reply& reply) override { return m_peer.Next(reply); }

private:
    uint16_t m_port;
    UdpPeer m_peer;
};

// The build folder: ctest names its stage folder; a test run by hand finds it above its own
// folder, as the build lays them out.
fs::path BuildFolder()
{
    // An unset and an empty variable are treated alike. The stage folder's parent is the build
    // folder: /b/stage gives /b.
    if (const char* stage = getenv("ZEL_STAGE_DIR"); stage && *stage)
        return fs::path(stage).parent_path();
    // The link is resolved to the test program's real path, then the file name and its folder are
    // dropped: /b/tests/prog gives /b.
    return fs::canonical("/proc/self/exe").parent_path().parent_path();
}

std::string HostProgram()
{
    return (BuildFolder() / "stage" / "vrtHost").string();
}

// A crash report in the store's text form: the first line of 23 values, the stack line and
// the module list.
std::string ReportText(const std::string& module)
{
    // Six values here, sixteen from the loop (1001 to 1016) and the player's address at the end
    // make up the 23.
    std::string text = "\"" + module + "\",\"1.0\",3221225477,4096,\"read\",4096";
    for (int i = 1; i <= 16; ++i)
        text += "," + std::to_string(1000 + i);
    return text + ",\"player@example.org\"\r\n1,2\r\n4194304,\"" + module + "\"";
}

// The host program on its own configuration file, its standard output collected.
class HostProcess
{
public:
    // True means only that the child was forked. If the exec then fails, the child exits with 127
    // and the pipe ends, so it is WaitFor that returns false.
    bool Start(const std::string& configuration)
    {
        std::string program = HostProgram();
        if (access(program.c_str(), X_OK) != 0)
            return false;
        int pipes[2];
        if (pipe(pipes) != 0)
            return false;
        m_pid = fork();
        if (m_pid == 0)
        {
            dup2(pipes[1], STDOUT_FILENO);
            close(pipes[0]);
            close(pipes[1]);
            execl(program.c_str(), program.c_str(), configuration.c_str(), static_cast<char*>(nullptr));
            // _exit rather than exit, so that the child does not run the test program's exit
            // handlers or flush its copy of the buffered output a second time.
            _exit(127);
        }
        // The parent must drop its copy of the write end. Otherwise read would never report the
        // end of the output after the host has gone, and WaitFor would sit out its whole minute.
        close(pipes[1]);
        m_output = pipes[0];
        return m_pid > 0;
    }
    // Reads the output until it holds the text (waiting generously).
    bool WaitFor(const std::string& text)
    {
        // One deadline covers the whole call, not each read. Text collected by earlier calls
        // counts too, so a line that has already been seen is found without reading.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (m_text.find(text) == std::string::npos)
        {
            if (!ReadableBefore(m_output, end))
                return false;
            char block[4096];
            ssize_t n = read(m_output, block, sizeof(block));
            if (n <= 0)
                return false;
            m_text.append(block, static_cast<size_t>(n));
        }
        return true;
    }
    // SIGTERM, then the exit status (-1 when it did not end in time).
    int Stop()
    {
        // Also makes a second call harmless, as when the destructor runs after a test has stopped
        // the host. Without this check, kill with -1 would signal every process the user is
        // allowed to signal.
        if (m_pid <= 0)
            return -1;
        kill(m_pid, SIGTERM);
        // 6000 polls of 10 ms give the host about a minute to end.
        for (int i = 0; i < 6000; ++i)
        {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid)
            {
                // Once reaped, the number may be given to another process, so it must not be
                // signalled again.
                m_pid = -1;
                // A death by signal is reported the way shells do it, for example 137 for SIGKILL
                // (9), so it cannot pass for a clean 0.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // SIGKILL cannot be caught, so the blocking wait that follows ends and leaves no zombie
        // behind.
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        return -1;
    }
    // A failed ASSERT leaves the test body early; stopping here keeps the host from outliving the
    // test. It also runs before TearDown deletes the folder that the host works in.
    ~HostProcess()
    {
        Stop();
        if (m_output >= 0)
            close(m_output);
    }
    // Holds only what WaitFor has read so far; anything the host prints later does not appear
    // here.
    const std::string& Output() const { return m_text; }

private:
    pid_t m_pid = -1;
    int m_output = -1;
    std::string m_text;
};

class EndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vrtInit();
        // The process number keeps test programs running at the same time apart; whatever an
        // earlier process with the same number left behind is removed first.
        folder = fs::temp_directory_path() / ("vrt_end_to_end_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "content");
        std::ofstream(folder / "content" / "map.txt", std::ios::binary) << "level one\n";
        tcpPort = FreePort(VRT_PROTOCOL_TCP);
        udpPort = FreePort(VRT_PROTOCOL_UDP);
        std::string content = (folder / "content").string();
        // The player's password stands in the file as its stored hash only.
        std::string playerHash;
        // A fatal failure in SetUp makes the test framework skip the test body, while TearDown
        // still runs.
        ASSERT_TRUE(CVRTUser::MakeStoredForm(u"playerpw", 1000, playerHash));
        // Closed, and so flushed, when SetUp returns; the tests start the host only after that and
        // find the file complete.
        std::ofstream conf(folder / "server.cfg");
        // The UDP line names ping alone, yet the tests expect the same answers over both
        // transports: the zone's services are not tied to the listener whose line lists them.
        conf << "# Game-services server of the end-to-end test\n"
                "\n"
                "home vrt\n"
                "user 0 vrtroot rootpw . 0 -\n"
                "user 0 anonymous null . 0 -\n"
             << "user 0 player " << playerHash
             << " vrt 0 -\n"
                "group players\n"
                "groupmember players 2\n"
                "# One authority for every task over TCP, and ping over UDP; both listen.\n"
             << "auth 0 0 vrt 127.0.0.1 1 " << tcpPort << " -1 " << content
             << " zone content chat mgr ping console errreport\n"
             << "auth 10 0 vrt 127.0.0.1 2 " << udpPort << " -1 none ping\n"
             << "zonegroupperm vrt 3 players\n"
                "authgroupperm 0 39 players\n"
                "# The report store: SQLite in the server's data folder.\n"
             << "propstring data_folder " << folder.string() << "\n"
             << "propstring bugrep_mysql_db reports.db\n"
             << "loadplugin vrtMySQL " << (BuildFolder() / "plugins" / "vrtMySQL.so").string() << "\n";
    }
    void TearDown() override
    {
        fs::remove_all(folder);
        vrtDestroy();
    }

    // The steps depend on their order, because the login decides what the listing shows and the
    // download may read. An ASSERT that fails in here ends only this helper; the calling test goes
    // on.
    void LogInListAndDownload(Client& client)
    {
        Reply login = client.Ask(
            Sent(vrtBuildLoginRequest(CVRTString(u"vrt"), CVRTString(u"player"), CVRTString(u"playerpw"), nullptr, 0)));
        EXPECT_EQ(login.type, VRT_PACKET_REPLY);
        EXPECT_EQ(login.purpose, static_cast<uint32_t>(VRT_PURPOSE_LOGIN));
        EXPECT_EQ(login.data, U32(600));

        // Players read "vrt" only; the top-level zone "." stays hidden.
        Reply zones = client.Ask(Sent(vrtBuildListZonesRequest(CVRTString(u"*."), 0)));
        // The whole reply is compared: four zero bytes, the zone's name in eight bytes and a
        // closing zero byte, 13 in all. One more visible zone would make it differ.
        Bytes listing = U32(0);
        Append(listing, Text(u"vrt"));
        listing.push_back(0);
        EXPECT_EQ(zones.purpose, static_cast<uint32_t>(VRT_PURPOSE_LIST_ZONES));
        EXPECT_EQ(zones.data, listing);

        Reply start = client.Ask(
            Sent(vrtBuildStartDownloadRequest(CVRTString(u"vrt"), 0, 0, 0, CVRTString(u"file:\\\\map.txt"))));
        EXPECT_EQ(start.type, VRT_PACKET_REPLY);
        EXPECT_EQ(start.purpose, static_cast<uint32_t>(VRT_PURPOSE_START_DOWNLOAD));
        Reply chunk = client.Ask(Request(VRT_PURPOSE_CONTENT_CHUNK, U64(0), u"vrt"));
        EXPECT_EQ(chunk.purpose, static_cast<uint32_t>(VRT_PURPOSE_CONTENT_CHUNK));
        // Twelve bytes precede the content, and "level one\n" is ten, so the first chunk holds the
        // whole file. This must be an ASSERT, as the next line slices from byte 12.
        ASSERT_EQ(chunk.data.size(), 12u + 10u);
        EXPECT_EQ(std::string(chunk.data.begin() + 12, chunk.data.end()), "level one\n");
        Reply done = client.Ask(Request(VRT_PURPOSE_END_TRANSFER, {}, u"vrt"));
        EXPECT_EQ(done.type, VRT_PACKET_REPLY);
    }

    // Submits a report, then finds it among the stored ones by its module and reads its row.
    void SubmitAndQueryReport(Client& client, const std::string& module)
    {
        std::string text = ReportText(module);
        Reply submitted = client.Ask(Sent(
            vrtBuildSubmitErrorReportRequest(CVRTString(u"vrt"), text.data(), static_cast<uint32_t>(text.size()))));
        EXPECT_EQ(submitted.type, VRT_PACKET_REPLY) << (submitted.data.size() == 4 ? submitted.data[0] : 0);
        EXPECT_EQ(submitted.purpose, static_cast<uint32_t>(VRT_PURPOSE_SUBMIT_ERROR_REPORT));

        // Both clients' reports end up in the same store, so each caller passes its own module
        // name; with a shared one the second query would count 2 rows instead of 1.
        std::string filter = "Module = \"" + module + "\"";
        Reply query = client.Ask(Sent(vrtBuildQueryErrorReportsRequest(CVRTString(u"vrt"), VRT_ROW_ID | VRT_ROW_MODULE,
                                                                       CVRTString(filter.c_str()))));
        EXPECT_EQ(query.type, VRT_PACKET_REPLY);
        EXPECT_EQ(query.data, U32(1));
        Reply row = client.Ask(Request(VRT_PURPOSE_ERROR_REPORT_ROW, U32(0), u"vrt"));
        EXPECT_EQ(row.purpose, static_cast<uint32_t>(VRT_PURPOSE_ERROR_REPORT_ROW));
        // The row starts with its index, the mask of requested columns and the report's id, four
        // bytes each. The id at bytes 8 to 11 is left unchecked; the module's text follows from
        // byte 12.
        ASSERT_GE(row.data.size(), 12u);
        Bytes head = U32(0);
        Append(head, U32(VRT_ROW_ID | VRT_ROW_MODULE));
        EXPECT_EQ(Bytes(row.data.begin(), row.data.begin() + 8), head);
        EXPECT_EQ(Bytes(row.data.begin() + 12, row.data.end()), Text(std::u16string(module.begin(), module.end())));
        Reply ended = client.Ask(Request(VRT_PURPOSE_END_OF_ROWS, {}, u"vrt"));
        EXPECT_EQ(ended.type, VRT_PACKET_REPLY);
    }

    fs::path folder;
    uint16_t tcpPort = 0;
    uint16_t udpPort = 0;
};

} // namespace

TEST_F(EndToEnd, ClientsOverTcpAndUdpUseTheConfiguredServer)
{
    HostProcess host;
    ASSERT_TRUE(host.Start((folder / "server.cfg").string()));
    // Clients may connect only after this line has been printed. The wait also collects the
    // startup output that the checks below search.
    ASSERT_TRUE(host.WaitFor("(II) conf file parsed; server is ready\r\n")) << host.Output();
    EXPECT_NE(host.Output().find("(II) open files: up to "), std::string::npos) << host.Output();
    EXPECT_EQ(host.Output().find("(EE)"), std::string::npos) << host.Output();
    EXPECT_NE(host.Output().find("(!!) Added listener Proto = TCP Port = " + std::to_string(tcpPort)),
              std::string::npos);
    EXPECT_NE(host.Output().find("(!!) Added listener Proto = UDP Port = " + std::to_string(udpPort)),
              std::string::npos);

    TcpClient tcp(tcpPort);
    UdpClient udp(udpPort);
    LogInListAndDownload(tcp);
    LogInListAndDownload(udp);
    SubmitAndQueryReport(tcp, "tcp-game.exe");
    SubmitAndQueryReport(udp, "udp-game.exe");

    // Chat: both join the zone's chat server under one nickname; the second gets it with 2.
    Reply joined = tcp.Ask(Sent(vrtBuildJoinChatRequest(CVRTString(u"vrt"), CVRTString(u"pat"), CVRTString(u""))));
    EXPECT_EQ(joined.data, Text(u"pat"));
    joined = udp.Ask(Sent(vrtBuildJoinChatRequest(CVRTString(u"vrt"), CVRTString(u"pat"), CVRTString(u""))));
    EXPECT_EQ(joined.data, Text(u"pat2"));
    // The casts give both elements one type, which the braced list needs to be deduced.
    for (Client* client : {static_cast<Client*>(&tcp), static_cast<Client*>(&udp)})
    {
        Reply channel = client->Ask(Sent(vrtBuildJoinChannelRequest(CVRTString(u"vrt"), CVRTString(u"main"))));
        EXPECT_EQ(channel.type, VRT_PACKET_REPLY);
    }
    // A private message crosses from one transport to the other.
    Bytes message = Text(u"pat2");
    Append(message, Text(u"hello over udp"));
    // Ask takes the sender's own reply; the message itself reaches the other client unasked and is
    // read with Next. The request names the recipient, while the delivered packet names the sender
    // in the same place.
    Reply sent = tcp.Ask(Request(VRT_PURPOSE_PRIVATE_MESSAGE, message, u"vrt"));
    EXPECT_EQ(sent.type, VRT_PACKET_REPLY);
    Reply received;
    ASSERT_TRUE(udp.Next(received));
    Bytes expected = Text(u"pat");
    Append(expected, Text(u"hello over udp"));
    EXPECT_EQ(received.purpose, static_cast<uint32_t>(VRT_PURPOSE_PRIVATE_MESSAGE));
    EXPECT_EQ(received.data, expected);

    message = Text(u"pat");
    Append(message, Text(u"and back over tcp"));
    udp.Ask(Request(VRT_PURPOSE_PRIVATE_MESSAGE, message, u"vrt"));
    ASSERT_TRUE(tcp.Next(received));
    expected = Text(u"pat2");
    Append(expected, Text(u"and back over tcp"));
    EXPECT_EQ(received.data, expected);

    // The administrator's remote console over UDP: output as a notification, then the result.
    Reply root = udp.Ask(
        Sent(vrtBuildLoginRequest(CVRTString(u"."), CVRTString(u"vrtroot"), CVRTString(u"rootpw"), nullptr, 0)));
    EXPECT_EQ(root.data, U32(600));
    Reply console = udp.Ask(Sent(vrtBuildConsoleLoginRequest(CVRTString(u"vrt"))));
    ASSERT_EQ(console.data.size(), 4u);
    uint32_t id = console.data[0] | console.data[1] << 8 | console.data[2] << 16 | console.data[3] << 24;
    // The first packet back is the command's output, so Ask returns that and the result needs a
    // separate Next.
    Reply echo = udp.Ask(Sent(vrtBuildConsoleCommandRequest(CVRTString(u"vrt"), id, CVRTString(u"group admins"))));
    EXPECT_EQ(echo.purpose, static_cast<uint32_t>(VRT_PURPOSE_CONSOLE_COMMAND));
    Bytes output = U32(id);
    Append(output, U32(VRT_VT_STRING));
    Bytes text = Text(u"(!!) Added group admins (2)\r\n");
    // The length counts bytes, terminator included: 29 characters and the closing zero make 60.
    Append(output, U32(static_cast<uint32_t>(text.size())));
    Append(output, text);
    EXPECT_EQ(echo.data, output);
    Reply result;
    ASSERT_TRUE(udp.Next(result));
    EXPECT_EQ(result.data.back(), 1);

    // Zero needs a normal exit after SIGTERM; a host that had to be killed gives -1, and one that
    // died from a signal gives 128 or more.
    EXPECT_EQ(host.Stop(), 0) << host.Output();
}

// SetUp never writes missing.cfg. The host reports the error but keeps running idle until SIGTERM,
// and only its exit status of 1 then tells this run from a good one.
TEST_F(EndToEnd, AHostWithoutItsConfigurationSaysSoAndEnds)
{
    HostProcess host;
    ASSERT_TRUE(host.Start((folder / "missing.cfg").string()));
    ASSERT_TRUE(host.WaitFor("(EE) could not open conf file; server is idle\r\n")) << host.Output();
    EXPECT_EQ(host.Stop(), 1);
}
