// A subdivision: a named part of a model (a door, a wheel, one domino's body). It owns its
// partitions, one per render state it is drawn with, and adds what concerns the part as a whole:
// an ID, cached bounds in world and in untransformed space, picking, light-mapping and octree
// settings, environment mapping through a driver mirror, key-frame animation and the merging
// of partitions that share a state.
//
// The model keeps its subdivisions in a singly linked chain: CZelVModel::GetFirstSubdivision,
// then GetNext until null. The subdivision's CZelObject name is its name.
#pragma once

#include "zelArray.h"
#include "zelMathTypes.h"
#include "zelObject.h"
#include "zelTypes.h"

template <class K, class V>
class T_ZELMap;

class CZelChunkSet;
class CZelVEnvMirror;
class CZelVModel;
class CZelVStateNode;
class CZelVTexture;
class CZelVVtx3List;
class CZelVVtx3List_AnimInfo;
class CZelVVtx3List_Partition;
struct ZelFindPolyIn;
struct ZelFindPolyResult;

// Records of a subdivision's chunk set inside a model file.
constexpr ZELDWORD ZEL_CHUNK_SUBDIVISION = 0xC0000150u;
constexpr ZELDWORD ZEL_CHUNK_SUBDIVISION_ID = 0xC0000155u;
constexpr ZELDWORD ZEL_CHUNK_SUBDIVISION_ENVMAP = 0xC0000163u;

// Light map → its number in the model file (from 1), built by the model's writer and passed to
// every subdivision's and partition's Save.
using ZelLightMapNumbers = T_ZELMap<CZelVTexture*, ZELDWORD>;

class ZEL_API CZelVSubdivisionInfo : public CZelObject
{
public:
    // Takes its ID from the model's GetNewSubdivisionID (0 without a model). Ray detection,
    // octree inclusion, optimised faces, original partition vertices and light mapping on;
    // reflections, environment mapping and animation off.
    explicit CZelVSubdivisionInfo(CZelVModel* model);
    // Hands the mirror back to the engine, releases the animation information and every
    // partition.
    ~CZelVSubdivisionInfo() override;

    CZelVSubdivisionInfo(const CZelVSubdivisionInfo&) = delete;
    CZelVSubdivisionInfo& operator=(const CZelVSubdivisionInfo&) = delete;

    // Renames the subdivision and tells its model, whose name index follows the names.
    void SetName(const char* name);

    ZELDWORD GetID() const { return m_nID; }
    void SetID(ZELDWORD id) { m_nID = id; }
    // The owning model, without a reference.
    CZelVModel* GetModel() const { return m_pModel; }
    // For a subdivision moved to another model whole.
    void SetModel(CZelVModel* model) { m_pModel = model; }
    // The model's chain.
    CZelVSubdivisionInfo* GetNext() const { return m_pNext; }
    void SetNext(CZelVSubdivisionInfo* next) { m_pNext = next; }

    // Settings.
    int GetAllowRayDetection() const { return m_bAllowRayDetection; }
    void SetAllowRayDetection(int allow) { m_bAllowRayDetection = allow; }
    int GetAllowReflections() const { return m_bAllowReflections; }
    void SetAllowReflections(int allow) { m_bAllowReflections = allow; }
    int GetOptimizeFaces() const { return m_bOptimizeFaces; }
    void SetOptimizeFaces(int optimise) { m_bOptimizeFaces = optimise; }
    // On: partitions keep their untransformed vertices, bounds come from them and SetMatrix is
    // allowed. Off: SetMatrix does nothing and bounds come from the vertices as they are.
    int GetUseOriginalPartitionVertices() const { return m_bUseOriginalVertices; }
    void SetUseOriginalPartitionVertices(int use) { m_bUseOriginalVertices = use; }
    int GetIncludeInOctree() const { return m_bIncludeInOctree; }
    // Also tells the model its octree is out of date.
    void SetIncludeInOctree(int include);
    int IsInOctree() const { return m_bInOctree; }
    void SetInOctree(int in) { m_bInOctree = in; }
    int GetAllowLightMapping() const { return m_nAllowLightMapping; }
    void SetAllowLightMapping(int allow) { m_nAllowLightMapping = ZELDWORD(allow); }
    int GetHideFromLightMapRayCast() const { return m_nHideFromLightMapRayCast; }
    void SetHideFromLightMapRayCast(int hide) { m_nHideFromLightMapRayCast = ZELDWORD(hide); }

    // Environment mapping. Turning it on replaces any mirror with a new one from the engine's
    // CreateEnvMirror and initialises it; turning it off hands the mirror to the engine's
    // ReleaseEnvMirror. The engine keeps the mirrors' references.
    int GetEnvironmentMappingEnabled() const { return m_bEnvMappingEnabled; }
    void SetEnvironmentMappingEnabled(int enabled);
    CZelVEnvMirror* GetEnvMirror() const { return m_pEnvMirror; }
    // Set by the model reader: the next environment-map update turns mapping on.
    int GetNeedInitEnvMapping() const { return m_bNeedInitEnvMapping; }
    void SetNeedInitEnvMapping(int need) { m_bNeedInitEnvMapping = need; }

