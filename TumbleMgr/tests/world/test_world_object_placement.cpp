// Placing a world object: the steps of SetMatrix, world and local matrices inside groups during a
// run, following the body, bounds, directions, move commands and model ownership.
#include <cmath>

#include "TxVariant.h"
#include "world_fixture.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List_Partition.h"

namespace
{

// Builds a turn about z by an angle in radians. With the quarter turn used below, +x goes to -y
// and +y to +x, which is what DirectionsFollowTheMatrix expects.
void RotationZ(float radians, float out[16])
{
    MatBuildAxisRotation(VTriple{0, 0, 1}, radians, out);
}

// Compares each component on its own. A component that is not a number makes its comparison false,
// so such a vector is never near anything.
bool NearTriple(const VTriple& a, const VTriple& b, float tolerance = 1e-5f)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

} // namespace

// Each test places a "Block", whose part is a unit box from (0, 0, 0) to (1, 1, 1), changes its
// matrix, group or model, and then looks at the places that must agree: the object's matrix, the
// model part, the fake body, the bounds and the level's hooks. The run state in physics->running
// is shared and decides much of the outcome, since groups, the swing of pictures and stamps matter
// only during a run. Tests therefore set it just before the call they examine.
class WorldObjectPlacement : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        object = PlacedObject("Block");
        // The cast is not checked at run time, so it relies on the fixture giving the object a
        // FakeBody.
        body = static_cast<FakeBody*>(object->GetPhysicsBody());
    }
    void TearDown() override
    {
        object->Release();
        WorldTest::TearDown();
    }
    // This is the matrix that is drawn. It can differ from the object's own matrix, for instance
    // when a picture swings.
    const float* PartMatrix() { return object->GetModel()->GetMatrix("Block"); }

    CTxWorldObject* object = nullptr;
    FakeBody* body = nullptr;
};

TEST_F(WorldObjectPlacement, SetMatrixMovesPartBodyBoundsAndTrack)
{
    float moved[16];
    Translation(3, 0, 0, moved);
    // The flag 1 passes the matrix on to the body as well. The unit box moved by 3 then spans x
    // from 3 to 4.
    object->SetMatrix(moved, 1);
    EXPECT_TRUE(Near(moved, object->GetMatrix()));
    EXPECT_TRUE(Near(moved, PartMatrix()));
    EXPECT_TRUE(Near(moved, body->matrix));
    VTriple lo, hi;
    object->GetBounds(lo, hi);
    EXPECT_TRUE(NearTriple(VTriple{3, 0, 0}, lo));
    EXPECT_TRUE(NearTriple(VTriple{4, 1, 1}, hi));
    EXPECT_EQ((std::vector<std::string>{"lasers"}), set->hooks);

    // During a run with the physics flag 0 the body is left alone, the track takes a stamp and
    // the lasers are only marked.
    physics->running = 1;
    object->BeginSimOrientationTracking();
    const int bodySets = body->setCount;
    set->hooks.clear();
    float next[16];
    Translation(5, 0, 0, next);
    // Well past the 0.02 s spacing of the track, so this move adds a second stamp to the one taken
    // when tracking began.
    physics->elapsed = 0.5f;
    object->SetMatrix(next, 0);
    EXPECT_EQ(bodySets, body->setCount);
    EXPECT_EQ(2, object->GetSimOrientationStampCount());
    EXPECT_EQ((std::vector<std::string>{"laser flag"}), set->hooks);
    EXPECT_TRUE(Near(next, PartMatrix()));
}

TEST_F(WorldObjectPlacement, IdentityTransformDoesNothing)
{
    physics->running = 1;
    object->BeginSimOrientationTracking();
    // The clock is moved on so that a matrix set by either call would leave a second stamp. The
    // count of 1 shows that both calls returned before that.
    physics->elapsed = 1.0f;
    object->Transform(kIdentity, 1);
    object->Transform(nullptr, 1);
    EXPECT_EQ(1, object->GetSimOrientationStampCount());
    EXPECT_EQ(0, body->setCount);
    float step[16];
    Translation(0, 2, 0, step);
    // Transform adds to the present matrix instead of replacing it: 2 and 2 again make 4.
    object->Transform(step, 1);
    object->Transform(step, 1);
    EXPECT_FLOAT_EQ(4.0f, object->GetMatrix()[13]);
}

