// The managers' plain rules: the category name prompt, the window size keys and their limits,
// the category menu, the proportional layout and labels, the chooser's answers and the preview
// titles.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "CMaterialChooser.h"
#include "ContentManagerRules.h"
#include "PreviewWindowRules.h"
#include "editor_test_fixture.h"

using namespace editor;

namespace
{
class ManagerRules : public editortest::EditorTest
{};

// One run of the name prompt: the entries are typed in order, and messages holds just the refusal
// texts expected on the way.
struct PromptCase
{
    const char* label;
    std::string current;
    std::vector<std::optional<std::string>> entries; // nullopt: cancel
    // nullopt covers both a cancel and an entry that equals the current name apart from case, so
    // the caller has nothing to change in either case.
    std::optional<std::string> result;
    std::vector<std::string> messages;
};
} // namespace

TEST_F(ManagerRules, CategoryNamePromptRefusesBlankAndDuplicateNamesIgnoringCase)
{
    // The empty name is in the list too, yet a blank entry must get the blank message and not the
    // duplicate one. Likewise WOOD matches the listed Wood, but while Wood is being renamed it
    // counts as the current name and draws no message.
    const std::vector<std::string> existing = {"", "Stone", "Wood"};
    const std::string dup = kDuplicateCategoryMessage, blank = kBlankCategoryMessage;
    const PromptCase cases[] = {
        {"new name", "", {"Metal"}, "Metal", {}},
        {"cancel", "", {std::nullopt}, std::nullopt, {}},
        {"duplicate in another case, then new", "", {"stone", "Glass"}, "Glass", {dup}},
        {"blank, then new", "", {"", "Glass"}, "Glass", {blank}},
        {"current name in another case closes", "Wood", {"WOOD"}, std::nullopt, {}},
        {"rename onto another category", "Wood", {"STONE", std::nullopt}, std::nullopt, {dup}},
        {"rename to a new name", "Wood", {"Timber"}, "Timber", {}},
    };
    for (const PromptCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        auto ui = std::make_unique<CScriptedEditorUi>();
        // The raw pointer is taken first because ownership moves to SetEditorUi on the next line,
        // and the recorded calls are read through it afterwards.
        CScriptedEditorUi* scripted = ui.get();
        SetEditorUi(std::move(ui));
        // Every entry but the last is refused with a message before the prompt comes back.
        for (std::size_t i = 0; i < c.entries.size(); ++i)
        {
            const auto& entry = c.entries[i];
            // Answers are queued in the order they are needed: for the entries stone and Glass
            // that is stone, Ok, Glass.
            entry ? scripted->QueuePromptAnswer(*entry) : scripted->QueueCancel(ScriptedAnswer::Kind::Prompt);
            if (i + 1 < c.entries.size())
                scripted->QueueMessageAnswer(EMsgAnswer::Ok);
        }
        EXPECT_EQ(c.result, PromptCategoryName(c.current, existing));
        std::vector<std::string> shown;
        for (const RecordedUiCall& call : scripted->GetCalls())
        {
            if (call.kind == ScriptedAnswer::Kind::Message)
                shown.push_back(call.text);
            else
            {
                EXPECT_EQ(kCategoryPromptLabel, call.text);
                EXPECT_EQ(c.current, call.defaultText) << "the default is the current name every time";
            }
        }
        EXPECT_EQ(c.messages, shown);
        // An answer left over would mean that the prompt closed earlier than the case expects.
        EXPECT_EQ(0u, scripted->GetPendingAnswerCount());
    }
}

