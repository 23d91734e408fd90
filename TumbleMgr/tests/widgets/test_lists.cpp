// The edit field (keys, length limit, fit rule, focus, caret), the drop-down list (geometry,
// clicks, selection) and the multi-column list (hit rows, selection command).
#include <cstring>
#include <unistd.h>

#include "TxoLists.h"
#include "widget_fixture.h"

namespace
{
// Fills the whole -1 to 1 range of the parent, for tests where the widget's place doesn't matter.
constexpr VRectangle kWhole{-1.0f, -1.0f, 1.0f, 1.0f};
constexpr unsigned char kBackspace = 8;
constexpr unsigned char kEnter = 13;

// Sends each character straight to the field's key handler and carries on after a refused one:
// with a limit of 3, "abcd" still delivers the 'd', which leaves "abc".
void Type(CTxoEditWnd& field, const char* text)
{
    for (const char* c = text; *c != 0; ++c)
        field.OnCharDown(static_cast<unsigned char>(*c), ZEL_KEYSTATE_NONE);
}
} // namespace

TEST_F(WidgetTest, EditFieldKeysFollowTheLengthLimit)
{
    auto* field = new CTxoEditWnd(CZelString(""), kWhole, nullptr, screen);
    screen->AddWindow(field);
    field->SetMaxLength(3);
    Type(*field, "abcd");
    EXPECT_STREQ("abc", field->GetText().GetString());
    field->OnCharDown(kBackspace, ZEL_KEYSTATE_NONE);
    EXPECT_STREQ("ab", field->GetText().GetString());
    // The text is 2 long with a limit of 3, so there is room for one more character. If these
    // codes leave "ab" alone, it is because of what they are, not because of the limit.
    for (unsigned char c :
         {static_cast<unsigned char>(9), static_cast<unsigned char>(27), static_cast<unsigned char>(128),
          static_cast<unsigned char>(200), static_cast<unsigned char>(255)})
        field->OnCharDown(c, ZEL_KEYSTATE_NONE);
    EXPECT_STREQ("ab", field->GetText().GetString());
    field->SetText(CZelString(""));
    field->OnCharDown(kBackspace, ZEL_KEYSTATE_NONE); // nothing to remove
    EXPECT_STREQ("", field->GetText().GetString());
}

TEST_F(WidgetTest, EnterBreaksTheLineOfAMultiLineFieldWithinTheLimit)
{
    auto* field = new CTxoEditWnd(CZelString("ab"), kWhole, nullptr, screen);
    screen->AddWindow(field);
    field->SetMultiLine(1);
    field->OnCharDown(kEnter, ZEL_KEYSTATE_NONE);
    EXPECT_STREQ("ab\n", field->GetText().GetString());
    // The line break counts towards the length: "ab" plus the break is 3, so the field is now
    // exactly full and the second Enter must add nothing.
    field->SetMaxLength(3);
    field->OnCharDown(kEnter, ZEL_KEYSTATE_NONE);
    EXPECT_STREQ("ab\n", field->GetText().GetString());
}

TEST_F(WidgetTest, EnterInAOneLineFieldMovesTheFocusToTheNextTabStop)
{
    auto* first = new CTxoEditWnd(CZelString(""), VRectangle{-1.0f, 0.0f, 1.0f, 1.0f}, nullptr, screen);
    auto* second = new CTxoEditWnd(CZelString(""), VRectangle{-1.0f, -1.0f, 1.0f, 0.0f}, nullptr, screen);
    screen->AddWindow(first);
    screen->AddWindow(second);
    // Focus starts on the first field, so finding it on the second afterwards shows that Enter
    // moved it.
    screen->SetWindowFocus(first);
    first->OnCharDown(kEnter, ZEL_KEYSTATE_NONE);
    EXPECT_EQ(second, screen->GetWindowFocus());
    // Here Enter is purely navigation: no line break may end up in the text.
    EXPECT_STREQ("", first->GetText().GetString());
}

