// A vertex list: one batch of geometry drawn with one render state.
//
// A list either lives on its model's vertex heap, where it refers to one vertex block and one
// index block by their handles, or owns plain arrays (shared meshes, temporary lists, deep
// copies). Callers test GetVertexHeap first: the heap operations serve heap lists, the plain
// arrays serve the others. Heap indices are stored as the block's index value base + local
// index; plain indices are local.
//
// Plain arrays handed to a self-owned list must come from zelAllocateBuffer: the list frees them
// with zelFree. The setters store a pointer and free nothing; whoever replaces an array deals
// with the old one.
#pragma once

#include "zelArray.h"
#include "zelMathTypes.h"
#include "zelObject.h"
#include "zelTypes.h"
#include "zelVideoTypes.h"

class CZelChunkSet;
class CZelVStateNode;
class CZelVVertexBuffer;
class CZelVVtx3List_Partition;

// Records of a list's chunk set inside a model file.
constexpr ZELDWORD ZEL_CHUNK_VTXLIST = 0xC000011Au;
constexpr ZELDWORD ZEL_CHUNK_VTXLIST_TEXCOORDS = 0xC0000113u;
constexpr ZELDWORD ZEL_CHUNK_VTXLIST_INDICES = 0xC0000114u;
constexpr ZELDWORD ZEL_CHUNK_VTXLIST_COUNT = 0xC000011Cu;
constexpr ZELDWORD ZEL_CHUNK_VTXLIST_PLAIN_TEXCOORDS = 0xC000011Du;

class ZEL_API CZelVVtx3List : public CZelObject
{
public:
    // An empty list on the heap (null: a list of plain arrays): self-owned, triangles, no data;
    // then Copy(source, deep) when a source is given.
    explicit CZelVVtx3List(CZelVVertexBuffer* heap = nullptr, const CZelVVtx3List* source = nullptr, int deep = 0);
    // Frees the plain arrays when self-owned. Heap blocks stay on the heap. Partitions still
    // drawing from the list are left without a list.
    ~CZelVVtx3List() override;

    // Copying field by field would free the plain arrays twice: use Copy.
    CZelVVtx3List(const CZelVVtx3List&) = delete;
    CZelVVtx3List& operator=(const CZelVVtx3List&) = delete;

    // Takes the source's mesh type, counts and import matrix, and its plain arrays: deep
    // duplicates each array the source has (arrays the source lacks become null) and makes this
    // list self-owned; shallow shares the source's arrays and clears self-owned. The arrays this
    // list owned before are freed. Heap handles are never copied. When a duplicate cannot be
    // allocated the list is left unchanged and the result is 0. A null source (or the list
    // itself) changes nothing and answers 1.
    virtual int Copy(const CZelVVtx3List* source, int deep);
    // Reserves a vertex block of count elements on the heap, filled from the given arrays (null
    // leaves that part zero or as it was), and on success takes it as the list's vertex block
    // and count. A refused load leaves the list unchanged. 0 without a heap.
    virtual int LoadVertices(const VTriple* positions, const VTriple* normals, const VDouble* texCoords,
                             ZELDWORD count);
    // As LoadVertices for an index block; the values are copied as given, so the caller adds
    // GetIndexValueBase.
    virtual int LoadIndices(const ZELWORD* indices, ZELDWORD count);
    // The heap's locks; 0 without a heap. The index lock also needs an index block. A lock with
    // write access first calls PrepareVertexWrite.
    virtual int LockVertexBuffer(int flags);
    virtual void UnlockVertexBuffer();
    virtual int LockIndexBuffer(int flags);
    virtual void UnlockIndexBuffer();
    // Hand the block to the heap (which keeps it) and set the count to 0; the handle is kept.
    virtual void FreeVertexBuffer();
    virtual void FreeIndexBuffer();
    // The vertex block's position in its heap; 0 without a heap or a block.
    virtual ZELWORD GetIndexValueBase();
    // The list's vertex block on the heap; null without a heap or a block. Valid while the heap
    // is locked.
    virtual VTriple* GetBufferVertices();
    virtual VTriple* GetBufferNormals();
    virtual VDouble* GetBufferTexCoords();
    virtual VTriple* GetBufferTangents();
    // The list's index block; null without an index block.
    virtual ZELWORD* GetBufferIndices();
    // 1 when the list has an index block.
    virtual int HasBufferIndices();

    CZelVVtx3List* GetNext() const { return m_pNext; }
    void SetNext(CZelVVtx3List* next) { m_pNext = next; }
    // When 1 the list owns its plain arrays.
    int GetSelfDelete() const { return m_bSelfDelete; }
    void SetSelfDelete(int selfDelete) { m_bSelfDelete = selfDelete; }

    // The heap the list lives on, or null for a list of plain arrays. The list holds no
    // reference: the model owns the heap.
    CZelVVertexBuffer* GetVertexHeap() const { return m_pHeap; }
    void SetVertexHeap(CZelVVertexBuffer* heap) { m_pHeap = heap; }

