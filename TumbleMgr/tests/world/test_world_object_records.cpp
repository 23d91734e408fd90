// World object records: the object record's children byte for byte and in order, reading it back
// with ReadWorldObjectChunk (and the records it drops), the volume children's rules, the replay
// record written and read back, the checksum and the collision copy.
#include <cstring>
#include <string>
#include <vector>

#include "TxChunkSet.h"
#include "TxProperty.h"
#include "TxScript.h"
#include "TxStream.h"
#include "TxVariant.h"
#include "TxVolume.h"
#include "tx_test_support.h"
#include "world/world_fixture.h"

namespace
{

// One direct child of a record. The data of a child that itself holds records stays as raw bytes,
// since parsing goes one level deep.
struct Child
{
    std::uint32_t tag;
    std::string name;
    // In the records built here 7 goes with nested records, 9 with NUL-terminated text and 3 with
    // a four-byte word, apart from the cases that shorten the word on purpose.
    std::uint8_t type;
    Bytes data;
};

// Copies the four bytes instead of casting the pointer because offsets are often unaligned: after
// the name "Plank" the first child starts at byte 15. The copy takes the host's byte order, so it
// reads little-endian words on a little-endian host. The caller keeps at + 4 within the bytes.
std::uint32_t LE32At(const Bytes& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// The header of a whole record and its direct children.
struct Parsed
{
    std::uint32_t tag = 0;
    std::string name;
    std::vector<Child> children;
};

// Walks a record laid out as size word, tag word, NUL-terminated name, type byte and data. The
// record must be whole and its size words right, because they alone drive the walk.
Parsed Parse(const Bytes& record)
{
    Parsed out;
    out.tag = LE32At(record, 4);
    out.name = reinterpret_cast<const char*>(record.data() + 8);
    // The 2 covers the name's NUL and the type byte. With the name "A" the children begin at 8 + 1
    // + 2 = 11.
    std::size_t at = 8 + out.name.size() + 2;
    // Ten bytes is the smallest child, one with an empty name and no data, so fewer bytes than
    // that end the walk.
    while (at + 10 <= record.size())
    {
        const std::uint32_t size = LE32At(record, at);
        Child child;
        child.tag = LE32At(record, at + 4);
        child.name = reinterpret_cast<const char*>(record.data() + at + 8);
        const std::size_t header = 8 + child.name.size() + 2;
        // The type byte is the last of the header: for an unnamed child the header is 10 bytes,
        // the type sits at offset 9 and the data starts at 10.
        child.type = record[at + header - 1];
        child.data.assign(record.begin() + static_cast<long>(at + header),
                          record.begin() + static_cast<long>(at + size));
        out.children.push_back(child);
        // The size word counts the header too, so adding it to the child's start lands on the next
        // child.
        at += size;
    }
    return out;
}

// Returns a copy, so the bytes stay usable after the chunk set has gone, as Saved() needs for its
// local set.
Bytes RawOf(const CTxChunkSet& set)
{
    const auto* raw = static_cast<const std::uint8_t*>(set.GetRawChunk());
    return Bytes(raw, raw + set.GetTotalSize());
}

// The first record of a plain sequence.
Bytes FirstRecord(const CTxChunkSet& sequence)
{
    // The leading size word spans the whole record, header included, so it is also the record's
    // length. The sequence must hold at least one record.
    Bytes all = RawOf(sequence);
    return Bytes(all.begin(), all.begin() + LE32At(all, 0));
}

Bytes Floats(std::initializer_list<float> values)
{
    Bytes out(values.size() * 4);
    std::memcpy(out.data(), values.begin(), out.size());
    return out;
}

// A length below 64 cuts the matrix short, which is how the 63-byte case is made. A longer one
// leaves zeros after the sixteen floats.
Bytes MatrixBytes(const float* m, std::size_t length = 64)
{
    Bytes out(length, 0);
    std::memcpy(out.data(), m, std::min<std::size_t>(length, 64));
    return out;
}

// Keeps the order of the children, so one comparison checks both which children were written and
// their sequence.
std::vector<std::uint32_t> Tags(const Parsed& parsed)
{
    std::vector<std::uint32_t> tags;
    for (const Child& child : parsed.children)
        tags.push_back(child.tag);
    return tags;
}

// A level that hands out one group by id and notes what is filed into it.
class FilingSet : public RecordingSet
{
public:
    // Only id 7 is known; other ids give null. The group is a member of the level and dies with
    // it, so objects must be out of it by then.
    CTxWorldObjectGroup* GetGroupByID(long id) override { return id == group.GetID() ? &group : nullptr; }
    // Stores the bare pointer and takes no reference, so a filed object is still the test's to
    // release through Keep().
    void AddWorldObject(CTxWorldObject* object, int) override { filed.push_back(object); }
    CTxWorldObjectGroup group{7, "Crane"};
    std::vector<CTxWorldObject*> filed;
};

} // namespace

class RecordTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        level = new FilingSet();
    }

    void TearDown() override
    {
        // Objects go before the level because they may still point at it or at its group.
        for (CTxWorldObject* object : owned)
            object->Release();
        level->Release();
        WorldTest::TearDown();
    }

    // Hands the object to TearDown(), which releases it once, so an object must be kept only once.
    // Null passes through unrecorded, which lets Read() return it for a dropped record.
    CTxWorldObject* Keep(CTxWorldObject* object)
    {
        if (object != nullptr)
            owned.push_back(object);
        return object;
    }

    // Reads the first record of the bytes, followed by a sentinel the reader must leave alone.
    CTxWorldObject* Read(const Bytes& record, CZelVModel* model = nullptr, ZELDWORD* position = nullptr)
    {
        Bytes bytes = record;
        const Bytes sentinel = Record(0x12345678u, "after", 3, LE32(1));
        bytes.insert(bytes.end(), sentinel.begin(), sentinel.end());
        CTxMemoryStream stream(bytes.data(), static_cast<ZELDWORD>(bytes.size()), 0);
        // The reader expects a stream whose record header has already been consumed, so the header
        // is read here first.
        EXPECT_NE(0u, stream.ReadChunkHeader());
        // With the header read, the bytes processed so far plus the record's data size give the
        // absolute position where the record ends.
        const ZELDWORD end = stream.GetTotalBytesProcessed() + stream.GetInputChunkDataSize();
        CTxWorldObject* object = ReadWorldObjectChunk(level, model, &stream, end, 0);
        // Less than the record's size is allowed, since the reader may give up on a record early.
        // More would mean it had eaten into the sentinel.
        EXPECT_LE(stream.GetTotalBytesProcessed(), record.size());
        if (position != nullptr)
            *position = stream.GetTotalBytesProcessed();
        return Keep(object);
    }

    Bytes Saved(CTxWorldObject& object)
    {
        CTxChunkSet sequence;
        object.Save(&sequence);
        return FirstRecord(sequence);
    }

    FilingSet* level = nullptr;
    std::vector<CTxWorldObject*> owned;
};

