// The test driver as a loadable video module.
#include "zelVTestDriver.h"

ZEL_EXPORT_C CZelVideoEngine* CreateVideoEngine()
{
    return new CZelVTestEngine();
}

ZEL_EXPORT_C void DestroyVideoEngine(CZelVideoEngine* engine)
{
    if (engine == nullptr)
        return;
    engine->Destroy();
    engine->Release();
}
