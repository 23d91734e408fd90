// Cords and lasers through a level file: control points keep their parent, segments their end
// points, lasers their kind, settings and placement; a segment without both end points is not
// written, and one whose end point the file does not hold is dropped when read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "TxBasicDominoSet.h"
#include "TxCords.h"
#include "TxLaser.h"
#include "TxLevelFile.h"
#include "TxPJoint.h"
#include "level_file_fixture.h"
#include "zelChunk.h"
#include "zelVModel.h"

namespace
{

// Takes a level from memory to bytes and back. A test builds a level with the static helpers,
// turns it into bytes with Save, may change those bytes, and reads them with Load, which calls the
// load function found in SetUp. The console keeps what the load logs for the tests to count, and
// levels are made, saved and released between SetUp and TearDown, while the manager is up.
class CordRecordTest : public ::testing::Test
{
protected:
    // The manager is started before the console is added and the load function is looked up. A
    // null load function is a fatal failure, so the test body is skipped, but TearDown still runs.
    void SetUp() override
    {
        TumbleMgr_Init();
        TumbleMgr_AddConsole(console.Get());
        load = FindLoad();
        ASSERT_NE(load, nullptr);
    }
    void TearDown() override { TumbleMgr_Destroy(); }

    // Copies the bytes out because the stream and its buffer end with this function. The length is
    // the count of bytes processed. A failed save is reported without stopping, since a function
    // that returns a value cannot use the ASSERT macros.
    std::vector<std::uint8_t> Save(CTxBasicDominoSet* level)
    {
        CTxMemoryStream stream(0);
        EXPECT_EQ(0, TxSaveDominoSet(level, &stream));
        const auto* bytes = static_cast<const std::uint8_t*>(stream.GetBasePointer());
        return std::vector<std::uint8_t>(bytes, bytes + stream.GetTotalBytesProcessed());
    }

    // Gives null when the load fails, so callers assert on the result before using it. The level
    // belongs to the caller, who ends it with Release.
    CTxBasicDominoSet* Load(const std::vector<std::uint8_t>& bytes)
    {
        CTxMemoryStream stream(bytes.data(), static_cast<ZELDWORD>(bytes.size()), 0);
        return static_cast<CTxBasicDominoSet*>(load(&stream, static_cast<ZELDWORD>(bytes.size()), nullptr, 0));
    }

    // Releases the creator's reference once the level has taken the object, so the returned
    // pointer is good only while the level keeps it. Name and hint are set before filing, and the
    // tests later look the object up by both.
    template <class T> static T* Filed(CTxBasicDominoSet* level, T* object, const char* name, std::uint32_t hint)
    {
        object->SetName(name);
        object->SetHint(hint);
        level->AddWorldObject(object, 0);
        object->Release();
        return object;
    }

    // The matrix keeps its translation in elements 12 to 14, so x lands in element 12. "Bottom",
    // made with x = -3, must therefore read back with -3 there.
    static CTxCordCtrlPoint* Point(CTxBasicDominoSet* level, const char* name, std::uint32_t hint, float x)
    {
        auto* point = Filed(level, new CTxCordCtrlPoint(), name, hint);
        float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, 0, 0, 1};
        point->SetMatrix(m, 0);
        return point;
    }

    // Either end may be null in memory; "Dangling" is made that way to show that such a segment is
    // left out of the file.
    static CTxCordSegment* Segment(CTxBasicDominoSet* level, const char* name, std::uint32_t hint, CTxCordCtrlPoint* a,
                                   CTxCordCtrlPoint* b)
    {
        return Filed(level, new CTxCordSegment(a, b), name, hint);
    }

