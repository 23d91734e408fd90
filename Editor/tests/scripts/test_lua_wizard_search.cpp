// The code wizard's lists, help pages and OK rule, and the script search over a level with two
// scripted objects, a scripted domino, a group and the level's own script.
#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "LuaCodeWizard.h"
#include "LuaScriptSearch.h"
#include "TxBasicDominoSet.h"
#include "TxDominoSet.h"
#include "TxWorldObjectGroup.h"
#include "scripts_fixture.h"

using namespace editor;
using namespace editortest;

namespace
{

using LuaWizard = ScriptLevelTest;

// Nothing is chosen when the model is made, so OK stays off until OnSelect names an item, which
// then becomes the chosen name.
TEST_F(LuaWizard, AGroupListsItsEventsSortedWithPagesNamedGroup)
{
    CTxWorldObjectGroup* group = AddGroup("Doors");
    LuaCodeSource source;
    source.group = group;
    CLuaCodeWizardModel model(ELuaWizardMode::Events, source, "/help/Scripting");
    EXPECT_EQ((std::vector<std::string>{"OnAction", "OnSimulationBegin", "OnTimer"}), model.GetNames());
    EXPECT_FALSE(model.IsOkEnabled());
    EXPECT_STREQ("Add Event", model.GetOkCaption());
    EXPECT_EQ("/help/Scripting/event_intro.htm", model.GetIntroPage());
    model.OnSelect("OnTimer");
    EXPECT_TRUE(model.IsOkEnabled());
    EXPECT_EQ("OnTimer", model.GetChosenName());
    // An item page is the help folder, the source word, an underscore and the item name:
    // "/help/Scripting" + "Group" + "OnTimer" gives "/help/Scripting/Group_OnTimer.htm". The intro
    // page depends on the mode and carries no source word.
    EXPECT_EQ("/help/Scripting/Group_OnTimer.htm", model.GetItemPage("OnTimer"));
}

TEST_F(LuaWizard, FunctionListsAreSortedWithoutRegardToCaseForEachSource)
{
    struct Case
    {
        const char* word;
        LuaCodeSource source;
    };
    // Each source sets just one of its three pointers, in the order object, group, level; the one
    // that is set decides the word and the catalogue.
    const Case cases[] = {{"Object", {lift, nullptr, nullptr}},
                          {"Group", {nullptr, AddGroup("Doors"), nullptr}},
                          {"Set", {nullptr, nullptr, doc->GetLevel()}}};
    for (const Case& c : cases)
    {
        CLuaCodeWizardModel model(ELuaWizardMode::Functions, c.source, "h");
        EXPECT_STREQ("Add Function", model.GetOkCaption());
        EXPECT_EQ("h/function_intro.htm", model.GetIntroPage());
        EXPECT_STREQ(c.word, model.GetSourceWord());
        const std::vector<std::string>& names = model.GetNames();
        ASSERT_FALSE(names.empty()) << c.word;
        // The comparison has to be strict (below 0, not equal), as is_sorted requires. Names that
        // differ only in case count as equal, so either order of them passes.
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            return strcasecmp(a.c_str(), b.c_str()) < 0;
        })) << c.word;
        // The model may reorder the catalogue but not drop or repeat entries; only the number is
        // compared here, not the names.
        EXPECT_EQ(GetLuaCatalogue(ELuaWizardMode::Functions, c.source).size(), names.size());
    }
}

