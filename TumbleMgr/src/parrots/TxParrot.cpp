// A parrot's data, construction, model, record, rescue flag, sounds and thought cloud. The
// behaviour machine is in TxParrotBehavior.cpp, the Lua class in TxParrotLua.cpp.
#include "TxParrot.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxChunkSet.h"
#include "TxMatrix.h"
#include "TxParticle.h"
#include "TxRandom.h"
#include "TxSoundClipMgr.h"
#include "TxVariant.h"
#include "zelASource.h"
#include "zelConfig.h"
#include "zelVModel.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List_Partition.h"

namespace
{

// One parrot's fixed data. RowOf finds the row by name, and the row's index becomes the parrot's
// ID.
struct ParrotRow
{
    const char* name;
    VTriple perch;
    // Changes from the identity: {element, value}, ended by element -1.
    struct Change
    {
        // An index into a 4x4 matrix: 0, 5 and 10 scale the axes, and 12 to 14 move. The longest
        // row has five changes, so with its end mark it fills all six places; a sixth change needs
        // a larger array.
        int element;
        float value;
    } changes[6];
};

// The order is fixed by use: Construct stores the row index as the ID and GetParrotName turns it
// back into a name, so moving a row renumbers parrots. Kestra, for example, is scaled to 0.8 on
// all axes and moved by -0.31 in y and 0.9 in z.
const ParrotRow kParrots[CTxParrot::kNameCount] = {
    {"Pimento", {-5.0f, 19.5f, -1.6f}, {{-1, 0}}},
    {"Rufio", {2.0f, -0.5f, -1.6f}, {{0, 0.95f}, {5, 0.95f}, {10, 0.95f}, {14, 0.4f}, {-1, 0}}},
    {"Kestra", {9.0f, 19.5f, -1.6f}, {{0, 0.8f}, {5, 0.8f}, {10, 0.8f}, {13, -0.31f}, {14, 0.9f}, {-1, 0}}},
    {"Biscuit", {5.0f, -0.5f, -1.6f}, {{5, 0.9f}, {13, -0.6f}, {-1, 0}}},
    {"Tamsin", {2.0f, 19.5f, -1.6f}, {{0, 0.9f}, {5, 1.1f}, {13, 0.2f}, {-1, 0}}},
    {"Juniper", {9.0f, -0.5f, -1.6f}, {{10, 1.1f}, {14, -0.39f}, {-1, 0}}},
};

constexpr float kTwoPi = 6.28318f;
// Zero means that EnsureParticles seeds from the clock.
std::uint32_t gConstructionSeed = 0;
CTxParrotPlayHooks* gPlayHooks = nullptr;

// The comparison is exact, case included. Null and unknown names give -1, which callers treat as a
// parrot without a perch or body changes.
int RowOf(const char* name)
{
    if (name == nullptr)
        return -1;
    for (int i = 0; i < CTxParrot::kNameCount; ++i)
        if (std::strcmp(kParrots[i].name, name) == 0)
            return i;
    return -1;
}

// Gives 0 to n - 1; n must not be 0, since it is the divisor.
std::uint32_t Rand(std::uint32_t n)
{
    return TxRandom::Next() % n;
}

void Translation(float x, float y, float z, float out[16])
{
    MatIdentity(out);
    out[12] = x;
    out[13] = y;
    out[14] = z;
}

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// The base is in thousandths: Pitch(900) gives 0.900 to 1.099, so repeated sounds differ a little.
float Pitch(std::uint32_t base)
{
    return static_cast<float>(base + Rand(200)) / 1000.0f;
}

// Read again for every sound, so a changed setting works at once; squawking is allowed when the
// setting is absent.
bool SquawkingAllowed()
{
    return zelReadUserConfigDWord("Audio", "AllowParrotSquawking", 1) != 0;
}

} // namespace

void TxSetParrotPlayHooks(CTxParrotPlayHooks* hooks)
{
    gPlayHooks = hooks;
}

CTxParrotPlayHooks* TxGetParrotPlayHooks()
{
    return gPlayHooks;
}

// --- construction ---

CTxParrot::CTxParrot(CTxBasicDominoSet* set, const char* name)
    : CTxWorldObject(name, nullptr, nullptr, nullptr, nullptr, nullptr)
{
    Construct(set, name);
}

