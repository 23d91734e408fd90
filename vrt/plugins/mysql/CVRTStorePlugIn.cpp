/*
 * Lets console connections run database statements through a storage backend, steered by text
 * commands. A connection starts as an empty record; its "connect" command then takes one of a
 * bounded number of open slots and attaches a database, either an idle one with the same identity
 * or a newly opened one. Statements leave their rows in the record, and the fetch commands walk
 * them with a cursor. Disconnecting parks the database for reuse, or closes it, and passes the
 * slot on. A connection's own lock is taken before the lock of the shared tables, never the other
 * way round.
 */
#include "CVRTStorePlugIn.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "StoreBackend.h"
#include "vrtTypes.h"

namespace
{

// The error code of a statement or command the database refused.
constexpr uint32_t kStatementFailed = VRT_ERR_BAD_VALUE;
// The error code of a failure of the storage itself: the store cannot serve now.
constexpr uint32_t kStorageFailed = VRT_ERR_STORE_CONNECT;
// Idle databases kept open at most.
constexpr size_t kMaxIdle = 16;

// False stands both for a failure, whose reason is in the last error, and for a plain "no" such as
// no further row, where this code sets no error.
VRTVARIANT Success(bool ok)
{
    VRTVARIANT result;
    result.type = VRT_VT_BOOL;
    result.value.b = ok;
    return result;
}

// The value travels as a signed 64-bit number, so one above 2^63 - 1 reaches the caller as
// negative.
VRTVARIANT Number(uint64_t value)
{
    VRTVARIANT result;
    result.type = VRT_VT_I8;
    result.value.i8 = static_cast<int64_t>(value);
    return result;
}

// A text shorter than the word compares unequal, so no length check is needed first.
bool StartsWith(const std::string& text, const char* word)
{
    return text.compare(0, strlen(word), word) == 0;
}

// "connect <host> <user> <password> <database> <port>": fields are split at single spaces,
// so an empty host or user stays an empty field; a password may itself hold spaces, as
// it is everything between the user and the last two fields.
bool ParseConnect(const std::string& arguments, StoreConnectSettings& settings)
{
    std::vector<std::string> fields;
    size_t from = 0;
    for (;;)
    {
        size_t space = arguments.find(' ', from);
        fields.push_back(arguments.substr(from, space == std::string::npos ? std::string::npos : space - from));
        if (space == std::string::npos)
            break;
        from = space + 1;
    }
    // Five fields is the least: an empty password still gives an empty third field, as the two
    // spaces around it are split apart.
    if (fields.size() < 5)
        return false;
    const std::string& port = fields.back();
    // At most five digits are let through, so the conversion below cannot overflow; 99999 gets
    // this far and the range check then refuses it.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
        return false;
    unsigned long value = strtoul(port.c_str(), nullptr, 10);
    if (value > 65535)
        return false;
    settings.host = fields[0];
    settings.user = fields[1];
    settings.database = fields[fields.size() - 2];
    settings.port = static_cast<uint32_t>(value);
    settings.password.clear();
    // Joins the fields between the user and the last two with the spaces the split removed. "h u a
    // b db 3306" gives six fields, so i runs over 2 and 3 and the password is "a b".
    for (size_t i = 2; i + 2 < fields.size(); ++i)
    {
        if (i > 2)
            settings.password += ' ';
        settings.password += fields[i];
    }
    for (std::string& field : fields)
        explicit_bzero(field.data(), field.size());
    return true;
}

} // namespace

// What one console connection owns. The lock is held for a whole command, so commands on one
// connection run one after another. A non-null backend means the connection holds one open slot:
// whoever clears it must also call GiveOpenSlot. The identity is the key under which the database
// is parked later.
struct CVRTStorePlugIn::Connection
{
    std::mutex lock;
    std::unique_ptr<StoreBackend> backend;
    std::string identity;
    StoreRows rows;
    // The row the last "mysql_fetch_row" reached; -1 before the first.
    int64_t current = -1;
    // The database's words for the last failure.
    std::string failure;
};

CVRTStorePlugIn::CVRTStorePlugIn(void* module, uint32_t reserved) : CVRTPlugIn(module, reserved) {}

