/*
 * Keeps a console's message history, copies messages to a log file and passes them to a callback.
 * Logging a text runs these steps in that order under the console's lock, while chunk records,
 * progress and commands go to the callback alone. SendCmd marks its thread as the dispatcher, and
 * Guard lets that thread back in without locking, so a command handler may call the console again.
 * Consoles also register in a shared list, through which zelLogToEveryConsole reaches them.
 */
#include "zelConsole.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <vector>

#include "zelChunkSet.h"
#include "zelConfig.h"
#include "zelConsoleAll.h"
#include "zelModule.h"
#include "zelStream.h"

namespace
{

// Every console alive, for the reports of broken rules (zelCheck.cpp). Leaf lock: taken by a
// console's constructor and destructor and by zelLogToEveryConsole before any console's own lock.
std::mutex& LiveConsolesLock()
{
    static std::mutex lock;
    return lock;
}

// Built on first use, so a console constructed by another file's static initialiser finds it
// ready. Callers hold LiveConsolesLock while they use the list.
std::vector<CZelConsole*>& LiveConsoles()
{
    static std::vector<CZelConsole*>* consoles = new std::vector<CZelConsole*>; // outlives static destructors
    return *consoles;
}

const char* TypeTag(EZelConMsgType type)
{
    switch (type)
    {
    case ZEL_MSG_WARNING: return "WW";
    case ZEL_MSG_INFO: return "II";
    case ZEL_MSG_NOTICE: return "!!";
    case ZEL_MSG_ERROR: return "EE";
    case ZEL_MSG_COMMAND: return "CC";
    }
    return "??";
}

// O_APPEND makes each write land at the current end even when others write to the same file.
// Missing folders are not created; the open fails instead.
int OpenForAppend(const char* path)
{
    return ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

// A write may take fewer bytes than asked, so the loop goes on from where it stopped. An
// interrupted call is repeated; another error can leave part of the text written.
bool WriteAll(int fd, const char* bytes, std::size_t length)
{
    while (length > 0)
    {
        const ssize_t n = ::write(fd, bytes, length);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

// Files meant for the installation folder go to the same place under the user folder when the
// installation cannot be written there (a read-only install tree must not cost the log).
int OpenTraceFile(const char* fileName)
{
    const int fd = OpenForAppend(fileName);
    if (fd >= 0)
        return fd;
    const CZelString sysPath = zelGetSysPath();
    const CZelString userPath = zelGetUserPath();
    const int sysLength = sysPath.GetLength();
    if (sysLength == 0 || userPath.IsEmpty() || std::strncmp(fileName, sysPath.GetString(), sysLength) != 0)
        return -1;
    // With system path "/opt/g/" (7 characters) and user path "/home/u/", the file
    // "/opt/g/logs/a.txt" becomes "/home/u/logs/a.txt".
    CZelString redirected = userPath;
    redirected += CZelString(fileName + sysLength);
    return OpenForAppend(redirected.GetString());
}

} // namespace

void zelTraceToDiskStd(const char* fileName, const char* text)
{
    if (fileName == nullptr || *fileName == '\0')
        return;
    if (text == nullptr)
        text = "";

    char stamp[128];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // If the time cannot be converted or does not fit, the stamp stays empty and the line starts
    // with "[] "; the text is still logged.
    if (localtime_r(&now, &local) == nullptr || std::strftime(stamp, sizeof(stamp), "%x %X", &local) == 0)
        stamp[0] = '\0';

    const int fd = OpenTraceFile(fileName);
    if (fd < 0)
        return;
    // One write per line: lines of several consoles and processes sharing the file never interleave.
    CZelString line("[");
    line += CZelString(stamp);
    line += CZelString("] ");
    line += CZelString(text);
    line += CZelString("\r\n");
    WriteAll(fd, line.GetString(), static_cast<std::size_t>(line.GetLength()));
    ::close(fd);
}

void zelTraceToDisk(const char* fileName, const char* format, ...)
{
    if (format == nullptr)
        return;
    char text[2048];
    va_list args;
    va_start(args, format);
    // Longer results are cut to 2047 characters plus the terminator.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    zelTraceToDiskStd(fileName, text);
}

void zelTrace(const char*, ...) {}

void zelTraceStd(const char*) {}

// ---------------------------------------------------------------------------------------------

CZelConsole::Guard::Guard(CZelConsole* console) : m_pConsole(console), m_bLocked(false)
{
    // Only the dispatching thread itself can find its own id here, so a stale read by any other
    // thread still sends it to the lock.
    if (m_pConsole->m_nDispatchThread.load(std::memory_order_acquire) == zelGetCurrentThreadID())
        return;
    zelLockMutex(&m_pConsole->m_hLock);
    m_bLocked = true;
}

// Unlocks just what this guard locked. When the constructor skipped the lock, it belongs to the
// SendCmd further up the stack, and unlocking here would release it too early.
CZelConsole::Guard::~Guard()
{
    if (m_bLocked)
        zelUnlockMutex(&m_pConsole->m_hLock);
}

// Joins the list last, because another thread may log through zelLogToEveryConsole as soon as the
// pointer is there.
CZelConsole::CZelConsole(const char* name, ZELCONRECVCALLBACK callback, void* callbackParam)
    : m_pfnRecv(callback), m_pRecvParam(callbackParam), m_hLock(zelCreateMutex())
{
    SetName(name);
    std::lock_guard<std::mutex> guard(LiveConsolesLock());
    LiveConsoles().push_back(this);
}

// Leaves the list first, so zelLogToEveryConsole cannot reach a console being torn down. Clear
// still needs the console's lock, which is therefore destroyed last.
CZelConsole::~CZelConsole()
{
    {
        std::lock_guard<std::mutex> guard(LiveConsolesLock());
        std::vector<CZelConsole*>& live = LiveConsoles();
        for (auto it = live.begin(); it != live.end(); ++it)
            if (*it == this)
            {
                live.erase(it);
                break;
            }
    }
    Clear();
    zelDestroyMutex(&m_hLock);
}

// The array holds plain pointers to messages the console owns, so they are deleted before the
// array is emptied.
void CZelConsole::Clear()
{
    Guard guard(this);
    for (ZELDWORD i = 0; i < m_aMessages.GetSize(); ++i)
        delete m_aMessages[i];
    m_aMessages.ClearAndFreeHeap();
}

void CZelConsole::Log(const CZelString& text, EZelConMsgType type, EZelConMsgPriority priority)
{
    Guard guard(this);
    m_aMessages.Add(new CZelConsoleMessage(text, type, priority, m_nIndent));

    // Commands stay out of the file. A message passes when its priority value is not above the
    // file's: a file priority of 3 accepts 3 and refuses 4, and 0 turns the file off.
    if (type != ZEL_MSG_COMMAND && m_eLogPriority > 0 && m_eLogPriority >= priority && !m_strLogFile.IsEmpty())
    {
        // With prefix "Net", indent 1 and a warning, the line is "Net : ", a tab, then "(WW) " and
        // the text.
        CZelString line;
        if (!m_strLogPrefix.IsEmpty())
        {
            line += m_strLogPrefix;
            line += CZelString(" : ");
        }
        for (int i = 0; i < m_nIndent; ++i)
            line += '\t';
        line += '(';
        line += CZelString(TypeTag(type));
        line += CZelString(") ");
        line += text;
        zelTraceToDiskStd(m_strLogFile.GetString(), line.GetString());
    }

    // Runs with the lock held, so other threads that log here wait until the receiver returns.
    if (m_pfnRecv != nullptr)
        m_pfnRecv(this, text.GetWString(), ZEL_MSGFMT_TEXT, type, priority, m_pRecvParam);
}

void CZelConsole::PassChunks(const void* bytes)
{
    if (m_pfnRecv != nullptr)
        m_pfnRecv(this, bytes, ZEL_MSGFMT_CHUNKS, ZEL_MSG_INFO, ZEL_PRI_NORMAL, m_pRecvParam);
}

// Chunk sets reach the receiver but are neither kept in the history nor written to the log file.
void CZelConsole::Log(const CZelChunkSet* chunkSet)
{
    if (chunkSet == nullptr)
        return;
    Guard guard(this);
    PassChunks(chunkSet->GetRawChunk());
}

void CZelConsole::LogProgress(ZELDWORD done, ZELDWORD total)
{
    // 50 of 200 gives 0.25; an unknown total of 0 reports no progress instead of dividing by zero.
    const float value = total == 0 ? 0.0f : static_cast<float>(done) / static_cast<float>(total);
    CZelChunkSet record;
    // The record lives on the stack, so a receiver must copy what it wants to keep after the call.
    record.Append(sizeof(value), ZEL_CHUNK_CONSOLE_PROGRESS, nullptr, ZELVAR_FLOAT, &value);
    Guard guard(this);
    PassChunks(record.GetRawChunk());
}

void CZelConsole::LogProgress(CZelStream* stream)
{
    if (stream == nullptr)
        return;
    LogProgress(stream->GetTotalBytesProcessed(), stream->GetTotalStreamSize());
}

void CZelConsole::SendCmd(const CZelString& command)
{
    if (m_pfnRecv == nullptr)
        return;
    Guard guard(this);
    const ZELDWORD self = zelGetCurrentThreadID();
    // The earlier id is kept for nested commands: a SendCmd from inside the handler puts the same
    // id back, and the outer dispatch still passes Guard.
    const ZELDWORD previous = m_nDispatchThread.exchange(self, std::memory_order_acq_rel);
    m_pfnRecv(this, command.GetWString(), ZEL_MSGFMT_TEXT, ZEL_MSG_COMMAND, ZEL_PRI_NORMAL, m_pRecvParam);
    // Must happen before the guard unlocks; afterwards it could overwrite the id of another
    // thread's dispatch.
    m_nDispatchThread.store(previous, std::memory_order_release);
}

void CZelConsole::SetLogFile(const CZelString& fileName)
{
    Guard guard(this);
    m_strLogFile = fileName;
}

void CZelConsole::SetLogFilePrefix(const CZelString& prefix)
{
    Guard guard(this);
    m_strLogPrefix = prefix;
}

void CZelConsole::SetLogFilePriority(EZelConMsgPriority priority)
{
    Guard guard(this);
    m_eLogPriority = priority;
}

ZELDWORD CZelConsole::GetMessageCount()
{
    Guard guard(this);
    return m_aMessages.GetSize();
}

// Returns a copy of the text, which outlasts a Clear. The index is checked under the lock because
// the count may have changed since GetMessageCount.
CZelString CZelConsole::GetConsoleMessage(ZELDWORD index)
{
    Guard guard(this);
    if (index >= m_aMessages.GetSize())
        return CZelString("");
    return m_aMessages[index]->GetText();
}

void CZelConsole::Indent(int n)
{
    Guard guard(this);
    m_nIndent += n;
}

// There is no lower limit; below zero, Log simply adds no tabs.
void CZelConsole::Unindent(int n)
{
    Guard guard(this);
    m_nIndent -= n;
}

int CZelConsole::GetIndent()
{
    Guard guard(this);
    return m_nIndent;
}

CZelString CZelConsole::GetLogFile()
{
    Guard guard(this);
    return m_strLogFile;
}

CZelString CZelConsole::GetLogFilePrefix()
{
    Guard guard(this);
    return m_strLogPrefix;
}

EZelConMsgPriority CZelConsole::GetLogFilePriority()
{
    Guard guard(this);
    return m_eLogPriority;
}

// Holds the list lock throughout, so a console's destructor waits until the loop ends. A receiver
// called from here must not create or destroy a console, since that needs the same non-recursive
// lock.
void zelLogToEveryConsole(const char* text)
{
    std::lock_guard<std::mutex> guard(LiveConsolesLock());
    for (CZelConsole* console : LiveConsoles())
        console->Log(CZelString(text), ZEL_MSG_ERROR, ZEL_PRI_HIGHEST);
}
