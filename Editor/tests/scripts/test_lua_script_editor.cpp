// The script editor window's rules on a level with two scripted objects: which scripts load for
// several objects, the question for different ones, the save through the document, the event
// source of mixed kinds, the stored size and the reuse of windows.
#include <gtest/gtest.h>

#include "LuaScriptEditor.h"
#include "TxDomino.h"
#include "TxGear.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldTypes.h"
#include "scripts_fixture.h"

using namespace editor;
using namespace editortest;

namespace
{
const std::string kEmpty = GetEmptyScriptText();

class LuaScriptEditor : public ScriptLevelTest
{
protected:
    CLuaScriptEditorModel model;
};

TEST_F(LuaScriptEditor, ScriptsDifferingOnlyInCaseAgreeAndLoadFromTheFirstObject)
{
    GiveScripts(*lift, {{"Rise", "function OnTimer(world_object)\r\rend\r"}, {"Stop", "x = 1"}});
    GiveScripts(*gate, {{"Other", "FUNCTION ONTIMER(WORLD_OBJECT)\r\rEND\r"}, {"Halt", "X = 1"}});
    model.SetWorldObjects({lift, gate});
    ASSERT_TRUE(model.LoadScripts(pane));
    EXPECT_TRUE(m_ui->GetCalls().empty());
    ASSERT_EQ(2, pane.GetUserScriptCount());
    EXPECT_EQ("Rise", pane.GetTabTitle(0));
    EXPECT_EQ("function OnTimer(world_object)\r\rend\r", pane.GetScriptText(0));
    EXPECT_EQ("Stop", pane.GetTabTitle(1));
    EXPECT_EQ(0, pane.GetCurrentTab());
}

// A missing script counts as empty text: the first object's shorter list agrees with empty
// scripts past it, and its missing ones load as "Script<n>".
TEST_F(LuaScriptEditor, AMissingScriptCountsAsEmpty)
{
    GiveScripts(*lift, {{"Rise", "a = 1"}});
    GiveScripts(*gate, {{"Rise", "A = 1"}, {"Extra", ""}});
    model.SetWorldObjects({lift, gate});
    ASSERT_TRUE(model.LoadScripts(pane));
    ASSERT_EQ(2, pane.GetUserScriptCount());
    EXPECT_EQ("Script2", pane.GetTabTitle(1));
    EXPECT_EQ("", pane.GetScriptText(1));
}

TEST_F(LuaScriptEditor, DifferentScriptsAskAndNoLoadsNothing)
{
    GiveScripts(*lift, {{"Rise", "a = 1"}});
    GiveScripts(*gate, {{"Rise", "a = 2"}});
    model.SetWorldObjects({lift, gate});
    m_ui->QueueMessageAnswer(EMsgAnswer::No);
    EXPECT_FALSE(model.LoadScripts(pane));
    ASSERT_EQ(1u, m_ui->GetCalls().size());
    EXPECT_EQ(kDifferentScriptsQuestion, m_ui->GetCalls()[0].text);
    EXPECT_EQ(EMsgIcon::Question, m_ui->GetCalls()[0].style.icon);

    m_ui->QueueMessageAnswer(EMsgAnswer::Yes);
    ASSERT_TRUE(model.LoadScripts(pane));
    ASSERT_EQ(1, pane.GetUserScriptCount());
    EXPECT_EQ("Script1", pane.GetTabTitle(0));
    EXPECT_EQ(kEmpty, pane.GetScriptText(0)); // the selected empty tab shows the empty-script text
}

TEST_F(LuaScriptEditor, SavingWritesEveryObjectEmptiesTheHistoryAndDropsClearedScripts)
{
    GiveScripts(*lift, {{"Rise", "a = 1"}, {"Stop", "b = 2"}});
    GiveScripts(*gate, {{"Rise", "a = 1"}, {"Stop", "b = 2"}});
    model.SetWorldObjects({lift, gate});
    ASSERT_TRUE(model.LoadScripts(pane));
    view.SetText(0, "a = 10");
    view.SetText(1, "");                                                                   // cleared
    pane.ShowSystemScript(kSystemDefinitions, [](int) { return std::string("-- defs"); }); // never saved
    editor::ChangeObjectProperty(context, CTxProperty("Note", CTxVariant("x")), {lift});
    ASSERT_EQ(1, doc->GetUndoCount());
    doc->SetModified(false);

    model.SaveScripts(pane, context);
    const ScriptList expected{{"Rise", "a = 10"}};
    EXPECT_EQ(expected, ScriptsOf(*lift));
    EXPECT_EQ(expected, ScriptsOf(*gate));
    EXPECT_EQ(0, doc->GetUndoCount());
    EXPECT_TRUE(doc->IsModified());
}

// An object deleted while its window was open is neither asked nor written to; the others
// still are.
TEST_F(LuaScriptEditor, AnObjectDeletedMeanwhileIsPassedOver)
{
    auto* gear = new CTxGear();
    doc->GetLevel()->AddWorldObject(gear, 0);
    gear->Release();
    CTxWorldObject* domino = doc->GetLevel()->GetDomino(1);
    model.SetWorldObjects({gear, domino});
    ASSERT_TRUE(model.LoadScripts(pane));
    doc->DeleteObjects({gear});
    view.SetText(0, "k = 1");
    wizard.answers.push_back("Freeze");
    model.AddFunction(pane, wizard, context.set);
    EXPECT_EQ(domino, wizard.asked.at(0).source.object) << "the one object left is the source";
    model.SaveScripts(pane, context);
    EXPECT_EQ((ScriptList{{"Script1", "world_object:Freeze(k = 1"}}), ScriptsOf(*domino));
}

// An object with eleven scripts read from a level file: eleven tabs beside a system tab, and all
// eleven written back.
TEST_F(LuaScriptEditor, ElevenScriptsFromAFileAreAllKept)
{
    ScriptList scripts;
    for (int i = 0; i < 11; ++i)
        scripts.emplace_back("S" + std::to_string(i), "v = " + std::to_string(i) + "\r");
    GiveScripts(*lift, scripts);
    const std::vector<std::uint8_t> bytes = doc->SaveToBytes();
    const fs::path path = m_root / "eleven.set";
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(doc->OnOpenDocument(path.string()));
    context.set = doc->GetLevel();
    CTxWorldObject* read = doc->GetLevel()->GetObject("Lift", nullptr, TX_HINT_NAMED_PART_KINDS);
    ASSERT_NE(nullptr, read);
    ASSERT_EQ(scripts, ScriptsOf(*read));

    model.SetWorldObjects({read});
    ASSERT_TRUE(model.LoadScripts(pane));
    pane.ShowSystemScript(kSystemGeometry, [](int) { return std::string("-- geometry"); });
    EXPECT_EQ(11, pane.GetUserScriptCount());
    EXPECT_EQ(12u, view.GetEditorCount());
    model.SaveScripts(pane, context);
    EXPECT_EQ(scripts, ScriptsOf(*read));
}

// Scripts of one name (a file may hold them) are both kept: the later one under a free name.
TEST_F(LuaScriptEditor, ScriptsOfOneNameAreBothKept)
{
    GiveScripts(*lift, {{"Script2", "a = 1"}, {"Twin", "b = 2"}, {"Twin", "c = 3"}});
    model.SetWorldObjects({lift});
    ASSERT_TRUE(model.LoadScripts(pane));
    model.SaveScripts(pane, context);
    EXPECT_EQ((ScriptList{{"Script2", "a = 1"}, {"Twin", "b = 2"}, {"Script3", "c = 3"}}), ScriptsOf(*lift));
}

TEST_F(LuaScriptEditor, AnUntouchedEmptyTabSavesAnEmptyScript)
{
    model.SetWorldObjects({lift});
    ASSERT_TRUE(model.LoadScripts(pane));
    model.SaveScripts(pane, context);
    EXPECT_EQ((ScriptList{{"Script1", ""}}), ScriptsOf(*lift));
}

TEST_F(LuaScriptEditor, ADeclinedSyntaxErrorSavesNothing)
{
    GiveScripts(*lift, {{"Rise", "a = 1"}});
    model.SetWorldObjects({lift});
    ASSERT_TRUE(model.LoadScripts(pane));
    view.SetText(0, "function (");
    doc->SetModified(false);
    LuaScriptServices services;
    services.syntaxTest = [](const std::string& text) { return text.find('(') == std::string::npos; };
    m_ui->QueueMessageAnswer(EMsgAnswer::No);
    EXPECT_FALSE(model.CheckAndSave(pane, services, context));
    EXPECT_EQ((ScriptList{{"Rise", "a = 1"}}), ScriptsOf(*lift));
    EXPECT_FALSE(doc->IsModified());
    m_ui->QueueMessageAnswer(EMsgAnswer::Yes);
    EXPECT_TRUE(model.CheckAndSave(pane, services, context));
    EXPECT_EQ((ScriptList{{"Rise", "function ("}}), ScriptsOf(*lift));
}

TEST_F(LuaScriptEditor, GroupScriptsLoadAndSave)
{
    CTxWorldObjectGroup* group = AddGroup("Doors");
    ASSERT_NE(nullptr, group);
    GiveScripts(*group, {{"Open", "o = 1"}, {"Close", "c = 1"}});
    model.SetGroup(group);
    EXPECT_FALSE(model.IsEditingOtherGroup(group));
    ASSERT_TRUE(model.LoadScripts(pane));
    ASSERT_EQ(2, pane.GetUserScriptCount());
    view.SetText(0, "");
    model.SaveScripts(pane, context);
    EXPECT_EQ((ScriptList{{"Close", "c = 1"}}), ScriptsOf(*group));

    model.SetGroup(nullptr);
    EXPECT_FALSE(model.LoadScripts(pane));
}

// "Add Event" and "Add Function": a domino and a gear (two kinds) list what a plain world object
// supports; one domino lists its own; the chosen event's prototype is appended, a chosen function
// inserted as a call on world_object.
TEST_F(LuaScriptEditor, MixedKindsUseAPlainWorldObjectsCatalogue)
{
    CTxWorldObject* domino = doc->GetLevel()->GetDomino(1);
    ASSERT_NE(nullptr, domino);
    auto* gear = new CTxGear();
    doc->GetLevel()->AddWorldObject(gear, 0);
    gear->Release();
    ASSERT_NE(domino->GetHint(), gear->GetHint());

    CTxWorldObject plain;
    const std::vector<std::string> plainEvents = GetLuaCatalogue(ELuaWizardMode::Events, {&plain, nullptr, nullptr});
    model.SetWorldObjects({domino, gear});
    ASSERT_TRUE(model.LoadScripts(pane));
    wizard.answers.push_back("OnTimer");
    model.AddEvent(pane, wizard, context.set);
    ASSERT_EQ(1u, wizard.asked.size());
    EXPECT_EQ(TX_HINT_WORLD_OBJECT, wizard.asked[0].objectHint);
    EXPECT_EQ(plainEvents, wizard.asked[0].names);
    const std::string prototype = plain.GetLuaEventPrototype("OnTimer").GetString();
    ASSERT_FALSE(prototype.empty());
    EXPECT_EQ(prototype + "\r\rend\r", pane.GetScriptText(0));

    model.SetWorldObjects({domino});
    ASSERT_TRUE(model.LoadScripts(pane));
    wizard.answers.push_back("Freeze");
    model.AddFunction(pane, wizard, context.set);
    EXPECT_EQ(domino, wizard.asked[1].source.object);
    // The caret stood after the empty-script text the empty tab received.
    EXPECT_EQ(kEmpty + "world_object:Freeze(", pane.GetScriptText(0));
}

TEST_F(LuaScriptEditor, NothingIsAddedOnASystemTabOrACancelledWizard)
{
    model.SetWorldObjects({lift});
    ASSERT_TRUE(model.LoadScripts(pane));
    model.AddEvent(pane, wizard, context.set); // cancelled
    EXPECT_EQ(kEmpty, pane.GetScriptText(0));
    pane.ShowSystemScript(kSystemDefinitions, [](int) { return std::string("-- defs"); });
    wizard.answers.push_back("OnTimer");
    model.AddEvent(pane, wizard, context.set);
    EXPECT_EQ(1u, wizard.asked.size());
    EXPECT_EQ("-- defs", view.GetText(1));
}

TEST_F(LuaScriptEditor, GroupFunctionsAreCalledOnTheGroup)
{
    CTxWorldObjectGroup* group = AddGroup("Doors");
    model.SetGroup(group);
    ASSERT_TRUE(model.LoadScripts(pane));
    view.SetText(0, "");
    wizard.answers.push_back("Freeze");
    model.AddFunction(pane, wizard, context.set);
    EXPECT_EQ("world_object_group:Freeze(", pane.GetScriptText(0));
    EXPECT_EQ(group, wizard.asked[0].source.group);
}

TEST_F(LuaScriptEditor, StoredSizesBelowOneHundredReadAsOneHundred)
{
    struct Case
    {
        std::uint32_t stored;
        int read;
    };
    // A value past what a window can be is held at the largest side rather than read negative.
    for (const Case c : {Case{50, 100}, Case{0, 100}, Case{99, 100}, Case{100, 100}, Case{640, 640},
                         Case{0xFFFFFFFFu, static_cast<int>(kLuaEditMaximumSide)}})
    {
        WriteEditorDWord(kLuaEditWidthKey, c.stored);
        WriteEditorDWord(kLuaEditHeightKey, c.stored);
        const ClientSize size = ReadLuaEditorSize();
        EXPECT_EQ(c.read, size.width) << c.stored;
        EXPECT_EQ(c.read, size.height) << c.stored;
    }
    WriteLuaEditorSize({30, 700});
    EXPECT_EQ(100u, ReadEditorDWord(kLuaEditWidthKey, 0));
    EXPECT_EQ(700u, ReadEditorDWord(kLuaEditHeightKey, 0));
}

// The window list: the same selection reuses its window, another selection gets a new one while
// the first is shown, and a hidden window is reused; a declined load leaves the window hidden.
class FakeWindow : public ILuaScriptEditorWindow
{
public:
    CLuaScriptEditorModel& GetModel() override { return model; }
    CLuaEditPane& GetPane() override { return pane; }
    bool IsShown() override { return shown; }
    void ShowOnTop() override
    {
        shown = true;
        ++raises;
    }
    CLuaScriptEditorModel model;
    CMemoryPaneView view;
    CLuaEditPane pane{view};
    bool shown = false;
    int raises = 0;
};

TEST_F(LuaScriptEditor, TheSameSelectionReusesItsWindow)
{
    std::vector<std::unique_ptr<FakeWindow>> made;
    CLuaScriptEditorList list([&] {
        made.push_back(std::make_unique<FakeWindow>());
        return made.back().get();
    });
    ILuaScriptEditorWindow* first = list.EditObjectsScript({lift, gate});
    ASSERT_NE(nullptr, first);
    EXPECT_EQ("Script - <multiple objects>", first->GetModel().GetCaption());
    EXPECT_EQ(first, list.EditObjectsScript({lift, gate}));
    EXPECT_EQ(2, made[0]->raises);
    ILuaScriptEditorWindow* second = list.EditObjectsScript({lift});
    EXPECT_NE(first, second);
    EXPECT_EQ("Lift", second->GetModel().GetTitleText());
    EXPECT_EQ(nullptr, list.EditObjectsScript({}));

    made[0]->shown = false;
    CTxWorldObject* domino = doc->GetLevel()->GetDomino(2);
    EXPECT_EQ(first, list.EditObjectsScript({domino}));
    EXPECT_EQ("Domino #2", first->GetModel().GetTitleText());
    EXPECT_EQ(2u, list.GetWindowCount());

    GiveScripts(*lift, {{"Rise", "a = 1"}});
    made[0]->shown = false;
    m_ui->QueueMessageAnswer(EMsgAnswer::No);
    EXPECT_EQ(nullptr, list.EditObjectsScript({gate, lift}));
    EXPECT_FALSE(made[0]->shown);
}

} // namespace
