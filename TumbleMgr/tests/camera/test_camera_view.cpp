// The camera's view computation, window conversions, projections, pick rays and record.
#include <cstring>
#include <vector>

#include "TxChunkSet.h"
#include "TxStream.h"
#include "TxSubdivision.h"
#include "camera_fixture.h"

// Checks what a CTxCamera computes: its look matrix and eye, the conversions between pixels and
// viewport, the projections, the rays for picking and the record it is saved in. Setters called in
// a row pass 0 until the last one, which passes 1, and the look matrix is read after that. The
// tests that read the projection or cast rays first set the window and call Look, which loads the
// matrices. The last tests cover the overhead buttons and the sphere, which are models held by the
// camera.
TEST_F(CameraTest, TheDefaultCameraLooksFromAboveAndBehindAtTheOrigin)
{
    CTxCamera camera("View");
    ExpectNear(camera.GetEye(), VTriple{0, 50, 125});
    // The look matrix takes the eye to the origin and the centre straight ahead (-z).
    ExpectNear(Transformed(camera.GetEye(), camera.GetLookMatrix()), VTriple{0, 0, 0});
    const float distance = std::sqrt(50.0f * 50.0f + 125.0f * 125.0f);
    ExpectNear(Transformed(camera.GetCenter(), camera.GetLookMatrix()), VTriple{0, 0, -distance}, 1e-3f);
    EXPECT_EQ(camera.GetInputLockCount(), 0);
    camera.UnlockInputs();
    EXPECT_EQ(camera.GetInputLockCount(), 0);
}

TEST_F(CameraTest, AnUpAlongTheDirectionTakesTheFallbackAndStillGivesAValidView)
{
    struct Case
    {
        VTriple direction, up;
    };
    // Straight down with up (0, 1, 0): the first fallback is zero too, so the second one serves.
    const Case cases[] = {{{0, -10, 0}, {0, 1, 0}}, {{0, 0, -5}, {0, 0, 1}}, {{3, 0, 0}, {-1, 0, 0}}};
    // In all three rows up points exactly against the direction, so their cross product is zero
    // and gives no sideways axis. Normalising that zero vector would put values into the matrix
    // that are not finite.
    for (const Case& c : cases)
    {
        CTxCamera camera("View");
        camera.SetCenter(VTriple{1, 2, 3}, 0);
        camera.SetDirection(c.direction, 0);
        camera.SetUp(c.up, 1);
        const float* m = camera.GetLookMatrix();
        // Stops the test here, because the comparisons below mean nothing once a value is not
        // finite.
        ASSERT_TRUE(AllFinite(m));
        // A rotation: the rows of the 3 × 3 part are of unit length, and the centre is ahead.
        for (int row = 0; row < 3; ++row)
            EXPECT_NEAR(m[row * 4] * m[row * 4] + m[row * 4 + 1] * m[row * 4 + 1] + m[row * 4 + 2] * m[row * 4 + 2],
                        1.0f, 1e-4f);
        const VTriple ahead = Transformed(camera.GetCenter(), m);
        EXPECT_NEAR(ahead.x, 0.0f, 1e-3f);
        EXPECT_NEAR(ahead.y, 0.0f, 1e-3f);
        // The camera looks along -z, so a centre in front of it has a negative z.
        EXPECT_LT(ahead.z, 0.0f);
    }
}

