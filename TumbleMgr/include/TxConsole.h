// The core's consoles, exception record and extension argument block.
//
// A CTxConsole wraps a base-library console. The editor and the game hand consoles to the core
// (TumbleMgr_AddConsole), which logs to all of them (LogToConsoles); a console made by the core
// forwards what its base console receives to the wrapper's own callback, on the thread that
// logged, with the base console's lock held (so the callback must not wait for another thread
// that logs to the same console).
#pragma once

#include "TxObject.h"
#include "zelString.h"

class CTxChunkSet;
class CZelConsole;

enum ETxConMsgFormat : int
{
    TX_MSGFMT_TEXT = 0,   // the data is a 16-bit text
    TX_MSGFMT_CHUNKS = 1, // the data is the bytes of a chunk set
};

enum ETxConMsgType : int
{
    TX_MSG_WARNING = 0,
    TX_MSG_INFO = 1,
    TX_MSG_NOTICE = 2,
    TX_MSG_ERROR = 3,
    TX_MSG_COMMAND = 4,
};

// Lower is more important; the core logs at 2.
enum ETxConMsgPriority : int
{
    TX_PRI_HIGHEST = 0,
    TX_PRI_HIGH = 1,
    TX_PRI_NORMAL = 2,
    TX_PRI_LOW = 3,
    TX_PRI_LOWEST = 4,
};

class CTxConsole;
typedef void (*TXCONRECVCALLBACK)(CTxConsole* console, const void* data, ETxConMsgFormat format, ETxConMsgType type,
                                  ETxConMsgPriority priority, void* param);

class TX_API CTxConsole : public CTxObject
{
public:
    // A new base console named name whose messages reach callback (may be null) with param.
    CTxConsole(const CZelString& name, TXCONRECVCALLBACK callback, void* param);
    // Wraps an existing console (one reference); its own callback keeps receiving directly.
    explicit CTxConsole(CZelConsole* console);
    ~CTxConsole() override;

    void Log(const CZelString& text, ETxConMsgType type, ETxConMsgPriority priority);
    // A structured message, delivered with format 1.
    void Log(const CTxChunkSet* chunkSet);
    void Indent(int n = 1);
    void Unindent(int n = 1);
    long GetIndent();

    CZelConsole* GetInternalData() const { return m_pConsole; }
    TXCONRECVCALLBACK GetRecvCallback() const { return m_pfnRecv; }
    void* GetRecvParam() const { return m_pRecvParam; }

private:
    CZelConsole* m_pConsole; // one reference
    TXCONRECVCALLBACK m_pfnRecv;
    void* m_pRecvParam;
};

// Two texts and two numbers; the core defines the record but raises it nowhere.
class TX_API CTxException
{
public:
    CTxException(const char* text1, long number1, const char* text2, long number2);
    // Frees both texts.
    virtual ~CTxException();
    CTxException(const CTxException&) = delete;
    CTxException& operator=(const CTxException&) = delete;

    const char* GetText1() const { return m_pszText1; }
    long GetNumber1() const { return m_nNumber1; }
    const char* GetText2() const { return m_pszText2; }
    long GetNumber2() const { return m_nNumber2; }
    // Frees the exception (its texts with it); the catcher of Throw calls it.
    void Delete();
    // Throws a pointer to a new exception made from the four values.
    [[noreturn]] static void Throw(const char* text1, long number1, const char* text2, long number2);

private:
    char* m_pszText1;
    long m_nNumber1;
    char* m_pszText2;
    long m_nNumber2;
};

// The argument block of CTxObject::CallExtension: 32 bytes, zeroed.
class TX_API CTxExtensionData
{
public:
    CTxExtensionData();
    virtual ~CTxExtensionData();

    unsigned char m_Data[32];
};
