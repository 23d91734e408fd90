// The radial pop-up menu: where the tiles lie, what the hit test answers and the Lua methods.
#include <gtest/gtest.h>

#include <string>

#include "TxoPopupMenu.h"
#include "hud/menu_boxes_fixture.h"
#include "zelLua.h"

// Fixture with the menu centred on the origin, so an expected tile position in the tests is simply
// its offset from the centre.
class PopupMenuTest : public MenuBoxTest
{
protected:
    void SetUp() override
    {
        // The base goes first: the player and the screen passed to Init below come from it.
        // TearDown undoes this in reverse.
        MenuBoxTest::SetUp();
        CZelGameInitParam init(&player, nullptr);
        menu.Init(&init, screen);
        menu.SetCenter(0.0f, 0.0f);
    }
    void TearDown() override
    {
        // The argument 1 also drops the menu's reference to its target; Clear(0) would keep it.
        // This happens while the base's objects still exist.
        menu.Clear(1);
        menu.Destroy();
        MenuBoxTest::TearDown();
    }

    // Corners 0 and 1 differ in x, corners 0 and 2 in y, so the midpoint of each pair gives one
    // coordinate of the centre.
    static float CentreX(const CTxoPopupOption* o) { return (o->m_Quad[0].pos.x + o->m_Quad[1].pos.x) * 0.5f; }
    static float CentreY(const CTxoPopupOption* o) { return (o->m_Quad[0].pos.y + o->m_Quad[2].pos.y) * 0.5f; }

    // HitTest takes pixels, so tests give viewport coordinates and convert them here.
    int HitAt(float x, float y) { return menu.HitTest(PixelX(x), PixelY(y)); }

    CTxoPopupMenu menu;
};

TEST_F(PopupMenuTest, FourOptionsLieAboveLeftBelowAndRight)
{
    for (int k = 0; k < 4; ++k)
        menu.AddItem(100 + k, CZelString("option"));
    // Tiles go round anticlockwise from the top in the order they were added. The horizontal
    // distance is 0.22 and the vertical one 0.136.
    struct
    {
        float x, y;
    } const expected[4] = {{0.0f, 0.136f}, {-0.22f, 0.0f}, {0.0f, -0.136f}, {0.22f, 0.0f}};
    for (int k = 0; k < 4; ++k)
    {
        // GetItem takes the position in the menu, not the id: the option with id 102 is found at
        // 2.
        const CTxoPopupOption* o = menu.GetItem(k);
        ASSERT_NE(nullptr, o);
        EXPECT_NEAR(expected[k].x, CentreX(o), 1e-5) << k;
        EXPECT_NEAR(expected[k].y, CentreY(o), 1e-5) << k;
        // Both differences are positive, which also fixes corner 0 as the upper right one.
        EXPECT_NEAR(0.2f, o->m_Quad[0].pos.x - o->m_Quad[1].pos.x, 1e-5);
        EXPECT_NEAR(0.06f, o->m_Quad[0].pos.y - o->m_Quad[2].pos.y, 1e-5);
    }
}

TEST_F(PopupMenuTest, OneOptionLiesStraightAboveAndTheRingFollowsTheAspect)
{
    menu.AddItem(7, CZelString("only"));
    EXPECT_NEAR(0.0f, CentreX(menu.GetItem(0)), 1e-5);
    EXPECT_NEAR(0.136f, CentreY(menu.GetItem(0)), 1e-5);

    // 16:9: vertical offsets and heights grow with the aspect.
    player.SetRenderWidth(1920);
    player.SetRenderHeight(1080);
    // The option was added before the size changed, so the tiles that already exist must be laid
    // out again.
    menu.OnSize(1920, 1080);
    // The aspect is about 1.778, which takes the vertical offset from 0.136 to about 0.242 and the
    // tile height from 0.06 to about 0.107.
    const float a = 1920.0f / 1080.0f;
    EXPECT_NEAR(0.136f * a, CentreY(menu.GetItem(0)), 1e-5);
    EXPECT_NEAR(0.06f * a, menu.GetItem(0)->m_Quad[0].pos.y - menu.GetItem(0)->m_Quad[2].pos.y, 1e-5);
    EXPECT_NEAR(0.1f * a, menu.GetCenterQuad()[0].pos.y - menu.GetCenterQuad()[2].pos.y, 1e-5);
}

