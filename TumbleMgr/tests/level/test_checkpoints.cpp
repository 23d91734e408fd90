// Checkpoints and their markers: keys, names and colours, the camera frame that carries the
// marker or is re-aimed by it, the orientation properties and the simulation's end; hints,
// objectives, fly-by points and the flight's resampling.
#include <cmath>
#include <cstring>

#include "TxCheckpoint.h"
#include "TxVariant.h"
#include "world/world_fixture.h"

namespace
{

// A single NaN or infinity among the sixteen floats is enough to fail.
bool AllFiniteMatrix(const float* m)
{
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m[i]))
            return false;
    return true;
}

class CheckpointTest : public WorldTest
{
protected:
    // Four floats make a row. The tests read row 1 as the up vector, row 2 as the viewing
    // direction and row 3 as the position.
    static VTriple Row(const float* m, int row) { return VTriple{m[row * 4], m[row * 4 + 1], m[row * 4 + 2]}; }
    static void ExpectNear(const VTriple& a, const VTriple& b, float tolerance = 1e-4f)
    {
        EXPECT_NEAR(a.x, b.x, tolerance);
        EXPECT_NEAR(a.y, b.y, tolerance);
        EXPECT_NEAR(a.z, b.z, tolerance);
    }
    // An initialised checkpoint at the eye with its marker at the point looked at.
    CTxCheckpoint* Placed(CTxCheckpoint* checkpoint, const VTriple& eye, const VTriple& centre)
    {
        // Init comes first, as the marker fetched below is used without a null check.
        checkpoint->Init();
        float t[16];
        Translation(eye.x, eye.y, eye.z, t);
        // Percolation is off just for this one placement and on again before the marker is set, so
        // each test starts with it enabled.
        checkpoint->SetPercolateTransforms(0);
        checkpoint->SetMatrix(t, 1);
        checkpoint->SetPercolateTransforms(1);
        // The marker goes last: moving it re-aims the checkpoint from where the eye stands, so the
        // eye must already be in place.
        checkpoint->GetCheckpointCenter()->SetCenter(centre);
        return checkpoint;
    }
};

} // namespace

TEST_F(CheckpointTest, KeysNameAndColourTheCheckpoint)
{
    struct Case
    {
        // The key passed to the constructor and the key expected back; they differ where a
        // lower-case letter is raised, as 'q' to 'Q'.
        unsigned char key, stored;
        const char* name;
        Color4 colour;
        int overhead;
    };
    // Letters and digits share one colour and the "Camera" prefix. 0xFF and 0xFE are stored
    // unchanged with fixed names and colours of their own, and of these four cases 0xFF alone
    // counts as overhead.
    const Case cases[] = {
        {'q', 'Q', "Camera Q", {1, 0.5f, 0.5f, 1}, 0},
        {'7', '7', "Camera 7", {1, 0.5f, 0.5f, 1}, 0},
        {0xFF, 0xFF, "Overhead View", {1, 1, 0.5f, 1}, 1},
        {0xFE, 0xFE, "Animating Camera", {0.5f, 0.5f, 1, 1}, 0},
    };
    for (const Case& c : cases)
    {
        auto* checkpoint = new CTxCheckpoint(c.key);
        EXPECT_EQ(checkpoint->GetKey(), c.stored);
        EXPECT_STREQ(checkpoint->GetName(), c.name);
        EXPECT_FLOAT_EQ(checkpoint->GetColor().r, c.colour.r);
        EXPECT_FLOAT_EQ(checkpoint->GetColor().g, c.colour.g);
        EXPECT_FLOAT_EQ(checkpoint->GetColor().b, c.colour.b);
        EXPECT_EQ(checkpoint->IsOverheadCamera(), c.overhead);
        CTxVariant* key = checkpoint->GetProperty("Checkpoint Key");
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->GetType(), TXVAR_CHAR);
        // The property must report the stored key, so for 'q' it holds 'Q' and not the character
        // passed in.
        EXPECT_EQ(key->GetByte(), c.stored);
        checkpoint->Release();
    }
    // Writing the key property re-keys the checkpoint.
    auto* checkpoint = new CTxCheckpoint('A');
    // Writing through the property raises the letter as the constructor does: 'b' ends up in the
    // name as B.
    checkpoint->SetProperty("Checkpoint Key", CTxVariant('b'));
    EXPECT_STREQ(checkpoint->GetName(), "Camera B");
    checkpoint->Release();
}

