// A domino's geometry in the level's shared domino model: placing its box into a new slot,
// moving its 16 vertices and normals with its matrix (from the box kept in its own frame),
// hiding, keeping the slot across a simulation and a rollback, and drawing a domino by itself.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "TxBasicDominoSet.h"
#include "TxDomino.h"
#include "TxDominoGeometry.h"
#include "TxMatrix.h"
#include "TxPhysicsModule.h"
#include "TxWorldHistory.h"
#include "zelVModel.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"

namespace
{

constexpr ZELDWORD kVertices = 16;
constexpr ZELDWORD kIndices = 36;
constexpr float kLift = 0.01f;

// The caller owns the returned array. Without a source it is filled with zeros.
VTriple* NewTriples(const VTriple* from)
{
    auto* out = new VTriple[kVertices];
    if (from != nullptr)
        std::memcpy(out, from, sizeof(VTriple) * kVertices);
    else
        std::memset(static_cast<void*>(out), 0, sizeof(VTriple) * kVertices);
    return out;
}

// The normals' matrix: the transpose of m without its translation.
void NormalMatrix(const float m[16], float out[16])
{
    float plain[16];
    MatCopy(plain, m);
    // Both groups are cleared because the transpose swaps them: anything left in 3, 7 or 11 would
    // come out as a translation.
    plain[3] = plain[7] = plain[11] = 0.0f;
    plain[12] = plain[13] = plain[14] = 0.0f;
    MatTranspose(plain, out);
}

VTriple Normalised(VTriple v)
{
    VecNormalize(v);
    return v;
}

} // namespace

// Normals share the slot number of the vertices. The base check returns null when the domino's
// pointers belong to another array than the level's present one, where the slot number would pick
// the wrong normals.
VTriple* CTxDomino::SlotNormals() const
{
    CTxBasicDominoSet* set = GetWorld();
    CZelVVtx3List* list = set != nullptr ? set->GetDominoVertexList() : nullptr;
    const std::int32_t slot = GetVtxIndexGroup();
    if (list == nullptr || slot < 0 || list->GetNormalAry() == nullptr || m_pVertexBase != list->GetVtxAry())
        return nullptr;
    return list->GetNormalAry() + std::size_t(slot) * kVertices;
}

VDouble* CTxDomino::SlotTexCoords() const
{
    CTxBasicDominoSet* set = GetWorld();
    CZelVVtx3List* list = set != nullptr ? set->GetDominoVertexList() : nullptr;
    const std::int32_t slot = GetVtxIndexGroup();
    if (list == nullptr || slot < 0 || list->GetTexCoordAry() == nullptr || m_pVertexBase != list->GetVtxAry())
        return nullptr;
    return list->GetTexCoordAry() + std::size_t(slot) * kVertices;
}

