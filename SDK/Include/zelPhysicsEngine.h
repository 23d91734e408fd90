// The physics engine: one world of rigid bodies, volumes, joints and materials at a time.
//
// A driver module implements it (the host loads the module named by the game-engine property
// "PhysicsModule" and calls its "CreatePhysicsEngine" export). The host adds its console, calls
// Init, and at shutdown calls Destroy before the module's "DestroyPhysicsEngine" export. Between
// these, each simulation run makes a world, fills it, advances it frame by frame and destroys it.
//
// Nothing here takes a lock: every call comes from the thread that steps the simulation, and the
// force, transform and contact callbacks run on that thread inside Advance.
#pragma once

#include "zelArray.h"
#include "zelEngine.h"
#include "zelMathTypes.h"
#include "zelTypes.h"

class CZelPBody;
class CZelPJoint;
class CZelPMaterial;
class CZelPVolume;
class CZelVFace;
class CZelVVtx3List_Partition;

// One face of a mesh volume: indexCount corners, each the index of a vertex of the partition's
// vertex list, counted from the list's first vertex.
struct ZelPMeshFace
{
    CZelVVtx3List_Partition* partition;
    ZELDWORD indexCount;
    const ZELWORD* indices;
};

// Called for each contact point of two touching bodies whose materials carry the engine's contact
// handling. Nonzero keeps the contact; 0 makes the solver ignore it for this step.
typedef int (*PFNZELPCONTACT)(CZelPBody* body0, CZelPBody* body1, const VTriple* position, const VTriple* normal,
                              float normalSpeed);

class ZEL_API CZelPhysicsEngine : public CZelEngine
{
public:
    // An empty material list.
    CZelPhysicsEngine();
    // Frees the list's storage only: the driver releases its materials when its world ends.
    ~CZelPhysicsEngine() override;

    CZelPhysicsEngine(const CZelPhysicsEngine&) = delete;
    CZelPhysicsEngine& operator=(const CZelPhysicsEngine&) = delete;

    // The driver's native world, null when none exists.
    virtual void* GetInternalWorld() = 0;
    // Called once by the host after creation, once its console is attached.
    virtual void Init() = 0;
    // Called by the host before the module's destroy export; ends any world.
    virtual void Destroy() = 0;
    // Ends any world.
    virtual void Reset() = 0;
    // Ends any world, then makes a new one.
    virtual void CreateWorld() = 0;
    // Releases the materials and the world; the simulated time goes back to 0.
    virtual void DestroyWorld() = 0;
    // Nonzero while a world exists.
    virtual int IsRunning() = 0;
    // Carries out the destructions requested since the last call, then simulates the given time in
    // fixed steps; time that does not fill a step waits for the next call.
    virtual void Advance(float seconds) = 0;
    // Simulated seconds: the sum of the steps taken.
    virtual float GetElapsedTime() = 0;
    virtual void SetElapsedTime(float seconds) = 0;
    // The level's bounds, as last stored; disabled bodies are parked outside them.
    virtual void GetWorldBounds(VTriple& min, VTriple& max) = 0;
    virtual void SetWorldBounds(const VTriple& min, const VTriple& max) = 0;
    // Null removes the callback: every contact is then kept.
    virtual void SetContactCallback(PFNZELPCONTACT callback) = 0;
    // Changes the velocity of the body's material point at the world point. Point first, unlike
    // CZelPBody::AddImpulse. A null body is ignored.
    virtual void AddBodyImpulse(CZelPBody* body, const VTriple& point, const VTriple& velocityChange) = 0;
    // A body from the volumes (null when no native body could be made). The caller keeps its
    // volumes; the body holds no reference to them.
    virtual CZelPBody* CreateCompoundBody(T_ZELArray<CZelPVolume*>& volumes) = 0;
    virtual CZelPBody* CreateBody(CZelPVolume* volume) = 0;
    // Takes a body back from its owner and releases it. A null body is ignored.
    virtual void DestroyBody(CZelPBody* body) = 0;
    // Puts a disabled body back where it was (or where SetMatrix put it while disabled).
    virtual void EnableBody(CZelPBody* body) = 0;
    // Parks the body asleep outside the world bounds; with destroyNative its native body also goes
    // at the start of the next Advance.
    virtual void DisableBody(CZelPBody* body, int destroyNative) = 0;
    // With destroyNative the joint's constraint goes at the start of the next Advance; without it
    // nothing happens.
    virtual void DisableJoint(CZelPJoint* joint, int destroyNative) = 0;
    // Unit shapes placed by the matrix (null: the identity): the box from -0.5 to 0.5 on each
    // axis, the sphere of diameter 1, the cylinder of diameter 1 and height 1 along local y.
    virtual CZelPVolume* CreateBoxVolume(const float* matrix) = 0;
    virtual CZelPVolume* CreateSphereVolume(const float* matrix) = 0;
    virtual CZelPVolume* CreateCylinderVolume(const float* matrix) = 0;
    // A static triangle mesh from video-engine faces, placed by the matrix.
    virtual CZelPVolume* CreatePolyVolume(T_ZELArray<CZelVFace*>& faces, const float* matrix) = 0;
    // The mesh CreatePolyVolume makes of faces over partitions made from these records, without
    // making the faces: the indices are copied, the partitions held (entries without partition,
    // without indices or of fewer than three corners are left out).
    virtual CZelPVolume* CreateMeshVolume(const ZelPMeshFace* faces, ZELDWORD count, const float* matrix) = 0;
    // Angles in radians; 0 for both leaves the cone free. The pin is the cone's axis.
    virtual CZelPJoint* CreateBallAndSocketJoint(CZelPBody* body0, CZelPBody* body1, const VTriple& pivot,
                                                 float maxConeAngle, float maxTwistAngle, const VTriple& pin,
                                                 int collide) = 0;
    virtual CZelPJoint* CreateHingeJoint(CZelPBody* body0, CZelPBody* body1, const VTriple& pivot, const VTriple& axis,
                                         int collide) = 0;
    // Each body slides along its own pin through its pivot; their speeds along the pins stay equal
    // and opposite. The pins stand crosswise: pin1 (third) belongs to body1, pin0 (sixth) to body0.
    virtual CZelPJoint* CreatePulleyJoint(CZelPBody* body0, const VTriple& pivot0, const VTriple& pin1,
                                          CZelPBody* body1, const VTriple& pivot1, const VTriple& pin0,
                                          float ratio) = 0;
    // A new material, appended to the material list, with its pairs with every listed material
    // (itself included) written to the solver. The engine owns it until the world ends.
    virtual CZelPMaterial* CreateMaterial() = 0;
    // Each stores the value in the material and rewrites the solver's settings of its pairs.
    virtual void SetMaterialSoftness(CZelPMaterial* material, float value) = 0;
    virtual void SetMaterialElasticity(CZelPMaterial* material, float value) = 0;
    virtual void SetMaterialStaticFriction(CZelPMaterial* material, float value) = 0;
    virtual void SetMaterialKineticFriction(CZelPMaterial* material, float value) = 0;

    // The materials of the current world in creation order; callers look for one to reuse here.
    T_ZELArray<CZelPMaterial*>& GetMaterialList() { return m_aMaterials; }

protected:
    T_ZELArray<CZelPMaterial*> m_aMaterials;
};