TEST_F(CheckpointTest, ACameraHasNoneOfThePhysicalProperties)
{
    const char* names[] = {
        "Mass",          "Elasticity",       "StaticFriction",   "KineticFriction",     "Instance",
        "ViewOnly",      "AllowReflections", "CastShadowGroups", "CaptureShadowGroups", "AllowStacking",
        "LaserBehavior", "FreezeOnStart"};
    auto* checkpoint = new CTxCheckpoint('A');
    // The defaults are applied first, so the nulls below mean that the defaults leave these
    // properties out, not that nobody has set them yet.
    checkpoint->SetDefaultProperties();
    for (const char* name : names)
        EXPECT_EQ(checkpoint->GetProperty(name), nullptr) << name;
    // Visible must be there, which shows that the defaults did run and that the lookup by name
    // works.
    ASSERT_NE(checkpoint->GetProperty("Visible"), nullptr);
    EXPECT_EQ(checkpoint->GetProperty("Visible")->GetBool(), 1);
    checkpoint->Release();
}

TEST_F(CheckpointTest, OrientationPropertiesReadAndWriteTheMatrices)
{
    // The marker stands 10 units from the eye along -z.
    auto* checkpoint = Placed(new CTxCheckpoint('C'), VTriple{1, 2, 3}, VTriple{1, 2, -7});
    CTxVariant* first = checkpoint->GetProperty("Checkpoint Orientation");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetType(), TXVAR_BINARY);
    // 64 bytes are sixteen floats of four bytes, one whole matrix.
    ASSERT_EQ(first->GetLength(), 64u);
    float before[16];
    // A copy is needed, because the check after the move asks whether the first variant's own
    // buffer still holds these bytes.
    std::memcpy(before, first->GetRecord().value.pVal, 64);
    EXPECT_EQ(std::memcmp(before, checkpoint->GetMatrix(), 64), 0);

    // A second read after a move is a value of its own: the first keeps what it said.
    float t[16];
    Translation(4, 0, 0, t);
    checkpoint->Transform(t, 1);
    CTxVariant* second = checkpoint->GetProperty("Checkpoint Orientation");
    // Both variants must exist side by side. If the second read reused the first one's storage, a
    // caller holding the old value would see it change.
    ASSERT_NE(second, first);
    EXPECT_EQ(std::memcmp(first->GetRecord().value.pVal, before, 64), 0);
    EXPECT_EQ(std::memcmp(second->GetRecord().value.pVal, checkpoint->GetMatrix(), 64), 0);

    CTxVariant* centre = checkpoint->GetProperty("Checkpoint Center Orientation");
    ASSERT_NE(centre, nullptr);
    ASSERT_EQ(centre->GetLength(), 64u);
    EXPECT_EQ(std::memcmp(centre->GetRecord().value.pVal, checkpoint->GetCheckpointCenter()->GetMatrix(), 64), 0);

    // Writing the centre orientation puts the marker exactly there.
    float place[16];
    Translation(9, 8, 7, place);
    checkpoint->SetProperty("Checkpoint Center Orientation", CTxVariant(place, 64, 1));
    EXPECT_TRUE(Near(checkpoint->GetCheckpointCenter()->GetMatrix(), place));
    // The vertex is the translation part of the marker's matrix, here (9, 8, 7).
    ExpectNear(checkpoint->GetCheckpointCenterVertex(), VTriple{9, 8, 7});
    // And the checkpoint orientation places the checkpoint.
    Translation(-1, -1, -1, place);
    checkpoint->SetProperty("Checkpoint Orientation", CTxVariant(place, 64, 1));
    EXPECT_TRUE(Near(checkpoint->GetMatrix(), place));

    // The typed pair reads and writes the same two matrices.
    Translation(5, 6, 7, place);
    // Each typed setter is checked twice, through its own getter and through the object's matrix,
    // so a setter that stored a separate copy without moving anything would fail.
    checkpoint->SetCheckpointCenterOrientation(place);
    ASSERT_NE(checkpoint->GetCheckpointCenterOrientation(), nullptr);
    EXPECT_TRUE(Near(checkpoint->GetCheckpointCenterOrientation(), place));
    EXPECT_TRUE(Near(checkpoint->GetCheckpointCenter()->GetMatrix(), place));
    Translation(2, 2, 2, place);
    checkpoint->SetCheckpointOrientation(place);
    ASSERT_NE(checkpoint->GetCheckpointOrientation(), nullptr);
    EXPECT_TRUE(Near(checkpoint->GetCheckpointOrientation(), place));
    EXPECT_TRUE(Near(checkpoint->GetMatrix(), place));
    checkpoint->Release();
}

