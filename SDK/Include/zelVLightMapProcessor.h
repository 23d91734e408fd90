// The light-map processor: bakes a model's static lighting into light maps.
//
// The model (CZelVModel::BakeLightMap) creates one per bake, runs the first four steps on its own
// thread and the rest (Run) on a bake thread. Faces are laid out on their dominant plane, packed
// partition by partition into 1024 x 1024 lumel textures (one packing tree per texture), given
// per-vertex light-map coordinates, shaded by up to LumelThreadCount lumel threads (one tree
// each) with shadow rays through the model's octree, smoothed, and handed to their partitions.
//
// Messages go to the engine's consoles as "[mm:ss] text", type information, priority normal;
// progress as lumels done over the total lumel area. A manual-reset cancel event stops the bake
// at the next step or lumel.
//
// Threads: the settings lock guards engine, model, parameters, lights and cancel event; the
// progress and ray locks guard their counters. Lumel threads read the lights and parameters
// without the lock: they are set before the bake thread starts and never change during it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "zelArray.h"
#include "zelObject.h"
#include "zelSync.h"
#include "zelVLightMapParameters.h"
#include "zelVLightMapTypes.h"

class CLightRectNode;
struct ZelLightMapRay;
class CZelString;
class CZelVModel;
class CZelVideoEngine;

class ZEL_API CZelVLightMapProcessor : public CZelObject
{
public:
    static constexpr ZELDWORD kDefaultLumelThreads = 2;
    static constexpr ZELDWORD kMaxLumelThreads = 64;
    // Attenuation above which a light gives a lumel nothing.
    static constexpr float kMaxAttenuation = 900000.0f;

    CZelVLightMapProcessor();
    ~CZelVLightMapProcessor() override;
    CZelVLightMapProcessor(const CZelVLightMapProcessor&) = delete;
    CZelVLightMapProcessor& operator=(const CZelVLightMapProcessor&) = delete;

    virtual CZelVideoEngine* GetEngine();
    virtual void SetEngine(CZelVideoEngine* engine);
    virtual CZelVModel* GetModel();
    virtual void SetModel(CZelVModel* model);
    virtual const T_ZELArray<LightMapLightInfo>& GetLights() const { return m_Lights; }
    // Copies the entries.
    virtual void SetLights(const T_ZELArray<LightMapLightInfo>& lights);
    virtual void SetCancelEvent(ZELEVENT event);
    virtual void GetTextureSize(float& width, float& height) const;
    virtual const CZelVLightMapParameters& GetParameters() const { return m_Parameters; }
    virtual void SetParameters(const CZelVLightMapParameters& parameters);
    // 1 once the cancel event is set.
    virtual int IsCancelled();
    // "[mm:ss] " and the text to the engine's consoles; nothing without an engine.
    virtual void Log(const CZelString& text, int type, int priority);
    virtual void LogProgress(ZELDWORD done, ZELDWORD total);

    // The steps of a bake, in order. 1 to 4 run on the model's thread, the rest in Run.
    virtual void ClearLightMaps();
    virtual void BuildSubdivisionList();
    virtual void ExpandVertexLists();
    virtual void EnsureFaceLists();
    virtual float GetMaxRayDistance() const { return m_fMaxRayDistance; }
    virtual void SetMaxRayDistance(float distance) { m_fMaxRayDistance = distance; }
    virtual void BuildOctree();
    virtual void BuildUVFaceList();
    virtual void PackFaceLists();
    virtual void ComputeLightMapUVs();
    virtual void PopulateLumels();
    virtual void SmoothLumels();
    virtual void CreateLightMapTextures();
    // Joins the expanded vertices again; not part of a bake.
    virtual void CollapseVertexLists();
    // Adds the area of every rectangle of the subtree that holds an element.
    virtual void AddLumelArea(const CLightRectNode* node);
    virtual void AddProgress(ZELDWORD count);
    virtual void AddRays(ZELDWORD count);
    // Frees the elements (clearing every face's pointer to them), the trees and their lumels.
    virtual void Cleanup();

    // Steps 5 to 14 on the bake thread: shading, textures, the closing message, clean-up, and
    // the heap's threading mode back to 0.
    void Run();

