// Benchmark of one frame of particles, against a baseline in the same run:
//   frame     a "Scripted" emitter holding 5,000 particles (Action and Render) and six thinking
//             parrots (Action, which animates their thought clouds, and Render), drawn through
//             the video bridge into the headless engine's counting context;
//   direct    the same billboards (5,000 discs and the six clouds' 54 particles and balloons)
//             drawn with direct bridge calls, no objects involved.
// ns per frame, the mean and the slowest of 10 windows, and the ratio (aim: within 1.5x).
//
// Usage, from an optimised build without sanitizers (scripts/build style, ZEL_BUILD_TESTS=OFF):
//   taskset -c 2 build/release/bench/tumblemgr_bench_particles
#include <cstdio>
#include <vector>

#include "../TxBenchWindows.h"
#include "TumbleMgr.h"
#include "TxMatrix.h"
#include "TxParrot.h"
#include "TxParticle.h"
#include "TxStockAssets.h"
#include "TxZelVideoModule.h"
#include "zelVModel.h"
#include "zelVTestContext.h"
#include "zelVTestDriver.h"
#include "zelVideoInit.h"

namespace
{

constexpr int kParticles = 5000;
constexpr int kParrots = 6;
constexpr int kFramesPerWindow = 50;
constexpr float kFrame = 1.0f / 60.0f;

} // namespace

int main()
{
    zelVideoInit();
    auto* engine = new CZelVTestEngine();
    auto* context = static_cast<CZelVTestContext*>(engine->CreateContext(nullptr));
    engine->SetContext(context);
    auto* video = new CTxZelVideoModule(engine);
    TumbleMgr_SetVideoModule(video);
    {
        auto* emitter = new CTxParticleEmitter();
        emitter->SetEmitterType(TX_EMITTER_SCRIPTED);
        emitter->CreateParticles(kParticles);
        for (ZELDWORD i = 0; i < emitter->GetParticleCount(); ++i)
        {
            float m[16];
            MatIdentity(m);
            m[12] = static_cast<float>(i % 100);
            m[14] = static_cast<float>(i / 100);
            emitter->GetParticle(i)->SetMatrix(m, 0);
        }
        std::vector<CTxParrot*> parrots;
        for (int i = 0; i < kParrots; ++i)
        {
            auto* parrot = new CTxParrot(nullptr, "Polly");
            parrot->SetModel(
                static_cast<CZelVModel*>(video->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr)), 1);
            float m[16];
            MatIdentity(m);
            m[12] = 30.0f * static_cast<float>(i);
            parrot->SetMatrix(m, 1);
            parrot->EnableThinking(1);
            parrots.push_back(parrot);
        }
        auto frame = [&]
        {
            for (int f = 0; f < kFramesPerWindow; ++f)
            {
                for (CTxParrot* parrot : parrots)
                {
                    if (parrot->GetBehavior().type != TX_PARROT_THINKING)
                        parrot->Think(4);
                    parrot->Action(kFrame);
                }
                emitter->Action(kFrame);
                emitter->Render();
                for (CTxParrot* parrot : parrots)
                    parrot->Render();
            }
        };
        // Let the clouds grow before timing.
        for (int i = 0; i < 3; ++i)
            frame();
        const txbench::Summary objects = txbench::Windows(kFramesPerWindow, frame);

        void* gradient = TumbleMgr_GetRadialGradient();
        void* balloon = TumbleMgr_GetThoughtBalloonMaterial(4);
        auto direct = [&]
        {
            for (int f = 0; f < kFramesPerWindow; ++f)
            {
                for (int i = 0; i < kParticles + kParrots * CTxParrot::kThoughtParticles; ++i)
                {
                    video->gfxPushState();
                    video->gfxMaterial(gradient);
                    video->gfxMaterialColor(TXMATCLR_AMBIENT, 1, 1, 1, 1);
                    video->gfxMaterialColor(TXMATCLR_DIFFUSE, 1, 1, 1, 1);
                    video->gfxSrcBlendFunc(TXBLEND_SRC_ALPHA);
                    video->gfxDstBlendFunc(TXBLEND_ONE);
                    video->gfxDepthFunc(TXDEPTH_TEST_WRITE);
                    video->gfxDrawBillboard(VTriple{static_cast<float>(i % 100), 0, static_cast<float>(i / 100)}, 0.5f,
                                            1.0f, 10000.0f);
                    video->gfxPopState();
                }
                for (int p = 0; p < kParrots; ++p)
                {
                    float m[16];
                    MatIdentity(m);
                    video->gfxFlush();
                    video->gfxPushMatrix();
                    video->gfxMatMul(m);
                    video->gfxPushState();
                    video->gfxEnableLighting(0);
                    video->gfxMaterial(balloon);
                    video->gfxDrawBillboard(VTriple{0, 0, 0}, 2.5f, 1.0f, 10000.0f);
                    video->gfxPopState();
                    video->gfxPopMatrix();
                }
            }
        };
        const txbench::Summary baseline = txbench::Windows(kFramesPerWindow, direct);
        txbench::Print("frame", "frame", objects);
        txbench::Print("direct", "frame", baseline);
        zelBenchPrintf("ratio            %.2fx (mean), %.2fx (processor)\n", objects.mean / baseline.mean,
                       objects.cpuMean / baseline.cpuMean);
        for (CTxParrot* parrot : parrots)
            parrot->Release();
        emitter->Release();
    }
    TumbleMgr_DestroyParrotModels();
    TumbleMgr_SetVideoModule(nullptr);
    video->Release();
    engine->SetContext(nullptr);
    engine->DestroyContext(context);
    engine->Destroy();
    engine->Release();
    zelVideoDestroy();
    return 0;
}