// Every item the wizard lists for a plain object, a domino, a group and the level has its help
// page in the staged help folder (made from the same catalogues at build time).
TEST_F(LuaWizard, EveryListedItemHasAStagedHelpPage)
{
    // getenv gives null when the variable is unset, and a path must not be built from null, hence
    // the test before the folder is put together. Without the variable or the folder the test is
    // skipped rather than failed.
    const char* stage = std::getenv("ZEL_STAGE_DIR");
    const std::filesystem::path help = stage != nullptr ? std::filesystem::path(stage) / "Help" / "Scripting" : "";
    if (stage == nullptr || !std::filesystem::is_directory(help))
        GTEST_SKIP() << "no staged help folder";
    CTxWorldObject plain;
    const LuaCodeSource sources[] = {{&plain, nullptr, nullptr},
                                     {doc->GetLevel()->GetDomino(1), nullptr, nullptr},
                                     {nullptr, AddGroup("Doors"), nullptr},
                                     {nullptr, nullptr, doc->GetLevel()}};
    // Missing pages are gathered and reported together, so one run names them all. An intro page
    // is checked anew for each source, so a missing function_intro.htm is listed four times.
    std::vector<std::string> missing;
    for (const LuaCodeSource& source : sources)
        for (ELuaWizardMode mode : {ELuaWizardMode::Events, ELuaWizardMode::Functions})
        {
            CLuaCodeWizardModel model(mode, source, help.string());
            if (!std::filesystem::exists(model.GetIntroPage()))
                missing.push_back(model.GetIntroPage());
            for (const std::string& name : model.GetNames())
                if (!std::filesystem::exists(model.GetItemPage(name)))
                    missing.push_back(model.GetItemPage(name));
        }
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

TEST_F(LuaWizard, TheInsertedCallsNameTheirHolder)
{
    // The call stops after the opening parenthesis, leaving the arguments and the closing one to
    // be typed.
    EXPECT_EQ("world_object:SetTimer(", MakeObjectFunctionCall("SetTimer"));
    EXPECT_EQ("world_object_group:SetTimer(", MakeGroupFunctionCall("SetTimer"));
    EXPECT_EQ("domino_set:SetTimer(", MakeSetFunctionCall("SetTimer"));
}

// Six scripts hold the word "OnTimer" in some spelling, but just three hold it in exactly that
// one: both of lift's and the group's. The tests below count on these numbers, so a changed script
// text here changes their expected rows.
class LuaSearch : public ScriptLevelTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first, because the scripts below are given to the objects and the
        // level of that fixture.
        ScriptLevelTest::SetUp();
        GiveScripts(*lift, {{"Rise", "function OnTimer(world_object)\r\rend\r"}, {"Again", "-- OnTimer again"}});
        GiveScripts(*gate, {{"Open", "function ontimer()\rend"}});
        GiveScripts(*doc->GetLevel()->GetDomino(2), {{"Script1", "x = ONTIMER"}});
        doors = AddGroup("Doors");
        GiveScripts(*doors, {{"Script1", "-- OnTimer of the doors"}});
        doc->GetLevel()->SetName("Level");
        GiveScripts(*doc->GetLevel(), {{"Script1", "Ontimer()"}});
    }

    // Each row as "name|type".
    std::vector<std::string> Rows(const std::string& text, bool caseSensitive)
    {
        std::vector<std::string> rows;
        for (const LuaSearchRow& row : SearchLuaScripts(doc->GetLevel(), text, caseSensitive))
            rows.push_back(row.name + "|" + row.type);
        return rows;
    }

    CTxWorldObjectGroup* doors = nullptr;
};

// Rows come as objects, then the domino, then the group, then the level itself. Lift appears twice
// because two of its scripts match. Later tests pick rows by this order: 2 is Gate, 3 the domino,
// 4 Doors, 5 the level.
TEST_F(LuaSearch, CaseIsIgnoredUnlessAskedForAndEachMatchingScriptIsARow)
{
    EXPECT_EQ((std::vector<std::string>{"Lift|Object", "Lift|Object", "Gate|Object", "Domino #2|Domino", "Doors|Group",
                                        "Level|Domino Set"}),
              Rows("OnTimer", false));
    // With case respected, "ontimer", "ONTIMER" and "Ontimer" no longer match, which removes Gate,
    // the domino and the level.
    EXPECT_EQ((std::vector<std::string>{"Lift|Object", "Lift|Object", "Doors|Group"}), Rows("OnTimer", true));
}

TEST_F(LuaSearch, NoHitGivesTheNoResultRowInUpperCaseWithoutCase)
{
    // A search without hits still returns one row: the message stands in the name and the type is
    // empty, hence the trailing bar. No message box is shown for it.
    EXPECT_EQ((std::vector<std::string>{"No results for the search text 'ABC' were found.|"}), Rows("abc", false));
    EXPECT_EQ((std::vector<std::string>{"No results for the search text 'abc' were found.|"}), Rows("abc", true));
    EXPECT_TRUE(m_ui->GetCalls().empty());
}

TEST_F(LuaSearch, AnEmptyTextIsRefusedWithAMessage)
{
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    EXPECT_TRUE(Rows("", false).empty());
    ASSERT_EQ(1u, m_ui->GetCalls().size());
    EXPECT_EQ("Please enter a non-empty search string", m_ui->GetCalls()[0].text);
    EXPECT_EQ(EMsgButtons::Ok, m_ui->GetCalls()[0].style.buttons);
    EXPECT_EQ(EMsgIcon::None, m_ui->GetCalls()[0].style.icon);
    // Without a level the list is truly empty; not even the no-result row is made.
    EXPECT_TRUE(SearchLuaScripts(nullptr, "x", false).empty());
}

