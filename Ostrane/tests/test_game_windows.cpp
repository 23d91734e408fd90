// In-game windows: coordinates and depths of window trees, and how a game module routes the mouse
// and the keyboard to them (hit testing, modal windows, focus, tab order), including windows that
// are removed or destroyed while the module points at them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game_test_support.h"
#include "zelGameWnd.h"

namespace
{
using Events = std::vector<std::string>;

// Checks window geometry directly, and mouse, keyboard and focus routing through a scripted host.
// The window class below writes the callbacks it overrides as name.event strings into a list
// shared by a test's windows, so one comparison proves both who was called and in what order. Host
// events go to the module, which picks a window by position, focus, modal state or tracking; the
// tests then read back the module's pointers and the list. Windows made with new end with Release
// or with the module's Destroy, and the tests release only top-level ones. The last tests destroy
// windows while the module still points at them.
class Wnd : public CZelGameWnd
{
public:
    // Passing a parent is enough to join its child list. Without an event list the window stays
    // silent, which suits tests that look only at state.
    Wnd(const char* name, CZelGameWnd* parent, Events* events = nullptr, int tabStop = 0)
        : CZelGameWnd(parent), m_pEvents(events), m_bTabStop(tabStop)
    {
        SetName(name);
    }

    int IsTabStop() const override { return m_bTabStop; }
    void OnMouseMove(int x, int y) override { Note("move"); }
    void OnMouseEnter(int x, int y) override { Note("enter"); }
    void OnMouseLeave() override { Note("leave"); }
    void OnMouseBtnDown(EZelMouseButton button, int x, int y) override
    {
        Note("down" + std::to_string(button));
        // The note is written first and nothing follows the callback, because the callback may
        // destroy this window.
        if (onDown)
            onDown();
    }
    void OnMouseBtnUp(EZelMouseButton button, int x, int y) override { Note("up" + std::to_string(button)); }
    void OnSetFocus() override
    {
        // The base call keeps the state that HasFocus and ThisOrChildHasFocus report; without it
        // the focus checks would see no change.
        CZelGameWnd::OnSetFocus();
        Note("setfocus");
    }
    void OnKillFocus() override
    {
        CZelGameWnd::OnKillFocus();
        Note("killfocus");
    }
    void OnCharDown(unsigned char c, EZelKeyboardState) override { Note(std::string("char:") + static_cast<char>(c)); }
    void Render() override { Note("render"); }

