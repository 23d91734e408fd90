// The concrete level's side of the level file: its camera points read back exactly (keys, the
// overhead view, markers, ids, scripts, properties; a child of the wrong size fails the load; a
// point the reader places itself ends as an aimed one given the same matrix), its
// lights travel with the world model, and the level's file operations (loading from a path, linked
// files and the objects loaded from them, the load's records, an imported model).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "TxCheckpoint.h"
#include "TxChunkSet.h"
#include "TxDominoSet.h"
#include "TxLevelFile.h"
#include "TxLight.h"
#include "TxRecords.h"
#include "TxRegistry.h"
#include "TxStockAssets.h"
#include "TxVariant.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "level_file_fixture.h"
#include "zelVFace.h"
#include "zelVLight.h"
#include "zelVModel.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVertexBuffer.h"
#include "zelVVtx3List_Partition.h"
#include "zelVVtx3List_PartitionVertices.h"

namespace
{

// A camera frame turned by angle about y and rolled by roll about z, at the position.
std::vector<float> Frame(float angle, float roll, VTriple at)
{
    // Matrices here keep one axis per row and the translation in elements 12 to 14. With both
    // angles 0 the axes are the identity; a quarter turn of angle swings the z row from (0, 0, 1)
    // to (1, 0, 0). The z row has no roll term, so roll never moves it.
    const float c = std::cos(angle), s = std::sin(angle), cr = std::cos(roll), sr = std::sin(roll);
    // Rows: x, y, z axes (roll about z, then the turn about y), translation last.
    return {c * cr, sr, -s * cr, 0, -c * sr, cr, s * sr, 0, s, 0, c, 0, at.x, at.y, at.z, 1};
}

// One child to be written into a hand-made point record. The size is what gets written, whether or
// not it suits the tag, which is how a record with a 60-byte matrix is made.
struct Child
{
    ZELDWORD tag;
    ZELDWORD size;
    TXVarType type;
};

// Each test gets a fresh fixture object. The console and the video module are members, so they
// exist before SetUp starts the core and outlive TearDown, which shuts the core down. The helpers
// turn a level into bytes and back, and hand out raw pointers that the test must give to
// TumbleMgr_DestroyObject.
class CameraRecordsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The console goes in right after the core is started and before any load, so the lines
        // and records of the test's loads can be counted.
        TumbleMgr_Init();
        TumbleMgr_AddConsole(console.Get());
        load = FindLoad();
        // A fatal failure in SetUp makes googletest skip the test's body, so no test calls through
        // a null load. TearDown still runs.
        ASSERT_NE(load, nullptr);
    }
    // Tests destroy their own levels first; the core goes here, while the console and the video
    // module it was given still live.
    void TearDown() override
    {
        TumbleMgr_DestroyParrotModels();
        TumbleMgr_Destroy();
    }

    // A load given no stream and no size yields a new level. EXPECT is used because ASSERT needs a
    // function returning void, so the level may come back null and callers check it again.
    CDominoSet* NewLevel()
    {
        auto* level = dynamic_cast<CDominoSet*>(static_cast<CTxObject*>(load(nullptr, 0, nullptr, 0)));
        EXPECT_NE(level, nullptr);
        return level;
    }

    // Writes the level into a memory stream and copies the written bytes out, because the stream's
    // buffer is not to be used once the stream goes out of scope at the return.
    std::vector<std::uint8_t> Save(CTxBasicDominoSet* level)
    {
        CTxMemoryStream stream(0);
        EXPECT_EQ(0, TxSaveDominoSet(level, &stream));
        const auto* bytes = static_cast<const std::uint8_t*>(stream.GetBasePointer());
        return std::vector<std::uint8_t>(bytes, bytes + stream.GetTotalBytesProcessed());
    }

    // Reads a level from bytes, with the length given both to the stream and to the load. Null
    // means the load failed or gave something other than a CDominoSet; nothing is expected here,
    // since some tests want the failure.
    CDominoSet* Load(const std::vector<std::uint8_t>& bytes)
    {
        CTxMemoryStream stream(bytes.data(), static_cast<ZELDWORD>(bytes.size()), 0);
        return dynamic_cast<CDominoSet*>(load(&stream, static_cast<ZELDWORD>(bytes.size()), nullptr, 0));
    }

    // A copy of the sixteen floats, so it can still be compared after the object's level is
    // destroyed.
    static std::vector<float> MatrixOf(const CTxWorldObject* object)
    {
        return std::vector<float>(object->GetMatrix(), object->GetMatrix() + 16);
    }

    // The objects of exactly that hint, in the level's order.
    static std::vector<CTxWorldObject*> Objects(CDominoSet* level, std::uint32_t hint)
    {
        std::vector<CTxWorldObject*> found;
        CTxWorldObjectIterator iterator;
        // The hint given to the walk is not relied on to be exact: an object is kept only when its
        // own hint equals the one asked for.
        for (CTxWorldObject* object = level->GetFirstObject(hint, iterator); object != nullptr;
             object = level->GetNextObject(iterator))
            if (object->GetHint() == hint)
                found.push_back(object);
        return found;
    }

    // Declared before the video module, so it is built first and destroyed last, and its receiver
    // stays valid while the module is taken down.
    LevelConsole console;
    HeadlessVideo headless;
    LoadFunction load = nullptr;
};

// A camera frame pitched by angle about x (looking down for a positive angle), at the position.
std::vector<float> Pitched(float angle, VTriple at)
{
    // The z row tips below the horizon as the angle grows: at 0.6 it is about (0, -0.56, 0.83), so
    // a line along it from a height of 30 meets y = 0 after about 53 units, well short of 100.
    const float c = std::cos(angle), s = std::sin(angle);
    return {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, at.x, at.y, at.z, 1};
}

