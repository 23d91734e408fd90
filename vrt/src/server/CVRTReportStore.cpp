// The error-report store over the "vrtMySQL" plug-in's command protocol. Statements are
// written in the MariaDB dialect; every value a peer sent is bound, never written into the
// statement text.
#include "CVRTReportStore.h"

#include <arpa/inet.h>
#include <strings.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>

#include "CVRTException.h"
#include "CVRTPlugIn.h"
#include "VRTVARIANT.h"
#include "vrtProperties.h"
#include "vrtReportFilter.h"
#include "vrtServer.h"
#include "vrtServerInternal.h"
#include "vrtUtf8.h"

const char16_t* const CVRTReportStore::PlugInName = u"vrtMySQL";

namespace
{

constexpr int kFirstLineValues = 23;
constexpr uint32_t kTextWidth = 255;
constexpr uint32_t kAccessTypeWidth = 45;
constexpr int kStoreAttempts = 3;
// Reports written in one transaction at most.
constexpr size_t kBatchReports = 64;

const char16_t* const kCreateTables[][2] = {
    {u"vrtdump",
     u"CREATE TABLE IF NOT EXISTS vrtdump (ID INTEGER PRIMARY KEY AUTO_INCREMENT, Module VARCHAR(255) NOT NULL, "
     u"Version VARCHAR(255) NOT NULL, Exception BIGINT UNSIGNED NOT NULL, CodeAddress BIGINT UNSIGNED NOT NULL, "
     u"AccessType VARCHAR(45) NOT NULL, MemoryAddress BIGINT UNSIGNED NOT NULL, EAX BIGINT UNSIGNED NOT NULL, "
     u"EBX BIGINT UNSIGNED NOT NULL, ECX BIGINT UNSIGNED NOT NULL, EDX BIGINT UNSIGNED NOT NULL, "
     u"CS BIGINT UNSIGNED NOT NULL, SS BIGINT UNSIGNED NOT NULL, DS BIGINT UNSIGNED NOT NULL, "
     u"ES BIGINT UNSIGNED NOT NULL, EIP BIGINT UNSIGNED NOT NULL, ESP BIGINT UNSIGNED NOT NULL, "
     u"ESI BIGINT UNSIGNED NOT NULL, EDI BIGINT UNSIGNED NOT NULL, EFLGS BIGINT UNSIGNED NOT NULL, "
     u"EBP BIGINT UNSIGNED NOT NULL, FS BIGINT UNSIGNED NOT NULL, GS BIGINT UNSIGNED NOT NULL, "
     u"IPAddr VARCHAR(255) NOT NULL, EMail VARCHAR(255) NOT NULL, DateEntered BIGINT UNSIGNED NOT NULL)"},
    {u"vrtdumpstack",
     u"CREATE TABLE IF NOT EXISTS vrtdumpstack (ID INTEGER PRIMARY KEY AUTO_INCREMENT, vrtdumpid INTEGER NOT NULL, "
     u"StackIndex BIGINT UNSIGNED NOT NULL, Address BIGINT UNSIGNED NOT NULL, "
     u"FOREIGN KEY (vrtdumpid) REFERENCES vrtdump (ID))"},
    {u"vrtdumpmodules",
     u"CREATE TABLE IF NOT EXISTS vrtdumpmodules (ID INTEGER PRIMARY KEY AUTO_INCREMENT, vrtdumpid INTEGER NOT NULL, "
     u"ModuleName VARCHAR(255) NOT NULL, BaseAddress BIGINT UNSIGNED NOT NULL, "
     u"FOREIGN KEY (vrtdumpid) REFERENCES vrtdump (ID))"},
};

const char16_t kInsertReport[] =
    u"INSERT INTO vrtdump (Module, Version, Exception, CodeAddress, AccessType, MemoryAddress, EAX, EBX, ECX, EDX, "
    u"CS, SS, DS, ES, EIP, ESP, ESI, EDI, EFLGS, EBP, FS, GS, EMail, IPAddr, DateEntered) VALUES "
    u"(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, UNIX_TIMESTAMP())";
const char16_t kInsertStack[] = u"INSERT INTO vrtdumpstack (vrtdumpid, StackIndex, Address) VALUES (?, ?, ?)";
const char16_t kInsertModule[] = u"INSERT INTO vrtdumpmodules (vrtdumpid, ModuleName, BaseAddress) VALUES (?, ?, ?)";

// A report text taken apart before anything is stored.
struct ParsedReport
{
    std::u16string texts[4];   // Module, Version, AccessType, EMail
    uint64_t numbers[19] = {}; // Exception, CodeAddress, MemoryAddress, the 16 registers
    std::vector<uint64_t> stack;
    std::vector<std::pair<uint64_t, std::u16string>> modules;
};

VRTVARIANT Number(uint64_t value)
{
    VRTVARIANT v;
    v.type = VRT_VT_I8;
    v.value.i8 = static_cast<int64_t>(value);
    return v;
}

VRTVARIANT Text(const std::u16string& text)
{
    VRTVARIANT v;
    v.SetString(text.c_str());
    return v;
}

bool Succeeded(const VRTVARIANT& result)
{
    return result.type != VRT_VT_EMPTY && result.value.i1 != 0;
}

uint64_t AsNumber(const VRTVARIANT& value)
{
    switch (value.type)
    {
    case VRT_VT_I1: return static_cast<uint64_t>(value.value.i1);
    case VRT_VT_I2: return static_cast<uint64_t>(value.value.i2);
    case VRT_VT_I4: return static_cast<uint32_t>(value.value.i4);
    case VRT_VT_I8: return static_cast<uint64_t>(value.value.i8);
    case VRT_VT_STRING:
    {
        uint64_t n = 0;
        for (const char16_t* p = value.value.string; p && *p >= u'0' && *p <= u'9'; ++p)
            n = n * 10 + static_cast<uint64_t>(*p - u'0');
        return n;
    }
    default: return 0;
    }
}

CVRTString AsText(const VRTVARIANT& value)
{
    return value.type == VRT_VT_STRING && value.value.string ? CVRTString(value.value.string) : CVRTString();
}

// UTF-8 text as UTF-16; bytes that are not UTF-8 are taken as Latin-1.
std::u16string Decode(const std::string& bytes)
{
    std::u16string out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    for (size_t i = 0; i < n;)
    {
        uint32_t c = p[i];
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        uint32_t value = extra > 0 ? c & (0x3F >> extra) : c;
        bool ok = extra >= 0 && i + static_cast<size_t>(extra) < n;
        for (int k = 1; ok && k <= extra; ++k)
        {
            ok = (p[i + k] & 0xC0) == 0x80;
            value = value << 6 | (p[i + k] & 0x3F);
        }
        if (!ok || (extra > 0 && value < 0x80))
        {
            out += static_cast<char16_t>(c); // Latin-1
            ++i;
            continue;
        }
        i += static_cast<size_t>(extra) + 1;
        if (value >= 0x10000)
        {
            value -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (value >> 10));
            out += static_cast<char16_t>(0xDC00 + (value & 0x3FF));
        }
        else
            out += static_cast<char16_t>(value);
    }
    return out;
}

