// The level's cords made by the editor: pulley and wire control points and the segments between
// them.
#include "TxBasicDominoSet.h"
#include "TxCords.h"
#include "TxVariant.h"
#include "TxWorldObjectIterator.h"

CTxCordCtrlPoint* CTxBasicDominoSet::AddPulleyCtrlPoint()
{
    auto* point = new CTxCordCtrlPoint();
    point->SetWorld(this);
    point->SetID(GetNewCordCtrlPointID(1));
    EnsureUniqueName(point, "PulleyCtrlPt");
    AddWorldObject(point, 0);
    point->Release(); // the level holds its own reference
    return point;
}

namespace
{
// A new segment of the kind joining a and b, unless one of that kind joins them already.
CTxCordSegment* AddSegment(CTxBasicDominoSet& level, CTxCordCtrlPoint* a, CTxCordCtrlPoint* b, std::uint32_t hint,
                           const char* name)
{
    if (a == nullptr || b == nullptr)
        return nullptr;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = level.GetFirstObject(hint, iterator); object != nullptr;
         object = level.GetNextObject(iterator))
    {
        auto* existing = dynamic_cast<CTxCordSegment*>(object);
        if (existing != nullptr && ((existing->GetEndpointA() == a && existing->GetEndpointB() == b) ||
                                    (existing->GetEndpointA() == b && existing->GetEndpointB() == a)))
            return nullptr;
    }
    auto* segment = new CTxCordSegment(a, b);
    segment->SetHint(hint);
    segment->SetWorld(&level);
    level.EnsureUniqueName(segment, name);
    level.AddWorldObject(segment, 0);
    segment->Release(); // the level holds its own reference
    return segment;
}
} // namespace

CTxCordSegment* CTxBasicDominoSet::AddPulleyRopeSegment(CTxCordCtrlPoint* a, CTxCordCtrlPoint* b)
{
    return AddSegment(*this, a, b, TX_HINT_PULLEY_ROPE_SEGMENT, "PulleyRopeSegment");
}

CTxCordCtrlPoint* CTxBasicDominoSet::AddWireCtrlPoint(int terminal, CTxWorldObject* parent, const float matrix[16])
{
    constexpr float kUnit = 1.0f;
    const int allowed = GetAllowRecalculateCircuitPaths();
    SetAllowRecalculateCircuitPaths(0);
    auto* point = new CTxCordCtrlPoint();
    point->SetHint(TX_HINT_WIRE_CTRL_POINT);
    point->SetID(GetNewCordCtrlPointID(1));
    point->SetWorld(this);
    EnsureUniqueName(point, "WireCtrlPt");
    if (terminal != 0)
        point->SetProperty("Terminal", CTxVariant(1));
    point->SetProj1(VTriple{1, 0, 0});
    point->SetUp(VTriple{0, 1, 0});
    point->SetProj2(VTriple{0, 0, 1});
    point->SetWidth(kUnit);
    point->SetLength(kUnit);
    point->SetHeight(kUnit);
    if (matrix != nullptr)
        point->SetMatrix(matrix, 1);
    AddWorldObject(point, 0);
    point->SetParentObject(parent);
    point->Release(); // the level holds its own reference
    SetAllowRecalculateCircuitPaths(allowed);
    SetRecalculateCircuitPathFlag();
    return point;
}

CTxCordSegment* CTxBasicDominoSet::AddWireSegment(CTxCordCtrlPoint* a, CTxCordCtrlPoint* b)
{
    return AddSegment(*this, a, b, TX_HINT_WIRE_SEGMENT, "WireSegment");
}
