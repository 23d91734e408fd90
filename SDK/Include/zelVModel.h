// A model: the video engine's scene resource. It owns its render-state nodes (each heading the
// chain of vertex lists drawn in that state), its named subdivisions (each owning the partitions
// that draw ranges of those lists) and the vertex heap that every list of the model lives on.
//
// Two plain chains make up what is drawn, for the render context to walk:
//   states:       GetFirstStateNode(), then CZelVStateNode::GetNextState() until null; each
//                 node's lists from CZelVStateNode::GetVertexLists() through
//                 CZelVVtx3List::GetNext();
//   subdivisions: GetFirstSubdivision(), then CZelVSubdivisionInfo::GetNext() until null; each
//                 subdivision's partitions by index (GetPartitionCount, GetPartition).
// The model holds one reference to every node and every subdivision. Accessors add none.
//
// Subdivisions and state nodes are looked up by name byte for byte.
#pragma once

#include "zelObject.h"
#include "zelString.h"
#include "zelTypes.h"
#include "zelVideoTypes.h"

class CZelVStateNode;
class CZelVSubdivisionInfo;
class CZelVVertexBuffer;
class CZelVVtx3List;
class CZelVVtx3List_Partition;
class CZelVideoEngine;

class ZEL_API CZelVModel : public CZelObject
{
public:
    // An empty model of the engine, with its vertex heap from the engine's CreateVertexBuffer
    // (null when that fails: such a model cannot hold geometry).
    explicit CZelVModel(CZelVideoEngine* engine);
    // Releases every subdivision, then every state node (and with them the lists), then the
    // heap.
    ~CZelVModel() override;

    CZelVModel(const CZelVModel&) = delete;
    CZelVModel& operator=(const CZelVModel&) = delete;

    // Non-zero once the model has a state node.
    int IsValid() const { return m_pStates != nullptr ? 1 : 0; }
    CZelVideoEngine* GetVideoEngine() const { return m_pEngine; }
    CZelVVertexBuffer* GetVertexHeap() const { return m_pHeap; }

    // State nodes. AddState takes over the caller's reference, points the node back to the
    // model and puts it at the front of the list.
    CZelVStateNode* GetFirstStateNode() const { return m_pStates; }
    void AddState(CZelVStateNode* node);
    // The first node of the list that compares equal to the given one, or null.
    CZelVStateNode* FindMatchingState(const CZelVStateNode* node) const;
    // A name no state node has: the given name (or "unnamed" when null or empty), else that name
    // with "_1", "_2", ... appended; at most 255 characters, the suffix always kept. A new
    // 256-byte buffer from zelAllocateBuffer that the caller frees with zelFree.
    char* GetUniqueStateName(const char* name) const;

    // Subdivisions. GetSubdivision answers the subdivision of exactly that name (null for a null
    // name).
    CZelVSubdivisionInfo* GetFirstSubdivision() const { return m_pSubdivisions; }
    CZelVSubdivisionInfo* GetSubdivision(const char* name) const;
    // The next ID; counts up.
    ZELDWORD GetNewSubdivisionID() { return m_nNextSubdivisionID++; }
    // A name no subdivision has, by the rule of GetUniqueStateName.
    CZelString GetUniqueSubdivisionName(const char* name) const;
    // Finds the subdivision of that name or puts a new one at the front of the chain, then gives
    // it a partition over [start, end) of the list; answers the subdivision.
    CZelVSubdivisionInfo* AddSubdivision(const char* name, CZelVVtx3List* list, ZELDWORD start, ZELDWORD end);
    // Copies the polygons onto the model's heap as a new list of the first state node equal to
    // the given one (a copy of it is added when there is none) and answers the partition that
    // the named subdivision (created at the front when missing) gets over the whole list. The
    // arrays are read with stride bytes between vertices (0: packed); normals, texture
    // coordinates and indices may be null, tangents are not copied. Null without a state, a
    // heap, positions or vertices, for 0x10000 vertices or more, when an index is not below the
    // vertex count, or when the heap refuses the blocks; a refused set leaves no new
    // subdivision or state behind.
    CZelVVtx3List_Partition* AddPolygonToModel(EZelMeshType type, ZELDWORD vertexCount, const float* positions,
                                               const float* normals, const float* texCoords, const float* tangents,
                                               const ZELWORD* indices, ZELDWORD indexCount,
                                               const char* subdivisionName, long stride,
                                               const CZelVStateNode* state);
    // As AddPolygonToModel, into the given subdivision of this model.
    CZelVVtx3List_Partition* AddPolygonToSubdivision(EZelMeshType type, ZELDWORD vertexCount, const float* positions,
                                                     const float* normals, const float* texCoords,
                                                     const ZELWORD* indices, ZELDWORD indexCount,
                                                     CZelVSubdivisionInfo* subdivision, long stride,
                                                     const CZelVStateNode* state);
    // The model reader's subdivision record: a new subdivision named as given (no uniqueness
    // check), appended at the end of the chain.
    CZelVSubdivisionInfo* ReadSubdivisionRecord(const char* name);

    // Dirty-box rendering lets a subdivision answer the same frustum twice from its cache.
    int GetUseDirtyBoxRendering() const { return m_bDirtyBoxRendering; }
    void SetUseDirtyBoxRendering(int use) { m_bDirtyBoxRendering = use; }

    // The octree comes later: until then there is none, so these only keep the valid flag.
    int HasOctree() const { return 0; }
    void InvalidateOctree() { m_bOctreeValid = 0; }
    void DisplaceOctreeSubdivision(CZelVSubdivisionInfo*) {}

private:
    CZelVSubdivisionInfo* FindOrCreateSubdivision(const char* name);
    // Candidate names: base, then base_1, base_2, ... until taken(candidate) is false.
    template <class Taken>
    static void MakeUniqueName(const char* name, char* out, Taken taken);

    CZelVideoEngine* m_pEngine = nullptr;
    CZelVStateNode* m_pStates = nullptr;
    CZelVSubdivisionInfo* m_pSubdivisions = nullptr;
    ZELDWORD m_nNextSubdivisionID = 1;
    CZelVVertexBuffer* m_pHeap = nullptr;
    int m_bDirtyBoxRendering = 0;
    int m_bOctreeValid = 0;
};