TEST_F(RecordTest, BareObjectWritesTreeBodyTypeMatrixAndBoundsInOrder)
{
    CTxWorldObject* object = Keep(new CTxWorldObject());
    object->SetName("Plank");
    object->CTxObject::SetProperty("Colour", CTxVariant("red"));
    float m[16];
    Translation(1, 2, 3, m);
    object->SetMatrix(m, 0);
    object->SetBounds(-1, -2, -3, 4, 5, 6);

    const Parsed record = Parse(Saved(*object));
    EXPECT_EQ(TX_CHUNK_WORLD_OBJECT, record.tag);
    EXPECT_EQ("Plank", record.name);
    // The whole list is compared, so an extra child fails the test as well as a missing or
    // misplaced one.
    ASSERT_EQ((std::vector<std::uint32_t>{TX_CHUNK_PROPERTY_TREE, TX_CHUNK_BODY_TYPE, TX_CHUNK_OBJECT_MATRIX,
                                          TX_CHUNK_OBJECT_BOUNDS}),
              Tags(record));
    EXPECT_EQ(7, record.children[0].type);
    EXPECT_EQ(3, record.children[1].type);
    EXPECT_EQ(LE32(static_cast<std::uint32_t>(object->GetPhysicsBodyType())), record.children[1].data);
    EXPECT_EQ(4, record.children[2].type);
    EXPECT_EQ(MatrixBytes(object->GetMatrix()), record.children[2].data);
    EXPECT_EQ(4, record.children[3].type);
    // The bounds are six floats, the low corner and then the high one, 24 bytes in all.
    EXPECT_EQ(Floats({-1, -2, -3, 4, 5, 6}), record.children[3].data);
}

