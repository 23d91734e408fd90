// Benchmark of the menu room, in the same run, through the OpenGL driver at 1024 x 768:
//   (a) activation  a switch to the main menu from another screen and its first frame: the Lua
//                   menus rebuilt, "Continue" looked for, the room (kept loaded) activated with its
//                   checkpoint manager, camera and parrots, the picker re-read, then one frame;
//   (b) level select one level-select frame: the room update, nine boxes with their lids, the
//                   room and the boxes drawn, the information panel and the buttons;
//   (c) room alone  the baseline: the camera's look and the room set drawn directly.
// The room is a level built here: checkpoints 'A' to 'L' and a floor of 400 dominoes; the nine
// numbered levels carry preview pictures. A frame ends when one pixel has been read back. After a
// warm-up the three take turns in blocks of 50 until each has the frames asked for (300 by
// default); reported are the median, 99th percentile, mean and the worst block's mean, and the
// ratios of the medians to (c).
//
// Run under an X server from an optimised build without sanitizers, e.g.:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/<config>/bench/tumblemgr_bench_menu_room [frames]
#include <GL/gl.h>
#include <GL/glx.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../TxBenchGLFrames.h"
#include "../TxBenchHost.h"
#include "TumbleMgr.h"
#include "TxChunkSet.h"
#include "TxDominoSet.h"
#include "TxMaterial.h"
#include "TxMatrix.h"
#include "TxObjectTips.h"
#include "TxPlayerProfile.h"
#include "TxResources.h"
#include "TxStockAssets.h"
#include "TxStream.h"
#include "TxVariant.h"
#include "TxZelScriptingModule.h"
#include "TxZelVideoModule.h"
#include "TxgLevelSelect.h"
#include "TxgLuaMenuModule.h"
#include "TxgMainMenu.h"
#include "zelBenchReport.h"
#include "zelChunkSet.h"
#include "zelConfig.h"
#include "zelGameEngine.h"
#include "zelGameParams.h"
#include "zelOGLContext.h"
#include "zelOGLEngine.h"
#include "zelPlayer.h"
#include "zelRegistry.h"
#include "zelScriptingEngine.h"
#include "zelVMaterial.h"
#include "zelVideoInit.h"

TX_API int TxSaveDominoSet(CTxBasicDominoSet* set, CTxStream* stream, void* templateSet = nullptr);

namespace
{

namespace fs = std::filesystem;

void WriteBytes(const std::string& path, const void* bytes, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(bytes), std::streamsize(size));
}

// A numbered level's header with a 2 x 2 preview picture and its counts.
std::vector<std::uint8_t> LevelWithPreview()
{
    CTxMaterial material;
    const unsigned char bits[16] = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255};
    CTxTexture* texture = material.CreateTexture(2, 2, 32, bits);
    material.SetTexture(0, texture);
    texture->Release();
    CZelVMaterial* data = material.GetInternalData();
    data->SetName("Preview");
    std::unique_ptr<CZelChunkSet> saved(data->Save(1));
    CTxChunkSet record(saved->GetRawChunk());
    CTxChunkSet level("Level", 0x80000100u);
    CTxChunkSet header("Header", 0x80000251u);
    const std::uint32_t one = 1;
    const std::uint32_t dominoes = 30;
    const std::uint32_t items = 0;
    header.Append(4, TX_CHUNK_PREVIEW_MARKER, "", TXVAR_LONG, &one);
    header.Append(&record);
    header.Append(4, 0x80000252u, "Dominoes", TXVAR_LONG, &dominoes);
    header.Append(4, 0x80000253u, "UnlockItems", TXVAR_LONG, &items);
    level.Append(&header);
    auto* stream = new CTxMemoryStream(64);
    stream->WriteChunk(&level);
    const auto* base = static_cast<const std::uint8_t*>(stream->GetBasePointer());
    std::vector<std::uint8_t> bytes(base, base + stream->GetTotalBytesProcessed());
    stream->Release();
    return bytes;
}

