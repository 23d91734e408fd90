// Model generation: every generated model built by its recipe, put into the video engine (headless
// driver) and saved with the engine's writer (what txmodelgen does for the build), against the
// baseline of running the recipes' geometry alone, so the difference is the engine's part. Each
// figure is the mean over the runs with the worst run beside it. Run it on one core:
// taskset -c 2 build/release/bench/content_bench_models [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench_timing.h"
#include "zelBenchReport.h"
#include "TxModelBuild.h"
#include "zelVTestDriver.h"
#include "zelVideoInit.h"

namespace
{

using txbench::Figure;
using txbench::Time;

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    zelVideoInit();
    CZelVTestEngine* engine = new CZelVTestEngine();
    const std::vector<txmodel::ModelRecipe> recipes = txmodel::AllModelRecipes();
    std::size_t triangles = 0, bytes = 0;
    for (const txmodel::ModelRecipe& recipe : recipes)
        for (const txmodel::Part& part : recipe.make())
            triangles += part.mesh.TriangleCount();
    std::size_t sink = 0;
    const Figure geometry = Time(runs, [&] {
        for (const txmodel::ModelRecipe& recipe : recipes)
            sink += recipe.make().size();
    });
    bool ok = true;
    const Figure whole = Time(runs, [&] {
        bytes = 0;
        for (const txmodel::ModelRecipe& recipe : recipes)
        {
            std::vector<std::uint8_t> file;
            std::string error;
            ok = txmodel::SaveModelBytes(engine, recipe.make(), file, error) && ok;
            bytes += file.size();
        }
    });
    engine->Destroy();
    engine->Release();
    zelVideoDestroy();
    if (!ok)
    {
        std::fprintf(stderr, "a model could not be saved\n");
        return 1;
    }
    zelBenchPrintf("models: %zu (%zu triangles, %zu bytes saved), %d runs (%zu parts made)\n", recipes.size(),
                   triangles, bytes, runs, sink);
    zelBenchPrintf("geometry only (baseline): mean %.4f s, worst %.4f s\n", geometry.mean, geometry.worst);
    zelBenchPrintf("build and save:           mean %.4f s, worst %.4f s\n", whole.mean, whole.worst);
    zelBenchPrintf("engine build and save:    %.4f s\n", whole.mean - geometry.mean);
    return 0;
}
