// Checkpoints and their markers: key, name and colour, the camera frame and the marker that
// follows it or re-aims it, the orientation properties and the simulation's begin and end.
#include "TxCheckpoint.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "TxBasicDominoSet.h"
#include "TxMatrix.h"
#include "TxResources.h"
#include "TxVariant.h"
#include "TxVideoModule.h"
#include "zelTime.h"
#include "zelVFindPoly.h"
#include "zelVModel.h"

namespace
{

constexpr std::uint32_t kCameraModelResource = 107;
constexpr std::uint32_t kMarkerModelResource = 105;

// The properties a camera point does not have.
const char* const kCameraLessProperties[] = {
    "Mass",          "Elasticity",       "StaticFriction",   "KineticFriction",     "Instance",
    "ViewOnly",      "AllowReflections", "CastShadowGroups", "CaptureShadowGroups", "AllowStacking",
    "LaserBehavior", "FreezeOnStart"};

// Compares bytes, so a matrix that is off by rounding, or holds -0.0 in place of 0.0, doesn't
// count as identity.
bool IsIdentity(const float m[16])
{
    float identity[16];
    MatIdentity(identity);
    return std::memcmp(m, identity, sizeof identity) == 0;
}

float Length(const VTriple& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

void Translation(const VTriple& p, float out[16])
{
    MatIdentity(out);
    out[12] = p.x;
    out[13] = p.y;
    out[14] = p.z;
}

// The whole owned model's bounds as the object's bounds (zero without a model).
void OwnModelBounds(CTxWorldObject* object)
{
    VTriple minimum{}, maximum{};
    if (object->GetVideoModule() != nullptr && object->GetModel() != nullptr &&
        object->GetVideoModule()->gfxGetModelBounds(object->GetModel(), nullptr, minimum, maximum) != 0)
        object->SetBounds(minimum, maximum);
    else
        object->SetBounds(VTriple{}, VTriple{});
}

void LoadMarkerModel(CTxWorldObject* object, std::uint32_t resource)
{
    // A model already in place is kept, so Init can run again without loading twice. Without a
    // video module nothing is loaded, and a later Init can still do it.
    if (object->GetModel() != nullptr || object->GetVideoModule() == nullptr)
        return;
    if (auto* model = static_cast<CZelVModel*>(LoadResourceModel(resource)))
        object->SetModel(model, 1);
}

// Places an object's model at m (whole model) and stores the matrix; then its bounds.
template <class T> void PlaceRaw(T* object, const float m[16], int updatePhysics, void (T::*store)(const float*))
{
    float world[16];
    object->GetWorldMatrix(m, world);
    (object->*store)(m);
    if (object->GetVideoModule() != nullptr && object->GetModel() != nullptr)
        object->GetVideoModule()->gfxSetModelMatrix(object->GetModel(), nullptr, world, updatePhysics);
    object->CalculateBounds();
}

std::uint64_t DefaultClock()
{
    return zelGetTimeElapsed();
}

// One clock for the whole program, shared by all checkpoints.
TxCheckpointClock gClock = &DefaultClock;

} // namespace

void TxSetCheckpointClock(TxCheckpointClock clock)
{
    // Null restores the default clock, so gClock always points to a function and
    // TxGetCheckpointClock can call it unchecked.
    gClock = clock != nullptr ? clock : &DefaultClock;
}

std::uint64_t TxGetCheckpointClock()
{
    return gClock();
}

// --- the marker ---

CTxCheckpointCenter::CTxCheckpointCenter(CTxCheckpoint* checkpoint) : m_pCheckpoint(checkpoint)
{
    char name[32];
    std::snprintf(name, sizeof name, "__CTR%lx", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(this)));
    SetName(name);
    SetHint(TX_HINT_CHECKPOINT_CENTER);
}

int CTxCheckpointCenter::Init()
{
    LoadMarkerModel(this, kMarkerModelResource);
    CalculateBounds();
    return 0;
}

void CTxCheckpointCenter::CalculateBounds()
{
    OwnModelBounds(this);
}

