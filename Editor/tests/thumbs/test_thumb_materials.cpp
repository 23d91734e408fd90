// The material and sound clip kinds: name order ignoring case, dropped files imported in order
// into the category under the pointer (the working directory restored, the window reloaded
// meanwhile), copying under a taken name, deleting in set mode (the level's model let go first),
// the own-content marker by name, and the sound clip prompts.
#include <fstream>

#include "CTxMaterialThumbRenderWnd.h"
#include "CTxSoundClipThumbRenderWnd.h"
#include "test_support.h"
#include "thumbs_fixture.h"
#include "zelASoundClip.h"
#include "zelVStateNode.h"

using namespace thumbtest;

namespace
{

// A clip with the least behaviour the tests need: renaming it simply stores the name.
class PlainClip : public CZelASoundClip
{
public:
    void SetSoundClipName(const char* name) override { SetName(name); }
};

// Its pick fails and leaves the point unwritten. Drops are still recorded, so that a test can show
// that none arrived.
class NoView : public IThumbDropView
{
public:
    void PostItemDrop(const ItemDrop& drop) override { drops.push_back(drop); }
    bool PickWorldPoint(int, int, float*) override { return false; }
    std::vector<ItemDrop> drops;
};

// The pack starts empty and the window hasn't been filled yet. A test adds its materials first and
// then calls Reload, or Select, which rebuilds the layout itself.
class Materials : public ThumbTest
{
protected:
    void SetUp() override
    {
        ThumbTest::SetUp();
        pack = AddTemplateSet("Library");
        Open(EThumbKind::Material, "Stone");
        Open(EThumbKind::Material, "Wood");
        window = std::make_unique<CTxMaterialThumbRenderWnd>(parent, host, true);
        window->SetThumbnailScale(3);
        window->OnSize(300, 600);
    }

    void TearDown() override
    {
        window.reset();
        ThumbTest::TearDown();
    }

    // Null for a name without a thumbnail, which is how a test tells that a category is closed. A
    // pointer from here doesn't survive a rebuild, so it has to be fetched anew after one.
    CTxRenderThumbnail* Find(const std::string& name) const
    {
        for (const CTxRenderCategory* category : window->GetCategoryList())
            for (const auto& thumbnail : category->GetThumbnails())
                if (thumbnail->GetName() == name)
                    return thumbnail.get();
        return nullptr;
    }

    void Select(const std::string& name)
    {
        // Tests add materials without a reload, so without this step Find could return null and
        // there would be nothing to point at.
        window->RebuildLayout();
        PointAt(*window, Find(name));
        window->OnLeftDown();
        parent.Clear();
    }