CVRTStorePlugIn::~CVRTStorePlugIn()
{
    // Connections and idle databases close before the base goes.
    m_connections.clear();
    m_idle.clear();
}

// Makes only the record, with no database and no slot; until "connect" succeeds, Execute answers
// nothing but "mysql_error". An id of 0 from the base means no connection was made, so nothing is
// recorded.
uint32_t CVRTStorePlugIn::Connect(CVRTConsole* console, uint32_t reserved)
{
    uint32_t id = CVRTPlugIn::Connect(console, reserved);
    if (id == 0)
        return 0;
    auto connection = std::make_shared<Connection>();
    std::lock_guard<std::mutex> guard(m_connectionsLock);
    m_connections[id] = connection;
    return id;
}

bool CVRTStorePlugIn::Disconnect(uint32_t connection, uint32_t reserved)
{
    // Once erased here, the record is no longer found by new commands, while one that already
    // found it keeps it alive through its shared pointer.
    std::shared_ptr<Connection> gone;
    {
        std::lock_guard<std::mutex> guard(m_connectionsLock);
        auto found = m_connections.find(connection);
        if (found != m_connections.end())
        {
            gone = found->second;
            m_connections.erase(found);
        }
    }
    if (gone)
    {
        // Waits for a command still running on this connection before its database is taken away.
        // The table lock has been released by now, which keeps the lock order.
        std::lock_guard<std::mutex> stateGuard(gone->lock);
        if (gone->backend)
        {
            {
                std::lock_guard<std::mutex> guard(m_connectionsLock);
                if (m_idle.size() < kMaxIdle)
                    m_idle.emplace(gone->identity, std::move(gone->backend));
            }
            // Closes the database when the idle pool was full; after a move into the pool there is
            // nothing left to close. The slot is given back either way, as parked databases hold
            // none.
            gone->backend.reset();
            GiveOpenSlot();
        }
    }
    return CVRTPlugIn::Disconnect(connection, reserved);
}

// Waits at most WaitMilliseconds for a slot; true means the caller owns one and must give it back
// through GiveOpenSlot.
bool CVRTStorePlugIn::TakeOpenSlot()
{
    std::unique_lock<std::mutex> guard(m_openLock);
    // A newcomer may not take a free slot while others wait, or it would overtake them.
    if (m_waiting.empty() && m_open < MaxOpen)
    {
        ++m_open;
        return true;
    }
    // In line: a database given back goes straight to the first waiting, who wakes alone.
    OpenWaiter me;
    m_waiting.push_back(&me);
    if (me.wake.wait_for(guard, std::chrono::milliseconds(WaitMilliseconds), [&me] { return me.granted; }))
        return true;
    // Timed out without a grant, so the entry is still in line. It lives on this stack and must be
    // removed before returning, or GiveOpenSlot would later write to a dead object.
    for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it)
    {
        if (*it == &me)
        {
            m_waiting.erase(it);
            break;
        }
    }
    return false;
}

void CVRTStorePlugIn::GiveOpenSlot()
{
    std::lock_guard<std::mutex> guard(m_openLock);
    if (m_waiting.empty())
    {
        --m_open;
        return;
    }
    // The slot changes hands without touching m_open, so the count stays right and no third thread
    // can slip in between.
    OpenWaiter* next = m_waiting.front();
    m_waiting.pop_front();
    next->granted = true;
    // Notified with the lock still held: the waiter cannot return and destroy its condition
    // variable until this function lets go.
    next->wake.notify_one();
}

// Called with the connection's lock held. Keeps the backend's words for "mysql_error" and tells a
// refused statement from a storage that cannot serve.
VRTVARIANT CVRTStorePlugIn::RunFailed(Connection& state)
{
    state.failure = state.backend->FailureText();
    SetLastError(state.backend->StorageFailed() ? kStorageFailed : kStatementFailed);
    return Success(false);
}

// Returns a shared pointer, so a disconnect in the meantime cannot free the record under a running
// command. Callers lock the record only after the table lock is released.
std::shared_ptr<CVRTStorePlugIn::Connection> CVRTStorePlugIn::Find(uint32_t connection)
{
    std::lock_guard<std::mutex> guard(m_connectionsLock);
    auto found = m_connections.find(connection);
    return found == m_connections.end() ? nullptr : found->second;
}

