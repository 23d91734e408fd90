// The module's exports, bound by name by the host's engine container.
#include "zelOGLEngine.h"

ZEL_EXPORT_C CZelVideoEngine* CreateVideoEngine()
{
    return new CZelVOpenGLEngine();
}

ZEL_EXPORT_C void DestroyVideoEngine(CZelVideoEngine* engine)
{
    if (engine == nullptr)
        return;
    engine->Destroy();
    engine->Release();
}
