// The simulator over the physics engine: the lifecycle of a level's simulation, the shared
// materials, the world bounds and the first push of a domino.
#include "TxZelPhysicsModule.h"

#include <algorithm>
#include <vector>

#include "TxBasicDominoSet.h"
#include "TxCords.h"
#include "TxDomino.h"
#include "TxMatrix.h"
#include "TxPJoint.h"
#include "TxWorldObjectIterator.h"
#include "zelPJoint.h"
#include "zelPMaterial.h"
#include "zelPhysics.h"

namespace
{

// Dominoes, world objects, trigger boxes and gear sockets: everything that may have a body.
constexpr std::uint32_t kBodyHints = 0x1000203u;
// Dominoes and world objects, whose materials exist before any body.
constexpr std::uint32_t kMaterialHints = 3u;
// Nested sets (machines).
constexpr std::uint32_t kNestedSetHints = 0x10u;
// The push of the first domino: its strength and the height above the centre where it lands.
constexpr float kTopplePush = 70.0f;
constexpr float kTopplePushHeight = 1.67f;

} // namespace

// A null engine is accepted here; Begin then only records the level, and IsRunning and
// GetElapsedTime report zero.
CTxZelPhysicsModule::CTxZelPhysicsModule(CZelPhysicsEngine* engine) : m_pEngine(engine) {}

CTxZelPhysicsModule::~CTxZelPhysicsModule()
{
    // A level still simulating would leave bodies on a world nobody destroys.
    if (m_pLevel != nullptr)
        End();
}

// Returns 0 and leaves both outputs untouched until some object has received an engine body, so
// callers must test the result before they use the bounds.
int CTxZelPhysicsModule::GetWorldBounds(VTriple& minimum, VTriple& maximum) const
{
    if (m_bBoundsValid == 0)
        return 0;
    minimum = m_BoundsMin;
    maximum = m_BoundsMax;
    return 1;
}

// Builds the simulation in dependency order: world, materials, bodies, then ropes and joints.
// End() takes it down again.
void CTxZelPhysicsModule::Begin(CTxBasicDominoSet* level)
{
    m_pLevel = level;
    if (m_pEngine == nullptr)
        return;
    m_pEngine->CreateWorld();
    m_pEngine->SetContactCallback(&CTxZelPhysicsModule::OnContact);
    ResetWorldBounds();
    if (level != nullptr)
    {
        InitializeMaterials(level);
        // Bodies come before ropes and joints, because both look up the engine bodies of the
        // objects they connect and skip a connection when one is missing.
        InitializeSimulatorBodies(level);
        InitializeRopes(level);
        InitializeJoints(level);
    }
    // The bounds have been grown body by body in InitializeSimulatorBody, so they can only go to
    // the engine now. With no bodies there is nothing to set.
    if (m_bBoundsValid != 0)
        m_pEngine->SetWorldBounds(m_BoundsMin, m_BoundsMax);
}

CZelPMaterial* CTxZelPhysicsModule::GetMaterial(CTxWorldObject* object)
{
    if (m_pEngine == nullptr || object == nullptr)
        return nullptr;
    const float elasticity = object->GetElasticity();
    const float staticFriction = object->GetStaticFriction();
    const float kineticFriction = object->GetKineticFriction();
    T_ZELArray<CZelPMaterial*>& materials = m_pEngine->GetMaterialList();
    for (ZELDWORD i = 0; i < materials.GetSize(); ++i)
    {
        CZelPMaterial* material = materials[i];
        // Exact equality: objects share a material only when all three values are the same.
        if (material->GetElasticity() == elasticity && material->GetStaticFriction() == staticFriction &&
            material->GetKineticFriction() == kineticFriction)
            return material;
    }
    CZelPMaterial* material = m_pEngine->CreateMaterial();
    if (material == nullptr)
        return nullptr;
    m_pEngine->SetMaterialElasticity(material, elasticity);
    m_pEngine->SetMaterialStaticFriction(material, staticFriction);
    m_pEngine->SetMaterialKineticFriction(material, kineticFriction);
    return material;
}

