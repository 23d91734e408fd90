// Named message logs and single-line trace files.
//
// A console keeps every message logged to it, appends the important ones to a log file as
// time-stamped text lines, and hands each message, progress report and command to the receive
// callback that its host installs (a log window, an editor pane). The same callback carries
// commands the other way: SendCmd passes a command text to the host's command handler.
//
// Every console has its own lock. The receive callback runs on the logging thread with that lock
// held, so a callback must not wait for another thread that logs to the same console. A command
// handler called by SendCmd may log to the same console from its own thread: operations on that
// thread skip the lock while the command is being dispatched.
#pragma once

#include <atomic>

#include "zelArray.h"
#include "zelObject.h"
#include "zelString.h"
#include "zelSync.h"
#include "zelTypes.h"

class CZelChunkSet;
class CZelStream;

// The kind of a message; the log line shows it as its tag.
enum EZelConMsgType : int
{
    ZEL_MSG_WARNING = 0, // "WW"
    ZEL_MSG_INFO = 1,    // "II"
    ZEL_MSG_NOTICE = 2,  // "!!"
    ZEL_MSG_ERROR = 3,   // "EE"
    ZEL_MSG_COMMAND = 4, // "CC", never written to a log file
};

// A lower number is more important. A log file of priority p receives the messages of priority at
// most p, and nothing when p is 0. Any small integer may be used; the names cover the usual ones.
enum EZelConMsgPriority : int
{
    ZEL_PRI_HIGHEST = 0,
    ZEL_PRI_HIGH = 1,
    ZEL_PRI_NORMAL = 2,
    ZEL_PRI_LOW = 3,
    ZEL_PRI_LOWEST = 4,
};

// The form of the data handed to the receive callback.
enum EZelConMsgFormat : int
{
    ZEL_MSGFMT_TEXT = 0,   // 16-bit text ending with a zero unit
    ZEL_MSGFMT_CHUNKS = 1, // chunk records, each starting with its total size
};

// Tag, and 4-byte float type, of the progress record passed with ZEL_MSGFMT_CHUNKS: the amount
// done from 0 to 1.
constexpr ZELDWORD ZEL_CHUNK_CONSOLE_PROGRESS = 0xD0000100u;

class CZelConsole;

// The host's receive callback: console, data, format, message type, priority, and the parameter
// given at construction. The answer is the host's own (non-zero for handled); consoles ignore it.
typedef int (*ZELCONRECVCALLBACK)(CZelConsole* console, const void* data, EZelConMsgFormat format, EZelConMsgType type,
                                  EZelConMsgPriority priority, void* param);

// One kept message.
class ZEL_API CZelConsoleMessage
{
public:
    CZelConsoleMessage(const CZelString& text, EZelConMsgType type, EZelConMsgPriority priority, int indent)
        : m_strText(text), m_eType(type), m_ePriority(priority), m_nIndent(indent)
    {
    }

    const CZelString& GetText() const { return m_strText; }
    EZelConMsgType GetType() const { return m_eType; }
    EZelConMsgPriority GetPriority() const { return m_ePriority; }
    int GetIndent() const { return m_nIndent; }

private:
    CZelString m_strText;
    EZelConMsgType m_eType;
    EZelConMsgPriority m_ePriority;
    int m_nIndent;
};

class ZEL_API CZelConsole : public CZelObject
{
public:
    // The console's name is its object name.
    CZelConsole(const char* name, ZELCONRECVCALLBACK callback = nullptr, void* callbackParam = nullptr);
    ~CZelConsole() override;

    CZelConsole(const CZelConsole&) = delete;
    CZelConsole& operator=(const CZelConsole&) = delete;

    // Deletes every kept message.
    virtual void Clear();
    // Passes the set's bytes to the callback (information, priority 2); nothing is kept or written.
    virtual void Log(const CZelChunkSet* chunkSet);
    // Keeps the message, writes its log line when the log file takes it, then calls the callback.
    virtual void Log(const CZelString& text, EZelConMsgType type, EZelConMsgPriority priority);
    // Progress as the stream's bytes processed over its total size (0 for an empty stream).
    virtual void LogProgress(CZelStream* stream);
    // Progress as done over total (0 when total is 0).
    virtual void LogProgress(ZELDWORD done, ZELDWORD total);
    // Hands the command to the callback as a type-4 message; nothing without a callback.
    virtual void SendCmd(const CZelString& command);
    // Stored only; the file is opened for each line written.
    virtual void SetLogFile(const CZelString& fileName);
    virtual void SetLogFilePrefix(const CZelString& prefix);
    virtual void SetLogFilePriority(EZelConMsgPriority priority);

    ZELDWORD GetMessageCount();
    // The kept message's text; "" past the end.
    CZelString GetConsoleMessage(ZELDWORD index);

    void Indent(int n = 1);
    void Unindent(int n = 1);
    int GetIndent();

    ZELCONRECVCALLBACK GetRecvCallback() const { return m_pfnRecv; }
    void* GetRecvCallbackParam() const { return m_pRecvParam; }

    CZelString GetLogFile();
    CZelString GetLogFilePrefix();
    EZelConMsgPriority GetLogFilePriority();

private:
    // Takes the console lock unless the calling thread is dispatching a command on this console.
    class Guard
    {
    public:
        explicit Guard(CZelConsole* console);
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        CZelConsole* m_pConsole;
        bool m_bLocked;
    };

    void PassChunks(const void* bytes);

    ZELCONRECVCALLBACK m_pfnRecv;
    void* m_pRecvParam;
    int m_nIndent = 0;
    T_ZELArray<CZelConsoleMessage*> m_aMessages;
    ZELMUTEX m_hLock;
    // The thread running SendCmd's handler, 0 when none: that thread already holds the lock.
    std::atomic<ZELDWORD> m_nDispatchThread{0};
    CZelString m_strLogFile;
    CZelString m_strLogPrefix;
    EZelConMsgPriority m_eLogPriority = ZEL_PRI_HIGHEST;
};

// Appends "[date time] text\r\n" to the file, creating it when missing; the date and time are the
// local "%x" and "%X" forms. A file in the installation folder that cannot be written there goes
// to the same place under the user folder instead. Nothing happens when neither can be opened.
ZEL_API void zelTraceToDiskStd(const char* fileName, const char* text);
// The same with a printf-formatted text, cut to 2047 characters.
ZEL_API void zelTraceToDisk(const char* fileName, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Debug traces: discarded in every build.
ZEL_API void zelTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
ZEL_API void zelTraceStd(const char* text);