// The bits of the floats, appended: equal states compare equal bit for bit.
void AppendBits(std::vector<std::uint32_t>& to, const float* values, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        std::uint32_t bits = 0;
        // Copying the bytes keeps the exact pattern without breaking the aliasing rules. Compared
        // this way 0.0 and -0.0 differ, where a float comparison would call them equal.
        std::memcpy(&bits, &values[i], sizeof bits);
        to.push_back(bits);
    }
}

// Everything an object's placement decides: its matrix and bounds, and for each part of its model
// in the model's order, each partition's matrices, drawn vertices and normals and face planes.
std::vector<std::uint32_t> PlacementOf(CTxWorldObject* object)
{
    // One flat list, with no marks between the parts: two placements are equal when the same
    // values come in the same order, and a different number of partitions, faces or vertices shows
    // as a different length.
    std::vector<std::uint32_t> state;
    AppendBits(state, object->GetMatrix(), 16);
    VTriple bounds[2];
    object->GetBounds(bounds[0], bounds[1]);
    // Reads both corners as six floats in a row, which relies on VTriple being three packed
    // floats.
    AppendBits(state, &bounds[0].x, 6);
    CZelVModel* model = object->GetModel();
    // The function returns a value, so it can't stop with ASSERT. A missing model is reported, and
    // the loop below is then skipped, leaving just the matrix and bounds in the list.
    EXPECT_NE(model, nullptr) << object->GetName();
    for (CZelVSubdivisionInfo* part = model != nullptr ? model->GetFirstSubdivision() : nullptr; part != nullptr;
         part = part->GetNext())
        for (ZELDWORD p = 0; p < part->GetPartitionCount(); ++p)
        {
            CZelVVtx3List_Partition* partition = part->GetPartition(p);
            AppendBits(state, partition->GetMatrix(), 16);
            AppendBits(state, partition->GetNormalMatrix(), 16);
            // The four plane values of each face are taken too, so planes left behind by a move
            // show up even when the matrices agree.
            for (ZELDWORD f = 0; f < partition->GetFaceCount(); ++f)
                AppendBits(state, &partition->GetFace(f)->GetPlane().a, 4);
            // A read lock on the partition's vertices, held by the view until the end of this pass
            // of the loop.
            CZelVVtx3List_PartitionVertices view(partition, CZelVVertexBuffer::kLockRead);
            // Without vertices two placements could match while saying nothing about the drawn
            // shape, so an empty partition counts as a failure.
            EXPECT_NE(view.GetCount(), 0u) << object->GetName();
            if (view.GetPositions() != nullptr)
                AppendBits(state, &view.GetPositions()[0].x, 3 * std::size_t(view.GetCount()));
            if (view.GetNormals() != nullptr)
                AppendBits(state, &view.GetNormals()[0].x, 3 * std::size_t(view.GetCount()));
        }
    return state;
}

// The root's children as (tag, name), in file order.
std::vector<std::pair<std::uint32_t, std::string>> RootChildren(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::pair<std::uint32_t, std::string>> children;
    // Skips the root's own size and tag, four bytes each. For a root named "Bare" the name's NUL
    // is found at 12, and the first child starts at 14.
    std::size_t at = 8;
    while (at < bytes.size() && bytes[at] != 0)
        ++at;
    at += 2; // the name's NUL and the value type
    // Ten bytes are the least a record can take: size 4, tag 4, the NUL of an empty name and the
    // value type. Fewer bytes left means there is no further child.
    while (at + 10 <= bytes.size())
    {
        std::uint32_t size = 0;
        std::uint32_t tag = 0;
        std::memcpy(&size, bytes.data() + at, 4);
        std::memcpy(&tag, bytes.data() + at + 4, 4);
        // A size below the smallest record can't be stepped over; with a size of 0 the walk would
        // never move on.
        if (size < 10)
            break;
        children.emplace_back(tag, reinterpret_cast<const char*>(bytes.data() + at + 8));
        // A record's size counts its header and everything nested in it, so one step passes over
        // the grandchildren and lands on the next child of the root.
        at += size;
    }
    return children;
}

} // namespace

