// The view's window-free rules: repeated moves, timer routes, the message strip, domino numbers,
// the pick mask, where a pick lands and the status-bar texts.
#include <string>

#include "EditorSettings.h"
#include "ViewRules.h"
#include "editor_test_fixture.h"

using namespace editor;

namespace
{
// Feeds fixed inputs to rules that need no window and compares the results with values worked out
// by hand. The mouse filter and the message strip keep state between calls, so their steps depend
// on the order in which they run; the other rules give an answer from their arguments alone.
// Domino numbering also depends on stored settings, which is why that test runs on this fixture
// while the others use the plain suite name.
class ViewRules : public editortest::EditorTest
{};
} // namespace

TEST(ViewRulesPlain, ARepeatedMoveReachesNothingAndTimersGoWhereTheyBelong)
{
    CMouseMoveFilter filter;
    // The filter must know that it has no last point yet: if it started out holding (-1, -1), this
    // first move would be dropped.
    EXPECT_TRUE(filter.Accept(-1, -1)); // the first move goes on, wherever it is
    EXPECT_FALSE(filter.Accept(-1, -1));
    EXPECT_TRUE(filter.Accept(10, 20));
    EXPECT_FALSE(filter.Accept(10, 20));
    EXPECT_TRUE(filter.Accept(10, 21));

    // Three consecutive ids belong to the view. The ids next to them, 33768 and 33772, are in the
    // loop below to pin both ends of that range.
    EXPECT_EQ(ETimerRoute::MessageStrip, RouteTimer(33769));
    EXPECT_EQ(ETimerRoute::CursorCheck, RouteTimer(33770));
    EXPECT_EQ(ETimerRoute::CameraAnimation, RouteTimer(33771));
    for (std::uint32_t tool : {1u, 33768u, 33772u, 0u})
        EXPECT_EQ(ETimerRoute::Tool, RouteTimer(tool)) << tool;
}

TEST(ViewRulesPlain, MessageStripsLoseTheirTagsAndExpire)
{
    struct Case
    {
        int type;
        const char* text;
        const char* shown;
        bool dark; // light text on a dark blue band
    };
    // A leading (EE) or (WW) is cut whatever the type, and the space after it stays. An unclosed
    // tag, an unlisted one or one further in is left alone. The colours follow the type: 5 is dark
    // even without a whole tag, and 3 is light even with (EE).
    const Case cases[] = {
        {5, "(EE) Disk full", " Disk full", true},
        {3, "(WW)Careful", "Careful", false},
        {3, "(EE)", "", false},
        {3, "(II) kept", "(II) kept", false},
        {5, "(EE", "(EE", true},
        {0, "x(EE)", "x(EE)", false},
    };
    for (const Case& c : cases)
    {
        // The "(EE)" row shows an empty text yet must still expire once, so an empty display text
        // does not mean that nothing is showing.
        CMessageStrip strip;
        strip.Show(c.type, c.text);
        EXPECT_EQ(c.shown, strip.GetDisplayText()) << c.text;
        const StripColours colours = MessageStripColours(strip.GetType());
        if (c.dark)
        {
            EXPECT_FLOAT_EQ(0.8f, colours.band.z);
            EXPECT_FLOAT_EQ(0.1f, colours.band.x);
            EXPECT_FLOAT_EQ(1.0f, colours.text.x);
        }
        else
        {
            EXPECT_FLOAT_EQ(1.0f, colours.band.x);
            EXPECT_FLOAT_EQ(0.0f, colours.text.x);
        }
        // The time-out clears a showing text once; later time-outs do nothing.
        EXPECT_TRUE(strip.Expire());
        EXPECT_FALSE(strip.IsShowing());
        EXPECT_FALSE(strip.Expire());
    }
}

TEST_F(ViewRules, DominoNumbersFollowTheSkipIntervalAndTheHideDistance)
{
    const VTriple eye{0, 0, 0};
    // The fraction is cut off, not rounded: 199.9 becomes 199 and so stays below a hide distance
    // of 200.
    EXPECT_EQ(200, TruncatedDistance(eye, VTriple{0, 0, 200}));
    EXPECT_EQ(199, TruncatedDistance(eye, VTriple{0, 0, 199.9f}));
    EXPECT_EQ(0, TruncatedDistance(eye, VTriple{0.001f, 0, 0}));

    struct Case
    {
        const char* skip;
        const char* interval;
        const char* hide;
        const char* distance; // unset keys stay at their defaults
        int id;
        VTriple centre;
        bool shown;
    };
    // A number is hidden when its truncated distance reaches the limit: (0, 30, 40) is exactly 50
    // away and disappears at 50. Skipping keeps the multiples of the interval: 7 fails with 5, 10
    // passes, and 9 passes with 3.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, 7, {0, 0, 5000}, true}, // defaults: every number, any distance
        {"1", nullptr, nullptr, nullptr, 7, {0, 0, 1}, false},       // interval 5 by default
        {"1", nullptr, nullptr, nullptr, 10, {0, 0, 1}, true},
        {"1", "0", nullptr, nullptr, 7, {0, 0, 1}, true}, // 0 counts as 1
        {"1", "3", nullptr, nullptr, 9, {0, 0, 1}, true},
        {nullptr, nullptr, "1", nullptr, 7, {0, 0, 200}, false},
        {nullptr, nullptr, "1", nullptr, 7, {0, 0, 199.9f}, true},
        {nullptr, nullptr, "1", "50", 7, {0, 30, 40}, false},
        {nullptr, nullptr, "0", "50", 7, {0, 30, 40}, true},
    };
    for (const Case& c : cases)
    {
        SetUpSettingsFiles();
        // Settings must not carry over between rows. With skip 1 and interval 3 left from the
        // fifth row, id 7 would be hidden in the seventh, which expects it shown.
        std::filesystem::remove(UserFile());
        if (c.skip != nullptr)
            WriteEditorString("SkipDominoNumberDisplay", c.skip);
        if (c.interval != nullptr)
            WriteEditorString("SkipDominoNumberInterval", c.interval);
        if (c.hide != nullptr)
            WriteEditorString("HideDistantDominoes", c.hide);
        if (c.distance != nullptr)
            WriteEditorString("HideDistance", c.distance);
        EXPECT_EQ(c.shown, ShowsNumber(c.id, TruncatedDistance(eye, c.centre), ReadNumberSettings()))
            << c.id << " at " << c.centre.z;
    }
}

