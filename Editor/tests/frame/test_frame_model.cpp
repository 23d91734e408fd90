// The frame model: the toolbar limit and ids, the shown toolbars of each editor mode, the fixed
// buttons, tool selection and routing, button states, tooltips, body types and categories.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "CEditorFrameModel.h"
#include "EditorSettings.h"
#include "frame_fixture.h"

using namespace editor;
using frametest::FrameModelTest;
using frametest::RecordingFrame;
using frametest::RecordingTool;

namespace
{
// Drives the frame model the way the window would and checks its state along with what it asked of
// the recording frame. A core toolbar gets its tools first; AddEditorToolbar then has the frame
// build the editor toolbar and gives its entries command ids from 35000 on. SetEditorMode picks
// which toolbars are shown, and OnCommand finds tools only among those. For check buttons a test
// sets the button's state before it sends the command, because the model reads the state the click
// left behind.
class FrameModel : public FrameModelTest
{
protected:
    // The switcher and four plug-in toolbars: "Draw" (sets), "Templates" (templates), "Both",
    // "Neither"; the first holds two tools.
    void MakeStandardToolbars()
    {
        // The switcher bar takes one place in the toolbar count, though it is not among the
        // toolbars the frame makes.
        m_model.AddFrameBar();
        CTxToolbar* draw = MakeCore("Draw", TXUI_LEVEL_EDITING);
        // Tools must be on the core toolbar before AddEditorToolbar, which creates the entries.
        // These two become 35000 and 35001.
        m_first = AddTool(draw);
        m_second = AddTool(draw);
        ASSERT_EQ(0, m_model.AddEditorToolbar(draw));
        ASSERT_EQ(0, m_model.AddEditorToolbar(MakeCore("Templates", TXUI_TEMPLATE_EDITING)));
        ASSERT_EQ(0, m_model.AddEditorToolbar(MakeCore("Both", TXUI_LEVEL_EDITING | TXUI_TEMPLATE_EDITING)));
        ASSERT_EQ(0, m_model.AddEditorToolbar(MakeCore("Neither", 0)));
        // Shows "Draw" and "Both" with "Draw" current, so commands 35000 and 35001 reach the two
        // tools.
        m_model.SetEditorMode(kEditorModeDominoSet);
    }

    // "Draw" is the first toolbar added, hence index 0.
    CTxEditorToolBarModel& Draw() { return *m_frame.made[0]; }

    RecordingFrame m_frame;
    // Holds on to m_frame, so it has to be declared after it.
    CEditorFrameModel m_model{m_frame};
    RecordingTool* m_first = nullptr;
    RecordingTool* m_second = nullptr;
};
} // namespace

TEST_F(FrameModel, TheSwitcherCountsSoPlugInsGetSixtyThreeToolbarsAndRemovalsNeverFreeAPlace)
{
    m_model.AddFrameBar();
    EXPECT_EQ(-1, m_model.AddEditorToolbar(nullptr));
    CTxToolbar* core = MakeCore("Bar", TXUI_LEVEL_EDITING);
    int accepted = 0;
    // The limit is 64 with the switcher, so 63 of the 70 tries succeed. The same core toolbar may
    // be added repeatedly.
    for (int i = 0; i < 70; ++i)
        accepted += m_model.AddEditorToolbar(core) == 0 ? 1 : 0;
    EXPECT_EQ(63, accepted);
    EXPECT_EQ(64, m_model.GetToolbarCount());
    EXPECT_EQ(core, m_model.RemoveEditorToolbar(0));
    // After one removal 62 toolbars remain, at 0 to 61, so index 62 is just past the end.
    EXPECT_EQ(nullptr, m_model.RemoveEditorToolbar(62));
    EXPECT_EQ(nullptr, m_model.RemoveEditorToolbar(-1));
    EXPECT_EQ(-1, m_model.AddEditorToolbar(core)) << "a removal does not lower the count";
    // The 63 accepted toolbars are now split: 62 still in use and 1 in the removed list.
    EXPECT_EQ(62u, m_model.GetEditorToolbars().size());
    EXPECT_EQ(1u, m_model.GetRemovedToolbars().size());
}

