// The game core's physics interface: the simulator (CTxPhysicsModule) and the bodies it makes
// (CTxPBody). Levels and world objects only ever use these abstract classes; the bridge over the
// physics engine implements them. A level asks its module whether a simulation runs and for the
// simulated time, and makes and destroys each object's body through it.
#pragma once

#include "TxObject.h"
#include "zelArray.h"
#include "zelMathTypes.h"

class CTxBasicDominoSet;
class CTxBoxVolume;
class CTxCylinderVolume;
class CTxDomino;
class CTxPBallAndSocketJoint;
class CTxPBody;
class CTxPHingeJoint;
class CTxPJoint;
class CTxPolyVolume;
class CTxSphereVolume;
class CTxVolume;
class CTxWorldObject;
struct TxFace;

class TX_API CTxPhysicsModule : public CTxObject
{
public:
    virtual void AddJoint(CTxPHingeJoint* joint) = 0;
    virtual void AddJoint(CTxPBallAndSocketJoint* joint) = 0;
    virtual void DisableJoint(CTxPJoint* joint, int destroy) = 0;
    virtual void Begin(CTxBasicDominoSet* level) = 0;
    virtual void ToppleDomino(CTxDomino* domino, const VTriple& direction) = 0;
    virtual void End() = 0;
    // Non-zero between Begin and End.
    virtual int IsRunning() = 0;
    virtual void Advance(float seconds) = 0;
    // Simulated seconds since Begin.
    virtual float GetElapsedTime() const = 0;
    virtual void SetElapsedTime(float seconds) = 0;
    virtual void GeneratePhysicsVolumes(CTxWorldObject* object, unsigned int flags,
                                        T_ZELArray<CTxVolume*>& volumes) const = 0;
    // A new body, owned by the caller until DestroySimulatorBody.
    virtual CTxPBody* CreateSimulatorBody() = 0;
    virtual void DestroySimulatorBody(CTxPBody* body) = 0;
    virtual void InitializeSimulatorBody(CTxPBody* body) = 0;
    virtual void InitializeJoint(CTxPJoint* joint) = 0;
    virtual void RenderScopewellWorld() const = 0;
    // Hands a joint the new placement of the objects it joins.
    virtual void UpdateWorldOrientation(CTxPJoint* joint) = 0;
};

// One object's body. Geometry lists are borrowed from the object; the base class keeps them for
// implementations that need them.
class TX_API CTxPBody : public CTxObject
{
public:
    virtual void ApplyImpulse(const VTriple& point, const VTriple& impulse) = 0;
    virtual void SetVertexList(float* vertices) { m_pVertices = vertices; }
    virtual void SetVertexCount(long count) { m_nVertexCount = count; }
    virtual void SetIndexList(unsigned short* indices) { m_pIndices = indices; }
    virtual void SetIndexCount(long count) { m_nIndexCount = count; }
    virtual float* GetVertexList() const { return m_pVertices; }
    virtual long GetVertexCount() const { return m_nVertexCount; }
    virtual unsigned short* GetIndexList() { return m_pIndices; }
    virtual long GetIndexCount() { return m_nIndexCount; }
    virtual void SetBodyTransform(const float* matrix) = 0;
    virtual void SetGeometryTransform(const float* matrix) = 0;
    virtual long GetFaceCount() const { return m_nFaceCount; }
    virtual void SetFaceCount(long count) { m_nFaceCount = count; }
    virtual void SetFaceList(TxFace* faces) { m_pFaces = faces; }
    virtual void AddVolume(CTxPolyVolume* volume) = 0;
    virtual void AddVolume(CTxCylinderVolume* volume) = 0;
    virtual void AddVolume(CTxSphereVolume* volume) = 0;
    virtual void AddVolume(CTxBoxVolume* volume) = 0;
    virtual void GetSimulator(CTxPhysicsModule*& out) const = 0;
    virtual void SetWorldObject(CTxWorldObject* object) = 0;
    virtual void Initialize() = 0;
    virtual void Destroy() = 0;
    virtual void SyncWorldObject() = 0;
    virtual void Transform(float matrix[16]) = 0;
    virtual float* GetMatrix() const = 0;
    virtual void SetMatrix(float matrix[16]) = 0;
    virtual void OnSimulationBegin() = 0;
    virtual void OnSimulationEnd() = 0;
    virtual void Reset() = 0;
    virtual void Enable() = 0;
    virtual void Disable(int destroy) = 0;
    virtual void GetVelocity(VTriple& out) = 0;
    virtual void SetVelocity(const VTriple& velocity) = 0;
    virtual void GetOmega(VTriple& out) = 0;
    virtual void SetOmega(const VTriple& omega) = 0;
    virtual void Freeze() = 0;
    virtual void Unfreeze() = 0;
    virtual int IsFrozen() = 0;
    virtual int IsEnabled() = 0;

private:
    float* m_pVertices = nullptr;         // borrowed
    unsigned short* m_pIndices = nullptr; // borrowed
    TxFace* m_pFaces = nullptr;           // borrowed
    long m_nVertexCount = 0;
    long m_nIndexCount = 0;
    long m_nFaceCount = 0;
};
