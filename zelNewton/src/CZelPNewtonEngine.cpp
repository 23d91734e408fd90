/*
 * Runs a Newton world in fixed time steps and makes the bodies, volumes, joints and materials that
 * live in it. CreateWorld comes first: it stores the engine as the world's user data, from which
 * the static contact callbacks find the owner's callback. Advance first carries out queued native
 * destruction, then steps the world, and during a step Newton calls OnContactBegin and
 * OnContactProcess, which share the current pair through two globals. Material values are kept in
 * the material objects and copied into Newton's table of group pairs, so a changed value must be
 * written again for every listed partner.
 */
#include "CZelPNewtonEngine.h"

#include <cmath>

#include "CZelPNewtonBallAndSocketJoint.h"
#include "CZelPNewtonBody.h"
#include "CZelPNewtonBoxVolume.h"
#include "CZelPNewtonCylinderVolume.h"
#include "CZelPNewtonHingeJoint.h"
#include "CZelPNewtonMaterial.h"
#include "CZelPNewtonPolyVolume.h"
#include "CZelPNewtonPulleyJoint.h"
#include "CZelPNewtonSphereVolume.h"

namespace
{

// The pair whose contacts the solver is processing: written by the begin callback, read by the
// process callbacks that follow it. Only one world steps at a time in the process.
const NewtonBody* g_contactBody0 = nullptr;
const NewtonBody* g_contactBody1 = nullptr;

// Used for each pair of a new material until SetMaterialSoftness replaces it with a mean.
constexpr float kDefaultPairSoftness = 0.05f;
// The world box runs from -5000 to 5000 on each axis. It is separate from the level bounds of
// SetWorldBounds, which place the parking spot of disabled bodies.
constexpr float kWorldHalfSize = 5000.0f;

} // namespace

CZelPNewtonEngine::CZelPNewtonEngine() = default;

CZelPNewtonEngine::~CZelPNewtonEngine() = default;

void CZelPNewtonEngine::CreateWorld()
{
    // Ends an earlier world first, so that its materials and native objects do not outlive the
    // pointer to it.
    DestroyWorld();
    m_pWorld = NewtonCreate(nullptr, nullptr);
    if (!m_pWorld)
        return;
    NewtonSetSolverModel(m_pWorld, 2);
    NewtonSetFrictionModel(m_pWorld, 1);
    // The contact callbacks are static and get no engine pointer; OnContactProcess reads it back
    // from here.
    NewtonWorldSetUserData(m_pWorld, this);
    // Covers contacts within the default group 0; CreateMaterial registers the same callbacks for
    // the groups it adds.
    NewtonMaterialSetCollisionCallback(m_pWorld, 0, 0, nullptr, &OnContactBegin, &OnContactProcess, nullptr);
    NewtonSetBodyLeaveWorldEvent(m_pWorld, &OnBodyLeaveWorld);
    const dFloat minPoint[3] = {-kWorldHalfSize, -kWorldHalfSize, -kWorldHalfSize};
    const dFloat maxPoint[3] = {kWorldHalfSize, kWorldHalfSize, kWorldHalfSize};
    NewtonSetWorldSize(m_pWorld, minPoint, maxPoint);
}

// Materials are released while their world still exists, and the native world goes last. Both
// clocks restart at zero even when there was no world, while the level bounds and the contact
// callback are kept for the next one.
void CZelPNewtonEngine::DestroyWorld()
{
    if (m_pWorld)
    {
        while (m_aMaterials.GetSize() > 0)
        {
            CZelPMaterial* material = m_aMaterials[0];
            // Taken off the list before the release, so the list does not hold a pointer to a
            // material that may be gone.
            m_aMaterials.RemoveAt(0);
            material->Release();
        }
        // The queued natives end with the world below, so their separate destruction is dropped.
        m_aPendingJoints.Clear();
        m_aPendingBodies.Clear();
        NewtonMaterialDestroyAllGroupID(m_pWorld);
        NewtonDestroyAllBodies(m_pWorld);
        NewtonDestroy(m_pWorld);
        m_pWorld = nullptr;
    }
    m_fElapsedTime = 0.0f;
    m_fAccumulator = 0.0f;
}

