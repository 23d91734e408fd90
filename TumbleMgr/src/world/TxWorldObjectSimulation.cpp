// A world object during a run of its level's simulation: the state kept before and put back
// after, the begin and end hooks, the motion bookkeeping of each step, the body operations, the
// volume list's edits, wire relations, the topple state and the laser's answer.
#include <cmath>
#include <cstring>

#include "TxBasicDominoSet.h"
#include "TxCircuit.h"
#include "TxPhysicsModule.h"
#include "TxVariant.h"
#include "TxVolume.h"
#include "TxWorldHistory.h"
#include "TxWorldObject.h"
#include "zelMath.h"
#include "zelVModel.h"

namespace
{

// Carries an object through a simulation run: its pose is remembered, the begin hook resets the
// run's counters, each step does the motion bookkeeping, and the end hook and recall undo the run.
// RememberPreSimulationState must come before RecallPreSimulationState, which copies back whatever
// was stored. The physics body is optional throughout, so body operations do nothing or return
// zero vectors without one. The rest edits the lists of volumes, wire points and circuits and
// passes topple changes to the set.
float Length(const VTriple& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

} // namespace

void CTxWorldObject::RememberPreSimulationState()
{
    // A second call before the recall must not overwrite the stored state with a pose that the run
    // has already changed. The recall clears this flag, which allows the next run to store again.
    if (m_bPreSimRemembered)
        return;
    std::memcpy(m_PreSimMatrix, m_Matrix, sizeof(m_Matrix));
    for (unsigned long layer = 0; layer < 4; ++layer)
    {
        // Texture matrices are asked for only when there is a model, and a layer without one keeps
        // its stored values.
        const float* texture = m_pModel != nullptr ? GetTextureMatrix(layer) : nullptr;
        if (texture != nullptr)
            std::memcpy(m_PreSimTextureMatrices[layer], texture, sizeof(m_PreSimTextureMatrices[layer]));
    }
    m_PreSimBoundsMin = m_BoundsMin;
    m_PreSimBoundsMax = m_BoundsMax;
    m_ePreSimToppleState = m_eToppleState;
    BeginSimOrientationTracking();
    m_bPreSimRemembered = 1;
}

// Resets the run's counters before the animator, body and begin event are told, so anything these
// record belongs to the new run.
void CTxWorldObject::OnSimulationBegin()
{
    m_fSimStartTime = m_pPhysicsModule != nullptr ? m_pPhysicsModule->GetElapsedTime() : 0.0f;
    m_bChangedDuringSim = 0;
    m_bInitialCollisionReported = 0;
    m_fTimeInMotion = 0.0f;
    m_fLastCollisionTime = -1.0f;
    if (m_pAnimator != nullptr)
        m_pAnimator->OnSimulationBegin();
    if (m_pSet != nullptr && !GetMotionSound().IsEmpty())
        m_pSet->AddMotionSoundObject(this);
    if (m_pBody != nullptr)
        m_pBody->OnSimulationBegin();
    InvokeSimulationBeginEvent();
    // Taken after the begin event, so a move made by that event is already part of the reference
    // position.
    m_PreviousCentre = GetCenter();
}

void CTxWorldObject::OnSimulationEnd()
{
    if (m_pAnimator != nullptr)
        m_pAnimator->OnSimulationEnd();
    if (m_pBody != nullptr)
        m_pBody->OnSimulationEnd();
    m_TimerIds.Clear();
    m_TimerDue.Clear();
    m_bActionLoop = 0;
    m_PreviousCentre = VTriple{};
}

// Ends stamp tracking first, then restores properties, pose, texture layers and bounds. The bounds
// are written back as stored rather than worked out again from the matrix.
void CTxWorldObject::RecallPreSimulationState()
{
    EndSimOrientationTracking();
    RestorePreSimulatorProperties();
    // An object whose matrix is bit for bit the same needs no update of its model.
    if (std::memcmp(m_Matrix, m_PreSimMatrix, sizeof(m_Matrix)) != 0)
    {
        if (m_pModel != nullptr)
            m_pModel->SetMatrix(GetName(), m_PreSimMatrix, 1);
        std::memcpy(m_Matrix, m_PreSimMatrix, sizeof(m_Matrix));
    }
    if (m_pModel != nullptr)
        for (unsigned long layer = 0; layer < 4; ++layer)
            SetTextureMatrix(m_PreSimTextureMatrices[layer], layer);
    m_BoundsMin = m_PreSimBoundsMin;
    m_BoundsMax = m_PreSimBoundsMax;
    m_bPreSimRemembered = 0;
}

void CTxWorldObject::ActionMotion(float dt)
{
    // Time accumulates only while the object is toppling, so it measures the fall and not the
    // length of the run.
    if (m_eToppleState == TOPPLE_TOPPLING)
        m_fTimeInMotion += dt;
    if (m_fAutoDisableSpeed > 0.0f && m_pBody != nullptr)
    {
        VTriple velocity{};
        VTriple omega{};
        m_pBody->GetVelocity(velocity);
        m_pBody->GetOmega(omega);
        const float speed = Length(omega) + Length(velocity);
        // Linear and angular speed are summed and compared with one threshold. With a threshold of
        // 0.5, speeds of 0.2 and 0.1 give 0.3 and the body is disabled if its centre is also below
        // the height limit. A sum of exactly zero does not trigger this.
        if (speed > 0.0f && speed < m_fAutoDisableSpeed && GetCenter().y < m_fAutoDisableHeight)
            m_pBody->Disable(1);
    }
    // A picture stops once its top is below where its centre was; the property is looked up
    // only then (most objects of a level never get there, and a step walks them all).
    if (m_pBody != nullptr && m_BoundsMax.y < m_PreviousCentre.y && IsSimulationRunning())
    {
        const CTxVariant* picture = CTxObject::GetProperty("IsPicture");
        if (picture != nullptr && picture->GetBool(static_cast<int>(picture->GetLong())) != 0)
            m_pBody->Disable(1);
    }
    if (m_pAnimator != nullptr)
        m_pAnimator->Action(dt);
    // Runs last in the step and clears the spin of an unfrozen type 1 body that has related wire
    // points. Its linear velocity is left alone, so it can still move.
    if (HasRelatedWirePoints() && m_pBody != nullptr && !m_pBody->IsFrozen() &&
        m_eBodyType == static_cast<ETXPhysicsBodyType>(1))
        m_pBody->SetOmega(VTriple{0, 0, 0});
}

void CTxWorldObject::PhysicsEnable()
{
    if (m_pBody != nullptr)
        m_pBody->Enable();
}

// A picture takes its own path: it is frozen and disabled with 1 whatever flag says, then its body
// is given the object's matrix. For other objects any nonzero flag is passed on as 1.
void CTxWorldObject::PhysicsDisable(int flag)
{
    if (m_pBody == nullptr)
        return;
    const CTxVariant* picture = CTxObject::GetProperty("IsPicture");
    if (picture != nullptr && picture->GetBool(static_cast<int>(picture->GetLong())) != 0)
    {
        // Body and model agree where the picture stops.
        m_pBody->Freeze();
        m_pBody->Disable(1);
        float matrix[16];
        std::memcpy(matrix, m_Matrix, sizeof(matrix));
        m_pBody->SetMatrix(matrix);
        return;
    }
    m_pBody->Disable(flag != 0 ? 1 : 0);
}

void CTxWorldObject::Freeze()
{
    if (m_pBody != nullptr)
        m_pBody->Freeze();
}

void CTxWorldObject::Unfreeze()
{
    if (m_pBody != nullptr)
        m_pBody->Unfreeze();
}

VTriple CTxWorldObject::GetVelocity()
{
    VTriple out{};
    if (m_pBody != nullptr)
        m_pBody->GetVelocity(out);
    return out;
}

VTriple CTxWorldObject::GetOmega()
{
    VTriple out{};
    if (m_pBody != nullptr)
        m_pBody->GetOmega(out);
    return out;
}

// Returns the distance moved from m_PreviousCentre on each axis, not divided by a time. A centre
// that went from y 5 to y 3 gives -2.
VTriple CTxWorldObject::GetAudioVelocity()
{
    const VTriple centre = GetCenter();
    return VTriple{centre.x - m_PreviousCentre.x, centre.y - m_PreviousCentre.y, centre.z - m_PreviousCentre.z};
}

void CTxWorldObject::SetToppleState(EToppleState state, CTxWorldObject* cause)
{
    const EToppleState old = m_eToppleState;
    // The new state is stored before the set is told, so code called from there already reads it.
    // The set is told even when old and new are equal.
    m_eToppleState = state;
    if (m_pSet != nullptr)
        m_pSet->OnToppleStateChanged(this, cause, old, state);
}

void CTxWorldObject::OnLaserIntersect(CTxWorldObject*, CTxWorldObject*, const VTriple&, const VTriple& direction,
                                      const Plane4& plane, VTriple& outDirection, int& stop)
{
    switch (static_cast<int>(m_eLaserBehavior))
    {
    case TX_LASER_REFLECT:
        outDirection = CalculateVectorOfReflection(direction, plane);
        stop = 0;
        break;
    case TX_LASER_TRANSPARENT:
        outDirection = direction;
        stop = 0;
        break;
    // Any other behaviour stops the beam and leaves outDirection untouched, so callers should read
    // it only when stop is 0.
    default:
        stop = 1;
        break;
    }
}

void CTxWorldObject::DeletePhysicsVolume(CTxVolume* volume)
{
    for (ZELDWORD i = 0; i < m_Volumes.GetSize(); ++i)
        if (m_Volumes[i] == volume)
        {
            // The entry leaves the list before the release, so the list never holds a volume whose
            // reference was given up. Only the first match is removed.
            m_Volumes.RemoveAt(i);
            volume->Release();
            return;
        }
}

void CTxWorldObject::AddRelatedWirePoint(CTxWorldObject* point)
{
    // The list holds each point once; adding a point again changes nothing.
    for (ZELDWORD i = 0; i < m_RelatedWirePoints.GetSize(); ++i)
        if (m_RelatedWirePoints[i] == point)
            return;
    m_RelatedWirePoints.Add(point);
}

void CTxWorldObject::RemoveRelatedWirePoint(CTxWorldObject* point)
{
    // After a removal the next entry moves into the same index, so the index advances only when
    // nothing was removed.
    for (ZELDWORD i = 0; i < m_RelatedWirePoints.GetSize();)
        if (m_RelatedWirePoints[i] == point)
            m_RelatedWirePoints.RemoveAt(i);
        else
            ++i;
}

void CTxWorldObject::AddCircuit(CTxCircuit* circuit)
{
    // Keeping null out here is what lets HasPower call each entry without a test.
    if (circuit != nullptr)
        m_Circuits.Add(circuit);
}

CTxCircuit* CTxWorldObject::GetCircuit(std::int32_t index) const
{
    if (index < 0 || static_cast<ZELDWORD>(index) >= m_Circuits.GetSize())
        return nullptr;
    return m_Circuits[static_cast<ZELDWORD>(index)];
}

// One powered circuit is enough, and the search stops there. An object without circuits has no
// power.
int CTxWorldObject::HasPower()
{
    for (ZELDWORD i = 0; i < m_Circuits.GetSize(); ++i)
        if (m_Circuits[i]->HasPower())
            return 1;
    return 0;
}

// The set does the generating. Without a set the object ends up with no volumes, rather than
// keeping old ones.
void CTxWorldObject::GeneratePhysicsVolumes(int flag)
{
    if (m_pSet != nullptr)
        m_pSet->GeneratePhysicsVolumes(this, flag);
    else
        DeleteAllPhysicsVolumes();
}