    CTxMachineTemplateSet* pack = nullptr;
    std::unique_ptr<CTxMaterialThumbRenderWnd> window;
};

TEST_F(Materials, AreListedByNameIgnoringCase)
{
    // Plain byte order would put the capitals first, giving Beta, Delta, alpha, gamma.
    AddMaterial(*pack, "Beta", "Stone", 1);
    AddMaterial(*pack, "gamma", "Stone", 2);
    AddMaterial(*pack, "alpha", "Stone", 3);
    AddMaterial(*pack, "Delta", "Stone", 4);
    window->Reload();
    EXPECT_EQ(Names(*window), (std::vector<std::string>{"alpha", "Beta", "Delta", "gamma"}));
}

TEST_F(Materials, DroppedFilesAreImportedInOrderIntoTheCategoryUnderThePointer)
{
    AddMaterial(*pack, "Granite", "Stone", 1);
    AddMaterial(*pack, "Oak", "Wood", 2);
    window->Reload();
    const ScopedTempFolder temp("thumb-import");
    // Two different folders, so that the working directory seen by each import can be told apart
    // from the other and from the one in force before the drop.
    const std::filesystem::path first = temp.Path() / "one" / "brick.png";
    const std::filesystem::path second = temp.Path() / "two" / "tile.png";
    for (const auto& file : {first, second})
    {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "picture";
    }
    std::vector<CZelVMaterial*> imported;
    // Each import makes a material and, as the frame does, reloads the window under the drop.
    host.importMaterial = [&](const std::string& path) {
        // Made with no category, so the Wood found later must come from the drop. The last
        // argument differs from those of the materials above: 10 for the first import, 11 for the
        // second.
        CZelVMaterial* material =
            AddMaterial(*pack, std::filesystem::path(path).stem().c_str(), "", std::uint8_t(10 + imported.size()));
        imported.push_back(material);
        // This replaces the categories while the drop is still in progress, so the drop must not
        // rely on a category pointer taken before the first import.
        window->Reload();
        return material;
    };
    const std::filesystem::path before = std::filesystem::current_path();
    const CTxRenderCategory* wood = Find("Oak")->GetCategory();

    ThumbDropData data;
    data.files = {first.string(), second.string()};
    window->OnDrop(data, 10, wood->top + 1);

    ASSERT_EQ(host.imports.size(), 2u);
    EXPECT_EQ(host.imports[0].path, first.string());
    EXPECT_EQ(host.imports[1].path, second.string());
    EXPECT_EQ(host.imports[0].workingDirectory, first.parent_path().string());
    EXPECT_EQ(host.imports[1].workingDirectory, second.parent_path().string());
    EXPECT_EQ(std::filesystem::current_path(), before);
    ASSERT_EQ(imported.size(), 2u);
    for (CZelVMaterial* material : imported)
        EXPECT_STREQ(material->GetCategory().GetString(), "Wood");
    EXPECT_EQ(host.modifiedMarks, 2);
}

TEST_F(Materials, CopyingUnderATakenNameAsksAgain)
{
    AddMaterial(*pack, "Granite", "Stone", 1);
    AddMaterial(*pack, "Basalt", "Stone", 2);
    Select("Granite");
    // Answers are used up in the order they are asked for: Basalt belongs to another material, OK
    // dismisses the message, and Marble is free. A missing answer fails the test.
    ui->QueuePromptAnswer("Basalt");
    ui->QueueMessageAnswer(EMsgAnswer::Ok);
    ui->QueuePromptAnswer("Marble");
    window->OnCommand(kCmdCopyMaterial);
    const auto& calls = ui->GetCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].text, "Please choose a name for the material");
    EXPECT_EQ(calls[1].text, "This name is in use. Please try another name.");
    EXPECT_EQ(calls[2].kind, ScriptedAnswer::Kind::Prompt);
    EXPECT_EQ(host.copies, (std::vector<std::string>{"Marble"}));

    ui->QueueCancel(ScriptedAnswer::Kind::Prompt);
    window->OnCommand(kCmdCopyMaterial);
    EXPECT_EQ(host.copies.size(), 1u) << "a cancelled prompt copies nothing";
}

TEST_F(Materials, DeletingInSetModeFirstLetsTheLevelsModelGoOfIt)
{
    // Put in the level's own set rather than the library pack, which is what makes it deletable
    // here.
    CZelVMaterial* paint = AddMaterial(*set, "Paint", "Stone", 1);
    set->SetModel(ModelWithParts({"Floor"}), 1);
    for (CZelVStateNode* node = set->GetModel()->GetFirstStateNode(); node != nullptr; node = node->GetNextState())
    {
        paint->AddRef(); // each use holds a reference
        node->SetMaterial(paint);
    }
    // Checks the setup: without a use in the model, the test inside the notice would also pass for
    // a deletion that left the model alone.
    ASSERT_EQ(set->GetModel()->MaterialInModel(paint), 1);
    Select("Paint");
    bool modelFreeWhenTold = false;
    parent.onSend = [&](const ThumbNotice& notice) {
        // Fixes the middle of the sequence: the model has already let go of the material, but the
        // set still holds it by name. It leaves the set after the notice.
        if (notice.message == EThumbNotice::ItemDeleted)
            modelFreeWhenTold = set->GetModel()->MaterialInModel(paint) == 0 && set->GetMaterial("Paint") != nullptr;
    };
    ui->QueueMessageAnswer(EMsgAnswer::Yes);
    window->OnCommand(kCmdDeleteMaterial);
    EXPECT_EQ(ui->GetCalls().back().text, "Are you sure you want to delete the material 'Paint'?");
    EXPECT_TRUE(modelFreeWhenTold);
    EXPECT_EQ(set->GetMaterial("Paint"), nullptr);
    EXPECT_EQ(window->GetSelected(), nullptr);
    set->SetModel(nullptr, 0);
}