TEST_F(CameraTest, ResetKeepsThePoseAndCopyCarriesTheView)
{
    CTxCamera camera("A");
    camera.SetCenter(VTriple{5, 0, -2}, 0);
    camera.SetAttitude(VTriple{0.3f, -0.2f, 0}, 0);
    // Zooms at the camera's own centre, so the zoom changes but the centre stays at (5, 0, -2), as
    // checked after the reset.
    camera.OnZoom(500, camera.GetCenter());
    camera.SetXCameraVel(1.0f);
    camera.SetWindowRect(0, 0, 640, 480, 600);
    CTxCamera other("B");
    // Copies from the object it is called on into the argument, not the other way round. The
    // target keeps its own name.
    camera.Copy(other);
    ExpectNear(other.GetEye(), camera.GetEye());
    EXPECT_EQ(other.GetTotalViewHeight(), 600);
    EXPECT_FLOAT_EQ(other.GetZoomMatrix()[0], camera.GetZoomMatrix()[0]);
    // 64 bytes are the 16 floats, which have to agree bit for bit.
    EXPECT_EQ(std::memcmp(other.GetLookMatrix(), camera.GetLookMatrix(), 64), 0);
    EXPECT_EQ(other.GetName(), CZelString("B"));

    camera.Reset();
    ExpectNear(camera.GetCenter(), VTriple{5, 0, -2});
    ExpectNear(camera.GetAttitude(), VTriple{0, 0, 0});
    EXPECT_FLOAT_EQ(camera.GetZoomMatrix()[0], 1.0f);
    ExpectNear(camera.GetCameraVel(), VTriple{0, 0, 0});
    // The centre (5, 0, -2) plus the default offset (0, 50, 125). The pose that is kept is the
    // centre; attitude, zoom and speeds go back to their defaults.
    ExpectNear(camera.GetEye(), VTriple{5, 50, 123});
}

TEST_F(CameraTest, TheSameWindowEdgesKeepTheOldHeightAndDoNotRecompute)
{
    CTxCamera camera("View");
    camera.SetWindowRect(0, 0, 800, 600, 700);
    camera.Validate();
    // The edges alone decide whether the call does anything. The new height of 900 is dropped with
    // the rest, and the camera stays validated.
    camera.SetWindowRect(0, 0, 800, 600, 900);
    EXPECT_EQ(camera.GetTotalViewHeight(), 700);
    EXPECT_EQ(camera.IsValidated(), 1);
    // One pixel more at the bottom is a new rectangle: now the height is taken over and the view
    // has to be computed again.
    camera.SetWindowRect(0, 0, 800, 601, 900);
    EXPECT_EQ(camera.GetTotalViewHeight(), 900);
    EXPECT_EQ(camera.IsValidated(), 0);
}

TEST_F(CameraTest, TheInterfaceMatricesCorrectForTheWindowShape)
{
    struct Case
    {
        std::int32_t w, h;
        float m0, m5;
    };
    // The longer side is scaled down by shorter over longer: 600 / 800 = 0.75 in x for the wide
    // window and in y for the tall one, while a square needs no correction.
    const Case cases[] = {{800, 600, 0.75f, 1.0f}, {600, 800, 1.0f, 0.75f}, {500, 500, 1.0f, 1.0f}};
    for (const Case& c : cases)
    {
        CTxCamera camera("View");
        camera.SetWindowRect(0, 0, c.w, c.h, c.h);
        const float* p = camera.GetInterfaceProjectionMatrix();
        EXPECT_FLOAT_EQ(p[10], -0.20002f);
        EXPECT_FLOAT_EQ(p[14], -1.002f);
        const float* a = camera.GetInterfaceAspectMatrix();
        EXPECT_FLOAT_EQ(a[14], -1.05f);
        EXPECT_FLOAT_EQ(a[0], c.m0);
        EXPECT_FLOAT_EQ(a[5], c.m5);
    }
}

