#include "zelInit.h"

#include "RuntimeHooks.h"
#include "zelCRC32.h"
#include "zelMathTables.h"
#include "zelProfileTable.h"

void zelInit()
{
    zelRecordMainThread();
    zelCreateGlobalMemManager();
    zelResetTimeBase();
    // Profiles count from this start: whatever hooks ended before belongs to an earlier run.
    zelDestroyProfileTable();
    zelBuildInvSqrtTable();
    // The CRC-32 table is built at compile time; asking for it keeps the start-up order visible.
    zelGetChecksumTable32();
    zelCreateLastException();
}

void zelDestroy()
{
    zelDestroyLastException();
    // Handed back before the memory manager goes.
    zelFreeInvSqrtTable();
    zelDestroyProfileTable();
    zelClearConfigPaths();
    zelDestroyGlobalMemManager();
}
