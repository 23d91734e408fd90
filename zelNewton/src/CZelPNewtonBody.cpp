/*
 * Builds one native Newton body from one or several collision volumes, forwards motion calls to it
 * and routes Newton's callbacks back to the owner. Both constructors end in Attach, which stores
 * this object as the native user data; the static callbacks need that pointer to find their
 * object. SetMatrix is the switch point for disabling: m_nEnabled decides whether a matrix reaches
 * Newton or m_afPendingMatrix, so Disable and Enable must change the flag on the right side of
 * their SetMatrix call.
 */
#include "CZelPNewtonBody.h"

#include "CZelPNewtonEngine.h"
#include "CZelPNewtonVolume.h"
#include "ZelNewtonMatrix.h"

namespace
{

// Disabled bodies wait this far beyond the level's bounds.
constexpr float kParkingDistance = 1000.0f;

} // namespace

CZelPNewtonBody::CZelPNewtonBody(CZelPNewtonEngine* engine, CZelPVolume* volume)
    : CZelPBody(volume), m_pWorld(engine->GetWorld()), m_pEngine(engine)
{
    ZelNewtonMatrix::Identity(m_afPendingMatrix);
    if (!m_pWorld || !volume)
        return;
    // The cast requires a volume made by this driver.
    NewtonCollision* shape = static_cast<CZelPNewtonVolume*>(volume)->CreateCollision();
    if (!shape)
        return;
    Attach(NewtonCreateBody(m_pWorld, shape));
    // The native body holds its own reference to the shape, so the one from CreateCollision is
    // given back here.
    NewtonReleaseCollision(m_pWorld, shape);
}

// All or nothing: a null volume or a failed shape ends the loop early. With three volumes and the
// second one null, one shape is collected, 1 differs from 3, and no body is made.
CZelPNewtonBody::CZelPNewtonBody(CZelPNewtonEngine* engine, T_ZELArray<CZelPVolume*>& volumes)
    : CZelPBody(volumes), m_pWorld(engine->GetWorld()), m_pEngine(engine)
{
    ZelNewtonMatrix::Identity(m_afPendingMatrix);
    const ZELDWORD count = volumes.GetSize();
    if (!m_pWorld || count == 0)
        return;

    T_ZELArray<NewtonCollision*> shapes;
    for (ZELDWORD i = 0; i < count; ++i)
    {
        NewtonCollision* shape = volumes[i] ? static_cast<CZelPNewtonVolume*>(volumes[i])->CreateCollision() : nullptr;
        if (!shape)
            break;
        shapes.Add(shape);
    }

    if (shapes.GetSize() == count)
    {
        // A single shape is used directly, without a compound around it.
        if (count == 1)
        {
            Attach(NewtonCreateBody(m_pWorld, shapes[0]));
        }
        else
        {
            NewtonCollision* compound =
                NewtonCreateCompoundCollision(m_pWorld, static_cast<int>(count), shapes.GetData());
            if (compound)
            {
                Attach(NewtonCreateBody(m_pWorld, compound));
                NewtonReleaseCollision(m_pWorld, compound);
            }
        }
    }
    // Runs on success and failure alike, so shapes collected before a failed one are released as
    // well.
    for (ZELDWORD i = 0; i < shapes.GetSize(); ++i)
        NewtonReleaseCollision(m_pWorld, shapes[i]);
}

CZelPNewtonBody::~CZelPNewtonBody()
{
    if (m_pBody)
        NewtonDestroyBody(m_pWorld, m_pBody);
}

// A null body leaves the object as a shell whose operations check m_pBody first.
void CZelPNewtonBody::Attach(NewtonBody* body)
{
    m_pBody = body;
    if (!m_pBody)
        return;
    NewtonBodySetForceAndTorqueCallback(m_pBody, &CZelPNewtonBody::OnForceAndTorque);
    NewtonBodySetTransformCallback(m_pBody, &CZelPNewtonBody::OnTransform);
    NewtonBodySetUserData(m_pBody, this);
    m_nFrozen = 0;
}

void CZelPNewtonBody::SetMaterial(CZelPMaterial* material)
{
    // Only the group id reaches the native body; softness, elasticity and friction are kept by the
    // world for each pair of ids.
    if (material && m_pBody)
        NewtonBodySetMaterialGroupID(m_pBody, material->GetGroupID());
}

void CZelPNewtonBody::SetMatrix(const float* matrix)
{
    if (!m_pBody || !matrix)
        return;
    if (m_nEnabled)
    {
        NewtonBodySetMatrix(m_pBody, matrix);
        return;
    }
    for (int i = 0; i < 16; ++i)
        m_afPendingMatrix[i] = matrix[i];
}