bool WriteRoom(const std::string& path)
{
    auto* room = static_cast<CDominoSet*>(TumbleMgr_Load(nullptr, 0, nullptr, 0));
    if (room == nullptr)
        return false;
    room->SetName("Menu room");
    std::vector<float> matrices(400 * 16);
    for (int n = 0; n < 400; ++n)
    {
        MatIdentity(matrices.data() + n * 16);
        matrices[n * 16 + 12] = 120.0f + float(n % 20) * 4.0f;
        matrices[n * 16 + 13] = 530.0f;
        matrices[n * 16 + 14] = 160.0f + float(n / 20) * 4.0f;
    }
    room->AddDominoes(400, matrices.data(), nullptr, 0);
    float view[16];
    for (int k = 0; k < 12; ++k)
    {
        MatIdentity(view);
        view[12] = 160.0f + float(k);
        view[13] = 600.0f;
        view[14] = 300.0f;
        room->AddCheckpoint(static_cast<unsigned char>('A' + k), view);
    }
    CTxMemoryStream stream(0);
    const bool saved = TxSaveDominoSet(room, &stream) == 0;
    if (saved)
        WriteBytes(path, stream.GetBasePointer(), stream.GetTotalBytesProcessed());
    TumbleMgr_DestroyObject(room);
    return saved;
}