// Cut to the column's width, never between the halves of a surrogate pair.
std::u16string Fit(std::u16string text, uint32_t width)
{
    if (text.size() > width)
    {
        size_t cut = width;
        if (cut > 0 && text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF)
            --cut;
        text.resize(cut);
    }
    return text;
}

// The plug-in's code for its last failure; one that gives none fails with the fallback.
uint32_t PlugInError(CVRTPlugIn* plugIn, uint32_t fallback)
{
    uint32_t code = plugIn->GetLastError();
    return code ? code : fallback;
}

// A store that cannot serve (its database cannot be opened or written) is said in the log
// with the database's reason: a new reason at once, the same one at most once a minute with
// the number of failures in between, so a full disk under load does not flood the log.
void LogStoreFailure(CVRTPlugIn* plugIn, uint32_t connection)
{
    static std::mutex lock;
    static std::string lastReason;
    static int64_t lastLogged = 0;
    static uint64_t unlogged = 0;
    VRTVARIANT words = plugIn->Execute(connection, u"mysql_error");
    std::string reason = words.type == VRT_VT_STRING && words.value.string && *words.value.string
                             ? vrtUtf8(words.value.string)
                             : std::string("no reason given");
    int64_t now = vrtServerGetTime();
    uint64_t between;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (reason == lastReason && now - lastLogged < 60 && now >= lastLogged)
        {
            ++unlogged;
            return;
        }
        between = reason == lastReason ? unlogged : 0;
        lastReason = reason;
        lastLogged = now;
        unlogged = 0;
    }
    if (between)
        vrtServerLog("(EE) report store: %s (and %llu more failures since the last message)\n", reason.c_str(),
                     static_cast<unsigned long long>(between));
    else
        vrtServerLog("(EE) report store: %s\n", reason.c_str());
}

