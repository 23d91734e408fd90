// Frame time of the heads-up display against the same skin-model parts drawn directly, in the
// same run, through the OpenGL driver at 1024 x 768:
//   (a) the display: CTxoUI::Render with every part, the navigation controls, three hint icons
//       (one revealed with its number, two locked), the counters and the level name;
//   (b) the baseline: the same subdivisions of the same skin model, the same six icon quads and
//       the same four texts, drawn straight through the video interface in HUD space with one
//       state for everything;
//   (c) an empty frame, the fixed cost both include.
// A frame ends when one pixel has been read back. After a warm-up the three take turns in blocks
// of 50 frames until each has the frames asked for (300 by default); reported are the median,
// the 99th percentile, the mean and the worst block's mean, and the ratio of the medians (a) / (b).
//
// Run under an X server, e.g.:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/<config>/bench/tumblemgr_bench_hud_frame [frames]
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
#include "TxCheckpoint.h"
#include "TxDominoSet.h"
#include "TxPlayerProfile.h"
#include "TxStockAssets.h"
#include "TxZelVideoModule.h"
#include "TxoUI.h"
#include "zelBenchReport.h"
#include "zelGameEngine.h"
#include "zelGameModule.h"
#include "zelOGLContext.h"
#include "zelOGLEngine.h"
#include "zelPlayer.h"
#include "zelVModel.h"
#include "zelVideoInit.h"

namespace
{

PolyVert Vertex(float x, float y, float u, float v)
{
    return PolyVert{VTriple{x, y, 0}, VTriple{0, 0, -1}, u, v, Color4{1, 1, 1, 1}};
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
    CTxoPlayerProfile* profile = bench.profile;

    auto* screen = new CZelGameModule(CZelString("MainPlay"));
    CZelGameInitParam init(&host, nullptr);
    host.AddGameModule(screen, &init, 0);

    auto* level = new CDominoSet();
    level->SetName("Cog Valley");
    for (const char* name : {"Ramp", "Gear", "Bell"})
    {
        auto* hint = new CTxHint();
        hint->SetName(name);
        hint->SetHint(TX_HINT_HINT);
        level->FileCameraPoint(hint);
        hint->Release();
    }
    profile->GetLevelRecordForSet(level)->AddClueBought("Gear");

    auto* hud = new CTxoUI();
    hud->Init(&init, screen);
    hud->Activate(nullptr, level);
    video->BindUnboundMaterials(context);
    CZelVModel* skin = hud->GetSkinModel();
    if (skin == nullptr)
    {
        std::fprintf(stderr, "the interface skin model did not load\n");
        return 1;
    }

    auto hudFrame = [&]
    {
        context->BeginRender();
        hud->Render();
        context->EndRender();
    };

    // The baseline: the parts the display draws, one state, HUD space set once.
    const char* const parts[] = {"TopBar",  "TopBar2",  "SideBar",   "SideBar2", "BottomBar", "BottomBar2",
                                 "Cyl",     "Plane01",  "Plane02",   "Box01",    "Box02",     "Domino",
                                 "HintTkn", "NavCtrls", "Clickable", "Help",     "Menu",      "First"};
    CZelVideoInterface direct(video);
    auto plainFrame = [&]
    {
        context->BeginRender();
        direct.gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
        direct.gfxLoadIdentity();
        direct.gfxOrtho(-4.1f, 4.1f, -3.1f, 3.1f, 0.1f, 1000.0f);
        direct.gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
        direct.gfxLoadIdentity();
        direct.gfxLookAt(0, 0, 10, 0, 0, 0, 0, 1, 0);
        direct.gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
        direct.gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
        for (const char* part : parts)
            direct.gfxRenderModelSubdivision(skin, part);
        direct.gfxMaterial(hud->GetButtonMaterial());
        for (int i = 0; i < 6; ++i)
        {
            const float x = 3.87f - 0.3f * float(i % 3);
            const float h = i < 3 ? 0.15f : 0.12f;
            const PolyVert quad[4] = {Vertex(x + h, -2.95f + h, 1, 1), Vertex(x - h, -2.95f + h, 0, 1),
                                      Vertex(x + h, -2.95f - h, 1, 0), Vertex(x - h, -2.95f - h, 0, 0)};
            direct.gfxDrawPolygon(ZEL_MESH_TRIANGLE_STRIP, 4, quad);
        }
        direct.gfxPrint(3.57f, -2.95f, 0.93f, "2", 0);
        direct.gfxAllIdentityTransforms(1);
        direct.gfxPrint(0.78f, 0.92f, 0, "0 / 0", 10);
        direct.gfxPrint(0.4f, 0.92f, 0, "1", 10);
        direct.gfxPrint(-0.96f, 0.92f, 0, "Cog Valley", 9);
        direct.gfxAllIdentityTransforms(0);
        context->EndRender();
    };
    auto emptyFrame = [&]
    {
        context->BeginRender();
        context->EndRender();
    };

    for (int i = 0; i < 20; ++i)
    {
        hudFrame();
        plainFrame();
        ReadOnePixel();
    }
    Stats display;
    Stats plain;
    Stats empty;
    while (static_cast<int>(display.frames.size()) < frames)
    {
        Block(display, hudFrame);
        Block(plain, plainFrame);
        Block(empty, emptyFrame);
    }

    zelBenchPrintf("HUD frame: %zu skin parts, 3 hint icons, 4 texts, %d x %d, %d frames each\n",
                   sizeof parts / sizeof parts[0], kWidth, kHeight, frames);
    Report("(a) the heads-up display", display);
    Report("(b) the same parts directly", plain);
    Report("(c) empty frame", empty);
    const double fixed = Percentile(empty.frames, 0.5);
    zelBenchPrintf("ratio of medians (a)/(b) %.2f (aim <= 1.5); above the empty frame %.2f\n",
                   Percentile(display.frames, 0.5) / Percentile(plain.frames, 0.5),
                   (Percentile(display.frames, 0.5) - fixed) / std::max(1e-9, Percentile(plain.frames, 0.5) - fixed));

    hud->Deactivate();
    hud->Destroy();
    delete hud;
    level->Release();
    screen->Destroy();
    return 0;
}