// Makes one level holding all the kinds of camera point, notes what they look like, saves and
// destroys it, checks the order of the records in the bytes, then reads them back and compares
// with the notes.
TEST_F(CameraRecordsTest, CameraPointsReadBackExactlyInTheFilesOrder)
{
    CDominoSet* level = NewLevel();
    ASSERT_NE(level, nullptr);
    const std::vector<float> frames[8] = {
        Frame(0.5f, 0.25f, {10, 20, -30}), Frame(-1.0f, 0.0f, {1, 2, 3}),   Frame(2.0f, 0.1f, {0, 90, 0}),
        Frame(0.3f, -0.2f, {-5, 6, 7}),    Frame(1.2f, 0.4f, {40, 1, 1}),   Frame(0.0f, 0.0f, {8, 8, 8}),
        Frame(3.0f, 0.0f, {-8, 8, -8}),    Frame(-0.7f, 0.3f, {12, -4, 2}),
    };
    // Made out of key order: the file keeps checkpoints in ascending key order.
    CTxCheckpoint* c = level->AddCheckpoint('C', frames[0].data());
    CTxCheckpoint* a = level->AddCheckpoint('A', frames[1].data());
    level->SetOverheadCameraMatrix(frames[2].data());
    ASSERT_TRUE(c != nullptr && a != nullptr && level->GetOverheadCamera() != nullptr);
    // Moves the marker away from where making the checkpoint put it, so the file has to carry it.
    // The camera's matrix is noted further down, after this, so whatever the move does to the
    // camera is part of what must come back.
    a->GetCheckpointCenter()->SetCenter(VTriple{1, 2, 60});
    // This property is what FindRescueCamera is expected to go by once the level is read back.
    a->SetProperty("RescueCam", CTxVariant(1L));
    ASSERT_NE(nullptr, a->AddLuaScript("WatchTheRamp"));
    CTxObjective* objective = level->AddObjective("Topple all", frames[3].data());
    CTxHint* hint = level->AddHint("Look left", frames[4].data());
    ASSERT_TRUE(objective != nullptr && hint != nullptr);
    // A hint has a second marker besides the checkpoint centre that all these points share; it
    // gets its own position and its own check.
    hint->GetHintCenter()->SetCenter(VTriple{7, 8, 9});
    CTxFlyByPoint* first = level->AddFlyByPoint(frames[5].data());
    CTxFlyByPoint* second = level->AddFlyByPoint(frames[6].data());
    CTxFlyByPoint* chase = level->AddChasePoint(frames[7].data());
    ASSERT_TRUE(first != nullptr && second != nullptr && chase != nullptr);
    // Renamed, so the file must give back the chosen name and not one made from the kind and id.
    second->SetName("Swoop");
    second->SetProperty("ImmediateCameraJump", CTxVariant(1));

    // What the file must give back, by name.
    struct Expected
    {
        std::string name;
        std::vector<float> matrix;
        VTriple centre;
    };
    // Names, matrices and centres are copied, not kept as pointers, because the level is destroyed
    // before they are compared.
    std::vector<Expected> expected;
    for (CTxCheckpoint* point :
         {a, c, level->GetOverheadCamera(), static_cast<CTxCheckpoint*>(objective), static_cast<CTxCheckpoint*>(hint),
          static_cast<CTxCheckpoint*>(first), static_cast<CTxCheckpoint*>(second), static_cast<CTxCheckpoint*>(chase)})
        expected.push_back({point->GetName(), MatrixOf(point), point->GetCheckpointCenterVertex()});
    // Noted apart from the list above, which has room for the checkpoint centre but not for a
    // hint's second marker.
    const std::vector<float> hintCentre = MatrixOf(hint->GetHintCenter());
    const std::string objectiveName = objective->GetName();
    const std::string hintName = hint->GetName();
    const std::string firstName = first->GetName();
    const std::string chaseName = chase->GetName();

    const std::vector<std::uint8_t> bytes = Save(level);
    // Destroyed before the bytes are read, so the two levels never exist side by side.
    TumbleMgr_DestroyObject(level);

    // The root holds other children as well; just the five kinds of camera record are kept, in the
    // order met.
    std::vector<std::pair<std::uint32_t, std::string>> points;
    for (const auto& child : RootChildren(bytes))
        if (child.first == TX_CHUNK_LEVEL_CHECKPOINT || child.first == TX_CHUNK_LEVEL_OBJECTIVE ||
            child.first == TX_CHUNK_LEVEL_HINT || child.first == TX_CHUNK_LEVEL_FLYBY ||
            child.first == TX_CHUNK_LEVEL_CHASE)
            points.push_back(child);
    // C was made before A, yet A must come first. The overhead view follows the lettered
    // checkpoints, then come the objective, the hint, the fly-by points in the order they were
    // added, and the chase point.
    const std::vector<std::pair<std::uint32_t, std::string>> order = {
        {TX_CHUNK_LEVEL_CHECKPOINT, "Camera A"},
        {TX_CHUNK_LEVEL_CHECKPOINT, "Camera C"},
        {TX_CHUNK_LEVEL_CHECKPOINT, "Overhead View"},
        {TX_CHUNK_LEVEL_OBJECTIVE, objectiveName},
        {TX_CHUNK_LEVEL_HINT, hintName},
        {TX_CHUNK_LEVEL_FLYBY, firstName},
        {TX_CHUNK_LEVEL_FLYBY, "Swoop"},
        {TX_CHUNK_LEVEL_CHASE, chaseName},
    };
    EXPECT_EQ(order, points);

    // Cleared so that the count of error lines below belongs to this load alone.
    console.Clear();
    CDominoSet* read = Load(bytes);
    ASSERT_NE(read, nullptr) << console.Dump();
    EXPECT_EQ(0, console.Count(TX_MSG_ERROR, "Level file '")) << console.Dump();
    // Camera A, Camera C and the overhead view. The objective, hint, fly-by and chase points
    // derive from CTxCheckpoint too but are not in this count.
    ASSERT_EQ(3u, read->GetCheckpointCount());
    ASSERT_NE(nullptr, read->GetOverheadCamera());
    EXPECT_EQ(TX_CHECKPOINT_KEY_OVERHEAD, read->GetOverheadCamera()->GetKey());
    for (const Expected& point : expected)
    {
        // All hint bits are set because the eight points looked up by name are of different kinds.
        CTxWorldObject* object = read->GetObject(point.name.c_str(), nullptr, 0xFFFFFFFFu);
        ASSERT_NE(object, nullptr) << point.name;
        auto* camera = dynamic_cast<CTxCheckpoint*>(object);
        ASSERT_NE(camera, nullptr) << point.name;
        // The matrix must match float for float, while the marker's centre is allowed a thousandth
        // on each axis.
        EXPECT_EQ(point.matrix, MatrixOf(camera)) << point.name;
        const VTriple centre = camera->GetCheckpointCenterVertex();
        EXPECT_NEAR(point.centre.x, centre.x, 1e-3f) << point.name;
        EXPECT_NEAR(point.centre.y, centre.y, 1e-3f) << point.name;
        EXPECT_NEAR(point.centre.z, centre.z, 1e-3f) << point.name;
    }
    auto* readA = dynamic_cast<CTxCheckpoint*>(read->GetObject("Camera A", nullptr, TX_HINT_CHECKPOINT));
    ASSERT_NE(readA, nullptr);
    EXPECT_EQ('A', readA->GetKey());
    // Compares pointers: the rescue camera must be this very checkpoint, which shows that the
    // property set before the save still works after the load.
    EXPECT_EQ(readA, read->FindRescueCamera());
    ASSERT_EQ(1, readA->GetLuaScriptCount());
    EXPECT_STREQ("WatchTheRamp", readA->GetLuaScript(0)->GetName());

    ASSERT_EQ(1u, read->GetObjectives().GetSize());
    EXPECT_STREQ("Topple all", read->GetObjectives()[0]->GetProperty("Description")->GetString());
    ASSERT_EQ(1u, read->GetHints().GetSize());
    auto* readHint = dynamic_cast<CTxHint*>(read->GetHints()[0]);
    ASSERT_NE(readHint, nullptr);
    EXPECT_STREQ("Look left", readHint->GetSummaryInfo().GetString());
    // Compared exactly and as a whole matrix, unlike the checkpoint centres above, which are
    // compared by position.
    EXPECT_EQ(hintCentre, MatrixOf(readHint->GetHintCenter()));

    ASSERT_EQ(2u, read->GetFlyByPoints().GetSize());
    ASSERT_EQ(1u, read->GetChasePoints().GetSize());
    auto* readFirst = dynamic_cast<CTxFlyByPoint*>(read->GetFlyByPoints()[0]);
    auto* readSecond = dynamic_cast<CTxFlyByPoint*>(read->GetFlyByPoints()[1]);
    auto* readChase = dynamic_cast<CTxFlyByPoint*>(read->GetChasePoints()[0]);
    ASSERT_TRUE(readFirst != nullptr && readSecond != nullptr && readChase != nullptr);
    // Fly-by and chase points count their ids separately: the two fly-by points have 1 and 2, and
    // the lone chase point has 1 again.
    EXPECT_EQ(1, readFirst->GetID());
    EXPECT_EQ(2, readSecond->GetID());
    // The property was set by name before the save; here it is read through the point's own
    // getter.
    EXPECT_EQ(1, readSecond->GetDoImmediateCameraJump());
    EXPECT_EQ(1, readChase->GetID());
    // Both kinds are CTxFlyByPoint objects, so the cast can't tell them apart and the hint has to.
    EXPECT_EQ(TX_HINT_CHASE_POINT, readChase->GetHint());
    // Reading the points spends no ids: the counters are the file's.
    EXPECT_EQ(3, read->GetIDCounter(TX_CHUNK_LEVEL_FLYBY_ID));
    // One chase point took id 1, so the next is 2, just as two fly-by points leave their counter
    // at 3.
    EXPECT_EQ(2, read->GetIDCounter(TX_CHUNK_LEVEL_CHASE_ID));
    // The next checkpoint a level editor adds takes the first free key.
    EXPECT_EQ('B', read->GetNextFreeCheckpointKey());
    TumbleMgr_DestroyObject(read);
}

