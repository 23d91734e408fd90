// The managers' category tree over a tiny content pack: what it lists and in which order, the
// category commands with their prompts, and what a drop on a category changes.
#include <gtest/gtest.h>

#include "CContentManagerModel.h"
#include "managers_fixture.h"

using namespace editor;

namespace
{
// Runs the category tree model against the fixture's small pack in two setups: as the document's
// own set, where commands may change it, and as a loaded set, where they may not. The commands ask
// their questions through the scripted interface, so a test queues the answers before it calls the
// command. Outcomes are checked in the model's tree and in the pack or its items, because an edit
// has to reach both.
class ContentManager : public editortest::ManagersTest
{
protected:
    // Giving the pack as documentSet makes the model editable. Each call builds and fills a new
    // model, so calling it again after an edit acts like reopening the manager.
    CContentManagerModel PackModel(EManagerKind kind)
    {
        ManagerSources sources;
        sources.documentSet = pack;
        CContentManagerModel model(kind, sources);
        model.Rebuild();
        return model;
    }
    // Only loadedSets is filled here, which leaves the model out of content pack mode while it
    // still lists the same items.
    CContentManagerModel ReadOnlyModel(EManagerKind kind)
    {
        ManagerSources sources;
        sources.loadedSets = {pack->GetContentPack()};
        CContentManagerModel model(kind, sources);
        model.Rebuild();
        return model;
    }
    // Keeps the tree's order. A category that is not found gives an empty list, just like one
    // without items, so a test that must tell them apart calls FindCategory itself.
    static std::vector<std::string> ItemNames(const CContentManagerModel& model, const std::string& category)
    {
        std::vector<std::string> names;
        if (const ManagerTreeCategory* found = model.FindCategory(category))
            for (const ManagerTreeItem& item : found->items)
                names.push_back(item.name);
        return names;
    }
};
} // namespace

TEST_F(ContentManager, ListsEachCategoryOnceWithMaterialsInNameOrderIgnoringCase)
{
    pack->AddMaterialCategory("Stone"); // listed twice in the pack's history, once in the tree
    CContentManagerModel model = PackModel(EManagerKind::Material);
    EXPECT_EQ((std::vector<std::string>{"", "Stone"}), model.GetCategoryNames());
    // The fixture adds bravo before Alpha and Beta, so this order comes from sorting, not from
    // insertion.
    EXPECT_EQ((std::vector<std::string>{"Alpha", "Beta", "bravo"}), ItemNames(model, "Stone"));
    EXPECT_EQ((std::vector<std::string>{"Moss"}), ItemNames(model, ""));
    EXPECT_EQ((std::vector<std::string>{"Ramp"}), ItemNames(PackModel(EManagerKind::Machine), "Wood"));
}

TEST_F(ContentManager, AddNewCategoryRefusesADuplicateAndAddsANewNameToThePack)
{
    CContentManagerModel model = PackModel(EManagerKind::Material);
    // STONE collides with Stone despite its case, so the calls run prompt, message, prompt. That
    // makes three calls, with the refusal at index 1.
    m_ui->QueuePromptAnswer("STONE");
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    m_ui->QueuePromptAnswer("Metal");
    EXPECT_TRUE(model.AddCategory());
    ASSERT_EQ(3u, m_ui->GetCalls().size());
    EXPECT_EQ(kDuplicateCategoryMessage, m_ui->GetCalls()[1].text);
    EXPECT_EQ(1u, pack->GetMaterialCategoryMap().count(CZelString("Metal")));
    EXPECT_EQ((std::vector<std::string>{"", "Metal", "Stone"}), model.GetCategoryNames());
    EXPECT_EQ(0u, pack->GetMachineCategoryMap().count(CZelString("Metal"))) << "only the manager's kind";
}

TEST_F(ContentManager, RenameReachesThePackAndEveryItemOfTheCategory)
{
    CContentManagerModel model = PackModel(EManagerKind::Material);
    m_ui->QueuePromptAnswer("Granite");
    ASSERT_TRUE(model.RenameCategory("Stone"));
    EXPECT_EQ(1u, pack->GetMaterialCategoryMap().count(CZelString("Granite")));
    EXPECT_EQ(0u, pack->GetMaterialCategoryMap().count(CZelString("Stone")));
    EXPECT_STREQ("Granite", alpha->GetCategory().GetString());
    // The next rebuild (and a reopened manager) still shows the items under the new name.
    CContentManagerModel reopened = PackModel(EManagerKind::Material);
    EXPECT_EQ((std::vector<std::string>{"Alpha", "Beta", "bravo"}), ItemNames(reopened, "Granite"));

    CContentManagerModel machines = PackModel(EManagerKind::Machine);
    // No message answer is queued, because this entry ends the prompt without a refusal.
    m_ui->QueuePromptAnswer("wood"); // the current name in another case: nothing changes
    EXPECT_FALSE(machines.RenameCategory("Wood"));
    m_ui->QueuePromptAnswer("Timber");
    ASSERT_TRUE(machines.RenameCategory("Wood"));
    EXPECT_STREQ("Timber", ramp->GetCategory().GetString());
    EXPECT_EQ((std::vector<std::string>{"Ramp"}), ItemNames(machines, "Timber"));
}

