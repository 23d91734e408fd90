// The toy box page's held edits over a tiny level with two toy-box items: a plain one at (1, 2, 3)
// and a turned one. Values are held only while they differ, written only at OK, kept over Cancel,
// and an untouched item keeps its matrix exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "ToyBoxEdits.h"
#include "TxBasicDominoSet.h"
#include "document_fixture.h"

using namespace editor;

namespace
{
using Matrix = std::array<float, 16>;

// Follows a toy's values from the item to the page's boxes and back. ShowFields turns an item,
// overlaid with what is held for it, into texts; StoreFields compares the texts with the item and
// holds the differences; Apply writes them to the level's items and empties the store, and
// DropStale discards edits whose item is gone. Matrices are 16 floats with the position in
// elements 12 to 14, and are compared exactly, so even a rounding change would fail a test.
constexpr Matrix kPlain = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
// A quarter turn about y, at (4, 0, -2).
constexpr Matrix kTurned = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 4, 0, -2, 1};

class ToyBoxEditsTest : public editortest::DocumentTest
{
protected:
    // The level must exist before items are added. A failed assertion here ends SetUp, and the
    // test body is then not run.
    void SetUp() override
    {
        DocumentTest::SetUp();
        ASSERT_TRUE(doc->NewLevel());
        plain = AddItem("Ramp", 3, kPlain, "A ramp");
        turned = AddItem("Gear", 1, kTurned, "");
    }

    CTxToyBoxItem* AddItem(const char* name, ZELDWORD quantity, const Matrix& matrix, const char* summary)
    {
        auto* item = new CTxToyBoxItem();
        item->SetName(name);
        item->SetQuantity(quantity);
        item->SetMatrix(matrix.data());
        item->SetSummaryInfo(summary);
        Level().AddToyBoxItem(item);
        // The level holds its own reference, so the returned pointer is borrowed and is good only
        // while the item stays in the toy box.
        item->Release();
        return item;
    }

    CTxBasicDominoSet& Level() { return *doc->GetLevel(); }
    static Matrix MatrixOf(const CTxToyBoxItem& item)
    {
        Matrix m{};
        std::copy(item.GetMatrix(), item.GetMatrix() + 16, m.begin());
        return m;
    }

    // Checks each count as well as IsEmpty, so the two ways of asking must agree.
    bool AllEmpty() const
    {
        return edits.GetNameCount() == 0 && edits.GetQuantityCount() == 0 && edits.GetCentreCount() == 0 &&
               edits.GetSummaryCount() == 0 && edits.IsEmpty();
    }

    CToyBoxEdits edits;
    CTxToyBoxItem* plain = nullptr;
    CTxToyBoxItem* turned = nullptr;
};
} // namespace

TEST_F(ToyBoxEditsTest, ItemsLeftUnchangedHoldNothingAndKeepTheirMatrix)
{
    for (CTxToyBoxItem* item : {plain, turned})
        edits.StoreFields(*item, edits.ShowFields(item));
    EXPECT_TRUE(AllEmpty());

    edits.Apply(&Level());
    EXPECT_EQ(kPlain, MatrixOf(*plain));
    EXPECT_EQ(kTurned, MatrixOf(*turned)) << "selecting a turned item must not drop its rotation";
}

TEST_F(ToyBoxEditsTest, TheBoxesShowTheStoredValuesAndNothingForNoItem)
{
    const ToyBoxFields shown = edits.ShowFields(plain);
    // The centre texts come from matrix elements 12, 13 and 14, here 1, 2 and 3.
    EXPECT_EQ((ToyBoxFields{"Ramp", "3", "1", "2", "3", "A ramp"}), shown);
    EXPECT_EQ((ToyBoxFields{"Gear", "1", "4", "0", "-2", ""}), edits.ShowFields(turned));
    EXPECT_EQ(ToyBoxFields{}, edits.ShowFields(nullptr));
}

TEST_F(ToyBoxEditsTest, AValueChangedAndChangedBackIsNotHeld)
{
    ToyBoxFields fields = edits.ShowFields(plain);
    fields.quantity = "5";
    edits.StoreFields(*plain, fields);
    EXPECT_EQ(1u, edits.GetQuantityCount());
    // The item itself still has 3, because nothing was applied, so the text matches it again and
    // the held 5 is removed.
    fields.quantity = "3";
    edits.StoreFields(*plain, fields);
    EXPECT_TRUE(AllEmpty());
}

