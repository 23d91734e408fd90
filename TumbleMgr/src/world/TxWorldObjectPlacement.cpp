// A world object's placement: its matrix and the matrices derived from it inside a group during
// a run, the propagation of a new placement, its bounds and directions, the move commands, and
// the ownership of its model.
#include <cmath>
#include <cstring>
#include <vector>

#include "TxBasicDominoSet.h"
#include "TxCords.h"
#include "TxMatrix.h"
#include "TxPhysicsModule.h"
#include "TxVariant.h"
#include "TxVideoModule.h"
#include "TxWorldHistory.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "zelMath.h"
#include "zelVModel.h"

namespace
{

// A hanging picture swings about a pin this far above its origin, by at most a quarter turn.
constexpr float kPicturePinHeight = 2.505f;
constexpr float kQuarterTurn = 1.5707964f;
// The move tool starts just above the object's lowest point.
constexpr float kMoveStartLift = 0.01f;

void Translation(float x, float y, float z, float out[16])
{
    MatIdentity(out);
    out[12] = x;
    out[13] = y;
    out[14] = z;
}

bool IsFinite(const float m[16])
{
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m[i]))
            return false;
    return true;
}

bool IsIdentity(const float m[16])
{
    float identity[16];
    MatIdentity(identity);
    // This compares bytes, so a matrix holding -0.0 does not count as identity; it then merely
    // takes the full path through Transform.
    return std::memcmp(m, identity, sizeof(identity)) == 0;
}

// A·B·C·D into out.
void Multiply4(const float a[16], const float b[16], const float c[16], const float d[16], float out[16])
{
    // Each product gets a buffer of its own, so no multiplication writes over a matrix it is still
    // reading. With row vectors, a acts first and d last.
    float ab[16];
    float abc[16];
    MatMultiply(a, b, ab);
    MatMultiply(ab, c, abc);
    MatMultiply(abc, d, out);
}

VTriple MapPoint(const VTriple& point, const float m[16])
{
    VTriple out;
    MatTransformVertices(&point, &out, m, 1);
    return out;
}

CZelVModel* SetModelOf(CTxBasicDominoSet* set)
{
    return set != nullptr ? set->GetModel() : nullptr;
}

} // namespace

// Outside a run, or without a group, an object's matrix already is its world matrix. During a run
// the group's matrix acts about the group's centre from before the topple: with that centre at x =
// 10 and a half turn about y, a point at x = 12 goes to 2, then -2, then 8.
void CTxWorldObject::GetWorldMatrix(const float m[16], float out[16])
{
    // The object's own group comes before the template group; the two are never combined.
    CTxWorldObjectGroup* group = m_pGroup != nullptr ? m_pGroup : m_pTemplateGroup;
    if (!IsSimulationRunning() || group == nullptr)
    {
        MatCopy(out, m);
        return;
    }
    const VTriple& c = group->GetPreToppleCenter();
    float toCentre[16];
    float back[16];
    Translation(-c.x, -c.y, -c.z, toCentre);
    Translation(c.x, c.y, c.z, back);
    Multiply4(m, toCentre, group->GetMatrix(), back, out);
}

void CTxWorldObject::GetWorldMatrix(float out[16])
{
    GetWorldMatrix(m_Matrix, out);
}

// Undoes GetWorldMatrix by using the inverse of the group's matrix about the same centre, so the 8
// of the example there comes back as 12. The result is 1 when out holds a local matrix.
int CTxWorldObject::GetLocalMatrix(const float m[16], float out[16])
{
    CTxWorldObjectGroup* group = m_pGroup != nullptr ? m_pGroup : m_pTemplateGroup;
    if (!IsSimulationRunning() || group == nullptr)
    {
        MatCopy(out, m);
        return 1;
    }
    float inverse[16];
    const float determinant = MatInvertIfRegular(group->GetMatrix(), inverse);
    // A group matrix without a usable inverse gives 0, and out is then just a copy of m. Callers
    // must test the result before using it.
    if (determinant == 0.0f || !std::isfinite(determinant))
    {
        MatCopy(out, m);
        return 0;
    }
    const VTriple& c = group->GetPreToppleCenter();
    float toCentre[16];
    float back[16];
    Translation(-c.x, -c.y, -c.z, toCentre);
    Translation(c.x, c.y, c.z, back);
    Multiply4(m, toCentre, inverse, back, out);
    return 1;
}

