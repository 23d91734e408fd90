// What the sidebar's sheets cost on a level of 4,096 dominoes and 500 other objects, against
// walking the same objects through the core in the same run: the world outline's full rebuild
// (target within 5 x a walk reading each object's name, kind and group), its check-mark update
// after a selection change (within 2 x a walk reading each object's selection), the transform
// sheet's refresh for one object (within 2 x a walk of the level that finds the selected object
// and formats its nine fields), and
// the property grid over 500 selected objects (against reading every property of each). Each
// figure is the mean of the rounds with the slowest round beside it.
// Run it from the optimised build without sanitizers:
//   build/release/bench/editor_bench_sidebar [rounds]
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "CEditorDoc.h"
#include "CPropertyGridModel.h"
#include "CTransformSheetModel.h"
#include "CWorldOutline.h"
#include "EditorShared.h"
#include "EditorUtil.h"
#include "TumbleMgr.h"
#include "TxProperty.h"
#include "TxVariant.h"
#include "TxWorldObjectIterator.h"
#include "bench_environment.h"
#include "bench_timing.h"
#include "edit/EditOperations.h"
#include "levelfile/level_file_fixture.h"
#include "zelBenchReport.h"

namespace
{
constexpr int kDominoes = 4096;
constexpr int kOthers = 500;
constexpr int kPropertiesPerObject = 6;
constexpr int kDefaultRounds = 5;
constexpr int kFigureDecimals = 3;

using editor_bench::ReportRatio;
using editor_bench::TimeMs;
using editor_bench::Timing;

class Hosts : public editor::IWorldOutlineHost, public editor::IPropertyGridHost, public editor::ITransformSheetHost
{
public:
    editor::EditContext GetEditContext() override { return context; }
    editor::SelectionContext GetSelectionContext() override { return selection; }
    void PostSelectionClicked() override {}
    void FrameObject(CTxObject*) override {}
    void EditObjectScript(CTxWorldObject*) override {}
    bool IsPlaying() override { return false; }
    void RefreshViews() override {}
    std::optional<CTxProperty> RunNewPropertyDialog(std::uint32_t, int) override { return std::nullopt; }
    void PivotOnFocusAndRefresh() override {}

