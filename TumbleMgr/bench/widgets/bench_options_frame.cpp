// Frame time of the options screen's interface against the same rectangles and texts drawn
// directly, in the same run.
//
// The four options pages (Game, Controls, Video, Audio) are all shown at once with their tab,
// OK and Cancel buttons, 1024 x 768, through the OpenGL driver:
//   (a) the windows: the screen's Render, every window in its render bracket;
//   (b) the baseline: one chamfered rectangle per window at its place on the screen and the same
//       texts, drawn straight through the video context with identity matrices;
//   (c) an empty frame, the fixed cost both include;
//   (d) the baseline's rectangles without its texts, which shows what the texts cost.
// A frame ends when one pixel has been read back. After a warm-up the two take turns in blocks
// of 50 frames until each has the frames asked for (300 by default); reported are the median,
// the 99th percentile, the mean and the worst block's mean, and the ratio of the medians (a) / (b).
//
// Run under an X server, e.g.:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/<config>/bench/tumblemgr_bench_options_frame [frames]
#include <GL/gl.h>
#include <GL/glx.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../TxBenchGLFrames.h"
#include "TxoOptionsPage.h"
#include "zelBenchReport.h"
#include "zelConfig.h"
#include "zelGameEngine.h"
#include "zelGameModule.h"
#include "zelOGLContext.h"
#include "zelOGLEngine.h"
#include "zelVideoInit.h"