void CTxWorldObject::GetWorldPreRollbackMatrix(const float m[16], float out[16])
{
    CTxWorldObjectGroup* group = m_pGroup != nullptr ? m_pGroup : m_pTemplateGroup;
    // Unlike GetWorldMatrix, this applies the group's matrix outside a run too, and without
    // shifting to the centre.
    if (group == nullptr)
        MatCopy(out, m);
    else
        MatMultiply(m, group->GetPreRollbackMatrix(), out);
}

// Expects m_pModel to be set, which SetMatrix checks before calling.
void CTxWorldObject::SetModelPartMatrix(const float world[16], int updatePhysics)
{
    const bool running = IsSimulationRunning() != 0;
    int recompute = updatePhysics;
    if (!updatePhysics && running && m_eLaserBehavior != TX_LASER_TRANSPARENT)
    {
        CTxWorldObjectIterator lasers;
        // With a laser in the set, a part that is not transparent to it is recomputed during a run
        // even if the caller did not ask for that.
        if (m_pSet->GetFirstObject(TX_HINT_LASER, lasers) != nullptr)
            recompute = 1;
    }
    const CTxVariant* picture = running ? CTxObject::GetProperty("IsPicture") : nullptr;
    if (picture == nullptr || !picture->GetBool())
    {
        m_pModel->SetMatrix(GetName(), world, recompute);
        return;
    }
    // A picture on a moving object swings to hang straight down.
    const VTriple up = GetUpDirection();
    // Swing runs from 0 for an upright object to 1 for one lying flat. With up.y = 0.5 it is 0.5,
    // which turns the picture by 45 degrees.
    float swing = 1.0f - FloatAbs(up.y);
    if (m_pBody != nullptr && !m_pBody->IsEnabled())
        swing = 1.0f;
    float rotation[16];
    float toPin[16];
    float fromPin[16];
    float shown[16];
    MatBuildAxisRotation(VTriple{0.0f, 0.0f, 1.0f}, swing * kQuarterTurn, rotation);
    Translation(0.0f, kPicturePinHeight, 0.0f, toPin);
    Translation(0.0f, -kPicturePinHeight, 0.0f, fromPin);
    // The pose is built on m_PreSimMatrix and not on world, so swings do not add up from one call
    // to the next.
    Multiply4(toPin, rotation, m_PreSimMatrix, fromPin, shown);
    m_pModel->SetMatrix(GetName(), shown, recompute);
}

void CTxWorldObject::SetMatrix(const float m[16], int updatePhysics)
{
    // Bad input is refused before anything changes, so m_Matrix, the model and the body keep their
    // last good placement.
    if (m == nullptr || !IsFinite(m))
        return;
    float world[16];
    GetWorldMatrix(m, world);
    // Finite input can still overflow when multiplied by the group's matrix, hence the second
    // test.
    if (!IsFinite(world))
        return;
    // This must come before FinishPlacement, which recomputes the bounds that GetCenter reads.
    m_PreviousCentre = GetCenter();
    // Wire points riding on the object follow it during a run; a point that joined after the run
    // began takes its offset from where the object stood until now.
    const bool carriesPoints = HasRelatedWirePoints() && IsSimulationRunning() != 0;
    float before[16];
    // The old world matrix has to be taken here, before m_Matrix is overwritten below.
    if (carriesPoints)
        GetWorldMatrix(m_Matrix, before);
    if (GetModel() != nullptr)
        SetModelPartMatrix(world, updatePhysics);
    if (updatePhysics && m_pBody != nullptr)
        m_pBody->SetMatrix(world);
    // A caller may pass m_Matrix itself to apply the placement again; there is nothing to copy
    // then.
    if (m != m_Matrix)
        MatCopy(m_Matrix, m);
    // This follows the copy because the orientation track stamps m_Matrix through its pointer and
    // would otherwise record the old placement.
    FinishPlacement(world, updatePhysics);
    if (carriesPoints)
    {
        // A copy: a point may leave the list while it moves.
        std::vector<CTxWorldObject*> points;
        for (ZELDWORD i = 0; i < m_RelatedWirePoints.GetSize(); ++i)
            points.push_back(m_RelatedWirePoints[i]);
        for (CTxWorldObject* object : points)
            if (auto* point = dynamic_cast<CTxCordCtrlPoint*>(object))
            {
                // The offset is fixed against the old placement first; only then does the point
                // move with the new one.
                point->EnsureFollowing(before);
                point->OnParentMatrixChanged(world);
            }
    }
}

