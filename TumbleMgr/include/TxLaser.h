// Lasers: an emitter (hint 4) whose beam runs along its own x axis through the level as a chain
// of straight legs. Each object met blocks, reflects or passes the beam by its laser behaviour;
// the object where the beam stops is the laser's end contact and is told so (and told again when
// it stops being it). The beam is drawn as lines with glowing particles travelling along each
// leg; the same particle lights the wires.
#pragma once

#include <memory>
#include <vector>

#include "TxWorldObject.h"

constexpr std::uint32_t TX_HINT_LASER_KIND = 0x4u;

// One object the beam met: the hit point, the direction the beam goes on in (all 0 when it
// stops), the plane of the polygon hit, the distance from the leg's start and the object.
struct LASER_PATH_NODE
{
    VTriple point;
    VTriple direction;
    Plane4 plane;
    float distance;
    CTxWorldObject* object; // not owned
};

// A spark that runs along part of a leg (at most 50 long unless it uses the full distance),
// swelling and shrinking over its lifetime, then starts a new run. A plain value.
class TX_API CTxLaserParticle
{
public:
    CTxLaserParticle(CTxVideoModule* video, const VTriple& start, const VTriple& end);

    void SetDefaultMinSize(float size);
    void SetDefaultMaxSize(float size);
    void SetDefaultTTLMin(float seconds);
    void SetDefaultTTLMax(float seconds);
    void SetUseFullDistance(int flag);
    // Draws a new run from the core's random source.
    void Reset();
    void Action(float seconds);
    void Render();

    const VTriple& GetRunStart() const { return m_RunStart; }
    const VTriple& GetRunEnd() const { return m_RunEnd; }
    float GetLifetime() const { return m_fLifetime; }
    float GetAge() const { return m_fAge; }
    float GetSizeSwing() const { return m_fSizeSwing; }
    // Where the particle is now on its run.
    VTriple GetPosition() const;

private:
    CTxVideoModule* m_pVideo; // not owned
    float m_fMinSize = 0.2f;
    float m_fMaxSize = 6.2f;
    float m_fTTLMin = 0.5f;
    float m_fTTLMax = 2.5f;
    int m_bFullDistance = 0;
    VTriple m_Start;
    VTriple m_End;
    VTriple m_RunStart{0, 0, 0};
    VTriple m_RunEnd{0, 0, 0};
    float m_fLifetime = 0.0f;
    float m_fSizeSwing = 0.0f;
    float m_fAge = 0.0f;
};

class TX_API CTxLaser : public CTxWorldObject
{
public:
    CTxLaser();
    ~CTxLaser() override;

    // Traces the beam from the laser's centre (nothing in no level, inactive, or while the level
    // does not allow it) and rebuilds the particles.
    void RecalculatePath();
    // (1, 0, 0) turned by the laser's matrix, translation left out.
    VTriple GetBeamDirection() const;
    ZELDWORD GetPathNodeCount() const { return static_cast<ZELDWORD>(m_Path.size()); }
    const LASER_PATH_NODE* GetPathNode(ZELDWORD index) const
    {
        return index < m_Path.size() ? &m_Path[index] : nullptr;
    }
    VTriple GetPathNodePoint(ZELDWORD index) const;
    CTxWorldObject* GetPathNodeObject(ZELDWORD index) const;
    CTxWorldObject* GetEndContact() const { return m_pEndContact; }
    // Stores only (the level forgets a removed object with it).
    void SetEndContact(CTxWorldObject* object) { m_pEndContact = object; }
    // Tells the end contact it is no longer one and forgets it.
    void ReleaseEndContact();
    // The smallest distance from the point to the drawn beam.
    float CalculateDistanceFromPoint(const VTriple& point) const;
    void RebuildParticles();
    // The beam as drawn: two vertices per leg, from the centre through every path point and, when
    // the beam did not stop, on along its last direction for what is left of the maximum length;
    // each vertex with the normal (0, 0, -1), texture coordinate (0, 1) and the beam colour.
    std::vector<TXVtx3> BuildBeamLines() const;
    void AddParticle(const VTriple& start, const VTriple& end);
    ZELDWORD GetParticleCount() const { return static_cast<ZELDWORD>(m_Particles.size()); }
    CTxLaserParticle* GetParticle(ZELDWORD index) const
    {
        return index < m_Particles.size() ? m_Particles[index].get() : nullptr;
    }

    int IsActive() const { return m_bActive; }
    std::uint32_t GetMaxReflections() const { return m_nMaxReflections; }
    float GetMaxLength() const { return m_fMaxLength; }
    int GetDominoCollisions() const { return m_bDominoCollisions; }
    const Color4& GetColor() const { return m_Colour; }

    void OnPropertyChanged(const char* name, const CTxVariant& value) override;
    CTxObject* GetNext() const override { return nullptr; }
    void SetDefaultProperties() override;
    void SetDefaultPropertyDisplayNames() override;
    void OnSimulationBegin() override;
    int Action(float dt) override;
    void Render() override;
    void SetMatrix(const float m[16], int updatePhysics) override;
    void CalculateNormalPlacementMatrix(const Plane4& plane, float out[16]) override;
    void Save(CTxChunkSet* chunkSet) override;
    // Without a model of its own the laser is a point at its translation (never the level's part).
    void CalculateBounds() override;

private:
    // The emitter model (resource 208) with its first part named "Laser"; none without it.
    void LoadEmitterModel();
    std::vector<LASER_PATH_NODE> m_Path;
    std::vector<std::unique_ptr<CTxLaserParticle>> m_Particles;
    Color4 m_Colour{1, 0, 0, 1};
    int m_bDominoCollisions = 1;
    int m_bActive = 1;
    std::uint32_t m_nMaxReflections = 20;
    float m_fMaxLength = 10000.0f;
    std::uint32_t m_nParticleIntensity = 1;
    CTxWorldObject* m_pEndContact = nullptr; // not owned
};
