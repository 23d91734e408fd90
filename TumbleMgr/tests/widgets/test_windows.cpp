// The window base (depth slices, cursor, border units, tracking registration) and the small
// widgets: buttons, check boxes, sliders and static texts.
#include <cmath>

#include "TxoControls.h"
#include "widget_fixture.h"

namespace
{
// Windows are placed in units that run from -1 to 1 on both axes with y up, so this rectangle
// covers the whole screen, or the whole parent when there is one.
constexpr VRectangle kWhole{-1.0f, -1.0f, 1.0f, 1.0f};

// Exposes the conversion of screen units for the border test.
class ProbeWnd : public CTxoWnd
{
public:
    using CTxoWnd::CTxoWnd;
    using CTxoWnd::ScreenUnitsX;
    using CTxoWnd::ScreenUnitsY;
};
} // namespace

TEST_F(WidgetTest, LoneWindowDrawsInTheWholeDepthRangeAndPutsItBack)
{
    // The test never releases the window itself. Only a window taken back out with RemoveWindow is
    // released by hand, as in the tracking test below.
    auto* window = new CTxoWnd(kWhole, nullptr, screen);
    screen->AddWindow(window);
    window->Render();
    // One Render leaves two entries: the range set for drawing and the range put back afterwards.
    // Both are 0 to 1 here because nothing shares the depth with a lone window.
    ASSERT_EQ(2u, context->depthRanges.size());
    EXPECT_FLOAT_EQ(0.0f, context->depthRanges[0].first);
    EXPECT_FLOAT_EQ(1.0f, context->depthRanges[0].second);
    EXPECT_FLOAT_EQ(0.0f, context->depthRanges[1].first);
    EXPECT_FLOAT_EQ(1.0f, context->depthRanges[1].second);
}

// Smaller depth is nearer, so splitting 0..1 at 0.5 keeps a child in front of its parent whatever
// z either draws at.
TEST_F(WidgetTest, ParentTakesTheFarHalfAndItsChildTheNearHalf)
{
    auto* parent = new CTxoWnd(kWhole, nullptr, screen);
    screen->AddWindow(parent);
    // Passing the parent to the constructor is enough to attach the child. The pointer is dropped,
    // yet the parent's Render still reaches the child.
    new CTxoWnd(VRectangle{-0.5f, -0.5f, 0.5f, 0.5f}, parent, nullptr);
    parent->Render();
    // Parent's bracket, its restore, the child's bracket, its restore.
    ASSERT_EQ(4u, context->depthRanges.size());
    // Entries 0 and 2 are the ranges set for drawing; the restores at 1 and 3 are only counted.
    EXPECT_FLOAT_EQ(0.5f, context->depthRanges[0].first);
    EXPECT_FLOAT_EQ(1.0f, context->depthRanges[0].second);
    EXPECT_FLOAT_EQ(0.0f, context->depthRanges[2].first);
    EXPECT_FLOAT_EQ(0.5f, context->depthRanges[2].second);
}

TEST_F(WidgetTest, ChildOfAHiddenParentIsNotDrawn)
{
    auto* parent = new CTxoWnd(kWhole, nullptr, screen);
    screen->AddWindow(parent);
    parent->SetVisible(0);
    // A static text is used because a drawn one would leave entries in the texts list, so an empty
    // list means something.
    new CTxoStaticWnd(CZelString("hidden text"), kWhole, parent, nullptr);
    parent->Render();
    // Texts are noted when they are rasterized, so without the flush an empty list could just mean
    // that drawing was still queued.
    Flush();
    EXPECT_TRUE(context->depthRanges.empty());
    EXPECT_TRUE(context->rounded.empty());
    EXPECT_TRUE(context->texts.empty());
}

TEST_F(WidgetTest, ScreenUnitsFollowTheWindowsSizeOnScreen)
{
    // A child filling the right half of a parent that fills the left half of the screen: 0.5
    // screen units wide, so 0.005 screen units are 0.02 of its own units (half-width 0.25).
    auto* parent = new CTxoWnd(VRectangle{-1.0f, -1.0f, 0.0f, 1.0f}, nullptr, screen);
    screen->AddWindow(parent);
    auto* child = new ProbeWnd(VRectangle{0.0f, -1.0f, 1.0f, 1.0f}, parent, nullptr);
    EXPECT_FLOAT_EQ(0.02f, child->ScreenUnitsX(0.005f));
    // Both windows span the full screen height, so the half-height is 1 and the vertical amount
    // comes back unchanged.
    EXPECT_FLOAT_EQ(0.005f, child->ScreenUnitsY(0.005f));
}