// Deleting stops at the error message, while editing goes on after an information message, with
// the editor opened read-only. The one posted notice at the end comes from the editor, as the
// refused deletion posts nothing.
TEST_F(Materials, LibraryMaterialsAreRefusedAndOpenReadOnly)
{
    AddMaterial(*pack, "Granite", "Stone", 1);
    Select("Granite");
    ui->QueueMessageAnswer(EMsgAnswer::Ok);
    window->OnCommand(kCmdDeleteMaterial);
    EXPECT_EQ(ui->GetCalls().back().text,
              "This material belongs to the standard material library, and cannot be deleted.");
    EXPECT_NE(pack->GetMaterial("Granite"), nullptr);

    ui->QueueMessageAnswer(EMsgAnswer::Ok);
    window->OnCommand(kCmdEditMaterial);
    EXPECT_EQ(ui->GetCalls().back().style.icon, EMsgIcon::Information);
    EXPECT_EQ(host.editedReadOnly, (std::vector<bool>{true}));
    ASSERT_EQ(parent.posted.size(), 1u) << "OK in a read-only editor still reports a change";
}

TEST_F(Materials, TheOwnContentMarkerFollowsTheNameNotTheObject)
{
    AddMaterial(*pack, "Granite", "Stone", 1);
    AddMaterial(*pack, "Basalt", "Stone", 2);
    // Another material of the same name in the level's own pack (the engine keeps one per name,
    // so the twin is named after it is made).
    CZelVMaterial* twin = engine->CreateMaterial(nullptr, nullptr, nullptr);
    twin->SetName("Granite");
    zelGUID guid{};
    // A GUID of its own, so that the name is what the two materials have in common.
    guid.Data1 = 0x7E57FFFFu;
    twin->SetGUID(guid);
    set->AddMaterial(twin);
    // If both lookups led to the same object, the test couldn't tell a match by name from a match
    // by object.
    ASSERT_NE(set->GetMaterial("Granite"), pack->GetMaterial("Granite"));
    window->CreateDeviceObjects(*context);
    Paint(*window);
    // Looks for a drawn list that covers exactly the marker: 6 wide and 12 high, 2 in from the
    // picture's right and bottom edges. The rect is in content coordinates and includes the label,
    // so the label band and the scroll position come off its bottom. With a right edge of 100 and
    // a bottom of 200 after that, the list must span x 92 to 98 and y 186 to 198.
    const auto markedAt = [&](const CTxRenderThumbnail* thumbnail) {
        const float right = float(thumbnail->rect.right);
        const float bottom = float(thumbnail->rect.bottom - kThumbLabelBand - window->GetScrollPosition());
        for (const DrawnList& drawn : capture->lists)
            if (drawn.minX == right - 8 && drawn.maxX == right - 2 && drawn.minY == bottom - 14 &&
                drawn.maxY == bottom - 2)
                return true;
        return false;
    };
    EXPECT_TRUE(markedAt(Find("Granite")));
    EXPECT_FALSE(markedAt(Find("Basalt")));
}

