/*
 * Queues the draws of one pass and replays them later under a given render state. Draws wait
 * either as slots in parallel arrays, one slot per vertex list, or as frames that refer to a
 * partition and are split into view and reflection. Queuing captures the context's current
 * matrices and the chosen mesh type, and replay loads them again before each draw. Temporary
 * vertices are copied into lists, and a compatible draw is appended to an earlier list instead of
 * opening a slot. Reset empties all queues together.
 */
#include "zelVPass1Node.h"

#include <cstring>

#include "zelMathTypes.h"
#include "zelVContext.h"
#include "zelVEnvMirror.h"
#include "zelVFixedVtx3List.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"

using namespace zelVideoNamespace;

namespace
{
// Size limit for the mesh types that may index m_LastTemporaryList; types outside 0 to 7 are
// turned away before the lookup.
constexpr int kTemporaryMeshTypes = 8;

// The primitive a queued list or frame is drawn with: the context's locked type, else its own.
EZelMeshType ChooseMeshType(const CZelVContext* context, EZelMeshType own)
{
    const EZelMeshType locked = context->GetLockedRenderMesh();
    return locked != ZEL_MESH_NONE ? locked : own;
}

// The end of a whole list: its index count, or its vertex count without indices.
long WholeListEnd(const CZelVVtx3List* list)
{
    if (list == nullptr)
        return 0;
    return long(list->GetIdxCount() != 0 ? list->GetIdxCount() : list->GetVtxCount());
}

// Strips and fans continue from their last vertex, so a second draw cannot be appended.
bool IsJoinable(EZelMeshType type)
{
    return type != ZEL_MESH_LINE_STRIP && type != ZEL_MESH_TRIANGLE_STRIP && type != ZEL_MESH_TRIANGLE_FAN;
}

// The environment map of a subdivision drawn while the environment cube is rendered: the mirror
// looks out from the centre of its bounds.
void UpdateSubdivisionEnvironmentMap(CZelVSubdivisionInfo* subdivision, CZelVContext* context)
{
    // The request is honoured once: it switches mapping on and is then cleared, so switching
    // mapping off afterwards holds until a new request is made.
    if (subdivision->GetNeedInitEnvMapping())
    {
        if (!subdivision->GetEnvironmentMappingEnabled())
            subdivision->SetEnvironmentMappingEnabled(1);
        subdivision->SetNeedInitEnvMapping(0);
    }
    CZelVEnvMirror* mirror = subdivision->GetEnvMirror();
    if (!subdivision->GetEnvironmentMappingEnabled() || mirror == nullptr)
        return;
    const VTriple c = subdivision->GetCenter();
    // The view runs one unit down the z axis with y as up: a centre of (2, 3, 4) looks towards (2,
    // 3, 3).
    context->SetEnvTexCubeRay(c.x, c.y, c.z, c.x, c.y, c.z - 1.0f, 0.0f, 1.0f, 0.0f);
    mirror->Update(context);
}
} // namespace

CZelVPass1Node::CZelVPass1Node(CZelVContext* context) : m_pContext(context), m_nPassIndex(0)
{
    Reset();
}

void CZelVPass1Node::Reset()
{
    // These slots are indices into the queue arrays cleared below, so both must be reset together;
    // a stale slot would send the next temporary draw or SetDataEx into an emptied array.
    for (ZELLONG& slot : m_LastTemporaryList)
        slot = -1;
    m_ViewFrames.Clear();
    m_ReflectionFrames.Clear();
    m_VertexLists.Clear();
    m_VertexStarts.Clear();
    m_VertexEnds.Clear();
    m_ModelMatrices.Clear();
    m_ProjMatrices.Clear();
    m_TexMatrices.Clear();
    m_Data.Clear();
    m_MeshTypes.Clear();
}

