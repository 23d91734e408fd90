// Joints: the part the level relies on (two objects and the joint's entries in their lists), the
// ball-and-socket and hinge kinds with their properties, records, world pivot and axis, and the
// hand-over to the physics module.
#include "TxPJoint.h"

#include <cstring>
#include <initializer_list>
#include <mutex>
#include <unordered_set>

#include "TumbleMgr.h"
#include "TxChunkSet.h"
#include "TxMatrix.h"
#include "TxPhysicsModule.h"
#include "TxVariant.h"
#include "TxVideoModule.h"
#include "TxVolume.h"

namespace
{

// Links two world objects through a joint and keeps both sides of the link: the joint points at
// its parent and child, and their lists can name the joint. The constructors set the pointers but
// make no list entries; EnsureWorldObjectRelationships adds those and the destructor takes them
// out. Both kinds hold their pivot and their limits or direction twice, in fields and as named
// properties, which the setters and SetProperty keep in step. Initialize hands the joint to the
// simulator, so that must be set first. The marker is placed again for each drawing and each pick.
int IsRelated(const CTxWorldObject* object, const CTxPJoint* joint)
{
    for (std::int32_t i = 0; i < object->GetRelatedJointCount(); ++i)
        if (object->GetRelatedJoint(i) == joint)
            return 1;
    return 0;
}

// The check first keeps the joint at one entry per object, however often the relationships are
// ensured, and also when one object is both parent and child.
void Relate(CTxWorldObject* object, CTxPJoint* joint)
{
    if (object != nullptr && IsRelated(object, joint) == 0)
        object->AddRelatedJoint(joint);
}

void Unrelate(CTxWorldObject* object, CTxPJoint* joint)
{
    if (object == nullptr)
        return;
    // Repeats until no entry is left, so duplicates go too; the loop ends only if
    // RemoveRelatedJoint takes an entry out each time.
    while (IsRelated(object, joint) != 0)
        object->RemoveRelatedJoint(joint);
}

// Treats the point as a row vector, with the translation in elements 12 to 14: an unrotated matrix
// with 5, 0, 0 there takes (1, 2, 3) to (6, 2, 3).
VTriple TransformPoint(const VTriple& p, const float m[16])
{
    return VTriple{p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                   p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
}

// The common record of both kinds: names, pivot, the pin when given, properties, matrix.
void SaveJointRecord(CTxPJoint* joint, ZELDWORD tag, const VTriple& pivot, const VTriple* pin, CTxChunkSet* chunkSet)
{
    // A joint lacking either object is not saved at all, since the record names both.
    if (chunkSet == nullptr || joint->GetParentObject() == nullptr || joint->GetChildObject() == nullptr)
        return;
    CTxChunkSet record(joint->GetName(), tag);
    // The two objects are stored by name, not by pointer, so their names must identify them when
    // the record is read.
    record.Append(0, TX_CHUNK_JOINT_PARENT, joint->GetParentObject()->GetName(), TXVAR_EMPTY, nullptr);
    record.Append(0, TX_CHUNK_JOINT_CHILD, joint->GetChildObject()->GetName(), TXVAR_EMPTY, nullptr);
    record.Append(sizeof(VTriple), TX_CHUNK_JOINT_PIVOT, "", TXVAR_FLOAT, &pivot);
    if (pin != nullptr)
        record.Append(sizeof(VTriple), TX_CHUNK_JOINT_PIN, "", TXVAR_FLOAT, pin);
    joint->SavePropertiesToMemory(&record);
    record.Append(16 * sizeof(float), TX_CHUNK_OBJECT_MATRIX, "", TXVAR_FLOAT, joint->GetMatrix());
    chunkSet->Append(&record);
}

float AsFloat(const CTxVariant& value)
{
    return static_cast<float>(value.AsNumber());
}

void SetFloatProperty(CTxPJoint* joint, const char* name, float value)
{
    // The qualified call goes past the joint kind's own SetProperty, which would write the value
    // back into the field the caller has just set.
    joint->CTxWorldObject::SetProperty(name, CTxVariant(value));
}

// Each entry holds the property name, its display name and its category. Display names may repeat:
// PivotX and DirX both show as X and are told apart by category.
void Describe(CTxPJoint* joint, const char* const (*entries)[3], std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        joint->SetPropertyDisplayName(entries[i][0], entries[i][1]);
        joint->SetPropertyCategory(entries[i][0], CZelString(entries[i][2]));
    }
}

} // namespace

