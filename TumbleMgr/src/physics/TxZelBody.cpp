// One world object's engine body: its shape, mass, inertia, material and start matrix from the
// object, gravity each step, and the engine's moves copied back into the object.
#include <cmath>
#include <vector>

#include "TxDomino.h"
#include "TxMatrix.h"
#include "TxVariant.h"
#include "TxVolume.h"
#include "TxWorldObject.h"
#include "TxZelPhysicsModule.h"
#include "zelPhysics.h"

namespace
{

// A domino's box: width, height, depth (also its inertia values).
constexpr float kDominoWidth = 2.51f;
constexpr float kDominoHeight = 5.01f;
constexpr float kDominoDepth = 1.0f;
// The core's masses and accelerations are in the level's units; the engine's are 100 times larger.
constexpr float kEngineUnits = 100.0f;

float RowLength(const float m[16], int row)
{
    const float* r = m + row * 4;
    return std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
}

// The matrix with each axis row divided by its length (the rows' fourth elements kept).
void Unscaled(const float m[16], float out[16])
{
    MatCopy(out, m);
    for (int row = 0; row < 3; ++row)
    {
        const float length = RowLength(m, row);
        for (int k = 0; k < 3; ++k)
            out[row * 4 + k] = m[row * 4 + k] / length;
    }
}

// The identity with the lengths of the three axis rows on the diagonal.
void ScaleOf(const float m[16], float out[16])
{
    MatIdentity(out);
    for (int row = 0; row < 3; ++row)
        out[row * 5] = RowLength(m, row);
}

bool Finite(const float m[16])
{
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m[i]))
            return false;
    return true;
}

// A matrix the engine can take: finite, each axis with a finite, non-zero length.
bool Placeable(const float m[16])
{
    if (!Finite(m))
        return false;
    for (int row = 0; row < 3; ++row)
    {
        const float length = RowLength(m, row);
        if (!std::isfinite(length) || length <= 0.0f)
            return false;
    }
    return true;
}

// The body's frame for an object matrix: the matrix unscaled, its origin moved by the offset
// along its own axes.
void Offset(const float objectMatrix[16], const VTriple& offset, float out[16])
{
    Unscaled(objectMatrix, out);
    for (int k = 0; k < 3; ++k)
        out[12 + k] += offset.x * out[k] + offset.y * out[4 + k] + offset.z * out[8 + k];
}

bool Measure(float value)
{
    return std::isfinite(value) && value >= 0.0f;
}

TxZelBodyUserData* UserData(CZelPBody* body)
{
    auto* data = static_cast<TxZelBodyUserData*>(body->GetUserData());
    return data != nullptr && data->kind == TX_BODY_USER_DATA_WORLD_OBJECT ? data : nullptr;
}

void ApplyForces(CZelPBody* body)
{
    if (TxZelBodyUserData* data = UserData(body))
    {
        const VTriple gravity = data->body->GetGravityForce();
        const VTriple tension = data->body->GetTensionForce();
        body->SetForce(VTriple{gravity.x + tension.x, gravity.y + tension.y, gravity.z + tension.z});
    }
}

void BodyMoved(CZelPBody* body, const float*)
{
    if (TxZelBodyUserData* data = UserData(body))
        data->body->SyncWorldObject();
}

void RefuseObject(CTxWorldObject* object, const char* what)
{
    CTxWorldObject::Log(TX_MSG_WARNING, "Physics: \"%s\" gets no body: %s\n", object->GetName(), what);
}

} // namespace

CTxZelBody::CTxZelBody()
{
    MatIdentity(m_Matrix);
    MatIdentity(m_StartMatrix);
}

CTxZelBody::~CTxZelBody()
{
    delete m_pUserData;
    if (m_pBody != nullptr)
    {
        if (CZelPhysicsEngine* engine = Engine())
            engine->DestroyBody(m_pBody);
        else
            m_pBody->Release();
    }
    for (ZELDWORD i = 0; i < m_Volumes.GetSize(); ++i)
        m_Volumes[i]->Release();
}