// Joints go before bodies, because Newton takes the joints attached to a body down with it.
void CZelPNewtonEngine::DestroyPendingNatives()
{
    while (m_aPendingJoints.GetSize() > 0)
    {
        static_cast<CZelPNewtonJoint*>(m_aPendingJoints[0])->DestroyInternalJoint();
        m_aPendingJoints.RemoveAt(0);
    }
    while (m_aPendingBodies.GetSize() > 0)
    {
        auto* body = static_cast<CZelPNewtonBody*>(m_aPendingBodies[0]);
        // A body queued twice is harmless: its first entry clears the native pointer and the
        // second finds null.
        if (body->GetNativeBody())
            NewtonDestroyBody(m_pWorld, body->GetNativeBody());
        body->ForgetNativeBody();
        m_aPendingBodies.RemoveAt(0);
    }
}

// Turns frame time into whole steps. A call with 0.03 seconds runs two steps of 0.0125 and keeps
// about 0.005; a following call with 0.01 brings that to about 0.015 and runs one more.
void CZelPNewtonEngine::Advance(float seconds)
{
    if (!m_pWorld)
        return;
    // Done before the time check, so a frame of zero or rejected time still empties both queues.
    // No step is running at this point, which is what makes the native destruction possible.
    DestroyPendingNatives();

    // A negative or non-finite frame time would stall the clock for good (NaN) or never finish
    // (infinity); such a frame simulates nothing.
    if (!std::isfinite(seconds) || seconds < 0.0f)
        return;
    m_fAccumulator += seconds;
    while (m_fAccumulator >= kStepSeconds)
    {
        NewtonUpdate(m_pWorld, kStepSeconds);
        // At 1,000,000 seconds neighbouring floats lie 0.0625 apart, so taking off 0.0125 rounds
        // back to the same number and the loop would not end.
        const float left = m_fAccumulator - kStepSeconds;
        if (left >= m_fAccumulator)
        {
            // So much time that a step no longer shows in single precision: drop the backlog
            // rather than loop for ever.
            m_fAccumulator = 0.0f;
        }
        else
        {
            m_fAccumulator = left;
        }
        // Counts simulated time, not frame time, so it moves in whole steps and leaves out a
        // dropped backlog.
        m_fElapsedTime += kStepSeconds;
    }
}

void CZelPNewtonEngine::GetWorldBounds(VTriple& min, VTriple& max)
{
    min = m_vBoundsMin;
    max = m_vBoundsMax;
}

void CZelPNewtonEngine::SetWorldBounds(const VTriple& min, const VTriple& max)
{
    m_vBoundsMin = min;
    m_vBoundsMax = max;
}

// The point comes before the velocity change here, while Newton takes them the other way round. A
// body without a native body is skipped.
void CZelPNewtonEngine::AddBodyImpulse(CZelPBody* body, const VTriple& point, const VTriple& velocityChange)
{
    if (!body)
        return;
    NewtonBody* native = static_cast<CZelPNewtonBody*>(body)->GetNativeBody();
    if (native)
        NewtonAddBodyImpulse(native, &velocityChange.x, &point.x);
}

// A body that got no native counterpart is released at once and the caller receives null, so a
// body returned from here starts with a native one.
CZelPBody* CZelPNewtonEngine::CreateCompoundBody(T_ZELArray<CZelPVolume*>& volumes)
{
    auto* body = new CZelPNewtonBody(this, volumes);
    if (!body->GetNativeBody())
    {
        body->Release();
        return nullptr;
    }
    return body;
}

CZelPBody* CZelPNewtonEngine::CreateBody(CZelPVolume* volume)
{
    auto* body = new CZelPNewtonBody(this, volume);
    if (!body->GetNativeBody())
    {
        body->Release();
        return nullptr;
    }
    return body;
}

// The pending list holds plain pointers, so the body leaves it before the release; otherwise the
// next Advance could touch a deleted object.
void CZelPNewtonEngine::DestroyBody(CZelPBody* body)
{
    if (!body)
        return;
    m_aPendingBodies.EnsureNotExists(body);
    body->Release();
}

void CZelPNewtonEngine::EnableBody(CZelPBody* body)
{
    if (body)
        static_cast<CZelPNewtonBody*>(body)->Enable();
}

