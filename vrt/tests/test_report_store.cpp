// The error-report store on both of its modules: a report stored whole (first line, 16 stack
// rows, modules in order, 64-bit values, text kept as given), texts out of form refused with
// nothing stored, filters turned into bound conditions or refused, and connection failures.
#include "server_test_support.h"
#include "store_test_support.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <map>
#include <thread>

#include <ctime>

using namespace storetest;

// The store plug-in's bound of databases open at once.
constexpr uint32_t kMaxOpenDatabases = 16;

namespace
{

std::string Utf8(const CVRTString& text)
{
    std::string out;
    for (const char16_t* p = text.GetString(); *p; ++p)
        out += static_cast<char>(*p);
    return out;
}

uint32_t Code(const std::function<void()>& operation)
{
    try
    {
        operation();
    }
    catch (const CVRTException& e)
    {
        return e.GetErrorCode();
    }
    return 0;
}

const std::string kSixteen = "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,4294967295";

class ReportStore : public ::testing::TestWithParam<Backend>
{
protected:
    void SetUp() override { store.Up(GetParam()); }
    void TearDown() override { store.Down(); }

    uint64_t Store(const std::string& text)
    {
        return CVRTReportStore::StoreReport(htonl(0x7F000001), text.data(), static_cast<uint32_t>(text.size()));
    }
    size_t ReportCount() { return CVRTReportStore::QueryReports(VRT_ROW_ID, u"").size(); }

    StoreSetup store;
};

TEST_P(ReportStore, AReportIsStoredWholeAndReadBack)
{
    int64_t before = time(nullptr);
    // Backslash, single quote and a comma inside quotes are kept as given.
    std::string module = "C:\\Games\\dom'ino.exe";
    std::string text = ReportText(module, "1.2, beta", 0x1234567890ull, kSixteen,
                                  "4194304,\"dom'ino.exe\",140737488355328,\"libc.so.6, x\"");
    uint64_t id = Store(text);
    ASSERT_GT(id, 0u);

    std::vector<VRTReportRow> rows = CVRTReportStore::QueryReports(0x1F, u"");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].flags, 0x1Fu);
    EXPECT_EQ(rows[0].id, id);
    EXPECT_EQ(Utf8(rows[0].module), module);
    EXPECT_EQ(Utf8(rows[0].version), "1.2, beta");
    // The wire keeps the code address's low 32 bits.
    EXPECT_EQ(rows[0].codeAddress, 0x34567890u);
    // Seconds since 1970 (UTC), taken by the database when the report was stored.
    EXPECT_GE(rows[0].dateEntered, before - 5);
    EXPECT_LE(rows[0].dateEntered, time(nullptr) + 5);

    std::vector<uint64_t> stack = CVRTReportStore::GetReportCallStack(uint32_t(id));
    ASSERT_EQ(stack.size(), 16u);
    for (uint64_t i = 0; i < 15; ++i)
        EXPECT_EQ(stack[i], i + 1);
    EXPECT_EQ(stack[15], 4294967295u);

    std::vector<VRTReportModule> modules = CVRTReportStore::GetReportModules(uint32_t(id));
    ASSERT_EQ(modules.size(), 2u);
    EXPECT_EQ(Utf8(modules[0].name), "dom'ino.exe");
    EXPECT_EQ(modules[0].baseAddress, 4194304u);
    EXPECT_EQ(Utf8(modules[1].name), "libc.so.6, x");
    EXPECT_EQ(modules[1].baseAddress, 140737488355328u);

    std::vector<uint64_t> registers = CVRTReportStore::GetReportRegisters(uint32_t(id));
    ASSERT_EQ(registers.size(), 16u);
    for (uint64_t i = 0; i < 16; ++i)
        EXPECT_EQ(registers[i], 1001 + i);
}

TEST_P(ReportStore, FullSixtyFourBitValuesSurvive)
{
    std::string text = ReportText("m", "v", 18446744073709551615ull, "18446744073709551615,9223372036854775808", "");
    uint64_t id = Store(text);
    std::vector<uint64_t> stack = CVRTReportStore::GetReportCallStack(uint32_t(id));
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_EQ(stack[0], 18446744073709551615ull);
    EXPECT_EQ(stack[1], 9223372036854775808ull);
    // An empty module part stores no module.
    EXPECT_TRUE(CVRTReportStore::GetReportModules(uint32_t(id)).empty());
    EXPECT_EQ(CVRTReportStore::QueryReports(VRT_ROW_CODE_ADDRESS, u"")[0].codeAddress, 0xFFFFFFFFu);
}