// The reader makes each camera point without its last re-aim at the marker, since it sets the
// stored matrix next: the point's matrix, bounds and model, and its markers, must then be what an
// aimed point given the same matrix has, bit for bit. Before the matrix is set the two differ, so
// the aim left out is real work.
TEST_F(CameraRecordsTest, APointPlacedByTheReaderEndsAsAnAimedOne)
{
    using Aim = CDominoSet::ENewPointAim;
    using Maker = CTxCheckpoint* (*)(CDominoSet*, const float*, Aim);
    // Lambdas that capture nothing convert to plain function pointers, so five calls with
    // different arguments and return types fit one table. Each passes on the aim it is given; the
    // key, description and summary are fixed.
    const struct
    {
        const char* kind;
        Maker make;
    } kinds[] = {
        {"checkpoint", [](CDominoSet* l, const float* m, Aim a) { return l->AddCheckpoint('B', m, a); }},
        {"objective",
         [](CDominoSet* l, const float* m, Aim a) -> CTxCheckpoint* { return l->AddObjective("Goal", m, a); }},
        {"hint", [](CDominoSet* l, const float* m, Aim a) -> CTxCheckpoint* { return l->AddHint("Look", m, a); }},
        {"fly-by", [](CDominoSet* l, const float* m, Aim a) -> CTxCheckpoint* { return l->AddFlyByPoint(m, a); }},
        {"chase", [](CDominoSet* l, const float* m, Aim a) -> CTxCheckpoint* { return l->AddChasePoint(m, a); }},
    };
    // Looking level (the marker stays 100 ahead), down (it drops to the ground) and turned.
    const std::vector<float> frames[] = {Frame(0.7f, 0.2f, {3, 12, -40}), Pitched(0.6f, {-10, 30, 5}),
                                         Frame(-2.1f, -0.3f, {25, 4, 18})};
    const VTriple storedCentre{4, 1, 9};
    const float storedHintCentre[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -6, 2, 11, 1};
    // Five kinds by three frames, so fifteen pairs of points are compared, each pair in new
    // levels.
    for (const auto& kind : kinds)
        for (const std::vector<float>& frame : frames)
        {
            SCOPED_TRACE(kind.kind);
            // One level per point, so each point is the first of its kind where it lives and
            // neither can affect the other.
            CDominoSet* aimed = NewLevel();
            CDominoSet* placed = NewLevel();
            ASSERT_TRUE(aimed != nullptr && placed != nullptr);
            CTxCheckpoint* points[2] = {kind.make(aimed, frame.data(), Aim::AimAtCentre),
                                        kind.make(placed, frame.data(), Aim::PlacedByCaller)};
            ASSERT_TRUE(points[0] != nullptr && points[1] != nullptr);
            EXPECT_NE(PlacementOf(points[0]), PlacementOf(points[1]));
            // The markers already agree here: leaving out the last aim changes the point, not
            // where its marker is put.
            EXPECT_EQ(PlacementOf(points[0]->GetCheckpointCenter()), PlacementOf(points[1]->GetCheckpointCenter()));
            // As the reader goes on: the stored matrix, then the stored markers.
            for (CTxCheckpoint* point : points)
            {
                // The loading flag is raised round the whole placement and lowered after it, for
                // both points alike, so the pair differs just in how it was made.
                point->SetLoadingFlag(1);
                point->SetMatrix_Raw(frame.data(), 1);
                CTxCheckpointCenter* centre = point->GetCheckpointCenter();
                // Percolation is off while the marker moves and on again straight after, and the
                // matrix is set before either marker. Keep this sequence in step with the
                // reader's, or the comparison says nothing about a real load.
                centre->SetPercolateTransforms(0);
                centre->SetCenter(storedCentre);
                centre->SetPercolateTransforms(1);
                // The cast gives null for the other four kinds, which have no hint marker to
                // place.
                if (auto* hint = dynamic_cast<CTxHint*>(point))
                    hint->GetHintCenter()->SetMatrix(storedHintCentre, 1);
                point->SetLoadingFlag(0);
            }
            EXPECT_EQ(PlacementOf(points[0]), PlacementOf(points[1]));
            EXPECT_EQ(PlacementOf(points[0]->GetCheckpointCenter()), PlacementOf(points[1]->GetCheckpointCenter()));
            if (auto* hint = dynamic_cast<CTxHint*>(points[0]))
            {
                EXPECT_EQ(PlacementOf(hint->GetHintCenter()),
                          PlacementOf(dynamic_cast<CTxHint*>(points[1])->GetHintCenter()));
            }
            TumbleMgr_DestroyObject(aimed);
            TumbleMgr_DestroyObject(placed);
        }
}

