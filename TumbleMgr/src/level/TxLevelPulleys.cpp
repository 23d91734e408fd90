// The level's pulley cords made by the editor: control points and the rope segments between them.
#include "TxBasicDominoSet.h"
#include "TxCords.h"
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

CTxCordSegment* CTxBasicDominoSet::AddPulleyRopeSegment(CTxCordCtrlPoint* a, CTxCordCtrlPoint* b)
{
    if (a == nullptr || b == nullptr)
        return nullptr;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = GetFirstObject(TX_HINT_PULLEY_ROPE_SEGMENT, iterator); object != nullptr;
         object = GetNextObject(iterator))
    {
        auto* rope = dynamic_cast<CTxCordSegment*>(object);
        if (rope != nullptr && ((rope->GetEndpointA() == a && rope->GetEndpointB() == b) ||
                                (rope->GetEndpointA() == b && rope->GetEndpointB() == a)))
            return nullptr;
    }
    auto* segment = new CTxCordSegment(a, b);
    segment->SetWorld(this);
    EnsureUniqueName(segment, "PulleyRopeSegment");
    AddWorldObject(segment, 0);
    segment->Release();
    return segment;
}
