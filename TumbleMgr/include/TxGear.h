// Gears and gear sockets. A gear is a toothed wheel whose mesh and collision boxes come from six
// properties ("ToothCount", "ToothArc", "InnerRadius", "OuterRadius", "HoleRadius", "Width");
// during a run a gear whose centre lies on a socket's axis hangs on that socket by a hinge the
// gear owns (never in the level's joint list, never written). A socket (hint 0x1000000) is an
// axle mounting the level keeps in a list of its own.
#pragma once

#include "TxWorldObject.h"

class CTxPJoint;

constexpr std::uint32_t TX_HINT_GEAR_SOCKET = 0x1000000u;
// The most vertices one gear mesh may have: its parts are indexed with 16 bits.
constexpr std::uint64_t kTxGearMaxVertices = 65536;

class TX_API CTxGear : public CTxWorldObject
{
public:
    CTxGear();
    // Releases the hinge as at the end of a run.
    ~CTxGear() override;

    // 0 when the property is missing.
    virtual float GetInnerRadius();
    virtual void SetInnerRadius(float radius);
    virtual float GetOuterRadius();
    virtual void SetOuterRadius(float radius);
    virtual float GetHoleRadius();
    virtual void SetHoleRadius(float radius);
    virtual std::int32_t GetToothCount();
    virtual void SetToothCount(std::int32_t count);
    virtual float GetToothArc();
    virtual void SetToothArc(float arc);
    virtual float GetWidth();
    virtual void SetWidth(float width);
    // Teeth and hub ring, then the volumes and the matrix. Nothing while loading or unless
    // 0 < hole <= inner < outer, teeth >= 1, arc > 0, teeth x arc < 2 pi, width > 0 and the mesh
    // stays within kTxGearMaxVertices.
    virtual void RebuildMesh(const float m[16]);
    // Two flank boxes per tooth, replacing the volumes the gear had.
    virtual void GenerateInteractiveVolume();
    // The first socket in the level's order whose axis passes less than 2 from the gear's centre
    // and whose centre lies less than twice the width away; null for none.
    CTxWorldObject* FindConnectedGearSocket();
    CTxPJoint* GetHinge() const { return m_pHinge; }
    // Compared only: the socket may be gone while the gear is not connected any more.
    const void* GetConnectedSocket() const { return m_pSocket; }

    using CTxWorldObject::SetProperty;
    // A gear property rebuilds the mesh at the current matrix; any other does not.
    void SetProperty(const char* name, const CTxVariant& value) override;
    void OnSimulationBegin() override;
    void OnSimulationEnd() override;
    void SetMatrix(const float m[16], int updatePhysics) override;
    // The axle: the gear's local +z in world space, unit length.
    VTriple GetUpDirection() override;
    void GeneratePhysicsVolumes(int flag) override;
    int GetMoveCmdRequireLevelSurface() override { return 0; }
    VTriple GetMoveCmdActionStart() override { return GetCenter(); }
    // Onto a socket under the cursor: the axle along the socket's axis, the centre on the
    // socket's; elsewhere the axle along the surface's normal at the point.
    void GetMoveCmdTransform(const VTriple& position, CTxWorldObject* object, const Plane4& plane,
                             float out[16]) override;
    // A gear is moved (21) but never turned (22). 0.
    int OnExecuteGameCmd(long command, CTxoGameCmdPayload* payload) override;
    void UpdateHingeConnection() override;
    void EnableGearHingeConnectionUpdates(int enable) override { m_bHingeUpdates = enable; }

private:
    void ReleaseHinge(int disable);

    CTxPJoint* m_pHinge = nullptr;       // owned
    CTxWorldObject* m_pSocket = nullptr; // not owned, compared only
    int m_bHingeUpdates = 1;
};

// A socket shows the shared socket model (a base, a post, a collar and an axle tube standing along
// its local +y) as its part of its model, and is an immobile body of that mesh's faces.
class TX_API CTxGearSocket : public CTxWorldObject
{
public:
    CTxGearSocket();
    // Takes its part out of the model it shares.
    ~CTxGearSocket() override;
    // Replaces the socket's part of its model with the shared "GearSocket" subdivision under the
    // socket's name, then applies the matrix. Nothing while loading or without a model.
    virtual void RebuildMesh(const float m[16]);
    // The record 0x80000137 with the object's details.
    void Save(CTxChunkSet* chunkSet) override;
    // Without a part of its own in a model the socket is a point at its translation.
    void CalculateBounds() override;
};