// Commands are matched by exact text or by prefix, and whatever matches none is run as a
// statement. The order matters: "mysql_error" and "connect" must work without a database, so they
// come before the check for one.
VRTVARIANT CVRTStorePlugIn::Execute(uint32_t connection, const char16_t* command)
{
    std::shared_ptr<Connection> state = Find(connection);
    if (!state)
    {
        SetLastError(VRT_ERR_PLUGIN_CONNECTION);
        return Success(false);
    }
    if (!command)
    {
        SetLastError(VRT_ERR_NULL_ARGUMENT);
        return Success(false);
    }
    std::string text = vrtUtf8(command);
    std::lock_guard<std::mutex> guard(state->lock);

    // Answered ahead of the database check so that a failed "connect" can be explained. A later
    // success does not clear the text.
    if (text == "mysql_error")
    {
        std::u16string words = StoreUtf16(state->failure.data(), state->failure.size());
        VRTVARIANT result;
        result.SetString(words.c_str());
        return result;
    }
    if (StartsWith(text, "connect "))
    {
        StoreConnectSettings settings;
        bool parsed = ParseConnect(text.substr(8), settings);
        explicit_bzero(text.data(), text.size());
        if (!parsed)
        {
            SetLastError(VRT_ERR_BAD_VALUE);
            return Success(false);
        }
        // A connection that connects again gives its database back first.
        if (state->backend)
        {
            // The old slot goes back before a new one is asked for; otherwise, with all slots
            // taken, connections that reconnect would wait for each other. If the new attempt
            // fails, the connection is left without a database.
            state->backend.reset();
            GiveOpenSlot();
        }
        if (!TakeOpenSlot())
        {
            explicit_bzero(settings.password.data(), settings.password.size());
            state->failure = "every one of the store's " + std::to_string(MaxOpen) + " connections stayed busy";
            SetLastError(VRT_ERR_STORE_CONNECT);
            return Success(false);
        }
        std::unique_ptr<StoreBackend> backend(MakeStoreBackend());
        std::string identity = backend ? backend->Identity(settings) : std::string();
        std::unique_ptr<StoreBackend> idle;
        {
            // Looking up and removing under one lock ensures that two connections never receive
            // the same idle database.
            std::lock_guard<std::mutex> guard(m_connectionsLock);
            auto found = m_idle.find(identity);
            if (found != m_idle.end())
            {
                idle = std::move(found->second);
                m_idle.erase(found);
            }
        }
        bool open = false;
        // An idle database that is no longer reusable is closed, and the fresh backend made above
        // is opened in its place.
        if (idle && idle->Reusable())
        {
            backend = std::move(idle);
            open = true;
        }
        else
        {
            idle.reset();
            open = backend && backend->Open(settings);
        }
        explicit_bzero(settings.password.data(), settings.password.size());
        if (!open)
        {
            explicit_bzero(identity.data(), identity.size());
            state->failure = backend ? backend->FailureText() : std::string("out of memory");
            // No backend was stored in the record, so a later disconnect would not return this
            // slot; it has to go back here.
            GiveOpenSlot();
            SetLastError(VRT_ERR_STORE_CONNECT);
            return Success(false);
        }
        state->backend = std::move(backend);
        state->identity = std::move(identity);
        state->rows.clear();
        state->current = -1;
        return Success(true);
    }
    if (!state->backend)
    {
        // Every command but "connect" needs an open database.
        SetLastError(VRT_ERR_STORE_CONNECT);
        return Success(false);
    }
    if (StartsWith(text, "doestableexist "))
        return Success(state->backend->TableExists(text.substr(15)));
    if (text == "mysql_insert_id")
        return Number(state->backend->LastInsertId());
    if (text == "mysql_num_rows")
        return Number(state->rows.size());
    if (text == "mysql_fetch_row")
    {
        // With two rows the cursor goes from -1 to 0 to 1; the third call gives false and leaves
        // it on the last row.
        if (state->current + 1 >= static_cast<int64_t>(state->rows.size()))
            return Success(false);
        ++state->current;
        return Success(true);
    }
    if (StartsWith(text, "mysql_fetch_field_direct "))
    {
        std::string number = text.substr(25);
        // Anything but one to five digits becomes SIZE_MAX, which the bounds check below refuses
        // like a field number that is too large.
        size_t field =
            number.find_first_not_of("0123456789") == std::string::npos && !number.empty() && number.size() < 6
                ? strtoul(number.c_str(), nullptr, 10)
                : SIZE_MAX;
        if (state->current < 0 || state->current >= static_cast<int64_t>(state->rows.size()) ||
            field >= state->rows[state->current].size())
        {
            SetLastError(VRT_ERR_BAD_VALUE);
            return VRTVARIANT();
        }
        return state->rows[state->current][field];
    }
    if (text == "mysql_free_result")
    {
        state->rows.clear();
        state->current = -1;
        return Success(true);
    }
    // Reset before running, so that even after a failure a field can be read only once a row has
    // been fetched again.
    state->current = -1;
    if (!state->backend->Run(text, nullptr, 0, state->rows))
        return RunFailed(*state);
    return Success(true);
}