// --- CTxPJoint ---

namespace
{

std::mutex& LiveLock()
{
    // Built on first use, so a joint constructed during static initialisation already finds the
    // lock ready; the set below works the same way.
    static std::mutex lock;
    return lock;
}

// The addresses of the joints now in existence; callers hold LiveLock while they use the set.
std::unordered_set<const CTxPJoint*>& LiveJoints()
{
    static std::unordered_set<const CTxPJoint*> joints;
    return joints;
}

} // namespace

// The objects' joint lists are not touched here; a new joint appears in them after
// EnsureWorldObjectRelationships.
CTxPJoint::CTxPJoint(CTxWorldObject* parent, CTxWorldObject* child) : m_pParent(parent), m_pChild(child)
{
    SetHint(TX_HINT_JOINT);
    const std::lock_guard<std::mutex> hold(LiveLock());
    LiveJoints().insert(this);
}

// Both objects must still exist here or have been cleared from the joint, because their lists are
// edited through the stored pointers.
CTxPJoint::~CTxPJoint()
{
    {
        // The inner scope drops the lock before the calls into other objects, and IsLive already
        // answers no while the joint is taken apart.
        const std::lock_guard<std::mutex> hold(LiveLock());
        LiveJoints().erase(this);
    }
    EnsureNotWorldObjectRelationships();
    if (m_pMarker != nullptr)
        m_pMarker->Release();
}

CTxVolume* CTxPJoint::PlaceMarker()
{
    // The joint kind picks the shape once and the volume is kept until the destructor releases it;
    // if none could be made, the next call tries again.
    if (m_pMarker == nullptr)
        m_pMarker = MakeMarker();
    if (m_pMarker == nullptr)
        return nullptr;
    const VTriple at = GetMarkerPoint();
    // An equal scale on the diagonal and the marker point in elements 12 to 14, rebuilt on each
    // call so that the marker follows moved objects.
    const float m[16] = {TX_JOINT_MARKER_SIZE,
                         0,
                         0,
                         0,
                         0,
                         TX_JOINT_MARKER_SIZE,
                         0,
                         0,
                         0,
                         0,
                         TX_JOINT_MARKER_SIZE,
                         0,
                         at.x,
                         at.y,
                         at.z,
                         1};
    m_pMarker->SetMatrix(m, 1);
    return m_pMarker;
}

int CTxPJoint::FindIntersectionPoint(const VTriple& origin, const VTriple& direction, VTriple& hit)
{
    // The marker is placed as the editor draws it, so a joint is found where it is shown even
    // before its first drawing.
    CTxVolume* marker = PlaceMarker();
    return marker != nullptr ? marker->FindIntersectionPoint(origin, direction, hit) : 0;
}

void CTxPJoint::DrawLine(const VTriple& a, const VTriple& b)
{
    CTxVideoModule* video = TumbleMgr_GetVideoModule();
    if (video == nullptr)
        return;
    TXVtx3 line[2] = {};
    line[0].pos = a;
    line[1].pos = b;
    for (TXVtx3& v : line)
    {
        v.normal = VTriple{0, 1, 0};
        v.color = Color4{1, 1, 1, 1};
    }
    video->gfxDrawPolygon(TXPOLY_LINES, 2, line);
}

// The pointer is compared but never dereferenced, so a pointer to a joint already destroyed may be
// asked about.
bool CTxPJoint::IsLive(const CTxPJoint* joint)
{
    const std::lock_guard<std::mutex> hold(LiveLock());
    return LiveJoints().count(joint) != 0;
}

// Drops properties that describe a solid or drawn body. The kinds call it at the start of their
// constructors, before they add properties of their own.
void CTxPJoint::InitJoint()
{
    SetHint(TX_HINT_JOINT);
    for (const char* name : {"AllowReflections", "CaptureShadowGroups", "CastShadowGroups", "Elasticity", "Instance",
                             "KineticFriction", "Mass", "StaticFriction", "ViewOnly"})
        DeleteProperty(name);
}