// Appends a domino at the end of the shared lists and returns 1, or 0 if it could not be placed.
// The counts are raised before validation, so a refused domino has to be taken out again.
int CTxDomino::AddToWorldDominoModel(CTxBasicDominoSet* level, const float matrix[16], int validate)
{
    if (level == nullptr || matrix == nullptr)
        return 0;
    if (level->GetDominoModel() == nullptr)
        level->LoadEmptyDominoSet();
    if (level->GetDominoModel() == nullptr)
        return 0;
    // Room is made before the list's counts and array pointers are read, so what is read below
    // already reflects any growth.
    if (level->EnsureDominoModelCapacity(1) == 0)
    {
        Log(TX_MSG_ERROR, "Can't create domino at (%.02f, %.02f, %.02f); failed to allocate memory.", matrix[12],
            matrix[13], matrix[14]);
        return 0;
    }
    CZelVVtx3List* list = level->GetDominoVertexList();
    const ZELDWORD firstVertex = list->GetVtxCount();
    const ZELDWORD firstIndex = list->GetIdxCount();

    // The texture cell follows the dominoes the level holds before this one.
    TXVtx3 box[kVertices];
    ZELWORD indices[kIndices];
    TumbleMgr_FillDominoVertices(box, indices, static_cast<int>(level->GetDominoCount()));
    VTriple raised[kVertices];
    // The lift is applied in the box's own frame, before the matrix, so a tilted matrix tilts the
    // lift as well.
    for (ZELDWORD k = 0; k < kVertices; ++k)
        raised[k] = VTriple{box[k].pos.x, box[k].pos.y + kLift, box[k].pos.z};
    VTriple* positions = list->GetVtxAry() + firstVertex;
    MatTransformVertices(raised, positions, matrix, kVertices);
    for (ZELDWORD k = 0; k < kVertices; ++k)
    {
        list->GetNormalAry()[firstVertex + k] = box[k].normal;
        list->GetTexCoordAry()[firstVertex + k] = VDouble{box[k].u, box[k].v};
    }
    for (ZELDWORD k = 0; k < kIndices; ++k)
        list->GetIndices()[firstIndex + k] = static_cast<ZELWORD>(indices[k] + firstVertex);

    CZelVModel* model = level->GetDominoModel();
    CZelVVtx3List_Partition* first =
        model->GetFirstSubdivision() != nullptr ? model->GetFirstSubdivision()->GetPartition(0) : nullptr;
    // Remembered so that a refused placement can put the partition's end back.
    const ZELDWORD firstEnd = first != nullptr ? first->GetEnd() : 0;
    list->SetVtxCount(firstVertex + kVertices);
    list->SetIdxCount(firstIndex + kIndices);
    if (first != nullptr)
        first->SetEnd(firstIndex + kIndices);
    model->InvalidateBounds();
    // The slot must be set before the check below, which takes the ray's origin from these
    // vertices. Both are plain pointers into the level's arrays and hold only while those arrays
    // stay in place.
    m_pVertexBase = list->GetVtxAry();
    m_pVertices = positions;

    if (validate != 0 && level->GetDominoWorld() != nullptr)
    {
        ValidateAndClampToGround(validate);
        if (GetRestingObject() == nullptr)
        {
            Log(TX_MSG_ERROR,
                "Can't create domino at (%.02f, %.02f, %.02f); there is no level surface for it to rest on.",
                matrix[12], matrix[13], matrix[14]);
            // Lowering the counts frees the slot for the next domino; the data left beyond them is
            // simply overwritten then. Clearing the two pointers makes the domino slotless again.
            list->SetVtxCount(firstVertex);
            list->SetIdxCount(firstIndex);
            if (first != nullptr)
                first->SetEnd(firstEnd);
            model->InvalidateBounds();
            m_pVertexBase = nullptr;
            m_pVertices = nullptr;
            return 0;
        }
    }

    CalculateBounds();
    if (CTxPBody* body = GetPhysicsBody())
    {
        body->SetVertexList(reinterpret_cast<float*>(list->GetVtxAry()));
        body->SetVertexCount(kVertices);
        // The index list starts at this domino's own 36 indices, while the vertex list starts at
        // the shared base they refer to.
        body->SetIndexList(list->GetIndices() + firstIndex);
        body->SetIndexCount(kIndices);
    }
    return 1;
}

// Derives the box in its own frame from the vertices as they stand now. It does this once: with
// both copies present, or without a slot, it returns at once.
void CTxDomino::EnsureOriginalVertices()
{
    VTriple* vertices = GetVertices();
    if ((m_pOriginalVertices != nullptr && m_pOriginalNormals != nullptr) || vertices == nullptr)
        return;
    CalculateBounds();
    const VTriple f = GetForwardDirection();
    float frame[16];
    MatIdentity(frame);
    // The frame turns about the y axis only; f.y is not used. Forward (0, 0, 1) gives no turn, and
    // forward (1, 0, 0) makes the frame's z axis point along world x.
    frame[0] = f.z;
    frame[2] = -f.x;
    frame[8] = f.x;
    frame[10] = f.z;
    const VTriple centre = GetCenter();
    frame[12] = centre.x;
    frame[13] = centre.y;
    frame[14] = centre.z;
    // The domino's matrix is this frame from now on, so later matrices move the box from it.
    StoreMatrix(frame);
    if (m_pOriginalVertices == nullptr)
    {
        float inverse[16];
        MatInvert(frame, inverse);
        m_pOriginalVertices = NewTriples(nullptr);
        MatTransformVertices(vertices, m_pOriginalVertices, inverse, kVertices);
    }
    if (m_pOriginalNormals == nullptr)
    {
        float normals[16];
        // Normals go back to the frame by the inverse transpose of the inverse matrix, which is
        // just the transpose.
        NormalMatrix(frame, normals);
        m_pOriginalNormals = NewTriples(nullptr);
        if (const VTriple* slot = SlotNormals())
            MatTransformVertices(slot, m_pOriginalNormals, normals, kVertices);
    }
}