TEST_F(WidgetTest, FitRuleUndoesACharacterThatWouldWrapAOneLineField)
{
    // A narrow field (about 32 by 24 pixels of the render area): it holds a few characters on one
    // line, then refuses more even without a length limit.
    auto* field = new CTxoEditWnd(CZelString(""), VRectangle{-0.0016f, -0.0012f, 0.0016f, 0.0012f}, nullptr, screen);
    screen->AddWindow(field);
    ASSERT_NE(nullptr, context->GetFont()) << "the fit rule needs the context's font";
    // No maximum length is set, so a count below 200 can come only from the fit rule.
    for (int i = 0; i < 200; ++i)
        field->OnCharDown('m', ZEL_KEYSTATE_NONE);
    const int kept = field->GetText().GetLength();
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 200);
    // One backspace must remove a character that was kept. If refused keys had left anything
    // behind in the text, the length would not drop to kept - 1.
    field->OnCharDown(kBackspace, ZEL_KEYSTATE_NONE);
    EXPECT_EQ(kept - 1, field->GetText().GetLength());
}

TEST_F(WidgetTest, TheFitRuleMeasuresTheFieldAsDrawnWhateverViewportTheLastDrawingLeft)
{
    // Keys come between frames; the last drawing may have left a thumbnail's viewport (or none)
    // behind. The field is measured over the render area it is drawn in.
    struct Case
    {
        const char* what;
        long width, height;
    };
    // The field covers half the area's width and a twentieth of its height. Measured over the 64
    // by 48 viewport it would be 32 by 2.4 pixels, and over the empty one it would have no size,
    // so a stale viewport would show up as lost characters.
    const Case cases[] = {
        {"a thumbnail's viewport", 64, 48}, {"no viewport", 0, 0}, {"the whole area", kWidth, kHeight}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new field for each case, so text typed in an earlier case cannot add to this one's.
        auto* field = new CTxoEditWnd(CZelString(""), VRectangle{-0.5f, -0.05f, 0.5f, 0.05f}, nullptr, screen);
        screen->AddWindow(field);
        // Set after the field is added and before the keys arrive, as a drawing between two key
        // presses would leave it.
        context->SetViewport(0, 0, c.width, c.height);
        Type(*field, "Before the gap");
        EXPECT_STREQ("Before the gap", field->GetText().GetString());
    }
}

