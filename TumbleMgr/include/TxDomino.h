// A domino as it lives in its level's shared domino model: one slot of 16 vertices and 36
// indices in the model's four flat arrays (positions, normals, texture coordinates, indices).
//
// The domino keeps two addresses into the shared positions: the array's first vertex (the base)
// and its own first vertex. Its slot (GetVtxIndexGroup) is their distance divided by 16; its
// normals and texture coordinates sit at the same vertex numbers, its indices at 36 x slot of the
// model's index array. When the level grows the model it moves every domino to the new arrays
// (SetVertexBase, SetVertices). The domino also remembers the partition of the shared model it
// is drawn in; the level sets it whenever it rebuilds the partitions.
#pragma once

#include "TxWorldObject.h"

class CZelVVtx3List_Partition;

// The level's shared domino model records (all unnamed): positions (float, 192 bytes a slot),
// normals (float, 12 bytes a vertex), texture coordinates (float, 8 bytes a vertex) and indices
// (u16, 36 a slot).
constexpr ZELDWORD TX_CHUNK_DOMINO_VERTICES = 0x80000110u;
constexpr ZELDWORD TX_CHUNK_DOMINO_NORMALS = 0x80000111u;
constexpr ZELDWORD TX_CHUNK_DOMINO_TEXCOORDS = 0x80000113u;
constexpr ZELDWORD TX_CHUNK_DOMINO_INDICES = 0x80000114u;

class TX_API CTxDomino : public CTxWorldObject
{
public:
    // A new domino of the level (filed there), not yet in a slot. world is the level it plays in
    // (null for a domino of a machine template); neither is owned.
    CTxDomino(CTxBasicDominoSet* world, CTxBasicDominoSet* level);
    // A domino over a slot of the level's shared model: vertexCount vertices from ownVertices
    // inside the positions that start at vertexBase, indexCount indices from ownIndices and the
    // normals from ownNormals. Only 16 and 36 describe a slot; the indices and normals are found
    // from the slot afterwards, so they are not kept (the level may move the arrays).
    CTxDomino(CTxBasicDominoSet* world, CTxBasicDominoSet* level, ZELDWORD vertexCount, VTriple* vertexBase,
              VTriple* ownVertices, ZELDWORD indexCount, ZELWORD* ownIndices, VTriple* ownNormals);
    ~CTxDomino() override;

    static ZELDWORD GetVertexCount() { return 16; }
    static ZELDWORD GetIndexCount() { return 36; }
    static ZELDWORD GetFaceCount() { return 6; }

    // The stored id, or the slot + 1 while none is stored (0 without a slot).
    std::int32_t GetID() const override;
    void SetID(std::int32_t id) { m_nID = id; }
    CTxBasicDominoSet* GetDominoWorld() const { return m_pDominoWorld; }

    // The slot's first vertex in the shared positions, and the positions' first vertex.
    VTriple* GetVertices() const { return m_pVertices; }
    void SetVertices(VTriple* vertices) { m_pVertices = vertices; }
    VTriple* GetVertexBase() const { return m_pVertexBase; }
    void SetVertexBase(VTriple* base) { m_pVertexBase = base; }
    // The slot number; -1 without a slot.
    std::int32_t GetVtxIndexGroup() const;

    // The partition of the shared model that draws the domino (not owned), or null.
    CZelVVtx3List_Partition* GetDominoModelPartition() const { return m_pPartition; }
    void SetDominoModelPartition(CZelVVtx3List_Partition* partition) { m_pPartition = partition; }
    // The domino's place among the dominoes of its partition (its faces are place x 6 to
    // place x 6 + 5 there); the slot without a partition.
    std::int32_t GetPartitionPositionIndex() const;

    // The "SmartSnappable" value as a number (0 when absent or not a number).
    int GetSmartSnappable();

    // Bounds of the slot's 16 positions; without a slot, the world object's.
    void CalculateBounds() override;

    // Puts the domino's box into the next free slot of the level's shared model at the matrix
    // (flag: clamp it onto the level's surface). Non-zero when placed.
    virtual int AddToWorldDominoModel(CTxBasicDominoSet* level, const float matrix[16], int flag);

private:
    CTxBasicDominoSet* m_pDominoWorld = nullptr; // not owned
    VTriple* m_pVertexBase = nullptr;           // the level's shared positions
    VTriple* m_pVertices = nullptr;             // the slot's first vertex inside them
    CZelVVtx3List_Partition* m_pPartition = nullptr;
    std::int32_t m_nID = 0;
};

// The pick faces of dominoes in a partition of the shared model, six quads a domino over its
// slot's vertices (1, 0, 2, 3), (7, 5, 4, 6), (9, 8, 10, 11), (11, 10, 12, 13), (13, 12, 14, 15),
// (15, 14, 8, 9). With a domino: its six faces (place x 6 to place x 6 + 5) recompute their planes
// and edges. Without: a partition that has no faces yet and an index range of whole dominoes
// (36 indices each, starting on a domino) gets six faces for each domino of the range that lies
// within the list's vertices, then its edges. Nothing without a list or vertices.
TX_API void BuildDominoFaceList(CZelVVtx3List_Partition* partition, CTxDomino* domino);
