// Menus: entry layout, the active entry, hit testing, and the engine's menu stack.
#include <vector>

#include <gtest/gtest.h>

#include "game_test_support.h"
#include "zelMenuModule.h"

namespace
{
// Checks entry layout and hit testing on single menus, then the stack of menus kept by the host
// engine. TestMenu writes each hook call to a shared log before passing activation and
// deactivation on to its base class, so tests can compare the exact order of calls. The stack
// fixture registers such menus with a ScriptedHost, which finds them by name when they are pushed.
// Positions are worked out from a pivot, a step per entry and a box size, all set before entries
// are added.
class TestMenu : public CZelMenuModule
{
public:
    // Menus tested alone pass no engine and no log; the null log makes Note do nothing.
    TestMenu(CZelGameEngine* engine, const char* name, std::vector<std::string>* calls = nullptr)
        : CZelMenuModule(engine, CZelString(name)), m_pCalls(calls)
    {
    }
    void SetScript(const CZelString&, int) override {}
    CZelString GetScript() override { return CZelString(""); }
    void Activate() override
    {
        Note("Activate");
        CZelMenuModule::Activate();
    }
    void Deactivate() override
    {
        Note("Deactivate");
        CZelMenuModule::Deactivate();
    }
    // Only logs the entry's ID and does not call the base class. An entry must be active, since
    // its ID is read without a check.
    void ExecuteActiveSelection() override { Note("Execute" + std::to_string(_GetActiveSelection()->_GetID())); }

private:
    void Note(const std::string& what)
    {
        if (m_pCalls != nullptr)
            m_pCalls->push_back(std::string(GetName()) + "." + what);
    }
    // Not owned. The vector must outlive the menu, which still reports while it is being shut
    // down.
    std::vector<std::string>* m_pCalls;
};

// Entry i is centred at y = 0.5 - 0.2 * i. The height of 0.15 is less than the step, leaving a gap
// of 0.05 between boxes.
void Layout(CZelMenuModule& menu)
{
    menu._SetMenuSelectionPivot({0.0f, 0.5f, 0.0f});
    menu._SetMenuSelectionDelta({0.0f, -0.2f, 0.0f});
    menu._SetMenuSelectionDims({1.0f, 0.15f, 0.0f});
}

// Expects a box centred on x = 0 with width 1 and height 0.15, hence the halves of 0.5 and 0.075.
void ExpectBox(const CZelMenuSelection* s, float centreY)
{
    VTriple lo;
    VTriple hi;
    s->_GetBounds(lo, hi);
    EXPECT_FLOAT_EQ(lo.x, -0.5f);
    EXPECT_FLOAT_EQ(hi.x, 0.5f);
    EXPECT_NEAR(lo.y, centreY - 0.075f, 1e-6f);
    EXPECT_NEAR(hi.y, centreY + 0.075f, 1e-6f);
}

TEST(MenuModule, LayoutOfAppendedAndInsertedEntries)
{
    TestMenu menu(nullptr, "Main");
    Layout(menu);
    CZelMenuSelection* e[4];
    for (ZELDWORD i = 0; i < 3; ++i)
    {
        e[i] = new CZelMenuSelection(i + 1, CZelString("entry"));
        // The menu takes over the entry: nothing here deletes it, and Destroy empties the list at
        // the end.
        menu._AddMenuSelection(e[i], -1);
    }
    ExpectBox(e[0], 0.5f);
    ExpectBox(e[1], 0.3f);
    ExpectBox(e[2], 0.1f);

    e[3] = new CZelMenuSelection(4, CZelString("first"));
    // Inserting at the front moves every later entry down one step, so positions follow the index
    // rather than the order of adding: e[0] goes from 0.5 to 0.3 and e[2] from 0.1 to -0.1.
    menu._AddMenuSelection(e[3], 0);
    ExpectBox(e[3], 0.5f);
    ExpectBox(e[0], 0.3f);
    ExpectBox(e[1], 0.1f);
    ExpectBox(e[2], -0.1f);
    // An index past the end appends, so the entry lands at index 4.
    menu._AddMenuSelection(new CZelMenuSelection(5, CZelString("last")), 99);
    EXPECT_EQ(menu.GetMenuSelection(4)->_GetID(), 5u);

    // The answered box has its minimum corner, not its centre, at the laid-out position.
    VTriple lo{9, 9, 9};
    VTriple hi{9, 9, 9};
    // For index 1 this answers y from 0.3 to 0.45 and x up to 1, whereas the entry's own bounds
    // run from 0.225 to 0.375 and from -0.5 to 0.5.
    menu._GetMenuSelectionBox(1, lo, hi); // entry 1 now sits at index 1
    EXPECT_FLOAT_EQ(lo.y, 0.3f);
    EXPECT_FLOAT_EQ(hi.x, 1.0f);
    EXPECT_FLOAT_EQ(hi.y, 0.45f);
    VTriple untouched{7, 7, 7};
    // An index out of range leaves both outputs as they were.
    menu._GetMenuSelectionBox(77, untouched, untouched);
    EXPECT_FLOAT_EQ(untouched.x, 7.0f);

    menu.Destroy();
    EXPECT_EQ(menu.GetMenuSelectionCount(), 0u);
}

TEST(MenuModule, ActiveEntryWrapsAndHitTestingPrefersTheEarlierEntry)
{
    TestMenu menu(nullptr, "Main");
    menu._SetMenuSelectionPivot({0.0f, 0.0f, 0.0f});
    // The centres are 0, -0.1 and -0.2, giving y ranges of -0.075 to 0.075, -0.175 to -0.025 and
    // -0.275 to -0.125. The point at -0.06 is in the first two, the one at -0.26 only in the
    // third.
    menu._SetMenuSelectionDelta({0.0f, -0.1f, 0.0f}); // boxes overlap by 0.05
    menu._SetMenuSelectionDims({1.0f, 0.15f, 0.0f});
    for (ZELDWORD id = 1; id <= 3; ++id)
        menu._AddMenuSelection(new CZelMenuSelection(id, CZelString("e")), -1);
    menu._AddMenuVisual(new CZelMenuVisual(1, -1, -1, 1, 1, 0.5f));

    menu.IncrementActiveSelection();
    EXPECT_EQ(menu._GetActiveSelection(), nullptr) << "nothing moves without an active entry";
    // The argument is an index from zero, while the IDs start at 1: index 2 is the entry with ID
    // 3. Incrementing wraps to ID 1 and decrementing wraps back.
    menu._SetActiveSelection(2u);
    menu.IncrementActiveSelection();
    EXPECT_EQ(menu._GetActiveSelection()->_GetID(), 1u);
    menu.DecrementActiveSelection();
    EXPECT_EQ(menu._GetActiveSelection()->_GetID(), 3u);
    menu._SetActiveSelection(3u); // past the end: unchanged
    EXPECT_EQ(menu._GetActiveSelection()->_GetID(), 3u);

    EXPECT_EQ(menu.GetSelectionByPoint({0.5f, 0.075f})->_GetID(), 1u) << "the border belongs to the box";
    EXPECT_EQ(menu.GetSelectionByPoint({0.0f, -0.06f})->_GetID(), 1u) << "overlap: the earlier entry";
    EXPECT_EQ(menu.GetSelectionByPoint({0.0f, -0.26f})->_GetID(), 3u);
    EXPECT_EQ(menu.GetSelectionByPoint({0.51f, 0.0f}), nullptr);
    menu.Destroy();
}

class MenuStackTest : public ::testing::Test
{
protected:
    // Builds a menu with entries 1 to 3 that logs to the shared vector, and registers it with the
    // host. The returned pointer is for the test's use only; the test never deletes it.
    TestMenu* AddMenu(const char* name)
    {
        TestMenu* menu = new TestMenu(&host, name, &calls);
        Layout(*menu);
        for (ZELDWORD id = 1; id <= 3; ++id)
            menu->_AddMenuSelection(new CZelMenuSelection(id, CZelString("e")), -1);
        host.AddMenuModule(menu, nullptr, 0);
        return menu;
    }