void CZelVPass1Node::AddPermanentVertexList(CZelVVtx3List* list)
{
    if (list == nullptr)
        return;
    // Index i must mean the same draw in all eight parallel arrays, so whatever queues a list adds
    // to each of them. The range is fixed now: a list with 36 indices over 24 vertices is queued
    // as 0 to 36.
    m_VertexLists.Add(list);
    m_ModelMatrices.Add(m_pContext->GetCurrentModelMatrix());
    m_ProjMatrices.Add(m_pContext->GetCurrentProjMatrix());
    m_TexMatrices.Add(m_pContext->GetCurrentTextureMatrix(0));
    m_MeshTypes.Add(ChooseMeshType(m_pContext, list->GetMeshType()));
    m_VertexStarts.Add(0);
    m_VertexEnds.Add(WholeListEnd(list));
    m_Data.Add(nullptr);
}

void CZelVPass1Node::AddPermanentVertexList(CZelVVtx3List_Partition* partition, int inView)
{
    if (partition == nullptr || partition->GetVtx3List() == nullptr)
        return;
    // A frame stores no vertex range; RasterizeFrame reads it from the partition at draw time,
    // unlike the ranges of whole lists, which are captured when queued.
    _ZelVPass1Frame frame;
    frame.pPartition = partition;
    frame.eMeshType = ChooseMeshType(m_pContext, partition->GetVtx3List()->GetMeshType());
    frame.pModelMatrix = m_pContext->GetCurrentModelMatrix();
    frame.pProjMatrix = m_pContext->GetCurrentProjMatrix();
    frame.pTexMatrix = m_pContext->GetCurrentTextureMatrix(0);
    (inView ? m_ViewFrames : m_ReflectionFrames).Add(frame);
}

