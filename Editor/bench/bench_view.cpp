// What the 3D view costs per frame over the engine's own draw of the same scene, in the same run,
// on a level of 4,096 dominoes under the test's X server (Xvfb with llvmpipe): the view in one
// pane and in four panes while the camera orbits (a fixed path of 200 frames), against the level
// drawn through the driver with the same camera and nothing of the editor (no reference planes,
// handles, labels or strips). Each figure: median, 99th percentile and the worst window of 20
// frames. Then the cost of the domino numbers overlay, and of one hover (pick plus status bar).
// Target: the one-pane view within 1.5 x the engine's frame with numbers off.
// Run it from the optimised build without sanitizers, on an X server:
//   DISPLAY=:N build/release/bench/editor_bench_view [frames]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include "CEditorView.h"
#include "CEditorViewport.h"
#include "CScriptedEditorUi.h"
#include "EditorSettings.h"
#include "EditorShared.h"
#include "TumbleMgr.h"
#include "TxDomino.h"
#include "TxDominoSet.h"
#include "TxStream.h"
#include "TxZelVideoModule.h"
#include "bench_environment.h"
#include "bench_timing.h"
#include "levelfile/level_file_fixture.h"
#include "zelBenchReport.h"
#include "zelConfig.h"
#include "zelInit.h"
#include "zelMemory.h"
#include "zelOGLEngine.h"
#include "zelVContext.h"
#include "zelVModel.h"
#include "zelVideoInit.h"

