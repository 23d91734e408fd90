// A group's checksum, its replay record in a saved game and the related objects it pulls in.
//
// Replay records come from saved games that players share: every child must end inside the
// record, and the stamps are read in whole 68-byte entries only.
#include <cstring>
#include <vector>

#include "MemMgrPwr.h"
#include "TxBasicDominoSet.h"
#include "TxChunkSet.h"
#include "TxCords.h"
#include "TxDomino.h"
#include "TxOrientationStamps.h"
#include "TxPJoint.h"
#include "TxProperty.h"
#include "TxStream.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "TxWorldObjectRecords.h"
#include "zelCRC32.h"

namespace
{

// Computes a group's checksum, writes and reads its replay record, and widens the group by objects
// related to its members. SaveReplayData stores the recorded stamps plus one for the current
// matrix; LoadReplayData feeds them back through AddSimOrientationBlock and ends on the last
// stamp's matrix. The EnsureRelated methods look for related objects and hand them to
// EnsureElement. Segments are found through control points already in the group, so the pulley and
// wire point methods have to run before EnsureRelatedSegmentsInGroup if segments of newly added
// points are wanted.
constexpr ZELDWORD kStampBytes = sizeof(TxOrientationStamp);
constexpr ZELDWORD kPlainObjectHint = 2;
// Stamps beyond this many in one record are not read (about 2.2 hours at one stamp per 0.02 s).
constexpr ZELDWORD kMaxReplayStamps = 400000;

// The object a domino rests on (found below it when not known yet).
CTxWorldObject* RestingObjectOf(CTxWorldObject* object)
{
    // A null result means either that the object is not a domino or that it has no resting object.
    // Neither can equal a member, so RelatedDominoes needs no separate test.
    auto* domino = dynamic_cast<CTxDomino*>(object);
    return domino != nullptr ? domino->GetRestingObject() : nullptr;
}

// The dominoes of the member's level (hint 1) resting on the member.
void RelatedDominoes(CTxWorldObject* member, T_ZELArray<CTxWorldObject*>& out)
{
    // The whole level is walked for each member asked about. Matches go into a separate list, so
    // the group is not altered while the level's iterator is in use.
    CTxBasicDominoSet* set = member->GetWorld();
    if (set == nullptr)
        return;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* domino = set->GetFirstObject(1, iterator); domino != nullptr;
         domino = set->GetNextObject(iterator))
        if (RestingObjectOf(domino) == member)
            out.Add(domino);
}

// The control points of one kind (pulley or wire) of the member's level hanging on the member.
// Every point that hangs on an object is on that object's list of tied points and the other way
// round (the reader and the group copy set both sides), so this is also the member's list.
void RelatedCordPoints(CTxWorldObject* member, std::uint32_t hint, T_ZELArray<CTxWorldObject*>& out)
{
    CTxBasicDominoSet* set = member->GetWorld();
    if (set == nullptr)
        return;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = set->GetFirstObject(hint, iterator); object != nullptr;
         object = set->GetNextObject(iterator))
        if (auto* point = dynamic_cast<CTxCordCtrlPoint*>(object))
            if (point->GetParentObject() == member)
                out.Add(point);
}

} // namespace

// Continues the running value through the properties, the members in group order and the raw
// matrix bytes. A CRC depends on order, so the same members arranged differently will normally
// give another sum, and so will a matrix entry of -0.0 in place of 0.0.
void CTxWorldObjectGroup::GetChecksum(ZELDWORD& running)
{
    CTxObjectPropIterator properties(this);
    for (CTxProperty* property = properties.GetFirstProperty(); property != nullptr;
         property = properties.GetNextProperty())
        property->GetChecksum(running);
    for (ZELDWORD i = 0; i < GetSize(); ++i)
        if (auto* member = dynamic_cast<CTxWorldObject*>(GetElement(i)))
            member->GetChecksum(running);
    zelCalcBlockChecksum32(m_Matrix, sizeof m_Matrix, running);
}

