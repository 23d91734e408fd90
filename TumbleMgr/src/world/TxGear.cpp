// Gears and gear sockets: the gear's properties, mesh and flank volumes, the socket search and
// the hinge the gear owns while it hangs on a socket during a run.
#include "TxGear.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "TxBasicDominoSet.h"
#include "TxChunkSet.h"
#include "TxMatrix.h"
#include "TxPJoint.h"
#include "TxPhysicsModule.h"
#include "TxStockAssets.h"
#include "TxSubdivision.h"
#include "TxVariant.h"
#include "TxVideoModule.h"
#include "TxVolume.h"
#include "TxWorldObjectIterator.h"
#include "TxoPlayCmds.h"
#include "zelVModel.h"

namespace
{

// Builds gears and their sockets, and hangs a gear on a socket while a simulation runs. A gear's
// shape lives in named properties: writing one of them through SetProperty rebuilds the mesh, then
// the collision volumes, and finally sets the matrix again. Setting the matrix with the physics
// flag leads to UpdateHingeConnection, which during a run searches for a socket and keeps,
// replaces or drops the hinge. The run's begin makes the first connection, and its end or the
// gear's destruction releases it. Sockets carry a stock mesh and the hint by which the search
// finds them.
constexpr float kTwoPi = 6.2831855f;
constexpr float kFlankTilt = 0.2617994f;

// These are the properties RebuildMesh reads. A new shape property must be added here too, or
// writing it leaves the old mesh standing.
const char* const kGearProperties[] = {"ToothCount", "OuterRadius", "ToothArc", "InnerRadius", "Width", "HoleRadius"};

void SetFactoryNames(CTxWorldObject* object, const char* create, const char* destroy)
{
    CTxVariant createValue(create, static_cast<ZELDWORD>(std::strlen(create)), 1);
    createValue.SetFlags(1);
    object->SetProperty("ScriptConstructorParam", createValue);
    CTxVariant destroyValue(destroy, static_cast<ZELDWORD>(std::strlen(destroy)), 1);
    destroyValue.SetFlags(1);
    object->SetProperty("ScriptDestructorParam", destroyValue);
    object->SetScriptType(TX_SCRIPT_MODULE);
}

// A missing property reads as 0, which RebuildMesh refuses for every size it reads, so a gear with
// some sizes still unset builds nothing.
float FloatOf(CTxWorldObject* object, const char* name)
{
    const CTxVariant* value = object->GetProperty(name);
    return value != nullptr ? static_cast<float>(value->AsNumber()) : 0.0f;
}

TXVtx3 Vertex(float x, float y, float z, const VTriple& normal, float outer)
{
    // The texture is laid flat over the gear's face: x from -outer to outer maps to 0 to 1, and y
    // over the same range maps to -1 to 0.
    return TXVtx3{VTriple{x, y, z}, normal, x / outer * 0.5f + 0.5f, y / outer * 0.5f - 0.5f, Color4{1, 1, 1, 1}};
}

VTriple Unit(float x, float y)
{
    VTriple n{x, y, 0};
    VecNormalize(n);
    return n;
}

// The scale (sx, sy, sz) with the translation (tx, ty, tz).
void ScaleAndMove(float sx, float sy, float sz, float tx, float ty, float tz, float out[16])
{
    // Points are row vectors here, so the translation sits in elements 12 to 14 and x comes out as
    // x * sx + tx: the scale does not stretch the move.
    MatIdentity(out);
    out[0] = sx;
    out[5] = sy;
    out[10] = sz;
    out[12] = tx;
    out[13] = ty;
    out[14] = tz;
}

VTriple MapPoint(const VTriple& p, const float m[16])
{
    return VTriple{p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                   p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
}

// Removes the part of p that runs along n. This holds for a unit n; a longer one would take away
// too much.
VTriple OntoPlane(const VTriple& p, const VTriple& n)
{
    return VecSubtract(p, VecScale(n, VecDot(n, p)));
}

float Length(const VTriple& v)
{
    return std::sqrt(VecDot(v, v));
}

} // namespace

// --- CTxGear ---

CTxGear::CTxGear()
    : CTxWorldObject(nullptr, "tumblemgr.dll", "_TumbleMgr_ScriptCreate", nullptr, "_TumbleMgr_ScriptDestroy", nullptr)
{
    SetFactoryNames(this, "CreateTxGear", "DestroyTxGear");
}

// The hinge holds the gear as one of its two objects, so it has to go before the gear does.
CTxGear::~CTxGear()
{
    ReleaseHinge(1);
}

float CTxGear::GetInnerRadius()
{
    return FloatOf(this, "InnerRadius");
}
void CTxGear::SetInnerRadius(float radius)
{
    SetProperty("InnerRadius", CTxVariant(radius));
    SetPropertyDisplayName("InnerRadius", "Inner Radius");
}
float CTxGear::GetOuterRadius()
{
    return FloatOf(this, "OuterRadius");
}
void CTxGear::SetOuterRadius(float radius)
{
    SetProperty("OuterRadius", CTxVariant(radius));
    SetPropertyDisplayName("OuterRadius", "Outer Radius");
}
float CTxGear::GetHoleRadius()
{
    return FloatOf(this, "HoleRadius");
}
void CTxGear::SetHoleRadius(float radius)
{
    SetProperty("HoleRadius", CTxVariant(radius));
    SetPropertyDisplayName("HoleRadius", "Hole Radius");
}
std::int32_t CTxGear::GetToothCount()
{
    const CTxVariant* value = GetProperty("ToothCount");
    if (value == nullptr)
        return 0;
    const double count = value->AsNumber();
    // The limits are applied before the cast, because converting a double beyond the int range is
    // undefined; 1e12 becomes 2147483647.
    return count >= 2147483647.0 ? 2147483647 : count <= -2147483648.0 ? -2147483647 : static_cast<std::int32_t>(count);
}
void CTxGear::SetToothCount(std::int32_t count)
{
    SetProperty("ToothCount", CTxVariant(static_cast<long>(count)));
    SetPropertyDisplayName("ToothCount", "Tooth Count");
}
float CTxGear::GetToothArc()
{
    return FloatOf(this, "ToothArc");
}
void CTxGear::SetToothArc(float arc)
{
    SetProperty("ToothArc", CTxVariant(arc));
    SetPropertyDisplayName("ToothArc", "Tooth Arc");
}
float CTxGear::GetWidth()
{
    return FloatOf(this, "Width");
}
void CTxGear::SetWidth(float width)
{
    SetProperty("Width", CTxVariant(width));
}

void CTxGear::SetProperty(const char* name, const CTxVariant& value)
{
    // The value is stored first, since RebuildMesh reads the sizes back through the getters.
    CTxWorldObject::SetProperty(name, value);
    if (name == nullptr)
        return;
    for (const char* gearProperty : kGearProperties)
        if (std::strcmp(name, gearProperty) == 0)
        {
            float m[16];
            MatCopy(m, GetMatrix());
            RebuildMesh(m);
            return;
        }
}

// Rebuilds the gear tooth by tooth, each with three polygons: a side strip that includes the
// tooth's end faces, a front ring piece and a back ring piece. Sizes that do not fit together
// return before the old polygons are removed, so properties can be set one at a time and the mesh
// changes once they agree.
void CTxGear::RebuildMesh(const float matrix[16])
{
    if (IsLoading())
        return;
    const float ri = GetInnerRadius();
    const float ro = GetOuterRadius();
    const float rh = GetHoleRadius();
    const std::int32_t n = GetToothCount();
    const float arc = GetToothArc();
    const float w = GetWidth();
    // Written as a negated conjunction so that a NaN size fails as well. The total tooth arc must
    // stay below a full turn to leave a gap: 12 teeth of 0.3 take 3.6 of 6.283, leaving gaps of
    // about 0.224.
    if (!(rh > 0.0f && rh <= ri && ri < ro && n >= 1 && arc > 0.0f && static_cast<float>(n) * arc < kTwoPi && w > 0.0f))
        return;
    // Every tooth brings its strip (2m + 8) and both faces of its ring (2m each); counted in 64
    // bits, since counts from files or scripts may be anything.
    const std::uint64_t wide = static_cast<std::uint64_t>(n) / 6u + 4u;
    // For 12 teeth, wide is 6: a strip of 20 vertices and two ring faces of 12 make 44 per tooth,
    // 528 in all.
    const std::uint64_t total = static_cast<std::uint64_t>(n) * (6u * wide + 8u);
    if (total > kTxGearMaxVertices)
        return;
    const auto m = static_cast<std::int32_t>(wide);
    const std::int32_t t = 2 * m + 8;
    float copy[16];
    // The placement is set aside before the polygons go, and the closing SetMatrix puts it back.
    MatCopy(copy, matrix);
    CTxModelSubdivisionInfo info(this);
    RemoveAllPolygons();
    const float gap = (kTwoPi - static_cast<float>(n) * arc) / static_cast<float>(n);

    // Strip vertices come in pairs, even ones at -w/2 and odd ones at +w/2. Each step joins one
    // pair to the next with two triangles, so 20 vertices give 9 quads and 54 indices.
    std::vector<unsigned short> toothIndices;
    for (std::int32_t j = 0; j <= t / 2 - 2; ++j)
        for (std::int32_t k : {2 * j, 2 * j + 2, 2 * j + 1, 2 * j + 2, 2 * j + 3, 2 * j + 1})
            toothIndices.push_back(static_cast<unsigned short>(k));
    // The tooth's two end faces, closed over the four profile corners: vertices 0, 2, 4, 6 on the
    // back and 1, 3, 5, 7 on the front, wound in opposite directions.
    for (unsigned short k : {0, 6, 2, 2, 6, 4, 1, 3, 7, 3, 5, 7})
        toothIndices.push_back(k);
    std::vector<unsigned short> front;
    std::vector<unsigned short> back;
    // Both ring faces join the same quads but wind them in opposite directions, so that the
    // mirrored back face looks outwards too.
    for (std::int32_t j = 0; j <= m - 2; ++j)
    {
        for (std::int32_t k : {2 * j, 2 * j + 1, 2 * j + 3, 2 * j, 2 * j + 3, 2 * j + 2})
            front.push_back(static_cast<unsigned short>(k));
        for (std::int32_t k : {2 * j, 2 * j + 3, 2 * j + 1, 2 * j, 2 * j + 2, 2 * j + 3})
            back.push_back(static_cast<unsigned short>(k));
    }

    std::vector<TXVtx3> strip(static_cast<std::size_t>(t));
    std::vector<TXVtx3> ring(static_cast<std::size_t>(2 * m));
    float start = 0.0f;
    float ringAngle = 0.0f;
    for (std::int32_t tooth = 0; tooth < n; ++tooth)
    {
        for (std::int32_t q = 0; q < t / 2; ++q)
        {
            float a = 0.0f;
            float r = ri;
            // Points 0 to 3 outline the tooth: feet on the inner radius, tips on the outer one.
            // The feet lie 0.2 arc outside the tooth's arc and the tips 0.2 arc inside it, which
            // slopes the flanks. An arc of 0.3 from angle 0 gives -0.06, 0.06, 0.24 and 0.36.
            switch (q)
            {
            case 0:
                a = start - 0.2f * arc;
                break;
            case 1:
                a = start + 0.2f * arc;
                r = ro;
                break;
            case 2:
                a = start + 0.8f * arc;
                r = ro;
                break;
            case 3:
                a = start + 1.2f * arc;
                break;
            default:
                // The remaining points follow the inner radius across the gap. The last has q = m
                // + 3, so its angle is start + arc + gap, exactly where the next tooth starts, and
                // neighbouring strips meet.
                a = start + arc + static_cast<float>(q - 3) * gap / static_cast<float>(m);
                break;
            }
            const float x = r * std::cos(a);
            const float y = r * std::sin(a);
            const VTriple normal = Unit(x, y);
            strip[static_cast<std::size_t>(2 * q)] = Vertex(x, y, -w / 2.0f, normal, ro);
            strip[static_cast<std::size_t>(2 * q + 1)] = Vertex(x, y, w / 2.0f, normal, ro);
        }
        AddPolygon(static_cast<std::uint32_t>(t), strip.data(), static_cast<std::uint32_t>(toothIndices.size()),
                   toothIndices.data(), &info);
        start += arc + gap;

        for (std::int32_t j = 0; j < m; ++j)
        {
            const float c = std::cos(ringAngle);
            const float s = std::sin(ringAngle);
            ring[static_cast<std::size_t>(2 * j)] = Vertex(rh * c, rh * s, w / 2.0f, VTriple{0, 0, 1}, ro);
            ring[static_cast<std::size_t>(2 * j + 1)] = Vertex(ri * c, ri * s, w / 2.0f, VTriple{0, 0, 1}, ro);
            // The first step spans the tooth's arc and the next m - 2 steps share the gap. The
            // last point adds nothing, so the next tooth's ring begins at the same angle. As m is
            // at least 4, the division is never by zero.
            if (j == 0)
                ringAngle += arc;
            else if (j <= m - 2)
                ringAngle += gap / static_cast<float>(m - 2);
        }
        AddPolygon(static_cast<std::uint32_t>(ring.size()), ring.data(), static_cast<std::uint32_t>(front.size()),
                   front.data(), &info);
        // The front face has been added by now, so the same vertices are mirrored in z for the
        // back one; the next tooth fills them afresh.
        for (TXVtx3& v : ring)
        {
            v.pos.z = -v.pos.z;
            v.normal.z = -v.normal.z;
        }
        AddPolygon(static_cast<std::uint32_t>(ring.size()), ring.data(), static_cast<std::uint32_t>(back.size()),
                   back.data(), &info);
    }
    // The volumes are made after the new polygons are in place. The SetMatrix that follows also
    // reaches UpdateHingeConnection, so a rebuild during a run can rehang the gear.
    GeneratePhysicsVolumes(1);
    SetMatrix(copy, 1);
}

// Gives each tooth two thin boxes, one per flank. Each box's matrix chains four transforms: thin
// and shift it, tilt it, stretch it to the tooth's size, and turn it to the tooth's angle.
void CTxGear::GenerateInteractiveVolume()
{
    // A second generation replaces the flanks rather than adding another set (they are saved).
    DeleteAllPhysicsVolumes();
    const float ri = GetInnerRadius();
    const float ro = GetOuterRadius();
    const std::int32_t n = GetToothCount();
    const float arc = GetToothArc();
    const float w = GetWidth();
    // Counting in 64 bits keeps the doubled tooth count from overflowing before it is compared.
    if (n < 1 || static_cast<std::uint64_t>(n) * 2u > kTxGearMaxVertices)
        return;
    const float gap = (kTwoPi - static_cast<float>(n) * arc) / static_cast<float>(n);
    float s[16];
    // The tooth's box: its height along x, the outer radius times the arc along y, and the width
    // along z, centred midway between the radii. Radii 4 and 6 with an arc of 0.3 give 2 by 1.8,
    // centred at x = 5.
    ScaleAndMove(ro - ri, ro * kTwoPi * (arc / kTwoPi), w, ri + (ro - ri) * 0.5f, 0.0f, 0.0f, s);
    for (std::int32_t k = 0; k < n; ++k)
    {
        // The middle of tooth k, on the same spacing that RebuildMesh uses. With an arc of 0.3 and
        // a gap of 0.224, tooth 1 lies at about 0.674.
        const float theta = arc / 2.0f + static_cast<float>(k) * (arc + gap);
        float turn[16];
        MatBuildAxisRotation(VTriple{0, 0, -1}, theta, turn);
        for (const float side : {-0.35f, 0.35f})
        {
            float q[16];
            float tilt[16];
            float a[16];
            float b[16];
            float flank[16];
            ScaleAndMove(1.0f, 0.15f, 1.0f, -0.2f, side, 0.0f, q);
            // The two flanks mirror each other, tilted by 15 degrees in opposite directions.
            MatBuildAxisRotation(VTriple{0, 0, -1}, side < 0.0f ? kFlankTilt : -kFlankTilt, tilt);
            MatMultiply(q, tilt, a);
            MatMultiply(a, s, b);
            MatMultiply(b, turn, flank);
            auto* volume = new CTxBoxVolume();
            volume->SetWorldObject(this);
            volume->SetMatrix(flank, 1);
            // No pointer is kept here: the gear's volume list holds the box from now on, and the
            // next generation empties that list first.
            AddPhysicsVolume(volume);
        }
    }
}

void CTxGear::GeneratePhysicsVolumes(int flag)
{
    // Interactive bodies get the flank boxes; other body types use the base class volumes.
    if (GetPhysicsBodyType() == TX_BODY_INTERACTIVE)
        GenerateInteractiveVolume();
    else
        CTxWorldObject::GeneratePhysicsVolumes(flag);
}

VTriple CTxGear::GetUpDirection()
{
    const float* m = GetMatrix();
    // The gear's thickness runs along its local z, so this is its axle in the world. Subtracting
    // the mapped origin removes the translation, and normalizing removes the scale.
    VTriple up = VecSubtract(MapPoint(VTriple{0, 0, 1}, m), MapPoint(VTriple{0, 0, 0}, m));
    VecNormalize(up);
    return up;
}

// Returns the first socket in iteration order that passes both tests, which need not be the
// nearest. The gear must be less than 2 off the socket's axis and less than twice its own width
// from the socket's centre. With width 3, a gear 1 off the axis and 5 along it is about 5.1 away
// and connects, as the reach is 6.
CTxWorldObject* CTxGear::FindConnectedGearSocket()
{
    CTxBasicDominoSet* set = GetWorld();
    if (set == nullptr)
        return nullptr;
    const VTriple centre = GetCenter();
    const float reach = 2.0f * GetWidth();
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* socket = set->GetFirstObject(TX_HINT_GEAR_SOCKET, iterator); socket != nullptr;
         socket = set->GetNextObject(iterator))
    {
        const VTriple n = socket->GetUpDirection();
        const VTriple other = socket->GetCenter();
        if (Length(VecSubtract(OntoPlane(centre, n), OntoPlane(other, n))) < 2.0f &&
            Length(VecSubtract(centre, other)) < reach)
            return socket;
    }
    return nullptr;
}

