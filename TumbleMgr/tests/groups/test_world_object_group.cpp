// World object groups: membership with bounds, texts and their defaults, the matrix that places
// the members during a run, the simulation snapshot, rollback, pre-simulation properties, the
// checksum order, the replay record written and read back, the bounds drawing, and the related
// objects (joints, cord points and segments) the editor pulls into a group.
#include <cstring>
#include <string>
#include <vector>

#include "TxChunkSet.h"
#include "TxCords.h"
#include "TxPJoint.h"
#include "TxProperty.h"
#include "TxScript.h"
#include "TxStream.h"
#include "TxVariant.h"
#include "tx_test_support.h"
#include "world/world_fixture.h"
#include "zelCRC32.h"

namespace
{

// A world object that counts how often it is placed.
class CountingObject : public CTxWorldObject
{
public:
    // The count rises before the call goes on to the base, so the model part still moves. A test
    // can then tell a group that placed its members from one that only changed its own matrix.
    void SetMatrix(const float m[16], int updatePhysics) override
    {
        ++placed;
        CTxWorldObject::SetMatrix(m, updatePhysics);
    }
    int placed = 0;
};

// memcpy allows an offset that is not a multiple of four, which replay records produce because
// names of any length sit between their fields. The caller must leave four bytes from the offset
// on; nothing checks it.
std::uint32_t LE32At(const Bytes& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// Copies the bytes out, so the result stays valid after the chunk set has gone and can be compared
// whole with an expected record.
Bytes RawOf(const CTxChunkSet& set)
{
    const auto* raw = static_cast<const std::uint8_t*>(set.GetRawChunk());
    return Bytes(raw, raw + set.GetTotalSize());
}

// Builds one replay stamp as the tests expect it in the record: 4 bytes of time, then 16 floats of
// matrix, 4 + 64 = 68 bytes with no padding.
Bytes Stamp(float time, const float m[16])
{
    Bytes out(68);
    std::memcpy(out.data(), &time, 4);
    std::memcpy(out.data() + 4, m, 64);
    return out;
}

} // namespace

class GroupTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        group = new CTxWorldObjectGroup(4, "Crane");
        group->SetWorld(set);
    }
    void TearDown() override
    {
        // Members leave the group as they go.
        for (CTxWorldObject* object : objects)
            object->Release();
        // The group goes after its members, so it is still alive while they leave it, and before
        // the base tears down the level it was given.
        group->Release();
        WorldTest::TearDown();
    }
    // A member with its own unit-box model part, moved to (x, y, z) and grouped.
    CountingObject* Member(const char* name, float x, float y, float z)
    {
        // The order matters: the part is named after the object so that PartY can find it, the
        // model is there before the matrix that moves it, and grouping comes last, once the object
        // stands in its final place. Because placing it here already counts, tests compare
        // `placed` with a value they captured and not with zero.
        auto* object = new CountingObject();
        object->SetName(name);
        object->SetModel(ModelWithParts({name}), 1);
        object->SetWorld(set);
        float m[16];
        Translation(x, y, z, m);
        object->SetMatrix(m, 0);
        object->SetGroup(group, 1);
        objects.push_back(object);
        return object;
    }
    // Reads element 13, the y translation, from the model part and not from the object, so it
    // shows that a placement reached what is drawn. It relies on the part having the object's
    // name.
    float PartY(CTxWorldObject* object) { return object->GetModel()->GetMatrix(object->GetName())[13]; }

    CTxWorldObjectGroup* group = nullptr;
    // Holds the reference from each `new` in Member; TearDown releases them, so a test must not
    // release these objects itself.
    std::vector<CTxWorldObject*> objects;
};

