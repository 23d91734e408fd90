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
// Subdivisions and state nodes are looked up by name byte for byte. Subdivisions are found
// through a name index (each name's subdivisions in chain order) that every change of the chain
// or of a subdivision's name keeps in step with it or marks for rebuilding at the next lookup.
#pragma once

#include "zelArray.h"
#include "zelMathTypes.h"
#include "zelObject.h"
#include "zelString.h"
#include "zelSync.h"
#include "zelTypes.h"
#include "zelVideoTypes.h"

template <class K, class V>
class T_ZELMap;

class CZelChunkSet;
class CZELThread;
class CZelStream;
class CZelVCamera;
class CZelVEnvNode;
class CZelVLight;
class CZelVLightMapParameters;
class CZelVLightMapProcessor;
class CZelVMaterial;
class CZelVOctree;
class CZelVStateNode;
class CZelVSubdivisionInfo;
class CZelVTexture;
class CZelVariant;
class CZelVVertexBuffer;
class CZelVVtx3List;
class CZelVVtx3List_Partition;
class CZelVideoEngine;
struct ZelFindPolyIn;
struct ZelFindPolyResult;

class CZelVModel;
// Host callbacks: the last release, and taking over animation frames and frame ranges.
typedef void (*ZELONMODELFINALRELEASE)(CZelVModel* model);
typedef void (*ZELSETANIMATIONFRAME)(CZelVModel* model, const char* subdivision, float frame, bool recompute);
typedef void (*ZELGETANIMATIONFRAMERANGE)(CZelVModel* model, float& minimum, float& maximum);

// Records of the model file's own containers.
constexpr ZELDWORD ZEL_CHUNK_MODEL = 0xC0000100u;
constexpr ZELDWORD ZEL_CHUNK_MODEL_MATERIAL = 0xC0000120u;
constexpr ZELDWORD ZEL_CHUNK_LIGHTMAP_SET = 0xC0000184u;
constexpr ZELDWORD ZEL_CHUNK_LIGHTMAP_NUMBER = 0xC0000185u;
constexpr ZELDWORD ZEL_CHUNK_OCTREE = 0xC0000190u;
constexpr ZELDWORD ZEL_CHUNK_OCTREE_OLD_NODES = 0xC0000191u;
constexpr ZELDWORD ZEL_CHUNK_OCTREE_DISPLACED = 0xC0000192u;
constexpr ZELDWORD ZEL_CHUNK_OCTREE_NODES = 0xC0000193u;

class ZEL_API CZelVModel : public CZelObject
{
public:
    // An empty model of the engine, with its vertex heap from the engine's CreateVertexBuffer
    // (null when that fails: such a model cannot hold geometry).
    explicit CZelVModel(CZelVideoEngine* engine);
    // A model of the engine loaded from the stream (Load).
    CZelVModel(CZelVideoEngine* engine, zelVideoNamespace::EModelType type, CZelStream* stream,
               unsigned long byteCount);
    // Calls the final-release callback, clears the model, then releases the heap.
    ~CZelVModel() override;

    // --- lifetime, file, contents (zelVModelLoad.cpp, zelVModelFile.cpp) ---
    // Empties the model: search paths, cameras, properties, lights, subdivisions, state nodes,
    // loaded materials, the heaps held for merged lists; the heap is cleared. Stays usable.
    void Clear();
    // Reads byteCount bytes from the stream's position: type 0 detects, 5 is this model format;
    // 2 (empty) and 3 read nothing; 4 is read by the 3DS reader (Load3DS). Any other type
    // leaves the model untouched.
    void Load(zelVideoNamespace::EModelType type, CZelStream* stream, unsigned long byteCount);
    // The model chunk format; never throws. A load that ends before its byte count keeps what
    // was read and logs the failure message.
    void LoadZelModel(CZelStream* stream, unsigned long byteCount);
    // A 3DS file through the 3DS reader, with the engine's consoles and the model's material
    // folders; never throws.
    void Load3DS(CZelStream* stream, unsigned long byteCount);
    // The model's chunk tree, a new set the caller deletes; bit 0 of flags leaves the materials
    // out. Null when it cannot be built.
    CZelChunkSet* Save(int flags) const;

