// Method 0 end to end: a game-services server brought up from a configuration file (the
// report store's SQLite plug-in, a reports authority with its TCP listener, a user allowed to
// submit) receives the worker's report, and the stored rows are read back from the store's
// database file. The server runs in a child process: the worker starts and tears down the
// network services library of its own process, as the reporter program does.
#include "ReporterFixture.h"

#include <sqlite3.h>
#include <sys/wait.h>

#include "vrt.h"

namespace
{

std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// The server in a child process: ready once it has read its configuration, stopped when
// the parent closes the pipe.
class ServerProcess
{
public:
    ServerProcess(const std::string& config)
    {
        int ready[2], stop[2];
        EXPECT_EQ(pipe(ready), 0);
        EXPECT_EQ(pipe(stop), 0);
        m_pid = fork();
        if (m_pid == 0)
        {
            close(ready[0]);
            close(stop[1]);
            vrtInit();
            vrtLoadConf(Wide(config).c_str());
            char byte = 1;
            ssize_t written = write(ready[1], &byte, 1);
            (void)written;
            // Serves until the parent lets go of the pipe.
            while (read(stop[0], &byte, 1) > 0)
            {
            }
            vrtDestroy();
            _exit(0);
        }
        close(ready[1]);
        close(stop[0]);
        m_stop = stop[1];
        char byte = 0;
        EXPECT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
    }
    ~ServerProcess() { Stop(); }
    int Stop()
    {
        if (m_pid <= 0)
            return -1;
        close(m_stop);
        int status = -1;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        return status;
    }

private:
    pid_t m_pid = -1;
    int m_stop = -1;
};

// The rows of one statement over the store's database file, each row's columns as text.
std::vector<std::vector<std::string>> Rows(const std::string& file, const char* statement)
{
    std::vector<std::vector<std::string>> rows;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* query = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, statement, -1, &query, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    while (query && sqlite3_step(query) == SQLITE_ROW)
    {
        std::vector<std::string>& row = rows.emplace_back();
        for (int c = 0; c < sqlite3_column_count(query); ++c)
        {
            const unsigned char* text = sqlite3_column_text(query, c);
            row.push_back(text ? reinterpret_cast<const char*>(text) : "");
        }
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    return rows;
}

TEST(ServerEndToEnd, MethodZeroStoresTheDumpAsOneReport)
{
    rtest::ScratchFolder folder;
    std::string dumpPath = folder.Write("vrtdmp.tmp", rtest::SampleDump());
    ASSERT_TRUE(errrp::WriteUserNotes(dumpPath, "It fell over", "player@example.org"));
    uint16_t port = 0;
    close(rtest::ListenOnLoopback(port));

    std::string config = folder.Write("server.conf", "# The reports zone and its store\n"
                                                     "loadplugin vrtMySQL " STORE_PLUGIN_SQLITE "\n"
                                                     "propstring data_folder " +
                                                         folder.Path("") +
                                                         "\n"
                                                         "propstring bugrep_mysql_db reports.db\n"
                                                         "auth 0 1 reports.tumblix 127.0.0.1 1 " +
                                                         std::to_string(port) +
                                                         " -1 none errreport\n"
                                                         "listen 0\n"
                                                         "user 7 crash pw reports.tumblix 0 none\n"
                                                         "group reporters\n"
                                                         "groupmember reporters 7\n"
                                                         "zonegroupperm reports.tumblix\t1 reporters\n"
                                                         "authgroupperm 0 4 reporters\n");
    ServerProcess server(config);

    errrp::ReportRequest request;
    request.dumpPath = dumpPath;
    request.method = 0;
    request.zone = "reports.tumblix";
    request.address = "127.0.0.1";
    request.port = port;
    request.login = {u"crash", u"pw"};
    rtest::RecordingProgress progress;
    {
        errrp::ReportWorker worker(request, progress);
        worker.Start();
        EXPECT_TRUE(progress.WaitForStatus("The report was successfully submitted."));
        worker.Stop();
    }
    EXPECT_EQ(server.Stop(), 0);
    EXPECT_FALSE(rtest::FileExists(dumpPath));

    std::string store = folder.Path("reports.db");
    auto reports = Rows(store, "SELECT ID, Module, Version, Exception, CodeAddress, AccessType, MemoryAddress, EMail, "
                               "IPAddr, EAX, EBX, EFLGS, GS FROM vrtdump");
    ASSERT_EQ(reports.size(), 1u);
    // Double quotes in text values became spaces on the way.
    EXPECT_EQ(reports[0],
              (std::vector<std::string>{reports[0][0], "Tumblix &  Co ", "1.0.0.0", "3221225477", "4198400", "Write",
                                        "16", "player@example.org", "127.0.0.1", "100", "101", "112", "115"}));
    auto stack = Rows(store, ("SELECT StackIndex, Address FROM vrtdumpstack WHERE vrtdumpid = " + reports[0][0] +
                              " ORDER BY StackIndex")
                                 .c_str());
    ASSERT_EQ(stack.size(), 16u);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(stack[i], (std::vector<std::string>{std::to_string(i + 1), std::to_string(1001 + i)}));
    EXPECT_EQ(stack[15], (std::vector<std::string>{"16", "4294967295"}));
    auto modules = Rows(store, "SELECT ModuleName, BaseAddress FROM vrtdumpmodules ORDER BY ID");
    // A base the crash handler wrote signed arrives as its unsigned 32-bit value.
    EXPECT_EQ(modules,
              (std::vector<std::vector<std::string>>{{"Tumblix", "2147483648"}, {"libvrt.so", "140737488289792"}}));
}

} // namespace
