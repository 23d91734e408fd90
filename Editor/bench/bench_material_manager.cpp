// What opening the material manager costs on the OpenGL driver (run under Xvfb with llvmpipe): a
// pack of 300 materials (16 x 16 pictures) in 10 categories, one of them open. Opening is the
// category tree's fill over the pack, the thumbnail window's first layout and the paint of the
// open category in a 800 x 600 window. The baseline loads the same 300 materials into memory
// directly (material, texture from the same pixels, bound to the context), in the same run; the
// pack's materials are queued for the context as a material file's are, so both sides upload and
// draw real textures, and the run fails when the opening's first picture lacks its colour. Each
// figure is the mean of its rounds with the worst window of 5 consecutive rounds beside it (the
// first opening also pays the driver's first build of its drawing code). Target: within 2 x.
// Beside it, the least an opening can cost here: the tree and the layout alone and an empty
// cleared and swapped frame of the window's size, which the baseline never presents.
// Run it from the optimised build without sanitizers, with DISPLAY set:
//   build/release/bench/editor_bench_material_manager [rounds]
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "CContentManagerModel.h"
#include "CScriptedEditorUi.h"
#include "CTxMaterialThumbRenderWnd.h"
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

constexpr int kItems = 300;
constexpr int kCategories = 10;
constexpr int kDefaultRounds = 30;
constexpr std::size_t kWindowRounds = 5;
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kPictureSide = 16;
constexpr int kManagerScale = 4;
// Where the opening's first picture is read back, and what its texture's colour allows.
constexpr int kPictureProbeDepth = 20;
constexpr unsigned long kWhite = 0xFFFFFFu;
constexpr unsigned long kMostBlue = 0x40u;
constexpr unsigned long kLeastRed = 0xA0u;

std::string CategoryName(int i)
{
    return "Category" + std::to_string(i % kCategories);
}

// One material as loading makes it: the material, its texture from the pixels queued for the
// context, filed in the pack.
CZelVMaterial* LoadMaterial(CZelVideoEngine& engine, CTxMachineTemplateSet& pack, int i)
{
    CTxMaterial picture;
    std::vector<unsigned char> bits(kPictureSide * kPictureSide * 4, 200);
    for (std::size_t p = 0; p < bits.size(); p += 4)
        bits[p] = static_cast<unsigned char>(i);
    CTxTexture* texture = picture.CreateTexture(kPictureSide, kPictureSide, 32, bits.data());
    picture.SetTexture(0, texture);
    texture->Release();
    CZelVMaterial* material = picture.GetInternalData();
    material->AddRef();
    material->SetName(("M" + std::to_string(1000 + i)).c_str());
    zelGUID guid{};
    guid.Data1 = 0x7E580000u + unsigned(i);
    material->SetGUID(guid);
    material->SetCategory(CZelString(CategoryName(i).c_str()));
    // As a material file's load does: its texture goes to the drawing context at the next binding.
    engine.SetUnboundMaterial(material);
    pack.AddMaterial(material);
    return material;
}

