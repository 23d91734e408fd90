// The model's light-map hooks: starting, watching and cancelling a bake, and its light maps.
#include <cmath>

#include "zelThread.h"
#include "zelVEnvNode.h"
#include "zelVLight.h"
#include "zelVLightMapProcessor.h"
#include "zelVModel.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List_Partition.h"

namespace
{

ZELDWORD BakeProc(void* data)
{
    static_cast<CZelVLightMapProcessor*>(data)->Run();
    return 0;
}

} // namespace

void* CZelVModel::BakeLightMap(const CZelVLightMapParameters* parameters)
{
    // The bake lock is not re-entrant: nothing called below (the first four steps, GetBounds)
    // may ask IsBakingLightMap, and neither may anything the bake thread calls, since
    // CancelLightMapBake holds the lock while it waits for that thread.
    CZELMutexLock lock(&m_hBakeLock);
    if (m_pBakeThread != nullptr && m_pBakeThread->Wait(0) != 0)
        return nullptr;

    // A finished bake's thread and processor make way for the new ones.
    zelDestroyThread(m_pBakeThread);
    m_pBakeThread = nullptr;
    if (m_pLightMapProcessor != nullptr)
        m_pLightMapProcessor->Release();
    m_pLightMapProcessor = nullptr;
    zelDestroyEvent(&m_hBakeCancel);

    SetThreadingMode(zelVideoNamespace::ZEL_VTHREADING_SAFE);
    CZelVLightMapProcessor* processor = new CZelVLightMapProcessor();
    m_pLightMapProcessor = processor;

    T_ZELArray<LightMapLightInfo> lights;
    for (ZELDWORD i = 0; m_pEnvNode != nullptr && i < m_pEnvNode->GetLightCount(); ++i)
    {
        CZelVLight* light = m_pEnvNode->GetLightByIndex(i);
        if (light == nullptr || light->GetIlluminateLightMap() == 0 || light->GetEnabled() == 0)
            continue;
        LightMapLightInfo info;
        info.light = light;
        lights.Add(info);
    }
    processor->SetEngine(m_pEngine);
    processor->SetModel(this);
    processor->SetLights(lights);
    if (parameters != nullptr)
        processor->SetParameters(*parameters);

    Internal_ClearLightMaps();
    processor->ClearLightMaps();
    processor->BuildSubdivisionList();
    processor->ExpandVertexLists();
    processor->EnsureFaceLists();

    VTriple minimum, maximum;
    float distance = 30000.0f;
    if (GetBounds(nullptr, minimum, maximum) != 0)
    {
        const float dx = maximum.x - minimum.x, dy = maximum.y - minimum.y, dz = maximum.z - minimum.z;
        distance = 2.0f * std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    processor->SetMaxRayDistance(distance);

    m_hBakeCancel = zelCreateEvent();
    processor->SetCancelEvent(m_hBakeCancel);
    m_pBakeThread = zelCreateThread(BakeProc, processor, true, false);
    if (m_pBakeThread == nullptr)
    {
        // Without a thread nothing runs the rest: the bake ends here and leaves nothing behind.
        processor->Cleanup();
        processor->Release();
        m_pLightMapProcessor = nullptr;
        zelDestroyEvent(&m_hBakeCancel);
        SetThreadingMode(zelVideoNamespace::ZEL_VTHREADING_NONE);
    }
    return nullptr;
}

int CZelVModel::IsBakingLightMap() const
{
    CZELMutexLock lock(&m_hBakeLock);
    return (m_pBakeThread != nullptr && m_pBakeThread->Wait(0) != 0) ? 1 : 0;
}

CZelVModel::ELightMapBakeState CZelVModel::GetLightMapBakeState() const
{
    CZELMutexLock lock(&m_hBakeLock);
    if (m_pBakeThread == nullptr)
        return kBakeIdle;
    return m_pBakeThread->Wait(0) != 0 ? kBakeRunning : kBakeFinished;
}

void CZelVModel::CancelLightMapBake()
{
    CZELMutexLock lock(&m_hBakeLock);
    if (m_pBakeThread == nullptr)
        return;
    zelSetEvent(&m_hBakeCancel);
    // The lumel threads look at the event only now and then: the processor tells them at once.
    if (m_pLightMapProcessor != nullptr)
        m_pLightMapProcessor->Cancel();
    zelDestroyThread(m_pBakeThread);
    m_pBakeThread = nullptr;
    Internal_ClearLightMaps();
    if (m_pLightMapProcessor != nullptr)
        m_pLightMapProcessor->Release();
    m_pLightMapProcessor = nullptr;
    zelDestroyEvent(&m_hBakeCancel);
}

void CZelVModel::ClearLightMaps()
{
    CZELMutexLock lock(&m_hBakeLock);
    if (m_pBakeThread != nullptr && m_pBakeThread->Wait(0) != 0)
        return;
    Internal_ClearLightMaps();
}

void CZelVModel::Internal_ClearLightMaps()
{
    for (CZelVSubdivisionInfo* s = m_pSubdivisions; s != nullptr; s = s->GetNext())
    {
        for (ZELDWORD p = 0; p < s->GetPartitionCount(); ++p)
        {
            CZelVVtx3List_Partition* partition = s->GetPartition(p);
            if (partition != nullptr)
                partition->ClearLightMap();
        }
    }
}

void CZelVModel::GetLightMapTextures(T_ZELArray<CZelVTexture*>& out) const
{
    CZELMutexLock lock(&m_hBakeLock);
    for (CZelVSubdivisionInfo* s = m_pSubdivisions; s != nullptr; s = s->GetNext())
    {
        for (ZELDWORD p = 0; p < s->GetPartitionCount(); ++p)
        {
            CZelVVtx3List_Partition* partition = s->GetPartition(p);
            CZelVTexture* map = partition != nullptr ? partition->GetLightMap() : nullptr;
            if (map == nullptr)
                continue;
            bool known = false;
            for (ZELDWORD i = 0; i < out.GetSize() && !known; ++i)
                known = out[i] == map;
            if (!known)
                out.Add(map);
        }
    }
}