void CTxPJoint::EnsureWorldObjectRelationships()
{
    Relate(m_pParent, this);
    Relate(m_pChild, this);
}

// Edits the objects' lists only; the joint still points at both objects, so
// EnsureWorldObjectRelationships can restore the entries.
void CTxPJoint::EnsureNotWorldObjectRelationships()
{
    Unrelate(m_pParent, this);
    Unrelate(m_pChild, this);
}

int CTxPJoint::IsIsolated() const
{
    return m_pParent == nullptr && m_pChild == nullptr ? 1 : 0;
}

// The reverse of the method above: the pointers go and the objects' lists stay as they are. Where
// the entries must go too, remove them first, since afterwards the joint can no longer reach the
// objects.
void CTxPJoint::ClearRelatedWorldObjects()
{
    m_pParent = nullptr;
    m_pChild = nullptr;
}

// Both sides are tested on their own, so an object that is parent and child is replaced in both
// places. Neither object's joint list changes.
void CTxPJoint::ReplaceRelatedWorldObject(CTxWorldObject* oldObject, CTxWorldObject* newObject)
{
    if (m_pParent == oldObject)
        m_pParent = newObject;
    if (m_pChild == oldObject)
        m_pChild = newObject;
}

ZELDWORD CTxPJoint::GetRelatedWorldObjectCount() const
{
    return (m_pParent != nullptr ? 1u : 0u) + (m_pChild != nullptr ? 1u : 0u);
}

// The index counts filled sides, parent first: with no parent, index 0 gives the child and index 1
// gives null.
CTxWorldObject* CTxPJoint::GetRelatedWorldObject(ZELDWORD index) const
{
    CTxWorldObject* related[2] = {};
    ZELDWORD count = 0;
    for (CTxWorldObject* object : {m_pParent, m_pChild})
        if (object != nullptr)
            related[count++] = object;
    return index < count ? related[index] : nullptr;
}

// Fills the parent side before the child side. Returns 1 also for an object already linked, and 0
// for null or when both sides are taken; the object's own list is left alone.
int CTxPJoint::AddRelatedWorldObject(CTxWorldObject* object)
{
    if (object == nullptr)
        return 0;
    if (IsRelatedToWorldObject(object))
        return 1;
    if (m_pParent == nullptr)
        m_pParent = object;
    else if (m_pChild == nullptr)
        m_pChild = object;
    else
        return 0;
    return 1;
}

void CTxPJoint::RemoveRelatedWorldObject(CTxWorldObject* object)
{
    if (object == nullptr)
        return;
    // Clears one side per call, so an object that is both parent and child stays as the child;
    // EnsureNotWorldObjectRelationship clears both.
    if (m_pParent == object)
        m_pParent = nullptr;
    else if (m_pChild == object)
        m_pChild = nullptr;
}

void CTxPJoint::EnsureNotWorldObjectRelationship(CTxWorldObject* object)
{
    if (object == nullptr)
        return;
    if (m_pParent == object)
        m_pParent = nullptr;
    if (m_pChild == object)
        m_pChild = nullptr;
}

int CTxPJoint::IsRelatedToWorldObject(const CTxWorldObject* object) const
{
    return object != nullptr && (m_pParent == object || m_pChild == object) ? 1 : 0;
}

void CTxPJoint::Disable(int flag)
{
    if (m_pSimulator != nullptr)
        m_pSimulator->DisableJoint(this, flag);
}

// Calls with flag 0 are ignored and leave the joint's matrix as it was; Transform follows the same
// rule.
void CTxPJoint::SetMatrix(const float m[16], int flag)
{
    if (flag != 0)
        CTxWorldObject::SetMatrix(m, flag);
}

void CTxPJoint::Transform(const float t[16], int flag)
{
    if (flag != 0)
        CTxWorldObject::Transform(t, flag);
}

// --- CTxPBallAndSocketJoint ---