TEST_F(GroupTest, MembershipKeepsDuplicatesOnlyWhenAddedAndZeroesTheBoundsOfAnEmptyGroup)
{
    CTxWorldObject* a = Member("A", 0, 0, 0);
    CTxWorldObject* b = Member("B", 4, 0, 0);
    // A already joined through Member, so this plain add gives the list A, B, A. EnsureElement
    // below looks first and leaves the size at 3.
    group->AddElement(a, 1);
    EXPECT_EQ(3u, group->GetSize());
    group->EnsureElement(b, 1);
    EXPECT_EQ(3u, group->GetSize());
    EXPECT_EQ(1, group->ContainsObject("B"));
    EXPECT_EQ(0, group->ContainsObject("b"));
    VTriple lo, hi;
    group->GetBounds(lo, hi);
    // The unit boxes cover x 0 to 1 for A and 4 to 5 for B, so the union runs from 0 to 5 and its
    // centre is 2.5. Once A is gone, the low side moves up to 4.
    EXPECT_EQ(0.0f, lo.x);
    EXPECT_EQ(5.0f, hi.x);
    EXPECT_FLOAT_EQ(2.5f, group->GetCenter().x);

    group->EnsureNotElement(a, 1); // both copies
    EXPECT_EQ(1u, group->GetSize());
    group->GetBounds(lo, hi);
    EXPECT_EQ(4.0f, lo.x);

    group->SelectFlat(1);
    // Removing the last member also clears the selection and zeroes the bounds, even though the
    // second argument is 0 here.
    group->RemoveElement(b, 0);
    EXPECT_EQ(0u, group->GetSize());
    EXPECT_EQ(0, group->IsSelected());
    group->GetBounds(lo, hi);
    EXPECT_EQ(0.0f, hi.x);
    // With no members a recalculation leaves stored bounds alone.
    group->SetBounds(VTriple{1, 1, 1}, VTriple{2, 2, 2});
    group->CalculateBounds();
    group->GetBounds(lo, hi);
    EXPECT_EQ(2.0f, hi.y);
    // An index past the end removes nothing.
    group->AddElement(a, 0);
    // The explicit ZELDWORD selects the overload that takes an index. A bare 0 could equally
    // convert to a null object pointer, and the call would be ambiguous.
    group->RemoveElement(ZELDWORD{5}, 1);
    EXPECT_EQ(1u, group->GetSize());
    group->RemoveElement(ZELDWORD{0}, 1);
    EXPECT_EQ(0u, group->GetSize());
}

TEST_F(GroupTest, TextsFallBackAndDefaultsCarryTheirFlagWords)
{
    // Before any property exists, the display name falls back to the group's own name, the summary
    // to an empty text, and the two button texts to fixed words.
    EXPECT_EQ(std::string("Crane"), group->GetDisplayName().GetString());
    EXPECT_EQ(std::string(""), group->GetSummaryInfo().GetString());
    EXPECT_EQ(std::string("Pick Up"), group->GetPrimaryBtnInfo().GetString());
    EXPECT_EQ(std::string("Spin"), group->GetSecondaryBtnInfo().GetString());

    group->SetDefaultProperties();
    struct Case
    {
        const char* name;
        const char* text;
        ZELDWORD flags;
    };
    // The flag word differs by property: the two empty texts carry 1, the two button texts 0. The
    // setter further down turns the button text's 0 into 1.
    for (const Case& c : {Case{"DisplayName", "", 1}, Case{"SummaryInfo", "", 1}, Case{"PrimaryBtnInfo", "Pick Up", 0},
                          Case{"SecondaryBtnInfo", "Spin", 0}})
    {
        const CTxVariant* value = group->GetProperty(c.name);
        ASSERT_NE(nullptr, value) << c.name;
        EXPECT_EQ(TXVAR_STRING, value->GetType()) << c.name;
        EXPECT_EQ(std::string(c.text), value->GetString().GetString()) << c.name;
        EXPECT_EQ(c.flags, value->GetFlags()) << c.name;
    }
    // A present but empty display name is what the group shows.
    EXPECT_EQ(std::string(""), group->GetDisplayName().GetString());

    // The setters take no pre-simulation record, even during a run.
    physics->running = 1;
    group->SetPrimaryBtnInfo("Grab");
    group->SetDisplayName("Big crane");
    EXPECT_EQ(nullptr, group->GetPreSimulationProperty("PrimaryBtnInfo"));
    EXPECT_EQ(0, group->HasPropertyChangedDuringSimulation());
    EXPECT_EQ(1u, group->GetProperty("PrimaryBtnInfo")->GetFlags());
    EXPECT_EQ(std::string("Big crane"), group->GetDisplayName().GetString());
}

