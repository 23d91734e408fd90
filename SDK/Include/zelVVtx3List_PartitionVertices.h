// Locked access to exactly the vertices a partition uses: a plain stack object.
//
// The view's first vertex is, for an indexed list, the lowest local index the range uses (the
// whole list when the range is the list's whole index range and reaches its vertex count), and
// for a list without indices the range's start. The pointers below point at that vertex; the
// partition's originals are indexed from it too.
//
// The view is checked against the list before anything is handed out: a range past the list's
// indices or vertices, an index naming a vertex past the list, or originals shorter than the
// view give an empty view (count 0, every pointer null), so no caller walks off an array.
#pragma once

#include "zelMathTypes.h"
#include "zelTypes.h"

class CZelVVertexBuffer;
class CZelVVtx3List;
class CZelVVtx3List_Partition;

class ZEL_API CZelVVtx3List_PartitionVertices
{
public:
    // Locks the list's vertex and index parts with the flags (heap lists only) and records the
    // view; with write access, the list's PrepareVertexWrite comes first.
    CZelVVtx3List_PartitionVertices(CZelVVtx3List_Partition* partition, int flags);
    // The view a moving partition writes through: vertices only, no index lock held and no
    // indices handed out (GetIndices is null); its normals and tangents are the heap's as stored,
    // without other partitions' owed directions written first. On a heap list the range's index values are
    // walked only when the list's blocks, counts or the range differ from the last such view of
    // the partition; the vertex range found then is checked against the list every time.
    struct SMoving
    {};
    CZelVVtx3List_PartitionVertices(CZelVVtx3List_Partition* partition, int flags, SMoving);
    // Unlocks the index and then the vertex part.
    ~CZelVVtx3List_PartitionVertices();

    CZelVVtx3List_PartitionVertices(const CZelVVtx3List_PartitionVertices&) = delete;
    CZelVVtx3List_PartitionVertices& operator=(const CZelVVtx3List_PartitionVertices&) = delete;

    CZelVVtx3List_Partition* GetPartition() const { return m_pPartition; }
    // 1 when the view holds the heap's vertex lock (0 for a list without heap, or refused).
    int HasVertexLock() const { return m_bVertexLocked; }
    CZelVVtx3List* GetList() const { return m_pList; }
    // The number of vertices in the view and the list position of its first vertex.
    ZELDWORD GetCount() const { return m_nCount; }
    ZELDWORD GetFirst() const { return m_nFirst; }

    // The view's vertices (tangents only on a heap list); null when absent. Normals, texture
    // coordinates and tangents are asked of the heap when first wanted: moving a partition needs
    // no texture coordinates, and a reader of positions alone leaves owed normals owed.
    VTriple* GetPositions() const { return m_pPositions; }
    VTriple* GetNormals() const;
    VDouble* GetTexCoords() const;
    VTriple* GetTangents() const;
    // The list's own arrays from vertex 0, its stored indices and their value base.
    VTriple* GetListPositions() const { return m_pListPositions; }
    VTriple* GetListNormals() const;
    VDouble* GetListTexCoords() const;
    VTriple* GetListTangents() const;
    ZELWORD* GetIndices() const { return m_pIndices; }
    ZELDWORD GetIndexCount() const { return m_nIndexCount; }
    ZELWORD GetIndexValueBase() const { return m_nIndexBase; }
    ZELDWORD GetListVertexCount() const { return m_nListVertexCount; }
    // The partition's originals for the view's first vertex; null when the partition has fewer
    // than GetCount of them.
    VTriple* GetOriginalPositions() const { return m_pOriginalPositions; }
    VTriple* GetOriginalNormals() const { return m_pOriginalNormals; }

private:
    // Fills in the view's vertex and originals; 0 when the range does not fit the list.
    int Describe(CZelVVtx3List_Partition* partition);
    // The vertex range the partition's range uses; 0 when it does not fit the list.
    int FindRange(CZelVVtx3List_Partition* partition, ZELDWORD& first, ZELDWORD& count) const;
    // Points the view at first..first + count of the list and the originals; 0 when that does
    // not fit the list.
    int Place(CZelVVtx3List_Partition* partition, ZELDWORD first, ZELDWORD count);
    // Hands out nothing.
    void Empty();
    // Asks the heap for the normals once (a read view's; other views have them from the start).
    void FetchNormals() const;
    // Asks the heap for the texture coordinates and tangents once.
    void FetchTexCoordsAndTangents() const;

    CZelVVtx3List_Partition* m_pPartition = nullptr;
    CZelVVtx3List* m_pList = nullptr;
    CZelVVertexBuffer* m_pHeap = nullptr;
    ZELDWORD m_nCount = 0;
    ZELDWORD m_nFirst = 0;
    VTriple* m_pListPositions = nullptr;
    mutable VTriple* m_pListNormals = nullptr;
    mutable int m_bNormalsFetched = 1;
    void* m_hVertices = nullptr;
    mutable int m_bFetched = 1;
    mutable VDouble* m_pListTexCoords = nullptr;
    mutable VTriple* m_pListTangents = nullptr;
    ZELWORD* m_pIndices = nullptr;
    ZELDWORD m_nIndexCount = 0;
    ZELWORD m_nIndexBase = 0;
    ZELDWORD m_nListVertexCount = 0;
    VTriple* m_pOriginalPositions = nullptr;
    VTriple* m_pOriginalNormals = nullptr;
    VTriple* m_pPositions = nullptr;
    mutable VTriple* m_pNormals = nullptr;
    mutable VDouble* m_pTexCoords = nullptr;
    mutable VTriple* m_pTangents = nullptr;
    int m_bVertexLocked = 0;
    int m_bIndexLocked = 0;
    // A moving view asks the heap for normals and tangents as stored (GetStoredNormals).
    int m_bStored = 0;
};
