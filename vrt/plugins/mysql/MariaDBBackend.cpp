// The report store over MariaDB (or MySQL) through the MariaDB client library: every
// statement is prepared and its values bound, integers as unsigned 64-bit numbers.
#include <mysql.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "StoreBackend.h"

namespace
{

// Counts for the connecting alone; Open hands it to the client library before the connection is
// made.
constexpr unsigned int kConnectSeconds = 10;
// Bounds the prepared statements one connection keeps: when 64 are held, the next new text closes
// all of them and starts again with one.
constexpr size_t kMaxStatements = 64;

// Picks the result columns Execute turns back from text into VRT_VT_I8. Types outside the list,
// such as DECIMAL or YEAR, reach the caller as strings.
bool IsIntegerField(enum_field_types type)
{
    switch (type)
    {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONGLONG: return true;
    default: return false;
    }
}

// Values bound to one statement, kept alive until it has run.
struct BoundValues
{
    // The binds hold raw pointers into the other four vectors, so none of these may be resized or
    // have its strings changed between BindValues and the end of mysql_stmt_execute.
    std::vector<MYSQL_BIND> binds;
    std::vector<std::string> texts;
    std::vector<unsigned long long> numbers;
    std::vector<double> reals;
    std::vector<unsigned long> lengths;
};

bool BindValues(const VRTVARIANT* values, uint32_t count, BoundValues& bound)
{
    // All vectors get their full size before the loop takes addresses; growing them inside it
    // would move elements that earlier binds already point to. A zeroed MYSQL_BIND means signed
    // and not null.
    bound.binds.assign(count, MYSQL_BIND{});
    bound.texts.resize(count);
    bound.numbers.assign(count, 0);
    bound.reals.assign(count, 0);
    bound.lengths.assign(count, 0);
    for (uint32_t i = 0; i < count; ++i)
    {
        MYSQL_BIND& bind = bound.binds[i];
        const VRTVARIANT& value = values[i];
        switch (value.type)
        {
        case VRT_VT_EMPTY: bind.buffer_type = MYSQL_TYPE_NULL; break;
        case VRT_VT_I1:
        case VRT_VT_I2:
        case VRT_VT_I4:
        case VRT_VT_BOOL:
            // The cast extends the sign and is_unsigned stays 0, so the server gets the same value
            // back: an i1 of -1 becomes 64 set bits, which read as signed are -1 again.
            bound.numbers[i] = value.type == VRT_VT_I1   ? static_cast<unsigned long long>(value.value.i1)
                               : value.type == VRT_VT_I2 ? static_cast<unsigned long long>(value.value.i2)
                               : value.type == VRT_VT_I4 ? static_cast<unsigned long long>(value.value.i4)
                                                         : (value.value.b ? 1 : 0);
            bind.buffer_type = MYSQL_TYPE_LONGLONG;
            bind.buffer = &bound.numbers[i];
            break;
        case VRT_VT_I8:
            // Addresses and registers: the full unsigned 64-bit range.
            bound.numbers[i] = static_cast<unsigned long long>(value.value.i8);
            bind.buffer_type = MYSQL_TYPE_LONGLONG;
            bind.is_unsigned = 1;
            bind.buffer = &bound.numbers[i];
            break;
        case VRT_VT_R4:
        case VRT_VT_R8:
            bound.reals[i] = value.type == VRT_VT_R4 ? value.value.r4 : value.value.r8;
            bind.buffer_type = MYSQL_TYPE_DOUBLE;
            bind.buffer = &bound.reals[i];
            break;
        case VRT_VT_STRING:
        case VRT_VT_BLOB:
            if (value.type == VRT_VT_STRING)
            {
                const char16_t* text = value.value.string ? value.value.string : u"";
                bound.texts[i] = vrtUtf8(text);
                bind.buffer_type = MYSQL_TYPE_STRING;
            }
            else
            {
                bound.texts[i].assign(reinterpret_cast<const char*>(value.value.blob), value.length);
                bind.buffer_type = MYSQL_TYPE_BLOB;
            }
            // The length is counted in UTF-8 bytes after conversion, not in UTF-16 units: "é" is
            // one unit but gives 2. It is passed explicitly, so zero bytes inside a blob are kept.
            bound.lengths[i] = bound.texts[i].size();
            bind.buffer = bound.texts[i].data();
            bind.buffer_length = bound.lengths[i];
            bind.length = &bound.lengths[i];
            break;
        // One value of another type refuses the whole statement before anything is sent.
        default: return false;
        }
    }
    return true;
}

class MariaDBBackend : public StoreBackend
{
public:
    ~MariaDBBackend() override
    {
        // Statements belong to the connection, so they are closed while it still exists.
        CloseStatements();
        if (m_db)
            mysql_close(m_db);
    }