TEST_F(GroupTest, MatrixPlacesMembersDuringARunAndRecallPutsEverythingBack)
{
    CountingObject* a = Member("A", 0, 0, 0);
    CountingObject* b = Member("B", 2, 0, 0);
    physics->running = 1;
    group->RememberPreSimulationState();
    VTriple preLo, preHi;
    group->GetPreSimulationBounds(preLo, preHi);
    // A covers x 0 to 1 and B 2 to 3, so the remembered high side is 3 and the true centre 1.5.
    EXPECT_EQ(3.0f, preHi.x);
    EXPECT_FLOAT_EQ(1.5f, group->GetTrueCenter().x);
    // A second snapshot is refused.
    float lift[16];
    Translation(0, 10, 0, lift);
    group->Transform(lift, 0);
    EXPECT_EQ(10.0f, PartY(a));
    EXPECT_EQ(10.0f, PartY(b));
    group->RememberPreSimulationState();
    // The group stands at y 10 when the second call comes. An identity here proves that the first
    // snapshot was kept, since an overwritten one would hold the lift.
    EXPECT_TRUE(Near(kIdentity, group->GetPreSimulationMatrix()));

    SCOPED_TRACE("recall");
    // Recall undoes the whole run in one call: the matrix, the members' places, the bounds, the
    // remembered flag and the orientation stamps.
    group->RecallPreSimulationState();
    EXPECT_TRUE(Near(kIdentity, group->GetMatrix()));
    EXPECT_EQ(0.0f, PartY(a));
    VTriple lo, hi;
    group->GetBounds(lo, hi);
    EXPECT_EQ(preHi.x, hi.x);
    EXPECT_EQ(0, group->IsPreSimulationStateRemembered());
    EXPECT_EQ(0, group->GetSimOrientationStampCount());

    // An unchanged matrix is not applied again; the bounds still return.
    group->RememberPreSimulationState();
    const int before = a->placed;
    // Bounds of plus and minus 9 are plainly wrong, so the 3 read back can only come from the
    // snapshot.
    group->SetBounds(VTriple{-9, -9, -9}, VTriple{9, 9, 9});
    group->RecallPreSimulationState();
    EXPECT_EQ(before, a->placed);
    group->GetBounds(lo, hi);
    EXPECT_EQ(preHi.x, hi.x);
}

TEST_F(GroupTest, TrueCentreIsKeptOnlyWhileTheLevelSimulates)
{
    group->SetTrueCenter(VTriple{1, 2, 3});
    EXPECT_EQ(0.0f, group->GetTrueCenter().y);
    physics->running = 1;
    group->SetTrueCenter(VTriple{1, 2, 3});
    EXPECT_EQ(2.0f, group->GetTrueCenter().y);
    // This group has no level, so its setter is ignored although the physics is running. Both
    // conditions are needed.
    auto* loose = new CTxWorldObjectGroup(9);
    loose->SetTrueCenter(VTriple{1, 2, 3});
    EXPECT_EQ(0.0f, loose->GetTrueCenter().y);
    loose->Release();
}