    // Animation. The subdivision holds one reference to its animation information.
    ZELDWORD GetSupportsAnimation() const { return m_nSupportsAnimation; }
    void SetSupportsAnimation(ZELDWORD supports) { m_nSupportsAnimation = supports; }
    CZelVVtx3List_AnimInfo* GetAnimationInfo() const { return m_pAnimInfo; }
    // Adds a reference to the new record, then releases the old one.
    void SetAnimationInfo(CZelVVtx3List_AnimInfo* info);
    float GetAnimationFrame() const { return m_fAnimationFrame; }
    // The animation information's first and last frame; 0 without it. Setting them does
    // nothing without it.
    float GetMinAnimationFrame() const;
    float GetMaxAnimationFrame() const;
    void SetMinAnimationFrame(float frame);
    void SetMaxAnimationFrame(float frame);
    // Without animation information nothing happens, not even the frame is recorded. Otherwise
    // every partition moves to the frame and the bounds become stale.
    void SetAnimationFrame(float frame, int recomputePlanes);

    // Partitions: the subdivision holds one reference to each. Index arguments past the end
    // give null or 0, or are ignored.
    ZELDWORD GetPartitionCount() const { return m_Partitions.GetSize(); }
    CZelVVtx3List_Partition* GetPartition(ZELDWORD n) const;
    CZelVVtx3List_Partition* GetPartitionByID(ZELDWORD id) const;
    // Replaces entry n; references are not changed.
    void SetPartition(ZELDWORD n, CZelVVtx3List_Partition* partition);
    CZelVVtx3List* GetPartitionVtxList(ZELDWORD n) const;
    ZELDWORD GetPartitionVtxStart(ZELDWORD n) const;
    ZELDWORD GetPartitionVtxEnd(ZELDWORD n) const;
    void SetPartitionVtxList(ZELDWORD n, CZelVVtx3List* list);
    void SetPartitionVtxStart(ZELDWORD n, ZELDWORD start);
    void SetPartitionVtxEnd(ZELDWORD n, ZELDWORD end);
    // A new partition over [start, end) of the list (the whole list when both are 0) with copies
    // of the given originals, appended; the subdivision keeps the creation reference.
    CZelVVtx3List_Partition* AddPartition(CZelVVtx3List* list, ZELDWORD start, ZELDWORD end, ZELDWORD originalCount,
                                          const VTriple* originalPositions, const VTriple* originalNormals);
    // Gives the partition a new ID and this subdivision as owner, appends it and adds a
    // reference. Null is ignored.
    CZelVVtx3List_Partition* AddPartition(CZelVVtx3List_Partition* partition);
    // Releases and removes the entry (the untransformed bounds become stale in any case).
    void DeletePartition(ZELDWORD n);
    void DeletePartition(CZelVVtx3List_Partition* partition);
    // 1 + the largest partition ID; 1 without partitions.
    ZELDWORD GetNewPartitionID() const;
    // Partition IDs become 1, 2, ... in array order.
    void ReindexIDs();
    // Gives the partition's vertices back and forgets its list. A heap list hands its blocks to
    // the heap. From a list of plain arrays the partition's vertices and indices are cut out:
    // later vertices and indices move down, index values past the removed vertices are
    // renumbered, and other partitions of the model over that list that start at or after the
    // removed range move down with it. Vertices that another range still uses are kept.
    void ReleasePartitionVertexData(CZelVVtx3List_Partition* partition);
    void SetVisible(int visible);
    void SetSelfIlluminate(int selfIlluminate);
    // Every partition's ChangeState; null changes nothing.
    void ChangeState(CZelVStateNode* state);
    // Folds every partition's checksum into the running CRC-32, in order.
    void GetChecksum(ZELDWORD& crc);

    // Geometry. The matrices are partition 0's (null without partitions).
    const float* GetMatrix() const;
    const float* GetNormalMatrix() const;
    const float* GetAnimTrackMatrix() const;
    // Every partition's SetMatrix; nothing when original partition vertices are off. The
    // bounds become stale and the model's octree is told when the subdivision is in it.
    void SetMatrix(const float* matrix, const float* normalMatrix, int recomputePlanes);
    void InvalidateBounds();
    void InvalidateIdentityBounds();
    // World-space bounds, cached: with original vertices, the untransformed box through
    // partition 0's matrix × animation-track matrix; otherwise the vertices the partitions use.
    // 1 when not empty; empty bounds are zero.
    int GetBounds(VTriple& minimum, VTriple& maximum);
    // Bounds of every partition's original positions, cached. 1 when not empty.
    int GetIdentityBounds(VTriple& minimum, VTriple& maximum);
    // The eight corners of the untransformed box after transformation, from the last GetBounds
    // with original vertices.
    const VTriple* GetTransformedCorners() const { return m_TransformedCorners; }
    VTriple GetCenter();
    int RayIntersectsBounds(const VTriple& origin, const VTriple& direction);
    // The nearest hit over the partitions, the earlier partition winning a tie
    // (zelVModelPick.cpp); 1 on a hit. Nothing with ray detection off, nor, without a query
    // matrix, when the ray misses the bounds.
    int FindClosestPolygon(const ZelFindPolyIn& query, ZelFindPolyResult& result);
    // FindClosestPolygon past its ray-detection and bounds tests, for the model's search that
    // has made them itself.
    int SearchPartitions(const ZelFindPolyIn& query, ZelFindPolyResult& result);
    // 0 when all eight corners of the bounds lie outside one of the six planes (a corner p is
    // outside when a p.x + b p.y + c p.z < -d), else 1. With the model's dirty-box rendering on,
    // the same planes as last time give the last answer while the bounds have not changed.
    int FrustumIntersectsBounds(const Plane4* planes);

