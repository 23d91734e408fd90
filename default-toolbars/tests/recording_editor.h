// What the plug-in's tests share: an editor module that implements the operations the tools call
// and records them in call order, its prompts and message boxes answered through the editor's
// scripted interface (as the editor's module answers through the installed interface), over the
// core's headless video driver; and a level whose smart-snap probe is recorded and scripted.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "CScriptedEditorUi.h"
#include "EditorShared.h"
#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxDomino.h"
#include "editor/editor_fixture.h"

namespace stockbars_test
{

using Matrix = std::array<float, 16>;

// A level whose SmartSnap answers from a script: the probes are recorded, and a probe whose
// direction matches hitDirection (within 1e-4) finds hitPoint.
class SnapLevel : public CTxBasicDominoSet
{
public:
    int SmartSnap(CTxWorldObject* object, const VTriple& origin, const VTriple& direction, int move, int allDominoes,
                  SMARTSNAP_RESULT* out) override
    {
        probes.push_back({origin, direction});
        const bool hit = hasHit && std::abs(direction.x - hitDirection.x) < 1e-4f &&
                         std::abs(direction.y - hitDirection.y) < 1e-4f &&
                         std::abs(direction.z - hitDirection.z) < 1e-4f;
        if (hit && out != nullptr)
            *out = SMARTSNAP_RESULT{nullptr, hitPoint.x, hitPoint.y, hitPoint.z};
        return hit ? 1 : 0;
    }
    struct Probe
    {
        VTriple origin;
        VTriple direction;
    };
    std::vector<Probe> probes;
    bool hasHit = false;
    VTriple hitDirection{0, 0, 0};
    VTriple hitPoint{0, 0, 0};
};

class ToolEditor : public RecordingEditor
{
public:
    // The current tool as the editor keeps it.
    void SetCurrentTool(CTxButton* tool) override
    {
        RecordingEditor::SetCurrentTool(tool);
        current = tool;
    }
    CTxButton* GetCurrentTool() override { return current; }
    int IsCursorInView() override { return inView; }
    int IsSmartSnappingEnabled() override { return smartSnapping; }
    std::uint32_t GetAllDominoCount() override { return dominoCount; }
    CTxBasicDominoSet* GetActiveDominoSet() override { return set; }
    void SetModified() override { calls.push_back("modified"); }
    int SetCursor(ETXEditorCursorType type) override
    {
        calls.push_back("cursor " + std::to_string(type));
        return 0;
    }
    void BeginTransaction(const CZelString& name) override
    {
        calls.push_back(std::string("begin ") + name.GetString());
    }
    void EndTransaction() override { calls.push_back("end"); }
    void AddDominoes(std::uint32_t count, const float* matrices, T_ZELArray<CTxDomino*>* added,
                     std::uint32_t flags) override
    {
        calls.push_back("add " + std::to_string(count));
        for (std::uint32_t i = 0; i < count; ++i)
        {
            Matrix m;
            std::copy(matrices + 16 * i, matrices + 16 * (i + 1), m.begin());
            dominoes.push_back(m);
        }
    }
    void SnapPosition(float* value) override {}
    void AddDominoPicture(std::uint32_t rows, std::uint32_t perRow, CZelVMaterial* picture,
                          const float* matrix) override
    {
        calls.push_back("picture " + std::to_string(rows) + "x" + std::to_string(perRow));
        Matrix m;
        std::copy(matrix, matrix + 16, m.begin());
        pictures.push_back(m);
    }
    // Links (or unlinks) the pair as the editor's document does: first lists second.
    void ConnectDominoes(CTxDomino* first, CTxDomino* second, int connect) override
    {
        calls.push_back("connect " + std::to_string(first->GetID()) + " " + std::to_string(second->GetID()) + " " +
                        std::to_string(connect));
        if (connect)
            first->AddToppleNeighbor(second->GetID());
        else
        {
            first->RemoveToppleNeighbor(second->GetID());
            second->RemoveToppleNeighbor(first->GetID());
        }
    }
    int ShowMessageBox(int buttons, const char* text) override
    {
        calls.push_back(std::string("message ") + text);
        return editor::ShowCoreMessageBox(buttons, text);
    }
    int PromptForText(const char* prompt, CZelString* text, const char* defaultText, int multiLine) override
    {
        calls.push_back(std::string("prompt ") + prompt);
        const auto entered =
            editor::GetEditorUi().Prompt("Input", prompt, defaultText ? defaultText : "", multiLine != 0);
        if (!entered)
            return 0;
        *text = CZelString(entered->c_str());
        return 1;
    }

    CTxButton* current = nullptr;
    int inView = 1;
    int smartSnapping = 0;
    std::uint32_t dominoCount = 0;
    CTxBasicDominoSet* set = nullptr;
    std::vector<Matrix> dominoes;
    std::vector<Matrix> pictures;
};

class ToolTest : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        auto scripted = std::make_unique<editor::CScriptedEditorUi>();
        ui = scripted.get();
        previousUi = editor::SetEditorUi(std::move(scripted));
    }
    void TearDown() override
    {
        editor::SetEditorUi(std::move(previousUi));
        EditorTest::TearDown();
    }

    // Picks the tool as the editor does: module first, then the selection; a kept tool becomes
    // the current one.
    int Pick(CTxButton& tool)
    {
        tool.SetEditorModule(&tools);
        const int kept = tool.Editor_OnSelectedFromToolbar();
        if (kept)
            tools.current = &tool;
        return kept;
    }
    // The hover pick and a cursor move, as the editor sends them.
    void Hover(CTxButton& tool, VTriple world, VDouble viewport)
    {
        tool.Editor_SetWorldPosition(world);
        tool.OnCursorOn(viewport, &world);
    }
    void Press(CTxButton& tool, ETXCmd button, VTriple world, VDouble viewport)
    {
        tool.Editor_SetWorldPosition(world);
        tool.OnBtnDown(button, viewport, &world);
    }
    void Release(CTxButton& tool, ETXCmd button, VTriple world, VDouble viewport)
    {
        tool.Editor_SetWorldPosition(world);
        tool.OnBtnUp(button, viewport, &world);
    }
    std::string Status(CTxButton& tool)
    {
        char buffer[128] = {};
        int handled = 0;
        tool.Editor_OnUpdateStatusBar(buffer, sizeof buffer, &handled);
        return buffer;
    }
    size_t CountCalls(const std::string& call) const
    {
        return static_cast<size_t>(std::count(watched->begin(), watched->end(), call));
    }

    ToolEditor tools;
    // The calls CountCalls counts: the tools' editor unless a test watches another.
    const std::vector<std::string>* watched = &tools.calls;
    editor::CScriptedEditorUi* ui = nullptr;
    std::unique_ptr<editor::IEditorUi> previousUi;
};

} // namespace stockbars_test
