// The frame model over recording stand-ins: a frame that makes the toolbars' bookkeeping itself
// and writes down what the model asks of the windows, and tool buttons that answer their
// selection as told and count what they were told.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CEditorFrameModel.h"
#include "TxButton.h"
#include "TxMaterial.h"
#include "editor_test_fixture.h"

namespace frametest
{

// Stands in for the windows and plug-in tools around the frame model, so a test can drive the
// model and read back what it asked for. The model has its toolbars built through the recording
// frame, which keeps them in the order they were made, while the tools on a core toolbar count how
// often they were selected and unselected. The fixture owns the core toolbars, hands out plain
// pointers to them, and releases them before the base fixture shuts the library down.
class RecordingTool : public CTxButton
{
public:
    explicit RecordingTool(int answer = 1, const char* help = "") : m_answer(answer) { m_HelpLocation = help; }
    int Editor_OnSelectedFromToolbar() override
    {
        ++selected;
        return m_answer;
    }
    void Editor_OnUnselectedFromToolbar() override { ++unselected; }
    // Differs from the frame's initial 0 and from the arrow's 1, so a test can tell that the
    // cursor came from the tool.
    int Editor_GetDefaultCursor() override { return 7; }

    int selected = 0;
    int unselected = 0;

private:
    int m_answer;
};

class RecordingFrame : public editor::IEditorFrameActions
{
public:
    editor::CTxEditorToolBarModel* MakeEditorToolbar(
        CTxToolbar* core, const editor::CTxEditorToolBarModel::CommandSource& nextId) override
    {
        auto toolbar = std::make_unique<editor::CTxEditorToolBarModel>();
        toolbar->SetName(core->GetName());
        toolbar->CreateFromToolbar(core, nextId, nullptr);
        // The frame owns the toolbar. The pointer returned below stays valid as the vector grows,
        // since only the unique_ptr moves and not the toolbar it holds.
        made.push_back(std::move(toolbar));
        return made.back().get();
    }
    void ShowToolbar(editor::CTxEditorToolBarModel* toolbar) override { shown = toolbar; }
    void SetSwitcherTabs(const std::vector<std::string>& names, int selected) override
    {
        tabs = names;
        selectedTab = selected;
    }
    void RunFrameCommand(std::uint32_t command) override { commands.push_back(command); }
    void RefreshViews() override { ++refreshes; }
    void Log(int type, const std::string& text) override { lines.emplace_back(type, text); }
    void WriteSmartSnapping(int enabled) override { smartSnapping = enabled; }
    CTxEditorModule* GetModuleForTools() override { return nullptr; }
    void FocusView() override {}
    void SetModuleCursor(int value) override { cursor = value; }
    void ResetToolDisplayMasks() override { ++maskResets; }

    std::vector<std::unique_ptr<editor::CTxEditorToolBarModel>> made;
    editor::CTxEditorToolBarModel* shown = nullptr;
    std::vector<std::string> tabs;
    // No tab has this index and it is not -1 either, so a field that was never written can be told
    // from a real call.
    int selectedTab = -2;
    std::vector<std::uint32_t> commands;
    int refreshes = 0;
    std::vector<std::pair<int, std::string>> lines;
    // Stays -1 until the model writes 0 or 1.
    int smartSnapping = -1;
    int cursor = 0;
    int maskResets = 0;
};

// Core toolbars and their tools, released at the end.
class FrameModelTest : public editortest::EditorTest
{
protected:
    void TearDown() override
    {
        for (CTxToolbar* core : m_cores)
        {
            // Index 0 is taken each time because the remaining buttons move down. RemoveButton
            // hands the button back, and the reference made by AddTool is dropped here.
            while (core->GetButtonCount() > 0)
                core->RemoveButton(0)->Release();
            core->Release();
        }
        EditorTest::TearDown();
    }

    CTxToolbar* MakeCore(const char* name, std::uint32_t modes)
    {
        m_cores.push_back(new CTxToolbar(name, modes));
        return m_cores.back();
    }

    RecordingTool* AddTool(CTxToolbar* core, int answer = 1, const char* help = "")
    {
        auto* tool = new RecordingTool(answer, help);
        auto* image = new CTxMaterial(); // a tool with a picture is a check button
        tool->LoadImageA(image);
        image->Release();
        // Position -1 appends, so tools get their command ids in the order of the AddTool calls.
        core->AddButton(tool, -1);
        return tool;
    }

    std::vector<CTxToolbar*> m_cores;
};

} // namespace frametest
