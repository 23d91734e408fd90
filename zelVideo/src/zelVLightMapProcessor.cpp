/*
 * Bakes light maps for a model: it lays the eligible faces out in lumel rectangles, shades them on
 * worker threads and turns the result into textures. The subdivision list and the face lists have
 * to be ready before Run, which goes from the octree through face collection, packing, UVs,
 * shading and smoothing to the textures and then cleans up. The elements describing the faces sit
 * in one block, m_pElements, which trees and faces point into, so it must stay put until Cleanup.
 * Separate locks guard the settings, the progress and the ray count, and a shared cancel flag lets
 * the long stages stop early.
 */
#include "zelVLightMapProcessor.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "zelMemory.h"
#include "zelString.h"
#include "zelThread.h"
#include "zelTime.h"
#include "zelVFace.h"
#include "zelVLight.h"
#include "zelVLightMapRectNode.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVOctree.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"
#include "zelVTexture.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"
#include "zelVideoEngine.h"

namespace
{

// Faces more than this many units across on a planar axis are never laid out.
constexpr float kMaxFaceExtent = 65536.0f;
// How long the scheduler waits for a lumel thread before it looks again.
constexpr int kSchedulerPollMs = 500;

float Axis(const VTriple& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// The planar axes of a dominant axis: (z, y), (x, z), (x, y).
void PlanarAxes(int axis, int& first, int& second)
{
    first = axis == 0 ? 2 : 0;
    second = axis == 2 ? 1 : (axis == 0 ? 1 : 2);
}

// One ambient or diffuse alpha below 1, in the state or in its material, is enough. A partition
// without a list or a state counts as opaque.
bool IsTranslucent(const CZelVVtx3List_Partition* partition)
{
    const CZelVVtx3List* list = partition->GetVtx3List();
    const CZelVStateNode* state = list != nullptr ? list->GetStateNode() : nullptr;
    if (state == nullptr)
        return false;
    if (state->GetAmbient().a < 1.0f || state->GetDiffuse().a < 1.0f)
        return true;
    const CZelVMaterial* material = state->GetMaterial();
    return material != nullptr && (material->GetAmbientColor().a < 1.0f || material->GetDiffuseColor().a < 1.0f);
}

ZELDWORD CornerCount(const CZelVFace* face)
{
    return face->GetIndexCount();
}

} // namespace

// Shared between the scheduler and its lumel threads: each thread says when it has ended, so
// the scheduler need not sleep out its whole polling interval before it starts the next tree.
struct LumelThreadJob
{
    CZelVLightMapProcessor* processor;
    CLightRectNode* tree;
    std::mutex* mutex;
    std::condition_variable* ended;
    // Guarded by mutex. The scheduler waits until it is above 0 and then sets it back to 0.
    int* endedCount;
};

CZelVLightMapProcessor::CZelVLightMapProcessor()
    : m_nStartTime(zelGetCurrentTime()), m_hSettingsLock(zelCreateMutex()), m_hProgressLock(zelCreateMutex()),
      m_hRayLock(zelCreateMutex())
{
}

CZelVLightMapProcessor::~CZelVLightMapProcessor()
{
    // Trees and elements go while the locks still exist, so nothing torn down here can meet a
    // destroyed mutex.
    Cleanup();
    zelDestroyMutex(&m_hSettingsLock);
    zelDestroyMutex(&m_hProgressLock);
    zelDestroyMutex(&m_hRayLock);
}

CZelVideoEngine* CZelVLightMapProcessor::GetEngine()
{
    // The lock covers reading the pointer, not the use of the engine afterwards.
    CZELMutexLock lock(&m_hSettingsLock);
    return m_pEngine;
}

void CZelVLightMapProcessor::SetEngine(CZelVideoEngine* engine)
{
    CZELMutexLock lock(&m_hSettingsLock);
    m_pEngine = engine;
}

CZelVModel* CZelVLightMapProcessor::GetModel()
{
    CZELMutexLock lock(&m_hSettingsLock);
    return m_pModel;
}

void CZelVLightMapProcessor::SetModel(CZelVModel* model)
{
    CZELMutexLock lock(&m_hSettingsLock);
    m_pModel = model;
}

void CZelVLightMapProcessor::SetLights(const T_ZELArray<LightMapLightInfo>& lights)
{
    CZELMutexLock lock(&m_hSettingsLock);
    m_Lights.Clear();
    for (ZELDWORD i = 0; i < lights.GetSize(); ++i)
        m_Lights.Add(lights[i]);
}

void CZelVLightMapProcessor::SetCancelEvent(ZELEVENT event)
{
    CZELMutexLock lock(&m_hSettingsLock);
    m_hCancel = event;
}

void CZelVLightMapProcessor::GetTextureSize(float& width, float& height) const
{
    width = m_fTextureWidth;
    height = m_fTextureHeight;
}

void CZelVLightMapProcessor::SetParameters(const CZelVLightMapParameters& parameters)
{
    CZELMutexLock lock(&m_hSettingsLock);
    m_Parameters.Copy(parameters);
}

int CZelVLightMapProcessor::IsCancelled()
{
    // Once a cancel has been seen, the flag answers without taking the lock.
    if (m_bCancelSeen.load(std::memory_order_acquire))
        return 1;
    CZELMutexLock lock(&m_hSettingsLock);
    if (m_hCancel != nullptr && zelWaitEvent(&m_hCancel, 0) == 0)
    {
        // Latches the answer, so one successful wait on the event is enough for all threads and
        // later calls.
        m_bCancelSeen.store(1, std::memory_order_release);
        return 1;
    }
    return 0;
}

// Cheap form for loops over lumels: the flag is read on each call, the event only when the
// countdown runs out. With countdown at 3, two calls look at the flag alone; the third sets the
// countdown back to kEventPollLumels and asks the event. A thread must keep a countdown of its
// own.
int CZelVLightMapProcessor::IsCancelledNow(int& countdown)
{
    if (m_bCancelSeen.load(std::memory_order_relaxed))
        return 1;
    if (--countdown > 0)
        return 0;
    countdown = kEventPollLumels;
    if (m_hCancel != nullptr && zelWaitEvent(&m_hCancel, 0) == 0)
    {
        m_bCancelSeen.store(1, std::memory_order_release);
        return 1;
    }
    return 0;
}

void CZelVLightMapProcessor::Cancel()
{
    {
        CZELMutexLock lock(&m_hSettingsLock);
        zelSetEvent(&m_hCancel);
    }
    // With the flag set as well, workers stop at their next look and need not run their countdown
    // out first.
    m_bCancelSeen.store(1, std::memory_order_release);
}

void CZelVLightMapProcessor::Log(const CZelString& text, int type, int priority)
{
    CZelVideoEngine* engine = GetEngine();
    if (engine == nullptr)
        return;
    std::int64_t elapsed = zelGetCurrentTime() - m_nStartTime;
    // A clock that was set back would give a negative time, so the count stops at 0. The line
    // below splits seconds into minutes and seconds: 125 prints as [02:05].
    if (elapsed < 0)
        elapsed = 0;
    const CZelString line = FormatString("[%02d:%02d] %s", int(elapsed / 60), int(elapsed % 60), text.GetString());
    engine->Log(line, static_cast<EZelConMsgType>(type), static_cast<EZelConMsgPriority>(priority));
}

// The vector stays the caller's and must live as long as it is set here; passing null ends the
// logging.
void CZelVLightMapProcessor::SetShadowRayLog(std::vector<ZelLightMapRay>* log, ZELDWORD every)
{
    std::lock_guard<std::mutex> guard(m_RayLogMutex);
    m_pRayLog = log;
    // Zero becomes 1, because LogShadowRay divides by this number.
    m_nRayLogEvery = every == 0 ? 1 : every;
    m_nRayLogSeen = 0;
}

void CZelVLightMapProcessor::LogShadowRay(const ZelLightMapRay& ray)
{
    std::lock_guard<std::mutex> guard(m_RayLogMutex);
    // With every at 3, the rays counted 0, 3 and 6 are kept. The counter moves only while a log is
    // set, as the test before it stops the expression otherwise.
    if (m_pRayLog != nullptr && m_nRayLogSeen++ % m_nRayLogEvery == 0)
        m_pRayLog->push_back(ray);
}

// Walks the whole model and not just m_Subdivisions, so faces that get no light map themselves are
// prepared too. It fills data that the workers then share, so it has to finish before the first of
// them starts.
void CZelVLightMapProcessor::EnsureEdgePlanes()
{
    CZelVModel* model = GetModel();
    for (CZelVSubdivisionInfo* s = model != nullptr ? model->GetFirstSubdivision() : nullptr; s != nullptr;
         s = s->GetNext())
    {
        for (ZELDWORD p = 0; p < s->GetPartitionCount(); ++p)
        {
            if (CZelVVtx3List_Partition* partition = s->GetPartition(p))
            {
                partition->EnsureEdgeList();
                // The workers ask the heap for normals at once: nothing may be owed then.
                partition->ResolvePendingDirections();
            }
        }
    }
}

void CZelVLightMapProcessor::LogProgress(ZELDWORD done, ZELDWORD total)
{
    CZelVideoEngine* engine = GetEngine();
    if (engine != nullptr)
        engine->LogProgress(done, total);
}

namespace
{

void Say(CZelVLightMapProcessor* processor, const char* text)
{
    processor->Log(CZelString(text), ZEL_MSG_INFO, ZEL_PRI_NORMAL);
}

} // namespace

// Goes over the whole model, so maps also vanish from subdivisions that do not allow light
// mapping.
void CZelVLightMapProcessor::ClearLightMaps()
{
    Say(this, "Clearing any existing light maps...");
    CZelVModel* model = GetModel();
    for (CZelVSubdivisionInfo* s = model != nullptr ? model->GetFirstSubdivision() : nullptr; s != nullptr;
         s = s->GetNext())
    {
        for (ZELDWORD p = 0; p < s->GetPartitionCount(); ++p)
        {
            if (CZelVVtx3List_Partition* partition = s->GetPartition(p))
                partition->ClearLightMap();
        }
    }
}

void CZelVLightMapProcessor::BuildSubdivisionList()
{
    if (IsCancelled())
        return;
    Say(this, "Building subdivision list...");
    m_Subdivisions.Clear();
    CZelVModel* model = GetModel();
    for (CZelVSubdivisionInfo* s = model != nullptr ? model->GetFirstSubdivision() : nullptr; s != nullptr;
         s = s->GetNext())
    {
        // The later stages work from this list, so a subdivision left out here gets neither
        // elements nor lumels.
        if (s->GetAllowLightMapping() == 0)
            continue;
        SubdivisionLightMapData data;
        data.subdivision = s;
        m_Subdivisions.Add(data);
    }
}

void CZelVLightMapProcessor::ExpandVertexLists()
{
    if (IsCancelled())
        return;
    Say(this, "Expanding vertex lists...");
    for (ZELDWORD i = 0; i < m_Subdivisions.GetSize() && !IsCancelled(); ++i)
    {
        CZelVSubdivisionInfo* s = m_Subdivisions[i].subdivision;
        for (ZELDWORD p = 0; p < s->GetPartitionCount(); ++p)
        {
            CZelVVtx3List_Partition* partition = s->GetPartition(p);
            CZelVVtx3List* list = partition != nullptr ? partition->GetVtx3List() : nullptr;
            // A list shared by several partitions is expanded once, by the first of them.
            if (list != nullptr && list->CanExpandVertices())
                list->ExpandVertices();
        }
    }
}

void CZelVLightMapProcessor::EnsureFaceLists()
{
    if (IsCancelled())
        return;
    Say(this, "Ensuring face lists...");
    for (ZELDWORD i = 0; i < m_Subdivisions.GetSize() && !IsCancelled(); ++i)
    {
        CZelVSubdivisionInfo* s = m_Subdivisions[i].subdivision;
        for (ZELDWORD p = 0; p < s->GetPartitionCount(); ++p)
        {
            if (CZelVVtx3List_Partition* partition = s->GetPartition(p))
                partition->EnsureFaceList(1);
        }
    }
}

void CZelVLightMapProcessor::BuildOctree()
{
    if (IsCancelled())
        return;
    Say(this, "Building model octree...");
    if (CZelVModel* model = GetModel())
        model->BuildOctree();
}

void CZelVLightMapProcessor::BuildUVFaceList()
{
    if (IsCancelled())
        return;
    Say(this, "Building UV face construction list...");
    if (m_pElements != nullptr)
    {
        m_pElements->~FaceArrayElement();
        zelFree(m_pElements);
        m_pElements = nullptr;
        m_nElementCount = 0;
    }
    // Counts all faces, even those the filters below refuse, so the block is allocated once and
    // never has to move. The surplus elements at its end stay as constructed, which is why later
    // steps test partition, face and rectangle for null.
    ZELDWORD total = 0;
    for (ZELDWORD i = 0; i < m_Subdivisions.GetSize(); ++i)
    {
        CZelVSubdivisionInfo* s = m_Subdivisions[i].subdivision;
        for (ZELDWORD p = 0; p < s->GetPartitionCount(); ++p)
        {
            if (CZelVVtx3List_Partition* partition = s->GetPartition(p))
                total += partition->GetFaceCount();
        }
    }
    if (total == 0)
        return;
    m_pElements =
        static_cast<FaceArrayElement*>(zelAllocateBuffer(sizeof(FaceArrayElement) * total, __FILE__, __LINE__));
    if (m_pElements == nullptr)
        return;
    // The buffer is raw memory, so each element has to be constructed in place before it is used.
    for (ZELDWORD i = 0; i < total; ++i)
        new (&m_pElements[i]) FaceArrayElement();
    m_nElementCount = total;

    ZELDWORD next = 0;
    for (ZELDWORD i = 0; i < m_Subdivisions.GetSize() && !IsCancelled(); ++i)
    {
        CZelVSubdivisionInfo* s = m_Subdivisions[i].subdivision;
        for (ZELDWORD p = 0; p < s->GetPartitionCount(); ++p)
        {
            CZelVVtx3List_Partition* partition = s->GetPartition(p);
            if (partition == nullptr || partition->GetVisible() == 0 || partition->GetSelfIlluminate() != 0)
                continue;
            if (s->GetAllowLightMapping() == 0 || IsTranslucent(partition))
                continue;
            // The elements of one partition end up side by side, and PackFaceLists relies on that
            // to find its runs.
            for (ZELDWORD f = 0; f < partition->GetFaceCount() && next < total; ++f)
            {
                CZelVFace* face = partition->GetFace(f);
                const ZELDWORD corners = face != nullptr ? CornerCount(face) : 0;
                if (corners < 3)
                    continue;
                const VTriple n{face->GetPlane().a, face->GetPlane().b, face->GetPlane().c};
                const VTriple a = face->GetVertex(0), b = face->GetVertex(1), c = face->GetVertex(2);
                const VTriple e1{b.x - a.x, b.y - a.y, b.z - a.z};
                const VTriple e2{c.x - a.x, c.y - a.y, c.z - a.z};
                // For a normal of unit length, the projection tested below is twice the area of
                // the triangle of the first three corners: legs of 1 and 1 give 1, and three
                // points in a line give 0. A face wound the other way gives a negative value.
                const VTriple cross{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
                // Degenerate faces and faces wound against their plane; NaN is refused too.
                if (!(cross.x * n.x + cross.y * n.y + cross.z * n.z >= 0.00001f))
                    continue;
                face->EnsureEdges();
                VTriple lo = a, hi = a;
                for (ZELDWORD k = 0; k < corners; ++k)
                {
                    const VTriple v = face->GetVertex(k);
                    lo = VTriple{std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
                    hi = VTriple{std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
                }
                const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
                // Picks the axis the normal leans on most, so that dropping it shrinks the face
                // least. Ties go to x, then to y. A normal of (0.2, -0.9, 0.3) gives 1, and the
                // face is laid out over x and z.
                const int axis = (ax >= ay && ax >= az) ? 0 : ((ay >= ax && ay >= az) ? 1 : 2);
                int first = 0, second = 0;
                PlanarAxes(axis, first, second);

                FaceArrayElement& element = m_pElements[next++];
                element.partition = partition;
                element.face = face;
                element.axis = axis;
                element.uOrigin = Axis(lo, first);
                element.vOrigin = Axis(lo, second);
                element.width = Axis(hi, first) - element.uOrigin;
                element.height = Axis(hi, second) - element.vOrigin;
                element.plane = &face->GetPlane();
                // Written as a negated comparison so that a NaN extent is refused along with one
                // that is too large. The scale of -1 marks the element as not to be laid out.
                if (!(element.width <= kMaxFaceExtent) || !(element.height <= kMaxFaceExtent))
                {
                    element.uScale = -1.0f;
                    element.vScale = -1.0f;
                }
                else
                {
                    // Each scale is halved until the face fits the texture. If the texture were
                    // 256 wide, a face of 600 units would go through 600, 300 and 150 and stop at
                    // 0.25. Width and height are scaled apart from each other, and the quality
                    // factor is applied after the fit.
                    float u = 1.0f, v = 1.0f;
                    while (u * element.width > m_fTextureWidth)
                        u *= 0.5f;
                    while (v * element.height > m_fTextureHeight)
                        v *= 0.5f;
                    element.uScale = u * m_Parameters.quality;
                    element.vScale = v * m_Parameters.quality;
                }
            }
        }
    }
}

void CZelVLightMapProcessor::PackFaceLists()
{
    if (IsCancelled())
        return;
    Say(this, "Packing face lists into boxes...");
    std::vector<FaceArrayElement*> run;
    ZELDWORD i = 0;
    while (i < m_nElementCount && !IsCancelled())
    {
        CZelVVtx3List_Partition* partition = m_pElements[i].partition;
        // Finds the end of the run that shares a partition. The run is placed as a unit, with all
        // of its elements in one tree or none.
        ZELDWORD end = i;
        while (end < m_nElementCount && m_pElements[end].partition == partition)
            ++end;
        if (partition != nullptr)
        {
            run.clear();
            float area = 0.0f;
            for (ZELDWORD k = i; k < end; ++k)
            {
                run.push_back(&m_pElements[k]);
                area += m_pElements[k].Area();
            }
            // Largest first, because big rectangles are hard to place once small ones have split
            // the space. The stable sort keeps equal areas in element order, so the same input is
            // packed in the same order.
            std::stable_sort(run.begin(), run.end(), [](const FaceArrayElement* a, const FaceArrayElement* b) {
                return a->Area() > b->Area();
            });
            // Existing trees are tried before a new one is opened. The last test keeps a cancelled
            // attempt from being reported as an object that is too big.
            if (FindTree(run.data(), ZELDWORD(run.size()), area) == nullptr &&
                NewTree(run.data(), ZELDWORD(run.size())) == nullptr && !IsCancelled())
            {
                const CZelVSubdivisionInfo* s = partition->GetSubInfo();
                const char* name = s != nullptr && s->GetName() != nullptr ? s->GetName() : "";
                Log(FormatString("   The object '%s' is too big to build a light map for.", name), ZEL_MSG_INFO,
                    ZEL_PRI_NORMAL);
            }
        }
        i = end;
    }
    Log(FormatString("%d lumel textures created", int(m_Trees.GetSize())), ZEL_MSG_INFO, ZEL_PRI_NORMAL);
}

CLightRectNode* CZelVLightMapProcessor::NewTree(FaceArrayElement** elements, ZELDWORD count)
{
    CLightRectNode* tree = new CLightRectNode(this, nullptr);
    tree->SetRect(0.0f, 0.0f, m_fTextureWidth, m_fTextureHeight);
    tree->SetFreeArea(m_fTextureWidth * m_fTextureHeight);
    for (ZELDWORD i = 0; i < count; ++i)
    {
        if (tree->Insert(elements[i]) == nullptr)
        {
            // The elements placed so far point into the tree that is about to be deleted, so their
            // rectangles are cleared first.
            for (ZELDWORD k = 0; k < i; ++k)
                elements[k]->rectangle = nullptr;
            delete tree;
            return nullptr;
        }
    }
    m_Trees.Add(tree);
    return tree;
}

int CZelVLightMapProcessor::TryPlace(CLightRectNode* tree, FaceArrayElement** elements, ZELDWORD count, float area)
{
    // Enough free area is needed but does not promise a fit, since the space may be split into
    // narrow pieces. The test only saves inserts that are bound to fail.
    if (tree->GetFreeArea() < area)
        return 0;
    for (ZELDWORD i = 0; i < count; ++i)
    {
        if (IsCancelled())
            return 0;
        if (tree->Insert(elements[i]) == nullptr)
        {
            // Takes the placed elements out again, so the tree's space is there for the next run.
            for (ZELDWORD k = 0; k < i; ++k)
                tree->Remove(elements[k]);
            return 0;
        }
    }
    return 1;
}

CLightRectNode* CZelVLightMapProcessor::FindTree(FaceArrayElement** elements, ZELDWORD count, float area)
{
    for (ZELDWORD t = 0; t < m_Trees.GetSize(); ++t)
    {
        if (TryPlace(m_Trees[t], elements, count, area))
            return m_Trees[t];
    }
    return nullptr;
}

void CZelVLightMapProcessor::ComputeLightMapUVs()
{
    for (ZELDWORD t = 0; t < m_Trees.GetSize(); ++t)
        m_Trees[t]->ComputeLightMapUVs();
}

void CZelVLightMapProcessor::FindLightLeaves()
{
    CZelVModel* model = GetModel();
    CZelVOctree* octree = model != nullptr ? model->GetOctree() : nullptr;
    for (ZELDWORD i = 0; i < m_Lights.GetSize(); ++i)
    {
        LightMapLightInfo& info = m_Lights[i];
        if (info.leafKnown || info.light == nullptr)
            continue;
        // A directional light has no position to look up, so its leaf stays as it was. leafKnown
        // is set even then, which keeps a later pass from repeating the work.
        if (info.light->GetType() != zelVideoNamespace::ZEL_LIGHT_DIRECTIONAL && octree != nullptr)
            info.leaf = octree->GetLeafNodeContainingPoint(info.light->GetPosition());
        info.leafKnown = 1;
    }
}

ZELDWORD CZelVLightMapProcessor::LumelThreadProc(void* data)
{
    LumelThreadJob* job = static_cast<LumelThreadJob*>(data);
    CLightRectNode* tree = job->tree;
    unsigned char* lumels = tree->GetLumels();
    if (lumels == nullptr && tree->AllocateLumels())
        lumels = tree->GetLumels();
    if (lumels != nullptr)
        tree->PopulateLumels(&lumels);
    {
        // The count rises under the mutex, so the scheduler cannot miss it between its test and
        // its sleep. It rises even when no lumels could be allocated, because the scheduler waits
        // for the thread and not for its result.
        std::lock_guard<std::mutex> guard(*job->mutex);
        ++*job->endedCount;
    }
    // The job is still read here, after the count has gone up, so the scheduler may delete it only
    // once the thread itself has ended.
    job->ended->notify_all();
    return 0;
}

void CZelVLightMapProcessor::PopulateLumels()
{
    if (IsCancelled())
        return;
    Say(this, "Populating lumels...");
    std::vector<CLightRectNode*> todo(m_Trees.GetData(), m_Trees.GetData() + m_Trees.GetSize());
    ZELDWORD limit = m_nLumelThreads;
    // At least one thread is needed: with a limit of 0 the loop below would start none and no tree
    // would be shaded.
    limit = limit < 1 ? 1 : (limit > kMaxLumelThreads ? kMaxLumelThreads : limit);
    {
        CZELMutexLock lock(&m_hProgressLock);
        m_nLumelArea = 0;
        m_nLumelsDone = 0;
    }
    {
        CZELMutexLock lock(&m_hRayLock);
        m_nRaysCast = 0;
    }
    for (ZELDWORD i = 0; i < m_nElementCount; ++i)
    {
        if (m_pElements[i].rectangle != nullptr && m_pElements[i].face != nullptr)
            m_pElements[i].face->SetFaceArrayElement(&m_pElements[i]);
    }
    // The whole area is added up before a thread can report progress against it.
    for (CLightRectNode* tree : todo)
        AddLumelArea(tree);
    // Every lumel thread shares these leaves and the faces' edge planes that shadow rays test:
    // both are made here, once, before any thread starts.
    FindLightLeaves();
    EnsureEdgePlanes();

    std::mutex mutex;
    std::condition_variable ended;
    int endedCount = 0;
    struct Running
    {
        CZELThread* thread;
        LumelThreadJob* job;
    };
    std::vector<Running> running;
    std::size_t nextTree = 0;
    auto startNext = [&]() {
        // The index moves on before the thread is created, so the loops still come to an end when
        // a thread cannot be started.
        LumelThreadJob* job = new LumelThreadJob{this, todo[nextTree++], &mutex, &ended, &endedCount};
        CZELThread* thread = zelCreateThread(LumelThreadProc, job, false, false);
        if (thread == nullptr)
        {
            delete job;
            return;
        }
        thread->Begin();
        running.push_back(Running{thread, job});
    };

    if (!IsCancelled())
    {
        while (nextTree < todo.size() && running.size() < limit)
            startNext();
        while (!running.empty())
        {
            if (!IsCancelled())
            {
                std::unique_lock<std::mutex> guard(mutex);
                // Wakes as soon as a thread has counted itself, or after the polling interval, so
                // that a cancel is noticed in time.
                ended.wait_for(guard, std::chrono::milliseconds(kSchedulerPollMs), [&] { return endedCount > 0; });
                // The pass below looks at all running threads, so the count can start over. A
                // thread that has counted itself but not quite ended fails Wait(0) and is found in
                // a later round, without a new signal.
                endedCount = 0;
            }
            for (std::size_t i = 0; i < running.size();)
            {
                if (IsCancelled())
                    break;
                if (running[i].thread->Wait(0) == 0)
                {
                    zelDestroyThread(running[i].thread);
                    delete running[i].job;
                    // The erase moves the next entry into slot i, so i stays where it is. A thread
                    // started now goes to the end and is still looked at in this pass.
                    running.erase(running.begin() + std::ptrdiff_t(i));
                    if (nextTree < todo.size())
                        startNext();
                }
                else
                {
                    ++i;
                }
            }
            if (IsCancelled())
                break;
        }
    }
    // Entries are left here only after a cancel. The thread goes before its job, because it reads
    // the job up to its last steps.
    for (Running& r : running)
    {
        zelDestroyThread(r.thread);
        delete r.job;
    }
    running.clear();
    ZELDWORD done = 0, area = 0;
    {
        CZELMutexLock lock(&m_hProgressLock);
        // Copied out under the lock, so that the final report is made without holding it.
        done = m_nLumelsDone;
        area = m_nLumelArea;
    }
    LogProgress(done, area);
    // Nothing to shade is a finished bake too: its progress still ends at 1.
    if (area == 0 && !IsCancelled())
        LogProgress(1, 1);
}

void CZelVLightMapProcessor::SmoothLumels()
{
    if (IsCancelled())
        return;
    // Three bytes per lumel. Both sides are widened before they are multiplied, so the product is
    // not cut to 32 bits on a 64-bit platform.
    const std::size_t bytes = std::size_t(m_fTextureWidth) * std::size_t(m_fTextureHeight) * 3;
    for (ZELDWORD t = 0; t < m_Trees.GetSize() && !IsCancelled(); ++t)
    {
        CLightRectNode* tree = m_Trees[t];
        unsigned char* lumels = tree->GetLumels();
        if (lumels == nullptr)
            continue;
        unsigned char* output = static_cast<unsigned char*>(zelAllocateBuffer(bytes, __FILE__, __LINE__));
        if (output == nullptr)
            continue;
        std::memset(output, 0, bytes);
        // The result goes to a second buffer, so the input stays unchanged while it is read.
        // Copying it back keeps the tree's own buffer in place. When there is no memory for the
        // second buffer, the tree keeps its unsmoothed lumels.
        tree->SmoothLumels(lumels, output);
        std::memcpy(lumels, output, bytes);
        zelFree(output);
    }
}

void CZelVLightMapProcessor::CreateLightMapTextures()
{
    if (IsCancelled())
        return;
    for (ZELDWORD t = 0; t < m_Trees.GetSize() && !IsCancelled(); ++t)
    {
        CLightRectNode* tree = m_Trees[t];
        if (tree->GetLumels() == nullptr || !tree->HasElements())
            continue;
        CZelVTexture* texture = tree->CreateTexture();
        if (texture == nullptr)
            continue;
        tree->AssignTexture(texture);
        // Gives up the reference that came with CreateTexture; from here on the texture lives by
        // the references taken in AssignTexture.
        texture->Release();
    }
}

// Does not ask for a cancel, so it also puts lists back after an abandoned bake. It walks
// m_Subdivisions and therefore has to come before Cleanup empties that list.
void CZelVLightMapProcessor::CollapseVertexLists()
{
    Say(this, "Collapsing vertex lists...");
    for (ZELDWORD i = 0; i < m_Subdivisions.GetSize(); ++i)
    {
        CZelVSubdivisionInfo* s = m_Subdivisions[i].subdivision;
        for (ZELDWORD p = 0; p < s->GetPartitionCount(); ++p)
        {
            CZelVVtx3List_Partition* partition = s->GetPartition(p);
            CZelVVtx3List* list = partition != nullptr ? partition->GetVtx3List() : nullptr;
            if (list != nullptr && list->GetIdxCount() == 0)
                list->CollapseVertices();
        }
    }
}

void CZelVLightMapProcessor::AddLumelArea(const CLightRectNode* node)
{
    if (node == nullptr)
        return;
    if (node->GetElement() != nullptr)
    {
        // The area is cut to whole lumels for each rectangle: 10.5 by 3 adds 31. The lock ends
        // with this block, before the recursion, so a thread never asks for it twice.
        const float area = (node->GetX1() - node->GetX0()) * (node->GetY1() - node->GetY0());
        CZELMutexLock lock(&m_hProgressLock);
        m_nLumelArea += ZELDWORD(area);
    }
    AddLumelArea(node->GetLeft());
    AddLumelArea(node->GetRight());
}

void CZelVLightMapProcessor::AddProgress(ZELDWORD count)
{
    CZELMutexLock lock(&m_hProgressLock);
    m_nLumelsDone += count;
    // Reported with the progress lock held, so that reports from several threads reach the engine
    // in rising order. LogProgress takes the settings lock in turn, so code that holds the
    // settings lock must not ask for the progress lock.
    LogProgress(m_nLumelsDone, m_nLumelArea);
}

void CZelVLightMapProcessor::AddRays(ZELDWORD count)
{
    CZELMutexLock lock(&m_hRayLock);
    m_nRaysCast += count;
}

ZELDWORD CZelVLightMapProcessor::GetRaysCast() const
{
    // The lock needs a mutex it can change, hence the cast in a method that is const for its
    // callers.
    CZELMutexLock lock(const_cast<ZELMUTEX*>(&m_hRayLock));
    return m_nRaysCast;
}

ZELDWORD CZelVLightMapProcessor::GetLumelsDone() const
{
    CZELMutexLock lock(const_cast<ZELMUTEX*>(&m_hProgressLock));
    return m_nLumelsDone;
}

void CZelVLightMapProcessor::Cleanup()
{
    if (m_pElements != nullptr)
    {
        // Faces keep no pointer into the block that goes now.
        for (ZELDWORD i = 0; i < m_nElementCount; ++i)
        {
            CZelVFace* face = m_pElements[i].face;
            // A face that has since been linked to some other element keeps that link.
            if (face != nullptr && face->GetFaceArrayElement() == &m_pElements[i])
                face->SetFaceArrayElement(nullptr);
        }
        zelFree(m_pElements);
        m_pElements = nullptr;
    }
    m_nElementCount = 0;
    for (ZELDWORD t = 0; t < m_Trees.GetSize(); ++t)
    {
        // The lumel buffer is taken from the tree and freed here, before the tree itself goes.
        zelFree(m_Trees[t]->DetachLumels());
        delete m_Trees[t];
    }
    m_Trees.Clear();
    m_Subdivisions.Clear();
}

// The order is fixed, because each stage feeds on the ones before: packing needs the elements, UVs
// need the rectangles, shading needs the octree and the packed trees, and textures need the
// smoothed lumels. After a cancel the remaining stages do little or nothing, but the closing
// message, Cleanup and the mode change still happen.
void CZelVLightMapProcessor::Run()
{
    BuildOctree();
    BuildUVFaceList();
    PackFaceLists();
    ComputeLightMapUVs();
    PopulateLumels();
    SmoothLumels();
    CreateLightMapTextures();
    ZELDWORD rays = 0;
    {
        CZELMutexLock lock(&m_hRayLock);
        rays = m_nRaysCast;
    }
    if (IsCancelled())
        Log(FormatString("The light map production has been cancelled. %d rays were cast.", int(rays)), ZEL_MSG_INFO,
            ZEL_PRI_NORMAL);
    else
        Log(FormatString("Light map generation has completed. %d rays were cast.", int(rays)), ZEL_MSG_INFO,
            ZEL_PRI_NORMAL);
    Cleanup();
    // Comes after Cleanup, so the model leaves its threading mode only when its faces no longer
    // point at the bake's elements.
    if (CZelVModel* model = GetModel())
        model->SetThreadingMode(zelVideoNamespace::ZEL_VTHREADING_NONE);
}
