// The editor module over a fake frame: missing values without a frame or view, toolbars, cursor,
// settings, message boxes, file dialogs, display flags, tools and view timers.
#include <cstring>
#include <vector>

#include "CTxMainEditorModule.h"
#include "TxButton.h"
#include "TxWorldObjectIterator.h"
#include "editor_test_fixture.h"

using namespace editor;
using editortest::EditorTest;

namespace
{
// Stands in for a view by writing down each call with its arguments, so a test can compare both
// the calls and their order.
class FakeView : public IEditorViewHost
{
public:
    std::uint32_t StartTimer(std::uint32_t id, std::uint32_t milliseconds) override
    {
        calls.push_back("start " + std::to_string(id) + " " + std::to_string(milliseconds));
        // Giving back the id lets the test see that the module passes the view's answer on.
        return id;
    }
    int StopTimer(std::uint32_t id) override
    {
        calls.push_back("stop " + std::to_string(id));
        return 1;
    }
    void RedrawNow() override { calls.push_back("redraw"); }
    std::vector<std::string> calls;
};

// The toolbar list and the tool selection are the editor's own classes, so their rules are tested
// for real. The remaining calls are noted in calls or kept in a field.
class FakeFrame : public IEditorFrameHost
{
public:
    explicit FakeFrame(CTxEditorModule* module) : tools(module) { toolbars.TakeBuiltIn(); }
    IEditorViewHost* GetActiveView() override { return activeView; }
    int AddEditorToolbar(CTxToolbar* toolbar) override
    {
        // Asked before adding, since a refused toolbar must leave the list as it was; -1 tells the
        // module it was refused.
        if (!toolbars.CanAdd(toolbar))
            return -1;
        toolbars.Add(toolbar, 0);
        return 0;
    }
    CTxToolbar* RemoveEditorToolbar(int index) override
    {
        CEditorToolbarList<int>::Entry removed{};
        // The entry is read if Remove reports success. An index outside the list gives null.
        return toolbars.Remove(index, removed) ? removed.toolbar : nullptr;
    }
    void ClearToolbarChecks() override { calls.push_back("clear checks"); }
    void SelectTool(CTxButton* button) override { tools.Select(button); }
    CTxButton* GetCurrentTool() override { return tools.GetCurrent(); }
    void SetAxisLockMode(int mode) override { calls.push_back("axis " + std::to_string(mode)); }
    void SetFrameCursor(int type) override { cursor = type; }
    void SetViewportArrowCursor() override { viewportArrow = true; }
    void RefreshViews() override { calls.push_back("refresh"); }
    // The frame's own address serves as a window handle that a test can recognise.
    ZELHWND GetWindowHandle() override { return this; }
    CZelVMaterial* PickMaterial(CZelVMaterial* initial) override { return initial; }

    IEditorViewHost* activeView = nullptr;
    CEditorToolbarList<int> toolbars;
    CEditorToolSelection tools;
    // A starting value that no test sets or expects, so a cursor call that did not happen shows
    // up.
    int cursor = -100;
    bool viewportArrow = false;
    std::vector<std::string> calls;
};

// A tool that notes what the frame and the view tell it.
class RecordingTool : public CTxButton
{
public:
    // The number is what the tool answers when selected: 1 keeps it as the current tool, 0 lets it
    // run once without being kept.
    explicit RecordingTool(int stays) : m_nStays(stays) {}
    ETXEditorToolbarResult Editor_OnSelectedFromToolbar() override
    {
        calls.push_back("selected");
        return m_nStays;
    }
    void Editor_OnUnselectedFromToolbar() override { calls.push_back("unselected"); }
    void Editor_OnTimer(std::uint32_t id) override { calls.push_back("timer " + std::to_string(id)); }
    void SetEditorModule(CTxEditorModule* module) override
    {
        // The base class is told first, then the pointer is noted so that a test can see which
        // module the tool was given.
        CTxButton::SetEditorModule(module);
        editor = module;
    }
    std::vector<std::string> calls;
    CTxEditorModule* editor = nullptr;

private:
    int m_nStays;
};

class Module : public EditorTest
{
protected:
    void TearDown() override
    {
        // The masks and view flags are shared by the whole program, not held in the module, so
        // they are cleared before the next test.
        SetDisplayHiddenMask(0);
        SetDisplayForcedMask(0);
        SetViewDisplayFlags(0);
        EditorTest::TearDown();
    }
    // The module gets the frame's address before the frame is constructed, so its constructor may
    // store the pointer but not call through it. The frame comes second because it is given the
    // finished module.
    CTxMainEditorModule module{&frame, nullptr};
    FakeFrame frame{&module};
    CTxMainEditorModule orphan{nullptr, nullptr};
};

// A toolbar pointer for the list: never dereferenced.
CTxToolbar* FakeToolbar(std::uintptr_t n)
{
    // Each number from 1 up gives a different, non-null address. Zero would give null, which
    // AddToolbar refuses.
    return reinterpret_cast<CTxToolbar*>(n * 16);
}
} // namespace

