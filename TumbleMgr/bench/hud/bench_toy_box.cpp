// Frame time of a play frame's toy box against the same templates drawn directly, in the same
// run, through the OpenGL driver at 1024 x 768:
//   (a) the toy box: CTxoToyBox::Render with 40 toys in the column (each its own viewport, light,
//       preview and count) and RenderActiveToy with a 30-object machine in hand as the ghost;
//   (b) the baseline: the same 40 templates and the 30-object one drawn straight with the level's
//       render (CTxBasicDominoSet::Render, flags 307) in the same viewports and transforms, with
//       one state for everything;
//   (c) an empty frame, the fixed cost both include.
// A frame ends when one pixel has been read back. After a warm-up the three take turns in blocks
// of 50 frames until each has the frames asked for (300 by default); reported are the median,
// the 99th percentile, the mean and the worst block's mean, and the ratio of the medians (a) / (b).
//
// Run under an X server, e.g.:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/<config>/bench/tumblemgr_bench_toy_box [frames]
#include <GL/gl.h>
#include <GL/glx.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../TxBenchGLFrames.h"
#include "../TxBenchHost.h"
#include "TumbleMgr.h"
#include "TxContentPack.h"
#include "TxDomino.h"
#include "TxDominoSet.h"
#include "TxGameCmdPayload.h"
#include "TxMachine.h"
#include "TxMatrix.h"
#include "TxPlayerProfile.h"
#include "TxStockAssets.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "TxZelVideoModule.h"
#include "TxgBase.h"
#include "TxoToyBox.h"
#include "zelBenchReport.h"
#include "zelGameEngine.h"
#include "zelGameModule.h"
#include "zelGameParams.h"
#include "zelOGLContext.h"
#include "zelOGLEngine.h"
#include "zelPlayer.h"
#include "zelVContext.h"
#include "zelVideoInit.h"

namespace
{

// The play screen as the toy box sees it: the cursor over the level at (0.3, 0.1), a flat floor
// hit at the origin, nothing moved, posted commands dropped.
class BenchScreen : public CTxgBase, public ITxoToyBoxScreen
{
public:
    BenchScreen() : CTxgBase(CZelString("MainPlay")) {}
    void GetToyBoxCursor(float& x, float& y) override
    {
        x = 0.3f;
        y = 0.1f;
    }
    int GetToyBoxHit(VTriple& point, const float*& plane, CZelString& name) override
    {
        point = VTriple{0, 0, 0};
        plane = floor;
        name = "";
        return 1;
    }
    void PostToyBoxCmd(long, CTxoGameCmdPayload&) override {}
    CZelReallocMemMgr* GetToyBoxCmdMemory() override { return GetGameCmdMemMgr(); }
    void PlayToyBoxSound(const char*) override {}
    const float floor[4] = {0, 1, 0, 0};
};

// A template of count dominoes in a row, all in one template group.
CTxMachineTemplate* MakeTemplate(const char* name, int count)
{
    auto* made = new CTxMachineTemplate(nullptr, name, nullptr, nullptr, nullptr, nullptr, nullptr);
    std::vector<float> matrices(std::size_t(16 * count));
    for (int i = 0; i < count; ++i)
    {
        MatIdentity(&matrices[std::size_t(16 * i)]);
        matrices[std::size_t(16 * i + 12)] = 0.8f * float(i % 10);
        matrices[std::size_t(16 * i + 14)] = 0.8f * float(i / 10);
    }
    T_ZELArray<CTxDomino*> dominoes;
    made->AddDominoes(ZELDWORD(count), matrices.data(), &dominoes, 1);
    CTxWorldObjectGroup* group = made->GetTemplateGroup(made->GetNewTemplateGroupID(1));
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = made->GetFirstObject(0xFFFFFFFFu, iterator); object != nullptr;
         object = made->GetNextObject(iterator))
        object->SetTemplateGroup(group, 1);
    return made;
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(kBlock, std::atoi(argv[1]) / kBlock * kBlock) : 300;
    if (!MakeGLContext())
        return 1;

    BenchGLVideo gl;
    CZelVOpenGLEngine* video = gl.engine;
    CZelVContext* context = gl.context;
    BenchGame bench(video, kWidth, kHeight);
    BenchHost& host = bench.host;
    host.HoldCursor(kWidth / 2, kHeight / 2);