CTxParrot::CTxParrot(lua_State*) : CTxWorldObject()
{
    Construct(nullptr, nullptr);
}

// Shared by both constructors. A name outside the table leaves the ID and perch at their initial
// values, and the Lua constructor always comes that way. The owner set is stored without taking a
// reference.
void CTxParrot::Construct(CTxBasicDominoSet* set, const char* name)
{
    const int row = RowOf(name);
    if (row >= 0)
    {
        m_PerchPos = kParrots[row].perch;
        SetID(row);
    }
    SetHint(TX_HINT_PARROT);
    m_Behavior = ParrotBehaviorDetails{};
    m_Behavior.type = TX_PARROT_IDLE;
    m_pOwnerSet = set;
    EnsureParticles();
}

// The source belongs to the sound manager and is given back to it; when there is no manager any
// more, the pointer is simply dropped.
CTxParrot::~CTxParrot()
{
    EnsureNotParticles();
    if (m_pSource != nullptr)
        if (CTxoSoundClipMgr* manager = GetSoundClipManager())
            manager->DestroySource(m_pSource);
    m_pSource = nullptr;
}

const char* CTxParrot::GetParrotName(int id)
{
    return id >= 0 && id < kNameCount ? kParrots[id].name : nullptr;
}

// An unknown name gives the identity, while a null name leaves out untouched. The table's changes
// are laid over the identity: Biscuit gets 0.9 in element 5 and -0.6 in element 13, and the rest
// stays.
void CTxParrot::GetParrotBodyMatrix(const char* name, float out[16])
{
    if (name == nullptr || out == nullptr)
        return;
    MatIdentity(out);
    const int row = RowOf(name);
    if (row < 0)
        return;
    for (const ParrotRow::Change& change : kParrots[row].changes)
    {
        if (change.element < 0)
            break;
        out[change.element] = change.value;
    }
}

// Acts on parrots constructed afterwards; 0 goes back to seeding from the clock.
void CTxParrot::SetConstructionSeedForTest(std::uint32_t seed)
{
    gConstructionSeed = seed;
}

int CTxParrot::Init()
{
    SetModel(TumbleMgr_GetParrotModel(GetName(), 0), 1);
    CTxVariant optimise(0);
    optimise.SetFlags(1);
    CTxWorldObject::SetProperty("OptimizeFaces", optimise);
    CTxWorldObject::SetProperty("Active", CTxVariant(1));
    if (CZelVModel* model = GetModel())
    {
        // Face optimising is switched off for every subdivision before the face lists of its
        // partitions are cleared.
        for (CZelVSubdivisionInfo* part = model->GetFirstSubdivision(); part != nullptr; part = part->GetNext())
        {
            part->SetOptimizeFaces(0);
            for (ZELDWORD i = 0; i < part->GetPartitionCount(); ++i)
                if (CZelVVtx3List_Partition* partition = part->GetPartition(i))
                    partition->ClearFaceList();
        }
        // The model gets the body matrix alone here; a later SetMatrix combines it with the
        // parrot's place in the world.
        float body[16];
        GetParrotBodyMatrix(GetName(), body);
        model->SetMatrix(nullptr, body, 1);
    }
    // The returned materials are not kept, so these calls matter only for what the lookup itself
    // does.
    for (int i = 0; i < 10; ++i)
        TumbleMgr_GetThoughtBalloonMaterial(i);
    if (GetWorldAnimator() == nullptr)
        EnsureWorldAnimator();
    ParrotBehaviorDetails idle{};
    idle.type = TX_PARROT_IDLE;
    idle.style = TX_PARROT_REPLACE;
    SetBehavior(idle);
    m_bRescued = 0;
    return 0;
}

// May be called again and again: it returns at once for a parrot without a table ID or with a
// model, and tries anew while the model is not available. The owner set hears of the model only
// after it has been placed.
void CTxParrot::TryEnsureModel()
{
    if (m_nID == -1 || GetModel() != nullptr)
        return;
    CZelVModel* model = TumbleMgr_GetParrotModel(GetName(), 0);
    if (model == nullptr)
        return;
    SetModel(model, 1);
    float m[16];
    // The model arrived after the parrot was placed, so the stored matrix is applied again. It is
    // copied first because SetMatrix writes to the same storage that GetMatrix points into.
    MatCopy(m, GetMatrix());
    SetMatrix(m, 1);
    if (m_pOwnerSet != nullptr)
        m_pOwnerSet->OnParrotModelLoadComplete(this);
}