TEST_F(WidgetTest, CursorPositionIsInTheWindowsOwnUnitsAndMayLieOutside)
{
    // The window's centre is at 0.25 and its half-size is 0.25 on both axes, so own units are
    // (screen - 0.25) / 0.25. One pixel is 0.0001 screen units, or 0.0004 here, which is within
    // the tolerance.
    auto* window = new CTxoWnd(VRectangle{0.0f, 0.0f, 0.5f, 0.5f}, nullptr, screen);
    screen->AddWindow(window);
    host.cursorX = kWidth / 2; // screen x 0: the window's left edge
    host.cursorY = kHeight / 2;
    float x = 0, y = 0;
    window->GetCursorPos(x, y);
    EXPECT_NEAR(-1.0f, x, 1e-3);
    EXPECT_NEAR(-1.0f, y, 1e-3);
    host.cursorX = 0; // screen x -1
    host.cursorY = 0; // screen y 1
    window->GetCursorPos(x, y);
    // (-1 - 0.25) / 0.25 = -5 and (1 - 0.25) / 0.25 = 3: the position is not clamped to the
    // window's -1 to 1.
    EXPECT_NEAR(-5.0f, x, 1e-3);
    EXPECT_NEAR(3.0f, y, 1e-3);
}

TEST_F(WidgetTest, DestroyedTrackingWindowIsNeverCalledAgain)
{
    // A drop-down list stays registered for non-client tracking for life; deleting it with its
    // page must take it out of the module's list before the next mouse event.
    auto* page = new CTxoWnd(kWhole, nullptr, screen);
    screen->AddWindow(page);
    auto* slider = new CTxoSliderWnd(VRectangle{-0.5f, -0.1f, 0.5f, 0.1f}, page, nullptr);
    // On, off, off, on: the slider must end up registered, otherwise the mouse events below would
    // have no stale entry to find.
    slider->SetNonClientMouseTracking(1);
    slider->SetNonClientMouseTracking(0);
    slider->SetNonClientMouseTracking(0); // never registered now: changes nothing
    slider->SetNonClientMouseTracking(1);
    // The page leaves the screen before its release, so the only way left to reach the slider is
    // the tracking list.
    screen->RemoveWindow(page);
    page->Release();
    screen->OnMouseMove(10, 10);
    screen->OnMouseBtnDown(ZEL_MOUSE_LEFT, 10, 10);
    screen->OnMouseBtnUp(ZEL_MOUSE_LEFT, 10, 10);
    SUCCEED(); // under the address sanitizer a call into the freed slider fails the test
}

TEST_F(WidgetTest, EnabledButtonSoundsAndPostsItsIdWithoutData)
{
    auto* button = new CTxoButtonWnd(CZelString("OK"), 39, kWhole, nullptr, screen);
    screen->AddWindow(button);
    // The handler is called directly, so no hit test or hover is involved.
    button->OnMouseBtnDown(ZEL_MOUSE_RIGHT, 0, 0); // any button
    ZELLONG cmd = 0;
    void* data = nullptr;
    // Size and value start at something other than the expected 0 and -1, which shows that
    // GetGameCmd writes them.
    ZELDWORD size = 7;
    float value = 0;
    ASSERT_EQ(1, screen->GetGameCmd(cmd, data, size, value));
    EXPECT_EQ(39, cmd);
    EXPECT_EQ(nullptr, data);
    EXPECT_EQ(0u, size);
    EXPECT_FLOAT_EQ(-1.0f, value);
    EXPECT_EQ(std::vector<std::string>{"menu_decision"}, sounds.played);
    // The press was already taken from the queue above, so anything found here would come from the
    // release.
    button->OnMouseBtnUp(ZEL_MOUSE_LEFT, 0, 0);
    EXPECT_TRUE(TakeCommands().empty());
}