TEST_F(FrameModel, ARemovedAndAnAddedToolbarRaiseTheCountByTwo)
{
    m_model.AddFrameBar();
    CTxToolbar* core = MakeCore("Bar", TXUI_LEVEL_EDITING);
    ASSERT_EQ(0, m_model.AddEditorToolbar(core));
    m_model.RemoveEditorToolbar(0);
    ASSERT_EQ(0, m_model.AddEditorToolbar(core));
    // The switcher, the removed toolbar and the new one make three, though only one plug-in
    // toolbar is left in use.
    EXPECT_EQ(3, m_model.GetToolbarCount());
}

TEST_F(FrameModel, ToolCommandIdsStartAt35000AndAreNeverReused)
{
    m_model.AddFrameBar();
    CTxToolbar* a = MakeCore("A", TXUI_LEVEL_EDITING);
    AddTool(a);
    a->AddEmptySpace(12, -1); // a gap takes an id too
    AddTool(a);
    ASSERT_EQ(0, m_model.AddEditorToolbar(a));
    ASSERT_EQ(0, m_model.AddEditorToolbar(a));
    // Toolbar A took three ids on each of its two additions, 35000 to 35005. Removing the first
    // does not give its ids back, so B's tool gets 35006.
    m_model.RemoveEditorToolbar(0);
    CTxToolbar* b = MakeCore("B", TXUI_LEVEL_EDITING);
    AddTool(b);
    ASSERT_EQ(0, m_model.AddEditorToolbar(b));
    // The set drops duplicates and the vector does not, so equal sizes prove that the ids are
    // unique.
    std::set<std::uint32_t> ids;
    std::vector<std::uint32_t> order;
    // The frame still holds the removed toolbar, so its ids are checked too. Starting at
    // kFixedEntryCount skips the fixed buttons, which are not numbered from the tool range.
    for (const auto& toolbar : m_frame.made)
        for (std::size_t i = kFixedEntryCount; i < toolbar->GetEntries().size(); ++i)
        {
            ids.insert(toolbar->GetEntries()[i].command);
            order.push_back(toolbar->GetEntries()[i].command);
        }
    ASSERT_EQ(7u, order.size());
    EXPECT_EQ(7u, ids.size());
    EXPECT_EQ(35000u, order.front());
    EXPECT_EQ(35006u, order.back());
    EXPECT_EQ(35007u, m_model.NextToolbarCommandId());
}

TEST_F(FrameModel, TheEditorModeShowsTheToolbarsOfItsBitInLoadOrderAndTheFirstBecomesCurrent)
{
    MakeStandardToolbars();
    struct Case
    {
        int mode;
        std::vector<std::string> tabs;
    };
    // "Both" carries both bits and appears in either mode, while "Neither" carries none and never
    // appears. The last row repeats the first to check that the switcher fills again after it was
    // emptied.
    const Case cases[] = {
        {kEditorModeDominoSet, {"Draw", "Both"}},
        {kEditorModeContentPack, {"Templates", "Both"}},
        {kEditorModeNone, {}},
        {kEditorModeDominoSet, {"Draw", "Both"}},
    };
    for (const Case& c : cases)
    {
        m_model.SetEditorMode(c.mode);
        EXPECT_EQ(c.tabs, m_frame.tabs) << c.mode;
        ASSERT_EQ(c.tabs.size(), m_model.GetShownToolbars().size()) << c.mode;
        // With nothing shown there is no current toolbar, and the tab checks below would have no
        // first name to compare.
        if (c.tabs.empty())
        {
            EXPECT_EQ(nullptr, m_model.GetCurrentToolbar());
            continue;
        }
        EXPECT_EQ(0, m_frame.selectedTab);
        EXPECT_EQ(c.tabs[0], m_model.GetCurrentToolbar()->GetName());
        EXPECT_EQ(m_frame.shown, m_model.GetCurrentToolbar());
    }
    EXPECT_TRUE(m_model.SelectSwitcherTab(1));
    EXPECT_EQ("Both", m_model.GetCurrentToolbar()->GetName());
    // Two tabs are shown, so 2 is just past the end. A refused tab leaves "Both" current.
    EXPECT_FALSE(m_model.SelectSwitcherTab(2));
    EXPECT_FALSE(m_model.SelectSwitcherTab(-1));
    EXPECT_EQ("Both", m_model.GetCurrentToolbar()->GetName());
}