CZelPhysicsEngine* CTxZelBody::Engine() const
{
    return m_pSimulator != nullptr ? m_pSimulator->GetEngine() : nullptr;
}

VTriple CTxZelBody::GetGravityForce()
{
    if (m_pObject == nullptr)
        return VTriple{0.0f, 0.0f, 0.0f};
    const float mass = kEngineUnits * m_pObject->GetMass();
    const VTriple g = m_pObject->GetGravityAcceleration();
    return VTriple{mass * kEngineUnits * g.x, mass * kEngineUnits * g.y, mass * kEngineUnits * g.z};
}

void CTxZelBody::ApplyImpulse(const VTriple& point, const VTriple& impulse)
{
    if (m_pBody != nullptr)
        m_pBody->AddImpulse(impulse, point);
}

void CTxZelBody::CalculateHullMatrix(const float volumeMatrix[16], const float objectMatrix[16], float out[16])
{
    float scale[16];
    ScaleOf(objectMatrix, scale);
    MatMultiply(volumeMatrix, scale, out);
}

void CTxZelBody::AddHull(CTxVolume* volume, int kind)
{
    CZelPhysicsEngine* engine = Engine();
    CTxWorldObject* owner = volume != nullptr ? volume->GetWorldObject() : nullptr;
    if (engine == nullptr || owner == nullptr)
        return;
    float hull[16];
    CalculateHullMatrix(volume->GetMatrix(), owner->GetMatrix(), hull);
    hull[12] -= m_Centre.x;
    hull[13] -= m_Centre.y;
    hull[14] -= m_Centre.z;
    // A volume without extent in some axis is no solid: the object is left out.
    if (!Placeable(hull))
    {
        if (!m_bRefused)
            RefuseObject(owner, "a collision volume has no extent");
        m_bRefused = true;
        return;
    }
    CZelPVolume* engineVolume = kind == 0   ? engine->CreateBoxVolume(hull)
                                : kind == 1 ? engine->CreateSphereVolume(hull)
                                            : engine->CreateCylinderVolume(hull);
    if (engineVolume != nullptr)
        m_Volumes.Add(engineVolume);
}

void CTxZelBody::AddVolume(CTxBoxVolume* volume)
{
    AddHull(volume, 0);
}

void CTxZelBody::AddVolume(CTxSphereVolume* volume)
{
    AddHull(volume, 1);
}

void CTxZelBody::AddVolume(CTxCylinderVolume* volume)
{
    AddHull(volume, 2);
}

void CTxZelBody::AddVolume(CTxPolyVolume* volume)
{
    CZelPhysicsEngine* engine = Engine();
    if (engine == nullptr || volume == nullptr || m_pObject == nullptr ||
        m_pObject->GetPhysicsBodyType() != TX_BODY_IMMOBILE)
        return;
    volume->EnsureFaceList();
    // The engine reads the faces straight from the partitions, in the volume's order.
    std::vector<ZelPMeshFace> faces;
    faces.reserve(volume->GetCollisionFaceCount());
    for (std::uint32_t i = 0; i < volume->GetCollisionFaceCount(); ++i)
    {
        const TxPolyCollisionFace face = volume->GetCollisionFace(i);
        if (face.partition != nullptr && face.indices != nullptr && face.indexCount >= 3)
            faces.push_back(ZelPMeshFace{face.partition, face.indexCount, face.indices});
    }
    if (faces.empty())
        return;
    // The faces are in world space and the engine body carries the unscaled object matrix.
    float unscaled[16], placement[16];
    Unscaled(m_pObject->GetMatrix(), unscaled);
    MatInvert(unscaled, placement);
    if (CZelPVolume* engineVolume = engine->CreateMeshVolume(faces.data(), ZELDWORD(faces.size()), placement))
        m_Volumes.Add(engineVolume);
}

void CTxZelBody::Initialize()
{
    if (m_pSimulator != nullptr && m_pObject != nullptr)
        InitializeWorldObject();
}