TEST_F(GroupTest, RollbackMovesOnlyTheGroupsMatrix)
{
    CountingObject* a = Member("A", 0, 0, 0);
    // With no stamps to go back to, the answer is -1 and not a time.
    EXPECT_EQ(-1.0f, group->RollbackTo(0.0f));
    physics->running = 1;
    group->RememberPreSimulationState(); // the first stamp at time 0
    float m[16];
    for (int step = 1; step <= 3; ++step)
    {
        // The steps stamp times 0.1, 0.2 and 0.3 with y 1, 2 and 3; with the one at time 0 that
        // makes four stamps.
        physics->elapsed = 0.1f * static_cast<float>(step);
        Translation(0, static_cast<float>(step), 0, m);
        group->SetMatrix(m, 0);
    }
    EXPECT_EQ(4, group->GetSimOrientationStampCount());
    const int placed = a->placed;
    // The call returns the time asked for, 0.25, but the matrix is the stamp from 0.2 with y 2.
    // Nothing is blended, which would have given 2.5. The matrix from before, y 3, is kept for
    // UndoRollback.
    EXPECT_FLOAT_EQ(0.25f, group->RollbackTo(0.25f));
    EXPECT_EQ(2.0f, group->GetMatrix()[13]);
    EXPECT_EQ(3.0f, group->GetPreRollbackMatrix()[13]);
    EXPECT_EQ(placed, a->placed);
    group->UndoRollback();
    EXPECT_EQ(3.0f, group->GetMatrix()[13]);
}

TEST_F(GroupTest, PropertiesChangedInARunAreRecordedOnceAndRestored)
{
    group->SetProperty("Speed", CTxVariant(2.0f));
    group->SetProperty("Speed", CTxVariant(3.0f)); // no run: no record
    EXPECT_EQ(nullptr, group->GetPreSimulationProperty("Speed"));
    physics->running = 1;
    group->SetProperty("Speed", CTxVariant(5.0f));
    // The first change in the run recorded the old value 3. This second one must not replace it
    // with 5, or recall would bring back a value from the middle of the run.
    group->SetProperty("Speed", CTxVariant(6.0f));
    // A property that did not exist before is recorded as an empty variant, which tells recall to
    // remove it and not to restore a value.
    group->SetProperty("Added", CTxVariant(1.0f));
    EXPECT_EQ(1, group->HasPropertyChangedDuringSimulation());
    ASSERT_NE(nullptr, group->GetPreSimulationProperty("Speed"));
    EXPECT_EQ(3.0f, group->GetPreSimulationProperty("Speed")->GetFloat());
    EXPECT_EQ(TXVAR_EMPTY, group->GetPreSimulationProperty("Added")->GetType());
    // The snapshot is taken when Speed is already 6, yet recall gives 3: properties return from
    // their own change records and not from the moment of the snapshot.
    group->RememberPreSimulationState();
    group->RecallPreSimulationState();
    EXPECT_EQ(3.0f, group->GetProperty("Speed")->GetFloat());
    EXPECT_EQ(nullptr, group->GetProperty("Added"));
    EXPECT_EQ(nullptr, group->GetPreSimulationProperty("Speed"));
}

TEST_F(GroupTest, ChecksumFoldsPropertiesThenMembersThenTheMatrix)
{
    CTxWorldObject* a = Member("A", 0, 0, 0);
    CTxWorldObject* b = Member("B", 1, 0, 0);
    group->SetDefaultProperties();
    // A start value other than zero shows that the checksum is carried on from what the caller
    // passes in. Each step below folds into the same variable, so any change of order changes the
    // result.
    ZELDWORD expected = 7;
    CTxObjectPropIterator properties(group);
    for (CTxProperty* p = properties.GetFirstProperty(); p != nullptr; p = properties.GetNextProperty())
        p->GetChecksum(expected);
    a->GetChecksum(expected);
    b->GetChecksum(expected);
    zelCalcBlockChecksum32(group->GetMatrix(), 64, expected);
    ZELDWORD running = 7;
    group->GetChecksum(running);
    EXPECT_EQ(expected, running);

    // The member order counts.
    group->EnsureNotElement(a, 0);
    group->AddElement(a, 0);
    ZELDWORD swapped = 7;
    group->GetChecksum(swapped);
    EXPECT_NE(expected, swapped);
}