TEST_F(Module, WithoutAFrameEachOperationAnswersItsMissingValue)
{
    CTxEditorModule& m = orphan;
    float a = 5, b = 5, c = 5, d = 5;
    // The 9 goes into the first element and the others are 0, so hit[0] is the one that shows
    // whether a failed search wrote to the record.
    float hit[TX_HIT_RECORD_FLOATS] = {9};
    CTxWorldObjectIterator iterator;
    EXPECT_EQ(nullptr, m.FindClosestObject(0.5f, 0.5f, hit, 0));
    EXPECT_EQ(9.0f, hit[0]);
    EXPECT_EQ(-1, m.GetHelperPlane(&a, &b, &c, &d));
    // A failed call leaves the caller's value alone, so a plug-in must look at the return value
    // before using the plane.
    EXPECT_EQ(5.0f, a);
    EXPECT_EQ(-1, m.SetHelperPlane(1, 2, 3, 4));
    EXPECT_EQ(0, m.IsCursorInView());
    const VTriple eye = m.GetEyeByViewportPos(VDouble{0.5f, 0.5f});
    EXPECT_EQ(0.0f, eye.x + eye.y + eye.z);
    EXPECT_EQ(nullptr, m.GetCameraMatrix());
    EXPECT_EQ(nullptr, m.GetModelViewMatrix());
    EXPECT_EQ(0, m.SetCursorViewportPos(VDouble{0.1f, 0.1f}));
    EXPECT_EQ(0u, m.SetViewTimer(40000, 10));
    EXPECT_EQ(0, m.KillViewTimer(40000));
    EXPECT_EQ(-1, m.AddToolbar(FakeToolbar(1), 0));
    EXPECT_EQ(nullptr, m.RemoveToolbar(0));
    EXPECT_EQ(0, m.GetToolbarCount());
    EXPECT_EQ(-1, m.SetCursor(1));
    // The missing value is -1 because 0 is what a frame without a document answers.
    EXPECT_EQ(-1, m.GetEditorMode());
    EXPECT_EQ(-1.0f, m.GetSnapValue());
    EXPECT_EQ(0, m.IsSmartSnappingEnabled());
    EXPECT_EQ(nullptr, m.GetMainWindow());
    EXPECT_EQ(nullptr, m.GetCurrentTool());
    EXPECT_EQ(nullptr, m.GetActiveDominoSet());
    EXPECT_EQ(nullptr, m.GetFirstSelectedObject(iterator, 0xFFFFFFFFu));
    EXPECT_EQ(nullptr, m.AddLight(VTriple{0, 0, 0}));
    EXPECT_EQ(nullptr, m.AddTrigger());
    EXPECT_EQ(0, m.StopSimulation());
    EXPECT_EQ(0, m.FastForward());
    EXPECT_EQ(0, m.HasThumbnailCamera());
    EXPECT_EQ(nullptr, m.CreateRenderWindow(nullptr, 0, 0, 10, 10));
    EXPECT_EQ(nullptr, m.CreateMaterialBitmap(nullptr, 8, 8));
    EXPECT_EQ(-1, m.Reserved8(1, 2, 3, 4));
    EXPECT_EQ(0, m.Reserved9(1, 2));
    EXPECT_EQ(0, m.Reserved10(1, 2));
    // These return nothing. The test is that they come back at all when there is no frame to pass
    // the call to.
    m.ResetToolState();
    m.SetCurrentTool(nullptr);
    m.DeselectCurrentTool();
    m.RefreshViews();
    m.BeginTestCommand();
    m.Reserved7();
    EXPECT_TRUE(m_ui->GetCalls().empty());
}