TEST_F(WorldObjectPlacement, MatricesThatAreNotNumbersAreRefused)
{
    float bad[16];
    // The matrix also carries a move of (1, 1, 1), so a matrix taken over in part would show up
    // against the identity.
    Translation(1, 1, 1, bad);
    bad[5] = std::nanf("");
    object->SetMatrix(bad, 1);
    // Made valid again, so that the infinity in element 12 is the only reason for the second
    // refusal.
    bad[5] = 1.0f;
    bad[12] = INFINITY;
    object->SetMatrix(bad, 1);
    EXPECT_TRUE(Near(kIdentity, object->GetMatrix(), 0.0f));
    EXPECT_EQ(0, body->setCount);
}

TEST_F(WorldObjectPlacement, GroupedObjectsUseTheGroupMatrixOnlyDuringARun)
{
    struct Case
    {
        bool inGroup;
        bool inTemplate;
    };
    for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}})
    {
        auto* group = new CTxWorldObjectGroup(1);
        auto* machine = new CTxWorldObjectGroup(2);
        float turn[16];
        RotationZ(1.5707964f, turn);
        group->SetMatrix(turn);
        // This is the point the group turns about. Without it the object would swing round the
        // origin.
        group->SetPreToppleCenter(VTriple{1, 0, 0});
        float lift[16];
        Translation(0, 10, 0, lift);
        machine->SetMatrix(lift);
        if (c.inGroup)
            object->SetGroup(group, 1);
        if (c.inTemplate)
            object->SetTemplateGroup(machine, 1);
        // The object counts once in each group it joined. In both groups the sum is 2, and the
        // correction brings it back to 1.
        EXPECT_EQ(1u, group->GetSize() + machine->GetSize() - (c.inGroup && c.inTemplate ? 1u : 0u));

        float m[16];
        Translation(2, 0, 0, m);
        float world[16];
        physics->running = 0;
        // Outside a run the groups are ignored and the matrix comes back as given.
        object->GetWorldMatrix(m, world);
        EXPECT_TRUE(Near(m, world));
        physics->running = 1;
        object->GetWorldMatrix(m, world);
        // The group wins over the template group: (2,0,0) turns a quarter about (1,0,0).
        const VTriple origin = [&]
        {
            // Sending the zero point through the matrix reads out where the object's origin lands.
            VTriple p{0, 0, 0};
            MatTransformVertices(&p, &p, world, 1);
            return p;
        }();
        if (c.inGroup)
        {
            // The object sits one unit from the centre at (1, 0, 0), so a quarter turn puts it one
            // unit above or below that centre. Either sense of rotation is accepted.
            EXPECT_TRUE(NearTriple(VTriple{1, -1, 0}, origin) || NearTriple(VTriple{1, 1, 0}, origin));
        }
        else
        {
            // Only the template group's lift applies here: (2, 0, 0) becomes (2, 10, 0).
            EXPECT_TRUE(NearTriple(VTriple{2, 10, 0}, origin));
        }
        float local[16];
        // GetLocalMatrix undoes GetWorldMatrix and returns 1 when it could. The tolerance is wider
        // because the inverse rounds.
        EXPECT_EQ(1, object->GetLocalMatrix(world, local));
        EXPECT_TRUE(Near(m, local, 1e-4f));
        physics->running = 0;
        // Passing null takes the object out of the group, which must happen before the groups are
        // released below.
        object->SetGroup(nullptr, 1);
        object->SetTemplateGroup(nullptr, 1);
        EXPECT_EQ(0u, group->GetSize());
        EXPECT_EQ(0u, machine->GetSize());
        group->Release();
        machine->Release();
    }
}