CTxPBallAndSocketJoint::CTxPBallAndSocketJoint() : CTxPBallAndSocketJoint(nullptr, nullptr, VTriple{0, 0, 0}, 0, 0) {}

CTxPBallAndSocketJoint::CTxPBallAndSocketJoint(CTxWorldObject* parent, CTxWorldObject* child, const VTriple& pivot,
                                               float maxCone, float maxTwist)
    : CTxPJoint(parent, child), m_Pivot(pivot), m_fMaxCone(maxCone), m_fMaxTwist(maxTwist)
{
    // Has to come before the properties are written, as it deletes properties by name.
    InitJoint();
    SetFloatProperty(this, "PivotX", pivot.x);
    SetFloatProperty(this, "PivotY", pivot.y);
    SetFloatProperty(this, "PivotZ", pivot.z);
    SetFloatProperty(this, "MaxConeAngle", maxCone);
    SetFloatProperty(this, "MaxTwistAngle", maxTwist);
    static const char* const kEntries[][3] = {
        {"PivotX", "X", "Pivot Point"},
        {"PivotY", "Y", "Pivot Point"},
        {"PivotZ", "Z", "Pivot Point"},
        {"MaxConeAngle", "Max Cone Angle (rad)", "Constraints"},
        {"MaxTwistAngle", "Max Twist Angle (rad)", "Constraints"},
    };
    Describe(this, kEntries, sizeof(kEntries) / sizeof(kEntries[0]));
    SetName("Ball and Socket");
}

// The base call stores the property and the rest mirrors it into the matching field. Names are
// case-sensitive, and one not listed here goes to the base alone.
void CTxPBallAndSocketJoint::SetProperty(const char* name, const CTxVariant& value)
{
    CTxPJoint::SetProperty(name, value);
    if (name == nullptr)
        return;
    if (std::strcmp(name, "PivotX") == 0)
        m_Pivot.x = AsFloat(value);
    else if (std::strcmp(name, "PivotY") == 0)
        m_Pivot.y = AsFloat(value);
    else if (std::strcmp(name, "PivotZ") == 0)
        m_Pivot.z = AsFloat(value);
    else if (std::strcmp(name, "MaxConeAngle") == 0)
        m_fMaxCone = AsFloat(value);
    else if (std::strcmp(name, "MaxTwistAngle") == 0)
        m_fMaxTwist = AsFloat(value);
}

// Stricter than the base, which needs both objects gone: here one missing object is enough.
int CTxPBallAndSocketJoint::IsIsolated() const
{
    return CTxPJoint::IsIsolated() != 0 || GetParentObject() == nullptr || GetChildObject() == nullptr ? 1 : 0;
}

void CTxPBallAndSocketJoint::Initialize()
{
    if (GetSimulator() != nullptr)
        GetSimulator()->AddJoint(this);
}

void CTxPBallAndSocketJoint::Copy(CTxObject** target)
{
    if (target == nullptr)
        return;
    // With no target given, an empty joint is made and handed back through the pointer; a target
    // of another type receives the base part only.
    if (*target == nullptr)
        *target = new CTxPBallAndSocketJoint();
    CTxWorldObject::Copy(target);
    auto* copy = dynamic_cast<CTxPBallAndSocketJoint*>(*target);
    if (copy == nullptr)
        return;
    copy->SetSimulator(GetSimulator());
    copy->SetParentObject(GetParentObject());
    copy->SetChildObject(GetChildObject());
    copy->SetLocalPivot(m_Pivot);
    copy->SetMaxConeAngle(m_fMaxCone);
    copy->SetMaxTwistAngle(m_fMaxTwist);
    // Comes last because it needs both objects set; the copy is then listed by the same two
    // objects as the original.
    copy->EnsureWorldObjectRelationships();
}

void CTxPBallAndSocketJoint::Save(CTxChunkSet* chunkSet)
{
    SaveJointRecord(this, TX_CHUNK_BALL_AND_SOCKET_JOINT, m_Pivot, nullptr, chunkSet);
}