// The box is placed from its original each time, so rounding does not pile up over many moves. A
// hidden domino moves in its hidden copy, which keeps the slot zeroed and shows the new place once
// it is made visible.
void CTxDomino::PlaceVertices(const float world[16])
{
    if (m_pVertices == nullptr || m_pOriginalVertices == nullptr)
        return;
    VTriple* target = m_pHidden != nullptr ? m_pHidden : m_pVertices;
    MatTransformVertices(m_pOriginalVertices, target, world, kVertices);
}

// Stores the given matrix as the local one, while the vertices, normals and physics body follow
// the world matrix made from it. A domino without a slot is left to the base class.
void CTxDomino::SetMatrix(const float m[16], int updatePhysics)
{
    if (m == nullptr)
        return;
    // One NaN or infinity would spread to the vertices and bounds, so the whole matrix is refused
    // and the old pose stays.
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m[i]))
            return;
    if (m_pVertices == nullptr)
    {
        CTxWorldObject::SetMatrix(m, updatePhysics);
        return;
    }
    // Must come before StoreMatrix(m), because it may store its own frame and would overwrite the
    // new matrix.
    EnsureOriginalVertices();
    float world[16];
    GetWorldMatrix(m, world);
    if (updatePhysics != 0)
        if (CTxPBody* body = GetPhysicsBody())
            body->SetMatrix(world);
    StoreMatrix(m);
    PlaceVertices(world);
    if (VTriple* normals = SlotNormals(); normals != nullptr && m_pOriginalNormals != nullptr)
    {
        float inverse[16];
        float normalMatrix[16];
        MatInvert(world, inverse);
        // Normals need the inverse transpose to stay perpendicular to their faces: a scale of 2
        // along x scales a normal's x by 1/2. The translation is then cleared, as directions do
        // not shift.
        MatTranspose(inverse, normalMatrix);
        normalMatrix[12] = normalMatrix[13] = normalMatrix[14] = 0.0f;
        normalMatrix[3] = normalMatrix[7] = normalMatrix[11] = 0.0f;
        normalMatrix[15] = 1.0f;
        MatTransformVertices(m_pOriginalNormals, normals, normalMatrix, kVertices);
    }
    if (m_pPartition != nullptr)
    {
        // With updatePhysics 0, as in physics steps, the faces are only marked stale, which spares
        // rebuilding them at every step.
        m_bStaleFaces = 1;
        // Moved for good: the level's next domino search brings the faces here (a domino of no
        // level has no search to wait for).
        if (CTxBasicDominoSet* set = GetWorld(); updatePhysics != 0 && set != nullptr)
            set->NoteStalePickFaces();
        else if (updatePhysics != 0)
            RefreshPickFaces();
    }
    // Only the bounds of the domino's own subdivision are dropped if it is known; otherwise those
    // of the whole model.
    if (m_pPartition != nullptr && m_pPartition->GetSubInfo() != nullptr)
        m_pPartition->GetSubInfo()->InvalidateBounds();
    else if (CTxBasicDominoSet* set = GetWorld(); set != nullptr && set->GetDominoModel() != nullptr)
        set->GetDominoModel()->InvalidateBounds();
    CalculateBounds();
    TrackSimOrientation();
    // A domino moving during a run may cut a beam or leave it: the beams are traced again at the
    // end of the step.
    if (CTxBasicDominoSet* set = GetWorld();
        set != nullptr && GetLaserBehavior() != TX_LASER_TRANSPARENT && set->IsSimulationRunning() != 0)
        set->SetRecalculateLaserPathFlag();
}