// Plug-ins share 63 toolbars with the frame's own; removals never give a place back.
TEST_F(Module, SixtyThreeToolbarsAndTheSixtyFourthRefusedAlsoAfterRemovals)
{
    // The refused null uses up no place: 63 further toolbars are still accepted below.
    EXPECT_EQ(-1, module.AddToolbar(nullptr, 0));
    for (std::uintptr_t i = 1; i <= 40; ++i)
        ASSERT_EQ(0, module.AddToolbar(FakeToolbar(i), 7)) << i;
    EXPECT_EQ(FakeToolbar(1), module.RemoveToolbar(0));
    // Toolbar 1 is gone, so the list starts with 2, and index 1 is now toolbar 3.
    EXPECT_EQ(FakeToolbar(3), module.RemoveToolbar(1));
    EXPECT_EQ(nullptr, module.RemoveToolbar(-1));
    // With 38 toolbars left the valid indexes are 0 to 37, so 38 is the first one past the end.
    EXPECT_EQ(nullptr, module.RemoveToolbar(38));
    EXPECT_EQ(38, module.GetToolbarCount());
    for (std::uintptr_t i = 41; i <= 63; ++i)
        ASSERT_EQ(0, module.AddToolbar(FakeToolbar(i), 0)) << i;
    // Refused although 61 are in the list (40 - 2 + 23), because the limit counts the toolbars
    // ever added, 63 by now.
    EXPECT_EQ(-1, module.AddToolbar(FakeToolbar(64), 0));
    EXPECT_EQ(61, module.GetToolbarCount());
    // A plug-in unloads by taking toolbar 0 while the count is above 0.
    int taken = 0;
    // Taking index 0 moves the rest down, so the loop empties the list. The null check ends it
    // should a removal fail while the count is still above 0.
    while (module.GetToolbarCount() > 0 && module.RemoveToolbar(0) != nullptr)
        ++taken;
    EXPECT_EQ(61, taken);
    EXPECT_EQ(0, module.GetToolbarCount());
    EXPECT_EQ(nullptr, module.RemoveToolbar(0));
    // Even an empty list takes no more once the places are used up.
    EXPECT_EQ(-1, module.AddToolbar(FakeToolbar(65), 0));
}

TEST_F(Module, CursorTypesZeroToFourteen)
{
    for (int type = 0; type <= 14; ++type)
    {
        EXPECT_EQ(0, module.SetCursor(type)) << type;
        EXPECT_EQ(type, frame.cursor);
    }
    for (int type : {15, -1, 1000})
    {
        EXPECT_EQ(-1, module.SetCursor(type)) << type;
        // 14 is left over from the last accepted type, so a refused type has not reached the
        // frame.
        EXPECT_EQ(14, frame.cursor) << "unchanged";
    }
}

TEST_F(Module, ReadSettingCutsToTheBufferAndTerminates)
{
    WriteEditorString("PlugInKey", "ABCDEFGHIJKLMNOPQRST");
    char buffer[8];
    // Filled with a letter beforehand, so that a missing terminator cannot pass unnoticed.
    std::memset(buffer, 'x', sizeof buffer);
    char after = 'z';
    EXPECT_EQ(0, module.ReadSetting("PlugInKey", buffer, sizeof buffer, "default"));
    // Eight bytes hold seven characters of the setting and the terminator.
    EXPECT_STREQ("ABCDEFG", buffer);
    EXPECT_EQ('z', after);
    char wide[64];
    module.ReadSetting("Missing", wide, sizeof wide, "the default");
    EXPECT_STREQ("the default", wide);
    char one[1] = {'x'};
    // A buffer of one byte has room for the terminator alone.
    module.ReadSetting("PlugInKey", one, 1, "");
    EXPECT_EQ('\0', one[0]);
    module.ReadSetting("PlugInKey", nullptr, 0, ""); // nothing to write into
}

// Both tables: the button set chooses the style; the button pressed comes back as its code.
TEST_F(Module, MessageBoxTablesBothWays)
{
    struct Case
    {
        int buttonSet;
        EMsgButtons style;
        EMsgAnswer pressed;
        int code;
    };
    // The code follows the button, not the set: Retry is 5 in set 0 and in set 3. Sets outside 0
    // to 5, such as 9 and -3, show a plain Ok box.
    const Case cases[] = {
        {0, EMsgButtons::AbortRetryIgnore, EMsgAnswer::Abort, 0},
        {0, EMsgButtons::AbortRetryIgnore, EMsgAnswer::Retry, 5},
        {0, EMsgButtons::AbortRetryIgnore, EMsgAnswer::Ignore, 2},
        {1, EMsgButtons::Ok, EMsgAnswer::Ok, 4},
        {2, EMsgButtons::OkCancel, EMsgAnswer::Cancel, 1},
        {3, EMsgButtons::RetryCancel, EMsgAnswer::Retry, 5},
        {4, EMsgButtons::YesNo, EMsgAnswer::Yes, 6},
        {5, EMsgButtons::YesNoCancel, EMsgAnswer::No, 3},
        {9, EMsgButtons::Ok, EMsgAnswer::Ok, 4},
        {-3, EMsgButtons::Ok, EMsgAnswer::Ok, 4},
    };
    for (const Case& c : cases)
    {
        m_ui->QueueMessageAnswer(c.pressed);
        EXPECT_EQ(c.code, module.ShowMessageBox(c.buttonSet, "Replace the toolbar?")) << c.buttonSet;
        const RecordedUiCall& call = m_ui->GetCalls().back();
        EXPECT_EQ(c.style, call.style.buttons) << c.buttonSet;
        EXPECT_EQ("Replace the toolbar?", call.text);
        EXPECT_EQ(kEditorTitle, call.caption);
    }
}