void CTxPBallAndSocketJoint::SetLocalPivot(const VTriple& pivot)
{
    m_Pivot = pivot;
    SetFloatProperty(this, "PivotX", pivot.x);
    SetFloatProperty(this, "PivotY", pivot.y);
    SetFloatProperty(this, "PivotZ", pivot.z);
}

void CTxPBallAndSocketJoint::SetMaxConeAngle(float angle)
{
    m_fMaxCone = angle;
    SetFloatProperty(this, "MaxConeAngle", angle);
}

void CTxPBallAndSocketJoint::SetMaxTwistAngle(float angle)
{
    m_fMaxTwist = angle;
    SetFloatProperty(this, "MaxTwistAngle", angle);
}

// The pivot is kept relative to the parent: if the parent's matrix only shifts by (10, 0, 0),
// pivot (1, 2, 0) becomes (11, 2, 0). Without a parent it is returned unchanged.
VTriple CTxPBallAndSocketJoint::CalculateWorldPivot() const
{
    if (GetParentObject() == nullptr)
        return m_Pivot;
    return TransformPoint(m_Pivot, GetParentObject()->GetMatrix());
}

// --- CTxPHingeJoint ---

VTriple CTxPBallAndSocketJoint::GetMarkerPoint() const
{
    const VTriple pivot = CalculateWorldPivot();
    const CTxWorldObject* child = GetChildObject();
    const VTriple end = child != nullptr ? child->GetCenter() : pivot;
    // Halfway along the drawn line: a pivot at (0, 0, 0) and a child centred at (4, 2, 0) give (2,
    // 1, 0). Without a child this is the pivot itself.
    return VTriple{(pivot.x + end.x) * 0.5f, (pivot.y + end.y) * 0.5f, (pivot.z + end.z) * 0.5f};
}

CTxVolume* CTxPBallAndSocketJoint::MakeMarker() const
{
    return new CTxSphereVolume(kTxSphereVolumeDetail);
}

void CTxPBallAndSocketJoint::Render()
{
    const VTriple pivot = CalculateWorldPivot();
    DrawLine(pivot, GetChildObject() != nullptr ? GetChildObject()->GetCenter() : pivot);
    if (CTxVolume* marker = PlaceMarker())
        marker->Render();
}

CTxVolume* CTxPHingeJoint::MakeMarker() const
{
    return new CTxBoxVolume();
}

void CTxPHingeJoint::Render()
{
    const VTriple pivot = CalculateWorldPivot();
    DrawLine(pivot, GetChildObject() != nullptr ? GetChildObject()->GetCenter() : pivot);
    if (CTxVolume* marker = PlaceMarker())
        marker->Render();
    // The length holds for a direction of length 1; the direction is not normalised, so a longer
    // one draws a longer line.
    constexpr float kAxisLength = TX_JOINT_MARKER_SIZE * 1.5f;
    DrawLine(pivot, VTriple{pivot.x + m_Dir.x * kAxisLength, pivot.y + m_Dir.y * kAxisLength,
                            pivot.z + m_Dir.z * kAxisLength});
}

// The zero direction is a placeholder that Copy replaces through SetDir.
CTxPHingeJoint::CTxPHingeJoint() : CTxPHingeJoint(nullptr, nullptr, VTriple{0, 0, 0}, VTriple{0, 0, 0}) {}

CTxPHingeJoint::CTxPHingeJoint(CTxWorldObject* parent, CTxWorldObject* child, const VTriple& pivot,
                               const VTriple& direction)
    : CTxPJoint(parent, child), m_Pivot(pivot), m_Dir(direction)
{
    InitJoint();
    SetFloatProperty(this, "PivotX", pivot.x);
    SetFloatProperty(this, "PivotY", pivot.y);
    SetFloatProperty(this, "PivotZ", pivot.z);
    SetFloatProperty(this, "DirX", direction.x);
    SetFloatProperty(this, "DirY", direction.y);
    SetFloatProperty(this, "DirZ", direction.z);
    static const char* const kEntries[][3] = {
        {"PivotX", "X", "Pivot Point"}, {"PivotY", "Y", "Pivot Point"}, {"PivotZ", "Z", "Pivot Point"},
        {"DirX", "X", "Direction"},     {"DirY", "Y", "Direction"},     {"DirZ", "Z", "Direction"},
    };
    Describe(this, kEntries, sizeof(kEntries) / sizeof(kEntries[0]));
    SetName("Hinge");
}