// The body matrix goes only into the model; StoreMatrix keeps the caller's m, so Position and the
// thought cloud are not shifted by a parrot's body changes. The matrix is stored even without a
// model, which lets TryEnsureModel use it later. Bounds follow only when updatePhysics is nonzero.
void CTxParrot::SetMatrix(const float m[16], int updatePhysics)
{
    if (m == nullptr)
        return;
    if (CZelVModel* model = GetModel())
    {
        float body[16];
        float placed[16];
        GetParrotBodyMatrix(GetName(), body);
        if (m_nID < 0)
            MatIdentity(body);
        MatMultiply(body, m, placed);
        model->SetMatrix(nullptr, placed, updatePhysics);
    }
    StoreMatrix(m);
    TrackSimOrientation();
    if (updatePhysics != 0)
        CalculateBounds();
}

void CTxParrot::CalculateBounds()
{
    CTxVideoModule* video = GetVideoModule();
    if (GetModel() == nullptr || video == nullptr)
        return;
    VTriple minimum{};
    VTriple maximum{};
    // The old bounds stay when the module reports none.
    if (video->gfxGetModelBounds(GetModel(), nullptr, minimum, maximum) != 0)
        SetBounds(minimum, maximum);
}

int CTxParrot::FindClosestPolygon(VTriple& start, VTriple& end, ZelFindPolyResult& result)
{
    CTxVideoModule* video = GetVideoModule();
    if (GetModel() == nullptr || video == nullptr)
        return 0;
    return video->gfxFindClosestPolygon(GetModel(), nullptr, start, end, nullptr, result, 0);
}

void CTxParrot::Render()
{
    CTxVideoModule* video = GetVideoModule();
    if (video == nullptr || GetModel() == nullptr || GetVisible() == 0)
        return;
    video->gfxRenderModel(GetModel());
    // The cloud is drawn after the model, and only while it is shown; a parrot that is hidden or
    // has no model has no cloud either.
    if (m_fCloudShown != 0.0f)
        RenderThoughtCloud();
}

void CTxParrot::SetModelKeyframe(float frame)
{
    if (CZelVModel* model = GetModel())
        model->SetAnimationFrame("parrot_new", frame, 0);
}

VTriple CTxParrot::Position() const
{
    const float* m = GetMatrix();
    return VTriple{m[12], m[13], m[14]};
}

// Uses the inverse transpose, which keeps a normal at right angles to its surface under uneven
// scaling. The result is not brought to unit length: under a uniform scale of 2, (0, 0, 1) comes
// out as (0, 0, 0.5).
VTriple CTxParrot::GetDirectionVector(CTxWorldObject* object, const VTriple& v)
{
    float inverse[16];
    float normal[16];
    MatInvert(object->GetMatrix(), inverse);
    MatTranspose(inverse, normal);
    // A direction must not be moved. Transposing puts the inverse's translation into 3, 7 and 11,
    // and 12 to 14 are cleared as well.
    for (int i : {3, 7, 11, 12, 13, 14})
        normal[i] = 0.0f;
    VTriple out{};
    MatTransformVertices(&v, &out, normal, 1);
    return out;
}

VTriple CTxParrot::GetDirectionVector()
{
    return GetDirectionVector(this, VTriple{0, 0, 1});
}

// The heading in radians, from +x towards +z, with y ignored. acos covers only half a turn, so a
// negative z selects the other half: (0, 0, -1) gives acos(0) = 1.5708, then 6.28318 - 1.5708 =
// 4.7124.
float CTxParrot::GetXZAngleFromVector(const VTriple& v)
{
    const float length = std::sqrt(v.x * v.x + v.z * v.z);
    // A vertical vector (a flight straight up or down) has no heading: 0 rather than NaN.
    if (!(length > 0.0f) || !std::isfinite(length))
        return 0.0f;
    // Rounding can push the quotient slightly past 1, where acos and asin return NaN.
    const float a = Clamp(v.x / length, -1.0f, 1.0f);
    const float b = Clamp(v.z / length, -1.0f, 1.0f);
    float angle = std::acos(a);
    if (std::asin(b) < 0.0f)
        angle = kTwoPi - angle;
    return angle;
}