TEST_F(WidgetTest, DisabledButtonNeitherSoundsNorPostsAndDrawsItsDisabledFace)
{
    auto* button = new CTxoButtonWnd(CZelString("OK"), 39, kWhole, nullptr, screen);
    screen->AddWindow(button);
    button->SetFaceColor(Color4{0.2f, 0.4f, 0.6f, 1.0f});
    button->SetDisabledFaceColor(Color4{0.1f, 0.1f, 0.1f, 1.0f});
    button->SetEnabled(0);
    button->OnMouseBtnDown(ZEL_MOUSE_LEFT, 0, 0);
    EXPECT_TRUE(TakeCommands().empty());
    EXPECT_TRUE(sounds.played.empty());
    button->Render();
    ASSERT_FALSE(context->rounded.empty());
    // The first rounded rectangle is the face. Its red is 0.1 from the disabled colour, not 0.2
    // from the normal one.
    EXPECT_FLOAT_EQ(0.1f, context->rounded[0].colour.r);
}

TEST_F(WidgetTest, HoveredButtonFaceLightensUpToOne)
{
    auto* button = new CTxoButtonWnd(CZelString("OK"), 39, kWhole, nullptr, screen);
    screen->AddWindow(button);
    button->SetFaceColor(Color4{0.2f, 0.8f, 0.0f, 0.5f});
    // The move goes through the screen, not the button, because it is the screen that records the
    // window under the cursor.
    screen->OnMouseMove(kWidth / 2, kHeight / 2);
    ASSERT_EQ(button, screen->GetWindowUnderCursor());
    button->Render();
    ASSERT_FALSE(context->rounded.empty());
    const Color4 face = context->rounded[0].colour;
    // Each colour channel gains 0.3 and stops at 1: 0.2 gives 0.5, 0.8 would give 1.1 and is held
    // at 1, 0 gives 0.3. Alpha stays at 0.5.
    EXPECT_FLOAT_EQ(0.5f, face.r);
    EXPECT_FLOAT_EQ(1.0f, face.g);
    EXPECT_FLOAT_EQ(0.3f, face.b);
    EXPECT_FLOAT_EQ(0.5f, face.a);
}

TEST_F(WidgetTest, CheckboxTogglesPostsOnlyWithAnIdAndSetCheckNeverPosts)
{
    auto* box = new CTxoCheckboxWnd(kWhole, nullptr, screen);
    screen->AddWindow(box);
    box->OnMouseBtnDown(ZEL_MOUSE_LEFT, 0, 0);
    EXPECT_EQ(1, box->GetCheck());
    EXPECT_TRUE(TakeCommands().empty());
    box->SetCommandId(77);
    box->SetEnabled(0); // the enabled state is not consulted
    box->OnMouseBtnDown(ZEL_MOUSE_LEFT, 0, 0);
    EXPECT_EQ(0, box->GetCheck());
    // Clearing the check posts the id just as setting it would; the command does not carry the
    // direction in its id.
    EXPECT_EQ(std::vector<long>{77}, TakeCommands());
    box->SetCheck(1);
    EXPECT_TRUE(TakeCommands().empty());
    EXPECT_TRUE(sounds.played.empty());
}

TEST_F(WidgetTest, SliderSnapsTheCursorToItsStep)
{
    struct Case
    {
        float minimum, maximum, step, share; // share of the track from its left edge
        float expected;
    };
    // With step 0.1, 0.34 goes down to 0.3 and 0.36 up to 0.4. A share of 0.63 on -1..0 is -0.37
    // and gives -0.3, although -0.4 is nearer. The last row lands on 2.625, midway between 2.5 and
    // 2.75, and expects the lower.
    const Case cases[] = {
        {0.0f, 1.0f, 0.1f, 0.34f, 0.3f},    {0.0f, 1.0f, 0.1f, 0.36f, 0.4f},
        {-1.0f, 0.0f, 0.1f, 0.63f, -0.3f}, // -0.37 truncates toward zero
        {10.0f, 100.0f, 5.0f, 0.0f, 10.0f}, {10.0f, 100.0f, 5.0f, 1.0f, 100.0f},
        {0.25f, 5.0f, 0.25f, 0.5f, 2.5f},
    };
    for (const Case& c : cases)
    {
        auto* slider = new CTxoSliderWnd(kWhole, nullptr, screen);
        // Sliders from earlier rows stay on the screen beneath this one. That does no harm, since
        // UpdateFromCursor is called on the slider directly.
        screen->AddWindow(slider);
        slider->SetRange(c.minimum, c.maximum);
        slider->SetStep(c.step);
        // The track runs from -0.65 to 0.65 in the slider's own units, 1.3 wide, so a share of 0.5
        // is x = 0.
        MoveCursorTo(slider, -0.65f + 1.3f * c.share, 0.0f);
        slider->UpdateFromCursor();
        EXPECT_NEAR(c.expected, slider->GetValue(), 1e-4) << c.minimum << ".." << c.maximum << " at " << c.share;
    }
}

