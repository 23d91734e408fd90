// Cord control points and segments: the point's parent, segments and begin matrices, the
// segment's ends, rope placement, colour and the wire's travelling light.
#include "TxCords.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxChunkSet.h"
#include "TxLaser.h"
#include "TxMatrix.h"
#include "TxPieceModels.h"
#include "TxSubdivision.h"
#include "TxVariant.h"
#include "TxVideoModule.h"
#include "TxWorldObjectGroup.h"
#include "zelMath.h"
#include "zelVModel.h"
#include "zelVSubdivisionInfo.h"

namespace
{

// The translation sits in elements 12 to 14, the fourth row of a matrix stored row by row.
VTriple Translation(const float* m)
{
    return VTriple{m[12], m[13], m[14]};
}

float Distance(const VTriple& a, const VTriple& b)
{
    const VTriple d = VecSubtract(b, a);
    return std::sqrt(VecDot(d, d));
}

// The index of the object in the group, or -1.
long IndexIn(CTxWorldObjectGroup* group, CTxObject* object)
{
    for (ZELDWORD i = 0; object != nullptr && i < group->GetSize(); ++i)
        if (group->GetElement(i) == object)
            return static_cast<long>(i);
    return -1;
}

// The object's own model as the video module writes it, unnamed; an object without one writes an
// empty model, so the record always starts with its model. Nothing without a video module.
void SaveCordModel(CTxWorldObject* object, CTxChunkSet* chunkSet)
{
    CTxVideoModule* video = object->GetVideoModule();
    if (video == nullptr)
        return;
    void* model = object->GetModel();
    void* empty = model == nullptr ? video->gfxCreateModel() : nullptr;
    if (model == nullptr)
        model = empty;
    std::uint32_t size = 0;
    std::vector<unsigned char> bytes;
    if (model != nullptr)
    {
        // The first call has no buffer and only asks for the size; the second writes the bytes
        // into a buffer of that size.
        video->gfxSaveModel(TXMODEL_ZEL, model, nullptr, &size, 1, 0, nullptr);
        bytes.resize(size);
        if (size != 0)
            video->gfxSaveModel(TXMODEL_ZEL, model, bytes.data(), &size, 0, 0, nullptr);
    }
    if (empty != nullptr)
        video->gfxFreeModel(empty);
    // The second call may change size, so it is checked against the buffer again before
    // AppendDirect reads that many bytes.
    if (size == 0 || size > bytes.size())
        return;
    CTxChunkSet record("", TX_CHUNK_CORD_MODEL);
    record.AppendDirect(size, bytes.data());
    chunkSet->Append(&record);
}

// The leading children of a cord record: the own model and the world-object details.
void SaveCordDetails(CTxWorldObject* object, CTxChunkSet* chunkSet)
{
    SaveCordModel(object, chunkSet);
    CTxChunkSet details(object->GetName(), TX_CHUNK_WORLD_OBJECT);
    // The qualified call forces the base version. The cord classes' own SaveDetailsToMemory calls
    // this helper, so dispatching to it would recurse without end.
    object->CTxWorldObject::SaveDetailsToMemory(&details);
    chunkSet->Append(&details);
}

} // namespace

// --- CTxCordCtrlPoint ---

CTxCordCtrlPoint::CTxCordCtrlPoint() : CTxBox("CordCtrlPoint")
{
    SetHint(TX_HINT_PULLEY_CTRL_POINT);
    MatIdentity(m_BeginMatrix);
    MatIdentity(m_InverseParentBegin);
}

// Segments that end here have that end set to null before the point goes away, so none is left
// pointing at it. The temporary segment is given up last.
CTxCordCtrlPoint::~CTxCordCtrlPoint()
{
    ClearRelatedSegments(1);
    EnsureNotTempSegment();
}

// A segment is listed once even when both of its ends lie on this point; null is ignored.
void CTxCordCtrlPoint::AddRelatedSegment(CTxCordSegment* segment)
{
    if (segment != nullptr && std::find(m_Segments.begin(), m_Segments.end(), segment) == m_Segments.end())
        m_Segments.push_back(segment);
}

void CTxCordCtrlPoint::RemoveRelatedSegment(CTxCordSegment* segment)
{
    m_Segments.erase(std::remove(m_Segments.begin(), m_Segments.end(), segment), m_Segments.end());
}

