// Owns one engine driver module and the engine it created.
//
// The module is loaded by name and must export a creation entry (no arguments, returns the
// engine) and a destruction entry (takes the engine). Only the module's own destruction entry
// frees its engine: destroying the container calls it once and then unloads the module, so every
// object of that driver must be released before.
#pragma once

#include "zelModule.h"
#include "zelTypes.h"

class CZelEngine;

extern "C" {
typedef CZelEngine* (*PFNZELCREATEENGINE)();
typedef void (*PFNZELDESTROYENGINE)(CZelEngine* engine);
}

class ZEL_API CZelEngineContainer
{
public:
    // Loads the module (the name, then the name with ".dll") and calls its creation entry. The
    // engine stays null when the module does not load or lacks the entry; the caller reports it.
    CZelEngineContainer(const char* moduleName, const char* createEntry, const char* destroyEntry);
    // Destroys the engine through the destruction entry (when both exist), then unloads the module.
    virtual ~CZelEngineContainer();

    CZelEngineContainer(const CZelEngineContainer&) = delete;
    CZelEngineContainer& operator=(const CZelEngineContainer&) = delete;

    // No reference is added: the engine's creation reference belongs to the destruction entry.
    CZelEngine* GetEngine() const { return m_pEngine; }
    ZELMODULE GetModule() const { return m_hModule; }

private:
    CZelEngine* m_pEngine = nullptr;
    char* m_pDestroyEntry = nullptr;
    ZELMODULE m_hModule = nullptr;
};