// Hand-made records: a matrix, key, centre or hint centre of another size, a key before its
// matrix or a fly-by point's matrix before its id fails the whole load; children that need a point
// not made yet and children nobody reads are passed over.
TEST_F(CameraRecordsTest, ChildrenOfTheWrongSizeFailTheLoad)
{
    constexpr ZELDWORD M = TX_CHUNK_CAMERA_MATRIX, K = TX_CHUNK_CAMERA_KEY, C = TX_CHUNK_CAMERA_CENTRE,
                       H = TX_CHUNK_CAMERA_HINT_CENTRE, I = TX_CHUNK_CAMERA_POINT_ID;
    // One hand-made file: the record's tag, its children in file order, and whether the load must
    // succeed. The text names the case in a failure's message.
    struct Case
    {
        const char* what;
        ZELDWORD tag;
        std::vector<Child> children;
        bool loads;
        std::uint32_t hint; // the kind counted when it loads
        ZELDWORD count;
    };
    // Cases that must fail leave the hint and count at 0, as nothing is counted after a failed
    // load. Two cases load with a child out of place: the objective whose centre comes too early
    // still appears, and the one without a matrix yields no object, hence its count of 0.
    const Case cases[] = {
        {"a whole checkpoint",
         TX_CHUNK_LEVEL_CHECKPOINT,
         {{M, 64, TXVAR_FLOAT}, {K, 1, TXVAR_CHAR}, {C, 12, TXVAR_FLOAT}},
         true,
         0x100,
         1},
        {"a matrix of 60 bytes", TX_CHUNK_LEVEL_CHECKPOINT, {{M, 60, TXVAR_FLOAT}, {K, 1, TXVAR_CHAR}}, false, 0, 0},
        {"a key of 2 bytes", TX_CHUNK_LEVEL_CHECKPOINT, {{M, 64, TXVAR_FLOAT}, {K, 2, TXVAR_CHAR}}, false, 0, 0},
        {"a centre of 8 bytes",
         TX_CHUNK_LEVEL_CHECKPOINT,
         {{M, 64, TXVAR_FLOAT}, {K, 1, TXVAR_CHAR}, {C, 8, TXVAR_FLOAT}},
         false,
         0,
         0},
        {"a key before the matrix", TX_CHUNK_LEVEL_CHECKPOINT, {{K, 1, TXVAR_CHAR}, {M, 64, TXVAR_FLOAT}}, false, 0, 0},
        {"an objective's centre of 16 bytes",
         TX_CHUNK_LEVEL_OBJECTIVE,
         {{M, 64, TXVAR_FLOAT}, {C, 16, TXVAR_FLOAT}},
         false,
         0,
         0},
        {"an objective's centre before its matrix",
         TX_CHUNK_LEVEL_OBJECTIVE,
         {{C, 12, TXVAR_FLOAT}, {M, 64, TXVAR_FLOAT}},
         true,
         0x80000,
         1},
        {"an objective without a matrix",
         TX_CHUNK_LEVEL_OBJECTIVE,
         {{C, 12, TXVAR_FLOAT}, {0x80000999u, 3, TXVAR_BINARY}},
         true,
         0x80000,
         0},
        {"a hint centre of 60 bytes",
         TX_CHUNK_LEVEL_HINT,
         {{M, 64, TXVAR_FLOAT}, {C, 12, TXVAR_FLOAT}, {H, 60, TXVAR_FLOAT}},
         false,
         0,
         0},
        {"a whole hint",
         TX_CHUNK_LEVEL_HINT,
         {{M, 64, TXVAR_FLOAT}, {C, 12, TXVAR_FLOAT}, {H, 64, TXVAR_FLOAT}},
         true,
         0x800000,
         1},
        {"a fly-by point's matrix before its id",
         TX_CHUNK_LEVEL_FLYBY,
         {{M, 64, TXVAR_FLOAT}, {I, 4, TXVAR_LONG}},
         false,
         0,
         0},
        {"a fly-by id of 2 bytes", TX_CHUNK_LEVEL_FLYBY, {{I, 2, TXVAR_LONG}, {M, 64, TXVAR_FLOAT}}, false, 0, 0},
        {"a chase matrix of 68 bytes", TX_CHUNK_LEVEL_CHASE, {{I, 4, TXVAR_LONG}, {M, 68, TXVAR_FLOAT}}, false, 0, 0},
        {"a whole chase point",
         TX_CHUNK_LEVEL_CHASE,
         {{I, 4, TXVAR_LONG}, {M, 64, TXVAR_FLOAT}, {C, 12, TXVAR_FLOAT}},
         true,
         0x4000000,
         1},
    };
    // Data for every child: an identity matrix, key 'D', id 5 (each child takes its first bytes).
    std::vector<std::uint8_t> data(128, 0);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (const Case& test : cases)
    {
        // A new root for each case, holding a single point record, so a failure can come from no
        // other record.
        CTxChunkSet root("Made", TX_CHUNK_LEVEL_ROOT);
        CTxChunkSet record("Point", test.tag);
        for (const Child& child : test.children)
        {
            // Put back before each child, since the previous one may have changed the first byte.
            // A 12-byte centre read from here is (1, 0, 0), and the 68-byte matrix still stays
            // inside the 128-byte buffer.
            std::memcpy(data.data(), identity, sizeof(identity));
            if (child.tag == K)
                data[0] = 'D';
            if (child.tag == I)
                data[0] = 5;
            // Takes as many bytes as the case asks for, so a wrong size is written as a
            // well-formed child whose length doesn't suit its tag.
            record.Append(child.size, child.tag, "", child.type, data.data());
        }
        root.Append(&record);
        const auto* raw = static_cast<const std::uint8_t*>(root.GetRawChunk());
        // Errors from the case before must not count towards this one.
        console.Clear();
        CDominoSet* read = Load(std::vector<std::uint8_t>(raw, raw + root.GetTotalSize()));
        EXPECT_EQ(test.loads, read != nullptr) << test.what << "\n" << console.Dump();
        if (read == nullptr)
        {
            // Returning null is not enough: a refused file must also leave at least one error line
            // on the console.
            EXPECT_GE(console.Count(TX_MSG_ERROR, "Level file '"), 1) << test.what;
            continue;
        }
        EXPECT_EQ(test.count, static_cast<ZELDWORD>(Objects(read, test.hint).size())) << test.what;
        TumbleMgr_DestroyObject(read);
    }
}