// --- rescue and simulation ---

int CTxParrot::NeedsRescuing()
{
    // Pimento never needs rescuing, whatever its properties say; for the others a missing property
    // means no.
    if (std::strcmp(GetName(), "Pimento") == 0)
        return 0;
    // Stored as a flag or as a number (the level's own reset writes 0 as a number).
    const CTxVariant* value = GetProperty("NeedsRescuing");
    if (value == nullptr)
        return 0;
    return (value->GetType() == TXVAR_BOOL ? value->GetBool(0) != 0 : value->AsNumber() != 0.0) ? 1 : 0;
}

// Home is recorded at the start of each simulation, from the matrix as it stands after the base
// class has done its part.
void CTxParrot::OnSimulationBegin()
{
    CTxWorldObject::OnSimulationBegin();
    m_HomeDirection = GetDirectionVector();
    m_HomePosition = Position();
    m_bHomeRecorded = 1;
    m_bRescued = 0;
}

void CTxParrot::OnSimulationEnd()
{
    CTxWorldObject::OnSimulationEnd();
    // All three permissions are given back before the reset, so the parrot goes idle with nothing
    // held over from the run.
    m_bThinkingAllowed = 1;
    m_bSleepingAllowed = 1;
    m_bHopsAllowed = 1;
    ResetToIdle();
}

void CTxParrot::RecallPreSimulationState()
{
    CTxWorldObject::RecallPreSimulationState();
    // The base class restores the parrot's state but not the body-corrected model matrix, so
    // SetMatrix runs again with a copy of the restored one.
    float m[16];
    MatCopy(m, GetMatrix());
    SetMatrix(m, 1);
    if (CZelVModel* model = GetModel())
        model->SetAnimationFrame("parrot_new", 0.0f, 0);
}

std::uint32_t CTxParrot::SaveDetailsToMemory(CTxChunkSet* chunkSet)
{
    if (chunkSet == nullptr)
        return 0;
    SaveScriptInfoToMemory(chunkSet);
    SavePropertiesToMemory(chunkSet);
    // 64 bytes are the matrix's 16 floats. The bounds below take 24 bytes for six floats, the
    // minimum's x, y and z before the maximum's.
    chunkSet->Append(64, TX_CHUNK_OBJECT_MATRIX, "", TXVAR_FLOAT, GetMatrix());
    VTriple minimum{};
    VTriple maximum{};
    GetBounds(minimum, maximum);
    const float bounds[6] = {minimum.x, minimum.y, minimum.z, maximum.x, maximum.y, maximum.z};
    chunkSet->Append(24, TX_CHUNK_OBJECT_BOUNDS, "", TXVAR_FLOAT, bounds);
    return 0;
}

// --- sounds ---

void CTxParrot::EnsureSource()
{
    // The source is made at the first sound and reused. Without a sound manager it stays null, so
    // the play methods test it again after this call.
    if (m_pSource != nullptr)
        return;
    if (CTxoSoundClipMgr* manager = GetSoundClipManager())
        m_pSource = manager->CreateSource();
}

void CTxParrot::MoveSource(const VTriple& position)
{
    if (m_pSource != nullptr)
        m_pSource->SetPosition(position);
}

void CTxParrot::PlaySquawk()
{
    if (!SquawkingAllowed())
        return;
    EnsureSource();
    if (m_pSource == nullptr)
        return;
    PlayObjectSoundClip(m_pSource, "SQUAWK_2", 0);
    m_pSource->SetPitch(Pitch(900));
    SetSoundClipGain(m_pSource, 0.5f);
}

void CTxParrot::PlayTalk()
{
    if (!SquawkingAllowed())
        return;
    EnsureSource();
    if (m_pSource == nullptr)
        return;
    StopSoundClipSource(m_pSource);
    char clip[16];
    // Picks one of 17 clips, par1 to par17. The clip is drawn before the pitch, so swapping the
    // two would change what a given random sequence plays.
    std::snprintf(clip, sizeof(clip), "par%u", static_cast<unsigned>(1 + Rand(17)));
    const float pitch = Pitch(900);
    StopSoundClipSource(m_pSource);
    PlayObjectSoundClip(m_pSource, clip, 0);
    m_pSource->SetPitch(pitch);
    SetSoundClipGain(m_pSource, 0.5f);
}

