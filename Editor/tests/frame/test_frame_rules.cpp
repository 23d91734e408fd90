// The frame's stateless rules: command updates, the editing toolbar's values, the viewport tabs,
// the merging of waiting document changes and what they update, and the console's layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "EditorFrameRules.h"

using namespace editor;

namespace
{
// The base for the states below: a document is open and everything else keeps the struct's
// defaults. The cases lean on those defaults meaning no play, nothing selected and an empty
// clipboard, so a changed default shows up here as failures in unrelated rows.
FrameUpdateState Idle()
{
    FrameUpdateState state;
    state.hasDocument = true;
    return state;
}
} // namespace

TEST(FrameRules, UpdateRulesReadPlaySelectionPasteMergeAndPause)
{
    FrameUpdateState playing = Idle();
    playing.playExists = true;
    // Copied from playing, so playExists stays set: a paused play still exists. That is why a rule
    // can refuse a command in both states, or allow it only while paused.
    FrameUpdateState paused = playing;
    paused.paused = true;
    FrameUpdateState selected = Idle();
    selected.selectedCount = 2;
    FrameUpdateState selectedPlaying = selected;
    selectedPlaying.playExists = true;
    FrameUpdateState clipboard = Idle();
    clipboard.clipboardEmpty = false;
    FrameUpdateState clipboardNoDoc = clipboard;
    clipboardNoDoc.hasDocument = false;
    FrameUpdateState clipboardPlaying = clipboard;
    clipboardPlaying.playExists = true;
    FrameUpdateState focusMany = Idle();
    focusMany.hasFocusObject = true;
    // Keeps the focus object and adds only the single-object flag, so the merge rows differ in one
    // field and show that focus alone is not enough.
    FrameUpdateState focusSingle = focusMany;
    focusSingle.singleObjectSelected = true;

    struct Case
    {
        const char* name;
        std::uint32_t command;
        FrameUpdateState state;
        bool enabled;
    };
    // Most of these commands are refused as soon as a play exists, paused or not. Two rows break
    // the pattern: the physics viewer works during a play only while it is paused, and the merge
    // ignores the play altogether.
    const Case cases[] = {
        {"new while idle", 57600, Idle(), true},
        {"save while playing", 57603, playing, false},
        {"delete all dominoes while paused", 33039, paused, false},
        {"physics viewer while paused", 33087, paused, true},
        {"physics viewer while playing", 33087, playing, false},
        {"cut without selection", 57635, Idle(), false},
        {"cut with selection", 57635, selected, true},
        {"delete with selection while playing", 205, selectedPlaying, false},
        {"export selected with selection", 33122, selected, true},
        {"summary while idle", 33180, Idle(), true},
        {"summary while paused", 33180, paused, false},
        {"paste with an empty clipboard", 57637, Idle(), false},
        {"paste", 57637, clipboard, true},
        {"paste without document", 57637, clipboardNoDoc, false},
        {"paste while playing", 57637, clipboardPlaying, false},
        {"merge without focus", 217, Idle(), false},
        {"merge with focus and several", 217, focusMany, true},
        {"merge with a single object", 217, focusSingle, false},
        {"merge while playing", 217,
         [&] {
             auto s = focusMany;
             s.playExists = true;
             return s;
         }(),
         true},
    };
    for (const Case& c : cases)
    {
        const auto update = EvaluateFrameCommandUpdate(c.command, c.state);
        // Has to be an ASSERT, because the next lines dereference the optional. An empty one means
        // that no rule covers the command, which is different from a rule that disables it.
        ASSERT_TRUE(update.has_value()) << c.name;
        EXPECT_EQ(c.enabled, update->enabled) << c.name;
        // These commands carry no check mark, so checked must stay empty; a false here would say
        // that the item is a switch which is currently off.
        EXPECT_FALSE(update->checked.has_value()) << c.name;
    }
    EXPECT_FALSE(EvaluateFrameCommandUpdate(33052, Idle()).has_value()) << "no rule: the toolkit decides";
    EXPECT_FALSE(EvaluateFrameCommandUpdate(35000, Idle()).has_value()) << "tools are the toolbars'";
}

