// The level container as far as its world objects call it. A level is itself a world object: its
// own model is the shared model whose subdivisions are its objects' parts. The simulation state
// and time come from the level's physics module (not running and 0 without one), and so do the
// objects' bodies. The status, recalculation, wind, naming, group, joint and topple hooks are
// virtual; the base container does nothing in them, and the level classes fill them in.
#pragma once

#include "TxWorldObject.h"

class CTxWorldObjectIterator;

class TX_API CTxBasicDominoSet : public CTxWorldObject
{
public:
    CTxBasicDominoSet();
    ~CTxBasicDominoSet() override;

    // The physics module the level simulates with (the object's module from the registry unless
    // one is given); not owned.
    void SetPhysicsModule(CTxPhysicsModule* module) { m_pSimulator = module; }
    CTxPhysicsModule* GetSimulator() const { return m_pSimulator; }

    virtual int IsSimulationRunning() const;
    virtual float GetElapsedTime() const;
    // A body for the object from the physics module (set to follow it), or null.
    virtual CTxPBody* CreateSimulatorBody(CTxWorldObject* object);
    virtual void DestroySimulatorBody(CTxPBody* body);
    // The objects whose hint shares a bit with the mask; the base holds none.
    virtual CTxWorldObject* GetFirstObject(std::uint32_t hintMask, CTxWorldObjectIterator& iterator);
    virtual CTxWorldObject* GetNextObject(CTxWorldObjectIterator& iterator);
    virtual int IsUnloading() const { return 0; }
    // The objects the automatic topple camera follows (a countdown of -99999 is never counted
    // down); the base keeps no list.
    virtual void AddObjectInMotion(CTxWorldObject*, float) {}
    virtual void RemoveObjectInMotion(CTxWorldObject*) {}
    // Files a read or new object into the level; the base keeps no list.
    virtual void AddWorldObject(CTxWorldObject*, int) {}

    virtual void RepartitionDominoModel() {}
    virtual void UpdateAllowStackingStatus(CTxWorldObject*) {}
    virtual void UpdateViewOnlyStatus(CTxWorldObject*) {}
    virtual void UpdateVisibleStatus(CTxWorldObject*) {}
    virtual void SetRecalculateCircuitPathFlag() {}
    virtual void RecalculateCircuitPaths() {}
    virtual void SetRecalculateLaserPathFlag() {}
    virtual void RecalculateLaserPaths() {}
    virtual void SetActiveWindObject(CTxWorldObject*) {}
    virtual void EnsureUniqueName(CTxWorldObject*, const char*) {}
    virtual void AddMotionSoundObject(CTxWorldObject*) {}
    virtual void RemoveIsolatedJoints() {}
    virtual void GeneratePhysicsVolumes(CTxWorldObject*, int) {}
    virtual void OnToppleStateChanged(CTxWorldObject*, CTxWorldObject*, EToppleState, EToppleState) {}
    virtual CTxWorldObjectGroup* GetGroupByID(long) { return nullptr; }
    virtual CTxWorldObjectGroup* GetTemplateGroupByID(long) { return nullptr; }

private:
    CTxPhysicsModule* m_pSimulator;  // not owned
};
