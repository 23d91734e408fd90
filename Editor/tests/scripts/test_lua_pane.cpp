// The Lua editing pane's text rules over in-memory editors: the empty-script text, appended
// events, insertion before a selection, the syntax check's one question per failing tab and the
// system tabs, and more scripts than the ten editors it starts with.
#include <gtest/gtest.h>

#include <cstring>

#include "LuaEditPane.h"
#include "editor_test_fixture.h"
#include "lua_pane_fixture.h"
#include "zelScriptingEngine.h"

using namespace editor;
using namespace editortest;

namespace
{
// The tests act on the pane and check the result through the pane or through the in-memory view
// beneath it. A tab and its editor share one index, so tab 1 is read at editor 1. The syntax tests
// use a real scripting engine, and the questions to the user go to the fixture's recorded message
// calls, answered from a queue filled beforehand.
const std::string kEmpty = GetEmptyScriptText();
constexpr const char* kPrototype = "function OnTimer(world_object)";

class LuaPane : public EditorTest
{
protected:
    // Declared before the pane, which takes a reference to it. Members are built in this order and
    // destroyed in reverse, so the view outlives the pane.
    CMemoryPaneView view;
    CLuaEditPane pane{view};
};

TEST_F(LuaPane, SelectingAnEmptyUserTabFillsItAndTheTextReadsBack)
{
    pane.AddTab("Script1", "x = 1", kUserScriptTab);
    pane.AddTab("Script2", "", kUserScriptTab);
    pane.SelectTab(0);
    EXPECT_EQ("", pane.GetScriptText(1)); // not filled before it is selected
    pane.SelectTab(1);
    EXPECT_EQ(1, view.shown);
    EXPECT_EQ(kEmpty, pane.GetScriptText(1));
    EXPECT_EQ("x = 1", pane.GetScriptText(0));
}

// AppendFunction over fixture texts: the whole text after it and the line the caret lands on.
TEST_F(LuaPane, AddEventAppendsTheFunctionWithTheCaretOnItsEmptyLine)
{
    struct Case
    {
        const char* name;
        std::string before;
        std::string after;
    };
    // Lines end in a single \r. The first ends the prototype's line, the second is the empty line
    // for the body, and "end" follows.
    const std::string function = std::string(kPrototype) + "\r\rend\r";
    const Case cases[] = {
        {"exactly the empty-script text is replaced", kEmpty, function},
        {"other text gets two empty lines first", "x = 1", "x = 1\r\r" + function},
        {"an empty editor", "", "\r\r" + function},
        {"the empty-script text changed in case is kept", "-- THIS" + kEmpty.substr(7),
         "-- THIS" + kEmpty.substr(7) + "\r\r" + function},
        {"text already ending in a line end", "a = 2\r", "a = 2\r\r\r" + function},
    };
    for (const Case& c : cases)
    {
        // Starts each case with no tabs, so the case's script is again tab 0.
        pane.ClearTabs();
        // Selecting an empty user tab would fill it with the empty-script text. The tab is
        // therefore added with a dummy text, and the case's real text is set after the selection.
        pane.AddTab("Script1", c.before.empty() ? "y" : c.before, kUserScriptTab);
        pane.SelectTab(0);
        view.SetText(0, c.before);
        pane.AppendFunction(kPrototype);
        EXPECT_EQ(c.after, pane.GetScriptText(0)) << c.name;
        // For "x = 1" the caret is at 38: 5 characters of text, 2 line ends, 30 of prototype and
        // its line end.
        const std::size_t caret = view.At(0).selection.start;
        EXPECT_EQ(caret, view.At(0).selection.end) << c.name;
        // The caret stands at the start of the empty line between the prototype and "end".
        EXPECT_EQ(std::string(kPrototype) + "\r",
                  c.after.substr(caret - std::strlen(kPrototype) - 1, std::strlen(kPrototype) + 1))
            << c.name;
        EXPECT_EQ("\rend\r", c.after.substr(caret)) << c.name;
    }
}

TEST_F(LuaPane, InsertionGoesBeforeTheSelectionWhichStays)
{
    pane.AddTab("Script1", "abc def", kUserScriptTab);
    pane.SelectTab(0);
    view.SetSelection(0, 4, 7); // "def"
    pane.InsertAtCaret("world_object:Freeze(");
    EXPECT_EQ("abc world_object:Freeze(def", pane.GetScriptText(0));
    // The inserted text has 20 characters, so the caret ends at 24, with no selection and directly
    // before "def".
    const std::size_t after = 4 + std::strlen("world_object:Freeze(");
    EXPECT_EQ(after, view.At(0).selection.start);
    EXPECT_EQ(after, view.At(0).selection.end);
}

TEST_F(LuaPane, SystemTabsAreReadOnlyOpenOnceAndAreNeverUserScripts)
{
    pane.AddTab("Script1", "a = 1", kUserScriptTab);
    pane.SelectTab(0);
    int loads = 0;
    const SystemScriptSource source = [&](int kind) {
        ++loads;
        return "-- system " + std::to_string(kind);
    };
    pane.ShowSystemScript(kSystemGeometry, source);
    // The second call finds the tab already there, so the source is not asked again and no tab is
    // added.
    pane.ShowSystemScript(kSystemGeometry, source);
    EXPECT_EQ(1, loads);
    ASSERT_EQ(2, pane.GetTabCount());
    EXPECT_EQ("(Geometry Functions)", view.titles[1]);
    EXPECT_TRUE(view.At(1).readOnly);
    EXPECT_TRUE(pane.IsSystemTabSelected());
    EXPECT_EQ(1, pane.GetUserScriptCount());
    // The editor does hold the system text, but the pane gives out text and titles for user tabs
    // only.
    EXPECT_EQ("", pane.GetScriptText(1));
    EXPECT_EQ("", pane.GetTabTitle(1));
    EXPECT_EQ(1, pane.FindSystemTab(kSystemGeometry));
    EXPECT_EQ(-1, pane.FindSystemTab(kSystemMatrix));
    EXPECT_EQ(-1, pane.FindSystemTab(-1));
    pane.ClearTabs();
    // Editors outlive their tabs. Without this reset, a user script placed in editor 1 later could
    // not be edited.
    EXPECT_FALSE(view.At(1).readOnly);
    EXPECT_EQ(-1, pane.GetCurrentTab());
}

// Three user tabs, the second failing, a system tab after them: one question naming the second
// tab; "No" stops before the third, "Yes" goes on to it. The engine's own compile-only check.
TEST_F(LuaPane, ASyntaxErrorIsAskedOncePerFailingTab)
{
    CZelScriptingEngine engine;
    std::vector<std::string> tested;
    const LuaSyntaxTest engineTest = MakeEngineSyntaxTest(&engine);
    // Wraps the engine's check to note each text passed in, which shows where the pane stopped.
    const LuaSyntaxTest test = [&](const std::string& text) {
        tested.push_back(text);
        return engineTest(text);
    };
    pane.AddTab("First", "x = 1\r", kUserScriptTab);
    pane.AddTab("Broken", "function f(\rend", kUserScriptTab);
    pane.AddTab("Third", "if then", kUserScriptTab);
    // This text is not valid Lua, so testing the system tab by mistake would raise a further
    // question.
    pane.ShowSystemScript(kSystemDefinitions, [](int) { return std::string("this is not lua ((("); });

    m_ui->QueueMessageAnswer(EMsgAnswer::No);
    EXPECT_FALSE(pane.CheckSyntax(test));
    ASSERT_EQ(1u, m_ui->GetCalls().size());
    EXPECT_EQ("A syntax error occured while parsing Broken. Do you want to save your changes anyway?",
              m_ui->GetCalls()[0].text);
    EXPECT_EQ(EMsgButtons::YesNo, m_ui->GetCalls()[0].style.buttons);
    // "First" and "Broken" were tested, and the answer No ended the run before "Third".
    EXPECT_EQ(2u, tested.size());

    tested.clear();
    m_ui->QueueMessageAnswer(EMsgAnswer::Yes);
    m_ui->QueueMessageAnswer(EMsgAnswer::Yes);
    EXPECT_TRUE(pane.CheckSyntax(test));
    EXPECT_EQ(3u, tested.size()); // the system tab is never tested
    // The calls are not cleared between the runs: one question from the first and two from the
    // second, so "Third" is at index 2.
    EXPECT_EQ(3u, m_ui->GetCalls().size());
    EXPECT_NE(std::string::npos, m_ui->GetCalls()[2].text.find("parsing Third."));
}

TEST_F(LuaPane, TheEngineRefusesPrecompiledChunks)
{
    CZelScriptingEngine engine;
    const LuaSyntaxTest test = MakeEngineSyntaxTest(&engine);
    EXPECT_TRUE(test(kEmpty));
    EXPECT_TRUE(test("function OnTimer(world_object)\r\rend\r"));
    // Precompiled Lua chunks begin with the escape character and "Lua", so this must be refused
    // although it is no ordinary syntax error.
    EXPECT_FALSE(test("\x1bLuaQ"));
    // Without an engine the check still exists but rejects even valid code.
    EXPECT_FALSE(MakeEngineSyntaxTest(nullptr)("x = 1"));
}

TEST_F(LuaPane, MoreScriptsThanTheFirstTenEditorsEachGetATab)
{
    EXPECT_EQ(kInitialEditorCount, view.GetEditorCount());
    for (int i = 0; i < 11; ++i)
        pane.AddTab("Script" + std::to_string(i + 1), "n = " + std::to_string(i), kUserScriptTab);
    pane.ShowSystemScript(kSystemMatrix, [](int) { return std::string("-- matrix"); });
    EXPECT_EQ(12u, view.GetEditorCount());
    EXPECT_EQ(11, pane.GetUserScriptCount());
    // The eleventh script needs an editor beyond the first ten, and its text must arrive there
    // intact.
    EXPECT_EQ("n = 10", pane.GetScriptText(10));
    EXPECT_EQ("Script11", pane.GetTabTitle(10));
    // Showing a system script also selects its tab, here the twelfth.
    EXPECT_EQ(11, pane.GetCurrentTab());
}

TEST_F(LuaPane, SelectingOutsideTheTabsDoesNothing)
{
    pane.AddTab("Script1", "a", kUserScriptTab);
    pane.SelectTab(0);
    // Index 1 is past the last tab although an editor exists there, and 10 is past the initial
    // editors as well.
    for (int index : {-1, 1, 10})
    {
        pane.SelectTab(index);
        EXPECT_EQ(0, pane.GetCurrentTab());
    }
    EXPECT_EQ("", pane.GetScriptText(-1));
    EXPECT_EQ("", pane.GetTabTitle(5));
}

} // namespace