    // Faces and collision: each partition rebuilds its faces; FillCollisionInfo builds the
    // missing ones and their edge planes. A subdivision keeps nothing beyond its partitions'
    // faces, so GetCollisionInfo answers null.
    void BuildCollisionInfo();
    void FillCollisionInfo();
    void* GetCollisionInfo() const { return nullptr; }
    void FreeCollisionInfo() {}

    // Two partitions are alike when their lists' states compare equal, neither has a light map
    // and their visible, ray-collision and self-illuminate values are equal.
    int HasLikePartitions() const;
    // Joins each group of alike partitions into one indexed partition (in partition 0's space,
    // with its matrices) drawing the same world triangles; the members' heap blocks go back
    // unless another partition still draws from their list. A partition without faces (an empty
    // range, a list of plain arrays) is left as it was, and so is a group in which fewer than
    // two members have faces.
    void MergeLikePartitions();

    // The subdivision's chunk set (tag 0xC0000150, named by the subdivision), a new set the
    // caller deletes: the ID, the environment-mapping switch and one set per partition.
    CZelChunkSet* Save(const ZelLightMapNumbers* lightMaps);
    // The reading of the subdivision's own records for the model reader, one record's data at
    // a time: 1 when taken, 0 when skipped (anything but a 4-byte value).
    int ReadIDRecord(const void* data, ZELDWORD size);
    int ReadEnvMappingRecord(const void* data, ZELDWORD size);

private:
    // SearchPartitions for a query that collects nothing.
    int SearchPartitionsForNearest(const ZelFindPolyIn& query, ZelFindPolyResult& result);
    void EnsureIdentityBounds();
    void EnsureBounds();
    // Bounds of the vertices as the partitions use them (original vertices off).
    int ComputeUsedVertexBounds(VTriple& minimum, VTriple& maximum);
    // Index of the partition in the array, or GetPartitionCount() when absent.
    ZELDWORD FindPartition(const CZelVVtx3List_Partition* partition) const;
    static int AreAlike(CZelVVtx3List_Partition* a, CZelVVtx3List_Partition* b);
    // One merge step over the first group not yet tried; 0 when no group is left.
    int MergeNextGroup(T_ZELArray<CZelVVtx3List_Partition*>& leftAlone);

    ZELDWORD m_nID = 0;
    VTriple m_BoundsMin{0, 0, 0};
    VTriple m_BoundsMax{0, 0, 0};
    VTriple m_TransformedCorners[8] = {};
    int m_bBoundsValid = 0;
    int m_bBoundsNotEmpty = 0;
    VTriple m_IdentityMin{0, 0, 0};
    VTriple m_IdentityMax{0, 0, 0};
    int m_bIdentityBoundsValid = 0;
    int m_bIdentityBoundsNotEmpty = 0;
    int m_bInOctree = 0;
    int m_bNeedInitEnvMapping = 0;
    Plane4 m_FrustumCache[6] = {};
    int m_nFrustumResult = 0;
    // The cached answer holds for the bounds it was computed with, not for later ones.
    int m_bFrustumCacheValid = 0;
    int m_bAllowRayDetection = 1;
    int m_bAllowReflections = 0;
    int m_bIncludeInOctree = 1;
    int m_bOptimizeFaces = 1;
    int m_bUseOriginalVertices = 1;
    int m_bEnvMappingEnabled = 0;
    CZelVEnvMirror* m_pEnvMirror = nullptr;
    CZelVModel* m_pModel = nullptr;
    CZelVSubdivisionInfo* m_pNext = nullptr;
    ZELDWORD m_nSupportsAnimation = 0;
    CZelVVtx3List_AnimInfo* m_pAnimInfo = nullptr;
    float m_fAnimationFrame = 0.0f;
    ZELDWORD m_nAllowLightMapping = 1;
    ZELDWORD m_nHideFromLightMapRayCast = 0;
    T_ZELArray<CZelVVtx3List_Partition*> m_Partitions;
};
