// What a cursor move costs the box tool while it stretches its rectangle over a level of 4,096
// dominoes (the editor's pick under the cursor, the tool's move with its ray onto the base, the
// outline drawn over the headless driver, the status text) against the pick alone for the same
// points, in the same run, and the same moves without the outline draw (the headless driver's
// share); and what handing over the nine toolbars costs (LoadToolbars with its
// pictures, then unloading) against making and releasing the same tools without pictures.
// The level is 64 rows of 64 dominoes 10 apart; the camera looks straight down, and the cursor
// visits 4,096 points over the level. Prints the mean and the worst window of each, and the ratios.
// Usage, from an optimised build without sanitizers (scripts/build style, ZEL_BUILD_TESTS=OFF):
//   taskset -c 2 build/release/bench/stockbars_bench_box_cursor
#include <vector>

#include "ShapeTools.h"
#include "StockbarsEntry.h"
#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxBenchWindows.h"
#include "TxDomino.h"
#include "TxZelVideoModule.h"
#include "editor/null_editor.h"
#include "zelVTestContext.h"
#include "zelVTestDriver.h"
#include "zelVideoInit.h"
#include "zelVFindPoly.h"

namespace
{

using txbench::Print;
using txbench::Summary;
using txbench::Windows;

constexpr int kSide = 64;
constexpr float kGap = 10.0f;
constexpr float kViewScale = 320.0f;
constexpr float kEyeHeight = 200.0f;
constexpr int kToolbarRounds = 20;

class BenchLevel : public CTxBasicDominoSet
{
public:
    CTxBasicDominoSet* GetDominoWorld() override { return this; }
};

// The editor's side of a move: the camera's ray and the pick along it through the level.
class BenchEditor : public NullEditor
{
public:
    VTriple GetEyeByViewportPos(const VDouble& p) override
    {
        return VTriple{p.x * kViewScale, kEyeHeight, -p.y * kViewScale};
    }
    VTriple GetDirectionByViewportPos(const VDouble&) override { return VTriple{0.0f, -1.0f, 0.0f}; }
    VDouble GetCursorViewportPos() override { return cursor; }
    int GetHelperPlane(float* a, float* b, float* c, float* d) override
    {
        *a = 0.0f;
        *b = 1.0f;
        *c = 0.0f;
        *d = 0.0f;
        return 0;
    }
    CTxWorldObject* FindClosestObject(float x, float y, float* hit, std::uint32_t flags) override
    {
        CTxWorldObject* found = nullptr;
        ZelFindPolyResult result;
        const VDouble p{x, y};
        if (level->FindClosestObject(GetEyeByViewportPos(p), GetDirectionByViewportPos(p), found, result,
                                     TX_HINT_DOMINO, 0, 0))
            return found;
        return nullptr;
    }
    int AddToolbar(CTxToolbar* toolbar, int) override
    {
        toolbars.push_back(toolbar);
        return 0;
    }
    CTxToolbar* RemoveToolbar(int index) override
    {
        if (index < 0 || index >= static_cast<int>(toolbars.size()))
            return nullptr;
        CTxToolbar* toolbar = toolbars[static_cast<std::size_t>(index)];
        toolbars.erase(toolbars.begin() + index);
        return toolbar;
    }
    int GetToolbarCount() override { return static_cast<int>(toolbars.size()); }

    CTxBasicDominoSet* level = nullptr;
    VDouble cursor{0.0f, 0.0f};
    std::vector<CTxToolbar*> toolbars;
};

} // namespace