// Parking takes effect at once, while the native body is destroyed only by the next Advance. Once
// that has happened, EnableBody does nothing for this body.
void CZelPNewtonEngine::DisableBody(CZelPBody* body, int destroyNative)
{
    if (!body)
        return;
    static_cast<CZelPNewtonBody*>(body)->Disable();
    if (destroyNative)
        m_aPendingBodies.Add(body);
}

// Without destroyNative the call has no effect: the joint stays active.
void CZelPNewtonEngine::DisableJoint(CZelPJoint* joint, int destroyNative)
{
    if (joint && destroyNative)
        m_aPendingJoints.Add(joint);
}

// The volume receives the world that is current now, so it must be made after CreateWorld and used
// for bodies of that same world.
CZelPVolume* CZelPNewtonEngine::CreateBoxVolume(const float* matrix)
{
    return new CZelPNewtonBoxVolume(m_pWorld, matrix);
}

CZelPVolume* CZelPNewtonEngine::CreateSphereVolume(const float* matrix)
{
    return new CZelPNewtonSphereVolume(m_pWorld, matrix);
}

CZelPVolume* CZelPNewtonEngine::CreateCylinderVolume(const float* matrix)
{
    return new CZelPNewtonCylinderVolume(m_pWorld, matrix);
}

CZelPVolume* CZelPNewtonEngine::CreatePolyVolume(T_ZELArray<CZelVFace*>& faces, const float* matrix)
{
    return new CZelPNewtonPolyVolume(m_pWorld, faces, matrix);
}

CZelPVolume* CZelPNewtonEngine::CreateMeshVolume(const ZelPMeshFace* faces, ZELDWORD count, const float* matrix)
{
    return new CZelPNewtonPolyVolume(m_pWorld, faces, count, matrix);
}

CZelPJoint* CZelPNewtonEngine::CreateBallAndSocketJoint(CZelPBody* body0, CZelPBody* body1, const VTriple& pivot,
                                                        float maxConeAngle, float maxTwistAngle, const VTriple& pin,
                                                        int collide)
{
    return new CZelPNewtonBallAndSocketJoint(this, body0, body1, pivot, maxConeAngle, maxTwistAngle, pin, collide);
}

CZelPJoint* CZelPNewtonEngine::CreateHingeJoint(CZelPBody* body0, CZelPBody* body1, const VTriple& pivot,
                                                const VTriple& axis, int collide)
{
    return new CZelPNewtonHingeJoint(this, body0, body1, pivot, axis, collide);
}

CZelPJoint* CZelPNewtonEngine::CreatePulleyJoint(CZelPBody* body0, const VTriple& pivot0, const VTriple& pin1,
                                                 CZelPBody* body1, const VTriple& pivot1, const VTriple& pin0,
                                                 float ratio)
{
    return new CZelPNewtonPulleyJoint(this, body0, pivot0, pin1, body1, pivot1, pin0, ratio);
}

CZelPMaterial* CZelPNewtonEngine::CreateMaterial()
{
    // Materials live and die with a world; without one there would be nothing to release it.
    if (!m_pWorld)
        return nullptr;
    auto* material = new CZelPNewtonMaterial(m_pWorld);
    // Listed before the loop, so the loop also sets the pair of the material with itself. The list
    // is what DestroyWorld later releases.
    m_aMaterials.Add(material);

    const int n = material->GetGroupID();
    for (ZELDWORD i = 0; i < m_aMaterials.GetSize(); ++i)
    {
        CZelPMaterial* listed = m_aMaterials[i];
        const int m = listed->GetGroupID();
        // A fixed softness until one is set explicitly, not the mean of the two defaults.
        NewtonMaterialSetDefaultSoftness(m_pWorld, n, m, kDefaultPairSoftness);
        // Elasticities of 0.4 and 0.2 give the pair 0.3.
        NewtonMaterialSetDefaultElasticity(m_pWorld, n, m,
                                           (material->GetElasticity() + listed->GetElasticity()) / 2.0f);
        NewtonMaterialSetDefaultFriction(m_pWorld, n, m, material->GetStaticFriction() + listed->GetStaticFriction(),
                                         material->GetKineticFriction() + listed->GetKineticFriction());
        NewtonMaterialSetDefaultCollidable(m_pWorld, n, m, 1);
        NewtonMaterialSetCollisionCallback(m_pWorld, n, m, nullptr, &OnContactBegin, &OnContactProcess, nullptr);
    }
    return material;
}