TEST(ViewRulesPlain, PicksLandOnTheObjectOrTheSnappedReferencePlane)
{
    const float ground[4] = {0, 1, 0, 0};
    const VTriple eye{0.3f, 10, 0.8f};
    const VTriple down{0, -1, 0};
    // No object: the plane, snapped to the grid step.
    WorldPick pick = ResolveWorldPick(eye, down, nullptr, ground, 0.5f);
    EXPECT_EQ(0, pick.result);
    // Snapping goes down to the grid line, not to the nearest one: x 0.3 gives 0 and z 0.8 gives
    // 0.5, where rounding would give 0.5 and 1.
    EXPECT_FLOAT_EQ(0.0f, pick.point.x);
    EXPECT_FLOAT_EQ(0.5f, pick.point.z);
    EXPECT_FLOAT_EQ(10.0f, pick.distance);
    EXPECT_EQ(nullptr, pick.object);
    // An object: its hit point at the hit distance, with its partition and face plane.
    ObjectHit hit;
    hit.object = reinterpret_cast<CTxWorldObject*>(&hit); // only carried through
    hit.distance = 4;
    hit.partition = 3;
    hit.hasPlane = true;
    hit.plane[1] = 1;
    hit.plane[3] = -6;
    // The same ray would meet the reference plane at y 0. The object wins, and its point is 10 - 4
    // = 6 along the ray.
    pick = ResolveWorldPick(eye, down, &hit, ground, 0);
    EXPECT_EQ(0, pick.result);
    EXPECT_FLOAT_EQ(6.0f, pick.point.y);
    EXPECT_FLOAT_EQ(0.3f, pick.point.x);
    EXPECT_EQ(3, pick.partition);
    EXPECT_TRUE(pick.hasPlane);
    EXPECT_FLOAT_EQ(-6.0f, pick.plane[3]);
    // A ray parallel to the plane or meeting it behind the eye: -1, (0, 0, 0), -1.
    for (const VTriple& direction : {VTriple{1, 0, 0}, VTriple{0, 1, 0}})
    {
        pick = ResolveWorldPick(eye, direction, nullptr, ground, 0.5f);
        EXPECT_EQ(-1, pick.result);
        EXPECT_FLOAT_EQ(-1.0f, pick.distance);
        EXPECT_FLOAT_EQ(0.0f, pick.point.x);
        EXPECT_FLOAT_EQ(0.0f, pick.point.y);
        EXPECT_FLOAT_EQ(0.0f, pick.point.z);
    }
}

TEST(ViewRulesPlain, PickMaskAndStatusTexts)
{
    EXPECT_EQ(0x10Fu, ComputePickMask(0xFFFu, 0x10Fu, false));
    // With the flag set, the same two masks keep just the low three bits; 0x108 is dropped from
    // 0x10F.
    EXPECT_EQ(0x007u, ComputePickMask(0xFFFu, 0x10Fu, true));
    EXPECT_EQ(0x001u, ComputePickMask(0x001u, 0x10Fu, false));

    EXPECT_EQ("X=1.00 Y=-2.50 Z=0.38", FormatStatusCoordinates(VTriple{1, -2.5f, 0.375f}));
    struct Case
    {
        const char* group;
        bool pickMaterial;
        const char* material;
        const char* category;
        const char* text;
    };
    // The material comes first only when material picking is on and the name is not empty. The
    // brackets and parentheses disappear together with an empty category or group.
    const Case cases[] = {
        {"", false, "Oak", "", "Domino 4"},      {"Crane", false, "Oak", "", "Domino 4 (Crane)"},
        {"", true, "Oak", "", "Oak - Domino 4"}, {"Crane", true, "Oak", "Wood", "Oak [Wood] - Domino 4 (Crane)"},
        {"", true, "", "", "Domino 4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, FormatObjectPane("Domino 4", c.group, c.pickMaterial, c.material, c.category));
}
