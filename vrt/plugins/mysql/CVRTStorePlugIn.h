// The report store's plug-in: the text commands of the store over one database backend.
// Commands (Execute): "connect <host> <user> <password> <database> <port>",
// "doestableexist <table>", "mysql_insert_id", "mysql_num_rows", "mysql_fetch_row",
// "mysql_fetch_field_direct <n>", "mysql_free_result", "mysql_error" (the database's words
// for the connection's last failure), or a statement without values; ExecuteParams runs a
// statement whose "?" placeholders take the given values. Sessions use the store at the same
// time; each reads the last error of its own thread (the base keeps it so). A statement the
// database refuses fails with 3; a failure of the storage itself (a full disk, a read-only or
// unreachable database) with 31, as a connection that cannot be opened does.
//
// At most MaxOpen databases are open at once, shared by every connection: a "connect" beyond
// waits its turn (first come, first served) for at most WaitMilliseconds, then fails with 31.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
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

    static constexpr uint32_t MaxOpen = 16;
    static constexpr uint32_t WaitMilliseconds = 30000;

private:
    std::shared_ptr<Connection> Find(uint32_t connection);
    // A turn to hold an open database, and giving it back.
    bool TakeOpenSlot();
    void GiveOpenSlot();
    // A statement failed: the connection keeps the reason; last error 31 or 3.
    VRTVARIANT RunFailed(Connection& state);

    std::mutex m_connectionsLock;
    std::map<uint32_t, std::shared_ptr<Connection>> m_connections;
    // Open databases no connection uses now, by identity, kept for the next "connect": every
    // store operation connects afresh, and opening a database costs more than its work.
    std::multimap<std::string, std::unique_ptr<StoreBackend>> m_idle;

    // Databases held by connections now, and the connections waiting for one, in order.
    struct OpenWaiter
    {
        std::condition_variable wake;
        bool granted = false;
    };
    std::mutex m_openLock;
    uint32_t m_open = 0;
    std::deque<OpenWaiter*> m_waiting;
};
