// The level's own kinds in the editor: ray picks over each kind and over the centre markers, the
// drawing order by flags, selection boxes drawn once, selection inside planes, and the world-object
// list operations of the level reader.
#include <string>
#include <vector>

#include "TxCheckpoint.h"
#include "TxDominoSet.h"
#include "TxWorldObjectIterator.h"
#include "TxWorldTypes.h"
#include "world/world_fixture.h"
#include "zelVFindPoly.h"

namespace
{

// Notes its own drawing as "render <name>".
template <class Base> class Noting : public Base
{
public:
    // Passes the remaining arguments on to the base constructor. The log is held by reference, so
    // it must outlive every Render call on the object.
    template <class... Args> explicit Noting(std::vector<std::string>& log, Args... args) : Base(args...), m_Log(log) {}
    // Does not call the base Render, so the log gets exactly one line per call. The name is looked
    // up through `this` because the base depends on the template parameter.
    void Render() override { m_Log.push_back("render " + std::string(this->GetName())); }

private:
    std::vector<std::string>& m_Log;
};

// Shared by the whole file, so a test must reset it before counting.
int g_Destroyed = 0;

// Takes over the release of the object as well as counting: it drops the reference that the level
// would otherwise have given back.
void* CountingDestroy(void* object)
{
    ++g_Destroyed;
    static_cast<CTxWorldObject*>(object)->Release();
    return nullptr;
}

// x <= 5 is inside.
const Plane4 kLeftOfFive = {1.0f, 0.0f, 0.0f, -5.0f};

// The ray starts at z 10 and runs towards smaller z, so a quad at z is hit at distance 10 - z: 9
// for z 1, 30 for z -20. At x 0 and y 2.5 it lies well inside the quads, which span x -3 to 3 and
// y 0 to 8, and clear of the diagonal their triangles share, which passes y 4 at x 0.
const VTriple kOrigin{0, 2.5f, 10};
const VTriple kAlong{0, 0, -1};

} // namespace

class DominoSetPicks : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        level = new CDominoSet();
    }
    void TearDown() override
    {
        level->Release();
        WorldTest::TearDown();
    }

    // A model with one two-sided quad across x and y at z.
    CZelVModel* Quad(const char* name, float z)
    {
        void* model = video->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr);
        std::vector<TXVtx3> v;
        for (const VTriple& c : {VTriple{-3, 0, z}, VTriple{3, 0, z}, VTriple{-3, 8, z}, VTriple{3, 8, z}})
            v.push_back({c, {0, 0, 1}, 0, 0, {1, 1, 1, 1}});
        // Two triangles cover the quad, and the last six indices repeat them with the opposite
        // winding: 0 2 1 reverses 0 1 2, and 1 2 3 reverses 1 3 2. The quad can therefore be hit
        // from either side.
        unsigned short indices[12] = {0, 1, 2, 1, 3, 2, 0, 2, 1, 1, 2, 3};
        video->gfxAttachPolygonToModel(model, TXPOLY_TRIANGLES, 4, v.data(), 12, indices, name, nullptr);
        return static_cast<CZelVModel*>(model);
    }

    // An object of the hint filed in the level (camera points by their own filing), with a quad
    // at z unless z is NaN; the level holds the only reference.
    template <class T> T* File(T* object, const char* name, std::uint32_t hint, float z)
    {
        // Name and hint are set before filing because the level sorts by them: checkpoints are
        // filed by name, so an unnamed or repeated one could displace another.
        object->SetName(name);
        object->SetHint(hint);
        // NaN is the only value that does not equal itself, so this skips the model for exactly
        // that marker value.
        if (z == z)
            object->SetModel(Quad(name, z), 1);
        if (hint == TX_HINT_OBJECTIVE || hint == TX_HINT_HINT || hint == TX_HINT_FLYBY_POINT ||
            hint == TX_HINT_CHASE_POINT)
            EXPECT_EQ(0u, level->FileCameraPoint(object));
        else
            level->AddWorldObject(object, 0);
        // Gives up the reference from construction. The returned pointer is borrowed from the
        // level and dies with it, or earlier if the level lets the object go.
        object->Release();
        return object;
    }

    // Chooses the class that suits the hint. Fly-by and chase points share one class and differ
    // only by the hint that File sets; the remaining kinds, such as 0x20 and 0x400000, are plain
    // world objects. Callers needing the real class must cast to the one made here.
    CTxWorldObject* FileKind(std::uint32_t hint, const char* name, float z)
    {
        switch (hint)
        {
        case TX_HINT_CHECKPOINT:
            return File(new CTxCheckpoint(), name, hint, z);
        case TX_HINT_OBJECTIVE:
            return File(new CTxObjective(), name, hint, z);
        case TX_HINT_HINT:
            return File(new CTxHint(), name, hint, z);
        case TX_HINT_FLYBY_POINT:
        case TX_HINT_CHASE_POINT:
            return File(new CTxFlyByPoint(), name, hint, z);
        default:
            return File(new CTxWorldObject(), name, hint, z);
        }
    }

    CDominoSet* level = nullptr;
};

