// The render pipeline against draws built by hand, in the same run.
//
// Frame A: 4,096 boxes, each a subdivision of one model whose lists share one lit state node
// (as the dominoes of a level), queued with CallMesh and flushed to the test driver counting
// calls only. Baseline: the same draws built directly (a state copy and a draw record per box in
// pre-sized arrays) and handed to the driver in order with the same device calls.
// Frame B: 256 prints and 1,000 small polygons, interleaved as an interface screen draws them.
//
// Reports the mean and the worst frame, the ratio of the means, and the heap allocations per
// frame after the first (operator new and malloc both counted; the timing loop's own record of
// run times grows about log2(frames) times, which shows as a few hundredths per frame). The
// counting replaces malloc, so a build with sanitizers counts nothing. Run it from the optimised
// build without sanitizers that scripts/build makes:
//   bash scripts/build && build/release/bench/zelvideo_bench_render [frames]
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "bench_timing.h"
#include "zelInit.h"
#include "zelVContext.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"
#include "zelVTestContext.h"
#include "zelVTestDriver.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"
#include "zelVideoInit.h"
#include "zelBenchReport.h"

// ---- Allocation counting ----------------------------------------------------------------------

namespace
{
std::atomic<unsigned long> g_allocations{0};
// Allocations made inside BeginRender: the test engine logs every material binding as a string,
// which is the harness's cost, not the pipeline's.
unsigned long g_harnessAllocations = 0;

void BeginFrame(CZelVContext* context)
{
    const unsigned long before = g_allocations.load();
    context->BeginRender();
    g_harnessAllocations += g_allocations.load() - before;
}
} // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZEL_BENCH_COUNTS_ALLOCATIONS 0
#else
#define ZEL_BENCH_COUNTS_ALLOCATIONS 1
#endif

#if ZEL_BENCH_COUNTS_ALLOCATIONS
extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void* __libc_memalign(std::size_t, std::size_t);
extern "C" void __libc_free(void*);

// Every allocation of the process, the libraries' included, passes here.
extern "C" void* malloc(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t count, std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* block, std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(block, size);
}
extern "C" void free(void* block)
{
    __libc_free(block);
}
extern "C" void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, size);
}
extern "C" int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    *out = __libc_memalign(alignment, size);
    return *out != nullptr ? 0 : 12;
}