    // A level with a battery, a terminal on it and a free wire point joined by a wire, a wire
    // with one end only, a pulley rope between two pulley points, and a laser.
    CTxBasicDominoSet* CordLevel()
    {
        // With no stream and a size of 0 the load function makes a new level instead of reading
        // one.
        auto* level = static_cast<CTxBasicDominoSet*>(load(nullptr, 0, nullptr, 0));
        auto* battery = Filed(level, new CTxWorldObject(), "Battery", 2);
        battery->SetProperty("CircuitPower", CTxVariant(1.0f));
        CTxCordCtrlPoint* terminal = Point(level, "Terminal", TX_HINT_WIRE_CTRL_POINT, 1);
        // The child's parent and the battery's list of wire points are set by two separate calls.
        // The read-back test asks for both directions, so both have to be restored.
        terminal->SetParentObject(battery);
        battery->AddRelatedWirePoint(terminal);
        terminal->SetProperty("Terminal", CTxVariant(1));
        CTxCordCtrlPoint* free = Point(level, "Free", TX_HINT_WIRE_CTRL_POINT, 4);
        // The point is a real one when the level is saved, so "ToGhost" is written with two ends.
        // The missing-end case arises later, when Misname changes the stored end name.
        CTxCordCtrlPoint* ghost = Point(level, "Ghost", TX_HINT_WIRE_CTRL_POINT, 8);
        Segment(level, "Wire", TX_HINT_WIRE_SEGMENT, terminal, free)->SetThickness(0.5f);
        Segment(level, "ToGhost", TX_HINT_WIRE_SEGMENT, free, ghost);
        Segment(level, "Dangling", TX_HINT_WIRE_SEGMENT, free, nullptr);
        CTxCordCtrlPoint* top = Point(level, "Top", TX_HINT_PULLEY_CTRL_POINT, 0);
        CTxCordCtrlPoint* bottom = Point(level, "Bottom", TX_HINT_PULLEY_CTRL_POINT, -3);
        Segment(level, "Rope", TX_HINT_PULLEY_ROPE_SEGMENT, top, bottom);
        auto* laser = Filed(level, new CTxLaser(), "Beam", TX_HINT_LASER_KIND);
        laser->SetProperty("MaxLength", CTxVariant(50.0f));
        // A quarter turn about y with the position (2, 3, 4): local x becomes (0, 0, -1) and local
        // z becomes (1, 0, 0). Read back, the beam direction must have z = -1 and matrix element
        // 14 must be 4.
        float m[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 2, 3, 4, 1};
        laser->SetMatrix(m, 1);
        return level;
    }

    // Points the record of that tag and name at a name the file does not hold (same length).
    static void Misname(std::vector<std::uint8_t>& bytes, std::uint32_t tag, const char* name)
    {
        // The pattern is the four tag bytes followed by the name and its closing NUL, as they
        // stand in a record after the size. The NUL keeps "Door" from matching a longer name such
        // as "DoorHinge".
        std::vector<std::uint8_t> pattern(4);
        std::memcpy(pattern.data(), &tag, 4);
        pattern.insert(pattern.end(), name, name + std::strlen(name) + 1);
        // Finds the first match only, and overwrites the letter just after the tag: "Ghost"
        // becomes "#host". The length stays the same, so no size stored in the file has to change.
        auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
        ASSERT_NE(at, bytes.end());
        *(at + 4) = '#';
    }

    LevelConsole console;
    HeadlessVideo headless;
    // Null until SetUp has found it.
    LoadFunction load = nullptr;
};

TEST_F(CordRecordTest, CordsAndLasersReadBackWithTheirRelations)
{
    CTxBasicDominoSet* level = CordLevel();
    const std::vector<std::uint8_t> bytes = Save(level);
    // Released before reading, so what the test finds afterwards was rebuilt from the bytes.
    level->Release();

    CTxBasicDominoSet* read = Load(bytes);
    ASSERT_NE(nullptr, read) << console.Dump();
    auto* battery = read->GetObject("Battery", nullptr, 2);
    auto* terminal = dynamic_cast<CTxCordCtrlPoint*>(read->GetObject("Terminal", nullptr, TX_HINT_WIRE_CTRL_POINT));
    auto* free = dynamic_cast<CTxCordCtrlPoint*>(read->GetObject("Free", nullptr, TX_HINT_WIRE_CTRL_POINT));
    auto* wire = dynamic_cast<CTxCordSegment*>(read->GetObject("Wire", nullptr, TX_HINT_WIRE_SEGMENT));
    auto* rope = dynamic_cast<CTxCordSegment*>(read->GetObject("Rope", nullptr, TX_HINT_PULLEY_ROPE_SEGMENT));
    ASSERT_NE(nullptr, battery);
    ASSERT_NE(nullptr, terminal);
    ASSERT_NE(nullptr, free);
    ASSERT_NE(nullptr, wire);
    ASSERT_NE(nullptr, rope);
    EXPECT_EQ(battery, terminal->GetParentObject());
    EXPECT_EQ(1, battery->HasRelatedWirePoints());
    EXPECT_EQ(nullptr, free->GetParentObject());
    // Reading must give each point an id of its own: -1 would mean none, and two points sharing
    // one could not be told apart by it.
    EXPECT_NE(-1, terminal->GetID());
    EXPECT_NE(terminal->GetID(), free->GetID());
    EXPECT_EQ(terminal, wire->GetEndpointA());
    EXPECT_EQ(free, wire->GetEndpointB());
    EXPECT_FLOAT_EQ(0.5f, wire->GetThickness());
    EXPECT_EQ(TX_HINT_PULLEY_ROPE_SEGMENT, rope->GetHint());
    EXPECT_STREQ("Top", rope->GetEndpointA()->GetName());
    EXPECT_FLOAT_EQ(-3.0f, rope->GetEndpointB()->GetMatrix()[12]);
    // The segment with one end was never written.
    EXPECT_EQ(nullptr, read->GetObject("Dangling", nullptr, TX_HINT_WIRE_SEGMENT));

    auto* laser = dynamic_cast<CTxLaser*>(read->GetObject("Beam", nullptr, TX_HINT_LASER_KIND));
    ASSERT_NE(nullptr, laser);
    EXPECT_FLOAT_EQ(50.0f, laser->GetMaxLength());
    EXPECT_FLOAT_EQ(-1.0f, laser->GetBeamDirection().z);
    EXPECT_FLOAT_EQ(4.0f, laser->GetMatrix()[14]);
    read->Release();
}