void CTxZelBody::InitializeWorldObject()
{
    // Values the engine cannot take keep the object out of the simulation.
    if (!Measure(m_pObject->GetMass()) || !Placeable(m_pObject->GetMatrix()))
    {
        RefuseObject(m_pObject, "its mass, scale or matrix is not a finite, positive value");
        return;
    }
    if (m_pObject->GetHint() == TX_HINT_DOMINO)
    {
        InitializeDominoBody();
        return;
    }
    const ETXPhysicsBodyType type = m_pObject->GetPhysicsBodyType();
    if (type == TX_BODY_SCENIC)
        return;
    // A moving object saved without volumes (a level built where no physics module was loaded)
    // gets them from its mesh now, as it would have when it was made.
    if (type == TX_BODY_INTERACTIVE && m_pObject->GetPhysicsVolumeCount() == 0)
        m_pObject->GeneratePhysicsVolumes(1);
    const std::int32_t count = m_pObject->GetPhysicsVolumeCount();
    auto* first = count > 0 ? dynamic_cast<CTxPolyVolume*>(m_pObject->GetPhysicsVolume(0)) : nullptr;
    if (type == TX_BODY_IMMOBILE)
    {
        // The first volume of an immobile object is the polygon volume of its collision faces.
        if (count == 0 || (count == 1 && first != nullptr && first->GetCollisionFaceCount() == 0))
            return;
    }
    if (count == 0)
        return;
    m_Centre = type == TX_BODY_INTERACTIVE ? VolumeCentre() : VTriple{0.0f, 0.0f, 0.0f};
    for (std::int32_t i = 0; i < count; ++i)
    {
        CTxVolume* volume = m_pObject->GetPhysicsVolume(i);
        if (volume == nullptr)
            continue;
        if (i == 0 && type == TX_BODY_IMMOBILE && first != nullptr && first->GetCollisionFaceCount() == 0)
            continue;
        volume->AddToBody(this);
    }
    const bool usable = !m_bRefused && m_Volumes.GetSize() != 0;
    if (usable && type == TX_BODY_INTERACTIVE)
        InitializeInteractiveBody(m_Volumes);
    else if (usable && type == TX_BODY_IMMOBILE)
        InitializeImmobileBody(m_Volumes);
    m_bRefused = false;
    for (ZELDWORD i = 0; i < m_Volumes.GetSize(); ++i)
        m_Volumes[i]->Release();
    m_Volumes.Clear();
}

void CTxZelBody::AttachCallbacks()
{
    if (m_pUserData == nullptr)
        m_pUserData = new TxZelBodyUserData{TX_BODY_USER_DATA_WORLD_OBJECT, this};
    m_pBody->SetUserData(m_pUserData);
}

void CTxZelBody::InitializeDominoBody()
{
    CZelPhysicsEngine* engine = Engine();
    float box[16];
    MatIdentity(box);
    box[0] = kDominoWidth;
    box[5] = kDominoHeight;
    box[10] = kDominoDepth;
    CZelPVolume* volume = engine->CreateBoxVolume(box);
    if (volume == nullptr)
        return;
    m_pBody = engine->CreateBody(volume);
    volume->Release();
    if (m_pBody == nullptr)
        return;
    m_pBody->SetMaterial(m_pSimulator->GetMaterial(m_pObject));

    // Upright, turned about the vertical axis only, whatever tilt the domino was placed with: its
    // z axis flattened onto the floor keeps its heading (and so its forward direction, local -z).
    // A domino read from a level file, or just placed, carries its turn in its vertices alone
    // until its matrix is first set: its heading is taken from them, or every such domino would
    // stand facing +z in the simulation whatever way it was turned.
    auto* domino = dynamic_cast<CTxDomino*>(m_pObject);
    if (domino != nullptr)
        domino->EnsureOriginalVertices();
    const float* placed = m_pObject->GetMatrix();
    VTriple f{placed[8], placed[9], placed[10]};
    if (domino != nullptr && domino->GetVertices() != nullptr)
        f = domino->GetForwardDirection();
    const float horizontal = std::sqrt(f.x * f.x + f.z * f.z);
    if (std::isfinite(horizontal) && horizontal > 0.0f)
        f = VTriple{f.x / horizontal, 0.0f, f.z / horizontal};
    else
        f = VTriple{0.0f, 0.0f, 1.0f};
    float x = 0.0f, y = 0.0f, z = 0.0f;
    m_pObject->GetCenter(x, y, z);
    m_Matrix[0] = f.z;
    m_Matrix[2] = -f.x;
    m_Matrix[8] = f.x;
    m_Matrix[10] = f.z;
    m_Matrix[12] = x;
    m_Matrix[13] = y;
    m_Matrix[14] = z;
    m_pBody->SetMatrix(m_Matrix);
    m_pObject->SetMatrix(m_Matrix, 0);

    m_pBody->SetMassMatrix(kEngineUnits * m_pObject->GetMass(), kDominoWidth, kDominoHeight, kDominoDepth);
    // A standing domino sleeps until it is hit or pushed.
    m_pBody->Freeze();
    AttachCallbacks();
    m_pBody->SetForceAndTorqueCallback(&ApplyForces);
    m_pBody->SetTransformCallback(&BodyMoved);
}