    VTriple* GetVtxAry() const { return m_pVertices; }
    void SetVtxAry(VTriple* vertices) { m_pVertices = vertices; }
    VTriple* GetNormalAry() const { return m_pNormals; }
    void SetNormalAry(VTriple* normals) { m_pNormals = normals; }
    VDouble* GetTexCoordAry() const { return m_pTexCoords; }
    void SetTexCoordAry(VDouble* texCoords) { m_pTexCoords = texCoords; }
    VTriple* GetTangentAry() const { return m_pTangents; }
    void SetTangentAry(VTriple* tangents) { m_pTangents = tangents; }
    ZELWORD* GetIndices() const { return m_pIndices; }
    void SetIndices(ZELWORD* indices) { m_pIndices = indices; }
    ZELDWORD GetVtxCount() const { return m_nVtxCount; }
    void SetVtxCount(ZELDWORD count) { m_nVtxCount = count; }
    // 0 means the list is drawn without indices.
    ZELDWORD GetIdxCount() const { return m_nIdxCount; }
    void SetIdxCount(ZELDWORD count) { m_nIdxCount = count; }

    EZelMeshType GetMeshType() const { return m_eMeshType; }
    void SetMeshType(EZelMeshType type) { m_eMeshType = type; }
    CZelVStateNode* GetStateNode() const { return m_pStateNode; }
    void SetStateNode(CZelVStateNode* node) { m_pStateNode = node; }
    // Set and freed by an importer while it builds a model; copied as a pointer.
    float* GetImportMatrix() const { return m_pImportMatrix; }
    void SetImportMatrix(float* matrix) { m_pImportMatrix = matrix; }
    void* GetVertexHandle() const { return m_hVertices; }
    void* GetIndexHandle() const { return m_hIndices; }

    // Only for a self-owned list without plain positions and with no vertices: allocates count
    // positions, copies them from source when given, sets the vertex count. 1 on success.
    int AllocateVtxAry(ZELDWORD count, const VTriple* source);
    // For a self-owned list with plain positions: frees them and sets the vertex count to 0.
    int FreeVtxAry();
    // 1 when the list is indexed, so that every index could get its own vertex.
    int CanExpandVertices() const { return m_nIdxCount != 0 ? 1 : 0; }
    // Gives every index position of a heap list its own vertex: the list becomes unindexed with
    // one vertex per former index, each related partition keeps its range and takes originals
    // for its new vertices, then re-applies its matrices. The old blocks are abandoned on the
    // heap. 1 when done; 0 (nothing changed) for a plain or unindexed list or a refused block.
    int ExpandVertices();
    // The inverse: within each related partition, vertices that agree in position, normal,
    // texture coordinate and light-map coordinate (0.0001 per component) with the first of
    // their run in position order become one, and the list becomes indexed. Only for an
    // unindexed heap list whose partitions tile its vertices exactly; 1 when done, 0 (nothing
    // changed) otherwise.
    int CollapseVertices();
    // Removes vertices [firstVertex, firstVertex + vertexCount) from the plain arrays and index
    // positions [indexStart, indexStart + indexCount) from the plain indices, moving what
    // follows down; index values past the removed vertices drop by vertexCount so that they
    // name the same vertices. Only for a list without heap; 0 (nothing changed) when a range
    // runs past the list or removed vertices are still named by a remaining index.
    int RemovePlainRange(ZELDWORD firstVertex, ZELDWORD vertexCount, ZELDWORD indexStart, ZELDWORD indexCount);

    // The list's chunk set (tag 0xC000011A, no name), a new set the caller deletes: texture
    // coordinates (a heap list always, empty without vertices; a plain list when it has them),
    // the vertex count, the plain texture-coordinate count (0 for a heap list) and the local
    // indices (stored value minus the index value base). Read under a read lock of the heap.
    CZelChunkSet* Save();
    // The reading of those records, one record's data at a time, for the model reader. Each
    // answers 1 when it took the record and 0 when it skipped it: a plain list or one without a
    // heap, an empty record, a size that is not a whole number of values, a count of 0x10000 or
    // more, index values at or past the vertex count, or a heap that refuses the block or the
    // lock. The plain texture-coordinate count is read and ignored.
    int ReadTexCoordRecord(const void* data, ZELDWORD size);
    int ReadVertexCountRecord(const void* data, ZELDWORD size);
    int ReadIndexRecord(const void* data, ZELDWORD size);

    // The partitions drawing from this list, each once, without references.
    ZELDWORD GetRelatedPartitionCount() const { return m_RelatedPartitions.GetSize(); }
    // Null past the end.
    CZelVVtx3List_Partition* GetRelatedPartition(ZELDWORD n) const;
    void AddPartitionDependency(CZelVVtx3List_Partition* partition);
    // Before the vertices are written or the block replaced (a load, a free, a copy, a write
    // lock): each related partition but mover writes the normals and tangents its last move
    // owes, computes its stale face planes and stops counting its vertices as placed
    // (CZelVVtx3List_Partition's PrepareForVertexWrite). Call it before taking the write lock, whose holder blocks the
    // planes' read locks.
    void PrepareVertexWrite(const CZelVVtx3List_Partition* mover = nullptr);
    void RemovePartitionDependency(CZelVVtx3List_Partition* partition);

private:
    void FreePlainArrays();

    CZelVVtx3List* m_pNext;
    int m_bSelfDelete;
    VTriple* m_pVertices;
    ZELDWORD m_nVtxCount;
    CZelVVertexBuffer* m_pHeap;
    T_ZELArray<CZelVVtx3List_Partition*> m_RelatedPartitions;
    EZelMeshType m_eMeshType;
    VTriple* m_pNormals;
    VDouble* m_pTexCoords;
    VTriple* m_pTangents;
    ZELWORD* m_pIndices;
    ZELDWORD m_nIdxCount;
    void* m_hVertices;
    void* m_hIndices;
    CZelVStateNode* m_pStateNode;
    float* m_pImportMatrix;
};
