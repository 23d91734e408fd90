// What the main frame's rules cost on a level of 4,096 dominoes, all selected, with nine plug-in
// toolbars of 30 tools each shown: the idle update pass (every frame update rule and the enable
// state of every button of the nine toolbars) against reading the same states directly (the
// selection once, each button's flag), and one document-change notice of flag 2 through the
// dispatcher (which rebuilds an outline of the level's objects) against rebuilding that outline
// alone. Each figure is the mean of the rounds with the slowest round beside it. Target: both
// within 1.5 x their baseline.
// Run it from the optimised build without sanitizers:
//   build/release/bench/editor_bench_frame [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CDocChangeDispatcher.h"
#include "CEditorFrameModel.h"
#include "CScriptedEditorUi.h"
#include "CTxTreeModel.h"
#include "EditorFrameRules.h"
#include "EditorSelection.h"
#include "EditorSettings.h"
#include "TumbleMgr.h"
#include "TxButton.h"
#include "TxDomino.h"
#include "TxMaterial.h"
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
// Nine bars of 30 tools make 270 buttons to visit in each pass. The printed label spells out 9, 30
// and 4096 as text, so it has to be changed along with these constants.
constexpr int kToolbars = 9;
constexpr int kToolsPerToolbar = 30;
constexpr int kDefaultRounds = 200;

using editor_bench::ReportRatio;
using editor_bench::TimeMs;
using editor_bench::Timing;

// What the frame model calls back into. Only MakeEditorToolbar does any work; the other calls are
// empty or return null, so no interface work enters the figures.
class Actions : public editor::IEditorFrameActions
{
public:
    editor::CTxEditorToolBarModel* MakeEditorToolbar(
        CTxToolbar* core, const editor::CTxEditorToolBarModel::CommandSource& nextId) override
    {
        // The vector owns the toolbar model and the caller gets a plain pointer. That pointer
        // stays valid when the vector grows, because only the unique_ptr moves and not the model
        // it owns.
        made.push_back(std::make_unique<editor::CTxEditorToolBarModel>());
        made.back()->CreateFromToolbar(core, nextId, nullptr);
        return made.back().get();
    }
    void ShowToolbar(editor::CTxEditorToolBarModel*) override {}
    void SetSwitcherTabs(const std::vector<std::string>&, int) override {}
    void RunFrameCommand(std::uint32_t) override {}
    void RefreshViews() override {}
    void Log(int, const std::string&) override {}
    void WriteSmartSnapping(int) override {}
    CTxEditorModule* GetModuleForTools() override { return nullptr; }
    void FocusView() override {}
    void SetModuleCursor(int) override {}
    void ResetToolDisplayMasks() override {}
    // Main declares the Actions object before the frame model, so these toolbar models are
    // destroyed after it.
    std::vector<std::unique_ptr<editor::CTxEditorToolBarModel>> made;
};