CTxCordSegment* CTxCordCtrlPoint::GetRelatedSegment(ZELDWORD index) const
{
    return index < m_Segments.size() ? m_Segments[index] : nullptr;
}

// With detach set, the segments also lose their ends on this point; otherwise only the point's own
// list is emptied.
void CTxCordCtrlPoint::ClearRelatedSegments(int detach)
{
    std::vector<CTxCordSegment*> segments;
    // The list moves into a local first. A RemoveRelatedSegment call made while an end is being
    // cleared then works on the emptied member and cannot disturb the list being walked.
    segments.swap(m_Segments);
    if (detach != 0)
        for (CTxCordSegment* segment : segments)
        {
            if (segment->GetEndpointA() == this)
                segment->SetEndpointA(nullptr);
            if (segment->GetEndpointB() == this)
                segment->SetEndpointB(nullptr);
        }
}

CTxCordSegment* CTxCordCtrlPoint::EnsureTempSegment()
{
    if (m_pTempSegment == nullptr)
        m_pTempSegment = new CTxCordSegment();
    return m_pTempSegment;
}

void CTxCordCtrlPoint::EnsureNotTempSegment()
{
    if (m_pTempSegment == nullptr)
        return;
    CTxCordSegment* segment = m_pTempSegment;
    // The member is cleared before the release, so nothing called from here on can reach the
    // segment through this point.
    m_pTempSegment = nullptr;
    // Its ends forget it, whichever points they are.
    if (segment->GetEndpointA() != nullptr)
        segment->GetEndpointA()->RemoveRelatedSegment(segment);
    if (segment->GetEndpointB() != nullptr)
        segment->GetEndpointB()->RemoveRelatedSegment(segment);
    segment->Release();
}

// Carries the point along with its parent: the begin matrix is taken relative to the parent's
// begin matrix, then placed by the parent's present one. With plain translations along x, a point
// begun at 5 whose parent went from 2 to 6 lands at 5 - 2 + 6 = 9. The begin matrices must have
// been taken by OnSimulationBegin or EnsureFollowing.
void CTxCordCtrlPoint::OnParentMatrixChanged(const float parentMatrix[16])
{
    float relative[16];
    float placed[16];
    MatMultiply(m_BeginMatrix, m_InverseParentBegin, relative);
    MatMultiply(relative, parentMatrix, placed);
    SetMatrix(placed, 1);
}

// Takes the begin matrices for a point that is not following yet. Later calls do nothing until
// OnSimulationEnd clears the flag, so the reference pose stays fixed while the parent moves.
void CTxCordCtrlPoint::EnsureFollowing(const float parentMatrix[16])
{
    if (m_bFollowing != 0 || parentMatrix == nullptr)
        return;
    MatCopy(m_BeginMatrix, GetMatrix());
    MatIdentity(m_InverseParentBegin);
    // A parent matrix with determinant 0 has no inverse; the identity set above then stays in
    // place.
    if (MatDeterminant(parentMatrix) != 0.0f)
        MatInvert(parentMatrix, m_InverseParentBegin);
    m_bFollowing = 1;
}

void CTxCordCtrlPoint::Copy(CTxObject** target)
{
    if (target == nullptr)
        return;
    if (*target == nullptr)
    {
        auto* made = new CTxCordCtrlPoint();
        if (made == nullptr)
        {
            Log(TX_MSG_ERROR, "A copy of the object '%s' could not be allocated", GetName());
            return;
        }
        *target = made;
    }
    CTxWorldObject::Copy(target);
    // The copy starts with the source's parent. UpdateWorldObjectPointers can later exchange it
    // for the matching object of the copied group.
    if (auto* copy = dynamic_cast<CTxCordCtrlPoint*>(*target))
        copy->m_pParent = m_pParent;
}

void CTxCordCtrlPoint::OnSimulationBegin()
{
    CTxBox::OnSimulationBegin();
    MatCopy(m_BeginMatrix, GetMatrix());
    MatIdentity(m_InverseParentBegin);
    if (m_pParent != nullptr && MatDeterminant(m_pParent->GetMatrix()) != 0.0f)
        MatInvert(m_pParent->GetMatrix(), m_InverseParentBegin);
    m_bFollowing = 1;
}