void Refuse()
{
    throw CVRTException(VRT_ERR_BAD_VALUE);
}

// Reads an unsigned decimal number up to the next comma or the end.
uint64_t ReadNumber(const std::string& text, size_t& at)
{
    size_t begin = at;
    uint64_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9')
    {
        uint64_t digit = static_cast<uint64_t>(text[at] - '0');
        if (value > (UINT64_MAX - digit) / 10)
            Refuse();
        value = value * 10 + digit;
        ++at;
    }
    if (at == begin)
        Refuse();
    return value;
}

// Reads a quoted value that ends at a quote followed by a comma or by the end, so the value
// itself may hold commas.
std::string ReadQuoted(const std::string& text, size_t& at)
{
    if (at >= text.size() || text[at] != '"')
        Refuse();
    for (size_t close = text.find('"', at + 1); close != std::string::npos; close = text.find('"', close + 1))
    {
        if (close + 1 == text.size() || text[close + 1] == ',')
        {
            std::string value = text.substr(at + 1, close - at - 1);
            at = close + 1;
            return value;
        }
    }
    Refuse();
    return std::string();
}

void ExpectComma(const std::string& text, size_t& at)
{
    if (at >= text.size() || text[at] != ',')
        Refuse();
    ++at;
}

ParsedReport ParseReport(const char* data, uint32_t size)
{
    std::string text(data, size);
    size_t firstEnd = text.find("\r\n");
    if (firstEnd == std::string::npos)
        Refuse();
    size_t stackEnd = text.find("\r\n", firstEnd + 2);
    if (stackEnd == std::string::npos)
        Refuse();
    std::string first = text.substr(0, firstEnd);
    std::string stack = text.substr(firstEnd + 2, stackEnd - firstEnd - 2);
    std::string modules = text.substr(stackEnd + 2);

    ParsedReport report;
    size_t at = 0;
    int textIndex = 0, numberIndex = 0;
    for (int i = 0; i < kFirstLineValues; ++i)
    {
        if (i > 0)
            ExpectComma(first, at);
        bool quoted = i == 0 || i == 1 || i == 4 || i == 22;
        if (quoted)
        {
            uint32_t width = i == 4 ? kAccessTypeWidth : kTextWidth;
            report.texts[textIndex++] = Fit(Decode(ReadQuoted(first, at)), width);
        }
        else
            report.numbers[numberIndex++] = ReadNumber(first, at);
    }
    if (at != first.size())
        Refuse();

    for (at = 0; at < stack.size();)
    {
        if (!report.stack.empty())
            ExpectComma(stack, at);
        report.stack.push_back(ReadNumber(stack, at));
    }

    // Line ends or spaces after the last module are not part of it.
    while (!modules.empty() && (modules.back() == '\r' || modules.back() == '\n' || modules.back() == ' '))
        modules.pop_back();
    for (at = 0; at < modules.size();)
    {
        uint64_t base = ReadNumber(modules, at);
        ExpectComma(modules, at);
        std::u16string name = Fit(Decode(ReadQuoted(modules, at)), kTextWidth);
        report.modules.emplace_back(base, name);
        if (at < modules.size())
            ExpectComma(modules, at);
    }
    return report;
}