TEST_F(RecordTest, ScriptsComeFirstGroupsAreNamedAndVolumesPrecedeTheFixedChildren)
{
    CTxWorldObject* object = Keep(new CTxWorldObject());
    object->SetName("Lift");
    object->CTxObject::SetProperty("Speed", CTxVariant(2.0f));
    object->AddLuaScript("Intro")->SetContent("function OnAction() end");
    object->SetGroup(&level->group, 1);
    object->AddPhysicsVolume(new CTxBoxVolume(object));
    object->AddPhysicsVolume(new CTxCylinderVolume(object));

    const Parsed record = Parse(Saved(*object));
    // Neither matrix nor bounds was set on this object, yet both children are still expected, as
    // is the body type.
    ASSERT_EQ((std::vector<std::uint32_t>{TX_CHUNK_SCRIPT_RECORD, TX_CHUNK_PROPERTY_TREE, TX_CHUNK_GROUP_ID,
                                          TX_CHUNK_BOX_VOLUME, TX_CHUNK_CYLINDER_VOLUME, TX_CHUNK_BODY_TYPE,
                                          TX_CHUNK_OBJECT_MATRIX, TX_CHUNK_OBJECT_BOUNDS}),
              Tags(record));
    EXPECT_EQ("Intro", record.children[0].name);
    // The group child carries the group's name in its header and the id in its data. The id is
    // what GetGroupByID() takes when the record is read.
    EXPECT_EQ("Crane", record.children[2].name);
    EXPECT_EQ(LE32(7), record.children[2].data);
    // Leaves the group while the level that holds it still exists.
    object->SetGroup(nullptr, 1);
}

TEST_F(RecordTest, ReadingBackGivesWhatWasSaved)
{
    CTxWorldObject* object = Keep(new CTxWorldObject());
    object->SetName("Lift");
    object->CTxObject::SetProperty("Speed", CTxVariant(2.0f));
    object->AddLuaScript("Intro")->SetContent("function OnAction() end");
    object->SetGroup(&level->group, 1);
    float m[16];
    Translation(4, 5, 6, m);
    object->SetMatrix(m, 0);
    // These bounds centre on (2, 2, 2). The reader recomputes bounds centred on the origin, so a
    // centre elsewhere is needed for them to come back unchanged.
    object->SetBounds(1, 1, 1, 3, 3, 3);
    auto* box = new CTxBoxVolume(object);
    float local[16];
    Translation(0, 1, 0, local);
    box->SetMatrix(local, 0);
    object->AddPhysicsVolume(box);
    object->AddPhysicsVolume(new CTxSphereVolume(object, 4));
    // Saved while the object is still in the group, so that the record carries the group id. Only
    // afterwards does the object leave it.
    const Bytes saved = Saved(*object);
    object->SetGroup(nullptr, 1);

    CTxWorldObject* read = Read(saved);
    ASSERT_NE(nullptr, read);
    EXPECT_STREQ("Lift", read->GetName());
    ASSERT_NE(nullptr, read->CTxObject::GetProperty("Speed"));
    EXPECT_FLOAT_EQ(2.0f, read->CTxObject::GetProperty("Speed")->GetFloat());
    EXPECT_TRUE(Near(m, read->GetMatrix()));
    VTriple lo, hi;
    read->GetBounds(lo, hi);
    EXPECT_FLOAT_EQ(1.0f, lo.x);
    EXPECT_FLOAT_EQ(3.0f, hi.z);
    ASSERT_EQ(1, read->GetLuaScriptCount());
    EXPECT_STREQ("Intro", read->GetLuaScript(0)->GetName());
    EXPECT_STREQ("function OnAction() end", read->GetLuaScript(0)->GetContent());
    EXPECT_EQ(&level->group, read->GetGroup());
    ASSERT_EQ(2, read->GetPhysicsVolumeCount());
    EXPECT_NE(nullptr, dynamic_cast<CTxBoxVolume*>(read->GetPhysicsVolume(0)));
    EXPECT_TRUE(Near(local, read->GetPhysicsVolume(0)->GetMatrix()));
    auto* sphere = dynamic_cast<CTxSphereVolume*>(read->GetPhysicsVolume(1));
    ASSERT_NE(nullptr, sphere);
    // Tied to the constant and not to the 4 given to the constructor above.
    EXPECT_EQ(kTxSphereVolumeDetail, sphere->GetDetail());
    EXPECT_EQ(read->GetWorld(), level);
    // Reading files the object into the level exactly once.
    ASSERT_EQ(1u, level->filed.size());
    EXPECT_EQ(read, level->filed[0]);
    // Saving the read object again gives the same bytes.
    EXPECT_EQ(saved, Saved(*read));
    read->SetGroup(nullptr, 1);
}

