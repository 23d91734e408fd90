// The game core as a host loads it: tumblemgr.so by name, its bridges over the headless video
// module and the scripting module, each loaded through an engine container, and the registry,
// the fixed answers and the background load driven through the exports alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "TumbleMgr.h"
#include "TxStream.h"
#include "TxZelVideoModule.h"
#include "main_play_host.h"
#include "registry_console.h"
#include "zelEngineContainer.h"
#include "zelModule.h"
#include "zelVideoEngine.h"

namespace
{

template <typename F> F Export(ZELMODULE module, const char* name)
{
    auto function = reinterpret_cast<F>(zelGetProcAddr(module, name));
    EXPECT_NE(nullptr, reinterpret_cast<void*>(function)) << name;
    return function;
}

const std::uint8_t kUnknownRecord[] = {14, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 0, 3, 1, 2, 3, 4};

} // namespace

TEST(TumbleMgrModuleHost, TheExportsRunTheRegistryOverLoadedEngines)
{
    const char* stage = std::getenv("ZEL_STAGE_DIR");
    ASSERT_NE(nullptr, stage) << "run through ctest, which sets ZEL_STAGE_DIR";
    const std::string folder = std::string(stage) + "/";
    ZELMODULE core = zelLoadModule((folder + "tumblemgr").c_str());
    ASSERT_NE(nullptr, core);
    auto* video = new CZelEngineContainer((folder + "zelvideotest").c_str(), "CreateVideoEngine", "DestroyVideoEngine");
    auto* scripting =
        new CZelEngineContainer((folder + "zelscript").c_str(), "CreateScriptingEngine", "DestroyScriptingEngine");
    ASSERT_NE(nullptr, video->GetEngine());
    ASSERT_NE(nullptr, scripting->GetEngine());

    auto setVideo = Export<void (*)(CTxVideoModule*)>(core, "TumbleMgr_SetVideoModule");
    auto setScripting = Export<void (*)(void*)>(core, "TumbleMgr_SetScriptingModule");
    auto addConsole = Export<void (*)(CTxConsole*)>(core, "TumbleMgr_AddConsole");
    auto consoleCount = Export<ZELDWORD (*)()>(core, "TumbleMgr_GetConsoleCount");
    auto init = Export<void (*)()>(core, "TumbleMgr_Init");
    auto destroy = Export<void (*)()>(core, "TumbleMgr_Destroy");
    auto drawFlags = Export<ZELDWORD (*)()>(core, "TumbleMgr_GetDrawFlags");
    auto createSet = Export<CTxBasicDominoSet* (*)()>(core, "TumbleMgr_CreateDominoSet");
    auto unselectAll = Export<ZELDWORD (*)()>(core, "TumbleMgr_UnselectAll");
    auto rollbackTo = Export<float (*)(float)>(core, "TumbleMgr_RollbackTo");
    auto elapsed = Export<float (*)()>(core, "TumbleMgr_GetElapsedTime");
    auto getProperty = Export<int (*)(const char*, _TXVARIANT*, const _TXVARIANT*)>(core, "TumbleMgr_GetProperty");
    auto select = Export<ZELDWORD (*)(CTxWorldObject*, int)>(core, "TumbleMgr_Select");
    auto load = Export<CTxObject* (*)(CTxStream*, ZELDWORD, void*, ZELDWORD)>(core, "TumbleMgr_Load");
    auto wait = Export<int (*)(float)>(core, "TumbleMgr_WaitForAsyncOp");
    auto inProgress = Export<int (*)()>(core, "TumbleMgr_AsyncOpInProgress");
    auto gameModule = Export<CZelGameModule* (*)(const char*)>(core, "TumbleMgr_GetGameModule");
    if (HasFailure())
        return;

    // The host installs its bridges first, then starts the core.
    auto* videoBridge = new CTxZelVideoModule(static_cast<CZelVideoEngine*>(video->GetEngine()));
    setVideo(videoBridge);
    videoBridge->Release();
    setScripting(scripting->GetEngine());
    RecordingConsole console;
    addConsole(console.Get());
    addConsole(console.Get());
    EXPECT_EQ(1u, consoleCount());
    init();
    EXPECT_TRUE(console.Logged(TX_MSG_NOTICE, "Initializing Tumble Manager"));
    EXPECT_EQ(0x400013u, drawFlags());

    // Without an active level the forwarding exports give their fixed answers.
    _TXVARIANT out{};
    EXPECT_EQ(0xFFFFFFFFu, unselectAll());
    EXPECT_EQ(-1.0f, rollbackTo(2.0f));
    EXPECT_EQ(0.0f, elapsed());
    EXPECT_EQ(-1, getProperty("Anything", &out, nullptr));
    EXPECT_EQ(0xFFFFFFFFu, select(nullptr, 1));

    // The play screen the level's objects look for.
    RecordingMainPlay* play = new RecordingMainPlay();
    TxSetSilentPlayScreen(play);
    ASSERT_EQ(play, gameModule("MainPlay"));
    static_cast<CTxgMainPlay*>(gameModule("MainPlay"))->OnGameEnded(1);
    EXPECT_EQ(std::vector<std::string>{"OnGameEnded:1"}, play->calls);

    // One background load of a stream the core cannot read: one record, then the worker is done.
    auto* stream = new CTxMemoryStream(kUnknownRecord, sizeof(kUnknownRecord), 0);
    EXPECT_EQ(nullptr, load(stream, sizeof(kUnknownRecord), nullptr, TX_LOAD_IN_BACKGROUND));
    stream->Release();
    EXPECT_EQ(0, wait(30.0f));
    EXPECT_FALSE(inProgress());
    ASSERT_EQ(1u, console.Records().size());
    EXPECT_EQ(EmptyLoadResult(), console.Records()[0]);

    // Three levels still listed at the end are all destroyed; the core starts again after.
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(nullptr, createSet());
    EXPECT_EQ(3u, TxGetDominoSetCount());
    destroy();
    EXPECT_EQ(0u, TxGetDominoSetCount());
    EXPECT_EQ(0u, consoleCount());
    init();
    EXPECT_EQ(0x400013u, drawFlags());
    destroy();

    TxSetSilentPlayScreen(nullptr);
    play->Release();
    delete scripting;
    delete video;
    zelUnloadModule(core);
}
