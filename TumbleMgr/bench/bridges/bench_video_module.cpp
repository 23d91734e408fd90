// Benchmark of the video module on the draw path, against the same calls made directly on the
// engine's context in the same run: 100,000 calls of the mix a world object's draw makes
// (gfxPushState, gfxMaterial, gfxDrawPolygon of a 36-index domino, gfxRenderModel, gfxPopState),
// in frames of 1,000 calls, over the headless driver in counting mode. Each side is timed in 10
// windows of 10,000 calls; the mean and the slowest window are printed in ns per call with the
// processor time beside them, then the ratios (aim: the module within 1.05x of the direct calls)
// and the driver's call counts, which must agree. The two sides' windows alternate.
//
// Usage, from an optimised build without sanitizers (scripts/build style, ZEL_BUILD_TESTS=OFF):
//   taskset -c 2 build/release/bench/tumblemgr_bench_video_module
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "../TxBenchWindows.h"
#include "TxZelVideoModule.h"
#include "zelBenchReport.h"
#include "zelVContext.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVTestContext.h"
#include "zelVTestDriver.h"
#include "zelVideoInit.h"

namespace
{
using txbench::kWindows;
using txbench::Summary;

constexpr int kCallsPerMix = 5;
constexpr int kCalls = 100000;
constexpr int kCallsPerWindow = kCalls / kWindows;
constexpr int kMixesPerFrame = 200;

struct Scene
{
    CZelVTestEngine* engine = nullptr;
    CZelVTestContext* context = nullptr;
    CTxZelVideoModule* video = nullptr;
    CZelVModel* model = nullptr;
    CZelVMaterial* material = nullptr;
    TXVtx3 domino[8];
    unsigned short indices[36];
};

// A domino: a box of 8 corners drawn as 12 triangles.
void MakeDomino(Scene& s)
{
    for (int i = 0; i < 8; ++i)
        s.domino[i] = TXVtx3{{(i & 1) ? 0.1f : -0.1f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.25f : -0.25f},
                             {0, 1, 0},
                             float(i & 1),
                             float((i >> 1) & 1),
                             {1, 1, 1, 1}};
    const unsigned short faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                        {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    int n = 0;
    for (const auto& f : faces)
        for (unsigned short k : {f[0], f[1], f[2], f[0], f[2], f[3]})
            s.indices[n++] = k;
}

void Build(Scene& s)
{
    zelVideoInit();
    s.engine = new CZelVTestEngine();
    s.context = static_cast<CZelVTestContext*>(s.engine->CreateContext(nullptr));
    s.engine->SetContext(s.context);
    s.context->SetCountingOnly(1);
    s.video = new CTxZelVideoModule(s.engine);
    MakeDomino(s);
    s.model = static_cast<CZelVModel*>(s.video->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr));
    s.video->gfxAttachPolygonToModel(s.model, TXPOLY_TRIANGLES, 8, s.domino, 36, s.indices, "Domino", nullptr);
    s.material = static_cast<CZelVMaterial*>(
        s.video->gfxLoadMaterial(nullptr, 0, "Bench", TXMATERIAL_NONE, 0, nullptr, nullptr));
}

void Free(Scene& s)
{
    s.material->Release();
    s.model->Release();
    s.video->Release();
    s.engine->SetContext(nullptr);
    s.engine->DestroyContext(s.context);
    s.engine->Destroy();
    s.engine->Release();
    zelVideoDestroy();
}

// One window's calls through the module (the module asks the engine for its context each call).
void ThroughModule(Scene& s)
{
    CTxVideoModule* v = s.video;
    for (int mix = 0; mix < kCallsPerWindow / kCallsPerMix; ++mix)
    {
        if (mix % kMixesPerFrame == 0)
            s.context->BeginRender();
        v->gfxPushState();
        v->gfxMaterial(s.material);
        v->gfxDrawPolygon(TXPOLY_TRIANGLES, 8, s.domino, 36, s.indices);
        v->gfxRenderModel(s.model);
        v->gfxPopState();
        if (mix % kMixesPerFrame == kMixesPerFrame - 1)
            s.context->EndRender();
    }
}

// The same calls made directly, the context asked for as the module does.
void Direct(Scene& s)
{
    CZelVideoEngine* engine = s.engine;
    for (int mix = 0; mix < kCallsPerWindow / kCallsPerMix; ++mix)
    {
        if (mix % kMixesPerFrame == 0)
            s.context->BeginRender();
        engine->GetContext()->PushState();
        engine->GetContext()->SetMaterial(s.material);
        engine->GetContext()->DrawPolygon(ZEL_MESH_TRIANGLES, 8, s.domino, 36, s.indices);
        engine->GetContext()->CallMesh(s.model);
        engine->GetContext()->PopState();
        if (mix % kMixesPerFrame == kMixesPerFrame - 1)
            s.context->EndRender();
    }
}
// One window timed: wall and processor time per call.
template <class Body> Summary Windows1(double units, Body body)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const double cpuStart = txbench::CpuSeconds();
    body();
    Summary one;
    one.mean = std::chrono::duration<double>(Clock::now() - start).count() * 1e9 / units;
    one.cpuMean = (txbench::CpuSeconds() - cpuStart) * 1e9 / units;
    one.worst = one.mean;
    return one;
}

void Add(Summary& total, const Summary& window)
{
    total.mean += window.mean / kWindows;
    total.cpuMean += window.cpuMean / kWindows;
    total.worst = std::max(total.worst, window.worst);
}
} // namespace

int main()
{
    Scene s;
    Build(s);
    // Warm both paths once.
    Direct(s);
    ThroughModule(s);

    // The two sides' windows alternate, so a change in the machine's load falls on both.
    Summary direct, bridge;
    unsigned long directCalls = 0, bridgeCalls = 0;
    for (int w = 0; w < kWindows; ++w)
    {
        unsigned long mark = s.context->GetCallCount();
        Summary d = Windows1(kCallsPerWindow, [&] { Direct(s); });
        directCalls += s.context->GetCallCount() - mark;
        mark = s.context->GetCallCount();
        Summary b = Windows1(kCallsPerWindow, [&] { ThroughModule(s); });
        bridgeCalls += s.context->GetCallCount() - mark;
        Add(direct, d);
        Add(bridge, b);
    }
    zelBenchPrintf("video module, %d calls of the draw mix per side, ns per call\n", kCalls);
    txbench::Print("direct", "call", direct);
    txbench::Print("module", "call", bridge);
    zelBenchPrintf("ratio (module / direct): mean %.3fx  worst window %.3fx  processor %.3fx  (aim 1.05x)\n",
                   bridge.mean / direct.mean, bridge.worst / direct.worst, bridge.cpuMean / direct.cpuMean);
    zelBenchPrintf("calls per second: direct %.0f  module %.0f\n", 1e9 / direct.mean, 1e9 / bridge.mean);
    zelBenchPrintf("driver calls counted: direct %lu  module %lu\n", directCalls, bridgeCalls);
    Free(s);
    return directCalls == bridgeCalls ? 0 : 1;
}