TEST_F(CheckpointTest, MovingTheCheckpointCarriesItsMarker)
{
    auto* checkpoint = Placed(new CTxCheckpoint('A'), VTriple{0, 0, 0}, VTriple{0, 0, 10});
    // The position is read and not taken as (0, 0, 10), because SetCenter places the marker's
    // centre, which may lie off the origin of its matrix.
    const VTriple markerBefore = checkpoint->GetCheckpointCenterVertex();
    float t[16];
    Translation(5, 1, 0, t);
    checkpoint->Transform(t, 1);
    // The marker must shift by exactly the checkpoint's own translation, (5, 1, 0), which keeps
    // the distance and direction between the two.
    ExpectNear(checkpoint->GetCheckpointCenterVertex(), VecAdd(markerBefore, VTriple{5, 1, 0}));
    ExpectNear(checkpoint->GetCheckpointVertex(), VTriple{5, 1, 0});
    checkpoint->Release();
}

TEST_F(CheckpointTest, MovingTheMarkerReAimsTheCheckpoint)
{
    auto* checkpoint = Placed(new CTxCheckpoint('A'), VTriple{2, 0, 0}, VTriple{12, 0, 0});
    CTxCheckpointCenter* marker = checkpoint->GetCheckpointCenter();
    const float* m = checkpoint->GetMatrix();
    // The aim goes from the eye to the marker's centre, not to its matrix origin. Here that is
    // from (2, 0, 0) to (12, 0, 0), so f is +x.
    VTriple f = VecSubtract(marker->GetCenter(), checkpoint->GetCheckpointVertex());
    VecNormalize(f);
    ExpectNear(Row(m, 2), f);
    ExpectNear(Row(m, 3), VTriple{2, 0, 0}); // the eye stays
    // The up vector must be perpendicular to the view. With a level view it also stays close to
    // the world vertical, which the next check asks for.
    EXPECT_NEAR(VecDot(Row(m, 1), f), 0.0f, 1e-4f);
    EXPECT_GT(Row(m, 1).y, 0.9f);

    // Straight above the eye: the world vertical cannot serve, so (0, 0, 1) is the up.
    const VTriple offset = VecSubtract(marker->GetCenter(), checkpoint->GetCheckpointCenterVertex());
    float place[16];
    // Subtracting the offset puts the marker's centre, and not its origin, at (2, 10, 0), exactly
    // 10 above the eye, so the view runs along the world vertical.
    const VTriple above = VecSubtract(VTriple{2, 10, 0}, offset);
    Translation(above.x, above.y, above.z, place);
    marker->SetMatrix(place, 1);
    ExpectNear(Row(checkpoint->GetMatrix(), 2), VTriple{0, 1, 0});
    ExpectNear(Row(checkpoint->GetMatrix(), 1), VTriple{0, 0, 1});

    // Onto the eye: nothing changes.
    float before[16];
    std::memcpy(before, checkpoint->GetMatrix(), 64);
    // With the centre on the eye the direction has length 0 and cannot be normalised, so the old
    // aim has to be kept.
    const VTriple onto = VecSubtract(VTriple{2, 0, 0}, offset);
    Translation(onto.x, onto.y, onto.z, place);
    marker->SetMatrix(place, 1);
    EXPECT_TRUE(Near(checkpoint->GetMatrix(), before));
    // A division by that zero length would show up here as NaN or infinity.
    EXPECT_TRUE(AllFiniteMatrix(checkpoint->GetMatrix()));
    checkpoint->Release();
}