// Runs a statement with separate values. The text is not searched for commands, so "connect" or
// "mysql_fetch_row" have no special meaning here; rows are read afterwards through Execute. Null
// values are accepted when the count is 0.
VRTVARIANT CVRTStorePlugIn::ExecuteParams(uint32_t connection, const char16_t* statement, const VRTVARIANT* values,
                                          uint32_t count)
{
    std::shared_ptr<Connection> state = Find(connection);
    if (!state)
    {
        SetLastError(VRT_ERR_PLUGIN_CONNECTION);
        return Success(false);
    }
    if (!statement || (count && !values))
    {
        SetLastError(VRT_ERR_NULL_ARGUMENT);
        return Success(false);
    }
    std::lock_guard<std::mutex> guard(state->lock);
    if (!state->backend)
    {
        SetLastError(VRT_ERR_STORE_CONNECT);
        return Success(false);
    }
    state->current = -1;
    std::string text = vrtUtf8(statement);
    if (!state->backend->Run(text, values, count, state->rows))
        return RunFailed(*state);
    return Success(true);
}

// Decodes UTF-8 of a given length. A byte that starts no complete sequence becomes U+FFFD and
// decoding resumes at the very next byte, so valid text after a broken sequence is kept.
std::u16string StoreUtf16(const char* text, size_t length)
{
    std::u16string out;
    out.reserve(length);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; i < length;)
    {
        uint32_t c = p[i];
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0)
        {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload bits. For E2 82 AC, extra is 2 and the mask 0x0F,
        // giving 2; the following bytes make it 0x82 and then 0x20AC.
        uint32_t value = extra == 0 ? c : c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k)
        {
            if (i + k >= length || (p[i + k] & 0xC0) != 0x80)
            {
                ok = false;
                break;
            }
            value = value << 6 | (p[i + k] & 0x3F);
        }
        if (!ok)
        {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        i += extra + 1;
        if (value >= 0x10000)
        {
            // Splits into a surrogate pair: 0x1F600 becomes 0xF600, whose upper bits 0x3D give
            // D83D and lower ten bits 0x200 give DE00.
            value -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
        }
        else
            out.push_back(static_cast<char16_t>(value));
    }
    return out;
}

extern "C" __attribute__((visibility("default"))) CVRTPlugIn* VRT_CreatePlugIn(void* handle, uint32_t reserved)
{
    // Called again with the plug-in itself when the host unloads the module.
    static std::mutex made;
    static std::vector<CVRTPlugIn*> plugIns;
    std::lock_guard<std::mutex> guard(made);
    // A handle equal to a plug-in made here means "destroy it" and gives null; any other is taken
    // as the module of a new one. Only pointers are compared, so the handle is not read through.
    for (auto it = plugIns.begin(); it != plugIns.end(); ++it)
    {
        if (*it == handle)
        {
            delete *it;
            plugIns.erase(it);
            return nullptr;
        }
    }
    CVRTPlugIn* plugIn = new CVRTStorePlugIn(handle, reserved);
    plugIns.push_back(plugIn);
    return plugIn;
}
