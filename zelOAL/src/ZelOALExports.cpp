// The module's exports, bound by name by the host's engine container.
#include "CZelAOpenALEngine.h"

ZEL_EXPORT_C CZelAudioEngine* CreateAudioEngine()
{
    return new CZelAOpenALEngine();
}

ZEL_EXPORT_C void DestroyAudioEngine(CZelAudioEngine* engine)
{
    if (!engine)
        return;
    // The host has usually called Destroy already; a second call does nothing.
    engine->Destroy();
    engine->Release();
}