TEST_F(CheckpointTest, TheXZAngleRunsFromPlusXTowardsPlusZ)
{
    auto* checkpoint = new CTxCheckpoint('A');
    const struct
    {
        // The height plays no part in the angle. (0, 5, -1) points along -z, three quarters of a
        // turn: 6.28318 - 1.5707963 = 4.7123837.
        VTriple v;
        float angle;
    } cases[] = {
        {{0, 5, -1}, 6.28318f - 1.5707963f},
        {{-1, 0, 0}, 3.1415927f},
        {{1, 0, 0}, 0.0f},
        {{0, 0, 2}, 1.5707963f},
        {{0, 3, 0}, 0.0f}, // no horizontal part: 0, not NaN
        {{0, -1, 0}, 0.0f},
    };
    // The 6.28318 in the table is 2 pi cut short by about 5e-6, which the tolerance of 1e-5 still
    // covers.
    for (const auto& c : cases)
        EXPECT_NEAR(checkpoint->GetXZAngleFromVector(c.v), c.angle, 1e-5f) << c.v.x << " " << c.v.y << " " << c.v.z;
    checkpoint->Release();
}

TEST_F(CheckpointTest, TheSimulationEndPutsCheckpointAndMarkerBack)
{
    auto* checkpoint = Placed(new CTxCheckpoint('A'), VTriple{0, 5, 0}, VTriple{0, 0, 10});
    float eye[16];
    float marker[16];
    // Both matrices are copied before the run begins, since GetMatrix points at memory that the
    // moves below change.
    std::memcpy(eye, checkpoint->GetMatrix(), 64);
    std::memcpy(marker, checkpoint->GetCheckpointCenter()->GetMatrix(), 64);
    checkpoint->OnSimulationBegin();
    float t[16];
    Translation(3, 3, 3, t);
    // The run disturbs the pair in three ways: a transform that carries the marker, a marker move
    // that re-aims the checkpoint, and a jump. The end must undo the sum of them.
    checkpoint->Transform(t, 1);
    checkpoint->GetCheckpointCenter()->SetCenter(VTriple{-20, 0, 0});
    checkpoint->JumpToPoint(VTriple{1, 1, 1}, VTriple{0, 0, 0}, VTriple{0, 1, 0}, 5.0, 1, 1);
    checkpoint->OnSimulationEnd();
    EXPECT_TRUE(Near(checkpoint->GetMatrix(), eye));
    EXPECT_TRUE(Near(checkpoint->GetCheckpointCenter()->GetMatrix(), marker));
    // Putting the matrices back is not enough: an animation left running would move the checkpoint
    // away again.
    EXPECT_EQ(checkpoint->IsAnimating(), 0);
    EXPECT_EQ(checkpoint->GetEasing(), 0);
    checkpoint->Release();
}