// Fills the engine's material list for one set and then, by recursion, for the sets nested in it.
void CTxZelPhysicsModule::BuildMaterialList(CTxBasicDominoSet* level)
{
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = level->GetFirstObject(kMaterialHints, iterator); object != nullptr;
         object = level->GetNextObject(iterator))
    {
        // The returned material is dropped on purpose: the call is made for its side effect, so
        // that a body's later request finds the entry by its values.
        if (object->GetPhysicsBody() != nullptr)
            GetMaterial(object);
    }
    CTxWorldObjectIterator nested;
    for (CTxWorldObject* object = level->GetFirstObject(kNestedSetHints, nested); object != nullptr;
         object = level->GetNextObject(nested))
    {
        if (auto* set = dynamic_cast<CTxBasicDominoSet*>(object))
            BuildMaterialList(set);
    }
}

void CTxZelPhysicsModule::InitializeSimulatorBodies(CTxBasicDominoSet* level)
{
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = level->GetFirstObject(kBodyHints, iterator); object != nullptr;
         object = level->GetNextObject(iterator))
    {
        CTxPBody* body = object->GetPhysicsBody();
        if (body == nullptr)
            continue;
        // CTxZelBody::Destroy clears the object pointer at the end of each run, so it has to be
        // set again here; Initialize does nothing without it.
        body->SetWorldObject(object);
        InitializeSimulatorBody(body);
    }
}

// Grows the world box to contain the object. A first object from (0,0,0) to (1,5,2) and a second
// from (-3,0,1) to (0,2,4) give (-3,0,0) to (1,5,4).
void CTxZelPhysicsModule::ExpandWorldBounds(CTxWorldObject* object)
{
    if (object == nullptr)
        return;
    VTriple minimum{}, maximum{};
    object->GetBounds(minimum, maximum);
    // The first object replaces the box instead of being merged, so that stale or zero corners
    // don't stretch the world.
    if (m_bBoundsValid == 0)
    {
        m_BoundsMin = minimum;
        m_BoundsMax = maximum;
        m_bBoundsValid = 1;
        return;
    }
    m_BoundsMin = VTriple{std::min(m_BoundsMin.x, minimum.x), std::min(m_BoundsMin.y, minimum.y),
                          std::min(m_BoundsMin.z, minimum.z)};
    m_BoundsMax = VTriple{std::max(m_BoundsMax.x, maximum.x), std::max(m_BoundsMax.y, maximum.y),
                          std::max(m_BoundsMax.z, maximum.z)};
}

namespace
{

// One rope while ropes are assembled: its two end points and the segments at those ends.
struct PulleyRope
{
    CTxCordCtrlPoint* a;
    CTxCordCtrlPoint* b;
    // The segment that ends in a, and below it the one that ends in b. Both are the same segment
    // while the rope has only one; segments in between are not kept, as the joint needs only the
    // ends.
    CTxCordSegment* atA;
    CTxCordSegment* atB;
};

// Where a rope's point stands: its placement. A point has no mesh, so its bounds (and with them its
// centre) stay at the origin unless something sets them.
VTriple PointAt(const CTxCordCtrlPoint* point)
{
    const float* m = point->GetMatrix();
    return VTriple{m[12], m[13], m[14]};
}

// Any end other than endpoint A yields endpoint A, without a check, so the caller must pass a real
// end of the segment. The ropes keep to this by changing an end point and its segment together.
CTxCordCtrlPoint* OtherEnd(CTxCordSegment* segment, CTxCordCtrlPoint* end)
{
    if (segment == nullptr)
        return nullptr;
    return segment->GetEndpointA() == end ? segment->GetEndpointB() : segment->GetEndpointA();
}

} // namespace