void CTxGear::ReleaseHinge(int disable)
{
    if (m_pHinge == nullptr)
    {
        m_pSocket = nullptr;
        return;
    }
    // Both members are cleared before the joint is touched, so anything that comes back to the
    // gear during the release finds no hinge.
    CTxPJoint* hinge = m_pHinge;
    m_pHinge = nullptr;
    m_pSocket = nullptr;
    // The simulator is asked to disable the joint only when the caller wants it and the joint has
    // engine data.
    if (disable != 0 && hinge->GetSimulator() != nullptr && hinge->GetInternalData() != nullptr)
        hinge->GetSimulator()->DisableJoint(hinge, 1);
    // The hinge leaves the gear's and the socket's lists as it goes.
    hinge->Release();
}

void CTxGear::UpdateHingeConnection()
{
    CTxBasicDominoSet* set = GetWorld();
    if (set == nullptr || m_bHingeUpdates == 0 || !set->IsSimulationRunning())
        return;
    CTxWorldObject* socket = FindConnectedGearSocket();
    // Nothing has changed if the same socket still has its hinge, or if there was no socket before
    // and there is none now. A known socket without a hinge falls through and gets one.
    if (socket == m_pSocket && (socket == nullptr || m_pHinge != nullptr))
    {
        // A hinge made while the gear's own body was not yet in the engine (a copy placed from
        // the toy box mid-run hangs itself before its body starts) joins the engine now.
        if (m_pHinge != nullptr && m_pHinge->GetInternalData() == nullptr)
            if (CTxPhysicsModule* physics = set->GetSimulator())
                physics->InitializeJoint(m_pHinge);
        return;
    }
    ReleaseHinge(1);
    if (socket != nullptr)
    {
        // The gear slides onto the socket's axle, as a player's move puts it there, so that a gear
        // set down a little off its socket turns about its own centre and meshes with its
        // neighbours.
        const VTriple n = socket->GetUpDirection();
        // Only the offset across the axle is taken out, so the gear keeps its height along it.
        // With the socket at the origin pointing along z, a gear centred at (1, 0.5, 3) moves to
        // (0, 0, 3).
        const VTriple off = VecSubtract(OntoPlane(GetCenter(), n), OntoPlane(socket->GetCenter(), n));
        if (Length(off) > 0.0f)
        {
            float onAxle[16];
            MatCopy(onAxle, GetMatrix());
            onAxle[12] -= off.x;
            onAxle[13] -= off.y;
            onAxle[14] -= off.z;
            const int updates = m_bHingeUpdates;
            // SetMatrix calls back into this method, so updates are switched off around it;
            // otherwise the move would start a nested search and make a second hinge. The former
            // value is restored rather than 1.
            m_bHingeUpdates = 0;
            SetMatrix(onAxle, 1);
            m_bHingeUpdates = updates;
        }
        auto* hinge = new CTxPHingeJoint(socket, this, VTriple{0, 0, 0}, socket->GetUpDirection());
        m_pHinge = hinge;
        if (CTxPhysicsModule* physics = set->GetSimulator())
            physics->InitializeJoint(hinge);
        hinge->EnsureWorldObjectRelationships();
    }
    m_pSocket = socket;
}

