// Reports stored per second by the report store (through the "vrtMySQL" plug-in: a connect per
// report, served from the module's idle databases, tables checked, every value bound) on SQLite and on MariaDB, against the same
// inserts made directly through each library on one open connection with statements prepared
// once, in the same run. Each report is one transaction: the report row, 16 stack rows and 8
// module rows. Not a test: run it by hand from the optimised build without sanitizers:
//   bash scripts/build && build/release/bench/vrt_bench_store
// MariaDB: the server the tests' fixture starts (VRT_TEST_MARIADB names its login file), or,
// without one, a private server this program starts and stops itself.
#include <arpa/inet.h>
#include <mysql.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "vrt.h"
#include "zelBenchReport.h"

namespace
{

using Clock = std::chrono::steady_clock;
// Must divide evenly by kWindows: Measure runs kWindows times kReports / kWindows calls but
// divides the full kReports by the time, so a remainder would inflate the mean.
constexpr int kReports = 1000;
constexpr int kWindows = 10;

// Both figures are reports per second, so the worst window is the smaller number.
struct Result
{
    double mean = 0;
    double worst = 0;
};

// Mean reports per second and the slowest tenth of the run.
Result Measure(const std::function<void(int)>& storeOne)
{
    // One mark before the first window and one after each, 11 in all, so window w lies between
    // marks[w] and marks[w + 1] with no gap left untimed.
    std::vector<Clock::time_point> marks{Clock::now()};
    int perWindow = kReports / kWindows;
    for (int w = 0; w < kWindows; ++w)
    {
        // The index passed on runs from 0 to 999 over the whole run: window 3 covers 300 to 399.
        for (int i = 0; i < perWindow; ++i)
            storeOne(w * perWindow + i);
        marks.push_back(Clock::now());
    }
    Result r;
    r.mean = kReports / std::chrono::duration<double>(marks.back() - marks.front()).count();
    // The mean is a valid start for the minimum because the slowest window is never faster than
    // the mean. A window of 100 reports that took 0.05 s counts as 2000 per second.
    r.worst = r.mean;
    for (int w = 0; w < kWindows; ++w)
        r.worst = std::min(r.worst, perWindow / std::chrono::duration<double>(marks[w + 1] - marks[w]).count());
    return r;
}

// One report in two forms, the parsed values for the direct inserts and the same values as text
// for the store. Both sides must write equal rows for the comparison to hold, so a change to one
// form needs the same change in the other.
struct Report
{
    std::string module = "tumblix.exe", version = "1.0.4.2", access = "read", email = "player@example.org";
    // The numeric columns of the report row in column order, with the access text left out; it
    // belongs between numbers[1] and numbers[2].
    uint64_t numbers[19];
    uint64_t stack[16];
    uint64_t bases[8];
    std::string names[8];
    std::string text;

