// The marble track tools: a straight piece's length and matrix from its two clicks, a piece of no
// length unrotated, the curve two units above the point, and no NaN for a piece laid straight up.
#include <cmath>

#include "TrackTools.h"
#include "TxTracks.h"
#include "shape_editor.h"

using namespace stockbars;
using namespace stockbars_test;

namespace
{

// Each click is a full press and release at one world point, so a piece that needs two points
// takes two ClickAt calls. The point is set on the tool first and then passed with every cursor
// and button call, so both sources agree.
class TrackToolTest : public ObjectToolTest
{
protected:
    void ClickAt(CTxButton& tool, VTriple at)
    {
        tool.Editor_SetWorldPosition(at);
        tool.OnCursorOn({0, 0}, &at);
        tool.OnBtnDown(TXCMD_LEFT, {0, 0}, &at);
        tool.OnBtnUp(TXCMD_LEFT, {0, 0}, &at);
    }
};

TEST_F(TrackToolTest, StraightPieceRunsFromItsFirstClickToItsSecond)
{
    const struct
    {
        VTriple from, to;
        float length;
        VTriple firstRow;
    } cases[] = {
        {{0, 0, 0}, {10, 0, 0}, 10.0f, {1, 0, 0}},
        {{2, 1, 2}, {2, 1, 2}, 0.0f, {1, 0, 0}}, // no direction: the unrotated matrix
        {{0, 0, 0}, {0, 0, -4}, 4.0f, {0, 0, -1}},
        {{0, 0, 0}, {0, 10, 0}, 10.0f, {0, 1, 0}}, // straight up: no side from the world's up
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.length);
        // The editor is shared by all cases, so the last case's piece and recorded calls must go
        // first, or the counts of one below would fail from the second case on.
        adding.ReleaseObjects();
        adding.calls.clear();
        CTrackStraight tool;
        ASSERT_EQ(1, PickTool(tool));
        ClickAt(tool, c.from);
        // The first click only fixes the start and leaves the tool in phase 1. The second lays the
        // piece and returns it to phase 0.
        EXPECT_EQ(1, tool.GetPhase());
        tool.Render();
        ClickAt(tool, c.to);
        EXPECT_EQ(0, tool.GetPhase());
        ASSERT_EQ(1u, adding.added.size());
        EXPECT_EQ(1u, CountCalls("object TrackStraight"));
        auto* piece = dynamic_cast<CTxMarbleTrackStraight*>(adding.added[0]);
        ASSERT_NE(nullptr, piece);
        EXPECT_NEAR(c.length, piece->GetLength(), 1e-5f);
        const float* m = piece->GetMatrix();
        ASSERT_TRUE(Finite(m));
        // The first matrix row is the unit direction from first to second click: (0, 0, 0) to (0,
        // 0, -4) has length 4 and gives (0, 0, -1). The translation in m[12] to m[14] is the first
        // click itself, not the midpoint.
        EXPECT_NEAR(c.firstRow.x, m[0], 1e-6f);
        EXPECT_NEAR(c.firstRow.y, m[1], 1e-6f);
        EXPECT_NEAR(c.firstRow.z, m[2], 1e-6f);
        EXPECT_EQ(c.from.x, m[12]);
        EXPECT_EQ(c.from.y, m[13]);
        EXPECT_EQ(c.from.z, m[14]);
        if (c.length == 0.0f)
        {
            // Indices 0, 5 and 10 are the diagonal of the three rotation rows, so this expects an
            // exact identity there.
            for (int k = 0; k < 12; ++k)
                EXPECT_EQ(k % 5 == 0 ? 1.0f : 0.0f, m[k]) << k;
        }
    }
}

TEST_F(TrackToolTest, EachLengthKindLaysItsPieceAndStaysSelected)
{
    CTrackFlat flat;
    CTrackStart start;
    PickTool(flat);
    ClickAt(flat, {0, 0, 0});
    ClickAt(flat, {3, 0, 0});
    // The second piece needs its own start click, even where the first one ended; four clicks make
    // two pieces.
    ClickAt(flat, {3, 0, 0});
    ClickAt(flat, {3, 0, 6});
    PickTool(start);
    ClickAt(start, {0, 0, 0});
    ClickAt(start, {0, 0, 5});
    EXPECT_EQ(2u, CountCalls("object TrackFlat"));
    EXPECT_EQ(1u, CountCalls("object TrackStart"));
    ASSERT_EQ(3u, adding.added.size());
    EXPECT_NE(nullptr, dynamic_cast<CTxMarbleTrackFlat*>(adding.added[1]));
    EXPECT_NE(nullptr, dynamic_cast<CTxMarbleTrackStart*>(adding.added[2]));
    // No recorded "tool null" means that laying a piece did not deselect the tool.
    EXPECT_EQ(0u, CountCalls("tool null"));
}

TEST_F(TrackToolTest, CurveSitsTwoUnitsAboveThePointAndNothingIsLaidOutsideTheView)
{
    CTrackCurve curve;
    ASSERT_EQ(1, PickTool(curve));
    ClickAt(curve, {3, 4, 5});
    curve.Render();
    ASSERT_EQ(1u, adding.added.size());
    EXPECT_EQ(1u, CountCalls("object TrackCurve"));
    const float* m = adding.added[0]->GetMatrix();
    EXPECT_EQ(3.0f, m[12]);
    EXPECT_EQ(6.0f, m[13]);
    EXPECT_EQ(5.0f, m[14]);
    EXPECT_EQ(1.0f, m[0]);

    // Out of view, the curve's click adds nothing and the straight piece's first click leaves it
    // in phase 0, so the count stays at the one curve laid earlier.
    adding.inView = 0;
    ClickAt(curve, {3, 4, 5});
    CTrackStraight straight;
    PickTool(straight);
    ClickAt(straight, {0, 0, 0});
    EXPECT_EQ(0, straight.GetPhase());
    EXPECT_EQ(1u, adding.added.size());
}

} // namespace
