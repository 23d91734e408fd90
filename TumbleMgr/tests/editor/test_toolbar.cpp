// The toolbar: insertion order, removal, blank spaces, and no references on its buttons.
#include <string>
#include <vector>

#include "editor_fixture.h"

namespace
{
// Reads the bar through its public calls, so a comparison covers the count and the order together.
// Every position must hold a real button, as the result of GetButton is used unchecked.
std::vector<std::string> Names(CTxToolbar& bar)
{
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < bar.GetButtonCount(); ++i)
        out.push_back(bar.GetButton(i)->GetName());
    return out;
}

CTxButton* Named(const char* name)
{
    CTxButton* button = new CTxButton();
    button->SetName(name);
    return button;
}
} // namespace

class ToolbarTest : public EditorTest
{
protected:
    // The test body's toolbars are gone by now, so each button outlives its bar. The release here
    // is the only one for these buttons, and a test must not release them itself.
    void TearDown() override
    {
        for (CTxButton* button : owned)
            button->Release();
        EditorTest::TearDown();
    }
    CTxButton* Add(const char* name)
    {
        owned.push_back(Named(name));
        return owned.back();
    }
    std::vector<CTxButton*> owned;
};

TEST_F(ToolbarTest, ButtonsGoWhereTheyAreAskedAndAnyOtherPositionAppends)
{
    struct Case
    {
        const char* name;
        std::int32_t position;
        std::vector<std::string> order;
    };
    // Positions refer to a bar that already holds A and B, so only 0 and 1 insert before an
    // existing button.
    const Case cases[] = {
        {"-1 appends", -1, {"A", "B", "New"}},          {"0 goes first", 0, {"New", "A", "B"}},
        {"1 goes between", 1, {"A", "New", "B"}},       {"the count appends", 2, {"A", "B", "New"}},
        {"past the end appends", 9, {"A", "B", "New"}}, {"far below appends", -40, {"A", "B", "New"}},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        CTxToolbar bar("Tools", TXUI_LEVEL_EDITING);
        bar.AddButton(Add("A"), -1);
        bar.AddButton(Add("B"), -1);
        // A null button must be ignored; if it were stored, Names would call GetName through it.
        bar.AddButton(nullptr, 0);
        bar.AddButton(Add("New"), row.position);
        EXPECT_EQ(row.order, Names(bar));
    }
}

TEST_F(ToolbarTest, RemovingAnswersTheButtonWithoutReleasingIt)
{
    CTxToolbar bar(nullptr, TXUI_LEVEL_EDITING | TXUI_TEMPLATE_EDITING);
    EXPECT_STREQ("", bar.GetName());
    // The two flags combined, which shows that the bar keeps the whole mask.
    EXPECT_EQ(3u, bar.GetSupportedUIs());
    CTxButton* a = Add("A");
    CTxButton* b = Add("B");
    bar.AddButton(a, -1);
    bar.AddButton(b, -1);
    EXPECT_EQ(1, a->GetRefCount()) << "the toolbar holds no reference";

    // With two buttons the valid positions are 0 and 1, so 2 is the first one past the end. The
    // same bad positions append when adding but answer null here.
    for (std::int32_t bad : {5, 2, -1})
    {
        EXPECT_EQ(nullptr, bar.RemoveButton(bad));
        EXPECT_EQ(nullptr, bar.GetButton(bad));
    }
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), Names(bar));

    EXPECT_EQ(a, bar.RemoveButton(0));
    EXPECT_EQ(1, a->GetRefCount());
    EXPECT_EQ((std::vector<std::string>{"B"}), Names(bar));
    EXPECT_EQ(b, bar.RemoveButton(0));
    EXPECT_EQ(0, bar.GetButtonCount());
    EXPECT_EQ(nullptr, bar.RemoveButton(0));
    // The list works again after it was emptied.
    bar.AddButton(a, 3);
    EXPECT_EQ((std::vector<std::string>{"A"}), Names(bar));
    bar.RemoveButton(0);
}

TEST_F(ToolbarTest, AnEmptySpaceIsABlankButtonOfThatWidth)
{
    CTxToolbar bar("Tools", TXUI_LEVEL_EDITING);
    bar.AddButton(Add("A"), -1);
    bar.AddEmptySpace(125, -1);
    // Going in at 0 moves A to position 1 and the wider space to 2, which explains the positions
    // read below.
    bar.AddEmptySpace(40, 0);
    ASSERT_EQ(3, bar.GetButtonCount());
    CTxButton* space = bar.GetButton(2);
    EXPECT_EQ(125, space->GetWidth());
    EXPECT_STREQ("", space->GetName());
    EXPECT_EQ(nullptr, space->GetImage());
    EXPECT_EQ(40, bar.GetButton(0)->GetWidth());
    EXPECT_STREQ("A", bar.GetButton(1)->GetName());
    // The owner takes the buttons out and releases them, as a toolbar plug-in does at unload.
    bar.RemoveButton(1);
    // The bar made the spaces itself and they are not in owned, so they are released here. A was
    // taken out first because TearDown releases it.
    while (bar.GetButtonCount() > 0)
        bar.RemoveButton(0)->Release();
}