void CTxWorldObjectGroup::SaveReplayData(CTxChunkSet* parent, float time)
{
    // Fewer than two stamps means no record is written, so the parent then holds nothing for this
    // group, changed properties included.
    const std::int32_t count = GetSimOrientationStampCount();
    if (parent == nullptr || count < 2)
        return;
    // One entry more than recorded, for the closing stamp: 10 stamps give 11 entries, or 748
    // bytes.
    std::vector<TxOrientationStamp> entries(static_cast<std::size_t>(count) + 1);
    CPwrBlock* block = GetSimOrientations();
    if (block != nullptr)
    {
        const auto* held = static_cast<const TxOrientationStamp*>(block->Lock());
        if (held != nullptr)
            std::memcpy(entries.data(), held, static_cast<std::size_t>(count) * kStampBytes);
        block->Unlock();
    }
    // The closing stamp joins the given time with the current matrix, and it is what
    // LoadReplayData sets as the final pose.
    entries.back().time = time;
    std::memcpy(entries.back().matrix, m_Matrix, sizeof m_Matrix);

    CTxChunkSet record(GetName(), TX_CHUNK_GROUP_REPLAY);
    record.Append(static_cast<ZELDWORD>(entries.size() * kStampBytes), TX_CHUNK_REPLAY_STAMPS, "", TXVAR_BINARY,
                  entries.data());
    // Properties are written just when the simulation changed them. When the record has none,
    // loading leaves the group's properties as they are.
    if (m_bChangedDuringSim)
        SavePropertiesToMemory(&record);
    parent->Append(&record);
}

// Walks the children of one replay record, up to end or the end of the stream, whichever comes
// first. Unknown children are passed over, so a record may hold kinds this reader does not use.
void CTxWorldObjectGroup::LoadReplayData(CTxStream* stream, ZELDWORD end)
{
    if (stream == nullptr || m_pSet == nullptr)
        return;
    const std::uint64_t limit = std::min<std::uint64_t>(end, stream->GetTotalStreamSize());
    while (TxReadChildHeader(stream, limit))
    {
        const std::uint64_t childEnd = TxChildEnd(stream);
        stream->SetProcessedChunkFlag(0);
        switch (stream->GetInputChunkTag())
        {
        case TX_CHUNK_PROPERTY:
            ReadPropertyChunk(stream, static_cast<ZELDWORD>(childEnd));
            break;
        case TX_CHUNK_PROPERTY_TREE:
            ReadPropertyTree(stream, static_cast<ZELDWORD>(childEnd));
            break;
        case TX_CHUNK_REPLAY_STAMPS:
        {
            // The child lies inside the record, so its size is bounded by the bytes there are.
            const ZELDWORD size = stream->GetInputChunkDataSize();
            // Division drops an incomplete last entry: 150 bytes give 2 stamps, and the 14 bytes
            // left over are skipped with the child. The cap also keeps the byte count below, at
            // most 27200000, well inside 32 bits.
            const ZELDWORD whole = std::min(size / kStampBytes, kMaxReplayStamps);
            // The vector must not be empty, since entries.back() is used further down.
            if (whole == 0)
                break;
            std::vector<TxOrientationStamp> entries(whole);
            // After a short read none of the stamps is applied, so the group does not get part of
            // a recording.
            if (stream->ReadDirect(whole * kStampBytes, entries.data()) != whole * kStampBytes)
                break;
            for (const TxOrientationStamp& entry : entries)
                AddSimOrientationBlock(entry.time, entry.matrix);
            SetMatrix(entries.back().matrix, 1);
            break;
        }
        default:
            break;
        }
        // Moves to the child's end however much of it was read, so the next header is looked for
        // at the right place.
        TxSkipTo(stream, childEnd);
        stream->SetProcessedChunkFlag(1);
    }
    // The loop can stop early when no further header can be read; the stream still ends up behind
    // this record for the caller.
    TxSkipTo(stream, limit);
}

// Adds the dominoes that rest on members with the plain object hint. GetSize() is read again on
// each pass, so growth through EnsureElement is taken into account.
void CTxWorldObjectGroup::EnsureRelatedDominoesInGroup(int recalculate)
{
    for (ZELDWORD i = 0; i < GetSize(); ++i)
    {
        auto* member = dynamic_cast<CTxWorldObject*>(GetElement(i));
        if (member == nullptr || member->GetHint() != kPlainObjectHint)
            continue;
        T_ZELArray<CTxWorldObject*> dominoes;
        RelatedDominoes(member, dominoes);
        for (ZELDWORD d = 0; d < dominoes.GetSize(); ++d)
            EnsureElement(dominoes[d], recalculate);
    }
}