namespace
{
namespace fs = std::filesystem;
using editor::CEditorView;
using editor::CEditorViewport;

constexpr int kDominoes = 4096;
constexpr int kDefaultFrames = 200;
constexpr int kWindowFrames = 20;
constexpr int kWidth = 800;
constexpr int kHeight = 600;
// Dominoes stand in one row, this far apart; the camera looks at the middle of it.
constexpr float kSpacing = 1.5f;

class BenchFrame : public editor::IEditorViewFrame
{
public:
    CEditorViewport* GetViewActiveViewport() override { return viewport.get(); }
    CZelVideoEngine* GetViewVideoEngine() override { return engine; }
    bool IsViewPlaying() override { return false; }
    CTxButton* GetViewCurrentTool() override { return nullptr; }
    void RunViewCommand(std::uint32_t) override {}
    void SetViewStatusPane(int pane, const std::string& text) override
    {
        if (pane == 1 && !text.empty())
            ++coordinatesShown;
    }
    float GetViewSnapStep() override { return 0.0f; }
    bool IsViewItemChecked(std::uint32_t) override { return true; }
    std::unique_ptr<CEditorViewport> viewport = std::make_unique<CEditorViewport>("Main");
    CZelVideoEngine* engine = nullptr;
    int coordinatesShown = 0;
};

struct Figures
{
    double median = 0, p99 = 0, worstWindow = 0;
};

Figures Summarise(const std::vector<double>& ms)
{
    Figures f;
    if (ms.empty())
        return f;
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    f.median = sorted[sorted.size() / 2];
    f.p99 = sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
    for (std::size_t i = 0; i + kWindowFrames <= ms.size(); ++i)
    {
        double sum = 0;
        for (std::size_t j = i; j < i + kWindowFrames; ++j)
            sum += ms[j];
        f.worstWindow = std::max(f.worstWindow, sum / kWindowFrames);
    }
    return f;
}

void Report(const char* what, const Figures& f, const Figures& baseline)
{
    zelBenchPrintf("%s: median %.2f ms, p99 %.2f ms, worst window %.2f ms; ratio %.2f x the engine's median\n", what,
                   f.median, f.p99, f.worstWindow, f.median / std::max(baseline.median, 1e-9));
}

// The orbit's attitude at frame i of n: once round, tilting a little.
VTriple Orbit(int i, int n)
{
    const float turn = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
    return VTriple{turn, 0.3f * std::sin(turn), 0};
}

void Pump()
{
    wxTheApp->Yield(true);
}
} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(kWindowFrames, std::atoi(argv[1])) : kDefaultFrames;
    const editor_bench::ScratchEnvironment environment;
    int wxArgc = 1;
    char name[] = "editor_bench_view";
    char* wxArgv[] = {name, nullptr};
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(wxArgc, wxArgv) || !wxTheApp->CallOnInit())
    {
        std::fprintf(stderr, "editor_bench_view needs an X server (DISPLAY)\n");
        return 1;
    }
    zelVideoInit();
    auto* engine = new CZelVOpenGLEngine();
    engine->Init();
    auto* video = new CTxZelVideoModule(engine);
    TumbleMgr_SetVideoModule(video);
    TumbleMgr_Init();
    {
        // Built in a row 1.5 apart, then saved and loaded back, so that the level is what a file
        // gives: its domino model partitioned and its octree built.
        CDominoSet* level = nullptr;
        {
            auto* built = new CDominoSet();
            {
                const DominoFilingBatch filing(*built);
                for (int i = 0; i < kDominoes; ++i)
                    if (AddBoxDomino(*built, kSpacing * static_cast<float>(i)) == nullptr)
                        return 1;
            }
            void* buffer = nullptr;
            ZELDWORD size = 0;
            if (built->SaveToBuffer(&buffer, &size, nullptr) != 0)
                return 1;
            built->Release();
            CTxMemoryStream stream(buffer, size, 0);
            level = dynamic_cast<CDominoSet*>(TumbleMgr_Load(&stream, size, nullptr, 0));
            zelFree(buffer);
            if (level == nullptr || level->GetAllDominoCount() != kDominoes)
                return 1;
        }
        TumbleMgr_SetActiveDominoSet(level);
        editor::SetVisibleObjectKinds(0xFFFFFFFFu);
        // Picking hits what is shown and pickable: everything here.
        editor::SetViewDisplayFlags(0xFFFFFFFFu);

        BenchFrame frame;
        frame.engine = engine;
        auto* top = new wxFrame(nullptr, wxID_ANY, "bench");
        auto* view = new CEditorView(top, frame);
        top->SetClientSize(kWidth, kHeight);
        top->Show();
        for (int tries = 0; tries < 500 && !view->HasRenderContext(); ++tries)
        {
            view->Refresh(false);
            view->Update();
            Pump();
        }
        if (!view->HasRenderContext())
        {
            std::fprintf(stderr, "no render context\n");
            return 1;
        }
        editor::CCamera* camera = frame.viewport->GetCamera(editor::kProjectionPane);
        camera->SetCenter(VTriple{kSpacing * kDominoes / 2, 0, 0}, 0);
        camera->SetDirection(VTriple{0, -80, -160}, 1);

        auto paintView = [&](int panes) {
            frame.viewport->SetVisiblePaneCount(panes);
            std::vector<double> ms;
            for (int i = 0; i < frames; ++i)
            {
                camera->SetAttitude(Orbit(i, frames), 1);
                ms.push_back(editor_bench::TimeMs([&] {
                    view->Refresh(false);
                    view->Update();
                    engine->GetContext()->Flush(nullptr);
                }));
            }
            return Summarise(ms);
        };
        // The engine's own frame: the same context, camera and level, no editor drawing.
        auto paintEngine = [&] {
            frame.viewport->SetVisiblePaneCount(1);
            CZelVContext* context = view->GetRenderContext();
            auto* display = wxGetX11Display();
            std::vector<double> ms;
            for (int i = 0; i < frames; ++i)
            {
                camera->SetAttitude(Orbit(i, frames), 1);
                ms.push_back(editor_bench::TimeMs([&] {
                    engine->SetContext(context, display);
                    context->BeginRender();
                    context->SetViewport(0, 0, kWidth, kHeight);
                    context->Clear(7);
                    camera->UpdateViewportSize();
                    camera->Look();
                    TumbleMgr_SetDrawFlags(0x3);
                    TumbleMgr_Render();
                    context->Flush(nullptr);
                    context->EndRender(display);
                }));
            }
            return Summarise(ms);
        };

        const Figures engineFrame = paintEngine();
        zelBenchPrintf("engine's own frame, %d dominoes: median %.2f ms, p99 %.2f ms, worst window %.2f ms\n",
                       kDominoes, engineFrame.median, engineFrame.p99, engineFrame.worstWindow);
        const Figures onePane = paintView(1);
        Report("view, one pane", onePane, engineFrame);
        const Figures fourPanes = paintView(4);
        Report("view, four panes", fourPanes, engineFrame);
        editor::WriteEditorDWord("DisplayNumbers", 1);
        const Figures numbers = paintView(1);
        editor::WriteEditorDWord("DisplayNumbers", 0);
        Report("view, one pane with domino numbers", numbers, engineFrame);
        zelBenchPrintf("domino numbers overlay: %.2f ms per frame\n", numbers.median - onePane.median);

        // Hover: a pick and the status bar for a mouse move, over a sweep of the window.
        frame.viewport->SetVisiblePaneCount(1);
        camera->SetAttitude(VTriple{0, 0, 0}, 1);
        view->Refresh(false);
        view->Update();
        std::vector<double> hover;
        for (int i = 0; i < frames; ++i)
        {
            // Round the middle of the window, where the rows of dominoes stand.
            const int x = kWidth / 2 - 100 + (i * 37) % 200, y = kHeight / 2 - 60 + (i * 53) % 120;
            hover.push_back(editor_bench::TimeMs([&] { view->UpdateStatusBar(x, y, nullptr, nullptr); }));
        }
        const Figures hoverFigures = Summarise(hover);
        zelBenchPrintf("hover sweep: %d of %d moves over a domino\n", frame.coordinatesShown, frames);
        zelBenchPrintf("hover (pick and status bar): median %.3f ms, p99 %.3f ms, worst window %.3f ms\n",
                       hoverFigures.median, hoverFigures.p99, hoverFigures.worstWindow);

        view->DetachFromFrame();
        top->Destroy();
        Pump();
        TumbleMgr_SetActiveDominoSet(nullptr);
        TumbleMgr_DestroyObject(level);
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    TumbleMgr_SetVideoModule(nullptr);
    video->Release();
    engine->Destroy();
    engine->Release();
    zelVideoDestroy();
    return 0;
}