TEST_F(WorldObjectPlacement, SingularGroupMatrixLeavesTheObjectWhereItWas)
{
    auto* group = new CTxWorldObjectGroup(1);
    float flat[16];
    MatIdentity(flat);
    flat[5] = 0.0f; // squashes y: no inverse
    group->SetMatrix(flat);
    object->SetGroup(group, 1);
    physics->running = 1;
    float m[16];
    Translation(1, 2, 3, m);
    float local[16];
    // The return value of 0 reports that there was no inverse. The output still holds an exact
    // copy of the input, so a caller never reads unset numbers.
    EXPECT_EQ(0, object->GetLocalMatrix(m, local));
    EXPECT_TRUE(Near(m, local, 0.0f));
    float b1[16];
    Translation(4, 4, 4, b1);
    // The new place would have to be converted into the group's space, which is impossible here,
    // so the move is dropped as a whole.
    object->SyncWithPhysicsMatrix(kIdentity, b1);
    EXPECT_TRUE(Near(kIdentity, object->GetMatrix(), 0.0f));
    // The part may have been written on the way, so its numbers must at least be finite. A part
    // without a matrix gives an empty list, and the loop then checks nothing.
    for (float element :
         PartMatrix() != nullptr ? std::vector<float>(PartMatrix(), PartMatrix() + 16) : std::vector<float>{})
        EXPECT_TRUE(std::isfinite(element));
    object->SetGroup(nullptr, 1);
    group->Release();
}

TEST_F(WorldObjectPlacement, SyncWithPhysicsFollowsTheBodyWithoutFeedingItBack)
{
    float b0[16];
    float b1[16];
    Translation(1, 0, 0, b0);
    Translation(1, 3, 0, b1);
    physics->running = 1;
    // The two matrices are the body's earlier and later placement. The step between them is 3
    // along y, and the object goes from y 0 to 3. The set count stays 0, because writing the
    // result back would disturb the body it came from.
    object->SyncWithPhysicsMatrix(b0, b1);
    EXPECT_FLOAT_EQ(3.0f, object->GetMatrix()[13]);
    EXPECT_EQ(0, body->setCount);
    // A body matrix that is singular or not a number moves nothing.
    float squashed[16];
    MatIdentity(squashed);
    // The earlier matrix has no inverse now, so no step from it can be worked out.
    squashed[0] = 0.0f;
    object->SyncWithPhysicsMatrix(squashed, b1);
    // Only z is spoilt, yet the whole update is refused: y stays at 3 and z at 0.
    b1[14] = std::nanf("");
    object->SyncWithPhysicsMatrix(b0, b1);
    EXPECT_FLOAT_EQ(3.0f, object->GetMatrix()[13]);
    EXPECT_FLOAT_EQ(0.0f, object->GetMatrix()[14]);
}

TEST_F(WorldObjectPlacement, PictureSwingsFromItsPinDuringARun)
{
    object->SetProperty("IsPicture", CTxVariant(1));
    physics->running = 1;
    // Lying on its side (up along -x): a full quarter swing about z, around the pin.
    float side[16];
    RotationZ(1.5707964f, side);
    object->SetMatrix(side, 1); // up was (0,1,0): no swing yet
    EXPECT_TRUE(Near(kIdentity, PartMatrix(), 1e-5f));
    // The swing comes from the up direction held before the call. The first call with this matrix
    // therefore drew no swing, and the second, which finds the object already on its side, draws
    // the quarter turn.
    object->SetMatrix(side, 1);
    float expected[16];
    float toPin[16], rotation[16], fromPin[16], a[16], b[16];
    // A turn about a point away from the origin is a shift, the turn, and the opposite shift. The
    // order of the two multiplications below matters.
    Translation(0, 2.505f, 0, toPin);
    RotationZ(1.5707964f, rotation);
    Translation(0, -2.505f, 0, fromPin);
    MatMultiply(toPin, rotation, a);
    MatMultiply(a, fromPin, b);
    MatCopy(expected, b);
    EXPECT_TRUE(Near(expected, PartMatrix(), 1e-4f));
    // A disabled body swings fully whatever the tilt.
    body->enabled = 0;
    object->SetMatrix(kIdentity, 1);
    EXPECT_TRUE(Near(expected, PartMatrix(), 1e-4f));
    // Outside a run the picture is drawn where it is.
    physics->running = 0;
    object->SetMatrix(kIdentity, 1);
    EXPECT_TRUE(Near(kIdentity, PartMatrix(), 1e-6f));
}