    auto* screen = new BenchScreen();
    CZelGameInitParam init(&host, nullptr);
    host.AddGameModule(screen, &init, 0);

    constexpr int kToys = 40;
    constexpr int kInHand = 30;
    auto* level = new CDominoSet();
    level->SetName("Cog Valley");
    for (int i = 0; i < kToys; ++i)
    {
        const std::string name = "Toy " + std::to_string(i);
        zelGUID guid{};
        guid.Data1 = std::uint32_t(i + 1);
        const int count = i == 0 ? kInHand : 1 + i % 4;
        auto* item = new CTxToyBoxItem(guid, name.c_str(), MakeTemplate(name.c_str(), count), 3, "", "", "");
        level->AddToyBoxItem(item);
        item->Release();
    }

    CTxoToyBox box;
    box.Init(&init, screen);
    box.Activate(level);
    box.SetActiveToy(box.GetNode(0)); // the 30-domino machine in hand
    box.OnMouseMove();
    video->BindUnboundMaterials(context);

    auto toyFrame = [&]
    {
        context->BeginRender();
        box.RenderActiveToy();
        box.Render();
        context->EndRender();
    };

    // The baseline: the same templates in the same viewports and transforms, one state.
    CZelVideoInterface direct(video);
    auto plainFrame = [&]
    {
        context->BeginRender();
        float placement[16];
        box.GetPlacementTransform(placement);
        direct.gfxPushMatrix();
        direct.gfxMatMul(placement);
        box.GetNode(0)->GetTemplate()->Render(307);
        direct.gfxPopMatrix();
        for (ZELDWORD i = 0; i < box.GetNodeCount(); ++i)
        {
            VDouble tl{}, br{};
            box.GetNodeRect(i, tl, br);
            direct.gfxSetViewport(ZELLONG((tl.x + 1.0f) / 2.0f * kWidth), ZELLONG((br.y + 1.0f) / 2.0f * kHeight),
                                  ZELLONG((br.x - tl.x) / 2.0f * kWidth), ZELLONG((tl.y - br.y) / 2.0f * kHeight));
            CTxoToyBoxNode* node = box.GetNode(i);
            const VTriple& mn = node->GetBoundsMin();
            const VTriple& mx = node->GetBoundsMax();
            direct.gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
            direct.gfxLoadIdentity();
            direct.gfxPerspective(45.0f, direct.gfxGetViewportAspect(), 0.1f, 10000.0f);
            direct.gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
            direct.gfxLoadIdentity();
            direct.gfxLookAt(8, 1.5f * mx.y, 8, (mn.x + mx.x) / 2, (mn.y + mx.y) / 2, (mn.z + mx.z) / 2, 0, 1, 0);
            node->GetTemplate()->Render(307);
            direct.gfxFlush("baseline");
        }
        direct.gfxSetViewport(0, 0, kWidth, kHeight);
        context->EndRender();
    };
    auto emptyFrame = [&]
    {
        context->BeginRender();
        context->EndRender();
    };

    for (int i = 0; i < 20; ++i)
    {
        toyFrame();
        plainFrame();
        ReadOnePixel();
    }
    Stats toys;
    Stats plain;
    Stats empty;
    while (static_cast<int>(toys.frames.size()) < frames)
    {
        Block(toys, toyFrame);
        Block(plain, plainFrame);
        Block(empty, emptyFrame);
    }

    zelBenchPrintf("Toy box frame: %d toys, a %d-domino machine in hand, %d x %d, %d frames each\n", kToys, kInHand,
                   kWidth, kHeight, frames);
    Report("(a) the toy box", toys);
    Report("(b) the same templates directly", plain);
    Report("(c) empty frame", empty);
    const double fixed = Percentile(empty.frames, 0.5);
    zelBenchPrintf("ratio of medians (a)/(b) %.2f (aim <= 1.5); above the empty frame %.2f\n",
                   Percentile(toys.frames, 0.5) / Percentile(plain.frames, 0.5),
                   (Percentile(toys.frames, 0.5) - fixed) / std::max(1e-9, Percentile(plain.frames, 0.5) - fixed));

    std::fflush(stdout);
    box.Deactivate();
    box.Destroy();
    level->Release();
    screen->Destroy();
    return 0;
}