TEST_F(PopupMenuTest, HitTestAnswersCentreOptionDisabledOrNothing)
{
    for (int k = 0; k < 4; ++k)
        menu.AddItem(TXO_POPUP_SCRIPT_ID_BASE + k, CZelString("x"));
    // A disabled option keeps its place on the ring, but a hit on it answers the disabled sentinel
    // instead of its id.
    menu.EnableItem(TXO_POPUP_SCRIPT_ID_BASE + 2, 0);
    struct
    {
        float x, y;
        int expected;
        const char* what;
    } const cases[] = {
        {0.0f, 0.0f, TXO_POPUP_HIT_CENTRE, "centre"},
        {0.05f, 0.05f, TXO_POPUP_HIT_CENTRE, "centre corner (edge included)"},
        {0.0f, 0.136f, TXO_POPUP_SCRIPT_ID_BASE, "first tile"},
        {-0.22f, 0.0f, TXO_POPUP_SCRIPT_ID_BASE + 1, "second tile"},
        {0.0f, -0.136f, TXO_POPUP_HIT_DISABLED, "disabled third tile"},
        {0.3f, 0.0f, TXO_POPUP_SCRIPT_ID_BASE + 3, "fourth tile's right part"},
        {0.5f, 0.5f, TXO_POPUP_HIT_NONE, "nothing"},
    };
    // The centre is 0.1 high, so 0.05 lies exactly on its edge. The fourth tile is centred at 0.22
    // and 0.2 wide, so it runs from 0.12 to 0.32 and takes in 0.3.
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, HitAt(c.x, c.y)) << c.what;
    // The hot value is the last hit test's result.
    EXPECT_EQ(TXO_POPUP_HIT_CENTRE, menu.UpdateHot(PixelX(0.0f), PixelY(0.0f)));
    EXPECT_EQ(TXO_POPUP_HIT_CENTRE, menu.GetHot());
    // An unknown id answers 0 rather than failing, and changing its state below neither adds an
    // option nor removes one.
    EXPECT_EQ(0, menu.IsItemEnabled(12345));
    menu.EnableItem(12345, 0); // nothing happens
    EXPECT_EQ(4, menu.GetItemCount());
}

TEST_F(PopupMenuTest, ClearReleasesOptionsDefaultAndTarget)
{
    auto* target = new CTxObject();
    menu.SetTarget(target);
    // One reference is the test's own from the creation, the other was taken by the menu.
    EXPECT_EQ(2, target->GetRefCount());
    menu.AddItem(1, CZelString("a"));
    menu.SetDefaultItem(1);
    // With 0 the options and the default go, but the target stays bound.
    menu.Clear(0);
    EXPECT_EQ(0, menu.GetItemCount());
    EXPECT_EQ(-1, menu.GetDefaultItem());
    EXPECT_EQ(target, menu.GetTarget());
    menu.Clear(1);
    EXPECT_EQ(nullptr, menu.GetTarget());
    EXPECT_EQ(1, target->GetRefCount());
    // The menu has let go by now, so this gives up the last reference.
    target->Release();
    // An empty menu hits nothing and draws nothing.
    menu.SetShown(1);
    EXPECT_EQ(TXO_POPUP_HIT_NONE, HitAt(0.0f, 0.0f));
    menu.Render();
}

TEST_F(PopupMenuTest, ScriptsFillTheMenuWithOffsetIds)
{
    lua_State* L = ZelLuaNewSandbox();
    ASSERT_NE(nullptr, L);
    CZelLuaBinder<CTxoPopupMenu>::Register(L);
    CZelLuaBinder<CTxoPopupMenu>::push(L, &menu, false);
    lua_setglobal(L, "menu");
    // Runs a chunk and returns its error text, or an empty string on success, so a failed
    // expectation prints what Lua complained about.
    const auto run = [&](const char* chunk)
    {
        const int failed = luaL_dostring(L, chunk);
        // The text is copied before the pop, because Lua may free the string once it leaves the
        // stack. The null test covers error values that are not strings.
        std::string message = failed != 0 && lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "";
        if (failed != 0)
            lua_pop(L, 1);
        return message;
    };
    EXPECT_EQ("", run("menu:AddItem(3.7, 'Turn') menu:SetDefaultItem(3)"));
    ASSERT_EQ(1, menu.GetItemCount());
    // The fraction is cut off and the script base added: 3.7 becomes 3, and 32768 + 3 is 32771.
    // SetDefaultItem(3) gets the same offset, so both name one option.
    EXPECT_EQ(32771, menu.GetItem(0)->m_nId);
    EXPECT_EQ(32771, menu.GetDefaultItem());
    EXPECT_EQ(32771, HitAt(0.0f, 0.136f));
    EXPECT_EQ("", run("menu:DisableItem(3)"));
    EXPECT_EQ(TXO_POPUP_HIT_DISABLED, HitAt(0.0f, 0.136f));
    EXPECT_EQ("", run("menu:EnableItem(3)"));
    EXPECT_EQ(32771, HitAt(0.0f, 0.136f));
    EXPECT_NE("", run("menu:AddItem('x', 'y')")) << "a number is required";
    EXPECT_EQ("", run("menu:Clear()"));
    EXPECT_EQ(0, menu.GetItemCount());
    EXPECT_EQ(-1, menu.GetDefaultItem());
    // The state still refers to the fixture's menu, so it is closed while that menu exists.
    lua_close(L);
}

TEST_F(PopupMenuTest, DrawsTheCentreAndEachTileWhenShown)
{
    menu.AddItem(1, CZelString("one"));
    menu.AddItem(2, CZelString("two"));
    menu.SetShown(1);
    // Empties the recorded texts so that the counts below cover this one frame.
    context->Forget();
    menu.gfxBeginRender();
    menu.Render();
    menu.gfxEndRender();
    // Each text twice: the black shadow and the text over it.
    int ones = 0, twos = 0;
    for (const std::string& t : context->texts)
    {
        ones += t == "one";
        twos += t == "two";
    }
    EXPECT_EQ(2, ones);
    EXPECT_EQ(2, twos);
    // Without this the texts of the first frame would still be there and the check for emptiness
    // would fail.
    context->Forget();
    menu.SetShown(0);
    menu.gfxBeginRender();
    menu.Render();
    menu.gfxEndRender();
    EXPECT_TRUE(context->texts.empty());
}
