// What a cursor move costs the straight-row tool over a level of 4,096 smart-snappable dominoes
// with smart snapping on (the hover pick, the snap probe, the preview drawn over the headless
// driver and the status text), against the core's smart-snap probes alone for the same points
// (forward, then backward when forward finds nothing, as the tool probes), in the same run, and
// the same moves without the preview draw (the headless driver's share). The
// level is 64 rows of 64 dominoes 10 apart, rows 10 apart; the cursor visits 4,096 points halfway
// between neighbours, alternately in line with the row and beside it. Prints the mean and the worst window per move of each, and their ratio.
// Usage, from an optimised build without sanitizers (scripts/build style, ZEL_BUILD_TESTS=OFF):
//   taskset -c 2 build/release/bench/stockbars_bench_row_cursor
#include <vector>

#include "DominoTools.h"
#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxBenchWindows.h"
#include "TxDomino.h"
#include "TxZelVideoModule.h"
#include "editor/null_editor.h"
#include "zelVTestContext.h"
#include "zelVTestDriver.h"
#include "zelVideoInit.h"

namespace
{

using txbench::Print;
using txbench::Summary;
using txbench::Windows;

constexpr int kSide = 64;
constexpr float kRowGap = 10.0f;
// Dominoes in a row stand this far apart, so that a snap beside each has room.
constexpr float kDominoGap = 10.0f;

// A level that is its own domino world, as a loaded level is.
class BenchLevel : public CTxBasicDominoSet
{
public:
    CTxBasicDominoSet* GetDominoWorld() override { return this; }
};

class BenchEditor : public NullEditor
{
public:
    int IsCursorInView() override { return 1; }
    int IsSmartSnappingEnabled() override { return 1; }
    CTxBasicDominoSet* GetActiveDominoSet() override { return level; }
    std::uint32_t GetAllDominoCount() override { return kSide * kSide; }
    CTxButton* GetCurrentTool() override { return tool; }
    CTxBasicDominoSet* level = nullptr;
    CTxButton* tool = nullptr;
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
        const float m[16] = {1,
                             0,
                             0,
                             0,
                             0,
                             1,
                             0,
                             0,
                             0,
                             0,
                             1,
                             0,
                             kRowGap * static_cast<float>(n / kSide),
                             0,
                             kDominoGap * static_cast<float>(n % kSide),
                             1};
        matrices.insert(matrices.end(), m, m + 16);
    }
    T_ZELArray<CTxDomino*> made;
    level->AddDominoes(kSide * kSide, matrices.data(), &made, 0);
    for (ZELDWORD i = 0; i < made.GetSize(); ++i)
        made[i]->SetProperty("SmartSnappable", CTxVariant(1));

    // Points half a spacing past each domino, alternately beside the row and in line with it.
    std::vector<VTriple> points;
    for (int n = 0; n < kSide * kSide; ++n)
        points.push_back(VTriple{kRowGap * static_cast<float>(n / kSide) + ((n & 1) != 0 ? 1.5f : 0.0f), 0.0f,
                                 kDominoGap * (static_cast<float>(n % kSide) + 0.5f)});
    const double moves = static_cast<double>(points.size());

    {
        BenchEditor editor;
        editor.level = level;
        stockbars::CDominoRow row;
        editor.tool = &row;
        row.SetEditorModule(&editor);
        row.Editor_OnSelectedFromToolbar();

        int snapped = 0;
        char status[128];
        const Summary tool = Windows(moves, [&] {
            for (VTriple p : points)
            {
                row.Editor_SetWorldPosition(p);
                row.OnCursorOn(VDouble{0.0f, 0.0f}, &p);
                row.Render();
                int handled = 0;
                row.Editor_OnUpdateStatusBar(status, sizeof status, &handled);
                snapped += row.IsSnapped() ? 1 : 0;
            }
        });

        // The same moves without the preview draw: what the tool's own logic adds to the probes.
        int snappedUndrawn = 0;
        const Summary undrawn = Windows(moves, [&] {
            for (VTriple p : points)
            {
                row.Editor_SetWorldPosition(p);
                row.OnCursorOn(VDouble{0.0f, 0.0f}, &p);
                int handled = 0;
                row.Editor_OnUpdateStatusBar(status, sizeof status, &handled);
                snappedUndrawn += row.IsSnapped() ? 1 : 0;
            }
        });

        int found = 0;
        const Summary probe = Windows(moves, [&] {
            for (const VTriple& p : points)
            {
                const VTriple origin{p.x, p.y + stockbars::kSnapProbeHeight, p.z};
                SMARTSNAP_RESULT result{};
                int hit = level->SmartSnap(nullptr, origin, VTriple{0, 0, 1}, 0, 1, &result);
                if (!hit)
                    hit = level->SmartSnap(nullptr, origin, VTriple{0, 0, -1}, 0, 1, &result);
                found += hit;
            }
        });

        Print("row tool move", "move", tool);
        Print("move undrawn", "move", undrawn);
        Print("snap probes", "move", probe);
        zelBenchPrintf("tool / probes: %.2fx, undrawn / probes: %.2fx (snapped on %d and %d of %d moves per window; "
                       "probes found %d)\n",
                       tool.mean / probe.mean, undrawn.mean / probe.mean, snapped / txbench::kWindows,
                       snappedUndrawn / txbench::kWindows, static_cast<int>(moves), found / txbench::kWindows);

        row.SetEditorModule(nullptr);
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
