#include "zelInit.h"

#include "RuntimeHooks.h"

void zelInit()
{
    zelRecordMainThread();
    zelCreateGlobalMemManager();
    zelResetTimeBase();
    zelCreateLastException();
}

void zelDestroy()
{
    zelDestroyLastException();
    zelClearConfigPaths();
    zelDestroyGlobalMemManager();
}