TEST_F(FrameModel, FewerThanFourToolbarsNameTheCauseAndTheTimeBarGoesToTheFirstTest)
{
    m_model.AddFrameBar();
    for (const char* name : {"Shapes", "test", "Test", "Test"})
    {
        // Checked before each addition, so the complaint has to appear with zero, one, two and
        // three toolbars and be gone at four.
        EXPECT_FALSE(m_model.CheckPlugInToolbars().empty()) << name;
        ASSERT_EQ(0, m_model.AddEditorToolbar(MakeCore(name, TXUI_LEVEL_EDITING)));
    }
    EXPECT_EQ("", m_model.CheckPlugInToolbars());
    // The name must match in case: "test" at index 1 is passed over, and the first of the two
    // named "Test" is at index 2.
    EXPECT_EQ(2, m_model.FindTimeBarToolbar());

    RecordingFrame other;
    // A second model with a frame of its own, so the four toolbars above do not count towards its
    // three.
    CEditorFrameModel three(other);
    for (const char* name : {"A", "B", "C"})
        three.AddEditorToolbar(MakeCore(name, TXUI_LEVEL_EDITING));
    EXPECT_NE(std::string::npos, three.CheckPlugInToolbars().find("3 toolbars"));
    EXPECT_EQ(-1, three.FindTimeBarToolbar());
}

TEST_F(FrameModel, TheFixedButtonsSetTheEditMode)
{
    MakeStandardToolbars();
    struct Case
    {
        const char* name;
        int startMode;
        std::uint32_t command;
        bool checkedAfterClick; // the check button's state as the click left it
        int modeAfter;
        bool unselectsAll;
        bool toolStays;
    };
    // Select and pick-up send the unselect-all command only when their mode is already active.
    // Move, rotate and scale follow the button's check instead: checked enters the mode, unchecked
    // returns to select. Only that unchecked case leaves the current tool alone.
    const Case cases[] = {
        {"select twice unselects all", kEditModeSelect, kCmdSelectCursor, false, kEditModeSelect, true, false},
        {"select from move", kEditModeMove, kCmdSelectCursor, false, kEditModeSelect, false, false},
        {"pick-up twice unselects all", kEditModePickUp, kCmdSelectModeToggle, true, kEditModePickUp, true, false},
        {"pick-up from select", kEditModeSelect, kCmdSelectModeToggle, true, kEditModePickUp, false, false},
        {"move checked", kEditModeSelect, kCmdMoveObjects, true, kEditModeMove, false, false},
        {"rotate checked", kEditModeSelect, kCmdRotateObjects, true, kEditModeRotate, false, false},
        {"scale checked", kEditModeSelect, kCmdScaleObjects, true, kEditModeScale, false, false},
        {"move unchecked keeps the tool", kEditModeMove, kCmdMoveObjects, false, kEditModeSelect, false, true},
    };
    for (const Case& c : cases)
    {
        m_model.SetCurrentTool(35000, m_first, false);
        ASSERT_EQ(m_first, m_model.GetCurrentTool()) << c.name;
        m_model.SetEditMode(c.startMode);
        // Drops earlier commands, so the comparison below sees only what this click sent.
        m_frame.commands.clear();
        // Presses the tool's button as the toolbar would, so the check further down shows whether
        // the model released it along with the tool.
        Draw().PressCheckButton(35000);
        Draw().SetChecked(c.command, c.checkedAfterClick);
        EXPECT_EQ(ECommandRoute::FixedButton, m_model.OnCommand(c.command)) << c.name;
        EXPECT_EQ(c.modeAfter, m_model.GetEditMode()) << c.name;
        EXPECT_EQ(c.unselectsAll, m_frame.commands == std::vector<std::uint32_t>{kCmdSelectNone}) << c.name;
        EXPECT_EQ(c.toolStays ? m_first : nullptr, m_model.GetCurrentTool()) << c.name;
        EXPECT_EQ(c.toolStays, Draw().IsChecked(35000)) << c.name;
        // Clears the tool before the next round, since setting a tool that is already current
        // would deselect it.
        m_model.SetCurrentTool(0, nullptr, false);
    }
    EXPECT_TRUE(m_model.IsPickUpMode() == (m_model.GetEditMode() == kEditModePickUp));
    Draw().SetChecked(kCmdRotateObjects, true);
    // No command was sent after the rotate button was checked, so the 2 comes from the button's
    // state itself.
    EXPECT_EQ(2, m_model.GetTransformMode());
}

