// The Lua pane's widgets kept in memory for the tests: tab titles, one text and selection per
// editor, which tab shows and which editors are read-only; plus a wizard that answers from a
// queue and notes what it was asked.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "LuaCodeWizard.h"
#include "LuaEditPane.h"
#include "TxWorldObject.h"

namespace editortest
{

class CMemoryPaneView : public editor::ILuaPaneView
{
public:
    struct Editor
    {
        std::string text;
        editor::TxTextRange selection{0, 0};
        bool readOnly = false;
    };

    void EnsureEditors(std::size_t count) override
    {
        if (editors.size() < count)
            editors.resize(count);
    }
    std::size_t GetEditorCount() override { return editors.size(); }
    void AppendTab(const std::string& title) override { titles.push_back(title); }
    void DeleteAllTabs() override
    {
        titles.clear();
        shown = -1;
    }
    std::string GetTabTitle(int tab) override { return titles.at(static_cast<std::size_t>(tab)); }
    void ShowTab(int tab) override { shown = tab; }
    std::string GetText(int editor) override { return At(editor).text; }
    // As the control does, a new text puts the caret at its start.
    void SetText(int editor, const std::string& text) override
    {
        At(editor).text = text;
        At(editor).selection = {0, 0};
    }
    editor::TxTextRange GetSelection(int editor) override { return At(editor).selection; }
    void SetSelection(int editor, std::size_t start, std::size_t end) override { At(editor).selection = {start, end}; }
    void InsertText(int editor, std::size_t at, const std::string& text) override { At(editor).text.insert(at, text); }
    void SetReadOnly(int editor, bool readOnly) override { At(editor).readOnly = readOnly; }

    Editor& At(int editor) { return editors.at(static_cast<std::size_t>(editor)); }
    // The selected text of an editor.
    std::string Selected(int editor)
    {
        const editor::TxTextRange range = At(editor).selection;
        return At(editor).text.substr(range.start, range.end - range.start);
    }

    std::vector<Editor> editors;
    std::vector<std::string> titles;
    int shown = -1;
};

class CQueuedWizard : public editor::ILuaCodeWizard
{
public:
    std::optional<std::string> Choose(editor::ELuaWizardMode mode, const editor::LuaCodeSource& source) override
    {
        asked.push_back({mode, source, editor::GetLuaCatalogue(mode, source),
                         source.object != nullptr ? source.object->GetHint() : 0u});
        if (answers.empty())
            return std::nullopt;
        std::optional<std::string> answer = answers.front();
        answers.pop_front();
        return answer;
    }

    struct Asked
    {
        editor::ELuaWizardMode mode;
        editor::LuaCodeSource source;
        std::vector<std::string> names; // what the wizard listed
        ZELDWORD objectHint;            // the object's kind (it may be a temporary, gone after the call)
    };
    std::deque<std::optional<std::string>> answers;
    std::vector<Asked> asked;
};

} // namespace editortest
