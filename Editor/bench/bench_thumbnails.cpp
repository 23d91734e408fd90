// What the thumbnail windows cost on the OpenGL driver (run under Xvfb with llvmpipe): a library of
// 300 machine templates and one of 300 materials, each in one open category. For each kind, every
// thumbnail is rendered once (a fresh layout of the whole library in one 1024 x 1024 frame at scale
// 2, so per thumbnail), then the window scrolls through 200 frames at scale 3 in a 400 x 600 window.
// The baseline draws the same models and textured quads at the same places directly through the
// engine, in the same context and the same run, without the window's layout, hover, headers or
// labels; the layout's own share is printed beside it. Each figure is the mean of its rounds with
// the slowest round beside it. Target: within 1.5 x the baseline.
// Run it from the optimised build without sanitizers, with DISPLAY set:
//   build/release/bench/editor_bench_thumbnails [scroll frames]
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CScriptedEditorUi.h"
#include "CTxMachineThumbRenderWnd.h"
#include "CTxMaterialThumbRenderWnd.h"
#include "EditorShared.h"
#include "TumbleMgr.h"
#include "TxMachine.h"
#include "TxMaterial.h"
#include "TxZelVideoModule.h"
#include "bench_timing.h"
#include "thumb_fakes.h"
#include "zelBenchReport.h"
#include "zelOGLEngine.h"
#include "zelVContext.h"
#include "zelVMaterial.h"
#include "zelVideoInit.h"

// Last: the X headers' macros would clash with the names above.
#include "bench_screen.h"

namespace
{
using namespace editor;
using editor_bench::TimeMs;
using editor_bench::Timing;

// Divides the whole-library totals into per-thumbnail figures, and sets how many machines,
// materials and baseline pointers are made, so all of them must use this one value.
constexpr int kItems = 300;
constexpr int kOpenRounds = 5;
constexpr int kDefaultScrollFrames = 200;
constexpr int kWholeSize = 1024;
constexpr int kScrollWidth = 400;
constexpr int kScrollHeight = 600;
// Pixels the window moves per scroll frame (three line steps).
constexpr int kScrollStep = 3;
constexpr int kPreviewFlags = 0x133;

// A unit box model of the core's video module.
CZelVModel* BoxModel(CTxZelVideoModule& video)
{
    // The four corners form one slanted rectangle whose extent runs from (0, 0, 0) to (1, 1, 1),
    // so the bounds have depth on all three axes although only two triangles are drawn.
    void* model = video.gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr);
    std::vector<TXVtx3> v = {{{0, 0, 0}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}},
                             {{1, 0, 0}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}},
                             {{0, 1, 1}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}},
                             {{1, 1, 1}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}}};
    // The two triangles share the edge between corners 1 and 2 and wind the same way, so both face
    // the same side.
    unsigned short indices[6] = {0, 1, 2, 1, 3, 2};
    video.gfxAttachPolygonToModel(model, TXPOLY_TRIANGLES, 4, v.data(), 6, indices, "Plank", nullptr);
    return static_cast<CZelVModel*>(model);
}

// State shared by the window path and the baseline: one display, one engine and one context, so
// the two differ only in how they draw. The raw pointers are filled in by main and Fill and
// released at the end of main; nothing here frees them.
struct Bench
{
    editor_bench::BenchScreen screen;
    CZelVOpenGLEngine* engine = nullptr;
    CTxZelVideoModule* video = nullptr;
    CZelVContext* context = nullptr;
    CTxMachineTemplateSet* machines = nullptr;
    CTxMachineTemplateSet* materials = nullptr;
    thumbtest::FakeHost host;
    editor_bench::NullThumbParent parent;