TEST_F(RecordTest, TheReaderDropsRecordsItCannotTake)
{
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Builds a nested script record in which only the file name varies. Adding 1 to the size takes
    // the terminating NUL along with the text.
    auto scriptRecord = [](const std::string& file)
    {
        return Record(TX_CHUNK_SCRIPT_RECORD, "", 7,
                      Join({Record(0xC0000201u, "", 3, LE32(1)),
                            Record(0xC0000203u, "", 9, Bytes(file.c_str(), file.c_str() + file.size() + 1)),
                            Record(0xC0000204u, "", 9, Bytes{'_', 'T', 0}), Record(0xC0000206u, "", 9, Bytes{0})}));
    };
    // A well-formed 64-byte matrix that goes with the damaged parts, so that a record is dropped
    // for the reason its case names and not for a bad matrix.
    const Bytes matrix = Record(TX_CHUNK_OBJECT_MATRIX, "", 4, MatrixBytes(identity));
    struct Case
    {
        const char* what;
        Bytes record;
    };
    // A matrix of the wrong size drops the record, but a missing one does not by itself: the
    // polygon volume test reads records that have none. The last case is dropped with no children
    // at all.
    const Case cases[] = {
        {"matrix of 63 bytes",
         Record(TX_CHUNK_WORLD_OBJECT, "A", 7, Record(TX_CHUNK_OBJECT_MATRIX, "", 4, MatrixBytes(identity, 63)))},
        {"foreign module", Record(TX_CHUNK_WORLD_OBJECT, "A", 7, Join({scriptRecord("other.dll"), matrix}))},
        {"core module naming no kind",
         Record(TX_CHUNK_WORLD_OBJECT, "A", 7, Join({scriptRecord("TumbleMgr.DLL"), matrix}))},
        {"script of another type",
         Record(TX_CHUNK_WORLD_OBJECT, "A", 7,
                Join({Record(TX_CHUNK_SCRIPT_RECORD, "", 7, Record(0xC0000201u, "", 3, LE32(5))), matrix}))},
        {"damaged property tree",
         Record(TX_CHUNK_WORLD_OBJECT, "A", 7,
                Join({Record(TX_CHUNK_PROPERTY_TREE, "", 7, Record(0x99u, "", 3, LE32(0))), matrix}))},
        {"another record tag", Record(0x80000104u, "A", 7, matrix)},
        {"no children", Record(TX_CHUNK_WORLD_OBJECT, "A", 7)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Read() also checks here that giving up on a record did not run past its end.
        EXPECT_EQ(nullptr, Read(c.record));
    }
    // Filing must come after the checks, or the level would be left holding an object that was
    // dropped.
    EXPECT_TRUE(level->filed.empty());
}

TEST_F(RecordTest, ReadingTidiesTheObject)
{
    // The translation sits in elements 12 to 14, so this matrix moves the object by 9 along x.
    const float shifted[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 9, 0, 0, 1};
    // The tree is written from a throwaway object, so the property bytes have the real format and
    // the record can still name properties that reading should remove.
    const Bytes tree = []
    {
        CTxObject source;
        source.SetProperty("Invisible", CTxVariant(1L));
        source.SetProperty("_MaterialName", CTxVariant("wood"));
        source.SetProperty("Kept", CTxVariant(1L));
        return WriteTree(source);
    }();
    struct Case
    {
        const char* what;
        Bytes bounds;
        float expectedMinX; // the stored bounds stay unless their centre is the origin
    };
    // Corners at -1 and 1 average to 0, so those bounds are recomputed from the "Block" part and
    // give a low x of 0, even though the matrix shifts x by 9. Corners at 2 and 4 average to 3, so
    // they stay and the low x remains 2.
    const Case cases[] = {
        {"bounds about the origin are recomputed", Floats({-1, -1, -1, 1, 1, 1}), 0.0f},
        {"bounds elsewhere stay", Floats({2, 2, 2, 4, 4, 4}), 2.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CZelVModel* model = ModelWithParts({"Block"});
        // The record bears the same name as the model's part. The last bounds child has five
        // floats, 20 bytes where 24 are needed; taking it would put the low x at 7.
        const Bytes record = Record(TX_CHUNK_WORLD_OBJECT, "Block", 7,
                                    Join({tree, Record(TX_CHUNK_OBJECT_MATRIX, "", 4, MatrixBytes(shifted)),
                                          Record(TX_CHUNK_OBJECT_BOUNDS, "", 4, c.bounds),
                                          // a bounds record of the wrong size is skipped
                                          Record(TX_CHUNK_OBJECT_BOUNDS, "", 4, Floats({7, 7, 7, 8, 8}))}));
        CTxWorldObject* read = Read(record, model);
        ASSERT_NE(nullptr, read);
        EXPECT_EQ(nullptr, read->CTxObject::GetProperty("Invisible"));
        EXPECT_EQ(nullptr, read->CTxObject::GetProperty("_MaterialName"));
        EXPECT_NE(nullptr, read->CTxObject::GetProperty("Kept"));
        VTriple lo, hi;
        read->GetBounds(lo, hi);
        EXPECT_FLOAT_EQ(c.expectedMinX, lo.x);
        // The stored matrix is copied as it is, after filing.
        EXPECT_TRUE(Near(shifted, read->GetMatrix()));
        EXPECT_EQ(model, read->GetModel());
        // The object lives until TearDown(), so it has to let go of the model before the model is
        // freed here.
        read->SetModel(nullptr, 0);
        video->gfxFreeModel(model);
    }
}

TEST_F(RecordTest, PolygonVolumeFaceRecordsFollowTheirRules)
{
    // Two triangles at right angles: two faces that no optimisation merges.
    void* model = video->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr);
    std::vector<TXVtx3> v = {{{0, 0, 0}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}},
                             {{1, 0, 0}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}},
                             {{0, 1, 0}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}},
                             {{0, 0, 1}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}}};
    // The first triangle lies in the plane z = 0 and the second in y = 0. Together they use
    // vertices 0 to 3, the range that index lists are held to.
    unsigned short triangles[6] = {0, 1, 2, 0, 3, 1};
    video->gfxAttachPolygonToModel(model, TXPOLY_TRIANGLES, 4, v.data(), 6, triangles, "Ramp", nullptr);
    auto faceIndex = [](std::uint32_t i) { return Record(TX_CHUNK_VOLUME_FACE_INDEX, "", 3, LE32(i)); };
    // The list is packed as 16-bit words with no count, so the reader has to work out the number
    // of indices from the data size.
    auto indexList = [](std::initializer_list<std::uint16_t> list)
    {
        Bytes data(list.size() * 2);
        std::memcpy(data.data(), list.begin(), data.size());
        return Record(TX_CHUNK_VOLUME_FACE, "", 4, data);
    };
    struct Case
    {
        const char* what;
        Bytes children;
        std::uint32_t faces;
    };
    // The two faces have indices 0 and 1, so an index of 2 is already past the end and wipes what
    // was gathered. A refused list costs only itself: 40 is beyond the four vertices, and the face
    // added before it stays. Seven bytes give three whole indices, 1, 3 and 2, with one byte left
    // over, so that list still adds its triangle and the count is 2.
    const Case cases[] = {
        {"two faces by index", Join({faceIndex(0), faceIndex(1)}), 2},
        {"an index at the face count clears every face", Join({faceIndex(0), faceIndex(1), faceIndex(2)}), 0},
        {"an index word of the wrong size is skipped",
         Join({faceIndex(0), Record(TX_CHUNK_VOLUME_FACE_INDEX, "", 3, Bytes{9, 9})}), 1},
        {"an index list inside the partition is added", Join({faceIndex(0), indexList({1, 3, 2})}), 2},
        {"an index list past the partition is refused", Join({faceIndex(0), indexList({1, 3, 40})}), 1},
        {"an odd byte of an index list is ignored",
         Join({faceIndex(0), Record(TX_CHUNK_VOLUME_FACE, "", 4, Bytes{1, 0, 3, 0, 2, 0, 7})}), 2},
        {"a partition id selects the partition",
         Join({faceIndex(0), Record(TX_CHUNK_VOLUME_PARTITION, "", 3, LE32(0)), indexList({1, 3, 2})}), 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Bytes record = Record(TX_CHUNK_WORLD_OBJECT, "Ramp", 7, Record(TX_CHUNK_POLY_VOLUME, "", 7, c.children));
        CTxWorldObject* read = Read(record, static_cast<CZelVModel*>(model));
        ASSERT_NE(nullptr, read);
        ASSERT_EQ(1, read->GetPhysicsVolumeCount());
        auto* polygon = dynamic_cast<CTxPolyVolume*>(read->GetPhysicsVolume(0));
        ASSERT_NE(nullptr, polygon);
        EXPECT_EQ(c.faces, polygon->GetCollisionFaceCount());
        // The model is shared by all the cases and freed after the loop, so each object drops its
        // volumes and its model pointer before then.
        read->DeleteAllPhysicsVolumes();
        read->SetModel(nullptr, 0);
    }
    video->gfxFreeModel(model);
}