TEST_F(Materials, EnsuringAMaterialVisibleOpensItsCategoryAndCentresIt)
{
    // Enough rows above Wood to make the content taller than the 400 high window; otherwise the
    // scroll position would stay at 0.
    for (std::uint8_t i = 0; i < 24; ++i)
        AddMaterial(*pack, ("S" + std::to_string(i)).c_str(), "Stone", i);
    CZelVMaterial* birch = AddMaterial(*pack, "Birch", "Wood", 40);
    host.open[int(EThumbKind::Material)]["Wood"] = 0;
    window->SetThumbnailScale(4);
    window->OnSize(300, 400);
    window->Reload();
    ASSERT_EQ(Find("Birch"), nullptr);

    window->EnsureMaterialVisible(birch->GetGUID());
    EXPECT_EQ(host.open[int(EThumbKind::Material)]["Wood"], 1);
    const CTxRenderThumbnail* shown = Find("Birch");
    ASSERT_NE(shown, nullptr);
    const int middle = (shown->rect.top + shown->rect.bottom) / 2;
    // Centring puts the item's middle at half the window height, 200, but the scroll can't go past
    // its maximum less one page. With a maximum of 1400 and a page of 400, a middle of 900 gives
    // 700, while a middle of 1300 would give 1100 and is held at 1000.
    const int expected = std::min(middle - 200, window->GetScrollMax() - window->GetScrollPage());
    EXPECT_EQ(window->GetScrollPosition(), expected);
    EXPECT_GT(expected, 0);

    // A material no pack holds changes nothing.
    zelGUID stranger{};
    stranger.Data1 = 0x0BADF00Du;
    window->EnsureMaterialVisible(stranger);
    EXPECT_EQ(window->GetScrollPosition(), expected);
}

// --- sound clips ---

class SoundClips : public ThumbTest
{
protected:
    // Two clips of the level's own set share one open category. Bang is listed before Boom, which
    // is why the tests can take the first thumbnail for Bang.
    void SetUp() override
    {
        ThumbTest::SetUp();
        for (const char* name : {"Bang", "Boom"})
        {
            auto* clip = new PlainClip;
            clip->SetName(name);
            clip->SetCategory(CZelString("Noises"));
            set->AddSoundClip(clip);
            set->AddSoundClipCategory("Noises");
        }
        Open(EThumbKind::SoundClip, "Noises");
        window = std::make_unique<CTxSoundClipThumbRenderWnd>(parent, host, true);
        window->SetThumbnailScale(3);
        window->OnSize(300, 600);
        window->Reload();
    }

    void TearDown() override
    {
        window.reset();
        ThumbTest::TearDown();
    }

    std::unique_ptr<CTxSoundClipThumbRenderWnd> window;
};

// The single call shows that the clip's own name isn't treated as taken: no message and no second
// prompt follow.
TEST_F(SoundClips, RenamingToItsOwnNameChangesNothing)
{
    ui->QueuePromptAnswer("Bang");
    window->OnRenameSoundClip("Bang");
    ASSERT_EQ(ui->GetCalls().size(), 1u);
    EXPECT_EQ(ui->GetCalls()[0].text, "Please enter a new name for the sound clip");
    EXPECT_EQ(ui->GetCalls()[0].defaultText, "Bang");
    EXPECT_NE(set->GetSoundClip("Bang"), nullptr);
}

TEST_F(SoundClips, RenamingToAnotherClipsNameAsksAgainWithTheRejectedName)
{
    ui->QueuePromptAnswer("Boom");
    ui->QueueMessageAnswer(EMsgAnswer::Ok);
    ui->QueuePromptAnswer("Clang");
    window->OnRenameSoundClip("Bang");
    const auto& calls = ui->GetCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].text, "This name already exists for another sound clip. Please try again.");
    // The second prompt offers the name that was just refused, not the clip's present name, which
    // is still Bang at that point.
    EXPECT_EQ(calls[2].defaultText, "Boom");
    EXPECT_EQ(set->GetSoundClip("Bang"), nullptr);
    ASSERT_NE(set->GetSoundClip("Clang"), nullptr);
    EXPECT_NE(set->GetSoundClip("Boom"), nullptr);
}

