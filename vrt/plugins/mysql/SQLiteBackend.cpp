// The report store over SQLite: the database is a plain file name in the server's data
// folder (the server property "data_folder", else the working folder); host, user, password
// and port are not used.
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <string>
#include <thread>
#include <unordered_map>

#include "StoreBackend.h"
#include "vrtProperties.h"

namespace
{

constexpr int kBusyMilliseconds = 30000;
constexpr size_t kMaxStatements = 64;

// A name without any folder part: the store never opens a file outside the data folder.
bool IsPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

std::string DataFolder()
{
    const char16_t* folder = vrtGetPropertyString(u"data_folder", nullptr);
    if (folder && *folder)
        return vrtUtf8(folder);
    char cwd[PATH_MAX];
    return getcwd(cwd, sizeof(cwd)) ? std::string(cwd) : std::string(".");
}

void UnixTimestamp(sqlite3_context* context, int, sqlite3_value**)
{
    sqlite3_int64 now = 0;
    sqlite3_stmt* statement = nullptr;
    // The database's own clock, as MariaDB's UNIX_TIMESTAMP() gives it.
    sqlite3* db = sqlite3_context_db_handle(context);
    if (sqlite3_prepare_v2(db, "SELECT CAST(strftime('%s','now') AS INTEGER)", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        now = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_result_int64(context, now);
}

// The one MariaDB word SQLite spells differently.
std::string ToSQLite(const std::string& statement)
{
    std::string out = statement;
    for (size_t at = out.find("AUTO_INCREMENT"); at != std::string::npos; at = out.find("AUTO_INCREMENT", at))
        out.replace(at, 14, "AUTOINCREMENT");
    return out;
}

class SQLiteBackend : public StoreBackend
{
public:
    ~SQLiteBackend() override
    {
        for (auto& entry : m_statements)
            sqlite3_finalize(entry.second);
        sqlite3_close(m_db);
    }

    bool Open(const StoreConnectSettings& settings) override
    {
        if (!IsPlainName(settings.database))
            return false;
        std::string path = DataFolder() + "/" + settings.database;
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                            nullptr) != SQLITE_OK)
            return Failed(sqlite3_extended_errcode(m_db));
        sqlite3_busy_handler(m_db, &SQLiteBackend::WaitBusy, nullptr);
        sqlite3_create_function(m_db, "UNIX_TIMESTAMP", 0, SQLITE_UTF8, nullptr, &UnixTimestamp, nullptr, nullptr);
        // Readers and one writer at a time; the plug-in shares a few connections between
        // the sessions.
        if (ExecWaiting("PRAGMA journal_mode=WAL") && Exec("PRAGMA synchronous=NORMAL") &&
            Exec("PRAGMA foreign_keys=ON"))
            return true;
        return Failed(sqlite3_extended_errcode(m_db));
    }

    bool Run(const std::string& text, const VRTVARIANT* values, uint32_t count, StoreRows& rows) override
    {
        rows.clear();
        sqlite3_stmt* statement = Prepared(text);
        if (!statement)
            return false;
        bool ok = sqlite3_bind_parameter_count(statement) == static_cast<int>(count);
        for (uint32_t i = 0; ok && i < count; ++i)
            ok = Bind(statement, static_cast<int>(i) + 1, values[i]);
        bool bound = ok;
        int step = SQLITE_ERROR;
        while (ok && (step = sqlite3_step(statement)) == SQLITE_ROW)
        {
            std::vector<VRTVARIANT>& row = rows.emplace_back();
            int columns = sqlite3_column_count(statement);
            row.resize(static_cast<size_t>(columns));
            for (int c = 0; c < columns; ++c)
                Column(statement, c, row[static_cast<size_t>(c)]);
        }
        ok = ok && step == SQLITE_DONE;
        // The reason is taken before the reset clears it; values that do not fit the
        // statement are the caller's fault.
        if (!ok)
            Failed(bound ? sqlite3_extended_errcode(m_db) : SQLITE_MISMATCH);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        if (!ok)
        {
            rows.clear();
            return false;
        }
        return true;
    }

    bool TableExists(const std::string& name) override
    {
        VRTVARIANT value;
        std::u16string wide = StoreUtf16(name.data(), name.size());
        value.SetString(wide.c_str());
        StoreRows rows;
        return Run("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", &value, 1, rows) && !rows.empty();
    }

    uint64_t LastInsertId() override { return static_cast<uint64_t>(sqlite3_last_insert_rowid(m_db)); }

    std::string Identity(const StoreConnectSettings& settings) override
    {
        return DataFolder() + "/" + settings.database;
    }

    bool Reusable() override { return m_db && sqlite3_get_autocommit(m_db) != 0; }

    bool StorageFailed() override
    {
        switch (m_failure & 0xFF)
        {
        case SQLITE_FULL:
        case SQLITE_IOERR:
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOMEM:
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_PERM:
        case SQLITE_NOLFS:
        case SQLITE_PROTOCOL: return true;
        default: return false;
        }
    }

    std::string FailureText() override { return m_failureText; }

private:
    // Statements stay prepared for the connection's next use of the same text (SQLite
    // prepares them again by itself when the tables change).
    sqlite3_stmt* Prepared(const std::string& text)
    {
        auto found = m_statements.find(text);
        if (found != m_statements.end())
            return found->second;
        if (m_statements.size() >= kMaxStatements)
        {
            for (auto& entry : m_statements)
                sqlite3_finalize(entry.second);
            m_statements.clear();
        }
        std::string sql = ToSQLite(text);
        sqlite3_stmt* statement = nullptr;
        if (int code = sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr);
            code != SQLITE_OK)
        {
            Failed(sqlite3_extended_errcode(m_db));
            sqlite3_finalize(statement);
            return nullptr;
        }
        m_statements.emplace(text, statement);
        return statement;
    }