TEST_F(RecordTest, ReplayRecordIsWrittenOnlyWithATrackAndReadsBack)
{
    CTxWorldObject* object = Keep(PlacedObject("Ball"));
    object->BeginSimOrientationTracking();
    // Tracking starts with the stamp of where the object stands.
    ASSERT_EQ(1, object->GetSimOrientationStampCount());
    float m[16];

    CTxChunkSet none;
    object->SaveReplayData(&none, 3.0f);
    // The starting stamp alone is not a track worth saving, so nothing is written, not even an
    // empty record.
    EXPECT_EQ(0u, none.GetTotalSize());

    Translation(2, 0, 0, m);
    object->AddSimOrientationBlock(1.0f, m);
    Translation(3, 0, 0, m);
    object->AddSimOrientationBlock(1.5f, m);
    ASSERT_EQ(3, object->GetSimOrientationStampCount());
    float now[16];
    // The object now stands at x = 7 while its last block says 3, so the final stamp shows which
    // of the two was saved.
    Translation(7, 0, 0, now);
    object->SetMatrix(now, 0);
    object->SetVisible(0, 0);
    static_cast<FakeBody*>(object->GetPhysicsBody())->velocity = VTriple{0, -1, 0};

    CTxChunkSet sequence;
    object->SaveReplayData(&sequence, 3.0f);
    const Bytes saved = FirstRecord(sequence);
    const Parsed record = Parse(saved);
    EXPECT_EQ(TX_CHUNK_REPLAY, record.tag);
    EXPECT_EQ("Ball", record.name);
    ASSERT_EQ((std::vector<std::uint32_t>{TX_CHUNK_REPLAY_STAMPS, TX_CHUNK_REPLAY_VELOCITY, TX_CHUNK_REPLAY_VISIBLE,
                                          TX_CHUNK_REPLAY_RAYS}),
              Tags(record));
    const Bytes& stamps = record.children[0].data;
    // Three stamps were recorded and saving adds one for the current pose at the time passed in,
    // which makes four. Each is a time and a matrix: 4 + 64 = 68 bytes.
    ASSERT_EQ(4u * 68u, stamps.size());
    float last[17];
    // The fourth stamp starts at byte 3 * 68 = 204. Its first float is the time and the other
    // sixteen are the matrix.
    std::memcpy(last, stamps.data() + 3 * 68, 68);
    EXPECT_FLOAT_EQ(3.0f, last[0]);
    EXPECT_TRUE(Near(now, last + 1));
    EXPECT_EQ(LE32(0), record.children[2].data);

    // The target's name differs from the one in the record, so loading does not depend on a
    // matching name.
    CTxWorldObject* target = Keep(PlacedObject("Ball2"));
    target->BeginSimOrientationTracking();
    CTxMemoryStream stream(saved.data(), static_cast<ZELDWORD>(saved.size()), 0);
    ASSERT_NE(0u, stream.ReadChunkHeader());
    // The end is a position in the stream, header included. It equals the full size because this
    // stream holds a single record.
    target->LoadReplayData(&stream, static_cast<ZELDWORD>(saved.size()));
    EXPECT_EQ(static_cast<ZELDWORD>(saved.size()), stream.GetTotalBytesProcessed());
    // The track's own first stamp, then the four read.
    EXPECT_EQ(5, target->GetSimOrientationStampCount());
    // Loading also moves the object to the saved pose and does not merely fill its track.
    EXPECT_TRUE(Near(now, target->GetMatrix()));
    EXPECT_EQ(0, target->GetVisible());
    EXPECT_FLOAT_EQ(-1.0f, static_cast<FakeBody*>(target->GetPhysicsBody())->velocity.y);
}

