// Lasers and their particles: the beam trace with its end contact, the particles along the legs,
// the properties, placement and drawing.
#include "TxLaser.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "TxBasicDominoSet.h"
#include "TxChunkSet.h"
#include "TxMatrix.h"
#include "TxRandom.h"
#include "TxResources.h"
#include "TxStockAssets.h"
#include "TxVariant.h"
#include "TxVideoModule.h"
#include "zelMath.h"
#include "zelVFindPoly.h"
#include "zelVModel.h"
#include "zelVSubdivisionInfo.h"

namespace
{

// Traces a laser beam through the level and draws it with particles drifting along it.
// RecalculatePath searches from the laser's centre, asks each object it hits whether the beam
// stops or where it goes next, and records every hit as a node. The particles, the beam lines and
// the distance query walk those nodes in the same way and add a last free leg when the final
// direction is not zero. The object that stops the beam is remembered as the end contact and told
// when it gains or loses that role. Outside a run, moving the laser retraces the path at once.
constexpr std::uint32_t kWorldObjectHint = 0x2u;
constexpr std::uint32_t kDominoHint = 0x1u;
// The core's model of the laser emitter: a housing along +x, the direction the beam leaves.
constexpr std::uint32_t kLaserModelResource = 208;

// An exact comparison is enough, because a stopped beam is stored with a literal zero direction.
bool IsZero(const VTriple& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

float Length(const VTriple& v)
{
    return std::sqrt(VecDot(v, v));
}

// A random fraction 0 .. 0.999 in steps of 1/1000.
float RandomFraction()
{
    return static_cast<float>(TxRandom::Next() % 1000u) / 1000.0f;
}

// A random offset below range, in steps of 1/1000: 0 when the range is too small to draw from
// (below 0.0001, or truncating to no whole thousandth).
float RandomOffset(float range)
{
    if (range < 0.0001f)
        return 0.0f;
    // The modulo below needs at least one step. A range of 2.5 gives 2500 steps and so offsets
    // from 0 to 2.499.
    const auto steps = static_cast<std::uint32_t>(range * 1000.0f);
    if (steps == 0)
        return 0.0f;
    return static_cast<float>(TxRandom::Next() % steps) / 1000.0f;
}

} // namespace

// --- CTxLaserParticle ---

CTxLaserParticle::CTxLaserParticle(CTxVideoModule* video, const VTriple& start, const VTriple& end)
    : m_pVideo(video), m_Start(start), m_End(end)
{
    Reset();
}

// Like the other setters, this restarts the particle, so that the new value counts at once and not
// just after the current lifetime runs out.
void CTxLaserParticle::SetDefaultMinSize(float size)
{
    m_fMinSize = size;
    Reset();
}

void CTxLaserParticle::SetDefaultMaxSize(float size)
{
    m_fMaxSize = size;
    Reset();
}

void CTxLaserParticle::SetDefaultTTLMin(float seconds)
{
    m_fTTLMin = seconds;
    Reset();
}

void CTxLaserParticle::SetDefaultTTLMax(float seconds)
{
    m_fTTLMax = seconds;
    Reset();
}

void CTxLaserParticle::SetUseFullDistance(int flag)
{
    m_bFullDistance = flag;
    Reset();
}

// Starts a new life for the particle: a stretch of the leg to travel, a lifetime and a size swing.
// With the full-distance flag the stretch is the whole leg; otherwise it lies between two random
// fractions.
void CTxLaserParticle::Reset()
{
    const VTriple d = VecSubtract(m_End, m_Start);
    const float len = Length(d);
    float low = 0.0f;
    float high = 1.0f;
    if (m_bFullDistance == 0)
    {
        low = RandomFraction();
        high = RandomFraction();
        if (high < low)
            std::swap(low, high);
        // A random stretch is at most 50 units long. On a leg of 200 with fractions 0.2 and 0.8,
        // the end moves from 160 to 90, so high becomes 0.45. A leg of length 0 fails the test and
        // never reaches the division.
        if (len * low + 50.0f < len * high)
            high = (len * low + 50.0f) / len;
    }
    m_RunStart = VecAdd(m_Start, VecScale(d, low));
    m_RunEnd = VecAdd(m_Start, VecScale(d, high));
    // If the maximum is not above the minimum, the random offset is 0 and the lifetime is simply
    // the minimum.
    m_fLifetime = m_fTTLMin + RandomOffset(m_fTTLMax - m_fTTLMin);
    m_fSizeSwing = RandomOffset(m_fMaxSize - m_fMinSize);
    m_fAge = 0.0f;
}

void CTxLaserParticle::Action(float seconds)
{
    m_fAge += seconds;
    // Time beyond the lifetime is dropped, as the new life starts at age 0.
    if (m_fAge >= m_fLifetime)
        Reset();
}

VTriple CTxLaserParticle::GetPosition() const
{
    // A lifetime of 0 would divide by zero, so such a particle stays at the start of its run.
    const float t = m_fLifetime > 0.0f ? m_fAge / m_fLifetime : 0.0f;
    return VecAdd(m_RunStart, VecScale(VecSubtract(m_RunEnd, m_RunStart), t));
}

void CTxLaserParticle::Render()
{
    if (m_pVideo == nullptr)
        return;
    const float t = m_fLifetime > 0.0f ? m_fAge / m_fLifetime : 0.0f;
    // The size follows half a sine wave, from the minimum up by half the swing and back. With a
    // minimum of 2 and a swing of 3, it peaks at 3.5 halfway through.
    const float size = m_fSizeSwing * std::sin(t * 3.14159f) * 0.5f + m_fMinSize;
    m_pVideo->gfxDrawBillboard(GetPosition(), size, 1.0f, 10000.0f);
}

// --- CTxLaser ---

CTxLaser::CTxLaser()
    : CTxWorldObject("Laser", "tumblemgr.dll", "_TumbleMgr_ScriptCreate", nullptr, "_TumbleMgr_ScriptDestroy", nullptr)
{
    const char create[] = "CreateTxLaser";
    const char destroy[] = "DestroyTxLaser";
    // sizeof counts the terminating zero, which is left out of the length.
    CTxVariant createValue(create, sizeof(create) - 1, 1);
    createValue.SetFlags(1);
    SetProperty("ScriptConstructorParam", createValue);
    CTxVariant destroyValue(destroy, sizeof(destroy) - 1, 1);
    destroyValue.SetFlags(1);
    SetProperty("ScriptDestructorParam", destroyValue);
    SetScriptType(TX_SCRIPT_MODULE);
    SetHint(TX_HINT_LASER_KIND);
    SetDefaultProperties();
    SetDefaultPropertyDisplayNames();
    LoadEmitterModel();
}

void CTxLaser::LoadEmitterModel()
{
    // Without the video module or the resource the laser has no model and draws no housing.
    auto* model = static_cast<CZelVModel*>(LoadResourceModel(kLaserModelResource));
    if (model == nullptr)
        return;
    SetName("Laser");
    if (CZelVSubdivisionInfo* first = model->GetFirstSubdivision())
        first->SetName("Laser");
    SetModel(model, 1);
}

CTxLaser::~CTxLaser()
{
    m_Particles.clear();
    m_Path.clear();
}

VTriple CTxLaser::GetBeamDirection() const
{
    const float* m = GetMatrix();
    // (1, 0, 0) through the rotation part: the first row of the row-vector matrix.
    VTriple direction{m[0], m[1], m[2]};
    // The free leg is this direction times the remaining length, so any scale in the matrix has to
    // be taken out.
    VecNormalize(direction);
    return direction;
}

// An index past the end gives the origin, so callers must compare against the path's length to
// tell it from a real point.
VTriple CTxLaser::GetPathNodePoint(ZELDWORD index) const
{
    return index < m_Path.size() ? m_Path[index].point : VTriple{0, 0, 0};
}

CTxWorldObject* CTxLaser::GetPathNodeObject(ZELDWORD index) const
{
    return index < m_Path.size() ? m_Path[index].object : nullptr;
}

void CTxLaser::ReleaseEndContact()
{
    CTxWorldObject* contact = m_pEndContact;
    // The member is cleared before the object is told, so a call back into the laser no longer
    // sees it as the contact.
    m_pEndContact = nullptr;
    if (contact != nullptr)
        contact->SetIsLaserEndContact(0);
}

// Follows the beam leg by leg until something stops it, nothing is hit, the length is used up or
// the reflection limit is reached. The particles are then rebuilt on the new path.
void CTxLaser::RecalculatePath()
{
    m_Path.clear();
    VTriple origin = GetCenter();
    VTriple direction = GetBeamDirection();
    CTxBasicDominoSet* set = GetWorld();
    if (set == nullptr || m_bActive == 0)
    {
        // A laser that cannot shine ends nothing.
        ReleaseEndContact();
        RebuildParticles();
        return;
    }
    if (!set->GetAllowRecalculateLaserPath())
        return;
    float remaining = m_fMaxLength;
    // Dominoes join the search only when domino collisions are switched on.
    const std::uint32_t mask = kWorldObjectHint | (m_bDominoCollisions != 0 ? kDominoHint : 0u);
    while (remaining > 0.0f && m_Path.size() < m_nMaxReflections)
    {
        CTxWorldObject* hit = nullptr;
        ZelFindPolyResult result;
        // A hit beyond the remaining length counts as none. The beam then ends in the open, so no
        // object stays the end contact, and no node is added for this leg.
        if (set->FindClosestObject(origin, direction, hit, result, mask, 0, 0) == 0 || result.distance > remaining)
        {
            ReleaseEndContact();
            break;
        }
        const VTriple point{result.hitPoint[0], result.hitPoint[1], result.hitPoint[2]};
        const Plane4 plane = result.plane != nullptr ? *result.plane : Plane4{};
        // The object hit may change both values. One that leaves them alone stops the beam, as
        // does a hit without an object.
        VTriple next = direction;
        int stop = 1;
        if (hit != nullptr)
            hit->OnLaserIntersect(this, hit, point, direction, plane, next, stop);
        LASER_PATH_NODE node{};
        node.point = point;
        // A zero direction marks the end of the beam for the code that walks the nodes: no free
        // leg follows it.
        node.direction = stop != 0 ? VTriple{0, 0, 0} : next;
        node.plane = plane;
        node.distance = result.distance;
        node.object = hit;
        m_Path.push_back(node);
        if (stop != 0)
        {
            // An object that stays the end contact from one trace to the next is not told again.
            if (hit != m_pEndContact)
            {
                ReleaseEndContact();
                m_pEndContact = hit;
                if (hit != nullptr)
                    hit->SetIsLaserEndContact(1);
            }
            break;
        }
        // The next leg starts a step beyond the hit point, so that the search does not find the
        // surface it has just left.
        origin = VecAdd(point, next);
        direction = next;
        // The length is a budget for the whole path: with a maximum of 1000, legs of 300 and 450
        // leave 250 for the next.
        remaining -= result.distance;
    }
    RebuildParticles();
}

// Returns the shortest distance from the point to any leg of the beam, with -1 standing for none
// measured yet. Without nodes, the straight beam at full length is the one leg, whether the laser
// is active or not.
float CTxLaser::CalculateDistanceFromPoint(const VTriple& point) const
{
    VTriple from = GetCenter();
    float best = -1.0f;
    float remaining = m_fMaxLength;
    VTriple last{0, 0, 0};
    bool free = true;
    if (!m_Path.empty())
    {
        for (const LASER_PATH_NODE& node : m_Path)
        {
            const float d = DistanceFromSegment(point, from, node.point);
            best = best < 0.0f ? d : std::min(best, d);
            from = node.point;
            remaining -= node.distance;
            last = node.direction;
        }
        free = !IsZero(last);
    }
    else
        last = GetBeamDirection();
    if (free && remaining > 0.0f)
    {
        const float d = DistanceFromSegment(point, from, VecAdd(from, VecScale(last, remaining)));
        best = best < 0.0f ? d : std::min(best, d);
    }
    // No leg was measured, for example with a maximum length of 0, so the laser's own centre is
    // used.
    return best < 0.0f ? Length(VecSubtract(point, GetCenter())) : best;
}

// Gives every leg the same number of particles, whatever its length. Two nodes and a free last leg
// at an intensity of 10 make 30 particles.
void CTxLaser::RebuildParticles()
{
    m_Particles.clear();
    VTriple from = GetCenter();
    float remaining = m_fMaxLength;
    VTriple direction = GetBeamDirection();
    for (const LASER_PATH_NODE& node : m_Path)
    {
        for (std::uint32_t i = 0; i < m_nParticleIntensity; ++i)
            AddParticle(from, node.point);
        from = node.point;
        remaining -= node.distance;
        direction = node.direction;
    }
    // A stopped beam has no last leg, and a laser that is off or outside a world gets no particles
    // there.
    if (!IsZero(direction) && GetWorld() != nullptr && m_bActive != 0)
        for (std::uint32_t i = 0; i < m_nParticleIntensity; ++i)
            AddParticle(from, VecAdd(from, VecScale(direction, remaining)));
}

void CTxLaser::AddParticle(const VTriple& start, const VTriple& end)
{
    m_Particles.push_back(std::make_unique<CTxLaserParticle>(GetVideoModule(), start, end));
}

void CTxLaser::OnPropertyChanged(const char* name, const CTxVariant& value)
{
    if (name == nullptr)
        return;
    if (std::strcmp(name, "Active") == 0)
    {
        int active = 0;
        if (value.GetType() == TXVAR_BOOL)
            active = value.GetBool(0) != 0 ? 1 : 0;
        else if (value.GetType() == TXVAR_DOUBLE)
            active = value.GetDouble(0.0) != 0.0 ? 1 : 0;
        const int was = m_bActive;
        m_bActive = active;
        // Only a change from off to on asks the set for a new trace.
        if (active != 0 && was == 0 && GetWorld() != nullptr)
            GetWorld()->SetRecalculateLaserPathFlag();
    }
    else if (std::strcmp(name, "MaxReflections") == 0)
        m_nMaxReflections = static_cast<std::uint32_t>(static_cast<std::int32_t>(value.AsNumber()));
    else if (std::strcmp(name, "MaxLength") == 0)
        m_fMaxLength = static_cast<float>(value.AsNumber());
    else if (std::strcmp(name, "Red") == 0)
        m_Colour.r = static_cast<float>(value.AsNumber());
    else if (std::strcmp(name, "Green") == 0)
        m_Colour.g = static_cast<float>(value.AsNumber());
    else if (std::strcmp(name, "Blue") == 0)
        m_Colour.b = static_cast<float>(value.AsNumber());
    else if (std::strcmp(name, "DominoCollisions") == 0)
        m_bDominoCollisions = value.AsNumber() != 0.0 ? 1 : 0;
    else if (std::strcmp(name, "ParticleIntensity") == 0)
    {
        const double number = value.AsNumber();
        // The range is checked before the cast: NaN, negative numbers and anything from 1000 up
        // give 0, while 999.9 gives 999.
        m_nParticleIntensity = number > 0.0 && number < 1000.0 ? static_cast<std::uint32_t>(number) : 0u;
        RebuildParticles();
    }
}

void CTxLaser::SetDefaultProperties()
{
    // The base defaults come first; the laser then publishes the current values of its own members
    // as its properties.
    CTxWorldObject::SetDefaultProperties();
    SetProperty("Active", CTxVariant(m_bActive != 0 ? 1 : 0));
    SetProperty("MaxCollisions", CTxVariant(static_cast<long>(m_nMaxReflections)));
    SetProperty("MaxLength", CTxVariant(m_fMaxLength));
    SetProperty("Red", CTxVariant(m_Colour.r));
    SetProperty("Green", CTxVariant(m_Colour.g));
    SetProperty("Blue", CTxVariant(m_Colour.b));
    SetProperty("DominoCollisions", CTxVariant(m_bDominoCollisions != 0 ? 1 : 0));
    SetProperty("ParticleIntensity", CTxVariant(static_cast<long>(m_nParticleIntensity)));
}

void CTxLaser::SetDefaultPropertyDisplayNames()
{
    CTxWorldObject::SetDefaultPropertyDisplayNames();
    struct Entry
    {
        const char* name;
        const char* display;
        const char* category;
    };
    static const Entry kEntries[] = {
        {"MaxCollisions", "Max Collisions", nullptr},
        {"MaxLength", "Max Length", nullptr},
        {"Red", "Red Level", "Color"},
        {"Green", "Green Level", "Color"},
        {"Blue", "Blue Level", "Color"},
        {"DominoCollisions", "Domino Collisions?", "Optimizations"},
        {"ParticleIntensity", "Particle Intensity", nullptr},
    };
    for (const Entry& entry : kEntries)
    {
        SetPropertyDisplayName(entry.name, entry.display);
        // Entries without a category get a display name and no more.
        if (entry.category != nullptr)
            SetPropertyCategory(entry.name, CZelString(entry.category));
    }
}

void CTxLaser::OnSimulationBegin()
{
    CTxWorldObject::OnSimulationBegin();
    // The trace flags an object only when it differs from the stored contact. Starting from null
    // makes the first trace of the run flag its target, even if it is the same object as before.
    m_pEndContact = nullptr;
}

int CTxLaser::Action(float dt)
{
    CTxWorldObject::Action(dt);
    // While the laser is off its particles do not age, so they carry on from where they were.
    if (m_bActive != 0)
        for (auto& particle : m_Particles)
            particle->Action(dt);
    return 0;
}

// Returns the beam as separate lines, two vertices per leg. Two nodes and a free last leg give six
// vertices; an empty path gives a single line of the full length.
std::vector<TXVtx3> CTxLaser::BuildBeamLines() const
{
    std::vector<TXVtx3> lines;
    auto vertex = [this](const VTriple& at) { return TXVtx3{at, {0.0f, 0.0f, -1.0f}, 0.0f, 1.0f, m_Colour}; };
    VTriple from = GetCenter();
    float remaining = m_fMaxLength;
    VTriple direction = GetBeamDirection();
    for (const LASER_PATH_NODE& node : m_Path)
    {
        lines.push_back(vertex(from));
        lines.push_back(vertex(node.point));
        from = node.point;
        remaining -= node.distance;
        direction = node.direction;
    }
    if (!IsZero(direction))
    {
        lines.push_back(vertex(from));
        lines.push_back(vertex(VecAdd(from, VecScale(direction, remaining))));
    }
    return lines;
}

// Draws the housing, then the beam, then the particles. The housing is drawn even when the laser
// is off.
void CTxLaser::Render()
{
    CTxVideoModule* video = GetVideoModule();
    if (video == nullptr || GetVisible() == 0)
        return;
    if (GetModel() != nullptr)
        video->gfxRenderModel(GetModel());
    if (m_bActive == 0)
        return;
    // Everything up to the matching pop changes the drawing state. The early returns lie above
    // this line, so push and pop stay paired; a new return further down would have to pop first.
    video->gfxPushState();
    // The beam is drawn unlit, without material or blending, so its lines show the laser's plain
    // colour.
    video->gfxEnableLighting(0);
    video->gfxMaterial(nullptr);
    video->gfxDepthFunc(TXDEPTH_TEST_WRITE);
    video->gfxSrcBlendFunc(TXBLEND_OFF);
    video->gfxDstBlendFunc(TXBLEND_OFF);
    const std::vector<TXVtx3> beam = BuildBeamLines();
    if (!beam.empty())
        video->gfxDrawPolygon(TXPOLY_LINES, static_cast<std::int32_t>(beam.size()), beam.data());
    video->gfxEnableLighting(1);
    // The particles share one radial gradient, tinted by the material colours with the laser's
    // own.
    video->gfxMaterial(TumbleMgr_GetRadialGradient());
    for (ETXMaterialClrType kind : {TXMATCLR_AMBIENT, TXMATCLR_DIFFUSE, TXMATCLR_SPECULAR})
        video->gfxMaterialColor(kind, m_Colour.r, m_Colour.g, m_Colour.b, 1.0f);
    video->gfxSrcBlendFunc(TXBLEND_SRC_ALPHA);
    // With a destination factor of one, particles add their light to what is already drawn, so
    // overlapping ones look brighter.
    video->gfxDstBlendFunc(TXBLEND_ONE);
    for (auto& particle : m_Particles)
        particle->Render();
    video->gfxPopState();
}

void CTxLaser::SetMatrix(const float m[16], int updatePhysics)
{
    CTxWorldObject::SetMatrix(m, updatePhysics);
    CTxBasicDominoSet* set = GetWorld();
    // During a run, a move does not retrace the beam from here.
    if (set != nullptr && !set->IsSimulationRunning())
        RecalculatePath();
}

void CTxLaser::CalculateNormalPlacementMatrix(const Plane4& plane, float out[16])
{
    // The beam leaves along local +x, so the matrix is built from that axis and the surface
    // normal, and a placed laser shines away from the surface.
    MatBuildFromVector(VTriple{1, 0, 0}, VTriple{plane.a, plane.b, plane.c}, out);
}

void CTxLaser::Save(CTxChunkSet* chunkSet)
{
    if (chunkSet == nullptr)
        return;
    CTxChunkSet record(GetName(), TX_CHUNK_LASER);
    SaveDetailsToMemory(&record);
    chunkSet->Append(&record);
}

void CTxLaser::CalculateBounds()
{
    // The base class measures the bounds only when the laser has a model of its own. With no
    // model, or with the one its world uses, the bounds shrink to the point where the laser
    // stands.
    if (GetModel() != nullptr && GetModel() != (GetWorld() != nullptr ? GetWorld()->GetModel() : nullptr))
    {
        CTxWorldObject::CalculateBounds();
        return;
    }
    const float* m = GetMatrix();
    const VTriple at{m[12], m[13], m[14]};
    SetBounds(at, at);
}
