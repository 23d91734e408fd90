// Ropes over pulleys and electric wires, built from the same two kinds: control points, small
// boxes that may hang on a parent object and follow it during a run, and segments, tubes between
// two control points. The hint carries the kind: pulley control point 0x100000, pulley rope
// segment 0x200000, wire control point 0x2000, wire segment 0x80. A point's related segments and
// a segment's ends are not owned; keeping both sides in step is the caller's business, except
// that a point going away clears the ends that name it.
#pragma once

#include <memory>
#include <vector>

#include "TxShapes.h"

class CTxCircuit;
class CTxCordSegment;
class CTxLaserParticle;

constexpr std::uint32_t TX_HINT_PULLEY_CTRL_POINT = 0x100000u;
constexpr std::uint32_t TX_HINT_PULLEY_ROPE_SEGMENT = 0x200000u;
constexpr std::uint32_t TX_HINT_WIRE_CTRL_POINT = 0x2000u;
constexpr std::uint32_t TX_HINT_WIRE_SEGMENT = 0x80u;

// The level's cord records (one per object, named after it) and their name children.
constexpr ZELDWORD TX_CHUNK_PULLEY_CTRL_POINT = 0x80000197u;
constexpr ZELDWORD TX_CHUNK_PULLEY_ROPE_SEGMENT = 0x80000198u;
constexpr ZELDWORD TX_CHUNK_WIRE_CTRL_POINT = 0x80000202u;
constexpr ZELDWORD TX_CHUNK_WIRE_SEGMENT = 0x80000203u;
constexpr ZELDWORD TX_CHUNK_CORD_MODEL = 0x80000101u; // first child: the object's own model
constexpr ZELDWORD TX_CHUNK_CORD_PARENT = 0x80000201u;
constexpr ZELDWORD TX_CHUNK_CORD_END_A = 0x80000199u;
constexpr ZELDWORD TX_CHUNK_CORD_END_B = 0x80000200u;

class TX_API CTxCordCtrlPoint : public CTxBox
{
public:
    CTxCordCtrlPoint();
    ~CTxCordCtrlPoint() override;

    // The object the point hangs on (not owned), or null.
    void SetParentObject(CTxWorldObject* parent) { m_pParent = parent; }
    CTxWorldObject* GetParentObject() const { return m_pParent; }
    void SetID(std::int32_t id) { m_nID = id; }
    std::int32_t GetID() const { return m_nID; }

    // No duplicates.
    void AddRelatedSegment(CTxCordSegment* segment);
    void RemoveRelatedSegment(CTxCordSegment* segment);
    ZELDWORD GetRelatedSegmentCount() const { return static_cast<ZELDWORD>(m_Segments.size()); }
    CTxCordSegment* GetRelatedSegment(ZELDWORD index) const;
    // Forgets every related segment; with detach it first clears, in each, the end that is this.
    void ClearRelatedSegments(int detach);

    // The point's own segment, in no set (terminal connections and the editor's drag).
    CTxCordSegment* EnsureTempSegment();
    void EnsureNotTempSegment();
    CTxCordSegment* GetTempSegment() const { return m_pTempSegment; }

    // Called when the parent moves during a run: the point keeps its offset to it.
    void OnParentMatrixChanged(const float parentMatrix[16]);
    // Before the parent's first move of a run for a point that did not see the run begin (placed
    // during it): its begin matrices become its own matrix and the parent's, as it stood until now.
    void EnsureFollowing(const float parentMatrix[16]);

