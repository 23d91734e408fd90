// The base of every server plug-in. A plug-in module exports
//   extern "C" CVRTPlugIn* VRT_CreatePlugIn(void* handle, uint32_t reserved);
// The host calls it with (module handle, 0) after loading the module and takes the new
// object (null refuses the load); before unloading the module it calls it again with
// (the plug-in, 0), and the module destroys that object. Consoles connect to a plug-in and
// pass it command lines; the base class only keeps track of the connections.
#pragma once

#include "CVRTStore.h"
#include "CVRTString.h"
#include "VRTVARIANT.h"
#include "vrtTypes.h"

class CVRTConsole;

typedef class CVRTPlugIn* (*VRTCREATEPLUGIN)(void* handle, uint32_t reserved);

class VRT_API CVRTPlugIn : public CVRTStore
{
public:
    CVRTPlugIn(void* module, uint32_t reserved);
    ~CVRTPlugIn() override;

    // Connection errors (32 unknown connection id) are kept here, not in the library's last
    // error. Each thread reads the code of its own last failure on this plug-in, as sessions
    // call one plug-in at the same time; 0 before any.
    virtual void SetLastError(uint32_t code);
    virtual uint32_t GetLastError();
    // The next connection id (1, 2, 3 ...) for the console; 0 refuses.
    virtual uint32_t Connect(CVRTConsole* console, uint32_t reserved);
    // False (last error 32) for an id that is not connected.
    virtual bool Disconnect(uint32_t connection, uint32_t reserved);
    // The base answers a boolean: true for a connected id, false (last error 32) otherwise.
    virtual VRTVARIANT Execute(uint32_t connection, const char16_t* command);
    // Runs a statement whose "?" placeholders take the values in order; the plug-in binds
    // them, so no value is ever part of the statement's text. The base answers as Execute.
    virtual VRTVARIANT ExecuteParams(uint32_t connection, const char16_t* statement, const VRTVARIANT* values,
                                     uint32_t count);

    void SetName(const char16_t* name);
    CVRTString GetName();
    void* GetModule() const { return m_module; }
    // Different for every plug-in the process makes, even at an address used before.
    uint64_t GetSerial() const { return m_serial; }

private:
    struct Connections;

    CVRTString m_name;
    Connections* m_connections;
    VRTMUTEX m_lock = nullptr;
    void* m_module;
    uint64_t m_serial;
    uint32_t m_nextConnection = 1;
};

extern "C" VRT_API CVRTPlugIn* vrtServerHoldPlugIn(const char16_t* name);
extern "C" VRT_API void vrtServerReleasePlugIn(CVRTPlugIn* plugIn);

// Holds a plug-in (from vrtServerHoldPlugIn) until the end of the scope, so that it is not
// unloaded while this thread calls into it.
class CVRTPlugInHold
{
public:
    CVRTPlugInHold() = default;
    explicit CVRTPlugInHold(CVRTPlugIn* held) : m_plugIn(held) {}
    ~CVRTPlugInHold() { vrtServerReleasePlugIn(m_plugIn); }
    CVRTPlugInHold(const CVRTPlugInHold&) = delete;
    CVRTPlugInHold& operator=(const CVRTPlugInHold&) = delete;
    CVRTPlugIn* Get() const { return m_plugIn; }
    CVRTPlugIn* operator->() const { return m_plugIn; }
    explicit operator bool() const { return m_plugIn != nullptr; }
    // Lets go of the plug-in held so far and keeps this one.
    void Reset(CVRTPlugIn* held)
    {
        vrtServerReleasePlugIn(m_plugIn);
        m_plugIn = held;
    }

private:
    CVRTPlugIn* m_plugIn = nullptr;
};