TEST_F(SoundClips, AClipDroppedOnTheViewDoesNothing)
{
    NoView view;
    CTxRenderThumbnail* bang = window->GetFirstThumbnail();
    ASSERT_NE(bang, nullptr);
    bang->DropOnView(view, ThumbPoint{5, 5});
    EXPECT_TRUE(view.drops.empty());
    EXPECT_TRUE(host.placed.empty());
}

TEST_F(SoundClips, DeletingTellsTheParentFirstAndLibraryClipsAreRefused)
{
    // A library clip of the same kind, in a template set's pack.
    CTxMachineTemplateSet* library = AddTemplateSet("Library");
    auto* bell = new PlainClip;
    bell->SetName("Bell");
    bell->SetCategory(CZelString("Noises"));
    library->AddSoundClip(bell);
    library->AddSoundClipCategory("Noises");
    window->Reload();
    // Clicks the named thumbnail in the current layout; it doesn't rebuild, so a reload must come
    // first. An unknown name clicks nothing and leaves the old selection in place.
    const auto select = [&](const std::string& name) {
        for (const CTxRenderCategory* category : window->GetCategoryList())
            for (const auto& thumbnail : category->GetThumbnails())
                if (thumbnail->GetName() == name)
                {
                    PointAt(*window, thumbnail.get());
                    window->OnLeftDown();
                }
        parent.Clear();
    };

    struct Refusal
    {
        int command;
        const char* text;
    };
    const Refusal refusals[] = {
        {kCmdDeleteSoundClip, "This sound clip belongs to the standard audio library, and cannot be deleted."},
        {kCmdReplaceSoundClip, "This sound clip belongs to the standard audio library, and cannot be replaced.\n\n"},
    };
    // One selection serves both commands, so a refusal must leave Bell selected for the next pass.
    select("Bell");
    for (const Refusal& refusal : refusals)
    {
        ui->QueueMessageAnswer(EMsgAnswer::Ok);
        window->OnCommand(refusal.command);
        EXPECT_EQ(ui->GetCalls().back().text, refusal.text);
        EXPECT_EQ(ui->GetCalls().back().style.icon, EMsgIcon::Error);
    }
    EXPECT_NE(library->GetSoundClip("Bell"), nullptr);
    // Renaming a library clip does nothing: a prompt would find no answer queued and fail.
    const std::size_t asked = ui->GetCalls().size();
    window->OnRenameSoundClip("Bell");
    EXPECT_EQ(ui->GetCalls().size(), asked);

    select("Boom");
    bool clipAliveWhenTold = false;
    parent.onSend = [&](const ThumbNotice& notice) {
        // Sampled during the notice, because afterwards the clip is gone either way and the order
        // could no longer be seen.
        if (notice.message == EThumbNotice::ItemDeleted)
            clipAliveWhenTold = set->GetSoundClip("Boom") != nullptr;
    };
    ui->QueueMessageAnswer(EMsgAnswer::Yes);
    window->OnCommand(kCmdDeleteSoundClip);
    EXPECT_EQ(ui->GetCalls().back().text, "Are you sure you want to delete the sound clip 'Boom'?");
    EXPECT_TRUE(clipAliveWhenTold);
    EXPECT_EQ(set->GetSoundClip("Boom"), nullptr);
    EXPECT_EQ(window->GetSelected(), nullptr);
}

// The right press needs no earlier click: the thumbnail under the pointer gives the menu its name.
TEST_F(SoundClips, TheMenuNamesTheClipUnderThePointer)
{
    PointAt(*window, window->GetFirstThumbnail());
    window->OnRightDown();
    const std::vector<ThumbMenuEntry> menu = window->GetContextMenu();
    ASSERT_EQ(menu.size(), 4u);
    EXPECT_EQ(menu[0].text, "Replace 'Bang'");
    EXPECT_EQ(menu[1].text, "Rename 'Bang'");
    EXPECT_EQ(menu[2].command, 0);
    EXPECT_EQ(menu[3].text, "Delete 'Bang'");
}

} // namespace