TEST_F(WorldObjectPlacement, BoundsPlanesAndCentre)
{
    auto* bare = new CTxWorldObject();
    // An object without a model must give a zero centre. With no planes to exclude it, it also
    // counts as inside.
    bare->CalculateBounds();
    const VTriple centre = bare->GetCenter();
    EXPECT_EQ(0.0f, centre.x + centre.y + centre.z);
    EXPECT_EQ(1, bare->InBoundingPlanes(nullptr, 0));
    bare->Release();

    object->SetBounds(0, 0, 0, 2, 4, 6);
    float x, y, z;
    object->GetCenter(x, y, z);
    EXPECT_EQ(1.0f, x);
    EXPECT_EQ(2.0f, y);
    EXPECT_EQ(3.0f, z);
    struct Case
    {
        std::vector<Plane4> planes;
        int inside;
    };
    // A point is inside a plane (a, b, c, d) when ax + by + cz + d <= 0. In the first row x 0
    // gives -1 and x 2 gives 1, so the low corners pass. In the third row each plane has corners
    // on its inner side, but no corner passes both, and the answer is 0.
    const Case cases[] = {
        {{{1, 0, 0, -1}}, 1},                   // x <= 1: the low corners
        {{{1, 0, 0, 1}}, 0},                    // x <= -1: none
        {{{1, 0, 0, -1}, {-1, 0, 0, 1.5f}}, 0}, // 1.5 <= x <= 1: none
        {{{0, 1, 0, -4}, {0, 0, 1, -6}}, 1},    // the planes touch the box
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.inside, object->InBoundingPlanes(c.planes.data(), static_cast<int>(c.planes.size())));

    // The start lies in the middle of the box in x and z and 0.01 above its lowest y, so the box
    // from 0 to (2, 4, 6) gives (1, 0.01, 3).
    const VTriple start = object->GetMoveCmdActionStart();
    EXPECT_TRUE(NearTriple(VTriple{1, 0.01f, 3}, start));
    float move[16];
    object->GetMoveCmdTransform(VTriple{7, 8, 9}, nullptr, Plane4{}, move);
    float expected[16];
    Translation(7, 8, 9, expected);
    EXPECT_TRUE(Near(expected, move, 0.0f));
    EXPECT_EQ(1, object->GetMoveCmdRequireLevelSurface());

    // The nines would show up if an output were left unwritten. The result is the part's own unit
    // box and not the 2 by 4 by 6 bounds set above.
    VTriple lo{9, 9, 9}, hi{9, 9, 9};
    object->GetIdentityBounds(lo, hi);
    EXPECT_TRUE(NearTriple(VTriple{0, 0, 0}, lo));
    EXPECT_TRUE(NearTriple(VTriple{1, 1, 1}, hi));
}

TEST_F(WorldObjectPlacement, DirectionsFollowTheMatrix)
{
    EXPECT_TRUE(NearTriple(VTriple{0, 0, -1}, object->GetForwardDirection()));
    EXPECT_TRUE(NearTriple(VTriple{0, 1, 0}, object->GetUpDirection()));
    // Having the property is enough, whatever its value: even 0 switches the forward direction
    // from -z to +x.
    object->SetProperty("IsPicture", CTxVariant(0));
    EXPECT_TRUE(NearTriple(VTriple{1, 0, 0}, object->GetForwardDirection()));
    float turn[16];
    RotationZ(1.5707964f, turn);
    turn[12] = 5.0f; // moving does not change a direction
    object->SetMatrix(turn, 1);
    EXPECT_TRUE(NearTriple(VTriple{0, -1, 0}, object->GetForwardDirection()));
    EXPECT_TRUE(NearTriple(VTriple{1, 0, 0}, object->GetUpDirection()));
    float placement[16];
    // The object's up is now (1, 0, 0), and the placement matrix must turn it onto the plane's
    // normal, (0, 1, 0).
    object->CalculateNormalPlacementMatrix(Plane4{0, 1, 0, 0}, placement);
    VTriple up{1, 0, 0};
    MatTransformVertices(&up, &up, placement, 1);
    EXPECT_TRUE(NearTriple(VTriple{0, 1, 0}, up, 1e-4f));
}

