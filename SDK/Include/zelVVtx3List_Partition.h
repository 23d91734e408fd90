// A partition: the part of a subdivision drawn with one render state, a range of one vertex list
// together with the transforms that place it, its faces for picking and collision, and its light
// map.
//
// The range [start, end) counts index positions of an indexed list, or vertices of a list without
// indices. The partition keeps original copies of its untransformed positions, normals and
// tangents, indexed from the first vertex its range uses; whenever its matrices change it writes
// the transformed data from these originals, so transforms never accumulate rounding.
//
// Matrices are 16 floats in column-major order with the translation in elements 12 to 14. Below,
// A × B means B is applied first, then A. The vertices drawn are (matrix × track matrix) applied
// to the originals; normals and tangents are the normal matrix applied to the originals, then
// normalised.
//
// Faces' planes follow the vertices lazily (zelVFace.h): a move with recompute marks them stale,
// and before anything writes the partition's vertices again (its next move, a write lock of its
// list, a write view) the planes still owed are computed from the vertices the move wrote.
//
// Normals and tangents follow lazily too, on a heap list: a move keeps the normal matrix and
// registers the partition with its heap (zelVVertexBuffer.h), whose GetNormals and GetTangents
// have the partition write them from the originals, with the same code and data as at the move,
// before anyone reads them. Whatever changes what that write would use (the range, the list, the
// originals, the list's vertices) has them written first. A move made while someone else holds
// a lock of the heap, or with SetEagerFaceWork on, writes them at once.
//
// A ray query passes over the faces of a partition that all lie farther from the ray's origin
// than the query's limit: each partition keeps, from its untransformed vertices, a centre, the
// least distance from it to any of its faces (the face reach) and the farthest vertex from it,
// which a rigid placement carries to where the faces stand; an origin inside is bounded by the
// reach, one outside by the farthest vertex. Faces the reach cannot bound safely (slivers, bent
// or concave polygons) are tested one by one.
//
// Threads: like every model part, a partition is used from one thread at a time.
//
// The partition holds no reference on its list (the state node owns lists) nor on its
// subdivision (which owns the partition). It holds one reference on each face and on its light
// map.
#pragma once

#include <memory>

#include "zelArray.h"
#include "zelMap.h"
#include "zelMathTypes.h"
#include "zelObject.h"
#include "zelTypes.h"

class CZelChunkSet;
class CZelVFace;
class CZelVStateNode;
class CZelVSubdivisionInfo;
class CZelVTexture;
class CZelVVertexBuffer;
class CZelVVtx3List;
class CZelVVtx3List_PartitionVertices;
struct ZelFindPolyIn;
struct ZelFindPolyResult;

// Records of a partition's chunk set inside a model file.
constexpr ZELDWORD ZEL_CHUNK_PARTITION = 0xC0000151u;
constexpr ZELDWORD ZEL_CHUNK_PARTITION_ID = 0xC0000176u;
constexpr ZELDWORD ZEL_CHUNK_PARTITION_LIST = 0xC0000152u;
constexpr ZELDWORD ZEL_CHUNK_PARTITION_START = 0xC0000153u;
constexpr ZELDWORD ZEL_CHUNK_PARTITION_END = 0xC0000154u;
constexpr ZELDWORD ZEL_CHUNK_PARTITION_POSITIONS = 0xC0000156u;
constexpr ZELDWORD ZEL_CHUNK_PARTITION_NORMALS = 0xC0000157u;
constexpr ZELDWORD ZEL_CHUNK_PARTITION_MATRIX = 0xC0000159u;
constexpr ZELDWORD ZEL_CHUNK_PARTITION_NORMAL_MATRIX = 0xC000015Au;
constexpr ZELDWORD ZEL_CHUNK_PARTITION_TEXTURE_MATRICES = 0xC000015Bu;
constexpr ZELDWORD ZEL_CHUNK_PARTITION_TRACK_MATRIX = 0xC000015Cu;
constexpr ZELDWORD ZEL_CHUNK_PARTITION_CAST_GROUP = 0xC000015Du;
constexpr ZELDWORD ZEL_CHUNK_PARTITION_CAPTURE_GROUP = 0xC000015Eu;
constexpr ZELDWORD ZEL_CHUNK_PARTITION_FACES = 0xC0000177u;
constexpr ZELDWORD ZEL_CHUNK_PARTITION_LIGHTMAP_COORDS = 0xC0000183u;
constexpr ZELDWORD ZEL_CHUNK_PARTITION_LIGHTMAP = 0xC0000185u;