// --- the thought cloud ---

void CTxParrot::EnsureParticles()
{
    // With a fixed seed the cloud comes out the same each time, so the order of the draws below is
    // part of the result. Particles are appended without looking for old ones, so a second call
    // needs EnsureNotParticles first. The order is relied on later: 0 to 2 are the bubbles, 3 to
    // 52 the puffs, 53 the balloon.
    TxRandom::Seed(gConstructionSeed != 0 ? gConstructionSeed : static_cast<std::uint32_t>(std::time(nullptr)));
    auto phase = [] { return static_cast<float>(Rand(1000)) * kTwoPi / 1000.0f; };
    for (int i = 0; i < 3; ++i)
    {
        const float size = static_cast<float>(i + 1) * 0.5f;
        auto* particle = new CTxParticle();
        particle->SetSize(size);
        particle->SetColor(1, 1, 1, 1);
        m_Thoughts.Add(ParrotParticle{particle, VTriple{0, 0, 0}, size, phase()});
    }
    for (int i = 0; i < 50; ++i)
    {
        // The puffs lie on a sphere of radius 3.5, widened sideways: a sets the height and ring
        // radius, b the turn around the ring, and s stretches x and z by 1 to just under 3 while y
        // stays.
        const float a = static_cast<float>(Rand(1000)) * kTwoPi / 1000.0f;
        const float r = std::sin(a) * 3.5f;
        const float y = std::cos(a) * 3.5f;
        const float b = (static_cast<float>(Rand(36000)) / 100.0f) * 3.1415927f / 180.0f;
        const float s = static_cast<float>(Rand(1000)) * 2.0f / 1000.0f + 1.0f;
        const VTriple offset{std::cos(b) * r * s, y, std::sin(b) * r * s};
        // Puffs stretched far out are smaller: at s = 1 the size runs from 4.5 to 6.49, at s = 2
        // from 3.75 to 5.74.
        const float size = static_cast<float>(Rand(200)) / 100.0f + 1.5f / s + 3.0f;
        const float g = static_cast<float>(Rand(200)) / 100.0f + 0.5f;
        auto* particle = new CTxParticle();
        particle->SetSize(size);
        particle->SetColor(g, g, g, 1.0f);
        m_Thoughts.Add(ParrotParticle{particle, offset, size, phase()});
    }
    // The balloon must be added last, because the drawing code finds it as the final entry.
    auto* balloon = new CTxParticle();
    balloon->SetSize(10.0f);
    balloon->SetColor(1, 1, 1, 1);
    m_Thoughts.Add(ParrotParticle{balloon, VTriple{0, 0, 0}, 10.0f, 0.0f});
}

void CTxParrot::EnsureNotParticles()
{
    for (ZELDWORD i = 0; i < m_Thoughts.GetSize(); ++i)
        if (m_Thoughts[i].particle != nullptr)
            m_Thoughts[i].particle->Release();
    m_Thoughts.Clear();
}