TEST_F(WorldObjectPlacement, ModelOwnership)
{
    auto* other = new CTxWorldObject();
    // Not owned: kept when replaced.
    CZelVModel* shared = ModelWithParts({"A"});
    // The flag 0 says that the object does not own the model. Replacing it must free nothing, and
    // the test frees it itself at the end.
    other->SetModel(shared, 0);
    other->SetModel(nullptr, 0);
    EXPECT_TRUE(video->freed.empty());
    // Copy of another object's model: owned, freed when replaced.
    other->CopyModel(object);
    ASSERT_NE(nullptr, other->GetModel());
    EXPECT_NE(object->GetModel(), other->GetModel());
    EXPECT_NE(nullptr, other->GetModel()->GetSubdivision("Block"));
    // Kept only to compare addresses. The copy is freed by the next call, so the pointer must not
    // be followed after that.
    void* copy = other->GetModel();
    auto* empty = new CTxWorldObject();
    other->CopyModel(empty); // no model there: none here
    EXPECT_EQ(nullptr, other->GetModel());
    ASSERT_EQ(1u, video->freed.size());
    EXPECT_EQ(copy, video->freed[0]);
    other->CopyModel(nullptr);
    // Zero means success here. The object owns the empty model it made, so its release brings the
    // freed count to 2.
    EXPECT_EQ(0, empty->LoadEmptyModel());
    EXPECT_NE(nullptr, empty->GetModel());
    empty->Release();
    EXPECT_EQ(2u, video->freed.size());
    other->Release();
    video->gfxFreeModel(shared);
}

TEST_F(WorldObjectPlacement, SharedModelVisibilityAndRayCollisions)
{
    CZelVModel* shared = ModelWithParts({"Slab"});
    set->SetModel(shared, 1);
    auto* slab = new CTxWorldObject();
    // The name picks the object's part out of the shared model, so it must match the part's name.
    slab->SetName("Slab");
    slab->SetModel(shared, 0);
    slab->SetWorld(set);
    CZelVSubdivisionInfo* part = shared->GetSubdivision("Slab");
    slab->SetAllowRayCollisions(0);
    EXPECT_EQ(0, slab->DoesAllowRayCollisions());
    EXPECT_EQ(0, part->GetPartition(0)->DoesAllowRayCollisions());
    slab->SetVisible(0, 0);
    EXPECT_EQ(0, slab->GetVisible());
    // Hiding the part does not take away its size: the bounds still reach (1, 1, 1).
    slab->CalculateBounds();
    VTriple lo, hi;
    slab->GetBounds(lo, hi);
    EXPECT_TRUE(NearTriple(VTriple{1, 1, 1}, hi));
    slab->Release();
}

// During a run a picture stops (its body disabled) once its top is below where its centre was
// before its last move; nothing else does, and nothing stops outside a run.
TEST_F(WorldObjectPlacement, APictureStopsOnceItsTopFallsBelowWhereItsCentreWas)
{
    struct Case
    {
        const char* what;
        int picture; // -1: no such property
        int running;
        float drop;
        int enabledAfter;
    };
    // The centre before the move is at y 0.5 and the top at 1. A drop of 3 puts the top at -2,
    // below 0.5, and the body is disabled. A drop of 0.2 leaves it at 0.8, and the picture goes
    // on. The other rows fall just as far but each lack one condition.
    const Case cases[] = {
        {"picture fallen past its centre", 1, 1, 3.0f, 0},
        {"picture moved a little", 1, 1, 0.2f, 1},
        {"picture property off", 0, 1, 3.0f, 1},
        {"no picture property", -1, 1, 3.0f, 1},
        {"outside a run", 1, 0, 3.0f, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each row needs a new object, since one row must never have had the property and a
        // disabled body would carry over into the next.
        CTxWorldObject* placed = PlacedObject("Block");
        auto* placedBody = static_cast<FakeBody*>(placed->GetPhysicsBody());
        ASSERT_NE(nullptr, placedBody);
        if (c.picture >= 0)
            placed->SetProperty("IsPicture", CTxVariant(c.picture));
        physics->running = c.running;
        // The move remembers the centre (the unit box's, y 0.5); the bounds are then set as the
        // fallen object's, whatever the picture's swing draws.
        float down[16];
        Translation(0, -c.drop, 0, down);
        placed->SetMatrix(down, 1);
        placed->SetBounds(0, -c.drop, 0, 1, 1 - c.drop, 1);
        // The check for a fallen picture is made in this step, not in SetMatrix or SetBounds.
        placed->Action(0.0125f);
        EXPECT_EQ(c.enabledAfter, placedBody->enabled);
        // The run ends here so that the next row's object is placed outside a run, like the first.
        physics->running = 0;
        placed->Release();
    }
}