TEST_F(CameraTest, PixelsViewportAndTrackballConvert)
{
    CTxCamera camera("View");
    camera.SetWindowRect(0, 0, 800, 600, 600);
    struct Case
    {
        int x, y;
        float vx, vy;
    };
    // Pixels count downwards and the viewport upwards. For (200, 450), x is 2 · 200 / 800 - 1 =
    // -0.5 and y is 1 - 2 · 450 / 600 = -0.5.
    const Case cases[] = {{0, 0, -1, 1}, {400, 300, 0, 0}, {800, 600, 1, -1}, {200, 450, -0.5f, -0.5f}};
    for (const Case& c : cases)
    {
        VDouble v;
        camera.ScreenToViewport(c.x, c.y, v);
        EXPECT_FLOAT_EQ(v.x, c.vx);
        EXPECT_FLOAT_EQ(v.y, c.vy);
        int x = 0, y = 0;
        // The way back must hit the same whole pixel, so rounding may not lose one.
        camera.ViewportToScreen(v, x, y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
    EXPECT_FLOAT_EQ(camera.GetAspectRatio(), 800.0f / 600.0f);
    camera.SetTrackballViewport(0.5f, 0.0f, 1.0f, 0.5f); // pixels 400..800 by 0..300
    VDouble t;
    // (600, 150) is the middle of that rectangle and gives (0, 0); (400, 300) is its lower left
    // corner and gives (-1, -1).
    camera.ScreenToTrackballViewport(600, 150, t);
    EXPECT_FLOAT_EQ(t.x, 0.0f);
    EXPECT_FLOAT_EQ(t.y, 0.0f);
    camera.ScreenToTrackballViewport(400, 300, t);
    EXPECT_FLOAT_EQ(t.x, -1.0f);
    EXPECT_FLOAT_EQ(t.y, -1.0f);
}

TEST_F(CameraTest, AnEmptyWindowHasAspectOneAndConvertsToTheMiddle)
{
    CTxCamera camera("View");
    camera.SetWindowRect(10, 10, 10, 300, 300); // no width
    EXPECT_FLOAT_EQ(camera.GetAspectRatio(), 1.0f);
    // Starts at 5 so that the zeros below must have been written by the call.
    VDouble v{5, 5};
    camera.ScreenToViewport(100, 100, v);
    EXPECT_FLOAT_EQ(v.x, 0.0f);
    EXPECT_FLOAT_EQ(v.y, 0.0f);
    camera.ScreenToTrackballViewport(100, 100, v);
    EXPECT_FLOAT_EQ(v.x, 0.0f);
    EXPECT_FLOAT_EQ(v.y, 0.0f);
    // The projection needs the aspect ratio as well; with a width of zero it must still come out
    // finite.
    camera.Look();
    EXPECT_TRUE(AllFinite(camera.GetProjectionViewMatrix()));
    EXPECT_TRUE(AllFinite(camera.GetLookMatrix()));
}

TEST_F(CameraTest, LookLoadsThePerspectiveAndTheView)
{
    CTxCamera camera("View");
    camera.SetWindowRect(0, 0, 800, 400, 400);
    camera.Look();
    const float* p = camera.GetProjectionViewMatrix();
    const float n = CTxCamera::GetNearPlane();
    const float f = CTxCamera::GetFarPlane();
    EXPECT_FLOAT_EQ(n, 1.0f);
    EXPECT_FLOAT_EQ(f, 25000.0f);
    // Half of the default opening angle of 45 degrees; the cotangent is about 2.414.
    const float cot = 1.0f / std::tan(22.5f * 3.14159265f / 180.0f);
    EXPECT_NEAR(p[5], cot, 1e-4f);
    // The window is twice as wide as high, so x is divided by 800 / 400 = 2.
    EXPECT_NEAR(p[0], cot / 2.0f, 1e-4f);
    EXPECT_NEAR(p[10], -(f + n) / (f - n), 1e-5f);
    EXPECT_NEAR(p[14], -2.0f * f * n / (f - n), 1e-4f);
    // For this camera the model-view matrix is the look matrix and nothing else.
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(camera.GetModelViewMatrix()[i], camera.GetLookMatrix()[i]);

    // Straight through the middle of the view: the ray points from the eye at the centre.
    VDouble middle{0, 0};
    VTriple direction = camera.GetDirectionByViewportPos(middle);
    VTriple ahead = VecSubtract(camera.GetCenter(), camera.GetEye());
    // Both vectors are brought to unit length because the test compares where the ray points and
    // not how long it is.
    VecNormalize(ahead);
    VecNormalize(direction);
    ExpectNear(direction, ahead, 1e-3f);
    ExpectNear(camera.GetEyeByViewportPos(middle), camera.GetEye());
    VTriple ground;
    // The middle ray meets the ground at the centre the camera looks at, here the origin. The
    // tolerance is wider because the eye is about 135 units away and small errors in the direction
    // grow with the distance.
    ASSERT_EQ(camera.GetWorldVertex(middle, ground), 1);
    ExpectNear(ground, VTriple{0, 0, 0}, 1e-2f);
}

TEST_F(CameraTest, AnOrthographicCameraPicksWithParallelRaysFromMovingOrigins)
{
    CTxCamera camera("Top");
    camera.SetType(CAMERA_ORTHOGRAPHIC);
    // The length of this vector matters: in an orthographic view L = 100 sets the half height, and
    // with the aspect ratio of 2 the half width is 200.
    camera.SetDirection(VTriple{0, 0, -100}, 0);
    camera.SetUp(VTriple{0, 1, 0}, 1);
    camera.SetWindowRect(0, 0, 400, 200, 200);
    camera.Look();
    const float* p = camera.GetProjectionViewMatrix();
    EXPECT_NEAR(p[0], 1.0f / 200.0f, 1e-6f); // half width L·a = 100 · 2
    EXPECT_NEAR(p[5], 1.0f / 100.0f, 1e-6f);
    const VDouble positions[] = {{0, 0}, {1, 0}, {-0.5f, 0.5f}};
    // Parallel rays share one direction, so the position in the viewport may change the origin but
    // not this result.
    for (const VDouble& v : positions)
        ExpectNear(camera.GetDirectionByViewportPos(v), VTriple{0, 0, -1});
    ExpectNear(camera.GetEyeByViewportPos(VDouble{0, 0}), camera.GetEye());
    // Right is direction × up = (1, 0, 0) here; a full viewport step moves L·a sideways and L up.
    ExpectNear(camera.GetEyeByViewportPos(VDouble{1, 0}), VecAdd(camera.GetEye(), VTriple{200, 0, 0}));
    ExpectNear(camera.GetEyeByViewportPos(VDouble{0, -1}), VecAdd(camera.GetEye(), VTriple{0, -100, 0}));

    // A value outside the known types: both functions fall through to a zero vector and give no
    // ray.
    camera.SetType(static_cast<ECameraType>(7));
    ExpectNear(camera.GetDirectionByViewportPos(VDouble{0, 0}), VTriple{0, 0, 0});
    ExpectNear(camera.GetEyeByViewportPos(VDouble{0, 0}), VTriple{0, 0, 0});
}

TEST_F(CameraTest, PlaneIntersectionsAnswerMinusOneForParallelAndBackwardRays)
{
    // The plane y = 0, given by its normal (0, 1, 0) and a distance term of 0.
    const Plane4 ground{0, 1, 0, 0};
    struct Case
    {
        VTriple origin, direction;
        // Counted in lengths of the direction vector, which is not normalised: from y = -4 with
        // (0, 2, 0) the result is 2, although the distance is 4. A hit gives 0 or more, so -1 is
        // free to mean a miss.
        float t;
    };
    const Case cases[] = {
        {{0, 10, 0}, {0, -1, 0}, 10.0f}, // down onto the ground
        {{0, 10, 0}, {1, 0, 0}, -1.0f},  // parallel
        {{0, 10, 0}, {0, 1, 0}, -1.0f},  // away from it
        {{0, 0, 0}, {0, -1, 0}, 0.0f},   // starting on it
        {{2, -4, 1}, {0, 2, 0}, 2.0f},   // from below, in multiples of the direction
    };
    for (const Case& c : cases)
    {
        // Starts at 99 to show that a miss leaves the output alone.
        VTriple hit{99, 99, 99};
        EXPECT_FLOAT_EQ(CTxCamera::GetIntersectionPoint(ground, c.origin, c.direction, hit), c.t);
        if (c.t < 0.0f)
            ExpectNear(hit, VTriple{99, 99, 99});
        else
            EXPECT_FLOAT_EQ(hit.y, 0.0f);
    }
}

namespace
{

// One child chunk as read from the stream; size counts the bytes of data and not the header.
struct Child
{
    ZELDWORD tag;
    TXVarType type;
    ZELDWORD size;
    std::string name;
    std::vector<unsigned char> data;
};

// The record's header name and its children as stored.
std::vector<Child> Children(const CTxChunkSet& set, std::string& name)
{
    std::vector<Child> out;
    CTxMemoryStream stream(set.GetRawChunk(), set.GetTotalSize(), 0);
    // The first header belongs to the record that encloses the children. If it cannot be read, the
    // list is empty and the name stays as the caller had it.
    if (stream.ReadChunkHeader() == 0)
        return out;
    name = stream.GetInputChunkName();
    // The size is compared before the next header is read, so the loop does not try to read beyond
    // the last child.
    while (stream.GetTotalBytesProcessed() < set.GetTotalSize() && stream.ReadChunkHeader() != 0)
    {
        Child child{stream.GetInputChunkTag(),
                    stream.GetInputChunkType(),
                    stream.GetInputChunkDataSize(),
                    stream.GetInputChunkName(),
                    {}};
        // The buffer must have its full size first, because ReadChunkData is given no length.
        // Reading the data also brings the stream to the next child's header.
        child.data.resize(child.size);
        stream.ReadChunkData(child.data.data());
        out.push_back(child);
    }
    return out;
}

} // namespace

TEST_F(CameraTest, TheRecordHoldsEightUnnamedChildrenInOrder)
{
    CTxCamera camera("Editor Camera");
    camera.SetType(CAMERA_ORTHOGRAPHIC);
    camera.SetViewSolidsStyle(3);
    camera.SetCenter(VTriple{1, 2, 3}, 0);
    camera.SetAttitude(VTriple{0.5f, 0.25f, 0}, 0);
    camera.SetDirection(VTriple{0, -10, -20}, 0);
    camera.SetUp(VTriple{0, 1, 0}, 1);
    camera.SetPerspective(60.0f);
    // The set belongs to the caller, who deletes it at the end of the test. Until then the stream
    // below reads from its memory.
    CTxChunkSet* set = camera.Save();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetTag(), TX_CHUNK_CAMERA);
    std::string name;
    const std::vector<Child> children = Children(*set, name);
    EXPECT_EQ(name, "Editor Camera");
    const struct
    {
        ZELDWORD tag;
        TXVarType type;
        ZELDWORD size;
        // Points to the bytes expected, or is null for the three single numbers, which are
        // compared by value after the loop.
        const void* data;
    } expected[] = {
        {TX_CHUNK_CAMERA_TYPE, TXVAR_LONG, 4, nullptr},
        {TX_CHUNK_CAMERA_SOLIDS_STYLE, TXVAR_LONG, 4, nullptr},
        {TX_CHUNK_CAMERA_CENTER, TXVAR_FLOAT, 12, &camera.GetCenter()},
        {TX_CHUNK_CAMERA_ATTITUDE, TXVAR_FLOAT, 12, &camera.GetAttitude()},
        {TX_CHUNK_CAMERA_ZOOM, TXVAR_FLOAT, 64, camera.GetZoomMatrix()},
        {TX_CHUNK_CAMERA_DIRECTION, TXVAR_FLOAT, 12, &camera.GetDirection()},
        {TX_CHUNK_CAMERA_UP, TXVAR_FLOAT, 12, &camera.GetUp()},
        {TX_CHUNK_CAMERA_FOV, TXVAR_FLOAT, 4, nullptr},
    };
    // Has to stop the test on a mismatch, because the loop reads eight children by index.
    ASSERT_EQ(children.size(), 8u);
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(children[i].tag, expected[i].tag) << i;
        EXPECT_EQ(children[i].type, expected[i].type) << i;
        EXPECT_EQ(children[i].size, expected[i].size) << i;
        EXPECT_EQ(children[i].name, "") << i;
        if (expected[i].data != nullptr)
        {
            EXPECT_EQ(std::memcmp(children[i].data.data(), expected[i].data, expected[i].size), 0) << i;
        }
    }
    std::int32_t type = 0, style = 0;
    float fov = 0;
    // Copied out byte by byte, since the stored bytes are not int or float objects that could be
    // read through a cast pointer.
    std::memcpy(&type, children[0].data.data(), 4);
    std::memcpy(&style, children[1].data.data(), 4);
    std::memcpy(&fov, children[7].data.data(), 4);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(style, 3);
    EXPECT_FLOAT_EQ(fov, 60.0f);

    // Read back into a fresh camera: the same view.
    CTxCamera copy("Other");
    CTxMemoryStream stream(set->GetRawChunk(), set->GetTotalSize(), 0);
    // The caller reads the record's own header; TxReadCameraRecord begins with the children and
    // uses the size to know where they end.
    ASSERT_NE(stream.ReadChunkHeader(), 0u);
    EXPECT_EQ(TxReadCameraRecord(&copy, &stream, set->GetTotalSize()), 1);
    EXPECT_EQ(stream.GetTotalBytesProcessed(), set->GetTotalSize());
    EXPECT_EQ(copy.GetType(), CAMERA_ORTHOGRAPHIC);
    EXPECT_EQ(copy.GetViewSolidsStyle(), 3);
    EXPECT_FLOAT_EQ(copy.GetPerspective(), 60.0f);
    ExpectNear(copy.GetEye(), camera.GetEye());
    // The look matrix is not among the stored children, so the reader must have computed it again
    // from the values it read.
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(copy.GetLookMatrix()[i], camera.GetLookMatrix()[i]);
    delete set;
}

