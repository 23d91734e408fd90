// The Lua editing pane's rules, apart from its widgets: a row of tabs over one text editor per
// tab. The author's scripts are the user tabs (kind -1), always first; the three system reference
// scripts (definitions, geometry functions, matrix functions) open after them as read-only tabs.
// The pane loads scripts into tabs, reads them back, inserts text at the caret, appends an event
// function and checks every user script's syntax, asking the author once per failing tab.
//
// The widgets are reached through ILuaPaneView: the program's pane draws a notebook of code edit
// controls, the tests keep the texts in memory. The pane starts with ten editors and makes
// another whenever a tab needs one, so a script holder with more scripts than that still gets a
// tab for each and none is dropped on save. Texts keep their carriage-return line ends.
// Interface thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "CTxCodeEditModel.h"
#include "edit/EditOperations.h" // GetEmptyScriptText: what an empty user script shows

class CZelScriptingEngine;

namespace editor
{

// Tab kinds.
constexpr int kUserScriptTab = -1;
constexpr int kSystemDefinitions = 0;
constexpr int kSystemGeometry = 1;
constexpr int kSystemMatrix = 2;
constexpr int kSystemScriptKinds = 3;

// The editors the pane makes when it is created.
constexpr std::size_t kInitialEditorCount = 10;
// A tab title read back is cut to this many characters.
constexpr std::size_t kMaxTabTitle = 255;

// The question asked for a user script that does not compile (%s: the tab's title).
constexpr const char* kSyntaxErrorQuestion =
    "A syntax error occured while parsing %s. Do you want to save your changes anyway?";

// The three system tabs: command caption, tab title.
struct SystemScriptEntry
{
    const char* caption;
    const char* title;
};
const SystemScriptEntry& GetSystemScriptEntry(int kind);

// Compiles a text without running it: true when it compiles.
using LuaSyntaxTest = std::function<bool(const std::string& text)>;
// The system script of a kind (0 to 2).
using SystemScriptSource = std::function<std::string(int kind)>;

// The pane's widgets. Editor indexes run from 0 to the count made; tab i shows editor i.
// Positions are byte offsets into the editor's text.
class ILuaPaneView
{
public:
    virtual ~ILuaPaneView() = default;
    // Makes editors until there are at least count.
    virtual void EnsureEditors(std::size_t count) = 0;
    virtual std::size_t GetEditorCount() = 0;
    virtual void AppendTab(const std::string& title) = 0;
    // Removes every tab and hides every editor (the editors keep their texts).
    virtual void DeleteAllTabs() = 0;
    virtual std::string GetTabTitle(int tab) = 0;
    // Shows tab's editor (hiding the others) and marks the tab selected, with the focus in it.
    virtual void ShowTab(int tab) = 0;
    virtual std::string GetText(int editor) = 0;
    virtual void SetText(int editor, const std::string& text) = 0;
    virtual TxTextRange GetSelection(int editor) = 0;
    virtual void SetSelection(int editor, std::size_t start, std::size_t end) = 0;
    virtual void InsertText(int editor, std::size_t at, const std::string& text) = 0;
    // Read-only on silver (system tabs) or writable on the window background.
    virtual void SetReadOnly(int editor, bool readOnly) = 0;
};

// The scripting engine's compile-only check (a fresh sandboxed state, nothing runs); without an
// engine every text fails.
LuaSyntaxTest MakeEngineSyntaxTest(CZelScriptingEngine* engine);
// The compile-only check of the scripting engine the core's bridge was installed with (a fresh
// engine of its own when none is installed).
LuaSyntaxTest GetInstalledSyntaxTest();
// The core's system reference script of a kind.
std::string ReadSystemLuaScript(int kind);

class CLuaEditPane
{
public:
    // view: not owned, outlives the pane. Its editors are made here.
    explicit CLuaEditPane(ILuaPaneView& view);

    // Appends a tab showing text (the caret at its start); its index.
    int AddTab(const std::string& title, const std::string& text, int kind);
    void ClearTabs();
    // Nothing for the current tab or an index outside the tabs; an empty editor gets the
    // empty-script text.
    void SelectTab(int index);
    int GetCurrentTab() const { return m_nCurrent; }
    int GetTabCount() const { return static_cast<int>(m_Kinds.size()); }
    int GetTabKind(int index) const;
    int GetUserScriptCount() const;
    // The tab of that kind, or -1.
    int FindSystemTab(int kind) const;
    // User tabs only: empty for any other index.
    std::string GetScriptText(int index);
    std::string GetTabTitle(int index);
    bool IsSystemTabSelected() const;

    // Into the selected tab's editor, before its selection (which stays); the caret after it.
    // Nothing without a selected tab or on a system tab (the reference texts stay as shipped).
    void InsertAtCaret(const std::string& text);
    // Appends "\r\r" + prototype + "\r\rend\r" to the selected tab's text, or replaces the
    // empty-script text by prototype + "\r\rend\r"; the caret on the empty line inside. Nothing
    // on a system tab.
    void AppendFunction(const std::string& prototype);
    // Every user script compiled in tab order; a failing one asks the author, "No" stops with
    // false. System tabs are never tested.
    bool CheckSyntax(const LuaSyntaxTest& test);
    // Opens (once) and selects the system tab of that kind; nothing for an unknown kind.
    void ShowSystemScript(int kind, const SystemScriptSource& source);

private:
    ILuaPaneView& m_View;
    std::vector<int> m_Kinds;
    int m_nCurrent = -1;
};

// The text AppendFunction makes of the editor's text and the prototype, with the caret position.
struct AppendedFunction
{
    std::string text;
    std::size_t caret = 0;
};
AppendedFunction MakeAppendedFunction(const std::string& current, const std::string& prototype);

} // namespace editor
