// The editor's own tools' rules: the ruler's anchor and text, the machine placement's key and
// drag turns and where it stands the template.
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "EditorUtil.h"
#include "ViewportTools.h"

using namespace editor;

namespace
{
void ExpectMatrixNear(const ToolMatrix& expected, const ToolMatrix& actual, const char* what)
{
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], actual[i], 1e-5f) << what << " element " << i;
}
constexpr ToolMatrix kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
} // namespace

TEST(RulerTool, APressSetsTheAnchorAndTheNextClearsItAndTheTextNamesWhatIsUnderTheCursor)
{
    CRulerState ruler;
    const VTriple point{1, 2, 3};
    EXPECT_FALSE(ruler.OnPrimaryPress(false, &point)) << "outside the view";
    EXPECT_FALSE(ruler.OnPrimaryPress(true, nullptr)) << "no world point";
    EXPECT_FALSE(ruler.HasAnchor());
    EXPECT_TRUE(ruler.OnPrimaryPress(true, &point));
    EXPECT_TRUE(ruler.HasAnchor());
    EXPECT_FLOAT_EQ(2.0f, ruler.GetAnchor().y);
    EXPECT_TRUE(ruler.OnPrimaryPress(true, &point));
    EXPECT_FALSE(ruler.HasAnchor());

    EXPECT_EQ("Object: (none)\nPos: (4.00,6.00,3.00)\nDir: (0.60,0.80,0.00)\nDistance: 5.00 cm",
              RulerText("", VTriple{1, 2, 3}, VTriple{4, 6, 3}));
    EXPECT_EQ("Object: Ramp\nPos: (1.00,2.00,3.00)\nDir: (0.00,0.00,0.00)\nDistance: 0.00 cm",
              RulerText("Ramp", VTriple{1, 2, 3}, VTriple{1, 2, 3}))
        << "no direction on the anchor itself";
}

TEST(MachinePlacementTool, FourQuarterTurnsComeBackAndKeyTurnsOutliveTheTool)
{
    CMachinePlacement placement;
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(placement.OnChar('q'));
    ExpectMatrixNear(kIdentity, placement.GetKeyMatrix(), "four Q");
    EXPECT_FALSE(placement.OnChar('x'));

    EXPECT_TRUE(placement.OnChar('Q'));
    placement.OnSelected();
    const ToolMatrix turned = placement.GetKeyMatrix();
    EXPECT_NEAR(1.0f, std::fabs(turned[6]), 1e-5f) << "the quarter turn about X stays";
    EXPECT_TRUE(placement.OnChar('A'));
    ExpectMatrixNear(kIdentity, placement.GetKeyMatrix(), "Q then A");
}

// A template whose lowest corner is half a unit below its origin stands on the point; turned a
// quarter about X its lowest corner in the key turn's frame decides the lift.
TEST(MachinePlacementTool, TheTemplateStandsWithItsLowestCornerOnThePoint)
{
    CMachinePlacement placement;
    const VTriple minimum{-1, -0.5f, -1};
    const VTriple point{4, 1, -3};
    ToolMatrix matrix = placement.PlacementMatrix(point, &minimum);
    EXPECT_FLOAT_EQ(4.0f, matrix[12]);
    EXPECT_FLOAT_EQ(1.5f, matrix[13]);
    EXPECT_FLOAT_EQ(-3.0f, matrix[14]);
    matrix = placement.PlacementMatrix(point, nullptr);
    EXPECT_FLOAT_EQ(1.0f, matrix[13]) << "without a template the point itself";

    placement.OnChar('Q');
    matrix = placement.PlacementMatrix(point, &minimum);
    EXPECT_NEAR(2.0f, matrix[13], 1e-5f);
}

// A secondary drag turns about Y by twice the viewport distance, snapped; the turn is kept at
// the release and counts in the status text; a click without movement keeps nothing.
TEST(MachinePlacementTool, ASecondaryDragTurnsAboutYSnappedAndAClickKeepsNothing)
{
    CMachinePlacement placement;
    placement.BeginTurn(VDouble{0.5f, 0.5f});
    EXPECT_TRUE(placement.IsTurning());
    const auto snapToTenth = [](float angle) { return std::round(angle * 10.0f) / 10.0f; };
    placement.UpdateTurn(VDouble{0.4f, 0.3f}, snapToTenth); // (0.2 + 0.1) * 2 = 0.6
    EXPECT_EQ("Rotate " + FormatAngleDegrees(0.6f) + " degrees", placement.StatusText());
    EXPECT_TRUE(placement.EndTurn(VDouble{0.4f, 0.3f}));
    EXPECT_FALSE(placement.IsTurning());
    const ToolMatrix matrix = placement.PlacementMatrix(VTriple{}, nullptr);
    EXPECT_NEAR(std::cos(0.6f), matrix[0], 1e-5f);
    EXPECT_NEAR(std::sin(0.6f), matrix[8], 1e-5f);
    EXPECT_EQ("Rotate " + FormatAngleDegrees(0.6f) + " degrees", placement.StatusText());

    placement.BeginTurn(VDouble{0.0f, 0.0f});
    EXPECT_FALSE(placement.EndTurn(VDouble{0.005f, 0.0f}));
    EXPECT_EQ("Rotate " + FormatAngleDegrees(0.6f) + " degrees", placement.StatusText());

    placement.OnSelected();
    ExpectMatrixNear(kIdentity, placement.PlacementMatrix(VTriple{}, nullptr), "turns forgotten");
}

