// The level summary's page: rows in reverse order of the level's objects with their groups, the
// shadow list, escaped texts and the counts.
#include <map>
#include <regex>

#include "SetSummary.h"
#include "TxDomino.h"
#include "TxWorldObjectIterator.h"
#include "document_fixture.h"
#include "summary_fixture.h"

using namespace editor;
using namespace editortest;

namespace
{
// Gives each test a new empty level in a document, with helpers that fill the shared template and
// pick its cells out by their brackets.
class SummaryTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        // The base class makes the document, so it has to run before the level is created.
        DocumentTest::SetUp();
        ASSERT_TRUE(doc->NewLevel());
        set = doc->GetLevel();
    }

    // Domino triangles are not stored in the level; the page derives them from the index count
    // passed here.
    std::string Fill() { return FillSummaryTemplate(kSummaryTemplate, set, CTxDomino::GetIndexCount()); }

    // Every match of the pattern's first group, in page order.
    static std::vector<std::string> Cells(const std::string& page, const char* pattern)
    {
        std::vector<std::string> cells;
        // The iterator keeps a pointer to the expression, so it must be a named object that
        // outlives the loop.
        const std::regex expression(pattern);
        for (auto it = std::sregex_iterator(page.begin(), page.end(), expression); it != std::sregex_iterator(); ++it)
            cells.push_back((*it)[1]);
        return cells;
    }

    CTxBasicDominoSet* set = nullptr;
};

TEST_F(SummaryTest, ObjectsAreListedLastFirstWithTheirGroupsAndOnlyShadowedOnesInTheShadowList)
{
    // A shape given -1 belongs to no group, and its row then has an empty middle cell, as in
    // "Ramp||2".
    const long stack = set->GetNewGroupID(1);
    AddMeshShape(*set, "Ramp", -1, 2);
    CTxWorldObject* wall = AddMeshShape(*set, "Wall", stack, 4);
    AddMeshShape(*set, "Post", stack, 1);
    ASSERT_NE(nullptr, wall->GetGroup());
    wall->GetGroup()->SetName("Stack");
    // Wall alone gets this property, so it alone may appear in the shadow list.
    wall->SetProperty("CastShadowGroups", CTxVariant("1,2"));

    // The level's own order is recorded first, so the test checks that the page reverses it
    // without assuming what that order is.
    std::vector<std::string> iteration;
    CTxWorldObjectIterator it;
    for (CTxWorldObject* object = set->GetFirstObject(2, it); object != nullptr; object = set->GetNextObject(it))
        iteration.push_back(object->GetName());
    ASSERT_EQ(3u, iteration.size());

    const std::string page = Fill();
    const std::vector<std::string> rows = Cells(page, R"(\{([^}]*)\})");
    const std::map<std::string, std::string> expected = {
        {"Ramp", "Ramp||2"}, {"Wall", "Wall|Stack|4"}, {"Post", "Post|Stack|1"}};
    ASSERT_EQ(3u, rows.size());
    // With three objects, row 0 is compared with iteration[2], row 1 with iteration[1] and row 2
    // with iteration[0].
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(expected.at(iteration[iteration.size() - 1 - i]), rows[i]);
    EXPECT_EQ(std::vector<std::string>{"Wall|1,2|"}, Cells(page, R"(\(([^)]*)\))"));
    EXPECT_EQ(std::vector<std::string>{"3"}, Cells(page, R"(\[S:([^\]]*)\])"));
    // The triangle total adds up the shapes: 2 + 4 + 1 = 7.
    EXPECT_EQ(std::vector<std::string>{"7"}, Cells(page, R"(\[T:([^\]]*)\])"));
    // The list's markers: Begin stays, the row template and End are gone.
    EXPECT_NE(std::string::npos, page.find("<!-- Editor_ShapeList_Begin -->"));
    EXPECT_EQ(std::string::npos, page.find("<!-- Editor_ShapeList_End -->"));
    EXPECT_EQ(std::string::npos, page.find("<!-- Editor_Shape_Name -->"));
}