TEST_F(FrameModel, TheHelpButtonOpensTheManualAndDropsTheTool)
{
    MakeStandardToolbars();
    m_model.SetCurrentTool(35000, m_first, false);
    EXPECT_EQ(ECommandRoute::FixedButton, m_model.OnCommand(kCmdHelpManual));
    // The model opens nothing itself: it passes one command to the frame, which is expected to act
    // on it.
    EXPECT_EQ(std::vector<std::uint32_t>{57670}, m_frame.commands);
    EXPECT_EQ(nullptr, m_model.GetCurrentTool());
}

TEST_F(FrameModel, SmartSnappingWritesTheSettingAndSaysSo)
{
    MakeStandardToolbars();
    // The check is set first because the model takes the new setting from the button and does not
    // flip a value of its own.
    Draw().SetChecked(kCmdSmartSnapping, true);
    m_model.OnCommand(kCmdSmartSnapping);
    EXPECT_EQ(1, m_frame.smartSnapping);
    EXPECT_TRUE(m_model.IsSmartSnappingOn());
    Draw().SetChecked(kCmdSmartSnapping, false);
    m_model.OnCommand(kCmdSmartSnapping);
    EXPECT_EQ(0, m_frame.smartSnapping);
    ASSERT_EQ(2u, m_frame.lines.size());
    EXPECT_EQ(kLogEditor, m_frame.lines[0].first);
    EXPECT_EQ("Smart snapping is now enabled. New dominoes will now try to auto-align with existing dominoes as "
              "you add them.",
              m_frame.lines[0].second);
    EXPECT_EQ("Smart snapping is now disabled. New dominoes will not auto-align as you add them.",
              m_frame.lines[1].second);
}

TEST_F(FrameModel, SelectingTheCurrentToolAgainDeselectsItAndRefreshesWithoutTheFlag)
{
    MakeStandardToolbars();
    EXPECT_EQ(ECommandRoute::PlugInTool, m_model.OnCommand(35000));
    ASSERT_EQ(m_first, m_model.GetCurrentTool());
    Draw().SetChecked(35000, true);
    // The 7 is what RecordingTool gives as its default cursor.
    EXPECT_EQ(7, m_frame.cursor);
    // Remembered because earlier steps may have refreshed already; only the increase matters.
    const int refreshes = m_frame.refreshes;
    m_model.SetCurrentTool(35000, m_first, false);
    EXPECT_EQ(nullptr, m_model.GetCurrentTool());
    EXPECT_EQ(1, m_first->unselected);
    EXPECT_EQ(1, m_first->selected) << "deselecting does not select again";
    EXPECT_EQ(1, m_frame.maskResets);
    // The last argument was false, yet deselecting still refreshes once.
    EXPECT_EQ(refreshes + 1, m_frame.refreshes);
    EXPECT_FALSE(Draw().IsChecked(35000));
    EXPECT_EQ(1, m_frame.cursor) << "the arrow";

    // Nothing current and nothing asked: nothing happens, not even a refresh.
    m_model.SetCurrentTool(0, nullptr, true);
    EXPECT_EQ(refreshes + 1, m_frame.refreshes);
}

TEST_F(FrameModel, AToolThatRanAtOnceLeavesNoCurrentToolAndNoCheckedButton)
{
    m_model.AddFrameBar();
    CTxToolbar* core = MakeCore("Draw", TXUI_LEVEL_EDITING);
    RecordingTool* keeps = AddTool(core, 1, "manual.html#keep");
    RecordingTool* oneShot = AddTool(core, 0);
    // These toolbars hold no tools and use up no tool ids, so the tools of the fourth toolbar
    // still get 35000 and 35001.
    for (int i = 0; i < 3; ++i)
        m_model.AddEditorToolbar(MakeCore("More", TXUI_LEVEL_EDITING));
    ASSERT_EQ(0, m_model.AddEditorToolbar(core));
    m_model.SetEditorMode(kEditorModeDominoSet);
    CTxEditorToolBarModel& bar = *m_frame.made.back();

    // The toolbar with the tools was added last and so has tab 3.
    m_model.SelectSwitcherTab(3);
    m_model.OnCommand(35000);
    ASSERT_EQ(keeps, m_model.GetCurrentTool());
    EXPECT_EQ(1, m_model.GetHelpHighlight());
    bar.PressCheckButton(35001);
    m_model.OnCommand(35001);
    // An answer of 0 means the tool did its work when selected. The earlier tool has been
    // unselected by then and does not come back.
    EXPECT_EQ(1, oneShot->selected);
    EXPECT_EQ(1, keeps->unselected);
    EXPECT_EQ(nullptr, m_model.GetCurrentTool());
    // Looks at every toolbar and not just the current one; the command comparison leaves out the
    // fixed buttons, which may stay checked.
    for (const auto& toolbar : m_frame.made)
        for (const TxToolbarEntry& entry : toolbar->GetEntries())
        {
            EXPECT_FALSE(entry.command >= kFirstToolCommand && entry.checked) << entry.command;
        }
}