TEST_F(ContentManager, DeleteCategoryUncategorizesMaterialsAndDoesNothingForTheOtherKinds)
{
    CContentManagerModel machines = PackModel(EManagerKind::Machine);
    EXPECT_FALSE(machines.DeleteCategory("Wood"));
    EXPECT_EQ(1u, pack->GetMachineCategoryMap().count(CZelString("Wood")));

    CContentManagerModel materials = PackModel(EManagerKind::Material);
    ASSERT_TRUE(materials.DeleteCategory("Stone"));
    EXPECT_EQ(nullptr, materials.FindCategory("Stone"));
    // Moss was uncategorized already and the other three join it. Ignoring case puts bravo before
    // Moss; a plain byte comparison would put the capital M first.
    EXPECT_EQ((std::vector<std::string>{"Alpha", "Beta", "bravo", "Moss"}), ItemNames(materials, ""));
}

TEST_F(ContentManager, DropsMoveItemsAndMarkOnlyMaterialsModified)
{
    CContentManagerModel materials = PackModel(EManagerKind::Material);
    ASSERT_TRUE(materials.Drop(moss, std::string("Stone")));
    EXPECT_STREQ("Stone", moss->GetCategory().GetString());
    // The flag is looked up by GUID, which is why the fixture makes sure each material has one.
    EXPECT_EQ(1, pack->GetMaterialModifiedFlag(moss->GetGUID()));
    EXPECT_EQ((std::vector<std::string>{"Alpha", "Beta", "bravo", "Moss"}), ItemNames(materials, "Stone"));
    // An empty string is a real target, the uncategorized group, whereas nullopt below means there
    // is no target at all.
    ASSERT_TRUE(materials.Drop(moss, std::string(""))) << "onto (Uncategorized)";
    EXPECT_STREQ("", moss->GetCategory().GetString());

    // Without a remembered category, or without an object, nothing changes.
    EXPECT_FALSE(materials.Drop(alpha, std::nullopt));
    EXPECT_STREQ("Stone", alpha->GetCategory().GetString());
    EXPECT_FALSE(materials.Drop(nullptr, std::string("")));
    EXPECT_EQ(0, pack->GetMaterialModifiedFlag(alpha->GetGUID()));
    // Even in an editable pack, an item without an object behind it cannot be dragged.
    EXPECT_FALSE(materials.CanDrag(ManagerTreeItem{"Catalogued", nullptr}));

    CContentManagerModel machines = PackModel(EManagerKind::Machine);
    ASSERT_TRUE(machines.Drop(ramp, std::string("")));
    EXPECT_STREQ("", ramp->GetCategory().GetString());
    EXPECT_EQ((std::vector<std::string>{"Ramp"}), ItemNames(machines, ""));
}

TEST_F(ContentManager, ADominoSetsLibrariesAreReadOnly)
{
    CContentManagerModel model = ReadOnlyModel(EManagerKind::Material);
    EXPECT_FALSE(model.IsContentPackMode());
    EXPECT_EQ((std::vector<std::string>{"Alpha", "Beta", "bravo"}), ItemNames(model, "Stone"));
    const std::string stone = "Stone";
    EXPECT_TRUE(model.MenuCommands(&stone).empty());
    EXPECT_TRUE(model.MenuCommands(nullptr).empty());
    const ManagerTreeCategory* category = model.FindCategory("Stone");
    // Stops the test here if the category is missing, since the next line dereferences it.
    ASSERT_NE(nullptr, category);
    EXPECT_FALSE(model.CanDrag(category->items[0]));
    EXPECT_FALSE(model.Drop(alpha, std::string("")));
    EXPECT_STREQ("Stone", alpha->GetCategory().GetString());
    // No answer is queued, so the refusal has to come before the name prompt opens.
    EXPECT_FALSE(model.AddCategory());
    EXPECT_TRUE(m_ui->GetCalls().empty()) << "no prompt";
}