// Reads the native body, so a disabled body reports its parking spot, not the remembered
// placement. Without a native body the result is all zeros, not the identity.
void CZelPNewtonBody::GetMatrix(float* matrix)
{
    if (m_pBody)
    {
        NewtonBodyGetMatrix(m_pBody, matrix);
        return;
    }
    for (int i = 0; i < 16; ++i)
        matrix[i] = 0.0f;
}

void CZelPNewtonBody::SetMassMatrix(float mass, float Ixx, float Iyy, float Izz)
{
    if (m_pBody)
        NewtonBodySetMassMatrix(m_pBody, mass, Ixx, Iyy, Izz);
}

void CZelPNewtonBody::AddImpulse(const VTriple& velocityChange, const VTriple& point)
{
    if (m_pBody)
        NewtonAddBodyImpulse(m_pBody, &velocityChange.x, &point.x);
}

void CZelPNewtonBody::SetForce(const VTriple& force)
{
    if (m_pBody)
        NewtonBodySetForce(m_pBody, &force.x);
}

void CZelPNewtonBody::GetVelocity(VTriple& velocity)
{
    // Cleared first, so the caller gets zero rather than an old value when there is no native
    // body.
    velocity = VTriple{0.0f, 0.0f, 0.0f};
    if (m_pBody)
        NewtonBodyGetVelocity(m_pBody, &velocity.x);
}

void CZelPNewtonBody::SetVelocity(const VTriple& velocity)
{
    if (m_pBody)
        NewtonBodySetVelocity(m_pBody, &velocity.x);
}

void CZelPNewtonBody::SetTorque(const VTriple& torque)
{
    if (m_pBody)
        NewtonBodySetTorque(m_pBody, &torque.x);
}

void CZelPNewtonBody::GetOmega(VTriple& omega)
{
    omega = VTriple{0.0f, 0.0f, 0.0f};
    if (m_pBody)
        NewtonBodyGetOmega(m_pBody, &omega.x);
}

void CZelPNewtonBody::SetOmega(const VTriple& omega)
{
    if (m_pBody)
        NewtonBodySetOmega(m_pBody, &omega.x);
}

void CZelPNewtonBody::Freeze()
{
    if (m_pBody)
        NewtonWorldFreezeBody(m_pWorld, m_pBody);
    m_nFrozen = 1;
}

void CZelPNewtonBody::Unfreeze()
{
    if (m_pBody)
        NewtonWorldUnfreezeBody(m_pWorld, m_pBody);
    m_nFrozen = 0;
}

void CZelPNewtonBody::Disable()
{
    // A second Disable must stop here, or the parking spot would be saved as the placement to
    // return to.
    if (!m_pBody || !m_nEnabled)
        return;
    VTriple min, max;
    m_pEngine->GetWorldBounds(min, max);
    // The parking spot takes its z from the minimum corner: every disabled body of a level waits
    // at the same spot, asleep, beyond the level's x and y extent.
    float parking[16];
    ZelNewtonMatrix::Identity(parking);
    // For bounds with a maximum of (200, 300, 50) and a minimum z of -50, the spot is (1200, 1300,
    // 950).
    parking[12] = max.x + kParkingDistance;
    parking[13] = max.y + kParkingDistance;
    parking[14] = min.z + kParkingDistance;

    NewtonWorldFreezeBody(m_pWorld, m_pBody);
    // The placement is saved before the move overwrites it, and m_nEnabled drops last: with the
    // flag already at 0, SetMatrix would write the parking matrix over the saved one and leave the
    // native body in place.
    GetMatrix(m_afPendingMatrix);
    SetMatrix(parking);
    m_nEnabled = 0;
}

void CZelPNewtonBody::Enable()
{
    if (!m_pBody || m_nEnabled)
        return;
    // Raised before SetMatrix, which would otherwise only copy the pending matrix onto itself.
    m_nEnabled = 1;
    // Still asleep: the first contact or an explicit Unfreeze wakes it.
    SetMatrix(m_afPendingMatrix);
}

void CZelPNewtonBody::OnForceAndTorque(const NewtonBody* body)
{
    auto* self = static_cast<CZelPNewtonBody*>(NewtonBodyGetUserData(body));
    if (self && self->m_pfnForceAndTorque)
        self->m_pfnForceAndTorque(self);
}

void CZelPNewtonBody::OnTransform(const NewtonBody* body, const dFloat* matrix)
{
    auto* self = static_cast<CZelPNewtonBody*>(NewtonBodyGetUserData(body));
    if (!self)
        return;
    // A transform report means that the body is moving, so the frozen mark goes even when the
    // owner has set no callback.
    self->m_nFrozen = 0;
    if (self->m_pfnTransform)
        self->m_pfnTransform(self, matrix);
}
