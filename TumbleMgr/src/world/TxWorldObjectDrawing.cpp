// A world object's drawing (its model part, the highlight, the bounds box and its faces in
// colours for debugging), its editor hooks, and the operations on its model part.
#include <cstdint>
#include <initializer_list>

#include "TxBasicDominoSet.h"
#include "TxVideoModule.h"
#include "TxVolume.h"
#include "TxWorldObject.h"
#include "zelVFace.h"
#include "zelVModel.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List_Partition.h"

namespace
{

// The bounds box is drawn this much outside the bounds on every side.
constexpr float kBoundsMargin = 0.5f;
// Corners 0-3 at the low z, 4-7 the same at the high z; each edge is a pair of corners.
constexpr unsigned short kBoundsEdges[24] = {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4, 0, 4, 1, 5, 2, 6, 3, 7};
// Render-state mask that locks every state.
constexpr int kLockAllStates = -1;

} // namespace

// The model can hold more than this object, so the name picks out the part to draw. DrawHighlight
// draws through here too, so a hidden object shows no highlight either.
void CTxWorldObject::Render()
{
    if (m_pModel != nullptr && m_bVisible && m_pVideoModule != nullptr)
        m_pVideoModule->gfxRenderModelSubdivision(m_pModel, GetName());
}

// Draws the object once more in a single blended colour. The states are set first, then locked, so
// that the part's own materials cannot replace them while Render runs.
void CTxWorldObject::DrawHighlight(const Color4& colour)
{
    CTxVideoModule* video = m_pVideoModule;
    if (video == nullptr)
        return;
    video->gfxPushState();
    // A domino keeps whatever lighting is in force; other objects are drawn unlit.
    if (!IsDomino())
        video->gfxEnableLighting(0);
    // The result is colour * a + background * (1 - a): an alpha of 0.25 gives a quarter highlight
    // and three quarters of what was there.
    video->gfxSrcBlendFunc(TXBLEND_SRC_ALPHA);
    video->gfxDstBlendFunc(TXBLEND_INV_SRC_ALPHA);
    video->gfxDepthFunc(TXDEPTH_OFF);
    for (ETXMaterialClrType which : {TXMATCLR_AMBIENT, TXMATCLR_DIFFUSE, TXMATCLR_SPECULAR})
        video->gfxMaterialColor(which, colour.r, colour.g, colour.b, colour.a);
    video->gfxLockRenderState(kLockAllStates);
    Render();
    // Unlocked before the pop, so that the states are free to change when the saved ones come
    // back.
    video->gfxUnlockRenderState();
    video->gfxPopState();
}

// Draws the stored bounds as they stand, without recalculating them, as a wire box of 12 edges.
void CTxWorldObject::DrawBounds(float r, float g, float b)
{
    if (m_pVideoModule == nullptr)
        return;
    // With x bounds of 2 and 5, the box runs from 1.5 to 5.5.
    const VTriple lo{m_BoundsMin.x - kBoundsMargin, m_BoundsMin.y - kBoundsMargin, m_BoundsMin.z - kBoundsMargin};
    const VTriple hi{m_BoundsMax.x + kBoundsMargin, m_BoundsMax.y + kBoundsMargin, m_BoundsMax.z + kBoundsMargin};
    // Read together, xs and ys walk round the rectangle: (lo, lo), (lo, hi), (hi, hi), (hi, lo).
    // The edge table needs this order, as another one would turn some sides into diagonals. Corner
    // 6 takes entry 6 % 4 = 2 and the high z, so it is the corner where all three are high.
    const float xs[4] = {lo.x, lo.x, hi.x, hi.x};
    const float ys[4] = {lo.y, hi.y, hi.y, lo.y};
    TXVtx3 corners[8];
    for (int i = 0; i < 8; ++i)
        corners[i] =
            TXVtx3{{xs[i % 4], ys[i % 4], i < 4 ? lo.z : hi.z}, {0.0f, 0.0f, -1.0f}, 0.0f, 0.0f, {r, g, b, 1.0f}};
    m_pVideoModule->gfxPushState();
    m_pVideoModule->gfxEnableLighting(0);
    m_pVideoModule->gfxDrawPolygon(TXPOLY_LINES, 8, corners, 24, kBoundsEdges);
    m_pVideoModule->gfxPopState();
}

void CTxWorldObject::DrawCollisionFaces()
{
    for (std::int32_t i = 0; i < GetPhysicsVolumeCount(); ++i)
        if (CTxVolume* volume = GetPhysicsVolume(i))
            volume->Render();
}