void CTxZelBody::InitializeInteractiveBody(T_ZELArray<CZelPVolume*>& volumes)
{
    const float mass = m_pObject->GetMass();
    VTriple minimum{}, maximum{};
    m_pObject->GetBounds(minimum, maximum);
    float inertia[3];
    const char* names[3] = {"Ixx", "Iyy", "Izz"};
    for (int i = 0; i < 3; ++i)
    {
        inertia[i] = maximum.x - minimum.x;
        if (CTxVariant* value = m_pObject->GetProperty(names[i]))
            inertia[i] = static_cast<float>(value->AsNumber());
        if (!Measure(inertia[i]))
        {
            RefuseObject(m_pObject, "its inertia is not a finite, positive value");
            return;
        }
    }
    m_pBody = Engine()->CreateCompoundBody(volumes);
    if (m_pBody == nullptr)
        return;
    m_pBody->SetMaterial(m_pSimulator->GetMaterial(m_pObject));
    Offset(m_pObject->GetMatrix(), m_Centre, m_Matrix);
    m_pBody->SetMatrix(m_Matrix);
    m_pBody->SetMassMatrix(kEngineUnits * mass, inertia[0], inertia[1], inertia[2]);
    AttachCallbacks();
    m_pBody->SetForceAndTorqueCallback(&ApplyForces);
    m_pBody->SetTransformCallback(&BodyMoved);
    if (m_pObject->GetFreezeOnStart() != 0)
        m_pBody->Freeze();
}

