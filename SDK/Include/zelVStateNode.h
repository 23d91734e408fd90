// A render state node: the drawing style of a chain of vertex lists (material colours,
// lighting, culling, depth mode, blending and material). A model is a list of state nodes,
// each heading the chain of the lists drawn with that state.
//
// With self-delete set (the default) the node owns a counted reference on its material and
// every list of its chain, and releases them when destroyed.
#pragma once

#include "zelMathTypes.h"
#include "zelObject.h"
#include "zelTypes.h"

class CZelChunkSet;
class CZelVCollisionInfo;
class CZelVMaterial;
class CZelVModel;
class CZelVSubdivisionInfo;
class CZelVVtx3List;
class CZelVVtx3List_Partition;

// Records of a state node's chunk set inside a model file.
constexpr ZELDWORD ZEL_CHUNK_STATE = 0xC0000110u;
constexpr ZELDWORD ZEL_CHUNK_STATE_COLOURS = 0xC0000115u;
constexpr ZELDWORD ZEL_CHUNK_STATE_FIELD = 0xC0000116u;
constexpr ZELDWORD ZEL_CHUNK_STATE_MATERIAL_NAME = 0xC0000117u;
constexpr ZELDWORD ZEL_CHUNK_STATE_MATERIAL_GUID = 0xC000011Eu;

// 0 draws both faces; other values leave the device's culling as it was.
enum ECullState : int
{
    ZEL_CULL_NONE = 0,
    ZEL_CULL_FRONT = 1,
    ZEL_CULL_BACK = 2,
};

// Depth test and depth writes; other values leave the device's depth state as it was.
enum EDepthState : int
{
    ZEL_DEPTH_TEST_WRITE = 0,
    ZEL_DEPTH_WRITE = 1,
    ZEL_DEPTH_TEST = 2,
    ZEL_DEPTH_OFF = 3,
};

// Blending is on only when both factors are non-zero; standard alpha blending is source
// ZEL_BLEND_SRC_ALPHA with destination ZEL_BLEND_INV_SRC_ALPHA.
enum EBlendState : int
{
    ZEL_BLEND_OFF = 0,
    ZEL_BLEND_SRC_ALPHA = 1,
    ZEL_BLEND_INV_SRC_ALPHA = 2,
    ZEL_BLEND_ONE = 3,
    ZEL_BLEND_SRC_COLOR = 4,
    ZEL_BLEND_INV_SRC_COLOR = 5,
    ZEL_BLEND_DEST_COLOR = 6,
    ZEL_BLEND_INV_DEST_COLOR = 7,
};

class ZEL_API CZelVStateNode : public CZelObject
{
public:
    // Every colour 1, lit, cull none, depth test and write, no blending, no material, no lists,
    // self-delete on; then Copy(source, copyLists) when a source is given.
    explicit CZelVStateNode(const CZelVStateNode* source = nullptr, int copyLists = 1);
    // With self-delete set, releases the material and every list of the chain, front to back.
    ~CZelVStateNode() override;

    CZelVStateNode(const CZelVStateNode&) = delete;
    CZelVStateNode& operator=(const CZelVStateNode&) = delete;

    // With copyLists, releases this node's lists and takes a plain-array copy of each source
    // list, in the source's order. Then takes the source's colours, switches, material (a
    // counted reference, taken before the old one is released, so copying onto itself is safe)
    // and owning model. A null source or the node itself changes nothing.
    virtual void Copy(const CZelVStateNode* source, int copyLists);

    // Unlit, back faces culled, depth test and write, no blending; the material is forgotten
    // without being released (for a node that holds it uncounted).
    void Reset();
    // A total order: -1 when this node sorts before other, 0 when the two draw identically.
    // Shader materials sort last; then shaders, lighting, material identity, cull, depth and
    // blend factors; the colours last, by their raw bytes.
    int Compare(const CZelVStateNode* other) const;

    // Links the list at the front of the chain and makes this node its state. Null is ignored.
    void AddVertexList(CZelVVtx3List* list);
    // The same; with both a partition and a subdivision name, the model's subdivision of that
    // name takes the partition (AddPartition), or, when the model has none of that name, is
    // created by CZelVModel::AddSubdivision over the list and the partition's range.
    void AddVertexList(CZelVVtx3List* list, CZelVVtx3List_Partition* partition, const char* subdivisionName);
    // First removes from every subdivision of the model the given partition, or, without one,
    // every partition drawing from the list. Then unlinks the list from the chain without
    // releasing it; its state and next link are cleared even when it was not in the chain.
    // Answers 1 when it was in the chain.
    int RemoveVertexList(CZelVVtx3List* list, CZelVVtx3List_Partition* partition = nullptr);
    CZelVVtx3List* GetVertexLists() const { return m_pVertexLists; }

