// The level's script page: a level without scripts, every script kept by OK (byte for byte when
// unchanged) in the level the page read, more than ten scripts, the syntax refusal and the
// wizard's insertions.
#include <gtest/gtest.h>

#include "SetScriptPage.h"
#include "TxBasicDominoSet.h"
#include "TxDominoSet.h"
#include "scripts_fixture.h"

using namespace editor;
using namespace editortest;

namespace
{
const std::string kEmpty = GetEmptyScriptText();

class SetScriptPage : public ScriptLevelTest
{
protected:
    void SetUp() override
    {
        ScriptLevelTest::SetUp();
        SetScriptPageHost pageHost;
        pageHost.activeSet = [this] { return active; };
        pageHost.document = [this] { return doc.get(); };
        pageHost.documentResets = [this] { return static_cast<std::uint64_t>(host.resets); };
        pageHost.services.wizard = &wizard;
        pageHost.services.syntaxTest = [](const std::string& text) { return text.find("((") == std::string::npos; };
        pageHost.services.systemScript = [](int kind) { return "-- system " + std::to_string(kind); };
        page = std::make_unique<CSetScriptPage>(pane, pageHost);
        active = doc->GetLevel();
    }

    CTxBasicDominoSet* active = nullptr;
    std::unique_ptr<CSetScriptPage> page;
};

TEST_F(SetScriptPage, ALevelWithoutScriptsOpensAndStoresScript1)
{
    page->RefreshPage();
    ASSERT_EQ(1, pane.GetUserScriptCount());
    EXPECT_EQ("Script1", pane.GetTabTitle(0));
    EXPECT_EQ(kEmpty, pane.GetScriptText(0));
    doc->SetModified(false);
    page->ApplyPage();
    EXPECT_EQ((ScriptList{{"Script1", kEmpty}}), ScriptsOf(*doc->GetLevel()));
    EXPECT_TRUE(doc->IsModified());
}

// The level's scripts unchanged through open and OK: every one stays, in order, byte for byte,
// also in the saved file.
TEST_F(SetScriptPage, EveryScriptOfTheLevelSurvivesOpenAndOk)
{
    const ScriptList scripts{{"Main", "function OnTimer(domino_set)\r\tx = 1\r\rend\r"},
                             {"Helpers", "local t = {}\n-- ünïcode \x01 kept\r\n"},
                             {"Blank", ""}};
    GiveScripts(*doc->GetLevel(), scripts);
    const std::vector<std::uint8_t> before = doc->SaveToBytes();
    page->RefreshPage();
    EXPECT_EQ(3, pane.GetUserScriptCount());
    ASSERT_TRUE(page->ValidatePage());
    page->ApplyPage();
    EXPECT_EQ(scripts, ScriptsOf(*doc->GetLevel()));
    EXPECT_EQ(before, doc->SaveToBytes());
}

TEST_F(SetScriptPage, EditsGoToTheLevelThatWasRead)
{
    GiveScripts(*doc->GetLevel(), {{"Main", "a = 1"}});
    page->RefreshPage();
    CTxBasicDominoSet* read = doc->GetLevel();
    CDominoSet other;
    active = &other; // the active set changed while the page was open
    view.SetText(0, "a = 2");
    page->ApplyPage();
    EXPECT_EQ((ScriptList{{"Main", "a = 2"}}), ScriptsOf(*read));
    EXPECT_EQ(0, other.GetLuaScriptCount());
}

// The level read went (the document emptied, a new level in its place, perhaps at the same
// address) before OK: nothing is written anywhere.
TEST_F(SetScriptPage, AGoneLevelIsNotWrittenTo)
{
    GiveScripts(*doc->GetLevel(), {{"Main", "a = 1"}});
    page->RefreshPage();
    ASSERT_TRUE(doc->NewLevel());
    ASSERT_GT(host.resets, 0) << "the document told its host it was emptied";
    active = doc->GetLevel();
    view.SetText(0, "a = 2");
    page->ApplyPage();
    EXPECT_EQ(0, doc->GetLevel()->GetLuaScriptCount());
}

TEST_F(SetScriptPage, ElevenScriptsFromAFileAreAllShownAndKept)
{
    ScriptList scripts;
    for (int i = 0; i < 11; ++i)
        scripts.emplace_back("S" + std::to_string(i), "v = " + std::to_string(i));
    GiveScripts(*doc->GetLevel(), scripts);
    page->RefreshPage();
    page->ShowSystemScript(kSystemMatrix);
    EXPECT_EQ(11, pane.GetUserScriptCount());
    EXPECT_EQ(12, pane.GetTabCount());
    page->ApplyPage();
    EXPECT_EQ(scripts, ScriptsOf(*doc->GetLevel()));
}

TEST_F(SetScriptPage, ASyntaxErrorTheAuthorDeclinesRefusesOk)
{
    GiveScripts(*doc->GetLevel(), {{"Main", "f(("}});
    page->RefreshPage();
    m_ui->QueueMessageAnswer(EMsgAnswer::No);
    EXPECT_FALSE(page->ValidatePage());
    EXPECT_NE(std::string::npos, m_ui->GetCalls().back().text.find("parsing Main."));
}

TEST_F(SetScriptPage, TheWizardsChoicesGoIntoTheSelectedTab)
{
    page->RefreshPage();
    view.SetText(0, "");
    wizard.answers.push_back("SetTimer");
    page->AddFunction();
    EXPECT_EQ("domino_set:SetTimer(", pane.GetScriptText(0));
    EXPECT_EQ(doc->GetLevel(), wizard.asked[0].source.set);
    EXPECT_EQ(ELuaWizardMode::Functions, wizard.asked[0].mode);

    view.SetText(0, kEmpty);
    wizard.answers.push_back("OnDominoesAtRest");
    page->AddEvent();
    const std::string prototype = doc->GetLevel()->GetLuaEventPrototype("OnDominoesAtRest").GetString();
    EXPECT_EQ(prototype + "\r\rend\r", pane.GetScriptText(0));
    EXPECT_NE(std::string::npos, prototype.find("domino_set"));

    // A system tab's reference text is never changed.
    page->ShowSystemScript(kSystemDefinitions);
    wizard.answers.push_back("SetTimer");
    wizard.answers.push_back("OnDominoesAtRest");
    page->AddFunction();
    page->AddEvent();
    EXPECT_EQ("-- system 0", view.GetText(1));
}

} // namespace