    // Placing the run of one partition (elements sorted largest first) into a tree.
    CLightRectNode* NewTree(FaceArrayElement** elements, ZELDWORD count);
    int TryPlace(CLightRectNode* tree, FaceArrayElement** elements, ZELDWORD count, float area);
    CLightRectNode* FindTree(FaceArrayElement** elements, ZELDWORD count, float area);

    // Lumel threads used at a time, clamped to 1..64 when used.
    ZELDWORD GetLumelThreadCount() const { return m_nLumelThreads; }
    void SetLumelThreadCount(ZELDWORD count) { m_nLumelThreads = count; }

    // What the bake did, for callers and tests.
    ZELDWORD GetRaysCast() const;
    ZELDWORD GetLumelsDone() const;
    ZELDWORD GetLumelArea() const { return m_nLumelArea; }
    const T_ZELArray<CLightRectNode*>& GetTrees() const { return m_Trees; }
    FaceArrayElement* GetElements() const { return m_pElements; }
    ZELDWORD GetElementCount() const { return m_nElementCount; }
    const T_ZELArray<SubdivisionLightMapData>& GetSubdivisions() const { return m_Subdivisions; }

    // The cancel check of the lumel loops. Cancel marks the bake cancelled at once; a cancel
    // event set by anyone else is looked at every kEventPollLumels calls (a look at the event
    // is a system call), counted down in the caller's countdown. The event is fixed before the
    // lumel threads start, so it is read without the settings lock.
    int IsCancelledNow(int& countdown);
    static constexpr int kEventPollLumels = 256;
    // Sets the cancel event and marks the bake cancelled for every lumel thread's next lumel.
    void Cancel();

    // Timing aid: every every-th shadow ray that queries the model is appended to the log (null:
    // none), so that the same rays can be cast again directly. The log belongs to the caller
    // and must outlive the bake.
    void SetShadowRayLog(std::vector<ZelLightMapRay>* log, ZELDWORD every);
    // Called for each shadow ray that queries the model.
    void NoteShadowRay(const ZelLightMapRay& ray)
    {
        if (m_pRayLog != nullptr)
            LogShadowRay(ray);
    }
    // The model for the lumel threads: set before the bake thread starts, never changed during it.
    CZelVModel* GetModelUnlocked() const { return m_pModel; }

private:
    static ZELDWORD LumelThreadProc(void* data);
    // The per-light octree leaves, looked up before any lumel thread starts.
    void FindLightLeaves();
    // Every face of the model builds its edge planes, which shadow rays would otherwise build
    // lazily from several threads at once, and every partition writes the normals and tangents
    // a move left owed, which the threads' first reads would otherwise write.
    void EnsureEdgePlanes();
    void LogShadowRay(const ZelLightMapRay& ray);

    std::int64_t m_nStartTime;
    ZELMUTEX m_hSettingsLock = nullptr;
    ZELMUTEX m_hProgressLock = nullptr;
    ZELMUTEX m_hRayLock = nullptr;
    ZELEVENT m_hCancel = nullptr;
    std::atomic<int> m_bCancelSeen{0};
    CZelVLightMapParameters m_Parameters;
    CZelVideoEngine* m_pEngine = nullptr;
    CZelVModel* m_pModel = nullptr;
    T_ZELArray<LightMapLightInfo> m_Lights;
    T_ZELArray<SubdivisionLightMapData> m_Subdivisions;
    FaceArrayElement* m_pElements = nullptr;
    ZELDWORD m_nElementCount = 0;
    T_ZELArray<CLightRectNode*> m_Trees;
    float m_fMaxRayDistance = 30000.0f;
    ZELDWORD m_nLumelArea = 0;
    ZELDWORD m_nLumelsDone = 0;
    ZELDWORD m_nRaysCast = 0;
    float m_fTextureWidth = 1024.0f;
    float m_fTextureHeight = 1024.0f;
    ZELDWORD m_nLumelThreads = kDefaultLumelThreads;
    std::vector<ZelLightMapRay>* m_pRayLog = nullptr;
    ZELDWORD m_nRayLogEvery = 1;
    ZELDWORD m_nRayLogSeen = 0;
    std::mutex m_RayLogMutex;
};