TEST_F(FrameModel, CommandsRouteToFixedButtonsPlugInToolsOrTheTable)
{
    MakeStandardToolbars();
    struct Case
    {
        std::uint32_t command;
        ECommandRoute route;
    };
    // Tool ids are routed from 35000 to 35512, so 35513 goes to the table even though it looks
    // like a tool's.
    const Case cases[] = {
        {kCmdSelectCursor, ECommandRoute::FixedButton},
        {35001, ECommandRoute::PlugInTool},
        {35002, ECommandRoute::Table}, // no shown toolbar holds it
        {57603, ECommandRoute::Table},
        {35513, ECommandRoute::Table},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.route, m_model.OnCommand(c.command)) << c.command;
    // Set by the second row; the commands sent on to the table after it leave the tool current.
    EXPECT_EQ(m_second, m_model.GetCurrentTool());
}

TEST_F(FrameModel, ButtonStatesFollowTheShownToolbarsAndIdsPastTheRangeShowDisabled)
{
    MakeStandardToolbars();
    EXPECT_EQ(std::optional<bool>(true), m_model.GetToolCommandEnabled(35000));
    // Below the tool range the model gives no answer at all, which differs from the plain false
    // for 35513.
    EXPECT_EQ(std::nullopt, m_model.GetToolCommandEnabled(34999));
    EXPECT_EQ(std::optional<bool>(false), m_model.GetToolCommandEnabled(35513));

    // An unknown toolbar name or an index past the last entry changes nothing.
    m_model.EnableToolbarButton("Nowhere", kFixedEntryCount, false);
    m_model.EnableToolbarButton("Draw", 99, false);
    EXPECT_EQ(std::optional<bool>(true), m_model.GetToolCommandEnabled(35000));
    // The index counts the fixed buttons first, so kFixedEntryCount is the first tool, 35000.
    m_model.EnableToolbarButton("Draw", kFixedEntryCount, false);
    EXPECT_EQ(std::optional<bool>(false), m_model.GetToolCommandEnabled(35000));
    EXPECT_EQ(std::optional<bool>(true), m_model.GetToolCommandEnabled(35001));

    m_model.EnableAllToolbarButtons(false);
    EXPECT_EQ(std::optional<bool>(false), m_model.GetToolCommandEnabled(kCmdMoveObjects));
    // Enabling everything also undoes the single disabling of 35000 above.
    m_model.EnableAllToolbarButtons(true);
    EXPECT_EQ(std::optional<bool>(true), m_model.GetToolCommandEnabled(35000));
    EXPECT_TRUE(m_model.HasToolbarButton(m_first));
    // This mode shows "Templates" and "Both", so the tool on "Draw" is no longer found, although
    // its toolbar still exists.
    m_model.SetEditorMode(kEditorModeContentPack);
    EXPECT_FALSE(m_model.HasToolbarButton(m_first));
}

TEST_F(FrameModel, ATooltipComesFromTheToolThenTheStringTableOrIsNothing)
{
    MakeStandardToolbars();
    m_first->SetToolTip("Draws dominoes");
    const auto table = [](std::uint32_t id) { return id == 57603 ? std::string("Save the active document") : ""; };
    // The table has no text for 35000, so this one can only come from the tool.
    EXPECT_EQ("Draws dominoes", m_model.GetToolTip(35000, table));
    EXPECT_EQ("Save the active document", m_model.GetToolTip(57603, table));
    EXPECT_EQ("", m_model.GetToolTip(41000, table));
    EXPECT_EQ("", m_model.GetToolTip(0, table));
}