// Works in two passes: segments are first joined into ropes in whatever order the level lists
// them, then each finished rope is tested for the pulley pattern.
void CTxZelPhysicsModule::InitializeRopes(CTxBasicDominoSet* level)
{
    if (level == nullptr || m_pEngine == nullptr)
        return;
    // 1. Chain the segments into ropes through their shared end points.
    std::vector<PulleyRope> ropes;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = level->GetFirstObject(TX_HINT_PULLEY_ROPE_SEGMENT, iterator); object != nullptr;
         object = level->GetNextObject(iterator))
    {
        auto* segment = dynamic_cast<CTxCordSegment*>(object);
        if (segment == nullptr || segment->GetHint() != TX_HINT_PULLEY_ROPE_SEGMENT)
            continue;
        CTxCordCtrlPoint* sa = segment->GetEndpointA();
        CTxCordCtrlPoint* sb = segment->GetEndpointB();
        if (sa == nullptr || sb == nullptr)
            continue;
        // Indices of the ropes that have a free end at one of this segment's points. They are in
        // ascending order, which the merge below relies on. Inner points are not compared.
        std::vector<std::size_t> touched;
        for (std::size_t i = 0; i < ropes.size(); ++i)
            if (sa == ropes[i].a || sa == ropes[i].b || sb == ropes[i].a || sb == ropes[i].b)
                touched.push_back(i);
        if (touched.empty())
            ropes.push_back(PulleyRope{sa, sb, segment, segment});
        else if (touched.size() == 1)
        {
            // The segment extends one rope: its far point becomes the new free end and it becomes
            // the end segment. Rope P..Q with segment Q-R becomes P..R, with atB set to the new
            // segment. The last branch needs no test, since only sb == rope.b is left.
            PulleyRope& rope = ropes[touched[0]];
            if (sa == rope.a)
            {
                rope.a = sb;
                rope.atA = segment;
            }
            else if (sa == rope.b)
            {
                rope.b = sb;
                rope.atB = segment;
            }
            else if (sb == rope.a)
            {
                rope.a = sa;
                rope.atA = segment;
            }
            else
            {
                rope.b = sa;
                rope.atB = segment;
            }
        }
        else if (touched.size() == 2)
        {
            // The segment bridges two ropes. With ropes P-Q and R-S and the segment Q-R, both
            // flags are true and the result runs from P to S, keeping the end segments P-Q and
            // R-S. The copies hold the old values while the first slot is overwritten.
            const PulleyRope r0 = ropes[touched[0]];
            const PulleyRope r1 = ropes[touched[1]];
            // True when the segment meets the first rope at b, which leaves its a as the free end;
            // the next flag is the mirror case for the second rope.
            const bool r0FreeA = sa == r0.b || sb == r0.b;
            const bool r1FreeB = sa == r1.a || sb == r1.a;
            ropes[touched[0]] = PulleyRope{r0FreeA ? r0.a : r0.b, r1FreeB ? r1.b : r1.a, r0FreeA ? r0.atA : r0.atB,
                                           r1FreeB ? r1.atB : r1.atA};
            // The higher index is erased, so the merged rope in the lower slot doesn't move.
            ropes.erase(ropes.begin() + static_cast<std::ptrdiff_t>(touched[1]));
        }
    }
    // 2. A rope hanging two interactive objects over two immobile ones becomes a pulley joint.
    for (const PulleyRope& rope : ropes)
    {
        CTxWorldObject* objectA = rope.a->GetParentObject();
        CTxWorldObject* objectB = rope.b->GetParentObject();
        // The point next to each end, where the rope should run over a pulley. In W1-P1-P2-W2
        // these are P1 and P2; with two segments both are the same middle point.
        CTxCordCtrlPoint* innerA = OtherEnd(rope.atA, rope.a);
        CTxCordCtrlPoint* innerB = OtherEnd(rope.atB, rope.b);
        if (objectA == nullptr || objectB == nullptr || innerA == nullptr || innerB == nullptr)
            continue;
        CTxWorldObject* pulleyA = innerA->GetParentObject();
        CTxWorldObject* pulleyB = innerB->GetParentObject();
        // This also rejects a rope of one segment: its inner point is the opposite end, whose
        // object would have to be interactive and immobile at once.
        if (objectA->GetPhysicsBodyType() != TX_BODY_INTERACTIVE ||
            objectB->GetPhysicsBodyType() != TX_BODY_INTERACTIVE || pulleyA == nullptr || pulleyB == nullptr ||
            pulleyA->GetPhysicsBodyType() != TX_BODY_IMMOBILE || pulleyB->GetPhysicsBodyType() != TX_BODY_IMMOBILE)
            continue;
        // Only the two hanging objects need engine bodies; the immobile ones are checked by type
        // alone.
        auto* bodyA = dynamic_cast<CTxZelBody*>(objectA->GetPhysicsBody());
        auto* bodyB = dynamic_cast<CTxZelBody*>(objectB->GetPhysicsBody());
        if (bodyA == nullptr || bodyB == nullptr || bodyA->GetInternalBodyZel() == nullptr ||
            bodyB->GetInternalBodyZel() == nullptr)
            continue;
        // Vectors from each hanging end towards its pulley, not normalised: an end at (0,2,0) and
        // a pulley point at (0,10,0) give (0,8,0).
        const VTriple directionA = VecSubtract(PointAt(innerA), PointAt(rope.a));
        const VTriple directionB = VecSubtract(PointAt(innerB), PointAt(rope.b));
        CZelPJoint* made =
            m_pEngine->CreatePulleyJoint(bodyA->GetInternalBodyZel(), objectA->GetCenter(), directionB,
                                         bodyB->GetInternalBodyZel(), objectB->GetCenter(), directionA, 1.0f);
        if (made == nullptr)
            return;
        m_Joints.Add(made);
    }
}