// Lights live in the world model: a new level has the default light's object, a level read back
// has one object per stored light and no default beside them, and a file without a world model
// gets the default light.
TEST_F(CameraRecordsTest, LightsTravelWithTheWorldModel)
{
    // The new level brings one light of its own, so adding one makes two, and two must come back.
    CDominoSet* level = NewLevel();
    ASSERT_EQ(1u, Objects(level, 0x20).size());
    ASSERT_NE(nullptr, level->AddLight(VTriple{5, 6, 7}));
    ASSERT_EQ(2u, Objects(level, 0x20).size());
    const std::vector<std::uint8_t> bytes = Save(level);
    TumbleMgr_DestroyObject(level);

    CDominoSet* read = Load(bytes);
    ASSERT_NE(read, nullptr) << console.Dump();
    const std::vector<CTxWorldObject*> lights = Objects(read, 0x20);
    ASSERT_EQ(2u, lights.size());
    // Collected in the level's order: the default light at x = -200 first, then the added one at x
    // = 5.
    std::vector<float> xs;
    for (CTxWorldObject* object : lights)
    {
        auto* light = dynamic_cast<CTxLight*>(object);
        ASSERT_NE(light, nullptr);
        ASSERT_NE(light->GetVideoLight(), nullptr);
        xs.push_back(light->GetVideoLight()->GetPosition().x);
        // The position is held twice, in the video light and in the object's matrix, and reading
        // must set both. Element 12 is the matrix's x translation.
        EXPECT_EQ(light->GetVideoLight()->GetPosition().x, light->GetMatrix()[12]);
        EXPECT_EQ(0, std::strncmp("Light", light->GetName(), 5)) << light->GetName();
    }
    EXPECT_EQ((std::vector<float>{-200.0f, 5.0f}), xs);
    // Both names start with "Light" but must differ, so a lookup by name can tell the two apart.
    EXPECT_STRNE(lights[0]->GetName(), lights[1]->GetName());
    TumbleMgr_DestroyObject(read);

    // A root with no children at all is still a level that loads; having no world model, it must
    // end up with the default light at x = -200.
    CTxChunkSet root("Bare", TX_CHUNK_LEVEL_ROOT);
    const auto* raw = static_cast<const std::uint8_t*>(root.GetRawChunk());
    CDominoSet* bare = Load(std::vector<std::uint8_t>(raw, raw + root.GetTotalSize()));
    ASSERT_NE(bare, nullptr) << console.Dump();
    ASSERT_EQ(1u, Objects(bare, 0x20).size());
    EXPECT_EQ(-200.0f, Objects(bare, 0x20)[0]->GetMatrix()[12]);
    TumbleMgr_DestroyObject(bare);
}