TEST_F(CordRecordTest, ASegmentWhoseEndPointIsMissingIsDropped)
{
    CTxBasicDominoSet* level = CordLevel();
    std::vector<std::uint8_t> bytes = Save(level);
    level->Release();
    // "ToGhost" runs from "Free" to "Ghost", so its end B record is the one that names "Ghost".
    // The point's own record keeps its name; only the segment's reference now leads nowhere.
    Misname(bytes, TX_CHUNK_CORD_END_B, "Ghost");

    CTxBasicDominoSet* read = Load(bytes);
    ASSERT_NE(nullptr, read) << console.Dump();
    EXPECT_EQ(nullptr, read->GetObject("ToGhost", nullptr, TX_HINT_WIRE_SEGMENT));
    auto* free = dynamic_cast<CTxCordCtrlPoint*>(read->GetObject("Free", nullptr, TX_HINT_WIRE_CTRL_POINT));
    ASSERT_NE(nullptr, free);
    // Only the wire to the terminal is left on the point (and the terminal's own connection,
    // when the level has joined them).
    auto* wire = read->GetObject("Wire", nullptr, TX_HINT_WIRE_SEGMENT);
    auto* terminal = dynamic_cast<CTxCordCtrlPoint*>(read->GetObject("Terminal", nullptr, TX_HINT_WIRE_CTRL_POINT));
    ASSERT_NE(nullptr, terminal);
    // Dropping the segment must also take it off the point at its good end. Before saving, "Free"
    // was an end of "ToGhost" too, and a leftover entry for it would match neither allowed
    // pointer.
    for (ZELDWORD i = 0; i < free->GetRelatedSegmentCount(); ++i)
        EXPECT_TRUE(free->GetRelatedSegment(i) == wire || free->GetRelatedSegment(i) == terminal->GetTempSegment());
    EXPECT_EQ(1, console.Count(TX_MSG_ERROR, "Level file")) << console.Dump();
    read->Release();
}

// The bytes of every record of the tag in a level file, in file order.
std::vector<std::vector<std::uint8_t>> RecordsOf(const std::vector<std::uint8_t>& bytes, std::uint32_t tag)
{
    std::vector<std::vector<std::uint8_t>> out;
    // Tries each byte offset rather than stepping from record to record, so records nested inside
    // others are found without knowing the structure. Eight bytes are needed for the size and the
    // tag.
    for (std::size_t at = 0; at + 8 <= bytes.size(); ++at)
    {
        std::uint32_t size = 0;
        std::uint32_t found = 0;
        std::memcpy(&size, &bytes[at], 4);
        std::memcpy(&found, &bytes[at + 4], 4);
        // Tag bytes can also turn up inside other data. A hit counts only when the four bytes
        // before it give a size that covers at least size and tag and ends within the file.
        if (found == tag && size >= 8 && at + size <= bytes.size())
            out.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
    }
    return out;
}