    // Copies the source's vertices (positions, normals, texture coordinates when it has them)
    // and indices into a new list of this node on the model's heap, at the front of the chain.
    // The source's plain arrays are read with stride bytes between vertices (0: packed). With a
    // subdivision, answers the partition it gets over the whole new list; else null. Null, and
    // nothing added, without a source, a model or its heap, when the heap refuses the blocks or
    // when an index is not below the vertex count. The last argument has no effect.
    CZelVVtx3List_Partition* AddPolygon(const CZelVVtx3List* source, CZelVSubdivisionInfo* subdivision, long stride,
                                        int unused);
    // Merges compatible lists of the chain (plain arrays owned by the list, same mesh type,
    // vertices and indices, below 65000 of each together, the same arrays present) into the
    // earlier one; the model's partitions follow their vertices. Only for a node of a model.
    void DefragmentVertexData();
    // Kept for callers that check the chain between steps; checks nothing.
    void AssertValidVertexLists() const {}

    // The state chunk set (tag 0xC0000110, named by the node), a new set the caller deletes: each
    // list's set in chain order, the colours, the five switches by name, and the material by
    // GUID, or by name when its GUID is zero. An unnamed node first takes the model's next
    // unique state name ("unnamed" without a model).
    CZelChunkSet* Save();
    // A collision block sized for the chain's triangles (corners / 3), its arrays unfilled, or
    // null when the chain holds no corners or memory runs out. The caller owns it.
    CZelVCollisionInfo* AllocateCollisionNode();

    Color4 GetAmbient() const { return m_Ambient; }
    void SetAmbient(const Color4& colour) { m_Ambient = colour; }
    Color4 GetDiffuse() const { return m_Diffuse; }
    void SetDiffuse(const Color4& colour) { m_Diffuse = colour; }
    Color4 GetSpecular() const { return m_Specular; }
    void SetSpecular(const Color4& colour) { m_Specular = colour; }
    // 0 lit; non-zero unlit, drawn in the ambient colour.
    int GetLighting() const { return m_nLighting; }
    void SetLighting(int lighting) { m_nLighting = lighting; }
    ECullState GetCull() const { return m_eCull; }
    void SetCull(ECullState cull) { m_eCull = cull; }
    EDepthState GetDepth() const { return m_eDepth; }
    void SetDepth(EDepthState depth) { m_eDepth = depth; }
    EBlendState GetSrcBlend() const { return m_eSrcBlend; }
    void SetSrcBlend(EBlendState blend) { m_eSrcBlend = blend; }
    EBlendState GetDstBlend() const { return m_eDstBlend; }
    void SetDstBlend(EBlendState blend) { m_eDstBlend = blend; }
    // Stores the pointer only: a node that owns its material takes the reference through Copy
    // or before calling this.
    CZelVMaterial* GetMaterial() const { return m_pMaterial; }
    void SetMaterial(CZelVMaterial* material) { m_pMaterial = material; }
    CZelVStateNode* GetNextState() const { return m_pNextState; }
    void SetNextState(CZelVStateNode* next) { m_pNextState = next; }
    CZelVModel* GetModel() const { return m_pModel; }
    void SetModel(CZelVModel* model) { m_pModel = model; }
    int GetSelfDelete() const { return m_bSelfDelete; }
    void SetSelfDelete(int selfDelete) { m_bSelfDelete = selfDelete; }

private:
    void ReleaseLists();
    // Merges list b (later in the chain) into a; 0 when memory runs out, changing nothing.
    int MergeLists(CZelVVtx3List* a, CZelVVtx3List* b);

    CZelVVtx3List* m_pVertexLists = nullptr;
    Color4 m_Ambient{1, 1, 1, 1};
    Color4 m_Diffuse{1, 1, 1, 1};
    Color4 m_Specular{1, 1, 1, 1};
    int m_nLighting = 0;
    ECullState m_eCull = ZEL_CULL_NONE;
    EDepthState m_eDepth = ZEL_DEPTH_TEST_WRITE;
    EBlendState m_eSrcBlend = ZEL_BLEND_OFF;
    EBlendState m_eDstBlend = ZEL_BLEND_OFF;
    CZelVMaterial* m_pMaterial = nullptr;
    CZelVStateNode* m_pNextState = nullptr;
    CZelVModel* m_pModel = nullptr;
    int m_bSelfDelete = 1;
};