// Over a socket the gear snaps to the socket's centre and axis, whatever position and plane were
// passed in. Elsewhere it is placed at the given position along the plane's normal.
void CTxGear::GetMoveCmdTransform(const VTriple& position, CTxWorldObject* object, const Plane4& plane, float out[16])
{
    VTriple n{plane.a, plane.b, plane.c};
    VTriple at = position;
    if (object != nullptr && (object->GetHint() & TX_HINT_GEAR_SOCKET) != 0)
    {
        // The socket's local -Y axis through its centre.
        const float* m = object->GetMatrix();
        n = VecSubtract(MapPoint(VTriple{0, 0, 0}, m), MapPoint(VTriple{0, 1, 0}, m));
        VecNormalize(n);
        at = object->GetCenter();
    }
    // Just the normal matters here, so the plane's distance is 0; the translation is overwritten
    // below.
    CalculateNormalPlacementMatrix(Plane4{n.x, n.y, n.z, 0.0f}, out);
    out[12] = at.x;
    out[13] = at.y;
    out[14] = at.z;
}

int CTxGear::OnExecuteGameCmd(long command, CTxoGameCmdPayload* payload)
{
    // The turn command ends here with 0 and never reaches the base class.
    if (command == TXO_CMD_TURN_OBJECTS)
        return 0;
    return CTxWorldObject::OnExecuteGameCmd(command, payload);
}

