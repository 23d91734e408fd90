// A world object's simulation history: the orientation track that records where it was (a stamp
// at most every 0.02 s of the level's time, in one block of the core's power-of-two manager) and
// the keyframe animator that plays its model part's animation in step with the simulation.
#pragma once

#include <cstdint>

#include "TxObject.h"
#include "TxOrientationStamps.h"

class CTxBasicDominoSet;
class CTxWorldObject;

class TX_API CTxOrientationTrack
{
public:
    // Stamps the matrix at once when there is a set. The matrix is the object's own, read at
    // every stamp.
    CTxOrientationTrack(CTxBasicDominoSet* set, const float* matrix);

    // A stamp of the source matrix unless the last one is less than 0.02 s old.
    void Track();
    void AddBlock(float time, const float matrix[16]);
    // The matrix of the latest stamp not later than time into out; the time, or -1 without a
    // set, stamps or block.
    float Rollback(float time, float out[16]);
    void ResetRollback() { m_Stamps.ResetRollback(); }
    std::int32_t GetCount() const { return m_Stamps.GetCount(); }
    CPwrBlock* GetBlock() const { return m_Stamps.GetBlock(); }
    int IsRolledBack() const { return m_Stamps.IsRolledBack(); }

private:
    const float* m_pSource;    // the object's matrix
    CTxBasicDominoSet* m_pSet; // not owned
    CTxStampTrack m_Stamps;
};

class TX_API CTxWorldAnimator : public CTxObject
{
public:
    explicit CTxWorldAnimator(CTxWorldObject* object) : m_pObject(object) {}

    float GetPeriod() const { return m_fPeriod; }
    void SetPeriod(float period) { m_fPeriod = period; }
    float GetCurrentKeyframe() const { return m_fCurrent; }
    // The frame clamped to [start, end]; the model part shows it and the object's bounds follow.
    void SetCurrentKeyframe(float frame, int recomputePlanes);
    float GetKeyframeStart() const { return m_fStart; }
    void SetKeyframeStart(float frame) { m_fStart = frame; }
    float GetKeyframeEnd() const { return m_fEnd; }
    void SetKeyframeEnd(float frame) { m_fEnd = frame; }
    float GetPreSimKeyframe() const { return m_fPreSim; }
    void OnSimulationBegin();
    // Advances the loop by dt seconds of simulation.
    void Action(float dt);
    void OnSimulationEnd();

private:
    CTxWorldObject* m_pObject; // the owner
    float m_fStart = 0.0f;
    float m_fEnd = 0.0f;
    float m_fCurrent = 0.0f;
    float m_fPeriod = 1.0f;
    float m_fElapsed = 0.0f;
    float m_fPreSim = 0.0f;
};
