// The main viewport's handle drag and hover pick over the core's own calls, in the same run: a
// drag of 500 selected dominoes over 100 mouse moves (each move one preview of every dragged
// object, the end one recorded "Transform") against the same 500 matrix changes made directly
// through the core; the first pick after the end, which brings the moved dominoes' pick faces to
// where they stand (the end leaves that to it); and the hover pick per mouse move on a
// 4,096-domino level. Each figure is the mean of the rounds with the slowest round beside it.
// Target: a move and the end within 2 x the direct matrix changes.
// Run it from the optimised build without sanitizers:
//   build/bench/bench/editor_bench_viewport [rounds]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "CEditorDoc.h"
#include "CScriptedEditorUi.h"
#include "EditorSettings.h"
#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxDomino.h"
#include "ViewRules.h"
#include "ViewportDrag.h"
#include "bench_environment.h"
#include "bench_timing.h"
#include "edit/EditOperations.h"
#include "levelfile/level_file_fixture.h"
#include "zelBenchReport.h"
#include "zelConfig.h"
#include "zelInit.h"
#include "zelVFindPoly.h"

namespace
{
namespace fs = std::filesystem;
constexpr int kDragged = 500;
constexpr int kMoves = 100;
constexpr int kHoverLevel = 4096;
constexpr int kDefaultRounds = 5;
constexpr int kMoveZone = 1;
constexpr float kSpacing = 1.5f;

using editor_bench::ReportRatio;
using editor_bench::TimeMs;
using editor_bench::Timing;

// A ray straight down onto the row at x; 1 when it hits.
int PickDown(CTxBasicDominoSet& level, float x, std::uint32_t mask)
{
    CTxWorldObject* object = nullptr;
    ZelFindPolyResult found;
    return level.FindClosestObject(VTriple{x, 20, 0}, VTriple{0, -100, 0}, object, found, mask, 0, 0);
}

editor::Matrix16 Step(int move)
{
    return editor::TranslationMatrix({0.01f * static_cast<float>(move), 0, 0});
}

// A new level of count dominoes in a row; false when one could not be made.
bool FillLevel(editor::CEditorDoc& doc, int count)
{
    doc.NewLevel();
    const DominoFilingBatch filing(*doc.GetLevel());
    for (int i = 0; i < count; ++i)
        if (AddBoxDomino(*doc.GetLevel(), kSpacing * static_cast<float>(i)) == nullptr)
            return false;
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRounds;
    const editor_bench::ScratchEnvironment environment;
    {
        HeadlessVideo headless;
        TumbleMgr_Init();
        editor_bench::NullDocumentHost host(1);
        editor::CEditorDoc doc(&host);
        if (!FillLevel(doc, kDragged))
            return 1;
        editor::CEditorEditState state;
        editor::EditContext context;
        context.doc = &doc;
        context.set = doc.GetLevel();
        context.state = &state;
        editor::SelectAll(context);

        const std::uint32_t mask = editor::ComputePickMask(~0u, ~0u, false);
        const float movedTo = Step(kMoves)[12];
        Timing move, end, directMove, firstPick;
        int firstHits = 0;
        for (int round = 0; round < rounds; ++round)
        {
            editor::CHandleDrag drag;
            if (!drag.Begin(context))
                return 1;
            const std::vector<CTxWorldObject*> objects = drag.Objects();
            std::vector<editor::Matrix16> start;
            for (CTxWorldObject* object : objects)
            {
                editor::Matrix16 m{};
                std::copy(object->GetMatrix(), object->GetMatrix() + 16, m.begin());
                start.push_back(m);
            }
            move.ms.push_back(TimeMs([&] {
                                  for (int i = 1; i <= kMoves; ++i)
                                      drag.Update(Step(i).data(), kMoveZone);
                              }) /
                              kMoves);
            end.ms.push_back(TimeMs([&] { drag.End(context, Step(kMoves).data(), kMoveZone); }));
            firstPick.ms.push_back(TimeMs([&] { firstHits += PickDown(*doc.GetLevel(), movedTo, mask); }));
            doc.Undo();
            // The same matrix changes straight through the core.
            directMove.ms.push_back(TimeMs([&] {
                                        for (int i = 1; i <= kMoves; ++i)
                                        {
                                            const editor::Matrix16 step = Step(i);
                                            for (std::size_t k = 0; k < objects.size(); ++k)
                                            {
                                                editor::Matrix16 m =
                                                    editor::MultiplyMatrices(start[k].data(), step.data());
                                                objects[k]->SetMatrix(m.data(), 0);
                                            }
                                        }
                                    }) /
                                    kMoves);
            for (std::size_t k = 0; k < objects.size(); ++k)
                objects[k]->SetMatrix(start[k].data(), 1);
        }
        zelBenchPrintf("%d selected dominoes, %d moves, %d rounds\n", kDragged, kMoves, rounds);
        ReportRatio("handle-drag move", move, "direct matrix changes per move", directMove, 3);
        ReportRatio("handle-drag end with its Transform", end, "direct matrix changes per move", directMove, 3);
        zelBenchPrintf("first pick after the end, bringing the moved faces up to date: %.3f ms (worst %.3f ms), %d of "
                       "%d hit\n",
                       firstPick.Mean(), firstPick.Worst(), firstHits, rounds);

        if (!FillLevel(doc, kHoverLevel))
            return 1;
        Timing hover;
        int hits = 0;
        for (int round = 0; round < rounds; ++round)
            hover.ms.push_back(TimeMs([&] {
                                   // A ray down onto the row, sweeping along it.
                                   for (int i = 0; i < kMoves; ++i)
                                       hits += PickDown(*doc.GetLevel(),
                                                        kSpacing * static_cast<float>(i * kHoverLevel / kMoves), mask);
                               }) /
                               kMoves);
        zelBenchPrintf("hover pick per move on %d dominoes: %.3f ms (worst %.3f ms), %d of %d moves hit\n", kHoverLevel,
                       hover.Mean(), hover.Worst(), hits, kMoves * rounds);
        doc.OnCloseDocument();
        TumbleMgr_Destroy();
    }
    return 0;
}