void CTxGear::OnSimulationBegin()
{
    Freeze();
    CTxWorldObject::OnSimulationBegin();
    // This comes last because the connection is made only once the set reports a running
    // simulation.
    UpdateHingeConnection();
}

void CTxGear::OnSimulationEnd()
{
    // With 0 the joint is released without first being disabled in the simulator.
    ReleaseHinge(0);
    CTxWorldObject::OnSimulationEnd();
}

void CTxGear::SetMatrix(const float m[16], int updatePhysics)
{
    // The new matrix must be stored first, since the socket search measures from the gear's
    // current centre. Passing 0 for updatePhysics moves the gear without touching its hinge.
    CTxWorldObject::SetMatrix(m, updatePhysics);
    if (updatePhysics != 0)
        UpdateHingeConnection();
}

// --- CTxGearSocket ---

CTxGearSocket::CTxGearSocket()
    : CTxWorldObject(nullptr, "tumblemgr.dll", "_TumbleMgr_ScriptCreate", nullptr, "_TumbleMgr_ScriptDestroy", nullptr)
{
    SetFactoryNames(this, "CreateTxGearSocket", "DestroyTxGearSocket");
    SetHint(TX_HINT_GEAR_SOCKET);
}

CTxGearSocket::~CTxGearSocket()
{
    RemoveAllPolygons();
}