TEST_F(RecordTest, ReplayReaderSkipsChildrenOfTheWrongSize)
{
    CTxWorldObject* target = Keep(PlacedObject("Ball"));
    target->BeginSimOrientationTracking();
    // One byte short of a single 68-byte stamp.
    Bytes partial(67, 0);
    // The lambda returns void, as ASSERT_NE requires. A failed assertion leaves only the lambda,
    // and the test carries on after the call.
    auto load = [&](const Bytes& record)
    {
        CTxMemoryStream stream(record.data(), static_cast<ZELDWORD>(record.size()), 0);
        ASSERT_NE(0u, stream.ReadChunkHeader());
        target->LoadReplayData(&stream, static_cast<ZELDWORD>(record.size()));
        // A skipped child still has to be consumed, or whatever followed the record would be read
        // from the wrong place.
        EXPECT_EQ(static_cast<ZELDWORD>(record.size()), stream.GetTotalBytesProcessed());
    };
    // Two floats are too few for a velocity and two bytes too few for the visible flag. The body
    // child has the right size, and its value of 1 leaves the body in place.
    load(Record(
        TX_CHUNK_REPLAY, "Ball", 7,
        Join({Record(TX_CHUNK_REPLAY_STAMPS, "", 6, partial), Record(TX_CHUNK_REPLAY_VELOCITY, "", 4, Floats({1, 2})),
              Record(TX_CHUNK_REPLAY_VISIBLE, "", 8, Bytes{0, 0}), Record(TX_CHUNK_REPLAY_BODY, "", 8, LE32(1))})));
    // Only the stamp made when tracking began is there, so no part of a stamp was taken.
    EXPECT_EQ(1, target->GetSimOrientationStampCount());
    EXPECT_EQ(1, target->GetVisible());
    ASSERT_NE(nullptr, target->GetPhysicsBody());
    EXPECT_FLOAT_EQ(0.0f, static_cast<FakeBody*>(target->GetPhysicsBody())->velocity.x);
    EXPECT_EQ(0, physics->bodiesDestroyed);
    // A disabled body in the saved game: the level destroys it.
    load(Record(TX_CHUNK_REPLAY, "Ball", 7, Record(TX_CHUNK_REPLAY_BODY, "", 8, LE32(0))));
    EXPECT_EQ(nullptr, target->GetPhysicsBody());
    EXPECT_EQ(1, physics->bodiesDestroyed);
}