TEST_F(Module, BrowseForFileFillsCutBuffersOrLeavesThemOnCancel)
{
    char path[16];
    char name[8];
    // Old contents are put in both buffers so that the cancelled call can be seen to leave them
    // alone.
    std::strcpy(path, "old path");
    std::strcpy(name, "old");
    m_ui->QueueCancel(ScriptedAnswer::Kind::File);
    EXPECT_EQ(0, module.BrowseForFile("Levels|*.txl", path, sizeof path, name, sizeof name, 1));
    EXPECT_STREQ("old path", path);
    EXPECT_STREQ("old", name);
    EXPECT_EQ("Levels|*.txl", m_ui->GetCalls().back().text);
    // The last argument, 1 here, asks for an open dialog; the 0 in the next call asks for a save
    // dialog.
    EXPECT_TRUE(m_ui->GetCalls().back().multiLineOrOpen);

    m_ui->QueueFileAnswer("/levels/a_long_level_name.txl");
    EXPECT_EQ(1, module.BrowseForFile("", path, sizeof path, name, sizeof name, 0));
    // Sixteen bytes take 15 characters and the terminator.
    EXPECT_STREQ("/levels/a_long_", path);
    // The name is cut to its own buffer, seven characters and the terminator, independently of how
    // the path was cut.
    EXPECT_STREQ("a_long_", name);
    EXPECT_FALSE(m_ui->GetCalls().back().multiLineOrOpen);

    char whole[64];
    m_ui->QueueFileAnswer("/levels/short.txl");
    // A caller who does not want the name passes null with size 0 and still gets the path.
    EXPECT_EQ(1, module.BrowseForFile("", whole, sizeof whole, nullptr, 0, 1));
    EXPECT_STREQ("/levels/short.txl", whole);
}

TEST_F(Module, PromptForTextKeepsTheTextOnCancel)
{
    CZelString text("before");
    m_ui->QueueCancel(ScriptedAnswer::Kind::Prompt);
    EXPECT_EQ(0, module.PromptForText("Name of the hint", &text, "hint", 1));
    EXPECT_STREQ("before", text.GetString());
    EXPECT_EQ("Input", m_ui->GetCalls().back().caption);
    EXPECT_EQ("hint", m_ui->GetCalls().back().defaultText);
    // The last argument of PromptForText chooses the multi-line box.
    EXPECT_TRUE(m_ui->GetCalls().back().multiLineOrOpen);
    m_ui->QueuePromptAnswer("after");
    EXPECT_EQ(1, module.PromptForText("Name", &text, "", 0));
    EXPECT_STREQ("after", text.GetString());
}

TEST_F(Module, DisplayFlagsHideThenForce)
{
    SetViewDisplayFlags(0x0F);
    module.SetHiddenDisplayFlags(0x03);
    module.SetForcedDisplayFlags(0x30);
    // Hiding takes 0x03 from 0x0F and leaves 0x0C; forcing then adds 0x30, which gives 0x3C.
    EXPECT_EQ(0x3Cu, module.GetDisplayFlags());
    // The free function gives the same value, as the module keeps no copy of its own.
    EXPECT_EQ(0x3Cu, GetDisplayFlags());
}