TEST_F(GroupTest, ReplayRecordHoldsEveryStampAndThePresentAndReadsBack)
{
    Member("A", 0, 0, 0);
    CTxChunkSet none;
    group->SaveReplayData(&none, 1.0f);
    EXPECT_EQ(0u, none.GetTotalSize()); // no track
    physics->running = 1;
    group->RememberPreSimulationState();
    group->SaveReplayData(&none, 1.0f);
    EXPECT_EQ(0u, none.GetTotalSize()); // one stamp
    float m[16];
    for (int step = 1; step <= 2; ++step)
    {
        physics->elapsed = 0.1f * static_cast<float>(step);
        Translation(static_cast<float>(step), 0, 0, m);
        group->SetMatrix(m, 0);
    }
    ASSERT_EQ(3, group->GetSimOrientationStampCount());
    float now[16];
    Translation(0, 0, 7, now);
    // The time is still that of the last step, so the matrix changes without a new stamp. The save
    // must therefore add the present matrix itself.
    group->SetMatrix(now, 0); // too soon for a stamp
    ASSERT_EQ(3, group->GetSimOrientationStampCount());

    CTxChunkSet sequence;
    group->SaveReplayData(&sequence, 2.5f);
    const Bytes saved = RawOf(sequence);
    float zero[16];
    Translation(0, 0, 0, zero);
    float one[16], two[16];
    Translation(1, 0, 0, one);
    Translation(2, 0, 0, two);
    // Three stamps from the track come first, then the present matrix under the time given to the
    // save, 2.5: 4 × 68 = 272 bytes. The third time is computed as in the loop because the
    // comparison is byte for byte.
    const Bytes stamps = Join({Stamp(0.0f, zero), Stamp(0.1f, one), Stamp(0.1f * 2.0f, two), Stamp(2.5f, now)});
    EXPECT_EQ(272u, stamps.size());
    EXPECT_EQ(Record(TX_CHUNK_GROUP_REPLAY, "Crane", 7, Record(0x80000605u, "", 6, stamps)), saved);

    // A property changed in the run travels as the group's property tree.
    group->SetProperty("Speed", CTxVariant(1.0f));
    CTxChunkSet withTree;
    group->SaveReplayData(&withTree, 2.5f);
    const Bytes tree = RawOf(withTree);
    // The second child begins after the outer header (10), the name "Crane" (5), the inner header
    // (10) and the stamps (272), at byte 297. Its type value lies 4 bytes further in, at 301.
    EXPECT_EQ(0x80000126u, LE32At(tree, 10 + 5 + 10 + 272 + 4));

    SCOPED_TRACE("read back");
    auto* target = new CTxWorldObjectGroup(5, "Crane");
    CTxMemoryStream noSet(saved.data(), static_cast<ZELDWORD>(saved.size()), 0);
    // The record's header must be consumed before LoadReplayData, which reads on from there and
    // takes the record's full size as its second argument.
    ASSERT_NE(0u, noSet.ReadChunkHeader());
    target->BeginSimOrientationTracking();
    target->LoadReplayData(&noSet, static_cast<ZELDWORD>(saved.size()));
    EXPECT_EQ(0, target->GetSimOrientationStampCount()); // no level: nothing
    target->SetWorld(set);
    target->BeginSimOrientationTracking(); // one stamp of its own
    CTxMemoryStream stream(tree.data(), static_cast<ZELDWORD>(tree.size()), 0);
    ASSERT_NE(0u, stream.ReadChunkHeader());
    target->LoadReplayData(&stream, static_cast<ZELDWORD>(tree.size()));
    EXPECT_EQ(static_cast<ZELDWORD>(tree.size()), stream.GetTotalBytesProcessed());
    // Loading adds to the track and does not replace it: one stamp of its own plus the four read
    // make 5. The last one read also becomes the group's matrix.
    EXPECT_EQ(5, target->GetSimOrientationStampCount());
    EXPECT_TRUE(Near(now, target->GetMatrix()));
    ASSERT_NE(nullptr, target->GetProperty("Speed"));
    target->Release();
}

