// The driver exports the host binds by name, and the pair the game core calls directly.
#include "zelScript.h"

ZEL_EXPORT_C CZelScriptingEngine* CreateScriptingEngine()
{
    return new CZelScriptingEngine();
}

ZEL_EXPORT_C void DestroyScriptingEngine(CZelScriptingEngine* engine)
{
    if (engine == nullptr)
        return;
    engine->Destroy();
    engine->Release();
}

ZEL_EXPORT_C CZelScriptingEngine* ZelCreateScriptingEngine()
{
    return new CZelScriptingEngine();
}

// Only releases: the caller has run Destroy (or lets the destructor close the states).
ZEL_EXPORT_C void ZelDestroyScriptingEngine(CZelScriptingEngine* engine)
{
    if (engine != nullptr)
        engine->Release();
}