    std::function<void()> onDown;

private:
    void Note(const std::string& what)
    {
        if (m_pEvents != nullptr)
            m_pEvents->push_back(std::string(GetName()) + "." + what);
    }
    // Not owned and possibly null; the list has to outlive the window, since callbacks can still
    // come while the host shuts down.
    Events* m_pEvents;
    int m_bTabStop;
};

// ---------------------------------------------------------------------------------------------
// Coordinates and depths

TEST(GameWnd, NestedClientAndScreenCoordinates)
{
    Wnd* top = new Wnd("top", nullptr);
    top->SetRect(-1, -1, 1, 1);
    Wnd* half = new Wnd("half", top);
    half->SetRect(-0.5f, -0.5f, 0.5f, 0.5f);
    // Client coordinates run from -1 to 1 across a window, and a rectangle is given in its
    // parent's client space. Corner 1 of half lands on its edge at 0.5, and top fills the screen,
    // so 0.5 stays 0.5.
    VDouble p{1.0f, 1.0f};
    half->ClientToScreen(p);
    EXPECT_FLOAT_EQ(p.x, 0.5f);
    EXPECT_FLOAT_EQ(p.y, 0.5f);
    half->ScreenToClient(p);
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_FLOAT_EQ(p.y, 1.0f);

    Wnd* outer = new Wnd("outer", nullptr);
    outer->SetRect(0, 0, 1, 1);
    Wnd* inner = new Wnd("inner", outer);
    inner->SetRect(0, 0, 1, 1);
    // Two nested upper right quarters: inner spans 0 to 1, so its centre 0 is 0.5 in outer, and
    // 0.5 in outer is (0.5 + 1) / 2 = 0.75 on screen.
    VDouble centre{0.0f, 0.0f};
    inner->ClientToScreen(centre);
    EXPECT_FLOAT_EQ(centre.x, 0.75f);
    EXPECT_FLOAT_EQ(centre.y, 0.75f);
    inner->ScreenToClient(centre);
    EXPECT_FLOAT_EQ(centre.x, 0.0f);
    EXPECT_FLOAT_EQ(centre.y, 0.0f);

    // The left edge -1 becomes 0 in outer and then 0.5 on screen; the top edge stays 1 at both
    // levels.
    VRectangle r{-1.0f, -1.0f, 1.0f, 1.0f};
    inner->ClientToScreen(r);
    EXPECT_FLOAT_EQ(r.x1, 0.5f);
    EXPECT_FLOAT_EQ(r.y2, 1.0f);
    // GetCenter answers in the parent's space: the middle of 0 to 1 is 0.5, whereas the screen
    // value found above is 0.75.
    EXPECT_FLOAT_EQ(inner->GetCenter().x, 0.5f);

    top->Release();
    outer->Release();
}

TEST(GameWnd, DepthsAndChildLists)
{
    Wnd* t = new Wnd("T", nullptr);
    Wnd* c = new Wnd("C", t);
    Wnd* g = new Wnd("G", c);
    EXPECT_EQ(t->GetDepth(), 0u);
    EXPECT_EQ(c->GetDepth(), 1u);
    EXPECT_EQ(g->GetDepth(), 2u);
    // The maximum is stored, not worked out on request: adding G raises C to 2 but is not passed
    // further up to T.
    EXPECT_EQ(t->GetMaxDepth(), 1u) << "the value from when C was added";
    EXPECT_EQ(c->GetMaxDepth(), 2u);
    EXPECT_EQ(g->GetMaxDepth(), 2u);

    Wnd* c2 = new Wnd("C2", t, nullptr, 1);
    Wnd stranger("S", nullptr);
    t->RemoveChild(&stranger); // not a child: nothing changes
    T_ZELArray<CZelGameWnd*> list;
    // The order is depth first, with siblings as they were added, so G comes between C and C2; T
    // itself is left out.
    t->GetDescendants(list);
    ASSERT_EQ(list.GetSize(), 3u);
    EXPECT_EQ(list[0], c);
    EXPECT_EQ(list[1], g);
    EXPECT_EQ(list[2], c2);

    // The first visible tab-stop child: C is no tab stop; a hidden C2 does not count.
    EXPECT_EQ(t->GetFirstChildTabStop(), c2);
    c2->SetVisible(0);
    EXPECT_EQ(t->GetFirstChildTabStop(), nullptr);

    // Called directly, with no module involved. The query finds the focus two levels down from T,
    // but not in the sibling branch.
    g->OnSetFocus();
    EXPECT_TRUE(t->ThisOrChildHasFocus());
    EXPECT_TRUE(c->ThisOrChildHasFocus());
    EXPECT_FALSE(c2->ThisOrChildHasFocus());
    t->Release();
}

// ---------------------------------------------------------------------------------------------
// Routing in a module

class WindowRoutingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.OnSize(200, 200); // pixel p maps to viewport p / 100 - 1 (x) and 1 - p / 100 (y)
        module = AddRecordingModule(host, "Play", log);
        host.SetInitialModule(CZelString("Play"), CZelVariant(""));
        host.PercolateGameModules();
    }
    // The pointer returned is for use only: the module's Destroy deletes a window still in its
    // list, while a test that calls RemoveWindow has to Release the window itself.
    Wnd* AddTop(const char* name, float x1, float y1, float x2, float y2, int tabStop = 0)
    {
        Wnd* w = new Wnd(name, nullptr, &events, tabStop);
        w->SetRect(x1, y1, x2, y2);
        module->AddWindow(w);
        return w;
    }

    EventLog log; // these outlive the host, whose shutdown still reports to them
    Events events;
    ScriptedHost host;
    RecordingModule* module = nullptr;
};