void CTxWorldObject::FinishPlacement(const float /*world*/[16], int updatePhysics)
{
    if (m_pGroup != nullptr)
        m_pGroup->CalculateBounds();
    if (m_pTemplateGroup != nullptr)
        m_pTemplateGroup->CalculateBounds();
    CalculateBounds();
    TrackSimOrientation();
    const bool running = IsSimulationRunning() != 0;
    if (m_pSet != nullptr && m_eLaserBehavior != TX_LASER_TRANSPARENT)
    {
        // During a run only a flag is set, so each of many moving objects does not recompute the
        // paths itself. Outside a run they are recomputed at once, but only if the caller asked
        // for a physics update.
        if (running)
            m_pSet->SetRecalculateLaserPathFlag();
        else if (updatePhysics)
            m_pSet->RecalculateLaserPaths();
    }
    // Moves that come from the physics pass 0 and so skip the joints.
    if (running && updatePhysics && m_pPhysicsModule != nullptr)
        for (ZELDWORD i = 0; i < m_RelatedJoints.GetSize(); ++i)
            m_pPhysicsModule->UpdateWorldOrientation(m_RelatedJoints[i]);
}

void CTxWorldObject::Transform(const float t[16], int updatePhysics)
{
    // An identity changes nothing, so the bounds, stamps and laser paths are spared the work.
    if (t == nullptr || IsIdentity(t))
        return;
    float moved[16];
    // Multiplying on the right applies t after the present placement: an object at x = 5 moved by
    // 2 ends at 7.
    MatMultiply(m_Matrix, t, moved);
    SetMatrix(moved, updatePhysics);
}

// Moves the object by the step its body made from b0 to b1 rather than copying b1, so any offset
// between the two is kept. If the body goes from x = 10 to 12, an object at 9.5 ends at 11.5.
void CTxWorldObject::SyncWithPhysicsMatrix(const float b0[16], const float b1[16])
{
    if (b0 == nullptr || b1 == nullptr || !IsFinite(b0) || !IsFinite(b1))
        return;
    float local0[16];
    float local1[16];
    // Both matrices are brought into the group's space first, since m_Matrix is held there during
    // a run. If the group's matrix has no inverse, the step is dropped.
    if (!GetLocalMatrix(b0, local0) || !GetLocalMatrix(b1, local1))
        return;
    float inverse[16];
    const float determinant = MatInvertIfRegular(local0, inverse);
    if (determinant == 0.0f || !std::isfinite(determinant))
        return;
    float delta[16];
    MatMultiply(inverse, local1, delta);
    // The 0 keeps the movement from being written back to the body it came from.
    if (IsFinite(delta))
        Transform(delta, 0);
}

void CTxWorldObject::TransformModel(float m[16], int recomputePlanes)
{
    if (m_pVideoModule != nullptr && m_pModel != nullptr)
        m_pVideoModule->gfxTransformModel(m_pModel, nullptr, m, recomputePlanes);
}

void CTxWorldObject::TextureTransform(const float m[16], unsigned long layer)
{
    if (m_pModel != nullptr && m != nullptr)
        m_pModel->TextureTransform(GetName(), m, layer);
}

void CTxWorldObject::SetTextureMatrix(const float m[16], unsigned long layer)
{
    if (m_pModel != nullptr && m != nullptr)
        m_pModel->SetTextureMatrix(GetName(), m, layer);
}

const float* CTxWorldObject::GetTextureMatrix(unsigned long layer)
{
    return m_pModel != nullptr ? m_pModel->GetTextureMatrix(GetName(), layer) : nullptr;
}