// Records what would be opened instead of opening windows. The "group " prefix tells a group from
// an object of the same name.
class NotingOpener : public ILuaScriptOpener
{
public:
    void EditObjectScript(CTxWorldObject* object) override { opened.push_back(object->GetName()); }
    void EditGroupScript(CTxWorldObjectGroup* group) override
    {
        opened.push_back(std::string("group ") + group->GetName());
    }
    void ShowSetProperties() override { opened.push_back("properties"); }
    std::vector<std::string> opened;
};

TEST_F(LuaSearch, ADoubleClickOpensWhatTheRowFound)
{
    NotingOpener opener;
    // The no-result row can be double-clicked like the others, but it has no holder and opens
    // nothing.
    for (const LuaSearchRow& row : SearchLuaScripts(doc->GetLevel(), "abc", false))
        OpenLuaSearchRow(row, doc->GetLevel(), opener);
    EXPECT_TRUE(opener.opened.empty());
    const std::vector<LuaSearchRow> rows = SearchLuaScripts(doc->GetLevel(), "ontimer", false);
    for (std::size_t i : {std::size_t{2}, std::size_t{3}, std::size_t{4}, std::size_t{5}})
        OpenLuaSearchRow(rows.at(i), doc->GetLevel(), opener);
    // The opener notes the domino's own name, which is read here rather than taken to equal the
    // row's "Domino #2".
    const std::string domino = doc->GetLevel()->GetDomino(2)->GetName();
    EXPECT_EQ((std::vector<std::string>{"Gate", domino, "group Doors", "properties"}), opener.opened);
}

// An object deleted after the search leaves its row behind; a double-click on it opens nothing.
TEST_F(LuaSearch, ARowOfADeletedObjectOpensNothing)
{
    NotingOpener opener;
    // The rows are not refreshed by the deletion and row 2 keeps its pointer to gate, so whether
    // it opens has to be settled against the level passed in.
    const std::vector<LuaSearchRow> rows = SearchLuaScripts(doc->GetLevel(), "ontimer", false);
    ASSERT_EQ(gate, rows.at(2).object);
    doc->DeleteObjects({gate});
    OpenLuaSearchRow(rows.at(2), doc->GetLevel(), opener);
    CDominoSet other;
    // The level's own row opens only for the level it was found in; with another level it does
    // nothing.
    OpenLuaSearchRow(rows.at(5), &other, opener);
    EXPECT_TRUE(opener.opened.empty());
}

TEST_F(LuaSearch, ScriptsAreOpenedByTheirHoldersName)
{
    NotingOpener opener;
    struct Case
    {
        EScriptHolderKind kind;
        const char* name; // null: the prompt is cancelled
        const char* opened;
        const char* message;
    };
    // Objects and groups are looked up separately: "Gate" exists as an object, yet asking for a
    // group of that name gives the message.
    const Case cases[] = {
        {EScriptHolderKind::Object, "Gate", "Gate", nullptr},
        {EScriptHolderKind::Object, "Nothing", nullptr, "The object does not exist."},
        {EScriptHolderKind::Group, "Doors", "group Doors", nullptr},
        {EScriptHolderKind::Group, "Gate", nullptr, "The group does not exist."},
        {EScriptHolderKind::Object, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        opener.opened.clear();
        // The call list grows over the cases, so each one is measured from its own start: one call
        // for the prompt, a second if a message follows.
        const std::size_t calls = m_ui->GetCalls().size();
        if (c.name != nullptr)
            m_ui->QueuePromptAnswer(c.name);
        else
            m_ui->QueueCancel(editor::ScriptedAnswer::Kind::Prompt);
        if (c.message != nullptr)
            m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
        EditScriptByName(doc->GetLevel(), c.kind, opener);
        EXPECT_EQ(c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{}, opener.opened);
        EXPECT_EQ(calls + (c.message ? 2u : 1u), m_ui->GetCalls().size());
        if (c.message != nullptr)
        {
            EXPECT_EQ(c.message, m_ui->GetCalls().back().text);
        }
    }
    EditScriptByName(nullptr, EScriptHolderKind::Object, opener); // no level: nothing asked
    // Every queued answer has been used, so no case asked fewer questions than expected.
    EXPECT_EQ(0u, m_ui->GetPendingAnswerCount());
}

} // namespace
