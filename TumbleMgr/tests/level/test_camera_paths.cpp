// The level's camera points (keys, the 36-key limit, the overhead camera, markers) and the camera
// paths built from fly-by and chase points: grouping by jump points, durations, the straight
// chase and the glide from where the camera stood.
#include <cmath>
#include <string>
#include <vector>

#include "TxCamera.h"
#include "TxConsole.h"
#include "TxDomino.h"
#include "TxDominoSet.h"
#include "TxVariant.h"
#include "world/world_fixture.h"

namespace
{

// Gives each test a fresh level and a console whose text lines land in lines. Tests place points
// through Point or the level's own calls, then call BuildCameraPaths, which turns the points
// placed so far into paths; only after that do the path counts, active indices and samples mean
// anything. The flight tests advance the level by a time step and then sync a camera to it to see
// the pose. Expected poses come from the points, from path finders built directly, or from a blend
// worked out by hand.
class CameraPathsTest : public WorldTest
{
protected:
    // The base fixture goes first, since the level is made in the world it sets up. The console is
    // registered before the level exists, so it also catches what the level prints while being
    // made.
    void SetUp() override
    {
        WorldTest::SetUp();
        console = new CTxConsole(CZelString("Camera"), &CollectLine, &lines);
        TumbleMgr_AddConsole(console);
        level = new CDominoSet();
    }

    // Undoes SetUp in reverse: the level is released while the console and the base fixture's
    // world still stand. It releases whatever level points to at that moment, because a test may
    // have replaced the level.
    void TearDown() override
    {
        level->Release();
        TumbleMgr_RemoveConsole(console);
        console->Release();
        WorldTest::TearDown();
    }

    // Static, because the console takes a plain function; the lines vector arrives through param.
    static void CollectLine(CTxConsole*, const void* data, ETxConMsgFormat format, ETxConMsgType, ETxConMsgPriority,
                            void* param)
    {
        // Other formats do not carry a zero-ended string of zelwchar, so the loop below could not
        // read them.
        if (format != TX_MSGFMT_TEXT)
            return;
        std::string line;
        // Each unit is cut down to one char, which is enough for the plain English messages
        // compared here.
        for (const zelwchar* unit = static_cast<const zelwchar*>(data); *unit != 0; ++unit)
            line.push_back(static_cast<char>(*unit));
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        static_cast<std::vector<std::string>*>(param)->push_back(line);
    }

    static void At(float x, float y, float z, float out[16])
    {
        MatIdentity(out);
        out[12] = x;
        out[13] = y;
        out[14] = z;
    }

    // The tolerance applies to each axis on its own, not to the distance between the points.
    static void ExpectNear(const VTriple& a, const VTriple& b, float tolerance = 1e-3f)
    {
        EXPECT_NEAR(a.x, b.x, tolerance);
        EXPECT_NEAR(a.y, b.y, tolerance);
        EXPECT_NEAR(a.z, b.z, tolerance);
    }

    static VTriple Position(const CTxWorldObject* object)
    {
        const float* m = object->GetMatrix();
        return VTriple{m[12], m[13], m[14]};
    }

    // A fly-by (or chase) point at x along the x axis, with its duration and jump flag.
    CTxFlyByPoint* Point(bool chase, float x, float duration, bool jump)
    {
        float m[16];
        // The height grows with the square of x: x = 1, 2, 3 gives y = 10, 40, 90. The points
        // therefore never lie on one line, which is what lets a curve and straight segments be
        // told apart.
        At(x, 10.0f * x * x, 0.0f, m);
        CTxFlyByPoint* point = chase ? level->AddChasePoint(m) : level->AddFlyByPoint(m);
        point->SetProperty("FullCameraDuration", CTxVariant(duration));
        point->SetProperty("ImmediateCameraJump", CTxVariant(jump ? 1 : 0));
        return point;
    }

    CDominoSet* level = nullptr;
    CTxConsole* console = nullptr;
    std::vector<std::string> lines;
};

} // namespace