// Where the first child of each record of the tag starts, with its header.
std::vector<std::pair<std::size_t, ZelChunkHeader>> FirstChildren(const std::vector<std::uint8_t>& bytes,
                                                                  std::uint32_t tag)
{
    std::vector<std::pair<std::size_t, ZelChunkHeader>> out;
    // Ten bytes is the smallest header: size 4, tag 4, an empty name's NUL and the type byte.
    for (std::size_t at = 0; at + 10 <= bytes.size(); ++at)
    {
        ZelChunkHeader record;
        if (zelParseChunkHeader(&bytes[at], bytes.size() - at, record) != ZEL_CHUNK_OK || record.tag != tag)
            continue;
        ZelChunkHeader child;
        const std::size_t first = at + record.headerSize;
        // The child is parsed within what is left of its record, so it cannot reach into the next
        // one. Records without a readable child are left out of the result.
        if (zelParseChunkHeader(&bytes[first], record.size - record.headerSize, child) == ZEL_CHUNK_OK)
            out.emplace_back(first, child);
    }
    return out;
}

// Every cord record starts with the object's own model; the reader hands it to the object, and
// model bytes that make no model leave the object to build its mesh afresh.
TEST_F(CordRecordTest, EachCordRecordCarriesItsOwnModelFirst)
{
    CTxBasicDominoSet* level = CordLevel();
    // The free point gets a model of its own with one square part named after it.
    CTxWorldObject* point = level->GetObject("Free", nullptr, TX_HINT_WIRE_CTRL_POINT);
    ASSERT_NE(nullptr, point);
    void* own = headless.video->gfxCreateModel();
    std::vector<TXVtx3> corners = {{{0, 0, 0}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}},
                                   {{1, 0, 0}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}},
                                   {{0, 1, 0}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}},
                                   {{1, 1, 0}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}}};
    // Two triangles, 0-1-2 and 1-3-2, share the edge 1-2 and cover the unit square.
    unsigned short indices[6] = {0, 1, 2, 1, 3, 2};
    headless.video->gfxAttachPolygonToModel(own, TXPOLY_TRIANGLES, 4, corners.data(), 6, indices, "Free", nullptr);
    point->SetModel(static_cast<CZelVModel*>(own), 1);
    std::vector<std::uint8_t> bytes = Save(level);
    level->Release();
    for (std::uint32_t tag :
         {TX_CHUNK_PULLEY_CTRL_POINT, TX_CHUNK_PULLEY_ROPE_SEGMENT, TX_CHUNK_WIRE_CTRL_POINT, TX_CHUNK_WIRE_SEGMENT})
    {
        SCOPED_TRACE(tag);
        const auto children = FirstChildren(bytes, tag);
        ASSERT_FALSE(children.empty());
        for (const auto& [at, child] : children)
        {
            EXPECT_EQ(TX_CHUNK_CORD_MODEL, child.tag);
            EXPECT_EQ(0u, child.nameLength);
            EXPECT_GT(child.dataSize, 0u);
        }
    }

    CTxBasicDominoSet* read = Load(bytes);
    ASSERT_NE(nullptr, read) << console.Dump();
    auto* free = read->GetObject("Free", nullptr, TX_HINT_WIRE_CTRL_POINT);
    ASSERT_NE(nullptr, free);
    ASSERT_NE(nullptr, free->GetModel());
    EXPECT_NE(free->GetModel(), read->GetModel()) << "its own model, not the level's";
    // The part called "Free" was attached to this model before saving, so finding it shows that
    // the stored model was used.
    EXPECT_NE(nullptr, free->GetModel()->GetSubdivision("Free")) << "the model the record carries";
    read->Release();

    // Spoil every model's bytes: the cords still read, with their relations.
    for (std::uint32_t tag : {TX_CHUNK_WIRE_CTRL_POINT, TX_CHUNK_WIRE_SEGMENT})
        for (const auto& [at, child] : FirstChildren(bytes, tag))
            std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at + child.headerSize), child.dataSize, 0xA5);
    // Only the data after each child's header was overwritten, so all sizes still hold and the
    // reader can step over the spoiled models to the end point records behind them.
    read = Load(bytes);
    ASSERT_NE(nullptr, read) << console.Dump();
    auto* wire = dynamic_cast<CTxCordSegment*>(read->GetObject("Wire", nullptr, TX_HINT_WIRE_SEGMENT));
    ASSERT_NE(nullptr, wire);
    EXPECT_STREQ("Terminal", wire->GetEndpointA()->GetName());
    EXPECT_STREQ("Free", wire->GetEndpointB()->GetName());
    read->Release();
}