void* operator new(std::size_t size)
{
    void* block = malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void operator delete(void* block) noexcept
{
    free(block);
}
void operator delete[](void* block) noexcept
{
    free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    free(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    free(block);
}
#endif

namespace
{

constexpr int kBoxes = 4096;
constexpr int kGridSide = 64;
constexpr int kPrints = 256;
constexpr int kPolygons = 1000;

// A unit box: 24 vertices (four per face), 36 indices.
struct BoxMesh
{
    float positions[24 * 3];
    float normals[24 * 3];
    float texCoords[24 * 2];
    ZELWORD indices[36];
};

BoxMesh MakeBox(float cx, float cz)
{
    BoxMesh box{};
    const float centre[3] = {cx, 0.5f, cz};
    for (int f = 0; f < 6; ++f)
    {
        // Face f looks along axis f / 2, positive for even f; b and c run across it.
        const int a = f / 2;
        const int b = (a + 1) % 3;
        const int c = (a + 2) % 3;
        const float sign = (f % 2 == 0) ? 1.0f : -1.0f;
        for (int k = 0; k < 4; ++k)
        {
            const int i = f * 4 + k;
            float p[3] = {centre[0], centre[1], centre[2]};
            p[a] += 0.5f * sign;
            p[b] += (k & 1) ? 0.5f : -0.5f;
            p[c] += (k & 2) ? 0.5f : -0.5f;
            float n[3] = {0, 0, 0};
            n[a] = sign;
            std::memcpy(&box.positions[i * 3], p, sizeof p);
            std::memcpy(&box.normals[i * 3], n, sizeof n);
            box.texCoords[i * 2] = (k & 1) ? 1.0f : 0.0f;
            box.texCoords[i * 2 + 1] = (k & 2) ? 1.0f : 0.0f;
        }
        const ZELWORD quad[6] = {0, 1, 2, 2, 1, 3};
        for (int k = 0; k < 6; ++k)
            box.indices[f * 6 + k] = ZELWORD(f * 4 + quad[k]);
    }
    return box;
}

CZelVModel* BuildDominoes(CZelVideoEngine* engine)
{
    CZelVModel* model = new CZelVModel(engine);
    CZelVStateNode lit;
    lit.SetLighting(0);
    lit.SetCull(ZEL_CULL_BACK);
    char name[32];
    for (int i = 0; i < kBoxes; ++i)
    {
        const BoxMesh box = MakeBox(float(i % kGridSide) * 2 - kGridSide, -float(i / kGridSide) * 2 - 10);
        std::snprintf(name, sizeof name, "box%d", i);
        if (model->AddPolygonToModel(ZEL_MESH_TRIANGLES, 24, box.positions, box.normals, box.texCoords, nullptr,
                                     box.indices, 36, name, 0, &lit) == nullptr)
        {
            std::fprintf(stderr, "cannot build box %d\n", i);
            std::exit(1);
        }
    }
    return model;
}

void SetCamera(CZelVContext* context)
{
    context->SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    context->IdentityTransform();
    context->Perspective(60, 4.0f / 3.0f, 1, 1000);
    context->LookAt(0, 60, 40, 0, 0, -60, 0, 1, 0);
}

// The hand-built frame: what the pipeline does, without its trees, pools and checks.
struct DirectDraw
{
    CZelVStateNode* state;
    CZelVVtx3List_Partition* partition;
    CZelVVtx3List* list;
    long start;
    long end;
    float* modelView;
    float* projection;
    float* texture;
};

struct DirectFrame
{
    std::vector<CZelVStateNode*> states;
    std::vector<DirectDraw> draws;
    std::vector<CZelVVtx3List_Partition*> partitions;

    explicit DirectFrame(CZelVModel* model)
    {
        for (CZelVSubdivisionInfo* s = model->GetFirstSubdivision(); s != nullptr; s = s->GetNext())
            for (ZELDWORD p = 0; p < s->GetPartitionCount(); ++p)
                partitions.push_back(s->GetPartition(p));
        for (std::size_t i = 0; i < partitions.size(); ++i)
            states.push_back(new CZelVStateNode());
        draws.reserve(partitions.size());
    }
    ~DirectFrame()
    {
        for (CZelVStateNode* s : states)
        {
            s->SetMaterial(nullptr);
            s->Release();
        }
    }

    void Run(CZelVContext* context)
    {
        draws.clear();
        for (std::size_t i = 0; i < partitions.size(); ++i)
        {
            CZelVVtx3List_Partition* partition = partitions[i];
            CZelVVtx3List* list = partition->GetVtx3List();
            const CZelVStateNode* own = list->GetStateNode();
            CZelVStateNode* state = states[i];
            state->SetAmbient(own->GetAmbient());
            state->SetDiffuse(own->GetDiffuse());
            state->SetSpecular(own->GetSpecular());
            state->SetLighting(context->GetCurrentState().GetLighting());
            state->SetCull(own->GetCull());
            state->SetDepth(own->GetDepth());
            state->SetSrcBlend(own->GetSrcBlend());
            state->SetDstBlend(own->GetDstBlend());
            state->SetMaterial(own->GetMaterial());
            draws.push_back(DirectDraw{state, partition, list, long(partition->GetStart()), long(partition->GetEnd()),
                                       context->GetCurrentModelMatrix(), context->GetCurrentProjMatrix(),
                                       context->GetCurrentTextureMatrix(0)});
        }
        for (const DirectDraw& d : draws)
        {
            context->LoadRenderState(d.state);
            context->Internal_LoadAuxTextureMatrix(nullptr);
            context->Internal_MatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
            context->Internal_LoadMatrix(d.modelView);
            context->Internal_MatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
            context->Internal_LoadMatrix(d.projection);
            context->Internal_MatrixMode(zelVideoNamespace::ZEL_MATRIX_TEXTURE);
            context->Internal_LoadMatrix(d.texture);
            context->Internal_LoadAuxTextureMatrix(d.partition->GetTextureMatrix(0));
            context->Rasterize(d.partition, d.list, d.start, d.end, ZEL_MESH_TRIANGLES, d.state, nullptr);
        }
    }
};

void InterfaceFrame(CZelVContext* context)
{
    BeginFrame(context);
    context->SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
    context->IdentityTransform();
    context->Ortho(0, 640, 0, 480, -1, 1);
    context->SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    context->IdentityTransform();
    PolyVert triangle[3] = {};
    for (PolyVert& v : triangle)
        v.color = Color4{1, 1, 1, 1};
    int prints = 0;
    for (int i = 0; i < kPolygons; ++i)
    {
        const float x = float(i % 40) * 16;
        const float y = float(i / 40) * 16;
        triangle[0].pos = VTriple{x, y, 0};
        triangle[1].pos = VTriple{x + 12, y, 0};
        triangle[2].pos = VTriple{x, y + 12, 0};
        context->DrawPolygon(ZEL_MESH_TRIANGLES, 3, triangle, 0, nullptr);
        // A label after about every fourth panel piece.
        if (prints < kPrints && i % 4 == 3)
        {
            context->Print(x, y, 0, "Score 000123", 0);
            ++prints;
        }
    }
    context->EndRender();
}

void Report(const char* name, const Timing& t)
{
    zelBenchPrintf("%-40s mean %9.1f us/frame   worst %9.1f us\n", name, t.mean * 1e6, t.worst * 1e6);
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 200;
    zelInit();
    zelVideoInit();
    CZelVTestEngine* engine = new CZelVTestEngine();
    auto* context = static_cast<CZelVTestContext*>(engine->CreateContext(nullptr));
    engine->SetContext(context);
    context->SetCountingOnly(1);
    CZelVModel* model = BuildDominoes(engine);

    // Frame A through the pipeline.
    SetCamera(context);
    auto pipelineFrame = [&] {
        BeginFrame(context);
        context->CallMesh(model);
        context->EndRender();
        SetCamera(context); // the frame's end resets the matrices
    };
    context->ClearLog();
    pipelineFrame();
    const unsigned long rasterized = context->GetRasterizeCount();
    pipelineFrame(); // warm-up: pools and arrays reach their size
    unsigned long before = g_allocations.load();
    g_harnessAllocations = 0;
    const Timing pipeline = TimeRuns(frames, pipelineFrame);
    const double pipelineAllocations =
        double(g_allocations.load() - before - g_harnessAllocations) / double(frames + 1);
    const double pipelineHarness = double(g_harnessAllocations) / double(frames + 1);

    // Frame A built directly.
    DirectFrame direct(model);
    auto directFrame = [&] { direct.Run(context); };
    context->ClearLog();
    directFrame();
    const unsigned long directRasterized = context->GetRasterizeCount();
    before = g_allocations.load();
    const Timing directTime = TimeRuns(frames, directFrame);
    const double directAllocations = double(g_allocations.load() - before) / double(frames + 1);

    // Frame B.
    auto interfaceFrame = [&] { InterfaceFrame(context); };
    interfaceFrame();
    context->ClearLog();
    interfaceFrame();
    const unsigned long interfaceRasterized = context->GetRasterizeCount();
    before = g_allocations.load();
    g_harnessAllocations = 0;
    const Timing interfaceTime = TimeRuns(frames, interfaceFrame);
    const double interfaceAllocations =
        double(g_allocations.load() - before - g_harnessAllocations) / double(frames + 1);

    zelBenchPrintf("render pipeline, %d frames each (driver counting calls only)\n", frames);
    if (!ZEL_BENCH_COUNTS_ALLOCATIONS)
        zelBenchPrintf("(built with sanitizers: heap allocations are not counted)\n");
    Report("4096 boxes, CallMesh + flush", pipeline);
    Report("4096 boxes, built directly (baseline)", directTime);
    zelBenchPrintf("%-40s %9.2f x (aim <= 4)\n", "ratio of the means", pipeline.mean / directTime.mean);
    zelBenchPrintf("%-40s %9lu pipeline, %lu baseline\n", "lists rasterised per frame", rasterized, directRasterized);
    zelBenchPrintf("%-40s %9.2f pipeline, %.2f baseline (target 0)\n", "heap allocations per frame",
                   pipelineAllocations, directAllocations);
    zelBenchPrintf("%-40s %9.2f (the test engine's call log)\n", "  and inside BeginRender", pipelineHarness);
    Report("256 prints + 1000 small polygons", interfaceTime);
    zelBenchPrintf("%-40s %9lu\n", "lists rasterised per interface frame", interfaceRasterized);
    zelBenchPrintf("%-40s %9.2f (target 0)\n", "heap allocations per interface frame", interfaceAllocations);

    model->Release();
    engine->DestroyContext(context);
    engine->Destroy();
    engine->Release();
    zelVideoDestroy();
    zelDestroy();
    return 0;
}