// The level's model holds the parts of many objects, each under its object's name. The video
// engine answers a name it does not find with the whole model; for an object whose part is not
// (or not yet) there, that would be the whole level's extent (its centre, and every volume fitted
// to it, spanning the level): such an object has no bounds.
bool CTxWorldObject::LacksPartOfLevelModel(CZelVModel* model) const
{
    // An empty name asks for the whole model on purpose, so nothing is missing in that case.
    const char* name = GetName();
    if (model == nullptr || name[0] == 0 || model->GetSubdivision(name) != nullptr)
        return false;
    // Only a model shared with the set can lack the part. The set itself is left out, as the whole
    // model is its own.
    return m_pSet != nullptr && m_pSet != this && model == m_pSet->GetModel();
}

void CTxWorldObject::CalculateBounds()
{
    int found = 0;
    // The test uses the same model as the query below: the object's own, or else the set's.
    if (m_pVideoModule != nullptr && !LacksPartOfLevelModel(m_pModel != nullptr ? m_pModel : SetModelOf(m_pSet)))
    {
        const char* name = GetName();
        if (m_pModel != nullptr)
            found =
                m_pVideoModule->gfxGetModelBounds(m_pModel, name[0] != 0 ? name : nullptr, m_BoundsMin, m_BoundsMax);
        else if (m_pSet != nullptr && m_pSet->GetModel() != nullptr)
            found = m_pVideoModule->gfxGetModelBounds(m_pSet->GetModel(), name, m_BoundsMin, m_BoundsMax);
    }
    // A failed query leaves an empty box at the origin instead of a stale one, so GetCenter then
    // gives (0, 0, 0).
    if (!found)
        m_BoundsMin = m_BoundsMax = VTriple{};
}

void CTxWorldObject::GetIdentityBounds(VTriple& minimum, VTriple& maximum)
{
    // Without a video module, or without any model, the caller's values stay as they were, so
    // callers should set them beforehand.
    if (m_pVideoModule == nullptr)
        return;
    if (LacksPartOfLevelModel(m_pModel != nullptr ? m_pModel : SetModelOf(m_pSet)))
    {
        minimum = maximum = VTriple{};
        return;
    }
    const char* name = GetName();
    if (m_pModel != nullptr)
        m_pVideoModule->gfxGetModelIdentityBounds(m_pModel, name[0] != 0 ? name : nullptr, minimum, maximum);
    else if (m_pSet != nullptr && m_pSet->GetModel() != nullptr)
        m_pVideoModule->gfxGetModelIdentityBounds(m_pSet->GetModel(), name, minimum, maximum);
}

void CTxWorldObject::GetCenter(float& x, float& y, float& z) const
{
    const VTriple centre = GetCenter();
    x = centre.x;
    y = centre.y;
    z = centre.z;
}

VTriple CTxWorldObject::GetCenter() const
{
    // This is the middle of the box, which need not be the matrix's origin: bounds of 2 and 6 give
    // 4.
    return VTriple{(m_BoundsMin.x + m_BoundsMax.x) / 2.0f, (m_BoundsMin.y + m_BoundsMax.y) / 2.0f,
                   (m_BoundsMin.z + m_BoundsMax.z) / 2.0f};
}

void CTxWorldObject::GetBounds(VTriple& minimum, VTriple& maximum) const
{
    minimum = m_BoundsMin;
    maximum = m_BoundsMax;
}

void CTxWorldObject::GetBounds(float& minX, float& minY, float& minZ, float& maxX, float& maxY, float& maxZ) const
{
    minX = m_BoundsMin.x;
    minY = m_BoundsMin.y;
    minZ = m_BoundsMin.z;
    maxX = m_BoundsMax.x;
    maxY = m_BoundsMax.y;
    maxZ = m_BoundsMax.z;
}

void CTxWorldObject::SetBounds(const VTriple& minimum, const VTriple& maximum)
{
    // The values are stored without sorting, and the next CalculateBounds replaces them.
    m_BoundsMin = minimum;
    m_BoundsMax = maximum;
}

void CTxWorldObject::SetBounds(float minX, float minY, float minZ, float maxX, float maxY, float maxZ)
{
    SetBounds(VTriple{minX, minY, minZ}, VTriple{maxX, maxY, maxZ});
}