namespace
{
// A set whose snap partners lie along given rays: origin and direction that answer, and where.
struct FakeSnapSet
{
    struct Partner
    {
        VTriple origin;
        VTriple direction;
        VTriple point;
    };
    std::vector<Partner> partners;
    std::vector<std::pair<VTriple, VTriple>> asked;

    SnapQuery Query()
    {
        return [this](const VTriple& origin, const VTriple& direction, VTriple& point) {
            asked.emplace_back(origin, direction);
            for (const Partner& p : partners)
                if (Same(p.origin, origin) && Same(p.direction, direction))
                {
                    point = p.point;
                    return true;
                }
            return false;
        };
    }
    static bool Same(const VTriple& a, const VTriple& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
};
} // namespace

TEST(MachinePlacementTool, SmartSnapTriesEachDominoForwardThenBackAndAsksTheLevelOnlyWhereTheTemplateIsOpen)
{
    // Two template dominoes facing +z, at the template's origin and 4 units along x; the
    // placement point (10, 0, 0).
    const std::vector<SnapDomino> dominoes = {{{0, 1, 0}, {0, 0, 1}}, {{4, 1, 0}, {0, 0, 1}}};
    const VTriple placement{10, 0, 0};
    const VTriple forward{0, 0, 1};
    const VTriple back{0, 0, -1};
    struct Case
    {
        const char* what;
        std::vector<FakeSnapSet::Partner> inTemplate;
        std::vector<FakeSnapSet::Partner> inLevel;
        std::optional<VTriple> offset;
    };
    const Case cases[] = {
        {"nothing snaps", {}, {}, std::nullopt},
        {"the level ahead of the first domino", {}, {{{10, 1, 0}, forward, {10, 1, 5}}}, VTriple{10, 0, 5}},
        {"the level behind, asked second on the forward round",
         {},
         {{{10, 1, 0}, back, {10, 1, -5}}},
         VTriple{10, 0, -5}},
        {"the template's own partner ahead closes only the forward round",
         {{{0, 1, 0}, forward, {0, 1, 3}}},
         {{{10, 1, 0}, forward, {10, 1, 5}}},
         VTriple{10, 0, 5}},
        {"the template closes both ways of the first: the second domino snaps",
         {{{0, 1, 0}, forward, {0, 1, 3}}, {{0, 1, 0}, back, {0, 1, -3}}},
         {{{10, 1, 0}, forward, {10, 1, 5}}, {{14, 1, 0}, forward, {14, 1, 7}}},
         VTriple{10, 0, 7}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FakeSnapSet machine{c.inTemplate, {}};
        FakeSnapSet level{c.inLevel, {}};
        const std::optional<VTriple> found = FindSmartSnapOffset(dominoes, placement, machine.Query(), level.Query());
        ASSERT_EQ(c.offset.has_value(), found.has_value());
        if (found)
        {
            EXPECT_TRUE(FakeSnapSet::Same(*c.offset, *found)) << found->x << ", " << found->y << ", " << found->z;
        }
    }

    // A domino with faces of its own: the template is asked from just past them each way (never
    // from its centre, where it would find itself), the level from the domino's place.
    const std::vector<SnapDomino> thick = {{{0, 1, 0}, {0, 0, 1}, 0.5f}};
    FakeSnapSet machine;
    FakeSnapSet level;
    EXPECT_FALSE(FindSmartSnapOffset(thick, placement, machine.Query(), level.Query()).has_value());
    ASSERT_EQ(2u, machine.asked.size());
    EXPECT_TRUE(FakeSnapSet::Same(VTriple{0, 1, 0.5f}, machine.asked[0].first));
    EXPECT_TRUE(FakeSnapSet::Same(VTriple{0, 1, -0.5f}, machine.asked[1].first));
    ASSERT_FALSE(level.asked.empty());
    EXPECT_TRUE(FakeSnapSet::Same(VTriple{10, 1, 0}, level.asked[0].first));
}