void CTxPHingeJoint::SetProperty(const char* name, const CTxVariant& value)
{
    CTxPJoint::SetProperty(name, value);
    if (name == nullptr)
        return;
    if (std::strcmp(name, "PivotX") == 0)
        m_Pivot.x = AsFloat(value);
    else if (std::strcmp(name, "PivotY") == 0)
        m_Pivot.y = AsFloat(value);
    else if (std::strcmp(name, "PivotZ") == 0)
        m_Pivot.z = AsFloat(value);
    else if (std::strcmp(name, "DirX") == 0)
        m_Dir.x = AsFloat(value);
    else if (std::strcmp(name, "DirY") == 0)
        m_Dir.y = AsFloat(value);
    else if (std::strcmp(name, "DirZ") == 0)
        m_Dir.z = AsFloat(value);
}

int CTxPHingeJoint::IsIsolated() const
{
    return CTxPJoint::IsIsolated() != 0 || GetParentObject() == nullptr || GetChildObject() == nullptr ? 1 : 0;
}

void CTxPHingeJoint::Initialize()
{
    if (GetSimulator() != nullptr)
        GetSimulator()->AddJoint(this);
}

void CTxPHingeJoint::Copy(CTxObject** target)
{
    if (target == nullptr)
        return;
    if (*target == nullptr)
        *target = new CTxPHingeJoint();
    CTxWorldObject::Copy(target);
    auto* copy = dynamic_cast<CTxPHingeJoint*>(*target);
    if (copy == nullptr)
        return;
    // The copy shares the simulator and both objects with the original; the setters that follow
    // fill its fields and properties together.
    copy->SetSimulator(GetSimulator());
    copy->SetParentObject(GetParentObject());
    copy->SetChildObject(GetChildObject());
    copy->SetLocalPivot(m_Pivot);
    copy->SetDir(m_Dir);
    copy->EnsureWorldObjectRelationships();
}

void CTxPHingeJoint::Save(CTxChunkSet* chunkSet)
{
    SaveJointRecord(this, TX_CHUNK_HINGE_JOINT, m_Pivot, &m_Dir, chunkSet);
}

void CTxPHingeJoint::SetLocalPivot(const VTriple& pivot)
{
    m_Pivot = pivot;
    SetFloatProperty(this, "PivotX", pivot.x);
    SetFloatProperty(this, "PivotY", pivot.y);
    SetFloatProperty(this, "PivotZ", pivot.z);
}

void CTxPHingeJoint::SetDir(const VTriple& direction)
{
    m_Dir = direction;
    SetFloatProperty(this, "DirX", direction.x);
    SetFloatProperty(this, "DirY", direction.y);
    SetFloatProperty(this, "DirZ", direction.z);
}

VTriple CTxPHingeJoint::CalculateWorldPivot() const
{
    if (GetParentObject() == nullptr)
        return m_Pivot;
    float world[16];
    GetParentObject()->GetWorldMatrix(world);
    return TransformPoint(m_Pivot, world);
}

// Turns the stored direction by the inverse transpose of the joint's own matrix. For a pure
// rotation that is the rotation itself; a matrix that doubles x turns (1, 0, 0) into (0.5, 0, 0),
// so the result need not have length 1.
VTriple CTxPHingeJoint::GetDir() const
{
    const float* m = GetMatrix();
    // A matrix with determinant 0 has no inverse, so the stored direction is returned as it is.
    if (MatDeterminant(m) == 0.0f)
        return m_Dir;
    float inverse[16];
    float turn[16];
    MatInvert(m, inverse);
    MatTranspose(inverse, turn);
    // TransformPoint adds elements 12 to 14 as a shift, which a direction must not get. The
    // transpose has moved the inverse's own translation to 3, 7 and 11, cleared next.
    turn[12] = turn[13] = turn[14] = 0.0f;
    turn[3] = turn[7] = turn[11] = 0.0f;
    return TransformPoint(m_Dir, turn);
}