    Report()
    {
        // The values need more than 32 bits but stay far below 2^63, so the casts to sqlite3_int64
        // keep them unchanged.
        for (int i = 0; i < 19; ++i)
            numbers[i] = 0x7fff00000000ull + uint64_t(i) * 977;
        text = "\"" + module + "\",\"" + version + "\"";
        for (int i = 0; i < 19; ++i)
        {
            // The access text goes in ahead of the third number, which makes it the fifth value of
            // the line, as AccessType is the fifth column. Two names, 19 numbers, the access text
            // and the email give 23 values.
            if (i == 2)
                text += ",\"" + access + "\"";
            text += "," + std::to_string(numbers[i]);
        }
        text += ",\"" + email + "\"\r\n";
        for (int i = 0; i < 16; ++i)
        {
            stack[i] = 0x555555554000ull + uint64_t(i) * 4099;
            text += (i ? "," : "") + std::to_string(stack[i]);
        }
        text += "\r\n";
        for (int i = 0; i < 8; ++i)
        {
            bases[i] = 0x7f0000000000ull + uint64_t(i) * 0x100000;
            names[i] = "lib" + std::to_string(i) + ".so";
            // The text puts the base before the name, while the module insert takes the name
            // first.
            text += (i ? "," : "") + std::to_string(bases[i]) + ",\"" + names[i] + "\"";
        }
    }
};

// The 24 placeholders are the 23 values of the report line plus the IP address. The %s is filled
// by WithNow, as each database has its own expression for the current time.
const char* const kInsertReport =
    "INSERT INTO vrtdump (Module, Version, Exception, CodeAddress, AccessType, MemoryAddress, EAX, EBX, ECX, EDX, "
    "CS, SS, DS, ES, EIP, ESP, ESI, EDI, EFLGS, EBP, FS, GS, EMail, IPAddr, DateEntered) VALUES "
    "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, %s)";
const char* const kInsertStack = "INSERT INTO vrtdumpstack (vrtdumpid, StackIndex, Address) VALUES (?, ?, ?)";
const char* const kInsertModule = "INSERT INTO vrtdumpmodules (vrtdumpid, ModuleName, BaseAddress) VALUES (?, ?, ?)";

// The text in now is an argument and not part of the format, so the '%s' inside SQLite's strftime
// call passes through untouched.
std::string WithNow(const char* now)
{
    char sql[1024];
    snprintf(sql, sizeof(sql), kInsertReport, now);
    return sql;
}

void StoreThroughServer(const Report& report)
{
    // Calls the store in this process with the loopback address in network byte order; no request
    // goes over a socket.
    CVRTReportStore::StoreReport(htonl(INADDR_LOOPBACK), report.text.data(), uint32_t(report.text.size()));
}

// Direct SQLite: the plug-in's settings (WAL, synchronous NORMAL), statements prepared once.
class DirectSQLite
{
public:
    // The tables must already exist, since SQLite resolves their names while preparing.
    explicit DirectSQLite(const std::string& file)
    {
        sqlite3_open(file.c_str(), &m_db);
        sqlite3_exec(m_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON", nullptr,
                     nullptr, nullptr);
        sqlite3_prepare_v2(m_db, WithNow("CAST(strftime('%s','now') AS INTEGER)").c_str(), -1, &m_report, nullptr);
        sqlite3_prepare_v2(m_db, kInsertStack, -1, &m_stack, nullptr);
        sqlite3_prepare_v2(m_db, kInsertModule, -1, &m_module, nullptr);
    }
    ~DirectSQLite()
    {
        // Statements go first: sqlite3_close refuses to close a connection that still has
        // unfinalized ones.
        sqlite3_finalize(m_report);
        sqlite3_finalize(m_stack);
        sqlite3_finalize(m_module);
        sqlite3_close(m_db);
    }
    void Store(const Report& r)
    {
        // Without the explicit transaction each of the 25 inserts would commit on its own.
        sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
        int p = 1;
        // SQLITE_STATIC makes SQLite keep the pointer instead of copying, which holds because the
        // report outlives the step.
        sqlite3_bind_text(m_report, p++, r.module.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(m_report, p++, r.version.c_str(), -1, SQLITE_STATIC);
        for (int i = 0; i < 19; ++i)
        {
            if (i == 2)
                sqlite3_bind_text(m_report, p++, r.access.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int64(m_report, p++, sqlite3_int64(r.numbers[i]));
        }
        sqlite3_bind_text(m_report, p++, r.email.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(m_report, p++, "127.0.0.1", -1, SQLITE_STATIC);
        Step(m_report);
        // Read before the stack and module inserts, which would replace the last row id with their
        // own.
        sqlite3_int64 id = sqlite3_last_insert_rowid(m_db);
        for (int i = 0; i < 16; ++i)
        {
            sqlite3_bind_int64(m_stack, 1, id);
            // StackIndex counts from 1, so the 16 rows carry 1 to 16.
            sqlite3_bind_int64(m_stack, 2, i + 1);
            sqlite3_bind_int64(m_stack, 3, sqlite3_int64(r.stack[i]));
            Step(m_stack);
        }
        for (int i = 0; i < 8; ++i)
        {
            sqlite3_bind_int64(m_module, 1, id);
            sqlite3_bind_text(m_module, 2, r.names[i].c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int64(m_module, 3, sqlite3_int64(r.bases[i]));
            Step(m_module);
        }
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    }

private:
    void Step(sqlite3_stmt* s)
    {
        // These inserts return no rows, so a single step runs one to the end and SQLITE_DONE is
        // the only success.
        if (sqlite3_step(s) != SQLITE_DONE)
            fprintf(stderr, "direct SQLite insert failed: %s\n", sqlite3_errmsg(m_db));
        // A statement that has been stepped must be reset before new values can be bound to it.
        sqlite3_reset(s);
    }
    sqlite3* m_db = nullptr;
    sqlite3_stmt *m_report = nullptr, *m_stack = nullptr, *m_module = nullptr;
};

struct Login
{
    std::string host, user, password;
    unsigned port = 0;
};

// Direct MariaDB: one connection, statements prepared once, integers bound unsigned.
class DirectMariaDB
{
public:
    DirectMariaDB(const Login& login, const std::string& database)
    {
        m_db = mysql_init(nullptr);
        if (!mysql_real_connect(m_db, login.host.c_str(), login.user.c_str(), login.password.c_str(), database.c_str(),
                                login.port, nullptr, 0))
            fprintf(stderr, "direct MariaDB connect failed: %s\n", mysql_error(m_db));
        m_report = Prepare(WithNow("UNIX_TIMESTAMP()"));
        m_stack = Prepare(kInsertStack);
        m_module = Prepare(kInsertModule);
    }
    ~DirectMariaDB()
    {
        mysql_stmt_close(m_report);
        mysql_stmt_close(m_stack);
        mysql_stmt_close(m_module);
        mysql_close(m_db);
    }
    void Store(const Report& r)
    {
        mysql_query(m_db, "BEGIN");
        std::vector<MYSQL_BIND> binds(24, MYSQL_BIND{});
        // Sized once and never grown, because the binds hold pointers into it.
        std::vector<unsigned long> lengths(24);
        int p = 0;
        auto text = [&](const std::string& s) {
            lengths[p] = s.size();
            binds[p].buffer_type = MYSQL_TYPE_STRING;
            binds[p].buffer = const_cast<char*>(s.data());
            binds[p].buffer_length = s.size();
            binds[p].length = &lengths[p];
            ++p;
        };
        // Keeps the address of v, not its value, so the argument must be a variable that lives
        // until Run; a temporary would leave the bind dangling.
        auto number = [&](const uint64_t& v) {
            binds[p].buffer_type = MYSQL_TYPE_LONGLONG;
            binds[p].is_unsigned = 1;
            binds[p].buffer = const_cast<uint64_t*>(&v);
            ++p;
        };
        static const std::string ip = "127.0.0.1";
        text(r.module);
        text(r.version);
        for (int i = 0; i < 19; ++i)
        {
            if (i == 2)
                text(r.access);
            number(r.numbers[i]);
        }
        text(r.email);
        text(ip);
        Run(m_report, binds.data());
        // Taken from the report statement itself, so the later inserts through the other
        // statements don't affect it.
        uint64_t id = mysql_stmt_insert_id(m_report);
        for (int i = 0; i < 16; ++i)
        {
            uint64_t index = uint64_t(i) + 1;
            // Back to slot 0: the three-placeholder statements read only the first three of the 24
            // binds, and the helpers set type and buffer anew.
            p = 0;
            number(id);
            number(index);
            number(r.stack[i]);
            Run(m_stack, binds.data());
        }
        for (int i = 0; i < 8; ++i)
        {
            p = 0;
            number(id);
            text(r.names[i]);
            number(r.bases[i]);
            Run(m_module, binds.data());
        }
        // Ends the transaction opened by BEGIN, so all 25 rows become durable together.
        mysql_commit(m_db);
    }

private:
    MYSQL_STMT* Prepare(const std::string& sql)
    {
        MYSQL_STMT* s = mysql_stmt_init(m_db);
        if (mysql_stmt_prepare(s, sql.data(), sql.size()) != 0)
            fprintf(stderr, "prepare failed: %s\n", mysql_stmt_error(s));
        // Returned even when preparing failed, so the destructor still has a handle to close.
        return s;
    }
    void Run(MYSQL_STMT* s, MYSQL_BIND* binds)
    {
        if (mysql_stmt_bind_param(s, binds) != 0 || mysql_stmt_execute(s) != 0)
            fprintf(stderr, "direct MariaDB insert failed: %s\n", mysql_stmt_error(s));
    }
    MYSQL* m_db = nullptr;
    MYSQL_STMT *m_report = nullptr, *m_stack = nullptr, *m_module = nullptr;
};

void Print(const char* backend, const Result& store, const Result& direct)
{
    zelBenchPrintf("%-8s store  %8.0f reports/s (worst tenth %8.0f)\n", backend, store.mean, store.worst);
    zelBenchPrintf("%-8s direct %8.0f reports/s (worst tenth %8.0f)\n", backend, direct.mean, direct.worst);
    // Direct at 3000 and store at 2000 reports per second print 1.50x; below 1 the store was the
    // faster. The target is only printed and doesn't change the exit code.
    zelBenchPrintf("%-8s direct / store = %.2fx (target: within 2x)\n", backend, direct.mean / store.mean);
}

std::u16string Wide(const std::string& text)
{
    // Widens byte by byte without decoding, so it is right for ASCII text only.
    return std::u16string(text.begin(), text.end());
}

} // namespace

int main()
{
    Report report;
    // A writable array, since mkdtemp replaces the six X characters in place.
    char pattern[] = "/tmp/vrt-bench-store-XXXXXX";
    std::string folder = mkdtemp(pattern);

    // SQLite.
    vrtInit();
    // The properties are set before the plug-in is loaded and the first report stored.
    vrtSetPropertyString(u"data_folder", Wide(folder).c_str());
    vrtSetPropertyString(u"bugrep_mysql_db", u"reports.db");
    if (!vrtServerLoadPlugIn(u"vrtMySQL", u"" STORE_PLUGIN_SQLITE))
        return fprintf(stderr, "cannot load the SQLite store plug-in\n"), 1;
    StoreThroughServer(report); // makes the tables
    Result direct, store;
    {
        // Opens the same file the store writes to, so both add to the same tables; the block
        // closes this connection before the store is timed.
        DirectSQLite db(folder + "/reports.db");
        direct = Measure([&](int) { db.Store(report); });
    }
    store = Measure([&](int) { StoreThroughServer(report); });
    vrtDestroy();
    Print("SQLite", store, direct);

    // MariaDB: the tests' server, or one of our own.
    std::string loginFile = getenv("VRT_TEST_MARIADB") ? getenv("VRT_TEST_MARIADB") : "";
    std::string ownServer;
    // An empty variable counts as unset. Otherwise ownServer stays empty, which later tells the
    // clean-up to leave the server running.
    if (loginFile.empty())
    {
        ownServer = folder + "/mariadb";
        std::string start = std::string("'" MARIADB_FIXTURE "' start '") + ownServer + "'";
        if (system(start.c_str()) != 0)
            return fprintf(stderr, "cannot start MariaDB\n"), 1;
        loginFile = ownServer + "/env";
    }
    Login login;
    std::ifstream in(loginFile);
    std::string port;
    // The login file holds host, port, user and password, one per line in this order.
    std::getline(in, login.host);
    std::getline(in, port);
    std::getline(in, login.user);
    std::getline(in, login.password);
    login.port = unsigned(atoi(port.c_str()));
    // The process id keeps runs that share a server apart: process 4321 uses vrt_bench_4321.
    std::string database = "vrt_bench_" + std::to_string(getpid());
    {
        MYSQL* db = mysql_init(nullptr);
        if (mysql_real_connect(db, login.host.c_str(), login.user.c_str(), login.password.c_str(), nullptr, login.port,
                               nullptr, 0))
            mysql_query(db, ("CREATE DATABASE " + database).c_str());
        mysql_close(db);
    }
    // A fresh start after vrtDestroy, so that the same plug-in name can now load the MariaDB
    // module.
    vrtInit();
    vrtSetPropertyString(u"bugrep_mysql_ip", Wide(login.host).c_str());
    vrtSetPropertyString(u"bugrep_mysql_user", Wide(login.user).c_str());
    vrtSetPropertyString(u"bugrep_mysql_pwd", Wide(login.password).c_str());
    vrtSetPropertyString(u"bugrep_mysql_db", Wide(database).c_str());
    vrtSetPropertyInt32(u"bugrep_mysql_port", int32_t(login.port));
    if (!vrtServerLoadPlugIn(u"vrtMySQL", u"" STORE_PLUGIN_MARIADB))
        return fprintf(stderr, "cannot load the MariaDB store plug-in\n"), 1;
    // Makes the tables in the new database before DirectMariaDB prepares its inserts against them,
    // and stays outside the timing.
    StoreThroughServer(report);
    {
        DirectMariaDB db(login, database);
        direct = Measure([&](int) { db.Store(report); });
    }
    store = Measure([&](int) { StoreThroughServer(report); });
    vrtDestroy();
    Print("MariaDB", store, direct);
    {
        MYSQL* db = mysql_init(nullptr);
        // Dropped only after the direct connection is closed and vrtDestroy has run.
        if (mysql_real_connect(db, login.host.c_str(), login.user.c_str(), login.password.c_str(), nullptr, login.port,
                               nullptr, 0))
            mysql_query(db, ("DROP DATABASE " + database).c_str());
        mysql_close(db);
    }
    // Stopped before the folder is removed, because the private server's directory lies inside it.
    if (!ownServer.empty())
        system((std::string("'" MARIADB_FIXTURE "' stop '") + ownServer + "'").c_str());
    system(("rm -rf '" + folder + "'").c_str());
    return 0;
}