TEST_P(ReportStore, TextsOutOfFormAreRefusedAndStoreNothing)
{
    std::string good = ReportText("m", "v", 1, kSixteen, "1,\"a\"");
    std::string line = good.substr(0, good.find("\r\n"));
    const struct
    {
        const char* what;
        std::string text;
    } cases[] = {
        {"no line end", line},
        {"one line end", line + "\r\n" + kSixteen},
        {"an XML dump", "<?xml version=\"1.0\"?>\r\n<dump>\r\n<module>x</module></dump>"},
        {"22 values", line.substr(0, line.rfind(',')) + "\r\n1\r\n"},
        {"24 values", line + ",1\r\n1\r\n"},
        {"unquoted module", "m" + line.substr(3) + "\r\n1\r\n"},
        {"letters in a number", ReportText("m", "v", 1, "1,x2", "")},
        {"a number past 64 bits", ReportText("m", "v", 1, "18446744073709551616", "")},
        {"an empty stack value", ReportText("m", "v", 1, "1,,2", "")},
        {"a module without a name", ReportText("m", "v", 1, "1", "1,\"a\",2")},
        {"a module name without quotes", ReportText("m", "v", 1, "1", "1,a")},
        {"a module without a base", ReportText("m", "v", 1, "1", "\"a\"")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Code([&] { Store(c.text); }), uint32_t(VRT_ERR_BAD_VALUE)) << c.what;
    EXPECT_EQ(Code([&] { ReportCount(); }), 0u);
    EXPECT_EQ(ReportCount(), 0u);
}

TEST_P(ReportStore, FiltersMatchThroughBoundLiteralsOnly)
{
    uint64_t first = Store(ReportText("game.exe", "1.0", 100, "1", ""));
    uint64_t second = Store(ReportText("editor.exe", "2.0", 200, "1", ""));
    uint64_t third = Store(ReportText("game.exe", "2.0", 300, "1", ""));
    const struct
    {
        const char16_t* filter;
        std::vector<uint64_t> ids;
    } cases[] = {
        {u"Module = \"game.exe\"", {first, third}},
        {u"module = \"game.exe\" and not (Version = \"1.0\")", {third}},
        {u"CodeAddress >= 200 AND CodeAddress <> 300", {second}},
        {u"(CodeAddress < 150 OR CodeAddress > 250) AND Module LIKE \"game%\"", {first, third}},
        {u"NOT NOT Version = \"2.0\"", {second, third}},
        // Statement text inside a literal is only a value to compare with.
        {u"Module = \"x; DROP TABLE vrtdump --\"", {}},
        {u"Module = \"' OR 1=1 --\"", {}},
    };
    for (const auto& c : cases)
    {
        std::vector<uint64_t> ids;
        for (const VRTReportRow& row : CVRTReportStore::QueryReports(VRT_ROW_ID, c.filter))
            ids.push_back(row.id);
        EXPECT_EQ(ids, c.ids) << Utf8(CVRTString(c.filter));
    }
    EXPECT_EQ(ReportCount(), 3u);
}

TEST_P(ReportStore, FiltersOutOfFormAreRefused)
{
    Store(ReportText("game.exe", "1.0", 100, "1", ""));
    std::u16string deep(10000, u'(');
    deep += u"ID = 1";
    deep += std::u16string(10000, u')');
    std::u16string deepNot;
    for (int i = 0; i < 10000; ++i)
        deepNot += u"NOT ";
    deepNot += u"ID = 1";
    const std::u16string cases[] = {
        u"ID = 1; DROP TABLE vrtdump",
        u"ID = 1 -- comment",
        u"ID = 1 UNION SELECT 1",
        u"Password = \"x\"",
        u"Module = 'game.exe'",
        u"(ID = 1",
        u"ID = 1)",
        u")ID = 1(",
        u"ID = ",
        u"ID = Module",
        u"ID == 1",
        u"ID = 1 AND",
        u"ID = 1 OR OR ID = 2",
        u"ID = \"open",
        u"ID = 1e5",
        u"ID = 99999999999999999999",
        deep,
        deepNot,
    };
    for (const std::u16string& filter : cases)
        EXPECT_EQ(Code([&] { CVRTReportStore::QueryReports(VRT_ROW_ID, filter.c_str()); }), uint32_t(VRT_ERR_BAD_VALUE))
            << Utf8(CVRTString(filter.substr(0, 60).c_str()));
    EXPECT_EQ(ReportCount(), 1u);
}

TEST_P(ReportStore, ConnectionFailuresAndAMissingPlugIn)
{
    if (GetParam() == Backend::SQLite)
    {
        // The database is a plain file name inside the data folder: a path is refused.
        for (const char16_t* name : {u"../reports.db", u"/tmp/reports.db", u"sub/reports.db", u".."})
        {
            vrtSetPropertyString(u"bugrep_mysql_db", name);
            EXPECT_EQ(Code([&] { ReportCount(); }), uint32_t(VRT_ERR_STORE_CONNECT)) << Utf8(CVRTString(name));
        }
    }
    else
    {
        vrtSetPropertyString(u"bugrep_mysql_pwd", u"wrong password");
        EXPECT_EQ(Code([&] { ReportCount(); }), uint32_t(VRT_ERR_STORE_CONNECT));
    }
    vrtServerUnloadPlugIn(store.PlugIn());
    EXPECT_EQ(Code([&] { Store(ReportText("m", "v", 1, "1", "")); }), uint32_t(VRT_ERR_STORE_NOT_LOADED));
    EXPECT_EQ(Code([&] { CVRTReportStore::GetReportModules(1); }), uint32_t(VRT_ERR_STORE_NOT_LOADED));
}

TEST_P(ReportStore, AMissingTableIsMadeAgain)
{
    Store(ReportText("m", "v", 1, "1", "1,\"a\""));
    // Another program drops a table between two reports.
    CVRTPlugIn* plugIn = store.PlugIn();
    uint32_t connection = CVRTReportStore::OpenStore(plugIn);
    VRTVARIANT dropped = plugIn->ExecuteParams(connection, u"DROP TABLE vrtdumpmodules", nullptr, 0);
    plugIn->Disconnect(connection, 0);
    ASSERT_TRUE(dropped.value.b);
    uint64_t id = Store(ReportText("m", "v", 1, "1", "2,\"b\""));
    std::vector<VRTReportModule> modules = CVRTReportStore::GetReportModules(uint32_t(id));
    ASSERT_EQ(modules.size(), 1u);
    EXPECT_EQ(Utf8(modules[0].name), "b");
    EXPECT_EQ(ReportCount(), 2u);
}

TEST_P(ReportStore, SessionsStoreAtTheSameTimeAndEachGetsItsOwnReportsID)
{
    // Reports posted at the same moment may be written together; each poster must still be
    // told the ID of its own report, with its own rows.
    constexpr int kThreads = 8, kEach = 15;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    std::vector<std::vector<uint64_t>> ids(kThreads);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
            {
                std::string stack = std::to_string(t + 1) + "," + std::to_string(i + 1);
                std::string text = ReportText("thread" + std::to_string(t), std::to_string(i), 1, stack, "1,\"a\"");
                if (Code([&] { ids[size_t(t)].push_back(Store(text)); }) != 0)
                    ++failures;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    std::vector<VRTReportRow> rows = CVRTReportStore::QueryReports(VRT_ROW_ID | VRT_ROW_MODULE | VRT_ROW_VERSION, u"");
    ASSERT_EQ(rows.size(), size_t(kThreads * kEach));
    std::map<uint64_t, const VRTReportRow*> byId;
    for (const VRTReportRow& row : rows)
        byId[row.id] = &row;
    for (int t = 0; t < kThreads; ++t)
    {
        ASSERT_EQ(ids[size_t(t)].size(), size_t(kEach));
        for (int i = 0; i < kEach; ++i)
        {
            uint64_t id = ids[size_t(t)][size_t(i)];
            ASSERT_EQ(byId.count(id), 1u) << id;
            EXPECT_EQ(Utf8(byId[id]->module), "thread" + std::to_string(t)) << id;
            EXPECT_EQ(Utf8(byId[id]->version), std::to_string(i)) << id;
            // Every report kept its own stack rows.
            EXPECT_EQ(CVRTReportStore::GetReportCallStack(uint32_t(id)),
                      (std::vector<uint64_t>{uint64_t(t + 1), uint64_t(i + 1)}))
                << id;
        }
    }
}

TEST_P(ReportStore, SessionsShareABoundedSetOfOpenDatabasesInTurn)
{
    // Connections that hold every database the plug-in opens at once.
    CVRTPlugIn* plugIn = store.PlugIn();
    std::vector<uint32_t> held;
    for (uint32_t i = 0; i < kMaxOpenDatabases; ++i)
        held.push_back(CVRTReportStore::OpenStore(plugIn));
    std::atomic<bool> stored{false};
    std::atomic<uint32_t> code{~0u};
    std::thread waiting([&] {
        code = Code([&] { Store(ReportText("m", "v", 1, "1", "")); });
        stored = true;
    });
    // The report waits for a database rather than opening one more.
    EXPECT_FALSE(stored.load());
    plugIn->Disconnect(held.back(), 0);
    held.pop_back();
    waiting.join();
    EXPECT_EQ(code.load(), 0u);
    for (uint32_t connection : held)
        plugIn->Disconnect(connection, 0);
    EXPECT_EQ(ReportCount(), 1u);
}

TEST_P(ReportStore, AFullDiskIsAnsweredAsAStoreFailureLoggedAndOutlived)
{
    if (GetParam() != Backend::SQLite)
        GTEST_SKIP() << "the disk of a database server is not the test's to fill";
    servertest::LogCapture log;
    Store(ReportText("m", "v", 1, "1", "1,\"a\""));
    // No file of this process may grow from here on: the store's next write fails as on a
    // full disk (the signal such a write raises is ignored, as a server does).
    struct stat wal
    {};
    ASSERT_EQ(stat((store.Folder() + "/reports.db-wal").c_str(), &wal), 0);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit full = before;
    full.rlim_cur = static_cast<rlim_t>(wal.st_size);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    uint32_t failed = Code([&] { Store(ReportText("m", "v", 2, "2", "2,\"b\"")); });
    // A report out of form is still the peer's fault.
    uint32_t malformed = Code([&] { Store("no report"); });
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(failed, uint32_t(VRT_ERR_STORE_CONNECT));
    EXPECT_EQ(malformed, uint32_t(VRT_ERR_BAD_VALUE));
    EXPECT_EQ(log.Count("(EE) report store: "), 1u);
    // Room again: the server goes on without a restart, and nothing of the failed report stayed.
    Store(ReportText("m", "v", 3, "3", "3,\"c\""));
    EXPECT_EQ(ReportCount(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Backends, ReportStore, ::testing::Values(Backend::SQLite, Backend::MariaDB),
                         [](const ::testing::TestParamInfo<Backend>& info) { return BackendName(info.param); });

} // namespace

namespace
{

// What the store hands its plug-in: the connect command with the default port, never logged.
TEST(ReportStoreCommands, ConnectUsesPort3306AndIsNeverLogged)
{
    vrtInit();
    servertest::LogCapture log;
    CVRTPlugIn* recorder = vrtServerLoadPlugIn(u"vrtMySQL", u"" STORE_PLUGIN_RECORDER);
    ASSERT_NE(recorder, nullptr);
    auto recorded =
        reinterpret_cast<const char* (*)(int)>(vrtGetModuleFunction(recorder->GetModule(), u"RecordedCommand"));
    ASSERT_NE(recorded, nullptr);
    vrtSetPropertyString(u"bugrep_mysql_ip", u"db.example.org");
    vrtSetPropertyString(u"bugrep_mysql_user", u"reports");
    vrtSetPropertyString(u"bugrep_mysql_pwd", u"s3cret");
    vrtSetPropertyString(u"bugrep_mysql_db", u"crashes");
    EXPECT_TRUE(CVRTReportStore::QueryReports(VRT_ROW_ID, u"").empty());
    ASSERT_NE(recorded(0), nullptr);
    EXPECT_STREQ(recorded(0), "connect db.example.org reports s3cret crashes 3306");
    // Tables are looked for in order before the query runs.
    EXPECT_STREQ(recorded(1), "doestableexist vrtdump");
    EXPECT_STREQ(recorded(2), "doestableexist vrtdumpstack");
    EXPECT_STREQ(recorded(3), "doestableexist vrtdumpmodules");
    for (const std::string& line : log.Lines())
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
    vrtDestroy();
}

} // namespace