void CTxZelPhysicsModule::InitializeJoints(CTxBasicDominoSet* level)
{
    for (ZELDWORD i = 0; i < level->GetJointCount(); ++i)
        InitializeJoint(level->GetJoint(i));
}

void CTxZelPhysicsModule::InitializeJoint(CTxPJoint* joint)
{
    if (joint == nullptr)
        return;
    // The joint gets its simulator before Initialize, so it is already set when the joint builds
    // itself.
    joint->SetSimulator(this);
    joint->Initialize();
}

namespace
{

// Null covers several cases: no object, no body, a body of another class, or one that Initialize
// left without an engine body, such as a scenic or refused object.
CZelPBody* EngineBodyOf(CTxWorldObject* object)
{
    auto* body = object != nullptr ? dynamic_cast<CTxZelBody*>(object->GetPhysicsBody()) : nullptr;
    return body != nullptr ? body->GetInternalBodyZel() : nullptr;
}

} // namespace

void CTxZelPhysicsModule::AddJoint(CTxPHingeJoint* joint)
{
    if (joint == nullptr || m_pEngine == nullptr)
        return;
    // Both sides need an engine body. An immobile object has one with mass 0, so it can serve as a
    // fixed side.
    CZelPBody* parent = EngineBodyOf(joint->GetParentObject());
    CZelPBody* child = EngineBodyOf(joint->GetChildObject());
    if (parent == nullptr || child == nullptr)
        return;
    CZelPJoint* made = m_pEngine->CreateHingeJoint(parent, child, joint->CalculateWorldPivot(), joint->GetDir(),
                                                   joint->GetEnableLinkedBodyCollisions());
    if (made == nullptr)
        return;
    // The engine joint is kept twice: in the level's joint for later lookups, and in m_Joints,
    // from which End() releases it.
    joint->SetInternalData(made);
    m_Joints.Add(made);
}

void CTxZelPhysicsModule::AddJoint(CTxPBallAndSocketJoint* joint)
{
    if (joint == nullptr || m_pEngine == nullptr)
        return;
    CZelPBody* parent = EngineBodyOf(joint->GetParentObject());
    CZelPBody* child = EngineBodyOf(joint->GetChildObject());
    if (parent == nullptr || child == nullptr)
        return;
    // The pin below depends on the child's centre, which follows from its bounds, so these are
    // brought up to date first.
    joint->GetChildObject()->CalculateBounds();
    const VTriple pivot = joint->CalculateWorldPivot();
    // The cone axis points from the child's centre to the pivot: a centre at (0,2,0) and a pivot
    // at (0,6,0) give (0,4,0), normalised to (0,1,0).
    VTriple pin = VecSubtract(pivot, joint->GetChildObject()->GetCenter());
    VecNormalize(pin);
    CZelPJoint* made = m_pEngine->CreateBallAndSocketJoint(parent, child, pivot, joint->GetMaxConeAngle(),
                                                           joint->GetMaxTwistAngle(), pin, 0);
    if (made == nullptr)
        return;
    joint->SetInternalData(made);
    m_Joints.Add(made);
}

void CTxZelPhysicsModule::DisableJoint(CTxPJoint* joint, int destroy)
{
    if (joint == nullptr || m_pEngine == nullptr)
        return;
    // The stored pointer is only passed on if it is found in m_Joints. Null is never in that list,
    // so a joint that was not built is silently ignored.
    auto* made = static_cast<CZelPJoint*>(joint->GetInternalData());
    for (ZELDWORD i = 0; i < m_Joints.GetSize(); ++i)
        if (m_Joints[i] == made)
        {
            m_pEngine->DisableJoint(made, destroy);
            return;
        }
}

void CTxZelPhysicsModule::UpdateWorldOrientation(CTxPJoint* joint)
{
    if (joint == nullptr)
        return;
    // Looked up as in DisableJoint: made is not dereferenced before it has matched an entry.
    auto* made = static_cast<CZelPJoint*>(joint->GetInternalData());
    for (ZELDWORD i = 0; i < m_Joints.GetSize(); ++i)
        if (m_Joints[i] == made)
        {
            made->UpdateWorldOrientation();
            return;
        }
}