TEST_F(GroupTest, ReplayReaderTakesWholeStampsAndSkipsOtherChildren)
{
    float m[16];
    Translation(0, 3, 0, m);
    Bytes partial = Join({Stamp(0.5f, m), Stamp(0.6f, kIdentity)});
    // That leaves 98 bytes, which hold one whole stamp of 68 and a rest of 30 that must not be
    // taken for a matrix.
    partial.resize(68 + 30); // the second stamp is cut
    const Bytes record = Record(TX_CHUNK_GROUP_REPLAY, "Crane", 7,
                                Join({Record(0x80000999u, "", 3, LE32(1)), Record(0x80000605u, "", 6, partial),
                                      Record(0x80000605u, "", 6, {})}));
    group->BeginSimOrientationTracking();
    CTxMemoryStream stream(record.data(), static_cast<ZELDWORD>(record.size()), 0);
    ASSERT_NE(0u, stream.ReadChunkHeader());
    group->LoadReplayData(&stream, static_cast<ZELDWORD>(record.size()));
    // The unknown child and the cut stamp are still counted as read, so the stream ends exactly
    // behind the record, where a following one would start.
    EXPECT_EQ(static_cast<ZELDWORD>(record.size()), stream.GetTotalBytesProcessed());
    EXPECT_EQ(2, group->GetSimOrientationStampCount());
    // The y of 3 comes from the one whole stamp. Neither the cut identity stamp nor the empty
    // track after it may disturb it.
    EXPECT_EQ(3.0f, group->GetMatrix()[13]);
}

TEST_F(GroupTest, BoundsAreDrawnAsTwelveWhiteLinesHalfAUnitWider)
{
    group->DrawBounds();
    EXPECT_TRUE(video->polygons.empty());
    Member("A", 0, 0, 0);
    group->CalculateBounds();
    // Drops the calls noted so far, so the list checked next holds the second drawing alone: state
    // pushed, lighting off, one polygon, state popped.
    video->calls.clear();
    group->DrawBounds();
    EXPECT_EQ((std::vector<std::string>{"push", "lighting 0", "polygon 1", "pop"}), video->calls);
    ASSERT_EQ(1u, video->polygons.size());
    const RecordingVideo::Polygon& lines = video->polygons[0];
    ASSERT_EQ(8u, lines.vertices.size());
    // The member's box runs from 0 to 1, and half a unit on each side makes it -0.5 to 1.5.
    EXPECT_EQ(-0.5f, lines.vertices[0].pos.x);
    EXPECT_EQ(1.5f, lines.vertices[2].pos.x);
    EXPECT_EQ(1.5f, lines.vertices[6].pos.z);
    EXPECT_EQ(-1.0f, lines.vertices[3].normal.z);
    EXPECT_EQ(1.0f, lines.vertices[5].color.a);
    // Each pair of indices is one line: a loop through corners 0 to 3, a loop through 4 to 7, then
    // four lines joining the loops, 24 indices for 12 edges.
    EXPECT_EQ((std::vector<unsigned short>{0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4, 0, 4, 1, 5, 2, 6, 3, 7}),
              lines.indices);
}

TEST_F(GroupTest, ScriptsBelongToTheGroup)
{
    EXPECT_EQ(nullptr, group->AddLuaScript(static_cast<const char*>(nullptr)));
    CTxLuaScript* script = group->AddLuaScript("OnAction");
    ASSERT_NE(nullptr, script);
    EXPECT_EQ(1, group->GetLuaScriptCount());
    EXPECT_EQ(script, group->GetLuaScript(0));
    EXPECT_EQ(nullptr, group->GetLuaScript(1));
    EXPECT_EQ(nullptr, group->GetLuaScript(-1));
    group->ClearLuaScripts();
    EXPECT_EQ(0, group->GetLuaScriptCount());
    group->AddLuaScript("Kept"); // released with the group (the leak check watches)
}

