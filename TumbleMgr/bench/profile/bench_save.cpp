// Benchmark of saving a game, against writing the same bytes directly, in the same run:
//   main     the main thread's share of a save with its picture drawn: RequestSave and the Action
//            that draws the 128 x 128 thumbnail (two frames of the headless video driver, so the
//            drawing itself is nearly free), serialises the profile and the level's state and
//            starts the thread; ms per save. This is the frame's stall.
//   thread   the save thread: assembling the file, the level file's checksum, writing it in
//            blocks to a temporary file, flushing it to the disk and renaming it; ms per save.
//   write    the same bytes with one write call to a new file (no flush); ms per save.
//   write+fsync  the same, flushed to the disk as the save thread does.
// The level holds 4,096 dominoes, each with 32 orientation stamps of a run. Each is timed in 10
// windows; the mean and the slowest window are printed, with the mean processor time beside them.
//
// Usage, from an optimised build without sanitizers (scripts/build style, ZEL_BUILD_TESTS=OFF):
//   taskset -c 2,3 build/release/bench/tumblemgr_bench_save
// (two processors: the save thread must not take the main thread's.)
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include "../TxBenchWindows.h"
#include "TumbleMgr.h"
#include "TxDomino.h"
#include "TxDominoSet.h"
#include "TxMatrix.h"
#include "TxPlayerProfile.h"
#include "TxResources.h"
#include "TxSaveEngine.h"
#include "TxZelVideoModule.h"
#include "zelGameEngine.h"
#include "zelGameModule.h"
#include "zelPlayer.h"
#include "zelVTestDriver.h"
#include "zelVideoInit.h"

namespace
{

using txbench::Print;
using txbench::Summary;
using txbench::Windows;

constexpr int kDominoes = 4096;
constexpr int kStamps = 32;
constexpr int kRenderWidth = 1024;
constexpr int kRenderHeight = 768;

class BenchGameEngine : public CZelGameEngine
{
public:
    void Run() override {}
    void SetVideo(CZelVideoEngine* video) { m_pVideoEngine = video; }
};

// Counts the results and lets the main thread wait for one.
class ResultScreen : public CZelGameModule
{
public:
    ResultScreen() : CZelGameModule(CZelString("Bench")) {}
    void PostGameCmd(ZELLONG, const void*, ZELDWORD, float) override
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        ++m_nPosted;
        m_Posted.notify_all();
    }
    void WaitFor(int count)
    {
        std::unique_lock<std::mutex> hold(m_Lock);
        m_Posted.wait(hold, [&] { return m_nPosted >= count; });
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Posted;
    int m_nPosted = 0;
};

class BenchView : public ITxoSaveView
{
public:
    explicit BenchView(CZelVContext* context) : m_pContext(context) {}
    int GetRenderWidth() override { return kRenderWidth; }
    int GetRenderHeight() override { return kRenderHeight; }
    CZelVContext* GetVideoContext() override { return m_pContext; }
    void RenderSaveView(CTxBasicDominoSet*) override {}

private:
    CZelVContext* m_pContext;
};

std::vector<std::uint8_t> ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteOnce(const std::string& path, const std::vector<std::uint8_t>& bytes, bool flush)
{
    const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::abort();
    if (flush)
        fsync(fd);
    close(fd);
}

} // namespace