TEST_F(CameraPathsTest, KeysRunFromAToZThenZeroToNineAndTheThirtySeventhIsRefused)
{
    float m[16];
    At(0, 50, 0, m);
    std::string keys;
    for (int i = 0; i < 36; ++i)
    {
        // A key of 0 asks the level to pick the next free one.
        CTxCheckpoint* checkpoint = level->AddCheckpoint(0, m);
        ASSERT_NE(checkpoint, nullptr) << i;
        keys.push_back(static_cast<char>(checkpoint->GetKey()));
    }
    EXPECT_EQ(keys, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    // Zero here means that no key is left.
    EXPECT_EQ(level->GetNextFreeCheckpointKey(), 0);
    // Drops earlier output, so the line found below must come from the refused call.
    lines.clear();
    EXPECT_EQ(level->AddCheckpoint(0, m), nullptr);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("Could not load create checkpoint because there may be no more than 36 checkpoints "
                                "in a domino set."),
              std::string::npos)
        << lines.back();

    // The overhead camera is not one of the 36: it is made, then moved.
    EXPECT_EQ(level->GetOverheadCamera(), nullptr);
    // Called while all 36 keys are taken, so it would fail if this camera needed one of them.
    level->SetOverheadCameraMatrix(m);
    CTxCheckpoint* overhead = level->GetOverheadCamera();
    ASSERT_NE(overhead, nullptr);
    EXPECT_EQ(overhead->GetKey(), TX_CHECKPOINT_KEY_OVERHEAD);
    float moved[16];
    At(7, 300, 9, moved);
    level->SetOverheadCameraMatrix(moved);
    // The same object as before: the second call moves the camera instead of making another.
    EXPECT_EQ(level->GetOverheadCamera(), overhead);
    ExpectNear(Position(overhead), VTriple{7, 300, 9});
}

TEST_F(CameraPathsTest, TheNextFreeKeyFillsTheFirstGapAndNoMatrixMakesNothing)
{
    float m[16];
    At(0, 50, 0, m);
    // A and C are taken and B is left open, so the search has a gap to find before the end of the
    // used keys.
    ASSERT_NE(level->AddCheckpoint('A', m), nullptr);
    ASSERT_NE(level->AddCheckpoint('C', m), nullptr);
    EXPECT_EQ(level->GetNextFreeCheckpointKey(), 'B');
    EXPECT_EQ(level->AddCheckpoint(0, nullptr), nullptr);
    // The refused call must not use up the key: B is still free.
    EXPECT_EQ(level->GetNextFreeCheckpointKey(), 'B');
    CTxCheckpoint* b = level->AddCheckpoint(0, m);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetKey(), 'B');
    EXPECT_STREQ(b->GetName(), "Camera B");
    // With A, B and C taken the search moves on to D.
    EXPECT_EQ(level->GetNextFreeCheckpointKey(), 'D');
}

TEST_F(CameraPathsTest, MarkersStandAheadInThePointsOwnFrame)
{
    // Turned a quarter about y: the point's own +z is the world's +x.
    float m[16];
    MatIdentity(m);
    m[0] = 0;
    m[2] = -1;
    m[8] = 1;
    m[10] = 0;
    m[12] = 10;
    m[13] = 20;
    m[14] = 30;
    // A copy from before the calls, to show that placing points does not write to the caller's
    // matrix.
    const float kept[16] = {m[0], m[1], m[2],  m[3],  m[4],  m[5],  m[6],  m[7],
                            m[8], m[9], m[10], m[11], m[12], m[13], m[14], m[15]};

    CTxFlyByPoint* flyBy = level->AddFlyByPoint(m);
    ASSERT_NE(flyBy, nullptr);
    // The marker stands 100 units along the point's own +z, here the world's +x: 10 + 100 = 110,
    // with y and z as they were.
    ExpectNear(flyBy->GetCheckpointCenterVertex(), VTriple{110, 20, 30});
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], kept[i]) << "the matrix passed in is left as it is";

    CTxHint* hint = level->AddHint("Look left", m);
    ASSERT_NE(hint, nullptr);
    // (-5, 0, 100) and (5, 0, 100) turned: 10 units apart across the line ahead.
    ExpectNear(hint->GetCheckpointCenterVertex(), VTriple{110, 20, 35});
    // The point's own +x is the world's -z. The side offset of 5 therefore turns into 30 - 5 = 25
    // here, and the offset of -5 into 30 + 5 = 35 for the marker above.
    ExpectNear(Position(hint->GetHintCenter()), VTriple{110, 20, 25});
    EXPECT_STREQ(hint->GetName(), "Hint");

    CTxFlyByPoint* chase = level->AddChasePoint(m);
    ASSERT_NE(chase, nullptr);
    EXPECT_EQ(chase->GetHint(), TX_HINT_CHASE_POINT);
    EXPECT_STREQ(chase->GetName(), "Chase");
    EXPECT_NE(chase->GetID(), 0);
    EXPECT_STRNE(level->AddFlyByPoint(m)->GetName(), flyBy->GetName()) << "names are made unique";
    EXPECT_EQ(level->AddFlyByPoint(nullptr), nullptr);
}

