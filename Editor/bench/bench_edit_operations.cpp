// What the recorded moves cost over the core's own calls, in the same run: a drag ended on 4,096
// selected dominoes (TransformObjects, recorded, not applied), then its undo and redo, against the
// same Transform calls made directly on the dominoes; and 1,000 drag-preview steps of
// SetMatrixIfSupported over 1,000 objects against direct SetMatrix calls. Each figure is the mean of
// the rounds with the slowest round beside it. Target: undo, redo and the previews within 1.5 x the
// direct calls.
// Run it from the optimised build without sanitizers:
//   build/release/bench/editor_bench_edit_operations [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "CEditorDoc.h"
#include "CScriptedEditorUi.h"
#include "EditorSettings.h"
#include "TumbleMgr.h"
#include "TxDomino.h"
#include "edit/EditOperations.h"
#include "levelfile/level_file_fixture.h"
#include "bench_environment.h"
#include "bench_timing.h"
#include "zelBenchReport.h"
#include "zelConfig.h"
#include "zelInit.h"

namespace
{
namespace fs = std::filesystem;
constexpr int kDominoes = 4096;
// Must not exceed kDominoes, because the previewed objects are the first ones of the domino list.
constexpr int kPreviewObjects = 1000;
constexpr int kPreviewSteps = 1000;
constexpr int kDefaultRounds = 5;
constexpr int kMoveType = 6;

using editor_bench::ReportRatio;
using editor_bench::TimeMs;
using editor_bench::Timing;

// Writes all 16 elements, so the caller may pass an uninitialised array. The offset goes into
// m[12], the first element of the fourth row; the other two offsets stay 0.
void Translation(float x, float m[16])
{
    static constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(m, kIdentity, sizeof(kIdentity));
    m[12] = x;
}
} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRounds;
    const editor_bench::ScratchEnvironment environment;
    int status = 0;
    {
        HeadlessVideo headless;
        TumbleMgr_Init();
        // The document is told editor mode 1 here, where the host's default would be 0.
        editor_bench::NullDocumentHost host(1);
        editor::CEditorDoc doc(&host);
        doc.NewLevel();
        {
            // The batch closes at the end of this block, before the dominoes are looked up by id.
            const DominoFilingBatch filing(*doc.GetLevel());
            for (int i = 0; i < kDominoes; ++i)
                if (AddBoxDomino(*doc.GetLevel(), 1.5f * static_cast<float>(i)) == nullptr)
                    return 1;
        }
        std::vector<CTxWorldObject*> dominoes;
        // Relies on the new level having numbered its dominoes from 1 without gaps.
        for (long id = 1; id <= kDominoes; ++id)
            dominoes.push_back(doc.GetLevel()->GetDomino(id));
        editor::CEditorEditState state;
        // Holds only pointers to the document, its level and the state, so all three have to
        // outlive the calls that use it.
        editor::EditContext context;
        context.doc = &doc;
        context.set = doc.GetLevel();
        context.state = &state;

        float delta[16];
        Translation(0.25f, delta);
        float back[16];
        Translation(-0.25f, back);
        Timing record, undo, redo, direct;
        for (int round = 0; round < rounds; ++round)
        {
            // Recording has to come first in the round: the undo and the redo that follow work on
            // the step it has just added.
            record.ms.push_back(
                TimeMs([&] { editor::TransformObjects(context, dominoes, delta, kMoveType, 1, false); }));
            undo.ms.push_back(TimeMs([&] { doc.Undo(); }));
            redo.ms.push_back(TimeMs([&] { doc.Redo(); }));
            // The baseline has one call per domino and no recording. Its list of times serves all
            // three ratios below.
            direct.ms.push_back(TimeMs([&] {
                for (CTxWorldObject* domino : dominoes)
                    domino->Transform(back, 1);
            }));
        }
        zelBenchPrintf("level of %d dominoes, %d rounds\n", kDominoes, rounds);
        ReportRatio("drag ended as a recorded transform", record, "direct transform of every domino", direct);
        ReportRatio("undo of the transform", undo, "direct transform of every domino", direct);
        ReportRatio("redo of the transform", redo, "direct transform of every domino", direct);

        const std::vector<CTxWorldObject*> previewed(dominoes.begin(), dominoes.begin() + kPreviewObjects);
        Timing preview, directPreview;
        for (int round = 0; round < rounds; ++round)
        {
            // Shared by both timed loops, which is harmless because each step fills the whole
            // matrix before using it.
            float m[16];
            // One round makes 1,000 x 1,000 = 1,000,000 calls, so a round of 5 ms means 5 ns per
            // call.
            preview.ms.push_back(TimeMs([&] {
                for (int step = 0; step < kPreviewSteps; ++step)
                {
                    // The offset comes from the step number and does not build up: it runs from 0
                    // at step 0 to 0.999 at step 999. Both loops build the matrix inside the timed
                    // part, so that cost weighs on each side.
                    Translation(0.001f * static_cast<float>(step), m);
                    // A result of 0 means the object did not take the matrix. The run then goes on
                    // and prints its figures, but ends with exit code 1.
                    for (CTxWorldObject* object : previewed)
                        if (editor::SetMatrixIfSupported(object, m, kMoveType, 1) == 0)
                            status = 1;
                }
            }));
            // The same steps, matrices and objects in the same order, without the support check
            // and the move type.
            directPreview.ms.push_back(TimeMs([&] {
                for (int step = 0; step < kPreviewSteps; ++step)
                {
                    Translation(0.001f * static_cast<float>(step), m);
                    for (CTxWorldObject* object : previewed)
                        object->SetMatrix(m, 1);
                }
            }));
        }
        zelBenchPrintf("%d preview steps over %d objects\n", kPreviewSteps, kPreviewObjects);
        ReportRatio("drag preview through the document", preview, "direct SetMatrix", directPreview);
        // The document closes its level while the manager still exists.
        doc.OnCloseDocument();
        TumbleMgr_Destroy();
    }
    return status;
}