// One open connection of the plug-in, closed when the operation ends. The plug-in is held
// meanwhile, so an unload waits until the connection is closed.
class Connection
{
public:
    Connection() : m_held(vrtServerHoldPlugIn(CVRTReportStore::PlugInName)), m_plugIn(m_held.Get())
    {
        if (!m_plugIn)
            throw CVRTException(VRT_ERR_STORE_NOT_LOADED);
        m_id = CVRTReportStore::OpenStore(m_plugIn);
    }
    ~Connection()
    {
        if (m_inTransaction)
            m_plugIn->Execute(m_id, u"ROLLBACK");
        m_plugIn->Disconnect(m_id, 0);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    VRTVARIANT Command(const char16_t* command) { return m_plugIn->Execute(m_id, command); }
    void Must(const char16_t* command)
    {
        if (!Succeeded(Command(command)))
            Fail();
    }
    void Run(const char16_t* statement, const std::vector<VRTVARIANT>& values)
    {
        VRTVARIANT result =
            m_plugIn->ExecuteParams(m_id, statement, values.data(), static_cast<uint32_t>(values.size()));
        if (!Succeeded(result))
            Fail();
    }
    void Begin()
    {
        Must(u"BEGIN");
        m_inTransaction = true;
    }
    void Commit()
    {
        Must(u"COMMIT");
        m_inTransaction = false;
    }
    uint64_t RowCount() { return AsNumber(Command(u"mysql_num_rows")); }
    bool FetchRow() { return Succeeded(Command(u"mysql_fetch_row")); }
    VRTVARIANT Field(int index)
    {
        std::u16string command = u"mysql_fetch_field_direct ";
        for (char digit : std::to_string(index))
            command += static_cast<char16_t>(digit);
        return Command(command.c_str());
    }
    [[noreturn]] void Fail()
    {
        uint32_t code = PlugInError(m_plugIn, VRT_ERR_BAD_VALUE);
        if (code == VRT_ERR_STORE_CONNECT)
            LogStoreFailure(m_plugIn, m_id);
        throw CVRTException(code);
    }

private:
    CVRTPlugInHold m_held;
    CVRTPlugIn* m_plugIn = nullptr;
    uint32_t m_id = 0;
    bool m_inTransaction = false;
};

std::u16string Property(const char16_t* name)
{
    const char16_t* value = vrtGetPropertyString(name, u"");
    return value ? std::u16string(value) : std::u16string();
}

// The rows of one report on an open transaction; returns the report's ID.
uint64_t InsertReport(Connection& store, const ParsedReport& report, const std::vector<VRTVARIANT>& values)
{
    store.Run(kInsertReport, values);
    uint64_t id = AsNumber(store.Command(u"mysql_insert_id"));
    uint64_t index = 1;
    for (uint64_t address64 : report.stack)
        store.Run(kInsertStack, {Number(id), Number(index++), Number(address64)});
    for (const auto& module : report.modules)
        store.Run(kInsertModule, {Number(id), Text(module.second), Number(module.first)});
    return id;
}

// One report in a transaction of its own. A database may give up a transaction that meets
// another (a deadlock, tables being made at that moment): it is tried again, and as nothing
// of it was kept, at most once more than that.
uint64_t StoreAlone(const ParsedReport& report, const std::vector<VRTVARIANT>& values)
{
    for (int attempt = 1;; ++attempt)
    {
        try
        {
            Connection store;
            store.Begin();
            uint64_t id = InsertReport(store, report, values);
            store.Commit();
            return id;
        }
        catch (const CVRTException& e)
        {
            uint32_t code = e.GetErrorCode();
            if (attempt >= kStoreAttempts || code == VRT_ERR_STORE_NOT_LOADED || code == VRT_ERR_STORE_CONNECT)
                throw;
        }
    }
}

// A report waiting for its write, on the stack of the session that posted it.
struct PendingReport
{
    const ParsedReport* report;
    const std::vector<VRTVARIANT>* values;
    uint64_t id = 0;
    std::exception_ptr failure;
    // Written (or failed), or the turn to write has come to this report's session.
    bool done = false;
    bool leads = false;
    std::condition_variable wake;
};

// Every write of every session meets at the database's one write lock. Rather than each
// session taking that lock in turn (and polling for it while others hold it), reports wait
// here first come, first served: the session whose turn it is writes every report waiting
// (up to kBatchReports) in one transaction, tells each its ID, and passes the turn to the
// first report still waiting. A slower database thus writes larger batches instead of
// falling further behind, and no report waits longer than those before it.
struct WriteQueue
{
    std::mutex lock;
    std::deque<PendingReport*> waiting;
    bool writing = false;
};

WriteQueue& Writes()
{
    static WriteQueue* queue = new WriteQueue;
    return *queue;
}

// Writes a batch; each report ends with its ID or its failure. A batch that fails as a whole
// for a reason other than the store itself (which would fail each report alike) is stored
// one report at a time, so one report's trouble is its own.
void WriteBatch(const std::vector<PendingReport*>& batch)
{
    if (batch.size() > 1)
    {
        try
        {
            Connection store;
            store.Begin();
            for (PendingReport* pending : batch)
                pending->id = InsertReport(store, *pending->report, *pending->values);
            store.Commit();
            return;
        }
        catch (const CVRTException& e)
        {
            if (e.GetErrorCode() == VRT_ERR_STORE_NOT_LOADED || e.GetErrorCode() == VRT_ERR_STORE_CONNECT)
            {
                for (PendingReport* pending : batch)
                    pending->failure = std::current_exception();
                return;
            }
        }
        catch (...)
        {
            for (PendingReport* pending : batch)
                pending->failure = std::current_exception();
            return;
        }
    }
    for (PendingReport* pending : batch)
    {
        try
        {
            pending->id = StoreAlone(*pending->report, *pending->values);
        }
        catch (...)
        {
            pending->failure = std::current_exception();
        }
    }
}

} // namespace