    bool Exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    // The wait for another connection's write lock: a millisecond at a time, for up to the
    // busy time. SQLite's own wait grows to 100 ms a try, which leaves the lock unused for
    // long stretches while many writers queue and makes their waits very uneven.
    static int WaitBusy(void*, int tries)
    {
        if (tries >= kBusyMilliseconds)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 1;
    }

    // Keeps SQLite's reason for a failure, with the system's when there is one; false.
    bool Failed(int code)
    {
        m_failure = code;
        m_failureText = sqlite3_errstr(code);
        const char* message = m_db ? sqlite3_errmsg(m_db) : nullptr;
        if (message && m_failureText != message)
            m_failureText += std::string(": ") + message;
        int system = m_db ? sqlite3_system_errno(m_db) : 0;
        if (system && StorageFailed())
            m_failureText += std::string(" (") + strerror(system) + ")";
        return false;
    }

    // Changing the journal mode while other connections open the same new file can be refused
    // as busy without SQLite calling the busy handler; it is tried again for as long as the
    // busy timeout would have waited, so a connection is not refused for another's opening.
    bool ExecWaiting(const char* sql)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyMilliseconds);
        for (;;)
        {
            int result = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
            int primary = result & 0xFF;
            if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) || std::chrono::steady_clock::now() >= deadline)
                return result == SQLITE_OK;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    static bool Bind(sqlite3_stmt* statement, int index, const VRTVARIANT& value)
    {
        switch (value.type)
        {
        case VRT_VT_EMPTY: return sqlite3_bind_null(statement, index) == SQLITE_OK;
        case VRT_VT_I1: return sqlite3_bind_int(statement, index, value.value.i1) == SQLITE_OK;
        case VRT_VT_I2: return sqlite3_bind_int(statement, index, value.value.i2) == SQLITE_OK;
        case VRT_VT_I4: return sqlite3_bind_int(statement, index, value.value.i4) == SQLITE_OK;
        case VRT_VT_I8:
            // SQLite keeps 64 signed bits: unsigned values above 2^63 keep their bits.
            return sqlite3_bind_int64(statement, index, value.value.i8) == SQLITE_OK;
        case VRT_VT_R4: return sqlite3_bind_double(statement, index, value.value.r4) == SQLITE_OK;
        case VRT_VT_R8: return sqlite3_bind_double(statement, index, value.value.r8) == SQLITE_OK;
        case VRT_VT_BOOL: return sqlite3_bind_int(statement, index, value.value.b ? 1 : 0) == SQLITE_OK;
        case VRT_VT_BLOB:
            return sqlite3_bind_blob(statement, index, value.value.blob, static_cast<int>(value.length),
                                     SQLITE_TRANSIENT) == SQLITE_OK;
        case VRT_VT_STRING:
        {
            const char16_t* text = value.value.string ? value.value.string : u"";
            std::string utf8 = vrtUtf8(text);
            return sqlite3_bind_text(statement, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT) ==
                   SQLITE_OK;
        }
        default: return false;
        }
    }

    static void Column(sqlite3_stmt* statement, int c, VRTVARIANT& out)
    {
        switch (sqlite3_column_type(statement, c))
        {
        case SQLITE_INTEGER:
            out.type = VRT_VT_I8;
            out.value.i8 = sqlite3_column_int64(statement, c);
            break;
        case SQLITE_FLOAT:
            out.type = VRT_VT_R8;
            out.value.r8 = sqlite3_column_double(statement, c);
            break;
        case SQLITE_TEXT:
        {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
            std::u16string wide = StoreUtf16(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(statement, c)));
            out.SetString(wide.c_str());
            break;
        }
        case SQLITE_BLOB:
            out.SetBlob(sqlite3_column_blob(statement, c), static_cast<uint32_t>(sqlite3_column_bytes(statement, c)));
            break;
        default: break;
        }
    }

    sqlite3* m_db = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> m_statements;
    int m_failure = SQLITE_OK;
    std::string m_failureText;
};

} // namespace

StoreBackend* MakeStoreBackend()
{
    return new SQLiteBackend;
}
