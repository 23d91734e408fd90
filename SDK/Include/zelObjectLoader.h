// The base of the content readers and writers of the engines (model, texture and scene files).
//
// A loader lives for one call: its user gives it the engine's consoles and any properties the
// format needs, calls Load or Save once, and destroys it. It reports through the consoles it was
// given. One thread uses a loader at a time.
#pragma once

#include "zelAVL.h"
#include "zelArray.h"
#include "zelConsole.h"
#include "zelObject.h"
#include "zelString.h"
#include "zelTypes.h"
#include "zelVariant.h"

class CZelEngine;
class CZelStream;

class ZEL_API CZelObjectLoader : public CZelObject
{
public:
    CZelObjectLoader();
    // Releases each console once per entry, then every property value.
    ~CZelObjectLoader() override;

    CZelObjectLoader(const CZelObjectLoader&) = delete;
    CZelObjectLoader& operator=(const CZelObjectLoader&) = delete;

    // The stored value, without a reference of its own; null when absent.
    virtual const CZelVariant* GetProperty(const CZelString& name) const;
    // Assigns a deep copy of the value to the property, creating it when missing.
    virtual void SetProperty(const CZelString& name, const CZelVariant& value);
    // Adds every console of the list in order.
    virtual void AddConsole(const T_ZELArray<CZelConsole*>& consoles);
    // Appends the console with a reference of its own (duplicates allowed); null is ignored.
    virtual void AddConsole(CZelConsole* console);
    // Removes and releases the console's first occurrence.
    virtual void RemoveConsole(CZelConsole* console);

    // Fills the target object of the engine in place from the stream's current position; length
    // is the content's byte count as the caller knows it.
    virtual void Load(CZelEngine* engine, CZelStream* stream, ZELDWORD length, CZelObject* target) = 0;
    // Writes the object to the stream; readers that cannot write leave it empty.
    virtual void Save(CZelEngine* engine, CZelStream* stream, CZelObject* object) = 0;

    // Passed on to every console in list order.
    virtual void Log(const CZelString& text, EZelConMsgType type, EZelConMsgPriority priority);
    virtual void LogProgress(ZELDWORD done, ZELDWORD total);

protected:
    T_ZELArray<CZelConsole*> m_aConsoles;
    T_ZELAVL_REFCNT<CZelString, CZelVariant*>* m_pProperties = nullptr;
};