// Pushes a standing domino once; in any other state the call does nothing, so repeated calls don't
// add up.
void CTxZelPhysicsModule::ToppleDomino(CTxDomino* domino, const VTriple& direction)
{
    if (domino == nullptr || domino->GetToppleState() != CTxWorldObject::TOPPLE_STANDING)
        return;
    auto* body = dynamic_cast<CTxZelBody*>(domino->GetPhysicsBody());
    if (body != nullptr && body->GetInternalBodyZel() != nullptr)
    {
        VTriple point = domino->GetCenter();
        // Off centre, the push turns the domino over instead of just sliding it. The box is 5.01
        // high, so its top is 2.505 above the centre and the push lands 0.835 below that.
        point.y += kTopplePushHeight;
        // The direction is not normalised, so its length scales the push: (1,0,0) gives 70 along
        // x, (0.5,0,0) only 35.
        const VTriple push{direction.x * kTopplePush, direction.y * kTopplePush, direction.z * kTopplePush};
        // The engine takes the impulse first and the point second, the reverse of
        // CTxZelBody::ApplyImpulse.
        body->GetInternalBodyZel()->AddImpulse(push, point);
    }
    // The state changes even when there is no engine body to push.
    domino->SetToppleState(CTxWorldObject::TOPPLE_TOPPLING, nullptr);
}

// Takes the simulation down in reverse: joints, then bodies, then the world that holds them.
void CTxZelPhysicsModule::End()
{
    for (ZELDWORD i = 0; i < m_Joints.GetSize(); ++i)
        m_Joints[i]->Release();
    m_Joints.Clear();
    // The level's joints let go of the engine joints just released.
    if (m_pLevel != nullptr)
        for (ZELDWORD i = 0; i < m_pLevel->GetJointCount(); ++i)
            if (CTxPJoint* joint = m_pLevel->GetJoint(i))
                joint->SetInternalData(nullptr);
    if (m_pLevel != nullptr)
    {
        CTxWorldObjectIterator iterator;
        for (CTxWorldObject* object = m_pLevel->GetFirstObject(kBodyHints, iterator); object != nullptr;
             object = m_pLevel->GetNextObject(iterator))
        {
            // Destroy drops the engine body but not the CTxPBody itself, which stays with its
            // object for the next Begin. It must run before DestroyWorld, because it hands the
            // body back to the engine.
            if (CTxPBody* body = object->GetPhysicsBody())
                body->Destroy();
        }
        // The level is a world object too and may have a body of its own besides those of its
        // contents.
        if (CTxPBody* body = m_pLevel->GetPhysicsBody())
            body->Destroy();
        // Without a level Advance does nothing, and the destructor doesn't call End a second time.
        m_pLevel = nullptr;
    }
    if (m_pEngine != nullptr)
        m_pEngine->DestroyWorld();
}

int CTxZelPhysicsModule::IsRunning()
{
    return m_pEngine != nullptr ? m_pEngine->IsRunning() : 0;
}

void CTxZelPhysicsModule::Advance(float seconds)
{
    if (m_pLevel != nullptr && m_pEngine != nullptr)
        m_pEngine->Advance(seconds);
}

float CTxZelPhysicsModule::GetElapsedTime() const
{
    return m_pEngine != nullptr ? m_pEngine->GetElapsedTime() : 0.0f;
}

void CTxZelPhysicsModule::SetElapsedTime(float seconds)
{
    if (m_pEngine != nullptr)
        m_pEngine->SetElapsedTime(seconds);
}

// The new body has no engine body yet; that comes from InitializeSimulatorBody during Begin.
// DestroySimulatorBody is the matching way to delete it.
CTxPBody* CTxZelPhysicsModule::CreateSimulatorBody()
{
    return new CTxZelBody();
}

void CTxZelPhysicsModule::DestroySimulatorBody(CTxPBody* body)
{
    delete body;
}

void CTxZelPhysicsModule::InitializeSimulatorBody(CTxPBody* body)
{
    auto* zelBody = dynamic_cast<CTxZelBody*>(body);
    if (zelBody == nullptr)
        return;
    // Must precede Initialize, which returns at once without a simulator; the body also reaches
    // the engine and its material through it.
    zelBody->SetSimulator(this);
    zelBody->Initialize();
    // Only objects that received an engine body count towards the world.
    if (zelBody->GetInternalBodyZel() != nullptr)
        ExpandWorldBounds(zelBody->GetWorldObject());
}