void CTxCordCtrlPoint::OnSimulationEnd()
{
    CTxBox::OnSimulationEnd();
    // A point that never followed in this run has no begin matrix to go back to.
    if (m_bFollowing == 0)
        return;
    m_bFollowing = 0;
    float begin[16];
    MatCopy(begin, m_BeginMatrix);
    // Goes through this class's SetMatrix with the flag set, so the circuit paths are recalculated
    // as well if the level already reports the simulation as stopped.
    SetMatrix(begin, 1);
}

// Moves the parent pointer from one group to its counterpart in another. The groups must match
// position by position: a parent at index 3 of oldGroup becomes element 3 of newGroup. A parent
// outside oldGroup is kept when flag is 0 and dropped otherwise. The result is 1 when the pointer
// was handled, even if it ended up null.
int CTxCordCtrlPoint::UpdateWorldObjectPointers(CTxWorldObjectGroup* oldGroup, CTxWorldObjectGroup* newGroup, int flag)
{
    if (oldGroup == nullptr || newGroup == nullptr || oldGroup->GetSize() != newGroup->GetSize())
        return 0;
    const long index = IndexIn(oldGroup, m_pParent);
    if (index >= 0)
    {
        // The old parent must forget the point before the pointer to it is overwritten.
        m_pParent->RemoveRelatedWirePoint(this);
        m_pParent = dynamic_cast<CTxWorldObject*>(newGroup->GetElement(static_cast<ZELDWORD>(index)));
        if (m_pParent != nullptr)
            m_pParent->AddRelatedWirePoint(this);
        return 1;
    }
    if (flag == 0)
        return 0;
    if (m_pParent != nullptr)
        m_pParent->RemoveRelatedWirePoint(this);
    m_pParent = nullptr;
    return 1;
}

// The flag decides only whether circuit paths are recalculated; the base class gets 1 either way.
// During a running simulation the recalculation is skipped, so points that follow moving parents
// do not set it off with every step.
void CTxCordCtrlPoint::SetMatrix(const float m[16], int flag)
{
    CTxWorldObject::SetMatrix(m, 1);
    CTxBasicDominoSet* set = GetWorld();
    if (set != nullptr && flag != 0 && !set->IsSimulationRunning())
        set->RecalculateCircuitPaths();
}

std::uint32_t CTxCordCtrlPoint::SaveDetailsToMemory(CTxChunkSet* chunkSet)
{
    if (chunkSet == nullptr)
        return 0;
    SaveCordDetails(this, chunkSet);
    // The parent is recorded by name alone, so the name is what links the two again. A point
    // without a parent writes no such chunk.
    if (m_pParent != nullptr)
        chunkSet->Append(0, TX_CHUNK_CORD_PARENT, m_pParent->GetName(), TXVAR_EMPTY, nullptr);
    SavePropertiesToMemory(chunkSet);
    return 0;
}

int CTxCordCtrlPoint::HasPower()
{
    return CTxWorldObject::HasPower();
}

// --- CTxCordSegment ---

CTxCordSegment::CTxCordSegment() : CTxCordSegment(nullptr, nullptr) {}

CTxCordSegment::CTxCordSegment(CTxCordCtrlPoint* a, CTxCordCtrlPoint* b)
    : CTxWorldObject(nullptr, "tumblemgr.dll", "_TumbleMgr_ScriptCreate", nullptr, "_TumbleMgr_ScriptDestroy", nullptr)
{
    SetEnd(m_pA, a);
    SetEnd(m_pB, b);
    const char create[] = "CreateTxCordSegment";
    const char destroy[] = "DestroyTxCordSegment";
    // sizeof counts the terminating zero, so one is taken off: the 19 letters of the create name
    // are passed as 19, not 20.
    CTxVariant createValue(create, sizeof(create) - 1, 1);
    createValue.SetFlags(1);
    SetProperty("ScriptConstructorParam", createValue);
    CTxVariant destroyValue(destroy, sizeof(destroy) - 1, 1);
    destroyValue.SetFlags(1);
    SetProperty("ScriptDestructorParam", destroyValue);
    SetScriptType(TX_SCRIPT_MODULE);
    SetHint(TX_HINT_PULLEY_ROPE_SEGMENT);
    SetDefaultProperties();
    SetDefaultPropertyDisplayNames();
}

CTxCordSegment::~CTxCordSegment()
{
    EnsureNotParticles();
    // The ends forget the segment so that no point keeps a dangling relation.
    if (m_pA != nullptr)
        m_pA->RemoveRelatedSegment(this);
    if (m_pB != nullptr)
        m_pB->RemoveRelatedSegment(this);
}