class ZEL_API CZelVVtx3List_Partition : public CZelObject
{
public:
    static constexpr ZELDWORD kTextureLayers = 4;

    // A partition over [start, end) of the list; start = end = 0 covers the whole list (its
    // index count, or its vertex count without indices). The ID comes from the subdivision (1
    // without one); every matrix is the identity; visible and ray collisions on; the given
    // originals (count elements of each array that is not null) are copied. The constructor
    // does not add the partition to the subdivision.
    CZelVVtx3List_Partition(CZelVSubdivisionInfo* subdivision, CZelVVtx3List* list, ZELDWORD start, ZELDWORD end,
                            ZELDWORD originalCount, const VTriple* originalPositions, const VTriple* originalNormals);
    // Releases the faces and the light map, frees the light-map coordinates and tangents, frees
    // the originals when owned, and leaves its list's related partitions.
    ~CZelVVtx3List_Partition() override;

    CZelVVtx3List_Partition(const CZelVVtx3List_Partition&) = delete;
    CZelVVtx3List_Partition& operator=(const CZelVVtx3List_Partition&) = delete;

    CZelVSubdivisionInfo* GetSubInfo() const { return m_pSubdivision; }
    void SetSubInfo(CZelVSubdivisionInfo* subdivision) { m_pSubdivision = subdivision; }
    ZELDWORD GetID() const { return m_nID; }
    void SetID(ZELDWORD id) { m_nID = id; }

    CZelVVtx3List* GetVtx3List() const { return m_pList; }
    // Leaves the old list's related partitions and joins the new list's.
    void SetVtx3List(CZelVVtx3List* list);
    ZELDWORD GetStart() const { return m_nStart; }
    void SetStart(ZELDWORD start)
    {
        ResolvePendingDirections();
        m_nStart = start;
    }
    ZELDWORD GetEnd() const { return m_nEnd; }
    void SetEnd(ZELDWORD end)
    {
        ResolvePendingDirections();
        m_nEnd = end;
    }

    int GetVisible() const { return m_bVisible; }
    void SetVisible(int visible) { m_bVisible = visible; }
    int DoesAllowRayCollisions() const { return m_bAllowRayCollisions; }
    void SetAllowRayCollisions(int allow) { m_bAllowRayCollisions = allow; }
    ZELDWORD GetSelfIlluminate() const { return m_nSelfIlluminate; }
    void SetSelfIlluminate(ZELDWORD selfIlluminate) { m_nSelfIlluminate = selfIlluminate; }

    // The model transform, the transform of normals and tangents, and the key-frame track
    // matrix; 16 floats each.
    const float* GetMatrix() const { return m_Matrix; }
    const float* GetNormalMatrix() const { return m_NormalMatrix; }
    const float* GetAnimTrackMatrix() const { return m_TrackMatrix; }
    // The texture matrix of layer 0 to 3; null for a layer above 3.
    const float* GetTextureMatrix(ZELDWORD layer) const;
    // Both ignore a layer above 3; TextureTransform makes the matrix matrix × texture matrix.
    void SetTextureMatrix(const float* matrix, ZELDWORD layer);
    void TextureTransform(const float* matrix, ZELDWORD layer);

    // The light map (one reference held) and its coordinates, one (u, v) per original vertex.
    CZelVTexture* GetLightMap() const { return m_pLightMap; }
    // Takes a reference on the new map before releasing the old one.
    void SetLightMap(CZelVTexture* lightMap);
    VDouble* GetLightMapCoords() const { return m_pLightMapCoords; }
    ZELDWORD GetLightMapCoordCount() const { return m_nLightMapCoordCount; }
    // Copies count coordinates (null or 0 frees them). 0 when the copy cannot be allocated.
    int SetLightMapCoords(const VDouble* coords, ZELDWORD count);
    // Releases the light map and frees its coordinates.
    void ClearLightMap();

