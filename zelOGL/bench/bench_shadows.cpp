// Stencil shadows of many casters: 4096 domino-sized boxes (2.51 x 5.01 x 1) on a 64 x 64 grid
// standing on a floor, one directional light, shadow mode 1, 1024 x 768. The box model is queued
// 4096 times with its own matrix, as the game queues models. Two variants take turns in blocks
// of 50 frames: the boxes casting onto the floor, and the same frame with no casters (the
// baseline, in the same run). A frame ends when a pixel is read back.
//
// Prints the median, p99 and worst frame of each, the ratio of the medians, and llvmpipe's
// thread count (LP_NUM_THREADS, else the processor count).
//
// Run under an X server, e.g.:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/<config>/bench/zelogl_bench_shadows [blocks]
#include <GL/gl.h>
#include <GL/glx.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../tests/box_model.h"
#include "zelConfig.h"
#include "zelOGLContext.h"
#include "zelOGLEngine.h"
#include "zelVLight.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVVtx3List_Partition.h"
#include "zelVideoInit.h"
#include "zelBenchReport.h"

namespace
{

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kGrid = 64;
constexpr float kSpacing = 4.0f;
constexpr int kBlock = 50;

using Clock = std::chrono::steady_clock;

// All three values are milliseconds per frame.
struct Stats
{
    double median;
    double p99;
    double worst;
};

// Sorts its own copy, leaving the caller's list in measured order. The list must not be empty, as
// back() and n - 1 rely on a value being there.
Stats Summarise(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // For 300 frames the median is index 150, the upper of the two middle values, and p99 is index
    // 297. For 50 frames they are 25 and 49, so p99 and the worst frame are then the same.
    return Stats{values[n / 2], values[std::min(n - 1, (n * 99) / 100)], values.back()};
}

} // namespace

