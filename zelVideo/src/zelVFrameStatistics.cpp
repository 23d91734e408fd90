/*
 * Collects timings and counts for one rendered frame. BeginRender stamps the start and zeroes the
 * totals, the calls in between set or add to them, and EndRender stamps the end, so BeginRender
 * has to come first. While m_bEnabled is off, no call changes anything and the last recorded
 * numbers stay.
 */
#include "zelVFrameStatistics.h"

#include "zelTime.h"

void CZelVFrameStatistics::BeginRender()
{
    if (!m_bEnabled)
        return;
    m_nBegin = int64_t(zelGetTimeElapsed());
    m_nEnd = 0;
    m_nSetup = 0;
    m_nShutdown = 0;
    m_nDeviceWrite = 0;
    m_nPartitions = 0;
    m_nMeshes = 0;
    m_nMeshDuration = 0;
}

void CZelVFrameStatistics::EndRender()
{
    if (m_bEnabled)
        m_nEnd = int64_t(zelGetTimeElapsed());
}

void CZelVFrameStatistics::SetFrameSetupTime(int64_t duration)
{
    if (m_bEnabled)
        m_nSetup = duration;
}

void CZelVFrameStatistics::SetFrameShutdownTime(int64_t duration)
{
    if (m_bEnabled)
        m_nShutdown = duration;
}

void CZelVFrameStatistics::AddDeviceWriteDuration(int64_t duration)
{
    if (m_bEnabled)
        m_nDeviceWrite += duration;
}

void CZelVFrameStatistics::IncrementCallMeshCount(int64_t duration)
{
    if (!m_bEnabled)
        return;
    ++m_nMeshes;
    m_nMeshDuration += duration;
}

void CZelVFrameStatistics::IncrementCallMeshPartitionCount()
{
    if (m_bEnabled)
        ++m_nPartitions;
}