TEST_F(CameraPathsTest, JumpPointsSplitTheFlightIntoPathsWithTheirDurations)
{
    struct Case
    {
        const char* name;
        std::vector<bool> jumps;
        std::vector<float> durations;
        // Per path: its first point and its point count; and its duration.
        std::vector<int> first, count;
        std::vector<float> pathDurations;
    };
    // A jump flag starts a new run at its own point, and a run of one point makes no path. In the
    // first case point 0 stands alone, so the only path covers points 1 to 3; yet its duration is
    // 4, the value of the dropped point 0, and not the 6 of its own first point. In the second
    // case each path takes the duration of its first point, 4 and 8.
    const Case cases[] = {
        {"single before a jump makes no path", {false, true, false, false}, {4, 6, 8, 9}, {1}, {3}, {4}},
        {"two runs", {false, false, true, false}, {4, 6, 8, 9}, {0, 2}, {2, 2}, {4, 8}},
        {"no jump", {false, false, false}, {3, 6, 8}, {0}, {3}, {3}},
        {"one point", {false}, {3}, {}, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Points pile up in a level, so each case starts with a new one.
        level->Release();
        level = new CDominoSet();
        std::vector<CTxFlyByPoint*> points;
        for (size_t i = 0; i < c.jumps.size(); ++i)
            points.push_back(Point(false, static_cast<float>(i + 1), c.durations[i], c.jumps[i]));
        level->BuildCameraPaths();
        ASSERT_EQ(level->GetFlyByPathCount(), c.first.size());
        // Building makes the first path active, or sets -1 when there is none.
        EXPECT_EQ(level->GetActiveFlyByIndex(), c.first.empty() ? -1 : 0);
        for (size_t p = 0; p < c.first.size(); ++p)
        {
            const CTxFlyByPathFinder* path = level->GetFlyByPath(static_cast<ZELDWORD>(p));
            // Five samples for each point and one to close the path: 3 points give 16, 2 points
            // give 11.
            EXPECT_EQ(path->GetSampleCount(), static_cast<ZELDWORD>(5 * c.count[p] + 1));
            EXPECT_FLOAT_EQ(path->GetDuration(), c.pathDurations[p]);
            ExpectNear(path->GetSample(0).eye, points[c.first[p]]->GetCheckpointVertex());
        }
        level->ClearCameraPaths();
        EXPECT_EQ(level->GetFlyByPathCount(), 0u);
    }
}

TEST_F(CameraPathsTest, TheIntroFlightMovesThroughItsPathsAndThenStops)
{
    Point(false, 1, 2, false);
    Point(false, 2, 2, false);
    level->BuildCameraPaths();
    ASSERT_EQ(level->GetActiveFlyByIndex(), 0);
    CTxCamera camera("Play");
    level->SyncCameraToFlyByOrientation(&camera);
    ExpectNear(camera.GetEye(), level->GetFlyByPath(0)->GetSample(0).eye, 0.05f);
    // The limit of 40 steps of 0.1 adds up to 4 seconds, twice the path's duration of 2. It ends
    // the loop if the flight never finishes, and the check below then fails.
    for (int step = 0; step < 40 && level->GetActiveFlyByIndex() == 0; ++step)
        level->AnimateIntroFlyBy(0.1f);
    EXPECT_EQ(level->GetActiveFlyByIndex(), -1);
}

TEST_F(CameraPathsTest, ALinearChaseCameraTakesStraightSegmentsWhileTheIntroStaysACurve)
{
    std::vector<CTxFlyByPoint*> points;
    T_ZELArray<CTxFlyByPoint*> run;
    for (int i = 1; i <= 3; ++i)
    {
        points.push_back(Point(true, static_cast<float>(i), 5, false));
        // Only the chase points go into run. The fly-by points stand at the same places, so the
        // reference curve made from run also fits the fly-by path.
        run.Add(points.back());
        Point(false, static_cast<float>(i), 5, false);
    }
    // Set before the build, because the paths get their shape there.
    level->SetProperty("LinearChaseCamera", CTxVariant(1L));
    level->BuildCameraPaths();
    ASSERT_EQ(level->GetChasePathCount(), 1u);
    ASSERT_EQ(level->GetFlyByPathCount(), 1u);
    const CTxFlyByPathFinder linear(run, 5, CTxFlyByPathFinder::FLYBY_LINEAR, 5);
    const CTxFlyByPathFinder curve(run, 5, CTxFlyByPathFinder::FLYBY_BEZIER, 5);
    ASSERT_EQ(level->GetChasePath(0)->GetSampleCount(), linear.GetSampleCount());
    ASSERT_EQ(level->GetFlyByPath(0)->GetSampleCount(), curve.GetSampleCount());
    for (ZELDWORD i = 0; i < linear.GetSampleCount(); ++i)
        ExpectNear(level->GetChasePath(0)->GetSample(i).eye, linear.GetSample(i).eye);
    for (ZELDWORD i = 0; i < curve.GetSampleCount(); ++i)
        ExpectNear(level->GetFlyByPath(0)->GetSample(i).eye, curve.GetSample(i).eye);
    // Guards the comparisons above: if both references had the same samples, a level that ignored
    // the property would pass as well.
    bool differ = false;
    for (ZELDWORD i = 0; i < linear.GetSampleCount() && i < curve.GetSampleCount(); ++i)
        differ = differ || std::fabs(linear.GetSample(i).eye.y - curve.GetSample(i).eye.y) > 1e-2f;
    EXPECT_TRUE(differ) << "the points are not on one line";
}

TEST_F(CameraPathsTest, TheChaseGlidesFromTheCamerasPoseOverItsFirstSecond)
{
    Point(true, 1, 4, false);
    Point(true, 3, 4, false);
    level->BuildCameraPaths();
    ASSERT_EQ(level->GetActiveChaseIndex(), 0);
    CTxCamera camera("Play");
    // The pose is noted before any animation, because the glide starts from it.
    const VTriple startEye = camera.GetEye();
    const VTriple startCentre = camera.GetCenter();
    // Nothing moves before the first domino falls.
    level->AnimateDominoChase(&camera, 0.25f);
    EXPECT_EQ(level->IsChaseCameraActive(), 0);

    auto* domino = new CTxDomino(level, level);
    level->AddWorldObject(domino, 0);
    // The level holds its own reference, so the domino lives on and the pointer stays usable
    // below.
    domino->Release();
    domino->SetToppleState(CTxWorldObject::TOPPLE_STANDING, nullptr);
    // The step from standing to toppling is what counts as the first fall and switches the chase
    // on.
    domino->SetToppleState(CTxWorldObject::TOPPLE_TOPPLING, nullptr);
    ASSERT_EQ(level->HasFirstDominoFallen(), 1);
    ASSERT_EQ(level->IsChaseCameraActive(), 1);

    VTriple pathEye, pathCentre, pathUp;
    ASSERT_EQ(level->GetChasePath(0)->GetPosition(0.0f, pathEye, pathCentre, pathUp), 1);
    // A quarter of the one-second glide has passed, so the path's start weighs 0.25 and the old
    // pose 0.75. The quarter second passed in before the fall must not count; if it did, the
    // weights would be one half each.
    level->AnimateDominoChase(&camera, 0.25f);
    // Animating only moves the chase forward in the level; the camera takes the new pose here.
    level->SyncCameraToChaseOrientation(&camera);
    const VTriple quarterEye = VecAdd(VecScale(pathEye, 0.25f), VecScale(startEye, 0.75f));
    const VTriple quarterCentre = VecAdd(VecScale(pathCentre, 0.25f), VecScale(startCentre, 0.75f));
    ExpectNear(camera.GetCenter(), quarterCentre, 0.05f);
    ExpectNear(camera.GetEye(), quarterEye, 0.05f);
}