int main(int argc, char** argv)
{
    // Counts blocks for each variant, not frames: the default 6 gives 6 * 50 = 300 frames apiece.
    // Zero, a negative number or text gives 1, so neither list ends up empty.
    const int blocks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 6;

    char pattern[] = "/tmp/zeloglbench.XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    const std::string folder = pattern;
    // Set before the engine starts, so settings are read from and written to the temporary folder
    // instead of the user's own.
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    setenv("OSTRANE_REGISTRY", (folder + "/registry.ini").c_str(), 1);
    zelSetDefaultUserPath("zeloglbench", "tumblix.ini");

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fprintf(stderr, "no X server\n");
        return 1;
    }
    const int attributes[] = {GLX_X_RENDERABLE,
                              True,
                              GLX_DRAWABLE_TYPE,
                              GLX_WINDOW_BIT,
                              GLX_RENDER_TYPE,
                              GLX_RGBA_BIT,
                              GLX_RED_SIZE,
                              8,
                              GLX_GREEN_SIZE,
                              8,
                              GLX_BLUE_SIZE,
                              8,
                              GLX_DEPTH_SIZE,
                              24,
                              GLX_STENCIL_SIZE,
                              8,
                              GLX_DOUBLEBUFFER,
                              True,
                              None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
    if (configs == nullptr || count == 0)
        return 1;
    // The handle is copied out before the array is freed; freeing the array does not invalidate
    // the configuration.
    GLXFBConfig config = configs[0];
    XFree(configs);
    XVisualInfo* visual = glXGetVisualFromFBConfig(display, config);
    const Window root = RootWindow(display, visual->screen);
    XSetWindowAttributes windowAttributes{};
    // The chosen visual may differ from the root window's, and X refuses a window whose colormap
    // does not match its visual. Hence a colormap made for this visual.
    windowAttributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    const Window window = XCreateWindow(display, root, 0, 0, kWidth, kHeight, 0, visual->depth, InputOutput,
                                        visual->visual, CWColormap, &windowAttributes);
    XFree(visual);
    XMapWindow(display, window);
    // Waits until the server has handled the requests so far, so the window exists before the
    // context is attached to it.
    XSync(display, False);
    GLXContext glContext = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
    glXMakeContextCurrent(display, window, window, glContext);

    zelVideoInit();
    auto* engine = new CZelVOpenGLEngine();
    engine->Init();
    auto* context = static_cast<CZelVOpenGLContext*>(engine->CreateContext(nullptr));
    engine->SetContext(context);
    context->SetViewport(0, 0, kWidth, kHeight);
    context->SetShadowMode(zelVideoNamespace::ZEL_SHADOW_STENCIL);

    // Both models are built from this one state, so boxes and floor differ in shape but not in
    // material.
    auto* lit = new CZelVStateNode();
    lit->SetLighting(0);
    lit->SetCull(ZEL_CULL_BACK);
    lit->SetAmbient(Color4{0.3f, 0.3f, 0.3f, 1.0f});
    lit->SetDiffuse(Color4{0.7f, 0.7f, 0.7f, 1.0f});
    lit->SetSpecular(Color4{0.0f, 0.0f, 0.0f, 1.0f});

    CZelVModel* box = engine->CreateModel();
    // The corners give the 2.51 x 5.01 x 1 box, centred in x and z and standing on y = 0.
    CZelVVtx3List_Partition* caster =
        zelAddBoxToModel(box, "domino", VTriple{-1.255f, 0.0f, -0.5f}, VTriple{1.255f, 5.01f, 0.5f}, *lit);
    CZelVModel* floorModel = engine->CreateModel();
    // 132 for this grid. The farthest box centre is at -32 * 4 = -128 and reaches 129.255, so each
    // box stands wholly on the floor.
    const float half = kGrid * kSpacing * 0.5f + 4.0f;
    // The slab's top face lies at y = 0, level with the undersides of the boxes.
    CZelVVtx3List_Partition* floor =
        zelAddBoxToModel(floorModel, "floor", VTriple{-half, -1.0f, -half}, VTriple{half, 0.0f, half}, *lit);
    // The receiving half of the pairing, in group 1. It stays in place for the whole run; the
    // variants are switched on the box's side alone.
    floor->GetCastShadowGroups().Add(1);
    floor->EnsureFaceList(1);

    {
        // The context keeps its own copy.
        CZelVLight light(engine, context);
        light.SetType(zelVideoNamespace::ZEL_LIGHT_DIRECTIONAL);
        light.SetDirection(VTriple{0.3f, 1.0f, 0.2f});
        light.SetAmbientColor(Color4{1.0f, 1.0f, 1.0f, 1.0f});
        light.SetDiffuseColor(Color4{1.0f, 1.0f, 1.0f, 1.0f});
        context->AddLight(&light);
    }

    // Draws one frame and returns its time in milliseconds. The clock starts before anything is
    // queued, so the cost of queueing 4096 models is counted along with the drawing.
    auto frame = [&]() {
        const Clock::time_point start = Clock::now();
        context->BeginRender();
        context->Clear(1);
        context->SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
        context->Perspective(60.0f, float(kWidth) / float(kHeight), 1.0f, 1000.0f);
        context->SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
        // Seen at a slant from above, so the boxes, their shadows and the floor between them are
        // in the picture.
        context->LookAt(0.0f, 200.0f, 220.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
        context->CallMesh(floorModel);
        for (int i = 0; i < kGrid; ++i)
            for (int j = 0; j < kGrid; ++j)
            {
                // Each box is placed relative to the camera matrix. The pop restores that matrix;
                // without it the offsets would pile up from box to box.
                context->PushMatrix();
                context->Translate((float(i) - kGrid * 0.5f) * kSpacing, 0.0f, (float(j) - kGrid * 0.5f) * kSpacing);
                context->CallMesh(box);
                context->PopMatrix();
            }
        context->EndRender();
        unsigned char pixel[3];
        // Reading a pixel forces the drawing to finish, so the time taken below covers the
        // rendering itself.
        glReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, pixel);
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };

    std::vector<double> casting;
    std::vector<double> baseline;
    // Ten untimed frames get first-use work out of the way; their results are thrown away.
    for (int warm = 0; warm < 10; ++warm)
        frame();
    // Twice the block count, because the variants alternate: six blocks make twelve turns.
    // Alternating lets a slow drift in machine speed touch both variants alike.
    for (int b = 0; b < 2 * blocks; ++b)
    {
        // Even blocks cast, odd ones do not (the caster list is emptied).
        const bool casts = (b % 2) == 0;
        // Emptied before each block, so a casting block adds group 1 to an empty list and never
        // enters it twice.
        caster->GetCaptureShadowGroups().SetSize(0);
        if (casts)
            caster->GetCaptureShadowGroups().Add(1);
        std::vector<double>& out = casts ? casting : baseline;
        for (int f = 0; f < kBlock; ++f)
            out.push_back(frame());
    }

    const Stats withShadows = Summarise(casting);
    const Stats without = Summarise(baseline);
    const char* threads = std::getenv("LP_NUM_THREADS");
    // The string made from the processor count is a temporary that lasts until the end of the
    // statement, so its c_str() is valid for the print.
    zelBenchPrintf("llvmpipe threads: %s\n",
                   threads != nullptr ? threads : std::to_string(sysconf(_SC_NPROCESSORS_ONLN)).c_str());
    // Even and odd turns are equal in number, so the size of one list holds for both.
    zelBenchPrintf("frames per variant: %zu (blocks of %d, alternating)\n", casting.size(), kBlock);
    zelBenchPrintf("%-34s median %8.2f ms   p99 %8.2f ms   worst %8.2f ms\n", "4096 boxes casting onto a floor",
                   withShadows.median, withShadows.p99, withShadows.worst);
    zelBenchPrintf("%-34s median %8.2f ms   p99 %8.2f ms   worst %8.2f ms\n", "same frame, no casters", without.median,
                   without.p99, without.worst);
    // Both medians come from the same run, so the ratio is the cost of casting relative to the
    // same scene without it: 2.00 would mean that shadows double the frame time.
    zelBenchPrintf("ratio of medians (casting / none): %.2f\n", withShadows.median / without.median);

    // The models go first, then the state they were built from, then the context and the engine,
    // while the GL context is still current.
    engine->FreeModel(box);
    engine->FreeModel(floorModel);
    lit->Release();
    engine->DestroyContext(context);
    engine->Destroy();
    engine->Release();
    zelVideoDestroy();
    // Detached before the context and its window are destroyed; the display connection goes last
    // because those calls use it.
    glXMakeContextCurrent(display, None, None, nullptr);
    glXDestroyContext(display, glContext);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    std::error_code ignored;
    // With the error code given, a failed removal is ignored instead of throwing after the results
    // are printed.
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
