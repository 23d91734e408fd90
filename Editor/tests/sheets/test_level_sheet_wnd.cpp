// The level's properties sheet on a real X display over a tiny level with two toy-box items:
// typing a name and pressing OK renames the level, Cancel leaves it; OK empties the history and
// marks the document; keys inside a page never close the sheet; a refusing page comes forward;
// the hint tokens and toy box pages hold their edits until OK.
#include <gtest/gtest.h>

#include <wx/textctrl.h>

#include "CDominoSetPropertiesDlg.h"
#include "CTxPropTreeCtrl.h"
#include "EditorHistory.h"
#include "TxBasicDominoSet.h"
#include "sheets_display_fixture.h"

using namespace editor;
using editortest::ClickToy;
using editortest::DeleteToy;

namespace
{
// A page whose validation the test decides (the script page's syntax question answered "No").
class RefusingPage : public CChildDlg
{
public:
    RefusingPage() : CChildDlg(390) {}
    bool ValidatePage() override { return accept; }
    void ApplyPage() override { ++applied; }
    // Starts refusing, so the first OK of a test is turned down; setting it to true lets the next
    // OK through on the same page object.
    bool accept = false;
    // Counts the calls instead of keeping a flag, so a test can tell one apply from none and from
    // a repeated one.
    int applied = 0;
};

// Neither undoing nor redoing it changes anything. It only brings the undo count to 1, so an
// emptied history (0) can be told from an untouched one (1).
class QuietEntry : public CUndoRedo
{
public:
    QuietEntry() { m_Refs.objectNames.push_back("anything"); }
    void Undo(const HistoryContext&) override {}
    void Redo(const HistoryContext&) override {}
};

// Each test starts from a level with two toys, one undo entry and a document not marked as
// modified. The fixture itself is handed to the sheet as its host, so the sheet must not outlive
// it.
class LevelSheetWnd : public editortest::SheetsDisplayTest
{
protected:
    void SetUp() override
    {
        SheetsDisplayTest::SetUp();
        Level().SetName("Tiny");
        Level().SetAuthor("Ann");
        first = AddItem("Ramp", 3, 1.0f);
        second = AddItem("Gear", 2, 5.0f);
        ASSERT_NE(nullptr, doc->BeginTransaction("Move"));
        doc->Record(std::make_unique<QuietEntry>(), false);
        doc->EndTransaction();
        // Comes last, after the level has been filled and the entry recorded, so that a modified
        // mark seen later can only come from what the test did.
        doc->SetModified(false);
    }

    void TearDown() override
    {
        // The sheet goes before the base class takes down what the sheet was built on. In a test
        // that opened no sheet the pointer is still null and the delete does nothing.
        delete sheet;
        SheetsDisplayTest::TearDown();
    }

    // The returned pointer carries no reference of its own: the level keeps the item alive, so the
    // pointer is good only as long as the item stays in that level.
    CTxToyBoxItem* AddItem(const char* name, ZELDWORD quantity, float x)
    {
        auto* item = new CTxToyBoxItem();
        item->SetName(name);
        item->SetQuantity(quantity);
        // An identity matrix with the position in elements 12 to 14. Only x varies, so an item
        // added with 5.0f has m[12] = 5 and shows "5", "0", "0" in its position boxes.
        float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, 0, 0, 1};
        item->SetMatrix(m);
        Level().AddToyBoxItem(item);
        // Gives up the creating reference once the level has the item.
        item->Release();
        return item;
    }

    // The script page is optional: without one the sheet has three pages. It is handed over before
    // CreateSheet, and the sheet owns it from then on.
    void OpenSheet(std::unique_ptr<CChildDlg> scriptPage = nullptr)
    {
        sheet = new CDominoSetPropertiesDlg(*this, m_thumbHost, nullptr);
        sheet->SetScriptPage(std::move(scriptPage));
        ASSERT_TRUE(sheet->CreateSheet(m_frame));
        sheet->Open();
        ASSERT_TRUE(sheet->IsShown());
    }