void CTxParrot::AnimateThoughtCloud(float dt)
{
    // Three bubbles and the balloon are the least the indexing below needs; after
    // EnsureNotParticles the list is empty and this returns.
    if (m_Thoughts.GetSize() < 4)
        return;
    const float p = m_fCloudProgress;
    const float* b = GetMatrix();
    float t[16];
    float m0[16];
    float m1[16];
    float m2[16];
    float cloud[16];
    // A chain of places: each bubble is set from the one before, and the cloud from the last
    // bubble, so moving the first moves everything.
    Translation(0.0f, 10.0f, 4.5f, t);
    MatMultiply(t, b, m0);
    Translation(0.0f, 1.5f, 0.0f, t);
    MatMultiply(m0, t, m1);
    MatMultiply(m1, t, m2);
    Translation(0.0f, 6.0f, 0.0f, t);
    MatMultiply(m2, t, cloud);
    const float* bubbleMatrices[3] = {m0, m1, m2};
    // The bubbles grow one after another in overlapping spans of the progress: 0 to 0.15, 0.15 to
    // 0.45 and 0.3 to 0.75. At 0.3 the first is full, the second is at 0.15 / 0.3 = 0.5 and the
    // third is still 0.
    const float bubbleSizes[3] = {std::fmin(p, 0.15f) / 0.15f, Clamp(p - 0.15f, 0.0f, 0.3f) / 0.3f,
                                  Clamp(p - 0.3f, 0.0f, 0.45f) / 0.45f};
    for (int i = 0; i < 3; ++i)
    {
        ParrotParticle& bubble = m_Thoughts[i];
        bubble.particle->SetSize(bubbleSizes[i] * bubble.size);
        bubble.particle->SetMatrix(bubbleMatrices[i], 1);
    }
    // The cloud opens over the progress from 0.45 to 1, quickly at first and then slowing: 0.725
    // gives sin(0.785) = 0.71 and 1 gives 1. RenderThoughtCloud repeats this formula for the
    // balloon's picture, so the two must be changed together.
    const float f = std::sin(Clamp(p - 0.45f, 0.0f, 1.0f) * 1.570795f / 0.55f);
    // Before the cloud swells (and after it has shrunk away) its puffs have no size and draw
    // nothing: they are not placed then, and every frame that shows them places them afresh. The
    // last one, the balloon, is placed always: the cloud's drawing is done relative to it.
    const ZELDWORD balloon = m_Thoughts.GetSize() - 1;
    for (ZELDWORD i = 3; i < m_Thoughts.GetSize(); ++i)
    {
        ParrotParticle& puff = m_Thoughts[i];
        // Each puff swells and shrinks by a tenth of its size: at f = 1 a puff of size 5 moves
        // between 4.5 and 5.5.
        puff.particle->SetSize((std::cos(puff.phase) * puff.size * 0.1f + puff.size) * f);
        if (f != 0.0f || i == balloon)
        {
            float offset[16];
            float placed[16];
            // Offsets scale with f too, so the puffs spread out from the cloud's centre as they
            // grow.
            Translation(puff.offset.x * f, puff.offset.y * f, puff.offset.z * f, offset);
            MatMultiply(offset, cloud, placed);
            puff.particle->SetMatrix(placed, 1);
        }
        // The phase advances by 2 to 2.99 radians per unit of dt, drawn anew for each puff, which
        // keeps them from pulsing in step.
        puff.phase += (static_cast<float>(Rand(100)) / 100.0f + 2.0f) * dt;
    }
}

// Relies on AnimateThoughtCloud having placed the particles, above all the last one, whose matrix
// carries the balloon's picture.
void CTxParrot::RenderThoughtCloud()
{
    CTxVideoModule* video = GetVideoModule();
    if (video == nullptr || m_Thoughts.GetSize() == 0)
        return;
    for (ZELDWORD i = 0; i < m_Thoughts.GetSize(); ++i)
        m_Thoughts[i].particle->Render();
    const float f = std::sin(Clamp(m_fCloudProgress - 0.45f, 0.0f, 1.0f) * 1.570795f / 0.55f);
    float last[16];
    MatCopy(last, m_Thoughts[m_Thoughts.GetSize() - 1].particle->GetMatrix());
    // Flushed so that what the particles queued is drawn before the matrix and state change.
    video->gfxFlush();
    video->gfxPushMatrix();
    video->gfxMatMul(last);
    video->gfxPushState();
    video->gfxEnableLighting(0);
    video->gfxMaterial(m_pBalloonMaterial);
    video->gfxMaterialColor(TXMATCLR_AMBIENT, 1, 1, 1, 1);
    video->gfxMaterialColor(TXMATCLR_DIFFUSE, 1, 1, 1, 1);
    video->gfxDepthFunc(TXDEPTH_TEST_WRITE);
    // Drawn at the origin because the balloon's matrix is already on the stack. The size follows
    // f, so the picture opens and closes with the puffs.
    video->gfxDrawBillboard(VTriple{0, 0, 0}, m_fBalloonSize * f * 0.5f, 1.0f, 10000.0f);
    // State and matrix are popped in the reverse order of their pushes, leaving the module as the
    // caller had it.
    video->gfxPopState();
    video->gfxPopMatrix();
}