    // Meant to be called once per object, since m_db is overwritten. After a refused connection
    // the handle stays in m_db and the destructor frees it.
    bool Open(const StoreConnectSettings& settings) override
    {
        m_db = mysql_init(nullptr);
        if (!m_db)
            return false;
        unsigned int seconds = kConnectSeconds;
        // Options act only when set before mysql_real_connect. The character set has to match the
        // UTF-8 that BindValues sends and StoreUtf16 reads.
        mysql_options(m_db, MYSQL_OPT_CONNECT_TIMEOUT, &seconds);
        mysql_options(m_db, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        // An empty host is passed as null, which the client library takes as the local machine.
        if (mysql_real_connect(m_db, settings.host.empty() ? nullptr : settings.host.c_str(), settings.user.c_str(),
                               settings.password.c_str(), settings.database.c_str(), settings.port, nullptr,
                               0) != nullptr)
            return true;
        m_failure = mysql_errno(m_db);
        m_failureText = mysql_error(m_db);
        // Whatever refused the connection, the store is out of reach.
        m_failure = m_failure ? m_failure : 2003;
        return false;
    }

    bool Run(const std::string& text, const VRTVARIANT* values, uint32_t count, StoreRows& rows) override
    {
        rows.clear();
        MYSQL_STMT* statement = Prepared(text);
        if (!statement)
            return false;
        bool ok = Execute(statement, values, count, rows);
        // Releases the buffered rows on success and failure alike, so the cached statement can be
        // executed again.
        mysql_stmt_free_result(statement);
        if (!ok)
        {
            // Number and text are copied out first, because mysql_stmt_close frees the handle that
            // holds them.
            m_failure = mysql_stmt_errno(statement);
            m_failureText = mysql_stmt_error(statement);
            // A statement that failed is prepared afresh next time.
            rows.clear();
            // The entry leaves the map before the handle is closed; otherwise the next Run of this
            // text would find a freed statement.
            m_statements.erase(text);
            mysql_stmt_close(statement);
        }
        return ok;
    }

private:
    // Statements stay prepared on the server for the connection's next use of the same text.
    MYSQL_STMT* Prepared(const std::string& text)
    {
        auto found = m_statements.find(text);
        if (found != m_statements.end())
            return found->second;
        // Dropping everything is possible here because Run fetches its statement afresh on each
        // call and holds none at this point.
        if (m_statements.size() >= kMaxStatements)
            CloseStatements();
        MYSQL_STMT* statement = mysql_stmt_init(m_db);
        if (!statement)
        {
            // Lies in the 2000 to 2999 range, so StorageFailed counts it as a storage failure.
            m_failure = 2008; // out of memory
            m_failureText = "out of memory";
            return nullptr;
        }
        // A text the server refuses is never cached, so it is sent again on its next use.
        if (mysql_stmt_prepare(statement, text.data(), text.size()) != 0)
        {
            m_failure = mysql_stmt_errno(statement);
            m_failureText = mysql_stmt_error(statement);
            mysql_stmt_close(statement);
            return nullptr;
        }
        m_statements.emplace(text, statement);
        return statement;
    }

    void CloseStatements()
    {
        for (auto& entry : m_statements)
            mysql_stmt_close(entry.second);
        m_statements.clear();
    }

    bool Execute(MYSQL_STMT* statement, const VRTVARIANT* values, uint32_t count, StoreRows& rows)
    {
        // mysql_stmt_bind_param reads as many binds as the statement has placeholders, so a
        // smaller count would make it read past the vector.
        if (mysql_stmt_param_count(statement) != count)
            return false;
        BoundValues bound;
        if (!BindValues(values, count, bound) || (count && mysql_stmt_bind_param(statement, bound.binds.data()) != 0))
            return false;
        if (mysql_stmt_execute(statement) != 0)
            return false;
        // Taken after each successful execution, the query of TableExists included, so
        // LastInsertId has to be read before the next Run.
        m_insertId = mysql_stmt_insert_id(statement);
        std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> meta(mysql_stmt_result_metadata(statement),
                                                                      &mysql_free_result);
        if (!meta)
            return true; // a statement without rows
        my_bool update = 1;
        // Must be set before mysql_stmt_store_result, which then records the longest value of each
        // column in max_length; the buffers below are sized from it.
        mysql_stmt_attr_set(statement, STMT_ATTR_UPDATE_MAX_LENGTH, &update);
        if (mysql_stmt_store_result(statement) != 0)
            return false;
        unsigned int columns = mysql_num_fields(meta.get());
        MYSQL_FIELD* fields = mysql_fetch_fields(meta.get());
        std::vector<MYSQL_BIND> out(columns, MYSQL_BIND{});
        std::vector<std::string> buffers(columns);
        std::vector<unsigned long> lengths(columns, 0);
        std::vector<my_bool> nulls(columns, 0);
        for (unsigned int c = 0; c < columns; ++c)
        {
            // The extra byte keeps the buffer from being empty: a column with only NULLs has
            // max_length 0 and gets 1 byte, one whose longest value has 5 bytes gets 6.
            buffers[c].resize(fields[c].max_length + 1);
            // Every column is fetched as text, whatever its type, and the client library converts
            // it.
            out[c].buffer_type = MYSQL_TYPE_STRING;
            out[c].buffer = buffers[c].data();
            out[c].buffer_length = buffers[c].size();
            out[c].length = &lengths[c];
            out[c].is_null = &nulls[c];
        }
        if (columns && mysql_stmt_bind_result(statement, out.data()) != 0)
            return false;
        int fetched;
        // Each fetch overwrites the same buffers, lengths and null flags, so a row is copied out
        // before the next one. Any result but 0 ends the loop.
        while ((fetched = mysql_stmt_fetch(statement)) == 0)
        {
            std::vector<VRTVARIANT>& row = rows.emplace_back();
            row.resize(columns);
            for (unsigned int c = 0; c < columns; ++c)
            {
                if (nulls[c])
                    continue;
                std::string value(buffers[c].data(), lengths[c]);
                if (IsIntegerField(fields[c].type))
                {
                    // Unsigned values keep their bits in the signed field: 18446744073709551615 is
                    // stored as -1, and binding that as VRT_VT_I8 sends the original number again.
                    row[c].type = VRT_VT_I8;
                    row[c].value.i8 = (fields[c].flags & UNSIGNED_FLAG)
                                          ? static_cast<int64_t>(strtoull(value.c_str(), nullptr, 10))
                                          : strtoll(value.c_str(), nullptr, 10);
                }
                else
                {
                    std::u16string wide = StoreUtf16(value.data(), value.size());
                    row[c].SetString(wide.c_str());
                }
            }
        }
        // The loop ended on an error or a truncated value, not after the last row; partial results
        // are not handed out.
        if (fetched != MYSQL_NO_DATA)
        {
            rows.clear();
            return false;
        }
        return true;
    }

public:
    // Looks only in the database the connection has selected. False means either that there is no
    // such table or that the query failed.
    bool TableExists(const std::string& name) override
    {
        VRTVARIANT value;
        std::u16string wide = StoreUtf16(name.data(), name.size());
        value.SetString(wide.c_str());
        StoreRows rows;
        return Run("SELECT 1 FROM information_schema.tables WHERE table_schema = DATABASE() AND table_name = ?", &value,
                   1, rows) &&
               !rows.empty();
    }

    uint64_t LastInsertId() override { return m_insertId; }

    std::string Identity(const StoreConnectSettings& settings) override
    {
        std::string key;
        // The zero byte ends each part, so host "ab" with user "c" and host "a" with user "bc" get
        // different keys.
        for (const std::string* part : {&settings.host, &settings.user, &settings.password, &settings.database})
            key += *part + '\0';
        return key + std::to_string(settings.port);
    }

    // The round trip that proves the server is there also ends any transaction a failed
    // operation left open, so nothing of it is committed by the next user.
    bool Reusable() override { return m_db && mysql_query(m_db, "ROLLBACK") == 0; }

    // Meaningful only right after a failure, since success does not reset m_failure. A duplicate
    // key (1062) gives false, a lost connection (2013) true.
    bool StorageFailed() override
    {
        // The client's own errors (2000 and up: no server, connection lost, out of memory)
        // and the server's for full tables and disks, read-only data and lock time-outs.
        switch (m_failure)
        {
        case 1021: // disk full
        case 1030: // the storage engine's error
        case 1036: // table is read only
        case 1114: // table is full
        case 1205: // lock wait time-out
        case 1290: // read-only server
        case 1792: // read-only transaction
            return true;
        default: return m_failure >= 2000 && m_failure < 3000;
        }
    }

    std::string FailureText() override { return m_failureText; }

private:
    MYSQL* m_db = nullptr;
    uint64_t m_insertId = 0;
    unsigned int m_failure = 0;
    std::string m_failureText;
    // Owns the handles, keyed by the exact statement text; texts that differ by one space are
    // prepared separately.
    std::unordered_map<std::string, MYSQL_STMT*> m_statements;
};

} // namespace

// The caller owns the new object, which is not connected until Open succeeds. The SQLite backend
// defines the same function, so a plug-in is linked with one of the two.
StoreBackend* MakeStoreBackend()
{
    return new MariaDBBackend;
}