TEST_F(WidgetTest, SliderDragBeyondTheTrackKeepsTheLastValueAndPostsOnlyChanges)
{
    auto* slider = new CTxoSliderWnd(kWhole, nullptr, screen);
    screen->AddWindow(slider);
    slider->SetRange(0.0f, 1.0f);
    slider->SetCommandId(73);
    MoveCursorTo(slider, -0.65f + 1.3f * 0.2f, 0.0f);
    slider->OnMouseBtnDown(ZEL_MOUSE_LEFT, 0, 0);
    EXPECT_TRUE(slider->IsDragging());
    EXPECT_NEAR(0.2f, slider->GetValue(), 1e-4);
    EXPECT_EQ(std::vector<long>{73}, TakeCommands());
    MoveCursorTo(slider, -0.65f + 1.3f * 0.21f, 0.0f); // same step: no post
    // The arguments are not the cursor's place: the slider reads the position from the host, which
    // MoveCursorTo has set.
    slider->OnMouseMove(0, 0);
    EXPECT_TRUE(TakeCommands().empty());
    MoveCursorTo(slider, -5.0f, 0.0f); // far left of the track
    slider->OnMouseMove(0, 0);
    // A cursor off the track is ignored rather than clamped; clamping would have given the
    // minimum, 0.
    EXPECT_NEAR(0.2f, slider->GetValue(), 1e-4);
    slider->OnMouseBtnUp(ZEL_MOUSE_LEFT, 0, 0);
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_EQ(0, slider->GetNonClientMouseTracking());
    EXPECT_TRUE(TakeCommands().empty());
}

TEST_F(WidgetTest, SliderIgnoresOtherButtonsAndDisabledPresses)
{
    auto* slider = new CTxoSliderWnd(kWhole, nullptr, screen);
    screen->AddWindow(slider);
    slider->SetRange(0.0f, 1.0f);
    slider->SetCommandId(73);
    // The cursor waits at the right end of the track, where an accepted press would set 1, so a
    // value still at 0 shows that all three presses were ignored.
    MoveCursorTo(slider, 0.65f, 0.0f);
    slider->OnMouseBtnDown(ZEL_MOUSE_RIGHT, 0, 0);
    slider->OnMouseBtnDown(ZEL_MOUSE_MIDDLE, 0, 0);
    slider->SetEnabled(0);
    slider->OnMouseBtnDown(ZEL_MOUSE_LEFT, 0, 0);
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_FLOAT_EQ(0.0f, slider->GetValue());
    EXPECT_TRUE(TakeCommands().empty());
}

TEST_F(WidgetTest, SetRangeClampsButSetValueKeepsWhatItIsGiven)
{
    auto* owned = new CTxoSliderWnd(kWhole, nullptr, screen);
    screen->AddWindow(owned);
    CTxoSliderWnd& slider = *owned;
    slider.SetValue(5.0f);
    slider.SetRange(0.0f, 1.0f);
    EXPECT_FLOAT_EQ(1.0f, slider.GetValue());
    slider.SetValue(5.0f);
    EXPECT_FLOAT_EQ(5.0f, slider.GetValue());
    slider.SetRange(2.0f, 3.0f);
    EXPECT_FLOAT_EQ(3.0f, slider.GetValue());
    slider.SetValue(-4.0f);
    // Setting the same range again still clamps: -4 is raised to 2. This is how a value stored out
    // of range by SetValue is brought back.
    slider.SetRange(2.0f, 3.0f);
    EXPECT_FLOAT_EQ(2.0f, slider.GetValue());
}

TEST_F(WidgetTest, StaticTextPrintsItsShadowAndTextAndReactsToNoClick)
{
    auto* text = new CTxoStaticWnd(CZelString("Music Volume"), kWhole, nullptr, screen);
    screen->AddWindow(text);
    text->OnMouseBtnDown(ZEL_MOUSE_LEFT, 0, 0);
    EXPECT_TRUE(TakeCommands().empty());
    text->Render();
    Flush();
    // The shadow and the text print the same string, so the list shows two prints but not which
    // came first.
    EXPECT_EQ((std::vector<std::string>{"Music Volume", "Music Volume"}), context->texts);
}
