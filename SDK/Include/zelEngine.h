// The base of every engine: game, video, audio, physics and scripting.
//
// An engine has named properties holding variants, a list of attached consoles with one active
// console, and the console commands "set NAME = VALUE" and "get NAME" that read and change its
// properties from a console. Property names are case-sensitive; console names are not.
//
// None of the operations takes a lock: an engine's properties and consoles are changed on the
// thread that owns the engine. Logging goes through each console's own lock.
#pragma once

#include "zelAVL.h"
#include "zelArray.h"
#include "zelConsole.h"
#include "zelObject.h"
#include "zelString.h"
#include "zelTypes.h"
#include "zelVariant.h"

class CZelStream;

class ZEL_API CZelEngine : public CZelObject
{
public:
    CZelEngine();
    // Releases every console and every property value.
    ~CZelEngine() override;

    CZelEngine(const CZelEngine&) = delete;
    CZelEngine& operator=(const CZelEngine&) = delete;

    // The stored value, without a reference of its own; null when no property has the name. The
    // pointer stays valid, and sees later values, until the engine is destroyed.
    virtual const CZelVariant* GetProperty(const CZelString& name) const;
    // Assigns a deep copy of the value to the property, creating it when missing.
    virtual void SetProperty(const CZelString& name, const CZelVariant& value);

    // Appends the console with a reference of its own (duplicates allowed); the first console
    // becomes the active one. Null is ignored.
    virtual void AddConsole(CZelConsole* console);
    // Removes and releases the console's first occurrence. When it was the active console the
    // first remaining one takes over, or none.
    virtual void RemoveConsole(CZelConsole* console);
    virtual T_ZELArray<CZelConsole*>& GetConsoles();
    virtual CZelConsole* GetActiveConsole();
    // The first console whose name matches without regard to case; null when none.
    virtual CZelConsole* GetConsole(const CZelString& name);
    virtual void SetActiveConsole(CZelConsole* console);

    // Runs the "set " and "get " commands of a type-4 text message; 1 when handled, else 0.
    // "get " logs the value back to the console the command came from.
    virtual int OnConsoleRecv(CZelConsole* console, const void* data, EZelConMsgFormat format, EZelConMsgType type,
                              EZelConMsgPriority priority, void* userData);

    // These pass the message on to every console of the list in order.
    virtual void Log(const CZelString& text, EZelConMsgType type, EZelConMsgPriority priority);
    virtual void LogProgress(CZelStream* stream);
    virtual void LogProgress(ZELDWORD done, ZELDWORD total);

protected:
    T_ZELArray<CZelConsole*> m_aConsoles;
    T_ZELAVL_REFCNT<CZelString, CZelVariant*>* m_pProperties = nullptr;
    CZelConsole* m_pActiveConsole = nullptr;
    // The command line being typed into the in-game console.
    CZelString m_strConsoleInput;

private:
    // Set while "get " logs a value back: a host that feeds type-4 messages to OnConsoleRecv would
    // otherwise run a value that reads like a command, and a value such as "get x" under the name
    // x would recurse without end.
    int m_nEchoing = 0;
};