// Here end is a reference to m_pA or m_pB, so storing the new point first lets the next test see
// the updated pair. If both ends were on p and one moves to q, the other still equals p, and p
// rightly keeps its relation to the segment.
void CTxCordSegment::SetEnd(CTxCordCtrlPoint*& end, CTxCordCtrlPoint* point)
{
    if (end == point)
        return;
    CTxCordCtrlPoint* old = end;
    end = point;
    if (old != nullptr && old != m_pA && old != m_pB)
        old->RemoveRelatedSegment(this);
    if (point != nullptr)
        point->AddRelatedSegment(this);
}

void CTxCordSegment::SetColor(const Color4& colour)
{
    m_Colour = colour;
}

float CTxCordSegment::GetThickness()
{
    const CTxVariant* value = GetProperty("Thickness");
    return value != nullptr ? static_cast<float>(value->AsNumber()) : 1.0f;
}

void CTxCordSegment::SetThickness(float thickness)
{
    SetProperty("Thickness", CTxVariant(thickness));
}

// A result of -1 means that an end is missing; real distances are not negative.
float CTxCordSegment::CalculateDistanceFromPoint(const VTriple& point) const
{
    if (m_pA == nullptr || m_pB == nullptr)
        return -1.0f;
    return DistanceFromSegment(point, m_pA->GetCenter(), m_pB->GetCenter());
}

float CTxCordSegment::GetLength() const
{
    if (m_pA == nullptr || m_pB == nullptr)
        return 0.0f;
    return Distance(Translation(m_pA->GetMatrix()), Translation(m_pB->GetMatrix()));
}