    // Releases every state node that no partition draws from.
    void FreePartitionlessStates();
    void FreeStateInfo();
    void FreeSubdivisionInfo();
    void FreeEnvironmentalInfo();
    void FreeLoadedMaterials();
    void FreeCollisionInfo();
    // Subdivisions become 1, 2, ... in list order (their partitions too); the next ID is the
    // count + 1.
    void ReindexIDs();
    ZELDWORD GetNextSubdivisionID() const { return m_nNextSubdivisionID; }
    void GetChecksum(unsigned int& running);
    void FreeModelSubdivision(const char*) {}

    // Materials of the state nodes.
    int MaterialInModel(const CZelVMaterial* material) const;
    void ReplaceMaterial(CZelVMaterial* oldMaterial, CZelVMaterial* newMaterial);
    // The distinct materials of the state nodes in list order; the array is emptied first.
    void GetRelatedMaterials(T_ZELArray<CZelVMaterial*>& out) const;
    void AddMaterialPath(const CZelString& path);
    const T_ZELArray<CZelString*>& GetMaterialPaths() const { return m_aMaterialPaths; }
    const T_ZELArray<CZelVMaterial*>& GetLoadedMaterials() const { return m_aLoadedMaterials; }
    // Binds the materials and light maps to the device; only with a current render context.
    void BindUnboundMaterials();

    // Lights: AddLight makes a driver light (copying source when given) that the model holds;
    // null without a render context or while a light map is baked.
    CZelVLight* AddLight(CZelVLight* source);
    void Delete(CZelVLight* light);
    CZelVEnvNode* GetEnvNode() const { return m_pEnvNode; }
    void SetModelLightProperty(long, unsigned long, float*) {}

    // Cameras, owned by the model.
    void AddCamera(const char* name, const VTriple& eye, const VTriple& center, const VTriple& up);
    // The up vector is made square to the view and the world's Y axis.
    void AddCamera(const char* name, const VTriple& eye, const VTriple& center);
    ZELDWORD GetCameraCount() const { return m_aCameras.GetSize(); }
    CZelVCamera* GetCamera(ZELDWORD index) const;

    // Named properties: the stored value (no reference added) or null; SetProperty assigns an
    // existing entry or stores a copy.
    virtual CZelVariant* GetProperty(const CZelString& name);
    virtual void SetProperty(const CZelString& name, const CZelVariant& value);

    // Host callbacks.
    void SetCallback_OnFinalRelease(ZELONMODELFINALRELEASE callback) { m_pfnFinalRelease = callback; }
    void SetCallback_SetAnimationFrame(ZELSETANIMATIONFRAME callback) { m_pfnSetAnimationFrame = callback; }
    void SetCallback_GetAnimationFrameRange(ZELGETANIMATIONFRAMERANGE callback) { m_pfnGetFrameRange = callback; }

    // The heap forwarded settings; they also reach the heaps held for merged lists.
    void SetThreadingMode(zelVideoNamespace::EZelVThreadingMode mode);
    void SetCanIncreaseSize(int canIncrease);

    // Moves the other model's state nodes and subdivisions to the end of this model's lists
    // (clashing subdivision names made unique) and releases the other model once. The other
    // model's lists stay on its heap, which this model holds until it is cleared. Nothing when
    // a name is given or while a light map is baked (the other model is then not released).
    void Merge(CZelVModel* other, const char* name, bool unused);

    // --- transforms and animation (zelVModelTransform.cpp) ---
    // A null name means every subdivision. The normal matrix is the inverse-transpose of M
    // without translation; a singular M keeps the normals as they are.
    void Transform(const char* name, const float matrix[16], int recomputePlanes);
    void SetMatrix(const char* name, const float matrix[16], int recomputePlanes);
    // Partition 0's matrix of that subdivision; null for a null or unknown name.
    const float* GetMatrix(const char* name) const;
    // Layers above 3 do nothing.
    void TextureTransform(const char* name, const float matrix[16], unsigned long layer);
    void SetTextureMatrix(const char* name, const float matrix[16], unsigned long layer);
    const float* GetTextureMatrix(const char* name, unsigned long layer) const;
    void SetAnimationFrame(const char* name, float frame, int recomputePlanes);
    // Always contains 0.
    void GetAnimationFrameRange(float& minimum, float& maximum);
    // Every partition rebuilds its heap vertices from its originals.
    void EnsureActiveVertexLists();
    // The normal matrix of M: inverse-transpose without translation; 0 (and the identity) when
    // M is singular.
    static int ComputeNormalMatrix(const float matrix[16], float normalMatrix[16]);