    CTxBasicDominoSet& Level() { return *doc->GetLevel(); }
    wxTextCtrl* NameField() { return sheet->GetPropListPage().GetNameField(); }

    CDominoSetPropertiesDlg* sheet = nullptr;
    CTxToyBoxItem* first = nullptr;
    CTxToyBoxItem* second = nullptr;
};
} // namespace

TEST_F(LevelSheetWnd, TypingANameAndPressingOkRenamesTheLevel)
{
    OpenSheet();
    EXPECT_EQ("Domino Set Properties", sheet->GetTitle());
    EXPECT_EQ("Properties", sheet->GetCurrentTitle());
    // Three rows, as OpenSheet was called without a script page.
    ASSERT_EQ(3, sheet->GetPageListModel().GetRowCount());
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(CGeneralPropertiesDlg::kIconSide, sheet->GetPageListModel().GetItemPicture(row).width) << row;
    ASSERT_NE(nullptr, NameField());
    EXPECT_EQ("Tiny", NameField()->GetValue());

    // Changes the control only; the level keeps "Tiny" until OK is pressed.
    NameField()->SetValue("Renamed");
    Press(sheet, wxID_OK);
    EXPECT_STREQ("Renamed", Level().GetName());
    // The author was not edited, so OK must leave it as it was.
    EXPECT_STREQ("Ann", Level().GetAuthor());
    EXPECT_FALSE(sheet->IsShown()) << "OK hides the sheet";
    EXPECT_EQ(0, doc->GetUndoCount());
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(LevelSheetWnd, CancelLeavesTheNameAndReopeningShowsTheStoredValues)
{
    OpenSheet();
    NameField()->SetValue("Discarded");
    Press(sheet, wxID_CANCEL);
    EXPECT_STREQ("Tiny", Level().GetName());
    EXPECT_FALSE(sheet->IsShown());
    EXPECT_EQ(1, doc->GetUndoCount());
    EXPECT_FALSE(doc->IsModified());

    // The same sheet object is shown again. Open has to read the level anew, otherwise the field
    // would still hold "Discarded" and the OK below would store it.
    sheet->Open();
    EXPECT_EQ("Tiny", NameField()->GetValue());
    Press(sheet, wxID_OK);
    EXPECT_STREQ("Tiny", Level().GetName());
}

TEST_F(LevelSheetWnd, EnterAndEscapeInsideAPageDoNotCloseTheSheet)
{
    OpenSheet();
    NameField()->SetValue("Typed");
    // Sent to the text field, not to the sheet. A Cancel would hide the sheet and an OK would
    // store "Typed", so the checks below rule out both.
    HookKey(NameField(), WXK_ESCAPE);
    HookKey(NameField(), WXK_RETURN);
    EXPECT_TRUE(sheet->IsShown());
    EXPECT_STREQ("Tiny", Level().GetName());
    EXPECT_EQ("Typed", NameField()->GetValue());

    // Escape on the sheet itself is its Cancel.
    HookKey(sheet, WXK_ESCAPE);
    EXPECT_FALSE(sheet->IsShown());
}

TEST_F(LevelSheetWnd, ARefusingPageComesForwardAndNothingIsApplied)
{
    auto script = std::make_unique<RefusingPage>();
    // Taken before the move, which leaves the unique pointer empty. The sheet owns the page
    // afterwards, so this pointer is valid until TearDown deletes the sheet.
    RefusingPage* page = script.get();
    OpenSheet(std::move(script));
    // OK deals only with pages that have been opened, so the script page must be shown once.
    // Moving on to two other pages then leaves it in the background, and finding it current after
    // OK proves that the sheet brought it forward.
    sheet->ShowPage(page);
    sheet->ShowPage(&sheet->GetHintTokensPage());
    sheet->ShowPage(&sheet->GetPropListPage());
    NameField()->SetValue("Renamed");

    Press(sheet, wxID_OK);
    EXPECT_TRUE(sheet->IsShown());
    EXPECT_EQ(page, sheet->GetCurrentPage());
    EXPECT_EQ("Script", sheet->GetCurrentTitle());
    // The properties page had a valid new name, yet it is not written: one refusal stops all
    // pages, not just the refusing one.
    EXPECT_STREQ("Tiny", Level().GetName());
    EXPECT_EQ(0, page->applied);
    EXPECT_EQ(1, doc->GetUndoCount());

    // The sheet stayed open with the typed name still in its field, so a second OK needs no
    // retyping and applies both pages.
    page->accept = true;
    Press(sheet, wxID_OK);
    EXPECT_STREQ("Renamed", Level().GetName());
    EXPECT_EQ(1, page->applied);
}

TEST_F(LevelSheetWnd, WithoutADocumentOkAppliesAndLeavesTheHistory)
{
    // Set before the sheet is opened, so the host reports no document from the start. The
    // fixture's own document still exists, which lets the test check that its history and modified
    // mark stay as they were.
    withDocument = false;
    OpenSheet();
    NameField()->SetValue("Renamed");
    Press(sheet, wxID_OK);
    EXPECT_STREQ("Renamed", Level().GetName());
    EXPECT_EQ(1, doc->GetUndoCount());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(sheet->IsShown());
}

TEST_F(LevelSheetWnd, HintTokenPairsWaitForOkAndCancelDropsThem)
{
    OpenSheet();
    CHintTokensDlg& tokens = sheet->GetHintTokensPage();
    sheet->ShowPage(&tokens);
    EXPECT_EQ(0, tokens.GetListModel().GetRowCount());
    ASSERT_NE(nullptr, tokens.GetEditButton());
    // With no row in the list there is nothing to edit or remove, so both buttons start disabled.
    EXPECT_FALSE(tokens.GetEditButton()->IsEnabled());
    EXPECT_FALSE(tokens.GetRemoveButton()->IsEnabled());

    // Stands in for the modal dialog, which would otherwise wait for a user. Add must offer the
    // new-pair defaults as its starting values; the returned pair counts as the dialog's OK.
    tokens.SetPairDialog([](wxWindow*, const HintTokenPair& initial) -> std::optional<HintTokenPair> {
        EXPECT_EQ(CHintTokensModel::kNewPair, initial);
        return HintTokenPair{30, 4};
    });
    // The button belongs to the page's window, not to the sheet, so the press is sent there.
    Press(tokens.GetWindow(), CHintTokensDlg::kAddId);
    EXPECT_EQ(1, tokens.GetListModel().GetRowCount());
    EXPECT_EQ("30", tokens.GetListModel().GetItemText(0, 0));
    EXPECT_EQ("4", tokens.GetListModel().GetItemText(0, 1));
    EXPECT_TRUE(tokens.GetRemoveButton()->IsEnabled());

    Press(sheet, wxID_CANCEL);
    // The row was visible in the list, but the level had not received it.
    EXPECT_EQ(0u, Level().GetTimesToBeat().GetSize());
    sheet->Open();
    EXPECT_EQ(0, tokens.GetListModel().GetRowCount());

    // The replaced pair dialog is still installed, so this adds 30 and 4 once more.
    Press(tokens.GetWindow(), CHintTokensDlg::kAddId);
    Press(sheet, wxID_OK);
    ASSERT_EQ(1u, Level().GetTimesToBeat().GetSize());
    // A pair is stored across two parallel arrays: its time in one and its token count at the same
    // index in the other.
    EXPECT_EQ(30u, Level().GetTimesToBeat()[0]);
    EXPECT_EQ(4u, Level().GetTokensAwarded()[0]);
}

// Uses the dialog on its own, without a sheet. The time is valid in each case, so only the token
// count decides the outcome.
TEST_F(LevelSheetWnd, TheTokenDialogRefusesCountsOutsideOneToTen)
{
    CHintTokenChangeDlg dialog(m_frame);
    const struct
    {
        const char* tokens;
        bool accepted;
    } cases[] = {{"0", false}, {"11", false}, {"1", true}, {"10", true}};
    for (const auto& c : cases)
    {
        dialog.GetTimeField()->SetValue("60");
        dialog.GetTokensField()->SetValue(c.tokens);
        const std::size_t before = m_ui->GetCalls().size();
        // A refusal shows one message, which needs an answer waiting. Nothing is queued for
        // accepted counts, as they must show none.
        if (!c.accepted)
            m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
        EXPECT_EQ(c.accepted, dialog.TryAccept()) << c.tokens;
        EXPECT_EQ(before + (c.accepted ? 0 : 1), m_ui->GetCalls().size()) << c.tokens;
        if (c.accepted)
        {
            EXPECT_EQ((HintTokenPair{60, static_cast<std::uint32_t>(std::stoul(c.tokens))}), dialog.GetPair());
        }
    }
    // The cases run in order, so call 0 belongs to "0" and call 1 to "11"; the two accepted counts
    // add no calls.
    EXPECT_EQ(kTooFewTokensText, m_ui->GetCalls()[0].text);
    EXPECT_EQ(kTooManyTokensText, m_ui->GetCalls()[1].text);
    EXPECT_EQ(EMsgIcon::Error, m_ui->GetCalls()[1].style.icon);
}

TEST_F(LevelSheetWnd, ToyBoxEditsOfAnItemLeftBehindSurviveCancelAndAreWrittenAtOk)
{
    OpenSheet();
    CToyBoxDlg& toys = sheet->GetToyBoxPage();
    sheet->ShowPage(&toys);
    ASSERT_EQ(first, toys.GetList().GetSelectedToyBoxItem()) << "the first item is selected when the list is made";
    EXPECT_EQ((ToyBoxFields{"Ramp", "3", "1", "0", "0", ""}), toys.ReadBoxes());

    // Starts from the boxes as shown, so only the quantity and x differ from the stored item.
    ToyBoxFields typed = toys.ReadBoxes();
    typed.quantity = "5";
    // Exponent notation is accepted here. The value is kept as a number, so the box later reads
    // "100" and not the text typed.
    typed.x = "1e2";
    toys.ShowBoxes(typed);
    // Selecting another toy is what moves the typed boxes into the page's held edits for the first
    // one.
    ClickToy(toys, second);
    EXPECT_EQ((ToyBoxFields{"Gear", "2", "5", "0", "0", ""}), toys.ReadBoxes());

    Press(sheet, wxID_CANCEL);
    EXPECT_EQ(3u, first->GetQuantity());
    sheet->Open();
    EXPECT_EQ(second, toys.GetShownItem()) << "the grid keeps its selection while the sheet is hidden";
    // Going back to the first item shows its held edits, not the level's values, which are still 3
    // and 1.
    ClickToy(toys, first);
    EXPECT_EQ("5", toys.ReadBoxes().quantity);
    EXPECT_EQ("100", toys.ReadBoxes().x);
    DeleteToy(toys, second);
    EXPECT_EQ(1u, Level().GetToyBoxItemCount()) << "a deleted toy leaves the level at once";
    EXPECT_EQ(nullptr, toys.GetList().GetSelectedToyBoxItem());
    EXPECT_EQ(ToyBoxFields{}, toys.ReadBoxes()) << "no item: empty boxes";

    Press(sheet, wxID_OK);
    // No toy was selected when OK was pressed, so this value can only come from the held edits.
    EXPECT_EQ(5u, first->GetQuantity());
    EXPECT_FLOAT_EQ(100.0f, first->GetMatrix()[12]);
}

TEST_F(LevelSheetWnd, AGridEditThenCancelLeavesTheLevelsValue)
{
    // Set before the sheet opens, so that the grid has a row for it when it is filled.
    Level().SetProperty("Gravity", CTxVariant(9.8));
    OpenSheet();
    CDominoSetPropListDlg& page = sheet->GetPropListPage();
    CTxTreeModel& grid = page.GetGridModel();
    CTxTreeItem* row = grid.FindItemInTree("Gravity");
    ASSERT_NE(nullptr, row);
    CTxPropertyEditSession& session = page.GetGrid()->GetSession();
    CTxProperty* held = session.PrepareEdit(Level(), static_cast<CTxProperty*>(grid.GetItemData(row)));
    // The row must point at the property being edited, as the grid would arrange when a user edits
    // it; the text then goes to the held property and not to the level's.
    grid.SetItemData(row, held);
    ASSERT_TRUE(session.ApplyEditedText(Level(), held, "2.5", false));

    Press(sheet, wxID_CANCEL);
    EXPECT_DOUBLE_EQ(9.8, Level().GetProperty("Gravity")->AsNumber());
    sheet->Open();
    // This OK would commit the edit if reopening had not dropped it.
    Press(sheet, wxID_OK);
    EXPECT_DOUBLE_EQ(9.8, Level().GetProperty("Gravity")->AsNumber());
}

TEST_F(LevelSheetWnd, ReopeningAfterAnotherLevelWasOpenedShowsThatLevel)
{
    OpenSheet();
    CToyBoxDlg& toys = sheet->GetToyBoxPage();
    sheet->ShowPage(&toys);
    ToyBoxFields typed = toys.ReadBoxes();
    typed.name = "Held";
    toys.ShowBoxes(typed);
    ClickToy(toys, second); // the first item's name is held
    Press(sheet, wxID_CANCEL);

    // Replaces the level while the sheet is hidden. The items behind first and second went with
    // the old level, so neither pointer may be followed from here on.
    ASSERT_TRUE(doc->NewLevel());
    Level().SetName("Other");
    sheet->Open();
    EXPECT_EQ(ToyBoxFields{}, toys.ReadBoxes()) << "the new level has no toys";
    EXPECT_TRUE(toys.GetEdits().IsEmpty()) << "held edits of the old level's items are dropped";
    sheet->ShowPage(&sheet->GetPropListPage());
    EXPECT_EQ("Other", NameField()->GetValue());
    Press(sheet, wxID_OK);
    EXPECT_STREQ("Other", Level().GetName());
}

// Leaves an unsaved change on the name field, the grid and the token list, then swaps the level.
// OK must still close the sheet but carry none of these over to the new level.
TEST_F(LevelSheetWnd, OkAfterTheLevelWasReplacedUnderTheOpenSheetTouchesNoOldItem)
{
    Level().SetProperty("Gravity", CTxVariant(9.8));
    OpenSheet();
    NameField()->SetValue("Stale");
    CDominoSetPropListDlg& page = sheet->GetPropListPage();
    CTxTreeItem* row = page.GetGridModel().FindItemInTree("Gravity");
    ASSERT_NE(nullptr, row);
    CTxProperty* held = page.GetGrid()->GetSession().PrepareEdit(
        Level(), static_cast<CTxProperty*>(page.GetGridModel().GetItemData(row)));
    page.GetGridModel().SetItemData(row, held);
    ASSERT_TRUE(page.GetGrid()->GetSession().ApplyEditedText(Level(), held, "1", false));
    CHintTokensDlg& tokens = sheet->GetHintTokensPage();
    sheet->ShowPage(&tokens);
    tokens.SetPairDialog([](wxWindow*, const HintTokenPair&) { return std::optional<HintTokenPair>({5, 5}); });
    Press(tokens.GetWindow(), CHintTokensDlg::kAddId);
    CToyBoxDlg& toys = sheet->GetToyBoxPage();
    sheet->ShowPage(&toys);

    ASSERT_TRUE(doc->NewLevel()); // the old level and its items go while the sheet is open
    Level().SetName("Fresh");
    // The pointer only picks the row in the grid; the item it named is gone with its level.
    ClickToy(toys, second); // the grid still shows the old level's toys
    EXPECT_EQ(ToyBoxFields{}, toys.ReadBoxes()) << "an item of another level is not shown";
    Press(sheet, wxID_OK);
    EXPECT_FALSE(sheet->IsShown());
    EXPECT_TRUE(toys.GetEdits().IsEmpty());
    EXPECT_EQ(0u, Level().GetToyBoxItemCount());
    EXPECT_STREQ("Fresh", Level().GetName()) << "what was read from the old level is not written";
    EXPECT_EQ(0u, Level().GetTimesToBeat().GetSize());
}