    // Members are destroyed in reverse order of declaration, so this must stay above host.
    std::vector<std::string> calls; // outlives the host, whose shutdown still reports to it
    ScriptedHost host;
};

TEST_F(MenuStackTest, PopRestoresTheRememberedEntryWithoutActivate)
{
    TestMenu* a = AddMenu("A");
    TestMenu* b = AddMenu("B");
    host.PopMenuModule();                    // empty stack: nothing
    host.PushMenuModule(CZelString("nope")); // unknown name: nothing
    EXPECT_EQ(host.GetMenuStackSize(), 0u);

    // Names are matched without regard to case: "a" finds the menu called "A".
    host.PushMenuModule(CZelString("a"));
    a->_SetActiveSelection(1u);
    host.ExecuteActiveMenuSelection();
    host.PushMenuModule(CZelString("B"));
    EXPECT_EQ(host.GetMenuStackSize(), 2u);
    EXPECT_EQ(host.GetMenuStackItem(0), a);
    // Index 1 in A, the entry with ID 2, is remembered for the lower level. B has executed nothing
    // yet, so its level holds null.
    EXPECT_EQ(host.GetMenuSelectionStackItem(0)->_GetID(), 2u);
    EXPECT_EQ(host.GetMenuSelectionStackItem(1), nullptr);
    EXPECT_EQ(host.GetMenuStackItem(2), nullptr);
    b->_SetActiveSelection(2u);

    host.PopMenuModule();
    EXPECT_EQ(host.GetActiveMenu(), a);
    ASSERT_NE(a->_GetActiveSelection(), nullptr);
    EXPECT_EQ(a->_GetActiveSelection()->_GetID(), 2u);
    // This is the full log since the start: pushing B deactivates A before B is activated, and the
    // pop adds neither a Deactivate for B nor a second Activate for A.
    EXPECT_EQ(calls, (std::vector<std::string>{"A.Activate", "A.Execute2", "A.Deactivate", "B.Activate"}));

    host.ExecuteActiveMenuSelection();
    host.PopMenuModule();
    EXPECT_EQ(host.GetActiveMenu(), nullptr);

    host.PushMenuModule(CZelString("A"));
    host.PushMenuModule(CZelString("B"));
    // Clears the calls logged by the two pushes, so an empty log afterwards shows that leaving all
    // menus at once runs no hooks.
    calls.clear();
    host.ExitMenuModule();
    EXPECT_EQ(host.GetMenuStackSize(), 0u);
    EXPECT_EQ(host.GetActiveMenu(), nullptr);
    EXPECT_TRUE(calls.empty());
    host.ExecuteActiveMenuSelection(); // no active menu: nothing
}

TEST_F(MenuStackTest, RebuildingTheMenusForgetsTheRememberedEntries)
{
    TestMenu* a = AddMenu("A");
    AddMenu("B");
    host.PushMenuModule(CZelString("A"));
    a->_SetActiveSelection(2u);
    host.ExecuteActiveMenuSelection();
    host.PushMenuModule(CZelString("B"));

    // A script change rebuilds every menu: their entries are released and made anew.
    host.DestroyMenuModules();
    // The menu object survives the teardown and only its entries are replaced. They get the same
    // IDs as before, so a null remembered entry shows that it was dropped and not matched again by
    // ID.
    for (ZELDWORD id = 1; id <= 3; ++id)
        a->_AddMenuSelection(new CZelMenuSelection(id, CZelString("e")), -1);
    host.InitMenuModules();
    EXPECT_EQ(host.GetMenuSelectionStackItem(0), nullptr);
    host.PopMenuModule();
    // The stack itself outlives the rebuild: popping B still returns to A, but with no entry
    // active.
    EXPECT_EQ(host.GetActiveMenu(), a);
    EXPECT_EQ(a->_GetActiveSelection(), nullptr);
}
} // namespace