    // Builds both libraries. The video module must be set first, because BoxModel makes each
    // plank's model through it.
    void Fill()
    {
        machines = new CTxMachineTemplateSet("Machines");
        materials = new CTxMachineTemplateSet("Materials");
        machines->AddMachineCategory("Ramps");
        materials->AddMaterialCategory("Stone");
        for (int i = 0; i < kItems; ++i)
        {
            // Starting at 1000 keeps all the numbers at four digits, T1000 to T1299, so sorting
            // the names as text gives the same order as counting.
            const std::string name = "T" + std::to_string(1000 + i);
            CTxMachineTemplate* made =
                machines->AddMachineTemplate(name.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
            made->SetCategory(CZelString("Ramps"));
            auto* plank = new CTxWorldObject();
            plank->SetName("Plank");
            plank->SetModel(BoxModel(*video), 1);
            plank->SetWorld(made);
            made->AddWorldObject(plank, 0);
            // Gives up the reference held since new, now that the template has been handed the
            // plank.
            plank->Release();
            // Has to follow AddWorldObject: DrawTemplateDirect places its camera from these
            // bounds.
            made->CalculateBounds();

            CTxMaterial picture;
            // The cast wraps at 256, so item 255 gets shade 255, item 256 gets 0 and item 299 gets
            // 43. Some shades repeat, but each material still has a texture of its own.
            const unsigned char shade = static_cast<unsigned char>(i);
            std::vector<unsigned char> bits(16 * 16 * 4, 200);
            for (std::size_t p = 0; p < bits.size(); p += 4)
                bits[p] = shade;
            CTxTexture* texture = picture.CreateTexture(16, 16, 32, bits.data());
            picture.SetTexture(0, texture);
            texture->Release();
            CZelVMaterial* material = picture.GetInternalData();
            // The local picture is destroyed at the end of each pass, so a separate reference is
            // taken on its internal material before that goes into the library.
            material->AddRef();
            material->SetName(("M" + std::to_string(1000 + i)).c_str());
            zelGUID guid{};
            // Only Data1 varies with i and the other fields stay zero, which is enough to give
            // each material a different GUID.
            guid.Data1 = 0x7E570000u + unsigned(i);
            material->SetGUID(guid);
            material->SetCategory(CZelString("Stone"));
            materials->AddMaterial(material);
        }
        host.setPacks = {machines, materials};
        // The keys must match the category names used above, since it is these entries that open
        // the two categories.
        host.open[int(EThumbKind::Machine)]["Ramps"] = 1;
        host.open[int(EThumbKind::Material)]["Stone"] = 1;
    }

    // glFinish returns only when the GL commands issued so far have completed. Without it the
    // timers could stop while drawing was still pending.
    void Present() { glFinish(); }

    // The window's whole path: layout (when stale) and drawing, swapped and finished.
    void WindowFrame(CTxThumbRenderWnd& window)
    {
        // DirectFrame makes the same call, so the cost of selecting the context falls on both
        // sides of the ratio.
        engine->SetContext(context, screen.display);
        window.RenderThumbnails(*context, screen.display);
        Present();
    }

    // The baseline: the same pictures at the same places, drawn directly.
    void DirectFrame(const std::vector<ThumbRect>& rects, int width, int height, int scroll,
                     const std::function<void(int, const ThumbRect&)>& draw)
    {
        engine->SetContext(context, screen.display);
        context->BeginRender();
        context->SetViewport(0, 0, width, height);
        context->Clear(7);
        context->SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
        context->IdentityTransform();
        // Bottom is height and top is 0, so y grows downwards in pixels and the layout's
        // rectangles can be used as they are.
        context->Ortho(0, float(width), float(height), 0, -1, 1);
        context->SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
        context->IdentityTransform();
        context->EnableLighting(0);
        for (std::size_t i = 0; i < rects.size(); ++i)
        {
            const int top = rects[i].top - scroll;
            const int bottom = rects[i].bottom - scroll;
            // Draws a picture when its top or bottom edge lies within the window, limits included.
            // At height 600 and scroll 250, a picture from 100 to 200 moves to -150 to -50 and is
            // skipped, while one from 200 to 300 moves to -50 to 50 and is drawn.
            if ((top >= 0 && top <= height) || (bottom >= 0 && bottom <= height))
                draw(int(i), rects[i]);
        }
        context->EndRender(screen.display);
        Present();
    }
};

// Flattens the categories into one list in layout order; a position in it is the index the draw
// callbacks receive. The layout must have been built before the call. The rectangles are copies,
// so a later rebuild does not change them.
std::vector<ThumbRect> Rects(const CTxThumbRenderWnd& window, int band)
{
    std::vector<ThumbRect> out;
    for (const CTxRenderCategory* category : window.GetCategoryList())
        for (const auto& thumbnail : category->GetThumbnails())
        {
            ThumbRect picture = thumbnail->rect;
            // Cuts the label strip off the bottom, as the baseline draws no labels: a thumbnail
            // from 10 to 110 with a band of 20 gives a picture from 10 to 90.
            picture.bottom -= band;
            out.push_back(picture);
        }
    return out;
}

void DrawTemplateDirect(CZelVContext& context, CTxMachineTemplate& machineTemplate, const ThumbRect& picture,
                        int scroll)
{
    long x = 0;
    long y = 0;
    long w = 0;
    long h = 0;
    context.GetViewport(x, y, w, h);
    const long height = picture.bottom - picture.top;
    // The viewport's y counts from the bottom while the layout's counts from the top. With h =
    // 600, y = 0, scroll 30 and a picture from 100 to 200, the result is 600 - 100 - 70 = 430,
    // which leaves the picture 70 pixels below the top edge.
    context.SetViewport(picture.left, (h - y) - height - (picture.top - scroll), picture.right - picture.left, height);
    VTriple low{};
    VTriple high{};
    machineTemplate.GetBounds(low, high);
    context.PushState();
    context.EnableLighting(1);
    context.SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
    context.PushMatrix();
    context.IdentityTransform();
    // The aspect is that of the viewport just set, so this must come after SetViewport or the
    // model would be stretched.
    context.Perspective(45, context.GetViewportAspect(), 0.1f, 10000);
    context.SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    context.PushMatrix();
    context.IdentityTransform();
    // The eye rises with the top of the bounds and looks at their centre: bounds from 0 to 1 give
    // an eye at (2, 1.5, 2) and a target of (0.5, 0.5, 0.5).
    context.LookAt(2, 1.5f * high.y, 2, (low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2, 0, 1, 0);
    machineTemplate.Render(kPreviewFlags);
    context.PopState();
    // PopMatrix acts on the selected matrix mode, so modelview is popped first and projection
    // after switching to it. This brings back the flat projection that DirectFrame sets only once
    // per frame, and modelview is left selected as before.
    context.PopMatrix();
    context.SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
    context.PopMatrix();
    context.SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    context.SetViewport(x, y, w, h);
}

void DrawQuadDirect(CZelVContext& context, CZelVMaterial* material, const ThumbRect& picture, int scroll)
{
    context.PushState();
    context.DepthFunc(ZEL_DEPTH_OFF);
    context.SetMaterial(material);
    FillQuad(context, float(picture.left), float(picture.top - scroll), float(picture.right),
             float(picture.bottom - scroll), 1, 1, 1, 1);
    // Comes before PopState, so that anything still queued is drawn with this material and with
    // depth testing off.
    context.Flush(nullptr);
    context.PopState();
}

// The times are divided by per, but the ratio is not, since per would cancel out. Totals of 30 ms
// and 24 ms with per = 300 print as 0.1000 ms, 0.0800 ms and 1.25 x. A baseline mean of zero
// prints a ratio of 0.
void Report(const char* what, const Timing& window, const Timing& direct, double per)
{
    zelBenchPrintf("%s: window %.4f ms (worst %.4f ms), direct %.4f ms (worst %.4f ms), ratio %.2f x\n", what,
                   window.Mean() / per, window.Worst() / per, direct.Mean() / per, direct.Worst() / per,
                   direct.Mean() > 0 ? window.Mean() / direct.Mean() : 0.0);
}

template <class Window, class Draw>
void RunKind(Bench& bench, const char* kind, int frames, const Draw& draw)
{
    // Declared before both windows, so it is destroyed after them.
    editor_bench::NullThumbParent parent;
    // Every thumbnail once: a fresh layout of the whole library in one frame.
    Window whole(parent, bench.host, true);
    whole.SetThumbnailScale(2);
    whole.OnSize(kWholeSize, kWholeSize);
    whole.CreateDeviceObjects(*bench.context);
    bench.WindowFrame(whole); // warms the textures and models
    Timing open;
    Timing openDirect;
    for (int round = 0; round < kOpenRounds; ++round)
    {
        // Marking the layout stale is left outside the timer; the rebuild it causes happens inside
        // WindowFrame and is counted.
        whole.InvalidateLayout();
        open.ms.push_back(TimeMs([&] { bench.WindowFrame(whole); }));
        const std::vector<ThumbRect> rects = Rects(whole, whole.GetLabelBand());
        // Each direct round follows its window round at once, so a change in the machine's load
        // tends to affect both figures alike.
        openDirect.ms.push_back(TimeMs([&] {
            bench.DirectFrame(rects, kWholeSize, kWholeSize, 0,
                              [&](int i, const ThumbRect& picture) { draw(*bench.context, i, picture, 0); });
        }));
    }
    const std::string openName = std::string(kind) + ": every thumbnail once, per thumbnail";
    Report(openName.c_str(), open, openDirect, kItems);
    // The share of the layout (categories, thumbnails, placement) in the window's figure.
    Timing layout;
    for (int round = 0; round < kOpenRounds; ++round)
    {
        whole.InvalidateLayout();
        layout.ms.push_back(TimeMs([&] { whole.RebuildLayout(); }));
    }
    zelBenchPrintf("%s: layout alone %.4f ms per thumbnail (worst %.4f ms)\n", kind, layout.Mean() / kItems,
                   layout.Worst() / kItems);
    whole.ReleaseDeviceObjects();

    // Scrolling.
    Window scroller(parent, bench.host, true);
    scroller.SetThumbnailScale(3);
    scroller.OnSize(kScrollWidth, kScrollHeight);
    scroller.CreateDeviceObjects(*bench.context);
    // Built before the loop because the rectangles and the scroll range are needed before the
    // first frame, and so that the timed frames measure drawing rather than the first layout.
    scroller.RebuildLayout();
    // One reading serves all the frames: the rectangles are unscrolled, and DirectFrame subtracts
    // the current position itself.
    const std::vector<ThumbRect> rects = Rects(scroller, scroller.GetLabelBand());
    Timing scroll;
    Timing scrollDirect;
    for (int frame = 0; frame < frames; ++frame)
    {
        for (int step = 0; step < kScrollStep; ++step)
            scroller.HandleVScroll(EThumbScroll::LineDown, 0);
        // Starts again from the top once the last page is reached, so any number of frames keeps
        // moving. With a maximum of 1000 and a page of 600, the jump comes at position 400.
        if (scroller.GetScrollPosition() >= scroller.GetScrollMax() - scroller.GetScrollPage())
            scroller.HandleVScroll(EThumbScroll::Top, 0);
        // Read after the possible jump and before either timer, so the window and the baseline
        // draw the same position.
        const int at = scroller.GetScrollPosition();
        scroll.ms.push_back(TimeMs([&] { bench.WindowFrame(scroller); }));
        scrollDirect.ms.push_back(TimeMs([&] {
            bench.DirectFrame(rects, kScrollWidth, kScrollHeight, at,
                              [&](int i, const ThumbRect& picture) { draw(*bench.context, i, picture, at); });
        }));
    }
    const std::string scrollName = std::string(kind) + ": scroll frame";
    Report(scrollName.c_str(), scroll, scrollDirect, 1);
    scroller.ReleaseDeviceObjects();
}

} // namespace

int main(int argc, char** argv)
{
    // No argument means 200 frames. Text that is not a number becomes 0 in atoi and is raised to
    // 1, as are negative numbers.
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultScrollFrames;
    Bench bench;
    if (!editor_bench::OpenScreen(bench.screen, kWholeSize, kWholeSize))
    {
        std::fprintf(stderr, "editor_bench_thumbnails: needs an X server with GLX (run it under Xvfb)\n");
        return 1;
    }
    SetEditorUi(std::make_unique<CScriptedEditorUi>());
    zelVideoInit();
    bench.engine = new CZelVOpenGLEngine();
    bench.engine->Init();
    bench.video = new CTxZelVideoModule(bench.engine);
    TumbleMgr_SetVideoModule(bench.video);
    // An X window id is an integer, so it is widened to pointer size before being turned into the
    // handle type.
    bench.context = bench.engine->CreateContext(
        nullptr, bench.screen.display, reinterpret_cast<ZELHWND>(static_cast<std::uintptr_t>(bench.screen.window)));
    // The context is made current before Fill creates the models and textures.
    bench.engine->SetContext(bench.context, bench.screen.display);
    bench.Fill();
    bench.engine->BindUnboundMaterials(bench.context);

    // Taken in the map's own order. The baseline pairs entry i with rectangle i, so this order has
    // to agree with the order of the window's thumbnails.
    std::vector<CTxMachineTemplate*> templates;
    for (const auto& entry : bench.machines->GetMachineTemplateMap())
        templates.push_back(entry.second);
    std::vector<CZelVMaterial*> materials;
    for (int i = 0; i < kItems; ++i)
        materials.push_back(bench.host.FindMaterial("M" + std::to_string(1000 + i)));

    zelBenchPrintf("thumbnail windows: %d machines, %d materials, %d scroll frames\n", kItems, kItems, frames);
    RunKind<CTxMachineThumbRenderWnd>(bench, "machines", frames,
                                      [&](CZelVContext& context, int i, const ThumbRect& picture, int scroll) {
                                          DrawTemplateDirect(context, *templates[std::size_t(i)], picture, scroll);
                                      });
    RunKind<CTxMaterialThumbRenderWnd>(bench, "materials", frames,
                                       [&](CZelVContext& context, int i, const ThumbRect& picture, int scroll) {
                                           DrawQuadDirect(context, materials[std::size_t(i)], picture, scroll);
                                       });

    // The libraries go first, while the context is still current. The context is then deselected
    // before it is destroyed, and the video module is unregistered before its release; the engine
    // outlasts them all.
    bench.machines->Release();
    bench.materials->Release();
    bench.engine->SetContext(nullptr);
    bench.engine->DestroyContext(bench.context);
    TumbleMgr_SetVideoModule(nullptr);
    bench.video->Release();
    bench.engine->Destroy();
    bench.engine->Release();
    zelVideoDestroy();
    SetEditorUi(nullptr);
    return 0;
}