// Replaces the socket's polygons with the stock model and then restores its placement. Without the
// stock model the socket is left with no polygons.
void CTxGearSocket::RebuildMesh(const float matrix[16])
{
    if (IsLoading() || GetModel() == nullptr)
        return;
    float copy[16];
    MatCopy(copy, matrix);
    CTxModelSubdivisionInfo info(this);
    RemoveAllPolygons();
    if (CZelVModel* socket = TumbleMgr_GetGearSocketModel())
        GetModel()->Append(socket, "GearSocket", GetName(), 0);
    SetMatrix(copy, 1);
}

void CTxGearSocket::Save(CTxChunkSet* chunkSet)
{
    if (chunkSet == nullptr)
        return;
    CTxChunkSet record(GetName(), TX_CHUNK_GEAR_SOCKET);
    // The details go into the record before it is appended, so the parent receives it complete.
    SaveDetailsToMemory(&record);
    chunkSet->Append(&record);
}

void CTxGearSocket::CalculateBounds()
{
    CZelVModel* model = GetModel();
    if (model != nullptr && GetName()[0] != 0 && model->GetSubdivision(GetName()) != nullptr)
    {
        CTxWorldObject::CalculateBounds();
        return;
    }
    // Without a subdivision of its own the socket has nothing to measure, so its bounds shrink to
    // the point where it stands.
    const float* m = GetMatrix();
    const VTriple at{m[12], m[13], m[14]};
    SetBounds(at, at);
}