TEST_F(WindowRoutingTest, HitTestingDescendsAndHonoursTheModalWindow)
{
    Wnd* left = AddTop("left", -1, -1, 0, 1);
    Wnd* right = AddTop("right", 0, -1, 1, 1);
    Wnd* child = new Wnd("child", right, &events);
    child->SetRect(-1, -1, 0, 0); // the lower left quarter of "right"

    // Pixel (50, 100) is viewport (-0.5, 0), inside left. Pixel (110, 190) is (0.1, -0.9), inside
    // child, which covers x 0 to 0.5 and y -1 to 0 on screen.
    EXPECT_EQ(module->GetWindowUnderPos(50, 100), left);
    EXPECT_EQ(module->GetWindowUnderPos(110, 190), child);
    EXPECT_EQ(module->GetWindowUnderPos(190, 10), right);
    child->SetVisible(0);
    EXPECT_EQ(module->GetWindowUnderPos(110, 190), child) << "children are tested by area alone";
    // Top-level windows differ from children: hiding one takes it out of the hit test, and no
    // other window covers that point.
    left->SetVisible(0);
    EXPECT_EQ(module->GetWindowUnderPos(50, 100), nullptr);
    left->SetVisible(1);

    Wnd* dialog = new Wnd("dialog", nullptr, &events, 1);
    dialog->SetRect(-0.5f, -0.5f, 0.5f, 0.5f);
    module->AddWindow(dialog);
    // Puts the cursor at viewport (0, 0), within the dialog, so that the window under the cursor
    // is known once the dialog turns modal.
    host.OnMouseMove(100, 100);
    events.clear();
    module->SetModalWindow(dialog);
    EXPECT_EQ(module->GetWindowFocus(), dialog);
    EXPECT_EQ(module->GetWindowUnderCursor(), dialog);
    // Pixel (10, 100) is (-0.9, 0), which left would normally take, but it lies outside the
    // dialog's rectangle.
    EXPECT_EQ(module->GetWindowUnderPos(10, 100), nullptr) << "only the modal window is hit";
    EXPECT_EQ(module->GetWindowUnderPos(110, 190), nullptr);

    events.clear();
    // The dialog is noted twice because it is both in the window list and set as modal.
    module->Render();
    EXPECT_EQ(events, (Events{"left.render", "right.render", "dialog.render", "dialog.render"}))
        << "windows in list order, then the modal window";
    module->SetModalWindow(nullptr);
    EXPECT_EQ(module->GetWindowUnderPos(10, 100), left);
}

TEST_F(WindowRoutingTest, MouseEventsHoverFocusAndTracking)
{
    Wnd* a = AddTop("a", -1, -1, 0, 1, 1);
    Wnd* b = AddTop("b", 0, -1, 1, 1, 1);
    Wnd tracker("tracker", nullptr, &events);
    module->AddNonClientMouseTrackingWnd(&tracker);
    // Registered a second time on purpose: the list below shows one tracker note for each event,
    // so the duplicate has no effect.
    module->AddNonClientMouseTrackingWnd(&tracker);

    host.OnMouseMove(50, 50);
    host.OnMouseMove(60, 50);
    host.OnMouseMove(150, 50);
    host.OnMouseBtnDown(ZEL_MOUSE_RIGHT, 150, 50);
    host.OnMouseBtnUp(ZEL_MOUSE_RIGHT, 150, 50);
    // The first position inside a window gives enter and no move; the second gives a.move. On a
    // press the window hears it first, then the tracker, and the focus changes last.
    EXPECT_EQ(events, (Events{"a.enter", "tracker.move", "a.move", "tracker.move", "a.leave", "b.enter", "tracker.move",
                              "b.down1", "tracker.down1", "b.setfocus", "b.up1", "tracker.up1"}));
    EXPECT_EQ(module->GetWindowFocus(), b);
    (void)a;
    // The tracker lives on the stack and ends before the fixture does, so it is detached while it
    // still exists.
    module->RemoveNonClientMouseTrackingWnd(&tracker);
}