    CZelVModel(const CZelVModel&) = delete;
    CZelVModel& operator=(const CZelVModel&) = delete;

    // Non-zero once the model has a state node or a light list.
    int IsValid() const { return (m_pStates != nullptr || m_pEnvNode != nullptr) ? 1 : 0; }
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
    // The chain or a subdivision's name changed: the name index is rebuilt at the next lookup.
    // CZelVSubdivisionInfo::SetName calls it; so must code that relinks the chain itself.
    void SubdivisionsChanged();
    // A name no subdivision has, by the rule of GetUniqueStateName.
    CZelString GetUniqueSubdivisionName(const char* name) const;
    // Finds the subdivision of that name or puts a new one at the front of the chain, then gives
    // it a partition over [start, end) of the list; answers the subdivision. Null while a light
    // map is baked.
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
                                               const ZELWORD* indices, ZELDWORD indexCount, const char* subdivisionName,
                                               long stride, const CZelVStateNode* state);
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

    // --- octree and picking (zelVModelPick.cpp) ---
    // A new octree over the subdivisions included in it (the others displaced), in the model's
    // bounds; the valid flag becomes 1.
    void BuildOctree();
    // Deletes the octree and clears the valid flag.
    void FreeOctree();
    // Clears the valid flag only: the tree stays and still answers.
    void InvalidateOctree() { m_bOctreeValid = 0; }
    int IsOctreeValid() const { return m_bOctreeValid; }
    int HasOctree() const { return m_pOctree != nullptr ? 1 : 0; }
    CZelVOctree* GetOctree() const { return m_pOctree; }
    // The subdivision moved: its faces leave the octree and queries test it directly.
    void DisplaceOctreeSubdivision(CZelVSubdivisionInfo* subdivision);
    // Draws the octree's cells through the engine's current render context (debugging aid);
    // nothing without an octree.
    void RenderOctree();
    // Every leaf's faces as flat-coloured triangles; nothing without an octree.
    void RenderOctreeFaces();
    // A line from a toward b and the cells the ray from a toward b meets; nothing without an
    // octree or when a and b are the same point.
    void RenderOctreePath(const VTriple& a, const VTriple& b);
    // The nearest face the ray hits: through the octree when the query has neither matrix nor
    // subdivision name, else over the subdivisions (none when the flags hold 2). Ties keep the
    // earlier subdivision. 1 on a hit; the result is written only then.
    int FindClosestPolygon(const ZelFindPolyIn& query, ZelFindPolyResult& result);
    // The ray through a window position: from the eye, or for an orthographic projection
    // (element 15 exactly 1) from the window point carried back through the inverse view.
    int FindClosestPolygonByViewport(const float* matrix, float x, float y, const VTriple& eye, const float* projection,
                                     const float* view, float nearPlane, float farPlane, const char* subdivisionName,
                                     ZelFindPolyResult& result, int flags);

    // --- editing and bounds (zelVModelEdit*.cpp) ---
    // The named subdivision's bounds; with a null or unknown name the union over every
    // subdivision that has bounds. 0 and two zero corners when there are none.
    int GetBounds(const char* name, VTriple& minimum, VTriple& maximum);
    // As GetBounds over the untransformed bounds.
    int GetIdentityBounds(const char* name, VTriple& minimum, VTriple& maximum);
    // The middle of GetBounds; 0 (centre untouched) without bounds.
    int GetCenter(const char* name, VTriple& centre);
    void InvalidateBounds();
    void InvalidateIdentityBounds();

    // Building. Subdivision names match byte for byte; a null name means every subdivision
    // unless said otherwise. Operations that change a partition's originals end with its
    // SetMatrix with its own matrices, planes recomputed.
    //
    // Copies the subdivisions of source named subdivisionName (every one when null), partition
    // by partition, as triangles into this model: under newName (each its own name when null),
    // in the first state equal to the source list's. With a new name the copies keep the
    // source partitions' IDs. Matrices, texture matrices, shadow groups and animation go
    // along; light maps do not. The source may be this model.
    void Append(const CZelVModel* source, const char* subdivisionName, const char* newName, int unused);
    // Copies one partition, of any model, as triangles into the named subdivision (its own
    // subdivision's name when null) in the first state equal to state (its list's when null),
    // with its light map and light-map coordinates. Null for a partition without vertex list
    // or when the polygons are refused.
    CZelVVtx3List_Partition* Append(CZelVVtx3List_Partition* partition, const char* subdivisionName,
                                    CZelVStateNode* state);
    // Clears this model and appends the source's subdivision of that name (every one when null)
    // under its own name: with a name the partition IDs are kept, else they are new. Nothing
    // for this model itself or while a light map is baked.
    void Copy(const CZelVModel* source, const char* name, bool unused);
    // A new model of the same engine holding a copy of the named subdivision, which leaves this
    // model; the caller owns the one reference. Null, changing nothing, when no subdivision has
    // that name or the copy cannot be made.
    CZelVModel* Cut(const char* name);
    // Moves the partitions of the source subdivision into the target, re-expressed in the
    // target's partition-0 matrices so that they stay where they were; the source goes. Nothing
    // when either name has no subdivision or both name the same one.
    void Merge(const char* target, const char* source);
    // Removes the subdivision, then every list left without vertices and every state left
    // without lists. Lists another subdivision still draws from keep their vertices.
    void Delete(const char* name);
    // Moves the triangles of the named subdivision that lie on the plane (normal and distance
    // within 0.001) into a new subdivision named after it with "_copy" (made unique when taken),
    // one triangle per partition; answers it, or null when nothing moved. A partition of one
    // triangle, or of an animated subdivision, takes no part.
    CZelVSubdivisionInfo* SeparatePartitionFacesFromPlane(const char* name, const Plane4& plane);
    // Each subdivision's (all when null) or the named one's faces and edge planes rebuilt.
    void BuildCollisionInfo(const char* name);

    // Normals and vertex layout.
    enum EZelSmoothNormalsType
    {
        // Equal vertices merged, then each normal the mean (not renormalised) of its faces'.
        ZEL_SMOOTH_NORMALS_AVERAGE = 0,
        // Each normal points from the origin of the untransformed data to the vertex.
        ZEL_SMOOTH_NORMALS_FROM_CENTRE = 1,
    };
    void SmoothNormals(const char* name, EZelSmoothNormalsType type);
    // Every corner its own vertex with its face's normal; a null name does nothing.
    void FlattenNormals(const char* name);
    void FlipNormals(const char* name);
    // A state drawing both faces (cull 0) culls back faces from now on and each partition
    // drawn with it gains a copy with the winding and normals reversed in its subdivision.
    // Nothing for a state that culls already.
    void SplitTwoSidedState(CZelVStateNode* state);
    // Each partition's list of the matching subdivisions: every corner its own vertex, or
    // equal vertices shared (CZelVVtx3List ExpandVertices, CollapseVertices).
    void ExpandVertexLists(const char* name);
    void CollapseVertexLists(const char* name);
    // Frees the octree; each subdivision joins its alike partitions.
    void MergeLikePartitions();
    // State nodes that compare equal become one: the later node's lists join the end of the
    // earlier node's chain and the later node goes.
    void DefragmentStateData();

    // --- light-map bake (zelVModelLightMap.cpp) ---
    // Idle: no bake thread; baking: the thread runs; finished: it has ended, the processor and
    // thread stay until the next bake or a cancel.
    enum ELightMapBakeState
    {
        kBakeIdle = 0,
        kBakeRunning = 1,
        kBakeFinished = 2,
    };
    // Starts a bake on a worker thread (parameters may be null: the defaults) unless one runs;
    // the first steps run on the calling thread. Always answers null.
    void* BakeLightMap(const CZelVLightMapParameters* parameters);
    // 1 while the bake thread runs. Editing operations and AddLight refuse meanwhile.
    int IsBakingLightMap() const;
    ELightMapBakeState GetLightMapBakeState() const;
    // Signals the cancel event, waits for the bake thread to end, clears the light maps and
    // deletes the processor; nothing without a bake thread.
    void CancelLightMapBake();
    // Every partition's light map and coordinates go, unless a bake runs.
    void ClearLightMaps();
    // Appends each distinct light map of the partitions in order (no reference added; the
    // array is not emptied first).
    void GetLightMapTextures(T_ZELArray<CZelVTexture*>& out) const;