TEST_F(CameraTest, TheReaderSkipsChildrenOfOtherTagsOrSizes)
{
    CTxChunkSet record("Cam", TX_CHUNK_CAMERA);
    // 8 bytes where a centre has 12. It stands before the valid centre, so the test also shows
    // that the reader goes on after a child it rejects.
    const float shortCentre[2] = {7, 7};
    const VTriple centre{4, 0, 0};
    const float tooLongFov[2] = {10, 20};
    const std::int32_t unknown = 42;
    record.Append(8, TX_CHUNK_CAMERA_CENTER, "", TXVAR_FLOAT, shortCentre); // wrong size: skipped
    record.Append(4, 0x80000999u, "", TXVAR_LONG, &unknown);                // not a camera child
    record.Append(12, TX_CHUNK_CAMERA_CENTER, "", TXVAR_FLOAT, &centre);
    record.Append(8, TX_CHUNK_CAMERA_FOV, "", TXVAR_FLOAT, tooLongFov);
    CTxCamera camera("View");
    CTxMemoryStream stream(record.GetRawChunk(), record.GetTotalSize(), 0);
    ASSERT_NE(stream.ReadChunkHeader(), 0u);
    EXPECT_EQ(TxReadCameraRecord(&camera, &stream, record.GetTotalSize()), 1);
    // The data of skipped children has to be consumed too, or the following headers would be read
    // from the wrong place.
    EXPECT_EQ(stream.GetTotalBytesProcessed(), record.GetTotalSize());
    ExpectNear(camera.GetCenter(), centre);
    // The FOV child has 8 bytes and not 4, so it is skipped and the default of 45 stays.
    EXPECT_FLOAT_EQ(camera.GetPerspective(), 45.0f);
    ExpectNear(camera.GetEye(), VTriple{4, 50, 125}); // recomputed with the new centre

    // A record said to end inside its last child: the walk stops before that child and leaves the
    // stream at the end given.
    const ZELDWORD cut = record.GetTotalSize() - 3;
    CTxCamera other("Other");
    CTxMemoryStream cutStream(record.GetRawChunk(), record.GetTotalSize(), 0);
    ASSERT_NE(cutStream.ReadChunkHeader(), 0u);
    TxReadCameraRecord(&other, &cutStream, cut);
    EXPECT_EQ(cutStream.GetTotalBytesProcessed(), cut);
    // The centre lies completely before the cut and is still applied.
    ExpectNear(other.GetCenter(), centre);
}