VTriple CTxZelBody::VolumeCentre() const
{
    // The centre of the box around the volumes' unit cubes, each as its hull places it.
    VTriple low{0.0f, 0.0f, 0.0f}, high{0.0f, 0.0f, 0.0f};
    bool any = false;
    for (std::int32_t i = 0; i < m_pObject->GetPhysicsVolumeCount(); ++i)
    {
        CTxVolume* volume = m_pObject->GetPhysicsVolume(i);
        if (volume == nullptr || dynamic_cast<CTxPolyVolume*>(volume) != nullptr)
            continue;
        float hull[16];
        const_cast<CTxZelBody*>(this)->CalculateHullMatrix(volume->GetMatrix(), m_pObject->GetMatrix(), hull);
        if (!Finite(hull))
            continue;
        for (int corner = 0; corner < 8; ++corner)
        {
            const float x = (corner & 1) ? 0.5f : -0.5f, y = (corner & 2) ? 0.5f : -0.5f,
                        z = (corner & 4) ? 0.5f : -0.5f;
            const VTriple p{x * hull[0] + y * hull[4] + z * hull[8] + hull[12],
                            x * hull[1] + y * hull[5] + z * hull[9] + hull[13],
                            x * hull[2] + y * hull[6] + z * hull[10] + hull[14]};
            if (!any)
                low = high = p;
            any = true;
            low = VTriple{std::fmin(low.x, p.x), std::fmin(low.y, p.y), std::fmin(low.z, p.z)};
            high = VTriple{std::fmax(high.x, p.x), std::fmax(high.y, p.y), std::fmax(high.z, p.z)};
        }
    }
    return VTriple{(low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f};
}

void CTxZelBody::InitializeImmobileBody(T_ZELArray<CZelPVolume*>& volumes)
{
    m_pBody = Engine()->CreateCompoundBody(volumes);
    if (m_pBody == nullptr)
        return;
    m_pBody->SetMaterial(m_pSimulator->GetMaterial(m_pObject));
    AttachCallbacks();
    Unscaled(m_pObject->GetMatrix(), m_Matrix);
    m_pBody->SetMatrix(m_Matrix);
    // Mass 0: the engine keeps the body where it is.
    m_pBody->SetMassMatrix(0.0f, 0.0f, 0.0f, 0.0f);
}

void CTxZelBody::Destroy()
{
    m_pObject = nullptr;
    if (m_pBody != nullptr)
    {
        if (CZelPhysicsEngine* engine = Engine())
            engine->DestroyBody(m_pBody);
        else
            m_pBody->Release();
        m_pBody = nullptr;
    }
    MatIdentity(m_Matrix);
}

void CTxZelBody::SyncWorldObject()
{
    if (m_pBody == nullptr || m_pObject == nullptr)
        return;
    float moved[16];
    m_pBody->GetMatrix(moved);
    m_pObject->SyncWithPhysicsMatrix(m_Matrix, moved);
    MatCopy(m_Matrix, moved);
}

void CTxZelBody::Transform(float matrix[16])
{
    if (m_pBody == nullptr)
        return;
    float product[16];
    MatMultiply(m_Matrix, matrix, product);
    SetMatrix(product);
}

void CTxZelBody::SetMatrix(float matrix[16])
{
    if (m_pBody == nullptr || !Placeable(matrix))
        return;
    Offset(matrix, m_Centre, m_Matrix);
    m_pBody->SetMatrix(m_Matrix);
}

void CTxZelBody::OnSimulationBegin()
{
    MatCopy(m_StartMatrix, m_Matrix);
}

void CTxZelBody::Reset()
{
    MatCopy(m_Matrix, m_StartMatrix);
    if (m_pBody == nullptr)
        return;
    const VTriple zero{0.0f, 0.0f, 0.0f};
    m_pBody->SetMatrix(m_Matrix);
    m_pBody->SetForce(zero);
    m_pBody->SetTorque(zero);
    m_pBody->SetVelocity(zero);
    m_pBody->SetOmega(zero);
}

void CTxZelBody::Enable()
{
    if (m_pBody != nullptr && Engine() != nullptr)
        Engine()->EnableBody(m_pBody);
}

void CTxZelBody::Disable(int destroy)
{
    if (m_pBody != nullptr && Engine() != nullptr)
        Engine()->DisableBody(m_pBody, destroy);
}

void CTxZelBody::GetVelocity(VTriple& out)
{
    out = VTriple{0.0f, 0.0f, 0.0f};
    if (m_pBody != nullptr)
        m_pBody->GetVelocity(out);
}

void CTxZelBody::SetVelocity(const VTriple& velocity)
{
    if (m_pBody != nullptr)
        m_pBody->SetVelocity(velocity);
}

void CTxZelBody::GetOmega(VTriple& out)
{
    out = VTriple{0.0f, 0.0f, 0.0f};
    if (m_pBody != nullptr)
        m_pBody->GetOmega(out);
}

void CTxZelBody::SetOmega(const VTriple& omega)
{
    if (m_pBody != nullptr)
        m_pBody->SetOmega(omega);
}

void CTxZelBody::Freeze()
{
    if (m_pBody != nullptr)
        m_pBody->Freeze();
}

void CTxZelBody::Unfreeze()
{
    if (m_pBody != nullptr)
        m_pBody->Unfreeze();
}

int CTxZelBody::IsFrozen()
{
    return m_pBody != nullptr ? m_pBody->IsFrozen() : 0;
}

int CTxZelBody::IsEnabled()
{
    return m_pBody != nullptr ? m_pBody->IsEnabled() : 0;
}
