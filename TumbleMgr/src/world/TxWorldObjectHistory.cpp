// A world object's simulation history: its orientation track with the rollback that shows its
// model part as it was, and the keyframe animator.
#include <cmath>

#include "TxAnimatorFrames.h"
#include "TxBasicDominoSet.h"
#include "TxWorldHistory.h"
#include "TxWorldObject.h"
#include "zelVModel.h"

// Stamps a world object's matrix against the set's elapsed time, shows its model part as it stood
// at an earlier time, and steps a keyframe animator through a run. The track points at the
// object's live matrix, so a Track call stamps whatever that matrix holds at the moment.
// RollbackTo moves the model part alone and leaves m_Matrix as it is, which lets UndoRollback
// restore the view. In the animator, OnSimulationBegin must run before Action and OnSimulationEnd,
// as both work from the frame it saves.
CTxOrientationTrack::CTxOrientationTrack(CTxBasicDominoSet* set, const float* matrix)
    : m_pSource(matrix), m_pSet(set), m_Stamps(TxGetPwrManager())
{
    if (m_pSet != nullptr)
        Track();
}

void CTxOrientationTrack::Track()
{
    if (m_pSet != nullptr)
        m_Stamps.Track(m_pSet->GetElapsedTime(), m_pSource);
}

void CTxOrientationTrack::AddBlock(float time, const float matrix[16])
{
    m_Stamps.AddBlock(time, matrix);
}

float CTxOrientationTrack::Rollback(float time, float out[16])
{
    if (m_pSet == nullptr)
        return -1.0f;
    return m_Stamps.Rollback(m_pSet->GetElapsedTime(), time, m_pSource, out);
}

void CTxWorldObject::BeginSimOrientationTracking()
{
    // Dropping an earlier track first lets a second call start afresh without leaking the old one.
    EndSimOrientationTracking();
    m_pTrack = new CTxOrientationTrack(m_pSet, m_Matrix);
}

void CTxWorldObject::EndSimOrientationTracking()
{
    delete m_pTrack;
    m_pTrack = nullptr;
}

void CTxWorldObject::TrackSimOrientation()
{
    if (m_pTrack != nullptr)
        m_pTrack->Track();
}

void CTxWorldObject::AddSimOrientationBlock(float time, const float matrix[16])
{
    // One bad entry rejects the whole block, before anything is stored.
    if (m_pTrack == nullptr || matrix == nullptr || !std::isfinite(time))
        return;
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(matrix[i]))
            return;
    m_pTrack->AddBlock(time, matrix);
}

float CTxWorldObject::RollbackTo(float time)
{
    if (m_pTrack == nullptr)
        return -1.0f;
    float stamped[16];
    const float result = m_pTrack->Rollback(time, stamped);
    // A result of -1 means there is nothing to show, and stamped is then not read.
    if (result > -1.0f && m_pModel != nullptr)
    {
        float world[16];
        // Stamps hold the object's own matrix, so the group's movement is added here.
        GetWorldMatrix(stamped, world);
        m_pModel->SetMatrix(GetName(), world, 0);
    }
    return result;
}

void CTxWorldObject::UndoRollback()
{
    if (m_pSet == nullptr || m_pTrack == nullptr)
        return;
    // Rolling to the present puts the part back before the rollback state is reset.
    RollbackTo(m_pSet->GetElapsedTime());
    m_pTrack->ResetRollback();
}

std::int32_t CTxWorldObject::GetSimOrientationStampCount() const
{
    return m_pTrack != nullptr ? m_pTrack->GetCount() : 0;
}

CPwrBlock* CTxWorldObject::GetSimOrientations() const
{
    return m_pTrack != nullptr ? m_pTrack->GetBlock() : nullptr;
}

CTxWorldAnimator* CTxWorldObject::EnsureWorldAnimator()
{
    if (m_pAnimator == nullptr)
        m_pAnimator = new CTxWorldAnimator(this);
    return m_pAnimator;
}

void CTxWorldObject::EnsureNotWorldAnimator()
{
    if (m_pAnimator != nullptr)
        m_pAnimator->Release();
    m_pAnimator = nullptr;
}

float CTxWorldObject::GetAnimationFrame() const
{
    return m_pAnimator != nullptr ? m_pAnimator->GetCurrentKeyframe() : 0.0f;
}
float CTxWorldObject::GetAnimationPeriod() const
{
    return m_pAnimator != nullptr ? m_pAnimator->GetPeriod() : 0.0f;
}
float CTxWorldObject::GetAnimationStartFrame() const
{
    return m_pAnimator != nullptr ? m_pAnimator->GetKeyframeStart() : 0.0f;
}
float CTxWorldObject::GetAnimationEndFrame() const
{
    return m_pAnimator != nullptr ? m_pAnimator->GetKeyframeEnd() : 0.0f;
}

void CTxWorldAnimator::SetCurrentKeyframe(float frame, int recomputePlanes)
{
    const float k = TxClampKeyframe(frame, m_fStart, m_fEnd);
    if (m_pObject != nullptr && m_pObject->GetModel() != nullptr)
    {
        m_pObject->GetModel()->SetAnimationFrame(m_pObject->GetName(), k, recomputePlanes);
        m_pObject->CalculateBounds();
    }
    // The frame is kept even without a model, so GetAnimationFrame still follows it.
    m_fCurrent = k;
}

void CTxWorldAnimator::OnSimulationBegin()
{
    m_fPreSim = m_fCurrent;
    m_fElapsed = 0.0f;
}

void CTxWorldAnimator::Action(float dt)
{
    // Written as negations so that a NaN period or range also stops here.
    if (!(m_fPeriod > 0.0f) || !(m_fStart < m_fEnd))
        return;
    m_fElapsed += dt;
    float frame = 0.0f;
    if (TxAnimatorFrameAt(m_fStart, m_fEnd, m_fPeriod, m_fPreSim, m_fElapsed, &frame))
        SetCurrentKeyframe(frame, 0);
}

void CTxWorldAnimator::OnSimulationEnd()
{
    SetCurrentKeyframe(m_fPreSim, 1);
}
