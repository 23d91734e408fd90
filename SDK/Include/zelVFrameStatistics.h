// Timings and counts of one frame of a render context. Every operation returns at once while
// the record is disabled, so a frame pays nothing for statistics nobody asked for; nothing in
// the library enables it: a host or a tool does.
#pragma once

#include <cstdint>

#include "zelTypes.h"

class ZEL_API CZelVFrameStatistics
{
public:
    int IsEnabled() const { return m_bEnabled; }
    void Enable(int enabled) { m_bEnabled = enabled != 0 ? 1 : 0; }

    // Begin time := now; every later field := 0.
    void BeginRender();
    // End time := now.
    void EndRender();
    void SetFrameSetupTime(int64_t duration);
    void SetFrameShutdownTime(int64_t duration);
    void AddDeviceWriteDuration(int64_t duration);
    // One more model queued, and the time it took.
    void IncrementCallMeshCount(int64_t duration);
    void IncrementCallMeshPartitionCount();

    int64_t GetFrameBeginTime() const { return m_nBegin; }
    int64_t GetFrameEndTime() const { return m_nEnd; }
    int64_t GetFrameSetupTime() const { return m_nSetup; }
    int64_t GetFrameShutdownTime() const { return m_nShutdown; }
    int64_t GetDeviceWriteDuration() const { return m_nDeviceWrite; }
    uint64_t GetPartitionCount() const { return m_nPartitions; }
    uint64_t GetMeshCount() const { return m_nMeshes; }
    int64_t GetMeshQueueDuration() const { return m_nMeshDuration; }

private:
    int m_bEnabled = 0;
    int64_t m_nBegin = 0;
    int64_t m_nEnd = 0;
    int64_t m_nSetup = 0;
    int64_t m_nShutdown = 0;
    int64_t m_nDeviceWrite = 0;
    uint64_t m_nPartitions = 0;
    uint64_t m_nMeshes = 0;
    int64_t m_nMeshDuration = 0;
};