TEST(FrameRules, UndoAndRedoNameTheNewestActionOrReadBareAndDisabled)
{
    FrameUpdateState state = Idle();
    state.undoName = "Move";
    auto undo = EvaluateFrameCommandUpdate(57643, state);
    auto redo = EvaluateFrameCommandUpdate(57644, state);
    EXPECT_TRUE(undo->enabled);
    EXPECT_EQ("&Undo Move\tCtrl-Z", *undo->text);
    EXPECT_FALSE(redo->enabled);
    EXPECT_EQ("&Redo\tCtrl-Y", *redo->text);

    // Both names are now set, yet the existing play wins over them: the labels fall back to the
    // bare text, so a name appears only on an item that can be used.
    state.redoName = "Delete";
    state.playExists = true;
    undo = EvaluateFrameCommandUpdate(57643, state);
    redo = EvaluateFrameCommandUpdate(57644, state);
    EXPECT_FALSE(undo->enabled);
    EXPECT_EQ("&Undo\tCtrl-Z", *undo->text);
    EXPECT_EQ("&Redo\tCtrl-Y", *redo->text);

    // The play from above is still set, which shows that the console's switch does not depend on
    // it and that its check mark follows consoleVisible.
    state.consoleVisible = true;
    const auto console = EvaluateFrameCommandUpdate(32933, state);
    EXPECT_TRUE(console->enabled);
    EXPECT_EQ(std::optional<bool>(true), console->checked);
}