int CTxWorldObject::InBoundingPlanes(const Plane4* planes, int count)
{
    for (int corner = 0; corner < 8; ++corner)
    {
        // The three bits of corner pick the upper or lower side for x, y and z: corner 5 takes the
        // upper x, the lower y and the upper z.
        const float x = (corner & 1) ? m_BoundsMax.x : m_BoundsMin.x;
        const float y = (corner & 2) ? m_BoundsMax.y : m_BoundsMin.y;
        const float z = (corner & 4) ? m_BoundsMax.z : m_BoundsMin.z;
        bool inside = true;
        // A corner is inside when it lies on or behind every plane, and one such corner is enough.
        // With a count of 0 the first corner already passes.
        for (int i = 0; i < count && inside; ++i)
            inside = !(planes[i].a * x + planes[i].b * y + planes[i].c * z + planes[i].d > 0.0f);
        if (inside)
            return 1;
    }
    return 0;
}

VTriple CTxWorldObject::GetForwardDirection()
{
    const bool picture = CTxObject::GetProperty("IsPicture") != nullptr;
    const VTriple local = picture ? VTriple{1.0f, 0.0f, 0.0f} : VTriple{0.0f, 0.0f, -1.0f};
    // Subtracting the mapped origin removes the object's position. At x = 5 and unturned, (5, 0,
    // -1) less (5, 0, 0) leaves (0, 0, -1).
    VTriple direction = VecSubtract(MapPoint(local, m_Matrix), MapPoint(VTriple{}, m_Matrix));
    VecNormalize(direction);
    return direction;
}

VTriple CTxWorldObject::GetUpDirection()
{
    VTriple direction = VecSubtract(MapPoint(VTriple{0.0f, 1.0f, 0.0f}, m_Matrix), MapPoint(VTriple{}, m_Matrix));
    VecNormalize(direction);
    return direction;
}

void CTxWorldObject::CalculateNormalPlacementMatrix(const Plane4& plane, float out[16])
{
    VTriple up = GetUpDirection();
    VTriple normal{plane.a, plane.b, plane.c};
    // plane.d is not used: the result depends on the way the plane faces, not on where it lies.
    MatBuildFromVector(up, normal, out);
}

VTriple CTxWorldObject::GetMoveCmdActionStart()
{
    return VTriple{(m_BoundsMin.x + m_BoundsMax.x) / 2.0f, m_BoundsMin.y + kMoveStartLift,
                   (m_BoundsMin.z + m_BoundsMax.z) / 2.0f};
}

void CTxWorldObject::GetMoveCmdTransform(const VTriple& position, CTxWorldObject*, const Plane4&, float out[16])
{
    Translation(position.x, position.y, position.z, out);
}

void CTxWorldObject::SetModel(CZelVModel* model, int owned)
{
    // An owned model is freed only when a different one takes its place, so passing the same
    // pointer again just changes the ownership flag.
    if (m_bOwnsModel && m_pModel != nullptr && m_pModel != model && m_pVideoModule != nullptr)
        m_pVideoModule->gfxFreeModel(m_pModel);
    m_pModel = model;
    m_bOwnsModel = owned;
}

int CTxWorldObject::LoadEmptyModel()
{
    // A model already present is kept. The method returns 0 on every path, so callers must look at
    // GetModel to see whether one was loaded.
    if (m_pModel == nullptr && m_pVideoModule != nullptr)
    {
        void* model = m_pVideoModule->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, this);
        if (model != nullptr)
            SetModel(static_cast<CZelVModel*>(model), 1);
    }
    return 0;
}

void CTxWorldObject::CopyModel(CTxWorldObject* other)
{
    if (other == nullptr)
        return;
    CZelVModel* copy = nullptr;
    if (other->GetModel() != nullptr && m_pVideoModule != nullptr)
        copy = static_cast<CZelVModel*>(m_pVideoModule->gfxCopyModel(other->GetModel(), nullptr));
    // The copy is made before SetModel frees the old model, so copying from the object itself
    // works too. If the source has no model, this object ends up without one.
    SetModel(copy, copy != nullptr ? 1 : 0);
}
