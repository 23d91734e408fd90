// The render context's frames: per-draw states, the pass trees they key, queueing of models and
// polygons, and the flush to the driver in its fixed pass order.
#include <unistd.h>

#include <cstring>

#include "zelCheck.h"
#include "zelConfig.h"
#include "zelConsole.h"
#include "zelContigMemMgr.h"
#include "zelFixedMemMgr.h"
#include "zelString.h"
#include "zelTime.h"
#include "zelVContext.h"
#include "zelVFace.h"
#include "zelVFixedStateNode.h"
#include "zelVFont.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVPass1Node.h"
#include "zelVPass2Node.h"
#include "zelVPass2Tree.h"
#include "zelVPass3Node.h"
#include "zelVPassAVL.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"
#include "zelVideoEngine.h"
#include "zelVideoPools.h"

using namespace zelVideoNamespace;

namespace
{

// First index into m_VertexPools. The order must match the element sizes the constructor uses, 12,
// 12, 8, 16 and 2 bytes, and kIndices must stay last because GetVertexPool takes it as the upper
// bound.
enum EVertexPoolKind
{
    kPositions = 0,
    kNormals = 1,
    kTexCoords = 2,
    kColours = 3,
    kIndices = 4,
};

Color4 Modulate(const Color4& a, const Color4& b)
{
    return Color4{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Swaps front and back; other values, such as no culling, pass through unchanged.
ECullState MirrorCull(ECullState cull)
{
    if (cull == ZEL_CULL_FRONT)
        return ZEL_CULL_BACK;
    if (cull == ZEL_CULL_BACK)
        return ZEL_CULL_FRONT;
    return cull;
}

// Extends one array of a list by count elements of the pool. The array is the pool's most recent
// allocation, so when the pool doubled by copying, the array moved by the distance its storage
// moved.
template <class T>
T* ExtendPoolArray(CZelContigMemMgr* pool, T* current, long count, int newList)
{
    // A new list takes the returned block as its array. Extending ignores that address, since the
    // new elements directly follow the old ones.
    if (newList)
        return static_cast<T*>(pool->AllocateMultiple(int(count)));
    // The base must be read before allocating, because growth may move the storage and only the
    // difference shows by how much.
    auto* before = static_cast<unsigned char*>(pool->GetBase());
    // On failure the list keeps its old array, which has neither moved nor grown.
    if (pool->AllocateMultiple(int(count)) == nullptr)
        return current;
    auto* after = static_cast<unsigned char*>(pool->GetBase());
    if (after == before || current == nullptr)
        return current;
    // Keeps the offset from the base: if the base goes from 0x1000 to 0x5000, an array at 0x1100
    // is found again at 0x5100.
    return reinterpret_cast<T*>(after + (reinterpret_cast<unsigned char*>(current) - before));
}

// Whether two per-draw states draw identically (colours compared as their bytes).
bool SameDrawState(const CZelVStateNode& a, const CZelVStateNode& b)
{
    // Comparing bytes makes 0.0 and -0.0 different. That errs on the harmless side: the draws
    // merely get separate per-draw states.
    const Color4 ca[3] = {a.GetAmbient(), a.GetDiffuse(), a.GetSpecular()};
    const Color4 cb[3] = {b.GetAmbient(), b.GetDiffuse(), b.GetSpecular()};
    return a.GetLighting() == b.GetLighting() && a.GetCull() == b.GetCull() && a.GetDepth() == b.GetDepth() &&
           a.GetSrcBlend() == b.GetSrcBlend() && a.GetDstBlend() == b.GetDstBlend() &&
           a.GetMaterial() == b.GetMaterial() && std::memcmp(ca, cb, sizeof(ca)) == 0;
}

int ListHasVertices(const CZelVVtx3List* list)
{
    // Vertices may sit in a vertex heap or in a plain array; either is enough.
    return list != nullptr && (list->GetVertexHeap() != nullptr || list->GetVtxAry() != nullptr) ? 1 : 0;
}

} // namespace

// Converts one frame's duration in milliseconds into frames per second, rounded down: 16 ms gives
// 62, and more than a second gives 0. A clock that stood still or went back yields
// kFrameRateUnmeasurable, which also avoids dividing by zero.
unsigned CZelVContext::ComputeFrameRate(uint64_t start, uint64_t now)
{
    const uint64_t elapsed = now > start ? now - start : 0;
    if (elapsed == 0)
        return kFrameRateUnmeasurable;
    return unsigned(1000 / elapsed);
}

CZelString CZelVContext::GetFrameInfoPath()
{
    // The system folder when it can be written, else the user folder (the rule for logs).
    CZelString folder = zelGetSysPath();
    // An empty system path is caught first, so access is asked only about a real folder.
    if (folder.IsEmpty() || ::access(folder.GetString(), W_OK) != 0)
        folder = zelGetUserPath();
    folder += "frameinfo.txt";
    return folder;
}

void CZelVContext::LogFrameInfoString(const CZelString& text)
{
    zelTraceToDiskStd(GetFrameInfoPath().GetString(), text.GetString());
}

// ---- Frames --------------------------------------------------------------------------------------

void CZelVContext::BeginRender()
{
    ZEL_CHECK(AssertInValidThread(), "CZelVContext::BeginRender: draw only on the thread that created the context");
    // The render control is not re-entrant: a second BeginRender of the same frame must not wait
    // for itself.
    if (!m_bHoldsRenderControl && m_pEngine != nullptr)
    {
        m_pEngine->GetRenderControl(__FILE__, __LINE__);
        m_bHoldsRenderControl = 1;
    }
    // Taken after the render control is obtained, so time spent waiting for it does not count
    // towards the frame rate.
    m_nFrameStart = zelGetTimeElapsed();
    // Done while the render control is held and before the caller queues draws that may use those
    // materials.
    if (m_pEngine != nullptr)
        m_pEngine->BindUnboundMaterials(this);
    m_bFrameInProgress = 1;
}

// The device handle is ignored; both forms end the frame identically.
void CZelVContext::EndRender(ZELHDC)
{
    EndRender();
}

void CZelVContext::EndRender()
{
    ZEL_CHECK(AssertInValidThread(), "CZelVContext::EndRender: draw only on the thread that created the context");
    // Draw first, clear second: the passes read the nodes, lists and pools that ClearRenderData
    // empties.
    FlushToDevice("EndRender");
    ClearRenderData();
    // Frame info logging covers a single frame, and is switched off only after the flush above has
    // written its line.
    if (m_eDebugState == ZEL_VDEBUG_FRAMEINFO)
        m_eDebugState = ZEL_VDEBUG_NONE;
    ResetMatrices();
    m_bFrameInProgress = 0;
    if (m_bHoldsRenderControl)
    {
        // This flag is set only when BeginRender had an engine, so m_pEngine needs no test here.
        // Clearing it keeps the destructor from releasing the control a second time.
        m_bHoldsRenderControl = 0;
        m_pEngine->ReleaseRenderControl();
    }
    m_nFrameRate = ComputeFrameRate(m_nFrameStart, zelGetTimeElapsed());
}

// Abandons the frame: the queue is thrown away undrawn and the frame rate keeps its last value.
// The locks are ended explicitly because FlushToDevice, which normally does so, is not called.
void CZelVContext::CancelRender()
{
    UnlockRenderState();
    UnlockRenderMesh();
    ClearRenderData();
    m_bFrameInProgress = 0;
    if (m_bHoldsRenderControl)
    {
        m_bHoldsRenderControl = 0;
        m_pEngine->ReleaseRenderControl();
    }
}

// Draws and empties the queue in the middle of a frame. The frame stays open and the render
// control is kept, so drawing can go on afterwards, for instance under a new fog setting.
void CZelVContext::Flush(const char* reason)
{
    ZEL_CHECK(AssertInValidThread(), "CZelVContext::Flush: draw only on the thread that created the context");
    FlushToDevice(reason);
    ClearRenderData();
}

// Sends the queue to the driver but does not empty it, so a caller must follow with
// ClearRenderData or the same draws would remain queued. The reason is used only for the log; null
// is written as unspecified.
void CZelVContext::FlushToDevice(const char* reason)
{
    if (m_eDebugState == ZEL_VDEBUG_FRAMEINFO)
    {
        CZelString line("* DEVICE FLUSH REQUESTED: ");
        line += CZelString(reason != nullptr ? reason : "<unspecified>");
        LogFrameInfoString(line);
    }
    // Read once, so that the start and the end of the measurement agree even if statistics are
    // switched during the flush.
    const bool timed = m_Statistics.IsEnabled() != 0;
    const uint64_t started = timed ? zelGetTimeElapsed() : 0;

    // Locks never outlive a flush.
    UnlockRenderState();
    UnlockRenderMesh();

    // The mirror views come before the main passes, whose materials show them. They are rendered
    // only if a material queued since the last clear asked for one.
    if (m_pEngine != nullptr && m_pEngine->GetUpdateMirrorsEnabled())
    {
        // The driver sets the rendering flags while it draws a mirror view, which keeps the
        // mirror passes from recursing.
        if (m_bEnvMirrorWanted && !IsRenderingMirror())
            RenderEnvMirrorTextureCube();
        if (m_bPerfectMirrorWanted && !IsRenderingMirror())
            RenderPerfectMirror();
    }
    if (m_eShadowMode == ZEL_SHADOW_SOFT)
        PrepareSoftShadows();

    // Opaque geometry goes first because blending needs the finished colours beneath it. The first
    // shadow tree follows it, then the blended geometry, then the second shadow tree. This and the
    // blended tree are created on demand and may be null, while the shadow trees exist from
    // construction on.
    if (m_pOpaqueTree != nullptr)
    {
        m_pOpaqueTree->Render();
        PostPassCleanup();
    }
    m_pShadowTree1->Render();
    PostPassCleanup();
    if (m_pBlendedTree != nullptr)
    {
        m_pBlendedTree->Render();
        PostPassCleanup();
    }
    m_pShadowTree2->Render();
    PostPassCleanup();

    // The per-draw node last loaded goes with the frame's pools; keep its values.
    if (m_pDeviceState != nullptr && m_pDeviceState != &m_DeviceStateNode)
    {
        // Copied field by field, since the embedded node keeps its material uncounted.
        m_DeviceStateNode.SetAmbient(m_pDeviceState->GetAmbient());
        m_DeviceStateNode.SetDiffuse(m_pDeviceState->GetDiffuse());
        m_DeviceStateNode.SetSpecular(m_pDeviceState->GetSpecular());
        m_DeviceStateNode.SetLighting(m_pDeviceState->GetLighting());
        m_DeviceStateNode.SetCull(m_pDeviceState->GetCull());
        m_DeviceStateNode.SetDepth(m_pDeviceState->GetDepth());
        m_DeviceStateNode.SetSrcBlend(m_pDeviceState->GetSrcBlend());
        m_DeviceStateNode.SetDstBlend(m_pDeviceState->GetDstBlend());
        m_DeviceStateNode.SetMaterial(m_pDeviceState->GetMaterial());
    }
    // Must happen before ClearRenderData empties the frame pools, or the pointer would be left on
    // a node that is gone.
    m_pDeviceState = &m_DeviceStateNode;

    if (timed)
        m_Statistics.AddDeviceWriteDuration(int64_t(zelGetTimeElapsed() - started));
}

// Returns the context to an empty queue while keeping the pass nodes and pools for reuse. Pointers
// into the frame pools are dropped or rebuilt after those pools are emptied, so the order of the
// steps matters.
void CZelVContext::ClearRenderData()
{
    m_pRenderMatrixPool->FreeAll();
    m_pRenderTextureMatrixPool->FreeAll();
    // Only nodes handed out since the last clear need a reset. They stay in the pool, and setting
    // the counter to 0 below makes them available again.
    for (ZELDWORD i = 0; i < m_nPass1InUse; ++i)
        m_aPass1Pool[i]->Reset();
    for (ZELDWORD i = 0; i < m_nPass3InUse; ++i)
        m_aPass3Pool[i]->Reset();
    m_nPass1InUse = 0;
    m_nPass3InUse = 0;
    for (auto& kind : m_VertexPools)
        for (auto& pass : kind)
            for (const std::unique_ptr<CZelContigMemMgr>& pool : pass)
                pool->FreeAll();
    // Per-draw states, temporary lists, tree nodes and render arrays of the frame: gone at once.
    zelVideoEmptyFramePools();
    // The tree nodes lived in the frame pools, so the roots are dropped and the next draw starts
    // new trees.
    m_pOpaqueTree = nullptr;
    m_pBlendedTree = nullptr;

    // Has to follow the emptying of the pools, as this state is itself a per-draw node and would
    // otherwise vanish with the rest.
    m_pPolygonState = CalculateRasterizationState(ZEL_MESH_NONE, &m_CurrentState);
    // The state just made has no pass node yet. Marking everything changed makes the next
    // DrawPolygon compute a state and find a node for it.
    m_nChangedMask = ZEL_STATE_ALL;
    m_pPolygonOpaque = nullptr;
    m_pPolygonBlended = nullptr;
    // A run must not continue across a clear: its state is gone and its pass nodes may be handed
    // out again for another state.
    m_pRunState = nullptr;
    m_pRunOpaque = nullptr;
    m_pRunBlended = nullptr;
    m_pShadowTree1->GetNode()->Clear();
    m_pShadowTree2->GetNode()->Clear();
    // The active node is usually the tree's own, already cleared above, but SetActivePass2Node may
    // have put another in its place.
    if (m_pActivePass2 != nullptr)
        m_pActivePass2->Clear();
    if (m_pActivePass4 != nullptr)
        m_pActivePass4->Clear();
    m_bEnvMirrorWanted = 0;
    m_bPerfectMirrorWanted = 0;
}

// ---- Per-draw states ---------------------------------------------------------------------------

CZelVFixedStateNode* CZelVContext::CalculateModelState(const CZelVStateNode* modelState)
{
    // Belongs to the frame pools, so callers do not free it and must not keep it beyond the next
    // ClearRenderData.
    auto* draw = new CZelVFixedStateNode();
    // Without a model state the new node stands in as its own source, so unlocked groups simply
    // keep their default values.
    const CZelVStateNode& model = modelState != nullptr ? *modelState : static_cast<const CZelVStateNode&>(*draw);
    const CZelVStateNode& mine = m_CurrentState;
    const ZELDWORD locked = m_nLockMask;
    // The rule for each group is the same: if it is locked, the context's value wins, otherwise
    // the model's.
    draw->SetLighting((locked & ZEL_STATE_LIGHTING) ? mine.GetLighting() : model.GetLighting());
    draw->SetCull((locked & ZEL_STATE_CULL) ? mine.GetCull() : model.GetCull());
    draw->SetDepth((locked & ZEL_STATE_DEPTH) ? mine.GetDepth() : model.GetDepth());
    draw->SetSrcBlend((locked & ZEL_STATE_SRCBLEND) ? mine.GetSrcBlend() : model.GetSrcBlend());
    draw->SetDstBlend((locked & ZEL_STATE_DSTBLEND) ? mine.GetDstBlend() : model.GetDstBlend());
    // Chosen before the colours, which are multiplied by those of the material in use, locked or
    // not.
    CZelVMaterial* material = (locked & ZEL_STATE_MATERIAL) ? mine.GetMaterial() : model.GetMaterial();
    draw->SetMaterial(material);
    // Locked colours are taken as they are and not multiplied by the material's.
    if (locked & ZEL_STATE_COLORS)
    {
        draw->SetAmbient(mine.GetAmbient());
        draw->SetDiffuse(mine.GetDiffuse());
        draw->SetSpecular(mine.GetSpecular());
    }
    else if (material != nullptr)
    {
        // Component by component, alpha included: a model value of 0.5 and a material value of 0.8
        // give 0.4.
        draw->SetAmbient(Modulate(model.GetAmbient(), material->GetAmbientColor()));
        draw->SetDiffuse(Modulate(model.GetDiffuse(), material->GetDiffuseColor()));
        draw->SetSpecular(Modulate(model.GetSpecular(), material->GetSpecularColor()));
    }
    else
    {
        draw->SetAmbient(model.GetAmbient());
        draw->SetDiffuse(model.GetDiffuse());
        draw->SetSpecular(model.GetSpecular());
    }
    // A mirror image swaps the winding, hence which faces are the front.
    if (!m_bFrontFaceCCW)
        draw->SetCull(MirrorCull(draw->GetCull()));
    return draw;
}

// Used for polygons and text: copies the given state into a new per-draw node and applies the
// rules, leaving the source unchanged.
CZelVFixedStateNode* CZelVContext::CalculateRasterizationState(EZelMeshType meshType, const CZelVStateNode* state)
{
    auto* draw = new CZelVFixedStateNode(state);
    ApplyRasterizationRules(meshType, draw);
    return draw;
}

CZelVFixedStateNode* CZelVContext::CalculateModelDrawState(const CZelVStateNode* modelState)
{
    // CalculateRasterizationState (none, CalculateModelState (model state)) in one per-draw node.
    CZelVFixedStateNode* draw = CalculateModelState(modelState);
    ApplyRasterizationRules(ZEL_MESH_NONE, draw);
    // Lighting follows the context whether or not it is locked, overriding the model's value set
    // above.
    draw->SetLighting(m_CurrentState.GetLighting());
    return draw;
}

// The steps overwrite each other, so their order is their priority: blending for materials with
// transparent pixels first, then the locked groups, and the needs of text last.
void CZelVContext::ApplyRasterizationRules(EZelMeshType meshType, CZelVStateNode* draw)
{
    CZelVMaterial* material = draw->GetMaterial();
    // The material's transparent pixels need alpha blending even if the state has blending off.
    // This also moves the draw to the blended tree, unless a locked blend factor below restores
    // the old values.
    if (material != nullptr && material->GetZeroAlphaPelsTransparent())
    {
        draw->SetSrcBlend(ZEL_BLEND_SRC_ALPHA);
        draw->SetDstBlend(ZEL_BLEND_INV_SRC_ALPHA);
    }
    const ZELDWORD locked = m_nLockMask;
    if (locked & ZEL_STATE_COLORS)
    {
        draw->SetAmbient(m_CurrentState.GetAmbient());
        draw->SetDiffuse(m_CurrentState.GetDiffuse());
        draw->SetSpecular(m_CurrentState.GetSpecular());
    }
    if (locked & ZEL_STATE_SRCBLEND)
        draw->SetSrcBlend(m_CurrentState.GetSrcBlend());
    if (locked & ZEL_STATE_DSTBLEND)
        draw->SetDstBlend(m_CurrentState.GetDstBlend());
    if (locked & ZEL_STATE_MATERIAL)
        draw->SetMaterial(m_CurrentState.GetMaterial());
    if (meshType == ZEL_MESH_TEXT)
    {
        // Text uses the font's material even over a locked one; without a font it has none.
        draw->SetMaterial(m_pFont != nullptr ? m_pFont->GetMaterial() : nullptr);
        // Blending off meant that alpha had no effect. Since text is blended below, alpha is
        // raised to 1 to keep it solid; otherwise a leftover alpha of 0.3 would make it faint.
        if (draw->GetSrcBlend() == ZEL_BLEND_OFF || draw->GetDstBlend() == ZEL_BLEND_OFF)
        {
            Color4 ambient = draw->GetAmbient();
            Color4 diffuse = draw->GetDiffuse();
            Color4 specular = draw->GetSpecular();
            ambient.a = diffuse.a = specular.a = 1.0f;
            draw->SetAmbient(ambient);
            draw->SetDiffuse(diffuse);
            draw->SetSpecular(specular);
        }
        draw->SetSrcBlend(ZEL_BLEND_SRC_ALPHA);
        draw->SetDstBlend(ZEL_BLEND_INV_SRC_ALPHA);
    }
}

// One active blend factor is enough to count as blended. With the transparent depth mask set,
// everything is treated as opaque and goes into the opaque tree.
int CZelVContext::IsOpaqueState(const CZelVStateNode* state) const
{
    if (m_bTransparentDepthMask)
        return 1;
    return state->GetSrcBlend() == ZEL_BLEND_OFF && state->GetDstBlend() == ZEL_BLEND_OFF ? 1 : 0;
}

// Only raises requests. They add up over the queued draws, are honoured by FlushToDevice and are
// cleared by ClearRenderData.
void CZelVContext::NoteMirrorMaterial(const CZelVStateNode* state)
{
    const CZelVMaterial* material = state->GetMaterial();
    if (!m_bReflections || material == nullptr)
        return;
    if (material->GetMaterialMode() == ZEL_MATERIAL_MODE_ENV_MIRROR)
        m_bEnvMirrorWanted = 1;
    else if (material->GetMaterialMode() == ZEL_MATERIAL_MODE_PERFECT_MIRROR)
        m_bPerfectMirrorWanted = 1;
}

// Finds the pass node for a state or creates it, so that draws with equal keys collect in one
// node. The tree is passed by reference because an insertion can change its root, including the
// first one into an empty tree.
CZelVPass1Node* CZelVContext::EnsureRenderNode(PassTree1*& tree, CZelVFixedStateNode* state)
{
    if (state == nullptr)
        return nullptr;
    NoteMirrorMaterial(state);
    int grown = 0;
    CZelVPass1Node* value = nullptr;
    PassTree1* node = PassTree1::FindOrCreate(tree, grown, state, value);
    if (node == nullptr)
        return nullptr;
    // No value means that the key is new: it receives a pass node from the reusable pool. A known
    // key returns the node it already has.
    if (value == nullptr)
    {
        value = AllocatePass1RenderNode();
        node->SetValue(value);
    }
    return value;
}

// The same steps for the blended tree, with nodes from the other pool.
CZelVPass3Node* CZelVContext::EnsureRenderNode(PassTree3*& tree, CZelVFixedStateNode* state)
{
    if (state == nullptr)
        return nullptr;
    NoteMirrorMaterial(state);
    int grown = 0;
    CZelVPass3Node* value = nullptr;
    PassTree3* node = PassTree3::FindOrCreate(tree, grown, state, value);
    if (node == nullptr)
        return nullptr;
    if (value == nullptr)
    {
        value = AllocatePass3RenderNode();
        node->SetValue(value);
    }
    return value;
}

// Reuses a node from an earlier frame when one is left and otherwise adds one: with 3 nodes, all
// in use, a fourth is made and the counter goes to 4. The pool holds pointers, so its growth does
// not move nodes that trees already refer to.
CZelVPass1Node* CZelVContext::AllocatePass1RenderNode()
{
    if (m_nPass1InUse == m_aPass1Pool.size())
        m_aPass1Pool.push_back(std::make_unique<CZelVPass1Node>(this));
    return m_aPass1Pool[m_nPass1InUse++].get();
}

CZelVPass3Node* CZelVContext::AllocatePass3RenderNode()
{
    if (m_nPass3InUse == m_aPass3Pool.size())
        m_aPass3Pool.push_back(std::make_unique<CZelVPass3Node>(this));
    return m_aPass3Pool[m_nPass3InUse++].get();
}

// Hands back the old root so that a caller can collect draws in another tree for a while and then
// restore it.
CZelVContext::PassTree1* CZelVContext::SetActivePass1Tree(PassTree1* tree)
{
    PassTree1* previous = m_pOpaqueTree;
    m_pOpaqueTree = tree;
    return previous;
}

CZelVContext::PassTree3* CZelVContext::SetActivePass3Tree(PassTree3* tree)
{
    PassTree3* previous = m_pBlendedTree;
    m_pBlendedTree = tree;
    return previous;
}

// A null node turns off shadow queueing in CallMeshPartition altogether, including that for the
// pass 4 node.
CZelVPass2Node* CZelVContext::SetActivePass2Node(CZelVPass2Node* node)
{
    CZelVPass2Node* previous = m_pActivePass2;
    m_pActivePass2 = node;
    return previous;
}

CZelVPass2Node* CZelVContext::SetActivePass4Node(CZelVPass2Node* node)
{
    CZelVPass2Node* previous = m_pActivePass4;
    m_pActivePass4 = node;
    return previous;
}

// ---- Vertex pools ------------------------------------------------------------------------------

CZelContigMemMgr* CZelVContext::GetVertexPool(int kind, unsigned long passIndex, EZelMeshType meshType) const
{
    // Out-of-range arguments give null, which callers test, so a bad mesh type queues no storage
    // and does not index outside the table.
    if (kind < 0 || kind > kIndices || passIndex >= unsigned(kPassIndexCount) || meshType < 0 ||
        meshType >= kMeshTypeCount)
        return nullptr;
    return m_VertexPools[kind][passIndex][meshType].get();
}

void CZelVContext::AllocPassVertices(unsigned long passIndex, CZelVVtx3List* list, long count, int newList)
{
    // Testing the position pool is enough for all four kinds, since the constructor fills every
    // combination of kind, pass and type.
    if (list == nullptr || count <= 0 || GetVertexPool(kPositions, passIndex, list->GetMeshType()) == nullptr)
        return;
    const EZelMeshType type = list->GetMeshType();
    // The four arrays grow by the same count, so that one index names the same vertex in each.
    // Extending works only for the list that allocated last from these pools.
    list->SetVtxAry(ExtendPoolArray(GetVertexPool(kPositions, passIndex, type), list->GetVtxAry(), count, newList));
    list->SetNormalAry(ExtendPoolArray(GetVertexPool(kNormals, passIndex, type), list->GetNormalAry(), count, newList));
    list->SetTexCoordAry(
        ExtendPoolArray(GetVertexPool(kTexCoords, passIndex, type), list->GetTexCoordAry(), count, newList));
    // The fourth per-vertex array holds colours in temporary lists.
    list->SetTangentAry(
        ExtendPoolArray(GetVertexPool(kColours, passIndex, type), list->GetTangentAry(), count, newList));
}

// Separate from the vertices because an index count may differ from the vertex count, and lists
// without indices need no block here.
void CZelVContext::AllocPassIndices(unsigned long passIndex, CZelVVtx3List* list, long count, int newList)
{
    if (list == nullptr || count <= 0)
        return;
    CZelContigMemMgr* pool = GetVertexPool(kIndices, passIndex, list->GetMeshType());
    if (pool == nullptr)
        return;
    list->SetIndices(ExtendPoolArray(pool, list->GetIndices(), count, newList));
}

// ---- Queueing ----------------------------------------------------------------------------------

void CZelVContext::CallMesh(CZelVModel* model)
{
    ZEL_CHECK(AssertInValidThread(), "CZelVContext::CallMesh: draw only on the thread that created the context");
    if (model == nullptr)
        return;
    const bool timed = m_Statistics.IsEnabled() != 0;
    const uint64_t started = timed ? zelGetTimeElapsed() : 0;
    // Subdivided models go through the partition path, which tests visibility and queues shadows.
    if (CZelVSubdivisionInfo* subdivision = model->GetFirstSubdivision())
    {
        for (; subdivision != nullptr; subdivision = subdivision->GetNext())
            CallMeshSubdivision(subdivision);
    }
    else
    {
        // Models without subdivisions are drawn whole: no visibility test, no shadows.
        m_pRunState = nullptr;
        for (CZelVStateNode* modelState = model->GetFirstStateNode(); modelState != nullptr;
             modelState = modelState->GetNextState())
        {
            // One draw state and one pass node serve all lists under this model state.
            CZelVFixedStateNode* draw = CalculateModelDrawState(modelState);
            CZelVPass1Node* opaque = nullptr;
            CZelVPass3Node* blended = nullptr;
            if (IsOpaqueState(draw))
                opaque = EnsureRenderNode(m_pOpaqueTree, draw);
            else
                blended = EnsureRenderNode(m_pBlendedTree, draw);
            for (CZelVVtx3List* list = modelState->GetVertexLists(); list != nullptr; list = list->GetNext())
            {
                // Empty lists are skipped, so the pass nodes receive only lists with something to
                // draw.
                if (!ListHasVertices(list) || list->GetVtxCount() == 0)
                    continue;
                if (opaque != nullptr)
                    opaque->AddPermanentVertexList(list);
                else if (blended != nullptr)
                    blended->AddPermanentVertexList(list);
            }
        }
    }
    if (timed)
        m_Statistics.IncrementCallMeshCount(int64_t(zelGetTimeElapsed() - started));
}

void CZelVContext::CallMeshSubdivision(CZelVSubdivisionInfo* subdivision)
{
    if (subdivision == nullptr)
        return;
    // A mirror image shows only what may be reflected.
    if (!m_bFrontFaceCCW && !subdivision->GetAllowReflections())
        return;
    // Tested once for the whole subdivision. Partitions out of view are still handed on with
    // inView 0, because they may have to enter the shadow lists.
    const int inView = subdivision->FrustumIntersectsBounds(GetFrustumPlanes());
    for (ZELDWORD i = 0; i < subdivision->GetPartitionCount(); ++i)
        CallMeshPartition(subdivision->GetPartition(i), inView);
}

void CZelVContext::CallMeshSubdivision(CZelVModel* model, const char* name)
{
    if (model == nullptr)
        return;
    // A name that is not found may give null, which the other overload accepts.
    CallMeshSubdivision(model->GetSubdivision(name));
}

// Queues one partition in the opaque or blended tree and, if shadows are on, in the shadow nodes.
// Empty and hidden partitions are dropped before a state is computed.
void CZelVContext::CallMeshPartition(CZelVVtx3List_Partition* partition, int inView)
{
    ZEL_CHECK(AssertInValidThread(),
              "CZelVContext::CallMeshPartition: draw only on the thread that created the context");
    if (partition == nullptr)
        return;
    CZelVVtx3List* list = partition->GetVtx3List();
    if (!ListHasVertices(list))
        return;
    // Start and end 0 cover the whole list; any other range must not be empty.
    const bool wholeList = partition->GetStart() == 0 && partition->GetEnd() == 0;
    // A range such as 10 to 10 is empty and is skipped, whereas 0 to 0 depends on the vertex count
    // of the list.
    if (wholeList ? list->GetVtxCount() == 0 : partition->GetStart() >= partition->GetEnd())
        return;
    if (!partition->GetVisible() && !m_bRenderHiddenMeshes)
        return;

    const CZelVStateNode* listState = list->GetStateNode();
    CZelVFixedStateNode* draw = CalculateModelDrawState(listState);
    const int opaque = IsOpaqueState(draw);
    CZelVPass1Node* opaqueNode = nullptr;
    CZelVPass3Node* blendedNode = nullptr;
    // A run of partitions drawn the same way (the dominoes of a level) shares one pass node:
    // nothing else was queued since the run's node was made, so the order stays that of the calls.
    if (m_pRunState != nullptr && (inView != 0) == (m_nRunInView != 0) && SameDrawState(*draw, *m_pRunState) &&
        (opaque ? m_pRunOpaque != nullptr : m_pRunBlended != nullptr))
    {
        // EnsureRenderNode normally does this. The shortcut passes it by, so the mirror request
        // has to be made here.
        NoteMirrorMaterial(draw);
        opaqueNode = opaque ? m_pRunOpaque : nullptr;
        blendedNode = opaque ? nullptr : m_pRunBlended;
    }
    else
    {
        if (opaque)
            opaqueNode = EnsureRenderNode(m_pOpaqueTree, draw);
        else
            blendedNode = EnsureRenderNode(m_pBlendedTree, draw);
        // The run continues from this draw. Its state lives until the next clear, which also
        // resets the run, and CallMesh or DrawPolygon ends it earlier when they queue something
        // else.
        m_pRunState = draw;
        m_pRunOpaque = opaqueNode;
        m_pRunBlended = blendedNode;
        m_nRunInView = inView;
    }

    CZelVMaterial* material = draw->GetMaterial();
    // Tangents are prepared only for materials with a shader, and before the partition is added to
    // a pass node.
    if (material != nullptr && material->GetShader() != nullptr)
        partition->EnsureTangentVectors();
    if (material != nullptr && material->GetMaterialMode() == ZEL_MATERIAL_MODE_PERFECT_MIRROR)
    {
        // The plane comes from the first face, so the face list must exist first. Without a face
        // the plane (0, 1, 0, 0) is used. The context holds one mirror plane, so the last such
        // partition queued decides it.
        partition->EnsureFaceList(1);
        m_MirrorPlane = partition->GetFaceCount() > 0 && partition->GetFace(0) != nullptr
                            ? partition->GetFace(0)->GetPlane()
                            : Plane4{0, 1, 0, 0};
    }
    if (opaqueNode != nullptr)
        opaqueNode->AddPermanentVertexList(partition, inView);

    // 0 means lighting on, and a list without a state counts as lit. The list's own state is
    // asked, because the draw state carries the context's lighting instead.
    const int lit = listState == nullptr || listState->GetLighting() == 0;
    if (m_eShadowMode != ZEL_SHADOW_NONE && m_pActivePass2 != nullptr && lit)
    {
        if (partition->GetCastShadowGroups().GetSize() > 0)
        {
            // Added to both shadow nodes, since shadows of opaque and of blended geometry are
            // drawn in separate passes.
            m_pActivePass2->AddShadowReceiver(partition);
            if (m_pActivePass4 != nullptr)
                m_pActivePass4->AddShadowReceiver(partition);
        }
        if (partition->GetCaptureShadowGroups().GetSize() > 0)
        {
            // The face list is ensured before the partition goes to a shadow node. That node
            // follows the partition's own kind: pass 2 for opaque, pass 4 for blended.
            partition->EnsureFaceList(1);
            if (opaqueNode != nullptr)
                m_pActivePass2->AddShadowCaster(partition);
            else if (m_pActivePass4 != nullptr)
                m_pActivePass4->AddShadowCaster(partition);
        }
    }
    if (blendedNode != nullptr)
        blendedNode->AddPermanentVertexList(partition, inView);
    m_Statistics.IncrementCallMeshPartitionCount();
}

void CZelVContext::DrawPolygon(EZelMeshType meshType, long vertexCount, const PolyVert* vertices, long indexCount,
                               const ZELWORD* indices)
{
    ZEL_CHECK(AssertInValidThread(), "CZelVContext::DrawPolygon: draw only on the thread that created the context");
    // Nothing to draw, or arrays that cannot be read as described: queue nothing.
    if (vertexCount <= 0 || vertices == nullptr || indexCount < 0 || (indexCount > 0 && indices == nullptr))
        return;
    if (meshType < ZEL_MESH_POINTS || meshType > ZEL_MESH_TEXT)
        return;
    // Ends the current run of partitions; a later one must not join a node made before this
    // polygon, or the order of the calls would be lost.
    m_pRunState = nullptr;
    // Text computes its state every time, as its font can change without setting a changed bit.
    // Other polygons reuse the last state: of the five triangles of one rounded corner, at most
    // the first computes it.
    if (m_nChangedMask != 0 || meshType == ZEL_MESH_TEXT || m_pPolygonState == nullptr)
    {
        CZelVFixedStateNode* draw = CalculateRasterizationState(meshType, &m_CurrentState);
        m_pPolygonState = draw;
        m_nChangedMask = 0;
        // Both are cleared before one is set, so the polygon goes to exactly one tree and Print
        // can tell which node took it.
        m_pPolygonOpaque = nullptr;
        m_pPolygonBlended = nullptr;
        if (IsOpaqueState(draw))
            m_pPolygonOpaque = EnsureRenderNode(m_pOpaqueTree, draw);
        else
            m_pPolygonBlended = EnsureRenderNode(m_pBlendedTree, draw);
    }
    if (m_pPolygonOpaque != nullptr)
        m_pPolygonOpaque->AddTemporaryVertexList(meshType, vertexCount, vertices, indexCount, indices);
    else if (m_pPolygonBlended != nullptr)
        m_pPolygonBlended->AddTemporaryVertexList(meshType, vertexCount, vertices, indexCount, indices);
    // Text computes its own state, so whatever follows it computes again.
    if (meshType == ZEL_MESH_TEXT)
        m_nChangedMask = ZEL_STATE_ALL;
}