// Moves the marker and then, while percolation is on, turns the checkpoint to look at it. The
// checkpoint keeps its position but gets a newly built orientation, so any roll it had is lost.
// Without an owner or a matrix nothing moves at all.
void CTxCheckpointCenter::SetMatrix(const float m[16], int updatePhysics)
{
    if (m_pCheckpoint == nullptr || m == nullptr)
        return;
    float world[16];
    GetWorldMatrix(m, world);
    StoreMatrix(m);
    if (GetVideoModule() != nullptr && GetModel() != nullptr)
        GetVideoModule()->gfxSetModelMatrix(GetModel(), nullptr, world, updatePhysics);
    CalculateBounds();
    if (m_bPercolate == 0)
        return;
    const float* cm = m_pCheckpoint->GetMatrix();
    // A copy, so the later changes to the checkpoint's matrix don't alter it.
    const VTriple eye{cm[12], cm[13], cm[14]};
    VTriple f = VecSubtract(GetCenter(), eye);
    // A marker exactly on the checkpoint gives no direction to look in, so the checkpoint keeps
    // its old orientation.
    if (Length(f) == 0.0f)
        return;
    VecNormalize(f);
    // World up with its part along f taken away, which leaves an up vector square to the view. For
    // f = (0, 0.6, 0.8) this is (0, 0.64, -0.48), and normalising makes it (0, 0.8, -0.6).
    VTriple u{-f.x * f.y, 1.0f - f.y * f.y, -f.z * f.y};
    // Looking straight up or down leaves nothing of world up, so the z axis takes its place: f =
    // (0, 1, 0) gives u = (0, 0, 1).
    if (Length(u) < 0.000001f)
        u = VTriple{-f.x * f.z, -f.y * f.z, 1.0f - f.z * f.z};
    if (Length(u) < 0.000001f)
        return;
    VecNormalize(u);
    const VTriple s = VecCross(u, f);
    // A view matrix, from world to checkpoint space: side, up and forward stand in the columns and
    // the negated dot products move the eye to the origin. Its inverse is the checkpoint's new
    // pose.
    const float v[16] = {
        s.x, u.x, f.x, 0, s.y, u.y, f.y, 0, s.z, u.z, f.z, 0, -VecDot(s, eye), -VecDot(u, eye), -VecDot(f, eye), 1};
    float inverse[16];
    // Two steps replace the pose: the inverse of the old matrix leads to identity, the inverse of
    // v to the new pose. TransformByCenter is used because it leaves the marker where it was just
    // put; the checkpoint's SetMatrix would carry it along.
    MatInvert(cm, inverse);
    m_pCheckpoint->TransformByCenter(inverse, updatePhysics);
    MatInvert(v, inverse);
    m_pCheckpoint->TransformByCenter(inverse, updatePhysics);
}

int CTxCentreMarker::FindClosestPolygon(VTriple& start, VTriple& end, ZelFindPolyResult& result)
{
    if (GetModel() == nullptr || GetVideoModule() == nullptr)
        return 0;
    return GetVideoModule()->gfxFindClosestPolygon(GetModel(), nullptr, start, end, nullptr, result, 0);
}

// The marker's old matrix is cancelled before the translation is applied, so afterwards it holds
// the position p alone, without any earlier rotation or scale.
int CTxCentreMarker::SetCenter(const VTriple& p)
{
    float inverse[16];
    MatInvert(GetMatrix(), inverse);
    Transform(inverse, 0);
    float t[16];
    Translation(p, t);
    Transform(t, 1);
    return 0;
}

// The checkpoint's SetMatrix calls this to take the marker along. It stores the product directly
// and doesn't go through SetMatrix, which would turn the checkpoint back towards the marker in the
// middle of its own move.
void CTxCentreMarker::TransformByParent(const float m[16], int updatePhysics)
{
    if (m == nullptr)
        return;
    float product[16];
    MatMultiply(GetMatrix(), m, product);
    StoreMatrix(product);
    if (GetVideoModule() != nullptr && GetModel() != nullptr)
    {
        float copy[16];
        MatCopy(copy, m);
        // The model gets only the relative step, while the stored matrix gets the full product.
        GetVideoModule()->gfxTransformModel(GetModel(), nullptr, copy, updatePhysics);
    }
    CalculateBounds();
}

// --- path nodes ---

CTxCheckpointPathNode::CTxCheckpointPathNode(double id, const VTriple& startEye, const VTriple& startCenter,
                                             const VTriple& startUp, const VTriple& endEye, const VTriple& endCenter,
                                             const VTriple& endUp, float totalTime)
    : m_dID(id), m_StartEye(startEye), m_StartCenter(startCenter), m_StartUp(startUp), m_EndEye(endEye),
      m_EndCenter(endCenter), m_EndUp(endUp), m_fTotalTime(totalTime)
{
}