TEST_F(CameraRecordsTest, ALevelLoadsFromAPathThroughThePipeline)
{
    CDominoSet* level = NewLevel();
    // Boxes one unit wide at x = 0 and x = 3, so they don't touch.
    for (int i = 0; i < 2; ++i)
        ASSERT_NE(nullptr, AddBoxDomino(*level, 3.0f * static_cast<float>(i)));
    const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 5, -20, 1};
    ASSERT_NE(nullptr, level->AddCheckpoint(0, at));
    const std::vector<std::uint8_t> bytes = Save(level);
    TumbleMgr_DestroyObject(level);
    // The process id in the name keeps test runs going on at the same time from writing over each
    // other's file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("tumblemgr_from_path_" + std::to_string(getpid()) + ".set");
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the load opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    // Made empty by the core's own factory, because here the level loads itself from a path
    // instead of coming out of the load function.
    auto* fresh = dynamic_cast<CDominoSet*>(static_cast<CTxObject*>(TumbleMgr_CreateDominoSet()));
    ASSERT_NE(fresh, nullptr);
    console.Clear();
    EXPECT_EQ(0, fresh->LoadFromFile(TX_KIND_DOMINO_SET, path.c_str(), nullptr, 0)) << console.Dump();
    // Removed as soon as the load returns: nothing below needs it, and the second load at the end
    // relies on its absence.
    std::filesystem::remove(path);
    EXPECT_EQ(1, console.Count(TX_MSG_NOTICE, "Opening file " + path.string() + " from disk"));
    EXPECT_EQ(2u, fresh->GetAllDominoCount());
    EXPECT_EQ(1u, fresh->GetCheckpointCount());
    EXPECT_STREQ(path.c_str(), fresh->GetFilePath().GetString());
    // Loading from a path that no longer exists reports -1 through the return value.
    EXPECT_EQ(-1, fresh->LoadFromFile(TX_KIND_DOMINO_SET, path.c_str(), nullptr, 0)) << "the file is gone";
    TumbleMgr_DestroyObject(fresh);
}

// The progress record is the share of the stream read (0 for a stream of no size); a failed load's
// record names no level.
TEST_F(CameraRecordsTest, TheLoadsProgressAndFailureRecords)
{
    std::uint8_t bytes[8] = {};
    CTxMemoryStream half(bytes, sizeof(bytes), 0);
    std::uint8_t into[2] = {};
    // Two of the eight bytes are read, so the share reported for this stream is 2 / 8 = 0.25,
    // which a float holds exactly.
    ASSERT_EQ(2u, half.ReadDirect(sizeof(into), into));
    CTxMemoryStream empty(bytes, 0, 0);
    CDominoSet::ReportLoadProgress(&half);
    CDominoSet::ReportLoadProgress(&empty);
    // Three calls but two records: a null stream sends nothing.
    CDominoSet::ReportLoadProgress(nullptr);
    const auto progress = console.Records(TX_CHUNK_LEVEL_PROGRESS);
    ASSERT_EQ(2u, progress.size());
    std::vector<float> values;
    for (const LevelRecord& record : progress)
    {
        EXPECT_EQ("Loading domino set...", record.name);
        float value = -1.0f;
        // Checked before the copy, so the four bytes are known to be there.
        ASSERT_EQ(sizeof(value), record.data.size());
        std::memcpy(&value, record.data.data(), sizeof(value));
        values.push_back(value);
    }
    EXPECT_EQ((std::vector<float>{0.25f, 0.0f}), values);

    CDominoSet::ReportLoadFailure();
    const auto results = console.Records(TX_CHUNK_LOAD_RESULT);
    ASSERT_EQ(1u, results.size());
    EXPECT_TRUE(results[0].data.empty());
}

namespace
{

// Says when it is destroyed.
class Watched : public CTxObject
{
public:
    explicit Watched(bool* gone) : m_pGone(gone) {}
    // The flag is written from the destructor, so the bool must outlive the object; in the test
    // below it is a local that does.
    ~Watched() override { *m_pGone = true; }

private:
    bool* m_pGone;
};

} // namespace

TEST_F(CameraRecordsTest, LinkedFileRecordsAndObjectsBelongToTheLevel)
{
    CDominoSet* level = NewLevel();
    // No path gives no record, and the count further down shows that none was made for it: four
    // calls leave two records, one for each distinct path.
    EXPECT_EQ(nullptr, level->GetLinkedFile(nullptr));
    CTxLinkedFile* first = level->GetLinkedFile("/levels/a.set");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, level->GetLinkedFile("/levels/a.set"));
    CTxLinkedFile* second = level->GetLinkedFile("/levels/b.set");
    EXPECT_NE(first, second);
    EXPECT_EQ(2u, level->GetLinkedFileRecordCount());

    bool gone = false;
    // The test never releases this object itself, so it is up to the level to let go of it; the
    // flag is checked once the level is destroyed.
    auto* object = new Watched(&gone);
    EXPECT_EQ(-1, level->AddLinkedObject(nullptr, first));
    EXPECT_EQ(0, level->AddLinkedObject(object, second));
    // A second add of the same object also returns 0, but it leaves one entry in the list and
    // keeps the source from the first add.
    EXPECT_EQ(0, level->AddLinkedObject(object, first)) << "kept once, its source unchanged";
    ASSERT_EQ(1u, level->GetLinkedObjects().size());
    EXPECT_EQ(second, object->GetLinkedFileSource());
    TumbleMgr_DestroyObject(level);
    EXPECT_TRUE(gone);
}