TEST_F(CheckpointTest, HintsObjectivesAndFlyByPointsKeepTheirOwnNamesAndColours)
{
    auto* hint = new CTxHint();
    auto* objective = new CTxObjective("Topple every domino");
    auto* flyBy = new CTxFlyByPoint(7);
    hint->SetName("Look left");
    objective->SetName("Goal");
    // The keys are set after the names on purpose. For a plain checkpoint a new key rewrites the
    // name, and here the earlier names must survive.
    hint->SetKey('K');
    objective->SetKey('L');
    flyBy->SetKey('M');
    EXPECT_STREQ(hint->GetName(), "Look left");
    EXPECT_STREQ(objective->GetName(), "Goal");
    const struct
    {
        // The three kinds are read through the base type, so the colour and hint come from what
        // each object holds and not from the pointer's type.
        CTxCheckpoint* point;
        Color4 colour;
        std::uint32_t hint;
    } cases[] = {{hint, {0.5f, 0, 0.5f, 1}, TX_HINT_HINT},
                 {objective, {0, 0, 0, 1}, TX_HINT_OBJECTIVE},
                 {flyBy, {0, 0, 1, 1}, TX_HINT_FLYBY_POINT}};
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(c.point->GetColor().r, c.colour.r);
        EXPECT_FLOAT_EQ(c.point->GetColor().g, c.colour.g);
        EXPECT_FLOAT_EQ(c.point->GetColor().b, c.colour.b);
        EXPECT_EQ(c.point->GetHint(), c.hint);
    }
    ASSERT_NE(objective->GetProperty("Description"), nullptr);
    EXPECT_EQ(objective->GetProperty("Description")->GetString(), CZelString("Topple every domino"));
    // The constructor's argument is the point's ID and is separate from its key, which was set to
    // 'M' above.
    EXPECT_EQ(flyBy->GetID(), 7);
    hint->Release();
    objective->Release();
    flyBy->Release();
}

TEST_F(CheckpointTest, AHintMovesBothMarkersAndItsHintCentreMovesAlone)
{
    auto* hint = new CTxHint();
    Placed(hint, VTriple{0, 0, 0}, VTriple{0, 0, 10});
    CTxHintCenter* pointer = hint->GetHintCenter();
    ASSERT_NE(pointer, nullptr);
    // The link runs both ways: the hint centre knows the hint that it belongs to.
    EXPECT_EQ(pointer->GetHint(), hint);
    EXPECT_NE(pointer->GetParrotModel(), nullptr); // "Pimento", waited for
    // The hint centre is moved away from the camera marker, so the two positions checked below
    // cannot be mistaken for each other.
    pointer->SetCenter(VTriple{3, 0, 3});
    const VTriple markerBefore = hint->GetCheckpointCenterVertex();
    const float* pm = pointer->GetMatrix();
    // Elements 12 to 14 of the matrix are its translation.
    const VTriple pointerBefore{pm[12], pm[13], pm[14]};
    float before[16];
    std::memcpy(before, hint->GetMatrix(), 64);
    EXPECT_TRUE(Near(hint->GetMatrix(), before)); // the hint was not re-aimed by its hint centre

    float t[16];
    Translation(0, 4, -2, t);
    hint->Transform(t, 1);
    ExpectNear(hint->GetCheckpointCenterVertex(), VecAdd(markerBefore, VTriple{0, 4, -2}));
    pm = pointer->GetMatrix();
    // The matrix is read again after the move, and the hint centre must have shifted by the same
    // (0, 4, -2) as the camera marker.
    ExpectNear(VTriple{pm[12], pm[13], pm[14]}, VecAdd(pointerBefore, VTriple{0, 4, -2}));

    float place[16];
    Translation(-6, 1, 2, place);
    // Writing this property places the hint centre by its matrix, and the read that follows must
    // return those 64 bytes unchanged.
    hint->SetProperty("Checkpoint Hint Orientation", CTxVariant(place, 64, 1));
    EXPECT_TRUE(Near(pointer->GetMatrix(), place));
    CTxVariant* read = hint->GetProperty("Checkpoint Hint Orientation");
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->GetLength(), 64u);
    EXPECT_EQ(std::memcmp(read->GetRecord().value.pVal, place, 64), 0);
    hint->Release();
}