TEST_F(DominoSetPicks, EachKindsPickFindsTheNearestOfItsOwnKindOnly)
{
    using Pick = int (CDominoSet::*)(const VTriple&, const VTriple&, CTxWorldObject*&, ZelFindPolyResult&);
    struct Case
    {
        std::uint32_t hint;
        // The picks share one signature, so a pointer to member lets one loop test them all.
        Pick pick;
    };
    const Case cases[] = {
        {TX_HINT_CHECKPOINT, &CDominoSet::FindClosestCheckpoint},
        {TX_HINT_OBJECTIVE, &CDominoSet::FindClosestObjective},
        {TX_HINT_HINT, &CDominoSet::FindClosestHint},
        {TX_HINT_FLYBY_POINT, &CDominoSet::FindClosestFlyByPoint},
        {TX_HINT_CHASE_POINT, &CDominoSet::FindClosestChasePoint},
        {0x400000u, &CDominoSet::FindClosestParrot},
        {0x20u, &CDominoSet::FindClosestEnvironmentObject},
    };
    // One object of every kind far ahead, so that each pick must keep to its own kind.
    for (const Case& c : cases)
        FileKind(c.hint, ("Far" + std::to_string(c.hint)).c_str(), -20.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hint);
        // The hint's number goes into every name, so no two objects share one and no checkpoint
        // replaces another.
        const std::string tag = std::to_string(c.hint);
        CTxWorldObject* out = nullptr;
        ZelFindPolyResult result;
        ASSERT_EQ(1, (level->*c.pick)(kOrigin, kAlong, out, result));
        EXPECT_EQ("Far" + tag, out->GetName());
        // The far quad at z -20 is 30 away. From the second round on, the earlier kinds already
        // have quads only 9 away on the same ray, so a pick that strayed from its kind would
        // answer with one of those.
        EXPECT_NEAR(30.0f, result.distance, 1e-3);
        // Lies 12 away, between the far quad and the near one. The nearest object is filed neither
        // first nor last, so taking either end of the list would not pass.
        FileKind(c.hint, ("Back" + tag).c_str(), -2.0f);
        CTxWorldObject* nearest = FileKind(c.hint, ("Near" + tag).c_str(), 1.0f);
        FileKind(c.hint, ("Bare" + tag).c_str(), NAN); // no model: never hit
        ASSERT_EQ(1, (level->*c.pick)(kOrigin, kAlong, out, result));
        EXPECT_EQ(nearest, out);
        EXPECT_NEAR(9.0f, result.distance, 1e-3);
        // A ray that misses leaves both outputs as they were.
        out = nullptr;
        // No hit can give a negative distance, so -7 shows that the miss wrote nothing.
        result.distance = -7.0f;
        // At x 50 the ray passes far outside quads that end at x 3.
        EXPECT_EQ(0, (level->*c.pick)(VTriple{50, 2.5f, 10}, kAlong, out, result));
        EXPECT_EQ(nullptr, out);
        EXPECT_EQ(-7.0f, result.distance);
    }
}

