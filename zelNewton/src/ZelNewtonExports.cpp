// The module's exports, bound by name by the host's engine container.
#include "CZelPNewtonEngine.h"

ZEL_EXPORT_C CZelPhysicsEngine* CreatePhysicsEngine()
{
    return new CZelPNewtonEngine();
}

ZEL_EXPORT_C void DestroyPhysicsEngine(CZelPhysicsEngine* engine)
{
    // The host ended the world with Destroy before.
    if (engine)
        engine->Release();
}