TEST_F(ManagerRules, WindowSizesAreKeptWithinTheirLimits)
{
    struct SizeCase
    {
        EManagerKind kind;
        // The same value is written for width and height, so one number tests both limits.
        std::optional<unsigned> stored; // nullopt: never stored
        unsigned openWidth;
        unsigned openHeight;
    };
    // A stored 50 opens at 100 for machines and sound clips but at 200 for materials. There is no
    // upper limit: 0xFFFFFFF0 comes back unchanged, which also shows that the value is not treated
    // as negative.
    const SizeCase cases[] = {
        {EManagerKind::Machine, std::nullopt, 800, 600},
        {EManagerKind::Machine, 50, 100, 100},
        {EManagerKind::Material, 50, 200, 200},
        {EManagerKind::SoundClip, 50, 100, 100},
        {EManagerKind::Material, 1000, 1000, 1000},
        {EManagerKind::Material, std::nullopt, 800, 600},
        {EManagerKind::SoundClip, 0xFFFFFFF0u, 0xFFFFFFF0u, 0xFFFFFFF0u},
    };
    for (const SizeCase& c : cases)
    {
        const ManagerKindInfo& info = GetManagerKindInfo(c.kind);
        SCOPED_TRACE(info.widthKey);
        SetUpSettingsFiles();
        if (c.stored)
        {
            WriteEditorDWord(info.widthKey, *c.stored);
            WriteEditorDWord(info.heightKey, *c.stored);
        }
        const ManagerSize size = ReadManagerSize(c.kind);
        EXPECT_EQ(c.openWidth, size.width);
        EXPECT_EQ(c.openHeight, size.height);
        // Start the next case from nothing stored.
        WriteEditorDWord(info.widthKey, kDefaultManagerWidth);
        WriteEditorDWord(info.heightKey, kDefaultManagerHeight);
    }
    // Saved sizes are found by these exact keys, so changing one would lose the stored size. The
    // width keys contain Dlg and the height keys do not.
    EXPECT_STREQ("MachineMgrDlgWidth", GetManagerKindInfo(EManagerKind::Machine).widthKey);
    EXPECT_STREQ("MachineMgrHeight", GetManagerKindInfo(EManagerKind::Machine).heightKey);
    EXPECT_STREQ("MaterialMgrDlgWidth", GetManagerKindInfo(EManagerKind::Material).widthKey);
    EXPECT_STREQ("SoundClipMgrHeight", GetManagerKindInfo(EManagerKind::SoundClip).heightKey);

    // "Close" stores each side at least 200.
    StoreManagerSize(EManagerKind::Machine, 150, 640);
    // Storing has a higher floor than reading for this kind: 150 is saved as 200, although a
    // stored 150 would be above the reading limit of 100.
    EXPECT_EQ(200u, ReadEditorDWord("MachineMgrDlgWidth", 0));
    EXPECT_EQ(640u, ReadEditorDWord("MachineMgrHeight", 0));
    // A negative side has to be raised while it is still signed; converted to unsigned first, -5
    // would become a huge width that passes the minimum.
    StoreManagerSize(EManagerKind::Material, -5, 150);
    EXPECT_EQ(200u, ReadEditorDWord("MaterialMgrDlgWidth", 0));
    EXPECT_EQ(200u, ReadEditorDWord("MaterialMgrHeight", 0));
}

TEST_F(ManagerRules, CategoryMenuOffersRenameAndDeleteOnlyOnANamedCategoryOfAPack)
{
    // The menu is given the text shown in the tree, so the uncategorized group arrives as its
    // display text and not as an empty name.
    const std::string named = "Stone", uncategorized = kUncategorizedText;
    const std::vector<int> addOnly = {kCmdAddCategory};
    EXPECT_EQ((std::vector<int>{kCmdRenameCategory, kCmdDeleteCategory, kMenuSeparator, kCmdAddCategory}),
              CategoryMenuCommands(true, &named));
    EXPECT_EQ(addOnly, CategoryMenuCommands(true, &uncategorized));
    EXPECT_EQ(addOnly, CategoryMenuCommands(true, nullptr)) << "empty space or a child";
    EXPECT_TRUE(CategoryMenuCommands(false, &named).empty()) << "no menu over a domino set's libraries";
    EXPECT_STREQ("Add New Category", CategoryMenuText(kCmdAddCategory));
    EXPECT_EQ("", CategoryNameFromText(kUncategorizedText));
    EXPECT_EQ(uncategorized, CategoryDisplayText(""));
    // The two conversions undo each other, and a named category passes through both unchanged.
    EXPECT_EQ("Stone", CategoryNameFromText(CategoryDisplayText("Stone")));
}

TEST_F(ManagerRules, LayoutScalesEveryRecordedRectangleAndTheLabelNamesTheSelection)
{
    // The rectangle was recorded in a 400 by 300 window that is now 600 by 150. Horizontal values
    // grow by 3/2, so 101 gives 151.5 and then 151; vertical ones halve, so 33 gives 16.5 and then
    // 16.
    const ManagerRect scaled = ScaleManagerRect({10, 20, 101, 33}, 400, 300, 600, 150);
    EXPECT_EQ(15, scaled.x);
    EXPECT_EQ(10, scaled.y);
    EXPECT_EQ(151, scaled.width) << "truncated, not rounded";
    EXPECT_EQ(16, scaled.height);
    const std::string name = "Granite";
    EXPECT_EQ("Preview - Granite", PreviewLabel(&name));
    EXPECT_EQ("Preview", PreviewLabel(nullptr));
}