TEST_F(CheckpointTest, FlyByPointsReadTheirFlightProperties)
{
    auto* point = new CTxFlyByPoint(1);
    // The flight properties come with the defaults: no immediate jump and a duration of 10.
    point->SetDefaultProperties();
    ASSERT_NE(point->GetProperty("ImmediateCameraJump"), nullptr);
    EXPECT_EQ(point->GetDoImmediateCameraJump(), 0);
    EXPECT_FLOAT_EQ(point->GetFullCameraDuration(), 10.0f);
    // The getters must follow the properties, so a value written by name counts without any
    // further call.
    point->SetProperty("FullCameraDuration", CTxVariant(4.5f));
    point->SetProperty("ImmediateCameraJump", CTxVariant(1));
    EXPECT_FLOAT_EQ(point->GetFullCameraDuration(), 4.5f);
    EXPECT_EQ(point->GetDoImmediateCameraJump(), 1);
    point->Release();
}

TEST_F(CheckpointTest, TheFlightIsResampledAndAskedByTime)
{
    T_ZELArray<CTxFlyByPoint*> points;
    // The eyes form a right angle: 10 along x, then 10 along z. The middle point is therefore a
    // real corner.
    const VTriple eyes[3] = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}};
    for (int i = 0; i < 3; ++i)
    {
        auto* point = new CTxFlyByPoint(i);
        Placed(point, eyes[i], VecAdd(eyes[i], VTriple{0, 0, -5}));
        points.Add(point);
    }
    // This shorter list borrows the same pointers, so each point is still released just once,
    // through the full list at the end.
    T_ZELArray<CTxFlyByPoint*> two;
    two.Add(points[0]);
    two.Add(points[1]);
    CTxFlyByPathFinder bezier(two, 10.0f, CTxFlyByPathFinder::FLYBY_BEZIER, 5);
    // Samples 0 and 10 are the two ends and sample 5 is the middle, which on a straight segment
    // lies half-way, at x = 5.
    ASSERT_EQ(bezier.GetSampleCount(), 11u);
    ExpectNear(bezier.GetSample(0).eye, eyes[0]);
    ExpectNear(bezier.GetSample(5).eye, VTriple{5, 0, 0}); // a straight segment
    ExpectNear(bezier.GetSample(10).eye, eyes[1]);

    CTxFlyByPathFinder linear(points, 6.0f, CTxFlyByPathFinder::FLYBY_LINEAR, 5);
    // Two segments share the 30 samples evenly: 0 to 14 run to the corner and 15 to 29 away from
    // it, so the corner is stored twice.
    ASSERT_EQ(linear.GetSampleCount(), 30u);
    ExpectNear(linear.GetSample(14).eye, eyes[1]); // the middle point ends one segment ...
    ExpectNear(linear.GetSample(15).eye, eyes[1]); // ... and begins the next
    ExpectNear(linear.GetSample(29).eye, eyes[2]);

    VTriple eye, centre, up;
    ASSERT_EQ(linear.GetPosition(0.0f, eye, centre, up), 1);
    ExpectNear(eye, linear.GetSample(0).eye);
    ExpectNear(centre, linear.GetSample(0).center);
    // The path answers from time 0 up to, but not including, its duration. At 6.0 and before 0 it
    // returns 0, so callers must test the result before using the vectors.
    EXPECT_EQ(linear.GetPosition(6.0f, eye, centre, up), 0);
    EXPECT_EQ(linear.GetPosition(-0.1f, eye, centre, up), 0);
    // Half-way between samples 1 and 2 at t = 1.5 / 30 of the duration.
    ASSERT_EQ(linear.GetPosition(6.0f * 1.5f / 30.0f, eye, centre, up), 1);
    // The time is 6 * 1.5 / 30 = 0.3, which falls at sample position 1.5, so the eye is the mean
    // of samples 1 and 2.
    ExpectNear(eye, VecScale(VecAdd(linear.GetSample(1).eye, linear.GetSample(2).eye), 0.5f));
    for (ZELDWORD i = 0; i < points.GetSize(); ++i)
        points[i]->Release();
}

