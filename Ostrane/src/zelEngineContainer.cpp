/*
 * Ties an engine to the module that creates it: the constructor loads the module and calls its
 * creation entry, and the destructor destroys the engine and unloads the module. Without a module
 * or creation entry, the engine pointer is not set here.
 */
#include "zelEngineContainer.h"

#include <cstdlib>
#include <cstring>

#include "zelEngine.h"

CZelEngineContainer::CZelEngineContainer(const char* moduleName, const char* createEntry, const char* destroyEntry)
{
    if (moduleName == nullptr || *moduleName == '\0')
        return;
    m_hModule = zelLoadModule(moduleName);
    if (m_hModule == nullptr)
        return;
    if (createEntry != nullptr)
    {
        auto create = reinterpret_cast<PFNZELCREATEENGINE>(zelGetProcAddr(m_hModule, createEntry));
        if (create != nullptr)
            m_pEngine = create();
    }
    // Copied because the destructor needs the name long after the caller's string may be gone.
    if (destroyEntry != nullptr)
        m_pDestroyEntry = strdup(destroyEntry);
}

CZelEngineContainer::~CZelEngineContainer()
{
    if (m_hModule == nullptr)
        return;
    if (m_pDestroyEntry != nullptr && m_pEngine != nullptr)
    {
        auto destroy = reinterpret_cast<PFNZELDESTROYENGINE>(zelGetProcAddr(m_hModule, m_pDestroyEntry));
        // Without the module's own destruction entry the engine is left alone: no other code
        // knows how that driver frees it.
        if (destroy != nullptr)
            destroy(m_pEngine);
    }
    m_pEngine = nullptr;
    // Comes after the destruction call, whose code lives in the module.
    zelUnloadModule(m_hModule);
    m_hModule = nullptr;
    std::free(m_pDestroyEntry);
    m_pDestroyEntry = nullptr;
}