    void Copy(CTxObject** target) override;
    void OnSimulationBegin() override;
    void OnSimulationEnd() override;
    // Re-points the parent after a group copy (groups of equal size): 1 when re-pointed, or
    // with flag set when the parent was outside the old group (the point then has none).
    int UpdateWorldObjectPointers(CTxWorldObjectGroup* oldGroup, CTxWorldObjectGroup* newGroup, int flag);
    // The world object's placement with the physics flag; outside a run, with flag set, the level
    // recalculates its circuits.
    void SetMatrix(const float m[16], int flag) override;
    // The point's record: its model (when it has one), its world-object details (0x80000102),
    // the parent's name (0x80000201, no data) when it hangs on one, then its properties.
    std::uint32_t SaveDetailsToMemory(CTxChunkSet* chunkSet) override;
    void GeneratePhysicsVolumes(int) override {}
    int SupportsTransformType(int type) override { return type >= 1 && type <= 11 ? 1 : 0; }
    int HasPower() override;

private:
    CTxWorldObject* m_pParent = nullptr; // not owned
    std::int32_t m_nID = -1;
    std::vector<CTxCordSegment*> m_Segments;  // not owned
    CTxCordSegment* m_pTempSegment = nullptr; // owned
    float m_BeginMatrix[16];
    float m_InverseParentBegin[16];
    int m_bFollowing = 0; // the begin matrices belong to the run going on
};

class TX_API CTxCordSegment : public CTxWorldObject
{
public:
    CTxCordSegment();
    CTxCordSegment(CTxCordCtrlPoint* a, CTxCordCtrlPoint* b);
    ~CTxCordSegment() override;

    CTxCordCtrlPoint* GetEndpointA() const { return m_pA; }
    CTxCordCtrlPoint* GetEndpointB() const { return m_pB; }
    // The old end forgets the segment and the new one records it, so that neither side is left
    // naming an object that went away.
    void SetEndpointA(CTxCordCtrlPoint* point) { SetEnd(m_pA, point); }
    void SetEndpointB(CTxCordCtrlPoint* point) { SetEnd(m_pB, point); }

    void SetColor(const Color4& colour);
    const Color4& GetColor() const { return m_Colour; }
    // 1 without the property.
    float GetThickness();
    void SetThickness(float thickness);
    // The distance from the point to the line segment between the end points' centres; -1
    // without both end points.
    float CalculateDistanceFromPoint(const VTriple& point) const;
    // The rope: a tube along x from A to B (the core's rope model, its far end stretched to the
    // length, its radius half the "Thickness"). Nothing while loading, without both ends or at
    // length 0. Counts builds (GetMeshBuildCount) so a caller can see that nothing moved.
    void RebuildMesh();
    // Rebuilds when an end point moved since the last build (positions compared exactly).
    void EnsureModelSynchronized();
    ZELDWORD GetMeshBuildCount() const { return m_nBuilds; }
    float GetLength() const;

    // The travelling light of a wire.
    void EnsureParticles();
    void EnsureNotParticles();
    CTxLaserParticle* GetParticle() const { return m_Particles.empty() ? nullptr : m_Particles[0].get(); }

    void OnPropertyChanged(const char* name, const CTxVariant& value) override;
    void Copy(CTxObject** target) override;
    void SetDefaultProperties() override;
    void SetDefaultPropertyDisplayNames() override;
    void OnSimulationBegin() override {}
    void OnSimulationEnd() override;
    // Both ends re-pointed after a group copy: 1 only when both were found in the old group.
    int UpdateWorldObjectPointers(CTxWorldObjectGroup* oldGroup, CTxWorldObjectGroup* newGroup, int flag);
    // A wire's particle travels at full speed with power and at a tenth without; other segments
    // drop their particles. 0.
    int Action(float dt) override;
    void Render() override;
    // The matrix follows from the end points.
    void SetMatrix(const float[16], int) override {}
    // The segment's record: model, details, the end points' names (0x80000199 and 0x80000200, no
    // data), then its properties. Nothing without both end points: the level writes no record.
    std::uint32_t SaveDetailsToMemory(CTxChunkSet* chunkSet) override;
    int SupportsTransformType(int) override { return 0; }
    int HasPower() override;

private:
    void SetEnd(CTxCordCtrlPoint*& end, CTxCordCtrlPoint* point);
    // The rope model appended under the segment's name, stretched to the length and thickness.
    void BuildTube(float length);

    CTxCordCtrlPoint* m_pA = nullptr; // not owned
    CTxCordCtrlPoint* m_pB = nullptr; // not owned
    VTriple m_LastA{0, 0, 0};
    VTriple m_LastB{0, 0, 0};
    Color4 m_Colour{0, 0, 0, 1};
    ZELDWORD m_nBuilds = 0;
    std::vector<std::unique_ptr<CTxLaserParticle>> m_Particles;
};