uint32_t CVRTReportStore::OpenStore(CVRTPlugIn* plugIn)
{
    if (!plugIn)
        throw CVRTException(VRT_ERR_STORE_NOT_LOADED);
    uint32_t id = plugIn->Connect(nullptr, 0);
    if (id == 0)
        throw CVRTException(VRT_ERR_STORE_CONNECT);
    std::u16string command = u"connect " + Property(u"bugrep_mysql_ip") + u" " + Property(u"bugrep_mysql_user") + u" " +
                             Property(u"bugrep_mysql_pwd") + u" " + Property(u"bugrep_mysql_db") + u" ";
    uint32_t port = static_cast<uint32_t>(vrtGetPropertyInt32(u"bugrep_mysql_port", 3306));
    for (char digit : std::to_string(port))
        command += static_cast<char16_t>(digit);
    VRTVARIANT result = plugIn->Execute(id, command.c_str());
    // The command holds the password: it leaves no copy behind.
    explicit_bzero(command.data(), command.size() * sizeof(char16_t));
    try
    {
        if (!Succeeded(result))
        {
            uint32_t code = PlugInError(plugIn, VRT_ERR_STORE_CONNECT);
            if (code == VRT_ERR_STORE_CONNECT)
                LogStoreFailure(plugIn, id);
            throw CVRTException(code);
        }
        for (const auto& table : kCreateTables)
        {
            std::u16string exists = u"doestableexist " + std::u16string(table[0]);
            if (Succeeded(plugIn->Execute(id, exists.c_str())))
                continue;
            if (!Succeeded(plugIn->ExecuteParams(id, table[1], nullptr, 0)))
            {
                uint32_t code = PlugInError(plugIn, VRT_ERR_BAD_VALUE);
                if (code == VRT_ERR_STORE_CONNECT)
                    LogStoreFailure(plugIn, id);
                throw CVRTException(code);
            }
            if (table[0] != kCreateTables[0][0])
            {
                std::u16string index = u"CREATE INDEX IF NOT EXISTS " + std::u16string(table[0]) + u"_report ON " +
                                       std::u16string(table[0]) + u" (vrtdumpid)";
                plugIn->ExecuteParams(id, index.c_str(), nullptr, 0);
            }
        }
    }
    catch (...)
    {
        plugIn->Disconnect(id, 0);
        throw;
    }
    return id;
}

uint64_t CVRTReportStore::StoreReport(uint32_t peerAddress, const char* text, uint32_t size)
{
    if (!text && size)
        throw CVRTException(VRT_ERR_NULL_ARGUMENT);
    // The plug-in is looked for first: without it nothing else matters.
    if (!vrtServerGetPlugIn(PlugInName))
        throw CVRTException(VRT_ERR_STORE_NOT_LOADED);
    // A text out of form is refused before anything reaches the store.
    ParsedReport report = ParseReport(text ? text : "", size);

    char dotted[INET_ADDRSTRLEN] = {};
    in_addr address{};
    address.s_addr = peerAddress;
    inet_ntop(AF_INET, &address, dotted, sizeof(dotted));

    std::vector<VRTVARIANT> values;
    values.push_back(Text(report.texts[0]));
    values.push_back(Text(report.texts[1]));
    values.push_back(Number(report.numbers[0]));
    values.push_back(Number(report.numbers[1]));
    values.push_back(Text(report.texts[2]));
    for (int i = 2; i < 19; ++i)
        values.push_back(Number(report.numbers[i]));
    values.push_back(Text(report.texts[3]));
    values.push_back(Text(Decode(dotted)));

    // One report is stored whole or not at all, and acknowledged only once its transaction
    // has been committed.
    PendingReport me;
    me.report = &report;
    me.values = &values;
    std::vector<PendingReport*> batch;
    batch.reserve(kBatchReports);
    WriteQueue& queue = Writes();
    std::unique_lock<std::mutex> guard(queue.lock);
    queue.waiting.push_back(&me);
    if (queue.writing)
        me.wake.wait(guard, [&me] { return me.done || me.leads; });
    else
        queue.writing = true;
    if (!me.done)
    {
        // This session's turn: it is first in line.
        while (!queue.waiting.empty() && batch.size() < kBatchReports)
        {
            batch.push_back(queue.waiting.front());
            queue.waiting.pop_front();
        }
        guard.unlock();
        WriteBatch(batch);
        guard.lock();
        // Woken under the lock: a waiter may return (and its report go) as soon as it sees done.
        for (PendingReport* pending : batch)
        {
            pending->done = true;
            if (pending != &me)
                pending->wake.notify_one();
        }
        if (queue.waiting.empty())
            queue.writing = false;
        else
        {
            queue.waiting.front()->leads = true;
            queue.waiting.front()->wake.notify_one();
        }
    }
    guard.unlock();
    if (me.failure)
        std::rethrow_exception(me.failure);
    return me.id;
}