// Rebuilds the faces only if a move marked them stale. Without a partition the mark stays set for
// a later call.
void CTxDomino::RefreshPickFaces()
{
    if (m_bStaleFaces == 0 || m_pPartition == nullptr)
        return;
    BuildDominoFaceList(m_pPartition, this);
    m_bStaleFaces = 0;
}

void CTxDomino::Transform(const float t[16], int updatePhysics)
{
    if (t == nullptr)
        return;
    // Must run before GetMatrix() is read: its first run replaces the stored matrix with the frame
    // the box was taken from, and t has to be applied to that one.
    EnsureOriginalVertices();
    float next[16];
    MatMultiply(GetMatrix(), t, next);
    SetMatrix(next, updatePhysics);
}

// Takes the second matrix as a world pose and turns it local, since SetMatrix makes it a world
// matrix again. If that conversion fails, the domino stays where it is.
void CTxDomino::SyncWithPhysicsMatrix(const float*, const float b1[16])
{
    if (b1 == nullptr)
        return;
    float local[16];
    if (GetLocalMatrix(b1, local) == 0)
        return;
    // The 0 keeps the pose from being written back to the body.
    SetMatrix(local, 0);
}

// Uses the slot's vertices, then the private ones of a copy, and the base class's bounds if there
// are neither.
void CTxDomino::CalculateBounds()
{
    const VTriple* vertices = GetVertices();
    if (vertices == nullptr)
        vertices = m_pPrivateVertices;
    if (vertices == nullptr)
    {
        CTxWorldObject::CalculateBounds();
        return;
    }
    VTriple minimum = vertices[0];
    VTriple maximum = vertices[0];
    for (ZELDWORD i = 1; i < kVertices; ++i)
    {
        const VTriple& p = vertices[i];
        minimum = VTriple{std::min(minimum.x, p.x), std::min(minimum.y, p.y), std::min(minimum.z, p.z)};
        maximum = VTriple{std::max(maximum.x, p.x), std::max(maximum.y, p.y), std::max(maximum.z, p.z)};
    }
    SetBounds(minimum, maximum);
}

// The cross product of two box edges depends on the vertex order. With v0 at (0, 1, 0), v1 at (1,
// 1, 0) and v2 at the origin, (0, -1, 0) x (1, 0, 0) gives (0, 0, 1).
VTriple CTxDomino::GetForwardDirection()
{
    const VTriple* v = GetVertices();
    if (v == nullptr)
        v = m_pPrivateVertices;
    if (v == nullptr)
        return CTxWorldObject::GetForwardDirection();
    return VecCross(Normalised(VecSubtract(v[2], v[0])), Normalised(VecSubtract(v[1], v[0])));
}

VTriple CTxDomino::GetUpDirection()
{
    const VTriple* v = GetVertices();
    if (v == nullptr)
        v = m_pPrivateVertices;
    if (v == nullptr)
        return CTxWorldObject::GetUpDirection();
    return Normalised(VecSubtract(v[0], v[2]));
}

void CTxDomino::SetVisible(int visible, int updateModel)
{
    CTxWorldObject::SetVisible(visible, 0);
    if (updateModel == 0 || m_pVertices == nullptr)
        return;
    if (visible == 0)
    {
        // A domino hidden twice keeps the copy of its first hiding.
        if (m_pHidden == nullptr)
        {
            m_pHidden = NewTriples(m_pVertices);
            // Collapsing all 16 vertices to one point leaves triangles without area, so nothing
            // shows, while the slot and its indices stay in place and other dominoes keep their
            // numbers.
            std::memset(static_cast<void*>(m_pVertices), 0, sizeof(VTriple) * kVertices);
        }
    }
    else if (m_pHidden != nullptr)
    {
        // The hidden copy has followed any moves made meanwhile, so the domino reappears at its
        // present place.
        std::memcpy(m_pVertices, m_pHidden, sizeof(VTriple) * kVertices);
        delete[] m_pHidden;
        m_pHidden = nullptr;
    }
}