TEST(FrameRules, TheSnapStepIsTheBoxsNumberWhileSnappingIsOnAndNoPlayExists)
{
    struct Case
    {
        const char* text;
        bool checked;
        bool play;
        double step;
    };
    // Text that is no number and an explicit 0 both give 0.0, as do a cleared switch and an
    // existing play whatever the box holds. A negative number passes through unclamped, so callers
    // have to expect -1.0.
    const Case cases[] = {
        {"0.25", true, false, 0.25}, {"abc", true, false, 0.0}, {"0", true, false, 0.0},
        {"0.25", false, false, 0.0}, {"0.25", true, true, 0.0}, {"-1", true, false, -1.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.step, ReadSnapStep(c.text, c.checked, c.play)) << c.text << c.checked << c.play;
}

TEST(FrameRules, TheTextureSwitchKeepsBothScalesAndShowsTheModesScale)
{
    // The box holds the scale of the active mode only, and the struct keeps the other one. Mode 0
    // therefore reads the size scale from the box, and mode 1 reads the fixed scale from it.
    TextureScales scales;
    std::string box = "0.05";
    EXPECT_EQ(0, GetTextureMappingMode(scales));
    EXPECT_FLOAT_EQ(0.05f, static_cast<float>(GetTextureSizeScale(scales, box)));
    box = "0.3"; // typed while size-relative
    // The switch first stores the box's number for the mode being left, then returns the other
    // mode's kept scale with two decimals. Here 0.3 is kept as the size scale and the untouched
    // fixed scale comes back as "1.00". The result must go back into the box, or the next switch
    // would store the wrong number.
    box = ToggleTextureMapping(scales, box);
    EXPECT_EQ("1.00", box);
    EXPECT_EQ(1, GetTextureMappingMode(scales));
    EXPECT_DOUBLE_EQ(1.0, GetTextureFixedScale(scales, box));
    EXPECT_NEAR(0.3, GetTextureSizeScale(scales, box), 1e-6);
    box = "2.5";
    box = ToggleTextureMapping(scales, box);
    EXPECT_EQ("0.30", box);
    EXPECT_DOUBLE_EQ(2.5, GetTextureFixedScale(scales, box));
    box = ToggleTextureMapping(scales, box);
    EXPECT_EQ("2.50", box);
    // In fixed mode the box alone counts: unreadable text gives 0.0 and does not fall back to the
    // kept 2.5.
    box = "abc";
    EXPECT_DOUBLE_EQ(0.0, GetTextureFixedScale(scales, box));
}

TEST(FrameRules, ThePickableSwitchesStoreTheirBitsAsTheNewBase)
{
    const std::uint32_t start = 0x7F923AF;
    bool dominoes = true;
    // Each switch flips the bool and returns the new mask, which the caller passes in as the next
    // base. Dominoes own bit 0 only, so 0x7F923AF becomes 0x7F923AE and switching on again
    // restores it exactly.
    EXPECT_EQ(start & ~1u, ToggleDominoesPickable(dominoes, start));
    EXPECT_FALSE(dominoes);
    EXPECT_EQ(start, ToggleDominoesPickable(dominoes, start & ~1u));
    bool others = true;
    // Switching the others off leaves only bit 0, so the earlier pattern of the other bits is lost
    // and switching on cannot bring it back.
    const std::uint32_t off = ToggleOthersPickable(others, start);
    EXPECT_EQ(1u, off);
    EXPECT_EQ(0xFFFFFFFFu, ToggleOthersPickable(others, off)) << "every kind bit, also those clear at start";
    EXPECT_TRUE(others);
}

TEST(FrameRules, ADeletedTabPassesTheSelectionOnAndTheTabsFitRightOfTheButtons)
{
    struct Case
    {
        int deleted, count, selected;
    };
    // The count is taken before the deletion and the result is an index after it. The following
    // tab slides into the freed place, so 1 of 3 stays 1; deleting the last one steps back, so 2
    // of 3 gives 1.
    for (const Case& c : {Case{2, 3, 1}, Case{0, 3, 0}, Case{1, 3, 1}, Case{1, 2, 0}})
        EXPECT_EQ(c.selected, TabAfterDelete(c.deleted, c.count)) << c.deleted << "/" << c.count;

    // The strip ends where the last 16 units begin: 674 + 310 = 984, which is also buttonX.
    const ViewportTabLayout wide = LayoutViewportTabs(3, 16, 2, 1000);
    EXPECT_EQ(310, wide.tabsWidth);
    EXPECT_EQ(1000 - 16 - 310, wide.tabsX);
    EXPECT_EQ(984, wide.buttonX);
    // Ten tabs do not fit, so the width is capped at 400 - 32 = 368 and the strip starts at 16.
    const ViewportTabLayout narrow = LayoutViewportTabs(10, 16, 2, 400);
    EXPECT_EQ(400 - 2 * 16, narrow.tabsWidth);
    EXPECT_EQ(400 - 16 - narrow.tabsWidth, narrow.tabsX);
}

TEST(FrameRules, WaitingDocumentChangesMergeAndTheMergedFlagsDecideTheUpdates)
{
    // Made-up addresses that serve as identities only; the code under test may store and compare
    // them but must never dereference them.
    CTxWorldObject* a = reinterpret_cast<CTxWorldObject*>(0x10);
    CTxWorldObject* b = reinterpret_cast<CTxWorldObject*>(0x20);
    CTxWorldObject* c = reinterpret_cast<CTxWorldObject*>(0x30);
    // Flags are combined with OR and the objects are appended in order of arrival, so the
    // properties change and two additions give 9 and a, b, c.
    const DocChange merged =
        MergeDocChanges({kDocChangedProperties, {}}, {{kDocChangedAdded, {a}}, {kDocChangedAdded, {b, c}}});
    EXPECT_EQ(9u, merged.flags);
    EXPECT_EQ((std::vector<CTxWorldObject*>{a, b, c}), merged.objects);

    struct Case
    {
        const char* name;
        DocChange change;
        DocChangeUpdates expected;
    };
    // The fields are filled by position and are all bools, so reordering DocChangeUpdates would
    // compile and quietly shift the expectations.
    const auto updates = [](bool all, bool marks, bool props, bool transform, bool add, bool remove) {
        return DocChangeUpdates{all, marks, props, transform, add, remove};
    };
    // Single rows are added or removed only when that is the sole flag and objects are named. Any
    // mixture, or an addition without objects, refreshes all sheets instead; the properties flag
    // additionally asks for its own sheet. A selection alone avoids the full refresh.
    const Case cases[] = {
        {"merged 9", merged, updates(true, false, true, false, false, false)},
        {"transform",
         {kDocChangedTransform | kDocChangedSelection, {a}},
         updates(true, false, false, false, false, false)},
        {"selection", {kDocChangedSelection, {}}, updates(false, true, true, true, false, false)},
        {"added with objects", {kDocChangedAdded, {a}}, updates(false, false, false, false, true, false)},
        {"added without objects", {kDocChangedAdded, {}}, updates(true, false, false, false, false, false)},
        {"deleted with objects", {kDocChangedDeleted, {a}}, updates(false, false, false, false, false, true)},
        {"deleted and selection",
         {kDocChangedDeleted | kDocChangedSelection, {a}},
         updates(true, false, false, false, false, false)},
        {"properties", {kDocChangedProperties, {}}, updates(true, false, true, false, false, false)},
    };
    for (const Case& k : cases)
    {
        const DocChangeUpdates got = DecideDocChangeUpdates(k.change);
        EXPECT_EQ(k.expected.allSheets, got.allSheets) << k.name;
        EXPECT_EQ(k.expected.outlineMarks, got.outlineMarks) << k.name;
        EXPECT_EQ(k.expected.propertiesSheet, got.propertiesSheet) << k.name;
        EXPECT_EQ(k.expected.transformSheet, got.transformSheet) << k.name;
        EXPECT_EQ(k.expected.addRows, got.addRows) << k.name;
        EXPECT_EQ(k.expected.removeRows, got.removeRows) << k.name;
    }
}

TEST(FrameRules, TheConsoleLayoutClampsAtSixtyByFortyFour)
{
    // Worked from the bottom and right edges: the log gets 300 - 44 = 256, the entry starts at 256
    // + 2, the tabs at 300 - 22 and the button at 300 - 20. The button's 60 leaves 340 for the
    // tabs.
    const ConsoleLayout big = LayoutConsoleWindow(400, 300);
    EXPECT_EQ(0, big.log.x);
    EXPECT_EQ(1, big.log.y);
    EXPECT_EQ(400, big.log.width);
    EXPECT_EQ(256, big.log.height);
    EXPECT_EQ(258, big.entry.y);
    EXPECT_EQ(22, big.entry.height);
    EXPECT_EQ(278, big.tabs.y);
    EXPECT_EQ(340, big.tabs.width);
    EXPECT_EQ(340, big.clearButton.x);
    EXPECT_EQ(280, big.clearButton.y);
    EXPECT_EQ(60, big.clearButton.width);
    EXPECT_EQ(19, big.clearButton.height);

    // Smaller windows are laid out as 60 by 44, so log height and tab width stop at 0 and never
    // turn negative; the button's y is 44 - 20 = 24.
    const ConsoleLayout tiny = LayoutConsoleWindow(10, 5);
    const ConsoleLayout floor = LayoutConsoleWindow(60, 44);
    EXPECT_EQ(0, tiny.log.height);
    EXPECT_EQ(floor.entry.y, tiny.entry.y);
    EXPECT_EQ(2, tiny.entry.y);
    EXPECT_EQ(0, tiny.tabs.width);
    EXPECT_EQ(floor.clearButton.x, tiny.clearButton.x);
    EXPECT_EQ(24, tiny.clearButton.y);
}

TEST(FrameRules, TheFontsFollowTheScreensResolution)
{
    const struct
    {
        int dpi;
        int small, medium, tabs;
    } cases[] = {{96, 70, 90, 90}, {99, 70, 90, 90}, {100, 50, 80, 80}, {144, 50, 80, 80}};
    // The sizes switch between 99 and 100 dpi, and the table tests both sides of that step. They
    // are in tenths of a point: 70 is 7 points.
    for (const auto& c : cases)
    {
        const FrameFonts fonts = ChooseFrameFonts(c.dpi);
        EXPECT_EQ(c.small, fonts.small.tenthsOfPoint) << c.dpi;
        EXPECT_EQ(c.medium, fonts.medium.tenthsOfPoint) << c.dpi;
        EXPECT_EQ(c.tabs, fonts.tabs.tenthsOfPoint) << c.dpi;
        EXPECT_EQ("", fonts.small.face);
        EXPECT_EQ("Times New Roman", fonts.tabs.face);
    }
}