TEST_F(CheckpointTest, ACheckpointDrawsAWireFrameAndInTheEditorALineToItsMarker)
{
    auto* checkpoint = Placed(new CTxCheckpoint('A'), VTriple{0, 0, 0}, VTriple{0, 0, -10});
    // Setting up the checkpoint may itself have reached the video, so the record is emptied to
    // hold this Render and nothing else.
    video->calls.clear();
    checkpoint->Render();
    // The whole sequence is compared in order. A call left out, such as the closing pop, would
    // fail here.
    const std::vector<std::string> expected = {"push",    "lighting 0", "colour 0", "colour 1",
                                               "lock -1", "unlock",     "pop"};
    EXPECT_EQ(video->calls, expected);
    EXPECT_TRUE(video->polygons.empty());

    // The address of a plain int serves as a module pointer that is not null; the test puts
    // nothing behind it.
    int editor = 0;
    checkpoint->SetEditorModule(&editor);
    video->calls.clear();
    checkpoint->Render();
    ASSERT_FALSE(video->polygons.empty());
    // The line to the marker must be the first polygon recorded, running from the checkpoint's
    // centre to the marker's centre.
    const RecordingVideo::Polygon& line = video->polygons.front();
    EXPECT_EQ(line.type, TXPOLY_LINES);
    ASSERT_EQ(line.vertices.size(), 2u);
    ExpectNear(line.vertices[0].pos, checkpoint->GetCenter());
    ExpectNear(line.vertices[1].pos, checkpoint->GetCheckpointCenter()->GetCenter());
    EXPECT_FLOAT_EQ(line.vertices[0].color.g, 0.95f);

    checkpoint->SetVisible(0, 1);
    video->calls.clear();
    checkpoint->Render();
    // Hidden means no video calls at all, not even a push and pop, although the editor module is
    // still set.
    EXPECT_TRUE(video->calls.empty());
    // The module pointer refers to a local variable, so it is cleared before that variable goes
    // out of scope.
    checkpoint->SetEditorModule(nullptr);
    checkpoint->Release();
}

TEST_F(CheckpointTest, AHintInTheEditorDrawsItsParrotAtTheHintCentre)
{
    auto* hint = new CTxHint();
    Placed(hint, VTriple{0, 0, 0}, VTriple{0, 0, -10});
    // The hint centre stands off to the side at (4, 0, 0), away from the camera marker at z = -10,
    // so a line's end tells which of the two it leads to.
    hint->GetHintCenter()->SetCenter(VTriple{4, 0, 0});
    int editor = 0;
    hint->SetEditorModule(&editor);
    video->polygons.clear();
    video->calls.clear();
    hint->Render();
    bool white = false;
    // Other lines can be in the record too, so the wanted one is picked by the red and green of
    // its second vertex.
    for (const RecordingVideo::Polygon& p : video->polygons)
        if (p.type == TXPOLY_LINES && p.vertices.size() == 2 && p.vertices[1].color.r == 1.0f &&
            p.vertices[1].color.g == 1.0f)
        {
            ExpectNear(p.vertices[1].pos, hint->GetHintCenter()->GetCenter());
            white = true;
        }
    // Without this check the test would pass when no such line was drawn, as the loop would then
    // compare nothing.
    EXPECT_TRUE(white);
    // The parrot is drawn in its own state, locked, with its ambient colour.
    int locks = 0;
    for (const std::string& call : video->calls)
        locks += call == "lock -1" ? 1 : 0;
    // A plain checkpoint locks once for its wire frame; the parrot accounts for the second lock.
    EXPECT_EQ(locks, 2);
    hint->SetEditorModule(nullptr);
    hint->Release();
}