// Draws the faces of the object's own part one by one, each in a flat opaque colour, so that
// neighbouring faces can be told apart.
void CTxWorldObject::DrawAllFaces()
{
    CZelVSubdivisionInfo* part = GetOwnSubdivision();
    if (part == nullptr || m_pVideoModule == nullptr)
        return;
    // The object's address, as a signed 32-bit number, spreads the faces' colours.
    const std::int32_t seed = static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(this));
    for (ZELDWORD p = 0; p < part->GetPartitionCount(); ++p)
    {
        CZelVVtx3List_Partition* partition = part->GetPartition(p);
        if (partition == nullptr)
            continue;
        // Must come before the faces are counted and read, since the loop below walks the list
        // this call provides.
        partition->EnsureFaceList(part->GetOptimizeFaces());
        for (ZELDWORD j = 0; j < partition->GetFaceCount(); ++j)
        {
            const CZelVFace* face = partition->GetFace(j);
            if (face == nullptr || face->GetIndexCount() < 3)
                continue;
            // The product is taken in 64 bits because seed * j can overflow a signed 32-bit
            // number. Face 0 always gives 0, and j restarts in each partition, so equal face
            // numbers share a colour across partitions.
            const std::int64_t c = static_cast<std::int64_t>(seed) * static_cast<std::int64_t>(j);
            // Each of the three low bytes of c gives one channel between 0.5 and just under 1,
            // which keeps the colours light: byte 0 gives 0.5, 128 gives 0.75 and 255 about 0.998.
            const Color4 colour{static_cast<float>(c & 0xFF) / 512.0f + 0.5f,
                                static_cast<float>((c >> 8) & 0xFF) / 512.0f + 0.5f,
                                static_cast<float>((c >> 16) & 0xFF) / 512.0f + 0.5f, 1.0f};
            // A fan over the corners: (0, i + 1, i + 2).
            for (ZELDWORD i = 0; i + 2 < face->GetIndexCount(); ++i)
            {
                // A face of five corners gives (0, 1, 2), (0, 2, 3) and (0, 3, 4). The fan covers
                // the face exactly only when it is convex.
                const ZELDWORD fan[3] = {0, i + 1, i + 2};
                TXVtx3 triangle[3];
                for (int k = 0; k < 3; ++k)
                    triangle[k] = TXVtx3{face->GetVertex(fan[k]), {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, colour};
                m_pVideoModule->gfxDrawPolygon(TXPOLY_TRIANGLES, 3, triangle);
            }
        }
    }
}

// Only an object whose hint is exactly TX_HINT_WORLD_OBJECT has its part freed from the level's
// model; the deselection happens for every kind.
void CTxWorldObject::Editor_OnDelete()
{
    if (GetHint() == TX_HINT_WORLD_OBJECT && m_pSet != nullptr && m_pSet->GetModel() != nullptr)
        m_pSet->GetModel()->FreeModelSubdivision(GetName());
    Select(0);
}

void CTxWorldObject::Editor_OnUndelete()
{
    Select(0);
}

// The part's own flag is changed only on request and only when the object draws from the level's
// model. m_bVisible is set in every case, and it is what Render checks.
void CTxWorldObject::SetVisible(int visible, int updateModel)
{
    if (updateModel && m_pSet != nullptr && m_pModel != nullptr && m_pModel == m_pSet->GetModel())
        if (CZelVSubdivisionInfo* part = GetOwnSubdivision())
            part->SetVisible(visible);
    m_bVisible = visible;
}

// The flag is held per partition, so it is written to each one, but only in the level's model. An
// object with another model just records the value.
void CTxWorldObject::SetAllowRayCollisions(int allow)
{
    if (m_pSet != nullptr && m_pModel != nullptr && m_pModel == m_pSet->GetModel())
        if (CZelVSubdivisionInfo* part = GetOwnSubdivision())
            for (ZELDWORD i = 0; i < part->GetPartitionCount(); ++i)
                if (CZelVVtx3List_Partition* partition = part->GetPartition(i))
                    partition->SetAllowRayCollisions(allow);
    m_bAllowRayCollisions = allow;
}

int CTxWorldObject::RemoveAllPolygons()
{
    // The object's collision volumes go with the physics volumes of the physics bridge.
    if (m_pModel != nullptr)
        m_pModel->Delete(GetName());
    return 0;
}

// The search is limited to the part with this object's name. Without a model or video module it
// returns 0 and leaves result untouched.
int CTxWorldObject::FindClosestPolygon(VTriple& start, VTriple& end, ZelFindPolyResult& result)
{
    if (m_pModel == nullptr || m_pVideoModule == nullptr)
        return 0;
    return m_pVideoModule->gfxFindClosestPolygon(m_pModel, nullptr, start, end, GetName(), result, 0);
}

void CTxWorldObject::ExpandVertexLists()
{
    if (m_pModel != nullptr)
        m_pModel->ExpandVertexLists(GetName());
}

void CTxWorldObject::CollapseVertexLists()
{
    if (m_pModel != nullptr)
        m_pModel->CollapseVertexLists(GetName());
}

// The type is cast without a range check, so the caller must pass a value of
// EZelSmoothNormalsType.
void CTxWorldObject::SmoothNormals(int type)
{
    if (m_pModel != nullptr)
        m_pModel->SmoothNormals(GetName(), static_cast<CZelVModel::EZelSmoothNormalsType>(type));
}

void CTxWorldObject::FlattenNormals()
{
    if (m_pModel != nullptr)
        m_pModel->FlattenNormals(GetName());
}

void CTxWorldObject::FlipNormals()
{
    if (m_pModel != nullptr)
        m_pModel->FlipNormals(GetName());
}