TEST_F(RecordTest, DominoReplayRecordIsUnnamedAndStartsWithItsId)
{
    // Fixes the id at a known number, so the test can look for 42 in the record.
    class Numbered : public CTxWorldObject
    {
    public:
        std::int32_t GetID() const override { return 42; }
    };
    auto* domino = new Numbered();
    Keep(domino);
    domino->SetName("D1");
    domino->SetHint(TX_HINT_DOMINO);
    domino->SetWorld(set);
    domino->BeginSimOrientationTracking();
    // Both blocks hold the same pose. With the starting stamp they make a track long enough for a
    // record to be written.
    domino->AddSimOrientationBlock(0.1f, kIdentity);
    domino->AddSimOrientationBlock(0.2f, kIdentity);
    CTxChunkSet sequence;
    domino->SaveReplayData(&sequence, 1.0f);
    const Parsed record = Parse(FirstRecord(sequence));
    // The name "D1" is left out even though it was set; the id child that comes first identifies
    // the domino instead.
    EXPECT_EQ("", record.name);
    ASSERT_FALSE(record.children.empty());
    EXPECT_EQ(TX_CHUNK_DOMINO_ID, record.children[0].tag);
    EXPECT_EQ(LE32(42), record.children[0].data);
}

TEST_F(RecordTest, ChecksumFollowsPropertiesInNameOrderThenTheMatrix)
{
    CTxWorldObject* a = Keep(new CTxWorldObject());
    CTxWorldObject* b = Keep(new CTxWorldObject());
    a->CTxObject::SetProperty("Alpha", CTxVariant(1L));
    a->CTxObject::SetProperty("Beta", CTxVariant("x"));
    // The same two properties in the opposite order. Equal sums show that the order of setting
    // them has no effect.
    b->CTxObject::SetProperty("Beta", CTxVariant("x"));
    b->CTxObject::SetProperty("Alpha", CTxVariant(1L));
    ZELDWORD sumA = 0, sumB = 0;
    a->GetChecksum(sumA);
    b->GetChecksum(sumB);
    EXPECT_EQ(sumA, sumB);
    float m[16];
    Translation(0, 0, 1, m);
    // Only the matrix differs from now on, so a changed sum must come from it.
    b->SetMatrix(m, 0);
    // The sum is passed by reference, so it goes back to zero to give this call the same start as
    // the others.
    sumB = 0;
    b->GetChecksum(sumB);
    EXPECT_NE(sumA, sumB);
}

TEST_F(RecordTest, CopyCollisionInfoReplacesTheTargetsVolumes)
{
    CTxWorldObject* source = Keep(PlacedObject("Src"));
    CTxWorldObject* target = Keep(PlacedObject("Dst"));
    source->AddPhysicsVolume(new CTxBoxVolume(source));
    source->AddPhysicsVolume(new CTxCylinderVolume(source));
    // A volume of a third kind, so a leftover would show up in the count as well as in the types.
    target->AddPhysicsVolume(new CTxSphereVolume(target, 12));
    source->CopyCollisionInfo(target);
    ASSERT_EQ(2, target->GetPhysicsVolumeCount());
    EXPECT_NE(nullptr, dynamic_cast<CTxBoxVolume*>(target->GetPhysicsVolume(0)));
    EXPECT_NE(nullptr, dynamic_cast<CTxCylinderVolume*>(target->GetPhysicsVolume(1)));
    // The volumes must name their new owner. Along with the source's unchanged count, this shows
    // that they were duplicated and not moved or shared.
    EXPECT_EQ(target, target->GetPhysicsVolume(0)->GetWorldObject());
    EXPECT_EQ(2, source->GetPhysicsVolumeCount());
}