// Copies the caller's vertices and indices, so those buffers are not needed after the call. It
// first looks for a list to join, otherwise prepares a new one, then reserves room, enters a new
// list in the queue and finally copies the data. Unusable input is dropped without a report.
void CZelVPass1Node::AddTemporaryVertexList(EZelMeshType meshType, long vertexCount, const PolyVert* vertices,
                                            long indexCount, const ZELWORD* indices)
{
    if (vertexCount <= 0 || vertices == nullptr || indexCount < 0 || (indexCount > 0 && indices == nullptr))
        return;
    // The locked type is applied before the range check, so the slot lookup, the join test and the
    // new list all use the type that is drawn.
    meshType = ChooseMeshType(m_pContext, meshType);
    if (meshType < 0 || meshType >= kTemporaryMeshTypes)
        return;

    float* modelMatrix = m_pContext->GetCurrentModelMatrix();
    float* projMatrix = m_pContext->GetCurrentProjMatrix();
    const float* textureMatrices[4];
    for (unsigned long unit = 0; unit < 4; ++unit)
    {
        // The identity fallback gives every unit sixteen floats to compare and copy.
        textureMatrices[unit] = m_pContext->GetCurrentTextureMatrix(unit);
        if (textureMatrices[unit] == nullptr)
            textureMatrices[unit] = m_pContext->GetIdentityMatrix();
    }
    // Contents are compared because the saved block is a copy with its own address; unit 2, for
    // example, starts at float 32.
    auto sameTextureMatrices = [&](const float* saved) {
        for (int unit = 0; unit < 4; ++unit)
            if (std::memcmp(saved + 16 * unit, textureMatrices[unit], 16 * sizeof(float)) != 0)
                return false;
        return true;
    };

    CZelVVtx3List* list = nullptr;
    // Only the newest temporary list of this type is tried. Permanent lists queued since then are
    // appended behind it and leave its index valid.
    const ZELLONG candidate = m_LastTemporaryList[meshType];
    if (candidate >= 0 && IsJoinable(meshType) && indexCount == 0)
    {
        const ZELDWORD c = ZELDWORD(candidate);
        CZelVVtx3List* last = m_VertexLists[c];
        // Indices are copied without an offset, so indexed lists are never joined. A list with a
        // data record is closed too, since the record would also apply to the added vertices.
        // Model and projection matrices must be the same pointers, not merely equal values.
        if (last->GetMeshType() == meshType && last->GetIdxCount() == 0 && m_Data[c] == nullptr &&
            m_ModelMatrices[c] == modelMatrix && m_ProjMatrices[c] == projMatrix &&
            sameTextureMatrices(m_TexMatrices[c]))
            list = last;
    }

    // A new list keeps a copy of the four texture matrices of its queue time; a joined draw
    // matched the copy its list already has.
    float* textureBlock = nullptr;
    const bool newList = list == nullptr;
    if (newList)
    {
        // The matrix block is obtained before the list is created, so a failure here leaves
        // nothing to undo.
        textureBlock = m_pContext->AllocateNewRenderTextureMatrix();
        if (textureBlock == nullptr)
            return;
        for (int unit = 0; unit < 4; ++unit)
            std::memcpy(textureBlock + 16 * unit, textureMatrices[unit], 16 * sizeof(float));
        list = new CZelVFixedVtx3List();
        list->SetMeshType(meshType);
        list->SetVtxCount(0);
        list->SetIdxCount(0);
    }

    // Start of this draw's vertices: adding 6 to a list of 12 fills 12 to 17 and leaves a count of
    // 18.
    const ZELDWORD first = list->GetVtxCount();
    m_pContext->AllocPassVertices(m_nPassIndex, list, vertexCount, newList ? 1 : 0);
    if (indexCount > 0)
        m_pContext->AllocPassIndices(m_nPassIndex, list, indexCount, newList ? 1 : 0);
    VTriple* positions = list->GetVtxAry();
    VTriple* normals = list->GetNormalAry();
    VDouble* texCoords = list->GetTexCoordAry();
    Color4* colours = static_cast<CZelVFixedVtx3List*>(list)->GetColorAry();
    if (positions == nullptr || normals == nullptr || texCoords == nullptr || colours == nullptr ||
        (indexCount > 0 && list->GetIndices() == nullptr))
        return; // the pools had no room: the draw is dropped, the queued lists stay intact

    // The list enters the queue only once its arrays are known to exist, and its slot is the index
    // just added: with five lists queued before, it is 5.
    if (newList)
    {
        m_VertexLists.Add(list);
        m_ModelMatrices.Add(modelMatrix);
        m_ProjMatrices.Add(projMatrix);
        m_TexMatrices.Add(textureBlock);
        m_Data.Add(nullptr);
        m_MeshTypes.Add(meshType);
        m_VertexStarts.Add(0);
        m_VertexEnds.Add(0);
        m_LastTemporaryList[meshType] = ZELLONG(m_VertexLists.GetSize()) - 1;
    }

    for (long i = 0; i < vertexCount; ++i)
    {
        const PolyVert& v = vertices[i];
        positions[first + ZELDWORD(i)] = v.pos;
        normals[first + ZELDWORD(i)] = v.normal;
        texCoords[first + ZELDWORD(i)] = VDouble{v.u, v.v};
        colours[first + ZELDWORD(i)] = v.color;
    }
    if (indexCount > 0)
        std::memcpy(list->GetIndices(), indices, std::size_t(indexCount) * sizeof(ZELWORD));
    // A joined draw has an index count of zero, so the list stays unindexed and open to further
    // joins.
    list->SetVtxCount(first + ZELDWORD(vertexCount));
    list->SetIdxCount(ZELDWORD(indexCount));
}

// Attaches the record to the newest temporary list of this type, which also stops later draws from
// joining it. The type must be the one the draw was queued with, after any lock by the context.
void CZelVPass1Node::SetDataEx(EZelMeshType meshType, void* record)
{
    if (meshType < 0 || meshType >= kTemporaryMeshTypes)
        return;
    const ZELLONG slot = m_LastTemporaryList[meshType];
    if (slot < 0)
        return;
    m_Data[ZELDWORD(slot)] = record;
}