TEST_F(FrameModel, TheBodyTypeRadiosGiveTheNewObjectsType)
{
    EXPECT_EQ(kBodyTypeImmobile, m_model.GetNewObjectPhysicsType()) << "Immobile starts checked";
    struct Case
    {
        bool scenic, immobile, interactive;
        int type;
    };
    // The checks are read in a fixed order: Scenic beats Immobile, which beats Interactive. The
    // first row has both Scenic and Immobile checked and gives 3; with none checked the type is 0.
    const Case cases[] = {
        {true, true, false, 3}, {false, true, true, 2}, {false, false, true, 1}, {false, false, false, 0}};
    for (const Case& c : cases)
    {
        m_model.SetBodyTypeChecks(c.scenic, c.immobile, c.interactive);
        EXPECT_EQ(c.type, m_model.GetNewObjectPhysicsType()) << c.type;
    }
    m_model.PressBodyType(kCmdBodyScenic);
    m_model.PressBodyType(kCmdBodyInteractive);
    EXPECT_EQ(kBodyTypeInteractive, m_model.GetNewObjectPhysicsType()) << "Scenic does not stick";
    EXPECT_FALSE(m_model.IsBodyTypeChecked(kCmdBodyScenic));
    // Only the two presses write a line; the four SetBodyTypeChecks calls wrote none.
    ASSERT_EQ(2u, m_frame.lines.size());
    EXPECT_EQ("New shapes will not be bound by the laws of physics, and not collide with interactive objects. ",
              m_frame.lines[0].second);
    EXPECT_EQ("New shapes will be created as interactive objects subject to the forces of collisions and gravity.",
              m_frame.lines[1].second);
}

TEST_F(FrameModel, CategoryMapsAnswerZeroForAnUnknownNameAndOneForTheEmptyName)
{
    using Map = CEditorFrameModel::ECategoryMap;
    for (Map map : {Map::Material, Map::Machine, Map::SoundClip})
    {
        // The empty name has category 1 in each map without being set.
        EXPECT_EQ(1, m_model.FindCategory(map, ""));
        EXPECT_EQ(0, m_model.FindCategory(map, "DRIFTWD.JPG"));
    }
    m_model.SetCategory(Map::Material, "DRIFTWD.JPG", 4);
    EXPECT_EQ(4, m_model.FindCategory(Map::Material, "DRIFTWD.JPG"));
    // Each map is separate, so the name set for materials stays unknown among sound clips.
    EXPECT_EQ(0, m_model.FindCategory(Map::SoundClip, "DRIFTWD.JPG"));
    m_model.SetCategory(Map::Machine, "", 9);
    m_model.ResetCategories();
    EXPECT_EQ(0, m_model.FindCategory(Map::Material, "DRIFTWD.JPG"));
    // The reset does more than empty the maps: it also puts the empty name back from 9 to 1.
    EXPECT_EQ(1, m_model.FindCategory(Map::Machine, ""));
}

TEST_F(FrameModel, ButtonsOfIdsPastTheRoutedRangeStayDisabledAndRouteNowhere)
{
    m_model.AddFrameBar();
    CTxToolbar* core = MakeCore("Long", TXUI_LEVEL_EDITING);
    RecordingTool* last = AddTool(core);
    // Each gap goes in at position 0 and pushes the tool back by one, so the tool ends up with
    // 35000 + 513 = 35513.
    for (int i = 0; i < 513; ++i)
        core->AddEmptySpace(4, 0); // gaps before the tool take ids 35000 to 35512
    ASSERT_EQ(0, m_model.AddEditorToolbar(core));
    for (int i = 0; i < 3; ++i)
        m_model.AddEditorToolbar(MakeCore("More", TXUI_LEVEL_EDITING));
    m_model.SetEditorMode(kEditorModeDominoSet);
    // The button exists and can be found by its id; only its state and routing are cut off.
    EXPECT_EQ(last, m_frame.made[0]->GetButtonByCommand(35513));
    EXPECT_EQ(std::optional<bool>(false), m_model.GetToolCommandEnabled(35513));
    m_model.EnableAllToolbarButtons(true);
    // Neither enabling everything nor naming the exact entry, which is 513 places after the first
    // tool, lifts the limit.
    m_model.EnableToolbarButton("Long", kFixedEntryCount + 513, true);
    EXPECT_EQ(std::optional<bool>(false), m_model.GetToolCommandEnabled(35513));
    EXPECT_EQ(ECommandRoute::Table, m_model.OnCommand(35513));
    EXPECT_EQ(0, last->selected);
}