int main()
{
    zelVideoInit();
    auto* engine = new CZelVTestEngine();
    auto* context = static_cast<CZelVTestContext*>(engine->CreateContext(nullptr));
    engine->SetContext(context);
    auto* video = new CTxZelVideoModule(engine);
    TumbleMgr_SetVideoModule(video);

    auto* level = new BenchLevel();
    level->LoadEmptyDominoSet();
    std::vector<float> matrices;
    for (int n = 0; n < kSide * kSide; ++n)
    {
        float m[16] = {};
        m[0] = m[5] = m[10] = m[15] = 1.0f;
        m[12] = kGap * static_cast<float>(n / kSide);
        m[14] = kGap * static_cast<float>(n % kSide);
        matrices.insert(matrices.end(), m, m + 16);
    }
    T_ZELArray<CTxDomino*> made;
    level->AddDominoes(kSide * kSide, matrices.data(), &made, 0);

    // Viewport points over the level (x to world x, -y to world z), a quarter of them on dominoes.
    std::vector<VDouble> points;
    for (int n = 0; n < kSide * kSide; ++n)
        points.push_back(VDouble{(kGap * static_cast<float>(n / kSide) + ((n & 3) == 0 ? 0.0f : 4.0f)) / kViewScale,
                                 -(kGap * static_cast<float>(n % kSide)) / kViewScale});
    const double moves = static_cast<double>(points.size());

    {
        BenchEditor editor;
        editor.level = level;
        stockbars::CPrimAddBox box;
        box.SetEditorModule(&editor);
        box.Editor_OnSelectedFromToolbar();
        // Into the stretching phase: a press at the level's corner, then away from it.
        VTriple world{0.0f, 0.0f, 0.0f};
        box.Editor_SetWorldPosition(world);
        box.OnBtnDown(TXCMD_LEFT, VDouble{0.0f, 0.0f}, &world);
        box.OnCursorOn(VDouble{0.5f, -0.5f}, &world);

        int picked = 0;
        char status[128];
        const Summary tool = Windows(moves, [&] {
            for (const VDouble& p : points)
            {
                editor.cursor = p;
                CTxWorldObject* under = editor.FindClosestObject(p.x, p.y, nullptr, stockbars::kRectanglePickFlags);
                picked += under != nullptr ? 1 : 0;
                VTriple at{p.x * kViewScale, 0.0f, -p.y * kViewScale};
                box.Editor_SetWorldObject(under);
                box.Editor_SetWorldPosition(at);
                box.OnCursorOn(p, &at);
                box.Render();
                int handled = 0;
                box.Editor_OnUpdateStatusBar(status, sizeof status, &handled);
            }
        });
        // The same moves without the outline draw: the headless driver's share apart.
        const Summary undrawn = Windows(moves, [&] {
            for (const VDouble& p : points)
            {
                editor.cursor = p;
                CTxWorldObject* under = editor.FindClosestObject(p.x, p.y, nullptr, stockbars::kRectanglePickFlags);
                VTriple at{p.x * kViewScale, 0.0f, -p.y * kViewScale};
                box.Editor_SetWorldObject(under);
                box.Editor_SetWorldPosition(at);
                box.OnCursorOn(p, &at);
                int handled = 0;
                box.Editor_OnUpdateStatusBar(status, sizeof status, &handled);
            }
        });
        int pickedAlone = 0;
        const Summary pick = Windows(moves, [&] {
            for (const VDouble& p : points)
                pickedAlone +=
                    editor.FindClosestObject(p.x, p.y, nullptr, stockbars::kRectanglePickFlags) != nullptr ? 1 : 0;
        });
        Print("box tool move", "move", tool);
        Print("move undrawn", "move", undrawn);
        Print("pick alone", "move", pick);
        zelBenchPrintf("box move / pick: %.2fx, undrawn / pick: %.2fx (target within 1.5x; still stretching: %d; picks "
                       "that hit %d and %d "
                       "of %d per window)\n",
                       tool.mean / pick.mean, undrawn.mean / pick.mean, box.GetBoxPhase() == 2 ? 1 : 0,
                       picked / txbench::kWindows, pickedAlone / txbench::kWindows, static_cast<int>(moves));
        box.SetEditorModule(nullptr);

        // Handing over the toolbars against the same tools made and released without pictures.
        const Summary load = Windows(kToolbarRounds, [&] {
            for (int r = 0; r < kToolbarRounds; ++r)
            {
                stockbars::LoadDefaultToolbars(&editor);
                stockbars::UnloadDefaultToolbars(&editor);
            }
        });
        const Summary bare = Windows(kToolbarRounds, [&] {
            for (int r = 0; r < kToolbarRounds; ++r)
                for (const stockbars::ToolbarLayout& layout : stockbars::DefaultToolbars())
                    for (const stockbars::ToolbarSlot& slot : layout.slots)
                        if (slot.make != nullptr)
                            slot.make()->Release();
        });
        Print("LoadToolbars", "load", load);
        Print("bare tools", "load", bare);
        zelBenchPrintf("LoadToolbars / bare tools: %.2fx\n", load.mean / bare.mean);
    }
    level->Unload();
    level->Release();
    TumbleMgr_SetVideoModule(nullptr);
    video->Release();
    engine->SetContext(nullptr);
    engine->DestroyContext(context);
    engine->Destroy();
    engine->Release();
    zelVideoDestroy();
    return 0;
}