// --- the checkpoint ---

CTxCheckpoint::CTxCheckpoint(unsigned char key)
{
    SetHint(TX_HINT_CHECKPOINT);
    MatIdentity(m_SimStartMatrix);
    MatIdentity(m_SimStartCenterMatrix);
    MatIdentity(m_StartMatrix);
    MatIdentity(m_StartCenterMatrix);
    // The checkpoint holds this reference and releases it in its destructor; the marker refers
    // back to the checkpoint by a plain pointer.
    m_pCenter = new CTxCheckpointCenter(this);
    SetKey(key);
    // The base refuses to delete system properties; a camera point has none of these.
    for (const char* name : kCameraLessProperties)
        CTxObject::DeleteProperty(name);
}

CTxCheckpoint::~CTxCheckpoint()
{
    if (m_pCenter != nullptr)
        m_pCenter->Release();
    ClearPathNodes();
    // Frees the values GetProperty handed out, so neither they nor the matrix pointers taken from
    // them outlive the checkpoint.
    for (ZELDWORD i = 0; i < m_ReadValues.GetSize(); ++i)
        delete m_ReadValues[i];
}

bool CTxCheckpoint::IsValidKey(unsigned char key)
{
    // Capital letters and digits only. A small letter fails here, although SetKey would accept and
    // convert it.
    return (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
}

void CTxCheckpoint::SetKey(unsigned char key)
{
    // Small letters become capitals, so 'c' (99) is kept as 'C' (99 - 97 + 65 = 67). Other values
    // pass as they are; nothing is refused here.
    if (key >= 'a' && key <= 'z')
        key = static_cast<unsigned char>(key - 'a' + 'A');
    m_nKey = key;
    UpdateColor();
    UpdateName();
    // Goes to the base class on purpose: this class's own SetProperty answers "Checkpoint Key" by
    // calling SetKey, which would never end.
    CTxWorldObject::SetProperty("Checkpoint Key", CTxVariant(static_cast<char>(m_nKey)));
    // The world checks the keys only for a checkpoint that is already in it and not being loaded.
    if (IsLoading() == 0 && GetWorld() != nullptr)
        GetWorld()->FixInvalidCheckpointKeys(this);
}

void CTxCheckpoint::UpdateName()
{
    if (m_nKey == TX_CHECKPOINT_KEY_OVERHEAD)
        SetName("Overhead View");
    else if (m_nKey == TX_CHECKPOINT_KEY_ANIMATING)
        SetName("Animating Camera");
    else
    {
        char name[16];
        std::snprintf(name, sizeof name, "Camera %c", static_cast<char>(m_nKey));
        SetName(name);
    }
}

// Sets the three colour parts from the key and passes the present alpha through, so a changed key
// leaves transparency as it was.
void CTxCheckpoint::UpdateColor()
{
    if (m_nKey == TX_CHECKPOINT_KEY_OVERHEAD)
        SetColor(1.0f, 1.0f, 0.5f, m_Colour.a);
    else if (m_nKey == TX_CHECKPOINT_KEY_ANIMATING)
        SetColor(0.5f, 0.5f, 1.0f, m_Colour.a);
    else
        SetColor(1.0f, 0.5f, 0.5f, m_Colour.a);
}

void CTxCheckpoint::SetColor(float r, float g, float b, float a)
{
    SetColor(Color4{r, g, b, a});
}

CTxVariant* CTxCheckpoint::KeepReadValue(const float m[16])
{
    // Each read hands out its own copy, so a later read never changes what an earlier one got.
    auto* value = new CTxVariant(m, 64, 1);
    // The list owns the copy until the destructor runs, so callers must not delete what they get.
    m_ReadValues.Add(value);
    return value;
}

// The two orientations are answered from the live matrices, not from what SetProperty last stored,
// so they are right after moves made by other means. Without a marker the centre orientation falls
// back to the base class.
CTxVariant* CTxCheckpoint::GetProperty(const char* name, CTxVariant* defaultValue)
{
    if (name != nullptr && std::strcmp(name, "Checkpoint Orientation") == 0)
        return KeepReadValue(GetMatrix());
    if (name != nullptr && std::strcmp(name, "Checkpoint Center Orientation") == 0 && m_pCenter != nullptr)
        return KeepReadValue(m_pCenter->GetMatrix());
    return CTxWorldObject::GetProperty(name, defaultValue);
}

namespace
{

constexpr ZELDWORD kMatrixBytes = 16 * sizeof(float);

const float* MatrixOf(const CTxVariant* value)
{
    // Anything but a binary value of exactly 16 floats gives null, so callers can read 16 elements
    // from a non-null result.
    if (value == nullptr || value->GetType() != TXVAR_BINARY || value->GetLength() != kMatrixBytes)
        return nullptr;
    return static_cast<const float*>(value->GetRecord().value.pVal);
}

} // namespace

const float* CTxCheckpoint::GetCheckpointOrientation()
{
    // The pointer leads into the copy kept for this read. It is a snapshot that doesn't follow
    // later moves, and it stays valid until the checkpoint is destroyed.
    return MatrixOf(GetProperty("Checkpoint Orientation"));
}

const float* CTxCheckpoint::GetCheckpointCenterOrientation()
{
    return MatrixOf(GetProperty("Checkpoint Center Orientation"));
}

void CTxCheckpoint::SetCheckpointOrientation(const float m[16])
{
    if (m != nullptr)
        SetProperty("Checkpoint Orientation", CTxVariant(m, kMatrixBytes, 1));
}

void CTxCheckpoint::SetCheckpointCenterOrientation(const float m[16])
{
    if (m != nullptr)
        SetProperty("Checkpoint Center Orientation", CTxVariant(m, kMatrixBytes, 1));
}

// Setting the key or an orientation also acts on the object: the key renames and recolours it, an
// orientation moves the checkpoint or its marker. An orientation of the wrong type or size is just
// stored by the base class and moves nothing.
void CTxCheckpoint::SetProperty(const char* name, const CTxVariant& value)
{
    if (name == nullptr)
        return;
    if (std::strcmp(name, "Checkpoint Key") == 0)
    {
        SetKey(value.GetByte());
        return;
    }
    const bool orientation = std::strcmp(name, "Checkpoint Orientation") == 0;
    const bool centre = std::strcmp(name, "Checkpoint Center Orientation") == 0;
    if ((orientation || centre) && value.GetType() == TXVAR_BINARY && value.GetLength() == 64)
    {
        float m[16];
        std::memcpy(m, value.GetRecord().value.pVal, 64);
        CTxWorldObject::SetProperty(name, value);
        if (orientation)
            SetMatrix(m, 1);
        else if (m_pCenter != nullptr)
        {
            // Cancelling the marker's old matrix first makes m its whole matrix and not a further
            // step. With percolation on, moving the marker this way turns the checkpoint towards
            // it as well.
            float inverse[16];
            MatInvert(m_pCenter->GetMatrix(), inverse);
            m_pCenter->Transform(inverse, 1);
            m_pCenter->Transform(m, 1);
        }
        return;
    }
    CTxWorldObject::SetProperty(name, value);
}

int CTxCheckpoint::Init()
{
    LoadMarkerModel(this, kCameraModelResource);
    if (m_pCenter != nullptr)
        m_pCenter->Init();
    CalculateBounds();
    return 0;
}

void CTxCheckpoint::SetDefaultProperties()
{
    CTxWorldObject::SetProperty("Visible", CTxVariant(1));
}

void CTxCheckpoint::CalculateBounds()
{
    OwnModelBounds(this);
}

VTriple CTxCheckpoint::GetUp() const
{
    const float* m = GetMatrix();
    // The second row is the up axis as it stands, so a matrix scaled by 2 gives a vector of length
    // 2.
    return VTriple{m[4], m[5], m[6]};
}

VTriple CTxCheckpoint::GetCheckpointVertex() const
{
    const float* m = GetMatrix();
    return VTriple{m[12], m[13], m[14]};
}

VTriple CTxCheckpoint::GetCheckpointCenterVertex() const
{
    // Without a marker the centre is reported as the origin.
    if (m_pCenter == nullptr)
        return VTriple{};
    const float* m = m_pCenter->GetMatrix();
    return VTriple{m[12], m[13], m[14]};
}

VTriple CTxCheckpoint::GetCheckpointUpDirection() const
{
    float inverse[16];
    MatInvert(GetMatrix(), inverse);
    // Reads the second column of the inverse. For a pure rotation that equals the row GetUp
    // returns; under a uniform scale of 2 its length is 0.5 where GetUp has 2.
    return VTriple{inverse[1], inverse[5], inverse[9]};
}

// The angle in radians from +x towards +z, ignoring height. For v = (0, 5, -1) the arc cosine
// gives 1.5708, and the negative z turns it into 6.28318 - 1.5708 = 4.71238.
float CTxCheckpoint::GetXZAngleFromVector(const VTriple& v) const
{
    const float length = std::sqrt(v.x * v.x + v.z * v.z);
    if (!(length > 0.0f))
        return 0.0f; // no horizontal part: no angle (and no NaN spreading into the moves)
    // Rounding can push a quotient just past 1, where acos and asin would return NaN, so both are
    // held within -1 and 1.
    const float nx = std::fmax(-1.0f, std::fmin(1.0f, v.x / length));
    const float nz = std::fmax(-1.0f, std::fmin(1.0f, v.z / length));
    const float a = std::acos(nx);
    return std::asin(nz) < 0.0f ? 6.28318f - a : a;
}

// Moves the checkpoint and, while percolation is on, its marker by the same step, so the two keep
// their relative placement.
void CTxCheckpoint::SetMatrix(const float m[16], int updatePhysics)
{
    if (m == nullptr)
        return;
    if (m_bPercolate != 0 && m_pCenter != nullptr)
    {
        float inverse[16];
        float relative[16];
        // Must run before SetMatrix_Raw, while GetMatrix still returns the old pose. From x = 10
        // to x = 15 the relative step is 5, and a marker at 110 goes to 115.
        MatInvert(GetMatrix(), inverse);
        MatMultiply(inverse, m, relative);
        m_pCenter->TransformByParent(relative, updatePhysics);
    }
    SetMatrix_Raw(m, updatePhysics);
}

// Places the checkpoint alone and leaves the marker where it is, whatever the percolation setting.
void CTxCheckpoint::SetMatrix_Raw(const float m[16], int updatePhysics)
{
    if (m == nullptr)
        return;
    float world[16];
    GetWorldMatrix(m, world);
    StoreMatrix(m);
    if (GetVideoModule() != nullptr && GetModel() != nullptr)
        GetVideoModule()->gfxSetModelMatrix(GetModel(), nullptr, world, updatePhysics);
    CalculateBounds();
}

void CTxCheckpoint::Transform_Raw(const float m[16], int updatePhysics)
{
    // An identity step would change nothing, so the model and the bounds aren't touched for it.
    if (m == nullptr || IsIdentity(m))
        return;
    float product[16];
    MatMultiply(GetMatrix(), m, product);
    SetMatrix_Raw(product, updatePhysics);
}

// The marker's SetMatrix calls this to turn the checkpoint. Like the marker's TransformByParent,
// it stores the product directly, so neither side sets off the other's follow-up move.
void CTxCheckpoint::TransformByCenter(const float m[16], int updatePhysics)
{
    if (m == nullptr)
        return;
    float product[16];
    MatMultiply(GetMatrix(), m, product);
    StoreMatrix(product);
    if (GetVideoModule() != nullptr && GetModel() != nullptr)
    {
        float copy[16];
        MatCopy(copy, m);
        GetVideoModule()->gfxTransformModel(GetModel(), nullptr, copy, updatePhysics);
    }
    CalculateBounds();
}

int CTxCheckpoint::FindClosestPolygon(VTriple& start, VTriple& end, ZelFindPolyResult& result)
{
    if (GetModel() == nullptr || GetVideoModule() == nullptr)
        return 0;
    return GetVideoModule()->gfxFindClosestPolygon(GetModel(), nullptr, start, end, nullptr, result, 0);
}

int CTxCheckpoint::OnCmdDblClick()
{
    // The position is read before the inverse brings the matrix to identity. Putting back only the
    // translation leaves the checkpoint in place with its rotation dropped.
    const VTriple c = GetCenter();
    float inverse[16];
    MatInvert(GetMatrix(), inverse);
    Transform(inverse, 0);
    float t[16];
    Translation(c, t);
    Transform(t, 1);
    return 0;
}

void CTxCheckpoint::KeepStartMatrices()
{
    MatCopy(m_StartMatrix, GetMatrix());
    if (m_pCenter != nullptr)
        MatCopy(m_StartCenterMatrix, m_pCenter->GetMatrix());
}

void CTxCheckpoint::OnSimulationEnd()
{
    // Only a pose kept by a simulation's begin is put back (an end without a begin moves nothing).
    if (m_bSimStateKept != 0)
    {
        // Percolation is off on both sides while the kept poses go back. Otherwise restoring the
        // checkpoint would drag the marker along, and restoring the marker would turn the
        // checkpoint again.
        m_bPercolate = 0;
        SetMatrix(m_SimStartMatrix, 0);
        if (m_pCenter != nullptr)
        {
            m_pCenter->SetPercolateTransforms(0);
            m_pCenter->SetMatrix(m_SimStartCenterMatrix, 1);
            m_pCenter->SetPercolateTransforms(1);
        }
        m_bPercolate = 1;
        // Comes after the matrices, because placing them recalculates the bounds and would
        // overwrite the kept ones.
        SetBounds(m_SimStartBoundsMin, m_SimStartBoundsMax);
        // Cleared so that a second end without a new begin doesn't pull back a checkpoint moved
        // since.
        m_bSimStateKept = 0;
    }
    // Easing and animation stop even when no pose was kept.
    m_nEasing = 0;
    m_bAnimating = 0;
    // The world object's end: the action loop flag and the timers go, the animator stops.
    CTxWorldObject::OnSimulationEnd();
}

// --- drawing and picking ---

void CTxCheckpoint::Render()
{
    CTxVideoModule* video = GetVideoModule();
    if (GetVisible() == 0 || GetModel() == nullptr || m_pCenter == nullptr || video == nullptr)
        return;
    video->gfxPushState();
    video->gfxEnableLighting(0);
    // The key's colour is drawn opaque; the alpha in m_Colour is not used here.
    video->gfxMaterialColor(TXMATCLR_AMBIENT, m_Colour.r, m_Colour.g, m_Colour.b, 1.0f);
    video->gfxMaterialColor(TXMATCLR_DIFFUSE, m_Colour.r, m_Colour.g, m_Colour.b, 1.0f);
    video->gfxLockRenderState(-1);
    video->gfxLockRenderMesh(TXPOLY_WIRE_TRIANGLES);
    video->gfxRenderModel(GetModel());
    video->gfxUnlockRenderMesh();
    video->gfxUnlockRenderState();
    video->gfxPopState();
    // Up to here the wire model is drawn wherever the checkpoint is visible; the line to the
    // marker and the marker's box appear only in the editor.
    if (GetEditorModule() == nullptr)
        return;
    video->gfxPushState();
    video->gfxEnableLighting(0);
    TXVtx3 line[2] = {};
    line[0].pos = GetCenter();
    line[1].pos = m_pCenter->GetCenter();
    for (TXVtx3& v : line)
    {
        v.normal = VTriple{0, 1, 0};
        v.color = Color4{0.7f, 0.95f, 1.0f, 1.0f};
    }
    video->gfxDrawPolygon(TXPOLY_LINES, 2, line);
    video->gfxPopState();
    m_pCenter->DrawBounds(0.7f, 0.95f, 1.0f);
}

int CTxCheckpoint::FindClosestPolygonByViewport(float x, float y, const VTriple& point, float projection[16],
                                                float view[16], float nearPlane, float farPlane,
                                                ZelFindPolyResult& result)
{
    CTxVideoModule* video = GetVideoModule();
    if (video == nullptr)
        return 0;
    float matrix[16];
    MatCopy(matrix, GetMatrix());
    int hit = 0;
    // Remembered for the marker test further down: with the camera model hit at 12, a marker at 9
    // takes over the name and one at 15 doesn't.
    float distance = 0.0f;
    if (GetModel() != nullptr &&
        video->gfxFindClosestPolygonByViewport(GetModel(), matrix, x, y, point, projection, view, nearPlane, farPlane,
                                               nullptr, result, 0) != 0)
    {
        result.subdivisionName = GetName();
        distance = result.distance;
        hit = 1;
    }
    if (m_pCenter != nullptr && m_pCenter->GetModel() != nullptr)
    {
        ZelFindPolyResult marker;
        // The marker is tested with the checkpoint's matrix, as the editor has always picked it.
        if (video->gfxFindClosestPolygonByViewport(m_pCenter->GetModel(), matrix, x, y, point, projection, view,
                                                   nearPlane, farPlane, nullptr, marker, 0) != 0 &&
            (hit == 0 || marker.distance < distance))
            result.subdivisionName = m_pCenter->GetName();
    }
    return hit;
}