// Texts typed into a level must be escaped on their way into the page, or a name or comment could
// add elements to it.
TEST_F(SummaryTest, TheLevelsTextsShowLiterallyAndCannotAddMarkup)
{
    set->SetName("A & B");
    set->SetAuthor("\"Pat\"");
    set->SetComments("<b>bold</b><script>x()</script>");
    AddMeshShape(*set, "<i>Odd</i>", -1, 1);
    const std::string page = Fill();
    // The outer bold tags come from the template; only the ampersand belongs to the level's name.
    EXPECT_NE(std::string::npos, page.find("<b>A &amp; B</b>"));
    EXPECT_NE(std::string::npos, page.find("&quot;Pat&quot;"));
    EXPECT_NE(std::string::npos, page.find("&lt;b&gt;bold&lt;/b&gt;&lt;script&gt;x()&lt;/script&gt;"));
    EXPECT_EQ(std::string::npos, page.find("<script>"));
    EXPECT_EQ(std::string::npos, page.find("<i>"));
}

TEST_F(SummaryTest, CountsOfDominoesShapesAndTriangles)
{
    struct Case
    {
        int dominoes;
        // Zero is a valid count, so a negative number stands for no shape.
        int shapeTriangles; // one shape with this many, none when negative
        const char* counts;
    };
    const unsigned perDomino = CTxDomino::GetIndexCount();
    // Three indices make one triangle. The two-triangle shape adds six indices to the sum below;
    // with 36 indices per domino, for example, the totals would be 1200 and 1202.
    const std::string hundred = std::to_string(100 * perDomino / 3);
    const std::string hundredPlusTwo = std::to_string((100 * perDomino + 6) / 3);
    // A null text means the expected counts depend on the domino mesh and are put together in the
    // loop.
    const Case cases[] = {
        {100, -1, nullptr},
        {0, 2, "0/1/2"},
        {0, -1, "0/0/0"},
        {100, 2, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dominoes);
        ASSERT_TRUE(doc->NewLevel());
        // NewLevel replaces the level, so the pointer from the round before must be fetched again.
        set = doc->GetLevel();
        for (int i = 0; i < c.dominoes; ++i)
            ASSERT_NE(nullptr, AddBoxDomino(*set, 3.0f * static_cast<float>(i)));
        if (c.shapeTriangles >= 0)
            AddMeshShape(*set, "Only", -1, c.shapeTriangles);
        const std::string page = Fill();
        // at(0) throws when a cell is not on the page, which fails the test instead of reading
        // past an empty vector.
        const std::string counts = Cells(page, R"(\[D:([^\]]*)\])").at(0) + "/" +
                                   Cells(page, R"(\[S:([^\]]*)\])").at(0) + "/" +
                                   Cells(page, R"(\[T:([^\]]*)\])").at(0);
        std::string expected = c.counts != nullptr ? c.counts : "";
        if (c.counts == nullptr)
            expected = c.shapeTriangles < 0 ? "100/0/" + hundred : "100/1/" + hundredPlusTwo;
        EXPECT_EQ(expected, counts);
    }
}

// The list is expanded only between a Begin and an End marker. With no End, both list markers stay
// as they are, while the plain count after them is still filled in.
TEST_F(SummaryTest, ATemplateWithoutAListPairKeepsItsMarkers)
{
    AddMeshShape(*set, "Ramp", -1, 1);
    const std::string bare =
        "<p><!-- Editor_ShapeList_Begin --><!-- Editor_Shape_Name --></p>[S:<!-- Editor_Shapes -->]";
    const std::string page = FillSummaryTemplate(bare, set, CTxDomino::GetIndexCount());
    EXPECT_EQ("<p><!-- Editor_ShapeList_Begin --><!-- Editor_Shape_Name --></p>[S:1]", page);
    EXPECT_EQ("", FillSummaryTemplate("", set, CTxDomino::GetIndexCount()));
}

} // namespace