TEST_F(GroupTest, ToyBoxOriginIsTheGroupsAndMembersAnswerIt)
{
    CTxWorldObject* a = Member("A", 0, 0, 0);
    EXPECT_EQ(0, group->HasValidToyBoxItemSourceGUID());
    zelGUID source{};
    // Only the last of the sixteen bytes is set, so a validity check that looked at the leading
    // bytes alone would fail here.
    reinterpret_cast<unsigned char*>(&source)[15] = 1;
    group->SetToyBoxItemSourceGUID(source);
    EXPECT_EQ(1, group->HasValidToyBoxItemSourceGUID());
    group->SetReturnedToToyBox(1);
    // The flag was set on the group and never on A, so the member must be answering through its
    // group.
    EXPECT_EQ(1, a->GetReturnedToToyBox());
    float placed[16];
    Translation(1, 2, 3, placed);
    group->SetInstantiatedFromToyBoxMatrix(placed);
    EXPECT_TRUE(Near(placed, group->GetInstantiatedFromToyBoxMatrix()));
}

TEST_F(GroupTest, AMatrixThatIsNotFiniteIsRefused)
{
    CountingObject* a = Member("A", 0, 0, 0);
    const int placed = a->placed;
    float bad[16];
    Translation(0, 1, 0, bad);
    bad[13] = std::nanf("");
    group->SetMatrix(bad, 0);
    // The NaN is taken out before the infinity goes in, so each call meets exactly one bad value:
    // SetMatrix in the translation, Transform in the rotation part.
    bad[13] = 1.0f;
    bad[5] = INFINITY;
    group->Transform(bad, 0);
    EXPECT_TRUE(Near(kIdentity, group->GetMatrix()));
    EXPECT_EQ(placed, a->placed);
}

TEST_F(GroupTest, JointsOfMembersJoinTheGroupOnce)
{
    CTxWorldObject* a = Member("A", 0, 0, 0);
    CTxWorldObject* b = Member("B", 2, 0, 0);
    auto* joint = new CTxPJoint(a, b);
    a->AddRelatedJoint(joint);
    b->AddRelatedJoint(joint);
    group->EnsureRelatedJointsInGroup();
    // Both members list the same joint and the walk runs twice, yet the size is 3: A, B and one
    // joint.
    group->EnsureRelatedJointsInGroup();
    EXPECT_EQ(3u, group->GetSize());
    EXPECT_EQ(1, group->IsInGroup(joint));
    // A plain member with no domino resting on it brings none.
    group->EnsureRelatedDominoesInGroup(1);
    EXPECT_EQ(3u, group->GetSize());
    group->EnsureNotElement(joint, 0);
    a->RemoveRelatedJoint(joint);
    b->RemoveRelatedJoint(joint);
    joint->Release();
}