// Changing a softness to 0.2 beside a listed material of 0.4 writes 0.3 for that pair and 0.2 for
// the material with itself. Without a world nothing is written, though the setters have already
// stored the new value in the material.
void CZelPNewtonEngine::WritePairs(CZelPMaterial* changed, EPairValue value)
{
    if (!m_pWorld)
        return;
    const int n = changed->GetGroupID();
    for (ZELDWORD i = 0; i < m_aMaterials.GetSize(); ++i)
    {
        CZelPMaterial* listed = m_aMaterials[i];
        const int m = listed->GetGroupID();
        switch (value)
        {
        case EPairValue::Softness:
            NewtonMaterialSetDefaultSoftness(m_pWorld, n, m, (changed->GetSoftness() + listed->GetSoftness()) / 2.0f);
            break;
        case EPairValue::Elasticity:
            NewtonMaterialSetDefaultElasticity(m_pWorld, n, m,
                                               (changed->GetElasticity() + listed->GetElasticity()) / 2.0f);
            break;
        // Static coefficients of 0.5 and 0.3 give 0.8, and the first material against itself gets
        // 1.0. Newton takes both coefficients in one call, so a change to either one writes both.
        case EPairValue::Friction:
            // Pair friction is the sum of the two coefficients, not their mean.
            NewtonMaterialSetDefaultFriction(m_pWorld, n, m, changed->GetStaticFriction() + listed->GetStaticFriction(),
                                             changed->GetKineticFriction() + listed->GetKineticFriction());
            break;
        }
    }
}

void CZelPNewtonEngine::SetMaterialSoftness(CZelPMaterial* material, float value)
{
    // Stored first, because WritePairs reads the new value back from the material.
    material->SetSoftness(value);
    WritePairs(material, EPairValue::Softness);
}

void CZelPNewtonEngine::SetMaterialElasticity(CZelPMaterial* material, float value)
{
    material->SetElasticity(value);
    WritePairs(material, EPairValue::Elasticity);
}

void CZelPNewtonEngine::SetMaterialStaticFriction(CZelPMaterial* material, float value)
{
    material->SetStaticFriction(value);
    WritePairs(material, EPairValue::Friction);
}

void CZelPNewtonEngine::SetMaterialKineticFriction(CZelPMaterial* material, float value)
{
    material->SetKineticFriction(value);
    WritePairs(material, EPairValue::Friction);
}

// Remembers the pair for the process calls, which receive a material and a contact but no bodies.
// Returning 1 lets Newton go on with the pair.
int CZelPNewtonEngine::OnContactBegin(const NewtonMaterial* material, const NewtonBody* body0, const NewtonBody* body1)
{
    g_contactBody0 = body0;
    g_contactBody1 = body1;
    return 1;
}

// Hands one contact to the owner's callback, whose result goes back to Newton as the verdict on
// that contact. With no callback set, the contact is accepted by returning 1.
int CZelPNewtonEngine::OnContactProcess(const NewtonMaterial* material, const NewtonContact* contact)
{
    if (!g_contactBody0)
        return 1;
    auto* engine = static_cast<CZelPNewtonEngine*>(NewtonWorldGetUserData(NewtonBodyGetWorld(g_contactBody0)));
    // Attach stored a CZelPNewtonBody pointer as void, so it is cast back to exactly that type
    // before it is converted to the base class.
    auto* body0 = static_cast<CZelPBody*>(static_cast<CZelPNewtonBody*>(NewtonBodyGetUserData(g_contactBody0)));
    auto* body1 = static_cast<CZelPBody*>(static_cast<CZelPNewtonBody*>(NewtonBodyGetUserData(g_contactBody1)));
    VTriple position, normal;
    NewtonMaterialGetContactPositionAndNormal(material, &position.x, &normal.x);
    if (!engine || !engine->m_pfnContact)
        return 1;
    const float normalSpeed = NewtonMaterialGetContactNormalSpeed(material, contact);
    return engine->m_pfnContact(body0, body1, &position, &normal, normalSpeed);
}
