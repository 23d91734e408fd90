// The core's bridge slots and editor handle. They are set by the host on its main thread before
// core objects are made and read afterwards, so they take no lock.
#include "TumbleMgr.h"
#include "TxPhysicsModule.h"
#include "TxPieceModels.h"
#include "TxStockAssets.h"
#include "TxVideoModule.h"

namespace
{

CTxVideoModule* g_pVideoModule = nullptr;     // one reference held
void* g_pEditorHandle = nullptr;              // not owned
CTxPhysicsModule* g_pPhysicsModule = nullptr; // one reference held
void* g_pScriptingModule = nullptr;           // not owned
void* g_pAudioModule = nullptr;               // not owned
PFN_TxToolsObserver g_pToolsObserver = nullptr;
void* g_pToolsObserverContext = nullptr;

// The new reference first: installing the bridge that is installed keeps it alive.
template <typename T> void Install(T*& slot, T* module)
{
    if (module != nullptr)
        module->AddRef();
    T* previous = slot;
    slot = module;
    if (previous != nullptr)
        previous->Release();
}

} // namespace

void TumbleMgr_SetVideoModule(CTxVideoModule* module)
{
    // The cached piece models belong to the video engine being replaced, and the parrot workers
    // read through it: they finish before it goes.
    if (module != g_pVideoModule)
    {
        TumbleMgr_WaitForAllPendingParrotModelLoads(nullptr);
        ReleasePieceModels();
    }
    Install(g_pVideoModule, module);
}

CTxVideoModule* TumbleMgr_GetVideoModule()
{
    return g_pVideoModule;
}

void TumbleMgr_SetEditorHandle(void* editor)
{
    g_pEditorHandle = editor;
}

void* GetCoreEditorHandle()
{
    return g_pEditorHandle;
}

void TumbleMgr_SetToolsObserver(PFN_TxToolsObserver observer, void* context)
{
    g_pToolsObserver = observer;
    g_pToolsObserverContext = context;
}

void TxTellToolsObserver(const TxToolsEvent& event)
{
    if (g_pToolsObserver != nullptr)
        g_pToolsObserver(&event, g_pToolsObserverContext);
}

void TumbleMgr_SetPhysicsModule(CTxPhysicsModule* module)
{
    Install(g_pPhysicsModule, module);
}

CTxPhysicsModule* TumbleMgr_GetPhysicsModule()
{
    return g_pPhysicsModule;
}

void TumbleMgr_SetScriptingModule(void* module)
{
    g_pScriptingModule = module;
}

void* TumbleMgr_GetScriptingModule()
{
    return g_pScriptingModule;
}

void TumbleMgr_SetAudioModule(void* audio)
{
    g_pAudioModule = audio;
}

void* TumbleMgr_GetAudioModule()
{
    return g_pAudioModule;
}