    // Shadow groups: the first and second marker lists, saved with the partition. A render
    // context adds the partition to its second-pass lists while the cast list is not empty, and
    // to its face-based second-pass list while the capture list is not empty.
    T_ZELArray<ZELDWORD>& GetCastShadowGroups() { return m_CastGroups; }
    const T_ZELArray<ZELDWORD>& GetCastShadowGroups() const { return m_CastGroups; }
    T_ZELArray<ZELDWORD>& GetCaptureShadowGroups() { return m_CaptureGroups; }
    const T_ZELArray<ZELDWORD>& GetCaptureShadowGroups() const { return m_CaptureGroups; }
    // The shadow cap's height override: a switch and a height, 0 after construction, not saved.
    ZELDWORD GetUseShadowCapYOverride() const { return m_nUseShadowCapY; }
    void SetUseShadowCapYOverride(ZELDWORD use) { m_nUseShadowCapY = use; }
    float GetShadowCapYOverride() const { return m_fShadowCapY; }
    void SetShadowCapYOverride(float height) { m_fShadowCapY = height; }

    // The untransformed data, writable by editing callers; indexed from the first vertex the
    // range uses.
    VTriple* GetOriginalVertices() const { return m_pOriginalPositions; }
    VTriple* GetOriginalNormals() const { return m_pOriginalNormals; }
    ZELDWORD GetOriginalVtxCount() const { return m_nOriginalCount; }
    VTriple* GetOriginalTangents() const { return m_pOriginalTangents; }
    ZELDWORD GetOriginalTanCount() const { return m_nOriginalTangentCount; }
    // Replaces the originals with copies of count positions and normals (either may be null)
    // and makes the partition own them. 0 when a copy cannot be allocated (nothing changes).
    int SetOriginalLists(ZELDWORD count, const VTriple* positions, const VTriple* normals);
    int GetOwnsOriginals() const { return m_bOwnsOriginals; }
    // Frees the originals when owned and sets their count to 0.
    void ClearOriginalLists();
    // When the subdivision keeps originals and the partition has none: reads them from the list
    // through the inverse matrices.
    void EnsureOriginalLists();

    // Writes the transformed vertices from the originals. A null matrix keeps the positions as
    // they are, a null normal matrix the normals and tangents; recompute makes every face
    // recompute its plane and drop its edge planes.
    void SetMatrix(const float* matrix, const float* normalMatrix, int recompute);
    // SetMatrix(matrix × current matrix, normal matrix × current normal matrix, recompute).
    void Transform(const float* matrix, const float* normalMatrix, int recompute);
    // The subdivision's animation writes the track matrix for the frame; then the matrices are
    // applied again.
    void SetAnimationFrame(float frame, int recompute);
    // The subdivision's animation frame, 0 without a subdivision.
    float GetAnimationFrame() const;
    // Builds original tangents along each triangle's first side, for an indexed list.
    void EnsureTangentVectors();
    // Folds the original count, positions, normals and the matrix into the running CRC-32.
    void GetChecksum(ZELDWORD& running);
    // Moves the list to the model's state node matching the given one (a copy added to the model
    // when none matches); the partition goes last in its subdivision. A heap list that other
    // partitions draw from too (the halves of a split) stays where it is: the partition first
    // takes a list of its own on the heap holding the vertices and corners of its range, in the
    // old state, and moves that one; nothing changes when the heap refuses it. A list of plain
    // arrays (a shared mesh its owner writes into) moves whole, with every partition over it.
    void ChangeState(CZelVStateNode* state);
    // Removes the triangle at index position position, moving the range's last triangle into its
    // place.
    void RemoveTriangle(ZELDWORD position);
    // Cuts the range at position: this partition keeps [start, position), the new one (added to
    // the subdivision, returned) takes [position, end), drawing from the same list with this
    // one's matrices, switches, shadow groups and light map; each keeps the light-map
    // coordinates of its own vertices. Null outside the range or for an animated subdivision.
    CZelVVtx3List_Partition* Split(ZELDWORD position, int rebuildOriginals);