TEST_F(ToyBoxEditsTest, NumbersAreReadTheCWay)
{
    // Each text is read by both functions. The integer reading stops at the first character that
    // is not a digit: "1e2" is 100 as a centre but 1 as a quantity, and " 2.5" gives 2.5 and 2.
    // Text without a leading number gives 0.
    const struct
    {
        const char* text;
        float centre;
        long quantity;
    } cases[] = {
        {"1e2", 100.0f, 1}, {"abc", 0.0f, 0}, {"", 0.0f, 0}, {" 2.5", 2.5f, 2}, {"-7", -7.0f, -7}, {"+4x", 4.0f, 4},
    };
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(c.centre, ReadCentreText(c.text)) << c.text;
        EXPECT_EQ(c.quantity, ReadQuantityText(c.text)) << c.text;
    }
    // The shortest usual form is shown, as printf's %g writes it, so 0.1f does not appear with its
    // rounding digits.
    EXPECT_EQ("0.1", FormatCentre(0.1f));
    EXPECT_EQ("1e+06", FormatCentre(1e6f));
}

TEST_F(ToyBoxEditsTest, ANewCentreMovesTheItemAndKeepsItsRotation)
{
    ToyBoxFields fields = edits.ShowFields(turned);
    fields.x = "1e2";
    edits.StoreFields(*turned, fields);
    // The number is held, not the typed text, so "1e2" comes back as "100".
    EXPECT_EQ("100", edits.ShowFields(turned).x);
    edits.Apply(&Level());

    Matrix expected = kTurned;
    // Only the x position changes; the first twelve elements, which hold the quarter turn, must
    // stay as they were.
    expected[12] = 100.0f;
    EXPECT_EQ(expected, MatrixOf(*turned));
    EXPECT_TRUE(AllEmpty());
}

TEST_F(ToyBoxEditsTest, EditsSurviveCancelAndAreWrittenAtTheNextOk)
{
    ToyBoxFields fields = edits.ShowFields(plain);
    fields.name = "Long Ramp";
    fields.quantity = "7";
    // An emptied box is an edit too: "" differs from "A ramp", so it is held and later written.
    fields.summary = "";
    edits.StoreFields(*plain, fields); // another item was selected
    edits.DropStale(&Level());         // Cancel, then the sheet is shown again
    EXPECT_STREQ("Ramp", plain->GetName());
    // Held values win over the item's, while the untouched centre still comes from the item.
    EXPECT_EQ((ToyBoxFields{"Long Ramp", "7", "1", "2", "3", ""}), edits.ShowFields(plain));

    edits.Apply(&Level());
    EXPECT_STREQ("Long Ramp", plain->GetName());
    EXPECT_EQ(7u, plain->GetQuantity());
    EXPECT_STREQ("", plain->GetSummaryInfo().GetString());
    EXPECT_EQ(kPlain, MatrixOf(*plain));
    EXPECT_TRUE(AllEmpty());
}

TEST_F(ToyBoxEditsTest, EditsOfAnItemThatLeftTheToyBoxAreDropped)
{
    // The level's reference goes with the removal; the test keeps the item to look at it.
    T_ZELRef<CTxToyBoxItem> kept(turned);
    ToyBoxFields fields = edits.ShowFields(turned);
    fields.quantity = "9";
    edits.StoreFields(*turned, fields);
    fields = edits.ShowFields(plain);
    fields.quantity = "4";
    edits.StoreFields(*plain, fields);

    // The item leaves while its edit is still held, so Apply has to skip it: the quantity stays 1
    // instead of becoming 9, and the other item's 4 is still written.
    Level().RemoveToyBoxItem(turned);
    edits.Apply(&Level());
    EXPECT_EQ(1u, kept->GetQuantity());
    EXPECT_EQ(4u, plain->GetQuantity());

    fields = edits.ShowFields(plain);
    fields.name = "Other";
    edits.StoreFields(*plain, fields);
    edits.DropStale(nullptr); // another level opened
    EXPECT_TRUE(AllEmpty());
}
