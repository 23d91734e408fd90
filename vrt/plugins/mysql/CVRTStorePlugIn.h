// The report store's plug-in: the text commands of the store over one database backend.
// Commands (Execute): "connect <host> <user> <password> <database> <port>",
// "doestableexist <table>", "mysql_insert_id", "mysql_num_rows", "mysql_fetch_row",
// "mysql_fetch_field_direct <n>", "mysql_free_result", or a statement without values;
// ExecuteParams runs a statement whose "?" placeholders take the given values. Sessions use
// the store at the same time; each reads the last error of its own thread (the base keeps it
// so).
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "CVRTPlugIn.h"

class StoreBackend;

class CVRTStorePlugIn : public CVRTPlugIn
{
public:
    CVRTStorePlugIn(void* module, uint32_t reserved);
    ~CVRTStorePlugIn() override;

    uint32_t Connect(CVRTConsole* console, uint32_t reserved) override;
    bool Disconnect(uint32_t connection, uint32_t reserved) override;
    VRTVARIANT Execute(uint32_t connection, const char16_t* command) override;
    VRTVARIANT ExecuteParams(uint32_t connection, const char16_t* statement, const VRTVARIANT* values,
                             uint32_t count) override;

    struct Connection;

private:
    std::shared_ptr<Connection> Find(uint32_t connection);

    std::mutex m_connectionsLock;
    std::map<uint32_t, std::shared_ptr<Connection>> m_connections;
    // Open databases no connection uses now, by identity, kept for the next "connect": every
    // store operation connects afresh, and opening a database costs more than its work.
    std::multimap<std::string, std::unique_ptr<StoreBackend>> m_idle;
};
