// The animated models: writing the level box's 3DS file and the parrot's FBX file (what
// txmodelgen does for them), and the parrot's import with one frame set through the FBX import
// plug-in's core, against the baseline of loading the same mesh as a static model saved in the
// engine's own format. Each figure is the mean over the runs with the worst run beside it. Run
// it on one core: taskset -c 2 build/release/bench/content_bench_animated [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_timing.h"
#include "zelBenchReport.h"
#include "TxAnimatedModels.h"
#include "zelFBXImport.h"
#include "zelMemoryStream.h"
#include "zelVModel.h"
#include "zelVTestDriver.h"
#include "zelVideoInit.h"

namespace
{

using txbench::Figure;
using txbench::Time;

CZelVModel* Import(CZelVTestEngine* engine, const txmodel::Bytes& bytes)
{
    CZelMemoryStream* stream = new CZelMemoryStream(bytes.data(), ZELDWORD(bytes.size()), 0);
    auto* model = dynamic_cast<CZelVModel*>(zelFBX::ImportModel(engine, stream, 0));
    stream->Release();
    return model;
}

void Print(const char* what, const Figure& f)
{
    zelBenchPrintf("%-34s mean %.5f s, worst %.5f s\n", what, f.mean, f.worst);
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    zelVideoInit();
    CZelVTestEngine* engine = new CZelVTestEngine();
    std::size_t boxBytes = 0, parrotBytes = 0;
    const Figure write = Time(runs, [&] {
        boxBytes = txmodel::LevelBox3ds().size();
        parrotBytes = txmodel::ParrotFbx().size();
    });
    const txmodel::Bytes fbx = txmodel::ParrotFbx();

    // The same mesh, at rest, saved in the engine's own format (materials by name: the import
    // above keeps PARROT and PARROT_WING registered).
    CZelVModel* held = Import(engine, fbx);
    if (held == nullptr)
    {
        std::fprintf(stderr, "the parrot did not import\n");
        return 1;
    }
    unsigned long size = 0;
    std::vector<std::uint8_t> still;
    bool ok = engine->SaveModel(zelVideoNamespace::ZEL_MODEL_ZEL, held, nullptr, &size, 1, 1, nullptr) == 0;
    if (ok)
    {
        still.assign(size, 0);
        ok = engine->SaveModel(zelVideoNamespace::ZEL_MODEL_ZEL, held, still.data(), &size, 0, 1, nullptr) == 0;
    }
    if (!ok)
    {
        std::fprintf(stderr, "the parrot could not be saved in the engine's format\n");
        return 1;
    }

    bool loaded = true;
    const Figure staticLoad = Time(runs, [&] {
        CZelMemoryStream* stream = new CZelMemoryStream(still.data(), ZELDWORD(still.size()), 0);
        CZelVModel* model = engine->LoadModel(stream, long(still.size()), nullptr, zelVideoNamespace::ZEL_MODEL_ZEL, 0);
        stream->Release();
        loaded = loaded && model != nullptr && model->GetSubdivision("parrot_new") != nullptr;
        if (model != nullptr)
            model->Release();
    });
    if (!loaded)
    {
        std::fprintf(stderr, "the saved parrot did not load back\n");
        return 1;
    }
    const Figure import = Time(runs, [&] {
        CZelVModel* model = Import(engine, fbx);
        if (model != nullptr)
        {
            model->SetAnimationFrame(nullptr, 105.5f, 0);
            model->Release();
        }
    });
    const Figure frame = Time(runs, [&] { held->SetAnimationFrame(nullptr, 282.5f, 0); });
    held->Release();
    engine->Destroy();
    engine->Release();
    zelVideoDestroy();

    zelBenchPrintf("level box %zu bytes, parrot %zu bytes (engine format %zu bytes), %d runs\n", boxBytes, parrotBytes,
                   still.size(), runs);
    Print("write both files:", write);
    Print("static load, engine format (base):", staticLoad);
    Print("FBX import and one frame:", import);
    Print("one frame of the imported parrot:", frame);
    zelBenchPrintf("import over the static load:        %.5f s\n", import.mean - staticLoad.mean);
    return 0;
}