// An imported model's named parts become objects of one new group, each moved by the matrix; a
// model with no new parts makes no group and spends no group id, and body type 0 merges nothing.
TEST_F(CameraRecordsTest, AnImportedModelBecomesOneNewGroup)
{
    CDominoSet* level = NewLevel();
    // Builds a model with one small triangle per name given; an empty list gives a model with no
    // parts. The lambda returns a bare pointer for the test to pass on or free.
    auto makeModel = [&](std::initializer_list<const char*> parts)
    {
        void* model = headless.video->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, level);
        TXVtx3 v[3] = {{{0, 0, 0}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}},
                       {{1, 0, 0}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}},
                       {{0, 1, 0}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}}};
        unsigned short indices[3] = {0, 1, 2};
        for (const char* part : parts)
            headless.video->gfxAttachPolygonToModel(model, TXPOLY_TRIANGLES, 3, v, 3, indices, part, nullptr);
        return static_cast<CZelVModel*>(model);
    };
    const float move[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 0, 0, 1};

    CZelVModel* refused = makeModel({"Rock"});
    EXPECT_EQ(nullptr, level->ImportMesh(refused, 0, move));
    EXPECT_EQ(nullptr, level->GetModel()->GetSubdivision("Rock")) << "nothing merged";
    // The refused model stays with the caller, so it is freed here. Models passed with a real body
    // type are left to ImportMesh.
    headless.video->gfxFreeModel(refused);

    // With 0 the next id is looked at without being taken: the group made on the next line must
    // get this same number.
    const std::int32_t id = level->GetNewGroupID(0);
    CTxWorldObjectGroup* group = level->ImportMesh(makeModel({"Rock", "Tree"}), TX_BODY_SCENIC, move);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(id, group->GetID());
    ASSERT_EQ(2u, group->GetSize());
    for (const char* name : {"Rock", "Tree"})
    {
        CTxWorldObject* object = level->GetObject(name, nullptr, 0xFFFFFFFFu);
        ASSERT_NE(object, nullptr) << name;
        EXPECT_EQ(1, group->IsInGroup(object)) << name;
        // The matrix moves by 100 along x, and each part's object must carry that in its own
        // matrix.
        EXPECT_EQ(100.0f, object->GetMatrix()[12]) << name;
        EXPECT_EQ(TX_BODY_SCENIC, object->GetPhysicsBodyType()) << name;
    }

    // Read before and after an import with no parts; the same number both times means no id was
    // spent.
    const std::int32_t next = level->GetNewGroupID(0);
    EXPECT_EQ(nullptr, level->ImportMesh(makeModel({}), TX_BODY_SCENIC, move));
    EXPECT_EQ(next, level->GetNewGroupID(0));
    TumbleMgr_DestroyObject(level);
}

// A domino resting on nothing looks for what lies under it again; one resting on something keeps it.
TEST_F(CameraRecordsTest, ValidatingDominoesFindsWhatTheyRestOn)
{
    CDominoSet* level = NewLevel();
    // A floor at y = -1 from x = -10 to 30 and z = -10 to 60. The boxes are 2 high and centred at
    // y = 0, so their undersides lie exactly on it.
    TXVtx3 corners[4] = {{{-10, -1, -10}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}},
                         {{30, -1, -10}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}},
                         {{-10, -1, 60}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}},
                         {{30, -1, 60}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}}};
    // Two triangles sharing the edge between corners 1 and 2.
    unsigned short quad[6] = {0, 1, 2, 1, 3, 2};
    headless.video->gfxAttachPolygonToModel(level->GetModel(), TXPOLY_TRIANGLES, 4, corners, 6, quad, "Floor", nullptr);
    // Attaching the polygon adds just a part to the level's model; the object named "Floor" is
    // looked up after this call.
    level->EnsureAllModelObjects(TX_BODY_SCENIC, 0, 0);
    CTxWorldObject* floor = level->GetObject("Floor", nullptr, 0xFFFFFFFFu);
    ASSERT_NE(floor, nullptr);
    // An object with no shape given to it, so no search downwards would be expected to settle on
    // it. The test drops its own reference after adding it and goes on using the pointer, relying
    // on the level to keep it alive.
    auto* standing = new CTxWorldObject();
    standing->SetName("Shelf");
    level->AddWorldObject(standing, 0);
    standing->Release();
    CTxDomino* loose = AddBoxDomino(*level, 0.0f);
    // At x = 3 this one stands over the floor as well, so it could find the floor if it looked.
    // That it still rests on the shelf afterwards shows that an existing resting object is kept.
    CTxDomino* placed = AddBoxDomino(*level, 3.0f);
    ASSERT_TRUE(loose != nullptr && placed != nullptr);
    placed->SetRestingObject(standing);

    EXPECT_EQ(0, level->ValidateDominoes(0));
    EXPECT_EQ(floor, loose->GetRestingObject());
    EXPECT_EQ(standing, placed->GetRestingObject());
    TumbleMgr_DestroyObject(level);
}