void CZelVPass1Node::RenderLists(CZelVStateNode* state)
{
    m_pContext->LoadRenderState(state);
    // Set once for all lists, as they have no partition to supply an auxiliary matrix.
    m_pContext->Internal_LoadAuxTextureMatrix(nullptr);
    for (ZELDWORD i = 0; i < m_VertexLists.GetSize(); ++i)
    {
        m_pContext->Internal_MatrixMode(ZEL_MATRIX_MODELVIEW);
        m_pContext->Internal_LoadMatrix(m_ModelMatrices[i]);
        m_pContext->Internal_MatrixMode(ZEL_MATRIX_PROJECTION);
        m_pContext->Internal_LoadMatrix(m_ProjMatrices[i]);
        m_pContext->Internal_MatrixMode(ZEL_MATRIX_TEXTURE);
        m_pContext->Internal_LoadMatrix(m_TexMatrices[i]);
        m_pContext->Rasterize(nullptr, m_VertexLists[i], m_VertexStarts[i], m_VertexEnds[i], m_MeshTypes[i], state,
                              m_Data[i]);
    }
}

void CZelVPass1Node::RasterizeFrame(const _ZelVPass1Frame& frame, CZelVStateNode* state)
{
    CZelVVtx3List_Partition* partition = frame.pPartition;
    CZelVVtx3List* list = partition->GetVtx3List();
    m_pContext->Internal_MatrixMode(ZEL_MATRIX_MODELVIEW);
    m_pContext->Internal_LoadMatrix(frame.pModelMatrix);
    m_pContext->Internal_MatrixMode(ZEL_MATRIX_PROJECTION);
    m_pContext->Internal_LoadMatrix(frame.pProjMatrix);
    m_pContext->Internal_MatrixMode(ZEL_MATRIX_TEXTURE);
    m_pContext->Internal_LoadMatrix(frame.pTexMatrix);
    m_pContext->Internal_LoadAuxTextureMatrix(partition->GetTextureMatrix(0));
    long start = long(partition->GetStart());
    long end = long(partition->GetEnd());
    // A range of 0 to 0 stands for the whole list, so a list with 300 indices is drawn from 0 to
    // 300.
    if (start == 0 && end == 0)
        end = WholeListEnd(list);
    m_pContext->Rasterize(partition, list, start, end, frame.eMeshType, state, nullptr);
}

void CZelVPass1Node::RenderFrames(const T_ZELArray<_ZelVPass1Frame>& frames, CZelVStateNode* state)
{
    const bool mirror = m_pContext->IsRenderingMirror() != 0;
    for (ZELDWORD i = 0; i < frames.GetSize(); ++i)
    {
        const _ZelVPass1Frame& frame = frames[i];
        if (mirror)
        {
            // Inside a mirror a frame must pass the frustum test, and one without a subdivision is
            // skipped because it has no bounds to test. Outside a mirror all frames are drawn
            // untested.
            CZelVSubdivisionInfo* subdivision = frame.pPartition->GetSubInfo();
            if (subdivision == nullptr || !subdivision->FrustumIntersectsBounds(m_pContext->GetFrustumPlanes()))
                continue;
        }
        RasterizeFrame(frame, state);
    }
}

void CZelVPass1Node::Render(CZelVStateNode* state)
{
    // Must come first even when no lists are queued, because it loads the render state and
    // RenderFrames does not.
    RenderLists(state);
    RenderFrames(m_ViewFrames, state);
    if (m_pContext->IsRenderingMirror())
        RenderFrames(m_ReflectionFrames, state);
}

void CZelVPass1Node::UpdateEnvironmentMaps()
{
    if (!m_pContext->GetRenderingEnvMirror())
        return;
    // Only view frames are visited, and the frustum test spares subdivisions out of sight the cost
    // of an update.
    for (ZELDWORD i = 0; i < m_ViewFrames.GetSize(); ++i)
    {
        CZelVSubdivisionInfo* subdivision = m_ViewFrames[i].pPartition->GetSubInfo();
        if (subdivision != nullptr && subdivision->FrustumIntersectsBounds(m_pContext->GetFrustumPlanes()))
            UpdateSubdivisionEnvironmentMap(subdivision, m_pContext);
    }
}
