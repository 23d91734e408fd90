// The crash handler. Everything the handler needs is prepared as plain 8-bit text while the
// process is healthy; at crash time it only reads those buffers and calls async-signal-safe
// functions (open, write, read, pipe2, _Fork, execve, _exit), so it works whatever state the
// heap, the locks or the faulting thread are in.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#define UNW_LOCAL_ONLY
#include <libunwind.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "CVRTString.h"
#include "vrtCrashState.h"
#include "vrtGuard.h"
#include "vrtReportSettings.h"
#include "CVRTThread.h"
#include "vrtRuntime.h"

extern char** environ;

#ifndef VRT_PROGRAM_VERSION
#define VRT_PROGRAM_VERSION "0.0.0.0"
#endif

namespace
{

constexpr size_t kTextCapacity = 4096;
constexpr size_t kLogCapacity = 64000; // the dump carries the log's first 64000 characters
constexpr size_t kNotesCapacity = 2000;
// An escape adds three bytes, so one that starts at 1979 ends at 1982, still inside
// kNotesCapacity.
constexpr size_t kNotesLimit = 1980;
constexpr size_t kLoginCapacity = 1024; // UTF-16 units of the report login name and password
constexpr const char* kReporterName = "vrtErrRp";
constexpr const char* kDumpName = "vrtdmp.tmp";

struct Text
{
    char bytes[kTextCapacity] = {};
};

struct Login
{
    char16_t units[kLoginCapacity] = {};
    uint32_t count = 0;
};

// These start as empty text. For the folders, the handler takes a first byte of 0 to mean not set:
// it skips an unset application folder and uses the home folder in place of an unset report
// folder.
Text g_zone, g_address, g_updateApp, g_appFolder, g_reportFolder, g_homeFolder, g_programPath, g_programFolder;
uint16_t g_port = 0;
int g_method = 0;
Login g_loginName, g_loginPassword;
char g_notes[kNotesCapacity + 1] = {};
char g_log[kLogCapacity] = {};
std::atomic<size_t> g_logLength{0};
std::mutex g_logAppend; // appenders only; the handler reads up to the published length
// The thread id of the thread handling a crash, 0 while none does.
std::atomic<long> g_handler{0};
char g_errorText[160][80] = {};

// Latin-1 copy of UTF-16 text, cut before the first unit above 0xFF, with backslashes as
// folder separators when asked.
void Store(Text& to, const char16_t* text, bool path)
{
    // Null text stores an empty string. At most 4095 characters are kept, so the terminator fits.
    size_t n = 0;
    for (const char16_t* p = text; p && *p && *p <= 0xFF && n + 1 < kTextCapacity; ++p)
        to.bytes[n++] = (path && *p == u'\\') ? '/' : static_cast<char>(*p);
    to.bytes[n] = 0;
}

// Unlike Store, this keeps full UTF-16, so characters above 0xFF survive. There is no terminator:
// count alone marks the end, null text gives count 0, and text longer than 1024 units is cut.
void StoreLogin(Login& to, const char16_t* text)
{
    uint32_t n = 0;
    for (const char16_t* p = text; p && *p && n < kLoginCapacity; ++p)
        to.units[n++] = *p;
    to.count = n;
}

// Output of the handler: a small buffer flushed with write.
struct Writer
{
    explicit Writer(int descriptor) : fd(descriptor) {}

    // Borrowed: nothing here closes it, and no destructor flushes, so the owner must call Flush
    // before closing it.
    int fd;
    char buffer[2048];
    size_t used = 0;