TEST_F(WidgetTest, AOneLineFieldLowerThanALineOfItsFontStillTakesOneLine)
{
    // The field is drawn centred over its box whatever the font's line height; only wrapping to a
    // second line refuses a key.
    struct Case
    {
        const char* what;
        VRectangle rect;
        bool allKept;
    };
    // Both boxes have the same height, 0.0002 of the range, and differ in width alone. A different
    // result therefore comes from wrapping, not from the low box.
    const Case cases[] = {
        {"wide and about 2 pixels high", VRectangle{-0.5f, -0.0001f, 0.5f, 0.0001f}, true},
        {"about 32 pixels wide and 2 high", VRectangle{-0.0016f, -0.0001f, 0.0016f, 0.0001f}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* field = new CTxoEditWnd(CZelString(""), c.rect, nullptr, screen);
        screen->AddWindow(field);
        Type(*field, "Before the gap, after the bend");
        const int kept = field->GetText().GetLength();
        // Even the narrow box must take some characters, since a first line taller than the field
        // is no reason to refuse a key.
        EXPECT_GT(kept, 0);
        EXPECT_EQ(c.allKept, kept == int(std::strlen("Before the gap, after the bend"))) << kept;
    }
}

TEST_F(WidgetTest, EffectiveFlagsCentreAOneLineFieldVertically)
{
    auto* owned = new CTxoEditWnd(CZelString(""), kWhole, nullptr, screen);
    screen->AddWindow(owned);
    CTxoEditWnd& field = *owned;
    struct Case
    {
        int flags, multiLine, expected;
    };
    // In the first row 97 is 1 + 0x20 + 0x40; the 0x20 gives way to 8, so 73 is expected. In the
    // last, 0x40 | 4 has no horizontal flag, so 2 is added, making 0x46.
    const Case cases[] = {
        {97, 0, 1 | 8 | 0x40}, // left, top, wrap: top becomes centred
        {97, 1, 97},           // multi-line keeps its top
        {0, 1, 2 | 8},         // nothing given: centred both ways
        {0x40 | 4, 1, 0x46},   // bottom kept, centred across
    };
    // One field serves all the rows because both inputs are set again before each check.
    for (const Case& c : cases)
    {
        field.SetTextFlags(c.flags);
        field.SetMultiLine(c.multiLine);
        EXPECT_EQ(c.expected, field.GetEffectiveTextFlags()) << c.flags << "/" << c.multiLine;
    }
}

TEST_F(WidgetTest, CaretIsDrawnOnlyInTheFocusedField)
{
    auto* focused = new CTxoEditWnd(CZelString("in"), VRectangle{-1.0f, 0.0f, 1.0f, 1.0f}, nullptr, screen);
    auto* other = new CTxoEditWnd(CZelString("out"), VRectangle{-1.0f, -1.0f, 1.0f, 0.0f}, nullptr, screen);
    screen->AddWindow(focused);
    screen->AddWindow(other);
    screen->SetWindowFocus(focused);
    // The caret blinks every half second: draw until both phases were seen, within a bound.
    bool sawCaret = false;
    bool sawBare = false;
    // With a sleep of 1 ms per frame, 10000 frames last at least 10 seconds, which spans many
    // blink phases. The loop normally ends as soon as both have been seen.
    for (int frame = 0; frame < 10000 && !(sawCaret && sawBare); ++frame)
    {
        // Drops the texts of the previous frame, so that index 0 is the focused field and index 1
        // the other, in the order they are rendered below.
        context->Forget();
        focused->Render();
        other->Render();
        Flush();
        // Must stop the test on failure, because the next lines index both entries.
        ASSERT_EQ(2u, context->texts.size());
        EXPECT_EQ("out", context->texts[1]);
        sawCaret |= context->texts[0] == "in_";
        sawBare |= context->texts[0] == "in";
        if (!(sawCaret && sawBare))
            usleep(1000);
    }
    EXPECT_TRUE(sawCaret);
    EXPECT_TRUE(sawBare);
}

// A closed drop-down list with 20 items, more than the 15 it shows when open, so the cut-off can
// be tested.
class ComboTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        combo = new CTxoComboWnd(VRectangle{-0.2f, 0.8f, 0.2f, 0.9f}, nullptr, screen);
        screen->AddWindow(combo);
        for (int i = 0; i < 20; ++i)
            combo->InsertString(CZelString(("item " + std::to_string(i)).c_str()), -1);
    }
    // Takes widget coordinates, where the box spans -1 to 1 and the open list lies below -1. The
    // cursor has to be moved first, because the handler is then given the host's cursor position.
    void ClickAt(float x, float y)
    {
        MoveCursorTo(combo, x, y);
        combo->OnMouseBtnDown(ZEL_MOUSE_LEFT, host.cursorX, host.cursorY);
    }
    CTxoComboWnd* combo = nullptr;
};

TEST_F(ComboTest, OpenListShowsFifteenItemsAtTheirCentres)
{
    ClickAt(0.0f, 0.0f);
    ASSERT_TRUE(combo->GetDropped());
    for (int i : {0, 2, 14})
    {
        // Items are 1.3 apart, starting at -1.66. Item 14 is at -1.66 - 18.2 = -19.86, which is
        // about -0.14 on the screen for a box centred at 0.85 and 0.05 in half height.
        MoveCursorTo(combo, 0.0f, -1.66f - 1.3f * static_cast<float>(i));
        EXPECT_EQ(i, combo->GetItemUnderCursor());
    }
    MoveCursorTo(combo, 0.0f, -1.66f - 1.3f * 15.0f); // the sixteenth cannot be reached
    EXPECT_EQ(-1, combo->GetItemUnderCursor());
    combo->Render();
    Flush();
    // Of the 20 items 15 are drawn, and the box itself adds no text because nothing has been
    // selected.
    EXPECT_EQ(15u, context->texts.size());
}

TEST_F(ComboTest, ClicksSelectCloseAndIgnore)
{
    ClickAt(0.0f, 0.0f);
    ClickAt(0.5f, -1.66f - 2.6f); // item 2
    EXPECT_EQ(2, combo->GetCurSel());
    EXPECT_FALSE(combo->GetDropped());
    ClickAt(0.0f, 0.0f);
    ClickAt(1.5f, -1.66f - 2.6f); // beside the list: only closes
    EXPECT_EQ(2, combo->GetCurSel());
    EXPECT_FALSE(combo->GetDropped());
    // This is where item 0 would be if the list were open. The selection staying at 2 shows that a
    // closed list does not react there.
    ClickAt(0.0f, -1.66f); // elsewhere while closed: nothing
    EXPECT_EQ(2, combo->GetCurSel());
    EXPECT_FALSE(combo->GetDropped());
    // Selecting and closing neither posts a command to the module nor plays a sound.
    EXPECT_TRUE(TakeCommands().empty());
    EXPECT_TRUE(sounds.played.empty());
}