TEST_F(RecordTest, CopyMakesAPlainObjectWithTheStateScriptsPartAndVolumes)
{
    CTxWorldObject* source = Keep(PlacedObject("Arm"));
    source->CTxObject::SetProperty("Speed", CTxVariant(3.0f));
    source->AddLuaScript("Wave")->SetContent("x = 1");
    float m[16];
    Translation(1, 2, 3, m);
    source->SetMatrix(m, 0);
    source->SetVisible(0, 0);
    source->AddPhysicsVolume(new CTxBoxVolume(source));

    CTxObject* made = nullptr;
    source->Copy(&made);
    // The caller owns the copy, so it is kept for release like the others.
    auto* copy = Keep(dynamic_cast<CTxWorldObject*>(made));
    ASSERT_NE(nullptr, copy);
    EXPECT_STREQ("Arm", copy->GetName());
    EXPECT_FLOAT_EQ(3.0f, copy->CTxObject::GetProperty("Speed")->GetFloat());
    EXPECT_TRUE(Near(m, copy->GetMatrix()));
    EXPECT_EQ(0, copy->GetVisible());
    ASSERT_EQ(1, copy->GetLuaScriptCount());
    // A separate script object with equal content, so editing one object's script leaves the
    // other's alone.
    EXPECT_NE(source->GetLuaScript(0), copy->GetLuaScript(0));
    EXPECT_STREQ("x = 1", copy->GetLuaScript(0)->GetContent());
    ASSERT_NE(nullptr, copy->GetModel());
    // The copy gets a model of its own, so it does not depend on how long the source's model
    // lives.
    EXPECT_NE(source->GetModel(), copy->GetModel());
    EXPECT_NE(nullptr, copy->GetOwnSubdivision());
    ASSERT_EQ(1, copy->GetPhysicsVolumeCount());
    EXPECT_EQ(copy, copy->GetPhysicsVolume(0)->GetWorldObject());
    // A body is not copied, although placed objects such as the source have one.
    EXPECT_EQ(nullptr, copy->GetPhysicsBody());

    // A copy the factory cannot make leaves the target pointer alone; a null address does nothing.
    source->SetScriptConstructorName("_TumbleMgr_ScriptCreate");
    CTxObject* none = nullptr;
    source->Copy(&none);
    EXPECT_EQ(nullptr, none);
    source->Copy(nullptr);
}

TEST_F(RecordTest, VolumeListEdits)
{
    // A level that answers the request for volumes with one box and notes the flag it was given.
    // The initial -1 tells "not called" apart from a flag that was passed on.
    class VolumeLevel : public RecordingSet
    {
    public:
        void GeneratePhysicsVolumes(CTxWorldObject* object, int flag) override
        {
            object->AddPhysicsVolume(new CTxBoxVolume(object));
            lastFlag = flag;
        }
        int lastFlag = -1;
    };
    auto* volumeLevel = new VolumeLevel();
    CTxWorldObject* object = Keep(new CTxWorldObject());
    auto* box = new CTxBoxVolume(object);
    auto* sphere = new CTxSphereVolume(object, 12);
    object->AddPhysicsVolume(box);
    object->AddPhysicsVolume(sphere);
    object->AddPhysicsVolume(nullptr);
    EXPECT_EQ(2, object->GetPhysicsVolumeCount());
    // An index at the count or below zero gives null, so callers may probe past either end of the
    // list.
    EXPECT_EQ(nullptr, object->GetPhysicsVolume(2));
    EXPECT_EQ(nullptr, object->GetPhysicsVolume(-1));
    object->DeletePhysicsVolume(box);
    ASSERT_EQ(1, object->GetPhysicsVolumeCount());
    // The list closes up after a deletion: the sphere moves from index 1 to index 0.
    EXPECT_EQ(sphere, object->GetPhysicsVolume(0));
    // Without a level the object keeps no volumes; with one the level builds them.
    object->GeneratePhysicsVolumes(1);
    EXPECT_EQ(0, object->GetPhysicsVolumeCount());
    object->SetWorld(volumeLevel);
    object->GeneratePhysicsVolumes(1);
    // The old volumes were cleared by the earlier call, so this one is the box the level added.
    EXPECT_EQ(1, object->GetPhysicsVolumeCount());
    EXPECT_EQ(1, volumeLevel->lastFlag);
    // The object points at this local level, so it is released first. Taking it off the list,
    // where it is the last entry, keeps TearDown() from releasing it again.
    object->Release();
    owned.pop_back();
    volumeLevel->Release();
}
