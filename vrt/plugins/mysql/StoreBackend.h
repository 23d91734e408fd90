// What the "vrtMySQL" plug-in needs of a database library: open a connection, run one
// statement with bound values and keep its rows. One backend object per plug-in connection;
// the plug-in never uses one from two threads at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "VRTVARIANT.h"
#include "vrtUtf8.h"

struct StoreConnectSettings
{
    std::string host;
    std::string user;
    std::string password;
    std::string database;
    uint32_t port = 3306;
};

// Rows of the last statement: integers as 64-bit variants (type 5), text as UTF-16 strings,
// NULL as empty variants.
typedef std::vector<std::vector<VRTVARIANT>> StoreRows;

class StoreBackend
{
public:
    virtual ~StoreBackend() = default;
    // Opens the database; false when it cannot be reached or refuses the login.
    virtual bool Open(const StoreConnectSettings& settings) = 0;
    // Statements use the MariaDB dialect the report store writes: "AUTO_INCREMENT",
    // "UNIX_TIMESTAMP()", table-level "FOREIGN KEY". The rows replace the previous ones.
    virtual bool Run(const std::string& statement, const VRTVARIANT* values, uint32_t count, StoreRows& rows) = 0;
    virtual bool TableExists(const std::string& name) = 0;
    virtual uint64_t LastInsertId() = 0;
    // What makes two connections interchangeable (the database file, or the server, login
    // and database), so an idle one can serve the next "connect" with the same settings.
    virtual std::string Identity(const StoreConnectSettings& settings) = 0;
    // An idle connection still fit for use: no transaction left open, the server reachable.
    virtual bool Reusable() = 0;
    // After Open or Run failed: whether the storage itself failed (a full disk, files that
    // cannot be written or opened, no descriptors left, a lock not had in time, a server
    // gone) rather than the statement being refused, and the database's own words for it.
    virtual bool StorageFailed() = 0;
    virtual std::string FailureText() = 0;
};

// Made by the module: the SQLite or the MariaDB backend.
StoreBackend* MakeStoreBackend();

// UTF-8 text as UTF-16 (bytes that are not UTF-8 become U+FFFD); the other way is the
// library's vrtUtf8.
std::u16string StoreUtf16(const char* text, size_t length);