TEST_F(DominoSetPicks, CentrePicksAnswerTheMarkersOfTheirKinds)
{
    // The points themselves are filed without models, so whatever a pick hits below can only be a
    // marker.
    auto* checkpoint = static_cast<CTxCheckpoint*>(FileKind(TX_HINT_CHECKPOINT, "Start", NAN));
    auto* objective = static_cast<CTxCheckpoint*>(FileKind(TX_HINT_OBJECTIVE, "Goal", NAN));
    auto* hint = static_cast<CTxHint*>(FileKind(TX_HINT_HINT, "Tip", NAN));
    auto* flyBy = static_cast<CTxCheckpoint*>(FileKind(TX_HINT_FLYBY_POINT, "Fly", NAN));
    auto* chase = static_cast<CTxCheckpoint*>(FileKind(TX_HINT_CHASE_POINT, "Chase", NAN));
    auto* bare = static_cast<CTxCheckpoint*>(FileKind(TX_HINT_OBJECTIVE, "Bare", NAN));
    // Nearer and nearer along the ray; the bare objective's marker has no model.
    const struct
    {
        CTxWorldObject* marker;
        // Distances along the ray come to 16, 15, 14, 13, 12 and 9 in this order. The hint's own
        // centre is the nearest of all, which separates picks that include it from those that do
        // not.
        float z;
    } markers[] = {
        {checkpoint->GetCheckpointCenter(), -6}, {objective->GetCheckpointCenter(), -5},
        {hint->GetCheckpointCenter(), -4},       {flyBy->GetCheckpointCenter(), -3},
        {chase->GetCheckpointCenter(), -2},      {hint->GetHintCenter(), 1},
    };
    for (const auto& m : markers)
        m.marker->SetModel(Quad("Marker", m.z), 1);
    EXPECT_EQ(nullptr, bare->GetCheckpointCenter()->GetModel());

    using Pick = int (CDominoSet::*)(const VTriple&, const VTriple&, CTxWorldObject*&, ZelFindPolyResult&);
    const struct
    {
        const char* name;
        Pick pick;
        // The pick over every point answers the hint centre at 9, while the hints' pick passes it
        // over and answers the hint's checkpoint centre at 14.
        CTxWorldObject* expected;
        float distance;
    } cases[] = {
        {"every point", &CDominoSet::FindClosestCheckpointCenter, hint->GetHintCenter(), 9},
        {"objectives", &CDominoSet::FindClosestObjectiveCenter, objective->GetCheckpointCenter(), 15},
        {"hints: not the hint centre", &CDominoSet::FindClosestHintCenter, hint->GetCheckpointCenter(), 14},
        {"fly-by points", &CDominoSet::FindClosestFlyByPointCenter, flyBy->GetCheckpointCenter(), 13},
        {"chase points", &CDominoSet::FindClosestChasePointCenter, chase->GetCheckpointCenter(), 12},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTxWorldObject* out = nullptr;
        ZelFindPolyResult result;
        ASSERT_EQ(1, (level->*c.pick)(kOrigin, kAlong, out, result));
        EXPECT_EQ(c.expected, out);
        EXPECT_NEAR(c.distance, result.distance, 1e-3);
    }
    // The checkpoints' own pick does not see their markers.
    CTxWorldObject* out = nullptr;
    ZelFindPolyResult result;
    EXPECT_EQ(0, level->FindClosestCheckpoint(kOrigin, kAlong, out, result));
    // The combined pick reaches the centres through bit 0x10000.
    ASSERT_EQ(1, level->FindClosestObject(kOrigin, kAlong, out, result, 0x10000u, 0, 0));
    EXPECT_EQ(hint->GetHintCenter(), out);
}

TEST_F(DominoSetPicks, RenderDrawsTheLevelsKindsInItsOrderByFlags)
{
    std::vector<std::string> log;
    // Filed in an order unlike the expected one, so the drawing order below cannot be a by-product
    // of filing. Parrot, for example, is filed first but drawn eighth.
    File(new Noting<CTxWorldObject>(log), "Parrot", 0x400000u, NAN);
    File(new Noting<CTxFlyByPoint>(log), "Chase", TX_HINT_CHASE_POINT, NAN);
    File(new Noting<CTxFlyByPoint>(log), "Fly", TX_HINT_FLYBY_POINT, NAN);
    File(new Noting<CTxCheckpoint>(log), "Start", TX_HINT_CHECKPOINT, NAN);
    File(new Noting<CTxWorldObject>(log), "Light", 0x20u, NAN);
    File(new Noting<CTxObjective>(log), "Goal", TX_HINT_OBJECTIVE, NAN);
    File(new Noting<CTxWorldObject>(log), "Trigger", 0x200u, NAN);
    File(new Noting<CTxWorldObject>(log), "Laser", 0x4u, NAN);
    File(new Noting<CTxWorldObject>(log), "Socket", 0x1000000u, NAN);
    File(new Noting<CTxWorldObject>(log), "Spark", 0x8u, NAN);
    const struct
    {
        int flags;
        // An empty flag word draws nothing and -1, with all bits set, draws every kind. The
        // combined case shows that flags only filter: Light, Start and Laser keep the order they
        // have in the full list.
        std::vector<std::string> drawn;
    } cases[] = {
        {0, {}},
        {-1,
         {"render Spark", "render Trigger", "render Goal", "render Light", "render Start", "render Fly", "render Chase",
          "render Parrot", "render Laser", "render Socket"}},
        {0x100 | 0x20 | 0x4, {"render Light", "render Start", "render Laser"}},
        {0x10000, {}}, // centre markers are drawn by their points
    };
    for (const auto& c : cases)
    {
        // The one log serves all cases, so lines from the case before must go first.
        log.clear();
        level->Render(c.flags);
        EXPECT_EQ(c.drawn, log) << c.flags;
    }
    // Even with all flags set, the level's own visibility overrides them.
    level->SetVisible(0, 0);
    log.clear();
    level->Render(-1);
    EXPECT_TRUE(log.empty()) << "an invisible level draws none of its kinds";
}