    editor::EditContext context;
    editor::SelectionContext selection;
};

// What a plain walk of the outline's objects reads: name, kind and group of every listed object.
std::size_t WalkOutline(CTxBasicDominoSet& set)
{
    std::size_t sum = 0;
    for (const editor::WorldOutlineCategory& category : editor::GetWorldOutlineCategories())
    {
        CTxWorldObjectIterator iterator;
        for (CTxWorldObject* object = set.GetFirstObject(category.hint, iterator); object != nullptr;
             object = set.GetNextObject(iterator))
            sum += std::string(object->GetName()).size() + object->GetHint() + (object->GetGroup() != nullptr);
    }
    return sum;
}
} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRounds;
    const editor_bench::ScratchEnvironment environment;
    std::size_t sink = 0;
    {
        HeadlessVideo headless;
        TumbleMgr_Init();
        editor_bench::NullDocumentHost host(editor::kModeDominoSet);
        editor::CEditorDoc doc(&host);
        doc.NewLevel();
        CTxBasicDominoSet& level = *doc.GetLevel();
        {
            const DominoFilingBatch filing(level);
            for (int i = 0; i < kDominoes; ++i)
                if (AddBoxDomino(level, 1.5f * static_cast<float>(i)) == nullptr)
                    return 1;
        }
        std::vector<CTxWorldObject*> others;
        for (int i = 0; i < kOthers; ++i)
        {
            auto* shape = new CTxWorldObject();
            shape->SetName(("Shape " + std::to_string(i)).c_str());
            for (int p = 0; p < kPropertiesPerObject; ++p)
            {
                CTxProperty property(("Value" + std::to_string(p)).c_str(), CTxVariant(static_cast<long>(i % (p + 2))));
                property.SetCategory(p % 2 == 0 ? "Custom" : "Physics");
                shape->SetProperty(property);
            }
            level.AddWorldObject(shape, 0);
            shape->Release();
            others.push_back(shape);
        }
        editor::CEditorEditState state;
        Hosts hosts;
        hosts.context.doc = &doc;
        hosts.context.set = &level;
        hosts.context.state = &state;
        hosts.selection.editorMode = editor::kModeDominoSet;
        hosts.selection.documentSet = &level;

        editor::CTxTreeModel outlineRows(editor::CWorldOutline::kColumnCount);
        editor::CWorldOutline outline(outlineRows, hosts);
        Timing rebuild, walk, marks, walkMarks;
        for (int round = 0; round < rounds; ++round)
        {
            rebuild.ms.push_back(TimeMs([&] { outline.Rebuild(&level); }));
            walk.ms.push_back(TimeMs([&] { sink += WalkOutline(level); }));
            marks.ms.push_back(TimeMs([&] { outline.UpdateCheckStates(); }));
            walkMarks.ms.push_back(TimeMs([&] {
                for (CTxWorldObject* object : others)
                    sink += static_cast<std::size_t>(object->IsSelected());
            }));
        }
        zelBenchPrintf("level of %d dominoes and %d other objects, %d rounds\n", kDominoes, kOthers, rounds);
        ReportRatio("outline rebuild", rebuild, "walk reading name, kind and group", walk, kFigureDecimals);
        ReportRatio("outline check marks", marks, "walk reading the selection", walkMarks, kFigureDecimals);

        editor::SelectObject(hosts.context, others.front(), true);
        editor::CTransformSheetModel transform(hosts);
        Timing refresh, direct;
        for (int round = 0; round < rounds; ++round)
        {
            refresh.ms.push_back(TimeMs([&] {
                transform.Refresh([&](const editor::CTransformSheetModel::Fields& f) { sink += f.texts[0].size(); });
            }));
            direct.ms.push_back(TimeMs([&] {
                // What finding the one selected object and reading its fields takes by hand: every
                // object of the level looked at once, the selected one's matrix turned into text.
                CTxWorldObjectIterator iterator;
                for (CTxWorldObject* object = level.GetFirstObject(~0u, iterator); object != nullptr;
                     object = level.GetNextObject(iterator))
                {
                    if (object->IsSelected() == 0)
                        continue;
                    editor::Matrix16 matrix;
                    std::copy(object->GetMatrix(), object->GetMatrix() + 16, matrix.begin());
                    const editor::TransformValues values = editor::MatrixToTransformValues(matrix);
                    for (int axis = 0; axis < 3; ++axis)
                        sink += editor::FormatTransformValue(values.position[axis]).size() +
                                editor::FormatTransformValue(values.degrees[axis]).size() +
                                editor::FormatTransformValue(values.scale[axis]).size();
                }
            }));
        }
        ReportRatio("transform sheet refresh", refresh, "walk of the level formatting the selected matrix", direct,
                    kFigureDecimals);

        editor::UnselectAll(hosts.context);
        editor::CTxTreeModel gridRows(editor::CPropertyGridModel::kColumnCount);
        editor::CPropertyGridModel grid(gridRows, hosts);
        Timing aggregate, read;
        for (int round = 0; round < rounds; ++round)
        {
            aggregate.ms.push_back(TimeMs([&] { grid.ShowObjectProperties(others); }));
            read.ms.push_back(TimeMs([&] {
                for (CTxWorldObject* object : others)
                {
                    CTxObjectPropIterator properties(object);
                    for (CTxProperty* p = properties.GetFirstProperty(); p != nullptr; p = properties.GetNextProperty())
                        sink += p->GetValue().GetDWord();
                }
            }));
            grid.ClearContents();
        }
        ReportRatio("property grid over 500 objects", aggregate, "reading every property of each", read,
                    kFigureDecimals);
        zelBenchPrintf("(checksum %zu)\n", sink);
        editor::StoreFocusObject(nullptr);
        doc.OnCloseDocument();
        TumbleMgr_Destroy();
    }
    return 0;
}
