// The core's bridge slots and editor handle. They are set by the host on its main thread before
// core objects are made and read afterwards, so they take no lock.
#include "TumbleMgr.h"
#include "TxVideoModule.h"

namespace
{

CTxVideoModule* g_pVideoModule = nullptr;  // one reference held
void* g_pEditorHandle = nullptr;           // not owned

}  // namespace

void TumbleMgr_SetVideoModule(CTxVideoModule* module)
{
    // The new reference first: installing the bridge that is installed keeps it alive.
    if (module != nullptr)
        module->AddRef();
    CTxVideoModule* previous = g_pVideoModule;
    g_pVideoModule = module;
    if (previous != nullptr)
        previous->Release();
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