std::vector<VRTReportRow> CVRTReportStore::QueryReports(uint32_t flags, const char16_t* filter)
{
    if (!vrtServerGetPlugIn(PlugInName))
        throw CVRTException(VRT_ERR_STORE_NOT_LOADED);
    std::u16string condition;
    std::vector<VRTVARIANT> values;
    bool everything = !filter || !*filter;
    if (!everything && !vrtReportFilterToSql(filter, condition, values))
        throw CVRTException(VRT_ERR_BAD_VALUE);
    Connection store;
    std::u16string statement = u"SELECT ID, DateEntered, Module, Version, CodeAddress FROM vrtdump";
    if (!everything)
        statement += u" WHERE " + condition;
    statement += u" ORDER BY ID";
    store.Run(statement.c_str(), values);

    std::vector<VRTReportRow> rows;
    uint64_t count = store.RowCount();
    if (count == 0)
        return rows;
    rows.reserve(count);
    for (uint64_t i = 0; i < count && store.FetchRow(); ++i)
    {
        VRTReportRow row;
        row.flags = flags;
        if (flags & VRT_ROW_ID)
            row.id = static_cast<uint32_t>(AsNumber(store.Field(0)));
        if (flags & VRT_ROW_DATE)
            row.dateEntered = static_cast<int64_t>(AsNumber(store.Field(1)));
        if (flags & VRT_ROW_MODULE)
            row.module = AsText(store.Field(2));
        if (flags & VRT_ROW_VERSION)
            row.version = AsText(store.Field(3));
        if (flags & VRT_ROW_CODE_ADDRESS)
            row.codeAddress = static_cast<uint32_t>(AsNumber(store.Field(4)));
        rows.push_back(row);
    }
    store.Command(u"mysql_free_result");
    return rows;
}

std::vector<VRTReportModule> CVRTReportStore::GetReportModules(uint32_t id)
{
    Connection store;
    store.Run(u"SELECT ModuleName, BaseAddress FROM vrtdumpmodules WHERE vrtdumpid = ? ORDER BY ID", {Number(id)});
    std::vector<VRTReportModule> modules;
    uint64_t count = store.RowCount();
    for (uint64_t i = 0; i < count && store.FetchRow(); ++i)
    {
        VRTReportModule module;
        module.name = AsText(store.Field(0));
        module.baseAddress = AsNumber(store.Field(1));
        modules.push_back(module);
    }
    store.Command(u"mysql_free_result");
    return modules;
}

std::vector<uint64_t> CVRTReportStore::GetReportCallStack(uint32_t id)
{
    Connection store;
    store.Run(u"SELECT Address FROM vrtdumpstack WHERE vrtdumpid = ? ORDER BY StackIndex", {Number(id)});
    std::vector<uint64_t> stack;
    uint64_t count = store.RowCount();
    for (uint64_t i = 0; i < count && store.FetchRow(); ++i)
        stack.push_back(AsNumber(store.Field(0)));
    store.Command(u"mysql_free_result");
    return stack;
}

std::vector<uint64_t> CVRTReportStore::GetReportRegisters(uint32_t id)
{
    Connection store;
    store.Run(u"SELECT EAX, EBX, ECX, EDX, CS, SS, DS, ES, EIP, ESP, ESI, EDI, EFLGS, EBP, FS, GS FROM vrtdump "
              u"WHERE ID = ?",
              {Number(id)});
    std::vector<uint64_t> registers;
    if (store.RowCount() > 0 && store.FetchRow())
    {
        for (int field = 0; field < 16; ++field)
            registers.push_back(AsNumber(store.Field(field)));
    }
    store.Command(u"mysql_free_result");
    return registers;
}
