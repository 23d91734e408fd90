// A pass node of the opaque pass: everything a frame queues with one per-draw render state.
//
// Whole vertex lists (a model's own lists, or temporary lists built from polygons) are kept in
// parallel per-list arrays that always have equal counts; partitions of models are kept as
// frames. Nodes are made by the render context on demand, reused frame after frame, and Reset
// at the end of each frame, when the pools behind the per-list arrays are emptied.
#pragma once

#include "zelArray.h"
#include "zelFixedRenderArray.h"
#include "zelTypes.h"
#include "zelVPassFrame.h"
#include "zelVideoTypes.h"

class CZelVContext;
class CZelVStateNode;
class CZelVVtx3List;
struct PolyVert;

class ZEL_API CZelVPass1Node
{
public:
    explicit CZelVPass1Node(CZelVContext* context);
    virtual ~CZelVPass1Node() = default;
    CZelVPass1Node(const CZelVPass1Node&) = delete;
    CZelVPass1Node& operator=(const CZelVPass1Node&) = delete;

    // Pass nodes are owned by their context; counting does nothing.
    int AddRef() { return 1; }
    int Release() { return 1; }

    // Empties every queue; the frame arrays keep their storage.
    void Reset();

    // Queues the whole list with the context's current matrices.
    void AddPermanentVertexList(CZelVVtx3List* list);
    // Queues a partition: with inView to the view frames, else to the reflection-only frames.
    void AddPermanentVertexList(CZelVVtx3List_Partition* partition, int inView);
    // Appends polygon data, joining the last temporary list of the mesh type when nothing that
    // matters changed since (matrices, texture matrices); strips, fans, line strips, indexed
    // draws and lists carrying a data record are never joined. Nothing for a count below 1, a
    // negative index count or no vertices.
    void AddTemporaryVertexList(EZelMeshType meshType, long vertexCount, const PolyVert* vertices, long indexCount,
                                const ZELWORD* indices);
    // Attaches the record to the last temporary list of the mesh type; nothing without one.
    void SetDataEx(EZelMeshType meshType, void* record);

    // Draws everything queued here with the state. Virtual so that a blended node reached
    // through this class still draws as a blended node.
    virtual void Render(CZelVStateNode* state);
    // Draws one frame array (mirror passes test each partition against the frustum).
    void RenderFrames(const T_ZELArray<_ZelVPass1Frame>& frames, CZelVStateNode* state);
    // While the environment cube is rendered: updates the environment maps of the queued
    // partitions in view of the frustum.
    void UpdateEnvironmentMaps();

    const T_ZELArray<_ZelVPass1Frame>& GetViewFrames() const { return m_ViewFrames; }
    const T_ZELArray<_ZelVPass1Frame>& GetReflectionFrames() const { return m_ReflectionFrames; }
    T_ZELFixedRenderArray<CZelVVtx3List*>& GetVtxListArray() { return m_VertexLists; }
    T_ZELArray<long>& GetVtxStartArray() { return m_VertexStarts; }
    T_ZELArray<long>& GetVtxEndArray() { return m_VertexEnds; }
    T_ZELFixedRenderArray<float*>& GetModelMatArray() { return m_ModelMatrices; }
    T_ZELFixedRenderArray<float*>& GetProjMatArray() { return m_ProjMatrices; }
    T_ZELFixedRenderArray<float*>& GetTexMatArray() { return m_TexMatrices; }
    T_ZELFixedRenderArray<void*>& GetDataArray() { return m_Data; }
    T_ZELFixedRenderArray<EZelMeshType>& GetMeshTypeArray() { return m_MeshTypes; }
    CZelVContext* GetContext() const { return m_pContext; }
    // 0 for opaque nodes, 2 for blended ones: selects the context's vertex pools.
    ZELDWORD GetPassIndex() const { return m_nPassIndex; }

protected:
    // Draws the queued whole lists after loading the state (shared with the blended pass).
    void RenderLists(CZelVStateNode* state);
    // Loads a frame's matrices and rasterises its range.
    void RasterizeFrame(const _ZelVPass1Frame& frame, CZelVStateNode* state);

    T_ZELArray<_ZelVPass1Frame> m_ViewFrames;
    T_ZELArray<_ZelVPass1Frame> m_ReflectionFrames;
    T_ZELFixedRenderArray<CZelVVtx3List*> m_VertexLists;
    T_ZELArray<long> m_VertexStarts;
    T_ZELArray<long> m_VertexEnds;
    T_ZELFixedRenderArray<float*> m_ModelMatrices;
    T_ZELFixedRenderArray<float*> m_ProjMatrices;
    T_ZELFixedRenderArray<float*> m_TexMatrices;
    T_ZELFixedRenderArray<void*> m_Data;
    T_ZELFixedRenderArray<EZelMeshType> m_MeshTypes;
    CZelVContext* m_pContext;
    ZELDWORD m_nPassIndex;
    // Per mesh type 0..7: the position in the per-list arrays of the latest temporary list of
    // that type; -1 none.
    ZELLONG m_LastTemporaryList[8];
};