TEST_F(CordRecordTest, JointsReadBackByteForByte)
{
    auto* level = static_cast<CTxBasicDominoSet*>(load(nullptr, 0, nullptr, 0));
    auto* frame = Filed(level, new CTxWorldObject(), "Frame", 2);
    auto* door = Filed(level, new CTxWorldObject(), "Door", 2);
    auto* hinge = static_cast<CTxPHingeJoint*>(
        level->AddHingeJoint(frame, door, VTriple{1, 2, 3}, VTriple{0, 0, 1}, "DoorHinge"));
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
    hinge->SetMatrix(m, 1);
    // Joins the same two objects the other way round, with the door as parent, and has an empty
    // name, which comes back as "Ball and Socket".
    auto* swing = static_cast<CTxPBallAndSocketJoint*>(level->AddBallAndSocketJoint(door, frame, VTriple{0, 4, 0}, ""));
    swing->SetMaxConeAngle(0.5f);
    const std::vector<std::uint8_t> bytes = Save(level);
    level->Release();

    CTxBasicDominoSet* read = Load(bytes);
    ASSERT_NE(nullptr, read) << console.Dump();
    // Joints keep the order they were made in: the hinge is number 0, the ball and socket number
    // 1.
    ASSERT_EQ(2u, read->GetJointCount());
    auto* hingeRead = dynamic_cast<CTxPHingeJoint*>(read->GetJoint(0));
    auto* swingRead = dynamic_cast<CTxPBallAndSocketJoint*>(read->GetJoint(1));
    ASSERT_NE(nullptr, hingeRead);
    ASSERT_NE(nullptr, swingRead);
    EXPECT_STREQ("DoorHinge", hingeRead->GetName());
    EXPECT_STREQ("Frame", hingeRead->GetParentObject()->GetName());
    EXPECT_STREQ("Door", hingeRead->GetChildObject()->GetName());
    EXPECT_FLOAT_EQ(3.0f, hingeRead->GetLocalPivot().z);
    EXPECT_FLOAT_EQ(1.0f, hingeRead->GetLocalDir().z);
    EXPECT_FLOAT_EQ(8.0f, hingeRead->GetMatrix()[13]);
    EXPECT_STREQ("Ball and Socket", swingRead->GetName());
    EXPECT_FLOAT_EQ(0.5f, swingRead->GetMaxConeAngle());
    EXPECT_FLOAT_EQ(4.0f, swingRead->GetLocalPivot().y);
    // Both joints connect the same pair, so the frame must count two: it is the hinge's parent and
    // the other joint's child.
    EXPECT_EQ(1, hingeRead->GetParentObject()->GetRelatedJointCount() == 2 ? 1 : 0);
    // Written again, the joint records are the same bytes.
    const std::vector<std::uint8_t> again = Save(read);
    EXPECT_EQ(RecordsOf(bytes, TX_CHUNK_HINGE_JOINT), RecordsOf(again, TX_CHUNK_HINGE_JOINT));
    EXPECT_EQ(RecordsOf(bytes, TX_CHUNK_BALL_AND_SOCKET_JOINT), RecordsOf(again, TX_CHUNK_BALL_AND_SOCKET_JOINT));
    // Two empty lists would also compare equal; a count of one shows that there was a hinge record
    // to compare.
    EXPECT_EQ(1u, RecordsOf(again, TX_CHUNK_HINGE_JOINT).size());
    read->Release();

    // A joint whose child the file does not hold is not made.
    std::vector<std::uint8_t> misnamed = bytes;
    // "Door" is the child of the hinge alone, as the other joint has "Frame" for its child. The
    // hinge is lost and the ball and socket moves up to number 0.
    Misname(misnamed, TX_CHUNK_JOINT_CHILD, "Door");
    CTxBasicDominoSet* partial = Load(misnamed);
    ASSERT_NE(nullptr, partial);
    ASSERT_EQ(1u, partial->GetJointCount());
    EXPECT_NE(nullptr, dynamic_cast<CTxPBallAndSocketJoint*>(partial->GetJoint(0)));
    partial->Release();
}

} // namespace