TEST_F(ManagerRules, PreviewTitlesCutNamesLongerThanTwentyCharacters)
{
    // This name has 21 characters, so the first 20 are kept and three dots follow; the next one
    // has exactly 20 and stays whole.
    EXPECT_EQ("ABCDEFGHIJKLMNOPQRST...", PreviewTitle("ABCDEFGHIJKLMNOPQRSTU", kCheckpointPreviewCaption));
    EXPECT_EQ("ABCDEFGHIJKLMNOPQRST", PreviewTitle("ABCDEFGHIJKLMNOPQRST", kCheckpointPreviewCaption));
    // An empty name still counts as a name and gives an empty title. The caption is used only for
    // a null name.
    EXPECT_EQ("", PreviewTitle("", kSoftShadowPreviewCaption));
    EXPECT_EQ("Checkpoint Preview", PreviewTitle(nullptr, kCheckpointPreviewCaption));
    EXPECT_EQ("Soft Shadows", PreviewTitle(nullptr, kSoftShadowPreviewCaption));
    EXPECT_FALSE(DrawsCheckpointView(nullptr));
}

TEST_F(ManagerRules, PreviewRenderWindowIsMadeAnewAfterEachClose)
{
    int made = 0, destroyed = 0;
    // Keeps every made window alive after its close, so the second one cannot reuse the first
    // one's address and the pointer comparison below stays meaningful.
    std::vector<std::unique_ptr<int>> windows;
    CPreviewRenderSlot<int> slot(
        [&] {
            windows.push_back(std::make_unique<int>(++made));
            return windows.back().get();
        },
        [&](int*) { ++destroyed; });
    int* first = slot.Open();
    EXPECT_EQ(first, slot.Open()) << "one window while open";
    slot.Close();
    EXPECT_EQ(nullptr, slot.Get());
    int* second = slot.Open();
    EXPECT_NE(first, second);
    EXPECT_EQ(2, made);
    // The second window is still open at this point, so the count comes from the one explicit
    // Close.
    EXPECT_EQ(1, destroyed);
}

namespace
{
// Lets a test decide whether the palette can be created and which material it reports as selected.
class FakePalette : public IMaterialPalette
{
public:
    bool Create() override { return creates; }
    CZelVMaterial* GetSelectedMaterial() override { return selected; }
    bool creates = true;
    CZelVMaterial* selected = nullptr;
};
} // namespace

TEST_F(ManagerRules, ChooserAnswersTheSelectionOnOkAndTheInitialMaterialOtherwise)
{
    // Invented addresses that serve only for comparison. The test holds as long as the chooser
    // hands the pointers on without dereferencing them.
    auto* initial = reinterpret_cast<CZelVMaterial*>(0x1000);
    auto* other = reinterpret_cast<CZelVMaterial*>(0x2000);
    FakePalette palette;

    // OK with nothing selected answers null, not the initial material.
    EXPECT_EQ(nullptr, PickMaterial(initial, [&](CMaterialChooser& chooser) {
                  // A failed ASSERT here leaves only the lambda, not the whole test.
                  ASSERT_TRUE(chooser.OnInit(palette));
                  chooser.OnOk(palette);
              }));
    palette.selected = other;
    EXPECT_EQ(other, PickMaterial(initial, [&](CMaterialChooser& chooser) {
                  ASSERT_TRUE(chooser.OnInit(palette));
                  chooser.OnOk(palette);
              }));
    // Cancel after another thumbnail was clicked still answers the initial one.
    EXPECT_EQ(initial, PickMaterial(initial, [&](CMaterialChooser& chooser) { chooser.OnInit(palette); }));
    EXPECT_TRUE(m_ui->GetCalls().empty());

    palette.creates = false;
    // Queued beforehand because the failure message is shown inside OnInit. The initial material
    // is still the answer, since OnOk is not reached.
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    EXPECT_EQ(initial,
              PickMaterial(initial, [&](CMaterialChooser& chooser) { EXPECT_FALSE(chooser.OnInit(palette)); }));
    ASSERT_EQ(1u, m_ui->GetCalls().size());
    EXPECT_EQ(kMaterialListFailed, m_ui->GetCalls()[0].text);
    EXPECT_EQ(EMsgButtons::Ok, m_ui->GetCalls()[0].style.buttons);
}