// A screen to switch away to.
class ElsewhereScreen : public CZelGameModule
{
public:
    ElsewhereScreen() : CZelGameModule(CZelString("Options")) {}
};

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(kBlock, std::atoi(argv[1]) / kBlock * kBlock) : 300;
    if (!MakeGLContext())
        return 1;

    const fs::path folder = fs::temp_directory_path() / ("tumblix_bench_menu_room_" + std::to_string(getpid()));
    fs::create_directories(folder / "install" / "Data");
    fs::create_directories(folder / "docs");
    const RemoveOnExit removeFolder{folder};
    setenv("OSTRANE_REGISTRY", (folder / "registry.ini").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (folder / "docs").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    const std::string install = (folder / "install").string() + "/";
    zelWriteRegString(ZEL_HKEY_LOCAL_MACHINE, "TumblixMenuRoomBench", "InstallPath", install.c_str());
    zelSetDefaultSysPath("TumblixMenuRoomBench", "tumblix.ini");
    zelSetDefaultUserPath("TumblixMenuRoomBench", "tumblix.ini");
    zelWriteUserConfigDWord("Game", "CheckForUpdates", 0);

    BenchGLVideo gl;
    CZelVOpenGLEngine* video = gl.engine;
    CZelVContext* context = gl.context;
    BenchGame bench(video, kWidth, kHeight);
    BenchHost& host = bench.host;
    host.HoldCursor(kWidth / 2, kHeight / 2);
    CTxZelVideoModule* videoBridge = bench.bridge;
    // What the game's start-up loads before any frame (a load inside a frame waits for the frame).
    TxStockAssetsLoadStockMaterials();
    TumbleMgr_GetRadialGradient();
    TumbleMgr_GetMenuNewMaterial();
    GetButtonFont();
    CZelScriptingEngine scripting;
    auto* scriptingBridge = new CTxZelScriptingModule(&scripting);
    TumbleMgr_SetScriptingModule(scriptingBridge);
    for (const auto& [name, id] : std::vector<std::pair<const char*, std::uint32_t>>{
             {"MainMenu", 184}, {"ConfirmYesNoMenu", 151}, {"LevelSelectMenu", 199}, {"ExtrasMenu", 295}})
        host.AddMenuModule(
            new CTxgLuaMenuModule(&host, scriptingBridge, videoBridge, CZelString(name), LoadResourceText(id)), nullptr,
            0);

    if (!WriteRoom(install + "Data/mainmenu.set"))
    {
        std::fprintf(stderr, "the menu room could not be written\n");
        return 1;
    }
    const std::vector<std::uint8_t> level = LevelWithPreview();
    for (int n = 1; n <= 9; ++n)
        WriteBytes(install + "Data/l" + std::to_string(n) + "d.set", level.data(), level.size());

    CZelGameInitParam init(&host, nullptr);
    auto* main = new CTxgMainMenu();
    auto* levelSelect = new CTxgLevelSelect();
    auto* elsewhere = new ElsewhereScreen();
    host.AddGameModule(main, &init, 0);
    host.AddGameModule(levelSelect, &init, 0);
    host.AddGameModule(elsewhere, &init, 0);
    host.SetInitialModule(CZelString("Options"), CZelVariant(0));
    host.PercolateGameModules();

    CZelGameFrameParam frame;
    std::int64_t total = 0;
    auto step = [&](CZelGameModule* screen)
    {
        total += 16;
        frame.SetFrameTime(16);
        frame.SetTotalTime(total);
        screen->Action(&frame);
    };
    auto switchTo = [&](const char* name, const CZelVariant& data)
    {
        host.RetireActiveModule(CZelString(name), data, ZEL_RETIRE_CLEAR_ALL);
        host.PercolateGameModules();
    };

    // (a) the main menu's activation and first frame; the switch away is not timed.
    auto activationFrame = [&]
    {
        switchTo("MainMenu", CZelVariant(0));
        context->BeginRender();
        main->Render();
        context->EndRender();
    };
    auto away = [&] { switchTo("Options", CZelVariant(0)); };

    // (b) a level-select frame with its nine boxes.
    auto levelSelectFrame = [&]
    {
        step(levelSelect);
        context->BeginRender();
        levelSelect->Render();
        context->EndRender();
    };

    // (c) the room alone.
    CTxBasicDominoSet* room = nullptr;
    CZelVideoInterface direct(video);
    auto roomFrame = [&]
    {
        context->BeginRender();
        direct.gfxClear(7);
        main->GetCamera()->Look();
        direct.gfxEnableLighting(1);
        static_cast<CDominoSet*>(room)->RefreshEnvironment(1);
        room->Render(int(TumbleMgr_GetDrawFlags()));
        direct.gfxFlush("room");
        context->EndRender();
    };

    activationFrame();
    room = main->GetRoomSet();
    if (room == nullptr)
    {
        std::fprintf(stderr, "the menu room did not load\n");
        return 1;
    }
    video->BindUnboundMaterials(context);
    for (int i = 0; i < 10; ++i)
    {
        away();
        activationFrame();
        roomFrame();
        ReadOnePixel();
    }

    Stats activation;
    Stats select;
    Stats plain;
    while (static_cast<int>(activation.frames.size()) < frames)
    {
        // Blocks of activations, each followed by the untimed switch away.
        double sum = 0.0;
        for (int i = 0; i < kBlock; ++i)
        {
            away();
            const auto start = Clock::now();
            activationFrame();
            ReadOnePixel();
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            activation.frames.push_back(seconds);
            sum += seconds;
        }
        activation.worstBlock = std::max(activation.worstBlock, sum / kBlock);

        CZelVariant record;
        CTxgBase::BuildHandOver(nullptr, room, CZelVariant(0), record);
        switchTo("LevelSelect", record);
        host.ExitMenuModule();
        Block(select, levelSelectFrame);
        Block(plain, roomFrame);
        switchTo("MainMenu", CZelVariant(0));
    }

    zelBenchPrintf("Menu room: 400-domino room, 12 checkpoints, 9 boxes, %d x %d, %d frames each\n", kWidth, kHeight,
                   frames);
    Report("(a) main menu activation", activation);
    Report("(b) level-select frame", select);
    Report("(c) the room set alone", plain);
    const double base = Percentile(plain.frames, 0.5);
    zelBenchPrintf("ratio of medians (a)/(c) %.2f, (b)/(c) %.2f\n", Percentile(activation.frames, 0.5) / base,
                   Percentile(select.frames, 0.5) / base);

    switchTo("Options", CZelVariant(0));
    host.ExitMenuModule();
    host.ShutdownInternalDependencies();
    TumbleMgr_SetScriptingModule(nullptr);
    scriptingBridge->Release();
    while (TxGetDominoSetCount() > 0)
        TumbleMgr_DestroyObject(TxGetDominoSet(0));
    TxReleaseButtonFont();
    return 0;
}