TEST_F(ComboTest, HiddenListStillHearsClicksThroughTheModule)
{
    combo->SetVisible(0);
    MoveCursorTo(combo, 0.0f, 0.0f);
    // Goes through the module instead of calling the widget directly, so the module's own passing
    // on of clicks is tested too.
    screen->OnMouseBtnDown(ZEL_MOUSE_LEFT, host.cursorX, host.cursorY);
    EXPECT_TRUE(combo->GetDropped());
}

TEST_F(ComboTest, SelectionByIndexAndText)
{
    combo->SetCurSel(17);
    EXPECT_EQ(17, combo->GetCurSel());
    combo->Render();
    Flush();
    // A closed list draws one text, that of the selected item.
    EXPECT_EQ(std::vector<std::string>{"item 17"}, context->texts);
    // One index below the range and one just past the last item, 19. Both clear the selection
    // instead of keeping the earlier one.
    for (int bad : {-5, 20})
    {
        combo->SetCurSel(bad);
        EXPECT_EQ(-1, combo->GetCurSel());
    }
    EXPECT_STREQ("", combo->GetItemText(-1).GetString());
    combo->SelectString(CZelString("item 4"));
    EXPECT_EQ(4, combo->GetCurSel());
    // The comparison is case-sensitive, and a text that isn't found clears the selection that
    // "item 4" made.
    combo->SelectString(CZelString("Item 4"));
    EXPECT_EQ(-1, combo->GetCurSel());
    combo->InsertString(CZelString("first"), 0);
    EXPECT_EQ(0, combo->FindString(CZelString("first")));
    combo->ResetContent();
    EXPECT_EQ(0, combo->GetCount());
}

TEST_F(WidgetTest, ListPostsOnlyWhenTheSelectedRowChanges)
{
    auto* list = new CTxoListWnd(kWhole, nullptr, screen);
    screen->AddWindow(list);
    list->AddColumn(0.5f);
    list->AddColumn(0.5f);
    for (int i = 0; i < 3; ++i)
        list->AddRow()->SetCellText(1, CZelString("row"));
    // Column 0 was never filled, column 5 does not exist and row 3 is past the end. These reads
    // answer with an empty text, 0 and null.
    EXPECT_STREQ("", list->GetRow(0)->GetCellText(0).GetString());
    EXPECT_EQ(0, list->GetRow(0)->GetCellData(5));
    EXPECT_EQ(nullptr, list->GetRow(3));

    // Rows are 0.2 high and start at 0.97, so the middle of row 1 is one and a half rows down, at
    // 0.67.
    MoveCursorTo(list, 0.0f, 0.97f - 0.2f * 1.5f); // row 1
    list->OnMouseMove(0, 0);
    EXPECT_EQ(list->GetRow(1), list->GetHotRow());
    list->OnMouseBtnDown(ZEL_MOUSE_LEFT, 0, 0);
    EXPECT_EQ(list->GetRow(1), list->GetSelectedRow());
    ZELLONG cmd = 0;
    void* data = nullptr;
    ZELDWORD size = 0;
    float value = 0;
    ASSERT_EQ(1, screen->GetGameCmd(cmd, data, size, value));
    EXPECT_EQ(TXO_CMD_LIST_SELECTION, cmd);
    // Checked before the copy below, which reads a whole pointer from the command's data. The data
    // holds the address of the list that posted it.
    ASSERT_EQ(sizeof(void*), size);
    void* named = nullptr;
    std::memcpy(&named, data, sizeof named);
    EXPECT_EQ(static_cast<void*>(list), named);
    // The caller owns the data handed out with a command, and the pointer has already been copied
    // out of it.
    free(data);
    // The first click's command was taken above, so anything found now would come from this second
    // click, which must leave the queue empty.
    list->OnMouseBtnDown(ZEL_MOUSE_LEFT, 0, 0); // the selected row again
    EXPECT_TRUE(TakeCommands().empty());
}