namespace
{

class BenchHost : public CZelGameEngine
{
public:
    ~BenchHost() override { ShutdownInternalDependencies(); }
    void Run() override {}
    EZelKeyboardState GetActiveKeyboardModifiers() override { return ZEL_KEYSTATE_NONE; }
    void GetSupportedDisplayModes(T_ZELArray<CZelString*>& modes) override
    {
        for (const char* mode : {"800x600:32@60", "1024x768:32@60", "1024x768:32@75", "1280x1024:32@60"})
            modes.Add(new CZelString(mode));
    }
    CZelString GetCurrentDisplayMode() override { return CZelString("1024x768:32@60"); }
    void SetVideo(CZelVideoEngine* engine) { m_pVideoEngine = engine; }
    using CZelGameEngine::ShutdownInternalDependencies;
};

// What the baseline draws for one window: its rectangle on the screen and its texts.
struct Plain
{
    VRectangle rect;
    Color4 colour;
    std::vector<std::string> texts;
};

std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

void Collect(CZelGameWnd* window, std::vector<Plain>& out)
{
    auto* wnd = dynamic_cast<CTxoWnd*>(window);
    if (wnd == nullptr)
        return;
    Plain plain;
    VDouble a{-1.0f, -1.0f};
    VDouble b{1.0f, 1.0f};
    wnd->ClientToScreen(a);
    wnd->ClientToScreen(b);
    plain.rect = VRectangle{a.x, b.y, b.x, a.y};
    plain.colour = wnd->GetBackColor();
    if (auto* text = dynamic_cast<CTxoStaticWnd*>(wnd))
        plain.texts = {text->GetText().GetString(), text->GetText().GetString()};
    else if (auto* button = dynamic_cast<CTxoButtonWnd*>(wnd))
        plain.texts = {button->GetCaption().GetString(), button->GetCaption().GetString()};
    else if (auto* combo = dynamic_cast<CTxoComboWnd*>(wnd))
        plain.texts = {combo->GetItemText(combo->GetCurSel()).GetString()};
    else if (auto* slider = dynamic_cast<CTxoSliderWnd*>(wnd))
        plain.texts = {Number(slider->GetMinimum()), Number(slider->GetMaximum()), Number(slider->GetValue())};
    else if (auto* box = dynamic_cast<CTxoCheckboxWnd*>(wnd); box != nullptr && box->GetCheck())
        plain.texts = {"X"};
    out.push_back(plain);
    T_ZELArray<CZelGameWnd*> children;
    window->GetChildren(children);
    for (ZELDWORD i = 0; i < children.GetSize(); ++i)
        Collect(children[i], out);
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(kBlock, std::atoi(argv[1]) / kBlock * kBlock) : 300;
    char folder[] = "/tmp/txoptionsbench.XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return 1;
    setenv("XDG_CONFIG_HOME", folder, 1);
    zelSetDefaultUserPath("txoptionsbench", "tumblix.ini");
    if (!MakeGLContext())
        return 1;

    zelVideoInit();
    auto* video = new CZelVOpenGLEngine();
    video->Init();
    CZelVContext* context = video->CreateContext(nullptr);
    video->SetContext(context);
    video->BindUnboundMaterials(context);
    context->SetViewport(0, 0, kWidth, kHeight);

    BenchHost host;
    host.SetVideo(video);
    host.SetRenderWidth(kWidth);
    host.SetRenderHeight(kHeight);
    auto* screen = new CZelGameModule(CZelString("Options"));
    CZelGameInitParam init(&host, nullptr);
    host.AddGameModule(screen, &init, 0);

    // The options screen's tabs and buttons, and its four pages, all shown.
    const char* const tabs[] = {"Game", "Controls", "Video", "Audio"};
    std::vector<CTxoButtonWnd*> tabButtons;
    for (int i = 0; i < 4; ++i)
    {
        const float x = -0.95f + 0.3f * static_cast<float>(i);
        auto* tab = new CTxoButtonWnd(CZelString(tabs[i]), 74, VRectangle{x, 0.72f, x + 0.28f, 0.82f}, nullptr, screen);
        screen->AddWindow(tab);
        tabButtons.push_back(tab);
    }
    for (const auto& [caption, x] : {std::pair{"OK", 0.4f}, std::pair{"Cancel", 0.7f}})
        screen->AddWindow(
            new CTxoButtonWnd(CZelString(caption), 39, VRectangle{x, -0.75f, x + 0.25f, -0.62f}, nullptr, screen));
    std::vector<CTxoOptionsPage*> pages = {
        new CTxoGameOptions(screen, tabButtons[0]), new CTxoControlOptions(screen, tabButtons[1]),
        new CTxoVideoOptions(screen, tabButtons[2]), new CTxoAudioOptions(screen, tabButtons[3])};
    for (CTxoOptionsPage* page : pages)
    {
        page->Load();
        page->SetVisible(1);
    }

    std::vector<Plain> plain;
    for (ZELDWORD i = 0; i < screen->GetWindows().GetSize(); ++i)
        Collect(screen->GetWindows()[i], plain);
    std::size_t textCount = 0;
    for (const Plain& p : plain)
        textCount += p.texts.size();

    auto windowsFrame = [&]
    {
        context->BeginRender();
        screen->Render();
        context->EndRender();
    };
    bool withTexts = true;
    auto plainFrame = [&]
    {
        context->BeginRender();
        context->SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
        context->IdentityTransform();
        context->SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
        context->IdentityTransform();
        context->SrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
        context->DstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
        for (const Plain& p : plain)
        {
            context->SetMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, p.colour.r, p.colour.g, p.colour.b,
                                      p.colour.a);
            context->DrawChamferedRectangle(VDouble{p.rect.x1, p.rect.y1}, VDouble{p.rect.x2, p.rect.y2}, 0.0f, 0.01f,
                                            0.01f);
            context->SetMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1, 1, 1, 1);
            for (const std::string& text : withTexts ? p.texts : std::vector<std::string>{})
                context->Print((p.rect.x1 + p.rect.x2) * 0.5f, (p.rect.y1 + p.rect.y2) * 0.5f, -0.5f, text.c_str(), 0);
        }
        context->EndRender();
    };

    auto emptyFrame = [&]
    {
        context->BeginRender();
        context->EndRender();
    };

    for (int i = 0; i < 20; ++i)
    {
        windowsFrame();
        plainFrame();
        ReadOnePixel();
    }
    Stats windows;
    Stats direct;
    Stats empty;
    Stats rectangles;
    while (static_cast<int>(windows.frames.size()) < frames)
    {
        Block(windows, windowsFrame);
        Block(direct, plainFrame);
        Block(empty, emptyFrame);
        withTexts = false;
        Block(rectangles, plainFrame);
        withTexts = true;
    }

    zelBenchPrintf("options frame: %zu windows, %zu texts, %d x %d, %d frames each\n", plain.size(), textCount, kWidth,
                   kHeight, frames);
    Report("(a) windows through the tree", windows);
    Report("(b) direct rectangles, texts", direct);
    Report("(c) empty frame", empty);
    Report("(d) direct rectangles only", rectangles);
    const double fixed = Percentile(empty.frames, 0.5);
    zelBenchPrintf("ratio of medians (a)/(b) %.2f (aim <= 1.5); above the empty frame %.2f\n",
                   Percentile(windows.frames, 0.5) / Percentile(direct.frames, 0.5),
                   (Percentile(windows.frames, 0.5) - fixed) / std::max(1e-9, Percentile(direct.frames, 0.5) - fixed));

    for (CTxoOptionsPage* page : pages)
        delete page;
    screen->Destroy();
    host.ShutdownInternalDependencies();
    video->DestroyContext(context);
    video->Destroy();
    video->Release();
    zelVideoDestroy();
    std::filesystem::remove_all(folder);
    return 0;
}