// Builds the tube along its own x axis, then places it with the origin at end A and x pointing to
// end B. Nothing changes while loading, with an end missing, or when both ends coincide, since a
// zero length gives no direction.
void CTxCordSegment::RebuildMesh()
{
    if (IsLoading() || m_pA == nullptr || m_pB == nullptr)
        return;
    const VTriple a = Translation(m_pA->GetMatrix());
    const VTriple b = Translation(m_pB->GetMatrix());
    const VTriple d = VecSubtract(b, a);
    const float length = std::sqrt(VecDot(d, d));
    if (length == 0.0f)
        return;
    BuildTube(length);
    float m[16];
    MatIdentity(m);
    // For lengths above zero but under this limit the rotation stays the identity, which avoids
    // normalizing a tiny vector.
    if (length >= 0.0001f)
    {
        VTriple x = d;
        VecNormalize(x);
        VTriple z = VecCross(x, VTriple{0, 1, 0});
        // A segment running nearly along y gives a cross product close to zero, so the z axis is
        // used instead. For x = (0, 1, 0) this yields z = (1, 0, 0) and y = (0, 0, 1), still a
        // right-handed set of axes.
        if (std::sqrt(VecDot(z, z)) < 0.001f)
            z = VecCross(x, VTriple{0, 0, 1});
        VecNormalize(z);
        const VTriple y = VecCross(z, x);
        const float rows[3][3] = {{x.x, x.y, x.z}, {y.x, y.y, y.z}, {z.x, z.y, z.z}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m[r * 4 + c] = rows[r][c];
    }
    m[12] = a.x;
    m[13] = a.y;
    m[14] = a.z;
    // The base version is named so that the matrix is set directly on the segment's own object.
    CTxWorldObject::SetMatrix(m, 1);
    // The rope texture repeats once per unit of length.
    float texture[16];
    MatIdentity(texture);
    texture[5] = length;
    SetTextureMatrix(texture, 0);
    ++m_nBuilds;
}

// Replaces the segment's polygons with a fresh copy of the rope model, stretched to the length and
// scaled to the thickness. The copy is stored under the segment's name and looked up by it again,
// so a segment with an empty name gets no tube.
void CTxCordSegment::BuildTube(float length)
{
    CZelVModel* own = GetModel();
    CTxVideoModule* video = GetVideoModule();
    if (own == nullptr && video != nullptr)
    {
        own = static_cast<CZelVModel*>(video->gfxCreateModel());
        if (own != nullptr)
            SetModel(own, 1);
    }
    CZelVModel* rope = GetRopeModel();
    const char* name = GetName();
    if (own == nullptr || rope == nullptr || name == nullptr || name[0] == '\0')
        return;
    // The old polygons go first; otherwise each rebuild would add another tube to the model.
    RemoveAllPolygons();
    own->Append(rope, "Rope", name, 0);
    // The far end reaches the other point; the radius (1 in the model) becomes half the thickness.
    const float radius = GetThickness() * 0.5f;
    CTxModelSubdivisionInfo edit(own, name, 1);
    if (!edit.LockVertexBuffer(3))
        return;
    VTriple* positions = edit.GetVerticesDirect();
    VTriple* original = edit.GetOriginalVerticesDirect();
    // Current and original positions are edited alike, so the two lists stay in step. With length
    // 10 and thickness 0.5, a vertex at (2, 1, 0) becomes (10, 0.25, 0), while one at x = 0 keeps
    // its x.
    for (ZELDWORD i = 0; i < edit.GetVertexCount(); ++i)
        for (VTriple* list : {original, positions})
        {
            if (list == nullptr)
                continue;
            if (list[i].x > 1.5f)
                list[i].x = length;
            list[i].y *= radius;
            list[i].z *= radius;
        }
    edit.UnlockVertexBuffer();
    if (CZelVSubdivisionInfo* part = own->GetSubdivision(name))
        part->SetOptimizeFaces(0);
}

// Rebuilds the mesh only when an end has moved since the last check. Only positions are compared,
// so turning a point on the spot causes no rebuild.
void CTxCordSegment::EnsureModelSynchronized()
{
    if (m_pA == nullptr || m_pB == nullptr)
        return;
    const VTriple a = Translation(m_pA->GetMatrix());
    const VTriple b = Translation(m_pB->GetMatrix());
    // The bytes are compared, without tolerance: the smallest move counts as a change.
    if (std::memcmp(&a, &m_LastA, sizeof(a)) == 0 && std::memcmp(&b, &m_LastB, sizeof(b)) == 0)
        return;
    RebuildMesh();
    m_LastA = a;
    m_LastB = b;
}

// Keeps at most one particle, the light that travels between the ends. Repeated calls are harmless
// because a filled list returns at once.
void CTxCordSegment::EnsureParticles()
{
    if (!m_Particles.empty() || m_pA == nullptr || m_pB == nullptr)
        return;
    auto particle = std::make_unique<CTxLaserParticle>(GetVideoModule(), m_pA->GetCenter(), m_pB->GetCenter());
    // Equal minimum and maximum values leave no spread: size 1 and a lifetime of 0.5.
    particle->SetDefaultMinSize(1.0f);
    particle->SetDefaultMaxSize(1.0f);
    particle->SetDefaultTTLMin(0.5f);
    particle->SetDefaultTTLMax(0.5f);
    particle->SetUseFullDistance(1);
    m_Particles.push_back(std::move(particle));
}

void CTxCordSegment::EnsureNotParticles()
{
    m_Particles.clear();
}

void CTxCordSegment::OnPropertyChanged(const char* name, const CTxVariant& value)
{
    if (name == nullptr)
        return;
    float* component = nullptr;
    if (std::strcmp(name, "Red") == 0)
        component = &m_Colour.r;
    else if (std::strcmp(name, "Green") == 0)
        component = &m_Colour.g;
    else if (std::strcmp(name, "Blue") == 0)
        component = &m_Colour.b;
    // The changed component is written into m_Colour first, then the whole colour goes through
    // SetColor. Thickness needs a rebuild instead, because the radius is worked into the vertices.
    if (component != nullptr)
    {
        *component = static_cast<float>(value.AsNumber());
        SetColor(m_Colour);
    }
    else if (std::strcmp(name, "Thickness") == 0)
        RebuildMesh();
}

void CTxCordSegment::Copy(CTxObject** target)
{
    if (target == nullptr)
        return;
    if (*target == nullptr)
    {
        auto* made = new CTxCordSegment();
        if (made == nullptr)
        {
            Log(TX_MSG_ERROR, "A copy of the object '%s' could not be allocated", GetName());
            return;
        }
        *target = made;
    }
    CTxWorldObject::Copy(target);
    if (auto* copy = dynamic_cast<CTxCordSegment*>(*target))
    {
        // The setters come after the base copy, so the copy hangs on the same two points as the
        // source until UpdateWorldObjectPointers moves it to those of the new group.
        copy->SetEndpointA(m_pA);
        copy->SetEndpointB(m_pB);
        // With these positions taken over, EnsureModelSynchronized sees no change on the copy
        // until one of its end positions differs.
        copy->m_LastA = m_LastA;
        copy->m_LastB = m_LastB;
        copy->m_Colour = m_Colour;
    }
}

void CTxCordSegment::SetDefaultProperties()
{
    CTxWorldObject::SetDefaultProperties();
    // Only missing properties are filled in, so values that are already set survive a further
    // call.
    if (GetProperty("Red") == nullptr)
        SetProperty("Red", CTxVariant(m_Colour.r));
    if (GetProperty("Green") == nullptr)
        SetProperty("Green", CTxVariant(m_Colour.g));
    if (GetProperty("Blue") == nullptr)
        SetProperty("Blue", CTxVariant(m_Colour.b));
    if (GetProperty("Thickness") == nullptr)
        SetProperty("Thickness", CTxVariant(1.0f));
}

void CTxCordSegment::SetDefaultPropertyDisplayNames()
{
    CTxWorldObject::SetDefaultPropertyDisplayNames();
    const char* names[][2] = {{"Red", "Red Level"}, {"Green", "Green Level"}, {"Blue", "Blue Level"}};
    for (const auto& pair : names)
        SetPropertyDisplayName(pair[0], pair[1]);
}

void CTxCordSegment::OnSimulationEnd()
{
    CTxWorldObject::OnSimulationEnd();
    EnsureNotParticles();
}

// Exchanges each end found in oldGroup for the element at the same index of newGroup. An end
// outside the group stays as it is, and the result is 1 only when both were found. A single match
// is still applied although 0 is returned.
int CTxCordSegment::UpdateWorldObjectPointers(CTxWorldObjectGroup* oldGroup, CTxWorldObjectGroup* newGroup, int)
{
    if (oldGroup == nullptr || newGroup == nullptr || oldGroup->GetSize() != newGroup->GetSize())
        return 0;
    int found = 0;
    for (CTxCordCtrlPoint** end : {&m_pA, &m_pB})
    {
        const long index = IndexIn(oldGroup, *end);
        if (index < 0)
            continue;
        SetEnd(*end, dynamic_cast<CTxCordCtrlPoint*>(newGroup->GetElement(static_cast<ZELDWORD>(index))));
        ++found;
    }
    return found == 2 ? 1 : 0;
}

int CTxCordSegment::Action(float dt)
{
    // Dropping the particles here also covers a segment that has lost its wire hint since the last
    // step.
    if ((GetHint() & TX_HINT_WIRE_SEGMENT) == 0)
    {
        EnsureNotParticles();
        return 0;
    }
    EnsureParticles();
    // Without power the light creeps at a tenth of the speed rather than stopping: a dt of 0.02
    // becomes 0.002.
    const float step = HasPower() ? dt : dt * 0.1f;
    for (auto& particle : m_Particles)
        particle->Action(step);
    return 0;
}

void CTxCordSegment::Render()
{
    // The mesh has to catch up with its ends before the base class draws it, or the rope would be
    // shown at its former place.
    EnsureModelSynchronized();
    CTxWorldObject::Render();
    if ((GetHint() & TX_HINT_WIRE_SEGMENT) == 0 || m_pA == nullptr || m_pB == nullptr)
        return;
    for (auto& particle : m_Particles)
        particle->Render();
}

std::uint32_t CTxCordSegment::SaveDetailsToMemory(CTxChunkSet* chunkSet)
{
    // A segment lacking an end is not written at all, since both end names belong to the record.
    // The return value is 0 in either case, so it does not tell whether anything was saved.
    if (chunkSet == nullptr || m_pA == nullptr || m_pB == nullptr)
        return 0;
    SaveCordDetails(this, chunkSet);
    chunkSet->Append(0, TX_CHUNK_CORD_END_A, m_pA->GetName(), TXVAR_EMPTY, nullptr);
    chunkSet->Append(0, TX_CHUNK_CORD_END_B, m_pB->GetName(), TXVAR_EMPTY, nullptr);
    SavePropertiesToMemory(chunkSet);
    return 0;
}

// One powered end is enough; a missing end counts as unpowered.
int CTxCordSegment::HasPower()
{
    return (m_pA != nullptr && m_pA->HasPower()) || (m_pB != nullptr && m_pB->HasPower()) ? 1 : 0;
}
