// The level's properties sheet on a real level: OK applies the opened pages, then empties the
// history and marks the document modified; a refusal applies nothing; the "Properties" page
// stores its texts as typed and its grid's held edits only at OK.
#include <gtest/gtest.h>

#include <string>

#include "CPropertySheetModel.h"
#include "CTxPropertyEdit.h"
#include "CTxTreeModel.h"
#include "EditorHistory.h"
#include "LevelSheet.h"
#include "TxBasicDominoSet.h"
#include "TxProperty.h"
#include "document_fixture.h"
#include "fake_sheet_page.h"

using namespace editor;
using editortest::FakeSheetPage;

namespace
{
// An entry that does nothing, affecting one named object: enough to fill the undo stack.
class QuietEntry : public CUndoRedo
{
public:
    QuietEntry() { m_Refs.objectNames.push_back("anything"); }
    void Undo(const HistoryContext&) override {}
    void Redo(const HistoryContext&) override {}
};

class LevelSheetTest : public editortest::DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        ASSERT_TRUE(doc->NewLevel());
        Level().SetName("Tiny");
        Level().SetAuthor("Ann");
        Level().SetComments("Two toys");
        Level().SetProperty("Gravity", CTxVariant(9.8));
        doc->SetModified(false);
        ASSERT_NE(nullptr, doc->BeginTransaction("Move"));
        doc->Record(std::make_unique<QuietEntry>(), false);
        doc->EndTransaction();
        ASSERT_EQ(1, doc->GetUndoCount());
    }

    CTxBasicDominoSet& Level() { return *doc->GetLevel(); }

    // The property grid's row of a property, found by its text.
    CTxTreeItem* Row(const char* name) { return grid.FindItemInTree(name); }

    CTxTreeModel grid{3};
    CTxPropertyEditSession session;
};
} // namespace

TEST_F(LevelSheetTest, OkAppliesTheOpenedPagesThenEmptiesTheHistoryAndMarksTheDocument)
{
    FakeSheetPage properties("properties");
    FakeSheetPage tokens("tokens");
    CPropertySheetModel sheet;
    sheet.AddPage(&properties, 242, 389, "Properties");
    sheet.AddPage(&tokens, 520, 519, "Hint Tokens");

    EXPECT_EQ(nullptr, ApplyLevelSheet(sheet, doc.get()));
    EXPECT_EQ(1, properties.Count("apply"));
    EXPECT_EQ(0, tokens.Count("apply"));
    EXPECT_EQ(0, doc->GetUndoCount());
    EXPECT_EQ(0, doc->GetRedoCount());
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(LevelSheetTest, ARefusedPageIsReturnedAndNothingIsApplied)
{
    FakeSheetPage properties("properties");
    FakeSheetPage script("script");
    script.accept = false; // the author answered "No" to the syntax question
    CPropertySheetModel sheet;
    sheet.AddPage(&properties, 242, 389, "Properties");
    sheet.AddPage(&script, 390, 391, "Script");
    sheet.ShowPage(&script);
    sheet.ShowPage(&properties);

    EXPECT_EQ(&script, ApplyLevelSheet(sheet, doc.get()));
    EXPECT_EQ(0, properties.Count("apply"));
    EXPECT_EQ(0, script.Count("apply"));
    EXPECT_EQ(1, doc->GetUndoCount()) << "the history is kept when nothing was applied";
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(LevelSheetTest, WithoutADocumentOkAppliesAndLeavesTheHistoryAlone)
{
    FakeSheetPage properties("properties");
    CPropertySheetModel sheet;
    sheet.AddPage(&properties, 242, 389, "Properties");
    EXPECT_EQ(nullptr, ApplyLevelSheet(sheet, nullptr));
    EXPECT_EQ(1, properties.Count("apply"));
    EXPECT_EQ(1, doc->GetUndoCount());
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(LevelSheetTest, TextsAreStoredAsTypedAndARefusedNameLeavesTheName)
{
    SetTextFields fields = ReadSetTextFields(Level());
    EXPECT_EQ("Tiny", fields.name);
    EXPECT_EQ("Ann", fields.author);
    EXPECT_EQ("Two toys", fields.summary);

    fields.author.clear();
    fields.summary.clear();
    fields.name = std::string(300, 'n');
    ApplySetTextFields(Level(), fields);
    EXPECT_STREQ("Tiny", Level().GetName());
    EXPECT_STREQ("", Level().GetAuthor());
    EXPECT_STREQ("", Level().GetComments());

    fields.name = "Renamed";
    ApplySetTextFields(Level(), fields);
    EXPECT_STREQ("Renamed", Level().GetName());
}

TEST_F(LevelSheetTest, AGridEditWaitsForOkAndARefreshDropsIt)
{
    session.SetApplyImmediately(false);
    RefillPropertyGrid(grid, session, Level());
    ASSERT_NE(nullptr, grid.FindItemInTree(kSetPropertiesTitle));
    CTxTreeItem* row = Row("Gravity");
    ASSERT_NE(nullptr, row);
    EXPECT_EQ("9.8", grid.GetItemText(row, 2).substr(0, 3));

    // Edited in the grid, then the sheet's Cancel refreshes the page.
    auto* shown = static_cast<CTxProperty*>(grid.GetItemData(row));
    CTxProperty* held = session.PrepareEdit(Level(), shown);
    ASSERT_TRUE(session.ApplyEditedText(Level(), held, "1.5", false));
    EXPECT_DOUBLE_EQ(9.8, Level().GetProperty("Gravity")->AsNumber());
    RefillPropertyGrid(grid, session, Level());
    EXPECT_EQ(0u, session.GetPendingCount());
    session.CommitPendingChanges(); // a later OK
    EXPECT_DOUBLE_EQ(9.8, Level().GetProperty("Gravity")->AsNumber());

    // Edited again, then OK.
    row = Row("Gravity");
    held = session.PrepareEdit(Level(), static_cast<CTxProperty*>(grid.GetItemData(row)));
    ASSERT_TRUE(session.ApplyEditedText(Level(), held, "1.5", false));
    session.CommitPendingChanges();
    EXPECT_DOUBLE_EQ(1.5, Level().GetProperty("Gravity")->AsNumber());
}