int main()
{
    char docs[] = "/tmp/tumblemgr_bench_save_XXXXXX";
    if (mkdtemp(docs) == nullptr)
        return 1;
    setenv("XDG_DOCUMENTS_DIR", docs, 1);
    zelVideoInit();
    auto* video = new CZelVTestEngine();
    CZelVContext* context = video->CreateContext(nullptr);
    video->SetContext(context);
    auto* module = new CTxZelVideoModule(video);
    TumbleMgr_SetVideoModule(module);

    BenchGameEngine game;
    game.SetVideo(video);
    game.GetSelfPlayer()->SetPlayerData(new CTxoPlayerProfile());
    ResultScreen screen;
    BenchView view(context);

    // The level: its file in the user's folder, 4,096 dominoes with the stamps of a run.
    const std::string levelFile = std::string(GetUserFolderPath().GetString()) + "bench.set";
    std::ofstream(levelFile, std::ios::binary) << std::string(256 * 1024, 'L');
    auto* level = static_cast<CDominoSet*>(TumbleMgr_CreateDominoSet());
    level->SetFilePath(levelFile.c_str());
    std::vector<float> matrices(std::size_t(kDominoes) * 16);
    for (int n = 0; n < kDominoes; ++n)
    {
        float* m = matrices.data() + std::size_t(n) * 16;
        MatIdentity(m);
        m[12] = float(n % 64) * 4.0f;
        m[14] = float(n / 64) * 8.0f;
    }
    T_ZELArray<CTxDomino*> dominoes;
    level->AddDominoes(kDominoes, matrices.data(), &dominoes, 0);
    for (ZELDWORD i = 0; i < dominoes.GetSize(); ++i)
        dominoes[i]->BeginSimOrientationTracking();
    for (ZELDWORD i = 0; i < dominoes.GetSize(); ++i)
        for (int s = 0; s < kStamps; ++s)
            dominoes[i]->AddSimOrientationBlock(float(s) * 0.1f, matrices.data() + std::size_t(i) * 16);

    const std::string target = std::string(GetSaveGameFolderPath().GetString()) + "bench.txs";
    CTxoSaveEngine engine;
    engine.SetGameEngine(&game);
    int saves = 0;
    double threadTotal = 0;
    double threadWorst = 0;
    const Summary main =
        Windows(1,
                [&]
                {
                    engine.RequestSave(target.c_str(), "Bench", &screen, &view, level, 1, nullptr);
                    engine.Action();
                    // The thread's time is taken outside the window, from the start to its result.
                    const auto start = std::chrono::steady_clock::now();
                    screen.WaitFor(++saves);
                    const double ms =
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                    threadTotal += ms;
                    threadWorst = std::max(threadWorst, ms);
                });
    engine.Stop();
    const std::vector<std::uint8_t> bytes = ReadAll(target);
    const std::string plain = std::string(docs) + "/plain.txs";
    const Summary once = Windows(1, [&] { WriteOnce(plain, bytes, false); });
    const Summary flushed = Windows(1, [&] { WriteOnce(plain, bytes, true); });

    zelBenchPrintf("saved game: %zu bytes, %d dominoes with %d stamps\n", bytes.size(), kDominoes, kStamps);
    zelBenchPrintf("main thread      mean %8.2f ms/save  worst window %8.2f  (processor %8.2f)\n", main.mean * 1e-6,
                   main.worst * 1e-6, main.cpuMean * 1e-6);
    zelBenchPrintf("save thread      mean %8.2f ms/save  worst window %8.2f\n", threadTotal / txbench::kWindows,
                   threadWorst);
    zelBenchPrintf("one write        mean %8.2f ms/save  worst window %8.2f\n", once.mean * 1e-6, once.worst * 1e-6);
    zelBenchPrintf("one write+fsync  mean %8.2f ms/save  worst window %8.2f\n", flushed.mean * 1e-6,
                   flushed.worst * 1e-6);
    zelBenchPrintf("save thread / one write: %.2fx, / one write+fsync: %.2fx\n",
                   threadTotal / txbench::kWindows / (once.mean * 1e-6),
                   threadTotal / txbench::kWindows / (flushed.mean * 1e-6));

    TumbleMgr_DestroyObject(level);
    std::filesystem::remove_all(docs);
    TumbleMgr_SetVideoModule(nullptr);
    module->Release();
    video->SetContext(nullptr);
    video->DestroyContext(context);
    video->Destroy();
    video->Release();
    zelVideoDestroy();
    return 0;
}