    // Repeats write, which may take just part of the buffer. An error other than EINTR drops the
    // rest, and used returns to 0 either way, so Put has room again.
    void Flush()
    {
        size_t done = 0;
        while (done < used)
        {
            ssize_t n = write(fd, buffer + done, used - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        used = 0;
    }
    void Put(const char* text, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
        {
            if (used == sizeof(buffer))
                Flush();
            buffer[used++] = text[i];
        }
    }
    void Put(const char* text) { Put(text, strlen(text)); }
    // XML text: & < > " escaped, so a value can never end its element early.
    void PutEscaped(const char* text, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
        {
            switch (text[i])
            {
            case '&': Put("&amp;"); break;
            case '<': Put("&lt;"); break;
            case '>': Put("&gt;"); break;
            case '"': Put("&quot;"); break;
            default: Put(text + i, 1);
            }
        }
    }
    void PutEscaped(const char* text) { PutEscaped(text, strlen(text)); }
    // Collects the digits from last to first and emits them in reverse: 405 is stored as 5, 0, 4.
    // The do loop makes 0 print as one digit.
    void PutNumber(uint64_t value)
    {
        char digits[24];
        int n = 0;
        do
        {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value);
        while (n)
            Put(&digits[--n], 1);
    }
    void Element(const char* name, uint64_t value)
    {
        Put("<");
        Put(name);
        Put(">");
        PutNumber(value);
        Put("</");
        Put(name);
        Put(">\r\n");
    }
    void Element(const char* name, const char* value, size_t count)
    {
        Put("<");
        Put(name);
        Put(">");
        PutEscaped(value, count);
        Put("</");
        Put(name);
        Put(">\r\n");
    }
    void NumberedElement(const char* name, int index, uint64_t value)
    {
        Put("<");
        Put(name);
        PutNumber(index);
        Put(">");
        PutNumber(value);
        Put("</");
        Put(name);
        PutNumber(index);
        Put(">\r\n");
    }
};

// Fields that Collect leaves alone go into the dump with these defaults, so a crash other than an
// access violation shows "N/A" and address 0.
struct Crash
{
    uint32_t code = 0;
    uint64_t codeAddress = 0;
    const char* accessType = "N/A";
    uint64_t memoryAddress = 0;
    uint64_t registers[16] = {};
    uint64_t stack[16] = {};
};

constexpr uint32_t kAccessViolation = 0xC0000005;

// Gives the dump one 32-bit code for the crash, refined by si_code for SIGBUS and SIGFPE. It is
// printed in decimal, so 0xC0000005 appears as 3221225477.
uint32_t ExceptionCode(int signal, const siginfo_t* info)
{
    switch (signal)
    {
    case SIGSEGV: return kAccessViolation;
    case SIGBUS: return info->si_code == BUS_ADRALN ? 0x80000002u : kAccessViolation;
    case SIGILL: return 0xC000001D;
    case SIGABRT: return 0x40000015;
    case SIGFPE:
        switch (info->si_code)
        {
        case FPE_INTDIV: return 0xC0000094;
        case FPE_INTOVF: return 0xC0000095;
        case FPE_FLTDIV: return 0xC000008E;
        case FPE_FLTOVF: return 0xC0000091;
        case FPE_FLTUND: return 0xC0000093;
        case FPE_FLTRES: return 0xC000008F;
        default: return 0xC0000090;
        }
    default: return 0xC0000005;
    }
}

void Collect(int signal, siginfo_t* info, ucontext_t* context, Crash& crash)
{
    crash.code = ExceptionCode(signal, info);
    const greg_t* r = context->uc_mcontext.gregs;
    crash.codeAddress = static_cast<uint64_t>(r[REG_RIP]);
    if (crash.code == kAccessViolation)
    {
        // Bit 1 of the page-fault error code tells a write from a read.
        crash.accessType = (r[REG_ERR] & 2) ? "Write" : "Read";
        crash.memoryAddress = reinterpret_cast<uint64_t>(info->si_addr);
    }
    // For example, 0x002B000000000033 gives cs 0x33 from the low 16 bits and ss 0x2B from the top
    // 16.
    const uint64_t segments = static_cast<uint64_t>(r[REG_CSGSFS]); // cs, gs, fs, ss: 16 bits each
    // The order must match kRegisters in WriteDump, which pairs names and values by index: entry 4
    // is cs, 5 is ss, 14 is fs. The two zeros are ds and es, which gregs does not carry.
    const uint64_t values[16] = {static_cast<uint64_t>(r[REG_RAX]),
                                 static_cast<uint64_t>(r[REG_RBX]),
                                 static_cast<uint64_t>(r[REG_RCX]),
                                 static_cast<uint64_t>(r[REG_RDX]),
                                 segments & 0xFFFF,
                                 (segments >> 48) & 0xFFFF,
                                 0,
                                 0,
                                 static_cast<uint64_t>(r[REG_RIP]),
                                 static_cast<uint64_t>(r[REG_RSP]),
                                 static_cast<uint64_t>(r[REG_RSI]),
                                 static_cast<uint64_t>(r[REG_RDI]),
                                 static_cast<uint64_t>(r[REG_EFL]),
                                 static_cast<uint64_t>(r[REG_RBP]),
                                 (segments >> 32) & 0xFFFF,
                                 (segments >> 16) & 0xFFFF};
    memcpy(crash.registers, values, sizeof(values));

    // The first frame is the faulting instruction itself; frames that cannot be walked stay 0.
    unw_cursor_t cursor;
    // The flag tells libunwind that the instruction pointer is exact and not a return address, so
    // the first lookup is not shifted back into the preceding instruction. On failure the
    // registers are already stored and the stack stays 0.
    if (unw_init_local2(&cursor, reinterpret_cast<unw_context_t*>(context), UNW_INIT_SIGNAL_FRAME) != 0)
        return;
    for (int i = 0; i < 16; ++i)
    {
        unw_word_t ip = 0;
        if (unw_get_reg(&cursor, UNW_REG_IP, &ip) == 0)
            crash.stack[i] = ip;
        // Stepping comes after the read, or the faulting frame would be lost. The result is 0 past
        // the outermost frame and negative on error; both end the walk.
        if (unw_step(&cursor) <= 0)
            break;
    }
}

const char* BaseName(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/')
            name = p + 1;
    return name;
}

// One dependency per file mapped from offset 0, in address order, from /proc/self/maps.
void WriteModules(Writer& out)
{
    int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char chunk[4096];
    char line[1024];
    // Kept across reads, because a line can begin in one chunk and end in the next.
    size_t lineLength = 0;
    char last[1024] = {};
    int count = 0;
    auto handleLine = [&](char* text) {
        // start-end perms offset dev inode path
        uint64_t start = 0;
        char* p = text;
        while (*p && *p != '-')
        {
            char c = *p++;
            // Builds the hex number digit by digit: "1f-" gives 1, then 1 * 16 + 15 = 31.
            start = start * 16 + static_cast<uint64_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        }
        int field = 0;
        char* offset = nullptr;
        char* path = nullptr;
        for (; *p; ++p)
        {
            // A field begins where a space meets a non-space, so the padding before the path
            // counts once. Counting from the dash, field 1 is the permissions, 2 the offset and 5
            // the path. Stopping there keeps spaces inside a file name.
            if (*p == ' ' && p[1] != ' ')
            {
                ++field;
                if (field == 2)
                    offset = p + 1;
                if (field == 5)
                {
                    path = p + 1;
                    break;
                }
            }
        }
        // Anonymous memory has no path, and entries such as [heap] do not start with a slash;
        // neither is a module.
        if (!offset || !path || *path != '/')
            return;
        // A nonzero digit means a later part of the file, whose start address is not where the
        // file begins in memory.
        for (char* o = offset; *o && *o != ' '; ++o)
            if (*o != '0')
                return;
        // Neighbouring offset-0 mappings of one file give a single dependency; a file met again
        // after another one is listed again.
        if (strcmp(path, last) == 0)
            return;
        size_t n = strlen(path);
        if (n >= sizeof(last))
            n = sizeof(last) - 1;
        memcpy(last, path, n);
        last[n] = 0;
        ++count;
        out.Put("<dependency");
        out.PutNumber(count);
        out.Put(">");
        out.PutEscaped(BaseName(last));
        out.Put("</dependency");
        out.PutNumber(count);
        out.Put(">\r\n");
        out.NumberedElement("dependencybaseaddr", count, start);
    };
    for (;;)
    {
        ssize_t got = read(fd, chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (ssize_t i = 0; i < got; ++i)
        {
            if (chunk[i] == '\n')
            {
                line[lineLength] = 0;
                handleLine(line);
                lineLength = 0;
            }
            else if (lineLength + 1 < sizeof(line))
                line[lineLength++] = chunk[i];
        }
    }
    close(fd);
}

// Bounded join for the handler, where snprintf is not async-signal-safe. The target must already
// be terminated, and text that does not fit is cut silently.
void Append(char* to, size_t capacity, const char* text)
{
    size_t n = strlen(to);
    for (; *text && n + 1 < capacity; ++text)
        to[n++] = *text;
    to[n] = 0;
}

void FormatNumber(char* to, size_t capacity, int64_t value)
{
    char digits[24];
    int n = 0;
    bool negative = value < 0;
    // Negating as unsigned avoids overflow for the smallest int64_t: -5 becomes 2^64 - 5, and 0
    // minus that wraps to 5.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do
    {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    size_t used = 0;
    if (negative && used + 1 < capacity)
        to[used++] = '-';
    while (n && used + 1 < capacity)
        to[used++] = digits[--n];
    to[used] = 0;
}

// False means the file could not be created, and Handle then starts no reporter. A write error
// later on does not change the result.
bool WriteDump(const char* path, const Crash& crash)
{
    // A fresh file that follows no link, readable by the user only.
    unlink(path);
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    Writer out(fd);
    out.Put("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<bugreport>\r\n");
    out.Element("module", BaseName(g_programPath.bytes), strlen(BaseName(g_programPath.bytes)));
    out.Element("version", VRT_PROGRAM_VERSION, strlen(VRT_PROGRAM_VERSION));
    out.Element("exception", crash.code);
    out.Element("codeaddress", crash.codeAddress);
    out.Element("accesstype", crash.accessType, strlen(crash.accessType));
    out.Element("memaddress", crash.memoryAddress);
    static const char* const kRegisters[16] = {"eax", "ebx", "ecx", "edx", "cs",    "ss",  "ds", "es",
                                               "eip", "esp", "esi", "edi", "eflgs", "ebp", "fs", "gs"};
    for (int i = 0; i < 16; ++i)
        out.Element(kRegisters[i], crash.registers[i]);
    // The acquire load pairs with the release store in vrtExceptionAppLog: the bytes below this
    // length are complete, and a line still being appended is left out.
    out.Element("applicationlog", g_log, g_logLength.load(std::memory_order_acquire));
    out.Element("internalnotes", g_notes, strlen(g_notes));
    out.Put("<email></email>\r\n<usernotes></usernotes>\r\n");
    for (int i = 0; i < 16; ++i)
        out.NumberedElement("stack", i + 1, crash.stack[i]);
    // Puts the crash data into the file before the module list is read, so it is kept if reading
    // the maps faults.
    out.Flush();
    WriteModules(out);
    out.Put("</bugreport>\r\n");
    out.Flush();
    close(fd);
    return true;
}

// Goes on after partial writes and EINTR, and returns silently on other errors. If the reporter
// has gone, the blocked SIGPIPE leaves a plain EPIPE that ends the loop here.
void WriteAll(int fd, const void* bytes, size_t count)
{
    const char* p = static_cast<const char*>(bytes);
    while (count)
    {
        ssize_t n = write(fd, p, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        count -= static_cast<size_t>(n);
    }
}

// The login hand-over: for the name, then the password, a little-endian u32 count of UTF-16
// units followed by the units, little-endian.
void WriteLogin(int fd, const Login& login)
{
    // Shifting fixes the byte order whatever the machine's own is: a count of 3 goes out as 3, 0,
    // 0, 0, and the unit 0x20AC as 0xAC, 0x20.
    uint8_t head[4] = {static_cast<uint8_t>(login.count), static_cast<uint8_t>(login.count >> 8),
                       static_cast<uint8_t>(login.count >> 16), static_cast<uint8_t>(login.count >> 24)};
    WriteAll(fd, head, 4);
    uint8_t units[2 * kLoginCapacity];
    for (uint32_t i = 0; i < login.count; ++i)
    {
        units[2 * i] = static_cast<uint8_t>(login.units[i]);
        units[2 * i + 1] = static_cast<uint8_t>(login.units[i] >> 8);
    }
    WriteAll(fd, units, 2 * login.count);
}

void ReportLaunchFailure(int error)
{
    Writer out(STDERR_FILENO);
    out.Put("Failed to launch '");
    out.Put(kReporterName);
    out.Put("' with error code ");
    out.PutNumber(static_cast<uint64_t>(error));
    out.Put(". This error will not be reported.");
    if (error > 0 && error < 160 && g_errorText[error][0])
    {
        out.Put("\n\nDetails: ");
        out.Put(g_errorText[error]);
    }
    out.Put("\n");
    out.Flush();
}

// The reporter is looked for in the application folder, then beside the program.
bool FindReporter(char* path, size_t capacity)
{
    const char* folders[2] = {g_appFolder.bytes, g_programFolder.bytes};
    for (const char* folder : folders)
    {
        if (!folder[0])
            continue;
        path[0] = 0;
        Append(path, capacity, folder);
        Append(path, capacity, "/");
        Append(path, capacity, kReporterName);
        if (access(path, X_OK) == 0)
            return true;
    }
    return false;
}

void StartReporter(const char* dumpPath)
{
    // Static, so it takes no room on the signal stack; just the thread that won g_handler gets
    // here. A folder of 4095 characters plus slash, name and terminator needs 4105 bytes.
    static char reporter[kTextCapacity + 32];
    if (!FindReporter(reporter, sizeof(reporter)))
    {
        ReportLaunchFailure(ENOENT);
        return;
    }
    char method[24], port[24];
    FormatNumber(method, sizeof(method), g_method);
    FormatNumber(port, sizeof(port), g_port);
    // The login is not among the arguments, because other processes may be able to read a command
    // line; it goes through a pipe instead.
    char* argv[] = {reporter,
                    const_cast<char*>("-dump"),
                    const_cast<char*>(dumpPath),
                    const_cast<char*>("-method"),
                    method,
                    const_cast<char*>("-zone"),
                    g_zone.bytes,
                    const_cast<char*>("-addr"),
                    g_address.bytes,
                    const_cast<char*>("-port"),
                    port,
                    const_cast<char*>("-updateapp"),
                    g_updateApp.bytes,
                    nullptr};

    // The login pipe carries name and password to the child, the status pipe the error of a failed
    // execve back. Close-on-exec also rids the reporter of its copy of the login write end, which
    // would keep it from seeing the end of its input.
    int login[2], status[2];
    if (pipe2(login, O_CLOEXEC) != 0)
    {
        ReportLaunchFailure(errno);
        return;
    }
    if (pipe2(status, O_CLOEXEC) != 0)
    {
        ReportLaunchFailure(errno);
        return;
    }
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigprocmask(SIG_BLOCK, &pipeSignal, nullptr); // a reporter that ends early must not kill us
    // _Fork runs no pthread_atfork handlers, which could wait for a lock that the crashed process
    // still holds.
    pid_t child = _Fork();
    if (child == 0)
    {
        // The login pipe becomes standard input; the status pipe closes on a successful exec.
        sigset_t none;
        // The signal mask survives execve, so without this the reporter would start with SIGPIPE
        // and the crash signal blocked.
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // The duplicate does not inherit close-on-exec, so standard input stays open in the
        // reporter.
        if (dup2(login[0], STDIN_FILENO) < 0)
            _exit(127);
        execve(reporter, argv, environ);
        int error = errno;
        WriteAll(status[1], &error, sizeof(error));
        _exit(127);
    }
    // The parent must drop both ends: its own status writer would keep the read below from
    // reaching end of file, and its own login reader would hide from WriteLogin that the child is
    // gone.
    close(login[0]);
    close(status[1]);
    if (child < 0)
    {
        close(login[1]);
        close(status[0]);
        ReportLaunchFailure(errno);
        return;
    }
    // Both logins together take at most 2 * (4 + 2048) = 4104 bytes, which fits a default Linux
    // pipe, so these writes do not have to wait for the reporter to read.
    WriteLogin(login[1], g_loginName);
    WriteLogin(login[1], g_loginPassword);
    close(login[1]);
    int error = 0;
    ssize_t got;
    do
        got = read(status[0], &error, sizeof(error));
    while (got < 0 && errno == EINTR);
    close(status[0]);
    // A successful exec gives end of file, so got is 0; a whole int means execve failed in the
    // child.
    if (got == static_cast<ssize_t>(sizeof(error)))
        ReportLaunchFailure(error);
}

// Claims g_handler, collects the state, writes the dump, starts the reporter and exits with 255.
// It never returns, because returning from a fault would run the faulting instruction again.
void Handle(int signal, siginfo_t* info, void* context)
{
    long self = syscall(SYS_gettid);
    long expected = 0;
    // On failure the exchange puts the owner's thread id into expected, which tells the two cases
    // below apart. Thread ids are never 0, so 0 can mean that no crash is being handled.
    if (!g_handler.compare_exchange_strong(expected, self))
    {
        // A fault inside the handler ends the process at once. Another thread faulting waits
        // for the first to finish its dump, which ends the process.
        if (expected == self)
            _exit(255);
        // 600 pauses of 100 ms make about a minute, after which this thread ends the process
        // itself.
        for (int i = 0; i < 600; ++i)
        {
            struct timespec pause = {0, 100000000};
            nanosleep(&pause, nullptr);
        }
        _exit(255);
    }
    vrtSetCheckForUpdatesOnDestroy(false);

    Crash crash;
    Collect(signal, info, static_cast<ucontext_t*>(context), crash);

    if (g_appFolder.bytes[0] && chdir(g_appFolder.bytes) != 0)
    {
        // The reporter then starts in the host's current folder.
    }
    static char dumpPath[2 * kTextCapacity];
    dumpPath[0] = 0;
    Append(dumpPath, sizeof(dumpPath), g_reportFolder.bytes[0] ? g_reportFolder.bytes : g_homeFolder.bytes);
    Append(dumpPath, sizeof(dumpPath), "/");
    Append(dumpPath, sizeof(dumpPath), kDumpName);
    if (WriteDump(dumpPath, crash))
        StartReporter(dumpPath);
    // _exit runs no destructors or atexit handlers, which might need a heap or lock that the crash
    // left in disorder.
    _exit(255);
}

} // namespace

void vrtCrashSetUpdateApp(const char16_t* program)
{
    Store(g_updateApp, program, true);
}

void vrtCrashSetAppFolder(const char16_t* folder)
{
    Store(g_appFolder, folder, true);
}

extern "C" {

// A null zone or address keeps the earlier value, but the port is replaced on every call.
void vrtSetErrRepServer(const char16_t* zone, const char16_t* address, uint16_t port)
{
    if (zone)
        Store(g_zone, zone, false);
    if (address)
        Store(g_address, address, false);
    g_port = port;
}

// Null clears the stored name or password, unlike in vrtSetErrRepServer.
void vrtSetErrRepLogin(const char16_t* name, const char16_t* password)
{
    StoreLogin(g_loginName, name);
    StoreLogin(g_loginPassword, password);
}

void vrtSetErrorRepReportPath(const char16_t* folder)
{
    Store(g_reportFolder, folder, true);
    size_t n = strlen(g_reportFolder.bytes);
    // One trailing separator is dropped; the folder "/" itself stays.
    if (n > 1 && g_reportFolder.bytes[n - 1] == '/')
        g_reportFolder.bytes[n - 1] = 0;
}

int vrtSetErrorReportStyle(int method)
{
    g_method = method;
    return method;
}

// Percent-encodes everything but ASCII letters, digits included: "a 1" becomes "a%20%31". Null
// keeps the earlier notes, an empty string clears them.
void vrtSetExceptionInternalNotes(const char* notes)
{
    if (!notes)
        return;
    static const char kHex[] = "0123456789abcdef";
    char encoded[kNotesCapacity + 1];
    size_t n = 0;
    for (size_t i = 0; i < kNotesCapacity && notes[i] && n < kNotesLimit; ++i)
    {
        unsigned char c = static_cast<unsigned char>(notes[i]);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            encoded[n++] = static_cast<char>(c);
        else
        {
            encoded[n++] = '%';
            encoded[n++] = kHex[c >> 4];
            encoded[n++] = kHex[c & 15];
        }
    }
    encoded[n] = 0;
    memcpy(g_notes, encoded, n + 1);
}

void vrtExceptionAppLog(const char* text)
{
    if (!text)
        return;
    // Only the first 64000 characters ever reach a dump, so only those are kept; the length
    // is published after the bytes, so the handler never reads a half-written line.
    std::lock_guard<std::mutex> guard(g_logAppend);
    size_t length = g_logLength.load(std::memory_order_relaxed);
    for (const char* p = text; *p && length < kLogCapacity; ++p)
        g_log[length++] = *p == '\\' ? '/' : *p;
    // The line break is added as far as room is left: with 63999 characters stored, just the "\r"
    // fits.
    for (const char* end = "\r\n"; *end && length < kLogCapacity; ++end)
        g_log[length++] = *end;
    g_logLength.store(length, std::memory_order_release);
}

// Gathers what the handler cannot look up itself. The handlers go in last, so a crash cannot reach
// Handle before its paths and messages are ready.
uint32_t vrtOverloadExceptionHandling()
{
    char self[kTextCapacity];
    ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    // readlink adds no terminator and returns -1 on failure, which leaves an empty path here.
    self[n > 0 ? n : 0] = 0;
    memcpy(g_programPath.bytes, self, sizeof(self));
    memcpy(g_programFolder.bytes, self, sizeof(self));
    // "/opt/app/host" becomes "/opt/app". A program directly under the root gives an empty folder,
    // which FindReporter skips.
    if (char* slash = strrchr(g_programFolder.bytes, '/'))
        *slash = 0;
    const char* home = getenv("HOME");
    g_homeFolder = Text{};
    // A missing, empty or overlong HOME falls back to ".", the folder that is current when the
    // dump is opened.
    if (home && *home && strlen(home) < kTextCapacity)
        memcpy(g_homeFolder.bytes, home, strlen(home) + 1);
    else
        g_homeFolder.bytes[0] = '.';
    // Copied now because strerror is not async-signal-safe; ReportLaunchFailure reads the copies
    // by error number.
    for (int e = 1; e < 160; ++e)
    {
        const char* text = strerror(e);
        size_t length = strnlen(text, sizeof(g_errorText[e]) - 1);
        memcpy(g_errorText[e], text, length);
        g_errorText[e][length] = 0;
    }

    // The handler runs on the thread's own alternate stack, so a stack overflow is reported too;
    // the threads the library starts make theirs as they begin.
    vrtEnsureThreadSignalStack();
    struct sigaction action = {};
    action.sa_sigaction = Handle;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // An empty mask leaves the other crash signals deliverable, so a SIGBUS raised while Handle
    // deals with a SIGSEGV arrives there and takes the immediate exit.
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        sigaction(signal, &action, nullptr);
    return 0;
}

} // extern "C"