void CTxDomino::RememberPreSimulationState()
{
    // Comes first so that the matrix in force when the base class remembers its state is the one
    // the box is measured from.
    EnsureOriginalVertices();
    CTxWorldObject::RememberPreSimulationState();
    CTxBasicDominoSet* set = GetWorld();
    // Vertices are taken only at time zero, so a call later in a run does not replace the starting
    // pose.
    if (set == nullptr || set->GetElapsedTime() != 0.0f || GetVertices() == nullptr)
        return;
    delete[] m_pPreSimVertices;
    m_pPreSimVertices = NewTriples(GetVertices());
    delete[] m_pPreSimNormals;
    m_pPreSimNormals = nullptr;
    if (const VTriple* normals = SlotNormals())
        m_pPreSimNormals = NewTriples(normals);
}

// Writes back the saved vertices and normals exactly instead of recomputing them from a matrix.
// The copies are then freed, so a second call leaves the geometry alone.
void CTxDomino::RecallPreSimulationState()
{
    CTxWorldObject::RecallPreSimulationState();
    if (m_pPreSimVertices != nullptr)
    {
        if (VTriple* target = GetVertices())
            std::memcpy(target, m_pPreSimVertices, sizeof(VTriple) * kVertices);
        delete[] m_pPreSimVertices;
        m_pPreSimVertices = nullptr;
        // Faces a beam brought to the falling domino go back with it.
        m_bStaleFaces = 1;
        RefreshPickFaces();
    }
    if (m_pPreSimNormals != nullptr)
    {
        if (VTriple* normals = SlotNormals())
            std::memcpy(normals, m_pPreSimNormals, sizeof(VTriple) * kVertices);
        delete[] m_pPreSimNormals;
        m_pPreSimNormals = nullptr;
    }
}

// Returns the time on success and -1 if there is no track or it cannot roll back. Only the stored
// matrix and the vertices are set here; normals, bounds and the physics body are not touched.
float CTxDomino::RollbackTo(float time)
{
    CTxOrientationTrack* track = GetOrientationTrack();
    if (track == nullptr)
        return -1.0f;
    float stamped[16];
    if (track->Rollback(time, stamped) <= -1.0f)
        return -1.0f;
    StoreMatrix(stamped);
    float world[16];
    GetWorldMatrix(stamped, world);
    PlaceVertices(world);
    if (m_pPartition != nullptr)
        m_bStaleFaces = 1;
    return time;
}

void CTxDomino::Render()
{
    CTxVideoModule* video = GetVideoModule();
    if (video == nullptr || GetVisible() == 0)
        return;
    const VTriple* positions = nullptr;
    const VTriple* normals = nullptr;
    const VDouble* texCoords = nullptr;
    // A domino in a level draws from its slot; one without, such as a fresh copy, draws from its
    // private arrays. If any of the three arrays is missing, nothing is drawn.
    if (GetWorld() != nullptr && m_pVertices != nullptr)
    {
        positions = GetVertices();
        normals = SlotNormals();
        texCoords = SlotTexCoords();
    }
    else
    {
        positions = m_pPrivateVertices;
        normals = m_pPrivateNormals;
        texCoords = m_pPrivateTexCoords;
    }
    if (positions == nullptr || normals == nullptr || texCoords == nullptr)
        return;
    TXVtx3 box[kVertices];
    ZELWORD indices[kIndices];
    // Called for the indices, which count from 0 as the draw call needs; the loop below replaces
    // the positions, normals, texture coordinates and colours.
    TumbleMgr_FillDominoVertices(box, indices, 0);
    for (ZELDWORD k = 0; k < kVertices; ++k)
    {
        box[k].pos = positions[k];
        box[k].normal = normals[k];
        box[k].u = texCoords[k].x;
        box[k].v = texCoords[k].y;
        box[k].color = Color4{1.0f, 1.0f, 1.0f, 1.0f};
    }
    video->gfxMaterial(video->gfxGetMaterial("DOMINO"));
    video->gfxDrawPolygon(TXPOLY_TRIANGLES, static_cast<std::int32_t>(kVertices), box,
                          static_cast<std::int32_t>(kIndices), indices);
}