// The outline as the sidebar rebuilds it: one row per object.
class OutlineSheets : public editor::IEditorSidebarSheets
{
public:
    // Keeps a reference and no copy, so the caller's vector must outlive the sheets; a temporary
    // must not be passed.
    explicit OutlineSheets(const std::vector<CTxWorldObject*>& objects) : m_objects(objects) {}
    bool HasSheets() override { return true; }
    void UpdateAllSheets() override { Rebuild(); }
    void UpdateOutlineMarks() override {}
    void UpdateProperties() override {}
    void UpdateTransform() override {}
    void AddOutlineRow(CTxWorldObject*) override {}
    void RemoveOutlineRow(CTxWorldObject*) override {}
    void RedrawSidebar() override {}
    // Builds a new tree on each call, so no round profits from rows left by an earlier one. An
    // object without a name gets an empty label, because a null pointer is replaced before the
    // insertion.
    void Rebuild()
    {
        editor::CTxTreeModel model(1);
        editor::CTxTreeItem* root = model.InsertItem("Dominoes", nullptr, nullptr);
        for (CTxWorldObject* object : m_objects)
            model.InsertItem(object->GetName() != nullptr ? object->GetName() : "", object, root);
        // Expanded before the rows are counted, so that the count is taken with the root open.
        model.Expand(root);
        rows += static_cast<std::size_t>(model.GetRowCount());
    }
    // Adds up over the notices and the direct rebuilds alike, and joins the checksum at the end.
    std::size_t rows = 0;

private:
    const std::vector<CTxWorldObject*>& m_objects;
};

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRounds;
    const editor_bench::ScratchEnvironment environment;
    // Collects what the timed loops read and is printed at the end. Without a visible use of the
    // results, the optimiser could drop the reads being measured.
    std::size_t checksum = 0;
    {
        HeadlessVideo headless;
        TumbleMgr_Init();
        CTxBasicDominoSet* level = TumbleMgr_CreateDominoSet();
        std::vector<CTxWorldObject*> objects;
        {
            const DominoFilingBatch filing(*level);
            for (int i = 0; i < kDominoes; ++i)
            {
                CTxDomino* domino = AddBoxDomino(*level, 1.5f * static_cast<float>(i));
                if (domino == nullptr)
                    return 1;
                // Every domino is selected, so the selection queries in both figures work on all
                // 4,096.
                domino->Select(1);
                objects.push_back(domino);
            }
        }

        Actions actions;
        editor::CEditorFrameModel model(actions);
        model.AddFrameBar();
        // Main keeps the core toolbars and must empty and release them itself once the frame model
        // has let go of them.
        std::vector<CTxToolbar*> cores;
        for (int t = 0; t < kToolbars; ++t)
        {
            cores.push_back(new CTxToolbar(("Bar " + std::to_string(t)).c_str(), TXUI_LEVEL_EDITING));
            for (int b = 0; b < kToolsPerToolbar; ++b)
            {
                auto* tool = new CTxButton();
                auto* image = new CTxMaterial();
                tool->LoadImageA(image);
                // Gives up the reference made by new, after the tool has been handed the image.
                image->Release();
                cores.back()->AddButton(tool, -1);
            }
            // Added only after the inner loop, so the model receives the toolbar with all 30 tools
            // in place.
            model.AddEditorToolbar(cores.back());
        }
        model.SetEditorMode(editor::kEditorModeDominoSet);
        editor::SelectionContext context;
        // The same mode as the frame model was given above; the selection queries read it from
        // this context and not from the model.
        context.editorMode = editor::kEditorModeDominoSet;
        context.documentSet = level;
        // Fetched once, outside the timed passes, so building the list does not count.
        const std::vector<std::uint32_t> rules = editor::GetFrameRuleCommands();

        OutlineSheets sheets(objects);
        // The second argument is an empty callback, so what a notice costs beyond the dispatcher
        // itself is the work of the sheets.
        editor::CDocChangeDispatcher dispatcher(&sheets, [] {});
        Timing pass, direct, notice, rebuild;
        // Fills one state from the selection, then evaluates every rule against that state, so the
        // selection is not queried again for each command.
        const auto timePass = [&] {
            pass.ms.push_back(TimeMs([&] {
                editor::FrameUpdateState state;
                state.hasDocument = true;
                state.selectedCount = editor::GetSelectedObjectCount(context);
                state.singleObjectSelected = editor::IsSingleObjectSelected(context) != 0;
                // The result is dereferenced without a check, which holds because the commands
                // come from GetFrameRuleCommands, the list of those that have a rule.
                for (std::uint32_t command : rules)
                    checksum += editor::EvaluateFrameCommandUpdate(command, state)->enabled ? 1 : 0;
                // Each button's state is looked up through the model by its command number. A
                // command for which the model has no answer counts as disabled.
                for (const editor::CTxEditorToolBarModel* toolbar : model.GetShownToolbars())
                    for (const editor::TxToolbarEntry& entry : toolbar->GetEntries())
                        checksum += model.GetToolCommandEnabled(entry.command).value_or(false) ? 1 : 0;
            }));
        };
        // Makes the same two selection queries and visits the same entries, but reads each entry's
        // own flag. The difference from the pass above is therefore the rules and the lookup by
        // command.
        const auto timeDirect = [&] {
            direct.ms.push_back(TimeMs([&] {
                checksum += editor::GetSelectedObjectCount(context);
                checksum += static_cast<std::size_t>(editor::IsSingleObjectSelected(context));
                for (const editor::CTxEditorToolBarModel* toolbar : model.GetShownToolbars())
                    for (const editor::TxToolbarEntry& entry : toolbar->GetEntries())
                        checksum += entry.enabled ? 1 : 0;
            }));
        };
        // The two idle figures alternate which goes first, so neither always meets a cold cache.
        for (int round = 0; round < rounds; ++round)
        {
            // With the default 200 rounds, each of the two goes first 100 times.
            if (round % 2 == 0)
            {
                timePass();
                timeDirect();
            }
            else
            {
                timeDirect();
                timePass();
            }
        }
        for (int round = 0; round < rounds; ++round)
        {
            notice.ms.push_back(TimeMs([&] { dispatcher.Notify({editor::kDocChangedTransform, {}}); }));
            rebuild.ms.push_back(TimeMs([&] { sheets.Rebuild(); }));
        }
        // Four decimals, because the default two would print a pass of 0.0123 ms as 0.01.
        ReportRatio("idle update pass, 9 toolbars of 30 tools, 4096 selected", pass, "the same states read directly",
                    direct, 4);
        ReportRatio("flag-2 notice with the outline rebuilt", notice, "the outline rebuilt alone", rebuild, 4);
        checksum += sheets.rows;
        // The frame model drops its toolbars before the core toolbars they were made from are
        // released.
        model.ForgetToolbars();
        for (CTxToolbar* core : cores)
        {
            // Taking the button at index 0 until none is left needs no index that shifts as the
            // list shrinks. Each removed button is released here, and the toolbar after its last
            // one.
            while (core->GetButtonCount() > 0)
                core->RemoveButton(0)->Release();
            core->Release();
        }
        // The level goes after the toolbars and before the manager that created it.
        TumbleMgr_DestroyObject(level);
        TumbleMgr_Destroy();
    }
    std::printf("(checksum %zu)\n", checksum);
    return 0;
}
