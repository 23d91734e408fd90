/*
 * Runs a row of script tabs through a view: the editors hold the texts, while only each tab's kind
 * and the current index are kept here. Tab i, editor i and m_Kinds[i] belong together, so tabs are
 * only appended or cleared all at once. Reading back and syntax checking use the indexes below the
 * user script count, which requires user tabs to be added before system tabs. AddTab does not
 * select its tab; SelectTab must follow before text can be inserted or a function appended.
 */
#include "LuaEditPane.h"

#include <strings.h>

#include <array>

#include "EditorShared.h"
#include "IEditorUi.h"
#include "TumbleMgr.h"
#include "TxStockAssets.h"
#include "TxZelScriptingModule.h"
#include "zelScriptingEngine.h"
#include "zelCheck.h"

namespace editor
{

namespace
{
constexpr std::array<SystemScriptEntry, kSystemScriptKinds> kSystemScripts{{
    {"Show System Definitions", "(Definitions)"},
    {"Show System Geometry Functions", "(Geometry Functions)"},
    {"Show System Matrix Functions", "(Matrix Functions)"},
}};

// What follows the prototype: an empty line, then "end" on a line of its own.
constexpr const char* kFunctionTail = "\r\rend\r";
// From the empty line inside the function to the text's end: "\rend\r".
constexpr std::size_t kCaretFromEnd = 5;
constexpr const char* kFunctionLead = "\r\r";

std::string Format(const char* pattern, const std::string& value)
{
    // Only the first "%s" is replaced, and the value is not searched in turn, so a percent sign in
    // a tab title stays as it is.
    const std::string text = pattern;
    const std::size_t at = text.find("%s");
    return at == std::string::npos ? text : text.substr(0, at) + value + text.substr(at + 2);
}
} // namespace

const SystemScriptEntry& GetSystemScriptEntry(int kind)
{
    ZEL_CHECK(kind >= 0 && kind < kSystemScriptKinds, "ask only for the system kinds 0 to 2");
    // The index falls back to 0 for an unknown kind, so the array is never read out of range
    // whatever the check above does.
    return kSystemScripts[static_cast<std::size_t>(kind >= 0 && kind < kSystemScriptKinds ? kind : 0)];
}

LuaSyntaxTest MakeEngineSyntaxTest(CZelScriptingEngine* engine)
{
    // The engine pointer is captured, not owned: the engine must outlive the returned test.
    return [engine](const std::string& text) { return engine != nullptr && engine->LuaTestParse(text.c_str()) == 1; };
}

LuaSyntaxTest GetInstalledSyntaxTest()
{
    // The engine is looked up on each call rather than when the test is made, so a test that is
    // kept follows a later change of the installed module.
    return [](const std::string& text) {
        auto* bridge = static_cast<CTxZelScriptingModule*>(TumbleMgr_GetScriptingModule());
        auto* engine = bridge != nullptr ? static_cast<CZelScriptingEngine*>(bridge->GetInternal()) : nullptr;
        if (engine != nullptr)
            return engine->LuaTestParse(text.c_str()) == 1;
        CZelScriptingEngine own;
        return own.LuaTestParse(text.c_str()) == 1;
    };
}

std::string ReadSystemLuaScript(int kind)
{
    const CZelString text = TumbleMgr_GetSystemLuaScript(kind);
    return text.GetString() != nullptr ? text.GetString() : "";
}

AppendedFunction MakeAppendedFunction(const std::string& current, const std::string& prototype)
{
    AppendedFunction result;
    if (current == GetEmptyScriptText())
        result.text = prototype + kFunctionTail;
    else
        result.text = current + kFunctionLead + prototype + kFunctionTail;
    // With the 12-character prototype "function f()" alone, the text has 12 + 6 = 18 characters
    // and the caret is 18 - 5 = 13, just after the first carriage return.
    result.caret = result.text.size() - kCaretFromEnd;
    return result;
}

CLuaEditPane::CLuaEditPane(ILuaPaneView& view) : m_View(view)
{
    m_View.EnsureEditors(kInitialEditorCount);
}

int CLuaEditPane::AddTab(const std::string& title, const std::string& text, int kind)
{
    const int index = GetTabCount();
    m_View.EnsureEditors(static_cast<std::size_t>(index) + 1);
    m_View.AppendTab(title);
    m_Kinds.push_back(kind);
    // Editors are reused after ClearTabs, so the editor is made writable before its text is set; a
    // system tab is locked only once it is filled.
    m_View.SetReadOnly(index, false);
    m_View.SetText(index, text);
    m_View.SetSelection(index, 0, 0);
    if (kind != kUserScriptTab)
        m_View.SetReadOnly(index, true);
    return index;
}

void CLuaEditPane::ClearTabs()
{
    m_View.DeleteAllTabs();
    for (std::size_t i = 0; i < m_View.GetEditorCount(); ++i)
        m_View.SetReadOnly(static_cast<int>(i), false);
    m_Kinds.clear();
    // Without this reset, SelectTab(0) after a reload could take the new tab for the current one
    // and return without showing it.
    m_nCurrent = -1;
}

void CLuaEditPane::SelectTab(int index)
{
    if (index == m_nCurrent || index < 0 || index >= GetTabCount())
        return;
    m_nCurrent = index;
    m_View.ShowTab(index);
    // Filled on first showing, not in AddTab, so a user tab that was never selected still reads
    // back as empty.
    if (m_View.GetText(index).empty())
    {
        m_View.InsertText(index, 0, GetEmptyScriptText());
        const std::size_t end = std::char_traits<char>::length(GetEmptyScriptText());
        m_View.SetSelection(index, end, end);
    }
}

int CLuaEditPane::GetTabKind(int index) const
{
    return index >= 0 && index < GetTabCount() ? m_Kinds[static_cast<std::size_t>(index)] : kUserScriptTab;
}

int CLuaEditPane::GetUserScriptCount() const
{
    int count = 0;
    for (int kind : m_Kinds)
        count += kind == kUserScriptTab ? 1 : 0;
    return count;
}

int CLuaEditPane::FindSystemTab(int kind) const
{
    if (kind < 0)
        return -1;
    for (std::size_t i = 0; i < m_Kinds.size(); ++i)
        if (m_Kinds[i] == kind)
            return static_cast<int>(i);
    return -1;
}

std::string CLuaEditPane::GetScriptText(int index)
{
    // The user script count serves as the index limit, which is right only while the user tabs
    // come first.
    if (index < 0 || index >= GetUserScriptCount())
        return {};
    return m_View.GetText(index);
}

std::string CLuaEditPane::GetTabTitle(int index)
{
    if (index < 0 || index >= GetUserScriptCount())
        return {};
    std::string title = m_View.GetTabTitle(index);
    if (title.size() > kMaxTabTitle)
        title.resize(kMaxTabTitle);
    return title;
}

bool CLuaEditPane::IsSystemTabSelected() const
{
    return m_nCurrent >= 0 && GetTabKind(m_nCurrent) != kUserScriptTab;
}

void CLuaEditPane::InsertAtCaret(const std::string& text)
{
    if (m_nCurrent < 0 || IsSystemTabSelected())
        return;
    // The text goes in at the selection's start and replaces nothing. With the start at 4 and 3
    // characters inserted, the caret ends at 7.
    const std::size_t at = m_View.GetSelection(m_nCurrent).start;
    m_View.InsertText(m_nCurrent, at, text);
    m_View.ShowTab(m_nCurrent);
    m_View.SetSelection(m_nCurrent, at + text.size(), at + text.size());
}

void CLuaEditPane::AppendFunction(const std::string& prototype)
{
    if (m_nCurrent < 0 || IsSystemTabSelected())
        return;
    const AppendedFunction result = MakeAppendedFunction(m_View.GetText(m_nCurrent), prototype);
    m_View.SetText(m_nCurrent, result.text);
    m_View.SetSelection(m_nCurrent, result.caret, result.caret);
}

bool CLuaEditPane::CheckSyntax(const LuaSyntaxTest& test)
{
    const int count = GetUserScriptCount();
    for (int i = 0; i < count; ++i)
    {
        if (test(m_View.GetText(i)))
            continue;
        const EMsgAnswer answer = GetEditorUi().MessageBox(Format(kSyntaxErrorQuestion, GetTabTitle(i)), kEditorTitle,
                                                           {EMsgButtons::YesNo, EMsgIcon::Question});
        // "Yes" accepts this script only: the loop goes on, and a later failing tab asks again.
        if (answer != EMsgAnswer::Yes)
            return false;
    }
    return true;
}

void CLuaEditPane::ShowSystemScript(int kind, const SystemScriptSource& source)
{
    if (kind < 0 || kind >= kSystemScriptKinds)
        return;
    int tab = FindSystemTab(kind);
    // The source is called only when the tab has to be made; an open tab is just selected again.
    if (tab < 0)
        tab = AddTab(GetSystemScriptEntry(kind).title, source(kind), kind);
    SelectTab(tab);
}

} // namespace editor