TEST_F(WindowRoutingTest, TabAndShiftTabCycleThroughVisibleTabStops)
{
    Wnd* a = AddTop("a", -1, -1, -0.5f, 1, 1);
    Wnd* plain = AddTop("plain", -0.5f, -1, 0, 1, 0);
    Wnd* b = AddTop("b", 0, -1, 0.5f, 1, 1);
    Wnd* c = AddTop("c", 0.5f, -1, 1, 1, 1);
    (void)plain;
    module->SetWindowFocus(a);

    // The modifier state is set in the host as well as passed with the character, so both places
    // agree on whether Shift is down.
    host.modifiers = ZEL_KEYSTATE_NONE;
    host.OnCharDown(ZEL_CHAR_TAB, ZEL_KEYSTATE_NONE);
    EXPECT_EQ(module->GetWindowFocus(), b) << "skips the window that is no tab stop";
    module->SetWindowVisible(c, 0);
    host.OnCharDown(ZEL_CHAR_TAB, ZEL_KEYSTATE_NONE);
    EXPECT_EQ(module->GetWindowFocus(), a) << "skips the hidden window and wraps";

    host.modifiers = ZEL_KEYSTATE_SHIFT;
    // From a the backward step wraps to the end, passes the hidden c and stops at b; the next one
    // passes plain and reaches a.
    host.OnCharDown(ZEL_CHAR_TAB, ZEL_KEYSTATE_SHIFT);
    EXPECT_EQ(module->GetWindowFocus(), b) << "backwards, wrapping at the start";
    host.OnCharDown(ZEL_CHAR_TAB, ZEL_KEYSTATE_SHIFT);
    EXPECT_EQ(module->GetWindowFocus(), a);

    // Other characters, escape included, go to the focused window.
    events.clear();
    host.OnCharDown('x', ZEL_KEYSTATE_NONE);
    host.OnCharDown(ZEL_CHAR_ESCAPE, ZEL_KEYSTATE_NONE);
    EXPECT_EQ(events, (Events{"a.char:x", std::string("a.char:") + static_cast<char>(27)}));

    EXPECT_EQ(module->GetNextWnd(a, 2), a);
    Wnd* child = new Wnd("child", a, nullptr, 1);
    EXPECT_EQ(module->GetNextWnd(child, 1), child) << "only top-level windows take part";

    // Hiding the window that holds the focus (here through its child) clears the focus.
    module->SetWindowFocus(child);
    module->SetWindowVisible(a, 0);
    EXPECT_EQ(module->GetWindowFocus(), nullptr);
}

TEST_F(WindowRoutingTest, FocusOnAContainerGoesToItsFirstTabStopChild)
{
    // The panel is no tab stop, so the focus is handed down: label comes first but is no tab stop
    // either, which leaves field. The children get no rectangle, as position plays no part here.
    Wnd* panel = AddTop("panel", -1, -1, 1, 1, 0);
    Wnd* label = new Wnd("label", panel, &events, 0);
    Wnd* field = new Wnd("field", panel, &events, 1);
    (void)label;
    module->SetWindowFocus(panel);
    EXPECT_EQ(module->GetWindowFocus(), field);
    EXPECT_TRUE(field->HasFocus());
}

// ---------------------------------------------------------------------------------------------
// Windows that go away while the module points at them

TEST_F(WindowRoutingTest, RemovedWindowIsNeverReachedAgain)
{
    Wnd* w = AddTop("w", -1, -1, 1, 1, 1);
    Wnd* child = new Wnd("child", w, &events, 1);
    // Fills w completely, so the cursor at viewport (0, 0) finds the child and not w.
    child->SetRect(-1, -1, 1, 1);
    host.OnMouseMove(100, 100);
    ASSERT_EQ(module->GetWindowUnderCursor(), child);
    module->SetWindowFocus(child);
    module->SetModalWindow(w);
    module->AddNonClientMouseTrackingWnd(child);

    // Pointers into the whole subtree have to go, not only those to w itself: the cursor and the
    // tracking entry refer to the child.
    module->RemoveWindow(w);
    EXPECT_EQ(module->GetWindowUnderCursor(), nullptr);
    EXPECT_EQ(module->GetWindowFocus(), nullptr);
    EXPECT_FALSE(child->HasFocus());
    EXPECT_EQ(module->GetModalWindow(), nullptr);
    EXPECT_EQ(module->GetWindows().GetSize(), 0u);

    events.clear();
    // Both windows still exist here, so a click that reached either of them, through tracking as
    // well, would leave a note.
    host.OnMouseBtnDown(ZEL_MOUSE_LEFT, 100, 100);
    host.OnMouseBtnUp(ZEL_MOUSE_LEFT, 100, 100);
    EXPECT_TRUE(events.empty());
    // RemoveWindow took the window off the list without destroying it, so releasing it falls to
    // the caller.
    w->Release();
}