CTxMachineTemplateSet* LoadPack(CZelVideoEngine& engine)
{
    auto* pack = new CTxMachineTemplateSet("Materials");
    for (int c = 0; c < kCategories; ++c)
        pack->AddMaterialCategory(CategoryName(c).c_str());
    for (int i = 0; i < kItems; ++i)
        LoadMaterial(engine, *pack, i);
    return pack;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRounds;
    editor_bench::BenchScreen screen;
    if (!editor_bench::OpenScreen(screen, kWidth, kHeight))
    {
        std::fprintf(stderr, "editor_bench_material_manager: needs an X server with GLX (run it under Xvfb)\n");
        return 1;
    }
    SetEditorUi(std::make_unique<CScriptedEditorUi>());
    zelVideoInit();
    auto* engine = new CZelVOpenGLEngine();
    engine->Init();
    auto* video = new CTxZelVideoModule(engine);
    TumbleMgr_SetVideoModule(video);
    CZelVContext* context = engine->CreateContext(
        nullptr, screen.display, reinterpret_cast<ZELHWND>(static_cast<std::uintptr_t>(screen.window)));
    engine->SetContext(context, screen.display);

    // The pack the manager opens on, loaded once and bound (the manager finds it in memory).
    CTxMachineTemplateSet* pack = LoadPack(*engine);
    engine->BindUnboundMaterials(context);
    thumbtest::FakeHost host;
    host.mode = kEditorModeContentPack;
    host.documentPack = pack->GetContentPack();
    host.open[int(EThumbKind::Material)][CategoryName(0)] = 1;
    editor_bench::NullThumbParent parent;

    Timing open;
    Timing direct;
    Timing treeOnly;
    Timing layoutOnly;
    Timing emptyFrame;
    for (int round = 0; round < rounds; ++round)
    {
        open.ms.push_back(TimeMs([&] {
            ManagerSources sources;
            sources.documentSet = pack;
            CContentManagerModel tree(EManagerKind::Material, sources);
            tree.Rebuild();
            CTxMaterialThumbRenderWnd thumbs(parent, host, true);
            thumbs.SetThumbnailScale(kManagerScale);
            thumbs.OnSize(kWidth, kHeight);
            thumbs.CreateDeviceObjects(*context);
            thumbs.RenderThumbnails(*context, screen.display);
            glFinish();
            thumbs.ReleaseDeviceObjects();
        }));
        treeOnly.ms.push_back(TimeMs([&] {
            ManagerSources sources;
            sources.documentSet = pack;
            CContentManagerModel tree(EManagerKind::Material, sources);
            tree.Rebuild();
        }));
        layoutOnly.ms.push_back(TimeMs([&] {
            CTxMaterialThumbRenderWnd thumbs(parent, host, true);
            thumbs.SetThumbnailScale(kManagerScale);
            thumbs.OnSize(kWidth, kHeight);
            thumbs.RebuildLayout();
        }));
        emptyFrame.ms.push_back(TimeMs([&] {
            context->BeginRender();
            context->SetViewport(0, 0, kWidth, kHeight);
            context->Clear(7);
            context->EndRender(screen.display);
            glFinish();
        }));
        direct.ms.push_back(TimeMs([&] {
            CTxMachineTemplateSet* loaded = LoadPack(*engine);
            engine->BindUnboundMaterials(context);
            glFinish();
            loaded->Release();
        }));
    }
    {
        // The figures count only if the opening shows the pictures: the first one's middle has the
        // colour of its texture (200, 200, 0), not the white of a material drawn without it.
        CTxMaterialThumbRenderWnd thumbs(parent, host, true);
        thumbs.SetThumbnailScale(kManagerScale);
        thumbs.OnSize(kWidth, kHeight);
        thumbs.CreateDeviceObjects(*context);
        thumbs.RenderThumbnails(*context, screen.display);
        glFinish();
        const CTxRenderThumbnail* first = thumbs.GetFirstThumbnail();
        unsigned long pixel = kWhite;
        if (first != nullptr)
        {
            XSync(screen.display, False);
            const int x = (first->rect.left + first->rect.right) / 2;
            const int y = first->rect.top + kPictureProbeDepth - thumbs.GetScrollPosition();
            if (XImage* image = XGetImage(screen.display, screen.window, x, y, 1, 1, AllPlanes, ZPixmap))
            {
                pixel = XGetPixel(image, 0, 0) & kWhite;
                XDestroyImage(image);
            }
        }
        thumbs.ReleaseDeviceObjects();
        if ((pixel & 0xFFu) > kMostBlue || ((pixel >> 16) & 0xFFu) < kLeastRed)
        {
            std::fprintf(stderr, "editor_bench_material_manager: the first picture reads %06lx, not its texture\n",
                         pixel);
            return 1;
        }
    }
    const auto ratio = [&direct](double ms) { return direct.Mean() > 0 ? ms / direct.Mean() : 0.0; };
    zelBenchPrintf("material manager: %d materials in %d categories, %d rounds, windows of %d rounds\n", kItems,
                   kCategories, rounds, int(kWindowRounds));
    zelBenchPrintf("opening (tree, first layout, paint of the open category): %.3f ms (worst window %.3f ms), loading "
                   "the materials directly %.3f ms (worst window %.3f ms), ratio %.2f x\n",
                   open.Mean(), open.WorstWindow(kWindowRounds), direct.Mean(), direct.WorstWindow(kWindowRounds),
                   ratio(open.Mean()));
    zelBenchPrintf("of which the tree alone %.3f ms (worst window %.3f ms), the layout alone %.3f ms (worst window "
                   "%.3f ms)\n",
                   treeOnly.Mean(), treeOnly.WorstWindow(kWindowRounds), layoutOnly.Mean(),
                   layoutOnly.WorstWindow(kWindowRounds));
    zelBenchPrintf("an empty cleared and swapped frame of the same size %.3f ms (worst window %.3f ms)\n",
                   emptyFrame.Mean(), emptyFrame.WorstWindow(kWindowRounds));
    const double least = treeOnly.Mean() + layoutOnly.Mean() + emptyFrame.Mean();
    zelBenchPrintf("least an opening can cost (tree, layout, empty frame): %.3f ms, ratio %.2f x\n", least,
                   ratio(least));

    pack->Release();
    engine->SetContext(nullptr);
    engine->DestroyContext(context);
    TumbleMgr_SetVideoModule(nullptr);
    video->Release();
    engine->Destroy();
    engine->Release();
    zelVideoDestroy();
    SetEditorUi(nullptr);
    return 0;
}