TEST_F(CameraTest, HighlightingAnOverheadButtonBrightensItsPartAndPutsItBack)
{
    CTxCamera camera("Overhead");
    ASSERT_EQ(camera.EnsureOverheadModel(), 1);
    EXPECT_EQ(camera.EnsureSliderFrameMaterial(), 1);
    CZelVModel* model = camera.GetOverheadModel();
    // Looks the part up anew on each call, so it returns the colour the model has at that moment.
    auto ambient = [model](const char* part)
    {
        CTxModelSubdivisionInfo info(model, part, 1);
        return info.GetAmbientColor();
    };
    // Every button mode names a part of the model; up and down have none.
    for (int mode = 0; mode <= 16; ++mode)
    {
        const char* part = CTxCamera::GetOverheadButtonPart(static_cast<ECameraMode>(mode));
        // Modes 4 to 11 and 14 to 16 have a button; 0 to 3, 12 and 13 have none and must give
        // null.
        const bool button = (mode >= 4 && mode <= 11) || mode >= 14;
        EXPECT_EQ(part != nullptr, button) << mode;
        if (part != nullptr)
        {
            CTxModelSubdivisionInfo info(model, part, 1);
            EXPECT_TRUE(info.IsValid()) << part;
        }
    }
    const Color4 before = ambient("ZoomIn");
    const Color4 otherBefore = ambient("Left");
    // Marks the view as valid first, so that the next check shows that highlighting makes it
    // invalid.
    camera.Validate();
    // The result tells whether another button was put back: 0 here because none was lit, and 1
    // below when the light moves from ZoomIn to Left.
    EXPECT_EQ(camera.HighlightOverheadButton(CAMERA_MODE_ZOOM_IN), 0);
    EXPECT_EQ(camera.IsValidated(), 0);
    const Color4 lit = ambient("ZoomIn");
    // Each channel is multiplied by 1.35 and held at 1, so 0.5 becomes 0.675 and 0.8 becomes 1
    // rather than 1.08. Dividing could not undo a channel that was cut off, so going back needs
    // the old colour.
    EXPECT_FLOAT_EQ(lit.r, std::fmin(1.0f, before.r * 1.35f));
    EXPECT_FLOAT_EQ(lit.g, std::fmin(1.0f, before.g * 1.35f));
    EXPECT_FLOAT_EQ(lit.b, std::fmin(1.0f, before.b * 1.35f));
    EXPECT_EQ(camera.HighlightOverheadButton(CAMERA_MODE_ZOOM_IN), 0); // already lit: nothing
    EXPECT_EQ(camera.HighlightOverheadButton(CAMERA_MODE_LEFT), 1);
    EXPECT_FLOAT_EQ(ambient("ZoomIn").r, before.r);
    EXPECT_FLOAT_EQ(ambient("ZoomIn").g, before.g);
    EXPECT_FLOAT_EQ(ambient("Left").r, std::fmin(1.0f, otherBefore.r * 1.35f));
    EXPECT_EQ(camera.HighlightOverheadButton(CAMERA_MODE_UP), 1); // no part: the lit one goes out
    EXPECT_FLOAT_EQ(ambient("Left").g, otherBefore.g);
    // The mode is remembered even though it has no part to light.
    EXPECT_EQ(camera.GetHighlightedOverheadButton(), CAMERA_MODE_UP);
}

TEST_F(CameraTest, TheSphereIsBuiltOnceWithItsPartNamed)
{
    CTxCamera camera("Editor");
    ASSERT_EQ(camera.EnsureSphereModel(), 1);
    CZelVModel* sphere = camera.GetSphereModel();
    EXPECT_EQ(camera.EnsureSphereModel(), 1);
    // The same pointer means that the second call kept the model and did not build another one.
    // The camera holds it, so the test does not free it.
    EXPECT_EQ(camera.GetSphereModel(), sphere);
    VTriple minimum{}, maximum{};
    ASSERT_NE(video->gfxGetModelBounds(sphere, "Sphere", minimum, maximum), 0);
    // The sphere has a radius of 0.125 around the origin, so its box reaches from -0.125 to 0.125.
    EXPECT_NEAR(maximum.x, 0.125f, 1e-4f);
    EXPECT_NEAR(minimum.y, -0.125f, 1e-4f);
}