TEST_F(Module, SetCurrentToolSelectsDeselectsAndBringsBackTheArrow)
{
    // Each tool starts with one reference that belongs to the test and is released at the end,
    // after the frame has let go of it.
    RecordingTool* tool = new RecordingTool(1);
    RecordingTool* once = new RecordingTool(0);
    module.SetCurrentTool(tool);
    EXPECT_EQ(tool, module.GetCurrentTool());
    EXPECT_EQ(&module, static_cast<CTxMainEditorModule*>(tool->editor));
    // Masks the tool sets go when the frame drops it.
    module.SetHiddenDisplayFlags(1);
    module.SetForcedDisplayFlags(2);
    module.SetCurrentTool(tool); // the current tool again: deselected
    EXPECT_EQ(nullptr, module.GetCurrentTool());
    // The view flags are 0 here, so a bit left behind in the forced mask would show in this
    // result.
    EXPECT_EQ(0u, GetDisplayFlags());
    // Choosing the current tool again sends "unselected" and no second "selected".
    EXPECT_EQ((std::vector<std::string>{"selected", "unselected"}), tool->calls);

    module.SetCurrentTool(once); // runs once and is not kept
    EXPECT_EQ(nullptr, module.GetCurrentTool());

    module.SetCurrentTool(tool);
    // Set by hand to something other than the arrow, so that the arrow below must come from
    // dropping the tool.
    frame.cursor = 7;
    module.SetCurrentTool(nullptr);
    EXPECT_EQ(nullptr, module.GetCurrentTool());
    EXPECT_EQ(kCursorArrow, frame.cursor);
    EXPECT_TRUE(frame.viewportArrow);
    tool->Release();
    once->Release();
}

TEST_F(Module, ResetToolStateNeedsTheMainViewThenDropsTheTool)
{
    RecordingTool* tool = new RecordingTool(1);
    module.SetCurrentTool(tool);
    module.ResetToolState();
    EXPECT_EQ(tool, module.GetCurrentTool()) << "no main view yet: nothing happens";
    EXPECT_TRUE(frame.calls.empty());

    FakeView view;
    // ResetToolState goes by the main view, which is set separately from the frame's active view.
    module.SetMainView(&view);
    frame.cursor = 9;
    module.ResetToolState();
    EXPECT_EQ(nullptr, module.GetCurrentTool());
    EXPECT_EQ(kCursorArrow, frame.cursor);
    EXPECT_EQ((std::vector<std::string>{"redraw"}), view.calls);
    // The order counts: the axis lock is reset first and the toolbar checks are cleared last.
    EXPECT_EQ((std::vector<std::string>{"axis 0", "refresh", "clear checks"}), frame.calls);

    // Without a tool: the axis mode and the toolbar checks only.
    frame.calls.clear();
    view.calls.clear();
    module.ResetToolState();
    EXPECT_EQ((std::vector<std::string>{"axis 0", "clear checks"}), frame.calls);
    EXPECT_TRUE(view.calls.empty());
    tool->Release();
}

TEST_F(Module, ViewTimersRestartOnTheActiveViewAndReachTheCurrentTool)
{
    FakeView view;
    // Timers go to the frame's active view; no main view is set in this test.
    frame.activeView = &view;
    EXPECT_EQ(40001u, module.SetViewTimer(40001, 250));
    EXPECT_EQ(1, module.KillViewTimer(40001));
    // Setting a timer first stops any running one with the same id, then starts it. The last stop
    // comes from KillViewTimer.
    EXPECT_EQ((std::vector<std::string>{"stop 40001", "start 40001 250", "stop 40001"}), view.calls);

    RecordingTool* tool = new RecordingTool(1);
    module.SetCurrentTool(tool);
    // Drops the "selected" note, leaving the timer calls alone in the list.
    tool->calls.clear();
    for (std::uint32_t id : {kFirstViewTimer, 40001u, kLastViewTimer, 33768u})
        module.DispatchViewTimer(id);
    // Four ids are sent and two arrive: kFirstViewTimer and kLastViewTimer themselves are not
    // passed to the tool, while the two ids between them are.
    EXPECT_EQ((std::vector<std::string>{"timer 40001", "timer 33768"}), tool->calls);
    // The frame must drop the tool before the test gives up its reference.
    module.SetCurrentTool(nullptr);
    module.DispatchViewTimer(40001); // no tool: nowhere to go
    tool->Release();
}

TEST_F(Module, WindowMaterialAndInstallPathComeFromTheFrameAndSettings)
{
    EXPECT_EQ(static_cast<ZELHWND>(&frame), module.GetMainWindow());
    EXPECT_STREQ(m_install.c_str(), module.GetInstallPath().GetString());
    EXPECT_EQ(0, module.IsSmartSnappingEnabled());
    WriteEditorDWord("SmartSnapping", 1);
    // The setting is read on each call, so a value written after the first call takes effect at
    // once.
    EXPECT_EQ(1, module.IsSmartSnappingEnabled());
    // The module without a frame answers -1 to the same question, so the two cases can be told
    // apart.
    EXPECT_EQ(0, module.GetEditorMode()) << "a frame without a document";
}
