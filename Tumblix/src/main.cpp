// The game program: sets up the base library, runs the host engine and cleans up.
#include "CZelStub.h"
#include "TxGlutWindowSystem.h"
#include "TxMessageSink.h"
#include "zelException.h"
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
    int result = 0;
    try
    {
        result = g_pTxEngine->Run(argc, argv);
    }
    catch (const CZelException& failure)
    {
        // An engine that could not be made (its text is already on stderr and in the log) ends
        // the program with the failure's code instead of an abort.
        result = failure.GetErrCode() != 0 ? failure.GetErrCode() : 1;
    }
    delete g_pTxEngine;
    g_pTxEngine = nullptr;
    zelDestroy();
    zelUnloadAllPlugIns();
    return result;
}