TEST_F(DominoSetPicks, ASelectedObjectOfTheLevelsKindsGetsOneBox)
{
    CTxWorldObject* plain = FileKind(TX_HINT_WORLD_OBJECT, "Box", NAN);
    CTxWorldObject* light = FileKind(0x20u, "Light", NAN);
    CTxWorldObject* checkpoint = FileKind(TX_HINT_CHECKPOINT, "Start", NAN);
    // Selects just the given object, draws the selections and counts the polygons recorded. Null
    // matches none of the three, so everything ends up unselected.
    auto boxCalls = [&](CTxWorldObject* selected)
    {
        for (CTxWorldObject* o : {plain, light, checkpoint})
            o->Select(o == selected ? 1 : 0);
        // Drops what earlier drawing recorded, so the count covers this call alone.
        video->calls.clear();
        video->polygons.clear();
        level->DrawObjectSelections(0, -1);
        return video->polygons.size();
    };
    // The plain object sets the measure for one box. It must be above zero, or the comparisons
    // below would hold even if nothing were drawn. A light or checkpoint boxed twice would give
    // double the count.
    const std::size_t one = boxCalls(plain);
    ASSERT_GT(one, 0u);
    EXPECT_EQ(one, boxCalls(light));
    EXPECT_EQ(one, boxCalls(checkpoint));
    EXPECT_EQ(0u, boxCalls(nullptr));
}

TEST_F(DominoSetPicks, PlaneSelectionTakesLightsAndCheckpointsWithTheirGroups)
{
    // Gives each object a box one unit wide starting at x. Those at 0, 1 and 2 end at 3 or less
    // and lie inside the plane at 5; the one at 10 lies wholly outside.
    auto place = [&](std::uint32_t hint, const char* name, float x)
    {
        CTxWorldObject* object = FileKind(hint, name, NAN);
        object->SetBounds(x, 0.0f, 0.0f, x + 1.0f, 1.0f, 1.0f);
        return object;
    };
    CTxWorldObject* light = place(0x20u, "Light", 0.0f);
    CTxWorldObject* groupedLight = place(0x20u, "GroupedLight", 1.0f);
    CTxWorldObject* farLight = place(0x20u, "FarLight", 10.0f);
    CTxWorldObject* checkpoint = place(TX_HINT_CHECKPOINT, "Start", 0.0f);
    CTxWorldObject* groupedCheckpoint = place(TX_HINT_CHECKPOINT, "Grouped", 2.0f);
    // Lights and checkpoints get separate groups, so a group selected by the wrong kind would
    // show.
    CTxWorldObjectGroup* lights = level->GetGroup(3);
    CTxWorldObjectGroup* cameras = level->GetGroup(4);
    groupedLight->SetGroup(lights, 1);
    groupedCheckpoint->SetGroup(cameras, 1);

    struct Case
    {
        int byGroup;
        std::uint32_t mask;
        // Expected selection after the call. The value for a grouped object is compared only when
        // its group is not expected to be selected.
        bool light, groupedLight, lightGroup, checkpoint, groupedCheckpoint, cameraGroup;
    };
    const Case cases[] = {
        // One by one: a grouped checkpoint still brings its group.
        {0, 0x20u | 0x100u, true, true, false, true, true, true},
        // By group: the light's group instead of the light.
        {1, 0x20u, true, false, true, false, false, false},
        {1, 0x100u, false, false, false, true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.byGroup << " " << c.mask);
        // Clears objects and both groups, so that nothing selected by one case is still set in the
        // next.
        level->UnselectAll();
        lights->Select(0, 0xFFFFFFFFu);
        cameras->Select(0, 0xFFFFFFFFu);
        level->SelectAllInBoundingPlanes(&kLeftOfFive, 1, c.byGroup, c.mask);
        EXPECT_EQ(c.light, light->IsSelected() != 0);
        EXPECT_EQ(c.lightGroup, lights->IsSelected() != 0);
        // Once the group is selected, the state of its member is left open; what counts then is
        // the group.
        if (!c.lightGroup)
        {
            EXPECT_EQ(c.groupedLight, groupedLight->IsSelected() != 0);
        }
        EXPECT_EQ(c.checkpoint, checkpoint->IsSelected() != 0);
        EXPECT_EQ(c.cameraGroup, cameras->IsSelected() != 0);
        if (!c.cameraGroup)
        {
            EXPECT_EQ(c.groupedCheckpoint, groupedCheckpoint->IsSelected() != 0);
        }
        // Outside the plane, so no mask or grouping may select it.
        EXPECT_EQ(0, farLight->IsSelected());
    }
}