// A platform carrying a pulley point and a wire terminal; the pulley rope runs from its point to
// a free one, the wire from the terminal to a free one.
TEST_F(GroupTest, CordPointsOnMembersAndTheirSegmentsJoinTheGroup)
{
    CTxWorldObject* platform = Member("Platform", 0, 0, 0);
    // Once the level holds the object, the reference from `new` is released, so the returned
    // pointer is borrowed from the level and the test must not release it.
    auto filed = [this](CTxWorldObject* object, const char* name, std::uint32_t hint)
    {
        object->SetName(name);
        object->SetHint(hint);
        set->AddWorldObject(object, 0);
        object->Release();
        return object;
    };
    auto* pulley = static_cast<CTxCordCtrlPoint*>(filed(new CTxCordCtrlPoint(), "Pulley", TX_HINT_PULLEY_CTRL_POINT));
    auto* hook = static_cast<CTxCordCtrlPoint*>(filed(new CTxCordCtrlPoint(), "Hook", TX_HINT_PULLEY_CTRL_POINT));
    auto* terminal = static_cast<CTxCordCtrlPoint*>(filed(new CTxCordCtrlPoint(), "Terminal", TX_HINT_WIRE_CTRL_POINT));
    auto* lamp = static_cast<CTxCordCtrlPoint*>(filed(new CTxCordCtrlPoint(), "Lamp", TX_HINT_WIRE_CTRL_POINT));
    CTxWorldObject* rope = filed(new CTxCordSegment(pulley, hook), "Rope", TX_HINT_PULLEY_ROPE_SEGMENT);
    CTxWorldObject* wire = filed(new CTxCordSegment(terminal, lamp), "Wire", TX_HINT_WIRE_SEGMENT);
    pulley->SetParentObject(platform);
    terminal->SetParentObject(platform);
    platform->AddRelatedWirePoint(terminal);

    // Each walk finds the points of its kind hanging on a member.
    group->EnsureRelatedPulleyPointsInGroup(0);
    EXPECT_EQ(1, group->IsInGroup(pulley));
    EXPECT_EQ(0, group->IsInGroup(terminal));
    group->EnsureRelatedWirePointsInGroup(0);
    EXPECT_EQ(1, group->IsInGroup(terminal));
    ASSERT_EQ(3u, group->GetSize());

    struct Case
    {
        const char* what;
        int bothEnds;
        bool withOther;
        std::vector<CTxWorldObject*> joined;
    };
    auto* other = new CTxWorldObjectGroup();
    // The qualified name reaches CTxGroup's own one-argument AddElement, so the points are listed
    // here without passing through the world object group's version.
    other->CTxGroup::AddElement(pulley);
    other->CTxGroup::AddElement(hook);
    // Only the pulley and the terminal are in the group. When both ends are asked for, neither
    // segment qualifies alone; the other group supplies the hook, which completes the rope, while
    // the lamp is in neither group, so the wire stays out.
    const Case cases[] = {
        {"both ends asked, no other group", 1, false, {}},
        {"both ends asked, only the rope's ends in the other group", 1, true, {rope}},
        {"one end enough", 0, false, {rope, wire}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Takes out what the previous case added, so each case starts from the same three members
        // and whatever sits at index 3 or later has joined in this case.
        group->EnsureNotElement(rope, 0);
        group->EnsureNotElement(wire, 0);
        group->EnsureRelatedSegmentsInGroup(0, c.bothEnds, c.withOther ? other : nullptr);
        std::vector<CTxWorldObject*> joined;
        for (ZELDWORD i = 3; i < group->GetSize(); ++i)
            joined.push_back(dynamic_cast<CTxWorldObject*>(group->GetElement(i)));
        EXPECT_EQ(c.joined, joined);
    }
    // Again: nothing twice.
    group->EnsureRelatedSegmentsInGroup(0, 0, nullptr);
    EXPECT_EQ(5u, group->GetSize());
    // Without a level the segments are not looked for.
    group->EnsureNotElement(rope, 0);
    group->SetWorld(nullptr);
    group->EnsureRelatedSegmentsInGroup(0, 0, nullptr);
    EXPECT_EQ(0, group->IsInGroup(rope));
    other->Clear(0);
    other->Release();
    // The points and segments are not in `objects`, so TearDown does not deal with them. Their
    // links to the platform and the group are undone here by hand.
    platform->RemoveRelatedWirePoint(terminal);
    pulley->SetParentObject(nullptr);
    terminal->SetParentObject(nullptr);
    for (CTxWorldObject* object : std::initializer_list<CTxWorldObject*>{pulley, hook, terminal, lamp, rope, wire})
        group->EnsureNotElement(object, 0);
}
