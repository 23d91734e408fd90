// A physics joint as the level files it: a world object (hint 0x20000) linking a parent and a
// child object (neither owned). The joint registers itself with both objects while it is filed and
// unregisters when taken out, or when it is deleted by any other path; it is isolated once it
// links no object. The hinge and ball-and-socket kinds, their records and what they hand the
// physics module derive from it.
#pragma once

#include "TxWorldObject.h"

class CTxVolume;

constexpr std::uint32_t TX_HINT_JOINT = 0x20000;
// The edge of the hinge's marker cube and the diameter of the ball-and-socket's marker sphere.
constexpr float TX_JOINT_MARKER_SIZE = 0.5f;

// The joint records (named after the joint) and their children.
constexpr ZELDWORD TX_CHUNK_BALL_AND_SOCKET_JOINT = 0x800005A4u;
constexpr ZELDWORD TX_CHUNK_HINGE_JOINT = 0x800005A5u;
constexpr ZELDWORD TX_CHUNK_JOINT_PARENT = 0x800005A0u; // named after the parent, no data
constexpr ZELDWORD TX_CHUNK_JOINT_CHILD = 0x800005A1u;  // named after the child, no data
constexpr ZELDWORD TX_CHUNK_JOINT_PIVOT = 0x800005A2u;  // 3 floats
constexpr ZELDWORD TX_CHUNK_JOINT_PIN = 0x800005A3u;    // 3 floats, hinge only

class TX_API CTxPJoint : public CTxWorldObject
{
public:
    CTxPJoint(CTxWorldObject* parent, CTxWorldObject* child);
    // Leaves its objects' lists, however it is deleted.
    ~CTxPJoint() override;
    // Whether the joint still exists: an object's list may name a joint that was deleted after it
    // forgot its objects (ClearRelatedWorldObjects), which must then not be touched.
    static bool IsLive(const CTxPJoint* joint);

    CTxWorldObject* GetParentObject() const { return m_pParent; }
    CTxWorldObject* GetChildObject() const { return m_pChild; }
    void SetParentObject(CTxWorldObject* parent) { m_pParent = parent; }
    void SetChildObject(CTxWorldObject* child) { m_pChild = child; }
    // The joint joins the related-joint lists of its objects (once each).
    virtual void EnsureWorldObjectRelationships();
    // The joint leaves those lists.
    virtual void EnsureNotWorldObjectRelationships();
    // 1 when the joint links no object any more.
    virtual int IsIsolated() const;
    // Forgets both objects (without touching their lists).
    virtual void ClearRelatedWorldObjects();
    // Holds the new object wherever it held the old one.
    virtual void ReplaceRelatedWorldObject(CTxWorldObject* oldObject, CTxWorldObject* newObject);
    // The related objects are the parent and the child that are set, in that order.
    ZELDWORD GetRelatedWorldObjectCount() const;
    // Null past the count.
    CTxWorldObject* GetRelatedWorldObject(ZELDWORD index) const;
    // Takes the first empty place (parent, then child) unless the object is already related; a
    // joint links two objects, so a third is refused (0). 1 when related afterwards.
    int AddRelatedWorldObject(CTxWorldObject* object);
    // Forgets the first place holding the object (the object's own list is the caller's).
    void RemoveRelatedWorldObject(CTxWorldObject* object);
    // Forgets every place holding the object.
    void EnsureNotWorldObjectRelationship(CTxWorldObject* object);
    int IsRelatedToWorldObject(const CTxWorldObject* object) const;

    // The physics module that builds the engine joint, and the engine joint it built (not owned:
    // the module keeps and releases its joints).
    void SetSimulator(CTxPhysicsModule* simulator) { m_pSimulator = simulator; }
    CTxPhysicsModule* GetSimulator() const { return m_pSimulator; }
    void* GetInternalData() const { return m_pInternal; }
    void SetInternalData(void* data) { m_pInternal = data; }
    int GetEnableLinkedBodyCollisions() const { return 0; }
    // Hands the joint to the simulator (a plain joint has nothing to hand).
    virtual void Initialize() {}
    void Disable(int flag);

