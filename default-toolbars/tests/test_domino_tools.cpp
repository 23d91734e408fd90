// The domino tools driven as the editor drives them: right clicks and drags, the straight row's
// count and spacing, the arc's turn and cap, the colour cell and the smart-snap probe.
#include <cmath>

#include "DominoTools.h"
#include "StockMaths.h"
#include "recording_editor.h"

using namespace stockbars;
using namespace stockbars_test;

namespace
{

class DominoToolTest : public ToolTest
{
protected:
    static VTriple At(const Matrix& m) { return VTriple{m[12], m[13], m[14]}; }
};

TEST_F(DominoToolTest, RightClickDeselectsEveryDominoToolAndLeavesItsTurn)
{
    CSingleDomino single;
    CDominoRow row;
    CCurvedDominoRow curve;
    for (CSingleDomino* tool : std::initializer_list<CSingleDomino*>{&single, &row, &curve})
    {
        ASSERT_EQ(1, Pick(*tool));
        // Moves below 0.01 in both coordinates are a click, even when the drag turned the
        // preview by two degrees meanwhile.
        Press(*tool, TXCMD_RIGHT, {0, 0, 0}, {0.3f, 0.3f});
        Hover(*tool, {0, 0, 0}, {0.291f, 0.291f});
        Release(*tool, TXCMD_RIGHT, {0, 0, 0}, {0.291f, 0.291f});
        EXPECT_EQ(nullptr, tools.current);
        float m[16];
        tool->GetPlacementMatrix(m);
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(k % 5 == 0 ? 1.0f : 0.0f, m[k]) << k;
        EXPECT_EQ(0.0f, tool->GetAccumulatedAngle());
    }
}

TEST_F(DominoToolTest, RightDragTurnsByWholeDegreesAndPlacesTurned)
{
    CSingleDomino tool;
    Pick(tool);
    Press(tool, TXCMD_RIGHT, {0, 0, 0}, {0.2f, 0.0f});
    // The preview stays where the drag began.
    Hover(tool, {50, 0, 50}, {0.1f, 0.0f}); // 2 x 0.1 rad = 11.46 degrees: 11 whole degrees
    EXPECT_EQ("Rotate 11.00 (-11.00) degrees", Status(tool));
    Release(tool, TXCMD_RIGHT, {50, 0, 50}, {0.1f, 0.0f});
    EXPECT_EQ(&tool, tools.current);
    EXPECT_EQ("Rotate 11.00 degrees", Status(tool));
    EXPECT_EQ(1u, CountCalls("cursor 0")); // hidden while turning
    EXPECT_EQ(1u, CountCalls("cursor 4")); // then the domino cursor again

    Press(tool, TXCMD_LEFT, {1, 0, 2}, {0.0f, 0.0f});
    ASSERT_EQ(1u, tools.dominoes.size());
    const Matrix& m = tools.dominoes[0];
    const float turn = 11.0f * kPi / 180.0f;
    EXPECT_NEAR(std::cos(turn), m[0], 1e-6f);
    EXPECT_NEAR(std::fabs(std::sin(turn)), std::fabs(m[2]), 1e-6f);
    EXPECT_EQ(1.0f, m[12]);
    EXPECT_EQ(2.0f, m[14]);
    EXPECT_EQ(1u, CountCalls("begin Create Domino"));
    EXPECT_EQ(1u, CountCalls("end"));
}

TEST_F(DominoToolTest, SingleDominoIgnoresClicksOutsideTheView)
{
    CSingleDomino tool;
    Pick(tool);
    tools.inView = 0;
    Press(tool, TXCMD_LEFT, {1, 0, 2}, {0.0f, 0.0f});
    EXPECT_TRUE(tools.dominoes.empty());
}

// A straight row from the origin facing -z (the row's direction), dragged to z = -along.
TEST_F(DominoToolTest, StraightRowCountsSpacingAndBothWayCap)
{
    const struct
    {
        float along;
        int dominoes;
        float step; // z of the second domino minus the first's, 0 for one domino
    } cases[] = {
        {0.0f, 1, 0.0f},
        {3.69f, 1, 0.0f},
        {3.7f, 2, -3.7f},  // exactly one spacing: two dominoes
        {-3.7f, 1, 0.0f},  // back one spacing: the count 0 reads 1
        {-7.3f, 1, 0.0f},  // still between 3.7 and 7.4 behind
        {-12.0f, 2, 3.7f}, // further back: the row runs the other way
        {40.0f, 11, -3.7f},
        {1.0e6f, kMaxRowDominoes, -3.7f},
        {-1.0e6f, kMaxRowDominoes, 3.7f}, // backwards is bounded too
    };
    for (const auto& c : cases)
    {
        CDominoRow row;
        tools.calls.clear();
        tools.dominoes.clear();
        ASSERT_EQ(1, Pick(row));
        Hover(row, {0, 0, 0}, {0.0f, 0.0f});
        Press(row, TXCMD_LEFT, {0, 0, 0}, {0.0f, 0.0f});
        Hover(row, {2, 0, -c.along}, {0.0f, 0.5f});
        EXPECT_EQ(1, row.GetPhase());
        Release(row, TXCMD_LEFT, {2, 0, -c.along}, {0.0f, 0.5f});

        EXPECT_EQ(1u, CountCalls("add " + std::to_string(c.dominoes))) << c.along;
        ASSERT_EQ(static_cast<size_t>(c.dominoes), tools.dominoes.size()) << c.along;
        EXPECT_EQ(0.0f, At(tools.dominoes[0]).z);
        if (c.dominoes > 1)
        {
            EXPECT_NEAR(c.step, At(tools.dominoes[1]).z - At(tools.dominoes[0]).z, 1e-5f) << c.along;
            EXPECT_NEAR(c.step * (c.dominoes - 1), At(tools.dominoes.back()).z, 1e-2f) << c.along;
        }
        EXPECT_EQ(0.0f, At(tools.dominoes.back()).x); // the row keeps to its line
        EXPECT_EQ(nullptr, tools.current);
        EXPECT_EQ(0, row.GetPhase());
    }
}

TEST_F(DominoToolTest, StraightRowClickedWithoutDragFollowsTheMouseUntilTheNextClick)
{
    CDominoRow row;
    Pick(row);
    Hover(row, {5, 0, 5}, {0.0f, 0.0f});
    Press(row, TXCMD_LEFT, {5, 0, 5}, {0.0f, 0.0f});
    Release(row, TXCMD_LEFT, {5, 0, 5}, {0.0f, 0.0f});
    EXPECT_EQ(1, row.GetPhase());
    EXPECT_TRUE(tools.dominoes.empty());
    EXPECT_EQ(&row, tools.current);

    Hover(row, {5, 0, 5 - 7.4f}, {0.0f, 0.3f});
    EXPECT_EQ(3, row.GetCount());
    // A right press starts a turn and takes the row back to its start; a click then drops the tool.
    Press(row, TXCMD_RIGHT, {5, 0, 5 - 7.4f}, {0.0f, 0.3f});
    EXPECT_EQ(0, row.GetPhase());
    EXPECT_EQ(1, row.GetCount());
    Release(row, TXCMD_RIGHT, {5, 0, 5 - 7.4f}, {0.0f, 0.3f});
    EXPECT_EQ(nullptr, tools.current);
    EXPECT_TRUE(tools.dominoes.empty());

    tools.current = &row;
    Hover(row, {5, 0, 5}, {0.0f, 0.0f});
    Press(row, TXCMD_LEFT, {5, 0, 5}, {0.0f, 0.0f});
    Release(row, TXCMD_LEFT, {5, 0, 5}, {0.0f, 0.0f});
    Hover(row, {5, 0, 5 - 7.4f}, {0.0f, 0.3f});
    Press(row, TXCMD_LEFT, {5, 0, 5 - 7.4f}, {0.0f, 0.3f});
    Release(row, TXCMD_LEFT, {5, 0, 5 - 7.4f}, {0.0f, 0.3f});
    ASSERT_EQ(3u, tools.dominoes.size());
    EXPECT_EQ(1u, CountCalls("add 3"));
    EXPECT_EQ(nullptr, tools.current);
}

// Three clicks: the start on the z = 0 plane, the centre 10 units away, then the sweep.
class CurveTest : public DominoToolTest
{
protected:
    void Sweep(CCurvedDominoRow& curve, float radius, float viewportY)
    {
        Pick(curve);
        Hover(curve, {radius, 0, 0}, {0.0f, 0.0f});
        Press(curve, TXCMD_LEFT, {radius, 0, 0}, {0.0f, 0.0f});
        Release(curve, TXCMD_LEFT, {radius, 0, 0}, {0.0f, 0.0f});
        Hover(curve, {0, 0, 5}, {0.0f, 0.0f}); // projected onto the start's plane: the origin
        Press(curve, TXCMD_LEFT, {0, 0, 5}, {0.0f, 0.0f});
        Release(curve, TXCMD_LEFT, {0, 0, 5}, {0.0f, 0.0f});
        EXPECT_EQ(2, curve.GetPhase());
        EXPECT_NEAR(radius, curve.GetRadius(), radius * 1e-3f);
        Hover(curve, {0, 0, 0}, {0.0f, viewportY});
        sweepStatus = Status(curve);
        Press(curve, TXCMD_LEFT, {0, 0, 0}, {0.0f, viewportY});
        Release(curve, TXCMD_LEFT, {0, 0, 0}, {0.0f, viewportY});
    }
    std::string sweepStatus; // the status text while choosing the sweep
};

TEST_F(CurveTest, SweepAboveOneTurnPlacesExactlyOneTurn)
{
    CCurvedDominoRow curve;
    Sweep(curve, 10.0f, 1.0f); // 720 degrees asked
    const float step = kDominoSpacing / 10.0f;
    const size_t expected = static_cast<size_t>(std::floor(kTwoPi / step)) + 1;
    ASSERT_EQ(expected, tools.dominoes.size());
    // The status counts the dominoes the click will lay, not the two turns asked for.
    EXPECT_EQ(std::to_string(expected) + " dominoes (360.00 degrees)", sweepStatus);
    EXPECT_EQ(1u, CountCalls("begin Create Dominoes"));
    EXPECT_EQ(expected, CountCalls("add 1"));
    EXPECT_EQ(nullptr, tools.current);
    EXPECT_NEAR(10.0f, At(tools.dominoes[0]).x, 1e-3f);
    for (const Matrix& m : tools.dominoes)
        EXPECT_NEAR(10.0f, std::hypot(m[12], m[14]), 1e-2f);
    // The last domino stops short of the first: the next step would pass the whole turn.
    const Matrix& last = tools.dominoes.back();
    const float lastAngle = std::atan2(-last[14], last[12]);
    const float turned = lastAngle <= 0.0f ? lastAngle + kTwoPi : lastAngle;
    EXPECT_LE(turned, kTwoPi);
    EXPECT_GT(turned + step, kTwoPi - 1e-3f);
}

TEST_F(CurveTest, HugeRadiusIsCappedAndZeroSweepPlacesOne)
{
    {
        CCurvedDominoRow curve;
        Sweep(curve, 1.0e7f, 1.0f);
        EXPECT_EQ(static_cast<size_t>(kMaxRowDominoes), tools.dominoes.size());
    }
    tools.dominoes.clear();
    {
        CCurvedDominoRow curve;
        Sweep(curve, 10.0f, 0.0f);
        EXPECT_EQ(1u, tools.dominoes.size());
    }
}

TEST(DominoColourCell, CyclesWithTheSetsDominoCount)
{
    const struct
    {
        std::uint32_t count;
        float u, v;
    } cases[] = {{0, 0.0f, 0.0f}, {5, 0.0f, 0.5f}, {1, 0.2f, 0.5f}, {6, 0.2f, 0.0f}, {9, 0.8f, 0.5f}};
    for (const auto& c : cases)
    {
        const ColourCell cell = DominoColourCell(c.count);
        EXPECT_FLOAT_EQ(c.u, cell.u) << c.count;
        EXPECT_FLOAT_EQ(c.v, cell.v) << c.count;
    }
}

TEST_F(DominoToolTest, SmartSnapProbesForwardThenBackAndPlacesAtTheFind)
{
    auto* level = new SnapLevel();
    tools.set = level;
    tools.smartSnapping = 1;
    CSingleDomino tool;
    Pick(tool);

    Hover(tool, {1, 0, 2}, {0.0f, 0.0f});
    ASSERT_EQ(2u, level->probes.size());
    EXPECT_FLOAT_EQ(2.505f, level->probes[0].origin.y);
    EXPECT_FLOAT_EQ(1.0f, level->probes[0].direction.z); // the preview's forward axis first
    EXPECT_FLOAT_EQ(-1.0f, level->probes[1].direction.z);
    EXPECT_FALSE(tool.IsSnapped());

    level->hasHit = true;
    level->hitDirection = VTriple{0, 0, -1}; // found only behind
    level->hitPoint = VTriple{7, 2.505f, 9};
    Hover(tool, {1, 0, 2}, {0.0f, 0.0f});
    ASSERT_TRUE(tool.IsSnapped());
    EXPECT_NEAR(0.0f, tool.GetSnappedPosition().y, 1e-6f);
    Press(tool, TXCMD_LEFT, {1, 0, 2}, {0.0f, 0.0f});
    ASSERT_EQ(1u, tools.dominoes.size());
    EXPECT_EQ(7.0f, At(tools.dominoes[0]).x);
    EXPECT_EQ(9.0f, At(tools.dominoes[0]).z);

    // Nothing found either way: the preview is back at the cursor.
    level->hasHit = false;
    Hover(tool, {3, 0, 4}, {0.0f, 0.0f});
    EXPECT_FALSE(tool.IsSnapped());
    Press(tool, TXCMD_LEFT, {3, 0, 4}, {0.0f, 0.0f});
    EXPECT_EQ(3.0f, At(tools.dominoes.back()).x);

    tools.set = nullptr;
    level->Release();
}

TEST_F(DominoToolTest, PreviewsDrawOverTheHeadlessDriver)
{
    CSingleDomino single;
    CDominoRow row;
    CCurvedDominoRow curve;
    for (CSingleDomino* tool : std::initializer_list<CSingleDomino*>{&single, &row, &curve})
    {
        Pick(*tool);
        Hover(*tool, {0, 0, 0}, {0.0f, 0.0f});
        tool->Render();
        tool->RenderOverlay();
    }
    Press(curve, TXCMD_LEFT, {10, 0, 0}, {0.0f, 0.0f});
    Hover(curve, {0, 0, 0}, {0.0f, 0.0f});
    curve.Render(); // centre marks and circle
}

} // namespace