    // Faces (one reference held on each).
    ZELDWORD GetFaceCount() const { return m_Faces.GetSize(); }
    // Null past the end.
    CZelVFace* GetFace(ZELDWORD n) const;
    // -1 when absent.
    int GetFaceIndex(const CZelVFace* face) const;
    // Appends the face and takes a reference on it; null is ignored.
    void AddFace(CZelVFace* face);
    // Releases every face.
    void ClearFaceList();
    // Builds the faces when there are none: optimised (coplanar neighbours merged) or one per
    // triangle.
    void EnsureFaceList(int optimise);
    // Builds every face's edge planes, and computes every stale plane.
    void EnsureEdgeList();
    // Computes the faces' stale planes now (one lock for the partition).
    void ResolveStaleFacePlanes();
    // What anything about to write the partition's vertices calls first (CZelVVtx3List's
    // PrepareVertexWrite): owed normals and tangents are written, stale planes are computed from
    // the vertices as they stand, and the vertices no longer count as placed from the originals,
    // so the face reach is not used.
    void PrepareForVertexWrite();
    // Writes the normals and tangents the last move left owed, if any.
    void ResolvePendingDirections()
    {
        if (m_pDirectionsHeap != nullptr)
            WritePendingDirections();
    }
    // 1 while a move's normals and tangents are owed.
    int HasPendingDirections() const { return m_pDirectionsHeap != nullptr ? 1 : 0; }
    // Moves compute every plane, normal and tangent at once and ray queries test every face when
    // eager is 1, as a benchmark's baseline does; 0 (the default) keeps planes stale and
    // directions owed until read and lets queries pass over faces beyond their limit. Set it while no model is in use.
    static void SetEagerFaceWork(int eager);
    // Replaces the faces with those of a face chunk's data; 1 when the data had a known width.
    // Faces whose corners lie past the list's vertices are skipped.
    int LoadFaces(const void* data, ZELDWORD size);
    // The face chunk's data for the current faces.
    void SaveFaces(T_ZELArray<unsigned char>& out) const;
    // The nearest face of the partition the ray hits (zelVModelPick.cpp); 1 on a hit. Nothing
    // when ray collisions are off.
    int FindClosestPolygon(const ZelFindPolyIn& query, ZelFindPolyResult& result);

    // The partition's chunk set (tag 0xC0000151), a new set the caller deletes. lightMapNumbers
    // gives the number of each light map in the model's light-map table (null: none written).
    CZelChunkSet* Save(const T_ZELMap<CZelVTexture*, ZELDWORD>* lightMapNumbers) const;
    // The reading of the records that need only the partition, one record's data at a time, for
    // the model reader: 1 when the record was taken, 0 when skipped (unknown tag, wrong size).
    int ReadRecord(ZELDWORD tag, const void* data, ZELDWORD size);
    // 0xC0000152: the list at the stored position in the chain of the state node named name,
    // searched from firstState along the model's state chain. No such node changes nothing; a
    // chain that is too short sets no list.
    int ReadListRecord(const char* name, const void* data, ZELDWORD size, CZelVStateNode* firstState);
    // 0xC0000185: the light map of that number in the table, when present.
    int ReadLightMapRecord(const void* data, ZELDWORD size, const T_ZELMap<ZELDWORD, CZelVTexture*>& table);

private:
    // The moving view reads and writes the range check remembered below.
    friend class CZelVVtx3List_PartitionVertices;

    // The last range check of a moving heap partition, with what it was made from: the vertex
    // range of an indexed range is found by walking its index values, which a moving partition
    // need not repeat while the list's blocks, counts and the range stay the same.
    struct SMoveCheck
    {
        const CZelVVtx3List* list = nullptr;
        void* vertices = nullptr;
        void* indices = nullptr;
        ZELDWORD listVertexCount = 0;
        ZELDWORD indexCount = 0;
        ZELDWORD start = 0;
        ZELDWORD end = 0;
        ZELDWORD first = 0;
        ZELDWORD count = 0;
        bool valid = false;
    };

    void FreeOriginalTangents();
    // Marks a range whose view is empty.
    static constexpr ZELDWORD kNoVertex = 0xFFFFFFFFu;
    // The first vertex of the range's view, or kNoVertex for an empty view.
    ZELDWORD GetViewFirst() const;
    // The source's light map and the coordinates of this range's vertices, the source's counting
    // from sourceFirst (source may be this partition, whose range has changed); nothing when
    // they do not cover this range's vertices.
    void TakeLightMapOf(const CZelVVtx3List_Partition& source, ZELDWORD sourceFirst);
    // 1 when the list is on a heap and another partition draws from it too.
    int IsListShared() const;
    // Moves the partition onto a new heap list of the old one's state holding a copy of what its
    // range uses, the range then covering the whole new list; 0 (nothing changed) when the view
    // of the range is empty or the heap refuses the list.
    int TakeOwnList();
    // The originals EnsureOriginalLists makes, read from the list through the inverse matrices
    // into new arrays the caller frees (normals null when the list has none); 0 when the view
    // gives no positions or an array cannot be allocated. Nothing of the partition changes.
    int ReadOriginalsFromList(VTriple*& positions, VTriple*& normals, ZELDWORD& count) const;
    // Save's original positions and normals records (0xC0000156, 0xC0000157).
    void AppendOriginals(CZelChunkSet* set) const;