    // With a zero flag the matrix stays as it is.
    void SetMatrix(const float m[16], int flag) override;
    void Transform(const float t[16], int flag) override;
    // A plain joint writes nothing and draws nothing.
    void Save(CTxChunkSet*) override {}
    void Render() override {}
    // The editor's pick: 1 and the hit where the ray meets the joint's marker (placed where the
    // editor draws it), else 0 with hit unchanged; a plain joint has no marker.
    virtual int FindIntersectionPoint(const VTriple& origin, const VTriple& direction, VTriple& hit);

protected:
    // What every joint kind does after construction: the joint hint again and the world-object
    // properties a joint has no use for removed.
    void InitJoint();
    // The kind's marker, made on first use (only the editor draws and picks joints) and moved to
    // a uniform scale by the marker size about the kind's marker point; null for a plain joint.
    CTxVolume* PlaceMarker();
    // A new marker of the kind (owned by the joint), or null.
    virtual CTxVolume* MakeMarker() const { return nullptr; }
    // Where the kind draws its marker.
    virtual VTriple GetMarkerPoint() const { return VTriple{0, 0, 0}; }
    // One white line from a to b through the video bridge (nothing without one).
    static void DrawLine(const VTriple& a, const VTriple& b);

private:
    CTxWorldObject* m_pParent; // not owned
    CTxWorldObject* m_pChild;  // not owned
    CTxPhysicsModule* m_pSimulator = nullptr;
    void* m_pInternal = nullptr;
    CTxVolume* m_pMarker = nullptr; // owned
};

// A child swinging about a pivot given in the parent's frame, within a cone and twist limit when
// one of the angles is positive.
class TX_API CTxPBallAndSocketJoint : public CTxPJoint
{
public:
    CTxPBallAndSocketJoint();
    CTxPBallAndSocketJoint(CTxWorldObject* parent, CTxWorldObject* child, const VTriple& pivot, float maxCone,
                           float maxTwist);

    using CTxPJoint::SetProperty;
    // Stores the property, then copies a pivot or angle value (read as a float) into its field.
    void SetProperty(const char* name, const CTxVariant& value) override;
    int IsIsolated() const override;
    void Initialize() override;
    // A copy of the same kind, related to the same objects (the source stays related too).
    void Copy(CTxObject** target) override;
    // The record 0x800005A4: parent and child names, pivot, properties, matrix.
    void Save(CTxChunkSet* chunkSet) override;
    VTriple GetCenter() const override { return CalculateWorldPivot(); }
    // The editor's drawing: a line from the world pivot to the child's centre and the marker
    // sphere (radius 0.25) half way.
    void Render() override;
    VTriple GetMarkerPoint() const override;
    CTxVolume* MakeMarker() const override;

    const VTriple& GetLocalPivot() const { return m_Pivot; }
    void SetLocalPivot(const VTriple& pivot);
    float GetMaxConeAngle() const { return m_fMaxCone; }
    void SetMaxConeAngle(float angle);
    float GetMaxTwistAngle() const { return m_fMaxTwist; }
    void SetMaxTwistAngle(float angle);
    // The pivot through the parent's matrix.
    VTriple CalculateWorldPivot() const;

private:
    VTriple m_Pivot{0, 0, 0};
    float m_fMaxCone = 0.0f;
    float m_fMaxTwist = 0.0f;
};

// A child turning about one axis through a pivot given in the parent's frame.
class TX_API CTxPHingeJoint : public CTxPJoint
{
public:
    CTxPHingeJoint();
    CTxPHingeJoint(CTxWorldObject* parent, CTxWorldObject* child, const VTriple& pivot, const VTriple& direction);

    using CTxPJoint::SetProperty;
    void SetProperty(const char* name, const CTxVariant& value) override;
    int IsIsolated() const override;
    void Initialize() override;
    void Copy(CTxObject** target) override;
    // The record 0x800005A5: parent and child names, pivot, pin, properties, matrix.
    void Save(CTxChunkSet* chunkSet) override;
    VTriple GetCenter() const override { return CalculateWorldPivot(); }
    // The editor's drawing: a line from the world pivot to the child's centre, the marker cube
    // (edge 0.5) about the pivot and a line along the local direction, 1.5 marker sizes long.
    void Render() override;
    VTriple GetMarkerPoint() const override { return CalculateWorldPivot(); }
    CTxVolume* MakeMarker() const override;

    const VTriple& GetLocalPivot() const { return m_Pivot; }
    void SetLocalPivot(const VTriple& pivot);
    const VTriple& GetLocalDir() const { return m_Dir; }
    void SetDir(const VTriple& direction);
    // The pivot through the parent's world matrix.
    VTriple CalculateWorldPivot() const;
    // The axis in world space: the local direction through the inverse transpose of the joint's
    // own matrix without its translation (not normalised).
    VTriple GetDir() const;

private:
    VTriple m_Pivot{0, 0, 0};
    VTriple m_Dir{0, 0, 0};
};