protected:
    // The first list of this model (states in order, chains in order) with the given list's
    // vertex and index counts, byte-equal positions and byte-equal indices counted from the
    // list's first vertex (a heap list's from its blocks); null when none. The model argument
    // is not used.
    CZelVVtx3List* FindMatchingList(const CZelVModel* unused, const CZelVVtx3List* list) const;

private:
    // The destructor's first step: owed normals and tangents of the heaps that go with the model
    // are dropped unwritten (zelVModel.cpp).
    void DropOwedDirections();
    // FindClosestPolygon without octree, matrix, subdivision name or collecting: the same answer,
    // with the subdivisions whose bounds the ray meets searched nearest box first and those
    // holding the ray's origin last, each for nearer faces only. Its list of them is kept per
    // thread, so queries on several threads do not share it.
    int FindNearestOutsideFirst(const ZelFindPolyIn& query, ZelFindPolyResult& result);
    // Reader steps (zelVModelFile.cpp).
    struct ReaderState;
    void ProcessChunk(CZelStream* stream, ReaderState& state);
    // A light-map set (header only previewed), read child by child, none past loadEnd.
    void ProcessLightMapBitsChunk(CZelStream* stream, ZELDWORD loadEnd);
    void SkipEmbeddedMaterial(CZelStream* stream);
    // A file without subdivisions: one per state node, named after it, in reverse node order.
    void AutoCreateSubdivisions();
    // Drops partitions whose list, range, indices or originals disagree, with a log line.
    void DropInconsistentPartitions();
    void LogError(const char* text);
    void ReleaseLightMapTable();
    // Every partition of every subdivision clears its light map (no lock taken).
    void Internal_ClearLightMaps();

    CZelVSubdivisionInfo* FindOrCreateSubdivision(const char* name);
    // The subdivisions of exactly that name in chain order (count 0 for none or a null name).
    CZelVSubdivisionInfo* const* NamedSubdivisions(const char* name, std::size_t& count) const;
    // Keep the index in step with a subdivision just linked at the front or the end of the
    // chain (it already carries its name).
    void IndexSubdivisionAtFront(CZelVSubdivisionInfo* subdivision);
    void IndexSubdivisionAtEnd(CZelVSubdivisionInfo* subdivision);
    // fn(subdivision) for each subdivision of that name in chain order; every one for null.
    template <class Fn>
    void ForEachNamed(const char* name, Fn fn) const;
    // Candidate names: base, then base_1, base_2, ... until taken(candidate) is false.
    template <class Taken>
    static void MakeUniqueName(const char* name, char* out, Taken taken);

    CZelVideoEngine* m_pEngine = nullptr;
    CZelVStateNode* m_pStates = nullptr;
    CZelVSubdivisionInfo* m_pSubdivisions = nullptr;
    // Owned, made at the first lookup; see NamedSubdivisions.
    struct SubdivisionIndex;
    mutable SubdivisionIndex* m_pSubdivisionIndex = nullptr;
    ZELDWORD m_nNextSubdivisionID = 1;
    CZelVVertexBuffer* m_pHeap = nullptr;
    int m_bDirtyBoxRendering = 0;
    int m_bOctreeValid = 0;
    // Owned; null when the model has none.
    CZelVOctree* m_pOctree = nullptr;

    T_ZELArray<CZelString*> m_aMaterialPaths;
    T_ZELArray<CZelVMaterial*> m_aLoadedMaterials;
    // Light-map number -> texture (one reference each), only while a file is read.
    T_ZELMap<ZELDWORD, CZelVTexture*>* m_pLightMapTable = nullptr;
    T_ZELArray<CZelVCamera*> m_aCameras;
    CZelVEnvNode* m_pEnvNode = nullptr;
    // Named properties: parallel arrays of owned names and referenced values.
    T_ZELArray<CZelString*> m_aPropertyNames;
    T_ZELArray<CZelVariant*> m_aPropertyValues;
    // Heaps of merged models whose lists this model now draws, one reference each.
    T_ZELArray<CZelVVertexBuffer*> m_aHeldHeaps;
    // The last SetCanIncreaseSize value, -1 before the first; merged heaps take it over.
    int m_nHeapCanGrow = -1;
    ZELONMODELFINALRELEASE m_pfnFinalRelease = nullptr;
    ZELSETANIMATIONFRAME m_pfnSetAnimationFrame = nullptr;
    ZELGETANIMATIONFRAMERANGE m_pfnGetFrameRange = nullptr;
    // The bake: its lock guards the three fields after it and the light-map queries; the bake
    // thread never takes it.
    mutable ZELMUTEX m_hBakeLock = zelCreateMutex();
    CZelVLightMapProcessor* m_pLightMapProcessor = nullptr;
    CZELThread* m_pBakeThread = nullptr;
    ZELEVENT m_hBakeCancel = nullptr;
};