TEST_F(DominoSetPicks, TheWorldListIsFoundAndUnlinkedObjectByObject)
{
    CTxWorldObject* a = FileKind(TX_HINT_WORLD_OBJECT, "A", NAN);
    CTxWorldObject* b = FileKind(TX_HINT_WORLD_OBJECT, "B", NAN);
    CTxWorldObject* c = FileKind(TX_HINT_WORLD_OBJECT, "C", NAN);
    auto* outside = new CTxWorldObject();

    // Starts as a non-null pointer, so the null found below must have been written by the call.
    // The first object has no predecessor.
    CTxWorldObject* previous = outside;
    CTxWorldObject* head = nullptr;
    ASSERT_EQ(0, level->FindInWorldList(a, &previous, &head));
    EXPECT_EQ(nullptr, previous);
    EXPECT_EQ(a, head);
    ASSERT_EQ(0, level->FindInWorldList(c, &previous, &head));
    // Objects are appended, so the list runs A, B, C and the predecessor of C is B.
    EXPECT_EQ(b, previous);
    // Set again to a recognisable value, so the check below can tell whether a failed search wrote
    // to it.
    previous = outside;
    EXPECT_EQ(-1, level->FindInWorldList(outside, &previous, &head));
    EXPECT_EQ(-1, level->FindInWorldList(nullptr, &previous, &head));
    EXPECT_EQ(outside, previous) << "untouched when not found";

    // Deleting from the middle and the head; the level's reference goes with the object.
    b->AddRef();
    EXPECT_EQ(0, level->DeleteFromWorldList(b));
    EXPECT_EQ(1, b->GetRefCount());
    EXPECT_EQ(nullptr, b->GetNext());
    // The neighbours are joined across the gap, and `b` no longer points into the list.
    EXPECT_EQ(c, a->GetNext());
    EXPECT_EQ(-1, level->DeleteFromWorldList(b));
    EXPECT_EQ(-1, level->DeleteFromWorldList(nullptr));
    b->Release();
    // An object with a destruction routine is handed to it.
    g_Destroyed = 0;
    // The routine drops the level's reference, which is the last, so `a` must not be used after
    // the deletion.
    a->SetDestructionProc(&CountingDestroy);
    EXPECT_EQ(0, level->DeleteFromWorldList(a));
    EXPECT_EQ(1, g_Destroyed);
    // Removing the head moves it on to the next object, which is `c` now that `b` has gone.
    EXPECT_EQ(c, level->GetFirstWorldObject());

    // A checkpoint kept in the list also leaves the checkpoints.
    auto* overhead = new CTxCheckpoint(255);
    overhead->SetName("Overhead View");
    level->AddWorldObject(overhead, 0);
    ASSERT_EQ(overhead, level->GetOverheadCamera());
    // Links the checkpoint by hand behind `c`. Its own link is cleared first so that the list ends
    // with it.
    overhead->SetNext(nullptr);
    c->SetNext(overhead);
    overhead->AddRef(); // the list's
    EXPECT_EQ(0, level->DeleteFromWorldList(overhead));
    EXPECT_EQ(nullptr, level->GetOverheadCamera());
    EXPECT_EQ(nullptr, level->GetCheckpoint(255));
    // Three references were held: the test's, the one from filing and the one added for the list.
    // The deletion must give back the last two, leaving only the test's.
    EXPECT_EQ(1, overhead->GetRefCount());
    overhead->Release();

    // Emptying the head hands the chain to the caller.
    level->SetWorldObjectListHead(nullptr);
    CTxWorldObjectIterator iterator;
    EXPECT_EQ(nullptr, level->GetFirstObject(TX_HINT_WORLD_OBJECT, iterator));
    c->Release();
    outside->Release();
}