// Adds the pulley points hanging on the members. Unlike the domino search there is no hint test,
// so any world object in the group can bring in points.
void CTxWorldObjectGroup::EnsureRelatedPulleyPointsInGroup(int recalculate)
{
    for (ZELDWORD i = 0; i < GetSize(); ++i)
    {
        auto* member = dynamic_cast<CTxWorldObject*>(GetElement(i));
        if (member == nullptr)
            continue;
        T_ZELArray<CTxWorldObject*> points;
        RelatedCordPoints(member, TX_HINT_PULLEY_CTRL_POINT, points);
        for (ZELDWORD p = 0; p < points.GetSize(); ++p)
            EnsureElement(points[p], recalculate);
    }
}

void CTxWorldObjectGroup::EnsureRelatedWirePointsInGroup(int recalculate)
{
    for (ZELDWORD i = 0; i < GetSize(); ++i)
    {
        auto* member = dynamic_cast<CTxWorldObject*>(GetElement(i));
        if (member == nullptr)
            continue;
        T_ZELArray<CTxWorldObject*> points;
        RelatedCordPoints(member, TX_HINT_WIRE_CTRL_POINT, points);
        for (ZELDWORD p = 0; p < points.GetSize(); ++p)
            EnsureElement(points[p], recalculate);
    }
}

// Adds the pulley rope and wire segments that touch a control point in this group. With bothEnds
// 0, one end is enough. Otherwise both ends must also be in otherGroup: a segment from A to B is
// skipped if otherGroup holds just A, and a null otherGroup lets nothing through.
void CTxWorldObjectGroup::EnsureRelatedSegmentsInGroup(int recalculate, int bothEnds, CTxWorldObjectGroup* otherGroup)
{
    if (m_pSet == nullptr)
        return;
    for (ZELDWORD i = 0; i < GetSize(); ++i)
    {
        auto* member = dynamic_cast<CTxCordCtrlPoint*>(GetElement(i));
        if (member == nullptr)
            continue;
        // The point's kind selects the kind of segment to search, so rope segments are tested
        // against pulley points and wire segments against wire points.
        std::uint32_t segmentHint = 0;
        if (member->GetHint() == TX_HINT_PULLEY_CTRL_POINT)
            segmentHint = TX_HINT_PULLEY_ROPE_SEGMENT;
        else if (member->GetHint() == TX_HINT_WIRE_CTRL_POINT)
            segmentHint = TX_HINT_WIRE_SEGMENT;
        else
            continue;
        CTxWorldObjectIterator iterator;
        for (CTxWorldObject* object = m_pSet->GetFirstObject(segmentHint, iterator); object != nullptr;
             object = m_pSet->GetNextObject(iterator))
        {
            auto* segment = dynamic_cast<CTxCordSegment*>(object);
            if (segment == nullptr || (segment->GetEndpointA() != member && segment->GetEndpointB() != member))
                continue;
            if (bothEnds != 0 &&
                (otherGroup == nullptr || segment->GetEndpointA() == nullptr || segment->GetEndpointB() == nullptr ||
                 otherGroup->IsInGroup(segment->GetEndpointA()) == 0 ||
                 otherGroup->IsInGroup(segment->GetEndpointB()) == 0))
                continue;
            // A segment whose two ends are both members is met once for each end, so it can be
            // handed over twice.
            EnsureElement(segment, recalculate);
        }
    }
}

// Needs no walk through the level, because each member lists its own joints. Null entries are
// skipped, and the recalculate argument is fixed at 0 here instead of coming from the caller.
void CTxWorldObjectGroup::EnsureRelatedJointsInGroup()
{
    for (ZELDWORD i = 0; i < GetSize(); ++i)
    {
        auto* member = dynamic_cast<CTxWorldObject*>(GetElement(i));
        if (member == nullptr)
            continue;
        for (std::int32_t j = 0; j < member->GetRelatedJointCount(); ++j)
            if (CTxPJoint* joint = member->GetRelatedJoint(j))
                EnsureElement(joint, 0);
    }
}