    friend class CZelVVertexBuffer;
    // A face tells its partition when its plane or edge planes change (m_TouchedFaces).
    friend class CZelVFace;
    // The normal matrix applied to the originals' normals and tangents, written through the view.
    void TransformStoredDirections(const CZelVVtx3List_PartitionVertices& view);
    // ResolvePendingDirections's work: unregisters and writes.
    void WritePendingDirections();
    // The heap's side, once it has unregistered the partition: the normal matrix applied to the
    // originals, as SetMatrix would have done it.
    void WriteDeferredDirections();
    // The heap goes: what was owed can no longer be read.
    void ForgetDeferredDirections() { m_pDirectionsHeap = nullptr; }

    // Releases the faces; a stale face that someone else holds computes its plane first.
    void ReleaseFaces();
    // The faces were replaced, added or removed.
    void FacesChanged();
    // The faces a query without matrix must test: all, or (when the face reach puts every other
    // face beyond the query's limit) only those the reach does not bound
    // (zelVVtx3List_PartitionReach.cpp).
    const T_ZELArray<CZelVFace*>& FacesToSearch(const ZelFindPolyIn& query);
    // 1 when the reach describes the faces and originals as they are, computing it if needed.
    int EnsureFaceReach();
    // The last placement that wrote the positions from the originals with a recompute of the
    // planes: the world matrix (track × matrix) it used and what it wrote over. The reach may be
    // used only while it holds.
    struct SPlacement
    {
        float world[16];
        const CZelVVtx3List* list = nullptr;
        ZELDWORD start = 0;
        ZELDWORD end = 0;
        bool valid = false;
    };
    struct SFaceReach;
    // Deletes the reach where it is defined (zelVVtx3List_PartitionReach.cpp).
    struct SFaceReachDelete
    {
        void operator()(SFaceReach* reach) const;
    };
    // SetEagerFaceWork's switch.
    static int s_bEagerFaceWork;

    ZELDWORD m_nID;
    CZelVSubdivisionInfo* m_pSubdivision;
    CZelVVtx3List* m_pList;
    ZELDWORD m_nStart;
    ZELDWORD m_nEnd;
    T_ZELArray<CZelVFace*> m_Faces;
    float m_TrackMatrix[16];
    float m_Matrix[16];
    float m_NormalMatrix[16];
    float m_TextureMatrices[kTextureLayers][16];
    int m_bVisible;
    int m_bAllowRayCollisions;
    CZelVTexture* m_pLightMap;
    VDouble* m_pLightMapCoords;
    ZELDWORD m_nLightMapCoordCount;
    ZELDWORD m_nSelfIlluminate;
    int m_bOwnsOriginals;
    T_ZELArray<ZELDWORD> m_CastGroups;
    T_ZELArray<ZELDWORD> m_CaptureGroups;
    VTriple* m_pOriginalPositions;
    VTriple* m_pOriginalNormals;
    ZELDWORD m_nOriginalCount;
    VTriple* m_pOriginalTangents;
    ZELDWORD m_nOriginalTangentCount;
    ZELDWORD m_nUseShadowCapY;
    float m_fShadowCapY;
    SMoveCheck m_MoveCheck;
    // Some face's plane may be stale.
    int m_bFacePlanesStale = 0;
    // Every face is over this partition and watched, and all but the touched ones stay as the
    // last move's MarkPlanesStale left them (plane stale, no edge planes): a move marks only the
    // touched ones again. Adding or dropping faces clears it.
    int m_bFacesAllMarked = 0;
    T_ZELArray<CZelVFace*> m_TouchedFaces;
    ZELDWORD m_nFacesGeneration = 0;
    SPlacement m_Placement;
    // The first heap that holds the partition as owing normals and tangents, or null.
    CZelVVertexBuffer* m_pDirectionsHeap = nullptr;
    std::unique_ptr<SFaceReach, SFaceReachDelete> m_pReach;
};
