// The game program: sets up the base library, runs the host engine and cleans up.
#include "CZelStub.h"
#include "TxGlutWindowSystem.h"
#include "TxMessageSink.h"
#include "zelInit.h"
#include "zelModule.h"
#include "zelPlugInMgr.h"

int main(int argc, char** argv)
{
    zelSetThreadName(zelGetCurrentThreadID(), "Main Thread");
    zelInit();
    CTxGlutWindowSystem windowSystem;
    CTxStderrMessageSink messageSink;
    g_pTxEngine = new CZelStub(windowSystem, messageSink);
    const int result = g_pTxEngine->Run(argc, argv);
    delete g_pTxEngine;
    g_pTxEngine = nullptr;
    zelDestroy();
    zelUnloadAllPlugIns();
    return result;
}