// Each case leaves the module pointing at a window in one way, destroys the window, and clicks.
TEST_F(WindowRoutingTest, DestroyedWindowLeavesNoPointerBehind)
{
    enum Hold
    {
        Hovered,
        Focused,
        Modal,
        Tracked,
        HoveredChild
    };
    // Each pass builds a fresh pair of windows and expects an empty window list after the release,
    // so no pass leans on the one before.
    for (Hold hold : {Hovered, Focused, Modal, Tracked, HoveredChild})
    {
        SCOPED_TRACE(static_cast<int>(hold));
        Wnd* w = AddTop("w", -1, -1, 1, 1, 1);
        Wnd* child = new Wnd("child", w, &events);
        child->SetRect(-1, -1, 1, 1);
        switch (hold)
        {
        case Hovered:
            // Shrinks the child to the upper right corner, so that viewport (0, 0) hits w itself;
            // in the other cases the child covers w.
            child->SetRect(0.5f, 0.5f, 1, 1);
            host.OnMouseMove(100, 100);
            ASSERT_EQ(module->GetWindowUnderCursor(), w);
            break;
        case Focused: module->SetWindowFocus(w); break;
        case Modal: module->SetModalWindow(w); break;
        case Tracked: module->AddNonClientMouseTrackingWnd(w); break;
        case HoveredChild:
            host.OnMouseMove(100, 100);
            ASSERT_EQ(module->GetWindowUnderCursor(), child);
            break;
        }
        // Destroyed behind the module's back, as a window's owner may do.
        w->Release();
        // RemoveWindow was not called: the destruction itself has to take the window off the list
        // and clear the pointers to it.
        EXPECT_EQ(module->GetWindows().GetSize(), 0u);
        EXPECT_EQ(module->GetWindowUnderCursor(), nullptr);
        EXPECT_EQ(module->GetWindowFocus(), nullptr);
        EXPECT_EQ(module->GetModalWindow(), nullptr);
        // These calls have no expected value. They would run into the destroyed window if the
        // hover, focus, modal or tracking state still referred to it.
        host.OnMouseBtnDown(ZEL_MOUSE_LEFT, 100, 100);
        host.OnMouseBtnUp(ZEL_MOUSE_LEFT, 100, 100);
        host.OnMouseMove(101, 101);
        host.OnCharDown('x', ZEL_KEYSTATE_NONE);
        module->Render();
    }
}

TEST_F(WindowRoutingTest, WindowDestroyedByItsOwnClickIsNotFocusedAfterwards)
{
    Wnd* w = AddTop("closer", -1, -1, 1, 1, 1);
    // Release comes last because it destroys the window, and with it the stored function and its
    // captures.
    w->onDown = [this, w] {
        module->RemoveWindow(w);
        w->Release();
    };
    host.OnMouseMove(100, 100);
    // Focus is set after the press handler returns, so the module has to notice that the window it
    // was about to focus has gone.
    host.OnMouseBtnDown(ZEL_MOUSE_LEFT, 100, 100);
    EXPECT_EQ(module->GetWindowFocus(), nullptr);
    host.OnMouseBtnUp(ZEL_MOUSE_LEFT, 100, 100);
}

TEST_F(WindowRoutingTest, DestroyDeletesEveryTopLevelWindow)
{
    Wnd* w = AddTop("w", -1, -1, 1, 1, 1);
    new Wnd("child", w, &events);
    module->SetWindowFocus(w);
    host.OnMouseMove(100, 100);
    module->Destroy();
    EXPECT_EQ(module->GetWindows().GetSize(), 0u);
    EXPECT_EQ(module->GetWindowFocus(), nullptr);
    EXPECT_EQ(module->GetWindowUnderCursor(), nullptr);
    host.OnMouseBtnDown(ZEL_MOUSE_LEFT, 100, 100);
}
} // namespace
